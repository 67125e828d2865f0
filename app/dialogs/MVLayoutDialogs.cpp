/*
 * Connects plain dialog records with the windows that edit them. InitDialog turns a record into
 * control contents, and CmOk reads the controls back, checks them and writes the record only once
 * the input is accepted. The spacing records hold millimetres, so inches exist only between those
 * two steps, and limits are compared in millimetres. Each Present overload pairs a record with its
 * window class and the generator that lays out the controls. The generator and the class must
 * agree on control ids, because InitDialog and CmOk find the controls by id alone.
 */
#include "app/dialogs/MVLayoutDialogs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/dialogs/MVAutoLayoutOptionDialog.h"
#include "app/dialogs/MVChordEditor.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "library/core/LSettings.h"
#include "library/core/LSystem.h"
#include "mac/controls/LControls.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

namespace {

constexpr double kMVLayoutMillimetresPerInch = 25.4;

bool MVLayoutInches()
{
    // Every unit code other than 1 counts as millimetres. The unit is asked for again on each
    // call, so the label, the shown value and the value read by CmOk agree only while the setting
    // stays the same.
    return LUnitsGetMeasurementUnit() == 1;
}

const char* MVLayoutUnitName()
{
    return MVLayoutInches() ? "in" : "mm";
}

// The label's final ":" becomes " (unit):".
void MVLayoutUnitLabel(LDialog& dialog, int id)
{
    // Meant to run once per label: "Staff Spacing:" becomes "Staff Spacing (mm):", and a second
    // run would add the unit again. A text without a final colon gets the unit and a colon as
    // well.
    char text[260];
    dialog.GetStaticText(id, text);
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == ':')
        text[--n] = 0;
    char label[300];
    std::snprintf(label, sizeof label, "%s (%s):", text, MVLayoutUnitName());
    dialog.SetStaticText(id, label);
}

void MVLayoutDecimalInit(LDialog& dialog, LDecimalInputControl& control, int id, double value)
{
    control.Init(dialog, id);
    control.SetDecimalFormat(dialog, 2);
    control.SetMinValue(0);
    // The range is in the shown unit, so 999 allows 999 mm or 999 in, depending on the locale.
    control.SetMaxValue(999);
    control.SetStep(0.1);
    control.SetValue(dialog, value);
}

// The typed value in millimetres, within the field's range; false for a
// text that is no number.
bool MVLayoutReadMillimetres(LDialog& dialog, const LDecimalInputControl& control, int id, float& millimetres)
{
    char text[260];
    // The text part of the number control has the id after the control's own, while the tip is
    // tied to the control itself. On a failed parse the caller's millimetres stay untouched.
    dialog.GetText(id + 1, text, sizeof text);
    double value = 0;
    if (!MVParseDecimal(text, value)) {
        dialog.BubbleTipShow(dialog.GetBubbleTip(), id, "You can only type a number here.", 0, nullptr);
        return false;
    }
    // The cap is applied before the conversion because the control's range is in the shown unit.
    // In inches, 1200 is first cut to 999 and then becomes 25374.6 mm.
    if (value > control.GetMaxValue())
        value = control.GetMaxValue();
    millimetres = static_cast<float>(MVLayoutInches() ? value * kMVLayoutMillimetresPerInch : value);
    return true;
}

} // namespace

// ---- Generators

void DlgGendlgAUTO_LAYOUT_OPTION(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVAutoLayoutOptionDlg::kLabelId, "Maximum Measures per Line:", left, x + 18, y + 16, 214, 21);
    dialog.AddInputUpDown(MVAutoLayoutOptionDlg::kCountId, LInputFlags{}, x + 240, y + 14, 222);
    MVDialogButtonRow(dialog, x, y, 46, isDialog);
}

void DlgGendlgSTAVESPACING(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVStaveSpaceDlg::kLabelId, "Staff Spacing:", left, x + 18, y + 16, 214, 21);
    dialog.AddInputUpDown(MVStaveSpaceDlg::kValueId, LInputFlags{}, x + 240, y + 14, 222);
    dialog.AddCheckBox(MVStaveSpaceDlg::kAllId, "Apply to all systems", x + 240, y + 44, 222, 21);
    // The button row is given 72 here instead of 46 because the check box reaches down to y + 65.
    MVDialogButtonRow(dialog, x, y, 72, isDialog);
}

void DlgGendlgSYSTEMSPACING(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVSystemSpaceDlg::kLabelId, "System Spacing:", left, x + 18, y + 16, 214, 21);
    dialog.AddInputUpDown(MVSystemSpaceDlg::kValueId, LInputFlags{}, x + 240, y + 14, 222);
    MVDialogButtonRow(dialog, x, y, 46, isDialog);
}

// ---- Automatic layout

void MVAutoLayoutMeasureLimits(float pageWidth, float staveHeight, int& maximum, int& proposed)
{
    // Set before the checks so that the early return below still gives the caller two usable
    // counts.
    maximum = proposed = 1;
    // No stave height (or none that is a number) leaves one bar a line
    // rather than a division by zero.
    if (!(staveHeight > 0) || !std::isfinite(staveHeight) || !std::isfinite(pageWidth))
        return;
    // A page 210 wide with a stave height of 6.5 gives 182 / 6.5 = 28 stave heights. That makes at
    // most 28 / 1.225 = 22 measures and proposes 28 / 5.2 = 5, before the cap. The proposal cannot
    // exceed the maximum, since its divisor is the larger one.
    const double usable = (static_cast<double>(pageWidth) - 28.0) / staveHeight;
    const double most = usable / 1.225, some = usable / 5.2;
    const double cap = MVAutoLayoutOptionDialog::kMaxMeasures;
    // The cap is applied while the number is still a double, because converting a double too large
    // for an int is undefined. A page narrower than the 28 taken off gives a negative quotient and
    // ends up as 1.
    maximum = most < 2 ? 1 : static_cast<int>(most > cap ? cap : most);
    proposed = some < 2 ? 1 : static_cast<int>(some > cap ? cap : some);
}

bool MVAutoLayoutOptionDialog::Open(MVEditorPresenter* presenter)
{
    if (!presenter || !presenter->Present(*this))
        return false;
    // An accepted dialog is not enough: the record's value must also lie between 1 and
    // kMaxMeasures.
    return value > 0 && value <= kMaxMeasures;
}

MVAutoLayoutOptionDlg::MVAutoLayoutOptionDlg(MVAutoLayoutOptionDialog& record) : m_record(record)
{
    int proposed = 1;
    MVAutoLayoutMeasureLimits(record.pageWidth, record.staveHeight, m_maximum, proposed);
    // The stored count wins over the proposal, which is only the fallback. Zero and negative
    // settings become 1, and a count too large for this page is lowered: 8 stored with a maximum
    // of 5 opens at 5. The setting itself changes only in CmOk.
    int stored = LUserSettingGet<int>("Settings", "AutoLayoutMaxMeasure", proposed);
    if (stored < 2)
        stored = 1;
    m_measures = stored > m_maximum ? m_maximum : stored;
}

void MVAutoLayoutOptionDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVAutoLayoutOptionDialog::kCaption);
    UDInit(kCountId, 1, m_maximum, 1);
    UDSetInt(kCountId, m_measures);
    CenterToParent();
}

bool MVAutoLayoutOptionDlg::CmOk()
{
    char text[260];
    GetText(kCountId + 1, text, sizeof text);
    long value = 0;
    // The limit is this page's maximum, not kMaxMeasures. A refusal leaves both the record and the
    // stored setting as they were.
    if (!MVParseWholeNumber(text, m_maximum, value) || value < 1) {
        char message[260];
        std::snprintf(message, sizeof message, "Please specify expected measures for systems between 1 and %d",
                      m_maximum);
        BubbleTipShow(GetBubbleTip(), kCountId, message, 0, nullptr);
        return false;
    }
    m_measures = static_cast<int>(value);
    m_record.value = m_measures;
    char number[32];
    std::snprintf(number, sizeof number, "%d", m_measures);
    LUserSettingSetString("Settings", "AutoLayoutMaxMeasure", number);
    return true;
}

void MVAutoLayoutOptionDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "autolayout");
}

bool MVScoreDialogsPresenter::Present(MVAutoLayoutOptionDialog& dialog)
{
    return MVOpenGenerated<MVAutoLayoutOptionDlg>(dialog, m_parent, &DlgGendlgAUTO_LAYOUT_OPTION);
}

// ---- Staff spacing

void MVStaveSpaceDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVStaveSpaceDialog::kCaption);
    MVLayoutUnitLabel(*this, kLabelId);
    const double shown = MVLayoutInches() ? m_record.distance / kMVLayoutMillimetresPerInch : m_record.distance;
    MVLayoutDecimalInit(*this, m_value, kValueId, shown);
    SetCheck(kAllId, m_record.applyToAll);
    CenterToParent();
}

bool MVStaveSpaceDlg::CmOk()
{
    float value = 0;
    if (!MVLayoutReadMillimetres(*this, m_value, kValueId, value))
        return false;
    const bool all = GetCheck(kAllId);
    // The check box decides which limit applies, so it is read together with the value: a distance
    // fit for one staff may be too much for all systems.
    const float limit = all ? m_record.globalMax : m_record.staveMax;
    if (value > limit) {
        const double shown = MVLayoutInches() ? limit / kMVLayoutMillimetresPerInch : limit;
        char message[260];
        std::snprintf(message, sizeof message, "%s %0.2f%s", "Cannot be greater than", shown, MVLayoutUnitName());
        // The title is kept in a member, so GetTipTitle can still return it after this method has
        // ended.
        std::snprintf(m_tipTitle, sizeof m_tipTitle, "%s", "Invalid Value Entered");
        BubbleTipShow(GetBubbleTip(), kValueId, message, 0, m_tipTitle);
        return false;
    }
    m_record.distance = value;
    m_record.applyToAll = all;
    return true;
}

void MVStaveSpaceDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "stavespacing");
}

bool MVScoreDialogsPresenter::Present(MVStaveSpaceDialog& dialog)
{
    return MVOpenGenerated<MVStaveSpaceDlg>(dialog, m_parent, &DlgGendlgSTAVESPACING);
}

// ---- System spacing

void MVSystemSpaceDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVSystemSpaceDialog::kCaption);
    MVLayoutUnitLabel(*this, kLabelId);
    double shown = m_record.distance;
    if (MVLayoutInches())
        shown = std::ceil(m_record.distance / kMVLayoutMillimetresPerInch * 100.0) / 100.0;
    MVLayoutDecimalInit(*this, m_value, kValueId, shown);
    CenterToParent();
}

bool MVSystemSpaceDlg::CmOk()
{
    float value = 0;
    if (!MVLayoutReadMillimetres(*this, m_value, kValueId, value))
        return false;
    // Closer than the smallest spacing the systems would overlap; the
    // editor would drop such a value without a word.
    if (value < m_record.minimum || !(value > 0)) {
        // Without a positive minimum the message names 0.01 instead. Rounding inches up keeps it
        // from reading 0.00 and names a number that passes when typed.
        const double least = m_record.minimum > 0 ? m_record.minimum : 0.01;
        const double shown = MVLayoutInches() ? std::ceil(least / kMVLayoutMillimetresPerInch * 100.0) / 100.0 : least;
        char message[260];
        std::snprintf(message, sizeof message, "%s %0.2f%s", "Cannot be less than", shown, MVLayoutUnitName());
        BubbleTipShow(GetBubbleTip(), kValueId, message, 0, "Invalid Value Entered");
        return false;
    }
    m_record.distance = value;
    return true;
}

void MVSystemSpaceDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "systemspacing");
}

bool MVScoreDialogsPresenter::Present(MVSystemSpaceDialog& dialog)
{
    return MVOpenGenerated<MVSystemSpaceDlg>(dialog, m_parent, &DlgGendlgSYSTEMSPACING);
}

// ---- Split staff

void MVSplitStaffWindow::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVSplitStaffDlg::kCaption);
    // The position in this list is the note's number within the octave, C being 0, which both the
    // selection below and the sum in CmOk rely on. The octave list likewise has octave n at
    // position n.
    static const char* const notes[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", nullptr};
    PDLFill(kNoteId, notes);
    for (int octave = 0; octave <= 9; ++octave) {
        char text[4];
        std::snprintf(text, sizeof text, "%d", octave);
        PDLAddString(kOctaveId, text);
    }
    const unsigned point = m_record.splitNote;
    // Note 60 gives 60 / 12 - 1 = 4 and remainder 0, so C4. 131 is the last note of octave 9;
    // larger values open at octave 4 with their remainder as the note.
    int octave = point < 132 ? static_cast<int>(point / 12) - 1 : 4;
    // Below the lowest octave shown: the lowest.
    if (octave < 0)
        octave = 0;
    PDLSetCurSel(kNoteId, static_cast<int>(point % 12));
    PDLSetCurSel(kOctaveId, octave);
    CenterToParent();
}

bool MVSplitStaffWindow::CmOk()
{
    const int note = PDLGetCurSel(kNoteId);
    const int octave = PDLGetCurSel(kOctaveId);
    // The reverse of InitDialog: C4 is 12 + 4 * 12 + 0 = 60. A list without a selection counts as
    // octave 4 or as C. G9 gives 127 and is accepted, G#9 gives 128 and is refused.
    const int point = 12 + (octave < 0 ? 4 : octave) * 12 + (note < 0 ? 0 : note);
    // The top octave runs past the last MIDI note.
    if (point > 127) {
        BubbleTipShow(GetBubbleTip(), kOctaveId, "The split point should be at most G9", 0, nullptr);
        return false;
    }
    m_record.splitNote = static_cast<uint32_t>(point);
    return true;
}

bool MVScoreDialogsPresenter::Present(MVSplitStaffDlg& dialog)
{
    return MVOpenGenerated<MVSplitStaffWindow>(dialog, m_parent, &DlgGendlgSPLIT_STAFF);
}
