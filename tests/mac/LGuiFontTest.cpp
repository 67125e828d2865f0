/*
 * Checks the GUI font wrapper: how sizes in pixels, points and other units become platform point
 * sizes, how faces and styles are chosen, and how fonts are shared between wrappers. Pixel sizes
 * are divided by a ratio taken from the 13-point system font, so most expected sizes are written
 * in terms of that ratio or of 13. Later tests follow the current and previous font of a paint
 * context through changes and a restoring scope. The last ones cover text measuring and the ascent
 * and descent of font requests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "library/core/LFontAttributes.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PTextLayout.h"

namespace {

// Gives the width unrounded, so tests can compare it directly or round it up themselves. The
// length passed is in bytes, not characters.
double LineWidth(PFont* font, const char* text)
{
    return PTextMeasureLine(font, text, std::strlen(text)).width;
}

// Line height per point of the system font; a pixel size divided by it gives points. At a ratio of
// 1.3, 26 pixels would be 20 points.
float Ratio()
{
    return LMacFontSizeGetRatio();
}

TEST(LGuiFontTest, RatioIsTheSystemFontsLineHeightOverItsSize)
{
    PFont* system = PFontCreateSystemFont(13);
    const float r = Ratio();
    EXPECT_NEAR(r, PFontGetLineHeight(system) / 13, 1e-6);
    EXPECT_EQ(Ratio(), r);
    const PSize cell = LMacCharacterSize();
    EXPECT_NEAR(cell.height, PFontGetLineHeight(system), 1e-6);
    // The cell width is the average over 26 capitals, 26 small letters and 10 digits, so 62 cells
    // must add up to the width of the whole string.
    EXPECT_NEAR(cell.width * 62,
                LineWidth(system, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
                1e-6);
    EXPECT_NEAR(LMacFontSizeFromPixels(26), 26 / r, 1e-5);
    PFontRelease(system);
}

TEST(LGuiFontTest, FacesFallBackToTheSystemFont)
{
    struct Case {
        const char* face;
        bool bold, italic;
        bool system;
        const char* family;  // null: the system family
        uint32_t traits;
    };
    // A face that is null, empty, unknown or the system font's own name gives the system font,
    // with bold and italic still applied. A known alias such as Arial resolves to another family
    // without counting as a fallback, and a PostScript name brings its own bold although the flag
    // is off.
    const Case cases[] = {
        {nullptr, false, false, true, nullptr, 0},
        {"", true, false, true, nullptr, PFontBoldTrait},
        {".AppleSystemUIFont", false, true, true, nullptr, PFontItalicTrait},
        {"No Such Face", true, true, true, nullptr, PFontBoldTrait | PFontItalicTrait},
        {"Liberation Serif", false, false, false, "Liberation Serif", 0},
        {"Arial", false, true, false, "Liberation Sans", PFontItalicTrait},
        // A PostScript name when no family has the name.
        {"DejaVuSans-Bold", false, false, false, "DejaVu Sans", PFontBoldTrait},
    };
    // Kept until after the loop, since the cases with a null family compare with its family name.
    PFont* system = PFontCreateSystemFont(13);
    for (const Case& c : cases) {
        const LGuiFont f(13, c.bold, false, c.italic, c.face, false);
        ASSERT_NE(f.font, nullptr);
        const char* label = c.face ? c.face : "(null)";
        EXPECT_EQ(f.isSystemFont, c.system) << label;
        EXPECT_STREQ(PFontGetFamilyName(f.font), c.family ? c.family : PFontGetFamilyName(system))
            << label;
        EXPECT_EQ(PFontGetSymbolicTraits(f.font), c.traits) << label;
        // 13 font units on a 13-point system font: 13 / R points.
        EXPECT_NEAR(f.GetPointSize(), 13 / Ratio(), 1e-5) << label;
    }
    PFontRelease(system);
}

TEST(LGuiFontTest, WeightsMapOntoTheWeightTraitAndNeverBold)
{
    struct Case {
        int weight;
        const char* face;
        int expected;
    };
    // Weights from 100 to 900 reach a named face unchanged. Both 0 and any use of the system font,
    // even with 900, end at 400.
    const Case cases[] = {
        {500, "DejaVu Sans", 500}, {100, "DejaVu Sans", 100}, {900, "DejaVu Sans", 900},
        // No weight trait: the regular face.
        {0, "DejaVu Sans", 400},
        // The system font takes no weight.
        {900, nullptr, 400},
    };
    for (const Case& c : cases) {
        const LGuiFont f(12, c.weight, 77, true, false, c.face, true);
        EXPECT_EQ(PFontGetWeight(f.font), c.expected) << c.weight;
        EXPECT_TRUE(f.underline);
        EXPECT_TRUE(f.strikeOut);
    }
}

TEST(LGuiFontTest, SizeAndBoldConversions)
{
    LGuiFont f(12, false, false, false, "DejaVu Sans", false);
    // The sign of a size is dropped: -24 and 24 both give 24 / ratio points.
    f.SetSize(-24);
    EXPECT_NEAR(f.GetPointSize(), 24 / Ratio(), 1e-5);
    f.SetSize(24);
    EXPECT_NEAR(f.GetPointSize(), 24 / Ratio(), 1e-5);
    f.SetBold(true);
    EXPECT_EQ(PFontGetSymbolicTraits(f.font), uint32_t(PFontBoldTrait));
    // Asking for a style the font already has must keep the same platform font object, which is
    // why pointers are compared here and not traits.
    PFont* before = f.font;
    f.SetBold(true);
    EXPECT_EQ(f.font, before);
    f.SetBold(false);
    EXPECT_EQ(PFontGetSymbolicTraits(f.font), 0u);
    EXPECT_STREQ(PFontGetFamilyName(f.font), "DejaVu Sans");

    // Without a platform font nothing happens.
    LGuiFont empty;
    // The setters accept a wrapper without a platform font and must not create one as a side
    // effect.
    empty.SetSize(12);
    empty.SetBold(true);
    EXPECT_EQ(empty.font, nullptr);
    EXPECT_TRUE(empty.isSystemFont);
}

TEST(LGuiFontTest, CopiesShareTheFontAndCopyTheFlags)
{
    const LGuiFont source(20, true, true, false, "Liberation Sans", true);
    LGuiFont target(10, false, false, true, nullptr, false);
    target.SetFont(source);
    EXPECT_EQ(target.font, source.font);
    EXPECT_FALSE(target.isSystemFont);
    EXPECT_TRUE(target.underline);
    EXPECT_TRUE(target.strikeOut);
    // Two holders, source and target. The check comes before the copy below, which shares the same
    // font as well.
    EXPECT_EQ(source.font->GetRetainCount(), 2);

    const LGuiFontEx copy(source);
    EXPECT_EQ(copy.font, source.font);
    EXPECT_TRUE(copy.underline);
    // The braces matter: with parentheses this line would declare a function taking a function,
    // not a variable.
    const LGuiFontEx fromEmpty{LGuiFont()};
    EXPECT_EQ(fromEmpty.font, nullptr);
    EXPECT_TRUE(fromEmpty.isSystemFont);
    EXPECT_FALSE(fromEmpty.underline);
}

TEST(LGuiFontTest, DialogAndControlFontsScaleTheSystemFont)
{
    LGuiFont heading;
    // The size is a factor on the 13-point system font: 1.5 * 13 = 19.5. There is no source
    // dialog, so styles to be taken from it come out off.
    heading.CreateFromDialog(nullptr, 1.5f, nullptr, kFontStyleOn, kFontStyleFromSource,
                             kFontStyleFromSource, kFontStyleOff);
    EXPECT_NEAR(heading.GetPointSize(), 19.5, 1e-5);
    EXPECT_EQ(PFontGetSymbolicTraits(heading.font), uint32_t(PFontBoldTrait));
    EXPECT_TRUE(heading.isSystemFont);
    EXPECT_FALSE(heading.underline);

    LGuiFont bigger;
    // Here the number is added and not multiplied: 4 pixels become 4 / ratio points on top of the
    // 13.
    bigger.CreateFromDialog(nullptr, 4, false, true);
    EXPECT_NEAR(bigger.GetPointSize(), 4 / Ratio() + 13, 1e-5);
    EXPECT_TRUE(bigger.underline);

    // The face is never the control's; styles not asked for are off.
    LGuiFont small;
    small.CreateFromControl(nullptr, 0.9f, "Liberation Serif", kFontStyleFromSource,
                            kFontStyleOn, kFontStyleOn, kFontStyleFromSource);
    EXPECT_NEAR(small.GetPointSize(), 11.7, 1e-5);
    EXPECT_STREQ(PFontGetFamilyName(small.font), "Liberation Serif");
    EXPECT_EQ(PFontGetSymbolicTraits(small.font), uint32_t(PFontItalicTrait));
    EXPECT_TRUE(small.underline);
    EXPECT_FALSE(small.strikeOut);
}

TEST(LGuiFontTest, PaintContextFontsAndTheirRestoreScope)
{
    LPaintContext context;
    const float r = Ratio();
    // The default size is rounded to whole pixels and then converted back. With a ratio of 1.2,
    // 15.6 + 0.5 is cut to 16 pixels, which gives 13.33 points and not 13.
    EXPECT_NEAR(context.font.GetPointSize(), std::trunc(r * 13 + 0.5f) / r, 1e-5);
    EXPECT_NEAR(context.previousFont.GetPointSize(), context.font.GetPointSize(), 1e-9);
    EXPECT_TRUE(context.font.isSystemFont);

    PFont* original = context.font.font;
    {
        // Remembers the current font and puts it back when the block ends, however many size
        // changes happen in between.
        LFontRestoreScope scope(context);
        SetFontSize(context, true);
        EXPECT_NEAR(context.font.GetPointSize(), 13 * 1.25, 1e-5);
        EXPECT_EQ(context.previousFont.font, original);
        SetFontSize(context, false);
        // Both sizes are taken from 13 and don't build on each other: the result is 11.05 points,
        // not 0.85 of the 16.25 set before.
        EXPECT_NEAR(context.font.GetPointSize(), 13 * 0.85, 1e-5);
    }
    EXPECT_EQ(context.font.font, original);
    // The restore records the font it replaced, just as an ordinary change does, so the previous
    // font is now the small one.
    EXPECT_NEAR(context.previousFont.GetPointSize(), 13 * 0.85, 1e-5);
}

TEST(LGuiFontTest, FontRequestsSelectPointSizesAndStyles)
{
    const float r = Ratio();
    struct Case {
        float size;
        int32_t unit;
        int32_t style;
        double points;
        uint32_t traits;
        bool underline, strikeOut;
    };
    // 25.4 millimetres are one inch, or 72 points. A system-relative size multiplies 13, an
    // unknown unit such as 7 ignores the size and gives 13, pixels are divided by the ratio, and
    // context units count as points.
    const Case cases[] = {
        {25.4f, LFontAttributes::kUnitMillimetres, 0, 72, 0, false, false},
        {1.5f, LFontAttributes::kUnitSystemRelative, 0, 19.5, 0, false, false},
        {99, 7, 0, 13, 0, false, false},
        {15, LFontAttributes::kUnitPixels, 0, 15 / r, 0, false, false},
        {0.5f, LFontAttributes::kUnitContext, LFontAttributes::kBold | LFontAttributes::kItalic,
         0.5, PFontBoldTrait | PFontItalicTrait, false, false},
        {12, LFontAttributes::kUnitPoints,
         LFontAttributes::kUnderline | LFontAttributes::kStrikeOut, 12, 0, true, true},
    };
    // One context serves all cases, so leftovers would show: the last case expects no traits right
    // after one that set bold and italic.
    LPaintContext context;
    for (const Case& c : cases) {
        PFont* before = context.font.font;
        LPaintSurface::SetFont(context,
                               LFontAttributes("Liberation Sans", c.size, c.unit, c.style));
        EXPECT_NEAR(context.font.GetPointSize(), c.points, 1e-4) << c.unit << " " << c.size;
        EXPECT_EQ(PFontGetSymbolicTraits(context.font.font), c.traits);
        EXPECT_EQ(context.font.underline, c.underline);
        EXPECT_EQ(context.font.strikeOut, c.strikeOut);
        EXPECT_STREQ(PFontGetFamilyName(context.font.font), "Liberation Sans");
        EXPECT_EQ(context.previousFont.font, before);
    }
    // An empty family is the system font.
    context.SetFont(LFontAttributes("", 10, LFontAttributes::kUnitPoints));
    EXPECT_TRUE(context.font.isSystemFont);
}

TEST(LGuiFontTest, MeasuringInAFontJoinsTheLines)
{
    LGuiFont font;
    font.CocoaFontCreate("DejaVu Sans", 14, false, false, 0);
    // Starts at -1 so that the zeros expected for text without visible characters must really have
    // been written.
    int w = -1, h = -1;
    LGuiFontMeasureText(font, "\r\n", -1, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    LGuiFontMeasureText(font, nullptr, -1, w, h);
    EXPECT_EQ(w, 0);

    int joinedW = 0, joinedH = 0;
    LGuiFontMeasureText(font, "Allegrovivace", -1, joinedW, joinedH);
    // The newline is dropped, not laid out: the result is as wide as the joined word and one line
    // high, with both sides rounded up to whole units.
    LGuiFontMeasureText(font, "Allegro\nvivace", -1, w, h);
    EXPECT_EQ(w, joinedW);
    EXPECT_EQ(h, joinedH);
    EXPECT_EQ(w, static_cast<int>(std::ceil(LineWidth(font.font, "Allegrovivace"))));
    EXPECT_EQ(h, static_cast<int>(std::ceil(PFontGetLineHeight(font.font))));

    // The first characters only, counted as UTF-8 characters.
    LGuiFontMeasureText(font, "\xc3\xa9t\xc3\xa9 long", 3, w, h);
    // The three characters take five bytes, as both accented letters need two. Counting bytes
    // would stop after the second character and measure too little.
    EXPECT_EQ(w, static_cast<int>(std::ceil(LineWidth(font.font, "\xc3\xa9t\xc3\xa9"))));
}

TEST(LGuiFontTest, AscentAndDescentOfRequests)
{
    PFont* dejavu = PFontCreateWithFamily("DejaVu Sans", 20, 0, false, 0);
    for (int32_t unit :
         {int32_t(LFontAttributes::kUnitPoints), int32_t(LFontAttributes::kUnitPixels),
          int32_t(LFontAttributes::kUnitContext)}) {
        // Points, pixels and context units all give the metrics of a 20-point font: unlike in the
        // size tests above, pixels are not divided by the ratio here. The request is bold but is
        // held against the regular face.
        const LFontAttributes request("DejaVu Sans", 20, unit, LFontAttributes::kBold);
        EXPECT_NEAR(LFontAttributesGetAscent(request), PFontGetAscent(dejavu), 1e-4) << unit;
        EXPECT_NEAR(LFontAttributesGetDescent(request), PFontGetDescent(dejavu), 1e-4) << unit;
    }
    // Units that these functions don't handle, including an unknown one, give 0 and not an
    // estimate.
    for (int32_t unit : {int32_t(LFontAttributes::kUnitSystemRelative),
                         int32_t(LFontAttributes::kUnitMillimetres), 9}) {
        const LFontAttributes request("DejaVu Sans", 20, unit);
        EXPECT_EQ(LFontAttributesGetAscent(request), 0) << unit;
        EXPECT_EQ(LFontAttributesGetDescent(request), 0) << unit;
    }
    // Tiny score sizes keep their proportions.
    const LFontAttributes tiny("DejaVu Sans", 0.02f, LFontAttributes::kUnitContext);
    // 0.02 * 1000 = 20, so the scaled ascent must match the 20-point font. Rounding or a minimum
    // size inside the calculation would be magnified a thousandfold and fail.
    EXPECT_NEAR(LFontAttributesGetAscent(tiny) * 1000, PFontGetAscent(dejavu), 1e-3);
    PFontRelease(dejavu);
}

} // namespace
