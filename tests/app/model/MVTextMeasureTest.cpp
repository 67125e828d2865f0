#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/model/MVTextMeasure.h"
#include "library/core/LFontAttributes.h"

namespace {

LFontAttributes Font(const char* family, float size, int32_t style = 0)
{
    return LFontAttributes(family, size, LFontAttributes::kUnitContext, style);
}

// Score texts are sized in stave heights: measuring at 0.32 must agree
// with measuring at 320 scaled down, or small texts are laid out wrongly.
TEST(MVTextMeasureTest, MeasuresInTheUnitOfTheFontSize)
{
    for (const char* family : {"DejaVu Sans", "Liberation Serif", ""}) {
        for (int32_t style : {0, LFontAttributes::kBold | LFontAttributes::kItalic}) {
            SCOPED_TRACE(std::string(family) + " " + std::to_string(style));
            const MVStringSize small = MVMeasureStringFloat("Allegro ma non troppo", Font(family, 0.32f, style),
                                                            false, false);
            const MVStringSize large = MVMeasureStringFloat("Allegro ma non troppo", Font(family, 320, style),
                                                            false, false);
            ASSERT_GT(large.width, 0);
            EXPECT_NEAR(small.width * 1000, large.width, large.width * 1e-3);
            EXPECT_NEAR(small.height * 1000, large.height, large.height * 1e-3);
            // The padded size adds a sixth of the size to both sides.
            const MVStringSize padded = MVMeasureStringFloat("Allegro ma non troppo", Font(family, 320, style),
                                                             true, true);
            EXPECT_NEAR(padded.width, large.width + 320.0f / 6, 1e-2);
            EXPECT_NEAR(padded.height, large.height + 320.0f / 6, 1e-2);
        }
    }
    // Two lines are as wide as the wider one and twice as high.
    const MVStringSize one = MVMeasureStringFloat("Andante", Font("DejaVu Sans", 12), false, false);
    const MVStringSize two = MVMeasureStringFloat("Andante\nLento", Font("DejaVu Sans", 12), false, false);
    EXPECT_FLOAT_EQ(two.width, one.width);
    EXPECT_NEAR(two.height, 2 * one.height, 1e-3);
}

TEST(MVTextMeasureTest, BadTextAndSizesHaveDefinedSizes)
{
    const float size = 10;
    const MVStringSize empty = MVMeasureStringFloat("", Font("DejaVu Sans", size), false, false);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    const MVStringSize none = MVMeasureStringFloat(nullptr, Font("DejaVu Sans", size), true, true);
    EXPECT_FLOAT_EQ(none.width, size / 6);  // only the padding
    EXPECT_FLOAT_EQ(none.height, size / 6);

    // Bad bytes measure as replacement characters, never as nothing.
    EXPECT_GT(MVMeasureStringFloat("\xff\xfe\xc3", Font("DejaVu Sans", size), false, false).width, 0);
    const MVStringSize zero = MVMeasureStringFloat("Presto", Font("DejaVu Sans", 0), true, true);
    EXPECT_EQ(zero.width, 0);
    EXPECT_EQ(zero.height, 0);
    const MVStringSize positive = MVMeasureStringFloat("Presto", Font("DejaVu Sans", size), true, true);
    const MVStringSize negative = MVMeasureStringFloat("Presto", Font("DejaVu Sans", -size), true, true);
    EXPECT_FLOAT_EQ(negative.width, positive.width);
    EXPECT_FLOAT_EQ(negative.height, positive.height);
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        const MVStringSize s = MVMeasureStringFloat("Presto", Font("DejaVu Sans", bad), true, true);
        EXPECT_EQ(s.width, 0);
        EXPECT_EQ(s.height, 0);
    }
    const MVStringSize huge = MVMeasureStringFloat("Presto", Font("DejaVu Sans", 1e9f), false, false);
    EXPECT_TRUE(std::isfinite(huge.width));
    EXPECT_GT(huge.width, 1e9f);
}

TEST(MVTextMeasureTest, DefaultFontIsThePlatformDefaultWithoutLucidaGrande)
{
    // Test runs see only DejaVu and Liberation.
    EXPECT_STREQ(MVFindDefaultFont(), "");
}

TEST(MVTextMeasureTest, TrimsToTheLongestPrefixThatFitsWithAnEllipsis)
{
    // Monospaced, so that prefix widths are exact multiples.
    const LFontAttributes font = Font("DejaVu Sans Mono", 10);
    auto width = [&](const char* t) { return MVMeasureStringFloat(t, font, false, false).width; };
    const float dots = width("...");
    const float advance = width("a");
    LStringLongTemplate<char> out;

    struct Case {
        const char* text;
        float limit;
        bool trimmed;
        const char* result;
    };
    const Case cases[] = {
        {"Moderatoxyz", width("Mod") + dots + advance / 2, true, "Mod..."},
        // Exactly the prefix plus the ellipsis is not below the limit.
        {"Moderatoxyz", width("Mod") + dots, true, "Mo..."},
        {"Moderatoxyz", dots / 2, true, "..."},
        {"Moderatoxyz", -5, true, "..."},
        {"Moderatoxyz", width("Moderatoxyz"), false, ""},  // fits
        {"M", 0, false, ""},                               // one character: never
        {"", 0, false, ""},
        {nullptr, 0, false, ""},
        {"Moderatoxyz", NAN, false, ""},
        // Characters, not bytes: the cut never splits one.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", width("\xc3\xa9\xc3\xa9") + dots + advance / 2, true,
         "\xc3\xa9\xc3\xa9..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        SCOPED_TRACE(c.limit);
        out = "stale";
        EXPECT_EQ(MVTrimTextToWidth(out, c.text, font, c.limit), c.trimmed);
        EXPECT_STREQ(out.GetString(), c.result);
    }
    // Invalid bytes are measured as the platform reads them; either way the
    // result is a trimmed text or none.
    const bool trimmed = MVTrimTextToWidth(out, "\xff\xfe" "A\xff\xff\xc3", font, dots / 2);
    EXPECT_EQ(std::string(out.GetString()), trimmed ? "..." : "");
}

} // namespace
