#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/ScratchHome.h"

namespace {

using ChildProcess = testsupport::ProcessGroup;
using testsupport::ScratchHome;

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
