// The main window's commands on the selected note: accidental, duration,
// dots, grace notes, arpeggio, slides, glissando, tremolo, articulation,
// string articulation, notehead, parenthesis and ties, and the input
// voice. The view's edit operations build the undo steps and reach the
// linked staves; the window only finds the pitch and the argument.

#include <cstdio>
#include <cstring>
#include <new>

#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVTiesSlurs.h"
#include "library/core/LSettings.h"

namespace {

// Turns toolbar and menu choices into edits of the selected pitch or its note. Each command takes
// the pitch from the focused view, returns without an edit when it lacks what it needs, and passes
// the rest to a view operation or to a command run by DoCommand. Articulation and the tie commands
// also answer a missing selection with a tip, whose text is kept in members of the window.
// CmSetVoice stands apart: it changes the view's input voice and not the score.
const char* const kNoteCommandsTieTip =
    "Please select a valid tie host note. A tie connects two notes with the same pitch(es).";

// A pitch returned here proves that the view and its score exist, so callers use
// pFocusedView->pScore without checking again.
MVPitch* NoteCommandsPitch(MVEditorView* view)
{
    return view && view->pScore ? view->GetSelectedPitch() : nullptr;
}

} // namespace

void MainDialog::CmSetAccidental(MVAccidentalType type)
{
    if (MVPitch* pitch = NoteCommandsPitch(pFocusedView))
        pFocusedView->SetAccidental(*pitch, type);
}

void MainDialog::CmSetDuration(MVNoteType type)
{
    MVPitch* pitch = NoteCommandsPitch(pFocusedView);
    // Choosing the duration the note already has makes no edit, and so no undo step. A pitch
    // without a note is passed over as well.
    if (pitch && pitch->note && pitch->note->noteType != type)
        pFocusedView->SetDuration(*pitch->note, type);
}

void MainDialog::CmSetDots(unsigned dots)
{
    MVPitch* pitch = NoteCommandsPitch(pFocusedView);
    // Dots follow the same rule: a note with one dot that is given one dot stays untouched.
    if (pitch && pitch->note && pitch->note->dots != dots)
        pFocusedView->SetDots(*pitch->note, dots);
}

void MainDialog::CmAddGraceNote(MVGraceNoteType type)
{
    if (MVPitch* pitch = NoteCommandsPitch(pFocusedView))
        pFocusedView->SetGraceNote(*pitch, type);
}

void MainDialog::CmCnvtToGraceNote(MVGraceNoteType type)
{
    if (MVPitch* pitch = NoteCommandsPitch(pFocusedView))
        pFocusedView->CnvtToGraceNote(*pitch, type);
}

void MainDialog::CmSetArpeggio(MVArpeggioType type)
{
    if (MVPitch* pitch = NoteCommandsPitch(pFocusedView))
        pFocusedView->SetArpeggio(*pitch, type);
}

void MainDialog::CmSetIndeterminateSlide(MVSlideType slide, MVLineType line)
{
    if (MVPitch* pitch = NoteCommandsPitch(pFocusedView))
        pFocusedView->SetIndeterminateSlide(*pitch, slide, line);
}

void MainDialog::CmSetShiftSlide()
{
    if (MVPitch* pitch = NoteCommandsPitch(pFocusedView))
        pFocusedView->SetShiftSlide(*pitch);
}

void MainDialog::CmRemoveGlissando()
{
    if (MVPitch* pitch = NoteCommandsPitch(pFocusedView))
        pFocusedView->RemoveGlissando(*pitch);
}

void MainDialog::CmSetGlissando(MVGlissandoType type)
{
    if (MVPitch* pitch = NoteCommandsPitch(pFocusedView))
        pFocusedView->SetGlissando(*pitch, type);
}

void MainDialog::CmSetTremolo(MVTremoloType type)
{
    if (MVPitch* pitch = NoteCommandsPitch(pFocusedView))
        pFocusedView->SetTremolo(*pitch, type);
}

// A selected pitch ends the command here even if it has no note, in which case nothing happens.
// The tip is only for the case where no pitch is selected.
void MainDialog::CmSetArticulation(MVAccentType type)
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore)
        return;
    if (MVPitch* pitch = view->GetSelectedPitch()) {
        if (pitch->note)
            view->DoCommand(view->CreateSetArticulationCommand(*pitch->note, type));
        return;
    }
    std::snprintf(szRibbonTip, sizeof szRibbonTip, "Select a note to use the %s tool", "More Symbols");
    if (!GetRootView())
        return;
    // The tab is switched before the tip runs, so that the tip's item is on the tab being shown.
    if (GetCurrentTab() != 3)
        SetTabToolBarCurSel(3);
    TabbedToolBarBubbleTipRun(2095, szRibbonTip, nullptr);
    TimerSet(9, 2000);
}

void MainDialog::CmRemoveStringArticulation()
{
    MVPitch* pitch = NoteCommandsPitch(pFocusedView);
    // A pitch without a string articulation leaves nothing to delete, and no command is made.
    if (!pitch || !pitch->Marks().stringArticulation)
        return;
    pFocusedView->DoCommand(new (std::nothrow)
                                MVDeleteStringArticulationCommand(pFocusedView->pScore, pitch->Marks().stringArticulation));
}

void MainDialog::CmSetStringArticulation(MVStringArticulationType type)
{
    // None is not a type to set; taking the mark away is the work of CmRemoveStringArticulation.
    if (type == MVStringArticulationNone)
        return;
    MVPitch* pitch = NoteCommandsPitch(pFocusedView);
    if (!pitch)
        return;
    MVScore& score = *pFocusedView->pScore;
    // The articulation spans two pitches. The second is looked up as a glissando's target would
    // be, and without one nothing is set.
    MVPitch* target = score.FindGlissandoTargetPitch(*pitch);
    if (!target)
        return;
    char value[260] = {};
    LUserSettingGetString("Settings", "StringArticulationShowSymbol", "", value);
    // Only a setting that begins with the character 0 hides the symbol; 1 or any other text shows
    // it.
    const bool showSymbol = value[0] != '0';
    pFocusedView->DoCommand(MVCreateStringArticulationExecution(score, type, showSymbol, pitch, target));
}

void MainDialog::CmSetNotehead(int group)
{
    // Checked before the cast below, since the cast itself would accept a number that names no
    // notehead group.
    if (group < 0 || group > 8)
        return;
    if (MVPitch* pitch = NoteCommandsPitch(pFocusedView))
        // Its own group, so that the new map and the stave's switch to it
        // undo as one step.
        pFocusedView->SetDrumkitNotehead(*pitch, static_cast<MVNoteHeadGroup>(group),
                                         "Set drumkit instrument notehead");
}

void MainDialog::CmSetPitchParenthesis()
{
    MVPitch* pitch = NoteCommandsPitch(pFocusedView);
    if (!pitch)
        return;
    // A linked stave's copies keep the same parentheses, in one step.
    if (pitch->IsLinked()) {
        pFocusedView->SetLinkedParenthesis(*pitch, !pitch->bParenthesized);
        return;
    }
    pFocusedView->DoCommand(new (std::nothrow)
                                MVSetAddParenthesisCommand(pFocusedView->pScore, pitch, !pitch->bParenthesized));
}

// An existing tie is removed first; otherwise one is added if a target is found. The tip covers
// both a missing selection and a pitch with no target, so the selection is not required at the
// top.
void MainDialog::CmToggleTieSingle()
{
    if (!pFocusedView || !pFocusedView->pScore)
        return;
    MVEditorView& view = *pFocusedView;
    MVPitch* pitch = view.GetSelectedPitch();
    if (pitch && pitch->Marks().tie) {
        if (pitch->IsLinked())
            view.SetLinkedTie(*pitch, false, true);
        else
            view.DoCommand(new (std::nothrow) MVSetTieCommand(view.pScore, pitch, nullptr));
        return;
    }
    if (pitch && MVFindTieTarget(view.pScore, *pitch)) {
        // Linked pitches go through the view so that their copies on the linked stave change too;
        // a single pitch needs only its own command.
        if (pitch->IsLinked())
            view.SetLinkedTie(*pitch, true, true);
        else
            view.DoCommand(MVAddTieExecution(view.pScore, pitch));
        return;
    }
    ShowTieTip(4026);
}

// Works on the whole note that holds the selected pitch, not on that pitch alone.
void MainDialog::CmToggleTieMultiple()
{
    if (!pFocusedView || !pFocusedView->pScore)
        return;
    MVPitch* pitch = pFocusedView->GetSelectedPitch();
    if (!pitch) {
        ShowTieTip(4027);
        return;
    }
    if (pitch->note)
        pFocusedView->ToggleTieMultiple(*pitch->note);
}

// Makes the voice active and shows it if it was hidden. Values outside 0 to 3 are refused because
// the voice indexes bVoiceShown.
void MainDialog::CmSetVoice(int voice)
{
    MVEditorView* view = pFocusedView;
    if (!view || voice < 0 || voice > 3)
        return;
    view->nActiveVoice = static_cast<unsigned>(voice);
    // A reference, so the flip below writes into the view. Choosing hidden voice 2 shows it and
    // choosing it again leaves it shown, but in chord-and-lyrics mode the second choice hides it,
    // though it stays the active voice.
    bool& shown = view->bVoiceShown[voice];
    // Chord-and-lyrics mode shows no voice by itself: each choice flips it.
    const bool flip = view->bChordLyricMode || !shown;
    if (flip) {
        shown = !shown;
        view->Update();
    }
    view->UpdateFocus();
    view->Update();
}

// The text and item are stored even when the toolbox has no window; only showing the bubble
// depends on it.
void MainDialog::ShowTieTip(int item)
{
    std::snprintf(szToolboxTip, sizeof szToolboxTip, "%s", kNoteCommandsTieTip);
    nToolboxTipItem = item;
    if (noteToolbox.IsWindowValid())
        noteToolbox.BubbleTipShow(noteToolbox.GetBubbleTip(), item, szToolboxTip, 0, nullptr);
}
