// The score as a timed MIDI song: the playing order of bars through
// repeats, voltas and jumps, note lengths, channels, velocities, tempo
// points and the budgets that keep a hostile score from running away.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/interchange/MVMidiImport.h"
#include "app/playback/MVScoreToMidi.h"
#include "library/midi/LMidiFile.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

// With one division per quarter, a duration in the test notes counts quarters, so 4 fills a 4/4
// bar. Import puts this text before the first measure, and a test that needs finer values writes
// its own divisions after it.
const char kAttributes[] =
    "<attributes><divisions>1</divisions><key><fifths>0</fifths></key>"
    "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";

// Bar i holds one whole note of its own pitch, so the keys name the bars.
const char* const kSteps[] = {"C", "D", "E", "F", "G", "A", "B"};
// The MIDI keys of kSteps in octave 4. The two arrays must keep the same order and length, because
// WholeBar picks the written note from one and Bars picks the expected key from the other by the
// same bar number.
const int kKeys[] = {60, 62, 64, 65, 67, 69, 71};

// The extra text goes in front of the note, so a left barline, a direction or an ending's start
// belongs there, while a right barline has to be appended by the caller. Bars seven apart share a
// pitch: bar 7 is C again and could not be told from bar 0.
std::string WholeBar(int i, const std::string& extra = "")
{
    return extra + MusicXMLNote(kSteps[i % 7], 4, "whole", 4);
}

// Keeps the converter's output together after the converter itself is gone. A note event points
// into records through its userValue, which counts from 1, so record n - 1 belongs to userValue n
// and recordCount is the highest valid userValue.
struct Song {
    LMidiSong song;
    LArray<MVMidiEventData> records;
    int result = -1;
    uint32_t recordCount = 0;
};

// The set hook runs between construction and Process, the moment at which options such as
// playRepeats or the start note have to be in place. It is a plain function pointer, so a lambda
// passed here cannot capture anything.
std::unique_ptr<Song> Convert(const MVScore& score, void (*set)(MVScoreToMidi&) = nullptr)
{
    auto out = std::make_unique<Song>();
    MVScoreToMidi convert(out->song, score, out->records, false);
    if (set)
        set(convert);
    LProcessInterfaceVoid quiet;
    out->result = convert.Process(quiet);
    // Copied now because the converter is local to this function, and the tests later check each
    // note's userValue against this number.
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

// Turns an expected playing order into the keys that NoteOnKeys would return for it: the order 0,
// 1, 0, 2 becomes 60, 62, 60, 64.
std::vector<int> Bars(const std::vector<int>& order)
{
    std::vector<int> keys;
    for (int b : order)
        keys.push_back(kKeys[b % 7]);
    return keys;
}

// Takes the measures by value because the attributes are written into the first one, which
// therefore has to exist. A failed import is reported through EXPECT, which does not stop the
// test, and whatever score came back is still returned.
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

// A start belongs on the left barline of its bar; stop and discontinue both go on the right one.
// This is why callers put the start before the bar's note and the closing ending after it.
std::string Ending(const char* number, const char* type)
{
    return std::string("<barline location=\"") + (std::string(type) == "start" ? "left" : "right") +
           "\"><ending number=\"" + number + "\" type=\"" + type + "\"/></barline>";
}

// One score and the order in which its bars should sound. The order lists bar indices and may name
// a bar several times; firstBar is where playing begins, which need not be the first entry of a
// repeat.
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
    // After a jump, repeats already played out are not taken again: with an end repeat and a Da
    // Capo on bar 1 the order is 0, 1, 0, 1, then 0, 1, 2. A To Coda is passed over until the jump
    // back has happened, so bar 2 leads to 3 the first time and to 5 the second. A Coda mark on
    // bar 4 makes playing go on at bar 5, while a Segno on bar 1 leads back to bar 1 itself.
    const std::vector<WalkCase> cases = {
        {"repeat", {kForward + WholeBar(0), WholeBar(1) + kBackward, WholeBar(2)}, {}, {0, 1, 0, 1, 2}},
        {"volta",
         {kForward + WholeBar(0), Ending("1", "start") + WholeBar(1) + Ending("1", "stop") + kBackward,
          Ending("2", "start") + WholeBar(2) + Ending("2", "discontinue")},
         {},
         {0, 1, 0, 2}},
        {"end repeat without start", {WholeBar(0), WholeBar(1) + kBackward, WholeBar(2)}, {}, {0, 1, 0, 1, 2}},
        // The repeat is played out first, then the Da Capo is taken.
        {"repeat and Da Capo on one bar",
         {WholeBar(0), WholeBar(1) + kBackward, WholeBar(2)},
         {{1, MVBarRepeatDaCapo}},
         {0, 1, 0, 1, 0, 1, 2}},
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
        // What the import reads: play counts, repeats without a style, jumps.
        {"three times, forward repeat without style",
         {WholeBar(0), "<barline location=\"left\"><repeat direction=\"forward\"/></barline>" + WholeBar(1),
          WholeBar(2) + "<barline><repeat direction=\"backward\" times=\"3\"/></barline>", WholeBar(3)},
         {}, {0, 1, 2, 1, 2, 1, 2, 3}},
        {"Dal Segno al Coda from sounds",
         {WholeBar(0), "<direction><direction-type><segno/></direction-type><sound segno=\"s\"/></direction>" + WholeBar(1),
          WholeBar(2) + "<sound tocoda=\"c\"/>", WholeBar(3) + "<sound dalsegno=\"s\"/>", WholeBar(4),
          "<direction><direction-type><coda/></direction-type><sound coda=\"c\"/></direction>" + WholeBar(5)},
         {}, {0, 1, 2, 3, 1, 2, 5}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MVScore> score = Import(c.measures);
        for (const auto& [bar, mark] : c.marks)
            score->bars[bar]->repeatMark = mark;
        Song out;
        // The converter is built here and not through Convert, because the start bar differs from
        // case to case and the capture-free hook could not receive it.
        MVScoreToMidi convert(out.song, *score, out.records, false);
        // Starting at bar 2 inside a repeat that opens at bar 1 must still go back to bar 1, not
        // to the place where playing began, which gives 2, 1, 2, 3.
        convert.startBar = score->GetBar(c.firstBar);
        LProcessInterfaceVoid quiet;
        ASSERT_EQ(convert.Process(quiet), LProcessResultDone);
        EXPECT_EQ(NoteOnKeys(out.song), Bars(c.order));
    }
}

// Every note-on of every track as (onset in eighths of a quarter, key), in
// time order.
std::vector<std::pair<int, int>> AllNoteOns(const LMidiSong& song)
{
    std::vector<std::pair<int, int>> notes;
    for (uint32_t t = 0; t < song.GetNumTracks(); ++t) {
        const LMidiTrack* track = song.GetTrack(t);
        // A note-on with velocity 0 means a note-off in MIDI, so it is not counted as an onset.
        for (uint64_t i = 0; track && i < track->GetCount(); ++i)
            if (track->events[i].IsNoteOn() && track->events[i].data2 > 0)
                notes.push_back({track->events[i].tick * 8 / static_cast<int>(kMVMidiTicksPerQuarter),
                                 track->events[i].data1});
    }
    // Sorting the pairs orders equal onsets by key, which makes the result independent of how
    // staves and voices are spread over the tracks. Expected lists must be written in the same
    // order.
    std::sort(notes.begin(), notes.end());
    return notes;
}

std::string Voiced(const char* step, int octave, const char* type, int duration, int voice,
                   const std::string& extra = "")
{
    return MusicXMLNote(step, octave, type, duration, "<voice>" + std::to_string(voice) + "</voice>" + extra);
}

// Holds a whole document instead of a list of measures, since some cases need a second part or a
// transposing instrument, which Import cannot give them.
struct WrittenCase {
    const char* name;
    std::string document;
    // (onset in eighths of a quarter, key)
    std::vector<std::pair<int, int>> notes;
};

// Small scores whose notes must play as they are written: jumps with a
// coda, repeats before a jump in one bar, an ending with its own repeat, a
// fermata in one voice, graces in a transposing part, empty bars.
TEST(MVScoreToMidiWalk, ScoresPlayAsWritten)
{
    auto half = [](const char* step, const std::string& extra = "") { return MusicXMLNote(step, 4, "half", 2, extra); };
    auto whole = [](const char* step, const std::string& extra = "") { return MusicXMLNote(step, 4, "whole", 4, extra); };
    // Writes the visible words together with the sound element that carries the jump. The sound
    // alone is enough for the import, as the walk case built from sounds shows.
    auto words = [](const char* text, const char* sound) {
        return std::string("<direction placement=\"above\"><direction-type><words>") + text +
               "</words></direction-type>" + sound + "</direction>";
    };
    const std::string segno = "<direction><direction-type><segno/></direction-type><sound segno=\"s\"/></direction>";
    const std::string coda = "<direction><direction-type><coda/></direction-type><sound coda=\"c\"/></direction>";
    const std::string toCoda = words("To Coda", "<sound tocoda=\"c\"/>");
    const std::string fine = words("Fine", "<sound fine=\"yes\"/>");
    const std::string fermata = "<notations><fermata type=\"upright\"/></notations>";
    auto part = [](std::vector<std::string> measures, const char* id = "P1") {
        measures[0] = kAttributes + measures[0];
        return MusicXMLPart(measures, id);
    };
    auto document = [&](std::vector<std::string> measures) { return MusicXMLDocument(part(std::move(measures))); };
    // Moves back four quarters, the full bar, so that the second voice starts on the first beat
    // again.
    const std::string backup = "<backup><duration>4</duration></backup>";
    const std::string clarinetInA =
        "<attributes><divisions>1</divisions><key><fifths>3</fifths></key><time><beats>4</beats><beat-type>4</beat-type>"
        "</time><clef><sign>G</sign><line>2</line></clef><transpose><diatonic>-2</diatonic><chromatic>-3</chromatic>"
        "</transpose></attributes>";
    // A single grace before a whole note takes a quarter of it, 2,048 of 8,192 ticks, so the main
    // note is expected at unit 8 and the grace on the beat.
    const std::string grace = "<note><grace slash=\"yes\"/><pitch><step>D</step><octave>5</octave></pitch>"
                              "<type>eighth</type></note>";
    // A bar with fewer notes than its meter lasts only as long as its notes: the bar with one half
    // note E starts at 32 and the next at 48. A bar without notes lasts its full meter instead, 32
    // units in 4/4 and 24 in 3/4, hence the D at 64 and at 56. The fermata stretches the time
    // under it by half: the half note from 16 grows from 16 to 24 units, so the fourth quarter
    // comes at 28 instead of 24 and the next bar at 40 instead of 32.
    const std::vector<WrittenCase> cases = {
        // The coda begins right after the return: the bar before it holds
        // the return, so the coda is known by its place.
        {"Dal Segno al Coda, the coda after the return",
         document({segno + half("C") + half("D"), half("E") + toCoda,
                   half("F") + words("D.S. al Coda", "<sound dalsegno=\"s\"/>"), coda + half("G") + half("A")}),
         {{0, 60}, {16, 62}, {32, 64}, {48, 65}, {64, 60}, {80, 62}, {96, 64}, {112, 67}, {128, 69}}},
        {"Da Capo al Coda, the coda after the return",
         document({half("C") + half("D"), half("E") + toCoda,
                   half("F") + words("D.C. al Coda", "<sound dacapo=\"yes\"/>"), coda + half("G") + half("A")}),
         {{0, 60}, {16, 62}, {32, 64}, {48, 65}, {64, 60}, {80, 62}, {96, 64}, {112, 67}, {128, 69}}},
        {"Dal Segno al Fine",
         document({whole("C"), segno + whole("D"), whole("E") + fine,
                   whole("F") + words("D.S. al Fine", "<sound dalsegno=\"s\"/>")}),
         {{0, 60}, {32, 62}, {64, 64}, {96, 65}, {128, 62}, {160, 64}}},
        {"a backward repeat and a Da Capo in one bar",
         document({whole("C"), whole("D") + words("D.C.", "<sound dacapo=\"yes\"/>") + kBackward, whole("E")}),
         {{0, 60}, {32, 62}, {64, 60}, {96, 62}, {128, 60}, {160, 62}, {192, 64}}},
        {"a repeat closed by the Da Capo al Fine bar",
         document({whole("C"), whole("D") + fine, kForward + whole("E"),
                   whole("F") + words("D.C. al Fine", "<sound dacapo=\"yes\"/>") + kBackward}),
         {{0, 60}, {32, 62}, {64, 64}, {96, 65}, {128, 64}, {160, 65}, {192, 60}, {224, 62}}},
        {"ending 2 with its own backward repeat",
         document({kForward + whole("C"), Ending("1", "start") + whole("D") + Ending("1", "stop") + kBackward,
                   Ending("2", "start") + whole("E") + Ending("2", "stop") + kBackward, whole("F")}),
         {{0, 60}, {32, 62}, {64, 60}, {96, 64}, {128, 60}, {160, 65}}},
        // Voice 1 holds its second half note; voice 2 and the second stave
        // are held with it and the next bar waits for it.
        {"a fermata in one voice holds every voice and stave",
         MusicXMLDocument(part({half("E", "<voice>1</voice>") + half("G", "<voice>1</voice>" + fermata) + backup +
                                    Voiced("C", 4, "quarter", 1, 2) + Voiced("D", 4, "quarter", 1, 2) +
                                    Voiced("E", 4, "quarter", 1, 2) + Voiced("F", 4, "quarter", 1, 2),
                                whole("C")}) +
                              part({MusicXMLNote("C", 3, "quarter", 1) + MusicXMLNote("D", 3, "quarter", 1) +
                                        MusicXMLNote("E", 3, "quarter", 1) + MusicXMLNote("F", 3, "quarter", 1),
                                    MusicXMLNote("C", 3, "whole", 4)},
                                   "P2"),
                          "<score-part id=\"P1\"><part-name>A</part-name></score-part>"
                          "<score-part id=\"P2\"><part-name>B</part-name></score-part>"),
         {{0, 48}, {0, 60}, {0, 64}, {8, 50}, {8, 62}, {16, 52}, {16, 64}, {16, 67}, {28, 53}, {28, 65},
          {40, 48}, {40, 60}}},
        // Written D5 and C sharp 5 for a clarinet in A sound B4 and A sharp 4.
        {"a grace note in a transposing part",
         MusicXMLDocument(MusicXMLPart({clarinetInA + grace + MusicXMLNote("C", 5, "whole", 4, "", 1)})),
         {{0, 71}, {8, 70}}},
        {"an empty measure is a silent bar", document({whole("C"), "", whole("D")}), {{0, 60}, {64, 62}}},
        {"an empty measure keeps its own meter",
         document({whole("C"),
                   "<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>",
                   "<attributes><time><beats>4</beats><beat-type>4</beat-type></time></attributes>" + whole("D")}),
         {{0, 60}, {56, 62}}},
    };
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The import is called directly because Import would put the common attributes in front of
        // documents that already bring their own.
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(c.document);
        ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
        std::unique_ptr<Song> song = Convert(*imported.score);
        ASSERT_EQ(song->result, LProcessResultDone);
        // The comparison covers the keys and onsets of every track at once, so a note too many, a
        // bar played twice or a stave that drifts from the others all fail here.
        EXPECT_EQ(AllNoteOns(song->song), c.notes);
    }
}

// Turning repeats off must silence the jumps too, so a Da Capo is added on the last bar. With
// either one still active the keys would go back to bar 0.
TEST(MVScoreToMidiWalk, WithoutRepeatsBarsPlayOnceInOrder)
{
    std::unique_ptr<MVScore> score = Import({kForward + WholeBar(0), WholeBar(1) + kBackward, WholeBar(2)});
    score->bars[2]->repeatMark = MVBarRepeatDaCapo;
    std::unique_ptr<Song> song = Convert(*score, [](MVScoreToMidi& m) { m.playRepeats = 0; });
    ASSERT_EQ(song->result, LProcessResultDone);
    EXPECT_EQ(NoteOnKeys(song->song), Bars({0, 1, 2}));
}

// The count fits in 32 bits but would give four billion played bars. The conversion has to stop by
// itself, report failure and leave no half-built tracks in the song for a caller to play.
TEST(MVScoreToMidiWalk, AHostilePlayCountEndsAtTheBudget)
{
    std::unique_ptr<MVScore> score = Import({kForward + WholeBar(0), WholeBar(1) + kBackward});
    score->bars[1]->repeatPlayCount = 2000000000;
    std::unique_ptr<Song> song = Convert(*score);
    EXPECT_EQ(song->result, LProcessResultFailed);
    EXPECT_EQ(song->song.GetNumTracks(), 0u);
}

// With its one stave switched off, the score gives a failure and not an empty song, so a caller
// can tell that there is nothing to play.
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
    // The fixed seed makes a failing round repeatable. The raw generator output is used with a
    // modulus because the standard fixes the sequence of mt19937 but not the results of its
    // distribution classes, so other platforms see the same scores.
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Gives 3 to 12 bars, few enough that any mix of the marks below is expected to finish
        // with a normal result and not at the budget.
        const unsigned bars = 3 + random() % 10;
        auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard(), mvtest::Standard(3)}).Bars(bars).Build();
        for (unsigned b = 0; b < bars; ++b) {
            for (unsigned s = 0; s < 2; ++s)
                mvtest::AddNote(*score, b, s, 0, 0.5f, MVNoteTypeWhole, {mvtest::PitchSpec(28 + b % 20 + s)});
            // The marks are drawn without regard to one another, so end repeats without a start,
            // jumps without a target and endings outside a repeat all occur. The play count is set
            // on bars with no repeat as well.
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
            // Counts the notes that are on at this point of the track. It starts afresh for each
            // track, so a note must be ended in the same track that began it.
            std::map<int, int> sounding;
            for (uint64_t i = 0; i < track->GetCount(); ++i) {
                const LMidiEvent& e = track->events[i];
                if (!e.IsNoteEvent())
                    continue;
                // These two checks have to come before the lookup below: a userValue of 0 would
                // index records at -1, and one above recordCount would read past the records in
                // use.
                ASSERT_GE(e.userValue, 1);
                ASSERT_LE(static_cast<uint64_t>(e.userValue), song->recordCount);
                const MVMidiEventData& record = song->records[e.userValue - 1];
                EXPECT_EQ(record.kind, e.IsNoteOn() ? MVMidiEventNoteOn : MVMidiEventNoteOff);
                // Keys stay below 128, so channel and key make one unique number: key 60 on
                // channel 2 becomes 316.
                const int id = e.GetChannel() * 128 + e.data1;
                sounding[id] += e.IsNoteOn() ? 1 : -1;
                // Falling below zero means a note-off came before its note-on. The sum at the end
                // would miss this, since a later note-on brings it back to 0.
                EXPECT_GE(sounding[id], 0);
            }
            // A count above zero here would be a note that sounds on after the song has ended.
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

// A plain quarter sounds for 95 percent of 2,048 ticks, 1,945 after dropping the fraction.
// Staccato halves this and staccatissimo quarters it, in halvings that round up: 1,945 gives 973,
// then 487, and both signs together give 244.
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
        // The D and the half rest fill the bar, so the length of the C is decided by its own value
        // and signs. The D has another key, so the filter on key 60 below leaves it out.
        std::unique_ptr<MVScore> score = Import({MusicXMLNote("C", 4, "quarter", 1, c.notations) +
                                                 MusicXMLNote("D", 4, "quarter", 1) +
                                                 "<note><rest/><duration>2</duration><type>half</type></note>"});
        std::unique_ptr<Song> song = Convert(*score);
        ASSERT_EQ(song->result, LProcessResultDone);
        const LMidiTrack* track = song->song.GetTrack(0);
        // Starting both at -1 lets a missing event show: without a note-on the check against 0
        // fails, and without a note-off the difference becomes negative.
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

// Two triplets of quarters in every bar of 1,000 bars, written to a MIDI
// file and read back: each onset is its exact time rounded to the tick
// (a triplet quarter is 1,365 1/3 ticks), so no bar ends early and the
// last note stands where it belongs, not two ticks a bar early; the MIDI
// import of the file puts it in bar 1,000 at its triplet's place.
TEST(MVScoreToMidiNotes, TripletsInEveryBarOfAThousandBarsKeepTheirExactTicks)
{
    const unsigned bars = 1000;
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(bars).Build();
    for (unsigned b = 0; b < bars; ++b) {
        // Six notes spaced two thirds apart fill the bar, and the tuplets then bind the first
        // three and the last three. Both bindings are needed, as the notes themselves are plain
        // quarters.
        MVNote* notes[6];
        for (unsigned i = 0; i < 6; ++i)
            notes[i] = mvtest::AddNote(*score, b, 0, 0, i * (2.0f / 3), MVNoteTypeQuarter, {mvtest::PitchSpec(35 + i)});
        mvtest::AttachTestTuplet(*score, notes[0], notes[2], nullptr);
        mvtest::AttachTestTuplet(*score, notes[3], notes[5], nullptr);
    }
    // Tracks are cleared first so that the file starts empty and the notes counted after reading
    // it back come from the converter.
    LMidiFile exported;
    exported.SetNumTracks(0);
    LArray<MVMidiEventData> records;
    MVScoreToMidi convert(exported, *score, records, false);
    LProcessInterfaceVoid quiet;
    ASSERT_EQ(convert.Process(quiet), LProcessResultDone);
    LMidiFileOutput bytes;
    ASSERT_TRUE(exported.SaveToMemory(bytes));
    LMidiFile imported;
    ASSERT_TRUE(imported.LoadFromMemory(bytes.GetBytes(), bytes.GetSize()));
    ASSERT_EQ(imported.GetTimeDivision(), kMVMidiTicksPerQuarter);
    std::vector<int32_t> onsets;
    for (uint64_t t = 0; t < imported.GetNumTracks(); ++t) {
        const LMidiTrack* track = imported.GetTrack(static_cast<int>(t));
        for (uint64_t i = 0; i < track->GetCount(); ++i)
            if (track->events[i].IsNoteOn() && track->events[i].data2 > 0)
                onsets.push_back(track->events[i].tick);
    }
    // Stops here if notes are missing or doubled, because the loop below derives bar and place
    // from the index alone, and one stray note would shift all that follow.
    ASSERT_EQ(onsets.size(), bars * 6u);
    std::sort(onsets.begin(), onsets.end());
    const int32_t bar = 4 * static_cast<int32_t>(kMVMidiTicksPerQuarter);
    int wrong = 0;
    for (unsigned n = 0; n < onsets.size(); ++n) {
        // Works out each onset from its bar's start, so no rounding is carried along: within a bar
        // the ticks are 0, 1,365, 2,731, 4,096, 5,461 and 6,827. Adding up a rounded 1,365 six
        // times would give 8,190 instead of 8,192 and lose 2,000 ticks in 1,000 bars.
        const int32_t exact = static_cast<int32_t>(n / 6) * bar + static_cast<int32_t>(std::llround((n % 6) * bar / 6.0));
        // The counter grows only for a wrong onset, and the message is printed for the first five.
        // A general drift would otherwise print thousands of lines; the count is still complete
        // for the check below.
        if (onsets[n] != exact && ++wrong <= 5)
            ADD_FAILURE() << "note " << n << " at tick " << onsets[n] << ", exactly " << exact;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(onsets.back(), 999 * bar + 6827);
    MVScore back;
    MVMidiToScore job;
    job.score = &back;
    job.config.SetDefaultTracks(imported);
    ASSERT_EQ(MVMidiImport::ProcessSong(quiet, job, imported, "song"), LProcessResultDone);
    std::vector<mvtest::NoteListEntry> list = mvtest::MakeNoteList(back);
    ASSERT_FALSE(list.empty());
    // Takes the greatest onset, so the order of the note list does not matter.
    double last = 0;
    for (const mvtest::NoteListEntry& e : list)
        last = std::max(last, e.onset);
    EXPECT_EQ(back.barCount, 1000u);
    // Onsets here count quarters: 999 full bars give 3,996, and the last triplet note stands 3 1/3
    // quarters into its bar. The tolerance of a thousandth is about two ticks, enough for the
    // rounding in the file.
    EXPECT_NEAR(last, 999 * 4 + 10.0 / 3, 1e-3);
}

TEST(MVScoreToMidiNotes, ATieChainSoundsOnceAndBothRecordsListTheChain)
{
    // The middle note both ends one tie and starts the next. If either half were lost, the chain
    // would break into two notes and give four events instead of two.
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
    // The shortening to 95 percent applies to the last note and not to the whole chain: 16,384 +
    // 7,782 is 24,166, while 95 percent of all three bars would end the sound near 23,347.
    EXPECT_EQ(notes[1]->tick, 2 * 8192 + static_cast<int32_t>(8192 * 0.95));
    EXPECT_EQ(song->records[notes[0]->userValue - 1].pitches.GetCount(), 3u);
    EXPECT_EQ(song->records[notes[1]->userValue - 1].pitches.GetCount(), 3u);
}

// Programs 0 to 15 need sixteen channels, but channel 9 is kept for percussion, which leaves
// fifteen. The first fifteen instruments get one each and the sixteenth has to share channel 15.
// Staves 16 to 19 repeat programs 0 to 3 and therefore reuse channels 0 to 3 instead of crowding
// the last one.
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
        // Stops before the dereference if the track is missing. The first event is enough to learn
        // the channel.
        ASSERT_TRUE(track);
        EXPECT_EQ(track->events[0].GetChannel(), expected[s]) << s;
    }
}

// Note-on ticks and keys of track 0, in order.
std::vector<std::pair<int32_t, int>> NoteOns(const LMidiSong& song)
{
    std::vector<std::pair<int32_t, int>> out;
    const LMidiTrack* t = song.GetTrack(0);
    for (uint64_t i = 0; t && i < t->GetCount(); ++i)
        if (t->events[i].IsNoteOn())
            out.push_back({t->events[i].tick, t->events[i].data1});
    return out;
}

const char kGrace[] = "<note><grace/><pitch><step>D</step><octave>4</octave></pitch><type>eighth</type></note>";

// A grace takes a quarter of the main note while that fits: three before a quarter use 3 x 512
// ticks and leave the last 512 to the main note. Five at a quarter each would need 320 of the 256
// ticks of a 32nd, so they take an eighth each, 32 ticks, and the main note starts at 160 with 96
// left.
TEST(MVScoreToMidiNotes, GraceNotesTakeTheirShareOfTheMainNote)
{
    // Three acciaccature before a quarter: 512 ticks each.
    std::unique_ptr<MVScore> three = Import({std::string(kGrace) + kGrace + kGrace + MusicXMLNote("C", 4, "quarter", 1) +
                                             "<note><rest/><duration>3</duration><type>half</type><dot/></note>"});
    std::unique_ptr<Song> song = Convert(*three);
    ASSERT_EQ(song->result, LProcessResultDone);
    EXPECT_EQ(NoteOns(song->song),
              (std::vector<std::pair<int32_t, int>>{{0, 62}, {512, 62}, {1024, 62}, {1536, 60}}));
    // Five before a 32nd note (256 ticks, a division of 8): 32 ticks each.
    std::string five;
    for (int i = 0; i < 5; ++i)
        five += kGrace;
    // These divisions follow the common attributes in the same measure and replace their value of
    // 1. The 32nd is then one division and the rest of 31 completes the 32 of a 4/4 bar.
    std::unique_ptr<MVScore> score = Import(
        {"<attributes><divisions>8</divisions></attributes>" + five + MusicXMLNote("C", 4, "32nd", 1) +
         "<note><rest/><duration>31</duration><type>half</type></note>"});
    song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    const auto ons = NoteOns(song->song);
    ASSERT_EQ(ons.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ons[i].first, 32 * i) << i;
}

// An arpeggio starts its pitches 512 ticks apart from the lowest up. A glissando divides the
// sounding length of its note by the semitones to cross: 1,945 / 7 gives 277, so keys 60 to 66
// start at 0, 277 and so on up to 1,662. The target key 67 is not part of the run and comes at its
// own time, 2,048.
TEST(MVScoreToMidiNotes, ArpeggiosAndGlissandiSpreadTheirPitches)
{
    const std::string arpeggiate = "<notations><arpeggiate/></notations>";
    std::string chord = MusicXMLNote("C", 4, "whole", 4, arpeggiate);
    const char* steps[] = {"E", "G", "B"};
    for (const char* step : steps)
        chord += "<note><chord/><pitch><step>" + std::string(step) + "</step><octave>4</octave></pitch><duration>4</duration><type>whole</type>" + arpeggiate + "</note>";
    std::unique_ptr<MVScore> score = Import({chord});
    std::unique_ptr<Song> song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    EXPECT_EQ(NoteOns(song->song),
              (std::vector<std::pair<int32_t, int>>{{0, 60}, {512, 64}, {1024, 67}, {1536, 71}}));

    std::unique_ptr<MVScore> gliss = Import(
        {MusicXMLNote("C", 4, "quarter", 1, "<notations><glissando number=\"1\" type=\"start\"/></notations>") +
         MusicXMLNote("G", 4, "quarter", 1, "<notations><glissando number=\"1\" type=\"stop\"/></notations>") +
         "<note><rest/><duration>2</duration><type>half</type></note>"});
    song = Convert(*gliss);
    ASSERT_EQ(song->result, LProcessResultDone);
    const auto ons = NoteOns(song->song);
    ASSERT_EQ(ons.size(), 8u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ons[i], (std::pair<int32_t, int>{277 * i, 60 + i})) << i;
    EXPECT_EQ(ons[7], (std::pair<int32_t, int>{2048, 67}));
}

TEST(MVScoreToMidiNotes, AVibratoHalfNoteBendsSixtyFourTimesAndTheNextNoteStartsCentred)
{
    std::unique_ptr<MVScore> score = Import({MusicXMLNote("C", 4, "half", 2) + MusicXMLNote("D", 4, "half", 2)});
    MVCell* cell = score->bars[0]->GetCell(0);
    const MVNote* first = cell->voices[0].notes.GetHead();
    const MVNote* second = static_cast<const MVNote*>(first->next);
    MVVibrato* vibrato = score->CreateRangeMark(MVVibratoWave);
    ASSERT_TRUE(vibrato);
    vibrato->points[0]->cell = cell;
    // The mark starts slightly left of the first note and ends halfway to the second, so it covers
    // the first note alone. An end at or beyond the second note would put that note under the
    // vibrato as well.
    vibrato->points[0]->binding.x = first->position - 0.01f;
    vibrato->points[1]->cell = cell;
    vibrato->points[1]->binding.x = (first->position + second->position) / 2;
    score->AttachRangeMark(vibrato, cell, cell);
    std::unique_ptr<Song> song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    std::vector<const LMidiEvent*> bends;
    const LMidiTrack* track = song->song.GetTrack(0);
    // 0xE0 is the pitch bend status without its channel.
    for (uint64_t i = 0; i < track->GetCount(); ++i)
        if (track->events[i].GetKind() == 0xE0)
            bends.push_back(&track->events[i]);
    // There are 64 bends for the wave, 64 ticks apart from tick 1 on, so they follow the note-on
    // at 0. The 65th is the return to the centre at 4,095, one tick before the D at 4,096, which
    // would otherwise start out of tune.
    ASSERT_EQ(bends.size(), 65u);
    EXPECT_EQ(bends[0]->tick, 1);
    EXPECT_EQ(bends[63]->tick, 1 + 64 * 63);
    EXPECT_EQ(bends[64]->tick, 4096 - 1);
    EXPECT_EQ(bends[64]->data1, 0);
    EXPECT_EQ(bends[64]->data2, 64);
    // A bend value has 14 bits, the low seven in data1 and the high seven in data2. The centre is
    // 8,192, sent as 0 and 64, so the sixth bend at 9,216 stands 1,024 above it.
    EXPECT_EQ(bends[5]->data1 | (bends[5]->data2 << 7), 8192 + 1024);
    // A bend stands for no note, so it carries the none value instead of a record number. Code
    // that looks up records must skip such events.
    EXPECT_EQ(bends[0]->userValue, kMidiUserValueNone);
}

// Note-on and note-off counts per key and channel, and a record of the
// event's kind for each.
void ExpectPairedWithRecords(const Song& song)
{
    std::map<std::pair<int, int>, int> open;
    for (uint64_t t = 0; t < song.song.GetNumTracks(); ++t) {
        const LMidiTrack* track = song.song.GetTrack(static_cast<int>(t));
        for (uint64_t i = 0; i < track->GetCount(); ++i) {
            const LMidiEvent& e = track->events[i];
            if (!e.IsNoteEvent())
                continue;
            open[{e.GetChannel(), e.data1}] += e.IsNoteOn() ? 1 : -1;
            ASSERT_GE(e.userValue, 1);
            ASSERT_LE(static_cast<uint64_t>(e.userValue), song.recordCount);
            EXPECT_EQ(song.records[e.userValue - 1].kind, e.IsNoteOn() ? MVMidiEventNoteOn : MVMidiEventNoteOff);
        }
    }
    for (const auto& [key, count] : open)
        EXPECT_EQ(count, 0) << "channel " << key.first << " key " << key.second;
}

TEST(MVScoreToMidiNotes, ATwoNoteTremoloAlternatesOverEachNotesSpan)
{
    std::unique_ptr<MVScore> score = Import({MusicXMLNote("C", 4, "half", 2) + MusicXMLNote("E", 4, "half", 2)});
    MVNote* first = score->bars[0]->GetCell(0)->voices[0].notes.GetHead();
    // The tremolo joins the note to its follower, and the change is committed before converting.
    // The two half notes then share the time of one, so their spans together end at 4,096.
    ASSERT_TRUE(score->SetTremolo(first, MVTremoloTwoNote16th));
    score->CommitChange();
    std::unique_ptr<Song> song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    // Each note takes 2,048 ticks: 4 rounds of 512, the first note for 256
    // ticks, then the second; the second note fills its own span alike.
    std::vector<std::pair<int32_t, int>> expected;
    // Eight rounds of 512 ticks cover both spans, with C struck at 0, 512, 1,024 and so on, and E
    // 256 ticks after each.
    for (int32_t round = 0; round < 8; ++round) {
        expected.push_back({512 * round, 60});
        expected.push_back({512 * round + 256, 64});
    }
    EXPECT_EQ(NoteOns(song->song), expected);
    const LMidiTrack* track = song->song.GetTrack(0);
    for (uint64_t i = 0; i < track->GetCount(); ++i) {
        if (track->events[i].IsNoteEvent() && !track->events[i].IsNoteOn()) {
            // Each stroke sounds for 95 percent of its 256 ticks, 243 after dropping the fraction,
            // so note-offs fall on 243, 499, 755 and so on, ahead of the next stroke.
            EXPECT_EQ((track->events[i].tick % 256), 243) << i;
        }
    }
    ExpectPairedWithRecords(*song);

    // A partner of another value breaks the pair: two plain notes.
    static_cast<MVNote*>(first->next)->noteType = MVNoteTypeQuarter;
    // The value was written straight into the note, so the score has to be told that its layout is
    // out of date before the commit.
    score->bLayoutDirty = true;
    score->CommitChange();
    song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    EXPECT_EQ(NoteOns(song->song), (std::vector<std::pair<int32_t, int>>{{0, 60}, {4096, 64}}));
}

TEST(MVScoreToMidiNotes, AShiftSlideRunsToItsTargetInALaidOutScore)
{
    std::unique_ptr<MVScore> score = Import({MusicXMLNote("C", 4, "quarter", 1) + MusicXMLNote("G", 4, "quarter", 1) +
                                             "<note><rest/><duration>2</duration><type>half</type></note>"});
    MVNote* from = score->bars[0]->GetCell(0)->voices[0].notes.GetHead();
    MVNote* to = static_cast<MVNote*>(from->next);
    MVShiftSlide* slide = score->CreateShiftSlide(false);
    score->AttachShiftSlide(slide, from->pitches[0], to->pitches[0]);
    // Makes sure the slide hangs on its starting pitch; without it the score would play plainly
    // and the failure would look like one of the conversion.
    ASSERT_EQ(from->pitches[0]->Marks().shiftSlide, slide);
    score->bLayoutDirty = true;
    score->CommitChange();
    // The slide is played from a laid-out score, and a bar that has its system shows that the
    // layout was made.
    ASSERT_TRUE(score->bars[0]->system);
    std::unique_ptr<Song> song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    // Seven semitones of 277 ticks from C4 to F sharp 4 stand in for the
    // note itself: C4 is not struck twice.
    std::vector<std::pair<int32_t, int>> expected;
    for (int i = 0; i < 7; ++i)
        expected.push_back({277 * i, 60 + i});
    expected.push_back({2048, 67});
    EXPECT_EQ(NoteOns(song->song), expected);
    ExpectPairedWithRecords(*song);

    // Never laid out: the note plays plainly.
    mvtest::ClearLayout(*score);
    song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    EXPECT_EQ(NoteOns(song->song), (std::vector<std::pair<int32_t, int>>{{0, 60}, {2048, 67}}));
}

// Flattens a track into plain numbers so that whole event lists can be compared at once and are
// printed in full when they differ.
std::vector<std::vector<int>> Events(const LMidiTrack& track)
{
    std::vector<std::vector<int>> out;
    for (uint64_t i = 0; i < track.GetCount(); ++i)
        out.push_back({track.events[i].tick, track.events[i].status, track.events[i].data1, track.events[i].data2});
    return out;
}

TEST(MVScoreToMidiPreview, PitchesNotesAndChordSymbolsSoundAsNoteOnsOnly)
{
    auto score = mvtest::ScoreBuilder().Part("Mixed", {mvtest::Standard(40), mvtest::Percussion()}).Bars(1).Build();
    MVNote* chord = mvtest::AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeHalf, {35, {37, MVAccidentalSharp}});
    MVNote* drum = mvtest::AddNote(*score, 0, 1, 0, 0.5f, MVNoteTypeQuarter, {35});
    score->CommitChange();
    LMidiSong song;
    LArray<MVMidiEventData> records;
    MVScoreToMidi preview(song, *score, records, false);
    LMidiTrack track;
    // A leftover event proves that MakeEventsNoteOn empties the track before filling it. The loops
    // below reuse one track for many calls and depend on this.
    track.AppendEvent(LMidiEvent(5, 0x90, 1, 1));  // cleared first

    ASSERT_TRUE(preview.MakeEventsNoteOn(track, *chord));
    // The key of the altered pitch is asked of the converter itself, so the test fixes which
    // events are made and not how an accidental is turned into a key.
    const int e = static_cast<int>(preview.GetPitchValue(*chord->pitches[1]));
    EXPECT_EQ(Events(track), (std::vector<std::vector<int>>{{0, 0xC0, 40, 0}, {0, 0x90, 60, kMVDefaultVelocity},
                                                             {0, 0x90, e, kMVDefaultVelocity}}));
    // Given one pitch of the chord, the preview sounds that pitch alone but still sends the
    // program of its stave first.
    ASSERT_TRUE(preview.MakeEventsNoteOn(track, *chord->pitches[0]));
    EXPECT_EQ(Events(track), (std::vector<std::vector<int>>{{0, 0xC0, 40, 0}, {0, 0x90, 60, kMVDefaultVelocity}}));
    // Percussion: its program change and note on channel 9.
    ASSERT_TRUE(preview.MakeEventsNoteOn(track, *drum));
    ASSERT_EQ(track.GetCount(), 2u);
    EXPECT_EQ(track.events[0].status, 0xC9);
    EXPECT_EQ(track.events[1].status, 0x99);

    struct ChordCase {
        const char* name;
        std::vector<uint8_t> frets;
        uint8_t baseFret;
        std::vector<int> keys;
    };
    // A string's key is its open key plus the fret plus the base fret less one, with 255 for a
    // muted string and the lowest string first. With base fret 5, fret 1 on the open string 45
    // gives 45 + 1 + 4 = 50. Fret 200 on open 40 would give 240 and is held at 127, the highest
    // MIDI key.
    const std::vector<ChordCase> cases = {
        {"C major, low string muted", {255, 3, 2, 0, 1, 0}, 1, {48, 52, 55, 60, 64}},
        {"base fret 5 adds 4", {255, 1, 3, 3, 3, 1}, 5, {50, 57, 62, 66, 69}},
        {"a key past 127 stops there", {200, 255, 255, 255, 255, 255}, 1, {127}},
        {"every string muted", {255, 255, 255, 255, 255, 255}, 1, {}},
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.name);
        MVChord symbol;
        for (size_t i = 0; i < 6; ++i)
            symbol.chordInfo.frets[i] = c.frets[i];
        symbol.chordInfo.baseFret = c.baseFret;
        // The return value tells whether anything sounds, so a symbol with all strings muted gives
        // false. The key list must then be empty too, which shows that the notes of the case
        // before were cleared.
        EXPECT_EQ(preview.MakeEventsNoteOn(track, symbol), !c.keys.empty());
        std::vector<int> keys;
        for (uint64_t i = 0; i < track.GetCount(); ++i) {
            EXPECT_EQ(track.events[i].status, 0x90);
            EXPECT_EQ(track.events[i].data2, 78);
            keys.push_back(track.events[i].data1);
        }
        EXPECT_EQ(keys, c.keys);
    }
    // Note-offs come only with a later off tick.
    LMidiTrack timed;
    // The second entry is null on purpose: the first call is told to read one pitch and does not
    // reach it, the last call reads two and does.
    const MVPitch* pitches[2] = {chord->pitches[0], nullptr};
    EXPECT_TRUE(preview.AppendePitchEventsNote(timed, 3, 10, 500, pitches, 1));
    EXPECT_EQ(Events(timed), (std::vector<std::vector<int>>{{10, 0x93, 60, kMVDefaultVelocity}, {500, 0x83, 60, kMVDefaultVelocity}}));
    // A missing pitch stops the run and reports it.
    EXPECT_FALSE(preview.AppendePitchEventsNote(timed, 3, 0, 0, pitches, 2));
}

// --- Dynamics and tempo ----------------------------------------------------

TEST(MVScoreToMidiDynamics, ACrescendoRisesOneStepFromItsStartLevel)
{
    const std::string p = "<direction><direction-type><dynamics><p/></dynamics></direction-type></direction>";
    const std::string f = "<direction><direction-type><dynamics><f/></dynamics></direction-type></direction>";
    const std::string cresc = "<direction><direction-type><wedge type=\"crescendo\"/></direction-type></direction>";
    const std::string stop = "<direction><direction-type><wedge type=\"stop\"/></direction-type></direction>";
    const std::string quarters = MusicXMLNote("C", 4, "quarter", 1) + MusicXMLNote("D", 4, "quarter", 1) +
                                 MusicXMLNote("E", 4, "quarter", 1) + MusicXMLNote("F", 4, "quarter", 1);
    struct Case {
        const char* name;
        std::vector<std::string> measures;
        std::vector<int> velocities;
    };
    // 61 + round(position x (target - 61) / 8,192) under the hairpin; the
    // first note stands on its start and plays the mark.
    const std::vector<Case> cases = {
        {"p at the start: to mp", {p + cresc + quarters + stop}, {61, 64, 66, 69}},
        {"p a bar before: the start type is unknown, to mf",
         {p + MusicXMLNote("G", 4, "whole", 4), cresc + quarters + stop},
         {61, 61, 67, 73, 78}},
        {"f at the next bar's start: to f", {p + cresc + quarters + stop, f + MusicXMLNote("G", 4, "whole", 4)},
         {61, 70, 80, 89, 98}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MVScore> score = Import(c.measures);
        std::unique_ptr<Song> song = Convert(*score);
        ASSERT_EQ(song->result, LProcessResultDone);
        std::vector<int> velocities;
        const LMidiTrack* track = song->song.GetTrack(0);
        for (uint64_t i = 0; i < track->GetCount(); ++i)
            if (track->events[i].IsNoteOn())
                velocities.push_back(track->events[i].data2);
        EXPECT_EQ(velocities, c.velocities);
    }
}

// Checks the level that a hairpin aims at when no mark follows it. The ends of the scale stay in
// range, with 127 as the loudest value, and the start type 19 leads to 84, the same target as a
// hairpin whose start is unknown.
TEST(MVScoreToMidiDynamics, ExtendedLevelsStepFromTheNearestOrdinaryOne)
{
    MVHairpin opening;
    opening.type = MVHairpinOpening;
    MVHairpin closing;
    closing.type = MVHairpinClosing;
    struct Case {
        uint32_t start;
        const MVHairpin* hairpin;
        uint8_t velocity;
    } cases[] = {{MVDynamicsPPPP, &opening, 39}, {MVDynamicsPPPPPP, &closing, 20}, {MVDynamicsFFFFF, &opening, 127},
                 {MVDynamicsFFFF, &closing, 113}, {MVDynamicsP, &opening, 71}, {MVDynamicsSF, &closing, 71},
                 {19, &opening, 84}};
    for (const Case& c : cases) {
        MVTimedHairpin timed(c.hairpin);
        timed.startType = c.start;
        EXPECT_EQ(timed.GetOneMoreStepVelocity(), c.velocity) << c.start;
    }
    // Two points at the same tick: no division, the point's own velocity.
    MVTimedHairpin flat(&opening);
    MVCell cell;
    flat.AddPoint({&cell, 100, 61});
    flat.AddPoint({&cell, 100, 255});
    flat.AddPoint({&cell, 100, 98});
    flat.FinishInitialization();
    EXPECT_EQ(flat.points[1].velocity, 98);
}


// The C stands before any mark and plays the default 78. From the D on the p gives 61; the accent
// lifts the E to 120 for that note alone, and the F after the sfz and the G in the next bar are at
// 61 again.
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
    // With bPercent set, the value is a share of the tempo before the mark: 75 percent of 120 is
    // the target of 90.
    props.bPercent = true;
    props.value = 75;
    MVDynamicTempo* rit = new MVDynamicTempo(MVDynamicTempoRit, props);
    rit->bar = score->bars[1];
    rit->cell = score->bars[1]->GetCell(0);
    rit->binding.note = score->bars[1]->GetCell(0)->voices[0].notes.GetHead();
    // The mark is entered in the list of its bar and also knows its bar, cell and note. All of
    // these are filled in before the conversion, which takes the start of the change from them.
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
    // The first sample comes a quarter after the mark, at 10,240, and the seventh at 22,528. The
    // target follows at 24,576, where bar 3 begins.
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(tempos[i].first, 8192 + (i) * 2048) << i;
    }
    EXPECT_NEAR(tempos.back().second, 90, 0.01);
    EXPECT_EQ(tempos.back().first, 3 * 8192);
}

// A tempo mark on bar bar's note noteIndex of the first stave.
MVDynamicTempo* AddTempoMark(MVScore& score, int bar, MVDynamicTempoType type, int noteIndex, int percent)
{
    MVDynamicTempoProp props(type);
    if (percent) {
        props.bPercent = true;
        props.value = percent;
    }
    auto* mark = new MVDynamicTempo(type, props);
    mark->bar = score.bars[bar];
    mark->cell = score.bars[bar]->GetCell(0);
    MVBaseNote* note = score.bars[bar]->GetCell(0)->voices[0].notes.GetHead();
    for (int i = 0; i < noteIndex && note; ++i)
        note = static_cast<MVBaseNote*>(note->next);
    mark->binding.note = note;
    score.bars[bar]->dynamicTempos.AddTail(mark);
    return mark;
}

// Rounds to whole beats per minute so that tests can compare with 120 exactly, whatever small
// fraction the stored tempo has.
std::vector<std::pair<int32_t, int>> Tempos(const Song& song)
{
    std::vector<std::pair<int32_t, int>> out;
    for (const LMidiTempoEvent* t = song.song.tempos.GetHead(); t; t = t->next)
        out.push_back({t->tick, static_cast<int>(std::lround(t->GetBPM()))});
    return out;
}

std::string FourQuarters()
{
    return MusicXMLNote("C", 4, "quarter", 1) + MusicXMLNote("D", 4, "quarter", 1) + MusicXMLNote("E", 4, "quarter", 1) +
           MusicXMLNote("F", 4, "quarter", 1);
}

// "A Tempo" on the downbeat right after a ritardando brings the tempo back
// from that downbeat.
TEST(MVScoreToMidiDynamics, ATempoOnTheDownbeatAfterARitardandoHoldsFromThere)
{
    std::unique_ptr<MVScore> score = Import({WholeBar(0), WholeBar(1), WholeBar(2), WholeBar(3)});
    AddTempoMark(*score, 1, MVDynamicTempoRit, 0, 75);
    AddTempoMark(*score, 2, MVDynamicTempoATempo, 0, 0);
    std::unique_ptr<Song> song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    const auto tempos = Tempos(*song);
    bool atBar2 = false;
    for (const auto& [tick, bpm] : tempos) {
        // Several events may share this tick, such as the end of the ritardando and the return to
        // tempo. The flag is overwritten by each, so the last one decides, just as in playback.
        if (tick == 2 * 8192)
            atBar2 = bpm == 120;
        // After the downbeat no event may bring another tempo, which catches samples of the
        // ritardando that run on beyond the "A Tempo".
        EXPECT_FALSE(tick > 2 * 8192 && bpm != 120) << tick << " " << bpm;
    }
    EXPECT_TRUE(atBar2);
}

// Played from the third beat of a ritardando's bar, the samples of that bar
// come as far earlier as the part left out.
TEST(MVScoreToMidiDynamics, PlayedFromMidBarTheTempoSamplesMoveWithTheStart)
{
    std::unique_ptr<MVScore> score = Import({WholeBar(0), FourQuarters(), WholeBar(2), WholeBar(3)});
    AddTempoMark(*score, 1, MVDynamicTempoRit, 0, 50);
    // Static, because the lambda handed to Convert cannot capture and can still name a static
    // variable. It is set anew on the next line before any use.
    static const MVNote* start;
    // Two steps from the head is the third quarter, 4,096 ticks into the bar.
    start = static_cast<const MVNote*>(score->bars[1]->GetCell(0)->voices[0].notes.GetHead()->next->next);
    std::unique_ptr<Song> whole = Convert(*score);
    std::unique_ptr<Song> from = Convert(*score, [](MVScoreToMidi& c) { c.SetStartNote(start); });
    ASSERT_EQ(from->result, LProcessResultDone);
    // The whole song's samples from beat 3 of bar 1 on, 4,096 ticks in.
    std::vector<std::pair<int32_t, int>> expected;
    // Keeps the samples from beat 3 up to the end of bar 1 and moves them by 8,192 + 4,096 ticks,
    // so one at 12,288 is expected at 0 in the song that starts there.
    for (const auto& [tick, bpm] : Tempos(*whole))
        if (tick >= 8192 + 4096 && tick < 2 * 8192)
            expected.push_back({tick - 8192 - 4096, bpm});
    // Of events at one tick the last holds.
    std::vector<std::pair<int32_t, int>> got;
    // The part left of bar 1 is 4,096 ticks long, and what follows belongs to later bars. Dropping
    // the earlier of two events at one tick matters at 0, where a starting tempo and a sample can
    // meet.
    for (const auto& [tick, bpm] : Tempos(*from)) {
        if (tick >= 4096)
            continue;
        if (!got.empty() && got.back().first == tick)
            got.pop_back();
        got.push_back({tick, bpm});
    }
    // Two empty lists would be equal and let the test pass without having compared a single
    // sample.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(got, expected);
}

// Two pitches of one letter (C and C sharp) each end on their own key.
TEST(MVScoreToMidiNotes, AChordOfOneLetterReleasesBothKeys)
{
    const std::string chord =
        "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note>"
        "<note><chord/><pitch><step>C</step><alter>1</alter><octave>4</octave></pitch><duration>4</duration>"
        "<type>whole</type></note>";
    std::unique_ptr<MVScore> score = Import({chord, WholeBar(1)});
    std::unique_ptr<Song> song = Convert(*score);
    ASSERT_EQ(song->result, LProcessResultDone);
    // Multisets keep doubles: two note-offs on key 60 and none on 61 have the right number but
    // differ from the note-ons. The D of the second bar is in both sets and does not disturb the
    // comparison.
    std::multiset<int> on, off;
    const LMidiTrack* t = song->song.GetTrack(0);
    for (uint64_t i = 0; t && i < t->GetCount(); ++i) {
        if (t->events[i].IsNoteOn())
            on.insert(t->events[i].data1);
        else if (t->events[i].IsNoteOff())
            off.insert(t->events[i].data1);
    }
    EXPECT_EQ(off, on);
    EXPECT_EQ(on.count(60), 1u);
    EXPECT_EQ(on.count(61), 1u);
}

} // namespace
