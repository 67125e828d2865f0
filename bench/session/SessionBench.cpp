// The session file of 20 open scores: the real main window on the null
// backend, each score tied to a file of its own and with its auto-save
// path. Writing is SaveSession (the bytes made and the file replaced in
// one step); reading is the file read and its entries parsed, without
// opening the scores. 200 of each; median and p95 in milliseconds. Beside
// each write, in turn, the disk's own floor: the same number of bytes
// written to a new file in the same folder, synced, renamed over a file
// and the folder synced, as any durable replacement must.
//
// Goals: the write's p95 within 1 ms of the floor's p95 of the same run
// ("write_over_floor_p95_ms"; a replacement that survives a crash cannot
// be faster than the disk's sync, 5-20 ms p95 on a loaded machine), the
// read's p95 under 5 ms.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogSession.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr unsigned kSessionBenchScores = 20;
constexpr unsigned kSessionBenchRounds = 200;

using SessionBenchClock = std::chrono::steady_clock;

double SessionBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

struct SessionBenchSetup {
    testsupport::ScratchHome home{"SessionBench."};
    PManualClock clock;
    PRef<PBackend> backend;
    std::unique_ptr<PBackendInstallation> install;
    std::unique_ptr<PRunLoopInstallation> loopInstall;
    std::unique_ptr<MainDialog> main;

    bool Make(benchmark::State& state)
    {
        if (!home.Made() || !mvtest::LoadGlyphs()) {
            state.SkipWithError("no scratch home or no glyph paths");
            return false;
        }
        home.UseOwnXdgFolders();
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {{PRectMake(0, 0, 1920, 1080), PRectMake(0, 0, 1920, 1055), 1}};
        backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 1, &clock));
        install = std::make_unique<PBackendInstallation>(backend.Get());
        loopInstall = std::make_unique<PRunLoopInstallation>(backend->GetRunLoop());
        main = std::make_unique<MainDialog>();
        if (!main->MainWindowInit()) {
            state.SkipWithError("the main window did not open");
            return false;
        }
        while (MVScoreWindow* w = main->scoreWindowPanel.GetFirst())
            main->CloseScoreWindow(w);
        for (unsigned i = 0; i < kSessionBenchScores; ++i) {
            MVScoreWindow* w = main->NewScoreWindow();
            MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
            std::snprintf(w->GetScore()->szFilePath, sizeof w->GetScore()->szFilePath,
                          "%s/Scores of the week/Score number %02u with a longer name.mvd", home.Home().c_str(), i);
            main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), "Score");
            main->SetFocusedScore(w);
        }
        if (main->scoreWindowPanel.GetCount() != kSessionBenchScores) {
            state.SkipWithError("the scores are not open");
            return false;
        }
        return true;
    }
    ~SessionBenchSetup()
    {
        if (main) {
            while (MVScoreWindow* w = main->scoreWindowPanel.GetFirst())
                main->CloseScoreWindow(w);
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            main.reset();
        }
        loopInstall.reset();
        install.reset();
        backend.Reset();
        PApplication::Get().Reset();
    }
};

// The bare durable replacement of path by n bytes; false when a step failed.
bool SessionBenchBareReplace(const std::string& folder, const std::string& path, uint64_t n)
{
    const std::string temporary = path + ".new";
    const std::vector<char> bytes(n, 'x');
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && fsync(dir) == 0;
    if (dir >= 0)
        close(dir);
    return ok;
}

void SessionBenchWriteAndRead(benchmark::State& state)
{
    SessionBenchSetup setup;
    if (!setup.Make(state))
        return;
    char path[260];
    if (!MVSessionFilePath(path)) {
        state.SkipWithError("no session folder");
        return;
    }
    const std::string folder = std::string(path).substr(0, std::string(path).rfind('/'));
    const std::string floorPath = folder + "/floor.session";
    std::vector<double> writes, reads, floors;
    bool ok = true;
    uint64_t entries = 0, size = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < kSessionBenchRounds; ++i) {
            const SessionBenchClock::time_point t0 = SessionBenchClock::now();
            ok = setup.main->SaveSession() && ok;
            const SessionBenchClock::time_point t1 = SessionBenchClock::now();
            LSizedArray<unsigned char> bytes;
            MVSessionContents contents;
            ok = MVReadSmallFile(path, kMVSessionMaxBytes, bytes) &&
                 MVParseSession(bytes.Get(), bytes.GetSize(), contents) && ok;
            const SessionBenchClock::time_point t2 = SessionBenchClock::now();
            ok = SessionBenchBareReplace(folder, floorPath, bytes.GetSize()) && ok;
            const SessionBenchClock::time_point t3 = SessionBenchClock::now();
            floors.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
            writes.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            reads.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            entries = contents.entries.GetCount();
            size = bytes.GetSize();
        }
    }
    if (!ok || entries != kSessionBenchScores) {
        state.SkipWithError("the session was not written or read whole");
        return;
    }
    state.counters["entries"] = double(entries);
    state.counters["file_bytes"] = double(size);
    state.counters["write_p50_ms"] = SessionBenchPercentile(writes, 0.5);
    state.counters["write_p95_ms"] = SessionBenchPercentile(writes, 0.95);
    state.counters["floor_p50_ms"] = SessionBenchPercentile(floors, 0.5);
    state.counters["floor_p95_ms"] = SessionBenchPercentile(floors, 0.95);
    state.counters["write_over_floor_p95_ms"] =
        SessionBenchPercentile(writes, 0.95) - SessionBenchPercentile(floors, 0.95);
    state.counters["read_p50_ms"] = SessionBenchPercentile(reads, 0.5);
    state.counters["read_p95_ms"] = SessionBenchPercentile(reads, 0.95);
}

} // namespace

BENCHMARK(SessionBenchWriteAndRead)->Unit(benchmark::kMillisecond)->Iterations(1);
