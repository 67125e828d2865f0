/*
 * Checks how glissandi, shift slides, string articulations and bends join pitches, and how they
 * let go again. The tests build a small score, ask it for the pitch a connection would reach, or
 * attach a connection between two pitches and then detach or destroy one side. A starting pitch
 * keeps its outgoing connection in its marks, while the connection holds start and end pointers
 * back, so both sides have to change together. Edits are followed by CommitChange where the layout
 * has to catch up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;
using mvtest::AddRest;
using mvtest::NoteAt;

// Chords on a standard stave are sorted by step, so index 0 is the lowest pitch. A null note gives
// null, but the chord must hold at least one pitch.
MVPitch* Low(MVBaseNote* note) { return note ? note->pitches[0] : nullptr; }
// The count must not be zero here, since the index is the count minus one.
MVPitch* High(MVBaseNote* note) { return note ? note->pitches[note->pitches.GetCount() - 1] : nullptr; }

// Two bars are the least that lets a target search or a connection cross a bar line. The caller
// owns the score, and the notes and connections are used only while it lives.
std::unique_ptr<MVScore> TwoBars(std::vector<mvtest::StaveSpec> staves = {mvtest::Standard()})
{
    return mvtest::ScoreBuilder().Part("P", staves).Bars(2).Build();
}

TEST(MVPitchConnections, GlissandoTargetSkipsRestsIntoTheNextBar)
{
    auto score = TwoBars();
    MVNote* from = AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {35});
    MVNote* rest = AddRest(*score, 0, 0, 0, 2, MVNoteTypeQuarter);
    MVNote* later = AddNote(*score, 0, 0, 0, 3, MVNoteTypeQuarter, {37, 40});
    // The search passes the rest at time 2 and lands on the chord 37, 40 at time 3. It takes the
    // top pitch, 40, although it started from a chord's lowest pitch.
    EXPECT_EQ(score->FindGlissandoTargetPitch(*Low(from)), High(later));
    // A shift slide stops at the rest.
    EXPECT_EQ(score->FindShiftSlideTargetPitch(*Low(from)), nullptr);
    ASSERT_NE(rest, nullptr);

    // From the bar's last note: the next bar's first sounding note, past
    // its rests; with only rests there, nothing.
    AddRest(*score, 1, 0, 0, 1, MVNoteTypeQuarter);
    EXPECT_EQ(score->FindGlissandoTargetPitch(*Low(later)), nullptr);
    MVNote* next = AddNote(*score, 1, 0, 0, 2, MVNoteTypeQuarter, {30, 33, 36});
    // Out of the chord 30, 33, 36 the top pitch, 36, is taken again, now across the bar line.
    EXPECT_EQ(score->FindGlissandoTargetPitch(*Low(later)), High(next));
    // No note follows this one in the score, so there is nothing to slide to.
    EXPECT_EQ(score->FindShiftSlideTargetPitch(*Low(next)), nullptr);

    MVGraceNote* grace = mvtest::AddGraceNote(*score, later, {36});
    // A grace note has no target for either connection, even though the note it decorates comes
    // right after it.
    EXPECT_EQ(score->FindGlissandoTargetPitch(*Low(grace)), nullptr);
    EXPECT_EQ(score->FindShiftSlideTargetPitch(*Low(grace)), nullptr);
}

TEST(MVPitchConnections, SlideAndArticulationTargetsOnTablatureKeepTheString)
{
    auto score = TwoBars({mvtest::Tablature(6)});
    MVNote* a = AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {30});
    MVNote* b = AddNote(*score, 0, 0, 0, 2, MVNoteTypeQuarter, {28, 32, 36});
    // The strings are written straight into the fields after the chord is built, so the pitches
    // stay at the indexes used below. Two pitches of b, 32 and 36, share string 3 with a, which
    // makes the choice between them visible.
    a->pitches[0]->tabPosition = 3;
    b->pitches[0]->tabPosition = 4;
    b->pitches[1]->tabPosition = 3;
    b->pitches[2]->tabPosition = 3;
    // Index 0 is the lowest pitch but lies on string 4, so the slide takes the first pitch on
    // string 3, which is 32.
    EXPECT_EQ(score->FindShiftSlideTargetPitch(*a->pitches[0]), b->pitches[1]);
    // The orientation picks among the pitches on the same string: up takes the last match, 36, and
    // down takes the first, 32.
    EXPECT_EQ(score->FindStringArticulationTargetPitch(*a->pitches[0], *b, MVOrientationUp,
                                                       MVStringArticulationHammerOn),
              b->pitches[2]);
    EXPECT_EQ(score->FindStringArticulationTargetPitch(*a->pitches[0], *b, MVOrientationDown,
                                                       MVStringArticulationPullOff),
              b->pitches[1]);
    // Without an articulation type there is no target, even though two pitches match the string.
    EXPECT_EQ(score->FindStringArticulationTargetPitch(*a->pitches[0], *b, MVOrientationUp,
                                                       MVStringArticulationNone),
              nullptr);
    // With the whole chord on string 5, nothing is left on string 3. The slide then gives null and
    // does not fall back to another string.
    for (MVPitch* p : b->pitches)
        p->tabPosition = 5;
    EXPECT_EQ(score->FindShiftSlideTargetPitch(*a->pitches[0]), nullptr);

    // Off tablature the string does not matter.
    auto standard = TwoBars();
    MVNote* c = AddNote(*standard, 0, 0, 0, 1, MVNoteTypeQuarter, {30});
    MVNote* d = AddNote(*standard, 0, 0, 0, 2, MVNoteTypeQuarter, {28, 32, 36});
    EXPECT_EQ(standard->FindShiftSlideTargetPitch(*Low(c)), Low(d));
    // The same chord gives two answers: the shift slide takes its lowest pitch, 28, and the upward
    // articulation its highest, 36.
    EXPECT_EQ(standard->FindStringArticulationTargetPitch(*Low(c), *d, MVOrientationUp,
                                                          MVStringArticulationHammerOn),
              High(d));
}

TEST(MVPitchConnections, AttachDetachAndRelatedAttachments)
{
    auto score = TwoBars();
    MVNote* a = AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {35});
    MVNote* b = AddNote(*score, 0, 0, 0, 2, MVNoteTypeQuarter, {37});
    MVNote* c = AddNote(*score, 0, 0, 0, 3, MVNoteTypeQuarter, {39});
    MVNote* d = AddNote(*score, 1, 0, 0, 1, MVNoteTypeQuarter, {33});
    MVGlissando* out = score->CreateGlissando(MVGlissandoStraight);
    MVGlissando* in1 = score->CreateGlissando(MVGlissandoWavy);
    MVGlissando* in2 = score->CreateGlissando(MVPortamento);
    // Attaching returns the glissando it pushed out, and null here because b started none before.
    EXPECT_EQ(score->AttachGlissando(out, Low(b), Low(d)), nullptr);
    score->AttachGlissando(in1, Low(a), Low(b));
    // This one runs backwards in time, from c to b, which is allowed.
    score->AttachGlissando(in2, Low(c), Low(b));
    // The mark holds the outgoing glissando only. The two that end on b were attached later and
    // did not overwrite it.
    EXPECT_EQ(Low(b)->Marks().glissando, out);

    LVector<MVConnectionAttachment<MVGlissando, MVPitch>> saved;
    // Both directions are detached and saved with their ends, the outgoing one first and then the
    // incoming ones in the order they were attached. An undo needs those saved ends, because
    // detaching clears them in the glissando itself.
    score->DetachRelatedGlissandoToPitch(Low(b), saved);
    ASSERT_EQ(saved.GetCount(), 3u);
    EXPECT_EQ(saved[0].connection, out);
    EXPECT_EQ(saved[0].start, Low(b));
    EXPECT_EQ(saved[0].end, Low(d));
    EXPECT_EQ(saved[1].connection, in1);
    EXPECT_EQ(saved[2].connection, in2);
    for (MVGlissando* g : {out, in1, in2})
        EXPECT_EQ(g->start, nullptr);
    EXPECT_EQ(Low(a)->Marks().glissando, nullptr);
    EXPECT_EQ(Low(b)->Marks().glissando, nullptr);

    // Undo joins them again; a second glissando from a pitch replaces the
    // first, which comes back detached.
    for (const auto& s : saved)
        score->AttachGlissando(s.connection, s.start, s.end);
    EXPECT_EQ(Low(c)->Marks().glissando, in2);
    // in1 is still attached from a to b at this point, so the call moves it to new ends as well as
    // pushing in2 off c.
    EXPECT_EQ(score->AttachGlissando(in1, Low(c), Low(d)), in2);
    EXPECT_EQ(in2->start, nullptr);

    // An attached glissando is not destroyed; a detached one is.
    const uint64_t count = score->glissandi.GetCount();
    score->DestroyGlissando(in1);
    EXPECT_EQ(score->glissandi.GetCount(), count);
    score->DetachGlissando(in1);
    score->DestroyGlissando(in1);
    EXPECT_EQ(score->glissandi.GetCount(), count - 1);
    // A connection to its own pitch is refused.
    EXPECT_EQ(score->AttachGlissando(in2, Low(c), Low(c)), nullptr);
    // The refusal leaves the glissando detached, with no half-set start.
    EXPECT_EQ(in2->start, nullptr);
}

TEST(MVPitchConnections, OutOfRangeTypesAreRefusedOnEntry)
{
    auto score = TwoBars();
    // An unknown glissando type falls back to wavy, while an unknown articulation type falls back
    // to none.
    EXPECT_EQ(score->CreateGlissando(static_cast<MVGlissandoType>(99))->type, MVGlissandoWavy);
    EXPECT_EQ(score->CreateStringArticulation(static_cast<MVStringArticulationType>(-4), true)->type,
              MVStringArticulationNone);
    MVStringArticulation* a = score->CreateStringArticulation(MVStringArticulationPullOff, false);
    // Created without the placement flag, the articulation leaves its side to the automatic
    // choice.
    EXPECT_EQ(a->placement, MVOrientationAuto);
    EXPECT_FALSE(a->bPlacementSet);
    MVBendInfo info;
    info.values[1] = 120;
    // A new bend belongs to the caller until a pitch takes it, so the test has to free this one.
    std::unique_ptr<MVBend> bend(MVScore::CreateBend(info));
    // Bend values are limited on creation: 120 comes back as 12.
    EXPECT_EQ(bend->info.values[1], 12);
}

// Whichever end goes first, the other end keeps no pointer to the
// connection and the connection none to the freed pitch.
TEST(MVPitchConnections, DestroyingAnEndDetachesTheConnection)
{
    auto score = TwoBars();
    MVNote* a = AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {35});
    MVNote* b = AddNote(*score, 0, 0, 0, 2, MVNoteTypeQuarter, {37});
    MVNote* c = AddNote(*score, 1, 0, 0, 1, MVNoteTypeQuarter, {39});
    MVGlissando* g = score->CreateGlissando(MVGlissandoWavy);
    MVShiftSlide* s = score->CreateShiftSlide(true);
    score->AttachGlissando(g, Low(a), Low(b));
    score->AttachShiftSlide(s, Low(b), Low(c));
    score->CommitChange();

    // The end note leaves (a command keeps it), comes back, leaves again
    // and is destroyed.
    score->_DetachNote(b);
    // Detaching a note leaves its connections joined, so putting the note back needs no repair.
    // They are cut only when the note is destroyed.
    EXPECT_EQ(g->end, Low(b));
    score->AttachNote(b, &score->GetCell(0, 0)->voices[0]);
    score->CommitChange();
    EXPECT_EQ(Low(a)->Marks().glissando, g);
    score->_DetachNote(b);
    score->CommitChange();
    // This frees b and its pitches, so the checks that follow go through g, s, a and c and never
    // touch b again.
    score->DestroyNote(b);
    EXPECT_EQ(g->start, nullptr);
    EXPECT_EQ(g->end, nullptr);
    EXPECT_EQ(Low(a)->Marks().glissando, nullptr);
    EXPECT_EQ(s->start, nullptr);
    // The slide started on the destroyed pitch, so its far end must also drop it from the incoming
    // list.
    EXPECT_TRUE(Low(c)->Marks().shiftSlidesIn.IsEmpty());

    // A bar that goes takes its pitches' connections along.
    MVGlissando* h = score->CreateGlissando(MVGlissandoStraight);
    score->AttachGlissando(h, Low(a), Low(c));
    score->CommitChange();
    MVBar* bar = score->bars[1];
    ASSERT_TRUE(score->DetachBars(bar, 1));
    score->CommitChange();
    // Note c sits in this bar and is freed with it, so h must lose its end and a its mark.
    ASSERT_TRUE(score->DestroyBar(bar));
    EXPECT_EQ(h->end, nullptr);
    EXPECT_EQ(Low(a)->Marks().glissando, nullptr);
    score->CommitChange();
}

// The layout draws a string articulation from the earlier note, whichever
// pitch starts it, but never swaps the model's ends: detaching and
// destroying afterwards clear the pitch that holds it.
TEST(MVPitchConnections, StringArticulationDrawnBackwardsDetachesAndDestroysCleanly)
{
    auto score = TwoBars();
    MVNote* a = AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {35});
    MVNote* b = AddNote(*score, 0, 0, 0, 3, MVNoteTypeQuarter, {37});
    MVStringArticulation* art = score->CreateStringArticulation(MVStringArticulationHammerOn, true);
    score->AttachStringArticulation(art, Low(b), Low(a));
    score->CommitChange();
    // The two points run from left to right although the articulation starts at the later note, b
    // at time 3, and ends at a at time 1.
    ASSERT_EQ(art->points.GetCount(), 2u);
    EXPECT_LT(art->points[0]->x, art->points[1]->x);
    EXPECT_EQ(art->start, Low(b));
    EXPECT_EQ(Low(b)->Marks().stringArticulation, art);

    score->DetachStringArticulation(art);
    EXPECT_EQ(Low(b)->Marks().stringArticulation, nullptr);
    EXPECT_TRUE(Low(a)->Marks().stringArticulationsIn.IsEmpty());

    // Attached again and destroyed while attached: the pitch lets go.
    score->AttachStringArticulation(art, Low(b), Low(a));
    score->CommitChange();
    // Unlike a glissando, an attached string articulation can be destroyed directly, and it leaves
    // both the pitch and the score's list.
    score->DestroyStringArticulation(art);
    EXPECT_EQ(Low(b)->Marks().stringArticulation, nullptr);
    EXPECT_TRUE(score->stringArticulations.IsEmpty());
    // Setting the flag forces another layout in the next commit, which would run into any pointer
    // still left to the destroyed articulation.
    score->bLayoutDirty = true;
    score->CommitChange();
}

TEST(MVPitchConnections, BendDataHasEveryKindOfStroke)
{
    // The values are the bend's points in order, with -1 for a point that is not set. Each
    // expected stroke pairs a type with the step it arrives at.
    struct Case {
        std::vector<int8_t> values;
        std::vector<std::pair<int32_t, int32_t>> strokes;
    };
    // A stroke appears where the value changes. In 3, -1, 1, 4 the start above 0 is a pre-bend to
    // 3, the gap is skipped, 1 is a release and 4 a bend up. In 0, 2, 2, 0 the repeated 2 adds
    // nothing.
    const Case cases[] = {
        {{0, 4}, {{MVBendUp, 4}}},
        {{0, 4, 0}, {{MVBendUp, 4}, {MVBendRelease, 0}}},
        {{2, 2}, {{MVPreBend, 2}}},
        {{0, 2, 2, 0}, {{MVBendUp, 2}, {MVBendRelease, 0}}},
        {{3, -1, 1, 4}, {{MVPreBend, 3}, {MVBendRelease, 1}, {MVBendUp, 4}}},
        {{-1, -1}, {}},
        // No point at the start: the first one is a bend up, even to 0.
        {{-1, 2}, {{MVBendUp, 2}}},
        {{-1, 0, 3}, {{MVBendUp, 0}, {MVBendUp, 3}}},
    };
    for (const Case& c : cases) {
        MVBendInfo info;
        // Unused points must be -1. A leftover 0 after 0, 4 would count as a real point and add a
        // release.
        for (int8_t& v : info.values)
            v = -1;
        for (size_t i = 0; i < c.values.size(); ++i)
            info.values[i] = c.values[i];
        LList<MVBendData> out;
        info.GetBendData(out);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const MVBendData* d = out.GetHead(); d; d = d->next)
            got.emplace_back(d->type, d->steps);
        EXPECT_EQ(got, c.strokes);
        out.Clear();
    }
}

TEST(MVPitchConnections, BendMovesBetweenPitchesAndGoesWithItsPitch)
{
    auto score = TwoBars();
    MVNote* a = AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {35, 37});
    MVBend* bend = MVScore::CreateBend(MVBendInfo{});
    EXPECT_EQ(score->SetPitchBend(a->pitches[0], bend), nullptr);
    EXPECT_EQ(bend->pitch, a->pitches[0]);
    // Moving the bend clears it from the first pitch, so two pitches never own the same bend and
    // free it twice.
    score->SetPitchBend(a->pitches[1], bend);
    EXPECT_EQ(a->pitches[0]->Marks().bend, nullptr);
    EXPECT_EQ(a->pitches[1]->Marks().bend, bend);
    // The pitch owns it from now on.
    score->CommitChange();
}

} // namespace
