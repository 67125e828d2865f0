// The enabled, checked and image state of the main window's menus, ribbon,
// caption buttons and status-bar zoom, kept in step with the focused score
// and its selection. Every setter below leaves an item alone when it
// already shows the state, so that a pass after one command costs the
// toolkit only what changed.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/editor/MVEditorView.h"
#include "app/files/MVClipboardCopy.h"
#include "app/mainwindow/MVMainDialogDocuments.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/scene/MVPickableIterator.h"
#include "app/scene/MVNoteNodes.h"
#include "library/core/LSettings.h"
#include "mac/windows/LClipboard.h"
#include "mac/menus/LMainMenu.h"

namespace {

// The remembered states: 0 not known yet, else 1 + state.
constexpr unsigned char kMainDialogControlUnknown = 0;

// Off is 1 and on is 2, so neither equals the zero of an unknown state: clearing an array to zero
// forces the next setting of each item through to the toolkit.
unsigned char MainDialogControlState(bool on)
{
    return on ? 2 : 1;
}

// The pitch of a selection entry's node, when it is a note head.
MVPitch* MainDialogControlsPitchOf(const MVListableNodeLink* entry)
{
    // The type is checked before the cast, because a selection can hold nodes other than note
    // heads; those, like a missing entry, give null.
    MVPickable* node = entry ? entry->GetNode() : nullptr;
    if (!node || node->GetPickableType() != kMVPickableTypeNoteHead)
        return nullptr;
    return static_cast<MVNoteHeadNode*>(node)->GetPitch();
}

// Gives -1 for no pitch or a pitch without a note; callers test for that before converting to an
// unsigned index.
int MainDialogControlsStaveOf(const MVPitch* pitch)
{
    return pitch && pitch->note ? MVCellStaveIndex(pitch->note->GetCell()) : -1;
}

// True when at least one stave is of either type. Passing the same type twice asks for that type
// alone.
bool MainDialogControlsScoreHasStaff(const MVScore& score, MVStaffType a, MVStaffType b)
{
    for (uint32_t i = 0; i < score.staveCount; ++i)
        if (const MVStave* stave = score.GetStave(i))
            if (stave->staffType == a || stave->staffType == b)
                return true;
    return false;
}

const int kMainDialogBeamItems[] = {4108, 4109, 4110, 4111, 4112};

} // namespace

// Splits a duration into a beat unit and its dots. The unit is the largest power of two that fits,
// from 256 (beat 0) down to 4 (beat 6); zero and anything under 4 give beat 7 without dots. 96 is
// 64 + 32, so beat 2 with one dot; 112 is 64 + 32 + 16, so beat 2 with two dots.
void MainDialogTempoBeatUnit(unsigned duration, int& beat, unsigned& dots)
{
    dots = 0;
    if (duration == 0) {
        beat = 7;
        return;
    }
    int p = 0;
    if (duration >= 256) {
        beat = 0;
        p = 256;
    } else if (duration < 4) {
        beat = 7;
        return;
    } else {
        static const int kUnits[] = {128, 64, 32, 16, 8, 4};
        for (int i = 0; i < 6; ++i)
            if (int(duration) >= kUnits[i]) {
                p = kUnits[i];
                beat = i + 1;
                break;
            }
    }
    // Each dot adds half of the one before; a remainder that is short of a
    // quarter of the current unit is not a dot.
    int r = int(duration) - p;
    // Stops at three dots. With 72 the remainder 8 is below 64 / 4, so there is no dot; with 80
    // the remainder 16 just reaches it and counts as one, and the remainder then turns negative,
    // which ends the loop.
    while (p > 1 && r > 0) {
        if (dots == 3 || r < p / 4)
            break;
        p /= 2;
        ++dots;
        r -= p;
    }
}

// Not a plain query: on a miss it records the wanted state and returns false, so the caller must
// then really set the item, or the record and the screen part ways. Ids outside the table are
// never remembered and go through on every call.
bool MainDialog::IsControlStateCached(unsigned char* states, int id, bool on)
{
    if (id < 0 || id >= kMainDialogControlStateIds)
        return false;
    const unsigned char wanted = MainDialogControlState(on);
    if (states[id] == wanted)
        return true;
    states[id] = wanted;
    return false;
}

// Resets each remembered value to one that no real state has, so that the next pass writes the
// items again. The tempo text is emptied for the same reason: a real one at least holds a percent
// sign.
void MainDialog::ForgetControlStates()
{
    std::memset(menuEnableStates, kMainDialogControlUnknown, sizeof menuEnableStates);
    std::memset(menuCheckStates, kMainDialogControlUnknown, sizeof menuCheckStates);
    std::memset(captionEnableStates, kMainDialogControlUnknown, sizeof captionEnableStates);
    nZoomControlState = -1;
    nZoomPositionShown = -1;
    nDrumNoteheadImage = -1;
    szTempoScaleText[0] = 0;
}

// Changes have to come through here and not straight through the base class, or the remembered
// state goes stale and a later call is wrongly skipped. The counter rises only when the toolkit is
// really called.
void MainDialog::EnableMenuItem(int id, bool enable)
{
    if (IsControlStateCached(menuEnableStates, id, enable))
        return;
    ++nControlChanges;
    LMainWindow::EnableMenuItem(id, enable);
}

void MainDialog::CheckMenuItem(int id, bool check)
{
    if (IsControlStateCached(menuCheckStates, id, check))
        return;
    ++nControlChanges;
    LMainWindow::CheckMenuItem(id, check);
}

// The list ends at the first zero id; a null list does nothing.
void MainDialog::EnableMenuItemList(const int* ids, bool enable)
{
    for (int i = 0; ids && ids[i] && i < 100000; ++i)
        EnableMenuItem(ids[i], enable);
}

void MainDialog::EnableMenuItemRange(int first, int last, bool enable)
{
    // The counter is wider than int, so a range that ends at the largest int still terminates.
    for (long id = first; id <= last; ++id)
        EnableMenuItem(int(id), enable);
}

void MainDialog::EnableMenuItems(const int* ids, bool enable)
{
    EnableMenuItemList(ids, enable);
}

// Within the range exactly the chosen item ends up checked. A chosen item outside the range is
// checked as well, while the whole range is cleared.
void MainDialog::CheckMenuRadioItem(int first, int last, int checked)
{
    for (long id = first; id <= last; ++id)
        CheckMenuItem(int(id), id == checked);
    if (checked < first || checked > last)
        CheckMenuItem(checked, true);
}

void MainDialog::ControlEnableToolBarItem(int id, bool enable)
{
    // Other commands grey ribbon items too: the ribbon is asked.
    bool shown = false;
    if (!GetToolBarItemEnabled(id, shown) || shown == enable)
        return;
    ++nControlChanges;
    EnableToolBarItem(id, enable);
}

void MainDialog::ControlCheckToolBarItem(int id, bool check)
{
    // The tool items are checked elsewhere too: the ribbon is asked. An
    // item the ribbon does not hold keeps no check to change.
    bool shown = false;
    // The first call only finds out whether the ribbon holds the item; the enabled state it
    // returns is not used.
    if (!GetToolBarItemEnabled(id, shown) || GetToolBarItemCheck(id) == check)
        return;
    ++nControlChanges;
    SetToolBarItemCheck(id, check);
}

void MainDialog::ControlEnableCaptionButton(int id, bool enable)
{
    if (IsControlStateCached(captionEnableStates, id, enable))
        return;
    ++nControlChanges;
    captionToolbar.EnableButton(id, enable);
}

// One command in two places, kept in step in two ways: the ribbon is asked for its state, while
// the menu relies on the remembered one.
void MainDialog::ControlEnableItem(int id, bool enable)
{
    ControlEnableToolBarItem(id, enable);
    EnableMenuItem(id, enable);
}

void MainDialog::EnableBeamItems(bool enable)
{
    for (int id : kMainDialogBeamItems)
        EnableMenuItem(id, enable);
}

void MainDialog::UpdateTempoControl(MVNoteType beat, unsigned dots, unsigned bpm, unsigned scale)
{
    // The button's icon and text follow through their own updates, which
    // rewrite them only on a change.
    if (int(beat) > 6) {
        // Beat 7 is what MainDialogTempoBeatUnit gives when no unit fits. It is stored directly,
        // without the update that the real units go through.
        nTempoBeatDuration[0] = beat;
        nTempoBeatDuration[1] = int(dots);
    } else {
        UpdateTempoBeatDuration(beat, dots);
    }
    UpdateTempoBPM(bpm);
    char text[32];
    std::snprintf(text, sizeof text, "%u%%", scale);
    // The text itself serves as the remembered state, so an unchanged scale does not touch the
    // button.
    if (std::strcmp(text, szTempoScaleText) != 0) {
        std::snprintf(szTempoScaleText, sizeof szTempoScaleText, "%s", text);
        ++nControlChanges;
        SetButtonText(kMainDialogTempoScaleId, text);
    }
}

// Voices count from 0, so voice 2 checks item 4031 and unchecks the other three. A number above 3
// is ignored and leaves the marks as they were.
void MainDialog::UpdateActiveVoice(unsigned voice)
{
    if (voice > 3)
        return;
    for (unsigned v = 0; v < 4; ++v) {
        CheckMenuItem(4029 + int(v), v == voice);
        // The note toolbox's voice buttons show the voice being entered.
        noteToolbox.SetCoolButtonDown(4029 + int(v), v == voice);
    }
    nActiveVoiceShown = int(voice);
}

// The full pass over menus, ribbon and caption. Items that only need an open score follow s; those
// that depend on the selection are set by UpdateControlsFromScore, or all switched off when there
// is no score. The check for a new menu bar has to come first, since remembered states would
// otherwise suppress the calls that the new bar needs.
void MainDialog::EnableControls()
{
    const bool s = pFocusedScoreWindow && pFocusedView && pFocusedView->pScore;
    // A menu bar made anew shows none of the remembered states.
    if (LMainMenu::GetMenuBar() != pControlStateMenuBar) {
        ForgetControlStates();
        pControlStateMenuBar = LMainMenu::GetMenuBar();
    }
    // 1.
    if (nZoomControlState != int(s)) {
        // The stored value is -1, 0 or 1, so after ForgetControlStates this branch runs whatever s
        // is.
        nZoomControlState = int(s);
        ++nControlChanges;
        StatusBarEnableZoomControl(s);
    }
    // 2.
    static const int kScoreToolBarItems[] = {1019, 1072, 1014, 1071, 1350, 1016, 1134, 1021, 1008, 1073, 1074, 1160,
                                             1077, 1079, 1180, 1190, 4003, 4005, 4006, 4004, 4034, 2188, 4035, 1131,
                                             1137, 1122, 1123, 2023, 2024, 3100, 2025, 2026, 2029, 1340};
    for (int id : kScoreToolBarItems)
        ControlEnableToolBarItem(id, s);
    // 3.
    static const int kScoreMenuItems[] = {1003, 1005, 1007, 1105, 1006, 1102, 1008, 1330, 1139, 1019, 1124, 1020,
                                          1152, 1153, 1154, 1021, 1072, 1014, 1065, 1016, 1100, 1388, 2210, 1041,
                                          4000, 4025, 4024, 4001, 4034, 4035, 1382, 1380, 3001, 1104, 1108, 2045};
    // Both ends of a range are included: {4029, 4032} covers the four voice items.
    static const int kScoreMenuRanges[][2] = {{1024, 1040}, {1310, 1315}, {4029, 4032}, {4010, 4023},
                                              {4037, 4051}, {4118, 4121}, {4123, 4127}, {4052, 4056},
                                              {4058, 4064}, {4066, 4080}, {4082, 4090}};
    for (int id : kScoreMenuItems)
        EnableMenuItem(id, s);
    for (const auto& range : kScoreMenuRanges)
        for (int id = range[0]; id <= range[1]; ++id)
            EnableMenuItem(id, s);
    // 4. Only the two low bits of the setting count.
    const int chord = LUserSettingGet<int>("Settings", "ChordFlag", 2) & 3;
    // The default of 2 checks item 1314; a value of 0 leaves all three unchecked.
    for (int c = 1; c <= 3; ++c)
        CheckMenuItem(1312 + c, chord == c);
    // 5.
    if (!s) {
        // The counterpart of UpdateControlsFromScore, which does not run without a score. An item
        // that gets its state there needs an entry here too, or it would keep the state of the
        // last score after that one is closed.
        static const int kSelectionToolBarItems[] = {1004, 1009, 1010, 1017, 1011, 1012, 1013, 1015, 1064,
                                                     2028, 2039, 2057, 2066, 2081, 1051, 2088, 2095};
        static const int kSelectionMenuItems[] = {1004, 1009, 1010, 1011, 1017, 1012, 1013, 1015, 1066, 1067,
                                                  1064, 1281, 1282, 1170, 1171, 1162, 1051};
        for (int id : kSelectionToolBarItems)
            ControlEnableToolBarItem(id, false);
        for (int id : kSelectionMenuItems)
            EnableMenuItem(id, false);
        for (int id = 1115; id <= 1118; ++id)
            EnableMenuItem(id, false);
        for (int id = 1126; id <= 1129; ++id)
            EnableMenuItem(id, false);
        for (int id = 4029; id <= 4032; ++id)
            CheckMenuItem(id, false);
        for (int id = 1115; id <= 1118; ++id)
            CheckMenuItem(id, false);
        for (int id = 1126; id <= 1129; ++id)
            CheckMenuItem(id, false);
        for (int id : {1004, 1012, 1013})
            ControlEnableCaptionButton(id, false);
        // A position of -1 stands for an empty read-out, so the text is cleared once and not on
        // every pass.
        if (nZoomPositionShown != -1) {
            nZoomPositionShown = -1;
            StatusBarSetText("", kMainDialogZoomStatusPart);
        }
        EnableBeamItems(false);
        EnablePlaybackControls();
        UpdateMoreSymbols(nullptr);
    } else {
        UpdateControlsFromScore(pFocusedView);
    }
    // 6. The pull tabs and the tool areas follow the layout.
    ControlEnableToolBarItem(1106, s);
    // 7.
    CheckMenuItem(1065, GetToolBarItemCheck(1071));
    // The test of s comes first because pFocusedView may be null without it.
    CheckMenuItem(1162, s && pFocusedView->bAutoBeam);
    ControlCheckToolBarItem(1160, s && pFocusedView->bAutoBeam);
    ControlEnableToolBarItem(2172, s);
    // 8.
    if (s) {
        const MVEditorView& view = *pFocusedView;
        // The mask keeps the voice within 0 to 3, the range of the loop and the arrays below.
        const int v = static_cast<int>(view.GetInputVoice() & 3);
        for (int n = 0; n < 4; ++n) {
            CheckMenuItem(4029 + n, n == v);
            // The voice being entered can be neither hidden nor muted: its items in both groups
            // are greyed, and the mute item also shows no check for it, even if the view has it
            // marked as muted. With voice 1 active, items 1116 and 1127 are grey.
            EnableMenuItem(1115 + n, n != v);
            EnableMenuItem(1126 + n, n != v);
            // While the chord and lyric mode is on, none of the four shows a check, whatever the
            // view's own flags say.
            CheckMenuItem(1115 + n, view.bVoiceShown[n] && !view.bChordLyricMode);
            CheckMenuItem(1126 + n, view.bVoiceMuted[n] && n != v);
        }
        CheckMenuItem(1174, view.pScore->bShowPitchNames);
    }
    // 9.
    for (int id : {1301, 1135, 1136, 1172, 1173, 1174})
        EnableMenuItem(id, s);
    for (int id = kMainDialogZoomCommandBase; id <= 1300; ++id)
        EnableMenuItem(id, s);
    ControlEnableToolBarItem(2047, s);
    ControlEnableToolBarItem(2054, s);
    // 10.
    EnableMenuItem(1354, true);
    // This item and 1354 are the downloads, which need no open score; the uploads 1353 and 1355
    // follow s.
    EnableMenuItem(1356, true);
    for (int id : {1353, 1355, 1357, 2054})
        EnableMenuItem(id, s);
    ControlEnableToolBarItem(1357, s);
    UpdateCaption();
}

// The name comes from the score's file, or from the tab when there is no file. A tab text with a
// slash in it is passed over and the name stays empty. Without a focused score the caption is
// cleared and shown as unmodified.
void MainDialog::UpdateCaption()
{
    const MVScore* score = pFocusedView ? pFocusedView->pScore : nullptr;
    if (!score || !pFocusedScoreWindow) {
        SetCaptionDefaultDocument("", false);
        return;
    }
    const char* name = score->szFilePath;
    // A score without a file goes by its tab's text, unless that would
    // read as a path.
    if (!name[0])
        if (const LTab* tab = tabBar.GetTabWithDataTag(reinterpret_cast<unsigned long>(pFocusedScoreWindow)))
            if (!std::strchr(tab->caption, '/'))
                name = tab->caption;
    SetCaptionDefaultDocument(name, !score->bUnmodified);
}

// Sets the items that depend on the score's content, the selection and the undo stack. Calls for a
// view that is not in focus are dropped, because the window's controls show the focused score
// only.
void MainDialog::UpdateControlsFromScore(MVEditorView* view)
{
    if (!view || view != pFocusedView)
        return;
    // Taken over before the test for a score, so these two values follow the view even when it has
    // none.
    nTempoControlValue = view->nTempoControlValue;
    bKeySingleStaffOnlyChecked = view->bKeySingleStaffOnly;
    if (!pFocusedScoreWindow || !view->pScore)
        return;
    // Undo back to the score as it was loaded or made takes the mark away.
    view->RememberUnmodifiedState();
    // The call above has to stay ahead of the reads of bUnmodified below, or the save items and
    // the caption would show a change that an undo has already taken back.
    MVScore& score = *view->pScore;
    // A range past the bars (a stale one after an undo) counts as none.
    const bool b = view->nBarSelectionStart >= 0 && uint32_t(view->nBarSelectionStart) < score.barCount;
    // From here on, b stands for a valid bar range, n for the number of selected nodes and
    // firstPitch for the pitch of the first of them, null when that is not a note head.
    const unsigned n = view->nSelectionCount;
    const MVListableNodeLink* head = view->lstSelection.GetHead();
    MVPitch* firstPitch = MainDialogControlsPitchOf(head);
    MVPitch* selectedPitch = view->GetSelectedPitch();
    // 1.
    const bool copy = view->CanCopy();
    ControlEnableItem(1009, copy);
    ControlEnableItem(1010, copy);
    // 2.
    const bool paste =
        (b && LClipboard::HasCustomFormat(kMVClipboardBarsType)) ||
        (b && view->nBarSelectionStave != -1 && LClipboard::HasCustomFormat(kMVClipboardStaffType)) ||
        ((b || n == 1) && LClipboard::HasCustomFormat(kMVClipboardSelectionType));
    // Each kind of clipboard content needs its own target: whole bars need a bar range, a staff's
    // content needs a bar range limited to one stave, and a copied selection needs a bar range or
    // exactly one selected node.
    ControlEnableItem(1011, paste);
    // 3.
    ControlEnableItem(1017, (n != 0 || (b && copy)) && !view->IsEndBarlineSelected());
    // 4.
    ControlEnableItem(1015, b);
    ControlEnableItem(1064, b);
    // 5.
    const bool names = b || firstPitch;
    EnableMenuItem(1170, names);
    EnableMenuItem(1171, names);
    ControlEnableToolBarItem(2088, names);
    // 6.
    const bool graceSelected = selectedPitch && selectedPitch->note &&
                               selectedPitch->note->GetNoteClassType() == MVNoteClassGraceNote;
    // Stays off for a grace note, also when its pitch is the one selected.
    ControlEnableToolBarItem(2095, selectedPitch && !graceSelected);
    UpdateMoreSymbols(selectedPitch);
    // 7.
    const bool undo = view->commandStack.currentIndex != -1;
    // The index is that of the last command done, -1 when none is. With three commands and index
    // 2, 2 + 1 equals the count and there is nothing to redo; with index 1 there is.
    const bool redo = view->commandStack.currentIndex + 1 != int32_t(view->commandStack.count);
    // An imported score can be saved even when unchanged.
    const bool save = !score.bUnmodified || MVScoreIsImported(score);
    ControlEnableItem(1012, undo);
    ControlEnableCaptionButton(1012, undo);
    ControlEnableItem(1013, redo);
    ControlEnableCaptionButton(1013, redo);
    ControlEnableItem(1004, save);
    ControlEnableCaptionButton(1004, save);
    UpdateCaption();
    // 8.
    int stave = -1;
    // A bar range on one stave decides before the first selected note does. With neither, the
    // stave stays -1 and the items for drums and tablature are off.
    if (b && view->nBarSelectionStave != -1)
        stave = view->nBarSelectionStave;
    else if (firstPitch)
        stave = MainDialogControlsStaveOf(firstPitch);
    const MVStave* current = stave >= 0 ? score.GetStave(uint32_t(stave)) : nullptr;
    const bool drums = current && current->staffType == MVStaffTypePercussion;
    ControlEnableItem(2028, drums);
    ControlEnableItem(2057, drums);
    ControlEnableItem(2081, current && current->staffType == MVStaffTypeTablature);
    const int pitchStave = MainDialogControlsStaveOf(selectedPitch);
    const MVStave* pitchStaff = pitchStave >= 0 ? score.GetStave(uint32_t(pitchStave)) : nullptr;
    // Asks about the selected pitch's own stave, which need not be the one found above, and leaves
    // rests out since they have no notehead to change.
    const bool drumPitch = selectedPitch && !selectedPitch->IsRest() && pitchStaff &&
                           pitchStaff->staffType == MVStaffTypePercussion;
    ControlEnableItem(2039, drumPitch);
    ControlEnableItem(2066, drumPitch);
    if (drumPitch) {
        // The drum kits' own noteheads are not mapped yet: the general
        // image.
        const int image = 486;
        // The image has its own remembered number, as the ribbon is not asked for it;
        // ForgetControlStates sets it to -1 so that it is written again.
        if (image != nDrumNoteheadImage) {
            nDrumNoteheadImage = image;
            ++nControlChanges;
            SetToolBarItemImage(2066, image);
        }
    }
    // 9.
    EnableBeamItems(b || n != 0);
    EnableMenuItem(1162, true);
    // 10.
    const bool keys = MainDialogControlsScoreHasStaff(score, MVStaffTypeStandard, MVStaffTypeStandard);
    // Narrows what EnableControls switched on for every open score: without a standard staff these
    // items go off again. That is why EnableControls has to set its ranges before it calls this
    // method.
    for (int id = 4066; id <= 4080; ++id)
        EnableMenuItem(id, keys);
    CheckMenuItem(1380, view->bKeySingleStaffOnly);
    // 11.
    const int32_t repetitions[] = {score.partLabelRepetition, score.fullLabelRepetition, score.clefRepetition,
                                   score.keyRepetition, score.timeRepetition};
    // Five groups of three consecutive items, in the order of the array above: group 2, mode 1 is
    // 1024 + 6 + 1 = 1031, checked when clefRepetition is 1. Reordering the array would put the
    // checks in the wrong groups.
    for (int group = 0; group < 5; ++group)
        for (int mode = 0; mode < 3; ++mode)
            CheckMenuItem(1024 + group * 3 + mode, repetitions[group] == mode);
    CheckMenuItem(1039, score.pageAlignment == MVPageAlignmentHorizontal);
    CheckMenuItem(1040, score.pageAlignment == MVPageAlignmentVertical);
    // 12.
    const MVBar* one = b && view->nBarSelectionCount == 1 ? score.bars[uint32_t(view->nBarSelectionStart)] : nullptr;
    if (one) {
        const uint32_t i = uint32_t(view->nBarSelectionStart);
        const MVBar* previous = i > 0 ? score.bars[i - 1] : nullptr;
        const MVBar* next = i + 1 < score.barCount ? score.bars[i + 1] : nullptr;
        // A bar is first or last in its system when the neighbour on that side is missing or
        // belongs to another system.
        const bool first = !previous || previous->system != one->system;
        const bool last = !next || next->system != one->system;
        // With systems of bars 0 to 3 and 4 to 7, bar 4 enables 1066, bars 3 and 7 enable 1067,
        // and bars 0 and 5 enable neither. A bar alone in its system counts as first, so 1067
        // stays off for it.
        EnableMenuItem(1066, first && i != 0);
        EnableMenuItem(1067, last && !first);
        EnableMenuItem(1281, true);
        EnableMenuItem(1282, true);
        CheckMenuItem(1281, one->layoutBreak == 1);
        CheckMenuItem(1282, one->layoutBreak == 3 || one->layoutBreak == 4);
    } else {
        // With no bar or several bars selected there is no single bar whose breaks could be shown,
        // so the marks go as well.
        for (int id : {1066, 1067, 1281, 1282}) {
            EnableMenuItem(id, false);
            CheckMenuItem(id, false);
        }
    }
    // 13. Half away from zero.
    const double millimetre = std::trunc(GetBackingScaleFactor() * 72) / 25.4;
    // The divisor is the number of pixels in a millimetre at 72 points to the inch: a backing
    // factor of 2 gives 144 / 25.4, about 5.67, so a view scale of 8.5 reads as 150%. A factor of
    // zero skips the step and avoids the division.
    if (millimetre > 0) {
        const double percent = double(view->GetScale()) * 100 / millimetre;
        const int position = int(std::lround(percent));
        if (position != nZoomPositionShown) {
            nZoomPositionShown = position;
            ++nControlChanges;
            StatusBarSetZoomPosition(position, false);
            // The read-out at the right of the status bar.
            char text[32];
            std::snprintf(text, sizeof text, "Zoom %d%%", position);
            StatusBarSetText(text, kMainDialogZoomStatusPart);
        }
    }
    // 14.
    uint32_t barIndex = b ? uint32_t(view->nBarSelectionStart) : 0;
    // The tempo shown is that of the first selected bar, or of the score's first bar when none is
    // selected. An empty score leaves the tempo controls as they are.
    if (barIndex >= score.barCount)
        barIndex = 0;
    if (barIndex < score.barCount && score.bars[barIndex]) {
        MVBar* bar = score.bars[barIndex];
        // Has to run before the bar's beat unit and tempo are read below.
        score.UpdateBarTiming(bar);
        int beat = 7;
        unsigned dots = 0;
        MainDialogTempoBeatUnit(bar->tempoBeatUnit, beat, dots);
        UpdateTempoControl(MVNoteType(beat), dots, bar->tempo, unsigned(view->nTempoControlValue));
    }
    // 15.
    UpdateActiveVoice(view->GetInputVoice());
    // Only a single selected note head names a voice; anything else gives -1.
    int w = -1;
    if (n == 1 && firstPitch && firstPitch->note)
        if (const MVVoice* voice = firstPitch->note->GetVoice())
            w = int(voice->index);
    // The toolbox gets the new voice and the one shown before, so nToolboxVoiceShown may change
    // only after that call.
    if (w != nToolboxVoiceShown) {
        // The selected note's voice in bold on the note toolbox.
        noteToolbox.UpdateVoice(w, nToolboxVoiceShown);
        nToolboxVoiceShown = w;
    }
    // 16.
    const bool transpose = MainDialogControlsScoreHasStaff(score, MVStaffTypeStandard, MVStaffTypeTablature);
    // One standard or tablature staff is enough; a score with neither, such as one of percussion
    // alone, turns this off.
    ControlEnableItem(1051, transpose);
    // Play and the exports of sound follow the score and the selection.
    EnablePlaybackControls();
}
