/*
 * Edits the strings, frets and pitches of a tuning on a working copy and hands it to the caller's
 * record on OK or on saving under a new preset name. The rows show the first string at the top
 * while the tuning stores the last string first, so the constructor and StoreRows both reverse the
 * order. List edits go through SetRowPitch and count edits through SetStrings, and both rebuild
 * the working copy. A count that cannot be read leaves the copy as it was and starts a timer that
 * shows a tip later. Cancelling therefore leaves the tuning in the record untouched.
 */
#include "app/dialogs/MVTuningWindow.h"

#include <cstdio>
#include <cstring>

#include "app/dialogs/MVChordEditor.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/model/MVPitch.h"
#include "library/core/LCharsets.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LControls.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LInputUpDown.h"
#include "mac/controls/LListView.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

namespace {

// The entry with a null title ends the table.
const LVColDynamicGlobal kMVTuningColumns[] = {
    {"String No.", 14, 0, 0},
    {"Pitch Name", 12, 0, 0},
    {"Semitone", 12, 0, 0},
    {nullptr, 0, 0, 0},
};

// The name column opens a pull-down; the semitone column is typed or
// stepped.
const LVExtCol kMVTuningCellKinds[] = {
    {MVTuningWindow::kColumnName, kLLVColumnPullDown},
    {MVTuningWindow::kColumnSemitone, kLLVColumnSpin},
    {-1, 0},
};

// Digits only, at most 127.
bool MVTuningSemitoneText(const char* text, unsigned& value)
{
    // The limit is tested after each digit, so a long number is refused before it can overflow:
    // 128 grows through 1 and 12 and fails at the third digit. The caller's value changes only on
    // success, and null or empty text fails.
    if (!text || !*text)
        return false;
    unsigned n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(*p - '0');
        if (n > 127)
            return false;
    }
    value = n;
    return true;
}

} // namespace

MVTuningWindow::MVTuningWindow(MVTuningDlg& record, MVEditorPresenter* presenter)
    : m_record(record), m_presenter(presenter), m_entry(record.tuning), m_work(record.tuning)
{
    // A count beyond the array gives no rows instead of reading past it. With six strings, row 0
    // takes tuning index 5 and row 5 takes index 0.
    m_count = m_work.stringCount <= MVStringTuningProps::kMaxStrings ? m_work.stringCount : 0;
    for (int i = 0; i < m_count; ++i)
        m_rows[i] = m_work.GetStringPitch(static_cast<unsigned>(m_count - 1 - i));
    m_known = m_count;
    // Stays empty unless Save As succeeds, so a name here tells the caller that a new preset was
    // asked for.
    m_record.newPresetName[0] = 0;
}

MVTuningWindow::~MVTuningWindow()
{
    TimerDestroy();
}

bool MVTuningWindow::Open(PView* parent)
{
    return OpenBlankNonResizable(parent, MVTuningDlg::kWidth, MVTuningDlg::kHeight);
}

uint8_t MVTuningWindow::RowPitch(int row) const
{
    return row >= 0 && row < m_count ? m_rows[row] : 0;
}

void MVTuningWindow::StoreRows()
{
    // The tuning holds the last string first.
    uint8_t pitches[MVStringTuningProps::kMaxStrings] = {};
    // With six rows, row 0 goes to index 5, the reverse of what the constructor reads.
    for (int i = 0; i < m_count; ++i)
        pitches[m_count - 1 - i] = m_rows[i];
    m_work.SetTuning(static_cast<unsigned>(m_count), pitches);
}

// An invalid row or pitch is ignored. The tuning is rebuilt before the row is shown again, so the
// list and m_work agree.
void MVTuningWindow::SetRowPitch(int row, unsigned pitch)
{
    if (row < 0 || row >= m_count || pitch > 127)
        return;
    m_rows[row] = static_cast<uint8_t>(pitch);
    StoreRows();
    ShowRow(row);
}

void MVTuningWindow::SetStrings(int count)
{
    if (count < 1 || count > MVStringTuningProps::kMaxStrings || count == m_count)
        return;
    // Rows past the count keep their pitches up to m_known, so going from 6 strings to 4 and back
    // to 6 brings the old ones back. Only rows never filled get a pitch, five semitones under the
    // row above: after 40 comes 35, and after 3 comes 0. The very first row starts at 40.
    for (int i = m_known; i < count; ++i) {
        const int below = i > 0 ? m_rows[i - 1] - 5 : 40;
        m_rows[i] = static_cast<uint8_t>(below < 0 ? 0 : below);
    }
    if (count > m_known)
        m_known = count;
    m_count = count;
    StoreRows();
}

void MVTuningWindow::ShowRow(int row)
{
    char name[260];
    MVSemitoneScientificPitchNotation(name, RowPitch(row), m_sharps);
    LVSetColumnString(kListId, row, kColumnName, name);
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(RowPitch(row)));
    LVSetColumnString(kListId, row, kColumnSemitone, number);
}

void MVTuningWindow::FillList()
{
    // Read before the list is cleared, then restored if the row still exists; otherwise the first
    // row is selected.
    const int selected = LVGetCurSel(kListId);
    LVClear(kListId);
    for (int i = 0; i < m_count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", i + 1);
        const int row = LVAddString(kListId, number, -1, static_cast<unsigned long>(i), 0);
        if (row >= 0)
            ShowRow(row);
    }
    LVSetCurSel(kListId, selected >= 0 && selected < m_count ? selected : 0);
}

void MVTuningWindow::InitDialog()
{
    if (m_rootView)
        m_rootView->SetOpaque(true);
    SetCaption("String Tuning Data");
    LStaticFlags left;
    left.nAlign = 0;
    LListFlags flags;
    flags.bSingleSelection = 1;
    AddList(kListId, flags);
    LVInit(kListId, kMVTuningColumns, *this, kMVTuningCellKinds, false);
    LVExtColumnHandlerInitDropDownHandlerFromWindow(*this, kListId, kMVTuningCellKinds);
    LVExtColumnHandlerSetSpinRange(*this, kListId, kColumnSemitone, 0, 127, 1);
    LInputFlags input;
    AddStatic(kStringsLabelId, "Number of Strings:", left);
    AddInputUpDown(kStringsId, input);
    UDInit(kStringsId, kMinStrings, kMaxStrings, 1);
    UDSetInt(kStringsId, m_count);
    AddStatic(kFretsLabelId, "Number of Frets:", left);
    AddInputUpDown(kFretsId, input);
    UDInit(kFretsId, 0, kMaxFrets, 1);
    // A larger fret number is shown as the maximum, while m_work keeps its own value until the
    // field reports a change.
    UDSetInt(kFretsId, m_work.highestFret <= kMaxFrets ? m_work.highestFret : kMaxFrets);
    AddStatic(kAlterationId, "Alteration:", left);
    AddRadioButton(kSharpsId, "Show Sharps");
    AddRadioButton(kFlatsId, "Show Flats");
    SetRadioCheck(kSharpsId, true);
    SetRadioCheck(kFlatsId, false);
    AddCheckBox(kApplyId, "Apply change to the tuning preset as well");
    AddButton(kSaveAsId, "Save Preset As...");
    AddOkCancelHelp();
    if (PView* view = GetControlHandle(kListId))
        view->SetToolTip("Tuning data of the instrument");
    if (PView* view = GetControlHandle(kSaveAsId))
        view->SetToolTip("Save tuning data as preset");
    HandleUDChange(kStringsId, kCmStringsTyped);
    HandleUDChange(kFretsId, kCmFretsTyped);
    FillList();
    LVSetCurSel(kListId, 0);
    EnableControls();
    LayoutControls();
    CenterToParent();
}

void MVTuningWindow::LayoutControls()
{
    const int W = RoundCharWidth(80), H = RoundCharHeight(27);
    const int r = RoundCharHeight(1.23f);
    const int h = RoundCharHeight(0.59f);
    const int g = RoundCharWidth(1.25f);
    const int listWidth = RoundCharWidth(44);
    const int buttons = r + 2 * h;
    // Leaves room for the button row, the check box and the three gaps around the list and the
    // box, so the left column fills H exactly.
    const int listHeight = H - buttons - 3 * h - r;
    MoveControlPixels(kListId, g, h, listWidth, listHeight);
    MoveControlPixels(kApplyId, g, h + listHeight + h, listWidth, r);

    const int x = g + listWidth + g;
    // In character widths, the right column starts at 46.5 and is 32.25 wide, which leaves 15.25
    // for a field beside its label of 17.
    const int inner = W - x - g;
    const int label = RoundCharWidth(17);
    const int field = inner - label;
    int t = h;
    MoveControlPixels(kStringsLabelId, x, t + 2, label, r);
    MoveControlPixels(kStringsId, x + label, t, field, r);
    t += r + h;
    MoveControlPixels(kFretsLabelId, x, t + 2, label, r);
    MoveControlPixels(kFretsId, x + label, t, field, r);
    t += r + h;
    MoveControlPixels(kAlterationId, x, t + 2, label, r);
    MoveControlPixels(kSharpsId, x + label, t, field, r);
    t += r;
    MoveControlPixels(kFlatsId, x + label, t, field, r);

    // Only the sizes matter here; LayoutOkCancelHelp puts the buttons in place. It has to run
    // before the position of Help is read for the save button below.
    MoveControlPixels(kCmOk, 0, 0, RoundCharWidth(12.5f), r);
    MoveControlPixels(kCmCancel, 0, 0, RoundCharWidth(12.5f), r);
    LayoutOkCancelHelp(0, 0, W, H);
    // The save button follows Help at the left of the button row.
    int hx = 0, hy = 0, hw = 0, hh = 0;
    GetControlPixels(kCmHelp, hx, hy, hw, hh);
    const int saveWidth = MeasureButtonWidthPixels(kSaveAsId);
    MoveControlPixels(kSaveAsId, hx + hw + g, hy, saveWidth > RoundCharWidth(18) ? saveWidth : RoundCharWidth(18), r);
    SizeDialogPixels(W, H);
}

void MVTuningWindow::DestroyDialog()
{
    TimerDestroy();
    LVDestroy(kListId);
}

void MVTuningWindow::EnableControls()
{
    // A change can be applied only to a preset that has a name and is not built in.
    EnableControl(kApplyId, !m_record.builtIn && m_record.presetName[0] != 0);
}

// The output is written only when the text is a whole number inside the inclusive range, so
// callers keep their old value on failure.
bool MVTuningWindow::ReadCount(int fieldId, int min, int max, int& value) const
{
    char text[260];
    GetText(fieldId, text, sizeof text);
    long parsed = 0;
    if (!MVParseWholeNumber(text, 1000, parsed) || parsed < min || parsed > max)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void MVTuningWindow::ShowTip(int id, const char* text, const char* title)
{
    std::snprintf(m_tipTitle, sizeof m_tipTitle, "%s", title ? title : "");
    BubbleTipShow(GetBubbleTip(), id, text, 0, title);
}

bool MVTuningWindow::CheckStrings(bool tip)
{
    int value = 0;
    if (ReadCount(kStringsFieldId, kMinStrings, kMaxStrings, value))
        return true;
    if (tip) {
        char message[260];
        std::snprintf(message, sizeof message,
                      "The number of staff lines(strings) should be from %d to %d inclusive", kMinStrings,
                      kMaxStrings);
        ShowTip(kStringsFieldId, message, nullptr);
    }
    return false;
}

bool MVTuningWindow::CheckFrets(bool tip)
{
    int value = 0;
    if (ReadCount(kFretsFieldId, 0, kMaxFrets, value))
        return true;
    if (tip) {
        char message[260];
        // Adding one makes the wording match the inclusive limit: a maximum of 24, for example,
        // would read as less than 25.
        std::snprintf(message, sizeof message, "The number of frets should be less than %d", kMaxFrets + 1);
        ShowTip(kFretsFieldId, message, nullptr);
    }
    return false;
}

void MVTuningWindow::EvTimer(int id)
{
    // The checks read the text fields, so a tick without a valid window does nothing.
    if (!IsWindowValid())
        return;
    if (id == kStringsTimer)
        CheckStrings(true);
    else if (id == kFretsTimer)
        CheckFrets(true);
    else
        return;
    // Checked again every period while the window lives.
    TimerSet(id, kCheckDelay);
}

void MVTuningWindow::Command(int id, int extra)
{
    switch (id) {
    case kCmStringsTyped: {
        int value = 0;
        if (!ReadCount(kStringsFieldId, kMinStrings, kMaxStrings, value)) {
            // A half-typed number gets no tip straight away; the delayed check complains only if
            // the field is still wrong by then. The rows and m_work stay as they were.
            TimerSet(kStringsTimer, kCheckDelay);
            return;
        }
        BubbleTipHide();
        SetStrings(value);
        FillList();
        return;
    }
    case kCmFretsTyped: {
        int value = 0;
        if (!ReadCount(kFretsFieldId, 0, kMaxFrets, value)) {
            TimerSet(kFretsTimer, kCheckDelay);
            return;
        }
        BubbleTipHide();
        // Frets do not appear in the list, so nothing has to be filled again.
        m_work.highestFret = static_cast<uint8_t>(value);
        return;
    }
    case kSharpsId:
    case kFlatsId: {
        const bool sharps = id == kSharpsId;
        SetRadioCheck(kSharpsId, sharps);
        SetRadioCheck(kFlatsId, !sharps);
        // Only the spelling of the names changes, not the pitches, so the list is rebuilt just
        // when the choice differs.
        if (sharps != m_sharps) {
            m_sharps = sharps;
            FillList();
        }
        return;
    }
    case kSaveAsId: {
        // Cleared first so that an attempt given up on leaves no name behind. Both fields are then
        // checked because m_work may still hold an older count than the one on screen.
        m_record.newPresetName[0] = 0;
        if (!CheckStrings(true) || !CheckFrets(true))
            return;
        char name[MVTuningDlg::kNameSize] = {};
        if (!RequestTuningPresetName(name, sizeof name, "Input Tuning Preset Name"))
            return;
        std::snprintf(m_record.newPresetName, sizeof m_record.newPresetName, "%s", name);
        m_record.tuning = m_work;
        // The tuning goes into the new preset only, whatever the apply box says.
        m_record.updatePreset = false;
        Close(kCmOk);
        return;
    }
    default:
        LDialog::Command(id, extra);
    }
}

// Asks for a name through the presenter and copies it out only once it is accepted. A null
// presenter, a cancelled request, an empty name or the current preset's own name ends the attempt
// with false.
bool MVTuningWindow::RequestTuningPresetName(char* name, unsigned size, const char* prompt)
{
    if (!m_presenter || size == 0)
        return false;
    MVRequestName request;
    request.title = prompt;
    request.prompt = "The name will help you to know the specific tuning data.";
    request.limit = MVRequestName::kNameSize - 1;
    std::snprintf(request.name, sizeof request.name, "%s", m_record.presetName);
    MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
    // Asked again after a name that is taken, until one is given or the
    // user gives up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!m_presenter->RequestName(request))
            return false;
        request.name[sizeof request.name - 1] = 0;
        if (!request.name[0])
            return false;
        // Tested before the search for taken names, so the current preset's name gets its own
        // message and no second try.
        if (m_record.presetName[0] && std::strcmp(request.name, m_record.presetName) == 0) {
            MVEditorAlert alert;
            alert.title = "Unchanged Tuning Name";
            alert.text = "Please input a name different from the current tuning preset.";
            alert.buttons[0] = "OK";
            m_presenter->Alert(alert);
            return false;
        }
        bool builtIn = false;
        if (presets.FindPreset(request.name, builtIn)) {
            // A user preset of the name would be kept as it is while the
            // staff took its name: taken names are refused alike.
            MVEditorAlert alert;
            alert.title = "Duplicate Name";
            alert.text = "A tuning preset of this name exists already.";
            alert.buttons[0] = "Try Another Name";
            alert.buttons[1] = "Cancel";
            // Button 0 is the one that tries again, so any other answer gives up.
            if (m_presenter->Alert(alert) != 0)
                return false;
            continue;
        }
        utf8strlcpy(name, request.name, size);
        return true;
    }
    return false;
}

bool MVTuningWindow::CmOk()
{
    const bool strings = CheckStrings(true);
    if (!strings || !CheckFrets(true))
        return false;
    // A ticked box counts only while it is enabled. An unchanged tuning is refused only when it
    // should be applied to the preset; without that, OK accepts it as it is.
    const bool apply = GetCheck(kApplyId) && IsControlEnabled(kApplyId);
    if (apply && m_work == m_entry) {
        ShowTip(kApplyId, "The tuning properties are not changed.", "Nothing to save");
        return false;
    }
    m_record.updatePreset = apply;
    m_record.tuning = m_work;
    return true;
}

void MVTuningWindow::CmHelp()
{
    LOpenHelpPage(m_rootView, "tuning");
}

void MVTuningWindow::EvLVDropDownInitData(int list, int column, int row)
{
    if (list != kListId || column != kColumnName || row < 0 || row >= m_count)
        return;
    // The names are added from 0 upwards without gaps, because the selection handler takes the
    // item's position as the pitch. Leaving one out would shift the pitches after it.
    for (int n = 0; n < kNamedPitches; ++n) {
        char name[260];
        MVSemitoneScientificPitchNotation(name, static_cast<uint32_t>(n), m_sharps);
        LVDropDownAddString(name);
    }
}

void MVTuningWindow::EvLVDropDownSelectionChanged(int list, int row, int column, int item, const char*)
{
    if (list != kListId || column != kColumnName || item < 0 || item >= kNamedPitches)
        return;
    SetRowPitch(row, static_cast<unsigned>(item));
}

bool MVTuningWindow::EvLVEditLostFocus(int list, int row, int column, const char* text, PView*)
{
    return TakeSemitoneText(list, row, column, text);
}

bool MVTuningWindow::EvLVEditTextChanged(int list, int row, int column, const char* text)
{
    return TakeSemitoneText(list, row, column, text);
}

// Both typing and leaving the cell come here. Text equal to the cell's is accepted without a
// write, which spares the second call after a good edit, and text that is not a number from 0 to
// 127 is refused with the row unchanged.
bool MVTuningWindow::TakeSemitoneText(int list, int row, int column, const char* text)
{
    if (list != kListId || column != kColumnSemitone || row < 0 || row >= m_count)
        return false;
    char current[kLListTextBytes];
    LVGetColumnString(kListId, row, kColumnSemitone, current);
    if (text && std::strcmp(text, current) == 0)
        return true;
    unsigned pitch = 0;
    if (!MVTuningSemitoneText(text, pitch))
        return false;
    SetRowPitch(row, pitch);
    return true;
}

bool MVScoreDialogsPresenter::Present(MVTuningDlg& dialog)
{
    // Passing the presenter along lets the window ask for a preset name and show alerts while it
    // is open.
    MVTuningWindow window(dialog, this);
    return window.Open(m_parent);
}
