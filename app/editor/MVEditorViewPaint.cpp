// The editor view's transform from score units to device pixels, zooming
// and scrolling within the score's extent, and the paint of the control:
// background, scene, radial menu, the running operation's feedback, the
// bar-range highlight, the selection box and the MIDI step-input caret.

#include <cmath>

#include "app/editor/MVEditorView.h"
#include "app/editor/MVRadialMenuView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVOperation.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

// Fill of the bar highlight and of the selection box.
constexpr LGuiColorAlpha kMVSelectionFill{80 << 8, 120 << 8, 220 << 8, 60};
// Colour channels are 8-bit levels shifted up by 8, while alpha stays unshifted from 0 to 255.
// Prepaint passes the same 255 for an opaque fill.
constexpr LGuiColorAlpha kMVSelectionBoxOutline{0, 30 << 8, 85 << 8, 255};
// Room left beside a rectangle scrolled into view, in score units.
constexpr float kMVScrollShowMargin = 5.0f;
// In score units. PanDevice drops a pan that is smaller than this on both axes once it has been
// limited, so dragging against the edge of the score causes no repaint.
constexpr float kMVPanEpsilon = 1e-4f;

// Device pixels far outside any screen are held to what an int carries.
int MVPaintPixel(double v)
{
    constexpr double limit = 1 << 30;
    // The comparison comes before the cast because converting an out-of-range double to int is
    // undefined. Both tests are negated so that NaN is caught too: it fails v > -limit and comes
    // out as -limit.
    return !(v > -limit) ? -int(limit) : !(v < limit) ? int(limit) : int(v);
}

LBoundingBox2T<int> MVRoundOutwards(const LBoundingBox2T<float>& box)
{
    return LBoundingBox2T<int>{MVPaintPixel(std::floor(box.left)), MVPaintPixel(std::floor(box.top)),
                               MVPaintPixel(std::ceil(box.right)), MVPaintPixel(std::ceil(box.bottom))};
}

// Touching edges count as overlapping.
bool MVOverlaps(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

// The sum is in stave heights, not score units; ScrollShowBar multiplies it by the score's
// staveHeight.
float MVBarTotalWidth(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth + bar.repeatMargin;
}

// Maps a score point to size / 2 + scale * (point + pan), so the pan is in score units and zooming
// pivots on the control's centre. With width 800, scale 2 and m_tx -100, score x 100 lands on
// pixel 400. The result is cached in mTransform, so this must run again after a change to m_scale,
// m_tx or m_ty, before anything reads the matrix.
void MVEditorView::ComputeTransformCentered()
{
    LMatrix<float> matrix;
    matrix.Scale(m_scale, m_scale);
    matrix.m[12] = float(GetWidth()) / 2;
    matrix.m[13] = float(GetHeight()) / 2;
    matrix.Translate(m_tx, m_ty);
    mTransform = matrix;
}

// The root's extent in device pixels: left and top from its top-left
// corner, right and bottom from its bottom-right corner.
static LBoundingBox2T<float> MVDeviceExtent(MVSceneNode* root, const LMatrix<float>& transform)
{
    if (!root)
        return {};
    const LBoundingBox2T<float> r = root->GetHierarchyBounds();
    const LPointTemplate<float> a = transform.TransformPoint(r.left, r.top);
    const LPointTemplate<float> b = transform.TransformPoint(r.right, r.bottom);
    return LBoundingBox2T<float>{a.x, a.y, b.x, b.y};
}

// x and y are the score point, in score units, that keeps its place on screen while the scale
// changes, as far as ConstrainPan allows.
void MVEditorView::Zoom(float factor, float x, float y)
{
    const LBoundingBox2T<float> extent = MVDeviceExtent(pRootNode, mTransform);
    if (!pRootNode || extent.GetWidth() == 0 || extent.GetHeight() == 0)
        return;
    const float old = m_scale;
    float scale = old * factor;
    if (scale <= fMinZoom)
        scale = fMinZoom;
    else if (scale > fMaxZoom)
        scale = fMaxZoom;
    // A scale the limits cannot make regular (no limits yet, or a factor
    // that is not a number) leaves the view as it is.
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    // Keeping the point still needs scale * (x + new pan) == old * (x + old pan), which gives a
    // pan change of (x + pan) * (1 - old / scale). Going from 1 to 2 with x + pan = 100, k is 0.5
    // and the pan drops by 50, so 2 * 50 is again 100. At a zoom limit k is 0, yet the pan is
    // still constrained.
    const float k = 1 - old / scale;
    m_scale = scale;
    // ConstrainPan measures the extent through mTransform, so the matrix has to carry the new
    // scale, still with the old pan, before the call.
    ComputeTransformCentered();
    float dx = (x + m_tx) * k;
    float dy = (y + m_ty) * k;
    ConstrainPan(dx, dy);
    m_tx -= dx;
    m_ty -= dy;
    ComputeTransformCentered();
    Update(MVRoundOutwards(MVDeviceExtent(pRootNode, mTransform)));
    pMainDialog->UpdateControlsFromScore(this);
}

// Adjusts a proposed pan step in place so that no needless gap opens beside the score. The step is
// in score units and the callers subtract it from the pan, so a positive dx moves the content left
// by dx * s pixels. It relies on mTransform matching m_scale, m_tx and m_ty.
void MVEditorView::ConstrainPan(float& dx, float& dy)
{
    const float s = m_scale;
    if (!(s > 0))
        return;
    const LBoundingBox2T<float> e = MVDeviceExtent(pRootNode, mTransform);
    const float w = float(GetWidth()), h = float(GetHeight());
    // A gap on the left shortens the step until the left edge sits on pixel 0; a gap on the right
    // gives back the excess. With e.right 900, w 800, s 2 and dx 100, the right edge would land at
    // 700, so dx becomes 50 and the edge lands on 800.
    if (e.left - dx * s > 0)
        dx = e.left / s;
    else if (e.right - dx * s - w < 0)
        dx += (e.right - dx * s - w) / s;
    if (e.top - dy * s > 0)
        dy = e.top / s;
    else if (e.bottom - dy * s - h < 0)
        dy += (e.bottom - dy * s - h) / s;
    // When the score is narrower than the control, the requested step is discarded. The formula
    // reduces to m_tx + right / 2, leaving the pan at -right / 2, which centres an extent that
    // starts at 0. For a right edge of 400, scale 1, w 1000 and no pan, dx is 200 and the score
    // spans pixels 300 to 700.
    if (w > e.right - e.left)
        dx = (m_tx * s + e.right - w / 2) / (2 * s);
    if (h > e.bottom - e.top)
        dy = (m_ty * s + e.bottom - h / 2) / (2 * s);
}

void MVEditorView::PanDevice(int dx, int dy)
{
    const float s = m_scale;
    if (!(s > 0))
        return;
    // Pixels become score units here: 10 pixels at scale 2 are a step of 5.
    float x = float(dx) / s, y = float(dy) / s;
    ConstrainPan(x, y);
    if (!(std::fabs(x) >= kMVPanEpsilon) && !(std::fabs(y) >= kMVPanEpsilon))
        return;
    m_tx -= x;
    m_ty -= y;
    ComputeTransformCentered();
    LPaintControl::Update();
    pMainDialog->UpdateScoreWindow();
}

// Offsets the pan when the control's top or height changes, so that score rows keep their place in
// the window. It neither repaints nor constrains the pan.
void MVEditorView::KeepPageOnFrameChange(int top)
{
    // A frame without height is not recorded, so the next usable frame is compared with the last
    // usable one.
    const int height = GetHeight();
    if (height <= 0)
        return;
    // A score row stands at top + height / 2 + s * (y + pan) in the window.
    if (bFrameKnown && m_scale > 0 && (top != nFrameTop || height != nFrameHeight)) {
        // The transform hangs on the control's centre, so the centre's shift is what must be
        // undone. Top 0 to 40 with height 800 to 760 moves the centre from 400 to 420; at scale 2
        // the pan drops by 10.
        const float moved = (float(top) + float(height) / 2) - (float(nFrameTop) + float(nFrameHeight) / 2);
        m_ty -= moved / m_scale;
        ComputeTransformCentered();
    }
    nFrameTop = top;
    nFrameHeight = height;
    bFrameKnown = true;
}

// The score rectangle the control shows.
static LBoundingBox2T<float> MVVisibleArea(float w, float h, float s, float tx, float ty)
{
    // Inverse of the centred transform, solved for pixel 0. With w 800, s 2 and tx -100, the
    // visible range is -100 to 300.
    const float left = -w / (2 * s) - tx, top = -h / (2 * s) - ty;
    return LBoundingBox2T<float>{left, top, left + w / s, top + h / s};
}

bool MVEditorView::IsRectFullyVisible(const LBoundingBox2T<float>& rect)
{
    if (!(m_scale > 0))
        return false;
    const LBoundingBox2T<float> v = MVVisibleArea(float(GetWidth()), float(GetHeight()), m_scale, m_tx, m_ty);
    return rect.left >= v.left && rect.top >= v.top && rect.right <= v.right && rect.bottom <= v.bottom;
}

uint32_t MVEditorView::ComputeLastShownPage() const
{
    // A zero-based index; it is 0 when there is no score or no page.
    const uint32_t last = pScore && pScore->pageCount > 0 ? pScore->pageCount - 1 : 0;
    if (!pScore || !(m_scale > 0))
        return last;
    const LBoundingBox2T<float> v = MVVisibleArea(float(GetWidth()), float(GetHeight()), m_scale, m_tx, m_ty);
    // Pages follow one another 1.01 page sizes apart.
    float edge = 0, step = 0;
    if (pScore->pageAlignment == MVPageAlignmentVertical) {
        edge = v.bottom;
        step = pScore->pageHeight * 1.01f;
    } else if (pScore->pageAlignment == MVPageAlignmentHorizontal) {
        edge = v.right;
        step = pScore->pageWidth * 1.01f;
    }
    // With any other alignment step stays 0 and the last page is returned. The second test also
    // keeps the result within the page count, and an edge that is NaN yields the last page.
    if (!(step > 0) || !(edge < step * static_cast<float>(last)))
        return last;
    // With a step of 1010 and an edge at 2500 the result is page 2. An edge before the first page
    // gives 0, since casting a negative float to unsigned is undefined.
    return edge > 0 ? static_cast<uint32_t>(edge / step) : 0;
}

// Moves the pan just far enough to bring the rectangle into view and returns whether it moved. The
// pan is not passed through ConstrainPan.
bool MVEditorView::ScrollShowRect(const LBoundingBox2T<float>& rect)
{
    if (!(m_scale > 0))
        return false;
    const LBoundingBox2T<float> v = MVVisibleArea(float(GetWidth()), float(GetHeight()), m_scale, m_tx, m_ty);
    const float dl = v.left - rect.left, dt = v.top - rect.top;
    const float dr = v.right - rect.right, db = v.bottom - rect.bottom;
    // The margin is added only where it fits; otherwise it could push the opposite edge out of
    // view.
    const bool roomX = v.GetWidth() >= rect.GetWidth() + kMVScrollShowMargin;
    const bool roomY = v.GetHeight() >= rect.GetHeight() + kMVScrollShowMargin;
    bool moved = false;
    // For a view from 0 to 100 and a rectangle from -10 to 20, dl is 10 and the pan grows by 15.
    // The view then starts at -15, leaving 5 units beside the rectangle.
    if (dl > 0) {
        m_tx += dl + (roomX ? kMVScrollShowMargin : 0);
        moved = true;
    }
    if (dt > 0) {
        m_ty += dt + (roomY ? kMVScrollShowMargin : 0);
        moved = true;
    }
    if (dr < 0) {
        m_tx += dr - (roomX ? kMVScrollShowMargin : 0);
        moved = true;
    }
    if (db < 0) {
        m_ty += db - (roomY ? kMVScrollShowMargin : 0);
        moved = true;
    }
    if (!moved)
        return false;
    ComputeTransformCentered();
    LPaintControl::Update();
    pMainDialog->UpdateScoreWindow();
    return true;
}

void MVEditorView::ScrollShowBar(MVBar& bar)
{
    // The bar's position comes from its node under this view's root; without one there is nothing
    // to scroll to.
    const MVNodeLink::Item* item = bar.links[MVBar::kLinkOwn].Find(pRootNode);
    const MVSceneNode* node = item ? item->GetNode() : nullptr;
    if (!bar.system || !node || !(m_scale > 0))
        return;
    const MVSystem& system = *bar.system;
    const float u = pScore->staveHeight;
    LBoundingBox2T<float> r;
    r.left = node->GetPositionX();
    r.right = r.left + u * MVBarTotalWidth(bar);
    r.top = node->GetPositionY() + u * system.GetTopStaveSpacing() * 0.5f;
    const float height = system.page && system.page->score ? system.ComputeHeight(*system.page->score) : 0;
    r.bottom = r.top + height;
    const float w = float(GetWidth()), h = float(GetHeight()), s = m_scale;
    if (r.GetWidth() * s <= w && r.GetHeight() * s <= h) {
        if (!IsRectFullyVisible(r))
            ScrollShowRect(r);
        return;
    }
    // A bar larger than the view is cut to the view's size from its top-left corner, so its
    // beginning is what gets shown. The cut side leaves no room for the margin.
    if (r.GetWidth() * s > w)
        r.right = r.left + w / s;
    if (r.GetHeight() * s > h)
        r.bottom = r.top + h / s;
    ScrollShowRect(r);
}

void MVEditorView::Prepaint(LPaintContext& context)
{
    // The background covers whole pixels: filled after the half-pixel
    // shift it would only half cover the area's left column and top row,
    // and whatever was there before would show through as a dark edge.
    const LGuiColor& c = clrBackground;
    // Alpha is forced to 255 so that earlier content cannot show through.
    FillRect(context, LGuiSolidBrush(LGuiColorAlpha{c.red, c.green, c.blue, 255}), float(context.paintX),
             float(context.paintY), float(context.paintWidth), float(context.paintHeight));
    LPaintSurface::TransformTranslate(context, 0.5f, 0.5f);
    MVSurfacePainter painter(&context);
    const int left = int(context.paintX), top = int(context.paintY);
    const LBoundingBox2T<float> clip{float(left), float(top), float(left + int(context.paintWidth)),
                                     float(top + int(context.paintHeight))};
    // Later calls paint over earlier ones, so this order is also the stacking order.
    if (pRootNode)
        pRootNode->Draw(painter, mTransform, clip);
    if (pRadialMenu)
        pRadialMenu->Draw(context, mTransform);
    if (pOperation)
        pOperation->Draw(context, mTransform);
    DrawBarHighlight(context, mTransform, clip);
    DrawSelectionBox(context, clip);
    if (caretMidiInput)
        caretMidiInput->Draw(context, mTransform);
}

void MVEditorView::DrawBarHighlight(LPaintContext& context, const LMatrix<float>& transform,
                                    const LBoundingBox2T<float>& clip)
{
    if (!HasBarSelection())
        return;
    LPaintSurface::TransformReset(context);
    // A stave of -1 picks the rectangles of whole bars, any other value those of cells. Both lists
    // are in score units and go through the transform below.
    const LVector<LBoundingBox2T<float>>& rects =
        nBarSelectionStave == -1 ? vecBarSelectionRects : vecCellSelectionRects;
    const LGuiSolidBrush brush(kMVSelectionFill);
    for (uint64_t i = 0; i < rects.GetCount(); ++i) {
        const LBoundingBox2T<float> r = MVTransformCorners(transform, rects[i]);
        if (MVOverlaps(r, clip))
            FillRect(context, brush, r.left, r.top, r.GetWidth(), r.GetHeight());
    }
}

void MVEditorView::DrawSelectionBox(LPaintContext& context, const LBoundingBox2T<float>& clip)
{
    if (!bSelectionBoxActive)
        return;
    LPaintSurface::TransformReset(context);
    const LBoundingBox2T<float>& box = rcSelectionBox;
    // The box's edges may be in either order, so they are sorted for the overlap test and the
    // fill. They are device pixels already and take no transform.
    const LBoundingBox2T<float> normal{std::fmin(box.left, box.right), std::fmin(box.top, box.bottom),
                                       std::fmax(box.left, box.right), std::fmax(box.top, box.bottom)};
    if (!MVOverlaps(normal, clip))
        return;
    // Edges are rounded up to whole pixels and the outline is set half a pixel inside them: 10.2
    // to 50.7 becomes 11 to 51, outlined from 11.5 to 50.5.
    const float l = std::ceil(box.left), t = std::ceil(box.top);
    const float r = std::ceil(box.right), b = std::ceil(box.bottom);
    const float x = std::fmin(l, r) + 0.5f, y = std::fmin(t, b) + 0.5f;
    const LBoundingBox2T<float> outline{x, y, x + std::fabs(r - l) - 1, y + std::fabs(b - t) - 1};
    DrawRectangle(context, outline, LGuiSolidBrush(kMVSelectionBoxOutline), 2.0f, nullptr);
    FillRect(context, LGuiSolidBrush(kMVSelectionFill), normal.left, normal.top, normal.GetWidth(),
             normal.GetHeight());
}

void MVEditorView::UpdateBarHighlight()
{
    if (!HasBarSelection())
        return;
    // Inside an update that collects already, the rectangles join its
    // union instead of emptying it.
    const bool outer = bCollectUpdates;
    if (!outer) {
        rcUpdateUnion = LBoundingBox2T<int>{};
        updateArea.Clear();
        bCollectUpdates = true;
    }
    for (uint64_t i = 0; i < vecBarSelectionRects.GetCount(); ++i)
        Update(MVRoundOutwards(MVTransformCorners(mTransform, vecBarSelectionRects[i])));
    if (outer)
        return;
    // The highlight's rectangles are one area: one repaint of their union.
    bCollectUpdates = false;
    updateArea.Clear();
    if (!rcUpdateUnion.IsEmpty())
        Update(rcUpdateUnion);
}
