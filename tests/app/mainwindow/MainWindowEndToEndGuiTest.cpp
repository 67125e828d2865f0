// The real program driven as a user drives it: ./run.sh of the repository
// on an X server of the test's own (1440 x 900, no window manager: the
// test gives the keyboard focus to each new window itself), with a fresh
// HOME and XDG folders. What the user sees is found on screenshots: the
// staves and bar lines by their pixels, the ribbon's drop-down arrows by
// their shape. Every screenshot stays in the build tree under
// tests/MainWindowEndToEnd/<case>/, with the program's log.
//
// The program is ./run.sh itself: it builds the release tree (already
// built by ./test.sh, so it only checks) and starts its launcher.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gtk/PGtkBackend.h"
#include "tests/support/AppSession.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/EndToEndScores.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScreenStaves.h"
#include "tests/support/ToolPath.h"
#include "tests/support/XDriver.h"

namespace {

using namespace testsupport;

// Limits of the steps: a window or a redraw shows well within them.
constexpr int kWindowLimitMs = 20000;
constexpr int kRedrawLimitMs = 15000;
constexpr int kFileLimitMs = 30000;
constexpr int kExitLimitMs = 20000;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The public MusicXML test suite: shared/testdata beside the source tree
// (or beside the folder of worktrees it is in); "" when missing.
std::string MusicXMLSuite()
{
    for (const char* up : {"/..", "/../.."}) {
        const std::string folder = std::string(DUVEZIZ_SOURCE_DIR) + up + "/shared/testdata/musicxml-suite";
        if (PathExists(folder + "/01a-Pitches-Pitches.xml"))
            return folder;
    }
    return "";
}

// The picture's region inside a window.
XGeometry Inside(const XGeometry& window, const ScreenImage& image)
{
    XGeometry r = window;
    r.width = std::min(r.width, image.width - r.x);
    r.height = std::min(r.height, image.height - r.y);
    return r;
}

// The staves seen inside the window, top to bottom.
std::vector<ScreenStave> StavesIn(const ScreenImage& shot, const XGeometry& window)
{
    const XGeometry r = Inside(window, shot);
    // A staff line on a half pixel is drawn as two light rows (grey 180 and
    // 196 at 100%), lighter than the finder's default threshold.
    std::vector<ScreenStave> staves = FindStaves(shot.Crop(r.x, r.y, r.width, r.height), 60, 200);
    for (ScreenStave& s : staves) {
        for (double& line : s.lines)
            line += r.y;
        s.left += r.x;
        s.right += r.x;
    }
    return staves;
}

// The columns of a whole-bar rest drawn in the bar between x0 and x1 (an
// empty region when there is none): a block hanging from the stave's
// fourth line, wider than a space, where no other rest reaches (a half
// rest stands on the middle line, half a space lower; a quarter rest is
// narrower). The left fifth (a clef) is not looked at.
XGeometry WholeBarRestIn(const ScreenImage& image, const ScreenStave& stave, double x0, double x1)
{
    const int top = static_cast<int>(std::lround(stave.lines[1])) + 1;
    const int bottom = static_cast<int>(std::lround(stave.lines[1] + 0.35 * stave.Space()));
    XGeometry found;
    int run = 0;
    for (int x = static_cast<int>(x0 + (x1 - x0) / 5); x < static_cast<int>(x1) - 2; ++x) {
        bool dark = true;
        for (int y = top; y <= bottom && dark; ++y)
            dark = image.Dark(x, y);
        run = dark ? run + 1 : 0;
        if (run > found.width && run >= 1.2 * stave.Space())
            found = {x - run + 1, top, run, bottom - top + 1};
    }
    return found;
}

class MainWindowEndToEndGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ServerFailure(); }
    // One server for the process, started on the first call; empty once it runs.
    static const std::string& ServerFailure()
    {
        static std::string failure;
        static PrivateXServer server;
        static const bool started = [] {
            for (const char* program : {"Xvfb", "xdotool", "import", "convert", "compare", "pdftoppm", "pdfinfo"})
                if (!HasProgram(program)) {
                    failure = std::string(program) + " is not installed";
                    return false;
                }
            if (!server.Start({"-screen", "0", "1440x900x24"}, &failure))
                return false;
            // The server ends when its last client leaves: this process
            // stays one (a GDK connection of its own) while short clients
            // such as xdotool and import come and go.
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
    static std::string Display() { return std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""; }

    void SetUp() override
    {
        if (!ServerFailure().empty())
            GTEST_SKIP() << ServerFailure();
        m_renderScore = BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
        ASSERT_FALSE(m_renderScore.empty()) << "render-score is not built";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_session = std::make_unique<AppSession>(name, Display());
        ASSERT_TRUE(m_session->Made());
    }
    void TearDown() override
    {
        ScreenImage last;
        if (m_session && HasFailure() && m_session->Process().Running())
            m_session->Shot("at-failure", &last);
        if (m_session && HasFailure())
            std::fprintf(stderr, "program log (%s):\n%s\nscreenshots in %s\n", m_session->Artifacts().c_str(),
                         m_session->Log().c_str(), m_session->Artifacts().c_str());
        // Kills the program when it still runs.
        m_session.reset();
    }

    AppSession& App() { return *m_session; }
    XDriver& X() { return m_session->X(); }

    // The fixture score (four empty bars, treble and bass) in the test's files.
    std::string WriteFixture(const char* name)
    {
        const std::string path = App().Files() + "/" + name;
        EXPECT_TRUE(mvtest::SaveEmptyGrandStaffScore(path));
        return path;
    }

    std::string NoteList(const std::string& file)
    {
        const LimitedRun run = RunWithin({m_renderScore, file, "--note-list"}, 120000);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    // Starts ./run.sh with the files, waits for the main window and gives
    // it the keyboard focus; its geometry.
    XGeometry Start(const std::vector<std::string>& files)
    {
        XGeometry g;
        EXPECT_TRUE(App().StartRunScript(DUVEZIZ_SOURCE_DIR, files));
        const std::string window = App().WaitForMainWindow();
        EXPECT_FALSE(window.empty()) << "no window";
        if (window.empty())
            return g;
        EXPECT_TRUE(X().Focus(window));
        g = X().Geometry(window);
        return g;
    }

    // A screenshot once the window shows staves (a page is drawn).
    std::vector<ScreenStave> WaitForStaves(const std::string& step, const XGeometry& window, ScreenImage* shot,
                                           size_t atLeast = 1)
    {
        std::vector<ScreenStave> staves;
        App().ShotUntil(
            step, shot,
            [&](const ScreenImage& image) {
                staves = StavesIn(image, window);
                return staves.size() >= atLeast;
            },
            kRedrawLimitMs);
        return staves;
    }

    // A screenshot once the region differs from (or, with same, equals)
    // the reference's.
    bool WaitForRegion(const std::string& step, const ScreenImage& reference, const XGeometry& region, bool same,
                       ScreenImage* shot)
    {
        return App().ShotUntil(
            step, shot, [&](const ScreenImage& image) { return SameRegion(image, reference, region) == same; },
            kRedrawLimitMs);
    }

    // The same, with the shot's region taken where the treble stave now
    // stands: an info bar that comes or goes moves the page.
    bool WaitForAlignedRegion(const std::string& step, const ScreenImage& reference, const XGeometry& region,
                              const XGeometry& window, ScreenImage* shot)
    {
        const std::vector<ScreenStave> then = StavesIn(reference, window);
        if (then.empty())
            return false;
        return App().ShotUntil(
            step, shot,
            [&](const ScreenImage& image) {
                const std::vector<ScreenStave> now = StavesIn(image, window);
                if (now.empty() || image.width != reference.width || image.height != reference.height)
                    return false;
                const int dx = now[0].left - then[0].left;
                const int dy = static_cast<int>(std::lround(now[0].Top() - then[0].Top()));
                for (int y = std::max(0, region.y); y < std::min(image.height, region.y + region.height); ++y)
                    for (int x = std::max(0, region.x); x < std::min(image.width, region.x + region.width); ++x) {
                        const int mx = x + dx, my = y + dy;
                        if (mx < 0 || my < 0 || mx >= image.width || my >= image.height)
                            return false;
                        for (int c = 0; c < 3; ++c)
                            if (image.rgb[(static_cast<size_t>(my) * image.width + mx) * 3 + c] !=
                                reference.rgb[(static_cast<size_t>(y) * image.width + x) * 3 + c])
                                return false;
                    }
                return true;
            },
            kRedrawLimitMs);
    }

    // Screenshots until two in a row are the same: the screen stands.
    bool WaitUntilStill(const std::string& step)
    {
        ScreenImage last, now;
        if (!App().Shot(step + "-start", &last))
            return false;
        return PollUntil(
            [&] {
                if (!App().Shot(step, &now))
                    return false;
                const bool still = now.rgb == last.rgb;
                last = now;
                return still;
            },
            kFileLimitMs);
    }

    // Key 3 (the quarter note) and a click on the treble's second line in
    // bar 2; the screenshot before and the region of bar 2 on the treble.
    void EnterQuarterG4InBar2(const XGeometry& window, ScreenImage* before, XGeometry* bar2)
    {
        // The quarter-note tool once the score is shown: like every command
        // it hides the info bar's message, which gives the page more room
        // and moves it.
        ASSERT_GE(WaitForStaves("loaded", window, before, 2).size(), 2u) << App().LastShot();
        ASSERT_TRUE(X().Key("3"));
        ScreenImage last, now;
        ASSERT_TRUE(App().Shot("tool-chosen", &last));
        ASSERT_TRUE(PollUntil(
            [&] {
                if (!App().Shot("tool-settled", &now))
                    return false;
                const bool still = now.rgb == last.rgb;
                last = now;
                return still;
            },
            kFileLimitMs))
            << "the screen did not settle after the tool was chosen";
        const std::vector<ScreenStave> staves = WaitForStaves("opened", window, before, 2);
        ASSERT_GE(staves.size(), 2u) << "no treble and bass on the screen: " << App().LastShot();
        const ScreenStave& treble = staves[0];
        const std::vector<ScreenBarLine> ends = BarEnds(treble, FindBarLines(*before, treble, {staves[1]}));
        // The ends of bars 1 and 2 at least.
        ASSERT_GE(ends.size(), 2u) << App().LastShot();
        m_opened = staves;
        m_barEnds = ends;
        const double start = ends[0].X(), end = ends[1].X();
        ASSERT_GT(end - start, 6 * treble.Space());
        const int x = static_cast<int>(start + (end - start) / 3);
        const int y = treble.LineFromBottom(2);
        *bar2 = {static_cast<int>(start) + 2, static_cast<int>(treble.Top() - 4 * treble.Space()),
                 static_cast<int>(end - start) - 4, static_cast<int>(8 * treble.Space())};

        ASSERT_TRUE(X().Click(x, y));
        ScreenImage withNote;
        ASSERT_TRUE(WaitForRegion("note-entered", *before, *bar2, false, &withNote)) << "no note drawn";
        // The pointer off the page, so that no hover mark stays in the pictures.
        ASSERT_TRUE(X().MoveTo(window.x + 5, window.y + window.height - 5));
        // The entered note opens the pitch menu over the page; Escape closes
        // it and keeps the note. The screen is waited for until it stands.
        ASSERT_TRUE(X().Key("Escape"));
        ASSERT_TRUE(App().Shot("menu-closing", &last));
        ASSERT_TRUE(PollUntil(
            [&] {
                if (!App().Shot("menu-closed", &now))
                    return false;
                const bool still = now.rgb == last.rgb;
                last = now;
                return still;
            },
            kFileLimitMs))
            << "the screen did not settle after the pitch menu closed";
    }

    // The leftmost button of the alert window (its buttons sit along the
    // bottom, the first at the right): the first pixel off the window's
    // background along the buttons' middle row.
    bool ClickLeftmostAlertButton(const std::string& alert)
    {
        const XGeometry g = X().Geometry(alert);
        ScreenImage shot;
        if (!App().Shot("alert-buttons", &shot))
            return false;
        const int y = g.y + g.height - 27;
        if (y < 0 || y >= shot.height)
            return false;
        const int background = shot.Grey(g.x + 3, y);
        for (int x = g.x + 3; x < g.x + g.width / 2; ++x)
            if (std::abs(shot.Grey(x, y) - background) > 12)
                return X().Click(x + 20, y);
        return false;
    }

    std::unique_ptr<AppSession> m_session;
    std::string m_renderScore;
    // The staves and the bars' end lines as the score opened.
    std::vector<ScreenStave> m_opened;
    std::vector<ScreenBarLine> m_barEnds;
};

// A note by mouse, undo, redo, save, and the PDF export from the ribbon's
// Export menu; then a quit by SIGTERM.
TEST_F(MainWindowEndToEndGuiTest, EditUndoRedoSaveAndExportPDF)
{
    const std::string score = WriteFixture("score.mvd");
    const std::vector<std::string> fixtureNotes = Lines(NoteList(score));
    const XGeometry window = Start({score});
    ASSERT_GT(window.width, 0);

    ScreenImage before;
    XGeometry bar2;
    EnterQuarterG4InBar2(window, &before, &bar2);
    if (HasFatalFailure())
        return;
    ScreenImage withNote;
    ASSERT_TRUE(App().Shot("with-note", &withNote));

    // The four bars end in lines from the treble's top line to the bass's
    // bottom line, as render-score draws them.
    EXPECT_EQ(m_barEnds.size(), 4u);
    std::ostringstream off;
    for (const ScreenBarLine& line : m_barEnds)
        if (std::abs(line.top - m_opened[0].Top()) > 1 || std::abs(line.bottom - m_opened[1].Bottom()) > 1)
            off << " x " << line.X() << ": rows " << line.top << " to " << line.bottom << ";";
    EXPECT_TRUE(off.str().empty()) << "bar lines drawn off the staff lines (rows " << m_opened[0].Top() << " to "
                                   << m_opened[1].Bottom() << "):" << off.str();

    // Undo takes the note away, redo brings it back, as drawn. The undo
    // also closes the first note's hint, which moves the page.
    ASSERT_TRUE(X().Key("ctrl+z"));
    ScreenImage undone, redone;
    EXPECT_TRUE(WaitForAlignedRegion("undone", before, bar2, window, &undone)) << "undo left bar 2 changed";
    ASSERT_TRUE(X().Key("ctrl+shift+z"));
    EXPECT_TRUE(WaitForAlignedRegion("redone", withNote, bar2, window, &redone))
        << "redo did not bring the note back";

    const std::string fixtureBytes = ReadBytes(score);
    ASSERT_TRUE(X().Key("ctrl+s"));
    ASSERT_TRUE(PollUntil([&] { return ReadBytes(score) != fixtureBytes; }, kFileLimitMs)) << "nothing saved";

    // The Export item's drop-down arrow: the second arrow of the ribbon
    // (after New Blank's) in the Score tab.
    ScreenImage ribbon;
    ASSERT_TRUE(App().Shot("before-export", &ribbon));
    const std::vector<XGeometry> arrows = FindDownArrows(ribbon, {window.x, window.y, window.width, 160});
    ASSERT_GE(arrows.size(), 2u) << App().LastShot();
    const std::vector<std::string> known = X().VisibleWindows(App().Process().Pid());
    ASSERT_TRUE(X().Click(arrows[1].x + arrows[1].width / 2, arrows[1].y + arrows[1].height / 2));
    const std::string menu = X().WaitForNewWindow(App().Process().Pid(), known, kWindowLimitMs);
    ASSERT_FALSE(menu.empty()) << "no Export menu";
    ScreenImage menuShot;
    ASSERT_TRUE(App().Shot("export-menu", &menuShot));
    // "Export PDF..." is the last of its four items.
    const XGeometry m = X().Geometry(menu);
    ASSERT_TRUE(X().Click(m.x + m.width / 2, m.y + m.height * 7 / 8));

    std::vector<std::string> withMenu = known;
    withMenu.push_back(menu);
    const std::string dialog = X().WaitForNewWindow(App().Process().Pid(), withMenu, kWindowLimitMs);
    ASSERT_FALSE(dialog.empty()) << "no save dialog";
    ASSERT_TRUE(X().Focus(dialog));
    ScreenImage dialogShot;
    ASSERT_TRUE(App().Shot("export-dialog", &dialogShot));
    const std::string pdf = App().Files() + "/exported.pdf";
    ASSERT_TRUE(X().TypeChecked(pdf)) << "the name field never held " << pdf;
    ASSERT_TRUE(X().Key("Return"));
    ASSERT_TRUE(X().WaitWindowGone(App().Process().Pid(), dialog, kWindowLimitMs)) << "the dialog stays";
    // Written once pdfinfo reads the whole file.
    ASSERT_TRUE(PollUntil([&] { return RunWithin({"pdfinfo", pdf}, 10000).status == 0; }, kFileLimitMs))
        << "no PDF at " << pdf;
    ScreenImage exported;
    App().Shot("exported", &exported);

    // A quit: nothing is unsaved, so the program ends at once.
    ASSERT_TRUE(App().Process().Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(App().Process().WaitExit(kExitLimitMs, &status)) << "the program did not quit";
    EXPECT_EQ(status, 0);

    // The saved score: the fixture's notes and a quarter G4 in bar 2.
    const std::vector<std::string> saved = Lines(NoteList(score));
    std::vector<std::string> added;
    for (const std::string& line : saved)
        if (std::find(fixtureNotes.begin(), fixtureNotes.end(), line) == fixtureNotes.end())
            added.push_back(line);
    ASSERT_EQ(saved.size(), fixtureNotes.size() + 1) << NoteList(score);
    ASSERT_EQ(added.size(), 1u);
    int part = -1, stave = -1, midi = -1;
    double onset = -1, duration = -1;
    ASSERT_EQ(std::sscanf(added[0].c_str(), "%d %d %lf %d %lf", &part, &stave, &onset, &midi, &duration), 5);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(stave, 0);
    EXPECT_EQ(midi, 67) << "not G4";
    EXPECT_DOUBLE_EQ(duration, 1.0) << "not a quarter";
    EXPECT_GE(onset, 4.0) << "not in bar 2";
    EXPECT_LT(onset, 8.0) << "not in bar 2";

    // The exported PDF is render-score's PDF of the saved score, page by
    // page and pixel by pixel.
    const std::string reference = App().Files() + "/reference.pdf";
    const LimitedRun render = RunWithin({m_renderScore, score, "--pdf", reference}, 120000);
    ASSERT_EQ(render.status, 0) << render.err;
    const std::string pages = PdfInfoOfFile(pdf, "Pages");
    EXPECT_EQ(pages, PdfInfoOfFile(reference, "Pages"));
    EXPECT_EQ(PdfInfoOfFile(pdf, "Page size"), PdfInfoOfFile(reference, "Page size"));
    const std::string art = App().Artifacts();
    ASSERT_EQ(RunWithin({"pdftoppm", "-r", "100", "-png", pdf, art + "/exported"}, 120000).status, 0);
    ASSERT_EQ(RunWithin({"pdftoppm", "-r", "100", "-png", reference, art + "/reference"}, 120000).status, 0);
    const int pageCount = std::atoi(pages.c_str());
    ASSERT_GE(pageCount, 1);
    for (int p = 1; p <= pageCount; ++p) {
        // pdftoppm numbers the pages with as many digits as the last needs.
        const std::string digits = std::to_string(pageCount).size() == 1 ? std::to_string(p)
                                                                          : (p < 10 ? "0" : "") + std::to_string(p);
        const std::string a = art + "/exported-" + digits + ".png", b = art + "/reference-" + digits + ".png";
        const LimitedRun ae = RunWithin({"compare", "-metric", "AE", a, b, art + "/difference-" + digits + ".png"}, 60000);
        EXPECT_EQ(ae.err, "0") << "page " << p << " differs: " << a << " " << b;
    }
}

// A quit with an unsaved note asks to save the score before closing: Cancel
// keeps the program, Don't Save leaves the file as it was.
TEST_F(MainWindowEndToEndGuiTest, QuitAsksToSaveAndDontSaveKeepsTheFile)
{
    const std::string score = WriteFixture("score.mvd");
    const std::string fixtureBytes = ReadBytes(score);
    const XGeometry window = Start({score});
    ASSERT_GT(window.width, 0);
    ScreenImage before;
    XGeometry bar2;
    EnterQuarterG4InBar2(window, &before, &bar2);
    if (HasFatalFailure())
        return;

    const pid_t pid = App().Process().Pid();
    const std::vector<std::string> known = X().VisibleWindows(pid);
    ASSERT_TRUE(App().Process().Signal(SIGTERM));
    const std::string alert = X().WaitForNewWindow(pid, known, kWindowLimitMs);
    ASSERT_FALSE(alert.empty()) << "no question before closing";
    ASSERT_TRUE(X().Focus(alert));
    ScreenImage question;
    ASSERT_TRUE(App().Shot("save-question", &question));
    // Escape answers the alert's Cancel.
    ASSERT_TRUE(X().Key("Escape"));
    ASSERT_TRUE(X().WaitWindowGone(pid, alert, kWindowLimitMs)) << "Cancel left the alert open";
    EXPECT_FALSE(App().Process().WaitExit(1000)) << "Cancel ended the program";
    ScreenImage kept;
    ASSERT_TRUE(App().Shot("cancelled", &kept));
    EXPECT_TRUE(SameRegion(kept, before, bar2) == false) << "the note is gone after Cancel";

    // A quit that comes while the last one is still being answered is
    // dropped, and the answer may still be on its way out when the alert
    // has gone: the quit is sent again, as a user would, until the
    // question shows.
    const std::vector<std::string> known2 = X().VisibleWindows(pid);
    std::string again;
    const long long giveUp = MonotonicMs() + kWindowLimitMs;
    while (again.empty() && MonotonicMs() < giveUp) {
        ASSERT_TRUE(App().Process().Signal(SIGTERM));
        again = X().WaitForNewWindow(pid, known2, 2000);
    }
    ASSERT_FALSE(again.empty()) << "no question at the second quit";
    ASSERT_TRUE(X().Focus(again));
    // "Don't Save", the third button, is the leftmost.
    ASSERT_TRUE(ClickLeftmostAlertButton(again));
    int status = -1;
    ASSERT_TRUE(App().Process().WaitExit(kExitLimitMs, &status)) << "Don't Save did not end the program";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(score), fixtureBytes) << "the file changed";
}

// Started without a file: the start background; then a MusicXML file and a
// MIDI file, each opened with Ctrl+O and typed into the open dialog, in
// tabs of their own, each first page laid out as render-score lays it out.
TEST_F(MainWindowEndToEndGuiTest, OpenMusicXMLAndMidiFromTheStartBackground)
{
    const std::string suite = MusicXMLSuite();
    if (suite.empty())
        GTEST_SKIP() << "the MusicXML test suite (shared/testdata/musicxml-suite beside the source tree) is not there";
    const std::string xml = App().Files() + "/01a-Pitches-Pitches.xml";
    {
        std::ifstream in(suite + "/01a-Pitches-Pitches.xml", std::ios::binary);
        ASSERT_TRUE(in);
        std::ofstream(xml, std::ios::binary) << in.rdbuf();
    }
    // Eight bars of quarter notes up and down a C major scale, one track,
    // written by python3-mido.
    const std::string midi = App().Files() + "/scale.mid";
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const LimitedRun gen = RunWithin({python, "-c",
                                      "import mido, sys\n"
                                      "f = mido.MidiFile(ticks_per_beat=480)\n"
                                      "t = mido.MidiTrack()\n"
                                      "f.tracks.append(t)\n"
                                      "t.append(mido.MetaMessage('time_signature', numerator=4, denominator=4))\n"
                                      "steps = [60, 62, 64, 65, 67, 69, 71, 72]\n"
                                      "for n in (steps + steps[::-1]) * 2:\n"
                                      "    t.append(mido.Message('note_on', note=n, velocity=80, time=0))\n"
                                      "    t.append(mido.Message('note_off', note=n, velocity=0, time=480))\n"
                                      "f.save(sys.argv[1])\n",
                                      midi},
                                     60000);
    ASSERT_EQ(gen.status, 0) << gen.err;

    // Past the first runs, which open the sample scores.
    App().PresetSetting("Settings", "Runs", 3);
    const XGeometry window = Start({});
    ASSERT_GT(window.width, 0);
    ScreenImage start;
    ASSERT_TRUE(App().Shot("start-background", &start));
    EXPECT_TRUE(StavesIn(start, window).empty()) << "staves before any score";
    // The background art: the blue logo in the middle of the empty panel.
    long blue = 0;
    for (int y = window.y + window.height * 3 / 10; y < window.y + window.height * 7 / 10 && y < start.height; ++y)
        for (int x = window.x + window.width * 3 / 10; x < window.x + window.width * 7 / 10 && x < start.width; ++x) {
            const uint8_t* p = &start.rgb[(static_cast<size_t>(y) * start.width + x) * 3];
            blue += p[2] > p[0] + 80;
        }
    EXPECT_GT(blue, 500) << "no logo on the start background: " << App().LastShot();

    const pid_t pid = App().Process().Pid();
    for (const std::string& file : {xml, midi}) {
        const std::string base = file.substr(file.rfind('/') + 1);
        ASSERT_TRUE(X().Focus(App().MainWindow()));
        const std::vector<std::string> known = X().VisibleWindows(pid);
        ASSERT_TRUE(X().Key("ctrl+o"));
        const std::string dialog = X().WaitForNewWindow(pid, known, kWindowLimitMs);
        ASSERT_FALSE(dialog.empty()) << "no open dialog for " << base;
        ASSERT_TRUE(X().Focus(dialog));
        ASSERT_TRUE(X().Key("ctrl+l"));
        ASSERT_TRUE(X().TypeChecked(file)) << "the location field never held " << file;
        ScreenImage typed;
        App().Shot("open-" + base, &typed);
        ASSERT_TRUE(X().Key("Return"));
        ASSERT_TRUE(X().WaitWindowGone(pid, dialog, kWindowLimitMs)) << "the open dialog stays";
        if (file == midi) {
            // A MIDI file asks for its import options first: OK as they are.
            const std::string options = X().WaitForNewWindow(pid, known, kWindowLimitMs);
            ASSERT_FALSE(options.empty()) << "no import options for " << base;
            ASSERT_TRUE(X().Focus(options));
            ScreenImage asked;
            App().Shot("options-" + base, &asked);
            ASSERT_TRUE(X().Key("Return"));
            ASSERT_TRUE(X().WaitWindowGone(pid, options, kWindowLimitMs)) << "the import options stay";
        }
        ASSERT_TRUE(X().Focus(App().MainWindow()));
        // The window's title (what window lists show) names the new tab's file.
        std::string title;
        EXPECT_TRUE(PollUntil(
            [&] {
                title = X().Xdo({"getwindowname", App().MainWindow()}).out;
                return title.find(" - " + base) != std::string::npos;
            },
            kRedrawLimitMs))
            << "title " << title;

        // The editor's first system beside render-score's: as many staves,
        // as many bar lines, each at the same place along the system
        // (within 2% of its width) and the same gaps between the staves
        // in staff spaces (within half a space). The editor draws at a
        // zoom of its own, so only proportions compare.
        ScreenImage shown;
        const std::vector<ScreenStave> staves = WaitForStaves("shown-" + base, window, &shown);
        ASSERT_FALSE(staves.empty()) << "no page of " << base << " shown";
        const std::string pngFolder = App().Artifacts() + "/render-" + base;
        mkdir(pngFolder.c_str(), 0755);
        ASSERT_EQ(RunWithin({m_renderScore, file, "--png", pngFolder, "--pages", "1"}, 120000).status, 0);
        ScreenImage page;
        ASSERT_TRUE(XDriver::ReadPicture(pngFolder + "/page-1.png", &page));
        const std::vector<ScreenStave> pageStaves = FindStaves(page);
        ASSERT_FALSE(pageStaves.empty());
        const std::vector<ScreenStave> screenSystem = FirstSystem(staves), pageSystem = FirstSystem(pageStaves);
        ASSERT_EQ(screenSystem.size(), pageSystem.size()) << base;
        for (size_t i = 1; i < pageSystem.size(); ++i)
            EXPECT_NEAR((screenSystem[i].Top() - screenSystem[i - 1].Bottom()) / screenSystem[0].Space(),
                        (pageSystem[i].Top() - pageSystem[i - 1].Bottom()) / pageSystem[0].Space(), 0.5)
                << base;
        std::vector<ScreenStave> screenBelow(screenSystem.begin() + 1, screenSystem.end());
        std::vector<ScreenStave> pageBelow(pageSystem.begin() + 1, pageSystem.end());
        const std::vector<ScreenBarLine> screenBars = BarEnds(screenSystem[0], FindBarLines(shown, screenSystem[0], screenBelow));
        const std::vector<ScreenBarLine> pageBars = BarEnds(pageSystem[0], FindBarLines(page, pageSystem[0], pageBelow));
        ASSERT_EQ(screenBars.size(), pageBars.size()) << base << ": " << App().LastShot();
        const double screenWidth = screenSystem[0].right - screenSystem[0].left;
        const double pageWidth = pageSystem[0].right - pageSystem[0].left;
        for (size_t i = 0; i < pageBars.size(); ++i)
            EXPECT_NEAR((screenBars[i].X() - screenSystem[0].left) / screenWidth,
                        (pageBars[i].X() - pageSystem[0].left) / pageWidth, 0.02)
                << base << " bar line " << i;
    }
    EXPECT_TRUE(App().Process().Running());
    ASSERT_TRUE(App().Process().Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(App().Process().WaitExit(kExitLimitMs, &status)) << "the program did not quit";
    EXPECT_EQ(status, 0);
}

// A MusicXML file whose first bar is empty (one rest for the whole 4/4
// bar) with a quarter note entered there by a click: the rest gives way
// to the note, the bar keeps its four beats, and in the file saved
// through the Save As dialog every later note keeps its onset.
TEST_F(MainWindowEndToEndGuiTest, NoteEnteredIntoAnImportedEmptyBarKeepsTheLaterBarsInPlace)
{
    const std::string suite = MusicXMLSuite();
    if (suite.empty())
        GTEST_SKIP() << "the MusicXML test suite (shared/testdata/musicxml-suite beside the source tree) is not there";
    const std::string xml = App().Files() + "/46c-Midmeasure-Clef.xml";
    {
        std::ifstream in(suite + "/46c-Midmeasure-Clef.xml", std::ios::binary);
        ASSERT_TRUE(in);
        std::ofstream(xml, std::ios::binary) << in.rdbuf();
    }
    const std::vector<std::string> original = Lines(NoteList(xml));
    // Bar 1 holds nothing that sounds: the first note is bar 2's.
    ASSERT_FALSE(original.empty());
    int part = -1, stave = -1, midi = -1;
    double onset = -1, duration = -1;
    ASSERT_EQ(std::sscanf(original[0].c_str(), "%d %d %lf %d %lf", &part, &stave, &onset, &midi, &duration), 5);
    ASSERT_DOUBLE_EQ(onset, 4.0);

    const XGeometry window = Start({xml});
    ASSERT_GT(window.width, 0);
    ScreenImage before;
    ASSERT_FALSE(WaitForStaves("loaded", window, &before).empty()) << App().LastShot();
    // The quarter-note tool; its hint moves the page, so the staves are
    // found once the screen stands.
    ASSERT_TRUE(X().Key("3"));
    ASSERT_TRUE(WaitUntilStill("tool-chosen")) << "the screen did not settle after the tool was chosen";
    const std::vector<ScreenStave> staves = WaitForStaves("opened", window, &before);
    ASSERT_FALSE(staves.empty()) << App().LastShot();
    const ScreenStave& line = staves[0];
    const std::vector<ScreenBarLine> ends = BarEnds(line, FindBarLines(before, line));
    ASSERT_GE(ends.size(), 2u) << App().LastShot();
    // Bar 1 from the stave's start (clef, key and time in it) to its end.
    const double start = line.left, end = ends[0].X();
    const XGeometry bar1 = {static_cast<int>(start) + 2, static_cast<int>(line.Top() - 4 * line.Space()),
                            static_cast<int>(end - start) - 4, static_cast<int>(12 * line.Space())};
    const XGeometry rest = WholeBarRestIn(before, line, start, end);
    ASSERT_GT(rest.width, 0) << "no whole-bar rest seen in bar 1: " << App().LastShot();

    // A click on the treble's second line (G4) in bar 1, below the rest.
    const int clickX = rest.x + rest.width / 2;
    ASSERT_TRUE(X().Click(clickX, line.LineFromBottom(2)));
    ScreenImage withNote;
    ASSERT_TRUE(WaitForRegion("note-entered", before, bar1, false, &withNote))
        << "no note drawn after a click at " << clickX << ", " << line.LineFromBottom(2) << " (the rest at " << rest.x
        << " to " << rest.x + rest.width << ", the bar line at " << end << ")";
    ASSERT_TRUE(X().MoveTo(window.x + 5, window.y + window.height - 5));
    // Escape closes the pitch menu the note opened and keeps the note.
    ASSERT_TRUE(X().Key("Escape"));
    ASSERT_TRUE(WaitUntilStill("menu-closed")) << "the screen did not settle after the pitch menu closed";

    // Save: a score from MusicXML goes to the Save As dialog.
    const std::string saved = App().Files() + "/edited.mvd";
    const pid_t pid = App().Process().Pid();
    const std::vector<std::string> known = X().VisibleWindows(pid);
    ASSERT_TRUE(X().Key("ctrl+s"));
    const std::string dialog = X().WaitForNewWindow(pid, known, kWindowLimitMs);
    ASSERT_FALSE(dialog.empty()) << "no Save As dialog";
    ASSERT_TRUE(X().Focus(dialog));
    ScreenImage dialogShot;
    ASSERT_TRUE(App().Shot("save-as-dialog", &dialogShot));
    ASSERT_TRUE(X().TypeChecked(saved)) << "the name field never held " << saved;
    ASSERT_TRUE(X().Key("Return"));
    ASSERT_TRUE(X().WaitWindowGone(pid, dialog, kWindowLimitMs)) << "the dialog stays";
    ASSERT_TRUE(PollUntil([&] { return PathExists(saved) && !ReadBytes(saved).empty(); }, kFileLimitMs))
        << "nothing saved at " << saved;
    ASSERT_TRUE(X().Focus(App().MainWindow()));
    ScreenImage after;
    ASSERT_TRUE(WaitUntilStill("saved"));
    ASSERT_TRUE(App().Shot("after-save", &after));
    // Where the page now stands: the edit may re-space the bar.
    const std::vector<ScreenStave> now = StavesIn(after, window);
    ASSERT_FALSE(now.empty()) << App().LastShot();
    const std::vector<ScreenBarLine> nowEnds = BarEnds(now[0], FindBarLines(after, now[0]));
    ASSERT_GE(nowEnds.size(), 2u) << App().LastShot();
    // No whole-bar rest is left beside the note: the rests that fill the
    // bar after it stand on the middle line (a half rest) or across it.
    EXPECT_EQ(WholeBarRestIn(after, now[0], now[0].left, nowEnds[0].X()).width, 0)
        << "the whole-bar rest stays beside the note: " << App().LastShot();

    // Nothing is unsaved, so the program ends at once.
    ASSERT_TRUE(App().Process().Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(App().Process().WaitExit(kExitLimitMs, &status)) << "the program did not quit";
    EXPECT_EQ(status, 0);

    // The saved score: every note of the file at its onset, and the G4
    // quarter in bar 1.
    const std::vector<std::string> edited = Lines(NoteList(saved));
    std::vector<std::string> added, missing;
    for (const std::string& l : edited)
        if (std::find(original.begin(), original.end(), l) == original.end())
            added.push_back(l);
    for (const std::string& l : original)
        if (std::find(edited.begin(), edited.end(), l) == edited.end())
            missing.push_back(l);
    std::ostringstream moved;
    for (const std::string& l : missing)
        moved << "\n  " << l;
    EXPECT_TRUE(missing.empty()) << "notes of the file moved or lost (part stave onset pitch length):" << moved.str()
                                 << "\nsaved:\n" << NoteList(saved);
    ASSERT_EQ(added.size(), 1u) << NoteList(saved);
    ASSERT_EQ(std::sscanf(added[0].c_str(), "%d %d %lf %d %lf", &part, &stave, &onset, &midi, &duration), 5);
    EXPECT_EQ(midi, 67) << "not G4";
    EXPECT_DOUBLE_EQ(duration, 1.0) << "not a quarter";
    EXPECT_GE(onset, 0.0);
    EXPECT_LT(onset, 4.0) << "not in bar 1";
}

} // namespace
