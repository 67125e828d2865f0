#pragma once

// The real main window on GTK at a GDK scale for the dialogs' gui tests: a
// scratch home, the glyphs, the window focused at the screen's corner, and
// the modal dialog found once drawn, pictured and clicked with the real
// pointer. The scale is passed in so that the fixtures built on this one,
// templates on their scale, still see its members without qualification.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/dialogs/MVSmallDialogs.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlert.h"
#include "platform/windows/PApplication.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PWindow.h"
#include "tests/app/dialogs/DialogGuiScript.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace dialoggui {

class MainWindowDialogGui : public LGtkPrivateServerFixture {
protected:
    // shots: the screenshots' folder in the build tree; scratch: the
    // scratch home's prefix.
    MainWindowDialogGui(int scale, const char* shots, const char* scratch)
        : m_scratch(scratch), m_scale(scale), m_shots(shots)
    {
    }

    void SetUp() override
    {
        setenv("GDK_SCALE", std::to_string(m_scale).c_str(), 1);
        LGtkPrivateServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != m_scale)
            GTEST_SKIP() << "GDK started at another scale in this process";
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        ::mkdir(m_shots, 0755);
        BeforeMainWindow();
        if (HasFatalFailure())
            return;
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        main->MoveWindowPixels(0, 0, 1200 * m_scale, 760 * m_scale, true);
        Settle();
    }
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
        }
        AfterMainWindow();
        m_scratch.Restore();
        LGtkPrivateServerFixture::TearDown();
    }
    // Alerts answered from the script, and the program's dialogs installed
    // as the program does before its first window.
    virtual void BeforeMainWindow()
    {
        mvtest::Alerts() = mvtest::AlertScript();
        LAlert::SetPresenter(mvtest::AnswerScriptedAlert);
        MVInstallScoreDialogs();
    }
    virtual void AfterMainWindow() { LAlert::SetPresenter(nullptr); }

    static void Settle()
    {
        for (int i = 0; i < 30; ++i)
            PRunLoopGetMain().RunOnce(10000);
    }
    MVScoreWindow* Open(std::unique_ptr<MVScore> score)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = score.release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();
        return w;
    }
    static std::unique_ptr<MVScore> Piano(unsigned bars, unsigned withNotes)
    {
        mvtest::ScoreBuilder b;
        b.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(bars).Clef(0, 1, MVClefBass);
        for (unsigned bar = 0; bar < withNotes; ++bar) {
            b.Note(bar, 0, 0, 0.5f, MVNoteTypeQuarter, {40});
            b.Note(bar, 0, 0, 2.0f, MVNoteTypeQuarter, {3});
        }
        return b.Build();
    }
    // The T of the modal window once it is up and drawn.
    template <class T>
    static T* ShownModal()
    {
        PWindow* window = PApplication::Get().GetModalWindow();
        if (!window || !Mapped(window) || PGtkTestGetDrawCount(window) == 0)
            return nullptr;
        return dynamic_cast<T*>(LMacWindow::GetThisProperty(window->GetContentView()));
    }
    // The dialog's window as <folder>/<name>-s<scale>.png.
    static bool ShootAt(int scale, const char* folder, LDialog& dialog, const char* name)
    {
        PImage* image = PGtkTestCaptureWindow(dialog.GetCocoaWindow());
        if (!image)
            return false;
        const std::string path = std::string(folder) + "/" + name + "-s" + std::to_string(scale) + ".png";
        const bool written = PImageWritePNGFile(image, path.c_str());
        PImageRelease(image);
        return written;
    }
    // A click a little inside the control's top-left corner.
    static bool ClickAt(int scale, LDialog& dialog, int id)
    {
        int x = 0, y = 0;
        dialog._GetControlAbsoluteScreenPositionPixels(dialog.GetControlHandle(id), x, y);
        return Xdotool("mousemove --sync " + std::to_string(x + 6 * scale) + " " + std::to_string(y + 6 * scale)) ==
                   0 &&
               Xdotool("click 1") == 0;
    }
    // Runs the action that opens a dialog; the steps see it shown, take its
    // picture, and answer it.
    void Answer(const char* name, const std::function<void()>& open, std::function<bool(LDialog&)> answer)
    {
        LDialog* dialog = nullptr;
        int drawnTurns = 0;
        Script script(
            {
                [&] { return (dialog = ShownModal<LDialog>()) != nullptr; },
                [&] { return ++drawnTurns > 5; },
                [&] { return ShootAt(m_scale, m_shots, *dialog, name); },
                [&] { return answer(*dialog); },
            },
            [&] {
                if (LDialog* d = ShownModal<LDialog>())
                    d->Close(kCmCancel);
            });
        open();
        EXPECT_TRUE(Until([&] { return script.Finished(); })) << name;
    }

    testsupport::ScratchHome m_scratch;
    MainDialog* main = nullptr;

private:
    int m_scale;
    const char* m_shots;
};

} // namespace dialoggui
