/*
 * Tests songs and tracks as a player and an editor use them: turning ticks into time through the
 * tempo list, sorting, numbering tracks, reading events in time windows, seeking and copying. Read
 * moves on from the song's position, the tempo cursor and a cursor in each track, so the tests set
 * or move these with Rewind, Seek or Sort and then check where they ended up. Most expected times
 * follow from 480 ticks per quarter note and a tempo in microseconds per quarter. User values
 * label events so that their order can be checked after a sort or in the playback buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "library/core/LMergeSort.h"
#include "library/midi/LMidiSong.h"

namespace {

void Append(LMidiTrack& track, int32_t tick, uint8_t status, uint8_t d1, uint8_t d2, int64_t user = kMidiUserValueNone)
{
    LMidiEvent e(tick, status, d1, d2);
    e.userValue = user;
    track.AppendEvent(e);
}

// Goes through AppendTempo, which leaves out a zero tempo. Tests that need a zero in the list call
// tempos.AddTail instead.
void AddTempo(LMidiSong& song, int32_t tick, uint32_t tempo)
{
    song.AppendTempo(LMidiTempoEvent(tick, tempo));
}

// Returns copies, so the result still shows the old state after a later Seek or Sort has changed
// the track.
std::vector<LMidiEvent> Events(const LMidiTrack& track)
{
    std::vector<LMidiEvent> out;
    for (uint64_t i = 0; i < track.GetCount(); ++i)
        out.push_back(track.GetEvent(i));
    return out;
}

// Plays the song through Read the way the player does and collects what it
// would send; fails instead of looping when the position stops moving.
std::vector<LMidiPlayerBufferItem> PlayAll(LMidiSong& song, uint64_t bufferSize = 1024, int64_t window = 100)
{
    std::vector<LMidiPlayerBufferItem> all;
    std::vector<LMidiPlayerBufferItem> buffer(bufferSize);
    // A round that fills the buffer may leave the position where it was, so standing still once is
    // no failure. Only the cap on rounds ends a song that never advances, and the check after the
    // loop then reports it.
    for (int round = 0; round < 100000 && song.GetPosition() < song.GetEnd(); ++round) {
        const uint64_t n = song.Read(buffer.data(), buffer.size(), window);
        all.insert(all.end(), buffer.begin(), buffer.begin() + n);
    }
    EXPECT_GE(song.GetPosition(), song.GetEnd());
    return all;
}

TEST(LMidiSong, DefaultTempoIs120Bpm)
{
    LMidiSong song(1);
    // With no tempo event a quarter note lasts 500000 microseconds, so 480 ticks at this division
    // are 500 ms.
    song.SetTimeDivision(480);
    EXPECT_EQ(song.TicksToNanoSeconds(480), 500000000);
    EXPECT_EQ(song.TicksToMilliSeconds(480), 500);
    EXPECT_EQ(song.MilliSecondsToTicks(500), 480);
    EXPECT_EQ(song.NanoSecondsToTicks(500000000), 480);
    EXPECT_EQ(LMidiSong::MapTicksToSoundTime(480, 480, song.tempos).ms, 500);
    EXPECT_DOUBLE_EQ(song.GetBPM(0), 120.0);
    EXPECT_EQ(song.GetTimeDivision(), 480u);
}

TEST(LMidiSong, TicksAndTimeAcrossTempoChanges)
{
    LMidiSong song(1);
    song.SetTimeDivision(480);
    AddTempo(song, 0, 1000000);   // 60 BPM at once
    AddTempo(song, 960, 250000);  // 240 BPM from the third beat
    AddTempo(song, 1920, 500000);
    // Time adds up segment by segment. For tick 1200, the first 960 ticks are two quarters of 1 s,
    // and the other 240 are half a quarter of 250 ms, which gives 2000 + 125 = 2125 ms. The times
    // are whole milliseconds, so the same rows serve the millisecond functions without rounding.
    struct Case {
        int32_t tick;
        int64_t ns;
    } cases[] = {
        {0, 0},
        {480, 1000000000},
        {960, 2000000000},  // the change at this tick does not move it
        {1200, 2125000000},
        {1440, 2250000000},
        {1920, 2500000000},
        {2400, 3000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(song.TicksToNanoSeconds(c.tick), c.ns);
        EXPECT_EQ(song.NanoSecondsToTicks(c.ns), c.tick);
        EXPECT_EQ(song.TicksToMilliSeconds(c.tick), c.ns / 1000000);
        EXPECT_EQ(song.MilliSecondsToTicks(c.ns / 1000000), c.tick);
        EXPECT_EQ(LMidiSong::MapTicksToSoundTime(c.tick, 480, song.tempos).ms, c.ns / 1000000);
    }
    EXPECT_DOUBLE_EQ(song.GetBPM(959), 60.0);
    // A tempo counts from its own tick on, so 959 still has the old one and 960 the new.
    EXPECT_DOUBLE_EQ(song.GetBPM(960), 240.0);
    EXPECT_DOUBLE_EQ(song.GetBPM(5000), 120.0);

    // Every tick survives the way there and back.
    for (int32_t t = 0; t < 3000; t += 7)
        ASSERT_EQ(song.NanoSecondsToTicks(song.TicksToNanoSeconds(t)), t) << t;
}

TEST(LMidiSong, ZeroTempoAndZeroDivisionAreHarmless)
{
    LMidiSong song(1);
    song.SetTimeDivision(480);
    AddTempo(song, 480, 0);
    EXPECT_TRUE(song.tempos.IsEmpty());

    // A zero tempo that got into the list by another road is passed over.
    song.tempos.AddTail(new LMidiTempoEvent(0, 0));
    // With both zero entries skipped the default tempo still holds: 1920 ticks are four quarters
    // of 500 ms, or 2000 ms.
    song.tempos.AddTail(new LMidiTempoEvent(960, 0));
    EXPECT_EQ(song.TicksToMilliSeconds(1920), 2000);
    EXPECT_EQ(song.MilliSecondsToTicks(2000), 1920);
    // A time too long for a 32-bit tick is held at the largest one and does not wrap.
    EXPECT_EQ(song.MilliSecondsToTicks(INT64_MAX), INT32_MAX);
    EXPECT_DOUBLE_EQ(song.GetBPM(1000), 120.0);
    Append(*song.GetTrack(0), 1920, 0x90, 60, 100);
    song.Rewind();
    EXPECT_EQ(song.GetPositionTick(), 1920);
    const std::vector<LMidiPlayerBufferItem> items = PlayAll(song);
    // Just one item is a sent event, the note; the others are time markers.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](auto& i) { return i.send == 1; }), 1);

    song.SetTimeDivision(0);
    EXPECT_EQ(song.TicksToNanoSeconds(480), 0);
    EXPECT_EQ(song.NanoSecondsToTicks(1000000000), 0);
    EXPECT_EQ(LMidiSong::MapTicksToSoundTime(480, 0, song.tempos).ms, 0);
}

TEST(LMidiSong, TempoEventBpm)
{
    LMidiTempoEvent e;
    // The stored tempo is 60000000 divided by the BPM with the fraction dropped: 120 gives 500000,
    // and 7 gives 8571428 from 8571428.57. For 1e-300 the quotient is far beyond 32 bits and 0 is
    // stored, which GetBPM answers with 0 and not with a division by zero.
    e.SetTempo(120.0);
    EXPECT_EQ(e.tempo, 500000u);
    e.SetTempo(7.0);
    EXPECT_EQ(e.tempo, 8571428u);
    EXPECT_NEAR(e.GetBPM(), 7.0, 1e-5);
    e.SetTempo(1e-300);
    EXPECT_EQ(e.tempo, 0u);
    EXPECT_EQ(e.GetBPM(), 0.0);
}

TEST(LMidiSong, TrackNumbering)
{
    LMidiTrack a, b;
    std::strcpy(a.name, "A");
    std::strcpy(b.name, "B");
    LMidiSong appended;
    appended.AppendTrack(a);
    appended.AppendTrack(b);
    ASSERT_EQ(appended.GetNumTracks(), 2u);
    // Numbers count from the tail of the list. AppendTrack adds at the tail, so the newest track
    // becomes number 0 and the older ones move up by one.
    EXPECT_STREQ(appended.GetTrack(0)->name, "B");
    EXPECT_STREQ(appended.GetTrack(1)->name, "A");
    EXPECT_EQ(appended.GetTrack(2), nullptr);
    EXPECT_EQ(appended.GetTrack(-1), nullptr);

    LMidiSong sized;
    sized.SetNumTracks(2);
    LMidiTrack* first = sized.tracks.GetHead()->next;  // created first, pushed back by the second
    std::strcpy(first->name, "first");
    EXPECT_EQ(sized.GetTrack(0), first);
    // SetNumTracks adds and removes at the head instead, the end with the highest numbers, so
    // tracks that stay keep their number and their address.
    sized.SetNumTracks(3);
    EXPECT_EQ(sized.GetTrack(0), first);
    EXPECT_EQ(sized.GetTrack(2), sized.tracks.GetHead());
    sized.SetNumTracks(1);
    EXPECT_EQ(sized.GetTrack(0), first);
    EXPECT_EQ(sized.GetNumTracks(), 1u);
}

TEST(LMidiTrack, MergeSortTieRules)
{
    // The rows give the order within one tick: program change, then controller, then note. Kind
    // comes before channel, as the program change on channel 1 passes the note on channel 0;
    // channel decides only between events of like kind. Note-on and note-off rank alike, or a key
    // released and struck again at 480 could come out reversed.
    struct Case {
        const char* what;
        std::vector<LMidiEvent> in;
        std::vector<LMidiEvent> out;
    } cases[] = {
        {"ticks first", {{20, 0x90, 60, 1}, {10, 0x90, 61, 1}}, {{10, 0x90, 61, 1}, {20, 0x90, 60, 1}}},
        {"program change before a note", {{0, 0x90, 60, 100}, {0, 0xC1, 5, 0}}, {{0, 0xC1, 5, 0}, {0, 0x90, 60, 100}}},
        {"controller before a note", {{0, 0x92, 60, 100}, {0, 0xB2, 7, 90}}, {{0, 0xB2, 7, 90}, {0, 0x92, 60, 100}}},
        {"off and on of one key keep their order",
         {{0, 0x90, 60, 100}, {480, 0x80, 60, 0}, {480, 0x90, 60, 100}},
         {{0, 0x90, 60, 100}, {480, 0x80, 60, 0}, {480, 0x90, 60, 100}}},
        {"program change before a controller", {{0, 0xB3, 10, 1}, {0, 0xC3, 1, 0}}, {{0, 0xC3, 1, 0}, {0, 0xB3, 10, 1}}},
        {"lower channel first", {{0, 0x93, 60, 1}, {0, 0x91, 62, 1}}, {{0, 0x91, 62, 1}, {0, 0x93, 60, 1}}},
        {"same channel keeps order", {{0, 0xB0, 64, 1}, {0, 0xB0, 1, 2}}, {{0, 0xB0, 64, 1}, {0, 0xB0, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LMidiTrack track;
        for (const LMidiEvent& e : c.in)
            track.AppendEvent(e);
        // Set off zero so that the check below shows Sort moving the cursor back to the start.
        track.cursor = 1;
        track.Sort();
        EXPECT_EQ(track.cursor, 0u);
        std::vector<LMidiEvent> got = Events(track);
        ASSERT_EQ(got.size(), c.out.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].SameAs(c.out[i])) << i;
    }
}

TEST(LMidiTrack, MergeSortIsStableOnLongTracks)
{
    // Many events of one channel and kind: only the tick orders them, and
    // equal ticks must keep the input order (the user value numbers them).
    std::mt19937 random(7);
    // The odd lengths leave merges with runs of unequal size; 4097 is one more than a power of
    // two, so a single event is left over.
    for (uint64_t n : {1u, 2u, 3u, 5u, 1000u, 4097u}) {
        LMidiTrack track;
        std::vector<std::pair<int32_t, int64_t>> expect;
        for (uint64_t i = 0; i < n; ++i) {
            // Just 50 different ticks make ties certain in the long runs, and ties are what show
            // whether the sort is stable.
            const int32_t tick = static_cast<int32_t>(random() % 50);
            Append(track, tick, 0x90, 60, 1, static_cast<int64_t>(i));
            expect.emplace_back(tick, static_cast<int64_t>(i));
        }
        std::stable_sort(expect.begin(), expect.end(), [](auto& a, auto& b) { return a.first < b.first; });
        track.Sort();
        ASSERT_EQ(track.GetCount(), n);
        for (uint64_t i = 0; i < n; ++i) {
            ASSERT_EQ(track.events[i].tick, expect[i].first) << n << " " << i;
            ASSERT_EQ(track.events[i].userValue, expect[i].second) << n << " " << i;
        }
    }
}

TEST(LMidiSong, MetaListsSortStablyByTick)
{
    LMidiSong song;
    // The tempo values serve as labels for the input order. Tick 0 holds 2 and 6, tick 480 holds
    // 4, and tick 960 holds 1, 3 and 5, which is the order expected below.
    const std::pair<int32_t, uint32_t> tempos[] = {{960, 1}, {0, 2}, {960, 3}, {480, 4}, {960, 5}, {0, 6}};
    for (auto [tick, tempo] : tempos)
        AddTempo(song, tick, tempo);
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(1920, 3, 2));
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 4, 2));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(5, 1, 0));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(5, -2, 1));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(0, 0, 0));
    song.Sort();

    std::vector<uint32_t> order;
    for (LMidiTempoEvent* e = song.tempos.GetHead(); e; e = e->next)
        order.push_back(e->tempo);
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 6, 4, 1, 3, 5}));
    EXPECT_EQ(song.tempoCursor, song.tempos.GetHead());
    EXPECT_EQ(song.timeSignatures.GetHead()->numerator, 4);
    EXPECT_EQ(song.timeSignatures.GetHead()->next->numerator, 3);
    const LMidiKeySignatureEvent* k = song.keySignatures.GetHead();
    EXPECT_EQ(k->tick, 0);
    EXPECT_EQ(k->next->sharpsOrFlats, 1);
    EXPECT_EQ(k->next->next->sharpsOrFlats, -2);
    EXPECT_EQ(k->next->next->next, nullptr);
}

TEST(LMidiSong, ReadWindowWithoutEventsGivesOneTimeMarker)
{
    LMidiSong song(1);
    song.SetTimeDivision(480);
    Append(*song.GetTrack(0), 4800, 0x90, 60, 100);
    LMidiPlayerBufferItem items[8];
    // A leftover value, so that the check for 0 proves Read wrote the field. The marker stands at
    // the end of the window: 100 ms at 480 ticks per 500 ms is tick 96.
    items[0].send = 7;
    EXPECT_EQ(song.Read(items, 8, 100), 1u);
    EXPECT_EQ(song.GetPosition(), 100);
    EXPECT_EQ(items[0].kind, 0);
    EXPECT_EQ(items[0].send, 0);
    EXPECT_EQ(items[0].message, 0u);
    EXPECT_EQ(items[0].tick, 96);
    // With no room for even a marker, Read returns 0 and must not move the position, or the window
    // would be lost.
    EXPECT_EQ(song.Read(items, 0, 100), 0u);
    EXPECT_EQ(song.GetPosition(), 100);
}

TEST(LMidiSong, ReadEmitsTempoAndEventsInWindows)
{
    LMidiSong song(2);
    song.SetTimeDivision(480);
    AddTempo(song, 0, 500000);
    AddTempo(song, 960, 250000);
    LMidiTrack& a = *song.GetTrack(0);
    LMidiTrack& b = *song.GetTrack(1);
    Append(a, 0, 0x90, 60, 100, 11);
    Append(a, 480, 0x80, 60, 0, 12);
    Append(a, 960, 0x90, 62, 100, 13);
    Append(a, 1200, 0x80, 62, 0, 14);
    Append(b, 0, 0xB1, 7, 100);  // channel volume is never played
    LMidiEvent marked(100, 0x91, 40, 1);
    // An event with a marker is not sent. If it were, its missing user value would show up in the
    // played list below.
    marked.marker = 1;
    b.AppendEvent(marked);
    Append(b, 480, 0x91, 64, 90, 21);
    Append(b, 600, 0x81, 64, 0, 22);

    LMidiPlayerBufferItem items[16];
    // First window: the tempo at 0, then the note-on, then the marker.
    ASSERT_EQ(song.Read(items, 16, 100), 3u);
    EXPECT_EQ(items[0].kind, 0);
    EXPECT_EQ(items[0].message, 500000u);
    EXPECT_EQ(items[0].send, 0);
    EXPECT_EQ(items[1].kind, 1);
    EXPECT_EQ(items[1].send, 1);
    // The message is packed as status, first data byte and second data byte from the low end up,
    // here 0x643C90.
    EXPECT_EQ(items[1].message, 0x90u | 60u << 8 | 100u << 16);
    EXPECT_EQ(items[1].userValue, 11);
    EXPECT_EQ(items[2].send, 0);
    EXPECT_EQ(items[2].tick, 96);

    song.Rewind();
    std::vector<int64_t> played;
    std::vector<int32_t> tempoTicks;
    for (const LMidiPlayerBufferItem& item : PlayAll(song)) {
        // Tempo items and time markers both have send 0; a marker has message 0 as well, so the
        // message tells them apart.
        if (item.send)
            played.push_back(item.userValue);
        else if (item.message)
            tempoTicks.push_back(item.tick);
    }
    // Track 1 (the first list element) wins ties at tick 480.
    EXPECT_EQ(played, (std::vector<int64_t>{11, 21, 12, 22, 13, 14}));
    EXPECT_EQ(tempoTicks, (std::vector<int32_t>{0, 960}));
    // The last event is at tick 1200: 960 ticks at 500 ms per quarter take 1000 ms, and 240 at 250
    // ms per quarter take 125.
    EXPECT_EQ(song.GetEnd(), 1125);
}

TEST(LMidiSong, ReadStopsWhenTheBufferIsFull)
{
    LMidiSong song(1);
    song.SetTimeDivision(480);
    for (int i = 0; i < 5; ++i)
        Append(*song.GetTrack(0), 0, 0x90, static_cast<uint8_t>(60 + i), 100, i);
    LMidiPlayerBufferItem items[2];
    // Five notes share tick 0 and the buffer holds two. The position stays at 0 until the window
    // is finished, so the caller just reads again: two notes, two notes, then the fifth with the
    // closing marker, and only then does the position reach 100.
    EXPECT_EQ(song.Read(items, 2, 100), 2u);
    EXPECT_EQ(song.GetPosition(), 0);
    EXPECT_EQ(items[1].userValue, 1);
    EXPECT_EQ(song.Read(items, 2, 100), 2u);
    EXPECT_EQ(song.Read(items, 2, 100), 2u);
    EXPECT_EQ(items[0].userValue, 4);
    EXPECT_EQ(items[1].send, 0);
    EXPECT_EQ(song.GetPosition(), 100);
}

TEST(LMidiSong, ReadReachesTheEndWithOnlyTempoLeft)
{
    LMidiSong song(1);
    song.SetTimeDivision(480);
    Append(*song.GetTrack(0), 0, 0x90, 60, 100);
    // The tempo change lies after the last note, at about 1041 ms. PlayAll stops at GetEnd, so
    // finding the change proves that the end takes in the tempo list and not just the tracks.
    AddTempo(song, 1000, 600000);
    const std::vector<LMidiPlayerBufferItem> items = PlayAll(song, 4, 300);
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](auto& i) { return i.message == 600000u && !i.send; }));
}

TEST(LMidiSong, SeekInjectsControllerStateAndTakesItOutAgain)
{
    LMidiSong song(1);
    song.SetTimeDivision(480);
    LMidiTrack& t = *song.GetTrack(0);
    Append(t, 0, 0xB0, 64, 127, 1);   // sustain down
    Append(t, 0, 0xB1, 64, 100, 2);   // sustain of another channel
    Append(t, 0, 0x90, 60, 100, 3);
    Append(t, 240, 0xB0, 33, 40, 4);  // modulation (fine)
    Append(t, 240, 0xB0, 7, 90, 5);   // volume is not restored
    Append(t, 480, 0xB0, 64, 0, 6);   // sustain up
    Append(t, 480, 0x80, 60, 0, 7);
    Append(t, 960, 0xB0, 10, 20, 8);  // pan after the seek point
    const std::vector<LMidiEvent> original = Events(t);

    // Controllers at the seek tick itself count as state too, so both sustain events at tick 0 are
    // copied.
    song.Seek(0);
    EXPECT_EQ(t.injectedCount, 2u);
    EXPECT_EQ(t.GetCount(), original.size() + 2);
    EXPECT_EQ(t.cursor, 0u);
    song.Seek(0);  // the copies of the first seek go first
    EXPECT_EQ(t.GetCount(), original.size() + 2);

    song.Seek(625);  // tick 600
    // One copy for each channel and controller, with the latest value before the seek point:
    // sustain on channel 0 is now 0 and not 127. Volume is left out, and pan at 960 is still to
    // come.
    ASSERT_EQ(t.injectedCount, 3u);
    std::vector<LMidiEvent> at600;
    for (const LMidiEvent& e : Events(t))
        if (e.tick == 600)
            at600.push_back(e);
    ASSERT_EQ(at600.size(), 3u);
    // Sorted by channel: channel 0 sustain (up) and modulation, then the
    // other channel's sustain.
    EXPECT_EQ(at600[0].status, 0xB0);
    EXPECT_EQ(at600[0].data1, 64);
    EXPECT_EQ(at600[0].data2, 0);
    EXPECT_EQ(at600[1].data1, 33);
    EXPECT_EQ(at600[1].userValue, 4);
    EXPECT_EQ(at600[2].status, 0xB1);
    EXPECT_EQ(t.GetEvent(t.cursor).tick, 600);
    // Seven original events lie before tick 600, so index 7 is the first copy. Playback starts
    // with the restored controllers.
    EXPECT_EQ(t.cursor, 7u);
    EXPECT_EQ(song.GetPosition(), 625);

    song.Seek(-50);
    EXPECT_EQ(song.GetPosition(), 0);
    // A negative time above was held at 0, but a negative tick is kept as it is, so even the
    // events at tick 0 are ahead. The seek takes out the old copies and adds none, and the track
    // must match the original exactly.
    song.SeekTicks(-1);  // before every event: nothing to restore
    EXPECT_EQ(t.injectedCount, 0u);
    const std::vector<LMidiEvent> back = Events(t);
    ASSERT_EQ(back.size(), original.size());
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_TRUE(back[i].SameAs(original[i])) << i;
}

TEST(LMidiSong, SeekMovesTheTempoCursor)
{
    LMidiSong song(1);
    song.SetTimeDivision(480);
    AddTempo(song, 480, 600000);
    AddTempo(song, 960, 400000);
    Append(*song.GetTrack(0), 1440, 0x90, 60, 1);
    // The cursor goes to the tempo change in force, the last one at or before the target, so 1000
    // and 960 give the same element.
    song.SeekTicks(1000);
    EXPECT_EQ(song.tempoCursor->tick, 960);
    song.SeekTicks(960);
    EXPECT_EQ(song.tempoCursor->tick, 960);
    song.SeekTicks(100);  // before the first change: all of them are to come
    EXPECT_EQ(song.tempoCursor, song.tempos.GetHead());
    // The tick reported is that of the next thing to play, here the tempo change at 480, and not
    // the target 100.
    EXPECT_EQ(song.GetPositionTick(), 480);
}

TEST(LMidiTrack, EventsGrowCopyAndStayInRange)
{
    LMidiTrack track;
    // No room is taken before the first event: many empty tracks cost
    // nothing.
    EXPECT_EQ(track.capacity, 0u);
    EXPECT_EQ(track.events.Get(), nullptr);
    EXPECT_EQ(track.injected.Get(), nullptr);
    for (int i = 0; i < 5000; ++i)
        Append(track, i, 0x90, 60, 1, i);
    ASSERT_EQ(track.GetCount(), 5000u);
    EXPECT_GE(track.capacity, 5001u);
    EXPECT_EQ(track.GetEvent(4999).userValue, 4999);
    const LMidiEvent none = track.GetEvent(5000);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.userValue, kMidiUserValueNone);
    EXPECT_TRUE(track.HasMidiNoteEvent());

    LMidiTrack copy(track);
    EXPECT_EQ(copy.GetCount(), 5000u);
    // The copy has storage of its own, so changing one track cannot touch the other.
    EXPECT_NE(copy.events.Get(), track.events.Get());
    EXPECT_TRUE(copy.GetEvent(1234).SameAs(track.GetEvent(1234)));

    track.Clear();
    EXPECT_EQ(track.GetCount(), 0u);
    EXPECT_FALSE(track.HasMidiNoteEvent());
    const uint64_t capacity = track.capacity;
    // Clear keeps the storage, and asking for less room than there is does not shrink it.
    track.SetEventsCapacity(10);
    EXPECT_EQ(track.capacity, capacity);

    // A track whose first allocation failed still takes events.
    LMidiTrack empty;
    // Puts the track into the state of a failed allocation by hand; AppendEvent has to allocate
    // from a capacity of 0.
    empty.events.Free();
    empty.capacity = 0;
    Append(empty, 5, 0xC0, 3, 0);
    ASSERT_EQ(empty.GetCount(), 1u);
    EXPECT_EQ(empty.GetEvent(0).data1, 3);

    LMidiEvent linked(1, 0x90, 2, 3);
    // The link belongs to the list the event is in. A copy starts unlinked, and SameAs ignores the
    // difference.
    linked.next = &linked;
    LMidiEvent copied(linked);
    EXPECT_EQ(copied.next, nullptr);
    EXPECT_TRUE(copied.SameAs(linked));
}

TEST(LMidiSong, CopyClearAndQueries)
{
    LMidiSong song(2);
    song.SetTimeDivision(96);
    std::strcpy(song.name, "Song");
    std::strcpy(song.notice, "(c)");
    song.format = 1;
    AddTempo(song, 0, 400000);
    AddTempo(song, 192, 300000);
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 3, 2));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(96, 2, 0));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(384, -3, 1));
    Append(*song.GetTrack(0), 300, 0x90, 60, 1);
    Append(*song.GetTrack(1), 100, 0x90, 60, 1);
    song.position = 77;
    // Moved off the head so that the copy can be checked: it takes over the position as a number,
    // but its cursor must point into its own tempo list, at the head, and not into the list of the
    // source.
    song.tempoCursor = song.tempos.GetHead()->next;

    // The length is the largest tick anywhere, here the key signature at 384, past the last note
    // at 300.
    EXPECT_EQ(song.GetTicks(), 384);
    EXPECT_EQ(song.GetKeySignatureEvent(95).sharpsOrFlats, 0);
    EXPECT_EQ(song.GetKeySignatureEvent(96).sharpsOrFlats, 2);
    EXPECT_EQ(song.GetKeySignatureEvent(1000).mode, 1);
    EXPECT_DOUBLE_EQ(song.GetBPM(191), 150.0);
    EXPECT_DOUBLE_EQ(song.GetBPM(192), 200.0);

    LMidiSong copy(song);
    EXPECT_EQ(copy.GetNumTracks(), 2u);
    EXPECT_NE(copy.GetTrack(0), song.GetTrack(0));
    EXPECT_EQ(copy.GetTrack(0)->GetEvent(0).tick, 300);
    EXPECT_EQ(copy.tempoCursor, copy.tempos.GetHead());
    EXPECT_EQ(copy.tempos.GetCount(), 2u);
    EXPECT_EQ(copy.GetTimeDivision(), 96u);
    EXPECT_STREQ(copy.name, "Song");
    EXPECT_STREQ(copy.notice, "(c)");
    EXPECT_EQ(copy.position, 77);
    EXPECT_EQ(copy.format, 1);
    EXPECT_EQ(copy.GetEnd(), song.GetEnd());

    LMidiSong assigned(5);
    assigned = song;
    EXPECT_EQ(assigned.GetNumTracks(), 2u);
    EXPECT_EQ(assigned.GetTicks(), 384);

    // Clear empties tracks and event lists but keeps the number of tracks, the name and the time
    // division.
    song.Clear();
    EXPECT_EQ(song.GetNumTracks(), 2u);
    EXPECT_EQ(song.GetTrack(0)->GetCount(), 0u);
    EXPECT_TRUE(song.tempos.IsEmpty());
    EXPECT_TRUE(song.keySignatures.IsEmpty());
    EXPECT_EQ(song.tempoCursor, nullptr);
    EXPECT_STREQ(song.name, "Song");
    EXPECT_EQ(song.GetTimeDivision(), 96u);
    EXPECT_EQ(song.GetTicks(), 0);
    EXPECT_EQ(song.GetKeySignatureEvent(10).tick, 0);

    // ClearTrack leaves the signature lists alone, so the length is still 384 from the last key.
    copy.ClearTrack();
    EXPECT_EQ(copy.GetNumTracks(), 2u);
    EXPECT_EQ(copy.GetTicks(), 384);
    copy.SetTrackSize(1, 100000);
    EXPECT_EQ(copy.GetTrack(1)->capacity, 100000u);
}

TEST(LMidiSong, CountedReferences)
{
    // Static because a local class cannot use automatic variables of the function around it.
    static int deleted = 0;
    struct Watched : LMidiSong {
        ~Watched() override { ++deleted; }
    };
    LCountedPtr<LMidiSourceBase> a(new Watched);
    {
        LCountedPtr<LMidiSourceBase> b(a);
        EXPECT_EQ(a->GetReferenceCount(), 2);
        // Dropping one of two references must not delete the song; the reset of the last one
        // further down does.
        b.reset();
        EXPECT_EQ(deleted, 0);
    }
    a.reset();
    EXPECT_EQ(deleted, 1);
}

TEST(LMidiSong, NoteNames)
{
    // The octave is the note divided by 12, less one: 60 / 12 - 1 gives C4, and 0 gives C-1. Black
    // keys carry both names, and notes outside 0 to 127 give an empty text.
    const std::pair<int, const char*> cases[] = {
        {0, "C-1"}, {1, "C#-1/Db-1"}, {59, "B3"}, {60, "C4"}, {61, "C#4/Db4"},
        {70, "A#4/Bb4"}, {127, "G9"}, {128, ""}, {-1, ""},
    };
    for (auto [note, text] : cases) {
        // Starts as "x" so that an empty result for a bad note proves the buffer was written.
        char buffer[16] = "x";
        GetMidiNoteText(note, buffer);
        EXPECT_STREQ(buffer, text) << note;
    }
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(MidiNoteTable[i].note, i);
}

}  // namespace

// The walking forms answer as the plain lookups do, over rising ticks with
// equal ticks, a zero tempo, a list out of order and a tick that goes back.
TEST(LMidiSong, WalkingLookupsAgreeWithThePlainOnes)
{
    LMidiSong song;
    const std::pair<int32_t, uint32_t> tempos[] = {{0, 400000}, {480, 300000}, {480, 250000}, {1440, 600000}};
    for (auto [tick, tempo] : tempos)
        AddTempo(song, tick, tempo);
    song.tempos.AddTail(new LMidiTempoEvent(1920, 0));
    song.tempos.AddTail(new LMidiTempoEvent(2400, 200000));
    song.tempos.AddTail(new LMidiTempoEvent(100, 900000));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(240, 3, 0));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(240, -4, 1));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(2000, 2, 0));
    song.keySignatures.AddTail(new LMidiKeySignatureEvent(50, 5, 0));
    // A walk remembers its place between calls, so each list needs its own and both must outlive
    // the loop.
    LMidiSong::Walk<LMidiTempoEvent> tempoAt;
    LMidiSong::Walk<LMidiKeySignatureEvent> keyAt;
    // The ticks start before the first event, hit ties at 240 and 480, and drop from 2400 to 100,
    // where a walk that only moves forward would give a wrong answer.
    for (int32_t tick : {-1, 0, 239, 240, 479, 480, 1000, 1440, 1920, 2000, 2399, 2400, 100, 5000, INT32_MAX}) {
        SCOPED_TRACE(tick);
        EXPECT_DOUBLE_EQ(song.GetBPM(tick, tempoAt), song.GetBPM(tick));
        const LMidiKeySignatureEvent walked = song.GetKeySignatureEvent(tick, keyAt);
        const LMidiKeySignatureEvent plain = song.GetKeySignatureEvent(tick);
        EXPECT_EQ(walked.sharpsOrFlats, plain.sharpsOrFlats);
        EXPECT_EQ(walked.mode, plain.mode);
        EXPECT_EQ(walked.tick, plain.tick);
    }
}
