#pragma once

// The GTK backend's keyboard, inside platform/ only: GDK key events as P
// key events, the X server's keyboard layout followed, the input method of
// input contexts on a GtkIMContext, and the delivery of key events to
// their windows.

#include <gtk/gtk.h>

#include "platform/windows/PKeyboard.h"
#include "platform/windows/PTextInputContext.h"

// A key event from GDK: the P key fields, and a copy of the GDK event for
// the input method.
class PGtkKeyEvent : public PKeyEvent {
public:
    PGtkKeyEvent(PWindow* window, const PKeyEventFields& fields, const GdkEvent* event);
    GdkEventKey* GetGdkKey() const { return m_event ? &m_event->key : nullptr; }

protected:
    ~PGtkKeyEvent() override;

private:
    GdkEvent* m_event;
};

// The P key event of a GDK key press or release, translated on the
// current layout; keeps the current modifier flags. Null when out of
// memory or for another kind of event.
PEvent* PGtkCreateKeyEvent(const GdkEvent* event, PWindow* owner);
// Keeps the current modifier flags from the state of a pointer event.
void PGtkNoteModifierState(const GdkEvent* event);

// Follows the X server's keyboard layout from Start to Stop: the layout
// of the server's rules, model, layout, variant and options
// (_XKB_RULES_NAMES on the root window) becomes current, and again after
// the keymap's "keys-changed" or a change of that property, when the
// names changed (the layout observers are told then). One display at a
// time; the GTK backend's thread.
void PGtkKeyboardStart(GdkDisplay* display);
void PGtkKeyboardStop();
// A property change of the root window that names the layout; true when
// the event was one (it still goes on to GTK).
bool PGtkKeyboardHandleEvent(const GdkEvent* event);

// An input method on a GtkIMContext of GTK's modules.
PTextInputContextPeer* PGtkCreateTextInputPeer();
