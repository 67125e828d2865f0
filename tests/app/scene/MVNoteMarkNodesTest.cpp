#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVScore.h"
#include "app/scene/MVNoteMarkNodes.h"
#include "app/layout/MVPathManager.h"
#include "app/tools/MVSymbolMoveOperations.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/PathDump.h"
#include "tests/support/PageMarks.h"
#include "tests/support/RecordingPainter.h"
#include "tests/support/SceneTestSupport.h"

using testsupport::DumpPath;
using testsupport::RecordingPainter;

namespace {

using mvtest::FilterView;
using mvtest::FirstNote;
using mvtest::DrawnPage;
using mvtest::FillsOf;
using mvtest::Glyph;
using mvtest::NodeOf;
using mvtest::NoteNode;
using mvtest::kEverywhere;

// The horizontal limits (lower, upper) the node's click hands to the drag.
template <class T>
std::pair<float, float> ClickLimits(MVPickable* node)
{
    std::unique_ptr<MVOperation> click(node ? MVNodeClickOperation(*node) : nullptr);
    auto* move = dynamic_cast<MVMoveNoteMarkOperation<T>*>(click.get());
    EXPECT_NE(move, nullptr);
    return move ? std::pair{move->minX, move->maxX} : std::pair{NAN, NAN};
}

} // namespace

TEST(MVNoteMarkNodes, ArpeggioWavesFollowTheChord)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // A single note and a four-note chord over staff positions 0 to 12 on
    // a standard stave, the chord again on a tablature stave.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {30, 33, 36, 42})
                     .Build();
    const float s = score->staveHeight;
    MVNote* single = FirstNote(*score, 0);
    MVNote* chord = static_cast<MVNote*>(single->next);
    ASSERT_EQ(chord->ComputeSpan(), 14u);
    ASSERT_TRUE(score->SetNoteMark(single, MVArpeggioNoArrow));
    ASSERT_TRUE(score->SetNoteMark(chord, MVArpeggioDown));
    score->CommitChange();
    MVRootSceneNode root;
    score->UpdateScene(&root);

    auto* one = NodeOf<MVArpeggioNode>(single->Marks().arpeggio->link, &root);
    auto* seven = NodeOf<MVArpeggioNode>(chord->Marks().arpeggio->link, &root);
    ASSERT_TRUE(one && seven);
    EXPECT_EQ(one->GetParent(), NoteNode(single, &root));
    EXPECT_EQ(one->GetPickableType(), kMVPickableTypeArpeggio);
    EXPECT_EQ(one->GetWaveCount(), 1u);
    EXPECT_EQ(seven->GetWaveCount(), 7u);

    // Left of the heads and their accidentals, from the top pitch down.
    for (MVNote* n : {single, chord}) {
        auto* node = NodeOf<MVArpeggioNode>(n->Marks().arpeggio->link, &root);
        float right = 0;
        const float left = n->GetNoteHeadHorizontalSpace(right);
        EXPECT_NEAR(node->GetPositionX(),
                    NoteNode(n, &root)->GetPositionX() + (left - (n->GetAccidentalSpace() + 0.18f)) * s, 1e-4f);
        EXPECT_NEAR(node->GetPositionY(), n->pitches[n->pitches.GetCount() - 1]->ComputePosition().y - 0.125f * s,
                    1e-4f);
    }
    const LBoundingBox2T<float> w = Glyph("arpeggio_wave.txt").bounds;
    EXPECT_NEAR(one->GetBoundingRect().top, (w.top + 0.125f) * s, 1e-4f);
    EXPECT_NEAR(one->GetBoundingRect().bottom, (w.bottom + 0.125f) * s, 1e-4f);
    EXPECT_NEAR(seven->GetBoundingRect().top, 0, 1e-4f);
    EXPECT_NEAR(seven->GetBoundingRect().bottom, (7 * 0.25f + (w.bottom - w.top) / 2) * s, 1e-4f);

    // Drawn on the page: one wave 0.125 below the single note's node;
    // seven 0.25 apart for the chord, then the arrow head at the bottom.
    const std::vector<RecordingPainter::Mark> waves = FillsOf(root, Glyph("arpeggio_wave.txt"));
    ASSERT_EQ(waves.size(), 8u);
    std::vector<float> oneY;
    std::vector<float> sevenY;
    for (const RecordingPainter::Mark& m : waves)
        (std::abs(m.At().x - one->GetPositionX()) < 1e-3f ? oneY : sevenY).push_back(m.At().y);
    ASSERT_EQ(oneY.size(), 1u);
    ASSERT_EQ(sevenY.size(), 7u);
    EXPECT_NEAR(oneY[0], one->GetPositionY() + 0.125f * s, 1e-3f);
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(sevenY[k], seven->GetPositionY() + (0.125f + 0.25f * k) * s, 1e-3f) << k;
    const std::vector<RecordingPainter::Mark> fills = DrawnPage(root, "FillPath");
    auto head = std::find_if(fills.begin(), fills.end(), [&](const RecordingPainter::Mark& m) {
        return m.record.find("L0,0.125 Z") != std::string::npos;
    });
    ASSERT_NE(head, fills.end()) << "the downward arrow head";
    EXPECT_NEAR(head->At().y, seven->GetPositionY() + 7 * 0.25f * s, 1e-3f);

    // On tablature, lines lie 1.5 apart: ten waves.
    auto tab = mvtest::ScoreBuilder()
                   .Part("G", {mvtest::Tablature(6)})
                   .Bars(1)
                   .Systems(1)
                   .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {30, 33, 36, 42})
                   .Build();
    MVNote* strum = FirstNote(*tab, 0);
    ASSERT_TRUE(tab->SetNoteMark(strum, MVArpeggioUp));
    tab->CommitChange();
    MVRootSceneNode tabRoot;
    tab->UpdateScene(&tabRoot);
    auto* tabNode = NodeOf<MVArpeggioNode>(strum->Marks().arpeggio->link, &tabRoot);
    ASSERT_NE(tabNode, nullptr);
    const uint32_t span = strum->ComputeSpan();
    EXPECT_EQ(tabNode->GetWaveCount(), static_cast<uint32_t>(((span + 1) / 2) * 1.5f));

    // Set back to type 0 the arpeggio keeps its record and shows nothing.
    ASSERT_TRUE(score->SetNoteMark(single, MVArpeggioNone));
    score->CommitChange();
    score->UpdateScene(&root);
    EXPECT_TRUE(single->Marks().arpeggio->link.IsEmpty());
}

TEST(MVNoteMarkNodes, PauseMarksPlacedAndDrawn)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {33})
                     .Note(0, 0, 1, 2.5f, MVNoteTypeQuarter, {50})
                     .Build();
    const float s = score->staveHeight;
    MVNote* low = FirstNote(*score, 0, 0, 0);
    MVNote* high = FirstNote(*score, 0, 0, 1);
    ASSERT_TRUE(score->SetNoteMark(low, MVPauseMarkBreath));
    ASSERT_TRUE(score->SetNoteMark(high, MVPauseMarkCaesura));
    high->Marks().pauseMark->xOffset = 0.5f;
    high->Marks().pauseMark->yOffset = -0.25f;
    score->CommitChange();
    FilterView view;
    MVRootSceneNode root;
    root.SetView(&view);
    score->UpdateScene(&root);

    // Right of the top head, on the top line, or at the head above it.
    const float top = score->ComputePagePosition(0).y + low->GetCell()->pageY;
    struct Case {
        MVNote* note;
        const char* glyph;
        float dx, dy;
    };
    for (const Case& c : {Case{low, "breath_mark.txt", 0, 0}, Case{high, "caesura.txt", 0.5f, -0.25f}}) {
        auto* node = NodeOf<MVPauseMarkNode>(c.note->Marks().pauseMark->link, &root);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParent(), NoteNode(c.note, &root));
        const LPointTemplate<float> head = c.note->pitches[0]->ComputePosition();
        EXPECT_NEAR(node->GetPositionX(), head.x + (0.195f + c.dx) * s, 1e-4f);
        EXPECT_NEAR(node->GetPositionY(), std::min(top, head.y + 0.5f * s) + c.dy * s, 1e-4f);
        EXPECT_EQ(node->GetGlyph(), &Glyph(c.glyph));
        EXPECT_NEAR(node->GetBoundingRect().right, Glyph(c.glyph).bounds.right * s, 1e-4f);
        ASSERT_EQ(FillsOf(root, Glyph(c.glyph)).size(), 1u) << c.glyph;
        EXPECT_NEAR(FillsOf(root, Glyph(c.glyph))[0].At().x, node->GetPositionX(), 1e-3f);
        EXPECT_EQ(node->GetPickableType(), kMVPickableTypePauseMark);
        EXPECT_TRUE(node->CanSelect());
        EXPECT_EQ(node->GetCell(), c.note->GetCell());
    }
    EXPECT_LT(NodeOf<MVPauseMarkNode>(high->Marks().pauseMark->link, &root)->GetPositionY(), top)
        << "a high note pushes the mark above the stave";

    // Picking while voice 1 is hidden passes its caesura by.
    auto* caesura = NodeOf<MVPauseMarkNode>(high->Marks().pauseMark->link, &root);
    const LBoundingBox2T<float> box = caesura->GetBoundingRect();
    const float cx = caesura->GetPositionX() + (box.left + box.right) / 2;
    const float cy = caesura->GetPositionY() + (box.top + box.bottom) / 2;
    root.UpdateHierarchyBounds();
    EXPECT_EQ(root.IntersectPoint(cx, cy, LMatrix<float>()), caesura);
    view.bVoiceShown[1] = false;
    EXPECT_EQ(root.IntersectPoint(cx, cy, LMatrix<float>()), nullptr);
    EXPECT_TRUE(FillsOf(root, Glyph("caesura.txt")).empty());
    view.bVoiceShown[1] = true;

    // A type without a glyph keeps its node and draws the empty path.
    ASSERT_TRUE(score->SetNoteMark(low, MVPauseMarkNone));
    score->CommitChange();
    score->UpdateScene(&root);
    auto* none = NodeOf<MVPauseMarkNode>(low->Marks().pauseMark->link, &root);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->GetBoundingRect().IsEmpty());
    EXPECT_TRUE(FillsOf(root, Glyph("breath_mark.txt")).empty());

    // Detaching the note takes its marks' nodes.
    low->DetachFromScene();
    EXPECT_TRUE(low->Marks().pauseMark->link.IsEmpty());
}

TEST(MVNoteMarkNodes, SlidesIntoAndOutOfTheNote)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {35})
                     .Build();
    const float s = score->staveHeight;
    MVNote* note = FirstNote(*score, 0);
    ASSERT_TRUE(score->SetSlideMark(note, MVSlideOutDown, MVLineStraight));
    ASSERT_TRUE(score->SetSlideMark(note, MVSlideInAbove, MVLineWavy));
    score->CommitChange();
    MVRootSceneNode root;
    score->UpdateScene(&root);

    // "Slide out down": a line to (0.39, 0.375), 0.03 thick, right of the
    // dots and a little below the head.
    auto* out = NodeOf<MVSlideNode>(note->Marks().slideOut->link, &root);
    ASSERT_NE(out, nullptr);
    const LPointTemplate<float> head = note->pitches[0]->ComputePosition();
    MVSceneNode* noteNode = NoteNode(note, &root);
    EXPECT_NEAR(out->GetPositionX(), noteNode->GetPositionX() + (note->GetDotsSpace() + 0.2125f) * s, 1e-4f);
    EXPECT_NEAR(out->GetPositionY(), head.y + 0.0625f * s, 1e-4f);
    const LBoundingBox2T<float> box = out->GetBoundingRect();
    EXPECT_NEAR(box.left, -0.015f * s, 1e-4f);
    EXPECT_NEAR(box.right, (0.39f + 0.015f) * s, 1e-4f);
    EXPECT_NEAR(box.bottom, (0.375f + 0.015f) * s, 1e-4f);
    EXPECT_EQ(out->GetPickableType(), kMVPickableTypeSlide);
    const std::vector<RecordingPainter::Mark> lines = DrawnPage(root, "DrawPath #000000ff w0.03 solid");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].record.find("L0.39,0.375"), std::string::npos) << lines[0].record;
    EXPECT_NEAR(lines[0].At().x, out->GetPositionX(), 1e-3f);

    // A wavy slide in from above: two wave glyphs along the stroke, the
    // first a quarter of the way in, left of the head.
    auto* in = NodeOf<MVSlideNode>(note->Marks().slideIn->link, &root);
    ASSERT_NE(in, nullptr);
    EXPECT_LT(in->GetPositionX(), noteNode->GetPositionX());
    EXPECT_NEAR(in->GetPositionY(), head.y - 0.0625f * s, 1e-4f);
    EXPECT_EQ(in->GetWaveCount(), 2u);
    EXPECT_NEAR(in->GetAngle(), std::atan2(-0.375f, -0.39f), 1e-5f);
    const std::vector<RecordingPainter::Mark> waves = FillsOf(root, Glyph("glissando_wave.txt"));
    ASSERT_EQ(waves.size(), 2u);
    const float c = std::cos(in->GetAngle());
    const float sn = std::sin(in->GetAngle());
    for (int k = 0; k < 2; ++k) {
        const float along = (0.125f + 0.25f * k) * s;
        EXPECT_NEAR(waves[k].At().x, in->GetPositionX() + along * c, 1e-3f) << k;
        EXPECT_NEAR(waves[k].At().y, in->GetPositionY() + along * sn, 1e-3f) << k;
    }

    // A curved slide is one Bezier.
    ASSERT_TRUE(score->SetSlideMark(note, MVSlideOutDown, MVLineCurved));
    score->CommitChange();
    score->UpdateScene(&root);
    EXPECT_NE(DumpPath(NodeOf<MVSlideNode>(note->Marks().slideOut->link, &root)->GetPath()).find("C"),
              std::string::npos);
}

// x: the note's place in its bar, B: the room of the bar, w: the mark's
// width, a and d: the note's accidental and dots spaces (stave heights).
TEST(MVNoteMarkNodes, AClickLetsAMarkMoveOnlyWithinItsBarAndOnItsSideOfTheNote)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {35})
                     .Build();
    const float s = score->staveHeight;
    MVNote* note = FirstNote(*score, 0);
    ASSERT_TRUE(score->SetNoteMark(note, MVPauseMarkBreath));
    ASSERT_TRUE(score->SetNoteMark(note, MVArpeggioNoArrow));
    ASSERT_TRUE(score->SetSlideMark(note, MVSlideInBelow, MVLineStraight));
    ASSERT_TRUE(score->SetSlideMark(note, MVSlideOutUp, MVLineStraight));
    score->CommitChange();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    auto* pause = NodeOf<MVPauseMarkNode>(note->Marks().pauseMark->link, &root);
    auto* arpeggio = NodeOf<MVArpeggioNode>(note->Marks().arpeggio->link, &root);
    auto* in = NodeOf<MVSlideNode>(note->Marks().slideIn->link, &root);
    auto* out = NodeOf<MVSlideNode>(note->Marks().slideOut->link, &root);
    ASSERT_TRUE(pause && arpeggio && in && out);
    auto width = [s](MVPickable* node) { return node->GetBoundingRect().GetWidth() / s; };
    const float a = note->GetAccidentalSpace();
    const float d = note->GetDotsSpace();
    MVBar& bar = *note->GetCell()->bar;
    const float x = note->GetBarPosition();
    const float room = bar.bodyWidth + bar.extraWidth;
    ASSERT_GT(room, x + 2) << "room to the right of the note";
    constexpr float kTol = 1e-4f;
    auto expect = [&](std::pair<float, float> got, float lower, float upper, const char* what) {
        EXPECT_NEAR(got.first, lower, kTol) << what;
        EXPECT_NEAR(got.second, upper, kTol) << what;
    };

    // With room on both sides: not past the bar's start or end, and a
    // mark in front of the note not past its place beside it.
    expect(ClickLimits<MVPauseMark>(pause), -x, room - (x + width(pause) + 0.4f), "pause mark");
    expect(ClickLimits<MVArpeggioMark>(arpeggio), a + 0.325f + 0.1f + width(arpeggio) - x, 0, "arpeggio");
    expect(ClickLimits<MVSlideMark>(in), a + 0.325f + 0.05f + width(in) - x, 0, "slide in");
    expect(ClickLimits<MVSlideMark>(out), 0, room - (x + d + 0.325f + 0.05f + width(out)), "slide out");

    // No room left: the lower limit falls back to the mark's offset when
    // that lies before the note, else to 0, so that the mark can come back.
    for (const float offset : {-0.3f, 0.2f}) {
        SCOPED_TRACE(offset);
        const float back = std::min(offset, 0.0f);
        note->Marks().pauseMark->xOffset = offset;
        note->Marks().arpeggio->xOffset = offset;
        note->Marks().slideIn->xOffset = offset;
        note->Marks().slideOut->xOffset = offset;
        // A bar narrower than the marks to the right of the note.
        bar.bodyWidth = 0.1f;
        bar.extraWidth = 0;
        expect(ClickLimits<MVPauseMark>(pause), back, 0.1f - (x + width(pause) + 0.4f), "pause mark, narrow bar");
        expect(ClickLimits<MVSlideMark>(out), back, 0.1f - (x + d + 0.325f + 0.05f + width(out)),
               "slide out, narrow bar");
        // The note at the very start of its bar.
        note->position = 0.05f;
        expect(ClickLimits<MVArpeggioMark>(arpeggio), back, 0, "arpeggio at the bar's start");
        expect(ClickLimits<MVSlideMark>(in), back, 0, "slide in at the bar's start");
        note->position = x;
    }
}
