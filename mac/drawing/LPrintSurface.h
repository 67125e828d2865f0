#pragma once

#include <cstdint>

#include "library/core/LPaperSize.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGeometry.h"

class LPrintSurface;

// What the user chose for a print run, kept by the caller between runs.
// Lengths in millimetres; pages counted from 1.
struct LPrintSettings {
    float printableWidth = 0;
    float printableHeight = 0;
    bool bPrintableAreaKnown = false;
    float paperWidth = 0;
    float paperHeight = 0;
    bool bPaperSizeKnown = false;
    float printableOriginX = 0;
    float printableOriginY = 0;
    int orientation = 0;  // 1 landscape, anything else portrait
    LPaperSizeID paperSize = 0;
    int copies = 1;
    int firstPage = 1;
    int lastPage = 1;
};

// Forwards Print to the client's printing function,
// bool PrintingFunction(LPrintSurface&, T&).
template <typename T>
class LPrintFunctionTemplate : public LPrintFunction {
public:
    explicit LPrintFunctionTemplate(T* client) : m_client(client) {}
    bool Print(LPrintSurface& surface) override;

private:
    T* m_client;
};

// The print session a run sends its document to: one document of pages on
// one paper, written as a PDF file that replaces the path only when the
// document ends without error.
class LPrintSession {
public:
    // Margins in points: the origin of the printable area on the paper,
    // the same on the far sides.
    explicit LPrintSession(const char* path, double marginX = 0, double marginY = 0);
    ~LPrintSession();
    LPrintSession(const LPrintSession&) = delete;
    LPrintSession& operator=(const LPrintSession&) = delete;

    // The paper in points, as it will be printed (already turned); the
    // printable area goes back to the margins.
    void SetPaperSize(double width, double height);
    PSize GetPaperSize() const { return m_paper; }
    // The printable area on the paper, top-left origin, in points.
    PRect GetImageableBounds() const;
    // The printable area a print panel chose for the paper; one that does
    // not lie on the paper is refused.
    void SetImageableBounds(PRect bounds);
    // Where the document is written; refused while one is open.
    void SetPath(const char* path);
    const char* GetPath() const { return m_path; }
    // The file a print panel offers when the job goes to a file; without
    // one it offers the path. A session whose path is a private spool sets
    // one: a file printed there would not be the user's to keep.
    void SetFileSuggestion(const char* path);
    const char* GetFileSuggestion() const { return m_suggestion ? m_suggestion : m_path; }
    // The platform's name of the paper, "" for a size it has no name for.
    const char* GetPaperName() const;

    // 0 or an error code (kErrorDocument when the document cannot be made
    // or one is open already).
    int BeginDocument();
    // Without a page open: kErrorNoDocument or kErrorPage.
    int BeginPage();
    PGC* GetPageContext() const { return m_pageOpen ? m_gc : nullptr; }
    int EndPage();
    // Writes the file; kErrorWrite when that failed.
    int EndDocument();
    // Drops the document: whatever file was at the path stays.
    void AbandonDocument();
    int GetPageCount() const { return m_pages; }

    static constexpr int kErrorDocument = -30870;
    static constexpr int kErrorNoDocument = -30871;
    static constexpr int kErrorPage = -30872;
    static constexpr int kErrorWrite = -30873;

private:
    char* m_path = nullptr;
    char* m_suggestion = nullptr;
    double m_marginX = 0;
    double m_marginY = 0;
    PSize m_paper{612, 792};
    PRect m_bounds{};
    bool m_boundsChosen = false;
    PGC* m_gc = nullptr;
    bool m_pageOpen = false;
    int m_pages = 0;
};

// A paint surface for printer pages: between StartPage and EndPage its
// context draws on the page with the origin at the printable area's
// top-left corner and y down, in points.
class LPrintSurface : public LPaintSurface {
public:
    explicit LPrintSurface(LPrintSession* session);
    // Destroys the context only: it neither ends pages nor the document.
    ~LPrintSurface() override;

    // 0 or the session's error code.
    virtual int StartPage();
    virtual int EndPage();

    // The print run: paper from the settings, the print panel run over the
    // view's window, the user's choices written back, the client asked,
    // the document begun, drawn and ended (at the file the user chose,
    // when the job goes to a file). True when the document was printed;
    // false for paper id 0, a cancelled panel (the settings stay as they
    // were), a refusal, a document that cannot be begun, a job that
    // printed no page, or one that could not be written (no file is left
    // then).
    bool DoPrint(PView* view, LPrintFunction& function, LPrintSettings& settings);

    // Margins := the origin of the session's printable area, truncated.
    void GetPrintPaperMargins();

    LPaintContext& GetPaintContext() { return m_context; }
    int GetPagesOpen() const { return m_pagesOpen; }
    unsigned long GetPagesStarted() const { return m_pagesStarted; }
    int GetMarginX() const { return m_marginX; }
    int GetMarginY() const { return m_marginY; }
    double GetResolution() const { return m_resolution; }
    double GetPageScale() const { return m_scale; }
    // The printable area in points.
    LBoundingBox2T<float> GetPageRect() const
    {
        return {0, 0, static_cast<float>(m_width), static_cast<float>(m_height)};
    }

private:
    LPaintContext m_context;
    int m_pagesOpen = 0;
    unsigned long m_pagesStarted = 0;
    int m_marginX = 0;
    int m_marginY = 0;
    double m_resolution = 72.0;
    double m_scale = 1.0;

    LPrintSession* m_session;
    int m_pageDepth = 0;
};

class LPrinter {
public:
    // A print surface for the run on the session; its result.
    static bool PrintToPrinterWithSettingsV(PView* view, LPrintSession& session, LPrintSettings& settings,
                                            LPrintFunction& function);
};

template <typename T>
bool LPrintFunctionTemplate<T>::Print(LPrintSurface& surface)
{
    return m_client && PrintingFunction(surface, *m_client);
}
