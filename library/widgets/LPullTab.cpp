/*
 * Paints a pull tab, a trapezoid standing on a thin bar with a chevron at each end and an optional
 * label, and reacts to the mouse on it. The two geometry functions turn alignment, size and
 * character cell into pixel positions, which both the painters and LPullTabGetRegion use, so the
 * picture and the polygon region agree only while both go through them. Paint keeps one image for
 * shown and one for hidden content and repaints an image only when it is missing or has the wrong
 * size. Entering or leaving with the pointer drops both images, and releasing the button sends the
 * view's tag to the parent window as a command.
 */
#include "library/widgets/LPullTab.h"

#include <cmath>
#include <initializer_list>

#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/windows/PView.h"

namespace {

// The character cell of the window in pixels; 0 x 0 without one.
void LPullTabCell(const LWindow* window, double& cw, double& ch)
{
    // A 0 x 0 cell makes every offset in the geometry functions zero, so the tab collapses without
    // dividing by anything.
    cw = window ? window->GetCharWidthPixels() : 0;
    ch = window ? window->GetCharHeightPixels() : 0;
}

// The four corners of a horizontal tab: top-left, top-right, bottom-right,
// bottom-left, with the narrow side at y = 0.
struct LPullTabQuad {
    LPoint corner[4];
    int barHeight = 0;
    int narrowWidth = 0;
    int slant = 0;
};

// Works out the tab from the cell size. With cw 8, ch 16, W 400, H 30 and hidden content, o is
// 172, u 12, m 40, n 196 and b 5. Start alignment then gives a narrow side from 52 to 224 at y 0
// and a wide side from 40 to 236 at y 25.
LPullTabQuad LPullTabHorizontalGeometry(LPullTabAlignmentType alignment, bool shown, int W, int H, double cw,
                                        double ch)
{
    const int o = LPaintRound(21.5 * cw);
    const int u = LPaintRound(1.5 * cw);
    const int m = LPaintRound(5 * cw);
    // The wide side is the narrow one plus two slants (24.5 = 21.5 + 2 * 1.5). It is rounded on
    // its own, so it can differ by a pixel from o + 2 * u.
    const int n = LPaintRound(24.5 * cw);
    // The bar is thinner while the content is shown: 1 pixel instead of 5 at a cell height of 16.
    const int b = LPaintRound((shown ? 0.0625 : 0.3) * ch);
    const int wide = H - b;
    LPullTabQuad q;
    q.barHeight = b;
    q.narrowWidth = o;
    q.slant = u;
    switch (alignment) {
    case kLPullTabAlignSpan:
        q.corner[0] = {u, 0};
        q.corner[1] = {W - u, 0};
        q.corner[2] = {W, wide};
        q.corner[3] = {0, wide};
        break;
    case kLPullTabAlignCentre:
        q.corner[0] = {(W - o) / 2, 0};
        q.corner[1] = {W / 2 + o / 2, 0};
        q.corner[2] = {W / 2 + o / 2 + u, wide};
        q.corner[3] = {(W - o) / 2 - u, wide};
        break;
    case kLPullTabAlignStart:
        q.corner[0] = {u + m, 0};
        q.corner[1] = {u + m + o, 0};
        q.corner[2] = {n + m, wide};
        q.corner[3] = {m, wide};
        break;
    // The mirror image of the start case: with W 400 and a cell width of 8, the narrow side runs
    // from 176 to 348 and the wide side from 164 to 360.
    default:
        q.corner[0] = {W - u - o - m, 0};
        q.corner[1] = {W - u - m, 0};
        q.corner[2] = {W - m, wide};
        q.corner[3] = {W - n - m, wide};
        break;
    }
    return q;
}

// The spans along y of a vertical tab's wide and narrow sides, and the x
// positions of the bar, the wide side and the narrow side.
struct LPullTabSpans {
    int wideStart = 0, wideEnd = 0, narrowStart = 0, narrowEnd = 0;
    int slant = 0;
    int bar = 0;       // thickness
    int barX = 0;      // the bar's left edge
    int wideX = 0;
    int narrowX = 0;
};

// The same scheme turned on its side, with lengths along y taken from the cell height and the
// bar's thickness from its width. With ch 16 and H 500, start alignment gives a wide side from 300
// to 460 and a narrow side from 312 to 448, so start lies towards the larger y.
LPullTabSpans LPullTabVerticalGeometry(LPullTabAlignmentType alignment, bool flipped, int W, int H, double cw,
                                       double ch)
{
    const int o = LPaintRound(8.5 * ch);
    const int s = LPaintRound(0.75 * ch);
    const int e = LPaintRound(2.5 * ch);
    const int m = LPaintRound(10 * ch);
    LPullTabSpans g;
    g.slant = s;
    g.bar = LPaintRound(0.3 * cw);
    switch (alignment) {
    case kLPullTabAlignSpan:
        g.wideStart = 0;
        g.wideEnd = H;
        g.narrowStart = s;
        g.narrowEnd = H - s;
        break;
    case kLPullTabAlignCentre:
        g.wideStart = (H - o) / 2 - s;
        g.wideEnd = H / 2 + o / 2 + s;
        g.narrowStart = (H - o) / 2;
        g.narrowEnd = H / 2 + o / 2;
        break;
    case kLPullTabAlignStart:
        g.wideStart = H - m - e;
        g.wideEnd = H - e;
        g.narrowStart = H - e - s - o;
        g.narrowEnd = H - e - s;
        break;
    default:
        g.wideStart = e;
        g.wideEnd = m + e;
        g.narrowStart = e + s;
        g.narrowEnd = e + s + o;
        break;
    }
    // With W 30 and a bar of 2, an unflipped tab has its bar at 0, its wide side at 2 and its
    // narrow side at 30. Flipped, these become 28, 28 and 2.
    g.barX = flipped ? W - g.bar : 0;
    g.wideX = flipped ? W - g.bar : g.bar;
    g.narrowX = flipped ? g.bar : W;
    return g;
}

// The figure is left open: LPullTabFillQuad closes it for filling, while the outlines and chevrons
// are stroked as they are. dx moves every point sideways.
void LPullTabPolyline(LGraphicsPath& path, const LPoint* points, int count, int dx = 0)
{
    for (int i = 0; i < count; ++i) {
        if (i == 0)
            path.BeginFigure(float(points[i].x + dx), float(points[i].y));
        else
            path.LineTo(float(points[i].x + dx), float(points[i].y));
    }
}

void LPullTabFillQuad(LPaintContext& context, const LGuiBrush& brush, const LPoint (&corner)[4])
{
    LGraphicsPath path;
    LPullTabPolyline(path, corner, 4);
    path.CloseFigure();
    LPaintSurface::FillPath(context, brush, path);
}

// The label font: the system font at factor 1, bold while the content is
// hidden.
void LPullTabSetLabelFont(LPaintContext& context, LWindow& window, bool shown)
{
    LGuiFont font;
    font.CreateFromDialog(window.GetRootView(), 1.0f, nullptr, shown ? kFontStyleOff : kFontStyleOn, kFontStyleOff,
                          kFontStyleOff, kFontStyleOff);
    context.previousFont = context.font;
    context.font = font;
}

// Sizes the buffer and hands back the picture painted by the painter.
bool LPullTabFinish(LImageBufferPainter& painter, LImageBuffer& buffer)
{
    // The conversion must succeed before the copy is tried. On false the painters destroy the
    // buffer, so Paint never draws or keeps a half-finished picture.
    return painter.ConvertContextImagePixelFormat(kLPFB8G8R8A8) && LImageBufferCopy(buffer, painter.GetImage());
}

bool LPullTabPrepare(LImageBuffer& buffer, int W, int H)
{
    if (!buffer.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, W, H)))
        return false;
    // Pixels the tab does not cover must stay transparent, since the image is a full rectangle and
    // the tab is not.
    buffer.ClearBlackTransparent();
    return true;
}

// The stroke width: the backing scale of the context's view (1 for an
// image painter, which has none).
float LPullTabScale(const LPaintContext& context)
{
    return context.view ? float(LMacWindow::GetBackingScaleFactor(context.view)) : 1.0f;
}

} // namespace

LPullTabBase::~LPullTabBase()
{
    labelShown = nullptr;
    labelHidden = nullptr;
    imageShown.Destroy();
    imageHidden.Destroy();
}

// Paints from back to front: bar, tab, border, chevrons, label. Without a window or a buffer it
// returns before painting, and Paint tries again the next time if the image is still not valid.
void LPullTabBase::PaintTabOnImageBuffer(LImageBuffer& buffer, int W, int H)
{
    LWindow* window = GetFormattingWindow();
    if (!window || !LPullTabPrepare(buffer, W, H))
        return;
    double cw = 0, ch = 0;
    LPullTabCell(window, cw, ch);
    const bool shown = showingContent != 0;
    const LPullTabQuad q = LPullTabHorizontalGeometry(alignment, shown, W, H, cw, ch);
    const int b = q.barHeight;
    LImageBufferPainter painter(buffer);
    LPaintContext& context = painter.GetPaintContext();

    const LGuiColor& fill = darkTabBackground ? darkBackgroundColour : tabBackgroundColour;
    // The fill starts one row above the bar so that the border, drawn along H - b - 1, lies on it.
    // With H 30 and b 5, rows 24 to 29 are filled.
    LPaintSurface::FillRect(context, LGuiSolidBrush(fill), 0, float(H - b - 1), float(W), float(b + 1));
    // Only the gradient depends on hover, going from grey 90 to 100 at one end. Dark and solid
    // tabs look the same either way.
    if (darkTabBackground || solidTab)
        LPullTabFillQuad(context, LGuiSolidBrush(fill), q.corner);
    else
        LPullTabFillQuad(context,
                         LGuiBrushGradientLinear(0, 0, 0, float(H - b), LGuiGreyOpaque8(hover ? 100 : 90), LGuiGreyOpaque8(75)),
                         q.corner);

    const float scale = LPullTabScale(context);
    const LGuiColor& border = darkTabBackground ? darkBackgroundBorderColour : borderColour;
    LGraphicsPath outline;
    // The ends are pulled in by one pixel to keep the stroke inside the image. The path stays
    // open, so no line separates the tab from its bar.
    if (alignment == kLPullTabAlignSpan) {
        const LPoint points[] = {{1, H - b}, q.corner[0], {W - q.slant - 1, 0}, {W - 1, H - b}};
        LPullTabPolyline(outline, points, 4);
    } else {
        // The border follows the bar's top edge to the tab, goes around it and continues to the
        // other edge. The two lower corners are raised by a pixel to lie on that same line.
        const LPoint points[] = {{0, H - b - 1},           {q.corner[3].x, H - b - 1}, q.corner[0], q.corner[1],
                                 {q.corner[2].x, H - b - 1}, {W, H - b - 1}};
        LPullTabPolyline(outline, points, 6);
    }
    LPaintSurface::DrawPath(context, border, outline, float(darkTabBackground ? 3 : 1) * scale);

    const int aw = LPaintRound(1.5 * cw);
    const int ah = LPaintRound(0.4 * ch);
    // The chevrons sit further in while the content is shown. With cw 8 and the narrow side from
    // 52 to 224, their centres are 64 and 212 when shown, 58 and 218 when hidden.
    const int s = shown ? aw : aw / 2;
    const int centres[2] = {q.corner[0].x + s, q.corner[1].x - s};
    const int y = H / 2;
    for (int x : centres) {
        LGraphicsPath chevron;
        // The tip points towards the bar while the content is shown and away from it while hidden.
        // With y 15 and ah 6, the tip is at 18 and the ends at 12 when shown, and the reverse when
        // hidden.
        const LPoint points[] = {{x - aw / 2, shown ? y - ah / 2 : y + ah / 2},
                                 {x, shown ? y + ah / 2 : y - ah / 2},
                                 {x + aw / 2, shown ? y - ah / 2 : y + ah / 2}};
        LPullTabPolyline(chevron, points, 3);
        LPaintSurface::DrawPath(context, arrowColour, chevron, 2 * scale);
    }

    // Each state has its own label, and a null one leaves the tab with its chevrons only.
    const char* label = shown ? labelShown : labelHidden;
    if (label) {
        context.textColour = LGuiColorOpaque(labelTextColour);
        LPullTabSetLabelFont(context, *window, shown);
        context.textAntiAliasing = !shown;
        LPaintSurface::DrawTextVertHorzCenter(context, label, q.corner[0].x, 0, q.narrowWidth, H);
        context.textAntiAliasing = true;
    }
    if (!LPullTabFinish(painter, buffer))
        buffer.Destroy();
}

void LPullTabBase::PaintTabOnImageBufferVertical(LImageBuffer& buffer, int W, int H)
{
    LWindow* window = GetFormattingWindow();
    if (!window || !LPullTabPrepare(buffer, W, H))
        return;
    double cw = 0, ch = 0;
    LPullTabCell(window, cw, ch);
    const bool shown = showingContent != 0;
    const bool flipped = flipToRight != 0;
    const LPullTabSpans g = LPullTabVerticalGeometry(alignment, flipped, W, H, cw, ch);
    LImageBufferPainter painter(buffer);
    LPaintContext& context = painter.GetPaintContext();

    const LGuiColor& fill = darkTabBackground ? darkBackgroundColour : tabBackgroundColour;
    LPaintSurface::FillRect(context, LGuiSolidBrush(fill), float(g.barX), 0, float(g.bar), float(H));
    // The corners run from the wide side's start over the narrow side to the wide side's end. The
    // edge against the bar is thus the closing one, which an open outline leaves out.
    const LPoint corner[4] = {{g.wideX, g.wideStart},
                              {g.narrowX, g.narrowStart},
                              {g.narrowX, g.narrowEnd},
                              {g.wideX, g.wideEnd}};
    if (darkTabBackground || solidTab)
        LPullTabFillQuad(context, LGuiSolidBrush(fill), corner);
    else
        LPullTabFillQuad(context,
                         LGuiBrushGradientLinear(float(W), 0, -1, 0, LGuiGreyOpaque8(hover ? 100 : 90), LGuiGreyOpaque8(75)),
                         corner);

    const float scale = LPullTabScale(context);
    const LGuiColor& border = darkTabBackground ? darkBackgroundBorderColour : borderColour;
    LGraphicsPath outline;
    // The shift of -1 brings a narrow side at x = W onto the last pixel column, where the stroke
    // is still inside the image.
    if (alignment == kLPullTabAlignSpan) {
        LPullTabPolyline(outline, corner, 4, -1);
    } else {
        const LPoint points[] = {{g.wideX, 0}, corner[0], corner[1], corner[2], corner[3], {g.wideX, H}};
        LPullTabPolyline(outline, points, 6, -1);
    }
    LPaintSurface::DrawPath(context, border, outline, float(darkTabBackground ? 3 : 1) * scale);

    const int aw = LPaintRound(0.4 * ch);
    const int ah = LPaintRound(1.5 * cw);
    const int x = (W - g.bar) / 2 + g.bar;
    // Gives the horizontal tab's rule for either side: towards the bar when shown, away from it
    // when hidden. An unflipped tab has its bar on the left, so it points left when shown and
    // right when hidden.
    const bool right = flipped == shown;
    const int centres[2] = {g.narrowStart + ah / 2, g.narrowEnd - ah / 2};
    for (int y : centres) {
        LGraphicsPath chevron;
        const int back = right ? x - aw / 2 : x + aw / 2;
        const int tip = right ? x + aw / 2 : x - aw / 2;
        const LPoint points[] = {{back, y - ah / 2}, {tip, y}, {back, y + ah / 2}};
        LPullTabPolyline(chevron, points, 3);
        LPaintSurface::DrawPath(context, arrowColour, chevron, 2 * scale);
    }

    const char* label = shown ? labelShown : labelHidden;
    if (label) {
        context.textColour = LGuiColorOpaque(labelTextColour);
        LPullTabSetLabelFont(context, *window, shown);
        context.textAntiAliasing = !shown;
        // The text runs along the narrow side, rotated about the centre.
        const float angle = flipped ? -90.0f : 90.0f;
        const int length = g.narrowEnd - g.narrowStart;
        // The distance of the tab's middle from the image's middle. For a narrow side from 312 to
        // 448 and H 500 it is 380 - 250 = 130; a centred tab needs none.
        const int along = alignment == kLPullTabAlignCentre ? 0 : (g.narrowStart + g.narrowEnd) / 2 - H / 2;
        const int across = flipped ? g.bar : -g.bar;
        LPaintSurface::TransformTranslate(context, float(W / 2 + across), float(H / 2));
        LPaintSurface::TransformRotate(context, angle);
        // Turning by -90 instead of 90 degrees reverses the direction of the text axis, so the
        // offset changes sign. With an offset of 130 and a length of 136, the text starts at 62
        // unflipped and at -198 flipped, and both cover y 312 to 448.
        const int start = (flipped ? -along : along) - length / 2;
        LPaintSurface::DrawTextVertHorzCenter(context, label, start, -W / 2, length, W);
        // The transforms are undone in reverse order, rotation first. Otherwise the translation
        // would be applied along the turned axes and the context would stay displaced.
        LPaintSurface::TransformRotate(context, -angle);
        LPaintSurface::TransformTranslate(context, -float(W / 2 + across), -float(H / 2));
        context.textAntiAliasing = true;
    }
    if (!LPullTabFinish(painter, buffer))
        buffer.Destroy();
}

// --- The paint control ---

LPullTab::~LPullTab()
{
    DestroyPaintControl();
}

void LPullTab::Init(LWindow& window, int id)
{
    LPaintControl::Init(window, id);
}

// The polygon depends on the size, the cell, the alignment and the shown and flipped states. Paint
// does not refresh it, so a change to one of these needs a new call.
void LPullTab::SetTabRegion()
{
    double cw = 0, ch = 0;
    LPullTabCell(GetView() ? GetParentWindow() : nullptr, cw, ch);
    LPoint points[8];
    const int count = LPullTabGetRegion(*this, GetWidth(), GetHeight(), cw, ch, points);
    SetPolygonRegion(points, count);
}

void LPullTab::Paint(LPaintContext& context)
{
    const int W = GetWidth(), H = GetHeight();
    // Each state keeps its own image, so switching between shown and hidden can reuse a picture.
    // Only the size is compared below: a changed label, colour or alignment does not appear until
    // the image is destroyed.
    LImageBuffer& image = showingContent ? imageShown : imageHidden;
    if (image.IsValid() && (image.GetWidthPixels() != W || image.GetHeightPixels() != H))
        image.Destroy();
    if (!image.IsValid()) {
        if (vertical)
            PaintTabOnImageBufferVertical(image, W, H);
        else
            PaintTabOnImageBuffer(image, W, H);
    }
    if (image.IsValid())
        LPaintSurface::DrawImageNoTransform(context, image, 0, 0);
}

void LPullTab::EvLButtonDown(int, int)
{
    // The capture brings the button's release to this control even when the pointer has left it by
    // then.
    SetCapture();
}

void LPullTab::EvLButtonUp(int, int)
{
    // The capture is given up before the command is sent, so the command's handler runs without
    // it.
    ReleaseCapture();
    LWindow* window = GetParentWindow();
    PView* view = GetView();
    if (window && view)
        window->SendCommand(view->GetTag());
}

void LPullTab::EvMouseIn()
{
    // The flag keeps a repeated enter event from throwing away images that already have the hover
    // shading.
    if (!hover) {
        hover = 1;
        // The shading follows the pointer.
        imageShown.Destroy();
        imageHidden.Destroy();
    }
    Update();
}

void LPullTab::EvMouseOut()
{
    if (hover) {
        hover = 0;
        imageShown.Destroy();
        imageHidden.Destroy();
    }
    Update();
}

// --- Vertical ---

LPullTabVertical::~LPullTabVertical() = default;

void LPullTabVertical::SetTabRegion()
{
    LPullTab::SetTabRegion();
}

// Fills points with the outline of bar and tab together and returns how many are used: 6 for span
// alignment, 8 otherwise. The array holds exactly 8, so a longer list would write past its end.
int LPullTabGetRegion(const LPullTabBase& tab, int W, int H, double cw, double ch, LPoint (&points)[8])
{
    auto put = [&points](std::initializer_list<LPoint> list) {
        int n = 0;
        for (const LPoint& p : list)
            points[n++] = p;
        return n;
    };
    if (!tab.vertical) {
        const LPullTabQuad q = LPullTabHorizontalGeometry(tab.alignment, tab.showingContent != 0, W, H, cw, ch);
        const int wide = H - q.barHeight;
        // With span alignment the tab's lower corners coincide with the bar's upper ones at (0,
        // wide) and (W, wide), so they are not listed twice.
        if (tab.alignment == kLPullTabAlignSpan)
            return put({{0, wide}, q.corner[0], q.corner[1], {W, wide}, {W, H}, {0, H}});
        return put({{0, wide}, q.corner[3], q.corner[0], q.corner[1], q.corner[2], {W, wide}, {W, H}, {0, H}});
    }
    const LPullTabSpans g = LPullTabVerticalGeometry(tab.alignment, tab.flipToRight != 0, W, H, cw, ch);
    const int b = g.bar, s = g.slant;
    if (!tab.flipToRight) {
        if (tab.alignment == kLPullTabAlignSpan)
            return put({{0, 0}, {b, 0}, {W, s}, {W, H - s}, {b, H}, {0, H}});
        return put({{0, 0}, {b, 0}, {b, g.wideStart}, {W, g.narrowStart}, {W, g.narrowEnd}, {b, g.wideEnd}, {b, H},
                    {0, H}});
    }
    if (tab.alignment == kLPullTabAlignSpan)
        return put({{0, 0}, {b, s}, {W, 0}, {W, H}, {b, H - s}, {0, H}});
    // The walk starts at the right edge, where the flipped bar lies, and steps out to the narrow
    // side at x = b. With W 30 and b 2 it goes from x 30 to 28, on to 2 and back.
    return put({{W, 0}, {W - b, 0}, {W - b, g.wideStart}, {b, g.narrowStart}, {b, g.narrowEnd}, {W - b, g.wideEnd},
                {W - b, H}, {W, H}});
}
