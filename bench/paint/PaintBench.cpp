// Fills and strokes 10,000 glyph-like paths on a 2000 x 2000 image through
// the paint surface, beside the same drawing made with Cairo directly.
// Goal: the surface within 1.2 x of the direct drawing.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"

namespace {

// Times the same 10,000 shapes painted in two ways, by the paint surface and by bare Cairo calls.
// Both cases take the shapes from one generator, make their image and context ahead of the timed
// loop, then fill and stroke shape after shape and flush once per pass. The surface case also
// builds its path objects ahead, while the Cairo case issues its path calls inside the loop. Equal
// shapes, colours and line width keep the two times comparable, so a change to one drawing has to
// be made in the other too.
constexpr int kPaintBenchSide = 2000;
constexpr int kPaintBenchPaths = 10000;

// One shape: a notehead-like ellipse of four cubics and a stem of lines.
struct PaintBenchShape {
    float cx, cy, rx, ry;
};

std::vector<PaintBenchShape> PaintBenchShapes()
{
    std::vector<PaintBenchShape> shapes;
    // The fixed seed makes each call return the same shapes, so both cases draw one picture.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The unsigned product wraps modulo 2^32; its upper 24 bits over 2^24 give a float from 0
        // up to, but not including, 1.
        return (seed >> 8) / 16777216.0f;
    };
    // Centres fall within 20 to 1980 across and 40 to 1960 down, so a stem rising 30 above its
    // centre stays inside the image.
    for (int i = 0; i < kPaintBenchPaths; ++i)
        shapes.push_back({20 + next() * (kPaintBenchSide - 40), 40 + next() * (kPaintBenchSide - 80),
                          4 + next() * 8, 3 + next() * 5});
    return shapes;
}

void PaintBenchBuild(LGraphicsPath& path, const PaintBenchShape& s)
{
    path.AddEllipse(s.cx, s.cy, s.rx, s.ry);
    path.AddRectangle(s.cx + s.rx - 1, s.cy - 30, 1.5f, 30);
}

void PaintBenchCairoShape(cairo_t* cr, const PaintBenchShape& s)
{
    // Handles of this fraction of the radius make one cubic follow a quarter of an ellipse
    // closely: for a radius of 10 they are about 5.52 long.
    const double k = 0.5522848;
    const double cx = s.cx, cy = s.cy, rx = s.rx, ry = s.ry;
    cairo_move_to(cr, cx, cy - ry);
    cairo_curve_to(cr, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    cairo_curve_to(cr, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    cairo_curve_to(cr, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    cairo_curve_to(cr, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    cairo_close_path(cr);
    const double left = cx + rx - 1, top = cy - 30;
    cairo_move_to(cr, left, top);
    cairo_line_to(cr, left + 1.5, top);
    cairo_line_to(cr, left + 1.5, top + 30);
    cairo_line_to(cr, left, top + 30);
    cairo_close_path(cr);
}

void BM_PaintSurfaceFillAndStroke(benchmark::State& state)
{
    const bool antialias = state.range(0) != 0;
    const std::vector<PaintBenchShape> shapes = PaintBenchShapes();
    std::vector<LGraphicsPath> paths(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        PaintBenchBuild(paths[i], shapes[i]);
        paths[i].GetCGPath();  // built once, as glyph paths are
    }
    LImagePainter painter(nullptr);
    painter.CreateContext(kPaintBenchSide, kPaintBenchSide);
    LPaintContext& ctx = painter.GetPaintContext();
    PGCSetShouldAntialias(ctx.graphicsContext, antialias);
    const LGuiColorRef fill(0x2000, 0x2000, 0x6000);
    const LGuiSolidBrush ink(LGuiColorAlpha{0xC000, 0, 0, 255});
    for (auto _ : state) {
        for (const LGraphicsPath& path : paths) {
            LPaintSurface::FillPath(ctx, fill, path);
            LPaintSurface::DrawPath(ctx, ink, path, 1.0f, nullptr);
        }
        PGCFlush(ctx.graphicsContext);
    }
    state.SetItemsProcessed(state.iterations() * kPaintBenchPaths);
}

void BM_CairoDirectFillAndStroke(benchmark::State& state)
{
    const bool antialias = state.range(0) != 0;
    const std::vector<PaintBenchShape> shapes = PaintBenchShapes();
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPaintBenchSide, kPaintBenchSide);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    for (auto _ : state) {
        for (const PaintBenchShape& s : shapes) {
            PaintBenchCairoShape(cr, s);
            cairo_set_source_rgba(cr, 0x20 / 255.0, 0x20 / 255.0, 0x60 / 255.0, 1);
            // Keeps the path for the stroke below, which then clears it; otherwise the next shape
            // would be added to this one.
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0xC0 / 255.0, 0, 0, 1);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
    }
    state.SetItemsProcessed(state.iterations() * kPaintBenchPaths);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(BM_PaintSurfaceFillAndStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoDirectFillAndStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
