// The wizard's template page stays responsive while its worker renders
// thumbnails, on the GTK main loop of an X server of the benchmark's own.
//
// Probe: the 17 shipped templates rendered one after another by the
// thumbnail worker at the page's picture size of scale 1 and of scale 2
// (the argument), each picture handed to the main thread through the
// main queue (delivered by a descriptor source on the loop, as the
// program's loop does); meanwhile a 5 ms timer on the main loop records
// how late each of its turns comes. Goal: no wait above 50 ms.
//
// Category change: the page open on the category of the largest template
// (the one that took longest in the probe run), the category changed to
// "Blank" while the worker renders that template (changes_during_render
// counts the changes that found its picture unwritten); the change (the
// worker stopped and waited for, the new listing started) is timed. Goal:
// within 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/MVScoreWizard.h"
#include "app/dialogs/MVTemplateDialog.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LWizard.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PBundle.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/core/PMainQueue.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScratchHome.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double TemplateBenchMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double TemplateBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

void TemplateBenchDrain(PDescriptorSource*, int, void*)
{
    PMainQueue::GetMain().Drain();
}

// The display, a scratch home with the shipped templates, the glyphs and
// the GTK backend with the main queue on its loop; made once.
class TemplateBenchWorld {
public:
    static TemplateBenchWorld& Get()
    {
        static TemplateBenchWorld world;
        return world;
    }
    const std::string& Failure() const { return m_failure; }
    const std::string& Templates() const { return m_templates; }

private:
    TemplateBenchWorld()
    {
        if (!m_server.Start({"-screen", "0", "1440x900x24"}, &m_failure))
            return;
        if (!m_home.Made()) {
            m_failure = "no scratch home";
            return;
        }
        m_home.UseOwnXdgFolders();
        if (!mvtest::LoadGlyphs()) {
            m_failure = "glyph paths did not load";
            return;
        }
        std::strcpy(szBundleIdCurrent, "org.duveziz.bench.templatepage");
        char folder[260];
        if (!PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR) ||
            !LFile::GetSharedDataFolderAppSubFolder("templates", folder)) {
            m_failure = "no shared templates folder";
            return;
        }
        m_templates = folder;
        std::error_code error;
        fs::copy(fs::path(DUVEZIZ_BUNDLE_DATA_DIR) / "templates", m_templates,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        if (error) {
            m_failure = "templates not copied: " + error.message();
            return;
        }
        m_backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
        if (!m_backend) {
            m_failure = "no X display";
            return;
        }
        m_install = new PBackendInstallation(m_backend.Get());
        m_queue = PRunLoopGetMain().AddDescriptorSource(PMainQueue::GetMain().GetWakeDescriptor(),
                                                        TemplateBenchDrain, nullptr);
    }

    PrivateXServer m_server;
    testsupport::ScratchHome m_home{"TemplatePageBench."};
    std::string m_failure;
    std::string m_templates;
    PRef<PGtkBackend> m_backend;
    // Kept to the process's end: the loop outlives the benchmarks.
    PBackendInstallation* m_install = nullptr;
    PDescriptorSource* m_queue = nullptr;
};

// Counts the pictures that reach the main thread and reads each slot, as
// the page does.
class TemplateBenchReceiver : public LQueuedNotifyDataHandler {
public:
    explicit TemplateBenchReceiver(MVTemplateThumbnailGenerator& generator) : m_generator(generator) {}
    ~TemplateBenchReceiver() { QueuedNotifyDataHandlerDestroy(); }
    void EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size) override
    {
        (void)data;
        (void)size;
        if (const LGuiJPG* slot = m_generator.GetSlot(type))
            pixels += slot->IsEmpty() ? 0 : 1;
        ++delivered;
    }
    unsigned delivered = 0;
    unsigned pixels = 0;

private:
    MVTemplateThumbnailGenerator& m_generator;
};

// When the worker began each template (index order), for the render times.
std::atomic<int64_t> gTemplateBenchStarts[64];
std::atomic<int> gTemplateBenchLargest{-1};
double gTemplateBenchLargestMs = 0;
std::atomic<int64_t> gTemplateBenchLargestStart{0};
std::atomic<unsigned> gTemplateBenchLargestIndex{0};

int64_t TemplateBenchNow()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// The probe: a timer asked for every 5 ms; how much later than asked each
// turn came.
class TemplateBenchProbe {
public:
    TemplateBenchProbe()
    {
        m_timer = PRunLoopGetMain().CreateTimer(&TemplateBenchProbe::Fired, this);
        m_due = Clock::now() + std::chrono::milliseconds(5);
        m_timer->SetDelay(5000);
    }
    ~TemplateBenchProbe()
    {
        m_timer->Invalidate();
        m_timer->Release();
    }
    std::vector<double> late;

private:
    static void Fired(PTimer* timer, void* context)
    {
        auto* self = static_cast<TemplateBenchProbe*>(context);
        const Clock::time_point now = Clock::now();
        self->late.push_back(std::max(0.0, TemplateBenchMs(now - self->m_due)));
        self->m_due = now + std::chrono::milliseconds(5);
        timer->SetDelay(5000);
    }
    PTimer* m_timer = nullptr;
    Clock::time_point m_due;
};

struct TemplateBenchFile {
    std::string path;
    std::string folder;
};

std::vector<TemplateBenchFile> TemplateBenchFiles(const std::string& templates)
{
    std::vector<TemplateBenchFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(templates))
        if (entry.is_regular_file() && entry.path().extension() == ".mvd")
            files.push_back({entry.path().string(), entry.path().parent_path().filename().string()});
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

// The thumbnail's size on the page at scale 1: 41 by 25 character units.
constexpr int kTemplateBenchWidth = 328, kTemplateBenchHeight = 425;

void TemplateBenchRenderAll(benchmark::State& state)
{
    TemplateBenchWorld& world = TemplateBenchWorld::Get();
    if (!world.Failure().empty()) {
        state.SkipWithError(world.Failure().c_str());
        return;
    }
    const std::vector<TemplateBenchFile> files = TemplateBenchFiles(world.Templates());
    if (files.empty() || files.size() > 64) {
        state.SkipWithError("no templates");
        return;
    }
    std::vector<double> late, renders;
    double largestMs = 0, totalMs = 0;
    unsigned rendered = 0;
    for (auto _ : state) {
        LList<MVTemplateInfo> list;
        for (size_t i = 0; i < files.size(); ++i) {
            auto* info = new MVTemplateInfo;
            info->index = unsigned(i);
            std::snprintf(info->path, sizeof info->path, "%s", files[i].path.c_str());
            list.AddTail(info);
        }
        const int scale = int(state.range(0));
        MVTemplateThumbnailGenerator generator(&list, kTemplateBenchWidth * scale, kTemplateBenchHeight * scale);
        generator.SetPictureCount(unsigned(files.size()));
        TemplateBenchReceiver receiver(generator);
        generator.SetReceiver(&receiver);
        MVTemplateThumbnailGenerator::SetBeforeTemplateHook(
            [](const MVTemplateInfo& info) { gTemplateBenchStarts[info.index].store(TemplateBenchNow()); });
        const Clock::time_point start = Clock::now();
        {
            TemplateBenchProbe probe;
            generator.Start(4);
            const Clock::time_point limit = start + std::chrono::seconds(120);
            while (Clock::now() < limit && (generator.IsRunning() || !PMainQueue::GetMain().IsEmpty()))
                PRunLoopGetMain().RunOnce(20000);
            late.insert(late.end(), probe.late.begin(), probe.late.end());
        }
        const int64_t end = TemplateBenchNow();
        MVTemplateThumbnailGenerator::SetBeforeTemplateHook(nullptr);
        totalMs = TemplateBenchMs(Clock::now() - start);
        rendered = receiver.pixels;
        // The largest of the last pass: the first pays for the caches.
        largestMs = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            const int64_t next = i + 1 < files.size() ? gTemplateBenchStarts[i + 1].load() : end;
            const double ms = double(next - gTemplateBenchStarts[i].load()) / 1000.0;
            renders.push_back(ms);
            if (ms > largestMs) {
                largestMs = ms;
                if (scale == 1) {
                    gTemplateBenchLargest.store(int(i));
                    gTemplateBenchLargestMs = ms;
                }
            }
        }
        generator.SetReceiver(nullptr);
        list.Clear();
    }
    state.counters["templates"] = double(files.size());
    state.counters["pictures_delivered"] = double(rendered);
    state.counters["probe_turns"] = double(late.size());
    state.counters["probe_wait_max_ms"] = TemplateBenchPercentile(late, 1.0);
    state.counters["probe_wait_p99_ms"] = TemplateBenchPercentile(late, 0.99);
    state.counters["probe_wait_p50_ms"] = TemplateBenchPercentile(late, 0.5);
    state.counters["render_total_ms"] = totalMs;
    state.counters["render_largest_ms"] = largestMs;
    state.counters["render_p50_ms"] = TemplateBenchPercentile(renders, 0.5);
}
BENCHMARK(TemplateBenchRenderAll)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(2);

// The wizard with the page alone; the script runs once its window shows.
class TemplateBenchWizard : public LWizard {
public:
    std::function<void()> onReady;
    void EvWindowReady() override
    {
        LWizard::EvWindowReady();
        if (onReady)
            onReady();
        if (IsWindowValid() && !IsClosing())
            Close(kCmCancel);
    }
};

void TemplateBenchCategoryChange(benchmark::State& state)
{
    TemplateBenchWorld& world = TemplateBenchWorld::Get();
    if (!world.Failure().empty()) {
        state.SkipWithError(world.Failure().c_str());
        return;
    }
    const std::vector<TemplateBenchFile> files = TemplateBenchFiles(world.Templates());
    const int largest = gTemplateBenchLargest.load();
    if (largest < 0 || largest >= int(files.size())) {
        state.SkipWithError("run TemplateBenchRenderAll first: it finds the largest template");
        return;
    }
    const std::string folder = files[size_t(largest)].folder;
    const std::string stem = fs::path(files[size_t(largest)].path).stem().string();
    static std::string gLargestPath;
    gLargestPath = files[size_t(largest)].path;
    std::vector<double> changes;
    unsigned during = 0;
    for (auto _ : state) {
        MVScoreWizardData data;
        TemplateBenchWizard wizard;
        MVTemplateDialog page(data);
        wizard.AddPage(page, LDialogGenData("Select Template", 960, 466, &DlgGendlgSELECTTEMPLATE, false),
                       "Choose Template", "Select a template for a new score", true);
        bool changed = false;
        wizard.onReady = [&] {
            int row = -1;
            for (int i = 0; i + 1 < page.GetRowCount(); ++i)
                if (const LXMLElement* catalogue = page.GetCatalogXMLInfo(i))
                    if (folder == catalogue->attributes.GetString("foldername", ""))
                        row = i + 1;
            if (row < 0)
                return;
            gTemplateBenchLargestStart.store(0);
            MVTemplateThumbnailGenerator::SetBeforeTemplateHook([](const MVTemplateInfo& info) {
                if (gLargestPath == info.path) {
                    gTemplateBenchLargestIndex.store(info.index);
                    gTemplateBenchLargestStart.store(TemplateBenchNow());
                }
            });
            page.LVSetCurSel(kMVTemplateCategoryListId, row);
            page.Command(kMVTemplateCategoryCmd, 0);
            // Half-way through the largest template's render.
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
            // Turns without sleeping: the render takes a few milliseconds.
            while (Clock::now() < limit && gTemplateBenchLargestStart.load() == 0)
                PRunLoopGetMain().RunOnce(0);
            if (!gTemplateBenchLargestStart.load())
                return;
            MVTemplateThumbnailGenerator::SetBeforeTemplateHook(nullptr);
            // At once: on the page it takes a couple of milliseconds, less
            // than in the probe run, which shares the processor.
            // Still rendering: its picture is not written yet.
            MVTemplateThumbnailGenerator* generator = page.GetEmbedded().GetGenerator();
            during += generator && generator->IsRunning() && !generator->GetSlot(gTemplateBenchLargestIndex.load());
            page.LVSetCurSel(kMVTemplateCategoryListId, 0);
            const Clock::time_point before = Clock::now();
            page.Command(kMVTemplateCategoryCmd, 0);
            changes.push_back(TemplateBenchMs(Clock::now() - before));
            changed = page.GetCategoryRow() == 0;
        };
        wizard.Open(nullptr, "New Score Wizard");
        MVTemplateThumbnailGenerator::SetBeforeTemplateHook(nullptr);
        if (!changed) {
            state.SkipWithError(("the largest template " + stem + " was not reached").c_str());
            return;
        }
    }
    state.counters["change_max_ms"] = TemplateBenchPercentile(changes, 1.0);
    state.counters["change_p50_ms"] = TemplateBenchPercentile(changes, 0.5);
    state.counters["changes"] = double(changes.size());
    state.counters["changes_during_render"] = double(during);
    state.counters["largest_render_ms"] = gTemplateBenchLargestMs;
    state.SetLabel(stem);
}
BENCHMARK(TemplateBenchCategoryChange)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
