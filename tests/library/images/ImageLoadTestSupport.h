/*
 * Decodes an image from memory or from a file through the library's load job and gathers what a
 * test compares into one plain value. Both entry points build their own stream and hand it to one
 * shared template, which runs the job and copies the pixels out only when it is done. Pixels are
 * packed values with the top row first, so two lists can be compared index by index.
 */
#pragma once

// The image load driver run over bytes in memory or over a file, and the
// pixels of a decoded image.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/LStream.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageLoad.h"

namespace imagetest {

struct Decoded {
    LProcessResult result = LProcessResultFailed;
    int bitsPerPixel = 0;
    pixelformat_t format = kLPFNone;
    int width = 0, height = 0;
    std::vector<LPixelColour> pixels;
};

inline std::vector<LPixelColour> Pixels(const LImageBuffer& image)
{
    // Each side is widened before the product, which would otherwise be computed in int.
    std::vector<LPixelColour> pixels(size_t(image.GetWidthPixels()) * size_t(image.GetHeightPixels()));
    LImageConstIterator(image, kLImageScanTopDown).Get(pixels.data(), int(pixels.size()));
    return pixels;
}

template <class S>
Decoded Decode(S& stream, LImageCodecID codec, LProcessInterface* pi)
{
    LImageBuffer image;
    LProcessImageLoad<S> job;
    job.stream = &stream;
    job.codec = LImageCodec(codec);
    job.image = &image;
    LProcessInterfaceVoid quiet;
    Decoded d;
    d.result = Process(pi ? *pi : quiet, job);
    // Copied whatever the result, so a test can also see what a failed job reported.
    d.bitsPerPixel = job.bitsPerPixel;
    if (d.result == LProcessResultDone) {
        d.format = image.GetPixelFormat();
        d.width = image.GetWidthPixels();
        d.height = image.GetHeightPixels();
        d.pixels = Pixels(image);
    }
    return d;
}

inline Decoded DecodeMemory(const std::string& bytes, LImageCodecID codec, LProcessInterface* pi = nullptr)
{
    LInputStreamBuffer stream(bytes.data(), bytes.size());
    return Decode(stream, codec, pi);
}

inline Decoded DecodeFile(const std::string& path, LImageCodecID codec, LProcessInterface* pi = nullptr)
{
    LInputStreamFile stream;
    if (!stream.Open(path.c_str(), 1000))
        return {};
    return Decode(stream, codec, pi);
}

// Both streams over the same bytes must agree; the memory result.
inline Decoded DecodeBoth(const std::string& bytes, LImageCodecID codec, const std::string& path)
{
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before DecodeFile opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const Decoded memory = DecodeMemory(bytes, codec), file = DecodeFile(path, codec);
    // EXPECT rather than ASSERT, because a fatal check cannot return from a function that gives a
    // value.
    EXPECT_EQ(memory.result, file.result) << path;
    EXPECT_EQ(memory.bitsPerPixel, file.bitsPerPixel) << path;
    EXPECT_EQ(memory.pixels, file.pixels) << path;
    return memory;
}

// The largest difference of one channel between two pixel lists; 256
// when their lengths differ.
inline int MaxChannelDifference(const std::vector<LPixelColour>& a, const std::vector<LPixelColour>& b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            // The casts to int come before the subtraction, since unsigned values would wrap: 0x10
            // against 0x20 gives -16 and counts as 16.
            const int d = int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF);
            worst = std::max(worst, d < 0 ? -d : d);
        }
    return worst;
}

} // namespace imagetest
