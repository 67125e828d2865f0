/*
 * Checks the scene nodes of a tuplet against geometry worked out separately from note positions
 * and the tuplet's own fields. A small one-stave score is built, a tuplet is attached over a range
 * of its notes, and committing the change and updating the scene yields one node for each system
 * the tuplet touches. The tests reach those nodes through the tuplet's links, then compare points,
 * number box, bounds, recorded painter calls and hit results. Expected values are worked out in
 * stave heights and multiplied by the score's stave height to match the nodes' page units.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/MVScore.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVTupletNode.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/RecordingPainter.h"
#include "tests/support/SceneTestSupport.h"

namespace {

// Shared by every note, so the noteheads of a score sit level; the number's gap in the bracket is
// checked on that basis.
constexpr unsigned kStepG4 = 39;

// Quarter notes from 0.5, 0.8 apart, on one stave, so that every tuplet
// over them has a bracket; barsPerSystem 1 puts each bar on its own system.
std::unique_ptr<MVScore> MakeScore(std::vector<unsigned> notesPerBar, unsigned barsPerSystem = 0)
{
    mvtest::ScoreBuilder builder;
    builder.Part("Piano", {mvtest::Standard()}).Bars(static_cast<unsigned>(notesPerBar.size()));
    // Zero keeps the builder's own division into systems.
    if (barsPerSystem)
        builder.Systems(barsPerSystem);
    // Positions restart in each bar: three notes stand at 0.5, 1.3 and 2.1, and {2, 2} gives 0.5
    // and 1.3 twice.
    for (unsigned b = 0; b < notesPerBar.size(); ++b)
        for (unsigned i = 0; i < notesPerBar[b]; ++i)
            builder.Note(b, 0, 0, 0.5f + 0.8f * static_cast<float>(i), MVNoteTypeQuarter, {kStepG4});
    return builder.Build();
}

// Stave heights from the start of the note's system.
float NoteX(const MVScore& score, const MVNote& note)
{
    const MVCell& cell = *note.GetCell();
    const MVBar& bar = *cell.bar;
    const MVBar& firstBar = *score.bars[bar.system->firstBar];
    // Page positions are in page units, so their difference is divided by the stave height; the
    // widths before the music and the note's position are added as they are, already in stave
    // heights.
    return (cell.pageX - firstBar.pageX) / score.staveHeight + bar.clefWidth + bar.keyWidth + bar.timeWidth +
           bar.repeatMargin + note.position;
}

// Gives null when the tuplet has no piece j, so callers assert on the result before using it.
MVTupletNode* Segment(const MVTuplet& t, uint64_t j, const MVSceneNode& root)
{
    return j < t.links.GetCount() ? mvtest::NodeOf<MVTupletNode>(*t.links[j], &root) : nullptr;
}

// The score is owned here, while notes and tuplet are plain pointers to objects attached to it.
// Members are destroyed in reverse order, so root goes before the score.
struct Fixture {
    std::unique_ptr<MVScore> score;
    std::vector<MVNote*> notes;
    MVTuplet* tuplet = nullptr;
    MVRootSceneNode root;

    // The indices first and last count through the notes of all bars: with {2, 2}, 1 and 2 are the
    // last note of the first bar and the first note of the second.
    Fixture(std::vector<unsigned> bars, unsigned first, unsigned last, unsigned barsPerSystem = 0)
        : score(MakeScore(bars, barsPerSystem))
    {
        notes = mvtest::FirstVoiceNotes(*score);
        tuplet = MVScore::CreateTuplet(64);
        // The tuplet must be attached before the commit, and the commit must come before the scene
        // update, for its links to lead to nodes.
        score->AttachTuplet(tuplet, notes[first], notes[last], nullptr);
        score->CommitChange();
        score->UpdateScene(&root);
    }
    // For tests that write to the tuplet's fields directly: the voice and the layout are marked by
    // hand so that the commit takes up the new values. Look nodes up again afterwards instead of
    // keeping pointers from before.
    void Refresh()
    {
        tuplet->first->voice->MarkChanged();
        score->bLayoutDirty = true;
        score->CommitChange();
        score->UpdateScene(&root);
    }
};

void ExpectPoint(const LPointTemplate<float>& p, float x, float y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-4f) << what;
    EXPECT_NEAR(p.y, y, 1e-4f) << what;
}

} // namespace

TEST(MVTupletNode, BracketAndNumberOfEveryMode)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    Fixture f({3}, 0, 2);
    MVScore& score = *f.score;
    const float u = score.staveHeight;
    struct Case {
        int32_t number, bracket;
        const char* text;
    };
    // Number mode 1 shows the count, 2 the ratio and 0 nothing, each with and without the bracket.
    const Case cases[] = {
        {1, 1, "3"}, {2, 1, "3:2"}, {0, 1, ""}, {1, 0, "3"}, {2, 0, "3:2"}, {0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + "/" + std::to_string(c.bracket));
        f.tuplet->numberMode = c.number;
        f.tuplet->bracketMode = c.bracket;
        f.tuplet->flags = MVTuplet::kNumberModeSet | MVTuplet::kBracketModeSet;
        f.Refresh();
        MVTupletNode* node = Segment(*f.tuplet, 0, f.root);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->GetPickableType(), kMVPickableTypeTuplet);
        EXPECT_TRUE(node->CanSelect());
        EXPECT_TRUE(node->IsFirstSegment());
        EXPECT_TRUE(node->IsLastSegment());
        // All three notes lie in one bar, so the node has a cell; a tuplet across a bar line has
        // none.
        EXPECT_EQ(node->GetCell(), score.bars[0]->cells[0]);

        // The quarter triplet stands above: hooks point down 0.2.
        ASSERT_EQ(f.tuplet->placement, 0);
        // The bracket reaches 0.1625 beyond the outer notes' positions on both sides, so notes 1.6
        // apart give a width of 1.925.
        const float xs = NoteX(score, *f.notes[0]) - 0.1625f;
        const float xe = NoteX(score, *f.notes[2]) + 0.1625f;
        // The heights are taken from the tuplet, so this checks how the node uses them, not how
        // they were found.
        const float ys = f.tuplet->bracketHeights[0];
        const float ye = f.tuplet->bracketHeights[1];
        // The four corner points are expected in bracket mode 0 too; hiding the bracket changes
        // drawing and hits, not its geometry.
        ExpectPoint(node->GetPoint(MVTupletNode::kStartHook), xs * u, (ys + 0.2f) * u, "start hook");
        ExpectPoint(node->GetPoint(MVTupletNode::kStart), xs * u, ys * u, "start");
        ExpectPoint(node->GetPoint(MVTupletNode::kEnd), xe * u, ye * u, "end");
        ExpectPoint(node->GetPoint(MVTupletNode::kEndHook), xe * u, (ye + 0.2f) * u, "end hook");
        EXPECT_STREQ(node->GetText(), c.text);

        const float midX = (xs + xe) / 2;
        const float midY = (ys + ye) / 2;
        if (c.text[0]) {
            // With its size multiplied by the stave height the font measures in page units;
            // dividing by u brings the text size back to stave heights, to be centred on the
            // bracket's middle.
            LFontAttributes font = score.tupletNumberFont;
            font.size *= u;
            font.sizeUnit = LFontAttributes::kUnitContext;
            const MVStringSize size = MVMeasureStringFloat(c.text, font, true, true);
            const LBoundingBox2T<float> box{midX - size.width / u / 2, midY - size.height / u / 2,
                                            midX + size.width / u / 2, midY + size.height / u / 2};
            const LBoundingBox2T<float>& r = node->GetNumberRect();
            EXPECT_NEAR(r.left, box.left * u, 1e-3f);
            EXPECT_NEAR(r.top, box.top * u, 1e-3f);
            EXPECT_NEAR(r.right, box.right * u, 1e-3f);
            EXPECT_NEAR(r.bottom, box.bottom * u, 1e-3f);
            // The level bracket runs through the number: the gap is its width.
            EXPECT_NEAR(node->GetPoint(MVTupletNode::kGapStart).x, box.left * u, 1e-3f);
            EXPECT_NEAR(node->GetPoint(MVTupletNode::kGapEnd).x, box.right * u, 1e-3f);
            EXPECT_LE(node->GetBoundingRect().top, r.top);
        } else {
            EXPECT_TRUE(node->GetNumberRect().IsEmpty());
            // Without text both gap points fall on the middle, so the two halves of the bracket
            // meet and the line looks unbroken.
            ExpectPoint(node->GetPoint(MVTupletNode::kGapStart), midX * u, midY * u, "gap start");
            ExpectPoint(node->GetPoint(MVTupletNode::kGapEnd), midX * u, midY * u, "gap end");
        }
        const LBoundingBox2T<float> bounds = node->GetBoundingRect();
        // The margin of 0.01 is half the line width of 0.02.
        EXPECT_NEAR(bounds.left, (xs - 0.01f) * u, 1e-3f);
        EXPECT_NEAR(bounds.right, (xe + 0.01f) * u, 1e-3f);
        // Placed above, the bracket ends at its hooks; the number may reach
        // further.
        const float lower = (std::max(ys, ye) + 0.2f + 0.01f) * u;
        EXPECT_NEAR(bounds.bottom, c.text[0] ? std::max(lower, node->GetNumberRect().bottom) : lower, 1e-3f);

        testsupport::RecordingPainter painter;
        node->EvDraw(painter, LMatrix<float>());
        const std::vector<std::string> paths = painter.With("DrawPath");
        const std::vector<std::string> texts = painter.With("DrawText");
        // Both halves of the bracket go out as two figures of a single path, hence one record.
        ASSERT_EQ(paths.size(), c.bracket ? 1u : 0u);
        if (c.bracket) {
            // Start hook, start, gap; gap, end, end hook; 0.02 stave heights.
            LGraphicsPath expected;
            // Paths are compared as dumped text, so the order of figures and points has to match
            // the node's exactly.
            expected.BeginFigure(node->GetPoint(MVTupletNode::kStartHook));
            expected.LineTo(node->GetPoint(MVTupletNode::kStart));
            expected.LineTo(node->GetPoint(MVTupletNode::kGapStart));
            expected.BeginFigure(node->GetPoint(MVTupletNode::kGapEnd));
            expected.LineTo(node->GetPoint(MVTupletNode::kEnd));
            expected.LineTo(node->GetPoint(MVTupletNode::kEndHook));
            EXPECT_EQ(paths[0], "DrawPath #000000ff w" + testsupport::RecordingPainter::Num(0.02f * u) + " styled " +
                                    testsupport::DumpPath(expected));
        }
        if (c.text[0]) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_NE(texts[0].find(std::string("\"") + c.text + "\""), std::string::npos) << texts[0];
        } else {
            EXPECT_TRUE(texts.empty());
        }

        // Hits: the number, the bracket's lines and hooks; not far away.
        const LMatrix<float> identity;
        const LBoundingBox2T<float>& r = node->GetNumberRect();
        if (c.text[0]) {
            EXPECT_EQ(node->IntersectPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2, identity), node);
        }
        const LPointTemplate<float> hook = node->GetPoint(MVTupletNode::kStartHook);
        const LPointTemplate<float> start = node->GetPoint(MVTupletNode::kStart);
        // Halfway down the hook, then 0.1 along the line from the start. With the bracket hidden
        // both miss, though the points are still there.
        EXPECT_EQ(node->IntersectPoint(hook.x, (hook.y + start.y) / 2, identity), c.bracket ? node : nullptr);
        EXPECT_EQ(node->IntersectPoint(start.x + 0.1f, start.y, identity), c.bracket ? node : nullptr);
        EXPECT_EQ(node->IntersectPoint(start.x, start.y - 5.0f, identity), nullptr);
    }
}

TEST(MVTupletNode, UserOffsetsMoveTheBracketAndTheNumber)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    Fixture f({3}, 0, 2);
    MVTupletNode* plain = Segment(*f.tuplet, 0, f.root);
    ASSERT_TRUE(plain);
    // Both are copied as values, because the node they come from may not outlive the refresh.
    const LPointTemplate<float> start = plain->GetPoint(MVTupletNode::kStart);
    const LBoundingBox2T<float> number = plain->GetNumberRect();
    const float u = f.score->staveHeight;
    f.tuplet->offsets[0] = 0.25f;
    f.tuplet->offsets[2] = 0.5f;
    f.tuplet->offsets[3] = -0.5f;
    f.Refresh();
    MVTupletNode* moved = Segment(*f.tuplet, 0, f.root);
    ASSERT_TRUE(moved);
    // Placed above: the start height's offset raises it.
    EXPECT_NEAR(moved->GetPoint(MVTupletNode::kStart).y, start.y - 0.25f * u, 1e-3f);
    // The number follows the middle of the bracket plus its own offset.
    EXPECT_NEAR(moved->GetNumberRect().left, number.left + 0.5f * u, 1e-3f);
    // Only the start is raised, by 0.25, so the bracket's middle rises by half of that, 0.125;
    // with the number's own -0.5 it moves by -0.625 in all.
    EXPECT_NEAR(moved->GetNumberRect().top, number.top + (-0.5f - 0.125f) * u, 1e-3f);
}

TEST(MVTupletNode, PiecesOnTwoSystems)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // One bar per system puts the tuplet's two notes on different systems, which splits it into
    // two pieces.
    Fixture f({2, 2}, 1, 2, 1);
    ASSERT_EQ(f.score->systemCount, 2u);
    ASSERT_EQ(f.tuplet->links.GetCount(), 2u);
    MVTupletNode* a = Segment(*f.tuplet, 0, f.root);
    MVTupletNode* b = Segment(*f.tuplet, 1, f.root);
    ASSERT_TRUE(a && b);
    const float u = f.score->staveHeight;
    EXPECT_TRUE(a->IsFirstSegment());
    EXPECT_FALSE(a->IsLastSegment());
    EXPECT_FALSE(b->IsFirstSegment());
    EXPECT_TRUE(b->IsLastSegment());
    EXPECT_EQ(a->GetCell(), nullptr) << "across a bar line";
    // Each under its system's node, at the system's music start on the
    // stave's top line.
    for (uint32_t j = 0; j < 2; ++j) {
        MVTupletNode* node = j ? b : a;
        const MVSystem& system = *f.score->systems[j];
        const MVSceneNode* systemNode = mvtest::NodeOf<MVSceneNode>(system.link, &f.root);
        ASSERT_TRUE(systemNode);
        EXPECT_EQ(node->GetParent(), systemNode);
        EXPECT_FLOAT_EQ(node->GetPositionX(), systemNode->GetPositionX());
        EXPECT_FLOAT_EQ(node->GetPositionY(),
                        f.score->ComputePagePosition(0).y + f.score->bars[system.firstBar]->cells[0]->pageY);
    }
    // At the break, the first piece ends at points[1] and the second starts at points[2], each
    // measured from its own system's start.
    EXPECT_NEAR(a->GetPoint(MVTupletNode::kEnd).x, f.tuplet->points[1].x * u, 1e-4f);
    EXPECT_NEAR(b->GetPoint(MVTupletNode::kStart).x, f.tuplet->points[2].x * u, 1e-4f);
    EXPECT_NEAR(b->GetPoint(MVTupletNode::kEnd).x, (NoteX(*f.score, *f.notes[2]) + 0.1625f) * u, 1e-4f);

    // The first piece: hook at the start, none at the end; the number.
    testsupport::RecordingPainter first;
    a->EvDraw(first, LMatrix<float>());
    ASSERT_EQ(first.With("DrawPath").size(), 1u);
    LGraphicsPath expectedA;
    expectedA.BeginFigure(a->GetPoint(MVTupletNode::kStartHook));
    expectedA.LineTo(a->GetPoint(MVTupletNode::kStart));
    expectedA.LineTo(a->GetPoint(MVTupletNode::kGapStart));
    expectedA.BeginFigure(a->GetPoint(MVTupletNode::kGapEnd));
    expectedA.LineTo(a->GetPoint(MVTupletNode::kEnd));
    // Only the geometry is looked for within the record; colour and width are compared in the test
    // of the modes.
    EXPECT_NE(first.With("DrawPath")[0].find(testsupport::DumpPath(expectedA)), std::string::npos);
    EXPECT_EQ(first.With("DrawText").size(), 1u);

    // The continuation: no number, no gap, no start hook, the end hook.
    testsupport::RecordingPainter second;
    b->EvDraw(second, LMatrix<float>());
    EXPECT_TRUE(second.With("DrawText").empty());
    EXPECT_STREQ(b->GetText(), "");
    EXPECT_EQ(b->GetPoint(MVTupletNode::kGapStart).x, b->GetPoint(MVTupletNode::kGapEnd).x);
    LGraphicsPath expectedB;
    // A continuation's first figure runs on to the gap's end instead of stopping at its start; as
    // the two share one x, this adds no visible length.
    expectedB.BeginFigure(b->GetPoint(MVTupletNode::kStart));
    expectedB.LineTo(b->GetPoint(MVTupletNode::kGapStart));
    expectedB.LineTo(b->GetPoint(MVTupletNode::kGapEnd));
    expectedB.BeginFigure(b->GetPoint(MVTupletNode::kGapEnd));
    expectedB.LineTo(b->GetPoint(MVTupletNode::kEnd));
    expectedB.LineTo(b->GetPoint(MVTupletNode::kEndHook));
    ASSERT_EQ(second.With("DrawPath").size(), 1u);
    EXPECT_NE(second.With("DrawPath")[0].find(testsupport::DumpPath(expectedB)), std::string::npos);

    // Detached, the tuplet leaves the scene.
    f.score->DetachTuplet(f.tuplet);
    EXPECT_EQ(f.tuplet->links.GetCount(), 0u);
    delete f.tuplet;
}

TEST(MVTupletNode, HiddenVoiceNeitherDrawsNorHits)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    Fixture f({3}, 0, 2);
    mvtest::FilterView view;
    // The fixture's notes are in voice 0. No scene update follows, so the node has to consult the
    // view when it draws and when it is hit.
    view.bVoiceShown[0] = false;
    f.root.SetView(&view);
    MVTupletNode* node = Segment(*f.tuplet, 0, f.root);
    ASSERT_TRUE(node);
    testsupport::RecordingPainter painter;
    node->EvDraw(painter, LMatrix<float>());
    EXPECT_TRUE(painter.records.empty());
    const LPointTemplate<float> start = node->GetPoint(MVTupletNode::kStart);
    EXPECT_EQ(node->IntersectPoint(start.x + 0.1f, start.y, LMatrix<float>()), nullptr);
    // The view was declared after the fixture and is destroyed first, so the root must let go of
    // it here.
    f.root.SetView(nullptr);

    // A node never laid out has no score: nothing is drawn or hit.
    MVTupletNode fresh(f.tuplet);
    testsupport::RecordingPainter none;
    fresh.EvDraw(none, LMatrix<float>());
    EXPECT_TRUE(none.records.empty());
    EXPECT_EQ(fresh.IntersectPoint(0, 0, LMatrix<float>()), nullptr);
}
