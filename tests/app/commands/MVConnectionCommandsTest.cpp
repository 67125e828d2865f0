// Ties, slurs, glissandi, shift slides, string articulations, bends and
// finger picking over every kind of stave: done, undone and redone with
// the very same objects, deleted done or undone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/commands/MVConnectionCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"
#include "app/scene/MVBendNode.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;
using mvtest::NoteAt;

// Staves: 0, 1 piano; 2 guitar, linked with the tablature 3; 4 drums;
// 5 numbered.
constexpr unsigned kPiano = 0;
constexpr unsigned kGuitar = 2;
constexpr unsigned kTab = 3;
constexpr unsigned kDrums = 4;

// The pitch k of note n of voice 0 of a cell.
MVPitch* P(MVScore& s, unsigned bar, unsigned stave, unsigned n, unsigned k = 0)
{
    // NoteAt may give null and k may lie past the chord, so a place that does not exist comes back
    // as null instead of reading outside pitches. The accessors below build on this.
    MVNote* note = NoteAt(s, bar, stave, 0, n);
    return note && k < note->pitches.GetCount() ? note->pitches[k] : nullptr;
}

// The every-kind fixture over four bars, two to a system, with three notes
// in bar 0 and one in bar 1 on the piano, guitar, tablature and drum
// staves, and one of every connection:
//   piano: a tie from the chord's C5 (40) to the next chord, a slur over
//     bar 0 left to the layout, finger picking on the third note;
//   guitar: a straight glissando from note 0 to note 1;
//   tablature: a tie from note 0 to note 1, a shift slide from note 1 to
//     note 2, a hammer-on from note 0 to note 1 placed below by the user,
//     a bend on note 2;
//   drums: a slur placed below by the user.
std::unique_ptr<MVScore> MakeScore()
{
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(4, 2);
    MVScore& s = *score;
    // The notes stand at 1, 2.5 and 4, and P counts them as 0, 1 and 2. The last note of bar 0 and
    // the note of bar 1 are both 42, which gives AddTieAcrossTheBarLine a pitch to tie to.
    AddNote(s, 0, kPiano, 0, 1, MVNoteTypeQuarter, {{40}, {44}});
    AddNote(s, 0, kPiano, 0, 2.5f, MVNoteTypeQuarter, {{40}, {44}});
    AddNote(s, 0, kPiano, 0, 4, MVNoteTypeHalf, {{42}});
    AddNote(s, 1, kPiano, 0, 1, MVNoteTypeWhole, {{42}});
    // Both staves are filled here with the same four pitches, 37, 37, 39 and 41. The two equal
    // ones carry the tablature tie, and the connections put on below differ between the staves.
    for (unsigned stave : {kGuitar, kTab}) {
        AddNote(s, 0, stave, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(s, 0, stave, 0, 2.5f, MVNoteTypeQuarter, {{37}});
        AddNote(s, 0, stave, 0, 4, MVNoteTypeHalf, {{39}});
        AddNote(s, 1, stave, 0, 1, MVNoteTypeWhole, {{41}});
    }
    // Three equal pitches in a row, so that a tie can be added from the first drum note to the
    // next.
    for (float x : {1.0f, 2.5f, 4.0f})
        AddNote(s, 0, kDrums, 0, x, MVNoteTypeQuarter, {{38}});
    AddNote(s, 1, kDrums, 0, 1, MVNoteTypeWhole, {{38}});

    // Only the chord's 40 is tied. The 44 above it stays without marks in both chords, because
    // NewGlissando and HeldTieWaitsForAFreePitch need a free pitch there.
    mvtest::GiveTestTie(s, P(s, 0, kPiano, 0, 0));
    // The piano slur is attached before the drum slur further down, which fixes their places in
    // s.slurs as 0 and 1. The slur tests check these numbers, so swapping the two calls or adding
    // a slur between them breaks those tests.
    mvtest::AttachTestSlur(s, NoteAt(s, 0, kPiano, 0, 0), NoteAt(s, 0, kPiano, 0, 2));
    P(s, 0, kPiano, 2)->fingering = static_cast<MVFingerPickingType>(3);

    // A straight glissando between exactly these two notes is what the re-target, replace and
    // refusal tests start from. Another type or end here would change which of the three a factory
    // call meets.
    s.AttachGlissando(s.CreateGlissando(MVGlissandoStraight), P(s, 0, kGuitar, 0), P(s, 0, kGuitar, 1));

    mvtest::GiveTestTie(s, P(s, 0, kTab, 0));
    // The false leaves the symbol hidden, so ShiftSlideShowsItsSymbol has something to switch on.
    // The hammer-on below starts with true for the opposite test.
    s.AttachShiftSlide(s.CreateShiftSlide(false), P(s, 0, kTab, 1), P(s, 0, kTab, 2));
    MVStringArticulation* hammer = s.CreateStringArticulation(MVStringArticulationHammerOn, true);
    // The side and its flag are set together: placement holds the side, and bPlacementSet marks it
    // as the user's choice, not the layout's. HammerOnToPullOffKeepsTheUsersSide expects both on
    // the new object.
    hammer->placement = MVOrientationDown;
    hammer->bPlacementSet = true;
    s.AttachStringArticulation(hammer, P(s, 0, kTab, 0), P(s, 0, kTab, 1));
    MVBendInfo info;
    // The slots that are not set hold -1, so this curve has one point, level 4 at slot 4, and is
    // drawn as a single segment.
    info.values[4] = 4;
    s.SetPitchBend(P(s, 0, kTab, 2), MVScore::CreateBend(info));

    MVSlur* drums = mvtest::AttachTestSlur(s, NoteAt(s, 0, kDrums, 0, 0), NoteAt(s, 0, kDrums, 0, 2));
    drums->placement = MVOrientationDown;
    drums->bPlacementSet = true;
    s.CommitChange();
    return score;
}

MVSlur* SlurFrom(MVScore& s, unsigned stave)
{
    // The slur is found by its start note, not by its place, so the search still works while a
    // command has reordered or shortened the list. A slur that is off the score is not found, and
    // the result is null.
    for (MVSlur* slur : s.slurs)
        if (slur->start == NoteAt(s, 0, stave, 0, 0))
            return slur;
    return nullptr;
}

// The slur's place in the score's list; -1 when not listed.
int ListPlace(const MVScore& s, const MVSlur* slur)
{
    for (uint64_t i = 0; i < s.slurs.GetCount(); ++i)
        if (s.slurs[i] == slur)
            return static_cast<int>(i);
    return -1;
}

// These accessors pass a null pitch through as a null mark, so they can be called straight on the
// result of P. A check that goes on to read the mark has to test it for null first.
MVTie* Tie(MVPitch* p) { return p ? p->Marks().tie : nullptr; }
MVGlissando* Glissando(MVPitch* p) { return p ? p->Marks().glissando : nullptr; }
MVShiftSlide* Slide(MVPitch* p) { return p ? p->Marks().shiftSlide : nullptr; }
MVStringArticulation* Articulation(MVPitch* p) { return p ? p->Marks().stringArticulation : nullptr; }
MVBend* Bend(MVPitch* p) { return p ? p->Marks().bend : nullptr; }

using Check = std::function<void(MVScore&)>;

// One command under test. make runs before anything is executed, so it can take the addresses of
// the fixture's objects and leave them in the check, which later receives nothing but the score.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    // Builds the command on the fixture and returns the check of the done
    // score; check runs on the done and the redone score, so it proves
    // that redo brings back the same objects.
    std::function<MVCommand*(MVScore&, Check&)> make;
    // The undone score, where the command was made after the state to
    // come back: a re-target must find its former end again.
    Check undone = {};
};

// The checks capture by value, because make has returned and its locals are gone when they run.
// The captured pointers stay valid for as long as the score or the command keeps the object.
const Case kCases[] = {
    {"AddTieAcrossTheBarLine",
     [](MVScore& s, Check& check) -> MVCommand* {
         // The factory creates the tie at once and the command holds it until Execute binds it to
         // the pitch. That is why GetHeldTie can be read here, and why the check can ask for this
         // very tie after do and redo.
         MVSetTieCommand* c = MVAddTieExecution(&s, P(s, 0, kPiano, 2));
         MVTie* tie = c ? c->GetHeldTie() : nullptr;
         check = [tie](MVScore& d) {
             EXPECT_EQ(Tie(P(d, 0, kPiano, 2)), tie);
             EXPECT_EQ(tie->to, P(d, 1, kPiano, 0));
         };
         return c;
     }},
    {"AddTieOnTheDrums",
     [](MVScore& s, Check& check) -> MVCommand* {
         // Notes 0 and 1 on the drums are both 38, so the tie has a pitch to reach. The check
         // looks at the identity of the tie and not at its end.
         MVSetTieCommand* c = MVAddTieExecution(&s, P(s, 0, kDrums, 0));
         MVTie* tie = c ? c->GetHeldTie() : nullptr;
         check = [tie](MVScore& d) { EXPECT_EQ(Tie(P(d, 0, kDrums, 0)), tie); };
         return c;
     }},
    {"RemoveTieHoldsTheSameTie",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVTie* tie = Tie(P(s, 0, kPiano, 0, 0));
         EXPECT_EQ(tie->to, P(s, 0, kPiano, 1, 0));
         // A null tie asks for removal. Execute moves the pitch's tie into the command, and Undo
         // moves it back, so the object changes hands and is never made anew.
         auto* c = new MVSetTieCommand(&s, P(s, 0, kPiano, 0, 0), nullptr);
         // While the command holds the tie, both of its ends are null and the next chord's tieIn
         // is cleared too. A tie left with ends would still point at pitches that no longer know
         // it.
         check = [tie, c](MVScore& d) {
             EXPECT_EQ(Tie(P(d, 0, kPiano, 0, 0)), nullptr);
             EXPECT_EQ(P(d, 0, kPiano, 1, 0)->Marks().tieIn, nullptr);
             EXPECT_EQ(c->GetHeldTie(), tie);
             EXPECT_EQ(tie->from, nullptr);
             EXPECT_EQ(tie->to, nullptr);
         };
         return c;
     }},
    {"RemoveTieOnTablature",
     [](MVScore& s, Check& check) -> MVCommand* {
         // This pitch also starts the hammer-on, so taking off the tie must not empty the rest of
         // its marks.
         MVTie* tie = Tie(P(s, 0, kTab, 0));
         auto* c = new MVSetTieCommand(&s, P(s, 0, kTab, 0), nullptr);
         check = [tie, c](MVScore& d) {
             EXPECT_EQ(Tie(P(d, 0, kTab, 0)), nullptr);
             EXPECT_EQ(c->GetHeldTie(), tie);
         };
         return c;
     }},
    {"TieOrientationFixedByTheUser",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVTie* tie = Tie(P(s, 0, kPiano, 0, 0));
         EXPECT_FALSE(tie->bOrientationSet);
         // The side opposite to the laid-out one is chosen, so the check cannot pass merely
         // because the layout happened to agree. With a tie laid out upwards, the command sets it
         // down and the check expects down.
         const MVOrientation other = tie->orientation == MVOrientationUp ? MVOrientationDown : MVOrientationUp;
         check = [tie, other](MVScore&) {
             EXPECT_EQ(tie->orientation, other);
             EXPECT_TRUE(tie->bOrientationSet);
         };
         return new MVSetTieOrientationCommand(&s, tie, other);
     }},
    {"AutomaticSlurPlacedAbove",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVSlur* slur = SlurFrom(s, kPiano);
         // The flag is checked beside the side, because the side alone would not show that it is
         // now fixed by the user.
         check = [slur](MVScore&) {
             EXPECT_EQ(slur->placement, MVOrientationUp);
             EXPECT_TRUE(slur->bPlacementSet);
         };
         return new MVSetSlurOrientationCommand(&s, slur, MVOrientationUp);
     }},
    {"UserPlacedSlurToAutomatic",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVSlur* slur = SlurFrom(s, kDrums);
         check = [slur](MVScore&) { EXPECT_FALSE(slur->bPlacementSet); };
         // Automatic is expressed by clearing bPlacementSet, and the check asks nothing about the
         // value left in placement.
         return new MVSetSlurOrientationCommand(&s, slur, MVOrientationAuto);
     }},
    {"DeleteSlurOnTheDrums",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVSlur* slur = SlurFrom(s, kDrums);
         // The slur is read after its deletion, which works because the command keeps the object
         // alive for undo. It is merely detached and off the list, leaving the piano slur as the
         // single entry.
         check = [slur](MVScore& d) {
             EXPECT_FALSE(slur->IsAttached());
             EXPECT_FALSE(d.IsInSlur(*NoteAt(d, 0, kDrums, 0, 0)));
             EXPECT_EQ(ListPlace(d, slur), -1) << "a deleted slur leaves the score's list";
             EXPECT_EQ(d.slurs.GetCount(), 1u);
         };
         return new MVDeleteSlurCommand(&s, slur);
     },
     [](MVScore& d) {
         MVSlur* slur = SlurFrom(d, kDrums);
         ASSERT_NE(slur, nullptr);
         EXPECT_EQ(ListPlace(d, slur), 1) << "back at its place in the list";
         EXPECT_EQ(d.slurs.GetCount(), 2u);
     }},
    {"DeleteTheFirstListedSlur",
     [](MVScore& s, Check& check) -> MVCommand* {
         // Deleting the slur at place 0 moves the drum slur from 1 to 0. Undo therefore has to
         // insert and not append: appending would leave the drums at 0 and the piano at 1, and the
         // check on the undone score would fail.
         MVSlur* slur = SlurFrom(s, kPiano);
         EXPECT_EQ(ListPlace(s, slur), 0);
         check = [slur](MVScore& d) {
             EXPECT_EQ(ListPlace(d, slur), -1);
             EXPECT_EQ(ListPlace(d, SlurFrom(d, kDrums)), 0);
         };
         return new MVDeleteSlurCommand(&s, slur);
     },
     [](MVScore& d) {
         EXPECT_EQ(ListPlace(d, SlurFrom(d, kPiano)), 0) << "undo puts it first again";
         EXPECT_EQ(ListPlace(d, SlurFrom(d, kDrums)), 1);
     }},
    {"NewGlissando",
     [](MVScore& s, Check& check) -> MVCommand* {
         // Runs between the 44s of the two chords, beside the tie on the 40s. Like the tie, the
         // glissando exists before Execute, so its address can be captured from the command.
         auto* c = MVCreateGlissandoExecution(s, MVGlissandoWavy, P(s, 0, kPiano, 0, 1), P(s, 0, kPiano, 1, 1));
         MVGlissando* g = c ? c->GetGlissando() : nullptr;
         check = [g](MVScore& d) {
             EXPECT_EQ(Glissando(P(d, 0, kPiano, 0, 1)), g);
             EXPECT_EQ(g->end, P(d, 0, kPiano, 1, 1));
             EXPECT_EQ(g->type, MVGlissandoWavy);
         };
         return c;
     }},
    {"GlissandoRetargetedKeepsOneObject",
     [](MVScore& s, Check& check) -> MVCommand* {
         // The start pitch already has a straight glissando to note 1. Asking for the same type
         // with another end moves the existing object: the end becomes note 2, note 1 loses its
         // incoming entry, and the score still lists one glissando.
         MVGlissando* g = Glissando(P(s, 0, kGuitar, 0));
         auto* c = MVCreateGlissandoExecution(s, MVGlissandoStraight, P(s, 0, kGuitar, 0), P(s, 0, kGuitar, 2));
         EXPECT_EQ(c ? c->GetGlissando() : nullptr, g);
         check = [g](MVScore& d) {
             EXPECT_EQ(Glissando(P(d, 0, kGuitar, 0)), g);
             EXPECT_EQ(g->end, P(d, 0, kGuitar, 2));
             EXPECT_TRUE(P(d, 0, kGuitar, 1)->Marks().glissandiIn.IsEmpty());
             EXPECT_EQ(d.glissandi.GetCount(), 1u);
         };
         return c;
     },
     [](MVScore& d) {
         // The check on the undone score gets no captured pointers, so the glissando is looked up
         // again from its start pitch. Its end must be back at note 1, with no second object in
         // the list.
         MVGlissando* g = Glissando(P(d, 0, kGuitar, 0));
         ASSERT_NE(g, nullptr);
         EXPECT_EQ(g->end, P(d, 0, kGuitar, 1));
         EXPECT_EQ(d.glissandi.GetCount(), 1u);
     }},
    {"GlissandoOfAnotherTypeReplacesTheOld",
     [](MVScore& s, Check& check) -> MVCommand* {
         // Another type is not a re-target. The command makes a new glissando and unbinds the old
         // one, whose two ends become null while it is kept for undo, so old can still be read in
         // the check.
         MVGlissando* old = Glissando(P(s, 0, kGuitar, 0));
         auto* c = MVCreateGlissandoExecution(s, MVPortamento, P(s, 0, kGuitar, 0), P(s, 0, kGuitar, 1));
         MVGlissando* g = c ? c->GetGlissando() : nullptr;
         EXPECT_NE(g, old);
         check = [g, old](MVScore& d) {
             EXPECT_EQ(Glissando(P(d, 0, kGuitar, 0)), g);
             EXPECT_EQ(old->start, nullptr);
             EXPECT_EQ(old->end, nullptr);
         };
         return c;
     }},
    {"DeleteGlissando",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVGlissando* g = Glissando(P(s, 0, kGuitar, 0));
         // The glissando outlives its deletion in the command, with its start cleared, and redo
         // after undo has to detach this same object again.
         check = [g](MVScore& d) {
             EXPECT_EQ(Glissando(P(d, 0, kGuitar, 0)), nullptr);
             EXPECT_EQ(g->start, nullptr);
         };
         return new MVDeleteGlissandoCommand(&s, g);
     }},
    {"NewShiftSlideOnTheLinkedStandardStave",
     [](MVScore& s, Check& check) -> MVCommand* {
         auto* c = MVCreateShiftSlideExecution(s, true, P(s, 0, kGuitar, 1), P(s, 0, kGuitar, 2));
         // This check finds the slide from its pitch and captures no address. ASSERT_NE may be
         // used because the lambda returns void; it ends this check before the null slide is read.
         check = [](MVScore& d) {
             MVShiftSlide* slide = Slide(P(d, 0, kGuitar, 1));
             ASSERT_NE(slide, nullptr);
             EXPECT_TRUE(slide->bShowSymbol);
             EXPECT_EQ(slide->end, P(d, 0, kGuitar, 2));
         };
         return c;
     }},
    {"ShiftSlideRetargetedOnTablature",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVShiftSlide* slide = Slide(P(s, 0, kTab, 1));
         // The fixture's slide goes to note 2 with its symbol hidden, while the call asks for a
         // new end over the bar line and a shown symbol. Even so the same object is kept and the
         // list stays at one, unlike a glissando whose type changes.
         check = [slide](MVScore& d) {
             EXPECT_EQ(Slide(P(d, 0, kTab, 1)), slide);
             EXPECT_EQ(slide->end, P(d, 1, kTab, 0));
             EXPECT_EQ(d.shiftSlides.GetCount(), 1u);
         };
         return MVCreateShiftSlideExecution(s, true, P(s, 0, kTab, 1), P(s, 1, kTab, 0));
     },
     [](MVScore& d) {
         MVShiftSlide* slide = Slide(P(d, 0, kTab, 1));
         ASSERT_NE(slide, nullptr);
         EXPECT_EQ(slide->end, P(d, 0, kTab, 2));
     }},
    {"DeleteShiftSlide",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVShiftSlide* slide = Slide(P(s, 0, kTab, 1));
         check = [slide](MVScore& d) {
             EXPECT_EQ(Slide(P(d, 0, kTab, 1)), nullptr);
             EXPECT_EQ(slide->end, nullptr);
         };
         return new MVDeleteStringSlideCommand(&s, slide);
     }},
    {"ShiftSlideShowsItsSymbol",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVShiftSlide* slide = Slide(P(s, 0, kTab, 1));
         check = [slide](MVScore&) { EXPECT_TRUE(slide->bShowSymbol); };
         // The command takes no value and switches the current one, here from false to true. In
         // StringArticulationHidesItsSymbol the same kind of command turns true into false.
         return new MVSetStringSlideShowSymbolCommand(&s, slide);
     }},
    {"NewPullOff",
     [](MVScore& s, Check& check) -> MVCommand* {
         auto* c = MVCreateStringArticulationExecution(s, MVStringArticulationPullOff, false, P(s, 0, kGuitar, 1),
                                                       P(s, 0, kGuitar, 2));
         MVStringArticulation* a = c ? c->GetArticulation() : nullptr;
         // Nothing started at this pitch before, so there is no user's side to take over and the
         // placement stays automatic. HammerOnToPullOffKeepsTheUsersSide is the opposite case.
         check = [a](MVScore& d) {
             EXPECT_EQ(Articulation(P(d, 0, kGuitar, 1)), a);
             EXPECT_EQ(a->type, MVStringArticulationPullOff);
             EXPECT_FALSE(a->bPlacementSet);
         };
         return c;
     }},
    {"HammerOnRetargeted",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVStringArticulation* a = Articulation(P(s, 0, kTab, 0));
         // The type stays a hammer-on, so only the end moves, from note 1 to note 2, on the same
         // object. Undo must find note 1 again.
         check = [a](MVScore& d) {
             EXPECT_EQ(Articulation(P(d, 0, kTab, 0)), a);
             EXPECT_EQ(a->end, P(d, 0, kTab, 2));
             EXPECT_EQ(d.stringArticulations.GetCount(), 1u);
         };
         return MVCreateStringArticulationExecution(s, MVStringArticulationHammerOn, true, P(s, 0, kTab, 0),
                                                    P(s, 0, kTab, 2));
     },
     [](MVScore& d) {
         MVStringArticulation* a = Articulation(P(d, 0, kTab, 0));
         ASSERT_NE(a, nullptr);
         EXPECT_EQ(a->end, P(d, 0, kTab, 1));
     }},
    {"HammerOnToPullOffKeepsTheUsersSide",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVStringArticulation* old = Articulation(P(s, 0, kTab, 0));
         auto* c = MVCreateStringArticulationExecution(s, MVStringArticulationPullOff, true, P(s, 0, kTab, 0),
                                                       P(s, 0, kTab, 1));
         MVStringArticulation* a = c ? c->GetArticulation() : nullptr;
         // A change of type makes a new articulation, so the user's side has to be carried over
         // from the old one: down, with the flag set. The old object is unbound but alive in the
         // command for undo.
         EXPECT_NE(a, old);
         check = [a, old](MVScore& d) {
             EXPECT_EQ(Articulation(P(d, 0, kTab, 0)), a);
             EXPECT_EQ(a->type, MVStringArticulationPullOff);
             EXPECT_EQ(a->placement, MVOrientationDown);
             EXPECT_TRUE(a->bPlacementSet);
             EXPECT_EQ(old->start, nullptr);
         };
         return c;
     }},
    {"DeleteStringArticulation",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVStringArticulation* a = Articulation(P(s, 0, kTab, 0));
         check = [a](MVScore& d) {
             EXPECT_EQ(Articulation(P(d, 0, kTab, 0)), nullptr);
             EXPECT_TRUE(P(d, 0, kTab, 1)->Marks().stringArticulationsIn.IsEmpty());
             EXPECT_EQ(a->start, nullptr);
         };
         return new MVDeleteStringArticulationCommand(&s, a);
     }},
    {"StringArticulationPlacedAbove",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVStringArticulation* a = Articulation(P(s, 0, kTab, 0));
         check = [a](MVScore&) {
             EXPECT_EQ(a->placement, MVOrientationUp);
             EXPECT_TRUE(a->bPlacementSet);
         };
         // The hammer-on starts below with its flag already set, so here only the side changes.
         return new MVSetStringArticulationPlacementCommand(&s, a, MVOrientationUp);
     }},
    {"StringArticulationToAutomatic",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVStringArticulation* a = Articulation(P(s, 0, kTab, 0));
         check = [a](MVScore&) { EXPECT_FALSE(a->bPlacementSet); };
         return new MVSetStringArticulationPlacementCommand(&s, a, MVOrientationAuto);
     }},
    {"StringArticulationHidesItsSymbol",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVStringArticulation* a = Articulation(P(s, 0, kTab, 0));
         check = [a](MVScore&) { EXPECT_FALSE(a->bShowSymbol); };
         return new MVSetStringArticulationShowSymbolCommand(&s, a);
     }},
    {"NewBendOnTheLinkedStandardStave",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVBendInfo info;
         // One point is set, level 2 at slot 6. The check finds the bend from its pitch and also
         // tests the pointer back to that pitch, since the two must agree.
         info.values[6] = 2;
         check = [](MVScore& d) {
             MVBend* bend = Bend(P(d, 0, kGuitar, 0));
             ASSERT_NE(bend, nullptr);
             EXPECT_EQ(bend->pitch, P(d, 0, kGuitar, 0));
             EXPECT_EQ(bend->info.values[6], 2);
         };
         return MVSetBendExecution(s, *P(s, 0, kGuitar, 0), info);
     }},
    {"BendCurveChanged",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVBend* bend = Bend(P(s, 0, kTab, 2));
         // The new curve replaces the old one whole and is not merged into it. The fixture had
         // level 4 at slot 4; this info leaves that slot at -1, and the check expects -1 there on
         // the same bend object.
         MVBendInfo info;
         info.values[2] = 4;
         info.values[8] = 0;
         check = [bend](MVScore& d) {
             EXPECT_EQ(Bend(P(d, 0, kTab, 2)), bend);
             EXPECT_EQ(bend->info.values[2], 4);
             EXPECT_EQ(bend->info.values[4], -1);
         };
         return new MVSetBendInfoCommand(&s, bend, info);
     }},
    {"DeleteBend",
     [](MVScore& s, Check& check) -> MVCommand* {
         MVBend* bend = Bend(P(s, 0, kTab, 2));
         // The bend is kept by the command with its pitch cleared, so undo can bind this object
         // again.
         check = [bend](MVScore& d) {
             EXPECT_EQ(Bend(P(d, 0, kTab, 2)), nullptr);
             EXPECT_EQ(bend->pitch, nullptr);
         };
         return new MVDeleteBendCommand(&s, bend);
     }},
    {"FingerPickingOnTablature",
     [](MVScore& s, Check& check) -> MVCommand* {
         // 13 is the highest value that is taken; 14 and -1 are among the values that the Refused
         // test expects to change nothing.
         check = [](MVScore& d) { EXPECT_EQ(P(d, 0, kTab, 1)->fingering, 13); };
         return new MVSetFingerPickingCommand(&s, P(s, 0, kTab, 1), static_cast<MVFingerPickingType>(13));
     }},
    {"FingerPickingRemoved",
     [](MVScore& s, Check& check) -> MVCommand* {
         check = [](MVScore& d) { EXPECT_EQ(P(d, 0, kPiano, 2)->fingering, MVFingerPickingNone); };
         return new MVSetFingerPickingCommand(&s, P(s, 0, kPiano, 2), MVFingerPickingNone);
     }},
};

// The table runs under the prefix given at the instantiation, as in
// All/ConnectionCommands.DoneUndoneRedone/DeleteBend. The plain tests below can therefore use the
// same suite name without clashing with this class.
class ConnectionCommands : public ::testing::TestWithParam<Case> {};

TEST_P(ConnectionCommands, DoneUndoneRedone)
{
    // A command that creates holds its object while undone, and one that deletes holds it while
    // done. Ending in both states runs the destructor once with the object in the command and once
    // with it in the score. Each round needs its own score and command, as the captured pointers
    // belong to one score.
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "deleted undone" : "deleted done");
        auto score = MakeScore();
        // Filled by make through the reference, so it must not be passed on before make has run.
        Check check;
        MVCommand* command = GetParam().make(*score, check);
        const Check undone = GetParam().undone;
        mvtest::ExpectCommandRoundTrip(*score, command, check, endUndone, [undone](MVScore& d, bool) {
            // Most cases give no undone check, and calling an empty std::function throws.
            if (undone)
                undone(d);
        });
    }
}

// The generator puts the case's name into the test's name; without it the cases would be numbered,
// and the numbers would shift when one is inserted in the table.
INSTANTIATE_TEST_SUITE_P(All, ConnectionCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The slur tool attaches the slur itself and records the command: undo
// takes the slur off and out of the score's list, so the score is the one
// from before the slur; redo lists and attaches the same one.
TEST(ConnectionCommands, RecordedSlur)
{
    for (unsigned stave : {kPiano, kTab, kDrums})
        for (bool endUndone : {false, true}) {
            SCOPED_TRACE(std::to_string(stave) + (endUndone ? " deleted undone" : " deleted done"));
            auto score = MakeScore();
            MVScore& s = *score;
            // Declared after the score, so it is destroyed first, while the score that its
            // commands point to still exists. The same order is kept in the other tests with a
            // driver.
            mvtest::CommandDriver driver(s);
            // One set of ids serves all dumps of this round, so an object keeps its identity from
            // one dump to the next.
            mvtest::ObjectIds ids;
            const std::string before = mvtest::DumpScore(s, ids);
            // Until the list takes the slur, nothing owns it. Listing and attaching are done here
            // by hand, as the command is made only after the slur is in place.
            auto* slur = new MVSlur;
            ASSERT_TRUE(s.slurs.Add(slur));
            MVBaseNote* a = NoteAt(s, 0, stave, 0, 1);
            MVBaseNote* b = NoteAt(s, 1, stave, 0, 0);
            s.AttachSlur(slur, a, b);
            // The change is committed and the scene updated before the dump, so that done
            // describes a settled score which can be compared with the one after Redo.
            s.CommitChange();
            s.UpdateScene(&driver.root);
            const std::string done = mvtest::DumpScore(s, ids);
            // If the slur did not show in the dump, the two comparisons below would hold without
            // proving anything.
            ASSERT_NE(before, done);
            // The command is added but not executed, because the slur is already on the score. The
            // first call it gets is Undo.
            ASSERT_TRUE(driver.stack.Add(new MVCreateSlurCommand(&s, slur)));
            ASSERT_TRUE(driver.Undo());
            // After Undo the command keeps the slur, so the pointer can still be read although the
            // score no longer lists it.
            EXPECT_FALSE(slur->IsAttached());
            EXPECT_EQ(ListPlace(s, slur), -1) << "an undone slur is not the score's";
            EXPECT_EQ(before, mvtest::DumpScore(s, ids)) << ids.Map();
            ASSERT_TRUE(driver.Redo());
            EXPECT_EQ(slur->start, a);
            EXPECT_EQ(slur->end, b);
            // The piano and drum slurs hold places 0 and 1, so the third slur returns to place 2,
            // whichever stave it is on.
            EXPECT_EQ(ListPlace(s, slur), 2);
            EXPECT_EQ(done, mvtest::DumpScore(s, ids)) << ids.Map();
            // Leaves the slur with the command when the driver goes out of scope; otherwise it is
            // still attached and belongs to the score at that point.
            if (endUndone) {
                ASSERT_TRUE(driver.Undo());
            }
        }
}

// A removed tie comes back as the same object, and a held tie is not
// given to a pitch that took another meanwhile.
TEST(ConnectionCommands, HeldTieWaitsForAFreePitch)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // The upper pitch, 44, of the second chord, which has no tie in the fixture. The factory would
    // give null for a pitch that has one.
    MVPitch* pitch = P(s, 0, kPiano, 1, 1);
    MVSetTieCommand* add = MVAddTieExecution(&s, pitch);
    ASSERT_NE(add, nullptr);
    MVTie* held = add->GetHeldTie();
    // The pitch gets a tie after the command was made but before it is executed, so the command's
    // own tie finds its place taken.
    MVTie* other = mvtest::GiveTestTie(s, pitch);
    s.CommitChange();
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(s, ids);
    // Nothing may be exchanged here. If the command swapped the two ties, other would end up in
    // the command and be freed with it further down, while the score went on expecting it.
    add->Execute();
    s.CommitChange();
    EXPECT_EQ(Tie(pitch), other);
    EXPECT_EQ(add->GetHeldTie(), held);
    EXPECT_EQ(before, mvtest::DumpScore(s, ids));
    // Execute bound nothing, so Undo has nothing to take back. It must not pick up the other tie
    // just because one is on the pitch.
    add->Undo();
    EXPECT_EQ(add->GetHeldTie(), held);
    // Deleting the command frees the held tie and leaves the other.
    delete add;
    EXPECT_EQ(Tie(pitch), other);

    // Removing and giving back, straight through the commands.
    MVSetTieCommand remove(&s, pitch, nullptr);
    remove.Execute();
    EXPECT_EQ(remove.GetHeldTie(), other);
    remove.Undo();
    EXPECT_EQ(Tie(pitch), other);
    EXPECT_EQ(remove.GetHeldTie(), nullptr);
    // Ends with the tie in the command. remove is a local declared after the score, so it is
    // destroyed first and frees the tie that the pitch no longer has.
    remove.Execute();
    EXPECT_EQ(remove.GetHeldTie(), other);
}

// An automatic slur set above and undone is automatic again (the layout
// places it), and a user's side set to automatic and undone comes back;
// the tie's side likewise returns to the layout's choice on undo.
TEST(ConnectionCommands, SidesComeBackAsTheyWere)
{
    auto score = MakeScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    MVSlur* piano = SlurFrom(s, kPiano);
    ASSERT_FALSE(piano->bPlacementSet);
    ASSERT_TRUE(driver.Do(new MVSetSlurOrientationCommand(&s, piano, MVOrientationDown)));
    EXPECT_EQ(piano->placement, MVOrientationDown);
    ASSERT_TRUE(driver.Undo());
    // Only the flag is tested, since without it the side is the layout's to choose.
    EXPECT_FALSE(piano->bPlacementSet);

    MVSlur* drums = SlurFrom(s, kDrums);
    ASSERT_TRUE(driver.Do(new MVSetSlurOrientationCommand(&s, drums, MVOrientationAuto)));
    EXPECT_FALSE(drums->bPlacementSet);
    ASSERT_TRUE(driver.Undo());
    EXPECT_TRUE(drums->bPlacementSet);
    EXPECT_EQ(drums->placement, MVOrientationDown);

    MVTie* tie = Tie(P(s, 0, kPiano, 0, 0));
    // Read before the command runs, because undo has to restore both the flag and this value. If
    // the layout chose up, the command sets down with the flag, and undo must give up without it.
    const MVOrientation laidOut = tie->orientation;
    const MVOrientation other = laidOut == MVOrientationUp ? MVOrientationDown : MVOrientationUp;
    ASSERT_TRUE(driver.Do(new MVSetTieOrientationCommand(&s, tie, other)));
    EXPECT_TRUE(tie->bOrientationSet);
    ASSERT_TRUE(driver.Undo());
    EXPECT_FALSE(tie->bOrientationSet);
    EXPECT_EQ(tie->orientation, laidOut);
}

// A new curve draws the bend again without a layout.
TEST(ConnectionCommands, BendCurveRedrawsWithoutLayout)
{
    auto score = MakeScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    MVBend* bend = Bend(P(s, 0, kTab, 2));
    ASSERT_NE(bend, nullptr);
    // The link leads from the bend to what was drawn for it under this root. The item must exist
    // already, as the node taken from it is watched through the rest of the test.
    MVNodeLink::Item* item = bend->link.Find(&driver.root);
    ASSERT_NE(item, nullptr);
    auto* node = static_cast<MVBendNode*>(item->GetNode());
    ASSERT_EQ(node->GetSegments().GetCount(), 1u);

    // Level 4 at slot 2, back to 0 at slot 6, then up to the top level at slot 9: three moves, so
    // three segments where the fixture's curve has one.
    MVBendInfo info;
    info.values[2] = 4;
    info.values[6] = 0;
    info.values[9] = 30; // past the table: the top level
    // Run by hand and not through the driver, so that the state between Execute and UpdateScene
    // can be seen.
    MVSetBendInfoCommand command(&s, bend, info);
    command.Execute();
    // The command marks the bend's own link and leaves the layout flag alone. UpdateScene then has
    // just this bend to draw again and clears the mark.
    EXPECT_FALSE(s.bLayoutDirty);
    EXPECT_TRUE(bend->link.IsDirty());
    // The level 30 is cut to the highest step when the curve is stored, not when it is drawn, so
    // the model never holds an index past the table.
    EXPECT_EQ(bend->info.values[9], MVBendInfo::kHighestStep);
    // The bend is drawn again into the same node, which is why the pointer taken at the start can
    // still be asked for its segments.
    s.UpdateScene(&driver.root);
    EXPECT_FALSE(bend->link.IsDirty());
    // Up, release, up again.
    EXPECT_EQ(node->GetSegments().GetCount(), 3u);
    command.Undo();
    EXPECT_FALSE(s.bLayoutDirty);
    s.UpdateScene(&driver.root);
    EXPECT_EQ(node->GetSegments().GetCount(), 1u);
}

// Values out of range and edits that would change nothing are refused:
// the factories give no command, and a command made anyway leaves the
// score as it was, done, undone and deleted.
TEST(ConnectionCommands, Refused)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVPitch* guitar0 = P(s, 0, kGuitar, 0);
    MVPitch* guitar1 = P(s, 0, kGuitar, 1);
    MVPitch* tab0 = P(s, 0, kTab, 0);
    MVPitch* tab1 = P(s, 0, kTab, 1);

    // Factories.
    EXPECT_EQ(MVAddTieExecution(&s, nullptr), nullptr);
    EXPECT_EQ(MVAddTieExecution(&s, P(s, 0, kPiano, 0, 0)), nullptr); // has a tie
    // Bar 2 is empty in the fixture. The rest's pitch entry is not null, so this call shows that
    // the factory looks at more than the pointer. The rest is committed before the first dump and
    // is thus part of the state compared below.
    MVNote* rest = mvtest::AddRest(s, 2, kPiano, 0, 1, MVNoteTypeQuarter);
    s.CommitChange();
    EXPECT_EQ(MVAddTieExecution(&s, rest->pitches[0]), nullptr);
    EXPECT_EQ(MVCreateGlissandoExecution(s, MVGlissandoStraight, guitar0, guitar1), nullptr); // already so
    EXPECT_EQ(MVCreateGlissandoExecution(s, MVGlissandoWavy, guitar0, guitar0), nullptr);
    EXPECT_EQ(MVCreateGlissandoExecution(s, MVGlissandoWavy, guitar0, nullptr), nullptr);
    EXPECT_EQ(MVCreateGlissandoExecution(s, MVGlissandoWavy, nullptr, guitar1), nullptr);
    // No glissando starts at guitar1, so this cannot be refused as already so.
    EXPECT_EQ(MVCreateGlissandoExecution(s, static_cast<MVGlissandoType>(3), guitar1, guitar0), nullptr);
    EXPECT_EQ(MVCreateGlissandoExecution(s, static_cast<MVGlissandoType>(-1), guitar1, guitar0), nullptr);
    EXPECT_EQ(MVCreateShiftSlideExecution(s, false, tab1, P(s, 0, kTab, 2)), nullptr); // already so
    EXPECT_EQ(MVCreateShiftSlideExecution(s, false, tab1, tab1), nullptr);
    EXPECT_EQ(MVCreateShiftSlideExecution(s, false, tab1, nullptr), nullptr);
    EXPECT_EQ(MVCreateStringArticulationExecution(s, MVStringArticulationHammerOn, true, tab0, tab1), nullptr);
    EXPECT_EQ(MVCreateStringArticulationExecution(s, static_cast<MVStringArticulationType>(3), true, tab1, tab0),
              nullptr);
    // The factory is for a pitch without a bend; the curve of an existing one is changed with
    // MVSetBendInfoCommand.
    EXPECT_EQ(MVSetBendExecution(s, *P(s, 0, kTab, 2), MVBendInfo()), nullptr); // has a bend
    // Counted before the commands below are made, so whatever their constructors add to the lists
    // must be gone again once they are deleted.
    const uint64_t glissandi = s.glissandi.GetCount();
    const uint64_t slides = s.shiftSlides.GetCount();
    const uint64_t articulations = s.stringArticulations.GetCount();

    // Commands made with unsafe values.
    mvtest::ObjectIds ids;
    // Dumped before the commands exist, so a constructor that changed the score would show in the
    // first comparison.
    const std::string before = mvtest::DumpScore(s, ids);
    MVTie* tie = Tie(P(s, 0, kPiano, 0, 0));
    MVSlur* slur = SlurFrom(s, kPiano);
    MVStringArticulation* hammer = Articulation(tab0);
    // A plain array, because a vector cannot be filled from a braced list of unique_ptr, which
    // cannot be copied. Several entries start at guitar0 or tab0, which already have a glissando
    // and a hammer-on; a refused create must leave these in place too.
    std::unique_ptr<MVCommand> commands[] = {
        std::make_unique<MVSetTieOrientationCommand>(&s, tie, static_cast<MVOrientation>(3)),
        std::make_unique<MVSetTieOrientationCommand>(&s, tie, static_cast<MVOrientation>(-1)),
        std::make_unique<MVSetSlurOrientationCommand>(&s, slur, static_cast<MVOrientation>(7)),
        std::make_unique<MVSetStringArticulationPlacementCommand>(&s, hammer, static_cast<MVOrientation>(3)),
        std::make_unique<MVSetFingerPickingCommand>(&s, tab1, static_cast<MVFingerPickingType>(14)),
        std::make_unique<MVSetFingerPickingCommand>(&s, tab1, static_cast<MVFingerPickingType>(-1)),
        std::make_unique<MVCreateGlissandoCommand>(s, static_cast<MVGlissandoType>(9), guitar0, guitar1),
        std::make_unique<MVCreateGlissandoCommand>(s, MVGlissandoWavy, guitar0, guitar0),
        std::make_unique<MVCreateGlissandoCommand>(s, MVGlissandoWavy, guitar0, nullptr),
        std::make_unique<MVCreateStringArticulationCommand>(s, static_cast<MVStringArticulationType>(5), true, tab0,
                                                            tab1),
        std::make_unique<MVCreateStringArticulationCommand>(s, MVStringArticulationPullOff, true, tab0, nullptr),
        std::make_unique<MVSetTieCommand>(&s, nullptr, nullptr),
        std::make_unique<MVSetBendCommand>(&s, nullptr, MVScore::CreateBend(MVBendInfo())),
        std::make_unique<MVDeleteBendCommand>(&s, nullptr),
        std::make_unique<MVDeleteGlissandoCommand>(&s, nullptr),
    };
    for (auto& c : commands) {
        // Puts the command's name into a failure message, since all of them share the expectations
        // below.
        SCOPED_TRACE(c->GetName());
        c->Execute();
        s.CommitChange();
        EXPECT_EQ(before, mvtest::DumpScore(s, ids));
        // Undo after a refused Execute must not act as if something had been done. The create with
        // type 9, for example, must not take the fixture's glissando off guitar0.
        c->Undo();
        s.CommitChange();
        EXPECT_EQ(before, mvtest::DumpScore(s, ids));
    }
    // Deleted here and not at the end of the scope, so that the dump and the counts below see the
    // score after the destructors have run.
    for (auto& c : commands)
        c.reset();
    EXPECT_EQ(before, mvtest::DumpScore(s, ids));
    EXPECT_EQ(s.glissandi.GetCount(), glissandi);
    EXPECT_EQ(s.shiftSlides.GetCount(), slides);
    EXPECT_EQ(s.stringArticulations.GetCount(), articulations);
}

// A deleted connection that the start pitch replaced meanwhile is not
// bound over the new one, and is freed with the command.
TEST(ConnectionCommands, DeletedConnectionDoesNotDisplaceANewOne)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVPitch* start = P(s, 0, kGuitar, 0);
    MVGlissando* old = Glissando(start);
    auto* remove = new MVDeleteGlissandoCommand(&s, old);
    remove->Execute();
    MVGlissando* fresh = s.CreateGlissando(MVGlissandoWavy);
    // The start pitch is free after Execute, so the new glissando can take it. The command still
    // remembers the same pitch as the place for the old one.
    s.AttachGlissando(fresh, start, P(s, 0, kGuitar, 2));
    // Undo finds the pitch taken and leaves the old glissando unbound, in the command. Binding it
    // would push out fresh.
    remove->Undo();
    EXPECT_EQ(Glissando(start), fresh);
    EXPECT_EQ(old->start, nullptr);
    delete remove;
    // The old glissando is gone from the list along with the command, which leaves fresh as the
    // only entry, at place 0.
    EXPECT_EQ(s.glissandi.GetCount(), 1u);
    EXPECT_EQ(s.glissandi[0], fresh);

    MVPitch* bent = P(s, 0, kTab, 2);
    MVBend* bend = Bend(bent);
    auto* unbend = new MVDeleteBendCommand(&s, bend);
    unbend->Execute();
    // CreateBend is called on the class and not on a score, so there is no list to count here, and
    // the bend is checked through its pitch.
    MVBend* other = MVScore::CreateBend(MVBendInfo());
    s.SetPitchBend(bent, other);
    unbend->Undo();
    EXPECT_EQ(Bend(bent), other);
    // Frees the bend that the command kept, not the one now on the pitch, which is asked for once
    // more afterwards.
    delete unbend;
    EXPECT_EQ(Bend(bent), other);
}

TEST(ConnectionCommands, Names)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVPitch* p = P(s, 0, kTab, 0);
    MVShiftSlide* slide = Slide(P(s, 0, kTab, 1));
    MVStringArticulation* a = Articulation(p);
    MVBend* bend = Bend(P(s, 0, kTab, 2));
    MVTie* tie = Tie(p);
    MVSlur* slur = SlurFrom(s, kPiano);
    // None of these commands is executed; they are only made, asked for their name and deleted.
    // The constructors must therefore take the null arguments, and the create and delete commands
    // for the same attached slur must both leave it to the score when they go.
    const std::pair<std::unique_ptr<MVCommand>, const char*> names[] = {
        {std::make_unique<MVSetTieCommand>(&s, p, nullptr), "Set Tie"},
        {std::make_unique<MVSetTieOrientationCommand>(&s, tie, MVOrientationUp), "Set tie orientation"},
        {std::make_unique<MVCreateSlurCommand>(&s, slur), "Create Slur"},
        {std::make_unique<MVDeleteSlurCommand>(&s, slur), "Delete Slur"},
        {std::make_unique<MVSetSlurOrientationCommand>(&s, slur, MVOrientationUp), "Set slur orientation"},
        {std::make_unique<MVCreateGlissandoCommand>(s, MVGlissandoWavy, nullptr, nullptr), "Create Glissando"},
        {std::make_unique<MVDeleteGlissandoCommand>(&s, nullptr), "Delete Glissando"},
        {std::make_unique<MVCreateStringSlideCommand>(&s, nullptr, nullptr, nullptr), "Create shift slide"},
        {std::make_unique<MVDeleteStringSlideCommand>(&s, slide), "Delete shift slide"},
        {std::make_unique<MVSetStringSlideShowSymbolCommand>(&s, slide), "Set shift slide show symbol"},
        {std::make_unique<MVCreateStringArticulationCommand>(s, MVStringArticulationPullOff, true, nullptr, nullptr),
         "Create string articulation"},
        {std::make_unique<MVDeleteStringArticulationCommand>(&s, a), "Delete string articulation"},
        {std::make_unique<MVSetStringArticulationPlacementCommand>(&s, a, MVOrientationUp),
         "Set string articulation placement"},
        {std::make_unique<MVSetStringArticulationShowSymbolCommand>(&s, a), "Set string articulation show symbol"},
        {std::make_unique<MVSetBendCommand>(&s, p, nullptr), "Set pitch bend"},
        {std::make_unique<MVSetBendInfoCommand>(&s, bend, MVBendInfo()), "Set bend info"},
        {std::make_unique<MVDeleteBendCommand>(&s, bend), "Delete pitch bend"},
        {std::make_unique<MVSetFingerPickingCommand>(&s, p, MVFingerPickingNone), "Set finger picking"},
    };
    for (const auto& [command, name] : names)
        EXPECT_STREQ(command->GetName(), name);
}

} // namespace
