/*
 * Puts the current cursor on the toplevel GDK windows. CursorChanged compares the cursor, its
 * hidden state and the window count with what was last applied, and only on a difference has
 * PGtkMakeCursor build a GDK cursor to set. The remembered state is updated last, for the next
 * comparison.
 */
#include <gtk/gtk.h>

#include "platform/PCairoPrivate.h"
#include "platform/PCursor.h"
#include "platform/PGtkBackend.h"

namespace {

// What was last put on the windows, so that a cursor set on every mouse
// move costs nothing when it is the same one. The cursor is retained.
PCursor* PGtkShownCursor = nullptr;
bool PGtkShownHidden = false;
// No window count is -1, so the first call with a display applies the cursor.
int PGtkShownWindows = -1;

// The caller owns the result. Hiding comes before the cursor's kind, and a null cursor counts as
// the arrow.
GdkCursor* PGtkMakeCursor(GdkDisplay* display, PCursor* cursor, bool hidden)
{
    if (hidden)
        return gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
    switch (cursor ? cursor->GetKind() : PCursorKind::Arrow) {
    case PCursorKind::Image:
        if (cairo_surface_t* surface = PImageGetCairoSurface(cursor->GetImage()))
            return gdk_cursor_new_from_surface(display, surface, cursor->GetHotSpot().x, cursor->GetHotSpot().y);
        return nullptr;
    case PCursorKind::IBeam:
        return gdk_cursor_new_from_name(display, "text");
    case PCursorKind::PointingHand:
        return gdk_cursor_new_from_name(display, "pointer");
    case PCursorKind::OpenHand:
        return gdk_cursor_new_from_name(display, "grab");
    case PCursorKind::ResizeLeftRight:
        return gdk_cursor_new_from_name(display, "ew-resize");
    case PCursorKind::ResizeUpDown:
        return gdk_cursor_new_from_name(display, "ns-resize");
    case PCursorKind::Arrow:
        break;
    }
    // The window's default, the arrow.
    return nullptr;
}

} // namespace

void PGtkBackend::CursorChanged()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    PCursor* const cursor = PCursorGetCurrent(this);
    const bool hidden = PCursorIsHidden(this);
    GList* windows = gdk_screen_get_toplevel_windows(gdk_display_get_default_screen(display));
    const int count = int(g_list_length(windows));
    // New windows since the last change take it too.
    if (cursor == PGtkShownCursor && hidden == PGtkShownHidden && count == PGtkShownWindows) {
        g_list_free(windows);
        return;
    }
    GdkCursor* shown = PGtkMakeCursor(display, cursor, hidden);
    for (GList* w = windows; w; w = w->next)
        gdk_window_set_cursor(GDK_WINDOW(w->data), shown);
    g_list_free(windows);
    // The windows hold their own references by now.
    if (shown)
        g_object_unref(shown);
    // Retained before the old one is released: when only the hidden state or the window count
    // changed, both are the same object, and releasing first could destroy it.
    if (cursor)
        cursor->Retain();
    if (PGtkShownCursor)
        PGtkShownCursor->Release();
    PGtkShownCursor = cursor;
    PGtkShownHidden = hidden;
    PGtkShownWindows = count;
}
