// The X side of the GTK backend's test support, apart: the X headers
// define names (FocusIn, None, Bool...) that the rest uses.
#include "platform/gtk/PGtkTestSupport.h"

#include "platform/gtk/PGtkWindowPeer.h"

#include <gdk/gdkx.h>

// Answers tests' questions about the real window behind a P window, going through its peer to the
// GdkWindow; a missing peer or GdkWindow gives 0 or false.
unsigned long PGtkTestGetXWindow(const PWindow* window)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    GdkWindow* const gdk = peer ? gtk_widget_get_window(GTK_WIDGET(peer->GetGtkWindow())) : nullptr;
    // A GdkWindow of another GDK backend, such as Wayland, has no XID: 0 too.
    return gdk && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_window_get_xid(gdk) : 0;
}

bool PGtkTestGetWindowCursor(const PWindow* window, PGtkTestCursor* cursor)
{
    const PGtkWindowPeer* peer = PGtkWindowPeer::Of(window);
    GdkWindow* const gdk = peer ? gtk_widget_get_window(GTK_WIDGET(peer->GetGtkWindow())) : nullptr;
    if (!gdk || !cursor)
        return false;
    *cursor = PGtkTestCursor{};
    GdkCursor* shown = gdk_window_get_cursor(gdk);
    // No cursor set on this window itself: still a success, with the result left cleared.
    if (!shown)
        return true;
    cursor->set = true;
    // Borrowed: gdk_window_get_cursor adds no reference.
    cursor->identity = shown;
    cursor->blank = gdk_cursor_get_cursor_type(shown) == GDK_BLANK_CURSOR;
    PGtkTestShownCursorPicture(&cursor->pixelWidth, &cursor->pixelHeight, &cursor->scale);
    return true;
}


void PGtkTestSync()
{
    // Waits until the X server has handled the requests sent so far.
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_sync(display);
}
