// The GTK side of menu and tooltip windows: no window manager in the way,
// and the pointer and keyboard grab that makes every input reach a menu.

#include <gtk/gtk.h>

#include "platform/gtk/PGtkWindowPeer.h"

namespace {

constexpr const char* kPGtkMenuGrabKey = "duveziz-menu-grab-broken";
// Another client may hold a grab for a moment (a key still down in a
// window manager's binding): a few more tries before giving up.
constexpr int kPGtkGrabAttempts = 20;
constexpr gulong kPGtkGrabRetryMicroseconds = 10000;

gboolean OnGrabBroken(GtkWidget* widget, GdkEvent*, gpointer)
{
    if (auto* broken = static_cast<bool*>(g_object_get_data(G_OBJECT(widget), kPGtkMenuGrabKey)))
        *broken = true;
    return FALSE;
}

} // namespace

void PGtkWindowPeer::PrepareMenuWindow()
{
    GtkWidget* widget = GTK_WIDGET(GetGtkWindow());
    if (GdkWindow* gdk = gtk_widget_get_window(widget); gdk && !gtk_widget_get_mapped(widget))
        gdk_window_set_override_redirect(gdk, TRUE);
    gtk_window_set_type_hint(GetGtkWindow(), GDK_WINDOW_TYPE_HINT_POPUP_MENU);
}

void PGtkWindowPeer::PrepareToolTipWindow()
{
    // As the toolkit's own tooltips are: a window manager would place the
    // box itself, frame it, or keep it below the window it explains.
    GtkWidget* widget = GTK_WIDGET(GetGtkWindow());
    if (GdkWindow* gdk = gtk_widget_get_window(widget); gdk && !gtk_widget_get_mapped(widget))
        gdk_window_set_override_redirect(gdk, TRUE);
    gtk_window_set_type_hint(GetGtkWindow(), GDK_WINDOW_TYPE_HINT_TOOLTIP);
}

bool PGtkWindowPeer::GrabMenuInput(bool* broken)
{
    GtkWidget* widget = GTK_WIDGET(GetGtkWindow());
    GdkWindow* gdk = gtk_widget_get_window(widget);
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (!gdk || !seat)
        return false;
    gdk_display_flush(display);
    GdkGrabStatus status = GDK_GRAB_NOT_VIEWABLE;
    for (int attempt = 0; attempt < kPGtkGrabAttempts; ++attempt) {
        // All events to the menu's window, whichever window they are over.
        status = gdk_seat_grab(seat, gdk, GDK_SEAT_CAPABILITY_ALL, FALSE, nullptr, nullptr, nullptr, nullptr);
        if (status == GDK_GRAB_SUCCESS)
            break;
        g_usleep(kPGtkGrabRetryMicroseconds);
    }
    if (status != GDK_GRAB_SUCCESS)
        return false;
    g_object_set_data(G_OBJECT(widget), kPGtkMenuGrabKey, broken);
    g_signal_connect(widget, "grab-broken-event", G_CALLBACK(OnGrabBroken), nullptr);
    return true;
}

void PGtkWindowPeer::UngrabMenuInput()
{
    GtkWidget* widget = GTK_WIDGET(GetGtkWindow());
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnGrabBroken), nullptr);
    g_object_set_data(G_OBJECT(widget), kPGtkMenuGrabKey, nullptr);
    if (GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget)))
        gdk_seat_ungrab(seat);
    gdk_display_flush(gtk_widget_get_display(widget));
}
