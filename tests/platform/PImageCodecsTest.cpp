#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>
#include <zlib.h>

#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kHalfRed = 0x80800000;  // premultiplied: red at half opacity

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The convert tool, run with an argument vector.
bool RunTool(const std::vector<std::string>& args)
{
    const testsupport::ProgramRun run = testsupport::RunProgram(args);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.status == 0;
}

int Channel(uint32_t v, int shift)
{
    return static_cast<int>((v >> shift) & 0xFF);
}

void ExpectNear(uint32_t actual, uint32_t expected, int tolerance, const std::string& what)
{
    for (int shift : {24, 16, 8, 0})
        EXPECT_NEAR(Channel(actual, shift), Channel(expected, shift), tolerance)
            << what << std::hex << " actual " << actual << " expected " << expected;
}

void PutBE32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A chunk whose length is the data's, unless told otherwise.
std::vector<unsigned char> PNGChunk(const char* type, const std::vector<unsigned char>& data,
                                    uint32_t length)
{
    std::vector<unsigned char> c;
    PutBE32(c, length);
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    PutBE32(c, static_cast<uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4))));
    return c;
}
std::vector<unsigned char> PNGChunk(const char* type, const std::vector<unsigned char>& data)
{
    return PNGChunk(type, data, static_cast<uint32_t>(data.size()));
}

// The signature and the header of a 1 x 1 picture of 8-bit red, green,
// blue and alpha.
std::vector<unsigned char> PNGStart()
{
    std::vector<unsigned char> f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const std::vector<unsigned char> header =
        PNGChunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0});
    f.insert(f.end(), header.begin(), header.end());
    return f;
}

// The picture's one pixel, opaque green, and the end.
void PNGFinish(std::vector<unsigned char>& f)
{
    const unsigned char row[5] = {0, 0, 0xFF, 0, 0xFF};
    std::vector<unsigned char> packed(compressBound(sizeof(row)));
    uLongf n = packed.size();
    ASSERT_EQ(compress(packed.data(), &n, row, sizeof(row)), Z_OK);
    packed.resize(n);
    for (const auto& c : {PNGChunk("IDAT", packed), PNGChunk("IEND", {})})
        f.insert(f.end(), c.begin(), c.end());
}

std::vector<unsigned char> InICNS(const std::vector<unsigned char>& png)
{
    std::vector<unsigned char> f = {'i', 'c', 'n', 's'};
    PutBE32(f, static_cast<uint32_t>(png.size() + 16));
    f.insert(f.end(), {'i', 'c', '0', '8'});
    PutBE32(f, static_cast<uint32_t>(png.size() + 8));
    f.insert(f.end(), png.begin(), png.end());
    return f;
}

std::vector<unsigned char> InICO(const std::vector<unsigned char>& png)
{
    std::vector<unsigned char> f = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0};
    const uint32_t n = static_cast<uint32_t>(png.size());
    f.insert(f.end(), {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                       static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24),
                       22, 0, 0, 0});
    f.insert(f.end(), png.begin(), png.end());
    return f;
}

#if defined(__SANITIZE_ADDRESS__)
#define PIMAGE_TEST_SEES_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIMAGE_TEST_SEES_ALLOCATIONS 1
#endif
#endif

#ifdef PIMAGE_TEST_SEES_ALLOCATIONS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
std::atomic<bool> gWatching{false};
std::atomic<size_t> gLargest{0};
void WatchMalloc(const volatile void*, size_t size)
{
    if (gWatching.load(std::memory_order_relaxed) &&
        size > gLargest.load(std::memory_order_relaxed))
        gLargest.store(size, std::memory_order_relaxed);
}
void WatchFree(const volatile void*) {}
#endif

// The largest block asked for while it lives. The sanitizer's allocator
// tells of every request, also one whose pages are never touched; other
// builds see nothing and answer 0.
class LargestAllocation {
public:
    LargestAllocation()
    {
#ifdef PIMAGE_TEST_SEES_ALLOCATIONS
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks(WatchMalloc, WatchFree) != 0;
        EXPECT_TRUE(installed);
        gLargest = 0;
        gWatching = true;
#endif
    }
    ~LargestAllocation() { Stop(); }
    size_t Stop()
    {
#ifdef PIMAGE_TEST_SEES_ALLOCATIONS
        gWatching = false;
        return gLargest;
#else
        return 0;
#endif
    }
};

struct PImageHolder {
    explicit PImageHolder(PImage* i = nullptr) : image(i) {}
    ~PImageHolder() { PImageRelease(image); }
    PImageHolder(const PImageHolder&) = delete;
    PImage* image;
};

class PImageCodecs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        m_root = m_folder.Path();
    }
    void TearDown() override { m_folder.Remove(); }

    std::string Path(const char* name) const { return m_root + "/" + name; }

    // A 2 x 2 picture: red, green / blue, red at half opacity.
    std::string WriteQuadPNG(const char* name) const
    {
        const uint32_t pixels[4] = {kRed, kGreen, kBlue, kHalfRed};
        PImageHolder image(PImageCreateWithPixels(2, 2, pixels, 8));
        const std::string path = Path(name);
        EXPECT_TRUE(PImageWritePNGFile(image.image, path.c_str()));
        return path;
    }

    testsupport::ScratchFolder m_folder{"PImageCodecs"};
    std::string m_root;
};

TEST_F(PImageCodecs, ReadsWhatOurWritersWrite)
{
    PImageHolder png(PImageCreateFromFile(WriteQuadPNG("quad.png").c_str()));
    ASSERT_NE(png.image, nullptr);
    EXPECT_EQ(PImageGetWidth(png.image), 2);
    EXPECT_EQ(PImageGetPixel(png.image, 0, 0), kRed);
    EXPECT_EQ(PImageGetPixel(png.image, 1, 0), kGreen);
    EXPECT_EQ(PImageGetPixel(png.image, 0, 1), kBlue);
    EXPECT_EQ(PImageGetPixel(png.image, 1, 1), kHalfRed);

    // A cursor file: the image comes back, the hot spot sits in the header.
    const std::string cur = Path("c.cur");
    ASSERT_TRUE(PImageWriteCURFile(png.image, 1, 0, cur.c_str()));
    const std::vector<unsigned char> bytes = ReadBytes(cur);
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes[2], 2);   // type cursor
    EXPECT_EQ(bytes[4], 1);   // one image
    EXPECT_EQ(bytes[10], 1);  // hot spot x
    EXPECT_EQ(bytes[12], 0);  // hot spot y
    PImageHolder back(PImageCreateFromFile(cur.c_str()));
    ASSERT_NE(back.image, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(PImageGetPixel(back.image, x, y), PImageGetPixel(png.image, x, y));

    // The cursor writer refuses what the format cannot hold.
    EXPECT_FALSE(PImageWriteCURFile(png.image, -1, 0, cur.c_str()));
    EXPECT_FALSE(PImageWriteCURFile(nullptr, 0, 0, cur.c_str()));
    PImageHolder big(PImageCreate(257, 1));
    EXPECT_FALSE(PImageWriteCURFile(big.image, 0, 0, cur.c_str()));
}

// Files of every kind made by the convert tool; lossy kinds are compared with a
// tolerance.
TEST_F(PImageCodecs, ReadsTheKindsByContent)
{
    const std::string quad = WriteQuadPNG("quad.png");
    struct Case {
        const char* name;
        std::vector<std::string> options;  // between the input and the output
        int tolerance;
        bool alpha;
    } cases[] = {
        {"plain.tiff", {}, 0, true},
        {"lzw.tiff", {"-compress", "lzw"}, 0, true},
        {"big-endian.tiff", {"-endian", "MSB"}, 0, true},
        {"icon.ico", {}, 0, true},
        {"palette.png", {"PNG8:"}, 0, false},
        {"deep.png", {"-depth", "16"}, 0, true},
        {"interlaced.png", {"-interlace", "PNG"}, 0, true},
        {"photo.jpg", {"-quality", "100", "-sampling-factor", "1x1"}, 40, false},
        {"progressive.jpg", {"-quality", "100", "-interlace", "JPEG", "-sampling-factor", "1x1"},
         40, false},
        {"cmyk.jpg", {"-colorspace", "CMYK", "-quality", "100"}, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A larger picture, so that the lossy kinds keep the colours.
        std::string output = Path(c.name);
        std::vector<std::string> args = {"convert", quad, "-filter", "point", "-resize", "1600%"};
        std::string prefix;
        for (const std::string& o : c.options) {
            if (o.back() == ':')
                prefix = o;
            else
                args.push_back(o);
        }
        args.push_back(prefix + output);
        ASSERT_TRUE(RunTool(args));
        PImageHolder image(PImageCreateFromFile(output.c_str()));
        ASSERT_NE(image.image, nullptr);
        ASSERT_EQ(PImageGetWidth(image.image), 32);
        ASSERT_EQ(PImageGetHeight(image.image), 32);
        ExpectNear(PImageGetPixel(image.image, 4, 4), kRed, c.tolerance, "top left");
        ExpectNear(PImageGetPixel(image.image, 28, 4), kGreen, c.tolerance, "top right");
        ExpectNear(PImageGetPixel(image.image, 4, 28), kBlue, c.tolerance, "bottom left");
        if (c.alpha)
            ExpectNear(PImageGetPixel(image.image, 28, 28), kHalfRed, 1, "bottom right");
    }
}

// Icon and cursor bitmaps below 32 bits: palette, rows from the bottom and
// the transparency mask.
TEST_F(PImageCodecs, ReadsPaletteBitmapsWithTheirMask)
{
    // 1 bit, 2 x 2: palette black, white; bottom row stored first.
    std::vector<unsigned char> f = {0, 0, 2, 0, 1, 0,  // cursor, one image
                                    2, 2, 2, 0, 1, 0, 1, 0};
    const uint32_t bitmapBytes = 40 + 8 + 4 * 2 + 4 * 2;
    for (uint32_t v : {bitmapBytes, 22u})
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<unsigned char>(v >> (8 * i)));
    const unsigned char header[40] = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0};
    f.insert(f.end(), header, header + 40);
    const unsigned char palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    f.insert(f.end(), palette, palette + 8);
    // Colours: bottom row white, black; top row black, white.
    const unsigned char colours[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    f.insert(f.end(), colours, colours + 8);
    // Mask: the bottom row's right pixel is transparent.
    const unsigned char mask[8] = {0x40, 0, 0, 0, 0, 0, 0, 0};
    f.insert(f.end(), mask, mask + 8);
    PImageHolder image(PImageCreateFromData(f.data(), f.size()));
    ASSERT_NE(image.image, nullptr);
    EXPECT_EQ(PImageGetPixel(image.image, 0, 0), 0xFF000000u);
    EXPECT_EQ(PImageGetPixel(image.image, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PImageGetPixel(image.image, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(PImageGetPixel(image.image, 1, 1), 0u);

    // The same without the mask: all opaque.
    f.resize(f.size() - 8);
    PImageHolder unmasked(PImageCreateFromData(f.data(), f.size()));
    ASSERT_NE(unmasked.image, nullptr);
    EXPECT_EQ(PImageGetPixel(unmasked.image, 1, 1), 0xFF000000u);
    // Without all colour rows: refused.
    f.resize(f.size() - 1);
    EXPECT_EQ(PImageCreateFromData(f.data(), f.size()), nullptr);
}

TEST_F(PImageCodecs, IconContainersGiveTheirLargestPNG)
{
    const uint32_t one = kBlue;
    PImageHolder small(PImageCreateWithPixels(1, 1, &one, 4));
    std::vector<uint32_t> pixels(16, kGreen);
    PImageHolder large(PImageCreateWithPixels(4, 4, pixels.data(), 16));
    ASSERT_TRUE(PImageWritePNGFile(small.image, Path("s.png").c_str()));
    ASSERT_TRUE(PImageWritePNGFile(large.image, Path("l.png").c_str()));
    auto element = [](const char* type, const std::vector<unsigned char>& data) {
        std::vector<unsigned char> e(type, type + 4);
        const uint32_t n = static_cast<uint32_t>(data.size() + 8);
        for (int i = 3; i >= 0; --i)
            e.push_back(static_cast<unsigned char>(n >> (8 * i)));
        e.insert(e.end(), data.begin(), data.end());
        return e;
    };
    std::vector<unsigned char> body;
    for (const auto& e : {element("ic07", ReadBytes(Path("s.png"))),
                          element("is32", std::vector<unsigned char>(12, 0)),
                          element("ic08", ReadBytes(Path("l.png")))})
        body.insert(body.end(), e.begin(), e.end());
    std::vector<unsigned char> file = element("icns", body);
    PImageHolder image(PImageCreateFromData(file.data(), file.size()));
    ASSERT_NE(image.image, nullptr);
    EXPECT_EQ(PImageGetWidth(image.image), 4);
    EXPECT_EQ(PImageGetPixel(image.image, 3, 3), kGreen);

    // An element longer than the file ends the walk: the small one stays.
    file[8 + body.size() - ReadBytes(Path("l.png")).size() - 8 + 4] = 0x7F;
    PImageHolder cut(PImageCreateFromData(file.data(), file.size()));
    ASSERT_NE(cut.image, nullptr);
    EXPECT_EQ(PImageGetWidth(cut.image), 1);
}

// Truncated, hostile and unknown input gives null, promptly, without an
// overrun (the sanitizers watch) or a large allocation.
TEST_F(PImageCodecs, RefusesBadInput)
{
    const std::string quad = WriteQuadPNG("quad.png");
    for (const char* name : {"t.png", "t.jpg", "t.tiff", "t.ico"}) {
        const std::string path = Path(name);
        // A gradient, so that most of each file is pixel data.
        ASSERT_TRUE(RunTool({"convert", "-size", "96x96", "gradient:red-blue", path}));
        const std::vector<unsigned char> bytes = ReadBytes(path);
        ASSERT_GT(bytes.size(), 64u);
        PImageHolder whole(PImageCreateFromData(bytes.data(), bytes.size()));
        ASSERT_NE(whole.image, nullptr) << name;
        // Every cut of the file: some keep a readable TIFF, none may crash.
        for (size_t n = 0; n < bytes.size(); n += 1 + bytes.size() / 97)
            PImageRelease(PImageCreateFromData(bytes.data(), n));
        // A file cut in half is no image (a TIFF keeps its directory at
        // the end, so it loses it).
        if (std::strcmp(name, "t.ico") != 0) {
            EXPECT_EQ(PImageCreateFromData(bytes.data(), bytes.size() / 2), nullptr) << name;
        }
    }

    // A PNG header claiming 30000 x 30000 pixels in a few bytes.
    std::vector<unsigned char> png = ReadBytes(quad);
    ASSERT_GT(png.size(), 24u);
    png[16] = 0, png[17] = 0, png[18] = 0x75, png[19] = 0x30;
    png[20] = 0, png[21] = 0, png[22] = 0x75, png[23] = 0x30;
    EXPECT_EQ(PImageCreateFromData(png.data(), png.size()), nullptr);

    // Icon directories pointing past the file or at absurd bitmaps.
    std::vector<unsigned char> ico = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0,
                                      0xFF, 0xFF, 0, 0, 22, 0, 0, 0};
    EXPECT_EQ(PImageCreateFromData(ico.data(), ico.size()), nullptr);
    const unsigned char dib[40] = {40, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFE, 0xFF, 0, 0, 1, 0, 32, 0};
    ico[14] = 40, ico[15] = 0;
    ico.insert(ico.end(), dib, dib + 40);
    EXPECT_EQ(PImageCreateFromData(ico.data(), ico.size()), nullptr);
    ico[2] = 3;  // neither icon nor cursor
    EXPECT_EQ(PImageCreateFromData(ico.data(), ico.size()), nullptr);

    const unsigned char unknown[] = "GIF89a-not-read-here";
    EXPECT_EQ(PImageCreateFromData(unknown, sizeof(unknown)), nullptr);
    EXPECT_EQ(PImageCreateFromData(nullptr, 10), nullptr);
    EXPECT_EQ(PImageCreateFromData(png.data(), 3), nullptr);

    // Files that are not regular are not read: a pipe would block.
    const std::string fifo = Path("pipe.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(PImageCreateFromFile(fifo.c_str()), nullptr);
    EXPECT_EQ(PImageCreateFromFile(m_root.c_str()), nullptr);
    EXPECT_EQ(PImageCreateFromFile(Path("missing.png").c_str()), nullptr);
    WriteBytes(Path("empty.png"), {});
    EXPECT_EQ(PImageCreateFromFile(Path("empty.png").c_str()), nullptr);
    EXPECT_EQ(PImageCreateFromFile(nullptr), nullptr);
    EXPECT_EQ(PImageCreateFromFile(""), nullptr);
}

// A chunk may declare up to 2 GiB: the reader believes no length beyond the
// bytes there, nor one over its limit, alone or inside an icon file.
TEST_F(PImageCodecs, RefusesChunkLengthsWithoutAllocatingThem)
{
    // The header, then a text chunk of 2 GiB whose data stops after 12 bytes.
    std::vector<unsigned char> hostile = PNGStart();
    const std::vector<unsigned char> text =
        PNGChunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'a', 'b', 'c', 'd'}, 0x7FFFFFFF);
    hostile.insert(hostile.end(), text.begin(), text.end() - 4);
    ASSERT_EQ(hostile.size(), 53u);
    // The data is there but over the limit of one chunk.
    std::vector<unsigned char> over = PNGStart();
    const std::vector<unsigned char> big =
        PNGChunk("tEXt", std::vector<unsigned char>(16u << 20, 'x'));
    over.insert(over.end(), big.begin(), big.end());
    PNGFinish(over);

    const struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"png", hostile},
        {"icns", InICNS(hostile)},
        {"ico", InICO(hostile)},
        {"over the limit", over},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LargestAllocation largest;
        EXPECT_EQ(PImageCreateFromData(c.bytes.data(), c.bytes.size()), nullptr);
        EXPECT_LT(largest.Stop(), 1u << 20);
    }
    WriteBytes(Path("hostile.png"), hostile);
    LargestAllocation largest;
    EXPECT_EQ(PImageCreateFromPNGFile(Path("hostile.png").c_str()), nullptr);
    EXPECT_LT(largest.Stop(), 1u << 20);
}

// 121 bytes of a run-length TIFF that claim 25856 x 5188 pixels: refused
// before the picture is made, as its bytes could never fill it.
TEST_F(PImageCodecs, RefusesTIFFPicturesTheirBytesCannotHold)
{
    const std::vector<unsigned char> hostile = {
        0x49, 0x49, 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x65, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x3d, 0x00, 0x02, 0x00,
        0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x44, 0x14, 0x01, 0x03, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,
        0x00, 0x00, 0x11, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x00,
        0x00, 0x00, 0x00, 0x00, 0xaa, 0xe1, 0x03, 0x00, 0xd0, 0x60, 0x00, 0x00, 0x01, 0x00, 0x60, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xff, 0x17, 0x01,
    };
    ASSERT_EQ(hostile.size(), 121u);
    LargestAllocation largest;
    EXPECT_EQ(PImageCreateFromData(hostile.data(), hostile.size()), nullptr);
    EXPECT_LT(largest.Stop(), 1u << 20);
}

// Chunks the decoding does not use, large or damaged, are skipped unread.
TEST_F(PImageCodecs, ReadsPastChunksItDoesNotUse)
{
    const struct Case {
        const char* name;
        std::vector<unsigned char> chunk;
    } cases[] = {
        {"large text", PNGChunk("tEXt", std::vector<unsigned char>(4u << 20, 'x'))},
        {"damaged compressed text", PNGChunk("zTXt", {'C', 0, 0, 0xDE, 0xAD, 0xBE, 0xEF})},
        {"damaged colour profile", PNGChunk("iCCP", {'P', 0, 0, 0xDE, 0xAD, 0xBE, 0xEF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> f = PNGStart();
        f.insert(f.end(), c.chunk.begin(), c.chunk.end());
        PNGFinish(f);
        LargestAllocation largest;
        PImageHolder image(PImageCreateFromData(f.data(), f.size()));
        EXPECT_LT(largest.Stop(), 1u << 20);
        ASSERT_NE(image.image, nullptr);
        EXPECT_EQ(PImageGetPixel(image.image, 0, 0), kGreen);
    }
}

TEST(PImageFiles, ReadRegularFilesOnly)
{
    const struct {
        const char* name;
        PImage* (*read)(const char*);
    } readers[] = {
        {"PImageCreateFromFile", PImageCreateFromFile},
        {"PImageCreateFromPNGFile", PImageCreateFromPNGFile},
    };
    testsupport::NonRegularPaths paths;
    ASSERT_FALSE(paths.Get().empty());
    for (const auto& reader : readers)
        for (const auto& path : paths.Get()) {
            const auto refused = [&](const char* p) { return reader.read(p) == nullptr; };
            const testsupport::ReaderOutcome outcome = testsupport::RunReaderInChild(refused, path.path);
            EXPECT_EQ(outcome, testsupport::ReaderOutcome::Refused)
                << reader.name << " on a " << path.kind << ": " << testsupport::ReaderOutcomeText(outcome);
        }
}

TEST(PImageRowWriter, FillsEveryRowTopFirst)
{
    int rows = 0;
    PImageHolder image(PImageCreateWithRowWriter(
        3, 2,
        [](void* context, int y, uint32_t* row, int width) {
            ++*static_cast<int*>(context);
            for (int x = 0; x < width; ++x)
                row[x] = y == 0 ? kRed : kBlue;
        },
        &rows));
    ASSERT_NE(image.image, nullptr);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(PImageGetPixel(image.image, 2, 0), kRed);
    EXPECT_EQ(PImageGetPixel(image.image, 0, 1), kBlue);
    EXPECT_EQ(PImageCreateWithRowWriter(0, 2, [](void*, int, uint32_t*, int) {}, nullptr), nullptr);
    EXPECT_EQ(PImageCreateWithRowWriter(2, 2, nullptr, nullptr), nullptr);
}

}  // namespace
