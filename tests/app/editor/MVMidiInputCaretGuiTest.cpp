// The MIDI step-input caret in the main window on GTK: after played notes
// the screen shows the caret's line in one blink phase and not in the
// next; the quarter-note tool's key and Escape, which cancels its
// operation, take the caret away. The screenshots stay in the build tree
// under tests/MVMidiInputCaretGui/ to be looked at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/model/MVScore.h"
#include "library/midi/LMidiSong.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

class MVMidiInputCaretGui : public mvtest::MainWindowGui {
protected:
    MVMidiInputCaretGui() : MainWindowGui("MVMidiInputCaretGui") {}
    // A few turns of the loop, well within one blink phase, so that what
    // changed is on the screen.
    void Paint()
    {
        for (int i = 0; i < 5; ++i)
            PRunLoopGetMain().RunOnce(10000);
        PGtkTestSync();
    }
    std::string Shot(const char* name)
    {
        const std::string path = m_shots + "/" + name + ".png";
        std::system(("import -window root '" + path + "'").c_str());
        return path;
    }
    // The darkest of the two pixels the caret's line covers, a little
    // above the stave's top line, 0 black to 255 white.
    int CaretIntensity(const std::string& shot, MVEditorView& view, const MVMidiInputCaret& caret)
    {
        const LPointTemplate<float> p = view.mTransform.TransformPoint(caret.fX, caret.fY + 0.08f * caret.fHeight);
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        const int x = vx + int(p.x), y = vy + int(p.y);
        int darkest = 255;
        for (int dx : {-1, 0}) {
            const testsupport::ProgramRun run = testsupport::RunProgram(
                {"convert", shot, "-format", "%[fx:int(255*p{" + std::to_string(x + dx) + "," + std::to_string(y) +
                                                 "}.intensity)]",
                 "info:"});
            if (run.status != 0 || run.output.empty())
                return -1;
            darkest = std::min(darkest, std::atoi(run.output.c_str()));
        }
        return darkest;
    }
};

TEST_F(MVMidiInputCaretGui, TheCaretBlinksOnTheScreenAndEscapeAfterTheNoteToolTakesItAway)
{
    MVScoreWindow* w = main->NewScoreWindow();
    delete w->view.pScore;
    w->view.pScore = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Build().release();
    w->view.UpdateScene();
    main->SetFocusedScore(w);
    MVEditorView& view = w->view;
    ASSERT_TRUE(Until([&] { return view.GetWidth() > 0; }));
    for (int i = 0; i < 2; ++i) {
        main->AddMidiInputEvent(LMidiEvent(i * 960, 0x90, static_cast<uint8_t>(64 + 3 * i), 100));
        main->AddMidiInputEvent(LMidiEvent(i * 960 + 900, 0x80, static_cast<uint8_t>(64 + 3 * i), 0));
    }
    ASSERT_EQ(mvtest::NoteListText(*view.pScore), "0 0 0.0000 64 1.0000\n0 0 1.0000 67 1.0000\n");
    MVMidiInputCaret* caret = view.caretMidiInput.Get();
    ASSERT_TRUE(caret);

    // The loop stands still while a screenshot is taken: the phase seen is
    // the phase the caret is in.
    ASSERT_TRUE(Until([&] { return view.caretMidiInput.Get() && caret->bHidden; }));
    ASSERT_TRUE(Until([&] { return !caret->bHidden; }));
    Paint();
    ASSERT_FALSE(caret->bHidden);
    const std::string shown = Shot("shown");
    EXPECT_LT(CaretIntensity(shown, view, *caret), 100) << "the line is drawn";

    ASSERT_TRUE(Until([&] { return caret->bHidden; }));
    Paint();
    ASSERT_TRUE(caret->bHidden);
    const std::string hidden = Shot("hidden");
    const int paper = CaretIntensity(hidden, view, *caret);
    EXPECT_GT(paper, 200) << "the paper where the line was";

    // "3" is the quarter-note tool; Escape goes back to selecting and
    // cancels the tool's operation.
    ASSERT_EQ(Xdotool("key --clearmodifiers 3"), 0);
    ASSERT_TRUE(Until([&] { return view.pOperation != nullptr; }));
    ASSERT_TRUE(view.caretMidiInput.Get()) << "choosing a tool keeps it";
    ASSERT_EQ(Xdotool("key --clearmodifiers Escape"), 0);
    ASSERT_TRUE(Until([&] { return view.pOperation == nullptr; }));
    EXPECT_FALSE(view.caretMidiInput.Get());
    Paint();
    Shot("cancelled");
    EXPECT_EQ(mvtest::NoteListText(*view.pScore), "0 0 0.0000 64 1.0000\n0 0 1.0000 67 1.0000\n")
        << "the tool's preview went with it";
}

} // namespace
