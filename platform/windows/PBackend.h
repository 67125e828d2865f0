#pragma once

#include <cstdint>

#include "platform/drawing/PGeometry.h"
#include "platform/core/PObject.h"

class PFilePanel;
class PGC;
class PImage;
class PPasteboard;
class PPrintPanel;
class PClock;
class PRunLoop;
class PWindow;
class PWindowPeer;
class PTextInputContextPeer;
enum PFilePanelResponse : int;

// What a backend can do; the layer above asks before it relies on it.
enum class PCapability : int {
    OffscreenSurfaces = 0,  // bitmap contexts and images
    Screens = 1,            // a screen configuration to query
    Display = 2,            // real windows on a display
    Printing = 3,
    Clipboard = 4,
};

// One screen: its frame and visible frame in points (origin at the
// bottom-left corner of the primary screen, y up) and its backing scale
// factor, never below 1.
class PScreen : public PObject {
public:
    PScreen(PRect frame, PRect visibleFrame, double backingScaleFactor);
    PRect GetFrame() const { return m_frame; }
    PRect GetVisibleFrame() const { return m_visibleFrame; }
    double GetBackingScaleFactor() const { return m_scale; }

private:
    PRect m_frame;
    PRect m_visibleFrame;
    double m_scale;
};

struct PScreenDescription {
    PRect frame;
    PRect visibleFrame;
    double backingScaleFactor = 1;
};

// A factory of the platform's surfaces and screens. Every instance keeps
// its own state; nothing is shared between backends.
class PBackend : public PObject {
public:
    virtual const char* GetName() const = 0;
    virtual bool HasCapability(PCapability capability) const = 0;
    // A new bitmap context of the size (caller owns one reference); null
    // when the backend has none or the size is refused.
    virtual PGC* CreateBitmapContext(int width, int height) = 0;
    virtual PImage* CreateImage(int width, int height) = 0;
    virtual unsigned long GetScreenCount() const = 0;
    // Not retained for the caller; null past the end.
    virtual PScreen* GetScreen(unsigned long index) const = 0;
    // The general pasteboard (the clipboard); not retained for the
    // caller; null when the backend has none.
    virtual PPasteboard* GetGeneralPasteboard() const { return nullptr; }
    // The backend's main event loop; not retained for the caller.
    virtual PRunLoop* GetRunLoop() const { return nullptr; }
    // The height of the title bar that a window of the style has inside
    // its frame, in points: 28 for titled windows unless their content
    // fills the frame.
    virtual double GetTitleBarHeight(unsigned styleMask) const;
    // The toolkit side of a new window (owned by the window); null when
    // the backend has no display.
    virtual PWindowPeer* CreateWindowPeer(PWindow* window) { return nullptr; }
    // The input method behind a new input context (owned by it); null
    // without one.
    virtual PTextInputContextPeer* CreateTextInputContextPeer() { return nullptr; }
    // The current cursor or its hidden state changed (PCursor.h); a backend
    // with a display shows it over its windows.
    virtual void CursorChanged() {}
    // Runs an open or save panel as the toolkit's own dialog; false when
    // the backend has none (the panel's null responder answers then).
    virtual bool RunFilePanel(PFilePanel& panel, PWindow* parent, PFilePanelResponse& response) { return false; }
    // The toolkit's print dialog (owned by the caller); null without one.
    virtual PPrintPanel* CreatePrintPanel() { return nullptr; }
};

// What the null and GTK backends share: surfaces that are real pixel
// buffers in memory, which can be read back, and a memory pasteboard of
// the backend's own as the general pasteboard.
class PBitmapBackend : public PBackend {
public:
    PGC* CreateBitmapContext(int width, int height) override;
    PImage* CreateImage(int width, int height) override;
    PPasteboard* GetGeneralPasteboard() const override { return m_pasteboard; }
    // How many surfaces this backend has made.
    uint64_t GetSurfaceCount() const { return m_surfaces; }

protected:
    PBitmapBackend();
    ~PBitmapBackend() override;

private:
    uint64_t m_surfaces = 0;
    PPasteboard* m_pasteboard = nullptr;
};

// Memory only, no display: surfaces are real pixel buffers that can be
// read back, and the screens are the ones it was given.
class PNullBackend : public PBitmapBackend {
public:
    // One screen of 1440 x 900 points at scale 1.
    PNullBackend();
    // Up to PNullBackendMaxScreens screens; the first is the primary one.
    // Scale factors below 1 or not finite count as 1. The run loop reads
    // the clock given (not owned), else the process clock.
    PNullBackend(const PScreenDescription* screens, unsigned long count, const PClock* clock = nullptr);

    const char* GetName() const override { return "null"; }
    bool HasCapability(PCapability capability) const override;
    unsigned long GetScreenCount() const override { return m_screenCount; }
    PScreen* GetScreen(unsigned long index) const override;
    // A loop on poll(2) of this backend's own, made with it.
    PRunLoop* GetRunLoop() const override;

    static constexpr unsigned long PNullBackendMaxScreens = 16;

protected:
    ~PNullBackend() override;

private:
    PScreen* m_screens[PNullBackendMaxScreens] = {};
    unsigned long m_screenCount = 0;
    PRunLoop* m_runLoop = nullptr;
};

// The calls through which the layers above reach a backend; a missing
// backend has no capability, makes nothing and has no screens.
bool PBackendHasCapability(const PBackend* backend, PCapability capability);
PGC* PBackendCreateBitmapContext(PBackend* backend, int width, int height);
PImage* PBackendCreateImage(PBackend* backend, int width, int height);
unsigned long PBackendGetScreenCount(const PBackend* backend);
PScreen* PBackendGetScreen(const PBackend* backend, unsigned long index);
// The primary screen's backing scale factor; 1 without a screen.
double PBackendGetMainScreenScale(const PBackend* backend);
PPasteboard* PBackendGetGeneralPasteboard(const PBackend* backend);
PRunLoop* PBackendGetRunLoop(const PBackend* backend);

// The backend that new windows and screen queries use: the installed one,
// else a null backend of the process's own, made on first use and never
// destroyed. Never null; not retained for the caller.
PBackend* PBackendGetCurrent();
// Installs a backend (retained) and returns the one installed before (one
// reference for the caller, null for none); null brings back the default.
// The backend's run loop becomes the main loop with it (PRunLoopInstallMain
// is called here, never by the backend itself): a backend without a loop,
// and null, put back the default main loop.
PBackend* PBackendInstallCurrent(PBackend* backend);

// The toolkit that a program's windows run on. The GTK backend's library
// registers it in every program that links that library; a console tool
// links none, and with it none of the toolkit's libraries.
struct PToolkit {
    // A backend on the display (one reference for the caller); null when
    // none can be opened. The run loop reads the clock given, else the
    // process clock.
    PBackend* (*createBackend)(const PClock* clock);
    // PApplicationUseLightTheme (PSessionBus.h).
    void (*useLightTheme)();
};
void PToolkitRegister(const PToolkit* toolkit);
// Null in a program without a toolkit.
const PToolkit* PToolkitGetRegistered();
// The registered toolkit's backend; null without a toolkit or a display.
PBackend* PBackendCreateForDisplay(const PClock* clock = nullptr);

// Installs a backend, and so its run loop as the main loop, for the life of
// the object; the backend and the main loop installed before come back
// afterwards, also a main loop that was installed on its own.
class PBackendInstallation {
public:
    explicit PBackendInstallation(PBackend* backend);
    PBackendInstallation(const PBackendInstallation&) = delete;
    PBackendInstallation& operator=(const PBackendInstallation&) = delete;
    ~PBackendInstallation();

private:
    PRunLoop* m_previousLoop;
    PBackend* m_previous;
};
