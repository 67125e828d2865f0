// The library's own image decoders: what our writers make reads back as it
// was written, files that ImageMagick makes in forms our writers do not
// make read as ImageMagick reads them, the header and pixel rules of each
// format, and hostile input fails cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "library/images/LImage.h"
#include "library/images/LImageCodec.h"
#include "library/images/LImageCodecFilterList.h"
#include "library/images/LImagePSDLoad.h"
#include "library/images/LImageRasterLoad.h"
#include "library/images/LImageTGALoad.h"
#include "platform/drawing/PImage.h"
#include "tests/library/images/ImageLoadTestSupport.h"
#include "tests/library/images/ImageSaveTestSupport.h"

namespace {

using imagetest::Decoded;
using imagetest::DecodeBoth;
using imagetest::DecodeFile;
using imagetest::DecodeMemory;
using imagetest::Fill;
using imagetest::MaxChannelDifference;
using imagetest::Pattern;
using imagetest::SaveToMemory;

// Feeds the decoders from three sources: bytes that SaveToMemory encodes from computed pixels,
// files that ImageMagick converts, and headers and pixel data put together by hand. DecodeMemory
// and DecodeBoth return a Decoded record of result, size, depth, format and pixels, while the
// tests of LImage::Load look at the returned bit count, which is 0 on failure, and at the target
// buffer. Colours are 0xAARRGGBB and pixel vectors run from the top row down, whatever the row
// order in the file. The codec ids here pick both the writer and the decoder, so the two sides of
// a round trip have to use the same one.
constexpr LImageCodecID kBMP = 0, kPCX = 6, kPNM = 9, kPGM = 11, kPPM = 12, kPSD = 13, kRAS = 14, kTGA = 32,
                        kWBMP = 34;

// The weights 76, 155 and 25 add up to 256, so the shift by 8 divides exactly and white stays 255.
// The fraction is cut: pure red gives 76 * 255 >> 8 = 75. The source's alpha is replaced by 0xFF.
LPixelColour Grey(LPixelColour c)
{
    const uint32_t g = (76 * ((c >> 16) & 0xFF) + 155 * ((c >> 8) & 0xFF) + 25 * (c & 0xFF)) >> 8;
    return 0xFF000000u | g | g << 8 | g << 16;
}

// Takes the vector by value and changes that copy, so the caller's source pixels stay as they were
// for later comparisons.
std::vector<LPixelColour> Map(std::vector<LPixelColour> pixels, const std::function<LPixelColour(LPixelColour)>& f)
{
    for (LPixelColour& p : pixels)
        p = f(p);
    return pixels;
}

// Few colours in long runs, so that the run-length forms are chosen.
std::vector<LPixelColour> Stripes(int width, int height, bool alpha, bool grey)
{
    std::vector<LPixelColour> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The value changes every 9 columns and every 3 rows and is one of 20, 90, 160 and
            // 230, so it fits a byte and the image has few enough colours for a colour map.
            const uint32_t v = ((x / 9 + y / 3) % 4) * 70 + 20;
            // Alpha changes every 13 columns, out of step with the 9 of the colour, so some runs
            // end where just the alpha changes.
            const uint32_t a = alpha ? (x / 13 % 2 ? 0x80 : 0xFF) : 0xFF;
            // In colour, blue is v, green 255 - v and red v / 2. The three channels differ, so a
            // decoder that swaps two of them is caught.
            pixels.push_back(a << 24 | (grey ? v | v << 8 | v << 16 : v | (255 - v) << 8 | (v / 2) << 16));
        }
    return pixels;
}

// More than 256 greys with alpha: neither a colour map nor true colour.
std::vector<LPixelColour> GreyRamp(int width, int height)
{
    std::vector<LPixelColour> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // In 300 x 2 pixels, row 0 pairs grey v with alpha 3v and row 1 pairs it with 3v - 20,
            // modulo 256. That makes 512 different pairs, twice what a map of 256 entries can
            // hold.
            const uint32_t v = (x + 7 * y) & 0xFF, a = (x * 3 + y) & 0xFF;
            pixels.push_back(a << 24 | v | v << 8 | v << 16);
        }
    return pixels;
}

// A pixel as a B5G6R5 buffer keeps it.
LPixelColour Through565(LPixelColour c)
{
    // The pixel goes through the library's own Set and Get, so the expected value carries the same
    // loss and the same widening back to 8 bits as a real buffer of this format.
    LImageBuffer one;
    if (!one.AllocateNewBuffer(LImageFormat(kLPFB5G6R5, 1, 1)))
        return 0;
    // Set stores the colour in 5, 6 and 5 bits; Get below widens it again.
    LImageIterator(one, kLImageScanTopDown).Set(&c, 1);
    LPixelColour back = 0;
    LImageConstIterator(one, kLImageScanTopDown).Get(&back, 1);
    return back;
}

// One image to encode and decode again. The decoded pixels are compared with the source after
// `expect` has been applied to it, which is how a format that loses alpha, colour or precision is
// described.
struct RoundTrip {
    const char* name;
    LImageCodecID codec;
    int bmpMode, pnmVariant; // -1: the default
    int width, height;
    std::vector<LPixelColour> pixels;
    std::function<LPixelColour(LPixelColour)> expect;
    // The depth that the decoder reports for the file, which can differ from that of the 32-bit
    // buffer the image is saved from.
    int bits;
};

// GoogleTest makes a new fixture object for each test, so each has its own folder and the same
// file names can be used again without clashes.
class LImageLoadFiles : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return m_folder / name; }
    testsupport::ScratchFolder m_folder{"image-load-"};
};

TEST_F(LImageLoadFiles, WhatOurWritersWriteReadsBackPixelForPixel)
{
    const auto same = [](LPixelColour c) { return c; };
    const auto opaque = [](LPixelColour c) { return c | 0xFF000000u; };
    // One-bit forms turn a pixel black when its grey is below 32 and white from 32 on, so even
    // quite dark colours become white.
    const auto threshold = [](LPixelColour c) { return (Grey(c) & 0xFF) < 32 ? 0xFF000000u : 0xFFFFFFFFu; };
    // 13 pixels a row take one full byte and 5 bits of a second, so a decoder that runs rows
    // together without the padding shows up. The pattern starts white, black, black, white.
    std::vector<LPixelColour> blackWhite;
    for (int i = 0; i < 13 * 4; ++i)
        blackWhite.push_back(i % 3 == 0 || i % 7 == 0 ? 0xFFFFFFFFu : 0xFF000000u);
    // The two numbers after the codec are the BMP mode and the PNM variant, -1 leaving the
    // default; the last is the expected depth. BMP mode 0 expects colours of 5-6-5 precision
    // although 24 bits are reported. The TGA rows reach a different form by their pixels alone:
    // few colours give 8 bits with a map, greys with varied alpha give 16. The 11-pixel rows of P1
    // and P4 do not end on a byte.
    const std::vector<RoundTrip> cases = {
        {"BMP 24 bits", kBMP, 1, -1, 7, 5, Pattern(7, 5, false), same, 24},
        {"BMP of a 16-bit buffer", kBMP, 0, -1, 7, 5, Pattern(7, 5, false), Through565, 24},
        {"BMP 32 bits with alpha", kBMP, 2, -1, 7, 5, Pattern(7, 5, true), same, 32},
        {"PCX three planes", kPCX, -1, -1, 7, 5, Pattern(7, 5, false), same, 24},
        {"PCX runs", kPCX, -1, -1, 150, 6, Stripes(150, 6, false, false), same, 24},
        {"P1", kPNM, -1, 0, 11, 3, Pattern(11, 3, false), threshold, 1},
        {"P2", kPNM, -1, 1, 7, 5, Pattern(7, 5, false), Grey, 8},
        {"P3", kPNM, -1, 2, 7, 5, Pattern(7, 5, false), same, 24},
        {"P4", kPNM, -1, 3, 11, 3, Pattern(11, 3, false), threshold, 1},
        {"P5", kPNM, -1, 4, 7, 5, Pattern(7, 5, false), Grey, 8},
        {"P6", kPNM, -1, 5, 7, 5, Pattern(7, 5, false), same, 24},
        {"PSD with alpha", kPSD, -1, -1, 7, 5, Pattern(7, 5, true), same, 32},
        {"PSD packed", kPSD, -1, -1, 120, 7, Stripes(120, 7, true, false), same, 32},
        {"RAS", kRAS, -1, -1, 7, 5, Pattern(7, 5, false), same, 24},
        {"TGA true colour", kTGA, -1, -1, 20, 15, Pattern(20, 15, false), same, 24},
        {"TGA true colour with alpha", kTGA, -1, -1, 20, 15, Pattern(20, 15, true), same, 32},
        {"TGA colour map, runs", kTGA, -1, -1, 100, 6, Stripes(100, 6, false, false), same, 8},
        {"TGA colour map with alpha", kTGA, -1, -1, 100, 6, Stripes(100, 6, true, false), same, 8},
        {"TGA grey", kTGA, -1, -1, 300, 2, Stripes(300, 2, false, true), same, 8},
        {"TGA grey with alpha", kTGA, -1, -1, 300, 2, GreyRamp(300, 2), same, 16},
        {"WBMP", kWBMP, -1, -1, 13, 4, blackWhite, opaque, 1},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        LImageBuffer image;
        Fill(image, kLPFB8G8R8A8, c.width, c.height, c.pixels);
        // New settings for each case, so that a mode set for one does not carry over to the next.
        LImageEncodeSettings settings;
        if (c.bmpMode >= 0)
            settings.bmp.mode = c.bmpMode;
        if (c.pnmVariant >= 0)
            settings.pnm.variant = c.pnmVariant;
        std::string bytes;
        ASSERT_EQ(SaveToMemory(image, c.codec, bytes, &settings), LProcessResultDone);
        const Decoded d = DecodeBoth(bytes, c.codec, Path("image"));
        ASSERT_EQ(d.result, LProcessResultDone);
        // Width and height are checked apart from the pixels, as 7 x 5 and 5 x 7 both give 35
        // entries.
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.bitsPerPixel, c.bits);
        EXPECT_EQ(d.pixels, Map(c.pixels, c.expect));
    }
}

TEST_F(LImageLoadFiles, BitmapResolutionIsKept)
{
    LImageBuffer image;
    // 11811 pixels per metre is 300 DPI. BMP stores resolution as whole pixels per metre, so the
    // number has to come back exactly, with no rounding through inches.
    Fill(image, kLPFB8G8R8, 3, 2, Pattern(3, 2, false), 11811);
    std::string bytes;
    ASSERT_EQ(SaveToMemory(image, kBMP, bytes), LProcessResultDone);
    LImageBuffer back;
    // With the default settings the file reads as 32 bits, although the buffer saved was B8G8R8.
    ASSERT_EQ(LImage::Load(back, bytes.data(), bytes.size(), LImage::kEncodingBMP), 32);
    EXPECT_EQ(back.GetFormat().GetResolutionX(), 11811);
    EXPECT_EQ(back.GetFormat().GetResolutionY(), 11811);
}

// --- Files ImageMagick makes -------------------------------------------------

class LImageLoadImageMagick : public imagetest::ImageMagickTest {
protected:
    // ImageMagick keeps a TGA's origin as a tag and hands its rows over in
    // file order, so TGA files are read back with ffmpeg, which turns them
    // upright; of a PSD only the merged image, not the layers after it.
    static std::vector<LPixelColour> Reference(const std::string& path, LImageCodecID codec)
    {
        // The suffix [0] picks the first image of the file, which for a PSD is the merged one.
        if (codec == kPSD)
            return ReadBack(path + "[0]");
        if (codec != kTGA)
            return ReadBack(path);
        // Asks for raw RGBA on standard output, with just errors logged, so that the captured
        // output is pixel bytes and nothing else.
        const testsupport::ProgramRun run = testsupport::RunProgram(
            {"ffmpeg", "-loglevel", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
        std::vector<LPixelColour> pixels;
        // A failed run gives an empty vector, and the i + 4 bound keeps the loop from reading past
        // an output that ends within a pixel.
        for (size_t i = 0; run.status == 0 && i + 4 <= run.output.size(); i += 4) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(run.output.data() + i);
            // The bytes arrive as red, green, blue, alpha: 11 22 33 FF becomes 0xFF112233. Reading
            // them through uint8_t keeps values from 0x80 up from being sign-extended into the
            // other channels.
            pixels.push_back(uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | uint32_t(p[3]) << 24);
        }
        return pixels;
    }
};

// One file for ImageMagick to make and the decoder to read. The name is more than a label here, as
// the test picks the source image by words in it.
struct MagickCase {
    const char* name;
    std::vector<std::string> options; // between the source and the output
    const char* output;               // with its ImageMagick format prefix
    LImageCodecID codec;
    // The largest difference in one channel that is accepted; 0 asks for equal pixels. Some forms
    // with deep samples, 5-6-5 colours or CMYK have a small allowance, as two programs may round
    // the conversion differently.
    int tolerance;
    // Checked on the file: the offset of a byte and its value, -1 none.
    int at = -1, value = 0;
    // Against the source image: ImageMagick reads the merged image of a
    // PSD with alpha otherwise than it wrote it (the file holds the
    // source's straight colours).
    bool againstSource = false;
};

TEST_F(LImageLoadImageMagick, FormsOurWritersDoNotMakeReadAsImageMagickReadsThem)
{
    // The reference pixels of the TGA cases come from ffmpeg, so without it the whole test is
    // skipped and not reported as a failure.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh test)";
    // A source with 35 colours, and one with alpha.
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 7, 5, Pattern(7, 5, false));
    std::string ppm;
    LImageEncodeSettings settings;
    ASSERT_EQ(SaveToMemory(image, kPPM, ppm, &settings), LProcessResultDone);
    const std::string source = Write("source.ppm", ppm);
    const std::string bigger = Path("bigger.png");
    // The gradient runs from top to bottom, so a row has a single colour and the run-length forms
    // have long runs to write.
    ASSERT_EQ(testsupport::RunProgram({"convert", "-size", "40x9", "gradient:red-blue", bigger}).status, 0);
    const std::string alpha = Path("alpha.png");
    // i and j are column and row, so on 7 x 5 pixels alpha goes from 0 at the top left to 10/12 at
    // the bottom right, with no pixel fully opaque.
    ASSERT_EQ(testsupport::RunProgram({"convert", source, "-alpha", "set", "-channel", "A", "-fx", "(i+j)/12",
                                       "+channel", alpha})
                  .status,
              0);

    // The pair after the tolerance is a byte offset and its value. In a BMP, 28 is the depth (14
    // bytes of file header and 14 into the next) and 30 the compression: 1 for RLE8, 3 for bit
    // fields. In a PCX, 65 is the number of planes. In a TGA, 2 is the image type, such as 10 for
    // run-length true colour, 16 the depth and 17 the descriptor.
    const std::vector<MagickCase> cases = {
        {"BMP 8-bit palette", {"-type", "Palette", "-compress", "None"}, "BMP3:p8.bmp", kBMP, 0, 28, 8},
        {"BMP 4-bit palette", {"-colors", "16", "-type", "Palette", "-compress", "None"}, "BMP3:p4.bmp", kBMP, 0, 28, 4},
        {"BMP 1-bit", {"-monochrome"}, "BMP3:p1.bmp", kBMP, 0, 28, 1},
        {"BMP RLE8", {"-type", "Palette", "-compress", "RLE"}, "BMP3:rle8.bmp", kBMP, 0, 30, 1},
        {"BMP 16-bit bit fields", {"-define", "bmp:subtype=RGB565"}, "BMP:b565.bmp", kBMP, 4, 30, 3},
        {"BMP 32-bit bit fields with alpha", {}, "BMP:alpha.bmp", kBMP, 0, 28, 32},
        {"BMP 32-bit uncompressed with alpha", {"-define", "bmp3:alpha=true"}, "BMP3:alpha32.bmp", kBMP, 0, 30, 0},
        {"PCX three planes", {}, "PCX:rgb.pcx", kPCX, 0, 65, 3},
        {"PCX 256-colour palette", {"-type", "Palette"}, "PCX:p8.pcx", kPCX, 0, 65, 1},
        {"PCX 1-bit", {"-monochrome"}, "PCX:p1.pcx", kPCX, 0},
        {"PCX four planes with alpha", {}, "PCX:rgba.pcx", kPCX, 0, 65, 4},
        {"P3 with a comment", {"-compress", "none", "-set", "comment", "made\nhere"}, "PPM:text.ppm", kPPM, 0},
        {"P2 of 16 bits", {"-compress", "none", "-depth", "16", "-colorspace", "Gray"}, "PGM:text16.pgm", kPGM, 0},
        {"P5 of 16 bits", {"-depth", "16", "-colorspace", "Gray"}, "PGM:raw16.pgm", kPGM, 0},
        {"P6 of 16 bits", {"-depth", "16"}, "PPM:raw48.ppm", kPPM, 0},
        {"TGA bottom-left", {}, "TGA:bl.tga", kTGA, 0, 17, 0},
        {"TGA top-left", {"-orient", "TopLeft"}, "TGA:tl.tga", kTGA, 0},
        {"TGA run-length", {"-compress", "RLE"}, "TGA:rle.tga", kTGA, 0, 2, 10},
        {"TGA colour-mapped run-length", {"-type", "Palette", "-compress", "RLE"}, "TGA:maprle.tga", kTGA, 0, 2, 9},
        {"TGA grey", {"-colorspace", "Gray"}, "TGA:grey.tga", kTGA, 0, 2, 3},
        {"TGA with alpha", {}, "TGA:alpha.tga", kTGA, 0, 16, 32},
        {"PSD RGB", {}, "PSD:rgb.psd", kPSD, 0},
        {"PSD RGB with alpha", {}, "PSD:alpha.psd", kPSD, 0, -1, 0, true},
        {"PSD grey", {"-colorspace", "Gray"}, "PSD:grey.psd", kPSD, 0},
        {"PSD of 16 bits", {"-depth", "16"}, "PSD:deep.psd", kPSD, 1},
        {"PSD CMYK", {"-colorspace", "CMYK"}, "PSD:cmyk.psd", kPSD, 2},
        {"PSD CMYK with alpha", {"-colorspace", "CMYK"}, "PSD:cmyka.psd", kPSD, 2},
        {"RAS colour map", {"-type", "Palette"}, "SUN:map.ras", kRAS, 0},
        {"RAS 1-bit", {"-monochrome"}, "SUN:p1.ras", kRAS, 0},
        {"RAS true colour", {}, "SUN:rgb.ras", kRAS, 0},
        {"WBMP", {"-monochrome"}, "WBMP:mono.wbmp", kWBMP, 0},
    };
    for (const MagickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "BMP3:p8.bmp" is split at the colon: the file is p8.bmp in the test's folder, and the
        // prefix goes back in front of the full path below to force the format.
        const std::string name = std::string(c.output).substr(std::string(c.output).find(':') + 1);
        const std::string out = Path(name);
        const std::string name0 = c.name;
        // The words in the case name choose the input: "alpha" takes the image with alpha, "RLE"
        // or "run-length" the 40 x 9 gradient, and other names the 35-colour source. "alpha" wins
        // if both are there, so renaming a case can change what it tests.
        const bool withAlpha = name0.find("alpha") != std::string::npos;
        const bool big = name0.find("RLE") != std::string::npos || name0.find("run-length") != std::string::npos;
        // convert works through its arguments in order, so the options have to stand after the
        // image they act on and before the output.
        std::vector<std::string> args = {"convert", withAlpha ? alpha : big ? bigger : source};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(std::string(c.output).substr(0, std::string(c.output).find(':') + 1) + out);
        ASSERT_EQ(testsupport::RunProgram(args).status, 0);
        const std::string bytes = imagetest::ReadFile(out);
        // ImageMagick is free to choose another form than the one asked for, and the pixels would
        // still match. Looking at the byte makes sure that the intended path in the decoder is the
        // one being tested.
        if (c.at >= 0) {
            ASSERT_GT(bytes.size(), size_t(c.at));
            EXPECT_EQ(uint8_t(bytes[c.at]), c.value) << "the form asked for";
        }
        const Decoded d = DecodeBoth(bytes, c.codec, out + ".copy");
        ASSERT_EQ(d.result, LProcessResultDone);
        // For a PSD with alpha the expected pixels come from the image before the conversion; in
        // the other cases they come from the converted file, so losses in the conversion count for
        // neither side.
        const std::vector<LPixelColour> expected = c.againstSource ? ReadBack(alpha) : Reference(out, c.codec);
        EXPECT_LE(MaxChannelDifference(d.pixels, expected), c.tolerance);
    }
}

// --- Header and pixel rules ----------------------------------------------------

std::string LE16s(uint32_t v) { return {char(v), char(v >> 8)}; }
// LE16s keeps the low 16 bits of its argument, as the casts to char cut the rest, so the low half
// needs no mask: 0x12345678 becomes 78 56 34 12.
std::string LE32s(uint32_t v) { return LE16s(v) + LE16s(v >> 16); }
// The high byte first, as PSD and Sun raster files have it; bits above the low 16 are dropped.
std::string BE16s(uint32_t v) { return {char(v >> 8), char(v)}; }
// The upper half comes first: 0x59A66A95 gives 59 A6 6A 95.
std::string BE32s(uint32_t v) { return BE16s(v >> 16) + BE16s(v); }

// A 40-byte DIB header.
std::string DIBHeader(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t colours = 0)
{
    // The fields are size, width, height, planes, depth, compression, image size, two resolutions,
    // colours used and important colours, 40 bytes together. A negative height passes through the
    // cast as two's complement and marks rows stored from the top. With 0 colours an 8-bit image
    // has all 256 palette entries.
    return LE32s(40) + LE32s(uint32_t(width)) + LE32s(uint32_t(height)) + LE16s(1) + LE16s(uint32_t(bits)) +
           LE32s(compression) + LE32s(0) + LE32s(0) + LE32s(0) + LE32s(colours) + LE32s(0);
}

// A BMP file around a DIB, the pixels at the end.
std::string BMPFile(const std::string& dib) { return "BM" + LE32s(uint32_t(14 + dib.size())) + LE32s(0) + LE32s(0) + dib; }

// Makes a decoder job that reads from the given stream. The job holds a pointer to it and does not
// own it, so the stream has to outlive the job, and what the job reads moves the caller's
// position.
template <class Job>
Job Over(LInputStreamBuffer& stream)
{
    Job job;
    job.stream = &stream;
    return job;
}

TEST(LImageLoadRules, BitmapHeaders)
{
    // 40 bytes, bit fields, 16 bits: the three masks follow the header.
    const std::string fields = DIBHeader(2, 1, 16, 3) + LE32s(0xF800) + LE32s(0x07E0) + LE32s(0x001F) +
                               LE16s(0xF800) + LE16s(0x07E0);
    // The stream starts at the DIB header, without the 14 bytes of the file header, because
    // HeaderLoad reads just that part.
    LInputStreamBuffer stream(fields.data(), fields.size());
    LCODEC_DIB_Header header;
    ASSERT_EQ(Over<LProcessDIBLoad<LInputStreamBuffer>>(stream).HeaderLoad(header), LProcessResultDone);
    EXPECT_EQ(header.redMask, 0xF800u);
    EXPECT_EQ(header.greenMask, 0x07E0u);
    EXPECT_EQ(header.blueMask, 0x001Fu);
    // Three masks follow a 40-byte header, so there is none for alpha and it has to be set to 0.
    EXPECT_EQ(header.alphaMask, 0u);
    // 40 bytes of header and three masks of 4 make 52: the reader stands at the first pixel and
    // has not taken pixels for a fourth mask.
    EXPECT_EQ(stream.Tell64(), 52u);
    // BMPFile writes 0 as the offset of the pixels, so the decoder has to take them as following
    // the header data directly.
    Decoded d = DecodeMemory(BMPFile(fields), kBMP);
    ASSERT_EQ(d.result, LProcessResultDone);
    // 0xF800 has the five red bits set and 0x07E0 the six green ones; both are widened to a full
    // 0xFF, not to 0xF8 or 0xFC.
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{0xFFFF0000u, 0xFF00FF00u}));

    // The OS/2 core header of an 8-bit image counts 256 colours, its
    // palette entries three bytes each.
    std::string core = LE32s(12) + LE16s(2) + LE16s(1) + LE16s(1) + LE16s(8);
    LInputStreamBuffer coreStream(core.data(), core.size());
    ASSERT_EQ(Over<LProcessDIBLoad<LInputStreamBuffer>>(coreStream).HeaderLoad(header), LProcessResultDone);
    // The 12-byte header has no field for the count, so it comes from the depth: 2 to the power of
    // 8. `header` still holds the values of the first load, which this one has to replace.
    EXPECT_EQ(header.coloursUsed, 256u);
    for (int i = 0; i < 256; ++i)
        core += std::string{char(i), char(255 - i), char(7)};
    // Two indices, 3 and 200, and two bytes that pad the row to four.
    core += std::string{char(3), char(200), 0, 0};
    d = DecodeMemory(BMPFile(core), kBMP);
    ASSERT_EQ(d.result, LProcessResultDone);
    // Entry 3 is blue 3, green 252, red 7, hence 0x07FC03; entry 200 has green 55, hence 0x0737C8.
    // Reading entries as four bytes wide would give other colours.
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{0xFF07FC03u, 0xFF0737C8u}));
}

TEST(LImageLoadRules, BitmapFourthBytesAreAlphaUnlessAllZero)
{
    // Two 32-bit pixels, uncompressed or with bit fields in a 56-byte
    // header whose alpha mask is the fourth byte.
    const std::string masks = LE32s(0x00FF0000) + LE32s(0x0000FF00) + LE32s(0x000000FF) + LE32s(0xFF000000);
    // The size field of the 40-byte header is cut off and replaced by 56, and the four masks of 16
    // bytes make up the difference.
    const std::string fields = LE32s(56) + DIBHeader(2, 1, 32, 3).substr(4) + masks;
    // Bytes 1 2 3 are blue, green, red, giving 0x030201. If the fourth bytes are 0 throughout, the
    // image is opaque. As soon as one is set they are alpha for the whole image, so a 0 next to it
    // means transparent. The choice therefore needs all the pixels to have been seen. The explicit
    // length of 8 keeps the zeros in the strings.
    const struct {
        const char* name;
        std::string dib;
        std::vector<LPixelColour> pixels;
    } cases[] = {
        {"uncompressed, fourth bytes 0", DIBHeader(2, 1, 32, 0) + std::string("\1\2\3\0\4\5\6\0", 8),
         {0xFF030201u, 0xFF060504u}},
        {"uncompressed, one fourth byte set", DIBHeader(2, 1, 32, 0) + std::string("\1\2\3\0\4\5\6\x80", 8),
         {0x00030201u, 0x80060504u}},
        {"bit fields, alpha bytes 0", fields + std::string("\1\2\3\0\4\5\6\0", 8), {0xFF030201u, 0xFF060504u}},
        {"bit fields, one alpha byte set", fields + std::string("\1\2\3\x40\4\5\6\0", 8),
         {0x40030201u, 0x00060504u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodeMemory(BMPFile(c.dib), kBMP);
        ASSERT_EQ(d.result, LProcessResultDone);
        // The format is the same in the four cases: an image whose fourth bytes carry nothing
        // still comes as B8G8R8A8, filled with alpha 0xFF.
        EXPECT_EQ(d.format, kLPFB8G8R8A8);
        EXPECT_EQ(d.pixels, c.pixels);
        EXPECT_EQ(d.bitsPerPixel, 32);
    }
}

TEST(LImageLoadRules, TopDownBitmapAndRunLengthRows)
{
    // Height -2: the first row in the file is the top one.
    const std::string topDown = DIBHeader(1, -2, 24, 0) + std::string("\x01\x02\x03\0\x04\x05\x06\0", 8);
    // Each row is one pixel of three bytes and one byte of padding.
    Decoded d = DecodeMemory(BMPFile(topDown), kBMP);
    ASSERT_EQ(d.result, LProcessResultDone);
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{0xFF030201u, 0xFF060504u}));

    // RLE4: a run, a literal, a jump, end of line and of bitmap.
    std::string palette;
    // Entry i is blue 16 * i with the other bytes 0, so an expected pixel shows its index
    // directly; index 7 is 0xFF000070.
    for (int i = 0; i < 16; ++i)
        palette += LE32s(uint32_t(i * 16));
    const std::string rle4 = DIBHeader(6, 2, 4, 2, 16) + palette +
                             std::string("\x03\x12\x00\x03\x34\x50\x00\x00\x00\x02\x02\x00\x02\x77\x00\x01", 16);
    // The bottom row comes first: 03 12 is a run of three that alternates 1, 2, 1, and 00 03 34 50
    // are the literals 3, 4, 5, padded to an even number of bytes. After the end of line, 00 02 02
    // 00 jumps two pixels right and none up, and 02 77 writes two of 7. Pixels that were jumped
    // over keep index 0.
    d = DecodeMemory(BMPFile(rle4), kBMP);
    ASSERT_EQ(d.result, LProcessResultDone);
    const auto p = [](uint32_t i) { return 0xFF000000u | i * 16; };
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{p(0), p(0), p(7), p(7), p(0), p(0), // top: jump then run
                                                   p(1), p(2), p(1), p(3), p(4), p(5)}));

    // A run longer than its row (as ImageMagick pads its rows) is cut at
    // the row's end; the next row is its own.
    const std::string rle8 = DIBHeader(2, 2, 8, 1, 16) + palette + std::string("\x05\x01\0\0\x02\x02\0\1", 8);
    // The first row gets a run of 5 for its 2 pixels. Its other 3 are dropped and must not spill
    // into the row above, which the file gives as a run of 2 after the end of line.
    d = DecodeMemory(BMPFile(rle8), kBMP);
    ASSERT_EQ(d.result, LProcessResultDone);
    // The row read first is the bottom one, so index 1 comes last here.
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{p(2), p(2), p(1), p(1)}));
}

TEST(LImageLoadRules, AnymapTokens)
{
    // A comment between the magic and the width; after the maximum one
    // separator only, so that a blank sample stays the first sample.
    const std::string p5 = std::string("P5\n# made by hand\n2 1\n255\n") + " \x80";
    // The first sample is a blank, 0x20. A reader that skipped further white space after 255 would
    // lose it and find the data one byte short.
    Decoded d = DecodeMemory(p5, kPGM);
    ASSERT_EQ(d.result, LProcessResultDone);
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{0xFF202020u, 0xFF808080u}));

    d = DecodeMemory("P2 2 1 15 15 7", kPGM);
    ASSERT_EQ(d.result, LProcessResultDone);
    // Samples are scaled by the maximum: 15 of 15 is 255, and 7 of 15 is 7 * 255 / 15 = 119, which
    // is 0x77.
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{0xFFFFFFFFu, 0xFF777777u}));

    // In the text bitmap the digits may stand without separators, so a sample is one digit and not
    // a whole number token. 0 is white and 1 is black.
    const Decoded packed = DecodeMemory("P1 4 1 0101", kPNM), spaced = DecodeMemory("P1 4 1 0 1 0 1\n", kPNM);
    ASSERT_EQ(packed.result, LProcessResultDone);
    EXPECT_EQ(packed.pixels, spaced.pixels);
    EXPECT_EQ(packed.pixels, (std::vector<LPixelColour>{0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u}));

    // Comments between samples, CR LF line ends and a maximum above 255.
    d = DecodeMemory("P3\r\n# c\r\n1 1\r\n1000\r\n1000 # red\r\n500\r\n0\r\n", kPPM);
    ASSERT_EQ(d.result, LProcessResultDone);
    // With a maximum of 1000, the sample 500 gives 127.5, cut to 0x7F. The comment behind the
    // first sample has to count as a separator.
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{0xFFFF7F00u}));
    // A maximum above 255 stands for samples of two bytes, so three channels are 48 bits, though
    // the decoded pixels have 8 bits a channel.
    EXPECT_EQ(d.bitsPerPixel, 48);
}

TEST(LImageLoadRules, AnymapReaderStopsWhenAsked)
{
    std::string p5 = "P5 10 500 255\n" + std::string(5000, '\x40');
    // The recorder asks for the stop at 0.3. The last progress must lie below 0.4, so the decoder
    // has to look at the request while it reads rows and not just at the end.
    imagetest::RecordingProcess pi(0.3);
    EXPECT_EQ(DecodeMemory(p5, kPGM, &pi).result, LProcessResultStopped);
    ASSERT_FALSE(pi.m_progress.empty());
    EXPECT_LT(pi.m_progress.back(), 0.4);
    EXPECT_EQ(pi.m_status.front(), "Decoding PNM image");

    // Read through: every fifth row of 500 (ceil(500 / 100)), ending at 1.
    imagetest::RecordingProcess whole;
    EXPECT_EQ(DecodeMemory(p5, kPGM, &whole).result, LProcessResultDone);
    ASSERT_EQ(whole.m_progress.size(), 102u);
    EXPECT_EQ(whole.m_progress.front(), 0);
    // A step is 5 rows of 500, so the second report stands at 0.01.
    EXPECT_NEAR(whole.m_progress[1], 0.01, 1e-9);
    EXPECT_EQ(whole.m_progress.back(), 1);
}

std::string PSDFile(int channels, int rows, int columns, int depth, int mode, const std::string& tail)
{
    // The fixed header has 26 bytes and gives rows before columns. `tail` starts with the length
    // of the colour mode data, so the caller supplies the sections, the compression word and the
    // samples.
    return std::string("8BPS") + BE16s(1) + std::string(6, '\0') + BE16s(uint32_t(channels)) +
           BE32s(uint32_t(rows)) + BE32s(uint32_t(columns)) + BE16s(uint32_t(depth)) + BE16s(uint32_t(mode)) + tail;
}

TEST(LImageLoadRules, PhotoshopSamplesAndPackBits)
{
    // 16 bits: the first byte of each big-endian sample.
    const std::string sections = BE32s(0) + BE32s(0) + BE32s(0);
    // Three empty sections, then compression 0 for raw samples; mode 1 is grey with one channel.
    Decoded d = DecodeMemory(PSDFile(1, 1, 2, 16, 1, sections + BE16s(0) + "\x12\x34\xAB\xCD"), kPSD);
    ASSERT_EQ(d.result, LProcessResultDone);
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{0xFF121212u, 0xFFABABABu}));

    // A header 0x80 is skipped; 0xFF 0x41 gives 0x41 twice.
    const std::string packets("\x80\xFF\x41\x01\x07\x08", 6);
    // The packets are read without a file around them, so this tests just the unpacking.
    LInputStreamBuffer stream(packets.data(), packets.size());
    LPSDDecoder<LInputStreamBuffer> decoder;
    decoder.stream = &stream;
    std::string out;
    // Get hands out one byte at a time and carries a packet on from call to call; it returns false
    // when the data ends, which ends the loop.
    for (unsigned char b; decoder.Get(b);)
        out += char(b);
    // 0xFF is -1 as a signed header and means 1 + 1 = 2 copies, and 0x01 means two literal bytes
    // follow. 0x80 is skipped and does not consume the byte after it.
    EXPECT_EQ(out, std::string("\x41\x41\x07\x08", 4));

    // The arguments are colour mode, depth and channels, not in the order of PSDFile. RGB with 3
    // channels has no alpha, and CMYK (4) with a fifth channel has. Refused are RGB with 2
    // channels, indexed (2) with 2, Lab (9), and grey of 1 bit.
    EXPECT_EQ(LProcessPSDLoad<LInputStreamBuffer>::GetPixelFormat(3, 8, 3), kLPFB8G8R8);
    EXPECT_EQ(LProcessPSDLoad<LInputStreamBuffer>::GetPixelFormat(4, 16, 5), kLPFB8G8R8A8);
    EXPECT_EQ(LProcessPSDLoad<LInputStreamBuffer>::GetPixelFormat(3, 8, 2), kLPFNone);
    EXPECT_EQ(LProcessPSDLoad<LInputStreamBuffer>::GetPixelFormat(2, 8, 2), kLPFNone);
    EXPECT_EQ(LProcessPSDLoad<LInputStreamBuffer>::GetPixelFormat(9, 8, 3), kLPFNone);
    EXPECT_EQ(LProcessPSDLoad<LInputStreamBuffer>::GetPixelFormat(1, 1, 1), kLPFNone);

    // Indexed colour: a 768-byte table of reds, greens, blues.
    std::string table(768, '\0');
    table[1] = char(0x11);
    table[256 + 1] = char(0x22);
    table[512 + 1] = char(0x33);
    d = DecodeMemory(PSDFile(1, 1, 2, 8, 2, BE32s(768) + table + BE32s(0) + BE32s(0) + BE16s(0) + std::string("\x01\x00", 2)), kPSD);
    ASSERT_EQ(d.result, LProcessResultDone);
    // The indices are 1 and 0; entry 0 was left at zero and comes out black, and both pixels are
    // opaque.
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{0xFF112233u, 0xFF000000u}));
}

TEST(LImageLoadRules, SunRasterRunsCarryIntoTheNextLine)
{
    // 80 05 20 is a run of 5 + 1 = 6 bytes of 0x20, 80 00 stands for one literal 0x80, and other
    // bytes stand for themselves.
    const std::string data("\x01\x02\x80\x05\x20\x09\x80\x00", 8);
    LInputStreamBuffer stream(data.data(), data.size());
    LProcessRASLoad<LInputStreamBuffer> job = Over<LProcessRASLoad<LInputStreamBuffer>>(stream);
    unsigned char line[5];
    // The first line takes 01 02 and three of the six run bytes. The remaining three belong to the
    // next line, so the job keeps the run between calls and one job has to read the lines in
    // order.
    ASSERT_TRUE(job.ReadLineRLEData(line, 5));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(line), 5), std::string("\x01\x02\x20\x20\x20", 5));
    ASSERT_TRUE(job.ReadLineRLEData(line, 5));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(line), 5), std::string("\x20\x20\x20\x09\x80", 5));
    // The data is used up exactly at the end of the second line, so a third one fails instead of
    // returning old bytes.
    EXPECT_FALSE(job.ReadLineRLEData(line, 5));
    EXPECT_FALSE(job.ReadScanLineData(4, line, 5));

    // As packed as the form goes: a run of 256 a line, 3 bytes for 256.
    std::string ras = BE32s(0x59A66A95) + BE32s(256) + BE32s(100) + BE32s(8) + BE32s(300) + BE32s(2) + BE32s(0) +
                      BE32s(0);
    // 80 FF 33 gives 256 bytes of 0x33, one full line. The 300 bytes of data grow to 25600, so a
    // check of the claimed size against the file length has to allow this ratio while it refuses
    // the absurd sizes in the hostile tests.
    for (int y = 0; y < 100; ++y)
        ras += std::string("\x80\xFF\x33", 3);
    const Decoded d = DecodeMemory(ras, kRAS);
    ASSERT_EQ(d.result, LProcessResultDone);
    EXPECT_EQ(d.pixels, std::vector<LPixelColour>(25600, 0xFF333333u));
}

TEST(LImageLoadRules, TargaFourthByteIsAlphaOnlyWithEightAlphaBits)
{
    // Two 32-bit pixels whose fourth bytes are 0 and 0x80.
    const auto file = [](char descriptor) {
        // Byte 2 is the image type, 2 for uncompressed true colour. Width, height, a depth of 0x20
        // = 32 and the descriptor follow and complete the 18-byte header.
        return std::string("\0\0\2\0\0\0\0\0\0\0\0\0", 12) + LE16s(2) + LE16s(1) + "\x20" + descriptor +
               std::string("\x01\x02\x03\x00\x04\x05\x06\x80", 8);
    };
    // In the descriptor, 0x20 means that rows start at the top, and the low four bits count the
    // alpha bits: none here, 8 in 0x28 below.
    Decoded d = DecodeMemory(file('\x20'), kTGA);
    ASSERT_EQ(d.result, LProcessResultDone);
    EXPECT_EQ(d.format, kLPFB8G8R8) << "no alpha bits: a 24-bit image";
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{0xFF030201u, 0xFF060504u}));
    // The reported depth is that of the file, so it stays 32 although the buffer holds no alpha.
    EXPECT_EQ(d.bitsPerPixel, 32);

    d = DecodeMemory(file('\x28'), kTGA);
    ASSERT_EQ(d.result, LProcessResultDone);
    EXPECT_EQ(d.format, kLPFB8G8R8A8);
    // With alpha declared, the 0 of the first pixel is real transparency.
    EXPECT_EQ(d.pixels, (std::vector<LPixelColour>{0x00030201u, 0x80060504u}));
}

TEST(LImageLoadRules, TargaPixelsAndWirelessIntegers)
{
    const std::string data("\xFF\x7F\xE0\x03\x05\x09\x80", 7);
    LInputStreamBuffer stream(data.data(), data.size());
    auto tga = Over<LProcessTGALoad<LInputStreamBuffer>>(stream);
    // Two entries, so 0 and 1 are the valid indices for the calls below.
    const uint32_t palette[2] = {0x11223344u, 0x55667788u};
    uint32_t pixel = 0;
    ASSERT_EQ(tga.ReadPixel(4, nullptr, 0, pixel), LProcessResultDone);
    // FF 7F is 0x7FFF, five set bits in each channel, and E0 03 in the next read is 0x03E0, green
    // alone. The top bit is 0 in both and the alpha is still 0xFF, so that bit does not count as
    // alpha.
    EXPECT_EQ(pixel, 0xFFFFFFFFu);
    ASSERT_EQ(tga.ReadPixel(4, nullptr, 0, pixel), LProcessResultDone);
    EXPECT_EQ(pixel, 0xFF00FF00u);
    // The index read from the data has to be below the number of entries, or the lookup would go
    // past the palette.
    EXPECT_EQ(tga.ReadPixel(1, palette, 2, pixel), LProcessResultFailed); // index 5
    EXPECT_EQ(tga.ReadPixel(9, palette, 2, pixel), LProcessResultFailed);
    EXPECT_EQ(tga.ReadPixel(6, palette, 2, pixel), LProcessResultFailed); // short

    const std::string wide("\x81\x48\x05\x87", 4);
    LInputStreamBuffer w(wide.data(), wide.size());
    auto wbmp = Over<LProcessWBMPLoad<LInputStreamBuffer>>(w);
    unsigned value = 0;
    ASSERT_EQ(wbmp.ReadMultiByteInteger(value), LProcessResultDone);
    // Seven bits come from each byte, the highest first, and a set top bit means that another byte
    // follows: 0x81 0x48 is 1 * 128 + 72 = 200.
    EXPECT_EQ(value, 200u);
    ASSERT_EQ(wbmp.ReadMultiByteInteger(value), LProcessResultDone);
    EXPECT_EQ(value, 5u);
    // 0x87 announces another byte and there is none, so the number is incomplete and 7 must not be
    // returned as a result.
    EXPECT_EQ(wbmp.ReadMultiByteInteger(value), LProcessResultFailed); // the data ends
}

// --- Hostile input -------------------------------------------------------------

TEST_F(LImageLoadFiles, EveryCutFileFailsOnBothStreams)
{
    // A file for the cutting test: the codec, the same two optional settings as in RoundTrip, and
    // the pixels. The height is 2 throughout and the width follows from the number of pixels.
    struct Small {
        LImageCodecID codec;
        int bmpMode = -1, pnmVariant = -1;
        std::vector<LPixelColour> pixels;
    };
    // The list covers raw and run-length forms, since they meet the end of the data in different
    // code: rows of 70 striped pixels pack well, while the 3 x 2 patterns keep the files small.
    const std::vector<Small> files = {
        {kBMP, 1, -1, Pattern(3, 2, false)},       {kBMP, 2, -1, Pattern(3, 2, true)},
        {kPCX, -1, -1, Stripes(70, 2, false, false)}, {kPNM, -1, 3, Pattern(3, 2, false)},
        {kPNM, -1, 4, Pattern(3, 2, false)},       {kPNM, -1, 5, Pattern(3, 2, false)},
        {kPSD, -1, -1, Pattern(3, 2, true)},       {kPSD, -1, -1, Stripes(70, 2, true, false)},
        {kRAS, -1, -1, Pattern(3, 2, false)},      {kTGA, -1, -1, Stripes(70, 2, false, false)},
        {kTGA, -1, -1, Pattern(3, 2, true)},       {kWBMP, -1, -1, Pattern(3, 2, false)},
    };
    for (const Small& f : files) {
        LImageBuffer image;
        // 6 pixels are 3 x 2 and the 140 of the striped images are 70 x 2. An entry of another
        // size needs a change here.
        const int width = f.pixels.size() == 6 ? 3 : 70;
        Fill(image, kLPFB8G8R8A8, width, 2, f.pixels);
        LImageEncodeSettings settings;
        if (f.bmpMode >= 0)
            settings.bmp.mode = f.bmpMode;
        if (f.pnmVariant >= 0)
            settings.pnm.variant = f.pnmVariant;
        std::string bytes;
        ASSERT_EQ(SaveToMemory(image, f.codec, bytes, &settings), LProcessResultDone);
        // The whole file has to load first; otherwise the failures below would show nothing about
        // the cuts.
        ASSERT_EQ(DecodeMemory(bytes, f.codec).result, LProcessResultDone);
        // The cuts run from the empty file to one that lacks just its last byte. Even that one has
        // to fail, and as Failed, not as an image with some pixels missing.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            SCOPED_TRACE("codec " + std::to_string(f.codec) + " cut at " + std::to_string(cut));
            const Decoded d = DecodeBoth(bytes.substr(0, cut), f.codec, Path("cut"));
            EXPECT_EQ(d.result, LProcessResultFailed);
        }
    }
}

TEST(LImageLoadHostile, AbsurdSizesBadCountsAndRunsFail)
{
    // 256 entries of 4 bytes, the full palette of an 8-bit BMP, so that these cases get past the
    // palette and fail in the run-length data.
    std::string palette8(1024, '\0');
    // Three lengths of 0 for the colour mode data, the resources and the layers, so that a case
    // reaches the compression word.
    const std::string psdSections = BE32s(0) + BE32s(0) + BE32s(0);
    // The cases aim at one rule at a time inside an otherwise plausible file. The huge sizes have
    // little data behind them, so they should fail before memory for the full image is used. In
    // the run cases an end of line moves past the single row before more pixels come, or a jump
    // goes 5 rows up in an image of 2.
    const struct {
        const char* name;
        LImageCodecID codec;
        // Counts are set just past a limit where there is one: 3 colours for 1 bit, 9 bytes of Sun
        // colour map where two colours need 6, 30001 PSD rows, 767 bytes of PSD palette. A PCX
        // gives its last coordinates, so 65535 means 65536 pixels, and 9 means a width of 10, more
        // than its 4-byte line can fill.
        std::string bytes;
    } cases[] = {
        {"BMP of 100000 x 100000", kBMP, BMPFile(DIBHeader(100000, 100000, 24, 0) + std::string(64, '\0'))},
        {"BMP run-length of 100000 x 100000", kBMP,
         BMPFile(DIBHeader(100000, 100000, 8, 1) + palette8 + std::string("\0\1", 2))},
        {"BMP palette past the file", kBMP, BMPFile(DIBHeader(2, 2, 8, 0) + std::string(100, '\0'))},
        {"BMP palette larger than its bits", kBMP, BMPFile(DIBHeader(2, 1, 1, 0, 3) + std::string(20, '\0'))},
        {"BMP run below the last row", kBMP,
         BMPFile(DIBHeader(4, 1, 8, 1) + palette8 + std::string("\x02\x01\0\0\x02\x01\0\1", 8))},
        {"BMP literal below the last row", kBMP,
         BMPFile(DIBHeader(4, 1, 8, 1) + palette8 + std::string("\0\0\x00\x04\1\1\1\1\0\1", 10))},
        {"BMP jump past the image", kBMP, BMPFile(DIBHeader(4, 2, 8, 1) + palette8 + std::string("\0\2\1\5\0\1", 6))},
        {"BMP run-length without its end", kBMP,
         BMPFile(DIBHeader(4, 1, 8, 1) + palette8 + std::string("\x04\x01\0\0", 4))},
        {"BMP header of 16 bytes", kBMP, BMPFile(LE32s(16) + std::string(60, '\1'))},
        {"BMP header of 4 GiB", kBMP, BMPFile(LE32s(0xFFFFFFFF) + std::string(60, '\1'))},
        {"BMP pixels before the header", kBMP,
         "BM" + LE32s(0) + LE32s(0) + LE32s(4) + DIBHeader(1, 1, 24, 0) + std::string(4, '\0')},
        {"BMP of no width", kBMP, BMPFile(DIBHeader(0, 1, 24, 0) + std::string(4, '\0'))},
        {"BMP of 7 bits", kBMP, BMPFile(DIBHeader(1, 1, 7, 0) + std::string(4, '\0'))},
        {"PCX of 65536 x 65536", kPCX,
         std::string("\x0A\x05\x01\x08", 4) + LE16s(0) + LE16s(0) + LE16s(65535) + LE16s(65535) +
             std::string(53, '\0') + "\x03" + LE16s(65535) + std::string(60, '\0') + std::string(300, '\xFF')},
        {"PCX line shorter than the width", kPCX,
         std::string("\x0A\x05\x01\x08", 4) + LE16s(0) + LE16s(0) + LE16s(9) + LE16s(0) + std::string(53, '\0') +
             "\x03" + LE16s(4) + std::string(60, '\0') + std::string(300, '\x01')},
        {"PCX palette missing", kPCX,
         std::string("\x0A\x05\x01\x08", 4) + LE16s(0) + LE16s(0) + LE16s(1) + LE16s(0) + std::string(53, '\0') +
             "\x01" + LE16s(2) + std::string(60, '\0') + "\x01\x02"},
        {"PNM of 100000 x 100000", kPPM, "P6 100000 100000 255\n" + std::string(100, '\0')},
        {"PNM text of 100000 x 100000", kPPM, "P3 100000 100000 255\n1 2 3"},
        {"PNM width past 32 bits", kPGM, "P5 99999999999999999999 1 255\n\1"},
        {"PNM maximum 0", kPGM, "P5 1 1 0\n\1"},
        {"PNM maximum above 16 bits", kPGM, "P5 1 1 70000\n\1\1"},
        {"PNM text sample missing", kPGM, "P2 2 1 255 7 "},
        {"PNM text sample not a number", kPGM, "P2 2 1 255 7 x"},
        {"PBM text digit 2", kPNM, "P1 2 1 0 2"},
        {"PNM comment without its end", kPGM, "P2 1 1 255 # no end"},
        {"PNM magic P7", kPNM, "P7 1 1 255\n\1"},
        {"PSD of 30001 rows", kPSD, PSDFile(3, 30001, 1, 8, 3, psdSections + BE16s(0) + std::string(100, '\0'))},
        {"PSD packed 30000 x 30000", kPSD,
         PSDFile(3, 30000, 30000, 8, 3, psdSections + BE16s(1) + std::string(3 * 30000 * 2, '\0') + "\x81\x01")},
        {"PSD palette of 767 bytes", kPSD, PSDFile(1, 1, 1, 8, 2, BE32s(767) + std::string(800, '\0'))},
        {"PSD section past the file", kPSD, PSDFile(3, 1, 1, 8, 3, BE32s(0) + BE32s(0x7FFFFFFF) + "\0\0")},
        {"PSD compression 2", kPSD, PSDFile(3, 1, 1, 8, 3, psdSections + BE16s(2) + "\0\0\0")},
        {"PSD Lab", kPSD, PSDFile(3, 1, 1, 8, 9, psdSections + BE16s(0) + "\0\0\0")},
        {"PSD bad signature", kPSD, "8BPX" + PSDFile(3, 1, 1, 8, 3, psdSections + BE16s(0) + "\0\0\0").substr(4)},
        {"RAS of 100000 x 100000", kRAS,
         BE32s(0x59A66A95) + BE32s(100000) + BE32s(100000) + BE32s(24) + BE32s(0) + BE32s(2) + BE32s(0) + BE32s(0) +
             std::string(300, '\x80')},
        {"RAS colour map past the file", kRAS,
         BE32s(0x59A66A95) + BE32s(1) + BE32s(1) + BE32s(8) + BE32s(0) + BE32s(1) + BE32s(1) + BE32s(768) + "\1\2"},
        {"RAS colour map longer than its depth", kRAS,
         BE32s(0x59A66A95) + BE32s(1) + BE32s(1) + BE32s(1) + BE32s(0) + BE32s(1) + BE32s(1) + BE32s(9) +
             std::string(20, '\0')},
        {"RAS run without its value", kRAS,
         BE32s(0x59A66A95) + BE32s(4) + BE32s(1) + BE32s(8) + BE32s(0) + BE32s(2) + BE32s(0) + BE32s(0) + "\x80\x03"},
        {"RAS type 5", kRAS,
         BE32s(0x59A66A95) + BE32s(1) + BE32s(1) + BE32s(8) + BE32s(0) + BE32s(5) + BE32s(0) + BE32s(0) + "\0\0"},
        {"TGA run-length of 65535 x 65535", kTGA,
         std::string("\0\0\x0A\0\0\0\0\0\0\0\0\0", 12) + LE16s(65535) + LE16s(65535) + "\x18\x20" +
             std::string("\xFF\1\2\3", 4)},
        {"TGA index beyond the colour map", kTGA,
         std::string("\0\1\1\0\0\2\0\x18\0\0\0\0", 12) + LE16s(1) + LE16s(1) + "\x08\x20" + std::string(6, '\0') +
             "\x02"},
        {"TGA colour map past the file", kTGA,
         std::string("\0\1\1\0\0\xFF\xFF\x18\0\0\0\0", 12) + LE16s(1) + LE16s(1) + "\x08\x20" +
             std::string(30, '\0')},
        {"TGA colour-mapped without a map", kTGA,
         std::string("\0\0\1\0\0\0\0\0\0\0\0\0", 12) + LE16s(1) + LE16s(1) + "\x08\x20\0"},
        {"TGA depth 32 with 4 alpha bits", kTGA,
         std::string("\0\0\2\0\0\0\0\0\0\0\0\0", 12) + LE16s(1) + LE16s(1) + "\x20\x24" + std::string("\1\2\3\4", 4)},
        {"TGA depth 12", kTGA, std::string("\0\0\2\0\0\0\0\0\0\0\0\0", 12) + LE16s(1) + LE16s(1) + "\x0C\x20\0\0"},
        {"TGA of no width", kTGA, std::string("\0\0\2\0\0\0\0\0\0\0\0\0", 12) + LE16s(0) + LE16s(1) + "\x18\x20\0\0\0"},
        {"WBMP of 2^28 x 2^28", kWBMP, std::string("\0\0\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F", 10) + std::string(100, '\0')},
        {"WBMP width past 32 bits", kWBMP, std::string("\0\0\xFF\xFF\xFF\xFF\xFF\x7F\x01", 9) + std::string(8, '\0')},
        {"WBMP extension headers", kWBMP, std::string("\0\x80\x01\x01\x00", 5)},
        {"WBMP type 1", kWBMP, std::string("\x01\0\x01\x01\x00", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LImageBuffer untouched;
        // The target holds a known pixel before the load, so that a decoder which clears or
        // resizes it before it fails is noticed.
        Fill(untouched, kLPFB8G8R8, 1, 1, {0xFF123456u});
        // kPNM, kPGM and kPPM share the last branch. A case with a new codec needs its own branch
        // here, or it would go to the PNM decoder and fail there for an unrelated reason.
        const int bits = LImage::Load(untouched, c.bytes.data(), c.bytes.size(),
                                      c.codec == kBMP   ? LImage::kEncodingBMP
                                      : c.codec == kPCX ? LImage::kEncodingPCX
                                      : c.codec == kPSD ? LImage::kEncodingPSD
                                      : c.codec == kRAS ? LImage::kEncodingRAS
                                      : c.codec == kTGA ? LImage::kEncodingTGA
                                      : c.codec == kWBMP ? LImage::kEncodingWBMP
                                                        : LImage::kEncodingPNM);
        EXPECT_EQ(bits, 0);
        EXPECT_EQ(imagetest::Pixels(untouched), std::vector<LPixelColour>{0xFF123456u}) << "the target is kept";
    }
}

// --- Driver and where users meet it ---------------------------------------------

class StopAtOnce : public LProcessInterfaceVoid {
public:
    // Asks to stop from the first question on, so the decoder cannot finish even a small image
    // before it notices.
    bool IsToStop() override { return true; }
};

TEST_F(LImageLoadFiles, DriverAndLoadByPathAndEncoding)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 4, 3, Pattern(4, 3, true));
    std::string tga;
    ASSERT_EQ(SaveToMemory(image, kTGA, tga), LProcessResultDone);
    StopAtOnce stop;
    // A stop has its own result, so callers can tell a user's cancel from a bad file.
    EXPECT_EQ(DecodeMemory(tga, kTGA, &stop).result, LProcessResultStopped);
    // The driver refuses PNG. LImage::Load takes PNG all the same further down, by another way.
    EXPECT_EQ(DecodeMemory(tga, kLImageCodecPNG).result, LProcessResultFailed) << "no decoder of its own";

    // The extension is in capitals, so the choice by name has to ignore case.
    const std::string path = Path("picture.TGA");
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before Load opens it.
    std::ofstream(path, std::ios::binary) << tga;
    LImageBuffer loaded;
    imagetest::RecordingProcess pi;
    EXPECT_EQ(LImage::Load(pi, loaded, path.c_str(), 100), 32);
    EXPECT_EQ(imagetest::Pixels(loaded), Pattern(4, 3, true));
    EXPECT_EQ(pi.m_status.front(), "Decoding TGA image");

    // Named for another format it fails, and says so.
    const std::string wrong = Path("picture.pcx");
    std::ofstream(wrong, std::ios::binary) << tga;
    // The TGA bytes are unchanged; the name alone sends them to the PCX decoder, with no guess
    // from the content.
    EXPECT_EQ(LImage::Load(pi, loaded, wrong.c_str(), 100), 0);
    // The same process object served the successful load above, so exactly one message also shows
    // that success reported no error.
    EXPECT_EQ(pi.m_errors, std::vector<std::string>{"The image could not be loaded"});
    // `loaded` still has the picture from the first load: a failed one leaves the caller's image
    // as it was.
    EXPECT_EQ(imagetest::Pixels(loaded), Pattern(4, 3, true));
    EXPECT_EQ(LImage::Load(pi, loaded, Path("missing.bmp").c_str(), 100), 0);
    EXPECT_EQ(LImage::Load(pi, loaded, Path("picture.xyz").c_str(), 100), 0);

    LImageBuffer fromMemory;
    EXPECT_EQ(LImage::Load(fromMemory, tga.data(), tga.size(), LImage::kEncodingTGA), 32);
    EXPECT_EQ(imagetest::Pixels(fromMemory), Pattern(4, 3, true));
    // An encoding with no decoder behind it gives 0 like a damaged file.
    EXPECT_EQ(LImage::Load(fromMemory, tga.data(), tga.size(), LImage::Encoding(2)), 0);

    // PNG stays with the platform's reader, straight colours back.
    const uint32_t premultiplied[2] = {0xFF336699u, 0x80402010u};
    PImage* png = PImageCreateWithPixels(2, 1, premultiplied, 8);
    const std::string pngPath = Path("picture.png");
    ASSERT_TRUE(png && PImageWritePNGFile(png, pngPath.c_str()));
    // The image is released once the file is written; from here on the test works with the file
    // alone.
    PImageRelease(png);
    const std::string pngBytes = imagetest::ReadFile(pngPath);
    ASSERT_EQ(LImage::Load(fromMemory, pngBytes.data(), pngBytes.size(), LImage::kEncodingPNG), 32);
    EXPECT_EQ(fromMemory.GetPixelFormat(), kLPFB8G8R8A8);
    EXPECT_EQ(imagetest::Pixels(fromMemory), (std::vector<LPixelColour>{0xFF336699u, 0x80804020u}));
    EXPECT_EQ(LImage::Load(pi, loaded, pngPath.c_str(), 100), 32);
    // Loading by path and loading from memory have to agree, so both need to undo the
    // premultiplication.
    EXPECT_EQ(imagetest::Pixels(loaded), imagetest::Pixels(fromMemory));
}

TEST(LImageLoadCodecs, TheCodecTableLoadsWhatTheDecodersRead)
{
    const LImageCodecVetoer vetoer;
    // These ids have to be offered for loading. TIFF and SVG are among them although the decoder
    // tests above do not cover them.
    for (LImageCodecID id : {kBMP, kPCX, kPNM, 10, kPGM, kPPM, kPSD, kRAS, kTGA, kWBMP, kLImageCodecPNG,
                             kLImageCodecJPEG, kLImageCodecTIFF, kLImageCodecSVG})
        EXPECT_TRUE(vetoer.IsEnabled(LImageCodec(id), kLImageIOLoad)) << id;
    // Loading and saving are enabled separately; SVG can be read but is not offered as a format to
    // save in.
    EXPECT_FALSE(vetoer.IsEnabled(LImageCodec(kLImageCodecSVG), kLImageIOSave));
    // Ids without a decoder must be off, or a file dialog would offer formats that then fail to
    // load.
    for (LImageCodecID id : {1, 2, 3, 5, 7, 15})
        EXPECT_FALSE(vetoer.IsEnabled(LImageCodec(id), kLImageIOLoad)) << id;
    LStringLongTemplate<char> filter;
    LImageCodecFilterList list;
    ASSERT_TRUE(list.Init(filter, kLImageIOLoad, vetoer));
    // Built from the length and not up to the first null, so that the search below sees the whole
    // filter even if it has nulls inside.
    const std::string text(filter.GetString(), size_t(filter.GetLength()));
    // A sample of patterns is searched for by text, so the order of the filter and its
    // descriptions can change without breaking the test.
    for (const char* ext : {"*.bmp", "*.pcx", "*.psd", "*.ras", "*.tga", "*.wbmp", "*.ppm"})
        EXPECT_NE(text.find(ext), std::string::npos) << ext << " in " << text;
}

} // namespace
