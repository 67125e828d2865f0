/*
 * Edits a percussion map in a list with a row per key, beside controls for the selected row and a
 * staff preview. The list's texts are the working state: FillInstrumentList writes them from the
 * map, the Cm handlers change them, and CmOk reads them back into a new map. Rows can be sorted,
 * so a row number says nothing about its key, which travels as the row's item data. While
 * m_updating is set, control changes made by the code are not taken as edits. The result belongs
 * to the dialog until TakeResult hands it over.
 */
#include "app/dialogs/MVDrumKitDialog.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "library/core/LCharsets.h"
#include "mac/services/LHelpPage.h"
#include "app/layout/MVPathManager.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LPaintContext.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "mac/controls/LTextControls.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PView.h"

// The order is the note head group number, as FillInstrument indexes this table by group. The
// closing null ends the list for PDLFill, which is given no count.
const char* const MVNoteHeadGroupNames[kMVNoteHeadGroupCount + 1] = {
    "Normal", "Cross", "Diamond", "Triangle Up", "Triangle Down", "Plus", "Circled", "Slashed Forward",
    "Slashed Backward", nullptr};

namespace {

const LVColDynamicGlobal kMVDrumKitColumns[] = {
    {"MIDI Note#", 10, 0, 0}, {"Note Name", 10, 0, 0}, {"Instrument Name", 20, 0, 0},
    {"Note Head", 10, 0, 0},  {"Staff Line", 8, 0, 0}, {"Default", 8, 0, 0},
    {nullptr, 0, 0, 0},
};

const char* MVDefaultInstrumentName(unsigned key)
{
    // The lower bound is tested before the subtraction because key is unsigned: a smaller key
    // would wrap to a huge index. Null means the key has no default name, and EnableControls then
    // turns Reset off.
    if (key < kMVGMUnpitchedFirstKey || key >= kMVGMUnpitchedFirstKey + kMVGMUnpitchedInstrumentCount)
        return nullptr;
    return arGMUnpitchedInstrumentNames[key - kMVGMUnpitchedFirstKey];
}

// Turns the list's note head text back into a group number. Text not in the table gives
// kMVNoteHeadGroupCount, which the preview takes as nothing to draw.
int MVNoteHeadIndex(const char* text)
{
    for (int i = 0; i < kMVNoteHeadGroupCount; ++i)
        if (std::strcmp(text, MVNoteHeadGroupNames[i]) == 0)
            return i;
    return kMVNoteHeadGroupCount;
}

} // namespace

// ---- Preview

void MVStaffNoteNode::Set(int position, int notehead)
{
    m_position = position;
    m_notehead = notehead;
    ComputeLedgerLines();
}

// Positions count lines and spaces upwards from 0 on the bottom line to 8 on the top one, so
// ledger lines fall on even positions from -2 down and from 10 up. Position 13 gives 10 and 12,
// position -5 gives -2 and -4, and -1 or 9 gives none. At most kMaxLedgerLines are kept.
void MVStaffNoteNode::ComputeLedgerLines()
{
    m_ledgerCount = 0;
    if (m_notehead >= kMVNoteHeadGroupCount)
        return;
    for (int p = -2; p >= m_position && m_ledgerCount < kMaxLedgerLines; p -= 2)
        m_ledger[m_ledgerCount++] = p;
    for (int p = 10; p <= m_position && m_ledgerCount < kMaxLedgerLines; p += 2)
        m_ledger[m_ledgerCount++] = p;
}

void MVStaffNoteNode::DrawStaffLine(PGC* gc, int line) const
{
    const double y = -0.5 + 0.25 * line;
    PGCMoveToPoint(gc, -0.5, y);
    PGCAddLineToPoint(gc, 0.5, y);
}

void MVStaffNoteNode::DrawLedgerLine(PGC* gc, int position) const
{
    // Measured from the top line, which is position 8.
    const double y = (8 - position) * 0.125;
    PGCMoveToPoint(gc, -0.25, y);
    PGCAddLineToPoint(gc, 0.25, y);
}

void MVStaffNoteNode::DrawNote(LPaintContext& context) const
{
    PGC* gc = context.graphicsContext;
    // The origin here is the middle line, position 4. Position 10 gives y = -0.75, the same height
    // as its ledger line (-0.5 - 0.25).
    const double y = (4 - m_position) * 0.125;
    const double w = 0.3, h = 0.22;
    const MVPathManager::Path& glyph = MVPathManager::GetInstance().GetPath(MVNoteHeadPath(m_notehead, 2));
    if (!glyph.IsEmpty()) {
        PGCSaveGState(gc);
        PGCTranslateCTM(gc, 0, y);
        LPaintSurface::FillPath(context, LGuiColorRef(0, 0, 0), glyph);
        PGCRestoreGState(gc);
    } else if (m_notehead == 1) {
        // Without the glyph store (a bare test run) a plain shape stands in.
        PGCSetLineWidth(gc, 0.03);
        PGCMoveToPoint(gc, -w / 2, y - h / 2);
        PGCAddLineToPoint(gc, w / 2, y + h / 2);
        PGCMoveToPoint(gc, -w / 2, y + h / 2);
        PGCAddLineToPoint(gc, w / 2, y - h / 2);
        PGCStrokePath(gc);
    } else {
        PGCFillEllipseInRect(gc, PRectMake(-w / 2, y - h / 2, w, h));
    }
    // From the middle line up the stem hangs down at the left of the head; below it the stem rises
    // at the right. Either is 0.95 long and starts 0.05 away from the head's centre.
    if (m_position >= 4)
        PGCFillRect(gc, PRectMake(-0.1625, y + 0.05, 0.02, 0.95));
    else
        PGCFillRect(gc, PRectMake(0.1425, y - 1.0, 0.02, 0.95));
}

void MVStaffNoteNode::Draw(LPaintContext& context) const
{
    PGC* gc = context.graphicsContext;
    // An unknown note head leaves out the staff as well, so the panel stays a white field.
    if (!gc || m_notehead >= kMVNoteHeadGroupCount)
        return;
    PGCSaveGState(gc);
    PGCSetStrokeColor(gc, 0, 0, 0, 1);
    PGCSetFillColor(gc, 0, 0, 0, 1);
    PGCSetShouldAntialias(gc, false);
    // A hairline narrower than a device pixel vanishes without
    // antialiasing: no thinner than one pixel.
    PGCSetLineWidth(gc, m_pixel > 0.002 ? m_pixel : 0.002);
    // DrawStaffLine just adds to the path; the stroke after the loop draws all five lines at once.
    for (int line = 0; line < 5; ++line)
        DrawStaffLine(gc, line);
    PGCStrokePath(gc);
    // Each line named by its stave position, at its left.
    context.SetFont(LFontAttributes("", 0.25f, LFontAttributes::kUnitContext));
    const LGuiSolidBrush ink(LGuiColor{0, 0, 0});
    static const char* const kLabels[5] = {"8", "6", "4", "2", "0"};
    for (int line = 0; line < 5; ++line)
        context.DrawTextGenericTypographic(kLabels[line], 1,
                                           LPointTemplate<float>{-0.7f, static_cast<float>(-0.5 + 0.25 * line) - 0.09f},
                                           ink);
    PGCSetShouldAntialias(gc, true);
    if (m_ledgerCount > 0) {
        // The saved state confines the shift to the top line and the thicker pen to the ledger
        // lines. DrawNote measures from the middle line and would be off by half a staff if the
        // shift stayed.
        PGCSaveGState(gc);
        PGCTranslateCTM(gc, 0, -0.5);
        PGCSetLineWidth(gc, 0.02);
        for (int i = 0; i < m_ledgerCount; ++i)
            DrawLedgerLine(gc, m_ledger[i]);
        PGCStrokePath(gc);
        PGCRestoreGState(gc);
    }
    DrawNote(context);
    PGCRestoreGState(gc);
}

MVStaffNotePanel::~MVStaffNotePanel() = default;

void MVStaffNotePanel::Paint(LPaintContext& context)
{
    PGC* gc = context.graphicsContext;
    const int w = GetWidth(), h = GetHeight();
    if (!gc || w <= 0 || h <= 0)
        return;
    PGCSaveGState(gc);
    PGCSetFillColor(gc, 1, 1, 1, 1);
    PGCFillRect(gc, PRectMake(0, 0, w, h));
    // With the origin in the panel's centre and m_scale pixels to the unit, the node can draw
    // without knowing the panel's size.
    PGCTranslateCTM(gc, w / 2.0, h / 2.0);
    PGCScaleCTM(gc, m_scale, m_scale);
    // One device pixel in the node's units: at a scale of 50 it is 0.02. A scale of 0 gives 0, and
    // the node then uses its own minimum width.
    m_node.SetPixel(m_scale > 0 ? 1.0 / m_scale : 0);
    m_node.Draw(context);
    PGCRestoreGState(gc);
}

// ---- Dialog

MVDrumKitDialog::MVDrumKitDialog(const MVDrumKitMap& map) : m_map(map) {}

MVDrumKitDialog::~MVDrumKitDialog()
{
    TimerDestroy();
    delete m_result;
}

// Passes ownership to the caller, who must delete the map. Clearing m_result keeps the destructor
// from deleting it too. Null when CmOk has not stored a map or it was already taken.
MVDrumKitMap* MVDrumKitDialog::TakeResult()
{
    MVDrumKitMap* result = m_result;
    m_result = nullptr;
    return result;
}

bool MVDrumKitDialog::Open(PView* parent)
{
    return OpenBlankNonResizable(parent, 110.0f, 30.0f);
}

// Accepts spaces around an optional sign and at least one digit: " -3 " gives -3, while "+" and
// "3a" fail. On failure value is left alone, and callers rely on this by setting their default
// first.
bool MVDrumKitDialog::ParsePosition(const char* text, int& value)
{
    if (!text)
        return false;
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    // Wider than int so that the next digit can be added before the check: n is at most INT_MAX
    // ahead of each step. The limit is on the magnitude, so -INT_MAX is the lowest number
    // accepted.
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > INT_MAX)
            return false;
    }
    while (*p == ' ')
        ++p;
    if (*p)
        return false;
    value = static_cast<int>(negative ? -n : n);
    return true;
}

void MVDrumKitDialog::InitDialog()
{
    if (m_rootView)
        m_rootView->SetOpaque(true);
    LStaticFlags left;
    left.nAlign = 0;
    LListFlags flags;
    flags.bSingleSelection = 1;
    AddList(kListId, flags);
    LVInit(kListId, kMVDrumKitColumns);
    // FillInstrument writes nothing to this column, so it is hidden rather than shown blank. It
    // still takes up its place in the column order.
    LVShowColumn(kListId, kColumnNoteName, false);
    LVSorterInit(*this, kListId);
    AddStatic(kNameLabelId, "Instrument Name:", left);
    LInputFlags input;
    AddInput(kNameId, input);
    AddButton(kClearId, "Clear");
    AddButton(kResetId, "Reset");
    AddStatic(kNoteHeadLabelId, "Note Head:", left);
    AddPullDownList(kNoteHeadId);
    PDLFill(kNoteHeadId, MVNoteHeadGroupNames);
    AddStatic(kPositionLabelId, "Stave Position:", left);
    AddInputUpDown(kPositionId, input);
    UDInit(kPositionId, kMinPosition, kMaxPosition, 1);
    AddPaintControl(kPreviewId);
    m_panel.Init(*this, kPreviewId);
    AddCheckBox(kDefaultId, "Set as default");
    AddOkCancelHelp();

    struct Tip {
        int id;
        const char* text;
    };
    const Tip tips[] = {
        {kListId, "Instrument list of drum kits"},
        {kClearId, "Clear instrument name to disable inputting it"},
        {kResetId, "Reset instrument name to default"},
        {kNoteHeadId, "Select note head of the percussion instrument"},
        {kDefaultId, "Set as default staff line instrument"},
    };
    for (const Tip& tip : tips)
        if (PView* view = GetControlHandle(tip.id))
            view->SetToolTip(tip.text);

    SetCaption("Edit Percussion Instruments");
    // Pixels per staff height, since the staff is one unit high: a backing scale of 1 gives 72 *
    // 0.31496063 * 1.5, about 34, and a scale of 2 about 68.
    m_panel.SetScale(static_cast<int>(GetBackingScaleFactor() * 72) * 0.31496063 * 1.5);
    FillInstrumentList();
    // Sorting comes after the fill and before the selection, so row 0 is the first by name and not
    // key 0.
    LVSorterSort(kColumnName, true);
    LVSetCurSel(kListId, 0);
    UpdateInstrumentContolsFromSelection(0);
    // The change handlers are connected after the first fill and selection, so that setting up the
    // controls is not reported as user input.
    HandleLVSelChange(kListId, kCmSelection);
    HandleCBTextChange(kNameId, kCmName);
    HandlePDLSelChange(kNoteHeadId, kCmNoteHead);
    HandleUDChange(kPositionId, kCmPosition);
    LayoutControls(110, 30);
    CenterToParent();
}

void MVDrumKitDialog::LayoutControls(int width, int height)
{
    const int W = RoundCharWidth(static_cast<float>(width));
    const int H = RoundCharHeight(static_cast<float>(height));
    const int r = RoundCharHeight(1.23f);
    const int h = RoundCharHeight(0.59f);
    const int g = RoundCharWidth(1.25f);
    // Height kept free under the list for the OK, Cancel and Help row: one control height with a
    // gap above and below.
    const int buttons = r + 2 * h;
    const int listWidth = RoundCharWidth(60);
    MoveControlPixels(kListId, g, h, listWidth, H - buttons - 2 * h);

    const int x = g + listWidth + g;
    const int inner = W - x - g;
    const int label = RoundCharWidth(14);
    const int button = RoundCharWidth(9);
    // t runs down the right-hand column; each step adds the height of the row just placed and a
    // gap, so a new row must advance it as well.
    int t = h;
    MoveControlPixels(kNameLabelId, x, t + 2, inner, r);
    t += r;
    MoveControlPixels(kNameId, x, t, inner, r);
    t += r + h / 2;
    MoveControlPixels(kClearId, x + inner - 2 * button - h, t, button, r);
    MoveControlPixels(kResetId, x + inner - button, t, button, r);
    t += r + h;
    MoveControlPixels(kNoteHeadLabelId, x, t + 2, label, r);
    MoveControlPixels(kNoteHeadId, x + label, t, inner - label, r);
    t += r + h;
    MoveControlPixels(kPositionLabelId, x, t + 2, label, r);
    MoveControlPixels(kPositionId, x + label, t, RoundCharWidth(10), r);
    t += r + h;
    const int pw = RoundCharWidth(18), ph = RoundCharHeight(9);
    MoveControlPixels(kPreviewId, x + (inner - pw) / 2, t, pw, ph);
    MoveControlPixels(kDefaultId, x + (inner - pw) / 2 + pw + h, t + ph / 2 - r / 2,
                      W - (x + (inner - pw) / 2 + pw + h) - g, r);
    // The 0, 0 position is provisional: these two calls set the size, and LayoutOkCancelHelp then
    // arranges the row within W by H.
    MoveControlPixels(kCmOk, 0, 0, RoundCharWidth(12.5f), r);
    MoveControlPixels(kCmCancel, 0, 0, RoundCharWidth(12.5f), r);
    LayoutOkCancelHelp(0, 0, W, H);
    SizeDialogPixels(W, H);
}

void MVDrumKitDialog::FillInstrumentList()
{
    LVClear(kListId);
    for (unsigned key = 0; key < MVDrumKitMap::kKeyCount; ++key) {
        char number[8];
        std::snprintf(number, sizeof number, "%u", key);
        // The key is stored as item data, by which CmOk finds the row again after sorting.
        const int row = LVAddString(kListId, number, -1, key, 0);
        if (row >= 0)
            FillInstrument(row, m_map.instruments[key]);
    }
}

// Writes an instrument as the texts that GetInstrumentFromList parses back, so a change of format
// here must be matched there. A group outside the names table is written without a name.
void MVDrumKitDialog::FillInstrument(int row, const MVUnpitchedInstrument& instrument)
{
    char name[MVUnpitchedInstrument::kNameSize];
    utf8strlcpy(name, instrument.name, sizeof name);
    LVSetColumnString(kListId, row, kColumnName, name);
    const int group = instrument.noteheadGroup;
    LVSetColumnString(kListId, row, kColumnNoteHead,
                      group >= 0 && group < kMVNoteHeadGroupCount ? MVNoteHeadGroupNames[group] : "");
    char position[8];
    std::snprintf(position, sizeof position, "%d", instrument.staffPosition);
    LVSetColumnString(kListId, row, kColumnPosition, position);
    LVSetColumnString(kListId, row, kColumnDefault, instrument.bDefault ? "Yes" : "");
}

void MVDrumKitDialog::GetInstrumentFromList(int row, MVUnpitchedInstrument& instrument) const
{
    char text[kLListTextBytes];
    LVGetColumnString(kListId, row, kColumnName, text);
    utf8strlcpy(instrument.name, text, sizeof instrument.name);
    LVGetColumnString(kListId, row, kColumnNoteHead, text);
    instrument.noteheadGroup = MVNoteHeadIndex(text);
    LVGetColumnString(kListId, row, kColumnPosition, text);
    int position = 0;
    // staffPosition has 8 bits, so the range is checked before the cast: 200 would wrap to -56 and
    // is stored as 0 instead, as is text that cannot be read.
    instrument.staffPosition = static_cast<int8_t>(
        ParsePosition(text, position) && position >= INT8_MIN && position <= INT8_MAX ? position : 0);
    LVGetColumnString(kListId, row, kColumnDefault, text);
    instrument.bDefault = text[0] != '\0';
    instrument.soundKey = static_cast<uint8_t>(LVGetItemData(kListId, row) & 0x7F);
}

int MVDrumKitDialog::SelectedRow() const
{
    const int row = LVGetCurSel(kListId);
    return row >= 0 && row < LVGetCount(kListId) ? row : -1;
}

void MVDrumKitDialog::UpdateInstrumentContolsFromSelection(int row)
{
    // Setting the controls below can raise the same commands as typing does. The flag makes the
    // handlers ignore them, so that half-loaded controls are not written into the row.
    m_updating = true;
    // A pending position check belongs to the text of the row being left, and would otherwise act
    // on the new one.
    TimerReset(kPositionTimer);
    if (row >= 0 && row < LVGetCount(kListId)) {
        char text[kLListTextBytes];
        LVGetColumnString(kListId, row, kColumnName, text);
        SetText(kNameId, text);
        LVGetColumnString(kListId, row, kColumnNoteHead, text);
        const int group = MVNoteHeadIndex(text);
        PDLSetCurSel(kNoteHeadId, group < kMVNoteHeadGroupCount ? group : -1);
        LVGetColumnString(kListId, row, kColumnPosition, text);
        int position = 0;
        ParsePosition(text, position);
        UDSetInt(kPositionId, position);
        LVGetColumnString(kListId, row, kColumnDefault, text);
        SetCheck(kDefaultId, text[0] != '\0');
    }
    m_updating = false;
    // Both calls run for a missing row too: the preview then goes blank and the controls are
    // disabled, though they keep their old contents.
    UpdateStaffNodePanel();
    EnableControls();
}

void MVDrumKitDialog::UpdateStaffNodePanel()
{
    const int row = SelectedRow();
    // This value makes the node draw nothing. It stays in place when no row is selected or the
    // instrument has no name, so an unnamed instrument has no preview.
    int notehead = kMVNoteHeadGroupCount;
    int position = 4;
    if (row >= 0) {
        char text[kLListTextBytes];
        LVGetColumnString(kListId, row, kColumnName, text);
        if (text[0]) {
            LVGetColumnString(kListId, row, kColumnNoteHead, text);
            notehead = MVNoteHeadIndex(text);
        }
        LVGetColumnString(kListId, row, kColumnPosition, text);
        ParsePosition(text, position);
    }
    m_panel.GetNode().Set(position, notehead);
    m_panel.Update();
}

void MVDrumKitDialog::EnableControls()
{
    const int row = SelectedRow();
    char name[kLListTextBytes] = {};
    if (row >= 0)
        LVGetColumnString(kListId, row, kColumnName, name);
    // Without a name an instrument cannot be used, so its note head and position are locked; the
    // name field stays open for typing one, and Reset does if the key has a default.
    const bool named = row >= 0 && name[0] != '\0';
    EnableControl(kNameId, row >= 0);
    EnableControl(kClearId, named);
    EnableControl(kNoteHeadId, named);
    UDEnable(kPositionId, named);
    const unsigned long key = row >= 0 ? LVGetItemData(kListId, row) : 0;
    EnableControl(kResetId, row >= 0 && MVDefaultInstrumentName(static_cast<unsigned>(key)) != nullptr);
}

void MVDrumKitDialog::Command(int id, int extra)
{
    switch (id) {
    case kCmSelection:
        UpdateInstrumentContolsFromSelection(SelectedRow());
        return;
    case kCmName:
        CmNameChanged();
        return;
    case kClearId:
        SetText(kNameId, "");
        // Called directly so that the row changes whether or not SetText raises kCmName. A second
        // call does no harm, as it finds the text already stored.
        CmNameChanged();
        return;
    case kResetId:
        CmResetToDefaultName();
        return;
    case kCmNoteHead:
        CmNoteHeadChanged();
        return;
    case kCmPosition: {
        if (m_updating || SelectedRow() < 0)
            return;
        int position = 0;
        // A valid position is applied at once. Anything else may be half typed, such as "-" on the
        // way to "-3", so the timer gives the user kPositionDelay to finish before EvTimer
        // corrects it.
        if (ReadPosition(position)) {
            TimerReset(kPositionTimer);
            CmStaffLineChanged(position);
        } else {
            TimerSet(kPositionTimer, kPositionDelay);
        }
        return;
    }
    case kDefaultId:
        CmDefaultInstrumentChange();
        return;
    default:
        break;
    }
    LDialog::Command(id, extra);
}

void MVDrumKitDialog::CmResetToDefaultName()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const char* name = MVDefaultInstrumentName(static_cast<unsigned>(LVGetItemData(kListId, row)));
    char current[kLListTextBytes];
    GetText(kNameId, current, sizeof current);
    if (name && std::strcmp(name, current) != 0) {
        SetText(kNameId, name);
        CmNameChanged();
    }
}

void MVDrumKitDialog::CmNameChanged()
{
    const int row = SelectedRow();
    if (m_updating || row < 0)
        return;
    char text[kLListTextBytes];
    GetText(kNameId, text, sizeof text);
    char current[kLListTextBytes];
    LVGetColumnString(kListId, row, kColumnName, current);
    if (std::strcmp(text, current) != 0)
        LVSetColumnString(kListId, row, kColumnName, text);
    UpdateStaffNodePanel();
    EnableControls();
}

void MVDrumKitDialog::CmNoteHeadChanged()
{
    const int row = SelectedRow();
    const int group = PDLGetCurSel(kNoteHeadId);
    if (m_updating || row < 0 || group < 0 || group >= kMVNoteHeadGroupCount)
        return;
    LVSetColumnString(kListId, row, kColumnNoteHead, MVNoteHeadGroupNames[group]);
    UpdateStaffNodePanel();
}

void MVDrumKitDialog::CmStaffLineChanged(int position)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    char text[kLListTextBytes];
    LVGetColumnString(kListId, row, kColumnPosition, text);
    int current = 0;
    // Entering the position the row already has must stop here, or the lines below would drop its
    // default mark with nothing moved.
    if (ParsePosition(text, current) && current == position)
        return;
    // A moved instrument is no longer the default of its old position.
    LVSetColumnString(kListId, row, kColumnDefault, "");
    // Keeps the unticking from coming back through CmDefaultInstrumentChange as an edit by the
    // user.
    m_updating = true;
    SetCheck(kDefaultId, false);
    m_updating = false;
    std::snprintf(text, sizeof text, "%d", position);
    LVSetColumnString(kListId, row, kColumnPosition, text);
    UpdateStaffNodePanel();
}

// Keeps at most one default per stave position: ticking a row clears the mark on the others at its
// position. Unticking changes this row alone, so a position may end up with no default.
void MVDrumKitDialog::CmDefaultInstrumentChange()
{
    const int row = SelectedRow();
    if (m_updating || row < 0)
        return;
    const bool on = GetCheck(kDefaultId);
    LVSetColumnString(kListId, row, kColumnDefault, on ? "Yes" : "");
    if (!on)
        return;
    char position[kLListTextBytes];
    LVGetColumnString(kListId, row, kColumnPosition, position);
    const int count = LVGetCount(kListId);
    for (int other = 0; other < count; ++other) {
        if (other == row)
            continue;
        char text[kLListTextBytes];
        LVGetColumnString(kListId, other, kColumnPosition, text);
        // Comparing texts is enough because positions enter the list through "%d", which writes
        // equal numbers alike.
        if (std::strcmp(text, position) == 0)
            LVSetColumnString(kListId, other, kColumnDefault, "");
    }
}

bool MVDrumKitDialog::ReadPosition(int& value) const
{
    char text[kLListTextBytes];
    // Reads the typed text from the control with the next id, since a number alone could not show
    // that the entry is incomplete or malformed. value is set on success only.
    GetText(kPositionId + 1, text, sizeof text);
    int parsed = 0;
    if (!ParsePosition(text, parsed) || parsed < kMinPosition || parsed > kMaxPosition)
        return false;
    value = parsed;
    return true;
}

void MVDrumKitDialog::EvTimer(int id)
{
    // Stopping the timer first makes it fire once per delay; Command starts it again at the next
    // unreadable entry.
    TimerReset(id);
    if (id != kPositionTimer || !IsWindowValid())
        return;
    int position = 0;
    // The text may have become valid since the timer was set, and then there is nothing to
    // correct.
    if (ReadPosition(position))
        return;
    std::snprintf(m_lastTip, sizeof m_lastTip, "The stave position should be from %d to %d inclusive", kMinPosition,
                  kMaxPosition);
    BubbleTipShow(GetBubbleTip(), kPositionId, m_lastTip, 0, nullptr);
    char text[kLListTextBytes];
    GetText(kPositionId + 1, text, sizeof text);
    // Clamp what can be read; anything else goes back to the row's value.
    int typed = 0;
    int clamped = 0;
    // A number too large for int does not parse either, so it brings back the row's value and is
    // not clamped to kMaxPosition.
    if (ParsePosition(text, typed)) {
        clamped = typed < kMinPosition ? kMinPosition : (typed > kMaxPosition ? kMaxPosition : typed);
    } else {
        const int row = SelectedRow();
        LVGetColumnString(kListId, row, kColumnPosition, text);
        ParsePosition(text, clamped);
    }
    UDSetInt(kPositionId, clamped);
    // Stores the corrected value even if UDSetInt raises no command. If it did, this call finds
    // the position unchanged and returns.
    if (!m_updating)
        CmStaffLineChanged(clamped);
}

// Builds the result from the list while its controls still exist, as DestroyDialog removes them.
// If memory runs out it returns false and m_result stays as it was.
bool MVDrumKitDialog::CmOk()
{
    auto* result = new (std::nothrow) MVDrumKitMap();
    if (!result)
        return false;
    result->id = -1;
    const int count = LVGetCount(kListId);
    for (unsigned key = 0; key < MVDrumKitMap::kKeyCount; ++key) {
        // Looks the key up by item data because sorting has moved the rows. A key without a row
        // keeps what the new map was constructed with.
        const int row = LVFindItemData(kListId, key);
        if (row < 0 || row >= count)
            continue;
        MVUnpitchedInstrument instrument;
        GetInstrumentFromList(row, instrument);
        result->SetInstrument(static_cast<unsigned char>(key), instrument);
    }
    if (m_map.name[0])
        utf8strlcpy(result->name, m_map.name, sizeof result->name);
    // Comes after the loop so that it works on the complete set of instruments.
    result->UpdateShare();
    delete m_result;
    m_result = result;
    return true;
}

void MVDrumKitDialog::CmHelp()
{
    LOpenHelpPage(m_rootView, "drumkitdlg");
}

void MVDrumKitDialog::DestroyDialog()
{
    TimerDestroy();
    m_panel.DestroyPaintControl();
    LVDestroy(kListId);
}

// ---- The editor's request

bool MVScoreDialogsPresenter::Present(MVDrumKitDlg& dialog)
{
    MVDrumKitDialog window(dialog.map);
    if (!window.Open(m_parent) || !window.GetResult())
        return false;
    const MVDrumKitMap& result = *window.GetResult();
    // Copies the instruments and the name but not the id, so the caller's map keeps its own. The
    // result still belongs to window and is deleted with it on return.
    for (unsigned key = 0; key < MVDrumKitMap::kKeyCount; ++key)
        dialog.map.instruments[key] = result.instruments[key];
    utf8strlcpy(dialog.map.name, result.name, sizeof dialog.map.name);
    return true;
}
