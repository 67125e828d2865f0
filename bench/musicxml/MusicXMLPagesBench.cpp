// The pages of the generated 10 parts x 1,000 bars MusicXML score (written
// once by tools/gen-musicxml into a temporary folder; it gives no system
// or page breaks, so the page count is our spacing's alone) beside the
// pages of MuseScore 3 (`mscore3 -o x.pdf`, counted by pdfinfo):
//   - MusicXMLPagesBenchImport: the whole import, laid out; counters
//     "pages" (ours), "systems" (ours) and "mscore3_pages" (0 when mscore3
//     or pdfinfo is missing or failed).
// Goal: no more pages than MuseScore 3's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVScore.h"
#include "bench/support/BenchProgram.h"
#include "library/core/LProcess.h"
#include "tests/support/LoadedGlyphs.h"

extern char** environ;

namespace {

// Runs argv with its standard output into the file out; its exit status,
// or -1.
int RunInto(const std::vector<std::string>& args, const std::string& out)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The generated score and MuseScore 3's page count of it, made once.
struct MusicXMLPagesBenchFile {
    MusicXMLPagesBenchFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/musicxml-pages-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        folder = pattern;
        const std::string file = folder + "/generated.musicxml";
        if (bench::RunQuietly({"python3", DUVEZIZ_SOURCE_DIR "/tools/gen-musicxml/gen_musicxml.py", "--bars", "1000",
                               "--staves", "10", "-o", file}) != 0)
            return;
        path = file;
        // MuseScore 3 without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        const std::string pdf = folder + "/mscore3.pdf", info = folder + "/pdfinfo.txt";
        if (bench::RunQuietly({"mscore3", "-o", pdf, file}) == 0 && RunInto({"pdfinfo", pdf}, info) == 0) {
            std::ifstream in(info);
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("Pages:", 0) == 0)
                    peerPages = std::atoi(line.c_str() + 6);
        }
        for (const std::string& made : {pdf, info})
            unlink(made.c_str());
    }
    ~MusicXMLPagesBenchFile()
    {
        if (!path.empty())
            unlink(path.c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
    }

    std::string folder;
    std::string path;
    int peerPages = 0;
};

void MusicXMLPagesBenchImport(benchmark::State& state)
{
    static MusicXMLPagesBenchFile file;
    if (file.path.empty()) {
        state.SkipWithError("the generator (python3 tools/gen-musicxml/gen_musicxml.py) wrote no file");
        return;
    }
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    LProcessInterfaceVoid process;
    uint32_t pages = 0, systems = 0;
    for (auto _ : state) {
        MVScore score;
        MVMusicXMLToScore importer(file.path.c_str(), score);
        if (importer.ProcessScore(&process) != LProcessResultDone) {
            state.SkipWithError(importer.GetErrorText());
            break;
        }
        pages = score.pageCount;
        systems = score.systemCount;
    }
    state.counters["pages"] = pages;
    state.counters["systems"] = systems;
    state.counters["mscore3_pages"] = file.peerPages;
}
BENCHMARK(MusicXMLPagesBenchImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
