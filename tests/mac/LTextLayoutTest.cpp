/*
 * Checks the size, position and trimming of laid-out text against values found another way: the
 * width of a single line from PTextMeasureLine, and multiples of the font's line height. The tests
 * reach the layout by three routes: LPaintSurface::MeasureText with a paint context, an
 * LCocoaTextManagerImpl built in the test, and LPaintSurfaceAdvancedTextMeasurer, which needs no
 * window. The fixture's context holds the font, so a test that changes it must do so before it
 * takes expected widths or heights. Tests that use a manager directly measure first and then read
 * its layout, because that layout belongs to the latest call. Later tests compare managers,
 * threads and malformed input.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "library/core/LFontAttributes.h"
#include "library/core/LThread.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/drawing/LTextLayout.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PTextLayout.h"

namespace {

const LDrawTextFormat kTypographic = LDrawTextFormat::GenericTypographic();

// The plain integers let tests loop over enum values and also pass one outside the usual range,
// such as alignment 7. The casts check nothing, so the layout code receives such a value as it is.
LDrawTextFormat Format(int x, int y, int wrap, int trim)
{
    return LDrawTextFormat(static_cast<LAlignmentX>(x), static_cast<LAlignmentY>(y),
                           static_cast<LTextWrapping>(wrap), static_cast<LTextTrimming>(trim),
                           true);
}

PSize Measure(const LPaintContext& context, const char* text, const LBoundingBox2T<float>& box,
              const LDrawTextFormat& format)
{
    // Starting at -1 makes a call that writes no result stand out, since a measured size is zero
    // or more.
    float w = -1, h = -1;
    LPaintSurface::MeasureText(context, w, h, text, box, format);
    return PSizeMake(w, h);
}

// The independent yardstick for expected widths: it measures one line without a rectangle or a
// format. The text must not be null, because strlen reads it.
double LineWidth(PFont* font, const char* text)
{
    return PTextMeasureLine(font, text, std::strlen(text)).width;
}

// A paint context whose font is DejaVu Sans at a size in points.
class LTextLayoutTest : public ::testing::Test {
protected:
    // Replaces the font of the shared context. Line() and LineWidth() read that font when called,
    // so values taken before this call belong to the old font.
    void UseFont(const char *face, float points)
    {
        context.font.CocoaFontCreate(face, points, false, false, 0);
    }
    void SetUp() override { UseFont("DejaVu Sans", 12); }
    double Line() const { return PFontGetLineHeight(context.font.font); }
    PSize M(const char *text, const LBoundingBox2T<float> &box,
            const LDrawTextFormat &format = kTypographic)
    {
        return Measure(context, text, box, format);
    }

    LPaintContext context;
};

// The box holds edges (left, top, right, bottom), not a size. {10, 10, 300, 10} is thus 290 wide
// and 0 high, and {5, 5, -40, 900} has a negative width of -45; both count as unbounded and give
// one line. Only the 60-wide box wraps the text, into four lines.
TEST_F(LTextLayoutTest, MeasuringInRectangles)
{
    const char* text = "Kyrie eleison, Christe eleison";
    const double one = LineWidth(context.font.font, text);
    struct Case {
        const char* text;
        LBoundingBox2T<float> box;
        // The exact width of a wrapped line depends on where the words break, so a negative entry
        // states a limit instead: -60 means no wider than 60.
        double width;  // < 0: at most -width
        int lines;
    };
    const Case cases[] = {
        // A rectangle without width or height is unbounded.
        {text, {0, 0, 0, 100}, one, 1},
        {text, {10, 10, 300, 10}, one, 1},
        {text, {5, 5, -40, 900}, one, 1},
        {text, {0, 0, 60, 1000}, -60, 4},
        // Paragraphs break at LF, CR and CR LF alike.
        {"one\ntwo", {0, 0, 0, 0}, LineWidth(context.font.font, "one"), 2},
        {"one\r\ntwo", {0, 0, 0, 0}, LineWidth(context.font.font, "one"), 2},
        {"one\rtwo", {0, 0, 0, 0}, LineWidth(context.font.font, "one"), 2},
        {"one\n\ntwo", {0, 0, 0, 0}, LineWidth(context.font.font, "one"), 3},
        {"", {0, 0, 100, 100}, 0, 0},
        {nullptr, {0, 0, 100, 100}, 0, 0},
    };
    for (const Case& c : cases) {
        const PSize s = M(c.text, c.box);
        // A null char pointer must not be streamed into the failure message, so the null case gets
        // a printable label.
        const char* label = c.text ? c.text : "(null)";
        if (c.width >= 0)
            EXPECT_NEAR(s.width, c.width, 1e-3) << label;
        else
            EXPECT_LE(s.width, -c.width) << label;
        EXPECT_NEAR(s.height, c.lines * Line(), 1e-3) << label;
    }
}

// The three vertical alignments put a 16-point line at the top, middle and bottom of 40 points: 0,
// (40 - 16) / 2 = 12 and 40 - 16 = 24. The measured height stays 16, as alignment moves the origin
// and not the size.
TEST_F(LTextLayoutTest, VerticalAlignmentOffsetsTheOrigin)
{
    // A line 16 points high in a rectangle 40 high.
    UseFont("DejaVu Sans", static_cast<float>(16 / (Line() / 12)));
    // Line() / 12 is the line height per point of font size, as SetUp chose 12 points; dividing 16
    // by it gives the size wanted. This holds only if line height grows in proportion to size, so
    // the result is checked before the offsets rely on it.
    ASSERT_NEAR(Line(), 16, 1e-4);
    LCocoaTextManagerImpl manager(&context);
    const double expected[] = {0, 12, 24};
    for (int y = 0; y < 3; ++y) {
        const PSize s = manager.measureTextWithPaintDataTextFormatInRect(
            "Gloria", &context, Format(0, y, 1, 0), LBoundingBox2T<float>{0, 0, 200, 40});
        EXPECT_NEAR(s.height, 16, 1e-4);
        EXPECT_NEAR(manager.GetOriginPointOffset(), expected[y], 1e-4) << y;
    }
}

TEST_F(LTextLayoutTest, HorizontalAlignmentAndNaturalAlignment)
{
    LCocoaTextManagerImpl manager(&context);
    const LBoundingBox2T<float> box{0, 0, 200, 100};
    const double w = LineWidth(context.font.font, "Sanctus");
    // Free space is 200 - w: none of it goes before the text for alignment 0, half for 1 and the
    // whole for 2. The last entry belongs to alignment 7, which must start at the left like 0 for
    // this text.
    const double expected[] = {0, (200 - w) / 2, 200 - w, 0};
    const int alignments[] = {0, 1, 2, 7};
    for (int i = 0; i < 4; ++i) {
        manager.measureTextWithPaintDataTextFormatInRect("Sanctus", &context,
                                                         Format(alignments[i], 0, 1, 0), box);
        // The returned size does not show where the line starts, so the position is read from the
        // layout that the call just made.
        EXPECT_NEAR(PTextLayoutGetUsedRect(manager.GetLayout()).origin.x, expected[i], 1e-4)
            << alignments[i];
    }
}

TEST_F(LTextLayoutTest, WrappedEllipsisTruncatesTheLastLineThatFits)
{
    const char* text = "Agnus Dei, qui tollis peccata mundi, miserere nobis, dona nobis pacem";
    // Two lines plus one point: the second line fits with a little slack against rounding, and a
    // third does not.
    const LBoundingBox2T<float> box{0, 0, 90, static_cast<float>(2 * Line() + 1)};
    LCocoaTextManagerImpl manager(&context);
    const PSize clipped =
        manager.measureTextWithPaintDataTextFormatInRect(text, &context, Format(0, 0, 1, 0), box);
    // This count must be read before the next call, which lays out the trimmed text in the same
    // manager.
    const uint64_t wholeGlyphs = PTextLayoutGetGlyphCount(manager.GetLayout());
    const PSize truncated =
        manager.measureTextWithPaintDataTextFormatInRect(text, &context, Format(0, 0, 1, 3), box);
    EXPECT_EQ(PTextLayoutGetLineCount(manager.GetLayout()), 2u);
    EXPECT_NEAR(truncated.height, 2 * Line(), 1e-4);
    // Clipped and truncated text have the same height, so height alone can't show that the
    // ellipsis was applied. The glyph counts below do that.
    EXPECT_NEAR(clipped.height, 2 * Line(), 1e-4);
    EXPECT_LE(truncated.width, 90);
    // The text left out is gone from the glyphs, an ellipsis stands for it,
    // and every glyph kept has its place.
    const uint64_t glyphs = PTextLayoutGetGlyphCount(manager.GetLayout());
    EXPECT_LT(glyphs, wholeGlyphs);
    for (uint64_t i = 0; i < glyphs; ++i)
        EXPECT_TRUE(PTextLayoutGetGlyph(manager.GetLayout(), i, nullptr, nullptr)) << i;
    // Without wrapping, an ellipsis truncates every paragraph to one line.
    const PSize single =
        manager.measureTextWithPaintDataTextFormatInRect(text, &context, Format(0, 0, 0, 3), box);
    EXPECT_NEAR(single.height, Line(), 1e-4);
    EXPECT_LE(single.width, 90);
}

// Calls the trimming step directly, after setting text, rectangle and format by hand in the order
// trimText needs them. This shows the exact string left over, which the size from a measuring call
// would not.
TEST_F(LTextLayoutTest, TrimmingByHand)
{
    // Monospaced, so that widths count characters.
    UseFont("DejaVu Sans Mono", 10);
    const double advance = LineWidth(context.font.font, "a");
    struct Case {
        const char* text;
        int fitting;  // characters per line
        int lines;
        LTextTrimming trimming;
        const char* expected;
    };
    // With two lines, "ab " fills the first and the long word begins the second at index 3. The
    // last glyph that fits is inside that word, so the cut moves back to 3 and keeps "ab " with
    // its space. With one line, the last glyph that fits is the space at index 2, and cutting
    // there leaves "ab". For an ellipsis in 3 characters, the cut at index 2 leaves no room for
    // text before the three dots.
    const Case cases[] = {
        // The cut is the last glyph that fits (index 10): 7 characters and "...".
        {"abcdefghijklmnopqrstuvwxyz", 11, 1, kTextTrimmingEllipsis, "abcdefg..."},
        {"abcdefghijklmnopqrstuvwxyz", 3, 1, kTextTrimmingEllipsis, "..."},
        {"abcdefghijklmnopqrstuvwxyz", 11, 1, kTextTrimmingCharacter, "abcdefghij"},
        // A cut inside a word moves to the word's start; one long word
        // leaves nothing.
        {"abcdefghijklmnopqrstuvwxyz", 11, 1, kTextTrimmingWord, ""},
        {"ab Pneumonoultramicroscopic", 11, 2, kTextTrimmingWord, "ab "},
        // A cut at a space keeps the word before it.
        {"ab Pneumonoultramicroscopic", 11, 1, kTextTrimmingWord, "ab"},
        // Nothing overflows, or no trimming: unchanged.
        {"abc", 11, 1, kTextTrimmingEllipsis, "abc"},
        {"abcdefghijklmnopqrstuvwxyz", 11, 1, kTextTrimmingNone, "abcdefghijklmnopqrstuvwxyz"},
    };
    for (const Case& c : cases) {
        // trimText replaces the manager's text, so a new manager keeps one case from starting with
        // the result of another.
        LCocoaTextManagerImpl manager(&context);
        manager.setText(c.text);
        // The extra half keeps rounding from changing the count: 11.5 advances hold 11 characters
        // but not 12, and 1.5 line heights hold one line but not two.
        manager.setBoundingRect(
            PRectMake(0, 0, (c.fitting + 0.5) * advance, (c.lines + 0.5) * Line()));
        manager.setFormat(Format(0, 0, 1, 0));
        manager.trimText(c.trimming);
        EXPECT_STREQ(manager.GetText(), c.expected)
            << c.text << " " << c.fitting << " " << c.trimming;
    }
}

// A manager that has measured nothing yet gives the expected size; the shared manager must give
// the same size right after an ellipsis call. Were a break mode left over from that call, the
// later untrimmed text would come out shorter. The sizes are compared exactly, since the same
// layout is computed twice.
TEST_F(LTextLayoutTest, BreakModesOfOneCallDoNotCarryOver)
{
    // The main thread's shared manager serves every call here.
    ASSERT_TRUE(LIsMainThread());
    const char* text = "Benedictus qui venit in nomine Domini";
    const LBoundingBox2T<float> tall{0, 0, 80, 1000};
    const LBoundingBox2T<float> twoLines{0, 0, 80, static_cast<float>(2.5 * Line())};
    LCocoaTextManagerImpl fresh(&context);
    const PSize plain =
        fresh.measureTextWithPaintDataTextFormatInRect(text, &context, Format(0, 0, 0, 0), tall);
    // Wrapping value 0 without trimming still breaks the text in an 80-point box. That makes the
    // case useful: the ellipsis call below reduces the same text to one line, so a leftover mode
    // would show in the height.
    EXPECT_GT(plain.height, 2 * Line());

    EXPECT_NEAR(M(text, tall, Format(0, 0, 0, 3)).height, Line(), 1e-4);
    PSize after = M(text, tall, Format(0, 0, 0, 0));
    EXPECT_EQ(after.width, plain.width);
    EXPECT_EQ(after.height, plain.height);

    LCocoaTextManagerImpl fresh2(&context);
    const PSize plainTwo = fresh2.measureTextWithPaintDataTextFormatInRect(
        text, &context, Format(0, 0, 0, 0), twoLines);
    // The result is dropped on purpose: the call is here only to put the shared manager through a
    // wrapped ellipsis before the plain call.
    M(text, twoLines, Format(0, 0, 1, 3));
    after = M(text, twoLines, Format(0, 0, 0, 0));
    EXPECT_EQ(after.width, plainTwo.width);
    EXPECT_EQ(after.height, plainTwo.height);
}

// Covers the measurer that makes its own graphics context. The byte count limits the UTF-8 text: 0
// gives no width but still one line of height, 3 measures "All" of "Allegro", and 99 for a text of
// five bytes measures up to its end.
TEST_F(LTextLayoutTest, WindowlessMeasurer)
{
    const LFontAttributes request("DejaVu Sans", 11, LFontAttributes::kUnitPoints);
    const LPaintSurfaceAdvancedTextMeasurer measurer(request,
                                                     LPaintSurfaceAdvancedTextMeasurerSettings());
    ASSERT_NE(measurer.graphicsContext, nullptr);
    EXPECT_TRUE(PGCGetShouldAntialias(measurer.graphicsContext));
    PFont* font = measurer.font.font;
    EXPECT_NEAR(PFontGetPointSize(font), 11, 1e-6);

    float w = -1, h = -1;
    measurer.MeasureText(w, h, "Allegro", 0);
    EXPECT_EQ(w, 0);
    EXPECT_NEAR(h, PFontGetLineHeight(font), 1e-4);
    measurer.MeasureText(w, h, "Allegro", 3);
    EXPECT_NEAR(w, LineWidth(font, "All"), 1e-4);
    EXPECT_NEAR(measurer.MeasureTextWidth("\xc3\xa9t\xc3\xa9", 99),
                LineWidth(font, "\xc3\xa9t\xc3\xa9"), 1e-4);
    // The UTF-16 width measures the whole text; the count only says whether
    // it is empty.
    EXPECT_NEAR(measurer.MeasureTextWidth(u"abc", 1), LineWidth(font, "abc"), 1e-4);
    EXPECT_EQ(measurer.MeasureTextWidth(u"abc", 0), 0);
    const float height = measurer.MeasureTextHeight("one two three four five six", 40);
    // The wrapped height comes back as a whole number, so comparing it with its own ceiling must
    // change nothing.
    EXPECT_EQ(height, std::ceil(height));
    EXPECT_GE(height, 3 * PFontGetLineHeight(font));

    const LPaintSurfaceAdvancedTextMeasurer aliased(request, false, true);
    EXPECT_FALSE(PGCGetShouldAntialias(aliased.graphicsContext));
    EXPECT_FALSE(aliased.antiAliasing);
}

// Measures the same texts on eight worker threads and compares the floats exactly with the results
// of the main thread. Eight threads with 10 rounds of 40 texts make 3200 comparisons, enough
// overlap for shared layout state to show up as a mismatch.
TEST_F(LTextLayoutTest, WorkerThreadsMeasureAsTheMainThreadDoes)
{
    std::vector<std::string> texts;
    // The texts differ in number, script and length. For i = 4 the result is "Syllable 31676
    // la-mmmm"; when i is a multiple of 3 the middle part has two-byte characters instead.
    for (int i = 0; i < 40; ++i)
        texts.push_back("Syllable " + std::to_string(i * 7919) +
                        (i % 3 ? " la-" : " \xc3\xa9t\xc3\xa9 ") +
                        std::string(static_cast<size_t>(i % 5), 'm'));
    struct Result {
        float width, height, wrapped;
    };
    // The measurer and the context are local to the call, so threads running it share only the
    // texts, which are read and not changed. The count of 1000 is longer than the texts, so they
    // are measured to their end.
    auto measureAll = [&texts](std::vector<Result>& out) {
        const LPaintSurfaceAdvancedTextMeasurer measurer(
            LFontAttributes("Liberation Serif", 0.75f, LFontAttributes::kUnitContext), true, false);
        LPaintContext context;
        context.SetFont(LFontAttributes("DejaVu Sans", 9.5f, LFontAttributes::kUnitPoints,
                                        LFontAttributes::kItalic));
        for (const std::string& t : texts) {
            Result r{};
            measurer.MeasureText(r.width, r.height, t.c_str(), 1000);
            float w = 0;
            LPaintSurface::MeasureText(context, w, r.wrapped, t.c_str(),
                                       LBoundingBox2T<float>{0, 0, 50, 1000}, kTypographic);
            out.push_back(r);
        }
    };
    std::vector<Result> expected;
    // Filled before a worker starts and only read afterwards, so the workers need no lock for it.
    measureAll(expected);

    std::atomic<int> mismatches{0};
    std::atomic<int> onMain{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            onMain += LIsMainThread();
            for (int round = 0; round < 10; ++round) {
                std::vector<Result> got;
                measureAll(got);
                // Differences are counted in an atomic rather than reported from the workers; the
                // count is checked once, on the main thread.
                for (size_t i = 0; i < got.size(); ++i)
                    mismatches += got[i].width != expected[i].width ||
                                  got[i].height != expected[i].height ||
                                  got[i].wrapped != expected[i].wrapped;
            }
        });
    // The workers hold references to locals of this test, so they must finish before the counters
    // are read and before the locals go away.
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(onMain.load(), 0);
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(LTextLayoutTest, BadInputHasDefinedMeasures)
{
    const LBoundingBox2T<float> unbounded{0, 0, FLT_MAX, FLT_MAX};
    // Text that is not UTF-8 is read as the platform reads it: without its
    // trailing bytes from 0x80 up, else as Mac OS Roman.
    EXPECT_NEAR(M("caf\xe9", unbounded).width, LineWidth(context.font.font, "caf"), 1e-4);
    // Both bytes are from 0x80 up, so dropping trailing ones would leave nothing and the Mac OS
    // Roman reading applies: 0xFF is a caron and 0xFE an ogonek, written here in UTF-8 as the
    // expected text.
    const PSize roman = M("\xff\xfe", unbounded);
    EXPECT_NEAR(roman.width, LineWidth(context.font.font, "\xcb\x87\xcb\x9b"), 1e-4);
    EXPECT_NEAR(roman.height, Line(), 1e-4);
    EXPECT_EQ(M("x", LBoundingBox2T<float>{NAN, 0, 10, 100}).height, static_cast<float>(Line()));
    // Unpaired surrogates measure nothing.
    float w = -1, h = -1;
    // The x after the lone surrogate is an ordinary character, yet it adds nothing either: the
    // whole string measures zero.
    LPaintSurface::MeasureText(context, w, h, u"\xd800x", unbounded, kTypographic);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    struct Case {
        float size;
        float factor;  // of the width at 11 points
    };
    // Width grows in proportion to size, so the factor is size / 11. A negative size counts as its
    // absolute value, zero and NaN give no width, and infinity is held to PFontMaxPointSize, which
    // keeps the result finite.
    const Case sizes[] = {
        {0, 0}, {-11, 1}, {NAN, 0}, {1e9f, 1e9f / 11}, {INFINITY, float(PFontMaxPointSize) / 11}};
    const float w11 =
        LPaintSurfaceAdvancedTextMeasurer(LFontAttributes("DejaVu Sans", 11, 1), true, false)
            .MeasureTextWidth("Presto", 6);
    for (const Case& c : sizes) {
        const LPaintSurfaceAdvancedTextMeasurer m(LFontAttributes("DejaVu Sans", c.size, 1), true,
                                                  false);
        float width = 0, height = 0;
        m.MeasureText(width, height, "Presto", 6);
        EXPECT_TRUE(std::isfinite(width) && std::isfinite(height)) << c.size;
        // The tolerance is relative, as widths range from 0 to enormous. For factor 0 it becomes
        // 0, so the width must then be exactly 0.
        EXPECT_NEAR(width, w11 * c.factor, 1e-5 * w11 * c.factor) << c.size;
    }

    // A long text without a break opportunity measures in full.
    const std::string longText(200000, 'n');
    const PSize big = M(longText.c_str(), unbounded);
    EXPECT_NEAR(big.width, 200000 * LineWidth(context.font.font, "n"), 1e-3 * big.width);
    EXPECT_NEAR(big.height, Line(), 1e-3 * Line());
}

} // namespace
