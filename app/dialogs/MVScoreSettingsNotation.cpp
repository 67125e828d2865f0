/*
 * Edits the tempo, the time signature and the note name default of the score's first bar and turns
 * each change into a command for the editor view. Tempo edits from the BPM field and the beat list
 * wait in m_pending until a timer fires, while the tempo mark box applies at once and replaces
 * what is waiting. Time signatures go out directly, with one extra list item for a meter that is
 * not among the fixed ones. UpdateFromScore fills the controls back from the score, and m_updating
 * keeps the BPM text it writes from being taken for typing.
 */
#include "app/dialogs/MVScoreSettingsNotation.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/commands/MVCellMarkCommands.h"
#include "app/commands/MVCommand.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/dialogs/MVDialogHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "mac/controls/LTextControls.h"

namespace {

// ReadTempo, ClampBpm and the field's own range share these bounds. The tip text below spells out
// 5 and 280 again, so it has to change with them.
constexpr int kMVNotationTabMinBpm = 5;
constexpr int kMVNotationTabMaxBpm = 280;
// Seven plain values, then the same seven dotted. InitDialog computes each item's beat unit from
// its position, so the order must stay.
const char* const kMVNotationTabBeats[14] = {"Whole Note",        "Half Note",         "Quarter Note",
                                      "Eighth Note",       "16th Note",         "32nd Note",
                                      "64th Note",         "Dotted Whole Note", "Dotted Half Note",
                                      "Dotted Quarter Note", "Dotted Eighth Note", "Dotted 16th Note",
                                      "Dotted 32nd Note",  "Dotted 64th Note"};
// The order is relied on elsewhere: the first eight match the fixed table in
// ChangeInitialTimeSignature, and UpdateFromScore selects 5, 6 and 7 by number. "Custom..." must
// stay last, since it is recognised by being the last item.
const char* const kMVNotationTabTimes[] = {"4/4",         "3/4",      "2/4",       "2/2",       "6/8",
                                    "Common Time", "Cut Time", "Free Time", "Custom...", nullptr};
const char* const kMVNotationTabBpmTip = "Please enter a valid BPM between 5 and 280";

} // namespace

MVScoreNotationPanel::MVScoreNotationPanel(MVDialogHost* main, MVEditorView* view)
    : LEmbeddedWindow(false, false, false), m_main(main), m_view(view)
{
}

// A command still waiting here is dropped, not run; DestroyDialog is the place that applies it.
MVScoreNotationPanel::~MVScoreNotationPanel()
{
    TimerDestroy();
    delete m_pending;
}

MVScore* MVScoreNotationPanel::Score() const { return m_view ? m_view->pScore : nullptr; }

void MVScoreNotationPanel::SetEditor(MVEditorView* view)
{
    // The waiting command was built for the old view's score, so it runs there before m_view
    // changes. Setting the same view again leaves the timer and the command alone.
    if (view != m_view) {
        TimerReset(kTimerTempo);
        RunPending();
    }
    m_view = view;
}

void MVScoreNotationPanel::RunPending()
{
    // The member is cleared before the command runs, so a nested call finds nothing to run twice.
    // DoCommand takes the command over; without a view it is deleted here.
    MVCommand* command = m_pending;
    m_pending = nullptr;
    if (!command)
        return;
    if (m_view)
        m_view->DoCommand(command);
    else
        delete command;
}

void MVScoreNotationPanel::InitDialog()
{
    // Painted like the window, not cleared through to it.
    if (m_rootView)
        m_rootView->SetOpaque(true);
    CoolButtonContainerInit(*this);
    AddGroup(kTempoGroupId, "Initial Tempo");
    AddStatic(kBeatLabelId, "Beat Duration:");
    AddPullDownList(kBeatListId);
    // Item data is the beat unit, with a whole note as 256: a quarter is 256 >> 2 = 64 and a 64th
    // is 4.
    for (int i = 0; i < 7; ++i)
        PDLAddString(kBeatListId, kMVNotationTabBeats[i], 256ul >> i);
    // A dot adds half the value: the dotted quarter is 64 + 32 = 96, the dotted 64th 4 + 2 = 6.
    for (int i = 0; i < 7; ++i)
        PDLAddString(kBeatListId, kMVNotationTabBeats[7 + i], (256ul >> i) + (128ul >> i));
    HandlePDLSelChange(kBeatListId, kCmBeatChanged);
    AddStatic(kBpmLabelId, "BPM:");
    AddInputUpDown(kBpmId, LInputFlags{});
    UDInit(kBpmId, kMVNotationTabMinBpm, kMVNotationTabMaxBpm, 1);
    HandleCBTextChange(kBpmId + 1, kCmBpmChanged);
    HandleEditTextFocusSet(kBpmId + 1, kCmBpmFocusSet);
    HandleCBEditTextFocusLost(kBpmId + 1, kCmBpmFocusLost);
    AddCheckBox(kTempoMarkId, "Tempo mark on the 1st measure");
    AddGroup(kTimeGroupId, "Time Signature");
    AddStatic(kTimeLabelId, "Initial:");
    AddPullDownList(kTimeListId);
    PDLFill(kTimeListId, kMVNotationTabTimes);
    PDLSetItemData(kTimeListId, kCustomIndex, 0);
    HandlePDLSelChange(kTimeListId, kCmTimeChanged);
    AddCheckBox(kNoteNamesId, "Show note name as default");
    UpdateFromScore();
}

void MVScoreNotationPanel::DestroyDialog()
{
    // The timer goes first, so it cannot fire into a panel that is being taken down.
    TimerDestroy();
    // A tempo typed just before closing still applies.
    RunPending();
    HideTip();
    CoolButtonContainerDestroy(*this);
}

void MVScoreNotationPanel::LayoutControls(int x, int y, int w, int h)
{
    (void)h;
    const int inset = RoundCharWidth(1.5f);
    const int row = RoundCharHeight(1.9f);
    const int left = x + inset, width = w - 2 * inset;
    // With x 0, w 420 and an inset of 10, the group is 400 wide from 10, the label column 160, and
    // the fields run from 180 to 400, one inset short of the group's right edge.
    const int labelWidth = width * 2 / 5, fieldX = left + labelWidth + inset, fieldW = width - labelWidth - 2 * inset;
    int top = y + row / 2;
    MoveControlPixels(kTempoGroupId, left, top, width, row * 4);
    top += row;
    MoveControlPixels(kBeatLabelId, left + inset, top + 2, labelWidth, row - 4);
    MoveControlPixels(kBeatListId, fieldX, top, fieldW, row - 4);
    top += row;
    MoveControlPixels(kBpmLabelId, left + inset, top + 2, labelWidth, row - 4);
    MoveControlPixels(kBpmId, fieldX, top, int(90 * GetBackingScaleFactor()), row - 4);
    top += row;
    // The whole row: its caption is longer than the field column.
    MoveControlPixels(kTempoMarkId, left + inset, top, width - 2 * inset, row - 4);
    top += row + row / 2;
    MoveControlPixels(kTimeGroupId, left, top, width, row * 2);
    top += row;
    MoveControlPixels(kTimeLabelId, left + inset, top + 2, labelWidth, row - 4);
    MoveControlPixels(kTimeListId, fieldX, top, fieldW, row - 4);
    top += row + row / 2;
    MoveControlPixels(kNoteNamesId, left, top, width, row - 4);
}

void MVScoreNotationPanel::EnableControls()
{
    const bool on = m_view != nullptr;
    const int ids[] = {kBeatListId, kBpmId, kTempoMarkId, kNoteNamesId};
    for (int id : ids)
        EnableControl(id, on);
}

void MVScoreNotationPanel::UpdateFromScore()
{
    const MVScore* score = Score();
    const MVBar* bar = score ? score->GetBar(0) : nullptr;
    if (!score)
        return;
    if (bar) {
        // Each pass tests a plain value and its dotted partner seven items on: a unit of 96
        // matches at i = 2 as item 9. A unit in neither half leaves the selection as it was.
        for (int i = 0; i < 7; ++i) {
            if (PDLGetItemData(kBeatListId, i) == bar->tempoBeatUnit) {
                PDLSetCurSel(kBeatListId, i);
                break;
            }
            if (PDLGetItemData(kBeatListId, i + 7) == bar->tempoBeatUnit) {
                PDLSetCurSel(kBeatListId, i + 7);
                break;
            }
        }
        // Writing the field can raise the text change command; the flag keeps Command from
        // starting a deferred tempo edit for a value that came from the score.
        m_updating = true;
        UDSetInt(kBpmId, int(bar->tempo));
        m_updating = false;
        SetCheck(kTempoMarkId, bar->bTempoMark);
        const MVTimeSignature& time = bar->timeSignature;
        switch (time.form) {
        case MVTimeCommon: PDLSetCurSel(kTimeListId, 5); break;
        case MVTimeCut: PDLSetCurSel(kTimeListId, 6); break;
        case MVTimeFree: PDLSetCurSel(kTimeListId, 7); break;
        default: UpdateCustomizedTimeSignatureItem(time.beats, time.beatUnit); break;
        }
    }
    SetCheck(kNoteNamesId, score->bShowPitchNames);
}

// Selects the item for a numeric meter, adding one if the list has none. 6/8 is found by its text,
// while 7/8 is inserted just before "Custom...".
void MVScoreNotationPanel::UpdateCustomizedTimeSignatureItem(uint32_t beats, uint32_t beatUnit)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u", beats, beatUnit);
    const int found = PDLFindString(kTimeListId, text);
    if (found >= 0) {
        PDLSetCurSel(kTimeListId, found);
        return;
    }
    // Beats in the upper bits, beat unit in the lower 16: 7/8 becomes 7 * 65536 + 8 = 458760.
    // ChangeInitialTimeSignature unpacks it the same way.
    const unsigned long data = (static_cast<unsigned long>(beats) << 16) | beatUnit;
    // More items than the fixed list means an earlier custom meter is in place. It is removed
    // first, so the list holds at most one.
    if (PDLGetCount(kTimeListId) > kCustomIndex + 1) {
        if (PDLGetItemData(kTimeListId, kCustomIndex) == data)
            return;
        PDLDeleteItem(kTimeListId, kCustomIndex);
    }
    PDLSetCurSel(kTimeListId, 0);
    PDLInsertString(kTimeListId, kCustomIndex, text);
    PDLSetItemData(kTimeListId, kCustomIndex, data);
    PDLSetCurSel(kTimeListId, kCustomIndex);
}

void MVScoreNotationPanel::HideTip()
{
    m_tipText[0] = 0;
    BubbleTipHide();
}

// The value is read unclamped so that 300 is seen as out of range and not as 280. On false, bpm is
// left untouched, but beat is set; it falls back to 64, a quarter, when nothing is selected.
bool MVScoreNotationPanel::ReadTempo(unsigned& bpm, unsigned& beat) const
{
    const int sel = PDLGetCurSel(kBeatListId);
    beat = sel >= 0 ? unsigned(PDLGetItemData(kBeatListId, sel)) : 64;
    const int value = UDGetIntUnclamped(kBpmId);
    if (value < kMVNotationTabMinBpm || value > kMVNotationTabMaxBpm)
        return false;
    bpm = unsigned(value);
    return true;
}

// Returns null when there is no first bar, when tempo, beat and mark already match the score, or
// when allocation fails. The caller owns the result until it passes it to DoCommand.
MVCommand* MVScoreNotationPanel::BuildTempoCommand(unsigned bpm, unsigned beat)
{
    MVScore* score = Score();
    const MVBar* bar = score ? score->GetBar(0) : nullptr;
    if (!bar)
        return nullptr;
    const bool mark = GetCheck(kTempoMarkId);
    if (bpm == bar->tempo && beat == bar->tempoBeatUnit && mark == bar->bTempoMark)
        return nullptr;
    // A plain tempo change keeps the bar's own display flag, so a hidden mark stays hidden; only
    // toggling the box makes the display follow it.
    const bool shown = mark == bar->bTempoMark ? bar->bShowTempoMark : mark;
    return new (std::nothrow)
        MVSetMetronomeCommand(score, 0, bpm, beat, mark, shown, bar->bShowTempoText, nullptr);
}

void MVScoreNotationPanel::TempoDeferred()
{
    // A value passed on the way here ("30" while typing "300", "12" while
    // typing the score's own "120") is no longer what the field asks for.
    delete m_pending;
    m_pending = nullptr;
    unsigned bpm = 0, beat = 0;
    if (!ReadTempo(bpm, beat)) {
        // An unusable value still starts the timer: EvTimer then corrects the field, which gives
        // time to type on from "1" to "120".
        TimerSet(kTimerTempo, kTempoDelayMs);
        return;
    }
    MVCommand* command = BuildTempoCommand(bpm, beat);
    if (!command)
        return;
    TimerSet(kTimerTempo, kTempoDelayMs);
    m_pending = command;
}

// Call this only for a value outside the range: below 5 becomes 5, and anything else becomes 280.
// So 3 gives 5 and 300 gives 280.
void MVScoreNotationPanel::ClampBpm()
{
    const int value = UDGetIntUnclamped(kBpmId);
    m_updating = true;
    UDSetInt(kBpmId, value < kMVNotationTabMinBpm ? kMVNotationTabMinBpm : kMVNotationTabMaxBpm);
    m_updating = false;
    // The text is kept even when the window is not visible and no bubble appears.
    std::snprintf(m_tipText, sizeof m_tipText, "%s", kMVNotationTabBpmTip);
    if (IsWindowVisible())
        BubbleTipShow(GetBubbleTip(), kBpmId, kMVNotationTabBpmTip, 0, nullptr);
}

void MVScoreNotationPanel::TempoImmediate()
{
    unsigned bpm = 0, beat = 0;
    if (!ReadTempo(bpm, beat)) {
        ClampBpm();
        return;
    }
    MVCommand* command = BuildTempoCommand(bpm, beat);
    if (!command)
        return;
    // The new command carries tempo, beat and mark together, so it covers the waiting one, which
    // would otherwise run later with the old mark.
    TimerReset(kTimerTempo);
    delete m_pending;
    m_pending = nullptr;
    m_view->DoCommand(command);
    HideTip();
}

void MVScoreNotationPanel::EvTimer(int id)
{
    if (id != kTimerTempo)
        return;
    // Stopped at once, so one edit leads to one firing. The field is read again because the
    // waiting command is missing when the last text was out of range.
    TimerReset(id);
    unsigned bpm = 0, beat = 0;
    if (!ReadTempo(bpm, beat)) {
        ClampBpm();
        return;
    }
    HideTip();
    RunPending();
}

void MVScoreNotationPanel::ChangeTimeSignature(int32_t form, uint32_t beats, uint32_t beatUnit)
{
    MVScore* score = Score();
    MVBar* bar = score ? score->GetBar(0) : nullptr;
    if (!bar)
        return;
    MVTimeSignature signature;
    signature.form = form;
    signature.beats = beats;
    signature.beatUnit = beatUnit;
    // The view may return no command, in which case the score is left alone. m_view cannot be null
    // here, as the bar was reached through it.
    if (MVCommand* command = m_view->CreateChangeTimeSignatureCommand(bar, signature))
        m_view->DoCommand(command);
}

void MVScoreNotationPanel::ChangeInitialTimeSignature()
{
    MVScore* score = Score();
    MVBar* bar = score ? score->GetBar(0) : nullptr;
    if (!bar)
        return;
    const int sel = PDLGetCurSel(kTimeListId);
    struct Fixed {
        int32_t form;
        uint32_t beats, unit;
    };
    static const Fixed fixed[8] = {{MVTimeNumbers, 4, 4}, {MVTimeNumbers, 3, 4}, {MVTimeNumbers, 2, 4},
                                   {MVTimeNumbers, 2, 2}, {MVTimeNumbers, 6, 8}, {MVTimeCommon, 4, 4},
                                   {MVTimeCut, 2, 2},     {MVTimeFree, 4, 4}};
    if (sel < 0)
        return;
    if (sel < 8) {
        ChangeTimeSignature(fixed[sel].form, fixed[sel].beats, fixed[sel].unit);
        return;
    }
    // Compared with the count and not a fixed index, because an inserted custom meter pushes
    // "Custom..." down by one.
    if (sel == PDLGetCount(kTimeListId) - 1) {
        MVTimeSignatureDialog dialog;
        dialog.beats = bar->timeSignature.beats;
        dialog.beatUnit = bar->timeSignature.beatUnit;
        if (!dialog.Open(m_view->pPresenter)) {
            // The dialog was not confirmed, so the list goes back from "Custom..." to the meter
            // the score still has.
            UpdateFromScore();
            return;
        }
        UpdateCustomizedTimeSignatureItem(dialog.beats, dialog.beatUnit);
        ChangeTimeSignature(MVTimeNumbers, dialog.beats, dialog.beatUnit);
        return;
    }
    // What is left is the inserted custom meter: 458760 gives 7 beats from the upper bits and unit
    // 8 from the lower 16. Zero would carry no meter and is taken as 4/4.
    const unsigned long data = PDLGetItemData(kTimeListId, sel);
    if (data == 0)
        ChangeTimeSignature(MVTimeNumbers, 4, 4);
    else
        ChangeTimeSignature(MVTimeNumbers, uint32_t(data >> 16), uint32_t(data & 0xffff));
}

void MVScoreNotationPanel::Command(int id, int extra)
{
    // The handlers below use m_view and m_main without checking them, so this test has to come
    // first.
    if (!m_view || !m_main || !Score()) {
        LEmbeddedWindow::Command(id, extra);
        return;
    }
    switch (id) {
    case kCmBpmChanged:
        if (!m_updating)
            TempoDeferred();
        return;
    case kCmBeatChanged: TempoDeferred(); return;
    case kTempoMarkId: TempoImmediate(); return;
    // Key handling in the main window is suspended while the BPM field has the focus; the focus
    // lost command must follow to turn it on again.
    case kCmBpmFocusSet: m_main->SuspendKeyHandling(true); return;
    case kCmBpmFocusLost: m_main->SuspendKeyHandling(false); return;
    case kCmTimeChanged: ChangeInitialTimeSignature(); return;
    case kNoteNamesId: m_view->SetDefaultPitchNameDisplay(GetCheck(kNoteNamesId)); return;
    default: LEmbeddedWindow::Command(id, extra); return;
    }
}
