#pragma once

// The GtkWindow of a P window, inside platform/ only.

#include <gtk/gtk.h>

#include "platform/PGC.h"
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
    // Marks what a view's change leaves to redraw; GTK draws it on the
    // next frame.
    void ViewChanged(PView* view, unsigned changes) override;

    GtkWindow* GetGtkWindow() const { return GTK_WINDOW(m_widget); }
    bool KeepsAbove() const { return m_keepAbove; }
    uint64_t GetDrawCount() const { return m_draws; }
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
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data);

    // Draws the part of the content in Cairo's clip: the window's views
    // into the backing at the window's scale, then the backing onto the
    // widget.
    void Draw(cairo_t* cr);
    // A rectangle of window coordinates (points, y up) to redraw.
    void QueueDraw(PRect rect);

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
    // The pixels the views are drawn into, kept between frames; the
    // window's background under them.
    PGC* m_backing = nullptr;
    uint64_t m_draws = 0;
};
