// Converting the generated 1,000-bar, 10-stave MusicXML score into its MIDI
// song (goal: under 50 ms), beside the standard MIDI file write of that
// song and the second reader (mscore3) exporting the same file to MIDI.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/playback/MVScoreToMidi.h"
#include "bench/support/BenchProgram.h"
#include "library/midi/LMidiFile.h"

namespace {

struct PlaybackBenchData {
    std::string folder;
    std::string musicxml;
    std::unique_ptr<MVScore> score;

    PlaybackBenchData()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/playback-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        folder = pattern;
        musicxml = folder + "/generated.musicxml";
        if (bench::RunQuietly({"python3", DUVEZIZ_SOURCE_DIR "/tools/gen-musicxml/gen_musicxml.py", "--bars", "1000",
                               "--staves", "10", "-o", musicxml}) != 0)
            return;
        score = std::make_unique<MVScore>();
        LProcessInterfaceVoid process;
        MVMusicXMLToScore importer(musicxml.c_str(), *score);
        if (importer.ProcessScore(&process) != LProcessResultDone)
            score.reset();
    }
    ~PlaybackBenchData()
    {
        unlink((folder + "/out.mid").c_str());
        unlink((folder + "/ref.mid").c_str());
        unlink(musicxml.c_str());
        rmdir(folder.c_str());
    }
};

PlaybackBenchData& Data()
{
    static PlaybackBenchData data;
    return data;
}

void BM_ScoreToMidi(benchmark::State& state)
{
    PlaybackBenchData& data = Data();
    if (!data.score) {
        state.SkipWithError("the generated score did not import");
        return;
    }
    uint64_t records = 0;
    for (auto _ : state) {
        LMidiSong song;
        LArray<MVMidiEventData> array;
        MVScoreToMidi convert(song, *data.score, array, false);
        LProcessInterfaceVoid quiet;
        if (convert.Process(quiet) != LProcessResultDone) {
            state.SkipWithError("the conversion failed");
            return;
        }
        records = convert.RecordCount();
        benchmark::DoNotOptimize(song.GetNumTracks());
    }
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ScoreToMidi)->Unit(benchmark::kMillisecond);

void BM_SongSaveSMF(benchmark::State& state)
{
    PlaybackBenchData& data = Data();
    if (!data.score) {
        state.SkipWithError("the generated score did not import");
        return;
    }
    LMidiFile file;
    file.SetNumTracks(0);
    LArray<MVMidiEventData> array;
    MVScoreToMidi convert(file, *data.score, array, false);
    LProcessInterfaceVoid quiet;
    if (convert.Process(quiet) != LProcessResultDone) {
        state.SkipWithError("the conversion failed");
        return;
    }
    const std::string out = data.folder + "/out.mid";
    for (auto _ : state)
        if (!file.Save(out.c_str()))
            state.SkipWithError("the file was not written");
}
BENCHMARK(BM_SongSaveSMF)->Unit(benchmark::kMillisecond);

// The second reader's whole run: start-up, reading and export.
void BM_SecondReaderExport(benchmark::State& state)
{
    PlaybackBenchData& data = Data();
    if (data.musicxml.empty()) {
        state.SkipWithError("no generated file");
        return;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string out = data.folder + "/ref.mid";
    for (auto _ : state)
        if (bench::RunQuietly({"mscore3", "-o", out, data.musicxml}) != 0) {
            state.SkipWithError("mscore3 is missing or failed");
            return;
        }
}
BENCHMARK(BM_SecondReaderExport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
