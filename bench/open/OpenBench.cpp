// Opening a large score: from the launch of the program with the file to
// its first page shown (the screen polled until a stave shows), for the
// generated 1,000-bar, 10-stave score as a native file and as MusicXML,
// beside render-score reading the same file and drawing its first page
// into a PNG file (--pages 1): the same reading, layout and scene without
// the window. Each launch gets a fresh HOME; the program quits by SIGTERM
// after each, outside the time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

// The model's headers before Xlib's, whose macros (None, Status ...) they
// would meet otherwise.
#include "tests/support/EndToEndScores.h"
#include "bench/support/AppLaunch.h"
#include "bench/support/BenchProgram.h"

namespace {

// The scratch folder goes with the object at exit.
struct OpenBenchFiles {
    std::string folder;
    std::string native;
    std::string musicxml;
    ~OpenBenchFiles()
    {
        if (!folder.empty())
            bench::RunQuietly({"rm", "-rf", folder});
    }
};

const OpenBenchFiles& Files()
{
    static OpenBenchFiles files = [] {
        OpenBenchFiles f;
        char pattern[] = "/tmp/openbench.XXXXXX";
        if (!mkdtemp(pattern))
            return f;
        f.folder = pattern;
        if (mvtest::SaveGeneratedScore(f.folder + "/generated.mvd"))
            f.native = f.folder + "/generated.mvd";
        const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        if (bench::RunQuietly({python, DUVEZIZ_SOURCE_DIR "/tools/gen-musicxml/gen_musicxml.py", "--bars", "1000",
                               "--staves", "10", "-o", f.folder + "/generated.musicxml"}) == 0)
            f.musicxml = f.folder + "/generated.musicxml";
        return f;
    }();
    return files;
}

bench::AppLaunchServer& Server(std::string* failure)
{
    static std::string reason;
    static bench::AppLaunchServer server;
    static const bool started = [] {
        reason = server.Start();
        return reason.empty();
    }();
    (void)started;
    *failure = reason;
    return server;
}

void OpenInLauncher(benchmark::State& state, const std::string& file)
{
    if (file.empty()) {
        state.SkipWithError("the score file was not written");
        return;
    }
    if (access(DUVEZIZ_LAUNCHER, X_OK) != 0) {
        state.SkipWithError("the launcher is not built");
        return;
    }
    std::string failure;
    bench::AppLaunchServer& server = Server(&failure);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        bench::AppLaunch launch;
        server.Drain();
        const auto t0 = std::chrono::steady_clock::now();
        if (!launch.Start({DUVEZIZ_LAUNCHER, file}, server.DisplayName())) {
            state.SkipWithError("the launcher did not start");
            break;
        }
        if (!server.WaitForStave(300000)) {
            state.SkipWithError(("no page shown within five minutes: " + launch.Log()).c_str());
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        launch.Quit();
    }
}

void FirstPageInRenderScore(benchmark::State& state, const std::string& file)
{
    if (file.empty()) {
        state.SkipWithError("the score file was not written");
        return;
    }
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int status = bench::RunQuietly({DUVEZIZ_RENDER_SCORE, file, "--png", Files().folder, "--pages", "1"});
        const auto t1 = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("render-score failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}

void OpenBenchLauncherNative(benchmark::State& state) { OpenInLauncher(state, Files().native); }
void OpenBenchLauncherMusicXML(benchmark::State& state) { OpenInLauncher(state, Files().musicxml); }
void OpenBenchRenderScoreNative(benchmark::State& state) { FirstPageInRenderScore(state, Files().native); }
void OpenBenchRenderScoreMusicXML(benchmark::State& state) { FirstPageInRenderScore(state, Files().musicxml); }

BENCHMARK(OpenBenchLauncherNative)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenBenchRenderScoreNative)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenBenchLauncherMusicXML)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenBenchRenderScoreMusicXML)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
