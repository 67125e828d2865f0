/*
 * Writes a two-track MIDI file with a Python script, loads it through the main window and walks
 * the import options to OK. The steps are handed to a Script before the load starts, and the test
 * then waits until that Script has finished. What the steps saw is kept in local variables and
 * checked afterwards, together with the stave count of the resulting score.
 */
#pragma once

// The MIDI import options opened from the real main window on GTK at a GDK
// scale, confirmed with the real pointer. The screenshots stay in the build
// tree under tests/MVMidiImportGui/ to be looked at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/dialogs/MVMidiImportDialog.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlert.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PWindow.h"
#include "tests/app/dialogs/DialogGuiFixture.h"
#include "tests/app/dialogs/DialogGuiScript.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/ScratchHome.h"

namespace midiimportgui {

using dialoggui::Script;

// The scale is a template parameter because Shoot and ClickControl are static and have no instance
// to ask. Each test source instantiates one scale and names it as its own suite.
template <int Scale>
class MVMidiImportGui : public dialoggui::MainWindowDialogGui {
protected:
    MVMidiImportGui() : MainWindowDialogGui(Scale, "MVMidiImportGui", "MVMidiImportGuiTest.") {}
    static MVMidiImportDialog* ShownOptions() { return ShownModal<MVMidiImportDialog>(); }
    static bool Shoot(LDialog& dialog, const char* name) { return ShootAt(Scale, "MVMidiImportGui", dialog, name); }
    static bool ClickControl(LDialog& dialog, int id) { return ClickAt(Scale, dialog, id); }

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
        // Stops here when the script fails, for example when mido is not installed, since there
        // would be no file to load. The text from stderr goes into the message.
        ASSERT_EQ(gen.status, 0) << gen.err;

        MVMidiImportDialog* dialog = nullptr;
        // Counts how often the second step was asked. It holds from the sixth time on, which gives
        // the dialog some turns to draw before the screenshot.
        int drawnTurns = 0;
        bool rows = false;
        // Has to exist before Load is called so that it is waiting when the options come up. The
        // steps capture the locals above by reference, so those must outlive it.
        Script script(
            {
                [&] { return (dialog = ShownOptions()) != nullptr; },
                [&] { return ++drawnTurns > 5; },
                [&] {
                    // One row for each of the two tracks, Melody and Drum Kit. The count is taken
                    // while the dialog is still up, because the next step closes it.
                    rows = dialog->LVGetCount(MVMidiImportDialog::kListId) == 2;
                    return Shoot(*dialog, "midi-import");
                },
                [&] { return ClickControl(*dialog, kCmOk); },
            },
            [&] {
                // Looks the dialog up again instead of using the captured pointer, which is null
                // before the first step has held and stale once the dialog is gone.
                if (MVMidiImportDialog* d = ShownOptions())
                    d->Close(kCmCancel);
            });
        main->Load(path.c_str());
        EXPECT_TRUE(Until([&] { return script.Finished(); }));
        EXPECT_TRUE(rows);
        ASSERT_NE(main->GetFocusedScoreWindow(), nullptr);
        EXPECT_EQ(main->GetFocusedScoreWindow()->GetScore()->staveCount, 2u);
    }
};

} // namespace midiimportgui
