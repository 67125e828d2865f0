/*
 * Builds the piano surface in a real window and checks its button panel, its scrolled keys and the
 * commands it sends to that window. A button's command climbs through the panel to the surface,
 * which acts on the keys or passes it to the window, where it is recorded. The fixture fixes the
 * character cell at 8 x 17 pixels, so sizes given in character units become known numbers. Open
 * must run before the child views are looked up.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "library/core/LSettings.h"
#include "library/views/LViewControl.h"
#include "library/views/LViewPianoKeyboardSurface.h"
#include "library/core/LFile.h"
#include "platform/core/PBundle.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewTreeFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr int kSurfaceId = 1001;

// Records every command with its data.
class PianoHostWindow : public LMacWindow {
public:
    // Records instead of acting, so a test can check the exact order of notifications and how
    // often each came.
    void Command(int id, int data) override { received.emplace_back(id, data); }
    int Count(int id, int data) const
    {
        int n = 0;
        for (const auto& r : received)
            n += r.first == id && r.second == data;
        return n;
    }
    std::vector<std::pair<int, int>> received;
};

// Builds the expected grey through the same conversion as the views' colours, so the components
// can be compared exactly without a tolerance.
bool Grey240(const LGuiColor& c)
{
    const LGuiColor g = LViewColour8(240, 240, 240);
    return c.red == g.red && c.green == g.green && c.blue == g.blue;
}

class LViewPianoKeyboardSurfaceTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        home.UseOwnXdgFolders();
        // The button images the build draws.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.piano");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    }
    void TearDown() override
    {
        // The surface is drawn through a control of this window, so its views are destroyed while
        // the window still exists.
        surface.ViewDestroy();
        window.DestroyCommon();
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        LMacWindowFixture::TearDown();
    }
    void Open(int width, int height)
    {
        window.CreateCocoaWindow(1400, 800, PWindowStyleTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        // Set before the surface is initialised and sized, since the layout turns character units
        // into pixels with these values.
        window.SetCharacterCell(8, 17, 8, 17);
        window.AddViewSurface(kSurfaceId, LPaintControlFlags{});
        surface.Init(window, kSurfaceId);
        window.MoveControlPixels(kSurfaceId, 0, 0, width, height);
    }
    LViewPianoKeyboardScroller& Scroller()
    {
        return *static_cast<LViewPianoKeyboardScroller*>(surface.handleTable->Lookup(surface.scrollerHandle));
    }
    LViewPianoKeyboardControlPanel& Panel()
    {
        return *static_cast<LViewPianoKeyboardControlPanel*>(surface.handleTable->Lookup(surface.panelHandle));
    }
    LViewPianoKeyboardView& Keys()
    {
        return *static_cast<LViewPianoKeyboardView*>(surface.handleTable->Lookup(surface.keyboardHandle));
    }
    // The cast is unchecked: id must name one of the panel's image buttons.
    LViewButtonWithImage& Button(int id) { return *static_cast<LViewButtonWithImage*>(Panel().FindChild(id)); }
    void SetRange(int lowOctave, int highOctave, int position)
    {
        LViewPianoKeyboardKeyRange range;
        range.low = LViewPianoKeyboardNote(kLPianoKeyC, lowOctave);
        range.high = LViewPianoKeyboardNote(kLPianoKeyC, highOctave);
        range.firstOctavePosition = position;
        // The message carries the address of a local, which is valid only until this call returns.
        Keys().Message(kLViewPianoMsgSetKeyRange, uint64_t(&range), sizeof range);
    }
    std::string Setting(const char* key)
    {
        char text[260];
        LUserSettingGetString("VPKSettings", key, "", text);
        return text;
    }

    testsupport::ScratchHome home{"pianosurface"};
    PianoHostWindow window;
    LViewPianoKeyboardSurface surface;
};

} // namespace

TEST_F(LViewPianoKeyboardSurfaceTest, BuildsThePanelAndTheScrolledKeysAndPlacesThem)
{
    Open(1200, 200);
    // A failed lookup can yield an error view rather than a null pointer, so this is checked
    // before the casts are relied on.
    ASSERT_FALSE(LViewError::IsViewError(&Keys()));
    EXPECT_EQ(Panel().id, kLViewPianoPanelId);
    EXPECT_EQ(Scroller().id, kLViewPianoScrollerId);
    EXPECT_EQ(Keys().id, kLViewPianoKeysId);
    EXPECT_EQ(Keys().parent, &Scroller());

    // 3.6 x 17 is 61.2, so the panel is 61 pixels high and the scroller gets the other 139.
    const int p = int(3.6f * 17 + 0.5f);
    EXPECT_EQ(Panel().box, LTestBox(0, 0, 1200, p));
    EXPECT_EQ(Scroller().box, LTestBox(0, p, 1200, 200));

    const struct {
        int id;
        const char* tip;
    } tips[] = {{2101, "Move the octave up (X)"},          {2102, "Move the octave down (Z)"},
                {2103, "Increase the key width"},          {2104, "Decrease the key width"},
                {2105, "Set key width to default"},        {2106, "Toggle the display of key texts"},
                {2107, ""}};
    for (const auto& t : tips) {
        SCOPED_TRACE(t.id);
        ASSERT_NE(Panel().FindChild(t.id), nullptr);
        EXPECT_STREQ(Button(t.id).tooltipText, t.tip);
        EXPECT_TRUE(Button(t.id).images.normal.IsValid());
        EXPECT_EQ(Button(t.id).images.normal.GetFormat().GetWidthPixels(), 32);
    }
    EXPECT_FALSE(Panel().tipView.IsNull());
    EXPECT_TRUE(Grey240(Button(2107).backgroundColour));
    EXPECT_TRUE(Grey240(Button(2107).borderColour));
    // The help button is created with its image like the others but stays hidden.
    EXPECT_FALSE(Button(2107).visible);
    EXPECT_TRUE(Grey240(Panel().backgroundColour));

    // The wide row: squares in the order down, up, narrower, wider, default,
    // texts, with the help button's place at the right end.
    const int order[] = {2102, 2101, 2104, 2103, 2105, 2106};
    // Starts below any valid position, so the first button passes the same strictly increasing
    // check as the rest.
    float left = -1;
    for (int id : order) {
        SCOPED_TRACE(id);
        const auto& b = Button(id).box;
        EXPECT_EQ(b.GetWidth(), b.GetHeight());
        EXPECT_GT(b.GetWidth(), 0);
        EXPECT_GT(b.left, left);
        left = b.left;
    }
    // The margins are 0.8 by 0.4 character units; the wide squares 2.75 high.
    EXPECT_EQ(Button(2102).box.left, 6);
    EXPECT_EQ(Button(2102).box.GetHeight(), 47);
}

TEST_F(LViewPianoKeyboardSurfaceTest, ANarrowPianoFillsTheScrollerWithoutABar)
{
    Open(1200, 200);
    // Two octaves are narrower than 1200 pixels, which the assertion on piano confirms before the
    // rest is judged.
    SetRange(3, 5, 3);
    Scroller().Layout();
    float piano = 0;
    // The keys write their answer through the address passed as data; piano keeps its 0 if nobody
    // answers, and the later checks would then mean little.
    Keys().Message(kLViewPianoMsgGetPianoWidth, uint64_t(&piano), sizeof piano);
    ASSERT_LT(piano, 1200);
    EXPECT_FALSE(Scroller().horizontalBarShown);
    // The view is stretched to the scroller's full size although the piano itself is narrower, so
    // no strip beside it is left uncovered.
    EXPECT_EQ(Keys().box, LTestBox(0, 0, 1200, Scroller().box.GetHeight()));
    // With no bar there is nothing to scroll, so a request to move to the octave leaves the offset
    // at 0.
    Scroller().ScrollPianoToOctavePosition();
    EXPECT_EQ(Scroller().offsetX, 0);
}

TEST_F(LViewPianoKeyboardSurfaceTest, TheBarComesAndGoesWithTheKeyWidthAndIsReportedOnce)
{
    Open(1200, 200);
    // The full range is wider than the window.
    EXPECT_TRUE(Scroller().horizontalBarShown);
    EXPECT_EQ(window.Count(kSurfaceId, 0x801), 1);
    // The bar takes 24 pixels of the scroller's height, and the keys shrink by that much while it
    // is shown.
    const float barHeight = Scroller().box.GetHeight() - 24;
    EXPECT_EQ(Keys().box.GetHeight(), barHeight);

    // The computer-key window is centred: (s - p - 1) x W + margin.
    const int w = Keys().octaveWidth, k = Keys().GetComputerKeysWidth();
    // For example, with w = 200 and k = 300 the offset is -4 x 200 + 450 = -350: the piano moves
    // left until the playable octaves stand in the middle of the window.
    EXPECT_EQ(Scroller().offsetX, (0 - 3 - 1) * w + (1200 - k) / 2);

    // Four octaves: wider than the window at the default width, narrower at
    // the smallest.
    SetRange(2, 6, 3);
    surface.Command(kLViewPianoButtonDefaultWidth, 0);
    ASSERT_TRUE(Scroller().horizontalBarShown);
    // The limit of 40 steps makes a bar that never disappears fail the check below instead of
    // looping for ever.
    for (int i = 0; i < 40 && Scroller().horizontalBarShown; ++i)
        surface.Command(kLViewPianoButtonNarrower, 0);
    EXPECT_FALSE(Scroller().horizontalBarShown);
    EXPECT_EQ(window.Count(kSurfaceId, 0x800), 1);
    // One more step narrower leaves the bar hidden, and since its state has not changed, no second
    // report may follow.
    surface.Command(kLViewPianoButtonNarrower, 0);
    EXPECT_EQ(window.Count(kSurfaceId, 0x800), 1);
    EXPECT_EQ(Keys().box.GetHeight(), Scroller().box.GetHeight());

    // Back to the default width: the bar returns.
    surface.Command(kLViewPianoButtonDefaultWidth, 0);
    EXPECT_TRUE(Scroller().horizontalBarShown);
    // The recorded commands are never cleared in this test: the first 0x801 came from Open, the
    // second from this return.
    EXPECT_EQ(window.Count(kSurfaceId, 0x801), 2);
}

TEST_F(LViewPianoKeyboardSurfaceTest, ButtonsReachTheKeysThroughThePanel)
{
    Open(1200, 200);
    const int before = Keys().octavePosition;
    // Sent from the button itself, so the whole way through panel and surface is covered, not just
    // the surface's own handler.
    Button(kLViewPianoButtonOctaveUp).CommandSendToParent();
    EXPECT_EQ(Keys().octavePosition, before + 1);
    const int w = Keys().octaveWidth, k = Keys().GetComputerKeysWidth();
    // Going up one octave lowers the offset by exactly one octave width, which keeps the computer
    // keys centred.
    EXPECT_EQ(Scroller().offsetX, (0 - (before + 1) - 1) * w + (1200 - k) / 2);
    Button(kLViewPianoButtonOctaveDown).CommandSendToParent();
    EXPECT_EQ(Keys().octavePosition, before);
    Button(kLViewPianoButtonWider).CommandSendToParent();
    EXPECT_EQ(Keys().octaveWidth, w + Keys().octaveWidthStep);

    // The help button tells the window; other ids pass through unchanged.
    window.received.clear();
    Button(kLViewPianoButtonHelp).CommandSendToParent();
    surface.Command(6000, 5);
    // Help is turned into a notification under the surface's own id, while an id the surface does
    // not know keeps both its id and its data.
    EXPECT_EQ(window.received, (std::vector<std::pair<int, int>>{{kSurfaceId, 0x1000}, {6000, 5}}));
}

TEST_F(LViewPianoKeyboardSurfaceTest, ComputerKeysPlayNotesThatReachTheWindow)
{
    Open(1200, 200);
    window.received.clear();
    // The lowest computer key plays the C of the current octave; position 3 gives 12 x 4 = 48.
    const int c = 12 * (Keys().octavePosition + 1);
    surface.SendNoteDown(0);
    surface.SendNoteUp(0);
    surface.SendNoteDown(18);
    // A note shares one number with its direction: 0x100 marks down and 0x200 up. Note 48 (0x30)
    // thus arrives as 0x130 and then 0x230, and note numbers must stay below 0x100 to leave those
    // bits free.
    EXPECT_EQ(window.received, (std::vector<std::pair<int, int>>{
                                   {kSurfaceId, c | 0x100}, {kSurfaceId, c | 0x200}, {kSurfaceId, (c + 18) | 0x100}}));
}

// One command has to keep four things in step: the surface's flag, the keys' flag, the button's
// latched look and the stored setting.
TEST_F(LViewPianoKeyboardSurfaceTest, KeyTextsToggleTheSettingTheKeysAndTheLatchedButton)
{
    Open(1200, 200);
    ASSERT_TRUE(surface.showKeyTexts);
    EXPECT_TRUE(Button(2106).latched);
    surface.Command(kLViewPianoButtonKeyTexts, 0);
    EXPECT_FALSE(surface.showKeyTexts);
    EXPECT_FALSE(Keys().showKeyTexts);
    EXPECT_FALSE(Button(2106).latched);
    EXPECT_EQ(Setting("bShowKeyText"), "0");
    surface.Command(kLViewPianoButtonKeyTexts, 0);
    EXPECT_TRUE(Keys().showKeyTexts);
    EXPECT_TRUE(Button(2106).latched);
    EXPECT_EQ(Setting("bShowKeyText"), "1");

    // A stored "0" starts the next surface with texts off.
    LUserSettingSetString("VPKSettings", "bShowKeyText", "0");
    LViewPianoKeyboardSurface next;
    EXPECT_FALSE(next.showKeyTexts);
}

TEST_F(LViewPianoKeyboardSurfaceTest, MessagesToMissingChildrenAreDropped)
{
    Open(1200, 200);
    // From here the surface's handles name views that no longer exist, and each call below must
    // find nobody and return quietly. TearDown destroys the surface a second time, which must also
    // do no harm.
    surface.ViewDestroy();
    surface.CmOctaveUp();
    surface.CmKeyTextShow();
    surface.SendNoteDown(0);
    surface.Layout();
    EXPECT_EQ(surface.GetFirstChild(), nullptr);
}

TEST_F(LViewPianoKeyboardSurfaceTest, ANarrowPanelTakesTheSmallerSquaresCentredInItsHeight)
{
    Open(200, 200);
    const auto& b = Button(kLViewPianoButtonOctaveDown).box;
    // 2.25 character heights, between the panel's 7-pixel margins.
    EXPECT_EQ(b.GetHeight(), 38);
    EXPECT_EQ(b.GetWidth(), 38);
    // The margins leave 61 - 14 = 47 pixels, 9 more than the square needs; integer division puts 4
    // of them above it, so the top is 11.
    EXPECT_EQ(b.top, 7 + (61 - 14 - 38) / 2);
    EXPECT_EQ(Button(kLViewPianoButtonOctaveUp).box.left, b.right + 2);
}

TEST_F(LViewPianoKeyboardSurfaceTest, PaintsTheGreyPanelAboveTheKeys)
{
    Open(1200, 200);
    PGC* gc = DrawContent(window);
    ASSERT_NE(gc, nullptr);
    // Between the margin and the first button; then a white key's middle.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 2, 2), 0xFFF0F0F0u);
    // Row 58 lies under the buttons, which end at 54, but still inside the 61-pixel panel.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 1190, 58), 0xFFF0F0F0u);
    EXPECT_NE(PGCBitmapContextGetPixel(gc, 600, 80), 0xFFF0F0F0u);
    // The context is the test's to release once its pixels have been read.
    PGCRelease(gc);
}
