#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/files/PReplaceFile.h"

namespace {

class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path())
    {
        std::string pattern = (base / "preplaceXXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        m_path = made ? made : "";
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    const std::string& Get() const { return m_path; }

private:
    std::string m_path;
};

// Into the caller's string, which keeps its room: the kill test reads
// megabytes after every kill, and memory that grows with each round makes
// each fork slower.
void ReadFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
}

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    ReadFile(path, bytes);
    return bytes;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Whether ".NAME.XXXXXX.tmp", the named temporary of name.
bool IsTemporaryOf(const std::string& entry, const std::string& name)
{
    const std::string head = "." + name + ".";
    return entry.size() == head.size() + 6 + 4 && entry.compare(0, head.size(), head) == 0 &&
           entry.compare(entry.size() - 4, 4, ".tmp") == 0;
}

bool SupportsUnnamedFiles(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// In pieces, so that a kill lands in the middle of the bytes.
bool Save(const std::string& path, const std::string& bytes, unsigned options)
{
    PReplaceFile file;
    if (!file.Open(path.c_str(), 0644, options))
        return false;
    constexpr size_t kPiece = 64 * 1024;
    for (size_t done = 0; done < bytes.size(); done += kPiece)
        if (!file.Write(bytes.data() + done, std::min(kPiece, bytes.size() - done)))
            return false;
    return file.Commit();
}

// Two contents that differ in every block and in length, so that a file
// made of parts of both, or cut short, matches neither.
std::string Content(size_t size, unsigned char seed)
{
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i / 4096) * 7 + seed + (i & 0xFF));
    return bytes;
}

struct KillCase {
    const char* label;
    unsigned options;
    int kills;
};

void PrintTo(const KillCase& c, std::ostream* out)
{
    *out << c.label;
}

class PReplaceFileKilled : public testing::TestWithParam<KillCase> {};

// A writer killed at random moments leaves the old or the new file whole
// and, once the next save ran, nothing else: with an unnamed temporary at
// most the one just linked for its rename, with a named one at most the
// killed writer's own.
TEST_P(PReplaceFileKilled, LeavesOneWholeFileAndNoTemporaries)
{
    const KillCase& c = GetParam();
    // In memory where there is a memory file system: a flush to a disk
    // would hold each kill off until it ends and take most of the time.
    std::error_code error;
    TempFolder folder(std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
                          ? std::filesystem::path("/dev/shm")
                          : std::filesystem::temp_directory_path());
    ASSERT_FALSE(folder.Get().empty());
    const std::string target = folder.Path("score");
    const std::string old = Content(2 * 1024 * 1024, 1);
    const std::string next = Content(2 * 1024 * 1024 + 4097, 2);
    // Kills land anywhere within about two saves, however fast this build
    // and this machine save: the window starts at two saves of the parent
    // and widens while the writer finishes no save before its kill, or
    // narrows while it finishes several.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Save(target, old, c.options));
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    double window = static_cast<double>(std::clamp<long long>(2 * took.count(), 5000, 500000));
    std::mt19937 random(20240611u + c.options);
    std::string now;
    now.reserve(next.size() + 1);
    int sawOld = 0;
    int sawNext = 0;
    for (int round = 0; round < c.kills; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            // One byte when writing starts, one after each save.
            for (unsigned i = 0;; ++i) {
                if (write(pipeFds[1], "s", 1) != 1 || !Save(target, i % 2 ? old : next, c.options))
                    _exit(1);
            }
        }
        close(pipeFds[1]);
        const int saves = 1 + static_cast<int>(random() % 2);
        char byte;
        for (int i = 0; i < saves; ++i)
            ASSERT_EQ(read(pipeFds[0], &byte, 1), 1);
        usleep(static_cast<useconds_t>(random() % (static_cast<unsigned>(window) + 1)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Every byte left in the pipe is one more save the writer began.
        int begun = saves;
        while (read(pipeFds[0], &byte, 1) == 1)
            ++begun;
        close(pipeFds[0]);
        if (begun == saves)
            window = std::min(window * 1.5, 2000000.0);
        else if (begun > saves + 1)
            window = std::max(window * 0.8, 1000.0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed before the kill " << round;

        ReadFile(target, now);
        ASSERT_TRUE(now == old || now == next) << "torn file after kill " << round;
        sawOld += now == old;
        sawNext += now == next;
        int temporaries = 0;
        for (const std::string& name : folder.Names()) {
            if (name == "score")
                continue;
            ASSERT_TRUE(IsTemporaryOf(name, "score")) << name << " left after kill " << round;
            ++temporaries;
            // An unnamed file gets a name only once it is whole.
            if (!(c.options & PReplaceFile::kNamedTemporary)) {
                ReadFile(folder.Path(name), now);
                EXPECT_TRUE(now == old || now == next) << name;
            }
        }
        ASSERT_LE(temporaries, 1) << "after kill " << round;
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNext, 0);
    ASSERT_TRUE(Save(target, next, c.options));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"score"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, PReplaceFileKilled,
                         testing::Values(KillCase{"Unnamed", 0, 200},
                                         KillCase{"Named", PReplaceFile::kNamedTemporary, 100}),
                         [](const testing::TestParamInfo<KillCase>& info) { return info.param.label; });

class PReplaceFileKinds : public testing::TestWithParam<unsigned> {};

// Modes, links and abandoned saves, the same with either temporary.
TEST_P(PReplaceFileKinds, ReplacesLikeARename)
{
    const unsigned options = GetParam();
    const mode_t mask = umask(022);
    TempFolder folder;
    const std::string path = folder.Path("prefs");

    ASSERT_TRUE(Save(path, "private", options));
    EXPECT_EQ(ModeOf(path), 0644u);
    {
        PReplaceFile file;
        ASSERT_TRUE(file.Open(folder.Path("new").c_str(), 0600, options));
        ASSERT_TRUE(file.Write("x", 1));
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(ModeOf(folder.Path("new")), 0600u);
    }

    // An old file keeps its bits, the new mode notwithstanding.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    {
        PReplaceFile file;
        ASSERT_TRUE(file.Open(path.c_str(), 0600, options));
        ASSERT_TRUE(file.Write("second", 6));
        // While the bytes are written, nothing can be seen of them where
        // the file system has unnamed files.
        std::vector<std::string> names = folder.Names();
        if (!(options & PReplaceFile::kNamedTemporary) && SupportsUnnamedFiles(folder.Get())) {
            EXPECT_EQ(names, (std::vector<std::string>{"new", "prefs"}));
        } else {
            ASSERT_EQ(names.size(), 3u);
            EXPECT_TRUE(IsTemporaryOf(names[0], "prefs")) << names[0];
        }
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadFile(path), "second");
    EXPECT_EQ(ModeOf(path), 0640u);

    // Not committed, failed or discarded: the old file stays and the
    // temporary goes.
    {
        PReplaceFile file;
        ASSERT_TRUE(file.Open(path.c_str(), 0600, options));
        ASSERT_TRUE(file.Write("third", 5));
    }
    {
        PReplaceFile file;
        ASSERT_TRUE(file.Open(path.c_str(), 0600, options));
        ASSERT_TRUE(file.Write("third", 5));
        file.Discard();
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(ReadFile(path), "second");

    // A link is followed unless the link itself is to go.
    const std::string link = folder.Path("link");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    {
        PReplaceFile file;
        ASSERT_TRUE(file.Open(link.c_str(), 0600, options));
        EXPECT_EQ(std::string(file.Target()), std::filesystem::canonical(path).string());
        ASSERT_TRUE(file.Write("fourth", 6));
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadFile(path), "fourth");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    ASSERT_TRUE(Save(link, "fifth", options | PReplaceFile::kReplaceLink));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(link), "fifth");
    EXPECT_EQ(ReadFile(path), "fourth");

    PReplaceFile file;
    EXPECT_FALSE(file.Open(folder.Get().c_str(), 0600, options));
    EXPECT_FALSE(file.Open(folder.Path("no/such/file").c_str(), 0600, options));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link", "new", "prefs"}));
    umask(mask);
}

// A save removes the leftovers of its own file that no writer holds, and
// nothing that only looks like one.
TEST_P(PReplaceFileKinds, RemovesOnlyItsOwnStaleTemporaries)
{
    const unsigned options = GetParam();
    TempFolder folder;
    folder.Write("prefs", "old");
    const std::vector<std::string> stale = {".prefs.abc123.tmp", ".prefs.z9z9z9.tmp"};
    for (const std::string& name : stale)
        folder.Write(name, std::string(100000, 'x'));
    std::vector<std::string> kept = {
        ".prefs.abc12.tmp",      ".prefs.abc1234.tmp",   "prefs.abc123.tmp",
        ".prefs.abc123.tmp~",    ".prefs.ABC123.tmp",    ".prefs.abc-23.tmp",
        ".prefsx.abc123.tmp",    ".xprefs.abc123.tmp",   ".prefs.bak.abc123.tmp",
        ".prefs.abc123.tmp.bak", ".prefs.held00.tmp",
    };
    for (const std::string& name : kept)
        folder.Write(name, "look-alike");
    // A live writer's temporary, held as every writer holds its own.
    const int held = open(folder.Path(".prefs.held00.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Matching names on what is not a regular file of ours.
    ASSERT_EQ(mkdir(folder.Path(".prefs.folder.tmp").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(folder.Path(".prefs.fifo00.tmp").c_str(), 0600), 0);
    folder.Write("linked", "linked");
    ASSERT_EQ(symlink(folder.Path("linked").c_str(), folder.Path(".prefs.link00.tmp").c_str()), 0);
    kept.insert(kept.end(), {".prefs.folder.tmp", ".prefs.fifo00.tmp", ".prefs.link00.tmp", "linked"});
    if (geteuid() == 0) {
        folder.Write(".prefs.other0.tmp", "another user's");
        ASSERT_EQ(chown(folder.Path(".prefs.other0.tmp").c_str(), 65534, 65534), 0);
        kept.push_back(".prefs.other0.tmp");
    }

    ASSERT_TRUE(Save(folder.Path("prefs"), "new", options));
    close(held);
    EXPECT_EQ(ReadFile(folder.Path("prefs")), "new");
    kept.push_back("prefs");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder.Names(), kept);
    EXPECT_EQ(ReadFile(folder.Path("linked")), "linked");

    // Once its writer is gone, the held one is stale too.
    PReplaceFileRemoveStale(folder.Get().c_str(), "prefs");
    EXPECT_FALSE(std::filesystem::exists(folder.Path(".prefs.held00.tmp")));
}

INSTANTIATE_TEST_SUITE_P(Temporaries, PReplaceFileKinds,
                         testing::Values(0u, unsigned(PReplaceFile::kNamedTemporary)),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             return info.param ? "Named" : "Unnamed";
                         });

} // namespace
