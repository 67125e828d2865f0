/*
 * Writes PDF files through the PGC drawing calls and judges them from outside, with command line
 * tools and by rastering pages to pixels. Each test creates a context in its own scratch folder,
 * draws between PGCBeginPage and PGCEndPage, and closes before it looks at the result, because the
 * file appears under its name only on a successful close. Structure is checked by expanding the
 * file with qpdf and counting operators as text; appearance is checked by probing single pixels.
 * Closing and releasing are separate steps: a closed context still has to be released.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PPDF.h"
#include "platform/drawing/PPath.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

// A failing program gives an empty string. A check that some text is present then fails as it
// should, but a check that text is absent would pass, so such a check needs a positive one beside
// it.
std::string PPDFTestInfo(const std::vector<std::string>& args)
{
    const testsupport::ProgramRun run = testsupport::RunProgram(args);
    return run.status == 0 ? run.output : "";
}

// Binary mode keeps the bytes as they are. A file that can't be opened reads as an empty string.
std::string PPDFTestRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PPDF, DeviceSpaceIsYUpFromThePageBottomAndPagesTakeTheirOwnSize)
{
    testsupport::ScratchFolder folder("ppdf-");
    const std::string pdf = folder / "pages.pdf";
    PPDFMetadata metadata;
    metadata.title = "Notes \xC3\xA9t\xC3\xA9";  // UTF-8 kept as it is
    PGC* gc = PGCPDFContextCreate(pdf.c_str(), PRectMake(0, 0, 200, 100), &metadata);
    ASSERT_NE(gc, nullptr);
    EXPECT_TRUE(PGCIsPDFContext(gc));
    // A null rectangle gives the page the size the context was created with, here 200 x 100.
    PGCBeginPage(gc, nullptr);
    PGCSetFillColor(gc, 1, 0, 0, 1);
    PGCFillRect(gc, PRectMake(0, 0, 10, 10));
    PGCEndPage(gc);
    const PRect tall = PRectMake(0, 0, 50, 80);
    PGCBeginPage(gc, &tall);
    PGCSetFillColor(gc, 0, 0, 1, 1);
    PGCFillRect(gc, PRectMake(0, 70, 10, 10));
    PGCEndPage(gc);
    EXPECT_TRUE(PGCPDFContextClose(gc));
    // Closing again reports the first result and isn't an error.
    EXPECT_TRUE(PGCPDFContextClose(gc));
    // Drawing after the close does nothing.
    PGCBeginPage(gc, nullptr);
    PGCFillRect(gc, PRectMake(0, 0, 10, 10));
    PGCEndPage(gc);
    PGCRelease(gc);

    const std::string info = PPDFTestInfo({"pdfinfo", "-f", "1", "-l", "2", pdf});
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    1 size:  200 x 100 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  50 x 80 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Notes \xC3\xA9t\xC3\xA9\n"), std::string::npos) << info;

    // At 72 dots per inch one point is one pixel. Raster rows count from the top, so row 95 of 100
    // lies near y 5, inside the red square at the origin, while row 5 lies near y 95 and stays
    // white.
    PImage* first = testsupport::RasterPdfPage(pdf, 1, 72, 200, 100);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(first, 5, 95), 0xFFFF0000u));
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(first, 5, 5), 0xFFFFFFFFu));
    PImageRelease(first);
    // The blue square spans y 70 to 80 on a page 80 high, which makes it rows 0 to 10. Measured
    // against the context's height of 100 instead, it would miss row 5.
    PImage* second = testsupport::RasterPdfPage(pdf, 2, 72, 50, 80);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(second, 5, 5), 0xFF0000FFu));
    EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(second, 5, 75), 0xFFFFFFFFu));
    PImageRelease(second);

    // Malformed metadata is left out; the document is still whole.
    metadata.title = "bad \xFF\xFE";
    metadata.creator = "\xED\xA0\x80";  // a surrogate
    gc = PGCPDFContextCreate(pdf.c_str(), PRectMake(0, 0, 100, 100), &metadata);
    ASSERT_NE(gc, nullptr);
    EXPECT_TRUE(PGCPDFContextClose(gc));
    PGCRelease(gc);
    const std::string plain = PPDFTestInfo({"pdfinfo", pdf});
    // Finding the page count proves that pdfinfo ran; without it the two absence checks below
    // would pass on an empty string.
    EXPECT_NE(plain.find("Pages:           1"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Title:"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Creator:"), std::string::npos) << plain;
}

TEST(PPDF, RefusesSizesAndPathsItCannotUse)
{
    testsupport::ScratchFolder folder("ppdf-");
    const std::string pdf = folder / "x.pdf";
    // One row for each way a size can be unusable: zero, negative, not a number, infinite and too
    // large.
    const PRect sizes[] = {PRectMake(0, 0, 0, 100), PRectMake(0, 0, 100, -1),
                           PRectMake(0, 0, NAN, 100), PRectMake(0, 0, 100, INFINITY),
                           PRectMake(0, 0, 1e7, 100)};
    for (const PRect& size : sizes)
        EXPECT_EQ(PGCPDFContextCreate(pdf.c_str(), size, nullptr), nullptr);
    // An existing path that is a folder, not a file. The next one lies in a folder that doesn't
    // exist.
    const std::string folderItself = folder / ".";
    const std::string missing = folder / "none/x.pdf";
    for (const char* path : {static_cast<const char*>(nullptr), "", folderItself.c_str(),
                             missing.c_str()})
        EXPECT_EQ(PGCPDFContextCreate(path, PRectMake(0, 0, 100, 100), nullptr), nullptr)
            << (path ? path : "(null)");
    // A refused creation leaves nothing behind, not even a temporary file.
    EXPECT_TRUE(folder.Entries().empty());
    // Contexts of other kinds are left alone.
    PGC* bitmap = PGCCreateBitmapContext(nullptr, 4, 4, 0);
    EXPECT_FALSE(PGCIsPDFContext(bitmap));
    PGCBeginPage(bitmap, nullptr);
    PGCEndPage(bitmap);
    EXPECT_FALSE(PGCPDFContextClose(bitmap));
    EXPECT_FALSE(PGCPDFContextClose(nullptr));
    PGCRelease(bitmap);
}

TEST(PPDF, ReplacesTheFileOnlyOnAClose)
{
    testsupport::ScratchFolder folder("ppdf-");
    const std::string old = folder / "old.pdf";
    {
        std::ofstream out(old, std::ios::binary);
        out << "previous";
    }
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // forgot to carry the mode over would show.
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);

    // Released without a close: nothing changes.
    PGC* gc = PGCPDFContextCreate(old.c_str(), PRectMake(0, 0, 100, 100), nullptr);
    ASSERT_NE(gc, nullptr);
    PGCBeginPage(gc, nullptr);
    PGCFillRect(gc, PRectMake(0, 0, 50, 50));
    PGCEndPage(gc);
    PGCRelease(gc);
    // The page was drawn and ended, yet without a close the old contents must survive, and the
    // folder listing below shows no leftover either.
    EXPECT_EQ(PPDFTestRead(old), "previous");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.pdf"});

    // Through a link: the file it names is replaced, keeping its mode, and
    // the link stays.
    const std::string link = folder / "link.pdf";
    // The target is relative, so it is resolved from the link's own folder and not from the
    // working directory.
    ASSERT_EQ(symlink("old.pdf", link.c_str()), 0);
    gc = PGCPDFContextCreate(link.c_str(), PRectMake(0, 0, 100, 100), nullptr);
    ASSERT_NE(gc, nullptr);
    EXPECT_TRUE(PGCPDFContextClose(gc));
    PGCRelease(gc);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the PDF header.
    EXPECT_EQ(PPDFTestRead(old).rfind("%PDF-", 0), 0u);
    struct stat info;
    ASSERT_EQ(stat(old.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // lstat describes the link itself, where stat above followed a name to its file. If the close
    // had renamed the new file over the link, this would be a regular file.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // A new file has the ordinary permissions less the umask.
    const mode_t mask = umask(022);
    umask(mask);
    const std::string fresh = folder / "new.pdf";
    gc = PGCPDFContextCreate(fresh.c_str(), PRectMake(0, 0, 100, 100), nullptr);
    ASSERT_NE(gc, nullptr);
    EXPECT_TRUE(PGCPDFContextClose(gc));
    PGCRelease(gc);
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
    // The listing is in name order, not in the order of creation, and holds no temporary files.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"link.pdf", "new.pdf", "old.pdf"}));
}

// A square with a square hole, by the even-odd rule: 20 units, the hole
// the middle 10.
PPath* PPDFTestRing()
{
    // The caller owns the path and releases it with PPathRelease.
    PPath* ring = PPathCreateMutable();
    PPathAddRect(ring, nullptr, PRectMake(0, 0, 20, 20));
    // Both rectangles are added the same way, so the hole depends on the fill rule. That is why
    // the ring is defined as a glyph with true as the last argument where its look matters.
    PPathAddRect(ring, nullptr, PRectMake(5, 5, 10, 10));
    return ring;
}

// Counts matches by restarting the search one character after each find, so overlapping matches
// count too.
size_t PPDFTestCount(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// One outline shown on two pages in two colours: the document holds it
// once, as a glyph of a Type 3 font, and each page shows it where the
// transform puts it, in the colour that fills.
TEST(PPDF, AGlyphIsDefinedOnceAndShownInTheFillColourOnEveryPage)
{
    testsupport::ScratchFolder folder("ppdf-glyph-");
    const std::string pdf = folder / "glyphs.pdf";
    PGC* gc = PGCPDFContextCreate(pdf.c_str(), PRectMake(0, 0, 200, 100), nullptr);
    ASSERT_NE(gc, nullptr);
    PPath* ring = PPDFTestRing();
    EXPECT_FALSE(PGCPDFHasGlyph(gc, 7));
    // A glyph can be defined before any page is open; only showing it needs a page.
    EXPECT_TRUE(PGCPDFDefineGlyph(gc, 7, ring, true));
    EXPECT_TRUE(PGCPDFHasGlyph(gc, 7));
    // The first outline stays.
    PPath* other = PPathCreateMutable();
    PPathAddRect(other, nullptr, PRectMake(0, 0, 2, 2));
    // Defining a number again succeeds but changes nothing. The pixel probes below confirm it: the
    // 2 x 2 square would leave the pixel at x 12 white, since that lies 2 units from the glyph's
    // origin at 10.
    EXPECT_TRUE(PGCPDFDefineGlyph(gc, 7, other, false));
    PPathRelease(other);
    // Without an open page nothing is shown.
    EXPECT_FALSE(PGCPDFShowGlyph(gc, 7));

    const struct {
        double x, y, red, blue;
    } uses[] = {{10, 10, 1, 0}, {150, 60, 0, 1}};
    for (const auto& use : uses) {
        PGCBeginPage(gc, nullptr);
        PGCSaveGState(gc);
        PGCTranslateCTM(gc, use.x, use.y);
        PGCSetFillColor(gc, use.red, 0, use.blue, 1);
        EXPECT_TRUE(PGCPDFShowGlyph(gc, 7));
        // Showing the glyph a second time in the same place changes no pixel, but makes four uses
        // in all against the single definition counted below.
        EXPECT_TRUE(PGCPDFShowGlyph(gc, 7));
        PGCRestoreGState(gc);
        PGCEndPage(gc);
    }
    ASSERT_TRUE(PGCPDFContextClose(gc));
    // A closed document takes no new glyphs, even under an unused number.
    EXPECT_FALSE(PGCPDFDefineGlyph(gc, 8, ring, true));
    PGCRelease(gc);
    PPathRelease(ring);

    EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", pdf}).status, 0);
    const std::string fonts = PPDFTestInfo({"pdffonts", pdf});
    EXPECT_NE(fonts.find("Type 3"), std::string::npos) << fonts;
    const std::string flat = folder / "flat.pdf";
    // The QDF form has its streams uncompressed and its objects written out one by one, so the
    // page operators can be searched as plain text.
    ASSERT_EQ(testsupport::RunProgram({"qpdf", "--qdf", "--object-streams=disable", pdf, flat}).status, 0);
    const std::string text = PPDFTestRead(flat);
    // One glyph procedure, which both pages' text selects.
    EXPECT_EQ(PPDFTestCount(text, " d1"), 1u);
    EXPECT_GE(PPDFTestCount(text, " Tf"), 2u);
    // Text extraction reads the glyphs as spaces.
    const testsupport::ProgramRun extracted = testsupport::RunProgram({"pdftotext", pdf, "-"});
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    EXPECT_EQ(extracted.output.find_first_not_of(" \n\f"), std::string::npos) << extracted.output;

    // Rows from the top; the device space is y up.
    const struct {
        int page, x, y;
        uint32_t colour;
    } probes[] = {
        {1, 12, 88, 0xFFFF0000u}, {1, 20, 80, 0xFFFFFFFFu}, {1, 28, 72, 0xFFFF0000u}, {1, 160, 30, 0xFFFFFFFFu},
        {2, 152, 38, 0xFF0000FFu}, {2, 160, 30, 0xFFFFFFFFu}, {2, 12, 88, 0xFFFFFFFFu},
    };
    PImage* pages[2] = {testsupport::RasterPdfPage(pdf, 1, 72, 200, 100), testsupport::RasterPdfPage(pdf, 2, 72, 200, 100)};
    ASSERT_NE(pages[0], nullptr);
    ASSERT_NE(pages[1], nullptr);
    // Pages count from 1 in the file and in the probes, from 0 in the array.
    for (const auto& p : probes)
        EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(pages[p.page - 1], p.x, p.y), p.colour))
            << "page " << p.page << " at " << p.x << "," << p.y << ": " << std::hex
            << PImageGetPixel(pages[p.page - 1], p.x, p.y);
    PImageRelease(pages[0]);
    PImageRelease(pages[1]);
}

// A filled outline ends without its close (a fill closes it anyway, and a
// close costs a move back to the start in the file); a box keeps its
// close and stays a rectangle of the file.
TEST(PPDF, FilledOutlinesEndWithoutACloseAndBoxesStayRectangles)
{
    testsupport::ScratchFolder folder("ppdf-close-");
    const std::string pdf = folder / "fills.pdf";
    PGC* gc = PGCPDFContextCreate(pdf.c_str(), PRectMake(0, 0, 100, 100), nullptr);
    ASSERT_NE(gc, nullptr);
    PGCBeginPage(gc, nullptr);
    // A closed right triangle with its corner at (x, y).
    auto triangle = [gc](double x, double y, double side) {
        PGCBeginPath(gc);
        PGCMoveToPoint(gc, x, y);
        PGCAddLineToPoint(gc, x + side, y);
        PGCAddLineToPoint(gc, x, y + side);
        PGCClosePath(gc);
    };
    PGCSetFillColor(gc, 1, 0, 0, 1);
    triangle(10, 10, 40);
    PGCFillPath(gc);
    PGCSetFillColor(gc, 0, 0, 1, 1);
    PGCFillRect(gc, PRectMake(60, 60, 20, 20));
    // A stroke keeps its close: it draws the closing corner.
    PGCSetStrokeColor(gc, 0, 0, 0, 1);
    triangle(60, 10, 30);
    PGCStrokePath(gc);
    PGCEndPage(gc);
    ASSERT_TRUE(PGCPDFContextClose(gc));
    PGCRelease(gc);

    EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", pdf}).status, 0);
    const std::string flat = folder / "flat.pdf";
    ASSERT_EQ(testsupport::RunProgram({"qpdf", "--qdf", "--object-streams=disable", pdf, flat}).status, 0);
    const std::string text = PPDFTestRead(flat);
    // The filled triangle must end in its last line and then the fill, with no close between. The
    // box is written as a single rectangle operator. No fill may follow a bare move, which is what
    // a dropped close could leave behind, and the one close that remains belongs to the stroked
    // triangle.
    EXPECT_EQ(PPDFTestCount(text, " l f\n"), 1u) << text;
    EXPECT_EQ(PPDFTestCount(text, " re f\n"), 1u);
    EXPECT_EQ(PPDFTestCount(text, " m f"), 0u);
    EXPECT_EQ(PPDFTestCount(text, " h\n"), 1u);

    PImage* page = testsupport::RasterPdfPage(pdf, 1, 72, 100, 100);
    ASSERT_NE(page, nullptr);
    // The triangle's long side runs along x + y = 60. Pixel (30, 82) is near y 18, sum 48, so it
    // is red; (40, 60) is near y 40, sum 80, so it is white. Pixel (70, 30) is the middle of the
    // blue box.
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {{14, 86, 0xFFFF0000u}, {30, 82, 0xFFFF0000u}, {40, 60, 0xFFFFFFFFu}, {70, 30, 0xFF0000FFu}};
    for (const auto& p : probes)
        EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(page, p.x, p.y), p.colour))
            << p.x << "," << p.y << ": " << std::hex << PImageGetPixel(page, p.x, p.y);
    PImageRelease(page);
}

// Dashes are drawn as a bitmap context draws them: an empty dash among
// dashes of some length draws nothing, a pattern of empty dashes alone
// draws its round caps as dots, and a phase below zero counts from the
// pattern's end.
TEST(PPDF, DashesDrawAsOnABitmap)
{
    testsupport::ScratchFolder folder("ppdf-dash-");
    const std::string pdf = folder / "dashes.pdf";
    PGC* gc = PGCPDFContextCreate(pdf.c_str(), PRectMake(0, 0, 100, 100), nullptr);
    ASSERT_NE(gc, nullptr);
    PGCBeginPage(gc, nullptr);
    PGCSetStrokeColor(gc, 0, 0, 0, 1);
    PGCSetLineWidth(gc, 3);
    PGCSetLineCap(gc, PLineCap::Round);
    // The pattern {6, 6, 0, 6} repeats every 18 units from x 2: a dash to 8, a gap, the empty dash
    // at 14, a gap, then the next dash from 20 to 26. For the last line a phase of -4 in a pattern
    // 8 long equals 4, the start of the gap, so the line is blank until about x 6 and then drawn
    // to 10.
    const struct {
        double y, phase;
        std::vector<double> dash;
    } lines[] = {{80, 0, {6, 6, 0, 6}}, {50, 0, {0, 8}}, {20, -4, {4, 4}}};
    for (const auto& line : lines) {
        // Each call replaces the pattern before it and must come before the stroke that uses it.
        PGCSetLineDash(gc, line.phase, line.dash.data(), line.dash.size());
        PGCBeginPath(gc);
        PGCMoveToPoint(gc, 2, line.y);
        PGCAddLineToPoint(gc, 98, line.y);
        PGCStrokePath(gc);
    }
    PGCEndPage(gc);
    ASSERT_TRUE(PGCPDFContextClose(gc));
    PGCRelease(gc);
    EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", pdf}).status, 0);
    PImage* page = testsupport::RasterPdfPage(pdf, 1, 72, 100, 100);
    ASSERT_NE(page, nullptr);
    // Rows from the top. The first line's empty dash would sit at x 14;
    // the dots of the second at 2, 10, 18 ...; the third starts with a gap.
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {{5, 20, 0xFF000000u},  {14, 20, 0xFFFFFFFFu}, {23, 20, 0xFF000000u}, {10, 50, 0xFF000000u},
                  {14, 50, 0xFFFFFFFFu}, {18, 50, 0xFF000000u}, {3, 80, 0xFFFFFFFFu},  {8, 80, 0xFF000000u}};
    for (const auto& p : probes)
        EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(page, p.x, p.y), p.colour))
            << p.x << "," << p.y << ": " << std::hex << PImageGetPixel(page, p.x, p.y);
    PImageRelease(page);
}

TEST(PPDF, GlyphsRefuseWhatTheyCannotHold)
{
    testsupport::ScratchFolder folder("ppdf-glyph-refuse-");
    PPath* ring = PPDFTestRing();
    PPath* empty = PPathCreateMutable();
    PGC* bitmap = PGCCreateBitmapContext(nullptr, 10, 10, 0);
    // Contexts that aren't PDF contexts, and a null one, answer false to every glyph call made
    // here.
    EXPECT_FALSE(PGCPDFDefineGlyph(bitmap, 0, ring, false));
    EXPECT_FALSE(PGCPDFShowGlyph(bitmap, 0));
    EXPECT_FALSE(PGCPDFHasGlyph(bitmap, 0));
    EXPECT_FALSE(PGCPDFDefineGlyph(nullptr, 0, ring, false));
    PGCRelease(bitmap);

    PGC* gc = PGCPDFContextCreate((folder / "refuse.pdf").c_str(), PRectMake(0, 0, 100, 100), nullptr);
    ASSERT_NE(gc, nullptr);
    // Glyph numbers run from 0 to PPDFMaxGlyphs - 1, so the limit itself is the first one refused.
    EXPECT_FALSE(PGCPDFDefineGlyph(gc, PPDFMaxGlyphs, ring, false));
    EXPECT_FALSE(PGCPDFHasGlyph(gc, PPDFMaxGlyphs));
    // An outline with nothing in it is refused like a null one.
    EXPECT_FALSE(PGCPDFDefineGlyph(gc, 1, empty, false));
    EXPECT_FALSE(PGCPDFDefineGlyph(gc, 1, nullptr, false));
    PPath* far = PPathCreateMutable();
    // One unit taller than the greatest extent allowed.
    PPathAddRect(far, nullptr, PRectMake(0, 0, 10, PPDFMaxGlyphExtent + 1));
    EXPECT_FALSE(PGCPDFDefineGlyph(gc, 1, far, false));
    PPathRelease(far);
    EXPECT_TRUE(PGCPDFDefineGlyph(gc, PPDFMaxGlyphs - 1, ring, false));
    PGCBeginPage(gc, nullptr);
    // Number 1 was refused three times above, and none of those attempts may have left a half-made
    // glyph under it.
    EXPECT_FALSE(PGCPDFShowGlyph(gc, 1));
    EXPECT_TRUE(PGCPDFShowGlyph(gc, PPDFMaxGlyphs - 1));
    // A scale that would carry the glyph's reach past the device's.
    PGCSaveGState(gc);
    // Under this factor a point PPDFMaxGlyphExtent units out lands at about PGCMaxCoordinate. The
    // same glyph was shown a moment ago, so the refusal comes from the transform alone.
    PGCScaleCTM(gc, PGCMaxCoordinate / PPDFMaxGlyphExtent, PGCMaxCoordinate / PPDFMaxGlyphExtent);
    EXPECT_FALSE(PGCPDFShowGlyph(gc, PPDFMaxGlyphs - 1));
    // Restoring drops the huge scale before the page ends.
    PGCRestoreGState(gc);
    PGCEndPage(gc);
    EXPECT_TRUE(PGCPDFContextClose(gc));
    PGCRelease(gc);
    PPathRelease(ring);
    PPathRelease(empty);
    // The refused calls must not have left broken objects or operators in the file.
    EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", folder / "refuse.pdf"}).status, 0);
}


// An image is stored once, however often the pages draw it, and every
// drawing shows it; a picture made anew with the same pixels for each page
// (a watermark) is stored once too.
TEST(PPDF, AnImageIsStoredOnceAndEveryDrawingShowsIt)
{
    testsupport::ScratchFolder folder("ppdf-images-");
    const std::string pdf = folder / "images.pdf";
    std::vector<uint32_t> red(16 * 16, 0xFFFF0000u), blue(16 * 16, 0xFF0000FFu);
    // This picture is one object used on both pages; the red one is created afresh in each turn of
    // the loop.
    PImage* b = PImageCreateWithPixels(16, 16, blue.data(), 16 * 4);
    ASSERT_NE(b, nullptr);
    PGC* gc = PGCPDFContextCreate(pdf.c_str(), PRectMake(0, 0, 200, 100), nullptr);
    ASSERT_NE(gc, nullptr);
    for (int page = 0; page < 2; ++page) {
        PImage* a = PImageCreateWithPixels(16, 16, red.data(), 16 * 4);
        ASSERT_NE(a, nullptr);
        PGCBeginPage(gc, nullptr);
        PGCDrawImage(gc, PRectMake(10, 10, 20, 20), a);
        PGCDrawImage(gc, PRectMake(50, 10, 20, 20), b);
        PGCDrawImage(gc, PRectMake(90, 10, 20, 20), a);
        PGCDrawImage(gc, PRectMake(130, 10, 20, 20), a);
        PGCEndPage(gc);
        // Released before the document is closed, so the context can't rely on the caller's
        // reference for what it still has to write. It also can't tell pictures apart by address
        // alone, since the next one may be allocated in the same place.
        PImageRelease(a);
    }
    ASSERT_TRUE(PGCPDFContextClose(gc));
    PGCRelease(gc);
    PImageRelease(b);

    const testsupport::ProgramRun check = testsupport::RunProgram({"qpdf", "--check", pdf});
    EXPECT_EQ(check.status, 0) << check.output;
    // The output is searched as well as the exit status, so a mere warning fails the test too.
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    const std::string flat = folder / "flat.pdf";
    ASSERT_EQ(testsupport::RunProgram({"qpdf", "--qdf", "--object-streams=disable", pdf, flat}).status, 0);
    // Eight drawings of three PImage objects, but two different sets of pixels, so two stored
    // images.
    EXPECT_EQ(PPDFTestCount(PPDFTestRead(flat), "/Subtype /Image"), 2u);
    for (int page = 1; page <= 2; ++page) {
        PImage* shown = testsupport::RasterPdfPage(pdf, page, 72, 200, 100);
        ASSERT_NE(shown, nullptr);
        // Row 80 is near y 20, the middle of each 20 unit square, and the first four x values are
        // the squares' centres. At 170 nothing is drawn. Naming the pair type on the first entry
        // lets the others be plain braces.
        for (const auto& [x, colour] : {std::pair{20, 0xFFFF0000u}, {60, 0xFF0000FFu}, {100, 0xFFFF0000u},
                                        {140, 0xFFFF0000u}, {170, 0xFFFFFFFFu}})
            EXPECT_TRUE(testsupport::PixelIs(PImageGetPixel(shown, x, 80), colour))
                << "page " << page << " x " << x << ": " << std::hex << PImageGetPixel(shown, x, 80);
        PImageRelease(shown);
    }
}

}  // namespace
