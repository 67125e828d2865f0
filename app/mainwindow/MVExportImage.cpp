/*
 * Draws one page of a score's scene into a picture in memory and saves it in the format the
 * target's extension names. The job's constructor works out the pixel size, transform and clip
 * box; the caller then fills in target, displayName and pageIndex and passes the job to Process.
 * Process draws the page, gives a stop request its last chance and hands the picture to
 * MVExportImageWrite, which picks a platform writer or the library's encoders. A job whose size
 * cannot be represented has width and height 0 and is refused before any drawing.
 */
#include "app/mainwindow/MVExportImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/model/MVScore.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LStream.h"
#include "library/graphics/LGuiBrush.h"
#include "library/images/LImageCodecFilterList.h"
#include "library/images/LImageSave.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageWriters.h"

namespace {

// A page is tied to its scene node through its link list, searched by scene root, so one page can
// have nodes in several scenes. Null means an index past the end, an empty page slot or a page
// with no node under this root.
MVSceneNode* MVExportImagePageNode(const MVScore& score, uint32_t index, MVSceneNode* root)
{
    if (!root || index >= score.pageCount)
        return nullptr;
    MVPage* page = score.pages[index];
    MVNodeLink::Item* item = page ? page->link.Find(root) : nullptr;
    return item ? item->GetNode() : nullptr;
}

// At 300 dpi a side of 210 mm comes to 2480.3 and gives 2481 pixels, while 25.4 mm gives exactly
// 300. 0 stands for a side that cannot be used.
int MVExportImagePixels(float millimetres, float k)
{
    // Pixels of a side, rounded up; a hair below a whole pixel stays that
    // pixel, as rasterers count it.
    const double pixels = std::ceil(static_cast<double>(millimetres) * k - 0.001);
    // The negated comparison also rejects NaN, which a plain "pixels < 1" would let through to the
    // cast.
    if (!(pixels >= 1) || pixels > PImageMaxSide)
        return 0;
    return static_cast<int>(pixels);
}

// Cairo's premultiplied words as straight B8G8R8A8 pixels.
bool MVExportImageBuffer(const PImage* image, LImageBuffer& buffer, uint32_t dpi)
{
    const int width = PImageGetWidth(image), height = PImageGetHeight(image);
    LImageFormat format(kLPFB8G8R8A8, width, height);
    // Pixels per metre, rounded: 300 dpi gives 11811. The cap is applied before the cast because
    // converting a double too large for int is undefined.
    const int ppm = static_cast<int>(std::min(dpi / 0.0254 + 0.5, 2147483647.0));
    format.SetResolution(ppm, ppm);
    if (width <= 0 || height <= 0 || !buffer.AllocateNewBuffer(format) ||
        !PImageCopyPixels(image, reinterpret_cast<uint32_t*>(buffer.GetData()), buffer.GetWidthBytes()))
        return false;
    for (int y = 0; y < height; ++y) {
        unsigned char* p = buffer.GetData() + static_cast<uint64_t>(y) * buffer.GetWidthBytes();
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            // Opaque pixels are the same in both forms, and an alpha of 0 must not reach the
            // division below.
            if (a == 255 || a == 0)
                continue;
            // Undoes the premultiplication with rounding: a colour byte of 64 at alpha 128 becomes
            // (64 * 255 + 64) / 128 = 128. The cap keeps a colour larger than its alpha from
            // wrapping in the byte.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(std::min(255u, (p[c] * 255u + a / 2) / a));
        }
    }
    return true;
}

// The formats the library encodes itself: encoded in memory, then put in
// place whole, so that a failed or stopped save leaves the old file.
LProcessResult MVExportImageWriteEncoded(LProcessInterface& pi, const PImage* image, const char* target,
                                         LImageCodecID codec, uint32_t dpi)
{
    LImageBuffer buffer;
    if (!MVExportImageBuffer(image, buffer, dpi))
        return LProcessResultFailed;
    LImageEncodeSettings settings;
    // Each anymap extension gets its own kind; ".pnm" keeps the colour form.
    if (codec == 10)
        settings.pnm.variant = 3;
    else if (codec == 11)
        settings.pnm.variant = 4;
    LSizedArray<unsigned char> bytes;
    LOutputStreamByteArray stream(bytes);
    LProcessImageSave<LOutputStreamByteArray> job;
    // The job holds only pointers to these locals, so they must all outlive the Process call.
    job.image = &buffer;
    job.codec = LImageCodec(codec);
    job.settings = &settings;
    job.stream = &stream;
    const LProcessResult result = Process(pi, job);
    // A stop or failure during encoding returns before the target is touched, and the caller can
    // still tell the two apart.
    if (result != LProcessResultDone)
        return result;
    return LWriteFileAtomic(target, bytes.Get(), bytes.GetSize()) ? LProcessResultDone : LProcessResultFailed;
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
    return LImageCodecVetoer().IsEnabled(LImageCodec(codec), kLImageIOSave);
}

const char* MVImageCodecPreferredExtension(LImageCodecID codec) { return LImageCodec(codec).GetPreferredExtension(); }

void MVImageCodecAppendWriteFilter(LStringLongTemplate<char>& out)
{
    LImageCodecFilterList list;
    LStringLongTemplate<char> filter;
    // out is extended only when the list could be built; otherwise it stays as it was.
    if (list.Init(filter, kLImageIOSave, LImageCodecVetoer()))
        out.Append(filter);
    list.Clear();
}

LProcessResult MVExportImageWrite(LProcessInterface& pi, const PImage* image, const char* target, uint32_t dpi)
{
    const LImageCodecID codec = MVImageCodecFromPath(target);
    // Checked before the switch, so a format whose saving is disabled is refused even where a
    // platform writer exists for it.
    if (!image || !MVImageCodecCanWrite(codec))
        return LProcessResultFailed;
    switch (codec) {
    case kMVImageCodecPNG:
        return PImageWritePNGFile(image, target) ? LProcessResultDone : LProcessResultFailed;
    case kMVImageCodecJPEG:
        return PImageWriteJPEGFile(image, target, 100) ? LProcessResultDone : LProcessResultFailed;
    case kMVImageCodecTIFF:
        return PImageWriteTIFFFile(image, target) ? LProcessResultDone : LProcessResultFailed;
    default:
        return MVExportImageWriteEncoded(pi, image, target, codec, dpi);
    }
}

MVExportImageData::MVExportImageData(MVSceneNode* root, const MVScore* forScore, uint32_t dpi,
                                     bool transparentBackground)
    : sceneRoot(root), score(forScore), transparent(transparentBackground), dpi(dpi)
{
    // Pixels per millimetre: 300 dpi gives about 11.81.
    const float k = static_cast<float>(dpi) / 25.4f;
    // Without a score or a resolution both sides stay 0, which IsValid reports as false.
    if (score && dpi > 0) {
        width = MVExportImagePixels(score->pageWidth, k);
        height = MVExportImagePixels(score->pageHeight, k);
        // Each side may fit while the whole picture does not, so the product is tested too, in 64
        // bits as it can exceed an int. One bad side clears both.
        if (width == 0 || height == 0 ||
            static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > PImageMaxPixels)
            width = height = 0;
    }
    transform.Scale(k, k);
    // Set last, since it needs the final width and height.
    clipBox = LBoundingBox2T<float>{0, 0, static_cast<float>(width), static_cast<float>(height)};
}

namespace {
// One hook for the whole program: setting another replaces it.
MVExportImagePageHook g_pageHook = nullptr;
}

void MVExportImageSetPageHook(MVExportImagePageHook hook) { g_pageHook = hook; }

LProcessResult Process(LProcessInterface& pi, MVExportImageData& job)
{
    char status[300];
    std::snprintf(status, sizeof status, "Exporting \"%s\"...", job.displayName);
    pi.SetStatus(status, 1);
    pi.SetProgress(0);
    // Everything that can be refused cheaply is refused before a picture is allocated.
    if (!job.IsValid() || !job.score || !MVImageCodecCanWrite(MVImageCodecFromPath(job.target)))
        return LProcessResultFailed;
    MVSceneNode* node = MVExportImagePageNode(*job.score, job.pageIndex, job.sceneRoot);
    if (!node)
        return LProcessResultFailed;

    // Declared outside the painter's block because its image is used after the painter is gone.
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
        // A transparent export skips the fill, so undrawn areas keep their alpha for the writer.
        if (!job.transparent)
            LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0xFF00, 0xFF00, 255}), 0, 0,
                                    static_cast<float>(job.width), static_cast<float>(job.height));
        MVSurfacePainter surface(&context, true, job.transparent);
        node->Draw(surface, job.transform, job.clipBox);
    }
    // Runs before the stop test, so a stop requested from the hook still prevents the file from
    // being written.
    if (g_pageHook)
        g_pageHook(pi, job.pageIndex);
    if (pi.IsToStop())
        return LProcessResultStopped;
    if (!picture.image)
        return LProcessResultFailed;
    const LProcessResult written = MVExportImageWrite(pi, picture.image, job.target, job.dpi);
    if (written != LProcessResultDone)
        return written;
    // Full progress is reported only once the file is in place.
    pi.SetProgress(1);
    return LProcessResultDone;
}
