/*
 * Exercises the settings store through its public calls against a real file in a scratch folder.
 * Some tests store values and read them back; others put raw bytes in the file with Write and look
 * at what Get makes of them, which ties them to the format on disk: a header line, then for each
 * entry a line with the key and value lengths, the key, the value and a line end. The fixture
 * redirects the folders before a test body runs and restores them afterwards. The tests that fork
 * rely on the child inheriting that redirection, so parent and child work on the same file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/files/PPreferences.h"
#include "tests/support/ScratchHome.h"

namespace {

namespace fs = std::filesystem;

// HOME and the XDG folders in a scratch folder of the test's own.
class PPreferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, so nothing is written outside the scratch
        // folder; TearDown still runs.
        ASSERT_TRUE(m_scratch.Made());
        m_root = m_scratch.Root();
        m_scratch.UseOwnXdgFolders();
    }
    void TearDown() override { m_scratch.Restore(); }

    static std::string FilePath()
    {
        char path[4096];
        EXPECT_TRUE(PPreferencesGetFilePath(nullptr, kPPreferencesCurrentUser, path, sizeof(path)));
        return path;
    }
    static std::string Read(const std::string& path)
    {
        // Binary mode keeps the bytes as they are, since the callers compare sizes and whole
        // contents. A file that can't be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        // A test may call this before anything was stored, when the folder does not exist yet.
        fs::create_directories(fs::path(path).parent_path());
        // Truncation matters when a shorter file replaces a longer one. The temporary stream
        // closes at the end of the statement, so the bytes are in the file before the next Get.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static bool Set(const std::string& key, const std::string& value)
    {
        // The value goes in by pointer and size, so zero bytes inside it count. The key goes in as
        // a C string and ends at its first zero byte.
        return PPreferencesSetValue(nullptr, kPPreferencesCurrentUser, key.c_str(), value.data(), value.size());
    }
    // Keeps a missing key (nullopt) apart from a stored empty value (an empty string).
    static std::optional<std::string> Get(const std::string& key)
    {
        size_t length = 0;
        char* value = PPreferencesCopyValue(nullptr, kPPreferencesCurrentUser, key.c_str(), &length);
        if (!value)
            return std::nullopt;
        // Built from the returned length, as a value may hold zero bytes, and before the buffer is
        // freed.
        std::string text(value, length);
        PPreferencesFreeValue(value);
        return text;
    }

    testsupport::ScratchHome m_scratch{"PPreferencesTest."};
    std::string m_root;
};

TEST_F(PPreferences, KeepsAnyBytesAndLengthInAPrivateFile)
{
    const std::string path = FilePath();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(m_root + "/config/Duveziz"));
    // A search that may only match at position 0, so this tests how the name starts.
    EXPECT_EQ(fs::path(path).filename().string().rfind("Duveziz.", 0), 0u);

    // The explicit 11 counts 4 letters, the zero byte, 4 letters and the two line end characters;
    // without it the string would stop after "zero".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Settings/FirstRun", "1"},
        {"key with\nline end", std::string("zero\0byte\r\n", 11)},
        {"Long/Value", std::string(100000, 'v')},
        {"Empty/Value", ""},
    };
    // All are stored before the first is read, so each must also survive the writes that follow
    // it.
    for (const auto& [key, value] : cases)
        ASSERT_TRUE(Set(key, value)) << key;
    for (const auto& [key, value] : cases) {
        EXPECT_EQ(Get(key), value) << key;
        EXPECT_TRUE(PPreferencesHasValue(nullptr, kPPreferencesCurrentUser, key.c_str()));
    }
    EXPECT_EQ(Get("Missing"), std::nullopt);

    // The mask 0777 drops the file type bits that stat puts in the same field.
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((m_root + "/config/Duveziz").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Only the file and its lock: no temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_root + "/config/Duveziz"))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; sorted, the plain name comes before the one with
    // ".lock".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{fs::path(path).filename().string(),
                                               fs::path(path).filename().string() + ".lock"}));
}

TEST_F(PPreferences, AddRemoveAndPrefixRemoval)
{
    ASSERT_TRUE(Set("A/", "A"));
    // Adding to a key that exists counts as success but leaves the old value, as the next check
    // shows.
    EXPECT_TRUE(PPreferencesAddValue(nullptr, kPPreferencesCurrentUser, "A/", "other", 5));
    EXPECT_EQ(Get("A/"), "A");
    EXPECT_TRUE(PPreferencesAddValue(nullptr, kPPreferencesCurrentUser, "B/", "B", 1));
    EXPECT_EQ(Get("B/"), "B");

    EXPECT_TRUE(PPreferencesRemoveValue(nullptr, kPPreferencesCurrentUser, "B/"));
    EXPECT_EQ(Get("B/"), std::nullopt);
    // Removing a key that is already gone is a success too.
    EXPECT_TRUE(PPreferencesRemoveValue(nullptr, kPPreferencesCurrentUser, "B/"));

    for (const char* key : {"Google/", "google/AccessToken", "GOOGLE/x", "GoogleDrive/x", "My/Google/x"})
        ASSERT_TRUE(Set(key, "v"));
    // Matching ignores case and includes the slash: "Google/", "google/AccessToken" and "GOOGLE/x"
    // go, while "GoogleDrive/x" lacks the slash and "My/Google/x" has the text further in.
    EXPECT_EQ(PPreferencesRemoveValuesWithPrefix(nullptr, kPPreferencesCurrentUser, "Google/"), 3);
    EXPECT_EQ(Get("GoogleDrive/x"), "v");
    EXPECT_EQ(Get("My/Google/x"), "v");
    EXPECT_EQ(Get("google/AccessToken"), std::nullopt);
    EXPECT_EQ(PPreferencesRemoveValuesWithPrefix(nullptr, kPPreferencesCurrentUser, "Google/"), 0);
    // An empty prefix would match any key, so it must remove nothing instead of clearing the
    // store.
    EXPECT_EQ(PPreferencesRemoveValuesWithPrefix(nullptr, kPPreferencesCurrentUser, ""), 0);
    EXPECT_EQ(Get("A/"), "A");
}

TEST_F(PPreferences, ApplicationsAndUsers)
{
    char current[64];
    ASSERT_TRUE(PPreferencesGetCurrentApplication(current, sizeof(current)));
    EXPECT_STREQ(current, "Duveziz");

    // The same key under two applications must stay two separate values.
    ASSERT_TRUE(PPreferencesSetValue("org.example.Other", kPPreferencesCurrentUser, "k", "other", 5));
    ASSERT_TRUE(Set("k", "mine"));
    EXPECT_EQ(Get("k"), "mine");
    // The length may be left out; the text comparison below then depends on the value ending in a
    // zero byte.
    char* other = PPreferencesCopyValue("org.example.Other", kPPreferencesCurrentUser, "k", nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other, "other");
    PPreferencesFreeValue(other);

    // Identifiers become file names: nothing that could leave the folder.
    for (const char* bad : {"", ".hidden", "../up", "a/b", "a b"}) {
        EXPECT_FALSE(PPreferencesSetCurrentApplication(bad)) << bad;
        EXPECT_FALSE(PPreferencesSetValue(bad, kPPreferencesCurrentUser, "k", "v", 1)) << bad;
    }
    EXPECT_FALSE(PPreferencesSetValue(nullptr, kPPreferencesAnyUser, "k", "v", 1));
    EXPECT_EQ(PPreferencesCopyValue(nullptr, kPPreferencesAnyUser, "k", nullptr), nullptr);
    EXPECT_FALSE(PPreferencesSetValue(nullptr, kPPreferencesCurrentUser, "", "v", 1));
    EXPECT_FALSE(PPreferencesSetValue(nullptr, kPPreferencesCurrentUser, nullptr, "v", 1));
}

// Every cut of a valid file keeps exactly the entries that lie whole before
// the cut, and the next write goes on from there.
TEST_F(PPreferences, TruncatedFileKeepsWholeEntries)
{
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"a", "1"}, {"b", "line\nend"}, {"c", std::string(300, 'x')}};
    for (const auto& [key, value] : entries)
        ASSERT_TRUE(Set(key, value));
    const std::string path = FilePath();
    const std::string whole = Read(path);
    std::vector<size_t> ends;
    // Works out where each entry ends. The header takes 21 bytes; "a" adds 4 for its length line
    // and 3 for key, value and line end, giving 28; "b" ends at 42 and "c" at 350.
    size_t end = std::string("DuvezizPreferences 1\n").size();
    for (const auto& [key, value] : entries) {
        end += std::to_string(key.size()).size() + 1 + std::to_string(value.size()).size() + 1 +
               key.size() + value.size() + 1;
        ends.push_back(end);
    }
    // Proves the sums against the real file first; if the format changes, the test stops here
    // instead of failing at one cut after another.
    ASSERT_EQ(ends.back(), whole.size());

    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        Write(path, whole.substr(0, cut));
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto value = Get(entries[i].first);
            if (cut >= ends[i])
                EXPECT_EQ(value, entries[i].second) << cut;
            else
                EXPECT_EQ(value, std::nullopt) << cut;
        }
    }
    // Leaves 5 bytes of the third entry, "1 300" without its line end. The new entry must replace
    // that remnant, or its own bytes would be read as part of "c".
    Write(path, whole.substr(0, ends[1] + 5));
    ASSERT_TRUE(Set("d", "4"));
    EXPECT_EQ(Get("b"), "line\nend");
    EXPECT_EQ(Get("d"), "4");
    EXPECT_EQ(Get("c"), std::nullopt);
}

TEST_F(PPreferences, HostileFilesGiveNothing)
{
    // Besides a missing or wrong header, these hold lengths too large for 64 bits, two lengths
    // whose sum would wrap round, a stray space, a sign, a wrong byte where the line end belongs
    // and an empty key.
    const std::string path = FilePath();
    const std::vector<std::string> files = {
        "",
        "not a settings file\n1 1\nab\n",
        "DuvezizPreferences 1\n99999999999999999999999999 1\nab\n",
        "DuvezizPreferences 1\n18446744073709551615 18446744073709551615\nab\n",
        "DuvezizPreferences 1\n1 1 \nab\n",
        "DuvezizPreferences 1\n-1 1\nab\n",
        "DuvezizPreferences 1\n1 1\nabX",
        "DuvezizPreferences 1\n0 1\n\x01\n",
    };
    for (const std::string& bytes : files) {
        Write(path, bytes);
        EXPECT_EQ(Get("a"), std::nullopt) << bytes;
    }
    // A later entry of a key wins.
    Write(path, "DuvezizPreferences 1\n1 1\na1\n1 1\na2\n");
    EXPECT_EQ(Get("a"), "2");
}

TEST_F(PPreferences, UnreadableFileIsNeverReplaced)
{
    const std::string path = FilePath();
    fs::create_directories(fs::path(path).parent_path());
    // A FIFO must neither stall the reader nor be replaced by a writer.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // A plain blocking open of a FIFO with no writer would hang the test here.
    EXPECT_EQ(Get("a"), std::nullopt);
    EXPECT_FALSE(Set("a", "1"));
    struct stat info;
    // lstat looks at the path itself and does not follow a link that might have taken its place.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // Frees the name, so that a directory can stand there for the second half.
    fs::remove(path);

    fs::create_directories(path);
    EXPECT_FALSE(Set("a", "1"));
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(PPreferences, FailedWriteKeepsThePreviousFile)
{
    ASSERT_TRUE(Set("keep", "old"));
    const std::string path = FilePath();
    const std::string before = Read(path);

    // A child whose files may not grow past 64 bytes: its write fails.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write return an error that the store has to handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(1000, 'b');
        const bool stored = PPreferencesSetValue(nullptr, kPPreferencesCurrentUser, "big", big.data(), big.size());
        // Leaves without running the test's cleanup in the child, which shares the scratch folder
        // with the parent. Exit code 0 means the store reported the failure.
        _exit(stored ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child, so a crash can't pass for a refused write.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(path), before);
    EXPECT_EQ(Get("keep"), "old");
    EXPECT_EQ(Get("big"), std::nullopt);
    // The failed attempt must not leave a partly written file beside the real one.
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
        const std::string name = entry.path().string();
        EXPECT_TRUE(name == path || name == path + ".lock") << name;
    }
}

TEST_F(PPreferences, TwoProcessesLoseNoUpdate)
{
    constexpr int kWriters = 2;
    constexpr int kUpdates = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < kUpdates; ++i) {
                // The writers' keys never overlap, so a missing one can only be an update that was
                // lost, not one overwritten on purpose.
                const std::string key = "W" + std::to_string(w) + "/" + std::to_string(i);
                // Lengths grow from 1 to 1444 bytes and the letter tells the writer, so a mixed or
                // cut value shows up as well.
                const std::string value(1 + i * 37, static_cast<char>('a' + w));
                if (!PPreferencesSetValue(nullptr, kPPreferencesCurrentUser, key.c_str(), value.data(), value.size()))
                    ++failures;
            }
            _exit(failures ? 1 : 0);
        }
        children.push_back(child);
    }
    // Both children must be done before the parent reads, or entries still to come would look
    // lost.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kUpdates; ++i)
            EXPECT_EQ(Get("W" + std::to_string(w) + "/" + std::to_string(i)),
                      std::string(1 + i * 37, static_cast<char>('a' + w)));
}

} // namespace
