#pragma once

// The funnel's side of GDK's events, inside platform/ only.

#include <gdk/gdk.h>

#include "platform/windows/PRunLoop.h"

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
// The input of the GDK window and its descendants goes on to GTK even
// inside an attached window (a title bar's window buttons).
void PGtkKeepInputForGtk(GdkWindow* window);
// Where the client area (the content) starts in a toplevel GDK window,
// GDK units; 0, 0 unless set (a title bar of our own lies above it).
void PGtkSetContentOrigin(GdkWindow* toplevel, int x, int y);

// The mouse event of a GDK button, motion, scroll or crossing event of the
// owner's window, of the type given: the location in the owner's window
// coordinates (points, y up from the bottom-left corner of the client
// area, which may lie below a title bar of our own; over a device pixel, that pixel's bottom-left corner), the
// modifier flags, the click count (presses of one button in GTK's
// double-click time and distance count up) and the wheel's deltas in
// lines, up and left positive. Null when out of memory.
PEvent* PGtkCreateMouseEvent(const GdkEvent* event, PWindow* owner, PEventType type);
// The buttons held after the event (bit 0 left, 1 right, 2 middle),
// from the buttons held before it.
unsigned PGtkPressedButtonsAfter(const GdkEvent* event, unsigned before);
