/*
 * Checks how a note's articulation marks and ornaments become scene nodes: where they stand, which
 * glyph they carry, how it is scaled, and whether they can be hit. Most cases build a small score,
 * change its notes, then call UpdateScene with a root, which creates nodes that are found again
 * through per-root links. Other cases make nodes by hand and refresh or resize them directly.
 * Drawing is checked through the text records of a RecordingPainter. Each test first loads the
 * glyphs into the shared path manager, since expected shapes and bounds come from there. Distances
 * are in stave heights, and y grows downward, so "above" means subtracting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVScore.h"
#include "app/scene/MVArticulationNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/layout/MVPathManager.h"
#include "app/tools/MVOperation.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"

using testsupport::RecordingPainter;

namespace {

using mvtest::FilterView;
using mvtest::FirstNote;
using mvtest::NodeOf;

// Puts the new mark at the head of the note's list, so GetHead returns the one added last. No node
// exists until the scene is next updated.
MVArticulationMark* AddMark(MVBaseNote* note, MVAccentType type)
{
    MVArticulationMark* mark = new MVArticulationMark(type, note);
    note->articulations.AddHead(mark);
    return mark;
}

// Looks the node up by root, because one mark can have a separate node under each root. Returns
// null both when there is no node for this root and when the node is of another class, so callers
// assert on it before relying on it.
MVArticulationMarkNode* NodeOf(const MVArticulationMark* mark, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = mark->link.Find(root);
    return item ? dynamic_cast<MVArticulationMarkNode*>(item->GetNode()) : nullptr;
}

// Same lookup as for marks, but an ornament has no object of its own: its link is one slot in the
// note's links array.
MVOrnamentNode* OrnamentOf(const MVBaseNote* note, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = note->links[MVBaseNote::kOrnamentLink].Find(root);
    return item ? dynamic_cast<MVOrnamentNode*>(item->GetNode()) : nullptr;
}

// Page y of the top line of the note's stave.
float StaveTop(const MVScore& score, const MVBaseNote* note)
{
    // Cell, bar, system and page are followed without null checks, so the note must belong to a
    // score that has been laid out. The sum is in the same page coordinates as the node positions
    // it is compared with.
    const MVCell* cell = note->GetCell();
    return score.ComputePagePosition(cell->bar->system->page->index).y + cell->pageY;
}

LPointTemplate<float> Centre(MVSceneNode* node)
{
    // The bounding rect is relative to the node's own position, so the position is added to get a
    // point that can be passed to Pick.
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    return {node->GetPositionX() + (box.left + box.right) / 2, node->GetPositionY() + (box.top + box.bottom) / 2};
}

MVPickable* Pick(MVRootSceneNode& root, LPointTemplate<float> at)
{
    return root.IntersectPoint(at.x, at.y, LMatrix<float>());
}

const MVPathManager::Path* Glyph(const char* file)
{
    // Returns the address of the manager's own path, so tests can compare pointers: equal means
    // the node uses that very glyph, not just one of the same shape.
    return &MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(file));
}

// One bar of one stave: a high note (stem down) at 0.5, a low note (stem
// up) at 1.5, a note on the middle line at 2.5, a rest at 3.5.
std::unique_ptr<MVScore> MarkScore()
{
    // The tests rely on these steps. Pitches are indexed from low to high, so pitches[1] is the
    // upper head of the first two notes, and the stems that follow from the steps are asserted
    // where they matter.
    return mvtest::ScoreBuilder()
        .Part("A", {mvtest::Standard()})
        .Bars(1)
        .Systems(1)
        .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {40, 45})
        .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {30, 34})
        .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {42})
        .Rest(0, 0, 0, 3.5f, MVNoteTypeQuarter)
        .Build();
}

} // namespace

// Marks next to the head go on the side away from the stem: the first at 0.3125 stave heights from
// the head, the next 0.5 further out.
TEST(MVArticulationNodes, NoteMarksStackAwayFromTheHead)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = MarkScore();
    const float s = score->staveHeight;
    MVNote* down = FirstNote(*score, 0);
    MVNote* up = static_cast<MVNote*>(down->next);
    // The expected offsets below hold just for these stem directions, so a change in the fixture
    // stops the test here rather than as a puzzling position error.
    ASSERT_EQ(down->GetStemOrientation(), MVOrientationDown);
    ASSERT_EQ(up->GetStemOrientation(), MVOrientationUp);

    MVArticulationMark* downDot = AddMark(down, MVAccentStaccato);
    MVArticulationMark* downAccent = AddMark(down, MVAccentAccent);
    MVArticulationMark* upDot = AddMark(up, MVAccentStaccato);
    MVArticulationMark* upAccent = AddMark(up, MVAccentAccent);
    MVRootSceneNode root;
    score->UpdateScene(&root);

    // Above the highest head of the stem-down note, below the lowest of the
    // stem-up one; the accent outside the staccato.
    const LPointTemplate<float> high = down->pitches[1]->ComputePosition();
    const LPointTemplate<float> low = up->pitches[0]->ComputePosition();
    struct Case {
        MVArticulationMark* mark;
        LPointTemplate<float> head;
        float dy;
        int32_t placement;
    };
    // In this table the sign of dy and the placement go together: the accent over the stem-down
    // note is at -0.5 - 0.3125 = -0.8125 with placement 1, and its mirror under the stem-up note
    // is at +0.8125 with placement 0.
    for (const Case& c : {Case{downDot, high, -0.3125f, 1}, Case{downAccent, high, -0.5f - 0.3125f, 1},
                          Case{upDot, low, 0.3125f, 0}, Case{upAccent, low, 0.5f + 0.3125f, 0}}) {
        MVArticulationMarkNode* node = NodeOf(c.mark, &root);
        ASSERT_NE(node, nullptr);
        // The mark's node hangs under the note's own node in the same root, not directly under the
        // root.
        EXPECT_EQ(c.mark->link.Find(&root)->GetContainer(), c.mark->note->links[MVBaseNote::kOwnLink].Find(&root)->GetNode());
        EXPECT_FLOAT_EQ(node->GetPositionX(), c.head.x);
        EXPECT_NEAR(node->GetPositionY(), c.head.y + c.dy * s, 1e-4f) << c.mark->type;
        EXPECT_EQ(node->GetPlacement(), c.placement);
        // The update must leave the link clean; the offset change further down has to mark it
        // dirty again.
        EXPECT_FALSE(c.mark->link.IsDirty());
    }

    // The staccato is a dot of radius 1/24 drawn at the stave height's scale.
    MVArticulationMarkNode* dot = NodeOf(upDot, &root);
    // Radius 1/24 gives a diameter of 2/24 = 1/12 of the stave height.
    EXPECT_NEAR(dot->GetBoundingRect().GetWidth(), s / 12, 1e-4f);
    RecordingPainter painter;
    dot->EvDraw(painter, LMatrix<float>());
    ASSERT_EQ(painter.With("FillPath").size(), 1u);
    // rfind with start position 0 can match just at the beginning, so this tests the prefix: an
    // opaque black fill, whatever path data follows.
    EXPECT_EQ(painter.With("FillPath")[0].rfind("FillPath #000000ff", 0), 0u);
    EXPECT_EQ(painter.With("TransformReset")[0], "TransformReset " + RecordingPainter::Nums({s, 0, 0, s, 0, 0}));

    // The user's offsets move the mark in stave heights.
    upAccent->xOffset = 0.5f;
    upAccent->yOffset = -0.25f;
    // The offsets are plain fields written directly, so the link is marked dirty by hand before
    // the update that should move the node.
    upAccent->link.Dirty();
    score->UpdateScene(&root);
    EXPECT_FLOAT_EQ(NodeOf(upAccent, &root)->GetPositionX(), low.x + 0.5f * s);
    // The user's offset is added to the stacked one: 0.8125 - 0.25 = 0.5625 stave heights below
    // the head, so a negative yOffset moves the mark up even when it stands below the note.
    EXPECT_NEAR(NodeOf(upAccent, &root)->GetPositionY(), low.y + (0.8125f - 0.25f) * s, 1e-4f);
}

// Fermatas and bows stay above the stave whatever the stem does, while staccato and accent keep to
// the head. Both groups share one stack when they are on the same side.
TEST(MVArticulationNodes, StaffMarksStandAboveTheStave)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = MarkScore();
    const float s = score->staveHeight;
    MVNote* up = static_cast<MVNote*>(FirstNote(*score, 0)->next);
    MVNote* middle = static_cast<MVNote*>(up->next);
    MVNote* rest = static_cast<MVNote*>(middle->next);
    ASSERT_EQ(up->GetStemOrientation(), MVOrientationUp);
    ASSERT_EQ(middle->GetStemOrientation(), MVOrientationDown);
    ASSERT_TRUE(rest->IsRest());

    // Fermata on a stem-up note: over the stem tip, above the top line.
    MVArticulationMark* upFermata = AddMark(up, MVAccentFermata);
    // Middle-line note: staccato, accent, fermata and up bow stack outward.
    MVArticulationMark* dot = AddMark(middle, MVAccentStaccato);
    MVArticulationMark* accent = AddMark(middle, MVAccentAccent);
    MVArticulationMark* fermata = AddMark(middle, MVAccentFermata);
    MVArticulationMark* bow = AddMark(middle, MVAccentUpBow);
    // A lone fermata close to the stave, and one on a rest, stay 0.25 over it.
    MVArticulationMark* restFermata = AddMark(rest, MVAccentFermata);
    MVRootSceneNode root;
    score->UpdateScene(&root);

    const float top = StaveTop(*score, up);
    const float limit = top - 0.25f * s;
    // The stem is measured from the upper head, with another 0.5 on top of its length as clearance
    // for the mark.
    const float tip = up->pitches[1]->ComputePosition().y - (0.5f + up->GetStemLength()) * s;
    // min picks the higher of the two places: the stave limit wins for a short stem, the tip for
    // one reaching past it.
    EXPECT_NEAR(NodeOf(upFermata, &root)->GetPositionY(), std::min(limit, tip), 1e-4f);
    EXPECT_LE(NodeOf(upFermata, &root)->GetPositionY(), limit + 1e-4f);
    // Placement 0 here does not mean the mark is below: the fermata is above the stave, yet its
    // placement still records the stem-up side.
    EXPECT_EQ(NodeOf(upFermata, &root)->GetPlacement(), 0) << "placement follows the stem";

    const float head = middle->pitches[0]->ComputePosition().y;
    EXPECT_NEAR(NodeOf(dot, &root)->GetPositionY(), head - 0.3125f * s, 1e-4f);
    EXPECT_NEAR(NodeOf(accent, &root)->GetPositionY(), head - 0.8125f * s, 1e-4f);
    // The fermata takes the next step after the accent, 0.8125 + 0.5 = 1.3125 above the head,
    // unless that would bring it lower than the stave limit.
    const float above = std::min(head - (0.5f + 0.8125f) * s, limit);
    EXPECT_NEAR(NodeOf(fermata, &root)->GetPositionY(), above, 1e-4f);
    // The bow is counted from where the fermata ended up, so when the limit lifts the fermata, the
    // marks outside it are lifted too.
    EXPECT_NEAR(NodeOf(bow, &root)->GetPositionY(), above - 0.5f * s, 1e-4f) << "up bow outside the fermata";

    // A rest stands on the middle line, so its stem would point down and
    // the fermata goes above: half a stave height over the top line.
    EXPECT_EQ(NodeOf(restFermata, &root)->GetPlacement(), 1);
    EXPECT_NEAR(NodeOf(restFermata, &root)->GetPositionY(), top - 0.5f * s, 1e-4f);
    EXPECT_EQ(NodeOf(fermata, &root)->GetPath(), Glyph("fermata.txt"));
}

TEST(MVArticulationNodes, NumberedMarksMakeRoomForOctaveDots)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Numbered()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {49})
                     .Build();
    MVNote* note = FirstNote(*score, 0);
    MVArticulationMark* mark = AddMark(note, MVAccentTenuto);
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const float s = score->staveHeight;
    // Step 49 is two octaves above the middle one.
    const float y = note->pitches[0]->ComputePosition().y - (0.3125f + 0.25f + 2 * 0.25f) * s;
    ASSERT_NE(NodeOf(mark, &root), nullptr);
    EXPECT_NEAR(NodeOf(mark, &root)->GetPositionY(), y, 1e-4f);
    EXPECT_EQ(NodeOf(mark, &root)->GetPlacement(), 1);
}

// Checks the scale signs that turn a glyph for the lower side. A negative x and y scale is a half
// turn, a negative y alone is a vertical flip, and the tenuto and down bow keep both signs
// positive.
TEST(MVArticulationNodes, GlyphsTurnBelowTheNote)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = MarkScore();
    const float s = score->staveHeight;
    MVNote* up = static_cast<MVNote*>(FirstNote(*score, 0)->next);
    struct Case {
        MVAccentType type;
        const char* file;
        int32_t placement;
        float sx, sy;
    };
    const Case cases[] = {
        {MVAccentStrong, "accentstrong.txt", 0, -s, -s},  {MVAccentStrong, "accentstrong.txt", 1, s, s},
        {MVAccentStaccatissimo, "staccatissimo.txt", 0, s, -s}, {MVAccentPizzicatoSnap, "pizzisnap.txt", 0, s, -s},
        {MVAccentTenuto, "tenuto.txt", 0, s, s},          {MVAccentDownBow, "downbow.txt", 0, s, s},
    };
    for (const Case& c : cases) {
        // The mark names the note but is not added to its list, and the node is not in a scene, so
        // placement can be set freely without a stacking pass.
        MVArticulationMark mark(c.type, up);
        MVArticulationMarkNode node(&mark);
        node.SetPlacement(c.placement);
        // Called after the placement is set and before the path, bounds and drawing are read,
        // since no scene update does it for this node.
        node.UpdateData();
        ASSERT_EQ(node.GetPath(), Glyph(c.file));
        const LBoundingBox2T<float> glyph = Glyph(c.file)->bounds;
        EXPECT_FLOAT_EQ(node.GetBoundingRect().right, glyph.right * s);
        // The bounds are expected from the unturned glyph even where the drawing is flipped, so
        // right and top keep the glyph's own signs for every case.
        EXPECT_FLOAT_EQ(node.GetBoundingRect().top, glyph.top * s);
        RecordingPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        ASSERT_EQ(painter.records.size(), 2u) << c.file;
        EXPECT_FLOAT_EQ(painter.lastReset.m[0], c.sx) << c.file;
        EXPECT_FLOAT_EQ(painter.lastReset.m[5], c.sy) << c.file;
        // Zero in the two off-diagonal entries shows that the turn is made by scale signs alone,
        // with no skew.
        EXPECT_FLOAT_EQ(painter.lastReset.m[1], 0);
        EXPECT_FLOAT_EQ(painter.lastReset.m[4], 0);
    }
}

// An ornament is centred on the note's x and lifted from the higher of the top line and the upper
// head. The bare wave sits right there, the others 0.375 stave heights above.
TEST(MVArticulationNodes, OrnamentGlyphsAndPlace)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = MarkScore();
    const float s = score->staveHeight;
    MVNote* down = FirstNote(*score, 0);
    const LPointTemplate<float> top = down->pitches[1]->ComputePosition();
    const float line = StaveTop(*score, down);

    struct Case {
        MVOrnamentType type;
        const char* file;
        float lift;
    };
    const Case cases[] = {{MVOrnamentTrillWave, "trill-wave.txt", 0},      {MVOrnamentTrill, "trill-tr.txt", 0.375f},
                          {MVOrnamentUpperMordent, "mordentup.txt", 0.375f}, {MVOrnamentLowerMordent, "mordentlow.txt", 0.375f},
                          {MVOrnamentTurn, "turn.txt", 0.375f},           {MVOrnamentInvertedTurn, "turn-inv.txt", 0.375f}};
    MVRootSceneNode root;
    for (const Case& c : cases) {
        down->ornament = c.type;
        down->ornamentOffset = 0.25f;
        // The old node is dropped so that each type gets a new one, and the bar is marked so that
        // the update visits it again.
        down->links[MVBaseNote::kOrnamentLink].Clear();
        down->GetCell()->bar->MarkSceneChanged();
        score->UpdateScene(&root);
        MVOrnamentNode* node = OrnamentOf(down, &root);
        ASSERT_NE(node, nullptr) << c.file;
        EXPECT_EQ(node->GetGlyph(), Glyph(c.file));
        EXPECT_EQ(node->GetPickableType(), kMVPickableTypeOrnament);
        EXPECT_FLOAT_EQ(node->GetPositionX(), top.x);
        EXPECT_NEAR(node->GetPositionY(), std::min(line, top.y) - c.lift * s, 1e-4f) << c.file;
        // The trill is left out because its bounds and records also cover the wave after the "tr";
        // TrillWaveSegments checks those.
        if (c.type == MVOrnamentTrill)
            continue;
        // Moved right by the offset, in the bounds and in the drawing.
        const LBoundingBox2T<float> glyph = Glyph(c.file)->bounds;
        EXPECT_FLOAT_EQ(node->GetBoundingRect().left, (glyph.left + 0.25f) * s);
        RecordingPainter painter;
        node->EvDraw(painter, LMatrix<float>());
        ASSERT_EQ(painter.records.size(), 2u);
        // The offset appears as the translation, already multiplied by the stave height, because
        // it is in the same matrix as the scale.
        EXPECT_EQ(painter.records[0], "TransformReset " + RecordingPainter::Nums({s, 0, 0, s, 0.25f * s, 0}));
    }
    down->ornament = MVOrnamentNone;
    down->GetCell()->bar->MarkSceneChanged();
    // The link is not cleared by hand this time: the update itself has to remove the node left
    // from the last case.
    score->UpdateScene(&root);
    EXPECT_TRUE(down->links[MVBaseNote::kOrnamentLink].IsEmpty()) << "no ornament, no node";
}

TEST(MVArticulationNodes, TrillWaveSegments)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = MarkScore();
    const float s = score->staveHeight;
    MVNote* note = FirstNote(*score, 0);
    note->ornament = MVOrnamentTrill;
    MVOrnamentNode node(note);
    const LBoundingBox2T<float> tr = Glyph("trill-tr.txt")->bounds;
    const LBoundingBox2T<float> wave = Glyph("trill-wave.txt")->bounds;

    struct Case {
        float length;
        float kept;
        uint32_t segments;
    };
    // Lengths under 0.65 are raised to it, and NaN ends there too. 1.2 leaves 0.55 above that
    // minimum, room for two whole steps of 0.225 (0.45) but not for a third (0.675).
    for (const Case& c : {Case{0.5f, 0.65f, 0}, Case{1.2f, 1.2f, 2}, Case{NAN, 0.65f, 0}}) {
        node.SetLength(c.length);
        const LBoundingBox2T<float> box = node.GetBoundingRect();
        EXPECT_FLOAT_EQ(node.GetLength(), c.kept);
        EXPECT_EQ(node.GetSegmentCount(), c.segments);
        // The box joins the "tr" with a wave at the last step: two segments put it at 0.15 + 0.45
        // = 0.6. With no segments the wave's place at 0.15 still counts, although nothing is drawn
        // there.
        EXPECT_FLOAT_EQ(box.left, std::min(tr.left, wave.left + 0.15f + 0.225f * c.segments) * s);
        EXPECT_FLOAT_EQ(box.right, std::max(tr.right, wave.right + 0.15f + 0.225f * c.segments) * s);
        RecordingPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        // The "tr", then a wave every 0.225 from 0.375 on.
        std::vector<std::string> expected = {"TransformReset " + RecordingPainter::Nums({s, 0, 0, s, 0, 0}),
                                             "FillPath #000000ff " + testsupport::DumpPath(*Glyph("trill-tr.txt")),
                                             "TransformTranslate 0.15 0"};
        // Translations add up, so the waves land at 0.15 + 0.225 = 0.375 and then 0.6. They are
        // unscaled numbers because the preceding reset already scales by the stave height.
        for (uint32_t i = 0; i < c.segments; ++i) {
            expected.push_back("TransformTranslate 0.225 0");
            expected.push_back("FillPath #000000ff " + testsupport::DumpPath(*Glyph("trill-wave.txt")));
        }
        EXPECT_EQ(painter.records, expected) << c.length;
        EXPECT_EQ(painter.With("FillPath").size(), 1u + c.segments);
    }

    // A damaged length draws a bounded number of waves.
    node.SetLength(1e30f);
    EXPECT_TRUE(std::isfinite(node.GetBoundingRect().right));
    // 1e30 divided by the step does not fit a uint32_t, and such a conversion is undefined in C++,
    // so the count has to be limited beforehand.
    EXPECT_LE(node.GetSegmentCount(), 1024u);
}

// The same two notes are shown under two roots, one with a view that hides voice 1 and one without
// a view. Visibility therefore belongs to the root, not to the note or its nodes.
TEST(MVArticulationNodes, HiddenVoiceNeitherDrawnNorHit)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {44})
                     .Note(0, 0, 1, 2.5f, MVNoteTypeQuarter, {33})
                     .Build();
    MVNote* first = FirstNote(*score, 0, 0, 0);
    MVNote* second = FirstNote(*score, 0, 0, 1);
    for (MVNote* n : {first, second}) {
        AddMark(n, MVAccentAccent);
        n->ornament = MVOrnamentTurn;
    }
    FilterView view;
    view.bVoiceShown[1] = false;
    MVRootSceneNode screen;
    // The root is given a pointer to the view, which is declared first and so outlives it.
    screen.SetView(&view);
    MVRootSceneNode print;
    score->UpdateScene(&screen);
    score->UpdateScene(&print);
    // Picking goes through the root, so the bounds of the whole tree are refreshed once the nodes
    // are in place.
    screen.UpdateHierarchyBounds();
    print.UpdateHierarchyBounds();

    struct Case {
        MVRootSceneNode* root;
        MVNote* note;
        bool shown;
    };
    for (const Case& c : {Case{&screen, second, false}, Case{&print, second, true}, Case{&screen, first, true}}) {
        MVArticulationMarkNode* mark = NodeOf(c.note->articulations.GetHead(), c.root);
        MVOrnamentNode* ornament = OrnamentOf(c.note, c.root);
        // Nodes exist for the hidden voice as well; hiding takes effect when they are drawn or
        // hit, not when they are created.
        ASSERT_TRUE(mark && ornament);
        for (MVSceneNode* node : {static_cast<MVSceneNode*>(mark), static_cast<MVSceneNode*>(ornament)}) {
            RecordingPainter painter;
            node->EvDraw(painter, LMatrix<float>());
            EXPECT_EQ(painter.records.empty(), !c.shown);
            // For a hidden node this asks just that the pick does not return it; another node at
            // the same point may still be found.
            EXPECT_EQ(Pick(*c.root, Centre(node)) == node, c.shown);
        }
        EXPECT_EQ(mark->GetPickableType(), kMVPickableTypeArticulationMark);
        EXPECT_EQ(mark->GetCell(), score->bars[0]->cells[0]);
        EXPECT_EQ(ornament->GetCell(), score->bars[0]->cells[0]);
        EXPECT_EQ(mark->GetBarIndex(), 0);
        {
            // A click starts the mark's move.
            std::unique_ptr<MVOperation> move(MVNodeClickOperation(*mark));
            ASSERT_NE(move, nullptr);
            EXPECT_EQ(move->GetOperationType(), kMVOperationMoveArticulation);
        }
        {
            // The node hands out the deletion of its object.
            std::unique_ptr<MVOperation> deletion(MVNodeDeleteOperation(*mark));
            ASSERT_NE(deletion, nullptr);
            EXPECT_EQ(deletion->GetOperationType(), kMVOperationDeleteArticulation);
        }
    }
}

TEST(MVArticulationNodes, TypesOutOfRangeAndMarksWithoutAPlace)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = MarkScore();
    MVNote* note = FirstNote(*score, 0);
    MVArticulationMark* high = AddMark(note, static_cast<MVAccentType>(13));
    MVArticulationMark* negative = AddMark(note, static_cast<MVAccentType>(-1));
    MVArticulationMark* none = AddMark(note, MVAccentNone);
    MVArticulationMark* dot = AddMark(note, MVAccentStaccato);
    MVRootSceneNode root;
    score->UpdateScene(&root);
    // For these three types the update creates no node at all, so the links stay empty instead of
    // holding a node without a path.
    EXPECT_TRUE(high->link.IsEmpty());
    EXPECT_TRUE(negative->link.IsEmpty());
    EXPECT_TRUE(none->link.IsEmpty());
    ASSERT_NE(NodeOf(dot, &root), nullptr);
    // Three marks were added before the staccato, yet it gets the first place, 0.3125 from the
    // head.
    EXPECT_NEAR(NodeOf(dot, &root)->GetPositionY(), note->pitches[1]->ComputePosition().y - 0.3125f * score->staveHeight,
                1e-4f)
        << "marks without a symbol take no room in the stack";

    // A node whose mark turns into a type without a symbol draws nothing.
    MVArticulationMarkNode* node = NodeOf(dot, &root);
    for (int32_t type : {13, -7, 0}) {
        dot->type = static_cast<MVAccentType>(type);
        // Calls the node directly, since the case is about an existing node whose mark changes
        // under it: the old path and bounds must go.
        node->UpdateData();
        EXPECT_EQ(node->GetPath(), nullptr);
        EXPECT_TRUE(node->GetBoundingRect().IsEmpty());
        RecordingPainter painter;
        node->EvDraw(painter, LMatrix<float>());
        EXPECT_TRUE(painter.records.empty()) << type;
    }
    // The scene is updated again below, so the mark gets a drawable type back first.
    dot->type = MVAccentStaccato;

    // Ornament types past the table: the empty glyph, moved by the offset,
    // and nothing drawn.
    for (int32_t type : {7, -3, 1000}) {
        note->ornament = static_cast<MVOrnamentType>(type);
        note->ornamentOffset = 0.5f;
        note->links[MVBaseNote::kOrnamentLink].Clear();
        note->GetCell()->bar->MarkSceneChanged();
        score->UpdateScene(&root);
        MVOrnamentNode* ornament = OrnamentOf(note, &root);
        ASSERT_NE(ornament, nullptr);
        EXPECT_EQ(ornament->GetGlyph(), &MVPathManager::GetInstance().GetPath(MVPathManager::kEmptyPath));
        const LBoundingBox2T<float> box = ornament->GetBoundingRect();
        // The offset shifts even an empty box, so left is 0.5 stave heights while the box still
        // counts as empty.
        EXPECT_FLOAT_EQ(box.left, 0.5f * score->staveHeight);
        EXPECT_TRUE(box.IsEmpty());
        RecordingPainter painter;
        ornament->EvDraw(painter, LMatrix<float>());
        EXPECT_TRUE(painter.records.empty()) << type;
    }

    // A note outside any cell and voice: no node is made under the root,
    // and a node made by hand neither draws in a view nor is hit.
    MVNote lone;
    MVPitch* pitch = MVScore::CreatePitch(40, MVAccidentalNone, kMVDefaultVelocity);
    pitch->note = &lone;
    ASSERT_TRUE(lone.pitches.Add(pitch));
    lone.ornament = MVOrnamentTrill;
    MVArticulationMark* loneMark = AddMark(&lone, MVAccentAccent);
    loneMark->UpdateScene(&root);
    EXPECT_TRUE(loneMark->link.IsEmpty());
    // A null root has to be accepted as well.
    loneMark->UpdateScene(nullptr);
    FilterView view;
    MVRootSceneNode screen;
    MVArticulationMarkNode* byHand = new MVArticulationMarkNode(loneMark);
    MVOrnamentNode* trill = new MVOrnamentNode(&lone);
    screen.AddNodeTop(byHand);
    screen.AddNodeTop(trill);
    screen.SetView(&view);
    byHand->UpdateData();
    // The glyph is found even without a cell, so the empty drawing below comes from the note
    // having no voice to show, not from a missing path.
    EXPECT_EQ(byHand->GetPath(), Glyph("accent.txt"));
    EXPECT_EQ(byHand->GetCell(), nullptr);
    EXPECT_EQ(trill->GetCell(), nullptr);
    for (MVSceneNode* n : {static_cast<MVSceneNode*>(byHand), static_cast<MVSceneNode*>(trill)}) {
        RecordingPainter painter;
        n->EvDraw(painter, LMatrix<float>());
        EXPECT_TRUE(painter.records.empty());
        // Asks the node itself rather than the root, so the result does not depend on the tree's
        // bounds.
        EXPECT_EQ(n->IntersectPoint(0, 0, LMatrix<float>()), nullptr);
    }

    // A mark that lost its note, and an ornament node without one.
    MVArticulationMark orphan(MVAccentAccent, nullptr);
    orphan.UpdateScene(&root);
    EXPECT_TRUE(orphan.link.IsEmpty());
    MVArticulationMarkNode orphanNode(&orphan);
    // The mark's note is null here, so neither refreshing nor drawing may follow it unchecked.
    orphanNode.UpdateData();
    MVOrnamentNode empty(nullptr);
    EXPECT_TRUE(empty.GetBoundingRect().IsEmpty());
    RecordingPainter painter;
    orphanNode.EvDraw(painter, LMatrix<float>());
    empty.EvDraw(painter, LMatrix<float>());
    // Both nodes drew into the same painter, so one check covers the two.
    EXPECT_TRUE(painter.records.empty());
    EXPECT_EQ(empty.GetCell(), nullptr);
}
