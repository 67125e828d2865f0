/*
 * Exercises the two kinds of selection the editor view keeps, a list of object links and a range
 * of bars, together with the focus and anchor links from which clicks extend them. A selected or
 * focused object also shows its state on its scene node, so tests compare node states as well as
 * counts. Pointer tests place the cursor at a node's centre and then call the view, which finds
 * the object itself. A bar range is a start, a count and a stave, where stave -1 means all staves,
 * and clearing the selection has to bring all of this back into agreement.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVOperation.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

using mvtest::RecordingView;

// A minimal operation that reports type 0, enough for the view to treat it as note input in the
// last test.
class NoteInputOperation : public MVOperation {
public:
    int GetOperationType() override { return 0; }
};

// Fixture on a view that records its repaints, so tests can tell whether a change asked for a
// redraw.
class MVEditorSelection : public mvtest::EditorFixture<RecordingView> {
protected:
    MVEditorSelection() : EditorFixture("MVEditorSelectionTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Stops when the base could not set itself up, as an assertion that fails there does not
        // end this function.
        if (HasFatalFailure())
            return;
        UseScore(NotesInBarsZeroAndTwoScore());
    }
};

TEST_F(MVEditorSelection, SelectAndDeselectKeepCountAndStates)
{
    MVNodeLink* a = Head(NoteAt(0, 0));
    MVNodeLink* b = Head(NoteAt(0, 1), 1);
    ASSERT_NE(Node(a), nullptr);
    view->Select(a);
    // Selecting the same link again must not add a second entry: three calls leave a count of 2.
    view->Select(a);
    view->Select(b);
    EXPECT_EQ(view->nSelectionCount, 2u);
    // New entries go in at the head of the list, so the head is the newest and the tail the
    // oldest.
    EXPECT_EQ(view->lstSelection.GetHead()->link, b);
    EXPECT_EQ(Node(a)->GetState(), kMVPickableStateSelected);
    EXPECT_TRUE(view->IsSelected(a));
    EXPECT_FALSE(view->IsSelected(nullptr));

    // An object without a node in this scene is not taken.
    MVNodeLink orphan;
    view->Select(&orphan);
    EXPECT_EQ(view->nSelectionCount, 2u);

    // The anchor must not outlive the selection of its object, so deselecting that object clears
    // it too.
    view->pAnchorLink = a;
    view->Deselect(a);
    EXPECT_EQ(view->nSelectionCount, 1u);
    EXPECT_EQ(Node(a)->GetState(), kMVPickableStateNormal);
    EXPECT_EQ(view->pAnchorLink, nullptr);

    // A node rebuilt away leaves a dead entry that validation drops.
    view->pAnchorLink = b;
    MVNote* note = NoteAt(0, 1);
    // Clearing the link drops its node behind the selection's back. The list still has the entry,
    // and ValidateSelection has to remove it and correct the count and the anchor along with it.
    note->pitches[1]->links[MVPitch::kNoteHeadLink].Clear();
    view->ValidateSelection();
    EXPECT_EQ(view->nSelectionCount, 0u);
    EXPECT_TRUE(view->lstSelection.IsEmpty());
    EXPECT_EQ(view->pAnchorLink, nullptr);
}

TEST_F(MVEditorSelection, ClearingKeepsFocusAnchorAndRangeOnlyWhenAsked)
{
    MVNodeLink* a = Head(NoteAt(0, 0));
    MVNodeLink* c = Head(NoteAt(0, 2));
    view->Select(a);
    view->SetBarSelection(1, 1, -1);
    // UpdateFocus looks for the object under this device point, so the cursor is placed on c while
    // a stays selected.
    view->ptCursorDevice = Centre(c);
    view->UpdateFocus();
    ASSERT_EQ(view->pFocusLink, c);
    EXPECT_EQ(Node(c)->GetState(), kMVPickableStateFocused);
    view->pAnchorLink = a;
    view->nTabStringInput = 4;

    // With true only the objects and the string input are reset. The focus, the anchor and the bar
    // range stay as they were.
    view->Deselect(true);
    EXPECT_EQ(view->nSelectionCount, 0u);
    EXPECT_EQ(Node(a)->GetState(), kMVPickableStateNormal);
    EXPECT_EQ(view->nTabStringInput, -1);
    EXPECT_EQ(view->pFocusLink, c);
    EXPECT_EQ(view->pAnchorLink, a);
    EXPECT_TRUE(view->HasBarSelection());

    view->bInfoTextShown = true;
    // Emptied here so that a repaint found at the end must come from the Deselect that follows.
    view->repaints.clear();
    view->Deselect(false);
    EXPECT_EQ(view->pFocusLink, nullptr);
    EXPECT_EQ(view->pAnchorLink, nullptr);
    EXPECT_EQ(Node(c)->GetState(), kMVPickableStateNormal);
    EXPECT_EQ(m_main.midiStatus, 1);
    EXPECT_FALSE(view->bInfoTextShown);
    EXPECT_FALSE(view->HasBarSelection());
    // Clearing resets the stave and the highlight rectangles as well as the range, so no part of
    // the old range is left for a later one.
    EXPECT_EQ(view->nBarSelectionStave, -1);
    EXPECT_EQ(view->vecBarSelectionRects.GetCount(), 0u);
    // The old highlight was repainted.
    EXPECT_FALSE(view->repaints.empty());
}

TEST_F(MVEditorSelection, FocusFollowsThePointerAndLeavesASelectedNodeSelected)
{
    MVNodeLink* c = Head(NoteAt(0, 2));
    view->ptCursorDevice = Centre(c);
    view->UpdateFocus();
    EXPECT_EQ(view->pFocusLink, c);
    // The node is now both focused and selected. Losing the focus has to return it to selected,
    // not to normal.
    view->Select(c);
    // A point far from the page, so that no object is found under it.
    view->ptCursorDevice = {-5000, -5000};
    view->UpdateFocus();
    EXPECT_EQ(view->pFocusLink, nullptr);
    EXPECT_EQ(Node(c)->GetState(), kMVPickableStateSelected);

    // No tracking while an operation drags.
    view->bTrackFocus = false;
    view->ptCursorDevice = Centre(c);
    view->UpdateFocus();
    EXPECT_EQ(view->pFocusLink, nullptr);
}

TEST_F(MVEditorSelection, RectanglesCoverExistingBarsAndOneStaveBands)
{
    // Bar widths are counted in stave heights, so they are multiplied by this to compare them with
    // scene rectangles.
    const float u = view->pScore->staveHeight;
    // Bar 3 is the last one, so of the five bars asked for only one gets a rectangle. With all
    // staves selected there are no separate cell rectangles.
    view->SetBarSelection(3, 5, -1);
    ASSERT_EQ(view->vecBarSelectionRects.GetCount(), 1u);
    EXPECT_EQ(view->vecCellSelectionRects.GetCount(), 0u);
    // A range that starts past the last bar is accepted but draws nothing.
    view->SetBarSelection(10, 2, -1);
    EXPECT_EQ(view->vecBarSelectionRects.GetCount(), 0u);

    view->SetBarSelection(0, 2, 1);
    // A range on one stave has two rectangles for each bar, one for the whole bar and one for the
    // stave's band in it.
    ASSERT_EQ(view->vecBarSelectionRects.GetCount(), 2u);
    ASSERT_EQ(view->vecCellSelectionRects.GetCount(), 2u);
    const LBoundingBox2T<float> bar = view->vecBarSelectionRects[0];
    const LBoundingBox2T<float> cell = view->vecCellSelectionRects[0];
    const MVBar* first = view->pScore->GetBar(0);
    EXPECT_NEAR(bar.GetWidth(), MVBarTotalWidth(*first) * u, 1e-3);
    EXPECT_NEAR(cell.GetHeight(), u, 1e-3);
    EXPECT_FLOAT_EQ(cell.left, bar.left);
    // The lower stave's band ends on the system's bottom line.
    EXPECT_NEAR(cell.bottom, bar.bottom, 1e-3);
    // The band starts more than one stave height below the top of the bar, so it lies clear of the
    // upper stave.
    EXPECT_GT(cell.top, bar.top + u);
    // The second bar follows the first.
    EXPECT_NEAR(view->vecBarSelectionRects[1].left, bar.right, 0.5f);
}

TEST_F(MVEditorSelection, OptionClickRangesSelectBarsOrTheObjectsBetween)
{
    MVScore& score = *view->pScore;
    MVCell* cell = score.GetCell(0, 0);
    MVHairpin* hairpin = score.CreateRangeMark(MVHairpinOpening);
    ASSERT_NE(hairpin, nullptr);
    hairpin->GetStart()->binding.x = 1.0f;
    hairpin->GetEnd()->binding.x = 2.0f;
    hairpin->GetStart()->binding.y = hairpin->GetEnd()->binding.y = 2.2f;
    score.AttachRangeMark(hairpin, cell, cell);
    MVDynamics* inside = MVScore::CreateDynamics(MVDynamicsP);
    // At x 1.2 this one lies between the two clicked notes, while the other, at 3.2, lies beyond
    // them.
    inside->binding.x = 1.2f;
    inside->binding.y = 2.0f;
    score.MoveDynamics(inside, cell, 0);
    MVDynamics* outside = MVScore::CreateDynamics(MVDynamicsF);
    outside->binding.x = 3.2f;
    outside->binding.y = 2.0f;
    score.MoveDynamics(outside, cell, 0);
    MVLyric* lyric = score.CreateLyric(1);
    lyric->binding.note = NoteAt(0, 1);
    score.AttachLyric(lyric, nullptr);
    score.CommitChange();
    // Only objects with nodes in the scene can be selected, so the scene is brought up to date
    // before the range is computed.
    view->UpdateScene();
    ASSERT_FALSE(hairpin->links.IsEmpty());
    ASSERT_NE(view->GetLiveNode(hairpin->links[0]), nullptr);

    // The range runs from the anchor to the focus. Both are set directly, without clicks, to test
    // the computation alone.
    view->pAnchorLink = Head(NoteAt(0, 0));
    view->pFocusLink = Head(NoteAt(0, 2));
    ASSERT_TRUE(view->ComputeMultipleSelection());
    EXPECT_EQ(view->nSelectionCount, 6u); // four pitches, the hairpin, one dynamic
    // The middle note has two heads, and the range takes the second one as well.
    EXPECT_TRUE(view->IsSelected(Head(NoteAt(0, 1), 1)));
    EXPECT_TRUE(view->IsSelected(hairpin->links[0]));
    EXPECT_TRUE(view->IsSelected(&inside->link));
    EXPECT_FALSE(view->IsSelected(&outside->link));
    EXPECT_FALSE(view->IsSelected(&lyric->link));
    EXPECT_FALSE(view->HasBarSelection());

    // Across bars: whole bars on all staves.
    view->pFocusLink = Head(NoteAt(2, 0));
    ASSERT_TRUE(view->ComputeMultipleSelection());
    // The bar range replaces the six objects from before, so the two results do not mix.
    EXPECT_EQ(view->nSelectionCount, 0u);
    EXPECT_EQ(view->nBarSelectionStart, 0);
    // The anchor is in bar 0 and the focus in bar 2, both included, which makes 3 bars.
    EXPECT_EQ(view->nBarSelectionCount, 3u);
    EXPECT_EQ(view->nBarSelectionStave, -1);
}

TEST_F(MVEditorSelection, ClicksSelectObjectsAndModifiersExtendOrDrop)
{
    MVNodeLink* a = Head(NoteAt(0, 0));
    MVNodeLink* c = Head(NoteAt(0, 2));
    MVNodeLink* far = Head(NoteAt(2, 0));
    view->ptCursorDevice = Centre(a);
    // The result is false for a click that picks a single object and true, as further down, when
    // the click makes a range.
    EXPECT_FALSE(view->SelectOnClick(false, false));
    EXPECT_TRUE(view->IsSelected(a));
    EXPECT_EQ(view->pAnchorLink, a);

    // A plain click on another object replaces the selection.
    view->ptCursorDevice = Centre(c);
    view->SelectOnClick(false, false);
    EXPECT_EQ(view->nSelectionCount, 1u);
    EXPECT_TRUE(view->IsSelected(c));

    // Control on a selected object drops it; Control in another bar makes
    // a bar range from the anchor's bar.
    view->SelectOnClick(true, false);
    EXPECT_EQ(view->nSelectionCount, 0u);
    // A second Control click puts c back, so that the next step starts with a selected object in
    // bar 0.
    view->SelectOnClick(true, false);
    view->pAnchorLink = c;
    view->ptCursorDevice = Centre(far);
    // The other object is two bars away, so the click makes a range of bars 0 to 2 and gives up
    // the selected head.
    EXPECT_TRUE(view->SelectOnClick(true, false));
    EXPECT_EQ(view->nSelectionCount, 0u);
    EXPECT_EQ(view->nBarSelectionStart, 0);
    EXPECT_EQ(view->nBarSelectionCount, 3u);
    EXPECT_EQ(view->nBarSelectionStave, -1);

    // Option from the oldest selected object selects the range between.
    view->Deselect(false);
    view->ptCursorDevice = Centre(a);
    view->SelectOnClick(false, false);
    // Without an anchor the view has to fall back on the oldest selected object, here a, and makes
    // it the new anchor.
    view->pAnchorLink = nullptr;
    view->ptCursorDevice = Centre(c);
    EXPECT_TRUE(view->SelectOnClick(false, true));
    EXPECT_EQ(view->pAnchorLink, a);
    // The three notes of bar 0 have 1, 2 and 1 heads, which makes 4.
    EXPECT_EQ(view->nSelectionCount, 4u);
}

TEST_F(MVEditorSelection, ClicksOnEmptyStaveSpaceSelectAndWidenBars)
{
    // Keeps the clicks below from focusing an object, so that they count as clicks on empty stave
    // space.
    view->bTrackFocus = false;
    LBoundingBox2T<float> band;
    view->ComputeCellRect(view->pScore->GetCell(1, 0), band);
    const LPointTemplate<float> bar1{(band.left + band.right) / 2, (band.top + band.bottom) / 2};
    view->ComputeCellRect(view->pScore->GetCell(3, 0), band);
    const LPointTemplate<float> bar3{(band.left + band.right) / 2, (band.top + band.bottom) / 2};
    // The range is read before SelectOnClick, which can clear it, and is handed on to
    // SelectBarOnClick. That call needs the old range to notice a repeated click on the same bar
    // or to stretch the range with Option.
    auto click = [&](const LPointTemplate<float>& p, bool option) {
        const int start = view->nBarSelectionStart, stave = view->nBarSelectionStave;
        const unsigned count = view->nBarSelectionCount;
        view->SelectOnClick(false, option);
        view->SelectBarOnClick(p, option, start, count, stave);
    };
    click(bar1, false);
    EXPECT_EQ(view->nBarSelectionStart, 1);
    EXPECT_EQ(view->nBarSelectionCount, 1u);
    EXPECT_EQ(view->nBarSelectionStave, 0);
    // The cell has to match in both bar and stave: stave 1 of the same bar fails, and so does bar
    // 2 on the same stave.
    EXPECT_TRUE(view->IsMoveBarSelection(*view->pScore->GetCell(1, 0)));
    EXPECT_FALSE(view->IsMoveBarSelection(*view->pScore->GetCell(1, 1)));
    EXPECT_FALSE(view->IsMoveBarSelection(*view->pScore->GetCell(2, 0)));

    // The same bar and stave again: all staves.
    click(bar1, false);
    EXPECT_EQ(view->nBarSelectionStart, 1);
    EXPECT_EQ(view->nBarSelectionStave, -1);

    // Option stretches the range to bar 3.
    click(bar3, true);
    EXPECT_EQ(view->nBarSelectionStart, 1);
    // From bar 1 to the clicked bar 3, both included, is 3 bars. The old range covered all staves,
    // and the stretched one keeps that.
    EXPECT_EQ(view->nBarSelectionCount, 3u);
    EXPECT_EQ(view->nBarSelectionStave, -1);
    // With all staves in the range, a cell on stave 1 now belongs to it, which was not so after
    // the first click.
    EXPECT_TRUE(view->IsMoveBarSelection(*view->pScore->GetCell(2, 1)));

    // Far outside every stave: no bar.
    click({-1000, -1000}, false);
    EXPECT_FALSE(view->HasBarSelection());
}

TEST_F(MVEditorSelection, PasteBeforeSelectsTheBarAndTheNoteBefore)
{
    MVNote* c = NoteAt(0, 2);
    // This overload takes a pitch and works out both parts itself: the bar and stave the pitch is
    // in, and the note just ahead of it.
    view->SetBarSelection(*c->pitches[0]);
    // The note before has two heads, yet only one of them is selected.
    EXPECT_EQ(view->nSelectionCount, 1u);
    EXPECT_TRUE(view->IsSelected(Head(NoteAt(0, 1))));
    EXPECT_EQ(view->nBarSelectionStart, 0);
    EXPECT_EQ(view->nBarSelectionCount, 1u);
    EXPECT_EQ(view->nBarSelectionStave, 0);

    // The first note has none before it.
    view->SetBarSelection(*NoteAt(0, 0)->pitches[0]);
    // The head selected by the call before must be gone too, so the count drops to 0 and does not
    // stay at 1.
    EXPECT_EQ(view->nSelectionCount, 0u);
}

TEST_F(MVEditorSelection, InsertSettingsReachOnlyNoteInput)
{
    // Without an operation in the view the settings stop there, and the main dialog records no
    // tool.
    view->SetInsertSettings(MVNoteTypeEighth, true);
    EXPECT_TRUE(m_main.tools.empty());
    view->pOperation = new NoteInputOperation;
    // The same call again, now with a note input operation in place, so the operation alone makes
    // the difference.
    view->SetInsertSettings(MVNoteTypeEighth, true);
    ASSERT_FALSE(m_main.tools.empty());
    EXPECT_EQ(m_main.tools[0], 17u);
}

} // namespace
