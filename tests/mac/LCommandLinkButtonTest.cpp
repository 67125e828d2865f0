/*
 * Checks a command link button: its measured size, its texts, its reaction to the mouse and its
 * painting. A test opens a window with a fixed character cell, adds a link by id and works on two
 * objects, the view found by that id and the button behind it. Sizes and pixel positions are
 * worked out again here from the same cell and text measurements and compared with what the button
 * reports or draws. Clicks post a command through the run loop, so the loop is drained before
 * commands are compared. The last test clicks a link inside a running choice dialog.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "library/widgets/LDialogMenu.h"
#include "mac/controls/LCommandLinkButton.h"
#include "mac/dialogs/LDialog.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kId = 200;

class LCommandLinkButtonTest : public LMacWindowFixture {
protected:
    // A shown window with a 7 x 16 pixel character cell.
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(700, 400, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        // The cell is fixed because the margins follow from it. The pixel sums in the tests hold
        // for 7 x 16 and would shift with another cell.
        window.SetCharacterCell(7, 16, 7, 16);
        Drain();
        window.commands.clear();
        PRunLoopGetMain().SetEventTarget(PApplicationEventTarget());
    }
    void TearDown() override
    {
        // Open pointed the main loop at the application, and that loop outlives the test. The
        // target is taken back before the base class tears down the rest.
        PRunLoopGetMain().SetEventTarget(nullptr);
        LMacWindowFixture::TearDown();
    }
    static LCommandLinkButton* Button(LRecordingWindow& window, int id)
    {
        // The cast gives null both for an unknown id and for a view of another kind, so callers
        // check the result before using it.
        auto* view = dynamic_cast<LCocoaCommandLinkButton*>(window.GetControlHandle(id));
        return view ? view->GetCmdLinkBtn() : nullptr;
    }
    // Width and height of the text in the font SetFontSize gives the view.
    static void Measure(PView* view, bool large, const char* text, float wrapWidth, float& width, float& height)
    {
        LPaintContext context;
        context.view = view;
        SetFontSize(context, large);
        const LDrawTextFormat format(kAlignmentXLeft, kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, false);
        // A positive wrap width measures wrapped text of unlimited height within that width. With
        // 0 the text is measured with the default format, which gives its natural width.
        if (wrapWidth > 0)
            LPaintSurface::MeasureText(context, width, height, text, LBoundingBox2T<float>{0, 0, wrapWidth, FLT_MAX},
                                       format);
        else
            LPaintSurface::MeasureText(context, width, height, text, LBoundingBox2T<float>{0, 0, 0, 0},
                                       LDrawTextFormat());
    }
    void Mouse(LRecordingWindow& window, PEventType type, PView* view, double x, double y)
    {
        // The point may lie outside the view; that is how the tests move the pointer off the
        // button.
        const PPoint p = view->ConvertPointToView(PPointMake(x, y), nullptr);
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, window.GetCocoaWindow(), p));
        window.GetCocoaWindow()->SendMouseEvent(event.Get());
        // Crossings of tracking areas arrive through the loop.
        PRunLoopGetMain().DispatchPendingEvents();
    }
    // Reads just the lowest colour byte, which stands for the whole pixel where the painting is
    // grey.
    static uint32_t Grey(uint32_t pixel) { return pixel & 0xFF; }
    static bool Dark(uint32_t pixel) { return (pixel >> 24) == 0xFF && Grey(pixel) < 100; }
};

TEST_F(LCommandLinkButtonTest, SizeFollowsTheCellAndTheMeasuredTexts)
{
    LRecordingWindow window;
    Open(window);
    // m 2, n 9, d 8, v 9, p 11, note limit 434 at a 7 x 16 cell.
    const std::string longNote(90, 'w');
    // Two runs of 40 letters with one space between them, so that the note has a place to break.
    const std::string words = longNote.substr(0, 40) + " " + longNote.substr(0, 40);
    struct Case {
        const char* title;
        std::string note;
    } cases[] = {
        {"Open", words},            // wraps at the limit
        {"A much longer title than the note", "Tiny"}, // note narrower than the title
        {"Only a title", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        window.AddCommandLink(kId, c.title, c.note.c_str());
        PView* view = window.GetControlHandle(kId);
        ASSERT_NE(Button(window, kId), nullptr);
        float tw = 0, th = 0, nw = 0, nh = 0;
        Measure(view, true, c.title, 0, tw, th);
        tw = std::ceil(tw);
        // The title is measured a second time, wrapped at its own rounded-up width, since the
        // height that counts is the one at the width it is given.
        Measure(view, true, c.title, float(int(tw)), tw, th);
        Measure(view, false, c.note.c_str(), 0, nw, nh);
        // The note gets its natural width plus 11, up to 434. An empty note is 0 wide and so gives
        // 11, and the title decides the width.
        const int wrap = std::min(int(std::ceil(nw)) + 11, 434);
        float ww = 0;
        Measure(view, false, c.note.c_str(), float(wrap), ww, nh);
        if (c.note.empty()) {
            EXPECT_EQ(wrap, 11);
            EXPECT_EQ(nh, 0);
        }
        float titleWidth = 0, unused = 0;
        Measure(view, true, c.title, 0, titleWidth, unused);
        int width = 0, height = 0;
        window.MeasureCommandLinkButtonSizePixels(kId, width, height);
        // The wider of note and title counts, plus 2 * (2 + 8 + 9) = 38 for the two sides. With
        // the note at its limit of 434 and a narrower title that makes 472.
        EXPECT_EQ(width, std::max(wrap, int(std::ceil(titleWidth))) + 2 * (2 + 8 + 9));
        // The fixed part of the height is 3 * 9 + 2 * 2 = 31, and it stays the same when the note
        // is empty.
        EXPECT_EQ(height, int(std::ceil(th)) + int(std::ceil(nh)) + 3 * 9 + 2 * 2);
        if (c.note == words) {
            EXPECT_EQ(wrap, 434);
            // The factor 0.85 / 1.25 turns the height of the title's line into that of a note
            // line. More than one and a half of those can only come from a second line.
            EXPECT_GT(std::ceil(nh), 1.5 * std::ceil(th * 0.85f / 1.25f)); // two lines at least
        }
        // The next case uses the same id, so this view must be gone before another is added under
        // it.
        view->RemoveFromSuperview();
    }
    window.DestroyCommon();
}

TEST_F(LCommandLinkButtonTest, MnemonicMarksAreRemovedAndUnknownIdsStayUnbound)
{
    LRecordingWindow window;
    Open(window);
    // A single mark disappears, a doubled one leaves one behind.
    window.AddCommandLink(kId, "&Save && Quit", "Keep &all && go");
    LCommandLinkButton* button = Button(window, kId);
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->GetTitle(), "Save & Quit");
    EXPECT_STREQ(button->GetNote(), "Keep all & go");
    EXPECT_EQ(button->GetParentWindow(), &window);
    const PRect frame = window.GetControlHandle(kId)->GetFrame();
    // Adding a link gives it 500 x 30 whatever its texts; the measured size takes effect when the
    // caller moves the control.
    EXPECT_EQ(frame.size.width, 500);
    EXPECT_EQ(frame.size.height, 30);

    LCommandLinkButton loose;
    loose.Init(window, 999, "T", "N");
    EXPECT_EQ(loose.GetParentWindow(), nullptr);
    EXPECT_STREQ(loose.GetTitle(), "");
    // Both start at 1, so the zeros below show that an unbound button writes its results and does
    // not just leave them alone.
    int width = 1, height = 1;
    loose.MeasureCommandLinkButtonSizePixels(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    window.MeasureCommandLinkButtonSizePixels(999, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    window.DestroyCommon();
}

TEST_F(LCommandLinkButtonTest, AReleaseAfterAPressPostsTheIdAndLeavingCancels)
{
    LRecordingWindow window;
    Open(window);
    window.AddCommandLink(kId, "Open Score", "Open an existing score from disk");
    LCommandLinkButton* button = Button(window, kId);
    PView* view = window.GetControlHandle(kId);
    // The view is 400 x 80, so y = 200 in the calls below is outside it and y = 40 inside.
    window.MoveControlPixels(kId, 20, 20, 400, 80);

    Mouse(window, PEventType::MouseMoved, view, 50, 200);
    EXPECT_FALSE(button->IsHover());
    Mouse(window, PEventType::MouseMoved, view, 50, 40);
    EXPECT_TRUE(button->IsHover());
    Mouse(window, PEventType::LeftMouseDown, view, 50, 40);
    EXPECT_TRUE(button->IsPressed());
    Mouse(window, PEventType::LeftMouseUp, view, 50, 40);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(button->IsHover());
    // The release posts the command, so it is not in the list until the loop has run.
    Drain();
    EXPECT_EQ(window.commands, std::vector<int>{kId});

    // Out while held, released outside: nothing.
    window.commands.clear();
    Mouse(window, PEventType::LeftMouseDown, view, 50, 40);
    Mouse(window, PEventType::LeftMouseDragged, view, 50, 200);
    Mouse(window, PEventType::LeftMouseUp, view, 50, 200);
    Drain();
    EXPECT_TRUE(window.commands.empty());
    EXPECT_FALSE(button->IsHover());
    EXPECT_FALSE(button->IsPressed());

    // Leaving without the button cancels a press as well.
    Mouse(window, PEventType::MouseMoved, view, 50, 40);
    // The button is told of the press directly, so the window knows of no held button. The next
    // move then counts as leaving and not as a drag.
    button->EvLButtonDown(50, 40);
    Mouse(window, PEventType::MouseMoved, view, 50, 200);
    EXPECT_FALSE(button->IsPressed());
    // The press was cancelled on leaving, so a release inside the button has nothing to complete
    // and posts no id.
    button->EvLButtonUp(50, 40);
    Drain();
    EXPECT_TRUE(window.commands.empty());
    window.DestroyCommon();
}

TEST_F(LCommandLinkButtonTest, PaintsBulletFrameAndHighlightByState)
{
    LRecordingWindow window;
    Open(window);
    window.AddCommandLink(kId, "New Score", "Create a new score");
    LCommandLinkButton* button = Button(window, kId);
    PView* view = window.GetControlHandle(kId);
    int width = 0, height = 0;
    window.MeasureCommandLinkButtonSizePixels(kId, width, height);
    window.MoveControlPixels(kId, 20, 20, width, height);
    const int w = button->GetWidth(), h = button->GetHeight();
    ASSERT_EQ(w, width);

    float tw = 0, th = 0;
    Measure(view, true, "New Score", 0, tw, th);
    const int y0 = 2 + 9;
    const int bulletX = 20 + 2 + 9 + 4, bulletY = 20 + y0 + (int(std::ceil(th)) - 8) / 2 + 4;
    const int x1 = 20 + 2 + 18 + 8;
    // The row just below the title's line, where the underline appears on hover. It is read at x1
    // + 2, a little inside the left end of the text.
    const int underlineY = 20 + y0 + int(std::ceil(th));

    PGC* idle = DrawContent(window);
    EXPECT_EQ(Grey(PGCBitmapContextGetPixel(idle, bulletX, bulletY)), 64u);
    // The light grey frame at the middle of the left side; no highlight.
    EXPECT_EQ(Grey(PGCBitmapContextGetPixel(idle, 20, 20 + h / 2)), 170u);
    // This point near the lower left corner is inside the frame and clear of bullet and texts, so
    // it shows the plain background: 225 on hover, 200 when pressed.
    const uint32_t inside = Grey(PGCBitmapContextGetPixel(idle, 20 + 3, 20 + h - 4));
    EXPECT_NE(inside, 225u);
    EXPECT_FALSE(Dark(PGCBitmapContextGetPixel(idle, x1 + 2, underlineY)));
    PGCRelease(idle);

    button->EvMouseIn();
    PGC* hover = DrawContent(window);
    EXPECT_EQ(Grey(PGCBitmapContextGetPixel(hover, 20 + 3, 20 + h - 4)), 225u);
    EXPECT_EQ(Grey(PGCBitmapContextGetPixel(hover, 20, 20 + h / 2)), 84u); // the dark frame
    EXPECT_TRUE(Dark(PGCBitmapContextGetPixel(hover, x1 + 2, underlineY))); // underlined

    // The hover state is still on, so this checks that the pressed shade wins over the hover
    // shade.
    button->EvLButtonDown(5, 5);
    PGC* pressed = DrawContent(window);
    EXPECT_EQ(Grey(PGCBitmapContextGetPixel(pressed, 20 + 3, 20 + h - 4)), 200u);
    PGCRelease(pressed);
    PGCRelease(hover);
    window.DestroyCommon();
}

// The choice dialog stacks its links; a click on one ends it with that
// choice.
class ChoiceDialog : public LDialogMenu {
public:
    using LDialogMenu::LDialogMenu;
    // Hands control to the test once the window is up. Run does not return until the dialog ends,
    // so the click has to be sent from in here.
    void EvWindowReady() override
    {
        if (onReady)
            onReady(*this);
    }
    std::function<void(ChoiceDialog&)> onReady;
};

TEST_F(LCommandLinkButtonTest, AClickedLinkEndsAChoiceDialogWithItsId)
{
    // The entry with id 0 and no texts ends the list. The links get control ids from 200 in order,
    // so the second item, 12, is control 201.
    const LDialogMenuItem items[] = {
        {11, "&New Score", "Create a new score"},
        {12, "&Open Score", "Open an existing score from disk"},
        {0, nullptr, nullptr},
    };
    ChoiceDialog dialog(nullptr, "Start", "What next?", nullptr, items, 11, false);
    dialog.onReady = [](ChoiceDialog& d) {
        PView* link = d.GetControlHandle(201);
        ASSERT_NE(link, nullptr);
        int x = 0, y = 0, w = 0, h = 0, y0 = 0;
        // Of this first call just y0 is used; x, w and h are overwritten by the second. It serves
        // to check that the links are stacked, the second more than 20 pixels lower.
        d.GetControlPixels(200, x, y0, w, h);
        d.GetControlPixels(201, x, y, w, h);
        EXPECT_EQ(x, int(2 * d.GetCharWidthPixels() + 0.5f));
        EXPECT_GT(y, y0 + 20);
        const PPoint p = link->ConvertPointToView(PPointMake(20, 20), nullptr);
        // Press and release both go to the window at one point, converted beforehand, because the
        // release may already end the dialog.
        for (PEventType type : {PEventType::LeftMouseDown, PEventType::LeftMouseUp}) {
            PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, d.GetCocoaWindow(), p));
            d.GetCocoaWindow()->SendMouseEvent(event.Get());
        }
    };
    // The result is the id from the item table, not the control id 201, and differs from the 11
    // passed in above.
    EXPECT_EQ(dialog.Run(), 12);
}

} // namespace
