// The main window's Delete: the Delete keys send it through the key map,
// and it deletes the selection, or tells that there is nothing to delete.

#include <gtest/gtest.h>

#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "mac/windows/LKey.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// The alert that asks for a score is noted instead of run.
class DeleteMain : public MainDialog {
public:
    void ShowDialogOpenScore(const char* tool) override { askedForScore = tool ? tool : ""; }
    std::string askedForScore;
};

class MVMainDialogDeleteTest : public mvtest::HeadlessMainDialog<DeleteMain> {
protected:
    MVMainDialogDeleteTest() : HeadlessMainDialog("MVMainDialogDeleteTest.") {}
    MVEditorView& Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = mvtest::ScoreBuilder()
                             .Part("Voice", {mvtest::Standard()})
                             .Bars(2)
                             .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                             .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                             .Build()
                             .release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        Drain();
        return w->view;
    }
    static unsigned Notes(MVEditorView& view)
    {
        unsigned n = 0;
        for (MVNote* note = view.pScore->GetCell(0, 0)->voices[0].notes.GetHead(); note;
             note = static_cast<MVNote*>(note->next))
            n += note->IsRest() ? 0 : 1;
        return n;
    }
    static MVNodeLink* Head(MVEditorView& view)
    {
        MVNote* note = view.pScore->GetCell(0, 0)->voices[0].notes.GetHead();
        return note && note->pitches.GetCount() ? &note->pitches[0]->links[MVPitch::kNoteHeadLink] : nullptr;
    }
};

TEST_F(MVMainDialogDeleteTest, EachDeleteKeyDeletesTheSelectedNoteAsOneUndoStep)
{
    MVEditorView& view = Open();
    // Backspace (the table's Delete), the forward delete of a PC keyboard's
    // Delete key, and Ctrl+Backspace, the table's own row.
    for (unsigned key : {LKeyValueOfCode(kLKeyCodeDelete), LKeyValueOfCode(kLKeyCodeForwardDelete),
                         LKeyValueOfCode(kLKeyCodeDelete, kLKeyCommand)}) {
        ASSERT_EQ(Notes(view), 2u);
        view.Select(Head(view));
        ASSERT_EQ(view.nSelectionCount, 1u);
        EXPECT_TRUE(main->EvKeyDown(LKey(key))) << std::hex << key;
        EXPECT_EQ(Notes(view), 1u) << std::hex << key;
        view.Undo();
    }
    EXPECT_EQ(Notes(view), 2u);
}

TEST_F(MVMainDialogDeleteTest, NothingToDeleteIsToldAndDeletesNothing)
{
    // Without a score.
    main->Command(1017, 0);
    EXPECT_EQ(main->askedForScore, "Delete");
    MVEditorView& view = Open();
    // The tip belongs to the Edit tab.
    main->SetTabToolBarCurSel(2);
    // Nothing selected.
    main->szEditButtonTip[0] = 0;
    main->Command(1017, 0);
    EXPECT_STREQ(main->szEditButtonTip, "There is nothing to delete.");
    EXPECT_EQ(Notes(view), 2u);
    EXPECT_EQ(view.commandStack.count, 0u);
    // The score's end bar line: it stays, the note selected with it too.
    view.Select(Head(view));
    view.Select(&view.pScore->bars[view.pScore->barCount - 1]->links[MVBar::kLinkEndBarLine]);
    ASSERT_TRUE(view.IsEndBarlineSelected());
    main->szEditButtonTip[0] = 0;
    main->Command(1017, 0);
    EXPECT_STREQ(main->szEditButtonTip, "There is nothing to delete.");
    EXPECT_EQ(Notes(view), 2u);
}

} // namespace
