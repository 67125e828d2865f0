// The generated 10 parts x 1,000 bars MusicXML file (tools/gen-musicxml,
// written once into a temporary folder) to a PDF document, as a user gets
// it from the command line: render-score FILE --pdf OUT, from its start to
// its exit, in processor seconds of the program (best of the iterations),
// beside MuseScore 3 writing a PDF of the same file in the same run
// (`mscore3 -o x.pdf`, once):
//   - "cpu s": render-score's processor seconds; "no pdf cpu s": the same
//     program reading, laying out and drawing only the first page as a
//     PNG file (what the PDF adds is the difference);
//   - "mscore3 cpu s" (0 when mscore3 is missing or failed), "pages",
//     "KB/page";
//   - "before cpu s": an older build of render-score on the same file in
//     the same run when DUVEZIZ_BASELINE_RENDER_SCORE names one (0 without).
// Goal: under 1 s of processor time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/BenchProgram.h"
#include "tests/support/ToolPath.h"

namespace {

double ChildrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The processor seconds of a program run; -1 when it failed.
double CpuOf(const std::vector<std::string>& args)
{
    const double before = ChildrenCpuSeconds();
    if (bench::RunQuietly(args) != 0)
        return -1;
    return ChildrenCpuSeconds() - before;
}

struct MusicXMLPDFBenchFile {
    MusicXMLPDFBenchFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/musicxml-pdf-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        folder = pattern;
        const std::string file = folder + "/generated.musicxml";
        if (bench::RunQuietly({"python3", DUVEZIZ_SOURCE_DIR "/tools/gen-musicxml/gen_musicxml.py", "--bars", "1000",
                               "--staves", "10", "-o", file}) == 0)
            path = file;
    }
    ~MusicXMLPDFBenchFile()
    {
        if (!folder.empty())
            bench::RunQuietly({"rm", "-rf", folder});
    }
    std::string folder;
    std::string path;
};

void MusicXMLPDFBenchRenderScore(benchmark::State& state)
{
    static MusicXMLPDFBenchFile file;
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    if (file.path.empty() || tool.empty()) {
        state.SkipWithError("no generated file (python3 tools/gen-musicxml/gen_musicxml.py) or no render-score");
        return;
    }
    const std::string pdf = file.folder + "/score.pdf";
    double best = 1e9;
    for (auto _ : state) {
        const double cpu = CpuOf({tool, file.path, "--pdf", pdf});
        if (cpu < 0) {
            state.SkipWithError("render-score failed");
            return;
        }
        best = std::min(best, cpu);
    }
    struct stat info {};
    const double bytes = stat(pdf.c_str(), &info) == 0 ? double(info.st_size) : 0;
    const std::string info_path = file.folder + "/pages.txt";
    double pages = 0;
    if (bench::RunQuietly({"sh", "-c", "pdfinfo \"$0\" | sed -n 's/^Pages: *//p' > \"$1\"", pdf, info_path}) == 0) {
        if (FILE* in = std::fopen(info_path.c_str(), "r")) {
            if (std::fscanf(in, "%lf", &pages) != 1)
                pages = 0;
            std::fclose(in);
        }
    }
    const std::string pngs = file.folder + "/png";
    ::mkdir(pngs.c_str(), 0700);
    const double noPdf = CpuOf({tool, file.path, "--png", pngs, "--pages", "1"});
    const char* baseline = std::getenv("DUVEZIZ_BASELINE_RENDER_SCORE");
    const double before = baseline && *baseline ? CpuOf({baseline, file.path, "--pdf", file.folder + "/before.pdf"}) : 0;
    // MuseScore 3 without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const double peer = CpuOf({"mscore3", "-o", file.folder + "/mscore3.pdf", file.path});
    state.counters["cpu s"] = best;
    state.counters["no pdf cpu s"] = noPdf;
    state.counters["before cpu s"] = std::max(before, 0.0);
    state.counters["mscore3 cpu s"] = std::max(peer, 0.0);
    state.counters["pages"] = pages;
    state.counters["KB/page"] = pages > 0 ? bytes / 1024 / pages : 0;
}
BENCHMARK(MusicXMLPDFBenchRenderScore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
