/*
 * Checks the defaults an operation inherits from its base class, the numbers behind a set of
 * operation types, and how an editor view drives an operation from start to deletion. The driving
 * tests hand an operation to the view, initialise and start it, and let the view act on the state
 * that Start returned. Operations that write to a shared log make the order of calls visible,
 * deletion included, so one vector comparison covers both sequence and ownership. A main dialog
 * that records tool changes shows when the view falls back to the selection tool.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/tools/MVOperation.h"
#include "tests/support/ScratchHome.h"

namespace {

// Keeps only the type: everything else is the base's.
class PlainOperation : public MVOperation {
public:
    int GetOperationType() override { return kMVOperationPan; }
};

// The state passed in is what Start returns, so a test picks the path the view takes. The log is
// held by reference and has to outlive the operation, whose destructor still writes to it.
class LoggingOperation : public MVOperation {
public:
    LoggingOperation(std::vector<std::string>& log, std::string name, MVOperationState start)
        : m_log(log), m_name(std::move(name)), m_start(start)
    {
    }
    ~LoggingOperation() override { m_log.push_back(m_name + " deleted"); }
    int GetOperationType() override { return kMVOperationMovePitch; }
    void Init(MVToolHost* view) override
    {
        m_log.push_back(m_name + " init");
        // The base still has to run here, since it is what sets pView.
        MVOperation::Init(view);
    }
    MVOperationState Start() override
    {
        m_log.push_back(m_name + " start");
        return m_start;
    }
    void Cancel() override { m_log.push_back(m_name + " cancel"); }
    void Finish() override { m_log.push_back(m_name + " finish"); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    MVOperationState m_start;
};

class CountingCancel : public PlainOperation {
public:
    void Cancel() override { ++cancels; }
    int cancels = 0;
};

class ToolMainDialog : public MainDialog {
public:
    void SetTool(MVToolID tool, long extra) override
    {
        // Recorded first, then forwarded, so the real tool change still happens and nToolID can be
        // checked as well.
        tools.push_back(tool);
        MainDialog::SetTool(tool, extra);
    }
    std::vector<MVToolID> tools;
};

class MVOperationDriving : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        m_view = std::make_unique<MVEditorView>(m_main, "");
        m_main.pFocusedView = m_view.get();
    }
    void TearDown() override
    {
        // The view goes before the folders are restored, and before the members are destroyed:
        // m_log is declared last and so dies first, while an operation still running in the view
        // logs its own deletion.
        m_view.reset();
        m_scratch.Restore();
    }
    // The view deletes the operation, so it must come from new, and the caller's pointer may
    // already be dangling on return.
    void Run(MVOperation* operation)
    {
        m_view->pOperation = operation;
        operation->Init(m_view.get());
        m_view->CheckOperation(operation->Start());
    }

    testsupport::ScratchHome m_scratch{"MVOperationTest."};
    ToolMainDialog m_main;
    std::unique_ptr<MVEditorView> m_view;
    std::vector<std::string> m_log;
};

TEST(MVOperation, BaseBehaviour)
{
    PlainOperation op;
    EXPECT_EQ(op.pView, nullptr);
    EXPECT_TRUE(op.IsResumable());
    EXPECT_TRUE(op.EvScoreAction());
    EXPECT_FALSE(op.IsCapturingKeys());
    EXPECT_FALSE(op.ChangeCursor());
    EXPECT_EQ(op.Start(), MVOperationContinue);
    EXPECT_EQ(op.EvMouseMove(), MVOperationContinue);
    EXPECT_EQ(op.HandleCommand(31, 1, 2), MVOperationContinue);

    // The base takes every left click, and no key or text.
    bool handled = false;
    EXPECT_EQ(op.EvLButtonDown(handled), MVOperationContinue);
    EXPECT_TRUE(handled);
    // Preset to the opposite of the expected value, so a base that left the flag alone would fail.
    handled = true;
    EXPECT_EQ(op.EvKeyDown(LKey(0x7B000000u), handled), MVOperationContinue);
    EXPECT_FALSE(handled);
    handled = true;
    EXPECT_EQ(op.EvChar("a", handled), MVOperationContinue);
    EXPECT_FALSE(handled);
}

TEST(MVOperation, DeferCancelsUnlessOverridden)
{
    CountingCancel op;
    // Neither test class overrides Defer, so the count can only come from the base calling the
    // virtual Cancel.
    op.Defer();
    EXPECT_EQ(op.cancels, 1);
}

TEST(MVOperation, TypeValuesAreStable)
{
    // The samples run from 0 to 74, so a type inserted among them that pushed the later ones up
    // fails at least the last check.
    EXPECT_EQ(kMVOperationInsertPitch, 0);
    EXPECT_EQ(kMVOperationEditLyricText, 13);
    EXPECT_EQ(kMVOperationMoveLyric, 15);
    EXPECT_EQ(kMVOperationChangeCellProperty, 40);
    EXPECT_EQ(kMVOperationDeleteSimileMark, 42);
    EXPECT_EQ(kMVOperationCreateGlissando, 52);
    EXPECT_EQ(kMVOperationDeleteGlissando, 54);
    EXPECT_EQ(kMVOperationDeleteDots, 63);
    EXPECT_EQ(kMVOperationMoveMultiplePitch, 67);
    EXPECT_EQ(kMVOperationDeleteTie, 74);
}

TEST_F(MVOperationDriving, InitStoresTheView)
{
    // On the stack is fine here: the operation is never put in pOperation, so the view does not
    // delete it.
    PlainOperation op;
    op.Init(m_view.get());
    EXPECT_EQ(op.pView, m_view.get());
}

TEST_F(MVOperationDriving, FinishedAtStartIsDeletedAndTheSelectionToolComesBack)
{
    m_view->nToolID = 12;
    Run(new LoggingOperation(m_log, "a", MVOperationFinished));
    EXPECT_EQ((std::vector<std::string>{"a init", "a start", "a finish", "a deleted"}), m_log);
    EXPECT_EQ(m_view->pOperation, nullptr);
    EXPECT_EQ(m_main.tools, std::vector<MVToolID>{kMVToolSelection});
    EXPECT_EQ(m_view->nToolID, kMVToolSelection);
}

TEST_F(MVOperationDriving, AFinishedOperationResumesTheDeferredOne)
{
    auto* deferred = new LoggingOperation(m_log, "d", MVOperationContinue);
    m_view->pDeferredOperation = deferred;
    m_view->bVoiceOverride = true;
    Run(new LoggingOperation(m_log, "a", MVOperationFinished));
    // The deferred operation is initialised and started only after the finished one is deleted.
    // With an operation to go back to, no tool change is asked for.
    EXPECT_EQ((std::vector<std::string>{"a init", "a start", "a finish", "a deleted", "d init", "d start"}), m_log);
    EXPECT_EQ(m_view->pOperation, deferred);
    EXPECT_EQ(m_view->pDeferredOperation, nullptr);
    EXPECT_FALSE(m_view->bVoiceOverride);
    EXPECT_TRUE(m_main.tools.empty());
}

TEST_F(MVOperationDriving, ACancelledOperationTakesTheDeferredOneWithIt)
{
    m_view->pDeferredOperation = new LoggingOperation(m_log, "d", MVOperationContinue);
    Run(new LoggingOperation(m_log, "a", MVOperationCancelled));
    // The deferred operation is deleted without a cancel or finish of its own, and never started.
    EXPECT_EQ((std::vector<std::string>{"a init", "a start", "a cancel", "a deleted", "d deleted"}), m_log);
    EXPECT_EQ(m_view->pOperation, nullptr);
    EXPECT_EQ(m_view->pDeferredOperation, nullptr);
}

TEST_F(MVOperationDriving, ARunningOperationGoesWithTheView)
{
    Run(new LoggingOperation(m_log, "a", MVOperationContinue));
    // Destroying the view cancels the running operation before deleting it. The reset in TearDown
    // then finds a null pointer and does nothing.
    m_view.reset();
    EXPECT_EQ((std::vector<std::string>{"a init", "a start", "a cancel", "a deleted"}), m_log);
}

} // namespace
