/*
 * Checks the choices offered when a save runs out of disk space, the clean-up of old temporary
 * files, and how licence texts are joined. No real menu or file manager is opened: the fixture
 * installs Choose, which answers from a Script and records the rows shown, and Launch, which
 * records the command line. A test fills m_script, opens the dialog and compares the result with
 * what was recorded. Both hooks are removed again in TearDown.
 */
#include "tests/support/LMacWindowFixture.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/LFile.h"
#include "library/widgets/LDialogMenu.h"
#include "mac/dialogs/LFileLowDiskSpaceDialog.h"
#include "mac/services/LLicenseTerms.h"
#include "mac/menus/LMainMenu.h"
#include "platform/files/PDesktop.h"
#include "platform/menus/PMenu.h"

// The low-disk-space choice with a scripted user, the licence registry
// and the application name.

namespace {

struct Script {
    Script() = default;
    explicit Script(std::vector<int> a) : answers(std::move(a)) {}
    std::vector<int> answers;
    size_t next = 0;
    std::vector<std::vector<int>> shown; // the ids of each showing
};

// The row table ends at the first id that is not positive. That id is recorded too, which is why
// the expected lists end in -1. Once the answers are used up the reply is -1, which closes the
// dialog, so one that keeps reopening cannot run on without end.
int Choose(const LDialogMenuItem* rows, void* context)
{
    auto* script = static_cast<Script*>(context);
    std::vector<int> ids;
    for (const LDialogMenuItem* row = rows;; ++row) {
        ids.push_back(row->id);
        if (row->id <= 0)
            break;
    }
    script->shown.push_back(ids);
    return script->next < script->answers.size() ? script->answers[script->next++] : -1;
}

// Global because the launcher is installed without a context; SetUp empties it for the next test.
std::vector<std::vector<std::string>> gLaunched;

bool Launch(const char* const* argv, void*)
{
    std::vector<std::string> args;
    for (; *argv; ++argv)
        args.push_back(*argv);
    gLaunched.push_back(args);
    return true;
}

// Creates the file and then sets both its access and its modification time back by the given age.
void WriteFile(const std::string& path, long ageSeconds)
{
    std::ofstream(path) << "x";
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= ageSeconds;
    times[1] = times[0];
    utimes(path.c_str(), times);
}

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class LFileLowDiskSpaceDialogTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // The chooser keeps the address of m_script. Tests therefore assign new contents to it and
        // do not pass another object.
        LFileLowDiskSpaceDialog::SetChooser(&Choose, &m_script);
        PDesktopSetLauncher(&Launch, nullptr);
        gLaunched.clear();
    }
    void TearDown() override
    {
        LFileLowDiskSpaceDialog::SetChooser(nullptr, nullptr);
        PDesktopSetLauncher(nullptr, nullptr);
        LMacWindowFixture::TearDown();
    }
    Script m_script;
};

TEST_F(LFileLowDiskSpaceDialogTest, EachChoiceGivesItsAnswer)
{
    // A row holds the user's answers and the results expected from the two dialogs. 302 opens the
    // folder and shows the choice again, so {302, 302, 303} takes three showings and ends with the
    // 1 that 303 gives. The unknown 999 counts like a cancel, 0.
    struct Case {
        std::vector<int> answers;
        int relocating;
        int noRelocate;
    } cases[] = {
        {{303}, 1, 1},
        {{-1}, 0, 0},
        {{301}, 3, 0},           // the no-relocate table has no such row
        {{302, 302, 303}, 1, 1}, // explore twice, then try again
        {{302, -1}, 0, 0},
        {{300}, 1, 1},
        {{999}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.front());
        m_script = Script(c.answers);
        EXPECT_EQ(LFileLowDiskSpaceDialogOpen(nullptr, "/home/someone/Music/score.pdf", nullptr, nullptr),
                  c.relocating);
        // A fresh script starts again at the first answer and forgets the earlier showings, so the
        // loop below sees only the rows of the dialog without relocation.
        m_script = Script(c.answers);
        EXPECT_EQ(LFileLowDiskSpaceNoRelocateDialogOpen(nullptr, "/home/someone/Music/score.pdf", nullptr, nullptr),
                  c.noRelocate);
        for (const auto& shown : m_script.shown)
            EXPECT_EQ(std::count(shown.begin(), shown.end(), 301), 0);
    }
}

TEST_F(LFileLowDiskSpaceDialogTest, TheTablesAndTextsAndExploreOpensTheBaseFolderWithAnArgumentVector)
{
    m_script = Script({302, 302, 303});
    // With null for heading and text the dialog falls back to its own wording.
    LFileLowDiskSpaceDialog dialog(nullptr, "/home/someone/Music/score.pdf", nullptr, nullptr);
    EXPECT_STREQ(dialog.GetHeading(), "Save Failed");
    EXPECT_STREQ(dialog.GetText(), "Save failed due to insufficient free space.");
    EXPECT_EQ(dialog.Open(), 1);
    ASSERT_EQ(m_script.shown.size(), 3u);
    EXPECT_EQ(m_script.shown[0], (std::vector<int>{300, 304, 301, 302, 303, -1}));
    ASSERT_EQ(gLaunched.size(), 2u);
    // The file manager on a folder above the file, as two arguments, no shell.
    ASSERT_EQ(gLaunched[0].size(), 2u);
    EXPECT_EQ(gLaunched[0][0], "xdg-open");
    // rfind from position 0 is a prefix test: the folder opened must be the beginning of the
    // file's path.
    EXPECT_EQ(std::string("/home/someone/Music/score.pdf").rfind(gLaunched[0][1], 0), 0u);

    m_script = Script({303});
    LFileLowDiskSpaceNoRelocateDialog other(nullptr, "/x", "Export Failed", "No room.");
    EXPECT_STREQ(other.GetHeading(), "Export Failed");
    EXPECT_EQ(other.Open(), 1);
    EXPECT_EQ(m_script.shown[0], (std::vector<int>{300, 304, 302, 303, -1}));
}

TEST_F(LFileLowDiskSpaceDialogTest, DeletingTemporaryFilesTakesOnlyOurOwnOldOnes)
{
    char temp[260];
    ASSERT_TRUE(LFile::GetTempFolder(temp));
    const std::string ours = temp;
    // The clean-up below deletes files, so the test stops here if the program has no temporary
    // folder of its own.
    ASSERT_NE(ours, "/tmp");
    // 30 days in seconds, 30 * 86400. The old files lie 100 seconds beyond it, the fresh one is a
    // minute old.
    const long month = 2592000;
    WriteFile(ours + "/old-render", month + 100);
    WriteFile(ours + "/fresh-render", 60);
    mkdir((ours + "/sub").c_str(), 0700);
    WriteFile(ours + "/sub/old", month + 100);
    // An old file of another program in the shared folder stays.
    const char* tmpdir = std::getenv("TMPDIR");
    // The process id in the name keeps test runs going on at the same time from touching one
    // another's file.
    const std::string shared = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/lowdisk-other-" +
                               std::to_string(getpid());
    WriteFile(shared, month + 100);

    PRef<PMenu> menu = PRef<PMenu>::Adopt(new PMenu);
    menu->AddItem("File", 1);
    LMainMenu mainMenu(menu.Get());
    // Points to a local object, so it is set back to null before the test ends.
    LMainMenu::theMainMenu = &mainMenu;
    m_script = Script({304});
    EXPECT_EQ(LFileLowDiskSpaceDialogOpen(nullptr, (ours + "/x.pdf").c_str(), nullptr, nullptr), 2);
    EXPECT_FALSE(Exists(ours + "/old-render"));
    EXPECT_FALSE(Exists(ours + "/sub/old"));
    EXPECT_TRUE(Exists(ours + "/fresh-render"));
    EXPECT_TRUE(Exists(shared));
    // After the dialog has closed, the menu's count must be back at zero and no window may be left
    // modal.
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
    EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);
    LMainMenu::theMainMenu = nullptr;
    unlink(shared.c_str());
}

TEST(LLicenseTermsTest, RegistrationsJoinNewestFirstWithTheSeparator)
{
    LLicenseTermsAndCredits list;
    list.Install("A terms", "A credits");
    list.Install("B terms", nullptr);
    // Two empty texts add nothing, not even a separator, and the null credits above are skipped in
    // the same way.
    list.Install("", "");
    LStringLongTemplate<char> terms, credits;
    list.GetLicenseTermsAndCredits(terms, credits);
    EXPECT_STREQ(terms.GetString(), "B terms\r\n\r\n===================\r\n\r\nA terms");
    EXPECT_STREQ(credits.GetString(), "A credits");
    // Appending to texts that already hold something separates them too.
    LStringLongTemplate<char> more("EULA"), none;
    list.GetLicenseTermsAndCredits(more, none);
    EXPECT_STREQ(more.GetString(),
                 "EULA\r\n\r\n===================\r\n\r\nB terms\r\n\r\n===================\r\n\r\nA terms");
}

} // namespace
