/*
 * Finds picture files in the resource folders, holds one platform image per object and draws it
 * into contexts whose y runs downwards. Loading goes from a name to a path, to the first kind that
 * exists, and on to the image held by LGuiCocoaImage; a number becomes its decimal text first. The
 * integer drawing calls of LGuiImage and LGuiIcon end in LGuiCocoaImage::Draw, where a source of
 * four zeros stands for the whole image. The holder owns a single reference, so whatever replaces
 * m_image also releases the former one.
 */
#include "mac/drawing/LGuiImage.h"

#include <cstring>

#include "library/core/LFile.h"
#include "library/core/LFormat.h"
#include "library/core/LString.h"
#include "library/images/LCGImageRefReader.h"
#include "library/images/LImageBuffer.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"

namespace {

// Counts the terminating zero, so the longest path that fits has 259 characters.
constexpr uint64_t kLGuiImagePathSize = 260;

// A zero size with an origin other than 0, 0 is not whole; Draw then rejects it for its empty
// size.
bool LGuiImageIsWholeSource(const PRect& source)
{
    return source.origin.x == 0 && source.origin.y == 0 && source.size.width == 0 &&
           source.size.height == 0;
}

// The source as its own image when it is whole pixels inside the image.
PImage* LGuiImageCrop(PImage* image, const PRect& source)
{
    const double x = source.origin.x, y = source.origin.y;
    const double w = source.size.width, h = source.size.height;
    // Written as a negated range test so that NaN fails too, and the range comes before the cast
    // because converting an out-of-range double to int is undefined. A source of 10.5, 0, 20, 20
    // gives null here, and Draw goes on to the clipped way.
    for (double v : {x, y, w, h})
        if (!(v >= 0 && v <= PImageMaxSide) || v != static_cast<int>(v))
            return nullptr;
    return PImageCreateWithImageInRect(image, static_cast<int>(x), static_cast<int>(y),
                                       static_cast<int>(w), static_cast<int>(h));
}

// The first kind whose file exists loads; false when none exists.
bool LGuiImageLoadFirstExisting(LGuiCocoaImage& image, const char* const* kinds, int count,
                                const char* name, bool& loaded)
{
    char path[kLGuiImagePathSize];
    for (int i = 0; i < count; ++i) {
        if (LGuiMakeResourcePath(path, kinds[i], name) && LFile::TestFileExists(path)) {
            // Existence settles the choice, not a successful load: a tiff that exists but gives no
            // image ends the search with loaded false, and a png of the same name is not tried.
            loaded = image.LoadFromFile(path);
            return true;
        }
    }
    loaded = false;
    return false;
}

// The longest 32-bit number, "-2147483648", takes 11 characters and the terminating zero, so 16
// are enough.
void LGuiImageDecimal(char (&out)[16], int number)
{
    LStringShortTemplate<char> text;
    text.sprintf("%d", number);
    std::memcpy(out, text.GetString(), text.GetLength() + 1);
}

} // namespace

bool LGuiMakeResourcePath(char* out, const char* kind, const char* name)
{
    out[0] = 0;
    char folder[kLGuiImagePathSize];
    if (!kind || !name || !LGetInstalledApplicationLXAResourcesFolder(folder))
        return false;
    // The kind is both the folder and the extension: "png" and "12" give "folder/png/12.png". The
    // text is built at full length first, so that the size test sees the real length before
    // anything is copied to out.
    LStringLongTemplate<char> path;
    path.sprintf("%s/%s/%s.%s", folder, kind, name, kind);
    if (path.GetLength() >= kLGuiImagePathSize)
        return false;
    std::memcpy(out, path.GetString(), path.GetLength() + 1);
    return true;
}

// --- LGuiCocoaImage ---

LGuiCocoaImage::~LGuiCocoaImage()
{
    Release();
}

void LGuiCocoaImage::Release()
{
    PImageRelease(m_image);
    // Cleared so that a later Release, such as the base destructor's after LGuiIcon's own, does
    // not give up the same reference twice.
    m_image = nullptr;
}

void LGuiCocoaImage::AssignAndRetain(PImage* image)
{
    // Retaining comes first because image may be the one already held; releasing it first could
    // drop its last reference.
    PImageRetain(image);
    PImageRelease(m_image);
    m_image = image;
}

PSize LGuiCocoaImage::GetSize() const
{
    return PSizeMake(PImageGetWidth(m_image), PImageGetHeight(m_image));
}

bool LGuiCocoaImage::LoadFromFile(const char* path)
{
    Release();
    m_image = PImageCreateFromFile(path);
    return m_image != nullptr;
}

bool LGuiCocoaImage::LoadFromResource(const char* name)
{
    static const char* const kinds[] = {"tiff", "icns", "png"};
    bool loaded = false;
    // The found-or-not result is not needed here. When no file exists, LoadFromFile never ran and
    // the old image is still held, so a false return does not mean that the object is empty.
    LGuiImageLoadFirstExisting(*this, kinds, 3, name, loaded);
    return loaded;
}

void LGuiCocoaImage::CreateFromCGImage(PImage* image, PImage* highResolution)
{
    if (!image)
        return;
    AssignAndRetain(image);
}

void LGuiCocoaImage::Draw(PGC* context, PRect destination, PRect source, double alpha) const
{
    // The negated comparisons turn away NaN sizes as well as zero and negative ones.
    if (!m_image || !context || !(destination.size.width > 0) || !(destination.size.height > 0))
        return;
    const bool whole = LGuiImageIsWholeSource(source);
    if (!whole && (!(source.size.width > 0) || !(source.size.height > 0)))
        return;
    const double x = destination.origin.x, y = destination.origin.y;
    const double w = destination.size.width, h = destination.size.height;
    // Alpha, flip and clip are all set inside this save, so the restore at the end gives the
    // caller's state back.
    PGCSaveGState(context);
    PGCSetAlpha(context, alpha);
    // The context runs downwards; turning the rectangle over in place
    // keeps the image upright.
    PGCTranslateCTM(context, 0, 2.0 * y + h);
    // With y 10 and h 20 the two steps send v to 40 - v: 10 and 30 change places, and the
    // rectangle covers itself.
    PGCScaleCTM(context, 1, -1);
    if (whole) {
        PGCDrawImage(context, destination, m_image);
    } else if (PImage* part = LGuiImageCrop(m_image, source)) {
        // A whole-pixel part of the image is drawn on its own, so that its
        // neighbours do not bleed into its edges.
        PGCDrawImage(context, destination, part);
        PImageRelease(part);
    } else {
        // The whole image scaled so that the source lands on the
        // destination, clipped to it.
        const double sx = w / source.size.width, sy = h / source.size.height;
        // For a 100 x 100 image, source 10.5, 20, 50, 50 and destination 0, 0, 100, 100, both
        // scales are 2 and the image is drawn 200 x 200 at -21, -60. Its upper edge, 140 in the
        // flipped space, lands at -40 in the context, so source row 20 falls on 0.
        const double fw = PImageGetWidth(m_image) * sx, fh = PImageGetHeight(m_image) * sy;
        PGCClipToRect(context, destination);
        PGCDrawImage(context,
                     PRectMake(x - source.origin.x * sx, y + h + source.origin.y * sy - fh, fw, fh),
                     m_image);
    }
    PGCRestoreGState(context);
}

bool LGuiCocoaImage::Resize(int width, int height)
{
    if (!m_image || width < 1 || height < 1)
        return false;
    PGC* bitmap = PGCCreateBitmapContext(nullptr, width, height, 0);
    if (!bitmap)
        return false;
    // A fresh bitmap is transparent, so drawing over it copies.
    PGCDrawImage(bitmap, PRectMake(0, 0, width, height), m_image);
    PImage* resized = PGCBitmapContextCreateImage(bitmap);
    PGCRelease(bitmap);
    if (!resized)
        return false;
    // The old image is released only now: it was the source of the drawing above and stays the
    // held one on each failing return.
    PImageRelease(m_image);
    m_image = resized;
    return true;
}

// --- LGuiImage ---

bool LGuiImage::SetFromImageBuffer(const LImageBuffer& buffer, bool noAlpha)
{
    // CreateFromCGImage ignores a null image, so without this release a failed conversion would
    // leave the old picture in place and return true.
    Release();
    PImage* image = LCGImageRefReader().CreateImageRefFromImageBufferCorrectOrientation(buffer, noAlpha);
    m_image.CreateFromCGImage(image, nullptr);
    // m_image has its own reference by now; this gives up the one that came with the conversion.
    PImageRelease(image);
    return !m_image.IsEmpty();
}

bool LGuiImage::GetSize(int& width, int& height) const
{
    if (m_image.IsEmpty()) {
        width = height = 0;
        return false;
    }
    const PSize size = m_image.GetSize();
    width = LPaintTruncate(size.width);
    height = LPaintTruncate(size.height);
    return true;
}

void LGuiImage::Draw(PGC* context, int x, int y) const
{
    DrawTransparent(context, x, y, 1.0f);
}

void LGuiImage::Draw(PGC* context, int x, int y, int width, int height) const
{
    DrawTransparent(context, x, y, width, height, 1.0f);
}

void LGuiImage::DrawTransparent(PGC* context, int x, int y, float alpha) const
{
    int w = 0, h = 0;
    if (GetSize(w, h))
        DrawTransparent(context, x, y, w, h, alpha);
}

void LGuiImage::DrawTransparent(PGC* context, int x, int y, int width, int height,
                                float alpha) const
{
    m_image.Draw(context, PRectMake(x, y, width, height), PRectMake(0, 0, 0, 0), alpha);
}

void LGuiImage::DrawSubImage(PGC* context, int x, int y, int width, int height, int sourceX,
                             int sourceY, int sourceWidth, int sourceHeight) const
{
    int w = 0, h = 0;
    if (!GetSize(w, h))
        return;
    // A source covering the full image takes the whole-image path, which needs no crop. Four zeros
    // are not caught here, but mean the whole image in m_image.Draw too.
    if (sourceX == 0 && sourceY == 0 && sourceWidth == w && sourceHeight == h) {
        Draw(context, x, y, width, height);
        return;
    }
    m_image.Draw(context, PRectMake(x, y, width, height),
                 PRectMake(sourceX, sourceY, sourceWidth, sourceHeight), 1.0);
}

// --- LGuiJPG ---

const char* const LGuiJPG::SupportedFormats[5] = {"cur", "icns", "tiff", "png", "jpg"};

bool LGuiJPG::LoadFromResource(const char* name)
{
    bool loaded = false;
    LGuiImageLoadFirstExisting(m_image, SupportedFormats, 5, name, loaded);
    return loaded;
}

bool LGuiJPG::LoadFromResource(int number, int width, int height)
{
    char name[16];
    LGuiImageDecimal(name, number);
    // Resize runs only after a successful load; otherwise it would resize an image still held from
    // before. When Resize itself fails, the loaded image stays at its own size.
    return LoadFromResource(name) && m_image.Resize(width, height);
}

// --- LGuiIcon ---

LGuiIcon::~LGuiIcon()
{
    Release();
    m_width = 0;
}

void LGuiIcon::LoadIcon(const char* name)
{
    LGuiCocoaImage::LoadFromResource(name);
    m_width = LPaintTruncate(GetSize().width);
}

bool LGuiIcon::LoadFromResource(int number)
{
    // LoadIcon keeps a held image when no file exists, so it is this release that lets IsEmpty
    // tell whether the number loaded.
    Release();
    m_width = 0;
    char name[16];
    LGuiImageDecimal(name, number);
    LoadIcon(name);
    return !IsEmpty();
}

void LGuiIcon::Draw(PGC* context, int x, int y, int width, int height) const
{
    LGuiCocoaImage::Draw(context, PRectMake(x, y, width, height), PRectMake(0, 0, 0, 0), 1.0);
}
