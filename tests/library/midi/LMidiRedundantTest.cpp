/*
 * Runs the passes that drop redundant events from a MIDI track, and those that thin out a song's
 * time and key signatures, on short hand-written inputs. Track builds a track from a list, a pass
 * changes it in place, and Dump turns what is left into one string, so a failed comparison shows
 * the whole surviving sequence. Meters and Keys do the same for the two signature lists. Later
 * tests chain passes, watch the cursor, feed very long tracks and clean a whole song at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/midi/LMidiSong.h"

namespace {

// The status byte carries the kind in its high half and the channel in its low half, so 0x91 is a
// note-on for channel 1, counted from 0.
struct E {
    int32_t tick;
    uint8_t status, d1, d2;
};

LMidiTrack Track(const std::vector<E>& events)
{
    LMidiTrack track;
    for (const E& e : events)
        track.AppendEvent(LMidiEvent(e.tick, e.status, e.d1, e.d2));
    return track;
}

std::string Dump(const LMidiTrack& track)
{
    std::string out;
    char buffer[40];
    for (uint64_t i = 0; i < track.GetCount(); ++i) {
        const LMidiEvent e = track.GetEvent(i);
        std::snprintf(buffer, sizeof buffer, "%s%d:%02X,%d,%d", out.empty() ? "" : " ", e.tick, e.status, e.data1, e.data2);
        out += buffer;
    }
    return out;
}

using Pass = void (LMidiTrack::*)();

struct Case {
    const char* what;
    Pass pass;
    std::vector<E> in;
    const char* out;
};

TEST(LMidiRedundant, TrackCleanUps)
{
    const Pass on = &LMidiTrack::ClearRedundantNoteOn;
    const Pass off = &LMidiTrack::ClearRedundantNoteOff;
    const Pass program = &LMidiTrack::ClearRedundantProgramChange;
    const Pass control = &LMidiTrack::ClearRedundantControlChange;
    // In the stray note-off row the event at 0 has no note before it and goes. The one at 20, a
    // note-on with velocity 0, ends the note from 10; the one at 30 then has nothing to end and
    // goes; the one at 40 is just as stray but stays as the last event. Among repeats at one tick
    // the note-on pass keeps the last, the controller pass the first.
    const Case cases[] = {
        {"zero-length note: the note-on goes", on, {{0, 0x90, 60, 100}, {0, 0x80, 60, 0}, {5, 0x90, 61, 1}},
         "0:80,60,0 5:90,61,1"},
        {"repeated note-on at one tick keeps the last", on, {{0, 0x90, 60, 100}, {0, 0x90, 60, 90}},
         "0:90,60,90"},
        {"other key, channel or tick stays", on,
         {{0, 0x90, 60, 100}, {0, 0x90, 61, 0}, {0, 0x81, 60, 0}, {1, 0x80, 60, 0}},
         "0:90,60,100 0:90,61,0 0:81,60,0 1:80,60,0"},
        {"keys above 127 count as 127", on, {{0, 0x90, 200, 100}, {0, 0x80, 127, 0}}, "0:80,127,0"},
        {"a lone note-off is left alone", off, {{0, 0x80, 60, 0}}, "0:80,60,0"},
        {"a stray note-off goes unless it is last", off,
         {{0, 0x80, 60, 0}, {10, 0x90, 62, 100}, {20, 0x90, 62, 0}, {30, 0x90, 62, 0}, {40, 0x80, 64, 0}},
         "10:90,62,100 20:90,62,0 40:80,64,0"},
        {"note-offs match their own channel", off, {{0, 0x91, 60, 100}, {10, 0x80, 60, 0}, {20, 0x81, 60, 0}, {30, 0xB0, 64, 0}},
         "0:91,60,100 20:81,60,0 30:B0,64,0"},
        {"a repeated program goes", program, {{0, 0xC0, 1, 0}, {10, 0xC0, 1, 0}, {20, 0x90, 60, 1}},
         "0:C0,1,0 20:90,60,1"},
        {"returning to an earlier program stays", program,
         {{0, 0xC0, 1, 0}, {10, 0xC0, 5, 0}, {20, 0xC0, 1, 0}, {30, 0x90, 60, 1}},
         "0:C0,1,0 10:C0,5,0 20:C0,1,0 30:90,60,1"},
        {"programs of other channels do not count", program, {{0, 0xC0, 1, 0}, {10, 0xC1, 1, 0}, {20, 0x90, 60, 1}},
         "0:C0,1,0 10:C1,1,0 20:90,60,1"},
        {"two volumes at one tick keep the first", control,
         {{0, 0xB0, 7, 100}, {0, 0xB0, 7, 80}, {0, 0xB1, 7, 80}, {10, 0x90, 60, 100}, {20, 0x80, 60, 0}},
         "0:B0,7,100 0:B1,7,80 10:90,60,100 20:80,60,0"},
        {"the pedal release after the last note stays", control,
         {{0, 0xB0, 64, 127}, {10, 0x90, 60, 100}, {20, 0x80, 60, 0}, {30, 0xB0, 64, 0}, {30, 0xB0, 64, 0},
          {40, 0xC0, 3, 0}},
         "0:B0,64,127 10:90,60,100 20:80,60,0 30:B0,64,0 40:C0,3,0"},
        {"controllers of a channel without notes go", control,
         {{0, 0xB2, 10, 1}, {5, 0xB2, 11, 1}, {10, 0x90, 60, 100}, {20, 0x80, 60, 0}},
         "0:B2,10,1 10:90,60,100 20:80,60,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LMidiTrack track = Track(c.in);
        (track.*c.pass)();
        EXPECT_EQ(Dump(track), c.out);
    }
}

TEST(LMidiRedundant, NoteOnThenNoteOffAtOneTick)
{
    // The note-on goes first; the note-off it leaves behind goes too unless
    // it ends the track.
    LMidiTrack middle = Track({{0, 0x90, 60, 100}, {0, 0x80, 60, 0}, {10, 0x90, 62, 100}});
    // This pass has to run first: once the note-on at 0 is gone, the note-off beside it has no
    // note to end, and the next pass can see it as stray.
    middle.ClearRedundantNoteOn();
    middle.ClearRedundantNoteOff();
    EXPECT_EQ(Dump(middle), "10:90,62,100");

    LMidiTrack last = Track({{0, 0x90, 62, 100}, {10, 0x90, 60, 100}, {10, 0x80, 60, 0}});
    last.ClearRedundantNoteOn();
    last.ClearRedundantNoteOff();
    EXPECT_EQ(Dump(last), "0:90,62,100 10:80,60,0");
}

TEST(LMidiRedundant, RemovalKeepsTheCursorOnItsEvent)
{
    LMidiTrack track = Track({{0, 0xC0, 1, 0}, {5, 0xC0, 1, 0}, {10, 0x90, 60, 1}, {20, 0x80, 60, 0}});
    // Index 2 is the note-on at tick 10. The repeated program change at index 1 is removed below
    // it, so the index has to drop to 1 to name the same event.
    track.cursor = 2;
    track.ClearRedundantProgramChange();
    EXPECT_EQ(track.GetCount(), 3u);
    EXPECT_EQ(track.cursor, 1u);
    EXPECT_EQ(track.GetEvent(track.cursor).tick, 10);
}

TEST(LMidiRedundant, ManyEventsAtOneTick)
{
    // Work in proportion to the track: a hostile file of one tick must not
    // take quadratic time.
    LMidiTrack track;
    for (int i = 0; i < 300000; ++i)
        track.AppendEvent(LMidiEvent(0, 0x90, 60, 100));
    track.AppendEvent(LMidiEvent(1, 0x80, 60, 0));
    track.ClearRedundantNoteOn();
    EXPECT_EQ(Dump(track), "0:90,60,100 1:80,60,0");
    // Of these only the first stays, which with the note-on and note-off from above and the
    // note-on at tick 3 makes the four events counted below.
    for (int i = 0; i < 300000; ++i)
        track.AppendEvent(LMidiEvent(2, 0xB0, 7, 1));
    track.AppendEvent(LMidiEvent(3, 0x90, 61, 1));
    track.ClearRedundantControlChange();
    EXPECT_EQ(track.GetCount(), 4u);
}

// The denominator is stored as a power of two, so a stored 2 prints as 1 << 2, giving "3/4@960"
// for a 3 at tick 960.
std::string Meters(const LMidiSong& song)
{
    std::string out;
    for (const LMidiTimeSignatureEvent* e = song.timeSignatures.GetHead(); e; e = e->next)
        out += (out.empty() ? "" : " ") + std::to_string(e->numerator) + "/" + std::to_string(1 << e->denominator) +
               "@" + std::to_string(e->tick);
    return out;
}

// A nonzero mode adds an "m", so {1920, 0, 1} prints as "0m@1920" and differs from "0@1920".
std::string Keys(const LMidiSong& song)
{
    std::string out;
    for (const LMidiKeySignatureEvent* e = song.keySignatures.GetHead(); e; e = e->next)
        out += (out.empty() ? "" : " ") + std::to_string(e->sharpsOrFlats) + (e->mode ? "m" : "") + "@" +
               std::to_string(e->tick);
    return out;
}

TEST(LMidiRedundant, TimeSignatures)
{
    // A first signature after tick 0 gets a 4/4 put before it, but an empty list stays empty. In
    // the last row two signatures share tick 0 and the first, 3/4, stays; the 2/4 at 960 is then a
    // real change and stays too.
    struct MeterCase {
        std::vector<std::pair<int32_t, int>> in;  // tick, numerator over a quarter
        const char* out;
    } cases[] = {
        {{}, ""},
        {{{0, 4}, {1920, 3}, {3840, 4}}, "4/4@0 3/4@1920 4/4@3840"},
        {{{960, 3}}, "4/4@0 3/4@960"},
        {{{0, 4}, {1920, 4}, {2880, 3}}, "4/4@0 3/4@2880"},
        {{{0, 3}, {0, 2}, {960, 2}}, "3/4@0 2/4@960"},
    };
    for (const MeterCase& c : cases) {
        LMidiSong song;
        for (auto [tick, numerator] : c.in)
            song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(tick, static_cast<uint8_t>(numerator), 2));
        song.ClearRedundantTimeSignatureEvents();
        EXPECT_EQ(Meters(song), c.out);
    }
    // The inserted 4/4 carries the file's usual clock values.
    LMidiSong song;
    // The 36 clocks given here differ from the expected 24, which tells the inserted event from a
    // copy of this one.
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(960, 3, 2, 36, 8));
    song.ClearRedundantTimeSignatureEvents();
    EXPECT_EQ(song.timeSignatures.GetHead()->clocksPerClick, 24);
    EXPECT_EQ(song.timeSignatures.GetHead()->thirtySecondsPerQuarter, 8);
}

TEST(LMidiRedundant, KeySignatures)
{
    // No default key is put in front, unlike the 4/4 above: a first key at 480 stays first.
    struct KeyCase {
        std::vector<LMidiKeySignatureEvent> in;
        const char* out;
    } cases[] = {
        {{}, ""},
        {{{0, 0, 0}, {1920, 1, 0}, {3840, 0, 0}}, "0@0 1@1920 0@3840"},
        {{{0, 0, 0}, {960, 0, 0}, {1920, 0, 1}}, "0@0 0m@1920"},
        {{{480, -3, 0}, {480, 2, 0}}, "-3@480"},
    };
    for (const KeyCase& c : cases) {
        LMidiSong song;
        for (const LMidiKeySignatureEvent& e : c.in)
            song.keySignatures.AddTail(new LMidiKeySignatureEvent(e));
        song.ClearRedundantKeySigEvents();
        EXPECT_EQ(Keys(song), c.out);
    }
}

TEST(LMidiRedundant, WholeSong)
{
    LMidiSong song(2);
    LMidiTrack& a = *song.GetTrack(0);
    LMidiTrack& b = *song.GetTrack(1);
    // At tick 0 the first note-on goes because a note-off for its key follows at the same tick,
    // that note-off is then stray and goes, and the second note-on stays to be ended at 480. The
    // second note-off at 480 ends nothing. The pedal event at 500 stays, with a later note on its
    // channel.
    for (const E& e : std::vector<E>{{0, 0xC0, 1, 0}, {0, 0xC0, 1, 0}, {0, 0x90, 60, 100}, {0, 0x80, 60, 0},
                                     {0, 0x90, 60, 100}, {480, 0x80, 60, 0}, {480, 0x80, 60, 0}, {500, 0xB0, 64, 0},
                                     {960, 0x90, 62, 100}, {1440, 0x80, 62, 0}})
        a.AppendEvent(LMidiEvent(e.tick, e.status, e.d1, e.d2));
    b.AppendEvent(LMidiEvent(0, 0x99, 36, 100));
    b.AppendEvent(LMidiEvent(0, 0x99, 36, 110));
    b.AppendEvent(LMidiEvent(120, 0x89, 36, 0));
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 4, 2));
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 4, 2));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(0, 0, 0));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(10, 0, 0));
    song.ClearRedundantEvents();
    EXPECT_EQ(Dump(a), "0:C0,1,0 0:90,60,100 480:80,60,0 500:B0,64,0 960:90,62,100 1440:80,62,0");
    EXPECT_EQ(Dump(b), "0:99,36,110 120:89,36,0");
    EXPECT_EQ(Meters(song), "4/4@0");
    EXPECT_EQ(Keys(song), "0@0");
}

}  // namespace
