#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/model/MVScore.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "app/scene/MVScorePrinting.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPrintSurface.h"
#include "platform/drawing/PImage.h"
#include "tests/support/EngravingImage.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVToolFixtures.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

constexpr unsigned kDpi = 200;

std::string PrintTestRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The page as the page-image code draws it for export.
PImage* PrintTestPageImage(MVScore& score, MVRootSceneNode& root, uint32_t page)
{
    const int width = mvtest::EngravingPixels(score.pageWidth, kDpi);
    const int height = mvtest::EngravingPixels(score.pageHeight, kDpi);
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        MVSurfacePainter surface(mvtest::StartEngravingImage(painter, width, height), true);
        root.Draw(surface, mvtest::EngravingPageMatrix(score, page, kDpi),
                  LBoundingBox2T<float>{0, 0, static_cast<float>(width), static_cast<float>(height)});
    }
    if (!target.image)
        return nullptr;
    PImageRetain(target.image);
    return target.image;
}

struct PrintTestScore {
    std::unique_ptr<MVScore> score = mvtest::MakeThreePageFixture();
    MVRootSceneNode root;
    MVPrintJob job;
    PrintTestScore()
    {
        job.score = score.get();
        job.root = &root;
        job.paperSize = score->paperSize;
    }
};

// Starts and ends the given number of pages.
class PrintTestPages : public LPrintFunction {
public:
    explicit PrintTestPages(int pages) : m_pages(pages) {}
    bool Print(LPrintSurface& surface) override
    {
        bool printed = false;
        for (int i = 0; i < m_pages; ++i)
            if (surface.StartPage() == 0) {
                pageRect = surface.GetPageRect();
                printed = surface.EndPage() == 0 || printed;
            }
        return printed;
    }
    LBoundingBox2T<float> pageRect;

private:
    int m_pages;
};

} // namespace

// Pages 1 to 1 of a three-page score: a one-page A4 document whose raster
// is the exported image of that page, watermark included, and the score
// counts as changed or unchanged as before.
TEST(MVScorePrinting, FirstPageOfAThreePageScoreMatchesItsPageImage)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    testsupport::ScratchFolder folder("score-print-");
    ASSERT_FALSE(folder.Path().empty());
    PrintTestScore s;
    ASSERT_GE(s.score->pageCount, 2u);
    s.score->UpdateScene(&s.root);
    s.root.UpdateHierarchyBounds();
    PImage* plain = PrintTestPageImage(*s.score, s.root, 0);

    MVWatermarkOption& watermark = s.score->watermark;
    watermark.bShowText = true;
    std::snprintf(watermark.szText, sizeof watermark.szText, "%s", "DRAFT COPY");
    watermark.font = LFontAttributes("DejaVu Sans", 40.0f, LFontAttributes::kUnitContext);
    watermark.textOpacity = 40;
    watermark.bDiagonal = true;
    PImage* expected = PrintTestPageImage(*s.score, s.root, 0);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(expected, nullptr);
    // The watermark shows on the page image, so agreement below means the
    // print drew it too.
    EXPECT_GT(testsupport::DifferingPixels(plain, expected, 64), 500);

    s.score->bUnmodified = false;
    s.job.firstPage = s.job.lastPage = 1;
    const std::string pdf = folder.Path() + "/print.pdf";
    LPrintSession session(pdf.c_str());
    LPrintSettings settings;
    settings.paperSize = s.score->paperSize;
    LPrintFunctionTemplate<MVPrintJob> function(&s.job);
    ASSERT_TRUE(LPrinter::PrintToPrinterWithSettingsV(nullptr, session, settings, function));
    EXPECT_FALSE(s.score->bUnmodified);
    EXPECT_EQ(settings.paperSize, 5);
    EXPECT_EQ(session.GetPageCount(), 1);

    EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Pages"), "1");
    EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Page size"), "595 x 842 pts (A4)");
    PImage* raster =
        testsupport::RasterPdfPageReduced(pdf, 1, kDpi, PImageGetWidth(expected), PImageGetHeight(expected), 2);
    ASSERT_NE(raster, nullptr);
    const long differing = testsupport::DifferingPixels(raster, expected, 128, 1);
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, 20) << differing << " pixels of the print differ from the page image";
    PImageRelease(raster);
    PImageRelease(expected);
    PImageRelease(plain);

    // Printing leaves an unchanged score unchanged.
    s.score->bUnmodified = true;
    LPrintSession again((folder.Path() + "/again.pdf").c_str());
    s.job.firstPage = 2;
    s.job.lastPage = 3;
    ASSERT_TRUE(LPrinter::PrintToPrinterWithSettingsV(nullptr, again, settings, function));
    EXPECT_TRUE(s.score->bUnmodified);
    EXPECT_EQ(testsupport::PdfInfoOfFile(folder.Path() + "/again.pdf", "Pages"), "2");
}

// A range outside the score prints nothing and the run does not count as
// printed: the file that was at the path stays as it was.
TEST(MVScorePrinting, InvalidPageRangePrintsNothing)
{
    testsupport::ScratchFolder folder("score-print-");
    ASSERT_FALSE(folder.Path().empty());
    PrintTestScore s;
    ASSERT_EQ(s.score->pageCount, 3u);
    const std::string pdf = folder.Path() + "/print.pdf";
    {
        std::ofstream old(pdf);
        old << "old";
    }
    const struct {
        int first, last;
    } ranges[] = {{4, 4}, {3, 4}, {0, 1}, {-1, 2}, {2, 1}, {0, 0}, {-2147483647 - 1, 2147483647}, {2147483647, 2147483647}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.first) + " to " + std::to_string(r.last));
        s.job.firstPage = r.first;
        s.job.lastPage = r.last;
        LPrintSession session(pdf.c_str());
        LPrintSettings settings;
        LPrintFunctionTemplate<MVPrintJob> function(&s.job);
        EXPECT_FALSE(LPrinter::PrintToPrinterWithSettingsV(nullptr, session, settings, function));
        EXPECT_EQ(session.GetPageCount(), 0);
        EXPECT_EQ(PrintTestRead(pdf), "old");
    }
    // Nothing beside it either.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"print.pdf"});
}

// The paper of each paper id, as printed and as named back into the
// settings; id 0 prints nothing.
TEST(MVScorePrinting, PaperIdsPrintOnTheirPaperAndComeBackByName)
{
    testsupport::ScratchFolder folder("score-print-");
    ASSERT_FALSE(folder.Path().empty());
    const struct {
        LPaperSizeID id;
        int orientation;
        const char* size;
        LPaperSizeID named;
    } cases[] = {
        {5, 0, "595 x 842 pts (A4)", 5},
        {5, 1, "842 x 595 pts (A4)", 5},
        {1, 0, "2384 x 3370 pts (A0)", 1},
        {14, 0, "499 x 709 pts", 14},
        {17, 0, "396 x 612 pts", 17},
        {18, 0, "612 x 792 pts (letter)", 18},
        {19, 0, "612 x 1008 pts", 19},
        // Ledger and tabloid are one paper; its name is the ledger's.
        {20, 0, "792 x 1224 pts", 20},
        {21, 1, "1224 x 792 pts", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.orientation ? " landscape" : ""));
        const std::string pdf = folder.Path() + "/paper" + std::to_string(c.id) + ".pdf";
        LPrintSession session(pdf.c_str());
        LPrintSettings settings;
        settings.paperSize = c.id;
        settings.orientation = c.orientation;
        PrintTestPages function(1);
        ASSERT_TRUE(LPrinter::PrintToPrinterWithSettingsV(nullptr, session, settings, function));
        const std::string size = testsupport::PdfInfoOfFile(pdf, "Page size");
        EXPECT_EQ(size.substr(0, std::strlen(c.size)), c.size);
        EXPECT_EQ(settings.paperSize, c.named);
        EXPECT_EQ(settings.orientation, c.orientation);
        EXPECT_TRUE(settings.bPaperSizeKnown);
    }
    LPrintSession none((folder.Path() + "/none.pdf").c_str());
    LPrintSettings settings;
    settings.paperSize = 0;
    PrintTestPages function(1);
    EXPECT_FALSE(LPrinter::PrintToPrinterWithSettingsV(nullptr, none, settings, function));
    EXPECT_FALSE(testsupport::PathExists(folder.Path() + "/none.pdf"));
}

// A session with margins: the surface is the printable area, and the
// settings report it in millimetres.
TEST(MVScorePrinting, MarginsMakeThePrintableArea)
{
    testsupport::ScratchFolder folder("score-print-");
    ASSERT_FALSE(folder.Path().empty());
    LPrintSession session((folder.Path() + "/margins.pdf").c_str(), 18.5, 36);
    LPrintSettings settings;
    settings.paperSize = 18;
    PrintTestPages function(2);
    ASSERT_TRUE(LPrinter::PrintToPrinterWithSettingsV(nullptr, session, settings, function));
    EXPECT_EQ(session.GetPageCount(), 2);
    EXPECT_FLOAT_EQ(function.pageRect.right, 575.0f);  // 612 - 2 x 18.5, rounded
    EXPECT_FLOAT_EQ(function.pageRect.bottom, 720.0f);
    EXPECT_NEAR(settings.printableOriginX, 18 / 72.0 * 25.4, 1e-4);  // truncated to whole points
    EXPECT_NEAR(settings.printableOriginY, 36 / 72.0 * 25.4, 1e-4);
    EXPECT_NEAR(settings.printableWidth, 575 / 72.0 * 25.4, 1e-3);
    EXPECT_TRUE(settings.bPrintableAreaKnown);
}

// Device units per millimetre and the page's place on the paper.
TEST(MVScorePrinting, PageScaleAndPlaceOnThePaper)
{
    EXPECT_FLOAT_EQ(MVPrintUnitsPerMillimetre(300), 11.811f);
    EXPECT_FLOAT_EQ(MVPrintUnitsPerMillimetre(72), 2.8346f);
    const struct {
        float scale;
        int orientation;
        float width, height;
        float x, y, unit;
    } cases[] = {
        {1.0f, 0, 210, 297, 0, 0, 1},
        {1.0f, 1, 297, 210, 0, 0, 1},
        {0.5f, 0, 210, 297, 52.5f, 74.25f, 0.5f},
        {1.0f, 0, 230, 297, -10, 0, 1},  // too wide: cut on both sides alike
    };
    for (const auto& c : cases) {
        MVPrintJob job;
        job.paperSize = 5;
        job.printScale = c.scale;
        job.orientation = c.orientation;
        LMatrix<float> matrix;
        MVTransformPageOnPaper(matrix, job, c.width, c.height);
        const LPointTemplate<float> origin = matrix.TransformPoint(0, 0);
        const LPointTemplate<float> one = matrix.TransformPoint(1, 1);
        EXPECT_NEAR(origin.x, c.x, 1e-4);
        EXPECT_NEAR(origin.y, c.y, 1e-4);
        EXPECT_NEAR(one.x - origin.x, c.unit, 1e-6);
    }
}

// With skip-blank set, a page without notes is left out of the job; a job
// of blank pages only prints nothing.
TEST(MVScorePrinting, SkipBlankLeavesOutPagesWithoutNotes)
{
    testsupport::ScratchFolder folder("score-print-");
    ASSERT_FALSE(folder.Path().empty());
    mvtest::ScoreBuilder builder;
    builder.Part("Violin", {mvtest::Standard()})
        .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
        .Bars(24)
        .Systems(3);
    builder.Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {mvtest::PitchSpec(39)});
    builder.Note(23, 0, 0, 0.5f, MVNoteTypeQuarter, {mvtest::PitchSpec(39)});
    std::unique_ptr<MVScore> score = builder.Build();
    ASSERT_EQ(score->pageCount, 3u);
    ASSERT_FALSE(score->pages[0]->IsBlank());
    ASSERT_TRUE(score->pages[1]->IsBlank());
    ASSERT_FALSE(score->pages[2]->IsBlank());
    MVRootSceneNode root;
    MVPrintJob job;
    job.score = score.get();
    job.root = &root;
    job.firstPage = 1;
    job.lastPage = 3;
    const struct {
        bool skip;
        int first, last;
        int pages;  // 0: nothing printed
    } cases[] = {{false, 1, 3, 3}, {true, 1, 3, 2}, {true, 2, 2, 0}, {false, 2, 2, 1}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.last) + (c.skip ? " skipping" : ""));
        job.bSkipBlankPages = c.skip;
        job.firstPage = c.first;
        job.lastPage = c.last;
        const std::string pdf = folder.Path() + "/job" + std::to_string(n++) + ".pdf";
        LPrintSession session(pdf.c_str());
        LPrintSettings settings;
        settings.paperSize = score->paperSize;
        LPrintFunctionTemplate<MVPrintJob> function(&job);
        EXPECT_EQ(LPrinter::PrintToPrinterWithSettingsV(nullptr, session, settings, function), c.pages > 0);
        EXPECT_EQ(session.GetPageCount(), c.pages);
        if (c.pages > 0)
            EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Pages"), std::to_string(c.pages));
        else
            EXPECT_FALSE(testsupport::PathExists(pdf));
    }
}

namespace {

// The page drawn at 100 dpi: through the root with the page's matrix, as
// the page images draw it, or its page node alone, as an export does.
PImage* PageScenesImage(MVScore& score, MVSceneNode& root, uint32_t page, bool pageNodeOnly)
{
    constexpr unsigned dpi = 100;
    const int width = mvtest::EngravingPixels(score.pageWidth, dpi);
    const int height = mvtest::EngravingPixels(score.pageHeight, dpi);
    const MVNodeLink::Item* item = score.pages[page]->link.Find(&root);
    MVSceneNode* node = pageNodeOnly ? (item ? item->GetNode() : nullptr) : &root;
    if (!node)
        return nullptr;
    LMatrix<float> matrix = mvtest::EngravingPageMatrix(score, page, dpi);
    if (pageNodeOnly) {
        matrix = LMatrix<float>();
        matrix.Scale(dpi / 25.4f, dpi / 25.4f);
    }
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        MVSurfacePainter surface(mvtest::StartEngravingImage(painter, width, height), true);
        node->Draw(surface, matrix, LBoundingBox2T<float>{0, 0, static_cast<float>(width), static_cast<float>(height)});
    }
    if (target.image)
        PImageRetain(target.image);
    return target.image;
}

long PageScenesDifference(const PImage* a, const PImage* b)
{
    if (!a || !b || PImageGetWidth(a) != PImageGetWidth(b) || PImageGetHeight(a) != PImageGetHeight(b))
        return -1;
    long count = 0;
    for (int y = 0; y < PImageGetHeight(a); ++y)
        for (int x = 0; x < PImageGetWidth(a); ++x)
            count += PImageGetPixel(a, x, y) != PImageGetPixel(b, x, y);
    return count;
}

uint64_t PageScenesCount(const LSceneNode& node)
{
    uint64_t count = 1;
    for (const LSceneNode* child = node.GetFirstChild(); child; child = child->GetNextSibling())
        count += PageScenesCount(*child);
    return count;
}

} // namespace

// A page drawn from a scene of its own run of pages is, pixel for pixel,
// the page drawn from the whole score's scene, while that scene holds
// fewer nodes: the spanners fixture with a page to each system, so that
// lyrics, a glissando, an octave line, a hairpin, endings, a tie and a slur
// over two systems run on over page breaks. Both ways of drawing a page:
// its node alone, with nothing of the pages beside, and through the root
// with one page either side.
TEST(MVScorePrinting, PageScenesDrawEachPageAsTheWholeScene)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    std::unique_ptr<MVScore> score = mvtest::MakeSpannersFixture();
    MVScore& s = *score;
    ASSERT_NE(mvtest::AttachTestSlur(s, mvtest::NoteAt(s, 1, 0, 0, 2), mvtest::NoteAt(s, 7, 0, 0, 1)), nullptr);
    MVNote* last = mvtest::NoteAt(s, 5, 0, 0, 3);
    MVNote* next = mvtest::NoteAt(s, 6, 0, 0, 0);
    ASSERT_TRUE(last && next && !last->pitches.IsEmpty() && !next->pitches.IsEmpty());
    next->pitches[0]->step = last->pitches[0]->step;
    mvtest::GiveTestTie(s, last->pitches[0]);
    s.bars[3]->layoutBreak = 3;
    s.bars[6]->layoutBreak = 3;
    mvtest::SpaceLikeEnteredMusic(s, 3);
    ASSERT_EQ(s.pageCount, 3u);

    MVRootSceneNode whole;
    s.UpdateScene(&whole);
    whole.UpdateHierarchyBounds();
    for (const bool pageNodeOnly : {true, false}) {
        MVPageScenes scenes(s, 1, pageNodeOnly ? 0 : 1);
        for (uint32_t p = 0; p < s.pageCount; ++p) {
            SCOPED_TRACE(testing::Message() << "page " << p + 1 << (pageNodeOnly ? ", page node" : ", root"));
            MVRootSceneNode* part = scenes.For(p);
            ASSERT_NE(part, nullptr);
            // The first page's bars are a third of the score's; the slur
            // brings most of them into the later pages.
            if (pageNodeOnly)
                EXPECT_LT(PageScenesCount(*part) * (p == 0 ? 2 : 1), PageScenesCount(whole));
            PImage* expected = PageScenesImage(s, whole, p, pageNodeOnly);
            PImage* drawn = PageScenesImage(s, *part, p, pageNodeOnly);
            EXPECT_EQ(PageScenesDifference(expected, drawn), 0);
            PImageRelease(expected);
            PImageRelease(drawn);
        }
    }
    // The whole root is updated as ever after the page scenes came and went.
    s.UpdateScene(&whole);
    EXPECT_GT(PageScenesCount(whole), 0u);
}
