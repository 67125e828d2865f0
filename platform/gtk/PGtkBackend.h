#pragma once

#include <vector>

#include "platform/windows/PBackend.h"

struct _GdkWindow;
class PGtkRunLoop;
class PPasteboard;
class PWindow;

// The backend on GTK 3 and GDK, X11 only. Surfaces are the memory ones of
// PBitmapBackend; the general pasteboard is the display's CLIPBOARD
// selection (PGtkPasteboard); the screens are the
// display's monitors, read again when monitors come, go or change; the run
// loop is a PGtkRunLoop on GLib's default main context. Windows made on
// it get a GtkWindow as their peer (PGtkWindowPeer); it outlives them.
//
// Every GDK event passes one handler: the input events (buttons, motion,
// keys, scrolling, entering and leaving) of the GDK windows attached to a
// P window become PEvents queued on the run loop's funnel; all others go
// on to GTK. Key events carry the key code, characters and modifier
// flags of the current layout, which follows the X server's; the run
// loop's target delivers them to their windows.
//
// One backend at a time: the event handler and the default display are
// the process's own. Its thread is the one that made it.
class PGtkBackend : public PBitmapBackend {
public:
    // Opens the default display on X11 (GDK's other backends are not
    // allowed) and initialises GTK on the first call. Null when no display
    // can be opened or another GTK backend lives. The run loop reads the
    // clock given (not owned), else the process clock.
    static PGtkBackend* Create(const PClock* clock = nullptr);

    const char* GetName() const override { return "gtk"; }
    bool HasCapability(PCapability capability) const override;
    unsigned long GetScreenCount() const override { return m_screenCount; }
    // Not retained for the caller, and good until the monitors are read
    // again.
    PScreen* GetScreen(unsigned long index) const override;
    PRunLoop* GetRunLoop() const override;
    PPasteboard* GetGeneralPasteboard() const override;
    // A GtkWindow that mirrors the window (PGtkWindowPeer).
    PWindowPeer* CreateWindowPeer(PWindow* window) override;
    // An input method on a GtkIMContext (GTK's input-method modules).
    PTextInputContextPeer* CreateTextInputContextPeer() override;
    // Put on every toplevel GDK window of the process (PGtkCursor.cpp).
    void CursorChanged() override;
    // A GtkFileChooserDialog (PGtkFilePanel.cpp).
    bool RunFilePanel(PFilePanel& panel, PWindow* parent, PFilePanelResponse& response) override;
    // GTK's print dialog (PGtkPrintPanel.cpp).
    PPrintPanel* CreatePrintPanel() override;

    // The input events of the GDK window and its descendants reach the
    // funnel as the P window's (compared only); a null owner detaches it.
    void AttachWindow(_GdkWindow* window, PWindow* owner);
    // Reads the monitors again (the windows are told on the display's
    // signals, not here): the primary one first, frames in points
    // with the origin at the bottom-left corner of the primary monitor and
    // y up, scale factors never below 1.
    void ReloadScreens();
    // Screen points (y up) and GDK's coordinates (y down from the top of
    // the whole screen) of a rectangle, whole pixels on GDK's side.
    void PointsToGdk(PRect rect, int* x, int* y, int* width, int* height) const;
    PRect GdkToPoints(int x, int y, int width, int height) const;
    PPoint GdkToPoints(double x, double y) const;

    // A window peer's GtkWindow gained or lost the keyboard focus (the
    // peer is only compared). The application becomes active with the
    // first of its windows that gains it, and resigns when none has it
    // again a moment after the last one lost it (focus moving between its
    // own windows passes through none for a moment).
    void WindowFocusChanged(const void* peer, bool focused);

    static constexpr unsigned long PGtkBackendMaxScreens = 16;
    static constexpr unsigned PGtkBackendResignDelayMs = 100;

    struct Glue;

protected:
    ~PGtkBackend() override;

private:
    explicit PGtkBackend(const PClock* clock);

    PGtkRunLoop* m_runLoop = nullptr;
    PPasteboard* m_clipboard = nullptr; // the CLIPBOARD selection, or null
    PScreen* m_screens[PGtkBackendMaxScreens] = {};
    unsigned long m_screenCount = 0;
    // The primary monitor's left and bottom edges in GDK's coordinates.
    int m_primaryLeft = 0;
    int m_primaryBottom = 0;
    std::vector<const void*> m_focusedPeers;
    unsigned m_resignSource = 0; // the pending check, or 0
};
