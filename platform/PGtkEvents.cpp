/*
 * Translates GDK input events for the run loop: one function maps an event to a PEventType,
 * another finds the P window it belongs to. PGtkAttachWindow stores that owner as GObject data on
 * a GDK window. The pointer is not retained, so it must be detached before the P window goes away.
 */
#include "platform/PGtkEvents.h"

namespace {

constexpr const char* kPGtkOwnerKey = "duveziz-p-window";

// GDK numbers the buttons 1 left, 2 middle, 3 right; 2 and anything above 3 become other.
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
        // A motion event names no button, so the held ones are read from its state. With several
        // held, left wins over right, and right over the rest.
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
        // type stays unwritten here.
        return false;
    }
}

PWindow* PGtkEventOwner(const GdkEvent* event)
{
    if (!event)
        return nullptr;
    // An event may arrive on a child window; the search starts there and the nearest attached
    // window wins.
    for (GdkWindow* window = event->any.window; window; window = gdk_window_get_parent(window))
        if (void* owner = g_object_get_data(G_OBJECT(window), kPGtkOwnerKey))
            return static_cast<PWindow*>(owner);
    return nullptr;
}

void PGtkAttachWindow(GdkWindow* window, PWindow* owner)
{
    if (window)
        g_object_set_data(G_OBJECT(window), kPGtkOwnerKey, owner);
}
