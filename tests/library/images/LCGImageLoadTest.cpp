// The decode job over the platform's image decoders: files ImageMagick
// makes, read through the load driver from memory and from files, their
// resolution, damaged files, and the job on a worker thread.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "library/core/LThread.h"
#include "library/images/LCGImageLoad.h"
#include "tests/library/images/ImageLoadTestSupport.h"
#include "tests/library/images/ImageSaveTestSupport.h"

namespace {

using imagetest::DecodeBoth;
using imagetest::DecodeMemory;
using imagetest::MaxChannelDifference;
using imagetest::Pattern;

// Adds the making of input files to the ImageMagick fixture, whose scratch folder holds both the
// raw source and the converted file. A test can therefore pass Path(name) to ReadBack or Identify
// after Make(name, ...).
class LCGImageLoad : public imagetest::ImageMagickTest {
protected:
    // The pixels as raw RGBA bytes, converted by ImageMagick with the
    // options into the file; its bytes.
    std::string Make(const std::string& name, int width, int height, const std::vector<LPixelColour>& pixels,
                     const std::vector<std::string>& options = {})
    {
        std::string raw;
        // A packed pixel has alpha in its top byte, then red, green and blue, and each cast keeps
        // the low byte of the shifted value. 0x80102030 is thus written as 10 20 30 80, the R, G,
        // B, A order that the rgba: reader expects.
        for (LPixelColour p : pixels) {
            raw += char(p >> 16);
            raw += char(p >> 8);
            raw += char(p);
            raw += char(p >> 24);
        }
        const std::string source = Write(name + ".rgba", raw);
        // Raw RGBA has no header, so the size and depth must stand before the input for
        // ImageMagick to know its shape.
        std::vector<std::string> args = {"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                                         "-depth", "8", "rgba:" + source};
        // The options follow the input and precede the output, so they act on the picture already
        // read and on how it is written. The extension in the output name picks the file format.
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(Path(name));
        // A failed conversion is reported here without ending the test. If no file was written,
        // the returned string is empty.
        EXPECT_EQ(testsupport::RunProgram(args).status, 0) << name;
        return imagetest::ReadFile(Path(name));
    }
};

std::vector<LPixelColour> Opaque(std::vector<LPixelColour> pixels)
{
    for (LPixelColour& p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

LImageCodecID CodecOf(const std::string& name)
{
    LImageCodec codec;
    codec.InitFromFilePath(name.c_str());
    return codec.id;
}

// Lossless files give their pixels exactly, JPEG and HEIF what
// ImageMagick's own decoder gives within a stated tolerance; file and
// memory streams agree.
TEST_F(LCGImageLoad, FilesOfImageMagickLoadPixelForPixel)
{
    // Neither side is a multiple of 8, so JPEG has partly filled blocks at the right and bottom
    // edges, and the unequal sides make a swap of width and height visible.
    const int w = 11, h = 7;
    const std::vector<LPixelColour> alpha = Pattern(w, h, true), opaque = Opaque(Pattern(w, h, false));
    const struct {
        const char* name;
        const std::vector<LPixelColour>* pixels;
        std::vector<std::string> options;
        // What the job must report about the file, which is separate from the buffer's layout: the
        // JPEG case expects 24 here although its buffer is B8G8R8A8 like the others.
        int bitsPerPixel;
    } cases[] = {
        {"alpha.png", &alpha, {}, 32},
        {"opaque.png", &opaque, {}, 32},
        {"palette.png", &opaque, {"-type", "Palette"}, 32},
        {"grey.png", &opaque, {"-colorspace", "Gray"}, 32},
        {"opaque.tif", &opaque, {}, 32},
        {"zip.tif", &opaque, {"-compress", "Zip"}, 32},
        {"photo.jpg", &opaque, {"-quality", "90"}, 24},
        {"photo.heic", &opaque, {"-quality", "90"}, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Make(c.name, w, h, *c.pixels, c.options);
        // DecodeBoth writes its file under a "copy-" name, so the file that ReadBack opens below
        // stays the one ImageMagick wrote.
        const imagetest::Decoded d = DecodeBoth(bytes, CodecOf(c.name), Path(std::string("copy-") + c.name));
        ASSERT_EQ(d.result, LProcessResultDone);
        EXPECT_EQ(d.format, kLPFB8G8R8A8);
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, h);
        EXPECT_EQ(d.bitsPerPixel, c.bitsPerPixel);
        // ImageMagick scales HEIF's half-size colour planes up its own way.
        const int tolerance = CodecOf(c.name) == kLImageCodecJPEG ? 2 : CodecOf(c.name) == kLImageCodecHEIF ? 16 : 0;
        // The reference is the written file and not the source pixels, because the palette, grey
        // and lossy cases change the colours on the way. If ImageMagick cannot read the file,
        // ReadBack gives an empty list, the difference becomes 256 and the check fails at every
        // tolerance used here.
        EXPECT_LE(MaxChannelDifference(d.pixels, ReadBack(Path(c.name))), tolerance);
    }
}

// A CMYK JPEG opens as B8G8R8A8 in the colours ImageMagick converts it to;
// a JPEG of 300 DPI gives (int)(300 x 39.3701 + 0.5) pixels per metre.
TEST_F(LCGImageLoad, CMYKAndResolutionOfJPEG)
{
    const std::vector<LPixelColour> pixels = Opaque(Pattern(8, 8, false));
    const std::string cmyk = Make("cmyk.jpg", 8, 8, pixels, {"-colorspace", "CMYK", "-quality", "95"});
    // Makes sure the file really holds CMYK. If ImageMagick had stored RGB, the checks below would
    // not exercise the ink conversion.
    ASSERT_EQ(Identify(Path("cmyk.jpg"), "%[colorspace]"), "CMYK");
    const imagetest::Decoded d = DecodeMemory(cmyk, kLImageCodecJPEG);
    ASSERT_EQ(d.result, LProcessResultDone);
    EXPECT_EQ(d.format, kLPFB8G8R8A8);
    // One byte for each of four inks, against the 24 expected of the RGB JPEG in the test above.
    EXPECT_EQ(d.bitsPerPixel, 32);
    // ReadBack does not ask for a colour space, so this test runs its own conversion to sRGB.
    const testsupport::ProgramRun rgb =
        testsupport::RunProgram({"convert", Path("cmyk.jpg"), "-colorspace", "sRGB", "-depth", "8", "rgba:-"});
    // 256 bytes for 8 x 8 pixels. The fatal check also catches a failed or short run before the
    // loop indexes four bytes at a time.
    ASSERT_EQ(rgb.output.size(), 8u * 8u * 4u);
    std::vector<LPixelColour> want;
    for (size_t i = 0; i < rgb.output.size(); i += 4) {
        const auto* p = reinterpret_cast<const uint8_t*>(rgb.output.data() + i);
        // Alpha is set to 0xFF instead of being taken from the output, so the decoded pixels have
        // to be opaque as well, within the tolerance.
        want.push_back(uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | 0xFF000000u);
    }
    EXPECT_LE(MaxChannelDifference(d.pixels, want), 2);

    // 300 x 39.3701 is 11811.03 and 72 x 39.3701 is 2834.65; adding 0.5 and truncating gives 11811
    // and 2835. 40 per centimetre is 101.6 DPI, which drops to 101 first: 101 x 39.3701 + 0.5 is
    // 3976.88, so 3976, where the unrounded density would give 4000.
    for (const auto& [density, units, ppm] : {std::tuple{"300", "PixelsPerInch", 11811},
                                               std::tuple{"72", "PixelsPerInch", 2835},
                                               // 101.6 DPI counts as 101.
                                               std::tuple{"40", "PixelsPerCentimeter", 3976}}) {
        SCOPED_TRACE(density);
        const std::string jpeg = Make("dpi.jpg", 8, 8, pixels, {"-units", units, "-density", density});
        // The job is set up by hand because Decoded does not carry the resolution, which has to be
        // read from the image itself.
        LImageBuffer image;
        LInputStreamBuffer stream(jpeg.data(), jpeg.size());
        LProcessImageLoad<LInputStreamBuffer> job;
        job.stream = &stream;
        job.codec = LImageCodec(kLImageCodecJPEG);
        job.image = &image;
        LProcessInterfaceVoid quiet;
        ASSERT_EQ(Process(quiet, job), LProcessResultDone);
        EXPECT_EQ(image.GetFormat().GetResolutionX(), ppm);
        EXPECT_EQ(image.GetFormat().GetResolutionY(), ppm);
    }
}

// Truncated, hostile and foreign bytes give 2 and leave the target as it
// was; no crash, no hang.
TEST_F(LCGImageLoad, DamagedFilesFailAndLeaveTheTarget)
{
    const std::vector<LPixelColour> pixels = Opaque(Pattern(16, 16, false));
    std::vector<std::string> damaged;
    for (const char* name : {"t.png", "t.jpg", "t.tif"}) {
        const std::string bytes = Make(name, 16, 16, pixels);
        // Nothing at all, a cut inside the opening bytes, a cut at 12 bytes, which for PNG is the
        // signature and the first chunk's length, and half the file. The size_t casts give the
        // list one element type.
        for (size_t keep : {size_t(0), size_t(3), size_t(12), bytes.size() / 2})
            damaged.push_back(bytes.substr(0, keep));
    }
    // A PNG whose header, its check sum right, claims 30000 x 30000 pixels
    // over the few bytes of data of 16 x 16.
    std::string huge = Make("huge.png", 16, 16, pixels);
    // A PNG starts with 8 signature bytes and a 4-byte chunk length, so the type is at 12, the
    // width at 16, the height at 20 and the check sum, after 13 bytes of data, at 29.
    ASSERT_EQ(huge.substr(12, 4), "IHDR");
    // CRC-32 as PNG defines it, over the chunk's type and data but not its length: bytes 12 to 28.
    // It captures by reference, so a later call sees the edited header.
    const auto headerCRC = [&huge] {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 12; i < 12 + 4 + 13; ++i) {
            crc ^= uint8_t(huge[i]);
            for (int k = 0; k < 8; ++k)
                crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return ~crc;
    };
    // Proves the routine against the encoder's own check sum before it is used on the changed
    // header.
    ASSERT_EQ(headerCRC(), imagetest::BE32(huge, 29));
    // Width and height are big-endian, and 0x7530 is 30000. The explicit length of 4 is needed
    // because the literal begins with zero bytes, where a plain C string would end.
    for (size_t at : {16, 20})
        huge.replace(at, 4, std::string("\0\0\x75\x30", 4));
    const uint32_t crc = headerCRC();
    // Stored most significant byte first, as the format requires: k = 0 takes the top 8 bits. With
    // a stale sum the file could be refused for that alone, and the claimed size would go
    // untested.
    for (int k = 0; k < 4; ++k)
        huge[29 + k] = char(crc >> (24 - 8 * k));
    damaged.push_back(huge);
    damaged.push_back(std::string(4096, '\xff'));
    damaged.push_back("BM not an image for these decoders");
    // The traced index names the input: 0 to 3 are the PNG cuts, 4 to 7 JPEG, 8 to 11 TIFF, 12 the
    // huge header, 13 the 0xFF bytes and 14 the text.
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        // Every input goes to each of the three codecs, so bytes of one format are also offered to
        // the decoders of the others.
        for (LImageCodecID codec : {kLImageCodecPNG, kLImageCodecJPEG, kLImageCodecTIFF}) {
            LImageBuffer image;
            // A fresh target for each run, in a format and resolution unlike those a successful
            // decode would leave, so a replaced buffer shows in the checks below.
            imagetest::Fill(image, kLPFB8G8R8, 2, 2, {1, 2, 3, 4}, 100);
            LInputStreamBuffer stream(damaged[i].data(), damaged[i].size());
            LProcessImageLoad<LInputStreamBuffer> job;
            job.stream = &stream;
            job.codec = LImageCodec(codec);
            job.image = &image;
            LProcessInterfaceVoid quiet;
            EXPECT_EQ(Process(quiet, job), LProcessResultFailed);
            EXPECT_EQ(job.bitsPerPixel, 0);
            EXPECT_EQ(image.GetPixelFormat(), kLPFB8G8R8);
            EXPECT_EQ(image.GetFormat().GetResolutionX(), 100);
        }
    }
}

// A grid image that declares 9 x 4 pixels while its grid asks for 24,832 x
// 30,217 (some 3 GB of planes) is refused before anything that size is
// allocated.
TEST_F(LCGImageLoad, AGridLargerThanItsDeclaredSizeIsRefused)
{
    const std::string hex =
    "000000186674797068656963000000006d69663168656963000002fc6d657461000000000000002168646c7200000000"
    "0000000070696374000000000000000000000000000000000e7069746d00000000000200000018696461740000000061"
    "007609303100000009000400000060696c6f6301000000444000040001000000000000031c000100000000000000ab00"
    "02000100000000000000010000000000000008000300000000000003c700010000000000000050000400010000000000"
    "00000100000008000000080000006269696e6600000000000400000015696e6665020000010001000068766331000000"
    "0015696e66650200000000020000677269640000000015696e66650200000100030000687663310000000015696e6665"
    "02000000000400006772696400000001b169707270000001846970636f00000076687663430103700000000000000000"
    "001ef000fcfdf8f800000f03200001001840010c01ffff03700000030090000003000003001eba0240210001002a4201"
    "0103700000030090000003000003001ea020810596eaae9ae6e04040c0800000030080000003008422000100064401c1"
    "73c089000000146973706500000000000000400000004000000014697370650000000000000009000000040000001070"
    "697869000000000308080800000071687663430104080000000000000000001ef000fcfcf8f800000f03200001001740"
    "010c01ffff0408000003009ff800000300001eba024021000100264201010408000003009ff800000300001ec0820416"
    "5baaba6b9b02000003000200000300021022000100064401c173c0890000001469737065000000000000004000000040"
    "00000014697370650000000000000009000000040000000e706978690000000001080000002761757843000000007572"
    "6e3a6d7065673a686576633a323031343a61757869643a31000000002569706d61000000000000000400010281020002"
    "02038400030285060004030788890000003669726566000000000000000e64696d670002000100010000000e64696d67"
    "0004000100030000000e6175786c000400010002000001036d646174000000a72801af06388a6d30c58ba8bcca79dabd"
    "be9c00fed0f33f8f7efafb5bb36f6dfb67b8c82365edad1dae1496a9f4dadbd11b1904f02e59bcdfff64471afa65234a"
    "3b5595e20f39d27aa3523b512d9cabeed71721d08b8ffea1d9d07541d8ba346810d4359bea7724e670336ccf8a31f218"
    "5cbe3edf0216728d129e86890c14c5c24a1e47c233c24b35e35ccf2a7f246d529dc9399c0cdb33e28c7c86162b3f92ef"
    "3b76adcf5af6500000004c2801ae0c70b3ca5781ffbb1bd7ce190100d3f1eb678aefefb49dd50991d5538e7101e5e202"
    "734634689c4522ff2bb42de473ab8e2be70ca9bad3781f7a6cbcfcc1b4d567e889daaf600001a5";
    std::string bytes;
    // Two hex digits make one byte. Testing i + 1 keeps the pair inside the string and avoids
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    LImageBuffer image;
    LInputStreamBuffer stream(bytes.data(), bytes.size());
    LProcessImageLoad<LInputStreamBuffer> job;
    job.stream = &stream;
    job.codec = LImageCodec(kLImageCodecHEIF);
    job.image = &image;
    LProcessInterfaceVoid quiet;
    // ru_maxrss is the highest resident size the process has reached and never falls, so the
    // difference is what this job added above the earlier peak. Linux counts it in kilobytes,
    // which makes the limit 256 MB against the 3 GB of planes.
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(Process(quiet, job), LProcessResultFailed);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kilobytes more at the peak";
}

// The interface of a caller whose user cancels as soon as the wait starts.
class CancelAtOnce : public LProcessInterfaceVoid {
public:
    // Answers without looking at the signal, so the cancel path is taken however fast the worker
    // is.
    int ProcessWaitSignalForever(LSignalObjectRef) override { return LProcessWaitStopRequested; }
    void SetStatus(const char* text, int) override { m_status.push_back(text); }
    std::vector<std::string> m_status;
};

// On a worker thread the job gives its pixels; a cancelled wait stops the
// worker, shows "Waiting for the process to stop" and gives 1.
TEST_F(LCGImageLoad, TheThreadedDecodeRunsAndStops)
{
    const std::vector<LPixelColour> pixels = Pattern(300, 200, true);
    const std::string png = Make("big.png", 300, 200, pixels);
    {
        LImageBuffer image;
        LInputStreamBuffer stream(png.data(), png.size());
        LProcessCGImageLoad<LInputStreamBuffer> job;
        job.stream = &stream;
        job.image = &image;
        // The job holds plain pointers to the stream and the image, and its results are read from
        // it afterwards. All three are declared before data and so are destroyed after it.
        LProcessThreadData<LProcessCGImageLoad<LInputStreamBuffer>> data(job);
        LProcessInterfaceVoid quiet;
        ASSERT_EQ(Process(quiet, data), LProcessResultDone);
        EXPECT_EQ(job.bitsPerPixel, 32);
        // PNG is lossless, so the pixels must match exactly, alpha included.
        EXPECT_EQ(imagetest::Pixels(image), pixels);
    }
    LImageBuffer image;
    LInputStreamFile stream;
    ASSERT_TRUE(stream.Open(Path("big.png").c_str(), 1000));
    LProcessCGImageLoad<LInputStreamFile> job;
    job.stream = &stream;
    job.image = &image;
    LProcessThreadData<LProcessCGImageLoad<LInputStreamFile>> data(job);
    CancelAtOnce cancel;
    EXPECT_EQ(Process(cancel, data), LProcessResultStopped);
    // Comparing the whole list also fails on a second status or a repeated one.
    EXPECT_EQ(cancel.m_status, std::vector<std::string>{"Waiting for the process to stop"});
}

} // namespace
