// Exporting a generated score of 1,000 bars and 10 staves from the main
// window (on the null backend, the progress windows included) beside
// render-score writing the same files in the same run:
//  - the whole score as one PDF through the Export command's PDF path;
//  - every page as a PNG file at 150 dpi through its image path, the
//    options dialog answered with OK and a clear background, as the
//    tool's pages have.
// The tool reads the score the main window saved, so both write the same
// pages. render-score's time includes its start, the file's reading and
// the score's layout, which the main window has done before the export: "ratio" is the main
// window's time over the tool's, "cpu ratio" the same in processor
// seconds (every thread), which a loaded machine disturbs far less.
// Goal: a ratio of at most 1.1.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/dialogs/MVExportImageDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

constexpr unsigned kBars = 1000;
constexpr unsigned kStaves = 10;
constexpr unsigned kSeed = 5;
constexpr unsigned kDpi = 150;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Processor seconds of this process (every thread) and of its waited-for
// children: on a shared machine the wall clock mostly measures the others.
double OwnCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double ChildrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class OkTask : public PRunLoopTask {
public:
    void Run() override
    {
        PWindow* window = PApplication::Get().GetModalWindow();
        auto* dialog =
            window ? dynamic_cast<MVExportImageDialog*>(LMacWindow::GetThisProperty(window->GetContentView())) : nullptr;
        if (!dialog)
            return;
        // render-score leaves the background clear: the same files.
        dialog->SetCheck(MVExportImageDialog::kTransparentId, true);
        dialog->GetButton(kCmOk)->PerformClick();
    }
};

struct Session {
    testsupport::ScratchHome home{"ExportMainWindowBench."};
    PRef<PBackend> backend;
    PBackendInstallation* install = nullptr;
    PRunLoopInstallation* loop = nullptr;
    std::unique_ptr<MainDialog> main;
    std::string folder;
    std::string tool;
    std::string score;
    bool ready = false;
    double toolCpu = 0; // the last tool run's processor seconds

    Session()
    {
        if (!home.Made() || !mvtest::LoadGlyphs())
            return;
        home.UseOwnXdgFolders();
        LAlert::SetPresenter([](const LAlert&) { return 1; });
        backend = PRef<PBackend>::Adopt(new PNullBackend());
        install = new PBackendInstallation(backend.Get());
        loop = new PRunLoopInstallation(backend->GetRunLoop());
        main = std::make_unique<MainDialog>();
        if (!main->MainWindowInit())
            return;
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = mvtest::MakeGeneratedScore(kBars, kStaves, kSeed).release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        char name[] = "/tmp/export-main-bench-XXXXXX";
        folder = mkdtemp(name) ? name : "";
        tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
        LUserSettingSetString("Settings", "ImageExportDPI", std::to_string(kDpi).c_str());
        score = folder + "/score.mvd";
        ready = !folder.empty() && main->Export(score.c_str()) == 0;
    }
    ~Session()
    {
        if (main && !main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        main.reset();
        delete loop;
        delete install;
        LAlert::SetPresenter(nullptr);
        if (!folder.empty())
            testsupport::RunProgram({"rm", "-rf", folder});
        home.Restore();
    }
    // render-score's wall time for the arguments after the score's; -1 when
    // it failed or is not built.
    double Tool(const std::vector<std::string>& output)
    {
        if (tool.empty())
            return -1;
        // The score as the main window holds it, so that both lay out the
        // same pages.
        std::vector<std::string> args{tool, score};
        args.insert(args.end(), output.begin(), output.end());
        const Clock::time_point start = Clock::now();
        const double cpu = ChildrenCpuSeconds();
        const bool ok = testsupport::RunProgram(args).status == 0;
        toolCpu = ChildrenCpuSeconds() - cpu;
        return ok ? Seconds(start) : -1;
    }
};

// The window is left standing at exit (tearing it down after the toolkit's
// own statics is not safe), but its folders go.
Session* g_session = nullptr;

void RemoveSessionFolders()
{
    std::error_code ignored;
    if (!g_session->folder.empty())
        std::filesystem::remove_all(g_session->folder, ignored);
    if (g_session->home.Made())
        std::filesystem::remove_all(g_session->home.Root(), ignored);
}

Session& Get()
{
    if (!g_session) {
        g_session = new Session;
        std::atexit(RemoveSessionFolders);
    }
    return *g_session;
}

void BM_MainWindowPDF(benchmark::State& state)
{
    Session& s = Get();
    if (!s.ready) {
        state.SkipWithError("no main window or no glyph paths");
        return;
    }
    const std::string path = s.folder + "/score.pdf";
    double ours = 0, oursCpu = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double cpu = OwnCpuSeconds();
        if (s.main->Export(path.c_str()) != 0) {
            state.SkipWithError("the PDF was not written");
            return;
        }
        ours = Seconds(start);
        oursCpu = OwnCpuSeconds() - cpu;
    }
    const double theirs = s.Tool({"--pdf", s.folder + "/tool.pdf"});
    // The same document from both: the same size.
    struct stat mine {}, tools {};
    state.counters["KB"] = stat(path.c_str(), &mine) == 0 ? double(mine.st_size) / 1024 : 0;
    state.counters["tool KB"] = stat((s.folder + "/tool.pdf").c_str(), &tools) == 0 ? double(tools.st_size) / 1024 : 0;
    state.counters["render-score s"] = theirs;
    if (theirs > 0)
        state.counters["ratio"] = ours / theirs;
    if (s.toolCpu > 0)
        state.counters["cpu ratio"] = oursCpu / s.toolCpu;
}

void BM_MainWindowPNG(benchmark::State& state)
{
    Session& s = Get();
    if (!s.ready) {
        state.SkipWithError("no main window or no glyph paths");
        return;
    }
    const std::string path = s.folder + "/page.png";
    double ours = 0, oursCpu = 0;
    for (auto _ : state) {
        PRef<PRunLoopTask> ok = PRef<PRunLoopTask>::Adopt(new OkTask);
        PRunLoopGetMain().Post(ok.Get(), PRunLoopPostDelayed);
        const Clock::time_point start = Clock::now();
        const double cpu = OwnCpuSeconds();
        if (s.main->Export(path.c_str()) != 0) {
            state.SkipWithError("the pages were not written");
            return;
        }
        ours = Seconds(start);
        oursCpu = OwnCpuSeconds() - cpu;
    }
    const std::string pngs = s.folder + "/tool-png";
    ::mkdir(pngs.c_str(), 0700);
    const double theirs = s.Tool({"--png", pngs, "--dpi", std::to_string(kDpi)});
    state.counters["pages"] = s.main->pFocusedView ? s.main->pFocusedView->pScore->pageCount : 0;
    double toolPages = 0;
    for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(pngs))
        ++toolPages;
    state.counters["tool pages"] = toolPages;
    state.counters["render-score s"] = theirs;
    if (theirs > 0)
        state.counters["ratio"] = ours / theirs;
    if (s.toolCpu > 0)
        state.counters["cpu ratio"] = oursCpu / s.toolCpu;
}

} // namespace

BENCHMARK(BM_MainWindowPDF)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MainWindowPNG)->Unit(benchmark::kMillisecond)->Iterations(1);
