// The main window on GTK driven with xdotool: resting the pointer on a
// note names its pitch in the status bar; an accidental dragged to the
// left with the mouse leaves one "Move Accidental" step. Screenshots stay
// in the build tree under MVSymbolDragGui/ to be looked at.

#include <gtest/gtest.h>

#include <string>

#include "app/editor/MVToolID.h"
#include "app/model/MVNodeLink.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/MVMainWindowGui.h"

namespace {

class MVSymbolDragGui : public mvtest::MainWindowGui {
protected:
    MVSymbolDragGui() : MainWindowGui("MVSymbolDragGui") {}

    static const mvtest::ScoreBuilder& SharpAndPlain()
    {
        static const mvtest::ScoreBuilder builder = mvtest::ScoreBuilder()
                                                        .Part("Piano", {mvtest::Standard()})
                                                        .Bars(3)
                                                        .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {{35, MVAccidentalSharp}})
                                                        .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {37});
        return builder;
    }
    // The screen centre of the link's node in the view's scene.
    void NodeCentre(MVEditorView& view, MVNodeLink& link, int& sx, int& sy)
    {
        const MVNodeLink::Item* item = link.Find(view.pRootNode);
        ASSERT_NE(item, nullptr);
        MVSceneNode* node = item->GetNode();
        ASSERT_NE(node, nullptr);
        const LBoundingBox2T<float> r = node->GetBoundingRect();
        ScreenPoint(view, node->GetPositionX() + (r.left + r.right) / 2, node->GetPositionY() + (r.top + r.bottom) / 2,
                    sx, sy);
    }
    void MoveTo(int x, int y)
    {
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
    }
};

TEST_F(MVSymbolDragGui, RestingOnANoteNamesItsPitch)
{
    MVScoreWindow* w = Open(SharpAndPlain());
    MVEditorView& view = w->view;
    // The note tool draws its preview instead of naming what is under it.
    view.SetTool(kMVToolSelection, 0);
    Settle();
    MVNote* second = static_cast<MVNote*>(view.pScore->GetCell(0, 0)->voices[0].notes.GetHead()->next);
    int x = 0, y = 0;
    NodeCentre(view, second->pitches[0]->links[MVPitch::kNoteHeadLink], x, y);
    MoveTo(x - 20, y - 40);
    MoveTo(x, y);
    EXPECT_TRUE(Until([&] { return std::string(main->StatusBarGetText(1)) == "Pitch: E4"; }))
        << main->StatusBarGetText(1);
    Shot("hover");
    // Away from every object the MIDI status comes back.
    MoveTo(x, y - 100);
    EXPECT_TRUE(Until([&] { return std::string(main->StatusBarGetText(1)) != "Pitch: E4"; }));
}

TEST_F(MVSymbolDragGui, AnAccidentalDraggedToTheLeft)
{
    MVScoreWindow* w = Open(SharpAndPlain());
    MVEditorView& view = w->view;
    MVPitch& pitch = *view.pScore->GetCell(0, 0)->voices[0].notes.GetHead()->pitches[0];
    const float before = pitch.accidentalOffset;
    int sx = 0, sy = 0;
    NodeCentre(view, pitch.links[MVPitch::kAccidentalLink], sx, sy);
    Shot("before");
    MoveTo(sx, sy);
    ASSERT_EQ(Xdotool("mousedown 1"), 0);
    Settle();
    const int dx = -int(0.5f * view.pScore->staveHeight * view.GetScale());
    for (int i = 1; i <= 4; ++i)
        MoveTo(sx + dx * i / 4, sy);
    ASSERT_EQ(Xdotool("mouseup 1"), 0);
    Settle();
    EXPECT_NEAR(pitch.accidentalOffset, before + 0.5f, 0.1f);
    ASSERT_TRUE(view.commandStack.GetCurrent());
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Move Accidental");
    Shot("dragged");
    view.Undo();
    EXPECT_FLOAT_EQ(pitch.accidentalOffset, before);
}

} // namespace
