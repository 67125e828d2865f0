// A linked stave inserted under a stave of every-kind fixture: the copy of
// its music, the links both ways, and undo and redo with the very same
// objects, deleted done or undone.

#include <gtest/gtest.h>

#include <memory>

#include "app/commands/MVLinkedStaveCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;
using mvtest::AddRest;

bool Lists(const MVStave* stave, const MVStave* other)
{
    for (const MVStave* s : stave->linkedStaves)
        if (s == other)
            return true;
    return false;
}

unsigned CountNotes(const MVCell& cell)
{
    unsigned n = 0;
    for (const MVVoice& v : cell.voices)
        for (const MVNote* note = v.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next))
            ++n;
    return n;
}

unsigned CountTuplets(const MVCell& cell)
{
    unsigned n = 0;
    for (const MVVoice& v : cell.voices)
        for (const MVTuplet* t = v.tuplets.GetHead(); t; t = t->next)
            ++n;
    return n;
}

MVNote* NoteAt(MVScore& score, unsigned bar, unsigned stave, unsigned voice, unsigned index)
{
    MVCell* cell = score.GetCell(bar, stave);
    MVNote* note = cell ? cell->voices[voice].notes.GetHead() : nullptr;
    for (unsigned i = 0; note && i < index; ++i)
        note = static_cast<MVNote*>(note->next);
    return note;
}

// The every-kind fixture with music on the guitar's standard stave (2,
// linked with the tablature 3) and on the piano's upper stave (0): a tied
// chord, a slur, a triplet with a rest inside, a grace note, a glissando
// onto a chord of another size and one onto a grace note's upper pitch, a
// dotted rest, marks, and a hairpin from bar 0 into bar 1. The piano has a
// slur into its lower stave.
std::unique_ptr<MVScore> MakeScore()
{
    auto score = mvtest::MakeEveryStaffTypeScore(3, 0);
    MVScore& s = *score;
    for (unsigned stave : {0u, 2u}) {
        MVNote* a = AddNote(s, 0, stave, 0, 0.5f, MVNoteTypeQuarter, {{35}, {37}});
        MVNote* b = AddNote(s, 0, stave, 0, 1.5f, MVNoteTypeQuarter, {{35}, {37}});
        MVNote* t1 = AddNote(s, 0, stave, 0, 2.5f, MVNoteTypeEighth, {{39}});
        MVNote* t2 = AddRest(s, 0, stave, 0, 3.0f, MVNoteTypeEighth);
        MVNote* t3 = AddNote(s, 0, stave, 0, 3.5f, MVNoteTypeEighth, {{41}});
        MVNote* c = AddNote(s, 1, stave, 0, 0.5f, MVNoteTypeHalf, {{36}, {38}, {40}}, 1);
        AddNote(s, 1, stave, 1, 0.5f, MVNoteTypeWhole, {{30}});
        MVNote* r = AddRest(s, 1, stave, 0, 2.5f, MVNoteTypeQuarter);
        r->dots = 1;
        MVGraceNote* grace = mvtest::AddGraceNote(s, c, {{39}, {41}});
        // Onto the grace note's upper pitch, which its copy does not keep.
        s.AttachGlissando(s.CreateGlissando(MVGlissandoWavy), t3->pitches[0], grace->pitches[1]);
        EXPECT_NE(t3->pitches[0]->Marks().glissando, nullptr);
        // The tie of the chord's upper pitch into the next note.
        s.SetPitchTie(a->pitches[1], s.CreateTie());
        MVSlur* slur = new MVSlur;
        s.slurs.Add(slur);
        s.AttachSlur(slur, a, t3);
        MVTuplet* triplet = MVScore::CreateTuplet(32);
        MVNote* first = t1;
        MVNote* last = t3;
        MVTuplet* parent = nullptr;
        EXPECT_TRUE(s.ComputeNewTuplet(first, last, parent));
        s.AttachTuplet(triplet, first, last, parent);
        (void)t2;
        // From the chord's D onto the D of a three-pitch chord.
        s.AttachGlissando(s.CreateGlissando(MVGlissandoStraight), b->pitches[1], c->pitches[1]);
        s.SetNoteAccent(a, MVAccentStaccato);
        s.SetNoteMark(b, MVArpeggioUp);
        s.SetTremolo(c, MVTremolo16th);
        MVHairpin* hairpin = s.CreateRangeMark(MVHairpinOpening);
        s.AttachRangeMark(hairpin, s.GetCell(0, stave), s.GetCell(1, stave));
        hairpin->GetStart()->binding.note = b;
        hairpin->GetStart()->binding.x = 1.5f;
        hairpin->GetEnd()->binding.x = 2.0f;
    }
    // A slur into another stave has no copy to end on.
    MVSlur* across = new MVSlur;
    s.slurs.Add(across);
    s.AttachSlur(across, NoteAt(s, 1, 0, 0, 0), AddNote(s, 1, 1, 0, 2.5f, MVNoteTypeQuarter, {{28}}));
    s.CommitChange();
    return score;
}

struct Case {
    const char* name;
    unsigned source;
    MVStaffType type;
    // The staves the new one must be linked with, by index after the
    // insertion.
    std::vector<unsigned> linked;
    unsigned slursCopied;
};

class LinkedStaveTest : public testing::TestWithParam<Case> {};

TEST_P(LinkedStaveTest, CopiesTheMusicAndLinksBothWaysUndoneAndRedone)
{
    const Case& c = GetParam();
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "deleted undone" : "deleted done");
        auto score = MakeScore();
        NoteAt(*score, 1, c.source, 0, 1)->bInvisible = true;
        MVStave* source = score->GetStave(c.source);
        MVPart* part = source->part;
        const unsigned partStaves = part->staveCount;
        const unsigned staves = score->staveCount;
        const uint64_t slurs = score->slurs.GetCount();
        const uint64_t hairpins = score->hairpins.GetCount();
        const uint64_t glissandi = score->glissandi.GetCount();
        LVector<MVStave*> others;
        for (unsigned i : c.linked)
            others.Add(score->GetStave(i < c.source + 1 ? i : i - 1));
        auto* command = new MVInsertLinkedStaveCommand(score.get(), source, c.type);
        mvtest::ExpectCommandRoundTrip(
            *score, command,
            [&](MVScore& s) {
                MVStave* made = command->GetNewStave();
                ASSERT_NE(made, nullptr);
                EXPECT_EQ(s.GetStave(c.source + 1), made);
                EXPECT_EQ(made->part, part);
                EXPECT_EQ(part->staveCount, partStaves + 1);
                EXPECT_EQ(s.staveCount, staves + 1);
                EXPECT_EQ(made->staffType, c.type);
                if (c.type == MVStaffTypeTablature) {
                    EXPECT_EQ(made->instrument, 24);
                }
                EXPECT_EQ(made->linkedStaves.GetCount(), c.linked.size());
                for (MVStave* other : others) {
                    EXPECT_TRUE(Lists(made, other));
                    EXPECT_TRUE(Lists(other, made));
                }
                for (unsigned b = 0; b < s.barCount; ++b) {
                    const MVCell& from = *s.GetCell(b, c.source);
                    const MVCell& to = *s.GetCell(b, c.source + 1);
                    EXPECT_EQ(to.clef, from.clef) << b;
                    EXPECT_EQ(to.key, from.key) << b;
                    EXPECT_EQ(CountNotes(to), CountNotes(from)) << b;
                    EXPECT_EQ(CountTuplets(to), CountTuplets(from)) << b;
                }
                // Notes, rests, pitches and their tie, note values.
                MVNote* a = NoteAt(s, 0, c.source + 1, 0, 0);
                ASSERT_NE(a, nullptr);
                ASSERT_EQ(a->pitches.GetCount(), 2u);
                EXPECT_EQ(a->pitches[1]->step, 37u);
                EXPECT_NE(a->pitches[1]->Marks().tie, nullptr);
                EXPECT_EQ(a->pitches[0]->Marks().tie, nullptr);
                EXPECT_NE(a->GetArticulationMark(MVAccentStaccato), nullptr);
                EXPECT_TRUE(NoteAt(s, 0, c.source + 1, 0, 3)->IsRest());
                MVNote* rest = NoteAt(s, 1, c.source + 1, 0, 1);
                ASSERT_NE(rest, nullptr);
                EXPECT_TRUE(rest->IsRest());
                EXPECT_EQ(rest->noteType, MVNoteTypeQuarter);
                EXPECT_EQ(rest->dots, 1u);
                EXPECT_TRUE(rest->IsInvisibleRest()) << "a hidden rest's copy stays hidden";
                EXPECT_FALSE(NoteAt(s, 0, c.source + 1, 0, 3)->bInvisible);
                MVNote* chord = NoteAt(s, 1, c.source + 1, 0, 0);
                ASSERT_NE(chord, nullptr);
                EXPECT_EQ(chord->dots, 1u);
                ASSERT_NE(chord->Marks().tremolo, nullptr);
                EXPECT_EQ(chord->Marks().tremolo->type, MVTremolo16th);
                // The grace note keeps its first pitch only.
                ASSERT_NE(chord->graceNotes, nullptr);
                ASSERT_EQ(chord->graceNotes->pitches.GetCount(), 1u);
                EXPECT_EQ(chord->graceNotes->pitches[0]->step, 39u);
                // The slur within the stave; the one into the other
                // stave stays uncopied.
                EXPECT_EQ(s.slurs.GetCount(), slurs + c.slursCopied);
                ASSERT_EQ(a->Marks().slurs.GetCount(), 1u);
                EXPECT_EQ(a->Marks().slurs[0]->end, NoteAt(s, 0, c.source + 1, 0, 4));
                EXPECT_TRUE(chord->Marks().slurs.IsEmpty());
                // The glissando joins the pitches of equal step.
                MVNote* b = NoteAt(s, 0, c.source + 1, 0, 1);
                ASSERT_NE(b->pitches[1]->Marks().glissando, nullptr);
                EXPECT_EQ(b->pitches[1]->Marks().glissando->end, chord->pitches[1]);
                EXPECT_EQ(b->pitches[1]->Marks().glissando->type, MVGlissandoStraight);
                EXPECT_NE(b->Marks().arpeggio, nullptr);
                EXPECT_EQ(NoteAt(s, 0, c.source + 1, 0, 4)->pitches[0]->Marks().glissando, nullptr);
                EXPECT_EQ(s.glissandi.GetCount(), glissandi + 1);
                // The triplet over the copies, the rest inside it.
                const MVTuplet* triplet = s.GetCell(0, c.source + 1)->voices[0].tuplets.GetHead();
                ASSERT_NE(triplet, nullptr);
                EXPECT_EQ(triplet->first, NoteAt(s, 0, c.source + 1, 0, 2));
                EXPECT_EQ(triplet->last, NoteAt(s, 0, c.source + 1, 0, 4));
                EXPECT_EQ(NoteAt(s, 0, c.source + 1, 0, 3)->tuplet, triplet);
                // The hairpin from bar 0, listed in both of its cells but
                // copied once, bound to the note's copy.
                EXPECT_EQ(s.hairpins.GetCount(), hairpins + 1);
                const MVCell* start = s.GetCell(0, c.source + 1);
                const MVCell* end = s.GetCell(1, c.source + 1);
                ASSERT_EQ(start->Marks().hairpins.GetCount(), 1u);
                ASSERT_EQ(end->Marks().hairpins.GetCount(), 1u);
                const MVHairpin* hairpin = start->Marks().hairpins[0];
                EXPECT_EQ(end->Marks().hairpins[0], hairpin);
                EXPECT_EQ(hairpin->GetStart()->binding.note, b);
                EXPECT_EQ(hairpin->GetEnd()->cell, end);
                EXPECT_FLOAT_EQ(hairpin->GetEnd()->binding.x, 2.0f);
            },
            endUndone,
            [&](MVScore& s, bool) {
                // No stave lists the held one.
                for (uint32_t i = 0; i < s.staveCount; ++i)
                    EXPECT_FALSE(Lists(s.GetStave(i), command->GetNewStave())) << i;
            });
    }
}

INSTANTIATE_TEST_SUITE_P(
    Staves, LinkedStaveTest,
    testing::Values(
        // A tablature under the piano's upper stave, linked with it only.
        Case{"TablatureUnderPiano", 0, MVStaffTypeTablature, {0}, 1},
        // Under the guitar's standard stave: linked with it and with the
        // tablature it was linked with, now one place further down.
        Case{"TablatureUnderLinkedGuitar", 2, MVStaffTypeTablature, {2, 4}, 1},
        Case{"StandardUnderLinkedGuitar", 2, MVStaffTypeStandard, {2, 4}, 1}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LinkedStaveTest, StaveWithoutPartChangesNothing)
{
    auto score = MakeScore();
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(*score, ids);
    MVStave* loose = MVScore::CreateStave(MVStaffTypeStandard, 0);
    {
        mvtest::CommandDriver driver(*score);
        ASSERT_TRUE(driver.Do(new MVInsertLinkedStaveCommand(score.get(), loose, MVStaffTypeTablature)));
        ASSERT_TRUE(driver.Do(new MVInsertLinkedStaveCommand(score.get(), nullptr, MVStaffTypeTablature)));
        EXPECT_EQ(before, mvtest::DumpScore(*score, ids));
        EXPECT_TRUE(driver.Undo());
        EXPECT_TRUE(driver.Undo());
        EXPECT_EQ(before, mvtest::DumpScore(*score, ids));
    }
    EXPECT_TRUE(score->DestroyStave(loose));
}

} // namespace
