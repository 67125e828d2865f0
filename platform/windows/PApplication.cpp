/*
 * Keeps the application-wide state of the window layer: the registered windows, their
 * front-to-back order, the key window, the active flag, the modal sessions and the monitors for
 * events in other applications. Registration and stacking are separate lists, so a window appears
 * in the order only once it has been brought to the front. Modal runs are carried out by the main
 * run loop, while a stack here remembers which session is innermost. Delegates, observers and
 * monitor handlers run in the middle of these methods and may call back in, which is why state is
 * set, held or copied before they are called.
 */
#include "platform/windows/PApplication.h"

#include <algorithm>

#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"

const char* const PApplicationWillBecomeActiveNotification = "PApplicationWillBecomeActiveNotification";
const char* const PApplicationDidBecomeActiveNotification = "PApplicationDidBecomeActiveNotification";
const char* const PApplicationWillResignActiveNotification = "PApplicationWillResignActiveNotification";
const char* const PApplicationDidResignActiveNotification = "PApplicationDidResignActiveNotification";

PApplication& PApplication::Get()
{
    // Allocated on first use and never deleted, so it can still be reached while static objects
    // are being destroyed at exit.
    static PApplication* application = new PApplication;
    return *application;
}

void PApplication::AddWindow(PWindow* window)
{
    if (window && std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
        m_windows.push_back(window);
}

// Clears the window from both lists and from the key state, without telling a delegate or posting
// a notification. Removing an unknown window changes nothing.
void PApplication::RemoveWindow(PWindow* window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    m_order.erase(std::remove(m_order.begin(), m_order.end(), window), m_order.end());
    if (m_keyWindow == window)
        m_keyWindow = nullptr;
}

void PApplication::BringToFront(PWindow* window)
{
    if (!window)
        return;
    // Index 0 is the front. Erasing first keeps the window in the list only once.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), window), m_order.end());
    m_order.insert(m_order.begin(), window);
    // Child windows stay above their parent.
    for (PWindow* child : window->GetChildWindows())
        if (child->IsVisible())
            BringToFront(child);
}

std::vector<PWindow*> PApplication::GetOrderedWindows() const
{
    std::vector<PWindow*> visible;
    for (PWindow* w : m_order)
        if (w->IsVisible())
            visible.push_back(w);
    return visible;
}

// The new key window is stored before the former one's delegate and observers are told, so they
// already see the new state. hold keeps the former window alive through both calls. A null window
// just takes the key state away.
void PApplication::SetKeyWindow(PWindow* window)
{
    if (window == m_keyWindow)
        return;
    PWindow* former = m_keyWindow;
    PRef<PWindow> hold;
    hold.Set(former);
    m_keyWindow = window;
    if (former && former->GetDelegate())
        former->GetDelegate()->WindowDidResignKey(former);
    if (former)
        PNotificationCenter::GetDefault().Post(PWindowDidResignKeyNotification, former);
    // The resigning window's delegate may have moved the key state on.
    if (m_keyWindow == window && window && window->GetDelegate())
        window->GetDelegate()->WindowDidBecomeKey(window);
}

namespace {
// Membership is tested first and by pointer alone, so a window that is no longer registered is not
// dereferenced.
bool PApplicationCanTakeKey(const std::vector<PWindow*>& open, PWindow* window)
{
    return window && std::find(open.begin(), open.end(), window) != open.end() && !window->IsClosed() &&
           window->IsVisible() && !window->IsMiniaturized() && window->CanBecomeKeyWindow();
}
} // namespace

// The parent has first claim, then the visible windows from front to back. When none qualifies,
// the key state stays as it is.
void PApplication::MakeKeyAfterClosing(PWindow* parent)
{
    if (PApplicationCanTakeKey(m_windows, parent)) {
        parent->MakeKeyWindow();
        return;
    }
    for (PWindow* window : GetOrderedWindows())
        if (PApplicationCanTakeKey(m_windows, window)) {
            window->MakeKeyWindow();
            return;
        }
}

void PApplication::SetActive(bool active)
{
    if (active == m_active)
        return;
    PNotificationCenter& center = PNotificationCenter::GetDefault();
    center.Post(active ? PApplicationWillBecomeActiveNotification : PApplicationWillResignActiveNotification,
                nullptr);
    // Changed between the two posts: observers of the "will" notification still find the old
    // state, those of the "did" notification the new one.
    m_active = active;
    center.Post(active ? PApplicationDidBecomeActiveNotification : PApplicationDidResignActiveNotification,
                nullptr);
}

PModalSession* PApplication::BeginModalSession(PWindow* window)
{
    PModalSession* session = PRunLoopGetMain().BeginModalSession(window);
    if (session)
        m_sessions.push_back(session);
    return session;
}

void PApplication::EndModalSession(PModalSession* session)
{
    // Only a session still on the stack is ended, so ending one twice does nothing the second
    // time. It need not be the innermost.
    auto it = std::find(m_sessions.begin(), m_sessions.end(), session);
    if (it == m_sessions.end())
        return;
    m_sessions.erase(it);
    PRunLoopGetMain().EndModalSession(session);
}

PWindow* PApplication::GetModalWindow() const
{
    return PRunLoopGetMain().GetModalWindow();
}

PModalSession* PApplication::GetInnermostModalSession() const
{
    return m_sessions.empty() ? nullptr : m_sessions.back();
}

// Returns PModalResponseContinue at once if no session could be begun; a run that did start never
// returns that value.
int PApplication::RunModalForWindow(PWindow* window)
{
    PModalSession* session = BeginModalSession(window);
    if (!session)
        return PModalResponseContinue;
    PRunLoop& loop = PRunLoopGetMain();
    PRef<PWindow> hold;
    hold.Set(window);
    int code;
    // A window closed under the run would leave nothing to stop it.
    while ((code = loop.RunModalSession(session)) == PModalResponseContinue) {
        // Tested only after the session has been asked, so a result already given wins over the
        // abort.
        if (window && window->IsClosed()) {
            code = PModalResponseAbort;
            break;
        }
        loop.RunOnce(-1);
    }
    EndModalSession(session);
    return code;
}

void PApplication::StopModalWithCode(int code)
{
    // Just the innermost session is stopped; outer ones go on, and without a session the call does
    // nothing.
    if (PModalSession* session = GetInnermostModalSession())
        PRunLoopGetMain().StopModalSession(session, code);
}

namespace {

struct GlobalMonitor : public PObject {
    GlobalMonitor(uint64_t mask, PEventMonitorHandler* handler) : mask(mask), handler(handler) {}
    uint64_t mask;
    // A plain pointer that is not retained here: the handler must outlive the monitor's
    // registration.
    PEventMonitorHandler* handler;
    bool removed = false;
};

} // namespace

PObject* PApplication::AddGlobalEventMonitor(uint64_t mask, PEventMonitorHandler* handler)
{
    if (!handler)
        return nullptr;
    auto* monitor = new GlobalMonitor(mask, handler);
    monitor->Retain(); // the list's reference; the other is the caller's
    m_globalMonitors.push_back(monitor);
    return monitor;
}

void PApplication::RemoveGlobalEventMonitor(PObject* monitor)
{
    for (size_t i = 0; i < m_globalMonitors.size(); ++i) {
        if (m_globalMonitors[i] == monitor) {
            // Set before the list's reference goes, because a delivery under way may still hold
            // this monitor in its copy of the list. The caller's own reference is left alone.
            static_cast<GlobalMonitor*>(monitor)->removed = true;
            m_globalMonitors.erase(m_globalMonitors.begin() + long(i));
            monitor->Release();
            return;
        }
    }
}

void PApplication::UserEventInOtherApplication(PEvent* event)
{
    if (!event)
        return;
    // The list as it stands now; a monitor removed on the way is skipped.
    std::vector<PRef<GlobalMonitor>> chain;
    // Handlers may add or remove monitors while the event is delivered without disturbing the loop
    // below. A monitor added meanwhile does not get this event.
    for (PObject* monitor : m_globalMonitors) {
        chain.emplace_back();
        chain.back().Set(static_cast<GlobalMonitor*>(monitor));
    }
    PRef<PEvent> keep;
    keep.Set(event);
    for (const PRef<GlobalMonitor>& monitor : chain)
        if (!monitor->removed && (monitor->mask & PEventMaskOf(event->GetType())))
            monitor->handler->HandleEvent(event);
}

// Returns to the starting state by setting the fields directly, so no delegate or observer hears
// of it. Monitors are marked as removed for the sake of a delivery in progress, as in
// RemoveGlobalEventMonitor.
void PApplication::Reset()
{
    for (PObject* monitor : m_globalMonitors) {
        static_cast<GlobalMonitor*>(monitor)->removed = true;
        monitor->Release();
    }
    m_globalMonitors.clear();
    m_windows.clear();
    m_order.clear();
    m_sessions.clear();
    m_keyWindow = nullptr;
    m_currentEvent = nullptr;
    m_mouse = PPoint{};
    m_pressedButtons = 0;
    m_active = true;
}
