// Reading generated MusicXML scores of two shapes (written once at start-up
// by tools/gen-musicxml into a temporary folder): 10 parts x 1,000 bars
// (about 10 MB, 64,000 notes) and 1,000 parts x 10 bars (a file as large,
// spread over many parts: what grows with the number of parts shows here).
// Each benchmark takes the shape as its arguments (parts, bars):
//   - MusicXMLBenchParse: the XML reader's whole tree (LXMLDocument::
//     LoadFromFile, then freeing the tree), the first step of the import;
//   - MusicXMLBenchXmllintStream: `xmllint --stream --noout` of the same
//     file as a separate process, start-up included: a streaming pass that
//     builds no tree, the floor a reader of this file can be held to.
//   - MusicXMLBenchImport: the whole import into a score, laid out, with
//     every pass.
// Goals: the tree within 2x of the streaming pass; the import within 3x of
// the tree, for both shapes.
// The bytes/s counter gives the file's size over the time.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/support/BenchProgram.h"
#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVScore.h"
#include "library/core/LProcess.h"
#include "library/core/LXML.h"
#include "tests/support/LoadedGlyphs.h"

namespace {

// One generated score, written on first use and removed at exit.
class MusicXMLBenchFile {
public:
    MusicXMLBenchFile(int parts, int bars)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/musicxml-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        folder = pattern;
        const std::string file = folder + "/generated.musicxml";
        const int status = bench::RunQuietly({"python3", DUVEZIZ_SOURCE_DIR "/tools/gen-musicxml/gen_musicxml.py",
                                             "--bars", std::to_string(bars), "--staves", std::to_string(parts), "-o",
                                             file});
        struct stat info;
        if (status == 0 && stat(file.c_str(), &info) == 0 && info.st_size > 0) {
            path = file;
            bytes = info.st_size;
        }
    }
    MusicXMLBenchFile(const MusicXMLBenchFile&) = delete;
    MusicXMLBenchFile& operator=(const MusicXMLBenchFile&) = delete;
    ~MusicXMLBenchFile()
    {
        if (!path.empty())
            unlink(path.c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
    }

    std::string folder;
    std::string path;
    int64_t bytes = 0;
};

// The score of the benchmark's shape (arguments 0 and 1: parts, bars).
const MusicXMLBenchFile& MusicXMLBenchScore(const benchmark::State& state)
{
    static std::map<std::pair<int, int>, std::unique_ptr<MusicXMLBenchFile>> files;
    const std::pair<int, int> shape(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::unique_ptr<MusicXMLBenchFile>& file = files[shape];
    if (!file)
        file = std::make_unique<MusicXMLBenchFile>(shape.first, shape.second);
    return *file;
}

void MusicXMLBenchShapes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"parts", "bars"})->Args({10, 1000})->Args({1000, 10});
}

void MusicXMLBenchParse(benchmark::State& state)
{
    const MusicXMLBenchFile& file = MusicXMLBenchScore(state);
    if (file.path.empty()) {
        state.SkipWithError("the generator (python3 tools/gen-musicxml/gen_musicxml.py) wrote no file");
        return;
    }
    LProcessInterfaceVoid process;
    char error[260];
    for (auto _ : state) {
        LXMLDocument document;
        if (document.LoadFromFile(process, file.path.c_str(), error) != LProcessResultDone) {
            state.SkipWithError(error);
            break;
        }
        benchmark::DoNotOptimize(document.children.GetCount());
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(MusicXMLBenchParse)->Apply(MusicXMLBenchShapes)->Unit(benchmark::kMillisecond)->UseRealTime();

void MusicXMLBenchXmllintStream(benchmark::State& state)
{
    const MusicXMLBenchFile& file = MusicXMLBenchScore(state);
    if (file.path.empty()) {
        state.SkipWithError("the generator (python3 tools/gen-musicxml/gen_musicxml.py) wrote no file");
        return;
    }
    for (auto _ : state) {
        if (bench::RunQuietly({"xmllint", "--stream", "--noout", file.path}) != 0) {
            state.SkipWithError("xmllint --stream failed (Debian package libxml2-utils)");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
// The time is the child's, waited for on this thread: real time, as for
// the parse.
BENCHMARK(MusicXMLBenchXmllintStream)->Apply(MusicXMLBenchShapes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole import of the same file: the parse, the readers, the layout
// and every pass, into a fresh score each time.
void MusicXMLBenchImport(benchmark::State& state)
{
    const MusicXMLBenchFile& file = MusicXMLBenchScore(state);
    if (file.path.empty()) {
        state.SkipWithError("the generator (python3 tools/gen-musicxml/gen_musicxml.py) wrote no file");
        return;
    }
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    LProcessInterfaceVoid process;
    for (auto _ : state) {
        MVScore score;
        MVMusicXMLToScore importer(file.path.c_str(), score);
        if (importer.ProcessScore(&process) != LProcessResultDone) {
            state.SkipWithError(importer.GetErrorText());
            break;
        }
        benchmark::DoNotOptimize(score.barCount);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(MusicXMLBenchImport)->Apply(MusicXMLBenchShapes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
