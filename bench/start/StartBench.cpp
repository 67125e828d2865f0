// Start-up: from the launch of the program to its first window mapped on
// the X server, with a fresh HOME each time, beside a bare GTK window
// started alike (GTK's own floor):
//   - StartBenchLauncher: build/<cfg>/launcher/Duveziz, no file, to the
//     main window;
//   - StartBenchBareGtkWindow: bench/start/BareGtkWindow.cpp.
// The program quits by SIGTERM after each launch, outside the time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/AppLaunch.h"

namespace {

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

void TimeToFirstMap(benchmark::State& state, const std::vector<std::string>& args)
{
    if (access(args[0].c_str(), X_OK) != 0) {
        state.SkipWithError(("not built: " + args[0]).c_str());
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
        if (!launch.Start(args, server.DisplayName())) {
            state.SkipWithError("the program did not start");
            break;
        }
        if (!server.WaitForMap(60000)) {
            state.SkipWithError(("no window within a minute: " + launch.Log()).c_str());
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        launch.Quit();
    }
}

void StartBenchLauncher(benchmark::State& state) { TimeToFirstMap(state, {DUVEZIZ_LAUNCHER}); }
void StartBenchBareGtkWindow(benchmark::State& state) { TimeToFirstMap(state, {DUVEZIZ_BARE_GTK_WINDOW}); }

BENCHMARK(StartBenchLauncher)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(StartBenchBareGtkWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
