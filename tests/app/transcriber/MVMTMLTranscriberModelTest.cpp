// The model the installation brings: loaded the way the transcriber loads
// it, it finds the keys of a short piano render made here by the
// synthesizer's command line, so a broken or badly trained model file
// fails.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/transcriber/MVMTMLTranscriber.h"
#include "library/core/LFile.h"
#include "library/net/LComponent.h"
#include "library/sound/LGenSourceOpen.h"
#include "library/sound/LSoundConvertChannels.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
const std::string kShippedFolder = std::string(DUVEZIZ_BUNDLE_DATA_DIR) + "/components/mltranscriber";

struct Note {
    double start;
    double end;
    int key; // MIDI
};

// A chord, a run in the treble, a low fifth, a repeated note and a
// six-note chord: under four seconds.
const std::vector<Note> kNotes = {
    {0.10, 0.80, 60}, {0.10, 0.80, 64}, {0.10, 0.80, 67},  {0.95, 1.20, 74},  {1.20, 1.45, 77},
    {1.45, 1.70, 81}, {1.70, 2.10, 84}, {2.20, 3.00, 36},  {2.20, 3.00, 43},  {3.05, 3.20, 69},
    {3.25, 3.40, 69}, {3.45, 3.60, 69}, {3.70, 4.40, 48},  {3.70, 4.40, 55},  {3.70, 4.40, 60},
    {3.70, 4.40, 64}, {3.70, 4.40, 67}, {3.70, 4.40, 72},
};

void PutVarLen(std::string& out, uint32_t v)
{
    char bytes[5];
    int n = 0;
    bytes[n++] = static_cast<char>(v & 0x7f);
    while ((v >>= 7) != 0)
        bytes[n++] = static_cast<char>(0x80 | (v & 0x7f));
    while (n > 0)
        out.push_back(bytes[--n]);
}

// Format 0 at 480 ticks a beat and 120 beats a minute: 960 ticks a second.
std::string MidiFile(const std::vector<Note>& notes)
{
    struct Event {
        uint32_t tick;
        int order;
        unsigned char status, key, velocity;
    };
    std::vector<Event> events;
    for (const Note& n : notes) {
        events.push_back({static_cast<uint32_t>(n.start * 960 + 0.5), 1, 0x90, static_cast<unsigned char>(n.key), 90});
        events.push_back({static_cast<uint32_t>(n.end * 960 + 0.5), 0, 0x80, static_cast<unsigned char>(n.key), 0});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string track = std::string("\x00\xff\x51\x03\x07\xa1\x20\x00\xc0\x00", 10);
    uint32_t now = 0;
    for (const Event& e : events) {
        PutVarLen(track, e.tick - now);
        now = e.tick;
        track += static_cast<char>(e.status);
        track += static_cast<char>(e.key);
        track += static_cast<char>(e.velocity);
    }
    // Half a second for the last release.
    track += std::string("\x83\x60\xff\x2f\x00", 5);
    std::string file = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk", 18);
    const uint32_t n = static_cast<uint32_t>(track.size());
    file += static_cast<char>(n >> 24);
    file += static_cast<char>(n >> 16);
    file += static_cast<char>(n >> 8);
    file += static_cast<char>(n);
    return file + track;
}

bool Have(const char* program)
{
    return testsupport::RunProgram({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

TEST(MVMTMLTranscriberModel, TheShippedModelFindsTheKeysOfAPianoRender)
{
    if (!Have("fluidsynth") || access(kSoundFont, R_OK) != 0)
        GTEST_SKIP() << "fluidsynth and its General MIDI SoundFont are needed (tools/install-deps.sh test)";
    ASSERT_EQ(access((kShippedFolder + "/mltranscriber.sdf").c_str(), R_OK), 0) << "the build did not install it";
    testsupport::ScratchFolder folder("ml-model-");
    const std::string mid = folder / "song.mid", wav = folder / "song.wav";
    std::ofstream(mid, std::ios::binary) << MidiFile(kNotes);
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {"fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.5", "-r", "16000", "-F", wav, kSoundFont, mid});
    ASSERT_EQ(run.status, 0) << run.output;

    // The shared folder's model is the installation's file.
    char shared[260];
    ASSERT_TRUE(LComponentGetSharedResourceFolder(shared));
    ASSERT_EQ(symlink(kShippedFolder.c_str(), (std::string(shared) + "/mltranscriber").c_str()), 0);

    bool interactive = false;
    LGenSourceOpenInterfaceGUI open(&interactive, nullptr);
    LSoundSource source;
    ASSERT_EQ(ProcessGenSourceOpenSource(source, wav.c_str(), open, false, ""), LProcessResultDone);
    LSPConvertSourceRateChannels(16000, 1, source);
    MVMTMLTranscriber t;
    // The window's default threshold.
    t.SetNewThreshold(0.6);
    t.Init(source);
    ASSERT_GT(t.frameCount, 200u);
    LProcessInterfaceVoid quiet;
    ASSERT_EQ(t.LoadNetworkFile(quiet), LProcessResultDone);
    ASSERT_TRUE(t.Start(4));
    LProcessInterfaceVoid wait;
    ASSERT_EQ(wait.ProcessWaitSignal(t.GetFinishedSignal(), 1200000), 0);
    ASSERT_EQ(t.progress.load(), 100);

    // The keys sounding at each frame's window centre against the keys
    // found; the last frame is never evaluated.
    uint64_t found = 0, sounding = 0, both = 0;
    for (uint64_t f = 0; f + 1 < t.frameCount; ++f) {
        const double centre = static_cast<double>(t.GetFramePosition(f) + t.fftSize / 2) / 16000.0;
        bool truth[kMVMTMLKeys] = {};
        for (const Note& n : kNotes)
            if (n.start <= centre && centre < n.end)
                truth[n.key - 21] = true;
        bool on[kMVMTMLKeys] = {};
        for (int32_t i = 0; i < t.results[f].peakCount; ++i)
            on[t.results[f].peakBins[i]] = true;
        for (int k = 0; k < kMVMTMLKeys; ++k) {
            found += on[k];
            sounding += truth[k];
            both += on[k] && truth[k];
        }
    }
    ASSERT_GT(sounding, 0u);
    const double f1 = 2.0 * static_cast<double>(both) / static_cast<double>(found + sounding);
    EXPECT_GE(f1, 0.75) << both << " of " << found << " keys found are among " << sounding << " sounding";
}

} // namespace
