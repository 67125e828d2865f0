#pragma once

// The tool palette in the real main window on GTK at a GDK scale: the note
// toolbox and the open symbol panels beside a score, and a note entered
// with the quarter-note button and a click on the stave, then undone with
// Ctrl+Z. Screenshots go to the build tree (MVToolPaletteGui/<scale>/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVFretBoardToolboxPanel.h"
#include "app/mainwindow/MVPopupDialog.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MVTempoToolboxPanel.h"
#include "app/mainwindow/MVToolPalette.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/views/LView.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace palettegui {

template <int Scale>
class MVToolPaletteGui : public LGtkPrivateServerFixture {
protected:
    void SetUp() override
    {
        setenv("GDK_SCALE", std::to_string(Scale).c_str(), 1);
        LGtkPrivateServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != Scale)
            GTEST_SKIP() << "GDK started at another scale in this process";
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        // The drawn button images of the build.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.palette");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        main->MoveWindowPixels(0, 0, 1400, 860, true);
        Settle();
        m_shots = "MVToolPaletteGui/" + std::to_string(Scale) + "/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("mkdir -p '" + m_shots + "'").c_str());
    }
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
            main = nullptr;
        }
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        m_scratch.Restore();
        LGtkPrivateServerFixture::TearDown();
    }
    static void Settle()
    {
        for (int i = 0; i < 30; ++i)
            PRunLoopGetMain().RunOnce(10000);
    }
    MVScoreWindow* Open()
    {
        const mvtest::ScoreBuilder builder = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(3);
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = builder.Build().release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        main->LayoutControls(0, 0, 1400, 860);
        Settle();
        return w;
    }
    void Shot(const char* name)
    {
        if (PImage* image = PGtkTestCaptureWindow(main->GetCocoaWindow())) {
            PImageWritePNGFile(image, (m_shots + "/" + name + ".png").c_str());
            PImageRelease(image);
        }
    }
    // The middle of a control on the screen, in device pixels.
    void ControlPoint(LMacWindow& window, int id, int& x, int& y)
    {
        PView* view = window.GetControlHandle(id);
        ASSERT_NE(view, nullptr);
        main->_GetControlAbsoluteScreenPositionPixels(view, x, y);
        x += int(view->GetFrame().size.width * Scale / 2);
        y += int(view->GetFrame().size.height * Scale / 2);
    }
    void Click(int x, int y)
    {
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
        ASSERT_EQ(Xdotool("click 1"), 0);
        Settle();
    }

    // The screen pixel of a diagram of the fretboard panel.
    void DiagramPoint(MVFretBoardToolboxPanel& fret, MVChordNode& node, int& x, int& y)
    {
        PView* control = fret.GetControlHandle(kMVChordPanelViewId);
        ASSERT_NE(control, nullptr);
        main->_GetControlAbsoluteScreenPositionPixels(control, x, y);
        MVChordPanelView& view = fret.GetView();
        const LBoundingBox2T<float> b = node.GetBoundingRect();
        const float s = view.GetScale();
        x += int(s * (node.GetPositionX() + (b.left + b.right) / 2 + view.GetTranslationX()));
        y += int(s * (node.GetPositionY() + (b.top + b.bottom) / 2 + view.GetTranslationY()));
    }
    // The whole screen a second from now, menus and popups included, then
    // a key to close what is up; in the background, as a menu or popup
    // holds the loop until it closes.
    void ScreenShotLater(const char* name, const char* key)
    {
        const std::string command = "(sleep 1.5; import -window root '" + m_shots + "/" + name +
                                    ".png'; xdotool key " + key + ") >/dev/null 2>&1 &";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Focuses the open popup and presses Escape in it; closes it directly
    // when that does not work, so that the test goes on.
    struct PopupCloser {
        MVToolPaletteGui* test;
        bool escaped = false;
        void tmntfTimer()
        {
            MVPopupDialog* popup = test->main->pMetronomePopup;
            if (!popup)
                return;
            if (GiveFocus(popup->GetCocoaWindow()) && Xdotool("key Escape") == 0)
                escaped = Until([&] { return !popup->IsWindowValid(); });
            if (!escaped)
                popup->Close();
        }
    };

    void EveryPanelBesideTheScore()
    {
        Open();
        ASSERT_TRUE(main->noteToolbox.IsWindowVisible());
        ASSERT_TRUE(main->toolboxGroup.IsWindowVisible());
        LEmbeddedWindowList& list = main->toolboxGroup.GetList();
        for (int i = 0; i < list.GetPanelCount(); ++i)
            EXPECT_FALSE(list.GetPanelAtIndex(i)->IsCollapsed()) << i;
        Shot("palette");
        // A tool from elsewhere brings its panel into view.
        main->SetTool(MVToolID(121), 0);
        Settle();
        EXPECT_GT(main->toolboxGroup.GetScrollY(), 0);
        EXPECT_EQ(main->toolboxGroup.GetPullDownPanel(), 4117);
        Shot("octave");
        main->SetTool(MVToolID(147), 0);
        Settle();
        Shot("guitar");
        // The tempo marks as the score draws them; the pointer over one.
        main->SetTool(MVToolID(135), 0);
        Settle();
        auto* tempo = dynamic_cast<MVTempoToolboxPanel*>(main->toolboxGroup.GetPanel(4132));
        ASSERT_NE(tempo, nullptr);
        int x = 0, y = 0;
        ControlPoint(*tempo, kMVTempoPanelViewId, x, y);
        PView* marks = tempo->GetControlHandle(kMVTempoPanelViewId);
        const int top = y - int(marks->GetFrame().size.height * Scale / 2);
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x + 50 * Scale) + " " +
                          std::to_string(top + int(4.5 * 48 * Scale))),
                  0);
        EXPECT_TRUE(Until([&] { return std::string(marks->GetToolTip()) == "A Tempo"; }));
        for (int i = 0; i < 100; ++i)
            PRunLoopGetMain().RunOnce(10000);
        Shot("tempo-hover");

        // The fretboard: the chord tool brings it into view; a right click
        // on a diagram opens its menu.
        main->SetTool(MVToolID(114), 0);
        Settle();
        auto* fret = dynamic_cast<MVFretBoardToolboxPanel*>(main->toolboxGroup.GetPanel(kMVFretBoardPanelId));
        ASSERT_NE(fret, nullptr);
        EXPECT_EQ(main->toolboxGroup.GetPullDownPanel(), kMVFretBoardPanelId);
        Shot("fretboard");
        DiagramPoint(*fret, *fret->GetNode(1), x, y);
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
        ScreenShotLater("fretboard-menu", "Escape");
        ASSERT_EQ(Xdotool("click 3"), 0);
        for (int i = 0; i < 300 && !std::filesystem::exists(m_shots + "/fretboard-menu.png"); ++i)
            PRunLoopGetMain().RunOnce(10000);
        Settle();
        EXPECT_EQ(fret->GetView().GetMenuNode(), fret->GetNode(1));

        // The volume popup under its button, closed by Escape once the
        // screen has been taken; its loop holds the test's until then.
        ScreenShotLater("volume", "shift");
        PopupCloser closer{this};
        LTimerCallBack<PopupCloser> timer{closer};
        timer.Install(3.0);
        main->Command(2046, 0);
        Settle();
        EXPECT_TRUE(closer.escaped) << "Escape closed the popup";
        EXPECT_EQ(main->pMetronomePopup, nullptr);
        EXPECT_TRUE(std::filesystem::exists(m_shots + "/volume.png"));
    }

    // A diagram chosen from the fretboard, then a click on the stave,
    // enters that chord symbol; Ctrl+Z takes it back.
    void AChosenChordIsEnteredAndCtrlZTakesItBack()
    {
        MVScoreWindow* w = Open();
        MVEditorView& view = w->view;
        main->SetTool(MVToolID(114), 0);
        Settle();
        auto* fret = dynamic_cast<MVFretBoardToolboxPanel*>(main->toolboxGroup.GetPanel(kMVFretBoardPanelId));
        ASSERT_NE(fret, nullptr);
        MVChordNode* chosen = fret->GetNode(2);
        const std::string name = chosen->GetChord()->chordInfo.name;
        int x = 0, y = 0;
        DiagramPoint(*fret, *chosen, x, y);
        Click(x, y);
        EXPECT_EQ(main->nToolID, MVToolID(114));
        ASSERT_NE(view.pChordToolInfo, nullptr);
        EXPECT_EQ(std::string(view.pChordToolInfo->name), name);
        Shot("chord-chosen");
        const std::string before = mvtest::DumpScore(*view.pScore);
        const MVCell& cell = *view.pScore->GetCell(0, 0);
        const MVBar& b = *cell.bar;
        const float h = view.pScore->staveHeight;
        const float sx = cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 0.8f) * h;
        const float sy = cell.pageY - 1.0f * h;
        const LPointTemplate<float> p = view.mTransform.TransformPoint(sx, sy);
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        Click(vx + int(p.x + 0.5f), vy + int(p.y + 0.5f));
        EXPECT_TRUE(Until([&] { return !view.pScore->GetCell(0, 0)->chords.IsEmpty(); }));
        Settle();
        Shot("chord-entered");
        ASSERT_FALSE(view.pScore->GetCell(0, 0)->chords.IsEmpty());
        EXPECT_EQ(std::string(view.pScore->GetCell(0, 0)->chords.GetHead()->chordInfo.name), name);
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
        EXPECT_TRUE(Until([&] { return view.pScore->GetCell(0, 0)->chords.IsEmpty(); }));
        Settle();
        EXPECT_EQ(mvtest::DumpScore(*view.pScore), before);
        Shot("chord-undone");
    }

    void TheQuarterButtonEntersANoteAndCtrlZTakesItBack()
    {
        MVScoreWindow* w = Open();
        MVEditorView& view = w->view;
        const std::string before = mvtest::DumpScore(*view.pScore);
        int x = 0, y = 0;
        ControlPoint(main->noteToolbox, 4014, x, y);
        Click(x, y);
        EXPECT_EQ(main->nToolID, MVToolID(14));
        EXPECT_EQ(main->noteToolbox.GetLatchedButton(), 4014);
        Shot("quarter");
        // The middle line of the first bar, a little after its start.
        const MVCell& cell = *view.pScore->GetCell(0, 0);
        const MVBar& b = *cell.bar;
        const float h = view.pScore->staveHeight;
        const float sx = cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 0.8f) * h;
        const float sy = cell.pageY + 0.5f * h;
        const LPointTemplate<float> p = view.mTransform.TransformPoint(sx, sy);
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        Click(vx + int(p.x + 0.5f), vy + int(p.y + 0.5f));
        EXPECT_TRUE(Until([&] { return view.pScore->CountNotes(10) == 1; }));
        Shot("entered");
        EXPECT_NE(mvtest::DumpScore(*view.pScore), before);
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
        EXPECT_TRUE(Until([&] { return view.pScore->CountNotes(10) == 0; }));
        Settle();
        EXPECT_EQ(mvtest::DumpScore(*view.pScore), before);
        Shot("undone");
    }

    testsupport::ScratchHome m_scratch{"MVToolPaletteGui."};
    MainDialog* main = nullptr;
    std::string m_shots;
};

} // namespace palettegui
