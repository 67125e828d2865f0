// The main window's layout tree on the null backend: the areas that come
// with a score, the playback strip's two forms, the note toolbox's scroll
// bar room and the docked keyboard's cell.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

// Checks where the main window puts its areas for a given rectangle, without a real screen. Each
// layout test passes a rectangle to LayoutControls, reads back the pixel geometry and compares it
// with sizes recomputed from the character width cw and height ch, so the expectations follow the
// font. OpenScore has to come first wherever the score's areas are expected. The last two kinds of
// test look at stored keyboard options and at tool tips, which need no layout call. The list below
// holds the control ids ShownStrip probes.
const std::vector<int> kStrip = {1041, 1042, 1200, 1104, 1108, 2045, 2046, 1201, 1202, 1210, 7004};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

class MainDialogLayoutTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        // The folders are redirected before the MainDialog is constructed, so its start-up already
        // runs against the scratch home.
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
        cw = main->GetCharWidthPixels();
        ch = main->GetCharHeightPixels();
    }
    void TearDown() override
    {
        // The log is detached first, so calls made while the window goes down are not written to
        // it.
        MVCallLog::pLog = nullptr;
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        // The dialog is deleted while the fixture's backend still stands; the scratch home is
        // restored last because the teardown may still use its folders.
        delete main;
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    // Adds a score window with an empty standard-staff score and focuses it, then drains the
    // pending work. Tests call LayoutControls afterwards with their own rectangle, so the measured
    // numbers don't depend on the window's size.
    void OpenScore()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        Drain();
    }
    // Rounds to the nearest pixel, for non-negative products only, since the cast truncates toward
    // zero. With cw = 8, R(0.5f, cw) is 4; with ch = 16, R(2.2f, ch) is 35.2 rounded to 35. Round
    // each term by itself, as the expectations do: rounding a sum can differ by a pixel.
    int R(float k, float unit) const { return int(double(k * unit) + 0.5); }
    bool Shown(int id) const { return main->_IsControlVisible(main->GetControlHandle(id)); }
    // Returns a set so that comparisons ignore the order of kStrip and fail on an extra control as
    // well as on a missing one.
    std::set<int> ShownStrip() const
    {
        std::set<int> out;
        for (int id : kStrip)
            if (Shown(id))
                out.insert(id);
        return out;
    }
    Rect Control(int id) const
    {
        Rect r;
        main->GetControlPixels(id, r.x, r.y, r.w, r.h);
        return r;
    }
    // An embedded window is measured through its root view, which gives numbers comparable with
    // those of Control.
    Rect Window(LMacWindow& w) const
    {
        Rect r;
        main->_GetControlGeometryPixels(w.GetRootView(), r.x, r.y, r.w, r.h);
        return r;
    }

    testsupport::ScratchHome m_scratch{"MainDialogLayoutTest."};
    MainDialog* main = nullptr;
    float cw = 0, ch = 0;
};

TEST_F(MainDialogLayoutTest, WithoutAScoreOnlyTheBackgroundFillsTheContent)
{
    // The top of 100 is deliberately not zero: a layout that ignored its origin would fail the
    // check on back.y.
    main->LayoutControls(0, 100, 1280, 600);
    EXPECT_TRUE(Shown(kMainDialogBackgroundId));
    EXPECT_FALSE(Shown(kMainDialogTabBarId));
    EXPECT_EQ(ShownStrip(), std::set<int>{});
    EXPECT_FALSE(main->noteToolbox.IsWindowVisible());
    EXPECT_FALSE(main->toolboxGroup.IsWindowVisible());
    const Rect back = Control(kMainDialogBackgroundId);
    EXPECT_EQ(back.y, 100);
    EXPECT_EQ(back.w, 1280);
    EXPECT_EQ(back.h, 600);
}

TEST_F(MainDialogLayoutTest, AScoreBringsTheTabBarTheToolboxesAndTheWideStrip)
{
    OpenScore();
    const int x = 0, y = 80, w = 1280, h = 700;
    main->LayoutControls(x, y, w, h);
    EXPECT_FALSE(Shown(kMainDialogBackgroundId));

    const Rect tabs = Control(kMainDialogTabBarId);
    EXPECT_TRUE(Shown(kMainDialogTabBarId));
    EXPECT_EQ(tabs.y, y);
    EXPECT_EQ(tabs.w, w);
    EXPECT_EQ(tabs.h, R(2.2f, ch));

    // Note toolbox at the left, toolbox group at the right, the panel
    // between them above the strip.
    const int m = R(0.5f, cw), p = R(6.0f, cw);
    // The toolbox width expected below has no scroll bar in it, which holds only while the layout
    // is at least this high.
    ASSERT_GE(h, main->GetNoteToolboxUnscrolledHeight());
    const Rect notes = Window(main->noteToolbox);
    const Rect group = Window(main->toolboxGroup);
    const Rect panel = Window(main->scoreWindowPanel);
    EXPECT_TRUE(main->noteToolbox.IsWindowVisible());
    EXPECT_TRUE(main->toolboxGroup.IsWindowVisible());
    EXPECT_EQ(notes.x, 0);
    EXPECT_EQ(notes.y, y + tabs.h);
    EXPECT_EQ(notes.w, 3 * m + 2 * p);
    EXPECT_EQ(notes.h, h - tabs.h);
    EXPECT_EQ(group.w, R(27.0f, cw));
    EXPECT_EQ(group.x + group.w, w);
    EXPECT_EQ(panel.x, notes.w);
    EXPECT_EQ(panel.w, w - notes.w - group.w);
    EXPECT_EQ(panel.y, y + tabs.h);

    // The wide strip under the panel: everything but the menu button, in
    // buttons of B x B (flat buttons sit in their cells with their bezel
    // around them).
    EXPECT_EQ(ShownStrip(), (std::set<int>{1041, 1042, 1200, 1104, 1108, 2045, 2046, 1201, 1202, 1210}));
    // With ch = 16 and cw = 8 this is 52 - 10 = 42. Adding the gap back gives a step of 52 from
    // one button to the next, which is R(3.25f, ch) again.
    const int b = R(3.25f, ch) - R(1.25f, cw);
    const Rect play = Control(1041), stop = Control(1042), time = Control(1201), tempo = Control(1202);
    const Rect scale = Control(1210);
    EXPECT_EQ(play.w, play.h);
    EXPECT_EQ(stop.x - play.x, b + R(1.25f, cw));
    EXPECT_EQ(time.w, R(19.0f, cw));
    EXPECT_EQ(time.h, b);
    EXPECT_EQ(scale.x - tempo.x, R(17.0f, cw) + R(1.25f, cw));
    // The time display stands for the strip's vertical extent: its height was just checked to be
    // exactly b, with no bezel to allow for.
    EXPECT_GE(time.y, panel.y + panel.h + R(0.2f, ch));
    EXPECT_LE(time.y + time.h, y + h);
    EXPECT_GE(play.x, panel.x);
    EXPECT_LE(Control(2046).x + b, panel.x + panel.w);
}

TEST_F(MainDialogLayoutTest, ANarrowWindowLeavesOnlyPlayStopAndTheMenuButton)
{
    OpenScore();
    // The layout's starting scale turns 0.6 at 60 character widths or
    // fewer, where the strip swaps to its narrow form.
    const int chars = int(cw + 0.5f);
    struct Case {
        int width;
        bool narrow;
    };
    // The narrow case sits exactly on the limit, 480 pixels when cw is 8. The wide case after it
    // proves that the strip swaps back.
    for (const Case& c : {Case{1280, false}, Case{60 * chars, true}, Case{900, false}}) {
        main->LayoutControls(0, 0, c.width, 700);
        EXPECT_EQ(main->pPlaybackSwapCell->bNarrow, c.narrow) << c.width;
        if (c.narrow) {
            EXPECT_EQ(ShownStrip(), (std::set<int>{1041, 1042, 7004})) << c.width;
            // Narrow buttons are sized from ch alone: with ch = 16 and cw = 8, 32 pixels and a
            // step of 42.
            const int s = R(2.0f, ch), gap = R(1.25f, cw);
            EXPECT_EQ(Control(1042).x - Control(1041).x, s + gap) << c.width;
            EXPECT_EQ(Control(7004).x - Control(1042).x, s + gap) << c.width;
            EXPECT_EQ(Control(7004).w, Control(1041).w) << c.width;
            EXPECT_EQ(Control(7004).h, Control(1041).h) << c.width;
        } else {
            EXPECT_EQ(ShownStrip(), (std::set<int>{1041, 1042, 1200, 1104, 1108, 2045, 2046, 1201, 1202, 1210}))
                << c.width;
        }
    }
}

TEST_F(MainDialogLayoutTest, BelowItsHeightTheNoteToolboxWidensByAScrollBar)
{
    OpenScore();
    const int m = R(0.5f, cw), p = R(6.0f, cw);
    const int needed = main->GetNoteToolboxUnscrolledHeight();
    // With cw = 8 and ch = 16: 36 + 35 + 528 + 40 + 22 + 2 = 663. The R(2.2f, ch) term equals the
    // tab bar's height, so the result is compared with the whole layout height, not with the
    // toolbox's own.
    EXPECT_EQ(needed, 9 * m + R(2.2f, ch) + 11 * p + 4 * R(1.25f, cw) + (p - m) / 2 + 2);
    const int bar = main->GetScrollBarWidthPixels();
    // With a bar of zero width the two expected widths would coincide and the cases would prove
    // nothing.
    ASSERT_GT(bar, 0);
    struct Case {
        int height;
        int width;
    };
    // The first two cases pin the limit to one pixel: the exact height needs no bar, one pixel
    // less does. The third checks that the extra width is given up again.
    for (const Case& c : {Case{needed, 3 * m + 2 * p}, Case{needed - 1, 3 * m + 2 * p + bar},
                          Case{needed + 200, 3 * m + 2 * p}, Case{200, 3 * m + 2 * p + bar}}) {
        main->LayoutControls(0, 0, 1280, c.height);
        EXPECT_EQ(main->pNoteToolboxCell->attributes.minWidth, c.width) << c.height;
        // The toolbox scrolls: its scroll view takes the cell, the bar included.
        Rect scroller;
        main->_GetControlGeometryPixels(main->noteToolbox.GetScrollPart().GetScrollView(), scroller.x, scroller.y,
                                        scroller.w, scroller.h);
        EXPECT_EQ(scroller.w, c.width) << c.height;
    }
}

TEST_F(MainDialogLayoutTest, TheDockedKeyboardTakesItsCellWithCaptionAndPanel)
{
    OpenScore();
    ASSERT_NE(main->pDockedKeyboardWindow, nullptr);
    ASSERT_NE(main->pDockedKeyboardCell, nullptr);
    main->LayoutControls(0, 0, 1280, 700);
    EXPECT_FALSE(main->pDockedKeyboardWindow->IsWindowVisible());
    // Taken as the baseline: each docked case must shrink the score panel by exactly the
    // keyboard's height.
    const Rect undocked = Window(main->scoreWindowPanel);

    main->bKeyboardDocked = true;
    struct Case {
        bool caption, panel;
        int height;
    };
    const int base = R(10.3f, ch);
    // With ch = 16 and cw = 8 the base is 165, the caption 26 and the panel 24, so the four
    // heights are 215, 189, 165 and 191.
    for (const Case& c : {Case{true, true, base + R(1.6f, ch) + R(3.0f, cw)}, Case{false, true, base + R(3.0f, cw)},
                          Case{false, false, base}, Case{true, false, base + R(1.6f, ch)}}) {
        main->bDockedKeyboardCaption = c.caption;
        main->bDockedKeyboardPanel = c.panel;
        main->LayoutControls(0, 0, 1280, 700);
        EXPECT_TRUE(main->pDockedKeyboardWindow->IsWindowVisible());
        const Rect keys = Window(*main->pDockedKeyboardWindow);
        EXPECT_EQ(keys.h, c.height) << c.caption << c.panel;
        EXPECT_EQ(keys.y + keys.h, 700);
        EXPECT_EQ(Window(main->scoreWindowPanel).h, undocked.h - c.height);
    }
    // Undocking must give the panel its full height back, with the caption and panel flags left as
    // the last case set them.
    main->bKeyboardDocked = false;
    main->LayoutControls(0, 0, 1280, 700);
    EXPECT_FALSE(main->pDockedKeyboardWindow->IsWindowVisible());
    EXPECT_EQ(Window(main->scoreWindowPanel).h, undocked.h);
}

TEST_F(MainDialogLayoutTest, TheDockedKeyboardsLayoutOptionsAreStored)
{
    OpenScore();
    main->EvInterWinMessage(18, 0, 0);
    main->EvInterWinMessage(18, 1, 0);
    // Both flags are checked only after this third message, so it must not turn either of them
    // back on.
    main->EvInterWinMessage(18, 2, 1);
    EXPECT_FALSE(main->bDockedKeyboardCaption);
    EXPECT_FALSE(main->bDockedKeyboardPanel);
}

TEST_F(MainDialogLayoutTest, ClosingTheLastScoreHidesTheAreasAndTheStripAgain)
{
    OpenScore();
    main->LayoutControls(0, 0, 1280, 700);
    // Without this the empty strip below could pass on a strip that was never shown.
    ASSERT_TRUE(Shown(1041));
    main->CloseScoreWindow(main->GetFocusedScoreWindow());
    Drain();
    main->LayoutControls(0, 0, 1280, 700);
    EXPECT_EQ(ShownStrip(), std::set<int>{});
    EXPECT_FALSE(Shown(kMainDialogTabBarId));
    EXPECT_FALSE(main->noteToolbox.IsWindowVisible());
    EXPECT_FALSE(main->scoreWindowPanel.IsWindowVisible());
    EXPECT_TRUE(Shown(kMainDialogBackgroundId));
}

TEST_F(MainDialogLayoutTest, ThePlaybackButtonsCarryTheirTips)
{
    struct Case {
        int id;
        const char* tip;
    };
    for (const Case& c : {Case{1041, "Play (Space)"}, Case{1042, "Stop (Space)"},
                          Case{1200, "Select playback instrument  (Ctrl+I)"},
                          Case{1104, "Enable/Disable repeats during playback"},
                          Case{1108, "Enable/Disable play note on click"}, Case{2045, "Turn metronome on/off"},
                          Case{2046, "Adjust metronome volume"}, Case{1202, "Tempo and note length"},
                          Case{1210, "Tempo scale"}}) {
        // A fatal check, because the next line dereferences the handle.
        ASSERT_NE(main->GetControlHandle(c.id), nullptr) << c.id;
        EXPECT_STREQ(main->GetControlHandle(c.id)->GetToolTip(), c.tip) << c.id;
    }
    char text[260];
    EXPECT_STREQ(main->GetButtonText(1210, text), "100%");
}

} // namespace
