/*
 * Checks the path, copy, move, folder, lock and sandbox functions by their return values, their
 * output buffers and what they leave on disk. Tests of pure path text use plain buffers, while
 * those that touch files or the environment run on one fixture, which moves HOME into a scratch
 * folder and fixes the umask for the length of a test. The suite names used with TEST_F are
 * aliases of that fixture, so they share its helpers and still get a fresh object per test. The
 * recurring buffer of 260 bytes holds 259 bytes of text and a terminating zero, and the length
 * cases are built around that limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "library/core/LFile.h"
#include "platform/core/PBundle.h"
#include "tests/support/ScratchHome.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder of its own with HOME inside it and the XDG variables
// cleared, so that nothing reaches the real home folder.
class LFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test goes on without its scratch folder.
        ASSERT_TRUE(m_scratch.Made());
        m_root = m_scratch.Root();
        m_home = m_scratch.Home();
        m_scratch.UseDefaultXdgFolders();
        // umask returns the previous mask, which is kept for TearDown. With 022 in force a folder
        // requested as 0777 comes out as 0755, so the mode checks do not depend on the shell that
        // started the tests.
        m_umask = umask(022);
    }
    // Googletest calls this even when SetUp failed, in which case m_umask still has its initial
    // value.
    void TearDown() override
    {
        umask(m_umask);
        m_scratch.Restore();
    }

    // Makes the parent folders as needed and replaces an existing file. The temporary stream
    // closes at the end of its statement, so the text is on disk before the path is returned.
    std::string Write(const std::string& path, const std::string& text)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A file that cannot be opened reads as an empty string, just like an empty file, so tests
    // compare against non-empty text where the difference matters.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Uses lstat, so for a link it reports the link's own mode and not that of its target. The
    // failure value 0xFFFF has bits outside 07777 and therefore never equals a real mode.
    static mode_t Mode(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
    }
    // Directory order is unspecified, so the names are sorted before they are compared. Listing
    // the whole folder also exposes temporary files that an operation left behind.
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        for (auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::ScratchHome m_scratch{"LFileTest."};
    std::string m_root;
    std::string m_home;
    mode_t m_umask = 022;
};

using LFilePaths = LFileFixture;
using LFileFolders = LFileFixture;
using LFileCopy = LFileFixture;
using LFileLock = LFileFixture;
using LFileSandbox = LFileFixture;

// Wraps the buffer call so that a case fits on one line. The success flag goes to whole only where
// a test asks for it; otherwise a cut path would show up just as a wrong text.
std::string MakeFilePath(const char* folder, const char* name, const char* ext,
                         bool* whole = nullptr)
{
    char out[260];
    const bool ok = LFile::_MakeFilePath(out, folder, name, ext);
    if (whole)
        *whole = ok;
    return out;
}

// --- Path text ---

TEST(LFilePathText, MakeFilePathJoinsWithOneSeparator)
{
    EXPECT_EQ(MakeFilePath("/a/", "b", ""), "/a/b");
    EXPECT_EQ(MakeFilePath("/a", "b", ""), "/a/b");
    // An empty or null folder adds no separator, since "/b.mvd" would turn a relative name into an
    // absolute one.
    EXPECT_EQ(MakeFilePath("", "b", ".mvd"), "b.mvd");
    EXPECT_EQ(MakeFilePath(nullptr, "b", nullptr), "b");
    // A backslash at the end counts as a separator too, so no slash is added after it.
    EXPECT_EQ(MakeFilePath("c:\\x\\", "b", ""), "c:\\x\\b");

    // The output buffer may also be the folder argument: the name is appended in place, and the
    // folder text must not be overwritten before it has been read.
    char buffer[260] = "/folder";
    EXPECT_TRUE(LFile::_MakeFilePath(buffer, buffer, "name", ".ext"));
    EXPECT_STREQ(buffer, "/folder/name.ext");
}

TEST(LFilePathText, CutPathsAreReportedAndEndOnACharacter)
{
    bool whole = true;
    // 251 bytes of folder, one separator, "name" and ".ext" make 260, one more than fits. The
    // result is cut to 259 bytes and reported as not whole.
    const std::string folder(251, 'f');
    std::string made = MakeFilePath(folder.c_str(), "name", ".ext", &whole);
    EXPECT_FALSE(whole);
    EXPECT_EQ(made.size(), 259u);

    // 258 bytes, then a two-byte character that does not fit whole.
    const std::string longFolder(257, 'g');
    made = MakeFilePath(longFolder.c_str(), "\xC3\xA9", "", &whole);
    EXPECT_FALSE(whole);
    // One byte is still free, but half of the character would be invalid UTF-8, so the text ends
    // at 258 bytes.
    EXPECT_EQ(made, longFolder + "/");

    // The exact fit: 258 bytes and the separator make 259, which is not a cut. The separator is
    // added even though name and extension are empty.
    const std::string exact(258, 'h');
    made = MakeFilePath(exact.c_str(), "", "", &whole);
    EXPECT_TRUE(whole);
    EXPECT_EQ(made, exact + "/");
}

TEST(LFilePathText, TakingPathsApart)
{
    // The expected parts of one path. The folder is what comes before the last separator, the base
    // is the first component with its leading separators, and the file is split into name and
    // extension at its last dot.
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
        const char* file;
        const char* name;
        const char* ext;
    };
    // The rows cover the edges of these rules. A dot in a folder name, as in "a.b/c", starts no
    // extension, and neither does the leading dot of ".profile". A trailing separator means that
    // there is no file part: "/a/b/" has the folder "/a/b" and an empty file.
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b", "/a", "c.txt", "c", ".txt"},
        {"/x", "/", "/x", "x", "x", ""},
        {"x", "", "x", "x", "x", ""},
        {"a.b/c", "a.b", "a.b", "c", "c", ""},
        {"dir\\archive.tar.gz", "dir", "dir", "archive.tar.gz", "archive.tar", ".gz"},
        {"/home/.profile", "/home", "/home", ".profile", ".profile", ""},
        {"//server/share/f", "//server/share", "//server", "f", "f", ""},
        {"/Users/x", "/Users", "/Users", "x", "x", ""},
        {"/a/b/", "/a/b", "/a", "", "", ""},
        {"/", "/", "/", "", "", ""},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char out[260];
        EXPECT_TRUE(LFile::_GetFolderFromPath(out, c.path));
        EXPECT_STREQ(out, c.folder);
        EXPECT_TRUE(LFile::_GetBaseFolderFromPath(out, c.path));
        EXPECT_STREQ(out, c.base);
        // This function returns the length of the file part, so 0 is the right answer for "/a/b/".
        // The others return true even when the part they found is empty.
        EXPECT_EQ(LFile::_GetFileFromPath(out, c.path), std::strlen(c.file));
        EXPECT_STREQ(out, c.file);
        EXPECT_TRUE(LFile::_GetFileNameFromPath(out, c.path));
        EXPECT_STREQ(out, c.name);
        EXPECT_TRUE(LFile::_GetFileExtensionFromPath(out, c.path));
        EXPECT_STREQ(out, c.ext);
    }
}

TEST(LFilePathText, ApplyNewFileExtension)
{
    // The same dot rules decide what gets replaced: only ".gz" goes from "archive.tar.gz", while
    // ".profile" has no extension and gets one appended. An empty path becomes the bare extension.
    const std::pair<const char*, const char*> cases[] = {
        {"a.b/c", "a.b/c.mvd"},
        {"a/c.txt", "a/c.mvd"},
        {"archive.tar.gz", "archive.tar.mvd"},
        {".profile", ".profile.mvd"},
        {"dir/.hidden", "dir/.hidden.mvd"},
        {"", ".mvd"},
    };
    for (auto& [path, expected] : cases) {
        char out[260];
        EXPECT_TRUE(LFile::_ApplyNewFileExtension(out, path, ".mvd"));
        EXPECT_STREQ(out, expected) << path;
    }
    // 257 bytes and the four of ".lck" make 261, more than the 259 that fit, so the call must
    // report failure.
    const std::string longPath(257, 'p');
    char out[260];
    EXPECT_FALSE(LFile::_ApplyNewFileExtension(out, longPath.c_str(), ".lck"));
}

TEST(LFilePathText, MakeAbsoluteFilePath)
{
    struct Case {
        const char* base;
        const char* name;
        const char* expected;
    };
    // The base is taken as a folder with or without a trailing separator, so "../x" removes "b"
    // from "/a/b" just as it removes "bc" from "/a/bc/". A name that starts with a separator or a
    // drive letter replaces the base. In the root there is nothing to remove, so there ".." stays
    // in the text. Names such as ".hidden" and "..x" merely begin with dots and are joined
    // unchanged.
    const Case cases[] = {
        {"/a/bc/", "../x", "/a/x"},
        {"/a/bc/", "./x", "/a/bc/x"},
        {"/a/bc/", "/x", "/x"},
        {"/a/bc/", "C:x", "C:x"},
        {"/a/bc/", "..\\x", "/a/x"},
        {"/a/bc/", "../../x", "/x"},
        {"/a/b", "../x", "/a/x"},
        {"/ab", "../x", "/x"},
        {"/", "../x", "/../x"},
        {"/a/", ".hidden", "/a/.hidden"},
        {"/a/", "..x", "/a/..x"},
        {"rel/dir", "../x", "rel/x"},
    };
    for (const Case& c : cases) {
        char out[260];
        EXPECT_TRUE(LFile::MakeAbsoluteFilePath(out, c.base, c.name, ".e"));
        // The extension is appended in each case, so the table leaves it out and it is added to
        // the expected text here.
        EXPECT_EQ(std::string(out), std::string(c.expected) + ".e") << c.base << " + " << c.name;
    }
}

TEST(LFilePathText, PreprocessAndEscapeNames)
{
    char out[260];
    // Separators, colons and control characters are dropped, and so are dots as long as no other
    // character has been kept. Hence "..a:b/c" gives "abc", while the inner and final dots in the
    // next case survive.
    EXPECT_TRUE(LFile::PreprocessName("..a:b/c", out));
    EXPECT_STREQ(out, "abc");
    EXPECT_TRUE(LFile::PreprocessName("a.b\\c\x01\td.", out));
    EXPECT_STREQ(out, "a.bcd.");
    // Here nothing is left after the dots and the separator are dropped. A name without any
    // characters is a failure, and the buffer is emptied.
    EXPECT_FALSE(LFile::PreprocessName("../..", out));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(LFile::PreprocessName(nullptr, out));

    // The quote, the backquote, the dollar sign and the backslash each get a backslash in front,
    // as these keep a special meaning inside double quotes in a shell.
    EXPECT_TRUE(LFile::EscapeFilePath("a\"b`c", out));
    EXPECT_STREQ(out, "a\\\"b\\`c");
    // A backslash before a quote must not turn the quote back into an end.
    EXPECT_TRUE(LFile::EscapeFilePath("$HOME\\\"", out));
    EXPECT_STREQ(out, "\\$HOME\\\\\\\"");
    // The escape and its character go together or not at all.
    const std::string text = std::string(258, 'x') + "\"";
    // 258 bytes and the two of the escaped quote would make 260. One byte is free, but a lone
    // backslash there would act on whatever follows the text, so it stays unused.
    EXPECT_FALSE(LFile::EscapeFilePath(text.c_str(), out));
    EXPECT_EQ(std::string(out), std::string(258, 'x'));
}

TEST(LFilePathText, CompactFilePath)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += static_cast<char>('A' + i % 26);
    char out[260];
    LFile::CompactFilePath(out, text.c_str(), 50);
    // Of the 50 characters three are dots, which leaves 47: 23 from the start and 24 from the end,
    // so the odd one goes to the end.
    EXPECT_EQ(std::string(out), text.substr(0, 23) + "..." + text.substr(60 - 24));

    LFile::CompactFilePath(out, "short", 6);
    EXPECT_STREQ(out, "short");
    // A text is left alone only when it is shorter than the limit. Seven characters with a limit
    // of 7 are still shortened, to two on each side of the dots.
    LFile::CompactFilePath(out, "abcdefg", 7);
    EXPECT_STREQ(out, "ab...fg");
    // Limits this small leave no room for text around the dots. The result is dots alone, one
    // fewer than the limit: two for 3, three for 4, and nothing for 0 or 1.
    const std::pair<uint64_t, const char*> small[] = {{0, ""}, {1, ""}, {3, ".."}, {4, "..."}};
    for (auto& [n, expected] : small) {
        LFile::CompactFilePath(out, "abcdefgh", n);
        EXPECT_STREQ(out, expected) << n;
    }
    // Characters, not bytes: five two-byte letters shortened to five.
    LFile::CompactFilePath(out, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5);
    // One letter stays at each end of the dots. That makes five characters in seven bytes, and no
    // letter is split.
    EXPECT_STREQ(out, "\xC3\xA9...\xC3\xA9");
}

TEST(LFilePathText, IsMatch)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The pattern must cover the whole name, so "abc" does not match "abcd". A star may stand for
    // nothing, while a question mark needs exactly one character, which may take two bytes as in
    // the "?.txt" case. Case counts here.
    const Case cases[] = {
        {"*.mvd", "a.mvd", true},      {"*.MVD", "a.mvd", false},  {"*", "", true},
        {"*", "anything", true},       {"?", "", false},           {"a?c", "abc", true},
        {"a?c", "ac", false},          {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false},
        {"*a", "ba", true},            {"", "", true},             {"", "x", false},
        {"?.txt", "\xC3\xA9.txt", true}, {"**x", "abx", true},     {"abc", "abcd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LFile::IsMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;

    // Many stars over a long near-miss must end promptly.
    const std::string pattern = std::string(50, '*') + std::string(100, 'a') + "b";
    const std::string name(5000, 'a');
    EXPECT_FALSE(LFile::IsMatch(pattern.c_str(), name.c_str()));
}

// --- Files ---

TEST_F(LFilePaths, MakeUniqueOrderedFilePath)
{
    const std::string folder = m_root + "/u";
    fs::create_directories(folder);
    char out[260];
    // The plain name comes first, then "x_0", "x_1" and so on. The call only finds a free name and
    // creates nothing, which is why the test writes each file itself before asking again.
    ASSERT_TRUE(LFile::MakeUniqueOrderedFilePath(out, folder.c_str(), "x", ".mvd"));
    EXPECT_EQ(std::string(out), folder + "/x.mvd");
    Write(folder + "/x.mvd", "");
    ASSERT_TRUE(LFile::MakeUniqueOrderedFilePath(out, folder.c_str(), "x", ".mvd"));
    EXPECT_EQ(std::string(out), folder + "/x_0.mvd");
    Write(folder + "/x_0.mvd", "");
    // A dangling link takes its name too: a file made there would land
    // wherever it points.
    ASSERT_EQ(symlink("/nonexistent/target", (folder + "/x_1.mvd").c_str()), 0);
    ASSERT_TRUE(LFile::MakeUniqueOrderedFilePath(out, folder.c_str(), "x", ".mvd"));
    EXPECT_EQ(std::string(out), folder + "/x_2.mvd");
}

TEST_F(LFilePaths, MakeUniqueOrderedFilePathFailsWhenTheNameCannotGrow)
{
    // The folder fills the buffer so that name_0 would be cut.
    std::string folder = m_root;
    // With 252 bytes of folder, "/x.mvd" makes 258 and fits, but "/x_0.mvd" makes 260 and does
    // not. Writing x.mvd takes the only name that fits.
    while (folder.size() < 252)
        folder += "/dddddddddd";
    folder.resize(252);
    fs::create_directories(folder);
    Write(folder + "/x.mvd", "");
    // The old contents show that a failing call empties the buffer, so a caller that ignores the
    // result does not use a cut or stale path.
    char out[260] = "junk";
    EXPECT_FALSE(LFile::MakeUniqueOrderedFilePath(out, folder.c_str(), "x", ".mvd"));
    EXPECT_STREQ(out, "");

    // Here not even the plain name fits, so the call fails before any number is tried.
    const std::string tooLong(300, 'z');
    EXPECT_FALSE(LFile::MakeUniqueOrderedFilePath(out, m_root.c_str(), tooLong.c_str(), ""));
    EXPECT_STREQ(out, "");
}

TEST_F(LFilePaths, ExistenceSizesAndFreeSpace)
{
    const std::string file = Write(m_root + "/f.bin", std::string(1234, 'x'));
    EXPECT_TRUE(LFile::TestFileExists(file.c_str()));
    EXPECT_TRUE(LFile::TestFileExists(m_root.c_str()));
    // Both existence checks ask only whether something is at the path, not of what kind: a folder
    // passes the file check and a file passes the folder check.
    EXPECT_TRUE(LFile::TestFolderExists(file.c_str()));
    EXPECT_FALSE(LFile::TestFileExists((m_root + "/missing").c_str()));
    EXPECT_FALSE(LFile::TestFileExists(""));
    EXPECT_FALSE(LFile::TestFolderExists(nullptr));

    EXPECT_EQ(LFile::GetFileSizeBytes64(file.c_str()), 1234u);
    // A missing file reports size 0 just like an empty one, so the size alone does not tell
    // whether a file exists.
    EXPECT_EQ(LFile::GetFileSizeBytes64((m_root + "/missing").c_str()), 0u);

    struct statvfs root;
    ASSERT_EQ(statvfs("/", &root), 0);
    // f_bavail counts the blocks that an ordinary user may still take, in units of f_frsize. Using
    // f_bfree or f_bsize instead could give a different figure.
    const double rootFree = static_cast<double>(root.f_bavail) * root.f_frsize;
    // Other programs write meanwhile: a margin of 256 MiB.
    EXPECT_NEAR(static_cast<double>(LFile::GetDriveFreeSpaceBytes("/no/such/folder")), rootFree,
                256.0 * 1024 * 1024);
    // A path that does not exist is answered for the root file system. The margin is the same 256
    // MiB, written in KiB.
    EXPECT_NEAR(static_cast<double>(LFile::GetDriveFreeSpaceKB64("/no/such/folder")),
                rootFree / 1024, 256.0 * 1024);
    struct statvfs here;
    ASSERT_EQ(statvfs(m_root.c_str(), &here), 0);
    EXPECT_NEAR(static_cast<double>(LFile::GetDriveFreeSpaceBytes(m_root.c_str())),
                static_cast<double>(here.f_bavail) * here.f_frsize, 256.0 * 1024 * 1024);
}

TEST_F(LFilePaths, CreateFolderTreeKeepsTheUmaskAndPrivateModes)
{
    const std::string open = m_root + "/a/b/c";
    EXPECT_TRUE(LFile::CreateFolderTree(open.c_str()));
    EXPECT_EQ(Mode(open), 0755u);
    EXPECT_EQ(Mode(m_root + "/a"), 0755u);
    // A folder that is already there counts as success, so callers need not check first.
    EXPECT_TRUE(LFile::CreateFolderTree(open.c_str()));

    // The doubled and the trailing separator must not produce empty components. The requested mode
    // applies to each folder made on the way, so "p" is as private as "q".
    const std::string closed = m_root + "/p//q/";
    EXPECT_TRUE(LFile::CreateFolderTree(closed.c_str(), 0700));
    EXPECT_EQ(Mode(m_root + "/p/q"), 0700u);
    EXPECT_EQ(Mode(m_root + "/p"), 0700u);

    Write(m_root + "/file", "");
    // An ordinary file in the way is a failure, both as the last component and as a parent.
    EXPECT_FALSE(LFile::CreateFolderTree((m_root + "/file").c_str()));
    EXPECT_FALSE(LFile::CreateFolderTree((m_root + "/file/sub").c_str()));
    EXPECT_FALSE(LFile::CreateFolderTree(""));
}

TEST_F(LFileCopy, CopyToANewTarget)
{
    const std::string from = Write(m_root + "/from.txt", "payload");
    ASSERT_EQ(chmod(from.c_str(), 0640), 0);
    // The first entry is the access time and the second the modification time. They are set after
    // the file is written, because writing would renew the modification time.
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, from.c_str(), times, 0), 0);

    const std::string to = m_root + "/to.txt";
    ASSERT_TRUE(LFile::CopyFile(from.c_str(), to.c_str()));
    EXPECT_EQ(Read(to), "payload");
    // A new file made with the usual 0666 would be 0644 under the fixture's umask, so 0640 can
    // only come from the source.
    EXPECT_EQ(Mode(to), 0640u);
    struct stat st;
    ASSERT_EQ(stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    // No other name may be left, such as that of a temporary file used during the copy.
    EXPECT_EQ(Names(m_root), (std::vector<std::string>{"from.txt", "home", "to.txt"}));
}

TEST_F(LFileCopy, CopyReplacesAnExistingTargetInOneStep)
{
    const std::string from = Write(m_root + "/from.txt", "new contents");
    const std::string to = Write(m_root + "/to.txt", "old");
    // A reader that has the old file open keeps reading the old file.
    const int reader = open(to.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(LFile::CopyFile(from.c_str(), to.c_str()));
    EXPECT_EQ(Read(to), "new contents");
    char old[8] = {};
    // One byte of the zero-filled array is held back, so the three bytes read form a terminated
    // string.
    EXPECT_EQ(read(reader, old, sizeof(old) - 1), 3);
    EXPECT_STREQ(old, "old");
    close(reader);
    EXPECT_EQ(Names(m_root), (std::vector<std::string>{"from.txt", "home", "to.txt"}));
}

TEST_F(LFileCopy, CopyFailuresLeaveTheTargetAlone)
{
    const std::string to = Write(m_root + "/to.txt", "keep");
    // The sources are a missing file and a folder. The targets further down are a path in a
    // missing folder and an existing folder that is not empty.
    EXPECT_FALSE(LFile::CopyFile((m_root + "/missing").c_str(), to.c_str()));
    EXPECT_FALSE(LFile::CopyFile(m_root.c_str(), to.c_str()));
    EXPECT_FALSE(LFile::CopyFile(to.c_str(), (m_root + "/no/folder/x").c_str()));
    fs::create_directories(m_root + "/dir/inside");
    EXPECT_FALSE(LFile::CopyFile(to.c_str(), (m_root + "/dir").c_str()));
    EXPECT_EQ(Read(to), "keep");
    // The copy was neither put into the folder nor did it replace the folder.
    EXPECT_EQ(Names(m_root + "/dir"), (std::vector<std::string>{"inside"}));
    EXPECT_EQ(Names(m_root), (std::vector<std::string>{"dir", "home", "to.txt"}));
}

TEST_F(LFileCopy, CopyTakesLinksAsLinks)
{
    const std::string target = Write(m_root + "/target.txt", "t");
    const std::string link = m_root + "/link";
    // The link text is relative, and the copy must carry it over unchanged. Resolving it would
    // yield a different text or a copy of the file.
    ASSERT_EQ(symlink("target.txt", link.c_str()), 0);
    // The target end: a link there is replaced, not written through.
    const std::string victim = Write(m_root + "/victim.txt", "victim");
    const std::string to = m_root + "/to";
    ASSERT_EQ(symlink("victim.txt", to.c_str()), 0);

    ASSERT_TRUE(LFile::CopyFile(link.c_str(), to.c_str()));
    EXPECT_EQ(fs::read_symlink(to).string(), "target.txt");
    EXPECT_EQ(Read(victim), "victim");
}

TEST_F(LFileCopy, CopyKeepsExtendedAttributes)
{
    const std::string from = Write(m_root + "/from", "x");
    // Not every file system supports attributes in the "user." namespace, so a failure to set one
    // skips the test instead of failing it.
    if (setxattr(from.c_str(), "user.duveziz", "value", 5, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    const std::string to = m_root + "/to";
    ASSERT_TRUE(LFile::CopyFile(from.c_str(), to.c_str()));
    // getxattr writes the five bytes without a terminator; the zero-filled array supplies it for
    // the string comparison.
    char value[16] = {};
    EXPECT_EQ(getxattr(to.c_str(), "user.duveziz", value, sizeof(value)), 5);
    EXPECT_STREQ(value, "value");
}

TEST_F(LFileCopy, MoveFile)
{
    const std::string from = Write(m_root + "/a", "moved");
    const std::string to = m_root + "/b";
    ASSERT_TRUE(LFile::MoveFile(from.c_str(), to.c_str()));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(Read(to), "moved");
    // The source is gone by now. The failed second move must leave the result of the first in
    // place.
    EXPECT_FALSE(LFile::MoveFile(from.c_str(), to.c_str()));
    EXPECT_EQ(Read(to), "moved");
}

TEST_F(LFileCopy, MoveAcrossFileSystemsDeletesTheSourceOnlyAfterTheCopy)
{
    // A rename cannot cross file systems, so this needs a second one; /dev/shm usually is. mkdtemp
    // writes the final name into the pattern, which therefore has to be an array and not a
    // literal.
    char pattern[] = "/dev/shm/LFileTest.XXXXXX";
    struct stat a;
    struct stat b;
    if (!mkdtemp(pattern))
        GTEST_SKIP() << "no /dev/shm";
    const std::string other = pattern;
    // GTEST_SKIP returns at once, so the folder has to be removed before it. Equal device numbers
    // would mean that a plain rename works and the copying path is not exercised.
    if (stat(other.c_str(), &b) != 0 || stat(m_root.c_str(), &a) != 0 || a.st_dev == b.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    const std::string from = Write(m_root + "/a", "across");
    EXPECT_TRUE(LFile::MoveFile(from.c_str(), (other + "/a").c_str()));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(Read(other + "/a"), "across");

    // A folder cannot be copied: it must survive the failed move.
    Write(m_root + "/dir/keep", "k");
    EXPECT_FALSE(LFile::MoveFile((m_root + "/dir").c_str(), (other + "/dir").c_str()));
    EXPECT_EQ(Read(m_root + "/dir/keep"), "k");
    // A target that cannot be written: the source stays.
    const std::string source = Write(m_root + "/s", "s");
    EXPECT_FALSE(LFile::MoveFile(source.c_str(), (other + "/missing/s").c_str()));
    EXPECT_EQ(Read(source), "s");
    // This folder lies outside the scratch root and must be removed here. The checks after the
    // skips do not end the test when they fail, so this line is still reached.
    fs::remove_all(other);
}

// --- Folders ---

TEST_F(LFileFolders, DataFoldersFollowXdgAndArePrivate)
{
    char out[260];
    // The folder is made on request together with its parents, and all of them are private,
    // including ".local".
    ASSERT_TRUE(LFile::GetUserDataFolderApp(out));
    EXPECT_EQ(std::string(out), m_home + "/.local/share/Duveziz");
    EXPECT_EQ(Mode(out), 0700u);
    EXPECT_EQ(Mode(m_home + "/.local"), 0700u);
    // The second argument has no influence on the path.
    ASSERT_TRUE(LFile::GetUserDataFolderApp(out, "ignored"));
    EXPECT_EQ(std::string(out), m_home + "/.local/share/Duveziz");

    const std::string data = m_root + "/xdg-data";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // This form returns the base folder itself, and the application name is added only by the App
    // variants. Shared data goes into a "Shared" folder below the application's own.
    ASSERT_TRUE(LFile::GetUserDataFolder(out));
    EXPECT_EQ(std::string(out), data);
    ASSERT_TRUE(LFile::GetUserDataFolderAppSubFolder("Logs", out));
    EXPECT_EQ(std::string(out), data + "/Duveziz/Logs");
    EXPECT_EQ(Mode(out), 0700u);
    ASSERT_TRUE(LFile::GetSharedDataFolderApp(out));
    EXPECT_EQ(std::string(out), data + "/Duveziz/Shared");
    ASSERT_TRUE(LFile::GetSharedDataFolderAppSubFolder("paths", out));
    EXPECT_EQ(std::string(out), data + "/Duveziz/Shared/paths");
    EXPECT_EQ(Mode(out), 0700u);

    // The XDG rules ignore relative values.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    ASSERT_TRUE(LFile::GetUserDataFolder(out));
    EXPECT_EQ(std::string(out), m_home + "/.local/share");

    // The trailing separator disappears from the result, and the temporary folder lies in the
    // cache folder and not in /tmp.
    setenv("XDG_CACHE_HOME", (m_root + "/cache/").c_str(), 1);
    ASSERT_TRUE(LFile::GetTempFolder(out));
    EXPECT_EQ(std::string(out), m_root + "/cache/Duveziz");
    EXPECT_EQ(Mode(out), 0700u);
    unsetenv("XDG_CACHE_HOME");
    ASSERT_TRUE(LFile::GetTempFolder(out));
    EXPECT_EQ(std::string(out), m_home + "/.cache/Duveziz");

    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    ASSERT_TRUE(LFile::GetUserConfigFolderApp(out));
    EXPECT_EQ(std::string(out), m_root + "/config/Duveziz");
    EXPECT_EQ(Mode(out), 0700u);
}

TEST_F(LFileFolders, UserFoldersComeFromUserDirs)
{
    char out[260];
    // Without a user-dirs file the default is a folder in HOME. It is made with the ordinary mode
    // 0755, unlike the private application folders.
    ASSERT_TRUE(LFile::GetUserMusicFolder(out));
    EXPECT_EQ(std::string(out), m_home + "/Music");
    EXPECT_EQ(Mode(out), 0755u);

    // A file where the pictures folder's parent should be.
    Write(m_root + "/blocker\"s", "");
    // The lines cover a path that begins with $HOME, an indented line with an escaped quote and a
    // trailing separator, and a relative value. The quote in the blocker's name ensures that the
    // failure below comes from the unescaped path.
    Write(m_home + "/.config/user-dirs.dirs",
          "# written by a desktop\n"
          "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n"
          "  XDG_PICTURES_DIR=\"" + m_root + "/blocker\\\"s/pics/\"\n"
          "XDG_MUSIC_DIR=\"relative/ignored\"\n");
    ASSERT_TRUE(LFile::GetUserDocumentsFolder(out));
    EXPECT_EQ(std::string(out), m_home + "/My Docs");
    EXPECT_TRUE(fs::is_directory(out));
    // The relative value is passed over and the default is used again.
    ASSERT_TRUE(LFile::GetUserMusicFolder(out));
    EXPECT_EQ(std::string(out), m_home + "/Music");
    // An absolute folder that cannot be made is reported.
    EXPECT_FALSE(LFile::GetUserPicturesFolder(out));
    EXPECT_STREQ(out, "");
}

TEST_F(LFileFolders, FoldersThatWouldBeCutAreNotMade)
{
    // HOME/.local/share/Duveziz fits in 259 bytes, its subfolder "Session"
    // does not.
    std::string home = m_root + "/" + std::string(259 - 21 - 4 - m_root.size(), 'h');
    setenv("HOME", home.c_str(), 1);
    char out[260] = "junk";
    EXPECT_FALSE(LFile::GetUserDataFolderAppSubFolder("Session", out));
    EXPECT_STREQ(out, "");
    // The parent was made on the way, but no folder with a cut name may appear inside it.
    ASSERT_TRUE(fs::is_directory(home + "/.local/share/Duveziz"));
    EXPECT_TRUE(fs::is_empty(home + "/.local/share/Duveziz"));

    // HOME/.cache/Duveziz fits, the temporary file's name does not.
    home = m_root + "/" + std::string(259 - 15 - 4 - m_root.size(), 'k');
    setenv("HOME", home.c_str(), 1);
    LFileTempPath temp;
    EXPECT_FALSE(temp.IsValid());
    EXPECT_STREQ(temp.GetPath(), "");
    ASSERT_TRUE(fs::is_directory(home + "/.cache/Duveziz"));
    EXPECT_TRUE(fs::is_empty(home + "/.cache/Duveziz"));

    setenv("HOME", (m_root + "/" + std::string(300, 'l')).c_str(), 1);
    EXPECT_FALSE(LFile::GetUserDataFolder(out));
    EXPECT_STREQ(out, "");
}

TEST_F(LFileFolders, TempPathIsAFreshPrivateFile)
{
    // Both objects are alive at once, so each must pick a name that the other has not taken.
    LFileTempPath a;
    LFileTempPath b;
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    EXPECT_STRNE(a.GetPath(), b.GetPath());
    const fs::path path(a.GetPath());
    EXPECT_EQ(path.parent_path().string(), m_home + "/.cache/Duveziz");
    EXPECT_EQ(path.filename().string().size(), 7u);
    EXPECT_EQ(path.filename().string()[0], '0');
    // Only the owner may read the file from the start, and it exists already, with no contents,
    // before anyone writes to it.
    EXPECT_EQ(Mode(a.GetPath()), 0600u);
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(LFileFolders, UserDatabaseHomeIgnoresTheEnvironment)
{
    char out[260];
    // The home folder comes from the user database, while HOME points into the scratch folder.
    // Some containers have no entry for the user, which leaves nothing to compare with.
    const struct passwd* entry = getpwuid(getuid());
    if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/')
        GTEST_SKIP() << "no user database entry";
    std::string expected = entry->pw_dir;
    // Trailing separators are dropped from the expected path too, but a home of "/" alone stays as
    // it is.
    while (expected.size() > 1 && expected.back() == '/')
        expected.pop_back();
    ASSERT_TRUE(LFile::GetUserFolderNonSandboxed(out));
    EXPECT_EQ(std::string(out), expected);
    EXPECT_NE(std::string(out), m_home);
}

TEST_F(LFileFolders, BundleFolders)
{
    char exe[PATH_MAX + 1];
    // readlink does not terminate its result; the extra byte in the array leaves room for the zero
    // set below.
    const ssize_t n = readlink("/proc/self/exe", exe, PATH_MAX);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    char out[4096];
    ASSERT_TRUE(LGetBundleExeFile(out, sizeof(out)));
    EXPECT_STREQ(out, exe);
    const std::string folder = fs::path(exe).parent_path().string();
    ASSERT_TRUE(LGetBundleFolder(out, sizeof(out)));
    EXPECT_EQ(std::string(out), folder);
    ASSERT_TRUE(LGetBundleResourcesFolder(out, sizeof(out)));
    // A "data" folder beside the executable takes precedence over the installed one. The expected
    // path is worked out the same way because the test may run from either layout.
    const std::string resources =
        fs::is_directory(folder + "/data") ? folder + "/data" : "/usr/share/duveziz";
    EXPECT_EQ(std::string(out), resources);
    // Three characters and a zero cannot hold the folder. The old contents show that the buffer is
    // emptied on failure.
    char small[4] = "abc";
    EXPECT_FALSE(LGetBundleFolder(small, sizeof(small)));
    EXPECT_STREQ(small, "");

    // The language lookups go by this global identifier. They fail until a bundle is registered
    // under it, and then one returns the registered folder and the other its "resources"
    // subfolder.
    std::strcpy(szBundleIdCurrent, "org.duveziz.test-language");
    EXPECT_FALSE(LGetLangBundleResourcesFolder(out, sizeof(out)));
    EXPECT_FALSE(LGetInstalledApplicationLXAResourcesFolder(out));
    EXPECT_STREQ(out, "");
    ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, m_root.c_str()));
    ASSERT_TRUE(LGetLangBundleResourcesFolder(out, sizeof(out)));
    EXPECT_EQ(std::string(out), m_root);
    ASSERT_TRUE(LGetInstalledApplicationLXAResourcesFolder(out));
    EXPECT_EQ(std::string(out), m_root + "/resources");
    // The registration and the identifier belong to the whole process, so they are undone here for
    // the tests that follow.
    PBundleUnregister(szBundleIdCurrent);
    szBundleIdCurrent[0] = 0;
}

// --- Lock files ---

TEST_F(LFileLock, LockIsExclusiveAndRemovedOnRelease)
{
    const std::string document = Write(m_root + "/score.mvd", "score");
    // The lock file has the document's name with the extension replaced. The document itself is
    // not blocked, as the two checks below show.
    const std::string lockPath = m_root + "/score.lck";
    {
        LLockFile first;
        ASSERT_TRUE(first.Lock(document.c_str()));
        EXPECT_TRUE(first.IsLocked());
        EXPECT_TRUE(fs::exists(lockPath));
        EXPECT_TRUE(LFile::TestFileShareWriteBlocked(lockPath.c_str()));
        EXPECT_FALSE(LFile::TestFileShareWriteBlocked(document.c_str()));

        // A second object is refused even within the same process. Its failed attempt must not
        // remove the lock file, which still belongs to the first.
        LLockFile second;
        EXPECT_FALSE(second.Lock(document.c_str()));
        EXPECT_FALSE(second.IsLocked());
        EXPECT_TRUE(fs::exists(lockPath));
    }
    // The end of the scope released the lock and removed the file. A lock file that does not exist
    // counts as not blocked.
    EXPECT_FALSE(fs::exists(lockPath));
    EXPECT_FALSE(LFile::TestFileShareWriteBlocked(lockPath.c_str()));
    LLockFile again;
    EXPECT_TRUE(again.Lock(document.c_str()));
    EXPECT_TRUE(again.IsLocked());

    // Locking another document releases the first lock file.
    const std::string other = Write(m_root + "/other.mvd", "");
    EXPECT_TRUE(again.Lock(other.c_str()));
    EXPECT_FALSE(fs::exists(lockPath));
    EXPECT_TRUE(fs::exists(m_root + "/other.lck"));
}

TEST_F(LFileLock, OtherFailuresCountAsSuccessWithoutLock)
{
    // A planted link is not followed.
    const std::string victim = Write(m_root + "/victim", "precious");
    ASSERT_EQ(symlink(victim.c_str(), (m_root + "/doc.lck").c_str()), 0);
    LLockFile lock;
    // Lock returns false only when someone else holds the lock. Where no lock file can be made it
    // returns true, so that the document can still be opened, and IsLocked tells that nothing is
    // held.
    EXPECT_TRUE(lock.Lock((m_root + "/doc.mvd").c_str()));
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(Read(victim), "precious");

    EXPECT_TRUE(lock.Lock((m_root + "/missing/doc.mvd").c_str()));
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock(""));
}

// --- Sandbox paths ---

TEST_F(LFileSandbox, IsPathInSandboxComparesWholeComponents)
{
    // The trailing separator in HOME is ignored and the folder itself counts as inside. "/h/alice"
    // starts with the text "/h/al", but its component is a different one, so a plain prefix
    // comparison would give the wrong answer.
    setenv("HOME", "/h/al/", 1);
    EXPECT_TRUE(LFile::IsPathInSandbox("/h/al"));
    EXPECT_TRUE(LFile::IsPathInSandbox("/h/al/x.mvd"));
    EXPECT_FALSE(LFile::IsPathInSandbox("/h/alice/x.mvd"));
    EXPECT_FALSE(LFile::IsPathInSandbox("/h"));
    EXPECT_FALSE(LFile::IsPathInSandbox(""));
}

TEST_F(LFileSandbox, MakeNonSandboxedFilePathFollowsHomeLinksOutward)
{
    const std::string outside = m_root + "/outside";
    Write(outside + "/doc.mvd", "d");
    ASSERT_EQ(symlink(outside.c_str(), (m_home + "/Documents").c_str()), 0);
    Write(m_home + "/inside.mvd", "i");
    char out[260];

    ASSERT_TRUE(LFile::MakeNonSandboxedFilePath(out, (m_home + "/Documents/doc.mvd").c_str()));
    EXPECT_EQ(std::string(out), outside + "/doc.mvd");
    // Neither "sub" nor the file exists. The part that exists is resolved through the link, and
    // the rest is appended as it stands.
    ASSERT_TRUE(LFile::MakeNonSandboxedFilePath(out, (m_home + "/Documents/sub/new.mvd").c_str()));
    EXPECT_EQ(std::string(out), outside + "/sub/new.mvd");
    // A path that ends up inside HOME even after its links are followed has no outside
    // counterpart, whether the file exists or not.
    EXPECT_FALSE(LFile::MakeNonSandboxedFilePath(out, (m_home + "/inside.mvd").c_str()));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(LFile::MakeNonSandboxedFilePath(out, (m_home + "/none/new.mvd").c_str()));
    EXPECT_STREQ(out, "");
}

} // namespace

// The user folders file read from a given file and from memory alike.
TEST_F(LFileFixture, UserDirsFromAGivenFileAndFromMemory)
{
    // In order: a quoted value with $HOME, escaped quotes and a trailing separator, a value
    // without quotes, and a relative one that must be refused.
    const std::string text = "# set-up\n  XDG_MUSIC_DIR=\"$HOME/My \\\"Music\\\"/\"\nXDG_PICTURES_DIR=/srv/p\n"
                             "XDG_DOCUMENTS_DIR=\"relative\"\n";
    const std::string file = m_root + "/user-dirs.dirs";
    std::ofstream(file) << text;
    // "XDG_MUSIC" is only the beginning of a key in the text, so it must not be found: keys are
    // compared whole.
    const struct {
        const char* key;
        const char* folder; // null: not found
    } cases[] = {
        {"XDG_MUSIC_DIR", "/home/u/My \"Music\""},
        {"XDG_PICTURES_DIR", "/srv/p"},
        {"XDG_DOCUMENTS_DIR", nullptr},
        {"XDG_MUSIC", nullptr},
    };
    for (const auto& c : cases) {
        char fromMemory[260];
        char fromFile[260];
        EXPECT_EQ(LFileParseUserDirs(fromMemory, text.data(), text.size(), c.key, "/home/u"), c.folder != nullptr);
        EXPECT_EQ(LFileReadUserDirs(fromFile, file.c_str(), c.key, "/home/u"), c.folder != nullptr);
        // Not found also means an empty buffer. The file variant is then held to the same text as
        // the memory variant.
        EXPECT_STREQ(fromMemory, c.folder ? c.folder : "") << c.key;
        EXPECT_STREQ(fromFile, fromMemory);
    }
    // A zero byte ends the text, as it ends the file's.
    const std::string cut = std::string("XDG_MUSIC_DIR=/a\0\nXDG_PICTURES_DIR=/b\n", 37);
    char out[260];
    EXPECT_TRUE(LFileParseUserDirs(out, cut.data(), cut.size(), "XDG_MUSIC_DIR", "/h"));
    EXPECT_FALSE(LFileParseUserDirs(out, cut.data(), cut.size(), "XDG_PICTURES_DIR", "/h"));
    // $HOME that makes the path too long is no folder.
    const std::string longHome = "/" + std::string(255, 'h');
    const std::string home = "XDG_MUSIC_DIR=\"$HOME/Music\"\n";
    EXPECT_FALSE(LFileParseUserDirs(out, home.data(), home.size(), "XDG_MUSIC_DIR", longHome.c_str()));
    EXPECT_STREQ(out, "");
}
