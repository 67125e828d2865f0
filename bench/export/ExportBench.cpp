// Exporting a generated score of 1,000 bars and 10 staves, as print
// shops get it:
//  - the whole score as one PDF document ("KB/page" the file size per
//    page), through the PDF painter, and through the outline of every
//    glyph drawn where it stands, as the painter did before the glyphs
//    became a font of the document;
//  - pages as PNG images at 150 dpi, drawing included ("page" the time
//    per page), through the platform's writer, and the same pixels
//    written by cairo_surface_write_to_png and by libpng at its default
//    settings; the drawing alone for scale.
//
// Goals: the PDF under 2 s in all and under 10 KB per page; a PNG page
// under 30 ms.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPDFWriter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tests/support/EngravingImage.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kExportBenchBars = 1000;
constexpr unsigned kExportBenchStaves = 10;
constexpr unsigned kExportBenchSeed = 5;
// Given both to the PDF writer and to the page matrix, so the drawn scene and the page size it is
// clipped to share one scale.
constexpr unsigned kExportBenchPDFDpi = 150;
constexpr unsigned kExportBenchPNGDpi = 150;
// Pages drawn per PNG iteration, spread over the score.
constexpr unsigned kExportBenchPNGPages = 12;

// The score and the scene built from it, kept as a pair: the page matrices are worked out from the
// score while the drawing starts at the root.
struct ExportBenchScene {
    std::unique_ptr<MVScore> score;
    MVRootSceneNode root;
};

// Builds the scene on the first call and hands the same one to every benchmark after that, as
// building it is not what is measured. A failed glyph load is remembered too: the static then
// holds null, no later call tries again, and each caller has to check for it.
ExportBenchScene* ExportBenchGetScene()
{
    static ExportBenchScene* scene = [] () -> ExportBenchScene* {
        if (!mvtest::LoadGlyphs())
            return nullptr;
        ExportBenchScene* s = new ExportBenchScene;
        s->score = mvtest::MakeGeneratedScore(kExportBenchBars, kExportBenchStaves, kExportBenchSeed);
        s->score->UpdateScene(&s->root);
        // Has to follow UpdateScene, which fills the root these bounds are computed for.
        s->root.UpdateHierarchyBounds();
        return s;
    }();
    return scene;
}

std::string ExportBenchFolder()
{
    static const std::string folder = [] {
        // A writable array and not a string literal, because mkdtemp replaces the X characters in
        // place. If no folder can be made, the files go straight into /tmp.
        char name[] = "/tmp/export-bench-XXXXXX";
        return std::string(mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

// The painter as it was: every glyph's outline drawn where it stands.
class ExportBenchOutlinePainter : public MVPDFPainter {
public:
    using MVPDFPainter::MVPDFPainter;
    // Fills the path directly on the writer's paint context instead of going through the base
    // painter's FillPath. Everything else is inherited, so the two PDF runs differ in this call
    // alone.
    void FillPath(const LGuiColorAlpha& colour, const LGraphicsPath& path) override
    {
        LPaintSurface::FillPath(GetWriter()->GetPaintContext(), LGuiSolidBrush(colour), path);
    }
};

// Painter is built from a writer pointer and a bool, which the outline painter meets through its
// inherited constructors.
template <class Painter>
void ExportBenchPDFRun(benchmark::State& state)
{
    // Fetched ahead of the loop, so the run that happens to build the scene does not count the
    // building in its time.
    ExportBenchScene* scene = ExportBenchGetScene();
    if (!scene) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    MVScore& score = *scene->score;
    const std::string path = ExportBenchFolder() + "/score.pdf";
    off_t bytes = 0;
    for (auto _ : state) {
        // Made inside the loop, so opening, writing and closing the document all count. Each
        // iteration writes to the same path.
        LPDFWriter writer(path.c_str(), score.paperSize, LPaperSizeOrientationPortrait, kExportBenchPDFDpi);
        const LBoundingBox2T<float> clip{0, 0, writer.GetPageWidth(), writer.GetPageHeight()};
        for (uint32_t p = 0; p < score.pageCount; ++p) {
            writer.StartPage();
            Painter painter(&writer, true);
            // The whole scene is drawn for every page; the matrix brings page p into place and the
            // clip bounds what is wanted of it.
            scene->root.Draw(painter, mvtest::EngravingPageMatrix(score, p, kExportBenchPDFDpi), clip);
            writer.EndPage();
        }
        if (!writer.Close()) {
            state.SkipWithError("the PDF file was not written");
            return;
        }
        struct stat info;
        bytes = stat(path.c_str(), &info) == 0 ? info.st_size : 0;
    }
    unlink(path.c_str());
    state.counters["pages"] = score.pageCount;
    // The size comes from the last iteration's file: 512,000 bytes over 100 pages gives 5 KB per
    // page.
    state.counters["KB/page"] = static_cast<double>(bytes) / 1024.0 / score.pageCount;
}

void ExportBenchPDF(benchmark::State& state) { ExportBenchPDFRun<MVPDFPainter>(state); }
void ExportBenchPDFOutlines(benchmark::State& state) { ExportBenchPDFRun<ExportBenchOutlinePainter>(state); }

// The page drawn as render-score draws it.
PImage* ExportBenchDrawPage(ExportBenchScene& scene, uint32_t page)
{
    MVScore& score = *scene.score;
    const int width = mvtest::EngravingPixels(score.pageWidth, kExportBenchPNGDpi);
    const int height = mvtest::EngravingPixels(score.pageHeight, kExportBenchPNGDpi);
    // Declared outside the inner block so that it outlives the painter, which is destroyed before
    // the image is read from the target.
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        MVSurfacePainter surface(mvtest::StartEngravingImage(painter, width, height), true);
        scene.root.Draw(surface, mvtest::EngravingPageMatrix(score, page, kExportBenchPNGDpi),
                        LBoundingBox2T<float>{0, 0, static_cast<float>(width), static_cast<float>(height)});
    }
    // The caller gets a reference of its own and gives it back with PImageRelease.
    return PImageRetain(target.image);
}

// A Cairo surface over a copy of the image's pixels, made outside the
// timing.
cairo_surface_t* ExportBenchCairoCopy(const PImage* image)
{
    const int width = PImageGetWidth(image), height = PImageGetHeight(image);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo asks for a flush before its pixels are touched directly, and for mark_dirty once they
    // have been changed.
    cairo_surface_flush(s);
    // Rows are spaced by the surface's own stride, since Cairo decides the row length.
    PImageCopyPixels(image, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)),
                     static_cast<uint64_t>(cairo_image_surface_get_stride(s)));
    cairo_surface_mark_dirty(s);
    return s;
}

// libpng at its default settings: RGBA rows, unpremultiplied.
bool ExportBenchLibpngDefault(const PImage* image, const char* path)
{
    const int width = PImageGetWidth(image), height = PImageGetHeight(image);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    PImageCopyPixels(image, pixels.data(), static_cast<uint64_t>(width) * 4);
    // One row buffer, reused for every line. Both vectors are made before setjmp, so an error jump
    // passes over no destructor.
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first. An error in a later libpng call jumps back here with a nonzero
    // value, and the struct and the file are released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* from = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = from[x];
            const uint32_t a = p >> 24;
            unsigned char* o = row.data() + static_cast<size_t>(x) * 4;
            for (int c = 0; c < 3; ++c) {
                // Alpha is in the top byte, followed by red, green and blue, so c = 0, 1, 2 shifts
                // by 16, 8 and 0.
                const uint32_t v = p >> (16 - 8 * c) & 0xFF;
                // Undoes the premultiplication, rounding to nearest: v = 64 at a = 128 gives
                // (16320 + 64) / 128 = 128. Opaque pixels keep their value, and a = 0 writes 0
                // instead of dividing by zero.
                o[c] = a ? static_cast<unsigned char>((v * 255 + a / 2) / a) : 0;
            }
            o[3] = static_cast<unsigned char>(a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a write that fails only here is reported as well.
    return std::fclose(file) == 0;
}

// Picks what happens to a drawn page; kNone writes nothing and leaves the drawing alone to be
// timed.
enum class ExportBenchWriter { kNone, kPlatform, kCairo, kLibpng };

void ExportBenchPNGRun(benchmark::State& state, ExportBenchWriter writer)
{
    ExportBenchScene* scene = ExportBenchGetScene();
    if (!scene) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    const uint32_t pages = scene->score->pageCount;
    const std::string path = ExportBenchFolder() + "/page.png";
    off_t bytes = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < kExportBenchPNGPages; ++i) {
            // Spreads the pages evenly: with 100 pages, i = 0, 1, 2, 3 draws 0, 8, 16, 25 and the
            // last is 91. A score of fewer than 12 pages repeats some.
            PImage* image = ExportBenchDrawPage(*scene, i * pages / kExportBenchPNGPages);
            bool ok = image != nullptr;
            if (ok && writer == ExportBenchWriter::kPlatform) {
                ok = PImageWritePNGFile(image, path.c_str());
            } else if (ok && writer == ExportBenchWriter::kCairo) {
                // Only the copy is kept out of the time; the drawing before it and the PNG writing
                // after it count.
                state.PauseTiming();
                cairo_surface_t* copy = ExportBenchCairoCopy(image);
                state.ResumeTiming();
                ok = cairo_surface_write_to_png(copy, path.c_str()) == CAIRO_STATUS_SUCCESS;
                cairo_surface_destroy(copy);
            } else if (ok && writer == ExportBenchWriter::kLibpng) {
                ok = ExportBenchLibpngDefault(image, path.c_str());
            }
            // Released before the check, so the failing path gives up its reference too.
            PImageRelease(image);
            if (!ok) {
                state.SkipWithError("a page was not written");
                return;
            }
        }
        struct stat info;
        // Each page overwrites the one before, so this is the size of the last page. Without a
        // writer it stays 0 and the counter below is left out.
        bytes = writer != ExportBenchWriter::kNone && stat(path.c_str(), &info) == 0 ? info.st_size : 0;
    }
    unlink(path.c_str());
    // Rate and invert together turn the page count into seconds per page: 3 iterations make 36
    // pages, and 0.9 s over them gives 0.025 s.
    state.counters["page"] = benchmark::Counter(static_cast<double>(state.iterations()) * kExportBenchPNGPages,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (bytes)
        state.counters["KB (last page)"] = static_cast<double>(bytes) / 1024.0;
}

void ExportBenchPNG(benchmark::State& state) { ExportBenchPNGRun(state, ExportBenchWriter::kPlatform); }
void ExportBenchPNGCairo(benchmark::State& state) { ExportBenchPNGRun(state, ExportBenchWriter::kCairo); }
void ExportBenchPNGLibpngDefault(benchmark::State& state) { ExportBenchPNGRun(state, ExportBenchWriter::kLibpng); }
void ExportBenchPageDraw(benchmark::State& state) { ExportBenchPNGRun(state, ExportBenchWriter::kNone); }

} // namespace

// The iteration counts are fixed, so the library does not search for a number of repeats on runs
// this long.
BENCHMARK(ExportBenchPDF)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ExportBenchPDFOutlines)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ExportBenchPNG)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ExportBenchPNGCairo)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ExportBenchPNGLibpngDefault)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ExportBenchPageDraw)->Unit(benchmark::kMillisecond)->Iterations(3);
