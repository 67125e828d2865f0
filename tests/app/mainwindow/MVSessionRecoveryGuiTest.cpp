// Crash recovery on the real program: the built launcher of this tree on an
// X server of the test's own, one fresh HOME kept over every start, driven
// with xdotool. A saved score and a new one each get a note, the auto-save
// timer runs, the program is killed with SIGKILL; the next start offers
// both auto-save files and brings the scores back; a normal quit leaves no
// auto-save file behind. A new score named at its first Save through the
// file chooser comes back tied to that file. Screenshots and logs stay under
// tests/MainWindowEndToEnd/<case>/.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MVMainDialogSession.h"
#include "app/model/MVScore.h"
#include "platform/gtk/PGtkBackend.h"
#include "tests/support/AppSession.h"
#include "tests/support/EndToEndScores.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/PrivateXServer.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

constexpr int kWindowLimitMs = 60000;
constexpr int kExitLimitMs = 20000;
constexpr int kRedrawLimitMs = 20000;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<ScreenStave> StavesIn(const ScreenImage& shot, const XGeometry& window)
{
    XGeometry r = window;
    r.width = std::min(r.width, shot.width - r.x);
    r.height = std::min(r.height, shot.height - r.y);
    std::vector<ScreenStave> staves = FindStaves(shot.Crop(r.x, r.y, r.width, r.height), 60, 200);
    for (ScreenStave& s : staves) {
        for (double& line : s.lines)
            line += r.y;
        s.left += r.x;
        s.right += r.x;
    }
    return staves;
}

// The canonical dump of a score file; "" when it cannot be read.
std::string DumpFile(const std::string& path)
{
    MVScore score;
    if (MVLoadScore(&score, path.c_str()) != 1)
        return "";
    // Where it was read from is not the score's content.
    score.szFilePath[0] = 0;
    return mvtest::DumpScore(score);
}

class MVSessionRecoveryGuiTest : public ::testing::Test {
protected:
    static const std::string& ServerFailure()
    {
        static std::string failure;
        static PrivateXServer server;
        static const bool started = [] {
            for (const char* program : {"Xvfb", "xdotool", "import", "convert"})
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
        m_sessionFolder = m_root / "data/Duveziz/Session";
        // No sample scores: only what the test opens is there.
        m_session->PresetSetting("Settings", "Runs", 5);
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

    bool Start(const std::vector<std::string>& files)
    {
        std::vector<std::string> args = {DUVEZIZ_LAUNCHER_PATH};
        args.insert(args.end(), files.begin(), files.end());
        ++m_starts;
        return App().Process().Start(args, App().Environment(),
                                     App().Artifacts() + "/program-" + std::to_string(m_starts) + ".log", App().Files());
    }
    std::string Log() const { return ReadAll(m_session->Artifacts() + "/program-" + std::to_string(m_starts) + ".log"); }
    std::string FirstWindow() { return X().WaitForWindow(App().Process().Pid(), kWindowLimitMs); }
    void Kill()
    {
        ASSERT_TRUE(App().Process().Signal(SIGKILL));
        ASSERT_TRUE(App().Process().WaitExit(kExitLimitMs));
    }

    // The main window, once mapped (an alert before it is smaller).
    std::string WaitForMainWindow()
    {
        std::string window;
        PollUntil(
            [&] {
                window = FirstWindow();
                return window.empty() || X().Geometry(window).width >= 800;
            },
            kWindowLimitMs, 100);
        return window;
    }
    // The next alert over the main window.
    std::string NextAlert(const std::string& main)
    {
        return X().WaitForNewWindow(App().Process().Pid(), {main}, kWindowLimitMs);
    }
    // An alert (a window narrower than the main one) answered by a key.
    void Answer(const std::string& alert, const std::string& key, const std::string& step)
    {
        EXPECT_FALSE(alert.empty()) << "no alert at " << step << "\n" << Log();
        if (alert.empty())
            return;
        EXPECT_TRUE(X().Focus(alert));
        const XGeometry g = X().Geometry(alert);
        EXPECT_LT(g.width, 800) << "the main window, not an alert";
        ScreenImage shot;
        EXPECT_TRUE(App().ShotUntil(
            step, &shot, [&](const ScreenImage& image) { return image.Grey(g.x + 10, g.y + g.height / 2) > 200; },
            10000));
        EXPECT_TRUE(X().Key(key));
        EXPECT_TRUE(X().WaitWindowGone(App().Process().Pid(), alert, kWindowLimitMs)) << step;
    }

    // Waits until at least n staves show in the window.
    std::vector<ScreenStave> WaitForStaves(const std::string& step, const XGeometry& window, ScreenImage* shot,
                                           size_t n)
    {
        std::vector<ScreenStave> staves;
        App().ShotUntil(
            step, shot,
            [&](const ScreenImage& image) {
                staves = StavesIn(image, window);
                return staves.size() >= n;
            },
            kRedrawLimitMs);
        return staves;
    }

    // Waits until two screenshots in a row agree.
    void Settle(const std::string& step)
    {
        ScreenImage last, now;
        ASSERT_TRUE(App().Shot(step + "-a", &last));
        ASSERT_TRUE(PollUntil(
            [&] {
                if (!App().Shot(step + "-b", &now))
                    return false;
                const bool still = now.rgb == last.rgb;
                last = now;
                return still;
            },
            kRedrawLimitMs))
            << step;
    }

    // The quarter-note tool and a click on the top stave's second line, at
    // the fraction of its first bar's free room; the pitch menu it opens is
    // closed again.
    void EnterNote(const XGeometry& window, size_t staves, const std::string& step, double at = 0.6)
    {
        ScreenImage before;
        ASSERT_GE(WaitForStaves(step + "-shown", window, &before, staves).size(), staves) << App().LastShot();
        ASSERT_TRUE(X().Key("3"));
        Settle(step + "-tool");
        const std::vector<ScreenStave> found = WaitForStaves(step + "-staves", window, &before, staves);
        ASSERT_GE(found.size(), staves);
        const ScreenStave& top = found[0];
        std::vector<ScreenStave> below(found.begin() + 1, found.end());
        const std::vector<ScreenBarLine> ends = BarEnds(top, FindBarLines(before, top, below));
        ASSERT_GE(ends.size(), 1u) << App().LastShot();
        const double start = top.left, end = ends[0].X();
        const int x = static_cast<int>(start + (end - start) * at);
        const int y = top.LineFromBottom(2);
        const XGeometry bar = {static_cast<int>(start + (end - start) * (at - 0.2)),
                               static_cast<int>(top.Top() - 4 * top.Space()),
                               static_cast<int>((end - start) * std::min(0.55, 1.2 - at)),
                               static_cast<int>(8 * top.Space())};
        ASSERT_TRUE(X().Click(x, y));
        ScreenImage withNote;
        ASSERT_TRUE(App().ShotUntil(
            step + "-entered", &withNote, [&](const ScreenImage& image) { return !SameRegion(image, before, bar); },
            kRedrawLimitMs))
            << "no note drawn";
        ASSERT_TRUE(X().MoveTo(window.x + 5, window.y + window.height - 5));
        ASSERT_TRUE(X().Key("Escape"));
        Settle(step + "-done");
    }

    void ReadSession(MVSessionContents& contents) const
    {
        const std::string bytes = ReadAll(m_sessionFolder / "session");
        EXPECT_TRUE(MVParseSession(bytes.data(), bytes.size(), contents)) << "no session file";
    }
    std::vector<std::string> AutoSaveFiles() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& e : fs::directory_iterator(m_sessionFolder, ignored))
            if (e.path().extension() == ".mvd")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<AppSession> m_session;
    fs::path m_root;
    fs::path m_sessionFolder;
    int m_starts = 0;
};

TEST_F(MVSessionRecoveryGuiTest, AKilledProgramOffersItsAutoSavesAndAQuitLeavesNone)
{
    const std::string song = App().Files() + "/Song.mvd";
    ASSERT_TRUE(mvtest::SaveEmptyGrandStaffScore(song));
    const std::string savedSong = DumpFile(song);

    // 1. The saved score and a new treble score, a note in each.
    ASSERT_TRUE(Start({song}));
    std::string window = FirstWindow();
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(X().Focus(window));
    const XGeometry g = X().Geometry(window);
    EnterNote(g, 2, "song");
    ASSERT_TRUE(X().Key("ctrl+shift+b"));
    EnterNote(g, 1, "new");
    // The auto-save runs five seconds after a change.
    ASSERT_TRUE(PollUntil([&] { return AutoSaveFiles().size() == 2; }, 15000)) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    Kill();

    MVSessionContents before;
    ReadSession(before);
    ASSERT_EQ(before.entries.GetCount(), 2u);
    ASSERT_EQ(before.nSelected, 1);
    const MVSessionEntry* first = before.entries.GetHead();
    const MVSessionEntry* second = first->next;
    EXPECT_EQ(std::string(first->szScorePath), song);
    EXPECT_EQ(std::string(second->szScorePath), "");
    const std::string autoSong = first->szAutoSavePath, autoNew = second->szAutoSavePath;
    const std::string editedSong = DumpFile(autoSong), editedNew = DumpFile(autoNew);
    ASSERT_FALSE(editedSong.empty());
    ASSERT_FALSE(editedNew.empty());
    EXPECT_NE(editedSong, savedSong) << "the note is not in the auto-save file";

    // 2. The next start asks about the abnormal end first ("Something
    // Else", Escape: the second button), then about each auto-save file;
    // Recover (Return: the first button) both.
    ASSERT_TRUE(Start({}));
    Answer(FirstWindow(), "Escape", "abnormal-end");
    std::string next = WaitForMainWindow();
    ASSERT_FALSE(next.empty()) << Log();
    Answer(NextAlert(next), "Return", "recover-song");
    Answer(NextAlert(next), "Return", "recover-new");
    ASSERT_TRUE(X().Focus(next));
    ScreenImage shot;
    WaitForStaves("recovered", X().Geometry(next), &shot, 1);
    // Two tab changes round: the session is written anew from what is
    // open.
    ASSERT_TRUE(fs::remove(m_sessionFolder / "session"));
    ASSERT_TRUE(X().Key("shift+Tab"));
    ASSERT_TRUE(X().Key("shift+Tab"));
    ASSERT_TRUE(PollUntil([&] { return fs::exists(m_sessionFolder / "session"); }, kRedrawLimitMs));
    Settle("tabs-walked");
    Kill();
    {
        MVSessionContents again;
        ReadSession(again);
        ASSERT_EQ(again.entries.GetCount(), 2u);
        EXPECT_EQ(again.nSelected, 1);
        EXPECT_EQ(std::string(again.entries.GetHead()->szScorePath), song);
        EXPECT_EQ(std::string(again.entries.GetHead()->szAutoSavePath), autoSong);
        EXPECT_EQ(std::string(again.entries.GetHead()->next->szAutoSavePath), autoNew);
        EXPECT_EQ(DumpFile(autoSong), editedSong);
        EXPECT_EQ(DumpFile(autoNew), editedNew);
        // The saved file was not touched by the recovery.
        EXPECT_EQ(DumpFile(song), savedSong);
    }

    // 3. Killed right after, the offers come again; this time the song is
    // recovered and saved over its file, the new score's auto-save
    // discarded.
    ASSERT_TRUE(Start({}));
    Answer(FirstWindow(), "Escape", "abnormal-end-again");
    next = WaitForMainWindow();
    ASSERT_FALSE(next.empty()) << Log();
    Answer(NextAlert(next), "Return", "recover-again");
    Answer(NextAlert(next), "Escape", "discard-new");
    ASSERT_TRUE(X().Focus(next));
    WaitForStaves("song-back", X().Geometry(next), &shot, 2);
    ASSERT_TRUE(X().Key("ctrl+s"));
    ASSERT_TRUE(PollUntil([&] { return DumpFile(song) == editedSong; }, kRedrawLimitMs))
        << "the recovered score saved is not the edited one";
    const fs::path trash = m_root / "data/Trash";
    EXPECT_TRUE(fs::is_regular_file(trash / "files" / fs::path(autoNew).filename())) << "not in the trash";
    EXPECT_TRUE(fs::is_regular_file(trash / "info" / (fs::path(autoNew).filename().string() + ".trashinfo")));

    // 4. A normal quit: nothing is left to recover.
    ASSERT_TRUE(App().Process().Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(App().Process().WaitExit(kExitLimitMs, &status)) << Log();
    EXPECT_EQ(status, 0) << Log();
    MVSessionContents after;
    ReadSession(after);
    EXPECT_EQ(after.entries.GetCount(), 0u);
    EXPECT_TRUE(AutoSaveFiles().empty());
}

// A new score named at its first Save through the file chooser: the session
// names its file at once, so that after a kill its auto-save comes back tied
// to that file, and the next Save goes there without asking for a name.
TEST_F(MVSessionRecoveryGuiTest, AScoreNamedAtItsFirstSaveComesBackTiedToItsFile)
{
    const std::string named = App().Files() + "/Named.mvd";
    ASSERT_TRUE(Start({}));
    std::string window = WaitForMainWindow();
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(X().Focus(window));
    const XGeometry g = X().Geometry(window);
    ASSERT_TRUE(X().Key("ctrl+shift+b"));
    EnterNote(g, 1, "new");
    ASSERT_TRUE(X().Key("ctrl+s"));
    const std::string chooser = NextAlert(window);
    ASSERT_FALSE(chooser.empty()) << "no save panel\n" << Log();
    ASSERT_TRUE(X().Focus(chooser));
    Settle("chooser");
    ASSERT_TRUE(X().Key("ctrl+a"));
    ASSERT_TRUE(X().Type(named));
    ASSERT_TRUE(X().Key("Return"));
    ASSERT_TRUE(X().WaitWindowGone(App().Process().Pid(), chooser, kWindowLimitMs)) << App().LastShot();
    ASSERT_TRUE(PollUntil([&] { return !DumpFile(named).empty(); }, kRedrawLimitMs)) << "not saved\n" << Log();
    {
        MVSessionContents saved;
        ReadSession(saved);
        ASSERT_EQ(saved.entries.GetCount(), 1u);
        EXPECT_EQ(std::string(saved.entries.GetHead()->szScorePath), named);
    }

    // One more note, left to the auto-save; then the program is killed.
    ASSERT_TRUE(X().Focus(window));
    // Past the first note, so that the click enters rather than selects.
    EnterNote(g, 1, "more", 0.85);
    ASSERT_TRUE(PollUntil([&] { return AutoSaveFiles().size() == 1; }, 15000)) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    Kill();
    MVSessionContents before;
    ReadSession(before);
    ASSERT_EQ(before.entries.GetCount(), 1u);
    const std::string autoSave = before.entries.GetHead()->szAutoSavePath;
    const std::string edited = DumpFile(autoSave);
    ASSERT_FALSE(edited.empty());
    EXPECT_NE(edited, DumpFile(named));

    // Recovered; Save writes the named file without a panel.
    ASSERT_TRUE(Start({}));
    Answer(FirstWindow(), "Escape", "abnormal-end");
    std::string next = WaitForMainWindow();
    ASSERT_FALSE(next.empty()) << Log();
    Answer(NextAlert(next), "Return", "recover");
    ASSERT_TRUE(X().Focus(next));
    ScreenImage shot;
    WaitForStaves("recovered", X().Geometry(next), &shot, 1);
    ASSERT_TRUE(X().Key("ctrl+s"));
    ASSERT_TRUE(PollUntil([&] { return DumpFile(named) == edited; }, kRedrawLimitMs))
        << "the recovered score is not tied to its file\n" << App().LastShot();
    ASSERT_TRUE(App().Process().Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(App().Process().WaitExit(kExitLimitMs, &status)) << Log();
    EXPECT_EQ(status, 0) << Log();
}

} // namespace
