#pragma once

#include <cstdint>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMouse.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/drawing/PGeometry.h"
#include "platform/windows/PView.h"

class LMacWindow;
class LPopupMenu;
class LPaintControl;
class PGC;
using LWindow = LMacWindow;

// The key under which a paint control's view keeps the timer owner that
// dies with the control (an LTimerHandlerBase*).
extern const char kTimerHandlerKey[];
// The key of the polygon a paint control clips its painting to.
extern const char kPaintControlPolygonKey[];

// How the window's add operations make a paint control's views: one byte
// each.
struct LPaintControlFlags {
    uint8_t horizontalScroller = 0; // 1: wanted
    uint8_t verticalScroller = 0;   // 1: wanted
    uint8_t unused[3] = {0, 0, 0};
    uint8_t wantsLayer = 0;         // 1: a layer-backed view
    uint8_t ignoresMouseEvents = 0; // copied to the view
};

// What the platform view and the shared mouse capture see of a paint
// control: every call goes to the control and counts as handled. Moves
// outside the control are dropped unless it holds the capture.
class LPaintControlMouseHandler : public LMouseHandler {
public:
    explicit LPaintControlMouseHandler(LPaintControl& owner) : m_owner(owner) {}
    LPaintControl& GetOwner() const { return m_owner; }

    bool EvMouseIn() override;
    bool EvMouseOut() override;
    bool EvLButtonDown(int x, int y) override;
    bool EvDoubleClick(int x, int y) override;
    bool EvLButtonUp(int x, int y) override;
    bool EvRButtonUp(int x, int y) override;
    bool EvRButtonDown(int x, int y) override;
    bool EvMouseMove(int x, int y) override;
    bool EvMouseHover(int x, int y) override;
    bool EvMouseWheel(int x, int y, int delta) override;
    bool EvMouseHWheel(int x, int y, int delta) override;

private:
    LPaintControl& m_owner;
};

// A native control whose whole content the program paints. The surface's
// width and height are the control's size in pixels; the context handed to
// Paint has one unit per device pixel, the origin at the visible area's
// top-left corner and y growing downwards.
class LPaintControl : public LPaintSurface {
public:
    LPaintControl();
    ~LPaintControl() override;

    // Attaches to the view registered under the id in the window.
    virtual void Init(LWindow& window, int id);

    // Mouse hooks, in pixels relative to the control's top-left corner.
    virtual void EvMouseIn() {}
    virtual void EvMouseOut() {}
    virtual void EvMouseMove(int x, int y) {}
    virtual void EvMouseHover(int x, int y) {}
    virtual void EvLButtonDown(int x, int y) {}
    virtual void EvLButtonUp(int x, int y) {}
    virtual void EvRButtonUp(int x, int y) {}
    virtual void EvRButtonDown(int x, int y) {}
    // Only reached by direct calls: the views deliver no middle button.
    virtual void EvMButtonUp(int x, int y) {}
    virtual void EvMButtonDown(int x, int y) {}
    // The wheel's arguments as the mouse handler gives them.
    virtual void EvMouseWheel(int x, int y, int delta) {}
    virtual void EvMouseHWheel(int x, int y, int delta) {}
    virtual void EvDoubleClick(int x, int y) {}
    // Key hooks, called by derived classes and key handlers that route
    // keys here; true when handled.
    virtual bool EvKeyDown(LKey key) { return false; }
    virtual bool EvKeyRepeat(LKey key) { return false; }
    virtual bool EvKeyUp(LKey key) { return false; }
    virtual bool EvChar(const char* text) { return false; }
    virtual bool EvFocusSet() { return false; }
    virtual bool EvFocusLost() { return false; }
    // A command posted to the control's view.
    virtual void PaintControlCommand(int id, int extra) {}
    virtual void EvPaintWithoutGraphicsContext(PRect dirty) {}
    virtual void EvSize() {}
    virtual void EvShow(bool show) {}
    virtual void EvDisplayScaleFactorChanged(double scale) {}
    virtual void Paint(LPaintContext& context) = 0;

    // Detaches; safe to call more than once.
    void DestroyPaintControl();
    // The pixel size from the view: 0 x 0 without one.
    void UpdateSize();
    // Redraw requests; rectangles in pixels.
    void Update();
    void Update(int x, int y, int width, int height);
    void Update(const LRectangle& rect);
    void UpdateNow();
    void Scroll(int dx, int dy);
    void SetOpaque(bool opaque);
    // Clips painting to the polygon; fewer than three points change
    // nothing.
    void SetPolygonRegion(const LPoint* points, int count);

    // The shared mouse capture.
    void SetCapture();
    static void ReleaseCapture();
    bool IsCaptured() const;

    bool IsEnabled() const;
    // 1 left, 2 middle, 3 right.
    bool IsMouseButtonPressed(unsigned button) const;
    void SetCursorTypeArrow();
    void SetCursorTypeIBeam();
    // Character units of the parent window in pixels; 0 when not attached.
    int MapCharacterUnitsToPixelsX(float units) const;
    int MapCharacterUnitsToPixelsY(float units) const;
    // Shows the menu at the pointer, ending there, with this control as its
    // owner while it is up.
    void DisplayPopupMenuLeft(LPopupMenu& menu);
    // The same with the menu's left edge at the pointer.
    void DisplayPopupMenu(LPopupMenu& menu);
    bool PostParentInterWinMessage(int id, long data1, long data2);
    bool SendParentInterWinMessage(int id, long data1, long data2);

    // The paint control behind a view: its own view, or a scroll view
    // whose document view paints for one.
    static LPaintControl* GetThisProperty(PView* view);
    // Binds the control to the view it paints in (not retained),
    // unbinding the former one.
    void BindView(PView* view);

    // The paint entry of the view's drawing: the context's CTM maps the
    // paint view's coordinates in points, the dirty rectangle is in them.
    void EvPaint(PGC* context, PRect dirty);

    // State.
    // The view registered under the id: the paint view, or the scroll view
    // around it; when not attached, the view bound with BindView, if any.
    PView* GetView() const { return m_view ? m_view : m_boundView; }
    // The view that paints: the document view when the control scrolls.
    PView* GetPaintView() const;
    LWindow* GetParentWindow() const { return m_parentWindow; }
    LPaintControlMouseHandler& GetMouseHandler() { return m_mouseHandler; }
    bool GetDimWhenDisabled() const { return m_dimWhenDisabled; }
    void SetDimWhenDisabled(bool dim) { m_dimWhenDisabled = dim; }
    int GetClipCornerRadius() const { return m_clipCornerRadius; }
    void SetClipCornerRadius(int radius) { m_clipCornerRadius = radius; }
    double GetBackingScaleFactor() const { return m_backingScale; }
    bool IsInScrollView() const { return m_inScrollView; }
    // The size in pixels as the view last reported it.
    void SetPixelSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    void SetScrollOffsets(int x, int y)
    {
        m_scrollX = x;
        m_scrollY = y;
    }

    // The observer of the window's backing changes: old and new scale.
    void BackingScaleChanged(double oldScale, double newScale);

protected:
    void SetInScrollView(bool inScrollView) { m_inScrollView = inScrollView; }

private:
    static void BackingPropertiesChanged(void* context, const char* name, PObject* object);
    void ObserveWindow();
    void StopObserving();

    PView* m_view = nullptr; // retained while attached
    LWindow* m_parentWindow = nullptr;
    LPaintControlMouseHandler m_mouseHandler;
    bool m_dimWhenDisabled = true;
    int m_clipCornerRadius = 0;
    double m_backingScale = 1.0;
    bool m_inScrollView = false;
    uint64_t m_scaleObserver = 0;
    PView* m_boundView = nullptr;        // the view bound under kLPaintControlKey
};

// A paint control that paints through Prepaint.
class LPaintControlPrePaint : public LPaintControl {
public:
    void Paint(LPaintContext& context) override { Prepaint(context); }
    virtual void Prepaint(LPaintContext& context) = 0;
};

// A usable scale: the toolkit's value when it is a number of at least 1,
// else 1.
double LPaintControlSaneScale(double scale);
