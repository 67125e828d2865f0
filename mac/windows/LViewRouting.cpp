#include "mac/windows/LViewRouting.h"

#include "mac/windows/LAssociatedKeys.h"
#include "mac/controls/LControlKinds.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/windows/LMouse.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

PView* LCocoaViewRouting::s_currentDraggedView = nullptr;

namespace {

constexpr unsigned kTrackingOptions = PTrackingMouseEnteredAndExited | PTrackingMouseMoved |
                                      PTrackingActiveInActiveApp | PTrackingAssumeInside |
                                      PTrackingInVisibleRect | PTrackingEnabledDuringMouseDrag;
static_assert(kTrackingOptions == 0x743, "the tracking options of a view with a mouse handler");

bool CaptureHeld()
{
    return LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture() != nullptr;
}

// Another window is modal and key: its events do not reach this view.
bool AnotherWindowIsModalAndKey(PView* view)
{
    PWindow* modal = PApplication::Get().GetModalWindow();
    return modal && modal != view->GetWindow() && modal->IsKeyWindow();
}

} // namespace

void LCocoaViewRouting::SetMouseHandler(LCocoaViewBase* view, LMouseHandler* handler)
{
    if (handler == m_mouseHandler)
        return;
    m_mouseHandler = handler;
    ReplaceTrackingArea(view, handler != nullptr);
    if (!handler)
        return;
    // The pointer may already be inside: tell the handler at once.
    PPoint p, inWindow;
    if (!LMouseGetLocationInView(view, p, inWindow))
        return;
    PWindow* window = view->GetWindow();
    const PRect bounds = view->GetBounds();
    if (p.x >= 0 && p.y >= 0 && p.x < bounds.size.width && p.y < bounds.size.height) {
        auto* entered = new PMouseEvent(PEventType::MouseEntered, window, inWindow);
        entered->SetTrackingArea(m_trackingArea);
        view->MouseEntered(entered);
        entered->Release();
    }
}

void LCocoaViewRouting::ReplaceTrackingArea(PView* view, bool create)
{
    if (m_trackingArea) {
        view->RemoveTrackingArea(m_trackingArea);
        m_trackingArea->Release();
        m_trackingArea = nullptr;
    }
    if (!create)
        return;
    m_trackingArea = new PTrackingArea(view->GetBounds(), kTrackingOptions, view);
    view->AddTrackingArea(m_trackingArea);
}

void LCocoaViewRouting::UpdateTrackingAreas(LCocoaViewBase* view)
{
    if (m_mouseHandler)
        ReplaceTrackingArea(view, true);
}

LCocoaViewRouting::~LCocoaViewRouting()
{
    Teardown();
}

void LCocoaViewRouting::Teardown()
{
    // Forgotten first, so that the handler does not call back into a view
    // that is going away.
    LMouseHandler* handler = m_mouseHandler;
    m_mouseHandler = nullptr;
    if (handler)
        handler->MouseHandlerDestroy();
    m_dragSource = nullptr;
    m_dropTarget = nullptr;
    m_dragDropHandler = nullptr;
    ReplaceTrackingArea(m_owner, false);
    if (s_currentDraggedView == m_owner)
        s_currentDraggedView = nullptr;
}

void LCocoaViewRouting::MouseDown(LCocoaViewBase* view, PEvent* event)
{
    PRef<PView> keep;
    keep.Set(view);
    LViewLoseEditControlFocus(view);
    s_currentDraggedView = nullptr;
    bool handled = false;
    if (m_mouseHandler && view->IsEnabled()) {
        m_mouseDown = true;
        handled = m_mouseHandler->EvMouseDown(event);
    }
    // While someone holds the capture, clicks elsewhere go nowhere.
    if (!handled && !CaptureHeld())
        view->PView::MouseDown(event);
}

void LCocoaViewRouting::RightMouseDown(LCocoaViewBase* view, PEvent* event)
{
    PRef<PView> keep;
    keep.Set(view);
    s_currentDraggedView = nullptr;
    bool handled = false;
    if (m_mouseHandler && view->IsEnabled()) {
        m_mouseDown = true;
        handled = m_mouseHandler->EvRightMouseDown(event);
    }
    if (!handled)
        view->PView::RightMouseDown(event);
}

void LCocoaViewRouting::MouseUp(LCocoaViewBase* view, PEvent* event)
{
    ButtonUp(view, event, false);
}

void LCocoaViewRouting::RightMouseUp(LCocoaViewBase* view, PEvent* event)
{
    ButtonUp(view, event, true);
}

void LCocoaViewRouting::ButtonUp(LCocoaViewBase* view, PEvent* event, bool right)
{
    PRef<PView> keep;
    keep.Set(view);
    if (LMouseHandler* capturing = LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture()) {
        m_mouseDown = false;
        if (!right)
            s_currentDraggedView = nullptr;
        if (right)
            capturing->EvRightMouseUp(event);
        else
            capturing->EvMouseUp(event);
        return;
    }
    bool handled = false;
    if (m_mouseDown && m_mouseHandler && view->IsEnabled()) {
        m_mouseDown = false;
        handled = right ? m_mouseHandler->EvRightMouseUp(event) : m_mouseHandler->EvMouseUp(event);
        if (!right && m_mouseDragging) {
            s_currentDraggedView = nullptr;
            m_mouseDragging = false;
            if (!m_mouseIn && m_mouseHandler)
                m_mouseHandler->EvMouseOut();
        }
    }
    if (!handled) {
        if (right)
            view->PView::RightMouseUp(event);
        else
            view->PView::MouseUp(event);
    }
}

void LCocoaViewRouting::MouseDragged(LCocoaViewBase* view, PEvent* event)
{
    Dragged(view, event);
}

void LCocoaViewRouting::RightMouseDragged(LCocoaViewBase* view, PEvent* event)
{
    Dragged(view, event);
}

void LCocoaViewRouting::Dragged(LCocoaViewBase* view, PEvent* event)
{
    PRef<PView> keep;
    keep.Set(view);
    if (LMouseHandler* capturing = LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture()) {
        s_currentDraggedView = view;
        capturing->EvMouseMoved(event);
        return;
    }
    bool handled = false;
    if (m_mouseDown && m_mouseHandler && view->IsEnabled()) {
        m_mouseDragging = true;
        PView* dragged = view;
        if (!m_dragSource) {
            // A view without a drag source of its own drags for the
            // nearest root view that has one.
            for (PView* v = view->GetSuperview(); v; v = v->GetSuperview()) {
                auto* content = dynamic_cast<LCocoaWindowContentView*>(v);
                if (content && content->GetDragSource()) {
                    dragged = content;
                    break;
                }
            }
        }
        s_currentDraggedView = dragged;
        handled = m_mouseHandler->EvMouseMoved(event);
    }
    if (!handled) {
        if (event->GetType() == PEventType::RightMouseDragged)
            view->PView::RightMouseDragged(event);
        else
            view->PView::MouseDragged(event);
    }
}

void LCocoaViewRouting::MouseMoved(LCocoaViewBase* view, PEvent* event)
{
    LMacWindow* window = view->GetLlibWindow();
    if (!window || !window->IsWindowValid())
        return;
    PWindow* modal = PApplication::Get().GetModalWindow();
    if (modal && modal != view->GetWindow() && modal->IsKeyWindow()) {
        // Only the children of the modal window follow the pointer.
        LMacWindow* modalWindow = LCocoaWindow::GetThisProperty(modal->GetContentView());
        PView* root = window->GetRootView();
        void* parent = root ? root->GetAssociatedPointer(kAssociatedParentLWindowKey) : nullptr;
        if (!modalWindow || parent != modalWindow)
            return;
    }
    PRef<PView> keep;
    keep.Set(view);
    if (!m_mouseHandler || !m_mouseHandler->EvMouseMoved(event))
        view->PView::MouseMoved(event);
}

void LCocoaViewRouting::MouseEntered(LCocoaViewBase* view, PEvent* event)
{
    EnteredOrExited(view, event, true);
}

void LCocoaViewRouting::MouseExited(LCocoaViewBase* view, PEvent* event)
{
    EnteredOrExited(view, event, false);
}

void LCocoaViewRouting::EnteredOrExited(LCocoaViewBase* view, PEvent* event, bool entered)
{
    if (AnotherWindowIsModalAndKey(view))
        return;
    bool handled = false;
    if (m_mouseHandler && view->IsEnabled()) {
        m_mouseIn = entered;
        PView* dragging = s_currentDraggedView;
        if (dragging && dragging != view)
            return;
        if (entered)
            handled = m_mouseHandler->EvMouseIn();
        else if (dragging != view)
            handled = m_mouseHandler->EvMouseOut();
    }
    if (!handled) {
        if (entered)
            view->PView::MouseEntered(event);
        else
            view->PView::MouseExited(event);
    }
}

void LCocoaViewRouting::ScrollWheel(LCocoaViewBase* view, PEvent* event)
{
    PRef<PView> keep;
    keep.Set(view);
    const bool handled = m_mouseHandler && m_mouseHandler->EvMouseWheel(event);
    // A handled wheel still scrolls the scroll view around the view.
    PView* super = view->GetSuperview();
    const bool inScrollView =
        dynamic_cast<LCustomCocoaScrollView*>(super) != nullptr ||
        (dynamic_cast<PClipView*>(super) && dynamic_cast<LCustomCocoaScrollView*>(super->GetSuperview()));
    if (!handled || inScrollView)
        view->PView::ScrollWheel(event);
}

// The view base's part of the routing.

bool LCocoaViewBase::AcceptsFirstResponder() const
{
    if (m_routing.GetMouseHandler() || GetKeyHandler())
        return true;
    // A child of the main window takes the focus for its parent's keys,
    // unless it is the modal window itself.
    LMacWindow* window = GetLlibWindow();
    PView* root = window ? window->GetRootView() : nullptr;
    auto* parent = root ? static_cast<LMacWindow*>(root->GetAssociatedPointer(kAssociatedParentLWindowKey)) : nullptr;
    PView* parentRoot = parent ? parent->GetRootView() : nullptr;
    PApplication& app = PApplication::Get();
    PWindow* main = app.GetKeyWindow();
    for (PWindow* w : app.GetOrderedWindows())
        if (w->CanBecomeMainWindow()) {
            main = w;
            break;
        }
    auto* parentBase = dynamic_cast<LCocoaViewBase*>(parentRoot);
    if (parentRoot && main && parentRoot->GetWindow() == main && GetWindow() != app.GetModalWindow() &&
        parentBase && parentBase->GetKeyHandler())
        return true;
    return PView::AcceptsFirstResponder();
}
