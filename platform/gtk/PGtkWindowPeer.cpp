#include "platform/gtk/PGtkWindowPeer.h"

#include <cmath>
#include <cstring>

#include "platform/drawing/PCairoPrivate.h"
#include "platform/windows/PDragging.h"
#include "platform/windows/PPasteboard.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkEvents.h"
#include "platform/windows/PView.h"

namespace {

constexpr const char* kPGtkPeerKey = "duveziz-p-window-peer";
// Configure reports that may still describe the geometry from before a
// request: the window system answers requests in order, so a report that
// matches comes within a few.
constexpr int kPGtkStaleReports = 3;

} // namespace

PGtkWindowPeer::PGtkWindowPeer(PGtkBackend* backend, PWindow* window) : m_backend(backend), m_window(window)
{
    Build(WantsOwnTitleBar());
    WindowChanged(window, PWindowChangeFrame | PWindowChangeTitle | PWindowChangeLevel | PWindowChangeStyle |
                              PWindowChangeChildren | PWindowChangeVisible);
}

PGtkWindowPeer::~PGtkWindowPeer()
{
    Teardown();
    PGCRelease(m_backing);
    PGCRelease(m_barBacking);
}

namespace {

constexpr GdkEventMask kPGtkPointerEvents =
    GdkEventMask(GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
                 GDK_SMOOTH_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);

// The theme's title bars are taller than ours and its decorations add
// shadows and resize borders around the window: the band and the content
// fill the window as the frame says.
constexpr const char* kPGtkTitleBarCss =
    "window.duveziz-own-title-bar decoration { margin: 0; padding: 0; border-width: 0; box-shadow: none; }"
    ".duveziz-own-title-bar .titlebar { min-height: 0; padding: 0; margin: 0; border-width: 0; }"
    ".duveziz-window-button { min-height: 0; min-width: 0; padding: 2px; margin: 0 1px; }";

GtkCssProvider* PGtkTitleBarStyle()
{
    static GtkCssProvider* provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kPGtkTitleBarCss, -1, nullptr);
        return css;
    }();
    return provider;
}

void PGtkStyleWidget(GtkWidget* widget, const char* styleClass)
{
    GtkStyleContext* const context = gtk_widget_get_style_context(widget);
    gtk_style_context_add_class(context, styleClass);
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(PGtkTitleBarStyle()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace

bool PGtkWindowPeer::WantsOwnTitleBar() const
{
    return !m_window->GetTitleBarViews().empty() && BandHeight() > 0;
}

double PGtkWindowPeer::BandHeight() const
{
    return m_window->GetFrame().size.height - m_window->GetContentRect().size.height;
}

namespace {

// Files dropped from another program (XDND, "text/uri-list") reach the
// window's content view as a drag of file URLs, the way a drag within the
// program does.
void PGtkOnDragDataReceived(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint, guint,
                            gpointer user)
{
    PWindow* window = static_cast<PWindow*>(user);
    PView* view = window ? window->GetContentView() : nullptr;
    gchar** uris = data ? gtk_selection_data_get_uris(data) : nullptr;
    if (!view || !uris) {
        g_strfreev(uris);
        return;
    }
    PRef<PPasteboard> board = PRef<PPasteboard>::Adopt(new PPasteboard("drag"));
    size_t count = 0;
    for (gchar** uri = uris; *uri; ++uri)
        board->PutItemFlavor(++count, kPPasteboardTypeFileURL, *uri, std::strlen(*uri));
    g_strfreev(uris);
    if (count == 0)
        return;
    const double height = window->GetContentRect().size.height;
    PRef<PDraggingInfo> info =
        PRef<PDraggingInfo>::Adopt(new PDraggingInfo(board.Get(), window, PPointMake(x, height - y), false));
    if (view->DraggingEntered(info.Get()) != 0)
        view->PerformDragOperation(info.Get());
}

} // namespace

void PGtkWindowPeer::Build(bool ownTitleBar)
{
    m_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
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
    gtk_widget_add_events(m_widget, kPGtkPointerEvents);
    if (!ownTitleBar) {
        // The views draw the whole client area; the pointer's events reach
        // them through the run loop.
        gtk_widget_set_app_paintable(m_widget, TRUE);
        g_signal_connect(m_widget, "draw", G_CALLBACK(OnDraw), this);
    } else {
        PGtkStyleWidget(m_widget, "duveziz-own-title-bar");
        // The band draws the title-bar views; the window buttons lie over
        // its left end, where the views leave room for them.
        m_bar = gtk_drawing_area_new();
        gtk_widget_set_size_request(m_bar, -1, int(std::lround(BandHeight())));
        gtk_widget_add_events(m_bar, kPGtkPointerEvents);
        g_signal_connect(m_bar, "draw", G_CALLBACK(OnDrawBar), this);
        GtkWidget* const overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(overlay), m_bar);
        // A GDK window of its own, whose input GTK keeps for the buttons
        // (and for moving the window by the gaps between them).
        m_buttons = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(m_buttons), TRUE);
        gtk_widget_set_app_paintable(m_buttons, TRUE);
        gtk_widget_set_halign(m_buttons, GTK_ALIGN_START);
        gtk_widget_set_valign(m_buttons, GTK_ALIGN_FILL);
        gtk_widget_add_events(m_buttons, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(m_buttons, "draw", G_CALLBACK(OnDrawBar), this);
        g_signal_connect(m_buttons, "realize", G_CALLBACK(OnButtonsRealize), this);
        g_signal_connect(m_buttons, "button-press-event", G_CALLBACK(OnButtonsPress), this);
        GtkWidget* const row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_set_valign(row, GTK_ALIGN_CENTER);
        gtk_widget_set_margin_start(row, 4);
        gtk_container_add(GTK_CONTAINER(m_buttons), row);
        const auto button = [&](const char* icon) {
            GtkWidget* b = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
            gtk_button_set_relief(GTK_BUTTON(b), GTK_RELIEF_NONE);
            gtk_widget_set_can_focus(b, FALSE);
            PGtkStyleWidget(b, "duveziz-window-button");
            g_signal_connect(b, "clicked", G_CALLBACK(OnButton), this);
            gtk_box_pack_start(GTK_BOX(row), b, FALSE, FALSE, 0);
            return b;
        };
        m_closeButton = button("window-close-symbolic");
        m_miniaturizeButton = button("window-minimize-symbolic");
        m_zoomButton = button("window-maximize-symbolic");
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), m_buttons);
        gtk_widget_show_all(overlay);
        PGtkStyleWidget(overlay, "duveziz-own-title-bar");
        gtk_window_set_titlebar(GTK_WINDOW(m_widget), overlay);
        m_content = gtk_drawing_area_new();
        gtk_widget_add_events(m_content, kPGtkPointerEvents);
        g_signal_connect(m_content, "draw", G_CALLBACK(OnDraw), this);
        g_signal_connect(m_content, "size-allocate", G_CALLBACK(OnContentAllocate), this);
        gtk_widget_show(m_content);
        gtk_container_add(GTK_CONTAINER(m_widget), m_content);
    }
    static const GtkTargetEntry kFileTargets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    // No highlight: the views draw the whole window.
    gtk_drag_dest_set(m_widget, GtkDestDefaults(GTK_DEST_DEFAULT_MOTION | GTK_DEST_DEFAULT_DROP), kFileTargets, 1,
                      GDK_ACTION_COPY);
    g_signal_connect(m_widget, "drag-data-received", G_CALLBACK(PGtkOnDragDataReceived), m_window);
    gtk_widget_realize(m_widget);
    // Its input events reach the run loop's funnel as the P window's.
    m_backend->AttachWindow(gtk_widget_get_window(m_widget), m_window);
}

void PGtkWindowPeer::Teardown()
{
    if (!m_widget)
        return;
    g_signal_handlers_disconnect_by_data(m_widget, this);
    for (GtkWidget* part : {m_bar, m_content, m_buttons, m_closeButton, m_miniaturizeButton, m_zoomButton})
        if (part)
            g_signal_handlers_disconnect_by_data(part, this);
    g_object_set_data(G_OBJECT(m_widget), kPGtkPeerKey, nullptr);
    // A window that goes takes its focus with it, focus-out or not.
    m_backend->WindowFocusChanged(this, false);
    // GDK may still hold events of the window: they must not name the P
    // window once it is gone.
    m_backend->AttachWindow(gtk_widget_get_window(m_widget), nullptr);
    gtk_widget_destroy(m_widget);
    g_object_unref(m_widget);
    m_widget = m_bar = m_content = m_buttons = nullptr;
    m_closeButton = m_miniaturizeButton = m_zoomButton = nullptr;
    m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 0;
    m_staleReports = 0;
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
    // GTK takes a title bar only before the window is realised: a window
    // that gains or loses its own is made again, with everything of it.
    if ((changes & (PWindowChangeTitleBarViews | PWindowChangeStyle | PWindowChangeFrame)) &&
        WantsOwnTitleBar() != (m_bar != nullptr)) {
        Teardown();
        Build(WantsOwnTitleBar());
        changes |= PWindowChangeFrame | PWindowChangeTitle | PWindowChangeLevel | PWindowChangeStyle |
                   PWindowChangeChildren | PWindowChangeVisible | PWindowChangeIgnoresMouse;
        if (window->IsMiniaturized())
            changes |= PWindowChangeMiniaturized;
    }
    GtkWindow* const gtk = GTK_WINDOW(m_widget);
    if (changes & PWindowChangeStyle)
        ApplyStyle();
    // The size request follows the style too (see ApplyFrame).
    if (changes & (PWindowChangeFrame | PWindowChangeStyle))
        ApplyFrame();
    if (changes & PWindowChangeTitle)
        gtk_window_set_title(gtk, window->GetTitle());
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
    if (changes & (PWindowChangeContent | PWindowChangeToolbar | PWindowChangeFrame | PWindowChangeTitleBarViews))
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

namespace {

// Queues the part of a rectangle of window coordinates that lies in the
// widget showing the area given (window coordinates too).
void PGtkQueueArea(GtkWidget* widget, PRect area, PRect rect)
{
    rect = PRectIntersection(PRectStandardize(rect), area);
    if (!widget || !(rect.size.width > 0) || !(rect.size.height > 0))
        return;
    const double top = area.origin.y + area.size.height;
    const int left = int(std::floor(rect.origin.x - area.origin.x));
    const int y = int(std::floor(top - (rect.origin.y + rect.size.height)));
    const int right = int(std::ceil(rect.origin.x + rect.size.width - area.origin.x));
    const int bottom = int(std::ceil(top - rect.origin.y));
    if (right > left && bottom > y)
        gtk_widget_queue_draw_area(widget, left, y, right - left, bottom - y);
}

} // namespace

void PGtkWindowPeer::QueueDraw(PRect rect)
{
    const PSize content = m_window->GetContentRect().size;
    const PRect client = PRectMake(0, 0, content.width, content.height);
    if (!m_bar) {
        // Only the client area is drawn; a band above it is the window
        // system's.
        rect = PRectStandardize(rect);
        const int left = int(std::floor(rect.origin.x));
        const int top = int(std::floor(content.height - (rect.origin.y + rect.size.height)));
        const int right = int(std::ceil(rect.origin.x + rect.size.width));
        const int bottom = int(std::ceil(content.height - rect.origin.y));
        if (right > left && bottom > top)
            gtk_widget_queue_draw_area(m_widget, left, top, right - left, bottom - top);
        return;
    }
    PGtkQueueArea(m_content, client, rect);
    const PRect band = PRectMake(0, content.height, content.width, BandHeight());
    PGtkQueueArea(m_bar, band, rect);
    PGtkQueueArea(m_buttons, band, rect);
}

void PGtkWindowPeer::Paint(cairo_t* cr, PGC*& backing, PRect area, const std::vector<PView*>& views,
                           const double rgba[4])
{
    const double scale = m_window->GetBackingScaleFactor();
    const int width = int(std::lround(area.size.width * scale));
    const int height = int(std::lround(area.size.height * scale));
    if (width <= 0 || height <= 0)
        return;
    if (!backing || PGCBitmapContextGetWidth(backing) != width || PGCBitmapContextGetHeight(backing) != height) {
        PGCRelease(backing);
        backing = PGCCreateBitmapContext(nullptr, width, height, 0);
        if (!backing)
            return;
    }
    // Cairo's clip in the widget (points, y down from the area's top) as
    // window coordinates (y up).
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const double top = area.origin.y + area.size.height;
    const PRect dirty = PRectIntersection(PRectMake(area.origin.x + x1, top - y2, x2 - x1, y2 - y1), area);
    if (!(dirty.size.width > 0) || !(dirty.size.height > 0))
        return;
    PGC* const gc = backing;
    PGCSaveGState(gc);
    PGCScaleCTM(gc, scale, scale);
    PGCTranslateCTM(gc, -area.origin.x, -area.origin.y);
    PGCClipToRect(gc, dirty);
    PGCClearRect(gc, dirty);
    PGCSetFillColor(gc, rgba[0], rgba[1], rgba[2], rgba[3]);
    PGCFillRect(gc, dirty);
    PGCRestoreGState(gc);
    // Drawing a view may take another out of the list.
    std::vector<PRef<PView>> held;
    for (PView* view : views) {
        held.emplace_back();
        held.back().Set(view);
    }
    for (const PRef<PView>& ref : held) {
        PView* const view = ref.Get();
        if (view->IsHidden())
            continue;
        const PRect frame = view->GetFrame();
        const PRect part = PRectIntersection(dirty, frame);
        if (!(part.size.width > 0) || !(part.size.height > 0))
            continue;
        PGCSaveGState(gc);
        PGCTranslateCTM(gc, (frame.origin.x - area.origin.x) * scale, (frame.origin.y - area.origin.y) * scale);
        PGCConcatCTM(gc, view->GetDrawingTransform(scale));
        view->DisplayRectInContext(view->ConvertRectFromView(part, nullptr), gc);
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
}

void PGtkWindowPeer::Draw(cairo_t* cr)
{
    const PSize content = m_window->GetContentRect().size;
    double rgba[4];
    m_window->GetBackgroundColor(rgba);
    std::vector<PView*> views;
    if (PView* view = m_window->GetContentView())
        views.push_back(view);
    if (PView* band = m_window->GetToolbarView())
        views.push_back(band);
    Paint(cr, m_backing, PRectMake(0, 0, content.width, content.height), views, rgba);
    ++m_draws;
}

GdkRectangle PGtkWindowPeer::ContentOfReport(const GdkRectangle& reported) const
{
    if (!m_bar)
        return reported;
    const int band = int(std::lround(BandHeight()));
    return GdkRectangle{reported.x + m_marginLeft, reported.y + m_marginTop + band,
                        reported.width - m_marginLeft - m_marginRight,
                        reported.height - m_marginTop - m_marginBottom - band};
}

void PGtkWindowPeer::ApplyFrame()
{
    int x, y, width, height;
    m_backend->PointsToGdk(m_window->GetContentRect(), &x, &y, &width, &height);
    m_requested = GdkRectangle{x, y, width, height};
    m_staleReports = kPGtkStaleReports;
    // A title bar of our own lies above the client area, inside the
    // toplevel; GTK adds its height to the size asked for.
    const int above = m_bar ? m_marginTop + int(std::lround(BandHeight())) : 0;
    gtk_window_move(GTK_WINDOW(m_widget), x - (m_bar ? m_marginLeft : 0), y - above);
    // GTK sizes a window that is not resizable by its size request alone
    // (an empty one 200 x 200): it asks for the content size then. A
    // resizable one keeps no request, so that the user may shrink it.
    const bool resizable = (m_window->GetStyleMask() & PWindowStyleResizable) != 0;
    gtk_widget_set_size_request(m_content ? m_content : m_widget, resizable ? -1 : (width > 0 ? width : 1),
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
    if (m_bar) {
        gtk_widget_set_visible(m_closeButton, (style & PWindowStyleClosable) != 0);
        gtk_widget_set_visible(m_miniaturizeButton,
                               (style & PWindowStyleMiniaturizable) && !m_window->IsMiniaturizeButtonHidden());
        gtk_widget_set_visible(m_zoomButton, (style & PWindowStyleResizable) != 0);
        gtk_widget_set_sensitive(m_zoomButton, m_window->IsZoomButtonEnabled());
        const bool any = (style & (PWindowStyleClosable | PWindowStyleMiniaturizable | PWindowStyleResizable)) != 0;
        gtk_widget_set_visible(m_buttons, any);
    }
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
    const GdkRectangle reported = peer->ContentOfReport(GdkRectangle{event->x, event->y, event->width, event->height});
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

gboolean PGtkWindowPeer::OnDrawBar(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    PGtkWindowPeer* const peer = static_cast<PGtkWindowPeer*>(data);
    PWindow* const window = peer->m_window;
    const PSize content = window->GetContentRect().size;
    // A shade darker than the window's background sets the band apart.
    double rgba[4];
    window->GetBackgroundColor(rgba);
    for (int i = 0; i < 3; ++i)
        rgba[i] *= 0.92;
    rgba[3] = 1;
    if (widget == peer->m_buttons) {
        // Under the window buttons: the band's colour, no views.
        cairo_set_source_rgba(cr, rgba[0], rgba[1], rgba[2], rgba[3]);
        cairo_paint(cr);
        return FALSE;
    }
    peer->Paint(cr, peer->m_barBacking, PRectMake(0, content.height, content.width, peer->BandHeight()),
                window->GetTitleBarViews(), rgba);
    ++peer->m_barDraws;
    return TRUE;
}

void PGtkWindowPeer::OnContentAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer data)
{
    PGtkWindowPeer* const peer = static_cast<PGtkWindowPeer*>(data);
    GtkWidget* const toplevel = peer->m_widget;
    GtkAllocation bar{};
    gtk_widget_get_allocation(gtk_widget_get_parent(peer->m_bar), &bar);
    GtkAllocation all{};
    gtk_widget_get_allocation(toplevel, &all);
    peer->m_marginLeft = allocation->x;
    peer->m_marginTop = bar.y;
    peer->m_marginRight = all.width - (allocation->x + allocation->width);
    peer->m_marginBottom = all.height - (allocation->y + allocation->height);
    // The pointer's events find the client area under the band.
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y)) {
        x = allocation->x;
        y = allocation->y;
    }
    PGtkSetContentOrigin(gtk_widget_get_window(toplevel), x, y);
}

void PGtkWindowPeer::OnButtonsRealize(GtkWidget* widget, gpointer)
{
    PGtkKeepInputForGtk(gtk_widget_get_window(widget));
}

gboolean PGtkWindowPeer::OnButtonsPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    // Between the buttons the band moves the window, as a title bar does.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1)
        return FALSE;
    gtk_window_begin_move_drag(static_cast<PGtkWindowPeer*>(data)->GetGtkWindow(), int(event->button),
                               int(event->x_root), int(event->y_root), event->time);
    return TRUE;
}

void PGtkWindowPeer::OnButton(GtkButton* button, gpointer data)
{
    PGtkWindowPeer* const peer = static_cast<PGtkWindowPeer*>(data);
    // The P window decides; closing may destroy this peer.
    PWindow* const window = peer->m_window;
    if (GTK_WIDGET(button) == peer->m_closeButton)
        window->UserClickedCloseBox();
    else if (GTK_WIDGET(button) == peer->m_miniaturizeButton)
        window->Miniaturize();
    else if (GTK_WIDGET(button) == peer->m_zoomButton)
        window->Zoom();
}

gboolean PGtkWindowPeer::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data)
{
    PGtkWindowPeer* const peer = static_cast<PGtkWindowPeer*>(data);
    // Active first, then key, as the application comes to the front.
    peer->m_backend->WindowFocusChanged(peer, true);
    peer->m_window->UserFocused(true);
    return FALSE;
}

gboolean PGtkWindowPeer::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data)
{
    PGtkWindowPeer* const peer = static_cast<PGtkWindowPeer*>(data);
    PGtkBackend* const backend = peer->m_backend;
    peer->m_window->UserFocused(false); // may close the window and end the peer
    backend->WindowFocusChanged(data, false);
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
