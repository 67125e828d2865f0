/*
 * Encodes a platform image as JPEG or TIFF and puts the result at a path only after the encoding
 * has succeeded. Both writers look at the image's cairo memory through one small struct and read
 * packed premultiplied pixels from it. The JPEG is built in memory and reaches the replacement
 * file in one write; the TIFF goes row by row into the replacement's temporary. Commit comes last
 * in both, so a failure before it returns false without replacing anything.
 */
#include "platform/drawing/PImageWriters.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "platform/drawing/PCairoPrivate.h"
#include "platform/files/PReplaceFile.h"

namespace {

// A borrowed view: the surface keeps ownership of data, so the view is good only while the image
// lives. The stride is in bytes, not pixels.
struct PImageWriterPixels {
    const unsigned char* data = nullptr;
    int stride = 0, width = 0, height = 0;
};

bool PImageWriterGetPixels(const PImage* image, PImageWriterPixels& out)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    if (!s)
        return false;
    // Drawing still pending in cairo reaches the memory here, before the pointer is read.
    cairo_surface_flush(s);
    out.data = cairo_image_surface_get_data(s);
    out.stride = cairo_image_surface_get_stride(s);
    out.width = cairo_image_surface_get_width(s);
    out.height = cairo_image_surface_get_height(s);
    return out.data && out.width > 0 && out.height > 0;
}

uint32_t PImageWriterPixel(const PImageWriterPixels& p, int x, int y)
{
    // The row offset is computed as size_t, since y times the stride can pass the range of int on
    // a large image.
    return reinterpret_cast<const uint32_t*>(p.data + static_cast<size_t>(y) * p.stride)[x];
}

// Premultiplied to straight.
unsigned char PImageWriterUnpremultiply(uint32_t channel, uint32_t alpha)
{
    if (alpha == 0)
        return 0;
    // Adding half of alpha rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 =
    // 128. A channel above its alpha would pass 255, so the result is capped.
    const uint32_t v = (channel * 255 + alpha / 2) / alpha;
    return static_cast<unsigned char>(v > 255 ? 255 : v);
}

struct PImageJPEGError {
    // Stays the first member: PImageJPEGFail is handed a pointer to it and casts that to the whole
    // struct.
    jpeg_error_mgr manager;
    bool failed = false;
};

void PImageJPEGFail(j_common_ptr info)
{
    // No longjmp: the rest of the run writes nothing that counts, and the
    // result is refused below.
    PImageJPEGError* error = reinterpret_cast<PImageJPEGError*>(info->err);
    error->failed = true;
}

void PImageJPEGQuiet(j_common_ptr, int) {}

} // namespace

bool PImageWriteJPEGFile(const PImage* image, const char* path, int quality)
{
    PImageWriterPixels p;
    if (!path || !PImageWriterGetPixels(image, p))
        return false;
    if (quality < 1)
        quality = 1;
    if (quality > 100)
        quality = 100;

    jpeg_compress_struct info;
    PImageJPEGError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = PImageJPEGFail;
    error.manager.emit_message = PImageJPEGQuiet;
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = static_cast<JDIMENSION>(p.width);
    info.image_height = static_cast<JDIMENSION>(p.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the colour space set above and reset the quantisation tables, so the
    // quality comes after them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(p.width) * 3);
    for (int y = 0; y < p.height && !error.failed; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Premultiplied over white: channel + (255 - alpha).
            const uint32_t v = PImageWriterPixel(p, x, y);
            const uint32_t a = v >> 24;
            // Half-transparent red, channel 128 at alpha 128, becomes 128 + 127 = 255 red and 127
            // for green and blue. The sum fits a byte because a premultiplied channel does not
            // exceed its alpha.
            row[3 * x] = static_cast<unsigned char>(((v >> 16) & 0xFF) + 255 - a);
            row[3 * x + 1] = static_cast<unsigned char>(((v >> 8) & 0xFF) + 255 - a);
            row[3 * x + 2] = static_cast<unsigned char>((v & 0xFF) + 255 - a);
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    if (!error.failed)
        jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    bool done = !error.failed && bytes && size > 0;
    if (done) {
        PReplaceFile file;
        done = file.Open(path) && file.Write(bytes, size) && file.Commit();
    }
    // The library allocated this buffer with malloc and leaves it to the caller, whether or not
    // the file was written.
    std::free(bytes);
    return done;
}

bool PImageWriteTIFFFile(const PImage* image, const char* path)
{
    PImageWriterPixels p;
    if (!path || !PImageWriterGetPixels(image, p))
        return false;
    bool opaque = true;
    for (int y = 0; y < p.height && opaque; ++y)
        for (int x = 0; x < p.width; ++x)
            if ((PImageWriterPixel(p, x, y) >> 24) != 0xFF) {
                opaque = false;
                break;
            }
    PReplaceFile file;
    if (!file.Open(path))
        return false;
    // The library closes what it is given: a copy of the temporary's
    // descriptor, so that the commit still has its own.
    const int fd = dup(file.Descriptor());
    if (fd < 0)
        return false;
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFFdOpen(fd, file.Target(), "w");
    if (!tiff) {
        close(fd);
        return false;
    }
    const int channels = opaque ? 3 : 4;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The library picks the rows per strip from the width and samples already set, so this follows
    // those fields.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (!opaque) {
        // Unassociated alpha means straight colour, which matches the unpremultiplied channels
        // written below.
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    std::vector<unsigned char> row(static_cast<size_t>(p.width) * channels);
    bool ok = true;
    for (int y = 0; y < p.height && ok; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint32_t v = PImageWriterPixel(p, x, y);
            const uint32_t a = v >> 24;
            unsigned char* out = &row[static_cast<size_t>(x) * channels];
            out[0] = PImageWriterUnpremultiply((v >> 16) & 0xFF, a);
            out[1] = PImageWriterUnpremultiply((v >> 8) & 0xFF, a);
            out[2] = PImageWriterUnpremultiply(v & 0xFF, a);
            if (!opaque)
                out[3] = static_cast<unsigned char>(a);
        }
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    // The flush stands first so that it runs after a failed row too. It reports write errors,
    // which TIFFClose cannot, since it returns nothing.
    ok = TIFFFlush(tiff) == 1 && ok;
    TIFFClose(tiff);
    return ok && file.Commit();
}
