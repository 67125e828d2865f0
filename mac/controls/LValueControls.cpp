/*
 * Implements a window's track bars with their value bubble, its scroll bars, volume sliders and
 * progress bars. The window operations create a control under the root view and later find it by
 * id and type, so an id of another kind is ignored. User input runs the other way: the control
 * sends its window the command kept on it under a key, except that the zoom slider's changes go to
 * a status bar when there is one. A track bar holds its value directly, while a scroll bar holds a
 * fraction that is converted at each set and get. A volume slider stays empty until it is
 * initialised.
 */
#include "mac/controls/LValueControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/controls/LControls.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/windows/PBackend.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PWindow.h"

// Each key is a separate command slot on a view, so one track bar can carry different commands for
// press, change and release.
const char keyCmdTrackBarStart[] = "keyCmdTrackBarStart";
const char keyCmdTrackBarChanged[] = "keyCmdTrackBarChanged";
const char keyCmdTrackBarEnd[] = "keyCmdTrackBarEnd";
const char keyCmdScrollBarChanged[] = "keyCmdScrollBarChanged";

namespace {

constexpr double kTipFontSize = 11;
// GetSize adds the padding on both sides and DrawRect offsets the text by it once, so both must
// use the same values.
constexpr double kTipPaddingX = 6;
constexpr double kTipPaddingY = 3;

// The caller must release the result. GetSize measures and DrawRect draws through this one
// function, so the bubble's size and its text agree.
PTextLayout* TipLayout(const char* text)
{
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, text, strlen(text));
    PFont* font = PFontCreateSystemFont(kTipFontSize);
    PTextLayoutSetFont(layout, font);
    PFontRelease(font);
    return layout;
}

// The tip's content: a rounded bubble with the text in it.
class TipView : public PView {
public:
    // The tip is borrowed and must outlive the view, since DrawRect reads its text at every
    // drawing.
    TipView(PRect frame, const LSliderValueTip* tip) : PView(frame), m_tip(tip) {}
    void DrawRect(PGC* gc, PRect) override
    {
        const PSize size = GetFrame().size;
        // The radius is 4 points, or half the height for a bubble lower than 8, so the corner
        // circles do not overlap from top to bottom. A bubble of 40 by 20 is filled as one strip
        // 32 wide, one strip 12 high and four circles 8 across.
        const double r = std::min(4.0, size.height / 2);
        PGCSetFillColor(gc, 1, 1, 0.88, 1);
        PGCFillRect(gc, PRectMake(r, 0, size.width - 2 * r, size.height));
        PGCFillRect(gc, PRectMake(0, r, size.width, size.height - 2 * r));
        PGCFillEllipseInRect(gc, PRectMake(0, 0, 2 * r, 2 * r));
        PGCFillEllipseInRect(gc, PRectMake(size.width - 2 * r, 0, 2 * r, 2 * r));
        PGCFillEllipseInRect(gc, PRectMake(0, size.height - 2 * r, 2 * r, 2 * r));
        PGCFillEllipseInRect(gc, PRectMake(size.width - 2 * r, size.height - 2 * r, 2 * r, 2 * r));
        PTextLayout* layout = TipLayout(m_tip->GetText());
        PTextLayoutDraw(layout, gc, PPointMake(kTipPaddingX, kTipPaddingY));
        PTextLayoutRelease(layout);
    }

private:
    const LSliderValueTip* m_tip;
};

// Callers that want the nearest whole number add 0.5 first.
int TruncValue(double v)
{
    return LPaintTruncate(v);
}

// Whole pixels at the scale, every edge to the nearest.
PRect AlignToPixels(PRect r, double scale)
{
    // Without a positive scale the rectangle comes back unaligned.
    return scale > 0 ? LAlignRectToPixels(r, scale) : r;
}

// The view of the control with the id when it is a T.
template <class T>
T* FindControl(const LMacWindow& window, int id)
{
    // The cast turns a control of another kind into null, so callers need one test for a missing
    // id and a wrong one.
    return dynamic_cast<T*>(window.GetControlHandle(id));
}

} // namespace

// Value tip.

LSliderValueTip::~LSliderValueTip()
{
    if (!m_window)
        return;
    // Hide comes first because it also detaches the window from its parent; the reference taken in
    // MakeWindow goes last.
    Hide();
    m_window->Close();
    m_window->Release();
}

void LSliderValueTip::SetText(const char* text)
{
    if (!text)
        text = "";
    // Reads at most 31 bytes, which leaves room for the closing zero in the 32-byte buffer.
    const size_t n = strnlen(text, sizeof(m_text) - 1);
    memcpy(m_text, text, n);
    m_text[n] = 0;
    // The view draws straight from m_text, so a new text needs a redraw to appear.
    if (m_window && m_window->GetContentView())
        m_window->GetContentView()->SetNeedsDisplay(true);
}

PSize LSliderValueTip::GetSize() const
{
    PTextLayout* layout = TipLayout(m_text);
    const PRect used = PTextLayoutGetUsedRect(layout);
    PTextLayoutRelease(layout);
    // Rounded up so that no fraction of the text is cut off: a text of 20.3 by 13.2 points gives
    // 21 + 12 = 33 by 14 + 6 = 20.
    return PSizeMake(std::ceil(used.size.width) + 2 * kTipPaddingX, std::ceil(used.size.height) + 2 * kTipPaddingY);
}

// Does nothing when the window exists, so each method that needs it can call this first. The
// window is then reused until the destructor closes it.
void LSliderValueTip::MakeWindow()
{
    if (m_window)
        return;
    m_window = new PWindow(PRectMake(0, 0, 1, 1), PWindowStyleBorderless, false, PBackendGetCurrent());
    // The tip may lie under the pointer during a drag, so mouse events must pass through it.
    m_window->SetIgnoresMouseEvents(true);
    m_window->SetHasShadow(false);
    m_window->SetLevel(PWindowLevelPopUpMenu);
    auto* view = new TipView(PRectMake(0, 0, 1, 1), this);
    m_window->SetContentView(view);
    view->Release();
}

void LSliderValueTip::AttachToWindow(PWindow* parent)
{
    if (!parent)
        return;
    MakeWindow();
    if (m_window->GetParentWindow() != parent)
        parent->AddChildWindow(m_window);
}

void LSliderValueTip::MoveToScreenPoint(PPoint point)
{
    MakeWindow();
    const PSize size = GetSize();
    // Screen y grows upwards, so taking off the height puts the top edge at the point. For the
    // point (100, 50) and a size of 33 by 20 the origin is (83.5, 30).
    PRect frame = PRectMake(point.x - size.width / 2, point.y - size.height, size.width, size.height);
    // Kept on the screen: beside its edges, and above the point when
    // there is no room below.
    PWindow* anchor = m_window->GetParentWindow() ? m_window->GetParentWindow() : m_window;
    // The parent's screen decides when there is a parent, because the tip has not been moved to
    // its new place yet. With no screen the frame is used as computed.
    if (PScreen* screen = anchor->GetScreen()) {
        const PRect visible = screen->GetVisibleFrame();
        const double right = visible.origin.x + visible.size.width;
        // The left edge wins: a tip wider than the screen starts at the left and runs out on the
        // right.
        frame.origin.x = std::max(visible.origin.x, std::min(frame.origin.x, right - size.width));
        // With the screen's bottom at 40, an origin of 30 is too low, so the tip moves up to span
        // 50 to 70, above the point at 50.
        if (frame.origin.y < visible.origin.y)
            frame.origin.y = point.y;
    }
    m_window->SetFrame(frame, true);
}

void LSliderValueTip::Show()
{
    MakeWindow();
    m_window->OrderFront();
}

void LSliderValueTip::Hide()
{
    if (!m_window)
        return;
    m_window->OrderOut();
    // Detached here so that the next AttachToWindow can choose another parent.
    if (PWindow* parent = m_window->GetParentWindow())
        parent->RemoveChildWindow(m_window);
}

bool LSliderValueTip::IsShown() const
{
    return m_window && m_window->IsVisible();
}

// Slider cell.

LCocoaSliderCellImpl::LCocoaSliderCellImpl() : m_tip(new LSliderValueTip) {}

LCocoaSliderCellImpl::~LCocoaSliderCellImpl()
{
    delete m_tip;
}

void LCocoaSliderCellImpl::StopTracking()
{
    // With the flag down UpdateToolTip returns at once, so a value set after the drag does not
    // bring the tip back.
    m_tracking = false;
    m_tip->Hide();
}

void LCocoaSliderCellImpl::UpdateToolTip(LCocoaTrackBarImpl& control)
{
    if (!m_tracking)
        return;
    // Hidden and attached again at each change, so the tip follows the control into another window
    // and stays hidden when the control has none.
    m_tip->Hide();
    PWindow* window = control.GetWindow();
    if (!window)
        return;
    m_tip->AttachToWindow(window);
    char text[32];
    // A 64-bit long takes at most 20 characters, so the value fits both this buffer and the tip's.
    snprintf(text, sizeof text, "%ld", static_cast<long>(control.GetIntValue()));
    m_tip->SetText(text);
    // The knob where it is now, not where it was last drawn.
    m_knobBounds = control.GetKnobRect();
    // Goes from the control to its window (null as the target view) and then to the screen. The
    // tip's top centre lands at the middle of the knob's lower edge.
    const PRect onScreen = window->ConvertRectToScreen(control.ConvertRectToView(m_knobBounds, nullptr));
    m_tip->MoveToScreenPoint(PPointMake(onScreen.origin.x + onScreen.size.width / 2, onScreen.origin.y));
    m_tip->Show();
}

// Track bar.

LCocoaTrackBarImpl::LCocoaTrackBarImpl(PRect frame, LMacWindow* window) : PSlider(frame), m_window(window)
{
    SetNumberOfTickMarks(10);
}

void LCocoaTrackBarImpl::TrackBarChanged()
{
    if (!m_window)
        return;
    // Called for every change, but the cell shows the tip only while tracking, so a change outside
    // a drag shows none.
    if (m_showToolTip)
        m_cell.UpdateToolTip(*this);
    PView* root = m_window->GetRootView();
    // A status bar found on the root view takes the zoom slider's change and no command is sent.
    // Without one the change goes out as an ordinary command.
    if (root && GetTag() == kLStatusBarZoomSliderId) {
        if (auto* bar = dynamic_cast<LTrackBarStatusTarget*>(root->GetAssociatedObject(kAssociatedStatusBarKey))) {
            bar->OnTrackBarValueChanged(this);
            return;
        }
    }
    LViewSendCommandWithKey(this, keyCmdTrackBarChanged, m_window);
}

void LCocoaTrackBarImpl::MouseDown(PEvent* event)
{
    if (!IsEnabled())
        return;
    // A command may take the control out of its window.
    PRef<PView> keep;
    keep.Set(this);
    LViewLoseEditControlFocus(this);
    // Sent before PSlider handles the press, so the window hears of the start before any change
    // that the press causes.
    LViewSendCommandWithKey(this, keyCmdTrackBarStart, m_window);
    // The handler of the start command may have removed the control; no drag begins then.
    if (!GetWindow())
        return;
    PSlider::MouseDown(event);
}

void LCocoaTrackBarImpl::MouseUp(PEvent* event)
{
    // Asked before the base class handles the release, which may end the tracking. A release that
    // ends no drag sends no end command.
    const bool tracking = IsTracking();
    PRef<PView> keep;
    keep.Set(this);
    PSlider::MouseUp(event);
    if (tracking)
        LViewSendCommandWithKey(this, keyCmdTrackBarEnd, m_window);
}

void LCocoaTrackBarImpl::DrawRect(PGC* gc, PRect dirty)
{
    const PRect visible = GetVisibleRect();
    // Written as a negated comparison so that a size that is not a number also stops the drawing.
    if (!(visible.size.width > 0) || !(visible.size.height > 0))
        return;
    PSlider::DrawRect(gc, dirty);
}

void LCocoaTrackBarImpl::DrawKnob(PGC* gc, PRect knob)
{
    PSlider::DrawKnob(gc, knob);
    // During a drag UpdateToolTip overwrites this with the knob's current place, which may be
    // ahead of the last drawing.
    m_cell.SetKnobBounds(knob);
}

void LCocoaTrackBarImpl::StartTracking(PPoint)
{
    m_cell.StartTracking();
}

void LCocoaTrackBarImpl::StopTracking(PPoint, bool)
{
    m_cell.StopTracking();
}

// Scroll bar.

LCocoaScrollBarImpl::LCocoaScrollBarImpl(PRect frame, LMacWindow* window) : PScrollBar(frame), m_window(window) {}

void LCocoaScrollBarImpl::SetID(int id)
{
    SetTag(id);
    // Until an id is set, SendAction drops the scroller's actions and no command is sent.
    m_targetSet = true;
}

void LCocoaScrollBarImpl::SendAction()
{
    if (m_targetSet)
        ScrollBarChanged();
}

void LCocoaScrollBarImpl::ScrollBarChanged()
{
    if (!m_window)
        return;
    // The command may remove the control from its window, so a reference is held until the call
    // returns.
    PRef<PView> keep;
    keep.Set(this);
    LViewSendCommandWithKey(this, keyCmdScrollBarChanged, m_window);
}

// Volume slider.

LCocoaVolumeSliderImpl::LCocoaVolumeSliderImpl(PRect frame) : PView(frame) {}

LCocoaVolumeSliderImpl::~LCocoaVolumeSliderImpl()
{
    // The subviews hold their own references; ours go here.
    if (m_slider)
        m_slider->Release();
    if (m_iconMin)
        m_iconMin->Release();
    if (m_iconMax)
        m_iconMax->Release();
}

void LCocoaVolumeSliderImpl::InitializeControl(LMacWindow* window, int iconVolMin, int iconVolMax)
{
    if (m_slider)
        return; // once
    m_window = window;
    LGuiCocoaImage images[2];
    const int numbers[2] = {iconVolMin, iconVolMax};
    for (int i = 0; i < 2; ++i) {
        char name[16];
        // Resources are loaded by name, so 321 is written out as "321". The longest 32-bit int
        // takes 11 characters, which fits.
        snprintf(name, sizeof name, "%d", numbers[i]);
        images[i].LoadFromResource(name);
    }
    m_slider = new LCocoaTrackBarImpl(PRectMake(0, -300, 500, kLVolumeSliderHeight), window);
    // The track bar reports under this view's tag as it stands now, so the id must be set before
    // initialising; a later SetID does not change the command.
    LViewSetCommandIdForKey(m_slider, static_cast<int>(GetTag()), keyCmdTrackBarChanged);
    m_slider->SetNumberOfTickMarks(0);
    m_slider->SetMinValue(0);
    m_slider->SetMaxValue(100);
    m_slider->SetContinuous(true);
    m_slider->SetShowToolTip(true);
    // A state set before initialising was only recorded in m_enabled and takes effect here.
    m_slider->SetEnabled(m_enabled);
    m_iconMin = new PImageView(PRectMake(0, 0, kLVolumeIconSize, kLVolumeIconSize));
    m_iconMax = new PImageView(PRectMake(0, 0, kLVolumeIconSize, kLVolumeIconSize));
    m_iconMin->SetImage(images[0].GetImage());
    m_iconMax->SetImage(images[1].GetImage());
    m_iconMin->SetEnabled(m_enabled);
    m_iconMax->SetEnabled(m_enabled);
    AddSubview(m_iconMin);
    AddSubview(m_slider);
    AddSubview(m_iconMax);
    // The frame may have been set before there were subviews to place, so they are laid out now.
    Layout();
    // The views keep the images; the loaded ones go with this scope.
}

void LCocoaVolumeSliderImpl::Layout()
{
    // The frame can change before initialising, when there is nothing to place.
    if (!m_slider)
        return;
    const double w = GetFrame().size.width;
    const double iconMin = m_iconMin->GetFrame().size.width;
    m_iconMin->SetFrame(PRectMake(0, 0, kLVolumeIconSize, kLVolumeIconSize));
    // Never below nothing: a frame narrower than the icons and the gap
    // leaves the slider empty.
    const int s = std::max(0, TruncValue(w - (iconMin + m_iconMax->GetFrame().size.width) - kLVolumeIconGap));
    // For a width of 300 and icons of 23, the slider gets 300 - 46 - 5 = 249 points and starts at
    // 28. The right icon then starts at 277 and ends at 300.
    m_slider->SetFrame(PRectMake(iconMin + kLVolumeIconGap, 0, s, kLVolumeSliderHeight));
    m_iconMax->SetFrame(PRectMake(s + iconMin + kLVolumeIconGap, 0, kLVolumeIconSize, kLVolumeIconSize));
}

void LCocoaVolumeSliderImpl::FrameDidChange()
{
    PView::FrameDidChange();
    Layout();
}

double LCocoaVolumeSliderImpl::MinimumWidthPoints() const
{
    if (!m_slider)
        return 0;
    // Counts the two icons only, not the gap or any length for the slider.
    return m_iconMin->GetFrame().size.width + m_iconMax->GetFrame().size.width;
}

// A level or limit set before InitializeControl is dropped, not remembered, and the getters answer
// 0 until then.
void LCocoaVolumeSliderImpl::SetLevel(int level)
{
    if (m_slider)
        m_slider->SetDoubleValue(level);
}

int LCocoaVolumeSliderImpl::GetLevel() const
{
    return m_slider ? m_slider->GetIntValue() : 0;
}

void LCocoaVolumeSliderImpl::SetMinLevel(int level)
{
    if (m_slider)
        m_slider->SetMinValue(level);
}

int LCocoaVolumeSliderImpl::GetMinLevel() const
{
    return m_slider ? static_cast<int>(m_slider->GetMinValue()) : 0;
}

void LCocoaVolumeSliderImpl::SetMaxLevel(int level)
{
    if (m_slider)
        m_slider->SetMaxValue(level);
}

int LCocoaVolumeSliderImpl::GetMaxLevel() const
{
    return m_slider ? static_cast<int>(m_slider->GetMaxValue()) : 0;
}

void LCocoaVolumeSliderImpl::SetEnabled(bool enabled)
{
    // Kept even without subviews, because InitializeControl passes it on to them.
    m_enabled = enabled;
    if (m_slider) {
        m_slider->SetEnabled(enabled);
        m_iconMin->SetEnabled(enabled);
        m_iconMax->SetEnabled(enabled);
    }
    Changed(PViewChangeEnabled);
}

void LCocoaVolumeSliderImpl::MouseDown(PEvent* event)
{
    // A press on an icon or the gap takes the focus from an edit control, as a press on the track
    // bar does.
    LViewLoseEditControlFocus(this);
    PView::MouseDown(event);
}

// Progress bar.

void LCocoaProgressBarImpl::EnableIndeterminate(bool on)
{
    SetIndeterminate(on);
    if (on)
        StartAnimation();
    else
        StopAnimation();
}

void LCocoaProgressBarImpl::MouseDown(PEvent* event)
{
    LViewLoseEditControlFocus(this);
    PProgressIndicator::MouseDown(event);
}

// The record of a volume slider's owner.

void LVolumeSlider::Init(LMacWindow& owner, int id, bool)
{
    // Recorded even when the id is no volume slider; the view member then keeps the value it had.
    window = &owner;
    if (auto* slider = FindControl<LCocoaVolumeSliderImpl>(owner, id)) {
        view = slider;
        slider->InitializeControl(&owner, kLVolumeIconMinResource, kLVolumeIconMaxResource);
    }
}

void LVolumeSlider::InitOnTaskBar(PView* start, int id)
{
    // The search begins at the superview, not at the starting view itself. When no view above
    // yields a window, the record stays as it was.
    for (PView* v = start ? start->GetSuperview() : nullptr; v; v = v->GetSuperview()) {
        if (LMacWindow* owner = LCocoaWindow::GetThisProperty(v)) {
            window = owner;
            Init(*owner, id, false);
            return;
        }
    }
}

// Window operations.

void LMacWindow::AddHTrackBar(int id)
{
    AddHTrackBar(id, LTrackBarFlags{});
}

void LMacWindow::AddHTrackBar(int id, const LTrackBarFlags& flags)
{
    if (!m_rootView)
        return;
    auto* bar = new LCocoaTrackBarImpl(PRectMake(0, -300, 500, 20), this);
    bar->SetID(id);
    bar->SetShowToolTip(flags.showToolTip == 1);
    m_rootView->AddSubview(bar);
    bar->Release();
}

void LMacWindow::AddHTrackBar(int id, const LTrackBarFlags& flags, int x, int y, int width, int minimum,
                              int maximum)
{
    if (!m_rootView)
        return;
    // Rounds to the nearest pixel: a character height of 16 gives 20.64 + 0.5 = 21.14, cut to 21.
    const int h = TruncValue(GetCharHeightPixels() * 1.29 + 0.5);
    // Pixels as every control position is; the frame is in points.
    const double s = GetBackingScaleFactor();
    // At a scale of 2, an x of 30 pixels becomes 15 points; the alignment then puts the edges on
    // whole pixels.
    const PRect rect = AlignToPixels(PRectMake(x / s, y / s, width / s, h / s), s);
    auto* bar = new LCocoaTrackBarImpl(rect, this);
    bar->SetID(id);
    bar->SetShowToolTip(flags.showToolTip == 1);
    bar->SetMinValue(minimum);
    bar->SetMaxValue(maximum);
    m_rootView->AddSubview(bar);
    bar->Release();
}

void LMacWindow::TBSetRange(int id, int minimum, int maximum)
{
    if (auto* bar = FindControl<LCocoaTrackBarImpl>(*this, id)) {
        bar->SetMinValue(minimum);
        bar->SetMaxValue(maximum);
    }
}

void LMacWindow::TBSetPosition(int id, int position)
{
    auto* bar = FindControl<LCocoaTrackBarImpl>(*this, id);
    if (!bar)
        return;
    double value = position;
    // A vertical bar counts from the other end: in a range of 0 to 100, position 30 is stored as
    // 70. TBGetPosition mirrors it back to 30.
    if (bar->IsVertical())
        value = bar->GetMinValue() + bar->GetMaxValue() - value;
    bar->SetDoubleValue(value);
}

int LMacWindow::TBGetPosition(int id) const
{
    auto* bar = FindControl<LCocoaTrackBarImpl>(*this, id);
    if (!bar)
        return 0;
    const int value = bar->GetIntValue();
    if (!bar->IsVertical())
        return value;
    // In 64 bits: a range near int's ends must not overflow.
    const double mirrored = double(int64_t(bar->GetMinValue()) + int64_t(bar->GetMaxValue()) - value);
    // A double outside int's range has no defined conversion, so it is cut to the ends first.
    return static_cast<int>(std::clamp(mirrored, -2147483648.0, 2147483647.0));
}

void LMacWindow::HandleHTBChange(int id, int command)
{
    // The command is kept on the bar itself, so the bar must exist before this is called.
    if (auto* bar = FindControl<LCocoaTrackBarImpl>(*this, id))
        LViewSetCommandIdForKey(bar, command, keyCmdTrackBarChanged);
}

void LMacWindow::HandleHTBEnd(int id, int command)
{
    if (auto* bar = FindControl<LCocoaTrackBarImpl>(*this, id))
        LViewSetCommandIdForKey(bar, command, keyCmdTrackBarEnd);
}

namespace {

double ScrollerThickness()
{
    return LCocoaScrollBarImpl::ScrollerWidthForControlSize(kLControlSizeRegular, kLScrollerStyleLegacy);
}

// The scroll bar's span: its range less the thumb, in 64 bits.
int64_t Span(const LCocoaScrollBarImpl& bar)
{
    // A range of 0 to 100 with a thumb of 10 gives 90. The result is zero or negative when the
    // thumb is as large as the range or larger.
    return int64_t(bar.GetMaxValue()) - bar.GetMinValue() - bar.GetThumbSize();
}

} // namespace

void LMacWindow::AddHScrollBar(int id)
{
    if (!m_rootView)
        return;
    auto* bar = new LCocoaScrollBarImpl(PRectMake(0, -300, 500, ScrollerThickness()), this);
    bar->SetControlSize(kLControlSizeRegular);
    bar->SetScrollerStyle(kLScrollerStyleLegacy);
    bar->SetID(id);
    m_rootView->AddSubview(bar);
    bar->SetEnabled(true);
    bar->Release();
}

void LMacWindow::AddVScrollBar(int id)
{
    if (!m_rootView)
        return;
    auto* bar = new LCocoaScrollBarImpl(PRectMake(0, 0, ScrollerThickness(), 500), this);
    bar->SetControlSize(kLControlSizeRegular);
    bar->SetScrollerStyle(kLScrollerStyleLegacy);
    bar->SetID(id);
    m_rootView->AddSubview(bar);
    bar->SetEnabled(true);
    bar->Release();
}

void LMacWindow::SBSetRange(int id, int minimum, int maximum)
{
    if (auto* bar = FindControl<LCocoaScrollBarImpl>(*this, id)) {
        bar->SetMinValue(minimum);
        bar->SetMaxValue(maximum);
    }
}

void LMacWindow::SBSetThumb(int id, int thumb)
{
    auto* bar = FindControl<LCocoaScrollBarImpl>(*this, id);
    if (!bar)
        return;
    bar->SetThumbSize(thumb);
    const int64_t range = int64_t(bar->GetMaxValue()) - bar->GetMinValue();
    // A thumb of 25 in a range of 100 makes the knob a quarter of the track. SBSetRange does not
    // work this out again, so set the range before the thumb.
    if (range > 0)
        bar->SetKnobProportion(double(thumb) / double(range));
}

void LMacWindow::SBSetPosition(int id, int position)
{
    auto* bar = FindControl<LCocoaScrollBarImpl>(*this, id);
    if (!bar)
        return;
    const int64_t span = Span(*bar);
    // A thumb that fills the range leaves nothing to divide by, so the position stays as it was.
    if (span == 0)
        return;
    // The ends are put in order because std::clamp needs the lower one first and the range may be
    // set reversed. With a range of 0 to 100 and a thumb of 10, position 45 is stored as 45 / 90 =
    // 0.5.
    const int64_t p = std::clamp<int64_t>(position, std::min(bar->GetMinValue(), bar->GetMaxValue()),
                                          std::max(bar->GetMinValue(), bar->GetMaxValue()));
    // Not clamped: a position past maximum - thumb lies past the end.
    bar->SetDoubleValue(double(p - bar->GetMinValue()) / double(span));
}

int LMacWindow::SBGetPosition(int id) const
{
    auto* bar = FindControl<LCocoaScrollBarImpl>(*this, id);
    if (!bar)
        return 0;
    // Reverses SBSetPosition: for a range of 10 to 110 and a thumb of 20 the span is 80, so 0.25
    // gives 20 + 10 = 30. A zero span gives the minimum.
    const double position = std::trunc(bar->GetDoubleValue() * double(Span(*bar))) + bar->GetMinValue();
    return static_cast<int>(std::clamp(position, -2147483648.0, 2147483647.0));
}

void LMacWindow::HandleHSBChange(int id, int command)
{
    if (auto* bar = FindControl<LCocoaScrollBarImpl>(*this, id))
        LViewSetCommandIdForKey(bar, command, keyCmdScrollBarChanged);
}

void LMacWindow::HandleVSBChange(int id, int command)
{
    // Scroll bars of both directions are one class with one command key, so the horizontal handler
    // serves both.
    HandleHSBChange(id, command);
}

int LMacWindow::GetScrollBarWidthPixels() const
{
    // Points to pixels, to the nearest: 15 points at a scale of 2 would give 30.
    return TruncValue(ScrollerThickness() * GetBackingScaleFactor(m_rootView) + 0.5);
}

int LMacWindow::GetScrollBarHeightPixels() const
{
    return GetScrollBarWidthPixels();
}

void LMacWindow::AddVolumeSlider(int id)
{
    if (!m_rootView)
        return;
    auto* slider = new LCocoaVolumeSliderImpl(PRectMake(0, -300, 500, 30));
    m_rootView->AddSubview(slider);
    // LVolumeSlider::Init finds the view by this id and fills it; until then it has no subviews.
    slider->SetID(id);
    slider->Release();
}

void LMacWindow::AddProgressBar(int id)
{
    if (!m_rootView)
        return;
    auto* bar = new LCocoaProgressBarImpl(PRectMake(0, -300, 500, 30));
    bar->SetTag(id);
    m_rootView->AddSubview(bar);
    bar->Release();
}

void LMacWindow::PBSetProgress(int id, double fraction)
{
    // The caller's 0 to 1 becomes the bar's 0 to 100, so 0.25 is stored as 25.
    if (auto* bar = FindControl<LCocoaProgressBarImpl>(*this, id))
        bar->SetDoubleValue(fraction * 100);
}

void LMacWindow::PBSetProgressIndeterminateOn(int id)
{
    if (auto* bar = FindControl<LCocoaProgressBarImpl>(*this, id))
        bar->EnableIndeterminate(true);
}

void LMacWindow::PBSetProgressIndeterminateOff(int id)
{
    if (auto* bar = FindControl<LCocoaProgressBarImpl>(*this, id))
        bar->EnableIndeterminate(false);
}
