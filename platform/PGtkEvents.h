#pragma once

// The funnel's side of GDK's events, inside platform/ only.

#include <gdk/gdk.h>

#include "platform/PRunLoop.h"

// The kind of event the funnel gives a GDK event; false for the events
// that go on to GTK (everything but buttons, motion, keys, scrolling,
// entering and leaving; double and triple clicks too, which GDK sends
// after the presses they follow).
bool PGtkEventTypeOf(const GdkEvent* event, PEventType* type);
// The P window attached to the event's GDK window or to one of its
// ancestors; null for a window of no P window.
PWindow* PGtkEventOwner(const GdkEvent* event);
// Attaches a P window to a GDK window; null detaches.
void PGtkAttachWindow(GdkWindow* window, PWindow* owner);
