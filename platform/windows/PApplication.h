#pragma once

#include <cstdint>
#include <vector>

#include "platform/drawing/PGeometry.h"
#include "platform/core/PItems.h"

class PEvent;
class PEventMonitorHandler;
class PObject;
class PModalSession;
class PRunLoopEventTarget;
class PWindow;

// Posted on the default notification centre with a null object.
extern const char* const PApplicationWillBecomeActiveNotification;
extern const char* const PApplicationDidBecomeActiveNotification;
extern const char* const PApplicationWillResignActiveNotification;
extern const char* const PApplicationDidResignActiveNotification;

// The application's side of the window system: its windows, the key
// window, the active state, the current event, the pointer and the modal
// sessions on the main loop. One per process, main thread only.
class PApplication {
public:
    static PApplication& Get();

    // Windows register themselves while they exist and are not closed.
    void AddWindow(PWindow* window);
    void RemoveWindow(PWindow* window);
    // The run changes with the next window added or removed: a caller
    // that may open or close windows on the way walks a copy.
    PItems<PWindow*> GetWindows() const { return m_windows; }
    // Ordered front to back among the visible ones.
    void BringToFront(PWindow* window);
    std::vector<PWindow*> GetOrderedWindows() const;

    PWindow* GetKeyWindow() const { return m_keyWindow; }
    // Tells the former and the new key window (delegates first resign,
    // then become); null leaves no key window.
    void SetKeyWindow(PWindow* window);
    // After the key window closed: the parent it had when it can become
    // key, else the frontmost open window that can (visible, not
    // miniaturised); none leaves no key window.
    void MakeKeyAfterClosing(PWindow* parent);

    bool IsActive() const { return m_active; }
    // Posts the will and did notifications of the change.
    void SetActive(bool active);

    // The event being handled (not retained); null between events.
    PEvent* GetCurrentEvent() const { return m_currentEvent; }
    void SetCurrentEvent(PEvent* event) { m_currentEvent = event; }

    // The pointer in screen points (y up).
    PPoint GetMouseLocation() const { return m_mouse; }
    void SetMouseLocation(PPoint location) { m_mouse = location; }
    // The mouse buttons held down: bit 0 left, bit 1 right, bit 2 middle.
    unsigned GetPressedMouseButtons() const { return m_pressedButtons; }
    void SetPressedMouseButtons(unsigned buttons) { m_pressedButtons = buttons; }

    // Modal sessions on the main loop.
    PModalSession* BeginModalSession(PWindow* window);
    void EndModalSession(PModalSession* session);
    // The innermost modal session's window; null without one.
    PWindow* GetModalWindow() const;
    // Ends the innermost session's run with the code.
    void StopModalWithCode(int code);
    PModalSession* GetInnermostModalSession() const;
    // Runs a session for the window until StopModalWithCode, or until the
    // window closes (PModalResponseAbort); returns the code. The loop waits
    // for work between turns.
    int RunModalForWindow(PWindow* window);

    // Monitors of the events that other applications receive: they see
    // the event and cannot change or stop it. The caller owns the handle's
    // reference; null for a null handler.
    PObject* AddGlobalEventMonitor(uint64_t mask, PEventMonitorHandler* handler);
    void RemoveGlobalEventMonitor(PObject* monitor);
    // The backend's entry: an event went to another application.
    void UserEventInOtherApplication(PEvent* event);

    // Back to the starting state (tests): no windows, not active.
    void Reset();

private:
    std::vector<PWindow*> m_windows; // not retained
    std::vector<PWindow*> m_order;   // front first
    std::vector<PModalSession*> m_sessions;
    PWindow* m_keyWindow = nullptr;
    PEvent* m_currentEvent = nullptr;
    PPoint m_mouse{};
    unsigned m_pressedButtons = 0;
    bool m_active = true;
    std::vector<PObject*> m_globalMonitors; // one reference each
};

// Delivers the toolkit's events to their windows: keys (key equivalents
// first), and the mouse through PWindow::SendMouseEvent; the current event
// is set meanwhile. Events for a window gone meanwhile are dropped. The
// backend's run loop takes it as its event target.
PRunLoopEventTarget* PApplicationEventTarget();

