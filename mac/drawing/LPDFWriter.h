#pragma once

#include <cstdint>

#include "library/core/LPaperSize.h"
#include "library/graphics/LGeometry.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGeometry.h"

enum LPaperSizeOrientation : int32_t {
    LPaperSizeOrientationPortrait = 0,
    LPaperSizeOrientationLandscape = 1,
};

// What the name lookup gives for a name it does not know; no paper has it.
constexpr LPaperSizeID kLPaperSizeIDUnknownName = 28;

// The paper size id of a platform paper name ("A4", "US Letter" ...),
// compared exactly; kLPaperSizeIDUnknownName for any other name or null.
LPaperSizeID LPaperSizeGetIDFromName(const char* name);

// A paint surface whose graphics context writes a PDF file. Used for one
// file: construct, then StartPage, draw and EndPage for each page, then
// Close (or destroy, which closes).
class LPDFWriter : public LPaintSurface {
public:
    // Pages of the paper (A4 for an id without dimensions), turned for
    // landscape. Drawing units are pixels at the resolution; the pages are
    // the paper's true size whatever the resolution. When the file cannot
    // be made the context has no graphics context and drawing does
    // nothing.
    LPDFWriter(const char* path, LPaperSizeID paperSize, LPaperSizeOrientation orientation,
               unsigned long dotsPerInch);
    ~LPDFWriter() override;

    // Begins a page: origin at its top-left corner, y down. Nothing while a
    // page is open.
    void StartPage();
    // Ends the page, first undoing what it left on the graphics state
    // (clips, transforms, opacity), so that each page starts alike.
    void EndPage();
    // Ends an open page and finishes the file. True when the file was
    // written whole and put in place; on failure the file that was at the
    // path stays as it was. Later calls answer the same.
    bool Close();
    // Drops the document unfinished: nothing is written and the file that
    // was at the path stays as it was. Later calls of Close answer false.
    void Abandon();

    // Fills a glyph outline with the colour, as a fill of the path would,
    // but the outline goes into the document once per key and each later
    // fill refers to it. False, drawing nothing, without an open page, for
    // an empty outline, one that carries text, or a key the document cannot
    // hold: the caller fills the path itself then. The caller keeps one
    // outline per key for the document's life.
    bool FillGlyph(uint32_t key, const LGraphicsPath& outline, const LGuiColorAlpha& colour);

    using LPaintSurface::TransformReset;
    // The matrix followed by the page flip.
    void TransformReset(const LMatrix<float>& matrix);

    LPaintContext& GetPaintContext() { return m_context; }
    // Pixels at the resolution.
    float GetPageWidth() const { return m_pageWidth; }
    float GetPageHeight() const { return m_pageHeight; }
    float GetResolution() const { return m_resolution; }
    double GetPageScale() const { return m_scale; }
    int GetPagesOpen() const { return m_pagesOpen; }

private:
    LPaintContext m_context;
    [[maybe_unused]] int32_t m_reserved0 = 0;  // kept, not read by the writer
    float m_pageWidth = 0;
    float m_pageHeight = 0;
    float m_resolution = 0;
    double m_scale = 1.0;
    int m_pagesOpen = 0;
    // Kept, not read by the writer.
    [[maybe_unused]] int32_t m_reserved1 = 100;
    [[maybe_unused]] int32_t m_reserved2 = 0;
    [[maybe_unused]] int32_t m_reserved3 = 0;

    // The page in points, and the transform from pixels into it.
    PRect m_mediaBox;
    PAffineTransform m_pageFlip;
    // The graphics-state depth below the page's own save.
    int m_pageDepth = 0;
    bool m_closed = false;
    bool m_written = false;
};
