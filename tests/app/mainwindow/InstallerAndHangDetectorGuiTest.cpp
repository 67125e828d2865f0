// The installer and the hang detector on the real program: the built
// launcher of this tree on an X server of the test's own, with one fresh
// HOME kept over every start of a case, driven with xdotool. Screenshots
// and the program's logs stay under tests/MainWindowEndToEnd/<case>/.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/LBugReport.h"
#include "library/core/LDiagnostics.h"
#include "library/core/LInstaller.h"
#include "platform/gtk/PGtkBackend.h"
#include "tests/support/AppSession.h"
#include "tests/support/PrivateXServer.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

constexpr int kWindowLimitMs = 60000;
constexpr int kExitLimitMs = 20000;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Pixels of the info bar's yellow inside the rectangle.
int YellowPixels(const ScreenImage& image, const XGeometry& r)
{
    int count = 0;
    for (int y = std::max(0, r.y); y < std::min(image.height, r.y + r.height); ++y)
        for (int x = std::max(0, r.x); x < std::min(image.width, r.x + r.width); ++x) {
            const size_t i = (static_cast<size_t>(y) * image.width + x) * 3;
            const int red = image.rgb[i], green = image.rgb[i + 1], blue = image.rgb[i + 2];
            count += red > 220 && green > 200 && blue < 190 && red - blue > 60;
        }
    return count;
}

// The centre of the info bar's first button: the first run of white
// pixels along the middle row of the yellow strip; false without a strip.
bool FirstInfoBarButton(const ScreenImage& image, const XGeometry& r, int* cx, int* cy)
{
    int top = -1, bottom = -1;
    for (int y = std::max(0, r.y); y < std::min(image.height, r.y + r.height); ++y) {
        int yellow = 0;
        for (int x = std::max(0, r.x); x < std::min(image.width, r.x + r.width); ++x)
            yellow += YellowPixels(image, {x, y, 1, 1});
        if (yellow > r.width / 3) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    if (top < 0)
        return false;
    const int y = (top + bottom) / 2;
    int run = 0;
    for (int x = std::max(0, r.x); x < std::min(image.width, r.x + r.width); ++x) {
        const size_t i = (static_cast<size_t>(y) * image.width + x) * 3;
        const bool white = image.rgb[i] > 235 && image.rgb[i + 1] > 235 && image.rgb[i + 2] > 235;
        run = white ? run + 1 : 0;
        if (run == 30) {
            *cx = x;
            *cy = y;
            return true;
        }
    }
    return false;
}

class InstallerAndHangDetectorGuiTest : public ::testing::Test {
protected:
    static const std::string& ServerFailure()
    {
        static std::string failure;
        static PrivateXServer server;
        static const bool started = [] {
            for (const char* program : {"Xvfb", "xdotool", "import", "find", "cp"})
                if (!HasProgram(program)) {
                    failure = std::string(program) + " is not installed";
                    return false;
                }
            if (!server.Start({"-screen", "0", "1440x900x24"}, &failure))
                return false;
            setenv("NO_AT_BRIDGE", "1", 1);
            setenv("GSETTINGS_BACKEND", "memory", 1);
            static PRef<PGtkBackend> keeper = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
            if (!keeper)
                failure = "cannot connect to the private X server";
            return !!keeper;
        }();
        (void)started;
        return failure;
    }

    void SetUp() override
    {
        if (!ServerFailure().empty())
            GTEST_SKIP() << ServerFailure();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_session = std::make_unique<AppSession>(name, std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        ASSERT_TRUE(m_session->Made());
        m_root = fs::path(m_session->Files()).parent_path();
        // A stand-in opener that writes down what it was given.
        m_stubs = m_root / "stubs";
        fs::create_directories(m_stubs);
        m_opened = m_root / "opened.txt";
        std::ofstream(m_stubs / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_opened.string() << "'\n";
        fs::permissions(m_stubs / "xdg-open", fs::perms::owner_all);
    }
    void TearDown() override
    {
        if (m_session && HasFailure()) {
            ScreenImage last;
            if (m_session->Process().Running())
                m_session->Shot("at-failure", &last);
            std::fprintf(stderr, "logs and screenshots in %s\n", m_session->Artifacts().c_str());
        }
        m_session.reset();
    }

    AppSession& App() { return *m_session; }
    XDriver& X() { return m_session->X(); }

    // The launcher with the session's environment and the stand-in opener
    // first on PATH; each start logs into a file of its own.
    bool Start()
    {
        auto env = App().Environment();
        const char* path = std::getenv("PATH");
        env["PATH"] = m_stubs.string() + ":" + (path ? path : "/usr/bin:/bin");
        ++m_starts;
        return App().Process().Start({DUVEZIZ_LAUNCHER_PATH}, env,
                                     App().Artifacts() + "/program-" + std::to_string(m_starts) + ".log",
                                     App().Files());
    }
    std::string Log() const { return ReadAll(m_session->Artifacts() + "/program-" + std::to_string(m_starts) + ".log"); }

    // The first window the program maps: the main window, or an alert
    // shown before it.
    std::string FirstWindow() { return X().WaitForWindow(App().Process().Pid(), kWindowLimitMs); }

    std::vector<fs::path> RunFiles() const
    {
        std::vector<fs::path> files;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(m_root / "runtime", ignored))
            if (entry.path().filename().string().rfind("_duveziz_rl_", 0) == 0)
                files.push_back(entry.path());
        return files;
    }

    void Kill()
    {
        ASSERT_TRUE(App().Process().Signal(SIGKILL));
        ASSERT_TRUE(App().Process().WaitExit(kExitLimitMs));
    }
    void Quit()
    {
        ASSERT_TRUE(App().Process().Signal(SIGTERM));
        int status = -1;
        ASSERT_TRUE(App().Process().WaitExit(kExitLimitMs, &status));
        EXPECT_EQ(status, 0) << Log();
    }

    // The alert window (the first the program maps) answered by a key.
    void Answer(const std::string& alert, const std::string& key, const std::string& step)
    {
        ASSERT_FALSE(alert.empty()) << "no alert\n" << Log();
        ASSERT_TRUE(X().Focus(alert));
        const XGeometry g = X().Geometry(alert);
        EXPECT_LT(g.width, 800) << "the main window, not an alert";
        // Once drawn: the panel's light background at its centre.
        ScreenImage shot;
        EXPECT_TRUE(App().ShotUntil(
            step, &shot, [&](const ScreenImage& image) { return image.Grey(g.x + 10, g.y + g.height / 2) > 200; },
            10000));
        ASSERT_TRUE(X().Key(key));
        ASSERT_TRUE(X().WaitWindowGone(App().Process().Pid(), alert, kWindowLimitMs)) << step;
    }

    // The main window once mapped, after the alerts have gone.
    XGeometry MainWindow(const std::string& step, ScreenImage* shot)
    {
        const std::string window = FirstWindow();
        EXPECT_FALSE(window.empty()) << Log();
        XGeometry g = X().Geometry(window);
        EXPECT_GT(g.width, 800) << "not the main window";
        // Once drawn: the title bar's light grey.
        App().ShotUntil(step, shot, [&](const ScreenImage& image) { return image.Grey(g.x + g.width / 2, g.y + 4) > 150; },
                        10000);
        return g;
    }

    std::unique_ptr<AppSession> m_session;
    fs::path m_root, m_stubs, m_opened;
    int m_starts = 0;
};

// An empty HOME: the program copies the shipped data into the shared
// folder before its window opens, offers the file type once, and a normal
// quit leaves no run file.
TEST_F(InstallerAndHangDetectorGuiTest, FirstRunInstallsTheSharedDataAndOpens)
{
    const fs::path data = fs::canonical(fs::path(DUVEZIZ_LAUNCHER_PATH).parent_path() / "data");
    const fs::path shared = m_root / "data/Duveziz/Shared";
    ASSERT_FALSE(fs::exists(shared));

    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Start());
    ScreenImage first;
    const XGeometry window = MainWindow("first-run", &first);
    const double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ASSERT_GT(window.width, 0);

    EXPECT_EQ(ReadAll(shared / "paths/sharp.txt"), ReadAll(data / "paths/sharp.txt"));
    EXPECT_GT(fs::file_size(shared / "sounds/beat.wav"), 44u);
    EXPECT_FALSE(fs::exists(shared / "resources")) << "only the shipped data folders";
    const LimitedRun writable = RunWithin({"find", shared.string(), "-perm", "/022"}, 30000);
    EXPECT_EQ(writable.status, 0);
    EXPECT_EQ(writable.out, "");
    EXPECT_GT(YellowPixels(first, window), 2000) << "no file-type offer in the info bar: " << App().LastShot();

    // "Yes": a desktop entry and the type's default handler, in this HOME.
    int x = 0, y = 0;
    ASSERT_TRUE(FirstInfoBarButton(first, window, &x, &y)) << App().LastShot();
    ASSERT_TRUE(X().Click(x, y));
    const fs::path entry = m_root / "data/applications/duveziz.desktop";
    ASSERT_TRUE(PollUntil([&] { return fs::exists(entry); }, kWindowLimitMs)) << Log();
    EXPECT_NE(ReadAll(entry).find("MimeType=application/x-duveziz-mvd;"), std::string::npos) << ReadAll(entry);
    std::vector<std::string> query = {"env"};
    for (const auto& [name, value] : App().Environment())
        query.push_back(name + "=" + value);
    for (const char* arg : {"xdg-mime", "query", "default", "application/x-duveziz-mvd"})
        query.push_back(arg);
    PollUntil([&] { return RunWithin(query, 30000).out == "duveziz.desktop\n"; }, kWindowLimitMs);
    EXPECT_EQ(RunWithin(query, 30000).out, "duveziz.desktop\n");
    ScreenImage answered;
    App().Shot("file-type-registered", &answered);
    Quit();
    EXPECT_TRUE(RunFiles().empty());

    // The second start of the same build copies nothing and offers nothing.
    fs::remove(shared / "paths/flat.txt");
    started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Start());
    ScreenImage second;
    const XGeometry again = MainWindow("second-run", &second);
    const double secondMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(fs::exists(shared / "paths/flat.txt")) << "installed again";
    EXPECT_LT(YellowPixels(second, again), 200) << "offered again: " << App().LastShot();
    Quit();

    // The copy beside cp -r of the same folders.
    const fs::path copy = m_root / "cp-copy";
    fs::create_directories(copy);
    std::vector<std::string> cp = {"cp", "-r"};
    for (const char* sub : {"paths", "templates", "examples", "sounds"})
        if (fs::exists(data / sub))
            cp.push_back((data / sub).string());
    cp.push_back(copy.string());
    started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunWithin(cp, 60000).status, 0);
    const double cpMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // The program's copy of the same folders, into a fresh folder.
    const fs::path own = m_root / "own-copy";
    started = std::chrono::steady_clock::now();
    for (const char* sub : {"paths", "templates", "examples", "sounds"}) {
        if (fs::exists(data / sub)) {
            ASSERT_TRUE(LInstallCopyFolderFiles(data.c_str(), (data / sub).c_str(), (own / sub).c_str()));
        }
    }
    const double copyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::printf("the installation's copy %.1f ms, cp -r of the same folders %.1f ms; first start with the "
                "installation %.0f ms, second start %.0f ms\n",
                copyMs, cpMs, firstMs, secondMs);
    RecordProperty("copy_ms", std::to_string(int(copyMs)));
    RecordProperty("first_start_ms", std::to_string(int(firstMs)));
    RecordProperty("second_start_ms", std::to_string(int(secondMs)));
    RecordProperty("cp_ms", std::to_string(int(cpMs)));
}

// SIGKILL, then the questions at the next start; a SIGSEGV leaves a
// report the matcher finds; a normal quit leaves no run file.
TEST_F(InstallerAndHangDetectorGuiTest, AKilledRunIsNoticedAtTheNextStart)
{
    ASSERT_TRUE(Start());
    ScreenImage shot;
    MainWindow("first-run", &shot);
    Kill();
    ASSERT_EQ(RunFiles().size(), 1u) << "a killed run leaves its run file";

    // "Something Else" (Escape: the second button) asks nothing more.
    ASSERT_TRUE(Start());
    Answer(FirstWindow(), "Escape", "abnormal-termination");
    MainWindow("after-something-else", &shot);
    const std::vector<std::string> windows = X().VisibleWindows(App().Process().Pid());
    EXPECT_EQ(windows.size(), 1u) << "more was asked";
    EXPECT_FALSE(fs::exists(m_opened));
    Kill();

    // "It Crashed", then "Report Bug" (Return: the first button each).
    ASSERT_TRUE(Start());
    Answer(FirstWindow(), "Return", "abnormal-termination-again");
    Answer(FirstWindow(), "Return", "oops-report-bug");
    ASSERT_TRUE(PollUntil([&] { return !ReadAll(m_opened).empty(); }, kWindowLimitMs)) << Log();
    const std::string opened = ReadAll(m_opened);
    EXPECT_EQ(opened, std::string("https://reriru.example/software/bug.html?software=Duveziz&version=") +
                          LProgramGetVersionText() + "\n");
    // The details to copy; closed.
    Answer(FirstWindow(), "Escape", "bug-report-details");
    MainWindow("after-report-bug", &shot);

    // A fault: the crash handler's report, found by the matcher.
    ASSERT_TRUE(App().Process().Signal(SIGSEGV));
    int status = -1;
    ASSERT_TRUE(App().Process().WaitExit(kExitLimitMs, &status));
    EXPECT_EQ(status, 128 + SIGSEGV) << Log();
    const std::string logs = (m_root / "data/Duveziz/Logs").string();
    const std::string launcher = fs::path(DUVEZIZ_LAUNCHER_PATH).string();
    LCrashReportMatch match;
    match.exePath = launcher.c_str();
    const std::string folderName = fs::path(launcher).parent_path().filename().string();
    match.bundleFolderName = folderName.c_str();
    match.identifier = "org.duveziz.paid.en";
    match.version = LProgramGetVersionText();
    char report[260];
    ASSERT_TRUE(LCrashReportFindLatestIn(logs.c_str(), match, report)) << Log();
    EXPECT_NE(ReadAll(report).find("Exception Type:  SIGSEGV"), std::string::npos);

    // The start after the fault asks again; answered, and a normal quit
    // leaves no run file.
    ASSERT_TRUE(Start());
    Answer(FirstWindow(), "Escape", "after-the-fault");
    MainWindow("running", &shot);
    EXPECT_EQ(RunFiles().size(), 1u) << "the run keeps its own run file";
    Quit();
    EXPECT_TRUE(RunFiles().empty());
}

} // namespace
