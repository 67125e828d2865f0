// The lyric style window: the default style reaches the lines that follow
// it, an edit of a line makes it its own, and no edit is lost when the tab
// or the verse changes.

#include <gtest/gtest.h>

#include <string>

#include "app/dialogs/MVLyricDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

using mvtest::ActOnNextModal;
using D = MVLyricStyleDlg;
using P = MVTextStylePanel;

// Ten points are 10 / 72 * 25.4 = 3.5278 mm, so 3.528 is close to the shown size but not equal to
// it. The last test wants this stored value back, not one worked out again from the 10 on screen.
const LFontAttributes kSans("DejaVu Sans", 3.528f, LFontAttributes::kUnitContext, 0, 1.0f);
const LFontAttributes kSerif("Liberation Serif", 12.0 / 72 * 25.4, LFontAttributes::kUnitContext, 2, 1.0f);
const LGuiColor kGreen{0, 0x8000, 0};

// Default DejaVu Sans at 3.528 mm (shown as 10 pt); verse 2 its own serif
// in green; the rest follow the default.
MVLyricStyleDialog Record()
{
    MVLyricStyleDialog r;
    r.defaultFont = kSans;
    r.defaultColour = LGuiColor{};
    for (auto& line : r.lines) {
        line.useDefault = true;
        line.font = kSans;
        line.colour = LGuiColor{};
    }
    // Slot 2 is the one exception to the default, so a default that spreads too far shows up here.
    // Tests that loop over the slots must treat it apart.
    r.lines[2].useDefault = false;
    r.lines[2].font = kSerif;
    r.lines[2].colour = kGreen;
    return r;
}

// Selects the entry and then sends the font command by hand, in the order a user's pick would
// give. The family has to be in the list, because the result of the search is used unchecked.
void ChooseFamily(P& p, const char* family)
{
    p.PDLSetCurSel(P::kFontId, p.PDLFindString(P::kFontId, family));
    p.Command(P::kCmFont, 0);
}

// Verses count from 1 and list rows from 0, so verse 3 selects row 2. The slot number equals the
// verse number, since slot 0 is the chorus.
void ChooseVerse(D& d, int verse)
{
    d.PDLSetCurSel(D::kVerseId, verse - 1);
    d.Command(D::kCmVerse, 0);
}

class MVLyricStyleDlgTest : public LMacWindowFixture {};

TEST_F(MVLyricStyleDlgTest, ADefaultChangeReachesTheLinesThatFollowItOnly)
{
    MVLyricStyleDialog record = Record();
    D dialog(record);
    ActOnNextModal<D>([](D& d) {
        EXPECT_EQ(std::string(d.GetCocoaWindow()->GetTitle()), "Lyrics Style");
        EXPECT_EQ(d.GetSlot(), D::kDefaultSlot);
        EXPECT_FALSE(d.IsControlEnabled(D::kUseDefaultId));
        ChooseFamily(d.GetPanel(), "Liberation Sans");
        d.GetPanel().PickColor(LGuiColor{0, 0, 0xFFFF});
        // On the Default tab the box does nothing.
        d.SetCheck(D::kUseDefaultId, true);
        // The command goes straight to the dialog although the box is disabled, so the handler
        // itself has to ignore it on this tab.
        d.Command(D::kUseDefaultId, 0);
        d.Command(kCmOk, 0);
    });
    ASSERT_TRUE(dialog.Open(nullptr));
    EXPECT_STREQ(record.defaultFont.szFamily, "Liberation Sans");
    for (unsigned i = 0; i < D::kSlots; ++i) {
        if (i == 2)
            continue;
        EXPECT_TRUE(record.lines[i].useDefault) << i;
        // Lines that follow the default carry a copy of its font and colour in the record, so the
        // flag alone is not enough: the values must have changed too.
        EXPECT_STREQ(record.lines[i].font.szFamily, "Liberation Sans") << i;
        EXPECT_EQ(record.lines[i].colour.blue, 0xFFFF) << i;
    }
    EXPECT_FALSE(record.lines[2].useDefault);
    EXPECT_TRUE(MVSameFont(record.lines[2].font, kSerif));
    EXPECT_TRUE(MVSameColour(record.lines[2].colour, kGreen));
}

TEST_F(MVLyricStyleDlgTest, EditingAVerseMakesItsOwnStyleAndTheBoxBringsBackTheDefault)
{
    MVLyricStyleDialog record = Record();
    D dialog(record);
    ActOnNextModal<D>([](D& d) {
        d.ClickTab(D::kTabVerse);
        ChooseVerse(d, 3);
        EXPECT_EQ(d.GetSlot(), 3);
        EXPECT_TRUE(d.GetCheck(D::kUseDefaultId));
        // One panel serves the default, the verses and the chorus, so this reference stays good
        // across the tab changes below and shows whichever slot is current.
        P& p = d.GetPanel();
        p.SetCheck(P::kBoldId, true);
        p.Command(P::kBoldId, 0);
        EXPECT_FALSE(d.GetCheck(D::kUseDefaultId));
        EXPECT_FALSE(d.GetSlotValues(3).useDefault);
        EXPECT_EQ(d.GetSlotValues(3).font.style, LFontAttributes::kBold);
        // The default font changed meanwhile comes back with the box.
        d.ClickTab(D::kTabDefault);
        ChooseFamily(p, "DejaVu Serif");
        d.ClickTab(D::kTabVerse);
        EXPECT_EQ(d.GetSlot(), 3);
        d.SetCheck(D::kUseDefaultId, true);
        d.Command(D::kUseDefaultId, 0);
        EXPECT_TRUE(d.GetSlotValues(3).useDefault);
        EXPECT_STREQ(d.GetSlotValues(3).font.szFamily, "DejaVu Serif");
        // The box replaces the whole font, not just the family: the bold set above is gone from
        // the slot and from the panel.
        EXPECT_EQ(d.GetSlotValues(3).font.style, 0);
        EXPECT_FALSE(p.GetCheck(P::kBoldId));
    });
    // The script ends without sending OK, so Open must report a cancel.
    EXPECT_FALSE(dialog.Open(nullptr));
}

TEST_F(MVLyricStyleDlgTest, SwitchingVersesOrTabsKeepsTheEditAndBadSizesBlockOk)
{
    MVLyricStyleDialog record = Record();
    D dialog(record);
    bool refused = false;
    ActOnNextModal<D>([&](D& d) {
        P& p = d.GetPanel();
        d.ClickTab(D::kTabVerse);
        EXPECT_EQ(d.GetSlot(), 1);
        // Typed, no timer yet: the switch commits it.
        p.SetText(P::kSizeId + 1, "20");
        ChooseVerse(d, 4);
        // 20 pt is 20 / 72 * 25.4 = 7.0556 mm. The sum is done in double and then rounded to
        // float, as the comparison is exact and an unrounded double would not match a float size.
        EXPECT_EQ(d.GetSlotValues(1).font.size, static_cast<float>(20.0 / 72 * 25.4));
        EXPECT_FALSE(d.GetSlotValues(1).useDefault);
        p.SetText(P::kSizeId + 1, "18");
        d.ClickTab(D::kTabChorus);
        EXPECT_EQ(d.GetSlot(), 0);
        EXPECT_EQ(d.GetSlotValues(4).font.size, static_cast<float>(18.0 / 72 * 25.4));
        // The chorus shows its own values.
        EXPECT_EQ(p.UDGetIntUnclamped(P::kSizeId), 10);
        p.SetText(P::kSizeId + 1, "900");
        d.Command(kCmOk, 0);
        // Read inside the script, while the window still exists; after Open returns there is
        // nothing left to ask.
        refused = d.IsWindowValid() && !d.IsClosing();
        EXPECT_STREQ(p.GetLastTip(), "Please input value between 2 and 200");
    });
    EXPECT_FALSE(dialog.Open(nullptr));
    EXPECT_TRUE(refused);
}

TEST_F(MVLyricStyleDlgTest, OkWithoutAChangeGivesTheRecordBackUnchanged)
{
    // Sizes not on whole points and a family that is not installed must
    // come back as they went in.
    MVLyricStyleDialog record = Record();
    // 3.3 mm is about 9.35 pt, so a trip through whole points would alter it, and the missing
    // family cannot be found again in the list.
    record.lines[4].useDefault = false;
    record.lines[4].font = LFontAttributes("Not Installed", 3.3f, LFontAttributes::kUnitContext, 0, 1.0f);
    const MVLyricStyleDialog before = record;
    D dialog(record);
    ActOnNextModal<D>([](D& d) {
        d.ClickTab(D::kTabVerse);
        // Each switch is a chance to commit the panel's values, so visiting the slots shows that a
        // commit without an edit writes nothing new.
        for (int verse = 1; verse <= 5; ++verse)
            ChooseVerse(d, verse);
        d.ClickTab(D::kTabChorus);
        d.ClickTab(D::kTabDefault);
        d.Command(kCmOk, 0);
    });
    ASSERT_TRUE(dialog.Open(nullptr));
    EXPECT_TRUE(MVSameFont(record.defaultFont, before.defaultFont));
    for (unsigned i = 0; i < D::kSlots; ++i) {
        EXPECT_EQ(record.lines[i].useDefault, before.lines[i].useDefault) << i;
        EXPECT_TRUE(MVSameFont(record.lines[i].font, before.lines[i].font)) << i;
        EXPECT_TRUE(MVSameColour(record.lines[i].colour, before.lines[i].colour)) << i;
    }
}

} // namespace
