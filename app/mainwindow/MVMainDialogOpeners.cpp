// The parts and score-settings dialogs of the focused score: one of each,
// toggled by their commands. A replaced dialog is freed only once no event
// of its own can still be running. Then the modal dialogs about the
// selected stave, the notes' and voices' colours and the chord names.

#include <cmath>
#include <new>

#include "app/commands/MVCommand.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/dialogs/MVColorDialogs.h"
#include "app/dialogs/MVScoreDialogs.h"
#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorActionCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPickable.h"
#include "mac/services/LWebSites.h"

// Opens, closes and replaces the two floating settings dialogs, then runs the modal ones and turns
// their results into undoable commands. Each floating dialog has a pointer and a closed flag: the
// flag decides what a command does, while the old object stays behind the pointer until the next
// opening hands it to DeleteChildWindowLater. The modal commands copy the score's present values
// into a dialog, stop if it is cancelled, and otherwise send the changes through the focused view.
// Edits of several objects are grouped so that they undo together.
MVPartsDialog* MainDialog::NewPartsDialog(MVEditorView* editor)
{
    return new (std::nothrow) MVPartsDialog(this, editor);
}

// Null when memory runs out; OpenScoreSettingsAt then leaves no dialog behind and the closed flag
// set.
MVScoreSettingsDialog* MainDialog::NewScoreSettingsDialog(MVEditorView* editor)
{
    return new (std::nothrow) MVScoreSettingsDialog(this, editor);
}

void MainDialog::CmParts()
{
    if (bPartsDialogClosed) {
        OpenPartStaveSettings();
        return;
    }
    // The window's destruction marks it closed; the object goes with the
    // next opening.
    if (pPartsDialog && pPartsDialog->GetRootView())
        pPartsDialog->Close();
    // Set even if there was no window left to close, so the next command opens a dialog again.
    bPartsDialogClosed = true;
}

// Only opens, never closes, unlike CmParts: calling it with the dialog already open changes
// nothing.
void MainDialog::ShowPartStaveSettings()
{
    if (bPartsDialogClosed)
        OpenPartStaveSettings();
}

void MainDialog::OpenPartStaveSettings()
{
    if (!pFocusedScoreWindow) {
        ShowTipOpenScore("Parts Setup", 1);
        return;
    }
    // The previous object is handed over before its pointer is overwritten, as nothing else here
    // keeps track of it.
    DeleteChildWindowLater(pPartsDialog);
    pPartsDialog = NewPartsDialog(&pFocusedScoreWindow->GetView());
    if (!pPartsDialog)
        return;
    bPartsDialogClosed = false;
    // Made hidden, placed beside the main window, then shown.
    if (pPartsDialog->Open(GetRootView())) {
        MoveFloatingWindow(*pPartsDialog, kMainDialogPartsDialogOffset, false);
        pPartsDialog->ShowWindow(true);
    }
    MVCallLog::Add("PartsDialog.Open");
}

void MainDialog::CmScoreSettings()
{
    if (bScoreDialogClosed) {
        OpenScoreSettings();
        return;
    }
    // The window closes itself; DestroyDialog marks it closed.
    bScoreDialogClosed = true;
    // The cast gives null both for no dialog and for one of another type, and then there is
    // nothing to close.
    if (auto* dialog = dynamic_cast<MVScoreSettingsDialog*>(pScoreDialog))
        dialog->Close(kCmCancel);
}

void MainDialog::OpenScoreSettings()
{
    OpenScoreSettingsAt(GetRootView(), nullptr);
}

// Brings the dialog up without toggling it. When it is marked open but has lost its window, the
// same object is opened again instead of a new one being made.
void MainDialog::ShowScoreSettings()
{
    if (bScoreDialogClosed) {
        OpenScoreSettings();
        return;
    }
    auto* dialog = dynamic_cast<MVScoreSettingsDialog*>(pScoreDialog);
    if (!dialog)
        return;
    if (dialog->IsWindowValid())
        dialog->ShowWindow(true);
    else
        dialog->Open(GetRootView());
}

void MainDialog::OpenScoreSettings(PView* parentView, int x, int y)
{
    // The array lives only for this call, which is enough because the position is used before
    // OpenScoreSettingsAt returns.
    const int at[2] = {x, y};
    OpenScoreSettingsAt(parentView, at);
}

// A null position places the dialog at its standard offset from the main window; otherwise at
// holds x and y in pixels. Does nothing while a dialog is marked open, so there is never a second
// one.
void MainDialog::OpenScoreSettingsAt(PView* parentView, const int* at)
{
    if (!bScoreDialogClosed)
        return;
    if (!pFocusedScoreWindow) {
        ShowTipOpenScore("Settings", 1);
        return;
    }
    DeleteChildWindowLater(pScoreDialog);
    // Cleared at once, since creating the new dialog may fail and the pointer would then still
    // name the object handed over for deletion.
    pScoreDialog = nullptr;
    MVScoreSettingsDialog* dialog = NewScoreSettingsDialog(pFocusedView);
    if (!dialog)
        return;
    pScoreDialog = dialog;
    // Made hidden, placed, then shown.
    if (!dialog->Open(parentView, true))
        return;
    if (at)
        dialog->MoveWindowPixels(at[0], at[1]);
    else
        MoveFloatingWindow(*dialog, kMainDialogScoreDialogOffset, false);
    dialog->ShowWindow(true);
    MVCallLog::Add("ScoreDialog.Open");
    bScoreDialogClosed = false;
}

// --- The stave's drum kit and tuning --------------------------------------

MVStave* MainDialog::GetSelectedStave() const
{
    if (!pFocusedView || !pFocusedView->pScore)
        return nullptr;
    MVEditorView& view = *pFocusedView;
    // A bar selection on a definite stave comes before the focused notehead. With a negative stave
    // the search goes on to the notehead.
    if (view.HasBarSelection() && view.nBarSelectionStave >= 0)
        return view.pScore->GetStave(uint32_t(view.nBarSelectionStave));
    MVPickable* focused = view.GetLiveNode(view.pFocusLink);
    // The type check is what makes the static_cast below valid; any other kind of node gives no
    // stave.
    if (!focused || focused->GetPickableType() != kMVPickableTypeNoteHead)
        return nullptr;
    MVPitch* pitch = static_cast<MVNoteHeadNode*>(focused)->GetPitch();
    MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    return cell ? cell->stave : nullptr;
}

void MainDialog::CmDrumkitMapEdit()
{
    if (!pFocusedScoreWindow || !pFocusedView) {
        ShowTipOpenScore("Drum Kit", 4);
        return;
    }
    // Only a percussion stave opens the drum kit dialog. No stave and a stave of another type both
    // get the hint instead.
    MVStave* stave = GetSelectedStave();
    if (stave && stave->staffType == MVStaffTypePercussion)
        pFocusedView->CmOpenDrumkitDialog(stave);
    else
        ShowDrumsButtonInfo(2057);
}

void MainDialog::CmEditSelectedTuning()
{
    if (!pFocusedScoreWindow || !pFocusedView) {
        ShowTipOpenScore("Tuning", 5);
        return;
    }
    // The tuning is edited on a tablature stave only, with the same fallback to a hint.
    MVStave* stave = GetSelectedStave();
    if (stave && stave->staffType == MVStaffTypeTablature)
        pFocusedView->EditTuning(*stave);
    else
        ShowTuningButtonInfo();
}

// --- Colours and the chord-name font ------------------------------------------

// The focused score's window shows them once the program installed its
// dialogs; without them the choice stays cancelled.
bool MainDialog::RunPitchColorDialog(LGuiColor& colour)
{
    if (!pFocusedScoreWindow || !MVScoreDialogsInstalled())
        return false;
    MVPitchColorDialog dialog;
    // The dialog works on its own copy, and the caller's colour is written only after it was
    // accepted, so cancelling leaves it as it was.
    dialog.color = colour;
    if (!pFocusedScoreWindow->presenter.Present(dialog))
        return false;
    colour = dialog.color;
    return true;
}

// The array must hold at least kVoices colours, as that many are read and, once accepted, written
// back.
bool MainDialog::RunVoiceColorDialog(LGuiColor* colours)
{
    if (!colours || !pFocusedScoreWindow || !MVScoreDialogsInstalled())
        return false;
    MVVoiceColorDialog dialog;
    for (int v = 0; v < MVVoiceColorDialog::kVoices; ++v)
        dialog.colors[v] = colours[v];
    if (!pFocusedScoreWindow->presenter.Present(dialog))
        return false;
    for (int v = 0; v < MVVoiceColorDialog::kVoices; ++v)
        colours[v] = dialog.colors[v];
    return true;
}

void MainDialog::CmPitchColor()
{
    if (!pFocusedScoreWindow || !pFocusedView || !pFocusedView->pScore) {
        ShowDialogOpenScore("Note Color");
        return;
    }
    MVEditorView& view = *pFocusedView;
    MVScore& score = *view.pScore;
    LVector<MVPitch*> pitches;
    // Bars take precedence over single notes. Every negative stave is passed as the one value ~0u,
    // where a plain cast would turn -2 into a different number.
    if (view.HasBarSelection())
        view.GetSelectedPitchGroup(unsigned(view.nBarSelectionStart), view.nBarSelectionCount,
                                   view.nBarSelectionStave < 0 ? ~0u : unsigned(view.nBarSelectionStave), pitches);
    else
        view.GetSelectedPitchGroup(pitches);
    if (pitches.GetCount() == 0) {
        ShowRibbonTip(2088, "Select a note or measure to use the Note Color tool");
        return;
    }
    // With several pitches there is no common colour to start from, so the dialog opens with the
    // default one.
    LGuiColor initial;
    if (pitches.GetCount() == 1) {
        initial = pitches[0]->color;
        // A black pitch shows its voice's colour.
        if (LGuiColorSame(initial, LGuiColor{}) && score.voiceColors) {
            const int32_t voice = MVSceneVoiceIndex(pitches[0]->note);
            // A voice outside 0 to 3, such as -1 or 4, falls back to the first voice's colour,
            // which keeps the index inside the table.
            initial = score.voiceColors[voice >= 0 && voice < 4 ? voice : 0];
        }
    }
    LGuiColor chosen = initial;
    if (!RunPitchColorDialog(chosen))
        return;
    if (pitches.GetCount() == 1) {
        // The comparison is with the colour shown, not the one stored. Accepting a black pitch's
        // dialog unchanged thus leaves it black, and it keeps following its voice.
        if (!LGuiColorSame(chosen, initial))
            view.DoCommand(new (std::nothrow) MVPitchColorCommand(&score, pitches[0], chosen));
        return;
    }
    view.BeginBatch();
    {
        // The inner block destroys the group before EndBatch. Every selected pitch gets a command,
        // without a comparison with its old colour.
        MVLinkedGroup group(view.commandStack, "Set pitch color");
        for (uint64_t i = 0; i < pitches.GetCount(); ++i)
            view.DoCommand(new (std::nothrow) MVPitchColorCommand(&score, pitches[i], chosen));
    }
    view.EndBatch();
}

void MainDialog::CmVoiceColor()
{
    if (!pFocusedScoreWindow || !pFocusedView || !pFocusedView->pScore || !pFocusedView->pScore->voiceColors)
        return;
    MVScore& score = *pFocusedView->pScore;
    LGuiColor colours[4];
    for (unsigned v = 0; v < 4; ++v)
        colours[v] = score.voiceColors[v];
    if (!RunVoiceColorDialog(colours))
        return;
    // The changes are collected first and run by one DoCommand at the end. Changing only voice 2
    // gives a group of one command.
    auto* group = new (std::nothrow) MVGroupCommand("Set Voice Color");
    if (!group)
        return;
    for (unsigned v = 0; v < 4; ++v) {
        if (LGuiColorSame(colours[v], score.voiceColors[v]))
            continue;
        MVCommand* change = MVVoiceColorExecution(score, v, colours[v]);
        // A command the group did not take still belongs to this function and is deleted here; one
        // that was taken belongs to the group.
        if (change && group->Add(change) == MVGroupCommand::kNotAdded)
            delete change;
    }
    // An empty group would leave an undo step that changes nothing. It was never handed to the
    // view, so it is deleted here.
    if (group->GetCount() == 0) {
        delete group;
        return;
    }
    pFocusedView->DoCommand(group);
}

void MainDialog::CmChordFontstyle()
{
    if (!pFocusedScoreWindow || !pFocusedView || !pFocusedView->pScore)
        return;
    MVEditorView& view = *pFocusedView;
    MVScore& score = *view.pScore;
    // The font keeps its size in stave heights; without one there is
    // nothing to convert by.
    const float height = score.staveHeight;
    // The finite check is needed as well: a NaN height is not <= 0 and would pass the second test,
    // then spoil the sizes below.
    if (!std::isfinite(height) || height <= 0)
        return;
    MVChordFontDialog dialog;
    dialog.font = score.chordNameFont;
    // The dialog shows the size multiplied out, and the result is divided back. At a stave height
    // of 40 a stored 0.5 appears as 20, and a chosen 30 is stored as 0.75.
    dialog.font.size = score.chordNameFont.size * height;
    dialog.font.sizeUnit = LFontAttributes::kUnitContext;
    dialog.colour = score.chordNameColor;
    // The dialog joins with the score dialogs; the editor's presenter
    // shows it meanwhile.
    if (!dialog.Open(view.pPresenter))
        return;
    dialog.font.size /= height;
    dialog.font.sizeUnit = LFontAttributes::kUnitContext;
    view.BeginBatch();
    {
        MVLinkedGroup group(view.commandStack, "Set default chord name style");
        // The default is set first, then each chord already in the score is given the same style,
        // whatever style it has now. One group holds it all, so a single undo brings everything
        // back.
        view.DoCommand(MVSetDefaultChordNameStyleExecution(score, dialog.font, dialog.colour));
        for (uint32_t b = 0; b < score.barCount; ++b)
            for (uint32_t s = 0; s < score.staveCount; ++s) {
                MVCell* cell = score.GetCell(b, s);
                // A bar and stave without a cell has no chords and is skipped.
                if (!cell)
                    continue;
                for (LListIterator<MVChord> it(cell->chords.GetHead()); it.IsValid(); it.Next())
                    view.DoCommand(MVSetChordNameStyleExecution(score, *it.Get(), dialog.font, dialog.colour));
            }
    }
    view.EndBatch();
}

// --- Tutorial pages ---------------------------------------------------------------

static void MainDialogOpenTutorial(const char* anchor)
{
    char site[260];
    LWebSiteGetAddress(kLWebSiteMaker, site);
    char address[260];
    // The three parts are joined in this order, so the anchor start gives an address ending in
    // /notation/tutorial.html#start. The count passed below must match this array.
    const char* const parts[] = {site, "/notation/tutorial.html#", anchor};
    LWebSiteJoin(address, parts, 3);
    LWebSiteOpen(address);
}

// The anchors have to match those on the tutorial page and need not resemble the command's name:
// CmVideoChords goes to placing.
void MainDialog::CmVideoGetStarted() { MainDialogOpenTutorial("start"); }
void MainDialog::CmVideoChords() { MainDialogOpenTutorial("placing"); }
void MainDialog::CmVideoVSTi() { MainDialogOpenTutorial("vsti"); }
void MainDialog::CmVideoTranscriber() { MainDialogOpenTutorial("transcribe"); }
