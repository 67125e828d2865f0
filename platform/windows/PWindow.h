#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/drawing/PGeometry.h"
#include "platform/core/PItems.h"
#include "platform/core/PObject.h"

class PBackend;
class PEvent;
class PScreen;
class PTrackingArea;
class PView;
class PWindow;

// Style mask bits.
enum PWindowStyle : unsigned {
    PWindowStyleBorderless = 0,
    PWindowStyleTitled = 1,
    PWindowStyleClosable = 2,
    PWindowStyleMiniaturizable = 4,
    PWindowStyleResizable = 8,
    PWindowStyleUtility = 16,
    PWindowStyleNonactivatingPanel = 128,
    PWindowStyleFullScreen = 0x4000,
    PWindowStyleFullSizeContentView = 0x8000,
};

// Collection behaviour bits.
enum PWindowCollection : unsigned {
    PWindowCollectionMoveToActiveSpace = 2,
    PWindowCollectionManaged = 4,
    PWindowCollectionFullScreenPrimary = 0x80,
    PWindowCollectionFullScreenAuxiliary = 0x100,
};

// The occlusion state's visible bit.
constexpr unsigned PWindowOcclusionVisible = 2;

// Levels.
constexpr int PWindowLevelNormal = 0;
constexpr int PWindowLevelFloating = 3;
constexpr int PWindowLevelModalPanel = 8;
constexpr int PWindowLevelPopUpMenu = 101;

// backingAlignedRect options: every edge to the nearest pixel, or every
// edge outwards.
constexpr unsigned PAlignAllEdgesNearest = 0xF0000;
constexpr unsigned PAlignAllEdgesOutward = 0xF;

// Posted on the default centre, the window as object, after the backing
// scale factor changed; GetPreviousBackingScaleFactor has the old one.
extern const char* const PWindowDidChangeBackingPropertiesNotification;
// The platform's window background colour (red, green, blue, alpha).
extern const double PWindowDefaultBackground[4];

// A toolbar as far as windows need one: shown or not, and its height.
class PToolbar : public PObject {
public:
    explicit PToolbar(double height = 38) : m_height(height) {}
    bool IsVisible() const { return m_visible; }
    // The window showing the toolbar lays its content view out again.
    void SetVisible(bool visible);
    double GetHeight() const { return m_height; }
    void SetHeight(double height);
    // Asks the items to bring their state up to date; counted for tests.
    void ValidateVisibleItems() { ++m_validations; }
    uint64_t GetValidationCount() const { return m_validations; }
    // The view that draws the band and takes its mouse (retained; null for
    // none): the window keeps it over the band, a top view like the
    // content view.
    PView* GetView() const { return m_view; }
    void SetView(PView* view);

protected:
    ~PToolbar() override;

private:
    friend class PWindow;
    PView* m_view = nullptr;
    double m_height;
    bool m_visible = true;
    uint64_t m_validations = 0;
    PWindow* m_window = nullptr; // the window showing it; not retained
};

// The window's delegate: told of what happens to the window. Every method
// has a harmless default. Not owned by the window.
class PWindowDelegate {
public:
    virtual ~PWindowDelegate() = default;
    virtual void WindowDidBecomeKey(PWindow* window) {}
    virtual void WindowDidResignKey(PWindow* window) {}
    // The close box: the window closes only on true.
    virtual bool WindowShouldClose(PWindow* window) { return true; }
    virtual void WindowWillClose(PWindow* window) {}
    virtual void WindowWillMiniaturize(PWindow* window) {}
    virtual void WindowDidDeminiaturize(PWindow* window) {}
    virtual bool WindowShouldZoom(PWindow* window, PRect newFrame) { return true; }
    // A live resize by the user: the size proposed, in points; returns the
    // size to use.
    virtual PSize WindowWillResize(PWindow* window, PSize proposed) { return proposed; }
    virtual void WindowDidResize(PWindow* window) {}
    virtual void WindowDidMove(PWindow* window) {}
    virtual void WindowDidChangeBackingProperties(PWindow* window, double oldScale) {}
    virtual void WindowDidChangeOcclusionState(PWindow* window) {}
    virtual unsigned WindowWillUseFullScreenPresentationOptions(PWindow* window, unsigned proposed)
    {
        return proposed;
    }
    virtual void WindowWillEnterFullScreen(PWindow* window) {}
    virtual void WindowDidEnterFullScreen(PWindow* window) {}
    virtual void WindowWillExitFullScreen(PWindow* window) {}
    virtual void WindowDidExitFullScreen(PWindow* window) {}
    // The platform's cancel action (Escape with no one else taking it).
    virtual void WindowCancel(PWindow* window) {}
    // A key event the window passes on; true when taken.
    virtual bool WindowKeyDown(PWindow* window, PEvent* event) { return false; }
};

// What changed on a window, for the backend that mirrors it.
enum PWindowChange : unsigned {
    PWindowChangeFrame = 1,
    PWindowChangeVisible = 2,
    PWindowChangeTitle = 4,
    PWindowChangeLevel = 8,
    PWindowChangeKey = 16,
    PWindowChangeChildren = 32,
    PWindowChangeStyle = 64,
    PWindowChangeMiniaturized = 128,
    PWindowChangeContent = 256,
    PWindowChangeToolbar = 512,
    PWindowChangeClosed = 1024,
    PWindowChangeZoomed = 2048,
    PWindowChangeIgnoresMouse = 4096,
    // A title-bar view came or went.
    PWindowChangeTitleBarViews = 8192,
};

// Posted on the default notification centre with the window as object.
extern const char* const PWindowWillCloseNotification;
extern const char* const PWindowWillMiniaturizeNotification;
extern const char* const PWindowDidDeminiaturizeNotification;
extern const char* const PWindowWillStartLiveResizeNotification;
// Posted after the delegate heard that the window stopped being key.
extern const char* const PWindowDidResignKeyNotification;

// The backend's side of a window; the window owns it and tells it what
// changed. Null in the null backend.
class PWindowPeer {
public:
    virtual ~PWindowPeer() = default;
    virtual void WindowChanged(PWindow* window, unsigned changes) = 0;
    // A view of the window's content without a peer of its own changed
    // (PViewChange bits): the window's peer draws it.
    virtual void ViewChanged(PView* view, unsigned changes) {}
    // The toolkit side of a menu window (PMenuWindowPrepare, PMenuWindowGrab
    // and PMenuWindowUngrab, PMenuWindow.h); a peer without one grabs nothing.
    virtual void PrepareMenuWindow() {}
    // The toolkit side of a tooltip's box: shown where it is put, above
    // everything, with no window manager in the way (PToolTip.h).
    virtual void PrepareToolTipWindow() {}
    virtual bool GrabMenuInput(bool* broken) { return false; }
    virtual void UngrabMenuInput() {}
};

// A top-level window. The frame is in screen points with y up (origin at
// the bottom-left corner of the primary screen) and includes the title
// bar; the content area lies at the bottom of the frame. Window
// coordinates have their origin at the frame's bottom-left corner.
//
// The methods named User... are the entry points of what a user does to
// the window (through the toolkit, or a test).
class PWindow : public PObject {
public:
    // The content rectangle in screen points; a null backend means the
    // current one.
    PWindow(PRect contentRect, unsigned styleMask, bool panel = false, PBackend* backend = nullptr);

    PBackend* GetBackend() const { return m_backend; }
    bool IsPanel() const { return m_panel; }

    // Geometry.
    PRect GetFrame() const { return m_frame; }
    // Calls the delegate's WindowDidResize or WindowDidMove when the size
    // or the origin changes; the screen and backing scale follow.
    void SetFrame(PRect frame, bool display);
    void SetFrameOrigin(PPoint origin);
    PRect GetContentRect() const { return ContentRectForFrameRect(m_frame); }
    PRect FrameRectForContentRect(PRect content) const;
    PRect ContentRectForFrameRect(PRect frame) const;
    // The same for any style, on this window's backend.
    PRect FrameRectForContentRect(PRect content, unsigned styleMask) const;
    PRect ContentRectForFrameRect(PRect frame, unsigned styleMask) const;
    // Window coordinates to screen points and back.
    PRect ConvertRectToScreen(PRect rect) const;
    PRect ConvertRectFromScreen(PRect rect) const;
    // Aligns a rectangle in window coordinates on this window's pixels.
    PRect BackingAlignedRect(PRect rect, unsigned options) const;
    PRect ConvertRectToBacking(PRect rect) const;
    PRect ConvertRectFromBacking(PRect rect) const;

    // The screen with the largest part of the frame; null when the frame
    // is on no screen. Not retained for the caller.
    PScreen* GetScreen() const;
    // The backing scale of the window's screen, else of the main screen;
    // never below 1.
    double GetBackingScaleFactor() const { return m_backingScale; }
    // Re-reads the screen after the screens changed; calls the delegate
    // when the backing scale changed.
    void ScreensChanged();

    unsigned GetStyleMask() const { return m_styleMask; }
    void SetStyleMask(unsigned styleMask);
    unsigned GetCollectionBehavior() const { return m_collection; }
    void SetCollectionBehavior(unsigned behavior) { m_collection = behavior; }
    int GetLevel() const { return m_level; }
    void SetLevel(int level);
    // Empty, never null, without a title.
    const char* GetTitle() const { return m_title.c_str(); }
    void SetTitle(const char* title);
    bool IgnoresMouseEvents() const { return m_ignoresMouse; }
    void SetIgnoresMouseEvents(bool ignores);
    bool IsZoomButtonEnabled() const { return m_zoomButton; }
    void SetZoomButtonEnabled(bool enabled) { m_zoomButton = enabled; }
    bool IsMiniaturizeButtonHidden() const { return m_miniaturizeButtonHidden; }
    void SetMiniaturizeButtonHidden(bool hidden) { m_miniaturizeButtonHidden = hidden; }
    bool HasShadow() const { return m_hasShadow; }
    void SetHasShadow(bool shadow) { m_hasShadow = shadow; }
    // The smallest frame size a user's resize leaves (points).
    PSize GetMinSize() const { return m_minSize; }
    void SetMinSize(PSize size) { m_minSize = size; }

    // Content.
    PView* GetContentView() const { return m_contentView; }
    // Retained; the view's frame becomes the content size at the origin.
    void SetContentView(PView* view);
    // Views in the title bar band above the content, each a top view whose
    // frame is in window coordinates (y up, so the band starts at the
    // content height). Retained; the mouse finds them before the content.
    // Each keeps its distance from the content's top edge as the window
    // changes size.
    void AddTitleBarView(PView* view);
    void RemoveTitleBarView(PView* view);
    const std::vector<PView*>& GetTitleBarViews() const { return m_titleBarViews; }
    // The visible toolbar's view, placed over the band; null without one.
    PView* GetToolbarView() const;
    PView* GetFirstResponder() const { return m_firstResponder; }
    // Null ends text editing and makes the window its own responder. False
    // when the current responder refuses to resign or the view refuses.
    bool MakeFirstResponder(PView* view);
    // The first view below the content view, depth first, that accepts
    // the focus.
    void SelectFirstKeyView();

    // A visible toolbar takes its band from the top of the content
    // rectangle; the content view gets the rest.
    PToolbar* GetToolbar() const { return m_toolbar; }
    void SetToolbar(PToolbar* toolbar);
    void ToggleToolbarShown();

    // Ordering and visibility.
    bool IsVisible() const { return m_visible; }
    void OrderFront();
    void OrderOut();
    void MakeKeyAndOrderFront();
    void MakeKeyWindow();
    bool IsKeyWindow() const;
    // Panels and windows may refuse the key state.
    virtual bool CanBecomeKeyWindow() const;
    virtual bool CanBecomeMainWindow() const;
    // Whether the window takes events while another window is modal.
    virtual bool WorksWhenModal() const { return false; }
    // A key event for this window: returns true when handled.
    virtual bool KeyDown(PEvent* event);
    virtual bool KeyUp(PEvent* event);
    // Offers the key to the content view's key equivalents.
    virtual bool PerformKeyEquivalent(PEvent* event);
    // A mouse event for this window (PMouseEvent, location in window
    // coordinates): a press goes to the view under it, which then gets the
    // drags and the release wherever the pointer goes; moves, entering and
    // leaving go through the tracking areas; the wheel goes to the view
    // under the pointer. Ignored while the window ignores the mouse.
    void SendMouseEvent(PEvent* event);
    unsigned GetOcclusionState() const { return m_occlusion; }
    void SetOcclusionState(unsigned state);

    // Closing: Close never asks; PerformClose asks the delegate first.
    void Close();
    bool IsClosed() const { return m_closed; }
    void PerformClose();

    // Miniaturising and zooming.
    bool IsMiniaturized() const { return m_miniaturized; }
    void Miniaturize();
    void Deminiaturize();
    bool IsZoomed() const { return m_zoomed; }
    // Toggles between the visible frame of the screen and the frame before.
    void Zoom();

    // Full screen: a toggle starts a transition that ends on a later turn
    // of the main loop (or when the backend reports it); a toggle during a
    // transition is ignored.
    void ToggleFullScreen();
    bool IsInFullScreenTransition() const { return m_fullScreenTransition != 0; }
    // Ends a running transition now (the backend's report, or a test).
    void FinishFullScreenTransition();

    // Child windows, ordered above their parent.
    void AddChildWindow(PWindow* child);
    void RemoveChildWindow(PWindow* child);
    PWindow* GetParentWindow() const { return m_parent; }
    // The run changes with the next child added or removed.
    PItems<PWindow*> GetChildWindows() const { return m_children; }

    PWindowDelegate* GetDelegate() const { return m_delegate; }
    void SetDelegate(PWindowDelegate* delegate) { m_delegate = delegate; }

    // User actions.
    void UserClickedCloseBox() { PerformClose(); }
    // A live resize or move to the frame given (screen points).
    void UserResized(PRect frame);
    void UserFocused(bool focused);
    void UserMiniaturized(bool miniaturized);

    PWindowPeer* GetPeer() const { return m_peer; }
    void SetPeer(PWindowPeer* peer);

    // Painting support: the live-resize state, the scale before the last
    // backing change (for observers of PWindowDidChangeBackingPropertiesNotification)
    // and the background colour (red, green, blue, alpha in 0...1).
    bool InLiveResize() const { return m_liveResize; }
    double GetPreviousBackingScaleFactor() const { return m_previousBackingScale; }
    void GetBackgroundColor(double rgba[4]) const;
    void SetBackgroundColor(double red, double green, double blue, double alpha);

protected:
    ~PWindow() override;
    void Changed(unsigned changes);

private:
    friend class PToolbar;
    void LayoutContentView(bool display);
    void UpdateTrackingAreas(PPoint location, bool inside, bool dragging);
    void SetMouseDownView(PView*& slot, PView* view);
    void ReleaseMouseState();
    void UpdateScreen(bool notify);
    void FullScreenStep();

    PBackend* m_backend;
    bool m_panel;
    PRect m_frame{};
    PRect m_frameBeforeZoom{};
    PRect m_frameBeforeFullScreen{};
    unsigned m_styleMask;
    unsigned m_collection = 0;
    int m_level = PWindowLevelNormal;
    std::string m_title;
    bool m_ignoresMouse = false;
    bool m_zoomButton = true;
    PSize m_minSize{};
    bool m_hasShadow = true;
    bool m_miniaturizeButtonHidden = false;
    PView* m_contentView = nullptr;
    std::vector<PView*> m_titleBarViews;
    std::vector<double> m_titleBarDepths; // each view's origin below the content's top edge
    PView* m_firstResponder = nullptr; // not retained; cleared when it leaves
    PToolbar* m_toolbar = nullptr;
    bool m_visible = false;
    bool m_closed = false;
    bool m_miniaturized = false;
    bool m_zoomed = false;
    unsigned m_occlusion = 0;
    int m_fullScreenTransition = 0; // 1 entering, -1 leaving
    double m_backingScale = 1;
    PWindow* m_parent = nullptr;
    std::vector<PWindow*> m_children; // retained
    PWindowDelegate* m_delegate = nullptr;
    PWindowPeer* m_peer = nullptr;
    // The views that got the left and the right press (retained until the
    // release), and the tracking areas the pointer is inside (retained).
    PView* m_mouseDownView = nullptr;
    PView* m_rightMouseDownView = nullptr;
    std::vector<std::pair<PView*, PTrackingArea*>> m_inside;
    // Painting support.
    bool m_liveResize = false;
    double m_previousBackingScale = 1;
    double m_background[4] = {PWindowDefaultBackground[0], PWindowDefaultBackground[1],
                              PWindowDefaultBackground[2], PWindowDefaultBackground[3]};
};
