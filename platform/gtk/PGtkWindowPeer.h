#pragma once

// The GtkWindow of a P window, inside platform/ only.

#include <gtk/gtk.h>

#include <vector>

#include "platform/drawing/PGC.h"
#include "platform/windows/PWindow.h"

class PGtkBackend;

// Mirrors the P window's frame, title, visibility, level (kept above for
// levels above normal), style, miniaturised state and parent (transient
// for) into a GtkWindow, and brings what the user does there back through
// the P window's entry points: the close box, moves and resizes, focus and
// iconifying. The P window stays the one that decides: the close box only
// asks it to close.
//
// A titled window with title-bar views gets a title bar of its own (the
// window system's would hide the views): a band as high as the title bar
// that draws the views like the content, with the window buttons over its
// left end. The views get the pointer's events over the band through the
// run loop like the content's; the buttons are GTK's.
class PGtkWindowPeer : public PWindowPeer {
public:
    PGtkWindowPeer(PGtkBackend* backend, PWindow* window);
    ~PGtkWindowPeer() override;
    void WindowChanged(PWindow* window, unsigned changes) override;
    // Marks what a view's change leaves to redraw; GTK draws it on the
    // next frame.
    void ViewChanged(PView* view, unsigned changes) override;
    // PGtkMenuWindow.cpp.
    void PrepareMenuWindow() override;
    void PrepareToolTipWindow() override;
    bool GrabMenuInput(bool* broken) override;
    void UngrabMenuInput() override;

    GtkWindow* GetGtkWindow() const { return GTK_WINDOW(m_widget); }
    bool KeepsAbove() const { return m_keepAbove; }
    uint64_t GetDrawCount() const { return m_draws; }
    // The band of the title-bar views; null while the window system draws
    // the title bar.
    GtkWidget* GetTitleBar() const { return m_bar; }
    GtkWidget* GetContentArea() const { return m_content; }
    uint64_t GetTitleBarDrawCount() const { return m_barDraws; }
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
    static gboolean OnDrawBar(GtkWidget* widget, cairo_t* cr, gpointer data);
    static void OnContentAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer data);
    static void OnButton(GtkButton* button, gpointer data);
    static void OnButtonsRealize(GtkWidget* widget, gpointer data);
    static gboolean OnButtonsPress(GtkWidget* widget, GdkEventButton* event, gpointer data);

    // Makes the GtkWindow, with a title bar of its own or without, and
    // brings the P window's state to it.
    void Build(bool ownTitleBar);
    void Teardown();
    bool WantsOwnTitleBar() const;
    double BandHeight() const;
    // Draws the part of the area in Cairo's clip: the views given into the
    // backing at the window's scale, then the backing onto the widget.
    // The area is in window coordinates; Cairo's origin is its top-left.
    void Paint(cairo_t* cr, PGC*& backing, PRect area, const std::vector<PView*>& views, const double rgba[4]);
    void Draw(cairo_t* cr);
    // A rectangle of window coordinates (points, y up) to redraw.
    void QueueDraw(PRect rect);
    // The client area (content) of a configure report of the toplevel, in
    // GDK's coordinates.
    GdkRectangle ContentOfReport(const GdkRectangle& reported) const;

    void ApplyFrame();
    void ApplyStyle();
    void ApplyParent();

    PGtkBackend* m_backend; // outlives its windows
    PWindow* m_window;      // owns this peer
    GtkWidget* m_widget = nullptr;
    // With a title bar of our own: the band, the content under it and the
    // window buttons' box; all null otherwise.
    GtkWidget* m_bar = nullptr;
    GtkWidget* m_content = nullptr;
    GtkWidget* m_buttons = nullptr;
    GtkWidget* m_closeButton = nullptr;
    GtkWidget* m_miniaturizeButton = nullptr;
    GtkWidget* m_zoomButton = nullptr;
    // The toplevel's margins (shadows, borders) around band and content,
    // GDK units, from the last allocation.
    int m_marginLeft = 0, m_marginTop = 0, m_marginRight = 0, m_marginBottom = 0;
    bool m_keepAbove = false;
    // The geometry last asked of the window system (GDK coordinates of the
    // client area), and how many configure reports may still be stale
    // ones from before it.
    GdkRectangle m_requested{};
    int m_staleReports = 0;
    // The pixels the views are drawn into, kept between frames; the
    // window's background under them.
    PGC* m_backing = nullptr;
    PGC* m_barBacking = nullptr;
    uint64_t m_draws = 0;
    uint64_t m_barDraws = 0;
};
