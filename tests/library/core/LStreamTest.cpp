/*
 * Exercises reading, writing, locking and loading of files, together with in-memory streams, a bit
 * reader and a sectioned data file. Tests that need files make them in a temporary folder of their
 * own and mostly read results back with plain standard streams, so the library is not checked
 * against itself. Lock conflicts come from a forked child that holds a flock and reports over a
 * pipe once it has it. Progress and stopping are observed through a process object that records
 * fractions and says stop after a set number of questions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "library/core/LStream.h"
#include "tests/support/NonRegularFiles.h"

namespace {

// A folder with a unique name that is removed with its contents when the object goes. Tests
// declare it first, so streams and lock holders declared later are destroyed before their files
// are removed.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lstreamXXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer that
        // ends in a zero.
        buffer.push_back(0);
        const char* made = mkdtemp(buffer.data());
        m_path = made ? made : "";
    }
    ~TempFolder()
    {
        // With an error_code remove_all reports a failure there instead of throwing, which would
        // end the program from a destructor.
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Path(name);
        // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before the path is returned. An existing file is replaced, which
        // lets the tables below reuse one name.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The iterator gives entries in no particular order, so a caller that compares names has to
    // sort them.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        return names;
    }
    const std::string& Get() const { return m_path; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A child process that holds a flock on a file until it is told to let go.
// The pipes make both sides wait for each other, never for the clock.
class LockHolder {
public:
    // Returns only after the child has answered or ended, so IsLocked is settled from then on.
    // Without LOCK_NB in the operation, the child waits for a lock that someone else holds, and
    // the caller waits with it.
    LockHolder(const std::string& path, int operation)
    {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // The child must drop its copy of this write end. Otherwise its read below would never
            // see the end of the pipe, and it would go on holding the lock after Release.
            close(toChild[1]);
            close(toParent[0]);
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const char answer = (fd >= 0 && flock(fd, operation) == 0) ? 'L' : 'F';
            if (write(toParent[1], &answer, 1) != 1)
                _exit(2);
            // No byte is ever sent: the read returns when the parent closes its end, which also
            // happens if the parent dies.
            char go;
            (void)!read(toChild[0], &go, 1);
            // _exit leaves out the static destructors and buffered output that the child inherited
            // from the test program.
            _exit(0);
        }
        close(toChild[0]);
        // With this end closed here, a child that dies before answering makes the read return 0,
        // and m_locked stays false instead of the parent hanging.
        close(toParent[1]);
        m_release = toChild[1];
        char answer = 0;
        if (read(toParent[0], &answer, 1) == 1)
            m_locked = answer == 'L';
        close(toParent[0]);
    }
    ~LockHolder() { Release(); }

    bool IsLocked() const { return m_locked; }
    // Lets the child go; its lock goes with its descriptor when it exits.
    // Without waiting the caller races the child, which retrying locks
    // must cope with.
    void Release(bool wait = true)
    {
        // Safe to repeat: both members are reset to -1 once dealt with. After Release(false) the
        // pid is kept, so the destructor still reaps the child.
        if (m_release >= 0) {
            close(m_release);
            m_release = -1;
        }
        if (wait && m_pid > 0) {
            int status;
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

// The size counts the terminating zero, so 260 leaves room for 259 characters in a line.
std::vector<std::string> ReadLinesBuffered(const std::string& path, uint64_t size)
{
    LReadFileBuffered file;
    EXPECT_TRUE(file.Open(path.c_str()));
    std::vector<std::string> lines;
    std::vector<char> line(size);
    while (file.ReadLine(line.data(), size))
        lines.emplace_back(line.data());
    return lines;
}

std::vector<std::string> ReadLinesUnbuffered(const std::string& path)
{
    LReadFile file(path.c_str());
    EXPECT_TRUE(file.IsOpen());
    std::vector<std::string> lines;
    char line[260];
    while (file.ReadLine(line, sizeof(line)))
        lines.emplace_back(line);
    return lines;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(LReadFileBuffered, ReadLineEnds)
{
    TempFolder folder;
    const std::string longLine(300, 'x');
    // A CR LF split across the buffer's refill.
    const std::string split = std::string(8191, 'y') + "\r\nz";
    // For this reader CR LF is one end but LF CR is two: "a\rb\n\rc" gives a, b, an empty line and
    // c. An end at the very end of the file adds no further line. A line too long for the buffer
    // is cut and its rest dropped: of 300 characters 259 are returned, and the next call starts at
    // "next".
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\r\r", {"", ""}},
        {"a\rb\n\rc", {"a", "b", "", "c"}},
        {"", {}},
        {longLine + "\nnext", {std::string(259, 'x'), "next"}},
        {split, {std::string(259, 'y'), "z"}},
    };
    for (const auto& c : cases) {
        const std::string path = folder.Write("lines", c.bytes);
        EXPECT_EQ(ReadLinesBuffered(path, 260), c.lines) << c.bytes.size();
    }
    // The whole of an 8191-character line with a buffer large enough.
    EXPECT_EQ(ReadLinesBuffered(folder.Write("split", split), 9000),
              (Lines{std::string(8191, 'y'), "z"}));
}

TEST(LReadFileRef, ReadLineTakesOnePairAsOneEnd)
{
    TempFolder folder;
    // This reader takes LF CR as one end as well, so "a\n\rb" gives two lines where the buffered
    // reader would put an empty one between. Two equal characters are still two ends.
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\rb", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\r\nb\n", {"a", "", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLinesUnbuffered(folder.Write("lines", c.bytes)), c.lines);
}

TEST(LReadFileBuffered, ReadsSeeksAndTellsThroughTheBuffer)
{
    TempFolder folder;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(100000, 0);
    for (char& c : bytes)
        c = static_cast<char>(random());
    const std::string path = folder.Write("data", bytes);

    LInputStreamFile stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 1000));
    EXPECT_EQ(stream.GetBytesLeft64(), bytes.size());
    uint64_t position = 0;
    std::vector<char> got(20000);
    // Small reads through the buffer, large ones past it, and seeks both ways.
    const int64_t steps[][2] = {{1, 0},     {300, 0},  {8192, 0}, {5, -4000}, {12000, 0},
                                {200, 7},   {9000, 0}, {3, -1},   {20000, 0}, {257, 100000}};
    // Each step reads step[0] bytes and then seeks by step[1] from there. The fourth starts at
    // 8493, reads 5 and goes back 4000 to 4498. The last reads from 45707 to 45964 and seeks to
    // 145964, beyond the 100000 bytes, and Tell64 must report that position unclamped.
    for (const auto& step : steps) {
        const uint64_t n = static_cast<uint64_t>(step[0]);
        const uint64_t read = stream.Read(got.data(), n);
        const uint64_t expected = std::min<uint64_t>(n, bytes.size() - position);
        ASSERT_EQ(read, expected);
        EXPECT_EQ(std::string(got.data(), read), bytes.substr(position, read));
        position += read;
        EXPECT_EQ(stream.Tell64(), position);
        EXPECT_TRUE(stream.SeekOffset64(step[1]));
        // The unsigned sum wraps for a backward seek and comes out right again as int64_t. A
        // result below zero becomes 0, the same floor the stream has.
        position = static_cast<uint64_t>(std::max<int64_t>(0, position + step[1]));
        EXPECT_EQ(stream.Tell64(), position);
    }
    // Past the end: nothing more.
    EXPECT_EQ(stream.Read(got.data(), 10), 0u);
    EXPECT_TRUE(stream.SeekOffset64(-1000000));
    EXPECT_EQ(stream.Tell64(), 0u);
    EXPECT_TRUE(stream.HasBytesLeft64(bytes.size()));
    EXPECT_FALSE(stream.HasBytesLeft64(bytes.size() + 1));

    // The descriptor is close-on-exec.
    EXPECT_TRUE(fcntl(stream.GetFD(), F_GETFD) & FD_CLOEXEC);
}

TEST(LReadFileRef, ReadTakesUpShortReads)
{
    // A pipe hands the bytes over in the pieces the writer wrote.
    int fds[2];
    // The child writes ten pieces of ten bytes, 'a' to 'j', so one Read of 100 has to go on after
    // short reads until it has them all.
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        for (int i = 0; i < 10; ++i) {
            char piece[10];
            memset(piece, 'a' + i, sizeof(piece));
            if (write(fds[1], piece, sizeof(piece)) != 10)
                _exit(1);
            // Give the reader the chance to see a short read.
            sched_yield();
        }
        _exit(0);
    }
    // Without this the parent itself would keep the pipe open for writing, and the last Read would
    // wait forever instead of returning 0.
    close(fds[1]);
    LReadFileRef ref(fds[0]);
    char buffer[101] = {};
    EXPECT_EQ(ref.Read(buffer, 100), 100u);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(buffer[99], 'j');
    EXPECT_EQ(ref.Read(buffer, 5), 0u);
    close(fds[0]);
    int status;
    waitpid(child, &status, 0);
}

TEST(LReadFileRef, ReadStringUTF8TerminatesWhatWasRead)
{
    TempFolder folder;
    LReadFile file(folder.Write("t", "hello").c_str());
    // The count passed is the bytes to read, and the terminator goes after them, so a count of 3
    // needs four bytes.
    char buffer[4];
    EXPECT_EQ(file.ReadStringUTF8(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "hel");
    EXPECT_EQ(file.ReadStringUTF8(buffer, 3), 2u);
    EXPECT_STREQ(buffer, "lo");
    EXPECT_EQ(file.ReadStringUTF8(buffer, 3), 0u);
    EXPECT_STREQ(buffer, "");
    LReadFileRef closed;
    EXPECT_EQ(closed.ReadStringUTF8(buffer, 3), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(LInputStreamBuffer, ReadsAndSeeksWithinTheBlock)
{
    const std::vector<unsigned char> block = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    LInputStreamBuffer stream(block.data(), block.size());
    EXPECT_TRUE(stream.IsOpen());
    unsigned char got[20];
    EXPECT_EQ(stream.Read(got, 10), 10u);
    EXPECT_EQ(stream.Tell64(), 10u);
    // Seeks are held to the block at both ends, unlike the file stream, which may stand past its
    // end. From 12, a seek of 1000 stops at 15, and -2 then leads to 13, so only the bytes 13 and
    // 14 remain.
    stream.SeekOffset64(-100);
    EXPECT_EQ(stream.Tell64(), 0u);
    stream.SeekOffset64(12);
    EXPECT_EQ(stream.GetBytesLeft64(), 3u);
    stream.SeekOffset(1000);
    EXPECT_EQ(stream.Tell64(), block.size());
    stream.SeekOffset(-2);
    EXPECT_EQ(stream.Read(got, 20), 2u);
    EXPECT_EQ(got[0], 13);
    EXPECT_EQ(got[1], 14);
    // INT64_MIN has no positive counterpart, so a seek that simply negated the offset would
    // overflow. It must still end at 0.
    stream.SeekOffset64(INT64_MIN);
    EXPECT_EQ(stream.Tell64(), 0u);
    stream.SeekOffset64(INT64_MAX);
    EXPECT_EQ(stream.Tell64(), block.size());

    LInputStreamBuffer unbound;
    EXPECT_FALSE(unbound.IsOpen());
    EXPECT_EQ(unbound.Read(got, 4), 0u);
}

TEST(LOutputStreamByteArray, WritesSeeksAndGrows)
{
    LSizedArray<unsigned char> array;
    array.SetArrayCapacity(5);
    array.SetSize(5);
    LOutputStreamByteArray stream(array);
    // Opening empties the array.
    EXPECT_EQ(array.GetSize(), 0u);
    EXPECT_EQ(array.Get(), nullptr);

    const unsigned char ten[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(stream.WriteBase(ten, 10), 10u);
    EXPECT_EQ(stream.GetCapacity(), 10u);
    // SeekBase takes a position from the start. "abc" then covers bytes 2 to 4, leaving the
    // position at 5 while the length stays 10.
    EXPECT_TRUE(stream.SeekBase(2));
    EXPECT_EQ(stream.WriteBase("abc", 3), 3u);
    // Overwriting after a backward seek keeps the length.
    EXPECT_EQ(array.GetSize(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(array.Get()), 10), "01abc56789");
    EXPECT_EQ(stream.Tell64(), 5u);
    // A seek beyond the length fails and leaves the position alone. The length itself, 10, is
    // allowed, since that is where appending starts.
    EXPECT_FALSE(stream.SeekBase(11));
    EXPECT_EQ(stream.Tell64(), 5u);
    EXPECT_TRUE(stream.SeekBase(10));
    // Doubling, or to what is needed when that is more.
    EXPECT_EQ(stream.WriteBase("x", 1), 1u);
    EXPECT_EQ(stream.GetCapacity(), 20u);
    // 11 bytes are in use, so 111 are needed. Doubling 20 would give only 40, and the capacity
    // becomes exactly 111.
    std::vector<unsigned char> big(100, 'b');
    EXPECT_EQ(stream.WriteBase(big.data(), big.size()), 100u);
    EXPECT_EQ(stream.GetCapacity(), 111u);
    EXPECT_EQ(array.GetSize(), 111u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(array.Get()), 12), "01abc56789xb");

    EXPECT_EQ(stream.WriteBase(nullptr, 4), 0u);
    LOutputStreamByteArray unbound;
    EXPECT_FALSE(unbound.IsOpen());
    EXPECT_EQ(unbound.WriteBase("x", 1), 0u);
    EXPECT_EQ(unbound.Tell64(), 0u);
}

TEST(flocktimed, FailsAtOnceWithoutDescriptor)
{
    const auto start = std::chrono::steady_clock::now();
    // The limit is 3000 ms, so ending in under one second shows that a bad descriptor is not
    // retried like a held lock.
    EXPECT_EQ(flocktimed(-1, LOCK_EX | LOCK_NB, 3000), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST(flocktimed, WaitsForAnotherProcess)
{
    TempFolder folder;
    const std::string path = folder.Write("shared", "content");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        LockHolder holder(path, LOCK_EX);
        ASSERT_TRUE(holder.IsLocked());
        // Pauses of 1, 2, 4, 8 and 16 ms with a limit of 20 ms.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(flocktimed(fd, LOCK_SH | LOCK_NB, 20), -1);
        // After 1 + 2 + 4 + 8 = 15 ms the limit is not yet reached, so the 16 ms pause still
        // follows: 31 ms in all, more than the limit of 20.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(31));
        EXPECT_EQ(flocktimed(fd, LOCK_SH | LOCK_NB, 0), -1);
        // Released while we retry: granted well within the limit.
        holder.Release(false);
        // The child may still hold the lock at the first try, so this passes only if flocktimed
        // tries again.
        EXPECT_EQ(flocktimed(fd, LOCK_SH | LOCK_NB, 2000), 0);
    }
    close(fd);
}

TEST(LReadFile, SharedLockAtOpen)
{
    TempFolder folder;
    const std::string path = folder.Write("f", "x");
    {
        LockHolder exclusive(path, LOCK_EX);
        ASSERT_TRUE(exclusive.IsLocked());
        const auto start = std::chrono::steady_clock::now();
        // Opening for reading takes a shared lock. Another process's exclusive lock therefore
        // refuses it, while the shared one further down does not.
        LReadFile file(path.c_str());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        LInputStreamFile stream;
        EXPECT_FALSE(stream.Open(path.c_str(), 10));
        EXPECT_FALSE(stream.IsOpen());
    }
    LockHolder shared(path, LOCK_SH);
    ASSERT_TRUE(shared.IsLocked());
    LReadFile file(path.c_str());
    EXPECT_TRUE(file.IsOpen());
}

TEST(LWriteFile, LocksBeforeTruncating)
{
    TempFolder folder;
    const std::string path = folder.Write("doc", "the previous content");
    {
        LockHolder reader(path, LOCK_SH);
        ASSERT_TRUE(reader.IsLocked());
        LWriteFile waited;
        // Truncating as part of the open itself would empty the file before the lock was granted.
        // The content is compared afterwards to show that the lock comes first.
        EXPECT_FALSE(waited.Open(path.c_str(), 20));
        EXPECT_FALSE(waited.IsOpen());
        LWriteFile atOnce;
        EXPECT_FALSE(atOnce.OpenNoWait(path.c_str()));
        // Neither emptied the file it could not lock.
        EXPECT_EQ(ReadFile(path), "the previous content");

        // This waits for the child to exit, so its lock is certainly gone when the next open asks
        // for an exclusive one.
        reader.Release();
        LWriteFile file(path.c_str(), 100);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(ReadFile(path), "");
        EXPECT_TRUE(file.WriteString("new"));
        EXPECT_TRUE(file.WriteStringUTF8(""));
        // Held: another writer that does not wait fails.
        LWriteFile second;
        // flock belongs to the open file description, not to the process, so a second open
        // conflicts even within one process.
        EXPECT_FALSE(second.OpenNoWait(path.c_str()));
    }
    EXPECT_EQ(ReadFile(path), "new");
    LWriteFile again;
    // The first writer was closed at the end of its block, which freed the lock. Opening alone
    // empties the file, even if nothing is written.
    EXPECT_TRUE(again.OpenNoWait(path.c_str()));
    EXPECT_EQ(ReadFile(path), "");

    // A new file is created; a missing folder fails.
    LWriteFile created(folder.Path("created").c_str(), 100);
    EXPECT_TRUE(created.IsOpen());
    LWriteFile missing(folder.Path("no/such").c_str(), 100);
    EXPECT_FALSE(missing.IsOpen());
    LWriteFileRef closed;
    // Writing nothing succeeds even without a file; only real bytes need one.
    EXPECT_TRUE(closed.WriteString(""));
    EXPECT_FALSE(closed.WriteString("x"));
}

TEST(LLoadText, LoadsWholeFiles)
{
    TempFolder folder;
    std::string big(3 * 1024 * 1024 + 17, 0);
    std::mt19937 random(3);
    for (char& c : big)
        c = static_cast<char>('a' + random() % 26);
    LStringLongTemplate<char> text;
    // The limit equals the size, which is still accepted. The text also gets a terminating zero
    // that GetLength does not count.
    ASSERT_TRUE(LLoadText(folder.Write("big", big).c_str(), text, big.size()));
    EXPECT_EQ(text.GetLength(), big.size());
    EXPECT_EQ(std::string(text.GetString(), text.GetLength()), big);
    EXPECT_EQ(text.GetString()[big.size()], 0);

    ASSERT_TRUE(LLoadText(folder.Write("empty", "").c_str(), text, 0));
    EXPECT_EQ(text.GetLength(), 0u);
    EXPECT_STREQ(text.GetString(), "");

    PReadFileError error = PReadFileError::None;
    EXPECT_FALSE(LLoadText(folder.Path("missing").c_str(), text, 100, &error));
    EXPECT_EQ(error, PReadFileError::Missing);
    EXPECT_FALSE(LLoadText(nullptr, text, 100));
}

TEST(LLoadText, RefusesMoreThanItsLimit)
{
    TempFolder folder;
    LStringLongTemplate<char> text;
    PReadFileError error = PReadFileError::None;
    // Sparse: refused from its size alone, before memory is taken for it.
    const std::string huge = folder.Path("huge");
    ASSERT_TRUE(testsupport::MakeSparseFile(huge, (16u << 20) + 1));
    EXPECT_FALSE(LLoadText(huge.c_str(), text, 16u << 20, &error));
    EXPECT_EQ(error, PReadFileError::TooLarge);
    // The capacity shows that no buffer was reserved: a reader that allocated first and compared
    // later would have grown to megabytes.
    EXPECT_LT(text.GetCapacity(), 4096u);
    const std::string limit = folder.Write("limit", "12345");
    EXPECT_FALSE(LLoadText(limit.c_str(), text, 4, &error));
    EXPECT_EQ(error, PReadFileError::TooLarge);
    EXPECT_TRUE(LLoadText(limit.c_str(), text, 5, &error));
    EXPECT_EQ(std::string(text.GetString()), "12345");

    // A file of the system tells size 0 and holds more: the limit holds
    // while reading too, and what is there is read whole.
    EXPECT_FALSE(LLoadText("/proc/self/status", text, 64, &error));
    EXPECT_EQ(error, PReadFileError::TooLarge);
    ASSERT_TRUE(LLoadText("/proc/self/status", text, 1 << 20, &error));
    EXPECT_GT(text.GetLength(), 64u);
    EXPECT_EQ(std::string(text.GetString(), 5), "Name:");
}

// Every reader of a path turns down what is no regular file, at once.
TEST(LStreamReaders, RefuseWhatIsNoRegularFile)
{
    const struct {
        const char* name;
        std::function<bool(const char*)> refused;
    } readers[] = {
        {"LLoadText",
         [](const char* path) {
             LStringLongTemplate<char> text;
             PReadFileError error = PReadFileError::None;
             // Counts as refused only with the matching error. A load that fails for some other
             // reason makes the test fail.
             return !LLoadText(path, text, 1 << 20, &error) && error == PReadFileError::NotAFile;
         }},
        {"LLoadTextAutoChar",
         [](const char* path) {
             LStringLongTemplate<char> text;
             return !LLoadTextAutoChar(path, text, 1 << 20);
         }},
        {"LReadFile::Open",
         [](const char* path) {
             LReadFile file;
             return !file.Open(path) && file.GetOpenError() == PReadFileError::NotAFile;
         }},
        {"LInputStreamFile::Open",
         [](const char* path) {
             LInputStreamFile stream;
             return !stream.Open(path, 1000) && !stream.IsOpen() &&
                    stream.GetOpenError() == PReadFileError::NotAFile;
         }},
    };
    testsupport::NonRegularPaths paths;
    // With an empty list the loops below would pass without having tried anything.
    ASSERT_FALSE(paths.Get().empty());
    for (const auto& reader : readers)
        for (const auto& path : paths.Get()) {
            const testsupport::ReaderOutcome outcome = testsupport::RunReaderInChild(reader.refused, path.path);
            EXPECT_EQ(outcome, testsupport::ReaderOutcome::Refused)
                << reader.name << " on a " << path.kind << ": " << testsupport::ReaderOutcomeText(outcome);
        }
}

TEST(LLoadTextAutoChar, ByteOrderMarks)
{
    TempFolder folder;
    // Bytes that contain zeros are given with their length, since a plain literal would end at the
    // first one. FE FF marks high byte first, FF FE low byte first. The pair D83C DFB5 gives
    // 0x10000 + (0x3C << 10) + 0x3B5 = 0x1F3B5, which is F0 9F 8E B5 in UTF-8. EF BB alone is no
    // complete mark and stays in the text, while a mark with nothing after it gives an empty text.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {std::string("\xFE\xFF\x00\x41\x00\x42", 6), "AB"},
        {std::string("\xFF\xFE\x41\x00\x42\x00", 6), "AB"},
        {std::string("\xFF\xFE\xE9\x00\xAC\x20", 6), "\xC3\xA9\xE2\x82\xAC"},
        // A surrogate pair, and an odd byte at the end that is dropped.
        {std::string("\xFE\xFF\xD8\x3C\xDF\xB5\x00", 7), "\xF0\x9F\x8E\xB5"},
        {"\xEF\xBB\xBFtext", "text"},
        {"\xEF\xBB", "\xEF\xBB"},
        {"A", "A"},
        {"plain", "plain"},
        {std::string("\xFF\xFE", 2), ""},
    };
    for (const auto& c : cases) {
        LStringLongTemplate<char> text;
        ASSERT_TRUE(LLoadTextAutoChar(folder.Write("t", c.bytes).c_str(), text, 64));
        EXPECT_EQ(std::string(text.GetString(), text.GetLength()), c.text);
    }
    LStringLongTemplate<char> text;
    EXPECT_FALSE(LLoadTextAutoChar(folder.Path("missing").c_str(), text, 64));
}

TEST(LWriteFileAtomic, ReplacesInOneStep)
{
    TempFolder folder;
    const std::string path = folder.Path("score");
    // The last argument is the mode for a file that does not exist yet. The later save passes 0600
    // again, but the existing file's 0640 wins.
    ASSERT_TRUE(LWriteFileAtomic(path.c_str(), "first", 5, 0600));
    EXPECT_EQ(ReadFile(path), "first");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An existing file keeps its permission bits, and a reader holding the
    // old file still reads the old bytes.
    chmod(path.c_str(), 0640);
    // Opened before the save, so the descriptor stays on the old file. Writing into that file in
    // place would show up in the read below.
    const int old = open(path.c_str(), O_RDONLY);
    ASSERT_TRUE(LWriteFileAtomic(path.c_str(), "second!", 7, 0600));
    EXPECT_EQ(ReadFile(path), "second!");
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    char was[6] = {};
    EXPECT_EQ(read(old, was, 5), 5);
    EXPECT_STREQ(was, "first");
    close(old);

    // A link is followed: the file it names is replaced.
    const std::string link = folder.Path("link");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ASSERT_TRUE(LWriteFileAtomic(link.c_str(), "third", 5));
    EXPECT_EQ(ReadFile(path), "third");
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    // A file locked by another process is left whole and the save fails at
    // once.
    {
        LockHolder reader(path, LOCK_SH);
        ASSERT_TRUE(reader.IsLocked());
        // Even a shared lock held by a reader stops the replacement, so the content read
        // afterwards is still "third".
        EXPECT_FALSE(LWriteFileAtomic(path.c_str(), "fourth", 6));
    }
    EXPECT_EQ(ReadFile(path), "third");
    EXPECT_FALSE(LWriteFileAtomic(folder.Path("no/such/file").c_str(), "x", 1));
    EXPECT_FALSE(LWriteFileAtomic(folder.Get().c_str(), "x", 1));
    // No temporary file is left behind.
    std::vector<std::string> names = folder.Names();
    // The listing comes unordered. It is taken after the failed saves too, so it also shows that
    // those left nothing behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link", "score"}));
}

namespace {

class RecordingProcess : public LProcessInterfaceVoid {
public:
    explicit RecordingProcess(int stopAfterQuestions) : m_stopAfter(stopAfterQuestions) {}
    // The count goes up before it is compared: with a limit of 1 the first question gives 1 > 1,
    // which is false, and the second 2 > 1, which means stop. Each call therefore counts, and a
    // process used for several writes carries its count along.
    bool IsToStop() override { return ++m_questions > m_stopAfter; }
    void SetProgress(double fraction) override { progress.push_back(fraction); }

    std::vector<double> progress;

private:
    int m_stopAfter;
    int m_questions = 0;
};

} // namespace

TEST(LOutputStream, WriteReportsProgressAndStops)
{
    std::vector<unsigned char> bytes(20000, 7);
    {
        LSizedArray<unsigned char> array;
        LOutputStreamByteArray stream(array);
        RecordingProcess process(100);
        EXPECT_EQ(stream.Write(process, bytes.data(), bytes.size()), LProcessResultDone);
        EXPECT_EQ(array.GetSize(), bytes.size());
        // Pieces of 8192 bytes, with the last one holding the remaining 3616. Exact comparison of
        // doubles works because each fraction is the same division of the same numbers.
        EXPECT_EQ(process.progress, (std::vector<double>{8192 / 20000.0, 16384 / 20000.0, 1.0}));
    }
    {
        LSizedArray<unsigned char> array;
        LOutputStreamByteArray stream(array);
        RecordingProcess process(1);
        EXPECT_EQ(stream.Write(process, bytes.data(), bytes.size()), LProcessResultStopped);
        // The second question is the one that stops, and by then two pieces of 8192 bytes are in
        // the array. What was written before the stop is kept.
        EXPECT_EQ(array.GetSize(), 16384u);
    }
    LOutputStreamByteArray unbound;
    RecordingProcess process(100);
    EXPECT_EQ(unbound.Write(process, bytes.data(), bytes.size()), LProcessResultFailed);

    TempFolder folder;
    LOutputStreamFile file;
    ASSERT_TRUE(file.Open(folder.Path("out").c_str(), 100));
    EXPECT_EQ(file.Write(process, bytes.data(), bytes.size()), LProcessResultDone);
    file.Close();
    EXPECT_EQ(ReadFile(folder.Path("out")), std::string(bytes.begin(), bytes.end()));
}

TEST(LProcessFileWrite, PiecesProgressAndStop)
{
    TempFolder folder;
    std::vector<unsigned char> bytes(25000, 'q');
    {
        LWriteFile file(folder.Path("a").c_str(), 100);
        RecordingProcess process(100);
        EXPECT_EQ(LProcessFileWrite(process, file, bytes.data(), bytes.size()), LProcessResultDone);
        // The pieces are 10240 bytes here, not the 8192 of the stream: two full ones and a last
        // one of 4520.
        EXPECT_EQ(process.progress, (std::vector<double>{10240 / 25000.0, 20480 / 25000.0, 1.0}));
    }
    EXPECT_EQ(ReadFile(folder.Path("a")).size(), bytes.size());
    {
        LWriteFile file(folder.Path("b").c_str(), 100);
        RecordingProcess process(1);
        EXPECT_EQ(LProcessFileWrite(process, file, bytes.data(), bytes.size()),
                  LProcessResultStopped);
    }
    // With the same limit of 1 only one piece is written, where the stream above wrote two: the
    // stop takes effect before the second piece goes out.
    EXPECT_EQ(ReadFile(folder.Path("b")).size(), 10240u);
    // On Linux each write to this device fails as if the disk were full. Where it cannot be opened
    // the check is left out.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        LWriteFileRef ref(full);
        RecordingProcess process(100);
        EXPECT_EQ(LProcessFileWrite(process, ref, bytes.data(), bytes.size()),
                  LProcessResultFailed);
        close(full);
    }
}

TEST(LBitReader, ReadsMostSignificantBitFirst)
{
    LBitReader reader(16, 64);
    const unsigned char a5 = 0xA5;
    EXPECT_EQ(reader.FillBuffer(&a5, 1), 1u);
    uint32_t value = 99;
    // 0xA5 is 10100101 in binary: the first three bits are 101, which is 5, and the other five are
    // 00101, which is 5 again.
    EXPECT_TRUE(reader.Read(value, 3));
    EXPECT_EQ(value, 5u);
    EXPECT_TRUE(reader.Read(value, 5));
    EXPECT_EQ(value, 5u);
    // Nothing left to refill from.
    EXPECT_FALSE(reader.Read(value, 1));
    // A value holds at most 32 bits, so a width of 33 is refused. A width of 0 succeeds even with
    // no bits left and sets the value to 0.
    EXPECT_FALSE(reader.Read(value, 33));
    EXPECT_TRUE(reader.Read(value, 0));
    EXPECT_EQ(value, 0u);
}

TEST(LBitReader, LongStreamsAcrossWindowAndWrap)
{
    // Random widths over random bytes, against bits taken one by one; the
    // circular buffer wraps many times and full windows of 256 bits occur.
    std::mt19937 random(11);
    std::vector<unsigned char> bytes(5000);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    TempFolder folder;
    const std::string path =
        folder.Write("bits", std::string(bytes.begin(), bytes.end()));
    LReadFile file(path.c_str());
    LBitReader reader(100, 70);
    uint64_t bit = 0;
    uint64_t filled = 0;
    // Widths go up to 32, so the loop ends while a full read is still certain to fit into the
    // data.
    while (bit + 32 <= bytes.size() * 8) {
        // The buffer is topped up before each read so that it cannot run short while bytes remain.
        // The count returned is added, not the count asked for, as the two may differ.
        while (reader.GetFreeRoom() && filled < bytes.size())
            filled += reader.FillBuffer(file, 1 + random() % 50);
        const uint32_t width = random() % 33;
        uint32_t value;
        ASSERT_TRUE(reader.Read(value, width)) << bit;
        uint64_t expected = 0;
        // The loop moves bit forward itself. Bit 10, for example, is in byte 1 and is shifted down
        // by 7 - 2 = 5.
        for (uint32_t i = 0; i < width; ++i, ++bit)
            expected = (expected << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
        ASSERT_EQ(value, expected) << bit;
    }
}

TEST(LDatFileNativeFile, SavesSectionsAndEntries)
{
    TempFolder folder;
    const std::string path = folder.Write("data.dat", std::string(500, 'z'));
    auto* file = new LDatFileNativeFile(path.c_str());
    LDatFileNativeSection* one = file->AddSection("One");
    one->AddEntry("key", "value");
    one->AddEntry("empty", "");
    file->AddSection("Two")->AddEntry("a", "b");
    EXPECT_TRUE(file->Save());
    // Each section ends with an empty line, the last one too, and an empty value keeps its equals
    // sign. Nothing of the 500 old bytes may remain.
    const std::string expected = "[One]\r\nkey=value\r\nempty=\r\n\r\n[Two]\r\na=b\r\n\r\n";
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(file->GetSavedSize(), expected.size());
    EXPECT_FALSE(file->IsChanged());

    // The store saves changed files when it is cleared, and only those.
    LDatFileNativeSystem system;
    system.Add(file);
    auto* unchanged = new LDatFileNativeFile(folder.Path("other.dat").c_str());
    unchanged->AddSection("S");
    system.Add(unchanged);
    // The head is section "One", so next is "Two", which is where c=d must appear.
    file->GetSections().GetHead()->next->AddEntry("c", "d");
    // Clear writes only files marked as changed, and adding alone is not enough: the other file
    // has a section added but no mark, and it is never created on disk.
    file->SetChanged();
    EXPECT_EQ(system.GetCount(), 2u);
    system.Clear();
    EXPECT_EQ(system.GetCount(), 0u);
    EXPECT_EQ(ReadFile(path), "[One]\r\nkey=value\r\nempty=\r\n\r\n[Two]\r\na=b\r\nc=d\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Path("other.dat")));
    EXPECT_EQ(gDatFileNativeSystem.GetCount(), 0u);
}
