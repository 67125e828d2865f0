// The main window's selection and measure commands on the focused view:
// deleting the selection, back to the selection tool, selecting all bars,
// inserting, appending, deleting and moving measures, forced breaks and
// the transposition.

#include <cstdio>
#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVBarExchangeCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogDispatch.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"

namespace {

// The focused view's first selected bar when it is a bar of the score as it
// is now, else null; a range reaching past the last bar is cut back to it.
// An undo can take bars away under a selection, so neither the index nor
// the count is trusted as it stands.
MVBar* MeasuresSelectedBar(MVEditorView* view)
{
    if (!view || !view->pScore || view->nBarSelectionStart < 0)
        return nullptr;
    const uint32_t first = static_cast<uint32_t>(view->nBarSelectionStart);
    MVBar* bar = view->pScore->GetBar(first);
    if (bar && view->nBarSelectionCount > view->pScore->barCount - first)
        view->nBarSelectionCount = view->pScore->barCount - first;
    return bar;
}

// The view's bar range becomes first .. first + count - 1 on all staves,
// with the old highlight painted away first.
void MeasuresSelectRange(MVEditorView& view, int first, unsigned count)
{
    view.UpdateBarHighlight();
    view.nBarSelectionStave = -1;
    view.nBarSelectionStart = first;
    view.nBarSelectionCount = count;
    view.ComputeSelectionRect();
    view.UpdateBarHighlight();
}

} // namespace

void MainDialog::CmDelete()
{
    MVEditorView* view = pFocusedView;
    if (!view) {
        ShowDialogOpenScore("Delete");
        return;
    }
    const bool some = view->nSelectionCount != 0 || (MeasuresSelectedBar(view) && view->CanCopy());
    if (some && !view->IsEndBarlineSelected())
        view->DeleteSelected();
    else
        ShowEditButtonInfo(1017);
}

void MainDialog::CmCursorTool()
{
    if (!pFocusedView) {
        ShowDialogOpenScore("Select");
        SetToolBarItemCheck(4003, false);
        return;
    }
    pFocusedView->CancelOperation();
    SetTool(kMVToolSelection, 0);
}

void MainDialog::CmCancelOp()
{
    if (!pFocusedView)
        return;
    pFocusedView->CancelOperation();
    SetTool(kMVToolSelection, 0);
}

void MainDialog::CmSelectAllBars()
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore)
        return;
    SetTool(kMVToolSelection, 0);
    MeasuresSelectRange(*view, 0, view->pScore->barCount);
}

void MainDialog::CmInsertBar(bool after)
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore) {
        ShowDialogOpenScore("Insert Measure");
        return;
    }
    if (view->nBarSelectionStart == -1) {
        ShowMeasureButtonInfo();
        return;
    }
    MVBar* selected = MeasuresSelectedBar(view);
    if (!selected)
        return;
    MVScore* score = view->pScore;
    const uint32_t first = selected->index;
    MVBar* bar = score->CreateBar(5.2f);
    if (!bar)
        return;
    score->CopyBarProperties(bar, selected);
    LVector<MVBar*> bars;
    if (!bars.Add(bar)) {
        score->DestroyBar(bar);
        return;
    }
    const bool last = first + 1 == score->barCount;
    const bool repeatAtStart = first == 0 && selected->startBarLine == MVBarLineBeginRepeat;
    bool done = false;
    if (after) {
        if (MVSwapBarsCommand* command = MVSwapBarsExecution(score, first + 1, 0, bars)) {
            view->DoCommand(command);
            done = true;
        }
    } else {
        // The copied final bar line stays on the last bar.
        if (last) {
            bar->endBarLine = MVBarLineStandard;
            bar->MarkChanged();
            score->bLayoutDirty = true;
        }
        if (!repeatAtStart) {
            if (MVSwapBarsCommand* command = MVSwapBarsExecution(score, first, 0, bars)) {
                view->DoCommand(command);
                done = true;
            }
        } else {
            // The repeat sign moves from the start of the old first bar to
            // the line between the two; both undo as one step.
            bar->endBarLine = MVBarLineBeginRepeat;
            bar->MarkChanged();
            score->bLayoutDirty = true;
            view->commandStack.StartGroup("Swap Measures");
            if (MVSwapBarsCommand* command = MVSwapBarsExecution(score, 0, 0, bars)) {
                view->DoCommand(command);
                view->DoCommand(new (std::nothrow)
                                    MVSetBarLineTypeCommand(score, selected, MVBarLineStandard, true));
                done = true;
            }
            view->commandStack.EndGroup();
        }
    }
    if (!done) {
        // Refused: the bar is still ours.
        for (uint64_t i = 0; i < bars.GetCount(); ++i)
            score->DestroyBar(bars[i]);
        return;
    }
    unsigned count = view->nBarSelectionCount;
    if (count > score->barCount - (first + 1))
        count = score->barCount - (first + 1);
    MeasuresSelectRange(*view, static_cast<int>(first + 1), count);
}

void MainDialog::CmAppendBar()
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore) {
        ShowDialogOpenScore("Append Measure");
        return;
    }
    view->DoCommand(new (std::nothrow) MVAppendBarCommand(view->pScore, 5.2f, false));
}

void MainDialog::CmDeleteBar()
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore)
        return;
    MVScore* score = view->pScore;
    MVBar* bar = MeasuresSelectedBar(view);
    const uint32_t first = bar ? bar->index : 0;
    const unsigned count = view->nBarSelectionCount ? view->nBarSelectionCount : 1;
    view->Deselect(false);
    if (!bar)
        return;
    LVector<MVBar*> none;
    view->DoCommand(MVSwapBarsExecution(score, first, count, none));
}

void MainDialog::CmMoveBar(int command)
{
    MVEditorView* view = pFocusedView;
    MVBar* bar = MeasuresSelectedBar(view);
    if (!bar)
        return;
    view->DoCommand(new (std::nothrow) MVMoveBarCommand(view->pScore, bar, command == 1067));
    MeasuresSelectRange(*view, static_cast<int>(bar->index), 1);
}

void MainDialog::CmSetBarLayoutControl(MVLayoutControlType type)
{
    MVEditorView* view = pFocusedView;
    MVBar* bar = MeasuresSelectedBar(view);
    if (!bar)
        return;
    view->DoCommand(new (std::nothrow) MVSetBarLayoutControlCommand(view->pScore, bar, type));
}

void MainDialog::CmTranspose()
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore) {
        ShowTipOpenScore("Transpose", 1);
        return;
    }
    const MVScore& score = *view->pScore;
    bool transposable = false;
    for (MVStaffType wanted : {MVStaffTypeStandard, MVStaffTypeTablature})
        for (uint32_t i = 0; i < score.staveCount && !transposable; ++i)
            if (const MVStave* stave = score.GetStave(i))
                transposable = stave->staffType == wanted;
    if (transposable) {
        view->CmTranspose();
        return;
    }
    std::snprintf(szRibbonTip, sizeof szRibbonTip, "Add a new standard or tablature score to start using the %s tool.",
                  "Transpose");
    if (GetRootView())
        TabbedToolBarBubbleTipRun(1150, szRibbonTip, nullptr);
    TimerSet(9, 2000);
}
