#pragma once

#include <cstdint>

#include "library/core/LVector.h"
#include "mac/windows/LViewRouting.h"

#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

class LMacWindow;
class LResizable;
class LKeyHandler;
class LDragDropHandler;
class LDragSource;
class LDropTarget;
class PEvent;
class PGC;
class PTextInputContext;
class LCocoaViewTextInputClient;

// The base of the window system's own views: bound to the window object
// that made them, with a key handler behind them.
class LCocoaViewBase : public PView {
public:
    LCocoaViewBase(PRect frame, LMacWindow* window);
    LMacWindow* GetLlibWindow() const { return m_window; }
    void SetLlibWindow(LMacWindow* window) { m_window = window; }
    // The view's key handler; true when it took the event.
    virtual bool HandleKeyDown(PEvent* event);
    virtual bool HandleKeyUp(PEvent* event);
    LKeyHandler* GetKeyHandler() const { return m_keyHandler; }
    void SetKeyHandler(LKeyHandler* handler) { m_keyHandler = handler; }
    // The key handler's key-down for one key value (the Escape of the
    // cancel action); true when taken. Nothing takes it without a handler.
    virtual bool HasKeyHandler() const { return m_keyHandler != nullptr; }
    virtual bool KeyHandlerKeyDown(uint32_t key);
    // Key input (LCocoaViewBaseKeys.cpp): modifier changes, and the marked
    // text of input methods, which reaches the key handler.
    virtual bool HandleFlagsChanged(PEvent* event);
    bool HasMarkedText() const { return m_hasMarkedText; }
    void SetMarkedText(const char* text, uint64_t selectionStart, uint64_t selectionLength);
    void InsertText(const char* text);
    void UnmarkText();
    // The key handler's candidate position with a size of 200 x 200
    // points; the zero rectangle without a handler.
    PRect FirstRectForCharacterRange() const;
    // The view's input context, made on first use; null when out of memory.
    PTextInputContext* GetInputContext();

    // Mouse and drag routing (LViewRouting.cpp).
    LCocoaViewRouting& GetRouting() { return m_routing; }
    LMouseHandler* GetMouseHandler() const { return m_routing.GetMouseHandler(); }
    void SetMouseHandler(LMouseHandler* handler) { m_routing.SetMouseHandler(this, handler); }
    LDragSource* GetDragSource() const { return m_routing.GetDragSource(); }
    bool AcceptsFirstResponder() const override;
    void MouseDown(PEvent* event) override { m_routing.MouseDown(this, event); }
    void RightMouseDown(PEvent* event) override { m_routing.RightMouseDown(this, event); }
    void MouseUp(PEvent* event) override { m_routing.MouseUp(this, event); }
    void RightMouseUp(PEvent* event) override { m_routing.RightMouseUp(this, event); }
    void MouseDragged(PEvent* event) override { m_routing.MouseDragged(this, event); }
    void RightMouseDragged(PEvent* event) override { m_routing.RightMouseDragged(this, event); }
    void MouseMoved(PEvent* event) override { m_routing.MouseMoved(this, event); }
    void MouseEntered(PEvent* event) override { m_routing.MouseEntered(this, event); }
    void MouseExited(PEvent* event) override { m_routing.MouseExited(this, event); }
    void ScrollWheel(PEvent* event) override { m_routing.ScrollWheel(this, event); }
    void UpdateTrackingAreas() override { m_routing.UpdateTrackingAreas(this); }

    // Drag and drop (LDragDrop.cpp): the view's drag source, drop target and
    // dropped-file handler, none owned; a null one removes it.
    void SetDragSource(LDragSource* source) { m_routing.SetDragSource(source); }
    void SetDropTarget(LDropTarget* target) { m_dropTarget = target; }
    void SetDragDropHandler(LDragDropHandler* handler);
    LDropTarget* GetDropTarget() const { return m_dropTarget; }
    LDragDropHandler* GetDragDropHandler() const { return m_dragDropHandler; }
    unsigned DraggingSourceOperationMask() const;
    unsigned DraggingEntered(PDraggingInfo* info) override;
    unsigned DraggingUpdated(PDraggingInfo* info) override;
    void DraggingExited(PDraggingInfo* info) override;
    void DraggingEnded(PDraggingInfo* info) override;
    bool PrepareForDragOperation(PDraggingInfo* info) override;
    bool PerformDragOperation(PDraggingInfo* info) override;

protected:
    ~LCocoaViewBase() override;

private:
    bool DropTargetTakes(PDraggingInfo* info) const;

    LMacWindow* m_window;              // not owned
    LKeyHandler* m_keyHandler = nullptr; // not owned
    LCocoaViewRouting m_routing{this}; // tears the routing down with the view
    bool m_hasMarkedText = false;
    PTextInputContext* m_inputContext = nullptr;           // one reference
    LCocoaViewTextInputClient* m_textInputClient = nullptr; // owned
    LDropTarget* m_dropTarget = nullptr;
    LDragDropHandler* m_dragDropHandler = nullptr;
};

// Views that take commands for themselves: the parent-handle search stops
// at them.
class LCommandRoutingView {
public:
    virtual ~LCommandRoutingView() = default;
    virtual bool CanRouteCommands() const = 0;
};

// What the platform windows of window objects share: the enabled state,
// the parent remembered while hidden and the first-responder flag.
class LCocoaPlatformWindow : public PWindow {
public:
    LCocoaPlatformWindow(PRect contentRect, unsigned styleMask, bool panel, PBackend* backend)
        : PWindow(contentRect, styleMask, panel, backend)
    {
    }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // The parent remembered while the window is hidden (one reference).
    PWindow* GetParentOnHide() const { return m_parentOnHide; }
    void SetParentOnHide(PWindow* parent);
    bool GetFirstResponderResignDone() const { return m_firstResponderResignDone; }
    void SetFirstResponderResignDone(bool done) { m_firstResponderResignDone = done; }

protected:
    ~LCocoaPlatformWindow() override;
    bool m_enabled = true;

private:
    PWindow* m_parentOnHide = nullptr;
    bool m_firstResponderResignDone = false;
};

// The platform window of a top-level window object.
class LCocoaWindowImpl : public LCocoaPlatformWindow {
public:
    LCocoaWindowImpl(PRect contentRect, unsigned styleMask, PBackend* backend = nullptr);
    bool CanBecomeKeyWindow() const override;
    bool CanBecomeMainWindow() const override;
    bool PerformKeyEquivalent(PEvent* event) override;
    bool KeyDown(PEvent* event) override;
    bool KeyUp(PEvent* event) override;
};

// The platform window of a panel.
class LCocoaPanelImpl : public LCocoaPlatformWindow {
public:
    LCocoaPanelImpl(PRect contentRect, unsigned styleMask, PBackend* backend = nullptr);
    bool IsTopMost() const { return m_topMost; }
    void SetTopMost(bool topMost) { m_topMost = topMost; }
    void SetAutoCloseOnFocusLost(bool on);
    bool IsAutoCloseOnFocusLost() const { return m_autoCloseOnFocusLost; }
    void SetFloatingPanel(bool floating);
    bool IsFloatingPanel() const { return m_floating; }
    bool CanBecomeKeyWindow() const override;
    bool CanBecomeMainWindow() const override;
    bool WorksWhenModal() const override;
    bool PerformKeyEquivalent(PEvent* event) override;
    bool KeyDown(PEvent* event) override;
    bool KeyUp(PEvent* event) override;

protected:
    ~LCocoaPanelImpl() override;

private:
    friend struct LCocoaPanelActivation;
    bool m_wasVisible = false;
    uint64_t m_appDeactivationObserver = 0;
    uint64_t m_appActivationObserver = 0;
    bool m_autoCloseOnFocusLost = false;
    int m_nonAutoCloseLevel = 0;
    bool m_topMost = false;
    bool m_floating = false;
};

// The root view of a window object.
class LCocoaWindowContentView : public LCocoaViewBase {
public:
    LCocoaWindowContentView(PRect frame, LMacWindow* window);
    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override;
    void SetEnabled(bool enabled) override;
    void FrameDidChange() override;
    bool IsParentEmbeddedWindow() const { return m_parentEmbeddedWindow; }
    void SetParentEmbeddedWindow(bool embedded) { m_parentEmbeddedWindow = embedded; }
    void* GetCurrentRadioButtonGroup() const { return m_currentRadioButtonGroup; }
    void SetCurrentRadioButtonGroup(void* group);
    // Paints the background painter bound to the view, else the window
    // colour (opaque) or nothing.
    void DrawRect(PGC* gc, PRect dirty) override;

protected:
    ~LCocoaWindowContentView() override;

private:
    LVector<PView*> m_disabledChildren; // not retained: they are subviews
    LVector<void*> m_radioGroups;
    bool m_enabled = true;
    bool m_parentEmbeddedWindow = false;
    void* m_currentRadioButtonGroup = nullptr;
};

// The delegate and controller of a top-level window object's platform
// window; embedded windows register with their host's.
class LMacWindowManager : public PObject, public PWindowDelegate {
public:
    LMacWindowManager(PWindow* window, LMacWindow* llibWindow);

    PWindow* GetWindow() const { return m_window; }
    LMacWindow* GetLlibWindow() const { return m_llibWindow; }
    void SetLlibWindow(LMacWindow* window) { m_llibWindow = window; }
    LResizable* GetResizableHandler() const { return m_resizable; }
    void SetResizableHandler(LResizable* handler) { m_resizable = handler; }
    float GetCharWidthPixels() const { return m_charWidthPixels; }
    float GetCharHeightPixels() const { return m_charHeightPixels; }
    float GetCharWidthPoints() const { return m_charWidthPoints; }
    float GetCharHeightPoints() const { return m_charHeightPoints; }
    bool GetCloseWindowByEsc() const { return m_closeWindowByEsc; }
    void SetCloseWindowByEsc(bool close) { m_closeWindowByEsc = close; }
    void AddEmbeddedWindow(LMacWindow* window);
    void RemoveEmbeddedWindow(LMacWindow* window);
    // Takes the newest embedded window off the list; null when none is left.
    LMacWindow* TakeLastEmbeddedWindow();
    void RelayoutControls();
    void UpdateCharacterSize();
    void HandleAppActivation(int command);
    void HandleAppDeactivation(int command);

    // Shows the window (the controller's showWindow).
    void ShowWindow();
    // Called by the window object's destruction.
    void CloseWindow();
    // Runs the full-screen exit's pending action now (the main queue's
    // turn, or a test).
    void RunPendingFullScreenAction();

    bool IsWindowInFullScreen() const;
    bool IsWindowTogglingFullScreen() const { return m_togglingFullScreenOut; }
    void CloseWindowOnExitingFullScreen() { m_closeOnExitingFullScreen = true; }
    void HideWindowOnExitingFullScreen() { m_hideOnExitingFullScreen = true; }
    void RedrawWindowOnExitingFullScreen() { m_redrawOnExitingFullScreen = true; }
    void SetWindowFrameOnExitingFullScreen(PRect frame) { m_frameAfterFullScreenExiting = frame; }

    // The platform's cancel action.
    void Cancel();

    // PWindowDelegate.
    void WindowDidBecomeKey(PWindow* window) override;
    void WindowDidResignKey(PWindow* window) override;
    bool WindowShouldClose(PWindow* window) override;
    void WindowWillClose(PWindow* window) override;
    void WindowWillMiniaturize(PWindow* window) override;
    void WindowDidDeminiaturize(PWindow* window) override;
    bool WindowShouldZoom(PWindow* window, PRect newFrame) override;
    PSize WindowWillResize(PWindow* window, PSize proposed) override;
    void WindowDidResize(PWindow* window) override;
    void WindowDidChangeBackingProperties(PWindow* window, double oldScale) override;
    void WindowDidChangeOcclusionState(PWindow* window) override;
    unsigned WindowWillUseFullScreenPresentationOptions(PWindow* window, unsigned proposed) override;
    void WindowWillEnterFullScreen(PWindow* window) override;
    void WindowDidEnterFullScreen(PWindow* window) override;
    void WindowWillExitFullScreen(PWindow* window) override;
    void WindowDidExitFullScreen(PWindow* window) override;
    void WindowCancel(PWindow* window) override { Cancel(); }
    bool WindowKeyDown(PWindow* window, PEvent* event) override;

protected:
    ~LMacWindowManager() override;

private:
    PWindow* m_window; // one reference until the window closes
    LMacWindow* m_llibWindow;
    LResizable* m_resizable = nullptr;
    float m_charWidthPixels = 8;
    float m_charHeightPixels = 17;
    float m_charWidthPoints = 8;
    float m_charHeightPoints = 17;
    LVector<LMacWindow*> m_embeddedWindows;
    PRect m_previousFrame{};
    bool m_togglingFullScreenOut = false;
    bool m_closeOnExitingFullScreen = false;
    bool m_hideOnExitingFullScreen = false;
    bool m_redrawOnExitingFullScreen = false;
    PRect m_frameAfterFullScreenExiting{};
    bool m_closeWindowByEsc = false;
    uint64_t m_appActivationObserver = 0;
    uint64_t m_appDeactivationObserver = 0;
    // The action chosen when full screen ended, run on a later turn.
    int m_pendingFullScreenAction = 0;
    bool m_closePending = false; // holds a reference to this manager
};
