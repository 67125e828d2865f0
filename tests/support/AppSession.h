#pragma once

// The real program run as a user runs it, for the end-to-end tests: the
// repository's ./run.sh (or the launcher it starts) on an X server of the
// test's own, with a fresh HOME and XDG folders, no desktop settings and
// the test's pinned fonts. The session keeps the program's log and its
// screenshots in a folder of the build tree, and kills the program when
// the test ends early.
//
//   testsupport::AppSession app("EditAndSave", server.GetDisplay());
//   app.StartRunScript({score});
//   const std::string window = app.WaitForMainWindow();
//   app.Shot("opened", &image);

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ScreenStaves.h"
#include "tests/support/XDriver.h"

namespace testsupport {

// The build tree this test program lies in (its folder's parent).
inline std::string TestBuildTree()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string build(self);
    build = build.substr(0, build.rfind('/'));
    return build.substr(0, build.rfind('/'));
}

// Serialises the starts of run.sh across the tests running at once: each
// start builds the release tree, and two builds of one tree must not
// overlap. Held from the start until the program's window shows.
class RunScriptLock {
public:
    bool Acquire(const std::string& path, int limitMs)
    {
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return false;
        return PollUntil([&] { return flock(m_fd, LOCK_EX | LOCK_NB) == 0; }, limitMs, 100);
    }
    void Release()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    ~RunScriptLock() { Release(); }

private:
    int m_fd = -1;
};

class AppSession {
public:
    // How long the first window may take when run.sh has to build first.
    static constexpr int kBuildAndStartLimitMs = 20 * 60 * 1000;
    static constexpr int kStartLimitMs = 60000;

    AppSession(const std::string& name, const std::string& display)
        : m_scratch("duveziz-e2e-"), m_x(display), m_name(name)
    {
        m_artifacts = TestBuildTree() + "/tests/MainWindowEndToEnd/" + name;
        std::error_code ignored;
        std::filesystem::remove_all(m_artifacts, ignored);
        std::filesystem::create_directories(m_artifacts, ignored);
        const std::string root = m_scratch.Path();
        for (const char* sub : {"/home", "/home/Documents", "/config", "/data", "/cache", "/runtime", "/files"})
            mkdir((root + sub).c_str(), 0700);
    }
    ~AppSession() { m_app.Kill(); }

    bool Made() const { return !m_scratch.Path().empty() && std::filesystem::is_directory(m_artifacts); }
    // A setting the program finds at its start, as earlier runs left it.
    void PresetSetting(const char* section, const char* name, int value) const
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        const std::string saved = old ? old : "";
        setenv("XDG_CONFIG_HOME", (m_scratch.Path() + "/config").c_str(), 1);
        LSettingSetInt(section, name, value);
        if (old)
            setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Where a test keeps its files (the scores it opens, what it exports).
    std::string Files() const { return m_scratch.Path() + "/files"; }
    const std::string& Artifacts() const { return m_artifacts; }
    XDriver& X() { return m_x; }
    ProcessGroup& Process() { return m_app; }

    // The environment a gui test gives every program it starts.
    std::map<std::string, std::string> Environment() const
    {
        std::map<std::string, std::string> env = FreshDesktopEnvironment(m_scratch.Path(), m_x.Display());
        env["GTK_IM_MODULE"] = "gtk-im-context-simple";
        return env;
    }

    // ./run.sh of the source tree with the files; the starts of all tests
    // queue on one lock until their window shows (WaitForMainWindow).
    bool StartRunScript(const std::string& sourceDir, const std::vector<std::string>& files)
    {
        m_startLimitMs = kBuildAndStartLimitMs;
        std::filesystem::create_directories(sourceDir + "/build");
        if (!m_lock.Acquire(sourceDir + "/build/.run-sh-test.lock", kBuildAndStartLimitMs))
            return false;
        std::vector<std::string> args = {sourceDir + "/run.sh"};
        args.insert(args.end(), files.begin(), files.end());
        return m_app.Start(args, Environment(), m_artifacts + "/program.log", Files());
    }

    // The program's main window once it is mapped, "" after the limit or
    // when the program ended first.
    std::string WaitForMainWindow()
    {
        std::string window;
        PollUntil(
            [&] {
                if (!m_app.Running())
                    return true;
                window = m_x.WaitForWindow(m_app.Pid(), 1000);
                return !window.empty();
            },
            m_startLimitMs, 10);
        m_lock.Release();
        m_window = window;
        return window;
    }
    const std::string& MainWindow() const { return m_window; }

    // The screen as <artifacts>/<number>-<step>.png, read back.
    bool Shot(const std::string& step, ScreenImage* image)
    {
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", ++m_shots);
        const std::string path = m_artifacts + "/" + number + step + ".png";
        m_lastShot = path;
        return m_x.Screenshot(path, image);
    }
    const std::string& LastShot() const { return m_lastShot; }

    // Screenshots until the condition holds on one (kept as the step's), or
    // the limit passes (the last one kept).
    bool ShotUntil(const std::string& step, ScreenImage* image, const std::function<bool(const ScreenImage&)>& condition,
                   int limitMs)
    {
        bool held = false;
        const std::string path = m_artifacts + "/" + step + ".png";
        PollUntil(
            [&] {
                held = m_x.Screenshot(path, image) && condition(*image);
                return held;
            },
            limitMs, 50);
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", ++m_shots);
        m_lastShot = m_artifacts + "/" + number + step + ".png";
        std::rename(path.c_str(), m_lastShot.c_str());
        return held;
    }

    // What the program wrote, for a failure message.
    std::string Log() const { return m_app.Log(); }

private:
    ScratchFolder m_scratch;
    XDriver m_x;
    std::string m_name;
    std::string m_artifacts;
    ProcessGroup m_app;
    RunScriptLock m_lock;
    int m_startLimitMs = kStartLimitMs;
    std::string m_window;
    std::string m_lastShot;
    int m_shots = 0;
};

// Whether two pictures of one size agree inside the rectangle.
inline bool SameRegion(const ScreenImage& a, const ScreenImage& b, const XGeometry& r)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = std::max(0, r.y); y < std::min(a.height, r.y + r.height); ++y)
        for (int x = std::max(0, r.x); x < std::min(a.width, r.x + r.width); ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (static_cast<size_t>(y) * a.width + x) * 3 + c;
                if (a.rgb[i] != b.rgb[i])
                    return false;
            }
    return true;
}

// Small filled triangles pointing down (the drop-down arrows of split
// buttons) inside the rectangle, left to right: blobs of dark rows, each
// one run, centred on one column and narrowing from at least five pixels
// to at most two.
inline std::vector<XGeometry> FindDownArrows(const ScreenImage& image, const XGeometry& r, int threshold = 110)
{
    std::vector<XGeometry> arrows;
    std::vector<bool> seen(static_cast<size_t>(image.width) * image.height, false);
    const int x1 = std::min(image.width, r.x + r.width), y1 = std::min(image.height, r.y + r.height);
    for (int y = std::max(0, r.y); y < y1; ++y)
        for (int x = std::max(0, r.x); x < x1; ++x) {
            if (seen[static_cast<size_t>(y) * image.width + x] || !image.Dark(x, y, threshold))
                continue;
            // The blob's rows, each the run through the row's first dark
            // pixel below the run above.
            int left = x, right = x;
            while (right + 1 < x1 && image.Dark(right + 1, y, threshold))
                ++right;
            std::vector<std::pair<int, int>> rows;
            int row = y, l = left, rr = right;
            while (row < y1) {
                rows.push_back({l, rr});
                for (int i = l; i <= rr; ++i)
                    seen[static_cast<size_t>(row) * image.width + i] = true;
                ++row;
                int nl = -1;
                for (int i = l; i <= rr && row < y1; ++i)
                    if (image.Dark(i, row, threshold)) {
                        nl = i;
                        break;
                    }
                if (nl < 0)
                    break;
                int nr = nl;
                while (nr + 1 < x1 && image.Dark(nr + 1, row, threshold))
                    ++nr;
                while (nl > 0 && image.Dark(nl - 1, row, threshold))
                    --nl;
                l = nl;
                rr = nr;
            }
            const int height = static_cast<int>(rows.size());
            const int topWidth = rows.front().second - rows.front().first + 1;
            const int bottomWidth = rows.back().second - rows.back().first + 1;
            if (height < 3 || height > 10 || topWidth < 5 || topWidth > 16 || bottomWidth > 2)
                continue;
            bool narrowing = true;
            const double centre = (rows.front().first + rows.front().second) / 2.0;
            for (size_t i = 1; i < rows.size(); ++i) {
                const int w0 = rows[i - 1].second - rows[i - 1].first, w1 = rows[i].second - rows[i].first;
                narrowing = narrowing && w1 < w0 && std::abs((rows[i].first + rows[i].second) / 2.0 - centre) <= 1;
            }
            // Nothing dark right above it: a glyph's lower part is no arrow.
            for (int i = rows.front().first; i <= rows.front().second && narrowing; ++i)
                narrowing = !image.Dark(i, y - 1, threshold);
            if (narrowing)
                arrows.push_back({rows.front().first, y, topWidth, height});
        }
    std::sort(arrows.begin(), arrows.end(), [](const XGeometry& a, const XGeometry& b) { return a.x < b.x; });
    return arrows;
}

} // namespace testsupport
