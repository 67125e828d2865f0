// The score as a timed MIDI song: the playing order of bars through
// repeats, voltas and jumps, note lengths, channels, velocities, tempo
// points and the budgets that keep a hostile score from running away.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/playback/MVScoreToMidi.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

const char kAttributes[] =
    "<attributes><divisions>1</divisions><key><fifths>0</fifths></key>"
    "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";

// Bar i holds one whole note of its own pitch, so the keys name the bars.
const char* const kSteps[] = {"C", "D", "E", "F", "G", "A", "B"};
const int kKeys[] = {60, 62, 64, 65, 67, 69, 71};

std::string WholeBar(int i, const std::string& extra = "")
{
    return extra + MusicXMLNote(kSteps[i % 7], 4, "whole", 4);
}

struct Song {
    LMidiSong song;
    LArray<MVMidiEventData> records;
    int result = -1;
    uint32_t recordCount = 0;
};

std::unique_ptr<Song> Convert(const MVScore& score, void (*set)(MVScoreToMidi&) = nullptr)
{
    auto out = std::make_unique<Song>();
    MVScoreToMidi convert(out->song, score, out->records, false);
    if (set)
        set(convert);
    LProcessInterfaceVoid quiet;
    out->result = convert.Process(quiet);
    out->recordCount = convert.RecordCount();
    return out;
}

// Note-on keys of the song's tracks in tick order.
std::vector<int> NoteOnKeys(const LMidiSong& song, int track = 0)
{
    std::vector<int> keys;
    const LMidiTrack* t = song.GetTrack(track);
    for (uint64_t i = 0; t && i < t->GetCount(); ++i)
        if (t->events[i].IsNoteOn())
            keys.push_back(t->events[i].data1);
    return keys;
}

std::vector<int> Bars(const std::vector<int>& order)
{
    std::vector<int> keys;
    for (int b : order)
        keys.push_back(kKeys[b % 7]);
    return keys;
}

std::unique_ptr<MVScore> Import(std::vector<std::string> measures)
{
    measures[0] = kAttributes + measures[0];
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(measures)));
    EXPECT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    return std::move(imported.score);
}

const char kForward[] =
    "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/></barline>";
const char kBackward[] = "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>";

std::string Ending(const char* number, const char* type)
{
    return std::string("<barline location=\"") + (std::string(type) == "start" ? "left" : "right") +
           "\"><ending number=\"" + number + "\" type=\"" + type + "\"/></barline>";
}

struct WalkCase {
    const char* name;
    std::vector<std::string> measures;
    // Jump marks the import does not read, set on the bars after it.
    std::vector<std::pair<int, MVBarLineRepeat>> marks;
    std::vector<int> order;
    uint32_t firstBar = 0;
};

TEST(MVScoreToMidiWalk, BarsPlayInTheOrderOfRepeatsVoltasAndJumps)
{
    const std::vector<WalkCase> cases = {
        {"repeat", {kForward + WholeBar(0), WholeBar(1) + kBackward, WholeBar(2)}, {}, {0, 1, 0, 1, 2}},
        {"volta",
         {kForward + WholeBar(0), Ending("1", "start") + WholeBar(1) + Ending("1", "stop") + kBackward,
          Ending("2", "start") + WholeBar(2) + Ending("2", "discontinue")},
         {},
         {0, 1, 0, 2}},
        {"end repeat without start", {WholeBar(0), WholeBar(1) + kBackward, WholeBar(2)}, {}, {0, 1, 0, 1, 2}},
        {"repeat and Da Capo on one bar",
         {WholeBar(0), WholeBar(1) + kBackward, WholeBar(2)},
         {{1, MVBarRepeatDaCapo}},
         {0, 1, 0, 1, 2}},
        {"Da Capo al Fine", {WholeBar(0), WholeBar(1), WholeBar(2)},
         {{1, MVBarRepeatFine}, {2, MVBarRepeatDaCapoAlFine}},
         {0, 1, 2, 0, 1}},
        {"Dal Segno without Segno", {WholeBar(0), WholeBar(1), WholeBar(2)}, {{1, MVBarRepeatDalSegno}}, {0, 1, 2}},
        {"Dal Segno al Coda",
         {WholeBar(0), WholeBar(1), WholeBar(2), WholeBar(3), WholeBar(4), WholeBar(5)},
         {{1, MVBarRepeatSegno}, {2, MVBarRepeatToCoda}, {3, MVBarRepeatDalSegnoAlCoda}, {4, MVBarRepeatCoda}},
         {0, 1, 2, 3, 1, 2, 5}},
        {"start inside a repeat", {WholeBar(0), kForward + WholeBar(1), WholeBar(2) + kBackward, WholeBar(3)},
         {}, {2, 1, 2, 3}, 2},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MVScore> score = Import(c.measures);
        for (const auto& [bar, mark] : c.marks)
            score->bars[bar]->repeatMark = mark;
        Song out;
        MVScoreToMidi convert(out.song, *score, out.records, false);
        convert.startBar = score->GetBar(c.firstBar);
        LProcessInterfaceVoid quiet;
        ASSERT_EQ(convert.Process(quiet), LProcessResultDone);
        EXPECT_EQ(NoteOnKeys(out.song), Bars(c.order));
    }
}

TEST(MVScoreToMidiWalk, WithoutRepeatsBarsPlayOnceInOrder)
{
    std::unique_ptr<MVScore> score = Import({kForward + WholeBar(0), WholeBar(1) + kBackward, WholeBar(2)});
    score->bars[2]->repeatMark = MVBarRepeatDaCapo;
    std::unique_ptr<Song> song = Convert(*score, [](MVScoreToMidi& m) { m.playRepeats = 0; });
    ASSERT_EQ(song->result, LProcessResultDone);
    EXPECT_EQ(NoteOnKeys(song->song), Bars({0, 1, 2}));
}

TEST(MVScoreToMidiWalk, AHostilePlayCountEndsAtTheBudget)
{
    std::unique_ptr<MVScore> score = Import({kForward + WholeBar(0), WholeBar(1) + kBackward});
    score->bars[1]->repeatPlayCount = 2000000000;
    std::unique_ptr<Song> song = Convert(*score);
    EXPECT_EQ(song->result, LProcessResultFailed);
    EXPECT_EQ(song->song.GetNumTracks(), 0u);
}

TEST(MVScoreToMidiWalk, NoAudibleStaveFails)
{
    std::unique_ptr<MVScore> score = Import({WholeBar(0)});
    score->staves[0]->bPlayback = false;
    EXPECT_EQ(Convert(*score)->result, LProcessResultFailed);
}

// Random repeats, voltas and jumps: the walk ends, and each note-on has
// one note-off on its channel and key and a record of its kind.
TEST(MVScoreToMidiWalk, RandomRepeatsVoltasAndJumpsEndAndPairTheirNotes)
{
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const unsigned bars = 3 + random() % 10;
        auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard(), mvtest::Standard(3)}).Bars(bars).Build();
        for (unsigned b = 0; b < bars; ++b) {
            for (unsigned s = 0; s < 2; ++s)
                mvtest::AddNote(*score, b, s, 0, 0.5f, MVNoteTypeWhole, {mvtest::PitchSpec(28 + b % 20 + s)});
            MVBar& bar = *score->bars[b];
            const unsigned r = random() % 10;
            if (r < 2)
                bar.endBarLine = static_cast<MVBarLineType>(3 + random() % 3);
            bar.repeatPlayCount = 1 + random() % 4;
            if (random() % 4 == 0)
                bar.repeatMark = static_cast<MVBarLineRepeat>(1 + random() % 10);
            if (random() % 5 == 0) {
                bar.voltaNumber = 1 + random() % 3;
                bar.voltaType = 2 | 4 | (random() % 2 ? 8 : 0);
            }
        }
        std::unique_ptr<Song> song = Convert(*score);
        ASSERT_EQ(song->result, LProcessResultDone);
        for (int t = 0; t < static_cast<int>(song->song.GetNumTracks()); ++t) {
            const LMidiTrack* track = song->song.GetTrack(t);
            std::map<int, int> sounding;
            for (uint64_t i = 0; i < track->GetCount(); ++i) {
                const LMidiEvent& e = track->events[i];
                if (!e.IsNoteEvent())
                    continue;
                ASSERT_GE(e.userValue, 1);
                ASSERT_LE(static_cast<uint64_t>(e.userValue), song->recordCount);
                const MVMidiEventData& record = song->records[e.userValue - 1];
                EXPECT_EQ(record.kind, e.IsNoteOn() ? MVMidiEventNoteOn : MVMidiEventNoteOff);
                const int id = e.GetChannel() * 128 + e.data1;
                sounding[id] += e.IsNoteOn() ? 1 : -1;
                EXPECT_GE(sounding[id], 0);
            }
            for (const auto& [id, n] : sounding)
                EXPECT_EQ(n, 0) << id;
        }
    }
}

// --- Note events -------------------------------------------------------

struct LengthCase {
    const char* name;
    std::string notations;
    uint32_t length;
};

TEST(MVScoreToMidiNotes, AQuarterSoundsByItsArticulationsAndSlur)
{
    const std::vector<LengthCase> cases = {
        {"plain", "", 1945},
        {"staccato", "<notations><articulations><staccato/></articulations></notations>", 973},
        {"staccatissimo", "<notations><articulations><staccatissimo/></articulations></notations>", 487},
        {"both", "<notations><articulations><staccato/><staccatissimo/></articulations></notations>", 244},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MVScore> score = Import({MusicXMLNote("C", 4, "quarter", 1, c.notations) +
                                                 MusicXMLNote("D", 4, "quarter", 1) +
                                                 "<note><rest/><duration>2</duration><type>half</type></note>"});
        std::unique_ptr<Song> song = Convert(*score);
        ASSERT_EQ(song->result, LProcessResultDone);
        const LMidiTrack* track = song->song.GetTrack(0);
        int32_t on = -1, off = -1;
        for (uint64_t i = 0; i < track->GetCount(); ++i) {
            const LMidiEvent& e = track->events[i];
            if (e.data1 != 60 || !e.IsNoteEvent())
                continue;
            (e.IsNoteOn() ? on : off) = e.tick;
        }
        EXPECT_EQ(on, 0);
        EXPECT_EQ(off - on, static_cast<int32_t>(c.length));
    }
}

TEST(MVScoreToMidiNotes, ATieChainSoundsOnceAndBothRecordsListTheChain)
{
    std::unique_ptr<MVScore> score = Import(
        {MusicXMLNote("C", 4, "whole", 4, "<tie type=\"start\"/><notations><tied type=\"start\"/></notations>"),
         MusicXMLNote("C", 4, "whole", 4,
                      "<tie type=\"stop\"/><tie type=\"start\"/><notations><tied type=\"stop\"/><tied type=\"start\"/></notations>"),
         MusicXMLNote("C", 4, "whole", 4, "<tie type=\"stop\"/><notations><tied type=\"stop\"/></notations>")});
    std::unique_ptr<Song> song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    const LMidiTrack* track = song->song.GetTrack(0);
    std::vector<const LMidiEvent*> notes;
    for (uint64_t i = 0; i < track->GetCount(); ++i)
        if (track->events[i].IsNoteEvent())
            notes.push_back(&track->events[i]);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->tick, 0);
    EXPECT_EQ(notes[1]->tick, 2 * 8192 + static_cast<int32_t>(8192 * 0.95));
    EXPECT_EQ(song->records[notes[0]->userValue - 1].pitches.GetCount(), 3u);
    EXPECT_EQ(song->records[notes[1]->userValue - 1].pitches.GetCount(), 3u);
}

TEST(MVScoreToMidiNotes, TwentyStavesOfSixteenInstrumentsShareTheLastChannel)
{
    mvtest::ScoreBuilder builder;
    std::vector<mvtest::StaveSpec> staves;
    for (unsigned i = 0; i < 20; ++i)
        staves.push_back(mvtest::Standard(static_cast<uint8_t>(i < 16 ? i : i - 16)));
    auto score = builder.Part("Many", staves).Bars(1).Build();
    for (unsigned s = 0; s < 20; ++s)
        mvtest::AddNote(*score, 0, s, 0, 0.5f, MVNoteTypeWhole, {mvtest::PitchSpec(35)});
    std::unique_ptr<Song> song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    ASSERT_EQ(song->song.GetNumTracks(), 20u);
    const int expected[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 15, 0, 1, 2, 3};
    for (int s = 0; s < 20; ++s) {
        // The song's tracks were appended in stave order: track 0 is the last.
        const LMidiTrack* track = song->song.GetTrack(19 - s);
        ASSERT_TRUE(track);
        EXPECT_EQ(track->events[0].GetChannel(), expected[s]) << s;
    }
}

// --- Dynamics and tempo ----------------------------------------------------

TEST(MVScoreToMidiDynamics, VelocitiesFollowMarksAndAccents)
{
    std::unique_ptr<MVScore> score = Import(
        {MusicXMLNote("C", 4, "quarter", 1) +
             "<direction><direction-type><dynamics><p/></dynamics></direction-type></direction>" +
             MusicXMLNote("D", 4, "quarter", 1) +
             MusicXMLNote("E", 4, "quarter", 1, "<notations><articulations><accent/></articulations></notations>") +
             "<direction><direction-type><dynamics><sfz/></dynamics></direction-type></direction>" +
             MusicXMLNote("F", 4, "quarter", 1),
         MusicXMLNote("G", 4, "whole", 4)});
    std::unique_ptr<Song> song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    std::vector<int> velocities;
    const LMidiTrack* track = song->song.GetTrack(0);
    for (uint64_t i = 0; i < track->GetCount(); ++i)
        if (track->events[i].IsNoteOn())
            velocities.push_back(track->events[i].data2);
    EXPECT_EQ(velocities, (std::vector<int>{78, 61, 120, 61, 61}));
}

TEST(MVScoreToMidiDynamics, ARitardandoIsSampledEveryQuarter)
{
    std::unique_ptr<MVScore> score = Import({WholeBar(0), WholeBar(1), WholeBar(2), WholeBar(3)});
    MVDynamicTempoProp props(MVDynamicTempoRit);
    props.bPercent = true;
    props.value = 75;
    MVDynamicTempo* rit = new MVDynamicTempo(MVDynamicTempoRit, props);
    rit->bar = score->bars[1];
    rit->cell = score->bars[1]->GetCell(0);
    rit->binding.note = score->bars[1]->GetCell(0)->voices[0].notes.GetHead();
    score->bars[1]->dynamicTempos.AddTail(rit);
    std::unique_ptr<Song> song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    std::vector<std::pair<int32_t, double>> tempos;
    for (const LMidiTempoEvent* t = song->song.tempos.GetHead(); t; t = t->next)
        tempos.push_back({t->tick, t->GetBPM()});
    // 120 at the start, then from bar 1 every 2,048 ticks down towards 90
    // over two bars; bar 3 at the target.
    ASSERT_GE(tempos.size(), 9u);
    EXPECT_EQ(tempos[0].first, 0);
    EXPECT_NEAR(tempos[0].second, 120, 0.01);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(tempos[i].first, 8192 + (i) * 2048) << i;
    }
    EXPECT_NEAR(tempos.back().second, 90, 0.01);
    EXPECT_EQ(tempos.back().first, 3 * 8192);
}

} // namespace
