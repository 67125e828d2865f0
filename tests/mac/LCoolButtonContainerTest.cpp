/*
 * Tests how a window that also acts as the button container latches, wires and paints its cool
 * buttons. The palette window plays both parts: a test opens it, binds the container to it, adds
 * buttons, then sends mouse events or draws the view tree into a bitmap. Results are read from the
 * buttons' state, from the commands the window recorded, from its paint records and from single
 * pixels. Binding has to come before the container calls, since unbound calls leave a button as it
 * was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mac/controls/LControls.h"
#include "mac/controls/LCoolButtonContainer.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/drawing/PTextLayout.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

// A tool-palette window: it drives its buttons and paints custom ones by
// filling them and noting what the paint context held.
class LPaletteWindow : public LRecordingWindow, public LCoolButtonContainer {
public:
    // Copies what the context held during the callback, because the checks run after the drawing
    // has ended.
    struct Paint {
        int id;
        double x, y, w, h;
        float points;
        PView* view;
        PAffineTransform ctm;
    };
    // Records before it fills, so the stored matrix is the one the painter was handed. The fill
    // starts at (0, 0) and not at paintX and paintY, because the graphics origin already lies on
    // the button's corner.
    void CoolButtonCustomDraw(LPaintContext& context, int id) override
    {
        paints.push_back({id, context.paintX, context.paintY, context.paintWidth, context.paintHeight,
                          context.font.GetPointSize(), context.view, PGCGetCTM(context.graphicsContext)});
        PGCSetFillColor(context.graphicsContext, 1, 0, 0, 1);
        PGCFillRect(context.graphicsContext, PRectMake(0, 0, context.paintWidth, context.paintHeight));
    }
    std::vector<Paint> paints;
};

class LCoolButtonContainerTest : public LMacWindowFixture {
protected:
    // Passing false for bind leaves the container without a window, which the test of unbound
    // calls needs.
    void Open(LPaletteWindow& window, bool bind = true)
    {
        window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        if (bind)
            window.CoolButtonContainerInit(window);
    }
    // A cool button of the id, placed at (x, y), 40 x 30.
    LCocoaButtonImpl* Tool(LPaletteWindow& window, int id, double x = 10, double y = 10)
    {
        window.AddCoolButtonTextOnly(id, "T");
        LCocoaButtonImpl* button = window.GetButton(id);
        // An ASSERT cannot be used in a function that returns a value, so a missing button is
        // reported here and the null check below keeps the test from crashing.
        EXPECT_NE(button, nullptr);
        if (button)
            button->SetFrame(PRectMake(x, y, 40, 30));
        return button;
    }
    // Takes x and y in the view's own coordinates and converts them to the window's, which the
    // event carries. The point may lie outside the view, as for a release beside the button.
    void Mouse(LPaletteWindow& window, PEventType type, PView* view, double x, double y)
    {
        const PPoint p = view->ConvertPointToView(PPointMake(x, y), nullptr);
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, window.GetCocoaWindow(), p));
        window.GetCocoaWindow()->SendMouseEvent(event.Get());
    }
    // Renders the root and its subviews at the backing scale and hands over a context that the
    // caller must release. A root of 300 x 200 points at scale 2 gives 600 x 400 pixels with 2400
    // bytes a row.
    PGC* Draw(LPaletteWindow& window)
    {
        PView* root = window.GetRootView();
        const double s = window.GetBackingScaleFactor();
        const PSize size = root->GetFrame().size;
        PGC* gc = PGCCreateBitmapContext(nullptr, int(size.width * s), int(size.height * s),
                                         uint64_t(int(size.width * s)) * 4);
        // Has to be applied before the views draw, since it maps the root's points onto the pixels
        // that At later looks up.
        PGCConcatCTM(gc, root->GetDrawingTransform(s));
        root->DisplayRectInContext(root->GetBounds(), gc);
        return gc;
    }
    // The pixel under the point of the view, in the window's backing.
    uint32_t At(LPaletteWindow& window, PGC* gc, PView* view, double x, double y)
    {
        const double s = window.GetBackingScaleFactor();
        const PPoint p = view->ConvertPointToView(PPointMake(x, y), window.GetRootView());
        // Truncation picks the pixel that contains the point: a root position of 12.5 is pixel 12
        // at scale 1 and pixel 25 at scale 2.
        return PGCBitmapContextGetPixel(gc, int(p.x * s), int(p.y * s));
    }
};

TEST_F(LCoolButtonContainerTest, LatchingMakesACheckButtonThatShowsPressedUntilReleased)
{
    LPaletteWindow window;
    Open(window);
    LCocoaButtonImpl* b = Tool(window, 5);
    ASSERT_TRUE(b->IsTypeCoolButton());
    PGC* gc = Draw(window);
    const uint32_t flat = At(window, gc, b, 6, 6);
    PGCRelease(gc);
    // Alpha is the top byte, so zero means that neither the root nor the idle button painted at
    // this point.
    EXPECT_EQ(flat >> 24, 0u) << std::hex << flat;

    window.SetCoolButtonDown(5);
    EXPECT_TRUE(b->IsTypeCheckButton());
    EXPECT_EQ(b->GetState(), PButtonStateOn);
    EXPECT_TRUE(window.IsCoolButtonDown(5));
    gc = Draw(window);
    const uint32_t pressed = At(window, gc, b, 6, 6);
    PGCRelease(gc);
    EXPECT_EQ(pressed >> 24, 0xFFu) << std::hex << pressed;
    EXPECT_LT(pressed & 0xFF, 0xD0u) << std::hex << pressed; // the darker face

    window.SetCoolButtonUp(5);
    EXPECT_FALSE(window.IsCoolButtonDown(5));
    EXPECT_EQ(b->GetState(), PButtonStateOff);
    // Once latched it stays a check button; a click toggles its state.
    EXPECT_TRUE(b->IsTypeCheckButton());
    Mouse(window, PEventType::LeftMouseDown, b, 5, 5);
    Mouse(window, PEventType::LeftMouseUp, b, 5, 5);
    EXPECT_EQ(b->GetState(), PButtonStateOn);
    window.CoolButtonContainerDestroy(window);
    window.DestroyCommon();
}

// IsCoolButtonDown is no general test for a pressed look: holding the mouse highlights the button
// and SetCheck turns a toggle on, yet it stays false for both.
TEST_F(LCoolButtonContainerTest, AHeldButtonOrACheckedToggleIsNotLatched)
{
    LPaletteWindow window;
    Open(window);
    LCocoaButtonImpl* b = Tool(window, 5);
    Mouse(window, PEventType::LeftMouseDown, b, 5, 5);
    EXPECT_TRUE(b->IsHighlighted());
    EXPECT_FALSE(window.IsCoolButtonDown(5));
    Mouse(window, PEventType::LeftMouseUp, b, 5, 5);

    // A toggle that is on but was never latched.
    LButtonFlags toggle;
    // With this flag the positioned form yields a check button, the same type a latched button
    // has, so the type alone cannot decide the answer below.
    toggle.flags = 1;
    window.AddCoolButton(6, "Toggle", toggle, 10, 60, 40, 30);
    window.SetCheck(6, true);
    EXPECT_TRUE(window.GetCheck(6));
    EXPECT_FALSE(window.IsCoolButtonDown(6));
    window.DestroyCommon();
}

// Makes the same calls before binding, with ids that name no button, and after unbinding, and
// inspects the same button after each round.
TEST_F(LCoolButtonContainerTest, UnboundOrWrongIdsChangeNothing)
{
    LPaletteWindow window;
    Open(window, false);
    LCocoaButtonImpl* b = Tool(window, 5);
    window.AddHLine(9, 10, 100, 50);
    // These are the values of a fresh button: the up command equals its id, and -1 stands for no
    // down command.
    auto untouched = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(b->IsTypeCoolButton());
        EXPECT_EQ(b->GetState(), PButtonStateOff);
        EXPECT_EQ(b->GetCommandUp(), 5);
        EXPECT_EQ(b->GetCommandDown(), -1);
        EXPECT_FALSE(b->GetShowsBorderOnlyWhileMouseInside());
    };
    // The arguments differ from a fresh button's values, so a call that took effect would show,
    // for example as 101 in place of 5 for the up command.
    auto tryAll = [&](int id) {
        window.CoolButtonInit(id, true, true);
        window.CoolButtonInitUpDown(id, 101, 100, true, false);
        window.CoolButtonInitDropDown(id, 77, true);
        window.SetCoolButtonDown(id);
        EXPECT_FALSE(window.IsCoolButtonDown(id));
        // A real context is passed, so the refusal cannot be blamed on a null one.
        PGC* gc = PGCCreateBitmapContext(nullptr, 10, 10, 40);
        EXPECT_FALSE(window.EvCoolButtonCustomDraw(id, gc, PRectMake(0, 0, 10, 10)));
        PGCRelease(gc);
    };
    tryAll(5);
    untouched("before binding");
    window.CoolButtonContainerInit(window);
    tryAll(9);  // a line, not a button
    tryAll(42); // no control
    untouched("other ids");
    // Ends only the binding. Button 5 still exists, so the last round is refused for want of a
    // window and not of a control.
    window.CoolButtonContainerDestroy(window);
    EXPECT_EQ(window.GetCoolButtonWindow(), nullptr);
    tryAll(5);
    untouched("after unbinding");
    window.DestroyCommon();
}

// One click can send the down command on the press, then the up command and the button's own id on
// the release. The id is dropped when it equals either command, so nothing is sent twice.
TEST_F(LCoolButtonContainerTest, UpDownCommandsGoOnPressAndReleaseAndTheIdAfterThem)
{
    struct Case {
        const char* name;
        // For up and down, -1 means that there is no such command.
        int id, up, down;
        bool releaseInside;
        // Expected commands in sending order, with the press and the release checked apart.
        std::vector<int> onPress, onRelease;
    };
    // In the first row the press sends 100, and the release sends 101 and 7 although it falls
    // outside the button. Without a down command the button acts on a click, so a release outside
    // sends nothing at all.
    const Case cases[] = {
        {"both commands", 7, 101, 100, false, {100}, {101, 7}},
        {"id is the down command", 100, 101, 100, false, {100}, {101}},
        {"id is the up command", 101, 101, 100, true, {100}, {101}},
        {"no down command: a click", 7, 101, -1, true, {}, {101, 7}},
        {"no down command, released outside", 7, 101, -1, false, {}, {}},
        {"only a down command", 7, -1, 100, false, {100}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LPaletteWindow window;
        Open(window);
        LCocoaButtonImpl* b = Tool(window, c.id);
        window.CoolButtonInitUpDown(c.id, c.up, c.down, false, true);
        Mouse(window, PEventType::LeftMouseDown, b, 5, 5);
        EXPECT_EQ(window.commands, c.onPress);
        // Cleared so that the second comparison sees the release's commands alone.
        window.commands.clear();
        Mouse(window, PEventType::LeftMouseUp, b, c.releaseInside ? 5 : 250, c.releaseInside ? 5 : 180);
        EXPECT_EQ(window.commands, c.onRelease);
        window.DestroyCommon();
    }
}

// For a plain button the whole call is ignored, the border setting included, and its commands keep
// their fresh values.
TEST_F(LCoolButtonContainerTest, TheArrowCommandIsSetOnlyOnADropDownButton)
{
    LPaletteWindow window;
    Open(window);
    window.AddCoolButtonTextOnlyDropDown(8, "Menu");
    auto* drop = dynamic_cast<LCocoaButtonDropDownImpl*>(window.GetButton(8));
    ASSERT_NE(drop, nullptr);
    drop->SetFrame(PRectMake(10, 10, 80, 30));
    LCocoaButtonImpl* plain = Tool(window, 9, 10, 60);

    window.CoolButtonInitDropDown(8, 88, true);
    window.CoolButtonInitDropDown(9, 99, true);
    EXPECT_EQ(drop->GetDropDownCommand(), 88);
    EXPECT_TRUE(drop->GetShowsBorderOnlyWhileMouseInside());
    EXPECT_FALSE(plain->GetShowsBorderOnlyWhileMouseInside());
    EXPECT_EQ(plain->GetCommandDown(), -1);
    EXPECT_EQ(plain->GetCommandUp(), 9);

    // At x 75 of 80 the click falls on the arrow, so 88 is sent alone, without the button's id 8.
    Mouse(window, PEventType::LeftMouseDown, drop, 75, 15);
    Mouse(window, PEventType::LeftMouseUp, drop, 75, 15);
    EXPECT_EQ(window.commands, std::vector<int>{88});
    window.DestroyCommon();
}

TEST_F(LCoolButtonContainerTest, EachAddOperationMakesItsButton)
{
    struct Case {
        const char* name;
        // Lambdas without captures convert to a plain function pointer, which lets one table hold
        // add operations with different parameters.
        void (*add)(LMacWindow&, int);
        bool dropDown;
        const char* text;
        int imagePosition;
        bool leftBlack; // left-aligned text in black
    };
    const Case cases[] = {
        {"text only", [](LMacWindow& w, int id) { w.AddCoolButtonTextOnly(id, "Text"); }, false, "Text",
         PImagePositionNone, false},
        {"bitmap only", [](LMacWindow& w, int id) { w.AddCoolButtonBitmapOnly(id); }, false, "",
         PImagePositionOnly, false},
        {"icon and text", [](LMacWindow& w, int id) { w.AddCoolButtonIconText(id, "Icon"); }, false, "Icon",
         PImagePositionLeft, true},
        {"bitmap and text", [](LMacWindow& w, int id) { w.AddCoolButtonBitmapText(id, "Bits"); }, false, "Bits",
         PImagePositionLeft, true},
        {"text only, drop-down", [](LMacWindow& w, int id) { w.AddCoolButtonTextOnlyDropDown(id, "Down"); }, true,
         "Down", PImagePositionNone, false},
        {"bitmap only, drop-down", [](LMacWindow& w, int id) { w.AddCoolButtonBitmapOnlyDropDown(id); }, true, "",
         PImagePositionOnly, false},
        {"icon and text, drop-down",
         [](LMacWindow& w, int id) { w.AddCoolButtonIconTextDropDown(id, "Both"); }, true, "Both",
         PImagePositionLeft, false},
    };
    LPaletteWindow window;
    Open(window);
    // The seven cases take ids 11 to 17, clear of 30 and 31 used further down.
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.add(window, ++id);
        LCocoaButtonImpl* b = window.GetButton(id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetSuperview(), window.GetRootView());
        EXPECT_EQ(dynamic_cast<LCocoaButtonDropDownImpl*>(b) != nullptr, c.dropDown);
        EXPECT_TRUE(b->IsTypeCoolButton());
        EXPECT_STREQ(b->GetTitle(), c.text);
        EXPECT_EQ(b->GetImagePosition(), c.imagePosition);
        EXPECT_LT(b->GetFrame().origin.y + b->GetFrame().size.height, 0); // off-screen until placed
        // Alignment and colour go together. The drop-down with icon and text has neither, although
        // its image is on the left as well.
        EXPECT_EQ(b->GetAlignment() == static_cast<int>(PTextAlignment::Left), c.leftBlack);
        EXPECT_EQ(b->HasTitleColor(), c.leftBlack);
        if (c.leftBlack) {
            const PColor colour = b->GetTitleColor();
            // With no negative component, a sum of zero means that all three are zero.
            EXPECT_EQ(colour.red + colour.green + colour.blue, 0);
            EXPECT_EQ(colour.alpha, 1);
        }
    }
    // The positioned form follows the flags as any positioned button.
    LButtonFlags toggle;
    toggle.flags = 1;
    window.AddCoolButton(30, "Tool", LButtonFlags{}, 10, 20, 50, 24);
    window.AddCoolButton(31, "Toggle", toggle, 70, 20, 50, 24);
    EXPECT_TRUE(window.GetButton(30)->IsTypeCoolButton());
    EXPECT_TRUE(window.GetButton(31)->IsTypeCheckButton());
    EXPECT_GE(window.GetButton(30)->GetFrame().origin.y, 0);
    window.DestroyCommon();
}

// Button 6 keeps its border throughout, which proves that the sampled point really lies on a drawn
// border when button 5 shows nothing there.
TEST_F(LCoolButtonContainerTest, TheBorderOnlyShowsWhileTheMouseIsInsideOrTheButtonIsDown)
{
    LPaletteWindow window;
    Open(window);
    LCocoaButtonImpl* b = Tool(window, 5);
    LCocoaButtonImpl* always = Tool(window, 6, 100, 10);
    window.CoolButtonInit(5, true, false);
    window.CoolButtonInit(6, false, true);
    EXPECT_TRUE(b->GetShowsBorderOnlyWhileMouseInside());
    EXPECT_FALSE(always->GetShowsBorderOnlyWhileMouseInside());
    // The square bezel's line lies 2.5 points in.
    auto border = [&](LCocoaButtonImpl* button) {
        PGC* gc = Draw(window);
        const uint32_t pixel = At(window, gc, button, 20, 2.5);
        PGCRelease(gc);
        return pixel >> 24 != 0;
    };
    EXPECT_FALSE(border(b));
    EXPECT_TRUE(border(always));
    // The crossings as the button's tracking area reports them.
    auto cross = [&](PEventType type) {
        // The event goes straight to the button's handlers and not through the window, so the test
        // alone decides when the mouse enters and leaves.
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(
            new PMouseEvent(type, window.GetCocoaWindow(), b->ConvertPointToView(PPointMake(20, 15), nullptr)));
        if (type == PEventType::MouseEntered)
            b->MouseEntered(event.Get());
        else
            b->MouseExited(event.Get());
    };
    cross(PEventType::MouseEntered);
    EXPECT_TRUE(b->IsMouseInside());
    EXPECT_TRUE(border(b));
    cross(PEventType::MouseExited);
    EXPECT_FALSE(b->IsMouseInside());
    EXPECT_FALSE(border(b));
    // The mouse is outside by now, so the latch alone brings the border back.
    window.SetCoolButtonDown(5);
    EXPECT_TRUE(border(b));
    window.DestroyCommon();
}

TEST_F(LCoolButtonContainerTest, CustomDrawingPaintsInBackingPixelsWithTheButtonsFont)
{
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // The scale has to be swapped before the window is created, because the window takes its
        // backing scale from this installation.
        Uninstall();
        Install(scale);
        LPaletteWindow window;
        Open(window);
        ASSERT_EQ(window.GetBackingScaleFactor(), scale);
        LCocoaButtonImpl* b = Tool(window, 5, 20, 30);
        LCocoaButtonImpl* plain = Tool(window, 6, 100, 30);
        b->HandleCustomDrawWith(&window);
        PGC* gc = Draw(window);
        // Stops the test if nothing was painted, since the next line reads the first record.
        ASSERT_EQ(window.paints.size(), 1u);
        const LPaletteWindow::Paint& p = window.paints[0];
        EXPECT_EQ(p.id, 5);
        EXPECT_EQ(p.view, b);
        // The button's own area starts at (0, 0), so at scale 2 the flipped y is -(0 + 30) x 2 =
        // -60 and 40 x 30 points become 80 x 60 pixels.
        EXPECT_EQ(p.x, 0);
        // Flipped: y becomes -(y + height).
        EXPECT_EQ(p.y, -30 * scale);
        EXPECT_EQ(p.w, 40 * scale);
        EXPECT_EQ(p.h, 30 * scale);
        EXPECT_GT(p.points, 0);
        // One unit of the painter is one backing pixel.
        EXPECT_DOUBLE_EQ(p.ctm.a, 1);
        // The sign of d only tells which way the y axis runs, so the size of the step is compared.
        EXPECT_DOUBLE_EQ(std::abs(p.ctm.d), 1);
        // The painter's fill covers the whole button and nothing beside it.
        EXPECT_EQ(At(window, gc, b, 1, 1), At(window, gc, b, 39, 29));
        EXPECT_EQ(At(window, gc, b, 39, 29) >> 24, 0xFFu);
        EXPECT_EQ((At(window, gc, b, 39, 29) >> 16) & 0xFF, 0xFFu);
        // The button is 40 points wide, so x 41 lies just past its right edge.
        EXPECT_EQ(At(window, gc, b, 41, 15) >> 24, 0u);
        // Buttons not switched to custom drawing draw themselves.
        EXPECT_EQ(window.paints.size(), 1u);
        // Samples the bezel line, which shows that the plain button drew its own border.
        EXPECT_NE(At(window, gc, plain, 20, 2.5) >> 24, 0u);
        PGCRelease(gc);
        // The window has to go before the next round replaces the installation it was made under.
        window.DestroyCommon();
    }
}

} // namespace
