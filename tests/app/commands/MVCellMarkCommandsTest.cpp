// Dynamics, chord symbols, tempo changes, handbell marks and bar tempo
// marks over every kind of stave (a tablature linked with a standard
// stave, percussion, numbered): done or recorded, undone and redone with
// the very same marks in the very same order, deleted done or undone
// without a leak or a double free; marks and values the score cannot hold
// refused.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

#include "app/commands/MVCellMarkCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPredefinedChords.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVRecordedRoundTrip.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

constexpr LGuiColor kRed{0xFFFF, 0, 0};

// Walks the first voice only, as MakeScore and the cases bind marks to its notes alone. A missing
// cell or too short a list is reported as a test failure with "bar/stave", but null still comes
// back and the caller runs on with it.
MVNote* At(MVScore& s, unsigned bar, unsigned stave, unsigned n = 0)
{
    MVCell* cell = s.GetCell(bar, stave);
    MVNote* note = cell ? cell->voices[0].notes.GetHead() : nullptr;
    // The test happens before the decrement: with n = 2 it steps twice and stops when n is 0. The
    // null test comes first, so a short list ends the walk instead of being read past its end.
    while (note && n--)
        note = static_cast<MVNote*>(note->next);
    EXPECT_NE(note, nullptr) << bar << "/" << stave;
    return note;
}

// The n-th mark of a list.
template <class T>
T* Nth(const LList<T>& list, unsigned n)
{
    // Gives null when the list holds n marks or fewer and reports nothing itself. Index 0 is the
    // head, which is the mark put in last.
    T* mark = list.GetHead();
    while (mark && n--)
        mark = static_cast<T*>(mark->next);
    return mark;
}

// The cell must exist, as it is dereferenced unchecked; the same goes for the chord and handbell
// lookups below.
MVDynamics* Dyn(MVScore& s, unsigned bar, unsigned stave, unsigned n = 0)
{
    return Nth(s.GetCell(bar, stave)->dynamics, n);
}
MVChord* ChordAt(MVScore& s, unsigned bar, unsigned stave, unsigned n = 0)
{
    return Nth(s.GetCell(bar, stave)->chords, n);
}
MVHandbellMark* Bell(MVScore& s, unsigned bar, unsigned stave, unsigned n = 0)
{
    return Nth(s.GetCell(bar, stave)->handbellMarks, n);
}
// Tempo changes are looked up in the list of the bar, not of a cell, so no stave is asked for even
// though each one is attached through a cell.
MVDynamicTempo* Change(MVScore& s, unsigned bar, unsigned n = 0) { return Nth(s.bars[bar]->dynamicTempos, n); }

// Copies one entry of the predefined chord table by its position. Two calls with the same position
// give equal values, which lets a case compare a chord's info with Chart(5) after an undo.
MVChordInfo Chart(unsigned position)
{
    MVChordInfo info;
    MVPredefinedChordIterator(position).Get(info);
    return info;
}

// A binding without a note stands at its x and y alone. The third member stays 0 in all bindings
// built here.
MVCellBinding Binding(float x, float y, MVBaseNote* note = nullptr) { return {x, y, 0, note}; }

// As the file reader puts marks in: each at the head of its list.
MVDynamics* PutDynamics(MVScore& s, unsigned bar, unsigned stave, MVDynamicsType type, const MVCellBinding& b)
{
    MVDynamics* mark = MVScore::CreateDynamics(type);
    mark->binding = b;
    // A last argument of 0 leaves x as bound above: the p mark put at 2.0 is expected at 2.75 once
    // a case has dragged it by 0.75.
    s.MoveDynamics(mark, s.GetCell(bar, stave), 0);
    return mark;
}
MVChord* PutChord(MVScore& s, unsigned bar, unsigned stave, unsigned chart, const MVCellBinding& b)
{
    // Made through the score object, while the other kinds of mark come from static functions of
    // MVScore.
    MVChord* mark = s.CreateChord(Chart(chart));
    mark->binding = b;
    s.MoveChord(mark, s.GetCell(bar, stave), 0);
    return mark;
}
MVDynamicTempo* PutChange(MVScore& s, unsigned bar, unsigned stave, MVDynamicTempoType type, const MVCellBinding& b)
{
    MVDynamicTempo* mark = MVScore::CreateDynamicTempo(type, nullptr);
    mark->binding = b;
    // Attaching takes a cell, yet the mark ends up in the list of that cell's bar, where Change
    // finds it.
    s.AttachDynamicTempo(mark, s.GetCell(bar, stave));
    return mark;
}
MVHandbellMark* PutBell(MVScore& s, unsigned bar, unsigned stave, MVHandbellMarkType type, const MVCellBinding& b)
{
    MVHandbellMark* mark = MVScore::CreateHandbellMark(type);
    mark->binding = b;
    s.AttachHandbellMark(mark, s.GetCell(bar, stave));
    return mark;
}

// Staves: 0 treble, 1 bass, 2 guitar linked with the tablature 3, 4
// percussion, 5 numbered; two bars to a system, a tempo mark of 90
// "Andante" in bar 2.
//   cell 0/0: dynamics mf (bound to the first note) ahead of p; a chord
//     bound to the second note; handbell marks;
//   cell 0/3 (tablature): dynamics f, a chord; cell 1/3 a handbell mark;
//   cell 0/4 (percussion): two handbell marks; cell 1/4 dynamics sfz and
//     a chord;
//   tempo changes: rit. in bar 0 bound to the third note of stave 0,
//     accel. in bar 1.
std::unique_ptr<MVScore> MakeScore()
{
    // A failed load is reported but does not stop the set-up.
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(4, 2);
    MVScore& s = *score;
    // Puts notes at 0.5, 1.5 and 2.5 with values 40, 42 and 44. Marks bound to the second and
    // third note below use x = 1.5 and 2.5 to match. The notes have to come before the marks,
    // since At looks them up while the bindings are built.
    for (unsigned i = 0; i < 3; ++i)
        AddNote(s, 0, 0, 0, 0.5f + i, MVNoteTypeQuarter, {{40 + 2 * i}});
    AddNote(s, 1, 0, 0, 0.5f, MVNoteTypeHalf, {{40}});
    // Bars 2 and 3 get no notes here; they serve the tempo mark cases, which need none.
    for (unsigned bar : {0u, 1u}) {
        AddNote(s, bar, 1, 0, 0.5f, MVNoteTypeHalf, {{28}});
        AddNote(s, bar, 2, 0, 0.5f, MVNoteTypeQuarter, {{37}});
        AddNote(s, bar, 3, 0, 0.5f, MVNoteTypeQuarter, {{37}});
        AddNote(s, bar, 4, 0, 0.5f, MVNoteTypeQuarter, {{38}});
        AddNote(s, bar, 5, 0, 0.5f, MVNoteTypeQuarter, {{35}});
    }
    // Put in first so that mf, put in next, lands ahead of it: mf is index 0 and p index 1.
    // Several cases rely on this order to tell a mark restored to its place from one restored to
    // the head.
    PutDynamics(s, 0, 0, MVDynamicsP, Binding(2.0f, 3.0f));
    PutDynamics(s, 0, 0, MVDynamicsMF, Binding(0.5f, 3.0f, At(s, 0, 0)));
    PutDynamics(s, 0, 3, MVDynamicsF, Binding(0.5f, 2.0f, At(s, 0, 3)));
    PutDynamics(s, 1, 4, MVDynamicsSFZ, Binding(1.0f, 1.5f));
    PutChord(s, 0, 0, 0, Binding(1.5f, -1.0f, At(s, 0, 0, 1)));
    PutChord(s, 0, 3, 5, Binding(0.5f, -1.0f));
    PutChord(s, 1, 4, 10, Binding(1.0f, -1.0f));
    PutChange(s, 0, 0, MVDynamicTempoRit, Binding(2.5f, -2.0f, At(s, 0, 0, 2)));
    PutChange(s, 1, 0, MVDynamicTempoAccel, Binding(1.0f, -2.0f));
    PutBell(s, 0, 0, MVHandbellEcho, Binding(1.0f, 4.0f));
    // Same order at work: pluck goes in first and ends at index 1, behind shake.
    PutBell(s, 0, 4, MVHandbellPluck, Binding(2.0f, 2.0f));
    PutBell(s, 0, 4, MVHandbellShake, Binding(0.5f, 2.0f, At(s, 0, 4)));
    PutBell(s, 1, 3, MVHandbellGyro, Binding(1.0f, 2.5f));
    s.CommitChange();
    return score;
}

// The canonical dump and what it leaves out that these commands change:
// the tempo marks' offsets and hidden texts, the chord charts' carried
// value and the default chord name colour.
std::string Dump(MVScore& s, mvtest::ObjectIds& ids)
{
    // The ids are handed in by the caller, so that several dumps can share them. Two dumps then
    // agree only if the same objects stand in the same places, not merely equal copies.
    std::ostringstream o;
    o << mvtest::DumpScore(s, ids) << "chord names " << mvtest::DumpColor(s.chordNameColor) << "\n";
    for (uint32_t b = 0; b < s.barCount; ++b) {
        const MVBar& bar = *s.bars[b];
        // The text is written whether the mark is shown or not. Deleting the mark of bar 2 leaves
        // "Andante" in the bar, and a change to such a hidden text would otherwise go unseen.
        o << "bar " << b << " tempo mark " << mvtest::DumpFloat(bar.tempoMarkX) << ","
          << mvtest::DumpFloat(bar.tempoMarkY) << " " << mvtest::DumpText(bar.tempoText) << "\n";
        for (uint32_t c = 0; c < bar.cellCount; ++c)
            for (const MVChord* chord = bar.cells[c]->chords.GetHead(); chord;
                 chord = static_cast<const MVChord*>(chord->next))
                o << " chord " << ids.Id(chord) << " value=" << chord->chordInfo.value << "\n";
    }
    return o.str();
}

using Case = mvtest::CommandCase;

// The move tools' drags, recorded with the cell and binding from before.
template <class T, class C>
MVCommand* Drag(MVScore& s, T* mark, const std::function<void(T*)>& drag)
{
    // Cell and binding have to be read before the drag runs, because the drag overwrites both in
    // the mark. The command gets the old place as arguments and the mark itself already stands in
    // the new one. C cannot be deduced, so callers name both types, which also lets a plain lambda
    // convert to the std::function parameter.
    MVCell* cell = mark->GetCell();
    const MVCellBinding binding = mark->binding;
    drag(mark);
    mark->link.Dirty();
    return new C(&s, cell, mark, binding);
}

// Each row gives the test name, the command's text, a function that builds the command, whether
// the change is already made when that function returns, and optional checks of the done and the
// undone score. Recorded creations and moves say true, because they change the score first and
// build the command after; the others say false and change nothing until executed. A null check
// leaves the comparison of dumps to do the work.
const Case kCases[] = {
    // --- Recorded creations ---
    {"CreateDynamicsOnTablature", "Create Dynamics",
     [](MVScore& s) {
         // The mark is in its cell before the command exists; the command only records it. Bound
         // to a note of the tablature cell, so the note binding has to survive the round trip too.
         MVDynamics* mark = PutDynamics(s, 1, 3, MVDynamicsFP, Binding(0.5f, 2.0f, At(s, 1, 3)));
         return MVCreateDynamicsUndo(&s, mark);
     },
     true, [](MVScore& s) { EXPECT_EQ(Dyn(s, 1, 3)->type, MVDynamicsFP); },
     [](MVScore& s) { EXPECT_TRUE(s.GetCell(1, 3)->dynamics.IsEmpty()); }},
    {"CreateDynamicsAheadOfOthers", "Create Dynamics",
     [](MVScore& s) { return MVCreateDynamicsUndo(&s, PutDynamics(s, 0, 0, MVDynamicsFFF, Binding(3.0f, 3.0f))); },
     true, [](MVScore& s) { EXPECT_EQ(Dyn(s, 0, 0, 2)->type, MVDynamicsP); }, nullptr},
    {"CreateChordOnPercussion", "Add Chord",
     [](MVScore& s) { return MVCreateChordUndo(&s, PutChord(s, 0, 4, 20, Binding(0.5f, -1.0f, At(s, 0, 4)))); },
     true, [](MVScore& s) { EXPECT_EQ(s.GetCell(0, 4)->chords.GetCount(), 1u); }, nullptr},
    {"CreateDynamicTempo", "Create Dynamic Tempo",
     [](MVScore& s) {
         return MVCreateDynamicTempoUndo(s, PutChange(s, 1, 0, MVDynamicTempoATempo, Binding(1.5f, -2.0f)));
     },
     true,
     [](MVScore& s) {
         // The new change goes to the head, ahead of accel. from MakeScore. After the undo only
         // accel. is left, hence the count of 1. The back pointer to the bar is checked because it
         // is kept apart from the list.
         EXPECT_EQ(Change(s, 1)->type, MVDynamicTempoATempo);
         EXPECT_EQ(Change(s, 1)->bar, s.bars[1]);
     },
     [](MVScore& s) { EXPECT_EQ(s.bars[1]->dynamicTempos.GetCount(), 1u); }},
    {"CreateHandbellMarkOnTablature", "Create handbell mark",
     [](MVScore& s) {
         return MVCreateHandbellMarkUndo(s, *PutBell(s, 0, 3, MVHandbellMallet, Binding(0.5f, 2.0f, At(s, 0, 3))));
     },
     true, nullptr, nullptr},

    // --- Recorded moves ---
    {"MoveDynamicsWithinItsCell", "Move Dynamics",
     [](MVScore& s) {
         // Index 1 is p at x = 2.0, so the drag leaves it at 2.75. Only the binding changes; the
         // mark must keep its place behind mf.
         return Drag<MVDynamics, MVMoveDynamicsCommand>(s, Dyn(s, 0, 0, 1), [](MVDynamics* d) {
             d->binding.x += 0.75f;
             d->binding.y -= 0.5f;
         });
     },
     true,
     [](MVScore& s) {
         EXPECT_EQ(Dyn(s, 0, 0, 1)->type, MVDynamicsP);
         EXPECT_FLOAT_EQ(Dyn(s, 0, 0, 1)->binding.x, 2.75f);
     },
     nullptr},
    {"MoveDynamicsToTablature", "Move Dynamics",
     [](MVScore& s) {
         return Drag<MVDynamics, MVMoveDynamicsCommand>(s, Dyn(s, 0, 0), [&s](MVDynamics* d) {
             // The binding is replaced after the move, as mf was bound to the first note of cell
             // 0/0 and would otherwise still name a note of the cell it has left.
             s.MoveDynamics(d, s.GetCell(1, 3), 0);
             d->binding = Binding(0.5f, 2.5f, At(s, 1, 3));
         });
     },
     true,
     [](MVScore& s) {
         // With mf gone, p moves up to index 0 of the old cell. The undo has to put mf back ahead
         // of it.
         EXPECT_EQ(Dyn(s, 1, 3)->type, MVDynamicsMF);
         EXPECT_EQ(Dyn(s, 0, 0)->type, MVDynamicsP);
     },
     [](MVScore& s) { EXPECT_TRUE(s.GetCell(1, 3)->dynamics.IsEmpty()); }},
    {"MoveChordWithinItsCell", "Move Chord",
     [](MVScore& s) {
         // Rebinds the chord from the second note to the third without leaving the cell, so the
         // undo has to bring back the note pointer as well as the position.
         return Drag<MVChord, MVMoveChordCommand>(
             s, ChordAt(s, 0, 0), [&s](MVChord* c) { c->binding = Binding(2.5f, -1.5f, At(s, 0, 0, 2)); });
     },
     true, [](MVScore& s) { EXPECT_EQ(ChordAt(s, 0, 0)->binding.note, At(s, 0, 0, 2)); }, nullptr},
    {"MoveChordToPercussion", "Move Chord",
     [](MVScore& s) {
         return Drag<MVChord, MVMoveChordCommand>(s, ChordAt(s, 0, 3), [&s](MVChord* c) {
             // Unlike the dynamics case above, the drag sets no binding of its own; whatever the
             // model makes of it with an offset of 0.25 is what a redo has to reproduce.
             s.MoveChord(c, s.GetCell(0, 4), 0.25f);
         });
     },
     true, [](MVScore& s) { EXPECT_TRUE(s.GetCell(0, 3)->chords.IsEmpty()); },
     [](MVScore& s) { EXPECT_TRUE(s.GetCell(0, 4)->chords.IsEmpty()); }},
    {"MoveDynamicTempoToTheNextBar", "Move Dynamic Tempo",
     [](MVScore& s) {
         // Done by hand instead of through Drag, because this command takes the score by
         // reference. The cell is read before detaching, while the mark still has one.
         MVDynamicTempo* mark = Change(s, 0);
         MVCell* cell = mark->GetCell();
         const MVCellBinding binding = mark->binding;
         s.DetachDynamicTempo(mark);
         mark->binding = Binding(2.0f, -2.0f);
         s.AttachDynamicTempo(mark, s.GetCell(1, 0));
         return new MVMoveDynamicTempoCommand(s, cell, mark, binding);
     },
     true,
     [](MVScore& s) {
         // rit. was the only change in bar 0, so that bar's list is empty afterwards, and the
         // mark's own bar pointer has to follow it to bar 1 and back.
         EXPECT_TRUE(s.bars[0]->dynamicTempos.IsEmpty());
         EXPECT_EQ(Change(s, 1)->bar, s.bars[1]);
     },
     [](MVScore& s) { EXPECT_EQ(Change(s, 0)->bar, s.bars[0]); }},
    {"MoveHandbellMark", "Move handbell mark",
     [](MVScore& s) {
         // Index 1 is pluck. This command takes no cell: only the binding changes, and the mark
         // stays in its list.
         MVHandbellMark* mark = Bell(s, 0, 4, 1);
         const MVCellBinding binding = mark->binding;
         mark->binding = Binding(1.25f, 2.5f);
         mark->link.Dirty();
         return new MVMoveHandbellMarkCommand(s, *mark, binding);
     },
     true, [](MVScore& s) { EXPECT_EQ(Bell(s, 0, 4, 1)->binding.note, nullptr); }, nullptr},
    {"MoveTempoMark", "Move tempo mark",
     [](MVScore& s) {
         // Bar 2 is the one that carries a tempo mark. The old offsets are saved first, since the
         // command receives them as arguments and the new ones are already in the bar.
         MVBar* bar = s.bars[2];
         const float x = bar->tempoMarkX;
         const float y = bar->tempoMarkY;
         bar->tempoMarkX = 1.5f;
         bar->tempoMarkY = 3.0f;
         bar->MarkChanged();
         return new MVMoveMetronomeCommand(&s, bar, x, y);
     },
     true, nullptr, [](MVScore& s) { EXPECT_FLOAT_EQ(s.bars[2]->tempoMarkY, 2.0f); }},

    // --- Deletions ---
    {"DeleteDynamicsBehindAnother", "Delete Dynamics",
     [](MVScore& s) { return MVDeleteDynamicsExecution(&s, Dyn(s, 0, 0, 1)); }, false,
     [](MVScore& s) { EXPECT_EQ(s.GetCell(0, 0)->dynamics.GetCount(), 1u); },
     // Back in its place, not at the head.
     [](MVScore& s) { EXPECT_EQ(Dyn(s, 0, 0, 1)->type, MVDynamicsP); }},
    {"DeleteDynamicsOnPercussion", "Delete Dynamics",
     [](MVScore& s) { return MVDeleteDynamicsExecution(&s, Dyn(s, 1, 4)); }, false, nullptr, nullptr},
    {"DeleteChordOnTablature", "Remove Chord", [](MVScore& s) { return MVDeleteChordExecution(&s, ChordAt(s, 0, 3)); },
     false, nullptr, nullptr},
    {"DeleteDynamicTempoBoundToANote", "Delete Dynamic Tempo",
     [](MVScore& s) { return MVDeleteDynamicTempoExecution(s, Change(s, 0)); }, false,
     [](MVScore& s) { EXPECT_TRUE(s.bars[0]->dynamicTempos.IsEmpty()); },
     [](MVScore& s) { EXPECT_EQ(Change(s, 0)->binding.note, At(s, 0, 0, 2)); }},
    {"DeleteHandbellMarkBehindAnother", "Delete handbell mark",
     [](MVScore& s) { return MVDeleteHandbellMarkExecution(s, *Bell(s, 0, 4, 1)); }, false, nullptr,
     [](MVScore& s) { EXPECT_EQ(Bell(s, 0, 4, 1)->type, MVHandbellPluck); }},

    // --- Chord settings ---
    {"SetChordInfoOnTablature", "Set chord data",
     [](MVScore& s) { return MVSetChordInfoExecution(&s, ChordAt(s, 0, 3), Chart(200)); }, false,
     [](MVScore& s) { EXPECT_EQ(ChordAt(s, 0, 3)->chordInfo, Chart(200)); },
     [](MVScore& s) { EXPECT_EQ(ChordAt(s, 0, 3)->chordInfo, Chart(5)); }},
    {"SetChordFlag", "Change chord option",
     [](MVScore& s) {
         // The exclusive or flips the two lowest bits and keeps the rest, so the new value always
         // differs from the old one: 0 becomes 3, 1 becomes 2. The cast undoes the promotion to
         // int.
         return new MVSetChordFlagCommand(&s, ChordAt(s, 0, 0),
                                          static_cast<uint8_t>(ChordAt(s, 0, 0)->chordInfo.display ^ 3));
     },
     false, nullptr, nullptr},
    {"SetChordNameStyleOnPercussion", "Set chord name style",
     [](MVScore& s) {
         const LFontAttributes font("DejaVu Serif", 0.4f, LFontAttributes::kUnitContext, LFontAttributes::kItalic);
         return new MVSetChordNameStyleCommand(s, *ChordAt(s, 1, 4), font, kRed);
     },
     false,
     [](MVScore& s) {
         EXPECT_STREQ(ChordAt(s, 1, 4)->font.szFamily, "DejaVu Serif");
         EXPECT_EQ(ChordAt(s, 1, 4)->colour.red, kRed.red);
     },
     nullptr},
    {"SetDefaultChordNameStyle", "Set default chord name style",
     [](MVScore& s) {
         // Goes to the score's default font and colour, not to a chord mark, which is why Dump
         // writes the default colour as well.
         const LFontAttributes font("DejaVu Sans", 0.35f, LFontAttributes::kUnitContext, LFontAttributes::kBold);
         return new MVSetDefaultChordNameStyleCommand(s, font, kRed);
     },
     false,
     [](MVScore& s) {
         EXPECT_EQ(s.chordNameFont.style, LFontAttributes::kBold);
         EXPECT_EQ(s.chordNameColor.red, kRed.red);
     },
     nullptr},

    // --- Bar tempo ---
    {"SetTempoOfTheFirstBar", "Set tempo",
     [](MVScore& s) { return MVSetMetronomeExecution(&s, true, true, 100, 96, true, "Allegro", 0); }, false,
     [](MVScore& s) {
         // The first bar's tempo is also the score's own, so both change together. The undo has to
         // return 120 and 64 and take away the mark, which bar 0 did not have before.
         EXPECT_EQ(s.tempo, 100u);
         EXPECT_EQ(s.tempoBeatUnit, 96u);
         EXPECT_TRUE(s.bars[0]->bTempoMark);
         EXPECT_STREQ(s.bars[0]->tempoText, "Allegro");
     },
     [](MVScore& s) {
         EXPECT_EQ(s.tempo, 120u);
         EXPECT_EQ(s.tempoBeatUnit, 64u);
         EXPECT_FALSE(s.bars[0]->bTempoMark);
     }},
    // The score's own default comes back, though the first bar had another.
    {"FirstBarTempoGivesTheScoresDefaultBack", "Set tempo",
     [](MVScore& s) {
         // Makes the score's default (80) differ from the first bar's tempo (120). The command
         // sets both to 100. An undo that copied the bar's old value into the score would give 120
         // here instead of 80, so the two must be kept separately.
         s.tempo = 80;
         return MVSetMetronomeExecution(&s, true, false, 100, 64, false, nullptr, 0);
     },
     false, [](MVScore& s) { EXPECT_EQ(s.tempo, 100u); },
     [](MVScore& s) {
         EXPECT_EQ(s.tempo, 80u);
         EXPECT_EQ(s.bars[0]->tempo, 120u);
     }},
    {"SetTempoWithoutTextKeepsTheText", "Set tempo",
     [](MVScore& s) { return MVSetMetronomeExecution(&s, true, true, 60, 32, false, nullptr, 2); }, false,
     [](MVScore& s) {
         // A null text with the text flag off changes the tempo only; "Andante" stays in the bar.
         // The score's default remains 120, because bar 2 is not the first bar.
         EXPECT_EQ(s.bars[2]->tempo, 60u);
         EXPECT_STREQ(s.bars[2]->tempoText, "Andante");
         EXPECT_EQ(s.tempo, 120u);
     },
     [](MVScore& s) {
         EXPECT_TRUE(s.bars[2]->bShowTempoText);
         EXPECT_STREQ(s.bars[2]->tempoText, "Andante");
     }},
    {"SetTempoOnTheLastBar", "Set tempo",
     [](MVScore& s) { return MVSetMetronomeExecution(&s, true, true, 10000, 1, true, "Presto", 3); }, false,
     nullptr, nullptr},
    {"DeleteTempoMark", "Delete tempo mark", [](MVScore& s) { return new MVDeleteMetronomeCommand(&s, s.bars[2]); },
     false,
     [](MVScore& s) {
         // Deleting only switches the mark off: the tempo of 90 and the text stay in the bar.
         const MVBar& bar = *s.bars[2];
         EXPECT_FALSE(bar.bTempoMark);
         EXPECT_EQ(bar.tempo, 90u);
         EXPECT_STREQ(bar.tempoText, "Andante");
     },
     [](MVScore& s) {
         // All three flags have to come back, not just the one for the mark itself, or the
         // restored mark would lose its number or its text.
         const MVBar& bar = *s.bars[2];
         EXPECT_TRUE(bar.bTempoMark);
         EXPECT_TRUE(bar.bShowTempoMark);
         EXPECT_TRUE(bar.bShowTempoText);
         EXPECT_EQ(bar.tempo, 90u);
     }},
};

// The parameter is the index of a row in kCases and a flag for how the run ends, which shows in
// the test's name as "Undone" or "Done". Both endings matter, as a command destroyed in one state
// or the other may or may not hold a mark.
class MVCellMarkCommands : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(MVCellMarkCommands, RoundTrip)
{
    const Case& c = kCases[std::get<0>(GetParam())];
    SCOPED_TRACE(c.name);
    // A new score for each run, so that rows may change it freely and do not depend on their
    // order.
    auto score = MakeScore();
    mvtest::RunCommandCase(*score, c, std::get<1>(GetParam()), Dump);
}

// Range leaves out its upper end, so the indexes run from 0 to the last row. A row added to kCases
// is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(All, MVCellMarkCommands,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(kCases))), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             // Googletest wants unique names of letters, digits and underscores,
                             // so row names must not repeat or contain blanks.
                             return std::string(kCases[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "Undone" : "Done");
                         });

// --- Edge cases ------------------------------------------------------------------

// Execute, undo and redo leave the score as it was.
void ExpectNoChange(MVScore& score, MVCommand* command)
{
    // Callers pass a freshly built command and do not touch it afterwards. Most build it directly,
    // past the factory, so that the command's own checks are put to the test.
    mvtest::ExpectCommandChangesNothing(score, command, Dump);
}

// A recorded creation undone holds its mark and frees it with itself; a
// deletion done holds it likewise.
TEST(MVCellMarkCommandsEdges, UndoneCreationOwnsItsMark)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVDynamics* mark = PutDynamics(s, 1, 0, MVDynamicsPP, Binding(1.0f, 3.0f));
    // The cast down is needed to reach GetHeld. Declared after the score, the command is destroyed
    // before it.
    auto create = std::unique_ptr<MVCreateDynamicsCommand>(
        static_cast<MVCreateDynamicsCommand*>(MVCreateDynamicsUndo(&s, mark)));
    ASSERT_NE(create, nullptr);
    // While the mark stands in its cell the score owns it and the command holds nothing; the undo
    // below turns this round.
    EXPECT_EQ(create->GetHeld(), nullptr);
    create->Undo();
    EXPECT_EQ(create->GetHeld(), mark);
    EXPECT_EQ(mark->GetCell(), nullptr);
    EXPECT_TRUE(s.GetCell(1, 0)->dynamics.IsEmpty());
    // Freed here: LeakSanitizer tells.
}

// A held handbell mark that found its way into a cell again belongs to the
// score: the command does not free it.
TEST(MVCellMarkCommandsEdges, HeldHandbellMarkInACellIsNotFreed)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVHandbellMark* mark = Bell(s, 1, 3);
    // Kept as a bare pointer because the moment of its deletion is the point: it has to go while
    // the score is still alive and has the mark back.
    MVCommand* command = MVDeleteHandbellMarkExecution(s, *mark);
    ASSERT_NE(command, nullptr);
    command->Execute();
    EXPECT_EQ(mark->GetCell(), nullptr);
    // The mark now has a cell again, and this is what the command has to notice on destruction.
    // Were it freed there, the list of cell 1/4 would point to freed memory and the score would
    // free it a second time.
    s.AttachHandbellMark(mark, s.GetCell(1, 4));
    delete command;
    // Still the score's; the score frees it.
    EXPECT_EQ(Bell(s, 1, 4), mark);
}

// Only the mark that stands in the command's cell is taken: one that was
// moved elsewhere meanwhile stays where it is, and stays the score's.
TEST(MVCellMarkCommandsEdges, MarkMovedAwayIsNotTaken)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVChord* chord = ChordAt(s, 1, 4);
    std::unique_ptr<MVCommand> command(MVDeleteChordExecution(&s, chord));
    ASSERT_NE(command, nullptr);
    // The command was built for cell 1/4, so from here on the mark is no longer where the command
    // expects it.
    s.MoveChord(chord, s.GetCell(1, 5), 0);
    command->Execute();
    EXPECT_EQ(ChordAt(s, 1, 5), chord);
    // Nothing was taken, so the undo has nothing to put back. Inserting the chord all the same
    // would link one object into two cells.
    command->Undo();
    EXPECT_EQ(ChordAt(s, 1, 5), chord);
    EXPECT_TRUE(s.GetCell(1, 4)->chords.IsEmpty());
}

// A mark with a type outside its table (a damaged model) is neither
// deleted, moved nor recorded: its type indexes glyph and velocity tables,
// and the model would not take it back.
TEST(MVCellMarkCommandsEdges, MarksTheScoreCannotHoldAreRefused)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVCell* cell = s.GetCell(1, 1);
    // One below the range, the first value past its end and the largest int. Valid types run from
    // 0 to the count less one.
    for (int type : {-1, kMVDynamicsTypeCount, INT_MAX}) {
        // Built with new and linked by hand, list and cell pointer both, to get a type into the
        // score without going through its own functions.
        auto* dynamics = new MVDynamics(static_cast<MVDynamicsType>(type));
        cell->dynamics.AddHead(dynamics);
        dynamics->cell = cell;
        EXPECT_EQ(MVCreateDynamicsUndo(&s, dynamics), nullptr) << type;
        EXPECT_EQ(MVDeleteDynamicsExecution(&s, dynamics), nullptr) << type;
        ExpectNoChange(s, new MVDeleteDynamicsCommand(&s, dynamics));
        // The cell and binding given are the place the mark is said to have come from, so the undo
        // is what would try to move it there.
        ExpectNoChange(s, new MVMoveDynamicsCommand(&s, s.GetCell(1, 2), dynamics, Binding(1, 1)));
        EXPECT_EQ(dynamics->GetCell(), cell);
    }
    for (int type : {-1, kMVHandbellMarkTypeCount}) {
        auto* bell = new MVHandbellMark(static_cast<MVHandbellMarkType>(type));
        cell->handbellMarks.AddHead(bell);
        bell->cell = cell;
        EXPECT_EQ(MVCreateHandbellMarkUndo(s, *bell), nullptr) << type;
        EXPECT_EQ(MVDeleteHandbellMarkExecution(s, *bell), nullptr) << type;
        ExpectNoChange(s, new MVCreateHandbellMarkCommand(&s, bell));
    }
    // A valid chart with one member spoilt, so the refusal can come only from the string count of
    // 0.
    MVChordInfo bad = Chart(0);
    bad.stringCount = 0;
    auto* chord = new MVChord;
    chord->chordInfo = bad;
    cell->chords.AddHead(chord);
    chord->cell = cell;
    EXPECT_EQ(MVDeleteChordExecution(&s, chord), nullptr);
    ExpectNoChange(s, new MVMoveChordCommand(&s, s.GetCell(1, 2), chord, Binding(1, 1)));
    EXPECT_EQ(chord->GetCell(), cell);
}

TEST(MVCellMarkCommandsEdges, FactoriesRefuseWhatIsNotThere)
{
    auto score = MakeScore();
    MVScore& s = *score;
    EXPECT_EQ(MVCreateDynamicsUndo(&s, nullptr), nullptr);
    EXPECT_EQ(MVCreateDynamicsUndo(nullptr, Dyn(s, 0, 0)), nullptr);
    EXPECT_EQ(MVDeleteChordExecution(&s, nullptr), nullptr);
    // Marks in no cell: a command would have nowhere to put them back.
    std::unique_ptr<MVDynamics> loose(MVScore::CreateDynamics(MVDynamicsF));
    // The factory refuses and does not take the mark, so the unique_ptr still has to free it.
    EXPECT_EQ(MVCreateDynamicsUndo(&s, loose.get()), nullptr);
    std::unique_ptr<MVHandbellMark> bell(MVScore::CreateHandbellMark(MVHandbellRing));
    EXPECT_EQ(MVDeleteHandbellMarkExecution(s, *bell), nullptr);
    std::unique_ptr<MVDynamicTempo> change(MVScore::CreateDynamicTempo(MVDynamicTempoRall, nullptr));
    EXPECT_EQ(MVDeleteDynamicTempoExecution(s, change.get()), nullptr);
    // A null tempo change gives a command with no cell.
    ExpectNoChange(s, MVCreateDynamicTempoUndo(s, nullptr));
    // The tempo change factories differ from the others here: for null they do not refuse, and the
    // result is run like any command.
    ExpectNoChange(s, MVDeleteDynamicTempoExecution(s, nullptr));
    // Charts the model refuses.
    MVChordInfo bad = Chart(3);
    // Everything but the id is valid, and the chord it is meant for is a good one, so the id alone
    // causes the refusal, in the factory and in the command built directly below.
    bad.id = 999999;
    EXPECT_EQ(MVSetChordInfoExecution(&s, ChordAt(s, 0, 0), bad), nullptr);
    EXPECT_EQ(MVSetChordInfoExecution(&s, nullptr, Chart(3)), nullptr);
    EXPECT_EQ(MVSetChordInfoExecution(nullptr, ChordAt(s, 0, 0), Chart(3)), nullptr);
    ExpectNoChange(s, new MVSetChordInfoCommand(&s, ChordAt(s, 0, 0), bad));
    ExpectNoChange(s, new MVSetChordFlagCommand(&s, nullptr, 3));
    ExpectNoChange(s, new MVMoveDynamicsCommand(&s, s.GetCell(1, 0), nullptr, Binding(0, 0)));
    ExpectNoChange(s, new MVMoveMetronomeCommand(&s, nullptr, 1, 1));
    ExpectNoChange(s, new MVDeleteMetronomeCommand(&s, nullptr));
}

// A bar index from outside, and tempos a score cannot hold (the model
// refuses 0, a score file holds up to kMVLargestBarTempo).
TEST(MVCellMarkCommandsEdges, TempoFactoryRefusesWhatTheScoreCannotHold)
{
    auto score = MakeScore();
    MVScore& s = *score;
    struct Refused {
        unsigned bpm, beat, bar;
    };
    // The score has bars 0 to 3, so 4 is the first index past the end. Speed and beat unit are
    // each tried at 0 and one above the limit, with the other value valid, so that each check is
    // met on its own.
    for (const Refused& r : {Refused{100, 64, 4}, Refused{100, 64, UINT_MAX}, Refused{0, 64, 0}, Refused{100, 0, 0},
                             Refused{kMVLargestBarTempo + 1, 64, 0}, Refused{100, kMVLargestBarTempo + 1, 1},
                             Refused{UINT_MAX, UINT_MAX, 1}})
        EXPECT_EQ(MVSetMetronomeExecution(&s, true, true, r.bpm, r.beat, true, "x", r.bar), nullptr)
            << r.bpm << "/" << r.beat << " bar " << r.bar;
    EXPECT_EQ(MVSetMetronomeExecution(nullptr, true, true, 100, 64, true, "x", 0), nullptr);
    // Built directly: the model refuses a tempo of 0, and nothing is
    // exchanged; a bar that is gone changes nothing.
    ExpectNoChange(s, new MVSetMetronomeCommand(&s, 1, 0, 64, true, true, true, "x"));
    // The tempo is valid here and only bar 9 is missing.
    ExpectNoChange(s, new MVSetMetronomeCommand(&s, 9, 100, 64, true, true, true, "x"));
}

// The text keeps at most 259 characters, as the bar does.
TEST(MVCellMarkCommandsEdges, LongTempoTextIsCut)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // Longer than the bar keeps: of 400 characters the first 259 remain. The command has to
    // compare and exchange the cut text, or undo and redo would not match the bar.
    const std::string text(400, 'a');
    mvtest::ExpectCommandRoundTrip(
        s, MVSetMetronomeExecution(&s, true, true, 100, 64, true, text.c_str(), 1),
        [](MVScore& done) { EXPECT_EQ(std::string(done.bars[1]->tempoText), std::string(259, 'a')); }, true);
}

} // namespace
