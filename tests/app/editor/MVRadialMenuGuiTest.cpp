// The pitch radial menu in the main window on GTK: a click with the
// quarter-note tool places a note and opens the menu; resting on Dots and
// moving to One shows the dot engraved (the screen as the headless painter
// draws the same state); a click keeps it; Alt+2, Alt+3 choose two dots;
// Escape closes; undoing to the start gives back the first file's bytes.
// The screenshots stay in the build tree under tests/MVRadialMenuGui/ to
// be looked at.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/editor/MVRadialMenus.h"
#include "app/mainwindow/MainDialog.h"
#include "app/mainwindow/MVScoreWindow.h"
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

class MVRadialMenuGui : public mvtest::MainWindowGui {
protected:
    MVRadialMenuGui() : MainWindowGui("MVRadialMenuGui") {}
};


TEST_F(MVRadialMenuGui, PlaceANoteAndSetItsDotsThroughThePitchMenu)
{
    main->bPlayNoteAtPlacement = false;
    MVScoreWindow* w = Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Systems(1));
    MVEditorView& view = w->view;
    MVScore& s = *view.pScore;
    const std::string before = m_scratch.Root() + "/before.mvd";
    const std::string after = m_scratch.Root() + "/after.mvd";
    ASSERT_TRUE(view.Save(before.c_str(), false, false));

    // The quarter-note tool, then a click on the middle line of bar 1.
    main->SetTool(MVToolID(kMVToolNoteFirst + 2 * MVNoteTypeQuarter), 0);
    const MVCell& cell = *s.GetCell(0, 0);
    const MVBar& b = *cell.bar;
    const float h = s.staveHeight;
    int sx = 0, sy = 0;
    ScreenPoint(view, cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 1.5f) * h,
                cell.pageY + 0.5f * h, sx, sy);
    ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)), 0);
    Settle();
    ASSERT_EQ(Xdotool("click 1"), 0);
    ASSERT_TRUE(Until([&] { return dynamic_cast<MVRadialMenuPitch*>(view.pRadialMenu) != nullptr; }));
    Settle();
    MVNote* note = s.GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->noteType, MVNoteTypeQuarter);
    EXPECT_EQ(view.commandStack.count, 1u);
    Shot("placed");
    auto* menu = static_cast<MVRadialMenuPitch*>(view.pRadialMenu);

    // Rest on Dots (item 1): the platform sends no rest of its own, so the
    // rest is given to the view where the pointer stands.
    const LPointTemplate<float> c = [&] {
        const LPointTemplate<float> scene = menu->GetCenterSceneSpace();
        return view.mTransform.TransformPoint(scene.x, scene.y);
    }();
    const MVRadialLayout ring = MVRadialComputeLayout(menu->radius, menu->sweepAngle, menu->rootMenu->GetVisibleItemCount());
    const LPointTemplate<float> dots = MVRadialItemCenter(c, menu->radius, ring, menu->startAngle, 1);
    int vx = 0, vy = 0;
    main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
    ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(vx + int(dots.x)) + " " + std::to_string(vy + int(dots.y))), 0);
    Settle();
    view.EvMouseHover(int(dots.x), int(dots.y));
    Settle();
    ASSERT_TRUE(menu->highlightPath.enlarged) << "Dots is enlarged";
    Shot("dots-enlarged");
    // One (item 1 of the enlarged submenu, drawn on a circle 1.5 times the
    // item's).
    const MVRadialMenu* sub = static_cast<const MVRadialMenu*>(menu->rootMenu->GetItem(1));
    const float big = 1.5f * ring.itemRadius;
    const LPointTemplate<float> one = MVRadialItemCenter(
        dots, big, MVRadialComputeLayout(big, -kMVRadialFullCircle, sub->GetVisibleItemCount()), kMVRadialItemStartAngle, 1);
    ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(vx + int(one.x)) + " " + std::to_string(vy + int(one.y))), 0);
    ASSERT_TRUE(Until([&] { return note->dots == 1u; })) << "the dot is engraved as a preview";
    Settle();
    Shot("one-dot-preview");
    const std::string headless = m_shots + "/headless.png";
    Headless(view, headless);
    const std::string crop = m_shots + "/screen-view.png";
    ASSERT_EQ(std::system(("import -window root -crop " + std::to_string(view.GetWidth()) + "x" +
                           std::to_string(view.GetHeight()) + "+" + std::to_string(vx) + "+" + std::to_string(vy) +
                           " +repage '" + crop + "'")
                              .c_str()),
              0);
    const testsupport::ProgramRun compare = testsupport::RunProgram(
        {"compare", "-metric", "AE", "-fuzz", "12%", crop, headless, m_shots + "/difference.png"});
    // The same picture; the edges of the menu's many small glyphs and the
    // hairline stave lines at this zoom are drawn a shade apart (about
    // 1.2 % of the view), well under 2 %.
    EXPECT_LT(std::atol(compare.output.c_str()), view.GetWidth() * view.GetHeight() / 50) << compare.output;

    ASSERT_EQ(Xdotool("click 1"), 0);
    ASSERT_TRUE(Until([&] { return view.commandStack.count == 2u; }));
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Set Dots");
    EXPECT_EQ(note->dots, 1u);
    EXPECT_EQ(view.pRadialMenu, menu) << "the menu stays open";
    Settle();
    Shot("kept");

    ASSERT_EQ(Xdotool("key --clearmodifiers alt+2"), 0);
    Settle();
    ASSERT_EQ(Xdotool("key --clearmodifiers alt+3"), 0);
    ASSERT_TRUE(Until([&] { return note->dots == 2u; }));
    EXPECT_EQ(view.commandStack.count, 3u);
    Settle();
    Shot("two-dots");
    ASSERT_EQ(Xdotool("key --clearmodifiers Escape"), 0);
    ASSERT_TRUE(Until([&] { return view.pRadialMenu == nullptr; }));
    EXPECT_EQ(note->dots, 2u) << "closing keeps the choice";
    Settle();
    Shot("closed");

    main->SetTool(kMVToolSelection, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
        Settle();
    }
    ASSERT_TRUE(Until([&] { return view.commandStack.currentIndex == -1; }));
    ASSERT_TRUE(view.Save(after.c_str(), false, false));
    EXPECT_EQ(ReadAll(after), ReadAll(before)) << "undo gives back the same file";
}

} // namespace
