// MIDI step input in the real main window on GTK: keys clicked on the
// floating on-screen keyboard, then packets from the memory MIDI input
// once the keyboard is closed and the input falls back to it, become
// notes; the score saved and opened again holds them. Screenshots stay in
// the build tree under tests/MVMainDialogKeyboardGui/1/ to be looked at.

#include "tests/app/mainwindow/MVMainDialogKeyboardGuiCases.h"

#include <unistd.h>

#include "app/model/MVScore.h"
#include "platform/core/PMainQueue.h"
#include "tests/support/MVNoteList.h"

namespace {

class MVMainDialogMidiInputGui : public keyboardgui::MVMainDialogKeyboardGui<1> {
protected:
    void SetUp() override
    {
        // The machine's own keyboards stay out; one memory source stands in.
        PMidiInput::SetMemoryOnly(true);
        PMidiInput::SetMemorySourceCount(1);
        MVMainDialogKeyboardGui::SetUp();
    }
    void TearDown() override
    {
        MVMainDialogKeyboardGui::TearDown();
        PMidiInput::SetMemorySourceCount(0);
        PMidiInput::SetMemoryOnly(false);
    }
    // Held for a fifth of a second: a click's release would come sooner
    // than the shortest entry.
    void PlayKey(MVOnscreenKeyboard& keyboard, int note)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(KeyPoint(keyboard, note, x, y)) << note;
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
        ASSERT_EQ(Xdotool("mousedown 1"), 0);
        usleep(200000);
        Settle();
        ASSERT_EQ(Xdotool("mouseup 1"), 0);
        Settle();
    }
    void Inject(std::vector<uint8_t> bytes)
    {
        ASSERT_NE(main->midiRecorder.GetInput(), nullptr);
        ASSERT_TRUE(main->midiRecorder.GetInput()->InjectNow(bytes.data(), bytes.size()));
    }
};

TEST_F(MVMainDialogMidiInputGui, KeyboardAndMidiNotesAreEnteredSavedAndReadBack)
{
    OpenScore();
    MVEditorView& view = *main->pFocusedView;
    main->Command(2054, 0);
    MVOnscreenKeyboard* keyboard = Floating();
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(Until([&] { return Mapped(keyboard->GetCocoaWindow()); }));
    Settle();
    EXPECT_STREQ(main->StatusBarGetText(1), "Computer Keyboard: Connected");
    // Each held shorter than the grid: a quarter each.
    for (int note : {60, 62, 64})
        PlayKey(*keyboard, note);
    ASSERT_TRUE(Until([&] { return view.bWaitFirstNote && !mvtest::NoteListText(*view.pScore).empty(); }));
    EXPECT_EQ(mvtest::NoteListText(*view.pScore),
              "0 0 0.0000 60 1.0000\n0 0 1.0000 62 1.0000\n0 0 2.0000 64 1.0000\n");
    EXPECT_NE(view.caretMidiInput.Get(), nullptr);
    Settle();
    Shot("midi-keyboard-notes");

    // Closed by hand: the watch falls back to the MIDI input.
    keyboard->GetCocoaWindow()->UserClickedCloseBox();
    ASSERT_TRUE(Until([&] { return main->midiRecorder.IsOpen(); }));
    EXPECT_STREQ(main->StatusBarGetText(1), "Memory MIDI Input: Connected");
    // A chord of two keys held about a quarter at 120 beats a minute.
    Inject({0x90, 65, 90, 69, 90});
    usleep(400000);
    Inject({0x80, 65, 0, 69, 0});
    ASSERT_TRUE(Until([&] {
        PMainQueue::GetMain().Drain();
        return view.bWaitFirstNote && mvtest::NoteListText(*view.pScore).find(" 69 ") != std::string::npos;
    }));
    const std::string entered = mvtest::NoteListText(*view.pScore);
    EXPECT_EQ(entered, "0 0 0.0000 60 1.0000\n0 0 1.0000 62 1.0000\n0 0 2.0000 64 1.0000\n"
                       "0 0 3.0000 65 1.0000\n0 0 3.0000 69 1.0000\n");
    Settle();
    Shot("midi-device-chord");

    const std::string path = m_scratch.Home() + "/midi-input.mvd";
    ASSERT_TRUE(main->SaveAs(main->GetFocusedScoreWindow(), path.c_str()));
    main->Command(1003, 0);
    Settle();
    ASSERT_EQ(main->pFocusedView, nullptr);
    main->Load(path.c_str());
    ASSERT_TRUE(Until([&] { return main->pFocusedView != nullptr; }));
    EXPECT_EQ(mvtest::NoteListText(*main->pFocusedView->pScore), entered);
    Settle();
    Shot("midi-read-back");
}

} // namespace
