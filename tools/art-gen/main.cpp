// Draws the numbered image resources of the window chrome into a resource
// folder's "png" subfolder:
//   art-gen RESOURCES_FOLDER
//   art-gen --help
// 326 to 330 are the caption toolbar's Undo, Redo, Save, Open and New
// buttons (32 x 32, drawn at 16 points on a 2x screen), 357 the logo of the
// empty-window background, 358 its QR code and 787 its product picture.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "library/core/LFontAttributes.h"
#include "mac/LImagePainter.h"
#include "mac/LPaintContext.h"
#include "mac/LPaintSurface.h"
#include "platform/PGC.h"
#include "platform/PImage.h"
#include "tools/art-gen/QRCode.h"

namespace {

// What the QR code of the background art opens: the program's own scheme.
const char kArtQRTarget[] = "duveziz:mobile";

// A colour with its components from 0 to 1.
struct Ink {
    double r, g, b, a;
};
constexpr Ink kDark{0.22, 0.24, 0.28, 1};
constexpr Ink kWhite{1, 1, 1, 1};

// Fills the path the caller has just laid. The drawings below lay a path anew for each Fill or
// Stroke, even where the outline is the same.
void Fill(PGC* gc, Ink ink)
{
    PGCSetFillColor(gc, ink.r, ink.g, ink.b, ink.a);
    PGCFillPath(gc);
}

// Sets colour, width and cap on each call, so no line depends on what an earlier one left in the
// context.
void Stroke(PGC* gc, Ink ink, double width)
{
    PGCSetStrokeColor(gc, ink.r, ink.g, ink.b, ink.a);
    PGCSetLineWidth(gc, width);
    PGCSetLineCap(gc, PLineCap::Round);
    PGCStrokePath(gc);
}

// Starts a new path, moves to the first point, draws lines to the others and closes the outline;
// the last point need not repeat the first.
void Polygon(PGC* gc, std::initializer_list<PPoint> points)
{
    PGCBeginPath(gc);
    bool first = true;
    for (PPoint p : points) {
        if (first)
            PGCMoveToPoint(gc, p.x, p.y);
        else
            PGCAddLineToPoint(gc, p.x, p.y);
        first = false;
    }
    PGCClosePath(gc);
}

// One picture: drawn by the function into a transparent canvas, then
// written as folder/png/N.png.
template <class F>
bool Picture(const std::string& folder, int number, int width, int height, F draw)
{
    // The target outlives the painter: the inner scope ends the painter before target.image is
    // read for writing. Don't move the write into that scope.
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        painter.CreateContext(width, height);
        LPaintContext& context = painter.GetPaintContext();
        if (!context.graphicsContext)
            return false;
        PGCSetShouldAntialias(context.graphicsContext, true);
        draw(context, context.graphicsContext);
    }
    const std::string path = folder + "/png/" + std::to_string(number) + ".png";
    if (!target.image || !PImageWritePNGFile(target.image, path.c_str())) {
        std::fprintf(stderr, "art-gen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A curved arrow from the lower right round to the left, its head at the
// left end; mirrored for Redo.
void DrawTurnArrow(PGC* gc, bool mirrored)
{
    // Reflects x in the 32-point canvas, so the head's tip at 4 lies at 28 for Redo; y stays as it
    // is.
    auto X = [mirrored](double x) { return mirrored ? 32 - x : x; };
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, X(26), 26);
    // The shaft ends at (11, 11), inside the triangle of the head drawn next, which hides its
    // round end.
    PGCAddCurveToPoint(gc, X(27), 14, X(20), 9, X(11), 11);
    Stroke(gc, kDark, 3);
    Polygon(gc, {PPointMake(X(4), 12), PPointMake(X(13), 4.5), PPointMake(X(14), 17.5)});
    Fill(gc, kDark);
}

// y grows downward. The white page comes first, then its outline over the fill, then the fold,
// whose two lines meet the ends of the cut corner at (19, 3) and (26, 10).
void DrawNew(PGC* gc)
{
    Polygon(gc, {PPointMake(7, 3), PPointMake(19, 3), PPointMake(26, 10), PPointMake(26, 29), PPointMake(7, 29)});
    Fill(gc, kWhite);
    Polygon(gc, {PPointMake(7, 3), PPointMake(19, 3), PPointMake(26, 10), PPointMake(26, 29), PPointMake(7, 29)});
    Stroke(gc, kDark, 2);
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, 19, 3);
    PGCAddLineToPoint(gc, 19, 10);
    PGCAddLineToPoint(gc, 26, 10);
    Stroke(gc, kDark, 2);
}

// Back, front flap, then the outline of the back once more. Stroked last, that line stays visible
// across the flap, which leans out to x = 30 past the back's edge at 27 and has no outline of its
// own.
void DrawOpen(PGC* gc)
{
    constexpr Ink back{0.85, 0.62, 0.18, 1}, front{0.98, 0.78, 0.32, 1};
    Polygon(gc, {PPointMake(3, 7), PPointMake(12, 7), PPointMake(15, 10), PPointMake(27, 10), PPointMake(27, 27),
                 PPointMake(3, 27)});
    Fill(gc, back);
    Polygon(gc, {PPointMake(7, 14), PPointMake(30, 14), PPointMake(26, 27), PPointMake(3, 27)});
    Fill(gc, front);
    Polygon(gc, {PPointMake(3, 7), PPointMake(12, 7), PPointMake(15, 10), PPointMake(27, 10), PPointMake(27, 27),
                 PPointMake(3, 27)});
    Stroke(gc, kDark, 1.5);
}

// Painted from the bottom layer up: blue body, white shutter, blue slot in the shutter, pale
// label. The label ends at 17 + 11 = 28, flush with the body's lower edge at 4 + 24.
void DrawSave(PGC* gc)
{
    constexpr Ink blue{0.2, 0.42, 0.75, 1};
    PGCBeginPath(gc);
    PGCAddRoundedRect(gc, PRectMake(4, 4, 24, 24), 3);
    Fill(gc, blue);
    PGCBeginPath(gc);
    PGCAddRect(gc, PRectMake(9, 4, 14, 9));
    Fill(gc, kWhite);
    PGCBeginPath(gc);
    PGCAddRect(gc, PRectMake(18, 5.5, 3, 6));
    Fill(gc, blue);
    PGCBeginPath(gc);
    PGCAddRect(gc, PRectMake(8, 17, 16, 11));
    Fill(gc, Ink{0.9, 0.93, 0.98, 1});
}

// An eighth note: a tilted head, a stem and a flag.
void DrawNote(PGC* gc, double x, double y, double scale, Ink ink)
{
    // The origin moves to the centre of the head, so x and y place the head and scale sizes stem
    // and flag with it. At scale 0.32 the stem rises 62 x 0.32, about 20 points, above that
    // centre.
    PGCSaveGState(gc);
    PGCTranslateCTM(gc, x, y);
    PGCScaleCTM(gc, scale, scale);
    // The inner save keeps the tilt to the head; without the restore after it the stem and flag
    // would lean too.
    PGCSaveGState(gc);
    PGCRotateCTM(gc, -0.35);
    PGCBeginPath(gc);
    PGCAddEllipseInRect(gc, PRectMake(-13, -9, 26, 18));
    Fill(gc, ink);
    PGCRestoreGState(gc);
    PGCBeginPath(gc);
    PGCAddRect(gc, PRectMake(9.5, -62, 3.5, 60));
    Fill(gc, ink);
    PGCBeginPath(gc);
    // The flag leaves the stem's right edge, 9.5 + 3.5 = 13, at its top and returns to it at -44,
    // which makes it a closed shape to fill.
    PGCMoveToPoint(gc, 13, -62);
    PGCAddCurveToPoint(gc, 16, -46, 34, -40, 28, -18);
    PGCAddCurveToPoint(gc, 30, -36, 20, -42, 13, -44);
    PGCClosePath(gc);
    Fill(gc, ink);
    PGCRestoreGState(gc);
}

void DrawLogo(LPaintContext& context, PGC* gc)
{
    // The flag's control points reach 34 to the right at most, so the note stays left of 34 + 34 =
    // 68 and clear of the text at 72. Note and text are nearly white on a transparent canvas, so
    // they need a dark background to show.
    DrawNote(gc, 34, 78, 1.0, Ink{0.98, 0.98, 0.98, 1});
    context.SetFont(LFontAttributes("DejaVu Sans", 36, LFontAttributes::kUnitContext, 1));
    context.textColour = LGuiColorAlpha{0xFA00, 0xFA00, 0xFA00, 255};
    LPaintSurface::_DrawText(context, "Duveziz", 72, 30, 180, 60, kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone,
                             kTextTrimmingNone, true);
}

void DrawProduct(PGC* gc)
{
    // The body leaves 4 points free on all sides of the 120 x 200 canvas, and the button's centre,
    // 52 + 8 = 60, is the middle of its width.
    PGCBeginPath(gc);
    PGCAddRoundedRect(gc, PRectMake(4, 4, 112, 192), 18);
    Fill(gc, Ink{0.12, 0.13, 0.16, 1});
    PGCBeginPath(gc);
    PGCAddRect(gc, PRectMake(12, 26, 96, 144));
    Fill(gc, kWhite);
    PGCBeginPath(gc);
    PGCAddEllipseInRect(gc, PRectMake(52, 176, 16, 16));
    Stroke(gc, Ink{0.5, 0.5, 0.55, 1}, 2);
    // Two staves with a few notes on the screen.
    for (double top : {48.0, 110.0}) {
        for (int line = 0; line < 5; ++line) {
            PGCBeginPath(gc);
            PGCMoveToPoint(gc, 18, top + 7 * line);
            PGCAddLineToPoint(gc, 102, top + 7 * line);
            Stroke(gc, kDark, 1);
        }
        // Heights in line gaps below the top line: 2 is on the middle line, 3.5 in the lowest
        // space, at 48 + 24.5 = 72.5 in the upper stave.
        const double steps[] = {3.5, 2, 1.5, 3};
        for (int i = 0; i < 4; ++i)
            DrawNote(gc, 34 + 18 * i, top + 7 * steps[i], 0.32, kDark);
    }
}

// Paints the whole square white, quiet border included, then one black square for each set module.
// The grid is indexed by row, then column, and must be square. Whole-number scale and offsets keep
// the module edges on pixel boundaries.
void DrawQRCode(PGC* gc, const std::vector<std::vector<bool>>& modules, int scale, int quiet)
{
    const int size = int(modules.size());
    PGCSetFillColor(gc, 1, 1, 1, 1);
    PGCFillRect(gc, PRectMake(0, 0, (size + 2 * quiet) * scale, (size + 2 * quiet) * scale));
    PGCSetFillColor(gc, 0, 0, 0, 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (modules[y][x])
                PGCFillRect(gc, PRectMake((x + quiet) * scale, (y + quiet) * scale, scale, scale));
}

} // namespace

const char kArtGenUsage[] = "usage: art-gen RESOURCES_FOLDER\n";

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kArtGenUsage, stdout);
        // The flush brings out a failed write to stdout, which then becomes the exit status.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc != 2) {
        std::fputs(kArtGenUsage, stderr);
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    // The form with an error code doesn't throw, and a folder that already exists is not an error.
    std::filesystem::create_directories(folder + "/png", error);
    if (error) {
        std::fprintf(stderr, "art-gen: cannot make %s/png\n", folder.c_str());
        return 1;
    }
    const auto modules = QRCodeEncodeVersion2L(kArtQRTarget);
    constexpr int kQRScale = 5, kQRQuiet = 4;
    // Four modules of quiet border on each side: with the 25 modules of a version 2 code the
    // picture is (25 + 8) x 5 = 165 pixels wide.
    const int qrSide = (int(modules.size()) + 2 * kQRQuiet) * kQRScale;
    // The chain stops at the first picture that fails, so the later ones aren't drawn and the exit
    // status is 1. Pictures already written stay.
    bool ok = Picture(folder, 326, 32, 32, [](LPaintContext&, PGC* gc) { DrawTurnArrow(gc, false); }) &&
              Picture(folder, 327, 32, 32, [](LPaintContext&, PGC* gc) { DrawTurnArrow(gc, true); }) &&
              Picture(folder, 328, 32, 32, [](LPaintContext&, PGC* gc) { DrawSave(gc); }) &&
              Picture(folder, 329, 32, 32, [](LPaintContext&, PGC* gc) { DrawOpen(gc); }) &&
              Picture(folder, 330, 32, 32, [](LPaintContext&, PGC* gc) { DrawNew(gc); }) &&
              Picture(folder, 357, 260, 100, [](LPaintContext& context, PGC* gc) { DrawLogo(context, gc); }) &&
              Picture(folder, 358, qrSide, qrSide,
                      [&](LPaintContext&, PGC* gc) { DrawQRCode(gc, modules, kQRScale, kQRQuiet); }) &&
              Picture(folder, 787, 120, 200, [](LPaintContext&, PGC* gc) { DrawProduct(gc); });
    return ok ? 0 : 1;
}
