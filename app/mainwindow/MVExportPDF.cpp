/*
 * Exports a score's pages to one PDF and supplies the default folder, file name and disk estimate
 * for it. The job's constructor prepares a transform and clip box in points; Process counts the
 * pages, then draws each page's scene node between StartPage and EndPage. The writer ends with
 * Close when the loop completes and with Abandon when a stop is requested.
 */
#include "app/mainwindow/MVExportPDF.h"

#include <cmath>
#include <cstring>

#include "app/model/MVScore.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVScorePrinting.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"

void MVExportDefaultFolder(char* folder)
{
    // The user's setting comes first, then the documents folder, then an empty string. The size of
    // the buffer is not passed, so the caller must supply one large enough for a path.
    LUserSettingGetString("Settings", "DefaultFolder", "", folder);
    if (!folder[0] && !LFile::GetUserDocumentsFolder(folder))
        folder[0] = 0;
}

void MVExportDefaultName(const MVScore* score, char* name)
{
    if (!score || !LFile::PreprocessName(score->title.text.GetString(), name))
        std::strcpy(name, "Filename");
}

namespace {

MVSceneNode* MVExportPageNode(const MVScore& score, uint32_t index, MVSceneNode* root)
{
    if (!root || index >= score.pageCount)
        return nullptr;
    MVPage* page = score.pages[index];
    MVNodeLink::Item* item = page ? page->link.Find(root) : nullptr;
    return item ? item->GetNode() : nullptr;
}

} // namespace

MVExportPDFData::MVExportPDFData(const char* path, LPaperSizeID paperSize, LPaperSizeOrientation pageOrientation,
                                 MVSceneNode* root, const MVScore* forScore)
    : paper(paperSize), orientation(pageOrientation), score(forScore), sceneRoot(root)
{
    // A path that does not fit is not copied at all, as a shortened one would name a different
    // file.
    if (path && std::strlen(path) < sizeof target)
        std::strcpy(target, path);
    const float k = kMVExportPointsPerMillimetre;
    for (int row = 0; row < 4; ++row) {
        // Scales the first two entries of every row, so x and y turn into points, including any
        // offset in the last row, while z keeps its scale.
        transform.m[4 * row] *= k;
        transform.m[4 * row + 1] *= k;
    }
    if (score)
        clipBox = LBoundingBox2T<float>{0, 0, score->pageWidth * k, score->pageHeight * k};
}

uint32_t MVExportPageCount(const MVScore& score, MVSceneNode* root)
{
    uint32_t n = score.pageCount;
    if (n == 0)
        return 0;
    const MVSceneNode* last = MVExportPageNode(score, n - 1, root);
    // A last page with no node or nothing in it is left out: 5 pages with an empty last one count
    // as 4. Only one page is ever taken off, and n is at least 1 here.
    if (!last || !last->GetFirstChild())
        --n;
    return n;
}

uint64_t MVExportPDFDiskNeed(const MVScore& score, uint32_t pages)
{
    // 200 dpi in pixels per millimetre.
    const float k = 7.874016f;
    const uint64_t height = static_cast<uint64_t>(std::ceil(score.pageHeight * k));
    const uint64_t width = static_cast<uint64_t>(std::ceil(score.pageWidth * k));
    // One byte per pixel, computed in 64 bits. A page of 210 by 297 mm is 1654 by 2339 pixels, or
    // 3868706 bytes.
    return pages * height * width;
}

LProcessResult Process(LProcessInterface& pi, MVExportPDFData& job)
{
    pi.SetProgress(0);
    if (!job.score || !job.sceneRoot || !job.target[0])
        return LProcessResultFailed;
    const MVScore& score = *job.score;
    const uint32_t n = MVExportPageCount(score, job.sceneRoot);
    if (n == 0) {
        // A file without pages is no document to hand anyone.
        pi.SetError("The score has no page to export.");
        return LProcessResultFailed;
    }
    LPDFWriter writer(job.target, job.paper, job.orientation, 72);
    if (!writer.GetPaintContext().graphicsContext)
        return LProcessResultFailed;
    MVPDFPainter painter(&writer, true);

    // The page lies where the page images draw it: no half-unit nudge of
    // a pixel grid, which in points would move the page off its images.
    const LMatrix<float>& matrix = job.transform;
    const LBoundingBox2T<float>& clip = job.clipBox;
    for (uint32_t i = 0; i < n; ++i) {
        // Stopping is tested before the page, before drawing and after it, so a slow page delays a
        // stop by little more than its own drawing.
        if (pi.IsToStop()) {
            writer.Abandon();
            return LProcessResultStopped;
        }
        // With pageScenes each page has a scene root of its own; otherwise all share sceneRoot.
        // The page count above uses sceneRoot in both cases.
        MVSceneNode* node = MVExportPageNode(score, i, job.pageScenes ? job.pageScenes->For(i) : job.sceneRoot);
        // Skipped before StartPage, so a page without a node leaves no blank sheet.
        if (!node)
            continue;
        writer.StartPage();
        // A vector page has no pixel grid to put lines on.
        writer.GetPaintContext().exactCoordinates = true;
        if (pi.IsToStop()) {
            writer.Abandon();
            return LProcessResultStopped;
        }
        node->Draw(painter, matrix, clip);
        if (pi.IsToStop()) {
            writer.Abandon();
            return LProcessResultStopped;
        }
        writer.EndPage();
        pi.SetProgress(static_cast<double>(i + 1) / n);
    }
    // The export counts as done only if closing the file succeeds too.
    return writer.Close() ? LProcessResultDone : LProcessResultFailed;
}
