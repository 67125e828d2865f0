/*
 * Checks listing and deleting folders on real trees below a temporary folder, with links pointing
 * out of them to prove that nothing beyond a link is touched. Files get their dates relative to a
 * fixed moment, and tests that delete by age install a manual clock standing at that moment, so
 * the limits can be hit to the second. A recording process object takes the place of the user
 * interface: it collects status and progress reports and can ask for a stop after a set number of
 * questions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "library/core/LFile.h"
#include "library/core/LFolder.h"
#include "library/core/LProcess.h"
#include "platform/core/PClock.h"

namespace {

namespace fs = std::filesystem;

// Records what a long operation reports; asks to stop once it was asked
// stopAfter times.
class RecordingProcess : public LProcessInterfaceVoid {
public:
    explicit RecordingProcess(int stopAfter = -1) : m_stopAfter(stopAfter) {}

    // The counter moves only when a limit is set, and the default of -1 never stops. With 3, the
    // first three questions are answered no and the fourth yes; with 0, the first is already yes.
    bool IsToStop() override { return m_stopAfter >= 0 && m_asked++ >= m_stopAfter; }
    void SetStatus(const char* text, int line) override { statuses.emplace_back(text, line); }
    void SetProgress(double fraction) override { progress.push_back(fraction); }

    std::vector<std::pair<std::string, int>> statuses;
    std::vector<double> progress;

private:
    int m_stopAfter;
    int m_asked = 0;
};

constexpr int64_t kNow = 1700000000;

class LFolderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/LFolderTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        // This only sets the manual clock. It takes effect in tests that create a
        // PClockInstallation, and only while that object lives.
        m_clock.SetWallTime(kNow, 0);
    }
    void TearDown() override
    {
        // With an error code the removal does not throw, so a leftover does not add an error to
        // the test's own result.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // The date is set after the stream has closed, since writing would renew it. The default age
    // of 0 means kNow and not the real time.
    std::string Write(const std::string& relative, int64_t age = 0)
    {
        const std::string path = m_root + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << relative;
        SetAge(path, age);
        return path;
    }
    // A negative age dates the file into the future. Links get the date themselves, because
    // following them would change the target or fail on a dangling one.
    static void SetAge(const std::string& path, int64_t age)
    {
        const struct timespec times[2] = {{kNow - age, 0}, {kNow - age, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    std::string Folder(const std::string& relative)
    {
        const std::string path = m_root + "/" + relative;
        fs::create_directories(path);
        return path;
    }
    // A successful Open already stands on the first entry, so its name is taken before Next is
    // called. Calling Next first would lose one entry.
    static std::vector<std::string> Listed(LFile::FolderIterator& it, bool opened)
    {
        std::vector<std::string> names;
        for (bool more = opened; more; more = it.Next())
            names.push_back(it.GetFileName());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_root;
    PManualClock m_clock;
};

using LFolderIterator = LFolderFixture;
using LFolderDelete = LFolderFixture;

TEST_F(LFolderIterator, PatternsIgnoreCaseAndSkipDotsAndMetadata)
{
    Write("a.mvd");
    Write("B.MvD");
    Write("c.txt");
    Write("__MACOSX_x.mvd");
    Folder("__MACOSX");
    Folder("sub.mvd");

    LFile::FolderIterator it;
    // Upper case sorts before lower case in byte order, hence "B.MvD" comes first. Folders match
    // the pattern like files do.
    EXPECT_EQ(Listed(it, it.Open(m_root.c_str(), "*.MVD")),
              (std::vector<std::string>{"B.MvD", "a.mvd", "sub.mvd"}));
    // Running past the last entry closes the iterator; after that the name is empty and Next keeps
    // returning false.
    EXPECT_FALSE(it.IsOpen());
    EXPECT_STREQ(it.GetFileName(), "");
    EXPECT_FALSE(it.Next());

    EXPECT_EQ(Listed(it, it.Open(m_root.c_str())),
              (std::vector<std::string>{"B.MvD", "a.mvd", "c.txt", "sub.mvd"}));

    // This variant opens in its constructor, so its success is read from IsOpen. It hides nothing,
    // neither the dot entries nor the __MACOSX names.
    LFile::FolderIteratorAllFiles all(m_root.c_str());
    EXPECT_EQ(Listed(all, all.IsOpen()),
              (std::vector<std::string>{".", "..", "B.MvD", "__MACOSX", "__MACOSX_x.mvd", "a.mvd",
                                        "c.txt", "sub.mvd"}));
}

TEST_F(LFolderIterator, OpenOnAFileReportsThatFile)
{
    const std::string file = Write("dir/score.mvd");
    Write("dir/other.mvd");
    LFile::FolderIterator it;
    // Without a pattern, a path that names a file yields just that file and not its neighbours.
    ASSERT_TRUE(it.Open(file.c_str()));
    EXPECT_STREQ(it.GetFileName(), "score.mvd");
    EXPECT_EQ(std::string(it.GetFolderPath()), m_root + "/dir");
    char path[260];
    ASSERT_TRUE(it.GetFilePath(path));
    EXPECT_EQ(std::string(path), file);
    EXPECT_FALSE(it.IsFolder());
    EXPECT_FALSE(it.Next());

    // Relative to the current folder.
    const std::string saved = fs::current_path().string();
    fs::current_path(m_root + "/dir");
    EXPECT_TRUE(it.Open("score.mvd"));
    EXPECT_STREQ(it.GetFileName(), "score.mvd");
    fs::current_path(saved);
}

TEST_F(LFolderIterator, FailuresAndEntryKinds)
{
    LFile::FolderIterator it;
    EXPECT_FALSE(it.Open((m_root + "/missing").c_str()));
    // With a pattern the path must be a folder, so a file is refused here although it is accepted
    // without one.
    EXPECT_FALSE(it.Open(Write("file").c_str(), "*"));
    // An empty folder has no first entry to stand on, so opening it fails just as for a missing
    // folder.
    EXPECT_FALSE(it.Open(Folder("empty").c_str()));
    EXPECT_FALSE(it.Open(""));
    EXPECT_FALSE(it.Open(nullptr, "*"));
    EXPECT_FALSE(it.IsOpen());

    const std::string kinds = Folder("kinds");
    Folder("kinds/folder");
    Folder("target");
    ASSERT_EQ(symlink((m_root + "/target").c_str(), (kinds + "/link").c_str()), 0);
    ASSERT_TRUE(it.Open(kinds.c_str(), "folder"));
    EXPECT_TRUE(it.IsFolder());
    // A link to a folder is not reported as a folder, so code that descends by this answer stays
    // within the tree.
    ASSERT_TRUE(it.Open(kinds.c_str(), "link"));
    EXPECT_FALSE(it.IsFolder());
}

TEST_F(LFolderDelete, DeleteFolderTreeAlwaysNeverFollowsLinks)
{
    Write("tree/a");
    Write("tree/sub/b");
    Write("tree/sub/deeper/c");
    Write("outside/precious");
    ASSERT_EQ(symlink((m_root + "/outside").c_str(), (m_root + "/tree/sub/link").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent", (m_root + "/tree/dangling").c_str()), 0);

    EXPECT_TRUE(LFile::DeleteFolderTreeAlways((m_root + "/tree/").c_str()));
    EXPECT_FALSE(fs::exists(m_root + "/tree"));
    EXPECT_TRUE(fs::exists(m_root + "/outside/precious"));

    // The folder named is itself a link: the link goes, not what it shows.
    ASSERT_EQ(symlink((m_root + "/outside").c_str(), (m_root + "/top").c_str()), 0);
    // A trailing separator makes the system resolve a link, so the function has to drop it to get
    // at the link itself.
    EXPECT_TRUE(LFile::DeleteFolderTreeAlways((m_root + "/top/").c_str()));
    EXPECT_FALSE(fs::is_symlink(m_root + "/top"));
    EXPECT_TRUE(fs::exists(m_root + "/outside/precious"));

    EXPECT_FALSE(LFile::DeleteFolderTreeAlways(""));
    EXPECT_FALSE(LFile::DeleteFolderTreeAlways((m_root + "/missing").c_str()));
    EXPECT_FALSE(LFile::DeleteFolderTreeAlways((m_root + "/outside/precious").c_str()));
    EXPECT_TRUE(fs::exists(m_root + "/outside/precious"));
}

TEST_F(LFolderDelete, OverDeepTreesEndWithFailure)
{
    // The 230 levels add 460 bytes to the path. The deletion has to give up and say so, and the
    // top folder must still be there.
    std::string path = m_root + "/deep";
    for (int i = 0; i < 230; ++i)
        path += "/d";
    fs::create_directories(path);
    EXPECT_FALSE(LFile::DeleteFolderTreeAlways((m_root + "/deep").c_str()));
    EXPECT_TRUE(fs::exists(m_root + "/deep"));
}

TEST_F(LFolderDelete, ContentsOlderThanTheAgeGo)
{
    PClockInstallation installed(m_clock);
    const std::string folder = Folder("cache");
    Write("cache/old1", 7200);
    Write("cache/old2", 3601);
    // Exactly the given age already counts as old enough, so of the four files only "recent"
    // stays.
    Write("cache/edge", 3600);
    Write("cache/recent", 60);
    Write("outside/precious", 7200);
    const std::string link = folder + "/link";
    ASSERT_EQ(symlink((m_root + "/outside/precious").c_str(), link.c_str()), 0);
    // The link gets its own old date. It is deleted for that, while the equally old file it points
    // to remains.
    SetAge(link, 7200);

    RecordingProcess process;
    EXPECT_EQ(LFile::DeleteFolderContents(process, folder.c_str(), 3600), LProcessResultDone);
    std::vector<std::string> left;
    for (auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"recent"});
    EXPECT_TRUE(fs::exists(m_root + "/outside/precious"));

    ASSERT_EQ(process.statuses.size(), 1u);
    EXPECT_EQ(process.statuses[0], std::make_pair(std::string("Please wait..."), 0));
    // There are four files and one link. The entry that is kept counts as a step as well, so the
    // progress still reaches 1.
    ASSERT_EQ(process.progress.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(process.progress[i], (i + 1) / 5.0);
}

TEST_F(LFolderDelete, SubfoldersReportIntoTheirStep)
{
    PClockInstallation installed(m_clock);
    const std::string folder = Folder("cache");
    Write("cache/a/old", 7200);
    Write("cache/a/older", 9000);
    Write("cache/b/recent", 10);
    Write("cache/b/future", -100);

    RecordingProcess process;
    // The folder "a" becomes empty and goes, but "b" keeps its two files, so the whole tree cannot
    // be removed and the result is a failure.
    EXPECT_EQ(LFile::DeleteFolderTree(process, folder.c_str(), 3600), LProcessResultFailed);
    EXPECT_FALSE(fs::exists(folder + "/a"));
    EXPECT_TRUE(fs::exists(folder + "/b/recent"));
    EXPECT_TRUE(fs::exists(folder + "/b/future"));

    // Each subfolder's status is one line down and its progress fills its
    // half: two entries each, so quarter steps.
    EXPECT_EQ(process.statuses,
              (std::vector<std::pair<std::string, int>>{
                  {"Please wait...", 0}, {"Please wait...", 1}, {"Please wait...", 1}}));
    // The repeated values come from the outer folder: after a subfolder has filled its half, the
    // outer step reports the same 0.5 or 1.0 again. Both subfolders have two entries, so the order
    // in which they are read does not matter.
    EXPECT_EQ(process.progress, (std::vector<double>{0.25, 0.5, 0.5, 0.75, 1.0, 1.0}));

    // Age 0: everything not dated in the future.
    RecordingProcess again;
    EXPECT_EQ(LFile::DeleteFolderTree(again, folder.c_str(), 0), LProcessResultFailed);
    EXPECT_FALSE(fs::exists(folder + "/b/recent"));
    EXPECT_TRUE(fs::exists(folder + "/b/future"));
    // Dated exactly now, the file has age 0 and meets the limit of 0, so the last obstacle goes
    // and the folder itself can be removed.
    SetAge(folder + "/b/future", 0);
    EXPECT_EQ(LFile::DeleteFolderTree(again, folder.c_str(), 0), LProcessResultDone);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(LFolderDelete, StopsWhenAskedAndFailsOnMissingFolders)
{
    PClockInstallation installed(m_clock);
    const std::string folder = Folder("cache");
    for (const char* name : {"1", "2", "3", "4"})
        Write(std::string("cache/") + name, 7200);

    RecordingProcess atOnce(0);
    EXPECT_EQ(LFile::DeleteFolderContents(atOnce, folder.c_str(), 0), LProcessResultStopped);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);

    // Three questions are answered no, yet only two files are gone when the fourth stops the work,
    // so one question is asked beyond those for the two deletions.
    RecordingProcess afterTwo(3);
    EXPECT_EQ(LFile::DeleteFolderTree(afterTwo, folder.c_str(), 0), LProcessResultStopped);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    RecordingProcess process;
    EXPECT_EQ(LFile::DeleteFolderContents(process, (m_root + "/missing").c_str(), 0),
              LProcessResultFailed);
    EXPECT_EQ(LFile::DeleteFolderContents(process, "", 0), LProcessResultFailed);
    // Which two files are gone is not fixed, so this names either a file or nothing. Both must
    // fail.
    EXPECT_EQ(LFile::DeleteFolderContents(process, (folder + "/1").c_str(), 0),
              LProcessResultFailed);
    // None of the failed calls may announce work that never started.
    EXPECT_TRUE(process.statuses.empty());

    // A link to a folder is not a folder to empty.
    ASSERT_EQ(symlink(folder.c_str(), (m_root + "/link").c_str()), 0);
    EXPECT_EQ(LFile::DeleteFolderTree(process, (m_root + "/link").c_str(), 0),
              LProcessResultFailed);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    EXPECT_EQ(LFile::DeleteFolderTree(process, Folder("empty").c_str(), 0), LProcessResultDone);
    EXPECT_FALSE(fs::exists(m_root + "/empty"));
}

TEST_F(LFolderDelete, DeleteFolderAndFilesKeepsSubfolders)
{
    Write("f/a");
    Write("f/sub/b");
    Write("outside/precious");
    ASSERT_EQ(symlink((m_root + "/outside").c_str(), (m_root + "/f/link").c_str()), 0);
    // Files and links directly in the folder go, but subfolders are not entered. The one that
    // remains keeps the folder from being removed, hence the false result.
    EXPECT_FALSE(LFile::DeleteFolderAndFiles((m_root + "/f").c_str()));
    EXPECT_FALSE(fs::exists(m_root + "/f/a"));
    EXPECT_FALSE(fs::is_symlink(m_root + "/f/link"));
    EXPECT_TRUE(fs::exists(m_root + "/f/sub/b"));
    EXPECT_TRUE(fs::exists(m_root + "/outside/precious"));

    Write("g/a");
    EXPECT_TRUE(LFile::DeleteFolderAndFiles((m_root + "/g").c_str()));
    EXPECT_FALSE(fs::exists(m_root + "/g"));
    EXPECT_FALSE(LFile::DeleteFolderAndFiles((m_root + "/missing").c_str()));
}

TEST_F(LFolderDelete, SetFolderSecurityAllAccessStaysWithinTheUmask)
{
    // This mask differs from the common 022, so the expected modes show that the mask in force is
    // applied: 0777 becomes 0750 for the folder and 0666 becomes 0640 for the file.
    const mode_t saved = umask(027);
    const std::string folder = Folder("shared");
    const std::string file = Write("shared/inner");
    chmod(folder.c_str(), 0700);
    chmod(file.c_str(), 0600);
    const std::string plain = Write("plain");
    chmod(plain.c_str(), 0600);
    EXPECT_TRUE(LFile::SetFolderSecurityAllAccess(folder.c_str()));
    EXPECT_TRUE(LFile::SetFolderSecurityAllAccess(plain.c_str()));
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    ASSERT_EQ(stat((m_root + "/plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing below the folder changes.
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(symlink(file.c_str(), (m_root + "/link").c_str()), 0);
    // A link is refused, since changing the mode through it would widen access to the file it
    // points to.
    EXPECT_FALSE(LFile::SetFolderSecurityAllAccess((m_root + "/link").c_str()));
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(LFile::SetFolderSecurityAllAccess((m_root + "/missing").c_str()));
    // The mask belongs to the whole process and is put back for the tests that follow.
    umask(saved);
}

} // namespace
