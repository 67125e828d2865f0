/*
 * Builds and runs the layout panel of the score settings: page size and arrangement, staff height
 * and spacings, repetition lists and measure numbers. The score holds lengths in millimetres,
 * while the number fields show millimetres or inches. Buttons and lists go through Command and
 * become undoable commands at once. Number fields work in two stages: accepted typing is written
 * straight to the score through CommitLive, and leaving the field adds commands that carry the
 * values captured when the focus came. Input that fails its checks starts a timer, and EvTimer
 * corrects the field and shows a tip. UpdateFromScore goes the other way, and m_updating keeps its
 * writes from being taken for typing.
 */
#include "app/dialogs/MVScoreSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/commands/MVCommand.h"
#include "app/commands/MVPageCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/dialogs/MVDialogHost.h"
#include "app/model/MVScore.h"
#include "library/core/LPaperSize.h"
#include "library/core/LSystem.h"
#include "mac/dialogs/LAlertChoice.h"
#include "mac/services/LHelpLinks.h"

namespace {

// In millimetres: lengths closer than this count as equal, so the float error of unit conversion
// does not pass for an edit.
constexpr float kMVLayoutTabTolerance = 1e-4f;
constexpr double kMVLayoutTabMmPerInch = 25.4;
// The list index is itself the mode stored in the score, so the order must not change. The closing
// nullptr marks the end for PDLFill.
const char* const kMVLayoutTabRepetitions[] = {"1st System Only", "1st System on Page", "Every System", nullptr};
const char* const kMVLayoutTabMeasureModes[] = {"None", "1st measure of line", "Every measure", nullptr};

// Rounds to a number of decimals, halves away from zero: 0.03937 with 2 places becomes 3.937, then
// 4, then 0.04.
double MVLayoutTabRound(double value, int places)
{
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

// A whole, finite number and nothing after it but blanks.
bool MVLayoutTabParse(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    // Text without a leading number, the empty field included, leaves end at the start. The finite
    // test also turns down "inf", "nan" and values that overflow, which strtod itself accepts.
    if (end == text || !std::isfinite(value))
        return false;
    while (*end == ' ')
        ++end;
    // Anything but spaces after the number fails, so "12 " passes and "12mm" does not.
    return *end == 0;
}

} // namespace

MVScoreLayoutPanel::MVScoreLayoutPanel(MVDialogHost* main, MVEditorView* view)
    : LEmbeddedWindow(false, false, false), m_main(main), m_view(view)
{
}

// DestroyDialog drops the timers too; doing it here as well covers a panel deleted without that
// call.
MVScoreLayoutPanel::~MVScoreLayoutPanel() { TimerDestroy(); }

// Looked up through the view on each call, not kept, so the panel follows the view to another
// score. Null without a view or without a score.
MVScore* MVScoreLayoutPanel::Score() const { return m_view ? m_view->pScore : nullptr; }

// Maps the id of a number field to its control; null for other ids, which the callers test before
// use.
LDecimalInputControl* MVScoreLayoutPanel::Input(int id)
{
    switch (id) {
    case kStaffHeightId: return &m_staffHeight;
    case kSystemSpacingId: return &m_systemSpacing;
    case kStaffSpacingId: return &m_staffSpacing;
    default: return nullptr;
    }
}

const char* MVScoreLayoutPanel::UnitText() const
{
    switch (LUnitsGetMeasurementUnit()) {
    case 0: return "mm";
    case 1: return "in";
    default: return "";
    }
}

// The largest staff height in millimetres for a page width: a third of what is left after 28 mm,
// cut to a whole number and held between 1 and 35. A width of 100 gives 72 / 3 = 24; a width of
// 210 gives 60, held to 35; a width of 30 gives 0, raised to 1.
float MVScoreLayoutPanel::StaffHeightMaximum(float pageWidth) const
{
    float max = std::trunc((pageWidth - 28.0f) / 3.0f);
    if (max > 35.0f)
        max = 35.0f;
    return max < 1.0f ? 1.0f : max;
}

// Puts the unit before the colon, so "Staff Height:" becomes "Staff Height (mm):". Meant for a
// fresh caption: a second call on the same label would add the unit again.
void MVScoreLayoutPanel::SetLabelUnit(int id)
{
    char label[128] = {};
    GetStaticText(id, label);
    size_t n = std::strlen(label);
    if (n && label[n - 1] == ':')
        label[--n] = 0;
    char text[160];
    std::snprintf(text, sizeof text, "%s (%s):", label, UnitText());
    SetStaticText(id, text);
}

// Gives millimetres whatever unit is shown, so callers can compare the result with the score
// directly: 0.5 in comes back as 12.7. An unknown field or unit gives 0.
float MVScoreLayoutPanel::GetUpDownEditValue(int id) const
{
    // Input is not const because it hands out a control that can be changed; here the control is
    // only read.
    const LDecimalInputControl* control = const_cast<MVScoreLayoutPanel*>(this)->Input(id);
    if (!control)
        return 0;
    const double v = control->GetValue(*this);
    switch (LUnitsGetMeasurementUnit()) {
    case 0: return float(v);
    case 1: return float(v * kMVLayoutTabMmPerInch);
    default: return 0;
    }
}

// Takes millimetres and shows them in the current unit. Callers that must not have the new text
// treated as typing set m_updating around the call.
void MVScoreLayoutPanel::SetUpDownEditValue(int id, float mm)
{
    LDecimalInputControl* control = Input(id);
    if (!control)
        return;
    double v = 0;
    switch (LUnitsGetMeasurementUnit()) {
    case 0: v = mm; break;
    case 1:
        v = mm / kMVLayoutTabMmPerInch;
        // The system spacing is rounded up to the two decimals the field shows, so in inches it
        // does not read as less than the score has: 10 mm is 0.3937 in and is shown as 0.40, where
        // 0.39 would be only 9.906 mm.
        if (id == kSystemSpacingId)
            v = std::ceil(v * 100.0) / 100.0;
        break;
    default: break;
    }
    control->SetValue(*this, v);
}

// Judges the text as typed, not the control's value, so an empty or half-typed field counts as out
// of range. The text part of a number field has the field's id plus one.
bool MVScoreLayoutPanel::IsDecimalInputInRange(int id, const LDecimalInputControl& control) const
{
    char text[260] = {};
    GetText(id + 1, text, sizeof text);
    double v = 0;
    if (!MVLayoutTabParse(text, v))
        return false;
    const int places = control.GetDecimalFormat();
    // The limits are rounded to the decimals of the field, or a limit could not be typed. In
    // inches the least staff height is 0.03937, rounded to 0.04; the most, 35 mm, is 1.37795,
    // rounded to 1.38, and both can be entered.
    return v >= MVLayoutTabRound(control.GetMinValue(), places) && v <= MVLayoutTabRound(control.GetMaxValue(), places);
}

// Creates the controls, ties their notices to command ids and fills them from the score at the
// end, when the lists and fields that UpdateFromScore writes to exist.
void MVScoreLayoutPanel::InitDialog()
{
    // Painted like the window, not cleared through to it.
    if (m_rootView)
        m_rootView->SetOpaque(true);
    const bool inches = LUnitsGetMeasurementUnit() == 1;
    const double toUnit = inches ? 1.0 / kMVLayoutTabMmPerInch : 1.0;
    AddGroup(kPageGroupId, "Page");
    AddPullDownList(kPaperListId);
    // The headings carry item data 0, which UpdatePageSize takes as no paper and answers by
    // putting the score's own choice back.
    PDLAddString(kPaperListId, "- International -", 0);
    LPaperSizeIterator it;
    bool separated = false;
    // The iterator starts before the first paper, hence the Next ahead of the first test.
    for (it.Next(); it.IsValid(); it.Next()) {
        const LPaperSizeID id = it.GetPaperSize();
        const LPaperCategory category = it.GetPaperCategory();
        if (category == LPaperCategoryISOA && id != 1 && id != 2)
            PDLAddString(kPaperListId, it.GetDisplayName(), static_cast<unsigned long>(id));
        else if (category == LPaperCategoryNorthAmerican && id != 20) {
            // The separator and second heading wait for the first North American paper, so they
            // are added once, and not at all if none comes.
            if (!separated) {
                PDLAddSeparator(kPaperListId);
                PDLAddString(kPaperListId, "- North American -", 0);
                separated = true;
            }
            // The paper id travels as item data, because headings and left-out sizes make the list
            // index useless as an id. UpdateFromScore searches by this data.
            PDLAddString(kPaperListId, it.GetDisplayName(), static_cast<unsigned long>(id));
        }
    }
    HandlePDLSelChange(kPaperListId, kPaperListId);
    CoolButtonContainerInit(*this);
    struct Button {
        int id, image;
        const char* tip;
    };
    const Button buttons[] = {{kPortraitId, 560, "Portrait"},
                              {kLandscapeId, 561, "Landscape"},
                              {kVerticalId, 562, "Arrange pages vertically"},
                              {kHorizontalId, 563, "Arrange pages horizontally"}};
    for (const Button& b : buttons) {
        AddCoolButtonBitmapOnly(b.id);
        CoolButtonInit(b.id, true, false);
        SetButtonImage(b.id, b.image);
        // A control without a view handle simply gets no tool tip.
        if (PView* view = GetControlHandle(b.id))
            view->SetToolTip(b.tip);
    }
    const int pictures[4] = {kPagePictureId, kStaffHeightPictureId, kSystemSpacingPictureId, kStaffSpacingPictureId};
    for (int i = 0; i < 4; ++i) {
        AddPaintControl(pictures[i]);
        m_pictures[i].Init(*this, pictures[i]);
    }

    AddGroup(kStaffGroupId, "Staff Settings");
    struct Field {
        int label, id;
        const char* caption;
        LDecimalInputControl* control;
        int changed, focusSet, focusLost;
        double step;
        const char* tip;
    };
    const Field fields[] = {
        {kStaffHeightLabelId, kStaffHeightId, "Staff Height:", &m_staffHeight, kCmStaffHeightChanged,
         kCmStaffHeightFocusSet, kCmStaffHeightFocusLost, 0.05, "Set the height of the staff"},
        {kSystemSpacingLabelId, kSystemSpacingId, "System Spacing:", &m_systemSpacing, kCmSystemSpacingChanged,
         kCmSystemSpacingFocusSet, kCmSystemSpacingFocusLost, 0.1, "Set the distance between systems"},
        {kStaffSpacingLabelId, kStaffSpacingId, "Staff Spacing:", &m_staffSpacing, kCmStaffSpacingChanged,
         kCmStaffSpacingFocusSet, kCmStaffSpacingFocusLost, 0.1,
         "Set the distance between staves in a system"},
    };
    for (const Field& f : fields) {
        AddStatic(f.label, f.caption);
        SetLabelUnit(f.label);
        AddInputUpDown(f.id, LInputFlags{});
        if (PView* view = GetControlHandle(f.id))
            view->SetToolTip(f.tip);
        f.control->Init(*this, f.id);
        f.control->SetDecimalFormat(*this, 2);
        f.control->SetStep(f.step);
        // Wide limits to begin with, in the unit shown. The staff height gets its real ones below;
        // the staff spacing is also checked against the view's largest spacing when it changes.
        f.control->SetMinValue(0);
        f.control->SetMaxValue(999);
        // Change and focus notices come from the text part, at id plus one, and each is given its
        // own command id, which Command sorts out.
        HandleCBTextChange(f.id + 1, f.changed);
        HandleEditTextFocusSet(f.id + 1, f.focusSet);
        HandleCBEditTextFocusLost(f.id + 1, f.focusLost);
    }
    m_customSpacing = LUnderConstructionFeatureIsAvailable();
    if (m_customSpacing)
        AddButton(kCustomSpacingId, "Custom System Spacing");
    // The least staff height is 1 mm, converted because the control works in the unit shown.
    m_staffHeight.SetMinValue(1.0 * toUnit);
    const MVScore* score = Score();
    // Without a score the limit is worked out for a width of 210 mm. UpdatePageSize sets it again
    // when another page is chosen.
    m_staffHeight.SetMaxValue(StaffHeightMaximum(score ? score->pageWidth : 210.0f) * toUnit);

    AddGroup(kRepetitionGroupId, "Repetition");
    const int lists[] = {kClefListId, kKeyListId, kTimeListId, kPartLabelListId, kFullLabelListId};
    const char* const labels[] = {"Clef:", "Key Signature:", "Time Signature:", "Part Labels:", "Full Labels:"};
    for (int i = 0; i < 5; ++i) {
        // A list's label has the id just below the list's own; LayoutControls relies on this
        // pairing too.
        AddStatic(lists[i] - 1, labels[i]);
        AddPullDownList(lists[i]);
        PDLFill(lists[i], kMVLayoutTabRepetitions);
        HandlePDLSelChange(lists[i], lists[i]);
    }
    AddGroup(kMeasureGroupId, "Measure Numbers");
    AddStatic(kMeasureListId - 1, "Display for:");
    AddPullDownList(kMeasureListId);
    PDLFill(kMeasureListId, kMVLayoutTabMeasureModes);
    HandlePDLSelChange(kMeasureListId, kMeasureListId);
    UpdateFromScore();
}

// Timers go first, so that none fires while the tip and the pictures are being taken down.
void MVScoreLayoutPanel::DestroyDialog()
{
    TimerDestroy();
    HideTip();
    for (MVStaticImageControl& picture : m_pictures)
        picture.DestroyPaintControl();
    CoolButtonContainerDestroy(*this);
}

// Places everything from the top down, with top as the running position. Sizes derive from the
// character size, so the panel grows with the font. The height given is not used.
void MVScoreLayoutPanel::LayoutControls(int x, int y, int w, int h)
{
    (void)h;
    const int inset = RoundCharWidth(1.5f);
    const int row = RoundCharHeight(1.9f);
    const int left = x + inset, width = w - 2 * inset;
    const int labelWidth = width / 2, fieldX = left + labelWidth + inset, fieldW = width - labelWidth - 2 * inset;
    int top = y + row / 2;
    // Frames a group of that many rows plus one for its title, then moves top past the title:
    // three rows give a frame four rows high, with the contents starting one row down.
    auto group = [&](int id, int rows) {
        MoveControlPixels(id, left, top, width, row * rows + row);
        top += row;
    };
    const int button = RoundCharHeight(2.2f);
    group(kPageGroupId, 3);
    MoveControlPixels(kPagePictureId, left + inset, top, 2 * row, 2 * row);
    MoveControlPixels(kPaperListId, fieldX, top, fieldW, row - 4);
    top += row + 2;
    MoveControlPixels(kPortraitId, fieldX, top, button, button);
    MoveControlPixels(kLandscapeId, fieldX + button, top, button, button);
    MoveControlPixels(kVerticalId, fieldX + 3 * button, top, button, button);
    MoveControlPixels(kHorizontalId, fieldX + 4 * button, top, button, button);
    // With the row + 2 added above, this makes the three rows promised to the group, plus half a
    // row of gap. Changing one of the two sums means changing the other.
    top += 2 * row - 2 + row / 2;
    group(kStaffGroupId, m_customSpacing ? 4 : 3);
    const int fieldRows[][2] = {{kStaffHeightLabelId, kStaffHeightId},
                                {kSystemSpacingLabelId, kSystemSpacingId},
                                {kStaffSpacingLabelId, kStaffSpacingId}};
    const int pictureIds[3] = {kStaffHeightPictureId, kSystemSpacingPictureId, kStaffSpacingPictureId};
    int picture = 0;
    for (const auto& r : fieldRows) {
        MoveControlPixels(pictureIds[picture++], left + inset, top - 2, row, row);
        MoveControlPixels(r[0], left + inset + row + 4, top + 2, labelWidth - row - 4, row - 4);
        MoveControlPixels(r[1], fieldX, top, fieldW, row - 4);
        top += row;
    }
    if (m_customSpacing) {
        MoveControlPixels(kCustomSpacingId, fieldX, top, fieldW, row - 4);
        top += row;
    }
    top += row / 2;
    group(kRepetitionGroupId, 5);
    // Steps by two because labels and lists alternate in the ids. A list added between the first
    // and last must keep the pattern, and the row count of the group must follow.
    for (int id = kClefListId; id <= kFullLabelListId; id += 2) {
        MoveControlPixels(id - 1, left + inset, top + 2, labelWidth, row - 4);
        MoveControlPixels(id, fieldX, top, fieldW, row - 4);
        top += row;
    }
    top += row / 2;
    group(kMeasureGroupId, 1);
    MoveControlPixels(kMeasureListId - 1, left + inset, top + 2, labelWidth, row - 4);
    MoveControlPixels(kMeasureListId, fieldX, top, fieldW, row - 4);
}

// Shows the score's state and drops any edit in progress. UpdatePageSize also calls it to put the
// controls back when a choice is refused.
void MVScoreLayoutPanel::UpdateFromScore()
{
    const MVScore* score = Score();
    if (!score)
        return;
    // A square page counts as portrait.
    m_portrait = score->pageHeight >= score->pageWidth;
    SetCoolButtonDown(kPortraitId, m_portrait);
    SetCoolButtonDown(kLandscapeId, !m_portrait);
    const int paper = PDLFindItemData(kPaperListId, static_cast<unsigned long>(score->paperSize));
    // A paper that is not in the list leaves the selection as it was.
    if (paper >= 0)
        PDLSetCurSel(kPaperListId, paper);
    m_vertical = score->pageAlignment == MVPageAlignmentVertical;
    SetCoolButtonDown(kVerticalId, m_vertical);
    SetCoolButtonDown(kHorizontalId, !m_vertical);
    // An undo or another score since the focus came: the field starts
    // again from what the score has.
    m_capturedHeight = score->staveHeight;
    m_capturedSystem = score->systemSpacingMM;
    m_capturedStaff = score->staveSpacingMM;
    // With the flag cleared, a FocusLost that follows adds no command, so values just read from
    // the score are not recorded as an edit.
    m_liveChanged = false;
    // Setting a field may send its change notice. The change handlers return at once while this is
    // set, otherwise showing a value would write it back and lay the score out again.
    m_updating = true;
    SetUpDownEditValue(kStaffHeightId, score->staveHeight);
    // The score keeps a spacing as a factor of the staff height plus an offset in millimetres, and
    // the field shows the sum: factor 1.5, height 8 and offset 3 show 15.
    SetUpDownEditValue(kSystemSpacingId, score->systemSpacing * score->staveHeight + score->systemSpacingMM);
    SetUpDownEditValue(kStaffSpacingId, score->staveSpacing * score->staveHeight + score->staveSpacingMM);
    m_updating = false;
    PDLSetCurSel(kClefListId, score->clefRepetition);
    PDLSetCurSel(kKeyListId, score->keyRepetition);
    PDLSetCurSel(kTimeListId, score->timeRepetition);
    PDLSetCurSel(kPartLabelListId, score->partLabelRepetition);
    PDLSetCurSel(kFullLabelListId, score->fullLabelRepetition);
    PDLSetCurSel(kMeasureListId, score->measureNumberMode);
    // With a single stave there is no distance between staves to set.
    EnableControl(kStaffSpacingId, score->staveCount > 1);
}

void MVScoreLayoutPanel::EnableControls()
{
    const bool on = m_view != nullptr;
    const int ids[] = {kPaperListId, kPortraitId, kLandscapeId, kVerticalId, kHorizontalId,
                       kStaffHeightId, kSystemSpacingId, kMeasureListId};
    for (int id : ids)
        EnableControl(id, on);
    const MVScore* score = Score();
    EnableControl(kStaffSpacingId, score && score->staveCount > 1);
}

void MVScoreLayoutPanel::ShowTip(int id, const char* text)
{
    // The text is kept even when the window is hidden and no bubble is shown.
    std::snprintf(m_tipText, sizeof m_tipText, "%s", text);
    if (IsWindowVisible())
        BubbleTipShow(GetBubbleTip(), id, text, 0, nullptr);
}

void MVScoreLayoutPanel::HideTip()
{
    m_tipText[0] = 0;
    BubbleTipHide();
}

void MVScoreLayoutPanel::SelectSelectionTool()
{
    if (m_main)
        m_main->SetTool(kMVToolSelection, 0);
}

// Makes a value already written to the score visible at once, without an undo step; FocusLost adds
// that later, and m_liveChanged tells it that there is something to add. Needs a view and a score.
void MVScoreLayoutPanel::CommitLive()
{
    MVScore* score = Score();
    // Stave height and spacings reach every system and bar, as the
    // commands that undo them do: a partial layout kept the scene nodes of
    // the bars it did not move drawn at the old height.
    score->bPartsDirty = true;
    score->CommitChange();
    m_view->UpdateScene();
    m_liveChanged = true;
}

void MVScoreLayoutPanel::Command(int id, int extra)
{
    // The handlers called below use the view and the score without testing them, so this test must
    // stay ahead of the switch.
    if (!m_view || !m_main || !Score()) {
        LEmbeddedWindow::Command(id, extra);
        return;
    }
    MVScore* score = Score();
    switch (id) {
    case kCustomSpacingId: LUnderConstructionFeatureAttempted("customsystemspacing"); return;
    case kCmStaffHeightChanged: StaffHeightChanged(); return;
    case kCmSystemSpacingChanged: SystemSpacingChanged(); return;
    case kCmStaffSpacingChanged: StaffSpacingChanged(); return;
    case kCmStaffHeightFocusSet: FocusSet(kStaffHeightId); return;
    case kCmSystemSpacingFocusSet: FocusSet(kSystemSpacingId); return;
    case kCmStaffSpacingFocusSet: FocusSet(kStaffSpacingId); return;
    case kCmStaffHeightFocusLost: FocusLost(kStaffHeightId); return;
    case kCmSystemSpacingFocusLost: FocusLost(kSystemSpacingId); return;
    case kCmStaffSpacingFocusLost: FocusLost(kStaffSpacingId); return;
    case kVerticalId:
    case kHorizontalId:
        // Both buttons are set by hand, so one is down and the other up even when the button
        // already down is pressed again.
        m_vertical = id == kVerticalId;
        SetCoolButtonDown(kVerticalId, m_vertical);
        SetCoolButtonDown(kHorizontalId, !m_vertical);
        m_view->DoCommand(new (std::nothrow) MVSetPageAlignmentCommand(
            score, m_vertical ? MVPageAlignmentVertical : MVPageAlignmentHorizontal));
        return;
    case kPortraitId:
    case kLandscapeId:
        m_portrait = id == kPortraitId;
        SetCoolButtonDown(kPortraitId, m_portrait);
        SetCoolButtonDown(kLandscapeId, !m_portrait);
        UpdatePageSize();
        return;
    case kPaperListId: UpdatePageSize(); return;
    case kClefListId:
    case kKeyListId:
    case kTimeListId:
    case kPartLabelListId:
    case kFullLabelListId:
    case kMeasureListId: ListChanged(id); return;
    default: LEmbeddedWindow::Command(id, extra); return;
    }
}

// Makes a command only when the choice differs from the score, so picking the current entry leaves
// no empty undo step.
void MVScoreLayoutPanel::ListChanged(int id)
{
    MVScore* score = Score();
    const int32_t mode = PDLGetCurSel(id);
    // No selection, hence no mode to set.
    if (mode < 0)
        return;
    MVCommand* command = nullptr;
    switch (id) {
    case kClefListId:
        if (mode != score->clefRepetition)
            command = new (std::nothrow) MVSetClefRepetitionCommand(score, mode);
        break;
    case kKeyListId:
        if (mode != score->keyRepetition)
            command = new (std::nothrow) MVSetKeyRepetitionCommand(score, mode);
        break;
    case kTimeListId:
        if (mode != score->timeRepetition)
            command = new (std::nothrow) MVSetTimeRepetitionCommand(score, mode);
        break;
    case kPartLabelListId:
        if (mode != score->partLabelRepetition)
            command = new (std::nothrow) MVSetPartLabelRepetitionCommand(score, mode);
        break;
    case kFullLabelListId:
        if (mode != score->fullLabelRepetition)
            command = new (std::nothrow) MVSetPartFullLabelRepetitionCommand(score, mode);
        break;
    case kMeasureListId:
        if (mode != score->measureNumberMode)
            command = new (std::nothrow) MVSetMeasureNumberDisplayModeCommand(score, mode);
        break;
    default: break;
    }
    if (command)
        m_view->DoCommand(command);
}

// Serves the paper list and the orientation buttons alike: it reads both, turns the paper to
// match, refuses a page too low for the system, and otherwise changes the page and what depends on
// it.
void MVScoreLayoutPanel::UpdatePageSize()
{
    MVScore* score = Score();
    const int sel = PDLGetCurSel(kPaperListId);
    const LPaperSizeID paper = sel >= 0 ? LPaperSizeID(PDLGetItemData(kPaperListId, sel)) : 0;
    if (paper == 0) {
        UpdateFromScore();
        return;
    }
    double w = 0, h = 0;
    LPaperSizeGetPhysicalDimensionsMm(paper, w, h);
    if (w <= 0 || h <= 0) {
        UpdateFromScore();
        return;
    }
    // Papers come with one fixed orientation, so the sides are swapped when it is not the one
    // chosen: 210 by 297 becomes 297 by 210 for landscape. A square paper is left alone.
    if ((m_portrait && w > h) || (!m_portrait && w < h)) {
        const double t = w;
        w = h;
        h = t;
    }
    // Tested before anything changes, so a refusal only needs the controls put back, the
    // orientation button included.
    if (!m_view->IsNewPageHeightEnoughForSystem(float(h))) {
        UpdateFromScore();
        // Another paper that does not fit gets the alert each time. The score's own paper, refused
        // after a turn, gets it once, until a page change succeeds and clears the flag.
        if (paper != score->paperSize || !m_pageWarningShown) {
            if (paper == score->paperSize)
                m_pageWarningShown = true;
            LAlertChoose(m_main ? m_main->GetHostRootView() : nullptr, "Page Height Limitation",
                         "The system will not fit on the current page. Please select a different page size in "
                         "Settings.",
                         "OK", nullptr, nullptr);
        }
        return;
    }
    MVCommandStack& stack = m_view->commandStack;
    // The limit follows the new width, not the score's: going to a page 100 mm wide lowers it from
    // 35 to 24. The shown height is read before the control is given that limit.
    const float maximum = StaffHeightMaximum(float(w));
    bool heightGroup = false;
    const float typed = GetUpDownEditValue(kStaffHeightId);
    if (typed > maximum) {
        stack.StartGroup("Set Page Size");
        heightGroup = true;
        m_view->AddCommand(new (std::nothrow) MVSetStaveHeightCommand(score, typed));
    }
    const bool inches = LUnitsGetMeasurementUnit() == 1;
    m_staffHeight.SetMaxValue(inches ? maximum / kMVLayoutTabMmPerInch : maximum);
    // Choosing the page already in use makes no command. The sizes are compared as well as the id,
    // since a turned page keeps its paper id.
    if (paper != score->paperSize || std::fabs(float(w) - score->pageWidth) >= kMVLayoutTabTolerance ||
        std::fabs(float(h) - score->pageHeight) >= kMVLayoutTabTolerance) {
        SelectSelectionTool();
        // The group binds the page change and its follow-ups into one named step.
        stack.StartGroup("Set Page Size");
        m_view->DoCommand(new (std::nothrow) MVSetPageSizeCommand(score, paper, float(w), float(h)));
        // The order matters: each follow-up is built from the score after the command before it
        // was handed over, so the flow sees the new page and the attachments are checked last. The
        // last two may have nothing to do and give null.
        m_view->DoCommand(MVFreeFlowExecution(*score));
        if (MVCommand* rescale = MVRescaleScoreCheckViableExecution(*score))
            m_view->DoCommand(rescale);
        if (MVCommand* off = MVMoveOffPageAttachmentsExecution(*score))
            m_view->DoCommand(off);
        stack.EndGroup();
        m_pageWarningShown = false;
    }
    if (heightGroup)
        stack.EndGroup();
}

// Notes the values to go back to before any typing. The staff height captures both offsets as
// well, because changing it rewrites them.
void MVScoreLayoutPanel::FocusSet(int field)
{
    const MVScore* score = Score();
    // Keys typed into the field must not also act as the main window's shortcuts; FocusLost lifts
    // this again.
    if (m_main)
        m_main->SuspendKeyHandling(true);
    if (field == kStaffHeightId || field == kSystemSpacingId)
        m_capturedSystem = score->systemSpacingMM;
    if (field == kStaffHeightId || field == kStaffSpacingId)
        m_capturedStaff = score->staveSpacingMM;
    m_capturedHeight = score->staveHeight;
    m_liveChanged = false;
    SelectSelectionTool();
}

// Turns the live edits since FocusSet into undo history. The score already has the new values, so
// the commands are added with the captured old ones.
void MVScoreLayoutPanel::FocusLost(int field)
{
    MVScore* score = Score();
    // Comes before the early returns, or leaving a field unchanged would keep the main window's
    // keys suspended.
    if (m_main)
        m_main->SuspendKeyHandling(false);
    // A score that changed under the field (an undo from the main window)
    // is no edit of the field's.
    if (!m_liveChanged)
        return;
    m_liveChanged = false;
    MVCommandStack& stack = m_view->commandStack;
    if (field == kStaffHeightId) {
        // A height typed away and back again is no change, and nothing is recorded.
        if (std::fabs(score->staveHeight - m_capturedHeight) < kMVLayoutTabTolerance)
            return;
        SelectSelectionTool();
        // One group, so a single undo brings back the height together with the two offsets that
        // moved with it.
        stack.StartGroup("Set Stave Height");
        m_view->AddCommand(new (std::nothrow) MVSetStaveHeightCommand(score, m_capturedHeight));
        m_view->AddCommand(new (std::nothrow) MVSetSystemSpacingCommand(score, m_capturedSystem));
        m_view->AddCommand(new (std::nothrow) MVSetStaveSpacingGlobalCommand(score, m_capturedStaff));
        stack.EndGroup();
    } else if (field == kSystemSpacingId) {
        if (std::fabs(score->systemSpacingMM - m_capturedSystem) < kMVLayoutTabTolerance)
            return;
        SelectSelectionTool();
        m_view->AddCommand(new (std::nothrow) MVSetSystemSpacingCommand(score, m_capturedSystem));
    } else {
        if (score->staveCount == 1 || std::fabs(score->staveSpacingMM - m_capturedStaff) < kMVLayoutTabTolerance)
            return;
        SelectSelectionTool();
        m_view->AddCommand(new (std::nothrow) MVSetStaveSpacingGlobalCommand(score, m_capturedStaff));
    }
}

// Writes an accepted height to the score at once. A refused one leaves the score alone and waits
// for the timer.
void MVScoreLayoutPanel::StaffHeightChanged()
{
    if (m_updating)
        return;
    MVScore* score = Score();
    const float height = GetUpDownEditValue(kStaffHeightId);
    if (!IsDecimalInputInRange(kStaffHeightId, m_staffHeight) || !m_view->IsPageEnoughForNewStaveHeight(height)) {
        // The delay leaves time to finish a number: "1" on the way to "12" may not be valid yet.
        // EvTimer checks again, so input that has become valid meanwhile is left as it is.
        TimerSet(kTimerStaffHeight, 700);
        return;
    }
    HideTip();
    // The absolute spacings stay as shown: the offsets follow the height.
    const float system = GetUpDownEditValue(kSystemSpacingId) - score->systemSpacing * height;
    const float staff = GetUpDownEditValue(kStaffSpacingId) - score->staveSpacing * height;
    score->staveHeight = height;
    if (std::fabs(system - m_capturedSystem) >= kMVLayoutTabTolerance)
        score->systemSpacingMM = system;
    if (std::fabs(staff - m_capturedStaff) >= kMVLayoutTabTolerance)
        score->staveSpacingMM = staff;
    CommitLive();
    // An accepted height lets the tip appear again for the next bad one.
    m_staffHeightTipSuppressed = false;
}

void MVScoreLayoutPanel::SystemSpacingChanged()
{
    if (m_updating)
        return;
    MVScore* score = Score();
    if (!IsDecimalInputInRange(kSystemSpacingId, m_systemSpacing)) {
        TimerSet(kTimerSystemSpacing, 700);
        return;
    }
    HideTip();
    // Takes the factor's share off the shown distance: 15 shown, with factor 1.5 and height 8,
    // leaves an offset of 3.
    const float offset = GetUpDownEditValue(kSystemSpacingId) - score->systemSpacing * score->staveHeight;
    if (std::fabs(offset - score->systemSpacingMM) >= kMVLayoutTabTolerance)
        score->systemSpacingMM = offset;
    CommitLive();
}

void MVScoreLayoutPanel::StaffSpacingChanged()
{
    if (m_updating)
        return;
    MVScore* score = Score();
    const float value = GetUpDownEditValue(kStaffSpacingId);
    const float largest = m_view->GetGlobalMaxStaveSpacing();
    // Besides the field's own range, the distance must not exceed what the view allows. The 0.01
    // mm of slack on both sides absorbs conversion and rounding.
    if (!IsDecimalInputInRange(kStaffSpacingId, m_staffSpacing) || value < -0.01f || value > largest + 0.01f) {
        TimerSet(kTimerStaffSpacing, 700);
        return;
    }
    HideTip();
    const float offset = value - score->staveSpacing * score->staveHeight;
    if (std::fabs(offset - score->staveSpacingMM) >= kMVLayoutTabTolerance)
        score->staveSpacingMM = offset;
    CommitLive();
    m_staffSpacingTipSuppressed = false;
}

// Runs after a refused input: judges the field again, and if it is still wrong puts in an
// acceptable value and says why.
void MVScoreLayoutPanel::EvTimer(int id)
{
    TimerReset(id);
    MVScore* score = Score();
    if (!m_view || !score)
        return;
    const bool inches = LUnitsGetMeasurementUnit() == 1;
    const double toUnit = inches ? 1.0 / kMVLayoutTabMmPerInch : 1.0;
    char tip[128];
    // Holds for the whole correction, so text written here does not reach the score through the
    // change handlers. Every way out from here on must clear it, or later typing would be ignored.
    m_updating = true;
    if (id == kTimerStaffHeight) {
        const float height = GetUpDownEditValue(kStaffHeightId);
        if ((IsDecimalInputInRange(kStaffHeightId, m_staffHeight) && m_view->IsPageEnoughForNewStaveHeight(height)) ||
            m_staffHeightTipSuppressed) {
            m_updating = false;
            return;
        }
        // When the score's own height does not fit the page either, putting it back cannot satisfy
        // the check, so the tip is shown this once and then held until a height is accepted.
        if (!m_view->IsPageEnoughForNewStaveHeight(score->staveHeight))
            m_staffHeightTipSuppressed = true;
        SetUpDownEditValue(kStaffHeightId, score->staveHeight);
        // The 1 mm minimum in the unit shown; in inches it reads 0.04.
        std::snprintf(tip, sizeof tip, "%s %0.2f%s", "Please enter a valid Stave height of at least", 1.0 * toUnit,
                      UnitText());
        ShowTip(kStaffHeightId, tip);
    } else if (id == kTimerSystemSpacing) {
        if (!IsDecimalInputInRange(kSystemSpacingId, m_systemSpacing)) {
            char text[260] = {};
            GetText(kSystemSpacingId + 1, text, sizeof text);
            double v = 0;
            // Too large is said as too large, with the largest value.
            const bool tooLarge = MVLayoutTabParse(text, v) && v > m_systemSpacing.GetMaxValue();
            SetUpDownEditValue(kSystemSpacingId, 0);
            std::snprintf(tip, sizeof tip, "%s %0.2f%s", tooLarge ? "Cannot be greater than" : "Cannot be less than",
                          tooLarge ? m_systemSpacing.GetMaxValue() : 0.0, UnitText());
            ShowTip(kSystemSpacingId, tip);
        }
    } else if (id == kTimerStaffSpacing) {
        const float value = GetUpDownEditValue(kStaffSpacingId);
        const float largest = m_view->GetGlobalMaxStaveSpacing();
        const bool valid =
            IsDecimalInputInRange(kStaffSpacingId, m_staffSpacing) && value >= -0.01f && value <= largest + 0.01f;
        if (!valid && !m_staffSpacingTipSuppressed) {
            if (largest < score->staveSpacingMM) {
                m_staffSpacingTipSuppressed = true;
                SetUpDownEditValue(kStaffSpacingId, score->staveSpacingMM);
                std::snprintf(tip, sizeof tip, "%s %0.2f%s", "Cannot be greater than", score->staveSpacingMM * toUnit,
                              UnitText());
            } else if (value > largest) {
                // Too large a distance becomes the largest allowed, and the tip names the same
                // value in the unit shown.
                SetUpDownEditValue(kStaffSpacingId, largest);
                std::snprintf(tip, sizeof tip, "%s %0.2f%s", "Cannot be greater than", largest * toUnit, UnitText());
            } else {
                SetUpDownEditValue(kStaffSpacingId, 0);
                std::snprintf(tip, sizeof tip, "%s %0.2f%s", "Cannot be less than", 0.0, UnitText());
            }
            ShowTip(kStaffSpacingId, tip);
        }
    }
    m_updating = false;
}
