/*
 * Checks how SVG documents become pixels, from single steps of the renderer up to whole files on
 * disk. The first tests call the render class directly for its scale, its rectangle outlines and
 * its brushes. The fixture tests send markup through LVectorImageLoadSVG and
 * LVectorImageSaveImageBuffer, then compare the raster with a PNG that rsvg-convert makes from the
 * same text. The last tests need no outside tool and pin down output sizes, return codes and
 * sample pixels. Mind the codes: loading a stream and saving a buffer give 0 on success, while
 * LVectorImageLoadSVGFile gives 32 on success and 0 on failure.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/core/LEncoders.h"
#include "library/core/LProcess.h"
#include "library/core/LStream.h"
#include "library/images/LSVGReader.h"
#include "library/images/LVectorImage.h"
#include "library/images/LVectorImageRender.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PImage.h"

namespace {

TEST(LVectorImageRender, ScaleMapsTheViewBoxAtItsAspectFactor)
{
    // Expected scales follow from fitting the document's size into the target and then spreading
    // the viewBox over the fitted size. Third row: min(400 / 200, 100 / 100) = 1, so the drawing
    // stays 200 x 100 and the 200 x 200 viewBox gets 200 / 200 = 1 across and 100 / 200 = 0.5
    // down. First two rows: the fit is 3, and 100 * 3 / 50 = 6 whatever the dpi. With an all-zero
    // viewBox the document's own size stands in, as in 240 / 120 = 2.
    const struct {
        float width, height;
        float viewBox[4];
        int targetWidth, targetHeight, dpi;
        float sx, sy;
    } cases[] = {
        {100, 100, {0, 0, 50, 50}, 300, 300, 96, 6, 6},
        {100, 100, {0, 0, 50, 50}, 300, 300, 300, 6, 6},
        {200, 100, {0, 0, 200, 200}, 400, 100, 96, 1, 0.5f},
        {120, 80, {0, 0, 0, 0}, 240, 160, 72, 2, 2},
        // Nothing to draw: the scale stays 1.
        {120, 80, {0, 0, -5, 10}, 240, 160, 96, 1, 1},
        {120, 80, {0, 0, 0, 0}, 0, 160, 96, 1, 1},
    };
    for (const auto& c : cases) {
        LVectorImage image;
        image.width = c.width;
        image.height = c.height;
        for (int i = 0; i < 4; ++i)
            image.viewBox[i] = c.viewBox[i];
        // 0.2645833 is 25.4 / 96, a pixel size of 96 to the inch. It stays fixed while the target
        // dpi varies, so the rows show that the dpi leaves the scale alone.
        image.millimetresPerPixelX = image.millimetresPerPixelY = 0.2645833f;
        LPaintContext context;
        LVectorImageRender<LPaintContext> render(image, context, c.targetWidth, c.targetHeight, c.dpi);
        EXPECT_NEAR(render.GetScaleX(), c.sx, 1e-4) << c.width << " " << c.targetWidth << " " << c.dpi;
        EXPECT_NEAR(render.GetScaleY(), c.sy, 1e-4) << c.width << " " << c.targetWidth << " " << c.dpi;
    }
}

// Builds the same 40 x 30 rectangle twice, first with its radii untouched and then with rx 5 and
// ry 10. The outline has to use 10 for both directions, so each corner is a circle's quarter and
// not an ellipse's.
TEST(LVectorImageRender, RoundedRectanglesTakeTheLargerRadius)
{
    LVectorImageRect rect;
    rect.x.value = 0;
    rect.y.value = 0;
    rect.width.value = 40;
    rect.height.value = 30;
    LGraphicsPath plain;
    LVectorImageRender<LPaintContext>::BuildRectPath(plain, rect);
    // A plain rectangle has no curves.
    for (const LGraphicsPathSegment* s = plain.GetFirstSegment(); s; s = s->next)
        EXPECT_NE(s->GetKind(), LGraphicsPathSegment::kBezier);
    rect.rx.value = 5;
    rect.ry.value = 10;
    LGraphicsPath rounded;
    LVectorImageRender<LPaintContext>::BuildRectPath(rounded, rect);
    // Rounding must not change the extent: the flattened outline still reaches the rectangle's
    // edges at 0, 40 and 30.
    const LBoundingBox2T<float> box = rounded.GetBoundsFlattened();
    EXPECT_NEAR(box.left, 0, 1e-3);
    EXPECT_NEAR(box.right, 40, 1e-3);
    EXPECT_NEAR(box.bottom, 30, 1e-3);
    // The corner arc of radius 10 passes through (10 - 10 cos 45, ...).
    const LCGPath* outline = rounded.GetCGPath();
    ASSERT_TRUE(outline);
    bool onCircle = true;
    for (uint64_t i = 0; i < outline->GetPointCount(); ++i) {
        const LPointTemplate<float> p = outline->GetPoints()[i];
        // Picks out the top left corner, whose arc is centred on (10, 10). Points on the straight
        // edges have a coordinate of 10 or more and are passed over.
        if (p.x < 10 && p.y < 10) {
            // Control points lie outside the arc; the arc's own points on it.
            const float d = std::hypot(p.x - 10, p.y - 10);
            // The upper bound of 11 also limits how long each curve may be. One cubic for the
            // whole quarter would have control points at about hypot(10, 5.52) = 11.4 and fail;
            // two pieces of 45 degrees put them at about 10.35.
            onCircle &= d >= 9.99f && d <= 10 * 1.1f;
        }
    }
    EXPECT_TRUE(onCircle);
}

// CreateBrush is static and hands back a heap object that the caller deletes. A paint left at its
// defaults gives a null pointer, so callers have to test the result before using it.
TEST(LVectorImageRender, BrushesFromPaints)
{
    LBrushInfo none;
    EXPECT_EQ(LVectorImageRender<LPaintContext>::CreateBrush(none, 0), nullptr);
    LBrushInfo solid;
    solid.type = 1;
    solid.colour = LGuiColorOpaque8(10, 20, 30);
    // Alpha is set after the colour is built opaque, and has to reach the brush unchanged for
    // translucent fills to work.
    solid.colour.alpha = 128;
    LGuiBrush* brush = LVectorImageRender<LPaintContext>::CreateBrush(solid, 0);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->GetKind(), LGuiBrushKindSolid);
    EXPECT_EQ(brush->GetColour().alpha, 128);
    delete brush;
    LBrushInfo linear;
    linear.type = 2;
    // Only the third gradient value is set, and it comes back below as endX.
    linear.gradient[2] = 100;
    linear.stopCount = 2;
    linear.stopOffsets[0] = 0.25f;
    linear.stopOffsets[1] = 0.5f;
    linear.stopColours[0] = LGuiColorOpaque8(255, 0, 0);
    linear.stopColours[1] = LGuiColorOpaque8(0, 0, 255);
    brush = LVectorImageRender<LPaintContext>::CreateBrush(linear, 0);
    ASSERT_TRUE(brush);
    // The cast is unchecked and relies on type 2 yielding a linear gradient brush.
    auto* gradient = static_cast<LGuiBrushGradientLinear*>(brush);
    // Padded with the end colours at 0 and 1.
    ASSERT_EQ(gradient->stopCount, 4u);
    EXPECT_EQ(gradient->stopPositions[0], 0);
    // Gradient stops carry 16 bits a channel, with the 8-bit level in the high byte: 255 becomes
    // 255 * 256 = 0xFF00. The given stops at 0.25 and 0.5 move inwards, so indexes 0 and 3 are the
    // added ends, red at the start and blue at the finish.
    EXPECT_EQ(gradient->stopColours[0].red, 0xFF00);
    EXPECT_EQ(gradient->stopPositions[3], 1);
    EXPECT_EQ(gradient->stopColours[3].blue, 0xFF00);
    EXPECT_EQ(gradient->endX, 100);
    delete brush;
}

// Renders of our own against rsvg-convert's of the same documents, both
// composed over white. A pixel counts as different when no pixel of the
// other picture within one pixel of it is within 40 levels in every
// channel: edges that both smooth, a little differently, pass; a shape
// missing, misplaced by more than a pixel, or in another colour does not.
// Glyphs are rasterised with other hinting by each, so text gets two
// pixels and 200 stray pixels (of about 3,000 inked); one word missing or
// a run one blank off shows as many more.
class LVectorImageRsvgTest : public ::testing::Test {
protected:
    // Skips the test where the reference renderer is absent; otherwise makes a fresh folder for
    // the test. mkdtemp writes the final name over the X's in place, so m_dir is set only after it
    // has succeeded.
    void SetUp() override
    {
        if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "rsvg-convert is not installed (tools/install-deps.sh test)";
        std::string pattern = "/tmp/svgrenderXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // TearDown also runs after a skip, when m_dir is still empty and there is nothing to
        // remove. Defining the environment variable, with whatever value, keeps the documents and
        // both sets of PNGs for looking at.
        if (!m_dir.empty() && !std::getenv("DUVEZIZ_KEEP_SVG_RENDERS"))
            std::system(("rm -rf " + m_dir).c_str());
    }

    // 0xRRGGBB over white.
    static std::vector<uint32_t> OverWhite(const std::vector<uint32_t>& premultiplied)
    {
        std::vector<uint32_t> out(premultiplied.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const uint32_t p = premultiplied[i];
            const uint32_t a = p >> 24;
            // Premultiplied colour over white is the channel plus the white showing through, 255 -
            // a. Half-transparent red 0x80800000 has a = 128, so red is 128 + 127 = 255 and the
            // others 0 + 127, giving 0xFF7F7F. The clamp keeps a channel larger than its alpha
            // from spilling into the next one.
            auto channel = [&](int shift) { return std::min(255u, ((p >> shift) & 0xFF) + (255 - a)); };
            out[i] = channel(16) << 16 | channel(8) << 8 | channel(0);
        }
        return out;
    }

    // Largest gap over the three colour channels, not their sum; bits 24 and up are ignored.
    // 0xFF0000 against 0xD70000 gives 255 - 215 = 40, which Unmatched still takes as a match.
    static int Difference(uint32_t a, uint32_t b)
    {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        return d;
    }

    // Pixels of a with no near match in b within slack pixels.
    static long Unmatched(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, int height,
                          int slack)
    {
        // Searches a square of 2 * slack + 1 pixels a side around each position, 9 pixels for
        // slack 1 and 25 for slack 2, and stops at the first match. Neighbours beyond the
        // picture's edge count as no match. The search runs one way only: ink that b has and a
        // lacks can go unnoticed, so Compare calls this in both directions.
        long count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool near = false;
                for (int dy = -slack; dy <= slack && !near; ++dy)
                    for (int dx = -slack; dx <= slack && !near; ++dx) {
                        const int u = x + dx, v = y + dy;
                        near = u >= 0 && v >= 0 && u < width && v < height &&
                               Difference(a[size_t(y) * width + x], b[size_t(v) * width + u]) <= 40;
                    }
                count += !near;
            }
        return count;
    }

    // slack: how far a matching pixel may be; allowed: how many pixels of
    // each picture may still find none.
    void Compare(const std::string& name, const std::string& svg, int width, int height, int slack = 1,
                 long allowed = 0)
    {
        SCOPED_TRACE(name);
        const std::string svgPath = m_dir + "/" + name + ".svg";
        const std::string referencePath = m_dir + "/" + name + "-rsvg.png";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before rsvg-convert opens it.
        std::ofstream(svgPath) << svg;
        const std::string command = "rsvg-convert -w " + std::to_string(width) + " -h " + std::to_string(height) +
                                    " -o " + referencePath + " " + svgPath + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        PImage* reference = PImageCreateFromPNGFile(referencePath.c_str());
        ASSERT_TRUE(reference);
        // The size is checked before the copy, because the pixel vector is allocated from the size
        // asked for and not from the picture's.
        ASSERT_EQ(PImageGetWidth(reference), width);
        ASSERT_EQ(PImageGetHeight(reference), height);
        std::vector<uint32_t> theirs(size_t(width) * height);
        ASSERT_TRUE(PImageCopyPixels(reference, theirs.data(), uint64_t(width) * 4));
        PImageRelease(reference);

        LVectorImage image;
        LInputStreamBuffer stream(svg.data(), svg.size());
        LProcessInterfaceVoid job;
        // Our side reads the same string from memory, so both renderers get identical markup.
        ASSERT_EQ(LVectorImageLoadSVG(job, stream, image, 96), 0);
        LImageBuffer buffer;
        LVectorImageImageBufferSaveData data;
        data.width = width;
        data.height = height;
        ASSERT_EQ(LVectorImageSaveImageBuffer(job, buffer, image, data), 0);
        ASSERT_EQ(buffer.GetPixelFormat(), kLPFB8G8R8A8);
        ASSERT_EQ(buffer.GetWidthPixels(), width);
        ASSERT_EQ(buffer.GetHeightPixels(), height);
        std::vector<uint32_t> ours(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are stepped by GetWidthBytes, which allows for padding at the end of a row;
                // the vector built here is tightly packed.
                const unsigned char* p = buffer.GetData() + uint64_t(y) * buffer.GetWidthBytes() + uint64_t(x) * 4;
                const uint32_t a = p[3];
                // The buffer holds bytes in the order blue, green, red, alpha with colour not
                // multiplied by alpha, whereas OverWhite expects premultiplied values. Adding 127
                // rounds to the nearest level: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
                auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
                ours[size_t(y) * width + x] = a << 24 | pre(p[2]) << 16 | pre(p[1]) << 8 | pre(p[0]);
            }
        PImage* mine = PImageCreateWithPixels(width, height, ours.data(), uint64_t(width) * 4);
        // Written before the comparison, so the picture is on disk when the expectations below
        // fail.
        PImageWritePNGFile(mine, (m_dir + "/" + name + "-ours.png").c_str());
        PImageRelease(mine);

        const std::vector<uint32_t> a = OverWhite(ours), b = OverWhite(theirs);
        // Two blank pictures would match perfectly, so the reference must contain at least one
        // pixel that isn't white.
        long inked = 0;
        for (uint32_t p : b)
            inked += p != 0xFFFFFF;
        EXPECT_GT(inked, 0) << "the reference draws nothing";
        EXPECT_LE(Unmatched(a, b, width, height, slack), allowed);
        EXPECT_LE(Unmatched(b, a, width, height, slack), allowed);
    }

    std::string m_dir;
};

// Leaves the svg tag open: each document adds its size and further attributes, then closes the
// tag. The namespace is what marks the elements as SVG for rsvg-convert.
const char* const kHead = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";

// Rendered at the document's own size, so the scale is 1. The half-opaque ellipse also puts the
// conversion to premultiplied colour and the blend over white to use.
TEST_F(LVectorImageRsvgTest, BasicShapesFillsAndStrokes)
{
    Compare("shapes",
            std::string(kHead) +
                "width=\"120\" height=\"90\">"
                "<rect x=\"5\" y=\"5\" width=\"50\" height=\"30\" fill=\"#3366cc\" stroke=\"black\" stroke-width=\"3\"/>"
                "<rect x=\"65\" y=\"5\" width=\"50\" height=\"30\" rx=\"8\" ry=\"8\" fill=\"orange\"/>"
                "<circle cx=\"30\" cy=\"62\" r=\"20\" fill=\"none\" stroke=\"green\" stroke-width=\"4\"/>"
                "<ellipse cx=\"90\" cy=\"62\" rx=\"25\" ry=\"12\" fill=\"rgb(200,0,100)\" fill-opacity=\"0.5\"/>"
                "<line x1=\"5\" y1=\"85\" x2=\"115\" y2=\"85\" stroke=\"red\" stroke-width=\"4\" "
                "stroke-linecap=\"round\"/>"
                "</svg>",
            120, 90);
}

// Both polygons are the same self-crossing star, the second moved 80 to the right. Even-odd leaves
// the middle of the first hollow; the default nonzero rule fills the middle of the second.
TEST_F(LVectorImageRsvgTest, PolygonsFillRulesAndJoins)
{
    Compare("polygons",
            std::string(kHead) +
                "width=\"160\" height=\"80\">"
                "<polygon points=\"40,5 63,75 3,30 77,30 17,75\" fill=\"navy\" fill-rule=\"evenodd\"/>"
                "<polygon points=\"120,5 143,75 83,30 157,30 97,75\" fill=\"teal\"/>"
                "<polyline points=\"10,70 30,50 50,70 70,50\" fill=\"none\" stroke=\"purple\" stroke-width=\"5\" "
                "stroke-linejoin=\"bevel\"/>"
                "</svg>",
            160, 80);
}

// Covers commands that depend on earlier ones. S mirrors the control point (100, 10) about (100,
// 40) to (100, 70). The second arc spans 40 with radii 20 and 15 turned by 30 degrees, which can't
// reach: 0.75 + 0.44 = 1.19, so both radii grow by its root, about 1.09. In the last path z goes
// back to (110, 110), so the relative m starts the second triangle at x = 150 and not at 190.
TEST_F(LVectorImageRsvgTest, PathCommandsAndArcs)
{
    Compare("paths",
            std::string(kHead) +
                "width=\"200\" height=\"120\">"
                "<path d=\"M10 10 h40 v30 h-40 z\" fill=\"#c00\"/>"
                "<path d=\"M60 40 C60 10 100 10 100 40 S140 70 140 40\" fill=\"none\" stroke=\"blue\" "
                "stroke-width=\"3\"/>"
                "<path d=\"M150 40 Q170 5 190 40 T190 80\" fill=\"none\" stroke=\"black\" stroke-width=\"2\"/>"
                "<path d=\"M10 100 a20 15 0 0 1 40 0 A20 15 30 1 0 90 100\" fill=\"none\" stroke=\"darkgreen\" "
                "stroke-width=\"3\"/>"
                "<path d=\"M110 110 l20 -30 l20 30 z m40 0 l20 -30 l20 30 z\" fill=\"gold\" stroke=\"brown\"/>"
                "</svg>",
            200, 120);
}

// A 50-unit viewBox drawn 200 pixels wide scales by 4, so the 6 3 dashes come out 24 pixels on and
// 12 off. In the second group the scale applies before the move: the 8 x 8 square becomes 16 x 4
// units with its corner at (5, 40), not at (10, 20).
TEST_F(LVectorImageRsvgTest, TransformsViewBoxAndDashes)
{
    Compare("transforms",
            std::string(kHead) +
                "width=\"100\" height=\"100\" viewBox=\"0 0 50 50\">"
                "<g transform=\"translate(25 25) rotate(30)\">"
                "<rect x=\"-10\" y=\"-5\" width=\"20\" height=\"10\" fill=\"crimson\"/></g>"
                "<g transform=\"matrix(1 0 0 1 5 40) scale(2 0.5)\"><rect width=\"8\" height=\"8\" fill=\"black\"/></g>"
                "<line x1=\"2\" y1=\"5\" x2=\"48\" y2=\"5\" stroke=\"black\" stroke-width=\"2\" "
                "stroke-dasharray=\"6 3\"/>"
                "<circle cx=\"40\" cy=\"40\" r=\"6\" style=\"fill:none;stroke:#08f;stroke-width:1.5\"/>"
                "</svg>",
            200, 200);
}

// The blanks around the bold span belong to the outer runs, and dropping one would shift what
// follows. For the other two lines x is the end or the middle of the text, so the start depends on
// the measured width of the run.
TEST_F(LVectorImageRsvgTest, TextRunsAnchorsAndSpans)
{
    Compare("text",
            std::string(kHead) +
                "width=\"240\" height=\"120\">"
                "<text x=\"10\" y=\"30\" font-family=\"DejaVu Sans\" font-size=\"24\">Hello "
                "<tspan fill=\"red\" font-weight=\"bold\">bold</tspan> text</text>"
                "<text x=\"230\" y=\"70\" text-anchor=\"end\" font-family=\"DejaVu Sans\" font-size=\"20\" "
                "fill=\"navy\">the end</text>"
                "<text x=\"120\" y=\"105\" text-anchor=\"middle\" font-family=\"DejaVu Serif\" "
                "font-size=\"18\" font-style=\"italic\">centred</text>"
                "</svg>",
            240, 120, 2, 200);
}

// Gradient offsets are relative to the filled shape's box: on the rectangle from y = 60 to 115,
// the stops 0.2 and 0.8 fall at 71 and 104. The clip circle reaches down to y = 55 but the orange
// rectangle ends at 50, so the visible disc is cut flat there. The reused pair lands at (150, 80)
// and (165, 80), and nothing inside defs is drawn in place.
TEST_F(LVectorImageRsvgTest, GradientsClipPathsAndReuse)
{
    Compare("paint",
            std::string(kHead) +
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" height=\"120\">"
                "<defs>"
                "<linearGradient id=\"lin\"><stop offset=\"0\" stop-color=\"red\"/>"
                "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
                "<linearGradient id=\"down\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
                "<stop offset=\"0.2\" stop-color=\"yellow\"/><stop offset=\"0.8\" stop-color=\"green\"/>"
                "</linearGradient>"
                "<radialGradient id=\"rad\"><stop offset=\"0\" stop-color=\"white\"/>"
                "<stop offset=\"1\" stop-color=\"purple\"/></radialGradient>"
                "<clipPath id=\"clip\"><circle cx=\"160\" cy=\"30\" r=\"25\"/></clipPath>"
                "<g id=\"pair\"><rect width=\"10\" height=\"10\" fill=\"black\"/>"
                "<rect x=\"15\" width=\"10\" height=\"10\" fill=\"gray\"/></g>"
                "</defs>"
                "<rect x=\"5\" y=\"5\" width=\"90\" height=\"40\" fill=\"url(#lin)\"/>"
                "<rect x=\"100\" y=\"60\" width=\"40\" height=\"55\" fill=\"url(#down)\"/>"
                "<circle cx=\"50\" cy=\"85\" r=\"30\" fill=\"url(#rad)\"/>"
                "<rect x=\"120\" y=\"0\" width=\"80\" height=\"50\" fill=\"orange\" clip-path=\"url(#clip)\"/>"
                "<use xlink:href=\"#pair\" transform=\"translate(150 80)\"/>"
                "</svg>",
            200, 120);
}

TEST_F(LVectorImageRsvgTest, EmbeddedPictures)
{
    // A 4 x 2 picture, left half red, right half blue, as a PNG file.
    std::vector<uint32_t> pixels = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF,
                                    0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
    // The last argument is the row length in bytes, 4 pixels of 4 bytes.
    PImage* picture = PImageCreateWithPixels(4, 2, pixels.data(), 16);
    const std::string pngPath = m_dir + "/picture.png";
    ASSERT_TRUE(PImageWritePNGFile(picture, pngPath.c_str()));
    PImageRelease(picture);
    std::ifstream in(pngPath, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LStringLongTemplate<char> base64;
    // Line breaks are switched off because the text goes inside an attribute as one unbroken data
    // URI.
    LBase64Encode(reinterpret_cast<const unsigned char*>(png.data()), png.size(), base64, kLBase64NoLineBreaks);
    const std::string uri = std::string("data:image/png;base64,") + base64.GetString();
    // With the aspect ratio released, the first image stretches the 4 x 2 picture 10 times across
    // and 20 times down. The second scales it by 10 both ways and turns it about (80, 20), its own
    // centre.
    Compare("pictures",
            std::string(kHead) +
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"120\" height=\"60\">"
                "<image x=\"10\" y=\"10\" width=\"40\" height=\"40\" preserveAspectRatio=\"none\" "
                "xlink:href=\"" +
                uri +
                "\"/>"
                "<image x=\"60\" y=\"10\" width=\"40\" height=\"20\" preserveAspectRatio=\"none\" "
                "transform=\"rotate(10 80 20)\" xlink:href=\"" +
                uri + "\"/></svg>",
            120, 60, 1, 0);
}

TEST(LVectorImageSaveImageBuffer, TheRasterIsTheViewBoxAtTheScaleThatFits)
{
    // The right half of each viewBox red. The document's pixel size is
    // rounded (the reader's pixel is a float a little short of whole), and
    // the smaller of the two ratios to it scales the viewBox.
    const struct {
        // Each snippet stops inside its rect tag; the loop adds the red fill and the closing tags.
        // Zero for width, height or dpi means not asked for. 192 dpi doubles the 40 x 20 document
        // to 80 x 40, and a 10 x 30 box takes min(10 / 40, 30 / 20) = 0.25 and gives 10 x 5.
        const char* svg;
        int width, height, dpi;
        int outWidth, outHeight;
        bool halves = true;
    } cases[] = {
        {"<svg width=\"200\" height=\"100\" viewBox=\"0 0 400 200\"><rect x=\"200\" width=\"200\" height=\"200\"",
         0, 0, 0, 200, 100},
        {"<svg width=\"200\" height=\"100\" viewBox=\"0 0 400 200\"><rect x=\"200\" width=\"200\" height=\"200\"",
         0, 0, 96, 200, 100},
        {"<svg width=\"40\" height=\"20\"><rect x=\"20\" width=\"20\" height=\"20\"", 0, 0, 192, 80, 40},
        {"<svg width=\"16\" height=\"16\"><rect x=\"8\" width=\"8\" height=\"16\"", 0, 0, 0, 16, 16},
        {"<svg width=\"40\" height=\"20\"><rect x=\"20\" width=\"20\" height=\"20\"", 10, 30, 0, 10, 5},
        // Only the size: the renderer stretches the drawing to the document's
        // aspect, not the viewBox's.
        {"<svg width=\"40\" height=\"20\" viewBox=\"0 0 20 20\"><rect x=\"10\" width=\"10\" height=\"20\"", 0, 0, 0,
         20, 20, false},
        {"<svg width=\"120\" height=\"60\"><rect x=\"60\" width=\"60\" height=\"60\"", 120, 60, 0, 120, 60},
    };
    LProcessInterfaceVoid job;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.svg);
        LVectorImage image;
        const std::string svg = std::string(c.svg) + " fill=\"red\"/></svg>";
        LInputStreamBuffer stream(svg.data(), svg.size());
        ASSERT_EQ(LVectorImageLoadSVG(job, stream, image, 96), 0);
        LImageBuffer buffer;
        LVectorImageImageBufferSaveData data;
        data.width = c.width;
        data.height = c.height;
        data.dpi = c.dpi;
        ASSERT_EQ(LVectorImageSaveImageBuffer(job, buffer, image, data), 0);
        EXPECT_EQ(buffer.GetWidthPixels(), c.outWidth);
        EXPECT_EQ(buffer.GetHeightPixels(), c.outHeight);
        if (!c.halves)
            continue;
        // Samples the middle row at one quarter and three quarters of the width, well clear of the
        // edge in the centre. For the 10 x 5 raster these are columns 2 and 7 of row 2, with red
        // starting at column 5.
        const unsigned char* row = buffer.GetData() + uint64_t(c.outHeight / 2) * buffer.GetWidthBytes();
        const unsigned char* left = row + uint64_t(c.outWidth / 4) * 4;
        const unsigned char* right = row + uint64_t(c.outWidth * 3 / 4) * 4;
        // Nothing is painted on the left half, so it stays transparent: the raster has no
        // background of its own.
        EXPECT_EQ(left[3], 0);
        EXPECT_EQ(right[2], 255);
        EXPECT_EQ(right[0], 0);
        EXPECT_EQ(right[3], 255);
    }
    LVectorImage empty;
    LImageBuffer buffer;
    // An image with no document loaded is refused with code 2, and the buffer isn't allocated.
    EXPECT_EQ(LVectorImageSaveImageBuffer(job, buffer, empty, LVectorImageImageBufferSaveData{}), 2);
    EXPECT_FALSE(buffer.IsValid());
}

// Feeds in sizes that break float arithmetic: 1e39 is above the largest float, about 3.4e38; 1e30
// fits but its square doesn't; and the square of 1e-30 underflows to zero. A dashed line of zero
// width is added. Such shapes mustn't make the save fail, hang or change the size of the raster.
TEST(LVectorImageSaveImageBuffer, HostileGeometryDrawsNothingAndEnds)
{
    const std::string svg =
        "<svg width=\"20\" height=\"20\"><rect width=\"1e39\" height=\"1e39\" fill=\"red\"/>"
        "<circle r=\"1e30\" stroke=\"blue\" stroke-width=\"1e30\"/><path d=\"M0 0 A 1e-30 1e-30 0 1 1 1e30 1\"/>"
        "<line x2=\"10\" y2=\"10\" stroke=\"black\" stroke-width=\"0\" stroke-dasharray=\"1 1\"/></svg>";
    LVectorImage image;
    LInputStreamBuffer stream(svg.data(), svg.size());
    LProcessInterfaceVoid job;
    ASSERT_EQ(LVectorImageLoadSVG(job, stream, image, 96), 0);
    LImageBuffer buffer;
    EXPECT_EQ(LVectorImageSaveImageBuffer(job, buffer, image, LVectorImageImageBufferSaveData{}), 0);
    EXPECT_EQ(buffer.GetWidthPixels(), 20);
}

}  // namespace

namespace {

TEST(LVectorImageSaveImageBuffer, SvgFilesLoadAsImages)
{
    // An array and not a literal, since mkstemp writes the chosen name into it. That name has no
    // .svg ending, so the load can't depend on one.
    char path[] = "/tmp/svgloadXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string svg = "<svg width=\"30\" height=\"10\"><rect width=\"30\" height=\"10\" fill=\"lime\"/></svg>";
    ASSERT_EQ(write(fd, svg.data(), svg.size()), ssize_t(svg.size()));
    close(fd);
    LProcessInterfaceVoid job;
    LImageBuffer buffer;
    EXPECT_EQ(LVectorImageLoadSVGFile(job, buffer, path, 0), 32);
    // Removed before the assertion that can leave the test early, so no file stays behind.
    unlink(path);
    ASSERT_TRUE(buffer.IsValid());
    EXPECT_EQ(buffer.GetWidthPixels(), 30);
    EXPECT_EQ(buffer.GetHeightPixels(), 10);
    // Byte 1 is green in the first pixel, which lime sets to 255.
    EXPECT_EQ(buffer.GetData()[1], 255);
    LImageBuffer none;
    EXPECT_EQ(LVectorImageLoadSVGFile(job, none, "/nonexistent.svg", 0), 0);
    // A source that opens but never ends: the call has to give up and return 0. The buffer is
    // still invalid after both failures.
    EXPECT_EQ(LVectorImageLoadSVGFile(job, none, "/dev/zero", 0), 0);
    EXPECT_FALSE(none.IsValid());
}

}  // namespace

namespace {

TEST(LVectorImageSaveImageBuffer, AFileRendersInTheBoxAskedForAndFindsItsPicturesBesideIt)
{
    char folder[] = "/tmp/svgboxXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    // A document declaring 100,000 x 100,000: drawn into the box alone,
    // never first at its own size (which would be the render cap).
    const std::string huge = dir + "/huge.svg";
    std::ofstream(huge) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\">"
                           "<rect width=\"100000\" height=\"100000\" fill=\"lime\"/></svg>";
    LProcessInterfaceVoid job;
    LImageBuffer boxed;
    // The box is a limit and not the final size: min(300 / 100000, 200 / 100000) = 0.002 turns the
    // square document into 200 x 200.
    ASSERT_EQ(LVectorImageLoadSVGFile(job, boxed, huge.c_str(), 0, 300, 200), 32);
    EXPECT_EQ(boxed.GetWidthPixels(), 200);
    EXPECT_EQ(boxed.GetHeightPixels(), 200);
    EXPECT_EQ(boxed.GetData()[1], 255);

    // A picture linked by a relative name is the document's folder's, not
    // the working folder's.
    std::vector<uint32_t> pixels(4, 0xFF0000FF);
    PImage* picture = PImageCreateWithPixels(2, 2, pixels.data(), 8);
    ASSERT_TRUE(PImageWritePNGFile(picture, (dir + "/blue.png").c_str()));
    PImageRelease(picture);
    const std::string linking = dir + "/linking.svg";
    std::ofstream(linking) << "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"20\" height=\"20\">"
                              "<image width=\"20\" height=\"20\" xlink:href=\"blue.png\"/></svg>";
    LImageBuffer linked;
    // Called without a box, so the raster takes the document's 20 x 20. The full path of the
    // document is passed in, and the bare name blue.png has to be looked up in that path's folder.
    ASSERT_EQ(LVectorImageLoadSVGFile(job, linked, linking.c_str(), 0), 32);
    ASSERT_EQ(linked.GetWidthPixels(), 20);
    // Row 10, column 10 at 4 bytes a pixel, away from the edges where scaling up the 2 x 2 picture
    // could blend with the transparent surroundings.
    const unsigned char* middle = linked.GetData() + 10 * linked.GetWidthBytes() + 10 * 4;
    EXPECT_EQ(middle[0], 255); // blue
    EXPECT_EQ(middle[3], 255);
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
