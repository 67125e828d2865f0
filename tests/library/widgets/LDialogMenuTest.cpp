/*
 * Runs the choice dialog modally in the mac window fixture and checks its links, answers, layout
 * and cancel rules. Every test sets onReady before it calls Run, since the hook is called from the
 * ready command once the window exists; it inspects the controls and then ends the dialog by a
 * click, a key or a command. Run's return value is the item id of the chosen link, or -1 for a
 * cancelled dialog.
 */
#include "library/widgets/LDialogMenu.h"

#include <functional>
#include <string>

#include "mac/controls/LCommandLinkButton.h"
#include "platform/controls/PButton.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// A choice dialog whose ready command does what the test asks.
class ScriptedMenu : public LDialogMenu {
public:
    using LDialogMenu::LDialogMenu;
    void EvWindowReady() override
    {
        if (onReady)
            onReady(*this);
    }
    std::function<void(ScriptedMenu&)> onReady;
};

// The list ends at the first id that is not positive, so two links are made from it and the entry
// with id 9 is not reached. The first title carries a mnemonic mark and the second has no note,
// which covers both of those cases.
const LDialogMenuItem kItems[] = {
    {5, "&New Score", "Create a new score"},
    {7, "Open Score", nullptr},
    {-1, "Never shown", "after the end"},
    {9, "Nor this", nullptr},
};

// Adds a half and cuts off the fraction, so 8.26 gives 8 and 8.75 gives 9. This rounds to nearest
// for values from zero up, which is what the grid sizes are.
int Round(float v)
{
    return int(double(v) + 0.5);
}

struct Rect {
    int x, y, w, h;
};

Rect Place(LDialogMenu& d, int id)
{
    Rect r{};
    d.GetControlPixels(id, r.x, r.y, r.w, r.h);
    return r;
}

// Sends a press and a release through the window, so the click passes the window's own dispatch.
// The link must be at least 10 points in each direction for the point to hit it.
void Click(LDialogMenu& d, int id)
{
    PView* link = d.GetControlHandle(id);
    ASSERT_NE(link, nullptr);
    // Mouse events carry window coordinates; a null target view converts to those.
    const PPoint p = link->ConvertPointToView(PPointMake(10, 10), nullptr);
    for (PEventType type : {PEventType::LeftMouseDown, PEventType::LeftMouseUp}) {
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, d.GetCocoaWindow(), p));
        d.GetCocoaWindow()->SendMouseEvent(event.Get());
    }
}

class LDialogMenuTest : public LMacWindowFixture {};

TEST_F(LDialogMenuTest, ShowsTheItemsBeforeTheEndAndAnswersTheClickedOne)
{
    // Default id 99 belongs to no item, which forces the fallback to the first link.
    ScriptedMenu menu(nullptr, "Low Disk Space", "The disk is almost full.", "", kItems, 99, false);
    EXPECT_EQ(menu.GetItemCount(), 2);
    bool checked = false;
    menu.onReady = [&](ScriptedMenu& d) {
        checked = true;
        EXPECT_STREQ(d.GetStoredCaption(), "Low Disk Space");
        EXPECT_NE(d.GetControlHandle(200), nullptr);
        EXPECT_NE(d.GetControlHandle(201), nullptr);
        EXPECT_EQ(d.GetControlHandle(202), nullptr);
        // No default id matches: the first link is the default.
        auto* first = dynamic_cast<LCocoaCommandLinkButton*>(d.GetControlHandle(200));
        auto* second = dynamic_cast<LCocoaCommandLinkButton*>(d.GetControlHandle(201));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(first->IsDefault());
        EXPECT_FALSE(second->IsDefault());
        // The mark in "&New Score" is taken out of the shown title, and a null note reads back as
        // an empty string.
        EXPECT_STREQ(first->GetCmdLinkBtn()->GetTitle(), "New Score");
        EXPECT_STREQ(second->GetCmdLinkBtn()->GetNote(), "");
        char text[260];
        EXPECT_STREQ(d.GetButtonText(kCmCancel, text), "Cancel");
        // The check box is made but hidden.
        EXPECT_FALSE(d._IsControlVisible(d.GetControlHandle(LDialogMenu::kCheckBoxId)));
        // The second link has control id 201 and item id 7, and it is the item id that Run gives
        // back.
        Click(d, 201);
    };
    EXPECT_EQ(menu.Run(), 7);
    EXPECT_TRUE(checked);
    // The menu object outlives its window: after Run the view is gone, while the object can still
    // be asked.
    EXPECT_EQ(menu.GetRootView(), nullptr);
}

TEST_F(LDialogMenuTest, ReturnChoosesTheDefaultLinkAndCancelAnswersMinusOne)
{
    struct Case {
        const char* name;
        int defaultId;
        std::function<void(ScriptedMenu&)> end;
        int result;
    } cases[] = {
        {"return", 7,
         [](ScriptedMenu& d) {
             // Return is offered as a key equivalent of the window. With default id 7 it must pick
             // the second link, which shows that the default is found by item id and not by
             // position.
             PRef<PKeyEvent> key = PRef<PKeyEvent>::Adopt(
                 new PKeyEvent(PEventType::KeyDown, d.GetCocoaWindow(), kLKeyCodeReturn, 0, "\r", "\r", false));
             EXPECT_TRUE(d.GetCocoaWindow()->PerformKeyEquivalent(key.Get()));
         },
         7},
        {"cancel", 5, [](ScriptedMenu& d) { d.SendCommand(kCmCancel); }, -1},
        {"escape", 5, [](ScriptedMenu& d) { d.GetWindowManager()->Cancel(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMenu menu(nullptr, "T", "M", nullptr, kItems, c.defaultId, false);
        menu.onReady = c.end;
        EXPECT_EQ(menu.Run(), c.result);
    }
}

TEST_F(LDialogMenuTest, PlacesTheTextsLinksAndBottomRowInTheCharacterGrid)
{
    // The unbroken run of 200 letters is far wider than the 50-character column, so the heading
    // has to wrap even where there is no space.
    const std::string longMessage = "Open an existing project or add a new score to start using the tool. " +
                                    std::string(200, 'x') + " and more words to wrap over several lines.";
    for (bool withDetails : {false, true}) {
        SCOPED_TRACE(withDetails);
        ScriptedMenu menu(nullptr, "Chords Disabled", longMessage.c_str(),
                          withDetails ? "Some details about it." : "", kItems, 5, false);
        menu.onReady = [&](ScriptedMenu& d) {
            const float cw = d.GetCharWidthPixels(), ch = d.GetCharHeightPixels();
            // The test works the layout out again from the character size. With a character of 7
            // by 14 pixels, margin is 14, gap is Round(8.26) = 8 and top is Round(13.16) = 13.
            const int margin = Round(2 * cw), gap = Round(0.59f * ch), top = Round(0.94f * ch);
            int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
            d.MeasureCommandLinkButtonSizePixels(200, w0, h0);
            d.MeasureCommandLinkButtonSizePixels(201, w1, h1);
            int g = Round(50 * cw) + 2 * margin;
            // The column is 50 characters plus two margins, or wider if a link needs more. At 7
            // pixels a character that is 350 + 28 = 378.
            g = std::max({g, w0, w1});
            const Rect message = Place(d, 101);
            EXPECT_EQ(message.x, margin);
            EXPECT_EQ(message.y, top);
            EXPECT_EQ(message.w, g);
            // The bold heading wraps at g.
            EXPECT_EQ(message.h, d.MeasureStaticTextHeightPixels(101, g));
            EXPECT_GT(message.h, 2 * d.MeasureTextHeight(101, "x", g));
            // The links or details start two gaps below the heading; details, when present, add
            // their height and one more gap.
            int y = top + message.h + 2 * gap;
            if (withDetails) {
                const Rect details = Place(d, 102);
                EXPECT_EQ(details.y, y);
                EXPECT_EQ(details.w, g);
                y += details.h + gap;
            } else {
                // An empty details text makes no control at all, so it takes no room in the
                // column.
                EXPECT_EQ(d.GetControlHandle(102), nullptr);
            }
            const Rect first = Place(d, 200), second = Place(d, 201);
            EXPECT_EQ(first.x, margin);
            EXPECT_EQ(first.y, y);
            EXPECT_EQ(first.w, g);
            EXPECT_EQ(first.h, h0);
            EXPECT_EQ(second.y, y + h0 + gap);
            // Each link is followed by a gap, then comes one more gap and one pixel. Two links of
            // 40 with a gap of 8 add 40 + 8 + 40 + 8 + 8 + 1 = 105.
            y += h0 + gap + h1 + gap + gap + 1;
            int cwidth = 0, cheight = 0;
            d.GetClientSize(cwidth, cheight);
            // The client is wider than the column by a margin and 1.25 characters on either side:
            // 378 + 2 * (14 + 9) = 424 in the example.
            EXPECT_EQ(cwidth, g + 2 * (margin + Round(1.25f * cw)));
            EXPECT_EQ(cheight, y + d.GetBottomLayoutInset() + top + Round(1.23f * ch));
            // Cancel at its own width, right-aligned in the bottom row.
            const Rect cancel = Place(d, kCmCancel);
            EXPECT_EQ(cancel.w, d.MeasureCancelButtonWidthPixels());
            // The right edge is held and the left follows from the button's measured width, so a
            // longer caption grows to the left.
            EXPECT_EQ(cancel.x + cancel.w, cwidth - margin);
            EXPECT_EQ(cancel.y, cheight - top - Round(1.23f * ch));
            // The responsive layout puts the links where the sizing did.
            d.LayoutControls(0, 0, cwidth, cheight);
            // Without details the first link keeps the y it had after sizing; with details the
            // layout pass puts it two gaps lower.
            EXPECT_EQ(Place(d, 200).y, first.y + (withDetails ? gap * 2 : 0));
            EXPECT_EQ(Place(d, 200).x, margin);
            d.SendCommand(kCmCancel);
        };
        EXPECT_EQ(menu.Run(), -1);
    }
}

TEST_F(LDialogMenuTest, NoLinksCloseStyleCheckBoxAndARefusedCancel)
{
    // The zero id ends the list at once, even though the entry has a title, so default id 3 finds
    // nothing to match.
    const LDialogMenuItem none[] = {{0, "Zero", nullptr}, {3, "After", nullptr}};
    {
        // The last argument selects the close style: the cancel button reads "Close" and the
        // window gets a close box.
        ScriptedMenu menu(nullptr, "Rate Duveziz", "Please let us know what you think of Duveziz.", nullptr, none, 3,
                          true);
        EXPECT_EQ(menu.GetItemCount(), 0);
        menu.SetShowCheckBox(true);
        menu.SetChecked(true);
        menu.onReady = [](ScriptedMenu& d) {
            EXPECT_EQ(d.GetControlHandle(200), nullptr);
            char text[260];
            EXPECT_STREQ(d.GetButtonText(kCmCancel, text), "Close");
            EXPECT_NE(d.GetCocoaWindow()->GetStyleMask() & PWindowStyleClosable, 0u);
            EXPECT_TRUE(d._IsControlVisible(d.GetControlHandle(LDialogMenu::kCheckBoxId)));
            EXPECT_STREQ(d.GetButtonText(LDialogMenu::kCheckBoxId, text), "Show this dialog again");
            EXPECT_TRUE(d.GetCheck(LDialogMenu::kCheckBoxId));
            // The box is changed while the window is up and read from the menu after Run, so its
            // state must be carried over even when the dialog is cancelled.
            d.SetCheck(LDialogMenu::kCheckBoxId, false);
            d.SendCommand(kCmCancel);
        };
        EXPECT_EQ(menu.Run(), -1);
        EXPECT_FALSE(menu.IsChecked());
    }
    {
        // Without cancelling there is no Cancel button and Cancel is refused.
        ScriptedMenu menu(nullptr, "T", "M", nullptr, kItems, 5, false);
        menu.SetMayCancel(false);
        menu.onReady = [](ScriptedMenu& d) {
            EXPECT_EQ(d.GetControlHandle(kCmCancel), nullptr);
            // The refused command leaves the window open, so the hook has to choose a link, or Run
            // would not return. Command 200 has the same effect as clicking the first link.
            d.SendCommand(kCmCancel);
            EXPECT_TRUE(d.IsWindowValid());
            d.SendCommand(200);
        };
        EXPECT_EQ(menu.Run(), 5);
    }
}

} // namespace
