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
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PWindow.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/MVScreenEditorFixture.h"
#include "tests/support/MVNoteMarkDump.h"

namespace {

// Holds the steps for the next drum kit window. Post comes before the command, because the command
// doesn't return until that window has closed.
mvtest::NextModal<MVDrumKitDialog> gModal;

// The program's windows, the map's name answered.
class NamingPresenter : public MVScoreDialogsPresenter {
public:
    bool RequestName(MVRequestName& request) override
    {
        // Keeps the title so the test can tell that a name was asked for, then accepts with a
        // fixed name and no second window.
        asked = request.title;
        std::snprintf(request.name, sizeof request.name, "%s", "Brushes");
        return true;
    }
    std::string asked;
};

class MVDrumKitDialogCommand : public mvtest::ScreenEditorFixture<MVEditorView> {
protected:
    MVDrumKitDialogCommand() : ScreenEditorFixture("MVDrumKitDialogCommandTest.") {}
    void SetUp() override
    {
        ScreenEditorFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code would go on to use a view that may not exist.
        if (HasFatalFailure())
            return;
        view->pPresenter = &presenter;
    }
    void TearDown() override
    {
        gModal.act = nullptr;
        // The presenter belongs to this fixture, so the view lets go of it before the base takes
        // the view down.
        view->pPresenter = nullptr;
        ScreenEditorFixture::TearDown();
    }
    std::string Dump()
    {
        // The ids start afresh for each dump, so two dumps of equal scores give equal text.
        mvtest::ObjectIds ids;
        return mvtest::DumpScoreWithMarks(*view->pScore, ids);
    }
    MVScore& S() { return *view->pScore; }

    NamingPresenter presenter;
};

TEST_F(MVDrumKitDialogCommand, AnEditIsOneUndoStepAndCancelChangesNothing)
{
    UseScore(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build());
    const std::string before = Dump();
    auto choose = [&] {
        // Names the stave's first cell as the context item, then sends the command that acts on
        // it.
        view->pContextItem = S().GetCell(0, 0);
        view->nContextItemKind = 2;
        view->PaintControlCommand(223, 0);
    };

    // With no steps the window is cancelled, which must leave the undo stack empty.
    gModal.act = nullptr;
    gModal.Post();
    choose();
    EXPECT_TRUE(gModal.acted);
    EXPECT_EQ(view->commandStack.count, 0u);

    gModal.act = [](MVDrumKitDialog& d) {
        // Looks the row up by its key, 38, and not by its place in the list.
        d.LVSetCurSel(MVDrumKitDialog::kListId, d.LVFindItemData(MVDrumKitDialog::kListId, 38));
        d.Command(MVDrumKitDialog::kCmSelection, 0);
        d.PDLSetCurSel(MVDrumKitDialog::kNoteHeadId, 2);
        d.Command(MVDrumKitDialog::kCmNoteHead, 0);
        d.GetButton(kCmOk)->PerformClick();
    };
    gModal.Post();
    choose();
    EXPECT_TRUE(gModal.acted);
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Edit and apply drum kit map");
    EXPECT_EQ(presenter.asked, "Input Drum Kit Map Name");
    const MVDrumKitMap& made = S().GetStave(0)->GetDrumKitMap(S());
    EXPECT_STREQ(made.name, "Brushes");
    EXPECT_EQ(made.instruments[38].noteheadGroup, 2);
    // Shows that the dump notices the edit; without this, equality after the undo would prove
    // nothing.
    EXPECT_NE(Dump(), before);
    view->Undo();
    EXPECT_EQ(Dump(), before);
}

} // namespace
