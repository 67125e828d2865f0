// The audio export from the real main window on an X server: the progress
// window shows while the score is rendered, Escape there stops the export
// and leaves no file, and a second export runs to its end and says so.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/devices/LMidiPlayer.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/ScratchHome.h"

namespace {

// Runs on the main loop about every 20 ms until the step answers true.
class PollTask : public PRunLoopTask {
public:
    explicit PollTask(std::function<bool()> step) : m_step(std::move(step)) {}
    void Run() override
    {
        if (m_step() || ++m_rounds > 500)
            return;
        usleep(20000);
        PRunLoopGetMain().Post(this, PRunLoopPostDelayed);
    }

private:
    std::function<bool()> m_step;
    int m_rounds = 0;
};

size_t PrivateTempFiles()
{
    char folder[260];
    if (!LFile::GetTempFolder(folder))
        return 0;
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string()[0] == '0';
    return count;
}

class MVMainDialogExportAudioGui : public mvtest::MainWindowGui {
protected:
    MVMainDialogExportAudioGui() : MainWindowGui("MVMainDialogExportAudioGui") {}
};

TEST_F(MVMainDialogExportAudioGui, EscapeStopsTheRenderThenASecondExportCompletes)
{
    LUserSettingSetString(kMidiSoundFontSection, kMidiSoundFontKey, "/usr/share/sounds/sf2/TimGM6mb.sf2");
    MVScoreWindow* w = main->NewScoreWindow();
    delete w->view.pScore;
    // Long enough that the render takes a while.
    w->view.pScore = mvtest::MakeGeneratedScore(120, 2, 3).release();
    w->view.UpdateScene();
    main->SetFocusedScore(w);
    ASSERT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
    Settle();
    testsupport::ScratchFolder out("export-audio-gui-");
    const std::string path = out / "song.wav";
    const size_t temporary = PrivateTempFiles();

    bool escaped = false;
    PRef<PRunLoopTask> stop = PRef<PRunLoopTask>::Adopt(new PollTask([&] {
        PWindow* progress = PApplication::Get().GetModalWindow();
        if (!progress || !progress->IsVisible())
            return false;
        if (!GiveFocus(progress))
            return true;
        for (int i = 0; i < 10; ++i)
            PRunLoopGetMain().RunOnce(10000);
        Shot("1-progress");
        escaped = Xdotool("key Escape") == 0;
        return true;
    }));
    PRunLoopGetMain().Post(stop.Get(), PRunLoopPostDelayed);
    EXPECT_EQ(main->ExportAudio(path.c_str()), 1);
    EXPECT_TRUE(escaped);
    // Stopped: nothing in the folder, nothing left in the temporary one,
    // no success told.
    EXPECT_TRUE(out.Entries().empty());
    EXPECT_EQ(PrivateTempFiles(), temporary);
    EXPECT_STRNE(main->szInfoBarText, "Export successful.");
    EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);

    ASSERT_EQ(main->ExportAudio(path.c_str()), 0);
    EXPECT_EQ(out.Entries(), std::vector<std::string>{"song.wav"});
    EXPECT_GT(std::filesystem::file_size(path), 44100u * 4);
    EXPECT_EQ(PrivateTempFiles(), temporary);
    EXPECT_TRUE(main->bInfoBarShown);
    EXPECT_STREQ(main->szInfoBarText, "Export successful.");
    EXPECT_STREQ(main->szInfoBarButton, "Open Folder");
    EXPECT_EQ(std::string(main->szLastExportedFile), path);
    Settle();
    Shot("2-done");
}

} // namespace
