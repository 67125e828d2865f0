// Beat-based spacing and chord layout: where the beats put the notes, the
// room opened for accidentals, flags and whole-bar rests, the last bar of
// the score, and exact undo and redo over every kind of stave.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/commands/MVBeatLayoutCommands.h"
#include "app/commands/MVSignatureCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;
using mvtest::AddRest;

// A one-stave score of bars 4/4, two to a system.
std::unique_ptr<MVScore> MakeOneStave(unsigned bars = 2)
{
    EXPECT_TRUE(mvtest::LoadGlyphs());
    return mvtest::ScoreBuilder().Part("Flute", {mvtest::Standard()}).Bars(bars).Systems(2).Build();
}

MVNote* NoteAt(MVScore& s, unsigned bar, unsigned stave, unsigned voice, unsigned i)
{
    MVNote* n = s.GetCell(bar, stave)->voices[voice].notes.GetHead();
    while (n && i--)
        n = static_cast<MVNote*>(n->next);
    return n;
}

// The beat note of a note in a computed beat bar.
const MVAutoLayoutBeatNote* BeatNoteOf(const MVAutoLayoutBeatBar& beats, const MVNote* note)
{
    for (const MVAutoLayoutBeat* beat = beats.beats.GetHead(); beat; beat = beat->next)
        for (const MVAutoLayoutBeatNote* n = beat->notes.GetHead(); n; n = n->next)
            if (n->note == note)
                return n;
    return nullptr;
}

// Every bar's body and extra width and every note's place, exactly.
std::vector<float> Places(const MVScore& s)
{
    std::vector<float> out;
    for (uint32_t b = 0; b < s.barCount; ++b) {
        const MVBar* bar = s.bars[b];
        out.push_back(bar->bodyWidth);
        out.push_back(bar->extraWidth);
        for (uint32_t c = 0; c < bar->cellCount; ++c)
            for (const MVVoice& v : bar->cells[c]->voices)
                for (const MVNote* n = v.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                    out.push_back(n->position);
    }
    return out;
}

// Whole-bar rests, a chord with a second, grace notes, accidentals, two
// voices and notes on the linked tablature, the drums and the numbered
// stave; four bars, two to a system, 3/4 from bar 2.
std::unique_ptr<MVScore> MakeRichScore()
{
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(4, 2);
    MVScore& s = *score;
    for (unsigned bar = 0; bar < 4; ++bar) {
        const unsigned beats = bar < 2 ? 4 : 3;
        for (unsigned k = 0; k < beats; ++k) {
            const float x = 1.0f + k;
            AddNote(s, bar, 0, 0, x, MVNoteTypeQuarter,
                    k == 0 ? std::vector<mvtest::PitchSpec>{{40, MVAccidentalSharp}} : std::vector<mvtest::PitchSpec>{{40 + k}});
            AddNote(s, bar, 2, 0, x, MVNoteTypeQuarter, {{37}});
            AddNote(s, bar, 3, 0, x, MVNoteTypeQuarter, {{37}});
            AddNote(s, bar, 4, 0, x, MVNoteTypeEighth, {{38}});
            AddNote(s, bar, 4, 0, x + 0.5f, MVNoteTypeEighth, {{38}});
            AddNote(s, bar, 5, 0, x, MVNoteTypeQuarter, {{35}});
        }
        AddRest(s, bar, 1, 0, 1, MVNoteTypeWhole);
        AddNote(s, bar, 0, 1, 1, MVNoteTypeHalf, {{30}, {31}});
        if (bar < 2)
            AddNote(s, bar, 0, 1, 3, MVNoteTypeHalf, {{28}});
        else
            AddNote(s, bar, 0, 1, 3, MVNoteTypeQuarter, {{28}});
    }
    mvtest::AddGraceNote(s, NoteAt(s, 1, 2, 0, 2), {{39}});
    s.CommitChange();
    return score;
}

TEST(MVBeatLayout, BacksidePitch)
{
    auto score = MakeOneStave();
    MVNote* second = AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {{35}, {36}});
    MVNote* third = AddNote(*score, 0, 0, 0, 2, MVNoteTypeQuarter, {{35}, {37}});
    MVNote* single = AddNote(*score, 0, 0, 0, 3, MVNoteTypeQuarter, {{35}});
    score->CommitChange();
    EXPECT_TRUE(second->HasBacksidePitch());
    EXPECT_FALSE(third->HasBacksidePitch());
    EXPECT_FALSE(single->HasBacksidePitch());
}

// The beats of one bar: onset times on a grid of the shortest note, room
// in front of the first beat for an accidental, room after a flag.
TEST(MVBeatLayout, OneBarBeats)
{
    struct Row {
        const char* name;
        // Notes of voice 0 in bar 0; the first may carry a sharp.
        std::vector<MVNoteType> types;
        bool sharp;
        bool firstIsRest;
    };
    const Row rows[] = {
        {"FourQuarters", {MVNoteTypeQuarter, MVNoteTypeQuarter, MVNoteTypeQuarter, MVNoteTypeQuarter}, false, false},
        {"SharpOnTheFirstBeat", {MVNoteTypeQuarter, MVNoteTypeQuarter, MVNoteTypeQuarter, MVNoteTypeQuarter}, true, false},
        {"FlagOfALoneEighth",
         {MVNoteTypeEighth, MVNoteTypeQuarter, MVNoteTypeQuarter, MVNoteTypeQuarter, MVNoteTypeEighth}, false, false},
        {"EighthRestHasNoFlag",
         {MVNoteTypeEighth, MVNoteTypeQuarter, MVNoteTypeQuarter, MVNoteTypeQuarter, MVNoteTypeEighth}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto score = MakeOneStave();
        float x = 1;
        for (size_t i = 0; i < row.types.size(); ++i, ++x) {
            if (i == 0 && row.firstIsRest)
                AddRest(*score, 0, 0, 0, x, row.types[i]);
            else
                AddNote(*score, 0, 0, 0, x, row.types[i], {{row.sharp && i == 0 ? mvtest::PitchSpec(38, MVAccidentalSharp) : mvtest::PitchSpec(38)}});
        }
        score->CommitChange();
        MVBar& bar = *score->bars[0];
        MVAutoLayoutBeatCommand command(*score, 0, 1);
        MVAutoLayoutBeatBar beats(&bar);
        command.ComputeBeatLayout(bar, beats);
        const float m = score->ComputeMinBarBodyWidth(&bar);
        EXPECT_FLOAT_EQ(beats.minWidth, m);
        ASSERT_EQ(beats.beats.GetCount(), row.types.size());
        MVNote* first = NoteAt(*score, 0, 0, 0, 0);
        if (row.types.size() == 4) {
            // Four quarters: the spacing width m - 0.4 in four slots,
            // everything moved by the room of the sharp.
            const float lead = first->GetLeadSpace();
            EXPECT_EQ(lead > 0, row.sharp);
            for (unsigned k = 0; k < 4; ++k) {
                const MVAutoLayoutBeatNote* n = BeatNoteOf(beats, NoteAt(*score, 0, 0, 0, k));
                ASSERT_NE(n, nullptr);
                EXPECT_NEAR(n->x, 0.4f + k * (m - 0.4f) / 4 + lead, 1e-5) << k;
                EXPECT_NEAR(n->offset, lead, 1e-5) << k;
            }
            EXPECT_NEAR(beats.addedRoom, lead, 1e-5);
        } else {
            // The eighth's share (one slot of eight) is less than a note
            // needs after it, with 0.325 more for a flag.
            ASSERT_EQ(first->beam, nullptr);
            const float slot = (m - 0.4f) / 8;
            const float need = 0.425f + (row.firstIsRest ? 0 : 0.325f);
            const MVAutoLayoutBeatNote* second = BeatNoteOf(beats, NoteAt(*score, 0, 0, 0, 1));
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->previous, first);
            EXPECT_NEAR(second->x, 0.4f + need, 1e-5);
            EXPECT_NEAR(beats.addedRoom, need - slot, 1e-5);
            EXPECT_NEAR(MVAutoLayoutBeatCommand::GetMinNoteGap(*second), need, 1e-5);
        }
    }
}

// Equal onsets line up in every voice and stave; a lone whole-bar rest
// stands in the middle of the bar's room.
TEST(MVBeatLayout, EqualOnsetsLineUp)
{
    auto score = MakeRichScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(MVAutoLayoutBeatExecution(s, 0, 4)));
    for (unsigned bar = 0; bar < 4; ++bar) {
        SCOPED_TRACE(bar);
        const unsigned beats = bar < 2 ? 4 : 3;
        for (unsigned k = 0; k < beats; ++k) {
            const float x = NoteAt(s, bar, 0, 0, k)->position;
            for (unsigned stave : {2u, 3u, 5u})
                EXPECT_FLOAT_EQ(NoteAt(s, bar, stave, 0, k)->position, x) << stave << " " << k;
            EXPECT_FLOAT_EQ(NoteAt(s, bar, 4, 0, 2 * k)->position, x) << k;
            EXPECT_LT(x, NoteAt(s, bar, 4, 0, 2 * k + 1)->position) << k;
        }
        EXPECT_FLOAT_EQ(NoteAt(s, bar, 0, 1, 0)->position, NoteAt(s, bar, 0, 0, 0)->position);
        EXPECT_FLOAT_EQ(NoteAt(s, bar, 0, 1, 1)->position, NoteAt(s, bar, 0, 0, 2)->position);
        // The last bar of a system takes the system's room and is spaced
        // over all of it.
        if (bar % 2 == 1) {
            EXPECT_EQ(s.bars[bar]->extraWidth, 0);
            EXPECT_FLOAT_EQ(NoteAt(s, bar, 1, 0, 0)->position, s.bars[bar]->bodyWidth * 0.5f);
        }
    }
}

// A whole-bar rest of a bar at its minimum stands in the middle of the
// spacing width.
TEST(MVBeatLayout, WholeBarRestInTheMiddle)
{
    auto score = MakeOneStave();
    MVNote* rest = AddRest(*score, 0, 0, 0, 1, MVNoteTypeWhole);
    AddNote(*score, 0, 0, 1, 1, MVNoteTypeHalf, {{38}});
    AddNote(*score, 0, 0, 1, 2, MVNoteTypeHalf, {{38}});
    score->CommitChange();
    MVBar& bar = *score->bars[0];
    MVAutoLayoutBeatCommand command(*score, 0, 1);
    MVAutoLayoutBeatBar beats(&bar);
    command.ComputeBeatLayout(bar, beats);
    const MVAutoLayoutBeatNote* n = BeatNoteOf(beats, rest);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, MVAutoLayoutBeatNote::kLoneBarRest);
    EXPECT_FLOAT_EQ(n->x, (beats.minWidth - 0.4f) * 0.5f);
    EXPECT_EQ(n->offset, 0);
}

// The score's last bar starts again from max(5.2, its minimum): a wide
// last bar that had a system of its own joins the bar before and ends at
// the system's right edge.
TEST(MVBeatLayout, LastBarShrinks)
{
    auto score = MakeOneStave();
    MVScore& s = *score;
    for (unsigned k = 0; k < 4; ++k) {
        AddNote(s, 0, 0, 0, 1.0f + k, MVNoteTypeQuarter, {{38}});
        AddNote(s, 1, 0, 0, 1.0f + 4 * k, MVNoteTypeQuarter, {{38}});
    }
    s.bars[1]->layoutBreak = 0;
    s.SetBarBodyWidth(s.bars[0], 5);
    s.SetBarBodyWidth(s.bars[1], 19);
    s.bLayoutDirty = true;
    s.CommitChange();
    ASSERT_NE(s.bars[0]->system, s.bars[1]->system);
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(MVAutoLayoutBeatExecution(s, 0, 2)));
    const MVBar& last = *s.bars[1];
    ASSERT_EQ(last.system, s.bars[0]->system);
    EXPECT_EQ(last.extraWidth, 0);
    const float right = last.systemX + (last.clefWidth + last.keyWidth + last.timeWidth + last.bodyWidth);
    EXPECT_NEAR(right, last.system->ComputeWidth() / s.staveHeight, 1e-3);
    // Four quarters over the whole room of the bar.
    const float slot = (last.bodyWidth - 0.8f) / 4;
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_NEAR(NoteAt(s, 1, 0, 0, k)->position, 0.4f + k * slot, 1e-4) << k;
    driver.Undo();
    EXPECT_NE(s.bars[0]->system, s.bars[1]->system);
    EXPECT_FLOAT_EQ(s.bars[1]->bodyWidth, 19);
}

// Done, undone and redone with the very same objects and the exact widths
// and places; deleted done and undone.
TEST(MVBeatLayout, RoundTrip)
{
    struct Row {
        const char* name;
        uint32_t first;
        uint32_t count;
        bool endUndone;
    };
    const Row rows[] = {
        {"AllBars", 0, 4, false},
        {"AllBarsEndUndone", 0, 4, true},
        {"OneBarInTheMiddle", 1, 1, true},
        {"RangePastTheEnd", 2, 9, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto score = MakeRichScore();
        const std::vector<float> before = Places(*score);
        std::vector<float> done;
        mvtest::ExpectCommandRoundTrip(
            *score, MVAutoLayoutBeatExecution(*score, row.first, row.count),
            [&](MVScore& s) {
                if (done.empty())
                    done = Places(s);
                else
                    EXPECT_EQ(Places(s), done);
            },
            row.endUndone,
            [&](MVScore& s, bool) { EXPECT_EQ(Places(s), before); });
    }
    auto score = MakeRichScore();
    EXPECT_EQ(MVAutoLayoutBeatExecution(*score, 0, 0), nullptr);
    EXPECT_EQ(MVAutoLayoutBeatExecution(*score, 4, 1), nullptr);
    MVAutoLayoutBeatCommand command(*score, 0, 1);
    EXPECT_STREQ(command.GetName(), "Autolayout bar beats");
}

// Redo puts back the layout the first execution made, even where a fresh
// computation would now give another.
TEST(MVBeatLayout, RedoDoesNotComputeAgain)
{
    auto score = MakeOneStave();
    MVScore& s = *score;
    for (unsigned k = 0; k < 4; ++k)
        AddNote(s, 0, 0, 0, 1.0f + k, MVNoteTypeQuarter, {{38}});
    s.CommitChange();
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(MVAutoLayoutBeatExecution(s, 0, 1)));
    const std::vector<float> done = Places(s);
    ASSERT_TRUE(driver.Undo());
    NoteAt(s, 0, 0, 0, 0)->pitches[0]->accidental = MVAccidentalDoubleSharp;
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(Places(s), done);
}

// A beat unit of 0 or finer than the score's time, or a bar whose
// shortest note has no time, leaves the notes where they are.
TEST(MVBeatLayout, NoTimeGridLeavesNotesAlone)
{
    for (int damage = 0; damage < 3; ++damage) {
        SCOPED_TRACE(damage);
        auto score = MakeOneStave();
        MVScore& s = *score;
        for (unsigned k = 0; k < 4; ++k)
            AddNote(s, 0, 0, 0, 1.0f + k, MVNoteTypeQuarter, {{38}});
        s.CommitChange();
        MVBar& bar = *s.bars[0];
        if (damage == 0)
            bar.timeSignature.beatUnit = 0;
        else if (damage == 1)
            bar.timeSignature.beatUnit = 512;
        else
            NoteAt(s, 0, 0, 0, 1)->noteType = static_cast<MVNoteType>(12);
        std::vector<float> places;
        for (unsigned k = 0; k < 4; ++k)
            places.push_back(NoteAt(s, 0, 0, 0, k)->position);
        MVAutoLayoutBeatCommand command(s, 0, 1);
        MVAutoLayoutBeatBar beats(&bar);
        command.ComputeBeatLayout(bar, beats);
        EXPECT_TRUE(beats.beats.IsEmpty());
        EXPECT_EQ(beats.addedRoom, 0);
        command.Execute();
        s.CommitChange();
        for (unsigned k = 0; k < 4; ++k)
            EXPECT_EQ(NoteAt(s, 0, 0, 0, k)->position, places[k]) << k;
        EXPECT_TRUE(std::isfinite(bar.bodyWidth));
    }
}

// The time signature command refuses a signature the score cannot divide
// by: it changes nothing.
TEST(MVBeatLayout, TimeSignatureRefusesBadBeatUnits)
{
    struct Row {
        MVTimeSignature signature;
        bool valid;
    };
    const Row rows[] = {
        {{MVTimeNumbers, 4, 0}, false},        {{MVTimeNumbers, 4, 257}, false},
        {{MVTimeNumbers, 4, 0x80000000u}, false}, {{7, 4, 4}, false},
        {{-1, 4, 4}, false},                   {{MVTimeNumbers, 4, 256}, true},
        {{MVTimeCut, 2, 2}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.signature.beatUnit);
        auto score = MakeOneStave(3);
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(*score, ids);
        auto* command = new MVSetTimeSignatureCommand(score.get(), score->bars[0], row.signature);
        EXPECT_EQ(command->IsValid(), row.valid);
        mvtest::CommandDriver driver(*score);
        ASSERT_TRUE(driver.Do(command));
        EXPECT_EQ(score->bars[2]->timeSignature == row.signature, row.valid);
        if (!row.valid) {
            EXPECT_EQ(mvtest::DumpScore(*score, ids), before);
        }
        driver.Undo();
        EXPECT_EQ(mvtest::DumpScore(*score, ids), before);
    }
}

// Chords move to the computed bindings and back, with the same objects.
TEST(MVLayoutChords, RoundTrip)
{
    auto score = MakeRichScore();
    MVScore& s = *score;
    MVChordInfo info;
    MVChord* bound = s.CreateChord(info);
    MVChord* free = s.CreateChord(info);
    ASSERT_TRUE(bound && free);
    bound->binding.note = NoteAt(s, 0, 0, 0, 1);
    bound->binding.y = -3.0f;
    free->binding.x = 2.5f;
    free->binding.y = -2.0f;
    s.MoveChord(bound, s.GetCell(0, 0), 0);
    s.MoveChord(free, s.GetCell(1, 2), 0);
    s.bLayoutDirty = true;
    s.CommitChange();
    LList<MVLayoutChordsCommand::ChordBinding> list;
    s.ComputeChordAutoLayout(*s.bars[0], list);
    s.ComputeChordAutoLayout(*s.bars[1], list);
    ASSERT_EQ(list.GetCount(), 2u);
    std::vector<std::pair<MVChord*, float>> wanted;
    for (auto* pair = list.GetHead(); pair; pair = pair->next)
        wanted.push_back({pair->first, pair->second.y});
    MVCommand* command = MVLayoutChordsExecution(s, list);
    EXPECT_TRUE(list.IsEmpty());
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->GetName(), "Layout chords");
    mvtest::ExpectCommandRoundTrip(
        s, command,
        [&](MVScore&) {
            for (const auto& w : wanted)
                EXPECT_FLOAT_EQ(w.first->binding.y, w.second);
            EXPECT_EQ(bound->binding.note, NoteAt(s, 0, 0, 0, 1));
            EXPECT_FLOAT_EQ(free->binding.x, 2.5f);
        },
        false,
        [&](MVScore&, bool) {
            EXPECT_FLOAT_EQ(bound->binding.y, -3.0f);
            EXPECT_FLOAT_EQ(free->binding.y, -2.0f);
        });
    LList<MVLayoutChordsCommand::ChordBinding> empty;
    EXPECT_EQ(MVLayoutChordsExecution(s, empty), nullptr);
}

} // namespace
