// The selection's queries (copy availability, notes, the selected pitch),
// selecting all notes of a kind, and deleting a bar range.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/commands/MVCommand.h"
#include "app/commands/MVConnectionCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// Fixture with a three-stave score, of which staves 0 and 1 are linked, and a view that is not
// shown through a window here. Tests name notes by bar, stave and index, and select them through
// their node links.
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
        // The main dialog gets a plain pointer to a view that the fixture owns, so TearDown has to
        // clear it before the view goes.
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
        // Index 1 in bar 0 is the half note with the single pitch 39, and bar 1 opens with the
        // same pitch, which gives the tie its two ends.
        m_view->DoCommand(MVAddTieExecution(m_view->pScore, Pitch(0, 0, 1, 0)));
        m_view->UpdateScene();
    }
    void TearDown() override
    {
        // The order matters: first the borrowed pointer, then the view, then the run loop
        // installation, so the view is destroyed while the loop is still installed.
        m_main.pFocusedView = nullptr;
        m_view.reset();
        m_installation.reset();
        m_scratch.Restore();
    }
    void Use(const mvtest::ScoreBuilder& builder)
    {
        // The view holds its score by plain pointer, so the old one is freed here and the new one
        // is released from its unique_ptr into the view. Pointers to notes of the old score are
        // dead after this.
        delete m_view->pScore;
        m_view->pScore = builder.Build().release();
        m_view->UpdateScene();
    }
    MVNote* Note(unsigned bar, unsigned stave, unsigned index) const
    {
        // Walks the linked list of voice 0, in which rests count as entries too. An index past the
        // end gives null.
        MVNote* note = m_view->pScore->GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; note && i < index; ++i)
            note = static_cast<MVNote*>(note->next);
        return note;
    }
    MVPitch* Pitch(unsigned bar, unsigned stave, unsigned index, unsigned pitch) const
    {
        MVNote* note = Note(bar, stave, index);
        // Gives null for a missing note or pitch, but most tests use the result directly, so their
        // indices must match the score built in SetUp. A rest has a pitch entry as well: Pitch(2,
        // 0, 0, 0) is used for the rest in bar 2.
        return note && pitch < note->pitches.GetCount() ? note->pitches[pitch] : nullptr;
    }
    // Valid only while the half note in bar 0 carries its tie, which CanCopy asserts before it
    // relies on it.
    MVNodeLink* TieLink() const { return &Pitch(0, 0, 1, 0)->Marks().tie->links[0]; }
    MVNodeLink* BarLineLink(unsigned bar) const { return &m_view->pScore->bars[bar]->links[MVBar::kLinkEndBarLine]; }

    testsupport::ScratchHome m_scratch{"MVEditorSelectionQueriesTest."};
    // Declared before the loop, which keeps its address, so the clock is destroyed after the
    // fixture's reference to the loop.
    PManualClock m_clock;
    PRef<PRunLoop> m_loop;
    std::unique_ptr<PRunLoopInstallation> m_installation;
    // Declared before the view that is constructed on it, so it also outlives that view.
    MainDialog m_main;
    std::unique_ptr<MVEditorView> m_view;
};

TEST_F(MVEditorSelectionQueries, CanCopy)
{
    ASSERT_TRUE(Pitch(0, 0, 1, 0)->Marks().tie);
    // Selecting a link without a live node does nothing. Without these checks the rows for a lone
    // tie and a lone bar line would expect false and pass with nothing selected.
    ASSERT_TRUE(m_view->GetLiveNode(TieLink()));
    ASSERT_TRUE(m_view->GetLiveNode(BarLineLink(0)));
    struct Case {
        const char* what;
        std::vector<MVNodeLink*> objects;
        // On stave 2 the only note is in bar 1. Two bars from bar 0 include it and can be copied,
        // while bar 0 alone cannot. On all staves even bar 2, which holds just a rest, can be
        // copied.
        int barStart, barCount, barStave;
        // A tie or a bar line alone answers false, yet the two together answer true, so what
        // counts is not merely whether a note head is among the objects.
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
        // Clears the objects and the bar range of the case before.
        m_view->Deselect(false);
        for (MVNodeLink* link : c.objects)
            m_view->Select(link);
        // A start of -1 leaves the range unset. A stave of -1 becomes the largest unsigned value
        // in the cast, the same as the ~0u used elsewhere for all staves.
        if (c.barStart >= 0)
            m_view->SetBarSelection(static_cast<unsigned>(c.barStart), static_cast<unsigned>(c.barCount),
                                    static_cast<unsigned>(c.barStave));
        EXPECT_EQ(m_view->CanCopy(), c.copy);
    }
}

TEST_F(MVEditorSelectionQueries, AnEmptyOneBarScoreCannotBeCopied)
{
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1));
    // ~0u selects all staves of the only bar, so the range covers the whole score and still holds
    // nothing to copy.
    m_view->SetBarSelection(0, 1, ~0u);
    EXPECT_FALSE(m_view->CanCopy());
}

TEST_F(MVEditorSelectionQueries, SelectedNotesAndPitch)
{
    // Selected against score order, with the bass note of bar 1 first, so the sorted result below
    // cannot come from the order of selection.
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
    // This note has only its tie selected, and a tie does not count as one of its pitches.
    EXPECT_FALSE(m_view->IsAnyPitchInMultiSelection(*Note(0, 0, 1)));
}

TEST_F(MVEditorSelectionQueries, SelectAllNotesOfAKind)
{
    m_view->SelectAllNotes(*Pitch(0, 0, 0, 0), false);
    // Stave 0 has 2 + 1 + 1 heads, stave 1 has 2 and stave 2 has 1, which makes 7.
    EXPECT_EQ(m_view->nSelectionCount, 7u) << "every head of every note, no rest";
    m_view->Deselect(false);
    m_view->SelectAllNotes(*Pitch(0, 0, 0, 0), true);
    // The link between staves 0 and 1 does not widen the choice: only the 4 heads of stave 0 are
    // taken.
    EXPECT_EQ(m_view->nSelectionCount, 4u) << "the pitch's stave only";
    m_view->Deselect(false);
    m_view->SelectAllNotes(*Pitch(2, 0, 0, 0), false);
    EXPECT_EQ(m_view->nSelectionCount, 1u) << "a rest selects the rests";
    m_view->SelectAllNotes(*Pitch(2, 0, 0, 0), false);
    EXPECT_EQ(m_view->nSelectionCount, 1u) << "nothing twice";
}

TEST_F(MVEditorSelectionQueries, SelectAllMarksAndLyricsOfAKind)
{
    MVScore& score = *m_view->pScore;
    // The helpers take bar first and then stave, and return the mark so that it can serve as the
    // pattern for a selection call.
    auto dynamics = [&](unsigned bar, unsigned stave) {
        MVDynamics* d = MVScore::CreateDynamics(MVDynamicsP);
        d->binding.x = 1.0f;
        d->binding.y = 2.0f;
        score.MoveDynamics(d, score.GetCell(bar, stave), 0);
        return d;
    };
    auto chord = [&](unsigned bar, unsigned stave) {
        MVChordInfo info;
        MVChord* c = score.CreateChord(info);
        c->binding.x = 1.0f;
        c->binding.y = -1.0f;
        score.MoveChord(c, score.GetCell(bar, stave), 0);
        return c;
    };
    auto text = [&](unsigned bar, unsigned stave) {
        MVCellText* t = MVScore::CreateCellText();
        t->text = "dolce";
        t->binding.x = 1.0f;
        t->binding.y = -1.5f;
        score.AttachCellText(t, score.GetCell(bar, stave));
        return t;
    };
    // A lyric belongs to a note instead of a cell, so its stave is the stave of that note.
    auto lyric = [&](MVNote* note, const char* syllable) {
        MVLyric* l = score.CreateLyric(1);
        l->binding.note = note;
        l->text = syllable;
        score.AttachLyric(l, nullptr);
        return l;
    };
    // Marks kept in a variable are the patterns for the calls below; the others are there just to
    // be counted. Dynamics are on stave 0 twice and on the bass stave once, hence 3, 2 and 1.
    MVDynamics* d0 = dynamics(0, 0);
    dynamics(1, 0);
    MVDynamics* d2 = dynamics(1, 2);
    MVChord* c0 = chord(0, 0);
    MVChord* c2 = chord(2, 2);
    MVCellText* t0 = text(0, 0);
    // Bar 0 on stave 2, while the next one is bar 2 on stave 0. The first stave therefore has two
    // texts, counting t0.
    text(0, 2);
    text(2, 0);
    MVLyric* l0 = lyric(Note(0, 0, 0), "la");
    lyric(Note(0, 0, 1), "di");
    MVLyric* l2 = lyric(Note(1, 2, 0), "da");
    lyric(Note(1, 0, 0), ""); // an empty lyric is not drawn, so not selected
    // The new marks have to be in the scene before they can be selected, since selection works on
    // live nodes.
    score.CommitChange();
    m_view->UpdateScene();
    ASSERT_TRUE(m_view->GetLiveNode(&c0->link)) << "a chord symbol without a name still has its node";

    struct Case {
        const char* what;
        // Held as a callable because each case runs it twice, the second time over its own result.
        std::function<void()> select;
        unsigned count;
    } cases[] = {
        {"dynamics, every stave", [&] { m_view->SelectAllDynamics(*d0, false); }, 3},
        {"dynamics, the first stave", [&] { m_view->SelectAllDynamics(*d0, true); }, 2},
        {"dynamics, the bass stave", [&] { m_view->SelectAllDynamics(*d2, true); }, 1},
        {"chords, every stave", [&] { m_view->SelectAllChords(*c0, false); }, 2},
        {"chords, the bass stave", [&] { m_view->SelectAllChords(*c2, true); }, 1},
        {"cell texts, every stave", [&] { m_view->SelectAllCellText(*t0, false); }, 3},
        {"cell texts, the first stave", [&] { m_view->SelectAllCellText(*t0, true); }, 2},
        {"lyrics, every stave", [&] { m_view->SelectAllLyrics(*l0, false); }, 3},
        {"lyrics, the bass stave", [&] { m_view->SelectAllLyrics(*l2, true); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->Deselect(false);
        c.select();
        EXPECT_EQ(m_view->nSelectionCount, c.count);
        // The count is kept apart from the list, so both are compared.
        EXPECT_EQ(m_view->lstSelection.GetCount(), c.count);
        c.select();
        EXPECT_EQ(m_view->lstSelection.GetCount(), c.count) << "nothing twice";
    }

    // The selected mark under the pointer shows its focus, not its
    // selection: it is still not taken twice, and shows selected again.
    m_view->Deselect(false);
    m_view->Select(&d0->link);
    MVPickable* node = m_view->GetLiveNode(&d0->link);
    ASSERT_TRUE(node);
    // Sets by hand what pointing at the node would do: the state on the node and the matching
    // focus link. The node alone then no longer tells that its mark is in the selection.
    node->SetState(kMVPickableStateFocused);
    m_view->pFocusLink = &d0->link;
    m_view->SelectAllDynamics(*d0, false);
    EXPECT_EQ(m_view->lstSelection.GetCount(), 3u);
    EXPECT_EQ(node->GetState(), kMVPickableStateSelected);
    m_view->pFocusLink = nullptr;

    // A detached mark has no stave to keep to.
    m_view->Deselect(false);
    // Never attached to the score, so the test owns it and frees it.
    std::unique_ptr<MVDynamics> loose(MVScore::CreateDynamics(MVDynamicsF));
    m_view->SelectAllDynamics(*loose, true);
    EXPECT_EQ(m_view->nSelectionCount, 0u);
    // Without the stave limit the pattern's place is not needed, and the three dynamics in the
    // score are taken.
    m_view->SelectAllDynamics(*loose, false);
    EXPECT_EQ(m_view->nSelectionCount, 3u);
}

TEST_F(MVEditorSelectionQueries, ClearingABarRangeOnALinkedStaveIsOneClearCellStep)
{
    const std::string before = mvtest::NoteListText(*m_view->pScore);
    m_view->SetBarSelection(0, 2, 0);
    m_view->DeleteSelected();
    EXPECT_FALSE(m_view->HasBarSelection());
    // A range on a single stave empties cells but keeps the bars, because the other staves still
    // need them.
    EXPECT_EQ(m_view->pScore->barCount, 3u);
    // The one line left is the bass's whole note in bar 1, the only note outside the linked
    // staves.
    EXPECT_EQ(mvtest::NoteListText(*m_view->pScore), "1 0 4.0000 48 4.0000\n") << "both linked staves emptied";
    MVCommand* step = m_view->commandStack.GetCurrent();
    ASSERT_TRUE(step);
    EXPECT_STREQ(step->GetName(), "Clear Cell");
    // A single undo has to bring back the notes of both staves, so they must have been cleared in
    // the same step.
    m_view->Undo();
    EXPECT_EQ(mvtest::NoteListText(*m_view->pScore), before);
}

TEST_F(MVEditorSelectionQueries, DeletingBarsOnAllStavesRemovesThemButNeverTheLastOnes)
{
    m_view->SetBarSelection(1, 1, ~0u);
    m_view->DeleteSelected();
    EXPECT_EQ(m_view->pScore->barCount, 2u);
    // The count of 5 reaches past the two bars that remain, so the range covers the whole score
    // and the bars are emptied instead of removed.
    m_view->SetBarSelection(0, 5, ~0u);
    m_view->DeleteSelected();
    EXPECT_EQ(m_view->pScore->barCount, 2u) << "a score keeps its bars, emptied";
    EXPECT_EQ(mvtest::NoteListText(*m_view->pScore), "");
    // The first undo refills the emptied bars and the second puts the removed bar back.
    m_view->Undo();
    m_view->Undo();
    EXPECT_EQ(m_view->pScore->barCount, 3u);
}

} // namespace
