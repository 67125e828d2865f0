/*
 * Implements a window's buttons, radio groups, images, boxes and lines, and the LMacWindow methods
 * that create them and reach them by id. A button carries its commands as associated data: the
 * press sends the down command from MouseDown, and the up command follows from HandleClick or, for
 * buttons with a down command, from MouseUp. A command may close the window, so the mouse handlers
 * hold references to the button and the root view and ask IsWindowAlive before they go on. The Add
 * methods create a control, put it in the view tree and release their own reference, which leaves
 * the tree as its owner.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "mac/controls/LCommandLinkButton.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LCoolButtonContainer.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/menus/LToolBar.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PWindow.h"

const char kCmdCoolButtonCommandUpKey[] = "keyCmdCoolButtonCommandUp";
const char kCmdCoolButtonCommandDownKey[] = "keyCmdCoolButtonCommandDown";

namespace {

// Where the control sits until its dialog places it.
const PRect kOffScreen = PRectMake(0, -300, 500, 30);

PImage* LoadResourceImage(const char* name)
{
    LGuiCocoaImage image;
    if (!name || !image.LoadFromResource(name))
        return nullptr;
    PImage* result = image.GetImage();
    // The local image object ends with this call, so the platform image gets a reference of its
    // own, which the caller has to release.
    return result ? PImageRetain(result) : nullptr;
}

// A numbered resource is found under its decimal name, so 128 loads "128". The 16 bytes hold even
// the longest int, 11 characters and the terminator.
PImage* LoadResourceImage(int number)
{
    char name[16];
    snprintf(name, sizeof(name), "%d", number);
    return LoadResourceImage(name);
}

void CopyText(char* buffer, const char* text)
{
    LMacCopyLimited(buffer, kLButtonTextBytes, text);
}

bool VisibleRectEmpty(const PView* view)
{
    const PRect r = view->GetVisibleRect();
    // The comparisons are negated so that a size that is not a number also counts as empty.
    return !(r.size.width > 0) || !(r.size.height > 0);
}

} // namespace

// --- LCocoaButtonImpl ---

LCocoaButtonImpl::LCocoaButtonImpl(PRect frame, int kind) : PButton(frame)
{
    // This constructor leaves m_window null, so SendCommandUp sends nothing for such a button. A
    // kind outside the list becomes a push button.
    Setup();
    switch (kind) {
    case kTypeCheckBox:
        SetTypeCheckBox();
        break;
    case kTypeCheckButton:
        SetTypeCheckButton();
        break;
    case kTypeRadioButton:
        SetTypeRadioButton();
        break;
    case kTypeCoolButton:
        SetTypeCoolButton();
        break;
    default:
        SetTypePushButton();
        break;
    }
}

LCocoaButtonImpl::LCocoaButtonImpl(PRect frame, LMacWindow* window) : PButton(frame), m_window(window)
{
    Setup();
}

void LCocoaButtonImpl::Setup()
{
    SetTitle("");
    // During construction a virtual call does not reach a derived class, so this runs the version
    // below for drop-down buttons too.
    UpdateTrackingAreas();
}

LCocoaButtonImpl::~LCocoaButtonImpl()
{
    // The tracking area was made with this button as its owner, so it has to be detached before
    // the button is gone.
    if (m_trackingArea) {
        RemoveTrackingArea(m_trackingArea);
        m_trackingArea->Release();
    }
}

// The caller receives the one reference and has to add the button to a view itself.
LCocoaButtonImpl* LCocoaButtonImpl::CoolButtonWithID(int id, LMacWindow* window)
{
    auto* button = new LCocoaButtonImpl(kOffScreen, window);
    button->SetID(id);
    button->SetTypeCoolButton();
    return button;
}

LCocoaButtonImpl* LCocoaButtonImpl::CheckButtonWithID(int id, LMacWindow* window)
{
    auto* button = new LCocoaButtonImpl(kOffScreen, window);
    button->SetID(id);
    button->SetTypeCheckButton();
    return button;
}

LCocoaButtonImpl* LCocoaButtonImpl::RadioButtonWithID(int id, PRect rect, LMacWindow* window, const char* text,
                                                      LCocoaRadioButtonGroupImpl* group)
{
    auto* button = new LCocoaButtonImpl(rect, window);
    button->SetID(id);
    button->SetText(text);
    button->SetTypeRadioButton();
    if (group)
        group->AddSubview(button);
    // MouseUp uses this group to switch the other radio buttons off. The caller still owns a
    // reference of its own, whether or not there is a group.
    button->SetRadioButtonGroup(group);
    return button;
}

// The tag and the up command start out equal. If SetCommandUp changes the command later, the tag
// stays, and SendCommandUp then sends both.
void LCocoaButtonImpl::SetID(int id)
{
    SetTag(id);
    LViewSetCommandIdForKey(this, id, kCmdCoolButtonCommandUpKey);
}

void LCocoaButtonImpl::SetCommandUp(int command)
{
    // The order of calls matters: clearing the up command with -1 takes effect only after a down
    // command has been set.
    if (command == -1 && GetCommandDown() == -1)
        return;
    LViewSetCommandIdForKey(this, command, kCmdCoolButtonCommandUpKey);
}

void LCocoaButtonImpl::SetCommandDown(int command)
{
    LViewSetCommandIdForKey(this, command, kCmdCoolButtonCommandDownKey);
}

int LCocoaButtonImpl::GetCommandUp()
{
    return LViewGetCommandId(this, kCmdCoolButtonCommandUpKey);
}

int LCocoaButtonImpl::GetCommandDown()
{
    return LViewGetCommandId(this, kCmdCoolButtonCommandDownKey);
}

void LCocoaButtonImpl::SetText(const char* text)
{
    SetTitle(text ? text : "");
    SetNeedsDisplay(true);
}

void LCocoaButtonImpl::GetText(char* buffer)
{
    CopyText(buffer, GetTitle());
}

void LCocoaButtonImpl::SetTextAlignmentLeft()
{
    SetAlignment(static_cast<int>(PTextAlignment::Left));
}

void LCocoaButtonImpl::SetTextBelowImage()
{
    SetImagePosition(PImagePositionAbove);
}

void LCocoaButtonImpl::SetTextLeftOfImage()
{
    SetImagePosition(PImagePositionRight);
}

void LCocoaButtonImpl::SetImageWithResourceID(int number)
{
    PImage* image = LoadResourceImage(number);
    SetImage(image);
    if (image)
        PImageRelease(image);
}

void LCocoaButtonImpl::SetImageWithResourceName(const char* name)
{
    PImage* image = LoadResourceImage(name);
    SetImage(image);
    if (image)
        PImageRelease(image);
}

// The IsType methods compare with m_buttonTypeSet, so a type has to be set through here; set on
// the platform button alone, it would leave them answering for the old kind.
void LCocoaButtonImpl::SetButtonTypeInt(int type)
{
    SetPlatformButtonType(type);
    m_buttonTypeSet = type;
}

void LCocoaButtonImpl::SetTextColor(PColor colour)
{
    SetTitleColor(&colour);
}

// The colour does not follow the state by itself. HandleClick and LMacWindow::SetCheck call this
// after the state of a check button may have changed.
void LCocoaButtonImpl::UpdateCheckTypeTextColor()
{
    SetTextColor(GetState() == PButtonStateOn ? PColorSystemBlue() : PColorControlText());
}

// DrawRect hands the painting over only when there is a container. With a null one the platform
// draws the button, though mouse events still ask for a repaint.
void LCocoaButtonImpl::HandleCustomDrawWith(LCoolButtonContainer* container)
{
    m_container = container;
    m_customDraw = true;
    SetNeedsDisplay(true);
}

void LCocoaButtonImpl::SetTypePushButton()
{
    SetButtonTypeInt(PButtonTypeMomentaryLight);
    SetBezelStyle(PBezelStyleRounded);
}

void LCocoaButtonImpl::SetTypeCheckBox()
{
    SetButtonTypeInt(PButtonTypeSwitch);
}

void LCocoaButtonImpl::SetTypeCheckButton()
{
    SetButtonTypeInt(PButtonTypePushOnPushOff);
    SetBezelStyle(PBezelStyleRegularSquare);
}

// Cool and check buttons share the bezel and differ only in the platform type, which is why the
// IsType methods for these two look at the type alone.
void LCocoaButtonImpl::SetTypeCoolButton()
{
    SetButtonTypeInt(PButtonTypeMomentaryPushIn);
    SetBezelStyle(PBezelStyleRegularSquare);
}

void LCocoaButtonImpl::SetTypeRadioButton()
{
    SetButtonTypeInt(PButtonTypeRadio);
}

void LCocoaButtonImpl::SetTypeHelpButton()
{
    SetButtonTypeInt(PButtonTypeMomentaryLight);
    SetBezelStyle(PBezelStyleHelpButton);
}

void LCocoaButtonImpl::SetTypeDisclosureTriangle()
{
    SetButtonTypeInt(PButtonTypeOnOff);
    SetBezelStyle(PBezelStyleDisclosure);
}

// Push and help buttons have the same platform type, so the bezel style has to tell them apart.
bool LCocoaButtonImpl::IsTypePushButton() const
{
    return m_buttonTypeSet == PButtonTypeMomentaryLight && GetBezelStyle() == PBezelStyleRounded;
}

bool LCocoaButtonImpl::IsTypeCheckBox() const
{
    return m_buttonTypeSet == PButtonTypeSwitch;
}

bool LCocoaButtonImpl::IsTypeCheckButton() const
{
    return m_buttonTypeSet == PButtonTypePushOnPushOff;
}

bool LCocoaButtonImpl::IsTypeCoolButton() const
{
    return m_buttonTypeSet == PButtonTypeMomentaryPushIn;
}

bool LCocoaButtonImpl::IsTypeRadioButton() const
{
    return m_buttonTypeSet == PButtonTypeRadio;
}

// The help bezel is not enough: the tag must be the help id as well, so SetID has to have run.
bool LCocoaButtonImpl::IsTypeHelpButton() const
{
    return m_buttonTypeSet == PButtonTypeMomentaryLight && GetBezelStyle() == PBezelStyleHelpButton &&
           GetTag() == kLButtonIdHelp;
}

bool LCocoaButtonImpl::IsTypeDisclosureTriangle() const
{
    return m_buttonTypeSet == PButtonTypeOnOff && GetBezelStyle() == PBezelStyleDisclosure;
}

// After a command m_window may point to a window that no longer exists. It is therefore only
// compared at first, and called only once the root view still names it as its window. The caller
// must have held root since before the command.
bool LCocoaButtonImpl::IsWindowAlive(PView* root) const
{
    return m_window && root && LCocoaWindow::GetThisProperty(root) == m_window && m_window->IsWindowValid();
}

void LCocoaButtonImpl::SendCommandDown()
{
    const int command = GetCommandDown();
    if (IsEnabled() && command >= 0)
        LViewSendCommandToWindow(this, command, m_window);
}

void LCocoaButtonImpl::SendCommandUp()
{
    if (!IsEnabled() || !m_window)
        return;
    // All three values are read before anything is sent, since handling the first command may
    // change them.
    const int up = GetCommandUp();
    const int down = GetCommandDown();
    const int tag = GetTag();
    // The command may close the window: its root view tells afterwards.
    PRef<PView> root;
    root.Set(m_window->GetRootView());
    if (up >= 0)
        LViewSendCommandToWindow(this, up, m_window);
    // The tag goes out as a second command when it differs from both others: id 5 with up command
    // 9 sends 9 and then 5, while a button with only SetID sends 5 once.
    if (tag != up && tag != down && tag >= 0 && IsWindowAlive(root.Get()))
        LViewSendCommandToWindow(this, tag, m_window);
}

void LCocoaButtonImpl::HandleClick()
{
    // Tells MouseUp that the click has been dealt with, so that it does not select a radio button
    // and send its command a second time.
    m_clickHandled = true;
    PRef<PView> keep;
    keep.Set(this);
    // With a down command set, the up command is left to MouseUp, which sends it wherever the
    // release is. Sending it here too would deliver it twice.
    if (GetCommandDown() == -1)
        SendCommandUp();
    if (IsTypeCheckButton())
        UpdateCheckTypeTextColor();
}

// Only custom-drawn buttons are repainted from the mouse handlers; the others are left to the
// platform's own handling.
void LCocoaButtonImpl::RedrawIfCustom()
{
    if (m_customDraw)
        SetNeedsDisplay(true);
}

void LCocoaButtonImpl::MouseDown(PEvent* event)
{
    PRef<PView> keep;
    keep.Set(this);
    PRef<PView> root;
    // Taken before the command is sent, because afterwards m_window may no longer be there to ask
    // for it.
    root.Set(m_window ? m_window->GetRootView() : nullptr);
    LViewLoseEditControlFocus(this);
    m_clickHandled = false;
    m_pressTracked = true;
    m_pressInside = IsPointInside(event);
    SendCommandDown();
    // When the command closed the window, the press ends here, and the cleared flag makes a later
    // MouseUp return at once. A button without a window skips the test, as IsWindowAlive is false
    // for it.
    if (m_window && !IsWindowAlive(root.Get())) {
        m_pressTracked = false;
        return;
    }
    RedrawIfCustom();
    PButton::MouseDown(event);
}

void LCocoaButtonImpl::MouseUp(PEvent* event)
{
    if (!m_pressTracked)
        return;
    // Cleared before any command can run, so a second release that arrives meanwhile is not
    // handled again.
    m_pressTracked = false;
    PRef<PView> keep;
    keep.Set(this);
    PRef<PView> root;
    root.Set(m_window ? m_window->GetRootView() : nullptr);
    // The platform's handling may run Action, and through HandleClick set m_clickHandled, so the
    // flag is tested only after this call.
    PButton::MouseUp(event);
    if (m_window && !IsWindowAlive(root.Get()))
        return;
    // A press on a radio button selects it even when the release was
    // elsewhere.
    if (IsTypeRadioButton() && !m_clickHandled && IsEnabled() && m_pressInside) {
        // No click was handled, so the states are set by hand: in a group of three, a press on the
        // second leaves off, on, off. Without a group only this button changes.
        if (auto* group = dynamic_cast<LCocoaRadioButtonGroupImpl*>(m_radioGroup)) {
            for (PView* view : group->GetSubviews())
                if (auto* radio = dynamic_cast<LCocoaButtonImpl*>(view); radio && radio->IsTypeRadioButton())
                    radio->SetState(radio == this ? PButtonStateOn : PButtonStateOff);
        } else {
            SetState(PButtonStateOn);
        }
        // Sends the up command as a normal click would, unless a down command is set; then the
        // step below sends it.
        HandleClick();
        if (m_window && !IsWindowAlive(root.Get()))
            return;
    }
    // Press-and-hold buttons report the release wherever it is.
    if (GetCommandDown() != -1)
        SendCommandUp();
    RedrawIfCustom();
}

void LCocoaButtonImpl::MouseMoved(PEvent* event)
{
    RedrawIfCustom();
    PButton::MouseMoved(event);
}

void LCocoaButtonImpl::MouseEntered(PEvent* event)
{
    RedrawIfCustom();
    PButton::MouseEntered(event);
}

void LCocoaButtonImpl::MouseExited(PEvent* event)
{
    RedrawIfCustom();
    PButton::MouseExited(event);
}

// A tracking area keeps the rectangle it was made with. It is replaced after each frame change, as
// enter and exit events would otherwise follow the old size.
void LCocoaButtonImpl::UpdateTrackingAreas()
{
    if (m_trackingArea) {
        RemoveTrackingArea(m_trackingArea);
        m_trackingArea->Release();
    }
    m_trackingArea = new PTrackingArea(
        GetBounds(), PTrackingMouseEnteredAndExited | PTrackingMouseMoved | PTrackingActiveInKeyWindow, this);
    AddTrackingArea(m_trackingArea);
}

void LCocoaButtonImpl::FrameDidChange()
{
    PButton::FrameDidChange();
    UpdateTrackingAreas();
}

void LCocoaButtonImpl::DrawRect(PGC* gc, PRect dirty)
{
    if (VisibleRectEmpty(this))
        return;
    // A custom-drawn button is painted by its container.
    if (m_customDraw && m_container) {
        // The tag tells the container which of its buttons to paint.
        m_container->EvCoolButtonCustomDraw(GetTag(), gc, GetBounds());
        return;
    }
    PButton::DrawRect(gc, dirty);
}

// --- LCocoaButtonDropDownImpl ---

namespace {
constexpr double kArrowPartWidth = 20;
} // namespace

LCocoaButtonDropDownImpl* LCocoaButtonDropDownImpl::CoolButtonDropDownWithID(int id, LMacWindow* window)
{
    auto* button = new LCocoaButtonDropDownImpl(kOffScreen, window);
    button->SetID(id);
    button->SetTypeCoolButton();
    // Until a command is set, a press on the arrow shows its pressed look but sends nothing.
    button->SetDropDownCommand(-1);
    return button;
}

void LCocoaButtonDropDownImpl::SetDropDownCommand(int command)
{
    m_dropDownCommand = command;
    // The base class is named on purpose: SetCommandDown is overridden to call this method, so a
    // plain call would recurse without end.
    LCocoaButtonImpl::SetCommandDown(-1);
}

void LCocoaButtonDropDownImpl::MouseDown(PEvent* event)
{
    if (!IsEnabled())
        return;
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse)
        return;
    const PPoint p = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    const PRect b = GetBounds();
    // Left of the arrow part the button acts like a plain one: in a button 100 points wide the
    // arrow begins at 80. The arrow path below does not set m_pressTracked, so it starts no press
    // for MouseUp to finish.
    if (p.x < b.origin.x + GetFrame().size.width - kArrowPartWidth) {
        LCocoaButtonImpl::MouseDown(event);
        return;
    }
    // The command may remove the button from its window; the reference keeps the members valid for
    // the lines after it.
    PRef<PView> keep;
    keep.Set(this);
    m_arrowClicked = true;
    SetState(PButtonStateOn);
    // Draws at once instead of at the next update, so that the arrow looks pressed while the
    // command runs.
    Display();
    if (m_dropDownCommand >= 0)
        LViewSendCommandToWindow(this, m_dropDownCommand, GetLlibWindow());
    m_arrowClicked = false;
    SetState(PButtonStateOff);
    SetNeedsDisplay(true);
}

void LCocoaButtonDropDownImpl::DrawRect(PGC* gc, PRect)
{
    if (VisibleRectEmpty(this))
        return;
    const PRect b = GetBounds();
    const double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    DrawBezel(gc, b);
    // The image and title are laid out without the rightmost 18 points, so they stay clear of the
    // arrow. The maximum keeps the width from going below zero in a very narrow button.
    const PRect narrow = PRectMake(x, y, std::max(0.0, w - 18), h);
    DrawImage(gc, GetImageRectForBounds(narrow));
    const PRect title = GetTitleRectForBounds(narrow);
    if (title.size.width > 0)
        DrawTitle(gc, title);
    // For a button at 0 and 100 wide, u is 81: the pressed background covers 82 to 98, the
    // dividing line stands at 81.5, and the triangle spans 86 to 94 with its tip at 90.
    const int u = static_cast<int>(x + w - 19);
    PGCSaveGState(gc);
    if (m_arrowClicked) {
        PGCSetFillColor(gc, 0.83, 0.83, 0.83, 1);
        PGCFillRect(gc, PRectMake(u + 1, 6, 16, static_cast<int>(h - 12)));
    } else {
        const PColor shadow = PColorControlShadow();
        PGCSetStrokeColor(gc, shadow.red, shadow.green, shadow.blue, shadow.alpha);
        PGCSetLineWidth(gc, 1);
        PGCBeginPath(gc);
        // The half point puts a line one point wide on whole pixels at scale 1 instead of across
        // two.
        PGCMoveToPoint(gc, u + 0.5, 3);
        PGCAddLineToPoint(gc, u + 0.5, y + h - 3);
        PGCStrokePath(gc);
    }
    // Centres the triangle, 7 points high, in the height: h = 27 gives 10 for its base and 17 for
    // its tip.
    const double l = x + w - 14, t = (h - 7) * 0.5;
    const PColor dark = PColorControlDarkShadow();
    if (IsEnabled())
        PGCSetFillColor(gc, dark.red, dark.green, dark.blue, 1);
    else
        PGCSetFillColor(gc, 0.5, 0.5, 0.5, 1);
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, l, t);
    PGCAddLineToPoint(gc, l + 8, t);
    PGCAddLineToPoint(gc, l + 4, t + 7);
    PGCClosePath(gc);
    PGCFillPath(gc);
    PGCRestoreGState(gc);
}

// --- LCocoaRadioButtonGroupImpl ---

LCocoaRadioButtonGroupImpl::~LCocoaRadioButtonGroupImpl()
{
    // Covers a press that was passed on and whose release never reached the group.
    if (m_passedTo)
        m_passedTo->Release();
}

void LCocoaRadioButtonGroupImpl::SetEnabled(bool enabled)
{
    // Children are switched only when the state really changes, so each disabling that fills the
    // list is paired with the enabling that uses it.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    LSetChildrenEnabledRemembering(this, enabled, m_disabledChildren);
    Changed(PViewChangeEnabled);
    SetNeedsDisplay(true);
}

void LCocoaRadioButtonGroupImpl::MouseDown(PEvent* event)
{
    // The group lies over the whole root view: a press where it has no
    // button belongs to the views behind it.
    if (m_passedTo) {
        // Drops the view of an earlier press whose release did not arrive.
        m_passedTo->Release();
        m_passedTo = nullptr;
    }
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    PView* super = GetSuperview();
    if (!mouse || !super) {
        LEnabledView::MouseDown(event);
        return;
    }
    // The siblings below this button, the nearest first.
    const size_t count = super->GetSubviews().size();
    size_t self = 0;
    while (self < count && super->GetSubviews()[self] != static_cast<PView*>(this))
        ++self;
    PView* behind = nullptr;
    // Later subviews lie in front of earlier ones, so the search runs downwards: a group at index
    // 3 asks 2, 1 and 0 and stops at the first view that answers.
    for (size_t i = self; i > 0 && !behind; --i)
        behind = super->GetSubviews()[i - 1]->HitTest(mouse->GetLocationInWindow());
    if (!behind) {
        LEnabledView::MouseDown(event);
        return;
    }
    // MouseUp gives this reference back. Until then drags go to the same view, even when the
    // pointer has left it.
    behind->Retain();
    m_passedTo = behind;
    PWindow* window = GetWindow();
    // The press was aimed at the group, so the view behind is given the keyboard focus here before
    // it sees the event.
    if (window && behind->AcceptsFirstResponder() && window->GetFirstResponder() != behind)
        window->MakeFirstResponder(behind);
    // A MouseUp that runs inside the call below would release m_passedTo; this second reference
    // keeps the view until its MouseDown has returned.
    PRef<PView> keep;
    keep.Set(behind);
    behind->MouseDown(event);
}

void LCocoaRadioButtonGroupImpl::MouseDragged(PEvent* event)
{
    if (m_passedTo)
        m_passedTo->MouseDragged(event);
    else
        LEnabledView::MouseDragged(event);
}

void LCocoaRadioButtonGroupImpl::MouseUp(PEvent* event)
{
    PView* target = m_passedTo;
    // The member is cleared first, so the handler may start another press or destroy the group
    // without the reference being released twice. After the call only the local pointer is used.
    m_passedTo = nullptr;
    if (!target) {
        LEnabledView::MouseUp(event);
        return;
    }
    target->MouseUp(event);
    target->Release();
}

// --- LCocoaImageControlImpl ---

LCocoaImageControlImpl::LCocoaImageControlImpl(PRect frame) : PImageView(frame)
{
    SetImageScaling(PImageScaleProportionallyUpOrDown);
}

void LCocoaImageControlImpl::SetImageWithResourceImage(PImage* image)
{
    SetImage(image);
    // A frame without width or height takes the image's size, so a 32 by 32 image gives 32 by 32
    // points. A frame with both keeps its size and the image is scaled into it.
    const PSize size = GetFrame().size;
    if (image && (size.width == 0 || size.height == 0))
        SetFrameSize(PSizeMake(PImageGetWidth(image), PImageGetHeight(image)));
    SetNeedsDisplay(true);
}

void LCocoaImageControlImpl::SetImageWithResourceID(int number)
{
    PImage* image = LoadResourceImage(number);
    SetImageWithResourceImage(image);
    if (image)
        PImageRelease(image);
}

void LCocoaImageControlImpl::SetImageWithResourceName(const char* name)
{
    PImage* image = LoadResourceImage(name);
    SetImageWithResourceImage(image);
    if (image)
        PImageRelease(image);
}

void LCocoaImageControlImpl::DrawRect(PGC* gc, PRect dirty)
{
    if (!VisibleRectEmpty(this))
        PImageView::DrawRect(gc, dirty);
}

void LCocoaImageControlImpl::MouseDown(PEvent* event)
{
    LViewLoseEditControlFocus(this);
    PImageView::MouseDown(event);
}

// --- LCocoaGroupImpl and LCocoaSeparatorImpl ---

LCocoaGroupImpl::LCocoaGroupImpl(PRect frame, const char* title) : PBox(frame)
{
    SetTitle(title);
    SetBoxType(PBoxCustom);
    SetBorderColor(PColorControlShadow());
}

void LCocoaGroupImpl::SetTitle(const char* title)
{
    SetBoxTitle(title);
    // Null and empty titles both turn the title off, which DrawRect relies on.
    SetTitlePosition(title && *title ? PBoxAtTop : PBoxNoTitle);
}

void LCocoaGroupImpl::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    SetNeedsDisplay(true);
}

void LCocoaGroupImpl::DrawRect(PGC* gc, PRect)
{
    if (VisibleRectEmpty(this))
        return;
    DrawBox(gc);
    const char* title = GetBoxTitle();
    // The position is tested first: after a null title it is PBoxNoTitle, and the title pointer is
    // not read.
    if (GetTitlePosition() != PBoxAtTop || !*title)
        return;
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, title, strlen(title));
    PFont* font = PFontCreateBoldSystemFont(11);
    PTextLayoutSetFont(layout, font);
    PFontRelease(font);
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
    // The width leaves out the indent of 10 points, so a box of 200 gives the title 190; a box
    // narrower than the indent gives 0.
    PTextLayoutSetContainerSize(layout, PSizeMake(std::max(0.0, GetBounds().size.width - 10), PTextLayoutUnbounded));
    PTextLayoutDraw(layout, gc, PPointMake(GetBounds().origin.x + 10, GetBounds().origin.y + 5));
    PTextLayoutRelease(layout);
}

// The direction is not set here: AddHLine and AddVLine differ only in which side of the frame is
// one point long.
LCocoaSeparatorImpl::LCocoaSeparatorImpl(PRect frame) : PBox(frame)
{
    SetBoxType(PBoxSeparator);
    SetTitlePosition(PBoxNoTitle);
}

// --- Window operations ---

namespace {

// The rectangle with its edges on the nearest backing pixels.
PRect AlignToBacking(PRect rect, double s)
{
    // A scale of zero, below zero or not a number counts as 1, as the scale is divided by below.
    if (!(s > 0))
        s = 1;
    // The edges are rounded, not the size, so rectangles that share an edge still share it
    // afterwards. At scale 2, x 10.3 with width 5.1 has its edges at pixels 21 and 31, which gives
    // x 10.5 and width 5.
    const double x0 = std::round(rect.origin.x * s), y0 = std::round(rect.origin.y * s);
    const double x1 = std::round((rect.origin.x + rect.size.width) * s);
    const double y1 = std::round((rect.origin.y + rect.size.height) * s);
    return PRectMake(x0 / s, y0 / s, (x1 - x0) / s, (y1 - y0) / s);
}

// Puts the view behind every other subview of the parent.
void AddSubviewBelowAll(PView* parent, PView* view)
{
    // The subviews are taken out and added again after the new view, in their old order: A, B
    // becomes view, A, B. They are listed first because removing them changes the list being
    // walked, and retained because they have no parent in between.
    LVector<PView*> above;
    for (PView* sub : parent->GetSubviews()) {
        sub->Retain();
        above.Add(sub);
    }
    for (PView* sub : above)
        sub->RemoveFromSuperview();
    parent->AddSubview(view);
    for (PView* sub : above) {
        parent->AddSubview(sub);
        sub->Release();
    }
}

LCocoaWindowContentView* ContentViewOf(PView* root)
{
    return dynamic_cast<LCocoaWindowContentView*>(root);
}

} // namespace

// Null both for an unknown id and for a control of another class; drop-down buttons are found too,
// as they derive from this class.
LCocoaButtonImpl* LMacWindow::GetButton(int id) const
{
    return dynamic_cast<LCocoaButtonImpl*>(GetControlHandle(id));
}

void LMacWindow::ButtonInit(LCocoaButtonImpl* button, const LButtonFlags& flags)
{
    if (!button)
        return;
    // The tag decides first, so SetID has to run before this, and the help id wins over the toggle
    // flag.
    if (button->GetTag() == kLButtonIdHelp)
        button->SetTypeHelpButton();
    else if (flags.flags & 1)
        button->SetTypeCheckButton();
    else
        button->SetTypeCoolButton();
    if (flags.imageMode != 1 && flags.imageMode != 2) {
        if (flags.textPlacement == 0)
            button->SetTextAlignmentLeft();
        else
            button->SetImagePosition(PImagePositionNone);
        return;
    }
    const char* title = button->GetTitle();
    // The title counts as it stands at this call: when it is empty the image is shown alone and
    // the text placement is not looked at.
    if (!title || !*title) {
        button->SetImagePosition(PImagePositionOnly);
        return;
    }
    if (flags.textPlacement == 2) {
        button->SetTextBelowImage();
        return;
    }
    if (flags.textPlacement == 0)
        button->SetTextAlignmentLeft();
    button->SetImagePosition(PImagePositionLeft);
}

void LMacWindow::AddButton(int id, const char* text, const LButtonFlags& flags)
{
    auto* button = new LCocoaButtonImpl(kOffScreen, this);
    button->SetID(id);
    button->SetText(text);
    if (m_rootView)
        m_rootView->AddSubview(button);
    ButtonInit(button, flags);
    // Without a root view nothing else holds the button, and this release destroys it.
    button->Release();
}

void LMacWindow::AddButton(int id)
{
    AddButton(id, "", LButtonFlags{});
}

void LMacWindow::AddButton(int id, const char* text)
{
    AddButton(id, text, LButtonFlags{});
}

void LMacWindow::AddButton(int id, const LButtonFlags& flags)
{
    AddButton(id, "", flags);
}

void LMacWindow::AddButton(int id, const char* text, const LButtonFlags& flags, int x, int y, int w, int h,
                           bool dropDown)
{
    // The frame is 4 points wider and higher than asked for and starts 2 further left: 20, 10 with
    // 80 by 21 becomes 18, 10 with 84 by 25, before it is aligned to pixels.
    const PRect frame = m_rootView ? AlignToBacking(PRectMake(x - 2, y, w + 4, h + 4), GetBackingScaleFactor())
                                   : PRect{};
    LCocoaButtonImpl* button = nullptr;
    if (dropDown) {
        // A drop-down button stays a cool button; the flags are not applied to it.
        button = LCocoaButtonDropDownImpl::CoolButtonDropDownWithID(id, this);
        button->SetFrame(frame);
    } else {
        button = new LCocoaButtonImpl(frame, this);
        button->SetID(id);
        ButtonInit(button, flags);
    }
    button->SetText(text);
    if (m_rootView)
        m_rootView->AddSubview(button);
    button->Release();
}

void LMacWindow::AddPushButton(int id, const char* text, int x, int y, int w, int h)
{
    AddButton(id, text, LButtonFlags{}, x, y, w, h, false);
    // AddButton has just chosen the type from the flags, so the push type has to be set
    // afterwards.
    if (LCocoaButtonImpl* button = GetButton(id))
        button->SetTypePushButton();
}

void LMacWindow::AddOk(int x, int y, int w)
{
    AddOk(x, y, w, "OK");
}

void LMacWindow::AddOk(int x, int y, int w, const char* text)
{
    AddPushButton(kLButtonIdOk, text, x, y, w, 21);
    // The style is applied by id, so the button must already be in the window.
    _SetButtonStyleOk(kLButtonIdOk);
}

void LMacWindow::AddCancel(int x, int y, int w)
{
    AddPushButton(kLButtonIdCancel, "Cancel", x, y, w, 21);
    _SetButtonStyleCancel(kLButtonIdCancel);
}

void LMacWindow::AddHelp(int x, int y)
{
    // No type is passed: the help id makes ButtonInit choose the help button.
    AddButton(kLButtonIdHelp, "", LButtonFlags{}, x, y, 21, 21, false);
}

void LMacWindow::AddOkCancel()
{
    AddOkCancel("OK");
}

void LMacWindow::AddOkCancel(const char* okText)
{
    AddButton(kLButtonIdOk, okText);
    // AddButton with default flags makes a cool button; the style call turns it into a push button
    // and gives it its key.
    _SetButtonStyleOk(kLButtonIdOk);
    AddButton(kLButtonIdCancel, "Cancel");
    _SetButtonStyleCancel(kLButtonIdCancel);
}

void LMacWindow::AddClose()
{
    AddButton(kLButtonIdOk, "Close");
    _SetButtonStyleOk(kLButtonIdOk);
}

void LMacWindow::AddOkCancelHelp()
{
    AddOkCancelHelp("OK");
}

void LMacWindow::AddOkCancelHelp(const char* okText)
{
    AddOkCancel(okText);
    AddButton(kLButtonIdHelp, "");
}

void LMacWindow::AddSpecialButton(int id, const char* text)
{
    AddPushButton(id, text, 0, 0, static_cast<int>(96 * GetBackingScaleFactor()),
                  static_cast<int>(GetCharHeightPixels() * 1.23 + 0.5));
}

void LMacWindow::AddCheckBox(int id, const char* text)
{
    AddCheckBox(id, text, 0, -300, 500, 30);
}

void LMacWindow::AddCheckBox(int id, const char* text, int x, int y, int w, int h)
{
    // The frame is used as given, without the enlargement and pixel alignment that AddButton
    // applies.
    auto* button = new LCocoaButtonImpl(PRectMake(x, y, w, h), this);
    button->SetID(id);
    button->SetText(text);
    button->SetTypeCheckBox();
    button->SetTextAlignmentLeft();
    if (m_rootView)
        m_rootView->AddSubview(button);
    button->Release();
}

void LMacWindow::AddRadioButton(int id, const char* text)
{
    AddRadioButton(id, text, 0, -300, 500, 30);
}

void LMacWindow::AddRadioButton(int id, const char* text, int x, int y, int w, int h)
{
    LCocoaWindowContentView* content = ContentViewOf(m_rootView);
    if (!content)
        return;
    // A radio button joins the group that is current when it is added, so the order of calls
    // decides which buttons exclude each other. The first one makes a group if there is none.
    if (!content->GetCurrentRadioButtonGroup())
        AddRadioButtonGroup();
    auto* group = static_cast<LCocoaRadioButtonGroupImpl*>(content->GetCurrentRadioButtonGroup());
    LCocoaButtonImpl* button = LCocoaButtonImpl::RadioButtonWithID(id, PRectMake(x, y, w, h), this, text, group);
    button->Release();
}

void LMacWindow::AddRadioButtonGroup()
{
    LCocoaWindowContentView* content = ContentViewOf(m_rootView);
    if (!content)
        return;
    auto* group = new LCocoaRadioButtonGroupImpl(content->GetBounds());
    // Each group covers the whole content view, so a newer one lies over the older ones. Presses
    // on their buttons still arrive, because the group's MouseDown passes on what it has no button
    // for.
    content->AddSubview(group);
    content->SetCurrentRadioButtonGroup(group);
    group->Release();
}

void LMacWindow::AddRadioButtonGroup(int id, const char* text)
{
    AddRadioButtonGroup();
    AddRadioButton(id, text);
}

void LMacWindow::AddGroup(int id, const char* title)
{
    auto* group = new LCocoaGroupImpl(PRect{}, title);
    group->SetTag(id);
    if (m_rootView) {
        // The box goes behind the existing controls so that it does not cover those it surrounds.
        AddSubviewBelowAll(m_rootView, group);
    }
    group->Release();
    // Radio buttons added after the box form a set of their own and do not switch off those added
    // before it.
    AddRadioButtonGroup();
}

void LMacWindow::AddGroup(int id, const char* title, int x, int y, int w, int h)
{
    AddGroup(id, title);
    PView* view = nullptr;
    if (m_rootView)
        for (PView* sub : m_rootView->GetSubviews())
            if (sub->GetTag() == id && dynamic_cast<LCocoaGroupImpl*>(sub))
                view = sub;
    if (view)
        view->SetFrame(AlignToBacking(PRectMake(x, y, w, h), GetBackingScaleFactor()));
}

void LMacWindow::AddGroup(int id, const char* title, const LGroupBoxFlags&, int x, int y, int w, int h)
{
    AddGroup(id, title, x, y, w, h);
}

void LMacWindow::AddHLine(int id)
{
    auto* line = new LCocoaSeparatorImpl(kOffScreen);
    line->SetTag(id);
    if (m_rootView)
        m_rootView->AddSubview(line);
    line->Release();
}

void LMacWindow::AddHLine(int id, int x, int y, int w)
{
    // Alignment keeps the line sharp: at scale 2, y 10.3 becomes 10.5 and the line covers exactly
    // two pixel rows.
    auto* line = new LCocoaSeparatorImpl(AlignToBacking(PRectMake(x, y, w, 1), GetBackingScaleFactor()));
    line->SetTag(id);
    if (m_rootView)
        m_rootView->AddSubview(line);
    line->Release();
}

void LMacWindow::AddVLine(int id, int x, int y, int h)
{
    auto* line = new LCocoaSeparatorImpl(AlignToBacking(PRectMake(x, y, 1, h), GetBackingScaleFactor()));
    line->SetTag(id);
    if (m_rootView)
        m_rootView->AddSubview(line);
    line->Release();
}

void LMacWindow::AddIcon(int id, int resource, int x, int y, int w, int h)
{
    // Position and size are in pixels here, with the toolbar band included in y. With a band of 64
    // at scale 2, y 84 becomes 20 pixels below the band, which is 10 points.
    if (LToolBar::GetToolBarHeight(m_rootView) > 0)
        y -= LToolBar::GetToolBarHeight(m_rootView);
    const double s = GetBackingScaleFactor();
    auto* icon = new LCocoaImageControlImpl(PRectMake(x / s, y / s, w / s, h / s));
    icon->SetTag(id);
    // A resource of 0 or less leaves the view empty. With a width or height of 0, loading the
    // image also sets the frame to its size.
    if (resource > 0)
        icon->SetImageWithResourceID(resource);
    if (m_rootView)
        m_rootView->AddSubview(icon);
    icon->Release();
}

void LMacWindow::SetButtonText(int id, const char* text)
{
    if (LCocoaButtonImpl* button = GetButton(id))
        button->SetText(text);
}

char* LMacWindow::GetButtonText(int id, char* buffer) const
{
    if (!buffer)
        return buffer;
    // Set first, so an id that names no button gives an empty string. The buffer has to hold
    // kLButtonTextBytes.
    buffer[0] = 0;
    if (LCocoaButtonImpl* button = GetButton(id))
        button->GetText(buffer);
    return buffer;
}

void LMacWindow::SetButtonImage(int id, int resource)
{
    if (LCocoaButtonImpl* button = GetButton(id))
        button->SetImageWithResourceID(resource);
}

void LMacWindow::SetButtonImage(int id, LGuiJPG& image)
{
    LCocoaButtonImpl* button = GetButton(id);
    PImage* source = image.GetImage();
    if (!button || !source)
        return;
    // A copy: the caller's image may change afterwards.
    PImage* copy = PImageCreateWithImageInRect(source, 0, 0, PImageGetWidth(source), PImageGetHeight(source));
    button->SetImageScaling(PImageScaleProportionallyDown);
    // The source itself is shown when no copy can be made; only a copy made here is released here.
    button->SetImage(copy ? copy : source);
    if (copy)
        PImageRelease(copy);
}

void LMacWindow::_SetButtonStyleOk(int id)
{
    if (LCocoaButtonImpl* button = GetButton(id)) {
        // The Return key presses this button. A command link has no such key set here and is
        // marked as the default instead.
        button->SetKeyEquivalent("\r");
        button->SetTypePushButton();
    } else if (auto* link = dynamic_cast<LCocoaCommandLinkButton*>(GetControlHandle(id))) {
        link->SetDefault(true);
    }
}

void LMacWindow::_SetButtonStyleCancel(int id)
{
    if (LCocoaButtonImpl* button = GetButton(id)) {
        // The Escape character as key equivalent, so Escape presses the button.
        button->SetKeyEquivalent("\x1b");
        button->SetTypePushButton();
    }
}

void LMacWindow::SetCheck(int id, bool check)
{
    LCocoaButtonImpl* button = GetButton(id);
    if (!button)
        return;
    // Checking a radio button does not switch off the others of its group; SetRadioItem does that
    // for a range of ids.
    if (button->IsTypeRadioButton()) {
        SetRadioCheck(id, check);
        return;
    }
    button->SetState(check ? PButtonStateOn : PButtonStateOff);
    if (button->IsTypeCheckButton())
        button->UpdateCheckTypeTextColor();
}

void LMacWindow::SetRadioCheck(int id, bool check)
{
    if (LCocoaButtonImpl* button = GetButton(id))
        button->SetState(check ? PButtonStateOn : PButtonStateOff);
}

bool LMacWindow::GetCheck(int id) const
{
    LCocoaButtonImpl* button = GetButton(id);
    return button && button->GetState() == PButtonStateOn;
}

void LMacWindow::SetRadioItem(int first, int last, int selected)
{
    if (last < first)
        return;
    // Every id in the range is set, so 10 to 12 with 11 selected gives off, on, off, and a
    // selection outside the range clears them all. The 64-bit counter lets the loop end when last
    // is the largest int.
    for (int64_t id = first; id <= last; ++id)
        SetRadioCheck(static_cast<int>(id), id == selected);
}

int LMacWindow::MeasureButtonWidthPixels(int id) const
{
    LCocoaButtonImpl* button = GetButton(id);
    if (!button)
        return 0;
    const double width = button->GetIntrinsicContentSize().width;
    // Four points are added and the sum is cut to whole points before scaling: 71.6 becomes 75,
    // and 150 pixels at scale 2.
    return static_cast<int>(GetBackingScaleFactor() * static_cast<int>(width + 4));
}

int LMacWindow::MeasureButtonWidthPixels(const char* text) const
{
    // A temporary push button does the measuring and never joins the view tree. Here the width is
    // rounded instead of padded: 71.6 becomes 72, and 144 pixels at scale 2.
    auto* button = new LCocoaButtonImpl(kOffScreen, const_cast<LMacWindow*>(this));
    button->SetText(text);
    button->SetTypePushButton();
    const double width = button->GetIntrinsicContentSize().width;
    button->Release();
    return static_cast<int>(GetBackingScaleFactor() * static_cast<int>(width + 0.5));
}

int LMacWindow::MeasureCancelButtonWidthPixels() const
{
    // Never less than 96 points, which is also the result when the window has no cancel button, as
    // the measured width is then 0.
    return std::max(MeasureButtonWidthPixels(kLButtonIdCancel), static_cast<int>(96 * GetBackingScaleFactor()));
}

int LMacWindow::MeasureCheckBoxWidthPixels(int id) const
{
    LCocoaButtonImpl* button = GetButton(id);
    const char* text = button ? button->GetTitle() : "";
    // Three character widths are added to the text for the box itself, rounded to a whole pixel;
    // an unknown id is measured as an empty text.
    return MeasureTextWidth(id, text) + static_cast<int>(3 * GetCharWidthPixels() + 0.5);
}
