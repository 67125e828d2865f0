/*
 * Exercises the diagnostics code against real files, signals and processes: the debug-thread
 * table, the crash handler, the hang detector's run file, the log folder and the search for crash
 * reports. Faults are provoked in forked children, so the test process survives, reads the wait
 * status and picks up the child's report by its process number. Many cases share process-wide
 * state, namely the thread table, the environment, signal actions, the global detector and the
 * current bundle identifier. Fixtures or the cases themselves put that state back, and the order
 * of saving, changing and restoring matters. Run-file cases feed the detector exact 16-byte
 * records and compare the state it returns with what is left on disk.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "library/core/LDiagnostics.h"
#include "library/core/LFile.h"
#include "library/core/LBugReport.h"
#include "library/core/LStartup.h"
#include "platform/core/PClock.h"
#include "tests/library/core/LStartupTestHome.h"
#include "tests/support/ScratchHome.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller and not as an exception.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed before
// the function returns and the code under test sees the complete bytes.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds the 16 bytes of a run file by hand: seconds in bytes 0 to 7, milliseconds in bytes 8 to
// 15, both in the machine's byte order. Writing them without the record struct pins the layout on
// disk independently of it.
std::string RecordBytes(int64_t seconds, uint64_t milliseconds)
{
    std::string bytes(16, '\0');
    std::memcpy(bytes.data(), &seconds, 8);
    std::memcpy(bytes.data() + 8, &milliseconds, 8);
    return bytes;
}

// A fresh HOME with the XDG variables and the user names cleared, put back
// afterwards.
class LDiagnosticsHomeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no case runs against the
        // real home when the scratch folder could not be made.
        ASSERT_TRUE(m_scratch.Made());
        m_root = m_scratch.Root();
        m_home = m_scratch.Home();
        m_scratch.UseDefaultXdgFolders();
        for (const char* name : {"LOGNAME", "USER"})
            SetEnv(name, nullptr);
    }
    void TearDown() override { m_scratch.Restore(); }

    void SetEnv(const char* name, const char* value) { m_scratch.SetEnv(name, value); }

    fs::path TempFolder() const { return m_home / ".cache" / "Duveziz"; }

    testsupport::ScratchHome m_scratch{"LDiagnosticsTest."};
    fs::path m_root;
    fs::path m_home;
};

// --- Debug-thread table ---

// Starts every case from an empty table and leaves one behind.
class LDebugThreadTable : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // Only the count returns to zero; the records keep their old contents. A case may therefore
    // rely only on records that it has filled itself since the reset.
    static void Clear()
    {
        LLockObjectLocker locker(loDebugThreads);
        gnDebugThreads.store(0);
    }
};

TEST_F(LDebugThreadTable, NamesAreCutToFourBytesOrMadeFromTheNumber)
{
    struct Case {
        const char* name;
        uint32_t number;
        const char* expected;
    };
    // A missing or empty name becomes the last four decimal digits of the number, padded with
    // zeros: 77 gives 0077, 123456 gives 3456 and 10000 gives 0000. The cut respects UTF-8: after
    // "ab" the three-byte character would end at byte 5, so it is dropped whole instead of being
    // split.
    const Case cases[] = {
        {"MAIN", 5, "MAIN"},
        {"WORKER", 6, "WORK"},
        {nullptr, 77, "0077"},
        {"", 123456, "3456"},
        {nullptr, 10000, "0000"},
        {"\xC3\xA4\xC3\xB6\xC3\xBC", 7, "\xC3\xA4\xC3\xB6"}, // three two-byte characters
        {"ab\xE2\x82\xAC", 8, "ab"},                         // a three-byte character does not fit
    };
    int expectedIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The call returns the index of the record it filled. From an empty table the records are
        // handed out in order, which is why a running index is enough here.
        EXPECT_EQ(LDebugThreadDataStartThreadNumbered(c.name, c.number), expectedIndex);
        const LDebugThreadData& record = gDebugThreadData[expectedIndex];
        EXPECT_EQ(record.threadNumber.load(), c.number);
        EXPECT_EQ(record.status, 0);
        EXPECT_STREQ(record.name, c.expected);
        char name[8];
        EXPECT_TRUE(LDebugThreadDataGetName(c.number, name));
        EXPECT_STREQ(name, c.expected);
        ++expectedIndex;
    }
    EXPECT_EQ(gnDebugThreads.load(), static_cast<uint32_t>(expectedIndex));
}

TEST_F(LDebugThreadTable, The65thThreadChangesNothing)
{
    // The numbers from 1000 upwards all differ, so each call takes a record of its own until the
    // table is full.
    for (uint32_t i = 0; i < kLDebugThreadDataCapacity; ++i)
        ASSERT_EQ(LDebugThreadDataStartThreadNumbered("T", 1000 + i), static_cast<int>(i));
    // A snapshot to compare with after the two refused registrations, since a refused call must
    // not overwrite a record either.
    std::vector<std::pair<uint32_t, std::string>> before;
    for (const LDebugThreadData& record : gDebugThreadData)
        before.emplace_back(record.threadNumber.load(), record.name);

    EXPECT_EQ(LDebugThreadDataStartThreadNumbered("LAST", 5000), -1);
    // Registers the calling thread under its own number. The result is not looked at, so the
    // unchanged count and records below are what show that this way in is refused too.
    LDebugThreadDataStartThread("SELF");

    EXPECT_EQ(gnDebugThreads.load(), kLDebugThreadDataCapacity);
    for (uint32_t i = 0; i < kLDebugThreadDataCapacity; ++i) {
        EXPECT_EQ(gDebugThreadData[i].threadNumber.load(), before[i].first);
        EXPECT_EQ(gDebugThreadData[i].name, before[i].second);
    }
    char name[8];
    EXPECT_FALSE(LDebugThreadDataGetName(5000, name));
    // A failed lookup still has to write the terminator, because the buffer was never initialised
    // by the caller.
    EXPECT_STREQ(name, "");
}

TEST_F(LDebugThreadTable, AFreedRecordIsTakenBeforeTheTableGrows)
{
    const uint32_t self = LDebugThreadDataGetThreadNumber();
    EXPECT_EQ(self, static_cast<uint32_t>(gettid()));
    ASSERT_EQ(LDebugThreadDataStartThreadNumbered("A", 11), 0);
    // Takes index 1, between A and C, so that ending this thread leaves a hole in the middle of
    // the table and not at its end.
    LDebugThreadDataStartThread("SELF");
    ASSERT_EQ(LDebugThreadDataStartThreadNumbered("C", 13), 2);
    char name[8];
    ASSERT_TRUE(LDebugThreadDataGetName(self, name));
    EXPECT_STREQ(name, "SELF");

    // Ending marks the calling thread's record as free but does not lower the count. The count is
    // thus the number of records ever taken since the reset, free ones included, and readers have
    // to skip the free marker.
    LDebugThreadDataEndThread();
    EXPECT_EQ(gDebugThreadData[1].threadNumber.load(), kLDebugThreadFree);
    EXPECT_FALSE(LDebugThreadDataGetName(self, name));

    // D fills the hole at index 1, so the count stays at 3.
    EXPECT_EQ(LDebugThreadDataStartThreadNumbered("D", 14), 1);
    EXPECT_EQ(gnDebugThreads.load(), 3u);
    // The markers are never taken for thread numbers.
    EXPECT_EQ(LDebugThreadDataStartThreadNumbered("X", kLDebugThreadFree), -1);
    EXPECT_EQ(LDebugThreadDataStartThreadNumbered("X", kLDebugThreadFilling), -1);
    EXPECT_EQ(gnDebugThreads.load(), 3u);
}

TEST_F(LDebugThreadTable, ThreadsRegisteringAtOnceFillEachRecordOnce)
{
    // More threads than records, all alive together so that their numbers
    // differ.
    constexpr int kThreads = 80;
    std::barrier together(kThreads);
    // Sized before the threads start, so each one writes only its own element and needs no lock;
    // growing the vector from the threads would be a race.
    std::vector<uint32_t> numbers(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            numbers[i] = LDebugThreadDataGetThreadNumber();
            LDebugThreadDataStartThread(nullptr);
            // Waiting comes after registering, which keeps each thread alive until the last one
            // has arrived. The threads then end without giving up their records, so the table can
            // still be checked after the joins.
            together.arrive_and_wait();
        });
    for (std::thread& t : threads)
        t.join();

    ASSERT_EQ(gnDebugThreads.load(), kLDebugThreadDataCapacity);
    // Which threads get a record depends on timing. The checks therefore ask only that a record
    // holds the number of one of these threads and the name made from that same number, which
    // would differ if two threads had written into one record.
    const std::set<uint32_t> all(numbers.begin(), numbers.end());
    std::set<uint32_t> registered;
    for (const LDebugThreadData& record : gDebugThreadData) {
        const uint32_t number = record.threadNumber.load();
        EXPECT_TRUE(all.count(number)) << number;
        char expected[8];
        std::snprintf(expected, sizeof(expected), "%.4u", number % 10000);
        EXPECT_STREQ(record.name, expected);
        registered.insert(number);
    }
    // A set drops duplicates, so reaching the full capacity proves that no thread number sits in
    // two records.
    EXPECT_EQ(registered.size(), kLDebugThreadDataCapacity);
}

// --- Crash handler ---

// A page that faults on every access, without a null pointer (which the
// undefined-behaviour checker would stop first).
void LCrashHandlerBadAccess()
{
    // PROT_NONE forbids reading and writing, so the store raises SIGSEGV. The volatile access
    // keeps the compiler from dropping a store whose result is never used.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

// On x86 the trap is an illegal instruction, which Linux reports as SIGILL, the signal the case
// table expects.
void LCrashHandlerBadInstruction()
{
    __builtin_trap();
}

// Volatile, so the compiler cannot assume its value and has to keep the way out of the recursion,
// although the flag stays true.
volatile bool gLCrashHandlerRecurse = true;

// Uses at least 1 KB of stack per level, so a stack of 8 MB is gone after at most about 8000
// levels. The access beyond its end raises SIGSEGV at a moment when the ordinary stack has no room
// left for a handler.
int LCrashHandlerOverflowStack(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    // Reading the frame after the inner call returns prevents a tail call, which could turn the
    // recursion into a loop that never uses up the stack.
    if (gLCrashHandlerRecurse)
        return LCrashHandlerOverflowStack(depth + 1) + frame[0];
    return frame[0];
}

// Runs the fault in a forked child that registers itself as MAIN; returns
// the child's wait status.
int RunFaultingChild(void (*fault)(), pid_t& child)
{
    // The process number goes out through the reference because the caller needs it later to find
    // the report by name.
    child = fork();
    if (child == 0) {
        // The child inherits a copy of the parent's table. Emptying it makes MAIN the first
        // record, as the check of the report's thread list requires.
        gnDebugThreads.store(0);
        LDebugThreadDataStartThread("MAIN");
        fault();
        // Reached only if the fault did not end the child. It leaves without running exit handlers
        // or destructors inherited from the parent, and the normal exit status then fails the
        // caller's check for a signal.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// The dash belongs to the suffix so that one process number cannot match the tail of another: for
// child 123 the name must end in "-123.crash", which "-5123.crash" does not.
std::vector<fs::path> ReportsOf(pid_t child)
{
    std::vector<fs::path> found;
    const std::string suffix = "-" + std::to_string(child) + ".crash";
    // With an error code the iterator does not throw when the folder is missing; it is simply at
    // its end, and the result is empty.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(gLExceptionHandlerInstaller.GetReportFolder(), ignored)) {
        const std::string name = entry.path().filename().string();
        // The length is tested before the subtraction below, which would wrap around for a name
        // shorter than the suffix.
        if (name.rfind("Duveziz-", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path());
    }
    return found;
}

// The report folder is fixed when the library loads: it lies in the fresh
// home of this test program.
TEST(LCrashHandler, AFaultingChildEndsByItsSignalAndLeavesAReport)
{
    ASSERT_TRUE(gLExceptionHandlerInstaller.IsInstalled());
    ASSERT_EQ(std::string(gLExceptionHandlerInstaller.GetReportFolder()),
              gLStartupTestHome.home + "/.local/share/Duveziz/Logs");
    struct Case {
        const char* name;
        int signal;
        void (*fault)();
    };
    // The first two rows and the last are genuine faults; SIGBUS and SIGFPE are raised by hand.
    // The last row also ends in SIGSEGV but can leave a report only if the handler runs on its
    // alternate stack.
    const Case cases[] = {
        {"SIGSEGV", SIGSEGV, &LCrashHandlerBadAccess},
        {"SIGILL", SIGILL, &LCrashHandlerBadInstruction},
        {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
        {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
        {"SIGSEGV", SIGSEGV, [] { LCrashHandlerOverflowStack(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t child = -1;
        const int status = RunFaultingChild(c.fault, child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        // The handler must not swallow the signal: after the report is written the child still
        // dies of the very signal that struck it, so a waiting parent sees the true cause.
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const std::vector<fs::path> reports = ReportsOf(child);
        ASSERT_EQ(reports.size(), 1u);
        struct stat st;
        ASSERT_EQ(stat(reports[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const std::string text = ReadText(reports[0]);
        const std::string pid = std::to_string(child);
        EXPECT_NE(text.find("Process:         Duveziz [" + pid + "]\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("Exception Type:  ") + c.name + "\n"), std::string::npos) << text;
        // The child's main thread has the process's number.
        EXPECT_NE(text.find("Crashed Thread:  " + pid + " MAIN\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Threads:\n" + pid + " MAIN\n"), std::string::npos) << text;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        const size_t date = text.find("Date/Time:       ");
        ASSERT_NE(date, std::string::npos);
        // The label is 17 characters long, so parsing starts at the year. sscanf returns 6 only
        // when every field from year to second was read.
        EXPECT_EQ(std::sscanf(text.c_str() + date + 17, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour,
                              &minute, &second),
                  6);
        EXPECT_GE(year, 2024);
        // Keeps the shared report folder free of this child's report before the next case runs.
        fs::remove(reports[0]);
    }
}

// Does nothing when called; its address serves as a mark by which a restored signal action is
// recognised.
void LCrashHandlerSentinel(int, siginfo_t*, void*) {}

TEST(LCrashHandler, DestructionPutsBackWhatWasInstalledBefore)
{
    const int* signals = LExceptionHandlerInstaller::GetSignals();
    struct sigaction saved[LExceptionHandlerInstaller::kSignalCount];
    struct sigaction sentinel{};
    sentinel.sa_sigaction = &LCrashHandlerSentinel;
    sentinel.sa_flags = SA_SIGINFO;
    sigemptyset(&sentinel.sa_mask);
    // The sentinel takes the place of the actions in force, which are kept in saved so that the
    // end of the test can hand them back to the process.
    for (int i = 0; i < LExceptionHandlerInstaller::kSignalCount; ++i)
        ASSERT_EQ(sigaction(signals[i], &sentinel, &saved[i]), 0);
    stack_t stackBefore;
    // A null new stack makes sigaltstack a pure query.
    ASSERT_EQ(sigaltstack(nullptr, &stackBefore), 0);

    {
        // Construction installs the handlers and the end of this block takes them out again, so
        // everything about the installed state is checked inside it.
        LExceptionHandlerInstaller installer;
        ASSERT_TRUE(installer.IsInstalled());
        // Installing a second time succeeds without doing harm. If it recorded the installer's own
        // handlers as the previous ones, the sentinel would not come back after the block.
        EXPECT_EQ(installer.LMachExceptionHandlerInstall(), 0);
        for (int i = 0; i < LExceptionHandlerInstaller::kSignalCount; ++i) {
            struct sigaction current;
            ASSERT_EQ(sigaction(signals[i], nullptr, &current), 0);
            EXPECT_NE(current.sa_sigaction, &LCrashHandlerSentinel);
            // Without SA_ONSTACK the kernel would start the handler on the interrupted stack, and
            // a stack overflow could not be reported.
            EXPECT_TRUE(current.sa_flags & SA_ONSTACK);
        }
        stack_t stack;
        ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
        EXPECT_NE(stack.ss_sp, stackBefore.ss_sp);
        EXPECT_EQ(stack.ss_size, LExceptionHandlerInstaller::kAlternateStackSize);
    }

    for (int i = 0; i < LExceptionHandlerInstaller::kSignalCount; ++i) {
        struct sigaction current;
        // One call does two things: it puts the saved action back and returns the one in force
        // until now, which has to be the sentinel.
        ASSERT_EQ(sigaction(signals[i], &saved[i], &current), 0);
        EXPECT_EQ(current.sa_sigaction, &LCrashHandlerSentinel);
    }
    // The alternate stack is restored like the signal actions. Leaving it registered would point
    // the kernel at memory of an installer that no longer exists.
    stack_t stackAfter;
    ASSERT_EQ(sigaltstack(nullptr, &stackAfter), 0);
    EXPECT_EQ(stackAfter.ss_sp, stackBefore.ss_sp);
    EXPECT_EQ(stackAfter.ss_size, stackBefore.ss_size);
}

// --- Hang detector ---

class LHangDetectorTest : public LDiagnosticsHomeFixture {};

TEST_F(LHangDetectorTest, RunFileNameComesFromASanitisedUserName)
{
    const std::string uid = std::to_string(getuid());
    struct Case {
        const char* source;
        std::string expected;
    };
    // Letters, digits, dot, dash and underscore stay; slashes, blanks, control characters and
    // non-ASCII bytes are dropped, so "../../etc/passwd" becomes "....etcpasswd" and names no
    // other folder. A result that is empty, "." or ".." could not serve as a file name of its own,
    // and the user number takes its place.
    const Case cases[] = {
        {"alice", "alice"},
        {nullptr, uid},
        {"", uid},
        {"../../etc/passwd", "....etcpasswd"},
        {"a/b c\n", "abc"},
        {"/", uid},
        {"..", uid},
        {".", uid},
        {"J.Doe_2-x", "J.Doe_2-x"},
        {"\xC3\xBCn\xC3\xAF", "n"},
    };
    for (const Case& c : cases) {
        char out[260];
        LHangDetectorRunFileUserName(c.source, out);
        EXPECT_EQ(std::string(out), c.expected) << (c.source ? c.source : "(null)");
    }
    // 1000 characters are cut to 259, which leaves the last of the 260 bytes for the terminator.
    std::string longName(1000, 'a');
    char out[260];
    LHangDetectorRunFileUserName(longName.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(259, 'a'));
}

TEST_F(LHangDetectorTest, TheRunFileIsTheRealUsersInTheRuntimeFolderWhateverTheEnvironmentSays)
{
    // The expected name comes from the password database by user number. It is turned into text at
    // once, because getpwuid returns static storage that a later call may overwrite.
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    char expectedName[260];
    LHangDetectorRunFileUserName(entry->pw_name, expectedName);
    SetEnv("LOGNAME", "../../etc/x");
    SetEnv("USER", "mallory");
    // A private runtime folder is taken.
    const fs::path runtime = m_root / "runtime";
    fs::create_directories(runtime);
    // Set explicitly, because the mode of a newly made folder depends on the umask.
    chmod(runtime.c_str(), 0700);
    SetEnv("XDG_RUNTIME_DIR", runtime.c_str());
    {
        LHangDetector detector;
        EXPECT_EQ(std::string(detector.GetPath()), runtime.string() + "/_duveziz_rl_" + expectedName);
    }
    // One that others may enter, a relative one or none: the private
    // temporary folder.
    chmod(runtime.c_str(), 0777);
    // Three reasons to refuse the runtime folder: mode 0777, a path that is not absolute, and no
    // value at all. The cast gives the list a single element type; a bare nullptr would not
    // compile here.
    for (const char* value : {runtime.c_str(), "relative/run", static_cast<const char*>(nullptr)}) {
        SetEnv("XDG_RUNTIME_DIR", value);
        LHangDetector detector;
        EXPECT_EQ(std::string(detector.GetPath()), TempFolder().string() + "/_duveziz_rl_" + expectedName)
            << (value ? value : "(unset)");
    }
    // The test never made this folder, so the detector must have done so when it fell back to it.
    EXPECT_TRUE(fs::is_directory(TempFolder()));
}

TEST_F(LHangDetectorTest, AFolderTooLongForTheNameLeavesNoPath)
{
    // Padded to 250 characters. "/Duveziz" adds 8 and "/_duveziz_rl_" another 13, so the path
    // reaches 271 characters before the user name is even appended.
    std::string deep = m_root.string() + "/";
    while (deep.size() < 250)
        deep += "d";
    SetEnv("XDG_CACHE_HOME", deep.c_str());
    SetEnv("XDG_RUNTIME_DIR", nullptr);
    LHangDetector cut;
    EXPECT_STREQ(cut.GetPath(), "");
    // Without a path, opening reports that no run file is available instead of trying a shortened
    // name, which could belong to something else.
    EXPECT_EQ(cut.OpenRunFile(LHangDetectorRecord{}), kLHangDetectorRunFileUnavailable);
}

TEST(LHangDetector, StartRecordUsesTheWallClockInWrapping32BitMilliseconds)
{
    PManualClock clock;
    // Declared after the clock, so it is destroyed first and the manual clock is no longer
    // installed when it goes away.
    PClockInstallation installation(clock);
    // The second argument is in microseconds. 999600 of them are cut to 999 ms, not rounded up, so
    // 1000 s give 1000999.
    clock.SetWallTime(1000, 999600);
    LHangDetectorRecord record = LHangDetector::GetStartRecord();
    EXPECT_EQ(record.seconds, 1000);
    EXPECT_EQ(record.milliseconds, 1000999u);
    // 4294968 s are 4294968000 ms, which wraps past 2^32 to 704.
    clock.SetWallTime(4294968, 5000);
    // The 5000 microseconds add 5 ms to the wrapped 704. Only the milliseconds wrap; the seconds
    // keep their full value.
    record = LHangDetector::GetStartRecord();
    EXPECT_EQ(record.seconds, 4294968);
    EXPECT_EQ(record.milliseconds, 709u);
}

// A record is plausible when the seconds and the milliseconds have moved by the same amount since
// it was stored, with a difference of less than 2000 ms in either direction.
TEST(LHangDetector, PlausibilityAcceptsOnlyAgreeingClocks)
{
    struct Case {
        const char* what;
        LHangDetectorRecord stored;
        LHangDetectorRecord now;
        bool plausible;
    };
    // From 1000 s to 1010 s the milliseconds should go from 1000000 to 1010000. A value of 1011999
    // is 1999 off and passes; 1012000 is exactly 2000 off and fails. A stored time later than now
    // passes too, as long as both parts agree. The last rows pick values whose difference, product
    // or tolerance would leave the 64-bit range, and these must be refused, not wrapped into an
    // accidental match.
    const Case cases[] = {
        {"10 s old, same clock", {1000, 1000000}, {1010, 1010000}, true},
        {"1999 ms off", {1000, 1000000}, {1010, 1011999}, true},
        {"1.9 s ahead", {1000, 1000000}, {1010, 1011900}, true},
        {"1.9 s behind", {1000, 1000000}, {1010, 1008100}, true},
        {"2.1 s ahead", {1000, 1000000}, {1010, 1012100}, false},
        {"2.1 s behind", {1000, 1000000}, {1010, 1007900}, false},
        {"2 s ahead", {1000, 1000000}, {1010, 1012000}, false},
        {"2 s behind", {1000, 1000000}, {1010, 1008000}, false},
        {"5 s off", {1000, 1000000}, {1010, 1015000}, false},
        {"from the future", {2000, 2000000}, {1000, 1000000}, true},
        {"seconds overflow", {INT64_MIN, 0}, {1000, 1000000}, false},
        {"milliseconds overflow", {INT64_MAX / 1000, 0}, {INT64_MAX, 0}, false},
        {"garbled milliseconds", {1000, UINT64_MAX}, {1000, 1000000}, false},
        {"centre at the top", {0, static_cast<uint64_t>(INT64_MAX)}, {0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LHangDetector::IsRecordPlausible(c.stored, c.now), c.plausible) << c.what;
}

TEST_F(LHangDetectorTest, ARunHoldsItsLockedFileAndDeletesItWhenClosed)
{
    SetEnv("USER", "runner");
    LHangDetector detector;
    const fs::path path = detector.GetPath();
    ASSERT_EQ(detector.OpenRunFile({1700000000, 123456}), kLHangDetectorRunFileCreated);
    EXPECT_GE(detector.GetDescriptor(), 0);
    // The record is readable while the run is still going on, so it does not depend on an orderly
    // close to reach the file.
    EXPECT_EQ(ReadText(path), RecordBytes(1700000000, 123456));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing but the run file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);

    // A second instance of the same user finds the file locked and leaves it.
    LHangDetector other;
    ASSERT_EQ(std::string(other.GetPath()), path.string());
    // Both detectors live in one process, so the lock must belong to the open file, as with flock.
    // POSIX record locks of the same process would not conflict, and the second detector would get
    // through.
    EXPECT_EQ(other.OpenRunFile({1700000001, 124456}), kLHangDetectorRunFileUnavailable);
    EXPECT_EQ(other.GetDescriptor(), -1);
    EXPECT_EQ(ReadText(path), RecordBytes(1700000000, 123456));

    // Opening again replaces this run's own file.
    ASSERT_EQ(detector.OpenRunFile({1700000002, 125456}), kLHangDetectorRunFileCreated);
    EXPECT_EQ(ReadText(path), RecordBytes(1700000002, 125456));

    detector.CloseRunFile();
    EXPECT_EQ(detector.GetDescriptor(), -1);
    EXPECT_FALSE(fs::exists(path));
    {
        // The destructor does the same as an explicit close: leaving the block deletes the file.
        LHangDetector scoped;
        ASSERT_EQ(scoped.OpenRunFile({1, 1000}), kLHangDetectorRunFileCreated);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(LHangDetectorTest, AFileLeftBehindIsJudgedAndAlwaysConsumed)
{
    SetEnv("USER", "runner");
    // Ten seconds after the stored 1000 s and 1000000 ms, so an intact record counts as plausible.
    const LHangDetectorRecord now{1010, 1010000};
    struct Case {
        const char* what;
        std::string bytes;
        LHangDetectorRunFileState expected;
    };
    // Only the first 16 bytes are judged, so a longer file passes and one of 15 bytes does not. In
    // the third row 1002000 ms plus the elapsed 10 s makes 1012000, which is 2000 away from now
    // and just outside the tolerance.
    const Case cases[] = {
        {"plausible", RecordBytes(1000, 1000000), kLHangDetectorRunFileLeftBehind},
        {"plausible with trailing bytes", RecordBytes(1000, 1000000) + "xyz", kLHangDetectorRunFileLeftBehind},
        {"milliseconds off by 2 s", RecordBytes(1000, 1002000), kLHangDetectorRunFileDiscarded},
        {"short", RecordBytes(1000, 1000000).substr(0, 15), kLHangDetectorRunFileDiscarded},
        {"empty", "", kLHangDetectorRunFileDiscarded},
        {"extreme values", RecordBytes(INT64_MIN, UINT64_MAX), kLHangDetectorRunFileDiscarded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LHangDetector detector;
        const fs::path path = detector.GetPath();
        // Possible only after the detector has been built, because the folder of the run file
        // exists from then on.
        WriteBytes(path, c.bytes);
        EXPECT_EQ(detector.OpenRunFile(now), c.expected);
        // A start that found an old file makes no new one.
        EXPECT_EQ(detector.GetDescriptor(), -1);
        // symlink_status looks at the entry itself, so a link whose target is missing would still
        // be noticed here.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        // With the old file consumed, the next attempt makes a fresh one. The detector deletes it
        // at the end of the iteration, so the following row starts from an empty path.
        EXPECT_EQ(detector.OpenRunFile(now), kLHangDetectorRunFileCreated);
    }
}

TEST_F(LHangDetectorTest, OddEntriesAtTheRunFilePathNeverHangOrEscape)
{
    SetEnv("USER", "runner");
    const LHangDetectorRecord now{1010, 1010000};
    LHangDetector detector;
    const fs::path path = detector.GetPath();

    // A pipe: opened without blocking and removed.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(detector.OpenRunFile(now), kLHangDetectorRunFileDiscarded);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));

    // A link: removed, its target neither read nor touched.
    const fs::path target = m_root / "target";
    // The target holds a record that fits now. If the link were followed, the result would be a
    // file left behind instead of a discarded one.
    WriteBytes(target, RecordBytes(1000, 1000000));
    fs::create_symlink(target, path);
    EXPECT_EQ(detector.OpenRunFile(now), kLHangDetectorRunFileDiscarded);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(ReadText(target), RecordBytes(1000, 1000000));

    // A folder cannot be removed: nothing happens.
    fs::create_directory(path);
    EXPECT_EQ(detector.OpenRunFile(now), kLHangDetectorRunFileUnavailable);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(detector.GetDescriptor(), -1);
}

// The next start finds the run file of a run that crashed.
TEST_F(LHangDetectorTest, ACrashedRunLeavesItsFileForTheNextStart)
{
    SetEnv("USER", "runner");
    // Built before the fork but not opened, so the parent holds neither descriptor nor lock while
    // the child makes the file.
    LHangDetector parent;
    const fs::path path = parent.GetPath();

    const pid_t child = fork();
    if (child == 0) {
        LHangDetector detector;
        // Exit codes 3 and 4 tell apart a file that could not be created and a fault that did not
        // strike; both leave by _exit, without running destructors.
        if (detector.OpenRunFile({1000, 1000000}) != kLHangDetectorRunFileCreated)
            _exit(3);
        LCrashHandlerBadAccess();
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // The child inherits the installed crash handler, so its fault also leaves a report, which is
    // not what this case is about.
    for (const fs::path& report : ReportsOf(child))
        fs::remove(report);
    // A fatal signal runs no destructors, so the file stays. The lock does not outlive the
    // process, which lets the parent open the file and judge it.
    ASSERT_TRUE(fs::exists(path));

    EXPECT_EQ(parent.OpenRunFile({1010, 1010000}), kLHangDetectorRunFileLeftBehind);
    EXPECT_FALSE(fs::exists(path));

    EXPECT_EQ(parent.GetDescriptor(), -1);
}

TEST(LHangDetector, AForkedCopyThatExitsLeavesItsParentsFile)
{
    // The process-wide detector is destroyed at exit, also in the copy.
    ASSERT_EQ(gLHangDetector.OpenRunFile({1020, 1020000}), kLHangDetectorRunFileCreated);
    const fs::path path = gLHangDetector.GetPath();
    const pid_t copy = fork();
    // std::exit runs the destructors of static objects, unlike _exit. The copy has inherited the
    // detector with its path and descriptor, and must still not delete a file that belongs to its
    // parent.
    if (copy == 0)
        std::exit(0);
    int status = 0;
    waitpid(copy, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(ReadText(path), RecordBytes(1020, 1020000));
    gLHangDetector.CloseRunFile();
    EXPECT_FALSE(fs::exists(path));
}

// --- Log ---

class LLogTest : public LDiagnosticsHomeFixture {};

TEST_F(LLogTest, MakesItsFolderAndOpensNoFile)
{
    LLog log;
    EXPECT_TRUE(log.IsInitialized());
    const fs::path folder = m_home / ".local" / "share" / "Duveziz" / "Logs";
    EXPECT_EQ(std::string(log.GetFolder()), folder.string());
    // The folder's mode matters because it collects diagnostic files: 0700 keeps other users from
    // listing or entering it.
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(log.GetDescriptor(), -1);
    EXPECT_TRUE(log.GetRateLimited().IsEmpty());
    EXPECT_EQ(log.GetMessageCount(), 0u);
    EXPECT_EQ(log.GetSuppressedCount(), 0u);
    // The lock is recursive.
    LLockObjectLocker outer(log.GetLock());
    LLockObjectLocker inner(log.GetLock());
}

TEST_F(LLogTest, AFolderThatCannotBeMadeLeavesThePathEmpty)
{
    // A plain file stands where a parent folder would be needed. Creation then fails whatever
    // rights the test runs with, which permission bits would not guarantee for root.
    const fs::path blocker = m_root / "file";
    WriteBytes(blocker, "x");
    SetEnv("XDG_DATA_HOME", (blocker / "data").c_str());
    LLog log;
    // Failing to make the folder is not fatal: the log counts as initialised, and the empty path
    // tells that there is nowhere to write.
    EXPECT_TRUE(log.IsInitialized());
    EXPECT_STREQ(log.GetFolder(), "");
}

TEST(LLog, RateLimitedEntriesOwnTheirTexts)
{
    LList<LLogRateLimited> list;
    // A writable array, so that the text can be changed after the entry was made. The entry must
    // still read "disk full", which shows that it holds a copy.
    char message[] = "disk full";
    list.AddHead(new LLogRateLimited(message));
    list.AddHead(new LLogRateLimited(nullptr));
    message[0] = 'X';
    ASSERT_EQ(list.GetCount(), 2u);
    // Entries go in at the head, so the one added last comes first. Its null text was turned into
    // an empty string.
    EXPECT_STREQ(list.GetHead()->text, "");
    EXPECT_STREQ(list.GetHead()->next->text, "disk full");
    // Clearing frees every entry with its text (the leak checker watches).
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

} // namespace

// A run file at a given path, and the judgement of its bytes alone.
TEST_F(LDiagnosticsHomeFixture, HangDetectorAtAGivenPathJudgesTheBytesItFinds)
{
    LHangDetectorRecord then;
    then.seconds = 1700000000;
    // The product wraps in 32-bit arithmetic, as in a real start record. From here to now 100 s
    // pass and the milliseconds grow by 100250, a difference of 250, well inside the tolerance.
    then.milliseconds = static_cast<uint32_t>(1700000000u * 1000u + 250u);
    LHangDetectorRecord now;
    now.seconds = 1700000100;
    now.milliseconds = static_cast<uint32_t>(1700000100u * 1000u + 500u);
    // Four bytes more than a record, so that the same buffer also serves for the case with
    // trailing bytes.
    unsigned char bytes[20] = {};
    std::memcpy(bytes, &then.seconds, 8);
    std::memcpy(bytes + 8, &then.milliseconds, 8);
    EXPECT_EQ(LHangDetector::JudgeRunFileBytes(bytes, 16, now), kLHangDetectorRunFileLeftBehind);
    EXPECT_EQ(LHangDetector::JudgeRunFileBytes(bytes, 20, now), kLHangDetectorRunFileLeftBehind);
    EXPECT_EQ(LHangDetector::JudgeRunFileBytes(bytes, 15, now), kLHangDetectorRunFileDiscarded);
    EXPECT_EQ(LHangDetector::JudgeRunFileBytes(nullptr, 0, now), kLHangDetectorRunFileDiscarded);
    // Byte 11 is the fourth byte of the milliseconds. On a little-endian machine the flipped bit
    // is worth 2^30 ms, about twelve days, while the seconds stay as they were. The same operation
    // again restores the byte.
    bytes[11] ^= 0x40;
    EXPECT_EQ(LHangDetector::JudgeRunFileBytes(bytes, 16, now), kLHangDetectorRunFileDiscarded);
    bytes[11] ^= 0x40;

    const fs::path path = m_root / "run";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), 16);
    LHangDetector detector(path.c_str());
    EXPECT_STREQ(detector.GetPath(), path.c_str());
    EXPECT_EQ(detector.OpenRunFile(now), kLHangDetectorRunFileLeftBehind);
    EXPECT_FALSE(fs::exists(path));
    // The first opening judged and deleted the old file, so this one finds the path free.
    EXPECT_EQ(detector.OpenRunFile(now), kLHangDetectorRunFileCreated);
    detector.CloseRunFile();
    EXPECT_FALSE(fs::exists(path));
    // 301 characters do not fit, and the path stays empty instead of being cut to a different
    // file's name.
    const LHangDetector tooLong(("/" + std::string(300, 'p')).c_str());
    EXPECT_STREQ(tooLong.GetPath(), "");
}

namespace {

// Lays out the header lines with the labels that the crash handler itself writes. Each field can
// be set alone, so a case can spoil one and leave the rest matching.
std::string CrashReportText(const std::string& process, const std::string& path, const std::string& identifier,
                            const std::string& version, const std::string& date)
{
    return "Process:         " + process + " [123]\nPath:            " + path + "\nIdentifier:      " + identifier +
           "\nVersion:         " + version + "\nDate/Time:       " + date + " +0000\nException Type:  SIGSEGV\n";
}

} // namespace

// Reports written here: the newest of this program wins; another process,
// version, identifier or program folder never does; an ".ips" name counts
// by its date alone.
TEST(LCrashReportMatcher, FindsTheNewestReportOfThisProgramOnly)
{
    testsupport::ScratchFolder folder("duveziz-reports-");
    ASSERT_FALSE(folder.Path().empty());
    LCrashReportMatch match;
    match.exePath = "/opt/build/launcher/Duveziz";
    match.bundleFolderName = "launcher";
    match.identifier = "org.duveziz.paid.en";
    match.version = "1.0.0";
    // This path differs from match.exePath in its upper folders but shares "launcher/Duveziz" at
    // the end. It must still match, so the comparison cannot be on the whole path.
    const std::string ours = "/home/u/build/launcher/Duveziz";
    struct File {
        const char* name;
        std::string text;
    };
    // The rows that must lose to another process, version, identifier, folder or file name carry
    // later dates than the valid ones, so accepting any of them would change the winner. The
    // version "1.0.0 (build 7)" still counts as 1.0.0, which means that text after the number is
    // allowed.
    const File files[] = {
        {"Duveziz-old.crash", CrashReportText("Duveziz", ours, match.identifier, "1.0.0", "2026-03-01 10:00:00")},
        {"Duveziz-newest.crash", CrashReportText("Duveziz", ours, match.identifier, "1.0.0 (build 7)", "2026-03-02 09:00:00")},
        {"Duveziz-other-process.crash", CrashReportText("Otherprog", ours, match.identifier, "1.0.0", "2026-04-01 10:00:00")},
        {"Duveziz-other-version.crash", CrashReportText("Duveziz", ours, match.identifier, "0.9", "2026-04-01 10:00:00")},
        {"Duveziz-other-id.crash", CrashReportText("Duveziz", ours, "org.other", "1.0.0", "2026-04-01 10:00:00")},
        {"Duveziz-other-folder.crash", CrashReportText("Duveziz", "/usr/bin/Duveziz", match.identifier, "1.0.0", "2026-04-01 10:00:00")},
        {"Notduveziz.crash", CrashReportText("Duveziz", ours, match.identifier, "1.0.0", "2026-05-01 10:00:00")},
        {"Duveziz-no-date.crash", "Process: Duveziz\nPath: " + ours + "\nIdentifier: org.duveziz.paid.en\nVersion: 1.0.0\n"},
    };
    for (const File& f : files)
        WriteBytes(folder / f.name, f.text);
    char path[260];
    ASSERT_TRUE(LCrashReportFindLatestIn(folder.Path().c_str(), match, path));
    EXPECT_EQ(std::string(path), folder / "Duveziz-newest.crash");

    // An ".ips" report needs no contents.
    WriteBytes(folder / "Duveziz-2026-03-02-101500.ips", "{}");
    // The name gives 10:15:00 on 2 March, later than the 09:00:00 of the same day in the newest
    // ".crash" report, so it wins.
    ASSERT_TRUE(LCrashReportFindLatestIn(folder.Path().c_str(), match, path));
    EXPECT_EQ(std::string(path), folder / "Duveziz-2026-03-02-101500.ips");
    // 2027 would be the latest year, but the rest does not form a date, so the file is passed over
    // instead of being ranked by its year.
    WriteBytes(folder / "Duveziz-2027-bad.ips", "{}");
    ASSERT_TRUE(LCrashReportFindLatestIn(folder.Path().c_str(), match, path));
    EXPECT_EQ(std::string(path), folder / "Duveziz-2026-03-02-101500.ips") << "an unreadable date";

    // A FIFO named like a report neither hangs nor counts.
    testsupport::ScratchFolder other("duveziz-reports-");
    // Opening a pipe for reading normally blocks until a writer appears, and there is none here.
    ASSERT_EQ(mkfifo((other / "Duveziz-fifo.crash").c_str(), 0600), 0);
    EXPECT_FALSE(LCrashReportFindLatestIn(other.Path().c_str(), match, path));
    // The buffer still held the earlier match; a failed search has to empty it so that no stale
    // path is taken for a result.
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(LCrashReportFindLatestIn((other / "missing").c_str(), match, path));
}

// What the crash handler writes is what the matcher looks for.
TEST(LCrashReportMatcher, FindsTheReportOfAFaultedChild)
{
    char saved[260];
    // The identifier is process-wide. It has to be changed before the fork, because the child
    // writes its own copy of it into the report, and the whole buffer is kept for putting it back.
    std::memcpy(saved, szBundleIdCurrent, sizeof saved);
    std::strcpy(szBundleIdCurrent, "org.duveziz.test");
    pid_t child = -1;
    const int status = RunFaultingChild(&LCrashHandlerBadAccess, child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<fs::path> reports = ReportsOf(child);
    ASSERT_EQ(reports.size(), 1u);
    const std::string text = ReadText(reports[0]);
    EXPECT_NE(text.find("Identifier:      org.duveziz.test\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("Version:         ") + LProgramGetVersionText() + "\n"), std::string::npos);
    char path[260];
    // This call is given nothing to match against; it goes by the state of the running program,
    // including the identifier set above.
    EXPECT_TRUE(LMacGetLatestCrashReport(path));
    EXPECT_EQ(std::string(path), reports[0].string());
    // Restored before the last search on purpose: the same report is still on disk but now carries
    // an identifier other than the current one, so it must no longer be found. That is also why
    // the file is removed only afterwards.
    std::memcpy(szBundleIdCurrent, saved, sizeof saved);
    EXPECT_FALSE(LMacGetLatestCrashReport(path)) << "another program's identifier";
    fs::remove(reports[0]);
}
