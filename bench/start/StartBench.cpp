// Start-up: from the launch of the program to its main window on the X
// server, beside a bare GTK window started alike (GTK's own floor):
//   - StartBenchLauncher: build/<cfg>/launcher/Duveziz, no file, a fresh
//     HOME each time (a first run), to the main window mapped;
//   - StartBenchLauncherDrawn: the same to the window drawn: the menu bar,
//     the ribbon with its icons and the layout tree below it, seen as dark
//     pixels of the ribbon's right end (texts and icons);
//   - StartBenchLauncherSecondRun: to the window drawn in a HOME that one
//     earlier run (outside the time) has left, the settings kept: the
//     launch a user makes every day, the goal under a second;
//   - StartBenchBareGtkWindow: bench/start/BareGtkWindow.cpp to its window
//     mapped, and StartBenchBareGtkWindowDrawn to its background painted.
// The program quits by SIGTERM after each launch, outside the time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/AppLaunch.h"

namespace {

enum class Until { Mapped, Drawn };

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

// The ribbon's right end once drawn: mostly its light background, with
// texts and icons in dark pixels. A window not drawn yet is black, which
// counts as neither.
bool HasDarkPixels(const std::vector<unsigned long>& pixels)
{
    size_t dark = 0, light = 0;
    for (unsigned long p : pixels) {
        const unsigned long r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        if (p != 0 && r < 0x60 && g < 0x60 && b < 0x60)
            ++dark;
        else if (r > 0xc0 && g > 0xc0 && b > 0xc0)
            ++light;
    }
    return dark >= 40 && light * 2 >= pixels.size();
}

// A bare window has only its background: painted once not black.
bool IsPainted(const std::vector<unsigned long>& pixels)
{
    size_t painted = 0;
    for (unsigned long p : pixels)
        if (p != 0)
            ++painted;
    return !pixels.empty() && painted * 10 >= pixels.size() * 9;
}

// One launch to the window mapped or drawn; false (with the reason in
// the state) when it did not get there.
bool Launch(benchmark::State& state, bench::AppLaunchServer& server, bench::AppLaunch& launch,
            const bench::AppLaunch* earlier, const std::vector<std::string>& args, Until until, bool program,
            double* seconds)
{
    server.Drain();
    const auto t0 = std::chrono::steady_clock::now();
    const bool started = earlier ? launch.StartAgain(*earlier, args, server.DisplayName())
                                 : launch.Start(args, server.DisplayName());
    if (!started) {
        state.SkipWithError("the program did not start");
        return false;
    }
    Window window = 0;
    if (!server.WaitForMap(60000, &window)) {
        state.SkipWithError(("no window within a minute: " + launch.Log()).c_str());
        return false;
    }
    if (until == Until::Drawn &&
        !server.WaitForPixels(window, 200, 130, program ? HasDarkPixels : IsPainted, 60000)) {
        state.SkipWithError(("the window was not drawn within a minute: " + launch.Log()).c_str());
        return false;
    }
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return true;
}

void TimeToWindow(benchmark::State& state, const std::vector<std::string>& args, Until until, bool program,
                  bool secondRun)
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
    // The first run of the kept HOME, untimed.
    bench::AppLaunch first;
    if (secondRun) {
        double unused = 0;
        if (!Launch(state, server, first, nullptr, args, until, program, &unused))
            return;
        first.Quit();
    }
    for (auto _ : state) {
        bench::AppLaunch launch;
        double seconds = 0;
        if (!Launch(state, server, launch, secondRun ? &first : nullptr, args, until, program, &seconds))
            break;
        state.SetIterationTime(seconds);
        launch.Quit();
    }
}

void StartBenchLauncher(benchmark::State& state) { TimeToWindow(state, {DUVEZIZ_LAUNCHER}, Until::Mapped, true, false); }
void StartBenchLauncherDrawn(benchmark::State& state)
{
    TimeToWindow(state, {DUVEZIZ_LAUNCHER}, Until::Drawn, true, false);
}
void StartBenchLauncherSecondRun(benchmark::State& state)
{
    TimeToWindow(state, {DUVEZIZ_LAUNCHER}, Until::Drawn, true, true);
}
void StartBenchBareGtkWindow(benchmark::State& state)
{
    TimeToWindow(state, {DUVEZIZ_BARE_GTK_WINDOW}, Until::Mapped, false, false);
}
void StartBenchBareGtkWindowDrawn(benchmark::State& state)
{
    TimeToWindow(state, {DUVEZIZ_BARE_GTK_WINDOW}, Until::Drawn, false, false);
}

BENCHMARK(StartBenchLauncher)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(StartBenchLauncherDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(StartBenchLauncherSecondRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(StartBenchBareGtkWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(StartBenchBareGtkWindowDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
