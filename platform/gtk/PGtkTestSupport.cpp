/*
 * Drives and inspects the GTK backend for tests. Described events become real GdkEvents in
 * PGtkTestMakeEvent, and are then either classified by the backend's own conversion or queued on
 * the display. The window queries find the GTK peer of a P window and read its state, draw counts
 * or pixels, giving false, 0 or null when there is no peer. Print dialogs are answered through a
 * run hook and one shared state record, so only one answer can be pending at a time; the drag
 * source is a separate GTK window that offers file URIs.
 */
#include "platform/gtk/PGtkTestSupport.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkEvents.h"
#include "platform/gtk/PGtkPrintPanel.h"
#include "platform/gtk/PGtkWindowPeer.h"
#include "platform/drawing/PImage.h"

namespace {

// Makes an event the caller frees with gdk_event_free; a kind outside the table gives null. Fields
// that are not set here stay zero, as gdk_event_new leaves them.
GdkEvent* PGtkTestMakeEvent(const PGtkTestEvent& description, GdkWindow* window)
{
    // Indexed by PGtkTestEventKind, so the order must follow the enum. The two focus kinds share
    // one GDK type and are told apart further down.
    static const GdkEventType kTypes[] = {GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE,
                                          GDK_MOTION_NOTIFY, GDK_KEY_PRESS,     GDK_KEY_RELEASE,
                                          GDK_SCROLL,        GDK_ENTER_NOTIFY,  GDK_LEAVE_NOTIFY,
                                          GDK_DELETE,        GDK_CONFIGURE,     GDK_FOCUS_CHANGE,
                                          GDK_FOCUS_CHANGE};
    const int kind = static_cast<int>(description.kind);
    if (kind < 0 || kind >= int(sizeof(kTypes) / sizeof(kTypes[0])))
        return nullptr;
    GdkEvent* const event = gdk_event_new(kTypes[kind]);
    // gdk_event_free drops the event's reference to its window, so the event needs one of its own.
    event->any.window = window ? GDK_WINDOW(g_object_ref(window)) : nullptr;
    event->any.send_event = TRUE;
    // GDK wants the device of every event it delivers.
    if (window) {
        GdkSeat* const seat = gdk_display_get_default_seat(gdk_window_get_display(window));
        const bool keyboard = kTypes[kind] == GDK_KEY_PRESS || kTypes[kind] == GDK_KEY_RELEASE ||
                              kTypes[kind] == GDK_FOCUS_CHANGE;
        if (GdkDevice* device = seat ? (keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat)) : nullptr)
            gdk_event_set_device(event, device);
    }
    guint held = 0;
    static const guint kMasks[] = {GDK_BUTTON1_MASK, GDK_BUTTON2_MASK, GDK_BUTTON3_MASK, GDK_BUTTON4_MASK,
                                   GDK_BUTTON5_MASK};
    // Bit 0 stands for button 1: heldButtons 5 sets the masks of buttons 1 and 3.
    for (int i = 0; i < 5; ++i)
        if (description.heldButtons & (1u << i))
            held |= kMasks[i];
    switch (kTypes[kind]) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        event->button.button = description.button;
        event->button.state = held;
        event->button.time = GDK_CURRENT_TIME;
        break;
    case GDK_MOTION_NOTIFY:
        event->motion.state = held;
        event->motion.time = GDK_CURRENT_TIME;
        break;
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        event->key.keyval = description.modifierKey ? GDK_KEY_Shift_L : GDK_KEY_a;
        event->key.is_modifier = description.modifierKey ? 1 : 0;
        event->key.time = GDK_CURRENT_TIME;
        break;
    case GDK_SCROLL:
        event->scroll.direction =
            description.scrollDeltaY != 0 || description.scrollDeltaX != 0 ? GDK_SCROLL_SMOOTH : GDK_SCROLL_DOWN;
        event->scroll.delta_x = description.scrollDeltaX;
        event->scroll.delta_y = description.scrollDeltaY;
        event->scroll.x = description.x;
        event->scroll.y = description.y;
        event->scroll.time = GDK_CURRENT_TIME;
        break;
    case GDK_FOCUS_CHANGE:
        event->focus_change.in = description.kind == PGtkTestEventKind::FocusIn;
        break;
    case GDK_CONFIGURE:
        event->configure.x = description.x;
        event->configure.y = description.y;
        event->configure.width = description.width;
        event->configure.height = description.height;
        break;
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
        event->crossing.mode = GDK_CROSSING_NORMAL;
        event->crossing.detail = GDK_NOTIFY_ANCESTOR;
        event->crossing.time = GDK_CURRENT_TIME;
        break;
    default:
        break;
    }
    return event;
}

} // namespace

// Runs the backend's conversion on an event that has no window and so no device; an unknown kind
// returns false and leaves type untouched.
bool PGtkTestEventType(const PGtkTestEvent& description, PEventType* type)
{
    GdkEvent* const event = PGtkTestMakeEvent(description, nullptr);
    if (!event)
        return false;
    const bool converted = PGtkEventTypeOf(event, type);
    gdk_event_free(event);
    return converted;
}

// With a null backend no window is made, and Put and the destructor then do nothing.
PGtkTestWindow::PGtkTestWindow(PGtkBackend* backend, PWindow* owner)
{
    if (!backend)
        return;
    GdkWindowAttr attributes = {};
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.width = 100;
    attributes.height = 80;
    attributes.event_mask = GDK_ALL_EVENTS_MASK;
    m_window = gdk_window_new(nullptr, &attributes, 0);
    backend->AttachWindow(m_window, owner);
}

PGtkTestWindow::~PGtkTestWindow()
{
    if (m_window)
        gdk_window_destroy(m_window);
}

void PGtkTestWindow::Put(const PGtkTestEvent& description)
{
    if (!m_window)
        return;
    if (GdkEvent* event = PGtkTestMakeEvent(description, m_window)) {
        // GDK queues a copy, so ours is freed here. Nothing is handled until the display's events
        // are next served.
        gdk_display_put_event(gdk_window_get_display(m_window), event);
        gdk_event_free(event);
    }
}

// Takes the client area from one of three places: the content area's allocation when there is one,
// the GDK window when there is none, and GTK's stored position and size while the window is not
// mapped.
bool PGtkTestGetWindowState(const PWindow* window, PGtkTestWindowState* state)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    if (!peer || !state)
        return false;
    GtkWindow* const gtk = peer->GetGtkWindow();
    GtkWidget* const widget = GTK_WIDGET(gtk);
    state->mapped = gtk_widget_get_mapped(widget);
    const char* title = gtk_window_get_title(gtk);
    state->title = title ? title : "";
    GdkWindow* const gdk = gtk_widget_get_window(widget);
    if (state->mapped && gdk && peer->GetContentArea()) {
        // Under a title bar of our own.
        GtkWidget* const content = peer->GetContentArea();
        int dx = 0, dy = 0;
        gtk_widget_translate_coordinates(content, widget, 0, 0, &dx, &dy);
        gdk_window_get_origin(gdk, &state->x, &state->y);
        // An origin of (100, 50) with the content 30 below the toplevel's top gives (100, 80).
        state->x += dx;
        state->y += dy;
        state->width = gtk_widget_get_allocated_width(content);
        state->height = gtk_widget_get_allocated_height(content);
    } else if (state->mapped && gdk) {
        gdk_window_get_origin(gdk, &state->x, &state->y);
        state->width = gdk_window_get_width(gdk);
        state->height = gdk_window_get_height(gdk);
    } else {
        gtk_window_get_position(gtk, &state->x, &state->y);
        gtk_window_get_size(gtk, &state->width, &state->height);
    }
    state->keepAbove = peer->KeepsAbove();
    state->decorated = gtk_window_get_decorated(gtk);
    state->transientFor = PGtkWindowPeer::WindowOf(gtk_window_get_transient_for(gtk));
    return true;
}

void PGtkTestPutWindowEvent(const PWindow* window, const PGtkTestEvent& description)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    GdkWindow* const gdk = peer ? gtk_widget_get_window(GTK_WIDGET(peer->GetGtkWindow())) : nullptr;
    if (!gdk)
        return;
    if (GdkEvent* event = PGtkTestMakeEvent(description, gdk)) {
        gdk_display_put_event(gdk_window_get_display(gdk), event);
        gdk_event_free(event);
    }
}

// --- The print dialog -------------------------------------------------------

namespace {

// One pending answer. dialog is borrowed and set only from the hook until the response;
// limitSource and notifyHandler are 0 when there is nothing to remove or disconnect.
struct PGtkTestPrintAnswer {
    std::string path;
    bool print = false;
    unsigned limitMs = 0;
    int answer = 0;
    GtkWidget* dialog = nullptr;
    guint limitSource = 0;
    gulong notifyHandler = 0;
};

PGtkTestPrintAnswer& PGtkTestPrintState()
{
    static PGtkTestPrintAnswer state;
    return state;
}

// Answers the dialog once: the limit, the idle press and repeated selections can all get here, and
// whichever comes first wins. The later calls find no dialog or an answer already set and return.
void PGtkTestPrintRespond(int answer, int response)
{
    PGtkTestPrintAnswer& state = PGtkTestPrintState();
    if (!state.dialog || state.answer)
        return;
    state.answer = answer;
    if (state.limitSource)
        g_source_remove(state.limitSource);
    state.limitSource = 0;
    if (state.notifyHandler)
        g_signal_handler_disconnect(state.dialog, state.notifyHandler);
    state.notifyHandler = 0;
    // The state is cleared before the response goes out, because its handlers run inside this call
    // and can end the dialog's modal loop.
    GtkWidget* const dialog = state.dialog;
    state.dialog = nullptr;
    gtk_dialog_response(GTK_DIALOG(dialog), response);
}

gboolean PGtkTestPrintLimit(gpointer)
{
    // This timeout ends through its return value, so its id is cleared first to keep the responder
    // from removing it as well.
    PGtkTestPrintState().limitSource = 0;
    PGtkTestPrintRespond(3, GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

// Pressed once the dialog has had its turn with the printer's options.
gboolean PGtkTestPrintPress(gpointer)
{
    PGtkTestPrintAnswer& state = PGtkTestPrintState();
    if (state.print)
        PGtkTestPrintRespond(1, GTK_RESPONSE_OK);
    else
        PGtkTestPrintRespond(2, GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

// Serves both as the signal handler and as a direct call from the hook. It acts only once a
// virtual printer is selected, and leaves the press to an idle callback.
void PGtkTestPrintSelected(GObject* object, GParamSpec*, gpointer)
{
    GtkPrinter* const printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(object));
    if (!printer || !gtk_printer_is_virtual(printer))
        return;
    g_idle_add(PGtkTestPrintPress, nullptr);
}

void PGtkTestPrintHook(GtkWidget* dialog, void*)
{
    PGtkPrintPanelSetRunHook(nullptr, nullptr);
    PGtkTestPrintAnswer& state = PGtkTestPrintState();
    state.dialog = dialog;
    // The limit counts from here, when the dialog is about to run, not from the test's request.
    state.limitSource = g_timeout_add(state.limitMs, PGtkTestPrintLimit, nullptr);
    if (!state.print) {
        // The modal loop has not started yet, so even Cancel waits for an idle callback inside it.
        g_idle_add(PGtkTestPrintPress, nullptr);
        return;
    }
    // The file printer is picked by name as the dialog lists it, with the
    // file as its output.
    GtkPrintUnixDialog* const print = GTK_PRINT_UNIX_DIALOG(dialog);
    GtkPrintSettings* const settings = gtk_print_unix_dialog_get_settings(print);
    gtk_print_settings_set_printer(settings, "Print to File");
    // A path that cannot become a URI, such as a relative one, gives null and sets no output file.
    if (char* uri = g_filename_to_uri(state.path.c_str(), nullptr, nullptr)) {
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
    }
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_unix_dialog_set_settings(print, settings);
    g_object_unref(settings);
    state.notifyHandler =
        g_signal_connect(dialog, "notify::selected-printer", G_CALLBACK(PGtkTestPrintSelected), nullptr);
    // The printer may have been selected before the handler was connected, and then no
    // notification would follow.
    PGtkTestPrintSelected(G_OBJECT(dialog), nullptr, nullptr);
}

} // namespace

void PGtkTestAnswerNextPrintDialog(const char* outputPath, unsigned limitMs)
{
    // Only the file printer: the printers of the machine would make the
    // list, and what the dialog waits for, the machine's.
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-print-backends", "file", nullptr);
    PGtkTestPrintAnswer& state = PGtkTestPrintState();
    state.path = outputPath ? outputPath : "";
    state.print = outputPath != nullptr;
    state.limitMs = limitMs ? limitMs : 1;
    state.answer = 0;
    state.dialog = nullptr;
    PGtkPrintPanelSetRunHook(PGtkTestPrintHook, nullptr);
}

int PGtkTestPrintDialogAnswer() { return PGtkTestPrintState().answer; }

uint64_t PGtkTestGetDrawCount(const PWindow* window)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    return peer ? peer->GetDrawCount() : 0;
}

namespace {

struct PGtkTestPixbufRows {
    const guchar* pixels;
    int stride, channels;
};

// Writes one row as opaque 0xAARRGGBB: the bytes 12, 34, 56 in hex become 0xFF123456. A fourth
// channel is stepped over, not read.
void PGtkTestCopyPixbufRow(void* context, int y, uint32_t* row, int width)
{
    const auto* rows = static_cast<const PGtkTestPixbufRows*>(context);
    const guchar* p = rows->pixels + ptrdiff_t(y) * rows->stride;
    for (int x = 0; x < width; ++x, p += rows->channels)
        row[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

} // namespace

namespace {

// Part of a widget of the peer's toplevel as the X server shows it.
PImage* PGtkTestCaptureWidget(const PGtkWindowPeer* peer, GtkWidget* part)
{
    GdkWindow* const gdk = peer ? gtk_widget_get_window(GTK_WIDGET(peer->GetGtkWindow())) : nullptr;
    if (!gdk || !gdk_window_is_visible(gdk))
        return nullptr;
    int x = 0, y = 0, width = gdk_window_get_width(gdk), height = gdk_window_get_height(gdk);
    // Without a part the whole GDK window is taken; with one, its place is translated to the
    // toplevel's coordinates, which fails for a widget that is not under the same toplevel.
    if (part) {
        if (!gtk_widget_translate_coordinates(part, GTK_WIDGET(peer->GetGtkWindow()), 0, 0, &x, &y))
            return nullptr;
        width = gtk_widget_get_allocated_width(part);
        height = gtk_widget_get_allocated_height(part);
    }
    if (width <= 0 || height <= 0)
        return nullptr;
    // GDK scales the pixbuf by the window's scale: device pixels.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk, x, y, width, height);
    if (!pixbuf)
        return nullptr;
    PGtkTestPixbufRows rows{gdk_pixbuf_get_pixels(pixbuf), gdk_pixbuf_get_rowstride(pixbuf),
                            gdk_pixbuf_get_n_channels(pixbuf)};
    // The size comes from the pixbuf, not from width and height: 100 by 80 at scale 2 makes 200 by
    // 160 pixels. The writer reads the pixbuf's memory, so the pixbuf is released only afterwards.
    PImage* image = PImageCreateWithRowWriter(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
                                              PGtkTestCopyPixbufRow, &rows);
    g_object_unref(pixbuf);
    return image;
}

// Adds the part's offset in the toplevel to the toplevel's screen origin. A null part, a missing
// GDK window or a null pointer gives false with x and y unwritten.
bool PGtkTestScreenOrigin(const PGtkWindowPeer* peer, GtkWidget* part, int* x, int* y)
{
    GdkWindow* const gdk = peer && part ? gtk_widget_get_window(GTK_WIDGET(peer->GetGtkWindow())) : nullptr;
    if (!gdk || !x || !y)
        return false;
    int dx = 0, dy = 0;
    if (!gtk_widget_translate_coordinates(part, GTK_WIDGET(peer->GetGtkWindow()), 0, 0, &dx, &dy))
        return false;
    gdk_window_get_origin(gdk, x, y);
    *x += dx;
    *y += dy;
    return true;
}

} // namespace

PImage* PGtkTestCaptureWindow(const PWindow* window)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    // Under a title bar of our own only the content is the client area.
    return peer ? PGtkTestCaptureWidget(peer, peer->GetContentArea()) : nullptr;
}

bool PGtkTestHasOwnTitleBar(const PWindow* window)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    return peer && peer->GetTitleBar();
}

PImage* PGtkTestCaptureTitleBar(const PWindow* window)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    // The bar is checked first, because the capture takes a null part as the whole window.
    return peer && peer->GetTitleBar() ? PGtkTestCaptureWidget(peer, peer->GetTitleBar()) : nullptr;
}

uint64_t PGtkTestGetTitleBarDrawCount(const PWindow* window)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    return peer ? peer->GetTitleBarDrawCount() : 0;
}

bool PGtkTestGetTitleBarOrigin(const PWindow* window, int* x, int* y)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    return peer && PGtkTestScreenOrigin(peer, peer->GetTitleBar(), x, y);
}

bool PGtkTestGetContentOrigin(const PWindow* window, int* x, int* y)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    if (!peer)
        return false;
    if (peer->GetContentArea())
        return PGtkTestScreenOrigin(peer, peer->GetContentArea(), x, y);
    // With no content area the client area is the whole GDK window.
    GdkWindow* const gdk = gtk_widget_get_window(GTK_WIDGET(peer->GetGtkWindow()));
    if (!gdk || !x || !y)
        return false;
    gdk_window_get_origin(gdk, x, y);
    return true;
}

// GTK's signal handlers for the drag source; as a friend they reach its private members, and user
// is the source itself.
struct PGtkTestFileDragSourceGlue {
    static void DataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer user)
    {
        gtk_selection_data_set_uris(data, static_cast<PGtkTestFileDragSource*>(user)->m_uris);
    }
    static void End(GtkWidget*, GdkDragContext*, gpointer user)
    {
        ++static_cast<PGtkTestFileDragSource*>(user)->m_finished;
    }
};

PGtkTestFileDragSource::PGtkTestFileDragSource(const char* const* paths, int count, int x, int y, int size)
{
    // One slot more than the paths: g_new0 leaves it null, which ends the vector for GTK and
    // g_strfreev. The paths must be absolute for GLib to convert them.
    m_uris = g_new0(gchar*, count + 1);
    for (int i = 0; i < count; ++i)
        m_uris[i] = g_filename_to_uri(paths[i], nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // GTK holds the toplevel's first reference itself; this one keeps m_window valid until the
    // destructor, even if the window is destroyed earlier.
    g_object_ref_sink(window);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), size, size);
    gtk_window_move(GTK_WINDOW(window), x, y);
    // An event box has a GDK window of its own, so it receives the button press that starts the
    // drag.
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), box);
    static const GtkTargetEntry kTargets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, kTargets, 1, GDK_ACTION_COPY);
    // Both handlers keep a bare pointer to this object, so it must stay at one address and outlive
    // the window.
    g_signal_connect(box, "drag-data-get", G_CALLBACK(PGtkTestFileDragSourceGlue::DataGet), this);
    g_signal_connect(box, "drag-end", G_CALLBACK(PGtkTestFileDragSourceGlue::End), this);
    gtk_widget_show_all(window);
    m_window = window;
}

PGtkTestFileDragSource::~PGtkTestFileDragSource()
{
    // The window goes first, since its drag handler reads m_uris; the unref then gives up the
    // reference taken in the constructor.
    if (m_window) {
        gtk_widget_destroy(static_cast<GtkWidget*>(m_window));
        g_object_unref(m_window);
    }
    g_strfreev(m_uris);
}

bool PGtkTestFileDragSource::IsMapped() const
{
    return m_window && gtk_widget_get_mapped(static_cast<GtkWidget*>(m_window));
}
