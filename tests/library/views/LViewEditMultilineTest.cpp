/*
 * Builds a multi-line edit inside a test view tree, runs its text through measuring and layout,
 * and checks the blocks, lines, caret, selection, scrolling and pixels that come out. The tests
 * write text, caretIndex and the selection ends straight into the view's fields, so each derived
 * value has to be refreshed by calling the matching update method before it is read. Expected
 * positions come from a separate measurer with the view's own font and settings, so they follow
 * the font instead of fixed pixel widths. Areas that need repainting are read from the list kept
 * by the root view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/views/LViewEditMultiline.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LViewContainer::Box;
using Edit = LViewEditMultiline;

// The test framework builds a new fixture for each test, so views and recorded repaint areas do
// not carry over from one test to the next.
class LViewEditMultilineTest : public ::testing::Test {
protected:
    void SetUp() override { root.box = LTestBox(0, 0, 600, 400); }
    void TearDown() override { root.ViewDestroy(); }

    // The margins are two character units across (16) and one down (17).
    Edit& Make(const char* text, float width = 200, float height = 120)
    {
        // Setting the field does no layout, so the two calls below must follow in this order: the
        // text is measured in blocks first, then the blocks are arranged into lines for the given
        // width.
        Edit& edit = root.AddNewChildView<Edit>(5, LTestBox(0, 0, width, height));
        edit.text = text;
        edit.MeasureTextBlocks();
        edit.LayoutWordBlocks(width);
        return edit;
    }
    // Tests add this to the left margin of 16 to predict an x position. The length argument is the
    // largest uint64_t, and the tests rely on getting the width of the whole string back.
    float Width(const Edit& edit, const char* text) const
    {
        LPaintSurfaceAdvancedTextMeasurer measurer(edit.font, edit.measurerSettings);
        measurer.Init();
        return measurer.MeasureTextWidth(text, uint64_t(-1));
    }
    float LineHeight(const Edit& edit) const
    {
        LPaintSurfaceAdvancedTextMeasurer measurer(edit.font, edit.measurerSettings);
        measurer.Init();
        float w = 0, h = 0;
        measurer.MeasureText(w, h, "A", uint64_t(-1));
        return h;
    }
    // start and length count bytes of the UTF-8 text, so the piece is cut out by offset and needs
    // no terminator of its own.
    static std::string Line(const Edit& edit, uint64_t i)
    {
        const LViewEditMultilineLineLayout& line = edit.lines[i];
        return std::string(edit.text.GetString() + line.start, line.length);
    }

    LTestViewRoot root;
};

TEST_F(LViewEditMultilineTest, TextSplitsIntoRunsTabsAndBreaks)
{
    // blocks and kinds run in parallel: entry i of each describes the same block.
    struct Case {
        const char* text;
        std::vector<std::string> blocks;
        std::vector<int> kinds;  // 0 run, 1 break, 2 tab
    };
    // Spaces form a run of their own, apart from the letters around them. In the fourth text the
    // first \r is a break by itself, while the second joins the \n after it, giving two breaks and
    // not three. The accented letter and the euro sign take two and three bytes and must not split
    // their run.
    const Case cases[] = {
        {"", {}, {}},
        {"ab  c", {"ab", "  ", "c"}, {0, 0, 0}},
        {"a\r\nb\tc\n", {"a", "\r\n", "b", "\t", "c", "\n"}, {0, 1, 0, 2, 0, 1}},
        {"\r\r\n x", {"\r", "\r\n", " ", "x"}, {1, 1, 0, 0}},
        {"h\xc3\xa9llo w\xe2\x82\xac", {"h\xc3\xa9llo", " ", "w\xe2\x82\xac"}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        LVector<LViewEditMultilineWordBlock> list;
        LViewEditMultilineWordBlock::GetWordBlocksFromText(c.text, list);
        // This has to stop the test on a mismatch, because the loop below indexes blocks and kinds
        // by the position in list.
        ASSERT_EQ(list.GetCount(), c.blocks.size()) << c.text;
        for (uint64_t i = 0; i < list.GetCount(); ++i) {
            EXPECT_EQ(std::string(c.text + list[i].start, list[i].length), c.blocks[i]) << c.text;
            EXPECT_EQ(list[i].lineBreak, c.kinds[i] == 1) << c.text << " block " << i;
            EXPECT_EQ(list[i].tab, c.kinds[i] == 2) << c.text << " block " << i;
        }
    }
    // A sequence cut short at the end stays inside the text.
    LVector<LViewEditMultilineWordBlock> list;
    // The byte e2 announces a sequence of three bytes. Stepping over it by that length would end
    // at 2 + 3 = 5, so the block must be clipped to the 3 bytes that are there.
    LViewEditMultilineWordBlock::GetWordBlocksFromText("ab\xe2", list);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list[0].length, 3u);
}

TEST_F(LViewEditMultilineTest, WordsWrapWholeAndLongWordsBreakAtTheEdge)
{
    Edit& edit = Make("one two three four five six seven", 120);
    ASSERT_GT(edit.lines.GetCount(), 2u);
    float top = edit.MarginY();
    // Holds the byte where the next line must start. Together with the check after the loop it
    // proves that the lines cover the text without gap or overlap.
    uint64_t next = 0;
    for (uint64_t i = 0; i < edit.lines.GetCount(); ++i) {
        const auto& line = edit.lines[i];
        EXPECT_EQ(line.start, next);
        EXPECT_FLOAT_EQ(line.box.left, 16);
        EXPECT_FLOAT_EQ(line.box.top, top);
        // Only the left margin narrows the lines: they start at 16 but may run up to the full view
        // width of 120.
        EXPECT_LE(line.box.right, 120);
        // Lines break between runs, never inside one.
        bool atRun = false;
        for (const auto& block : edit.wordBlocks)
            atRun = atRun || block.start == line.start;
        EXPECT_TRUE(atRun) << i;
        next = line.start + line.length;
        top = line.box.bottom;
    }
    EXPECT_EQ(next, edit.GetLength());

    Edit& longWord = Make("abcdefghijklmnopqrstuvwxyzabcdefghijklmnop", 100);
    ASSERT_GT(longWord.lines.GetCount(), 1u);
    std::string joined;
    for (uint64_t i = 0; i < longWord.lines.GetCount(); ++i) {
        const auto& line = longWord.lines[i];
        // The word has no space to wrap at, so it is cut into one piece for each line.
        ASSERT_EQ(line.blocks.GetCount(), 1u);
        // On all lines but the last the block's box ends exactly at the view's edge at 100,
        // whatever the widths of its letters add up to.
        if (i + 1 < longWord.lines.GetCount())
            EXPECT_FLOAT_EQ(line.blocks[0].box.right, 100) << i;
        else
            EXPECT_LE(line.blocks[0].box.right, 100);
        joined += Line(longWord, i);
    }
    // Joining the pieces again shows that no letter is lost or doubled at a cut.
    EXPECT_EQ(joined, longWord.text.GetString());
}

TEST_F(LViewEditMultilineTest, TabsStopOnTheGridAndEndAtTheEdgeWithoutWrapping)
{
    Edit& edit = Make("a\tb", 400);
    const float s = Width(edit, " ");
    const auto& blocks = edit.lines[0].blocks;
    ASSERT_EQ(blocks.GetCount(), 3u);
    const float x = blocks[1].box.left;
    // Stops lie five spaces apart, counted from the left margin. With a space of 4 the step is 20:
    // from x = 23 the quotient is 27 / 20, rounded down to 1, and the stop is 16 + 20 = 36.
    float stop = 16 + std::floor((x + 5 * s - 16) / (5 * s)) * 5 * s;
    // A tab is at least one space wide. With the same numbers, x = 34 also gives 36, only 2 away
    // and less than 4, so the tab goes on to 56.
    if (stop - x < s)
        stop += 5 * s;
    EXPECT_FLOAT_EQ(blocks[1].box.right, stop);
    EXPECT_GE(blocks[1].box.right - x, s);

    // A tab near the right edge ends there and stays on its line.
    Edit& narrow = Make("abcdefgh\tx", 16 + Width(edit, "abcdefgh") + 2);
    // The view is just 2 pixels wider than the eight letters with their margin, so the tab has to
    // be cut off at the edge.
    ASSERT_GE(narrow.lines.GetCount(), 1u);
    const auto& first = narrow.lines[0];
    ASSERT_GE(first.blocks.GetCount(), 2u);
    EXPECT_FLOAT_EQ(first.blocks[1].box.right, narrow.box.GetWidth());
    // Eight letters and the tab make 9 bytes, which leaves the x for a later line.
    EXPECT_EQ(first.length, 9u);
}

TEST_F(LViewEditMultilineTest, TrailingBreakGivesAnEmptyLineWithACaretOfOneLetter)
{
    Edit& edit = Make("ab\n");
    ASSERT_EQ(edit.lines.GetCount(), 2u);
    const auto& last = edit.lines[1];
    // The break is byte 2, so the empty line starts at 3, which is also the length of the text.
    EXPECT_EQ(last.start, 3u);
    EXPECT_EQ(last.length, 0u);
    EXPECT_FLOAT_EQ(last.box.top, edit.lines[0].box.bottom);
    // A break is one line high, like the text beside it.
    EXPECT_FLOAT_EQ(edit.lines[0].box.GetHeight(), LineHeight(edit));
    edit.caretIndex = 3;
    edit.UpdateCaretRect();
    // The caret is one pixel wide at the left margin. Top and bottom are rounded separately, so
    // its height can differ from the line height by a fraction.
    EXPECT_EQ(edit.caretRect, (Box{16, std::round(last.box.top), 17, std::round(last.box.top + LineHeight(edit))}));

    // At the end of a line of text the caret stands after the last letter.
    Edit& plain = Make("ab");
    plain.caretIndex = 2;
    plain.UpdateCaretRect();
    EXPECT_FLOAT_EQ(plain.caretRect.left, std::round(16 + Width(plain, "ab")));
    EXPECT_FLOAT_EQ(plain.caretRect.GetWidth(), 1);
    plain.caretIndex = 1;
    plain.UpdateCaretRect();
    EXPECT_FLOAT_EQ(plain.caretRect.left, std::round(16 + Width(plain, "a")));
}

TEST_F(LViewEditMultilineTest, PositionsMapToIndexes)
{
    // The byte offsets used below: "hello world" is 0 to 10, the break 11, "next" 12 to 15, the
    // tab 16, "tab" 17 to 19, and the length 20.
    Edit& edit = Make("hello world\nnext\ttab");
    ASSERT_EQ(edit.lines.GetCount(), 2u);
    const auto& first = edit.lines[0];
    const float y0 = first.box.top + 1, y1 = edit.lines[1].box.top + 1;
    // Right of a line ending in a break: before the break.
    EXPECT_EQ(edit.GetIndexAtPosition(190, y0), 11u);
    EXPECT_EQ(edit.GetIndexAtPosition(0, y0), 0u);
    // A position goes to the nearest gap between letters: 0.4 right of the gap after "he" still
    // gives 2, and 0.4 left of the gap after "hello w" gives 7.
    EXPECT_EQ(edit.GetIndexAtPosition(16 + Width(edit, "he") + 0.4f, y0), 2u);
    EXPECT_EQ(edit.GetIndexAtPosition(16 + Width(edit, "hello w") - 0.4f, y0), 7u);
    // Above the first line and below the last.
    EXPECT_EQ(edit.GetIndexAtPosition(16, -50), 0u);
    EXPECT_EQ(edit.GetIndexAtPosition(190, 1000), edit.GetLength());
    // A tab: its nearer end.
    const auto& tab = edit.lines[1].blocks[1];
    EXPECT_EQ(edit.GetIndexAtPosition(tab.box.left + 1, y1), 16u);
    EXPECT_EQ(edit.GetIndexAtPosition(tab.box.right - 1, y1), 17u);

    EXPECT_EQ(edit.GetBoundsForCharacter(1),
              (Box{16 + Width(edit, "h"), first.box.top, 16 + Width(edit, "he"), first.blocks[0].box.bottom}));
    EXPECT_EQ(edit.GetBoundsForCharacter(16), tab.box);
    // The index at the end of the text has no character behind it, so its box has no height.
    EXPECT_TRUE(edit.GetBoundsForCharacter(edit.GetLength()).GetHeight() == 0);
}

TEST_F(LViewEditMultilineTest, ContentSizeFollowsTheViewAndIsZeroWithoutOne)
{
    Edit& edit = Make("some words here\nand more");
    float w = -1, h = -1;
    edit.GetContentSizeRequested(w, h);
    EXPECT_FLOAT_EQ(w, edit.contentBox.GetWidth());
    // The height includes the margins above and below, 17 + 17 = 34, while the width is passed on
    // without any.
    EXPECT_FLOAT_EQ(h, edit.contentBox.GetHeight() + 34);
    EXPECT_FLOAT_EQ(edit.contentBox.left, 16);
    EXPECT_FLOAT_EQ(edit.contentBox.top, 17);

    // w and h still hold the sizes of the first view, so the zeros below prove that both are
    // written even when the view has no height.
    Edit& flat = root.AddNewChildView<Edit>(6, LTestBox(0, 0, 200, 0));
    flat.text = "text";
    flat.MeasureTextBlocks();
    flat.GetContentSizeRequested(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // The same width again changes nothing.
    EXPECT_TRUE(edit.LayoutWordBlocks(150));
    // The width to compare with is the one the last layout left in contentBox.
    EXPECT_FALSE(edit.LayoutWordBlocks(edit.contentBox.GetWidth()));
}

TEST_F(LViewEditMultilineTest, SelectionCoversEachLineAndRepaintsOnlyTheChange)
{
    Edit& edit = Make("first line\nsecond\nthird");
    // Bytes 6 to 14 take in "line" and its break on the first line, then "sec" of "second", which
    // starts at 11. The third line is not touched, so two rectangles are expected.
    edit.selectionAnchor = 6;
    edit.selectionEnd = 14;
    edit.UpdateSelectionRects();
    ASSERT_EQ(edit.selectionRects.GetCount(), 2u);
    // Both are copies, because the next update replaces the rectangles in the list while b is
    // still needed for comparison.
    const LViewEditMultilineSelectionRect a = edit.selectionRects[0];
    const LViewEditMultilineSelectionRect b = edit.selectionRects[1];
    EXPECT_EQ(a.line, 0u);
    EXPECT_FLOAT_EQ(a.box.left, 16 + Width(edit, "first "));
    EXPECT_FLOAT_EQ(a.box.right, edit.lines[0].box.right);
    EXPECT_EQ(b.line, 1u);
    EXPECT_FLOAT_EQ(b.box.left, 16);
    EXPECT_FLOAT_EQ(b.box.right, 16 + Width(edit, "sec"));

    // One more letter on the second line: only the strip between the old
    // and the new right edge is repainted.
    root.invalidated.clear();
    edit.selectionEnd = 15;
    edit.UpdateSelectionRects();
    ASSERT_EQ(root.invalidated.size(), 1u);
    const Box strip = root.invalidated[0];
    EXPECT_FLOAT_EQ(strip.left, 16 + Width(edit, "sec"));
    EXPECT_FLOAT_EQ(strip.right, 16 + Width(edit, "seco"));
    EXPECT_FLOAT_EQ(strip.top, b.box.top);

    // Without a selection: a rectangle of no width on the caret's line.
    edit.selectionAnchor = edit.selectionEnd = 13;
    edit.UpdateSelectionRects();
    ASSERT_EQ(edit.selectionRects.GetCount(), 1u);
    EXPECT_EQ(edit.selectionRects[0].line, 1u);
    EXPECT_FLOAT_EQ(edit.selectionRects[0].box.GetWidth(), 0);
}

TEST_F(LViewEditMultilineTest, FocusLossGreysTheSelectionAndGainBringsItBack)
{
    Edit& edit = Make("some text");
    edit.selectionAnchor = 0;
    edit.selectionEnd = 4;
    edit.UpdateSelectionRects();
    edit.caretShown = true;
    edit.FocusLostLook();
    EXPECT_FALSE(edit.caretShown);
    // A colour channel carries its 8-bit level in the upper byte, so level 143 is stored as 36608.
    EXPECT_EQ(edit.selectionColour.red, 143 << 8);
    EXPECT_EQ(edit.selectionColour.blue, 143 << 8);
    // Losing focus changes only the look: the selected range stays, so gaining focus has nothing
    // to restore but colour and caret.
    EXPECT_EQ(edit.selectionAnchor, 0u);
    EXPECT_EQ(edit.selectionEnd, 4u);
    edit.FocusGainedLook();
    EXPECT_TRUE(edit.caretShown);
    EXPECT_EQ(edit.selectionColour.green, 144 << 8);
    // One tick of the blink timer turns a shown caret off.
    edit.tmntfTimer();
    EXPECT_FALSE(edit.caretShown);
}

TEST_F(LViewEditMultilineTest, ScrollsDownToACaretBelowTheView)
{
    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "line\n";
    Edit& edit = Make(many.c_str(), 200, 100);
    // The scroll bar and contentExtent come from this call, and the expected scroll limit below is
    // computed from contentExtent.
    edit.UpdateContentRect();
    ASSERT_TRUE(edit.verticalBarShown);
    // Thirty lines ending in a break leave an empty 31st, and the end of the text lies on it.
    edit.caretIndex = edit.GetLength();
    edit.UpdateCaretRect();
    edit.ScrollToCaret();
    Box client{};
    edit.MessageHandler(LViewMessage(kLViewMsgGetClientBox, uint64_t(&client), sizeof client));
    // As far down as the content goes: the caret's bottom is in sight but
    // for the frame's pixel.
    EXPECT_EQ(edit.offsetY, -int(edit.contentExtent.GetHeight() - edit.box.GetHeight()));
    EXPECT_LE(edit.caretRect.bottom, -edit.offsetY + client.GetHeight() + 2);
    // Back up: the caret's top at the top of the view.
    edit.caretIndex = 0;
    edit.UpdateCaretRect();
    edit.ScrollToCaret();
    // offsetY is zero or negative and moves the content up. The first line starts below the
    // margin, so the view stops at -17 and not at 0.
    EXPECT_EQ(edit.offsetY, -int(edit.caretRect.top));
    // A caret in sight does not scroll.
    edit.ScrollToCaret();
    EXPECT_EQ(edit.offsetY, -int(edit.caretRect.top));
}

TEST_F(LViewEditMultilineTest, PaintsSelectionTextAndCaret)
{
    // Bytes 1 to 8 are spaces, so the middle of the selection shows its plain colour with no
    // letter drawn over it.
    Edit& edit = Make("a        b", 300, 100);
    edit.selectionAnchor = 1;
    edit.selectionEnd = 9;
    edit.UpdateSelectionRects();
    edit.caretIndex = 0;
    edit.UpdateCaretRect();
    edit.caretShown = true;
    PGC* gc = PGCCreateBitmapContext(nullptr, 300, 100, 1200);
    // Flips the bitmap so that y grows downwards: a point at y lands at 100 - y. The base
    // transform is read after this and therefore includes the flip.
    PGCConcatCTM(gc, PAffineTransformMake(1, 0, 0, -1, 0, 100));
    LPaintContext context;
    context.graphicsContext = gc;
    context.baseTransform = PGCGetCTM(gc);
    context.paintWidth = 300;
    context.paintHeight = 100;
    root.Paint(context);
    auto pixel = [&](int x, int y) { return PGCBitmapContextGetPixel(gc, x, y); };
    const auto& sel = edit.selectionRects[0].box;
    const int midY = int((sel.top + sel.bottom) / 2);
    const uint32_t selected = pixel(int((sel.left + sel.right) / 2), midY);
    // Column 250 lies to the right of the short text and shows the bare background on the same
    // row.
    const uint32_t background = pixel(250, midY);
    EXPECT_NE(selected, background);
    EXPECT_NE(pixel(int(edit.caretRect.left), midY), background);
    EXPECT_NE(pixel(int(edit.caretRect.left), midY), selected);
    // Without focus the selection stays, grey.
    edit.FocusLostLook();
    root.Paint(context);
    EXPECT_NE(pixel(int((sel.left + sel.right) / 2), midY), selected);
    EXPECT_NE(pixel(int((sel.left + sel.right) / 2), midY), background);
    // The second paint goes over the same bitmap, so the background must cover the caret drawn by
    // the first.
    EXPECT_EQ(pixel(int(edit.caretRect.left), midY), background);
    PGCRelease(gc);
}

} // namespace
