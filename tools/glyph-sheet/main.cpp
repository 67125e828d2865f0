// Draws every glyph of the glyph store into one PNG contact sheet:
//
//   glyph-sheet PATHS_FOLDER OUTPUT.png [FIRST COUNT]
//   glyph-sheet --help
//
// With FIRST and COUNT only those slots are drawn (COUNT 0: only the
// composed marks), for a closer look.
// Each cell shows one glyph slot in the frame its node draws it in: a
// five-line stave from y = 0 (top line) to y = 1 in grey, the glyph's
// origin as a red cross, its stored bounds in blue, and the slot number in
// the store's own digits. A last row shows composed marks (a flagged note,
// a key signature, a time signature, a trill, arpeggio, glissando and
// vibrato waves) to check how the pieces join.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/layout/MVPathManager.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"

namespace {

const int kColumns = 8;
const float kCell = 230;  // pixels per cell
// Pixels per stave height; the composed marks alone are drawn larger.
float kScale = 64;
const float kOriginX = 95;
const float kOriginY = 90;

const LGuiColorRef kInk(0, 0, 0);
const LGuiColorRef kOrigin(0xE000, 0, 0);
const LGuiColorRef kBounds(0x3000, 0x6000, 0xFF00);
const LGuiColorRef kLabel(0x4000, 0x4000, 0x4000);

// Moves the drawing to (x, y) pixels at kScale pixels per stave height.
void GlyphSheetPlace(LPaintContext& ctx, float x, float y, float scale = kScale)
{
    LPaintSurface::TransformReset(ctx);
    LPaintSurface::TransformTranslate(ctx, x, y);
    LPaintSurface::TransformScale(ctx, scale, scale);
}

// Five grey lines from y down, leaving out those outside [low, high).
void GlyphSheetStave(LPaintContext& ctx, float x, float y, float width, float low = -1e9f, float high = 1e9f)
{
    LPaintSurface::TransformReset(ctx);
    for (int i = 0; i < 5; ++i) {
        const float line = y + i * kScale / 4;
        if (line >= low && line < high)
            LPaintSurface::FillRect(ctx, LGuiSolidBrush(LGuiColorAlpha{0xC000, 0xC000, 0xC000, 255}), x,
                                    line - 0.5f, width, 1);
    }
}

void GlyphSheetFill(LPaintContext& ctx, const LGraphicsPath& path, LGuiColorRef colour)
{
    LPaintSurface::FillPath(ctx, colour, path);
}

void GlyphSheetNumber(LPaintContext& ctx, const MVPathManager& store, uint32_t n, float x, float y)
{
    GlyphSheetPlace(ctx, x, y, 28);
    const std::string digits = std::to_string(n);
    for (char c : digits) {
        const MVPathManager::Path& digit = store.GetPath(7 + static_cast<uint32_t>(c - '0'));
        GlyphSheetFill(ctx, digit, kLabel);
        LPaintSurface::TransformTranslate(ctx, digit.bounds.right + 0.04f, 0);
    }
}

// Where a slot's origin lies on the stave its node draws it on (stave
// heights below the top line), so that each cell shows the glyph in place.
float GlyphSheetOriginOnStave(uint32_t slot)
{
    switch (slot) {
    case 0: case 3: return 0.75f;           // the G line
    case 1: return 0.25f;                   // the F line
    case 2: case 6: return 0.5f;            // the middle line
    default: break;
    }
    if ((slot >= 21 && slot <= 23) || (slot >= 96 && slot <= 115) || (slot >= 35 && slot <= 39))
        return 0.5f;                        // a head or accidental on the middle line
    if (slot >= 40 && slot <= 50)
        return -0.35f;                      // above the stave
    if ((slot >= 51 && slot <= 69) || (slot >= 93 && slot <= 95))
        return 1.8f;                        // below it
    if ((slot >= 70 && slot <= 84) || (slot >= 89 && slot <= 92) || slot == 116 || (slot >= 117 && slot <= 131))
        return -0.45f;
    if (slot >= 132)
        return 0.5f;
    return 0;
}

void GlyphSheetCell(LPaintContext& ctx, MVPathManager& store, uint32_t slot, float cx, float cy)
{
    GlyphSheetStave(ctx, cx + 10, cy + kOriginY - GlyphSheetOriginOnStave(slot) * kScale, kCell - 20, cy + 4,
                    cy + kCell - 36);
    const MVPathManager::Path& glyph = store.GetPath(slot);
    GlyphSheetPlace(ctx, cx + kOriginX, cy + kOriginY);
    GlyphSheetFill(ctx, glyph, kInk);
    // The stored bounds as a thin frame.
    const LBoundingBox2T<float> b = glyph.bounds;
    if (!b.IsEmpty()) {
        LGraphicsPath frame;
        const float t = 1.0f / kScale;
        frame.AddRectangle(b.left - t, b.top - t, b.GetWidth() + 2 * t, t);
        frame.AddRectangle(b.left - t, b.bottom, b.GetWidth() + 2 * t, t);
        frame.AddRectangle(b.left - t, b.top, t, b.GetHeight());
        frame.AddRectangle(b.right, b.top, t, b.GetHeight());
        GlyphSheetFill(ctx, frame, kBounds);
    }
    LGraphicsPath cross;
    cross.AddRectangle(-0.12f, -0.008f, 0.24f, 0.016f);
    cross.AddRectangle(-0.008f, -0.12f, 0.016f, 0.24f);
    GlyphSheetFill(ctx, cross, kOrigin);
    GlyphSheetNumber(ctx, store, slot, cx + 8, cy + kCell - 22);
}

// Marks built from several glyphs the way their nodes draw them.
void GlyphSheetComposites(LPaintContext& ctx, MVPathManager& store, float top, float width)
{
    GlyphSheetStave(ctx, 10, top + kOriginY, width - 20);
    GlyphSheetStave(ctx, 10, top + kOriginY + 2.6f * kScale, width - 20);
    float x = 40;
    auto at = [&](float dx, float dy) { GlyphSheetPlace(ctx, x + dx * kScale, top + kOriginY + dy * kScale); };

    // Treble clef, two sharps, 12/8.
    at(0, 0.75f);
    GlyphSheetFill(ctx, store.GetPath(0), kInk);
    const float sharpW = store.GetPath(35).bounds.GetWidth();
    const float sharpY[2] = {0.0f, 0.375f};
    for (int i = 0; i < 2; ++i) {
        at(0.9f + i * sharpW, sharpY[i]);
        GlyphSheetFill(ctx, store.GetPath(35), kInk);
    }
    at(1.6f, 0);
    GlyphSheetFill(ctx, store.CheckNumberPath(12), kInk);
    at(1.6f + (store.CheckNumberPath(12).bounds.GetWidth() - store.CheckNumberPath(8).bounds.GetWidth()) / 2, 0.5f);
    GlyphSheetFill(ctx, store.CheckNumberPath(8), kInk);
    x += 2.4f * kScale;

    // A thirty-second note with its stem up and its flags (the stacked
    // flag for all but the last), and a dotted quarter rest.
    const float headY = 0.75f;
    const int flags = 3;
    const float stemLength = 0.875f + (flags - 1) * 0.14875f;
    at(0, headY);
    GlyphSheetFill(ctx, store.GetPath(23), kInk);
    at(0.1425f, headY - stemLength);
    LGraphicsPath stem;
    stem.AddRectangle(0, 0, 0.02f, stemLength - 0.05f);
    GlyphSheetFill(ctx, stem, kInk);
    for (int i = 0; i < flags; ++i) {
        GlyphSheetPlace(ctx, x + 0.1625f * kScale, top + kOriginY + (headY - stemLength + i * 0.14875f) * kScale,
                        0.7f * kScale);
        GlyphSheetFill(ctx, store.GetPath(i + 1 < flags ? 34 : 33), kInk);
    }
    at(1.0f, 0);
    GlyphSheetFill(ctx, store.GetPath(28), kInk);
    LGraphicsPath dot;
    dot.AddCircle(0.35f, 0.375f, 1.0f / 24);
    GlyphSheetFill(ctx, dot, kInk);
    x += 1.8f * kScale;

    // A trill with its wave.
    at(0, -0.375f);
    GlyphSheetFill(ctx, store.GetPath(80), kInk);
    for (int i = 0; i < 4; ++i) {
        at(0.375f + 0.225f * i, -0.375f);
        GlyphSheetFill(ctx, store.GetPath(79), kInk);
    }
    // Vibrato, drawn from the bottom-left of its bounds every 0.22.
    for (int i = 0; i < 5; ++i) {
        at(i * 0.22f + store.GetPath(116).bounds.left, 1.6f + store.GetPath(116).bounds.bottom);
        GlyphSheetFill(ctx, store.GetPath(116), kInk);
    }
    // A glissando wave, every 0.25 along the line.
    for (int i = 0; i < 5; ++i) {
        at(0.125f + 0.25f * i, 2.1f);
        GlyphSheetFill(ctx, store.GetPath(133), kInk);
    }
    x += 1.6f * kScale;

    // An arpeggio of four waves beside a chord.
    for (int i = 0; i < 4; ++i) {
        at(0, 0.125f + 0.25f * i);
        GlyphSheetFill(ctx, store.GetPath(132), kInk);
    }
    for (int i = 0; i < 3; ++i) {
        at(0.5f, 0.25f + 0.25f * i);
        GlyphSheetFill(ctx, store.GetPath(23), kInk);
    }
    x += 1.2f * kScale;

    // Tremolo strokes on a stem, stacked every 0.1875.
    at(0.1525f - 0.01f, 0.875f - 0.875f);
    LGraphicsPath stem2;
    stem2.AddRectangle(0, 0, 0.02f, 0.875f);
    GlyphSheetFill(ctx, stem2, kInk);
    at(0, 0.875f);
    GlyphSheetFill(ctx, store.GetPath(23), kInk);
    for (int i = 0; i < 3; ++i) {
        at(0.1525f, 0.2f + 0.1875f * i);
        GlyphSheetFill(ctx, store.GetPath(134), kInk);
    }
    x += 1.0f * kScale;

    // Pedal mark and release, octave mark label, dynamics on the lower
    // stave's anchor line.
    at(0, 2.6f + 1.9f);
    GlyphSheetFill(ctx, store.GetPath(93), kInk);
    at(1.0f, 2.6f + 1.9f);
    GlyphSheetFill(ctx, store.GetPath(95), kInk);
    at(0, 2.6f - 0.1f);
    GlyphSheetFill(ctx, store.GetPath(89), kInk);
    at(0, 1.7f);
    GlyphSheetFill(ctx, store.GetPath(55), kInk);
    at(1.2f, 1.7f);
    GlyphSheetFill(ctx, store.GetPath(67), kInk);
}

} // namespace

int main(int argc, char** argv)
{
    static const char kUsage[] = "usage: glyph-sheet PATHS_FOLDER OUTPUT.png [FIRST COUNT]\n";
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc != 3 && argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    MVPathManager store;
    LStringLongTemplate<char> report;
    if (!store.LoadFromFolder(argv[1], report))
        std::fprintf(stderr, "%s\n", report.GetString());

    uint32_t first = 0, count = MVPathManager::kPathCount;
    bool composites = true;
    if (argc == 5) {
        first = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
        count = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
        if (first >= MVPathManager::kPathCount)
            first = MVPathManager::kPathCount - 1;
        if (count > MVPathManager::kPathCount - first)
            count = MVPathManager::kPathCount - first;
        composites = count == 0;
        if (composites)
            kScale = 128;
    }
    const int rows = static_cast<int>((count + kColumns - 1) / kColumns);
    const int width = static_cast<int>(kColumns * kCell);
    const int compositeHeight = composites ? static_cast<int>(5.6f * kScale) : 0;
    const int height = static_cast<int>(rows * kCell) + compositeHeight;
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        painter.CreateContext(width, height);
        LPaintContext& ctx = painter.GetPaintContext();
        PGCSetShouldAntialias(ctx.graphicsContext, true);
        ctx.antiAliasing = true;
        LPaintSurface::Clear(ctx, LGuiColorAlpha{0xFF00, 0xFF00, 0xFF00, 255});
        for (uint32_t i = 0; i < count; ++i)
            GlyphSheetCell(ctx, store, first + i, static_cast<float>(i % kColumns) * kCell,
                           static_cast<float>(i / kColumns) * kCell);
        if (composites)
            GlyphSheetComposites(ctx, store, static_cast<float>(rows) * kCell, static_cast<float>(width));
    }
    if (!target.image || !PImageWritePNGFile(target.image, argv[2])) {
        std::fprintf(stderr, "glyph-sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
