/*
 * Checks how font attributes are filled in, copied, compared and turned into a font selection, and
 * how a solid brush sets a context's fill colour. LFontAttributesSelect combines the attributes
 * with a system font size and a ratio, giving a point size and style flags. The brush is applied
 * to and restored on a one-pixel bitmap context.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/core/LFontAttributes.h"
#include "library/core/LVector.h"
#include "library/graphics/LGuiBrush.h"
#include "platform/drawing/PGC.h"

TEST(LFontAttributes, DefaultsCopiesAndEquality)
{
    LVector<LFontAttributes> v;
    v.SetSize(1);
    EXPECT_STREQ(v[0].GetFamily(), "");
    EXPECT_EQ(v[0].size, 1.0f);
    EXPECT_EQ(v[0].sizeUnit, 0);
    EXPECT_EQ(v[0].secondFactor, 1.0f);
    EXPECT_EQ(v[0].style, 0);

    const std::string family259(259, 'f');
    const std::string family400(400, 'g');
    LFontAttributes a(family259.c_str(), 12.0f, 1);
    LFontAttributes copy(a);
    EXPECT_EQ(std::string(copy.GetFamily()), family259);
    // A family of 259 characters is kept whole, while one of 400 is cut to its first 259.
    copy.SetFamily(family400.c_str());
    EXPECT_EQ(std::string(copy.GetFamily()), family400.substr(0, 259));

    LFontAttributes b("Serif", 10.0f, 1, 1, 2.0f);
    LFontAttributes c = b;
    EXPECT_TRUE(c == b);
    // Floats near 10 are about 9.5e-7 apart, so adding 1e-8 rounds back to 10.0f, while the 1e-6
    // steps below do reach another value.
    c.size = 10.0f + 1e-8f;
    EXPECT_TRUE(c == b);
    const struct {
        void (*change)(LFontAttributes&);
    } differences[] = {
        {[](LFontAttributes& f) { f.size += 1e-6f; }},
        {[](LFontAttributes& f) { f.secondFactor += 1e-6f; }},
        {[](LFontAttributes& f) { f.sizeUnit = 4; }},
        {[](LFontAttributes& f) { f.style = 3; }},
        {[](LFontAttributes& f) { f.SetFamily("Sans"); }},
    };
    for (const auto& d : differences) {
        LFontAttributes changed = b;
        d.change(changed);
        EXPECT_TRUE(changed != b);
    }
}

TEST(LFontAttributes, SizeUnitsAndStyles)
{
    const float system = 13.0f;
    const float ratio = 1.25f;
    const struct {
        float size;
        int32_t unit;
        float points;
    } cases[] = {
        {25.4f, 3, 72.0f}, {1.5f, 0, 19.5f}, {99.0f, 7, 13.0f}, {-3.0f, -1, 13.0f},
        {10.0f, 2, 8.0f},  {11.0f, 1, 11.0f}, {0.5f, 4, 0.5f},
    };
    // Unit 0 multiplies by the system size (1.5 * 13 = 19.5), unit 2 divides by the ratio (10 /
    // 1.25 = 8) and unit 3 gives 25.4 * 72 / 25.4 = 72. Units 7 and -1 give the system size,
    // whatever size was asked for.
    for (const auto& c : cases) {
        LFontAttributes f("Serif", c.size, c.unit);
        EXPECT_FLOAT_EQ(LFontAttributesSelect(f, system, ratio).pointSize, c.points) << c.unit;
    }
    // Style 12 is 4 + 8, so the bits of value 1 and 2 are clear.
    LFontAttributes decorated("Serif", 10.0f, 1, 12);
    const LFontSelection s = LFontAttributesSelect(decorated, system, ratio);
    EXPECT_FALSE(s.bold);
    EXPECT_FALSE(s.italic);
    EXPECT_TRUE(s.underline);
    EXPECT_TRUE(s.strikeOut);
}

TEST(LGuiBrush, ApplySetsTheFillColourInSinglePrecision)
{
    PRef<PGC> gc = PRef<PGC>::Adopt(PGCCreateBitmapContext(nullptr, 1, 1, 0));
    LGuiColorAlpha colour;
    colour.red = 0xFF00;
    colour.green = 0x8000;
    colour.blue = 0x0000;
    colour.alpha = 255;
    LGuiSolidBrush brush(colour);
    brush.Apply(gc.Get());
    PColor fill;
    ASSERT_TRUE(PGCGetFillColor(gc.Get(), &fill));
    EXPECT_DOUBLE_EQ(fill.red, static_cast<double>(255 * 0.003921569f));
    EXPECT_DOUBLE_EQ(fill.green, static_cast<double>(128 * 0.003921569f));
    // In double precision 128 / 255 is 0.501960784, about 3e-8 lower, which this tolerance
    // rejects.
    EXPECT_NEAR(fill.green, 0.501960814, 1e-9);
    EXPECT_EQ(fill.blue, 0.0);
    EXPECT_DOUBLE_EQ(fill.alpha, static_cast<double>(255 * 0.003921569f));
    brush.Restore(gc.Get());
    brush.Apply(nullptr); // a missing context is tolerated

    LPrintFunction print;
    EXPECT_TRUE(print.CanPrint(nullptr, nullptr));
}
