// Clef, key and time signature changes over every kind of stave: done,
// undone and redone with the very same objects, deleted done or undone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/commands/MVSignatureCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

// The every-kind fixture over eight bars, two to a system: C major in bar
// 0, D major from bar 1, G major from bar 4; 4/4 in bars 0 and 1, 3/4
// from bar 2; notes on every stave in bars 0, 1 and 4.
std::unique_ptr<MVScore> MakeScore()
{
    // Key signature widths come from the glyphs.
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(0), mvtest::Standard(0)})
                     .Part("Guitar", {mvtest::Standard(24), mvtest::Tablature(6, 24)})
                     .Part("Drums", {mvtest::Percussion()})
                     .Part("Melody", {mvtest::Numbered()})
                     .Link(2, 3)
                     .Bars(8)
                     .Time(0, MVTimeNumbers, 4, 4)
                     .Time(2, MVTimeNumbers, 3, 4)
                     .Key(1, 2)
                     .Key(4, 1)
                     .Clef(0, 1, MVClefBass)
                     .Clef(0, 2, MVClefTreble8vb)
                     .Clef(0, 3, MVClefTablature)
                     .Clef(0, 4, MVClefPercussion)
                     .Clef(0, 5, MVClefNumbered)
                     .Systems(2)
                     .Build();
    for (unsigned bar : {0u, 1u, 4u}) {
        AddNote(*score, bar, 0, 0, 1, MVNoteTypeQuarter, {{40}, {44}});
        AddNote(*score, bar, 0, 0, 4, MVNoteTypeQuarter, {{42, MVAccidentalSharp}});
        AddNote(*score, bar, 1, 0, 1, MVNoteTypeHalf, {{28}});
        AddNote(*score, bar, 2, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(*score, bar, 3, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(*score, bar, 4, 0, 1, MVNoteTypeQuarter, {{38}});
        AddNote(*score, bar, 5, 0, 1, MVNoteTypeQuarter, {{35}});
    }
    score->CommitChange();
    return score;
}

unsigned Step(MVScore& s, unsigned bar, unsigned stave)
{
    return s.GetCell(bar, stave)->voices[0].notes.GetHead()->pitches[0]->step;
}

// The sounding semitone of the first pitch of a cell.
int Semitone(MVScore& s, unsigned bar, unsigned stave)
{
    return static_cast<int>(MVComputePitchSemitone(s.GetCell(bar, stave)->voices[0].notes.GetHead()->pitches[0], 0));
}

struct Case {
    const char* name;
    std::function<MVCommand*(MVScore&)> make;
    // Runs on the score before the command, then returns the check of the
    // done score.
    std::function<std::function<void(MVScore&)>(MVScore&)> prepare;
};

MVCommand* Clef(MVScore& s, unsigned bar, unsigned stave, MVClefType clef, bool keep)
{
    return MVSetClefExecution(&s, s.GetCell(bar, stave), clef, keep);
}

MVCommand* Key(MVScore& s, unsigned bar, int key, bool transpose, int direction)
{
    return MVSetKeyExecution(s, *s.bars[bar], static_cast<MVKeyType>(key), transpose, direction);
}

// Every sounding pitch of the non-percussion staves in bar moved by shift.
std::function<std::function<void(MVScore&)>(MVScore&)> Transposed(unsigned bar, int shift)
{
    return [bar, shift](MVScore& s) -> std::function<void(MVScore&)> {
        std::vector<int> before;
        for (unsigned stave : {0u, 1u, 2u, 3u})
            before.push_back(Semitone(s, bar, stave));
        return [bar, shift, before](MVScore& done) {
            unsigned i = 0;
            for (unsigned stave : {0u, 1u, 2u, 3u})
                EXPECT_EQ(Semitone(done, bar, stave), before[i++] + shift) << "stave " << stave;
        };
    };
}

const Case kCases[] = {
    {"PercussionClefMakesAPercussionStave", [](MVScore& s) { return Clef(s, 0, 0, MVClefPercussion, false); },
     [](MVScore&) {
         return [](MVScore& s) {
             EXPECT_EQ(s.staves[0]->staffType, MVStaffTypePercussion);
             EXPECT_EQ(s.GetCell(0, 0)->clef, MVClefTreble);
         };
     }},
    {"TrebleToBassKeepsPositions", [](MVScore& s) { return Clef(s, 0, 0, MVClefBass, true); },
     [](MVScore&) {
         return [](MVScore& s) {
             EXPECT_EQ(Step(s, 0, 0), 28u);
             EXPECT_EQ(Step(s, 4, 0), 28u);
             for (unsigned b = 0; b < 8; ++b)
                 EXPECT_EQ(s.GetCell(b, 0)->clef, MVClefBass);
             EXPECT_EQ(s.GetCell(0, 1)->clef, MVClefBass);
         };
     }},
    {"StepsClampedAtTheRangeComeBack", [](MVScore& s) { return Clef(s, 2, 0, MVClefBass, true); },
     [](MVScore& s) -> std::function<void(MVScore&)> {
         AddNote(s, 2, 0, 0, 1, MVNoteTypeQuarter, {{5}, {70}});
         AddNote(s, 3, 0, 0, 1, MVNoteTypeQuarter, {{20}});
         s.CommitChange();
         return [](MVScore& done) {
             EXPECT_EQ(Step(done, 2, 0), 0u);
             EXPECT_EQ(Step(done, 3, 0), 8u);
         };
     }},
    {"TrebleToBassKeepsSteps", [](MVScore& s) { return Clef(s, 1, 0, MVClefBass, false); },
     [](MVScore&) {
         return [](MVScore& s) {
             EXPECT_EQ(Step(s, 1, 0), 40u);
             EXPECT_EQ(s.GetCell(0, 0)->clef, MVClefTreble);
             EXPECT_EQ(s.GetCell(7, 0)->clef, MVClefBass);
         };
     }},
    {"TrebleClefOnTablatureMakesAStandardStave", [](MVScore& s) { return Clef(s, 0, 3, MVClefTreble, false); },
     [](MVScore&) {
         return [](MVScore& s) {
             EXPECT_EQ(s.staves[3]->staffType, MVStaffTypeStandard);
             EXPECT_EQ(s.GetCell(0, 3)->clef, MVClefTreble);
         };
     }},
    {"CToDUp", [](MVScore& s) { return Key(s, 0, 2, true, 1); }, Transposed(0, 2)},
    {"CToDDown", [](MVScore& s) { return Key(s, 0, 2, true, -1); }, Transposed(0, -10)},
    {"DToCUp", [](MVScore& s) { return Key(s, 1, 0, true, 1); }, Transposed(1, 10)},
    {"DToCDown", [](MVScore& s) { return Key(s, 1, 0, true, -1); }, Transposed(1, -2)},
    // A natural the new key would sharpen gets its natural sign: every
    // sounding pitch of the bar stays.
    {"AdjustingAccidentalsKeepsThePitches", [](MVScore& s) { return Key(s, 0, 1, true, 0); },
     [](MVScore& s) -> std::function<void(MVScore&)> {
         AddNote(s, 0, 0, 1, 1, MVNoteTypeQuarter, {{38}, {45}});
         AddNote(s, 0, 1, 1, 2, MVNoteTypeQuarter, {{31}});
         s.CommitChange();
         auto sounding = [](MVScore& score) {
             std::vector<int> out;
             for (unsigned stave : {0u, 1u, 2u, 3u})
                 for (const MVVoice& voice : score.GetCell(0, stave)->voices)
                     for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                         for (MVPitch* pitch : n->pitches)
                             out.push_back(static_cast<int>(MVComputePitchSemitone(pitch, 0)));
             return out;
         };
         const std::vector<int> before = sounding(s);
         return [before, sounding](MVScore& done) {
             EXPECT_EQ(done.GetCell(0, 0)->key, 1);
             EXPECT_EQ(sounding(done), before);
         };
     }},
    {"KeyWithoutTransposeMovesOnlyTablature", [](MVScore& s) { return Key(s, 1, 0, false, 1); },
     [](MVScore& s) -> std::function<void(MVScore&)> {
         const int standard = Semitone(s, 1, 0);
         const int tab = Semitone(s, 1, 3);
         return [standard, tab](MVScore& done) {
             EXPECT_EQ(Semitone(done, 1, 0), standard);
             EXPECT_EQ(Semitone(done, 1, 3), tab + 10);
             for (unsigned stave : {0u, 1u, 2u, 3u, 5u})
                 EXPECT_EQ(done.GetCell(1, stave)->key, MVKeyC);
             // The drums keep their key; the change stops where G begins.
             EXPECT_EQ(done.GetCell(1, 4)->key, 2);
             EXPECT_EQ(done.GetCell(4, 0)->key, 1);
         };
     }},
    {"GToEAtASystemStartNarrowsTheBody", [](MVScore& s) { return Key(s, 4, 4, false, 0); },
     [](MVScore& s) -> std::function<void(MVScore&)> {
         MVBar* bar = s.bars[4];
         s.SetBarBodyWidth(bar, 12);
         s.CommitChange();
         EXPECT_TRUE(bar->showKey);
         const float body = bar->bodyWidth;
         const float room = MVKeySignatureWidth(static_cast<MVKeyType>(4)) + 0.2f - bar->keyWidth;
         EXPECT_GT(room, 0);
         const float total = bar->keyWidth + body;
         return [body, room, total](MVScore& done) {
             // Once for the whole change, however many staves take the key.
             EXPECT_NEAR(done.bars[4]->bodyWidth, body - room, 1e-3);
             EXPECT_NEAR(done.bars[4]->keyWidth + done.bars[4]->bodyWidth, total, 1e-3);
             EXPECT_EQ(done.GetCell(4, 0)->key, 4);
         };
     }},
    {"TimeSignatureOfARun", [](MVScore& s) { return new MVSetTimeSignatureCommand(&s, s.bars[2], {MVTimeNumbers, 6, 8}); },
     [](MVScore&) {
         return [](MVScore& s) {
             for (unsigned b = 2; b < 8; ++b)
                 EXPECT_EQ(s.bars[b]->timeSignature, (MVTimeSignature{MVTimeNumbers, 6, 8})) << b;
             EXPECT_EQ(s.bars[1]->timeSignature, (MVTimeSignature{MVTimeNumbers, 4, 4}));
         };
     }},
    {"TimeSignatureStopsAtAnotherSignature",
     [](MVScore& s) { return new MVSetTimeSignatureCommand(&s, s.bars[0], {MVTimeNumbers, 2, 4}); },
     [](MVScore&) {
         return [](MVScore& s) {
             EXPECT_EQ(s.bars[1]->timeSignature, (MVTimeSignature{MVTimeNumbers, 2, 4}));
             EXPECT_EQ(s.bars[2]->timeSignature, (MVTimeSignature{MVTimeNumbers, 3, 4}));
         };
     }},
};

class SignatureCommands : public ::testing::TestWithParam<Case> {};

TEST_P(SignatureCommands, DoneUndoneRedone)
{
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "deleted undone" : "deleted done");
        auto score = MakeScore();
        const std::function<void(MVScore&)> check = GetParam().prepare(*score);
        mvtest::ExpectCommandRoundTrip(*score, GetParam().make(*score), check, endUndone);
    }
}

INSTANTIATE_TEST_SUITE_P(All, SignatureCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SignatureCommands, NothingToDo)
{
    auto score = MakeScore();
    // Every stave but the drums already in D major.
    EXPECT_EQ(Key(*score, 1, 2, true, 1), nullptr);
    // Out of range.
    EXPECT_EQ(Key(*score, 1, 15, true, 1), nullptr);
    EXPECT_EQ(Key(*score, 1, -1, true, 1), nullptr);
    EXPECT_EQ(Clef(*score, 0, 0, static_cast<MVClefType>(9), false), nullptr);
    EXPECT_EQ(Clef(*score, 0, 0, static_cast<MVClefType>(-1), false), nullptr);
    EXPECT_EQ(MVSetClefExecution(score.get(), nullptr, MVClefBass, false), nullptr);
    // Made without a cell, a command does nothing rather than fail.
    MVSetKeyCommand key(score.get(), nullptr, static_cast<MVKeyType>(2), true, 2);
    MVSetClefCommand clef(score.get(), nullptr, MVClefBass, true);
    key.Execute();
    clef.Execute();
    key.Undo();
    clef.Undo();
    // Made directly with a key outside the table, it neither keys nor
    // transposes.
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(*score, ids);
    MVSetKeyCommand wide(score.get(), score->bars[1]->GetCell(0), static_cast<MVKeyType>(15), true, 2);
    wide.Execute();
    score->CommitChange();
    EXPECT_EQ(mvtest::DumpScore(*score, ids), before);
    wide.Undo();
}

// As the key tool's preview moves on: the key tried on one bar is taken
// back and the next bar's made before any layout. The wider signature
// still takes its room out of the bars' bodies, as when made alone.
TEST(SignatureCommands, AKeyTakenBackBeforeTheLayoutLeavesTheNextOneItsRoom)
{
    auto tried = MakeScore();
    std::unique_ptr<MVCommand> first(Key(*tried, 1, 6, false, 0));
    ASSERT_NE(first, nullptr);
    first->Execute();
    tried->CommitChange();
    first->Undo();
    std::unique_ptr<MVCommand> second(Key(*tried, 2, 6, false, 0));
    ASSERT_NE(second, nullptr);
    second->Execute();
    tried->CommitChange();

    auto alone = MakeScore();
    std::unique_ptr<MVCommand> direct(Key(*alone, 2, 6, false, 0));
    ASSERT_NE(direct, nullptr);
    direct->Execute();
    alone->CommitChange();
    for (uint32_t b = 0; b < alone->barCount; ++b) {
        EXPECT_FLOAT_EQ(tried->bars[b]->bodyWidth, alone->bars[b]->bodyWidth) << b;
        EXPECT_FLOAT_EQ(tried->bars[b]->keyWidth, alone->bars[b]->keyWidth) << b;
        EXPECT_EQ(tried->bars[b]->system->index, alone->bars[b]->system->index) << b;
    }
    second->Undo();
    tried->CommitChange();
    auto untouched = MakeScore();
    for (uint32_t b = 0; b < untouched->barCount; ++b)
        EXPECT_FLOAT_EQ(tried->bars[b]->bodyWidth, untouched->bars[b]->bodyWidth) << b;
}

// Fifteen bars of one stave, five to a system by their breaks, each body
// 4.1 stave heights wide: a system keeps less spare width than a clef
// needs.
std::unique_ptr<MVScore> MakeFullSystems()
{
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder().Part("Flute", {mvtest::Standard()}).Bars(15).Systems(5).Build();
    for (uint32_t b = 0; b < score->barCount; ++b) {
        score->bars[b]->bodyWidth = 4.1f;
        AddNote(*score, b, 0, 0, 0.5f, MVNoteTypeHalf, {{35}});
        AddNote(*score, b, 0, 0, 2.5f, MVNoteTypeHalf, {{37}});
    }
    score->bLayoutDirty = true;
    score->CommitChange();
    return score;
}

float BarWidth(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth + bar.repeatMargin;
}

// A clef change in a full system (the next one starts at a break) widens
// its bar by the clef alone: the system keeps its bars, none is pushed
// into a system of its own and stretched there, and the bars of the other
// systems keep their widths. Undo and redo give back both scores.
TEST(SignatureCommands, AClefInAFullSystemKeepsTheSystemsBars)
{
    for (unsigned bar : {1u, 4u, 5u, 7u}) {
        SCOPED_TRACE(bar);
        auto score = MakeFullSystems();
        MVScore& s = *score;
        const MVBar& last = *s.bars[4];
        ASSERT_EQ(s.systemCount, 3u);
        ASSERT_GT(last.extraWidth, 0.0f);
        ASSERT_LT(last.extraWidth, 0.9f) << "the first system has less room than a clef takes";
        std::vector<uint32_t> systems;
        std::vector<float> widths, clefs;
        for (uint32_t b = 0; b < s.barCount; ++b) {
            systems.push_back(s.bars[b]->system->index);
            widths.push_back(BarWidth(*s.bars[b]));
            clefs.push_back(s.bars[b]->clefWidth);
        }
        const auto check = [&](MVScore& d) {
            ASSERT_EQ(d.systemCount, 3u);
            for (uint32_t b = 0; b < d.barCount; ++b) {
                const MVBar& x = *d.bars[b];
                EXPECT_EQ(x.system->index, systems[b]) << "bar " << b;
                EXPECT_EQ(x.GetCell(0)->clef, b >= bar ? MVClefBass : MVClefTreble);
                // Within a system, what one bar gains the others give.
                const bool last = b + 1 == d.barCount || d.bars[b + 1]->system != x.system;
                if (!last && b != bar) {
                    EXPECT_NEAR(BarWidth(x), widths[b] + x.clefWidth - clefs[b], 0.0001f) << "bar " << b;
                }
            }
            EXPECT_LE(BarWidth(*d.bars[bar]), widths[bar] + d.bars[bar]->clefWidth - clefs[bar] + 0.0001f);
            for (uint32_t i = 0; i < d.systemCount; ++i) {
                const MVSystem& system = *d.systems[i];
                float total = 0;
                for (uint32_t k = 0; k < system.barCount; ++k)
                    total += BarWidth(*d.bars[system.firstBar + k]);
                EXPECT_NEAR(total, system.ComputeWidth() / d.staveHeight, 0.002f) << "system " << i << " is full";
            }
        };
        mvtest::ExpectCommandRoundTrip(s, Clef(s, bar, 0, MVClefBass, false), check, false);
    }
}

// As the clef tool's preview moves from one bar to the one before: the
// second clef makes the same room as when made alone, and its undo gives
// back every body.
TEST(SignatureCommands, AClefTriedOnTheNextBarFirstMakesTheSameRoom)
{
    auto tried = MakeFullSystems();
    std::unique_ptr<MVCommand> first(Clef(*tried, 3, 0, MVClefBass, false));
    first->Execute();
    tried->CommitChange();
    first->Undo();
    std::unique_ptr<MVCommand> second(Clef(*tried, 2, 0, MVClefBass, false));
    second->Execute();
    tried->CommitChange();

    auto alone = MakeFullSystems();
    std::unique_ptr<MVCommand> direct(Clef(*alone, 2, 0, MVClefBass, false));
    direct->Execute();
    alone->CommitChange();
    auto untouched = MakeFullSystems();
    for (uint32_t b = 0; b < alone->barCount; ++b) {
        EXPECT_FLOAT_EQ(tried->bars[b]->bodyWidth, alone->bars[b]->bodyWidth) << b;
        EXPECT_EQ(tried->bars[b]->system->index, alone->bars[b]->system->index) << b;
        EXPECT_EQ(tried->bars[b]->system->index, untouched->bars[b]->system->index) << b;
    }
    EXPECT_LT(alone->bars[2]->bodyWidth, 4.1f) << "the room the system lacked came out of the clef's bar";
    second->Undo();
    tried->CommitChange();
    for (uint32_t b = 0; b < untouched->barCount; ++b)
        EXPECT_FLOAT_EQ(tried->bars[b]->bodyWidth, untouched->bars[b]->bodyWidth) << b;
}

TEST(SignatureCommands, Names)
{
    auto score = MakeScore();
    std::unique_ptr<MVCommand> clef(Clef(*score, 0, 0, MVClefBass, false));
    std::unique_ptr<MVCommand> key(Key(*score, 0, 2, false, 0));
    MVSetTimeSignatureCommand time(score.get(), score->bars[0], {MVTimeNumbers, 2, 4});
    EXPECT_STREQ(clef->GetName(), "Set Clef");
    EXPECT_STREQ(key->GetName(), "Change key signature of multiple staves");
    EXPECT_STREQ(static_cast<MVGroupCommand*>(key.get())->GetMember(0)->GetName(), "Set Key Signature");
    EXPECT_STREQ(time.GetName(), "Set Time Signature");
    EXPECT_EQ(time.GetRunLength(), 2u);
}

} // namespace
