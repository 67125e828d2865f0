/*
 * Shows the score editor's small modal dialogs and carries their results back into the editor's
 * records. A generator function places the controls, InitDialog then fills them from the record,
 * and CmOk checks what was typed and writes it to the same record, which the window holds by
 * reference and which must therefore outlive it. Most windows are reached through the overloads of
 * MVScoreDialogsPresenter, while the staff paste and transpose dialogs are hooked in as plain
 * functions by MVInstallScoreDialogs. Margins are held in millimetres and converted only where
 * they are shown or read.
 */
#include "app/dialogs/MVSmallDialogs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/dialogs/MVBendDialog.h"
#include "app/dialogs/MVChordEditor.h"
#include "app/dialogs/MVMetronomeMarkDlg.h"
#include "app/dialogs/MVNameDialog.h"
#include "app/dialogs/MVStaffPasteDialog.h"
#include "app/dialogs/MVTransposeDlg.h"
#include "app/editor/MVEditDialogs.h"
#include "app/model/MVScore.h"
#include "library/core/LSystem.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LControls.h"
#include "mac/drawing/LPaintTypes.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

namespace {

// Set by MVInstallScoreDialogs and not cleared again here, so it tells whether the hooks were put
// in place at least once.
bool gMVScoreDialogsInstalled = false;

// The records keep millimetres, so this divides on the way to the screen and multiplies on the way
// back.
constexpr float kMVMillimetresPerInch = 25.4f;


} // namespace

// The line comes before the isDialog test, so an embedded page gets it too. It runs from x + 18 to
// x + 462, and OK, 100 wide at x + 362, ends at the same edge.
void MVDialogButtonRow(LDialog& dialog, int x, int y, int separatorY, bool isDialog, bool help)
{
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + separatorY, 444);
    if (!isDialog)
        return;
    if (help)
        dialog.AddHelp(x + 18, y + separatorY + 16);
    dialog.AddCancel(x + 248, y + separatorY + 16, 100);
    dialog.AddOk(x + 362, y + separatorY + 16, 100, "OK");
}

// The root view has to exist by now, which is why the windows call this from InitDialog. Without a
// root view nothing is done.
void MVDialogOpaque(LDialog& dialog)
{
    if (PView* root = dialog.GetRootView())
        root->SetOpaque(true);
}

// A decimal number as typed: digits with at most one point, blanks around
// it; no sign, no exponent, no other character and no more digits than a
// float keeps.
bool MVParseDecimal(const char* text, double& value)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    // Digits before the point shift the value by ten, and digits after it are added at a shrinking
    // scale: "12.5" goes 1, 12, then 12 + 5 * 0.1.
    double whole = 0, scale = 1;
    int digits = 0;
    bool point = false;
    for (; *text; ++text) {
        const char c = *text;
        if (c >= '0' && c <= '9') {
            // Digits on both sides of the point are counted together, leading zeros included, and
            // the thirteenth refuses the text.
            if (++digits > 12)
                return false;
            if (point) {
                scale /= 10;
                whole += (c - '0') * scale;
            } else {
                whole = whole * 10 + (c - '0');
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // Any other character, a second point included, ends the number here. The check after
            // the trailing blanks then refuses whatever is left, so "1 2" and "1.2.3" both fail.
            break;
        }
    }
    while (*text == ' ' || *text == '\t')
        ++text;
    // The digit count refuses an empty text and a lone ".", while "5." and ".5" pass. The caller's
    // value is left untouched on failure.
    if (*text || digits == 0)
        return false;
    value = whole;
    return true;
}

namespace {

// A label with its final ":" replaced by " (unit):".
void MVSmallDialogsUnitLabel(LDialog& dialog, int id, const char* unit)
{
    // "System Left Margin:" becomes "System Left Margin (mm):". Call it once per label, since a
    // second call would append the unit again.
    char text[260];
    dialog.GetStaticText(id, text);
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == ':')
        text[--n] = 0;
    char label[300];
    std::snprintf(label, sizeof label, "%s (%s):", text, unit);
    dialog.SetStaticText(id, label);
}

void MVSmallDialogsAlert(PView* parent, const char* message, const char* title)
{
    LAlert alert(parent, message, title);
    alert.Run();
}

} // namespace

// ---- Generators

void DlgGendlgPASTESTAFFOPTIONS(LDialog& dialog, int x, int y, bool isDialog)
{
    (void)isDialog;
    // The flag is ignored because this layout brings its own Cancel and Help buttons instead of
    // the common row. The rows from y + 66 are 32 apart, and the last ends at y + 215, inside the
    // height of 229 that MVPresentStaffPaste asks for.
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVStaffPasteOptionsDlg::kTextId, "You are attempting to paste measures into selected measure.",
                     left, x + 18, y + 14, 444, 21);
    dialog.AddStatic(MVStaffPasteOptionsDlg::kQuestionId, "What would you like to do:", left, x + 18, y + 40, 444, 21);
    dialog.AddPushButton(MVStaffPasteOptionsDlg::kSelectedOnlyId, "Paste selection only", x + 18, y + 66, 444, 21);
    dialog.AddPushButton(MVStaffPasteOptionsDlg::kOverwriteId, "Overwrite to paste all measures", x + 18, y + 98, 444,
                         21);
    dialog.AddPushButton(MVStaffPasteOptionsDlg::kInsertAllId, "Insert all measures into the selection", x + 18,
                         y + 130, 444, 21);
    dialog.AddPushButton(MVStaffPasteOptionsDlg::kCancelId, "Cancel", x + 18, y + 162, 444, 21);
    dialog.AddPushButton(MVStaffPasteOptionsDlg::kHelpId, "Help", x + 18, y + 194, 444, 21);
}

void DlgGendlgCELLSPACING(LDialog& dialog, int x, int y, bool isDialog)
{
    // In each row the label and field widths add up to 436, which with the 26 points of margin and
    // gap puts the field's right edge at x + 462, level with the separator's end.
    MVAddNumberRow(dialog, MVCellSpacingDlg::kLeftLabelId, "System Left Margin:",
                   MVCellSpacingDlg::kLeftId, x, y + 14, 276, 160);
    MVAddNumberRow(dialog, MVCellSpacingDlg::kRightLabelId, "System Right Margin:",
                   MVCellSpacingDlg::kRightId, x, y + 46, 276, 160);
    MVDialogButtonRow(dialog, x, y, 78, isDialog);
}

void DlgGendlgMULTIMEASURERESTEDIT(LDialog& dialog, int x, int y, bool isDialog)
{
    MVAddNumberRow(dialog, MVMultiMeasureRestDlg::kLabelId, "Number of measures:",
                   MVMultiMeasureRestDlg::kCountId, x, y + 14, 214, 222);
    MVDialogButtonRow(dialog, x, y, 46, isDialog);
}

void DlgGendlgVOLTABRACKETEDIT(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddGroup(MVVoltaBracketDlg::kGroupId, "Variation Number", x + 18, y + 10, 444, 88);
    // The boxes take the ids 103 to 110, directly below kTextId at 111, so raising kPassCount
    // means renumbering the ids after it.
    for (int i = 0; i < MVVoltaBracketDlg::kPassCount; ++i) {
        char number[4];
        std::snprintf(number, sizeof number, "%d", i + 1);
        dialog.AddCheckBox(MVVoltaBracketDlg::kFirstPassId + i, number, x + 30 + i * 47, y + 34, 47, 21);
    }
    dialog.AddStatic(MVVoltaBracketDlg::kTextLabelId, "Custom:", left, x + 30, y + 66, 80, 21);
    dialog.AddInput(MVVoltaBracketDlg::kTextId, LInputFlags{}, x + 112, y + 64, 208);
    dialog.AddRadioButton(MVVoltaBracketDlg::kOpenId, "Open ending", x + 18, y + 110, 210, 21);
    dialog.AddRadioButton(MVVoltaBracketDlg::kClosedId, "Closed ending", x + 240, y + 110, 222, 21);
    MVDialogButtonRow(dialog, x, y, 144, isDialog);
}

void DlgGendlgSPLIT_STAFF(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(102, "Split Point:", left, x + 18, y + 14, 160, 21);
    dialog.AddPullDownList(103, x + 184, y + 14, 64, 21);
    dialog.AddPullDownList(104, x + 254, y + 14, 64, 21);
    // This is the one layout here that asks for the button row without Help.
    MVDialogButtonRow(dialog, x, y, 44, isDialog, false);
}

// ---- Staff paste

void MVStaffPasteOptionsDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(m_record.GetCaption());
    // The generator's message and answer captions are replaced by the record's. The question,
    // Cancel and Help keep the generator's wording.
    SetStaticText(kTextId, m_record.GetText());
    SetButtonText(kSelectedOnlyId, m_record.GetAnswerText(kMVStaffPasteSelectedOnly));
    SetButtonText(kOverwriteId, m_record.GetAnswerText(kMVStaffPasteOverwrite));
    SetButtonText(kInsertAllId, m_record.GetAnswerText(kMVStaffPasteInsertAll));
    CenterToParent();
}

void MVStaffPasteOptionsDlg::Command(int id, int extra)
{
    // This relies on the three answer ids being consecutive and in the order of the answer
    // numbers: kOverwriteId, 104, gives 104 - 103 + 1 = 2.
    if (id >= kSelectedOnlyId && id <= kInsertAllId) {
        m_choice = id - kSelectedOnlyId + 1;
        Close(kCmOk);
    } else if (id == kCancelId) {
        m_choice = 0;
        Close(kCmCancel);
    } else if (id == kHelpId) {
        CmHelp();
    } else {
        LDialog::Command(id, extra);
    }
}

void MVStaffPasteOptionsDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, m_record.GetHelpTopic());
}

int MVPresentStaffPaste(const MVStaffPasteDialog& record)
{
    // The caption comes from the record at run time, so MVOpenGenerated, which takes a fixed one
    // from the record's type, is not used. The choice is read while the window object still
    // exists.
    MVStaffPasteOptionsDlg dialog(record);
    if (!dialog.Open(record.GetParent(),
                     LDialogGenData(record.GetCaption(), 480, 229, &DlgGendlgPASTESTAFFOPTIONS, false)))
        return kMVStaffPasteCancel;
    return dialog.GetChoice();
}

// ---- Cell spacing

void MVCellSpacingDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVCellSpacingDialog::kCaption);
    const bool inches = LUnitsGetMeasurementUnit() == 1;
    MVSmallDialogsUnitLabel(*this, kLeftLabelId, inches ? "in" : "mm");
    MVSmallDialogsUnitLabel(*this, kRightLabelId, inches ? "in" : "mm");
    // Dividing by this gives the shown number: a margin of 25.4 mm appears as 1.00 when inches are
    // in use and as 25.40 otherwise.
    const float unit = inches ? kMVMillimetresPerInch : 1.0f;
    // The struct holds references, so the loop initialises the window's own member controls and
    // not copies that would end with this function.
    struct Field {
        LDecimalInputControl& control;
        int id;
        float value;
    } fields[] = {{m_left, kLeftId, m_record.left}, {m_right, kRightId, m_record.right}};
    for (Field& f : fields) {
        f.control.Init(*this, f.id);
        f.control.SetDecimalFormat(*this, 2);
        // These bounds apply to the number as shown, in whichever unit is in use. The record's own
        // limit, in millimetres, is checked in CmOk.
        f.control.SetMinValue(0.01);
        f.control.SetMaxValue(999);
        f.control.SetStep(0.01);
        f.control.SetValue(*this, f.value / unit);
    }
    CenterToParent();
}

bool MVCellSpacingDlg::ReadMargin(int id, float& millimetres)
{
    char text[260];
    // The up-down field's editable text has the id after the field's own, which is why the label
    // ids start two above the field ids. An empty field fails to parse and gets the same alert as
    // a wrong character.
    GetText(id + 1, text, sizeof text);
    double value = 0;
    if (!MVParseDecimal(text, value)) {
        MVSmallDialogsAlert(m_rootView, "You can only type a number here.", "Unacceptable Character");
        return false;
    }
    const bool inches = LUnitsGetMeasurementUnit() == 1;
    // An entry of 2 becomes 50.8 in inches and stays 2 in millimetres. The output is written only
    // when the text parsed.
    millimetres = static_cast<float>(inches ? value * kMVMillimetresPerInch : value);
    return true;
}

bool MVCellSpacingDlg::CmOk()
{
    const int ids[] = {kLeftId, kRightId};
    for (int id : ids) {
        float value = 0;
        if (!ReadMargin(id, value))
            return false;
        // Stored before the check, and the left one before the right one
        // is read.
        (id == kLeftId ? m_record.left : m_record.right) = value;
        // Both sides are in millimetres whatever unit is shown, and a margin equal to the limit is
        // accepted.
        if (value <= m_record.limit)
            continue;
        char message[260];
        // The inch limit is rounded down so that typing the number shown is accepted. A limit of
        // 50 mm is 1.9685 in and is shown as 1.96, which is 49.78 mm, whereas 1.97 would be 50.04
        // mm and be refused again. The small addend keeps an exact limit such as 25.4 mm from
        // dropping to 0.99 through float error.
        if (LUnitsGetMeasurementUnit() == 1)
            std::snprintf(message, sizeof message, "Cannot be greater than %0.2fin",
                          std::floor(m_record.limit / kMVMillimetresPerInch * 100.0f + 1e-4f) / 100.0);
        else
            std::snprintf(message, sizeof message, "%s %0.2f%s", "Cannot be greater than",
                          static_cast<double>(m_record.limit), "mm");
        MVSmallDialogsAlert(m_rootView, message, "Invalid Value Entered");
        return false;
    }
    return true;
}

void MVCellSpacingDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "cellspacing");
}

// ---- Multi-measure rest

void MVMultiMeasureRestDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVMultiMeasureRestDialog::kCaption);
    // The same kMin and kMax bound the arrows here and the typed text in CmOk, so a change to
    // either constant reaches both.
    UDInit(kCountId, static_cast<int>(kMin), static_cast<int>(kMax), 1);
    UDSetInt(kCountId, static_cast<int>(m_record.count));
    CenterToParent();
}

bool MVMultiMeasureRestDlg::CmOk()
{
    char text[260];
    GetText(kCountId + 1, text, sizeof text);
    long value = 0;
    // The upper bound goes to the parser and the lower one is tested here, so 0 is refused. The
    // cast keeps the comparison signed. The record is written only after both tests pass.
    if (!MVParseWholeNumber(text, kMax, value) || value < static_cast<long>(kMin)) {
        char message[260];
        std::snprintf(message, sizeof message, "Please specify number of multimeasure rest to add between %u to %u",
                      kMin, kMax);
        BubbleTipShow(GetBubbleTip(), kCountId, message, 0, nullptr);
        return false;
    }
    m_record.count = static_cast<uint32_t>(value);
    return true;
}

void MVMultiMeasureRestDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "multimeasureresteditdlg");
}

// ---- Volta bracket

MVVoltaBracketDlg::MVVoltaBracketDlg(MVVoltaBracketDialog& record) : m_record(record), m_passes(record.number) {}

void MVVoltaBracketDlg::UpdateVoltaPassControls()
{
    // A set ticks one box for each of its bits, and a plain number ticks the box of that pass. 0
    // ticks none, since i + 1 starts at 1. Passes 9 to 31 have no box and show up only in the
    // text.
    for (int i = 0; i < kPassCount; ++i) {
        bool check = false;
        if (m_passes & MVVoltaBracket::kPassSet)
            check = (m_passes & (1u << i)) != 0;
        else
            check = m_passes == static_cast<uint32_t>(i + 1);
        SetCheck(kFirstPassId + i, check);
    }
}

void MVVoltaBracketDlg::UpdateTextFromPasses()
{
    char text[260] = {};
    if (m_passes)
        MVConvertVoltaToRangeText(text, m_passes, false);
    // Setting the text can raise kCmTextChanged. The flag makes Command ignore a notice that
    // arrives during the call, so the passes are not parsed back from text that was just made from
    // them.
    m_updating = true;
    SetText(kTextId, text);
    m_updating = false;
}

bool MVVoltaBracketDlg::UpdatePassesFromText(bool alert)
{
    char text[260];
    GetText(kTextId, text, sizeof text);
    const uint32_t parsed = MVParseVoltaRangeText(text);
    // A result of 0 means the text is not a usable list, and m_passes then keeps its last good
    // value.
    if (!parsed) {
        if (alert) {
            char message[400];
            std::snprintf(message, sizeof message,
                          "Repeat list should be like 1 or 1, 3-5, 8, which consist of the numbers between "
                          "1(inclusive) and %d(inclusive). If the variation number is empty or just a single zero, "
                          "the volta will be deleted.",
                          kMaxPass);
            LAlert box(m_rootView, message, "Invalid repeat list");
            box.SetButtonText(0, "OK");
            box.Run();
            SetFocus(kTextId);
        }
        return false;
    }
    // The set flag with no pass bit is a valid list that names nothing. It is stored as 0, the
    // form for no passes.
    m_passes = parsed == MVVoltaBracket::kPassSet ? 0 : parsed;
    return true;
}

void MVVoltaBracketDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVVoltaBracketDialog::kCaption);
    UpdateVoltaPassControls();
    UpdateTextFromPasses();
    SetRadioCheck(kOpenId, m_record.open);
    SetRadioCheck(kClosedId, !m_record.open);
    // Text notices are asked for only after the boxes and the text have been filled, so the first
    // fill does not count as typing.
    HandleCBTextChange(kTextId, kCmTextChanged);
    CenterToParent();
}

void MVVoltaBracketDlg::Command(int id, int extra)
{
    if (id >= kFirstPassId && id < kFirstPassId + kPassCount) {
        const int pass = id - kFirstPassId + 1;
        uint32_t passes = m_passes;
        // A single pass has to become a set before a bit can be changed. With m_passes at 2,
        // ticking box 4 first gives the set with bit 1 and then adds bit 3. The range test also
        // keeps 0 from producing a shift by -1, and 0 starts from an empty set.
        if (!(passes & MVVoltaBracket::kPassSet))
            passes = passes >= 1 && passes <= static_cast<uint32_t>(kMaxPass)
                         ? (MVVoltaBracket::kPassSet | (1u << (passes - 1)))
                         : MVVoltaBracket::kPassSet;
        // The bit follows the state of the box instead of being flipped, so the two cannot drift
        // apart. Passes above 8 that were entered as text keep their bits.
        if (GetCheck(id))
            passes |= 1u << (pass - 1);
        else
            passes &= ~(1u << (pass - 1));
        m_passes = passes;
        UpdateTextFromPasses();
    } else if (id == kCmTextChanged) {
        // While typing, a list not yet finished waits for more: the alert
        // is OK's.
        if (!m_updating && UpdatePassesFromText(false))
            UpdateVoltaPassControls();
    } else if (id == kOpenId || id == kClosedId) {
        // Both buttons are set from the id that was clicked, which leaves exactly one of them on.
        SetRadioCheck(kOpenId, id == kOpenId);
        SetRadioCheck(kClosedId, id == kClosedId);
    } else {
        LDialog::Command(id, extra);
    }
}

bool MVVoltaBracketDlg::CmOk()
{
    // The text has the last word on OK: it is parsed once more, this time with the alert, and a
    // bad list leaves the record unchanged.
    if (!UpdatePassesFromText(true))
        return false;
    // A single pass that comes back as the set of that pass alone keeps its
    // own form, so that an unchanged bracket stays unchanged.
    const uint32_t single = m_record.number;
    // For a record holding 3, the text comes back as the set flag plus bit 2. That names the same
    // single pass, so the record keeps its 3. Any other result replaces the number, including 0
    // for no passes.
    const bool same = !(single & MVVoltaBracket::kPassSet) && single >= 1 &&
                      single <= static_cast<uint32_t>(kMaxPass) &&
                      m_passes == (MVVoltaBracket::kPassSet | (1u << (single - 1)));
    if (!same)
        m_record.number = m_passes;
    m_record.open = GetRadioCheck(kOpenId);
    return true;
}

void MVVoltaBracketDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "voltabracketedit");
}

// ---- Presenter

bool MVScoreDialogsPresenter::RequestName(MVRequestName& request)
{
    return MVNameDialog::MVRequestName(request.name, m_parent, request.title, request.prompt,
                                       static_cast<int>(request.limit));
}

int MVScoreDialogsPresenter::Alert(const MVEditorAlert& alert)
{
    LAlert shown(m_parent, alert.text ? alert.text : "", alert.title ? alert.title : "");
    shown.SetStyle(kLAlertStyleInformational);
    // A missing first caption becomes "OK" and a missing second one becomes an empty string.
    for (int i = 0; i < 2; ++i)
        shown.SetButtonText(i, alert.buttons[i] ? alert.buttons[i] : (i == 0 ? "OK" : ""));
    // The answer is shifted down by one, so a 1 from Run is returned as 0, in line with the button
    // indexes used above.
    return shown.Run() - 1;
}

bool MVScoreDialogsPresenter::EditBend(MVBendInfo& curve)
{
    MVBendDialog window(curve);
    if (!window.Open(m_parent))
        return false;
    // The caller's curve is assigned only after Open reports success, so a cancelled window does
    // not reach this line.
    curve = window.GetCurve();
    return true;
}

bool MVScoreDialogsPresenter::Present(MVChordEditorDialog& dialog)
{
    MVChordEditor editor(&dialog.info);
    if (!editor.Open(m_parent))
        return false;
    // The edited chord is fetched from the editor explicitly, and only when Open succeeded.
    editor.GetChordInfo(dialog.info);
    return true;
}

bool MVScoreDialogsPresenter::Present(MVCellSpacingDialog& dialog)
{
    // Nothing is copied back here because the window works on the caller's record directly.
    return MVOpenGenerated<MVCellSpacingDlg>(dialog, m_parent, &DlgGendlgCELLSPACING);
}

bool MVScoreDialogsPresenter::Present(MVMultiMeasureRestDialog& dialog)
{
    return MVOpenGenerated<MVMultiMeasureRestDlg>(dialog, m_parent, &DlgGendlgMULTIMEASURERESTEDIT);
}

bool MVScoreDialogsPresenter::Present(MVVoltaBracketDialog& dialog)
{
    return MVOpenGenerated<MVVoltaBracketDlg>(dialog, m_parent, &DlgGendlgVOLTABRACKETEDIT);
}

bool MVScoreDialogsPresenter::Present(MVMetronomeMarkDialog& dialog)
{
    return MVOpenGenerated<MVMetronomeMarkDlg>(dialog, m_parent, &DlgGendlgMETRONOMEMARKEDIT);
}

void MVAddNumberRow(LDialog& dialog, int labelId, const char* label, int id, int x, int y, int labelWidth,
                    int fieldWidth)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(labelId, label, left, x + 18, y + 2, labelWidth, 21);
    // The field starts 8 points after the label's end. The label sits 2 points lower to line up
    // with the text inside the field.
    dialog.AddInputUpDown(id, LInputFlags{}, x + 26 + labelWidth, y, fieldWidth);
}

void MVLayoutLineAndButtons(LDialog& dialog, int lineId, int lineX, int lineWidth, int top, int width)
{
    // As the dialogs' own RoundCharHeight and RoundCharWidth round.
    const int r = LPaintRoundSize(1.23f * dialog.GetCharHeightPixels());
    const int h = LPaintRoundSize(0.59f * dialog.GetCharHeightPixels());
    const int button = LPaintRoundSize(12.5f * dialog.GetCharWidthPixels());
    dialog.MoveControlPixels(lineId, lineX, top, lineWidth, 2);
    // The height is the top, a gap, the button row and two more gaps. With a character height of
    // 100 pixels r is 123 and h is 59, so a top of 200 gives 200 + 59 + 123 + 118 = 500.
    const int H = top + h + r + 2 * h;
    // These two moves only give the buttons their size, and the position 0, 0 is provisional.
    // LayoutOkCancelHelp then places the row, so it has to come after them.
    dialog.MoveControlPixels(kCmOk, 0, 0, button, r);
    dialog.MoveControlPixels(kCmCancel, 0, 0, button, r);
    dialog.LayoutOkCancelHelp(0, 0, width, H);
    dialog.SizeDialogPixels(width, H);
}

void MVInstallScoreDialogs()
{
    // Calling this again only sets the same hooks. The other dialogs need no hook here, as they
    // are reached through an MVScoreDialogsPresenter object.
    gMVScoreDialogsInstalled = true;
    MVStaffPasteDialog::SetPresenter(&MVPresentStaffPaste);
    MVTransposeDialog::SetPresenter(&MVPresentTranspose);
}

bool MVScoreDialogsInstalled()
{
    return gMVScoreDialogsInstalled;
}
