#pragma once

// The real main window on GTK at a GDK scale with the floating on-screen
// keyboard: opened beside the main window and kept on the screen, three
// keys clicked with the pointer become MIDI input in order, docked under
// the score, floated again and closed by hand; the parts dialog toggled by
// its key; the main window closed while dialogs are open and a key is
// held. Screenshots stay in the build tree under
// tests/MVMainDialogKeyboardGui/<scale>/ to be looked at.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVOnscreenKeyboard.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LSettings.h"
#include "library/views/LViewContainerScrollable.h"
#include "mac/windows/LMonitorInfo.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace keyboardgui {

template <int Scale>
class MVMainDialogKeyboardGui : public LGtkPrivateServerFixture {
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
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        // 900 x 560 pixels at scale 1, 1200 x 800 at scale 2: the keyboard
        // has no room beside it and must stay on the screen.
        main->MoveWindowPixels(0, 0, Scale == 1 ? 900 : 1200, Scale == 1 ? 560 : 800, true);
        Settle();
        m_shots = std::string("MVMainDialogKeyboardGui/") + std::to_string(Scale) + "/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("mkdir -p '" + m_shots + "'").c_str());
        MVCallLog::pLog = &m_log;
    }
    void TearDown() override
    {
        MVCallLog::pLog = nullptr;
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
        }
        m_scratch.Restore();
        LGtkPrivateServerFixture::TearDown();
    }
    static void Settle()
    {
        for (int i = 0; i < 30; ++i)
            PRunLoopGetMain().RunOnce(10000);
    }
    void Shot(const char* name)
    {
        PGtkTestSync();
        std::system(("import -window root '" + m_shots + "/" + name + ".png'").c_str());
    }
    void OpenScore()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        ASSERT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();
    }
    MVOnscreenKeyboard* Floating() const { return dynamic_cast<MVOnscreenKeyboard*>(main->pKeyboardWindow); }
    std::vector<std::string> Calls(const char* prefix) const
    {
        std::vector<std::string> out;
        for (uint64_t i = 0; i < m_log.GetCount(); ++i)
            if (std::string(m_log[i]).rfind(prefix, 0) == 0)
                out.push_back(m_log[i]);
        return out;
    }
    // "0x91 60": the status and the note of each MIDI input event.
    std::vector<std::string> Notes() const
    {
        std::vector<std::string> out;
        for (const std::string& line : Calls("MidiInput ")) {
            char status[8] = {};
            int tick = 0, note = 0, velocity = 0;
            if (std::sscanf(line.c_str(), "MidiInput %d %7s %d %d", &tick, status, &note, &velocity) == 4)
                out.push_back(std::string(status) + " " + std::to_string(note));
        }
        return out;
    }
    std::string Setting(const char* name)
    {
        char text[260] = {};
        LUserSettingGetString("Settings", name, "", text);
        return text;
    }
    // The middle of the lower half of a white key on the screen, from the
    // key rectangles of the last paint.
    bool KeyPoint(MVOnscreenKeyboard& keyboard, int note, int& x, int& y)
    {
        LViewPianoKeyboardSurface& surface = keyboard.GetSurface();
        auto* keys = static_cast<LViewPianoKeyboardView*>(surface.handleTable->Lookup(surface.keyboardHandle));
        auto* scroller = static_cast<LViewContainerScrollable*>(surface.handleTable->Lookup(surface.scrollerHandle));
        if (!keys || !scroller)
            return false;
        const LRectangle& r = keys->keyRects[note];
        if (r.right <= r.left)
            return false;
        int vx = 0, vy = 0;
        keyboard._GetControlAbsoluteScreenPositionPixels(keyboard.GetControlHandle(kLViewPianoSurfaceControlId), vx, vy);
        const float left = scroller->box.left + float(scroller->offsetX) + keys->box.left;
        const float top = scroller->box.top + float(scroller->offsetY) + keys->box.top;
        x = vx + int(left) + (r.left + r.right) / 2;
        y = vy + int(top) + r.top + (r.bottom - r.top) * 3 / 4;
        return true;
    }
    void ClickKey(MVOnscreenKeyboard& keyboard, int note)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(KeyPoint(keyboard, note, x, y)) << note;
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
        ASSERT_EQ(Xdotool("click 1"), 0);
        Settle();
    }

    void FloatPlayDockFloatClose()
    {
        OpenScore();
        main->Command(2054, 0);
        MVOnscreenKeyboard* keyboard = Floating();
        ASSERT_NE(keyboard, nullptr);
        ASSERT_TRUE(Until([&] { return Mapped(keyboard->GetCocoaWindow()); }));
        Settle();
        // Beside the main window as far as the screen allows, and whole on
        // the screen showing it.
        LRectangle screen;
        LMonitorInfo::GetMonitorRect(main->GetRootView(), screen);
        int kx = 0, ky = 0, kw = 0, kh = 0, mw = 0, mh = 0;
        keyboard->GetWindowPosition(kx, ky);
        keyboard->GetWindowSize(kw, kh);
        main->GetWindowSize(mw, mh);
        const int margin = 6 * Scale;
        EXPECT_GE(kx, screen.left + margin);
        EXPECT_GE(ky, screen.top + margin);
        EXPECT_LE(ky + kh, screen.bottom - margin);
        if (kw <= screen.right - screen.left - 2 * margin) {
            EXPECT_EQ(kx + kw, screen.right - margin);
        }
        Shot("floating");

        // Three keys with the pointer: each a note-on then a note-off on
        // the second channel.
        m_log.Clear();
        for (int note : {60, 62, 64})
            ClickKey(*keyboard, note);
        EXPECT_EQ(Notes(), (std::vector<std::string>{"0x91 60", "0x81 60", "0x91 62", "0x81 62", "0x91 64",
                                                     "0x81 64"}));
        Shot("played");

        // Docked under the score, then floating again.
        main->Command(2078, 0);
        EXPECT_EQ(main->pKeyboardWindow, nullptr);
        EXPECT_TRUE(main->bKeyboardDocked);
        ASSERT_TRUE(Until([&] { return main->pDockedKeyboardWindow->IsWindowVisible(); }));
        Settle();
        Shot("docked");
        main->Command(2079, 0);
        keyboard = Floating();
        ASSERT_NE(keyboard, nullptr);
        EXPECT_FALSE(main->bKeyboardDocked);
        ASSERT_TRUE(Until([&] { return Mapped(keyboard->GetCocoaWindow()); }));
        Settle();
        Shot("floating-again");

        // Closed by hand: the watch lets the input device go.
        EXPECT_EQ(Setting("szMidiInputDeviceName"), "Computer Keyboard");
        keyboard->GetCocoaWindow()->UserClickedCloseBox();
        EXPECT_FALSE(main->pKeyboardWindow->IsOpen());
        EXPECT_TRUE(Until([&] { return Setting("szMidiInputDeviceName").empty(); }));
        EXPECT_FALSE(main->bKeyboardShown);
        Settle();
        Shot("closed");
    }

    void PartsKeyAndClosingWithEverythingOpen()
    {
        OpenScore();
        // Option+P (Alt here) toggles the parts dialog.
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        ASSERT_EQ(Xdotool("key alt+p"), 0);
        EXPECT_TRUE(Until([&] { return !main->bPartsDialogClosed; }));
        ASSERT_EQ(Xdotool("key alt+p"), 0);
        EXPECT_TRUE(Until([&] { return main->bPartsDialogClosed; }));

        main->Command(1021, 0);
        main->Command(1019, 0);
        main->Command(2054, 0);
        MVOnscreenKeyboard* keyboard = Floating();
        ASSERT_NE(keyboard, nullptr);
        ASSERT_TRUE(Until([&] { return Mapped(keyboard->GetCocoaWindow()); }));
        Settle();
        int x = 0, y = 0;
        ASSERT_TRUE(KeyPoint(*keyboard, 65, x, y));
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
        ASSERT_EQ(Xdotool("mousedown 1"), 0);
        EXPECT_TRUE(Until([&] { return !Calls("MidiInput").empty(); }));
        Settle();
        Shot("key-held");
        main->MainWindowDestroy();
        EXPECT_EQ(main->pKeyboardWindow, nullptr);
        ASSERT_EQ(Xdotool("mouseup 1"), 0);
        Settle();
    }

    testsupport::ScratchHome m_scratch{"MVMainDialogKeyboardGui."};
    MainDialog* main = nullptr;
    std::string m_shots;
    LStringListTemplate<char> m_log;
};

} // namespace keyboardgui
