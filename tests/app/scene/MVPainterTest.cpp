/*
 * Checks that drawing through the surface painter and through the PDF painter gives the same
 * picture. A drawing is passed as a function, run once onto a white bitmap and once into a PDF
 * whose page is turned into pixels, and one list of probe points is applied to both results.
 * Further tests cover painters without a target, the graphics state left behind by translucent
 * text, and how glyph outlines are stored in a PDF. Wherever a PDF is read back, its writer has
 * been closed or destroyed first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "app/layout/MVPathManager.h"
#include "app/scene/MVPainter.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGraphicsPath.h"
#include "library/images/LImageBuffer.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPDFWriter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"

namespace {

// Pixels are compared as packed values with alpha in the top byte, followed by red, green and
// blue.
constexpr uint32_t kMVPainterTestRed = 0xFFFF0000;
constexpr uint32_t kMVPainterTestWhite = 0xFFFFFFFF;
// Colour channels hold their value in the upper byte, up to 0xFF00, while alpha runs to 255; this
// is the same opaque red as the pixel constant.
const LGuiColorAlpha kMVPainterTestRedColour{0xFF00, 0, 0, 255};
// Bitmap and rasterised page share this size, so a probe means the same place in both. Coordinates
// have to stay below it.
constexpr int kMVPainterTestSize = 100;

using MVPainterTestDraw = std::function<void(MVPainter&)>;

// The picture drawn through a surface painter on a white image.
PImage* MVPainterTestOnSurface(const MVPainterTestDraw& draw)
{
    // The target is declared outside the block, so it outlives the painter, which is destroyed
    // before the image is read.
    LImagePainterImageTarget target;
    {
        LImagePainter image(&target);
        image.CreateContext(kMVPainterTestSize, kMVPainterTestSize);
        LPaintContext& context = image.GetPaintContext();
        // White is laid down first because the probes take white to mean that nothing was drawn.
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0xFF00, 0xFF00, 255}), 0, 0,
                                kMVPainterTestSize, kMVPainterTestSize);
        MVSurfacePainter painter(&context, true, false);
        draw(painter);
    }
    // The image passes to the caller, who has to release it; clearing the field leaves the target
    // without a hold on it.
    PImage* image = target.image;
    target.image = nullptr;
    return image;
}

// The first page drawn through a PDF painter, rasterised at one pixel per
// drawing unit.
PImage* MVPainterTestOnPDF(const MVPainterTestDraw& draw)
{
    testsupport::ScratchFolder folder("mv-painter-");
    const std::string pdf = folder / "page.pdf";
    {
        LPDFWriter writer(pdf.c_str(), 5, LPaperSizeOrientationPortrait, 72);
        // Without a graphics context there is no page to draw on; the null result is reported by
        // the caller's assertion.
        if (!writer.GetPaintContext().graphicsContext)
            return nullptr;
        writer.StartPage();
        MVPDFPainter painter(&writer);
        draw(painter);
    }
    // The block above has destroyed the writer, so the file is complete. 72 dots per inch match
    // the PDF unit of 1/72 inch, and only the top left 100 by 100 pixels are used.
    return testsupport::RasterPdfPage(pdf, 1, 72, kMVPainterTestSize, kMVPainterTestSize);
}

// Coordinates are pixels from the top left. There is no third outcome: a point not expected to be
// red has to be untouched white, so probes keep clear of blended edges.
struct MVPainterTestProbe {
    int x, y;
    bool red;
};

// Every probe pixel red or white as expected, on both painters.
void MVPainterTestExpectOnBoth(const MVPainterTestDraw& draw, std::initializer_list<MVPainterTestProbe> probes)
{
    const struct {
        const char* name;
        PImage* (*render)(const MVPainterTestDraw&);
    } painters[] = {{"surface", MVPainterTestOnSurface}, {"pdf", MVPainterTestOnPDF}};
    for (const auto& p : painters) {
        PImage* image = p.render(draw);
        // A failed ASSERT leaves only this function: the second painter is then not tried, but the
        // calling test goes on.
        ASSERT_NE(image, nullptr) << p.name;
        for (const MVPainterTestProbe& probe : probes)
            EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(image, probe.x, probe.y),
                                             probe.red ? kMVPainterTestRed : kMVPainterTestWhite))
                << p.name << " at " << probe.x << "," << probe.y << ": " << std::hex
                << PImageGetPixel(image, probe.x, probe.y);
        PImageRelease(image);
    }
}

TEST(MVSurfacePainter, FillRectCoversItsCornerAndSizeOnBothPainters)
{
    MVPainterTestExpectOnBoth(
        [](MVPainter& painter) {
            painter.TransformReset(LMatrix<float>());
            // The last two numbers are a size, so the area runs from 10 to 40 and from 20 to 60.
            // The point 38, 58 would stay white if they were taken as a far corner. The other
            // probes lie a pixel or two inside or outside the edges, where blending does not
            // reach.
            painter.FillRect(kMVPainterTestRedColour, 10, 20, 30, 40);
        },
        {{11, 21, true}, {38, 58, true}, {11, 58, true}, {8, 30, false}, {42, 30, false}, {20, 18, false},
         {20, 62, false}});
}

TEST(MVSurfacePainter, AnIdentityResetPutsTheOriginTopLeftOnBothPainters)
{
    MVPainterTestExpectOnBoth(
        [](MVPainter& painter) {
            // Whatever came before is forgotten by the reset.
            painter.TransformTranslate(50, 50);
            // The earlier shift by 50 has to be gone: the square lands at 0, 0, and the probe at
            // 51, 51 stays white.
            painter.TransformReset(LMatrix<float>());
            painter.FillRect(kMVPainterTestRedColour, 0, 0, 4, 4);
            // Translation and multiplication act after the reset.
            painter.TransformTranslate(60, 10);
            LMatrix<float> twice;
            twice.Scale(2, 2);
            // The scale acts inside the translation, so the 4 by 4 square covers 60 to 68 and 10
            // to 18: 66, 16 is red and 70, 20 is not. In the other order the shift would be
            // doubled as well and the square would start at 120, 20, outside the picture.
            painter.Transform(twice);
            painter.FillRect(kMVPainterTestRedColour, 0, 0, 4, 4);
        },
        {{1, 1, true}, {6, 6, false}, {61, 11, true}, {66, 16, true}, {70, 20, false}, {51, 51, false}});
}

TEST(MVSurfacePainter, LinesAndPathsAreSolidOnBothPainters)
{
    MVPainterTestExpectOnBoth(
        [](MVPainter& painter) {
            painter.TransformReset(LMatrix<float>());
            // The width is spread evenly about the line: 4 units around y 50 cover 48 to 52, which
            // leaves the probe at y 44 white.
            painter.DrawLine(5, 50, 95, 50, kMVPainterTestRedColour, 4);
            painter.DrawLine(LPointTemplate<float>{50, 5}, LPointTemplate<float>{50, 40}, kMVPainterTestRedColour,
                             4);
            LGraphicsPath path;
            path.AddRectangle(10, 70, 20, 20);
            painter.FillPath(kMVPainterTestRedColour, path);
            // A stroke of 2 reaches one unit to either side of the edge, so the probes on the
            // edges at 60, 80 and 70, 70 are red while the middle at 70, 80 stays white, unlike
            // the filled rectangle beside it.
            LGraphicsPath outline;
            outline.AddRectangle(60, 70, 20, 20);
            painter.DrawPath(kMVPainterTestRedColour, outline, 2, nullptr);
        },
        {{10, 50, true}, {33, 50, true}, {57, 50, true}, {90, 50, true}, {50, 10, true}, {50, 30, true},
         {20, 44, false}, {20, 80, true}, {60, 80, true}, {70, 70, true}, {70, 80, false}});
}

TEST(MVSurfacePainter, WithoutATargetNothingHappens)
{
    LGraphicsPath path;
    path.AddRectangle(0, 0, 1, 1);
    LImageBuffer image;
    LDrawTextFormat format;
    MVSurfacePainter surface(nullptr);
    MVPDFPainter pdf(nullptr);
    // The loop holds no expectations: getting through all calls without a target is the check.
    for (MVPainter* painter : {static_cast<MVPainter*>(&surface), static_cast<MVPainter*>(&pdf)}) {
        painter->Transform(LMatrix<float>());
        painter->TransformReset(LMatrix<float>());
        painter->TransformTranslate(1, 1);
        painter->DrawPath(kMVPainterTestRedColour, path, 1, nullptr);
        painter->FillPath(kMVPainterTestRedColour, path);
        painter->FillRect(kMVPainterTestRedColour, 0, 0, 1, 1);
        painter->DrawLine(0, 0, 1, 1, kMVPainterTestRedColour, 1);
        painter->SetFont(LFontAttributes());
        painter->DrawText(kMVPainterTestRedColour, "x", format, LBoundingBox2T<float>{0, 0, 10, 10});
        painter->DrawImage(image, 0, 0, 1, 1);
    }
    // Whether a painter counts as output depends on its kind and is answered without a target too.
    EXPECT_FALSE(surface.IsOutput());
    EXPECT_TRUE(pdf.IsOutput());
    EXPECT_FALSE(pdf.IsTransparentBackground());
}

TEST(MVPDFPainter, TranslucentTextLeavesTheGraphicsStateAsItWas)
{
    testsupport::ScratchFolder folder("mv-pdf-painter-");
    const std::string pdf = folder / "text.pdf";
    {
        LPDFWriter writer(pdf.c_str(), 5, LPaperSizeOrientationPortrait, 72);
        LPaintContext& context = writer.GetPaintContext();
        ASSERT_NE(context.graphicsContext, nullptr);
        writer.StartPage();
        MVPDFPainter painter(&writer);
        painter.TransformReset(LMatrix<float>());
        // A shift that is not zero makes the later comparison of matrices worth something:
        // resetting to identity would not pass for restoring.
        painter.TransformTranslate(3, 4);
        painter.SetFont(LFontAttributes("DejaVu Sans", 40, LFontAttributes::kUnitPixels));
        // Depth and alpha are read before the text. An unbalanced save and restore would show in
        // the depth, a translucency left switched on in the alpha.
        const int depth = PGCGetGStateDepth(context.graphicsContext);
        const double alpha = PGCGetAlpha(context.graphicsContext);
        LMatrix<float> before;
        LPaintSurface::TransformGet(context, before);

        const LDrawTextFormat format;
        painter.DrawText(LGuiColorAlpha{0, 0, 0xFF00, 128}, "HH", format, LBoundingBox2T<float>{0, 0, 90, 60});
        EXPECT_EQ(PGCGetGStateDepth(context.graphicsContext), depth);
        EXPECT_EQ(PGCGetAlpha(context.graphicsContext), alpha);
        LMatrix<float> after;
        LPaintSurface::TransformGet(context, after);
        EXPECT_EQ(after, before);
        // The text colour, unlike the graphics state, stays set after the call, with its alpha of
        // 128.
        EXPECT_EQ(context.textColour.alpha, 128);
        // Drawing after the text is unaffected by its translucency.
        painter.FillRect(kMVPainterTestRedColour, 80, 80, 10, 10);
    }
    PImage* image = testsupport::RasterPdfPage(pdf, 1, 72, kMVPainterTestSize, kMVPainterTestSize);
    ASSERT_NE(image, nullptr);
    // The red square was drawn at 80, 80 under the shift of 3, 4, so it covers 83 to 93 by 84 to
    // 94. Alpha left over from the text would have mixed it with white.
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(image, 88, 88), kMVPainterTestRed));
    // The text left some half-tone blue ink in its box.
    bool inked = false;
    // The ranges are the text box of 90 by 60 moved by 3, 4. One pixel that is not white is enough
    // and ends both loops.
    for (int y = 4; y < 64 && !inked; ++y)
        for (int x = 3; x < 93 && !inked; ++x)
            inked = PImageGetPixel(image, x, y) != kMVPainterTestWhite;
    EXPECT_TRUE(inked);
    PImageRelease(image);
}

// A glyph of the store goes into the document as a glyph of its Type 3
// font, defined once however often and on however many pages it is drawn;
// any other path, even a copy of a glyph, stays a path. Both look the same.
TEST(MVPDFPainter, StoreGlyphsAreDefinedOnceAndOtherPathsStayPaths)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // Held by reference, because it matters below that the painter gets the store's own object.
    const MVPathManager::Path& head = MVPathManager::GetInstance().GetPath(23);
    ASSERT_FALSE(head.IsEmpty());
    testsupport::ScratchFolder folder("mv-pdf-glyphs-");
    const std::string glyphs = folder / "glyphs.pdf", paths = folder / "paths.pdf";
    // The same outline as a plain path, without its tie to the store, which makes it the
    // counterpart for the second document.
    const LGraphicsPath copy(head);
    for (const std::string* pdf : {&glyphs, &paths}) {
        LPDFWriter writer(pdf->c_str(), 5, LPaperSizeOrientationPortrait, 72);
        ASSERT_NE(writer.GetPaintContext().graphicsContext, nullptr);
        for (int page = 0; page < 2; ++page) {
            writer.StartPage();
            // Each page gets a new painter while the writer stays the same, so the single glyph
            // definition has to be shared beyond the life of one painter.
            MVPDFPainter painter(&writer);
            for (int i = 0; i < 3; ++i) {
                LMatrix<float> at;
                at.Scale(40, 40);
                // Elements 12 and 13 are the translation. They are written after the scaling and
                // so are not scaled: the glyphs stand at x 20, 50 and 80, with y 30.
                at.m[12] = 20.0f + 30.0f * i;
                at.m[13] = 30;
                painter.TransformReset(at);
                // The cast refers to the store's object itself and makes no copy; a copy would be
                // drawn as a path.
                painter.FillPath(kMVPainterTestRedColour, pdf == &glyphs ? static_cast<const LGraphicsPath&>(head) : copy);
            }
            writer.EndPage();
        }
        // The file has to be finished before the programs below open it.
        ASSERT_TRUE(writer.Close());
    }
    const testsupport::ProgramRun fonts = testsupport::RunProgram({"pdffonts", glyphs});
    EXPECT_NE(fonts.output.find("Type 3"), std::string::npos) << fonts.output;
    const testsupport::ProgramRun none = testsupport::RunProgram({"pdffonts", paths});
    EXPECT_EQ(none.output.find("Type 3"), std::string::npos) << none.output;
    const std::string flat = folder / "flat.pdf";
    // The rewritten file has its streams uncompressed, which is what makes searching it as text
    // possible.
    ASSERT_EQ(testsupport::RunProgram({"qpdf", "--qdf", "--object-streams=disable", glyphs, flat}).status, 0);
    std::ifstream in(flat, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t procedures = 0;
    // The d1 operator opens a glyph procedure in a Type 3 font, so counting it counts definitions:
    // six glyphs were drawn on two pages, and one procedure has to serve them all.
    for (size_t at = text.find(" d1\n"); at != std::string::npos; at = text.find(" d1\n", at + 1))
        ++procedures;
    EXPECT_EQ(procedures, 1u);

    for (int page = 1; page <= 2; ++page) {
        PImage* a = testsupport::RasterPdfPageReduced(glyphs, page, 72, kMVPainterTestSize, kMVPainterTestSize, 4);
        PImage* b = testsupport::RasterPdfPageReduced(paths, page, 72, kMVPainterTestSize, kMVPainterTestSize, 4);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // The ink count guards against two blank pages passing as equal. A pixel differs only when
        // it is more than 16 off, which leaves room for slightly different edges.
        int inked = 0, differing = 0;
        for (int y = 0; y < kMVPainterTestSize; ++y)
            for (int x = 0; x < kMVPainterTestSize; ++x) {
                inked += PImageGetPixel(b, x, y) != kMVPainterTestWhite;
                differing += testsupport::ChannelDifference(PImageGetPixel(a, x, y), PImageGetPixel(b, x, y)) > 16;
            }
        EXPECT_GT(inked, 100) << "page " << page;
        EXPECT_EQ(differing, 0) << "page " << page;
        EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(a, 20, 30), kMVPainterTestRed));
        PImageRelease(a);
        PImageRelease(b);
    }
}

} // namespace
