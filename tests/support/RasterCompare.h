#pragma once

// Pixels compared channel by channel, and PDF pages rasterised for that.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/PImage.h"
#include "tests/support/ToolPath.h"

namespace testsupport {

// The largest difference over the four 8-bit channels.
inline int ChannelDifference(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

// Near enough to count as the colour despite edge smoothing.
inline bool PixelIs(uint32_t pixel, uint32_t colour) { return ChannelDifference(pixel, colour) <= 40; }

// The top-left width x height pixels of a page at the resolution; null
// when the rasteriser fails.
inline PImage* RasterPdfPage(const std::string& pdf, int page, int dpi, int width, int height)
{
    const std::string prefix = pdf + ".page" + std::to_string(page);
    const std::string p = std::to_string(page);
    const ProgramRun run = RunProgram(
        {"pdftoppm", "-r", std::to_string(dpi), "-f", p, "-l", p, "-x", "0", "-y", "0", "-W",
         std::to_string(width), "-H", std::to_string(height), "-png", "-singlefile", pdf, prefix});
    if (run.status != 0)
        return nullptr;
    PImage* image = PImageCreateFromPNGFile((prefix + ".png").c_str());
    unlink((prefix + ".png").c_str());
    return image;
}

} // namespace testsupport
