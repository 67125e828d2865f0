/*
 * Turns GDK events into the funnel's own: one function names the kind, another walks up the GDK
 * window tree to the P window, a third builds the mouse event with its location, flags, click
 * count and wheel deltas. The link to the P window, the mark that leaves input to GTK and the
 * content origin are kept as object data on the GDK windows, under the string keys below. The
 * click count lives between calls: a press updates it and later releases and drags read it, so
 * events have to be converted in the order they arrive.
 */
#include "platform/gtk/PGtkEvents.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr const char* kPGtkOwnerKey = "duveziz-p-window";
constexpr const char* kPGtkGtkInputKey = "duveziz-gtk-input";
constexpr const char* kPGtkOriginXKey = "duveziz-content-x";
constexpr const char* kPGtkOriginYKey = "duveziz-content-y";

// GDK numbers the buttons 1 left, 2 middle, 3 right, so the middle one and those past 3 come out
// as other.
PEventType PGtkButtonType(guint button, PEventType left, PEventType right, PEventType other)
{
    return button == 1 ? left : button == 3 ? right : other;
}

} // namespace

bool PGtkEventTypeOf(const GdkEvent* event, PEventType* type)
{
    if (!event)
        return false;
    switch (event->type) {
    case GDK_BUTTON_PRESS:
        *type = PGtkButtonType(event->button.button, PEventType::LeftMouseDown, PEventType::RightMouseDown,
                               PEventType::OtherMouseDown);
        return true;
    case GDK_BUTTON_RELEASE:
        *type = PGtkButtonType(event->button.button, PEventType::LeftMouseUp, PEventType::RightMouseUp,
                               PEventType::OtherMouseUp);
        return true;
    case GDK_MOTION_NOTIFY: {
        // With several buttons held the first match wins: left and right together give a left
        // drag.
        const guint state = event->motion.state;
        if (state & GDK_BUTTON1_MASK)
            *type = PEventType::LeftMouseDragged;
        else if (state & GDK_BUTTON3_MASK)
            *type = PEventType::RightMouseDragged;
        else if (state & (GDK_BUTTON2_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK))
            *type = PEventType::OtherMouseDragged;
        else
            *type = PEventType::MouseMoved;
        return true;
    }
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        // A modifier key alone changes the flags; it types nothing.
        if (event->key.is_modifier)
            *type = PEventType::FlagsChanged;
        else
            *type = event->type == GDK_KEY_PRESS ? PEventType::KeyDown : PEventType::KeyUp;
        return true;
    case GDK_SCROLL:
        *type = PEventType::ScrollWheel;
        return true;
    case GDK_ENTER_NOTIFY:
        *type = PEventType::MouseEntered;
        return true;
    case GDK_LEAVE_NOTIFY:
        *type = PEventType::MouseExited;
        return true;
    default:
        return false;
    }
}

PWindow* PGtkEventOwner(const GdkEvent* event)
{
    if (!event)
        return nullptr;
    // The nearest mark decides, and GTK's is tested first at each level: a title bar button inside
    // an attached window ends the walk with null before its owner is reached.
    for (GdkWindow* window = event->any.window; window; window = gdk_window_get_parent(window)) {
        if (g_object_get_data(G_OBJECT(window), kPGtkGtkInputKey))
            return nullptr;
        if (void* owner = g_object_get_data(G_OBJECT(window), kPGtkOwnerKey))
            return static_cast<PWindow*>(owner);
    }
    return nullptr;
}

// The pointer is stored bare, with no reference taken, so the owner has to be detached before it
// is destroyed or PGtkEventOwner would still return it.
void PGtkAttachWindow(GdkWindow* window, PWindow* owner)
{
    if (window)
        g_object_set_data(G_OBJECT(window), kPGtkOwnerKey, owner);
}

void PGtkKeepInputForGtk(GdkWindow* window)
{
    if (window)
        g_object_set_data(G_OBJECT(window), kPGtkGtkInputKey, GINT_TO_POINTER(1));
}

void PGtkSetContentOrigin(GdkWindow* toplevel, int x, int y)
{
    if (!toplevel)
        return;
    // An origin of 0 is stored as a null pointer, which reads back like a key that was never set:
    // as 0.
    g_object_set_data(G_OBJECT(toplevel), kPGtkOriginXKey, GINT_TO_POINTER(x));
    g_object_set_data(G_OBJECT(toplevel), kPGtkOriginYKey, GINT_TO_POINTER(y));
}

namespace {

// The last press, for counting clicks (one backend at a time, on its
// thread).
struct PGtkClickState {
    guint button = 0;
    guint32 time = 0;
    double x = 0, y = 0;
    int count = 0;
};

PGtkClickState& ClickState()
{
    static PGtkClickState state;
    return state;
}

int PGtkCountClick(const GdkEventButton& press)
{
    // These values, in milliseconds and pixels, hold when there is no settings object.
    gint interval = 400, distance = 5;
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_get(settings, "gtk-double-click-time", &interval, "gtk-double-click-distance", &distance, nullptr);
    PGtkClickState& last = ClickState();
    // Each press is compared with the one before it, not with the first: at 400 ms, presses at
    // 1000, 1300 and 1650 count 1, 2, 3. The unsigned difference survives the clock's wrap: 10
    // after 4294967290 is 16 ms.
    const bool again = last.count > 0 && last.button == press.button && press.time - last.time <= guint32(interval) &&
                       std::fabs(press.x_root - last.x) <= distance && std::fabs(press.y_root - last.y) <= distance;
    last.count = again ? last.count + 1 : 1;
    last.button = press.button;
    last.time = press.time;
    last.x = press.x_root;
    last.y = press.y_root;
    return last.count;
}

unsigned PGtkButtonBit(guint button)
{
    return button == 1 ? 1u : button == 3 ? 2u : button == 2 ? 4u : 0u;
}

} // namespace

PEvent* PGtkCreateMouseEvent(const GdkEvent* event, PWindow* owner, PEventType type)
{
    double x = 0, y = 0;
    if (!event || !owner || !gdk_event_get_coords(event, &x, &y))
        return nullptr;
    // From the event's GDK window to its toplevel, then to the client
    // area in it.
    GdkWindow* w = event->any.window;
    // Each child's position is relative to its parent, so adding them up to the first window that
    // is no child gives coordinates in the toplevel.
    for (; w && gdk_window_get_window_type(w) == GDK_WINDOW_CHILD; w = gdk_window_get_parent(w)) {
        int dx = 0, dy = 0;
        gdk_window_get_position(w, &dx, &dy);
        x += dx;
        y += dy;
    }
    if (w) {
        x -= GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), kPGtkOriginXKey));
        y -= GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), kPGtkOriginYKey));
    }
    // The pointer over a device pixel is at the pixel's bottom-left corner
    // (GDK gives its top-left one).
    const int scale = event->any.window ? gdk_window_get_scale_factor(event->any.window) : 1;
    // Flips y: with a content height of 600, y = 0 gives 599 at scale 1 and 599.5 at scale 2,
    // where a device pixel is half a point.
    const PPoint location = PPointMake(x, owner->GetContentRect().size.height - y - 1.0 / (scale > 0 ? scale : 1));
    GdkModifierType state = GdkModifierType(0);
    gdk_event_get_state(event, &state);
    // No key is involved; only the flags of the translation are used.
    const uint64_t flags = PKeyboardTranslateToolkitKey(nullptr, true, 0, 0, state, false).modifierFlags;
    int clicks = 0;
    switch (event->type) {
    // Counting changes the stored press, so convert a press once: a second call would find it 0 ms
    // and 0 pixels away and count a double click.
    case GDK_BUTTON_PRESS:
        clicks = PGtkCountClick(event->button);
        break;
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
        // Releases and drags belong to the press before them.
        clicks = PGtkPressedButtonsAfter(event, 0) || event->type == GDK_BUTTON_RELEASE ? ClickState().count : 0;
        break;
    default:
        break;
    }
    PMouseEvent* mouse = new (std::nothrow) PMouseEvent(type, owner, location, flags, clicks);
    if (mouse && event->type == GDK_SCROLL) {
        const GdkEventScroll& scroll = event->scroll;
        double dx = 0, dy = 0;
        switch (scroll.direction) {
        case GDK_SCROLL_UP:
            dy = 1;
            break;
        case GDK_SCROLL_DOWN:
            dy = -1;
            break;
        case GDK_SCROLL_LEFT:
            dx = 1;
            break;
        case GDK_SCROLL_RIGHT:
            dx = -1;
            break;
        // GDK's smooth deltas grow downwards and to the right, the opposite of the signs used
        // here.
        case GDK_SCROLL_SMOOTH:
            dx = -scroll.delta_x;
            dy = -scroll.delta_y;
            break;
        }
        // Shift turns the wheel sideways, as the desktop's own views take
        // it.
        if ((state & GDK_SHIFT_MASK) && dx == 0) {
            // A scroll that already has a sideways part keeps it; otherwise one line up (0, 1)
            // becomes one line left (1, 0).
            dx = dy;
            dy = 0;
        }
        mouse->SetScrollingDeltas(dx, dy, false);
    }
    return mouse;
}

unsigned PGtkPressedButtonsAfter(const GdkEvent* event, unsigned before)
{
    if (!event)
        return before;
    // GDK's state on a press or release is the one before it, so these two change the given mask
    // by their own button: 1 and a right press make 3. A motion's state is complete and replaces
    // the mask, so a release missed earlier does not linger.
    switch (event->type) {
    case GDK_BUTTON_PRESS:
        return before | PGtkButtonBit(event->button.button);
    case GDK_BUTTON_RELEASE:
        return before & ~PGtkButtonBit(event->button.button);
    case GDK_MOTION_NOTIFY: {
        const guint state = event->motion.state;
        return ((state & GDK_BUTTON1_MASK) ? 1u : 0u) | ((state & GDK_BUTTON3_MASK) ? 2u : 0u) |
               ((state & GDK_BUTTON2_MASK) ? 4u : 0u);
    }
    default:
        return before;
    }
}
