/*
 * Runs the dialogs for a time signature, a tuplet and a number of measures to insert. Each Present
 * call passes the caller's record and a generator that lays out the controls; InitDialog then
 * shows the record's values and CmOk writes the entered ones back through the dialog's reference.
 * The time signature and measure dialogs refuse bad input with a bubble tip and stay unchanged,
 * while the tuplet dialog clamps its two counts instead.
 */
#include "app/dialogs/MVNumberDialogs.h"

#include <cstdio>

#include "app/dialogs/MVChordEditor.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "mac/controls/LControls.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LInputUpDown.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

namespace {

// The field's text as typed, when it is a whole number in the range.
bool MVNumberDialogsRaw(const LDialog& dialog, int id, int min, int max, int& value)
{
    // The text is read from the control one id above the row's own, 102 for kUpperId 101, so that
    // id must stay free in every dialog using this. On failure value is left as it was.
    char text[260];
    dialog.GetText(id + 1, text, sizeof text);
    long parsed = 0;
    // The parser is given the upper bound only, so the lower one is checked here.
    if (!MVParseWholeNumber(text, max, parsed) || parsed < min)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

int MVNumberDialogsClamp(int value, int min, int max)
{
    return value < min ? min : (value > max ? max : value);
}

} // namespace

// ---- Generators

void DlgGendlgTIMESIG(LDialog& dialog, int x, int y, bool isDialog)
{
    MVAddNumberRow(dialog, MVTimeSignatureDlg::kUpperLabelId, "Upper:",
                   MVTimeSignatureDlg::kUpperId, x, y + 14, 214, 222);
    MVAddNumberRow(dialog, MVTimeSignatureDlg::kLowerLabelId, "Lower:",
                   MVTimeSignatureDlg::kLowerId, x, y + 46, 214, 222);
    // Rows are 32 apart, at 14 and 46, which puts the buttons at 78. A row added above them has to
    // move this offset too.
    MVDialogButtonRow(dialog, x, y, 78, isDialog, true);
}

void DlgGendlgTUPLET(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVTupletDlg::kDivisionLabelId, "Division Value:", left, x + 18, y + 16, 214, 21);
    dialog.AddPullDownList(MVTupletDlg::kDivisionId, x + 240, y + 14, 222, 21);
    MVAddNumberRow(dialog, MVTupletDlg::kCountLabelId, "Number of Divisions:",
                   MVTupletDlg::kCountId, x, y + 46, 214, 222);
    MVAddNumberRow(dialog, MVTupletDlg::kSpaceLabelId, "In the Space of:", MVTupletDlg::kSpaceId, x, y + 78, 214, 222);
    MVDialogButtonRow(dialog, x, y, 110, isDialog, true);
}

void DlgGendlgMULTIPLE_MEASURE_INSERT(LDialog& dialog, int x, int y, bool isDialog)
{
    MVAddNumberRow(dialog, MVInsertMeasureDlg::kLabelId, "Number of Measures:",
                   MVInsertMeasureDlg::kCountId, x, y + 14, 214, 222);
    // The last argument is false here and true for the two dialogs that override CmHelp.
    MVDialogButtonRow(dialog, x, y, 46, isDialog, false);
}

// ---- Time signature

void MVTimeSignatureDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVTimeSignatureDialog::kCaption);
    UDInit(kUpperId, kMin, kMax, 1);
    UDSetInt(kUpperId, static_cast<int>(m_record.beats));
    UDInit(kLowerId, kMin, kMax, 1);
    UDSetInt(kLowerId, static_cast<int>(m_record.beatUnit));
    CenterToParent();
}

bool MVTimeSignatureDlg::CmOk()
{
    int values[2] = {};
    const int ids[2] = {kUpperId, kLowerId};
    for (int i = 0; i < 2; ++i) {
        if (MVNumberDialogsRaw(*this, ids[i], kMin, kMax, values[i]))
            continue;
        char message[260];
        std::snprintf(message, sizeof message, "Please input integer between %d and %d", kMin, kMax);
        BubbleTipShow(GetBubbleTip(), ids[i], message, 0, nullptr);
        return false;
    }
    // A score counts beats in note values: a lower number that is none
    // would be taken and then dropped without a word.
    const int lower = values[1];
    // A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0 and
    // passes, 6 & 5 is 4 and is refused. Zero would pass this test too, but kMin has already ruled
    // it out.
    if (lower > 64 || (lower & (lower - 1)) != 0) {
        BubbleTipShow(GetBubbleTip(), kLowerId, "The lower number should be 1, 2, 4, 8, 16, 32 or 64", 0, nullptr);
        return false;
    }
    // The record is written only once both numbers have passed, so a refused entry cannot leave it
    // half changed.
    m_record.beats = static_cast<uint32_t>(values[0]);
    m_record.beatUnit = static_cast<uint32_t>(values[1]);
    return true;
}

void MVTimeSignatureDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "timesigdlg");
}

bool MVScoreDialogsPresenter::Present(MVTimeSignatureDialog& dialog)
{
    return MVOpenGenerated<MVTimeSignatureDlg>(dialog, m_parent, &DlgGendlgTIMESIG);
}

// ---- Tuplet

unsigned MVTupletDlg::DivisionValue(int item)
{
    if (item < 0 || item >= kDivisionCount)
        return 0;
    // Items 0 to 6 are the plain values, halving from 256 for a whole note to 4 for a 64th. Items
    // 7 to 13 are the same values dotted, each with half its length added: item 9, the dotted
    // quarter, gives 64 + 32 = 96. The order must match the names in InitDialog.
    if (item < 7)
        return 256u >> item;
    const int i = item - 7;
    return (256u >> i) + (128u >> i);
}

void MVTupletDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVTupletDialog::kCaption);
    static const char* const names[kDivisionCount] = {
        "Whole Note",        "Half Note",        "Quarter Note",        "Eighth Note",        "16th Note",
        "32nd Note",         "64th Note",        "Dotted Whole Note",   "Dotted Half Note",   "Dotted Quarter Note",
        "Dotted Eighth Note", "Dotted 16th Note", "Dotted 32nd Note",    "Dotted 64th Note",
    };
    for (int i = 0; i < kDivisionCount; ++i)
        PDLAddString(kDivisionId, names[i], DivisionValue(i));
    int selected = -1;
    // Each pass tries a plain value and its dotted partner, so a unit of 96 is found at i = 2 and
    // selects item 9. No two items share a value, so the first match is the only one. A unit that
    // is not in the list leaves the selection at -1.
    for (int i = 0; i < 7 && selected < 0; ++i) {
        if (DivisionValue(i) == m_record.unitTime)
            selected = i;
        else if (DivisionValue(i + 7) == m_record.unitTime)
            selected = i + 7;
    }
    PDLSetCurSel(kDivisionId, selected);
    UDInit(kCountId, kMin, kMax, 1);
    UDSetInt(kCountId, static_cast<int>(m_record.actual));
    UDInit(kSpaceId, kMin, kMax, 1);
    UDSetInt(kSpaceId, static_cast<int>(m_record.normal));
    CenterToParent();
}

bool MVTupletDlg::CmOk()
{
    // With no value chosen the tuplet keeps the one it has.
    const int selected = PDLGetCurSel(kDivisionId);
    if (selected >= 0)
        m_record.unitTime = static_cast<uint32_t>(PDLGetItemData(kDivisionId, selected));
    // Out-of-range counts are pulled to the nearest bound rather than refused: 0 becomes 1 and 150
    // becomes 99. This dialog therefore accepts every OK.
    m_record.actual = static_cast<uint32_t>(MVNumberDialogsClamp(UDGetIntUnclamped(kCountId), kMin, kMax));
    m_record.normal = static_cast<uint32_t>(MVNumberDialogsClamp(UDGetIntUnclamped(kSpaceId), kMin, kMax));
    return true;
}

void MVTupletDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "tupletdlg");
}

bool MVScoreDialogsPresenter::Present(MVTupletDialog& dialog)
{
    return MVOpenGenerated<MVTupletDlg>(dialog, m_parent, &DlgGendlgTUPLET);
}

// ---- Insert measures

void MVInsertMeasureDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVInsertMeasureDialog::kCaption);
    UDInit(kCountId, kMin, kMax, 1);
    // A count outside 1 to 100, such as 0 in a record nobody has preset, shows as 4. The record
    // itself changes only on OK.
    const int preset = m_record.count >= kMin && m_record.count <= kMax ? m_record.count : kInitial;
    UDSetInt(kCountId, preset);
    CenterToParent();
}

bool MVInsertMeasureDlg::CmOk()
{
    int value = 0;
    if (!MVNumberDialogsRaw(*this, kCountId, kMin, kMax, value)) {
        char message[260];
        std::snprintf(message, sizeof message, "Please specify number of measures to insert from 1 to %d.", kMax);
        BubbleTipShow(GetBubbleTip(), kCountId, message, 0, nullptr);
        return false;
    }
    m_record.count = value;
    return true;
}

bool MVScoreDialogsPresenter::Present(MVInsertMeasureDialog& dialog)
{
    return MVOpenGenerated<MVInsertMeasureDlg>(dialog, m_parent, &DlgGendlgMULTIPLE_MEASURE_INSERT);
}
