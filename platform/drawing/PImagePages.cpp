/*
 * Reads and writes TIFF files of one or more pages through libtiff, and locks or deletes files by
 * path. PImagePagesOpen counts the pages once; PImagePagesRead then goes through
 * PImagePagesGetInfo, which moves libtiff to the wanted page and checks its size, before it
 * decodes. Pixels pass in and out as blue, green, red, alpha bytes with straight alpha. A reader
 * has one current directory that both calls move, so calls on the same reader must not overlap.
 */
#include "platform/drawing/PImagePages.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <vector>

#include <tiffio.h>

#include "platform/drawing/PImage.h"

namespace {

// Past a free allowance, a page may claim no more pixels per byte of its
// file than any real compression gives: a few bytes cannot ask for a
// picture of a hundred million pixels.
constexpr uint64_t kPImagePagesPixelsPerByte = 4096;
// A file of 1000 bytes may thus claim 1000 x 4096 + 16777216 = 20873216 pixels.
constexpr uint64_t kPImagePagesFreePixels = 4096u * 4096u;
// Bounds each single allocation inside libtiff; the raster in PImagePagesRead lies outside this
// limit.
constexpr uint64_t kPImagePagesMaxAlloc = 512u * 1024u * 1024u;

int PImagePagesQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    // Nonzero tells libtiff that the message is handled, so its global handler does not run as
    // well.
    return 1;
}

// Counts the errors, so that a chain walk that libtiff cut short (a loop,
// an offset past the end) is told from a chain that ended.
int PImagePagesCountError(TIFF*, void* user, const char*, const char*, va_list)
{
    // Null when PImagePagesWrite opens the file: it goes by the return values alone.
    if (user)
        ++*static_cast<int*>(user);
    return 1;
}

TIFFOpenOptions* PImagePagesOptions(int* errors = nullptr)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kPImagePagesMaxAlloc));
    TIFFOpenOptionsSetErrorHandlerExtR(options, PImagePagesCountError, errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options, PImagePagesQuiet, nullptr);
    return options;
}

} // namespace

// Handed out only with an open tif and a count from 1 to PImagePagesMaxCount, so the other
// functions check just the reader for null.
class PImagePagesReader {
public:
    // libtiff keeps the address of this field, so the reader must stay in place until tif is
    // closed.
    int errors = 0;
    TIFF* tif = nullptr;
    size_t count = 0;
    uint64_t fileSize = 0;
};

PImagePagesReader* PImagePagesOpen(const char* path)
{
    if (!path || !*path)
        return nullptr;
    struct stat st;
    // Refuses directories, and pipes, on which an open could block.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    auto* reader = new PImagePagesReader;
    TIFFOpenOptions* options = PImagePagesOptions(&reader->errors);
    // "m": no memory mapping, so a file cut short while read gives errors, not a fault.
    TIFF* tif = options ? TIFFOpenExt(path, "rm", options) : nullptr;
    // libtiff copies the options while opening, so they can go whether or not the open succeeded.
    TIFFOpenOptionsFree(options);
    if (!tif) {
        delete reader;
        return nullptr;
    }
    // libtiff stops at a directory it has seen before, and says so: a
    // looping chain is refused, as is one longer than the bound.
    const int before = reader->errors;
    // Walks the whole chain of directories; only errors raised during this walk refuse the file,
    // not those counted while opening.
    const tdir_t count = TIFFNumberOfDirectories(tif);
    if (count == 0 || count > PImagePagesMaxCount || reader->errors != before) {
        TIFFClose(tif);
        delete reader;
        return nullptr;
    }
    reader->tif = tif;
    reader->count = count;
    reader->fileSize = static_cast<uint64_t>(st.st_size);
    return reader;
}

void PImagePagesClose(PImagePagesReader* reader)
{
    if (!reader)
        return;
    TIFFClose(reader->tif);
    delete reader;
}

size_t PImagePagesGetCount(const PImagePagesReader* reader)
{
    return reader ? reader->count : 0;
}

bool PImagePagesGetInfo(PImagePagesReader* reader, size_t index, PImagePageInfo* info)
{
    // Leaves libtiff on this page, which PImagePagesRead relies on when it decodes without
    // choosing the page again.
    if (!reader || !info || index >= reader->count || !TIFFSetDirectory(reader->tif, static_cast<tdir_t>(index)))
        return false;
    TIFF* tif = reader->tif;
    uint32_t w = 0, h = 0;
    uint16_t bits = 1, samples = 1;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h))
        return false;
    // The sides are checked before the casts to int below, and the product is taken in 64 bits so
    // that it cannot wrap.
    if (w == 0 || h == 0 || w > static_cast<uint32_t>(PImageMaxSide) || h > static_cast<uint32_t>(PImageMaxSide) ||
        static_cast<uint64_t>(w) * h > PImageMaxPixels ||
        static_cast<uint64_t>(w) * h > reader->fileSize * kPImagePagesPixelsPerByte + kPImagePagesFreePixels)
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    *info = PImagePageInfo();
    info->width = static_cast<int>(w);
    info->height = static_cast<int>(h);
    info->bitsPerPixel = bits * samples;
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Without a usable unit and two positive resolutions the dpi fields keep their defaults; a NaN
    // fails these comparisons too.
    if ((unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER) && TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) &&
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) && xres > 0 && yres > 0 && xres < 1e7f && yres < 1e7f) {
        // 100 pixels per centimetre become 254 per inch.
        const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1;
        info->dpiX = xres * perInch;
        info->dpiY = yres * perInch;
    }
    return true;
}

bool PImagePagesRead(PImagePagesReader* reader, size_t index, void* pixels, uint64_t bytesPerRow)
{
    PImagePageInfo info;
    if (!pixels || !PImagePagesGetInfo(reader, index, &info) ||
        bytesPerRow < static_cast<uint64_t>(info.width) * 4)
        return false;
    char message[1024];
    if (!TIFFRGBAImageOK(reader->tif, message))
        return false;
    const uint32_t w = static_cast<uint32_t>(info.width), h = static_cast<uint32_t>(info.height);
    std::vector<uint32_t> raster;
    raster.resize(static_cast<size_t>(w) * h);
    // Asks for the top row first, whatever orientation is stored, and stops at the first decoding
    // error. The caller's pixels are still untouched if this fails.
    if (!TIFFReadRGBAImageOriented(reader->tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1))
        return false;
    // libtiff hands out red in the low byte, premultiplied; the pages are straight.
    for (uint32_t y = 0; y < h; ++y) {
        unsigned char* out = static_cast<unsigned char*>(pixels) + y * bytesPerRow;
        const uint32_t* in = raster.data() + static_cast<size_t>(y) * w;
        for (uint32_t x = 0; x < w; ++x, out += 4) {
            const uint32_t v = in[x];
            unsigned r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
            const unsigned a = v >> 24;
            // Divides the alpha out, rounding to nearest: red 64 at alpha 128 gives (16320 + 64) /
            // 128 = 128. A colour above its alpha is held at 255. Alpha 0 is left out, as it would
            // divide by zero, and 255 needs no change.
            if (a != 0 && a != 255) {
                r = r * 255 + a / 2 > a * 255 ? 255 : (r * 255 + a / 2) / a;
                g = g * 255 + a / 2 > a * 255 ? 255 : (g * 255 + a / 2) / a;
                b = b * 255 + a / 2 > a * 255 ? 255 : (b * 255 + a / 2) / a;
            }
            out[0] = static_cast<unsigned char>(b);
            out[1] = static_cast<unsigned char>(g);
            out[2] = static_cast<unsigned char>(r);
            out[3] = static_cast<unsigned char>(a);
        }
    }
    return true;
}

bool PImagePagesWrite(const char* path, const PImagePageData* pages, size_t count)
{
    if (!path || !*path || !pages || count == 0)
        return false;
    TIFFOpenOptions* options = PImagePagesOptions();
    if (!options)
        return false;
    // Replaces an existing file at once; when a later page fails, the file stays on disk and the
    // caller must deal with it.
    TIFF* tif = TIFFOpenExt(path, "w", options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;
    bool ok = true;
    std::vector<unsigned char> row;
    for (size_t i = 0; ok && i < count; ++i) {
        const PImagePageData& page = pages[i];
        if (page.width <= 0 || page.height <= 0 || !page.pixels ||
            page.bytesPerRow < static_cast<uint64_t>(page.width) * 4) {
            ok = false;
            break;
        }
        // Alpha only where some pixel is not opaque.
        bool alpha = false;
        for (int y = 0; y < page.height && !alpha; ++y) {
            const unsigned char* in = static_cast<const unsigned char*>(page.pixels) + y * page.bytesPerRow;
            for (int x = 0; x < page.width && !alpha; ++x)
                alpha = in[x * 4 + 3] != 255;
        }
        const uint16_t channels = alpha ? 4 : 3;
        // The tags must be set before the first scanline of the page. The strip size comes last
        // because libtiff derives it from the width, samples and bits set before it.
        ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width)) &&
             TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height)) &&
             TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
             TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
             TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
             TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
             TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
             TIFFSetField(tif, TIFFTAG_SUBFILETYPE, count > 1 ? FILETYPE_PAGE : 0) &&
             TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(i), static_cast<uint16_t>(count)) &&
             TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
        if (ok && alpha) {
            // Declares the fourth sample as straight alpha, since the colours are written without
            // multiplying them.
            const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (ok && page.dpiX > 0 && page.dpiY > 0)
            ok = TIFFSetField(tif, TIFFTAG_XRESOLUTION, page.dpiX) && TIFFSetField(tif, TIFFTAG_YRESOLUTION, page.dpiY) &&
                 TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // Sized anew for each page, as width and channel count may differ between pages.
        row.resize(static_cast<size_t>(page.width) * channels);
        for (int y = 0; ok && y < page.height; ++y) {
            const unsigned char* in = static_cast<const unsigned char*>(page.pixels) + y * page.bytesPerRow;
            for (int x = 0; x < page.width; ++x) {
                unsigned char* out = row.data() + static_cast<size_t>(x) * channels;
                out[0] = in[x * 4 + 2];
                out[1] = in[x * 4 + 1];
                out[2] = in[x * 4 + 0];
                if (alpha)
                    out[3] = in[x * 4 + 3];
            }
            // Compared with 1 because libtiff reports failure as -1, which would count as true.
            ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
        }
        // Ends this page and starts an empty directory, so the next page sets all its tags again.
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

int PImagePagesLockFile(const char* path)
{
    if (!path || !*path)
        return -1;
    // Opened without O_TRUNC, so that the lock comes first. O_CLOEXEC keeps a program started by
    // exec from inheriting the descriptor and holding the lock on.
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    // Truncated only once locked: a file another writer holds keeps its bytes.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    // The caller owns the descriptor and holds the lock until PImagePagesUnlockFile. The lock is
    // advisory: it keeps out only those who also ask for it.
    return fd;
}

void PImagePagesUnlockFile(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

bool PImagePagesDeleteFile(const char* path)
{
    return path && *path && unlink(path) == 0;
}
