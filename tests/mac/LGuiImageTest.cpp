/*
 * Image holders, the bitmap with its derived looks and the painting calls are run against pictures
 * of known colours, and the pixels read back show what was loaded or drawn. The resource tests
 * write small one-colour files into a scratch folder, register it as the current bundle and load
 * by name or number, so the colour tells which file won. The drawing tests paint a 2 by 2 picture
 * with four different corners into a 24 by 24 context, which exposes flips, offsets and bleeding
 * at the edges. The bundle id is global to the process, so the resource fixture sets it before
 * each test and clears it afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "library/core/LFile.h"
#include "library/images/LImageBuffer.h"
#include "mac/drawing/LGuiBitmapEnabledDisabled.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

namespace fs = std::filesystem;

// Pixels are 0xAARRGGBB with the colour already multiplied by alpha; these opaque values and the
// clear one can be compared exactly with what PImageGetPixel returns.
constexpr uint32_t kClear = 0;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A resources folder of its own per test, found through the bundle
// registry as the application finds its own.
class LGuiResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to write
        // below an empty root path.
        ASSERT_FALSE(m_folder.Path().empty());
        m_root = m_folder.Path();
        for (const char* kind : {"cur", "icns", "tiff", "png", "jpg"})
            fs::create_directories(m_root + "/resources/" + kind);
        // The loaders are given no folder; they reach it through this global id, so it has to
        // match the id registered next.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.images");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, m_root.c_str()));
    }
    void TearDown() override
    {
        // The id is still needed for unregistering, so it is cleared only afterwards.
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        m_folder.Remove();
    }

    std::string Resource(const char* kind, const std::string& name) const
    {
        // The kind serves as both folder and extension: kind "png" and name "7" give
        // <root>/resources/png/7.png.
        return m_root + "/resources/" + kind + "/" + name + "." + kind;
    }

    // A picture of one colour, written as the kind asks.
    void Write(const char* kind, const std::string& name, uint32_t colour, int w = 2, int h = 2)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, colour);
        // The last argument is the row length in bytes, four per pixel. The picture is owned here
        // until the release at the end.
        PImage* image = PImageCreateWithPixels(w, h, pixels.data(), static_cast<uint64_t>(w) * 4);
        const std::string path = Resource(kind, name);
        const std::string kindName = kind;
        if (kindName == "png") {
            ASSERT_TRUE(PImageWritePNGFile(image, path.c_str()));
        } else if (kindName == "cur") {
            ASSERT_TRUE(PImageWriteCURFile(image, 0, 0, path.c_str()));
        } else {
            // For tiff, jpg and icns a PNG is written first and ImageMagick's convert makes the
            // final file, so these kinds need that program installed. It picks the format from the
            // extension; for icns the "PNG:" prefix overrides that, leaving plain PNG data under
            // the .icns name.
            const std::string png = m_root + "/source.png";
            ASSERT_TRUE(PImageWritePNGFile(image, png.c_str()));
            const testsupport::ProgramRun run =
                testsupport::RunProgram({"convert", png, kindName == "icns" ? "PNG:" + path : path});
            ASSERT_EQ(run.status, 0) << run.output;
            if (kindName == "icns") {
                // A container around the PNG.
                std::ifstream in(path, std::ios::binary);
                std::vector<char> data(std::istreambuf_iterator<char>(in), {});
                // The same path is written again below, so the whole PNG is read into memory and
                // the reader closed first.
                in.close();
                // An icns file is a magic word and a total length, then entries of type, length
                // and data. Bytes 4 to 7 are placeholders, filled once the total is known.
                std::vector<char> out = {'i', 'c', 'n', 's', 0, 0, 0, 0, 'i', 'c', '0', '7'};
                // An entry's length counts its own 8-byte header. A PNG of 100 bytes gives an
                // entry length of 108 and a file length of 116, both stored high byte first.
                const uint32_t n = static_cast<uint32_t>(data.size() + 8);
                for (int i = 3; i >= 0; --i)
                    out.push_back(static_cast<char>(n >> (8 * i)));
                out.insert(out.end(), data.begin(), data.end());
                // Only the low 16 bits of the total are filled in, which limits the container to
                // 65535 bytes; the tiny pictures written here stay far below that.
                out[7] = static_cast<char>(out.size());
                out[6] = static_cast<char>(out.size() >> 8);
                std::ofstream(path, std::ios::binary).write(out.data(), out.size());
            }
        }
        PImageRelease(image);
    }

    static uint32_t Colour(const LGuiImage& image)
    {
        // One pixel is enough, since Write fills the whole picture with one colour.
        return PImageGetPixel(image.GetImage(), 0, 0);
    }

    testsupport::ScratchFolder m_folder{"LGuiImage"};
    std::string m_root;
};

using LGuiJPGResources = LGuiResources;
using LGuiCocoaImageResources = LGuiResources;
using LGuiIconResources = LGuiResources;
using LGuiBitmapEnabledDisabledResources = LGuiResources;

TEST_F(LGuiJPGResources, TriesTheFiveKindsInOrder)
{
    // The order of the rows is the expected search order, and each kind has a colour of its own so
    // that a wrong winner shows.
    const struct {
        const char* kind;
        uint32_t colour;
    } kinds[] = {{"cur", kRed}, {"icns", kGreen}, {"tiff", kBlue}, {"png", kWhite},
                 {"jpg", 0xFF808080}};
    // With every kind present the first wins; removing it lets the next in.
    for (const auto& k : kinds)
        Write(k.kind, "7", k.colour);
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        // A new holder each round, so a picture left from the round before cannot pass for a fresh
        // load.
        LGuiJPG image;
        ASSERT_TRUE(image.LoadFromResource("7"));
        const uint32_t c = Colour(image);
        // Red, green and blue are compared one by one with a tolerance of 2, because JPEG does not
        // keep colours exactly.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR((c >> shift) & 0xFF, (k.colour >> shift) & 0xFF, 2);
        fs::remove(Resource(k.kind, "7"));
    }
    // None left: false, and the image held stays.
    LGuiJPG image;
    Write("png", "8", kRed);
    ASSERT_TRUE(image.LoadFromResource("8"));
    // The loop above has removed each file named "7".
    EXPECT_FALSE(image.LoadFromResource("7"));
    EXPECT_EQ(Colour(image), kRed);
    // A file that exists but holds no image empties the holder.
    std::ofstream(Resource("png", "9")) << "not an image";
    EXPECT_FALSE(image.LoadFromResource("9"));
    EXPECT_TRUE(image.IsEmpty());
    // A name whose path would not fit is no file.
    EXPECT_FALSE(image.LoadFromResource(std::string(300, 'x').c_str()));

    // By number, resized.
    Write("png", "12", kGreen, 4, 2);
    // The 4 by 2 picture becomes exactly 8 by 6: the proportions are not kept.
    ASSERT_TRUE(image.LoadFromResource(12, 8, 6));
    int w = 0, h = 0;
    EXPECT_TRUE(image.GetSize(w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 6);
    // (7, 5) is the last pixel of the resized picture, so the drawing has to reach the far corner.
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 7, 5), kGreen);
    // File 12 exists, so the zero width alone makes this fail; in the next call the size is good
    // and the file is absent.
    EXPECT_FALSE(image.LoadFromResource(12, 0, 6));
    EXPECT_FALSE(image.LoadFromResource(13, 8, 6));
}

TEST_F(LGuiCocoaImageResources, LooksOnlyInTiffIcnsAndPng)
{
    // LGuiJPG would accept both of these kinds; this loader has to pass them over.
    Write("cur", "3", kRed);
    Write("jpg", "3", kRed);
    LGuiCocoaImage image;
    EXPECT_FALSE(image.LoadFromResource("3"));
    EXPECT_TRUE(image.IsEmpty());
    Write("png", "3", kWhite);
    Write("icns", "3", kGreen);
    // Green means icns was preferred to png. The tiff added next wins over both, so the order
    // differs from LGuiJPG's, where icns comes before tiff.
    ASSERT_TRUE(image.LoadFromResource("3"));
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 1, 1), kGreen);
    Write("tiff", "3", kBlue);
    ASSERT_TRUE(image.LoadFromResource("3"));
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 1, 1), kBlue);

    // Without a known resources folder nothing is found.
    PBundleUnregister(szBundleIdCurrent);
    EXPECT_FALSE(image.LoadFromResource("3"));
    // The failed load left the earlier blue picture in place.
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 1, 1), kBlue);
    // The buffer starts non-empty so that the check below proves a failed call clears it.
    char path[260] = "x";
    EXPECT_FALSE(LGuiMakeResourcePath(path, "png", "3"));
    EXPECT_STREQ(path, "");
}

TEST_F(LGuiIconResources, KeepsItsWidth)
{
    Write("png", "40", kRed, 5, 3);
    LGuiIcon icon(40);
    EXPECT_EQ(icon.GetWidth(), 5);
    EXPECT_FALSE(icon.IsEmpty());
    // A number without a file empties the icon.
    EXPECT_FALSE(icon.LoadFromResource(41));
    // This differs from LGuiJPG, which keeps its picture when no file is found.
    EXPECT_EQ(icon.GetWidth(), 0);
    EXPECT_TRUE(icon.IsEmpty());
    LGuiIcon none;
    EXPECT_EQ(none.GetWidth(), 0);

    // With no target holder, the picture is fetched through CreateImage and has to be released by
    // the caller.
    LImagePainter painter(nullptr);
    painter.CreateContext(10, 10);
    ASSERT_TRUE(icon.LoadFromResource(40));
    icon.Draw(painter.GetPaintContext().graphicsContext, 1, 1, 5, 3);
    PImage* picture = painter.CreateImage();
    // A 5 by 3 drawing at (1, 1) covers x 1 to 5 and y 1 to 3, so (5, 3) is its last pixel and (6,
    // 3) the first beyond it.
    EXPECT_EQ(PImageGetPixel(picture, 5, 3), kRed);
    EXPECT_EQ(PImageGetPixel(picture, 6, 3), kClear);
    PImageRelease(picture);
}

// Drawing into an image painter's context, origin top-left, y down.
class LGuiImageDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        painter.CreateContext(24, 24);
        ASSERT_NE(gc(), nullptr);
        // Red, green / blue, white.
        const uint32_t quad[4] = {kRed, kGreen, kBlue, kWhite};
        PImage* p = PImageCreateWithPixels(2, 2, quad, 8);
        // The holder takes its own reference and the creator's is dropped next, leaving a retain
        // count of 1, which the sharing test starts from.
        image.AssignAndRetain(p);
        PImageRelease(p);
    }
    PGC* gc() { return painter.GetPaintContext().graphicsContext; }
    uint32_t At(int x, int y) { return PGCBitmapContextGetPixel(gc(), x, y); }
    std::vector<uint32_t> Picture()
    {
        // Pixels are stored row by row, so (x, y) is found at y * 24 + x.
        std::vector<uint32_t> all;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                all.push_back(At(x, y));
        return all;
    }

    LImagePainter painter{nullptr};
    LGuiImage image;
};

TEST_F(LGuiImageDrawing, DrawsUprightAtItsSizeOrScaled)
{
    image.Draw(gc(), 3, 4);
    EXPECT_EQ(At(3, 4), kRed);
    EXPECT_EQ(At(4, 4), kGreen);
    EXPECT_EQ(At(3, 5), kBlue);
    EXPECT_EQ(At(4, 5), kWhite);
    EXPECT_EQ(At(5, 4), kClear);
    EXPECT_EQ(At(3, 6), kClear);

    // Each source pixel now covers 4 by 4: red spans x 10 to 13 and green 14 to 17. The samples
    // keep away from the seams, where scaling may blend neighbours, and (18, 18) is the first
    // pixel outside.
    image.Draw(gc(), 10, 10, 8, 8);
    EXPECT_EQ(At(11, 11), kRed);
    EXPECT_EQ(At(16, 11), kGreen);
    EXPECT_EQ(At(11, 16), kBlue);
    EXPECT_EQ(At(18, 18), kClear);

    image.DrawTransparent(gc(), 20, 0, 0.5f);
    // Half of 255 is 127.5, and a quarter is 63.75 below; the tolerance of 1 allows either
    // rounding.
    EXPECT_NEAR(static_cast<int>(At(20, 0) >> 24), 128, 1);
    image.DrawTransparent(gc(), 20, 20, 4, 4, 0.25f);
    EXPECT_NEAR(static_cast<int>(At(23, 23) >> 24), 64, 1);
    // The context's state is as it was.
    EXPECT_EQ(PGCGetAlpha(gc()), 1.0);
    // Depth 0 means that each saved graphics state was restored.
    EXPECT_EQ(PGCGetGStateDepth(gc()), 0);

    int w = 0, h = 0;
    EXPECT_TRUE(image.GetSize(w, h));
    EXPECT_EQ(w, 2);
    // Empty images and empty rectangles draw nothing.
    const std::vector<uint32_t> before = Picture();
    image.Draw(gc(), 0, 0, 0, 5);
    image.Draw(gc(), 0, 0, 5, -5);
    image.Draw(nullptr, 0, 0);
    image.DrawSubImage(gc(), 0, 0, 4, 4, 0, 0, 0, 2);
    LGuiImage empty;
    empty.Draw(gc(), 0, 0, 5, 5);
    empty.DrawSubImage(gc(), 0, 0, 5, 5, 0, 0, 1, 1);
    EXPECT_FALSE(empty.GetSize(w, h));
    // The width was 2 from the call above, so 0 shows that a failed GetSize also resets its
    // outputs.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(Picture(), before);
}

TEST_F(LGuiImageDrawing, SubImagesTakeTheirSourceFromTheTopLeft)
{
    // The whole image is exactly the scaling Draw.
    image.DrawSubImage(gc(), 1, 1, 7, 5, 0, 0, 2, 2);
    const std::vector<uint32_t> sub = Picture();
    // A second, untouched context takes the plain scaled Draw, and the two are compared pixel by
    // pixel.
    LImagePainter other(nullptr);
    other.CreateContext(24, 24);
    image.Draw(other.GetPaintContext().graphicsContext, 1, 1, 7, 5);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(PGCBitmapContextGetPixel(other.GetPaintContext().graphicsContext, x, y),
                      sub[y * 24 + x])
                << x << ", " << y;

    // One source pixel fills the destination, nothing outside it.
    const struct {
        int sx, sy;
        uint32_t colour;
    } quarters[] = {{0, 0, kRed}, {1, 0, kGreen}, {0, 1, kBlue}, {1, 1, kWhite}};
    for (const auto& q : quarters) {
        // The four rounds share one destination; the sources are opaque, so each replaces the one
        // before. Exact colours at both corners show that no neighbouring source pixel bleeds in.
        image.DrawSubImage(gc(), 12, 12, 4, 4, q.sx, q.sy, 1, 1);
        EXPECT_EQ(At(12, 12), q.colour);
        EXPECT_EQ(At(15, 15), q.colour);
        EXPECT_EQ(At(16, 12), kClear);
        EXPECT_EQ(At(12, 16), kClear);
        EXPECT_EQ(At(11, 12), kClear);
    }
    // A source reaching past the image: the part outside stays clear.
    image.DrawSubImage(gc(), 0, 12, 8, 8, 1, 0, 2, 2);
    // Two source columns spread over 8 pixels give 4 each. Columns 0 to 3 show source column 1,
    // green above white, while 4 to 7 lie past the image.
    EXPECT_EQ(At(3, 12), kGreen);
    EXPECT_EQ(At(3, 19), kWhite);
    EXPECT_EQ(At(5, 13), kClear);
    image.DrawSubImage(gc(), 16, 0, 8, 8, 0, 1, 2, 4);
    // Four source rows over 8 pixels give 2 each, so only rows 0 and 1 have a source, the image's
    // bottom row; from row 2 on nothing is drawn.
    EXPECT_EQ(At(16, 1), kBlue);
    EXPECT_EQ(At(23, 1), kWhite);
    EXPECT_EQ(At(16, 3), kClear);
    EXPECT_EQ(PGCGetGStateDepth(gc()), 0);
}

TEST_F(LGuiImageDrawing, ResizeRedrawsOrLeavesTheImage)
{
    LGuiCocoaImage& cocoa = image.GetCocoaImage();
    PImage* original = cocoa.GetImage();
    // Zero, negative and oversized requests are refused; the last would need 10,000,000,000
    // pixels, more than a 32-bit count can hold.
    for (const auto& bad : {std::pair{0, 4}, std::pair{4, -1}, std::pair{100000, 100000}}) {
        EXPECT_FALSE(cocoa.Resize(bad.first, bad.second));
        // Comparing the pointer, not the pixels, shows that the picture was not even replaced.
        EXPECT_EQ(cocoa.GetImage(), original);
    }
    ASSERT_TRUE(cocoa.Resize(6, 4));
    EXPECT_EQ(cocoa.GetSize().width, 6);
    EXPECT_EQ(cocoa.GetSize().height, 4);
    EXPECT_EQ(PImageGetPixel(cocoa.GetImage(), 0, 0), kRed);
    EXPECT_EQ(PImageGetPixel(cocoa.GetImage(), 5, 3), kWhite);
    LGuiCocoaImage empty;
    EXPECT_FALSE(empty.Resize(4, 4));
}

TEST_F(LGuiImageDrawing, HoldersShareAndReleaseTheirImage)
{
    // GetImage lends the pointer without adding a reference, as the count of 1 shows.
    PImage* p = image.GetImage();
    EXPECT_EQ(p->GetRetainCount(), 1);
    {
        LGuiImage second;
        second.AssignAndRetain(p);
        EXPECT_EQ(p->GetRetainCount(), 2);
        // Assigning the picture already held must neither add a reference nor drop the one that
        // keeps it alive.
        second.AssignAndRetain(p);  // the same image again
        EXPECT_EQ(p->GetRetainCount(), 2);
    }
    EXPECT_EQ(p->GetRetainCount(), 1);
    // A null image leaves the holder as it is.
    image.GetCocoaImage().CreateFromCGImage(nullptr, nullptr);
    EXPECT_EQ(image.GetImage(), p);

    // An image painter hands its picture to the holder.
    {
        // The inner block ends the painter's life before the holder is checked. The holder then
        // has a new picture, so p is not used again.
        LImagePainter painting(&image.GetCocoaImage());
        painting.CreateContext(3, 2);
        LPaintSurface::FillRect(painting.GetPaintContext(),
                                LGuiSolidBrush(LGuiColorAlpha{0, 0, 0xFF00, 255}), 0, 0, 1, 1);
    }
    ASSERT_NE(image.GetImage(), nullptr);
    EXPECT_EQ(image.GetCocoaImage().GetSize().width, 3);
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 0, 0), kBlue);
    image.Release();
    EXPECT_TRUE(image.IsEmpty());
}

TEST(LGuiImage, SetFromImageBufferConvertsOrEmpties)
{
    LImageBuffer buffer(LImageFormat(kLPFB8G8R8, 3, 2), true);
    ASSERT_TRUE(buffer.IsValid());
    buffer.ClearBlackTransparent();
    // Bytes run blue, green, red, so offset 2 is the red of a row's first pixel. Rows are stepped
    // by GetWidthBytes, as a row may be longer than its 9 bytes of pixels.
    buffer.GetData()[buffer.GetWidthBytes() + 2] = 0xFF;  // row 1: red
    LGuiImage image;
    ASSERT_TRUE(image.SetFromImageBuffer(buffer, false));
    int w = 0, h = 0;
    image.GetSize(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // The format has no alpha, so cleared pixels come out as opaque black.
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 0, 0), 0xFF000000u);
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 0, 1), kRed);
    // A format without a conversion leaves it empty.
    LImageBuffer indexed(LImageFormat(kLPFI8, 3, 2), true);
    EXPECT_FALSE(image.SetFromImageBuffer(indexed, false));
    // A failed conversion drops the earlier picture, unlike CreateFromCGImage with null, which
    // keeps it.
    EXPECT_TRUE(image.IsEmpty());
}

TEST(LPaintSurfaceImages, ImageBuffersAreDrawnUpright)
{
    LImagePainter painter(nullptr);
    painter.CreateContext(16, 16);
    LPaintContext& ctx = painter.GetPaintContext();
    // Straight alpha: top row red, bottom row blue at half opacity.
    LImageBuffer buffer(LImageFormat(kLPFB8G8R8A8, 2, 2), true);
    unsigned char* d = buffer.GetData();
    // Each pixel is blue, green, red, alpha, with the colour not yet multiplied by alpha.
    const unsigned char rows[2][8] = {{0, 0, 255, 255, 0, 0, 255, 255},
                                      {255, 0, 0, 128, 255, 0, 0, 128}};
    std::memcpy(d, rows[0], 8);
    std::memcpy(d + buffer.GetWidthBytes(), rows[1], 8);
    LPaintSurface::DrawImageNoTransform(ctx, buffer, 3, 2);
    EXPECT_EQ(PGCBitmapContextGetPixel(ctx.graphicsContext, 3, 2), kRed);
    // Drawing multiplies by alpha: blue 255 at alpha 128 is stored as 128, hence 0x80 in both the
    // alpha and the blue byte.
    EXPECT_EQ(PGCBitmapContextGetPixel(ctx.graphicsContext, 4, 3), 0x80000080u);
    EXPECT_EQ(PGCBitmapContextGetPixel(ctx.graphicsContext, 3, 4), kClear);

    LPaintSurface::DrawImage(ctx, buffer, 8, 8, 4, 4, 0.5f, LImageInterpolationMode(4));
    EXPECT_NEAR(static_cast<int>(PGCBitmapContextGetPixel(ctx.graphicsContext, 8, 8) >> 24), 128, 1);
    // The opacity of one call must not carry over to later drawing, neither in the paint context
    // nor in the graphics context under it.
    EXPECT_EQ(ctx.alpha, 1.0f);
    EXPECT_EQ(PGCGetAlpha(ctx.graphicsContext), 1.0);

    // Buffers without pixels, or of a format without a conversion, draw
    // nothing.
    PImage* before = painter.CreateImage();
    LPaintSurface::DrawImageNoTransform(ctx, LImageBuffer(), 0, 0);
    LImageBuffer indexed(LImageFormat(kLPFI8, 4, 4), true);
    LPaintSurface::DrawImageNoTransform(ctx, indexed, 0, 0);
    PImage* after = painter.CreateImage();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(PImageGetPixel(after, x, y), PImageGetPixel(before, x, y));
    PImageRelease(before);
    PImageRelease(after);
}

TEST_F(LGuiBitmapEnabledDisabledResources, LoadsOnceUntilInvalidated)
{
    Write("png", "60", 0xFFFF0000, 3, 3);
    LGuiBitmapEnabledDisabled bitmap;
    ASSERT_TRUE(bitmap.LoadFromResource(60));
    PImage* normal = bitmap.GetNormal().GetImage();
    EXPECT_EQ(bitmap.GetEnabledImage(), normal);
    // One picture, two references: the enabled image is the normal one and not a copy.
    EXPECT_EQ(normal->GetRetainCount(), 2);
    // Disabled: grey 0.3 x red at half opacity; pressed: darker, opaque.
    const uint32_t disabled = PImageGetPixel(bitmap.GetDisabled().GetImage(), 1, 1);
    EXPECT_NEAR(static_cast<int>(disabled >> 24), 128, 1);
    // The stored value is already multiplied by alpha, so the grey of 76.5 appears as about 38.
    EXPECT_NEAR(static_cast<int>((disabled >> 16) & 0xFF), 38, 1);  // 0.3 x 255 x 0.5
    EXPECT_EQ((disabled >> 16) & 0xFF, disabled & 0xFF);
    const uint32_t down = PImageGetPixel(bitmap.GetDown().GetImage(), 1, 1);
    EXPECT_EQ(down >> 24, 0xFFu);
    EXPECT_LT((down >> 16) & 0xFF, 200u);

    // Loaded: the file is not read again.
    Write("png", "60", kBlue, 3, 3);
    ASSERT_TRUE(bitmap.LoadFromResource(60));
    // The same pointer although the file is now blue: the load succeeded from what was held. After
    // Invalidate this pointer must not be followed.
    EXPECT_EQ(bitmap.GetNormal().GetImage(), normal);
    bitmap.Invalidate();
    EXPECT_EQ(bitmap.GetNormal().GetImage(), nullptr);
    EXPECT_EQ(bitmap.GetEnabledImage(), nullptr);
    EXPECT_EQ(bitmap.GetDisabled().GetImage(), nullptr);
    ASSERT_TRUE(bitmap.LoadFromResource(60));
    EXPECT_EQ(PImageGetPixel(bitmap.GetNormal().GetImage(), 0, 0), kBlue);
    // Emptied first, so the failing load starts with no earlier looks that could be mistaken for
    // its result.
    bitmap.Invalidate();
    EXPECT_FALSE(bitmap.LoadFromResource(61));
    EXPECT_EQ(bitmap.GetDown().GetImage(), nullptr);
}

TEST(LBitmapVariationHelper, FiltersByTheSystemVersion)
{
    const struct {
        unsigned char major, minor;
        // The matrix is used from 10.15 on. The major number decides first: 11.0 qualifies despite
        // its low minor, and 9.20 does not despite its high one.
        bool matrix;
    } versions[] = {{10, 14, false}, {10, 15, true}, {11, 0, true}, {9, 20, false}, {15, 0, true}};
    for (const auto& v : versions)
        EXPECT_EQ(LBitmapVariationHelper::UsesColorMatrix(v.major, v.minor), v.matrix)
            << int(v.major) << "." << int(v.minor);

    // Colour controls: saturation 0 leaves the luminance grey, contrast 1
    // and brightness 0 change nothing else; transparent pixels stay so.
    const uint32_t pixels[2] = {kGreen, 0};
    PImage* source = PImageCreateWithPixels(2, 1, pixels, 8);
    // The arguments after the source are saturation, brightness and contrast.
    PImage* grey = LBitmapVariationHelper::ApplyColorControls(source, 0, 0, 1);
    const uint32_t g = PImageGetPixel(grey, 0, 0);
    EXPECT_NEAR(static_cast<int>((g >> 16) & 0xFF), 182, 1);  // 0.7154 x 255
    EXPECT_EQ((g >> 16) & 0xFF, g & 0xFF);
    // A clear pixel must not turn into opaque black or grey.
    EXPECT_EQ(PImageGetPixel(grey, 1, 0), 0u);
    PImage* same = LBitmapVariationHelper::ApplyColorControls(source, 1, 0, 1);
    EXPECT_EQ(PImageGetPixel(same, 0, 0), kGreen);
    EXPECT_EQ(LBitmapVariationHelper::ApplyColorControls(nullptr, 1, 0, 1), nullptr);
    EXPECT_EQ(LBitmapVariationHelper::ApplyGreyedTransparencyFilter(nullptr, 1, 1, 1, 1), nullptr);
    // Without a source the variations are empty.
    LGuiImage target;
    // The target is filled beforehand, so its emptiness afterwards is the helper's doing.
    target.AssignAndRetain(source);
    LBitmapVariationHelper(0, 0, nullptr).CreateVariationDisabled(target);
    EXPECT_TRUE(target.IsEmpty());
    // Filtered pictures belong to the caller, even the one whose pixels came out unchanged.
    PImageRelease(grey);
    PImageRelease(same);
    PImageRelease(source);
}

}  // namespace
