#pragma once

#include <cstdint>

#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGeometry.h"

class LMacWindow;
class PGC;
using LWindow = LMacWindow;

// Paints a window's whole content area: a colour, a brush, a bitmap
// stretched over the window or a two-colour gradient. The bitmap and
// gradient kinds paint from a bitmap of the window's pixel size, rebuilt
// only when that size changes or a repaint is asked for; the surface's
// width and height are that bitmap's size.
class LPaintBackground : public LPaintSurface {
public:
    enum Kind : int {
        kKindNone = 0,
        kKindSolidColor = 1,
        kKindBrush = 2,
        kKindBitmap = 3,
        kKindGradientHorizontal = 4,
        kKindGradientVertical = 5,
        kKindParentWindowColour = 6,
    };

    LPaintBackground();
    ~LPaintBackground() override;

    // Binds the painter to the window's root view and asks for a redraw.
    void PaintBackgroundInit(LWindow& window);
    void PaintBackgroundDestroy(LWindow& window);

    // Takes effect at the window's next redraw, which the caller asks for.
    void SetBackgroundSolidColor(LGuiColorRef colour);
    // The colour of the platform window, read at every paint.
    void SetBackgroundParentWindowColour();
    // The brush is not copied and must outlive its use; null goes back to
    // the opaque black one.
    void SetBackgroundBrush(const LGuiBrush* brush);
    // The image is not owned.
    void SetBackgroundBitmap(LGuiCocoaImage* image);
    void SetBackgroundGradient(LGuiColorRef start, LGuiColorRef end, bool vertical);

    // The root view's drawing hands the whole content area here, in its
    // coordinates (points).
    void EvPaint(PGC* context, PRect rect);
    // Rebuilds the cached bitmap when the pixel size changed or a repaint
    // is due.
    void UpdateSizeAndPaint();
    virtual void PaintBackgroundBitmap(int width, int height);
    // Paints the context's paint rectangle.
    virtual void PaintSubBackground(LPaintContext& context);

    int GetKind() const { return m_kind; }
    LWindow* GetWindow() const { return m_window; }
    bool IsRepaintNeeded() const { return m_repaintNeeded; }
    const LGuiCocoaImage& GetCachedBitmap() const { return m_cached; }

    // The painter bound to a root view; null for none.
    static LPaintBackground* GetBackground(PView* rootView);

private:
    static void WindowDestroyed(void* context, const char* name, PObject* object);

    LGuiCocoaImage m_cached;
    LGuiCocoaImage* m_source = nullptr;
    LGuiSolidBrush m_brush{LGuiColorAlpha{0, 0, 0, 255}};
    const LGuiBrush* m_brushRef = nullptr;
    LGuiColorRef m_solid;
    int m_kind = kKindNone;
    LGuiColorRef m_gradientStart;
    LGuiColorRef m_gradientEnd;
    LWindow* m_window = nullptr;
    bool m_repaintNeeded = false;
    uint64_t m_destroyObserver = 0; // unbinds when the window goes first
};
