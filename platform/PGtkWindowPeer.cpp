#include "platform/PGtkWindowPeer.h"

#include <cmath>

#include "platform/PCairoPrivate.h"
#include "platform/PGtkBackend.h"
#include "platform/PView.h"

namespace {

constexpr const char* kPGtkPeerKey = "duveziz-p-window-peer";
// Configure reports that may still describe the geometry from before a
// request: the window system answers requests in order, so a report that
// matches comes within a few.
constexpr int kPGtkStaleReports = 3;

} // namespace

PGtkWindowPeer::PGtkWindowPeer(PGtkBackend* backend, PWindow* window)
    : m_backend(backend), m_window(window), m_widget(gtk_window_new(GTK_WINDOW_TOPLEVEL))
{
    g_object_ref_sink(m_widget);
    g_object_set_data(G_OBJECT(m_widget), kPGtkPeerKey, this);
    // Moves place the client area, the content rectangle, whatever frame
    // the window manager draws around it.
    gtk_window_set_gravity(GTK_WINDOW(m_widget), GDK_GRAVITY_STATIC);
    g_signal_connect(m_widget, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(m_widget, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(m_widget, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(m_widget, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(m_widget, "window-state-event", G_CALLBACK(OnState), this);
    // The views draw the whole client area; the pointer's events reach
    // them through the run loop.
    gtk_widget_set_app_paintable(m_widget, TRUE);
    g_signal_connect(m_widget, "draw", G_CALLBACK(OnDraw), this);
    gtk_widget_add_events(m_widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                        GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    gtk_widget_realize(m_widget);
    // Its input events reach the run loop's funnel as the P window's.
    backend->AttachWindow(gtk_widget_get_window(m_widget), window);
    WindowChanged(window, PWindowChangeFrame | PWindowChangeTitle | PWindowChangeLevel | PWindowChangeStyle |
                              PWindowChangeChildren | PWindowChangeVisible);
}

PGtkWindowPeer::~PGtkWindowPeer()
{
    g_signal_handlers_disconnect_by_data(m_widget, this);
    g_object_set_data(G_OBJECT(m_widget), kPGtkPeerKey, nullptr);
    // GDK may still hold events of the window: they must not name the P
    // window once it is gone.
    m_backend->AttachWindow(gtk_widget_get_window(m_widget), nullptr);
    gtk_widget_destroy(m_widget);
    g_object_unref(m_widget);
    PGCRelease(m_backing);
}

PGtkWindowPeer* PGtkWindowPeer::Of(const PWindow* window)
{
    return window ? dynamic_cast<PGtkWindowPeer*>(window->GetPeer()) : nullptr;
}

PWindow* PGtkWindowPeer::WindowOf(GtkWindow* window)
{
    if (!window)
        return nullptr;
    auto* peer = static_cast<PGtkWindowPeer*>(g_object_get_data(G_OBJECT(window), kPGtkPeerKey));
    return peer ? peer->m_window : nullptr;
}

void PGtkWindowPeer::WindowChanged(PWindow* window, unsigned changes)
{
    GtkWindow* const gtk = GTK_WINDOW(m_widget);
    if (changes & PWindowChangeStyle)
        ApplyStyle();
    // The size request follows the style too (see ApplyFrame).
    if (changes & (PWindowChangeFrame | PWindowChangeStyle))
        ApplyFrame();
    if (changes & PWindowChangeTitle)
        gtk_window_set_title(gtk, window->GetTitle().c_str());
    if (changes & PWindowChangeLevel) {
        m_keepAbove = window->GetLevel() > PWindowLevelNormal;
        gtk_window_set_keep_above(gtk, m_keepAbove);
    }
    if (changes & PWindowChangeChildren)
        ApplyParent();
    if (changes & PWindowChangeMiniaturized) {
        if (window->IsMiniaturized())
            gtk_window_iconify(gtk);
        else
            gtk_window_deiconify(gtk);
    }
    if (changes & (PWindowChangeVisible | PWindowChangeClosed)) {
        if (window->IsVisible() && !window->IsClosed()) {
            // Windows that never become key (tips, borderless ones) take no
            // focus from the window system either.
            gtk_window_set_accept_focus(gtk, window->CanBecomeKeyWindow());
            gtk_widget_show(m_widget);
            if (window->IsKeyWindow())
                gtk_window_present(gtk);
        } else {
            gtk_widget_hide(m_widget);
        }
    }
    if ((changes & PWindowChangeKey) && window->IsKeyWindow() && window->IsVisible())
        gtk_window_present(gtk);
    // A window that ignores the mouse lets presses through to what lies
    // below it.
    if (changes & (PWindowChangeIgnoresMouse | PWindowChangeVisible)) {
        if (window->IgnoresMouseEvents()) {
            cairo_region_t* none = cairo_region_create();
            gtk_widget_input_shape_combine_region(m_widget, none);
            cairo_region_destroy(none);
        } else {
            gtk_widget_input_shape_combine_region(m_widget, nullptr);
        }
    }
    if (changes & (PWindowChangeContent | PWindowChangeToolbar | PWindowChangeFrame))
        gtk_widget_queue_draw(m_widget);
}

void PGtkWindowPeer::ViewChanged(PView* view, unsigned changes)
{
    if (changes & (PViewChangeDisplay | PViewChangeDisplayNow)) {
        const PRect dirty = (changes & PViewChangeDisplayNow) ? view->GetBounds() : view->GetDirtyRect();
        QueueDraw(view->ConvertRectToView(dirty, nullptr));
    }
    // Drawn before returning: GDK draws what is invalid now, unless a
    // frame is being drawn already.
    if ((changes & PViewChangeDisplayNow) && gtk_widget_get_mapped(m_widget)) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(gtk_widget_get_window(m_widget), FALSE);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    // Moves, scrolling and showing change what lies where: the whole
    // window again.
    if (changes & (PViewChangeFrame | PViewChangeHidden | PViewChangeHierarchy | PViewChangeBounds |
                   PViewChangeScrollRect | PViewChangeEnabled | PViewChangeOpaque))
        gtk_widget_queue_draw(m_widget);
}

void PGtkWindowPeer::QueueDraw(PRect rect)
{
    rect = PRectStandardize(rect);
    const double height = m_window->GetContentRect().size.height;
    const int left = int(std::floor(rect.origin.x));
    const int top = int(std::floor(height - (rect.origin.y + rect.size.height)));
    const int right = int(std::ceil(rect.origin.x + rect.size.width));
    const int bottom = int(std::ceil(height - rect.origin.y));
    if (right > left && bottom > top)
        gtk_widget_queue_draw_area(m_widget, left, top, right - left, bottom - top);
}

void PGtkWindowPeer::Draw(cairo_t* cr)
{
    const PRect content = m_window->GetContentRect();
    const double scale = m_window->GetBackingScaleFactor();
    const int width = int(std::lround(content.size.width * scale));
    const int height = int(std::lround(content.size.height * scale));
    if (width <= 0 || height <= 0)
        return;
    if (!m_backing || PGCBitmapContextGetWidth(m_backing) != width ||
        PGCBitmapContextGetHeight(m_backing) != height) {
        PGCRelease(m_backing);
        m_backing = PGCCreateBitmapContext(nullptr, width, height, 0);
        if (!m_backing)
            return;
    }
    // Cairo's clip in the client area (points, y down) as window
    // coordinates (y up).
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const PRect dirty = PRectIntersection(PRectMake(x1, content.size.height - y2, x2 - x1, y2 - y1),
                                          PRectMake(0, 0, content.size.width, content.size.height));
    if (!(dirty.size.width > 0) || !(dirty.size.height > 0))
        return;
    PGC* const gc = m_backing;
    PGCSaveGState(gc);
    PGCScaleCTM(gc, scale, scale);
    PGCClipToRect(gc, dirty);
    double rgba[4];
    m_window->GetBackgroundColor(rgba);
    PGCClearRect(gc, dirty);
    PGCSetFillColor(gc, rgba[0], rgba[1], rgba[2], rgba[3]);
    PGCFillRect(gc, dirty);
    PGCRestoreGState(gc);
    if (PView* view = m_window->GetContentView()) {
        PRef<PView> hold;
        hold.Set(view);
        const PRect frame = view->GetFrame();
        PGCSaveGState(gc);
        PGCTranslateCTM(gc, frame.origin.x * scale, frame.origin.y * scale);
        PGCConcatCTM(gc, view->GetDrawingTransform(scale));
        view->DisplayRectInContext(view->ConvertRectFromView(dirty, nullptr), gc);
        PGCRestoreGState(gc);
    }
    PGCFlush(gc);
    cairo_surface_t* const surface = PGCGetCairoSurface(gc);
    cairo_save(cr);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    ++m_draws;
}

void PGtkWindowPeer::ApplyFrame()
{
    int x, y, width, height;
    m_backend->PointsToGdk(m_window->GetContentRect(), &x, &y, &width, &height);
    m_requested = GdkRectangle{x, y, width, height};
    m_staleReports = kPGtkStaleReports;
    gtk_window_move(GTK_WINDOW(m_widget), x, y);
    // GTK sizes a window that is not resizable by its size request alone
    // (an empty one 200 x 200): it asks for the content size then. A
    // resizable one keeps no request, so that the user may shrink it.
    const bool resizable = (m_window->GetStyleMask() & PWindowStyleResizable) != 0;
    gtk_widget_set_size_request(m_widget, resizable ? -1 : (width > 0 ? width : 1),
                                resizable ? -1 : (height > 0 ? height : 1));
    gtk_window_resize(GTK_WINDOW(m_widget), width > 0 ? width : 1, height > 0 ? height : 1);
}

void PGtkWindowPeer::ApplyStyle()
{
    const unsigned style = m_window->GetStyleMask();
    GtkWindow* const gtk = GTK_WINDOW(m_widget);
    gtk_window_set_decorated(gtk, (style & PWindowStyleTitled) != 0);
    gtk_window_set_deletable(gtk, (style & PWindowStyleClosable) != 0);
    gtk_window_set_resizable(gtk, (style & PWindowStyleResizable) != 0);
    gtk_window_set_type_hint(gtk, (style & PWindowStyleUtility) ? GDK_WINDOW_TYPE_HINT_UTILITY
                                                                 : GDK_WINDOW_TYPE_HINT_NORMAL);
}

void PGtkWindowPeer::ApplyParent()
{
    const PGtkWindowPeer* parent = Of(m_window->GetParentWindow());
    gtk_window_set_transient_for(GTK_WINDOW(m_widget), parent ? parent->GetGtkWindow() : nullptr);
}

gboolean PGtkWindowPeer::OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    // The P window decides; closing it may destroy this peer, so nothing
    // of it is touched afterwards.
    static_cast<PGtkWindowPeer*>(data)->m_window->UserClickedCloseBox();
    return TRUE;
}

gboolean PGtkWindowPeer::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    PGtkWindowPeer* const peer = static_cast<PGtkWindowPeer*>(data);
    const GdkRectangle reported{event->x, event->y, event->width, event->height};
    if (peer->m_staleReports > 0) {
        const GdkRectangle& asked = peer->m_requested;
        if (reported.x == asked.x && reported.y == asked.y && reported.width == asked.width &&
            reported.height == asked.height) {
            peer->m_staleReports = 0;
            return FALSE;
        }
        --peer->m_staleReports;
        return FALSE;
    }
    PWindow* const window = peer->m_window;
    const PRect content = peer->m_backend->GdkToPoints(reported.x, reported.y, reported.width, reported.height);
    const PRect frame = window->FrameRectForContentRect(content);
    const PRect now = window->GetFrame();
    if (frame.origin.x != now.origin.x || frame.origin.y != now.origin.y || frame.size.width != now.size.width ||
        frame.size.height != now.size.height) {
        window->UserResized(frame);
    }
    return FALSE;
}

gboolean PGtkWindowPeer::OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    static_cast<PGtkWindowPeer*>(data)->Draw(cr);
    return TRUE;
}

gboolean PGtkWindowPeer::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data)
{
    static_cast<PGtkWindowPeer*>(data)->m_window->UserFocused(true);
    return FALSE;
}

gboolean PGtkWindowPeer::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data)
{
    static_cast<PGtkWindowPeer*>(data)->m_window->UserFocused(false);
    return FALSE;
}

gboolean PGtkWindowPeer::OnState(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    PWindow* const window = static_cast<PGtkWindowPeer*>(data)->m_window;
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
        const bool iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        if (iconified != window->IsMiniaturized())
            window->UserMiniaturized(iconified);
    }
    return FALSE;
}
