// The context menus in the main window on GTK: a right click on a note
// head shows the pitch menu at the pointer, the keys reach "Dots", "One",
// the note gets its dot and the screen matches the headless paint; Ctrl+Z
// gives back the saved bytes. With the selection tool a right click on an
// empty bar highlights it and shows the bar menu, which Escape closes. The
// screenshots stay in the build tree under tests/MVEditorContextMenuGui/
// to be looked at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/windows/PApplication.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenuView.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

using mvtest::ReadAll;

// Steps run one by one from a timer of the main loop, so that they also
// run in the nested loop of the menu being tracked; a step that answers
// false is tried again later. A script that gets stuck presses Escape.
class Script {
public:
    explicit Script(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps))
    {
        m_timer = PRunLoopGetMain().CreateTimer(Fire, this);
        m_timer->SetDelay(20000);
    }
    ~Script()
    {
        m_timer->Invalidate();
        m_timer->Release();
    }
    bool Finished() const { return m_next == m_steps.size(); }
    bool Stuck() const { return m_stuck; }

private:
    static void Fire(PTimer* timer, void* context)
    {
        auto* script = static_cast<Script*>(context);
        if (script->m_next >= script->m_steps.size())
            return;
        if (script->m_steps[script->m_next]()) {
            ++script->m_next;
            script->m_tries = 0;
        } else if (++script->m_tries > 250) {
            script->m_stuck = true;
            script->m_next = script->m_steps.size();
            std::system("xdotool key Escape >/dev/null 2>&1");
        }
        if (script->m_next < script->m_steps.size())
            timer->SetDelay(20000);
    }

    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    int m_tries = 0;
    bool m_stuck = false;
    PTimer* m_timer;
};

class MVEditorContextMenuGui : public mvtest::MainWindowGui {
protected:
    MVEditorContextMenuGui() : MainWindowGui("MVEditorContextMenuGui") {}
    static PWindow* ShownMenu()
    {
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()) && Mapped(w) &&
                PGtkTestGetDrawCount(w) > 0)
                return w;
        return nullptr;
    }
    static bool AnyMenuShown()
    {
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()))
                return true;
        return false;
    }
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

TEST_F(MVEditorContextMenuGui, ARightClickOnAHeadShowsThePitchMenuAndItsKeysSetADot)
{
    MVScoreWindow* w = Open(TwoQuarters());
    MVEditorView& view = w->view;
    MVScore& s = *view.pScore;
    const std::string before = m_scratch.Root() + "/before.mvd";
    const std::string after = m_scratch.Root() + "/after.mvd";
    ASSERT_TRUE(view.Save(before.c_str(), false, false));
    MVNote* note = s.GetCell(0, 0)->voices[0].notes.GetHead();
    int sx = 0, sy = 0;
    HeadPoint(view, *note->pitches[0], sx, sy);

    PRect shown{};
    PPoint pointer{};
    // Cut, Copy, Paste, Delete, Select, (separator), Accidental, Duration,
    // Dots: eight steps down; then the submenu's "None", "One".
    Script keys({
        [&] {
            PWindow* menu = ShownMenu();
            if (!menu)
                return false;
            shown = menu->GetFrame();
            pointer = PApplication::Get().GetMouseLocation();
            Shot("pitch-menu");
            return true;
        },
        [&] { return Xdotool("key Down Down Down Down Down Down Down Down Right") == 0; },
        [&] { return Xdotool("key Down Return") == 0; },
    });
    ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy) + " click 3"), 0);
    ASSERT_TRUE(Until([&] { return keys.Finished() && note->dots == 1; }));
    EXPECT_FALSE(keys.Stuck());
    EXPECT_TRUE(Until([&] { return !AnyMenuShown(); }));
    EXPECT_EQ(view.pContextItem, nullptr);
    // At the pointer: its left edge where the click was; the menu is
    // taller than the room below the pointer, so the window layer lifts
    // it, and the pointer stays within its height (screen frames count
    // from the bottom).
    EXPECT_NEAR(shown.origin.x, pointer.x, 4);
    EXPECT_LE(shown.origin.y, pointer.y);
    EXPECT_GE(shown.origin.y + shown.size.height, pointer.y);
    EXPECT_EQ(mvtest::NoteListText(s), "0 0 0.0000 67 1.5000\n0 0 1.5000 64 1.0000\n");
    ASSERT_TRUE(view.commandStack.GetCurrent());

    view.Deselect(false);
    view.UpdateScene();
    Settle();
    Shot("dotted");
    const std::string headless = m_shots + "/headless.png";
    Headless(view, headless);
    int vx = 0, vy = 0;
    main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
    const std::string crop = m_shots + "/screen-view.png";
    ASSERT_EQ(std::system(("convert '" + m_shots + "/dotted.png' -crop " + std::to_string(view.GetWidth()) + "x" +
                           std::to_string(view.GetHeight()) + "+" + std::to_string(vx) + "+" + std::to_string(vy) +
                           " +repage '" + crop + "'")
                              .c_str()),
              0);
    const testsupport::ProgramRun compare = testsupport::RunProgram(
        {"compare", "-metric", "AE", "-fuzz", "12%", crop, headless, m_shots + "/difference.png"});
    const long differing = std::atol(compare.output.c_str());
    EXPECT_LT(differing, view.GetWidth() * view.GetHeight() / 100) << compare.output;

    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
    ASSERT_TRUE(Until([&] { return note->dots == 0; }));
    ASSERT_TRUE(view.Save(after.c_str(), false, false));
    EXPECT_EQ(ReadAll(after), ReadAll(before)) << "undo gives back the same file";
}

TEST_F(MVEditorContextMenuGui, ARightClickOnAnEmptyBarHighlightsItAndEscapeClosesItsMenu)
{
    MVScoreWindow* w = Open(TwoQuarters());
    MVEditorView& view = w->view;
    MVScore& s = *view.pScore;
    ASSERT_EQ(view.nToolID, kMVToolSelection);
    const MVCell& cell = *s.GetCell(1, 0);
    const MVBar& bar = *cell.bar;
    const float h = s.staveHeight;
    int sx = 0, sy = 0;
    ScreenPoint(view, cell.pageX + (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth / 2) * h,
                cell.pageY + 0.5f * h, sx, sy);
    const int steps = view.commandStack.currentIndex;
    bool highlighted = false;
    Script escape({
        [&] {
            if (!ShownMenu())
                return false;
            highlighted = view.nBarSelectionStart == 1 && view.nBarSelectionCount == 1;
            Settle();
            Shot("bar-menu");
            return true;
        },
        [&] { return Xdotool("key Escape") == 0; },
    });
    ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy) + " click 3"), 0);
    ASSERT_TRUE(Until([&] { return escape.Finished() && !AnyMenuShown(); }));
    EXPECT_FALSE(escape.Stuck());
    EXPECT_TRUE(highlighted);
    EXPECT_EQ(view.nContextItemKind, 2);
    EXPECT_EQ(view.commandStack.currentIndex, steps);
    Settle();
    Shot("closed");
}

} // namespace
