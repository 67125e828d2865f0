/*
 * Turns PNG, JPEG, TIFF, HEIF, icon and cursor bytes into a premultiplied PImage, and writes an
 * image as a one-picture cursor file. PImageCodecsDecode picks a reader by the leading bytes; the
 * icon readers pass an embedded picture on to the PNG reader. A reader checks the claimed size
 * against PImage's limits, and the compressed formats also against the length of the file, before
 * it allocates an image through PImageCodecsTarget. It then fills the rows and hands the image
 * over with Finish, or drops it with Discard. An optional PImageCodecsStored receives the
 * resolution and, from PNG, JPEG and HEIF, the samples before premultiplying.
 */
#include "platform/drawing/PImageCodecs.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

#include "platform/drawing/PCairoPrivate.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PHeifPrivate.h"
#include "platform/drawing/PImageCodecsPrivate.h"
#include "platform/files/PReadFile.h"
#include "platform/files/PReplaceFile.h"

// The decoders write straight into the image's own rows; the functions that
// call setjmp hold only plain values, so that a long jump skips no
// destructor.

namespace {

constexpr unsigned char kPImageCodecsPNGSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Deflate never expands more than this; a PNG claiming more pixels than
// its bytes can hold is refused before its rows are allocated.
constexpr uint64_t kPImageCodecsDeflateRatio = 1032;
// Compared with libjpeg's input_scan_number in the progress callback, so a progressive file is
// given up at scan 1001.
constexpr int kPImageCodecsJPEGMaxScans = 1000;
constexpr long kPImageCodecsJPEGMaxMemory = 512L * 1024 * 1024;
// Used in place of the bytes-to-pixels bound when a JPEG is arithmetic coded: 16,777,216 pixels,
// whatever the length of the file.
constexpr uint64_t kPImageCodecsJPEGMaxArithmeticPixels = 16u * 1024u * 1024u;
constexpr uint64_t kPImageCodecsTIFFMaxAlloc = 512u * 1024u * 1024u;
// A few bytes of a TIFF can claim a picture of a hundred million pixels
// that its decoder then fills: past a free allowance, a picture may hold
// no more pixels per byte of its file than any real compression gives.
constexpr uint64_t kPImageCodecsTIFFPixelsPerByte = 4096;
// Added to the per-byte allowance, so small files of flat pictures still pass: a 1,000-byte TIFF
// may claim 4,096,000 + 16,777,216 = 20,873,216 pixels.
constexpr uint64_t kPImageCodecsTIFFFreePixels = 4096u * 4096u;

// The sides are tested before the product, so the multiplication cannot overflow: both are at most
// 32767 by then. Callers widen signed sides to uint64_t, which turns a negative one into a huge
// value that is refused here too.
bool PImageCodecsSizeAllowed(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= PImageMaxSide && height <= PImageMaxSide &&
           width * height <= PImageMaxPixels;
}

// Each argument must be 0 to 255. Adding 127 before dividing by 255 rounds to the nearest value:
// red 200 at alpha 128 gives (25600 + 127) / 255 = 100. Alpha 0 gives the word 0 whatever the
// colour, and alpha 255 leaves the colour as it is.
uint32_t PImageCodecsPremultiply(unsigned r, unsigned g, unsigned b, unsigned a)
{
    if (a == 0)
        return 0;
    if (a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
    }
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// Assembled byte by byte, so it works at unaligned addresses and on either byte order. The caller
// must have checked that four bytes are there; the 16-bit and big-endian readers below ask the
// same for their lengths.
uint32_t PImageCodecsLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t PImageCodecsLE16(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

uint32_t PImageCodecsBE32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A new image and its rows, to be filled and then marked dirty.
struct PImageCodecsTarget {
    // The target holds one reference to the image from Create until Finish passes it to the caller
    // or Discard releases it. There is no destructor to do this, because a target also lives in
    // state that a long jump may leave behind, so every path must end in one of the two.
    PImage* image = nullptr;
    unsigned char* data = nullptr;
    uint64_t stride = 0;

    // On false the caller still has to call Discard, since an image may exist even though its data
    // could not be reached. Cairo wants a flush before its pixels are touched directly, and the
    // matching mark-dirty is in Finish.
    bool Create(int width, int height)
    {
        image = PImageCreate(width, height);
        cairo_surface_t* s = PImageGetCairoSurface(image);
        if (!s)
            return false;
        cairo_surface_flush(s);
        data = cairo_image_surface_get_data(s);
        stride = static_cast<uint64_t>(cairo_image_surface_get_stride(s));
        return data != nullptr;
    }
    // No range check: y must be 0 to height - 1 and Create must have succeeded. The stride is
    // 64-bit, so the offset is computed in 64 bits as well.
    uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(data + y * stride); }
    // Call once, after the last pixel is written, because cairo may otherwise go on using what it
    // knew of the surface before. Clearing the field makes a later Discard harmless to the
    // returned image, which the TIFF and HEIF readers rely on.
    PImage* Finish()
    {
        cairo_surface_mark_dirty(PImageGetCairoSurface(image));
        PImage* done = image;
        image = nullptr;
        return done;
    }
    void Discard()
    {
        PImageRelease(image);
        image = nullptr;
        data = nullptr;
    }
};

// --- PNG ---

struct PImageCodecsPNGState {
    const unsigned char* bytes = nullptr;
    uint64_t size = 0;
    // Never passes size, since PImageCodecsPNGRead advances it only by counts it has checked; that
    // keeps size - position from wrapping.
    uint64_t position = 0;
    PImageCodecsTarget target;
    // Row pointers for png_read_image, allocated with malloc and kept here rather than in a local
    // of the decoder, so that PImageCodecsReadPNG can free them after a long jump too.
    png_bytep* rows = nullptr;
    PImageCodecsStored* stored = nullptr;
    bool alpha = false;
};

// Supplies libpng from memory. libpng expects exactly count bytes or an error, so a short rest is
// not handed out in part; png_error does not return, and the copy below runs only when all the
// bytes are there.
void PImageCodecsPNGRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* state = static_cast<PImageCodecsPNGState*>(png_get_io_ptr(png));
    if (count > state->size - state->position)
        png_error(png, "truncated");
    std::memcpy(out, state->bytes + state->position, count);
    state->position += count;
}

// libpng sizes a chunk's buffer from its declared length before it reads
// the data, so every length up to the end chunk must fit in the bytes that
// follow it: length, type, data and CRC.
bool PImageCodecsPNGChunksFit(const unsigned char* bytes, uint64_t size)
{
    // Starts after the 8-byte signature, which the callers have compared already. A 13-byte IHDR
    // at 8 puts the next chunk at 8 + 12 + 13 = 33. Bytes after IEND are not looked at, and a file
    // that stops exactly at a chunk's end passes here, leaving a missing rest for the read
    // callback to refuse.
    for (uint64_t at = 8; at < size;) {
        if (size - at < 12)
            return false;
        const uint64_t length = PImageCodecsBE32(bytes + at);
        // The subtraction cannot wrap, because at least 12 bytes were found just above. 0x7FFFFFFF
        // is the longest chunk the PNG format allows.
        if (length > 0x7FFFFFFFu || length > size - at - 12)
            return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0)
            break;
        at += 12 + length;
    }
    return true;
}

// The pixels per metre of a pHYs chunk before the image data, read here
// rather than by libpng, so that a damaged one costs only the resolution.
// The chunks were checked to fit.
void PImageCodecsPNGResolution(const unsigned char* bytes, uint64_t size, PImageCodecsStored& stored)
{
    for (uint64_t at = 8; size - at >= 12;) {
        const uint64_t length = PImageCodecsBE32(bytes + at);
        const unsigned char* type = bytes + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0 || length > size - at - 12)
            return;
        if (std::memcmp(type, "pHYs", 4) == 0 && length == 9) {
            // The nine bytes are two 4-byte densities and a unit at type[12], where 1 means the
            // metre. One metre is 1 / 0.0254 inches, so 2835 per metre becomes about 72.01 per
            // inch. With another unit or a zero density the record keeps what it held, and the
            // search ends all the same.
            const uint32_t x = PImageCodecsBE32(type + 4), y = PImageCodecsBE32(type + 8);
            if (type[12] == 1 && x && y && x <= 0x7FFFFFFFu && y <= 0x7FFFFFFFu) {
                stored.hasDPI = true;
                stored.dpiWidth = x * 0.0254;
                stored.dpiHeight = y * 0.0254;
            }
            return;
        }
        at += 12 + length;
    }
}

// Quiet: the failure is the null result.
void PImageCodecsPNGError(png_structp png, png_const_charp)
{
    // Jumps back to the setjmp in PImageCodecsPNGDecode. An error handler for libpng must not
    // return, as the library does not expect to go on after it.
    png_longjmp(png, 1);
}
void PImageCodecsPNGWarning(png_structp, png_const_charp) {}

// Fills state->target with straight red, green, blue, alpha bytes; premultiplying is left to the
// caller. After false, the rows and the target may be partly set up, and the caller frees both, as
// this function cleans up only libpng's own structures.
bool PImageCodecsPNGDecode(PImageCodecsPNGState* state)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PImageCodecsPNGError,
                                             PImageCodecsPNGWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Every later failure, from libpng or from the png_error calls below, lands here. png and info
    // were assigned before setjmp and are not changed until the final destroy, so their values
    // still hold after the jump; a local changed after setjmp could not be relied on.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Reading, libpng only warns of a chunk over the limit and then
    // allocates it anyway.
    png_set_benign_errors(png, 0);
    png_set_user_limits(png, PImageMaxSide, PImageMaxSide);
    png_set_chunk_cache_max(png, 1000);
    png_set_chunk_malloc_max(png, 8u * 1024u * 1024u);
    // With benign errors fatal, a damaged chunk that the decoding does not
    // use (text, colour profiles ...) would cost the picture: such chunks
    // are skipped unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(png, state, PImageCodecsPNGRead);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // Taken before the transformations are set, so it is the row as the file packs it, plus the
    // filter byte. For 100 pixels of 8-bit RGB that is 301 bytes; a 1,000-byte file may inflate to
    // 1,032,000 + 65,536 bytes, so at most 3,646 such rows pass.
    const uint64_t packed = static_cast<uint64_t>(png_get_rowbytes(png, info)) + 1;
    if (!PImageCodecsSizeAllowed(width, height) ||
        packed * height > state->size * kPImageCodecsDeflateRatio + 65536)
        png_error(png, "size");

    // Transparency comes from an alpha channel or from a tRNS chunk. The flag must be read before
    // the expansion, because afterwards every row has a fourth byte, be it alpha or filler.
    state->alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (colour == PNG_COLOR_TYPE_PALETTE || depth < 8 || png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (depth == 16)
        png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Together these steps bring each colour type and depth to four 8-bit channels. The filler
    // goes only into rows without alpha, which makes them opaque. All of it has to be requested
    // before png_read_update_info, which works out the new row size.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows are written straight into the image, so a row of another length would run over the
    // next one or leave gaps.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        png_error(png, "layout");

    if (!state->target.Create(static_cast<int>(width), static_cast<int>(height)))
        png_error(png, "memory");
    state->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!state->rows)
        png_error(png, "memory");
    for (png_uint_32 y = 0; y < height; ++y)
        state->rows[y] = reinterpret_cast<png_bytep>(state->target.Row(static_cast<int>(y)));
    // Interlaced pictures are passed over as often as needed inside this call, which is why it
    // gets all the row pointers at once. png_read_end is not called, so chunks after the image
    // data play no part in the result.
    png_read_image(png, state->rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The bytes must begin with the PNG signature, which every caller checks. The resolution is stored
// before decoding, so stored may already be changed when the result is null.
PImage* PImageCodecsReadPNG(const unsigned char* bytes, uint64_t size, PImageCodecsStored* stored = nullptr)
{
    if (!PImageCodecsPNGChunksFit(bytes, size))
        return nullptr;
    if (stored)
        PImageCodecsPNGResolution(bytes, size, *stored);
    PImageCodecsPNGState state;
    state.bytes = bytes;
    state.size = size;
    state.stored = stored;
    const bool ok = PImageCodecsPNGDecode(&state);
    std::free(state.rows);
    if (!ok) {
        state.target.Discard();
        return nullptr;
    }
    // Rows came as bytes red, green, blue, alpha.
    const int w = PImageGetWidth(state.target.image), h = PImageGetHeight(state.target.image);
    if (stored) {
        // Kept straight, as the file has them.
        const uint64_t rowBytes = static_cast<uint64_t>(w) * 4;
        // This copy has to come before the premultiplying loop below, which works in place and
        // loses the straight colours.
        stored->bytes.resize(rowBytes * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(stored->bytes.data() + y * rowBytes, state.target.Row(y), rowBytes);
        stored->layout.bitsPerComponent = 8;
        stored->layout.bitsPerPixel = 32;
        stored->layout.bytesPerRow = rowBytes;
        // A picture without transparency still takes four bytes a pixel, but its last byte is only
        // the filler, and the layout says to skip it.
        stored->layout.bitmapInfo = state.alpha ? kPImageAlphaLast : kPImageAlphaNoneSkipLast;
        stored->layout.colorModel = kPImageColorModelRGB;
    }
    for (int y = 0; y < h; ++y) {
        uint32_t* row = state.target.Row(y);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(row);
        for (int x = 0; x < w; ++x, p += 4) {
            // The four bytes are read before the word goes back to the same place, so source and
            // result can share the row. The word is 0xAARRGGBB in the machine's byte order, unlike
            // the fixed byte order libpng wrote.
            const uint32_t v = PImageCodecsPremultiply(p[0], p[1], p[2], p[3]);
            std::memcpy(row + x, &v, 4);
        }
    }
    return state.target.Finish();
}

// --- JPEG ---

struct PImageCodecsJPEGError {
    // Must stay the first member: libjpeg knows only the address of the manager, and
    // PImageCodecsJPEGFail casts that back to the whole structure to find the jump buffer.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// The library's structures live here, outside the frame that jumps.
struct PImageCodecsJPEGState {
    jpeg_decompress_struct info;
    PImageCodecsJPEGError error;
    jpeg_progress_mgr progress;
    const unsigned char* bytes = nullptr;
    uint64_t size = 0;
    PImageCodecsTarget target;
    unsigned char* row = nullptr;
    bool cmyk = false;
    bool inverted = false;
    PImageCodecsStored* stored = nullptr;
};

void PImageCodecsJPEGFail(j_common_ptr info)
{
    longjmp(reinterpret_cast<PImageCodecsJPEGError*>(info->err)->jump, 1);
}

// A file that ends early is a failure, not a grey picture.
void PImageCodecsJPEGMessage(j_common_ptr info, int level)
{
    // Level -1 marks a warning about damaged data; the other levels are trace messages. Only the
    // early end stops the decoding, so other damage that libjpeg can work around still gives a
    // picture, without any output.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        PImageCodecsJPEGFail(info);
}

// Progressive files may repeat scans without end.
void PImageCodecsJPEGProgress(j_common_ptr info)
{
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kPImageCodecsJPEGMaxScans)
        PImageCodecsJPEGFail(info);
}

// On success the target holds opaque pixels. On false, the caller frees the row and discards the
// target, as in the PNG decoder; only libjpeg's structures are destroyed here.
bool PImageCodecsJPEGDecode(PImageCodecsJPEGState* state)
{
    jpeg_decompress_struct& info = state->info;
    // Zeroed and given its error manager before anything can fail: jpeg_create_decompress reports
    // errors through err, and jpeg_destroy_decompress after an early jump relies on a null memory
    // manager meaning that there is nothing to free.
    std::memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&state->error.manager);
    state->error.manager.error_exit = PImageCodecsJPEGFail;
    state->error.manager.emit_message = PImageCodecsJPEGMessage;
    if (setjmp(state->error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Only after jpeg_create_decompress, which makes the memory manager and clears the other
    // fields. The progress monitor is attached afterwards for the same reason.
    info.mem->max_memory_to_use = kPImageCodecsJPEGMaxMemory;
    std::memset(&state->progress, 0, sizeof(state->progress));
    state->progress.progress_monitor = PImageCodecsJPEGProgress;
    info.progress = &state->progress;
    jpeg_mem_src(&info, state->bytes, static_cast<unsigned long>(state->size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        PImageCodecsJPEGFail(reinterpret_cast<j_common_ptr>(&info));
    if (!PImageCodecsSizeAllowed(info.image_width, info.image_height))
        PImageCodecsJPEGFail(reinterpret_cast<j_common_ptr>(&info));
    // Huffman codes spend at least a bit on every 8 x 8 block, so a file
    // holds at most 512 pixels a byte; arithmetic codes have no such floor.
    const uint64_t pixels = static_cast<uint64_t>(info.image_width) * info.image_height;
    // Tested before jpeg_start_decompress allocates its buffers. A Huffman file of 1,000 bytes may
    // claim 512,000 + 4,096 = 516,096 pixels; the constant keeps very small files from being
    // refused.
    if (pixels > (info.arith_code ? kPImageCodecsJPEGMaxArithmeticPixels
                                  : state->size * 512 + 4096))
        PImageCodecsJPEGFail(reinterpret_cast<j_common_ptr>(&info));
    if (state->stored && info.saw_JFIF_marker && info.X_density && info.Y_density &&
        (info.density_unit == 1 || info.density_unit == 2)) {
        // JFIF gives dots per inch (unit 1) or per centimetre (unit 2): 28 per centimetre becomes
        // 71.12 per inch. Unit 0 states only the shape of a pixel, so it gives no resolution.
        const double perInch = info.density_unit == 2 ? 2.54 : 1;
        state->stored->hasDPI = true;
        state->stored->dpiWidth = info.X_density * perInch;
        state->stored->dpiHeight = info.Y_density * perInch;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        // libjpeg turns YCCK into CMYK but not CMYK into RGB, so the inks are converted by hand in
        // the row loop. Every other colour space, grey included, is asked for as RGB. The choice
        // must be made before jpeg_start_decompress.
        info.out_color_space = JCS_CMYK;
        state->cmyk = true;
        state->inverted = info.saw_Adobe_marker;
    } else {
        info.out_color_space = JCS_RGB;
    }
    jpeg_start_decompress(&info);
    const int channels = state->cmyk ? 4 : 3;
    if (info.output_components != channels ||
        !PImageCodecsSizeAllowed(info.output_width, info.output_height))
        PImageCodecsJPEGFail(reinterpret_cast<j_common_ptr>(&info));
    const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    // Kept in the state so that the caller can free it whichever way this function ends.
    state->row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * channels));
    if (!state->row || !state->target.Create(w, h))
        PImageCodecsJPEGFail(reinterpret_cast<j_common_ptr>(&info));
    unsigned char* keep = nullptr;
    if (state->stored) {
        // Grown before the rows: no allocation may fail after a long jump
        // could skip its destructor.
        state->stored->bytes.resize(static_cast<size_t>(w) * channels * h);
        keep = state->stored->bytes.data();
    }
    while (info.output_scanline < info.output_height) {
        // Read before jpeg_read_scanlines, which moves output_scanline on to the next row.
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {state->row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            PImageCodecsJPEGFail(reinterpret_cast<j_common_ptr>(&info));
        uint32_t* out = state->target.Row(y);
        const unsigned char* p = state->row;
        if (keep) {
            unsigned char* k = keep + static_cast<size_t>(y) * w * channels;
            // Inks are kept as plain amounts, 0 for none.
            for (int i = 0; i < w * channels; ++i)
                k[i] = state->cmyk && state->inverted ? 255 - p[i] : p[i];
        }
        for (int x = 0; x < w; ++x, p += channels) {
            unsigned r, g, b;
            if (state->cmyk) {
                // An APP14 marker stores the inks inverted.
                const unsigned c = state->inverted ? p[0] : 255 - p[0];
                const unsigned m = state->inverted ? p[1] : 255 - p[1];
                const unsigned ye = state->inverted ? p[2] : 255 - p[2];
                const unsigned k = state->inverted ? p[3] : 255 - p[3];
                r = (c * k + 127) / 255;
                g = (m * k + 127) / 255;
                b = (ye * k + 127) / 255;
            } else {
                r = p[0];
                g = p[1];
                b = p[2];
            }
            out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

PImage* PImageCodecsReadJPEG(const unsigned char* bytes, uint64_t size, PImageCodecsStored* stored = nullptr)
{
    // jpeg_mem_src takes the size as an unsigned long, which has only 32 bits on some platforms; a
    // larger size would be cut off there.
    if (size > 0xFFFFFFFFu)
        return nullptr;
    PImageCodecsJPEGState state;
    state.bytes = bytes;
    state.size = size;
    state.stored = stored;
    const bool ok = PImageCodecsJPEGDecode(&state);
    std::free(state.row);
    if (!ok) {
        state.target.Discard();
        return nullptr;
    }
    if (stored) {
        const int w = PImageGetWidth(state.target.image);
        stored->layout.bitsPerComponent = 8;
        // The kept samples are packed without filler, three bytes a pixel or four inks, so a row
        // is exactly width x 3 or width x 4 bytes. They were written row by row during decoding,
        // and only their layout is filled in here.
        stored->layout.bitsPerPixel = state.cmyk ? 32 : 24;
        stored->layout.bytesPerRow = static_cast<uint64_t>(w) * (state.cmyk ? 4 : 3);
        stored->layout.bitmapInfo = kPImageAlphaNone;
        stored->layout.colorModel = state.cmyk ? kPImageColorModelCMYK : kPImageColorModelRGB;
    }
    return state.target.Finish();
}

// --- TIFF ---

struct PImageCodecsTIFFStream {
    const unsigned char* bytes;
    uint64_t size;
    uint64_t position;
};

// Gives fewer bytes than asked for near the end and 0 at the end; libtiff treats a short read as
// an error where it needs the whole count. The first test also keeps the subtraction below from
// wrapping.
tmsize_t PImageCodecsTIFFRead(thandle_t handle, void* out, tmsize_t count)
{
    auto* s = static_cast<PImageCodecsTIFFStream*>(handle);
    if (count <= 0 || s->position >= s->size)
        return 0;
    uint64_t n = static_cast<uint64_t>(count);
    if (n > s->size - s->position)
        n = s->size - s->position;
    std::memcpy(out, s->bytes + s->position, n);
    s->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t PImageCodecsTIFFWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t PImageCodecsTIFFSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* s = static_cast<PImageCodecsTIFFStream*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->position;
    else if (whence == SEEK_END)
        base = s->size;
    // Offsets are unsigned; a step back arrives wrapped around.
    const uint64_t target = base + offset;
    if (target > s->size)
        return static_cast<toff_t>(-1);
    s->position = target;
    return target;
}

int PImageCodecsTIFFClose(thandle_t)
{
    // Nothing to close: the stream is a local of PImageCodecsReadTIFF and the bytes belong to its
    // caller.
    return 0;
}

toff_t PImageCodecsTIFFSize(thandle_t handle)
{
    return static_cast<PImageCodecsTIFFStream*>(handle)->size;
}

int PImageCodecsTIFFQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    // A non-zero answer tells libtiff that the message is dealt with, so its global handlers,
    // which may print, are not called.
    return 1;
}

// Only the resolution goes into stored; its bytes and layout are left alone, as libtiff's RGBA
// reader gives converted, premultiplied pixels and not the file's own samples.
PImage* PImageCodecsReadTIFF(const unsigned char* bytes, uint64_t size, PImageCodecsStored* stored = nullptr)
{
    PImageCodecsTIFFStream stream = {bytes, size, 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kPImageCodecsTIFFMaxAlloc));
    TIFFOpenOptionsSetErrorHandlerExtR(options, PImageCodecsTIFFQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, PImageCodecsTIFFQuiet, nullptr);
    // "m": no memory mapping, every read goes through the bounded reader.
    TIFF* tif = TIFFClientOpenExt("image", "rm", &stream, PImageCodecsTIFFRead,
                                  PImageCodecsTIFFWrite, PImageCodecsTIFFSeek, PImageCodecsTIFFClose,
                                  PImageCodecsTIFFSize, nullptr, nullptr, options);
    // The options are needed only while opening, so they are freed before the result is looked at,
    // on success and failure alike.
    TIFFOpenOptionsFree(options);
    if (!tif)
        return nullptr;
    uint32_t w = 0, h = 0;
    char message[1024];
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (stored && (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER) &&
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) &&
        xres > 0 && yres > 0 && xres < 1e7f && yres < 1e7f) {
        const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1;
        stored->hasDPI = true;
        stored->dpiWidth = xres * perInch;
        stored->dpiHeight = yres * perInch;
    }
    PImageCodecsTarget target;
    PImage* result = nullptr;
    // The order matters: the sides are checked against the limits and the file's length before
    // Create allocates. libtiff fills one unbroken raster of w x h words, so the image's stride
    // must be exactly w x 4. The last argument makes it stop at the first error, so a damaged file
    // gives null and not a partly filled picture.
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) &&
        PImageCodecsSizeAllowed(w, h) &&
        static_cast<uint64_t>(w) * h <= size * kPImageCodecsTIFFPixelsPerByte + kPImageCodecsTIFFFreePixels &&
        TIFFRGBAImageOK(tif, message) &&
        target.Create(static_cast<int>(w), static_cast<int>(h)) &&
        target.stride == static_cast<uint64_t>(w) * 4 &&
        TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<uint32_t*>(target.data),
                                  ORIENTATION_TOPLEFT, 1)) {
        // Packed red in the low byte, already premultiplied.
        for (uint32_t y = 0; y < h; ++y) {
            uint32_t* row = target.Row(static_cast<int>(y));
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = row[x];
                // Swaps red and blue and leaves alpha and green in place: 0x80102030, with red
                // 0x30 in the low byte, becomes 0x80302010.
                row[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
            }
        }
        result = target.Finish();
    }
    // Does nothing after Finish, which cleared the image; after a failure it releases what Create
    // made.
    target.Discard();
    TIFFClose(tif);
    return result;
}

// --- HEIF ---

// The primary image, as straight red, green, blue, alpha bytes.
PImage* PImageCodecsReadHEIF(const unsigned char* bytes, uint64_t size, PImageCodecsStored* stored)
{
    const PHeifLibrary* heif = PHeif();
    // check_filetype takes the length as an int, hence the size limit. Without the library, PHeif
    // gives null and HEIF files are simply not read.
    if (!heif || size > 0x7FFFFFFFu || heif->check_filetype(bytes, static_cast<int>(size)) != heif_filetype_yes_supported)
        return nullptr;
    heif_context* context = heif->context_alloc();
    if (!context)
        return nullptr;
    heif->context_set_maximum_image_size_limit(context, PImageMaxSide);
    heif->context_set_max_decoding_threads(context, 1);
    PImage* result = nullptr;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    // The context goes on reading from the caller's bytes, so they must stay in place until
    // context_free; everything needed is copied out before that.
    if (heif->context_read_from_memory_without_copy(context, bytes, size, nullptr).code == heif_error_Ok &&
        heif->context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        const int w = heif->image_handle_get_width(handle), h = heif->image_handle_get_height(handle);
        const bool alpha = heif->image_handle_has_alpha_channel(handle);
        // Coded pictures hold at least a bit for every 64 pixels.
        int stride = 0;
        const unsigned char* plane = nullptr;
        PImageCodecsTarget target;
        // A derived (grid) image may decode to other sides than it declares;
        // libheif then allocates for those. Its sides are held to the
        // declared ones (with a coding block of slack, as libheif counts the
        // coded size), and their square to the pixels the file can cover.
        const uint64_t budget = size * 512 + 65536;
        // For a 1,000-byte file the budget is 512,000 + 65,536 = 577,536 pixels, and the longer
        // side may be at most 1,519, whose square is within four times that. The comma expression
        // in the condition below lowers libheif's limit only once these checks pass, and before
        // decode_image runs.
        const uint64_t side = static_cast<uint64_t>(w > h ? w : h);
        if (PImageCodecsSizeAllowed(static_cast<uint64_t>(w), static_cast<uint64_t>(h)) &&
            static_cast<uint64_t>(w) * h <= budget && side * side <= 4 * budget &&
            (heif->context_set_maximum_image_size_limit(context, static_cast<int>(side) + 64), true) &&
            heif->decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code ==
                heif_error_Ok &&
            heif->image_get_width(image, heif_channel_interleaved) == w &&
            heif->image_get_height(image, heif_channel_interleaved) == h &&
            (plane = heif->image_get_plane_readonly(image, heif_channel_interleaved, &stride)) &&
            stride >= w * 4 && target.Create(w, h)) {
            if (stored) {
                const uint64_t rowBytes = static_cast<uint64_t>(w) * 4;
                stored->bytes.resize(rowBytes * h);
                for (int y = 0; y < h; ++y)
                    std::memcpy(stored->bytes.data() + y * rowBytes, plane + static_cast<uint64_t>(y) * stride,
                                rowBytes);
                stored->layout.bitsPerComponent = 8;
                stored->layout.bitsPerPixel = 32;
                stored->layout.bytesPerRow = rowBytes;
                stored->layout.bitmapInfo = alpha ? kPImageAlphaLast : kPImageAlphaNoneSkipLast;
                stored->layout.colorModel = kPImageColorModelRGB;
            }
            // The plane belongs to the decoded image and has its own stride, perhaps wider than w
            // x 4, so source and target rows are addressed separately. This has to finish before
            // image_release below.
            for (int y = 0; y < h; ++y) {
                const unsigned char* p = plane + static_cast<uint64_t>(y) * stride;
                uint32_t* out = target.Row(y);
                for (int x = 0; x < w; ++x, p += 4)
                    out[x] = PImageCodecsPremultiply(p[0], p[1], p[2], p[3]);
            }
            result = target.Finish();
        }
        target.Discard();
    }
    heif->image_release(image);
    heif->image_handle_release(handle);
    heif->context_free(context);
    return result;
}

// --- Icon and cursor files (.ico, .cur) ---

// The bitmap of one directory entry: a header, a palette for 8 bits or
// fewer, the colour rows and the 1-bit transparency mask, rows from the
// bottom, each padded to 4 bytes.
PImage* PImageCodecsReadDIB(const unsigned char* p, uint64_t size)
{
    if (size < 40)
        return nullptr;
    const uint32_t headerSize = PImageCodecsLE32(p);
    const int32_t width = static_cast<int32_t>(PImageCodecsLE32(p + 4));
    const int32_t doubled = static_cast<int32_t>(PImageCodecsLE32(p + 8));
    const uint32_t bits = PImageCodecsLE16(p + 14);
    const uint32_t compression = PImageCodecsLE32(p + 16);
    uint32_t colours = PImageCodecsLE32(p + 32);
    // Only uncompressed bitmaps with rows from the bottom are taken: a negative height, which
    // marks rows from the top, fails the last test. So does 1, which would leave no colour row
    // after halving.
    if (headerSize < 40 || headerSize > size || compression != 0 || width <= 0 || doubled <= 1)
        return nullptr;
    // The height counts the colour rows and the mask rows.
    const int32_t height = doubled / 2;
    if (!PImageCodecsSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
        return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return nullptr;
    uint64_t offset = headerSize;
    const unsigned char* palette = nullptr;
    if (bits <= 8) {
        const uint32_t most = 1u << bits;
        // A count of 0 means a full palette, 16 entries for 4 bits. A larger count than the index
        // can reach is cut to that, which also moves the start of the colour rows.
        if (colours == 0 || colours > most)
            colours = most;
        if (static_cast<uint64_t>(colours) * 4 > size - offset)
            return nullptr;
        palette = p + offset;
        offset += static_cast<uint64_t>(colours) * 4;
    }
    // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 16 bytes,
    // and a mask row of 33 pixels takes 8 bytes. Each block is compared with size - offset before
    // offset moves past it, so that subtraction never wraps.
    const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    const uint64_t maskRowBytes = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
    if (rowBytes * static_cast<uint64_t>(height) > size - offset)
        return nullptr;
    const unsigned char* colourRows = p + offset;
    offset += rowBytes * static_cast<uint64_t>(height);
    // Some writers leave the mask out of 32-bit images.
    const unsigned char* maskRows =
        maskRowBytes * static_cast<uint64_t>(height) <= size - offset ? p + offset : nullptr;

    PImageCodecsTarget target;
    if (!target.Create(width, height)) {
        target.Discard();
        return nullptr;
    }
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char* src = colourRows + static_cast<uint64_t>(height - 1 - y) * rowBytes;
        const unsigned char* mask =
            maskRows ? maskRows + static_cast<uint64_t>(height - 1 - y) * maskRowBytes : nullptr;
        uint32_t* out = target.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            unsigned r, g, b, a = 255;
            if (bits == 32) {
                b = src[x * 4];
                g = src[x * 4 + 1];
                r = src[x * 4 + 2];
                a = src[x * 4 + 3];
                // Remembers whether any pixel has alpha. If none has, this pass has written only
                // zeros and the second pass below draws the picture again.
                anyAlpha = anyAlpha || a != 0;
            } else if (bits == 24) {
                b = src[x * 3];
                g = src[x * 3 + 1];
                r = src[x * 3 + 2];
            } else {
                const uint32_t perByte = 8 / bits;
                const uint32_t byte = src[static_cast<uint32_t>(x) / perByte];
                // The leftmost pixel sits in the highest bits: with 4 bits, pixel 0 is shifted by
                // 4 and pixel 1 by 0; with 1 bit, pixel 0 is shifted by 7. An index beyond a short
                // palette becomes black instead of reading past it.
                const uint32_t shift = 8 - bits - (static_cast<uint32_t>(x) % perByte) * bits;
                const uint32_t index = (byte >> shift) & ((1u << bits) - 1);
                if (index < colours) {
                    b = palette[index * 4];
                    g = palette[index * 4 + 1];
                    r = palette[index * 4 + 2];
                } else {
                    r = g = b = 0;
                }
            }
            // A set mask bit means transparent, the leftmost pixel again in the highest bit.
            // 32-bit images are left out, as their own alpha decides unless it is zero throughout.
            if (bits != 32 && mask && (mask[x / 8] >> (7 - x % 8)) & 1)
                a = 0;
            out[x] = PImageCodecsPremultiply(r, g, b, a);
        }
    }
    // Old 32-bit images carry no alpha at all: the mask tells then.
    if (bits == 32 && !anyAlpha) {
        for (int32_t y = 0; y < height; ++y) {
            const unsigned char* src = colourRows + static_cast<uint64_t>(height - 1 - y) * rowBytes;
            const unsigned char* mask =
                maskRows ? maskRows + static_cast<uint64_t>(height - 1 - y) * maskRowBytes : nullptr;
            uint32_t* out = target.Row(y);
            for (int32_t x = 0; x < width; ++x) {
                // Without a mask nothing is clear, so a 32-bit image with neither alpha nor mask
                // comes out fully opaque.
                const bool clear = mask && (mask[x / 8] >> (7 - x % 8)) & 1;
                out[x] = PImageCodecsPremultiply(src[x * 4 + 2], src[x * 4 + 1], src[x * 4],
                                                 clear ? 0 : 255);
            }
        }
    }
    return target.Finish();
}

// Reads the first directory entry only, whatever count says. The sides come from the picture
// itself, not from the entry's one-byte fields, and a cursor's hot spot is not returned.
PImage* PImageCodecsReadICO(const unsigned char* p, uint64_t size)
{
    if (size < 6 + 16)
        return nullptr;
    const uint32_t type = PImageCodecsLE16(p + 2), count = PImageCodecsLE16(p + 4);
    if ((type != 1 && type != 2) || count == 0)
        return nullptr;
    const unsigned char* entry = p + 6;
    uint64_t length = PImageCodecsLE32(entry + 8);
    const uint64_t offset = PImageCodecsLE32(entry + 12);
    if (offset >= size)
        return nullptr;
    // The entry's length is believed only as far as the file goes.
    if (length > size - offset)
        length = size - offset;
    if (length < 8)
        return nullptr;
    const unsigned char* image = p + offset;
    if (std::memcmp(image, kPImageCodecsPNGSignature, 8) == 0)
        return PImageCodecsReadPNG(image, length);
    return PImageCodecsReadDIB(image, length);
}

// --- Icon containers ---

// Element headers are a type and a length that counts the header; only
// PNG-coded elements are read, the largest first.
PImage* PImageCodecsReadICNS(const unsigned char* p, uint64_t size)
{
    if (size < 8)
        return nullptr;
    // The length in the container's header includes that header. It is cut to the bytes at hand,
    // so a container that was cut short still offers its complete elements.
    uint64_t end = PImageCodecsBE32(p + 4);
    if (end > size)
        end = size;
    const unsigned char* best = nullptr;
    uint64_t bestLength = 0, bestArea = 0;
    for (uint64_t at = 8; at + 8 <= end;) {
        const uint64_t length = PImageCodecsBE32(p + at + 4);
        // A length below 8 could not cover its own header, and 0 would keep the loop in place for
        // ever. A bad element ends the search but keeps the best one found so far.
        if (length < 8 || length > end - at)
            break;
        const unsigned char* data = p + at + 8;
        const uint64_t n = length - 8;
        // 24 bytes reach just to the end of the width and height in a PNG: signature 8, chunk
        // length 4, type 4, then the sides at 16 and 20. The area is only the claim in the header,
        // used for choosing; the PNG reader does its own checks. Of equal areas the first is kept.
        if (n >= 24 && std::memcmp(data, kPImageCodecsPNGSignature, 8) == 0) {
            const uint64_t area =
                static_cast<uint64_t>(PImageCodecsBE32(data + 16)) * PImageCodecsBE32(data + 20);
            if (!best || area > bestArea) {
                best = data;
                bestLength = n;
                bestArea = area;
            }
        }
        at += length;
    }
    return best ? PImageCodecsReadPNG(best, bestLength) : nullptr;
}

// The whole file, or false; memory is asked for without throwing.
struct PImageCodecsFileBytes {
    std::unique_ptr<unsigned char[]> data;
    uint64_t size = 0;
};

bool PImageCodecsReadWholeFile(const char* path, PImageCodecsFileBytes& bytes)
{
    uint64_t size = 0;
    const int fd = POpenRegularFile(path, PImageMaxFileBytes, nullptr, &size);
    if (fd < 0)
        return false;
    uint64_t kept = 0;
    const PReadFileError error =
        PReadToEnd(fd, size, PImageMaxFileBytes, bytes.size, [&](uint64_t capacity) -> void* {
            // Each call replaces the block with one of the new capacity. The old contents are
            // copied before reset frees them, and kept is the old block's whole capacity, so the
            // new capacity must not be smaller. When the allocation fails, the old block is freed
            // too and null goes back to PReadToEnd.
            unsigned char* block = new (std::nothrow) unsigned char[capacity];
            if (block && bytes.data)
                std::memcpy(block, bytes.data.get(), kept);
            bytes.data.reset(block);
            kept = capacity;
            return block;
        });
    close(fd);
    // An empty file counts as a failure, so after true there is at least one byte.
    return error == PReadFileError::None && bytes.size > 0;
}

void PImageCodecsPutLE16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void PImageCodecsPutLE32(std::vector<unsigned char>& out, uint32_t v)
{
    // Low half first: 0x01020304 is written as 04 03 02 01.
    PImageCodecsPutLE16(out, v & 0xFFFF);
    PImageCodecsPutLE16(out, v >> 16);
}

} // namespace

PImage* PImageCreateFromData(const void* data, uint64_t size)
{
    return PImageCodecsDecode(data, size, nullptr);
}

// Goes by the content alone, never by a file name. The caller keeps the bytes and may free them
// after the call. For icon and cursor files stored is not passed on and stays as it was; for TIFF
// only the resolution may be set.
PImage* PImageCodecsDecode(const void* data, uint64_t size, PImageCodecsStored* stored)
{
    const auto* p = static_cast<const unsigned char*>(data);
    if (!p || size < 4 || size > PImageMaxFileBytes)
        return nullptr;
    if (size >= 8 && std::memcmp(p, kPImageCodecsPNGSignature, 8) == 0)
        return PImageCodecsReadPNG(p, size, stored);
    if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return PImageCodecsReadJPEG(p, size, stored);
    // 42 marks a classic TIFF and 43 a BigTIFF, in the byte order that II (low byte first) or MM
    // names.
    if ((p[0] == 'I' && p[1] == 'I' && (p[2] == 42 || p[2] == 43) && p[3] == 0) ||
        (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && (p[3] == 42 || p[3] == 43)))
        return PImageCodecsReadTIFF(p, size, stored);
    if (std::memcmp(p, "icns", 4) == 0)
        return PImageCodecsReadICNS(p, size);
    // Must be tried before the icon test: the file starts with the length of its first box, and a
    // length of 256 gives the bytes 0, 0, 1, 0, just like an icon file.
    if (size >= 12 && std::memcmp(p + 4, "ftyp", 4) == 0)
        return PImageCodecsReadHEIF(p, size, stored);
    if (p[0] == 0 && p[1] == 0 && (p[2] == 1 || p[2] == 2) && p[3] == 0)
        return PImageCodecsReadICO(p, size);
    return nullptr;
}

PImage* PImageCreateFromFile(const char* path)
{
    if (!path || !*path)
        return nullptr;
    PImageCodecsFileBytes bytes;
    if (!PImageCodecsReadWholeFile(path, bytes))
        return nullptr;
    return PImageCreateFromData(bytes.data.get(), bytes.size);
}

PImage* PImageCreateFromPNGFile(const char* path)
{
    if (!path || !*path)
        return nullptr;
    PImageCodecsFileBytes bytes;
    // Unlike PImageCreateFromFile, the signature decides here: a file in another format is refused
    // even if this code could decode it. The length is tested first, so the comparison stays
    // inside the bytes.
    if (!PImageCodecsReadWholeFile(path, bytes) || bytes.size < 8 ||
        std::memcmp(bytes.data.get(), kPImageCodecsPNGSignature, 8) != 0)
        return nullptr;
    return PImageCodecsReadPNG(bytes.data.get(), bytes.size);
}

bool PImageWriteCURFile(const PImage* image, int hotSpotX, int hotSpotY, const char* path)
{
    const int w = PImageGetWidth(image), h = PImageGetHeight(image);
    // A directory entry has one byte for each side, so 256 is the most it can state, and two bytes
    // for each hot spot coordinate. These limits also keep the size sums below well within 32
    // bits.
    if (!path || w < 1 || h < 1 || w > 256 || h > 256 || hotSpotX < 0 || hotSpotY < 0 ||
        hotSpotX > 0xFFFF || hotSpotY > 0xFFFF)
        return false;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    if (!PImageCopyPixels(image, pixels.data(), static_cast<uint64_t>(w) * 4))
        return false;
    const uint32_t maskRowBytes = ((static_cast<uint32_t>(w) + 31) / 32) * 4;
    // Header, colour rows and mask: a 32 x 32 cursor takes 40 + 4,096 + 128 = 4,264 bytes. This
    // goes into the directory entry, so it must match what is really appended below.
    const uint32_t bitmapBytes = 40 + static_cast<uint32_t>(w * h * 4) + maskRowBytes * h;
    std::vector<unsigned char> out;
    out.reserve(6 + 16 + bitmapBytes);
    PImageCodecsPutLE16(out, 0);
    PImageCodecsPutLE16(out, 2);
    PImageCodecsPutLE16(out, 1);
    // Where a side is 256, the byte holds 0, which the format reads as 256.
    out.push_back(static_cast<unsigned char>(w == 256 ? 0 : w));
    out.push_back(static_cast<unsigned char>(h == 256 ? 0 : h));
    out.push_back(0);
    out.push_back(0);
    // In a cursor's entry these two words are the hot spot; an icon has its planes and bit count
    // there.
    PImageCodecsPutLE16(out, static_cast<uint32_t>(hotSpotX));
    PImageCodecsPutLE16(out, static_cast<uint32_t>(hotSpotY));
    PImageCodecsPutLE32(out, bitmapBytes);
    PImageCodecsPutLE32(out, 6 + 16);
    PImageCodecsPutLE32(out, 40);
    PImageCodecsPutLE32(out, static_cast<uint32_t>(w));
    // The header's height counts colour rows and mask rows together, which PImageCodecsReadDIB
    // halves again.
    PImageCodecsPutLE32(out, static_cast<uint32_t>(h * 2));
    PImageCodecsPutLE16(out, 1);
    PImageCodecsPutLE16(out, 32);
    for (int i = 0; i < 6; ++i)
        PImageCodecsPutLE32(out, 0);
    // The file holds straight alpha.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pixels[static_cast<size_t>(y) * w + x];
            const uint32_t a = v >> 24;
            uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            if (a != 0 && a != 255) {
                // Undoes the premultiplying with rounding: 100 at alpha 128 gives (25500 + 64) /
                // 128 = 199, which premultiplies to 100 again. The caps below matter for a colour
                // larger than its alpha, which would otherwise pass 255 and lose its high bits in
                // the byte.
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
                r = r > 255 ? 255 : r;
                g = g > 255 ? 255 : g;
                b = b > 255 ? 255 : b;
            }
            out.push_back(static_cast<unsigned char>(b));
            out.push_back(static_cast<unsigned char>(g));
            out.push_back(static_cast<unsigned char>(r));
            out.push_back(static_cast<unsigned char>(a));
        }
    // The mask marks the pixels with alpha 0: pixel 10 sets 0x20 in byte 1 of its row. It also
    // matters to readers like PImageCodecsReadDIB, which take a 32-bit picture with no alpha at
    // all as opaque unless the mask says otherwise, so a wholly transparent cursor stays
    // transparent.
    for (int y = h - 1; y >= 0; --y) {
        const size_t start = out.size();
        out.resize(start + maskRowBytes, 0);
        for (int x = 0; x < w; ++x)
            if ((pixels[static_cast<size_t>(y) * w + x] >> 24) == 0)
                out[start + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    PReplaceFile file;
    // The calls stop at the first failure, so Commit is reached only when Open and the whole Write
    // have succeeded.
    return file.Open(path) && file.Write(out.data(), out.size()) && file.Commit();
}
