// The main window's tempo commands: the tempo dialog, the playback strip's
// tempo button with its beat-unit choices and presets, and what the button
// shows.

#include <cstdio>
#include <cstring>

#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogMenuTables.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlert.h"

namespace {

// The tempo button's images, whole to sixty-fourth.
const int arNoteIcon[7] = {655, 656, 657, 658, 659, 660, 661};
// Both image arrays are indexed by note type, 0 for whole to 6 for sixty-fourth, so the value has
// to be bounded before the lookup.
const int arDottedNoteIcon[7] = {662, 663, 664, 665, 666, 667, 668};

// A non-null result also proves that pFocusedView is set, which is why the commands below
// dereference the view right after testing the score.
MVScore* MVTempoScore(MainDialog& main)
{
    return main.pFocusedScoreWindow && main.pFocusedView ? main.pFocusedView->pScore : nullptr;
}

// The tempo dialog on bar f; on OK the marks of the range are set and the
// others inside it removed.
void MVEditTempoOfRange(MVEditorView& view, unsigned first, unsigned count)
{
    MVScore& score = *view.pScore;
    MVBar* bar = score.GetBar(first);
    if (!bar)
        return;
    // The bar's timing is updated before its tempo and beat unit are copied into the dialog as
    // starting values.
    score.UpdateBarTiming(bar);
    MVMetronomeMarkDialog dialog;
    dialog.barIndex = first;
    dialog.bpm = bar->tempo;
    dialog.beatUnit = bar->tempoBeatUnit;
    dialog.visible = bar->bTempoMark && bar->bShowTempoMark;
    dialog.second = bar->bTempoMark && bar->bShowTempoText;
    std::snprintf(dialog.text, sizeof dialog.text, "%s", bar->bTempoMark ? bar->tempoText : "");
    if (!dialog.Open(view.pPresenter))
        return;
    // The two flags go out as 2 for on and 1 for off, whereas the strip's commands pass 0 in both
    // places.
    view.ChangeTempo(dialog.visible ? 2 : 1, dialog.bpm, dialog.beatUnit, dialog.second ? 2 : 1, dialog.text, first,
                     count, true);
}

} // namespace

// A usable bar selection wins, otherwise the whole score is taken. Without bars, first stays
// kMVIndexNone and count 0, and callers notice by testing first against barCount.
void MainDialog::GetTempoRange(const MVEditorView& view, unsigned& first, unsigned& count) const
{
    const MVScore* score = view.pScore;
    first = kMVIndexNone;
    count = 0;
    if (!score || score->barCount == 0)
        return;
    // The cast turns a negative start into a huge number, which fails the comparison and leads to
    // the whole score.
    if (view.HasBarSelection() && unsigned(view.nBarSelectionStart) < score->barCount) {
        first = unsigned(view.nBarSelectionStart);
        count = view.nBarSelectionCount;
        // Since first is below barCount, the subtraction cannot wrap: with 20 bars, start 18 and
        // count 5, count becomes 2.
        if (count > score->barCount - first)
            count = score->barCount - first;
        return;
    }
    first = 0;
    count = score->barCount;
}

// Returns 0 when there is nothing to ask. Otherwise callers read the alert's result as 1 for all,
// 2 for cancel and 3 for the first measure only.
int MainDialog::AskMultipleTempos(const MVEditorView& view, unsigned first, unsigned count)
{
    const MVScore* score = view.pScore;
    if (!score || first >= score->barCount)
        return 0;
    // The sum is taken in 64 bits so that a large count cannot wrap round and end the search
    // early.
    const uint64_t end = uint64_t(first) + count;
    bool several = false;
    // The first bar is left out: its own mark is the one being edited, so only a later mark makes
    // several tempos.
    for (unsigned b = first + 1; b < score->barCount && b < end; ++b)
        if (const MVBar* bar = score->GetBar(b); bar && bar->bTempoMark) {
            several = true;
            break;
        }
    if (!several)
        return 0;
    LAlert alert(pView, "There are multiple tempos in the selection/score. Do you want to change all of them?",
                 "Multiple Tempos");
    alert.SetStyle(kLAlertStyleInformational);
    alert.SetButtonText(0, "Change all");
    alert.SetButtonText(1, "Cancel");
    alert.SetButtonText(2, "Only change the first measure");
    return alert.Run();
}

// False means only that the question was cancelled; an empty range still gives true. Answer 3
// narrows the range to its first bar.
bool MainDialog::TempoTargetRange(MVEditorView& view, unsigned& first, unsigned& count)
{
    GetTempoRange(view, first, count);
    switch (AskMultipleTempos(view, first, count)) {
    case 2:
        return false;
    case 3:
        count = 1;
        break;
    default:
        break;
    }
    if (MVScore* score = view.pScore; score && first < score->barCount)
        score->UpdateBarTiming(score->GetBar(first));
    return true;
}

// False covers both an id outside the two groups and a cancelled question, while a missing score
// still counts as handled.
bool MainDialog::TempoBeatDurationCommand(unsigned id)
{
    unsigned v = 0, dots = 0;
    if (id >= 1221 && id <= 1227)
        v = id - 1221;
    else if (id >= 1231 && id <= 1237)
        v = id - 1231, dots = 1;
    else
        return false;
    MVScore* score = MVTempoScore(*this);
    if (!score)
        return true;
    MVEditorView& view = *pFocusedView;
    unsigned first = 0, count = 0;
    if (!TempoTargetRange(view, first, count))
        return false;
    // Durations count a whole note as 256. Id 1233 gives v = 2 with a dot: 256 >> 2 is 64, plus
    // half makes 96.
    unsigned duration = 256u >> v;
    if (dots)
        duration += duration / 2;
    view.ChangeTempo(0, 0, duration, 0, nullptr, first, count, false);
    UpdateTempoBeatDuration(MVNoteType(v), dots);
    return true;
}

bool MainDialog::TempoBPMCommand(unsigned id)
{
    if (id < 1241 || id > 1248)
        return false;
    const MVTempoMenuItemInfo& row = arTempoMenuItemInfo[id - 1241];
    MVScore* score = MVTempoScore(*this);
    if (!score)
        return true;
    MVEditorView& view = *pFocusedView;
    unsigned first = 0, count = 0;
    if (!TempoTargetRange(view, first, count))
        return false;
    view.ChangeTempo(0, static_cast<unsigned>(row.bpm), 0, 0, row.name, first, count, false);
    UpdateTempoBPM(static_cast<unsigned>(row.bpm));
    return true;
}

// Without a bar selection this edits bar 0 alone, not the whole score as GetTempoRange would, and
// it never asks about multiple tempos.
void MainDialog::CmEditTempo()
{
    MVScore* score = MVTempoScore(*this);
    if (!score) {
        ShowTipOpenScore("Tempo", 1);
        return;
    }
    MVEditorView& view = *pFocusedView;
    unsigned first = 0, count = 1;
    if (view.HasBarSelection() && unsigned(view.nBarSelectionStart) < score->barCount) {
        first = unsigned(view.nBarSelectionStart);
        count = view.nBarSelectionCount;
    }
    MVEditTempoOfRange(view, first, count);
}

void MainDialog::CmPlaybackTempo()
{
    MVScore* score = MVTempoScore(*this);
    if (!score)
        return;
    MVEditorView& view = *pFocusedView;
    unsigned first = 0, count = 0;
    GetTempoRange(view, first, count);
    if (first >= score->barCount)
        return;
    // Only "Change all" opens the dialog for the range. No question (0) and "first measure" (3)
    // both fall through to editing the first bar's mark.
    switch (AskMultipleTempos(view, first, count)) {
    case 1:
        MVEditTempoOfRange(view, first, count);
        return;
    case 2:
        return;
    default:
        break;
    }
    view.CmMetronomeMarkEdit(score->GetBar(first));
}

void MainDialog::UpdateTempoBeatDuration(MVNoteType value, unsigned dots)
{
    const int v = int(value);
    if (v < 0 || v > 6)
        return;
    // An unchanged value returns before the button is touched, so repeated updates cost no redraw
    // and do not raise nTempoButtonWrites.
    if (nTempoBeatDuration[0] == v && nTempoBeatDuration[1] == int(dots))
        return;
    int icon = 0;
    if (dots == 0)
        icon = arNoteIcon[v];
    else if (dots == 1)
        icon = arDottedNoteIcon[v];
    // With two or more dots there is no image: the button keeps its old one, but the new value is
    // still remembered.
    if (icon) {
        nTempoButtonIcon = icon;
        ++nTempoButtonWrites;
        SetButtonImageIcon(kMainDialogTempoId, icon);
    }
    nTempoBeatDuration[0] = v;
    nTempoBeatDuration[1] = int(dots);
}

void MainDialog::UpdateTempoBPM(unsigned bpm)
{
    // The text is tested too, so the first call writes the button even if nTempo already equals
    // bpm.
    if (nTempo == int(bpm) && szTempoBPMText[0])
        return;
    std::snprintf(szTempoBPMText, sizeof szTempoBPMText, "= %u BPM", bpm);
    ++nTempoButtonWrites;
    SetButtonText(kMainDialogTempoId, szTempoBPMText);
    nTempo = int(bpm);
}
