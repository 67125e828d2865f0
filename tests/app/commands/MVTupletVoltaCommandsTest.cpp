// Tuplet, volta, simile and drum-kit commands over every kind of stave
// (a standard stave linked with a tablature, a percussion stave): done,
// undone and redone with the very same objects, deleted done or undone;
// and the values they refuse.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/commands/MVDrumKitCommands.h"
#include "app/commands/MVTupletVoltaCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVRecordedRoundTrip.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

// Bars are numbered from 0, so the last is kBars - 1 = 7. The index kBars itself exists only after
// a two-bar simile on the last bar has appended a bar.
constexpr unsigned kBars = 8;
// Staves of the fixture.
constexpr unsigned kPiano = 0;
// Linked with kTab. The tuplet and simile commands here act on one stave, so a case that wants
// both staves changed groups two commands.
constexpr unsigned kGuitar = 2;
constexpr unsigned kTab = 3;
constexpr unsigned kDrums = 4;
constexpr unsigned kNumbered = 5;

// Looks in the first voice only and counts from 0. Returns null when the voice has k notes or
// fewer.
MVNote* Note(MVScore& s, unsigned bar, unsigned stave, unsigned k)
{
    MVNote* n = s.GetCell(bar, stave)->voices[0].notes.GetHead();
    for (unsigned i = 0; n && i < k; ++i)
        n = static_cast<MVNote*>(n->next);
    return n;
}

// count eighths from position 0.5 on, pitch step (or a percussion key).
void AddEighths(MVScore& s, unsigned bar, unsigned stave, unsigned count, unsigned step)
{
    // Positions run 0.5, 1.1, 1.7 and so on, while the step cycles through three values. Four
    // notes from step 33 get 33, 34, 35 and 33.
    for (unsigned k = 0; k < count; ++k)
        AddNote(s, bar, stave, 0, 0.5f + 0.6f * k, MVNoteTypeEighth, {{step + k % 3}});
}

// The ratio is set before the tuplet is attached. first and last are both included, and a null
// parent makes it a tuplet that lies in no other. By default it is three in the time of two.
MVTuplet* Attach(MVScore& s, MVNote* first, MVNote* last, MVTuplet* parent = nullptr, uint32_t actual = 3,
                 uint32_t normal = 2)
{
    MVTuplet* t = MVScore::CreateTuplet(32);
    t->actual = actual;
    t->normal = normal;
    s.AttachTuplet(t, first, last, parent);
    return t;
}

// The map has one instrument, filed under the same key that it sounds. It is returned unowned: the
// caller must pass it to the score or to a command, which then keeps it.
MVDrumKitMap* NewKit(const char* name, unsigned key, int8_t position)
{
    auto* map = new MVDrumKitMap;
    // The bounded copy cuts a name that is too long at the size of the field and keeps it
    // terminated.
    utf8strlcpy(map->name, name, sizeof map->name);
    MVUnpitchedInstrument instrument;
    utf8strlcpy(instrument.name, "Snare", sizeof instrument.name);
    instrument.staffPosition = position;
    instrument.noteheadGroup = 1;
    instrument.soundKey = static_cast<uint8_t>(key);
    map->SetInstrument(static_cast<unsigned char>(key), instrument);
    // Comes after the instrument is in place, because Dump prints the shared lists as well as the
    // instruments.
    map->UpdateShare();
    return map;
}

// The every-kind fixture over eight bars, two to a system, ending with
// the end bar line. Tuplets: a triplet in bar 0 on the piano, the guitar
// and its tablature (the counterpart) and the drums; in bar 1 on the
// piano a sextuplet around a triplet; a triplet on the numbered stave in
// bar 3. Notes in bar 2 on the piano and the guitar with its tablature.
// Volta brackets over bars 2-5 and bar 7. Similes: one bar on the piano in
// bar 6 (second in the list), two bars on the drums in bars 4-5. User kits
// 257 (the drums play it) and 258.
std::unique_ptr<MVScore> MakeScore()
{
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(kBars, 2);
    MVScore& s = *score;
    // Needed by the case that appends a bar, which checks that this bar line moves on to the new
    // last bar.
    s.bars[kBars - 1]->endBarLine = MVBarLineEnd;
    // Four notes, of which the triplets below take the first three. The fourth is left free so
    // that a wider tuplet can be put around a triplet.
    for (unsigned stave : {kPiano, kGuitar, kTab, kDrums})
        AddEighths(s, 0, stave, 4, stave == kDrums ? 38 : 33);
    AddEighths(s, 1, kPiano, 6, 35);
    AddEighths(s, 3, kNumbered, 3, 35);
    // The piano bar holds 2 + 1 pitches plus one on the grace note, 4 in all. The guitar and its
    // tablature hold 3 each. The simile tests count on these numbers.
    for (unsigned stave : {kPiano, kGuitar, kTab}) {
        AddNote(s, 2, stave, 0, 0.5f, MVNoteTypeQuarter, {{35}, {39}});
        MVNote* n = AddNote(s, 2, stave, 0, 1.5f, MVNoteTypeQuarter, {{37}});
        if (stave == kPiano)
            mvtest::AddGraceNote(s, n, {{38}});
    }
    for (unsigned stave : {kPiano, kGuitar, kTab, kDrums})
        Attach(s, Note(s, 0, stave, 0), Note(s, 0, stave, 2));
    // The outer tuplet has to exist first, as the inner one is attached with it as parent.
    // Afterwards notes 0 to 2 refer to the inner tuplet and notes 3 to 5 to the outer, which is
    // how the cases reach each of them.
    MVTuplet* outer = Attach(s, Note(s, 1, kPiano, 0), Note(s, 1, kPiano, 5), nullptr, 6, 4);
    MVTuplet* inner = Attach(s, Note(s, 1, kPiano, 0), Note(s, 1, kPiano, 2), outer);
    // A number mode set by hand needs both the value and the flag. Without the flag the layout
    // picks the mode itself and would replace the ratio.
    inner->numberMode = MVTuplet::kNumberRatio;
    inner->flags |= MVTuplet::kNumberModeSet;
    Attach(s, Note(s, 3, kNumbered, 0), Note(s, 3, kNumbered, 2));

    MVVoltaBracket* a = s.CreateVoltaBracket(1, false);
    MVVoltaBracket* b = s.CreateVoltaBracket(2, true);
    a->startBar = s.bars[2];
    a->endBar = s.bars[5];
    // Only the first and the last bar of a bracket point to it. Bars 3 and 4 keep a null pointer,
    // and their bracket is found through GetVoltaBracket.
    s.bars[2]->voltaBracket = s.bars[5]->voltaBracket = a;
    // A bracket over a single bar has that bar as both its start and its end.
    b->startBar = b->endBar = s.bars[7];
    s.bars[7]->voltaBracket = b;

    s.AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatTwoBars, 0), s.GetCell(4, kDrums));
    s.AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0), s.GetCell(6, kPiano));

    // The score gives out the ids in the order of attachment, so "Rock" becomes 257 and "Jazz"
    // 258. Swapping the two lines would change what the kit cases act on.
    s.AttachCustomizedDrumKitMap(NewKit("Rock", 38, 4), false);
    s.AttachCustomizedDrumKitMap(NewKit("Jazz", 40, 6), false);
    s.staves[kDrums]->drumKitMapId = 257;
    s.CommitChange();
    return score;
}

// Finds the bracket covering the bar, not just one that starts or ends there: bar 3 gives the
// bracket of bars 2-5. Null when no bracket covers the bar.
MVVoltaBracket* Volta(MVScore& s, unsigned bar)
{
    return s.GetVoltaBracket(s.bars[bar]);
}

// Index 0 is the drums' simile and 1 the piano's, in the order they were attached. Null past the
// end of the list.
MVSimile* Simile(MVScore& s, unsigned index)
{
    MVSimile* m = s.similes.GetHead();
    for (unsigned i = 0; m && i < index; ++i)
        m = m->next;
    return m;
}

// Null when no user kit has the id, so it also tells whether a kit is in the score.
MVDrumKitMap* Kit(MVScore& s, int32_t id)
{
    for (MVDrumKitMap* map : s.drumKitMaps)
        if (map->id == id)
            return map;
    return nullptr;
}

// What the canonical dump leaves out: the bars' brackets, the cells'
// similes and the user kits.
// A bracket bound to no bars is out of the score, held by a command,
// though it stays in the score's list until it is destroyed: left out.
std::string Dump(const MVScore& s, mvtest::ObjectIds& ids)
{
    // The canonical dump is copied line by line, leaving out lines that begin with "volta " and
    // contain " bars=--- ".
    std::ostringstream o;
    std::istringstream canonical(mvtest::DumpScore(s, ids));
    for (std::string line; std::getline(canonical, line);)
        if (line.rfind("volta ", 0) != 0 || line.find(" bars=--- ") == std::string::npos)
            o << line << "\n";
    // Writes each bar's own pointer, so a bracket whose inner bars wrongly point to it would show
    // up, as would a simile missing from one of the cells it covers.
    for (uint32_t b = 0; b < s.barCount; ++b) {
        o << "bar " << b << " volta=" << ids.Id(s.bars[b]->voltaBracket) << " similes";
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            o << " " << ids.Id(s.bars[b]->cells[c]->simile);
        o << "\n";
    }
    for (const MVDrumKitMap* map : s.drumKitMaps) {
        o << "kit " << ids.Id(map) << " id=" << map->id << " " << map->name << ":";
        // Only keys with an instrument are printed. The casts to int matter because eight-bit
        // integers would be written to the stream as characters.
        for (unsigned k = 0; k < MVDrumKitMap::kKeyCount; ++k) {
            const MVUnpitchedInstrument& in = map->instruments[k];
            if (!in.IsEmpty())
                o << " " << k << "=" << in.name << "/" << int(in.staffPosition) << "/" << in.noteheadGroup << "/"
                  << int(in.soundKey);
        }
        for (unsigned p = 0; p < MVDrumKitMap::kSharedCount; ++p)
            for (signed char key : map->shared[p])
                o << " @" << p << ":" << int(key);
        o << "\n";
    }
    return o.str();
}

struct Case {
    const char* name;
    // Builds the command; a recorded one has made its change already.
    std::function<MVCommand*(MVScore&)> make;
    // Looks at the score in its done state. Undone states are compared through Dump instead.
    std::function<void(MVScore&)> check;
    // False by default, so that only the rows whose builder has already changed the score need to
    // give it.
    bool recorded = false;
};

// gtest finds this by argument lookup and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The tool attaches the tuplet itself and records the command.
MVCommand* RecordTuplet(MVScore& s, unsigned bar, unsigned stave, unsigned first, unsigned last)
{
    // Both ends are included, and the notes must exist in the stave's first voice.
    MVNote* a = Note(s, bar, stave, first);
    MVNote* b = Note(s, bar, stave, last);
    MVTuplet* parent = nullptr;
    // Also fills in parent, the tuplet that the new one is to lie in, which is why it has to run
    // before Attach.
    EXPECT_TRUE(s.ComputeNewTuplet(a, b, parent));
    // The command is built last, on a tuplet already attached. A case using this helper must
    // therefore be marked as recorded.
    return MVCreateTupletExecution(s, Attach(s, a, b, parent));
}

// Builds the command but does not run it. The new bracket has passes 3, so the checks can tell it
// from the fixture's brackets with 1 and 2.
MVCommand* NewVolta(MVScore& s, unsigned first, unsigned last)
{
    LList<MVVoltaAttachment> records;
    // Collects how the existing brackets must give way to the new range. This depends on the
    // brackets now in the score, so the command should be run before any other change to them.
    s.GetSplitVoltaBracket(first, last, records);
    MVCommand* c = MVCreateVoltaBracketExecution(s, s.CreateVoltaBracket(3, false), s.bars[first], s.bars[last],
                                                 records);
    // The builder takes the records out of the list, so the command has them and none is left for
    // the caller.
    EXPECT_TRUE(records.IsEmpty());
    return c;
}

// Checks the bracket found at one bar and that both its end bars point back to it. The ASSERT
// leaves only this helper when there is no bracket, so the calls after it in a check still run.
void ExpectVolta(MVScore& s, unsigned bar, unsigned first, unsigned last, uint32_t passes)
{
    const MVVoltaBracket* v = Volta(s, bar);
    ASSERT_NE(v, nullptr) << "bar " << bar;
    EXPECT_EQ(v->startBar, s.bars[first]) << "bar " << bar;
    EXPECT_EQ(v->endBar, s.bars[last]) << "bar " << bar;
    EXPECT_EQ(v->passes, passes) << "bar " << bar;
    EXPECT_EQ(s.bars[first]->voltaBracket, v);
    EXPECT_EQ(s.bars[last]->voltaBracket, v);
}

// Counts over all voices of the cell, grace notes included. A note left without pitches adds
// nothing, so 0 doesn't mean that the notes themselves are gone.
unsigned PitchCount(MVScore& s, unsigned bar, unsigned stave)
{
    unsigned n = 0;
    for (const MVVoice& v : s.GetCell(bar, stave)->voices)
        for (const MVNote* note = v.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next)) {
            n += static_cast<unsigned>(note->pitches.GetCount());
            // Grace notes form a chain: the note points to the first and each one to the next
            // through the same member name.
            for (const MVGraceNote* g = note->graceNotes; g; g = g->graceNotes)
                n += static_cast<unsigned>(g->pitches.GetCount());
        }
    return n;
}

// Each builder gets a fresh fixture score, so no row depends on another. The checks look only at
// what the command is about; the rest of the score is covered by the dumps.
const Case kCases[] = {
    // --- Tuplets
    {"CreateTupletRecorded", [](MVScore& s) { return RecordTuplet(s, 2, kPiano, 0, 1); },
     [](MVScore& s) { EXPECT_NE(Note(s, 2, kPiano, 0)->tuplet, nullptr); }, true},
    {"CreateTupletsOnLinkedStaves",
     [](MVScore& s) -> MVCommand* {
         // Each stave has its own tuplet object and so its own command. The group does and undoes
         // the two as one step, and since both parts are recorded, the group is recorded too.
         auto* group = new MVGroupCommand("Create Tuplet");
         group->Add(RecordTuplet(s, 2, kGuitar, 0, 1));
         group->Add(RecordTuplet(s, 2, kTab, 0, 1));
         return group;
     },
     [](MVScore& s) {
         EXPECT_NE(Note(s, 2, kGuitar, 1)->tuplet, nullptr);
         EXPECT_NE(Note(s, 2, kTab, 1)->tuplet, nullptr);
     },
     true},
    {"CreateTupletAroundATuplet", [](MVScore& s) { return RecordTuplet(s, 0, kDrums, 0, 3); },
     [](MVScore& s) {
         // A note refers to the innermost tuplet around it. Note 0 therefore still gives the old
         // triplet, whose parent is now the new tuplet ending on note 3.
         MVTuplet* inner = Note(s, 0, kDrums, 0)->tuplet;
         ASSERT_NE(inner, nullptr);
         ASSERT_NE(inner->parent, nullptr);
         EXPECT_EQ(inner->parent->last, Note(s, 0, kDrums, 3));
     },
     true},
    {"DeleteTuplet", [](MVScore& s) { return MVDeleteTupletExecution(s, Note(s, 0, kPiano, 0)->tuplet); },
     [](MVScore& s) { EXPECT_EQ(Note(s, 0, kPiano, 1)->tuplet, nullptr); }},
    {"DeleteTupletsOfLinkedStaves",
     [](MVScore& s) -> MVCommand* {
         auto* group = new MVGroupCommand("Delete Tuplet");
         group->Add(MVDeleteTupletExecution(s, Note(s, 0, kGuitar, 0)->tuplet));
         group->Add(MVDeleteTupletExecution(s, Note(s, 0, kTab, 0)->tuplet));
         return group;
     },
     [](MVScore& s) {
         EXPECT_EQ(Note(s, 0, kGuitar, 0)->tuplet, nullptr);
         EXPECT_EQ(Note(s, 0, kTab, 0)->tuplet, nullptr);
     }},
    {"DeletePercussionTuplet", [](MVScore& s) { return MVDeleteTupletExecution(s, Note(s, 0, kDrums, 0)->tuplet); },
     [](MVScore& s) { EXPECT_EQ(Note(s, 0, kDrums, 2)->tuplet, nullptr); }},
    // The outer one is last in its voice's list: undo puts it back there.
    {"DeleteOuterTuplet",
     [](MVScore& s) { return MVDeleteTupletExecution(s, Note(s, 1, kPiano, 5)->tuplet); },
     [](MVScore& s) {
         // Note 5 was in the outer tuplet only and is left with none. The inner triplet survives
         // and no longer lies in another.
         EXPECT_EQ(Note(s, 1, kPiano, 5)->tuplet, nullptr);
         EXPECT_EQ(Note(s, 1, kPiano, 0)->tuplet->parent, nullptr);
     }},
    {"DeleteInnerTuplet", [](MVScore& s) { return MVDeleteTupletExecution(s, Note(s, 1, kPiano, 0)->tuplet); },
     [](MVScore& s) { EXPECT_EQ(Note(s, 1, kPiano, 0)->tuplet, Note(s, 1, kPiano, 5)->tuplet); }},
    {"DeleteNumberedTuplet",
     [](MVScore& s) { return MVDeleteTupletExecution(s, Note(s, 3, kNumbered, 0)->tuplet); },
     [](MVScore& s) { EXPECT_EQ(Note(s, 3, kNumbered, 0)->tuplet, nullptr); }},
    {"SetTupletValues",
     [](MVScore& s) { return MVSetTupletValuesExecution(s, Note(s, 0, kTab, 0)->tuplet, 16, 5, 4); },
     [](MVScore& s) {
         // All three values differ from those the fixture set, so a value the command failed to
         // write would be noticed.
         const MVTuplet* t = Note(s, 0, kTab, 0)->tuplet;
         EXPECT_EQ(t->unitTime, 16u);
         EXPECT_EQ(t->actual, 5u);
         EXPECT_EQ(t->normal, 4u);
     }},
    {"SetValuesOfAnInnerTuplet",
     [](MVScore& s) { return MVSetTupletValuesExecution(s, Note(s, 1, kPiano, 0)->tuplet, 32, 3, 1); },
     [](MVScore& s) { EXPECT_EQ(Note(s, 1, kPiano, 0)->tuplet->normal, 1u); }},
    {"FixTupletPlacementBelow",
     [](MVScore& s) { return MVSetTupletPlacementExecution(s, Note(s, 0, kPiano, 0)->tuplet, 1, true); },
     [](MVScore& s) {
         // The argument 1 stands for the placement under the notes, and true makes it an override,
         // which is recorded by the flag.
         const MVTuplet* t = Note(s, 0, kPiano, 0)->tuplet;
         EXPECT_EQ(t->placement, MVTuplet::kPlacementUnder);
         EXPECT_TRUE(t->flags & MVTuplet::kPlacementSet);
     }},
    {"FixTupletNumberNone",
     [](MVScore& s) { return MVSetTupletNumberModeExecution(s, Note(s, 0, kDrums, 0)->tuplet, 0, true); },
     [](MVScore& s) { EXPECT_EQ(Note(s, 0, kDrums, 0)->tuplet->numberMode, MVTuplet::kNumberNone); }},
    {"DefaultTupletNumber",
     [](MVScore& s) { return MVSetTupletNumberModeExecution(s, Note(s, 1, kPiano, 0)->tuplet, 0, false); },
     [](MVScore& s) {
         // Passing false clears the override whatever mode is given with it. The fixture had fixed
         // this triplet to the ratio, so the number mode changes only because the layout may
         // choose again.
         const MVTuplet* t = Note(s, 1, kPiano, 0)->tuplet;
         EXPECT_FALSE(t->flags & MVTuplet::kNumberModeSet);
         // The layout's own choice for 3:2.
         EXPECT_EQ(t->numberMode, MVTuplet::kNumberCount);
     }},
    {"FixTupletBracketNone",
     [](MVScore& s) { return MVSetTupletBracketModeExecution(s, Note(s, 0, kGuitar, 0)->tuplet, 0, true); },
     [](MVScore& s) {
         // The value and the flag are checked separately, since a mode without its flag would be
         // open to the layout's choice.
         const MVTuplet* t = Note(s, 0, kGuitar, 0)->tuplet;
         EXPECT_EQ(t->bracketMode, MVTuplet::kBracketNone);
         EXPECT_TRUE(t->flags & MVTuplet::kBracketModeSet);
     }},
    // --- Volta brackets
    {"VoltaInsideABracketCutsItInTwo", [](MVScore& s) { return NewVolta(s, 3, 4); },
     [](MVScore& s) {
         // The bracket of bars 2-5 gives up bars 3 and 4. What remains is 2-2 and 5-5, both still
         // with passes 1, and they must be two separate objects.
         ExpectVolta(s, 2, 2, 2, 1);
         ExpectVolta(s, 3, 3, 4, 3);
         ExpectVolta(s, 5, 5, 5, 1);
         EXPECT_NE(Volta(s, 2), Volta(s, 5));
     }},
    {"VoltaOverTheStartOfABracket", [](MVScore& s) { return NewVolta(s, 1, 3); },
     [](MVScore& s) {
         // The new bracket takes bars 1-3, so the old one, 2-5, shrinks to 4-5.
         ExpectVolta(s, 1, 1, 3, 3);
         ExpectVolta(s, 4, 4, 5, 1);
     }},
    {"VoltaOverTheEndOfABracket", [](MVScore& s) { return NewVolta(s, 4, 6); },
     [](MVScore& s) {
         // Here the old bracket loses its end and becomes 2-3. The new one stops at bar 6, so the
         // bracket on bar 7 must stay as it is.
         ExpectVolta(s, 2, 2, 3, 1);
         ExpectVolta(s, 4, 4, 6, 3);
         ExpectVolta(s, 7, 7, 7, 2);
     }},
    {"VoltaSharingTheLastBarOfABracket", [](MVScore& s) { return NewVolta(s, 5, 6); },
     [](MVScore& s) {
         // One shared bar is enough to make the old bracket give way: it ends at bar 4 instead of
         // 5.
         ExpectVolta(s, 2, 2, 4, 1);
         ExpectVolta(s, 5, 5, 6, 3);
     }},
    {"VoltaOverWholeBracketsRemovesThem", [](MVScore& s) { return NewVolta(s, 1, 7); },
     [](MVScore& s) {
         // Both fixture brackets lie wholly inside bars 1-7, so nothing of them is left. The loop
         // makes sure that their former end bars, 2 and 5, no longer point to them.
         ExpectVolta(s, 1, 1, 7, 3);
         for (unsigned b = 2; b < 7; ++b)
             EXPECT_EQ(s.bars[b]->voltaBracket, nullptr) << b;
     }},
    {"SetVoltaData",
     [](MVScore& s) {
         // Bar 3 is an inner bar, so the bracket is reached through the lookup and not through the
         // bar's own pointer.
         return MVSetVoltaBracketDataExecution(s, Volta(s, 3), MVVoltaBracket::kPassSet | 0x5u, true);
     },
     [](MVScore& s) {
         EXPECT_EQ(Volta(s, 3)->passes, MVVoltaBracket::kPassSet | 0x5u);
         EXPECT_TRUE(Volta(s, 3)->bOpen);
     }},
    {"DeleteVolta", [](MVScore& s) { return MVDeleteVoltaBracketExecution(s, Volta(s, 2)); },
     [](MVScore& s) {
         // Three separate checks: the lookup finds nothing at an inner bar, and neither end bar
         // keeps its pointer.
         EXPECT_EQ(Volta(s, 3), nullptr);
         EXPECT_EQ(s.bars[2]->voltaBracket, nullptr);
         EXPECT_EQ(s.bars[5]->voltaBracket, nullptr);
     }},
    // --- Similes
    {"SimileClearsTheCoveredPitches",
     [](MVScore& s) { return MVAddSimileMarkExecution(s, s.GetCell(2, kPiano), MVSimileRepeatOneBar); },
     [](MVScore& s) {
         // The grace note's pitch must go as well, or the count would be 1. The guitar's 3 shows
         // that other staves in the same bar are not touched.
         EXPECT_EQ(PitchCount(s, 2, kPiano), 0u);
         EXPECT_NE(s.GetCell(2, kPiano)->simile, nullptr);
         EXPECT_EQ(PitchCount(s, 2, kGuitar), 3u);
     }},
    // Only the stave of the mark: its tablature keeps its notes.
    {"SimileOnALinkedStave",
     [](MVScore& s) { return MVAddSimileMarkExecution(s, s.GetCell(1, kGuitar), MVSimileRepeatTwoBars); },
     [](MVScore& s) {
         // A two-bar mark placed on bar 1 also covers bar 2, whose guitar pitches are removed
         // while the tablature keeps its 3.
         EXPECT_EQ(PitchCount(s, 2, kGuitar), 0u);
         EXPECT_EQ(PitchCount(s, 2, kTab), 3u);
         // The two cells share one simile object; there is no second mark for the second bar.
         EXPECT_EQ(s.GetCell(1, kGuitar)->simile, s.GetCell(2, kGuitar)->simile);
     }},
    // Deleting the notes dissolves the nested tuplets; undo brings them back.
    {"SimileOverNestedTuplets",
     [](MVScore& s) { return MVAddSimileMarkExecution(s, s.GetCell(1, kPiano), MVSimileRepeatOneBar); },
     [](MVScore& s) {
         // Both lists of the voice must be empty: a tuplet that outlived its notes would point to
         // notes no longer there.
         EXPECT_TRUE(s.GetCell(1, kPiano)->voices[0].notes.IsEmpty());
         EXPECT_TRUE(s.GetCell(1, kPiano)->voices[0].tuplets.IsEmpty());
     }},
    {"TwoBarSimileOnTheLastBarAppendsABar",
     [](MVScore& s) { return MVAddSimileMarkExecution(s, s.GetCell(kBars - 1, kDrums), MVSimileRepeatTwoBars); },
     [](MVScore& s) {
         // The mark needs bars 7 and 8, but bar 7 is the last, so the command adds bar 8. The end
         // bar line moves there and bar 7 gets a standard one. The new bar takes over the time
         // signature, and its tablature cell has the tablature clef.
         ASSERT_EQ(s.barCount, kBars + 1);
         EXPECT_EQ(s.bars[kBars]->endBarLine, MVBarLineEnd);
         EXPECT_EQ(s.bars[kBars - 1]->endBarLine, MVBarLineStandard);
         EXPECT_EQ(s.bars[kBars]->timeSignature, s.bars[kBars - 1]->timeSignature);
         EXPECT_EQ(s.GetCell(kBars, kTab)->clef, MVClefTablature);
         EXPECT_EQ(s.GetCell(kBars, kDrums)->simile, s.GetCell(kBars - 1, kDrums)->simile);
     }},
    {"SimileDisplacesTheSimileOfItsBar",
     [](MVScore& s) { return MVAddSimileMarkExecution(s, s.GetCell(6, kPiano), MVSimileRepeatTwoBars); },
     [](MVScore& s) {
         // The fixture has two similes. One is displaced and one is added, so the count stays 2
         // and only the type shows the exchange.
         EXPECT_EQ(s.similes.GetCount(), 2u);
         EXPECT_EQ(s.GetCell(6, kPiano)->simile->type, MVSimileRepeatTwoBars);
     }},
    // The two-bar simile of bars 4-5 covers bar 5 from an earlier bar.
    {"SimileDisplacesASimileCoveringItsBar",
     [](MVScore& s) { return MVAddSimileMarkExecution(s, s.GetCell(5, kDrums), MVSimileRepeatOneBar); },
     [](MVScore& s) {
         // The old mark must leave both of its cells, so the cell in bar 4 ends up empty although
         // the new mark covers bar 5 alone.
         EXPECT_EQ(s.GetCell(4, kDrums)->simile, nullptr);
         EXPECT_EQ(s.GetCell(5, kDrums)->simile->type, MVSimileRepeatOneBar);
     }},
    {"DeleteSimile", [](MVScore& s) { return MVDeleteSimileMarkExecution(s, Simile(s, 0)); },
     [](MVScore& s) {
         EXPECT_EQ(s.similes.GetCount(), 1u);
         // Deleting the mark has to clear the second cell it covered too, not just the one in bar
         // 4.
         EXPECT_EQ(s.GetCell(5, kDrums)->simile, nullptr);
     }},
    // --- Drum kits
    {"AttachDrumKitMap", [](MVScore& s) { return new MVAttachDrumKitMapCommand(s, NewKit("Brush", 42, 9)); },
     [](MVScore& s) {
         // The new kit goes to the end of the list and gets its id from the score, above those
         // already given out.
         ASSERT_EQ(s.drumKitMaps.GetCount(), 3u);
         EXPECT_STREQ(s.drumKitMaps[2]->name, "Brush");
         EXPECT_GT(s.drumKitMaps[2]->id, 258);
     }},
    {"UpdateDrumKitMapOfTheDrums",
     [](MVScore& s) -> MVCommand* {
         // The id decides which kit is replaced, so it must be set before the command is built.
         // The new map moves the snare from position 4 to 2, which is what the check looks for.
         MVDrumKitMap* map = NewKit("Rock", 38, 2);
         map->id = 257;
         return new MVUpdateDrumKitMapCommand(s, map);
     },
     [](MVScore& s) { EXPECT_EQ(Kit(s, 257)->instruments[38].staffPosition, 2); }},
    {"DetachDrumKitMap", [](MVScore& s) { return new MVDetachDrumKitMapCommand(s, 257); },
     [](MVScore& s) {
         // The kit removed is the one the drums play. The command accepts this, and 258 is the
         // only kit left.
         ASSERT_EQ(s.drumKitMaps.GetCount(), 1u);
         EXPECT_EQ(s.drumKitMaps[0]->id, 258);
     }},
    {"RenameDrumKitMap", [](MVScore& s) { return new MVRenameDrumKitMapCommand(s, 258, "Swing"); },
     [](MVScore& s) { EXPECT_STREQ(Kit(s, 258)->name, "Swing"); }},
    {"SetDrumKitMapOfTheDrums", [](MVScore& s) { return MVSetDrumKitMapExecution(s, s.staves[kDrums], 258); },
     [](MVScore& s) { EXPECT_EQ(s.staves[kDrums]->drumKitMapId, 258u); }},
};

// Done, undone, redone (and with endUndone undone again) on a fresh score.
void RoundTrip(const Case& c, bool endUndone)
{
    // Adapts the row to the shared driver. It passes no label, since the labels have their own
    // test below, and gives Dump so that brackets, similes and kits are compared too.
    auto score = MakeScore();
    mvtest::RunCommandCase(*score, mvtest::CommandCase(c.name, nullptr, c.make, c.recorded, c.check), endUndone, Dump);
}

// The plain TESTs further down share this name but take no parameter. They don't clash, because
// the instantiated tests carry the prefix AllCommands/.
class TupletVoltaCommands : public ::testing::TestWithParam<Case> {};

// Here the command is destroyed while done, so it has to free what it took out of the score. The
// next test destroys it undone, when it must free what it had added.
TEST_P(TupletVoltaCommands, RoundTripEndingDone)
{
    RoundTrip(GetParam(), false);
}

TEST_P(TupletVoltaCommands, RoundTripEndingUndone)
{
    RoundTrip(GetParam(), true);
}

// gtest needs names that are unique within the table and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(AllCommands, TupletVoltaCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// None of these commands is run: they are built straight from their classes, asked for their name
// and destroyed. This is why a null drum kit map is enough for the attach and update commands.
TEST(TupletVoltaCommands, LabelsAreFixed)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVTuplet& t = *Note(s, 0, kPiano, 0)->tuplet;
    MVVoltaBracket& v = *Volta(s, 2);
    const std::pair<std::unique_ptr<MVCommand>, const char*> labels[] = {
        {std::make_unique<MVCreateTupletCommand>(s, t), "Create Tuplet"},
        {std::make_unique<MVDeleteTupletCommand>(s, t), "Delete Tuplet"},
        {std::make_unique<MVSetTupletValuesCommand>(s, t, 32, 5, 4), "Set Tuplet Values"},
        {std::make_unique<MVSetTupletPlacementCommand>(s, t, 1, true), "Set Tuplet Placement"},
        {std::make_unique<MVSetTupletNumberModeCommand>(s, t, 1, true), "Set Tuplet Number Display Mode"},
        {std::make_unique<MVSetTupletBracketModeCommand>(s, t, 1, true), "Set Tuplet Number Display Mode"},
        {std::make_unique<MVSetVoltaBracketDataCommand>(s, v, 2, false), "Set volta bracket values"},
        {std::make_unique<MVDeleteVoltaBracketCommand>(s, v, *v.startBar, *v.endBar), "Delete volta bracket"},
        {std::make_unique<MVAddSimileMarkCommand>(s, s.GetCell(0, 0), MVSimileRepeatOneBar), "Add simile mark"},
        {std::make_unique<MVDeleteSimileMarkCommand>(s, *Simile(s, 0)), "Delete simile mark"},
        {std::make_unique<MVAttachDrumKitMapCommand>(s, nullptr), "Attach Drum Kit Map"},
        {std::make_unique<MVUpdateDrumKitMapCommand>(s, nullptr), "Update Drum Kit Map"},
        {std::make_unique<MVDetachDrumKitMapCommand>(s, 257), "Detach Drum Kit Map"},
        {std::make_unique<MVRenameDrumKitMapCommand>(s, 257, "X"), "Rename Drum Kit Map"},
        {std::make_unique<MVSetDrumKitMapCommand>(s, *s.staves[kDrums], 0), "Set Drum Kit Map"},
    };
    for (const auto& [command, label] : labels)
        EXPECT_STREQ(command->GetName(), label);
    // Goes through the helper because this command needs split records. Bar 0 lies under no
    // bracket, so no existing bracket is affected.
    std::unique_ptr<MVCommand> create(NewVolta(s, 0, 0));
    EXPECT_STREQ(create->GetName(), "Create volta bracket");
}

// The default number display clears the override and keeps the fixed
// mode for the next fix; undo sets the override again with that mode.
TEST(TupletVoltaCommands, DefaultChoiceKeepsTheFixedValue)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVTuplet* t = Note(s, 1, kPiano, 0)->tuplet;
    // Because of the false, kNumberNone is not applied; the call only asks for the override to be
    // cleared.
    std::unique_ptr<MVCommand> c(MVSetTupletNumberModeExecution(s, t, MVTuplet::kNumberNone, false));
    ASSERT_NE(c, nullptr);
    c->Execute();
    EXPECT_FALSE(t->flags & MVTuplet::kNumberModeSet);
    // Until the score is committed, the stored mode is still the ratio. Only the flag has changed.
    EXPECT_EQ(t->numberMode, MVTuplet::kNumberRatio);
    s.CommitChange();
    // With the flag gone, the layout run by the commit picks the count for 3:2 and overwrites the
    // stored ratio. Undo therefore has to bring the ratio back from the command.
    EXPECT_EQ(t->numberMode, MVTuplet::kNumberCount);
    c->Undo();
    EXPECT_TRUE(t->flags & MVTuplet::kNumberModeSet);
    EXPECT_EQ(t->numberMode, MVTuplet::kNumberRatio);
    // No override to clear: nothing to build.
    EXPECT_EQ(MVSetTupletPlacementExecution(s, t, 0, false), nullptr);
}

// Values from a dialog or a menu that the tuplet cannot take, and objects
// that are not the score's.
TEST(TupletVoltaCommands, RefusesWhatTheScoreCannotTake)
{
    // A second score, built in the same way, supplies staves, bars and marks that are well formed
    // but belong elsewhere. Only their owner can be the reason for refusing them.
    auto score = MakeScore();
    MVScore& s = *score;
    auto other = MakeScore();
    MVTuplet* t = Note(s, 0, kPiano, 0)->tuplet;
    const std::string before = mvtest::DumpScore(s);

    EXPECT_EQ(MVSetTupletValuesExecution(s, t, 32, 0, 2), nullptr);
    EXPECT_EQ(MVSetTupletValuesExecution(s, t, 32, 3, 0), nullptr);
    EXPECT_EQ(MVSetTupletValuesExecution(s, t, 0, 3, 2), nullptr);
    // Values equal to the current ones give no command, so nothing without effect can reach the
    // undo history.
    EXPECT_EQ(MVSetTupletValuesExecution(s, t, t->unitTime, t->actual, t->normal), nullptr);
    // -1 and 2 are the nearest values outside the range; the others are far from it. For the
    // number mode below, the upper neighbour is 3, as it has one more choice.
    for (int32_t bad : {-1, 2, 99, INT32_MIN})
        EXPECT_EQ(MVSetTupletPlacementExecution(s, t, bad, true), nullptr) << bad;
    for (int32_t bad : {-1, 3, INT32_MAX})
        EXPECT_EQ(MVSetTupletNumberModeExecution(s, t, bad, true), nullptr) << bad;
    for (int32_t bad : {-1, 2, 7})
        EXPECT_EQ(MVSetTupletBracketModeExecution(s, t, bad, true), nullptr) << bad;
    // Built directly, an out-of-range value changes nothing either.
    MVSetTupletNumberModeCommand direct(s, *t, 42, true);
    direct.Execute();
    EXPECT_EQ(t->numberMode, MVTuplet::kNumberCount);

    // Attached to no notes. The builders refuse it and leave it with the test, which must delete
    // it.
    MVTuplet* loose = MVScore::CreateTuplet(32);
    EXPECT_EQ(MVDeleteTupletExecution(s, loose), nullptr);
    EXPECT_EQ(MVCreateTupletExecution(s, loose), nullptr);
    EXPECT_EQ(MVSetTupletValuesExecution(s, loose, 32, 5, 4), nullptr);
    delete loose;

    for (uint32_t bad : {0u, 3u, 255u, 0xFFFFFFFFu})
        EXPECT_EQ(MVAddSimileMarkExecution(s, s.GetCell(0, 0), static_cast<MVSimileMarkType>(bad)), nullptr) << bad;
    EXPECT_EQ(MVAddSimileMarkExecution(s, other->GetCell(0, 0), MVSimileRepeatOneBar), nullptr);
    EXPECT_EQ(MVAddSimileMarkExecution(s, nullptr, MVSimileRepeatOneBar), nullptr);
    // A kind out of range built directly covers nothing and adds nothing.
    {
        // The inner block destroys the command right after its undo, before the next checks use
        // the score.
        MVAddSimileMarkCommand direct(s, s.GetCell(0, 0), static_cast<MVSimileMarkType>(7));
        direct.Execute();
        direct.Undo();
    }
    EXPECT_EQ(MVDeleteSimileMarkExecution(s, Simile(*other, 0)), nullptr);

    EXPECT_EQ(MVDeleteVoltaBracketExecution(s, Volta(*other, 2)), nullptr);
    // Bracket 2-5 already has passes 1 and is closed, so there is nothing to change.
    EXPECT_EQ(MVSetVoltaBracketDataExecution(s, Volta(s, 2), 1, false), nullptr);
    LList<MVVoltaAttachment> records;
    // In turn: the end bar lies before the start bar, the end bar belongs to another score, and
    // the bracket is one already placed on bars.
    MVVoltaBracket* fresh = s.CreateVoltaBracket(1, false);
    EXPECT_EQ(MVCreateVoltaBracketExecution(s, fresh, s.bars[4], s.bars[3], records), nullptr);
    EXPECT_EQ(MVCreateVoltaBracketExecution(s, fresh, s.bars[3], other->bars[4], records), nullptr);
    EXPECT_EQ(MVCreateVoltaBracketExecution(s, Volta(s, 2), s.bars[0], s.bars[1], records), nullptr);
    // A created bracket is in the score's list even before it has bars. After the refusals it is
    // still the test's to remove, and it must go through the score to leave that list.
    s.DestroyVoltaBracket(fresh);

    // Three reasons for null: no kit has the id 999, the drums play 257 already, and the stave is
    // another score's.
    EXPECT_EQ(MVSetDrumKitMapExecution(s, s.staves[kDrums], 999), nullptr);
    EXPECT_EQ(MVSetDrumKitMapExecution(s, s.staves[kDrums], 257), nullptr);
    EXPECT_EQ(MVSetDrumKitMapExecution(s, other->staves[kDrums], 258), nullptr);
    // kMVIndexNone is accepted where the unknown id 999 was not. The temporary pointer deletes the
    // command at the end of the statement, and as it never ran, the score stays as it was.
    EXPECT_NE(std::unique_ptr<MVCommand>(MVSetDrumKitMapExecution(s, s.staves[kDrums], kMVIndexNone)), nullptr);
    s.CommitChange();
    // Compares against the dump taken at the start, so a refused call that still altered the score
    // would be caught here.
    EXPECT_EQ(before, mvtest::DumpScore(s));
}

// The bracket cut off an existing one belongs to the undone command,
// which destroys it together with its own new bracket.
TEST(TupletVoltaCommands, UndoneVoltaDestroysTheBracketsItMade)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // The fixture has 2 brackets. The command adds its own and the part cut off the old one, which
    // makes 4. They stay in the list through undo and leave it only when the command is destroyed.
    const uint64_t brackets = s.voltaBrackets.GetCount();
    {
        // The block sets the lifetime: leaving it destroys the driver and with it the command,
        // after which the count can be checked.
        mvtest::CommandDriver driver(s);
        ASSERT_TRUE(driver.Do(NewVolta(s, 3, 4)));
        EXPECT_EQ(s.voltaBrackets.GetCount(), brackets + 2);
        ASSERT_TRUE(driver.Undo());
    }
    EXPECT_EQ(s.voltaBrackets.GetCount(), brackets);
    // The old bracket has its full range and its passes back, now that its cut-off part is gone.
    ExpectVolta(s, 3, 2, 5, 1);
    // A deleted bracket goes with its done command.
    {
        // This time the driver goes while the deletion is done, so the bracket of bar 7 is
        // destroyed with the command.
        mvtest::CommandDriver driver(s);
        ASSERT_TRUE(driver.Do(MVDeleteVoltaBracketExecution(s, Volta(s, 7))));
    }
    EXPECT_EQ(s.voltaBrackets.GetCount(), brackets - 1);
}

TEST(TupletVoltaCommands, SimileRedoDeletesTheSamePitches)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // Kept as a pointer so that each undo can be checked for returning this very pitch and not a
    // copy of it.
    MVPitch* pitch = Note(s, 2, kPiano, 0)->pitches[0];
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(MVAddSimileMarkExecution(s, s.GetCell(2, kPiano), MVSimileRepeatOneBar)));
    EXPECT_EQ(PitchCount(s, 2, kPiano), 0u);
    // Two rounds, because the second undo must restore what the redo removed, not what the first
    // run had removed.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(driver.Undo());
        ASSERT_EQ(Note(s, 2, kPiano, 0)->pitches[0], pitch);
        // 2 + 1 pitches on the notes and one on the grace note.
        EXPECT_EQ(PitchCount(s, 2, kPiano), 4u);
        ASSERT_TRUE(driver.Redo());
        EXPECT_EQ(PitchCount(s, 2, kPiano), 0u);
    }
}

TEST(TupletVoltaCommands, DrumKitMapsTheScoreRefusesStayWithTheCommand)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // The lambda runs at once and gives the dump its own ObjectIds. Each later dump starts a fresh
    // one too, and an unchanged score then yields the same ids.
    const std::string before = [&] {
        mvtest::ObjectIds ids;
        return Dump(s, ids);
    }();
    // Takes over the command: the driver destroys it at the end of the call, along with any map
    // the score refused. Do still succeeds for such a command, and undo and redo must also cope
    // with there being nothing to do.
    auto expectUnchanged = [&](MVCommand* command) {
        mvtest::CommandDriver driver(s);
        ASSERT_TRUE(driver.Do(command));
        mvtest::ObjectIds ids;
        EXPECT_EQ(before, Dump(s, ids));
        ASSERT_TRUE(driver.Undo());
        ASSERT_TRUE(driver.Redo());
    };
    // User kits start at 257, so a map that carries the id 5 is refused as a user kit.
    MVDrumKitMap* builtIn = NewKit("Built in", 38, 1);
    builtIn->id = 5;
    expectUnchanged(new MVAttachDrumKitMapCommand(s, builtIn));
    MVDrumKitMap* duplicate = NewKit("Twin", 38, 1);
    // Attaching must not give two kits the same id, as looking up by id would then find only the
    // first.
    duplicate->id = 257;
    expectUnchanged(new MVAttachDrumKitMapCommand(s, duplicate));
    MVDrumKitMap* unknown = NewKit("Gone", 38, 1);
    // An update replaces an existing kit and doesn't add a missing one. Renaming and detaching the
    // same unknown id have no effect either.
    unknown->id = 600;
    expectUnchanged(new MVUpdateDrumKitMapCommand(s, unknown));
    expectUnchanged(new MVRenameDrumKitMapCommand(s, 600, "Nobody"));
    expectUnchanged(new MVDetachDrumKitMapCommand(s, 600));
}

// The map renamed is the one found at construction; once it is gone, the
// rename does nothing, and a later version of the map takes the name.
TEST(TupletVoltaCommands, RenameFollowsTheMapOfItsId)
{
    auto score = MakeScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    // The two undos below run in reverse order: the first puts the kit back, still named "Swing",
    // and the second gives it back the name "Jazz".
    ASSERT_TRUE(driver.Do(new MVRenameDrumKitMapCommand(s, 258, "Swing")));
    ASSERT_TRUE(driver.Do(new MVDetachDrumKitMapCommand(s, 258)));
    ASSERT_TRUE(driver.Undo());
    ASSERT_TRUE(driver.Undo());
    EXPECT_STREQ(Kit(s, 258)->name, "Jazz");
    MVDrumKitMap* version = NewKit("Jazz", 40, 3);
    // Gives the new map the id of the kit it is to replace, so that the update finds it.
    version->id = 258;
    // Built while the old map is in the score but run after the update has replaced it. The new
    // name must therefore reach the map that now has the id 258.
    MVRenameDrumKitMapCommand rename(s, 258, "Bebop");
    ASSERT_TRUE(driver.Do(new MVUpdateDrumKitMapCommand(s, version)));
    rename.Execute();
    EXPECT_STREQ(Kit(s, 258)->name, "Bebop");
    // Goes back to "Jazz", the name that the replacing map had before the rename.
    rename.Undo();
    EXPECT_STREQ(Kit(s, 258)->name, "Jazz");
    // A name too long for the map is cut, not overrun.
    const std::string longName(400, 'k');
    // This and the rename above are locals declared after the score, so they are destroyed before
    // it.
    MVRenameDrumKitMapCommand cut(s, 258, longName.c_str());
    cut.Execute();
    // The last byte of the field is kept for the terminator, hence one less than kNameSize.
    EXPECT_EQ(std::strlen(Kit(s, 258)->name), MVDrumKitMap::kNameSize - 1);
}

} // namespace
