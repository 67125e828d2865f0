#include "platform/gtk/PGtkBackend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtk/gtk.h>
#include <new>
#include <vector>

#include "platform/windows/PApplication.h"
#include "platform/files/PFilePanel.h"
#include "platform/gtk/PGtkEvents.h"
#include "platform/gtk/PGtkKeys.h"
#include "platform/gtk/PGtkPasteboard.h"
#include "platform/gtk/PGtkPrintPanel.h"
#include "platform/gtk/PGtkRunLoop.h"
#include "platform/gtk/PGtkWindowPeer.h"

namespace {

std::atomic<PGtkBackend*> gPGtkBackendLive{nullptr};
constexpr int kPGtkOpenAttempts = 10;
constexpr gulong kPGtkOpenRetryMicroseconds = 100000;

PBackend* PGtkToolkitCreateBackend(const PClock* clock) { return PGtkBackend::Create(clock); }

void PGtkToolkitUseLightTheme()
{
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

const PToolkit kPGtkToolkit = {PGtkToolkitCreateBackend, PGtkToolkitUseLightTheme};

} // namespace

// A program that links the GTK backend links this object (a link option of
// the library, platform/CMakeLists.txt), and so runs on GTK.
extern "C" const bool PGtkToolkitRegistered = (PToolkitRegister(&kPGtkToolkit), true);

struct PGtkBackend::Glue {
    static void HandleEvent(GdkEvent* event, gpointer data)
    {
        PGtkBackend* const backend = static_cast<PGtkBackend*>(data);
        PGtkKeyboardHandleEvent(event);
        PEventType type;
        PWindow* owner = PGtkEventOwner(event);
        // Only windows that are still open take input.
        if (owner) {
            const PItems<PWindow*> open = PApplication::Get().GetWindows();
            if (std::find(open.begin(), open.end(), owner) == open.end())
                owner = nullptr;
        }
        if (owner && PGtkEventTypeOf(event, &type)) {
            PEvent* queued;
            if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
                // Typing belongs to the key window. The window system's
                // focus may stay on another window of ours that could be key
                // (a panel made key by a click, without a window manager, or
                // under one that keeps the focus where it was), which would
                // take the typing instead. Chords with Control or Alt stay
                // with the focused window, whose menus answer them; windows
                // that are never key (menus, lists) keep their keys.
                PWindow* key = PApplication::Get().GetKeyWindow();
                const bool chord = (event->key.state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0;
                if (!chord && key && key != owner && owner->CanBecomeKeyWindow() && key->GetBackend() == backend &&
                    key->IsVisible() && !key->IsClosed()) {
                    const PItems<PWindow*> open = PApplication::Get().GetWindows();
                    if (std::find(open.begin(), open.end(), key) != open.end())
                        owner = key;
                }
                queued = PGtkCreateKeyEvent(event, owner);
            } else {
                PGtkNoteModifierState(event);
                PApplication& application = PApplication::Get();
                application.SetPressedMouseButtons(
                    PGtkPressedButtonsAfter(event, application.GetPressedMouseButtons()));
                double x, y;
                if (gdk_event_get_root_coords(event, &x, &y))
                    application.SetMouseLocation(backend->GdkToPoints(x, y));
                queued = PGtkCreateMouseEvent(event, owner, type);
            }
            if (queued) {
                backend->m_runLoop->QueueEvent(queued);
                queued->Release();
            }
            return;
        }
        gtk_main_do_event(event);
    }

    static void PassToGtk(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

    static void MonitorsChanged(gpointer data)
    {
        PGtkBackend* const backend = static_cast<PGtkBackend*>(data);
        backend->ReloadScreens();
        // The windows on this backend find their screen and scale again.
        // A copy: a window may close on the way.
        const PItems<PWindow*> open = PApplication::Get().GetWindows();
        const std::vector<PWindow*> windows(open.begin(), open.end());
        for (PWindow* window : windows)
            if (window->GetBackend() == backend)
                window->ScreensChanged();
    }
    static void MonitorAdded(GdkDisplay*, GdkMonitor*, gpointer data) { MonitorsChanged(data); }
    static gboolean ResignIfNoFocus(gpointer data)
    {
        PGtkBackend* const backend = static_cast<PGtkBackend*>(data);
        backend->m_resignSource = 0;
        if (backend->m_focusedPeers.empty())
            PApplication::Get().SetActive(false);
        return G_SOURCE_REMOVE;
    }
    static void ScreenChanged(GdkScreen*, gpointer data) { MonitorsChanged(data); }
};

PGtkBackend* PGtkBackend::Create(const PClock* clock)
{
    PGtkBackend* expected = nullptr;
    // Claim the slot first, so that two threads never both initialise.
    PGtkBackend* const claim = reinterpret_cast<PGtkBackend*>(uintptr_t(1));
    if (!gPGtkBackendLive.compare_exchange_strong(expected, claim))
        return nullptr;
    // Once: GDK keeps its own copy of the list and drops the one before.
    static const bool allowed = (gdk_set_allowed_backends("x11"), true);
    (void)allowed;
    // A busy server may refuse a connection for a moment: a few tries,
    // when there is a display to try.
    bool opened = gtk_init_check(nullptr, nullptr) && gdk_display_get_default();
    for (int attempt = 0; !opened && g_getenv("DISPLAY") && attempt < kPGtkOpenAttempts; ++attempt) {
        g_usleep(kPGtkOpenRetryMicroseconds);
        opened = gtk_init_check(nullptr, nullptr) && gdk_display_get_default();
    }
    if (!opened) {
        gPGtkBackendLive.store(nullptr);
        return nullptr;
    }
    PGtkBackend* const backend = new (std::nothrow) PGtkBackend(clock);
    gPGtkBackendLive.store(backend);
    return backend;
}

PGtkBackend::PGtkBackend(const PClock* clock) : m_runLoop(new PGtkRunLoop(clock))
{
    GdkDisplay* const display = gdk_display_get_default();
    g_signal_connect(display, "monitor-added", G_CALLBACK(Glue::MonitorAdded), this);
    g_signal_connect(display, "monitor-removed", G_CALLBACK(Glue::MonitorAdded), this);
    // Geometry and scale changes of a monitor that stays.
    g_signal_connect(gdk_display_get_default_screen(display), "monitors-changed", G_CALLBACK(Glue::ScreenChanged),
                     this);
    ReloadScreens();
    // The general pasteboard is the display's CLIPBOARD selection.
    m_clipboard = PGtkPasteboard::Create();
    // Keys on the server's layout; the events delivered to their windows.
    PGtkKeyboardStart(display);
    m_runLoop->SetEventTarget(PApplicationEventTarget());
    gdk_event_handler_set(Glue::HandleEvent, this, nullptr);
}

PGtkBackend::~PGtkBackend()
{
    // GTK's own handler again; the display stays open for a later backend.
    gdk_event_handler_set(Glue::PassToGtk, nullptr, nullptr);
    if (m_resignSource)
        g_source_remove(m_resignSource);
    PGtkKeyboardStop();
    GdkDisplay* const display = gdk_display_get_default();
    g_signal_handlers_disconnect_by_data(display, this);
    g_signal_handlers_disconnect_by_data(gdk_display_get_default_screen(display), this);
    for (unsigned long i = 0; i < m_screenCount; ++i)
        m_screens[i]->Release();
    if (m_clipboard)
        m_clipboard->Release();
    m_runLoop->Release();
    gPGtkBackendLive.store(nullptr);
}

bool PGtkBackend::HasCapability(PCapability capability) const
{
    switch (capability) {
    case PCapability::OffscreenSurfaces:
    case PCapability::Display:
        return true;
    case PCapability::Screens:
        return m_screenCount > 0;
    case PCapability::Printing:
        return true; // the print dialog (PGtkPrintPanel)
    case PCapability::Clipboard:
        return m_clipboard != nullptr;
    default:
        return false;
    }
}

PScreen* PGtkBackend::GetScreen(unsigned long index) const
{
    return index < m_screenCount ? m_screens[index] : nullptr;
}

PRunLoop* PGtkBackend::GetRunLoop() const
{
    return m_runLoop;
}

PPasteboard* PGtkBackend::GetGeneralPasteboard() const
{
    return m_clipboard ? m_clipboard : PBitmapBackend::GetGeneralPasteboard();
}

void PGtkBackend::ReloadScreens()
{
    for (unsigned long i = 0; i < m_screenCount; ++i)
        m_screens[i]->Release();
    m_screenCount = 0;
    GdkDisplay* const display = gdk_display_get_default();
    if (!display)
        return;
    const int count = gdk_display_get_n_monitors(display);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (!primary && count > 0)
        primary = gdk_display_get_monitor(display, 0);
    if (!primary)
        return;
    GdkRectangle origin;
    gdk_monitor_get_geometry(primary, &origin);
    m_primaryLeft = origin.x;
    m_primaryBottom = origin.y + origin.height;
    // GDK's y grows downwards from the top-left corner of the whole screen.
    auto convert = [&origin](const GdkRectangle& r) {
        return PRectMake(r.x - origin.x, double(origin.y + origin.height) - double(r.y + r.height), r.width,
                         r.height);
    };
    auto add = [&](GdkMonitor* monitor) {
        if (m_screenCount >= PGtkBackendMaxScreens)
            return;
        GdkRectangle frame, workarea;
        gdk_monitor_get_geometry(monitor, &frame);
        gdk_monitor_get_workarea(monitor, &workarea);
        PScreen* const screen =
            new (std::nothrow) PScreen(convert(frame), convert(workarea), gdk_monitor_get_scale_factor(monitor));
        if (screen)
            m_screens[m_screenCount++] = screen;
    };
    add(primary);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* const monitor = gdk_display_get_monitor(display, i);
        if (monitor && monitor != primary)
            add(monitor);
    }
}

void PGtkBackend::WindowFocusChanged(const void* peer, bool focused)
{
    const auto it = std::find(m_focusedPeers.begin(), m_focusedPeers.end(), peer);
    if (focused) {
        if (it == m_focusedPeers.end())
            m_focusedPeers.push_back(peer);
        PApplication::Get().SetActive(true);
        return;
    }
    if (it == m_focusedPeers.end())
        return;
    m_focusedPeers.erase(it);
    if (m_focusedPeers.empty() && !m_resignSource)
        m_resignSource =
            g_timeout_add_full(G_PRIORITY_LOW, PGtkBackendResignDelayMs, Glue::ResignIfNoFocus, this, nullptr);
}

void PGtkBackend::AttachWindow(GdkWindow* window, PWindow* owner)
{
    PGtkAttachWindow(window, owner);
}

void PGtkBackend::PointsToGdk(PRect rect, int* x, int* y, int* width, int* height) const
{
    rect = PRectStandardize(rect);
    *x = int(std::lround(rect.origin.x)) + m_primaryLeft;
    *y = m_primaryBottom - int(std::lround(rect.origin.y + rect.size.height));
    *width = int(std::lround(rect.size.width));
    *height = int(std::lround(rect.size.height));
}

PPoint PGtkBackend::GdkToPoints(double x, double y) const
{
    return PPointMake(x - m_primaryLeft, double(m_primaryBottom) - y);
}

PRect PGtkBackend::GdkToPoints(int x, int y, int width, int height) const
{
    return PRectMake(double(x) - m_primaryLeft, double(m_primaryBottom) - (double(y) + height), width, height);
}

PTextInputContextPeer* PGtkBackend::CreateTextInputContextPeer()
{
    return PGtkCreateTextInputPeer();
}

PWindowPeer* PGtkBackend::CreateWindowPeer(PWindow* window)
{
    return window ? new (std::nothrow) PGtkWindowPeer(this, window) : nullptr;
}

bool PGtkBackend::RunFilePanel(PFilePanel& panel, PWindow* parent, PFilePanelResponse& response)
{
    response = PGtkRunFilePanel(panel, parent);
    return true;
}

PPrintPanel* PGtkBackend::CreatePrintPanel()
{
    return PGtkPrintPanelCreate();
}
