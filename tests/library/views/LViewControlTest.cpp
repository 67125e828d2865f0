/*
 * Checks the shared behaviour of controls through a text button and an image button: mouse and key
 * clicks, configuration messages, painting by state, the focus rectangle and image loading. Each
 * test adds a button to a small root, drives it with events or messages, and reads the result from
 * the button's fields, from the root's commands, capture and focus, or from the pixels of a
 * bitmap. Setters and getters share one message call, which answers 1 on success and 6 for a
 * buffer it refuses. The resource test also changes the global bundle id and has to restore it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <filesystem>
#include <string>

#include "library/core/LFile.h"
#include "library/views/LViewControl.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "tests/support/ScratchHome.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LViewContainer::Box;

// A negative coordinate keeps its sign bits: -4 travels as 0xFFFFFFFFFFFFFFFC and has to be read
// back as signed.
LViewEvent Point(uint32_t id, int x, int y)
{
    return LViewEvent(id, uint64_t(int64_t(x)), uint64_t(int64_t(y)));
}

// A text button that counts its repaints.
class CountingButton : public LViewButtonWithText {
public:
    using LViewButtonWithText::LViewButtonWithText;
    // Replaces the base method without calling it, so repaints of this button are counted here and
    // go no further.
    void InvalidateView() override { ++repaints; }
    int repaints = 0;
};

class LViewControlTest : public ::testing::Test {
protected:
    void SetUp() override { root.box = LTestBox(0, 0, 200, 100); }
    void TearDown() override { root.ViewDestroy(); }
    // The button writes its answer through the pointer. The returned 1 is checked too, because an
    // unanswered question would otherwise look like a plain false.
    bool AnswerBool(LViewTemplate<LPaintControlPrePaint>& view, uint32_t id)
    {
        bool value = false;
        EXPECT_EQ(view.Message(id, uint64_t(&value), sizeof(value)), 1);
        return value;
    }
    LTestViewRoot root;
};

TEST_F(LViewControlTest, APressThatStaysWithinTheToleranceClicksAndOneDraggedAwayDoesNot)
{
    // The button is 40 x 20; one character unit is 8 pixels.
    auto& button = root.AddNewChildView<CountingButton>(5, LTestBox(10, 10, 50, 30));
    struct Case {
        int dragX, dragY;
        bool clicks;
    };
    // Positions are relative to the 40 x 20 button. Points 4 pixels outside an edge (44, -4 and
    // 24) still click, while 56 is 16 past the right edge and -17 is 17 above the top, and both
    // cancel.
    const Case cases[] = {{44, 10, true}, {-4, 10, true}, {20, 24, true}, {56, 10, false}, {20, -17, false}};
    for (const Case& c : cases) {
        root.commands.clear();
        EXPECT_EQ(button.EventHandler(Point(kLViewEventLButtonDown, 5, 5)), 1);
        EXPECT_TRUE(button.pressed);
        // The press captures the mouse at the root, naming this button as the capturing child. The
        // release must free it whether or not a click results.
        EXPECT_TRUE(root.captureFlag);
        EXPECT_EQ(root.capturedChild, button.handle);
        button.EventHandler(Point(kLViewEventMouseMove, c.dragX, c.dragY));
        // The pressed state already drops during the move, before the button is released.
        EXPECT_EQ(button.pressed, c.clicks) << c.dragX << " " << c.dragY;
        EXPECT_EQ(button.EventHandler(Point(kLViewEventLButtonUp, c.dragX, c.dragY)), 1);
        EXPECT_FALSE(root.captureFlag);
        EXPECT_EQ(root.commands.size(), c.clicks ? 1u : 0u) << c.dragX << " " << c.dragY;
        // Without a click the list is empty, so commands[0] may be read only here.
        if (c.clicks) {
            EXPECT_EQ(root.commands[0], (std::pair<int, long>{5, 0}));
            EXPECT_EQ(root.keyboardFocus, button.handle);
        }
    }
    // A double click commands at once; leaving takes the press away.
    root.commands.clear();
    button.EventHandler(Point(kLViewEventDoubleClick, 5, 5));
    EXPECT_EQ(root.commands.size(), 1u);
    // No button-up follows the double click in this test, so the capture is let go by hand before
    // the next press.
    root.MouseRelease();
    button.EventHandler(Point(kLViewEventLButtonDown, 5, 5));
    button.EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
    EXPECT_FALSE(button.pressed);
}

TEST_F(LViewControlTest, ReturnClicksAFocusedButtonOnlyWithoutModifiers)
{
    auto& button = root.AddNewChildView<CountingButton>(6, LTestBox(0, 0, 40, 20));
    EXPECT_EQ(button.EventHandler(LViewEvent(kLViewEventKeyDown, 0x24000000u, 0)), 1);
    // The same key with one modifier bit added is left unhandled, as is a different key.
    EXPECT_EQ(button.EventHandler(LViewEvent(kLViewEventKeyDown, 0x24000000u | 0x20000u, 0)), 0);
    EXPECT_EQ(button.EventHandler(LViewEvent(kLViewEventKeyDown, 0x00000000u, 0)), 0);
    // Three key events, one command: only the first counted as a click.
    EXPECT_EQ(root.commands, (std::vector<std::pair<int, long>>{{6, 0}}));
    EXPECT_TRUE(AnswerBool(button, kLViewMsgWantsReturn));
}

TEST_F(LViewControlTest, MessagesConfigureTheControlAndRefuseBadBuffers)
{
    auto& button = root.AddNewChildView<CountingButton>(7, LTestBox(0, 0, 40, 20));
    // Sized from the character height, in pixels.
    EXPECT_EQ(button.font.sizeUnit, LFontAttributes::kUnitPixels);
    EXPECT_FLOAT_EQ(button.font.size, 17.0f);
    EXPECT_EQ(button.textFormat.alignmentX, kAlignmentXCenter);
    EXPECT_EQ(button.textFormat.wrapping, kTextWrappingWrap);

    // Repaints made while the button was being set up must not count.
    button.repaints = 0;
    char buffer[kLViewMessageTextBytes] = {0};
    std::strcpy(buffer, "Play");
    // The whole zero-filled buffer is passed with its full size, not just the length of the
    // string.
    EXPECT_EQ(button.Message(kLViewMsgSetText, uint64_t(buffer), sizeof(buffer)), 1);
    EXPECT_STREQ(button.text, "Play");
    EXPECT_EQ(button.repaints, 1);
    // Setting the text it already has succeeds but causes no second repaint.
    EXPECT_EQ(button.Message(kLViewMsgSetText, uint64_t(buffer), sizeof(buffer)), 1);
    EXPECT_EQ(button.repaints, 1);
    char out[kLViewMessageTextBytes] = {0};
    EXPECT_EQ(button.Message(kLViewMsgGetText, uint64_t(out), sizeof(out)), 1);
    EXPECT_STREQ(out, "Play");

    LFontAttributes font("Sans", 30.0f, LFontAttributes::kUnitPixels);
    // A wrong byte count and a null pointer are both refused, and the 17 pixel font stays.
    EXPECT_EQ(button.Message(kLViewMsgSetFont, uint64_t(&font), 100), 6);
    EXPECT_EQ(button.Message(kLViewMsgSetFont, 0, sizeof(font)), 6);
    EXPECT_FLOAT_EQ(button.font.size, 17.0f);
    LFontAttributes points("Sans", 30.0f, LFontAttributes::kUnitPoints);
    // A font measured in points is answered with 1 but not taken over; only the one in pixels
    // changes the size.
    EXPECT_EQ(button.Message(kLViewMsgSetFont, uint64_t(&points), sizeof(points)), 1);
    EXPECT_FLOAT_EQ(button.font.size, 17.0f);
    EXPECT_EQ(button.Message(kLViewMsgSetFont, uint64_t(&font), sizeof(font)), 1);
    EXPECT_FLOAT_EQ(button.font.size, 30.0f);
    LFontAttributes got;
    EXPECT_EQ(button.Message(kLViewMsgGetFont, uint64_t(&got), sizeof(got)), 1);
    EXPECT_STREQ(got.GetFamily(), "Sans");

    int width = 0;
    EXPECT_EQ(button.Message(kLViewMsgGetTextWidth, uint64_t(&width), sizeof(width)), 1);
    // The exact width depends on the font found, so only its sign is checked.
    EXPECT_GT(width, 0);

    EXPECT_TRUE(AnswerBool(button, kLViewMsgCanTakeFocus));
    EXPECT_TRUE(AnswerBool(button, kLViewMsgIsControl));
    EXPECT_TRUE(AnswerBool(button, kLViewMsgShowsFocusRect));
    EXPECT_EQ(button.Message(kLViewMsgSetEnabled, 0), 1);
    // Disabling also takes away the ability to receive the focus, which was there just before.
    EXPECT_FALSE(AnswerBool(button, kLViewMsgCanTakeFocus));
    EXPECT_FALSE(AnswerBool(button, kLViewMsgGetEnabled));

    EXPECT_EQ(button.Message(0x1a0008b1, 1), 1);
    // Reads back what the message above has set, through a different id.
    EXPECT_TRUE(AnswerBool(button, 0x180008b1));
    EXPECT_FALSE(AnswerBool(button, kLViewMsgHasTooltip));
    std::strcpy(buffer, "Plays the score");
    EXPECT_EQ(button.Message(kLViewMsgSetTooltipText, uint64_t(buffer), sizeof(buffer)), 1);
    EXPECT_TRUE(AnswerBool(button, kLViewMsgHasTooltip));
    // The value 2 selects right alignment in place of the initial centring.
    EXPECT_EQ(button.Message(0x0e000403, 2, 0), 1);
    EXPECT_EQ(button.textFormat.alignmentX, kAlignmentXRight);
}

TEST_F(LViewControlTest, ADisabledButtonPaintsItsDisabledColoursWhateverItsState)
{
    // The button fills the whole bitmap, so (50, 50) is its middle and (0, 50) lies on its left
    // border.
    auto& button = root.AddNewChildView<CountingButton>(8, LTestBox(0, 0, 100, 100));
    PGC* gc = PGCCreateBitmapContext(nullptr, 100, 100, 400);
    LPaintContext context;
    context.graphicsContext = gc;
    context.paintWidth = 100;
    context.paintHeight = 100;
    struct Case {
        bool enabled, latched, hover;
        uint32_t centre, border;
    };
    // The first case has latched and hover set as well, yet shows the disabled colours: being
    // disabled is decided before the other states.
    const Case cases[] = {
        {false, true, true, 0xFFE1E1E1u, 0xFFD4D0C8u},
        {true, true, false, 0xFFC9E5FCu, 0xFFADADADu},
        {true, false, true, 0xFFE1EFFBu, 0xFFADADADu},
        {true, false, false, 0xFFFFFFFFu, 0xFFADADADu},
    };
    for (const Case& c : cases) {
        // The fields are set directly to reach each combination without events. Every paint covers
        // the previous one in the same bitmap.
        button.enabled = c.enabled;
        button.latched = c.latched;
        button.hover = c.hover;
        button.Paint(context);
        EXPECT_EQ(PGCBitmapContextGetPixel(gc, 50, 50), c.centre) << c.enabled << c.latched << c.hover;
        EXPECT_EQ(PGCBitmapContextGetPixel(gc, 0, 50), c.border) << c.enabled << c.latched << c.hover;
    }
    PGCRelease(gc);
}

TEST_F(LViewControlTest, TheFocusRectangleWaitsForTheParentsFocusCues)
{
    auto& button = root.AddNewChildView<CountingButton>(9, LTestBox(0, 0, 100, 100));
    // The ring is found by one exact colour, so the background is fixed to a known one.
    button.backgroundColour = LViewColour8(0, 0, 0);
    PGC* gc = PGCCreateBitmapContext(nullptr, 100, 100, 400);
    LPaintContext context;
    context.graphicsContext = gc;
    context.paintWidth = 100;
    context.paintHeight = 100;
    EXPECT_EQ(button.Message(kLViewMsgFocusGained), 1);
    EXPECT_TRUE(button.hasFocus);
    // Paints afresh on each call, so the count reflects the state at that moment.
    auto ringPixels = [&] {
        button.Paint(context);
        int grey = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                grey += PGCBitmapContextGetPixel(gc, x, y) == 0xFF808080u;
        return grey;
    };
    // The button has the focus, but the root does not show focus cues yet.
    EXPECT_EQ(ringPixels(), 0);
    root.focusCuesShown = true;
    // A dotted ring 2 pixels inside the box: every other pixel of its
    // four sides.
    const int ring = ringPixels();
    // Two pixels in, the ring is 96 on a side and 380 around. Every other pixel makes about 190,
    // and the limits leave room for how the dots meet at the corners.
    EXPECT_GT(ring, 150);
    EXPECT_LT(ring, 220);
    // The cues are still on, so losing the focus alone removes the ring.
    EXPECT_EQ(button.Message(kLViewMsgFocusLost), 1);
    EXPECT_EQ(ringPixels(), 0);
    PGCRelease(gc);
}

TEST_F(LViewControlTest, AnImageIsScaledIntoTheBoxAndCentred)
{
    auto& button = root.AddNewChildView<LViewButtonWithImage>(10, LTestBox(0, 0, 50, 50));
    LImageBuffer wide(LImageFormat(kLPFB8G8R8A8, 200, 100), true);
    ASSERT_TRUE(wide.IsValid());
    LImageBuffer empty;
    // An image without pixels is refused even with the right byte count, and a valid one is
    // refused with the wrong count.
    EXPECT_EQ(button.Message(0x120008b1, uint64_t(&empty), sizeof(empty)), 6);
    EXPECT_EQ(button.Message(0x120008b1, uint64_t(&wide), 8), 6);
    EXPECT_FALSE(button.images.normal.IsValid());
    // With no valid image the result is null, which callers have to expect.
    EXPECT_EQ(button.GetImageForPainting(button.images), nullptr);
    EXPECT_EQ(button.Message(0x120008b1, uint64_t(&wide), sizeof(wide)), 1);
    EXPECT_TRUE(button.images.normal.IsValid());
    // Accepting the image moves it into the button, so the caller's buffer is empty afterwards.
    // The refused attempt above left it intact.
    EXPECT_FALSE(wide.IsValid());
    // 200 x 100 is scaled by 0.2 to 40 x 20, keeping its proportions. That leaves 5 pixels at each
    // side and (50 - 20) / 2 = 15 above and below.
    EXPECT_EQ(button.GetImageRectScaledAndCentered(button.images.normal), LTestBox(5, 15, 45, 35));
    // Without a hover image the normal one shows under the mouse too.
    button.hover = true;
    EXPECT_EQ(button.GetImageForPainting(button.images), &button.images.normal);
    // An image without a size gives an empty box instead of a scale worked out from zero.
    EXPECT_EQ(button.GetImageRectScaledAndCentered(empty), Box{});

    // An image button shows its tip as soon as the mouse enters.
    button.Message(kLViewMsgSetTooltipText, uint64_t("Loop"), 5);
    // The 5 passed with the tip counts the four letters and the terminator.
    EXPECT_EQ(button.EventHandler(LViewEvent(kLViewEventMouseEnter, 0, 0)), 1);
}

TEST_F(LViewControlTest, ImageResourcesLoadByNumberAndMissingOnesChangeNothing)
{
    testsupport::ScratchFolder folder{"LViewControl"};
    // With an empty path the folders below would be created at the root of the file system, so the
    // test stops here.
    ASSERT_FALSE(folder.Path().empty());
    std::filesystem::create_directories(folder.Path() + "/resources/png");
    // The bundle id is global state. Registering ties it to the scratch folder, where the images
    // are then looked up.
    std::strcpy(szBundleIdCurrent, "org.duveziz.test.viewcontrol");
    ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, folder.Path().c_str()));
    // Eight opaque red pixels, 4 x 2, with rows of 4 x 4 = 16 bytes.
    const std::vector<uint32_t> red(8, 0xFFFF0000u);
    PImage* image = PImageCreateWithPixels(4, 2, red.data(), 16);
    ASSERT_TRUE(PImageWritePNGFile(image, (folder.Path() + "/resources/png/41.png").c_str()));
    PImageRelease(image);

    auto& button = root.AddNewChildView<LViewButtonWithImage>(11, LTestBox(0, 0, 50, 50));
    // The number names the file: 41 is read from resources/png/41.png.
    EXPECT_EQ(button.Message(0x0e000401, 41), 1);
    ASSERT_TRUE(button.images.normal.IsValid());
    EXPECT_EQ(button.images.normal.GetWidthPixels(), 4);
    EXPECT_EQ(button.images.normal.GetHeightPixels(), 2);
    const unsigned char* bgra = button.images.normal.GetData();
    // The red 0xFFFF0000 is stored as blue, green, red, alpha, which gives 0, 0, 255, 255.
    EXPECT_EQ((std::vector<int>{bgra[0], bgra[1], bgra[2], bgra[3]}), (std::vector<int>{0, 0, 255, 255}));
    // There is no file 42. The message still answers 1 and the hover image stays empty, as it does
    // for the negative number below.
    EXPECT_EQ(button.Message(0x0e000402, 42), 1);
    EXPECT_FALSE(button.images.hover.IsValid());
    EXPECT_EQ(button.Message(0x0e000402, uint64_t(-5)), 1);
    EXPECT_FALSE(button.images.hover.IsValid());

    // Unregistering needs the id, so the global is cleared only afterwards, and the folder goes
    // last.
    PBundleUnregister(szBundleIdCurrent);
    szBundleIdCurrent[0] = 0;
    folder.Remove();
}

} // namespace
