#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/model/MVScore.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/XDriver.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/ScratchHome.h"

namespace {

using ChildProcess = testsupport::ProcessGroup;
using testsupport::ScratchHome;
using testsupport::ScreenImage;
using testsupport::XDriver;

std::string ReadText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The built launcher on an X server of the test's own (the fixture's
// backend keeps a connection to it between the runs), with a fresh HOME
// and XDG folders each time.
class LLauncherGuiTest : public LGtkPrivateServerFixture {
protected:
  // Starts the launcher and waits until its main window is mapped. By
  // class: the window carries no X title (the caption is drawn inside).
  void StartAndWaitForWindow(ScratchHome &home, ChildProcess &child,
                             const std::string &errors,
                             std::string *window = nullptr) {
    ASSERT_TRUE(home.Made());
    home.UseOwnXdgFolders();
    home.SetEnv("GSETTINGS_BACKEND", "memory");
    home.SetEnv("GTK_THEME", "Adwaita");
    home.SetEnv("NO_AT_BRIDGE", "1");
    home.SetEnv("GDK_BACKEND", "x11");
    ASSERT_TRUE(child.Start({DUVEZIZ_LAUNCHER_PATH}, {}, errors));
    const std::string found =
        CommandOutput("timeout 60 xdotool search --sync --onlyvisible --class "
                      "Duveziz 2>/dev/null");
    ASSERT_FALSE(found.empty()) << "no main window mapped; the launcher said:\n"
                                << ReadText(errors);
    if (window)
      *window = found.substr(0, found.find('\n'));
  }
};

} // namespace

TEST_F(LLauncherGuiTest, TheMainWindowOpensAndATerminationSignalClosesIt) {
  struct Case {
    const char *name;
    std::vector<int> signals;
  };
  // A second SIGTERM before the first quit is answered must not kill the
  // process either.
  const Case cases[] = {
      {"SIGTERM", {SIGTERM}},
      {"SIGINT", {SIGINT}},
      {"SIGTERM twice", {SIGTERM, SIGTERM}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home("launcher-gui");
    ChildProcess child;
    const std::string errors = home.Root() + "/stderr.txt";
    StartAndWaitForWindow(home, child, errors);
    if (HasFatalFailure())
      return;
    for (int signal : c.signals)
      // A later signal may find the program gone already.
      ASSERT_TRUE(child.Signal(signal) || !child.Running());
    int status = 0;
    ASSERT_TRUE(child.WaitExit(10000, &status))
        << "still running after the signal";
    ASSERT_LT(status, 128) << "ended by signal " << status - 128 << "\n"
                           << ReadText(errors);
    EXPECT_EQ(status, 0) << ReadText(errors);
    // The window's size was stored on the way out.
    const std::string settings = CommandOutput(
        "cat " + home.Root() + "/config/Duveziz/*.prefs 2>/dev/null");
    EXPECT_NE(settings.find("MainWindow"), std::string::npos) << settings;
  }
}

// The title bar's close button (top-left corner) ends the program too: a
// destroyed main window leaves no process behind.
TEST_F(LLauncherGuiTest, TheCloseButtonEndsTheProgram) {
  ScratchHome home("launcher-gui");
  ChildProcess child;
  const std::string errors = home.Root() + "/stderr.txt";
  std::string window;
  StartAndWaitForWindow(home, child, errors, &window);
  if (HasFatalFailure())
    return;
  ASSERT_EQ(Xdotool("mousemove --window " + window + " 15 12 click 1"), 0);
  int status = 0;
  ASSERT_TRUE(child.WaitExit(10000, &status))
      << "still running after the close button";
  ASSERT_LT(status, 128) << ReadText(errors);
  EXPECT_EQ(status, 0) << ReadText(errors);
}

// --- The application shell on the real main window --------------------------

namespace {

// A launcher of the test's own beside both built bundles and the data
// folder, so that the language decides between English and French.
class ShellLauncher {
public:
  ShellLauncher() : m_folder("shell-launcher") {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(DUVEZIZ_LAUNCHER_PATH).parent_path();
    m_path = m_folder / "Duveziz";
    fs::copy_file(DUVEZIZ_LAUNCHER_PATH, m_path);
    fs::permissions(m_path, fs::perms::owner_all);
    fs::create_symlink(built / "Duveziz-paid-en.so", m_folder / "Duveziz-paid-en.so");
    fs::create_symlink(DUVEZIZ_BUNDLE_FR_PATH, m_folder / "Duveziz-paid-fr.so");
    fs::create_symlink(fs::canonical(built / "data"), m_folder / "data");
  }
  const std::string &Path() const { return m_path; }

private:
  testsupport::ScratchFolder m_folder;
  std::string m_path;
};

class LAppShellGuiTest : public LGtkPrivateServerFixture {
protected:
  void SetUp() override {
    LGtkPrivateServerFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_TRUE(m_home.Made());
    m_home.UseOwnXdgFolders();
    m_files = m_home.Root() + "/files";
    std::filesystem::create_directories(m_files);
  }
  // The program's environment: a fresh desktop, no session bus unless one
  // is given.
  std::map<std::string, std::string>
  Env(std::map<std::string, std::string> more = {}) const {
    std::map<std::string, std::string> env = {
        {"GSETTINGS_BACKEND", "memory"}, {"GTK_THEME", "Adwaita"},
        {"NO_AT_BRIDGE", "1"},           {"GDK_BACKEND", "x11"},
        {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
        {"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "C.UTF-8"}};
    for (const auto &[k, v] : more)
      env[k] = v;
    return env;
  }
  // The first visible window of the process, "" after a minute.
  static std::string WindowOf(pid_t pid) {
    const std::string found = CommandOutput(
        "timeout 60 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
        " 2>/dev/null");
    return found.substr(0, found.find('\n'));
  }
  static std::string Title(const std::string &window) {
    std::string t = CommandOutput("xdotool getwindowname " + window + " 2>/dev/null");
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
      t.pop_back();
    return t;
  }
  static std::string TitleWhen(const std::string &window, const std::string &part) {
    std::string t;
    for (int i = 0; i < 200; ++i) {
      t = Title(window);
      if (t.find(part) != std::string::npos)
        break;
      usleep(50000);
    }
    return t;
  }
  static bool Geometry(const std::string &window, int &w, int &h) {
    const std::string g = CommandOutput("xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    const size_t wi = g.find("WIDTH="), hi = g.find("HEIGHT=");
    if (wi == std::string::npos || hi == std::string::npos)
      return false;
    w = std::atoi(g.c_str() + wi + 6);
    h = std::atoi(g.c_str() + hi + 7);
    return true;
  }
  std::string Shot(const std::string &name) {
    const std::string path = std::string(DUVEZIZ_SHELL_SHOTS_DIR) + "/" + name + ".png";
    std::filesystem::create_directories(DUVEZIZ_SHELL_SHOTS_DIR);
    std::system(("import -window root '" + path + "' 2>/dev/null").c_str());
    return path;
  }
  // The program under a session bus of its own (dbus-run-session); its
  // main window and the bus's address for later launches.
  void StartUnderBus(ChildProcess &child, const std::string &errors, std::map<std::string, std::string> env,
                     std::string &window, std::string &bus) {
    const std::string address = m_home.Root() + "/bus-address";
    std::remove(address.c_str());
    env["DBUS_SESSION_BUS_ADDRESS"] = "";
    ASSERT_TRUE(child.Start({"dbus-run-session", "--", "sh", "-c",
                             "printf %s \"$DBUS_SESSION_BUS_ADDRESS\" > '" + address + "'; exec '" +
                                 m_launcher.Path() + "'"},
                            Env(env), errors));
    const std::string found = CommandOutput(
        "timeout 60 xdotool search --sync --onlyvisible --class Duveziz 2>/dev/null");
    ASSERT_FALSE(found.empty()) << ReadText(errors);
    window = found.substr(0, found.find('\n'));
    bus = ReadText(address);
    ASSERT_FALSE(bus.empty());
  }
  // A later launch with the arguments under that bus; its exit status.
  int HandOver(const std::string &bus, const std::vector<std::string> &arguments) {
    ChildProcess later;
    std::vector<std::string> argv = {m_launcher.Path()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (!later.Start(argv, Env({{"DBUS_SESSION_BUS_ADDRESS", bus}}), m_home.Root() + "/later.txt", m_files))
      return -1;
    int status = -1;
    return later.WaitExit(30000, &status) ? status : -2;
  }
  // Ends the program under the bus by its own pid.
  static void EndUnderBus(ChildProcess &child, const std::string &window, const std::string &errors) {
    const pid_t program = std::atoi(CommandOutput("xdotool getwindowpid " + window + " 2>/dev/null").c_str());
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(program, SIGTERM), 0);
    int status = -1;
    ASSERT_TRUE(child.WaitExit(15000, &status)) << "still running after SIGTERM";
    EXPECT_EQ(status, 0) << ReadText(errors);
  }
  static void EndWithSignal(ChildProcess &child, const std::string &errors) {
    ASSERT_TRUE(child.Signal(SIGTERM));
    int status = 0;
    ASSERT_TRUE(child.WaitExit(15000, &status)) << "still running after SIGTERM";
    EXPECT_EQ(status, 0) << ReadText(errors);
  }

  testsupport::ScratchHome m_home{"shell-gui"};
  std::string m_files;
  ShellLauncher m_launcher;
};

} // namespace

// The user's language picks the bundle: French shows its marked captions,
// a language without a bundle shows English.
TEST_F(LAppShellGuiTest, TheBundleOfTheUsersLanguageShowsItsCaptions) {
  struct Case {
    const char *language;
    const char *title;
  };
  for (const Case &c : {Case{"fr", "[fr] Duveziz"}, Case{"ja:ko", "Duveziz"}}) {
    SCOPED_TRACE(c.language);
    ChildProcess child;
    const std::string errors = m_home.Root() + "/stderr.txt";
    ASSERT_TRUE(child.Start({m_launcher.Path()}, Env({{"LANGUAGE", c.language}}), errors));
    const std::string window = WindowOf(child.Pid());
    ASSERT_FALSE(window.empty()) << ReadText(errors);
    const std::string title = TitleWhen(window, c.title);
    EXPECT_EQ(title.rfind(c.title, 0), 0u) << title;
    if (std::string(c.language) == "fr")
      Shot("french-caption");
    EndWithSignal(child, errors);
  }
}

// A second launch under the same session bus hands its file to the running
// program, which opens it as a tab of its one window; the second launch
// ends with status 0 and maps no window of its own.
TEST_F(LAppShellGuiTest, ASecondLaunchHandsItsFileToTheRunningProgram) {
  if (!HasProgram("dbus-run-session"))
    GTEST_SKIP() << "dbus-run-session is not installed";
  const std::string score = m_files + "/b.mvd";
  {
    auto made = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Build();
    ASSERT_TRUE(MVSaveScoreFile(made.get(), score.c_str()));
  }
  ChildProcess first;
  const std::string errors = m_home.Root() + "/first.txt";
  std::string mainWindow, bus;
  StartUnderBus(first, errors, {}, mainWindow, bus);
  if (HasFatalFailure())
    return;
  EXPECT_EQ(HandOver(bus, {"b.mvd"}), 0) << ReadText(m_home.Root() + "/later.txt");

  const std::string title = TitleWhen(mainWindow, "b.mvd");
  EXPECT_NE(title.find(" - b.mvd"), std::string::npos) << title << "\n" << ReadText(errors);
  const std::string windows = CommandOutput("xdotool search --onlyvisible --class Duveziz 2>/dev/null");
  EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), 1) << windows;
  Shot("handed-over-tab");
  EndUnderBus(first, mainWindow, errors);
}

// A quit while a modal alert of the program is up is refused: the program
// keeps running; once the alert is answered, the next quit closes it.
TEST_F(LAppShellGuiTest, AQuitWhileAnAlertIsOpenIsRefusedAndTheNextOneCloses) {
  // A file that is not there: the program says so in a modal alert.
  ChildProcess child;
  const std::string errors = m_home.Root() + "/stderr.txt";
  ASSERT_TRUE(child.Start({m_launcher.Path(), m_files + "/missing.mvd"}, Env(), errors));
  const std::string main = WindowOf(child.Pid());
  ASSERT_FALSE(main.empty()) << ReadText(errors);
  std::string alert;
  for (int i = 0; i < 600 && alert.empty(); ++i) {
    std::istringstream list(
        CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(child.Pid()) + " 2>/dev/null"));
    for (std::string id; list >> id;)
      if (id != main)
        alert = id;
    if (alert.empty())
      usleep(100000);
  }
  ASSERT_FALSE(alert.empty()) << ReadText(errors);
  Shot("alert-open");
  ASSERT_TRUE(child.Signal(SIGTERM));
  usleep(1500000);
  EXPECT_TRUE(child.Running()) << ReadText(errors);
  const std::string still =
      CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(child.Pid()) + " 2>/dev/null");
  EXPECT_NE(still.find(alert), std::string::npos) << "the alert went away";
  // The alert takes Return (typed into it once it has the focus); then a
  // quit ends the program.
  bool answered = false;
  for (int i = 0; i < 50 && !answered; ++i) {
    Xdotool("windowfocus --sync " + alert);
    Xdotool("key Return");
    usleep(200000);
    answered = CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(child.Pid()) + " 2>/dev/null")
                   .find(alert) == std::string::npos;
  }
  ASSERT_TRUE(answered) << "the alert stayed";
  // The refused quit is not kept for later: the program still runs.
  usleep(1500000);
  EXPECT_TRUE(child.Running()) << "a refused quit came back once the alert closed";
  EndWithSignal(child, errors);
}

// The size a window had when the program ended comes back at the next
// start.
TEST_F(LAppShellGuiTest, ARelaunchRestoresTheSize) {
  const std::string errors = m_home.Root() + "/stderr.txt";
  int w0 = 0, h0 = 0;
  {
    ChildProcess child;
    ASSERT_TRUE(child.Start({m_launcher.Path()}, Env(), errors));
    const std::string window = WindowOf(child.Pid());
    ASSERT_FALSE(window.empty()) << ReadText(errors);
    ASSERT_EQ(Xdotool("windowsize --sync " + window + " 1200 820"), 0);
    usleep(500000);
    ASSERT_TRUE(Geometry(window, w0, h0));
    EndWithSignal(child, errors);
  }
  ChildProcess again;
  ASSERT_TRUE(again.Start({m_launcher.Path()}, Env(), errors));
  const std::string window = WindowOf(again.Pid());
  ASSERT_FALSE(window.empty()) << ReadText(errors);
  usleep(500000);
  int w = 0, h = 0;
  ASSERT_TRUE(Geometry(window, w, h));
  EXPECT_EQ(w, w0);
  EXPECT_EQ(h, h0);
  EndWithSignal(again, errors);
}

// The info bar above the status bar, at scale 1 and 2 (looked at by eye):
// a file of a kind the program does not open brings it up; its close cross
// hides it.
TEST_F(LAppShellGuiTest, TheInfoBarShowsAboveTheStatusBarAndItsCrossHidesIt) {
  if (!HasProgram("dbus-run-session"))
    GTEST_SKIP() << "dbus-run-session is not installed";
  std::ofstream(m_files + "/notes.txt") << "text";
  for (const char *scale : {"1", "2"}) {
    SCOPED_TRACE(scale);
    ChildProcess child;
    const std::string errors = m_home.Root() + "/stderr.txt";
    std::string window, bus;
    StartUnderBus(child, errors, {{"GDK_SCALE", scale}}, window, bus);
    if (HasFatalFailure())
      return;
    // Handed over once the window is up, so that no start-up command takes
    // the hint away again.
    EXPECT_EQ(HandOver(bus, {"notes.txt"}), 0);
    // The bar's yellow, found on the screen: its rows and its right end.
    int top = -1, bottom = -1, right = -1;
    ScreenImage image;
    for (int i = 0; i < 100 && top < 0; ++i) {
      usleep(100000);
      const std::string path = Shot(std::string("info-bar-scale-") + scale);
      if (!XDriver::ReadPicture(path, &image))
        continue;
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
          const size_t k = (size_t(y) * image.width + x) * 3;
          if (image.rgb[k] == 255 && image.rgb[k + 1] == 245 && image.rgb[k + 2] == 131) {
            if (top < 0)
              top = y;
            bottom = y;
            right = std::max(right, x);
          }
        }
    }
    ASSERT_GE(top, 0) << "no info bar on the screen";
    // 40 pixels at scale 1, 81 at 2, less its top line.
    EXPECT_EQ(bottom - top + 2, std::string(scale) == "1" ? 40 : 81);
    if (std::string(scale) == "1") {
      // The cross: 2 characters in from the right end, on the centre line.
      ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(right - 18) + " " + std::to_string((top + bottom) / 2) +
                        " click 1"),
                0);
      bool gone = false;
      for (int i = 0; i < 50 && !gone; ++i) {
        usleep(100000);
        if (!XDriver::ReadPicture(Shot("info-bar-closed"), &image))
          continue;
        gone = true;
        for (int x = 0; x < image.width && gone; ++x) {
          const size_t k = (size_t((top + bottom) / 2) * image.width + x) * 3;
          gone = !(image.rgb[k] == 255 && image.rgb[k + 1] == 245 && image.rgb[k + 2] == 131);
        }
      }
      EXPECT_TRUE(gone) << "the cross left the bar up";
    }
    EndUnderBus(child, window, errors);
  }
}
