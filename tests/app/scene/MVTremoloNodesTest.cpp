#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <string>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVScore.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVTremoloNodes.h"
#include "app/tools/MVOperation.h"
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

} // namespace

TEST(MVTremoloNodes, StrokesThroughTheStem)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // A low note (stem up), a high one (stem down), a note without strokes.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {30})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {40, 44})
                     .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {35})
                     .Build();
    const float s = score->staveHeight;
    MVNote* up = FirstNote(*score, 0);
    MVNote* down = static_cast<MVNote*>(up->next);
    ASSERT_TRUE(score->SetTremolo(up, MVTremolo32nd));
    ASSERT_TRUE(score->SetTremolo(down, MVTremolo16th));
    score->CommitChange();
    ASSERT_EQ(up->GetStemOrientation(), MVOrientationUp);
    ASSERT_EQ(down->GetStemOrientation(), MVOrientationDown);
    MVRootSceneNode root;
    score->UpdateScene(&root);

    // Up: the strokes start 0.25 below the tip of the stem over the top
    // head. Down: the lowest stroke ends 0.25 above the tip under the
    // lowest head, so the stack starts higher by the strokes above it.
    struct Case {
        MVNote* note;
        uint32_t strokes;
        float y;
    };
    const Case cases[] = {
        {up, 3, up->pitches[0]->ComputeNoteheadPositionRelative().y - up->GetStemLength() + 0.25f},
        {down, 2, down->pitches[0]->ComputeNoteheadPositionRelative().y + down->GetStemLength() - 0.25f - 0.1875f},
    };
    for (const Case& c : cases) {
        auto* node = NodeOf<MVSingleNoteTremoloNode>(c.note->Marks().tremolo->link, &root);
        ASSERT_NE(node, nullptr);
        MVSceneNode* noteNode = NoteNode(c.note, &root);
        EXPECT_EQ(node->GetParent(), noteNode);
        EXPECT_EQ(node->GetPickableType(), kMVPickableTypeSingleNoteTremolo);
        EXPECT_FLOAT_EQ(node->GetPositionX(), noteNode->GetPositionX() + c.note->GetStemPositionX() * s);
        EXPECT_NEAR(node->GetPositionY(), noteNode->GetPositionY() + c.y * s, 1e-4f);
        EXPECT_EQ(node->GetStrokeCount(), c.strokes);
        // The rectangle reaches over every stroke.
        const LBoundingBox2T<float> glyph = Glyph("tremolo_stroke.txt").bounds;
        EXPECT_NEAR(node->GetBoundingRect().bottom, (glyph.bottom + (c.strokes - 1) * 0.1875f) * s, 1e-4f);
        EXPECT_NEAR(node->GetBoundingRect().top, glyph.top * s, 1e-4f);
    }

    // Drawn on the page: three strokes 0.1875 apart down from the node.
    auto* three = NodeOf<MVSingleNoteTremoloNode>(up->Marks().tremolo->link, &root);
    const std::vector<RecordingPainter::Mark> all = FillsOf(root, Glyph("tremolo_stroke.txt"));
    EXPECT_EQ(all.size(), 5u);
    std::vector<RecordingPainter::Mark> fills;
    for (const RecordingPainter::Mark& m : all)
        if (std::abs(m.At().x - three->GetPositionX()) < 1e-3f)
            fills.push_back(m);
    ASSERT_EQ(fills.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(fills[i].At().x, three->GetPositionX(), 1e-3f);
        EXPECT_NEAR(fills[i].At().y, three->GetPositionY() + i * 0.1875f * s, 1e-3f) << i;
        EXPECT_NEAR(fills[i].At(1, 0).x - fills[i].At().x, s, 1e-3f) << "drawn at the stave height's scale";
    }

    // The buzz roll draws its own glyph once.
    ASSERT_TRUE(score->SetTremolo(up, MVTremoloBuzzRoll));
    score->CommitChange();
    score->UpdateScene(&root);
    auto* buzz = NodeOf<MVSingleNoteTremoloNode>(up->Marks().tremolo->link, &root);
    ASSERT_NE(buzz, nullptr);
    EXPECT_EQ(buzz->GetGlyph(), &Glyph("tremolo_z.txt"));
    EXPECT_EQ(FillsOf(root, Glyph("tremolo_z.txt")).size(), 1u);
    EXPECT_EQ(FillsOf(root, Glyph("tremolo_stroke.txt")).size(), 2u);

    // Types without strokes have no glyph and no rectangle: nothing drawn
    // or hit. They never reach a note through the model.
    MVNote* plain = static_cast<MVNote*>(down->next);
    for (int32_t type : {6, 9, 40}) {
        MVTremolo record(static_cast<MVTremoloType>(type), plain);
        MVSingleNoteTremoloNode node(record);
        node.UpdateData();
        EXPECT_EQ(node.GetGlyph(), nullptr);
        EXPECT_TRUE(node.GetBoundingRect().IsEmpty());
        RecordingPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        EXPECT_TRUE(painter.records.empty());
        EXPECT_EQ(node.IntersectPoint(0, 0, LMatrix<float>()), nullptr);
    }

    // Clearing the tremolo takes its node; a rest never shows one.
    ASSERT_TRUE(score->SetTremolo(up, MVTremoloNone));
    score->CommitChange();
    score->UpdateScene(&root);
    EXPECT_TRUE(up->Marks().tremolo->link.IsEmpty());
}

TEST(MVTremoloNodes, StrokesBetweenTwoNotes)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeHalf, {32})
                     .Note(0, 0, 0, 2.5f, MVNoteTypeHalf, {34})
                     .Build();
    const float s = score->staveHeight;
    MVNote* a = FirstNote(*score, 0);
    MVNote* b = static_cast<MVNote*>(a->next);
    ASSERT_TRUE(score->SetTremolo(a, MVTremoloTwoNote16th));
    score->CommitChange();
    ASSERT_TRUE(a->HasValidTwoNoteTremolo());
    ASSERT_EQ(a->GetStemOrientation(), b->GetStemOrientation());
    MVRootSceneNode root;
    score->UpdateScene(&root);

    MVTremolo* tremolo = a->Marks().tremolo;
    auto* node = NodeOf<MVTwoNoteTremoloNode>(tremolo->link, &root);
    ASSERT_NE(node, nullptr);
    const MVSceneNode* cellNode = mvtest::NodeOf<MVSceneNode>(a->GetCell()->link, &root);
    EXPECT_EQ(node->GetParent(), cellNode);
    EXPECT_EQ(node->GetPickableType(), kMVPickableTypeTwoNoteTremolo);
    EXPECT_EQ(b->Marks().tremolo, nullptr) << "the pair is kept by its first note";

    // Two bands 0.125 thick between the stems, a quarter stave height in
    // from each; page units, relative to the cell.
    const float xa = (MVComputeNoteRelativeXInCell(*a) + a->GetStemPositionX()) * s;
    const float xb = (MVComputeNoteRelativeXInCell(*b) + b->GetStemPositionX()) * s;
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    EXPECT_NEAR(box.left, xa + 0.25f * s, 1e-3f);
    EXPECT_NEAR(box.right, xb - 0.25f * s, 1e-3f);
    // Each stroke runs between points 0.0625 in from the stem tips along
    // the slope of the two tips; two strokes 0.1875 apart, the stack
    // lifted off a down stem's tip by the stroke above.
    const bool down = a->GetStemOrientation() != MVOrientationUp;
    const float sign = down ? 1.0f : -1.0f;
    const float yA = (a->pitches[0]->ComputeNoteheadPositionRelative().y + sign * (a->GetStemLength() - 0.0625f)) * s;
    const float yB = (b->pitches[0]->ComputeNoteheadPositionRelative().y + sign * (b->GetStemLength() - 0.0625f)) * s;
    const float d = (yB - yA) / (xb - xa) * 0.25f * s;
    const float shift = down ? 0.1875f * s : 0.0f;
    EXPECT_NEAR(box.top, std::min(yA + d, yB - d) - shift - 0.0625f * s, 1e-3f);
    EXPECT_NEAR(box.bottom, std::max(yA + d, yB - d) + 0.1875f * s - shift + 0.0625f * s, 1e-3f);
    EXPECT_EQ(node->GetPath().GetFirstSegment() != nullptr, true);

    // Drawn in page units under the incoming matrix.
    RecordingPainter painter;
    root.UpdateHierarchyBounds();
    root.Draw(painter, LMatrix<float>(), kEverywhere);
    const std::string bands = "FillPath #000000ff " + DumpPath(node->GetPath());
    int drawn = 0;
    for (const RecordingPainter::Mark& m : painter.marks)
        if (m.record == bands) {
            ++drawn;
            EXPECT_FLOAT_EQ(m.At().x, cellNode->GetPositionX());
            EXPECT_FLOAT_EQ(m.At(1, 0).x - m.At().x, 1.0f);
        }
    EXPECT_EQ(drawn, 1);

    // Turned into a single-note tremolo, the node is made again in the
    // other form, under the note.
    ASSERT_TRUE(score->SetTremolo(a, MVTremolo16th));
    score->CommitChange();
    score->UpdateScene(&root);
    EXPECT_EQ(NodeOf<MVTwoNoteTremoloNode>(tremolo->link, &root), nullptr);
    auto* single = NodeOf<MVSingleNoteTremoloNode>(tremolo->link, &root);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetParent(), NoteNode(a, &root));
    EXPECT_EQ(tremolo->link.GetCount(), 1u);

    // A partner of another value leaves no node.
    ASSERT_TRUE(score->SetTremolo(a, MVTremoloTwoNoteEighth));
    b->noteType = MVNoteTypeQuarter;
    b->GetVoice()->MarkChanged();
    score->bLayoutDirty = true;
    score->CommitChange();
    score->UpdateScene(&root);
    EXPECT_TRUE(tremolo->link.IsEmpty());
}

TEST(MVTremoloNodes, HiddenVoiceNeitherDrawnNorPicked)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 1, 0.5f, MVNoteTypeQuarter, {33})
                     .Build();
    MVNote* note = FirstNote(*score, 0, 0, 1);
    ASSERT_TRUE(score->SetTremolo(note, MVTremoloEighth));
    score->CommitChange();
    FilterView view;
    MVRootSceneNode screen;
    screen.SetView(&view);
    score->UpdateScene(&screen);
    auto* node = NodeOf<MVSingleNoteTremoloNode>(note->Marks().tremolo->link, &screen);
    ASSERT_NE(node, nullptr);
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    const float cx = node->GetPositionX() + (box.left + box.right) / 2;
    const float cy = node->GetPositionY() + (box.top + box.bottom) / 2;
    screen.UpdateHierarchyBounds();
    EXPECT_EQ(screen.IntersectPoint(cx, cy, LMatrix<float>()), node);
    EXPECT_TRUE(node->CanSelect());
    {
        // The node hands out the deletion of its object.
        std::unique_ptr<MVOperation> deletion(MVNodeDeleteOperation(*node));
        ASSERT_NE(deletion, nullptr);
        EXPECT_EQ(deletion->GetOperationType(), kMVOperationDeleteTremolo);
    }

    view.bVoiceShown[1] = false;
    EXPECT_EQ(screen.IntersectPoint(cx, cy, LMatrix<float>()), nullptr);
    EXPECT_TRUE(FillsOf(screen, Glyph("tremolo_stroke.txt")).empty());
}
