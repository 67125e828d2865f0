/*
 * Feeds small SVG documents to the vector image loader and checks the sizes, elements, paints,
 * texts and pictures that come out. In many tests a body is wrapped in a root element, loaded from
 * memory at 96 pixels per inch and looked up by index and type; the pointers found point into the
 * loaded image, so the image has to outlive them. Other tests skip the document and drive the
 * attribute decoders on a single stack record, or call the geometry helpers directly. The load
 * result is 0 for a finished load, 1 for a stop and 2 for a failure. The picture tests need real
 * files and make them under /tmp, removing them at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/core/LProcess.h"
#include "library/core/LStream.h"
#include "library/images/LSVGReader.h"
#include "library/images/LVectorImage.h"

namespace {

// Lets the first n polls pass and asks for a stop from the next one on: with n = 2 the answers are
// false, false, true. The counter keeps falling below zero, so the request stays in force however
// often it is polled afterwards. With n = 0 the very first poll stops.
struct StopAfter : LProcessInterfaceVoid {
    explicit StopAfter(int n) : left(n) {}
    bool IsToStop() override { return left-- <= 0; }
    int left;
};

// Reads a document from memory into image; the load's result.
int Load(const std::string& text, LVectorImage& image, const char* documentPath = nullptr,
         std::string* warning = nullptr)
{
    // The length is passed along with the pointer, so a document with a zero byte inside reaches
    // the loader beyond that byte.
    LInputStreamBuffer stream(text.data(), text.size());
    LProcessInterfaceVoid job;
    LStringLongTemplate<char> told;
    // The 96 is the pixels per inch that the expected numbers rest on: 1in is 96 and 12pt is 16. A
    // null documentPath means a document without a folder, for which linked pictures are left out.
    const int result = LVectorImageLoadSVG(job, stream, image, 96, documentPath, &told);
    // Handed over whatever the result was, so a test can also compare with an empty string to show
    // that nothing was reported.
    if (warning)
        *warning = told.GetString();
    return result;
}

// Builds a root element in the SVG namespace around the body. The default attributes give a size
// but no viewBox, which matters for percentages; passing "" leaves the root without any size, so
// that the loader has to work it out from the content.
std::string Svg(const std::string& body, const std::string& attributes = "width=\"200\" height=\"100\"")
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

// Returns null both when there is no element at the index and when its type tag differs, so the
// cast is reached only with a matching tag. Nothing checks that T belongs to the tag given: the
// caller has to pair them correctly.
template <class T>
const T* ElementAt(const LVectorImage& image, uint64_t index, LVectorImageElementType type)
{
    const LVectorImageElement* e = image.GetElement(index);
    if (!e || e->type != type)
        return nullptr;
    return static_cast<const T*>(e);
}

// The first element of a one-element document.
template <class T>
const T* Only(const LVectorImage& image, LVectorImageElementType type)
{
    // An ASSERT can only be used in a function returning void, so a wrong count is recorded here
    // and the lookup goes on. Callers still have to check the pointer before using it.
    EXPECT_EQ(image.GetElementCount(), 1u);
    return ElementAt<T>(image, 0, type);
}

// A reader whose top record the attribute decoders work on directly.
struct RecordReader : LSVGReaderBase {
    // The decoders write into the top record of the stack, so one has to be pushed before the
    // first of them is called.
    RecordReader() : LSVGReaderBase(96) { GetStack().Push(); }
    LSVGAttribute& Top() { return *GetStack().Top(); }
};

// Each side is taken from width or height, then from the viewBox, and from the content when
// neither gives one. With viewBox "5,6,7,8" and width 70 the size is 70 x 8: only the missing side
// comes from the viewBox. From the content, the right edge 10 + 30 plus half the stroke width
// gives 40.5, which ends as 41. The half stroke counts even for a shape without a stroke, since
// the default width is 1: 5.5 becomes 6. 3cm is 113.4 pixels and ends as 113.
TEST(LSVGReader, DocumentSizeFromWidthHeightViewBoxOrContent)
{
    const struct {
        const char* attributes;
        const char* body;
        float width, height;
        float viewBox[4];
    } cases[] = {
        {"width=\"200\" height=\"100\"", "<rect x=\"0\" y=\"0\" width=\"500\" height=\"500\"/>", 200, 100, {0, 0, 0, 0}},
        {"viewBox=\"0 0 50 40\"", "", 50, 40, {0, 0, 50, 40}},
        {"viewBox=\"5,6,7,8\" width=\"70\"", "", 70, 8, {5, 6, 7, 8}},
        // Without any, the content's right and bottom edges with half the
        // stroke width.
        {"", "<rect x=\"10\" y=\"10\" width=\"30\" height=\"20\" stroke=\"black\"/>", 41, 31, {0, 0, 0, 0}},
        {"width=\"2in\" height=\"3cm\"", "", 192, 113, {0, 0, 0, 0}},
        // A negative size counts as none given.
        {"width=\"-40\" height=\"20\"", "<rect width=\"5\" height=\"6\"/>", 6, 7, {0, 0, 0, 0}},
        {"viewBox=\"0 0 -5 -5\"", "", 0, 0, {0, 0, -5, -5}},
    };
    for (const auto& c : cases) {
        LVectorImage image;
        ASSERT_EQ(Load(Svg(c.body, c.attributes), image), 0) << c.attributes;
        EXPECT_EQ(image.width, c.width) << c.attributes;
        EXPECT_EQ(image.height, c.height) << c.attributes;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(image.viewBox[i], c.viewBox[i]) << c.attributes << " " << i;
        // 25.4 mm to the inch over 96 pixels is 0.2645833. It depends on the resolution alone and
        // is the same for each way of finding the size.
        EXPECT_FLOAT_EQ(image.millimetresPerPixelX, 0.2645833f);
        EXPECT_FLOAT_EQ(image.millimetresPerPixelY, 0.2645833f);
    }
}

// The inner viewBox replaces the outer one in the image, so its width reads 10 and not 100. No
// scale is derived from it for the children, though: the rect keeps x = 1 and an identity
// transform.
TEST(LSVGReader, NestedSvgViewBoxWinsButDrawsInParentCoordinates)
{
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<svg viewBox=\"0 0 10 10\"><rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/></svg>",
                       "width=\"100\" height=\"100\" viewBox=\"0 0 100 100\""),
                   image),
              0);
    EXPECT_EQ(image.viewBox[2], 10);
    const auto* rect = Only<LVectorImageRect>(image, kLVectorImageRect);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->x.value, 1);
    EXPECT_TRUE(rect->transform.IsIdentity());
}

TEST(LSVGReader, AttributesInheritThroughGroupsAndUnknownElements)
{
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<g fill=\"red\" stroke=\"blue\" stroke-width=\"3\" transform=\"translate(5 6)\" id=\"g1\">"
                       "<a fill=\"green\"><rect width=\"1\" height=\"1\"/></a>"
                       "<g stroke=\"none\" fill-rule=\"evenodd\"><circle r=\"2\"/></g>"
                       "<line x2=\"4\" y2=\"4\"/></g>"
                       "<rect id=\"r\" width=\"1\" height=\"1\"/>"),
                   image),
              0);
    // Rect, circle, line and the rect after the group. The groups and the unknown element leave no
    // elements of their own, but hand their children the inherited values.
    ASSERT_EQ(image.GetElementCount(), 4u);
    // The unknown a element's attributes are never read.
    const auto* rect = ElementAt<LVectorImageRect>(image, 0, kLVectorImageRect);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->fill.type, 1);
    // Colour channels are 16 bits wide with the 8-bit value in the upper byte, so full red is 255
    // << 8 = 0xFF00. Alpha is different: it runs from 0 to 255.
    EXPECT_EQ(rect->fill.colour.red, 0xFF00);
    EXPECT_EQ(rect->fill.colour.green, 0);
    EXPECT_EQ(rect->stroke.brush.type, 1);
    EXPECT_EQ(rect->stroke.brush.colour.blue, 0xFF00);
    EXPECT_EQ(rect->stroke.width, 3);
    // Entries 12 and 13 of the matrix hold the x and y of the translation.
    EXPECT_EQ(rect->transform.m[12], 5);
    EXPECT_EQ(rect->transform.m[13], 6);
    // The id is inherited like every other field.
    EXPECT_STREQ(rect->name, "g1");
    const auto* circle = ElementAt<LVectorImageCircle>(image, 1, kLVectorImageCircle);
    ASSERT_TRUE(circle);
    // stroke="none" on the inner group switches off the blue stroke inherited from the outer one.
    // The line that follows has the stroke again, so the change ends with the inner group.
    EXPECT_EQ(circle->stroke.brush.type, 0);
    EXPECT_EQ(circle->fillRule, 1);
    const auto* line = ElementAt<LVectorImageLine>(image, 2, kLVectorImageLine);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->stroke.brush.type, 1);
    // Lines take no fill.
    EXPECT_EQ(line->fill.type, 0);
    const auto* outside = ElementAt<LVectorImageRect>(image, 3, kLVectorImageRect);
    ASSERT_TRUE(outside);
    // Closing the group drops its record, so its sibling starts from the defaults: black fill, no
    // stroke, stroke width 1, no transform, and its own id as the name.
    EXPECT_EQ(outside->fill.colour.red, 0);
    EXPECT_EQ(outside->stroke.brush.type, 0);
    EXPECT_EQ(outside->stroke.width, 1);
    EXPECT_TRUE(outside->transform.IsIdentity());
    EXPECT_STREQ(outside->name, "r");
}

// Of the five rects two are left: the one inside metadata, which counts although it has no size,
// and the last one. Both rects in defs are only stored for later references, the nested one
// included, and the one in the mask is passed over.
TEST(LSVGReader, DefsAreNotDrawnAndMasksSkipped)
{
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<defs><rect id=\"a\" width=\"5\" height=\"5\"/><g id=\"b\"><rect id=\"c\"/></g></defs>"
                       "<mask><rect width=\"5\" height=\"5\"/></mask><title>t</title><metadata><rect/></metadata>"
                       "<rect width=\"1\" height=\"1\"/>"),
                   image),
              0);
    EXPECT_EQ(image.GetElementCount(), 2u);  // the metadata's rect is walked
}

// The order of decoding decides, with later values overwriting earlier ones; this differs from
// CSS, where a class rule would beat a presentation attribute. So fill="blue" followed by a style
// with red ends red, while class="warn" followed by fill="blue" ends blue. A style sheet of a type
// other than text/css is ignored, which leaves the default black.
TEST(LSVGReader, StyleAgainstPresentationAttributesAndClasses)
{
    const struct {
        const char* body;
        int red, green, blue;
    } cases[] = {
        // Attributes named after "style" override it.
        {"<rect style=\"fill:red\" x=\"1\" width=\"1\" height=\"1\"/>", 255, 0, 0},
        {"<rect fill=\"blue\" style=\"fill: red ;\" width=\"1\" height=\"1\"/>", 255, 0, 0},
        // A class rule applies when "class" is decoded, before "fill".
        {"<style>.warn { fill: red }</style><rect class=\"warn\" fill=\"blue\" width=\"1\" height=\"1\"/>", 0, 0, 255},
        {"<style>.warn { fill: red }</style><rect class=\"warn\" width=\"1\" height=\"1\"/>", 255, 0, 0},
        // Of two rules for one class the earlier wins.
        {"<style>.a { fill: red } .a { fill: blue }</style><rect class=\"a\" width=\"1\" height=\"1\"/>", 255, 0, 0},
        {"<style type=\"text/css\"><![CDATA[ rect.b, .c { fill: lime } ]]></style>"
         "<rect class=\"b\" width=\"1\" height=\"1\"/>",
         0, 255, 0},
        {"<style type=\"text/other\">.d { fill: red }</style><rect class=\"d\" width=\"1\" height=\"1\"/>", 0, 0, 0},
        {"<rect fill=\"#f80\" width=\"1\" height=\"1\"/>", 255, 136, 0},
    };
    for (const auto& c : cases) {
        LVectorImage image;
        ASSERT_EQ(Load(Svg(c.body), image), 0) << c.body;
        const auto* rect = Only<LVectorImageRect>(image, kLVectorImageRect);
        ASSERT_TRUE(rect) << c.body;
        // The shift brings the 16-bit channel back to the 8-bit value of the table. For "#f80"
        // each digit is doubled, so 8 becomes 0x88 = 136.
        EXPECT_EQ(rect->fill.colour.red >> 8, c.red) << c.body;
        EXPECT_EQ(rect->fill.colour.green >> 8, c.green) << c.body;
        EXPECT_EQ(rect->fill.colour.blue >> 8, c.blue) << c.body;
    }
    RecordReader reader;
    // Blanks before the colon are not part of the property name, and the last semicolon adds no
    // empty property. Setting a stroke colour also switches the stroke on, as no separate property
    // does that.
    reader.DecodeSVGStyle("fill:red; stroke :blue;", "rect", false);
    EXPECT_EQ(reader.Top().fillColour.red, 0xFF00);
    EXPECT_EQ(reader.Top().strokeColour.blue, 0xFF00);
    EXPECT_TRUE(reader.Top().strokeOn);
}

// Units are turned into pixels at 96 to the inch: 12pt is 12 * 96 / 72 = 16 and 2.54cm is 96. One
// em counts as 16 here and one ex as 8. "1e2" is read as 100 but "1em" as 16: the e only starts an
// exponent when digits follow. An unknown unit still yields the number, but marks it as not valid.
TEST(LSVGReader, LengthsAndUnits)
{
    const struct {
        const char* text;
        float value;
        int valid;
        bool percent;
        int consumed;
    } cases[] = {
        {"12pt", 16, 1, false, 4},        {"1in", 96, 1, false, 3},       {"2.54cm", 96, 1, false, 6},
        {"10mm", 37.795273f, 1, false, 4}, {"1pc", 16, 1, false, 3},      {"2em", 32, 1, false, 3},
        {"2ex", 16, 1, false, 3},         {"1e2", 100, 1, false, 3},      {"1em", 16, 1, false, 3},
        {"12 13", 12, 1, false, 3},       {"50%", 0.5f, 1, true, 3},      {"7px", 7, 1, false, 3},
        {"3furlongs", 3, 0, false, 1},    {"  ,abc", -1, 0, false, 3},   {"", -1, 0, false, 0},
    };
    RecordReader reader;
    for (const auto& c : cases) {
        // Start values that no row expects back by accident: valid and percent must be written
        // even for empty text, as 9 and true would fail the checks. The value is the exception,
        // staying at -1 when there is no number to read.
        float value = -1;
        int valid = 9;
        bool percent = true;
        // The result is the number of characters used, including one separator after the number,
        // so that a list can be read by moving on by it: "12 13" gives 3 and leaves "13". The last
        // argument scales a percentage, so that 50% becomes 0.5.
        const int n = reader.DecodeSVGNumericValue(c.text, value, valid, percent, 0.01f);
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
        EXPECT_EQ(percent, c.percent) << c.text;
        EXPECT_EQ(n, c.consumed) << c.text;
    }
}

// Widths take their share of the viewBox width and heights of its height: 50% of 200 is 100 and
// 25% of 100 is 25. A radius takes its share of sqrt((200 * 200 + 100 * 100) / 2) = 158.11, so 10%
// is 15.81. The width and height of the root do not stand in for a missing viewBox.
TEST(LSVGReader, PercentagesResolveAgainstTheViewBox)
{
    const struct {
        const char* attributes;
        float width, height, r;
    } cases[] = {
        {"width=\"200\" height=\"100\"", 0, 0, 0},  // no viewBox: every percentage is 0
        {"viewBox=\"0 0 200 100\"", 100, 25, 158.113883f * 0.1f},
    };
    for (const auto& c : cases) {
        LVectorImage image;
        ASSERT_EQ(Load(Svg("<rect width=\"50%\" height=\"25%\"/><circle r=\"10%\"/>", c.attributes), image), 0);
        ASSERT_EQ(image.GetElementCount(), 2u);
        const auto* rect = ElementAt<LVectorImageRect>(image, 0, kLVectorImageRect);
        const auto* circle = ElementAt<LVectorImageCircle>(image, 1, kLVectorImageCircle);
        ASSERT_TRUE(rect && circle);
        EXPECT_FLOAT_EQ(rect->width.value, c.width) << c.attributes;
        EXPECT_FLOAT_EQ(rect->height.value, c.height) << c.attributes;
        EXPECT_NEAR(circle->r.value, c.r, 1e-3) << c.attributes;
        // The flag is cleared once the value is resolved; left set, it would have the value scaled
        // a second time by whoever reads it.
        EXPECT_FALSE(rect->width.isPercent);
    }
}

// The colour starts as 1, 2, 3, so a row that expects these numbers shows that the text was
// refused and the old colour kept. That goes for a wrong number of hex digits, a blank after them,
// unknown names and "inherit". Names match in either case. Numbers in rgb() keep their low eight
// bits: 300 becomes 300 - 256 = 44 and -1 becomes 255.
TEST(LSVGReader, Colours)
{
    const struct {
        const char* text;
        int red, green, blue;
    } cases[] = {
        {"#FFF", 255, 255, 255},      {"#ffffff", 255, 255, 255}, {"#ffff", 1, 2, 3},
        {"#fffffff", 1, 2, 3},        {"#fff ", 1, 2, 3},         {"WHITE", 255, 255, 255},
        {"rgb(300, 0, 0)", 44, 0, 0}, {"rgba(1,2,3,0.5)", 1, 2, 3}, {"rgb(50%, 10, -1)", 50, 10, 255},
        {"inherit", 1, 2, 3},         {"notacolour", 1, 2, 3},    {"lightgoldenrodyellow", 250, 250, 210},
        {"aliceblue", 240, 248, 255}, {"yellowgreen", 154, 205, 50}, {"grey", 128, 128, 128},
        {"averyveryverylongnamex", 1, 2, 3},
    };
    for (const auto& c : cases) {
        LGuiColorAlpha colour = LGuiColorOpaque8(1, 2, 3);
        LSVGReaderBase::DecodeSVGColor(c.text, colour);
        EXPECT_EQ(colour.red >> 8, c.red) << c.text;
        EXPECT_EQ(colour.green >> 8, c.green) << c.text;
        EXPECT_EQ(colour.blue >> 8, c.blue) << c.text;
        // Alpha stays full even for rgba() with 0.5: the fourth number does not reach the colour.
        EXPECT_EQ(colour.alpha, 255) << c.text;
    }
}

TEST(LSVGReader, OpacitiesDashesWeightsAndKeywords)
{
    RecordReader reader;
    LSVGAttribute& a = reader.Top();
    reader.DecodeSVGElementAttribute("fill-opacity", "0.2", "rect", false);
    reader.DecodeSVGElementAttribute("opacity", "0.5", "rect", false);
    // The second value replaces the first and is not multiplied with it: 0.5 * 255 is cut to 127,
    // where a product with 0.2 would give 25. The next check shows that "opacity" leaves the
    // stroke's alpha alone.
    EXPECT_EQ(a.fillColour.alpha, 127);
    EXPECT_EQ(a.strokeColour.alpha, 255);
    reader.DecodeSVGElementAttribute("stroke-opacity", "-3", "rect", false);
    EXPECT_EQ(a.strokeColour.alpha, 0);
    reader.DecodeSVGElementAttribute("stroke-opacity", "x", "rect", false);
    // Text that is not a number counts as fully opaque, in contrast to a negative number, which is
    // clamped to 0. The previous call left 0 behind, so the 255 must have been written here.
    EXPECT_EQ(a.strokeColour.alpha, 255);

    reader.DecodeSVGElementAttribute("stroke-dasharray", "5 3 2", "rect", false);
    // An odd list is repeated to make it even, so that dashes and gaps alternate: 5 3 2 becomes 5
    // 3 2 5 3 2.
    ASSERT_EQ(a.dashArray.GetCount(), 6u);
    const float expected[] = {5, 3, 2, 5, 3, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.dashArray[i], expected[i]);
    EXPECT_EQ(a.dashStyle, 5);
    reader.DecodeSVGElementAttribute("stroke-dasharray", "0 0", "rect", false);
    // A pattern that adds up to zero has no length to repeat, so the line is solid again; the
    // style 5 set by the list before it is taken back.
    EXPECT_EQ(a.dashStyle, 0);
    std::string many;
    for (int i = 0; i < 150; ++i)
        many += "1 ";
    reader.DecodeSVGElementAttribute("stroke-dasharray", many.c_str(), "rect", false);
    // Of 150 numbers only the first 100 are kept.
    EXPECT_EQ(a.dashArray.GetCount(), 100u);

    const struct {
        int before;
        const char* value;
        int after;
    } weights[] = {{800, "bolder", 900}, {200, "lighter", 100}, {400, "450", 400}, {400, "bold", 700},
                   {700, "normal", 400}, {400, "600", 600},     {400, "1000", 400}, {500, "lighter", 400}};
    // The record is set anew for each row because "bolder" and "lighter" work from the weight
    // already there, moving it by 100. Plain numbers are taken only as whole hundreds in range:
    // 450 and 1000 leave the weight at 400.
    for (const auto& w : weights) {
        a.fontWeight = w.before;
        reader.DecodeSVGElementAttribute("font-weight", w.value, "text", false);
        EXPECT_EQ(a.fontWeight, w.after) << w.value;
    }

    reader.DecodeSVGElementAttribute("stroke-miterlimit", "0.5", "rect", false);
    // A miter limit below 1 is raised to 1, the smallest ratio a join can have.
    EXPECT_EQ(a.miterLimit, 1);
    reader.DecodeSVGElementAttribute("stroke-linejoin", "bevel", "rect", false);
    reader.DecodeSVGElementAttribute("stroke-linecap", "square", "rect", false);
    reader.DecodeSVGElementAttribute("stroke-linecap", "pointy", "rect", false);
    EXPECT_EQ(a.lineJoin, 1);
    // Still the value of "square": the unknown keyword "pointy" that came after it changes
    // nothing.
    EXPECT_EQ(a.lineCap, 1);
    reader.DecodeSVGElementAttribute("font-size", "50%", "text", false);
    // A percentage is stored as a bare fraction and not as a size in pixels, since the decoder has
    // not resolved it against any other font size.
    EXPECT_FLOAT_EQ(a.fontSize, 0.5f);
    reader.DecodeSVGElementAttribute("font-size", "big", "text", false);
    // Unlike an unknown keyword, an unreadable font size does not keep the earlier value, here
    // 0.5, but sets 0.
    EXPECT_EQ(a.fontSize, 0);
    reader.DecodeSVGElementAttribute("preserveAspectRatio", "xMidYMid slice", "image", false);
    EXPECT_EQ(a.aspectAlignment, 5);
    EXPECT_FALSE(a.aspectMeet);
    reader.DecodeSVGElementAttribute("preserveAspectRatio", "defer xMaxYMax", "image", false);
    EXPECT_TRUE(a.aspectDefer);
    EXPECT_EQ(a.aspectAlignment, 0);
    reader.DecodeSVGElementAttribute("viewBox", "1 2 3", "svg", false);
    // A viewBox needs four numbers; with three the flag stays unset and the document counts as
    // having none.
    EXPECT_FALSE(a.viewBoxSet);
    // A fill naming an id that is not (yet) known leaves the fill alone.
    reader.DecodeSVGElementAttribute("fill", "url(#later)", "rect", false);
    EXPECT_FALSE(a.fillFromUrl);
    EXPECT_TRUE(a.fillOn);
}

// A list applies from right to left to a point. For "translate(10) scale(2)" the point (1, 1) is
// first doubled and then moved, giving x = 12; in the other order it is (1 + 10) * 2 = 22.
// rotate(90 10 10) turns (20, 10) about (10, 10): the offset (10, 0) becomes (0, 10), so it lands
// on (10, 20). Entries with a wrong number of arguments and skewX have no effect, while those
// after them still count.
TEST(LSVGReader, TransformLists)
{
    const struct {
        const char* text;
        float x, y;  // where (1, 1) goes, or (20, 10) for the rotations
        bool rotation;
    } cases[] = {
        {"translate(10) scale(2)", 12, 2, false},
        {"scale(2) translate(10)", 22, 2, false},
        {"matrix(1 0 0 1 3 4)", 4, 5, false},
        {"translate(1,2)", 2, 3, false},
        {"scale(2,3)", 2, 3, false},
        {"rotate(90 10 10)", 10, 20, true},
        {"rotate(90)", -10, 20, true},
        {"rotate(90 10)", 20, 10, true},
        {"skewX(30) translate(1 1)", 2, 2, false},
        {"translate(5", 1, 1, false},  // unterminated: no effect, scan ends
        {"translate(1 2 3)", 1, 1, false},
        {"scale", 1, 1, false},
    };
    for (const auto& c : cases) {
        // A fresh reader for each row, since a transform is combined with the one already in the
        // record.
        RecordReader reader;
        reader.DecodeTransformAttribute(c.text, false);
        const LPointTemplate<float> p =
            reader.Top().transform.TransformPoint(c.rotation ? 20.0f : 1.0f, c.rotation ? 10.0f : 1.0f);
        EXPECT_NEAR(p.x, c.x, 1e-4) << c.text;
        EXPECT_NEAR(p.y, c.y, 1e-4) << c.text;
    }
}

// One expected path command. In the table below 0 is a move, 2 a line, 4 a cubic curve, 6 a
// quadratic one, 12 an arc and 14 a close; the values are absolute coordinates, whatever letter
// the path used.
struct Command {
    int type;
    std::vector<float> values;
};

// Relative commands, H, V and the shorthand curves are stored in absolute, full form. S mirrors
// the last control point about the pen: after C with (10, 10) ending at (10, 0) it starts with
// (10, -10), and after a line with the pen itself. T chains the same way: (5, 5) about (10, 0)
// gives (15, -5), and that about (20, 0) gives (25, 5). More pairs after a move are lines, and an
// x attribute shifts the path, so m 10 with x = 100 starts at 110.
TEST(LSVGReader, PathDataAbsoluteRelativeAndRepeats)
{
    const struct {
        const char* attributes;
        std::vector<Command> commands;
    } cases[] = {
        {"d=\"M 10 10 20 20 30 10\"", {{0, {10, 10}}, {2, {20, 20}}, {2, {30, 10}}}},
        {"x=\"100\" d=\"m 10 10 l 5 0\"", {{0, {110, 10}}, {2, {115, 10}}}},
        {"d=\"m1 1 2 2 h3 v4 H0 V0\"", {{0, {1, 1}}, {2, {3, 3}}, {2, {6, 3}}, {2, {6, 7}}, {2, {0, 7}}, {2, {0, 0}}}},
        {"d=\"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0\"",
         {{0, {0, 0}}, {4, {0, 10, 10, 10, 10, 0}}, {4, {10, -10, 20, -10, 20, 0}}}},
        {"d=\"M0 0 L 10 0 S 20 -10 20 0\"", {{0, {0, 0}}, {2, {10, 0}}, {4, {10, 0, 20, -10, 20, 0}}}},
        {"d=\"M0 0 c 0 10 10 10 10 0 s 10 -10 10 0\"",
         {{0, {0, 0}}, {4, {0, 10, 10, 10, 10, 0}}, {4, {10, -10, 20, -10, 20, 0}}}},
        {"d=\"M0 0 Q 5 5 10 0 T 20 0 t 10 0\"",
         {{0, {0, 0}}, {6, {5, 5, 10, 0}}, {6, {15, -5, 20, 0}}, {6, {25, 5, 30, 0}}}},
        {"d=\"M0 0 q 5 5 10 0 L 20 0 T 30 0\"", {{0, {0, 0}}, {6, {5, 5, 10, 0}}, {2, {20, 0}}, {6, {20, 0, 30, 0}}}},
        {"d=\"M0 0 L10 0 Z L 5 5\"", {{0, {0, 0}}, {2, {10, 0}}, {14, {}}, {2, {5, 5}}}},
        {"d=\"M0 0 A 5 5 0 2 1 10 0 a 5 5 30 1 0 10 0\"",
         {{0, {0, 0}}, {12, {5, 5, 0, 0, 1, 10, 0}}, {12, {5, 5, 30, 1, 0, 20, 0}}}},
        {"d=\"M0,0l1-1.5.5e1,1\"", {{0, {0, 0}}, {2, {1, -1.5f}}, {2, {6, -0.5f}}}},
        {"d=\"M 0 0 F 1 2\"", {{0, {0, 0}}}},
        {"d=\"5 5 L 1 1\"", {}},
        {"d=\"M 1 1 L 2\"", {{0, {1, 1}}}},
        {"d=\"M 1 1 Z # Z\"", {{0, {1, 1}}, {14, {}}}},
        {"d=\"M1 1z\"", {{0, {1, 1}}, {14, {}}}},
    };
    for (const auto& c : cases) {
        LVectorImage image;
        ASSERT_EQ(Load(Svg(std::string("<path ") + c.attributes + "/>"), image), 0) << c.attributes;
        const auto* path = Only<LVectorImagePath>(image, kLVectorImagePath);
        // The element exists even when no command could be read: "5 5 L 1 1" lacks a first command
        // letter and gives a path with an empty list. Bad data ends the scan but keeps the
        // commands before it, and a command short of numbers is dropped as a whole.
        ASSERT_TRUE(path) << c.attributes;
        ASSERT_EQ(path->commands.GetCount(), c.commands.size()) << c.attributes;
        for (size_t i = 0; i < c.commands.size(); ++i) {
            const LVectorImagePathCommand& got = path->commands[i];
            EXPECT_EQ(got.type, c.commands[i].type) << c.attributes << " #" << i;
            // The count has to match before the values are compared, as the loop below runs to the
            // expected number and would read beyond a shorter command.
            ASSERT_EQ(size_t(got.count), c.commands[i].values.size()) << c.attributes << " #" << i;
            for (size_t k = 0; k < c.commands[i].values.size(); ++k)
                EXPECT_NEAR(got.values[k], c.commands[i].values[k], 1e-5) << c.attributes << " #" << i << "." << k;
        }
    }
}

TEST(LSVGReader, BasicShapesAndTheirBounds)
{
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"5\"/>"
                       "<circle cx=\"10\" cy=\"20\" r=\"5\"/>"
                       "<ellipse cx=\"10\" cy=\"20\" rx=\"5\" ry=\"2\"/>"
                       "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"-4\"/>"
                       "<polygon points=\"0,0 10,0 10,10\"/>"
                       "<polyline points=\"5 5, 1 9\"/>"
                       "<polygon points=\"0,0 10\"/>"
                       "<polyline points=\"0,0 10 10 x\"/>"
                       "<polyline points=\"\"/>"),
                   image),
              0);
    // Nine shapes are written and six kept. The polygon with a lone coordinate, the polyline with
    // a letter after its points and the one with no points are left out completely, without
    // failing the load.
    ASSERT_EQ(image.GetElementCount(), 6u);
    const auto* rect = ElementAt<LVectorImageRect>(image, 0, kLVectorImageRect);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->rx.value, 5);
    EXPECT_EQ(rect->ry.value, 0);  // a missing ry stays 0
    // Bounds are left, top, right, bottom, with the right and bottom edges as coordinates and not
    // as sizes: 1 + 3 = 4 and 2 + 4 = 6. The stroke is not included.
    const float rectBounds[] = {1, 2, 4, 6};
    const auto* circle = ElementAt<LVectorImageCircle>(image, 1, kLVectorImageCircle);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->r.value, 5);
    const float circleBounds[] = {5, 15, 15, 25};
    const auto* ellipse = ElementAt<LVectorImageEllipse>(image, 2, kLVectorImageEllipse);
    ASSERT_TRUE(ellipse);
    const float ellipseBounds[] = {5, 18, 15, 22};
    const auto* line = ElementAt<LVectorImageLine>(image, 3, kLVectorImageLine);
    ASSERT_TRUE(line);
    // For a line the bounds are its two end points as written and are not sorted, so the bottom
    // can be less than the top, as -4 against 2 here.
    const float lineBounds[] = {1, 2, 3, -4};
    const auto* polygon = ElementAt<LVectorImagePolygon>(image, 4, kLVectorImagePolygon);
    ASSERT_TRUE(polygon);
    EXPECT_EQ(polygon->points.GetCount(), 3u);
    const float polygonBounds[] = {0, 0, 10, 10};
    const auto* polyline = ElementAt<LVectorImagePolyline>(image, 5, kLVectorImagePolyline);
    ASSERT_TRUE(polyline);
    ASSERT_EQ(polyline->points.GetCount(), 2u);
    EXPECT_EQ(polyline->points[1].x, 1);
    EXPECT_EQ(polyline->points[1].y, 9);
    const float polylineBounds[] = {1, 5, 5, 9};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rect->bounds[i], rectBounds[i]) << i;
        EXPECT_EQ(circle->bounds[i], circleBounds[i]) << i;
        EXPECT_EQ(ellipse->bounds[i], ellipseBounds[i]) << i;
        EXPECT_EQ(line->bounds[i], lineBounds[i]) << i;
        EXPECT_EQ(polygon->bounds[i], polygonBounds[i]) << i;
        EXPECT_EQ(polyline->bounds[i], polylineBounds[i]) << i;
    }
    LSizedArray<LPointTemplate<float>> points;
    // The points are held in a list; this copies them, in order, into one array for callers that
    // need them side by side.
    ASSERT_TRUE(LVectorImageListCopyToArray(polygon->points, points));
    EXPECT_EQ(points.GetSize(), 3u);
    EXPECT_EQ(points[2].y, 10);
}

TEST(LSVGReader, TheFirstOfTwoEqualIdsIsKept)
{
    // The attribute decoders see the id map through a paint reference.
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<rect id=\"x\" width=\"1\" height=\"1\"/><circle id=\"x\" r=\"1\"/>"
                       "<rect fill=\"url(#x)\" width=\"1\" height=\"1\"/>"),
                   image),
              0);
    // A repeated id does not keep an element from being drawn; it only matters for what a
    // reference finds.
    ASSERT_EQ(image.GetElementCount(), 3u);
    // The reference is resolved, so the plain colour is not used; gradient
    // paint is not decoded, so the element has no fill.
    EXPECT_EQ(image.GetElement(2)->fill.type, 0);
}

// Whatever the input, the load has to come back with success or failure and a size that is not
// negative. The documents go to the limits of nesting, entity expansion, number range and token
// length, or break off in the middle.
TEST(LSVGReader, HostileDocumentsEndCleanly)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<g>";
    deep += "<rect width=\"1\" height=\"1\"/>";
    // Each entity is made of ten copies of the one before, so fully expanded &lol9; would be 10^9
    // times "lol".
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        laughs += "\">";
    }
    laughs += "]>" + Svg("<text>&lol9;</text><rect width=\"3\" height=\"3\"/>");
    std::string longPath = "<path d=\"M0 0";
    for (int i = 0; i < 100000; ++i)
        longPath += " L1 1";
    longPath += "\"/>";
    // 1e39 is beyond the range of a float and 400 nines are beyond that of a double. The string
    // with the zero byte is built with its length, 30, because a plain literal would end at that
    // byte.
    const std::string documents[] = {
        Svg("<rect width=\"1e39\" height=\"1e39\"/>", ""),
        Svg("<rect x=\"-1e38\" width=\"1e38\" height=\"5\"/><circle r=\"" + std::string(400, '9') + "\"/>", ""),
        Svg("<rect width=\"10\" height=\"10\"", ""),
        "<svg width=\"5\" height=\"5\"><rect width=\"1\" height=\"1\"",
        "<svg width=\"5\" height=\"5\"><path d=\"M 1 1 A",
        Svg(deep, ""),
        laughs,
        Svg(longPath),
        std::string("<svg width=\"4\" height=\"4\">\0<rect/>", 30),
        "no xml at all",
        "",
        Svg("<path d=\"M" + std::string(100000, '1') + " 0\"/><rect style=\"" + std::string(5000, ';') +
            "fill:red\"/><style>" + std::string(3000, 'a') + "{fill:red}</style>"),
    };
    for (const std::string& doc : documents) {
        LVectorImage image;
        const int result = Load(doc, image);
        // Result 1 is not allowed here: it stands for a stop, and the job in use does not ask for
        // one.
        EXPECT_TRUE(result == 0 || result == 2) << doc.substr(0, 60);
        // The comparison is also false for a NaN, so an overflow that ends in one would be caught
        // here too.
        EXPECT_GE(image.width, 0);
        EXPECT_GE(image.height, 0);
    }
    LVectorImage image;
    ASSERT_EQ(Load(Svg(longPath), image), 0);
    ASSERT_EQ(image.GetElementCount(), 1u);
    // One move and 100000 lines: path data is not cut at a fixed number, in contrast to the dash
    // list.
    EXPECT_EQ(static_cast<const LVectorImagePath*>(image.GetElement(0))->commands.GetCount(), 100001u);
}

TEST(LSVGReader, StopRequestsAndMissingTarget)
{
    const std::string doc = Svg("<rect width=\"1\" height=\"1\"/><g><rect width=\"1\" height=\"1\"/></g>");
    {
        LInputStreamBuffer stream(doc.data(), doc.size());
        StopAfter job(0);
        LVectorImage image;
        // The first poll already asks for the stop, and this has to come back as 1, so that a
        // caller can tell it from a failure.
        EXPECT_EQ(LVectorImageLoadSVG(job, stream, image, 96), 1);
    }
    {
        LInputStreamBuffer stream(doc.data(), doc.size());
        LSVGReader<LInputStreamBuffer> reader(stream, 96);
        LProcessInterfaceVoid job;
        // Open comes before Read and has to succeed, otherwise the result of Read would say
        // nothing about the missing target, which is refused with 2.
        ASSERT_EQ(reader.Open(job), 0);
        EXPECT_EQ(reader.Read(job, nullptr), 2);
    }
    {
        // A stop during the walk: the result without finalisation.
        LInputStreamBuffer stream(doc.data(), doc.size());
        LSVGReader<LInputStreamBuffer> reader(stream, 96);
        LProcessInterfaceVoid open;
        ASSERT_EQ(reader.Open(open), 0);
        // A job of its own for Read: the polls made by Open would otherwise use up the count. Two
        // polls pass and the third stops the walk.
        StopAfter job(2);
        LVectorImage image;
        EXPECT_EQ(reader.Read(job, &image), 1);
        // The root gives a width of 200, but the size is only filled in when the walk has
        // finished, so it is still 0 after a stop. A stopped image may hold elements and no size.
        EXPECT_EQ(image.width, 0);
    }
}

TEST(LSVGReader, ReadsFilesLikeMemory)
{
    const std::string doc = Svg("<title>x</title><circle cx=\"5\" cy=\"5\" r=\"4\" fill=\"teal\"/>");
    // mkstemp writes the final name over the X letters, so this has to be an array and not a
    // pointer to a literal.
    char path[] = "/tmp/svgreaderXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, doc.data(), doc.size()), ssize_t(doc.size()));
    close(fd);
    LInputStreamFile file;
    ASSERT_TRUE(file.Open(path, 0));
    LProcessInterfaceVoid job;
    LVectorImage fromFile, fromMemory;
    EXPECT_EQ(LVectorImageLoadSVG(job, file, fromFile, 96), 0);
    // Removed before the checks that follow, since a failing ASSERT leaves the test at once and
    // would leave the file behind.
    unlink(path);
    ASSERT_EQ(Load(doc, fromMemory), 0);
    ASSERT_EQ(fromFile.GetElementCount(), 1u);
    EXPECT_EQ(fromFile.width, fromMemory.width);
    EXPECT_EQ(static_cast<const LVectorImageCircle*>(fromFile.GetElement(0))->r.value, 4);
    EXPECT_EQ(fromFile.GetElement(0)->fill.colour.green, 128 << 8);
}

// An arc given by its end points, radii and flags is turned into centre, start angle and sweep in
// degrees. From (0, 0) to (10, 0) with radius 5 the centre is (5, 0) and the start 180; the sweep
// flag only changes the sign of the 180 turned. From (0, 0) to (10, 10) with radius 10 the large
// flag chooses the other centre, (10, 0) for (0, 10), and 270 degrees for 90.
TEST(LVectorImage, EndPointToCentre)
{
    const struct {
        LPointTemplate<float> start, end;
        bool large, sweep;
        float rx, ry, rotation;
        float cx, cy, outRx, startAngle, sweepAngle;
    } cases[] = {
        {{0, 0}, {10, 0}, false, true, 5, 5, 0, 5, 0, 5, 180, 180},
        {{0, 0}, {10, 0}, false, false, 5, 5, 0, 5, 0, 5, 180, -180},
        // Radii too small grow to reach the chord.
        {{0, 0}, {10, 0}, false, true, 1, 1, 0, 5, 0, 5, 180, 180},
        {{0, 0}, {10, 10}, false, true, 10, 10, 0, 0, 10, 10, -90, 90},
        {{0, 0}, {10, 10}, true, true, 10, 10, 0, 10, 0, 10, 180, 270},
    };
    for (const auto& c : cases) {
        // The radii are passed by reference and enlarged in place when they cannot span the chord:
        // 1 grows to 5 for a chord of 10. The copies keep the table row as it is.
        float rx = c.rx, ry = c.ry, start = 0, sweep = 0;
        LPointTemplate<float> centre;
        ASSERT_TRUE(LVectorImageConvertEndPointToCenter(c.start, c.end, c.large, c.sweep, rx, ry, c.rotation, centre,
                                                        start, sweep));
        EXPECT_NEAR(centre.x, c.cx, 1e-4);
        EXPECT_NEAR(centre.y, c.cy, 1e-4);
        EXPECT_NEAR(rx, c.outRx, 1e-4);
        // Start angles count as equal when they differ by a full turn, so -90 and 270 both pass.
        // The sweep is compared as it is, since its sign is the direction.
        EXPECT_NEAR(std::fmod(start + 360.0f, 360.0f), std::fmod(c.startAngle + 360.0f, 360.0f), 1e-3);
        EXPECT_NEAR(sweep, c.sweepAngle, 1e-3);
    }
    float rx = 0, ry = 5, start, sweep;
    LPointTemplate<float> centre;
    EXPECT_FALSE(LVectorImageConvertEndPointToCenter({0, 0}, {1, 1}, false, false, rx, ry, 0, centre, start, sweep));
    // The radius is valid again, so the refusal that follows can only come from the two points
    // being the same, which leaves the centre undetermined.
    rx = 5;
    EXPECT_FALSE(LVectorImageConvertEndPointToCenter({1, 1}, {1, 1}, false, false, rx, ry, 0, centre, start, sweep));
}

}  // namespace

namespace {

const LVectorImageText* TextAt(const LVectorImage& image, uint64_t index)
{
    return ElementAt<LVectorImageText>(image, index, kLVectorImageText);
}

TEST(LSVGReaderText, WhiteSpaceIsCollapsed)
{
    const struct {
        const char* content;
        const char* text;
    } cases[] = {
        {"  Hello\n  World  ", "Hello World"},
        {"Hello\nWorld", "HelloWorld"},
        {"a\tb", "a b"},
        {"<![CDATA[ x  <y> ]]>", "x <y>"},
        {"  \n\t ", nullptr},
        // Bytes that are not UTF-8 reach the text engine as "?".
        {"a\xff\xc3(b\xc3\xa9", "a?" "?(b\xc3\xa9"},
    };
    for (const auto& c : cases) {
        LVectorImage image;
        ASSERT_EQ(Load(Svg(std::string("<text x=\"1\" y=\"20\">") + c.content + "</text>"), image), 0) << c.content;
        if (!c.text) {
            // Text made only of white space creates no element at all, not one with an empty
            // segment.
            EXPECT_EQ(image.GetElementCount(), 0u);
            continue;
        }
        const auto* text = Only<LVectorImageText>(image, kLVectorImageText);
        ASSERT_TRUE(text) << c.content;
        ASSERT_EQ(text->segments.GetCount(), 1u);
        EXPECT_STREQ(text->segments[0].text, c.text);
        EXPECT_EQ(text->segments[0].x, 1);
        EXPECT_EQ(text->segments[0].y, 20);
    }
}

// Between two pieces a single blank survives, and it stays with the earlier one: "Hello " ends
// with it, so the blanks at the start of the span are dropped. The last piece loses its final
// blank because no word follows. A new text element starts afresh, so "a " owes nothing to the
// text before it.
TEST(LSVGReaderText, BlanksBetweenSpansSeparateWords)
{
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<text>  Hello  <tspan> bold </tspan>  text  </text><text><tspan>a </tspan> b</text>"), image),
              0);
    ASSERT_EQ(image.GetElementCount(), 5u);
    const char* expected[] = {"Hello ", "bold ", "text", "a ", "b"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(TextAt(image, i)->segments[0].text, expected[i]) << i;
}

TEST(LSVGReaderText, SpansContinueFromThePen)
{
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<text x=\"10\" y=\"30\" font-size=\"20\">A<tspan fill=\"red\" dy=\"5\">B</tspan>C</text>"
),
                   image),
              0);
    ASSERT_EQ(image.GetElementCount(), 3u);
    const auto* a = TextAt(image, 0);
    const auto* b = TextAt(image, 1);
    const auto* c = TextAt(image, 2);
    ASSERT_TRUE(a && b && c);
    EXPECT_STREQ(a->segments[0].text, "A");
    EXPECT_STREQ(b->segments[0].text, "B");
    EXPECT_STREQ(c->segments[0].text, "C");
    EXPECT_EQ(b->fill.colour.red, 0xFF00);
    EXPECT_EQ(c->fill.colour.red, 0);
    // Measured widths: B starts where A ends, C where B ends, shifted by dy.
    LVectorImage measure;
    ASSERT_EQ(Load(Svg("<text x=\"0\" y=\"0\" font-size=\"20\">A<tspan>B</tspan></text>"), measure), 0);
    // With the text starting at 0, the place where B begins is the width of A. The test thus needs
    // no font metrics of its own and holds for whatever font is found.
    const float widthA = TextAt(measure, 1)->segments[0].x;
    EXPECT_GT(widthA, 5);
    EXPECT_NEAR(b->segments[0].x, 10 + widthA, 1e-3);
    EXPECT_EQ(b->segments[0].y, 35);
    EXPECT_GT(c->segments[0].x, b->segments[0].x + 5);
    // The dy of the span moves the pen for good: 30 + 5 = 35 holds for C as well, although it lies
    // outside the span. The fill, in contrast, went back to black.
    EXPECT_EQ(c->segments[0].y, 35);
}

TEST(LSVGReaderText, AnchorsListsRunsAndFonts)
{
    LVectorImage image;
    std::string longText(300, 'x');
    ASSERT_EQ(Load(Svg("<text x=\"100\" y=\"10\" text-anchor=\"end\">abc</text>"
                       "<text x=\"100\" y=\"10\" text-anchor=\"middle\">abc</text>"
                       "<text x=\"100\" y=\"10\">abc</text>"
                       "<text x=\"10 20 30\" y=\"5\" rotate=\"15\">abc</text>"
                       "<text font-weight=\"600\" font-style=\"italic\" text-decoration=\"underline\" "
                       "font-family=\"DejaVu Sans\" font-size=\"12pt\">b</text>"
                       "<text x=\"0\">" +
                       longText + "</text>"),
                   image),
              0);
    ASSERT_EQ(image.GetElementCount(), 6u);
    const auto* end = TextAt(image, 0);
    const auto* middle = TextAt(image, 1);
    const auto* start = TextAt(image, 2);
    ASSERT_TRUE(end && middle && start);
    EXPECT_EQ(start->segments[0].x, 100);
    // Text anchored at its end starts its own width to the left of x, so the width can be read
    // back from there; the middle anchor then has to move by exactly half of it.
    const float width = 100 - end->segments[0].x;
    EXPECT_GT(width, 10);
    EXPECT_NEAR(middle->segments[0].x, 100 - width / 2, 1e-3);
    // The element keeps the start anchor: the reader has placed the run.
    EXPECT_EQ(end->anchor, 0);
    const auto* listed = TextAt(image, 3);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->segments.GetCount(), 1u);
    // Only the first number of an x list is used: the three letters stay together in one segment
    // at 10, and are not spread over 10, 20 and 30.
    EXPECT_EQ(listed->segments[0].x, 10);
    EXPECT_EQ(listed->segments[0].rotation, 15);
    const auto* styled = TextAt(image, 4);
    ASSERT_TRUE(styled);
    // A weight of 600 already counts as bold.
    EXPECT_EQ(styled->font.style, LFontAttributes::kBold | LFontAttributes::kItalic | LFontAttributes::kUnderline);
    // 12pt is 16 pixels, and the unit says that the number is in the units of the drawing and no
    // longer in points.
    EXPECT_EQ(styled->font.size, 16);
    EXPECT_EQ(styled->font.sizeUnit, LFontAttributes::kUnitContext);
    EXPECT_STREQ(styled->font.szFamily, "DejaVu Sans");
    const auto* split = TextAt(image, 5);
    ASSERT_TRUE(split);
    ASSERT_EQ(split->segments.GetCount(), 2u);
    // Long text is cut into segments of at most 259 bytes, here 259 + 41 = 300. The second starts
    // where the first ends, so the cut does not show in the drawing.
    EXPECT_EQ(std::strlen(split->segments[0].text), 259u);
    EXPECT_EQ(std::strlen(split->segments[1].text), 41u);
    EXPECT_GT(split->segments[1].x, split->segments[0].x);
}

TEST(LSVGReaderText, TextReferencesAndSpansAsFirstChildren)
{
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<defs><text id=\"t\" fill=\"blue\">Ref</text></defs>"
                       "<text x=\"5\" y=\"9\"><tref xlink:href=\"#t\"/></text>"
                       "<text><tspan>A</tspan>B</text>"
                       "<text><tref xlink:href=\"#missing\"/></text>"),
                   image),
              0);
    // The text in defs is not drawn where it stands, and a reference to an unknown id adds nothing
    // and does not fail the load. That leaves Ref, A and B.
    ASSERT_EQ(image.GetElementCount(), 3u);
    const auto* ref = TextAt(image, 0);
    ASSERT_TRUE(ref);
    EXPECT_STREQ(ref->segments[0].text, "Ref");
    // Drawn once, at the tref's own pen position.
    EXPECT_EQ(ref->segments[0].x, 5);
    EXPECT_EQ(ref->fill.colour.blue, 0xFF00);
    // The span's text is the span's alone.
    EXPECT_STREQ(TextAt(image, 1)->segments[0].text, "A");
    EXPECT_STREQ(TextAt(image, 2)->segments[0].text, "B");
}

}  // namespace

namespace {

TEST(LSVGReaderPaint, GradientsBecomeBrushes)
{
    std::string manyStops;
    for (int i = 0; i < 25; ++i)
        manyStops += "<stop offset=\"" + std::to_string(i / 24.0) + "\" stop-color=\"#0000" +
                     (i < 16 ? "0" : "") + [](int v) { char b[4]; snprintf(b, sizeof b, "%x", v); return std::string(b); }(i * 10) + "\"/>";
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<defs>"
                       "<linearGradient id=\"lin\"><stop offset=\"0\" stop-color=\"red\"/>"
                       "<stop offset=\"100%\" stop-color=\"blue\" stop-opacity=\"0.5\"/></linearGradient>"
                       "<radialGradient id=\"rad\"><stop offset=\"0\" stop-color=\"white\"/>"
                       "<stop offset=\"1\" stop-color=\"black\"/></radialGradient>"
                       "<linearGradient id=\"frac\" x2=\"1\"><stop offset=\"0\"/><stop offset=\"1\"/></linearGradient>"
                       "<linearGradient id=\"user\" gradientUnits=\"userSpaceOnUse\" x1=\"5\" x2=\"50\">"
                       "<stop offset=\"0\"/><stop offset=\"1\"/></linearGradient>"
                       "<linearGradient id=\"a\" x1=\"0.3\"><stop offset=\"0.5\" stop-color=\"lime\"/></linearGradient>"
                       "<linearGradient id=\"b\" xlink:href=\"#a\" x1=\"0.1\"><stop offset=\"0\" stop-color=\"red\"/>"
                       "</linearGradient>"
                       "<linearGradient id=\"many\">" +
                       manyStops +
                       "</linearGradient>"
                       "<linearGradient id=\"one\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient>"
                       "</defs>"
                       "<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"url(#lin)\"/>"
                       "<circle cx=\"100\" cy=\"100\" r=\"50\" fill=\"url(#rad)\" stroke=\"url(#lin)\"/>"
                       "<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"url(#frac)\"/>"
                       "<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"url(#user)\"/>"
                       "<rect width=\"10\" height=\"10\" fill=\"url(#b)\"/>"
                       "<rect width=\"10\" height=\"10\" fill=\"url(#many)\"/>"
                       "<rect width=\"10\" height=\"10\" fill=\"url(#one)\"/>",
                       "width=\"200\" height=\"200\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""),
                   image),
              0);
    ASSERT_EQ(image.GetElementCount(), 7u);
    const LBrushInfo& lin = image.GetElement(0)->fill;
    // Brush type 2 is a linear gradient and 3 a radial one, next to 0 for none and 1 for a plain
    // colour.
    EXPECT_EQ(lin.type, 2);
    // Without coordinates a linear gradient runs from the left to the right edge of the box, and
    // the brush holds this in drawing units: from x = 10 to 10 + 100 = 110, both ends at the top,
    // y = 20.
    const float linGeometry[] = {10, 20, 110, 20};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(lin.gradient[i], linGeometry[i]) << i;
    ASSERT_EQ(lin.stopCount, 2);
    EXPECT_EQ(lin.stopColours[0].red, 0xFF00);
    EXPECT_EQ(lin.stopOffsets[1], 1);
    // 0.5 * 255 is rounded up to 128 here, while the opacity attribute of a shape cuts the same
    // product to 127.
    EXPECT_EQ(lin.stopColours[1].alpha, 128);
    // The element takes the gradient's id as its name.
    EXPECT_STREQ(image.GetElement(0)->name, "lin");

    const LBrushInfo& rad = image.GetElement(1)->fill;
    EXPECT_EQ(rad.type, 3);
    // The defaults are the middle of the box and half its size: the circle spans 50 to 150, hence
    // centre 100 and radius 50.
    EXPECT_FLOAT_EQ(rad.gradient[0], 100);
    EXPECT_FLOAT_EQ(rad.gradient[1], 100);
    EXPECT_FLOAT_EQ(rad.gradient[2], 50);
    EXPECT_EQ(image.GetElement(1)->stroke.brush.type, 2);

    // In bounding-box units fractions without a percent sign are
    // fractions of the box.
    const LBrushInfo& frac = image.GetElement(2)->fill;
    EXPECT_FLOAT_EQ(frac.gradient[2], 110);
    const LBrushInfo& user = image.GetElement(3)->fill;
    // With userSpaceOnUse the coordinates are taken as written, so the box at x = 10 has no
    // influence on the 5 and the 50.
    EXPECT_FLOAT_EQ(user.gradient[0], 5);
    EXPECT_FLOAT_EQ(user.gradient[2], 50);

    // b's stops come first; a's x1 overrides b's.
    const LBrushInfo& chained = image.GetElement(4)->fill;
    ASSERT_EQ(chained.stopCount, 2);
    EXPECT_EQ(chained.stopColours[0].red, 0xFF00);
    EXPECT_EQ(chained.stopColours[1].green, 0xFF00);
    EXPECT_FLOAT_EQ(chained.gradient[0], 3);  // 0.3 of the 10-wide box

    // A brush holds at most 20 stops; the last five of the 25 are dropped.
    EXPECT_EQ(image.GetElement(5)->fill.stopCount, 20);
    // A gradient needs two stops. A single one gives a brush with none, whereas the chained
    // gradient above reaches two by adding its own stop to that of the gradient it refers to.
    EXPECT_EQ(image.GetElement(6)->fill.stopCount, 0);
}

TEST(LSVGReaderPaint, ClipPathsMapGeometryToTheDocument)
{
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<defs><clipPath id=\"c\"><rect x=\"0\" y=\"0\" width=\"50\" height=\"40\"/></clipPath></defs>"
                       "<g transform=\"scale(2)\"><rect clip-path=\"url(#c)\" transform=\"translate(100, 0)\" x=\"10\" "
                       "y=\"1\" width=\"20\" height=\"30\" rx=\"5\" stroke=\"black\" stroke-width=\"3\"/></g>"
                       "<rect width=\"1\" height=\"1\"/>"
                       "<rect clip-path=\"url(#nothing)\" width=\"1\" height=\"1\"/>"),
                   image),
              0);
    ASSERT_EQ(image.GetElementCount(), 3u);
    const auto* rect = ElementAt<LVectorImageRect>(image, 0, kLVectorImageRect);
    ASSERT_TRUE(rect);
    // A clipped element gets its transforms worked into its geometry, so that clip and shape share
    // the coordinates of the document: the rect's own translate first, then the group's scale, (10
    // + 100) * 2 = 220. The transform has to be identity afterwards, or it would be applied twice.
    EXPECT_EQ(rect->x.value, 220);
    EXPECT_EQ(rect->y.value, 2);
    EXPECT_EQ(rect->width.value, 40);
    EXPECT_EQ(rect->rx.value, 10);
    EXPECT_TRUE(rect->transform.IsIdentity());
    // Scaled by the inherited transform only.
    EXPECT_EQ(rect->stroke.width, 6);
    ASSERT_TRUE(rect->hasClipPath);
    const LBoundingBox2T<float> clip = rect->clipPath.GetBoundsFast();
    // The clip follows the group's scale but not the translate of the rect itself: 50 * 2 = 100.
    // With the translate it would be (50 + 100) * 2 = 300.
    EXPECT_EQ(clip.right, 100);
    EXPECT_EQ(clip.bottom, 80);
    // The clip ends with the clipped subtree.
    EXPECT_FALSE(image.GetElement(1)->hasClipPath);
    // An unknown clip id leaves the element unclipped and drawn.
    EXPECT_FALSE(image.GetElement(2)->hasClipPath);
}

// The x of a use is handed down like any inherited attribute and is not added: the rect without an
// x gets 30, the one with its own x keeps 5. A use of an unknown id, or of a group it lies in,
// fails the whole load with 2. A count of -1 means that the number of elements left behind by the
// failure is not checked.
TEST(LSVGReaderPaint, UseDrawsWhatItNames)
{
    const struct {
        const char* body;
        int result;
        int count;
        float x;
    } cases[] = {
        {"<defs><rect id=\"r\" width=\"5\" height=\"5\"/></defs><use xlink:href=\"#r\" x=\"30\"/>", 0, 1, 30},
        {"<defs><rect id=\"r\" x=\"5\" width=\"5\" height=\"5\"/></defs><use xlink:href=\"#r\" x=\"30\"/>", 0, 1, 5},
        {"<defs><g id=\"g\"><rect width=\"5\" height=\"5\"/><circle r=\"1\"/></g></defs><use href=\"#g\"/>", 0, 2, 0},
        {"<use xlink:href=\"#none\"/>", 2, 0, 0},
        // A use that contains itself.
        {"<g id=\"loop\"><rect width=\"1\" height=\"1\"/><use xlink:href=\"#loop\"/></g>", 2, -1, 0},
    };
    for (const auto& c : cases) {
        LVectorImage image;
        EXPECT_EQ(Load(Svg(c.body), image), c.result) << c.body;
        if (c.count >= 0) {
            EXPECT_EQ(image.GetElementCount(), uint64_t(c.count)) << c.body;
        }
        if (c.count > 0) {
            const auto* rect = ElementAt<LVectorImageRect>(image, 0, kLVectorImageRect);
            ASSERT_TRUE(rect) << c.body;
            EXPECT_EQ(rect->x.value, c.x) << c.body;
        }
    }
    // Reuse nested ten deep, ten times each, would make 10^10 elements.
    std::string bomb = "<defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
    for (int level = 1; level <= 10; ++level) {
        bomb += "<g id=\"l" + std::to_string(level) + "\">";
        for (int k = 0; k < 10; ++k)
            bomb += "<use xlink:href=\"#l" + std::to_string(level - 1) + "\"/>";
        bomb += "</g>";
    }
    bomb += "</defs><use xlink:href=\"#l10\"/>";
    LVectorImage image;
    EXPECT_EQ(Load(Svg(bomb), image), 2);
    // What was drawn before the limit was reached stays in the image. In this document each rect
    // is drawn through a reference, so the limit on references bounds the elements too.
    EXPECT_LE(image.GetElementCount(), kLSVGMaxReferencesDecoded);

    // Groups nested 200 deep, each reused by the next of 30: the walk's
    // depth stays bounded.
    std::string deep = "<defs>";
    for (int level = 0; level < 30; ++level) {
        deep += "<g id=\"d" + std::to_string(level) + "\">";
        for (int k = 0; k < 200; ++k)
            deep += "<g>";
        if (level > 0)
            deep += "<use xlink:href=\"#d" + std::to_string(level - 1) + "\"/>";
        else
            deep += "<rect width=\"1\" height=\"1\"/>";
        for (int k = 0; k < 200; ++k)
            deep += "</g>";
        deep += "</g>";
    }
    deep += "</defs><use xlink:href=\"#d29\"/>";
    LVectorImage nested;
    EXPECT_EQ(Load(Svg(deep), nested), 2);
    // The only rect lies at the very bottom, in d0, more than 6000 groups below the starting use.
    // The walk has to give up before it gets there, so there is no element.
    EXPECT_EQ(nested.GetElementCount(), 0u);
}

}  // namespace

#include "library/core/LEncoders.h"
#include "library/images/LImage.h"
#include "library/images/LImageEncodeSettings.h"
#include "library/images/LVectorImageRender.h"
#include "platform/drawing/PImage.h"

namespace {

// A PNG file of a w x h picture, as bytes.
std::string MakePng(int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w) * h);
    // The left half is red and the right half blue, both opaque, so a picture that is mirrored or
    // cropped on the wrong side would show.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = x < w / 2 ? 0xFFFF0000 : 0xFF0000FF;
    PImage* image = PImageCreateWithPixels(w, h, pixels.data(), uint64_t(w) * 4);
    char path[] = "/tmp/svgpngXXXXXX";
    const int fd = mkstemp(path);
    // Only the unique name is needed; the writer is given the path and not the descriptor. As
    // mkstemp has made an empty file, a failed write gives an empty string, which the callers
    // check for.
    close(fd);
    PImageWritePNGFile(image, path);
    PImageRelease(image);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path);
    return bytes;
}

std::string DataUri(const std::string& bytes, const char* type = "image/png")
{
    LStringLongTemplate<char> text;
    // Without line breaks, because the result goes into an attribute value, where XML would turn
    // each break into a blank.
    LBase64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text, kLBase64NoLineBreaks);
    return std::string("data:") + type + ";base64," + text.GetString();
}

// The pixels of PNG bytes as 0xAARRGGBB, top row first; none when they
// do not decode.
std::vector<uint32_t> PngPixels(const void* data, uint64_t size)
{
    LImageBuffer buffer;
    // The size is checked first, so that the signature is not read from data too short to have
    // one.
    if (size < 8 || std::memcmp(data, "\x89PNG", 4) != 0 ||
        !LImage::Load(buffer, data, size, LImage::kEncodingPNG))
        return {};
    std::vector<uint32_t> pixels;
    for (int y = 0; y < buffer.GetHeightPixels(); ++y)
        for (int x = 0; x < buffer.GetWidthPixels(); ++x) {
            uint32_t word;
            // Rows start GetWidthBytes() apart, which may be more than four bytes a pixel, so the
            // position is worked out from the row start. memcpy reads the word without asking for
            // alignment.
            std::memcpy(&word, buffer.GetData() + uint64_t(y) * buffer.GetWidthBytes() + uint64_t(x) * 4, 4);
            pixels.push_back(word);
        }
    return pixels;
}

std::vector<uint32_t> PngPixels(const LVector<unsigned char>& png)
{
    return PngPixels(png.GetItems(), png.GetCount());
}

TEST(LSVGReaderPaint, PicturesOfOurOwnFormatsAreKeptAsPngAndDrawn)
{
    // 4 x 2, black and white, so that the one-bit and grey formats hold it
    // too; the right half white.
    const std::vector<uint32_t> pattern = {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF,
                                           0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    LImageBuffer source(LImageFormat(kLPFB8G8R8A8, 4, 2), true);
    ASSERT_TRUE(source.IsValid());
    for (int y = 0; y < 2; ++y)
        std::memcpy(source.GetData() + uint64_t(y) * source.GetWidthBytes(), &pattern[size_t(y) * 4], 16);
    const struct {
        LImage::Encoding encoding;
        const char* type;
    } formats[] = {
        {LImage::kEncodingBMP, "bmp"}, {LImage::kEncodingPCX, "pcx"}, {LImage::kEncodingPNM, "pnm"},
        {LImage::kEncodingPBM, "pbm"}, {LImage::kEncodingPGM, "pgm"}, {LImage::kEncodingPPM, "ppm"},
        {LImage::kEncodingPSD, "psd"}, {LImage::kEncodingRAS, "ras"}, {LImage::kEncodingTGA, "tga"},
        {LImage::kEncodingWBMP, "wbmp"},
    };
    LProcessInterfaceVoid job;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.type);
        LSizedArray<unsigned char> encoded;
        // The library's own encoder makes the test data, so the loop checks that what it writes
        // can come back as a picture inside a document.
        ASSERT_EQ(LImage::Save(source, encoded, f.encoding, LImageEncodeSettings()), 0);
        const std::string bytes(reinterpret_cast<const char*>(encoded.Get()), size_t(encoded.GetSize()));
        // Embedded, and linked as a file of its extension beside the
        // document.
        char folder[] = "/tmp/svgpictureXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string name = std::string("picture.") + f.type;
        const std::string file = std::string(folder) + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        // Only a name: the document itself is loaded from memory and is not written. Its folder is
        // what the bare file name in the second href is looked up in.
        const std::string document = std::string(folder) + "/picture.svg";
        const std::string hrefs[] = {DataUri(bytes, (std::string("image/") + f.type).c_str()), name};
        for (const std::string& href : hrefs) {
            LVectorImage image;
            ASSERT_EQ(Load(Svg("<image width=\"40\" height=\"20\" xlink:href=\"" + href + "\"/>",
                               "width=\"40\" height=\"20\""),
                           image, document.c_str()),
                      0);
            const auto* picture = ElementAt<LVectorImageImage>(image, 0, kLVectorImageImageType);
            EXPECT_TRUE(picture) << href.substr(0, 30);
            // Goes on to the next href and to the clean-up below; an ASSERT here would leave the
            // test and the folder behind.
            if (!picture)
                continue;
            // Whatever the format was, the element holds PNG data, and the pixels have to come
            // through the conversion unchanged.
            EXPECT_EQ(PngPixels(picture->png), pattern);
            LImageBuffer drawn;
            LVectorImageImageBufferSaveData size;
            size.width = 40;
            size.height = 20;
            ASSERT_EQ(LVectorImageSaveImageBuffer(job, drawn, image, size), 0);
            ASSERT_EQ(drawn.GetWidthPixels(), 40);
            // The top left square black, the bottom right white, both opaque.
            const unsigned char* black = drawn.GetData() + uint64_t(3) * drawn.GetWidthBytes() + 3 * 4;
            // Each of the 4 x 2 pixels covers a square of 10 x 10. Point (3, 3) lies in the first,
            // which is black, and (35, 15) in the last of the second row, which is white; both
            // keep away from the edges, where neighbours could blend.
            const unsigned char* white = drawn.GetData() + uint64_t(15) * drawn.GetWidthBytes() + 35 * 4;
            // The OR is 0 only when all three colour bytes are 0; the AND further down is 255 only
            // when all four bytes are.
            EXPECT_EQ(black[0] | black[1] | black[2], 0);
            EXPECT_EQ(black[3], 255);
            EXPECT_EQ(white[0] & white[1] & white[2] & white[3], 255);
        }
        unlink(file.c_str());
        rmdir(folder);
    }
}

// A linked picture is read from the document's folder and below only:
// absolute paths, "..", links out of the folder, URLs and documents
// without a folder are left out with a warning.
TEST(LSVGReaderPaint, LinkedPicturesOutsideTheDocumentsFolderAreLeftOut)
{
    const std::string png = MakePng(4, 4);
    ASSERT_FALSE(png.empty());
    char outer[] = "/tmp/svglinksXXXXXX";
    ASSERT_NE(mkdtemp(outer), nullptr);
    const std::string root(outer);
    const std::string inner = root + "/doc";
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((inner + "/pictures").c_str(), 0700), 0);
    std::ofstream(root + "/secret.png", std::ios::binary) << png;
    std::ofstream(inner + "/pictures/ok.png", std::ios::binary) << png;
    // The link has an ordinary name inside the folder but leads out of it, so the path has to be
    // judged by where it ends and not by its text. The other way round, a path with ".." that
    // comes back into the folder is read.
    ASSERT_EQ(symlink((root + "/secret.png").c_str(), (inner + "/pictures/link.png").c_str()), 0);
    const std::string document = inner + "/score.svg";
    const struct {
        std::string href;
        const char* documentPath;
        bool drawn;
    } table[] = {
        {"pictures/ok.png", document.c_str(), true},
        {"./pictures/../pictures/ok.png", document.c_str(), true},
        {"../secret.png", document.c_str(), false},
        {root + "/secret.png", document.c_str(), false},
        {"pictures/link.png", document.c_str(), false},
        {"file://" + root + "/secret.png", document.c_str(), false},
        {"pictures/ok.png", nullptr, false},
    };
    for (const auto& row : table) {
        LVectorImage image;
        std::string warning;
        // Leaving a picture out does not fail the load: the result stays 0 and only the warning
        // tells of it.
        ASSERT_EQ(Load(Svg("<image width=\"4\" height=\"4\" xlink:href=\"" + row.href + "\"/>"), image,
                       row.documentPath, &warning),
                  0)
            << row.href;
        EXPECT_EQ(image.GetElementCount(), row.drawn ? 1u : 0u) << row.href;
        EXPECT_EQ(warning, row.drawn ? "" : "The picture \"" + row.href +
                                                "\" was left out: only pictures in the document's folder are read.")
            << row.href;
    }
    // Removes the link itself and does not follow it.
    std::filesystem::remove_all(root);
}

TEST(LSVGReaderPaint, ImagesKeepTheirPictureAndAspect)
{
    const std::string png = MakePng(200, 100);
    ASSERT_FALSE(png.empty());
    const std::string uri = DataUri(png);
    // The picture is 200 x 100 and the box 100 x 100. With meet it is halved to 100 x 50 and the
    // element shrinks with it; with slice the element fills the box and shows a part 100 source
    // pixels wide. With "none", and without the attribute, it is stretched over the box and a crop
    // width of 0 means the whole picture.
    const struct {
        std::string attributes;
        int count;
        float width, height;
        int cropWidth;
    } cases[] = {
        {"width=\"100\" height=\"100\"", 1, 100, 100, 0},
        {"width=\"100\" height=\"100\" preserveAspectRatio=\"xMidYMid meet\"", 1, 100, 50, 0},
        {"width=\"100\" height=\"100\" preserveAspectRatio=\"xMidYMid slice\"", 1, 100, 100, 100},
        {"width=\"100\" height=\"100\" preserveAspectRatio=\"none\"", 1, 100, 100, 0},
    };
    for (const auto& c : cases) {
        LVectorImage image;
        ASSERT_EQ(Load(Svg("<image x=\"3\" y=\"4\" " + c.attributes + " xlink:href=\"" + uri + "\"/>"), image), 0);
        ASSERT_EQ(image.GetElementCount(), uint64_t(c.count)) << c.attributes;
        const auto* picture = ElementAt<LVectorImageImage>(image, 0, kLVectorImageImageType);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->x.value, 3);
        EXPECT_EQ(picture->width.value, c.width) << c.attributes;
        EXPECT_EQ(picture->height.value, c.height) << c.attributes;
        EXPECT_EQ(picture->cropWidth, c.cropWidth) << c.attributes;
        // Even with slice the stored picture is complete: the crop is kept as numbers and not cut
        // out of the data.
        EXPECT_EQ(PngPixels(picture->png), PngPixels(png.data(), png.size()));
    }
    // An SVG picture, broken data and a missing file create nothing, but
    // widen the document.
    const std::string broken[] = {
        DataUri("<svg/>", "image/svg+xml"),
        DataUri(png.substr(0, 30)),
        "data:image/png;base64,!!!!",
        "/nonexistent/picture.png",
    };
    for (const std::string& href : broken) {
        LVectorImage image;
        ASSERT_EQ(Load(Svg("<image width=\"70\" height=\"60\" xlink:href=\"" + href + "\"/>", ""), image), 0);
        // The load itself succeeds; only the picture is missing.
        EXPECT_EQ(image.GetElementCount(), 0u) << href.substr(0, 40);
        EXPECT_EQ(image.width, 71);  // with half the default stroke width
    }
}

}  // namespace

namespace {

TEST(LSVGReaderText, TextOnAPath)
{
    LVectorImage image;
    ASSERT_EQ(Load(Svg("<defs><path id=\"across\" d=\"M 10 50 L 60 50\"/><path id=\"down\" d=\"m 100 0 v 300\"/>"
                       "</defs>"
                       "<text font-size=\"20\"><textPath xlink:href=\"#across\">ABCDEFGHIJ</textPath></text>"
                       "<text font-size=\"20\"><textPath xlink:href=\"#down\" dy=\"5\">ab</textPath></text>"
                       "<text><textPath xlink:href=\"#nothing\">x</textPath></text>",
                       "width=\"300\" height=\"300\""),
                   image),
              0);
    // The paths in defs are not drawn, and text along an unknown path is left out, so two of the
    // three texts remain.
    ASSERT_EQ(image.GetElementCount(), 2u);
    const auto* across = TextAt(image, 0);
    ASSERT_TRUE(across);
    // On a path each character is a segment of its own, since each needs its own position and
    // rotation.
    ASSERT_EQ(across->segments.GetCount(), 10u);
    EXPECT_STREQ(across->segments[0].text, "A");
    EXPECT_NEAR(across->segments[0].x, 10, 1e-3);
    EXPECT_NEAR(across->segments[0].y, 50, 1e-3);
    EXPECT_NEAR(across->segments[0].rotation, 0, 1e-3);
    EXPECT_GT(across->segments[1].x, across->segments[0].x + 5);
    // Past the end of the 50-unit path a character goes to the origin.
    EXPECT_EQ(across->segments[9].x, 0);
    EXPECT_EQ(across->segments[9].y, 0);
    const auto* down = TextAt(image, 1);
    ASSERT_TRUE(down);
    ASSERT_EQ(down->segments.GetCount(), 2u);
    // The rotation is that of the path at the character: straight down the page is 90 degrees.
    EXPECT_NEAR(down->segments[0].rotation, 90, 1e-3);
    // dy moves off the path along its normal: to the left of a downward
    // path on the page.
    EXPECT_NEAR(down->segments[0].x, 95, 1e-3);
    EXPECT_NEAR(down->segments[0].y, 0, 1e-3);
    EXPECT_GT(down->segments[1].y, 5);

    // A use of a text path lays its text along that path, in the use's
    // fill.
    LVectorImage reused;
    ASSERT_EQ(Load(Svg("<defs><path id=\"down\" d=\"m 100 0 v 300\"/>"
                       "<text><textPath id=\"tp\" xlink:href=\"#down\">ab</textPath></text></defs>"
                       "<use xlink:href=\"#tp\" fill=\"red\"/>",
                       "width=\"300\" height=\"300\""),
                   reused),
              0);
    // The original lies in defs and draws nothing, so the one element comes from the use alone.
    ASSERT_EQ(reused.GetElementCount(), 1u);
    const auto* again = TextAt(reused, 0);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->segments.GetCount(), 2u);
    EXPECT_STREQ(again->segments[0].text, "a");
    EXPECT_STREQ(again->segments[1].text, "b");
    EXPECT_NEAR(again->segments[0].x, 100, 1e-3);
    EXPECT_NEAR(again->segments[0].y, 0, 1e-3);
    EXPECT_NEAR(again->segments[0].rotation, 90, 1e-3);
    EXPECT_GT(again->segments[1].y, 5);
    EXPECT_EQ(again->fill.colour.red, 0xFF00);
    EXPECT_EQ(again->fill.colour.green, 0);
}

// The distance is measured along the line: 15 uses up the first stretch of 10 and goes 5 into the
// second, giving (10, 5) with an angle of 90. The end at 20 still belongs to the path. The answer
// starts as -1 in every field, so the rows for 25 and -1 show that a distance off the path leaves
// it untouched.
TEST(LSVGReaderText, PathPointsFromDistance)
{
    LArray<LPointTemplate<float>> points;
    points.SetArrayCapacity(3);
    points[0] = {0, 0};
    points[1] = {10, 0};
    points[2] = {10, 10};
    const struct {
        float distance;
        float x, y, angle;
    } cases[] = {{0, 0, 0, 0}, {5, 5, 0, 0}, {15, 10, 5, 90}, {20, 10, 10, 90}, {25, -1, -1, -1}, {-1, -1, -1, -1}};
    for (const auto& c : cases) {
        LSVGPathPointF answer;
        answer.point = {-1, -1};
        answer.angle = -1;
        LSVGGetPathPointFromDistance(answer, points, 3, c.distance);
        EXPECT_NEAR(answer.point.x, c.x, 1e-4) << c.distance;
        EXPECT_NEAR(answer.point.y, c.y, 1e-4) << c.distance;
        EXPECT_NEAR(answer.angle, c.angle, 1e-4) << c.distance;
    }
    LSVGPathPointF answer;
    answer.angle = 7;
    LSVGGetPathPointFromDistance(answer, points, 1, 0);
    // A single point has no stretch to take a direction from, so the answer is not written even
    // for distance 0.
    EXPECT_EQ(answer.angle, 7);
}

}  // namespace
