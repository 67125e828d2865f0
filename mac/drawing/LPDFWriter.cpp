/*
 * Writes a PDF document page by page, drawing in pixels of a chosen resolution while the media box
 * keeps the paper's size in points. The constructor works out the page and opens the document,
 * StartPage and EndPage bracket the drawing of a page, and Close or Abandon ends the document. One
 * page is open at a time, and m_closed lets only the first of Close and Abandon act. When the
 * document could not be opened there is no graphics context, and the page calls draw nothing.
 */
#include "mac/drawing/LPDFWriter.h"

#include <cstring>

#include "library/graphics/LGraphicsPath.h"
#include "library/graphics/LGuiBrush.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PPDF.h"
#include "platform/drawing/PPath.h"

namespace {

const char kLPDFWriterTitle[] = "Reriru PDF File";
// The maker's name, until the product settings carry it.
const char kLPDFWriterCreator[] = "Reriru";

constexpr LPaperSizeID kLPDFWriterFallbackPaper = 5;  // A4

struct LPDFWriterPaperName {
    const char* name;
    LPaperSizeID id;
};

const LPDFWriterPaperName kLPDFWriterPaperNames[] = {
    {"Statement", 17}, {"US Statement", 17}, {"Letter", 18},  {"US Letter", 18},
    {"Legal", 19},     {"US Legal", 19},     {"Ledger", 20},  {"US Ledger", 20},
    {"Tabloid", 21},   {"US Tabloid", 21},
};


// One text segment is enough; FillGlyph does not define a glyph from such an outline.
bool LPDFWriterHasText(const LGraphicsPath& outline)
{
    for (const LGraphicsPathSegment* s = outline.GetFirstSegment(); s; s = s->next)
        if (s->HasText())
            return true;
    return false;
}

} // namespace

// The match is exact, so "letter" in small letters is unknown. The A sizes have the ids 1 to 8 and
// the B sizes 9 to 16: "A4" gives 1 + 4 = 5 and "B2" gives 9 + 2 = 11. Each character is read only
// after the one before it matched, so a short name is not read past its end.
LPaperSizeID LPaperSizeGetIDFromName(const char* name)
{
    if (!name)
        return kLPaperSizeIDUnknownName;
    for (const LPDFWriterPaperName& entry : kLPDFWriterPaperNames)
        if (std::strcmp(name, entry.name) == 0)
            return entry.id;
    // "A0" to "A7" and "B0" to "B7": one letter, one digit, nothing more.
    if ((name[0] == 'A' || name[0] == 'B') && name[1] >= '0' && name[1] <= '7' && name[2] == 0)
        return (name[0] == 'A' ? 1 : 9) + (name[1] - '0');
    return kLPaperSizeIDUnknownName;
}

LPDFWriter::LPDFWriter(const char* path, LPaperSizeID paperSize,
                       LPaperSizeOrientation orientation, unsigned long dotsPerInch)
{
    // No resolution would give no page; the PDF unit stands in.
    const unsigned long dpi = dotsPerInch ? dotsPerInch : 72;
    m_resolution = static_cast<float>(dpi);

    unsigned long width = 0, height = 0;
    LPaperSizeGetPhysicalDimensionsInPixels(paperSize, dpi, width, height);
    double widthMm = 0, heightMm = 0;
    LPaperSizeGetPhysicalDimensionsMm(paperSize, widthMm, heightMm);
    // A paper without a pixel size is replaced in both units, so that pixels and millimetres
    // describe the same paper.
    if (width == 0 || height == 0) {
        width = height = 0;
        LPaperSizeGetPhysicalDimensionsInPixels(kLPDFWriterFallbackPaper, dpi, width, height);
        LPaperSizeGetPhysicalDimensionsMm(kLPDFWriterFallbackPaper, widthMm, heightMm);
    }
    // Pixels and millimetres turn together; the media box and the page flip come from the
    // millimetres, the drawing area from the pixels.
    if (orientation == LPaperSizeOrientationLandscape) {
        const unsigned long w = width;
        width = height;
        height = w;
        const double mm = widthMm;
        widthMm = heightMm;
        heightMm = mm;
    }
    m_pageWidth = static_cast<float>(width);
    m_pageHeight = static_cast<float>(height);
    m_width = LPaintTruncate(m_pageWidth);
    m_height = LPaintTruncate(m_pageHeight);

    // The media box is the paper's exact size in points, not the whole
    // pixels, so that an A4 page is an A4 page.
    const double pointsPerPixel = 72.0 / static_cast<double>(dpi);
    // A4, 210 x 297 mm, gives about 595.28 x 841.89 points.
    m_mediaBox = PRectMake(0, 0, widthMm / 25.4 * 72.0, heightMm / 25.4 * 72.0);
    // At 144 dots per inch a pixel is 0.5 points: pixel row 0 maps to the top of the box and row
    // 100 to 50 points below it.
    m_pageFlip = PAffineTransformMake(pointsPerPixel, 0, 0, -pointsPerPixel, 0,
                                      m_mediaBox.size.height);

    m_context.paintX = 0;
    m_context.paintY = 0;
    m_context.paintWidth = m_pageWidth;
    m_context.paintHeight = m_pageHeight;
    PPDFMetadata metadata;
    metadata.title = kLPDFWriterTitle;
    metadata.creator = kLPDFWriterCreator;
    PGC* gc = PGCPDFContextCreate(path, m_mediaBox, &metadata);
    if (!gc)
        return;
    m_context.graphicsContext = gc;
    // The flip is the base, so that a reset keeps the page upright.
    PGCSetCTM(gc, m_pageFlip);
    m_context.baseTransform = m_pageFlip;
}

LPDFWriter::~LPDFWriter()
{
    Close();
}

void LPDFWriter::StartPage()
{
    PGC* gc = m_context.graphicsContext;
    if (!gc || m_pagesOpen > 0)
        return;
    PGCBeginPage(gc, &m_mediaBox);
    // Taken before the save, so that the loop in EndPage undoes this save too, along with those
    // the page left open.
    m_pageDepth = PGCGetGStateDepth(gc);
    PGCSaveGState(gc);
    PGCSetCTM(gc, m_pageFlip);
    ++m_pagesOpen;
}

void LPDFWriter::EndPage()
{
    PGC* gc = m_context.graphicsContext;
    if (!gc || m_pagesOpen == 0)
        return;
    // Clip saves left open by the page sit above the page's own.
    while (PGCGetGStateDepth(gc) > m_pageDepth)
        PGCRestoreGState(gc);
    // The restores changed the platform state behind the context's back; its copies of clip depth,
    // alpha and anti-aliasing are brought in line, or the next page would start with the old
    // page's values.
    m_context.clipDepth = 0;
    m_context.alpha = static_cast<float>(PGCGetAlpha(gc));
    m_context.antiAliasing = PGCGetShouldAntialias(gc);
    PGCEndPage(gc);
    --m_pagesOpen;
}

bool LPDFWriter::Close()
{
    if (m_closed)
        return m_written;
    // Set before the work, so that a later call, such as the destructor's, returns the first
    // result and does not close again.
    m_closed = true;
    PGC* gc = m_context.graphicsContext;
    if (!gc)
        return false;
    // A page still open is completed before the document closes; with none open this does nothing.
    EndPage();
    m_written = PGCPDFContextClose(gc);
    m_context.graphicsContext = nullptr;
    PGCRelease(gc);
    return m_written;
}

void LPDFWriter::Abandon()
{
    // After Close this does nothing, so a finished document is not discarded.
    if (m_closed)
        return;
    m_closed = true;
    PGC* gc = m_context.graphicsContext;
    m_context.graphicsContext = nullptr;
    m_pagesOpen = 0;
    // A document released without its close discards what it wrote.
    if (gc)
        PGCRelease(gc);
}

// The outline is used only the first time the document meets a key, so one key must stand for one
// outline throughout the document. A page must be open, and the key must lie below PPDFMaxGlyphs.
bool LPDFWriter::FillGlyph(uint32_t key, const LGraphicsPath& outline, const LGuiColorAlpha& colour)
{
    PGC* gc = m_context.graphicsContext;
    if (!gc || m_pagesOpen == 0 || outline.IsEmpty() || key >= PPDFMaxGlyphs)
        return false;
    if (!PGCPDFHasGlyph(gc, key)) {
        const LCGPath* built = LPDFWriterHasText(outline) ? nullptr : outline.GetCGPath();
        if (!built || !built->IsValid() || built->IsEmpty())
            return false;
        PPath* path = LPaintSurfaceCreatePlatformPath(*built);
        const bool defined =
            PGCPDFDefineGlyph(gc, key, path, outline.GetFillMode() != LGraphicsPath::kFillWinding);
        // Released whether or not the definition succeeded.
        PPathRelease(path);
        if (!defined)
            return false;
    }
    // The colour is applied at each showing and is no part of the definition, so one glyph serves
    // several colours.
    LGuiSolidBrush(colour).Apply(gc);
    return PGCPDFShowGlyph(gc, key);
}

void LPDFWriter::TransformReset(const LMatrix<float>& matrix)
{
    // The base transform is the page flip.
    LPaintSurface::TransformReset(m_context, matrix);
}
