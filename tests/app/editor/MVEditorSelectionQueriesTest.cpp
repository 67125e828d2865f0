// The selection's queries (copy availability, notes, the selected pitch),
// selecting all notes of a kind, and deleting a bar range.

#include <gtest/gtest.h>

#include <memory>

#include "app/commands/MVCommand.h"
#include "app/commands/MVConnectionCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "platform/PClock.h"
#include "platform/PRunLoop.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

class MVEditorSelectionQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        m_clock.SetMonotonicTime(1000, 0);
        m_loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&m_clock));
        m_installation = std::make_unique<PRunLoopInstallation>(m_loop.Get());
        m_view = std::make_unique<MVEditorView>(m_main, "");
        m_main.pFocusedView = m_view.get();
        // Two linked staves and a third of its own; a tie from bar 0 to 1.
        Use(mvtest::ScoreBuilder()
                .Part("Guitar", {mvtest::Standard(), mvtest::Standard()})
                .Part("Bass", {mvtest::Standard()})
                .Link(0, 1)
                .Bars(3)
                .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35, 37})
                .Note(0, 0, 0, 1.5f, MVNoteTypeHalf, {39})
                .Note(1, 0, 0, 0.65f, MVNoteTypeQuarter, {39})
                .Rest(2, 0, 0, 0.65f, MVNoteTypeQuarter)
                .Note(0, 1, 0, 0.65f, MVNoteTypeQuarter, {35, 37})
                .Note(1, 2, 0, 0.65f, MVNoteTypeWhole, {28}));
        m_view->DoCommand(MVAddTieExecution(m_view->pScore, Pitch(0, 0, 1, 0)));
        m_view->UpdateScene();
    }
    void TearDown() override
    {
        m_main.pFocusedView = nullptr;
        m_view.reset();
        m_installation.reset();
        m_scratch.Restore();
    }
    void Use(const mvtest::ScoreBuilder& builder)
    {
        delete m_view->pScore;
        m_view->pScore = builder.Build().release();
        m_view->UpdateScene();
    }
    MVNote* Note(unsigned bar, unsigned stave, unsigned index) const
    {
        MVNote* note = m_view->pScore->GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; note && i < index; ++i)
            note = static_cast<MVNote*>(note->next);
        return note;
    }
    MVPitch* Pitch(unsigned bar, unsigned stave, unsigned index, unsigned pitch) const
    {
        MVNote* note = Note(bar, stave, index);
        return note && pitch < note->pitches.GetCount() ? note->pitches[pitch] : nullptr;
    }
    MVNodeLink* TieLink() const { return &Pitch(0, 0, 1, 0)->Marks().tie->links[0]; }
    MVNodeLink* BarLineLink(unsigned bar) const { return &m_view->pScore->bars[bar]->links[MVBar::kLinkEndBarLine]; }

    testsupport::ScratchHome m_scratch{"MVEditorSelectionQueriesTest."};
    PManualClock m_clock;
    PRef<PRunLoop> m_loop;
    std::unique_ptr<PRunLoopInstallation> m_installation;
    MainDialog m_main;
    std::unique_ptr<MVEditorView> m_view;
};

TEST_F(MVEditorSelectionQueries, CanCopy)
{
    ASSERT_TRUE(Pitch(0, 0, 1, 0)->Marks().tie);
    ASSERT_TRUE(m_view->GetLiveNode(TieLink()));
    ASSERT_TRUE(m_view->GetLiveNode(BarLineLink(0)));
    struct Case {
        const char* what;
        std::vector<MVNodeLink*> objects;
        int barStart, barCount, barStave;
        bool copy;
    } cases[] = {
        {"nothing", {}, -1, 0, -1, false},
        {"a pitch", {&Pitch(0, 0, 0, 0)->links[MVPitch::kNoteHeadLink]}, -1, 0, -1, true},
        {"a tie alone", {TieLink()}, -1, 0, -1, false},
        {"a bar line alone", {BarLineLink(0)}, -1, 0, -1, false},
        {"a tie and a bar line", {TieLink(), BarLineLink(0)}, -1, 0, -1, true},
        {"a tie and a pitch", {TieLink(), &Pitch(0, 0, 0, 0)->links[MVPitch::kNoteHeadLink]}, -1, 0, -1, true},
        {"bars on a stave with notes", {}, 0, 2, 2, true},
        {"bars on an empty stave", {}, 0, 1, 2, false},
        {"bars on all staves", {}, 2, 1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->Deselect(false);
        for (MVNodeLink* link : c.objects)
            m_view->Select(link);
        if (c.barStart >= 0)
            m_view->SetBarSelection(static_cast<unsigned>(c.barStart), static_cast<unsigned>(c.barCount),
                                    static_cast<unsigned>(c.barStave));
        EXPECT_EQ(m_view->CanCopy(), c.copy);
    }
}

TEST_F(MVEditorSelectionQueries, AnEmptyOneBarScoreCannotBeCopied)
{
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1));
    m_view->SetBarSelection(0, 1, ~0u);
    EXPECT_FALSE(m_view->CanCopy());
}

TEST_F(MVEditorSelectionQueries, SelectedNotesAndPitch)
{
    m_view->Select(&Pitch(1, 2, 0, 0)->links[MVPitch::kNoteHeadLink]);
    m_view->Select(&Pitch(0, 0, 0, 1)->links[MVPitch::kNoteHeadLink]);
    m_view->Select(&Pitch(0, 0, 0, 0)->links[MVPitch::kNoteHeadLink]);
    LVector<MVBaseNote*> notes;
    ASSERT_TRUE(m_view->GetSelectedNotes(notes, false));
    ASSERT_EQ(notes.GetCount(), 2u) << "one note for its two heads, in score order";
    EXPECT_EQ(notes[0], Note(0, 0, 0));
    EXPECT_EQ(notes[1], Note(1, 2, 0));
    EXPECT_EQ(m_view->GetSelectedPitch(), Pitch(0, 0, 0, 0)) << "the newest entry";

    // The bar range wins over the heads.
    m_view->SetBarSelection(0, 3, 0);
    ASSERT_TRUE(m_view->GetSelectedNotes(notes, true));
    EXPECT_EQ(notes.GetCount(), 4u) << "with the rest";
    ASSERT_TRUE(m_view->GetSelectedNotes(notes, false));
    EXPECT_EQ(notes.GetCount(), 3u);

    // A tie as the newest entry: no selected pitch, heads or not.
    m_view->Select(TieLink());
    EXPECT_EQ(m_view->GetSelectedPitch(), nullptr);
    LVector<MVTie*> ties;
    m_view->GetListSelectedTies(ties);
    EXPECT_EQ(ties.GetCount(), 1u);
    EXPECT_TRUE(m_view->IsAnyPitchInMultiSelection(*Note(0, 0, 0)));
    EXPECT_FALSE(m_view->IsAnyPitchInMultiSelection(*Note(0, 0, 1)));
}

TEST_F(MVEditorSelectionQueries, SelectAllNotesOfAKind)
{
    m_view->SelectAllNotes(*Pitch(0, 0, 0, 0), false);
    EXPECT_EQ(m_view->nSelectionCount, 7u) << "every head of every note, no rest";
    m_view->Deselect(false);
    m_view->SelectAllNotes(*Pitch(0, 0, 0, 0), true);
    EXPECT_EQ(m_view->nSelectionCount, 4u) << "the pitch's stave only";
    m_view->Deselect(false);
    m_view->SelectAllNotes(*Pitch(2, 0, 0, 0), false);
    EXPECT_EQ(m_view->nSelectionCount, 1u) << "a rest selects the rests";
    m_view->SelectAllNotes(*Pitch(2, 0, 0, 0), false);
    EXPECT_EQ(m_view->nSelectionCount, 1u) << "nothing twice";
}

TEST_F(MVEditorSelectionQueries, ClearingABarRangeOnALinkedStaveIsOneClearCellStep)
{
    const std::string before = mvtest::NoteListText(*m_view->pScore);
    m_view->SetBarSelection(0, 2, 0);
    m_view->DeleteSelected();
    EXPECT_FALSE(m_view->HasBarSelection());
    EXPECT_EQ(m_view->pScore->barCount, 3u);
    EXPECT_EQ(mvtest::NoteListText(*m_view->pScore), "1 0 4.0000 48 4.0000\n") << "both linked staves emptied";
    MVCommand* step = m_view->commandStack.GetCurrent();
    ASSERT_TRUE(step);
    EXPECT_STREQ(step->GetName(), "Clear Cell");
    m_view->Undo();
    EXPECT_EQ(mvtest::NoteListText(*m_view->pScore), before);
}

TEST_F(MVEditorSelectionQueries, DeletingBarsOnAllStavesRemovesThemButNeverTheLastOnes)
{
    m_view->SetBarSelection(1, 1, ~0u);
    m_view->DeleteSelected();
    EXPECT_EQ(m_view->pScore->barCount, 2u);
    m_view->SetBarSelection(0, 5, ~0u);
    m_view->DeleteSelected();
    EXPECT_EQ(m_view->pScore->barCount, 2u) << "a score keeps its bars, emptied";
    EXPECT_EQ(mvtest::NoteListText(*m_view->pScore), "");
    m_view->Undo();
    m_view->Undo();
    EXPECT_EQ(m_view->pScore->barCount, 3u);
}

} // namespace
