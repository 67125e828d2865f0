/*
 * Shows a score's text and image watermark in a settings tab and turns edits into commands on the
 * editor view. UpdateFromScore copies the score into the controls. Control events come back
 * through Command, which compares the new value with the score and, where they differ, builds a
 * command from the stored option with the edited value put in. The colour picker and the size
 * timer call in directly instead. Handlers read through Score(), so they follow the view the panel
 * is on, and a rejected edit can be undone on screen by reading the score again.
 */
#include "app/dialogs/MVScoreSettingsWatermark.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/commands/MVCommand.h"
#include "app/commands/MVTextCommands.h"
#include "app/dialogs/MVStyleToggles.h"
#include "app/editor/MVEditorView.h"
#include "app/dialogs/MVDialogHost.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LFontAttributes.h"
#include "library/images/LImageCodecFilterList.h"
#include "library/widgets/LFontList.h"
#include "mac/controls/LTextControls.h"

namespace {

// The size limits in points, shared by the up-down control, SizeChanged, EvTimer and
// IsValidSettings. The tip text below spells out the same two numbers, so all three constants
// change together.
constexpr int kMVWatermarkTabMinPoints = 2;
constexpr int kMVWatermarkTabMaxPoints = 200;
const char* const kMVWatermarkTabSizeTip = "Please enter values from 2 to 200";
// Indexed by the offset from kTextLeftId or kImageLeftId: 0 to 2 are the horizontal choices, 3 to
// 5 the vertical ones.
const char* const kMVWatermarkTabAlignTips[6] = {"Left", "Center", "Right", "Top", "Middle", "Bottom"};

// What the text style buttons change in the command they make.
enum : int { kMVWatermarkWhatFamily, kMVWatermarkWhatStyle, kMVWatermarkWhatH, kMVWatermarkWhatV, kMVWatermarkWhatOpacity, kMVWatermarkWhatDiagonal, kMVWatermarkWhatEnable, kMVWatermarkWhatSize };

} // namespace

// The picker starts with the score's colour when there is a score; a null view or a view without a
// score gives a default colour, and UpdateFromScore puts the real one in later.
MVScoreWatermarkPanel::MVScoreWatermarkPanel(MVDialogHost* main, MVEditorView* view)
    : LEmbeddedWindow(false, false, false), m_main(main), m_view(view),
      m_colour(view && view->pScore ? view->pScore->watermark.color : LGuiColor{})
{
    // From here on the picker reports to EvColorPickerChanged, which drops a colour equal to the
    // score's, so loading the score's own colour makes no command.
    m_colour.SetChangeListener(this);
}

// Stops the timer here too, for a panel that goes away without DestroyDialog having run.
MVScoreWatermarkPanel::~MVScoreWatermarkPanel() { TimerDestroy(); }

// Null without a view or while the view has no score. Command and EvColorPickerChanged test this
// before they go on; the helpers they call use the result without a further test.
MVScore* MVScoreWatermarkPanel::Score() const { return m_view ? m_view->pScore : nullptr; }

void MVScoreWatermarkPanel::ImageFilter(LStringLongTemplate<char>& out)
{
    LImageCodecFilterList list;
    list.Init(out, kLImageIOLoad, LImageCodecVetoer());
}

// Creates the controls and names the command id under which each event comes back to Command, then
// loads the score's values.
void MVScoreWatermarkPanel::InitDialog()
{
    // Painted like the window, not cleared through to it.
    if (m_rootView)
        m_rootView->SetOpaque(true);
    CoolButtonContainerInit(*this);
    AddGroup(kTextGroupId, "Text");
    AddCheckBox(kTextEnableId, "Enable");
    AddInput(kTextId, LInputFlags{});
    // 259 characters and a terminator match the 260-byte buffers that TextFocusLost and
    // IsValidSettings read the field into.
    SetTextLimit(kTextId, 259);
    HandleEditTextFocusSet(kTextId, kCmTextFocusSet);
    HandleCBTextChange(kTextId, kCmTextChanged);
    HandleCBEditTextFocusLost(kTextId, kCmTextFocusLost);
    AddStatic(kFontLabelId, "Font:");
    AddPullDownList(kFontListId);
    FontListPopulate(kFontListId, this);
    HandlePDLSelChange(kFontListId, kCmFontChosen);
    const char* const styles[3] = {"B", "I", "U"};
    for (int i = 0; i < 3; ++i) {
        AddCoolButtonTextOnly(kBoldId + i, styles[i]);
        CoolButtonInit(kBoldId + i, true, false);
    }
    MVStyleTogglesDress(*this, kBoldId, m_styleFonts);
    AddStatic(kSizeLabelId, "Size:");
    AddInputUpDown(kSizeId, LInputFlags{});
    UDInit(kSizeId, kMVWatermarkTabMinPoints, kMVWatermarkTabMaxPoints, 1);
    // The text events of the size control belong to its edit field, whose id is one above the
    // control's own. That is why 11065 is left free in the id list.
    HandleCBTextChange(kSizeId + 1, kCmSizeChanged);
    HandleEditTextFocusSet(kSizeId + 1, kCmSizeFocusSet);
    HandleCBEditTextFocusLost(kSizeId + 1, kCmSizeFocusLost);
    AddStatic(kColourLabelId, "Color:");
    AddPaintControl(kColourId);
    m_colour.Init(*this, kColourId);
    AddStatic(kLayoutLabelId, "Layout:");
    AddRadioButtonGroup();
    AddRadioButton(kHorizontalId, "Horizontal");
    AddRadioButton(kDiagonalId, "Diagonal");
    AddStatic(kTextAlignLabelId, "Alignment:");
    AddStatic(kImageAlignLabelId, "Alignment:");
    for (int i = 0; i < 6; ++i) {
        // One pass makes the text button and the image button of the same alignment. With i = 4
        // the ids are 11076 and 11094, both with image 572 and the tip "Middle"; the ids in each
        // set of six must therefore stay consecutive.
        const int ids[2] = {kTextLeftId + i, kImageLeftId + i};
        for (int id : ids) {
            AddCoolButtonBitmapOnly(id);
            CoolButtonInit(id, true, false);
            SetButtonImage(id, 568 + i);
            if (PView* view = GetControlHandle(id))
                view->SetToolTip(kMVWatermarkTabAlignTips[i]);
        }
    }
    AddStatic(kTextOpacityLabelId, "Opacity (0%):");
    AddHTrackBar(kTextOpacityId);
    TBInit(kTextOpacityId, 0, 100);
    // A slider sends two kinds of event: while it moves only the label follows, and the command is
    // made on release. A whole drag is thus one undo step. The other two sliders work alike.
    HandleHTBChange(kTextOpacityId, kCmTextOpacityMoving);
    HandleHTBEnd(kTextOpacityId, kCmTextOpacityReleased);

    AddGroup(kImageGroupId, "Image");
    AddCheckBox(kImageEnableId, "Enable");
    LInputFlags readOnly;
    readOnly.bReadOnly = 1;
    AddInput(kImagePathId, readOnly);
    AddButton(kBrowseId, "Browse...");
    if (PView* view = GetControlHandle(kBrowseId))
        view->SetToolTip("Browse Image File");
    AddStatic(kResizeLabelId, "Resize (0%):");
    AddHTrackBar(kResizeId);
    // Starts at 1, unlike the opacity sliders, so the image can't be resized to nothing.
    TBInit(kResizeId, 1, 100);
    HandleHTBChange(kResizeId, kCmResizeMoving);
    HandleHTBEnd(kResizeId, kCmResizeReleased);
    AddStatic(kImageOpacityLabelId, "Opacity (0%):");
    AddHTrackBar(kImageOpacityId);
    TBInit(kImageOpacityId, 0, 100);
    HandleHTBChange(kImageOpacityId, kCmImageOpacityMoving);
    HandleHTBEnd(kImageOpacityId, kCmImageOpacityReleased);
    AddCheckBox(kDisplayId, "Display watermark on score");
    // Must come after all controls exist, as it fills every one of them and then sets which are
    // enabled.
    UpdateFromScore();
}

// The timer goes first, so that no EvTimer call reads or writes the size field while the controls
// are being taken down.
void MVScoreWatermarkPanel::DestroyDialog()
{
    TimerDestroy();
    HideTip();
    m_colour.DestroyPaintControl();
    CoolButtonContainerDestroy(*this);
}

// Places the controls from top to bottom with "top" as a running position. Both lambdas capture it
// by reference, so they use its value at the time of the call, and a row added in the middle moves
// everything below it. The height given is not used.
void MVScoreWatermarkPanel::LayoutControls(int x, int y, int w, int h)
{
    (void)h;
    const int inset = RoundCharWidth(1.5f);
    const int row = RoundCharHeight(1.9f);
    const int button = RoundCharHeight(1.7f);
    // With x = 0, w = 400 and an inset of 10, left is 10 and width 380; labels get 114, fields
    // start at 134 and are 236 wide. They end at 370, two insets short of the group's right edge
    // at 390.
    const int left = x + inset, width = w - 2 * inset;
    // Room for "Opacity (100%):" on one line.
    const int labelW = width * 3 / 10, fieldX = left + inset + labelW, fieldW = width - labelW - 3 * inset;
    int top = y + row / 2;
    auto label = [&](int id) { MoveControlPixels(id, left + inset, top + 2, labelW, row - 4); };
    // Eight rows: the group title, enable box, text, font, size, layout, alignment and opacity. A
    // row added to or taken from the group has to change this factor, and likewise the 6 of the
    // image group.
    MoveControlPixels(kTextGroupId, left, top, width, row * 8);
    top += row;
    MoveControlPixels(kTextEnableId, left + inset, top, width - 2 * inset, row - 4);
    top += row;
    MoveControlPixels(kTextId, left + inset, top, width - 2 * inset, row - 4);
    top += row;
    label(kFontLabelId);
    // The font list gives up the width of three buttons and 6 pixels, because the style buttons
    // are set against the right end of the same row.
    MoveControlPixels(kFontListId, fieldX, top, fieldW - 3 * button - 6, row - 4);
    for (int i = 0; i < 3; ++i)
        MoveControlPixels(kBoldId + i, fieldX + fieldW - (3 - i) * button, top, button, button);
    top += row;
    label(kSizeLabelId);
    // The other sizes come from the character size; this fixed 80 has to be scaled to pixels by
    // hand.
    MoveControlPixels(kSizeId, fieldX, top, int(80 * GetBackingScaleFactor()), row - 4);
    MoveControlPixels(kColourLabelId, fieldX + fieldW / 2, top + 2, fieldW / 4, row - 4);
    MoveControlPixels(kColourId, fieldX + fieldW * 3 / 4, top, fieldW / 4, row - 4);
    top += row;
    label(kLayoutLabelId);
    MoveControlPixels(kHorizontalId, fieldX, top, fieldW / 2, row - 4);
    MoveControlPixels(kDiagonalId, fieldX + fieldW / 2, top, fieldW / 2, row - 4);
    top += row;
    // Lays out a label and its six buttons, with a gap one button wide between the horizontal and
    // the vertical three. For a button of 20 the offsets are 0, 20, 40, 80, 100 and 120. It moves
    // "top" on by itself, so callers add no row after it.
    auto alignRow = [&](int labelId, int first) {
        label(labelId);
        for (int i = 0; i < 6; ++i)
            MoveControlPixels(first + i, fieldX + i * button + (i >= 3 ? button : 0), top, button, button);
        top += row;
    };
    alignRow(kTextAlignLabelId, kTextLeftId);
    label(kTextOpacityLabelId);
    MoveControlPixels(kTextOpacityId, fieldX, top, fieldW, row - 4);
    top += row + row / 2;
    MoveControlPixels(kImageGroupId, left, top, width, row * 6);
    top += row;
    MoveControlPixels(kImageEnableId, left + inset, top, width - 2 * inset, row - 4);
    top += row;
    const int browseW = RoundCharWidth(12);
    MoveControlPixels(kImagePathId, left + inset, top, width - 3 * inset - browseW, row - 4);
    MoveControlPixels(kBrowseId, left + width - inset - browseW, top, browseW, row - 4);
    top += row;
    label(kResizeLabelId);
    MoveControlPixels(kResizeId, fieldX, top, fieldW, row - 4);
    top += row;
    alignRow(kImageAlignLabelId, kImageLeftId);
    label(kImageOpacityLabelId);
    MoveControlPixels(kImageOpacityId, fieldX, top, fieldW, row - 4);
    top += row + row / 2;
    MoveControlPixels(kDisplayId, left, top, width, row - 4);
}

// The score keeps the font size in millimetres: 12.7 becomes 12.7 / 25.4 * 72 = 36 points.
// Rounding is needed because the stored float may fall just below a whole number. Gives 0 without
// a score.
int MVScoreWatermarkPanel::SizeInPoints() const
{
    const MVScore* score = Score();
    return score ? int(std::round(score->watermark.font.size / 25.4 * 72.0)) : 0;
}

// The format must take exactly one int. Text over 63 characters is cut.
void MVScoreWatermarkPanel::SetOpacityLabel(int id, const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    SetStaticText(id, text);
}

// Presses the button at offset "code" and lifts the other two, so a triple behaves like a radio
// group. The offsets are the alignment codes themselves, 0 to 2; a code outside that range leaves
// all three up.
void MVScoreWatermarkPanel::LatchTriple(int first, int code)
{
    for (int i = 0; i < 3; ++i)
        SetCoolButtonDown(first + i, i == code);
}

// Loads every control from the score. Without a score the controls keep what they show, and their
// enabled state isn't touched either.
void MVScoreWatermarkPanel::UpdateFromScore()
{
    const MVScore* score = Score();
    if (!score)
        return;
    const MVWatermarkOption& w = score->watermark;
    SetCheck(kTextEnableId, w.bShowText);
    SetCheck(kImageEnableId, w.bShowImage);
    SetText(kTextId, w.szText);
    ShowImagePath(w.szImagePath);
    m_colour.SetColor(w.color);
    // The swatch is a painted control, so it has to be told to draw the new colour.
    if (PView* view = GetControlHandle(kColourId))
        view->SetNeedsDisplay(true);
    // A family that isn't in the list leaves the selection as it was; the score's font is not
    // changed by that.
    const int font = PDLFindString(kFontListId, w.font.GetFamily());
    if (font >= 0)
        PDLSetCurSel(kFontListId, font);
    UDSetInt(kSizeId, SizeInPoints());
    SetCoolButtonDown(kBoldId, (w.font.style & LFontAttributes::kBold) != 0);
    SetCoolButtonDown(kItalicId, (w.font.style & LFontAttributes::kItalic) != 0);
    SetCoolButtonDown(kUnderlineId, (w.font.style & LFontAttributes::kUnderline) != 0);
    TBSetPosition(kTextOpacityId, w.textOpacity);
    TBSetPosition(kResizeId, w.imageSize);
    TBSetPosition(kImageOpacityId, w.imageOpacity);
    SetOpacityLabel(kTextOpacityLabelId, "Opacity (%i%%):", w.textOpacity);
    SetOpacityLabel(kResizeLabelId, "Resize (%i%%):", w.imageSize);
    SetOpacityLabel(kImageOpacityLabelId, "Opacity (%i%%):", w.imageOpacity);
    SetCheck(kHorizontalId, !w.bDiagonal);
    SetCheck(kDiagonalId, w.bDiagonal);
    LatchTriple(kTextLeftId, w.textHorizontalAlignment);
    LatchTriple(kTextTopId, w.textVerticalAlignment);
    LatchTriple(kImageLeftId, w.imageHorizontalAlignment);
    LatchTriple(kImageTopId, w.imageVerticalAlignment);
    SetCheck(kDisplayId, w.bShowInEditor);
    // Last, because it decides from the check boxes and the layout button set above.
    EnableControls();
}

// Works from the check boxes, not from the score, so it must run after each change to them. The
// two enable boxes themselves need just a score, or a group switched off could not be switched on
// again.
void MVScoreWatermarkPanel::EnableControls()
{
    const bool on = m_view != nullptr && Score() != nullptr;
    EnableControl(kTextEnableId, on);
    EnableControl(kImageEnableId, on);
    const bool text = on && GetCheck(kTextEnableId);
    const int textIds[] = {kTextGroupId, kTextId,      kFontLabelId,    kFontListId,  kBoldId,
                           kItalicId,    kUnderlineId, kSizeLabelId,    kSizeId,      kColourLabelId,
                           kColourId,    kTextOpacityLabelId, kTextOpacityId, kLayoutLabelId, kHorizontalId,
                           kDiagonalId};
    for (int id : textIds)
        EnableControl(id, text);
    // Alignment applies to horizontal text only, so the row goes grey for diagonal text as well as
    // for disabled text.
    const bool align = text && GetCheck(kHorizontalId);
    EnableControl(kTextAlignLabelId, align);
    for (int i = 0; i < 6; ++i)
        EnableControl(kTextLeftId + i, align);
    const bool image = on && GetCheck(kImageEnableId);
    const int imageIds[] = {kImageGroupId, kImagePathId, kBrowseId, kResizeLabelId, kResizeId,
                            kImageOpacityLabelId, kImageOpacityId, kImageAlignLabelId};
    for (int id : imageIds)
        EnableControl(id, image);
    for (int i = 0; i < 6; ++i)
        EnableControl(kImageLeftId + i, image);
    // With both watermarks off there is nothing to display, so this box needs at least one of
    // them.
    EnableControl(kDisplayId, on && (GetCheck(kTextEnableId) || GetCheck(kImageEnableId)));
}

// The text is kept even when the window is hidden and no bubble appears, so GetTipText still gives
// the reason. It is cut to the size of m_tipText.
void MVScoreWatermarkPanel::ShowTip(int id, const char* text)
{
    std::snprintf(m_tipText, sizeof m_tipText, "%s", text);
    if (IsWindowVisible())
        BubbleTipShow(GetBubbleTip(), id, text, 0, nullptr);
}

void MVScoreWatermarkPanel::HideTip()
{
    m_tipText[0] = 0;
    BubbleTipHide();
}

// All text edits of this panel end here. The caller must have made sure that there is a view with
// a score; h and v are the button offsets, cast straight to the alignment types. When no command
// comes back, nothing is run and the score stays as it is.
void MVScoreWatermarkPanel::TextCommand(const char* text, const LGuiColor& colour, const LFontAttributes& font, int h,
                                        int v, int opacity, bool diagonal, bool enabled)
{
    MVScore* score = Score();
    MVCommand* command = MVSetTextWatermarkExecution(*score, enabled, text, colour, font, static_cast<LAlignmentX>(h),
                                                     static_cast<LAlignmentY>(v), uint32_t(opacity), diagonal);
    if (command)
        m_view->DoCommand(command);
}

// The score's text group with one value changed.
void MVScoreWatermarkPanel::TextCommandWith(int what, int value)
{
    // Everything not named by "what" is taken from the score, so the command doesn't pick up
    // half-edited controls. The exception is the enabled flag, which comes from the check box.
    // That is why kMVWatermarkWhatEnable needs no case of its own: the default already carries the
    // new state.
    const MVWatermarkOption& w = Score()->watermark;
    LFontAttributes font = w.font;
    int h = w.textHorizontalAlignment, v = w.textVerticalAlignment, opacity = w.textOpacity;
    bool diagonal = w.bDiagonal, enabled = GetCheck(kTextEnableId);
    switch (what) {
    case kMVWatermarkWhatFamily: {
        // The family is read from the list, so "value" has no meaning for this case.
        char family[256] = {};
        PDLGetText(kFontListId, family);
        font.SetFamily(family);
        break;
    }
    case kMVWatermarkWhatStyle: font.style = value; break;
    case kMVWatermarkWhatH: h = value; break;
    case kMVWatermarkWhatV: v = value; break;
    case kMVWatermarkWhatOpacity: opacity = value; break;
    case kMVWatermarkWhatDiagonal: diagonal = value != 0; break;
    case kMVWatermarkWhatSize:
        // The reverse of SizeInPoints: 36 points become 36 / 72 * 25.4 = 12.7 mm. The unit is set
        // along with the number so that the two stay in step.
        font.size = float(value / 72.0 * 25.4);
        font.sizeUnit = LFontAttributes::kUnitContext;
        break;
    default: break;
    }
    TextCommand(w.szText, w.color, font, h, v, opacity, diagonal, enabled);
}

// The counterpart of TextCommand for the image group. Opacity comes before resize here, and both
// are plain ints, so a swapped pair would compile without a warning.
void MVScoreWatermarkPanel::ImageCommand(bool enabled, const char* path, int h, int v, int opacity, int resize)
{
    MVCommand* command = MVSetImageWatermarkExecution(*Score(), enabled, path, static_cast<LAlignmentX>(h),
                                                      static_cast<LAlignmentY>(v), uint32_t(opacity),
                                                      uint32_t(resize));
    if (command)
        m_view->DoCommand(command);
}

// The picker calls this directly and not through Command, so the test for a view and a score is
// repeated here. Only red, green and blue are compared; when they match the score, no undo step is
// made.
void MVScoreWatermarkPanel::EvColorPickerChanged(PView*)
{
    if (!m_view || !Score())
        return;
    const MVWatermarkOption& w = Score()->watermark;
    const LGuiColor& c = m_colour.GetColor();
    if (c.red == w.color.red && c.green == w.color.green && c.blue == w.color.blue)
        return;
    TextCommand(w.szText, c, w.font, w.textHorizontalAlignment, w.textVerticalAlignment, w.textOpacity, w.bDiagonal,
                GetCheck(kTextEnableId));
}

// Runs on every change of the field, so it also sees half-typed numbers. On the way to 120, the
// "1" is below the minimum and just starts the 700 ms wait, "12" is applied, and then "120" is.
void MVScoreWatermarkPanel::SizeChanged()
{
    // Read unclamped, or an out-of-range number would be forced into range before the test could
    // notice it.
    const int points = UDGetIntUnclamped(kSizeId);
    if (points < kMVWatermarkTabMinPoints || points > kMVWatermarkTabMaxPoints) {
        TimerSet(kTimerSize, 700);
        return;
    }
    const float mm = float(points / 72.0 * 25.4);
    // One point is about 0.35 mm, so this tolerance swallows float rounding but no real change. It
    // keeps a size just loaded from the score from becoming a command.
    if (std::fabs(mm - Score()->watermark.font.size) >= 1e-4f)
        TextCommandWith(kMVWatermarkWhatSize, points);
}

// Ends the wait begun by SizeChanged. The field is read again, since the number may have been
// finished in the meantime: then a tip still showing is hidden. If it is still out of range, the
// tip gives the limits.
void MVScoreWatermarkPanel::EvTimer(int id)
{
    TimerReset(id);
    if (id != kTimerSize || !Score())
        return;
    const int points = UDGetIntUnclamped(kSizeId);
    if (points >= kMVWatermarkTabMinPoints && points <= kMVWatermarkTabMaxPoints) {
        HideTip();
        return;
    }
    ShowTip(kSizeId, kMVWatermarkTabSizeTip);
    // SizeChanged made no command for the bad number, so the score still has a size to go back to.
    UDSetInt(kSizeId, SizeInPoints());
}

// Typed text reaches the score here, when the field loses the focus, so a whole edit is one undo
// step and not one per key.
void MVScoreWatermarkPanel::TextFocusLost()
{
    // Stands before the early return below; otherwise leaving the field unchanged would keep key
    // handling suspended.
    m_main->SuspendKeyHandling(false);
    char text[260] = {};
    GetText(kTextId, text, sizeof text);
    const MVWatermarkOption& w = Score()->watermark;
    // An emptied field is not applied: the OK check reports it.
    if (!text[0] || std::strcmp(text, w.szText) == 0)
        return;
    TextCommand(text, w.color, w.font, w.textHorizontalAlignment, w.textVerticalAlignment, w.textOpacity, w.bDiagonal,
                GetCheck(kTextEnableId));
}

// Applies a slider's final position. A slider let go where it started makes no command, and any id
// other than the first two counts as the image opacity.
void MVScoreWatermarkPanel::TrackReleased(int id)
{
    const MVWatermarkOption& w = Score()->watermark;
    const int position = TBGetPosition(id);
    if (id == kTextOpacityId) {
        if (position != w.textOpacity)
            TextCommandWith(kMVWatermarkWhatOpacity, position);
        // The label is taken from the score after the command, not from the slider: if no change
        // was made, it drops the number shown during the drag.
        SetOpacityLabel(kTextOpacityLabelId, "Opacity (%i%%):", Score()->watermark.textOpacity);
    } else if (id == kResizeId) {
        if (position != w.imageSize)
            ImageCommand(GetCheck(kImageEnableId), w.szImagePath, w.imageHorizontalAlignment,
                         w.imageVerticalAlignment, w.imageOpacity, position);
        SetOpacityLabel(kResizeLabelId, "Resize (%i%%):", Score()->watermark.imageSize);
    } else {
        if (position != w.imageOpacity)
            ImageCommand(GetCheck(kImageEnableId), w.szImagePath, w.imageHorizontalAlignment,
                         w.imageVerticalAlignment, position, w.imageSize);
        SetOpacityLabel(kImageOpacityLabelId, "Opacity (%i%%):", Score()->watermark.imageOpacity);
    }
}

// Opens in the folder of the current image if that file still exists, else in the user's pictures
// folder. Cancelling returns before any command, so the score and the field stay as they are.
void MVScoreWatermarkPanel::Browse()
{
    const MVWatermarkOption& w = Score()->watermark;
    char folder[260] = {};
    if (w.szImagePath[0] && LFile::TestFileExists(w.szImagePath)) {
        std::snprintf(folder, sizeof folder, "%s", w.szImagePath);
        // Cuts the file name off: "/a/b/c.png" becomes "/a/b".
        if (char* slash = std::strrchr(folder, '/'))
            *slash = 0;
    } else {
        LFile::GetUserPicturesFolder(folder);
    }
    LStringLongTemplate<char> filter;
    ImageFilter(filter);
    char path[260] = {};
    if (!LFile::BrowseReadFilePath(GetRootView(), path, "Select Watermark Image", folder, filter, nullptr,
                                   nullptr, nullptr, nullptr))
        return;
    ImageCommand(GetCheck(kImageEnableId), path, w.imageHorizontalAlignment, w.imageVerticalAlignment,
                 w.imageOpacity, w.imageSize);
    // Shows what the score holds after the command, shortened for the field; the command itself
    // got the full path.
    ShowImagePath(Score()->watermark.szImagePath);
}

// Shortens in place, by way of a copy, so the caller's text survives when the trim leaves nothing.
// A field that is missing or has no width yet gives nothing to measure against, and the path stays
// whole.
void MVScoreWatermarkPanel::TrimWatermarkImagePath(char* path) const
{
    const PView* field = GetControlHandle(kImagePathId);
    if (!path || !path[0] || !field || field->GetBounds().size.width * GetBackingScaleFactor() <= 0)
        return;
    char shortened[260];
    std::snprintf(shortened, sizeof shortened, "%s", path);
    TrimFilePathToControlWidth(shortened, kImagePathId);
    // The OK check reads the field: a path never shows as none.
    if (shortened[0])
        std::memcpy(path, shortened, std::strlen(shortened) + 1);
}

// Trims a copy, so the path passed in, often the score's own, is never altered. Null shows as an
// empty field.
void MVScoreWatermarkPanel::ShowImagePath(const char* path)
{
    char shown[260];
    std::snprintf(shown, sizeof shown, "%s", path ? path : "");
    TrimWatermarkImagePath(shown);
    SetText(kImagePathId, shown);
}

// Tests the controls and not the score, because an emptied text or a size out of range is never
// sent to the score. A group that is switched off is not checked. The first problem found ends the
// test, so at most one tip is shown; without "show" the answer is given silently.
bool MVScoreWatermarkPanel::IsValidSettings(bool show)
{
    char text[260] = {};
    if (GetCheck(kTextEnableId)) {
        GetText(kTextId, text, sizeof text);
        if (!text[0]) {
            if (show)
                ShowTip(kTextId, "Text watermark enabled but no text is set");
            return false;
        }
        const int points = UDGetIntUnclamped(kSizeId);
        if (points < kMVWatermarkTabMinPoints || points > kMVWatermarkTabMaxPoints) {
            if (show)
                ShowTip(kSizeId, kMVWatermarkTabSizeTip);
            return false;
        }
    }
    if (GetCheck(kImageEnableId)) {
        GetText(kImagePathId, text, sizeof text);
        if (!text[0]) {
            if (show)
                ShowTip(kBrowseId, "Image watermark is enabled but no image is selected");
            return false;
        }
    }
    return true;
}

// Takes control events and the ids set up in InitDialog. Without a view, a host or a score
// everything goes to the base class, which lets the handlers below use all three without testing.
void MVScoreWatermarkPanel::Command(int id, int extra)
{
    MVScore* score = Score();
    if (!m_view || !m_main || !score) {
        LEmbeddedWindow::Command(id, extra);
        return;
    }
    const MVWatermarkOption& w = score->watermark;
    // Id 11076 is not below kTextTopId, so it is vertical with code 11076 - 11075 = 1, the middle.
    // The six ids are split this way instead of by six cases.
    if (id >= kTextLeftId && id < kTextLeftId + 6) {
        const bool vertical = id >= kTextTopId;
        const int first = vertical ? kTextTopId : kTextLeftId;
        const int code = id - first;
        // Latched before the comparison, so a click on the button already chosen leaves it down
        // although no command follows.
        LatchTriple(first, code);
        if (code != (vertical ? w.textVerticalAlignment : w.textHorizontalAlignment))
            TextCommandWith(vertical ? kMVWatermarkWhatV : kMVWatermarkWhatH, code);
        return;
    }
    if (id >= kImageLeftId && id < kImageLeftId + 6) {
        const bool vertical = id >= kImageTopId;
        const int first = vertical ? kImageTopId : kImageLeftId;
        const int code = id - first;
        LatchTriple(first, code);
        // One command carries both directions, so the one not clicked is passed on from the score.
        if (code != (vertical ? w.imageVerticalAlignment : w.imageHorizontalAlignment))
            ImageCommand(GetCheck(kImageEnableId), w.szImagePath, vertical ? w.imageHorizontalAlignment : code,
                         vertical ? code : w.imageVerticalAlignment, w.imageOpacity, w.imageSize);
        return;
    }
    switch (id) {
    case kTextEnableId:
        if (GetCheck(kTextEnableId) != w.bShowText)
            TextCommandWith(kMVWatermarkWhatEnable, 0);
        EnableControls();
        return;
    case kCmFontChosen: TextCommandWith(kMVWatermarkWhatFamily, 0); return;
    case kBoldId:
    case kItalicId:
    case kUnderlineId: {
        // The button is flipped by hand, then the style is built from all three: bold and
        // underline give 1 + 4 = 5. The values 1, 2 and 4 must agree with the LFontAttributes
        // flags that UpdateFromScore tests.
        SetCoolButtonDown(id, !IsCoolButtonDown(id));
        const int style = (IsCoolButtonDown(kBoldId) ? 1 : 0) + (IsCoolButtonDown(kItalicId) ? 2 : 0) +
                          (IsCoolButtonDown(kUnderlineId) ? 4 : 0);
        TextCommandWith(kMVWatermarkWhatStyle, style);
        return;
    }
    case kHorizontalId:
    case kDiagonalId: {
        // The two radio buttons exclude each other, so reading one is enough for both ids.
        // EnableControls then switches the alignment row on or off.
        const bool diagonal = GetCheck(kDiagonalId);
        if (diagonal != w.bDiagonal)
            TextCommandWith(kMVWatermarkWhatDiagonal, diagonal ? 1 : 0);
        EnableControls();
        return;
    }
    case kCmSizeChanged: SizeChanged(); return;
    case kCmTextFocusLost: TextFocusLost(); return;
    case kCmTextFocusSet:
    // Key handling is suspended while a field has the focus. Each focus-set needs its focus-lost
    // case to lift this again.
    case kCmSizeFocusSet: m_main->SuspendKeyHandling(true); return;
    case kCmSizeFocusLost: m_main->SuspendKeyHandling(false); return;
    // Nothing to do until the field loses the focus; see TextFocusLost.
    case kCmTextChanged: return;
    case kCmTextOpacityMoving: SetOpacityLabel(kTextOpacityLabelId, "Opacity (%i%%):", TBGetPosition(kTextOpacityId)); return;
    case kCmResizeMoving: SetOpacityLabel(kResizeLabelId, "Resize (%i%%):", TBGetPosition(kResizeId)); return;
    case kCmImageOpacityMoving:
        SetOpacityLabel(kImageOpacityLabelId, "Opacity (%i%%):", TBGetPosition(kImageOpacityId));
        return;
    case kCmTextOpacityReleased: TrackReleased(kTextOpacityId); return;
    case kCmResizeReleased: TrackReleased(kResizeId); return;
    case kCmImageOpacityReleased: TrackReleased(kImageOpacityId); return;
    case kImageEnableId:
        if (GetCheck(kImageEnableId) != w.bShowImage)
            ImageCommand(GetCheck(kImageEnableId), w.szImagePath, w.imageHorizontalAlignment,
                         w.imageVerticalAlignment, w.imageOpacity, w.imageSize);
        EnableControls();
        return;
    case kBrowseId: Browse(); return;
    // The display switch belongs to neither group, so it has a command of its own.
    case kDisplayId:
        if (GetCheck(kDisplayId) != w.bShowInEditor)
            m_view->DoCommand(new (std::nothrow) MVSetWatermarkDisplayCommand(*score, GetCheck(kDisplayId)));
        return;
    default: LEmbeddedWindow::Command(id, extra); return;
    }
}
