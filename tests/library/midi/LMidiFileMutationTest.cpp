// Damaged standard MIDI files: the fixtures with random bytes changed and
// cut short, from a fixed seed. Each loads or is refused without reading
// past its bytes (the sanitizers watch), and whatever loads holds only
// valid events and saves to a file that loads back to the same song.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "library/midi/LMidiFile.h"
#include "tests/library/midi/LMidiFileFixtures.h"

using namespace midifixture;

namespace {

std::vector<std::string> Fixtures()
{
    std::vector<std::string> fixtures;
    // Format 0 over three channels, running status, meta events between.
    std::string zero = Meta(0, 3, "zero") + Meta(0, 0x51, Bytes({0x07, 0xA1, 0x20})) +
                       Meta(0, 0x58, Bytes({6, 3, 24, 8})) + Meta(0, 0x59, Bytes({2, 0}));
    for (int i = 0; i < 12; ++i)
        zero += Bytes({0x10, 0x90 | (i % 3 ? 0 : 9), 40 + i, 90, 0x08, 40 + i, 0, 0x00, 0xB0, 64, i * 10}) +
                Meta(0, 1, "x");
    zero += Bytes({0x00, 0xF0, 0x02, 0x41, 0xF7, 0x00, 0xC5, 7, 0x00, 0xE5, 0, 64}) + EndOfTrack();
    fixtures.push_back(Header(0, 1, 480) + Chunk(zero));
    // Format 1: a conductor, two instruments, long deltas and texts.
    const std::string conductor = Meta(0, 3, "conductor") + Meta(0, 2, "notice") +
                                  Meta(0, 0x51, Bytes({0x09, 0x27, 0xC0})) + Meta(0x81, 0x58, Bytes({3, 2, 24, 8})) +
                                  Meta(0xFFFF, 0x51, Bytes({0x03, 0xD0, 0x90})) + EndOfTrack();
    std::string flute = Meta(0, 3, "flute");
    for (int i = 0; i < 16; ++i)
        flute += Vlq(i * 97) + Bytes({0x91, 60 + i, 70}) + Vlq(200) + Bytes({0x81, 60 + i, 0});
    flute += EndOfTrack();
    std::string bass = Bytes({0x00, 0xC2, 33, 0x00, 0xD2, 20});
    for (int i = 0; i < 10; ++i)
        bass += Vlq(0x1FFFFF) + Bytes({0x92, 30 + i, 80}) + Vlq(i) + Bytes({30 + i, 0});
    bass += EndOfTrack();
    fixtures.push_back(Header(1, 3, 96) + Chunk(conductor) + Chunk(flute) + Chunk(bass));
    // A song of ours, as saved.
    LMidiFile song;
    song.SetTimeDivision(240);
    song.SetNumTracks(2);
    song.AppendTempo(LMidiTempoEvent(0, 450000));
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 5, 2));
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 20; ++i)
            song.GetTrack(t)->AppendEvent(LMidiEvent(i * 30, 0x90 | t, 50 + i, 60));
    LMidiFileOutput out;
    song.SaveToMemory(out);
    fixtures.emplace_back(reinterpret_cast<const char*>(out.GetBytes()), out.GetSize());
    return fixtures;
}

} // namespace

TEST(LMidiFileMutation, DamagedFilesLoadSoundlyOrAreRefused)
{
    const std::vector<std::string> fixtures = Fixtures();
    for (const std::string& fixture : fixtures) {
        LMidiFile file;
        ASSERT_TRUE(LoadExact(file, fixture));
        ASSERT_EQ(CheckLoadedSong(file), "");
    }
    std::mt19937 random(20261219);
    int loaded = 0;
    int refused = 0;
    for (int round = 0; round < 6000; ++round) {
        std::string bytes = fixtures[random() % fixtures.size()];
        const unsigned kind = random() % 4;
        if (kind != 1) {
            // Flips of single bytes, now and then a length byte set high.
            const int flips = 1 + int(random() % 6);
            for (int i = 0; i < flips; ++i) {
                const size_t at = random() % bytes.size();
                bytes[at] = static_cast<char>(random() % 8 == 0 ? 0xFF : bytes[at] ^ (1 + random() % 255));
            }
        }
        if (kind != 0)
            bytes.resize(random() % (bytes.size() + 1));
        SCOPED_TRACE("round " + std::to_string(round));
        LMidiFile file;
        if (!LoadExact(file, bytes)) {
            ++refused;
            continue;
        }
        ++loaded;
        const std::string problem = CheckLoadedSong(file);
        ASSERT_EQ(problem, "");
    }
    // Both roads were taken.
    EXPECT_GT(loaded, 1000);
    EXPECT_GT(refused, 100);
}
