#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/LFontAttributes.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LPDFWriter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PPDF.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

struct LPDFWriterTestSize {
    double width = 0, height = 0;
};

LPDFWriterTestSize LPDFWriterTestPageSize(const std::string& pdf)
{
    LPDFWriterTestSize size;
    const testsupport::ProgramRun info = testsupport::RunProgram({"pdfinfo", pdf});
    std::sscanf(testsupport::PdfInfoField(info.output, "Page size").c_str(), "%lf x %lf", &size.width,
                &size.height);
    return size;
}

// The largest difference, over the channels, between the mean colours of
// the two pictures' 8 x 8 blocks, within the area and outside it.
struct LPDFWriterTestBlocks {
    int inside = 0, outside = 0;
};

LPDFWriterTestBlocks LPDFWriterTestCompareBlocks(const PImage* a, const PImage* b, int areaX,
                                                 int areaY, int areaRight, int areaBottom)
{
    constexpr int kSide = 8;
    LPDFWriterTestBlocks worst;
    for (int by = 0; by + kSide <= PImageGetHeight(a); by += kSide)
        for (int bx = 0; bx + kSide <= PImageGetWidth(a); bx += kSide) {
            int d = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                long sa = 0, sb = 0;
                for (int y = by; y < by + kSide; ++y)
                    for (int x = bx; x < bx + kSide; ++x) {
                        sa += (PImageGetPixel(a, x, y) >> shift) & 0xFF;
                        sb += (PImageGetPixel(b, x, y) >> shift) & 0xFF;
                    }
                d = std::max(d, static_cast<int>(std::labs(sa - sb) / (kSide * kSide)));
            }
            const bool in = bx < areaRight && bx + kSide > areaX && by < areaBottom &&
                            by + kSide > areaY;
            int& slot = in ? worst.inside : worst.outside;
            slot = std::max(slot, d);
        }
    return worst;
}

constexpr uint32_t kLPDFWriterTestRed = 0xFFFF0000u;
constexpr uint32_t kLPDFWriterTestBlue = 0xFF0000FFu;
constexpr uint32_t kLPDFWriterTestGreen = 0xFF00FF00u;
constexpr uint32_t kLPDFWriterTestWhite = 0xFFFFFFFFu;

LGuiSolidBrush LPDFWriterTestBrush(uint32_t colour)
{
    return LGuiSolidBrush(LGuiColorAlpha{static_cast<uint16_t>(((colour >> 16) & 0xFF) << 8),
                                         static_cast<uint16_t>(((colour >> 8) & 0xFF) << 8),
                                         static_cast<uint16_t>((colour & 0xFF) << 8), 255});
}

TEST(LPDFWriter, PaintCardMakesAValidA4DocumentThatLooksLikeTheBitmap)
{
    const std::string tool = testsupport::PaintCardToolPath();
    ASSERT_FALSE(tool.empty()) << "paint-card tool not built";
    testsupport::ScratchFolder folder("pdf-writer-");
    const std::string pdf = folder / "card.pdf", png = folder / "card.png";
    ASSERT_EQ(testsupport::RunProgram({tool, "--pdf", pdf}).status, 0);
    ASSERT_EQ(testsupport::RunProgram({tool, png}).status, 0);

    // qpdf answers 3 for warnings: none, though the card draws one image
    // twice on a page.
    const testsupport::ProgramRun check = testsupport::RunProgram({"qpdf", "--check", pdf});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;

    const testsupport::ProgramRun info = testsupport::RunProgram({"pdfinfo", pdf});
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(testsupport::PdfInfoField(info.output, "Pages"), "2");
    EXPECT_EQ(testsupport::PdfInfoField(info.output, "Title"), "Reriru PDF File");
    EXPECT_EQ(testsupport::PdfInfoField(info.output, "Creator"), "Reriru");
    const LPDFWriterTestSize size = LPDFWriterTestPageSize(pdf);
    EXPECT_NEAR(size.width, 595.28, 0.01);
    EXPECT_NEAR(size.height, 841.89, 0.01);

    // Page 1 is the card at 72 dpi, page 2 the card at 1.5 times its size,
    // which 48 dpi brings back to the bitmap's pixels. The rasteriser
    // smooths edges that the bitmap draws sharp, so pixels are compared as
    // the mean colours of 8 x 8 blocks: within 32 levels per channel (the
    // drawings differ by up to 20), and within 80 over the three pictures
    // at the bottom left (x below 140, y from 200), which the rasteriser
    // resamples with a filter of its own (up to 55). A flipped, moved or
    // missing shape changes a block by far more.
    PImage* bitmap = PImageCreateFromPNGFile(png.c_str());
    ASSERT_NE(bitmap, nullptr);
    const struct {
        int page, dpi;
    } pages[] = {{1, 72}, {2, 48}};
    for (const auto& p : pages) {
        PImage* raster = testsupport::RasterPdfPage(pdf, p.page, p.dpi, 320, 240);
        ASSERT_NE(raster, nullptr) << "page " << p.page;
        ASSERT_EQ(PImageGetWidth(raster), 320);
        ASSERT_EQ(PImageGetHeight(raster), 240);
        const LPDFWriterTestBlocks worst = LPDFWriterTestCompareBlocks(raster, bitmap, 0, 200, 140, 240);
        EXPECT_LE(worst.outside, 32) << "page " << p.page;
        EXPECT_LE(worst.inside, 80) << "page " << p.page;
        PImageRelease(raster);
    }
    PImageRelease(bitmap);
}

TEST(LPDFWriter, PagesAreThePaperInPointsWhateverTheResolution)
{
    // Pixels are truncated at the resolution; the page is the paper's
    // exact size. Ids without paper fall back to A4.
    const struct {
        LPaperSizeID id;
        LPaperSizeOrientation orientation;
        unsigned long dpi;
        float pixelWidth, pixelHeight;
        double pointWidth, pointHeight;
    } cases[] = {
        {5, LPaperSizeOrientationPortrait, 72, 595, 841, 595.28, 841.89},
        {0, LPaperSizeOrientationPortrait, 72, 595, 841, 595.28, 841.89},
        {28, LPaperSizeOrientationPortrait, 72, 595, 841, 595.28, 841.89},
        {0, LPaperSizeOrientationLandscape, 72, 841, 595, 841.89, 595.28},
        {18, LPaperSizeOrientationPortrait, 72, 612, 790, 612.28, 790.87},
        {21, LPaperSizeOrientationLandscape, 72, 1224, 790, 1224.57, 790.87},
        {5, LPaperSizeOrientationPortrait, 144, 1190, 1683, 595.28, 841.89},
        {5, LPaperSizeOrientationPortrait, 0, 595, 841, 595.28, 841.89},  // no resolution: 72
    };
    testsupport::ScratchFolder folder("pdf-writer-");
    const std::string pdf = folder / "size.pdf";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " orientation " << c.orientation
                                        << " dpi " << c.dpi);
        {
            LPDFWriter writer(pdf.c_str(), c.id, c.orientation, c.dpi);
            EXPECT_EQ(writer.GetPageWidth(), c.pixelWidth);
            EXPECT_EQ(writer.GetPageHeight(), c.pixelHeight);
            EXPECT_EQ(writer.GetWidth(), static_cast<int>(c.pixelWidth));
            EXPECT_EQ(writer.GetPaintContext().paintHeight, c.pixelHeight);
            EXPECT_EQ(writer.GetPageScale(), 1.0);
            writer.StartPage();
            EXPECT_EQ(writer.GetPagesOpen(), 1);
            writer.EndPage();
            EXPECT_EQ(writer.GetPagesOpen(), 0);
            EXPECT_TRUE(writer.Close());
        }
        const LPDFWriterTestSize size = LPDFWriterTestPageSize(pdf);
        EXPECT_NEAR(size.width, c.pointWidth, 0.01);
        EXPECT_NEAR(size.height, c.pointHeight, 0.01);
    }
}

TEST(LPDFWriter, DrawsTopDownInPixelsAndEachPageStartsAlike)
{
    testsupport::ScratchFolder folder("pdf-writer-");
    const std::string pdf = folder / "marks.pdf";
    {
        // Two pixels to the point.
        LPDFWriter writer(pdf.c_str(), 5, LPaperSizeOrientationPortrait, 144);
        LPaintContext& ctx = writer.GetPaintContext();
        ASSERT_NE(ctx.graphicsContext, nullptr);
        writer.StartPage();
        LPaintSurface::FillRect(ctx, LPDFWriterTestBrush(kLPDFWriterTestRed), 0, 0, 20, 20);
        LPaintSurface::FillRect(ctx, LPDFWriterTestBrush(kLPDFWriterTestGreen),
                                writer.GetPageWidth() - 20, writer.GetPageHeight() - 20, 20, 20);
        // A reset forgets the transform so far and keeps the page upright.
        LPaintSurface::TransformTranslate(ctx, 500, 500);
        LPaintSurface::TransformScale(ctx, 3, -3);
        LMatrix<float> shift;
        shift.Translate(200, 0);
        writer.TransformReset(shift);
        LPaintSurface::FillRect(ctx, LPDFWriterTestBrush(kLPDFWriterTestBlue), 0, 0, 20, 20);
        // A clip and a transform left behind by the page.
        LGraphicsPath corner;
        corner.AddRectangle(0, 0, 40, 40);
        LPaintSurface::ClipIntersect(ctx, corner);
        LPaintSurface::TransformTranslate(ctx, 1000, 1000);
        writer.EndPage();
        EXPECT_EQ(ctx.clipDepth, 0u);

        writer.StartPage();
        LPaintSurface::FillRect(ctx, LPDFWriterTestBrush(kLPDFWriterTestRed), 0, 0, 400, 400);
        // Left open: closing ends it.
    }
    const testsupport::ProgramRun info = testsupport::RunProgram({"pdfinfo", pdf});
    EXPECT_EQ(testsupport::PdfInfoField(info.output, "Pages"), "2") << info.output;

    PImage* first = testsupport::RasterPdfPage(pdf, 1, 72, 596, 842);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(first, 5, 5), kLPDFWriterTestRed));
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(first, 14, 14), kLPDFWriterTestWhite));
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(first, 105, 5), kLPDFWriterTestBlue));
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(first, 95, 5), kLPDFWriterTestWhite));
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(first, 105, 15), kLPDFWriterTestWhite));
    // The last pixels of the page (595 x 841 pixels of 595.28 x 841.89
    // points).
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(first, 590, 835), kLPDFWriterTestGreen));
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(first, 580, 825), kLPDFWriterTestWhite));
    PImageRelease(first);

    // Neither the clip nor the transform reached the second page.
    PImage* second = testsupport::RasterPdfPage(pdf, 2, 72, 300, 300);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(second, 150, 150), kLPDFWriterTestRed));
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(second, 5, 5), kLPDFWriterTestRed));
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(second, 250, 250), kLPDFWriterTestWhite));
    PImageRelease(second);
}

TEST(LPDFWriter, AFileThatCannotBeWrittenFailsAndLeavesTheOldOne)
{
    testsupport::ScratchFolder folder("pdf-writer-");
    const std::string missing = folder / "no-such-folder/out.pdf";
    {
        LPDFWriter writer(missing.c_str(), 5, LPaperSizeOrientationPortrait, 72);
        LPaintContext& ctx = writer.GetPaintContext();
        EXPECT_EQ(ctx.graphicsContext, nullptr);
        writer.StartPage();
        EXPECT_EQ(writer.GetPagesOpen(), 0);
        LPaintSurface::FillRect(ctx, LPDFWriterTestBrush(kLPDFWriterTestRed), 0, 0, 20, 20);
        writer.EndPage();
        EXPECT_FALSE(writer.Close());
    }
    {
        // A folder is no file to replace.
        const std::string self = folder / ".";
        LPDFWriter writer(self.c_str(), 5, LPaperSizeOrientationPortrait, 72);
        EXPECT_EQ(writer.GetPaintContext().graphicsContext, nullptr);
        EXPECT_FALSE(writer.Close());
    }
    EXPECT_TRUE(folder.Entries().empty());

    // A full disk, as a file size limit: the previous file stays whole and
    // no temporary is left.
    const std::string old = folder / "old.pdf";
    {
        std::ofstream out(old, std::ios::binary);
        out << "previous";
    }
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = true;
    {
        LPDFWriter writer(old.c_str(), 5, LPaperSizeOrientationPortrait, 72);
        LPaintContext& ctx = writer.GetPaintContext();
        for (int page = 0; page < 3; ++page) {
            writer.StartPage();
            for (int i = 0; i < 200; ++i)
                LPaintSurface::FillRect(ctx, LPDFWriterTestBrush(kLPDFWriterTestBlue), i, i, 3, 3);
            writer.EndPage();
        }
        written = writer.Close();
        EXPECT_FALSE(writer.Close());  // the same answer again
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    std::ifstream in(old, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "previous");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.pdf"});
}

TEST(LPDFWriter, PaperNamesMapToPaperSizeIds)
{
    const struct {
        const char* name;
        LPaperSizeID id;
    } cases[] = {
        {"Statement", 17}, {"US Statement", 17}, {"Letter", 18},  {"US Letter", 18},
        {"Legal", 19},     {"US Legal", 19},     {"Ledger", 20},  {"US Ledger", 20},
        {"Tabloid", 21},   {"US Tabloid", 21},   {"A0", 1},       {"A4", 5},
        {"A7", 8},         {"B0", 9},            {"B5", 14},      {"B7", 16},
        // Exact names only.
        {"A8", 28},        {"A10", 28},          {"a4", 28},      {"A4 ", 28},
        {" A4", 28},       {"letter", 28},       {"US  Letter", 28}, {"C5", 28},
        {"A", 28},         {"", 28},             {nullptr, 28},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LPaperSizeGetIDFromName(c.name), c.id) << (c.name ? c.name : "(null)");
}

// Glyph fills the writer refuses, so that the caller fills the path
// itself: no open page, an empty outline, an outline carrying text, a key
// beyond the document's table. A plain outline on an open page is taken.
TEST(LPDFWriter, FillGlyphRefusesWhatItCannotShare)
{
    testsupport::ScratchFolder folder("lpdf-glyph-");
    const std::string pdf = folder / "glyph.pdf";
    LPDFWriter writer(pdf.c_str(), 5, LPaperSizeOrientationPortrait, 72);
    ASSERT_NE(writer.GetPaintContext().graphicsContext, nullptr);
    const LGuiColorAlpha black{0, 0, 0, 255};
    LGraphicsPath square;
    square.AddRectangle(0, 0, 10, 10);
    LGraphicsPath empty;
    LGraphicsPath text;
    text.AddString("A", LFontAttributes("DejaVu Sans", 12, LFontAttributes::kUnitPixels), LDrawTextFormat(),
                   LPointTemplate<float>{0, 0});
    EXPECT_FALSE(writer.FillGlyph(1, square, black));
    writer.StartPage();
    EXPECT_FALSE(writer.FillGlyph(2, empty, black));
    EXPECT_FALSE(writer.FillGlyph(3, text, black));
    EXPECT_FALSE(writer.FillGlyph(PPDFMaxGlyphs, square, black));
    EXPECT_TRUE(writer.FillGlyph(1, square, black));
    EXPECT_TRUE(writer.FillGlyph(1, square, black));
    writer.EndPage();
    EXPECT_FALSE(writer.FillGlyph(1, square, black));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", pdf}).status, 0);
}

}  // namespace
