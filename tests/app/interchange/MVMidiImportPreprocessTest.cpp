// The working tracks of a MIDI import: chosen tracks, splits, channels as
// staves and the quantisation grid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/interchange/MVMidiImport.h"

namespace {

// Appends the pair at the end of the track without sorting. Notes that overlap or start together
// leave the events out of tick order until the caller runs Sort. Channels count from 0, so 9 is
// MIDI channel 10.
void Note(LMidiTrack& track, int on, int off, int key, int channel = 0)
{
    track.AppendEvent(LMidiEvent(on, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), 100));
    track.AppendEvent(LMidiEvent(off, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0));
}

// key@on-off for the notes, "c" for any other event, in track order.
std::string Describe(const LMidiTrack& track)
{
    std::string out;
    for (uint64_t i = 0; i < track.count; ++i) {
        const LMidiEvent& e = track.events[i];
        if (e.IsNoteOff())
            continue;
        if (!out.empty())
            out += ' ';
        if (e.IsNoteOn()) {
            int off = -1;
            // Takes the first later note-off of the same key, whatever its channel, and stops
            // there because off is no longer negative. A note without one prints -1 as its end.
            for (uint64_t k = i + 1; k < track.count && off < 0; ++k)
                if (track.events[k].IsNoteOff() && track.events[k].data1 == e.data1)
                    off = track.events[k].tick;
            out += std::to_string(e.data1) + "@" + std::to_string(e.tick) + "-" + std::to_string(off);
        } else {
            out += "c";
        }
    }
    return out;
}

TEST(MVMidiImportPreprocess, AlignTicksTable)
{
    // Both ends are rounded to the nearest grid line on their own. In the third row 0 and 10 both
    // land on 0, so the end is moved one grid on, to 480; in the fourth there was no length to
    // keep, and both stay on 0.
    const struct {
        int start, end, grid, wantStart, wantEnd;
    } rows[] = {
        {170, 330, 160, 160, 320}, // triplet grid of an eighth at 480
        {230, 470, 240, 240, 480},
        {0, 10, 480, 0, 480},      // shorter than a grid: one grid long
        {100, 100, 480, 0, 0},     // no length stays none
        {119, 359, 240, 0, 240},   // a remainder below half a grid rounds down
        {120, 360, 240, 240, 480}, // half a grid rounds up
        {5, 7, 1, 5, 7},           // a grid below 2 does nothing
    };
    for (const auto& row : rows) {
        // Copies, because _AlignTicks changes its first two arguments in place and the row is
        // still needed for the messages.
        int start = row.start, end = row.end;
        MVMidiImport::_AlignTicks(start, end, row.grid);
        EXPECT_EQ(start, row.wantStart) << row.start << "-" << row.end << " on " << row.grid;
        EXPECT_EQ(end, row.wantEnd) << row.start << "-" << row.end << " on " << row.grid;
    }
}

TEST(MVMidiImportPreprocess, QuantizationTable)
{
    // The rows fit a grid of the division halved quantization - 1 times: 480 with 2 gives 240, 16
    // with 5 gives 1. In the third row 170 goes up to 240 and 330 down to 240; the note would have
    // no length, so its end moves on to 480. In the last row 3 and 9 lie halfway on a grid of 2
    // and round up to 4 and 10.
    const struct {
        unsigned division;
        int quantization;
        bool triplets;
        int on, off, wantOn, wantOff;
    } rows[] = {
        {480, 2, true, 170, 330, 160, 320},  // triplet grid nearer at both ends
        {480, 2, true, 230, 470, 240, 480},  // the regular grid
        {480, 2, false, 170, 330, 240, 480}, // without triplets the eighth grid only
        {480, 1, true, 0, 10, 0, 480},
        {480, 0, true, 170, 330, 170, 330}, // none
        {16, 5, true, 3, 9, 3, 9},          // sixty-fourth: a grid of 1
        {16, 4, true, 3, 9, 3, 9},          // thirty-second: a grid of 2 with triplets
        {16, 4, false, 3, 9, 4, 10},
    };
    for (const auto& row : rows) {
        LMidiSong song(1);
        song.timeDivision = row.division;
        Note(*song.GetTrack(0), row.on, row.off, 60);
        MVMidiImportConfig config;
        config.quantization = row.quantization;
        config.triplets = row.triplets;
        MVMidiImport::_QuantizeMidi(song, config);
        const LMidiTrack& t = *song.GetTrack(0);
        EXPECT_EQ(t.events[0].tick, row.wantOn) << row.division << " q" << row.quantization << " " << row.on;
        EXPECT_EQ(t.events[1].tick, row.wantOff) << row.division << " q" << row.quantization << " " << row.on;
    }
}

TEST(MVMidiImportPreprocess, QuantizedNotesAreSortedAgain)
{
    // On a grid of 480, 230 falls to 0 and 470 rises to 480. The second note goes from 250 to 480,
    // and its end at 600 also rounds to 480, so it is stretched to 960. The first note-off and the
    // second note-on now share tick 480.
    LMidiSong song(1);
    song.timeDivision = 480;
    LMidiTrack& track = *song.GetTrack(0);
    Note(track, 230, 470, 62);
    Note(track, 250, 600, 64);
    MVMidiImportConfig config;
    config.quantization = 1;
    config.triplets = false;
    MVMidiImport::_QuantizeMidi(song, config);
    for (uint64_t i = 1; i < track.count; ++i)
        EXPECT_LE(track.events[i - 1].tick, track.events[i].tick);
    EXPECT_EQ(Describe(track), "62@0-480 64@480-960");
}

// The split key itself belongs to the high half: with 60, key 60 goes up and 59 goes down. The
// high half keeps the index of the track and the low half follows it. The program change and the
// controller are copied to both, so each stave keeps its sound and pedal.
TEST(MVMidiImportPreprocess, FixedSplitSendsNotesByKeyAndOtherEventsToBoth)
{
    LMidiSong song(1);
    LMidiTrack& track = *song.GetTrack(0);
    std::snprintf(track.name, sizeof(track.name), "Piano");
    track.AppendEvent(LMidiEvent(0, 0xC0, 5, 0));
    track.AppendEvent(LMidiEvent(0, 0xB0, 64, 127));
    Note(track, 0, 100, 59);
    Note(track, 0, 100, 60);
    track.Sort();
    ASSERT_TRUE(MVMidiImport::_SplitTrackByPitch(song, 0, 60));
    ASSERT_EQ(song.GetNumTracks(), 2u);
    EXPECT_STREQ(song.GetTrack(0)->name, "Piano High");
    EXPECT_STREQ(song.GetTrack(1)->name, "Piano Low");
    EXPECT_EQ(Describe(*song.GetTrack(0)), "c c 60@0-100");
    EXPECT_EQ(Describe(*song.GetTrack(1)), "c c 59@0-100");
    // A split of 0 and a track index past the end are both refused with false.
    EXPECT_FALSE(MVMidiImport::_SplitTrackByPitch(song, 0, 0));
    EXPECT_FALSE(MVMidiImport::_SplitTrackByPitch(song, 7, 60));
}

TEST(MVMidiImportPreprocess, AutoSplitByTheMeanOfWhatSounds)
{
    {
        // The two notes never sound together, so each is judged alone: 60 is not below middle C
        // and goes high, 59 goes low.
        LMidiSong song(1);
        LMidiTrack& track = *song.GetTrack(0);
        Note(track, 0, 100, 59);
        Note(track, 200, 300, 60);
        ASSERT_TRUE(MVMidiImport::_SplitTrackByPitch(song, 0, kMVMidiSplitAuto));
        EXPECT_EQ(Describe(*song.GetTrack(0)), "60@200-300") << "alone, against middle C";
        EXPECT_EQ(Describe(*song.GetTrack(1)), "59@0-100");
    }
    {
        // The three notes sound together and their mean is (48 + 64 + 67) / 3 = 59.67, so 64 and
        // 67 lie above it and 48 below. Key 70 has no note-off and appears in neither half.
        LMidiSong song(1);
        LMidiTrack& track = *song.GetTrack(0);
        Note(track, 0, 480, 48);
        Note(track, 0, 480, 64);
        Note(track, 0, 480, 67);
        track.AppendEvent(LMidiEvent(500, 0x90, 70, 100)); // never ends: dropped
        track.Sort();
        ASSERT_TRUE(MVMidiImport::_SplitTrackByPitch(song, 0, kMVMidiSplitAuto));
        EXPECT_EQ(Describe(*song.GetTrack(0)), "64@0-480 67@0-480") << "mean 59.67";
        EXPECT_EQ(Describe(*song.GetTrack(1)), "48@0-480");
    }
}

// The range is closed at its start and open at its end for this purpose: the note ending at tick
// 100 is found, the one starting at 300 is not. The pairs hold indexes into track.events, so the
// track has to be sorted before the search and left in that order while they are used.
TEST(MVMidiImportPreprocess, FindNotesBetweenTicks)
{
    LMidiTrack track;
    Note(track, 0, 100, 60);
    Note(track, 100, 200, 62);
    Note(track, 300, 400, 64);
    track.AppendEvent(LMidiEvent(350, 0x90, 65, 90)); // no note-off
    track.Sort();
    LVector<MVMidiNoteEventIndexPair> notes;
    MVMidiImport::_FindNotesBetweenTicks(notes, track, 100, 300);
    ASSERT_EQ(notes.GetCount(), 2u);
    EXPECT_EQ(track.events[notes[0].on].data1, 60) << "its note-off at the start counts";
    EXPECT_EQ(track.events[notes[1].on].data1, 62);
}

// Track B holds two notes of the same time, appended as on, off, on, off, and so needs the sort;
// the single note of A is in order already.
LMidiSong TwoTracks()
{
    LMidiSong song(2);
    song.timeDivision = 480;
    Note(*song.GetTrack(0), 0, 480, 60);
    std::snprintf(song.GetTrack(0)->name, sizeof(song.GetTrack(0)->name), "A");
    Note(*song.GetTrack(1), 0, 480, 48);
    Note(*song.GetTrack(1), 0, 480, 72);
    std::snprintf(song.GetTrack(1)->name, sizeof(song.GetTrack(1)->name), "B");
    song.GetTrack(1)->Sort();
    return song;
}

// _PreprocessMidi rewrites the config it is given: two entries become four, one for each working
// track at the same index, and both halves take the clef of their source. The only note of A is at
// the split key and goes high, yet the empty "A Low" is kept. B splits at the mean of 48 and 72,
// which is 60.
TEST(MVMidiImportPreprocess, SplitEntriesComeTwiceInTrackOrder)
{
    LMidiSong song = TwoTracks();
    MVMidiImportConfig config;
    config.SetDefaultTracks(song);
    ASSERT_EQ(config.tracks.GetCount(), 2u);
    config.tracks[0].split = 60;
    config.tracks[0].clef = MVMidiImportClefTreble;
    config.tracks[1].split = kMVMidiSplitAuto;
    config.tracks[1].clef = MVMidiImportClefBass;
    LProcessInterfaceVoid process;
    LMidiSong working = MVMidiImport::_PreprocessMidi(song, config, process);
    ASSERT_EQ(working.GetNumTracks(), 4u);
    const char* names[] = {"A High", "A Low", "B High", "B Low"};
    const int clefs[] = {MVMidiImportClefTreble, MVMidiImportClefTreble, MVMidiImportClefBass, MVMidiImportClefBass};
    ASSERT_EQ(config.tracks.GetCount(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_STREQ(working.GetTrack(k)->name, names[k]);
        EXPECT_EQ(config.tracks[k].clef, clefs[k]);
    }
    EXPECT_EQ(Describe(*working.GetTrack(2)), "72@0-480");
    EXPECT_EQ(Describe(*working.GetTrack(3)), "48@0-480");
}

// An entry that is not imported disappears together with its track, so B moves to index 0 in both
// lists. Its track field still says 1, the index in the source song.
TEST(MVMidiImportPreprocess, OnlyImportedTracksWithTheirOwnEntries)
{
    LMidiSong song = TwoTracks();
    MVMidiImportConfig config;
    config.SetDefaultTracks(song);
    config.tracks[0].import = false;
    config.tracks[1].clef = MVMidiImportClefAlto;
    config.tracks[1].split = 0;
    LProcessInterfaceVoid process;
    LMidiSong working = MVMidiImport::_PreprocessMidi(song, config, process);
    ASSERT_EQ(working.GetNumTracks(), 1u);
    EXPECT_STREQ(working.GetTrack(0)->name, "B");
    ASSERT_EQ(config.tracks.GetCount(), 1u);
    EXPECT_EQ(config.tracks[0].track, 1);
    EXPECT_EQ(config.tracks[0].clef, MVMidiImportClefAlto);

    // The call above cut the list down to one entry, so the defaults are set again to get both
    // back.
    config.SetDefaultTracks(song);
    for (MVMidiImportTrack& entry : config.tracks)
        entry.import = false;
    working = MVMidiImport::_PreprocessMidi(song, config, process);
    EXPECT_EQ(working.GetNumTracks(), 0u);
    EXPECT_EQ(config.tracks.GetCount(), 0u);
    // Even a song left without tracks keeps its time division.
    EXPECT_EQ(working.timeDivision, 480u);
}

// Notes are gathered by channel across the source tracks: both tracks add to channel index 9,
// named "Channel#10" because names count from 1. The staves come in channel order, not in the
// order the channels were met. Channel index 3 has a controller but no notes and gets no stave.
TEST(MVMidiImportPreprocess, ChannelsAsStaves)
{
    LMidiSong song(2);
    Note(*song.GetTrack(0), 0, 10, 60, 9);
    song.GetTrack(0)->AppendEvent(LMidiEvent(20, 0xB3, 7, 100)); // a channel without notes
    Note(*song.GetTrack(1), 5, 15, 62, 0);
    Note(*song.GetTrack(1), 30, 40, 36, 9);
    LMidiSong working = MVMidiImport::_RearrangeTracksByChannel(song, true);
    ASSERT_EQ(working.GetNumTracks(), 2u);
    EXPECT_STREQ(working.GetTrack(0)->name, "Channel#1");
    EXPECT_STREQ(working.GetTrack(1)->name, "Channel#10");
    EXPECT_EQ(Describe(*working.GetTrack(0)), "62@5-15");
    EXPECT_EQ(Describe(*working.GetTrack(1)), "60@0-10 36@30-40");
}

// A track is imported by default when it has notes, so the one with just a program change is left
// out but still has an entry. Notes on channel index 9 choose the percussion clef.
TEST(MVMidiImportPreprocess, DefaultTracksImportNotesAndPutDrumsOnPercussion)
{
    LMidiSong song(3);
    Note(*song.GetTrack(0), 0, 10, 60, 0);
    Note(*song.GetTrack(1), 0, 10, 36, 9);
    song.GetTrack(2)->AppendEvent(LMidiEvent(0, 0xC0, 3, 0));
    MVMidiImportConfig config;
    config.SetDefaultTracks(song);
    ASSERT_EQ(config.tracks.GetCount(), 3u);
    EXPECT_TRUE(config.tracks[0].import);
    EXPECT_EQ(config.tracks[0].clef, MVMidiImportClefAuto);
    EXPECT_EQ(config.tracks[1].clef, MVMidiImportClefPercussion);
    EXPECT_FALSE(config.tracks[2].import);
    EXPECT_EQ(config.tracks[2].split, kMVMidiSplitNone);
}

} // namespace
