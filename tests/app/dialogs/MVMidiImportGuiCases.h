#pragma once

// The MIDI import options opened from the real main window on GTK at a GDK
// scale, confirmed with the real pointer. The screenshots stay in the build
// tree under tests/MVMidiImportGui/ to be looked at.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "app/dialogs/MVMidiImportDialog.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "mac/LAlert.h"
#include "platform/PImage.h"
#include "platform/PWindow.h"
#include "tests/app/dialogs/DialogGuiScript.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/ScratchHome.h"

namespace midiimportgui {

using dialoggui::Script;

template <int Scale>
class MVMidiImportGui : public LGtkPrivateServerFixture {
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
        ::mkdir("MVMidiImportGui", 0755);
        mvtest::Alerts() = mvtest::AlertScript();
        LAlert::SetPresenter(mvtest::AnswerScriptedAlert);
        MVInstallScoreDialogs();
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        main->MoveWindowPixels(0, 0, 1200 * Scale, 760 * Scale, true);
        Settle();
    }
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
        }
        LAlert::SetPresenter(nullptr);
        m_scratch.Restore();
        LGtkPrivateServerFixture::TearDown();
    }
    static void Settle()
    {
        for (int i = 0; i < 30; ++i)
            PRunLoopGetMain().RunOnce(10000);
    }
    static MVMidiImportDialog* ShownOptions()
    {
        PWindow* window = PApplication::Get().GetModalWindow();
        if (!window || !Mapped(window) || PGtkTestGetDrawCount(window) == 0)
            return nullptr;
        return dynamic_cast<MVMidiImportDialog*>(LMacWindow::GetThisProperty(window->GetContentView()));
    }
    static bool Shoot(LDialog& dialog, const char* name)
    {
        PImage* image = PGtkTestCaptureWindow(dialog.GetCocoaWindow());
        if (!image)
            return false;
        const std::string path = "MVMidiImportGui/" + std::string(name) + "-s" + std::to_string(Scale) + ".png";
        const bool written = PImageWritePNGFile(image, path.c_str());
        PImageRelease(image);
        return written;
    }
    static bool ClickControl(LDialog& dialog, int id)
    {
        int x = 0, y = 0;
        dialog._GetControlAbsoluteScreenPositionPixels(dialog.GetControlHandle(id), x, y);
        return Xdotool("mousemove --sync " + std::to_string(x + 6 * Scale) + " " + std::to_string(y + 6 * Scale)) ==
                   0 &&
               Xdotool("click 1") == 0;
    }

    void OpenAMidiFileAndConfirmTheOptions()
    {
        const std::string path = m_scratch.Root() + "/two.mid";
        const testsupport::LimitedRun gen = testsupport::RunWithin(
            {"/usr/bin/python3", "-c",
             "import mido, sys\n"
             "f = mido.MidiFile(type=1, ticks_per_beat=480)\n"
             "for name, ch, prog in (('Melody', 0, 73), ('Drum Kit', 9, None)):\n"
             "    t = mido.MidiTrack(); f.tracks.append(t)\n"
             "    t.append(mido.MetaMessage('track_name', name=name))\n"
             "    if prog is not None: t.append(mido.Message('program_change', channel=ch, program=prog))\n"
             "    for n in (60, 62, 64, 65):\n"
             "        t.append(mido.Message('note_on', channel=ch, note=n, velocity=90, time=0))\n"
             "        t.append(mido.Message('note_off', channel=ch, note=n, velocity=0, time=480))\n"
             "f.save(sys.argv[1])\n",
             path},
            60000);
        ASSERT_EQ(gen.status, 0) << gen.err;

        MVMidiImportDialog* dialog = nullptr;
        int drawnTurns = 0;
        bool rows = false;
        Script script(
            {
                [&] { return (dialog = ShownOptions()) != nullptr; },
                [&] { return ++drawnTurns > 5; },
                [&] {
                    rows = dialog->LVGetCount(MVMidiImportDialog::kListId) == 2;
                    return Shoot(*dialog, "midi-import");
                },
                [&] { return ClickControl(*dialog, kCmOk); },
            },
            [&] {
                if (MVMidiImportDialog* d = ShownOptions())
                    d->Close(kCmCancel);
            });
        main->Load(path.c_str());
        EXPECT_TRUE(Until([&] { return script.Finished(); }));
        EXPECT_TRUE(rows);
        ASSERT_NE(main->GetFocusedScoreWindow(), nullptr);
        EXPECT_EQ(main->GetFocusedScoreWindow()->GetScore()->staveCount, 2u);
    }

    testsupport::ScratchHome m_scratch{"MVMidiImportGuiTest."};
    MainDialog* main = nullptr;
};

} // namespace midiimportgui
