// The key chain of the real main window on GTK, with keys typed by
// xdotool: Shift+3 picks the quarter rest and a click enters it, Escape
// closes the rest's radial menu and then goes back to the selection tool. Screenshots are kept in the build tree
// (MVMainDialogKeysGuiTest.*.png) to be looked at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

class MVMainDialogKeysGuiTest : public mvtest::MainWindowGui {
protected:
    MVMainDialogKeysGuiTest() : MainWindowGui("MVMainDialogKeysGui") {}
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
            PRunLoopGetMain().RunOnce(10000);
    }
    void Shot(const char* name)
    {
        Settle();
        std::system(("import -window root 'MVMainDialogKeysGuiTest." + std::string(name) + ".png'").c_str());
    }
};

TEST_F(MVMainDialogKeysGuiTest, ShiftThreeEntersAQuarterRestAndEscapeGoesBackToSelecting)
{
    MVScoreWindow* w = main->NewScoreWindow();
    MVScore& s = *w->GetScore();
    MainDialog::InitEmptyScore(s, MVStaffTypeStandard);
    w->view.UpdateScene();
    main->SetFocusedScore(w);
    ASSERT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
    Settle();

    ASSERT_EQ(Xdotool("key shift+3"), 0);
    ASSERT_TRUE(Until([&] { return w->view.nToolID == static_cast<MVToolID>(15); })) << int(w->view.nToolID);
    EXPECT_EQ(main->nToolID, static_cast<MVToolID>(15));

    MVCell& cell = *s.GetBar(0)->GetCell(0);
    const MVBar& b = *cell.bar;
    const float h = s.staveHeight;
    const LPointTemplate<float> p = w->view.mTransform.TransformPoint(
        cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 2.0f) * h, cell.pageY + 0.5f * h);
    int vx = 0, vy = 0;
    main->_GetControlAbsoluteScreenPositionPixels(w->view.GetView(), vx, vy);
    const int sx = vx + int(p.x + 0.5f), sy = vy + int(p.y + 0.5f);
    ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)), 0);
    ASSERT_EQ(Xdotool("click 1"), 0);
    ASSERT_TRUE(Until([&] { return w->view.commandStack.CanUndo(); }));
    const MVBaseNote* rest = cell.voices[0].notes.GetHead();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->noteType, MVNoteTypeQuarter);
    EXPECT_TRUE(rest->IsRest());
    Shot("rest");

    // The new rest opened its radial menu: the view has the first Escape
    // and closes it; the next one reaches the key map.
    ASSERT_NE(w->view.pRadialMenu, nullptr);
    ASSERT_EQ(Xdotool("key Escape"), 0);
    ASSERT_TRUE(Until([&] { return w->view.pRadialMenu == nullptr; }));
    Settle();
    EXPECT_EQ(w->view.nToolID, static_cast<MVToolID>(15));
    ASSERT_EQ(Xdotool("key Escape"), 0);
    ASSERT_TRUE(Until([&] { return w->view.nToolID == kMVToolSelection; })) << int(w->view.nToolID);
    EXPECT_EQ(main->nToolID, kMVToolSelection);
    Shot("escape");
}

} // namespace
