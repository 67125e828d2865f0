// The main window's commands on the layout and display of the whole
// score: automatic formatting, measures per line, strict auto-format,
// page arrangement, chord display, repeated labels, clefs, keys and time
// signatures, empty staves, automatic beaming, and the chord-and-lyrics
// mode that printing and exporting offer for an empty one-stave score.

#include <cstdio>
#include <new>

#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVPageCommands.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/dialogs/MVAutoLayoutOptionDialog.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LMacWindow.h"

namespace {

// A non-null result proves that a view is focused as well, so callers test this one pointer and
// then use the view freely.
MVScore* DisplayCommandsScore(MVEditorView* view) { return view ? view->pScore : nullptr; }

// Runs the command unless the score has the value already; repetitions
// outside the menu's choices are refused.
template <class Command>
void DisplayCommandsRepetition(MVEditorView* view, int32_t MVScore::*field, int value, int last)
{
    // The field is named by a member pointer so that one guard serves five commands. The range
    // test comes before the command is built: with last at 2, a value of 3 or -1 ends here. A
    // value equal to the current one ends here too, so choosing the ticked entry again issues no
    // command.
    MVScore* score = DisplayCommandsScore(view);
    if (!score || value < 0 || value > last || score->*field == value)
        return;
    view->DoCommand(new (std::nothrow) Command(score, value));
}

// The stave's drawn height in stave heights when it is not collapsed.
float DisplayCommandsStaveHeight(const MVStave& stave)
{
    // The factor 0.25 makes four line gaps at distance 1 equal one stave height. A six-line
    // tablature at distance 1 gives 5 * 1 * 0.25 = 1.25. A single line has no gap and would give
    // 0, so it falls through to 1.0 like the other stave types.
    if (stave.staffType == MVStaffTypeTablature && stave.lineCount > 1)
        return float(stave.lineCount - 1) * stave.lineDistance * 0.25f;
    return 1.0f;
}

// A layout of the score that is not an edit: the saved mark stays.
void DisplayCommandsCommitKeepingMark(MVScore& score, bool unmodified)
{
    // The mark is written after the commit, so whatever the commit does to it is overridden.
    // Callers pass score->bUnmodified by value, which is read before this function runs and
    // therefore still holds the state from before the commit.
    score.CommitChange();
    score.bUnmodified = unmodified;
}

} // namespace

void MainDialog::CmAutoLayout()
{
    MVScore* score = DisplayCommandsScore(pFocusedView);
    if (!score) {
        ShowDialogOpenScore("Auto Format");
        return;
    }
    SetTool(kMVToolSelection, 0);
    // The second argument is a count of bars, as in CmAutoLayoutBar, so 0 and barCount cover the
    // whole score.
    pFocusedView->AutoLayoutRange(0, score->barCount);
}

void MainDialog::CmAutoLayoutBar()
{
    MVEditorView* view = pFocusedView;
    // A negative start means that no bars are selected. It has to be refused before the cast to
    // unsigned below, where -1 would turn into a huge bar index.
    if (!DisplayCommandsScore(view) || view->nBarSelectionStart < 0)
        return;
    SetTool(kMVToolSelection, 0);
    view->AutoLayoutRange(static_cast<unsigned>(view->nBarSelectionStart), view->nBarSelectionCount);
}

void MainDialog::CmAutoLayoutWithOption()
{
    MVEditorView* view = pFocusedView;
    MVScore* score = DisplayCommandsScore(view);
    if (!score) {
        ShowDialogOpenScore("Layout");
        return;
    }
    MVAutoLayoutOptionDialog dialog;
    dialog.pageWidth = score->pageWidth;
    dialog.staveHeight = score->staveHeight;
    dialog.value = LUserSettingGet<int>("Settings", "AutoLayoutMaxMeasure", 4);
    // Leaving the dialog without accepting returns before the tool changes and before the group
    // opens, so the score and the undo steps stay as they were.
    if (!dialog.Open(view->pPresenter))
        return;
    SetTool(kMVToolSelection, 0);
    // Closed on every way out, so that no later edit joins the step.
    MVLinkedGroup group(view->commandStack, "Tidy Bar Width");
    // The order matters: the measures-per-line command runs first, the layout command for the
    // whole score is created only after that has returned, and the off-page marks are looked for
    // last, once the bars have their final places.
    view->DoCommand(new (std::nothrow) MVAutoLayoutCommand(score, static_cast<uint32_t>(dialog.value)));
    view->DoCommand(view->CreateAutoLayoutCommand(0u, score->barCount));
    // Marks pushed off the page come back.
    view->DoCommand(MVMoveOffPageAttachmentsExecution(*score));
}

void MainDialog::CmAutoLayoutToggle()
{
    // The toolbar item's tick is the state being flipped, and bAutoFormatNewNotes is kept equal to
    // it. Switching on clears strict mode in the focused score; switching off leaves strict mode
    // alone.
    const bool checked = !GetToolBarItemCheck(1071);
    SetToolBarItemCheck(1071, checked);
    bAutoFormatNewNotes = checked;
    // The two formatting modes exclude each other.
    if (checked)
        if (MVScore* score = DisplayCommandsScore(pFocusedView))
            score->bStrictMode = false;
}

void MainDialog::CmAutoFormat()
{
    if (!DisplayCommandsScore(pFocusedView))
        return;
    CmCancelOp();
    // The info bar is shared by several messages, so their flags are cleared before the new text
    // goes in. This message's own flag is raised again only after the bar is shown.
    bInfoBarFretGuide = false;
    bInfoBarAutoFormat = false;
    bInfoBarSemitone = false;
    std::snprintf(szInfoBarText, sizeof szInfoBarText, "%s",
                  "Strict Auto Format will automatically arrange notes. To change this, open:");
    std::snprintf(szInfoBarButton, sizeof szInfoBarButton, "%s", "Strict Mode Settings");
    nInfoBarCommand = 1384;
    bInfoBarShown = true;
    infoBar.Show(szInfoBarText, szInfoBarButton, 1384, nullptr, 0, nullptr, 0, 1385);
    // The message stays while commands run, until its close button.
    bInfoBarAutoFormat = true;
    pFocusedView->SetStrictMode(true);
    // The other half of the exclusion in CmAutoLayoutToggle: strict mode is on now, so the tick
    // and bAutoFormatNewNotes are cleared together and stay in agreement.
    if (GetToolBarItemCheck(1071)) {
        SetToolBarItemCheck(1071, false);
        bAutoFormatNewNotes = false;
    }
}

void MainDialog::CmPageAlign(MVPageAlignmentType alignment)
{
    MVScore* score = DisplayCommandsScore(pFocusedView);
    if (!score || (alignment != MVPageAlignmentHorizontal && alignment != MVPageAlignmentVertical))
        return;
    // Only the command depends on a real change of arrangement; choosing the current one again
    // still refits the view.
    if (score->pageAlignment != alignment)
        pFocusedView->DoCommand(new (std::nothrow) MVSetPageAlignmentCommand(score, alignment));
    // The view's place fitted to the arrangement in every case.
    pFocusedView->PanDevice(0, 0);
}

void MainDialog::CmChordDisplay(int mode)
{
    // The mode is checked before it is stored, so this method writes only 1, 2 or 3 to the
    // setting. The setting is written even when no score is open; the open score is changed only
    // if there is one.
    if (mode < 1 || mode > 3)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", mode);
    LUserSettingSetString("Settings", "ChordFlag", text);
    if (MVScore* score = DisplayCommandsScore(pFocusedView))
        pFocusedView->ChangeChordDisplayMode(static_cast<unsigned char>(mode), 0, score->barCount, ~0u);
}

void MainDialog::CmPartLabelRepetition(int value)
{
    // The two label repetitions accept 0 to 2, while clef, key and time signature repetition
    // accept 0 to 3.
    DisplayCommandsRepetition<MVSetPartLabelRepetitionCommand>(pFocusedView, &MVScore::partLabelRepetition, value, 2);
}

void MainDialog::CmPartFullLabelRepetition(int value)
{
    DisplayCommandsRepetition<MVSetPartFullLabelRepetitionCommand>(pFocusedView, &MVScore::fullLabelRepetition, value,
                                                                   2);
}

void MainDialog::CmClefRepetition(int value)
{
    DisplayCommandsRepetition<MVSetClefRepetitionCommand>(pFocusedView, &MVScore::clefRepetition, value, 3);
}

void MainDialog::CmKeyRepetition(int value)
{
    DisplayCommandsRepetition<MVSetKeyRepetitionCommand>(pFocusedView, &MVScore::keyRepetition, value, 3);
}

void MainDialog::CmTimeRepetition(int value)
{
    DisplayCommandsRepetition<MVSetTimeRepetitionCommand>(pFocusedView, &MVScore::timeRepetition, value, 3);
}

void MainDialog::CmHideAllEmptyStave(bool hide)
{
    MVScore* score = DisplayCommandsScore(pFocusedView);
    // A score with a single stave is left alone. The range below is counted in systems, not in
    // bars.
    if (!score || score->staveCount == 1)
        return;
    pFocusedView->SetEmptyStaffRangeHide(0, score->systemCount, hide);
}

bool MainDialog::IsBeamAutoMode() const
{
    // An open score answers with its view's own flag; the stored setting counts only when there is
    // none. There, a leading '0' means off and any other first character means on.
    if (pFocusedView && pFocusedView->pScore)
        return pFocusedView->bAutoBeam;
    char value[260] = {};
    LUserSettingGetString("Settings", "AutoBeamMode", "", value);
    return value[0] != '0';
}

bool MainDialog::CmBeamAutoMode()
{
    if (!DisplayCommandsScore(pFocusedView)) {
        ShowDialogOpenScore("Beams");
        return false;
    }
    // A score is known to be open here, so the state being flipped is the view's flag and not the
    // setting. Both are then written, which keeps later scores in step with this one. The result
    // is the new state, but false is also returned when no score is open.
    const bool on = !IsBeamAutoMode();
    pFocusedView->bAutoBeam = on;
    LUserSettingSetString("Settings", "AutoBeamMode", on ? "1" : "0");
    EnableControls();
    return on;
}

// Collapsing passes a negative delta and expanding the same amount as a positive one. If the two
// ever differed, attached objects would drift with each round trip through the chord-and-lyrics
// mode.
void MainDialog::ShiftStaveAttachedObjects(MVScore& score, unsigned stave, float delta) const
{
    score.AdjustStaveAttachedObjects(stave, delta);
}

// Returns 1 when the mode is on, whether entered now or earlier, and 'othr' when it does not
// apply. Otherwise the alert's own answer is passed on, so the caller can tell the remaining
// buttons apart.
int MainDialog::TryEnterChordLyricsMode(MVEditorView& view) const
{
    constexpr int kOther = LFourCharCode('o', 't', 'h', 'r');
    MVScore* score = view.pScore;
    if (!score || score->staveCount != 1)
        return kOther;
    // Entered already: its record of what to undo stays as it is.
    if (view.bChordLyricMode)
        return 1;
    // The count is tested first because barCount - 1 names no bar in a score without bars. Such a
    // score counts as empty and goes on to the question.
    if (score->barCount > 0 &&
        !MVCheckStaveEmptyStatus(*score, 0, score->barCount - 1, nullptr, 0, 1, true, true))
        return kOther;
    LAlert alert(pView,
                 "There are no any notes on the staff in the score. Do you want to only print chord and lyrics on "
                 "the staff?",
                 "Chord and Lyrics Mode");
    alert.SetStyle(kLAlertStyleInformational);
    alert.SetButtonText(0, "Print Compactly");
    alert.SetButtonText(1, "Cancel");
    alert.SetButtonText(2, "Print Normally");
    const int answer = alert.Run();
    if (answer != 1)
        return answer;
    MVStave* stave = score->GetStave(0);
    if (!stave)
        return kOther;
    // Only what this mode collapses it expands again on the way out.
    view.bChordLyricCollapsed = !stave->bCollapsed;
    if (view.bChordLyricCollapsed) {
        // A collapsed stave is taken to be 0.1 stave heights tall. An ordinary stave of height 1.0
        // shifts its objects by 0.1 - 1.0 = -0.9, and LeaveChordLyricsMode moves them back by
        // +0.9.
        const float h = DisplayCommandsStaveHeight(*stave);
        stave->bCollapsed = true;
        score->bLayoutDirty = true;
        ShiftStaveAttachedObjects(*score, stave->index, 0.1f - h);
    }
    DisplayCommandsCommitKeepingMark(*score, score->bUnmodified);
    view.bChordLyricMode = true;
    view.UpdateScene();
    return 1;
}

void MainDialog::LeaveChordLyricsMode(MVEditorView& view) const
{
    if (!view.bChordLyricMode)
        return;
    MVScore* score = view.pScore;
    MVStave* stave = score ? score->GetStave(0) : nullptr;
    // The stave is expanded only if this mode collapsed it and it is still collapsed. If it was
    // expanded in the meantime, shifting the objects again would misplace them.
    if (stave && stave->bCollapsed && view.bChordLyricCollapsed) {
        stave->bCollapsed = false;
        score->bLayoutDirty = true;
        ShiftStaveAttachedObjects(*score, stave->index, DisplayCommandsStaveHeight(*stave) - 0.1f);
    }
    if (score)
        DisplayCommandsCommitKeepingMark(*score, score->bUnmodified);
    // Both flags are cleared even when the score or stave is gone, so the next entry starts with a
    // fresh record.
    view.bChordLyricCollapsed = false;
    view.bChordLyricMode = false;
    view.UpdateScene();
}
