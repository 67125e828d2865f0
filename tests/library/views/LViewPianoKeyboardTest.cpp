/*
 * Exercises the piano keyboard view on a bare view tree with an in-memory canvas. Each test adds a
 * keyboard to the fixture's root, drives it with messages or mouse events, and reads the outcome
 * from the view's own fields, from the boxes the root recorded as invalidated, and from the
 * commands the root received. Key rectangles come from painting, so a test that aims at a key or
 * compares its box has to paint first. The fixture's helpers do that set-up and clear the recorded
 * boxes, so that what a test finds there comes from its own actions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "library/core/LSettings.h"
#include "library/views/LViewPianoKeyboard.h"
#include "library/views/LViewText.h"
#include "tests/support/LViewCanvas.h"
#include "tests/support/LViewTreeFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

using Box = LViewContainer::Box;
using Commands = std::vector<std::pair<int, long>>;

// Coordinates are widened as signed values before they become unsigned, so a negative x or y keeps
// its sign bits across all 64 bits of the event parameter.
LViewEvent Point(uint32_t id, int x, int y)
{
    return LViewEvent(id, uint64_t(int64_t(x)), uint64_t(int64_t(y)));
}

// Character units are 8 by 17 pixels: the octave is 362 pixels wide and the
// keys 238 pixels high.
class LViewPianoKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This has to come before a keyboard is created, because the view reads its key text
        // setting while it is constructed. With its own folders a test starts with that setting
        // missing.
        home.UseOwnXdgFolders();
        root.box = LTestBox(0, 0, 4000, 300);
    }
    void TearDown() override { root.ViewDestroy(); }

    LViewPianoKeyboardView& AddKeyboard()
    {
        return root.AddNewChildView<LViewPianoKeyboardView>(4001, LTestBox(0, 0, 3900, 238));
    }
    // Octave numbers start at -1, so note = 12 * (octave + 1) + key: key 9 in octave 0 is note 21
    // and key 0 in octave 8 is note 108. The ASSERT returns from this helper only; the calling
    // test carries on after a refused range.
    static void SetRange(LViewPianoKeyboardView& keyboard, int lowKey, int lowOctave, int highKey, int highOctave,
                         int position)
    {
        LViewPianoKeyboardKeyRange range;
        range.low = LViewPianoKeyboardNote(LPianoKeyboardKey(lowKey), lowOctave);
        range.high = LViewPianoKeyboardNote(LPianoKeyboardKey(highKey), highOctave);
        range.firstOctavePosition = position;
        ASSERT_EQ(keyboard.Message(kLViewPianoMsgSetKeyRange, uint64_t(&range), sizeof range), 1);
    }
    // The main window's range, A0 to C8, keys drawn and recorded without
    // their texts.
    LViewPianoKeyboardView& AddPlayableKeyboard()
    {
        // The order matters: texts and range are settled before Paint fills keyRects for them, and
        // the recorded boxes are cleared last because the earlier steps may have added some.
        auto& keyboard = AddKeyboard();
        keyboard.Message(kLViewPianoMsgShowKeyTexts, 0);
        SetRange(keyboard, 9, 0, 0, 8, 4);
        LTestViewCanvas canvas(2700, 240);
        keyboard.Paint(canvas.context);
        root.invalidated.clear();
        return keyboard;
    }
    // Gives a point on a white key that no black key covers: black keys are 153 pixels high in a
    // view of 238, so 20 pixels above the lower edge is well below them. Needs a painted keyboard,
    // and is meant for white notes only.
    static std::pair<int, int> WhiteSpot(const LViewPianoKeyboardView& keyboard, int note)
    {
        const LRectangle& r = keyboard.keyRects[note];
        return {(r.left + r.right) / 2, r.bottom - 20};
    }
    static Box BoxOf(const LRectangle& r)
    {
        return Box{float(r.left), float(r.top), float(r.right), float(r.bottom)};
    }
    // The odd start value exposes a query that returns 1 without writing its answer. It serves the
    // int queries; the piano width is a float and is asked for directly.
    int Ask(LViewPianoKeyboardView& keyboard, uint32_t id)
    {
        int value = -12345;
        EXPECT_EQ(keyboard.Message(id, uint64_t(&value), sizeof value), 1);
        return value;
    }

    // Declared before root so that it is destroyed after it: the view tree goes while the scratch
    // folders still exist.
    testsupport::ScratchHome home{"LViewPianoKeyboardTest."};
    LTestViewRoot root;
};

TEST_F(LViewPianoKeyboardTest, KeyWidthsShareTheOctaveExactly)
{
    auto& keyboard = AddKeyboard();
    EXPECT_EQ(keyboard.octaveWidth, 362);
    EXPECT_EQ(keyboard.octaveWidthMin, 258);
    EXPECT_EQ(keyboard.octaveWidthMax, 775);
    EXPECT_EQ(keyboard.octaveWidthStep, 17);
    struct Case {
        int width;
        int widths[12];
    };
    // Only the white keys add up to the octave. At 362, C, D and E take 50 each and F, G, A and B
    // 53 each: 150 + 212 = 362. At 365 the last four share 215, which is 4 * 53 + 3, and the three
    // spare pixels go to G, A and B. Black keys stay at 30 and lie over the white ones.
    const Case cases[] = {
        {362, {50, 30, 50, 30, 50, 53, 30, 53, 30, 53, 30, 53}},
        {365, {50, 30, 50, 30, 50, 53, 30, 54, 30, 54, 30, 54}},
    };
    for (const Case& c : cases) {
        keyboard.octaveWidth = c.width;
        for (int key = 0; key < 12; ++key)
            EXPECT_EQ(keyboard.GetKeyWidth(LPianoKeyboardKey(key)), c.widths[key]) << c.width << " " << key;
    }
    // Walks every width the view allows, so that a rounding remainder lost or counted twice at any
    // single width shows up as a gap or overlap of whole pixels.
    for (int width = keyboard.octaveWidthMin; width <= keyboard.octaveWidthMax; ++width) {
        keyboard.octaveWidth = width;
        int sum = 0;
        for (int key = 0; key < 12; ++key)
            if (LViewPianoKeyboardView::IsWhiteKey(key))
                sum += keyboard.GetKeyWidth(LPianoKeyboardKey(key));
        EXPECT_EQ(sum, width);
    }
}

TEST_F(LViewPianoKeyboardTest, ThePianoWidthFollowsTheRange)
{
    auto& keyboard = AddKeyboard();
    float width = 0;
    EXPECT_EQ(keyboard.Message(kLViewPianoMsgGetPianoWidth, uint64_t(&width), sizeof width), 1);
    EXPECT_EQ(width, 3877.0f);
    // The computer keys cover an octave and a half: 362 for the octave, 150 for the next C, D and
    // E, 53 for F, and 15, half the width of a black key, for the F sharp at the end.
    EXPECT_EQ(Ask(keyboard, kLViewPianoMsgGetComputerKeysWidth), 362 + 15 + 150 + 53);
    SetRange(keyboard, 9, 0, 0, 8, 4);
    // A0 to C8 holds 52 white keys, and 52 * 362 / 7 is about 2689.1. Adding up the drawn widths
    // gives 53 + 53 for A0 and B0, 7 * 362 for the full octaves and 50 for C8, 2690 together,
    // hence the tolerance of one pixel below.
    EXPECT_EQ(keyboard.GetPianoWidth(), 2689.0f);
    EXPECT_EQ(Ask(keyboard, kLViewPianoMsgGetLowKey), 9);
    EXPECT_EQ(Ask(keyboard, kLViewPianoMsgGetLowOctave), 0);
    // The drawn keys agree to a pixel (the width counts mean white keys).
    LTestViewCanvas canvas(2700, 240);
    keyboard.Paint(canvas.context);
    EXPECT_EQ(keyboard.keyRects[21].left, 0);
    EXPECT_NEAR(keyboard.keyRects[108].right, 2689, 1);
    // A query without a buffer writes nothing.
    EXPECT_EQ(keyboard.Message(kLViewPianoMsgGetPianoWidth, 0, 0), 1);
}

TEST_F(LViewPianoKeyboardTest, TheOctavePositionHighlightsTheComputerKeysAndStaysInTheRange)
{
    auto& keyboard = AddKeyboard();
    LViewPianoKeyboardKeyRange range;
    // A range is taken only with a pointer and the exact structure size. Both refused messages
    // return 0, and the position asked for next is still the one the view started with.
    EXPECT_EQ(keyboard.Message(kLViewPianoMsgSetKeyRange, uint64_t(&range), 16), 0);
    EXPECT_EQ(keyboard.Message(kLViewPianoMsgSetKeyRange, 0, sizeof range), 0);
    EXPECT_EQ(Ask(keyboard, kLViewPianoMsgGetOctavePosition), 3);
    SetRange(keyboard, 9, 0, 0, 8, 4);
    EXPECT_EQ(Ask(keyboard, kLViewPianoMsgGetOctavePosition), 4);
    // The highlighted window runs from 12 * (position + 1) to 18 notes above it: position 4 gives
    // 60 to 78, C4 to F sharp 5.
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(keyboard.keyStates[note], note >= 60 && note <= 78 ? kLPianoKeyStateHighlighted : kLPianoKeyStateNormal)
            << note;
    // The octave keys' labels sit on B3 and G5.
    char text[3];
    struct Label {
        int offset;
        const char* text;
    };
    // Offsets count from the first note of the window. 0 to 18 are playing keys, -1 and 19 carry
    // the labels of the keys that move the octave, and anything further out gives an empty string.
    // The longest label has two characters, which with the terminator fills the three byte buffer.
    const Label labels[] = {{0, "A"}, {1, "W"}, {16, ";"}, {17, "'"}, {18, "]"}, {19, "X>"}, {-1, "<Z"}, {20, ""}, {-2, ""}};
    for (const Label& l : labels) {
        LViewPianoKeyboardView::GetMappedKeyTextFromNoteOffset(l.offset, text);
        EXPECT_STREQ(text, l.text) << l.offset;
    }

    // More steps than there are positions, to run into both ends. For A0 to C8 the position stops
    // at 7, one octave below that of the highest key, and at 0, the octave of the lowest key.
    for (int i = 0; i < 6; ++i)
        keyboard.Message(kLViewPianoMsgOctaveUp);
    EXPECT_EQ(Ask(keyboard, kLViewPianoMsgGetOctavePosition), 7);
    for (int i = 0; i < 10; ++i)
        keyboard.Message(kLViewPianoMsgOctaveDown);
    EXPECT_EQ(Ask(keyboard, kLViewPianoMsgGetOctavePosition), 0);
    // At position 0 the window is 12 to 30. The states are set for the whole window, even for
    // notes 12 to 20, which lie below the first drawn key, 21.
    EXPECT_EQ(keyboard.keyStates[12], kLPianoKeyStateHighlighted);
    EXPECT_EQ(keyboard.keyStates[30], kLPianoKeyStateHighlighted);
    EXPECT_EQ(keyboard.keyStates[31], kLPianoKeyStateNormal);
}

TEST_F(LViewPianoKeyboardTest, DraggingAcrossTheKeysPlaysThemOneAfterTheOther)
{
    auto& keyboard = AddPlayableKeyboard();
    const auto [c4x, c4y] = WhiteSpot(keyboard, 60);
    const auto [d4x, d4y] = WhiteSpot(keyboard, 62);
    EXPECT_EQ(keyboard.EventHandler(Point(kLViewEventLButtonDown, c4x, c4y)), 1);
    EXPECT_EQ(keyboard.keyStates[60], kLPianoKeyStatePressed);
    // Only the key that changed is repainted.
    EXPECT_EQ(root.invalidated.size(), 1u);
    EXPECT_TRUE(root.invalidated[0] == BoxOf(keyboard.keyRects[60]));
    // Three pixels further is still the same key, so this move must not start the note again; the
    // command list below would show a second 60 | 0x100.
    keyboard.EventHandler(Point(kLViewEventMouseMove, c4x + 3, c4y));
    keyboard.EventHandler(Point(kLViewEventMouseMove, d4x, d4y));
    EXPECT_EQ(keyboard.keyStates[60], kLPianoKeyStateHighlighted);
    EXPECT_EQ(keyboard.keyStates[62], kLPianoKeyStatePressed);
    keyboard.EventHandler(Point(kLViewEventLButtonUp, d4x, d4y));
    EXPECT_EQ(keyboard.keyStates[62], kLPianoKeyStateHighlighted);
    EXPECT_EQ(keyboard.heldNote, -1);
    // A command value is the note in the low bits with 0x100 for down or 0x200 for up. While
    // dragging, the old note is released before the new one starts, so the receiver has one mouse
    // note sounding at a time.
    EXPECT_EQ(root.commands, (Commands{{4001, 60 | 0x100}, {4001, 60 | 0x200}, {4001, 62 | 0x100}, {4001, 62 | 0x200}}));

    // A black key wins over the white keys beside it; leaving the view
    // ends a held note; the right button asks for the menu.
    root.commands.clear();
    const LRectangle& sharp = keyboard.keyRects[61];
    // The lower left corner of C sharp lies over C4 as well, and bottom itself still counts as
    // part of the black key. The result 61 shows that black keys are tried before white ones.
    keyboard.EventHandler(Point(kLViewEventLButtonDown, sharp.left, sharp.bottom));
    EXPECT_EQ(keyboard.heldNote, 61);
    keyboard.EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
    EXPECT_FALSE(keyboard.mouseDown);
    EXPECT_EQ(keyboard.keyStates[61], kLPianoKeyStateHighlighted);
    // The menu request is 0x400 alone, without a note, although the pointer is over a key.
    keyboard.EventHandler(Point(kLViewEventRButtonUp, 5, 5));
    EXPECT_EQ(root.commands, (Commands{{4001, 61 | 0x100}, {4001, 61 | 0x200}, {4001, 0x400}}));
    EXPECT_EQ(keyboard.EventHandler(Point(kLViewEventDoubleClick, 5, 5)), 0);

    // Hovering highlights the key under the pointer; below the keys is no
    // note and changes nothing.
    root.commands.clear();
    // C3 lies outside the highlighted window of 60 to 78, so its highlight can come only from the
    // pointer.
    const auto [c3x, c3y] = WhiteSpot(keyboard, 48);
    keyboard.EventHandler(Point(kLViewEventMouseMove, c3x, c3y));
    EXPECT_EQ(keyboard.keyStates[48], kLPianoKeyStateHighlighted);
    keyboard.EventHandler(Point(kLViewEventMouseMove, c3x, 260));
    EXPECT_EQ(keyboard.keyStates[48], kLPianoKeyStateHighlighted);
    EXPECT_EQ(keyboard.MapPixelToNote(c3x, 260), -1);
    // No button went down since the last release, so this one has no note to end and must send
    // nothing.
    keyboard.EventHandler(Point(kLViewEventLButtonUp, c3x, c3y));
    EXPECT_TRUE(root.commands.empty());
}

TEST_F(LViewPianoKeyboardTest, ComputerKeysPlayTheWindowAndAKeyUpClearsEveryPressedKey)
{
    auto& keyboard = AddPlayableKeyboard();
    // The parameter is an offset into the window, not a note: at position 4, offset 0 is note 60
    // and offset 4 is note 64.
    keyboard.Message(kLViewPianoMsgComputerKeyDown, 0);
    keyboard.Message(kLViewPianoMsgComputerKeyDown, 4);
    EXPECT_EQ(keyboard.keyStates[60], kLPianoKeyStatePressed);
    EXPECT_EQ(keyboard.keyStates[64], kLPianoKeyStatePressed);
    // The states and the commands differ here. Releasing offset 0 takes the pressed look from both
    // keys, yet only note 60 gets an up command; 64 is ended by its own key up.
    keyboard.Message(kLViewPianoMsgComputerKeyUp, 0);
    EXPECT_EQ(keyboard.keyStates[60], kLPianoKeyStateHighlighted);
    EXPECT_EQ(keyboard.keyStates[64], kLPianoKeyStateHighlighted);
    EXPECT_EQ(root.commands, (Commands{{4001, 60 | 0x100}, {4001, 64 | 0x100}, {4001, 60 | 0x200}}));

    // At the top octave the window reaches past C8: those keys do nothing.
    root.commands.clear();
    // The window now starts at 96, so offset 12 is C8, note 108, and offset 13 is already past the
    // last key, for the release as well as the press. The largest int added to 96 would not fit in
    // an int, so such an offset has to be turned away too.
    keyboard.Message(kLViewPianoMsgSetOctavePosition, 7);
    keyboard.Message(kLViewPianoMsgComputerKeyDown, 12);
    keyboard.Message(kLViewPianoMsgComputerKeyDown, 13);
    keyboard.Message(kLViewPianoMsgComputerKeyUp, 13);
    keyboard.Message(kLViewPianoMsgComputerKeyDown, int(0x7fffffff));
    EXPECT_EQ(root.commands, (Commands{{4001, 108 | 0x100}}));
}

TEST_F(LViewPianoKeyboardTest, MovingTheOctaveRepaintsBothComputerKeyWindows)
{
    struct Case {
        int lowKey, lowOctave, highKey, highOctave;
        int from, to;
    };
    // The whole range, the main window's, and one that starts on a C above
    // the lowest octave.
    const Case cases[] = {{0, -1, 7, 9, 3, 5}, {9, 0, 0, 8, 4, 2}, {0, 2, 0, 7, 3, 4}};
    for (const Case& c : cases) {
        auto& keyboard = AddKeyboard();
        keyboard.Message(kLViewPianoMsgShowKeyTexts, 0);
        SetRange(keyboard, c.lowKey, c.lowOctave, c.highKey, c.highOctave, c.from);
        LTestViewCanvas canvas(3900, 240);
        keyboard.Paint(canvas.context);
        // Drops the boxes from adding, setting up and painting, so that the strip found below can
        // only come from the move.
        root.invalidated.clear();
        keyboard.Message(kLViewPianoMsgSetOctavePosition, c.to);
        Box strip{};
        // A box as high as the view is taken for the strip; the last one wins. If there is none,
        // strip stays empty and the ASSERT below stops the test before it compares edges.
        for (const Box& b : root.invalidated)
            if (b.top == keyboard.box.top && b.bottom == keyboard.box.bottom)
                strip = b;
        ASSERT_GT(strip.right, strip.left) << c.lowOctave;
        const int first = keyboard.GetFirstKeyIndex(), end = keyboard.GetEndKeyIndex();
        // One strip has to cover the old window, to remove its highlights and labels, and the new
        // one. Moving from 3 to 5 it must reach from note 47, the label left of the old window, to
        // note 91, the label right of the new one.
        for (int position : {c.from, c.to}) {
            // The window with the octave keys' labels either side.
            for (int note = 12 * (position + 1) - 1; note <= 12 * (position + 1) + 19; ++note) {
                if (note < first || note >= end)
                    continue;
                EXPECT_LE(strip.left, keyboard.keyRects[note].left) << c.lowOctave << " " << note;
                EXPECT_GE(strip.right, keyboard.keyRects[note].right) << c.lowOctave << " " << note;
            }
        }
        // Destroys this round's keyboard, so the reference above is dead from here on and the next
        // case starts with an empty root.
        root.ChildrenDestroyAll();
    }
}

TEST_F(LViewPianoKeyboardTest, TheOctaveWidthStaysWithinItsLimits)
{
    auto& keyboard = AddKeyboard();
    root.invalidated.clear();
    // At 17 pixels a step, the way from 362 to 775 takes 25 steps and the way back to 258 takes
    // 31, so 40 reach the limit in either direction. The last step is cut short to land on the
    // limit itself.
    for (int i = 0; i < 40; ++i)
        keyboard.Message(kLViewPianoMsgWider);
    EXPECT_EQ(Ask(keyboard, kLViewPianoMsgGetOctaveWidth), 775);
    // A step that changes nothing must not repaint either, so the count taken at the limit has to
    // stay as it is.
    const size_t repaints = root.invalidated.size();
    keyboard.Message(kLViewPianoMsgWider);
    EXPECT_EQ(root.invalidated.size(), repaints);
    for (int i = 0; i < 40; ++i)
        keyboard.Message(kLViewPianoMsgNarrower);
    EXPECT_EQ(Ask(keyboard, kLViewPianoMsgGetOctaveWidth), 258);
    keyboard.Message(kLViewPianoMsgDefaultWidth);
    EXPECT_EQ(Ask(keyboard, kLViewPianoMsgGetOctaveWidth), 362);
    EXPECT_TRUE(root.invalidated.back() == keyboard.box);
}

TEST_F(LViewPianoKeyboardTest, KeysPaintInTheColoursOfTheirStates)
{
    auto& keyboard = AddPlayableKeyboard();
    keyboard.Message(kLViewPianoMsgComputerKeyDown, 2);
    LTestViewCanvas canvas(2800, 240);
    keyboard.Paint(canvas.context);
    // Samples 30 pixels above the lower edge, in the middle of the key, where a white key's face
    // is clear of black keys and border lines.
    auto faceAt = [&](int note) {
        const LRectangle& r = keyboard.keyRects[note];
        return canvas.At((r.left + r.right) / 2, r.bottom - 30);
    };
    EXPECT_EQ(faceAt(48), 0xFFD9D9DBu); // C3, normal
    EXPECT_EQ(faceAt(60), 0xFFFFFFFFu); // C4, highlighted
    EXPECT_EQ(faceAt(62), 0xFFC2C2C3u); // D4, pressed
    const LRectangle& c3 = keyboard.keyRects[48];
    EXPECT_EQ(canvas.At(c3.left, 100), 0xFF787878u);
    EXPECT_EQ(canvas.At(c3.right - 1, 200), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.At(c3.left + 10, c3.bottom - 1), 0xFFB4B4B4u);
    // A pressed key has no light right edge: the background shows.
    const LRectangle& d4 = keyboard.keyRects[62];
    EXPECT_EQ(canvas.At(d4.right - 1, 200), 0xFF404040u);
    // Black keys: the side strips in the face colour, the gradient between
    // the inner lines lightening downwards.
    const LRectangle& cs3 = keyboard.keyRects[49];
    const LRectangle& cs4 = keyboard.keyRects[61];
    EXPECT_EQ(cs3.bottom - cs3.top, 153);
    EXPECT_EQ(canvas.At(cs3.left + 2, 100), 0xFF000000u);
    EXPECT_EQ(canvas.At(cs4.left + 2, 100), 0xFF3C3C3Cu);
    EXPECT_EQ(canvas.At(cs3.left + 6, 50), 0xFFB4B4B4u);
    const int middle = (cs3.left + cs3.right) / 2;
    // Compares the lowest byte only, a single colour channel, which is enough to tell lighter from
    // darker between two heights of the same gradient.
    EXPECT_LT(canvas.At(middle, 10) & 0xFF, canvas.At(middle, 120) & 0xFF);
    // Past the last key: the view's background.
    EXPECT_EQ(canvas.At(2750, 100), 0xFF404040u);
}

TEST_F(LViewPianoKeyboardTest, KeyTextsComeAndGoWithTheirFlagAndTheSetting)
{
    auto& keyboard = AddPlayableKeyboard();
    EXPECT_FALSE(keyboard.showKeyTexts);
    // The pixels of the key that differ from the same keyboard painted
    // without texts.
    LTestViewCanvas plain(2800, 240);
    keyboard.Paint(plain.context);
    // Counts the pixels that differ from the plain picture. This isolates the texts only as long
    // as key states, range and widths stay as they were when plain was painted.
    auto labelPixels = [&](int note) {
        LTestViewCanvas canvas(2800, 240);
        keyboard.Paint(canvas.context);
        const LRectangle& r = keyboard.keyRects[note];
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += canvas.At(x, y) != plain.At(x, y);
        return n;
    };
    // C4 carries "C4" and "A", C#4 carries "W", all highlighted.
    EXPECT_EQ(labelPixels(60), 0);
    root.invalidated.clear();
    keyboard.Message(kLViewPianoMsgShowKeyTexts, 1);
    EXPECT_EQ(root.invalidated.size(), 1u);
    EXPECT_GT(labelPixels(60), 40);
    EXPECT_GT(labelPixels(61), 10);
    // Setting the flag to the value it already has must not repaint, so the count remains 1.
    keyboard.Message(kLViewPianoMsgShowKeyTexts, 1);
    EXPECT_EQ(root.invalidated.size(), 1u);
    {
        // The highlighted face stays.
        LTestViewCanvas canvas(2800, 240);
        keyboard.Paint(canvas.context);
        EXPECT_EQ(canvas.At(keyboard.keyRects[60].left + 3, 180), 0xFFFFFFFFu);
    }

    // The setting decides at construction; a missing one means on.
    struct Case {
        const char* stored;
        bool shown;
    };
    // The missing case has to come first, since a stored value stays for the rounds after it. Of
    // the stored texts only exactly "1" turns the key texts on: "01" has the same numeric value
    // but counts as off.
    for (const Case c : {Case{nullptr, true}, Case{"0", false}, Case{"1", true}, Case{"01", false}}) {
        if (c.stored)
            LUserSettingSetString("VPKSettings", "bShowKeyText", c.stored);
        auto& another = root.AddNewChildView<LViewPianoKeyboardView>(4002, LTestBox(0, 0, 100, 100));
        EXPECT_EQ(another.showKeyTexts, c.shown) << (c.stored ? c.stored : "missing");
    }
}

TEST_F(LViewPianoKeyboardTest, TheContainerGetsOneTipView)
{
    // The keyboard creates the tip view in its container, not in itself, and leaves the handle in
    // root.tipView. A second keyboard finds that handle set and shares the view.
    EXPECT_TRUE(root.tipView.IsNull());
    AddKeyboard();
    ASSERT_FALSE(root.tipView.IsNull());
    const LViewHandle tip = root.tipView;
    LView* view = root.handleTable->Lookup(tip);
    EXPECT_EQ(view->id, -1);
    EXPECT_NE(dynamic_cast<LViewTip<LPaintControlPrePaint>*>(view), nullptr);
    EXPECT_FALSE(view->visible);
    AddKeyboard();
    EXPECT_TRUE(root.tipView == tip);
    int tips = 0;
    // An equal handle alone would not rule out a second tip view left among the children, so the
    // sibling list is walked and the views with the tip's id, -1, are counted.
    for (LView* child = root.GetFirstChild(); child; child = child->next)
        tips += child->id == -1;
    EXPECT_EQ(tips, 1);
}

TEST_F(LViewPianoKeyboardTest, RangesAndPositionsOutsideTheNotesAreHeldToThem)
{
    auto& keyboard = AddKeyboard();
    keyboard.Message(kLViewPianoMsgShowKeyTexts, 0);
    struct Case {
        int lowKey, lowOctave, highKey, highOctave, position;
        int first, end;
    };
    // Notes are computed first and then held to 0 to 128: B9 would be 131, so the end is 128, and
    // key 5 in octave -3 would be -19, so the first is 0. Key 40 in octave 2 gives 76 while key -7
    // in octave 1 gives 17; with the high end below the low one, the end is raised to the first
    // and the range is empty.
    const Case cases[] = {
        {0, 0, 11, 9, 4, 12, 128},   // past G9
        {5, -3, 11, 12, 0, 0, 128},  // below C-1 and far above
        {40, 2, -7, 1, 2, 76, 76},   // keys that are no keys: nothing shown
        {9, 0, 0, 8, 2000000000, 21, 109},
        {9, 0, 0, 8, -2000000000, 21, 109},
    };
    for (const Case& c : cases) {
        SetRange(keyboard, c.lowKey, c.lowOctave, c.highKey, c.highOctave, c.position);
        EXPECT_EQ(keyboard.GetFirstKeyIndex(), c.first) << c.lowKey << " " << c.lowOctave;
        EXPECT_EQ(keyboard.GetEndKeyIndex(), c.end) << c.highKey << " " << c.highOctave;
        LTestViewCanvas canvas(3900, 240);
        keyboard.Paint(canvas.context);
        // Painting, playing, moving and clicking run on each odd range to show that they cope with
        // it. Each press is followed by its release or by the mouse leaving, so no key may be left
        // pressed at the end.
        keyboard.Message(kLViewPianoMsgComputerKeyDown, 5);
        keyboard.Message(kLViewPianoMsgComputerKeyUp, 5);
        keyboard.Message(kLViewPianoMsgOctaveUp);
        keyboard.Message(kLViewPianoMsgOctaveDown);
        keyboard.EventHandler(Point(kLViewEventLButtonDown, 100, 200));
        keyboard.EventHandler(Point(kLViewEventMouseOut, 0, 0));
        keyboard.GetPianoWidth();
        for (int note = 0; note < 128; ++note)
            EXPECT_NE(keyboard.keyStates[note], kLPianoKeyStatePressed) << note;
    }
    // A note beyond the 128 keys is still reported to the parent. 300 is 0x12C and already
    // contains the 0x100 bit, so the command value is simply 300. Invalidating note -5 adds no
    // command after it.
    keyboard.SendNoteDown(300);
    keyboard.InvalidateNoteRegion(-5);
    EXPECT_EQ(root.commands.back(), (std::pair<int, long>{4001, 300 | 0x100}));
}

} // namespace
