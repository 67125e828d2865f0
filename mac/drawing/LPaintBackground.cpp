/*
 * Paints a window's background each time its root view draws. PaintBackgroundInit ties a painter
 * to the root view through an associated pointer; DrawRect looks that pointer up and hands the
 * view's bounds to EvPaint, which converts them to backing pixels and calls PaintSubBackground.
 * Plain colours and brushes are filled straight into the view, while the other kinds are copied
 * from a cached bitmap that UpdateSizeAndPaint refreshes first. The setters record a kind and its
 * data, and m_repaintNeeded tells the cache that its contents are stale. Painting does nothing
 * while no window is bound.
 */
#include "mac/drawing/LPaintBackground.h"

#include "mac/windows/LAssociatedKeys.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/controls/LPaintControl.h"
#include "platform/drawing/PGC.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

LPaintBackground::LPaintBackground() = default;

LPaintBackground::~LPaintBackground()
{
    // Unbinding removes the root view's pointer to this painter, which DrawRect would otherwise
    // follow after the painter is gone.
    if (m_window)
        PaintBackgroundDestroy(*m_window);
    m_cached.Release();
}

LPaintBackground* LPaintBackground::GetBackground(PView* rootView)
{
    return rootView ? static_cast<LPaintBackground*>(rootView->GetAssociatedPointer(kPaintBackgroundKey)) : nullptr;
}

void LPaintBackground::WindowDestroyed(void* context, const char*, PObject*)
{
    auto* background = static_cast<LPaintBackground*>(context);
    // The context is the painter that registered the observer. Unbinding from here clears
    // m_window, so neither a later paint nor the destructor touches the destroyed window.
    if (background->m_window)
        background->PaintBackgroundDestroy(*background->m_window);
}

void LPaintBackground::PaintBackgroundInit(LWindow& window)
{
    // The old binding has to go before m_window is overwritten, because PaintBackgroundDestroy
    // finds the root view to clean up through m_window.
    if (m_window)
        PaintBackgroundDestroy(*m_window);
    m_window = &window;
    PView* root = window.GetRootView();
    if (root) {
        root->SetAssociatedPointer(kPaintBackgroundKey, this);
        // A window destroyed before its painter leaves nothing behind here.
        m_destroyObserver = PNotificationCenter::GetDefault().AddObserver(
            kLMacWindowDestroyNotification, root, &LPaintBackground::WindowDestroyed, this);
    }
    // Even at an unchanged size the cache must be rebuilt, since it may have been painted for an
    // earlier window.
    m_repaintNeeded = true;
    if (root)
        root->SetNeedsDisplay(true);
}

void LPaintBackground::PaintBackgroundDestroy(LWindow& window)
{
    (void)window;
    // Zero stands for no observer. Clearing it and m_window makes a second call harmless, and the
    // work follows m_window, not the argument.
    if (m_destroyObserver)
        PNotificationCenter::GetDefault().RemoveObserver(m_destroyObserver);
    m_destroyObserver = 0;
    if (m_window) {
        PView* root = m_window->GetRootView();
        // Another painter may have been bound to the same root view since; its pointer must stay.
        if (root && GetBackground(root) == this)
            root->RemoveAssociatedValue(kPaintBackgroundKey);
    }
    m_window = nullptr;
}

void LPaintBackground::SetBackgroundSolidColor(LGuiColorRef colour)
{
    // No cache flag is needed here, because this kind is filled directly and does not read the
    // bitmap.
    m_kind = kKindSolidColor;
    m_solid = colour;
}

void LPaintBackground::SetBackgroundParentWindowColour()
{
    m_kind = kKindParentWindowColour;
    if (m_window) {
        m_repaintNeeded = true;
        if (PView* root = m_window->GetRootView())
            root->SetNeedsDisplay(true);
    }
}

void LPaintBackground::SetBackgroundBrush(const LGuiBrush* brush)
{
    m_kind = kKindBrush;
    m_brushRef = brush;
}

void LPaintBackground::SetBackgroundBitmap(LGuiCocoaImage* image)
{
    m_kind = kKindBitmap;
    m_source = image;
    // Without this a new image at an unchanged window size would leave the old cached bitmap
    // showing.
    m_repaintNeeded = true;
}

void LPaintBackground::SetBackgroundGradient(LGuiColorRef start, LGuiColorRef end, bool vertical)
{
    m_kind = vertical ? kKindGradientVertical : kKindGradientHorizontal;
    m_gradientStart = start;
    m_gradientEnd = end;
    m_repaintNeeded = true;
}

void LPaintBackground::EvPaint(PGC* gc, PRect rect)
{
    if (!m_window)
        return;
    PView* root = m_window->GetRootView();
    if (!root || !root->IsInHierarchy() || m_window->IsClosing())
        return;
    // Backing pixels, y downwards like the view.
    LPaintContext context;
    // The result says whether a graphics state was saved, so the restore below runs only to match
    // that save.
    const bool scaled =
        context.BeginPaintInPixels(gc, root, rect, LPaintControlSaneScale(LMacWindow::GetBackingScaleFactor(root)));
    PaintSubBackground(context);
    // UpdateSizeAndPaint reads this flag but does not clear it, so it is cleared only after
    // painting. A direct call to UpdateSizeAndPaint leaves the rebuild due.
    m_repaintNeeded = false;
    if (scaled)
        PGCRestoreGState(gc);
}

void LPaintBackground::PaintSubBackground(LPaintContext& context)
{
    const int x = LPaintTruncate(context.paintX);
    const int y = LPaintTruncate(context.paintY);
    const int width = LPaintTruncate(context.paintWidth);
    const int height = LPaintTruncate(context.paintHeight);
    switch (m_kind) {
    case kKindParentWindowColour: {
        if (!m_window)
            return;
        PView* root = m_window->GetRootView();
        PWindow* platform = m_window->GetCocoaWindow();
        // The root view's own window stands in when the LWindow has no platform window to give.
        if (!platform && root)
            platform = root->GetWindow();
        LGuiColorRef colour;
        if (platform) {
            double rgba[4] = {0, 0, 0, 1};
            platform->GetBackgroundColor(rgba);
            colour = LGuiColorRef(LGuiColorChannel(rgba[0]), LGuiColorChannel(rgba[1]), LGuiColorChannel(rgba[2]));
        }
        // Only red, green and blue are taken from the window, so a translucent window colour is
        // still painted opaque.
        FillRect(context, LGuiSolidBrush(LGuiColorOpaque(colour)), x, y, width, height);
        return;
    }
    case kKindBrush:
        FillRect(context, m_brushRef ? *m_brushRef : m_brush, x, y, width, height);
        return;
    case kKindSolidColor:
        FillRect(context, LGuiSolidBrush(LGuiColorOpaque(m_solid)), x, y, width, height);
        return;
    default:
        // Both gradients, the bitmap and kKindNone come here. Source and destination rectangles
        // are equal because the cache has the window's pixel size, so pixels are copied one to
        // one.
        UpdateSizeAndPaint();
        if (!m_cached.IsEmpty() && width > 0 && height > 0)
            m_cached.Draw(context.graphicsContext, PRectMake(x, y, width, height), PRectMake(x, y, width, height),
                          1.0);
        return;
    }
}

void LPaintBackground::UpdateSizeAndPaint()
{
    if (!m_window)
        return;
    PView* root = m_window->GetRootView();
    if (!root)
        return;
    const double s = LPaintControlSaneScale(LMacWindow::GetBackingScaleFactor(root));
    const PSize size = root->GetFrame().size;
    // Adding 0.5 before truncating rounds to the nearest pixel: 100.3 points at scale 2 give
    // 200.6, then 201.1, and so 201.
    const int width = LPaintTruncate(size.width * s + 0.5);
    const int height = LPaintTruncate(size.height * s + 0.5);
    if (!m_repaintNeeded && width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    PaintBackgroundBitmap(width, height);
}

void LPaintBackground::PaintBackgroundBitmap(int width, int height)
{
    // Solid and brush kinds never use the cache, so no bitmap is made for them.
    if (width < 1 || height < 1 || m_kind == kKindSolidColor || m_kind == kKindBrush)
        return;
    LImagePainter painter(&m_cached);
    painter.CreateContext(width, height);
    LPaintContext& context = painter.GetPaintContext();
    if (!context.graphicsContext)
        return;
    switch (m_kind) {
    case kKindBitmap:
        if (m_source && m_source->GetImage())
            m_source->Draw(context.graphicsContext, PRectMake(0, 0, width, height), PRect{}, 1.0);
        break;
    case kKindGradientHorizontal:
    case kKindGradientVertical:
        // The gradient spans the new bitmap's whole paint rectangle, not the part of the view
        // being redrawn.
        _FillRectGradient(context, LGuiColorOpaque(m_gradientStart), LGuiColorOpaque(m_gradientEnd),
                          m_kind == kKindGradientVertical, LPaintTruncate(context.paintX),
                          LPaintTruncate(context.paintY), LPaintTruncate(context.paintWidth),
                          LPaintTruncate(context.paintHeight));
        break;
    default:
        break;
    }
}

// The root view paints through its background painter.

void LCocoaWindowContentView::DrawRect(PGC* gc, PRect dirty)
{
    if (LPaintBackground* background = LPaintBackground::GetBackground(this)) {
        // The full bounds are passed instead of the dirty rectangle, so the background is laid out
        // over the whole view on each draw.
        background->EvPaint(gc, GetBounds());
        return;
    }
    if (IsOpaque()) {
        PGCSetFillColor(gc, PWindowDefaultBackground[0], PWindowDefaultBackground[1], PWindowDefaultBackground[2],
                        PWindowDefaultBackground[3]);
        PGCFillRect(gc, GetBounds());
    }
    // A root that is not opaque draws nothing of itself: the window's
    // background, or the host's drawing under an embedded window, shows
    // through. Clearing it left transparent pixels, black on the screen.
}
