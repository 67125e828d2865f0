/*
 * Checks how the text area breaks text into lines and segments, maps clicks to character indexes
 * and back, keeps formats through edits, and paints. A test puts text in, has FindSegments lay it
 * out for a width and height, and then reads lines, segments, positions and character states.
 * Edits and format changes are followed by another FindSegments before positions or states are
 * read, while Paint does the layout by itself. Expected widths come from the area's own measurer,
 * so they follow the fonts in use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/widgets/LRichTextArea.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"

namespace {

// The width of one character in the area's default format.
float CharWidth(LRichTextArea& area, const char* c)
{
    // Sizes count half points, so 24 is the 12-point default that the first test expects.
    LRichTextAreaSegment s{};
    s.size = 24;
    area.measurer->SetFont(area.TextSegmentToFontAttributes(s));
    float w = 0, h = 0;
    area.measurer->MeasureText(w, h, c, 1);
    return w;
}

// Trailing spaces and the line feed are part of the result. The bounds are signed and inclusive: a
// line whose last index lies below its first gives an empty string.
std::string LineText(const LRichTextArea& area, uint64_t line)
{
    const LRichTextAreaLine& l = area.GetLine(line);
    std::string out;
    for (int64_t i = l.firstSegment; i <= l.lastSegment; ++i) {
        const LRichTextAreaSegment& s = area.GetSegmentAt(uint64_t(i));
        out.append(area.GetString() + s.start, s.end - s.start);
    }
    return out;
}

struct Cmd {
    int type;
    uint64_t position;
    int value;
};

std::vector<Cmd> Commands(const LFormattedText& t)
{
    std::vector<Cmd> out;
    for (const LTextFormatCommand* c = t.commands; c; c = c->next)
        out.push_back({c->type, c->position, c->value});
    return out;
}

// Takes over the look at index 0 and changes bold alone, so a range formatted with it also gets
// that font, size and colour.
LFormattedTextStateIndependent Bold(const LRichTextArea& area)
{
    LFormattedTextStateIndependent s = area.GetStateIndependent(0);
    s.bold = 1;
    return s;
}

} // namespace

TEST(LRichTextAreaTest, AnEmptyAreaHasOneDummyLineOfTwelvePointArial)
{
    LRichTextArea area;
    EXPECT_STREQ(area.GetString(), "");
    EXPECT_STREQ(area.content.GetFontInTable(0), "Arial");
    ASSERT_EQ(Commands(area.content).size(), 6u);
    area.FindSegments(100, 50);
    ASSERT_EQ(area.GetLineCount(), 1u);
    EXPECT_EQ(area.GetSegmentCount(), 0u);
    // The line has no segment to take its height from, so the default font gives it: 12 points of
    // 0.35277778 units, about 4.23 units.
    const LFontAttributes font("Arial", 0.35277778f * 12, LFontAttributes::kUnitContext);
    EXPECT_FLOAT_EQ(area.GetLine(0).bottom, font.GetAscent() + font.GetDescent());
    EXPECT_FLOAT_EQ(area.GetLine(0).x, 50); // centred
    EXPECT_FLOAT_EQ(area.GetHeight(), area.GetLine(0).bottom);
    EXPECT_FLOAT_EQ(area.GetVerticalOffset(), (50 - area.GetHeight()) / 2);
    EXPECT_EQ(area.FindIndex({70, 3}), 0u);
    EXPECT_FLOAT_EQ(area.FindPosition(0).x, 50);
}

TEST(LRichTextAreaTest, LinesBreakBehindTheLastSpaceOrBetweenCharacters)
{
    LRichTextArea area;
    area.alignmentX = LRichTextArea::kAlignLeft;
    const float a = CharWidth(area, "a"), b = CharWidth(area, "b"), sp = CharWidth(area, " ");
    // The first width has room for "ab c" plus 0.01 for rounding. Only d overflows, but the break
    // goes back to behind the space and takes c down as well. Two spaces both stay on the upper
    // line. At 0.1 not even one character fits, yet a line still takes one, so the layout moves
    // on. A line feed belongs to the line it ends, and a final one opens an empty line.
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"ab cd", a + b + sp + CharWidth(area, "c") + 0.01f, {"ab ", "cd"}},
        {"ab  cd", a + b + 2 * sp + CharWidth(area, "c") + 0.01f, {"ab  ", "cd"}},
        {"abc", 0.1f, {"a", "b", "c"}},
        {"ab\n\ncd", 1000, {"ab\n", "\n", "cd"}},
        {"ab\n", 1000, {"ab\n", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        area.SetString(c.text);
        area.FindSegments(c.width, 100);
        // Stops the test on a mismatch, because the loop below asks the area for as many lines as
        // are expected.
        ASSERT_EQ(area.GetLineCount(), c.lines.size());
        for (uint64_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(LineText(area, i), c.lines[i]) << "line " << i;
    }
    // The first line of "ab cd" counts the space; the second starts at 0.
    area.SetString("ab cd");
    area.FindSegments(a + b + sp + CharWidth(area, "c") + 0.01f, 100);
    EXPECT_NEAR(area.GetLine(0).width, a + b + sp, 1e-4);
    const LRichTextAreaSegment& second = area.GetSegmentAt(uint64_t(area.GetLine(1).firstSegment));
    EXPECT_FLOAT_EQ(second.x, 0);
    EXPECT_EQ(second.line, 1u);
    EXPECT_FLOAT_EQ(second.lineTop, area.GetLine(0).bottom);
}

TEST(LRichTextAreaTest, EmptyLinesAreHalfAsTallAndAFinalLineFeedGetsACaretLine)
{
    LRichTextArea area;
    area.SetString("ab\n\ncd\n");
    area.FindSegments(1000, 100);
    ASSERT_EQ(area.GetLineCount(), 4u);
    const float first = area.GetLine(0).bottom;
    const float empty = area.GetLine(1).bottom - first;
    EXPECT_NEAR(empty, first / 2, first * 0.01);
    // The caret at the end stands on the extra line.
    const LPointTemplate<float> end = area.FindPosition(7);
    EXPECT_FLOAT_EQ(end.y, area.GetLine(3).bottom + area.GetVerticalOffset());
    EXPECT_FLOAT_EQ(end.x, 500);
    EXPECT_EQ(area.GetSegment(7)->line, 3u);
    // A click right of a line stays on it, before its line feed.
    area.alignmentX = LRichTextArea::kAlignLeft;
    area.SetString("ab\ncd");
    area.FindSegments(1000, 100);
    EXPECT_EQ(area.FindIndex({900, area.GetVerticalOffset() + 1}), 2u);
    // 5 is the end of the text, with c and d at 3 and 4. One unit under the first line's bottom is
    // already the second line.
    EXPECT_EQ(area.FindIndex({900, area.GetVerticalOffset() + area.GetLine(0).bottom + 1}), 5u);
}

TEST(LRichTextAreaTest, AClickPastSeventyPercentOfACharacterGoesBehindIt)
{
    LRichTextArea area;
    area.alignmentX = LRichTextArea::kAlignLeft;
    area.SetString("ab");
    area.FindSegments(1000, 100);
    const float a = CharWidth(area, "a"), b = CharWidth(area, "b");
    const float y = area.GetVerticalOffset() + 1;
    // Indexes name the gaps between characters: 1 is before b, 2 behind it. 0.69 and 0.71 lie
    // close on both sides of the limit but leave room for rounding.
    EXPECT_EQ(area.FindIndex({a + 0.69f * b, y}), 1u);
    EXPECT_EQ(area.FindIndex({a + 0.71f * b, y}), 2u);
    EXPECT_EQ(area.FindIndex({-5, y}), 0u);
    EXPECT_NEAR(area.FindPosition(1).x, a, 1e-4);
}

TEST(LRichTextAreaTest, ReplacingTextKeepsTheFormatsConsistent)
{
    LRichTextArea area;
    area.SetString("abcdef");
    area.AlterText(0, 3, "x");
    EXPECT_STREQ(area.GetString(), "xdef");
    // A command pushed behind the new x would leave the first character without its format.
    for (const Cmd& c : Commands(area.content))
        EXPECT_EQ(c.position, 0u);

    // Bold "cdef"; pasting over "bcd" keeps "ef" bold.
    area.SetString("abcdef");
    area.FindSegments(1000, 100);
    area.SetState(Bold(area), 2, 6);
    area.FindSegments(1000, 100);
    EXPECT_EQ(area.GetState(1).bold, 0);
    EXPECT_EQ(area.GetState(3).bold, 1);
    area.AlterText(1, 3, "XY");
    EXPECT_STREQ(area.GetString(), "aXYef");
    area.FindSegments(1000, 100);
    EXPECT_EQ(area.GetState(0).bold, 0);
    // e and f now stand at 3 and 4. Bold was switched on at 2, inside the removed text, so the
    // switch must outlive the character it stood at.
    EXPECT_EQ(area.GetState(3).bold, 1);
    EXPECT_EQ(area.GetState(4).bold, 1);

    // An empty range inside the text formats nothing.
    area.SetState(area.GetStateIndependent(0), 4, 4);
    area.FindSegments(1000, 100);
    EXPECT_EQ(area.GetState(4).bold, 1);

    // Formatting everything leaves only the six new commands.
    LFormattedTextStateIndependent italic = area.GetStateIndependent(0);
    italic.italic = 1;
    std::strcpy(italic.fontName, "DejaVu Serif");
    italic.alignmentX = 2;
    // The end of 100 lies beyond the five characters, so the range covers the whole text. The
    // alignment goes to the area and takes no command.
    area.SetState(italic, 0, 100);
    EXPECT_EQ(Commands(area.content).size(), 6u);
    EXPECT_EQ(area.alignmentX, 2);
    area.FindSegments(1000, 100);
    EXPECT_STREQ(area.GetStateIndependent(3).fontName, "DejaVu Serif");
    EXPECT_EQ(area.GetState(3).italic, 1);
}

TEST(LRichTextAreaTest, FormattedTextRoundTripsThroughExtractAndInsert)
{
    LRichTextArea area;
    area.SetString("plain bold");
    area.FindSegments(1000, 100);
    LFormattedTextStateIndependent red = Bold(area);
    red.color = LGuiColor{0xff00, 0, 0};
    std::strcpy(red.fontName, "DejaVu Sans");
    area.SetState(red, 6, 10);
    area.FindSegments(1000, 100);

    // The piece from 4 to 8 spans the change of look at 6. The caller owns the result and deletes
    // it.
    LFormattedText* bold = area.GetFormattedText(4, 8);
    ASSERT_NE(bold, nullptr);
    EXPECT_STREQ(bold->GetPlainText(), "n bo");
    EXPECT_STREQ(bold->GetFontInTable(0), "Arial");

    LRichTextArea other;
    other.SetString("[]");
    other.FindSegments(1000, 100);
    other.AlterText(1, 0, *bold);
    delete bold;
    EXPECT_STREQ(other.GetString(), "[n bo]");
    other.FindSegments(1000, 100);
    EXPECT_EQ(other.GetState(1).bold, 0);
    EXPECT_EQ(other.GetState(3).bold, 1);
    // Font commands hold table numbers and the two texts have tables of their own, so the name is
    // compared and not the number.
    EXPECT_STREQ(other.GetStateIndependent(3).fontName, "DejaVu Sans");
    EXPECT_EQ(other.GetStateIndependent(3).color.red, 0xff00);
    // The text behind keeps its look.
    EXPECT_EQ(other.GetState(5).bold, 0);
    EXPECT_STREQ(other.GetStateIndependent(5).fontName, "Arial");
    EXPECT_EQ(other.GetStateIndependent(5).color.red, 0);
}

TEST(LRichTextAreaTest, SegmentLookupTakesTheNextSegmentAtABoundary)
{
    LRichTextArea area;
    area.SetString("ab cd");
    area.FindSegments(1000, 100);
    ASSERT_EQ(area.GetSegmentCount(), 2u); // "ab " and "cd"
    EXPECT_EQ(area.GetSegment(3)->start, 3u);
    // 5 is the end of the text with no segment behind it, so the last one answers. 6 is outside
    // and gives null.
    EXPECT_EQ(area.GetSegment(5)->start, 3u);
    EXPECT_EQ(area.GetSegment(6), nullptr);
    EXPECT_EQ(area.GetState(-1).size, 24);
}

TEST(LRichTextAreaTest, PaintDrawsEachSegmentOnTheSharedBaseline)
{
    LRichTextArea area;
    area.SetString("ab");
    LImagePainter painter(nullptr);
    painter.CreateContext(40, 20);
    LRichTextAreaPainter rich(painter.GetPaintContext());
    area.unitsPerPoint = 1; // one unit a point: 12-point text
    area.Paint(rich, {0, 0, 40, 20});
    EXPECT_EQ(area.GetSegmentCount(), 1u);
    EXPECT_FALSE(area.IsLayoutOutOfDate());
    // Ink only inside the centred text's box.
    const LRichTextAreaLine& line = area.GetLine(0);
    int inside = 0, outside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // The top byte is the alpha, so a pixel is ink once something was drawn on it. The box
            // gets one more pixel on both sides for soft glyph edges. A pixel without ink adds 0.
            const bool ink = (PGCBitmapContextGetPixel(painter.GetPaintContext().graphicsContext, x, y) >> 24) != 0;
            const bool in = x >= int(line.x) - 1 && x <= int(line.x + line.width) + 1;
            (ink ? (in ? inside : outside) : inside) += ink ? 1 : 0;
        }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}
