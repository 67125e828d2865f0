// Songs of random events, meters, keys and tempi with random options: every
// import ends done or refused, within the bars a score may have, and never
// reads or writes out of bounds (the sanitizers watch).

#include <gtest/gtest.h>

#include <random>

#include "app/interchange/MVMidiImport.h"
#include "tests/support/LoadedGlyphs.h"

namespace {

// Takes the generator by reference so that it moves on from song to song. Several picks stand in
// one argument list, where C++ leaves their order open, and the distributions differ between
// standard libraries; the same seed can give other songs with another toolchain.
LMidiSong RandomSong(std::mt19937& random)
{
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    LMidiSong song(static_cast<uint64_t>(pick(1, 3)));
    // About one song in ten gets a division of 1 to 8 ticks. At 1, a tick of 12000 lies 3000 bars
    // of 4/4 into the song, while at 480 it is in the seventh bar.
    song.timeDivision = static_cast<uint32_t>(pick(0, 9) == 0 ? pick(1, 8) : 480);
    for (int m = pick(0, 3); m > 0; --m)
        song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(pick(0, 8000), static_cast<uint8_t>(pick(0, 9)),
                                                                static_cast<uint8_t>(pick(0, 40))));
    for (int k = pick(0, 2); k > 0; --k)
        song.keySignatures.AddTail(new LMidiKeySignatureEvent(pick(0, 8000), static_cast<int8_t>(pick(-128, 127)),
                                                              static_cast<uint8_t>(pick(0, 255))));
    // Starts at 1, so a tempo of zero microseconds does not occur; the upper end is the largest
    // value of three bytes.
    for (int t = pick(0, 2); t > 0; --t)
        song.AppendTempo(LMidiTempoEvent(pick(0, 8000), static_cast<uint32_t>(pick(1, 0xFFFFFF))));
    song.Sort();
    for (uint64_t k = 0; k < song.GetNumTracks(); ++k) {
        LMidiTrack& track = *song.GetTrack(static_cast<int>(k));
        for (int e = pick(0, 60); e > 0; --e) {
            const int kind = pick(0, 9);
            // One event in four falls within the first 100 ticks, which makes chords, overlaps and
            // equal ticks common.
            const int tick = pick(0, 3) == 0 ? pick(0, 100) : pick(0, 12000);
            const uint8_t channel = static_cast<uint8_t>(pick(0, 15));
            // One key in four is drawn from the whole byte, past the 127 that a MIDI data byte can
            // hold.
            const uint8_t key = static_cast<uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : pick(36, 84));
            if (kind < 4) {
                track.AppendEvent(LMidiEvent(tick, static_cast<uint8_t>(0x90 | channel), key,
                                             static_cast<uint8_t>(pick(0, 127))));
                // The length may be 0, which puts the note-off on the tick of its note-on.
                track.AppendEvent(LMidiEvent(tick + pick(0, 2000), static_cast<uint8_t>(0x80 | channel), key, 0));
            } else if (kind < 6) {
                // A lone note-on or note-off, so notes without an end and ends without a note both
                // occur.
                track.AppendEvent(LMidiEvent(tick, static_cast<uint8_t>(pick(0, 1) ? 0x90 | channel : 0x80 | channel),
                                             key, static_cast<uint8_t>(pick(0, 127))));
            } else if (kind < 8) {
                track.AppendEvent(LMidiEvent(tick, static_cast<uint8_t>(0xB0 | channel), 64,
                                             static_cast<uint8_t>(pick(0, 127))));
            } else {
                track.AppendEvent(LMidiEvent(tick, static_cast<uint8_t>(0xC0 | channel), key, 0));
            }
        }
        track.Sort();
    }
    return song;
}

TEST(MVMidiImportRandom, EveryImportEndsDoneOrRefused)
{
    mvtest::LoadGlyphs();
    std::mt19937 random(20261219);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 80; ++round) {
        LMidiSong song = RandomSong(random);
        MVScore score;
        MVMidiToScore job;
        job.score = &score;
        // Makes the entries that the loop below changes, so it has to come before it.
        job.config.SetDefaultTracks(song);
        job.config.channelsAsStaves = pick(0, 4) == 0;
        // Goes one past the values 0 to 5 on either side.
        job.config.quantization = pick(-1, 6);
        job.config.triplets = pick(0, 1);
        job.config.sustainPedals = pick(0, 1);
        job.config.keySignatures = pick(0, 3) != 0;
        job.config.timeSignatures = pick(0, 3) != 0;
        job.config.tempoChanges = pick(0, 3) != 0;
        for (MVMidiImportTrack& entry : job.config.tracks) {
            entry.import = pick(0, 5) != 0;
            entry.clef = pick(-1, 7);
            // Two of the eight choices are 0, which leaves a track whole; 300 lies above every
            // MIDI key.
            const int splits[] = {0, 0, -1, -7, 60, 24, 119, 300};
            entry.split = splits[pick(0, 7)];
        }
        // Now and then the first entry names a track the song may not have, since a song has three
        // at most.
        if (pick(0, 9) == 0 && !job.config.tracks.IsEmpty())
            job.config.tracks[0].track = pick(-5, 10);
        LProcessInterfaceVoid process;
        const LProcessResult result = MVMidiImport::ProcessSong(process, job, song, "random");
        ASSERT_TRUE(result == LProcessResultDone || result == LProcessResultFailed) << round;
        if (result == LProcessResultFailed)
            EXPECT_EQ(job.errorCode, 1) << round;
        else
            EXPECT_GE(score.barCount, 1u) << round;
        // Widened before the multiplication so that a large product cannot wrap round and pass.
        // Refused songs are held to the bound too.
        EXPECT_LE(static_cast<uint64_t>(score.barCount) * score.staveCount, kMVMidiImportMaxCells) << round;
    }
}

} // namespace
