#pragma once

// Pixels compared channel by channel, and PDF pages rasterised for that.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/drawing/PImage.h"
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

// How two pictures of one size differ: the largest channel difference and
// how many of all the pixels differ by more than the tolerance.
struct PixelDifference {
    int worst = 0;
    long off = 0;
    long total = 0;
};
inline PixelDifference ComparePixels(const PImage* a, const PImage* b, int tolerance)
{
    PixelDifference d;
    for (int y = 0; y < PImageGetHeight(a); ++y)
        for (int x = 0; x < PImageGetWidth(a); ++x) {
            const int c = ChannelDifference(PImageGetPixel(a, x, y), PImageGetPixel(b, x, y));
            d.worst = std::max(d.worst, c);
            d.off += c > tolerance;
            ++d.total;
        }
    return d;
}

// Near enough to count as the colour despite edge smoothing.
inline bool PixelIs(uint32_t pixel, uint32_t colour) { return ChannelDifference(pixel, colour) <= 40; }

inline int PixelGrey(uint32_t pixel) { return ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3; }

// The pixels of a whose grey differs by more than tolerance from that of
// every pixel of b within slack pixels of it, and the other way round: a
// staff line, an accidental or a head missing or a quarter space out of
// place shows as hundreds, an edge smoothed otherwise (slack 1) as none.
// -1 when the sizes differ.
inline long DifferingPixels(const PImage* a, const PImage* b, int tolerance, int slack = 0)
{
    if (!a || !b)
        return -1;
    const int width = PImageGetWidth(a);
    const int height = PImageGetHeight(a);
    if (width != PImageGetWidth(b) || height != PImageGetHeight(b))
        return -1;
    std::vector<int> ga(static_cast<size_t>(width) * height), gb(ga.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            ga[static_cast<size_t>(y) * width + x] = PixelGrey(PImageGetPixel(a, x, y));
            gb[static_cast<size_t>(y) * width + x] = PixelGrey(PImageGetPixel(b, x, y));
        }
    auto unmatched = [&](const std::vector<int>& from, const std::vector<int>& in) {
        long count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int g = from[static_cast<size_t>(y) * width + x];
                bool near = false;
                for (int dy = -slack; dy <= slack && !near; ++dy)
                    for (int dx = -slack; dx <= slack && !near; ++dx) {
                        const int u = x + dx, v = y + dy;
                        near = u >= 0 && v >= 0 && u < width && v < height &&
                               std::abs(g - in[static_cast<size_t>(v) * width + u]) <= tolerance;
                    }
                if (!near)
                    ++count;
            }
        return count;
    };
    return std::max(unmatched(ga, gb), unmatched(gb, ga));
}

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

// The page rastered at factor times the resolution and reduced to width x
// height by the mean of each factor x factor block: at the finer grid the
// rasteriser's own habits (thin lines widened to whole pixels, cached
// glyphs put on whole pixels) fall below what a comparison at the
// resolution notices. Beyond the page, where the finer raster stops short
// of a whole block, the paper is white. Null when the rasteriser fails.
inline PImage* RasterPdfPageReduced(const std::string& pdf, int page, int dpi, int width, int height, int factor)
{
    PImage* fine = RasterPdfPage(pdf, page, dpi * factor, width * factor, height * factor);
    const int fineWidth = PImageGetWidth(fine), fineHeight = PImageGetHeight(fine);
    if (!fine || fineWidth > width * factor || fineHeight > height * factor) {
        PImageRelease(fine);
        return nullptr;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(fineWidth) * fineHeight);
    const bool copied = PImageCopyPixels(fine, pixels.data(), static_cast<uint64_t>(fineWidth) * 4);
    PImageRelease(fine);
    if (!copied)
        return nullptr;
    std::vector<uint32_t> reduced(static_cast<size_t>(width) * height);
    const uint32_t count = static_cast<uint32_t>(factor * factor);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t sums[4] = {0, 0, 0, 0};
            for (int fy = y * factor; fy < (y + 1) * factor; ++fy)
                for (int fx = x * factor; fx < (x + 1) * factor; ++fx) {
                    const uint32_t p = fx < fineWidth && fy < fineHeight
                                           ? pixels[static_cast<size_t>(fy) * fineWidth + fx]
                                           : 0xFFFFFFFFu;
                    for (int c = 0; c < 4; ++c)
                        sums[c] += p >> (8 * c) & 0xFF;
                }
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= ((sums[c] + count / 2) / count) << (8 * c);
            reduced[static_cast<size_t>(y) * width + x] = out;
        }
    return PImageCreateWithPixels(width, height, reduced.data(), static_cast<uint64_t>(width) * 4);
}

} // namespace testsupport
