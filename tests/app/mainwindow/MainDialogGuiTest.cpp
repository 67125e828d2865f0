// The main window on GTK: a real key chooses the quarter note and a real
// click on a stave line enters it; the window is kept as a screenshot.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVPitch.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

class MainDialogGuiTest : public mvtest::MainWindowGui {
protected:
    MainDialogGuiTest() : MainWindowGui("MainDialogGui") {}
    // Where a score point lies on the screen, in device pixels of the
    // root window.
    void ScreenPoint(MVEditorView& view, float x, float y, int& sx, int& sy)
    {
        const LPointTemplate<float> p = view.mTransform.TransformPoint(x, y);
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        sx = vx + int(p.x + 0.5f);
        sy = vy + int(p.y + 0.5f);
    }
};

TEST_F(MainDialogGuiTest, TheQuarterNoteKeyAndAClickOnTheSecondLineEnterAG)
{
    MVScoreWindow* w = main->NewScoreWindow();
    MVScore& s = *w->GetScore();
    MainDialog::InitEmptyScore(s, MVStaffTypeStandard);
    w->view.UpdateScene();
    main->SetFocusedScore(w);
    ASSERT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
    for (int i = 0; i < 20; ++i)
        PRunLoopGetMain().RunOnce(10000);

    ASSERT_EQ(Xdotool("key 3"), 0);
    ASSERT_TRUE(Until([&] { return w->view.nToolID == static_cast<MVToolID>(14); }));

    // The second line from the bottom (G4) of the stave, two stave
    // heights into the first bar's body.
    MVCell& cell = *s.GetBar(0)->GetCell(0);
    const MVBar& b = *cell.bar;
    const float h = s.staveHeight;
    const float x = cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 2.0f) * h;
    const float y = cell.pageY + 0.75f * h;
    int sx = 0, sy = 0;
    ScreenPoint(w->view, x, y, sx, sy);
    ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)), 0);
    ASSERT_EQ(Xdotool("click 1"), 0);
    ASSERT_TRUE(Until([&] { return w->view.commandStack.CanUndo(); }));
    const MVBaseNote* note = cell.voices[0].notes.GetHead();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->noteType, MVNoteTypeQuarter);
    EXPECT_EQ(note->pitches[0]->step, 39u);
    if (const char* shot = std::getenv("DUVEZIZ_SCREENSHOT"))
        std::system(("import -window root '" + std::string(shot) + "'").c_str());
}

} // namespace
