// The floor of the start-up benchmark: a plain GTK window of the screen's
// work area, shown on start and kept until SIGTERM or SIGINT, started the
// way the launcher is started. Only GTK's own start-up and first map.
#include <glib-unix.h>
#include <gtk/gtk.h>

namespace {

gboolean Quit(gpointer)
{
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare GTK window");
    GdkRectangle area{0, 0, 1280, 800};
    if (GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default()))
        gdk_monitor_get_workarea(monitor, &area);
    else if (GdkMonitor* first = gdk_display_get_monitor(gdk_display_get_default(), 0))
        gdk_monitor_get_workarea(first, &area);
    gtk_window_set_default_size(GTK_WINDOW(window), area.width, area.height);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGTERM, Quit, nullptr);
    g_unix_signal_add(SIGINT, Quit, nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
