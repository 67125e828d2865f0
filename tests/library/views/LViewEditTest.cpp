/*
 * Drives the single-line edit through messages and direct calls, and checks its text, caret,
 * selection, repaint areas and painted pixels. A manual clock feeds a run loop made for the test,
 * so the caret blinks only when a test moves time on. The root view collects the areas reported
 * for repainting, and tests clear that list just before the step they look at. Caret and selection
 * are kept in the parent's coordinates, while the index-to-position mapping counts from the view's
 * own left edge, so box.left is added wherever the two meet.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/LCharsets.h"
#include "library/views/LViewEdit.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LViewContainer::Box;

class LViewEditTest : public ::testing::Test {
protected:
    void SetUp() override { root.box = LTestBox(0, 0, 400, 100); }
    void TearDown() override { root.ViewDestroy(); }
    // Goes forward one millisecond at a time, 1000 clock units each, and runs the loop after each
    // step. A timer thus fires at its own millisecond, which the 529 + 1 blink check depends on.
    void AdvanceMs(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            clock.Advance(1000);
            loop->RunOnce(0);
        }
    }
    // 200 x 24 at (10, 10); the base padding is two character units, 16.
    LViewEdit& Edit(float width = 200)
    {
        return root.AddNewChildView<LViewEdit>(7, LTestBox(10, 10, 10 + width, 34));
    }
    static std::string GetText(LViewEdit& edit)
    {
        // The message form of the text is limited by this buffer: a text of 1000 letters comes
        // back as its first 259.
        char buffer[kLViewMessageTextBytes];
        EXPECT_EQ(edit.Message(kLViewMsgGetText, uint64_t(buffer), sizeof(buffer)), 1);
        return buffer;
    }
    static Box Join(const std::vector<Box>& areas)
    {
        // Starts from an empty box at the origin, so JoinAreas has to ignore an empty operand, or
        // the result would stretch back to (0, 0).
        Box all{};
        for (const Box& a : areas)
            all = LViewEdit::JoinAreas(all, a);
        return all;
    }

    // The order of these members matters. The loop holds a pointer to the clock, and the
    // installation refers to the loop, so they are built in this order and destroyed in reverse,
    // with the view tree going first.
    PManualClock clock;
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation{loop.Get()};
    LTestViewRoot root;
};

TEST_F(LViewEditTest, TextsAndSettingsGoInAndOutByMessage)
{
    LViewEdit& edit = Edit();
    EXPECT_EQ(edit.basePadding, 16);
    EXPECT_EQ(edit.textFormat.trimming, kTextTrimmingNone);
    // The left edge of the box at 10 plus the padding of 16.
    EXPECT_FLOAT_EQ(edit.caretX, 26);
    EXPECT_EQ(edit.Message(kLViewMsgSetText, uint64_t("Grüße"), 0), 1);
    EXPECT_EQ(GetText(edit), "Grüße");
    int length = 0;
    EXPECT_EQ(edit.Message(0x0c000bd1, uint64_t(&length), sizeof(length)), 1);
    // The length counts characters and not bytes: the two non-ASCII letters take two bytes each,
    // so the same text is 7 bytes long.
    EXPECT_EQ(length, 5);
    // A null pointer is accepted as text and empties the edit.
    EXPECT_EQ(edit.Message(kLViewMsgSetText, 0, 0), 1);
    EXPECT_EQ(GetText(edit), "");

    // The long forms carry any length.
    const std::string longText(1000, 'x');
    EXPECT_EQ(edit.Message(0x26000401, uint64_t(longText.c_str()), 0), 1);
    LStringLongTemplate<char> out;
    EXPECT_EQ(edit.Message(0x24000401, uint64_t(&out), 0), 1);
    EXPECT_EQ(std::string(out.GetString()), longText);
    EXPECT_EQ(GetText(edit), std::string(259, 'x'));
    EXPECT_EQ(edit.MessageHandleLongTextSet(LViewMessage(kLViewMsgSetText, 0, 0)), 3);

    bool value = false;
    for (uint32_t id : {uint32_t(kLViewMsgFocusTakesText), uint32_t(kLViewMsgWantsArrows)}) {
        // Reset for each id, so that an answer to the first message cannot pass for an answer to
        // the second.
        value = false;
        EXPECT_EQ(edit.Message(id, uint64_t(&value), sizeof(value)), 1);
        EXPECT_TRUE(value);
    }
    edit.Message(0x1a000bd3, 1);
    edit.Message(0x1a000bd4, 1);
    EXPECT_TRUE(edit.readOnly);
    EXPECT_TRUE(edit.digitsOnly);

    // The caret column: only into a 16-byte buffer.
    Box caret{1, 2, 3, 4};
    // A size other than 16 is still answered with 1, but the box must stay as it was. The null
    // pointer below gets the same answer without a write.
    EXPECT_EQ(edit.Message(kLViewMsgGetCaretBox, uint64_t(&caret), 8), 1);
    EXPECT_EQ(caret, LTestBox(1, 2, 3, 4));
    EXPECT_EQ(edit.Message(kLViewMsgGetCaretBox, 0, 16), 1);
    EXPECT_EQ(edit.Message(kLViewMsgGetCaretBox, uint64_t(&caret), sizeof(caret)), 1);
    // One pixel wide and as high as the whole view, although the caret is drawn shorter.
    EXPECT_EQ(caret, LTestBox(edit.caretX, 10, edit.caretX + 1, 34));

    // A new box moves the caret with it.
    edit.Message(kLViewMsgSetText, uint64_t("ab"), 0);
    edit.CursorMove(2, false, false);
    const float before = edit.caretX;
    Box moved = LTestBox(60, 10, 260, 34);
    EXPECT_EQ(edit.Message(kLViewMsgSetBox, uint64_t(&moved), sizeof(moved)), 1);
    // The left edge goes from 10 to 60. caretX is stored in the parent's coordinates, so it must
    // move by the same 50 with no change of caretIndex.
    EXPECT_FLOAT_EQ(edit.caretX, before + 50);
}

TEST_F(LViewEditTest, IndexesAndPositionsMapBothWaysAndTheCaretScrollsIntoView)
{
    LViewEdit& edit = Edit(100);
    edit.SetText("The quick brown fox jumps over the lazy dog");
    const uint32_t n = edit.GetLength();
    // Starts below any possible position, so the first comparison passes. After that each position
    // must lie strictly right of the one before.
    float last = -1;
    for (uint32_t i = 0; i <= n; ++i) {
        const float x = edit.MapCharacterIndexToViewPosX(i);
        EXPECT_GT(x, last) << i;
        last = x;
        // The two mappings use different origins: the first returns a distance from the view's
        // left edge, the second takes a position in the parent.
        EXPECT_EQ(edit.MapViewPosXToCharacterIndex(edit.box.left + x), i) << i;
    }
    EXPECT_FLOAT_EQ(edit.MapCharacterIndexToViewPosX(0), 16);
    EXPECT_EQ(edit.MapViewPosXToCharacterIndex(-50), 0u);
    // Positions outside the text are clamped to its first and last index.
    EXPECT_EQ(edit.MapViewPosXToCharacterIndex(1e9f), n);

    // Moving to the end scrolls right until the caret is inside.
    root.invalidated.clear();
    edit.CursorMove(n, false, true);
    EXPECT_GT(edit.firstVisibleIndex, 0u);
    EXPECT_LE(edit.caretX, edit.box.right - edit.basePadding);
    EXPECT_GE(edit.caretX, edit.box.left + edit.basePadding);
    // Once scrolled, the mapping counts from the first visible character, so the caret still
    // agrees with it.
    EXPECT_FLOAT_EQ(edit.caretX, edit.box.left + edit.MapCharacterIndexToViewPosX(n));
    EXPECT_TRUE(edit.caretShown);
    // The visible part fits into the text area.
    const uint32_t shown = edit.GetTextLengthForPaint();
    EXPECT_GT(shown, 0u);
    // The text area is the width less the padding on both sides, 100 - 2 * 16 = 68.
    EXPECT_LE(edit.MapCharacterIndexToViewPosX(edit.firstVisibleIndex + shown) - 16, 68.0f);
    // One character more would not fit. If the text is shown to its end there is no such
    // character: min keeps the index in range and the limit drops to -1, which holds trivially.
    EXPECT_GT(edit.MapCharacterIndexToViewPosX(std::min(n, edit.firstVisibleIndex + shown + 1)) - 16,
              shown + edit.firstVisibleIndex < n ? 68.0f : -1.0f);

    // Within two characters of the first visible one: back by four.
    const uint32_t first = edit.firstVisibleIndex;
    // The indexes are unsigned, so first - 4 would wrap round for a smaller value. With at least 5
    // the view also stays scrolled after going back.
    ASSERT_GE(first, 5u);
    edit.CursorMove(first + 1, false, true);
    EXPECT_EQ(edit.firstVisibleIndex, first - 4);
    // The caret is now 3 + 4 = 7 characters from the first visible one, far enough in for the view
    // to stay where it is.
    edit.CursorMove(first + 3, false, true);
    EXPECT_EQ(edit.firstVisibleIndex, first - 4);
    edit.CursorMove(0, false, true);
    EXPECT_EQ(edit.firstVisibleIndex, 0u);
    EXPECT_FLOAT_EQ(edit.caretX, 26);
}

TEST_F(LViewEditTest, FocusFromTheKeyboardSelectsAllAndTheCaretBlinksUntilFocusIsLost)
{
    LViewEdit& edit = Edit();
    edit.SetText("hello");
    edit.Message(kLViewMsgFocusGained);
    EXPECT_TRUE(edit.caretShown);
    EXPECT_EQ(edit.selectionAnchor, 0u);
    EXPECT_EQ(edit.selectionEnd, 5u);
    EXPECT_EQ(edit.caretIndex, 5u);
    EXPECT_FALSE(edit.selectionRect.IsEmpty());
    EXPECT_FLOAT_EQ(edit.selectionRect.left, 26);
    // The selection covers the band from 15% to 85% of the height of 24, here from 13.6 to 30.4.
    EXPECT_FLOAT_EQ(edit.selectionRect.top, 10 + 0.15f * 24);
    EXPECT_FLOAT_EQ(edit.selectionRect.right, edit.caretX);
    EXPECT_TRUE(edit.hasFocus);
    // Pins the blink interval to exactly 530 ms: nothing changes at 529, and one millisecond later
    // the caret goes.
    AdvanceMs(529);
    EXPECT_TRUE(edit.caretShown);
    AdvanceMs(1);
    EXPECT_FALSE(edit.caretShown);
    AdvanceMs(530);
    EXPECT_TRUE(edit.caretShown);
    root.invalidated.clear();
    edit.Message(kLViewMsgFocusLost);
    EXPECT_FALSE(edit.caretShown);
    EXPECT_FALSE(edit.HasSelection());
    EXPECT_TRUE(edit.selectionRect.IsEmpty());
    EXPECT_FALSE(edit.hasFocus);
    EXPECT_FALSE(root.invalidated.empty());
    // Long enough for three more blinks, so a timer still running after the focus is lost would
    // show the caret again.
    AdvanceMs(2000);
    EXPECT_FALSE(edit.caretShown);

    // Through a click (pressed) the caret stays where the click put it.
    edit.CursorMove(2, false, false);
    // Stands for a mouse button held on the view. Without it, gaining focus selects the whole
    // text, as above.
    edit.pressed = true;
    edit.Message(kLViewMsgFocusGained);
    EXPECT_FALSE(edit.HasSelection());
    EXPECT_EQ(edit.caretIndex, 2u);
    // Disabling takes the focus away first.
    bool enabled = false;
    edit.pressed = false;
    // The flag travels in the parameter itself, unlike the box and text messages, which pass a
    // pointer.
    EXPECT_EQ(edit.Message(kLViewMsgSetEnabled, uint64_t(enabled), sizeof(enabled)), 1);
    EXPECT_FALSE(edit.enabled);
    EXPECT_FALSE(edit.caretShown);
    EXPECT_FALSE(edit.blinkTimer.IsInstalled());
}

TEST_F(LViewEditTest, OnlyTheChangedStripsOfTheSelectionAreRepainted)
{
    LViewEdit& edit = Edit();
    edit.SetText("abcdefghij");
    // Turns an index into the parent's coordinates, the ones used by selectionRect and the repaint
    // areas.
    auto x = [&](uint32_t i) { return edit.box.left + edit.MapCharacterIndexToViewPosX(i); };
    edit.CursorMove(2, false, false);
    root.invalidated.clear();
    // The second argument keeps the anchor where the caret was, so the selection runs from 2 to 5.
    edit.CursorMove(5, true, false);
    const Box first{x(2), 10 + 0.15f * 24, x(5), 10 + 0.85f * 24};
    EXPECT_EQ(edit.selectionRect, first);
    ASSERT_EQ(root.invalidated.size(), 1u);
    EXPECT_EQ(root.invalidated[0], first);
    // Grown by two: the strip between the right edges, full height.
    root.invalidated.clear();
    edit.CursorMove(7, true, false);
    ASSERT_EQ(root.invalidated.size(), 1u);
    // The strip spans the view from 10 to 34, while the selection itself keeps to its narrower
    // band.
    EXPECT_EQ(root.invalidated[0], LTestBox(x(5), 10, x(7), 34));
    EXPECT_EQ(edit.selectionAnchor, 2u);
    // Dropped: the old rectangle.
    const Box last = edit.selectionRect;
    root.invalidated.clear();
    edit.CursorMove(0, false, false);
    EXPECT_TRUE(edit.selectionRect.IsEmpty());
    ASSERT_FALSE(root.invalidated.empty());
    // Only the last entry is compared, since the move may report other areas before it.
    EXPECT_EQ(root.invalidated.back(), last);
}

TEST_F(LViewEditTest, SettingTextRepaintsOldAndNewTextAndTheDefaultTextWhenEmptied)
{
    LViewEdit& edit = Edit();
    EXPECT_EQ(edit.Message(0x0a000404, uint64_t("Subject"), 0), 1);
    EXPECT_EQ(root.invalidated.back(), edit.box);
    const Box placeholder = edit.GetInvalidationRectForDefaultText();
    EXPECT_FLOAT_EQ(placeholder.left, 26);
    EXPECT_GT(placeholder.right, 40);

    root.invalidated.clear();
    edit.SetText("a long first text");
    // Measured after the text is set, because the area depends on the text held at that moment.
    const Box longArea = edit.GetInvalidationRectFromIndexToEnd(0);
    ASSERT_EQ(root.invalidated.size(), 1u);
    // The vanishing default text and the new text are joined into one area and not reported
    // separately.
    EXPECT_EQ(root.invalidated[0], Join({placeholder, longArea}));
    // The same text again: nothing.
    root.invalidated.clear();
    edit.SetText("a long first text");
    EXPECT_TRUE(root.invalidated.empty());

    // The caret beyond the new text moves to its end, shown.
    edit.CursorMove(17, false, false);
    edit.SetText("ab");
    EXPECT_EQ(edit.caretIndex, 2u);
    EXPECT_TRUE(edit.caretShown);
    // A caret within the new text keeps its index and moves with the text.
    edit.CursorMove(1, false, false);
    edit.SetText("WW");
    EXPECT_EQ(edit.caretIndex, 1u);
    // The index stays at 1, but the first letter now has another width, so caretX has to be worked
    // out again.
    EXPECT_FLOAT_EQ(edit.caretX, edit.box.left + edit.MapCharacterIndexToViewPosX(1));
    // A selection reaching beyond a shorter text is dropped.
    edit.SetText("abcdef");
    // Puts the anchor at 6 and the caret at 1. The caret would fit into the two letters set next,
    // but the anchor would not, and that alone ends the selection.
    edit.CursorMove(6, false, false);
    edit.CursorMove(1, true, false);
    EXPECT_EQ(edit.selectionAnchor, 6u);
    edit.SetText("ab");
    EXPECT_FALSE(edit.HasSelection());

    root.invalidated.clear();
    // Taken while "ab" is still set, since an empty edit could no longer give the area of the old
    // text.
    const Box abArea = edit.GetInvalidationRectFromIndexToEnd(0);
    edit.SetText("");
    ASSERT_FALSE(root.invalidated.empty());
    EXPECT_EQ(root.invalidated.back(), Join({abArea, placeholder}));

    // Centred text moves as a whole: from the caret on means all of it.
    edit.textFormat.alignmentX = kAlignmentXCenter;
    edit.SetText("mid");
    const float middle = edit.box.left + edit.MapCharacterIndexToViewPosX(0);
    // middle is the left edge of the text. Adding half its width gives the centre, which must be
    // that of the view, 10 + 200 / 2 = 110, to within a pixel.
    EXPECT_NEAR(middle + (edit.MapCharacterIndexToViewPosX(3) - edit.MapCharacterIndexToViewPosX(0)) / 2, 110, 1);
    // With centred text a change at index 2 also shifts the letters before it, so the whole text
    // area is returned, from 10 + 16 to 210 - 16.
    EXPECT_EQ(edit.GetInvalidationRectFromIndexToEnd(2), LTestBox(26, 10, 194, 34));
}

TEST_F(LViewEditTest, PaintShowsSelectionCaretDefaultTextAndDisabledColours)
{
    LViewEdit& edit = Edit();
    PGC* gc = PGCCreateBitmapContext(nullptr, 240, 50, 960);
    PGCConcatCTM(gc, PAffineTransformMake(1, 0, 0, -1, 0, 50)); // y down
    LPaintContext context;
    context.graphicsContext = gc;
    context.paintWidth = 240;
    context.paintHeight = 50;
    // Counts the pixels of exactly this colour, so blended pixels at the edges of letters are left
    // out. The right and bottom edges are not part of the area.
    auto count = [&](const Box& area, uint32_t colour) {
        int n = 0;
        for (int y = int(area.top); y < int(area.bottom); ++y)
            for (int x = int(area.left); x < int(area.right); ++x)
                n += PGCBitmapContextGetPixel(gc, x, y) == colour;
        return n;
    };
    auto grey = [](int level) { return 0xFF000000u | uint32_t(level) << 16 | uint32_t(level) << 8 | uint32_t(level); };

    edit.Message(0x0a000404, uint64_t("Search"), 0);
    edit.Paint(context);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 10, 20), 0xFFADADADu); // the outline
    // Column 14 lies between the outline at 10 and the text area, which starts at 26, so it shows
    // the bare background.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 14, 20), 0xFFFFFFFFu);
    EXPECT_GT(count(edit.GetInvalidationRectForDefaultText(), grey(130)), 0);

    // A selection: blue behind, white text in it, black text outside.
    edit.SetText("selected text");
    edit.Message(kLViewMsgFocusGained);
    // Selects backwards from 8 to 0: the word "selected" is covered, and the caret ends at its
    // left edge.
    edit.CursorMove(8, false, true);
    edit.CursorMove(0, true, true);
    edit.Paint(context);
    const Box selection = edit.selectionRect;
    EXPECT_GT(count(selection, 0xFF1E90FFu), 0);
    EXPECT_GT(count(selection, 0xFFFFFFFFu), 0);
    // Black inside it only in the caret's column, at its left edge.
    EXPECT_EQ(count(LTestBox(selection.left + 1, selection.top, selection.right, selection.bottom), 0xFF000000u), 0);
    const Box rest{selection.right + 1, 12, edit.box.right - 16, 32};
    EXPECT_GT(count(rest, 0xFF000000u), 0);
    // The caret line at the caret, from 15% to 85% of the height.
    const int cx = int(edit.caretX);
    EXPECT_EQ(edit.caretIndex, 0u);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, cx, 20), 0xFF000000u);
    // The caret line starts at 10 + 3.6 = 13.6, so row 12 is above it and row 20 inside it.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, cx, 12), 0xFFFFFFFFu);

    // Disabled: grey background and grey text.
    bool enabled = false;
    edit.Message(kLViewMsgSetEnabled, uint64_t(enabled), sizeof(enabled));
    edit.Paint(context);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 14, 20), grey(200));
    EXPECT_GT(count(LTestBox(26, 12, 194, 32), grey(128)), 0);
    // No black pixel may remain, which rules out both the caret and text in its normal colour.
    EXPECT_EQ(count(LTestBox(26, 12, 194, 32), 0xFF000000u), 0);
    PGCRelease(gc);
}

} // namespace
