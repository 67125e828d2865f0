// Deleting one object through its node: the undo label, what goes, the
// linked staves' copies in the same step, and undo bringing the score back
// as it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/commands/MVCommand.h"
#include "app/commands/MVBarExchangeCommands.h"
#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVTextCommands.h"
#include "app/editor/MVNodeEvents.h"
#include "app/model/MVTuplet.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"
#include "app/tools/MVDeleteOperations.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVScoreDump.h"

namespace {

using mvtest::ScoreBuilder;
using mvtest::Standard;

// The helpers look everything up afresh through the view's current score, by bar, stave and note
// counted from 0. Nothing is cached, so they stay right after Fresh has put in another score or an
// undo has changed the notes.
class MVDeleteOperations : public mvtest::EditorFixture<mvtest::RecordingView> {
protected:
    MVDeleteOperations() : EditorFixture("delete-ops") {}

    // Staves 0 and 1 linked with the same notes; stave 2 on its own. Two
    // bars a system.
    void Fresh()
    {
        // The running operation and the undo steps refer to the score about to be replaced, so
        // both go before UseScore brings in the new one.
        view->CancelOperation();
        view->commandStack.Reset();
        ScoreBuilder b;
        b.Part("Guitar", {Standard(), Standard()}).Link(0, 1).Part("Flute", {Standard()}).Bars(4).Systems(2);
        // Each stave gets two one-pitch notes in bar 0 and one in bar 1. Sounding therefore starts
        // at 2 for bar 0, and deleting one pitch there leaves 1.
        for (unsigned s = 0; s < 3; ++s)
            b.Note(0, s, 0, 0.5f, MVNoteTypeQuarter, {35})
                .Note(0, s, 0, 1.5f, MVNoteTypeQuarter, {37})
                .Note(1, s, 0, 0.5f, MVNoteTypeQuarter, {36});
        UseScore(b.Build());
    }
    MVScore& Score() { return *view->pScore; }
    MVNote* N(unsigned bar, unsigned stave, unsigned i)
    {
        // Walks the voice's list in order, rests included, and gives null when it holds i notes or
        // fewer. P does not check for that, so it may only be asked for a note that exists and has
        // a pitch.
        MVNote* n = Score().GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned k = 0; n && k < i; ++k)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    // Notes of voice 0 that sound.
    unsigned Sounding(unsigned bar, unsigned stave)
    {
        unsigned count = 0;
        // Adds 1 for a note that has a pitch and is not a rest. A deleted pitch thus lowers the
        // count whether its note leaves the voice, stays without pitches or becomes a rest.
        for (MVNote* n = Score().GetCell(bar, stave)->voices[0].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
            count += n->pitches.GetCount() != 0 && !n->IsRest();
        return count;
    }
    MVPitch* P(unsigned bar, unsigned stave, unsigned i) { return N(bar, stave, i)->pitches[0]; }
    void Show()
    {
        // The tests change the model directly, so the layout is marked stale before the commit and
        // the scene is brought up to date after it. Cases such as the slur and the tuplet read
        // their links only after this call.
        Score().bLayoutDirty = true;
        Score().CommitChange();
        view->UpdateScene();
    }
    std::string Newest() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        // An empty stack gives an empty name, so a label check fails cleanly instead of reading
        // through null.
        return c ? c->GetName() : "";
    }
    // The object's node hands out its delete operation, which the view
    // runs; false when there was no node or no operation.
    bool Delete(MVNodeLink* link)
    {
        MVPickable* node = view->GetLiveNode(link);
        if (!node)
            return false;
        MVOperation* op = MVNodeDeleteOperation(*node);
        if (!op)
            return false;
        // Whatever operation is still running ends before the new one starts. The view has the
        // operation from StartOperation on, so it is not deleted here, unlike in the tests that
        // never hand theirs over.
        view->CancelOperation();
        view->StartOperation(op);
        // A delete does its whole work when started and waits for no mouse event. An operation
        // still held by the view means it did not finish.
        return view->pOperation == nullptr;
    }
};

// Each case runs on a new score: make adds the object, the score is dumped, the object is deleted
// through its node, and one undo must give the same dump again.
TEST_F(MVDeleteOperations, EachClassDeletesItsObjectInOneUndoableStep)
{
    struct Case {
        const char* name;
        // Makes the object and gives its node's link.
        std::function<MVNodeLink*()> make;
        const char* label;
        // Holds once the object (and its linked copies) went.
        std::function<bool()> gone;
        unsigned steps; // undo steps the delete made
    };
    MVSlur* slur = nullptr;
    // The lambdas capture by reference and find their notes only when called. That is why the
    // table can be built before Fresh has made the score they work on.
    const std::vector<Case> cases = {
        {"unlinked pitch", [&] { return &P(0, 2, 0)->links[MVPitch::kNoteHeadLink]; }, "Delete Pitch",
         [&] { return Sounding(0, 2) == 1 && Sounding(0, 0) == 2; }, 1},
        {"linked pitch", [&] { return &P(0, 0, 0)->links[MVPitch::kNoteHeadLink]; }, "Delete Pitch",
         [&] { return Sounding(0, 0) == 1 && Sounding(0, 1) == 1 && Sounding(0, 2) == 2; }, 1},
        {"accidental",
         [&] {
             // Deleting an accidental is an edit of the pitch, setting it to none, so the step
             // carries the label of setting one and the pitch itself stays.
             view->SetLinkedAccidental(*P(0, 2, 1), MVAccidentalSharp);
             Show();
             return &P(0, 2, 1)->links[MVPitch::kAccidentalLink];
         },
         "Set Accidental", [&] { return P(0, 2, 1)->accidental == MVAccidentalNone; }, 1},
        {"dots on a linked note",
         [&] {
             view->SetLinkedDot(*N(0, 0, 0), 1);
             Show();
             return &N(0, 0, 0)->links[MVBaseNote::kDotsLink];
         },
         // The linked edit names its own group.
         "Set Duration", [&] { return N(0, 0, 0)->dots == 0 && N(0, 1, 0)->dots == 0; }, 1},
        {"dots on an unlinked note",
         [&] {
             // Without a linked stave the dot command's own label shows, "Set Dots", where the
             // linked case above has "Set Duration". The result is the same, dots back at 0.
             view->SetLinkedDot(*N(0, 2, 0), 1);
             Show();
             return &N(0, 2, 0)->links[MVBaseNote::kDotsLink];
         },
         "Set Dots", [&] { return N(0, 2, 0)->dots == 0; }, 1},
        {"linked slur",
         [&] {
             // The slur is attached to stave 0 alone, then SetLinkedSlur brings stave 1 in line,
             // so the delete has a copy to find.
             slur = mvtest::AttachTestSlur(Score(), N(0, 0, 0), N(0, 0, 1));
             view->SetLinkedSlur(*slur);
             Show();
             // A null link stops the test at the assertion after make, with the case's name in the
             // trace.
             return slur->links.GetCount() ? slur->links[0] : nullptr;
         },
         "Delete Slur",
         [&] { return N(0, 0, 0)->Marks().slurs.GetCount() == 0 && N(0, 1, 0)->Marks().slurs.GetCount() == 0; },
         1},
        {"linked articulation",
         [&] {
             view->SetLinkedArticulation(*N(1, 0, 0), MVAccentStaccato);
             Show();
             return &N(1, 0, 0)->GetArticulationMark(MVAccentStaccato)->link;
         },
         "Delete Note Mark",
         [&] {
             return !N(1, 0, 0)->GetArticulationMark(MVAccentStaccato) &&
                    !N(1, 1, 0)->GetArticulationMark(MVAccentStaccato);
         },
         1},
        {"linked tuplet",
         [&] {
             // Here the copy on stave 1 is attached by hand, and both tuplets are in place before
             // the scene is refreshed.
             MVTuplet* t = mvtest::AttachTestTuplet(Score(), N(0, 0, 0), N(0, 0, 1), nullptr);
             mvtest::AttachTestTuplet(Score(), N(0, 1, 0), N(0, 1, 1), nullptr);
             Show();
             return t->links.GetCount() ? t->links[0] : nullptr;
         },
         "Delete Tuplet", [&] { return !N(0, 0, 0)->GetTuplet() && !N(0, 1, 0)->GetTuplet(); }, 1},
        {"linked string articulation",
         [&] {
             // The first call joins the two pitches on stave 0 and the second does the same on the
             // linked stave. The undo steps this leaves are cleared before the delete.
             view->DoCommand(MVCreateStringArticulationExecution(Score(), MVStringArticulationHammerOn, true,
                                                                 P(0, 0, 0), P(0, 0, 1)));
             view->AddLinkedStringArticulation(*P(0, 0, 0), *P(0, 0, 1), MVStringArticulationHammerOn);
             Show();
             MVStringArticulation* a = P(0, 0, 0)->Marks().stringArticulation;
             return a && a->links.GetCount() ? a->links[0] : nullptr;
         },
         "Delete string articulation",
         [&] { return !P(0, 0, 0)->Marks().stringArticulation && !P(0, 1, 0)->Marks().stringArticulation; }, 1},
        {"linked bend",
         [&] {
             view->SetLinkedBend(*P(1, 0, 0), MVEditorView::GuitarBendPreset(0));
             Show();
             MVBend* bend = P(1, 0, 0)->Marks().bend;
             return bend ? &bend->link : nullptr;
         },
         "Delete pitch bend", [&] { return !P(1, 0, 0)->Marks().bend && !P(1, 1, 0)->Marks().bend; }, 1},
        {"bar line inside a system", [&] { return &Score().bars[0]->links[MVBar::kLinkEndBarLine]; },
         "Delete Bar Line", [&] { return Score().barCount == 3; }, 1},
        {"multi-measure rest's bar line",
         [&] {
             // Bar 2 is the first of the second system, so its end line lies inside the system and
             // can go. The delete has to take the bar count from 4 to 3 and also clear the rest
             // count of 4 set here.
             view->DoCommand(new MVSetMultiMeasureRestCommand(&Score(), Score().bars[2], 4));
             Show();
             view->commandStack.Reset();
             return &Score().bars[2]->links[MVBar::kLinkEndBarLine];
         },
         "Delete Bar Line", [&] { return Score().barCount == 3 && Score().bars[2]->multiRestCount == 0; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        MVNodeLink* link = c.make();
        ASSERT_NE(link, nullptr);
        // Drops the steps that make left behind, so the count after the delete is the delete's
        // own.
        view->commandStack.Reset();
        // Both dumps use the same ids, which makes the object ids in them comparable; the map is
        // printed when they differ.
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(Score(), ids);
        ASSERT_TRUE(Delete(link));
        EXPECT_EQ(Newest(), c.label);
        EXPECT_EQ(view->commandStack.count, c.steps);
        EXPECT_TRUE(c.gone());
        view->Undo();
        EXPECT_EQ(mvtest::DumpScore(Score(), ids), before) << ids.Map();
    }
}

TEST_F(MVDeleteOperations, TheBarLineAtASystemsEndStays)
{
    // With two bars a system, bars 1 and 3 end the first and the second system.
    for (unsigned bar : {1u, 3u}) {
        SCOPED_TRACE(bar);
        Fresh();
        MVPickable* node = view->GetLiveNode(&Score().bars[bar]->links[MVBar::kLinkEndBarLine]);
        ASSERT_NE(node, nullptr);
        MVOperation* op = MVNodeDeleteOperation(*node);
        // The node still hands out an operation here; it is Start that refuses, leaving the bars
        // and the undo stack as they were.
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->GetOperationType(), kMVOperationDeleteBarLine);
        // Init and Start are called by hand so that the result of Start can be read. The view
        // never holds this operation, so the test deletes it.
        op->Init(view.get());
        EXPECT_EQ(op->Start(), MVOperationCancelled);
        delete op;
        EXPECT_EQ(Score().barCount, 4u);
        EXPECT_EQ(view->commandStack.count, 0u);
    }
}

TEST_F(MVDeleteOperations, ASlurToAnUnlinkedStaveGoesAlone)
{
    Fresh();
    // Both slurs start at note 1, on linked staves 0 and 1, but end on different notes of stave 2,
    // which has no link. The second must not be taken for the first one's copy, so it is still
    // there after the delete.
    MVSlur* slur = mvtest::AttachTestSlur(Score(), N(0, 0, 1), N(0, 2, 1));
    MVSlur* copy = mvtest::AttachTestSlur(Score(), N(0, 1, 1), N(0, 2, 0));
    ASSERT_NE(slur, nullptr);
    ASSERT_NE(copy, nullptr);
    Show();
    ASSERT_FALSE(slur->links.GetCount() == 0);
    ASSERT_TRUE(Delete(slur->links[0]));
    EXPECT_EQ(Newest(), "Delete Slur");
    EXPECT_EQ(N(0, 1, 1)->Marks().slurs.GetCount(), 1u);
}

TEST_F(MVDeleteOperations, DeleteOnAMixedSelectionIsOneStep)
{
    Fresh();
    view->SetLinkedDot(*N(0, 2, 0), 1);
    Show();
    view->commandStack.Reset();
    // The two objects sit in different bars and need different kinds of delete, yet they must end
    // up in one step that a single undo takes back.
    view->Select(&P(1, 2, 0)->links[MVPitch::kNoteHeadLink]);
    view->Select(&N(0, 2, 0)->links[MVBaseNote::kDotsLink]);
    ASSERT_EQ(view->nSelectionCount, 2u);
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(Score(), ids);
    view->DeleteSelected();
    EXPECT_EQ(Newest(), "Delete Selection");
    EXPECT_EQ(view->commandStack.count, 1u);
    EXPECT_EQ(N(0, 2, 0)->dots, 0u);
    view->Undo();
    EXPECT_EQ(mvtest::DumpScore(Score(), ids), before);
}

TEST_F(MVDeleteOperations, EveryNodeFamilyHandsOutItsOperation)
{
    Fresh();
    const struct {
        MVNodeLink* link;
        int type;
    } nodes[] = {
        {&P(0, 2, 0)->links[MVPitch::kNoteHeadLink], kMVOperationDeletePitch},
        {&Score().bars[0]->links[MVBar::kLinkEndBarLine], kMVOperationDeleteBarLine},
    };
    for (const auto& n : nodes) {
        MVPickable* node = view->GetLiveNode(n.link);
        ASSERT_NE(node, nullptr);
        // Only the type is checked and the operation is never started, so the score stays whole
        // and the test frees it.
        MVOperation* op = MVNodeDeleteOperation(*node);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->GetOperationType(), n.type);
        delete op;
    }
    // Without a view nothing is deleted.
    MVDeleteSlurOperation orphan(nullptr);
    EXPECT_EQ(orphan.Start(), MVOperationCancelled);
}

} // namespace
