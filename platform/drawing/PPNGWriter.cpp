/*
 * Encodes one 8-bit image through libpng, with the caller's steps supplying the output function,
 * optional chunks and the image data. Errors come back as a long jump to the set-up function,
 * which frees both libpng structs and answers false.
 */
#include "platform/drawing/PPNGWriterPrivate.h"

#include <csetjmp>

namespace {

void PPNGWriterFlush(png_structp) {}

void PPNGWriterError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PPNGWriterWarning(png_structp, png_const_charp) {}

} // namespace

bool PPNGWrite(const PPNGWriteSteps& steps)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PPNGWriterError, PPNGWriterWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Set after both structs exist, and neither pointer changes between here and a jump, so the
    // clean-up can still read them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, steps.io, steps.write, PPNGWriterFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(steps.width), static_cast<png_uint_32>(steps.height), 8,
                 steps.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (steps.header)
        steps.header(png, info, steps.context);
    png_write_info(png, info);
    const bool ok = steps.body ? steps.body(png, info, steps.context) : false;
    png_destroy_write_struct(&png, &info);
    return ok;
}
