/*
 * Connects a control that paints its own content to a platform view. Init looks up the view,
 * retains it and hooks up painting, mouse and scale changes; DestroyPaintControl undoes this, so
 * that Init can run again. Mouse events arrive through the handler object and end in the control's
 * virtual hooks. A draw arrives in EvPaint, which prepares a pixel context, dimming and clips
 * before it calls Paint. The control counts in pixels and the view in points, so calls between
 * them multiply or divide by the window's scale. The window methods at the end create the views
 * and detach the controls.
 */
#include "mac/controls/LPaintControl.h"

#include <algorithm>
#include <cmath>

#include "library/core/LVector.h"
#include "mac/controls/LCocoaPaintControlImpl.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/windows/LMacWindow.h"
#include "mac/menus/LPopupMenu.h"
#include "mac/controls/LScrollView.h"
#include "mac/windows/LTimerHandler.h"
#include "platform/windows/PApplication.h"
#include "platform/drawing/PGC.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PWindow.h"

// A const array has internal linkage by default; the extern declarations in the header are what
// make these two keys visible to other sources.
const char kTimerHandlerKey[] = "kTimerHandlerKey";
const char kPaintControlPolygonKey[] = "kPaintControlPolygonKey";

// The comparison also sends NaN to the fallback, as NaN >= 1 is false, and isfinite catches
// infinity. So 2 stays 2, while 0.5, 0 and NaN give 1, and callers can divide by the result
// without a check.
double LPaintControlSaneScale(double scale)
{
    // Toolkits report 0 (or nothing) while a window has no screen yet.
    return scale >= 1 && std::isfinite(scale) ? scale : 1.0;
}

namespace {
// The polygon stored with a paint view, in pixels.
class LPaintControlPolygon : public PObject {
public:
    LVector<LPoint> points;
};

// An arc in the sense of growing angles, as cubic pieces of at most a
// quarter turn each, joined to the current point by a line.
void LPaintControlAddArc(PGC* gc, double cx, double cy, double r, double from, double to)
{
    // The small tolerance keeps a quarter turn in one piece when rounding makes the difference of
    // the angles slightly larger than a quarter. The lower bound of 1 avoids a division by zero
    // when from equals to.
    const int pieces = std::max(1, int(std::ceil(std::abs(to - from) / (M_PI / 2) - 1e-9)));
    const double step = (to - from) / pieces;
    // The distance of the control points from the ends, along the tangents, that makes a cubic
    // follow a circle. For a quarter turn it is 4/3 * tan(22.5 degrees) * r, about 0.552 * r.
    const double k = 4.0 / 3.0 * std::tan(step / 4) * r;
    PGCAddLineToPoint(gc, cx + r * std::cos(from), cy + r * std::sin(from));
    for (int i = 0; i < pieces; ++i) {
        const double a0 = from + step * i, a1 = a0 + step;
        const double x0 = cx + r * std::cos(a0), y0 = cy + r * std::sin(a0);
        const double x3 = cx + r * std::cos(a1), y3 = cy + r * std::sin(a1);
        PGCAddCurveToPoint(gc, x0 - k * std::sin(a0), y0 + k * std::cos(a0), x3 + k * std::sin(a1),
                           y3 - k * std::cos(a1), x3, y3);
    }
}

double LPaintControlWindowScale(const LWindow* window)
{
    return window ? LPaintControlSaneScale(window->GetBackingScaleFactor()) : 1.0;
}
} // namespace

// The mouse handler part.

bool LPaintControlMouseHandler::EvMouseIn()
{
    m_owner.EvMouseIn();
    return true;
}

bool LPaintControlMouseHandler::EvMouseOut()
{
    m_owner.EvMouseOut();
    return true;
}

bool LPaintControlMouseHandler::EvLButtonDown(int x, int y)
{
    m_owner.EvLButtonDown(x, y);
    return true;
}

bool LPaintControlMouseHandler::EvDoubleClick(int x, int y)
{
    m_owner.EvDoubleClick(x, y);
    return true;
}

bool LPaintControlMouseHandler::EvLButtonUp(int x, int y)
{
    m_owner.EvLButtonUp(x, y);
    return true;
}

bool LPaintControlMouseHandler::EvRButtonUp(int x, int y)
{
    m_owner.EvRButtonUp(x, y);
    return true;
}

bool LPaintControlMouseHandler::EvRButtonDown(int x, int y)
{
    m_owner.EvRButtonDown(x, y);
    return true;
}

bool LPaintControlMouseHandler::EvMouseMove(int x, int y)
{
    // Outside the control only a capture brings moves.
    const bool captured = LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture() == this;
    // The far edges are exclusive: at a width of 100, x from 0 to 99 is inside and 100 is dropped.
    // While the size is still 0 x 0, no move passes without the capture. The false result tells
    // the caller that the move was not handled.
    if (!captured && !(x >= 0 && x < m_owner.GetWidth() && y >= 0 && y < m_owner.GetHeight()))
        return false;
    m_owner.EvMouseMove(x, y);
    return true;
}

bool LPaintControlMouseHandler::EvMouseHover(int x, int y)
{
    m_owner.EvMouseHover(x, y);
    return true;
}

bool LPaintControlMouseHandler::EvMouseWheel(int x, int y, int delta)
{
    m_owner.EvMouseWheel(x, y, delta);
    return true;
}

bool LPaintControlMouseHandler::EvMouseHWheel(int x, int y, int delta)
{
    m_owner.EvMouseHWheel(x, y, delta);
    return true;
}

// The control.

LPaintControl::LPaintControl() : m_mouseHandler(*this) {}

LPaintControl::~LPaintControl()
{
    DestroyPaintControl();
    // DestroyPaintControl returns early when no view was attached through Init, so a view bound
    // only by a direct BindView call is unbound here. Otherwise it would keep a pointer to a
    // destroyed control.
    BindView(nullptr);
}

PView* LPaintControl::GetPaintView() const
{
    if (!m_view)
        return nullptr;
    // The view registered under the id is the scroll view here, but drawing, invalidation and
    // associated values belong to its document view. If the cast fails, the registered view itself
    // is the answer.
    if (m_inScrollView)
        if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(m_view))
            return scroll->GetDocumentView();
    return m_view;
}

void LPaintControl::BindView(PView* view)
{
    // The entry is removed only while it still names this control. Another control may have bound
    // itself to the same view since, and its entry has to stay.
    if (m_boundView && m_boundView->GetAssociatedPointer(kLPaintControlKey) == this)
        m_boundView->RemoveAssociatedValue(kLPaintControlKey);
    m_boundView = view;
    if (view)
        view->SetAssociatedPointer(kLPaintControlKey, this);
}

LPaintControl* LPaintControl::GetThisProperty(PView* view)
{
    if (!view)
        return nullptr;
    // A scroll view answers only through its document view; when that is not a paint view the
    // result is null, and the associated pointer below is not tried.
    if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(view)) {
        auto* document = dynamic_cast<LCocoaPaintControlImpl*>(scroll->GetDocumentView());
        return document ? document->GetPaintControl() : nullptr;
    }
    if (auto* paintView = dynamic_cast<LCocoaPaintControlImpl*>(view))
        return paintView->GetPaintControl();
    // BindView stored this pointer as an LPaintControl*, so it must be cast back to exactly that
    // type. A scrollable control has LScrollView as its first base, so a cast to another of its
    // types could give a wrong address.
    return static_cast<LPaintControl*>(view->GetAssociatedPointer(kLPaintControlKey));
}

void LPaintControl::Init(LWindow& window, int id)
{
    // A second Init detaches from the former view first, so that its reference, observer and mouse
    // hookup are given up before the members are overwritten.
    if (m_view)
        DestroyPaintControl();
    m_parentWindow = &window;
    PView* view = LMacWindow::GetControlHandle(window.GetRootView(), id);
    const PWindow* platform = view ? view->GetWindow() : nullptr;
    m_backingScale = LPaintControlSaneScale(platform ? platform->GetBackingScaleFactor() : 1.0);
    LCocoaPaintControlImpl* paintView = nullptr;
    // The kind of view must match the control: one marked as scrolling accepts only a scroll view
    // with a paint view as its document, any other only a plain paint view. A mismatch leaves
    // paintView null.
    if (m_inScrollView) {
        if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(view))
            paintView = dynamic_cast<LCocoaPaintControlImpl*>(scroll->GetDocumentView());
    } else {
        paintView = dynamic_cast<LCocoaPaintControlImpl*>(view);
    }
    if (!paintView) {
        // The wrong kind of view: the control stays detached.
        m_parentWindow = nullptr;
        return;
    }
    m_view = view;
    // This reference is given back at the end of DestroyPaintControl. It keeps m_view valid even
    // if the view is taken out of the window before the control is detached.
    m_view->Retain();
    paintView->SetPaintControl(this);
    BindView(paintView);
    // The handler attaches itself to the view, which then delivers the
    // mouse to it.
    if (!paintView->GetIgnoresMouseEvents())
        m_mouseHandler.MouseHandlerInit(window, paintView);
    UpdateSize();
    ObserveWindow();
}

void LPaintControl::ObserveWindow()
{
    PWindow* platform = m_view ? m_view->GetWindow() : nullptr;
    if (!platform)
        return;
    // Only changes of this one window are asked for. The control is passed as a bare context
    // pointer, so StopObserving has to run before the control goes away.
    m_scaleObserver = PNotificationCenter::GetDefault().AddObserver(
        PWindowDidChangeBackingPropertiesNotification, platform, &LPaintControl::BackingPropertiesChanged, this);
}

void LPaintControl::StopObserving()
{
    if (m_scaleObserver)
        PNotificationCenter::GetDefault().RemoveObserver(m_scaleObserver);
    // Zero stands for no observer, which makes a repeated call harmless.
    m_scaleObserver = 0;
}

void LPaintControl::BackingPropertiesChanged(void* context, const char*, PObject* object)
{
    auto* control = static_cast<LPaintControl*>(context);
    auto* window = static_cast<PWindow*>(object);
    // Ignores a notice when the control has been detached or its view now sits in a different
    // window.
    if (!control->m_view || control->m_view->GetWindow() != window)
        return;
    control->BackingScaleChanged(window->GetPreviousBackingScaleFactor(), window->GetBackingScaleFactor());
}

void LPaintControl::BackingScaleChanged(double oldScale, double newScale)
{
    // A scale the toolkit could not tell counts as 1, so that it neither
    // reports a change nor becomes a divisor.
    oldScale = LPaintControlSaneScale(oldScale);
    newScale = LPaintControlSaneScale(newScale);
    // Both scales are compared as rounded whole numbers: 1 to 1.25 counts as no change, since both
    // round to 1, while 1 to 2 goes on.
    if (LPaintTruncate(oldScale + 0.5) == LPaintTruncate(newScale + 0.5))
        return;
    // The hook runs before m_backingScale is stored, so an override should use its argument;
    // GetBackingScaleFactor still returns the former value during the call.
    EvDisplayScaleFactorChanged(newScale);
    if (PView* view = GetPaintView())
        view->SetNeedsDisplay(true);
    m_backingScale = newScale;
}

void LPaintControl::DestroyPaintControl()
{
    // A null m_view marks the detached state, which is why repeated calls do nothing.
    if (!m_view)
        return;
    StopObserving();
    // Fetched while m_view is still set, because GetPaintView derives its result from it.
    PView* paintView = GetPaintView();
    if (paintView) {
        if (auto* timers = static_cast<LTimerHandlerBase*>(paintView->GetAssociatedPointer(kTimerHandlerKey))) {
            // The key is removed before the timers are destroyed, so the view no longer leads to
            // the timer owner while that is being torn down.
            paintView->RemoveAssociatedValue(kTimerHandlerKey);
            timers->TimerDestroy();
        }
    }
    LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // The capture is shared by the whole program, so it is released only if this control's handler
    // holds it; otherwise a drag in another control would be cut short.
    if (capture.GetCapture() == &m_mouseHandler)
        capture.ReleaseCapture();
    m_mouseHandler.MouseHandlerDestroy();
    // The view may already paint for another control, whose link must not be cleared.
    if (auto* impl = dynamic_cast<LCocoaPaintControlImpl*>(paintView))
        if (impl->GetPaintControl() == this)
            impl->SetPaintControl(nullptr);
    BindView(nullptr);
    // The members are cleared before the release, which may drop the last reference to the view.
    // Code that runs during its destruction then finds the control detached.
    PView* view = m_view;
    m_view = nullptr;
    m_parentWindow = nullptr;
    view->Release();
}

void LPaintControl::UpdateSize()
{
    if (!m_view) {
        SetPixelSize(0, 0);
        return;
    }
    if (!m_parentWindow)
        return;
    const double s = LPaintControlWindowScale(m_parentWindow);
    const PRect bounds = m_view->GetBounds();
    // Points become pixels: a view of 100 x 50 points at scale 2 gives 200 x 100. Fractions are
    // cut off.
    SetPixelSize(LPaintTruncate(bounds.size.width * s), LPaintTruncate(bounds.size.height * s));
}

void LPaintControl::Update()
{
    if (PView* view = GetPaintView())
        view->SetNeedsDisplay(true);
}

void LPaintControl::Update(int x, int y, int width, int height)
{
    PView* view = GetPaintView();
    if (!view)
        return;
    const double s = LPaintControlWindowScale(m_parentWindow);
    // Pixels become points: at scale 2 the rectangle 10, 20, 30, 40 invalidates 5, 10, 15, 20. The
    // division is in floating point, so odd pixel values keep their half points.
    view->SetNeedsDisplayInRect(PRectMake(x / s, y / s, width / s, height / s));
}

void LPaintControl::Update(const LRectangle& rect)
{
    Update(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void LPaintControl::UpdateNow()
{
    if (PView* view = GetPaintView())
        view->Display();
}

void LPaintControl::Scroll(int dx, int dy)
{
    PView* view = GetPaintView();
    if (!view)
        return;
    const double s = LPaintControlWindowScale(m_parentWindow);
    view->ScrollRectBy(view->GetBounds(), PSizeMake(dx / s, dy / s));
    // The whole view is marked for redraw after the shift, not just the strip that was uncovered.
    view->SetNeedsDisplay(true);
}

void LPaintControl::SetOpaque(bool opaque)
{
    if (PView* view = GetPaintView())
        view->SetOpaque(opaque);
}

void LPaintControl::SetPolygonRegion(const LPoint* points, int count)
{
    PView* view = GetPaintView();
    if (!view || !points || count < 3)
        return;
    auto* polygon = new LPaintControlPolygon;
    for (int i = 0; i < count; ++i)
        if (!polygon->points.Add(points[i])) {
            // If a point cannot be added, the unfinished polygon is dropped and the view keeps the
            // one it had.
            polygon->Release();
            return;
        }
    view->SetAssociatedObject(kPaintControlPolygonKey, polygon);
    // Gives up the reference from new; from here on the polygon belongs to the view, where EvPaint
    // looks it up.
    polygon->Release();
    // The area outside the polygon is not painted, so the view must not claim to cover what lies
    // behind it.
    view->SetOpaque(false);
}

void LPaintControl::SetCapture()
{
    LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    if (capture.GetCapture() == &m_mouseHandler)
        return;
    capture.SetCaptureCocoaView(&m_mouseHandler, GetPaintView());
}

void LPaintControl::ReleaseCapture()
{
    // Releases the capture whoever holds it, as a static method has no control to compare with.
    LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
}

bool LPaintControl::IsCaptured() const
{
    return LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture() == &m_mouseHandler;
}

bool LPaintControl::IsEnabled() const
{
    return m_view && m_view->IsEnabled();
}

bool LPaintControl::IsMouseButtonPressed(unsigned button) const
{
    // The platform's mask has left in bit 0, right in bit 1 and middle in bit 2, whereas the
    // button numbers here put middle before right. Hence 2 tests the value 4 and 3 tests the value
    // 2.
    const unsigned pressed = PApplication::Get().GetPressedMouseButtons();
    switch (button) {
    case 1:
        return (pressed & 1u) != 0;
    case 2:
        return (pressed & 4u) != 0;
    case 3:
        return (pressed & 2u) != 0;
    default:
        return false;
    }
}

void LPaintControl::SetCursorTypeArrow()
{
    LGuiCursor::SetCursorTypeArrow();
}

void LPaintControl::SetCursorTypeIBeam()
{
    LGuiCursor::SetCursorTypeIBeam();
}

int LPaintControl::MapCharacterUnitsToPixelsX(float units) const
{
    if (!m_parentWindow || !m_view)
        return 0;
    // Adding one half rounds to the nearest pixel: 2.5 units of 7 pixels are 17.5, which becomes
    // 18.
    return LPaintTruncate(units * m_parentWindow->GetCharWidthPixels() + 0.5);
}

int LPaintControl::MapCharacterUnitsToPixelsY(float units) const
{
    if (!m_parentWindow || !m_view)
        return 0;
    return LPaintTruncate(units * m_parentWindow->GetCharHeightPixels() + 0.5);
}

void LPaintControl::DisplayPopupMenuLeft(LPopupMenu& menu)
{
    if (!m_parentWindow || !m_view)
        return;
    // The owner is a static setting of the menu class, so it is set just before the menu is shown
    // and cleared right after, leaving no pointer to this control behind.
    LPopupMenu::PaintControlParentSet(this);
    m_parentWindow->DisplayPopupMenu(menu, true);
    LPopupMenu::PaintControlParentSet(nullptr);
}

void LPaintControl::DisplayPopupMenu(LPopupMenu& menu)
{
    if (!m_parentWindow || !m_view)
        return;
    LPopupMenu::PaintControlParentSet(this);
    m_parentWindow->DisplayPopupMenu(menu, false);
    LPopupMenu::PaintControlParentSet(nullptr);
}

bool LPaintControl::PostParentInterWinMessage(int id, long data1, long data2)
{
    if (!m_parentWindow || !m_view)
        return false;
    return LIOSEventHandler::Post(m_parentWindow, id, data1, data2, true);
}

bool LPaintControl::SendParentInterWinMessage(int id, long data1, long data2)
{
    if (!m_parentWindow || !m_view)
        return false;
    return LIOSEventHandler::Send(m_parentWindow, id, data1, data2);
}

void LPaintControl::EvPaint(PGC* gc, PRect dirty)
{
    if (!m_parentWindow || !m_view || !m_parentWindow->IsWindowValid())
        return;
    // A control that has no area yet has nothing to paint; its painter
    // would divide by the size.
    if (m_width <= 0 || m_height <= 0)
        return;
    if (!gc) {
        EvPaintWithoutGraphicsContext(dirty);
        return;
    }
    const double s = LPaintControlWindowScale(m_parentWindow);
    LPaintContext context;
    const bool scaled = context.BeginPaintInPixels(gc, m_view, dirty, s);
    // The scroll offset moves the paint origin back: with an offset of 40, an origin of 0 becomes
    // -40.
    context.paintX -= GetScrollOffsetX();
    context.paintY -= GetScrollOffsetY();
    PView* paintView = GetPaintView();
    if (m_dimWhenDisabled && (!m_view || !m_view->IsEnabled())) {
        // The value goes into the context as well as into the graphics state, so that Paint can
        // see that it draws dimmed.
        context.alpha = 0.5f;
        PGCSetAlpha(gc, 0.5);
    }
    if (m_clipCornerRadius != 0) {
        const double r = m_clipCornerRadius;
        const PRect bounds = m_view->GetBounds();
        // The outline lies one pixel inside the edges. Bounds of 100 x 50 points at scale 2 give w
        // = 199 and h = 99; with a radius of 10 the top edge then runs from x = 11 to x = 189.
        const double w = double(float(bounds.size.width * s - 2) + 1);
        const double h = double(float(bounds.size.height * s - 2) + 1);
        PGCBeginPath(gc);
        PGCMoveToPoint(gc, r + 1, 1);
        PGCAddLineToPoint(gc, w - r, 1);
        // With y growing downwards, -90 degrees points up, so growing angles run clockwise on
        // screen: top right, bottom right, bottom left, top left.
        LPaintControlAddArc(gc, w - r, r + 1, r, -M_PI / 2, 0);
        PGCAddLineToPoint(gc, w, h - r);
        LPaintControlAddArc(gc, w - r, h - r, r, 0, M_PI / 2);
        PGCAddLineToPoint(gc, r + 1, h);
        LPaintControlAddArc(gc, r + 1, h - r, r, M_PI / 2, M_PI);
        PGCAddLineToPoint(gc, 1, r + 1);
        LPaintControlAddArc(gc, r + 1, r + 1, r, M_PI, 3 * M_PI / 2);
        PGCClosePath(gc);
        PGCClip(gc);
    }
    if (paintView) {
        if (auto* polygon = static_cast<LPaintControlPolygon*>(paintView->GetAssociatedObject(kPaintControlPolygonKey))) {
            const LVector<LPoint>& points = polygon->points;
            PGCBeginPath(gc);
            // Reading the first point needs no check, because SetPolygonRegion stores no polygon
            // of fewer than three points. This clip narrows the rounded one above if both are set.
            PGCMoveToPoint(gc, points[0].x, points[0].y);
            for (uint64_t i = 1; i < points.GetCount(); ++i)
                PGCAddLineToPoint(gc, points[i].x, points[i].y);
            PGCAddLineToPoint(gc, points[0].x, points[0].y);
            PGCClosePath(gc);
            PGCClip(gc);
        }
    }
    Paint(context);
    // Comes before the restore, so that transforms Paint left on the context do not outlast this
    // draw.
    TransformStackClear(context);
    if (scaled)
        PGCRestoreGState(gc);
}

// The window's side: making the views and taking the controls down.

PView* LMacWindow::AddPaintControl(int id)
{
    if (!m_rootView)
        return nullptr;
    auto* view = new LCocoaPaintControlImpl(PRect{}, id, this);
    m_rootView->AddSubview(view);
    // The parent view keeps the new view alive, so the reference from new is dropped and the
    // caller gets a pointer it does not own.
    view->Release();
    return view;
}

PView* LMacWindow::AddPaintControl(int id, int x, int y, int width, int height, const LPaintControlFlags& flags)
{
    if (!m_rootView)
        return nullptr;
    const PRect rect = PRectMake(x, y, width, height);
    PView* outer = nullptr;
    LCocoaPaintControlImpl* paintView = nullptr;
    if (flags.horizontalScroller || flags.verticalScroller == 1) {
        // The scroll view takes the id and the paint view inside gets -1, so a lookup by id finds
        // the outer view. That is what Init expects of a control marked as scrolling.
        auto* scroll = new LCustomCocoaScrollView(rect, id);
        scroll->SetHasVerticalScroller(flags.verticalScroller != 0);
        scroll->SetHasHorizontalScroller(flags.horizontalScroller != 0);
        // Read after the scrollers are set, as they can take room from the content area that the
        // paint view has to fill.
        const PSize content = scroll->GetContentSize();
        paintView = new LCocoaPaintControlImpl(PRectMake(0, 0, content.width, content.height), -1, this);
        if (flags.wantsLayer == 1)
            paintView->SetWantsLayer(true);
        scroll->SetSubView(paintView);
        paintView->Release();
        // Without this, scrolling would move already painted pixels and redraw only the uncovered
        // strip.
        scroll->GetContentView()->SetCopiesOnScroll(false);
        outer = scroll;
    } else {
        paintView = new LCocoaPaintControlImpl(rect, id, this);
        if (flags.wantsLayer == 1)
            paintView->SetWantsLayer(true);
        outer = paintView;
    }
    paintView->SetIgnoresMouseEvents(flags.ignoresMouseEvents != 0);
    m_rootView->AddSubview(outer);
    outer->Release();
    return outer;
}

PView* LMacWindow::AddViewSurface(int id, const LPaintControlFlags& flags)
{
    return AddPaintControl(id, 0, 0, 0, 0, flags);
}

PView* LMacWindow::AddPaintControl(int id, const LPaintControlFlags& flags)
{
    return AddViewSurface(id, flags);
}

// Detaches the controls below the view, deepest first; the view itself is not looked at. A
// scrolling control is found at its document view further down the tree.
void LMacWindow::DestroyPaintControls(PView* view)
{
    if (!view)
        return;
    // A copy: destroying a control may change the tree.
    LVector<PView*> children;
    for (PView* child : view->GetSubviews())
        children.Add(child);
    // All children are retained before the first is handled, because taking down one control may
    // remove a sibling that the loop has yet to reach.
    for (PView* child : children)
        child->Retain();
    for (PView* child : children) {
        DestroyPaintControls(child);
        if (auto* paintView = dynamic_cast<LCocoaPaintControlImpl*>(child))
            if (LPaintControl* control = paintView->GetPaintControl())
                control->DestroyPaintControl();
        child->Release();
    }
}
