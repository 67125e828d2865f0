// MIDI songs built in the test through the song model, converted into
// scores: rests, chords, ties, triplets, percussion, clefs, pedal lines,
// keys and tempi of the bars made, refusals and the stop request.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/interchange/MVMidiImport.h"
#include "library/core/LCharsets.h"
#include "library/midi/LMidiFile.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVNoteList.h"

namespace {

// Appends without sorting; Import sorts the tracks, so tests that go through it may add notes in
// whatever order reads best.
void Note(LMidiTrack& track, int on, int off, int key, int channel = 0)
{
    track.AppendEvent(LMidiEvent(on, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), 100));
    track.AppendEvent(LMidiEvent(off, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0));
}

// With 480 ticks to the quarter and no time signature, a bar is 4/4 and lasts 1920 ticks; the tick
// numbers in the tests below build on that.
LMidiSong Song(unsigned tracks = 1)
{
    LMidiSong song(tracks);
    song.timeDivision = 480;
    return song;
}

// The score is held by pointer so that its address survives the return from Import.
struct Imported {
    std::unique_ptr<MVScore> score = std::make_unique<MVScore>();
    LProcessResult result = LProcessResultFailed;
    int error = -1;
    MVMidiImportConfig config;
};

// Sorts the tracks of the caller's song in place. The options run after SetDefaultTracks, so they
// find an entry for each track and their changes win over the defaults. The config is copied out
// after the import, as the import left it.
Imported Import(LMidiSong& song, const std::function<void(MVMidiImportConfig&)>& options = {})
{
    mvtest::LoadGlyphs();
    for (uint64_t k = 0; k < song.GetNumTracks(); ++k)
        song.GetTrack(static_cast<int>(k))->Sort();
    Imported out;
    MVMidiToScore job;
    job.score = out.score.get();
    job.config.SetDefaultTracks(song);
    if (options)
        options(job.config);
    LProcessInterfaceVoid process;
    out.result = MVMidiImport::ProcessSong(process, job, song, "song");
    out.error = job.errorCode;
    out.config = job.config;
    return out;
}

// Voice 1 of a stave, bar by bar: "|" between bars, each note as its
// value (1 whole ... 64, "." per dot), "r" for a rest, the sounding keys
// after ":", "~" on a pitch that starts a tie.
std::string Voice(const MVScore& score, unsigned stave = 0)
{
    std::string out;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        if (b)
            out += " |";
        // A missing cell adds nothing, so such a bar shows as its separator alone, the same as a
        // bar without notes.
        const MVCell* cell = score.GetCell(b, stave);
        if (!cell)
            continue;
        for (const MVNote* n = cell->voices[0].notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
            out += ' ';
            if (n->IsRest())
                out += 'r';
            // noteType is a power of two: 0 gives 1 for a whole note, 2 gives 4 for a quarter, 6
            // gives 64.
            out += std::to_string(1 << n->noteType);
            out += std::string(n->dots, '.');
            if (n->IsRest())
                continue;
            for (uint64_t p = 0; p < n->pitches.GetCount(); ++p) {
                out += p ? "," : ":";
                out += std::to_string(MVComputePitchSemitone(n->pitches[p], 0));
                if (n->pitches[p]->Marks().tie)
                    out += '~';
            }
        }
    }
    return out;
}

// The music ends at tick 1440, three quarters into the bar, and no rest is written for the last
// quarter. The gap from 480 to 960 does become a rest. The title is the name passed to
// ProcessSong.
TEST(MVMidiImport, NoteRestNote)
{
    LMidiSong song = Song();
    Note(*song.GetTrack(0), 0, 480, 60);
    Note(*song.GetTrack(0), 960, 1440, 62);
    Imported imported = Import(song);
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& score = *imported.score;
    EXPECT_EQ(Voice(score), " 4:60 r4 4:62");
    ASSERT_EQ(score.barCount, 1u);
    EXPECT_EQ(score.bars[0]->endBarLine, MVBarLineEnd);
    EXPECT_EQ(score.staveCount, 1u);
    EXPECT_STREQ(score.title.text.GetString(), "song");
}

// A note that ends at tick 1920 ends on the bar line and does not open another bar. The final bar
// line goes to the last bar of the whole score: the first stave is finished after one bar, but bar
// 0 keeps a standard line because the second stave plays on.
TEST(MVMidiImport, OneFinalBarLineAndNoEmptyBarAfterTheMusic)
{
    LMidiSong song = Song(2);
    Note(*song.GetTrack(0), 0, 1920, 60); // ends on the bar line
    Note(*song.GetTrack(1), 0, 1920, 48);
    Note(*song.GetTrack(1), 1920, 3840, 50);
    Imported imported = Import(song);
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& score = *imported.score;
    ASSERT_EQ(score.barCount, 2u) << Voice(score, 1);
    EXPECT_EQ(score.bars[0]->endBarLine, MVBarLineStandard) << "the first track ended here";
    EXPECT_EQ(score.bars[1]->endBarLine, MVBarLineEnd);
    EXPECT_EQ(Voice(score, 0), " 1:60 |");
    EXPECT_EQ(Voice(score, 1), " 1:48 | 1:50");
}

TEST(MVMidiImport, ChordOfTwoNotes)
{
    LMidiSong song = Song();
    Note(*song.GetTrack(0), 0, 480, 60);
    Note(*song.GetTrack(0), 0, 480, 64);
    Note(*song.GetTrack(0), 480, 960, 67);
    Imported imported = Import(song);
    ASSERT_EQ(imported.result, LProcessResultDone);
    EXPECT_EQ(Voice(*imported.score), " 4:60,64 4:67");
}

// A voice holds one chord at a time, so the long note is cut where the second one enters at 480: a
// quarter of 60 tied into a quarter chord of 60 and 64. The note list joins the tied parts again
// and shows 60 once with length 2.
TEST(MVMidiImport, OverlapBecomesATiedChord)
{
    LMidiSong song = Song();
    Note(*song.GetTrack(0), 0, 960, 60);
    Note(*song.GetTrack(0), 480, 960, 64);
    Imported imported = Import(song);
    ASSERT_EQ(imported.result, LProcessResultDone);
    EXPECT_EQ(Voice(*imported.score), " 4:60~ 4:60,64");
    EXPECT_EQ(mvtest::NoteListText(*imported.score), "0 0 0.0000 60 2.0000\n0 0 1.0000 64 1.0000\n");
}

// The first note is one tick short of 1440 and is written as a full dotted half. The gap up to
// 1800 is 360 ticks, a dotted eighth rest. The second note has 120 ticks left in the bar, a
// sixteenth, and 180 after the line, a dotted sixteenth.
TEST(MVMidiImport, NoteAcrossABarLineIsTied)
{
    LMidiSong song = Song();
    Note(*song.GetTrack(0), 0, 1439, 60);
    Note(*song.GetTrack(0), 1800, 2100, 62);
    Imported imported = Import(song);
    ASSERT_EQ(imported.result, LProcessResultDone);
    // The bar is filled up to its line, the rest (181 ticks) follows.
    EXPECT_EQ(Voice(*imported.score), " 2.:60 r8. 16:62~ | 16.:62");
}

// Three times 320 is 960 ticks, the time of two quarters. The notes are written as plain quarters,
// so the voice text does not show the triplet; it is held in the tuplet, whose unit of 64 is a
// quarter. The fourth note, 480 ticks long, stays outside it.
TEST(MVMidiImport, ThreeNotesOf320TicksAreATriplet)
{
    LMidiSong song = Song();
    Note(*song.GetTrack(0), 0, 320, 60);
    Note(*song.GetTrack(0), 320, 640, 62);
    Note(*song.GetTrack(0), 640, 960, 64);
    Note(*song.GetTrack(0), 960, 1440, 65);
    Imported imported = Import(song);
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& score = *imported.score;
    EXPECT_EQ(Voice(score), " 4:60 4:62 4:64 4:65");
    const MVVoice& voice = score.GetCell(0, 0)->voices[0];
    ASSERT_EQ(voice.tuplets.GetCount(), 1u);
    const MVTuplet& tuplet = *voice.tuplets.GetHead();
    EXPECT_EQ(tuplet.actual, 3u);
    EXPECT_EQ(tuplet.normal, 2u);
    EXPECT_EQ(tuplet.unitTime, 64u);
    EXPECT_EQ(tuplet.first, voice.notes.GetHead());
    EXPECT_EQ(MVComputePitchSemitone(tuplet.last->pitches[0], 0), 64u);

    // The same song without triplet detection, to show that the option alone decides whether a
    // tuplet is made.
    Imported plain = Import(song, [](MVMidiImportConfig& c) { c.triplets = false; });
    EXPECT_EQ(plain.score->GetCell(0, 0)->voices[0].tuplets.GetCount(), 0u);
}

// Files as programs and players write them: lengths without a plain
// value, notes held short of their slot, triplet chords, a bass held under
// moving notes. Every note keeps its start and key, whatever came before
// it, and each bar holds no more than its meter.
TEST(MVMidiImport, EveryNoteKeepsItsOwnStart)
{
    struct Played {
        int on, off, key;
    };
    struct Case {
        const char* name;
        std::vector<Played> notes;
        const char* voice; // voice 1 as written, "" to leave unchecked
    };
    // Eight notes a quarter apart, filling two bars, each sounding for a fraction of its slot. For
    // 0.875 that is 420 ticks, 240 + 120 + 60, a double-dotted eighth, and the 60 left over are a
    // thirty-second rest.
    auto held = [](double fraction) {
        std::vector<Played> notes;
        for (int k = 0; k < 8; ++k)
            notes.push_back({480 * k, 480 * k + static_cast<int>(480 * fraction), 60 + k});
        return notes;
    };
    // In the first case 600 ticks have no single note value and become a quarter tied to a
    // sixteenth, with the 360 left up to the next note as a dotted eighth rest. In the third the
    // rest from 480 to 1680 is 1200 ticks, a half and an eighth.
    const Case cases[] = {
        {"1.25-quarter note, then its rest", {{0, 600, 60}, {960, 1440, 62}, {1440, 1920, 64}},
         " 4:60~ 16:60 r8. 4:62 4:64"},
        {"1.25-quarter rest", {{0, 480, 60}, {1080, 1440, 62}, {1440, 1920, 64}}, " 4:60 r4 r16 8.:62 4:64"},
        {"2.5-quarter rest", {{0, 480, 60}, {1680, 1920, 62}, {1920, 2400, 64}}, " 4:60 r2 r8 8:62 | 4:64"},
        {"held 90%", held(0.9), ""},
        {"held 7/8", held(0.875), " 8..:60 r32 8..:61 r32 8..:62 r32 8..:63 r32 | 8..:64 r32 8..:65 r32 8..:66 r32 8..:67"},
        {"triplet eighths as two-note chords",
         {{0, 160, 60}, {0, 160, 64}, {160, 320, 62}, {160, 320, 65}, {320, 480, 64}, {320, 480, 67},
          {480, 640, 60}, {480, 640, 64}, {640, 800, 62}, {640, 800, 65}, {800, 960, 64}, {800, 960, 67},
          {960, 1920, 72}},
         " 8:60,64 8:62,65 8:64,67 8:60,64 8:62,65 8:64,67 2:72"},
        {"held bass under moving notes",
         {{0, 1920, 48}, {0, 480, 60}, {480, 960, 62}, {960, 1440, 64}, {1440, 1920, 65}, {1920, 2400, 67}},
         " 4:48~,60 4:48~,62 4:48~,64 4:48,65 | 4:67"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LMidiSong song = Song();
        for (const Played& n : c.notes)
            Note(*song.GetTrack(0), n.on, n.off, n.key);
        Imported imported = Import(song);
        ASSERT_EQ(imported.result, LProcessResultDone);
        const MVScore& score = *imported.score;
        // Onsets are compared in quarter notes. A tied note has one entry in the note list, so
        // both lists have the same length however the notes were cut up.
        std::vector<std::pair<double, int>> want, got;
        for (const Played& n : c.notes)
            want.emplace_back(n.on / 480.0, n.key);
        for (const mvtest::NoteListEntry& e : mvtest::MakeNoteList(score))
            got.emplace_back(e.onset, e.midi);
        // Both lists are sorted by onset and then key, so the order in which a chord's notes were
        // given does not matter.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        // Stops here on a difference, since the loop below indexes both lists with the one size.
        ASSERT_EQ(got.size(), want.size()) << Voice(score);
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_NEAR(got[k].first, want[k].first, 1e-4) << "note " << k << ":" << Voice(score);
            EXPECT_EQ(got[k].second, want[k].second) << "note " << k;
        }
        if (*c.voice)
            EXPECT_EQ(Voice(score), c.voice);
        for (uint32_t b = 0; b < score.barCount; ++b) {
            double time = 0;
            for (const MVNote* n = score.GetCell(b, 0)->voices[0].notes.GetHead(); n;
                 n = static_cast<const MVNote*>(n->next))
                time += MVComputeNoteDurationExact(n);
            // Note durations are summed in the fine unit, so the bar's length is converted to it;
            // the 1.0 leaves room for rounding. The bound is one-sided because a last bar may be
            // left unfilled.
            EXPECT_LE(time, MVBarLength(*score.bars[b]) * kMVFineTimePerUnit + 1.0) << "bar " << b;
        }
    }
}

// A note in a bar's last tick snaps onto the bar line: it starts the next
// bar, and the bar before it stays within its meter.
TEST(MVMidiImport, ANoteSnappedOntoTheLastBarLineStartsABarOfItsOwn)
{
    LMidiSong song = Song();
    Note(*song.GetTrack(0), 0, 1440, 60);
    Note(*song.GetTrack(0), 1919, 1920, 62);
    Imported imported = Import(song);
    ASSERT_EQ(imported.result, LProcessResultDone);
    EXPECT_EQ(Voice(*imported.score), " 2.:60 r4 | 64:62");
    EXPECT_EQ(mvtest::NoteListText(*imported.score), "0 0 0.0000 60 3.0000\n0 0 4.0000 62 0.0625\n");
}

TEST(MVMidiImport, ChannelTenIsPercussion)
{
    LMidiSong song = Song(2);
    Note(*song.GetTrack(0), 0, 480, 72);
    Note(*song.GetTrack(1), 0, 480, 36, 9);
    // The default for a track on channel 10 is already the percussion clef. Setting it back to
    // Auto shows that the import itself finds the percussion channel.
    Imported imported = Import(song, [](MVMidiImportConfig& c) { c.tracks[1].clef = MVMidiImportClefAuto; });
    ASSERT_EQ(imported.result, LProcessResultDone);
    ASSERT_EQ(imported.score->staveCount, 2u);
    EXPECT_EQ(imported.score->staves[0]->staffType, MVStaffTypeStandard);
    EXPECT_EQ(imported.score->staves[1]->staffType, MVStaffTypePercussion);
}

// A percussion stave names an instrument by step and written accidental
// alone: the key signature and the bar's earlier accidentals do not count.
TEST(MVMidiImport, PercussionPitchesKeepTheirInstrumentThroughTheBar)
{
    struct Case {
        const char* what;
        int channel;
        int clef;
    };
    const Case cases[] = {
        {"channel 10, Auto", 9, MVMidiImportClefAuto},
        {"channel 1, Percussion", 0, MVMidiImportClefPercussion},
    };
    // Closed and open hi-hat and low floor tom, repeated within a bar, and
    // C sharps that the key of two sharps already holds.
    const std::vector<int> keys = {42, 42, 46, 41, 42, 37, 49, 49};
    for (const Case& c : cases) {
        LMidiSong song = Song();
        song.keySignatures.AddTail(new LMidiKeySignatureEvent(0, 2, 0));
        // A note sounds for half of its 480-tick slot, so rests stand between the notes and are
        // skipped when the pitches are collected.
        for (size_t k = 0; k < keys.size(); ++k)
            Note(*song.GetTrack(0), static_cast<int>(k) * 480, static_cast<int>(k) * 480 + 240, keys[k], c.channel);
        Imported imported = Import(song, [&](MVMidiImportConfig& config) { config.tracks[0].clef = c.clef; });
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        const MVScore& score = *imported.score;
        ASSERT_EQ(score.staves[0]->staffType, MVStaffTypePercussion) << c.what;
        std::vector<int> drawn, played;
        for (uint32_t b = 0; b < score.barCount; ++b)
            for (const MVNote* n = score.GetCell(b, 0)->voices[0].notes.GetHead(); n;
                 n = static_cast<const MVNote*>(n->next))
                if (!n->IsRest())
                    for (const MVPitch* p : n->pitches) {
                        // Reads the pitch as its step and its own sign alone, with no sign meaning
                        // natural: an F sharp that relied on the key would come out as 41 here.
                        // The line for played takes the sounding pitch from the score, and both
                        // have to give the source keys.
                        drawn.push_back(static_cast<int>(MVNoteSemitone(
                            p->step, p->accidental == MVAccidentalNone ? MVAccidentalNatural : p->accidental, 0)));
                        played.push_back(static_cast<int>(MVComputePitchSemitone(p, 0)));
                    }
        EXPECT_EQ(drawn, keys) << c.what << Voice(score);
        EXPECT_EQ(played, keys) << c.what;
    }
}

// Both tracks hold the same low note, so the difference comes from the option alone: Auto picks
// bass for key 40, while a chosen clef is kept even for notes that lie low for it.
TEST(MVMidiImport, ClefOptions)
{
    LMidiSong song = Song(2);
    Note(*song.GetTrack(0), 0, 480, 40);
    Note(*song.GetTrack(1), 0, 480, 40);
    Imported imported = Import(song, [](MVMidiImportConfig& c) { c.tracks[1].clef = MVMidiImportClefAlto; });
    ASSERT_EQ(imported.result, LProcessResultDone);
    EXPECT_EQ(imported.score->GetCell(0, 0)->clef, MVClefBass) << "a low stave is estimated bass";
    EXPECT_EQ(imported.score->GetCell(0, 1)->clef, MVClefAlto);
}

// The controller goes down at tick 0 and up at 1920, in the middle of a note two bars long. The
// release falls on the bar line and is bound to the start of the second bar, at x 0, and not to
// the end of the first.
TEST(MVMidiImport, PedalLine)
{
    LMidiSong song = Song();
    LMidiTrack& track = *song.GetTrack(0);
    track.AppendEvent(LMidiEvent(0, 0xB0, 64, 127));
    Note(track, 0, 3840, 60);
    track.AppendEvent(LMidiEvent(1920, 0xB0, 64, 0));
    Imported imported = Import(song, [](MVMidiImportConfig& c) { c.sustainPedals = true; });
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& score = *imported.score;
    ASSERT_EQ(score.pedalLines.GetCount(), 1u);
    const MVPedalLine& line = *score.pedalLines[0];
    EXPECT_EQ(line.type, MVPedalLineNoLine);
    EXPECT_EQ(line.GetStart()->cell, score.GetCell(0, 0));
    EXPECT_EQ(line.GetEnd()->cell, score.GetCell(1, 0));
    EXPECT_FLOAT_EQ(line.GetStart()->binding.x, 0.0f);
    EXPECT_FLOAT_EQ(line.GetEnd()->binding.x, 0.0f);
    EXPECT_FLOAT_EQ(line.GetEnd()->binding.y, 2.25f);

    // The same song with default options: pedal controllers are ignored unless sustainPedals is
    // switched on.
    Imported without = Import(song);
    EXPECT_EQ(without.score->pedalLines.GetCount(), 0u);
}

// 500,000 microseconds a quarter are 120 beats a minute, 400,000 are 150. The second round has its
// first note at 3840, so two bars of rest come before it, and these still have to take the tempo
// of their own start. A mark is set where the tempo changes, so the third bar, still at 150, has
// none.
TEST(MVMidiImport, BarsTakeTheTempoAtTheirOwnStart)
{
    for (int firstNote : {0, 3840}) {
        LMidiSong song = Song();
        song.tempos.AddTail(new LMidiTempoEvent(0, 500000));
        song.tempos.AddTail(new LMidiTempoEvent(1920, 400000));
        if (firstNote == 0) {
            Note(*song.GetTrack(0), 0, 480, 60);
            Note(*song.GetTrack(0), 1920, 2400, 60);
        }
        Note(*song.GetTrack(0), 3840, 4320, 60);
        Imported imported = Import(song);
        ASSERT_EQ(imported.result, LProcessResultDone);
        const MVScore& score = *imported.score;
        ASSERT_EQ(score.barCount, 3u);
        const unsigned tempos[] = {120, 150, 150};
        const bool marks[] = {true, true, false};
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(score.bars[b]->tempo, tempos[b]) << "bar " << b << " first note " << firstNote;
            EXPECT_EQ(score.bars[b]->bTempoMark, marks[b]) << "bar " << b << " first note " << firstNote;
        }
    }
}

// Whole microseconds a quarter cannot hold most whole tempos: a writer
// rounds or truncates them, and the bar shows the tempo it meant; a tempo
// that is truly between two whole ones is truncated.
TEST(MVMidiImport, BarTemposAreTheWholeTemposTheFileMeant)
{
    // A whole tempo is accepted when its length in microseconds, rounded or truncated, is the
    // number in the file. For 70 that length is 857,142.86, which covers both 857142 and 857143.
    // For 130 it is 461,538.46, which gives 461538 either way, so 461539 falls back to the
    // truncated 129.
    const struct {
        int microseconds;
        unsigned tempo;
    } cases[] = {
        {857143, 70},  // 69.99997
        {857142, 70},  // 70.00007, truncated
        {461538, 130}, // 130.00013
        {461539, 129}, // 129.99985, but 130 would be 461,538.46
        {1000000, 60},
        {863309, 69},  // 69.5
        {60000000, 1},
    };
    for (const auto& c : cases) {
        LMidiSong song = Song();
        song.tempos.AddTail(new LMidiTempoEvent(0, c.microseconds));
        Note(*song.GetTrack(0), 0, 480, 60);
        Imported imported = Import(song);
        ASSERT_EQ(imported.result, LProcessResultDone) << c.microseconds;
        EXPECT_EQ(imported.score->bars[0]->tempo, c.tempo) << c.microseconds;
    }
}

// The first track is silent in the first bar and the second track in the second, yet both staves
// carry the key of each bar. Sharps are stored as their number, and three flats as 10, that is 7 +
// 3.
TEST(MVMidiImport, BarsAndLaterStavesTakeTheKeyAtTheirStart)
{
    LMidiSong song = Song(2);
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(0, 2, 0));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(1920, -3, 0));
    Note(*song.GetTrack(0), 2000, 2480, 63);
    Note(*song.GetTrack(1), 0, 480, 62);
    Imported imported = Import(song);
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& score = *imported.score;
    ASSERT_EQ(score.barCount, 2u);
    for (unsigned stave = 0; stave < 2; ++stave) {
        EXPECT_EQ(score.GetCell(0, stave)->key, 2) << stave;
        EXPECT_EQ(score.GetCell(1, stave)->key, 10) << stave;
    }
    // E flat in three flats needs no accidental of its own.
    const MVNote* note = score.GetCell(1, 0)->voices[0].notes.GetHead();
    // The first note starts at 2000, 80 ticks after the bar line, so rests come before it in this
    // bar.
    while (note && note->IsRest())
        note = static_cast<const MVNote*>(note->next);
    ASSERT_NE(note, nullptr) << Voice(score, 0);
    EXPECT_EQ(MVComputePitchSemitone(note->pitches[0], 0), 63u);
    EXPECT_EQ(note->pitches[0]->accidental, MVAccidentalNone);
}

// Status 0x81 is a note-off on the second channel. If it were matched by key alone, the note would
// end at 480 with length 1 instead of at 960 with length 2.
TEST(MVMidiImport, NoteEndsAtTheNoteOffOfItsOwnChannel)
{
    LMidiSong song = Song();
    LMidiTrack& track = *song.GetTrack(0);
    track.AppendEvent(LMidiEvent(0, 0x90, 60, 100));
    track.AppendEvent(LMidiEvent(480, 0x81, 60, 0)); // the same key on another channel
    track.AppendEvent(LMidiEvent(960, 0x80, 60, 0));
    Imported imported = Import(song, [](MVMidiImportConfig& c) { c.triplets = false; });
    ASSERT_EQ(imported.result, LProcessResultDone);
    EXPECT_EQ(mvtest::NoteListText(*imported.score), "0 0 0.0000 60 2.0000\n");
}

TEST(MVMidiImport, EmptyImports)
{
    {
        // A track without notes is not imported by default, so the option switches it on to reach
        // the refusal.
        LMidiSong song = Song();
        song.GetTrack(0)->AppendEvent(LMidiEvent(0, 0xC0, 1, 0));
        Imported imported = Import(song, [](MVMidiImportConfig& c) { c.tracks[0].import = true; });
        EXPECT_EQ(imported.result, LProcessResultFailed) << "tracks without notes";
        EXPECT_EQ(imported.error, 1);
    }
    {
        // Choosing no track is not an error, even though the song has notes: the score gets one
        // stave and one closed bar. Asking for a track that has no notes, as above, is refused
        // with code 1.
        LMidiSong song = Song();
        Note(*song.GetTrack(0), 0, 480, 60);
        Imported imported = Import(song, [](MVMidiImportConfig& c) { c.tracks[0].import = false; });
        ASSERT_EQ(imported.result, LProcessResultDone) << "no track imported";
        EXPECT_EQ(imported.score->staveCount, 1u);
        ASSERT_EQ(imported.score->barCount, 1u);
        EXPECT_EQ(imported.score->bars[0]->endBarLine, MVBarLineEnd);
    }
    {
        LMidiSong song = Song();
        song.timeDivision = 0;
        Note(*song.GetTrack(0), 0, 480, 60);
        EXPECT_EQ(Import(song).result, LProcessResultFailed) << "no time base";
    }
}

// With one tick to the quarter a bar has 4 ticks, so the second note lies about 500 million bars
// into the song. Both ticks still fit a 32-bit int. The refusal has code 3 and comes before a bar
// is made.
TEST(MVMidiImport, TooManyBarsAreRefused)
{
    LMidiSong song = Song();
    song.timeDivision = 1;
    Note(*song.GetTrack(0), 0, 1, 60);
    Note(*song.GetTrack(0), 2000000000, 2000000001, 62);
    Imported imported = Import(song);
    EXPECT_EQ(imported.result, LProcessResultFailed);
    EXPECT_EQ(imported.error, 3);
    EXPECT_EQ(imported.score->barCount, 0u);
}

TEST(MVMidiImport, SongsLongerThanTheBoundAreRefusedBeforeAnyBar)
{
    // 4/4 at 480 ticks to the quarter: 1920 ticks a bar, the 20,001st bar
    // starts at tick 38,400,000.
    for (const int farTick : {38400000, 38399999}) {
        LMidiSong song = Song();
        Note(*song.GetTrack(0), 0, 480, 60);
        song.GetTrack(0)->AppendEvent(LMidiEvent(farTick, 0xB0, 7, 100));
        MVScore score;
        const MVMidiImportConfig config;
        MVMidiImport importer(song, score, config);
        EXPECT_EQ(importer.BarsUpTo(farTick), farTick == 38400000 ? 20001u : 20000u);
    }
    LMidiSong song = Song();
    Note(*song.GetTrack(0), 0, 480, 60);
    // A damaged note-off far in the song: once a note tied across every bar.
    Note(*song.GetTrack(0), 960, 38400000, 62);
    // Import has no way to take a process object, so this test calls ProcessSong itself and has to
    // load the glyphs and sort the track first. The override keeps the message, which has to be
    // the same text as in job.error.
    struct Errors : LProcessInterfaceVoid {
        std::string text;
        void SetError(const char* error) override { text = error; }
    } process;
    mvtest::LoadGlyphs();
    MVScore score;
    MVMidiToScore job;
    job.score = &score;
    song.GetTrack(0)->Sort();
    job.config.SetDefaultTracks(song);
    EXPECT_EQ(MVMidiImport::ProcessSong(process, job, song, "long"), LProcessResultFailed);
    EXPECT_EQ(job.errorCode, 3);
    EXPECT_STREQ(job.error, "The song lasts 20001 bars; songs longer than 20000 bars are not imported.");
    EXPECT_EQ(process.text, job.error);
    EXPECT_EQ(score.barCount, 0u);
}

TEST(MVMidiImport, AFileTheReaderRefusesGivesTheReadersReason)
{
    // An array and not a pointer to the literal, because mkdtemp writes the folder's real name
    // over the X characters.
    char folder[] = "/tmp/MVMidiImportTest.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/damaged.mid";
    // A note, then a delta of five bytes before another note.
    const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0,
                                   0, 13, 0x00, 0x90, 0x3C, 0x64, 0x80, 0x80, 0x80, 0x80, 0x00, 0x80, 0x3C, 0x00,
                                   0x00};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    struct Errors : LProcessInterfaceVoid {
        std::string text;
        void SetError(const char* error) override { text = error; }
    } process;
    MVScore score;
    MVMidiToScore job;
    job.score = &score;
    utf8strlcpy(job.path, path.c_str(), sizeof job.path);
    EXPECT_EQ(MVMidiImport::Process(process, job), LProcessResultFailed);
    EXPECT_EQ(job.errorCode, 1);
    EXPECT_STREQ(job.error, "a variable-length number of more than 4 bytes at byte 26");
    EXPECT_EQ(process.text, job.error);
    // The file goes first, since rmdir removes a folder only when it is empty.
    unlink(path.c_str());
    rmdir(folder);
}

// A note-on with no matching note-off is given the tick of the track's last event as its end. At
// 960 that makes two quarters, at 1920 four. When the note-on is itself the last event there is no
// time left, and the note is dropped while the rest of the song still imports.
TEST(MVMidiImport, NoteWithoutItsEndStopsAtItsTracksLastEvent)
{
    const auto options = [](MVMidiImportConfig& c) { c.triplets = false; };
    {
        // Alone: it lasts to the controller after it.
        LMidiSong song = Song();
        song.GetTrack(0)->AppendEvent(LMidiEvent(0, 0x90, 60, 100));
        song.GetTrack(0)->AppendEvent(LMidiEvent(960, 0xB0, 7, 100));
        Imported imported = Import(song, options);
        ASSERT_EQ(imported.result, LProcessResultDone);
        EXPECT_EQ(mvtest::NoteListText(*imported.score), "0 0 0.0000 60 2.0000\n");
    }
    {
        // Under other notes: tied through them to the last event.
        LMidiSong song = Song();
        song.GetTrack(0)->AppendEvent(LMidiEvent(0, 0x90, 60, 100));
        Note(*song.GetTrack(0), 480, 960, 64);
        song.GetTrack(0)->AppendEvent(LMidiEvent(1920, 0xB0, 7, 100));
        Imported imported = Import(song, options);
        ASSERT_EQ(imported.result, LProcessResultDone);
        EXPECT_EQ(mvtest::NoteListText(*imported.score), "0 0 0.0000 60 4.0000\n0 0 1.0000 64 1.0000\n");
    }
    {
        // The last event itself: nothing to sound to.
        LMidiSong song = Song();
        Note(*song.GetTrack(0), 0, 480, 62);
        song.GetTrack(0)->AppendEvent(LMidiEvent(960, 0x90, 60, 100));
        Imported imported = Import(song, options);
        ASSERT_EQ(imported.result, LProcessResultDone);
        EXPECT_EQ(mvtest::NoteListText(*imported.score), "0 0 0.0000 62 1.0000\n");
    }
}

// IsToStop answers true from the first time it is asked. The result has to be Stopped and not
// Failed, so that a caller can tell a cancelled import from a refused one.
TEST(MVMidiImport, StopRequestEndsTheImport)
{
    struct Stop : LProcessInterfaceVoid {
        bool IsToStop() override { return true; }
    } stop;
    LMidiSong song = Song();
    Note(*song.GetTrack(0), 0, 480, 60);
    MVScore score;
    MVMidiToScore job;
    job.score = &score;
    job.config.SetDefaultTracks(song);
    EXPECT_EQ(MVMidiImport::ProcessSong(stop, job, song, "x"), LProcessResultStopped);
}

// The progress window's texts and fractions, in the order they came.
struct Progress : LProcessInterfaceVoid {
    // Texts and fractions go into the same list, so their order relative to each other can be
    // checked. The line number stands before the text and "p" before a fraction.
    void SetStatus(const char* text, int line) override { log.push_back(std::to_string(line) + ":" + text); }
    void SetProgress(double fraction) override { log.push_back("p" + std::to_string(fraction)); }
    std::vector<std::string> log;
};

TEST(MVMidiImport, TheProgressNamesTheFileShortenedFirst)
{
    LMidiSong song = Song();
    Note(*song.GetTrack(0), 0, 480, 60);
    song.GetTrack(0)->Sort();
    testsupport::ScratchFolder folder("MVMidiImportTest.");
    const std::string file = folder / "A song whose name is longer than the line.mid";
    LMidiFile saved;
    saved.SetMidiSong(song);
    ASSERT_TRUE(saved.Save(file.c_str()));
    struct Case {
        const char* entry;
        std::string path;
        std::string shown;
    };
    // A long path keeps its first 23 and last 24 characters with three dots between, 50 in all, so
    // the end of the file's name stays readable. A short path is shown unchanged.
    const Case cases[] = {
        // The song the options dialog loaded, as the main window runs it.
        {"song", "/home/someone/Music/Scores/Collections/Baroque/Partita in A minor.mid",
         "/home/someone/Music/Sco...e/Partita in A minor.mid"},
        {"file", file, file.substr(0, 23) + "..." + file.substr(file.size() - 24)},
        {"short", "/tmp/x.mid", "/tmp/x.mid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        mvtest::LoadGlyphs();
        MVScore score;
        MVMidiToScore job;
        job.score = &score;
        job.config.SetDefaultTracks(song);
        utf8strlcpy(job.path, c.path.c_str(), sizeof job.path);
        Progress progress;
        // Process reads the file at job.path, while ProcessSong takes the song in memory and uses
        // the path for the status text. The path in the first case therefore need not exist.
        const LProcessResult result = std::string(c.entry) == "file"
                                          ? MVMidiImport::Process(progress, job)
                                          : MVMidiImport::ProcessSong(progress, job, song, "song");
        EXPECT_EQ(result, LProcessResultDone);
        ASSERT_GE(progress.log.size(), 2u);
        EXPECT_EQ(progress.log[0], "0:File: " + c.shown);
        EXPECT_EQ(progress.log[1], "p" + std::to_string(0.0));
        // Counts over the whole log: neither way in may name the file a second time later on.
        EXPECT_EQ(std::count_if(progress.log.begin(), progress.log.end(),
                                [](const std::string& s) { return s.rfind("0:File: ", 0) == 0; }),
                  1);
    }
}

// Both notes sit in one track but on two channels, which become two staves. On a grid of 480 the
// starts at 10 and 5 go to 0 and the ends at 470 and 478 to 480, so both are full quarters. The
// stave with key 48 gets a bass clef.
TEST(MVMidiImport, QuantizedSplitChannelsScore)
{
    LMidiSong song = Song();
    Note(*song.GetTrack(0), 10, 470, 72);
    Note(*song.GetTrack(0), 5, 478, 48, 1);
    Imported imported = Import(song, [](MVMidiImportConfig& c) {
        c.quantization = 1;
        c.channelsAsStaves = true;
    });
    ASSERT_EQ(imported.result, LProcessResultDone);
    EXPECT_EQ(mvtest::NoteListText(*imported.score), "0 0 0.0000 72 1.0000\n1 0 0.0000 48 1.0000\n");
    EXPECT_EQ(imported.score->GetCell(0, 1)->clef, MVClefBass);
}

} // namespace

// A format-1 file whose first track holds only the song's name: that name
// is the title, and it names no part.
TEST(MVMidiImport, FirstTrackNameWithoutNotesIsTheTitle)
{
    // The title is the song's name when there is one and otherwise the file's name without its
    // extension, "trio". A track's name goes to its part and is not used as the title, even when
    // the song has no name.
    const struct {
        const char* songName;
        const char* trackName;
        const char* title;
        const char* part;
    } rows[] = {
        {"Trio in A", "", "Trio in A", ""},
        {"Trio in A", "Flute", "Trio in A", "Flute"},
        {"", "Flute", "trio", "Flute"},
    };
    testsupport::ScratchFolder folder("MVMidiImportTest.");
    const std::string file = folder / "trio.mid";
    // The rows share one path, so Save replaces the file of the row before and the title from the
    // file name is the same throughout.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.trackName);
        LMidiSong song = Song();
        Note(*song.GetTrack(0), 0, 480, 60);
        std::snprintf(song.name, sizeof song.name, "%s", row.songName);
        std::snprintf(song.GetTrack(0)->name, sizeof song.GetTrack(0)->name, "%s", row.trackName);
        LMidiFile saved;
        saved.SetMidiSong(song);
        ASSERT_TRUE(saved.Save(file.c_str()));
        mvtest::LoadGlyphs();
        MVScore score;
        MVMidiToScore job;
        job.score = &score;
        job.config.SetDefaultTracks(song);
        utf8strlcpy(job.path, file.c_str(), sizeof job.path);
        LProcessInterfaceVoid process;
        ASSERT_EQ(MVMidiImport::Process(process, job), LProcessResultDone);
        EXPECT_STREQ(score.title.text.GetString(), row.title);
        // One stave shows that the track holding just the song's name did not become a stave of
        // its own.
        ASSERT_EQ(score.staveCount, 1u);
        EXPECT_STREQ(score.GetStave(0)->part->name.GetString(), row.part);
    }
}
