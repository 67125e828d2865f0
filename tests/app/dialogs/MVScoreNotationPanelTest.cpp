// The notation tab on a real editor view: the tempo typed into the BPM field
// reaches the first bar 700 ms after the last change (manual clock), once,
// and always through the view of the score it was typed for.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/MVScoreSettingsNotation.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVScreenEditorFixture.h"

namespace {

using P = MVScoreNotationPanel;

class MVScoreNotationPanelTest : public mvtest::ScreenEditorFixture<MVEditorView> {
protected:
    // The prefix names this fixture's own test folder or settings scope only through the base
    // class; nothing else in the class depends on it.
    MVScoreNotationPanelTest() : ScreenEditorFixture("MVScoreNotationPanelTest.") {}
    void SetUp() override
    {
        ScreenEditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        UseScore(NotesInBarsZeroAndTwoScore());
        host = std::make_unique<LRecordingWindow>();
        host->CreateCocoaWindow(600, 500, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        host->InitCommon(kLCocoaDialogCenterScreen, true);
        panel = std::make_unique<P>(&m_main, view.get());
        panel->Init(*host, 560, 460);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the panel was initialised on host and holds a pointer to an editor
        // view, so it goes before the window, before other and before the base fixture's teardown.
        panel.reset();
        host.reset();
        other.reset();
        ScreenEditorFixture::TearDown();
    }
    // Moves the manual clock in steps of 50 ms and runs the loop after each one, so a timer that
    // comes due is handled at its own step. A length that is no multiple of 50 is rounded up: 120
    // would take three steps, 150 ms.
    void AdvanceMs(int ms)
    {
        for (int i = 0; i < ms; i += 50) {
            m_clock.Advance(50000);
            m_loop->RunOnce(0);
        }
    }
    // Replaces the whole text and then sends the change command by hand. The command is what
    // starts the delay, so both calls are needed, in this order.
    void TypeBpm(const char* text)
    {
        panel->SetText(P::kBpmId + 1, text);
        panel->Command(P::kCmBpmChanged, 0);
    }
    std::string Bpm()
    {
        char text[32] = {};
        panel->GetText(P::kBpmId + 1, text, sizeof text);
        return text;
    }
    std::string TimeItem(int index)
    {
        char text[64] = {};
        panel->PDLGetText(P::kTimeListId, index, text);
        return text;
    }
    MVBar& First() { return *view->pScore->GetBar(0); }

    std::unique_ptr<LRecordingWindow> host;
    std::unique_ptr<P> panel;
    std::unique_ptr<MVEditorView> other;
};

TEST_F(MVScoreNotationPanelTest, AnOutOfRangeBpmIsClampedWithATipAfterTheDelay)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{"3", "5"}, {"300", "280"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clears the tip left by the case before; otherwise the check for an empty tip at 600 ms
        // would fail for "300".
        panel->HideTip();
        TypeBpm(c.typed);
        AdvanceMs(600);
        EXPECT_STREQ(panel->GetTipText(), "");
        EXPECT_EQ(Bpm(), c.typed);
        // 600 + 200 = 800 ms, past the delay of 700: only now is the text corrected. The corrected
        // value stays in the field, and the bar keeps its 120.
        AdvanceMs(200);
        EXPECT_STREQ(panel->GetTipText(), "Please enter a valid BPM between 5 and 280");
        EXPECT_EQ(Bpm(), c.shown);
        EXPECT_EQ(First().tempo, 120u);
    }
    EXPECT_EQ(view->commandStack.count, 0u);
}

TEST_F(MVScoreNotationPanelTest, TwoEditsWithinTheDelayMakeOneCommandWithTheLastValue)
{
    TypeBpm("90");
    AdvanceMs(400);
    TypeBpm("96");
    // 1000 ms after the first edit but only 600 after the second, so an empty stack here shows
    // that the second edit started the delay again.
    AdvanceMs(600);
    EXPECT_EQ(view->commandStack.count, 0u);
    EXPECT_TRUE(panel->HasPendingCommand());
    AdvanceMs(200);
    // An assertion that stops the test, because the Undo below needs an entry to take back.
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_EQ(First().tempo, 96u);
    EXPECT_FALSE(panel->HasPendingCommand());
    view->Undo();
    EXPECT_EQ(First().tempo, 120u);
}

TEST_F(MVScoreNotationPanelTest, ClosingWithinTheDelayStillApplies)
{
    TypeBpm("100");
    AdvanceMs(100);
    panel->Destroy();
    EXPECT_EQ(First().tempo, 100u);
    EXPECT_EQ(view->commandStack.count, 1u);
}

// Typed key by key, a tempo passes through shorter values ("30" on the way
// to "300", "12" on the way back to "120"); what the field ends on decides,
// also when the panel is closed.
TEST_F(MVScoreNotationPanelTest, AValuePassedWhileTypingIsNeverApplied)
{
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        const char* shown;
    };
    const Case cases[] = {
        {"out of range at the end", {"3", "30", "300"}, "280"},
        {"back to the score's tempo", {"1", "12", "120"}, "120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands still between the keys. "30" and "12" lie within 5 to 280, so either
        // would reach the bar if it were taken up on its way.
        for (const char* keys : c.keys)
            TypeBpm(keys);
        AdvanceMs(800);
        EXPECT_EQ(Bpm(), c.shown);
        EXPECT_FALSE(panel->HasPendingCommand());
        EXPECT_EQ(First().tempo, 120u);
        EXPECT_EQ(view->commandStack.count, 0u);
    }
    // The same keys, ended by Destroy instead of the delay. This comes last because it closes the
    // panel.
    for (const char* keys : {"3", "30", "300"})
        TypeBpm(keys);
    panel->Destroy();
    EXPECT_EQ(First().tempo, 120u);
    EXPECT_EQ(view->commandStack.count, 0u);
}

TEST_F(MVScoreNotationPanelTest, ATempoPendingAtATabSwitchGoesToItsOwnScore)
{
    other = std::make_unique<MVEditorView>(m_main, "");
    // The new view's own score is deleted before the pointer is replaced, and release() hands over
    // the raw pointer, so no unique_ptr deletes the score a second time.
    delete other->pScore;
    other->pScore = NotesInBarsZeroAndTwoScore().release();
    TypeBpm("150");
    AdvanceMs(100);
    panel->SetEditor(other.get());
    panel->UpdateFromScore();
    EXPECT_EQ(First().tempo, 150u);
    EXPECT_EQ(view->commandStack.count, 1u);
    EXPECT_EQ(other->pScore->GetBar(0)->tempo, 120u);
    // Long enough for a timer left over from the typing to fire; it would now put 150 into the
    // other score.
    AdvanceMs(1000);
    EXPECT_EQ(other->commandStack.count, 0u);
    EXPECT_EQ(Bpm(), "120");
    panel->SetEditor(view.get());
}

TEST_F(MVScoreNotationPanelTest, ACustomSignatureTakesItemEightAndIsReplacedThere)
{
    // Counted before any custom signature is listed. The second one must leave base + 1 items, not
    // base + 2.
    const int base = panel->PDLGetCount(P::kTimeListId);
    First().timeSignature = {MVTimeNumbers, 5, 4};
    panel->UpdateFromScore();
    EXPECT_EQ(TimeItem(8), "5/4");
    EXPECT_EQ(panel->PDLGetCurSel(P::kTimeListId), 8);
    EXPECT_EQ(TimeItem(9), "Custom...");
    First().timeSignature = {MVTimeNumbers, 7, 8};
    panel->UpdateFromScore();
    EXPECT_EQ(TimeItem(8), "7/8");
    EXPECT_EQ(panel->PDLGetCount(P::kTimeListId), base + 1);
    // A listed signature selects its own item.
    First().timeSignature = {MVTimeNumbers, 3, 4};
    panel->UpdateFromScore();
    EXPECT_EQ(panel->PDLGetCurSel(P::kTimeListId), 1);
}

TEST_F(MVScoreNotationPanelTest, ChoosingASignatureRunsOneUndoableChange)
{
    panel->PDLSetCurSel(P::kTimeListId, 1);
    // The test selects the item in code, so it also sends the command that a user's choice would
    // send. Item 1 is 3/4.
    panel->Command(P::kCmTimeChanged, 0);
    EXPECT_EQ(First().timeSignature.beats, 3u);
    ASSERT_EQ(view->commandStack.count, 1u);
    view->Undo();
    EXPECT_EQ(First().timeSignature.beats, 4u);
}

} // namespace
