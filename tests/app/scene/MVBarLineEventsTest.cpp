// What the bar-line nodes do when the editor clicks, deletes or focuses
// them: a drag of the width inside a system, the bar-line menu at its end,
// nothing for a start repeat; the first bar's start repeat deleted back to
// a plain start in one undoable step; the resize pointer over a line that
// can be dragged; the context menu of the bar the line belongs to.

#include <gtest/gtest.h>

#include <memory>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVBarNodes.h"
#include "app/tools/MVBarLevelOperations.h"
#include "app/tools/MVCellPropertyOperations.h"
#include "app/tools/MVOperation.h"
#include "mac/drawing/LGuiCursor.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PCursor.h"
#include "tests/support/MVContextMenuRecorder.h"
#include "tests/support/MVEditorFixture.h"

namespace {

using mvtest::ScoreBuilder;
using mvtest::Standard;

class MVBarLineEvents : public mvtest::EditorFixture<mvtest::MenuRecordingView> {
protected:
    MVBarLineEvents() : EditorFixture("MVBarLineEventsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_backend = new PNullBackend;
        LGuiCursor::SetBackend(m_backend);
        // Four bars, two a system. Bar 0 opens with a begin repeat; bar 1
        // closes system 0 with a double repeat, whose begin half stands
        // after bar 2's header.
        auto score = ScoreBuilder().Part("P", {Standard(), Standard()}).Bars(4).Build();
        score->bars[0]->startBarLine = MVBarLineBeginRepeat;
        score->bars[1]->endBarLine = MVBarLineDoubleRepeat;
        mvtest::LayOutSystems(*score, 2);
        UseScore(std::move(score), 1600, 900);
        ASSERT_EQ(Score().systemCount, 2u);
        ASSERT_EQ(Score().bars[2]->system, Score().systems[1]);
    }
    void TearDown() override
    {
        LGuiCursor::SetBackend(nullptr);
        PCursorForgetBackend(m_backend);
        m_backend->Release();
        EditorFixture::TearDown();
    }
    MVScore& Score() { return *view->pScore; }
    MVBarLineNode* Line(uint32_t bar, unsigned link)
    {
        return dynamic_cast<MVBarLineNode*>(view->GetLiveNode(&Score().bars[bar]->links[link]));
    }
    MVBarLineNode* End(uint32_t bar) { return Line(bar, MVBar::kLinkEndBarLine); }
    MVBarLineNode* Start(uint32_t bar) { return Line(bar, MVBar::kLinkStartRepeat); }
    PCursor* Cursor() const { return PCursorGetCurrent(m_backend); }
    // The operation's type, or 0 for none; the operation is not started.
    static int TypeOf(MVOperation* op)
    {
        const int type = op ? op->GetOperationType() : 0;
        delete op;
        return type;
    }
    PNullBackend* m_backend = nullptr;
};

TEST_F(MVBarLineEvents, AClickDragsInsideASystemOpensTheMenuAtItsEndAndSkipsAStartRepeat)
{
    ASSERT_NE(Start(0), nullptr);
    ASSERT_NE(Start(2), nullptr);
    struct Case {
        MVBarLineNode* node;
        int type;
    } cases[] = {
        {End(0), kMVOperationMoveBarLine},
        {End(2), kMVOperationMoveBarLine},
        {End(1), kMVOperationChangeCellProperty},
        {End(3), kMVOperationChangeCellProperty},
        {Start(0), 0},
        {Start(2), 0},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr);
        SCOPED_TRACE(testing::Message() << "bar " << c.node->GetBar()->index << (c.node->IsStartRepeat() ? " start" : " end"));
        EXPECT_EQ(TypeOf(MVNodeClickOperation(*c.node)), c.type);
    }
    // The menu's property is the bar's end line, on its first cell.
    MVOperation* menu = MVNodeClickOperation(*End(1));
    auto* change = dynamic_cast<MVChangeCellPropertyOperation<MVBarLineType>*>(menu);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->cell, Score().GetCell(1, 0));
    delete menu;

    // A bar that is not laid out, or no bar at all: nothing.
    MVBar loose;
    MVBarLineNode looseLine(&loose, false);
    MVBarLineNode noBar(nullptr, false);
    EXPECT_EQ(TypeOf(MVNodeClickOperation(looseLine)), 0);
    EXPECT_EQ(TypeOf(MVNodeClickOperation(noBar)), 0);
    EXPECT_FALSE(MVBarLineIsInsideSystem(&loose));
    EXPECT_FALSE(MVBarLineIsInsideSystem(nullptr));
}

TEST_F(MVBarLineEvents, DeletingTheFirstBarsStartRepeatMakesItPlainInOneStep)
{
    MVBar& first = *Score().bars[0];
    MVOperation* op = MVNodeDeleteOperation(*Start(0));
    EXPECT_EQ(op, nullptr);
    delete op;
    EXPECT_EQ(first.startBarLine, MVBarLineStandard);
    ASSERT_NE(view->commandStack.GetCurrent(), nullptr);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Set Bar Line Type");
    EXPECT_EQ(view->commandStack.count, 1u);
    EXPECT_EQ(Score().barCount, 4u);
    EXPECT_EQ(Start(0), nullptr) << "the scene drops the line";
    view->Undo();
    EXPECT_EQ(first.startBarLine, MVBarLineBeginRepeat);
    ASSERT_NE(Start(0), nullptr);
}

TEST_F(MVBarLineEvents, OtherLinesAreDeletedByAnOperationAndNothingWithoutAView)
{
    for (MVBarLineNode* node : {Start(2), End(0), End(1)}) {
        ASSERT_NE(node, nullptr);
        SCOPED_TRACE(node->GetBar()->index);
        EXPECT_EQ(TypeOf(MVNodeDeleteOperation(*node)), kMVOperationDeleteBarLine);
    }
    EXPECT_EQ(view->commandStack.count, 0u);
    // Outside an editor view (a print tree) and without a bar.
    MVBarLineNode orphan(Score().bars[0], true);
    EXPECT_EQ(TypeOf(MVNodeDeleteOperation(orphan)), 0);
    MVBarLineNode noBar(nullptr, true);
    EXPECT_EQ(TypeOf(MVNodeDeleteOperation(noBar)), 0);
    EXPECT_EQ(Score().bars[0]->startBarLine, MVBarLineBeginRepeat);
    EXPECT_EQ(view->commandStack.count, 0u);
}

TEST_F(MVBarLineEvents, ALinesMenuIsTheMenuOfTheBarItCloses)
{
    const std::string barLineMenu = "52 53 54 - 55 56 57 - Markers{";
    struct Case {
        MVBarLineNode* node;
        MVBar* item;
        bool startMenu;
    } cases[] = {
        {Start(0), Score().bars[0], true},
        // Bar 2's begin repeat is the second half of bar 1's double repeat.
        {Start(2), Score().bars[1], false},
        {End(0), Score().bars[0], false},
        {End(1), Score().bars[1], false},
        {End(3), Score().bars[3], false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr);
        SCOPED_TRACE(testing::Message() << "bar " << c.node->GetBar()->index << (c.node->IsStartRepeat() ? " start" : " end"));
        view->pContextItem = nullptr;
        view->nContextItemKind = 0;
        const int before = view->shown;
        MVShowNodeMenu(*c.node);
        ASSERT_EQ(view->shown, before + 1);
        EXPECT_EQ(view->pContextItem, c.item);
        EXPECT_EQ(view->nContextItemKind, 3);
        if (c.startMenu)
            EXPECT_EQ(view->tree, "304");
        else
            EXPECT_EQ(view->tree.rfind(barLineMenu, 0), 0u) << view->tree;
    }

    // Outside an editor view (a print tree), or in one without a bar.
    view->pContextItem = nullptr;
    const int before = view->shown;
    MVBarLineNode printedStart(Score().bars[0], true);
    MVBarLineNode printedEnd(Score().bars[1], false);
    MVShowNodeMenu(printedStart);
    MVShowNodeMenu(printedEnd);
    for (bool start : {true, false}) {
        MVBarLineNode barless(nullptr, start);
        barless.SetView(view.get());
        MVShowNodeMenu(barless);
        barless.SetView(nullptr);
    }
    EXPECT_EQ(view->shown, before);
    EXPECT_EQ(view->pContextItem, nullptr);
}

TEST_F(MVBarLineEvents, ALineThatCanBeDraggedShowsTheResizePointer)
{
    for (MVBarLineNode* node : {End(0), End(2)}) {
        ASSERT_NE(node, nullptr);
        LGuiCursor::SetCursorTypeArrow();
        // Hidden while typing: the pointer comes back.
        PCursorHide(m_backend);
        LGuiCursor::bHidden = true;
        node->EvOnFocused();
        EXPECT_EQ(Cursor()->GetKind(), PCursorKind::ResizeLeftRight) << node->GetBar()->index;
        EXPECT_FALSE(PCursorIsHidden(m_backend));
        node->EvLeaveFocus();
        EXPECT_EQ(Cursor(), PCursorGetArrow());
    }
    // The end of a system and a start repeat cannot be dragged.
    for (MVBarLineNode* node : {End(1), End(3), Start(0), Start(2)}) {
        ASSERT_NE(node, nullptr);
        LGuiCursor::SetCursorTypeIBeam();
        node->EvOnFocused();
        EXPECT_EQ(Cursor()->GetKind(), PCursorKind::IBeam) << node->GetBar()->index;
    }
    // Leaving shows the arrow again even over a line that kept the pointer.
    PCursorHide(m_backend);
    LGuiCursor::bHidden = true;
    End(1)->EvLeaveFocus();
    EXPECT_EQ(Cursor(), PCursorGetArrow());
    EXPECT_FALSE(PCursorIsHidden(m_backend));
}

} // namespace
