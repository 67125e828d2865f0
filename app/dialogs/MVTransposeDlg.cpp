/*
 * Runs two windows that ask how to transpose and write the answer into a record held by reference,
 * so the record must outlive its window. The transpose window switches between a target key and a
 * slider interval, and its CmOk stores whichever the radio buttons select. The key change window
 * works out both shifts in its constructor, shows them on its buttons in InitDialog, and turns a
 * pressed button into an answer in Command, which then closes it as OK. The layout functions
 * create the controls that the InitDialog methods fill and move.
 */
#include "app/dialogs/MVTransposeDlg.h"

#include <cstdio>

#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "app/model/MVPitch.h"
#include "app/model/MVTranspose.h"
#include "mac/controls/LControls.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LInputUpDown.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

namespace {

// The keys index arKeyName, so this range test has to pass before a key is used for a lookup
// there.
bool MVTransposeDlgIsKey(int key)
{
    return key >= MVKeyC && key <= MVKeyLastFlat;
}

} // namespace

// ---- Generators

void DlgGendlgTRANSPOSE(LDialog& dialog, int x, int y, bool isDialog)
{
    // Both columns end at x + 542, as do the separator and the OK button. The bottom row is added
    // only when isDialog is set.
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddRadioButton(MVTransposeDlg::kByKeyId, "By Key", x + 18, y + 14, 524, 21);
    dialog.AddStatic(MVTransposeDlg::kKeyLabelId, "Key:", left, x + 40, y + 44, 120, 21);
    dialog.AddPullDownList(MVTransposeDlg::kKeyId, x + 168, y + 42, 374, 21);
    dialog.AddStatic(MVTransposeDlg::kDirectionLabelId, "Direction:", left, x + 40, y + 72, 120, 21);
    dialog.AddPullDownList(MVTransposeDlg::kDirectionId, x + 168, y + 70, 374, 21);
    dialog.AddCheckBox(MVTransposeDlg::kChangeKeyId, "Transpose key signature", x + 40, y + 98, 502, 21);
    dialog.AddRadioButton(MVTransposeDlg::kByIntervalId, "By Interval", x + 18, y + 126, 524, 21);
    dialog.AddStatic(MVTransposeDlg::kSliderLabelId, "Semitones:", left, x + 40, y + 156, 120, 21);
    dialog.AddEditSlider(MVTransposeDlg::kSliderId, x + 168, y + 152, 374);
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + 184, 524);
    if (!isDialog)
        return;
    dialog.AddHelp(x + 18, y + 198);
    dialog.AddCancel(x + 328, y + 198, 100);
    dialog.AddOk(x + 442, y + 198, 100, "Transpose");
}

void DlgGendlgKEYCHANGETRANSPOSE(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVTransposeKeyDlg::kQuestionId, "How would you like to deal with the notes in this changed passage?",
                     left, x + 18, y + 14, 508, 21);
    dialog.AddPushButton(MVTransposeKeyDlg::kKeepNotationId, "Don't Change the Notation", x + 18, y + 42, 508, 21);
    dialog.AddPushButton(MVTransposeKeyDlg::kKeepPitchesId, "Adjust Accidentals to Keep the Notes the Same", x + 18,
                         y + 70, 508, 21);
    dialog.AddPushButton(MVTransposeKeyDlg::kUpId, "Transpose Up to Match the Key Change", x + 18, y + 98, 508, 21);
    dialog.AddPushButton(MVTransposeKeyDlg::kDownId, "Transpose Down to Match the Key Change", x + 18, y + 126, 508,
                         21);
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + 160, 508);
    if (!isDialog)
        return;
    dialog.AddHelp(x + 18, y + 176);
    dialog.AddCheckBox(MVTransposeKeyDlg::kSingleStaffId, "Single Staff Only", x + 110, y + 176, 200, 21);
    dialog.AddCancel(x + 426, y + 176, 100);
    // Made by the layout like every dialog's, and hidden: the answers are
    // the buttons above.
    dialog.AddOk(x + 320, y + 176, 100, "OK");
}

// ---- Transpose

MVTransposeDlg::MVTransposeDlg(MVTransposeDialog& record)
    : m_record(record), m_slider(record.nLowest, record.nHighest)
{
}

// Covers a window that goes away without DestroyDialog having run; the root view test skips a
// slider that has no view to destroy.
MVTransposeDlg::~MVTransposeDlg()
{
    if (m_slider.GetRootView())
        m_slider.Destroy();
}

void MVTransposeDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(m_record.GetCaption());
    SetRadioCheck(kByKeyId, true);
    SetRadioCheck(kByIntervalId, false);
    // Each entry carries its key as item data, and CmOk reads that data instead of the list
    // position. The directions below are stored in the same way: 0 for Closest, 1 for Up and 2 for
    // Down.
    for (int key = MVKeyC; key <= MVKeyLastFlat; ++key)
        PDLAddString(kKeyId, arKeyName[key], static_cast<unsigned long>(key));
    PDLSetCurSel(kKeyId, 0);
    const char* directions[] = {"Closest", "Up", "Down"};
    for (unsigned long i = 0; i < 3; ++i)
        PDLAddString(kDirectionId, directions[i], i);
    PDLSetCurSel(kDirectionId, 0);
    SetCheck(kChangeKeyId, m_record.bChangeKeySignatures);
    m_slider.Init(*this, kSliderId);
    m_slider.SetValueNoNotify(m_record.nInterval);

    // "Transpose" may need more room than OK: the button grows to the left.
    int bx = 0, by = 0, bw = 0, bh = 0;
    GetControlPixels(kCmOk, bx, by, bw, bh);
    const int wanted = MeasureButtonWidthPixels(kCmOk);
    // The right edge stays put: a button at 442 that is 100 wide and needs 110 moves to 432 and
    // still ends at 542.
    if (wanted > bw)
        MoveControlPixels(kCmOk, bx + bw - wanted, by, wanted, bh);
    EnableControls();
    CenterToParent();
}

void MVTransposeDlg::DestroyDialog()
{
    if (m_slider.GetRootView())
        m_slider.Destroy();
}

// Reads the radio button, so it has to run after the radio state is set, as InitDialog and Command
// both do. The slider's track bar and number field are separate controls inside m_slider and are
// switched one by one.
void MVTransposeDlg::EnableControls()
{
    const bool byKey = GetRadioCheck(kByKeyId);
    EnableControl(kKeyId, byKey);
    EnableControl(kDirectionId, byKey);
    EnableControl(kChangeKeyId, byKey);
    m_slider.EnableControl(LEditSlider::kTrackBarId, !byKey);
    m_slider.UDEnable(LEditSlider::kNumberId, !byKey);
}

void MVTransposeDlg::Command(int id, int extra)
{
    if (id == kByKeyId || id == kByIntervalId) {
        SetRadioCheck(kByKeyId, id == kByKeyId);
        SetRadioCheck(kByIntervalId, id == kByIntervalId);
        EnableControls();
        return;
    }
    // Slider moves need no handling here, because CmOk reads the value when the window is
    // accepted.
    if (id == kSliderId)
        return;
    LDialog::Command(id, extra);
}

// A target key of -1 tells the caller that the interval counts. By key, nInterval keeps its
// preset; by interval, nDirection does. A list without a selection gives 0, and the key signature
// box is stored in both modes, even while it is disabled.
bool MVTransposeDlg::CmOk()
{
    if (GetRadioCheck(kByKeyId)) {
        const int key = PDLGetCurSel(kKeyId);
        const int direction = PDLGetCurSel(kDirectionId);
        m_record.nTargetKey = key < 0 ? 0 : static_cast<int>(PDLGetItemData(kKeyId, key));
        m_record.nDirection = direction < 0 ? 0 : static_cast<int>(PDLGetItemData(kDirectionId, direction));
    } else {
        m_record.nTargetKey = -1;
        m_record.nInterval = m_slider.GetValue();
    }
    m_record.bChangeKeySignatures = GetCheck(kChangeKeyId);
    return true;
}

void MVTransposeDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "transpose");
}

bool MVPresentTranspose(MVTransposeDialog& record)
{
    MVTransposeDlg window(record);
    return window.Open(record.GetParent(), LDialogGenData(record.GetCaption(), record.GetLayoutWidth(),
                                                          record.GetLayoutHeight(), &DlgGendlgTRANSPOSE, false));
}

// ---- Key change

MVTransposeKeyDlg::MVTransposeKeyDlg(MVTransposeKeyDialog& record) : m_record(record)
{
    // The shifts stay 0 when the new key is outside the key tables. With staves in different keys
    // only the signs 1 and -1 are set, so semitones then gives a direction and not a distance.
    m_singleStaff = record.singleStaff;
    if (!MVTransposeDlgIsKey(record.newKey))
        return;
    if (!OldKeyShared()) {
        // Only the direction is known.
        m_up = 1;
        m_down = -1;
        return;
    }
    MVKeySignatureDiffSemitones(static_cast<MVKeyType>(record.oldKey), static_cast<MVKeyType>(record.newKey), m_up,
                                m_down);
}

bool MVTransposeKeyDlg::OldKeyShared() const
{
    // -1 from the editor, like anything past the key tables, means the
    // staves differ.
    return MVTransposeDlgIsKey(m_record.oldKey);
}

void MVTransposeKeyDlg::InitDialog()
{
    MVDialogOpaque(*this);
    char caption[260];
    std::snprintf(caption, sizeof caption, "Change Key to '%s'",
                  MVTransposeDlgIsKey(m_record.newKey) ? arKeyName[m_record.newKey] : "");
    SetCaption(caption);
    char text[260];
    if (OldKeyShared()) {
        std::snprintf(text, sizeof text, "Transpose Up %d Semitones to Match the Key Change", m_up);
        SetButtonText(kUpId, text);
        // The downward shift is held as a negative number and shown without its sign, so -5 reads
        // as 5 semitones.
        std::snprintf(text, sizeof text, "Transpose Down %d Semitones to Match the Key Change", -m_down);
        SetButtonText(kDownId, text);
    } else {
        SetButtonText(kUpId, "Transpose Up to Match the Key Change");
        SetButtonText(kDownId, "Transpose Down to Match the Key Change");
    }
    SetCheck(kSingleStaffId, m_singleStaff);
    EnableControl(kSingleStaffId, m_record.enableSingleStaff);
    // The row ends with Cancel where the hidden OK stood, the box beside
    // Help on the same line.
    int ox = 0, oy = 0, ow = 0, oh = 0, cx = 0, cy = 0, cw = 0, chh = 0, bx = 0, by = 0, bw = 0, bh = 0;
    GetControlPixels(kCmOk, ox, oy, ow, oh);
    GetControlPixels(kCmCancel, cx, cy, cw, chh);
    GetControlPixels(kSingleStaffId, bx, by, bw, bh);
    // Cancel takes over the right edge of OK: with OK at 320 and both 100 wide, it lands at 320.
    // The check box starts half a Help width after Help and is centred on the height of the row.
    if (ow > 0 && cw > 0) {
        MoveControlPixels(kCmCancel, ox + ow - cw, oy, cw, oh);
        int hx = 0, hy = 0, hw = 0, hh = 0;
        GetControlPixels(kCmHelp, hx, hy, hw, hh);
        MoveControlPixels(kSingleStaffId, hx + hw + hw / 2, oy + (oh - bh) / 2, bw, bh);
    }
    ShowControl(kCmOk, false);
    CenterToParent();
}

// Keeping the notation and keeping the pitches both leave the shift at 0 and differ only in
// changeNotation. Other commands return before the record is written.
void MVTransposeKeyDlg::Command(int id, int extra)
{
    switch (id) {
    case kKeepNotationId:
        m_changeNotation = false;
        break;
    case kKeepPitchesId:
        m_chosen = 0;
        break;
    case kUpId:
        m_chosen = m_up;
        break;
    case kDownId:
        m_chosen = m_down;
        break;
    default:
        LDialog::Command(id, extra);
        return;
    }
    m_record.changeNotation = m_changeNotation;
    m_record.semitones = m_chosen;
    Close(kCmOk);
}

void MVTransposeKeyDlg::Close(int code)
{
    if (IsWindowValid()) {
        // The box is read while the window still exists, before the base class closes it. The
        // record takes the state only on OK, so a cancelled window leaves it alone.
        m_singleStaff = GetCheck(kSingleStaffId);
        if (code == kCmOk)
            m_record.singleStaff = m_singleStaff;
    }
    LDialog::Close(code);
}

// OK without one of the four buttons answers like the downward one: the shift is m_down, and
// changeNotation keeps its current value.
bool MVTransposeKeyDlg::CmOk()
{
    m_chosen = m_down;
    m_record.changeNotation = m_changeNotation;
    m_record.semitones = m_chosen;
    return true;
}

void MVTransposeKeyDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "keychangetranspose");
}

bool MVScoreDialogsPresenter::Present(MVTransposeKeyDialog& dialog)
{
    // The window class and the layout belong together, since InitDialog and Close look up controls
    // by the ids that this layout creates.
    return MVOpenGenerated<MVTransposeKeyDlg>(dialog, m_parent, &DlgGendlgKEYCHANGETRANSPOSE);
}
