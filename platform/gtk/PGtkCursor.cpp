#include <gtk/gtk.h>

#include "platform/drawing/PCairoPrivate.h"
#include "platform/windows/PCursor.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/drawing/PImage.h"

namespace {

// What was last put on the windows, so that a cursor set on every mouse
// move costs nothing when it is the same one. The cursor is retained.
PCursor* PGtkShownCursor = nullptr;
bool PGtkShownHidden = false;
int PGtkShownWindows = -1;
// The picture the shown cursor was made from and the device scale it was
// given, for the tests; not retained (the shown cursor holds it).
const PImage* PGtkShownPicture = nullptr;
int PGtkShownPictureScale = 0;

// The picture at twice the pixels as a surface of device scale 2, which
// GDK shows unscaled on a screen of scale 2; the hot spot stays in points.
GdkCursor* PGtkMakeHighResolutionCursor(GdkDisplay* display, PCursor& cursor)
{
    cairo_surface_t* source = PImageGetCairoSurface(cursor.GetHighResolutionImage());
    if (!source)
        return nullptr;
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_set_device_scale(copy, 2, 2);
    GdkCursor* made = gdk_cursor_new_from_surface(display, copy, cursor.GetHotSpot().x, cursor.GetHotSpot().y);
    cairo_surface_destroy(copy);
    if (made) {
        PGtkShownPicture = cursor.GetHighResolutionImage();
        PGtkShownPictureScale = 2;
    }
    return made;
}

GdkCursor* PGtkMakeCursor(GdkDisplay* display, PCursor* cursor, bool hidden, int scale)
{
    if (hidden)
        return gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
    switch (cursor ? cursor->GetKind() : PCursorKind::Arrow) {
    case PCursorKind::Image:
        if (scale >= 2 && cursor->GetHighResolutionImage())
            if (GdkCursor* sharp = PGtkMakeHighResolutionCursor(display, *cursor))
                return sharp;
        if (cairo_surface_t* surface = PImageGetCairoSurface(cursor->GetImage())) {
            PGtkShownPicture = cursor->GetImage();
            PGtkShownPictureScale = 1;
            return gdk_cursor_new_from_surface(display, surface, cursor->GetHotSpot().x, cursor->GetHotSpot().y);
        }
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
    // The windows' scale (GDK gives every window of a process one).
    const int scale = windows ? gdk_window_get_scale_factor(GDK_WINDOW(windows->data)) : 1;
    PGtkShownPicture = nullptr;
    PGtkShownPictureScale = 0;
    GdkCursor* shown = PGtkMakeCursor(display, cursor, hidden, scale);
    for (GList* w = windows; w; w = w->next)
        gdk_window_set_cursor(GDK_WINDOW(w->data), shown);
    g_list_free(windows);
    if (shown)
        g_object_unref(shown);
    if (cursor)
        cursor->Retain();
    if (PGtkShownCursor)
        PGtkShownCursor->Release();
    PGtkShownCursor = cursor;
    PGtkShownHidden = hidden;
    PGtkShownWindows = count;
}

void PGtkTestShownCursorPicture(int* width, int* height, double* scale)
{
    *width = PGtkShownPicture ? PImageGetWidth(PGtkShownPicture) : 0;
    *height = PGtkShownPicture ? PImageGetHeight(PGtkShownPicture) : 0;
    *scale = PGtkShownPictureScale;
}

PImage* PGtkTestCopyWindowCursorImage(const PWindow*)
{
    if (!PGtkShownPicture)
        return nullptr;
    return PImageCreateWithImageInRect(PGtkShownPicture, 0, 0, PImageGetWidth(PGtkShownPicture),
                                       PImageGetHeight(PGtkShownPicture));
}
