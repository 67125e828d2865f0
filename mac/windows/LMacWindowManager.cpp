/*
 * Connects a platform window to the window object behind it: callbacks for key state, size, full
 * screen and closing become calls on that object, which also gets its character cell from here, as
 * do the embedded windows. The window object and the resize handler are plain pointers that
 * CloseWindow sets to null, so callbacks test them before use. Work wanted after full screen is
 * recorded in flags, chosen in WindowDidExitFullScreen and run by a task on a later turn of the
 * main loop. That task and a waiting close each hold a reference, so the manager can outlive the
 * window object.
 */
#include "mac/windows/LMacWindowManager.h"

#include <cmath>
#include <new>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMonitorInfo.h"
#include "mac/windows/LMouse.h"
#include "mac/controls/LPaintControl.h"
#include "mac/windows/LResizable.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PRunLoop.h"

namespace {

constexpr uint32_t kLKeyEscape = 0x35000000;
constexpr unsigned kLFullScreenPresentation = 1024 | 4 | 2;

// One of these is chosen per exit from full screen and kept in m_pendingFullScreenAction until the
// scheduled task runs it.
enum LFullScreenAction : int {
    kLFullScreenNoAction = 0,
    kLFullScreenClose = 1,
    kLFullScreenHide = 2,
    kLFullScreenFrame = 3,
    kLFullScreenRedraw = 4,
};

// Work for a later turn of the main loop, holding the manager.
class LMacWindowManagerTask : public PRunLoopTask {
public:
    using Action = void (*)(LMacWindowManager* manager);
    LMacWindowManagerTask(LMacWindowManager* manager, Action action) : m_manager(manager), m_action(action)
    {
        // Keeps the manager valid inside Run even when its other owners have let go before the
        // task's turn comes.
        m_manager->Retain();
    }
    void Run() override { m_action(m_manager); }

protected:
    // The reference belongs to the task's lifetime and not to Run, so it is returned even if the
    // task is destroyed without having run. It may be the last one and end the manager.
    ~LMacWindowManagerTask() override { m_manager->Release(); }

private:
    LMacWindowManager* m_manager;
    Action m_action;
};

// Without memory for the task the action is dropped, and the caller is not told.
void LMacWindowManagerSchedule(LMacWindowManager* manager, LMacWindowManagerTask::Action action)
{
    PRunLoopTask* task = new (std::nothrow) LMacWindowManagerTask(manager, action);
    if (!task)
        return;
    PRunLoopGetMain().Post(task, PRunLoopPostDelayed);
    // Gives up the creator's own reference; from here the task, and the manager reference inside
    // it, are in the run loop's hands.
    task->Release();
}

// Every view below the one given, each before its own subviews.
void LMacWindowManagerPostFrameChanges(PView* view)
{
    for (PView* child : view->GetSubviews()) {
        PNotificationCenter::GetDefault().Post(PViewFrameDidChangeNotification, child);
        LMacWindowManagerPostFrameChanges(child);
    }
}

LPaintControl* LMacWindowManagerFocusedPaintControl(PWindow* window)
{
    PView* responder = window ? window->GetFirstResponder() : nullptr;
    // When the root content view itself is first responder, no control has the focus, so that case
    // ends before the property lookup.
    if (!responder || dynamic_cast<LCocoaWindowContentView*>(responder))
        return nullptr;
    return LPaintControl::GetThisProperty(responder);
}

// Commands for activation changes are kept as numbers on the root view under a key, not in the
// manager. 0 stands for no command and is also the answer without a window or root view, so
// callers send nothing for it.
int LMacWindowManagerStoredCommand(LMacWindow* window, const void* key)
{
    PView* root = window ? window->GetRootView() : nullptr;
    return root ? int(root->GetAssociatedNumber(key, 0)) : 0;
}

} // namespace

// Takes a reference on the platform window, which the destructor returns; the window object is
// merely pointed at.
LMacWindowManager::LMacWindowManager(PWindow* window, LMacWindow* llibWindow)
    : m_window(window), m_llibWindow(llibWindow)
{
    if (m_window)
        m_window->Retain();
    UpdateCharacterSize();
}

LMacWindowManager::~LMacWindowManager()
{
    // The observers carry this object as a raw context, so a notification delivered after the
    // destructor would reach freed memory if they stayed.
    PNotificationCenter::GetDefault().RemoveObserversWithContext(this);
    if (m_window) {
        // Another object may have become the delegate meanwhile, and it must keep its place.
        if (m_window->GetDelegate() == this)
            m_window->SetDelegate(nullptr);
        m_window->Release();
    }
}

void LMacWindowManager::AddEmbeddedWindow(LMacWindow* window)
{
    m_embeddedWindows.Add(window);
}

// Shifts the later entries down, so the rest keep the order in which they were added, which
// TakeLastEmbeddedWindow depends on. Removing B from A, B, C moves C to index 1 and sets the count
// to 2. An unknown window changes nothing, and of duplicates the first goes.
void LMacWindowManager::RemoveEmbeddedWindow(LMacWindow* window)
{
    const uint64_t count = m_embeddedWindows.GetCount();
    for (uint64_t i = 0; i < count; ++i) {
        if (m_embeddedWindows[i] != window)
            continue;
        for (uint64_t j = i + 1; j < count; ++j)
            m_embeddedWindows[j - 1] = m_embeddedWindows[j];
        m_embeddedWindows.SetCount(count - 1);
        return;
    }
}

// The list is shortened before the window is handed out, so calling this until it gives null goes
// from newest to oldest, even if the caller's work on one window changes the list.
LMacWindow* LMacWindowManager::TakeLastEmbeddedWindow()
{
    const uint64_t count = m_embeddedWindows.GetCount();
    if (count == 0)
        return nullptr;
    LMacWindow* const window = m_embeddedWindows[count - 1];
    m_embeddedWindows.SetCount(count - 1);
    return window;
}

void LMacWindowManager::RelayoutControls()
{
    if (m_resizable && m_llibWindow)
        m_resizable->RelayoutControls(*m_llibWindow);
}

// The measured cell is rounded to whole points first and the pixels are derived from that, so both
// describe the same cell. For example, 7.6 by 16.8 points become 8 by 17, and a scale of 2 gives
// 16 by 34 pixels.
void LMacWindowManager::UpdateCharacterSize()
{
    if (!m_llibWindow)
        return;
    const PSize cell = LMacCharacterSize();
    m_charWidthPoints = float(std::round(cell.width));
    m_charHeightPoints = float(std::round(cell.height));
    // Without a screen there is no scale to use, so the pixel values stay as they were, at first
    // the 8 by 17 of the member initialisers.
    if (m_window && m_window->GetScreen()) {
        const double scale = m_window->GetBackingScaleFactor();
        m_charWidthPixels = float(m_charWidthPoints * scale);
        m_charHeightPixels = float(m_charHeightPoints * scale);
    }
    m_llibWindow->SetCharacterCell(m_charWidthPixels, m_charHeightPixels, m_charWidthPoints, m_charHeightPoints);
    for (LMacWindow* embedded : m_embeddedWindows)
        if (embedded)
            embedded->SetCharacterCell(m_charWidthPixels, m_charHeightPixels, m_charWidthPoints,
                                       m_charHeightPoints);
}

namespace {
// The context is the manager given to AddObserver. The command is looked up at delivery, so a
// changed command needs no new observer.
struct LMacWindowManagerAppObserver {
    static void DidBecomeActive(void* context, const char*, PObject*)
    {
        auto* manager = static_cast<LMacWindowManager*>(context);
        LMacWindow* window = manager->GetLlibWindow();
        const int command = LMacWindowManagerStoredCommand(window, kLHandleCommandActivateApp);
        if (window && command)
            window->SendCommand(command);
    }
    static void DidResignActive(void* context, const char*, PObject*)
    {
        auto* manager = static_cast<LMacWindowManager*>(context);
        LMacWindow* window = manager->GetLlibWindow();
        const int command = LMacWindowManagerStoredCommand(window, kLHandleCommandDeactivateApp);
        if (window && command)
            window->SendCommand(command);
    }
};
} // namespace

// The observer is added once; later calls just replace the stored number. Passing 0 stops the
// sending while the observer stays.
void LMacWindowManager::HandleAppActivation(int command)
{
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    if (!m_appActivationObserver)
        m_appActivationObserver = centre.AddObserver(PApplicationDidBecomeActiveNotification, nullptr,
                                                     LMacWindowManagerAppObserver::DidBecomeActive, this);
    if (m_llibWindow && m_llibWindow->GetRootView())
        m_llibWindow->GetRootView()->SetAssociatedNumber(kLHandleCommandActivateApp, command);
}

void LMacWindowManager::HandleAppDeactivation(int command)
{
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    if (!m_appDeactivationObserver)
        m_appDeactivationObserver = centre.AddObserver(PApplicationDidResignActiveNotification, nullptr,
                                                       LMacWindowManagerAppObserver::DidResignActive, this);
    if (m_llibWindow && m_llibWindow->GetRootView())
        m_llibWindow->GetRootView()->SetAssociatedNumber(kLHandleCommandDeactivateApp, command);
}

void LMacWindowManager::ShowWindow()
{
    if (m_window)
        m_window->MakeKeyAndOrderFront();
}

// The window object is let go first, so callbacks raised by the steps below no longer reach an
// object that is being destroyed.
void LMacWindowManager::CloseWindow()
{
    m_llibWindow = nullptr;
    m_resizable = nullptr;
    if (!m_window)
        return;
    PWindow* window = m_window;
    // RemoveChildWindow changes the list being walked, so the last child is fetched afresh on each
    // pass.
    while (!window->GetChildWindows().empty())
        window->RemoveChildWindow(window->GetChildWindows().back());
    if (PWindow* parent = window->GetParentWindow())
        parent->RemoveChildWindow(window);
    if (IsWindowInFullScreen() || m_togglingFullScreenOut) {
        // Closes when full screen has ended; the manager stays until then.
        m_closeOnExitingFullScreen = true;
        // The flag limits this to one extra reference however often the method is called;
        // RunPendingFullScreenAction gives it back.
        if (!m_closePending) {
            m_closePending = true;
            Retain();
        }
        // With an exit already under way, a second toggle would work against it. The flag set
        // above is enough for WindowDidExitFullScreen to choose the close.
        if (IsWindowInFullScreen() && !m_togglingFullScreenOut)
            window->ToggleFullScreen();
        return;
    }
    window->SetContentView(nullptr);
    window->Close();
}

bool LMacWindowManager::IsWindowInFullScreen() const
{
    return m_window && (m_window->GetStyleMask() & PWindowStyleFullScreen);
}

// Escape is offered to the content view's key handler first, and the cancel command follows when
// that declines and closing by Escape is on. A cancel that did not come from a key press skips the
// offer.
void LMacWindowManager::Cancel()
{
    // A handler or command may close the window and drop the last outside reference; this one
    // keeps the members valid until the method returns.
    PRef<LMacWindowManager> hold;
    hold.Set(this);
    PEvent* event = PApplication::Get().GetCurrentEvent();
    auto* content = m_window ? dynamic_cast<LCocoaViewBase*>(m_window->GetContentView()) : nullptr;
    if (event && event->GetType() == PEventType::KeyDown && content && content->HasKeyHandler() &&
        content->KeyHandlerKeyDown(kLKeyEscape))
        return;
    if (m_closeWindowByEsc && m_llibWindow)
        m_llibWindow->SendCommand(kCmCancel);
}

// The window object hears of the change first, then the stored command is sent, then the focused
// control is told. Each step may detach the window object, so m_llibWindow is read again and not
// kept in a local.
void LMacWindowManager::WindowDidBecomeKey(PWindow* window)
{
    PRef<LMacWindowManager> hold;
    hold.Set(this);
    if (!m_llibWindow)
        return;
    m_llibWindow->EvWindowDidBecomeKey();
    const int command = LMacWindowManagerStoredCommand(m_llibWindow, kLHandleCommandActiveWindow);
    if (m_llibWindow && command)
        m_llibWindow->SendCommand(command);
    if (LPaintControl* control = LMacWindowManagerFocusedPaintControl(m_window))
        control->EvFocusSet();
}

void LMacWindowManager::WindowDidResignKey(PWindow* window)
{
    PRef<LMacWindowManager> hold;
    hold.Set(this);
    if (m_llibWindow)
        m_llibWindow->EvWindowDidResignKey();
    // Tested again because the call above may have led to CloseWindow, which sets the pointer to
    // null.
    if (m_llibWindow) {
        const int command = LMacWindowManagerStoredCommand(m_llibWindow, kLHandleCommandDeactiveWindow);
        if (command)
            m_llibWindow->SendCommand(command);
        if (LPaintControl* control = LMacWindowManagerFocusedPaintControl(m_window))
            control->EvFocusLost();
    }
    // A window that is no longer key keeps no capture.
    LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
}

// True, which leaves the closing to the platform, is answered when no window object is attached.
// Otherwise the window comes to the front before CmCancel decides, and a refusal there keeps it
// open.
bool LMacWindowManager::WindowShouldClose(PWindow* window)
{
    PRef<LMacWindowManager> hold;
    hold.Set(this);
    if (!m_llibWindow)
        return true;
    if (m_window)
        m_window->MakeKeyAndOrderFront();
    if (!m_llibWindow->CmCancel())
        return false;
    if (IsWindowInFullScreen()) {
        // Set before the toggle, so that the flag is in place whenever the exit from full screen
        // ends.
        m_closeOnExitingFullScreen = true;
        m_window->ToggleFullScreen();
    } else if (m_llibWindow) {
        m_llibWindow->Close();
    }
    // The window object closes the platform window itself.
    return false;
}

void LMacWindowManager::WindowWillClose(PWindow* window)
{
    if (window && window->GetDelegate() == this)
        window->SetDelegate(nullptr);
    m_resizable = nullptr;
    PNotificationCenter::GetDefault().RemoveObserversWithContext(this);
    // HandleAppActivation and HandleAppDeactivation take a nonzero id as proof that their observer
    // exists, so the ids must go with the observers.
    m_appActivationObserver = 0;
    m_appDeactivationObserver = 0;
}

void LMacWindowManager::WindowWillMiniaturize(PWindow* window)
{
    if (!m_llibWindow)
        return;
    m_llibWindow->EvHide();
    if (m_resizable)
        m_resizable->EvWindowWillMiniaturize(window);
}

void LMacWindowManager::WindowDidDeminiaturize(PWindow* window)
{
    if (m_llibWindow)
        m_llibWindow->EvShow();
}

bool LMacWindowManager::WindowShouldZoom(PWindow* window, PRect newFrame)
{
    return m_resizable ? m_resizable->EvWindowShouldZoom(window, newFrame) : true;
}

PSize LMacWindowManager::WindowWillResize(PWindow* window, PSize proposed)
{
    if (m_llibWindow && window && window->GetToolbar()) {
        // No taller than the monitor that holds the window.
        LRectangle monitor{};
        LMonitorInfo::GetMonitorRect(m_llibWindow->GetRootView(), monitor);
        // The monitor rectangle is in pixels and the proposed size in points: 1800 pixels at a
        // scale of 2 allow 900 points.
        const double limit = (monitor.bottom - monitor.top) / m_llibWindow->GetBackingScaleFactor();
        if (proposed.height > limit)
            proposed.height = limit;
    }
    // The frame before the change, kept for WindowDidResize to hand to the resize handler.
    if (m_resizable && window)
        m_previousFrame = window->GetFrame();
    return proposed;
}

void LMacWindowManager::WindowDidResize(PWindow* window)
{
    if (m_resizable)
        m_resizable->EvWindowDidResize(window, m_previousFrame);
}

void LMacWindowManager::WindowDidChangeBackingProperties(PWindow* window, double oldScale)
{
    if (!m_llibWindow || !window)
        return;
    // Whole parts are compared: going from 1 to 2 continues, going from 2 to 2.5 stops here.
    if (std::trunc(oldScale) == std::trunc(window->GetBackingScaleFactor()))
        return;
    UpdateCharacterSize();
    // The views' frames in points can be the same as before although their pixel sizes are not, so
    // the frame notification is posted by hand.
    if (PView* content = window->GetContentView())
        LMacWindowManagerPostFrameChanges(content);
    RelayoutControls();
    if (m_llibWindow)
        m_llibWindow->RedrawWindow();
}

void LMacWindowManager::WindowDidChangeOcclusionState(PWindow* window)
{
    if (!m_llibWindow || !LMacWindow::IsWindowReallyVisible(m_llibWindow->GetRootView()))
        return;
    m_llibWindow->RedrawWindow();
    if (PView* root = m_llibWindow->GetRootView())
        LMacWindow::LMacInvalidateHierarchy(root);
}

unsigned LMacWindowManager::WindowWillUseFullScreenPresentationOptions(PWindow* window, unsigned proposed)
{
    return kLFullScreenPresentation;
}

void LMacWindowManager::WindowWillEnterFullScreen(PWindow* window)
{
    // A full-screen window has no title bar to show the caption toolbar in.
    if (PView* strip = m_llibWindow ? m_llibWindow->GetCaptionToolbarView() : nullptr)
        strip->SetHidden(true);
}

void LMacWindowManager::WindowDidEnterFullScreen(PWindow* window)
{
    // Runs on a later turn. If the window was closed by then, the resize handler is null and
    // RelayoutControls does nothing.
    LMacWindowManagerSchedule(this, [](LMacWindowManager* manager) { manager->RelayoutControls(); });
}

void LMacWindowManager::WindowWillExitFullScreen(PWindow* window)
{
    m_togglingFullScreenOut = true;
}

void LMacWindowManager::WindowDidExitFullScreen(PWindow* window)
{
    m_togglingFullScreenOut = false;
    if (PView* strip = m_llibWindow ? m_llibWindow->GetCaptionToolbarView() : nullptr)
        strip->SetHidden(false);
    int action = kLFullScreenNoAction;
    // Close outranks hide, hide outranks a new frame, and a new frame outranks a redraw, since a
    // later step would be wasted on a window that is going away.
    if (m_closeOnExitingFullScreen) {
        m_closeOnExitingFullScreen = false;
        action = kLFullScreenClose;
    } else if (m_hideOnExitingFullScreen) {
        m_hideOnExitingFullScreen = false;
        action = kLFullScreenHide;
    } else if (m_frameAfterFullScreenExiting.size.width > 0 && m_frameAfterFullScreenExiting.size.height > 0) {
        // The frame is not cleared here, because RunPendingFullScreenAction still has to apply it.
        action = kLFullScreenFrame;
    } else if (m_redrawOnExitingFullScreen) {
        m_redrawOnExitingFullScreen = false;
        action = kLFullScreenRedraw;
    }
    if (action == kLFullScreenNoAction)
        return;
    m_pendingFullScreenAction = action;
    LMacWindowManagerSchedule(this, [](LMacWindowManager* manager) { manager->RunPendingFullScreenAction(); });
}

void LMacWindowManager::RunPendingFullScreenAction()
{
    const int action = m_pendingFullScreenAction;
    // Cleared before the action runs, so a nested or repeated call finds nothing to do.
    m_pendingFullScreenAction = kLFullScreenNoAction;
    PWindow* window = m_window;
    switch (action) {
    case kLFullScreenClose: {
        LMacWindow* llib = m_llibWindow;
        PView* root = llib ? llib->GetRootView() : nullptr;
        // A window object that is still attached and not yet closing closes itself. After
        // CloseWindow the pointer is null, and the platform window is closed directly.
        if (llib && root && root->IsInHierarchy() && !llib->IsClosing()) {
            llib->Close();
        } else if (window) {
            window->SetContentView(nullptr);
            window->Close();
        }
        if (m_closePending) {
            m_closePending = false;
            Release(); // the task still holds one reference
        }
        break;
    }
    case kLFullScreenHide:
        if (window)
            window->OrderOut();
        break;
    case kLFullScreenFrame:
        if (window)
            window->SetFrame(m_frameAfterFullScreenExiting, true);
        // An empty size means no frame is wanted, so the next exit does not apply this one again.
        m_frameAfterFullScreenExiting = PRect{};
        break;
    case kLFullScreenRedraw:
        if (m_llibWindow && LMacWindow::IsWindowReallyVisible(m_llibWindow->GetRootView()))
            m_llibWindow->RedrawWindow();
        break;
    default:
        break;
    }
}

bool LMacWindowManager::WindowKeyDown(PWindow* window, PEvent* event)
{
    auto* content = m_window ? dynamic_cast<LCocoaViewBase*>(m_window->GetContentView()) : nullptr;
    return content && content->HandleKeyDown(event);
}
