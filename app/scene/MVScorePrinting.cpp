/*
 * Prints a score's pages and, separately, keeps a scene of only a few pages at a time. Printing
 * builds one page-to-device matrix, brings the job's scene up to date, then draws each page's node
 * on its own sheet. MVPageScenes replaces its root when a page outside the current run is asked
 * for, so a root it returned is valid only until then.
 */
#include "app/scene/MVScorePrinting.h"

#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "mac/drawing/LPrintSurface.h"
#include "platform/drawing/PGC.h"

float MVPrintUnitsPerMillimetre(double dotsPerInch)
{
    // The cast drops the digits past the fourth decimal: 300 dots per inch gives 118110.2, cut to
    // 118110, hence 11.811.
    return static_cast<float>(static_cast<long>(dotsPerInch * 393.700787) / 10000.0);
}

void MVTransformPageOnPaper(LMatrix<float>& matrix, const MVPrintJob& job, float pageWidth, float pageHeight)
{
    double width = 0, height = 0;
    LPaperSizeGetPhysicalDimensionsMm(job.paperSize, width, height);
    const float across = static_cast<float>(job.orientation == 1 ? height : width);
    const float down = static_cast<float>(job.orientation == 1 ? width : height);
    const float s = job.printScale;
    // The margins are in paper millimetres, so the translation has to come before the scale: a 210
    // wide page at scale 0.5 on 210 wide paper starts at 52.5. A page larger than the paper gets a
    // negative offset and overhangs both sides equally.
    const float tx = (across - pageWidth * s) / 2;
    const float ty = (down - pageHeight * s) / 2;
    matrix.Translate(tx, ty);
    matrix.Scale(s, s);
}

bool PrintingFunction(LPrintSurface& surface, MVPrintJob& job)
{
    MVScore* score = job.score;
    if (!score || !job.root)
        return false;
    const float k = MVPrintUnitsPerMillimetre(surface.GetResolution());
    LMatrix<float> matrix;
    matrix.Scale(k, k);
    MVTransformPageOnPaper(matrix, job, score->pageWidth, score->pageHeight);
    const LBoundingBox2T<float> clip =
        MVTransformCorners(matrix, LBoundingBox2T<float>{0, 0, score->pageWidth, score->pageHeight});

    // Printing shows the score as it is without counting as an edit.
    const bool unmodified = score->bUnmodified;
    score->CommitChange();
    score->UpdateScene(job.root);
    job.root->UpdateHierarchyBounds();
    // Restored ahead of the range check, so a refused range leaves the flag alone too.
    score->bUnmodified = unmodified;

    const int64_t first = job.firstPage, last = job.lastPage;
    if (first < 1 || first > last || last > static_cast<int64_t>(score->pageCount))
        return false;
    bool printed = false;
    for (int64_t p = first; p <= last; ++p) {
        MVPage* page = score->pages[static_cast<uint64_t>(p - 1)];
        MVNodeLink::Item* item = page ? page->link.Find(job.root) : nullptr;
        MVSceneNode* node = item ? item->GetNode() : nullptr;
        // A page without child nodes takes no sheet, whatever bSkipBlankPages says.
        if (!node || !node->GetFirstChild())
            continue;
        if (job.bSkipBlankPages && page->IsBlank())
            continue;
        if (surface.StartPage() != 0)
            continue;
        LPaintContext& context = surface.GetPaintContext();
        PGCTranslateCTM(context.graphicsContext, 0.5, 0.5);
        context.exactCoordinates = true;
        const LBoundingBox2T<float> pageRect = surface.GetPageRect();
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0xFF00, 0xFF00, 255}), pageRect.left,
                                pageRect.top, pageRect.right - pageRect.left, pageRect.bottom - pageRect.top);
        MVSurfacePainter painter(&context, true, false);
        node->Draw(painter, matrix, clip);
        // One finished page is enough for success; a page that fails to start or end does not stop
        // the ones after it.
        if (surface.EndPage() == 0)
            printed = true;
    }
    return printed;
}

MVPageScenes::MVPageScenes(MVScore& score, uint32_t pagesPerRun, uint32_t margin)
    : m_score(score), m_pagesPerRun(pagesPerRun ? pagesPerRun : 1), m_margin(margin)
{
    // Read once and reused for each run, which is why the bars must not change during this
    // object's life.
    score.GetSceneBarReach(m_reach);
}

MVPageScenes::~MVPageScenes()
{
    delete m_root;
}

MVRootSceneNode* MVPageScenes::For(uint32_t page)
{
    // The root is tested first because m_first and m_last start at 0 and would otherwise match
    // page 0.
    if (m_root && page >= m_first && page <= m_last)
        return m_root;
    // Freed before the next is made: two runs are never held at once.
    delete m_root;
    // With 4 pages per run, page 10 falls in the run 8 to 11; a margin of 1 widens the window to 7
    // to 12.
    m_first = page - page % m_pagesPerRun;
    m_last = m_first + (m_pagesPerRun - 1);
    m_root = new (std::nothrow) MVRootSceneNode;
    if (!m_root)
        return nullptr;
    const uint32_t low = m_first > m_margin ? m_first - m_margin : 0;
    // A sum below m_last has wrapped around, so the window is then left open to the highest index.
    const uint32_t high = m_last + m_margin < m_last ? UINT32_MAX : m_last + m_margin;
    // Pages without bars still get their pages and systems.
    MVScore::SceneWindow window;
    if (!m_score.GetScenePageWindow(low, high, m_reach, window)) {
        window.firstPage = low;
        window.lastPage = high;
    }
    // An update with a window takes the root off the score's list of roots, so no entry for it
    // remains once it is freed.
    m_score.UpdateScene(m_root, &window);
    m_root->UpdateHierarchyBounds();
    return m_root;
}
