// The editor in the main window on GTK, driven with the mouse and keys:
// a quarter note dragged up a third, undone back to the bytes it had; a
// drag past the next note pushes it into the next bar; Shift+Right
// nudges; MIDI step input shows its notes and caret and BackSpace takes
// one back. The screenshots stay in the build tree under
// tests/MVEditorDragGui/ to be looked at.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PImage.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

using mvtest::ReadAll;

class MVEditorDragGui : public mvtest::MainWindowGui {
protected:
    MVEditorDragGui() : MainWindowGui("MVEditorDragGui") {}
};

const mvtest::ScoreBuilder& TwoQuarters()
{
    static const mvtest::ScoreBuilder builder = mvtest::ScoreBuilder()
                                                    .Part("Piano", {mvtest::Standard()})
                                                    .Bars(3)
                                                    .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {39})
                                                    .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37});
    return builder;
}

TEST_F(MVEditorDragGui, AQuarterDraggedUpAThirdAndUndoneToTheSameBytes)
{
    MVScoreWindow* w = Open(TwoQuarters());
    MVEditorView& view = w->view;
    MVScore& s = *view.pScore;
    const std::string before = m_scratch.Root() + "/before.mvd";
    const std::string after = m_scratch.Root() + "/after.mvd";
    ASSERT_TRUE(view.Save(before.c_str(), false, false));
    MVPitch& g = *s.GetCell(0, 0)->voices[0].notes.GetHead()->pitches[0];
    const int third = -int(2 * 0.125f * s.staveHeight * view.GetScale() + 0.5f);
    Drag(view, g, 0, third);
    EXPECT_EQ(mvtest::NoteListText(s), "0 0 0.0000 71 1.0000\n0 0 1.0000 64 1.0000\n") << "G up a third is B";
    EXPECT_EQ(g.step, 41u) << "two steps higher";
    ASSERT_TRUE(view.commandStack.GetCurrent());
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Move Pitch");
    Shot("dragged");

    // A finished move opens the pitch menu on the note.
    EXPECT_NE(view.pRadialMenu, nullptr);
    Shot("menu");

    // The screen shows what the headless painter makes of the same state,
    // the engraving alone.
    view.CloseRadialMenu();
    view.Deselect(false);
    view.UpdateScene();
    Settle();
    Shot("deselected");
    const std::string headless = m_shots + "/headless.png";
    Headless(view, headless);
    int vx = 0, vy = 0;
    main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
    const std::string crop = m_shots + "/screen-view.png";
    ASSERT_EQ(std::system(("convert '" + m_shots + "/deselected.png' -crop " + std::to_string(view.GetWidth()) + "x" +
                           std::to_string(view.GetHeight()) + "+" + std::to_string(vx) + "+" + std::to_string(vy) +
                           " +repage '" + crop + "'")
                              .c_str()),
              0);
    const testsupport::ProgramRun compare = testsupport::RunProgram(
        {"compare", "-metric", "AE", "-fuzz", "12%", crop, headless, m_shots + "/difference.png"});
    // The two paint the same picture; the stave lines' antialiasing along
    // the row differs by a shade, well under 1 % of the view.
    const long differing = std::atol(compare.output.c_str());
    EXPECT_LT(differing, view.GetWidth() * view.GetHeight() / 100) << compare.output;

    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
    ASSERT_TRUE(Until([&] { return g.step == 39u; }));
    ASSERT_TRUE(view.Save(after.c_str(), false, false));
    EXPECT_EQ(ReadAll(after), ReadAll(before)) << "undo gives back the same file";
}

TEST_F(MVEditorDragGui, ADragPastTheNextNotePushesItAndShiftRightNudges)
{
    MVScoreWindow* w = Open(TwoQuarters());
    MVEditorView& view = w->view;
    MVScore& s = *view.pScore;
    MVNote* first = s.GetCell(0, 0)->voices[0].notes.GetHead();
    MVNote* second = static_cast<MVNote*>(first->next);
    const MVBar& bar = *s.bars[0];
    const float limit = bar.bodyWidth + bar.extraWidth - 0.4f;
    const int far = int((limit + 0.5f - 0.65f) * s.staveHeight * view.GetScale() + 0.5f);
    Drag(view, *first->pitches[0], far, 0);
    EXPECT_EQ(second->GetCell()->bar->index, 1u) << "pushed into the next bar";
    Shot("pushed");

    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
    ASSERT_TRUE(Until([&] { return second->GetCell()->bar->index == 0u; }));
    view.Deselect(false);
    view.Select(&first->pitches[0]->links[MVPitch::kNoteHeadLink]);
    const float start = first->position;
    ASSERT_EQ(Xdotool("key --clearmodifiers shift+Right"), 0);
    ASSERT_TRUE(Until([&] { return first->position > start + 0.4f; }));
    Shot("nudged");
}

TEST_F(MVEditorDragGui, MidiEventsShowNotesAndTheCaretAndBackSpaceTakesOneBack)
{
    MVScoreWindow* w = Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2));
    MVEditorView& view = w->view;
    // Step input is on, as a keyboard being chosen leaves it.
    main->bMidiInputEnabled = true;
    for (int i = 0; i < 3; ++i) {
        main->AddMidiInputEvent(LMidiEvent(i * 960, 0x90, static_cast<uint8_t>(60 + 2 * i), 100));
        main->AddMidiInputEvent(LMidiEvent(i * 960 + 900, 0x80, static_cast<uint8_t>(60 + 2 * i), 0));
    }
    Settle();
    ASSERT_TRUE(view.caretMidiInput.Get());
    EXPECT_EQ(mvtest::NoteListText(*view.pScore), "0 0 0.0000 60 1.0000\n0 0 1.0000 62 1.0000\n0 0 2.0000 64 1.0000\n");
    Shot("midi");
    ASSERT_EQ(Xdotool("key --clearmodifiers BackSpace"), 0);
    ASSERT_TRUE(Until([&] { return view.pScore->GetCell(0, 0)->voices[0].notes.GetCount() == 2; }));
    EXPECT_EQ(mvtest::NoteListText(*view.pScore), "0 0 0.0000 60 1.0000\n0 0 1.0000 62 1.0000\n");
    Settle();
    Shot("backspace");
}

} // namespace
