// The drum kit window run from the editor's command, on the real presenter:
// one undo step, and undo gives the score back as it was.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/dialogs/MVDrumKitDialog.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVPart.h"
#include "platform/PApplication.h"
#include "platform/PBackend.h"
#include "platform/PWindow.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVNoteMarkDump.h"

namespace {

class FunctionTask : public PRunLoopTask {
public:
    explicit FunctionTask(std::function<void()> f) : m_f(std::move(f)) {}
    void Run() override { m_f(); }

private:
    std::function<void()> m_f;
};

std::function<void(MVDrumKitDialog&)> gAct;
bool gActed = false;

void ActOnNextModal()
{
    gActed = false;
    PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new FunctionTask([] {
        PWindow* window = PApplication::Get().GetModalWindow();
        auto* dialog =
            window ? dynamic_cast<MVDrumKitDialog*>(LMacWindow::GetThisProperty(window->GetContentView())) : nullptr;
        if (!dialog)
            return;
        gActed = true;
        if (gAct)
            gAct(*dialog);
        if (dialog->IsWindowValid() && !dialog->IsClosing())
            dialog->Close(kCmCancel);
    }));
    PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
}

// The program's windows, the map's name answered.
class NamingPresenter : public MVScoreDialogsPresenter {
public:
    bool RequestName(MVRequestName& request) override
    {
        asked = request.title;
        std::snprintf(request.name, sizeof request.name, "%s", "Brushes");
        return true;
    }
    std::string asked;
};

class MVDrumKitDialogCommand : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVDrumKitDialogCommand() : EditorFixture("MVDrumKitDialogCommandTest.") {}
    void SetUp() override
    {
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {{PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 875), 1}};
        m_backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 1, &m_clock));
        m_backendInstall = std::make_unique<PBackendInstallation>(m_backend.Get());
        EditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        view->pPresenter = &presenter;
    }
    void TearDown() override
    {
        gAct = nullptr;
        view->pPresenter = nullptr;
        EditorFixture::TearDown();
        m_backendInstall.reset();
        m_backend.Reset();
        PApplication::Get().Reset();
    }
    std::string Dump()
    {
        mvtest::ObjectIds ids;
        return mvtest::DumpScoreWithMarks(*view->pScore, ids);
    }
    MVScore& S() { return *view->pScore; }

    PRef<PBackend> m_backend;
    std::unique_ptr<PBackendInstallation> m_backendInstall;
    NamingPresenter presenter;
};

TEST_F(MVDrumKitDialogCommand, AnEditIsOneUndoStepAndCancelChangesNothing)
{
    UseScore(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build());
    const std::string before = Dump();
    auto choose = [&] {
        view->pContextItem = S().GetCell(0, 0);
        view->nContextItemKind = 2;
        view->PaintControlCommand(223, 0);
    };

    gAct = nullptr;
    ActOnNextModal();
    choose();
    EXPECT_TRUE(gActed);
    EXPECT_EQ(view->commandStack.count, 0u);

    gAct = [](MVDrumKitDialog& d) {
        d.LVSetCurSel(MVDrumKitDialog::kListId, d.LVFindItemData(MVDrumKitDialog::kListId, 38));
        d.Command(MVDrumKitDialog::kCmSelection, 0);
        d.PDLSetCurSel(MVDrumKitDialog::kNoteHeadId, 2);
        d.Command(MVDrumKitDialog::kCmNoteHead, 0);
        d.GetButton(kCmOk)->PerformClick();
    };
    ActOnNextModal();
    choose();
    EXPECT_TRUE(gActed);
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Edit and apply drum kit map");
    EXPECT_EQ(presenter.asked, "Input Drum Kit Map Name");
    const MVDrumKitMap& made = S().GetStave(0)->GetDrumKitMap(S());
    EXPECT_STREQ(made.name, "Brushes");
    EXPECT_EQ(made.instruments[38].noteheadGroup, 2);
    EXPECT_NE(Dump(), before);
    view->Undo();
    EXPECT_EQ(Dump(), before);
}

} // namespace
