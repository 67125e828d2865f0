// The writers over the platform's image encoders and the SVG writer, run
// through the save driver and read back by ImageMagick and by our own load
// driver.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "library/core/LEncoders.h"
#include "library/images/LCGImageSave.h"
#include "library/images/LImageCodec.h"
#include "tests/library/images/ImageLoadTestSupport.h"
#include "tests/library/images/ImageSaveTestSupport.h"

namespace {

using imagetest::DecodeMemory;
using imagetest::Fill;
using imagetest::Pattern;
using imagetest::SaveToFile;
using imagetest::SaveToMemory;

// Write, ReadBack, Identify, Verbose and Path come from the base fixture, so these tests run with
// ImageMagick at hand as a second reader beside our own decoder.
class LCGImageSave : public imagetest::ImageMagickTest {};

// Takes the vector by value, so the caller's pixels stay as they were, and sets the top byte of
// each: 0x80FF0000 becomes 0xFFFF0000. It gives the expected picture wherever the reader yields no
// alpha.
std::vector<LPixelColour> Opaque(std::vector<LPixelColour> pixels)
{
    for (LPixelColour& p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

// PNG and TIFF keep every alpha value exactly; JPEG keeps the colours as
// they are, neither premultiplied nor laid over a background, and drops
// the alpha.
TEST_F(LCGImageSave, PNGAndTIFFKeepAlphaAndJPEGDropsIt)
{
    LImageBuffer image;
    const std::vector<LPixelColour> pixels = Pattern(9, 5, true);
    Fill(image, kLPFB8G8R8A8, 9, 5, pixels);
    for (const auto& [codec, name] : {std::pair{kLImageCodecPNG, "a.png"}, std::pair{kLImageCodecTIFF, "a.tif"}}) {
        SCOPED_TRACE(name);
        std::string bytes;
        ASSERT_EQ(SaveToMemory(image, codec, bytes), LProcessResultDone);
        EXPECT_EQ(ReadBack(Write(name, bytes)), pixels);
    }
    // One colour under varying alpha. A lossy encoder hardly disturbs a flat picture, so a larger
    // difference can only come from the alpha. Blue is 200 here: premultiplied at alpha 128 it
    // would drop to about 100, far outside the tolerance of 2.
    std::vector<LPixelColour> oneColour = Pattern(9, 5, true);
    for (LPixelColour& p : oneColour)
        p = (p & 0xFF000000u) | 0x3264C8u;
    LImageBuffer faded;
    Fill(faded, kLPFB8G8R8A8, 9, 5, oneColour);
    std::string jpeg;
    ASSERT_EQ(SaveToMemory(faded, kLImageCodecJPEG, jpeg), LProcessResultDone);
    EXPECT_LE(imagetest::MaxChannelDifference(ReadBack(Write("a.jpg", jpeg)), Opaque(oneColour)), 2);
    // Our own decoder gives a PNG back exactly, straight alpha included.
    std::string png;
    ASSERT_EQ(SaveToMemory(image, kLImageCodecPNG, png), LProcessResultDone);
    const imagetest::Decoded back = DecodeMemory(png, kLImageCodecPNG);
    ASSERT_EQ(back.result, LProcessResultDone);
    EXPECT_EQ(back.format, kLPFB8G8R8A8);
    EXPECT_EQ(back.bitsPerPixel, 32);
    EXPECT_EQ(back.pixels, pixels);
}

// The other buffer formats reach the encoders through B8G8R8A8.
TEST_F(LCGImageSave, EveryColourFormatIsEncoded)
{
    const std::vector<LPixelColour> pixels = Opaque(Pattern(6, 4, false));
    for (pixelformat_t format : {kLPFB8G8R8, kLPFR8G8B8A8, kLPFR8G8B8, kLPFB5G6R5, kLPFB5G5R5X1}) {
        SCOPED_TRACE(format);
        LImageBuffer image;
        // Filling a 5-bit format already loses the low bits of each channel. The expected pixels
        // are therefore read from the buffer further down, not taken from the pattern, and the
        // lossless PNG can be held to a difference of 0.
        Fill(image, format, 6, 4, pixels);
        std::string png;
        ASSERT_EQ(SaveToMemory(image, kLImageCodecPNG, png), LProcessResultDone);
        const imagetest::Decoded back = DecodeMemory(png, kLImageCodecPNG);
        ASSERT_EQ(back.result, LProcessResultDone);
        // 5-bit channels come back widened.
        EXPECT_LE(imagetest::MaxChannelDifference(back.pixels, imagetest::Pixels(image)), 0);
    }
    LImageBuffer index;
    // An index buffer holds numbers without colours, so there is nothing to convert and the save
    // has to report failure instead of writing some picture.
    Fill(index, kLPFI8, 2, 2, {1, 2, 3, 4});
    std::string bytes;
    EXPECT_EQ(SaveToMemory(index, kLImageCodecPNG, bytes), LProcessResultFailed);
}

// 3780 pixels per metre is 96.012 DPI: PNG stores pixels per metre, TIFF
// the float, JPEG's JFIF header whole dots per inch. Each reads back as
// 3780. A buffer without a resolution writes none.
TEST_F(LCGImageSave, TheResolutionIsWrittenAndReadBack)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8, 4, 4, Pattern(4, 4, false), 3780);
    std::string png, tiff, jpeg;
    ASSERT_EQ(SaveToMemory(image, kLImageCodecPNG, png), LProcessResultDone);
    ASSERT_EQ(SaveToMemory(image, kLImageCodecTIFF, tiff), LProcessResultDone);
    ASSERT_EQ(SaveToMemory(image, kLImageCodecJPEG, jpeg), LProcessResultDone);
    // The search finds the chunk's four-letter type, and its data starts right after it: the X
    // value at +4, the Y value at +8, both big-endian, and the unit byte at +12. The ASSERT keeps
    // npos out of this arithmetic.
    const size_t phys = png.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    EXPECT_EQ(imagetest::BE32(png, phys + 4), 3780u);
    EXPECT_EQ(imagetest::BE32(png, phys + 8), 3780u);
    EXPECT_EQ(png[phys + 12], 1) << "unit: metre";
    // Identify prints the three values separated by spaces. If it prints nothing usable, the zeros
    // and the empty unit remain, and the comparisons below fail.
    const auto resolution = [this](const std::string& name, const std::string& bytes) {
        std::istringstream in(Identify(Write(name, bytes), "%x %y %U"));
        double x = 0, y = 0;
        std::string unit;
        in >> x >> y >> unit;
        return std::tuple{x, y, unit};
    };
    const auto [pngX, pngY, pngUnit] = resolution("r.png", png);
    // 3780 pixels per metre are 37.8 per centimetre, the unit ImageMagick reports for a PNG.
    EXPECT_NEAR(pngX, 37.8, 1e-9);
    EXPECT_NEAR(pngY, 37.8, 1e-9);
    EXPECT_EQ(pngUnit, "PixelsPerCentimeter");
    const auto [tiffX, tiffY, tiffUnit] = resolution("r.tif", tiff);
    // The tolerance is wider than for the PNG because neighbouring floats near 96 lie about
    // 0.0000076 apart, so 96.012 is not held exactly.
    EXPECT_NEAR(tiffX, 96.012, 1e-5);
    EXPECT_NEAR(tiffY, 96.012, 1e-5);
    EXPECT_EQ(tiffUnit, "PixelsPerInch");
    EXPECT_EQ(resolution("r.jpg", jpeg), std::tuple(96.0, 96.0, std::string("PixelsPerInch")));
    // The JPEG comes back as 3780 only through rounding: its 96 dots per inch are 96 / 0.0254 =
    // 3779.53 pixels per metre.
    for (const auto& [bytes, codec] : {std::pair{png, kLImageCodecPNG}, std::pair{tiff, kLImageCodecTIFF},
                                       std::pair{jpeg, kLImageCodecJPEG}}) {
        SCOPED_TRACE(codec);
        LImageBuffer back;
        LInputStreamBuffer stream(bytes.data(), bytes.size());
        LProcessImageLoad<LInputStreamBuffer> job;
        // The job holds plain pointers to the stream and the image, so both have to outlive the
        // Process call.
        job.stream = &stream;
        job.codec = LImageCodec(codec);
        job.image = &back;
        LProcessInterfaceVoid quiet;
        ASSERT_EQ(Process(quiet, job), LProcessResultDone);
        EXPECT_EQ(back.GetFormat().GetResolutionX(), 3780);
        EXPECT_EQ(back.GetFormat().GetResolutionY(), 3780);
    }
    LImageBuffer plain;
    Fill(plain, kLPFB8G8R8, 4, 4, Pattern(4, 4, false), 0);
    // The string still holds the earlier PNG with its pHYs chunk, so the check below also needs
    // SaveToMemory to replace the old contents.
    ASSERT_EQ(SaveToMemory(plain, kLImageCodecPNG, png), LProcessResultDone);
    EXPECT_EQ(png.find("pHYs"), std::string::npos);
    ASSERT_EQ(SaveToMemory(plain, kLImageCodecTIFF, tiff), LProcessResultDone);
    EXPECT_EQ(Verbose(Write("p.tif", tiff), "Resolution"), "");
}

// The quality of the settings reaches the JPEG encoder: ImageMagick's
// estimate finds it again, and a lower quality makes a smaller file.
TEST_F(LCGImageSave, JPEGQualityReachesTheEncoder)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 64, 48, Pattern(64, 48, false));
    std::vector<size_t> sizes;
    // The order counts: the sizes are compared by position below, from the highest quality to the
    // lowest.
    for (int quality : {95, 85, 30}) {
        SCOPED_TRACE(quality);
        LImageEncodeSettings settings;
        settings.jpegQuality = quality;
        std::string jpeg;
        ASSERT_EQ(SaveToMemory(image, kLImageCodecJPEG, jpeg, &settings), LProcessResultDone);
        EXPECT_EQ(Identify(Write("q.jpg", jpeg), "%Q"), std::to_string(quality));
        sizes.push_back(jpeg.size());
    }
    // A failed ASSERT in the loop leaves the test, so all three sizes are present here.
    EXPECT_GT(sizes[0], sizes[1]);
    EXPECT_GT(sizes[1], sizes[2]);
}

// The status texts of the platform writers.
TEST_F(LCGImageSave, TheWritersSetTheirStatus)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 3, 3, Pattern(3, 3, true));
    const struct {
        LImageCodecID codec;
        const char* status;
        LProcessResult result;
    } cases[] = {{kLImageCodecJPEG, "Encoding JPEG image", LProcessResultDone},
                 {kLImageCodecPNG, "Encoding PNG image", LProcessResultDone},
                 {kLImageCodecTIFF, "Encoding TIFF image", LProcessResultDone},
                 {kLImageCodecHEIF, "Encoding HEIF", LProcessResultDone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // A new recorder for each codec, so the lists hold nothing from the writer before.
        imagetest::RecordingProcess pi;
        std::string bytes;
        EXPECT_EQ(SaveToMemory(image, c.codec, bytes, nullptr, &pi), c.result);
        // The whole list is compared, so a second or repeated status fails as well as a wrong one.
        EXPECT_EQ(pi.m_status, std::vector<std::string>{c.status});
        EXPECT_EQ(pi.m_errors.size(), c.result == LProcessResultDone ? 0u : 1u);
    }
}

// HEIF: mode 1 means quality 100 whatever the quality, and the quality is
// held to 0-100; the picture keeps its colours and its alpha.
TEST_F(LCGImageSave, HEIFQualityAndPixels)
{
    LImageBuffer image;
    // Smooth ramps survive lossy coding well. The largest values, 47 * 5 = 235 for blue and 31 * 7
    // = 217 for green, fit in a byte, so no channel spills into the next. The left half is opaque,
    // the right half has alpha 128.
    std::vector<LPixelColour> pixels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            pixels.push_back(uint32_t(x * 5) | uint32_t(y * 7) << 8 | 0x60u << 16 | uint32_t(x < 24 ? 255 : 128) << 24);
    Fill(image, kLPFB8G8R8A8, 48, 32, pixels);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand in a
    // function that returns a string.
    const auto save = [&image](int mode, int quality) {
        LImageEncodeSettings settings;
        settings.heif.mode = mode;
        settings.heif.quality = quality;
        std::string bytes;
        EXPECT_EQ(SaveToMemory(image, kLImageCodecHEIF, bytes, &settings), LProcessResultDone);
        return bytes;
    };
    const std::string best = save(0, 100);
    // Comparing whole files works only because equal settings and pixels give equal bytes.
    EXPECT_EQ(save(1, 10), best);
    EXPECT_EQ(save(0, 120), best);
    EXPECT_EQ(save(0, -5), save(0, 0));
    // Shows that the quality has an effect at all; the equalities above would also hold if it were
    // ignored.
    EXPECT_GT(best.size(), save(0, 20).size());
    // Write also leaves a.heic in the folder, and the next check reads it from there by its path.
    EXPECT_EQ(Identify(Write("a.heic", best), "%m %w %h"), "HEIC 48 32");
    // ImageMagick's reader here shows the colours without the alpha.
    EXPECT_LE(imagetest::MaxChannelDifference(ReadBack(Path("a.heic")), Opaque(pixels)), 8);
    const imagetest::Decoded back = DecodeMemory(best, kLImageCodecHEIF);
    ASSERT_EQ(back.result, LProcessResultDone);
    // Compared with the pixels as given, not with their opaque form, because our decoder returns
    // the alpha.
    EXPECT_LE(imagetest::MaxChannelDifference(back.pixels, pixels), 8);
}

// A 2 x 1 image as SVG: the document byte for byte around one Base64 line,
// which decodes to a PNG of the same pixels.
TEST_F(LCGImageSave, SVGWrapsThePNGInTheDocument)
{
    LImageBuffer image;
    const std::vector<LPixelColour> pixels = {0x80FF0000u, 0xFF00FF00u};
    Fill(image, kLPFB8G8R8A8, 2, 1, pixels);
    std::string svg;
    imagetest::RecordingProcess pi;
    ASSERT_EQ(SaveToMemory(image, kLImageCodecSVG, svg, nullptr, &pi), LProcessResultDone);
    // The embedded PNG's own status text does not reach the caller.
    EXPECT_TRUE(pi.m_status.empty());
    // Guards front() and back(), which are undefined on an empty vector.
    ASSERT_FALSE(pi.m_progress.empty());
    EXPECT_DOUBLE_EQ(pi.m_progress.front(), 0.8);
    EXPECT_DOUBLE_EQ(pi.m_progress.back(), 1.0);

    const std::string head = "<svg\r\n"
                             " xmlns=\"http://www.w3.org/2000/svg\"\r\n"
                             " xmlns:xlink=\"http://www.w3.org/1999/xlink\"\r\n"
                             " version=\"1.1\"\r\n"
                             " width=\"2\"\r\n"
                             " height=\"1\">\r\n"
                             " <g>\r\n"
                             "    <image x=\"0\" y=\"0\" width=\"2\" height=\"1\"\r\n"
                             "       xlink:href=\"data:image/png;base64,";
    const std::string tail = "\"/>\r\n </g>\r\n</svg>\r\n";
    // Without this, the unsigned subtractions below could wrap around on a short document. It also
    // makes sure that some Base64 text lies between head and tail.
    ASSERT_GT(svg.size(), head.size() + tail.size());
    ASSERT_EQ(svg.substr(0, head.size()), head);
    ASSERT_EQ(svg.substr(svg.size() - tail.size()), tail);
    const std::string base64 = svg.substr(head.size(), svg.size() - head.size() - tail.size());
    EXPECT_EQ(base64.find_first_of("\r\n"), std::string::npos) << "one line";
    EXPECT_EQ(base64.size() % 4, 0u) << "padded";

    std::string png;
    // Each group of four characters gives 24 bits. "TWE=" becomes 0x4D6100 with one pad, so only
    // the bytes 0x4D and 0x61 are written.
    for (size_t i = 0; i + 4 <= base64.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            // A pad is counted and adds six zero bits; a negative value from the decoder ends the
            // test.
            const int d = base64[i + k] == '=' ? (++pad, 0) : DecodeBase64Char(base64[i + k]);
            ASSERT_GE(d, 0);
            v = v << 6 | uint32_t(d);
        }
        png += char(v >> 16);
        if (pad < 2)
            png += char(v >> 8);
        if (pad < 1)
            png += char(v);
    }
    std::string direct;
    ASSERT_EQ(SaveToMemory(image, kLImageCodecPNG, direct), LProcessResultDone);
    // The embedded file is byte for byte what a direct PNG save of this image gives.
    EXPECT_EQ(png, direct);
    const imagetest::Decoded back = DecodeMemory(png, kLImageCodecPNG);
    ASSERT_EQ(back.result, LProcessResultDone);
    EXPECT_EQ(back.pixels, pixels);
    // ImageMagick reads the document as an image too.
    EXPECT_EQ(Identify(Write("two.svg", svg), "%w %h"), "2 1");
}

// A stop request while the SVG is assembled ends it with 1.
TEST_F(LCGImageSave, SVGStopsWhenAsked)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 2, 1, {0xFF000000u, 0xFFFFFFFFu});
    imagetest::RecordingProcess pi(0.5);
    std::string svg;
    EXPECT_EQ(SaveToMemory(image, kLImageCodecSVG, svg, nullptr, &pi), LProcessResultStopped);
    // A stopped save hands back no partial document.
    EXPECT_TRUE(svg.empty());
}

} // namespace
