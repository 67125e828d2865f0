// Draws the paint surface's test card into a PNG file, or through the PDF
// writer into a two-page A4 PDF file at 72 dpi (page 1 the card as in the
// PNG, page 2 the card at one and a half times its size):
//   paint-card OUTPUT.png
//   paint-card --pdf OUTPUT.pdf
//   paint-card --help
// Every non-text drawing operation appears once, so that a change in any
// of them shows against the committed reference picture.

#include <cstdio>
#include <cstring>

#include "mac/drawing/LPDFWriter.h"
#include "tools/paint-card/PaintCard.h"

namespace {

int PaintCardWritePDF(const char* path)
{
    LPDFWriter writer(path, 5, LPaperSizeOrientationPortrait, 72);
    LPaintContext& ctx = writer.GetPaintContext();
    if (!ctx.graphicsContext) {
        std::fprintf(stderr, "paint-card: cannot create %s\n", path);
        return 1;
    }
    writer.StartPage();
    PaintCardDraw(ctx);
    writer.EndPage();
    writer.StartPage();
    LPaintSurface::TransformScale(ctx, 1.5f, 1.5f);
    PaintCardDraw(ctx);
    writer.EndPage();
    if (!writer.Close()) {
        std::fprintf(stderr, "paint-card: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

} // namespace

const char kPaintCardUsage[] = "usage: paint-card OUTPUT.png\n       paint-card --pdf OUTPUT.pdf\n";

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kPaintCardUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--pdf") == 0)
        return PaintCardWritePDF(argv[2]);
    if (argc != 2) {
        std::fputs(kPaintCardUsage, stderr);
        return 2;
    }
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        painter.CreateContext(kPaintCardWidth, kPaintCardHeight);
        PaintCardDraw(painter.GetPaintContext());
    }
    if (!PImageWritePNGFile(target.image, argv[1])) {
        std::fprintf(stderr, "paint-card: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
