#pragma once

#include "library/views/LViewContainer.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LPaintControl.h"

template <class T>
class LViewSurfaceTemplate;
template <class P>
class LViewButtonWithTextTemplate;

// The window level of a drawn view tree, with the standard dialog buttons.
template <class T>
class LViewWindowTemplate : public LViewContainerTemplate<T> {
public:
    using LViewContainerTemplate<T>::LViewContainerTemplate;

    // The boxes start empty: the dialog's layout places the buttons.
    LViewButtonWithTextTemplate<T>& AddOkButton(const char* caption);
    // OK, Cancel and Help in this order; answers the Help button.
    LViewButtonWithTextTemplate<T>& AddOkCancelHelp(const char* caption);
};

// The next character of typed UTF-8 text, the text moved past it; 0 at
// its end or at a sequence that is not well formed. Typed text becomes one
// character event per character, so that an input method's whole commit
// arrives, characters beyond U+FFFF included.
char32_t LViewTakeTypedChar(const char*& text);

// The native paint control a surface lives in: its callbacks become the
// surface's paint and events.
template <class T>
class LViewPaintAdapter : public T {
public:
    explicit LViewPaintAdapter(LViewSurfaceTemplate<T>& surface) : m_surface(surface) {}

    void Init(LWindow& window, int id) override;
    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonUp(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;
    void EvMouseHWheel(int x, int y, int delta) override;
    void EvDoubleClick(int x, int y) override;
    bool EvKeyDown(LKey key) override;
    bool EvKeyRepeat(LKey key) override;
    bool EvKeyUp(LKey key) override;
    bool EvChar(const char* text) override;
    bool EvFocusLost() override;
    void EvSize() override;
    void Prepaint(LPaintContext& context) override;

    LViewSurfaceTemplate<T>& GetSurface() const { return m_surface; }
    // The id the control was attached under.
    int GetInitId() const { return m_initId; }

private:
    int SendPoint(uint32_t eventId, int x, int y);
    bool SendKey(uint32_t eventId, LKey key);

    LViewSurfaceTemplate<T>& m_surface;
    int m_initId = 0;
};

// The root of a drawn view tree: it owns the paint control that hosts the
// tree in a native window and stands for the window to the views.
template <class T>
class LViewSurfaceTemplate : public LViewWindowTemplate<T> {
public:
    using Base = LViewWindowTemplate<T>;
    using Container = LViewContainerTemplate<T>;
    using View = LViewTemplate<T>;
    using Handle = typename View::Handle;
    using Box = typename View::Box;

    LViewSurfaceTemplate();
    ~LViewSurfaceTemplate() override;

    void Paint(LPaintContext& context) override;
    void CommandSendToParent() override;
    void CommandSendToParentWithData(long data) override;
    void Command(int commandId, long extra) override;
    int MapCharacterUnitsToPixelsX(float units) const override;
    int MapCharacterUnitsToPixelsY(float units) const override;
    float GetPixelsFromLogicalPoints(double points) const override;
    Box ScreenRectGet() override;
    bool MouseCapture(Handle h) override;
    bool MouseRelease() override;
    void KeyboardFocusSet(Handle h, bool set) override;
    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;
    void ViewDestroy() override;
    void InvalidateView() override;
    void InvalidateRect(Box area) override;
    void InvalidateRectNoScroll(Box area) override;
    void ViewScroll(LViewScrollDirection direction, int amount, Box area) override;
    int ScrollOffsetGetX() override { return 0; }
    int ScrollOffsetGetY() override { return 0; }
    void TooltipRunSystem(const char* text, int x, int y) override;
    void TooltipCloseSystem() override;
    void BubbleTipRunSystem(const char* text, int x, int y) override;
    void BubbleTipCloseSystem() override;
    void ChildrenClipSet(bool clip) override { this->clipChildren = clip; }

    LViewPaintAdapter<T>& GetPaintAdapter() { return paintAdapter; }

    LMacWindow* hostWindow = nullptr;
    LViewPaintAdapter<T> paintAdapter;
    int controlId = 0;
    LMacWindow::TrackableTip tooltip;

private:
    // The adapter has a native view to paint in.
    bool IsAttached() const { return paintAdapter.GetView() != nullptr; }
};

using LViewWindow = LViewWindowTemplate<LPaintControlPrePaint>;
using LViewSurface = LViewSurfaceTemplate<LPaintControlPrePaint>;
using LViewPaintAdapterPrePaint = LViewPaintAdapter<LPaintControlPrePaint>;
