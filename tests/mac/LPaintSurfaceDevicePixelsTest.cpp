#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "library/images/LImageBuffer.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"

// Lines and images under a scaled transform, pixel for pixel against Cairo
// drawing the same thing on a surface of its own.

namespace {

constexpr int kSide = 64;

using Pixels = std::vector<uint32_t>;

// A view-like target: y flipped so that it runs down, then scaled.
struct Target {
    explicit Target(double scale)
    {
        gc = PGCCreateBitmapContext(nullptr, kSide, kSide, 0);
        PGCSetShouldAntialias(gc, true);
        PGCConcatCTM(gc, PAffineTransformMake(1, 0, 0, -1, 0, kSide));
        context.graphicsContext = gc;
        context.baseTransform = PGCGetCTM(gc);
        PGCScaleCTM(gc, scale, scale);
    }
    ~Target()
    {
        context.graphicsContext = nullptr;
        PGCRelease(gc);
    }
    Pixels Read() const
    {
        PGCFlush(gc);
        Pixels out;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                out.push_back(PGCBitmapContextGetPixel(gc, x, y));
        return out;
    }
    PGC* gc = nullptr;
    LPaintContext context;
};

// Cairo's picture, drawn by the callback on a cleared surface.
template <class Draw>
Pixels CairoPicture(Draw draw)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    Pixels out;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint32_t p;
            std::memcpy(&p, data + y * stride + x * 4, 4);
            out.push_back(p);
        }
    cairo_surface_destroy(surface);
    return out;
}

// The pixels that differ, as (x, y) for a readable failure.
std::vector<std::pair<int, int>> Differences(const Pixels& a, const Pixels& b)
{
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            out.push_back({int(i % kSide), int(i / kSide)});
    return out;
}

// The alpha of each device pixel across the line at its middle, and the
// band of pixels it covers wholly.
struct Band {
    int partial = 0;
    int first = -1, last = -1;
};

Band Across(const Pixels& pixels, bool vertical, int middle)
{
    Band band;
    for (int i = 0; i < kSide; ++i) {
        const uint32_t p = vertical ? pixels[size_t(middle * kSide + i)] : pixels[size_t(i * kSide + middle)];
        const unsigned alpha = p >> 24;
        if (alpha != 0 && alpha != 255)
            ++band.partial;
        if (alpha == 255) {
            if (band.first < 0)
                band.first = i;
            band.last = i;
        }
    }
    return band;
}

} // namespace

TEST(LPaintSurfaceDevicePixels, LinesKeepToWholeDevicePixelsAtEveryScale)
{
    struct Case {
        double scale;
        float width; // 0: the hairline, one base unit
        bool integerForm;
    } cases[] = {
        {1, 1, false},  {2, 1, false},   {3, 1, false},   {2, 0, false},   {1, 2, false},
        {2, 1.5f, false}, {8, 0.125f, false}, {4, 0.25f, false}, {2, 1, true},  {2, 0.5f, true},
        {1, 1, true},
    };
    const LGuiSolidBrush black(LGuiColorAlpha{0, 0, 0, 255});
    for (const Case& c : cases) {
        for (bool vertical : {false, true}) {
            SCOPED_TRACE(testing::Message() << "scale " << c.scale << " width " << c.width
                                            << (c.integerForm ? " integer" : "") << (vertical ? " vertical" : ""));
            // From (1, 3) to (6, 3), or its mirror for the vertical line.
            const int x1 = vertical ? 3 : 1, y1 = vertical ? 1 : 3, x2 = vertical ? 3 : 6, y2 = vertical ? 6 : 3;
            Target target(c.scale);
            if (c.integerForm) {
                LGuiPen pen;
                pen.width = c.width;
                LPaintSurface::SetPen(target.context, pen);
                LPaintSurface::DrawLine(target.context, x1, y1, x2, y2);
            } else {
                LPaintSurface::DrawLine(target.context, float(x1), float(y1), float(x2), float(y2), black, c.width,
                                        nullptr);
            }
            const Pixels ours = target.Read();

            // The band: whole device pixels, as many as the width covers, no
            // further than half a pixel from where the line's centre maps.
            const double deviceWidth = (c.width == 0 ? 1.0 : c.width * c.scale);
            const int covered = std::max(1, int(std::lround(deviceWidth)));
            const Band band = Across(ours, vertical, int(3.5 * c.scale));
            EXPECT_EQ(band.partial, 0);
            EXPECT_EQ(band.last - band.first + 1, covered);
            EXPECT_LE(std::fabs((band.first + band.last + 1) / 2.0 - 3 * c.scale), 0.5);

            // Cairo drawing the same line, moved by half a device pixel when
            // it covers an odd number of them.
            const double shift = covered % 2 ? 0.5 / c.scale : 0.0;
            const Pixels cairo = CairoPicture([&](cairo_t* cr) {
                cairo_scale(cr, c.scale, c.scale);
                cairo_set_line_width(cr, c.width == 0 ? 1 / c.scale : c.width);
                cairo_set_source_rgba(cr, 0, 0, 0, 1);
                cairo_move_to(cr, x1 + shift, y1 + shift);
                cairo_line_to(cr, x2 + shift, y2 + shift);
                cairo_stroke(cr);
            });
            EXPECT_EQ(Differences(ours, cairo), (std::vector<std::pair<int, int>>{}));
        }
    }
}

TEST(LPaintSurfaceDevicePixels, AnImageWithoutTheTransformPutsOneBufferPixelOnOneDevicePixel)
{
    // Top row red then green, bottom row blue then white; opaque.
    LImageBuffer buffer(LImageFormat(kLPFB8G8R8A8, 2, 2), true);
    const unsigned char rows[2][8] = {{0, 0, 255, 255, 0, 255, 0, 255}, {255, 0, 0, 255, 255, 255, 255, 255}};
    std::memcpy(buffer.GetData(), rows[0], 8);
    std::memcpy(buffer.GetData() + buffer.GetWidthBytes(), rows[1], 8);
    const uint32_t words[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        Target target(scale);
        LPaintSurface::DrawImageNoTransform(target.context, buffer, 3, 2);
        // The point still goes through the transform; the size does not.
        const Pixels cairo = CairoPicture([&](cairo_t* cr) {
            cairo_surface_t* image = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(words)), CAIRO_FORMAT_ARGB32, 2, 2, 8);
            cairo_set_source_surface(cr, image, 3 * scale, 2 * scale);
            cairo_paint(cr);
            cairo_surface_destroy(image);
        });
        EXPECT_EQ(Differences(target.Read(), cairo), (std::vector<std::pair<int, int>>{}));
        // The context's transform is as it was.
        const PAffineTransform t = PGCGetCTM(target.gc);
        EXPECT_EQ(t.a, scale);
        EXPECT_EQ(t.d, -scale);
    }
}
