#pragma once

#include "library/views/LViewSurface.h"
#include "mac/dialogs/LKeyDialog.h"
#include "mac/dialogs/LModelessDialog.h"

class PView;

template <class T>
class LViewFloatingAdapterTemplate;
template <class T>
class LViewFloatingAdapterModelessTemplate;

// A surface with a modal dialog window of its own: the base of the drawn
// dialogs. It owns its host window object.
template <class T>
class LViewFloatingSurfaceTemplate : public LViewSurfaceTemplate<T> {
public:
    LViewFloatingSurfaceTemplate() = default;
    ~LViewFloatingSurfaceTemplate() override;

    virtual bool CmOk() { return true; }
    virtual bool CmCancel() { return true; }
    virtual void CmHelp() = 0;

    // Runs the surface in a blank, non-resizable modal dialog of width x
    // height character units over the view's window; returns once it has
    // been closed.
    void ViewFloatingOpen(PView* parentView, float width, float height);

    LViewFloatingAdapterTemplate<T>* host = nullptr;
};

// The modal host window: it attaches its surface to paint control 1 and
// hands the dialog commands to it.
template <class T>
class LViewFloatingAdapterTemplate : public LMacKeyDialog<LDialog> {
public:
    static constexpr int kControlId = 1;

    explicit LViewFloatingAdapterTemplate(LViewFloatingSurfaceTemplate<T>& surface) : m_surface(surface) {}
    ~LViewFloatingAdapterTemplate() override = default;

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override { return m_surface.CmOk(); }
    bool CmCancel() override { return m_surface.CmCancel(); }
    void CmHelp() override { m_surface.CmHelp(); }
    using LMacKeyDialog<LDialog>::EvChar;
    bool EvChar(const char* text) override;
    void LayoutControls(int width, int height);
    void LayoutControls(int x, int y, int w, int h) override { LayoutControls(w, h); }

    LViewFloatingSurfaceTemplate<T>& GetSurface() const { return m_surface; }

private:
    LViewFloatingSurfaceTemplate<T>& m_surface;
};

// A surface in a borderless child window over its owner's window, such as
// a drop-down list: it holds the mouse while open and closes on a click
// outside it or when it loses the focus.
template <class T>
class LViewFloatingSurfaceModelessTemplate : public LViewSurfaceTemplate<T> {
public:
    using Handle = typename LViewSurfaceTemplate<T>::Handle;
    using Box = typename LViewSurfaceTemplate<T>::Box;
    using View = typename LViewSurfaceTemplate<T>::View;

    LViewFloatingSurfaceModelessTemplate() = default;
    ~LViewFloatingSurfaceModelessTemplate() override;

    // The box is relative to the owner's top-left corner; nothing opens
    // when the owner has no window.
    void ViewFloatingInitNoCapture(Handle ownerHandle, Box area);
    void ViewFloatingInit(Handle ownerHandle, Box area);
    // Closes; harmless when closed.
    void ViewFloatingDestroy();
    bool IsOpen() const { return host != nullptr; }

    bool MouseCapture(Handle h) override;
    bool MouseRelease() override;
    int EventHandler(LViewEvent event) override;
    void Command(int commandId, long extra) override;

    Handle owner;
    LViewFloatingAdapterModelessTemplate<T>* host = nullptr;

private:
    void ReleaseCaptureNow();
};

// The modeless host window, placed at a box in screen pixels.
template <class T>
class LViewFloatingAdapterModelessTemplate : public LModelessDialog {
public:
    using Handle = typename LViewSurfaceTemplate<T>::Handle;
    using Box = typename LViewSurfaceTemplate<T>::Box;
    static constexpr int kControlId = 1;

    explicit LViewFloatingAdapterModelessTemplate(LViewFloatingSurfaceModelessTemplate<T>& surface)
        : m_surface(surface)
    {
    }
    ~LViewFloatingAdapterModelessTemplate() override = default;

    void Open(PView* view, Handle ownerHandle, Box screen);
    void InitDialog() override;
    void DestroyDialog() override;
    void LayoutControls(int width, int height);
    void LayoutControls(int x, int y, int w, int h) override { LayoutControls(w, h); }

    LViewFloatingSurfaceModelessTemplate<T>& GetSurface() const { return m_surface; }
    Handle GetOwner() const { return m_owner; }
    Box GetScreenBox() const { return m_screenBox; }

private:
    LViewFloatingSurfaceModelessTemplate<T>& m_surface;
    Handle m_owner;
    Box m_screenBox{};
};

using LViewFloatingSurface = LViewFloatingSurfaceTemplate<LPaintControlPrePaint>;
using LViewFloatingAdapter = LViewFloatingAdapterTemplate<LPaintControlPrePaint>;
using LViewFloatingSurfaceModeless = LViewFloatingSurfaceModelessTemplate<LPaintControlPrePaint>;
using LViewFloatingAdapterModeless = LViewFloatingAdapterModelessTemplate<LPaintControlPrePaint>;
