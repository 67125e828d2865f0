// The model the installation brings: loaded the way the transcriber loads
// it, it finds the keys of a short piano render made here by the
// synthesizer's command line, so a broken or badly trained model file
// fails; and a stereo recording, which the window sums to mono, gives the
// keys of its mono mean.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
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

// The synthesizer's render of notes at a rate (16-bit, stereo).
void Render(const testsupport::ScratchFolder& folder, const char* name, const std::vector<Note>& notes,
            const char* rate)
{
    const std::string mid = folder / (std::string(name) + ".mid").c_str();
    std::ofstream(mid, std::ios::binary) << MidiFile(notes);
    const testsupport::ProgramRun run = testsupport::RunProgram({"fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g",
                                                                 "0.5", "-r", rate, "-F", folder / name, kSoundFont, mid});
    ASSERT_EQ(run.status, 0) << run.output;
}

// The shared folder's model is the installation's file.
void UseShippedModel()
{
    char shared[260];
    ASSERT_TRUE(LComponentGetSharedResourceFolder(shared));
    const std::string link = std::string(shared) + "/mltranscriber";
    if (access(link.c_str(), F_OK) != 0)
        ASSERT_EQ(symlink(kShippedFolder.c_str(), link.c_str()), 0);
}

// The transcriber over a recording converted as the window converts it,
// at the window's default threshold.
void Transcribe(const std::string& path, MVMTMLTranscriber& t)
{
    bool interactive = false;
    LGenSourceOpenInterfaceGUI open(&interactive, nullptr);
    LSoundSource source;
    ASSERT_EQ(ProcessGenSourceOpenSource(source, path.c_str(), open, false, ""), LProcessResultDone);
    LSPConvertSourceRateChannels(16000, 1, source);
    t.SetNewThreshold(kMVMTMLDefaultThresholdPerMille / 1000.0);
    t.Init(source);
    ASSERT_GT(t.frameCount, 200u);
    LProcessInterfaceVoid quiet;
    ASSERT_EQ(t.LoadNetworkFile(quiet), LProcessResultDone);
    ASSERT_TRUE(t.Start(4));
    LProcessInterfaceVoid wait;
    ASSERT_EQ(wait.ProcessWaitSignal(t.GetFinishedSignal(), 1200000), 0);
    ASSERT_EQ(t.progress.load(), 100);
}

// A canonical 16-bit WAV file: its channels and interleaved samples.
struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;
};

Pcm ReadPcm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Pcm pcm;
    auto word = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        return v;
    };
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = word(at + 4, 4);
        if (id == "fmt ") {
            pcm.channels = static_cast<int>(word(at + 10, 2));
            pcm.rate = static_cast<int>(word(at + 12, 4));
        } else if (id == "data") {
            pcm.samples.resize(std::min(size, bytes.size() - at - 8) / 2);
            std::memcpy(pcm.samples.data(), bytes.data() + at + 8, pcm.samples.size() * 2);
        }
        at += 8 + size + (size & 1);
    }
    return pcm;
}

void WritePcm(const std::string& path, const Pcm& pcm)
{
    auto put = [](std::string& out, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const uint32_t data = static_cast<uint32_t>(pcm.samples.size() * 2);
    std::string out = "RIFF";
    put(out, 36 + data, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, static_cast<uint32_t>(pcm.channels), 2);
    put(out, static_cast<uint32_t>(pcm.rate), 4);
    put(out, static_cast<uint32_t>(pcm.rate * pcm.channels * 2), 4);
    put(out, static_cast<uint32_t>(pcm.channels * 2), 2);
    put(out, 16, 2);
    out += "data";
    put(out, data, 4);
    out.append(reinterpret_cast<const char*>(pcm.samples.data()), data);
    std::ofstream(path, std::ios::binary) << out;
}

TEST(MVMTMLTranscriberModel, TheShippedModelFindsTheKeysOfAPianoRender)
{
    if (!Have("fluidsynth") || access(kSoundFont, R_OK) != 0)
        GTEST_SKIP() << "fluidsynth and its General MIDI SoundFont are needed (tools/install-deps.sh test)";
    ASSERT_EQ(access((kShippedFolder + "/mltranscriber.sdf").c_str(), R_OK), 0) << "the build did not install it";
    testsupport::ScratchFolder folder("ml-model-");
    ASSERT_NO_FATAL_FAILURE(Render(folder, "song.wav", kNotes, "16000"));
    ASSERT_NO_FATAL_FAILURE(UseShippedModel());
    MVMTMLTranscriber t;
    ASSERT_NO_FATAL_FAILURE(Transcribe(folder / "song.wav", t));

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

// The window sums a stereo recording's channels, so it reaches the network
// twice as loud as its mono mean; the keys must not change. Left and right
// play different notes, so a mix that lost a channel would lose keys.
TEST(MVMTMLTranscriberModel, AStereoRecordingAndItsMonoMeanGiveTheSameKeys)
{
    if (!Have("fluidsynth") || access(kSoundFont, R_OK) != 0)
        GTEST_SKIP() << "fluidsynth and its General MIDI SoundFont are needed (tools/install-deps.sh test)";
    testsupport::ScratchFolder folder("ml-stereo-");
    const std::vector<Note> low = {{0.10, 1.40, 48}, {0.10, 1.40, 55}, {1.60, 2.60, 41}};
    const std::vector<Note> high = {{0.20, 0.90, 76}, {1.00, 1.80, 79}, {1.90, 2.60, 84}};
    ASSERT_NO_FATAL_FAILURE(Render(folder, "low.wav", low, "44100"));
    ASSERT_NO_FATAL_FAILURE(Render(folder, "high.wav", high, "44100"));
    const Pcm left = ReadPcm(folder / "low.wav"), right = ReadPcm(folder / "high.wav");
    ASSERT_EQ(left.channels, 2);
    ASSERT_EQ(right.channels, 2);
    Pcm stereo{2, 44100, {}}, mono{1, 44100, {}};
    const size_t frames = std::min(left.samples.size(), right.samples.size()) / 2;
    for (size_t i = 0; i < frames; ++i) {
        const int l = left.samples[2 * i];
        // An even sum, so the mean is exact.
        const int r = right.samples[2 * i + 1] - ((l + right.samples[2 * i + 1]) & 1);
        stereo.samples.push_back(static_cast<int16_t>(l));
        stereo.samples.push_back(static_cast<int16_t>(r));
        mono.samples.push_back(static_cast<int16_t>((l + r) / 2));
    }
    WritePcm(folder / "stereo.wav", stereo);
    WritePcm(folder / "mono.wav", mono);
    ASSERT_NO_FATAL_FAILURE(UseShippedModel());
    MVMTMLTranscriber fromStereo, fromMono;
    ASSERT_NO_FATAL_FAILURE(Transcribe(folder / "stereo.wav", fromStereo));
    ASSERT_NO_FATAL_FAILURE(Transcribe(folder / "mono.wav", fromMono));
    ASSERT_EQ(fromStereo.frameCount, fromMono.frameCount);
    // Twice the level doubles every logit of a network without biases, so a
    // key may change only where the network is undecided: between 0.5 and
    // the threshold on the quieter file.
    bool seen[kMVMTMLKeys] = {};
    uint64_t on = 0, differing = 0;
    for (uint64_t f = 0; f + 1 < fromStereo.frameCount; ++f) {
        const MVMTTFFTBuffer &a = fromStereo.results[f], &b = fromMono.results[f];
        bool inA[kMVMTMLKeys] = {}, inB[kMVMTMLKeys] = {};
        for (int32_t i = 0; i < a.peakCount; ++i)
            seen[a.peakBins[i]] = inA[a.peakBins[i]] = true;
        for (int32_t i = 0; i < b.peakCount; ++i)
            inB[b.peakBins[i]] = true;
        for (int k = 0; k < kMVMTMLKeys; ++k) {
            on += inA[k];
            if (inA[k] == inB[k])
                continue;
            ++differing;
            const double quiet = fromMono.GetOutput(f, k);
            EXPECT_TRUE(quiet >= 0.5 && quiet < kMVMTMLDefaultThresholdPerMille / 1000.0)
                << "frame " << f << ", key " << k << ": " << fromStereo.GetOutput(f, k) << " from stereo, " << quiet
                << " from mono";
        }
    }
    ASSERT_GT(on, 0u);
    EXPECT_LT(differing, on / 20) << "keys of frames that differ";
    // Both channels' notes are found (keys from A0).
    for (const std::vector<Note>* notes : {&low, &high})
        for (const Note& n : *notes)
            EXPECT_TRUE(seen[n.key - 21]) << "MIDI key " << n.key;
}

} // namespace
