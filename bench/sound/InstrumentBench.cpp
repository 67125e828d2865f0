// The instrument source's speed: a 3-minute MIDI file of 64 simultaneous
// notes (four channels of sixteen, struck again on every beat) rendered to a
// 16-bit WAV file through the instrument source and the copy job, beside
// `fluidsynth -F` rendering the same file with the same SoundFont in the
// same run. Goal: within 1.1x of the command line. The counter "ratio" is
// our time over the command line's.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/midi/LMidiFile.h"
#include "library/sound/LAudioUnitSources.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundJoin.h"
#include "mac/devices/LMidiPlayer.h"

namespace {

// Sets both the length of the written track (kSeconds * 2 = 360 beats) and the numerator of the
// x_realtime counters, so the two stay in step.
constexpr int kSeconds = 180;
// The track carries no tempo event, so the MIDI default of 500,000 microseconds a quarter gives
// the 120 beats a minute that Dir() counts on.
constexpr int kDivision = 480; // ticks a quarter; 120 beats a minute

std::string gDir;
// Seconds of the last command line run, left by BM_FluidsynthCommandLine for the ratio in
// BM_InstrumentSourceToWav; 0 means it has not run.
double gCommandLine = 0;

// Appends a MIDI variable-length quantity: seven bits a byte, highest group first, with the top
// bit set on each byte but the last. 480 splits into 0x60 and 3 and goes out as 0x83 0x60. The
// four-byte scratch array limits value to 28 bits.
void PutVariable(std::vector<unsigned char>& out, uint32_t value)
{
    unsigned char bytes[4];
    int n = 0;
    // The test comes last so that a zero delta still yields its one byte, 0x00.
    do {
        bytes[n++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n--)
        out.push_back(static_cast<unsigned char>(bytes[n] | (n ? 0x80 : 0)));
}

// Writes notes.mid on the first call and returns the same folder afterwards, so both benchmarks
// render identical input.
const std::string& Dir()
{
    if (!gDir.empty())
        return gDir;
    char pattern[] = "/tmp/instrbenchXXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    gDir = pattern;
    std::vector<unsigned char> track;
    const unsigned char programs[4] = {0, 48, 16, 61};
    for (int channel = 0; channel < 4; ++channel) {
        PutVariable(track, 0);
        track.push_back(static_cast<unsigned char>(0xC0 | channel));
        track.push_back(programs[channel]);
    }
    const int beats = kSeconds * 2;
    // Runs one pass beyond the last struck beat: pass 360 only ends the notes of beat 359 and then
    // leaves the loop.
    for (int beat = 0; beat <= beats; ++beat) {
        for (int channel = 0; channel < 4; ++channel) {
            for (int k = 0; k < 16; ++k) {
                // Keys run from 36 to 36 + 12 + 45 = 93, inside MIDI's 0 to 127, and the sixteen
                // of one channel are three semitones apart, so none repeats there.
                const int key = 36 + channel * 4 + k * 3;
                if (beat > 0) { // the last beat's notes end
                    PutVariable(track, 0);
                    track.push_back(static_cast<unsigned char>(0x80 | channel));
                    track.push_back(static_cast<unsigned char>(key));
                    track.push_back(64);
                }
            }
        }
        if (beat == beats)
            break;
        for (int channel = 0; channel < 4; ++channel) {
            for (int k = 0; k < 16; ++k) {
                PutVariable(track, 0);
                track.push_back(static_cast<unsigned char>(0x90 | channel));
                track.push_back(static_cast<unsigned char>(36 + channel * 4 + k * 3));
                // Velocities cycle through 60 to 99 and never reach 0, which MIDI would take as a
                // note off.
                track.push_back(static_cast<unsigned char>(60 + (beat + k) % 40));
            }
        }
        // The next beat, as a delta on a no-op controller event.
        PutVariable(track, kDivision);
        track.push_back(0xB0);
        track.push_back(0x66); // an undefined controller: changes nothing
        track.push_back(0);
    }
    const unsigned char end[] = {0x00, 0xFF, 0x2F, 0x00};
    track.insert(track.end(), end, end + 4);
    // Format 0 with one track; numbers are big-endian, so the division 480 is stored as 0x01 0xE0.
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, kDivision >> 8, kDivision & 0xFF,
                                       'M', 'T', 'r', 'k'};
    const uint32_t size = static_cast<uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<unsigned char>(size >> shift));
    file.insert(file.end(), track.begin(), track.end());
    FILE* out = std::fopen((gDir + "/notes.mid").c_str(), "wb");
    // fclose is checked too, since buffered bytes may fail to reach the disk only then.
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0)
        std::abort();
    std::atexit([] { std::system(("rm -rf " + gDir).c_str()); });
    return gDir;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FluidsynthCommandLine(benchmark::State& state)
{
    const std::string dir = Dir();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("fluidsynth", "fluidsynth", "-ni", "-q", "-g", "0.5", "-R", "0", "-C", "0", "-r", "44100", "-F",
                   (dir + "/cli.wav").c_str(), kMidiDefaultSoundFont, (dir + "/notes.mid").c_str(), nullptr);
            // If exec fails the child must end here: returning would run the benchmarks a second
            // time, and a plain exit would run the inherited handler that deletes the folder.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        gCommandLine = Seconds(start);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("fluidsynth failed");
        state.SetIterationTime(gCommandLine);
    }
    state.counters["x_realtime"] = kSeconds / gCommandLine;
}

// The MIDI file is parsed before the clock starts; building the source, opening the sink,
// rendering and closing are all timed.
void BM_InstrumentSourceToWav(benchmark::State& state)
{
    const std::string dir = Dir();
    LMidiFile file;
    if (!file.Load((dir + "/notes.mid").c_str())) {
        state.SkipWithError("cannot read the MIDI file");
        return;
    }
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LSoundSource source(new LSRCAudioUnitPluginInstrument(file, 0, nullptr, 44100, 2, true, false, false));
        LSoundSink sink = LWaveFile::OpenSinkPCM((dir + "/ours.wav").c_str(), 44100, 2, 16);
        LProcessInterfaceVoid process;
        LPRSourceToSink job("Rendering", source, sink);
        if (!source->IsOK() || Process(process, job) != LProcessResultDone)
            state.SkipWithError("render failed");
        // Closed before the clock is read, so that finishing the file counts as part of the
        // render.
        sink.Close();
        ours = Seconds(start);
        state.SetIterationTime(ours);
    }
    state.counters["x_realtime"] = kSeconds / ours;
    if (gCommandLine > 0)
        state.counters["ratio"] = ours / gCommandLine;
}

} // namespace

// Registered first because benchmarks run in registration order by default, and the next one needs
// gCommandLine for its ratio.
BENCHMARK(BM_FluidsynthCommandLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_InstrumentSourceToWav)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
