#include <gtest/gtest.h>

#include <cairo/cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

std::vector<unsigned char> PImageTestBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The image's pixels written by Cairo's own PNG writer.
bool PImageTestWriteWithCairo(const PImage* image, const std::string& path)
{
    const int width = PImageGetWidth(image), height = PImageGetHeight(image);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(s);
    const bool copied = PImageCopyPixels(image, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)),
                                         static_cast<uint64_t>(cairo_image_surface_get_stride(s)));
    cairo_surface_mark_dirty(s);
    const bool ok = copied && cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// Premultiplied pixels: opaque, clear, partly covered, and values above
// their alpha (not premultiplied properly), which Cairo's rounding keeps to
// eight bits.
uint32_t PImageTestPixel(std::mt19937& random, bool opaque)
{
    const uint32_t a = opaque ? 255 : std::uniform_int_distribution<uint32_t>(0, 4)(random) == 0
                                          ? 0
                                          : std::uniform_int_distribution<uint32_t>(0, 255)(random);
    const uint32_t limit = random() % 8 == 0 ? 255 : a;
    uint32_t p = a << 24;
    for (int shift : {16, 8, 0})
        p |= std::uniform_int_distribution<uint32_t>(0, limit)(random) << shift;
    return p;
}

struct PImageTestCase {
    const char* name;
    int width, height;
    bool opaque;
    // Runs of one colour, as drawn pages have, else noise.
    bool runs;
};

} // namespace

// The writer's files hold exactly what Cairo's writer holds for the same
// pixels, colour type included; images tall enough to be deflated in
// several strips, and noise that does not compress, among them.
TEST(PImageWritePNG, WritesThePixelsCairoWrites)
{
    testsupport::ScratchFolder folder("pimage-png-");
    ASSERT_FALSE(folder.Path().empty());
    const PImageTestCase cases[] = {
        {"one-pixel", 1, 1, true, false},  {"clear-pixel", 1, 1, false, false},
        {"odd-alpha", 37, 23, false, false}, {"odd-opaque", 37, 23, true, false},
        {"tall-runs", 301, 2203, false, true}, {"tall-noise", 640, 900, false, false},
        {"wide-opaque", 3001, 180, true, true},
    };
    std::mt19937 random(7);
    for (const PImageTestCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(static_cast<size_t>(c.width) * c.height);
        uint32_t run = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (!c.runs || i % 97 == 0)
                run = PImageTestPixel(random, c.opaque);
            pixels[i] = run;
        }
        PImage* image = PImageCreateWithPixels(c.width, c.height, pixels.data(), static_cast<uint64_t>(c.width) * 4);
        ASSERT_NE(image, nullptr);
        const std::string ours = folder / (std::string(c.name) + ".png").c_str();
        const std::string cairos = folder / (std::string(c.name) + "-cairo.png").c_str();
        ASSERT_TRUE(PImageWritePNGFile(image, ours.c_str()));
        ASSERT_TRUE(PImageTestWriteWithCairo(image, cairos));

        const std::vector<unsigned char> a = PImageTestBytes(ours), b = PImageTestBytes(cairos);
        ASSERT_GT(a.size(), 33u);
        ASSERT_GT(b.size(), 33u);
        // The header: size, depth and colour type.
        EXPECT_EQ(std::vector<unsigned char>(a.begin(), a.begin() + 29), std::vector<unsigned char>(b.begin(), b.begin() + 29));
        EXPECT_EQ(a[25], c.opaque ? 2 : 6);

        // Read back by our reader: the same premultiplied words as the
        // reader gives for Cairo's file.
        PImage* back = PImageCreateFromFile(ours.c_str());
        PImage* reference = PImageCreateFromFile(cairos.c_str());
        ASSERT_NE(back, nullptr);
        ASSERT_NE(reference, nullptr);
        std::vector<uint32_t> got(pixels.size()), want(pixels.size());
        ASSERT_TRUE(PImageCopyPixels(back, got.data(), static_cast<uint64_t>(c.width) * 4));
        ASSERT_TRUE(PImageCopyPixels(reference, want.data(), static_cast<uint64_t>(c.width) * 4));
        EXPECT_TRUE(got == want);
        PImageRelease(back);
        PImageRelease(reference);

        // And by ImageMagick, channel by channel, alpha included.
        const testsupport::ProgramRun compare = testsupport::RunProgram({"compare", "-metric", "AE", ours, cairos, "null:"});
        EXPECT_EQ(compare.status, 0) << compare.output;
        EXPECT_EQ(compare.output, "0") << compare.output;
        PImageRelease(image);
    }
}

// The file is replaced through a temporary beside it: a link stays a link,
// a replaced file keeps its permissions, a new one gets the umask's, and no
// temporary is left, whether the write succeeds or not.
TEST(PImageWritePNG, ReplacesTheFileAtomically)
{
    testsupport::ScratchFolder folder("pimage-replace-");
    ASSERT_FALSE(folder.Path().empty());
    const uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0x80000080u, 0};
    PImage* image = PImageCreateWithPixels(2, 2, pixels, 8);
    ASSERT_NE(image, nullptr);

    const std::string page = folder / "page.png";
    {
        std::ofstream old(page);
        old << "the previous picture";
    }
    ASSERT_EQ(chmod(page.c_str(), 0640), 0);
    const std::string link = folder / "link.png";
    ASSERT_EQ(symlink("page.png", link.c_str()), 0);
    ASSERT_TRUE(PImageWritePNGFile(image, link.c_str()));
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(page.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    PImage* back = PImageCreateFromFile(page.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(PImageGetPixel(back, 1, 0), 0xFF00FF00u);
    PImageRelease(back);

    const mode_t mask = umask(027);
    const std::string fresh = folder / "fresh.png";
    EXPECT_TRUE(PImageWritePNGFile(image, fresh.c_str()));
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Refused targets leave nothing behind.
    const std::string sub = folder / "folder";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    EXPECT_FALSE(PImageWritePNGFile(image, sub.c_str()));
    EXPECT_FALSE(PImageWritePNGFile(image, (folder / "missing/page.png").c_str()));
    EXPECT_FALSE(PImageWritePNGFile(image, ""));
    EXPECT_FALSE(PImageWritePNGFile(image, nullptr));
    EXPECT_FALSE(PImageWritePNGFile(nullptr, page.c_str()));
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"folder", "fresh.png", "link.png", "page.png"}));

    // A folder that cannot take the temporary keeps its file as it was.
    const std::vector<unsigned char> before = PImageTestBytes(page);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0500), 0);
    if (access(folder.Path().c_str(), W_OK) != 0) {
        EXPECT_FALSE(PImageWritePNGFile(image, page.c_str()));
        EXPECT_EQ(PImageTestBytes(page), before);
    }
    ASSERT_EQ(chmod(folder.Path().c_str(), 0700), 0);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"folder", "fresh.png", "link.png", "page.png"}));
    PImageRelease(image);
}

// Lent pixels are read where they lie, and every call, refused or not,
// gives them back exactly once.
TEST(PImage, LentPixelsAreReadInPlaceAndGivenBackOnce)
{
    struct Lent {
        std::vector<uint32_t> pixels = std::vector<uint32_t>(6 * 4, 0);
        int returned = 0;
    };
    auto giveBack = [](void* info) { ++static_cast<Lent*>(info)->returned; };
    Lent lent;
    lent.pixels[1 * 6 + 2] = 0xFF00FF00u;  // row 1, column 2; rows of 6 words
    PImage* image = PImageCreateWithPixelsNoCopy(5, 4, lent.pixels.data(), 24, giveBack, &lent);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PImageGetWidth(image), 5);
    EXPECT_EQ(PImageGetPixel(image, 2, 1), 0xFF00FF00u);
    PImage* kept = PImageRetain(image);
    PImageRelease(image);
    EXPECT_EQ(lent.returned, 0);
    PImageRelease(kept);
    EXPECT_EQ(lent.returned, 1);

    const struct {
        int width, height;
        uint64_t bytesPerRow;
        bool pixels;
    } refused[] = {{0, 4, 24, true}, {5, 4, 16, true}, {5, 4, 22, true}, {5, 4, 24, false},
                   {40000, 1, 160000, true}, {5, 4, uint64_t(1) << 40, true}};
    for (const auto& r : refused) {
        Lent bad;
        EXPECT_EQ(PImageCreateWithPixelsNoCopy(r.width, r.height, r.pixels ? bad.pixels.data() : nullptr,
                                               r.bytesPerRow, giveBack, &bad),
                  nullptr);
        EXPECT_EQ(bad.returned, 1) << r.width << " x " << r.height << " by " << r.bytesPerRow;
    }
    // No release function is also fine.
    PImageRelease(PImageCreateWithPixelsNoCopy(5, 4, lent.pixels.data(), 24, nullptr, nullptr));
}
