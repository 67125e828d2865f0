/*
 * Runs a print job from saved settings to a finished PDF. DoPrint turns the settings into a paper
 * size in points, shows the print panel, writes the choices back and lets the client draw its
 * pages. The session holds the PDF context and, while that is open, refuses a new paper, printable
 * area or path; the surface puts pages on it and sets up their coordinates. Order matters: the
 * paper comes before the printable area, both before BeginDocument, and a job ends in either
 * EndDocument or AbandonDocument.
 */
#include "mac/drawing/LPrintSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/LFontAttributes.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LPDFWriter.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PPDF.h"
#include "platform/drawing/PPrintPanel.h"
#include "platform/windows/PView.h"

namespace {

const char kLPrintSurfaceTitle[] = "Reriru PDF File";
const char kLPrintSurfaceCreator[] = "Reriru";

// The names the session gives its papers, by paper id; the name lookup
// turns them back into ids.
const char* const kLPrintSessionPaperNames[] = {
    nullptr, "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7",
    "US Statement", "US Letter", "US Legal", "US Ledger", "US Tabloid",
};
// Index 0 of the table is a null entry, so valid ids run from 1 up to and including this number.
// Table order must agree with the ids in LPrintSurfacePaperMm, where 17 is US Statement.
constexpr int kLPrintSessionNamedPapers = 21;

// The paper of an id in millimetres, with the sizes the print manager
// knows better than the paper table.
bool LPrintSurfacePaperMm(LPaperSizeID id, double& width, double& height)
{
    switch (id) {
    case 0:
        return false;
    case 17:
        width = 139.7, height = 215.9;
        return true;
    case 18:
        width = 215.9, height = 279.4;
        return true;
    case 19:
        width = 215.9, height = 355.6;
        return true;
    // Ledger and Tabloid have the same size here, 792 x 1224 points, so a search by size from the
    // lowest id meets Ledger before Tabloid.
    case 20:
    case 21:
        width = 279.4, height = 431.8;
        return true;
    // The result is true whatever the table does with the id. The sizes start from zero, so an id
    // that leaves them untouched is stopped by the positive-size check in DoPrint.
    default:
        width = height = 0;
        LPaperSizeGetPhysicalDimensionsMm(id, width, height);
        return true;
    }
}

// Copies, page range, paper size, orientation, preview and print
// selection shown.
constexpr unsigned kPrintPanelOptions = PPrintPanelShowsCopies | PPrintPanelShowsPageRange | PPrintPanelShowsPaperSize |
                                        PPrintPanelShowsOrientation | PPrintPanelShowsPrintSelection |
                                        PPrintPanelShowsPreview;
// Pins the combined mask, so a changed option constant stops the build instead of quietly changing
// the panel.
static_assert(kPrintPanelOptions == 0x2002F);

long LPrintSurfacePoints(double mm) { return std::lround(mm / 25.4 * 72.0); }

} // namespace

// --- Session ----------------------------------------------------------------

LPrintSession::LPrintSession(const char* path, double marginX, double marginY)
    : m_path(path ? strdup(path) : nullptr)
{
    // A negative, infinite or NaN margin is ignored and the field keeps its default of 0.
    if (std::isfinite(marginX) && marginX > 0)
        m_marginX = marginX;
    if (std::isfinite(marginY) && marginY > 0)
        m_marginY = marginY;
}

LPrintSession::~LPrintSession()
{
    AbandonDocument();
    std::free(m_path);
    std::free(m_suggestion);
}

void LPrintSession::SetPaperSize(double width, double height)
{
    // The PDF context was created with the current paper as its page box, so the paper must not
    // change while a document is open.
    if (m_gc || !std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return;
    m_paper = PSize{width, height};
    // A chosen area belongs to the paper it was chosen for. Callers that want their own area must
    // therefore set it after the paper.
    m_boundsChosen = false;
}

void LPrintSession::SetImageableBounds(PRect bounds)
{
    const double x = bounds.origin.x, y = bounds.origin.y, w = bounds.size.width, h = bounds.size.height;
    // The finite checks are needed because NaN would make all the range comparisons false and slip
    // through. The half point of slack admits areas measured on unrounded paper: 595.28 points
    // wide still fits a paper of 595.
    if (m_gc || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || x < 0 ||
        y < 0 || w < 1 || h < 1 || x + w > m_paper.width + 0.5 || y + h > m_paper.height + 0.5)
        return;
    m_bounds = bounds;
    m_boundsChosen = true;
}

void LPrintSession::SetPath(const char* path)
{
    if (m_gc || !path || !path[0])
        return;
    // Copied before the old path is freed: a failed copy keeps the old path, and the argument may
    // be the session's own path.
    char* copy = strdup(path);
    if (!copy)
        return;
    std::free(m_path);
    m_path = copy;
}

void LPrintSession::SetFileSuggestion(const char* path)
{
    // Null or empty text clears the suggestion, after which GetFileSuggestion falls back to the
    // path. A failed copy of real text keeps the old one.
    char* copy = path && path[0] ? strdup(path) : nullptr;
    if (path && path[0] && !copy)
        return;
    std::free(m_suggestion);
    m_suggestion = copy;
}

PRect LPrintSession::GetImageableBounds() const
{
    if (m_boundsChosen)
        return m_bounds;
    // Margins past a quarter of the paper would leave next to nothing to
    // print on.
    const double mx = std::fmin(m_marginX, m_paper.width / 4);
    // With a paper of 612 x 792 and margins of 200, the margins are cut to 153 and 198, which
    // leaves an area of 306 x 396.
    const double my = std::fmin(m_marginY, m_paper.height / 4);
    return PRectMake(mx, my, m_paper.width - 2 * mx, m_paper.height - 2 * my);
}

const char* LPrintSession::GetPaperName() const
{
    // Compared in whole points and both ways round, so a turned 792 x 612 paper is still found as
    // US Letter.
    const long w = std::lround(m_paper.width), h = std::lround(m_paper.height);
    for (int id = 1; id <= kLPrintSessionNamedPapers; ++id) {
        double mw = 0, mh = 0;
        LPrintSurfacePaperMm(id, mw, mh);
        const long pw = LPrintSurfacePoints(mw), ph = LPrintSurfacePoints(mh);
        if ((pw == w && ph == h) || (pw == h && ph == w))
            return kLPrintSessionPaperNames[id];
    }
    return "";
}

int LPrintSession::BeginDocument()
{
    if (m_gc || !m_path)
        return kErrorDocument;
    PPDFMetadata metadata;
    metadata.title = kLPrintSurfaceTitle;
    metadata.creator = kLPrintSurfaceCreator;
    m_gc = PGCPDFContextCreate(m_path, PRectMake(0, 0, m_paper.width, m_paper.height), &metadata);
    m_pages = 0;
    return m_gc ? 0 : kErrorDocument;
}

int LPrintSession::BeginPage()
{
    if (!m_gc)
        return kErrorNoDocument;
    if (m_pageOpen)
        return kErrorPage;
    const PRect box = PRectMake(0, 0, m_paper.width, m_paper.height);
    PGCBeginPage(m_gc, &box);
    m_pageOpen = true;
    return 0;
}

int LPrintSession::EndPage()
{
    if (!m_gc)
        return kErrorNoDocument;
    if (!m_pageOpen)
        return kErrorPage;
    PGCEndPage(m_gc);
    m_pageOpen = false;
    ++m_pages;
    return 0;
}

int LPrintSession::EndDocument()
{
    if (!m_gc)
        return kErrorNoDocument;
    // The members are cleared before the close, so the session can begin another document even
    // when writing fails.
    PGC* gc = m_gc;
    m_gc = nullptr;
    m_pageOpen = false;
    // The result is kept in a local because the context is released before it is returned.
    const bool written = PGCPDFContextClose(gc);
    PGCRelease(gc);
    return written ? 0 : kErrorWrite;
}

void LPrintSession::AbandonDocument()
{
    // Released unclosed, the document leaves the path alone.
    if (m_gc)
        PGCRelease(m_gc);
    m_gc = nullptr;
    m_pageOpen = false;
}

// --- Surface ----------------------------------------------------------------

LPrintSurface::LPrintSurface(LPrintSession* session) : m_session(session) {}

LPrintSurface::~LPrintSurface() {}

void LPrintSurface::GetPrintPaperMargins()
{
    if (!m_session)
        return;
    const PRect bounds = m_session->GetImageableBounds();
    m_marginX = static_cast<int>(bounds.origin.x);
    m_marginY = static_cast<int>(bounds.origin.y);
}

int LPrintSurface::StartPage()
{
    if (!m_session)
        return LPrintSession::kErrorNoDocument;
    // Asked first: when the session refuses, the surface's context, counters and depth stay as
    // they were.
    const int status = m_session->BeginPage();
    if (status != 0)
        return status;
    PGC* gc = m_session->GetPageContext();
    m_context.graphicsContext = gc;
    // Taken before the save below, so that EndPage, unwinding to this depth, undoes that save too.
    m_pageDepth = PGCGetGStateDepth(gc);
    PGCSaveGState(gc);
    // The page's device space has its origin at the paper's bottom-left
    // corner; move it to the printable area's, then turn y downwards from
    // that area's top edge.
    const PRect bounds = m_session->GetImageableBounds();
    // On a 792 point paper with an area 36 from the top and 720 high, the first move goes up 792 -
    // 36 - 720 = 36 and the second another 720. The flip then puts y = 0 at 756 from the bottom,
    // with y growing downwards.
    const double paperHeight = m_session->GetPaperSize().height;
    PGCTranslateCTM(gc, bounds.origin.x, paperHeight - bounds.origin.y - bounds.size.height);
    PGCTranslateCTM(gc, 0, m_height);
    PGCScaleCTM(gc, 1, -1);
    m_context.baseTransform = PGCGetCTM(gc);
    ++m_pagesOpen;
    ++m_pagesStarted;
    return 0;
}

int LPrintSurface::EndPage()
{
    if (!m_session)
        return LPrintSession::kErrorNoDocument;
    if (PGC* gc = m_context.graphicsContext) {
        // Clips and transforms the page left open sit above its own save.
        while (PGCGetGStateDepth(gc) > m_pageDepth)
            PGCRestoreGState(gc);
        // The restores changed the graphics state behind the paint context's back, so its copies
        // are read again from the context.
        m_context.clipDepth = 0;
        m_context.alpha = static_cast<float>(PGCGetAlpha(gc));
        m_context.antiAliasing = PGCGetShouldAntialias(gc);
    }
    m_context.graphicsContext = nullptr;
    m_context.baseTransform = PAffineTransform{};
    const int status = m_session->EndPage();
    if (status == 0 && m_pagesOpen > 0)
        --m_pagesOpen;
    return status;
}

bool LPrintSurface::DoPrint(PView* view, LPrintFunction& function, LPrintSettings& settings)
{
    if (!m_session)
        return false;
    double widthMm = 0, heightMm = 0;
    // A paper size kept from an earlier run counts only when both flags are set; otherwise the
    // paper id decides.
    if (settings.bPrintableAreaKnown && settings.bPaperSizeKnown) {
        widthMm = settings.paperWidth;
        heightMm = settings.paperHeight;
    } else if (!LPrintSurfacePaperMm(settings.paperSize, widthMm, heightMm)) {
        return false;
    }
    if (!std::isfinite(widthMm) || !std::isfinite(heightMm) || widthMm <= 0 || heightMm <= 0 ||
        widthMm > 10000 || heightMm > 10000)
        return false;
    double width = static_cast<double>(LPrintSurfacePoints(widthMm));
    double height = static_cast<double>(LPrintSurfacePoints(heightMm));
    // Very small sizes pass the check above but round to nothing: 0.1 mm is 0.28 points and
    // becomes 0.
    if (width < 1 || height < 1)
        return false;
    const bool landscape = settings.orientation == 1;
    // Swaps only when shape and orientation disagree. Letter at 612 x 792 becomes 792 x 612 for
    // landscape, while a stored 792 x 612 stays as it is.
    if (landscape != (width > height)) {
        const double w = width;
        width = height;
        height = w;
    }
    m_session->SetPaperSize(width, height);

    // The panel starts from the paper, the requested pages and copies, and
    // the session's file.
    PPrintInfo info;
    info.paperSize = m_session->GetPaperSize();
    info.orientation = landscape ? 1 : 0;
    info.imageableBounds = m_session->GetImageableBounds();
    std::snprintf(info.paperName, sizeof info.paperName, "%s", m_session->GetPaperName());
    info.firstPage = settings.firstPage;
    info.lastPage = settings.lastPage;
    info.copies = settings.copies > 0 ? settings.copies : 1;
    if (const char* offered = m_session->GetFileSuggestion()) {
        info.destination = PPrintDestinationFile;
        std::snprintf(info.outputPath, sizeof info.outputPath, "%s", offered);
    }
    // The panel lives for the run: a job for a printer goes to the printer
    // it chose once the document is written.
    struct PanelHolder {
        PPrintPanel* panel = PPrintPanel::Create();
        ~PanelHolder() { delete panel; }
    } holder;
    holder.panel->SetOptions(kPrintPanelOptions);
    if (holder.panel->RunModal(view ? view->GetWindow() : nullptr, info) != PPrintPanelOK)
        return false;
    // The paper goes first because setting it drops the chosen area. Both are read back below,
    // since the session may have refused a value.
    m_session->SetPaperSize(info.paperSize.width, info.paperSize.height);
    m_session->SetImageableBounds(info.imageableBounds);
    if (info.destination == PPrintDestinationFile && info.outputPath[0])
        m_session->SetPath(info.outputPath);

    // The user's choices go back to the settings.
    const PSize paper = m_session->GetPaperSize();
    const PRect bounds = m_session->GetImageableBounds();
    settings.paperWidth = static_cast<float>(paper.width / 72.0 * 25.4);
    settings.paperHeight = static_cast<float>(paper.height / 72.0 * 25.4);
    settings.bPaperSizeKnown = true;
    GetPrintPaperMargins();
    // The origin is reported in truncated points, unlike the area's size: 18.9 points counts as 18
    // and gives 6.35 mm.
    settings.printableOriginX = static_cast<float>(static_cast<int>(m_marginX * m_scale) / 72.0 * 25.4);
    settings.printableOriginY = static_cast<float>(static_cast<int>(m_marginY * m_scale) / 72.0 * 25.4);
    settings.printableWidth = static_cast<float>(bounds.size.width / 72.0 * 25.4);
    settings.printableHeight = static_cast<float>(bounds.size.height / 72.0 * 25.4);
    settings.bPrintableAreaKnown = true;
    settings.orientation = info.orientation != 0 ? 1 : 0;
    char name[260] = {};
    std::snprintf(name, sizeof name, "%s", info.paperName);
    settings.paperSize = LPaperSizeGetIDFromName(name);
    settings.copies = info.copies > 0 ? info.copies : 1;
    // The chosen pages, within the requested ones.
    const int requestedFirst = settings.firstPage, requestedLast = settings.lastPage;
    // With pages 2 to 10 requested, a choice of 0 to 99 gives 2 to 10, and a choice of 5 to 3
    // gives 5 to 5.
    settings.firstPage = std::max(requestedFirst, std::min(info.firstPage, requestedLast));
    settings.lastPage = std::max(settings.firstPage, std::min(info.lastPage, requestedLast));

    // Asked with the final settings and before a document exists, so a refusal has nothing to
    // undo. The settings keep the panel's choices all the same.
    if (!function.CanPrint(view, settings))
        return false;

    m_context.paintX = 0;
    m_context.paintY = 0;
    // StartPage uses this height to place the origin, so it must be set before the client draws.
    m_width = static_cast<int>(std::lround(bounds.size.width));
    m_height = static_cast<int>(std::lround(bounds.size.height));
    m_context.paintWidth = m_width;
    m_context.paintHeight = m_height;
    m_pagesStarted = 0;

    if (m_session->BeginDocument() != 0)
        return false;
    // A job that printed nothing has no document to send: the file that
    // was there stays, and the run does not count as printed.
    if (!function.Print(*this) || m_pagesStarted == 0) {
        m_session->AbandonDocument();
        return false;
    }
    if (m_session->EndDocument() != 0)
        return false;
    // The printer is handed the file at the path, so the document has to be ended first.
    if (info.destination == PPrintDestinationPrinter)
        return holder.panel->SendToPrinter(m_session->GetPath());
    return true;
}

bool LPrinter::PrintToPrinterWithSettingsV(PView* view, LPrintSession& session, LPrintSettings& settings,
                                           LPrintFunction& function)
{
    LPrintSurface surface(&session);
    LPaintContext& context = surface.GetPaintContext();
    context.SetFont(LFontAttributes("Helvetica", 11.0f / LMacFontSizeGetRatio(), LFontAttributes::kUnitPoints));
    return surface.DoPrint(view, function, settings);
}
