#include "app/mainwindow/MVExportImage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/model/MVScore.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/LImagePainter.h"
#include "platform/PGC.h"
#include "platform/PImage.h"
#include "platform/PImageWriters.h"

namespace {

struct MVImageCodecWriter {
    LImageCodecID codec;
    const char* description;
    const char* pattern;
};

// The codecs written here, in id order.
const MVImageCodecWriter kMVImageCodecWriters[] = {
    {kMVImageCodecJPEG, "Joint Photographic Experts Group", "*.jpg"},
    {kMVImageCodecPNG, "Portable Network Graphics", "*.png"},
    {kMVImageCodecTIFF, "Tagged Image File Format", "*.tif"},
};

MVSceneNode* MVExportImagePageNode(const MVScore& score, uint32_t index, MVSceneNode* root)
{
    if (!root || index >= score.pageCount)
        return nullptr;
    MVPage* page = score.pages[index];
    MVNodeLink::Item* item = page ? page->link.Find(root) : nullptr;
    return item ? item->GetNode() : nullptr;
}

int MVExportImagePixels(float millimetres, float k)
{
    // Pixels of a side, rounded up; a hair below a whole pixel stays that
    // pixel, as rasterers count it.
    const double pixels = std::ceil(static_cast<double>(millimetres) * k - 0.001);
    if (!(pixels >= 1) || pixels > PImageMaxSide)
        return 0;
    return static_cast<int>(pixels);
}

bool MVExportImageWrite(const PImage* image, const char* target)
{
    switch (MVImageCodecFromPath(target)) {
    case kMVImageCodecPNG:
        return PImageWritePNGFile(image, target);
    case kMVImageCodecJPEG:
        return PImageWriteJPEGFile(image, target, 100);
    case kMVImageCodecTIFF:
        return PImageWriteTIFFFile(image, target);
    default:
        return false;
    }
}

} // namespace

LImageCodecID MVImageCodecFromPath(const char* path)
{
    LImageCodec codec;
    codec.InitFromFilePath(path);
    return codec.id;
}

bool MVImageCodecCanWrite(LImageCodecID codec)
{
    for (const MVImageCodecWriter& w : kMVImageCodecWriters)
        if (w.codec == codec)
            return true;
    return false;
}

const char* MVImageCodecPreferredExtension(LImageCodecID codec) { return LImageCodec(codec).GetPreferredExtension(); }

void MVImageCodecAppendWriteFilter(LStringLongTemplate<char>& out)
{
    for (const MVImageCodecWriter& w : kMVImageCodecWriters) {
        out.Append(w.description);
        out.Append('\0');
        out.Append(w.pattern);
        out.Append('\0');
    }
}

MVExportImageData::MVExportImageData(MVSceneNode* root, const MVScore* forScore, uint32_t dpi,
                                     bool transparentBackground)
    : sceneRoot(root), score(forScore), transparent(transparentBackground)
{
    const float k = static_cast<float>(dpi) / 25.4f;
    if (score && dpi > 0) {
        width = MVExportImagePixels(score->pageWidth, k);
        height = MVExportImagePixels(score->pageHeight, k);
        if (width == 0 || height == 0 ||
            static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > PImageMaxPixels)
            width = height = 0;
    }
    transform.Scale(k, k);
    clipBox = LBoundingBox2T<float>{0, 0, static_cast<float>(width), static_cast<float>(height)};
}

namespace {
MVExportImagePageHook g_pageHook = nullptr;
}

void MVExportImageSetPageHook(MVExportImagePageHook hook) { g_pageHook = hook; }

LProcessResult Process(LProcessInterface& pi, MVExportImageData& job)
{
    char status[300];
    std::snprintf(status, sizeof status, "Exporting \"%s\"...", job.displayName);
    pi.SetStatus(status, 1);
    pi.SetProgress(0);
    if (!job.IsValid() || !job.score || !MVImageCodecCanWrite(MVImageCodecFromPath(job.target)))
        return LProcessResultFailed;
    MVSceneNode* node = MVExportImagePageNode(*job.score, job.pageIndex, job.sceneRoot);
    if (!node)
        return LProcessResultFailed;

    LImagePainterImageTarget picture;
    {
        LImagePainter painter(&picture);
        painter.CreateContext(job.width, job.height);
        LPaintContext& context = painter.GetPaintContext();
        if (!context.graphicsContext)
            return LProcessResultFailed;
        // A scaled page is drawn smoothed and where it lies: no nudge to
        // pixel centres, which suits screen widgets only.
        PGCSetShouldAntialias(context.graphicsContext, true);
        context.antiAliasing = true;
        context.exactCoordinates = true;
        if (!job.transparent)
            LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0xFF00, 0xFF00, 255}), 0, 0,
                                    static_cast<float>(job.width), static_cast<float>(job.height));
        MVSurfacePainter surface(&context, true, job.transparent);
        node->Draw(surface, job.transform, job.clipBox);
    }
    if (g_pageHook)
        g_pageHook(pi, job.pageIndex);
    if (pi.IsToStop())
        return LProcessResultStopped;
    if (!picture.image || !MVExportImageWrite(picture.image, job.target))
        return LProcessResultFailed;
    pi.SetProgress(1);
    return LProcessResultDone;
}
