// Loading a generated standard MIDI file of 5,000,000 channel events (16
// tracks and a conductor track of tempo changes, running status; about
// 17 MB, written once at start-up by tools/gen-midi into a temporary
// folder):
//   - MidiBenchLoad: LMidiFile::Load of the file into a song;
//   - MidiBenchMidoLoad: python3-mido reading the same file in a separate
//     process, start-up included (one iteration: it takes a while);
//   - MidiBenchSave: the loaded song saved again, replacing its file.
// Goal: the load at least 10x as fast as mido's. The items/s counter
// gives events per second.
//   - MidiBenchImportClean: a clean 2 KB file imported into a score;
//   - MidiBenchImportMutants: 300 byte-mutated copies of it imported one
//     after another (tests/support/MVMidiMutants.h, the test's own); the
//     counter "slowest_ms" is the slowest import (each at its best of 3
//     runs, as "clean_ms" is the clean file's best of 5);
//     "slowest_first_ms" the slowest first run; "clean_long_ms" the clean
//     song with one more note in the slowest one's last bar, as long in
//     bars. Goal: the slowest within 1.5x of that clean song as long.
//     Against the 15-bar clean file it is 18-45x: a far delta makes a song
//     of 1,300-2,800 bars, and the profile is the import building and
//     laying out those bars (the reader is under 1%); per bar the damaged
//     files cost 0.9x the clean long song's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/BenchProgram.h"
#include "library/midi/LMidiFile.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVMidiMutants.h"

namespace {

constexpr int64_t kMidiBenchEvents = 5000000;

const char* MidiBenchPython() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

class MidiBenchFile {
public:
    MidiBenchFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/midi-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        folder = pattern;
        const std::string file = folder + "/generated.mid";
        if (bench::RunQuietly({MidiBenchPython(), DUVEZIZ_SOURCE_DIR "/tools/gen-midi/gen_midi.py", "--events",
                          std::to_string(kMidiBenchEvents), "--tracks", "16", "--seed", "1", "-o", file}) == 0)
            path = file;
        saved = folder + "/saved.mid";
    }
    ~MidiBenchFile()
    {
        if (!path.empty())
            unlink(path.c_str());
        unlink(saved.c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
    }

    std::string folder;
    std::string path;
    std::string saved;
};

const MidiBenchFile& MidiBenchSong()
{
    static const MidiBenchFile file;
    return file;
}

int64_t MidiBenchCount(const LMidiSong& song)
{
    int64_t n = 0;
    for (uint64_t t = 0; t < song.GetNumTracks(); ++t)
        n += static_cast<int64_t>(song.GetTrack(static_cast<int>(t))->count);
    return n;
}

void MidiBenchLoad(benchmark::State& state)
{
    const MidiBenchFile& file = MidiBenchSong();
    if (file.path.empty()) {
        state.SkipWithError("the generator (python3 tools/gen-midi/gen_midi.py) wrote no file");
        return;
    }
    for (auto _ : state) {
        LMidiFile song;
        if (!song.Load(file.path.c_str()) || MidiBenchCount(song) != kMidiBenchEvents) {
            state.SkipWithError("the generated file did not load whole");
            break;
        }
        benchmark::DoNotOptimize(song.GetNumTracks());
    }
    state.SetItemsProcessed(state.iterations() * kMidiBenchEvents);
}
BENCHMARK(MidiBenchLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void MidiBenchMidoLoad(benchmark::State& state)
{
    const MidiBenchFile& file = MidiBenchSong();
    if (file.path.empty()) {
        state.SkipWithError("the generator (python3 tools/gen-midi/gen_midi.py) wrote no file");
        return;
    }
    for (auto _ : state) {
        if (bench::RunQuietly({MidiBenchPython(), "-c", "import sys, mido; mido.MidiFile(sys.argv[1])", file.path}) != 0) {
            state.SkipWithError("mido could not load the file (Debian package python3-mido)");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMidiBenchEvents);
}
BENCHMARK(MidiBenchMidoLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void MidiBenchSave(benchmark::State& state)
{
    const MidiBenchFile& file = MidiBenchSong();
    LMidiFile song;
    if (file.path.empty() || !song.Load(file.path.c_str())) {
        state.SkipWithError("the generated file did not load");
        return;
    }
    for (auto _ : state) {
        if (!song.Save(file.saved.c_str())) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMidiBenchEvents);
}
BENCHMARK(MidiBenchSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs of each import; the best counts.
constexpr int kMidiBenchImportRuns = 5;
constexpr int kMidiBenchMutantRuns = 3;

double MidiBenchImportMs(const std::string& bytes)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(mvtest::ImportMidiBytes(bytes).bars);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void MidiBenchImportClean(benchmark::State& state)
{
    const std::string source = mvtest::MidiMutantSource();
    if (!mvtest::LoadGlyphs() || source.empty()) {
        state.SkipWithError("no glyphs or no source file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(mvtest::ImportMidiBytes(source).bars);
}
BENCHMARK(MidiBenchImportClean)->Unit(benchmark::kMillisecond)->UseRealTime();

void MidiBenchImportMutants(benchmark::State& state)
{
    const std::string source = mvtest::MidiMutantSource();
    if (!mvtest::LoadGlyphs() || source.empty()) {
        state.SkipWithError("no glyphs or no source file");
        return;
    }
    const std::vector<std::string> mutants = mvtest::MidiMutants(source, 300);
    double clean = 1e300;
    for (int i = 0; i < kMidiBenchImportRuns; ++i)
        clean = std::min(clean, MidiBenchImportMs(source));
    double slowest = 0;
    double slowestFirst = 0;
    size_t which = 0;
    for (auto _ : state)
        for (size_t m = 0; m < mutants.size(); ++m) {
            // Timed as the clean file is, at its best of a few runs: the
            // first import of a long one also pays for the memory the
            // process takes from the system for the first time.
            const double first = MidiBenchImportMs(mutants[m]);
            double ms = first;
            for (int i = 1; i < kMidiBenchMutantRuns; ++i)
                ms = std::min(ms, MidiBenchImportMs(mutants[m]));
            slowestFirst = std::max(slowestFirst, first);
            if (ms > slowest) {
                slowest = ms;
                which = m;
            }
        }
    // The same song made as long as the slowest damaged one, clean: the
    // floor of an import that builds that many bars.
    const uint32_t bars = mvtest::ImportMidiBytes(mutants[which]).bars;
    const std::string longSource = mvtest::MidiMutantSource(bars > 0 ? bars - 1 : 0);
    double cleanLong = 1e300;
    for (int i = 0; i < kMidiBenchImportRuns; ++i)
        cleanLong = std::min(cleanLong, MidiBenchImportMs(longSource));
    state.counters["slowest_ms"] = slowest;
    state.counters["slowest_first_ms"] = slowestFirst;
    state.counters["slowest_mutant"] = static_cast<double>(which);
    state.counters["slowest_bars"] = bars;
    state.counters["clean_ms"] = clean;
    state.counters["slowest_x_clean"] = clean > 0 ? slowest / clean : 0;
    state.counters["clean_long_bars"] = mvtest::ImportMidiBytes(longSource).bars;
    state.counters["clean_long_ms"] = cleanLong;
    state.counters["slowest_x_clean_long"] = cleanLong > 0 ? slowest / cleanLong : 0;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mutants.size()));
}
BENCHMARK(MidiBenchImportMutants)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
