// Bar and staff pastes over the every-kind staves with linked tablature
// and drums: bars and a collection read from containers the score file's
// writers made, pasted over bars of another score; done, undone and
// redone with the very same objects, deleted done, undone or never run;
// the staves a paste does not cover keep their music; indices outside the
// pasted bars and staves are refused.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/commands/MVPasteCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVLoadedDataFixtures.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;
using mvtest::NoteAt;

constexpr unsigned kBars = 6;

unsigned NoteCount(const MVCell& cell)
{
    unsigned n = 0;
    for (const MVVoice& voice : cell.voices)
        n += static_cast<unsigned>(voice.notes.GetCount());
    return n;
}

// Six bars of the every-kind staves, two to a system, two notes in every
// cell, the end bar line on the last bar; a glissando on stave 2 from bar
// 1 into bar 2, a simile in bar 3 on the drums, a Segno and a tempo mark
// in bar 2.
std::unique_ptr<MVScore> MakeTarget()
{
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(kBars, 2);
    MVScore& s = *score;
    for (unsigned bar = 0; bar < kBars; ++bar)
        for (unsigned stave = 0; stave < s.staveCount; ++stave) {
            AddNote(s, bar, stave, 0, 1, MVNoteTypeQuarter, {{33}});
            AddNote(s, bar, stave, 0, 4, MVNoteTypeQuarter, {{36}});
        }
    s.bars[kBars - 1]->endBarLine = MVBarLineEnd;
    s.AttachGlissando(s.CreateGlissando(MVGlissandoStraight), NoteAt(s, 1, 2, 0, 1)->pitches[0],
                      NoteAt(s, 2, 2, 0, 0)->pitches[0]);
    s.AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0), s.GetCell(3, 4));
    s.bars[2]->repeatMark = MVBarRepeatSegno;
    s.SetBarTempo(s.bars[2], 80, 64, true, true, true, "Lento");
    s.CommitChange();
    return score;
}

// A source of two standard staves and bars bars: two notes in each cell,
// a slur from bar 0 into bar 1 on stave 0.
std::unique_ptr<MVScore> MakePianoSource(unsigned bars)
{
    auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(bars).Build();
    MVScore& s = *score;
    for (unsigned bar = 0; bar < bars; ++bar)
        for (unsigned stave = 0; stave < 2; ++stave) {
            AddNote(s, bar, stave, 0, 1, MVNoteTypeQuarter, {{40}});
            AddNote(s, bar, stave, 0, 4, MVNoteTypeQuarter, {{41}});
        }
    mvtest::AttachTestSlur(s, NoteAt(s, 0, 0, 0, 1), NoteAt(s, 1, 0, 0, 0));
    s.CommitChange();
    return score;
}

// What a paste reads: the bars and the collection.
struct Clip {
    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection data;
    uint32_t cells = 0;
};

void ReadClip(MVScore& target, MVScore& source, Clip& clip, bool everyStave = true)
{
    clip.cells = mvtest::clip::Read(target, mvtest::clip::WriteBarCopy(source), clip.bars, clip.data, everyStave);
}

MVCommand* PasteBars(MVScore& s, unsigned first, unsigned count, Clip& clip)
{
    return MVPasteBarsExecution(&s, first, count, clip.bars, clip.data, clip.cells);
}

// The staff paste's new bars: each loaded bar of one stave cloned for
// every stave of the score, the target stave's cell taking the loaded
// cell's clef and key; the loaded bars go.
MVCommand* PasteStaff(MVScore& s, unsigned first, unsigned count, unsigned stave, Clip& clip)
{
    LVector<MVBar*> fresh;
    for (MVBar* loaded : clip.bars) {
        MVBar* bar = s.CloneBar(*loaded);
        bar->cells[stave]->clef = loaded->cells[0]->clef;
        bar->cells[stave]->key = loaded->cells[0]->key;
        fresh.Add(bar);
    }
    mvtest::clip::DestroyBars(s, clip.bars);
    return MVPasteStaffExecution(&s, first, count, stave, fresh, clip.data);
}

struct Case {
    const char* name;
    // Reads the clip, makes the command and gives the checks of the done
    // and of the undone score.
    std::function<MVCommand*(MVScore&, std::function<void(MVScore&)>&, std::function<void(MVScore&)>&)> make;
};

const Case kCases[] = {
    {"EveryStaveOntoBarsTwoAndThree",
     [](MVScore& s, auto& done, auto& undone) {
         const uint64_t slurs = s.slurs.GetCount();
         const uint64_t hairpins = s.hairpins.GetCount() + 1;
         auto source = mvtest::clip::MakeSource(false);
         Clip clip;
         ReadClip(s, *source, clip);
         EXPECT_EQ(clip.cells, 6u);
         MVBar* second = s.bars[2];
         MVPitch* glissandoStart = NoteAt(s, 1, 2, 0, 1)->pitches[0];
         done = [=](MVScore& d) {
             ASSERT_EQ(d.barCount, kBars);
             for (unsigned bar = 2; bar < 4; ++bar)
                 for (unsigned stave = 0; stave < d.staveCount; ++stave)
                     EXPECT_EQ(NoteCount(*d.GetCell(bar, stave)), 2u) << bar << "," << stave;
             EXPECT_EQ(d.GetCell(2, 0)->voices[0].notes.GetHead()->pitches.GetCount(), 2u);
             // Placed once, however often the command runs.
             EXPECT_EQ(d.slurs.GetCount(), slurs + 1);
             EXPECT_EQ(d.hairpins.GetCount(), hairpins);
             MVNote* slurStart = NoteAt(d, 2, 0, 0, 1);
             ASSERT_EQ(slurStart->Marks().slurs.GetCount(), 1u);
             EXPECT_EQ(slurStart->Marks().slurs[0]->end, NoteAt(d, 3, 0, 0, 0));
             ASSERT_NE(slurStart->pitches[0]->Marks().glissando, nullptr);
             EXPECT_EQ(slurStart->pitches[0]->Marks().glissando->end, NoteAt(d, 3, 0, 0, 0)->pitches[0]);
             EXPECT_NE(NoteAt(d, 2, 3, 0, 1)->pitches[0]->Marks().shiftSlide, nullptr);
             EXPECT_NE(NoteAt(d, 2, 2, 0, 0)->pitches[0]->Marks().stringArticulation, nullptr);
             EXPECT_EQ(d.GetCell(2, 0)->Marks().hairpins.GetCount(), 1u);
             EXPECT_EQ(d.GetCell(3, 0)->Marks().hairpins.GetCount(), 1u);
             EXPECT_EQ(d.GetCell(2, 1)->Marks().octaveMarks.GetCount(), 1u);
             EXPECT_EQ(d.GetCell(3, 1)->Marks().pedalLines.GetCount(), 1u);
             EXPECT_EQ(d.GetCell(2, 2)->Marks().guitarLines.GetCount(), 1u);
             EXPECT_EQ(d.GetCell(3, 3)->Marks().vibratos.GetCount(), 1u);
             EXPECT_EQ(d.GetCell(2, 1)->voices[0].tuplets.GetCount(), 1u);
             EXPECT_NE(NoteAt(d, 3, 0, 0, 0)->graceNotes, nullptr);
             ASSERT_EQ(d.GetCell(3, 0)->cellTexts.GetCount(), 1u);
             EXPECT_EQ(d.GetCell(3, 0)->cellTexts.GetHead()->binding.note, NoteAt(d, 3, 0, 0, 1));
             EXPECT_EQ(d.GetCell(2, 1)->dynamics.GetCount(), 1u);
             EXPECT_EQ(d.GetCell(3, 2)->chords.GetCount(), 1u);
             ASSERT_EQ(d.bars[3]->dynamicTempos.GetCount(), 1u);
             EXPECT_EQ(d.bars[3]->dynamicTempos.GetHead()->binding.note, NoteAt(d, 3, 0, 0, 0));
             // A handbell mark lands on the stave it was copied from (the
             // drums), not on the first pasted stave.
             EXPECT_EQ(d.GetCell(2, 4)->handbellMarks.GetCount(), 1u);
             EXPECT_TRUE(d.GetCell(2, 0)->handbellMarks.IsEmpty());
             // The replaced bars' glissando end went with them.
             EXPECT_EQ(glissandoStart->Marks().glissando, nullptr);
         };
         undone = [=](MVScore& u) {
             EXPECT_EQ(u.bars[2], second);
             ASSERT_NE(glissandoStart->Marks().glissando, nullptr);
             EXPECT_EQ(glissandoStart->Marks().glissando->end, NoteAt(u, 2, 2, 0, 0)->pitches[0]);
         };
         return PasteBars(s, 2, 2, clip);
     }},
    {"TwoStavesOntoSixKeepTheOthers",
     [](MVScore& s, auto& done, auto& undone) {
         auto source = MakePianoSource(2);
         Clip clip;
         ReadClip(s, *source, clip);
         EXPECT_EQ(clip.cells, 2u);
         MVNote* kept = NoteAt(s, 2, 2, 0, 0);
         MVNote* drums = NoteAt(s, 3, 4, 0, 1);
         MVSimile* simile = s.GetCell(3, 4)->simile;
         MVPitch* glissandoStart = NoteAt(s, 1, 2, 0, 1)->pitches[0];
         MVPitch* glissandoEnd = kept->pitches[0];
         done = [=](MVScore& d) {
             EXPECT_EQ(NoteAt(d, 2, 2, 0, 0), kept);
             EXPECT_EQ(NoteAt(d, 3, 4, 0, 1), drums);
             EXPECT_EQ(d.GetCell(3, 4)->simile, simile);
             EXPECT_EQ(d.GetCell(2, 3)->clef, MVClefTablature);
             EXPECT_EQ(d.GetCell(2, 2)->key, 2);
             EXPECT_EQ(NoteAt(d, 2, 0, 0, 0)->pitches[0]->step, 40u);
             ASSERT_NE(glissandoStart->Marks().glissando, nullptr);
             EXPECT_EQ(glissandoStart->Marks().glissando->end, glissandoEnd);
         };
         undone = [=](MVScore& u) {
             EXPECT_EQ(NoteAt(u, 2, 2, 0, 0), kept);
             EXPECT_EQ(u.GetCell(3, 4)->simile, simile);
             ASSERT_NE(glissandoStart->Marks().glissando, nullptr);
             EXPECT_EQ(glissandoStart->Marks().glissando->end, glissandoEnd);
         };
         return PasteBars(s, 2, 2, clip);
     }},
    {"ThreeBarsOntoTwo",
     [](MVScore& s, auto& done, auto& undone) {
         auto source = MakePianoSource(3);
         Clip clip;
         ReadClip(s, *source, clip);
         MVBar* following = s.bars[4];
         MVNote* followingNote = NoteAt(s, 4, 3, 0, 0);
         MVNote* followingTop = NoteAt(s, 4, 0, 0, 0);
         done = [=](MVScore& d) {
             ASSERT_EQ(d.barCount, kBars + 1);
             // The third new bar took the uncovered staves of the bar after
             // the selection, which keeps only the covered ones.
             EXPECT_EQ(NoteAt(d, 4, 3, 0, 0), followingNote);
             EXPECT_EQ(d.bars[5], following);
             EXPECT_EQ(NoteCount(*d.GetCell(5, 3)), 0u);
             EXPECT_EQ(NoteAt(d, 5, 0, 0, 0), followingTop);
             EXPECT_EQ(NoteAt(d, 4, 0, 0, 0)->pitches[0]->step, 40u);
             EXPECT_EQ(d.bars[6]->endBarLine, MVBarLineEnd);
         };
         undone = [=](MVScore& u) {
             EXPECT_EQ(u.bars[4], following);
             EXPECT_EQ(NoteAt(u, 4, 3, 0, 0), followingNote);
         };
         return PasteBars(s, 2, 2, clip);
     }},
    {"StaffOntoTheBassStave",
     [](MVScore& s, auto& done, auto& undone) {
         // The drums of the every-kind source, with its handbell mark, as
         // a staff copy: one stave, stave 0 in every record.
         auto source = mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(2).Build();
         AddNote(*source, 0, 0, 0, 1, MVNoteTypeQuarter, {{37}, {41}});
         AddNote(*source, 1, 0, 0, 1, MVNoteTypeQuarter, {{38}});
         mvtest::AttachTestSlur(*source, NoteAt(*source, 0, 0, 0, 0), NoteAt(*source, 1, 0, 0, 0));
         source->AttachHandbellMark(MVScore::CreateHandbellMark(MVHandbellEcho), source->GetCell(1, 0));
         source->CommitChange();
         Clip clip;
         ReadClip(s, *source, clip, false);
         MVNote* above = NoteAt(s, 2, 0, 0, 0);
         MVNote* below = NoteAt(s, 3, 2, 0, 1);
         MVCell* formerBass = s.GetCell(2, 1);
         done = [=](MVScore& d) {
             EXPECT_EQ(NoteAt(d, 2, 0, 0, 0), above);
             EXPECT_EQ(NoteAt(d, 3, 2, 0, 1), below);
             EXPECT_NE(d.GetCell(2, 1), formerBass);
             EXPECT_EQ(NoteCount(*d.GetCell(2, 1)), 1u);
             EXPECT_EQ(NoteCount(*d.GetCell(3, 1)), 1u);
             EXPECT_EQ(NoteAt(d, 2, 1, 0, 0)->Marks().slurs.GetCount(), 1u);
             EXPECT_EQ(d.GetCell(2, 0)->clef, MVClefTreble);
             EXPECT_EQ(d.GetCell(2, 2)->clef, MVClefTreble8vb);
             EXPECT_EQ(d.GetCell(2, 2)->key, 2);
             EXPECT_EQ(d.bars[2]->repeatMark, MVBarRepeatSegno);
             EXPECT_EQ(d.bars[2]->tempo, 80u);
             EXPECT_STREQ(d.bars[2]->tempoText, "Lento");
             EXPECT_NE(d.GetCell(3, 4)->simile, nullptr);
             EXPECT_EQ(d.GetCell(3, 1)->handbellMarks.GetCount(), 1u);
         };
         undone = [=](MVScore& u) {
             EXPECT_EQ(u.GetCell(2, 1), formerBass);
             EXPECT_EQ(NoteAt(u, 2, 0, 0, 0), above);
         };
         return PasteStaff(s, 2, 2, 1, clip);
     }},
};

} // namespace

class PasteCommands : public ::testing::TestWithParam<Case> {};

TEST_P(PasteCommands, DoneUndoneRedone)
{
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "left undone" : "left done");
        auto score = MakeTarget();
        std::function<void(MVScore&)> done;
        std::function<void(MVScore&)> undone;
        MVCommand* command = GetParam().make(*score, done, undone);
        mvtest::ExpectCommandRoundTrip(*score, command, done, endUndone, [&undone](MVScore& s, bool isDone) {
            if (!isDone && undone)
                undone(s);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(All, PasteCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A command that never runs frees the bars and everything loaded.
TEST(PasteCommands, DeletedBeforeItRuns)
{
    auto score = MakeTarget();
    const uint64_t hairpins = score->hairpins.GetCount();
    auto source = mvtest::clip::MakeSource();
    Clip bars;
    ReadClip(*score, *source, bars);
    delete PasteBars(*score, 1, 1, bars);
    EXPECT_TRUE(bars.bars.IsEmpty());
    EXPECT_TRUE(bars.data.IsEmpty());
    EXPECT_EQ(score->hairpins.GetCount(), hairpins);
    Clip staff;
    ReadClip(*score, *source, staff, false);
    delete PasteStaff(*score, 0, 2, 3, staff);
    EXPECT_EQ(score->hairpins.GetCount(), hairpins);
    EXPECT_TRUE(score->shiftSlides.IsEmpty());
}

// Runs that reach past the score, staves past the last and bars the score
// could not own are refused: the caller keeps bars and collection.
TEST(PasteCommands, RefusedExecutions)
{
    auto score = MakeTarget();
    MVScore& s = *score;
    auto source = MakePianoSource(2);
    Clip clip;
    ReadClip(s, *source, clip);
    EXPECT_EQ(MVPasteBarsExecution(&s, 5, 2, clip.bars, clip.data, 2), nullptr);
    EXPECT_EQ(MVPasteBarsExecution(&s, 7, 0, clip.bars, clip.data, 2), nullptr);
    EXPECT_EQ(MVPasteBarsExecution(nullptr, 0, 1, clip.bars, clip.data, 2), nullptr);
    EXPECT_EQ(MVPasteStaffExecution(&s, 0, 1, 6, clip.bars, clip.data), nullptr);
    LVector<MVBar*> none;
    EXPECT_EQ(MVPasteBarsExecution(&s, 0, 1, none, clip.data, 2), nullptr);
    LVector<MVBar*> attached;
    attached.Add(s.bars[0]);
    EXPECT_EQ(MVPasteBarsExecution(&s, 0, 1, attached, clip.data, 2), nullptr);
    EXPECT_EQ(clip.bars.GetCount(), 2u);
    EXPECT_FALSE(clip.data.IsEmpty());
    clip.data.DestroyMarks(s);
    mvtest::clip::DestroyBars(s, clip.bars);
}

namespace {

using mvtest::sdf::Chunk;
using mvtest::sdf::Float;
using mvtest::sdf::Int;
using mvtest::sdf::Record;
using mvtest::sdf::Text;

Chunk Position(int32_t bar, int32_t stave, int32_t note = -1)
{
    std::vector<Chunk> binding = {Float(0x1602, 0.5f), Float(0x1603, 4.0f)};
    if (note != -1)
        binding.push_back(Int(0x1605, note));
    return Record(0x1621, {Record(0x1601, binding), Int(0x1622, bar), Int(0x1623, stave)});
}

Chunk Note(int32_t stave, int32_t bar, int32_t voice)
{
    return Record(0x2401, {Int(0x2402, stave), Int(0x2403, bar), Int(0x2404, voice), Float(0x2405, 1.0f),
                           Int(0x2406, 4), Record(0x2500, {Record(0x2501, {Int(0x2503, 35)})})});
}

} // namespace

// Records naming bars past the pasted ones, staves past the score's, notes
// past the loaded ones or pitches past a note's are refused, whatever the
// state the command is left in; only the one sound note is placed.
TEST(PasteCommands, OutOfRangeIndicesAreRefused)
{
    for (bool endUndone : {false, true}) {
        auto score = MakeTarget();
        MVScore& s = *score;
        const uint64_t slurs = s.slurs.GetCount();
        const uint64_t hairpins = s.hairpins.GetCount();
        const uint64_t glissandi = s.glissandi.GetCount();
        auto source = MakePianoSource(1);
        Clip clip;
        ReadClip(s, *source, clip);
        clip.data.DestroyMarks(s);
        const mvtest::sdf::Bytes bytes = mvtest::sdf::File(
            {
                Record(0x2400, {Note(0, 0, 0), Note(0, 5, 0), Note(99, 0, 0), Note(0, 0, 7), Note(-1, -1, 0)}),
                Record(0x2700, {Record(0x2701, {Int(0x2702, 0), Int(0x2703, 1)}),
                                Record(0x2701, {Int(0x2702, 0), Int(0x2703, 100000)})}),
                Record(0x2800, {Record(0x2801, {Int(0x2802, 77), Int(0x2803, 0), Text(0x2804, "far")})}),
                Record(0x2B00, {Record(0x2B01, {Int(0x2B02, 0),
                                                Record(0x2B10, {Record(0x2B11, {Int(0x2B12, 0), Int(0x2B13, 0)}),
                                                                Record(0x2B11, {Int(0x2B12, 0), Int(0x2B13, 1000)})})})}),
                Record(0x3100, {Record(0x3101, {Int(0x3102, 0), Int(0x3103, 0), Int(0x3104, 0), Int(0x3105, 0),
                                                Int(0x3106, 7)})}),
                Record(0x3200, {Record(0x3201, {Int(0x3202, 1), Record(0x1620, {Position(-1, 0)})})}),
                Record(0x3520, {Record(0x3521, {Int(0x3522, 1), Record(0x1620, {Position(9, 0, 4)})})}),
            },
            mvtest::clip::kClipboardType);
        const uint32_t staves = s.staveCount;
        mvtest::ObjectIds ids;
        s.CommitChange();
        const std::string before = mvtest::DumpScore(s, ids);
        mvtest::clip::Read(s, bytes, clip.bars, clip.data);
        EXPECT_EQ(s.staveCount, staves);
        EXPECT_EQ(clip.data.notes.GetCount(), 5u);
        MVBaseNote* sound = clip.data.notes[0].note;
        MVCommand* command = PasteBars(s, 2, 1, clip);
        ASSERT_NE(command, nullptr);
        auto check = [&](MVScore& d) {
            EXPECT_EQ(NoteAt(d, 2, 0, 0, 0), sound);
            // Stave 1 is covered and gets nothing; the others keep their music.
            for (unsigned stave = 0; stave < d.staveCount; ++stave)
                EXPECT_EQ(NoteCount(*d.GetCell(2, stave)), stave == 0 ? 1u : stave == 1 ? 0u : 2u) << stave;
            EXPECT_EQ(d.slurs.GetCount(), slurs);
            EXPECT_EQ(d.hairpins.GetCount(), hairpins);
            EXPECT_EQ(d.glissandi.GetCount(), glissandi);
            EXPECT_TRUE(d.bars[2]->dynamicTempos.IsEmpty());
            for (unsigned stave = 0; stave < d.staveCount; ++stave) {
                EXPECT_TRUE(d.GetCell(2, stave)->cellTexts.IsEmpty());
                EXPECT_TRUE(d.GetCell(2, stave)->handbellMarks.IsEmpty());
            }
        };
        // What could not be placed is gone for good: undo gives back the
        // score of before the clipboard was read.
        mvtest::CommandDriver driver(s);
        ASSERT_TRUE(driver.Do(command));
        check(s);
        const std::string done = mvtest::DumpScore(s, ids);
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(mvtest::DumpScore(s, ids), before);
        ASSERT_TRUE(driver.Redo());
        EXPECT_EQ(mvtest::DumpScore(s, ids), done);
        check(s);
        if (endUndone) {
            ASSERT_TRUE(driver.Undo());
        }
    }
}

// The model step the pastes move uncovered staves with.
TEST(MVScoreModel, MoveCellContents)
{
    auto score = MakeTarget();
    MVScore& s = *score;
    MVCell* from = s.GetCell(4, 0);
    MVCell* to = s.GetCell(5, 0);
    MVNote* first = NoteAt(s, 4, 0, 0, 0);
    AddNote(s, 4, 0, 1, 2, MVNoteTypeHalf, {{30}});
    MVDynamics* dynamics = MVScore::CreateDynamics(MVDynamicsF);
    s.MoveDynamics(dynamics, from, 0.0f);
    MVCellText* text = MVScore::CreateCellText();
    s.AttachCellText(text, from);
    MVHandbellMark* bell = MVScore::CreateHandbellMark(MVHandbellDamp);
    s.AttachHandbellMark(bell, from);
    MVHairpin* hairpin = mvtest::clip::AddRangeMark<MVHairpin>(s, MVHairpinClosing, 0, 3, nullptr, 4, nullptr);
    MVGuitarLine* line = mvtest::clip::AddRangeMark<MVGuitarLine>(s, MVGuitarLinePalmMute, 0, 4, nullptr, 4, nullptr);

    s.MoveCellContents(to, from);
    EXPECT_EQ(NoteCount(*from), 0u);
    EXPECT_EQ(NoteCount(*to), 5u);
    EXPECT_EQ(first->GetCell(), to);
    EXPECT_EQ(to->voices[1].notes.GetCount(), 1u);
    EXPECT_EQ(dynamics->cell, to);
    EXPECT_EQ(text->cell, to);
    EXPECT_EQ(bell->cell, to);
    EXPECT_EQ(hairpin->GetEnd()->cell, to);
    EXPECT_EQ(hairpin->GetStart()->cell, s.GetCell(3, 0));
    // Guitar lines stay where they are.
    EXPECT_EQ(line->GetStart()->cell, from);
    s.MoveCellContents(nullptr, from);
    s.MoveCellContents(to, nullptr);
    s.CommitChange();
}

// A note's lyric comes with it, and the very same lyric with every redo.
TEST(PasteCommands, LyricsComeWithTheirNotes)
{
    auto score = MakeTarget();
    MVScore& s = *score;
    auto source = mvtest::clip::MakeSource();
    Clip clip;
    ReadClip(s, *source, clip);
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(PasteBars(s, 0, 2, clip)));
    MVNote* note = NoteAt(s, 0, 0, 0, 0);
    ASSERT_EQ(note->lyrics.GetCount(), 1u);
    const MVLyric* lyric = note->lyrics.GetHead();
    ASSERT_TRUE(driver.Undo());
    EXPECT_NE(NoteAt(s, 0, 0, 0, 0), note);
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(NoteAt(s, 0, 0, 0, 0), note);
    EXPECT_EQ(note->lyrics.GetHead(), lyric);
    EXPECT_EQ(note->lyrics.GetCount(), 1u);
}
