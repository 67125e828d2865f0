/*
 * Measures bands and note heads from the laid-out scene, sweeps a selection box over them, and
 * checks what the box leaves selected. Targets are worked out in scene units, while the view is
 * driven in device pixels, and its transform links the two. Some tests arm the box by writing the
 * view's fields, others go from button press through move to release. A box yields either a bar
 * range or selected objects, and the state of the box itself ends separately from what it
 * selected, so both are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

using Box = LBoundingBox2T<float>;

// Fixture for the box tests. The base supplies the view and the score access; this class adds a
// fixed score and helpers that turn cells and links into scene rectangles.
class MVEditorSelectionBox : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorSelectionBox() : EditorFixture("MVEditorSelectionBoxTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A fatal assertion only leaves the function it is in, so the base's failure has to be
        // asked for here before the score is installed.
        if (HasFatalFailure())
            return;
        // Two staves, two systems of two bars; notes on stave 0 only.
        UseScore(mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(4)
                     .Systems(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37, 39})
                     .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {36})
                     .Note(2, 0, 0, 0.5f, MVNoteTypeQuarter, {36})
                     .Build());
    }
    // Scene rectangle of one stave in one bar, taken from the layout so that the cases need no
    // fixed coordinates.
    Box Band(unsigned bar, unsigned stave)
    {
        // The order is left, top, right, bottom, so top starts at 1 and bottom at 0. If the call
        // left r untouched, the top-below-bottom assertion in the first test would fail.
        Box r{0, 1, 0, 0};
        view->ComputeCellRect(view->pScore->GetCell(bar, stave), r);
        return r;
    }
    Box NodeBox(MVNodeLink* link)
    {
        // The link must already have a node under the view's root, since the result of Find is
        // used unchecked. Callers that add new marks assert this first.
        MVSceneNode* node = link->Find(view->pRootNode)->GetNode();
        // The bounding rectangle is relative to the node, so the node's position is added to all
        // four edges to reach scene coordinates.
        const Box r = node->GetBoundingRect();
        return Box{r.left + node->GetPositionX(), r.top + node->GetPositionY(), r.right + node->GetPositionX(),
                   r.bottom + node->GetPositionY()};
    }
    // Arms the box at the scene point a and drags it to the scene point b.
    void Drag(LPointTemplate<float> a, LPointTemplate<float> b)
    {
        // The origin is taken only while the box is unarmed. Further calls continue the same drag
        // and ignore a, until SelectionBoxEnd disarms the box.
        if (!view->bSelectionBoxArmed) {
            view->bSelectionBoxArmed = true;
            view->ptSelectionBoxOrigin = a;
        }
        // The origin stays in scene units but SelectionBox takes device pixels, so only b is
        // transformed. The casts drop the fraction of a pixel, which is why the cases leave a
        // margin around their targets.
        const LPointTemplate<float> d = view->mTransform.TransformPoint(b);
        view->SelectionBox(static_cast<int>(d.x), static_cast<int>(d.y));
    }

};

TEST_F(MVEditorSelectionBox, WholeStaveBandsSelectBarsTouchedObjectsOtherwise)
{
    const Box s0 = Band(0, 0), s1 = Band(0, 1), s0b1 = Band(1, 0), s0b2 = Band(2, 0), s0b3 = Band(3, 0);
    ASSERT_LT(s0.top, s0.bottom);
    // The one-stave case ends 1 unit below stave 0. A gap of more than 2 keeps that corner clear
    // of stave 1.
    ASSERT_LT(s0.bottom + 2, s1.top);
    const Box pitch = NodeBox(&NoteAt(0, 1)->pitches[0]->links[MVPitch::kNoteHeadLink]);
    struct Case {
        const char* what;
        LPointTemplate<float> a, b;
        // A start of -1 with a count of 0 stands for no bar range at all.
        int start;
        unsigned count;
        // A stave of -1 stands for all staves. The box into the next system runs from bar 1 to bar
        // 3, so it expects start 1, count 3 and stave -1, although it only ends on a stave 0 band.
        int stave;
        unsigned objects;
    } cases[] = {
        {"one stave band over two bars", {s0.left - 2, s0.top - 1}, {s0b1.right - 1, s0.bottom + 1}, 0, 2, 0, 0},
        {"two stave bands", {s0.left - 2, s0.top - 1}, {s0b1.right - 1, s1.bottom + 1}, 0, 2, -1, 0},
        {"into the next system", {s0b1.left + 2, s0.top - 1}, {s0b3.right - 1, s0b2.bottom + 1}, 1, 3, -1, 0},
        {"inside one band: the touched pitch", {pitch.left - 0.2f, pitch.top - 0.2f},
         {pitch.right + 0.2f, pitch.bottom + 0.2f}, -1, 0, -1, 1},
        {"both sides left of the first system", {s0.left - 12, s0.top - 1}, {s0.left - 8, s1.bottom + 1}, -1, 0,
         -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Disarming first lets Drag take the new origin; otherwise each case would continue the
        // box of the case before it. Deselect then removes the objects and bars that box had
        // picked.
        view->SelectionBoxEnd();
        view->Deselect(false);
        Drag(c.a, c.b);
        // The box is active even in the last case, where it reaches nothing.
        EXPECT_TRUE(view->bSelectionBoxActive);
        EXPECT_EQ(view->nBarSelectionStart, c.start);
        EXPECT_EQ(view->nBarSelectionCount, c.count);
        if (c.start != -1) {
            EXPECT_EQ(view->nBarSelectionStave, c.stave);
        }
        EXPECT_EQ(view->nSelectionCount, c.objects);
        if (c.objects) {
            EXPECT_TRUE(view->IsSelected(&NoteAt(0, 1)->pitches[0]->links[MVPitch::kNoteHeadLink]));
        }
    }
}

TEST_F(MVEditorSelectionBox, ShrinkingClearsAndEndingDropsTheBox)
{
    const Box s0 = Band(0, 0), s0b1 = Band(1, 0);
    const LPointTemplate<float> origin{s0.left - 2, s0.top - 1};
    Drag(origin, {s0b1.right - 1, s0.bottom + 1});
    ASSERT_TRUE(view->HasBarSelection());
    // Both ends are inclusive: bars 0 and 1 here make a range of two bars.
    EXPECT_EQ(view->nBoxBarFirst, 0);
    EXPECT_EQ(view->nBoxBarLast, 1);
    // Back to a box that reaches nothing.
    Drag(origin, {origin.x + 1, origin.y + 1});
    // The selection follows the current box and does not pile up over the moves, so bars the box
    // no longer covers are given up.
    EXPECT_FALSE(view->HasBarSelection());
    EXPECT_EQ(view->nSelectionCount, 0u);

    Drag(origin, {s0b1.right - 1, s0.bottom + 1});
    // Drag presses no button, so the capture is taken by hand to make its release visible.
    view->SetCapture();
    view->SelectionBoxEnd();
    EXPECT_FALSE(view->bSelectionBoxArmed);
    EXPECT_FALSE(view->bSelectionBoxActive);
    EXPECT_FALSE(view->IsCaptured());
    EXPECT_EQ(view->nBoxBarFirst, -1);
    EXPECT_EQ(view->rcSelectionBox.GetWidth(), 0.f);
    // What the box selected stays once it is gone.
    EXPECT_TRUE(view->HasBarSelection());
}

TEST_F(MVEditorSelectionBox, HiddenVoicesAndTheChordLyricModeAreNotTouched)
{
    MVNodeLink* head = &NoteAt(0, 1)->pitches[0]->links[MVPitch::kNoteHeadLink];
    const Box pitch = NodeBox(head);
    const LPointTemplate<float> a{pitch.left - 0.2f, pitch.top - 0.2f}, b{pitch.right + 0.2f, pitch.bottom + 0.2f};
    MVCell* cell = view->pScore->GetCell(0, 0);
    // The cell functions take the box in device coordinates, so the scene box is transformed
    // before it is passed.
    const Box device = MVTransformCorners(view->mTransform, Box{a.x, a.y, b.x, b.y});
    EXPECT_TRUE(view->SelectionBoxIntersectCellNode(device, cell));

    // The notes of this score are in voice 0, so hiding it leaves the box nothing to touch, both
    // in the direct query and in a full drag.
    view->bVoiceShown[0] = false;
    EXPECT_FALSE(view->SelectionBoxIntersectCellNode(device, cell));
    Drag(a, b);
    EXPECT_EQ(view->nSelectionCount, 0u);
    EXPECT_FALSE(view->HasBarSelection());

    view->SelectionBoxEnd();
    view->bVoiceShown[0] = true;
    view->bChordLyricMode = true;
    EXPECT_FALSE(view->SelectionBoxIntersectCellNode(device, cell));

    // The cell's own marks are still touched; the note's lyric is not.
    MVScore& score = *view->pScore;
    // The hairpin runs from x 1.0 to 2.0 and the dynamics sit at 1.2, all in the same cell as the
    // note.
    MVHairpin* hairpin = score.CreateRangeMark(MVHairpinOpening);
    ASSERT_NE(hairpin, nullptr);
    hairpin->GetStart()->binding.x = 1.0f;
    hairpin->GetEnd()->binding.x = 2.0f;
    hairpin->GetStart()->binding.y = hairpin->GetEnd()->binding.y = 2.2f;
    score.AttachRangeMark(hairpin, cell, cell);
    MVDynamics* dynamics = MVScore::CreateDynamics(MVDynamicsP);
    dynamics->binding.x = 1.2f;
    dynamics->binding.y = 2.0f;
    score.MoveDynamics(dynamics, cell, 0);
    MVLyric* lyric = score.CreateLyric(1);
    lyric->binding.note = NoteAt(0, 1);
    lyric->text = "la";
    score.AttachLyric(lyric, nullptr);
    score.CommitChange();
    // Nodes for the new marks must exist before their boxes can be measured below.
    view->UpdateScene();
    ASSERT_FALSE(hairpin->links.IsEmpty());
    // Grows from the head's box to the union of head, hairpin, dynamics and lyric. One box then
    // touches all four, and a difference between the two passes can only come from the mode.
    Box all = NodeBox(head);
    for (MVNodeLink* link : {hairpin->links[0], &dynamics->link, &lyric->link}) {
        ASSERT_NE(link->Find(view->pRootNode), nullptr) << (link == &lyric->link ? "lyric" : "mark");
        const Box r = NodeBox(link);
        all = Box{std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                  std::max(all.bottom, r.bottom)};
    }
    view->SelectionBoxHighlightCellNodes(MVTransformCorners(view->mTransform, all), cell);
    EXPECT_TRUE(view->IsSelected(hairpin->links[0]));
    EXPECT_TRUE(view->IsSelected(&dynamics->link));
    EXPECT_FALSE(view->IsSelected(&lyric->link));
    EXPECT_FALSE(view->IsSelected(head));
    // Empties the selection so that the second pass is judged on its own.
    view->Deselect(false);
    view->bChordLyricMode = false;
    view->SelectionBoxHighlightCellNodes(MVTransformCorners(view->mTransform, all), cell);
    EXPECT_TRUE(view->IsSelected(&lyric->link));
    EXPECT_TRUE(view->IsSelected(head));
}

TEST_F(MVEditorSelectionBox, ALeftDragFromEmptyPaperSelectsAndTheReleaseEndsIt)
{
    const Box s0 = Band(0, 0), s0b1 = Band(1, 0);
    // The press is 4 units above the stave and 2 to its left, away from the notes, so it arms a
    // box instead of picking an object.
    const LPointTemplate<float> press = view->mTransform.TransformPoint(s0.left - 2, s0.top - 4);
    const LPointTemplate<float> to = view->mTransform.TransformPoint(s0b1.right - 1, s0.bottom + 1);
    view->EvLButtonDown(static_cast<int>(press.x), static_cast<int>(press.y));
    ASSERT_TRUE(view->bSelectionBoxArmed);
    EXPECT_TRUE(view->IsCaptured());
    view->EvMouseMove(static_cast<int>(to.x), static_cast<int>(to.y));
    EXPECT_TRUE(view->bSelectionBoxActive);
    EXPECT_EQ(view->nBarSelectionStart, 0);
    EXPECT_EQ(view->nBarSelectionCount, 2u);
    // The release is at the point of the last move, so the range checked afterwards is the one the
    // move made.
    view->EvLButtonUp(static_cast<int>(to.x), static_cast<int>(to.y));
    EXPECT_FALSE(view->bSelectionBoxArmed);
    EXPECT_FALSE(view->IsCaptured());
    EXPECT_TRUE(view->HasBarSelection());
}

TEST_F(MVEditorSelectionBox, ABoxDraggedPastTheTopOrBottomScrollsTwentyPixelsAMove)
{
    const Box s0 = Band(0, 0);
    const LPointTemplate<float> press = view->mTransform.TransformPoint(s0.left - 2, s0.top - 4);
    view->EvLButtonDown(static_cast<int>(press.x), static_cast<int>(press.y));
    ASSERT_TRUE(view->IsCaptured());
    const int x = static_cast<int>(press.x);
    // Follows a fixed scene point in device pixels, so its change between two moves is the
    // distance scrolled.
    auto deviceY = [&] { return view->mTransform.TransformPoint(s0.left, s0.top).y; };
    // Zoomed in and scrolled a little way down the page, so that no edge of
    // the page stops the scrolling.
    view->Zoom(8.0f, static_cast<float>(view->GetWidth()) / 2, static_cast<float>(view->GetHeight()) / 2);
    // The oversized pan runs to the page's limit and the next one comes 200 pixels back, more than
    // the 40 pixels the moves below travel.
    view->PanDevice(0, -1000000);
    view->PanDevice(0, 200);

    // Inside the view nothing scrolls; past the bottom the page moves up by
    // 20 pixels a move, past the top down by as much.
    const float y0 = deviceY();
    view->EvMouseMove(x, view->GetHeight() - 1);
    EXPECT_FLOAT_EQ(deviceY(), y0);
    // The distance past the edge does not matter: 3 and 50 pixels each scroll by 20, which makes
    // 40 together.
    view->EvMouseMove(x, view->GetHeight() + 3);
    EXPECT_NEAR(deviceY(), y0 - 20, 0.01);
    view->EvMouseMove(x, view->GetHeight() + 50);
    EXPECT_NEAR(deviceY(), y0 - 40, 0.01);
    view->EvMouseMove(x, 1);
    EXPECT_NEAR(deviceY(), y0 - 40, 0.01);
    // Row 0 already counts as past the top while row 1 does not. The step back of 20 turns -40
    // into -20.
    view->EvMouseMove(x, 0);
    EXPECT_NEAR(deviceY(), y0 - 20, 0.01);
    view->EvLButtonUp(x, 0);
    EXPECT_FALSE(view->IsCaptured());
}

} // namespace
