#pragma once

// The GtkWindow of a P window, inside platform/ only.

#include <gtk/gtk.h>

#include "platform/PWindow.h"

class PGtkBackend;

// Mirrors the P window's frame, title, visibility, level (kept above for
// levels above normal), style, miniaturised state and parent (transient
// for) into a GtkWindow, and brings what the user does there back through
// the P window's entry points: the close box, moves and resizes, focus and
// iconifying. The P window stays the one that decides: the close box only
// asks it to close.
class PGtkWindowPeer : public PWindowPeer {
public:
    PGtkWindowPeer(PGtkBackend* backend, PWindow* window);
    ~PGtkWindowPeer() override;
    void WindowChanged(PWindow* window, unsigned changes) override;

    GtkWindow* GetGtkWindow() const { return GTK_WINDOW(m_widget); }
    bool KeepsAbove() const { return m_keepAbove; }
    // The peer of a P window of the GTK backend; null for others.
    static PGtkWindowPeer* Of(const PWindow* window);
    // The P window of a GtkWindow made by a peer; null for others.
    static PWindow* WindowOf(GtkWindow* window);

private:
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer data);
    static gboolean OnFocusIn(GtkWidget* widget, GdkEventFocus* event, gpointer data);
    static gboolean OnFocusOut(GtkWidget* widget, GdkEventFocus* event, gpointer data);
    static gboolean OnState(GtkWidget* widget, GdkEventWindowState* event, gpointer data);

    void ApplyFrame();
    void ApplyStyle();
    void ApplyParent();

    PGtkBackend* m_backend; // outlives its windows
    PWindow* m_window;      // owns this peer
    GtkWidget* m_widget;
    bool m_keepAbove = false;
    // The geometry last asked of the window system (GDK coordinates of the
    // client area), and how many configure reports may still be stale
    // ones from before it.
    GdkRectangle m_requested{};
    int m_staleReports = 0;
};
