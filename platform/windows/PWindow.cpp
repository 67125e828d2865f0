/*
 * Keeps a window's frame, style, scale, views, toolbar, children and keyboard focus, and reports
 * changes to the backend's peer through Changed, with a bit for the kind of change. SetFrame lays
 * out the views, tells the peer, updates the scale and then calls the delegate. Toolbar setters
 * lead back into LayoutContentView, which splits the content height between toolbar and content
 * view. The application object holds the key window, so ordering, focus and closing go through it.
 * Views, toolbar and children are retained; parent, window and first responder links are plain
 * pointers to be cleared before their targets go.
 */
#include "platform/windows/PWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/windows/PApplication.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"

const char* const PWindowWillCloseNotification = "PWindowWillCloseNotification";
const char* const PWindowDidResignKeyNotification = "PWindowDidResignKeyNotification";
const char* const PWindowWillMiniaturizeNotification = "PWindowWillMiniaturizeNotification";
const char* const PWindowDidDeminiaturizeNotification = "PWindowDidDeminiaturizeNotification";
const char* const PWindowWillStartLiveResizeNotification = "PWindowWillStartLiveResizeNotification";

namespace {

// Exact comparison with no tolerance: SetFrame uses it to drop requests that change nothing, and
// the smallest difference counts as a change.
bool PWindowSameRect(const PRect& a, const PRect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

// The finishing step of a full-screen transition, on a later turn.
class PWindowFullScreenTask : public PRunLoopTask {
public:
    // The reference keeps the window alive between posting and running, even if its other owners
    // let go meanwhile; the destructor gives it back.
    explicit PWindowFullScreenTask(PWindow* window) : m_window(window) { m_window->Retain(); }
    void Run() override { m_window->FinishFullScreenTransition(); }

protected:
    ~PWindowFullScreenTask() override { m_window->Release(); }

private:
    PWindow* m_window;
};

} // namespace

PWindow::PWindow(PRect contentRect, unsigned styleMask, bool panel, PBackend* backend)
    : m_backend(backend ? backend : PBackendGetCurrent()), m_panel(panel), m_styleMask(styleMask)
{
    // The order matters: the frame needs the backend and style mask for the title bar height, the
    // screen lookup needs the frame, and the peer comes last so that it is created for a window
    // whose frame and scale are set. UpdateScreen is told not to notify, as this is the first
    // scale and not a change.
    m_frame = FrameRectForContentRect(contentRect);
    UpdateScreen(false);
    PApplication::Get().AddWindow(this);
    m_peer = m_backend ? m_backend->CreateWindowPeer(this) : nullptr;
}

PWindow::~PWindow()
{
    PApplication::Get().RemoveWindow(this);
    for (PWindow* child : m_children) {
        // A child may outlive this window through other references, so its plain parent pointer is
        // cleared before the reference goes. This window cannot itself have a parent here, since a
        // parent retains its children.
        child->m_parent = nullptr;
        child->Release();
    }
    m_children.clear();
    if (m_contentView) {
        m_contentView->SetContentWindow(nullptr);
        m_contentView->Release();
    }
    for (PView* view : m_titleBarViews) {
        view->SetContentWindow(nullptr);
        view->Release();
    }
    m_titleBarViews.clear();
    m_titleBarDepths.clear();
    if (m_toolbar) {
        if (m_toolbar->m_view)
            m_toolbar->m_view->SetContentWindow(nullptr);
        m_toolbar->m_window = nullptr;
        m_toolbar->Release();
    }
    ReleaseMouseState();
    delete m_peer;
}

// Every report to the backend passes here; without a peer, as in the null backend, the state
// changes and nothing is mirrored.
void PWindow::Changed(unsigned changes)
{
    if (m_peer)
        m_peer->WindowChanged(this, changes);
}

void PWindow::SetPeer(PWindowPeer* peer)
{
    // Setting the same peer again must do nothing, because the delete below would destroy the very
    // object being kept.
    if (peer == m_peer)
        return;
    delete m_peer;
    m_peer = peer;
}

// The title bar sits above the content and y grows upwards, so the origin stays and the height
// alone grows. With a 30 point bar, content of height 400 at y 100 gives a frame of height 430 at
// y 100.
PRect PWindow::FrameRectForContentRect(PRect content, unsigned styleMask) const
{
    const double bar = m_backend ? m_backend->GetTitleBarHeight(styleMask) : 0;
    return PRectMake(content.origin.x, content.origin.y, content.size.width, content.size.height + bar);
}

PRect PWindow::ContentRectForFrameRect(PRect frame, unsigned styleMask) const
{
    const double bar = m_backend ? m_backend->GetTitleBarHeight(styleMask) : 0;
    // A frame lower than its title bar gives an empty content height, not a negative one: 20
    // points with a 30 point bar gives 0.
    return PRectMake(frame.origin.x, frame.origin.y, frame.size.width, std::max(0.0, frame.size.height - bar));
}

PRect PWindow::FrameRectForContentRect(PRect content) const
{
    return FrameRectForContentRect(content, m_styleMask);
}

PRect PWindow::ContentRectForFrameRect(PRect frame) const
{
    return ContentRectForFrameRect(frame, m_styleMask);
}

void PWindow::SetFrame(PRect frame, bool display)
{
    frame = PRectStandardize(frame);
    if (PWindowSameRect(frame, m_frame))
        return;
    // The old frame is kept to tell a resize from a move at the end. The new one is stored and
    // laid out before anyone hears of it, so the peer and the delegate find views that already
    // fit. A change of both size and origin calls WindowDidResize and then WindowDidMove.
    const PRect old = m_frame;
    m_frame = frame;
    LayoutContentView(display);
    Changed(PWindowChangeFrame);
    UpdateScreen(true);
    if (m_delegate && (old.size.width != frame.size.width || old.size.height != frame.size.height))
        m_delegate->WindowDidResize(this);
    if (m_delegate && (old.origin.x != frame.origin.x || old.origin.y != frame.origin.y))
        m_delegate->WindowDidMove(this);
}

void PWindow::SetFrameOrigin(PPoint origin)
{
    SetFrame(PRect{origin, m_frame.size}, true);
}

PRect PWindow::ConvertRectToScreen(PRect rect) const
{
    return PRectMake(rect.origin.x + m_frame.origin.x, rect.origin.y + m_frame.origin.y, rect.size.width,
                     rect.size.height);
}

PRect PWindow::ConvertRectFromScreen(PRect rect) const
{
    return PRectMake(rect.origin.x - m_frame.origin.x, rect.origin.y - m_frame.origin.y, rect.size.width,
                     rect.size.height);
}

// Snaps the edges, not origin and size, to device pixels, so rectangles that share an edge still
// share it afterwards. At scale 2, x 10.3 with width 5 has edges 20.6 and 30.6 in pixels: nearest
// gives 21 and 31, so x 10.5 and width 5; outward gives 20 and 31, so x 10 and width 5.5. Without
// a full set of either option's bits the edges are not rounded.
PRect PWindow::BackingAlignedRect(PRect rect, unsigned options) const
{
    const double s = m_backingScale;
    rect = PRectStandardize(rect);
    double x0 = rect.origin.x * s, y0 = rect.origin.y * s;
    double x1 = (rect.origin.x + rect.size.width) * s, y1 = (rect.origin.y + rect.size.height) * s;
    if ((options & PAlignAllEdgesNearest) == PAlignAllEdgesNearest) {
        x0 = std::round(x0);
        y0 = std::round(y0);
        x1 = std::round(x1);
        y1 = std::round(y1);
    } else if ((options & PAlignAllEdgesOutward) == PAlignAllEdgesOutward) {
        x0 = std::floor(x0);
        y0 = std::floor(y0);
        x1 = std::ceil(x1);
        y1 = std::ceil(y1);
    }
    return PRectMake(x0 / s, y0 / s, (x1 - x0) / s, (y1 - y0) / s);
}

PRect PWindow::ConvertRectToBacking(PRect rect) const
{
    const double s = m_backingScale;
    return PRectMake(rect.origin.x * s, rect.origin.y * s, rect.size.width * s, rect.size.height * s);
}

PRect PWindow::ConvertRectFromBacking(PRect rect) const
{
    const double s = m_backingScale;
    return PRectMake(rect.origin.x / s, rect.origin.y / s, rect.size.width / s, rect.size.height / s);
}

PScreen* PWindow::GetScreen() const
{
    PScreen* best = nullptr;
    double bestArea = 0;
    const unsigned long count = PBackendGetScreenCount(m_backend);
    for (unsigned long i = 0; i < count; ++i) {
        PScreen* screen = PBackendGetScreen(m_backend, i);
        const double area = PRectIntersectionArea(m_frame, screen->GetFrame());
        // The screen with the largest overlap wins. On a tie the earlier one stays, and a window
        // that touches no screen gets null, which callers must handle.
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

void PWindow::UpdateScreen(bool notify)
{
    const PScreen* screen = GetScreen();
    double scale = screen ? screen->GetBackingScaleFactor() : PBackendGetMainScreenScale(m_backend);
    // Written as a negated comparison so that a NaN scale also falls back to 1; the conversions to
    // and from backing pixels divide by this value and rely on it.
    if (!(scale >= 1))
        scale = 1;
    const double old = m_backingScale;
    // The new scale is stored before the delegate and the observers are told, so code they run
    // already computes with it. The delegate also receives the old scale.
    m_backingScale = scale;
    if (old != scale)
        m_previousBackingScale = old;
    if (notify && old != scale && m_delegate)
        m_delegate->WindowDidChangeBackingProperties(this, old);
    if (notify && old != scale)
        PNotificationCenter::GetDefault().Post(PWindowDidChangeBackingPropertiesNotification, this);
}

void PWindow::ScreensChanged()
{
    UpdateScreen(true);
}

void PWindow::SetStyleMask(unsigned styleMask)
{
    if (styleMask == m_styleMask)
        return;
    // The content keeps its size; the frame follows the title bar.
    const PRect content = GetContentRect();
    // The content rectangle above had to be read under the old mask, since the title bar height
    // depends on it. Going from a 30 point bar to none, a 430 point frame shrinks to 400 while the
    // content stays 400 high.
    m_styleMask = styleMask;
    m_frame = FrameRectForContentRect(content);
    Changed(PWindowChangeStyle);
}

void PWindow::SetLevel(int level)
{
    if (level == m_level)
        return;
    m_level = level;
    Changed(PWindowChangeLevel);
}

void PWindow::SetTitle(const char* title)
{
    m_title = title ? title : "";
    Changed(PWindowChangeTitle);
}

void PWindow::SetIgnoresMouseEvents(bool ignores)
{
    if (ignores == m_ignoresMouse)
        return;
    m_ignoresMouse = ignores;
    Changed(PWindowChangeIgnoresMouse);
}

void PWindow::SetContentView(PView* view)
{
    if (view == m_contentView)
        return;
    // Retained before it leaves its superview further down, because that superview's reference may
    // be the last one.
    if (view)
        view->Retain();
    if (m_contentView) {
        // The first responder is not retained, so a focus inside the outgoing tree is dropped
        // before the tree is released. It is cleared directly, without asking
        // ResignFirstResponder.
        if (m_firstResponder && m_firstResponder->IsDescendantOf(m_contentView))
            m_firstResponder = nullptr;
        m_contentView->SetContentWindow(nullptr);
        m_contentView->Release();
    }
    m_contentView = view;
    if (view) {
        view->RemoveFromSuperview();
        view->SetContentWindow(this);
        LayoutContentView(false);
    }
    Changed(PWindowChangeContent);
}

// Moves the focus in two steps, either of which can be refused. If the old responder will not
// resign, nothing changes. If the new one declines after that, the window is left with no first
// responder and false is returned. Null takes the focus away, and a view of another window is
// turned down before anyone is asked.
bool PWindow::MakeFirstResponder(PView* view)
{
    if (view == m_firstResponder)
        return true;
    if (view && view->GetWindow() != this)
        return false;
    if (m_firstResponder && !m_firstResponder->ResignFirstResponder())
        return false;
    m_firstResponder = nullptr;
    if (view && !view->BecomeFirstResponder())
        return false;
    m_firstResponder = view;
    return true;
}

namespace {
// Searches depth first in subview order, back to front, and tests a child before its own subviews.
// A hidden child rules out its whole subtree, and the view passed in is not a candidate itself.
PView* PWindowFirstKeyView(PView* view)
{
    for (PView* child : view->GetSubviews()) {
        if (child->IsHidden())
            continue;
        if (child->AcceptsFirstResponder())
            return child;
        if (PView* found = PWindowFirstKeyView(child))
            return found;
    }
    return nullptr;
}
} // namespace

void PWindow::SelectFirstKeyView()
{
    if (!m_contentView)
        return;
    if (PView* view = PWindowFirstKeyView(m_contentView))
        MakeFirstResponder(view);
}

void PWindow::SetToolbar(PToolbar* toolbar)
{
    if (toolbar == m_toolbar)
        return;
    if (toolbar) {
        toolbar->Retain();
        toolbar->m_window = this;
    }
    if (m_toolbar) {
        if (m_toolbar->m_view) {
            // The focus is moved while the old toolbar's view is still linked to this window,
            // before the toolbar that retains the view is released.
            if (m_firstResponder && m_firstResponder->IsDescendantOf(m_toolbar->m_view))
                MakeFirstResponder(nullptr);
            m_toolbar->m_view->SetContentWindow(nullptr);
        }
        m_toolbar->m_window = nullptr;
        m_toolbar->Release();
    }
    m_toolbar = toolbar;
    if (m_toolbar && m_toolbar->m_view)
        m_toolbar->m_view->SetContentWindow(this);
    // Laid out even when the toolbar was just removed, so that the content view takes back the
    // band.
    LayoutContentView(true);
    Changed(PWindowChangeToolbar);
}

void PWindow::AddTitleBarView(PView* view)
{
    if (!view || view == m_contentView ||
        std::find(m_titleBarViews.begin(), m_titleBarViews.end(), view) != m_titleBarViews.end())
        return;
    // Retained first, as leaving the superview may drop the last other reference.
    view->Retain();
    view->RemoveFromSuperview();
    view->SetContentWindow(this);
    m_titleBarViews.push_back(view);
    // The distance from the top of the content to the view's origin, kept at the same index as the
    // view. A view at y 390 in content 400 high has depth 10, and LayoutContentView puts it at y
    // 490 once the content is 500 high, so it follows the title bar.
    m_titleBarDepths.push_back(GetContentRect().size.height - view->GetFrame().origin.y);
    Changed(PWindowChangeTitleBarViews);
    view->SetNeedsDisplay();
}

void PWindow::RemoveTitleBarView(PView* view)
{
    const auto it = std::find(m_titleBarViews.begin(), m_titleBarViews.end(), view);
    if (it == m_titleBarViews.end())
        return;
    // The depth goes first because its index is computed from the iterator, which erasing the view
    // invalidates. Both lists must lose the same index or later views take on each other's depths.
    m_titleBarDepths.erase(m_titleBarDepths.begin() + (it - m_titleBarViews.begin()));
    m_titleBarViews.erase(it);
    if (m_firstResponder && m_firstResponder->IsDescendantOf(view))
        MakeFirstResponder(nullptr);
    view->SetContentWindow(nullptr);
    view->Release();
    Changed(PWindowChangeTitleBarViews);
}

// Fits the views to the current content size; the flag adds redisplay requests for the toolbar's
// view and the content view. It sends nothing to the window's peer, so callers follow it with
// Changed.
void PWindow::LayoutContentView(bool display)
{
    const PRect content = GetContentRect();
    for (size_t i = 0; i < m_titleBarViews.size(); ++i)
        m_titleBarViews[i]->SetFrameOrigin(
            PPointMake(m_titleBarViews[i]->GetFrame().origin.x, content.size.height - m_titleBarDepths[i]));
    const double band = m_toolbar && m_toolbar->IsVisible() ? m_toolbar->GetHeight() : 0;
    // Hidden toolbars and negative heights count as no band. Content 400 high with a 40 point
    // toolbar gives the content view 0 to 360 and the toolbar 360 to 400. A 500 point toolbar is
    // cut to 400 and leaves the content view with height 0.
    const double height = std::max(0.0, content.size.height - std::max(0.0, band));
    if (m_toolbar && m_toolbar->m_view) {
        m_toolbar->m_view->SetHidden(!m_toolbar->IsVisible());
        m_toolbar->m_view->SetFrame(PRectMake(0, height, content.size.width, std::max(0.0, content.size.height - height)));
        if (display)
            m_toolbar->m_view->SetNeedsDisplay();
    }
    if (!m_contentView)
        return;
    m_contentView->SetFrame(PRectMake(0, 0, content.size.width, height));
    if (display)
        m_contentView->SetNeedsDisplay();
}

PToolbar::~PToolbar()
{
    if (m_view) {
        m_view->SetContentWindow(nullptr);
        m_view->Release();
    }
}

// Works with or without a window: without one the view is just stored, and PWindow::SetToolbar
// links it to the window later.
void PToolbar::SetView(PView* view)
{
    if (view == m_view)
        return;
    if (view) {
        view->Retain();
        view->RemoveFromSuperview();
    }
    if (m_view) {
        m_view->SetContentWindow(nullptr);
        m_view->Release();
    }
    m_view = view;
    if (m_window) {
        if (m_view)
            m_view->SetContentWindow(m_window);
        m_window->LayoutContentView(true);
        m_window->Changed(PWindowChangeToolbar);
    }
}

// Null while the toolbar is hidden, although the toolbar still holds its view.
PView* PWindow::GetToolbarView() const
{
    return m_toolbar && m_toolbar->IsVisible() ? m_toolbar->m_view : nullptr;
}

void PToolbar::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (m_window) {
        m_window->LayoutContentView(true);
        m_window->Changed(PWindowChangeToolbar);
    }
}

void PToolbar::SetHeight(double height)
{
    if (height == m_height)
        return;
    m_height = height;
    // A hidden toolbar takes no room, so its new height is stored and takes effect when SetVisible
    // lays the window out again.
    if (m_window && m_visible) {
        m_window->LayoutContentView(true);
        m_window->Changed(PWindowChangeToolbar);
    }
}

void PWindow::ToggleToolbarShown()
{
    if (!m_toolbar)
        return;
    m_toolbar->SetVisible(!m_toolbar->IsVisible());
}

void PWindow::OrderFront()
{
    if (m_closed)
        return;
    // Raising happens on each call, even for a window already shown; the peer hears of visibility
    // when it really changes.
    PApplication::Get().BringToFront(this);
    if (!m_visible) {
        m_visible = true;
        Changed(PWindowChangeVisible);
    }
    SetOcclusionState(m_occlusion | PWindowOcclusionVisible);
}

void PWindow::OrderOut()
{
    // The key status is given up before the window disappears, and no other window is chosen here;
    // Close does that afterwards for a closing window.
    if (PApplication::Get().GetKeyWindow() == this)
        PApplication::Get().SetKeyWindow(nullptr);
    if (m_visible) {
        m_visible = false;
        Changed(PWindowChangeVisible);
    }
    SetOcclusionState(m_occlusion & ~PWindowOcclusionVisible);
}

void PWindow::MakeKeyAndOrderFront()
{
    OrderFront();
    MakeKeyWindow();
}

void PWindow::MakeKeyWindow()
{
    if (m_closed || !CanBecomeKeyWindow())
        return;
    PApplication::Get().SetKeyWindow(this);
}

bool PWindow::IsKeyWindow() const
{
    return PApplication::Get().GetKeyWindow() == this;
}

// Either style bit is enough, so an untitled but resizable window can still become key. Panels can
// too; CanBecomeMainWindow is what excludes them.
bool PWindow::CanBecomeKeyWindow() const
{
    // Borderless windows do not take the keyboard; others do.
    return (m_styleMask & (PWindowStyleTitled | PWindowStyleResizable)) != 0;
}

bool PWindow::CanBecomeMainWindow() const
{
    return !m_panel && CanBecomeKeyWindow();
}

bool PWindow::KeyDown(PEvent* event)
{
    return m_delegate && m_delegate->WindowKeyDown(this, event);
}

bool PWindow::KeyUp(PEvent* event)
{
    return false;
}

void PWindow::SetOcclusionState(unsigned state)
{
    // OrderFront and OrderOut call this every time, so the comparison is what keeps the delegate
    // from hearing about states that did not change.
    if (state == m_occlusion)
        return;
    m_occlusion = state;
    if (m_delegate)
        m_delegate->WindowDidChangeOcclusionState(this);
}

void PWindow::Close()
{
    if (m_closed)
        return;
    Retain(); // the delegate may let go of the last other reference
    if (m_delegate)
        m_delegate->WindowWillClose(this);
    PNotificationCenter::GetDefault().Post(PWindowWillCloseNotification, this);
    PApplication& application = PApplication::Get();
    // Read before OrderOut, which clears the key window and would make the answer false.
    const bool wasKey = application.GetKeyWindow() == this;
    PRef<PWindow> parent;
    // Held by reference because RemoveChildWindow clears m_parent below, while the parent is still
    // needed to pass the keyboard on at the end.
    parent.Set(m_parent);
    OrderOut();
    if (m_parent)
        m_parent->RemoveChildWindow(this);
    // Each removal erases the last entry from the list, so the loop looks at the list afresh
    // instead of iterating over it. The children lose their parent but are not closed.
    while (!m_children.empty())
        RemoveChildWindow(m_children.back());
    // From here on OrderFront, MakeKeyWindow, Miniaturize, Zoom and ToggleFullScreen do nothing
    // for this window.
    m_closed = true;
    ReleaseMouseState();
    application.RemoveWindow(this);
    Changed(PWindowChangeClosed);
    // The keyboard stays with the application: the parent takes it, else
    // the frontmost window that can. A delegate that made a window key
    // meanwhile has chosen already.
    if (wasKey && !application.GetKeyWindow())
        application.MakeKeyAfterClosing(parent.Get());
    Release();
}

// The polite way to close: it needs the closable style and the delegate's consent, neither of
// which Close asks for.
void PWindow::PerformClose()
{
    if (m_closed || !(m_styleMask & PWindowStyleClosable))
        return;
    if (m_delegate && !m_delegate->WindowShouldClose(this))
        return;
    Close();
}

void PWindow::Miniaturize()
{
    if (m_miniaturized || m_closed)
        return;
    if (m_delegate)
        m_delegate->WindowWillMiniaturize(this);
    PNotificationCenter::GetDefault().Post(PWindowWillMiniaturizeNotification, this);
    // m_visible is left alone, so a miniaturized window still counts as ordered in. The key status
    // is dropped here and is not given back by Deminiaturize.
    m_miniaturized = true;
    if (PApplication::Get().GetKeyWindow() == this)
        PApplication::Get().SetKeyWindow(nullptr);
    Changed(PWindowChangeMiniaturized);
}

void PWindow::Deminiaturize()
{
    if (!m_miniaturized)
        return;
    m_miniaturized = false;
    Changed(PWindowChangeMiniaturized);
    if (m_delegate)
        m_delegate->WindowDidDeminiaturize(this);
    PNotificationCenter::GetDefault().Post(PWindowDidDeminiaturizeNotification, this);
}

void PWindow::Zoom()
{
    if (m_closed)
        return;
    PRect target;
    if (m_zoomed) {
        target = m_frameBeforeZoom;
    } else {
        const PScreen* screen = GetScreen();
        // A window that lies off every screen zooms to the first one; with no screens at all the
        // call does nothing.
        if (!screen && PBackendGetScreenCount(m_backend))
            screen = PBackendGetScreen(m_backend, 0);
        if (!screen)
            return;
        target = screen->GetVisibleFrame();
    }
    if (m_delegate && !m_delegate->WindowShouldZoom(this, target))
        return;
    // The frame is saved on the way in, after the delegate agreed, so a refusal leaves the earlier
    // saved frame as it was. The flag flips before SetFrame, so the delegate's resize call already
    // sees the new state.
    if (!m_zoomed)
        m_frameBeforeZoom = m_frame;
    m_zoomed = !m_zoomed;
    SetFrame(target, true);
    Changed(PWindowChangeZoomed);
}

void PWindow::ToggleFullScreen()
{
    // A transition under way blocks another one until FinishFullScreenTransition resets the
    // marker.
    if (m_closed || m_fullScreenTransition)
        return;
    const bool entering = !(m_styleMask & PWindowStyleFullScreen);
    // The direction is fixed now, 1 for entering and -1 for leaving, while the style bit changes
    // when the posted task runs. Until then the window keeps its old style.
    m_fullScreenTransition = entering ? 1 : -1;
    if (m_delegate) {
        if (entering) {
            m_delegate->WindowWillUseFullScreenPresentationOptions(this, 0);
            m_delegate->WindowWillEnterFullScreen(this);
        } else {
            m_delegate->WindowWillExitFullScreen(this);
        }
    }
    PRunLoopTask* task = new PWindowFullScreenTask(this);
    PRunLoopGetMain().Post(task, PRunLoopPostDelayed);
    task->Release();
}

void PWindow::FinishFullScreenTransition()
{
    const int transition = m_fullScreenTransition;
    if (!transition)
        return;
    // Reset before the delegate is told, so that a delegate may start the next transition from its
    // callback.
    m_fullScreenTransition = 0;
    if (transition > 0) {
        // Saved before the window takes the screen's frame, since leaving full screen restores it.
        // If the window overlaps no screen, the style changes and the frame stays.
        m_frameBeforeFullScreen = m_frame;
        m_styleMask |= PWindowStyleFullScreen;
        Changed(PWindowChangeStyle);
        if (const PScreen* screen = GetScreen())
            SetFrame(screen->GetFrame(), true);
        if (m_delegate)
            m_delegate->WindowDidEnterFullScreen(this);
    } else {
        m_styleMask &= ~PWindowStyleFullScreen;
        Changed(PWindowChangeStyle);
        SetFrame(m_frameBeforeFullScreen, true);
        if (m_delegate)
            m_delegate->WindowDidExitFullScreen(this);
    }
}

void PWindow::AddChildWindow(PWindow* child)
{
    if (!child || child == this)
        return;
    // Walks from this window up through its parents. If A holds B and B holds C, adding A to C
    // meets C, B and then A, and stops. A cycle would keep the windows retaining each other and
    // make this walk endless.
    for (PWindow* w = this; w; w = w->m_parent)
        if (w == child)
            return; // would make a cycle
    // Taken before the former parent lets go, whose reference may be the last. Adding a child
    // again to the same parent moves it to the end of the list.
    child->Retain();
    if (child->m_parent)
        child->m_parent->RemoveChildWindow(child);
    child->m_parent = this;
    m_children.push_back(child);
    if (child->m_visible)
        PApplication::Get().BringToFront(child);
    Changed(PWindowChangeChildren);
    child->Changed(PWindowChangeChildren);
}

void PWindow::RemoveChildWindow(PWindow* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    // The list and the parent link are both settled before either peer is told. The release comes
    // last, as it may destroy the child.
    m_children.erase(it);
    child->m_parent = nullptr;
    Changed(PWindowChangeChildren);
    child->Changed(PWindowChangeChildren);
    child->Release();
}

// Takes a frame the user dragged out, raises it to the minimum size, and lets the delegate choose
// the final size, which is then used as given. A plain move skips the notification and the
// delegate's WindowWillResize.
void PWindow::UserResized(PRect frame)
{
    frame = PRectStandardize(frame);
    PSize size = frame.size;
    if (size.width < m_minSize.width)
        size.width = m_minSize.width;
    if (size.height < m_minSize.height)
        size.height = m_minSize.height;
    if (size.width != m_frame.size.width || size.height != m_frame.size.height)
        PNotificationCenter::GetDefault().Post(PWindowWillStartLiveResizeNotification, this);
    if (m_delegate && (size.width != m_frame.size.width || size.height != m_frame.size.height))
        size = m_delegate->WindowWillResize(this, size);
    // A zoomed window resized by hand is no longer zoomed, as window
    // managers have it.
    const bool unzoom = m_zoomed && (size.width != m_frame.size.width || size.height != m_frame.size.height);
    if (unzoom)
        m_zoomed = false;
    // The top edge stays where the user put it.
    const double top = frame.origin.y + frame.size.height;
    m_liveResize = true;
    // SetFrame calls the delegate, which may drop the last other reference, and members are still
    // used after it.
    Retain();
    // With a minimum height of 200, a frame at y 100 and height 150 has its top at 250, so the
    // window gets y 50 and height 200. Keeping y 100 would push the top edge up to 300.
    SetFrame(PRectMake(frame.origin.x, top - size.height, size.width, size.height), true);
    // Lowered before the views hear that the resize ended, so they do not find it still under way.
    m_liveResize = false;
    if (unzoom)
        Changed(PWindowChangeZoomed);
    if (m_contentView)
        m_contentView->ViewDidEndLiveResizeTree();
    Release();
}

// When focus is lost the key window is cleared only if it is still this one; another window may
// have become key already.
void PWindow::UserFocused(bool focused)
{
    PApplication& app = PApplication::Get();
    if (focused)
        MakeKeyWindow();
    else if (app.GetKeyWindow() == this)
        app.SetKeyWindow(nullptr);
}

void PWindow::UserMiniaturized(bool miniaturized)
{
    if (miniaturized)
        Miniaturize();
    else
        Deminiaturize();
}

// Painting support.

const char* const PWindowDidChangeBackingPropertiesNotification =
    "PWindowDidChangeBackingPropertiesNotification";
// The light theme's window background.
const double PWindowDefaultBackground[4] = {246.0 / 255, 245.0 / 255, 244.0 / 255, 1};

void PWindow::GetBackgroundColor(double rgba[4]) const
{
    for (int i = 0; i < 4; ++i)
        rgba[i] = m_background[i];
}

void PWindow::SetBackgroundColor(double red, double green, double blue, double alpha)
{
    const double in[4] = {red, green, blue, alpha};
    // Infinities and NaN become 0, so infinity does not end up as full intensity. Finite values
    // are limited to the range: 1.5 gives 1 and -0.2 gives 0.
    for (int i = 0; i < 4; ++i)
        m_background[i] = std::isfinite(in[i]) ? std::clamp(in[i], 0.0, 1.0) : 0.0;
    Changed(PWindowChangeContent);
}
