// The bass-clef tool and a bar-line drag in the main window on GTK, driven
// with xdotool: the tool previews the clef over a bar with notes, the click
// asks "Changing clef" and Return keeps the pitches; a bar line dragged to
// the right widens its bar in one "Resize Measure"; clef, key, time and a
// bar-line drag undone give the first save's bytes. The screenshots stay in
// the build tree under tests/MVCellBarToolsGui/ to be looked at.

#include <chrono>
#include <string>
#include <vector>

#include "app/model/MVSystem.h"
#include "app/tools/MVOperation.h"
#include "mac/dialogs/LAlertPanel.h"
#include "platform/controls/PTextField.h"
#include "tests/support/MVMainWindowGui.h"

namespace {

class MVCellBarToolsGui : public mvtest::MainWindowGui {
protected:
    MVCellBarToolsGui() : MainWindowGui("MVCellBarToolsGui") {}

    static mvtest::ScoreBuilder Fixture()
    {
        mvtest::ScoreBuilder b;
        b.Part("Piano", {mvtest::Standard()}).Bars(3).Systems(3);
        b.Note(1, 0, 0, 0.6f, MVNoteTypeHalf, {35});
        b.Note(1, 0, 0, 2.4f, MVNoteTypeHalf, {39});
        return b;
    }
    MVScoreWindow* OpenNear()
    {
        return Open(Fixture());
    }
    // Body position x of the bar (stave units), y stave heights below the
    // stave's top, on the screen.
    void BarPoint(MVEditorView& view, unsigned bar, float x, float y, int& sx, int& sy)
    {
        const MVCell& cell = *view.pScore->GetCell(bar, 0);
        const MVBar& b = *cell.bar;
        const float h = view.pScore->staveHeight;
        ScreenPoint(view, cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + x) * h,
                    cell.pageY + y * h, sx, sy);
    }
    void MoveTo(int x, int y)
    {
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
    }
    // The middle of the bar's drawn end line, on the screen.
    void BarLinePoint(MVEditorView& view, MVBar& bar, int& x, int& y)
    {
        MVNodeLink::Item* item = bar.links[MVBar::kLinkEndBarLine].Find(view.pRootNode);
        ASSERT_NE(item, nullptr);
        MVSceneNode* node = item->GetNode();
        const LBoundingBox2T<float> r = node->GetBoundingRect();
        const LPointTemplate<float> p = view.mTransform.TransformPoint(
            (r.left + r.right) / 2 + node->GetPositionX(), (r.top + r.bottom) / 2 + node->GetPositionY());
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        x = vx + int(p.x + 0.5f);
        y = vy + int(p.y + 0.5f);
    }
    // The tool hovers the bar's body on the stave, then clicks there.
    void ToolClick(MVEditorView& view, MVToolID tool, unsigned bar)
    {
        main->SetTool(tool, 0);
        Settle();
        ASSERT_NE(view.pOperation, nullptr) << tool;
        int x = 0, y = 0;
        BarPoint(view, bar, 1.5f, 0.5f, x, y);
        MoveTo(x, y);
        MoveTo(x + 1, y);
        ASSERT_EQ(Xdotool("click 1"), 0);
        Settle();
        main->SetTool(kMVToolSelection, 0);
        Settle();
    }
    std::vector<unsigned> Steps(MVEditorView& view)
    {
        std::vector<unsigned> out;
        for (const MVNote* n = view.pScore->GetCell(1, 0)->voices[0].notes.GetHead(); n;
             n = static_cast<const MVNote*>(n->next))
            out.push_back(n->pitches[0]->step);
        return out;
    }
};

TEST_F(MVCellBarToolsGui, BassClefToolPreviewsAsksAndReturnKeepsThePitches)
{
    MVScoreWindow* w = OpenNear();
    MVEditorView& view = w->view;
    const std::vector<unsigned> steps = Steps(view);
    main->SetTool(59, 0);
    Settle();
    ASSERT_NE(view.pOperation, nullptr);
    int x = 0, y = 0;
    BarPoint(view, 1, 1.5f, 0.5f, x, y);
    MoveTo(x, y);
    MoveTo(x + 1, y);
    EXPECT_EQ(view.pScore->GetCell(1, 0)->clef, MVClefBass);
    EXPECT_EQ(view.pScore->GetCell(0, 0)->clef, MVClefTreble);
    Shot("preview");

    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    WhenReady watchdog([&] { return std::chrono::steady_clock::now() > limit; },
                               [&] { PApplication::Get().StopModalWithCode(kCmCancel); });
    std::string heading;
    bool typed = false;
    WhenReady press(
        [] {
            PWindow* window = PApplication::Get().GetModalWindow();
            return window && Mapped(window) && PGtkTestGetDrawCount(window) > 0;
        },
        [&] {
            PWindow* window = PApplication::Get().GetModalWindow();
            if (auto* field = dynamic_cast<PTextField*>(window->GetContentView()->FindViewWithTag(kLAlertHeadingId)))
                heading = field->GetStringValue();
            std::system(("import -window root '" + m_shots + "/question.png'").c_str());
            typed = GiveFocus(window) && Xdotool("key Return") == 0;
        });
    ASSERT_EQ(Xdotool("click 1"), 0);
    Settle();
    EXPECT_TRUE(press.Done());
    EXPECT_TRUE(typed);
    EXPECT_FALSE(watchdog.Done());
    EXPECT_EQ(heading, "Changing clef");
    EXPECT_EQ(view.pScore->GetCell(1, 0)->clef, MVClefBass);
    EXPECT_EQ(Steps(view), steps);
    EXPECT_EQ(view.pOperation, nullptr);
    ASSERT_NE(view.commandStack.GetCurrent(), nullptr);
    Settle();
    Shot("bass-clef");
}

TEST_F(MVCellBarToolsGui, BarLineDraggedWithTheMouseWidensItsBar)
{
    MVScoreWindow* w = OpenNear();
    MVEditorView& view = w->view;
    MVBar* bar = view.pScore->GetBar(0);
    const float width = bar->bodyWidth;
    int x = 0, y = 0;
    BarLinePoint(view, *bar, x, y);
    MoveTo(x, y);
    Shot("before");
    ASSERT_EQ(Xdotool("mousedown 1"), 0);
    Settle();
    ASSERT_NE(view.pOperation, nullptr);
    EXPECT_EQ(view.pOperation->GetOperationType(), kMVOperationMoveBarLine);
    for (int i = 1; i <= 4; ++i)
        MoveTo(x + 15 * i, y);
    Shot("dragging");
    ASSERT_EQ(Xdotool("mouseup 1"), 0);
    Settle();
    Shot("after");
    EXPECT_GT(bar->bodyWidth, width + 1.0f);
    ASSERT_NE(view.commandStack.GetCurrent(), nullptr);
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Resize Measure");
    EXPECT_EQ(view.commandStack.currentIndex, 0);
}

// A clef, a key and a time signature set on the empty last bar (no
// question, no dialog) and a bar line dragged, then four undos: the save
// holds the very bytes of the one before.
TEST_F(MVCellBarToolsGui, CellAndBarToolsUndoneToTheStartGiveTheFirstBytes)
{
    MVScoreWindow* w = OpenNear();
    MVEditorView& view = w->view;
    MVScore& s = *view.pScore;
    const std::string first = m_scratch.Root() + "/first.mvd";
    const std::string last = m_scratch.Root() + "/last.mvd";
    ASSERT_TRUE(view.Save(first.c_str(), false, false));

    ToolClick(view, 59, 2); // bass clef
    EXPECT_EQ(s.GetCell(2, 0)->clef, MVClefBass);
    ToolClick(view, 68, 2); // two sharps
    EXPECT_EQ(s.GetCell(2, 0)->key, 2);
    ToolClick(view, 83, 2); // 3/4
    EXPECT_EQ(s.GetBar(2)->timeSignature.beats, 3u);
    EXPECT_EQ(view.commandStack.currentIndex, 2);
    Shot("tools");

    MVBar* bar = s.GetBar(0);
    const float width = bar->bodyWidth;
    int x = 0, y = 0;
    BarLinePoint(view, *bar, x, y);
    MoveTo(x, y);
    ASSERT_EQ(Xdotool("mousedown 1"), 0);
    Settle();
    for (int i = 1; i <= 4; ++i)
        MoveTo(x + 12 * i, y);
    ASSERT_EQ(Xdotool("mouseup 1"), 0);
    Settle();
    EXPECT_GT(bar->bodyWidth, width + 1.0f);
    ASSERT_NE(view.commandStack.GetCurrent(), nullptr);
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Resize Measure");
    Shot("dragged");

    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Xdotool("key ctrl+z"), 0);
        Settle();
    }
    EXPECT_FALSE(view.commandStack.CanUndo());
    EXPECT_EQ(s.GetCell(2, 0)->clef, MVClefTreble);
    EXPECT_EQ(s.GetCell(2, 0)->key, 0);
    EXPECT_FLOAT_EQ(bar->bodyWidth, width);
    ASSERT_TRUE(view.Save(last.c_str(), false, false));
    EXPECT_EQ(mvtest::ReadAll(first), mvtest::ReadAll(last));
    Shot("undone");
}

} // namespace
