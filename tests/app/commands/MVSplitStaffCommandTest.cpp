// A standard stave of the every-kind fixture split at middle C: what
// sounds below moves to a new stave right under it, rests keep the time on
// both, and undo and redo give back the very same objects, deleted done or
// undone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVSplitStaffCommand.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;
using mvtest::AddRest;

// Steps: G3 32, A3 33, B3 34, C4 35 (semitone 60), E4 37.
std::unique_ptr<MVScore> MakeScore()
{
    auto score = mvtest::MakeEveryStaffTypeScore(3, 0);
    MVScore& s = *score;
    MVNote* chord = AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {{35}, {37}, {32}});
    // A triplet whose first and last notes lie wholly below.
    MVNote* first = AddNote(s, 0, 0, 0, 1.5f, MVNoteTypeEighth, {{32}, {34}});
    AddNote(s, 0, 0, 0, 2.0f, MVNoteTypeEighth, {{37}});
    MVNote* last = AddNote(s, 0, 0, 0, 2.5f, MVNoteTypeEighth, {{33}});
    // Connections that the moved pitches leave behind: a tie between two
    // of them, a glissando from one that stays to one that goes.
    s.SetPitchTie(chord->pitches[0], s.CreateTie());
    s.AttachGlissando(s.CreateGlissando(MVGlissandoStraight), chord->pitches[2], last->pitches[0]);
    MVTuplet* triplet = MVScore::CreateTuplet(32);
    MVTuplet* parent = nullptr;
    EXPECT_TRUE(s.ComputeNewTuplet(first, last, parent));
    s.AttachTuplet(triplet, first, last, parent);
    MVNote* rest = AddRest(s, 0, 0, 0, 3.0f, MVNoteTypeQuarter);
    rest->dots = 1;
    // Hidden: its copy on the new stave is too.
    rest->bInvisible = true;
    // Nothing below: a dotted half keeps all, the new stave rests.
    AddNote(s, 1, 0, 0, 0.5f, MVNoteTypeHalf, {{37}}, 1);
    // A second voice, and a flat B below C that moves.
    AddNote(s, 1, 0, 1, 0.5f, MVNoteTypeWhole, {{34, MVAccidentalFlat}, {35}});
    s.CommitChange();
    return score;
}

struct Expect {
    bool rest;
    MVNoteType type;
    unsigned dots;
    std::vector<uint32_t> steps;
};

void ExpectVoice(const MVScore& s, unsigned bar, unsigned stave, unsigned voice, const std::vector<Expect>& notes)
{
    SCOPED_TRACE(testing::Message() << "bar " << bar << " stave " << stave << " voice " << voice);
    const MVCell* cell = s.GetCell(bar, stave);
    ASSERT_NE(cell, nullptr);
    const MVNote* note = cell->voices[voice].notes.GetHead();
    for (size_t i = 0; i < notes.size(); ++i, note = static_cast<const MVNote*>(note->next)) {
        ASSERT_NE(note, nullptr) << i;
        EXPECT_EQ(note->IsRest(), notes[i].rest) << i;
        EXPECT_EQ(note->noteType, notes[i].type) << i;
        EXPECT_EQ(note->dots, notes[i].dots) << i;
        if (notes[i].rest)
            continue;
        std::vector<uint32_t> steps;
        for (const MVPitch* p : note->pitches)
            steps.push_back(p->step);
        EXPECT_EQ(steps, notes[i].steps) << i;
    }
    EXPECT_EQ(note, nullptr);
}

TEST(SplitStaffTest, PitchesBelowMoveToANewStaveAndRestsKeepTheTime)
{
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "deleted undone" : "deleted done");
        auto score = MakeScore();
        MVStave* stave = score->GetStave(0);
        MVStave* lower = score->GetStave(1);
        const unsigned staves = score->staveCount;
        const MVTuplet* triplet = score->GetCell(0, 0)->voices[0].tuplets.GetHead();
        ASSERT_NE(triplet, nullptr);
        MVCommand* command = MVSplitStaffExecution(score.get(), stave, 60);
        ASSERT_NE(command, nullptr);
        EXPECT_STREQ(command->GetName(), "Split staff");
        mvtest::ExpectCommandRoundTrip(
            *score, command,
            [&](MVScore& s) {
                ASSERT_EQ(s.staveCount, staves + 1);
                MVStave* made = s.GetStave(1);
                EXPECT_NE(made, lower);
                EXPECT_EQ(s.GetStave(2), lower);
                EXPECT_EQ(made->part, stave->part);
                EXPECT_EQ(made->staffType, MVStaffTypeStandard);
                EXPECT_EQ(s.GetCell(0, 1)->clef, MVClefBass);
                // C4 at the split point stays; G3 goes.
                ExpectVoice(s, 0, 0, 0,
                            {{false, MVNoteTypeQuarter, 0, {35, 37}},
                             {true, MVNoteTypeEighth, 0, {}},
                             {false, MVNoteTypeEighth, 0, {37}},
                             {true, MVNoteTypeEighth, 0, {}},
                             {true, MVNoteTypeQuarter, 1, {}}});
                ExpectVoice(s, 0, 1, 0,
                            {{false, MVNoteTypeQuarter, 0, {32}},
                             {false, MVNoteTypeEighth, 0, {32, 34}},
                             {true, MVNoteTypeEighth, 0, {}},
                             {false, MVNoteTypeEighth, 0, {33}},
                             {true, MVNoteTypeQuarter, 1, {}}});
                // The hidden rest and its copy hidden, the rests left for
                // the notes that went shown.
                for (unsigned stave : {0u, 1u}) {
                    std::string hidden;
                    for (const MVNote* n = s.GetCell(0, stave)->voices[0].notes.GetHead(); n;
                         n = static_cast<const MVNote*>(n->next))
                        hidden += n->IsInvisibleRest() ? "i" : n->IsRest() ? "r" : "n";
                    EXPECT_EQ(hidden, stave == 0 ? "nrnri" : "nnrni") << stave;
                }
                ExpectVoice(s, 1, 0, 0, {{false, MVNoteTypeHalf, 1, {37}}});
                ExpectVoice(s, 1, 1, 0, {{true, MVNoteTypeHalf, 1, {}}});
                ExpectVoice(s, 1, 0, 1, {{false, MVNoteTypeWhole, 0, {35}}});
                ExpectVoice(s, 1, 1, 1, {{false, MVNoteTypeWhole, 0, {34}}});
                const MVPitch* flat = s.GetCell(1, 1)->voices[1].notes.GetHead()->pitches[0];
                EXPECT_EQ(flat->accidental, MVAccidentalFlat);
                EXPECT_EQ(flat->velocity, kMVDefaultVelocity);
                // The rests in the places of the notes that left begin
                // and end the triplet.
                const MVVoice& voice = s.GetCell(0, 0)->voices[0];
                ASSERT_EQ(voice.tuplets.GetHead(), triplet);
                const MVNote* second = static_cast<const MVNote*>(voice.notes.GetHead()->next);
                EXPECT_EQ(triplet->first, second);
                EXPECT_EQ(triplet->last, second->next->next);
                EXPECT_EQ(static_cast<const MVNote*>(second->next)->tuplet, triplet);
                EXPECT_EQ(triplet->GetNoteCount(), 3u);
            },
            endUndone,
            [&](MVScore& s, bool) {
                EXPECT_EQ(s.staveCount, staves);
                EXPECT_EQ(s.GetStave(1), lower);
            });
    }
}

TEST(SplitStaffTest, OnlyStandardStavesOfAPartSplit)
{
    auto score = MakeScore();
    EXPECT_EQ(MVSplitStaffExecution(score.get(), score->GetStave(3), 60), nullptr);
    EXPECT_EQ(MVSplitStaffExecution(score.get(), score->GetStave(4), 60), nullptr);
    EXPECT_EQ(MVSplitStaffExecution(score.get(), nullptr, 60), nullptr);
    EXPECT_EQ(MVSplitStaffExecution(nullptr, score->GetStave(0), 60), nullptr);
    MVStave* loose = MVScore::CreateStave(MVStaffTypeStandard, 0);
    EXPECT_EQ(MVSplitStaffExecution(score.get(), loose, 60), nullptr);
    EXPECT_TRUE(score->DestroyStave(loose));
}

} // namespace
