#include "library/images/LVectorImageRender.h"

#include "library/core/LStream.h"
#include "library/images/LSVGReader.h"

#include <cmath>

#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/files/PGzip.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"

namespace {

constexpr float kRenderEpsilon = 1.1920929e-7f;

// Coordinates the drawing backend would choke on (a hostile document can carry
// 1e39) draw nothing instead.
bool RenderIsFinite(const LBoundingBox2T<float>& box)
{
    return std::isfinite(box.left) && std::isfinite(box.top) && std::isfinite(box.right) &&
           std::isfinite(box.bottom) && std::fabs(box.left) < 1e9f && std::fabs(box.top) < 1e9f &&
           std::fabs(box.right) < 1e9f && std::fabs(box.bottom) < 1e9f;
}

// Stops in the brush's order, padded with the end colours at 0 and 1.
template <class B>
void RenderSetStops(B& brush, const LBrushInfo& info, bool reversed)
{
    LGuiColorAlpha colours[kLBrushInfoMaxStops + 2];
    float positions[kLBrushInfoMaxStops + 2];
    int n = 0;
    const int count = info.stopCount < 0 ? 0 : (info.stopCount > kLBrushInfoMaxStops ? kLBrushInfoMaxStops
                                                                                     : info.stopCount);
    if (count == 0)
        return;
    auto offset = [&](int i) {
        float o = info.stopOffsets[i];
        o = o < 0 ? 0 : (o > 1 ? 1 : o);
        return o;
    };
    if (offset(0) > 0) {
        colours[n] = info.stopColours[0];
        positions[n++] = 0;
    }
    float last = 0;
    for (int i = 0; i < count; ++i) {
        // Offsets never go back.
        const float o = offset(i) < last ? last : offset(i);
        last = o;
        colours[n] = info.stopColours[i];
        positions[n++] = o;
    }
    if (last < 1) {
        colours[n] = info.stopColours[count - 1];
        positions[n++] = 1;
    }
    if (reversed) {
        for (int i = 0; i < n / 2; ++i) {
            const LGuiColorAlpha c = colours[i];
            colours[i] = colours[n - 1 - i];
            colours[n - 1 - i] = c;
            const float p = positions[i];
            positions[i] = positions[n - 1 - i];
            positions[n - 1 - i] = p;
        }
        for (int i = 0; i < n; ++i)
            positions[i] = 1 - positions[i];
    }
    // The brushes hold at most 20 stops: keep the first 19 and the last.
    if (n > int(LGuiBrushMaxStops)) {
        colours[LGuiBrushMaxStops - 1] = colours[n - 1];
        positions[LGuiBrushMaxStops - 1] = positions[n - 1];
        n = int(LGuiBrushMaxStops);
    }
    brush.ChangeColor(colours, positions, uint64_t(n));
}

}  // namespace

LVectorImageRender<LPaintContext>::LVectorImageRender(const LVectorImage& image, LPaintContext& context, int width,
                                                      int height, int dpi)
    : m_image(image), m_context(context)
{
    m_originX = image.viewBox[0];
    m_originY = image.viewBox[1];
    const float wi = image.width, hi = image.height;
    float wv = image.viewBox[2], hv = image.viewBox[3];
    if (std::fabs(wv) <= kRenderEpsilon)
        wv = wi;
    if (std::fabs(hv) <= kRenderEpsilon)
        hv = hi;
    float m = image.millimetresPerPixelX < image.millimetresPerPixelY ? image.millimetresPerPixelX
                                                                      : image.millimetresPerPixelY;
    if (!(m > 0))
        m = 25.4f / 96.0f;
    if (!(wv > 0) || !(hv > 0) || width <= 0 || height <= 0 || !(wi > 0) || !(hi > 0))
        return;
    if (dpi <= 0)
        dpi = 96;
    const float rx = wi / wv, ry = hi / hv;
    const float r = rx < ry ? rx : ry;
    const float k = float(double(dpi) / 25.4) * m * r;
    const float nx = float(double(m * wi) / 25.4 * dpi);
    const float ny = float(double(m * hi) / 25.4 * dpi);
    if (!(nx > 0) || !(ny > 0))
        return;
    m_scaleX = k * float(width) / nx;
    m_scaleY = k * float(height) / ny;
}

LVectorImageRender<LPaintContext>::~LVectorImageRender()
{
    delete m_measuringPainter;
    delete m_fillBrush;
    delete m_strokeBrush;
}

LGuiBrush* LVectorImageRender<LPaintContext>::CreateBrush(const LBrushInfo& info, int32_t spread)
{
    // Only pad spreading is drawn: the surface's gradients extend their end
    // colours.
    (void)spread;
    switch (info.type) {
    case 1:
        return new (std::nothrow) LGuiSolidBrush(info.colour);
    case 2: {
        auto* brush = new (std::nothrow) LGuiBrushGradientLinear;
        if (!brush)
            return nullptr;
        const LPointTemplate<float> a = info.matrix.TransformPoint(info.gradient[0], info.gradient[1]);
        const LPointTemplate<float> b = info.matrix.TransformPoint(info.gradient[2], info.gradient[3]);
        brush->startX = a.x;
        brush->startY = a.y;
        brush->endX = b.x;
        brush->endY = b.y;
        RenderSetStops(*brush, info, false);
        return brush;
    }
    case 3: {
        auto* brush = new (std::nothrow) LGuiBrushGradientRadial;
        if (!brush)
            return nullptr;
        const LPointTemplate<float> c = info.matrix.TransformPoint(info.gradient[0], info.gradient[1]);
        brush->centreX = c.x;
        brush->centreY = c.y;
        brush->radiusX = info.gradient[2] * std::hypot(info.matrix.m[0], info.matrix.m[1]);
        brush->radiusY = info.gradient[3] * std::hypot(info.matrix.m[4], info.matrix.m[5]);
        // The surface's radial brush runs from the rim (0) to the centre (1).
        RenderSetStops(*brush, info, true);
        return brush;
    }
    default:
        return nullptr;
    }
}

bool LVectorImageRender<LPaintContext>::SetClip(const LVectorImageElement& element)
{
    if (!element.hasClipPath || element.clipPath.IsEmpty())
        return false;
    LMatrix<float> saved;
    LPaintSurface::TransformGet(m_context, saved);
    LPaintSurface::Transform(m_context, element.transform);
    LPaintSurface::ClipIntersect(m_context, element.clipPath);
    LPaintSurface::TransformReset(m_context, saved);
    return true;
}

LProcessResult LVectorImageRender<LPaintContext>::Execute(LProcessInterface& job)
{
    if (m_scaleX != 1 || m_scaleY != 1)
        LPaintSurface::TransformScale(m_context, m_scaleX, m_scaleY);
    if (m_originX != 0 || m_originY != 0)
        LPaintSurface::TransformTranslate(m_context, -m_originX, -m_originY);
    LPaintSurface::Transform(m_context, m_image.transform);
    const uint64_t count = m_image.GetElementCount();
    for (uint64_t i = 0; i < count; ++i) {
        if ((i & 255) == 255 && job.IsToStop())
            return LProcessResultStopped;
        const LVectorImageElement* e = m_image.GetElement(i);
        switch (e->type) {
        case kLVectorImageCircle:
            DrawCircle(*static_cast<const LVectorImageCircle*>(e));
            break;
        case kLVectorImageEllipse:
            DrawEllipse(*static_cast<const LVectorImageEllipse*>(e));
            break;
        case kLVectorImageLine:
            DrawLine(*static_cast<const LVectorImageLine*>(e));
            break;
        case kLVectorImagePolygon:
            DrawPolygon(*static_cast<const LVectorImagePolygon*>(e));
            break;
        case kLVectorImagePolyline:
            DrawPolyline(*static_cast<const LVectorImagePolyline*>(e));
            break;
        case kLVectorImageRect:
            DrawRect(*static_cast<const LVectorImageRect*>(e));
            break;
        case kLVectorImagePath:
            DrawPath(*static_cast<const LVectorImagePath*>(e));
            break;
        case kLVectorImageText:
            DrawText(*static_cast<const LVectorImageText*>(e));
            break;
        case kLVectorImageImageType:
            DrawImage(*static_cast<const LVectorImageImage*>(e));
            break;
        default:
            break;
        }
    }
    return LProcessResultDone;
}

void LVectorImageRender<LPaintContext>::DrawCircle(const LVectorImageCircle& circle)
{
    LGraphicsPath path;
    path.AddEllipse(circle.cx.value, circle.cy.value, circle.r.value, circle.r.value);
    DrawGraphicsPath(path, circle);
}

void LVectorImageRender<LPaintContext>::DrawEllipse(const LVectorImageEllipse& ellipse)
{
    LGraphicsPath path;
    path.AddEllipse(ellipse.cx.value, ellipse.cy.value, ellipse.rx.value, ellipse.ry.value);
    DrawGraphicsPath(path, ellipse);
}

void LVectorImageRender<LPaintContext>::DrawLine(const LVectorImageLine& line)
{
    LGraphicsPath path;
    path.AddLine(line.x1.value, line.y1.value, line.x2.value, line.y2.value);
    DrawGraphicsPath(path, line);
}

void LVectorImageRender<LPaintContext>::DrawPolygon(const LVectorImagePolygon& polygon)
{
    LGraphicsPath path;
    path.AddLines(polygon.points.GetItems(), polygon.points.GetCount());
    if (path.IsFigureOpen())
        path.CloseFigure();
    DrawGraphicsPath(path, polygon);
}

void LVectorImageRender<LPaintContext>::DrawPolyline(const LVectorImagePolyline& polyline)
{
    LGraphicsPath path;
    path.AddLines(polyline.points.GetItems(), polyline.points.GetCount());
    DrawGraphicsPath(path, polyline);
}

void LVectorImageRender<LPaintContext>::BuildRectPath(LGraphicsPath& path, const LVectorImageRect& rect)
{
    const float x = rect.x.value, y = rect.y.value, w = rect.width.value, h = rect.height.value;
    const float rx = rect.rx.value, ry = rect.ry.value;
    if (std::fabs(rx) <= kRenderEpsilon && std::fabs(ry) <= kRenderEpsilon) {
        path.AddRectangle(x, y, w, h);
        return;
    }
    const float d = 2 * (rx > ry ? rx : ry);
    path.AddArc(x, y, d, d, 180, 90);
    path.AddLine(x + d / 2, y, x + w - d / 2, y);
    path.AddArc(x + w - d, y, d, d, 270, 90);
    path.AddLine(x + w, y + d / 2, x + w, y + h - d / 2);
    path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
    path.AddLine(x + w - d / 2, y + h, x + d / 2, y + h);
    path.AddArc(x, y + h - d, d, d, 90, 90);
    path.AddLine(x, y + h - d / 2, x, y + d / 2);
    path.CloseFigure();
}

void LVectorImageRender<LPaintContext>::DrawRect(const LVectorImageRect& rect)
{
    LGraphicsPath path;
    BuildRectPath(path, rect);
    DrawGraphicsPath(path, rect);
}

void LVectorImageRender<LPaintContext>::DrawPath(const LVectorImagePath& element)
{
    LGraphicsPath path;
    element.ConvertToGraphicsPath(path);
    DrawGraphicsPath(path, element);
}

void LVectorImageRender<LPaintContext>::DrawGraphicsPath(LGraphicsPath& path, const LVectorImageShape& shape)
{
    if (path.IsEmpty() || !RenderIsFinite(path.GetBoundsFast()))
        return;
    const bool clipped = SetClip(shape);
    LPaintSurface::TransformGet(m_context, m_savedTransform);
    LPaintSurface::Transform(m_context, shape.transform);

    m_fillBrush = CreateBrush(shape.fill, shape.spreadMethod);
    if (m_fillBrush) {
        path.SetFillMode(shape.fillRule == 0 ? LGraphicsPath::kFillWinding : LGraphicsPath::kFillEvenOdd);
        LPaintSurface::FillPath(m_context, *m_fillBrush, path);
        delete m_fillBrush;
        m_fillBrush = nullptr;
    }

    // A stroke of no width draws nothing (and would divide the dashes by
    // zero).
    const float width = shape.stroke.width;
    if (width > 0 && std::isfinite(width)) {
        LLineStyle style;
        style.cap = shape.stroke.lineCap;
        style.cap2 = shape.stroke.lineCap;
        style.dashCap = 0;
        style.lineJoin = shape.stroke.lineJoin;
        style.dashStyle = shape.stroke.dashStyle;
        style.dashOffset = 0;
        style.miterLimit = shape.stroke.miterLimit;
        if (shape.stroke.dashStyle == LLineStyle::kDashCustom) {
            LVector<float> lengths;
            for (float v : shape.stroke.dashes)
                lengths.Add(v / width);
            style.SetCustomDash(lengths.GetItems(), lengths.GetCount());
        }
        m_strokeBrush = CreateBrush(shape.stroke.brush, shape.spreadMethod);
        if (m_strokeBrush) {
            LPaintSurface::DrawPath(m_context, *m_strokeBrush, path, width, &style);
            delete m_strokeBrush;
            m_strokeBrush = nullptr;
        }
    }

    LPaintSurface::TransformReset(m_context, m_savedTransform);
    if (clipped)
        LPaintSurface::ClipReset(m_context);
}

void LVectorImageRender<LPaintContext>::DrawImage(const LVectorImageImage& image)
{
    PImage* picture = PImageCreateFromData(image.png.GetItems(), image.png.GetCount());
    if (picture && image.cropWidth > 0 && image.cropHeight > 0) {
        PImage* cropped = PImageCreateWithImageInRect(picture, 0, 0, image.cropWidth, image.cropHeight);
        PImageRelease(picture);
        picture = cropped;
    }
    if (picture && PImageGetWidth(picture) > 0 && PImageGetHeight(picture) > 0) {
        const bool clipped = SetClip(image);
        LPaintSurface::TransformGet(m_context, m_savedTransform);
        LPaintSurface::Transform(m_context, image.transform);
        LPaintSurface::DrawImage(m_context, picture, image.x.value, image.y.value, image.width.value,
                                 image.height.value, 1.0f);
        LPaintSurface::TransformReset(m_context, m_savedTransform);
        if (clipped)
            LPaintSurface::ClipReset(m_context);
    }
    PImageRelease(picture);
}

void LVectorImageRender<LPaintContext>::SetupTextMeasuringData()
{
    delete m_measuringPainter;
    m_measuringPainter = nullptr;
    LImageFormat format(kLPFB8G8R8A8, 1, 1);
    format.SetDefaultAlignment();
    if (!m_measuringImage.AllocateNewBuffer(format))
        return;
    m_measuringPainter = new (std::nothrow) LImageBufferPainter(m_measuringImage);
}

void LVectorImageRender<LPaintContext>::DrawText(const LVectorImageText& text)
{
    if (!m_measuringPainter)
        SetupTextMeasuringData();
    if (!m_measuringPainter)
        return;
    const bool clipped = SetClip(text);
    m_fillBrush = CreateBrush(text.fill, text.spreadMethod);
    m_strokeBrush = CreateBrush(text.stroke.brush, text.spreadMethod);
    LPaintContext& measuring = m_measuringPainter->GetPaintContext();
    LPaintSurface::SetFont(m_context, text.font);
    LPaintSurface::SetFont(measuring, text.font);
    const float ascent = text.font.GetAscent();
    const LDrawTextFormat format;
    for (const LVectorImageTextSegment& segment : text.segments) {
        LPaintSurface::TransformGet(m_context, m_savedTransform);
        LPaintSurface::Transform(m_context, text.transform);
        float w = 0, h = 0;
        LPaintSurface::MeasureText(measuring, w, h, segment.text, LBoundingBox2T<float>{0, 0, 1000, 1000}, format);
        float x = segment.x;
        if (text.anchor == 1)
            x -= w / 2;
        else if (text.anchor == 2)
            x -= w;
        const float y = h - ascent + segment.y;
        LPaintSurface::TransformTranslate(m_context, x, y);
        LPaintSurface::TransformRotate(m_context, segment.rotation);
        LGuiSolidBrush black(LGuiColorOpaque8(0, 0, 0));
        const LGuiBrush& fill = m_fillBrush ? *m_fillBrush : static_cast<const LGuiBrush&>(black);
        const LBoundingBox2T<float> box{0, -h, w, 0.0001f};
        if (m_strokeBrush)
            LPaintSurface::DrawTextGenericTypographicOutline(m_context, segment.text, box, format, *m_strokeBrush,
                                                             fill, text.stroke.width);
        else
            LPaintSurface::DrawText(m_context, segment.text, box, format, fill);
        LPaintSurface::TransformReset(m_context, m_savedTransform);
    }
    delete m_fillBrush;
    m_fillBrush = nullptr;
    delete m_strokeBrush;
    m_strokeBrush = nullptr;
    if (clipped)
        LPaintSurface::ClipReset(m_context);
}

LProcessResult LVectorImageSaveImageBuffer(LProcessInterface& job, LImageBuffer& buffer, const LVectorImage& image,
                                           const LVectorImageImageBufferSaveData& data)
{
    const int dpi = data.dpi > 0 ? data.dpi : 96;
    float px = image.millimetresPerPixelX, py = image.millimetresPerPixelY;
    if (!(px > 0))
        px = 25.4f / 96.0f;
    if (!(py > 0))
        py = 25.4f / 96.0f;
    const float p = px < py ? px : py;
    // The pixel size asked for, or the document's at this resolution; the
    // raster itself keeps the viewBox's aspect within it.
    double w = data.width, h = data.height;
    // Rounded: a float size of 15.9999 is the document's 16 pixels.
    if (data.width < 1)
        w = std::round(double(image.width * px) / 25.4 * dpi);
    if (data.height < 1)
        h = std::round(double(image.height * py) / 25.4 * dpi);
    if (!std::isfinite(w) || !std::isfinite(h))
        return LProcessResultFailed;
    if (!(w > 0))
        w = 0;
    if (!(h > 0))
        h = 0;
    if (w * h > double(kLVectorImageMaxRenderPixels)) {
        const double k = std::sqrt(double(kLVectorImageMaxRenderPixels) / (w * h));
        w = std::trunc(w * k);
        h = std::trunc(h * k);
    }
    float boxWidth = image.viewBox[2], boxHeight = image.viewBox[3];
    if (std::fabs(boxWidth) <= kRenderEpsilon)
        boxWidth = image.width;
    if (std::fabs(boxHeight) <= kRenderEpsilon)
        boxHeight = image.height;
    if (!(boxWidth > 0) || !(boxHeight > 0))
        return LProcessResultFailed;
    const float rx = image.width / boxWidth, ry = image.height / boxHeight;
    float s = (rx < ry ? rx : ry) * (float(dpi / 25.4) * p);
    if (w > 0 && h > 0) {
        const float nx = float(double(image.width * p) / 25.4 * dpi);
        const float ny = float(double(image.height * p) / 25.4 * dpi);
        const float fx = float(w) / nx, fy = float(h) / ny;
        s *= fx < fy ? fx : fy;
    }
    if (!std::isfinite(s) || !(s >= 0))
        return LProcessResultFailed;
    double rasterWidth = std::round(double(boxWidth * s)), rasterHeight = std::round(double(boxHeight * s));
    // Within the size asked for, which rounding may pass by a pixel.
    if (w > 0 && rasterWidth > w)
        rasterWidth = w;
    if (h > 0 && rasterHeight > h)
        rasterHeight = h;
    if (!std::isfinite(rasterWidth) || !std::isfinite(rasterHeight))
        return LProcessResultFailed;
    const double limit = double(kLVectorImageMaxRenderPixels);
    if (rasterWidth < 1)
        rasterWidth = 1;
    if (rasterHeight < 1)
        rasterHeight = 1;
    // A viewBox far smaller than the document can still ask for more than
    // the limit.
    if (rasterWidth * rasterHeight > limit) {
        const double k = std::sqrt(limit / (rasterWidth * rasterHeight));
        rasterWidth = std::fmax(1, std::trunc(rasterWidth * k));
        rasterHeight = std::fmax(1, std::trunc(rasterHeight * k));
        rasterWidth = std::fmin(rasterWidth, std::floor(limit / rasterHeight));
        rasterHeight = std::fmin(rasterHeight, std::floor(limit / rasterWidth));
    }
    const int width = int(rasterWidth), height = int(rasterHeight);
    LImageBuffer target(LImageFormat(kLPFB8G8R8A8, width, height), true);
    if (!target.IsValid())
        return LProcessResultFailed;
    LImageBufferPainter painter(target);
    LPaintContext& context = painter.GetPaintContext();
    if (!context.graphicsContext)
        return LProcessResultFailed;
    // Smooth edges, as a picture of a document is expected to have.
    PGCSetShouldAntialias(context.graphicsContext, true);
    context.antiAliasing = true;
    LVectorImageRender<LPaintContext> render(image, context, width, height, dpi);
    const LProcessResult result = render.Execute(job);
    if (result != LProcessResultDone)
        return result;
    if (!painter.ConvertContextImagePixelFormat(kLPFB8G8R8A8) || !LImageBufferCopy(target, painter.GetImage()))
        return LProcessResultFailed;
    buffer.Assign(target);
    return LProcessResultDone;
}

int LVectorImageLoadSVGFile(LProcessInterface& job, LImageBuffer& buffer, const char* path, unsigned int waitMs,
                            int width, int height)
{
    LInputStreamFile file;
    if (!path || !file.Open(path, waitMs))
        return 0;
    LVectorImage image;
    // A compressed document (".svgz") is inflated in memory first.
    unsigned char magic[2] = {0, 0};
    const uint64_t size = file.GetBytesLeft64();
    const bool compressed = size >= 2 && file.Read(magic, 2) == 2 && PGzipIsCompressed(magic, 2);
    if (compressed) {
        LSizedArray<unsigned char> packed;
        unsigned char* block = size <= kLSVGMaxDocumentBytes ? packed.SetArrayCapacityLarge(size) : nullptr;
        if (!block)
            return 0;
        block[0] = magic[0];
        block[1] = magic[1];
        if (file.Read(block + 2, size - 2) != size - 2)
            return 0;
        unsigned char* text = nullptr;
        uint64_t length = 0;
        if (!PGzipInflate(block, size, kLSVGMaxDocumentBytes, &text, &length))
            return 0;
        LInputStreamBuffer stream(text, length);
        const LProcessResult read = LVectorImageLoadSVG(job, stream, image, 96, path);
        PGzipFree(text);
        if (read != LProcessResultDone)
            return 0;
    } else {
        file.SeekOffset64(-static_cast<int64_t>(size >= 2 ? 2 : 0));
        if (size < 2 || LVectorImageLoadSVG(job, file, image, 96, path) != LProcessResultDone)
            return 0;
    }
    LImageBuffer rendered;
    LVectorImageImageBufferSaveData box;
    if (width > 0 && height > 0) {
        box.width = width;
        box.height = height;
    }
    if (LVectorImageSaveImageBuffer(job, rendered, image, box) != LProcessResultDone)
        return 0;
    buffer.Assign(rendered);
    return 32;
}
