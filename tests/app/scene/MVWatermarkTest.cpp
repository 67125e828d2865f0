/*
 * Checks how a page's watermark, a text and an image with their settings, is turned into painter
 * calls. Tests fill in an option, write image files to a scratch folder, draw onto a recording
 * painter and compare the records, the text formats and the image sizes. Drawing an image loads it
 * on first use into the option's cached image, already faded to the chosen opacity, and setting
 * the path drops that cache. The last test goes through the page node, which decides whether the
 * watermark is drawn at all.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVWatermark.h"
#include "library/core/LStream.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageSave.h"
#include "platform/drawing/PImage.h"
#include "tests/support/RecordingPainter.h"
#include "tests/support/ScratchHome.h"

namespace {

using testsupport::RecordingPainter;

// An A4 page in millimetres. It is taller than wide, so shares of the width and of the height give
// different numbers.
constexpr float kW = 210;
constexpr float kH = 297;

// Also keeps the text formats and the size of each drawn image.
struct MVWatermarkTestPainter : RecordingPainter {
    using RecordingPainter::RecordingPainter;
    // The record holds colour, text and box but not the format, so alignment, wrapping and
    // trimming are kept here. The call is then forwarded, which keeps the order of the records
    // intact.
    void DrawText(const LGuiColorAlpha& colour, const char* text, const LDrawTextFormat& format,
                  const LBoundingBox2T<float>& box) override
    {
        formats.push_back(format);
        RecordingPainter::DrawText(colour, text, format, box);
    }
    void DrawImage(const LImageBuffer& image, float x, float y, float width, float height) override
    {
        // The record gives the box on the page; the pixel size of the picture is known only here.
        imageSizes.push_back({image.GetWidthPixels(), image.GetHeightPixels()});
        RecordingPainter::DrawImage(image, x, y, width, height);
    }
    std::vector<LDrawTextFormat> formats;
    std::vector<std::pair<int, int>> imageSizes;
};

// A w x h PNG of one premultiplied colour, its first pixel replaced by
// `first` when given.
bool WritePNG(const std::string& path, int w, int h, uint32_t colour, uint32_t first = 0)
{
    // The width is widened before the multiplication, so the count is not computed in int. A first
    // of 0 means no replacement, so a fully transparent black first pixel cannot be asked for.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, colour);
    if (first)
        pixels[0] = first;
    // The last argument is the length of a row in bytes, four for each pixel with no padding.
    PImage* image = PImageCreateWithPixels(w, h, pixels.data(), static_cast<uint64_t>(w) * 4);
    const bool ok = image && PImageWritePNGFile(image, path.c_str());
    PImageRelease(image);
    return ok;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // An empty vector is a valid request for an empty file; fwrite is skipped then, as data() may
    // be null.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first in the condition so that the file is closed even when the write failed.
    // Its result counts too, because buffered bytes may only reach the disk at that point.
    return std::fclose(f) == 0 && ok;
}

// The CRC-32 that PNG chunks carry, computed bit by bit with the reflected polynomial, starting
// from all ones and inverted at the end. The built headers need correct sums, or a decoder could
// reject them for the sum and not get as far as the claimed size.
uint32_t Crc32(const unsigned char* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// PNG stores its numbers with the highest byte first: 13 is written as 00 00 00 0D.
void PutBE32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<unsigned char>(v >> s));
}

// A well-formed PNG header claiming w x h pixels with no image data.
std::vector<unsigned char> ClaimingPNG(uint32_t w, uint32_t h)
{
    // The fixed eight-byte signature that starts a PNG.
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The chunk type is kept together with the data because the checksum covers both.
    std::vector<unsigned char> chunk = {'I', 'H', 'D', 'R'};
    PutBE32(chunk, w);
    PutBE32(chunk, h);
    // Eight bits a channel, colour type 6 (red, green, blue, alpha), then the standard compression
    // and filter methods and no interlacing.
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    // The length counts the data alone: 4 + 4 for the size and 5 settings make 13, without the
    // four letters of the type.
    PutBE32(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    PutBE32(out, Crc32(chunk.data(), chunk.size()));
    const unsigned char end[] = {'I', 'E', 'N', 'D'};
    // The end chunk has no data, so its length is 0 and its checksum covers just the type.
    PutBE32(out, 0);
    out.insert(out.end(), end, end + 4);
    PutBE32(out, Crc32(end, 4));
    return out;
}

void SetText(MVWatermarkOption& option, const char* text)
{
    // Cuts a long text to the field and terminates it. The text goes in as an argument, so a
    // percent sign in it is not taken as a format.
    std::snprintf(option.szText, sizeof option.szText, "%s", text);
}

// A page matrix that is not the identity, so that resets show which one.
LMatrix<float> PageMatrix()
{
    // Maps (x, y) to (2x + 30, 2y + 40): the page's corner (210, 297) lands at (450, 634). The
    // shift is written straight into the matrix after the scaling, so it is not scaled itself.
    LMatrix<float> m;
    m.Scale(2, 2);
    m.m[12] = 30;
    m.m[13] = 40;
    return m;
}

// gtest makes a new fixture object for each test, so each one starts with its own scratch folder
// object.
class MVWatermarkTest : public ::testing::Test {
protected:
    std::string Image(const char* name, int w, int h, uint32_t colour = 0xFF336699u, uint32_t first = 0)
    {
        const std::string path = m_folder / name;
        // An EXPECT and not an ASSERT: a fatal assertion returns from the function without a
        // value, which does not compile in one that returns a string.
        EXPECT_TRUE(WritePNG(path, w, h, colour, first));
        return path;
    }
    testsupport::ScratchFolder m_folder{"MVWatermark"};
};

// Fixes the defaults that other tests lean on: black text at 10 % opacity, an image at 10 % size,
// both centred, and nothing shown until a flag is set.
TEST_F(MVWatermarkTest, NewOptionDrawsNothing)
{
    const MVWatermarkOption option;
    EXPECT_EQ(option.textHorizontalAlignment, 1);
    EXPECT_EQ(option.textVerticalAlignment, 1);
    EXPECT_EQ(option.textOpacity, 10);
    EXPECT_EQ(option.imageOpacity, 10);
    EXPECT_EQ(option.imageSize, 10);
    EXPECT_FALSE(option.bShowInEditor);
    EXPECT_EQ(option.font.size, 10.0f);

    // Both flags off draws nothing, even with a text and an image set.
    MVWatermarkOption filled;
    SetText(filled, "DRAFT");
    filled.SetWatermarkImagePath(Image("a.png", 4, 4).c_str());
    // The argument tells the painter whether it stands for output, such as print, or for the
    // screen. MVDrawCustomWaterMark is tried as output here, and the page node's test at the end
    // compares the two.
    MVWatermarkTestPainter painter(true);
    MVDrawCustomWaterMark(painter, PageMatrix(), kW, kH, filled);
    EXPECT_TRUE(painter.records.empty());
}

// Each row sets the alignments, opacity and direction and lists the format and alpha they should
// give. Alignment 0, 1 and 2 mean left, centre, right and top, centre, bottom.
TEST_F(MVWatermarkTest, TextFillsThePageByItsAlignmentsAndOpacity)
{
    struct Case {
        int32_t h, v, opacity;
        bool diagonal;
        LAlignmentX x;
        LAlignmentY y;
        int alpha;
    };
    // The alpha is the percentage of 255, cut and not rounded: 10 % is 25.5 and gives 25, 50 % is
    // 127.5 and gives 127. Above 100 the result stays 255 and below 0 it stays 0; the largest int
    // is there to catch a multiplication done before the clamping.
    const Case cases[] = {
        {0, 0, 10, false, kAlignmentXLeft, kAlignmentYTop, 25},
        {1, 1, 50, false, kAlignmentXCenter, kAlignmentYCenter, 127},
        {2, 2, 100, false, kAlignmentXRight, kAlignmentYBottom, 255},
        // Diagonal text is always centred along the band.
        {2, 0, 10, true, kAlignmentXCenter, kAlignmentYTop, 25},
        // Settings read from a file may be out of range: clamped, never wrapped.
        {0, 2, 150, false, kAlignmentXLeft, kAlignmentYBottom, 255},
        {0, 2, -5, false, kAlignmentXLeft, kAlignmentYBottom, 0},
        {0, 2, 2147483647, false, kAlignmentXLeft, kAlignmentYBottom, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.v) + " " + std::to_string(c.opacity));
        MVWatermarkOption option;
        option.bShowText = true;
        SetText(option, "DRAFT");
        // The channels have 16 bits and the record shows their upper bytes, so this colour appears
        // as 123456.
        option.color = LGuiColor{0x1200, 0x3400, 0x5600};
        option.textHorizontalAlignment = c.h;
        option.textVerticalAlignment = c.v;
        option.textOpacity = c.opacity;
        option.bDiagonal = c.diagonal;
        MVWatermarkTestPainter painter(true);
        MVDrawCustomWaterMark(painter, PageMatrix(), kW, kH, option);
        ASSERT_EQ(painter.formats.size(), 1u);
        EXPECT_EQ(painter.formats[0].alignmentX, c.x);
        EXPECT_EQ(painter.formats[0].alignmentY, c.y);
        EXPECT_EQ(painter.formats[0].wrapping, kTextWrappingWrap);
        EXPECT_EQ(painter.formats[0].trimming, kTextTrimmingNone);
        char colour[16];
        std::snprintf(colour, sizeof colour, "#123456%02x", c.alpha);
        const std::vector<std::string> texts = painter.With("DrawText");
        ASSERT_EQ(texts.size(), 1u);
        // rfind with position 0 can only match at the very start, so this compares the beginning
        // of the record and leaves the box open.
        EXPECT_EQ(texts[0].rfind(std::string("DrawText ") + colour + " \"DRAFT\"", 0), 0u) << texts[0];
        // A diagonal text has a second transform and a box along the diagonal, so its full records
        // are left to the next test. The straight text uses the whole page as its box and leaves
        // the placing to the alignments.
        if (!c.diagonal) {
            const std::vector<std::string> expected = {
                "TransformReset " + RecordingPainter::Matrix(PageMatrix()),
                "SetFont",
                std::string("DrawText ") + colour + " \"DRAFT\" 0 0 210 297",
            };
            EXPECT_EQ(painter.records, expected);
        }
    }
}

// Checks the rotation by where its ends land, not by its matrix entries, so it holds however the
// matrix is put together.
TEST_F(MVWatermarkTest, DiagonalTextRunsFromBottomLeftToTopRight)
{
    MVWatermarkOption option;
    option.bShowText = true;
    option.bDiagonal = true;
    SetText(option, "COPY");
    MVWatermarkTestPainter painter(true);
    const LMatrix<float> page = PageMatrix();
    MVDrawCustomWaterMark(painter, page, kW, kH, option);

    const std::vector<std::string> resets = painter.With("TransformReset");
    // One reset to the page matrix, then one to the rotated matrix for the band; the last one is
    // what the text is drawn under.
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_EQ(resets[0], "TransformReset " + RecordingPainter::Matrix(page));
    const LMatrix<float>& m = painter.lastReset;
    // The band's start is the page's bottom-left corner, its end at the
    // diagonal's length the top-right corner, in the page matrix's space.
    const float length = std::sqrt(kW * kW + kH * kH);
    EXPECT_NEAR(length, 363.7f, 0.05f);
    // With this page matrix the corners are easy to follow: bottom left (0, 297) becomes (30, 634)
    // and top right (210, 0) becomes (450, 40).
    const LPointTemplate<float> start = m.TransformPoint(0, 0);
    const LPointTemplate<float> end = m.TransformPoint(length, 0);
    const LPointTemplate<float> bottomLeft = page.TransformPoint(0, kH);
    const LPointTemplate<float> topRight = page.TransformPoint(kW, 0);
    EXPECT_NEAR(start.x, bottomLeft.x, 1e-3);
    EXPECT_NEAR(start.y, bottomLeft.y, 1e-3);
    // A looser limit than at the start, because float errors in the rotation grow along the 363.7
    // units of the band.
    EXPECT_NEAR(end.x, topRight.x, 1e-2);
    EXPECT_NEAR(end.y, topRight.y, 1e-2);
    // Rising to the right on the y-down page: about -54.7 degrees.
    EXPECT_NEAR(std::atan2(m.m[1], m.m[0]) * 180 / M_PI, -54.74, 0.01);

    const MVStringSize size = MVMeasureStringFloat("COPY", option.font, true, true);
    ASSERT_GT(size.height, 0);
    const std::vector<std::string> texts = painter.With("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    // The band is as long as the diagonal and as high as the measured text, half of it on either
    // side of the line between the corners. The alpha 19 is hexadecimal for 25, the default 10 %.
    EXPECT_EQ(texts[0], "DrawText #00000019 \"COPY\" " +
                            RecordingPainter::Nums({0, -size.height / 2, length, size.height / 2}));
}

// The transform is still set, but the text function stops before it sets a font, and reports with
// false that it drew nothing.
TEST_F(MVWatermarkTest, EmptyTextResetsAndDrawsNothing)
{
    for (bool diagonal : {false, true}) {
        MVWatermarkOption option;
        option.bShowText = true;
        option.bDiagonal = diagonal;
        MVWatermarkTestPainter painter(true);
        MVDrawCustomWaterMark(painter, PageMatrix(), kW, kH, option);
        EXPECT_FALSE(painter.With("TransformReset").empty());
        EXPECT_TRUE(painter.With("DrawText").empty());
        EXPECT_TRUE(painter.With("SetFont").empty());
        EXPECT_FALSE(DrawWatermarkText(painter, {0, 0, kW, kH}, option));
    }
}

// The image keeps its proportions. Its longer side is given the percentage of the page's matching
// side, and the alignments place the resulting box.
TEST_F(MVWatermarkTest, ImageSizeAndPlacement)
{
    struct Case {
        int w, h;
        int32_t size, hMode, vMode;
        float x, y, width, height;
    };
    // For 400 x 200 at 10 %: the width is 210 x 0.1 = 21 and the height 21 x 200 / 400 = 10.5, so
    // at the bottom right it starts at (189, 286.5). For 100 x 400: the height is 297 x 0.1 = 29.7
    // and the width a quarter of that, 7.425.
    const Case cases[] = {
        // A wide image takes its share of the page's width.
        {400, 200, 10, 2, 2, 210 - 21.0f, 297 - 10.5f, 21.0f, 10.5f},
        {400, 200, 10, 1, 1, (210 - 21.0f) / 2, (297 - 10.5f) / 2, 21.0f, 10.5f},
        {400, 200, 10, 0, 0, 0, 0, 21.0f, 10.5f},
        // Unknown placements count as 0.
        {400, 200, 10, 7, -1, 0, 0, 21.0f, 10.5f},
        // A tall one its share of the page's height.
        {100, 400, 10, 2, 0, 210 - 29.7f * 0.25f, 0, 29.7f * 0.25f, 29.7f},
        {400, 200, 100, 0, 0, 0, 0, 210, 105},
        // Out of range: clamped to the whole page.
        {400, 200, 1000, 0, 0, 0, 0, 210, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " size " + std::to_string(c.size));
        MVWatermarkOption option;
        option.bShowImage = true;
        option.imageSize = c.size;
        option.imageHorizontalAlignment = c.hMode;
        option.imageVerticalAlignment = c.vMode;
        // The same file name is written anew for each row. That works because each row also has a
        // new option, whose cache is empty, so the new picture is read.
        option.SetWatermarkImagePath(Image("i.png", c.w, c.h).c_str());
        MVWatermarkTestPainter painter(true);
        MVDrawCustomWaterMark(painter, PageMatrix(), kW, kH, option);
        const std::vector<std::string> expected = {
            "TransformReset " + RecordingPainter::Matrix(PageMatrix()),
            "DrawImage " + RecordingPainter::Nums({c.x, c.y, c.width, c.height}),
        };
        EXPECT_EQ(painter.records, expected);
        ASSERT_EQ(painter.imageSizes.size(), 1u);
        // The picture is handed over at its own pixel size; only the box on the page follows the
        // size setting.
        EXPECT_EQ(painter.imageSizes[0], std::make_pair(c.w, c.h));
    }
}

// The image comes first so that the text lies on top of it. Each part begins with its own reset to
// the page matrix, so neither depends on the transform the other left behind.
TEST_F(MVWatermarkTest, ImageUnderTextEachFromThePageMatrix)
{
    MVWatermarkOption option;
    option.bShowImage = true;
    option.bShowText = true;
    SetText(option, "DRAFT");
    option.SetWatermarkImagePath(Image("i.png", 400, 200).c_str());
    MVWatermarkTestPainter painter(true);
    MVDrawCustomWaterMark(painter, PageMatrix(), kW, kH, option);
    const std::string reset = "TransformReset " + RecordingPainter::Matrix(PageMatrix());
    // Reset, image, reset, font, text; the font at index 3 is the one not checked.
    ASSERT_EQ(painter.records.size(), 5u);
    EXPECT_EQ(painter.records[0], reset);
    EXPECT_EQ(painter.records[1].rfind("DrawImage", 0), 0u);
    EXPECT_EQ(painter.records[2], reset);
    EXPECT_EQ(painter.records[4].rfind("DrawText", 0), 0u);
}

TEST_F(MVWatermarkTest, ImageOpacityFadesTheCachedImage)
{
    // First pixel half transparent, the rest opaque.
    const std::string path = Image("o.png", 8, 4, 0xFF336699u, 0xC8000000u);
    struct Case {
        int32_t opacity;
        int firstAlpha, otherAlpha;
    };
    // (a x b x 257 + 257) >> 16 is a x b / 255 rounded down, in integers. The first pixel's alpha
    // is 200, so at 50 % it becomes 200 x 127 / 255 = 99 and at 10 % 19; the opaque pixels become
    // 127 and 25.
    const Case cases[] = {
        {50, (200 * 127 * 257 + 257) >> 16, (255 * 127 * 257 + 257) >> 16},
        {10, (200 * 25 * 257 + 257) >> 16, (255 * 25 * 257 + 257) >> 16},
        // Full opacity drops the alpha channel altogether.
        {100, 255, 255},
        {300, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        MVWatermarkOption option;
        option.bShowImage = true;
        option.imageOpacity = c.opacity;
        option.SetWatermarkImagePath(path.c_str());
        MVWatermarkTestPainter painter(true);
        // Called directly, without the flag being looked at by the function that draws the whole
        // watermark, to get the result of the image part alone.
        EXPECT_TRUE(option.DrawWatermarkImage(painter, kW, kH));
        const LImageBuffer& image = option.cachedImage;
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image.GetPixelFormat(), kLPFB8G8R8A8);
        // Four bytes a pixel with the alpha last: byte 3 belongs to the first pixel and byte 7 to
        // the second.
        EXPECT_EQ(image.GetData()[3], c.firstAlpha);
        EXPECT_EQ(image.GetData()[4 + 3], c.otherAlpha);
        // Colour bytes blue, green, red, straight.
        EXPECT_EQ(image.GetData()[4], 0x99);
        // The colour bytes are the same at each opacity: the pixels are not premultiplied, so
        // fading changes the alpha and leaves the colour alone.
        EXPECT_EQ(image.GetData()[5], 0x66);
        EXPECT_EQ(image.GetData()[6], 0x33);
    }

    // Opacity 0 (or below) draws nothing and loads nothing.
    for (int32_t opacity : {0, -20}) {
        MVWatermarkOption option;
        option.bShowImage = true;
        option.imageOpacity = opacity;
        option.SetWatermarkImagePath(path.c_str());
        MVWatermarkTestPainter painter(true);
        // Nothing would be visible, so the function returns before it opens the file and the cache
        // stays empty.
        EXPECT_FALSE(option.DrawWatermarkImage(painter, kW, kH));
        EXPECT_TRUE(painter.records.empty());
        EXPECT_FALSE(option.cachedImage.IsValid());
    }
}

// The formats of the library's own decoders, which the image panel offers
// too: a TGA with alpha and a 24-bit BMP come in as straight B8G8R8A8; a
// cut one draws nothing.
TEST_F(MVWatermarkTest, ImagesOfTheLibrarysOwnFormatsLoad)
{
    LImageBuffer source;
    // Six by three pixels, a size small enough to write out and not square, so swapped sides would
    // be noticed.
    ASSERT_TRUE(source.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, 6, 3)));
    std::vector<LPixelColour> pixels(18, 0xFF336699u);
    pixels[0] = 0x80102030u;
    LImageIterator(source, kLImageScanTopDown).Set(pixels.data(), 18);
    // Codec 32 writes the TGA and 0 the BMP, as the file names below show.
    for (LImageCodecID codec : {32, 0}) {
        SCOPED_TRACE(codec);
        LSizedArray<unsigned char> bytes;
        LOutputStreamByteArray stream(bytes);
        // The job holds only pointers to the source image and the stream, so both have to live
        // until Process is done. The encoded file ends up in bytes.
        LProcessImageSave<LOutputStreamByteArray> job;
        job.image = &source;
        job.codec = LImageCodec(codec);
        job.stream = &stream;
        LProcessInterfaceVoid quiet;
        ASSERT_EQ(Process(quiet, job), LProcessResultDone);
        const std::string path = m_folder / (codec == 32 ? "w.tga" : "w.bmp");
        ASSERT_TRUE(WriteBytes(path, std::vector<unsigned char>(bytes.Get(), bytes.Get() + bytes.GetSize())));
        MVWatermarkOption option;
        option.bShowImage = true;
        option.imageOpacity = 50;
        option.SetWatermarkImagePath(path.c_str());
        MVWatermarkTestPainter painter(true);
        EXPECT_TRUE(option.DrawWatermarkImage(painter, kW, kH));
        // The draw was recorded with the full 6 x 3 pixels, so the size in the file was read
        // correctly.
        ASSERT_EQ(painter.imageSizes, (std::vector<std::pair<int, int>>{{6, 3}}));
        const LImageBuffer& image = option.cachedImage;
        ASSERT_EQ(image.GetPixelFormat(), kLPFB8G8R8A8);
        EXPECT_EQ(image.GetData()[4], 0x99);
        EXPECT_EQ(image.GetData()[5], 0x66);
        EXPECT_EQ(image.GetData()[6], 0x33);
        // The second pixel is used because it is opaque in both files. The first one had an alpha
        // of its own, which a 24-bit BMP cannot store.
        EXPECT_EQ(image.GetData()[4 + 3], (255 * 127 * 257 + 257) >> 16);

        const std::string cut = m_folder / (codec == 32 ? "cut.tga" : "cut.bmp");
        // Just one byte short: the decoder has to refuse an image whose last row is incomplete,
        // and not show what it has read so far.
        ASSERT_TRUE(WriteBytes(cut, std::vector<unsigned char>(bytes.Get(), bytes.Get() + bytes.GetSize() - 1)));
        MVWatermarkOption broken;
        broken.bShowImage = true;
        broken.imageOpacity = 50;
        broken.SetWatermarkImagePath(cut.c_str());
        MVWatermarkTestPainter nothing(true);
        EXPECT_FALSE(broken.DrawWatermarkImage(nothing, kW, kH));
        EXPECT_TRUE(nothing.imageSizes.empty());
    }
}

// An SVG document is drawn into the watermark's box (twice its size in page
// units, 21 x 29.7 at 10 %): a 12 x 8 document with an orange square in its
// left half gives a 42 x 28 picture, whatever size it declares; a document
// that does not parse draws nothing.
TEST_F(MVWatermarkTest, AnSVGDocumentLoadsAsItsPicture)
{
    const std::string path = m_folder / "w.svg";
    const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"8\">"
                             "<rect x=\"0\" y=\"0\" width=\"6\" height=\"8\" fill=\"#ff8000\"/></svg>";
    ASSERT_TRUE(WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
    MVWatermarkOption option;
    option.bShowImage = true;
    option.imageOpacity = 100;
    option.SetWatermarkImagePath(path.c_str());
    MVWatermarkTestPainter painter(true);
    // At full opacity the colours can be compared exactly, without any fading in between.
    EXPECT_TRUE(option.DrawWatermarkImage(painter, kW, kH));
    // The width is the longer side: 10 % of 210 is 21, doubled to 42 pixels, and the height
    // follows as 42 x 8 / 12 = 28.
    ASSERT_EQ(painter.imageSizes, (std::vector<std::pair<int, int>>{{42, 28}}));
    const LImageBuffer& image = option.cachedImage;
    ASSERT_EQ(image.GetPixelFormat(), kLPFB8G8R8A8);
    // Row 4, pixel 2. The square fills the left half, pixels 0 to 20, so this one is well away
    // from its edges, where colours could be blended. The bytes are blue 00, green 80, red FF and
    // alpha FF.
    const unsigned char* inside = image.GetData() + image.GetWidthBytes() * 4 + 4 * 2;
    EXPECT_EQ(inside[0], 0x00);
    EXPECT_EQ(inside[1], 0x80);
    EXPECT_EQ(inside[2], 0xFF);
    EXPECT_EQ(inside[3], 0xFF);
    // Right of the square the picture's own background.
    const unsigned char* outside = image.GetData() + image.GetWidthBytes() * 4 + 4 * 30;
    EXPECT_NE(outside[1], 0x80);

    // Compressed, the same picture; cut short, nothing.
    const std::string packed = m_folder / "w.svgz";
    const std::string cut = m_folder / "cut.svgz";
    // Uses the system's gzip and head, so the test needs a Unix shell. The && makes the cut file
    // depend on the packed one, and a result of 0 means both were written.
    ASSERT_EQ(std::system(("gzip -c '" + path + "' > '" + packed + "' && head -c 40 '" + packed + "' > '" + cut + "'")
                              .c_str()),
              0);
    MVWatermarkOption zipped;
    zipped.bShowImage = true;
    zipped.SetWatermarkImagePath(packed.c_str());
    MVWatermarkTestPainter unpacked(true);
    EXPECT_TRUE(zipped.DrawWatermarkImage(unpacked, kW, kH));
    // The size is the same although this option keeps the default opacity of 10: the pixel size
    // depends on the page and the size setting, not on the opacity.
    EXPECT_EQ(unpacked.imageSizes, (std::vector<std::pair<int, int>>{{42, 28}}));

    // 150 bytes declaring 100,000 x 100,000: the box's pixels, not the
    // render cap's.
    const std::string huge = m_folder / "huge.svg";
    const std::string large = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\">"
                              "<rect width=\"50000\" height=\"100000\" fill=\"#ff8000\"/></svg>";
    ASSERT_TRUE(WriteBytes(huge, std::vector<unsigned char>(large.begin(), large.end())));
    MVWatermarkOption declared;
    declared.bShowImage = true;
    declared.SetWatermarkImagePath(huge.c_str());
    MVWatermarkTestPainter square(true);
    EXPECT_TRUE(declared.DrawWatermarkImage(square, kW, kH));
    // A square document takes 21 units in both directions, so 42 x 42 pixels. Its declared size
    // sets only the proportions.
    EXPECT_EQ(square.imageSizes, (std::vector<std::pair<int, int>>{{42, 42}}));
    MVWatermarkOption shortened;
    shortened.bShowImage = true;
    shortened.SetWatermarkImagePath(cut.c_str());
    MVWatermarkTestPainter none2(true);
    EXPECT_FALSE(shortened.DrawWatermarkImage(none2, kW, kH));

    const std::string bad = m_folder / "bad.svg";
    // Ends in the middle of the opening tag, so there is no root element to draw.
    const std::string broken = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\"";
    ASSERT_TRUE(WriteBytes(bad, std::vector<unsigned char>(broken.begin(), broken.end())));
    MVWatermarkOption none;
    none.bShowImage = true;
    none.SetWatermarkImagePath(bad.c_str());
    MVWatermarkTestPainter nothing(true);
    EXPECT_FALSE(none.DrawWatermarkImage(nothing, kW, kH));
    EXPECT_TRUE(nothing.imageSizes.empty());
}

// The cache belongs to the option and lives until a path is set again. Files changed on disk are
// not noticed before that.
TEST_F(MVWatermarkTest, CacheKeptForLaterPagesAndDroppedWithThePath)
{
    const std::string path = Image("c.png", 40, 20);
    MVWatermarkOption option;
    option.bShowImage = true;
    option.SetWatermarkImagePath(path.c_str());
    MVWatermarkTestPainter first(true);
    ASSERT_TRUE(option.DrawWatermarkImage(first, kW, kH));
    // The file is read once: later pages draw from the cache.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    // The file has just been deleted, so this draw can succeed only from the cached image. Equal
    // records show that the placing does not need the file either.
    MVWatermarkTestPainter second(true);
    EXPECT_TRUE(option.DrawWatermarkImage(second, kW, kH));
    EXPECT_EQ(second.records, first.records);

    // Setting the same path again still drops the cache, so the next
    // drawing reads the file again (here: a new picture).
    ASSERT_TRUE(WritePNG(path, 10, 30, 0xFF000000u));
    // The argument is the option's own field, so source and destination are the same memory. The
    // setter must not clear the field before it has read the path from it.
    option.SetWatermarkImagePath(option.szImagePath);
    EXPECT_FALSE(option.cachedImage.IsValid());
    EXPECT_STREQ(option.szImagePath, path.c_str());
    MVWatermarkTestPainter third(true);
    EXPECT_TRUE(option.DrawWatermarkImage(third, kW, kH));
    ASSERT_EQ(third.imageSizes.size(), 1u);
    // The new picture's size, 10 x 30 in place of 40 x 20, proves that the file was read again.
    EXPECT_EQ(third.imageSizes[0], std::make_pair(10, 30));

    // The cast gives both list entries the same type, which the loop needs to deduce its list.
    // Null and the empty path both clear the field, and the path is set and drawn again in each
    // round so that there is a cache to drop.
    for (const char* cleared : {static_cast<const char*>(nullptr), ""}) {
        option.SetWatermarkImagePath(path.c_str());
        MVWatermarkTestPainter painter(true);
        ASSERT_TRUE(option.DrawWatermarkImage(painter, kW, kH));
        option.SetWatermarkImagePath(cleared);
        EXPECT_STREQ(option.szImagePath, "");
        EXPECT_FALSE(option.cachedImage.IsValid());
    }

    // A long path keeps its first 259 characters.
    const std::string longPath(300, 'p');
    option.SetWatermarkImagePath(longPath.c_str());
    // 259 characters and a terminator; the rest of the 300 is cut off without an error.
    EXPECT_EQ(std::string(option.szImagePath), longPath.substr(0, 259));
}

// Each path is one way for loading to fail. In all cases the image is left out, the cache stays
// invalid, and the text, which is drawn after the image, still appears.
TEST_F(MVWatermarkTest, BadImagesDrawNothingAndLeaveTheText)
{
    const std::string text = m_folder / "notes.txt";
    ASSERT_TRUE(WriteBytes(text, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}));
    const std::string empty = m_folder / "empty.png";
    ASSERT_TRUE(WriteBytes(empty, {}));
    // Claims far more pixels than the file holds, or than any image may have.
    const std::string claiming = m_folder / "claiming.png";
    // 400 million pixels would take 1.6 GB at four bytes each, while the file has no image data at
    // all.
    ASSERT_TRUE(WriteBytes(claiming, ClaimingPNG(20000, 20000)));
    const std::string huge = m_folder / "huge.png";
    // The largest signed 32-bit number on both sides, so the byte count does not fit into 32 bits
    // and has to be caught before memory is requested.
    ASSERT_TRUE(WriteBytes(huge, ClaimingPNG(0x7FFFFFFF, 0x7FFFFFFF)));
    const std::string zero = m_folder / "zero.png";
    ASSERT_TRUE(WriteBytes(zero, ClaimingPNG(0, 10)));
    std::vector<unsigned char> truncated = ClaimingPNG(4, 4);
    // 8 bytes of signature, 4 of length, 4 of type and 4 of width: the file stops right before the
    // height.
    truncated.resize(20);
    const std::string cut = m_folder / "cut.png";
    ASSERT_TRUE(WriteBytes(cut, truncated));
    // The list also has a path with no file and the scratch folder itself, which exists but is not
    // a regular file.
    const std::string paths[] = {
        m_folder / "missing.png", text, empty, claiming, huge, zero, cut, m_folder.Path(),
        // Opened as a file name only: no shell, no fetching.
        "http://localhost/image.png", "$(touch " + (m_folder / "ran") + ")",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        MVWatermarkOption option;
        option.bShowImage = true;
        option.bShowText = true;
        SetText(option, "DRAFT");
        option.SetWatermarkImagePath(path.c_str());
        MVWatermarkTestPainter painter(true);
        MVDrawCustomWaterMark(painter, PageMatrix(), kW, kH, option);
        EXPECT_TRUE(painter.With("DrawImage").empty());
        EXPECT_EQ(painter.With("DrawText").size(), 1u);
        EXPECT_FALSE(option.cachedImage.IsValid());
    }
    // The file would exist if the path with the touch command had been passed through a shell on
    // the way to being opened.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "ran"));
}

// Settings may hold numbers no panel would offer, and a page may have no usable size. Neither may
// lead to a draw with a senseless box.
TEST_F(MVWatermarkTest, OutOfRangeSettingsAndFieldsNeverOverrun)
{
    const std::string path = Image("r.png", 40, 20);
    // Sizes that leave nothing to draw, and pages without a size.
    struct Case {
        int32_t size;
        float width, height;
    };
    // NaN compares false with everything, so a test such as width <= 0 alone would let it through;
    // infinity is greater than 0 and needs its own check as well.
    const Case cases[] = {{0, kW, kH}, {-30, kW, kH}, {10, 0, 0}, {10, NAN, kH}, {10, kW, INFINITY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.width) + " " + std::to_string(c.height));
        MVWatermarkOption option;
        option.bShowImage = true;
        option.imageSize = c.size;
        option.SetWatermarkImagePath(path.c_str());
        MVWatermarkTestPainter painter(true);
        // Tried both directly, where the result tells that nothing was drawn, and through the
        // function for the whole watermark, where only the records can tell.
        EXPECT_FALSE(option.DrawWatermarkImage(painter, c.width, c.height));
        MVDrawCustomWaterMark(painter, PageMatrix(), c.width, c.height, option);
        EXPECT_TRUE(painter.With("DrawImage").empty());
    }

    // Fields a reader left unterminated are read up to their 259th byte.
    MVWatermarkOption option;
    option.bShowText = true;
    option.bShowImage = true;
    option.bDiagonal = true;
    // Fills the whole field, so there is no terminator anywhere in it. Diagonal text is chosen
    // because it is measured as well as drawn, and both have to stop in time.
    std::memset(option.szText, 'x', sizeof option.szText);
    std::memset(option.szImagePath, 'y', sizeof option.szImagePath);
    MVWatermarkTestPainter painter(true);
    MVDrawCustomWaterMark(painter, PageMatrix(), kW, kH, option);
    const std::vector<std::string> texts = painter.With("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    // The quotes on both sides make this exact: 259 characters, no more and no fewer.
    EXPECT_NE(texts[0].find("\"" + std::string(259, 'x') + "\""), std::string::npos);
    EXPECT_TRUE(painter.With("DrawImage").empty());
}

// The page node draws the watermark for output whenever it is set, but on the screen only if the
// option asks for it.
TEST_F(MVWatermarkTest, PageNodeDrawsItOnOutputAndOnScreenOnlyWhenAsked)
{
    MVScore score;
    score.pageWidth = 200;
    score.pageHeight = 280;
    score.watermark.bShowText = true;
    SetText(score.watermark, "DRAFT");
    MVPage page(&score);
    MVPageNode node(&page);
    // Differs from the score's 200 x 280 on purpose: the box in the expected record shows which of
    // the two sizes the watermark is laid out in.
    node.SetPageSize(210, 297);
    const std::string drawn = "DrawText #00000019 \"DRAFT\" 0 0 200 280";

    MVWatermarkTestPainter print(true);
    node.EvDraw(print, LMatrix<float>());
    ASSERT_FALSE(print.records.empty());
    // After the sheet, in the score's page size.
    EXPECT_EQ(print.records.back(), drawn);
    EXPECT_EQ(print.records[1].rfind("FillRect", 0), 0u);

    // False makes this painter stand for the screen, where the option's default keeps the
    // watermark away.
    MVWatermarkTestPainter screen(false);
    node.EvDraw(screen, LMatrix<float>());
    // Looks through the texts one by one, because the page may draw other texts on the screen;
    // only the watermark's must be missing.
    for (const std::string& r : screen.With("DrawText"))
        EXPECT_EQ(r.find("DRAFT"), std::string::npos) << r;

    // The same node is drawn again without any update, so the flag is read from the score at each
    // draw.
    score.watermark.bShowInEditor = true;
    MVWatermarkTestPainter asked(false);
    node.EvDraw(asked, LMatrix<float>());
    ASSERT_FALSE(asked.records.empty());
    EXPECT_EQ(asked.records.back(), drawn);
}

} // namespace
