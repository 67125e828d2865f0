#pragma once

// Draws a vector image into a paint context at a pixel size, and renders
// one into an image buffer.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/graphics/LGraphicsPath.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LVectorImage.h"

class LGuiBrush;
class LImageBufferPainter;
class LPaintContext;

// Renders larger than this many pixels are scaled down to it.
constexpr uint64_t kLVectorImageMaxRenderPixels = 150000000;
// Pictures read from files (with or without a box to draw into) are
// rendered at most this large (48 MB of pixels: an A4 page at 300 dpi)
// and for at most this long: a document of a hundred bytes may ask for
// any size.
constexpr uint64_t kLVectorImageMaxFileRenderPixels = 12000000;
constexpr unsigned kLVectorImageFileRenderMs = 5000;

template <class C>
class LVectorImageRender;

template <>
class LVectorImageRender<LPaintContext> {
public:
    // Prepares drawing the image at width x height pixels: the scale maps
    // the viewBox at its aspect-preserving factor, stretched to the size.
    LVectorImageRender(const LVectorImage& image, LPaintContext& context, int width, int height, int dpi);
    LVectorImageRender(const LVectorImageRender&) = delete;
    LVectorImageRender& operator=(const LVectorImageRender&) = delete;
    ~LVectorImageRender();

    // Applies scale, viewBox origin and the image's transform, then draws
    // every element in order; 1 when the job asks to stop.
    LProcessResult Execute(LProcessInterface& job);

    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }

    void DrawCircle(const LVectorImageCircle& circle);
    void DrawEllipse(const LVectorImageEllipse& ellipse);
    void DrawLine(const LVectorImageLine& line);
    void DrawPolygon(const LVectorImagePolygon& polygon);
    void DrawPolyline(const LVectorImagePolyline& polyline);
    void DrawRect(const LVectorImageRect& rect);
    void DrawPath(const LVectorImagePath& path);
    // Fills and strokes the path with the shape's paints under its
    // transform and clip.
    void DrawGraphicsPath(LGraphicsPath& path, const LVectorImageShape& shape);
    // The picture decoded and drawn into its rectangle; nothing when it
    // does not decode.
    void DrawImage(const LVectorImageImage& image);
    // Each segment on its baseline with its rotation about the start; no
    // fill draws black.
    void DrawText(const LVectorImageText& text);
    // Makes the 1 x 1 picture text is measured on.
    void SetupTextMeasuringData();

    // A new brush for the paint (solid, linear or radial), null for none.
    static LGuiBrush* CreateBrush(const LBrushInfo& info, int32_t spread);
    // The outline of a rectangle: plain, or with circular corners of the
    // larger radius.
    static void BuildRectPath(LGraphicsPath& path, const LVectorImageRect& rect);

private:
    bool SetClip(const LVectorImageElement& element);

    const LVectorImage& m_image;
    LGuiBrush* m_fillBrush = nullptr;
    LGuiBrush* m_strokeBrush = nullptr;
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_originX = 0;
    float m_originY = 0;
    LMatrix<float> m_savedTransform;
    // The transform the render started from: shapes are bounded by the
    // box (0, 0, width, height) of that space.
    LMatrix<float> m_startTransform;
    LPaintContext& m_context;
    int m_width = 0;
    int m_height = 0;
    LImageBuffer m_measuringImage;
    LImageBufferPainter* m_measuringPainter = nullptr;
};

// The pixel size of a render: given, else from the DPI (0: the image's
// own size).
struct LVectorImageImageBufferSaveData {
    int width = 0;
    int height = 0;
    int dpi = 0;
    // The largest raster, and the time the drawing may take (0: no limit;
    // past it the render stops and fails).
    uint64_t maxPixels = kLVectorImageMaxRenderPixels;
    unsigned timeLimitMs = 0;
};

// Renders the image into a new B8G8R8A8 buffer (straight alpha, the
// background transparent), anti-aliased: the viewBox at the largest scale
// that fits the pixel size, so the buffer keeps the viewBox's aspect; 2
// when the size is empty or memory is short, 1 when stopped.
LProcessResult LVectorImageSaveImageBuffer(LProcessInterface& job, LImageBuffer& buffer, const LVectorImage& image,
                                           const LVectorImageImageBufferSaveData& data);

// An SVG file read and rendered at 96 DPI into a B8G8R8A8 buffer:
// the entry for loading images by extension (codec 31). With a width and
// height it is rendered to fit that box instead, whatever size the document
// declares. The bits per pixel (32), 0 on failure; a stop request gives 0
// as well.
int LVectorImageLoadSVGFile(LProcessInterface& job, LImageBuffer& buffer, const char* path, unsigned int waitMs,
                            int width = 0, int height = 0);
