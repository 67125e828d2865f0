/*
 * Keeps pictures as Cairo ARGB32 image surfaces: makes them from cleared memory, copied or lent
 * pixels, a row callback or part of another picture, reads them back, and writes them as PNG. A
 * new surface's one reference passes to PImage::Wrap, and the wrapping object drops it when it is
 * destroyed. Code that touches pixel memory directly flushes the surface first and marks it dirty
 * after writing, so that Cairo and the memory agree. For PNG, threads deflate a window of strips,
 * and the calling thread joins them and sends the chunks through libpng to a PReplaceFile.
 */
#include "platform/drawing/PImage.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <png.h>
#include <pthread.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "platform/drawing/PCairoPrivate.h"
#include "platform/drawing/PImageCodecs.h"
#include "platform/drawing/PImageCodecsPrivate.h"
#include "platform/drawing/PPNGWriterPrivate.h"
#include "platform/files/PReadFile.h"
#include "platform/files/PReplaceFile.h"

namespace {

// Both sides are checked before the product, which is taken in 64 bits because two allowed sides
// may multiply beyond an int.
bool PImageSizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= PImageMaxSide && height <= PImageMaxSide &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= PImageMaxPixels;
}

// Answers null or a usable surface, so callers need not ask for Cairo's status.
cairo_surface_t* PImageNewSurface(int width, int height)
{
    if (!PImageSizeAllowed(width, height))
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure with an error surface, not with null, so the status has to be read.
    // Destroying such a surface is allowed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

// Only the key's address matters to Cairo. Owned and lent pixels can share it, since a surface has
// one or the other.
const cairo_user_data_key_t kPImagePixelsKey = {};

// For pictures whose every pixel is about to be written: the memory is not
// cleared first, which for a page is a good part of the copy's cost.
cairo_surface_t* PImageNewSurfaceToOverwrite(int width, int height)
{
    if (!PImageSizeAllowed(width, height))
        return nullptr;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // Cairo answers -1 for a width it cannot handle; this catches that too, before the stride
    // becomes a size.
    if (stride < width * 4)
        return nullptr;
    unsigned char* data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(stride) * height));
    if (!data)
        return nullptr;
    // Cairo does not own memory given to it this way. Attaching the block as user data makes free
    // run when the surface's last reference goes.
    cairo_surface_t* s = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &kPImagePixelsKey, data, &std::free) != CAIRO_STATUS_SUCCESS) {
        // On this path the block was not attached, so destroying the surface does not free it, and
        // the free below is the only one.
        cairo_surface_destroy(s);
        std::free(data);
        return nullptr;
    }
    return s;
}

} // namespace

// Takes over the caller's reference to the surface. Null passes through, so a failed surface
// creation can be wrapped without a test.
PImage* PImage::Wrap(void* backing)
{
    return backing ? new PImage(backing) : nullptr;
}

PImage::~PImage()
{
    cairo_surface_destroy(static_cast<cairo_surface_t*>(m_backing));
}

PImage* PImageCreate(int width, int height)
{
    // New image surfaces start cleared.
    return PImage::Wrap(PImageNewSurface(width, height));
}

// The source may have padding: bytesPerRow must be at least width x 4, and only width x 4 bytes
// are read from each row. A picture 3 wide with 16 bytes per row has 12 copied.
PImage* PImageCreateWithPixels(int width, int height, const uint32_t* pixels,
                               uint64_t bytesPerRow)
{
    if (!pixels || !PImageSizeAllowed(width, height) ||
        bytesPerRow < static_cast<uint64_t>(width) * 4)
        return nullptr;
    cairo_surface_t* s = PImageNewSurfaceToOverwrite(width, height);
    if (!s)
        return nullptr;
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* src = reinterpret_cast<const unsigned char*>(pixels);
    // The rows are copied singly because the source's row length and Cairo's stride may differ.
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + static_cast<uint64_t>(y) * stride, src + y * bytesPerRow,
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(s);
    return PImage::Wrap(s);
}

namespace {

// What is needed to give a lender's pixels back; it lives on the heap as the surface's user data.
struct PImageLentPixels {
    PImagePixelsRelease release;
    void* info;
};

// Runs as the surface's destroy callback, or directly when no surface took the pixels; either way
// once, since it deletes the record.
void PImageReturnPixels(void* p)
{
    PImageLentPixels* lent = static_cast<PImageLentPixels*>(p);
    if (lent->release)
        lent->release(lent->info);
    delete lent;
}

} // namespace

// The release function, if given, is called on the failure paths here too, so the caller must not
// give the pixels back itself after a null result. On success it runs when the surface's last
// reference goes.
PImage* PImageCreateWithPixelsNoCopy(int width, int height, uint32_t* pixels, uint64_t bytesPerRow,
                                     PImagePixelsRelease release, void* info)
{
    // Allocated without throwing, so that a failure can still return the pixels to the lender.
    PImageLentPixels* lent = new (std::nothrow) PImageLentPixels{release, info};
    if (!lent) {
        if (release)
            release(info);
        return nullptr;
    }
    // Rows must hold whole 32-bit pixels, and Cairo takes the stride as an int, hence the upper
    // limit before the cast below.
    if (!pixels || !PImageSizeAllowed(width, height) ||
        bytesPerRow < static_cast<uint64_t>(width) * 4 || bytesPerRow % 4 != 0 ||
        bytesPerRow > static_cast<uint64_t>(INT32_MAX)) {
        PImageReturnPixels(lent);
        return nullptr;
    }
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                             CAIRO_FORMAT_ARGB32, width, height,
                                                             static_cast<int>(bytesPerRow));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &kPImagePixelsKey, lent, &PImageReturnPixels) != CAIRO_STATUS_SUCCESS) {
        // The surface goes first because it still points at the pixels. The record was not
        // attached to it, so it is returned by hand.
        cairo_surface_destroy(s);
        PImageReturnPixels(lent);
        return nullptr;
    }
    return PImage::Wrap(s);
}

PImage* PImageCreateWithRowWriter(int width, int height, PImageRowWriter writer, void* context)
{
    if (!writer)
        return nullptr;
    // The cleared kind of surface: pixels that the writer leaves alone stay transparent.
    cairo_surface_t* s = PImageNewSurface(width, height);
    if (!s)
        return nullptr;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Rows are handed out in order from the top, and the pointer is good for width pixels of that
    // row.
    for (int y = 0; y < height; ++y)
        writer(context, y, reinterpret_cast<uint32_t*>(data + static_cast<uint64_t>(y) * stride),
               width);
    cairo_surface_mark_dirty(s);
    return PImage::Wrap(s);
}

// The result is a copy with its own memory. The rectangle must lie wholly inside the source; it is
// refused, not clipped.
PImage* PImageCreateWithImageInRect(const PImage* image, int x, int y, int width, int height)
{
    cairo_surface_t* src = PImageGetCairoSurface(image);
    // Subtracting the size instead of adding it to x or y keeps the test from overflowing. In a
    // source 100 wide, a width of 30 allows x up to 70.
    if (!src || x < 0 || y < 0 || width < 1 || height < 1 ||
        x > cairo_image_surface_get_width(src) - width ||
        y > cairo_image_surface_get_height(src) - height)
        return nullptr;
    cairo_surface_t* s = PImageNewSurfaceToOverwrite(width, height);
    if (!s)
        return nullptr;
    cairo_surface_flush(src);
    cairo_surface_flush(s);
    const unsigned char* from = cairo_image_surface_get_data(src);
    const int fromStride = cairo_image_surface_get_stride(src);
    unsigned char* to = cairo_image_surface_get_data(s);
    const int toStride = cairo_image_surface_get_stride(s);
    for (int row = 0; row < height; ++row)
        std::memcpy(to + static_cast<uint64_t>(row) * toStride,
                    from + static_cast<uint64_t>(y + row) * fromStride + static_cast<uint64_t>(x) * 4,
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(s);
    return PImage::Wrap(s);
}

namespace {

// The PNG writer. The file holds what cairo_surface_write_to_png writes for
// the same pixels (RGB when every pixel is opaque, else RGBA, unpremultiplied
// with Cairo's rounding, a white background colour), but the image data is
// deflated quickly: no filter, zlib level 1, in strips of rows compressed
// side by side and joined into one zlib stream. The strips go a window at a
// time, so that memory stays bounded whatever the image.

constexpr int kPImagePNGLevel = 1;
// Uncompressed bytes per strip: enough to keep a strip's compression close
// to the whole image's, small enough to share a page among the threads.
constexpr size_t kPImagePNGStripBytes = 512 * 1024;
// Counts the calling thread, so at most 7 helpers are started.
constexpr unsigned kPImagePNGMaxThreads = 8;
// Strips in flight per thread.
constexpr size_t kPImagePNGWindowPerThread = 4;
constexpr size_t kPImagePNGChunkBytes = 1024 * 1024;

// One strip's result, written by the thread that took it. adler starts at 1, the checksum of no
// data; length counts uncompressed bytes with the filter bytes. ok stays false if deflate cannot
// even start.
struct PImagePNGStrip {
    std::vector<unsigned char> deflated;
    uLong adler = 1;
    uLong length = 0;
    bool ok = false;
};

// Shared by the threads. While a window is being deflated they change only next and the strip they
// have taken; the rest must stay as it is until they are joined.
struct PImagePNGJob {
    const unsigned char* pixels = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    bool alpha = false;
    size_t rowBytes = 0;
    int rowsPerStrip = 1;
    size_t stripCount = 0;
    // The window: strips first to first + strips.size().
    size_t first = 0;
    std::vector<PImagePNGStrip> strips;
    std::atomic<size_t> next{0};
};

// Decides between RGB and RGBA. ANDing a row's pixels keeps the top byte at 0xFF only if each
// alpha is 255, so there is one test per row and the scan ends at the first row that fails.
bool PImageIsOpaque(const unsigned char* pixels, int stride, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < width; ++x)
            all &= row[x];
        if ((all & 0xFF000000u) != 0xFF000000u)
            return false;
    }
    return true;
}

// One row with its filter byte (none). Cairo's unpremultiply: rounded,
// and kept to eight bits as its byte store keeps it.
void PImagePNGRow(const uint32_t* from, int width, bool alpha, unsigned char* to)
{
    *to++ = 0;
    if (!alpha) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = from[x];
            to[0] = static_cast<unsigned char>(p >> 16);
            to[1] = static_cast<unsigned char>(p >> 8);
            to[2] = static_cast<unsigned char>(p);
            to += 3;
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const uint32_t p = from[x];
        const uint32_t a = p >> 24;
        if (a == 0) {
            to[0] = to[1] = to[2] = to[3] = 0;
        } else if (a == 255) {
            to[0] = static_cast<unsigned char>(p >> 16);
            to[1] = static_cast<unsigned char>(p >> 8);
            to[2] = static_cast<unsigned char>(p);
            to[3] = 255;
        } else {
            // Adding a / 2 rounds to nearest: a channel of 64 under alpha 128 gives (16320 + 64) /
            // 128 = 128.
            to[0] = static_cast<unsigned char>((((p >> 16) & 0xFF) * 255 + a / 2) / a);
            to[1] = static_cast<unsigned char>((((p >> 8) & 0xFF) * 255 + a / 2) / a);
            to[2] = static_cast<unsigned char>(((p & 0xFF) * 255 + a / 2) / a);
            to[3] = static_cast<unsigned char>(a);
        }
        to += 4;
    }
}

// A strip becomes raw deflate data ending on a byte boundary (a sync
// flush), so that the strips join; the last one ends the stream.
void PImagePNGDeflateStrip(PImagePNGJob& job, size_t slot)
{
    PImagePNGStrip& strip = job.strips[slot];
    // The slot counts within the window, the index within the whole picture; rows and the final
    // flag depend on the index.
    const size_t index = job.first + slot;
    const int first = static_cast<int>(index) * job.rowsPerStrip;
    const int last = std::min(job.height, first + job.rowsPerStrip);
    const bool final = index + 1 == job.stripCount;
    std::vector<unsigned char> row(job.rowBytes);
    z_stream z{};
    // Negative window bits ask for raw deflate, without a zlib header or trailer for each strip;
    // PImagePNGWriteWindow adds one of each for the whole stream.
    if (deflateInit2(&z, kPImagePNGLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    strip.deflated.resize(deflateBound(&z, job.rowBytes * static_cast<size_t>(last - first)) + 16);
    z.next_out = strip.deflated.data();
    z.avail_out = static_cast<uInt>(strip.deflated.size());
    bool ok = true;
    for (int y = first; ok && y < last; ++y) {
        PImagePNGRow(reinterpret_cast<const uint32_t*>(job.pixels + static_cast<size_t>(y) * job.stride),
                     job.width, job.alpha, row.data());
        // The checksum covers the filter byte and the converted pixels, which are what a reader
        // gets back after inflating.
        strip.adler = adler32(strip.adler, row.data(), static_cast<uInt>(job.rowBytes));
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(job.rowBytes);
        // Only the strip's last row flushes. Flushing each row would cost compression, and
        // finishing before the picture's last strip would end the stream early.
        const int flush = y + 1 < last ? Z_NO_FLUSH : (final ? Z_FINISH : Z_SYNC_FLUSH);
        const int status = deflate(&z, flush);
        // Each row gets a single deflate call, so it must be consumed whole, and the finishing
        // call must report the end of the stream. Anything else fails the strip.
        ok = z.avail_in == 0 && (status == Z_OK || status == Z_STREAM_END) &&
             (flush != Z_FINISH || status == Z_STREAM_END);
    }
    // Cut to the bytes produced, since the vector was sized for the worst case.
    strip.deflated.resize(strip.deflated.size() - z.avail_out);
    strip.length = static_cast<uLong>(job.rowBytes) * static_cast<uLong>(last - first);
    strip.ok = ok;
    deflateEnd(&z);
}

void* PImagePNGWorker(void* context)
{
    PImagePNGJob& job = *static_cast<PImagePNGJob*>(context);
    // The atomic increment gives each slot to one thread, so strips need no lock. Strips may
    // finish in any order; their place in the vector keeps the file's order.
    for (size_t i = job.next++; i < job.strips.size(); i = job.next++)
        PImagePNGDeflateStrip(job, i);
    return nullptr;
}

// The window's strips on as many threads as help; whatever threads cannot
// be started, the calling thread does the work of.
bool PImagePNGDeflateWindow(PImagePNGJob& job, size_t helpers)
{
    // Reset before any thread starts; the previous window left it past the end.
    job.next = 0;
    std::vector<pthread_t> threads;
    threads.reserve(helpers);
    // The calling thread takes a share, so a window of 3 strips starts at most 2 helpers.
    for (size_t i = 0; i < helpers && i + 1 < job.strips.size(); ++i) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, &PImagePNGWorker, &job) != 0)
            break;
        threads.push_back(thread);
    }
    PImagePNGWorker(&job);
    // After the joins the strips' results can be read here, and the job may be changed for the
    // next window.
    for (pthread_t thread : threads)
        pthread_join(thread, nullptr);
    for (const PImagePNGStrip& strip : job.strips)
        if (!strip.ok)
            return false;
    return true;
}

// Gathers libpng's small writes into larger ones. failed is kept until PImageWritePNGFile reads
// it, as the write callback has no return value.
struct PImagePNGOutput {
    PReplaceFile file;
    std::vector<unsigned char> pending;
    bool failed = false;
};

void PImagePNGWriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    PImagePNGOutput* out = static_cast<PImagePNGOutput*>(png_get_io_ptr(png));
    // What is pending goes out before anything that would overfill it, so a large block written
    // directly below still lands in order. After a failure no more is written.
    if (out->pending.size() + length > kPImagePNGChunkBytes) {
        out->failed = out->failed || !out->file.Write(out->pending.data(), out->pending.size());
        out->pending.clear();
    }
    if (length > kPImagePNGChunkBytes)
        out->failed = out->failed || !out->file.Write(data, length);
    else
        out->pending.insert(out->pending.end(), data, data + length);
}

// One window's data as IDAT chunks; the first carries the zlib header, the
// last the checksum of all the rows.
void PImagePNGWriteWindow(png_structp png, PImagePNGJob& job, uLong& adler, std::vector<unsigned char>& data)
{
    // Four letters for the chunk's type and a closing zero.
    static const png_byte kIDAT[5] = {'I', 'D', 'A', 'T', 0};
    data.clear();
    // A zlib header for a 32 KB window, matching the 15 window bits of the strips.
    if (job.first == 0) {
        data.push_back(0x78);
        data.push_back(0x01);
    }
    for (PImagePNGStrip& strip : job.strips) {
        data.insert(data.end(), strip.deflated.begin(), strip.deflated.end());
        // Joins two checksums without reading the rows again. It needs the uncompressed length of
        // the second part and the strips in picture order.
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.length));
        // Swapping with an empty vector gives the memory back at once; clear() would keep it
        // beside the joined copy.
        std::vector<unsigned char>().swap(strip.deflated);
    }
    // The checksum goes out most significant byte first, as zlib wants it, and only after the last
    // window, when it covers all the rows.
    if (job.first + job.strips.size() == job.stripCount)
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<unsigned char>(adler >> shift));
    // A reader joins consecutive IDAT chunks, so the cuts need not match the strips.
    for (size_t at = 0; at < data.size(); at += kPImagePNGChunkBytes)
        png_write_chunk(png, kIDAT, data.data() + at, std::min(kPImagePNGChunkBytes, data.size() - at));
}

// Carried through the untyped context pointer; the objects behind it belong to PImageWritePNGFile.
struct PImagePNGEncodeContext {
    PImagePNGJob* job;
    size_t helpers;
    std::vector<unsigned char>* data;
};

void PImagePNGEncodeHeader(png_structp png, png_infop info, void*)
{
    png_color_16 white{};
    white.red = white.green = white.blue = white.gray = 255;
    png_set_bKGD(png, info, &white);
}

bool PImagePNGEncodeBody(png_structp png, png_infop, void* context)
{
    PImagePNGEncodeContext& c = *static_cast<PImagePNGEncodeContext*>(context);
    PImagePNGJob& job = *c.job;
    // With 7 helpers a window is 32 strips, about 16 MB of rows when each fills its 512 KB.
    const size_t window = (c.helpers + 1) * kPImagePNGWindowPerThread;
    uLong adler = 1;
    bool ok = true;
    // adler runs on from window to window, so they must go in order. The strips are made anew each
    // time to reset their checksums and flags.
    for (size_t first = 0; ok && first < job.stripCount; first += window) {
        job.first = first;
        job.strips.clear();
        job.strips.resize(std::min(window, job.stripCount - first));
        ok = PImagePNGDeflateWindow(job, c.helpers);
        if (ok)
            PImagePNGWriteWindow(png, job, adler, *c.data);
    }
    if (ok) {
        // Written by hand like the image data, which did not pass through libpng's row functions.
        static const png_byte kIEND[5] = {'I', 'E', 'N', 'D', 0};
        png_write_chunk(png, kIEND, nullptr, 0);
    }
    return ok;
}

// The file's chunks. The C++ objects live in the caller, so that libpng's
// long jump on an error skips no destructor.
bool PImagePNGEncode(PImagePNGJob& job, PImagePNGOutput* out, size_t helpers, std::vector<unsigned char>* data)
{
    PImagePNGEncodeContext context{&job, helpers, data};
    PPNGWriteSteps steps;
    steps.io = out;
    steps.write = PImagePNGWriteBytes;
    steps.width = job.width;
    steps.height = job.height;
    steps.alpha = job.alpha;
    steps.context = &context;
    steps.header = PImagePNGEncodeHeader;
    steps.body = PImagePNGEncodeBody;
    return PPNGWrite(steps);
}

} // namespace

// Reaches Commit only when the encoding, the buffered writes and the last partial buffer have all
// succeeded.
bool PImageWritePNGFile(const PImage* image, const char* path)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    if (!s || !path)
        return false;
    cairo_surface_flush(s);
    PImagePNGJob job;
    job.pixels = cairo_image_surface_get_data(s);
    job.stride = cairo_image_surface_get_stride(s);
    job.width = cairo_image_surface_get_width(s);
    job.height = cairo_image_surface_get_height(s);
    if (!job.pixels || job.width < 1 || job.height < 1)
        return false;
    job.alpha = !PImageIsOpaque(job.pixels, job.stride, job.width, job.height);
    job.rowBytes = 1 + static_cast<size_t>(job.width) * (job.alpha ? 4 : 3);
    // At least one row, even if it exceeds a strip's size. An opaque picture of 1000 x 1000 has
    // rows of 3001 bytes, so 174 rows per strip and, rounded up, 6 strips, the last with 130 rows.
    job.rowsPerStrip = static_cast<int>(std::max<size_t>(1, kPImagePNGStripBytes / job.rowBytes));
    job.stripCount = (static_cast<size_t>(job.height) + job.rowsPerStrip - 1) / job.rowsPerStrip;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // One processor, or a failed query answering -1, gives no helpers, and the calling thread does
    // all the work.
    const size_t helpers =
        std::min<size_t>(online > 1 ? static_cast<size_t>(online) - 1 : 0, kPImagePNGMaxThreads - 1);

    PImagePNGOutput out;
    out.pending.reserve(kPImagePNGChunkBytes);
    std::vector<unsigned char> data;
    if (!out.file.Open(path) || !PImagePNGEncode(job, &out, helpers, &data) || out.failed)
        return false;
    // The write callback sends data only when the buffer would overflow, so the end of the file is
    // normally still pending here.
    if (!out.pending.empty() && !out.file.Write(out.pending.data(), out.pending.size()))
        return false;
    return out.file.Commit();
}

PImage* PImageRetain(PImage* image)
{
    if (image)
        image->Retain();
    return image;
}

void PImageRelease(const PImage* image)
{
    if (image)
        const_cast<PImage*>(image)->Release();
}

int PImageGetWidth(const PImage* image)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    return s ? cairo_image_surface_get_width(s) : 0;
}

int PImageGetHeight(const PImage* image)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    return s ? cairo_image_surface_get_height(s) : 0;
}

// Answers the stored, premultiplied word. 0 stands for a point outside and for a transparent pixel
// alike.
uint32_t PImageGetPixel(const PImage* image, int x, int y)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    if (!s || x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) ||
        y >= cairo_image_surface_get_height(s))
        return 0;
    cairo_surface_flush(s);
    const unsigned char* row =
        cairo_image_surface_get_data(s) + static_cast<uint64_t>(y) * cairo_image_surface_get_stride(s);
    uint32_t v;
    std::memcpy(&v, row + static_cast<uint64_t>(x) * 4, 4);
    return v;
}

// Bytes beyond width x 4 in each destination row are left untouched.
bool PImageCopyPixels(const PImage* image, uint32_t* pixels, uint64_t bytesPerRow)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    if (!s || !pixels)
        return false;
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (bytesPerRow < static_cast<uint64_t>(w) * 4)
        return false;
    cairo_surface_flush(s);
    const unsigned char* src = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* dst = reinterpret_cast<unsigned char*>(pixels);
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + y * bytesPerRow, src + static_cast<uint64_t>(y) * stride,
                    static_cast<size_t>(w) * 4);
    return true;
}

PGC* PImageCreateContext(PImage* image)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    // Done before the context exists, and so ahead of any drawing through it.
    if (s)
        PImageForgetStoredPixels(image);
    return s ? PGCCreateForCairoSurface(s, image) : nullptr;
}
