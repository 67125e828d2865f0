/*
 * Checks the running of outside programs and the services built on it: finding tools, unpacking
 * archives, splitting command lines and handing addresses or folders to the desktop. Most tests
 * use real children, such as /bin/sh scripts, the 7z tool or small scripts put into a temporary
 * folder. A child reports through a FIFO, so a test waits for an event within a bound instead of
 * sleeping, and fake process interfaces decide when a run is timed out or stopped. Desktop tests
 * mostly swap the launcher for one that records. Environment, current folder and launcher belong
 * to the whole process, so a test that changes one puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "library/core/LProgram.h"

namespace fs = std::filesystem;

namespace {

// Bound on waiting for an event the test expects; never reached when the
// code works.
constexpr int kEventBoundMs = 10000;

// A file that cannot be opened reads as an empty text, so the tests compare with texts that are
// not empty.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text, fs::perms perms = fs::perms(0644))
{
    // The temporary stream closes the file at the end of this statement. That matters for scripts:
    // Linux refuses to execute a file that is still open for writing.
    std::ofstream(path, std::ios::binary) << text;
    // Set explicitly, because the mode a new file gets at creation is cut by the umask.
    fs::permissions(path, perms);
}

void SetEnv(const char* name, const std::string& value)
{
    setenv(name, value.c_str(), 1);
}

// Restores an environment variable at the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = getenv(name);
        // Unset and empty are kept apart: the destructor removes the variable in the first case
        // and sets it back to an empty text in the second.
        m_had = old != nullptr;
        // Copied before SetEnv runs, since changing the variable may invalidate the pointer getenv
        // gave.
        if (old)
            m_old = old;
        SetEnv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            SetEnv(m_name, m_old);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the
        // name of the folder that was made.
        std::string pattern = (fs::temp_directory_path() / "lprogram-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempFolder()
    {
        // With an error code remove_all does not throw on a failed deletion; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The caller owns the list; the callers put it into a unique_ptr at once.
LStringListTemplate<char>* MakeList(const std::vector<std::string>& items)
{
    auto* list = new LStringListTemplate<char>;
    for (const std::string& item : items)
        list->Add(item.c_str());
    return list;
}

struct RunOutcome {
    LProcessResult result;
    int exitCode;
};

RunOutcome RunShell(LProcessInterface& process, const std::string& script,
                    const std::vector<std::string>& extra = {},
                    LProgramOutput output = LProgramOutputNull, const char* file = nullptr,
                    unsigned ms = 20000)
{
    // After -c and the script, the shell takes the next argument as $0. The "sh" fills that place,
    // so the first extra argument is "$1" in the script.
    std::vector<std::string> items = {"-c", script, "sh"};
    items.insert(items.end(), extra.begin(), extra.end());
    std::unique_ptr<LStringListTemplate<char>> list(MakeList(items));
    // Neither an exit status (0 to 255) nor the -1 of a failed run, so a runner that leaves the
    // code unwritten is noticed.
    int exitCode = 12345;
    const LProcessResult result = ProcessRunCommandLineProcessWithExitCode(
        process, "/bin/sh", *list, output, file, ms, exitCode);
    return {result, exitCode};
}

// A FIFO the child writes a line into; the test reads it without sleeping.
class Fifo {
public:
    explicit Fifo(const fs::path& at) : path(at)
    {
        // Must come before the open below, which expects the FIFO to exist. A child that opens it
        // for writing then finds a reader and does not block either.
        mkfifo(path.c_str(), 0600);
        // Opened before the writer exists, so its open does not block.
        m_fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~Fifo()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    // The first line written, without its line break; empty when none came.
    std::string ReadLine()
    {
        std::string line;
        for (;;) {
            pollfd entry{m_fd, POLLIN, 0};
            // The bound holds for each byte, not for the whole line. On a time-out the caller gets
            // what has come so far, which may be nothing.
            if (poll(&entry, 1, kEventBoundMs) <= 0)
                return line;
            char c;
            // One byte at a time, so nothing behind the line break is taken out of the FIFO.
            const ssize_t n = read(m_fd, &c, 1);
            if (n == 1) {
                if (c == '\n')
                    return line;
                line.push_back(c);
            } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                // The writer has closed, or the read failed, in the middle of a line: what came
                // counts as the line.
                if (!line.empty())
                    return line;
                // End of file on a mere hang-up, without readable data, means that a writer came
                // and went without a word. In other cases the loop polls again.
                if (n == 0 && !(entry.revents & POLLIN))
                    return line;
            }
        }
    }

    fs::path path;

private:
    int m_fd = -1;
};

bool ProcessIsGone(pid_t pid)
{
    // Signal 0 sends nothing and only checks that the process exists. An ended child that nobody
    // has collected still exists, so this is true only once the runner has waited for it as well.
    return kill(pid, 0) == -1 && errno == ESRCH;
}

// Waits until a process that is not our child has ended.
bool WaitUntilEnded(int pidfd)
{
    // A pidfd becomes readable when its process ends, and this works for a grandchild too, which
    // waitpid would refuse.
    pollfd entry{pidfd, POLLIN, 0};
    return poll(&entry, 1, kEventBoundMs) == 1;
}

// Its signal wait answers only once the child has reported through the
// FIFO, with a stop request or a time-out: the moment the program is
// given up is the test's, not the clock's.
class GateInterface : public LProcessInterface {
public:
    GateInterface(Fifo& fifo, int answer) : m_fifo(fifo), m_answer(answer) {}

    // Agrees with the answer of the waits, so a runner that asks directly gets the same picture as
    // one that waits.
    bool IsToStop() override { return m_answer == LProcessWaitStopRequested; }
    int ProcessWait(unsigned) override { return m_answer; }
    int ProcessWaitSignal(LSignalObjectRef, unsigned ms) override
    {
        // Kept so that a test can see which limit the runner passed on.
        limit = ms;
        line = m_fifo.ReadLine();
        // "120 121" gives leader and member; a script that writes only "120" leaves member at 0,
        // and then no pidfd is opened.
        std::istringstream in(line);
        in >> leader >> member;
        // Opened now, while the child still runs because its wait is unanswered. The descriptor
        // goes on naming this very process even if its number is used again later. The test closes
        // it.
        if (member > 0)
            memberPidfd = static_cast<int>(syscall(SYS_pidfd_open, member, 0));
        return m_answer;
    }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return m_answer; }

    unsigned limit = 0;
    std::string line;
    pid_t leader = 0;
    pid_t member = 0;
    int memberPidfd = -1;

private:
    // Held by reference: the FIFO must be declared before the interface and outlive it.
    Fifo& m_fifo;
    int m_answer;
};

// Answers every wait at once with a stop request.
class StoppedInterface : public LProcessInterfaceVoid {
public:
    // Both ways of learning about a stop agree here. The other waits keep the behaviour of the
    // void interface.
    bool IsToStop() override { return true; }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return LProcessWaitStopRequested; }
};

class ErrorInterface : public LProcessInterfaceVoid {
public:
    void SetError(const char* text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

} // namespace

// --- The runner ---

TEST(LProgramRun, ReportsTheExitStatusAsItIs)
{
    LProcessInterfaceVoid process;
    for (const int status : {0, 3, 255}) {
        // A status other than 0 is no failure of the run: the result is Done and the number is
        // handed on, up to 255, the largest a program can report.
        const RunOutcome outcome = RunShell(process, "exit " + std::to_string(status));
        EXPECT_EQ(outcome.result, LProcessResultDone) << status;
        EXPECT_EQ(outcome.exitCode, status);
    }
}

TEST(LProgramRun, PassesArgumentsVerbatimAndSendsBothStreamsToTheFile)
{
    TempFolder temp;
    const fs::path out = temp.path / "out.txt";
    // Would stand in front of the output if the runner appended instead of emptying the file.
    WriteFile(out, "old contents that must go");
    LProcessInterfaceVoid process;
    // printf repeats its format for each argument, so each pair of brackets is one argument. One
    // that was split, expanded or dropped would change the brackets; the empty one must appear as
    // [].
    const RunOutcome outcome =
        RunShell(process, "printf '[%s]' \"$@\"; echo; echo to-stderr >&2",
                 {"a b", "$HOME", "*", "", "'q'", "; rm -rf x"}, LProgramOutputFile, out.c_str());
    EXPECT_EQ(outcome.result, LProcessResultDone);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(ReadFile(out), "[a b][$HOME][*][]['q'][; rm -rf x]\nto-stderr\n");
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms(0644)); // existing file kept its mode

    // A file the runner has to create is readable and writable by its owner only, unlike the
    // existing one above.
    const fs::path fresh = temp.path / "fresh.txt";
    RunShell(process, "echo hi", {}, LProgramOutputFile, fresh.c_str());
    EXPECT_EQ(ReadFile(fresh), "hi\n");
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms(0600));
}

TEST(LProgramRun, ChildGetsNullInputItsOwnGroupAndNoneOfOurDescriptors)
{
    TempFolder temp;
    // Deliberately without close-on-exec.
    const int leaked = open((temp.path / "leak").c_str(), O_WRONLY | O_CREAT, 0600);
    // Numbers 0 to 2 are the standard streams, which the script examines for other things.
    ASSERT_GE(leaked, 3);
    // The exit code names the check that failed: 1 input, 2 output, 3 the leaked descriptor, 4 the
    // group. $$ stays the number of the main shell even inside $(...), where descriptor 1 is a
    // pipe. The fifth field of /proc/PID/stat is the process group; splitting at blanks finds it
    // because the name "(sh)" holds none. A process that leads its own group has that field equal
    // to its own number.
    const std::string script = "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ] || exit 1\n"
                               "[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] || exit 2\n"
                               "[ ! -e /proc/$$/fd/" + std::to_string(leaked) + " ] || exit 3\n"
                               "read -r line < /proc/$$/stat; set -- $line\n"
                               "[ \"$5\" = \"$$\" ] || exit 4\n";
    LProcessInterfaceVoid process;
    const RunOutcome outcome = RunShell(process, script);
    close(leaked);
    EXPECT_EQ(outcome.result, LProcessResultDone);
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST(LProgramRun, FailsWhenTheProgramCannotStart)
{
    TempFolder temp;
    // Kept in a named string, because the table below stores only a pointer into it.
    const std::string missingFolderFile = (temp.path / "no" / "such" / "out.txt").string();
    // The first three rows name no program that can run. The others name a good one, but its
    // output cannot be set up: no file name, a file in a folder that does not exist, or an output
    // kind the runner does not accept.
    struct Case {
        const char* program;
        LProgramOutput output;
        const char* file;
    } cases[] = {
        {"/nonexistent/program", LProgramOutputNull, nullptr},
        {"", LProgramOutputNull, nullptr},
        {nullptr, LProgramOutputNull, nullptr},
        {"/bin/true", LProgramOutputFile, nullptr},
        {"/bin/true", LProgramOutputFile, missingFolderFile.c_str()},
        {"/bin/true", static_cast<LProgramOutput>(7), nullptr},
    };
    LProcessInterfaceVoid process;
    LStringListTemplate<char> none;
    for (const Case& c : cases) {
        int exitCode = 12345;
        EXPECT_EQ(ProcessRunCommandLineProcessWithExitCode(process, c.program, none, c.output,
                                                           c.file, 20000, exitCode),
                  LProcessResultFailed)
            << (c.program ? c.program : "(null)");
        // The code is overwritten on failure too, so a caller never goes on with the number it had
        // before.
        EXPECT_EQ(exitCode, -1);
    }
}

TEST(LProgramRun, ProgramEndedBySignalIsAFailure)
{
    LProcessInterfaceVoid process;
    for (const char* signal : {"KILL", "TERM", "SEGV"}) {
        // The shell sends the signal to itself. A program ended that way has no exit status to
        // report, hence Failed and -1.
        const RunOutcome outcome = RunShell(process, std::string("kill -") + signal + " $$");
        EXPECT_EQ(outcome.result, LProcessResultFailed) << signal;
        EXPECT_EQ(outcome.exitCode, -1);
    }
}

TEST(LProgramRun, TimeOutEndsTheWholeProcessGroupAndCollectsTheProgram)
{
    TempFolder temp;
    Fifo fifo(temp.path / "fifo");
    GateInterface process(fifo, LProcessWaitTimedOut);
    // The sleep in the background shares the shell's process group. The line carries both numbers,
    // $$ for the shell and $! for the sleep, and the final wait keeps the shell alive until the
    // runner ends it.
    const RunOutcome outcome =
        RunShell(process, "sleep 30 & echo \"$$ $!\" > \"$1\"; wait", {fifo.path.string()},
                 LProgramOutputNull, nullptr, 40);
    EXPECT_EQ(outcome.result, LProcessResultFailed);
    EXPECT_EQ(outcome.exitCode, -1);
    EXPECT_EQ(process.limit, 40u);
    ASSERT_GT(process.leader, 0) << process.line;
    // Collected before the runner returned: no zombie is left.
    EXPECT_TRUE(ProcessIsGone(process.leader));
    // The sleep is the shell's child, not ours, so nothing here collects it and it may end
    // slightly after the runner returns. The wait on its pidfd allows for that.
    ASSERT_GE(process.memberPidfd, 0);
    EXPECT_TRUE(WaitUntilEnded(process.memberPidfd));
    close(process.memberPidfd);
}

TEST(LProgramRun, ProgramIgnoringTerminateIsKilled)
{
    TempFolder temp;
    Fifo fifo(temp.path / "fifo");
    GateInterface process(fifo, LProcessWaitTimedOut);
    // An ignored signal stays ignored across exec, so the sleep does not react to TERM either, and
    // exec keeps the process number, so $$ names the sleep. The trap comes before the echo and is
    // therefore in force when the gate answers.
    const RunOutcome outcome = RunShell(process, "trap '' TERM; echo $$ > \"$1\"; exec sleep 30",
                                        {fifo.path.string()}, LProgramOutputNull, nullptr, 40);
    EXPECT_EQ(outcome.result, LProcessResultFailed);
    ASSERT_GT(process.leader, 0) << process.line;
    EXPECT_TRUE(ProcessIsGone(process.leader));
}

TEST(LProgramRun, StopRequestEndsTheChild)
{
    TempFolder temp;
    Fifo fifo(temp.path / "fifo");
    GateInterface process(fifo, LProcessWaitStopRequested);
    // With no time limit, only the stop request can end this run early, and it is told apart from
    // a time-out: Stopped, not Failed.
    const RunOutcome outcome = RunShell(process, "echo $$ > \"$1\"; exec sleep 30",
                                        {fifo.path.string()}, LProgramOutputNull, nullptr,
                                        kLProcessWaitForever);
    EXPECT_EQ(outcome.result, LProcessResultStopped);
    EXPECT_EQ(outcome.exitCode, -1);
    ASSERT_GT(process.leader, 0) << process.line;
    EXPECT_TRUE(ProcessIsGone(process.leader));
}

namespace {

// Runs a program on its own thread, waiting without limit until stopped.
class RunnerThread : public LThread {
public:
    explicit RunnerThread(std::string fifo) : m_fifo(std::move(fifo)) {}
    // Stops the thread here, while m_fifo and the result fields still exist; by the time the base
    // destructor runs, the thread would be using destroyed members.
    ~RunnerThread() override { StopThreadAndWait(); }

    LProcessResult result = LProcessResultDone;
    int exitCode = 0;

protected:
    void ThreadFunction() override
    {
        // The thread itself serves as the process interface, so a stop asked of the thread reaches
        // the wait inside the runner.
        const RunOutcome outcome = RunShell(*this, "echo $$ > \"$1\"; exec sleep 30", {m_fifo},
                                            LProgramOutputNull, nullptr, kLProcessWaitForever);
        result = outcome.result;
        exitCode = outcome.exitCode;
    }

private:
    std::string m_fifo;
};

} // namespace

TEST(LProgramRun, StopOfTheWorkerThreadEndsTheChild)
{
    TempFolder temp;
    Fifo fifo(temp.path / "fifo");
    RunnerThread thread(fifo.path.string());
    ASSERT_TRUE(thread.Start(0));
    // Reading the number first makes sure that the child is running before the stop is asked for.
    // An empty line gives 0, which the next check rejects.
    const pid_t pid = static_cast<pid_t>(std::atoi(fifo.ReadLine().c_str()));
    ASSERT_GT(pid, 0);
    thread.StopThreadSoon();
    ASSERT_TRUE(thread.GetFinishedSignal().WaitSignal(kEventBoundMs));
    // Under the thread's lock: its results are written before it ends.
    ASSERT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.result, LProcessResultStopped);
    EXPECT_EQ(thread.exitCode, -1);
    EXPECT_TRUE(ProcessIsGone(pid));
}

TEST(LProgramRun, StopBeforeTheWaitEndsAtOnce)
{
    StoppedInterface process;
    // The interface answers without waiting, so the shell may not even have reached its exec; the
    // child must be ended all the same.
    const RunOutcome outcome = RunShell(process, "exec sleep 30");
    EXPECT_EQ(outcome.result, LProcessResultStopped);
    EXPECT_EQ(outcome.exitCode, -1);
}

TEST(LProgramRun, RealTimeLimitEndsTheWait)
{
    LProcessInterfaceVoid process;
    // Here the real clock runs out after 30 ms. A time-out has no result of its own: it is
    // reported as Failed.
    const RunOutcome outcome = RunShell(process, "exec sleep 30", {}, LProgramOutputNull, nullptr, 30);
    EXPECT_EQ(outcome.result, LProcessResultFailed);
    EXPECT_EQ(outcome.exitCode, -1);
}

TEST(LProgramRun, ZeroLimitReturnsAtOnceAndLeavesTheProgramToRun)
{
    TempFolder temp;
    Fifo fifo(temp.path / "fifo");
    LProcessInterfaceVoid process;
    // Done here means only that the program was started: its exit status is not known yet, so the
    // code is -1. The line in the FIFO shows that it was not ended when the runner returned.
    const RunOutcome outcome = RunShell(process, "echo started > \"$1\"", {fifo.path.string()},
                                        LProgramOutputNull, nullptr, 0);
    EXPECT_EQ(outcome.result, LProcessResultDone);
    EXPECT_EQ(outcome.exitCode, -1);
    EXPECT_EQ(fifo.ReadLine(), "started");
}

// --- Components ---

class LComponentGetPathTest : public ::testing::Test {
protected:
    TempFolder temp;
};

TEST_F(LComponentGetPathTest, FindsExecutablesOnAbsolutePathEntriesThenInComponents)
{
    const fs::path plain = temp.path / "plain";
    const fs::path bin = temp.path / "bin";
    const fs::path here = temp.path / "here";
    fs::create_directories(plain);
    fs::create_directories(bin);
    fs::create_directories(here);
    // Stands earlier on the path than the one in bin but is not executable, so the search has to
    // go past it.
    WriteFile(plain / "tool", "#!/bin/sh\n", fs::perms(0644));
    WriteFile(bin / "tool", "#!/bin/sh\n", fs::perms(0755));
    WriteFile(here / "local", "#!/bin/sh\n", fs::perms(0755));
    const fs::path components = temp.path / "data" / "Duveziz" / "Components";
    fs::create_directories(components);
    WriteFile(components / "extra", "#!/bin/sh\n", fs::perms(0755));
    fs::create_directories(components / "folder");

    // ".::here:" gives three entries that are not absolute: ".", an empty one and "here". The
    // current folder is set to temp.path below, so "local" would be found through "here" if such
    // entries were searched.
    ScopedEnv path("PATH", ".::here:" + plain.string() + ":" + bin.string());
    ScopedEnv data("XDG_DATA_HOME", (temp.path / "data").string());
    const fs::path cwd = fs::current_path();
    fs::current_path(temp.path);

    char found[260];
    EXPECT_TRUE(LComponentGetPath("tool", found));
    EXPECT_EQ(std::string(found), (bin / "tool").string());
    EXPECT_TRUE(LComponentGetPath("extra", found));
    EXPECT_EQ(std::string(found), (components / "extra").string());
    // "local" lies only on a relative entry and "folder" is a directory. The names with a slash,
    // the dots and the empty name are refused as names, although bin/tool does exist below the
    // current folder.
    for (const char* name : {"local", "folder", "missing", "", "..", ".", "bin/tool", "../bin/tool"}) {
        // Makes it visible that a failed search empties the buffer rather than leaving an old path
        // in it.
        found[0] = 'x';
        EXPECT_FALSE(LComponentGetPath(name, found)) << name;
        EXPECT_STREQ(found, "");
    }
    EXPECT_FALSE(LComponentGetPath(nullptr, found));
    // The checks since the change of folder are EXPECTs, which go on after a failure, so this line
    // is still reached and the temporary folder is not removed from under the process.
    fs::current_path(cwd);
}

// --- The archive tool ---

namespace {

struct TarEntry {
    std::string name;
    char type = '0'; // '0' file, '1' hard link, '2' symbolic link, '5' folder
    std::string data;
    std::string link;
    unsigned mode = 0644;
};

TarEntry File(std::string name, std::string data, unsigned mode = 0644)
{
    return {std::move(name), '0', std::move(data), "", mode};
}
TarEntry Folder(std::string name)
{
    return {std::move(name), '5', "", "", 0755};
}
// The target is relative to the folder that holds the link, as usual for symbolic links: "d/link"
// to "a.txt" means d/a.txt.
TarEntry Link(std::string name, std::string target)
{
    return {std::move(name), '2', "", std::move(target), 0777};
}
// Unlike a symbolic link, a hard link names its target from the root of the archive: "d/same"
// needs "d/a.txt".
TarEntry HardLink(std::string name, std::string target)
{
    return {std::move(name), '1', "", std::move(target), 0644};
}

void TarField(std::string& header, size_t at, size_t width, unsigned long long value)
{
    char text[32];
    // Octal digits padded with zeros to one less than the width; the zero byte already in the
    // header ends the field. Width 8 and mode 0644 give "0000644".
    std::snprintf(text, sizeof(text), "%0*llo", static_cast<int>(width - 1), value);
    std::memcpy(&header[at], text, width - 1);
}

// A ustar archive made here, so that hostile entries need no other tool.
std::string MakeTar(const std::vector<TarEntry>& entries)
{
    std::string tar;
    for (const TarEntry& e : entries) {
        // Filled with zeros, so each field not written below is empty and the shorter texts are
        // already terminated.
        std::string header(512, '\0');
        std::memcpy(&header[0], e.name.data(), std::min<size_t>(e.name.size(), 100));
        TarField(header, 100, 8, e.mode);
        TarField(header, 108, 8, 0);
        TarField(header, 116, 8, 0);
        // Links and folders carry no data blocks; any other size would make a reader skip the
        // headers that follow.
        TarField(header, 124, 12, e.type == '0' ? e.data.size() : 0);
        TarField(header, 136, 12, 1700000000);
        header[156] = e.type;
        std::memcpy(&header[157], e.link.data(), std::min<size_t>(e.link.size(), 100));
        // Two literals, because "\000" in one would be read as a single octal escape. The eight
        // bytes are "ustar", a zero and the version "00".
        std::memcpy(&header[257], "ustar\0" "00", 8);
        // The checksum is taken with its own field counted as eight spaces, so this must come
        // after all other fields and before the sum.
        std::memset(&header[148], ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header)
            sum += c;
        char check[8];
        std::snprintf(check, sizeof(check), "%06o", sum);
        // Six octal digits and the zero byte; the eighth byte of the field keeps its space.
        std::memcpy(&header[148], check, 7);
        tar += header;
        if (e.type == '0') {
            tar += e.data;
            // Fills up to a full block: 3 bytes of data need 509 more. The outer % 512 turns 512
            // into 0 for data that is empty or already ends on a block.
            tar.append((512 - e.data.size() % 512) % 512, '\0');
        }
    }
    // Two blocks of zeros mark the end of a tar archive.
    tar.append(1024, '\0');
    return tar;
}

std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The iterator gives no fixed order, so names are sorted for comparing. Folders below this one
    // are not entered.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class L7ZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tool[260];
        // A failed ASSERT in SetUp keeps the test body from running, so a missing tool is reported
        // once and by name.
        ASSERT_TRUE(LComponentGetPath("7z", tool)) << "7z (Debian package p7zip-full) is needed";
        target = temp.path / "target";
        source = temp.path / "source";
        // Only the source folder is made here; target is just a name, so in most tests the
        // extraction has to create that folder itself.
        fs::create_directories(source);
    }

    // Makes an archive with the tool itself.
    void Pack(const fs::path& archive, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> items = {"a"};
        items.insert(items.end(), arguments.begin(), arguments.end());
        items.push_back(archive.string());
        // Ends the options, so an entry whose name began with a dash would still be read as a
        // file.
        items.push_back("--");
        for (const auto& entry : fs::directory_iterator(source))
            items.push_back(entry.path().string());
        std::unique_ptr<LStringListTemplate<char>> list(MakeList(items));
        int exitCode = -1;
        LProcessInterfaceVoid process;
        // An ASSERT in a helper leaves only the helper: the calling test goes on with a missing or
        // incomplete archive, though it is already marked as failed.
        ASSERT_EQ(L7ZipExecuteCommand(process, *list, (temp.path / "pack.log").c_str(), &exitCode),
                  LProcessResultDone);
        ASSERT_EQ(exitCode, 0) << ReadFile(temp.path / "pack.log");
    }

    TempFolder temp;
    fs::path target;
    fs::path source;
};

TEST_F(L7ZipTest, ExtractsIntoTheFolderOverwritingAndLeavesNoWorkFolder)
{
    const fs::path archive = temp.path / "good.tar";
    // Covers each kind of entry at once, with a hard link and a symbolic link to the same file and
    // a program that carries the set-user-ID bit.
    WriteFile(archive, MakeTar({Folder("d/"), File("d/a.txt", "one"), Link("d/link", "a.txt"),
                                HardLink("d/same", "d/a.txt"), File("top.txt", "new"),
                                File("run", "#!", 04755)}));
    fs::create_directories(target / "d");
    WriteFile(target / "top.txt", "old");
    // Not in the archive. It must survive, since the extraction merges into the folder rather than
    // replacing it.
    WriteFile(target / "keep.txt", "kept");
    fs::create_symlink("/etc", target / "d" / "a.txt"); // replaced, never written through

    ErrorInterface process;
    ASSERT_EQ(L7ZipExtract(process, archive.c_str(), target.c_str()), LProcessResultDone)
        << (process.errors.empty() ? "" : process.errors[0]);
    EXPECT_EQ(ReadFile(target / "d" / "a.txt"), "one");
    EXPECT_FALSE(fs::is_symlink(target / "d" / "a.txt"));
    EXPECT_EQ(fs::read_symlink(target / "d" / "link"), "a.txt");
    EXPECT_EQ(ReadFile(target / "d" / "same"), "one");
    EXPECT_EQ(ReadFile(target / "top.txt"), "new");
    EXPECT_EQ(ReadFile(target / "keep.txt"), "kept");
    // 04755 in the archive must come out without the set-user-ID bit.
    EXPECT_EQ(fs::status(target / "run").permissions() & fs::perms::set_uid, fs::perms::none);
    // The full list also proves that no work folder was left beside the entries.
    EXPECT_EQ(FolderNames(target),
              (std::vector<std::string>{"d", "keep.txt", "run", "top.txt"}));
}

TEST_F(L7ZipTest, ExtractsAnArchiveMadeWithTheTool)
{
    fs::create_directories(source / "sub");
    WriteFile(source / "sub" / "x.txt", "x");
    WriteFile(source / "y.txt", "y");
    const fs::path archive = temp.path / "made.7z";
    // Only the top entries of source are named to the tool; it goes into "sub" by itself and
    // stores paths from there, so x.txt must come back as sub/x.txt.
    Pack(archive, {});
    LProcessInterfaceVoid process;
    ASSERT_EQ(L7ZipExtract(process, archive.c_str(), target.c_str()), LProcessResultDone);
    EXPECT_EQ(ReadFile(target / "sub" / "x.txt"), "x");
    EXPECT_EQ(ReadFile(target / "y.txt"), "y");
}

TEST_F(L7ZipTest, RefusesEntriesThatWouldLandOutsideTheFolder)
{
    const std::string outside = (temp.path / "outside.txt").string();
    WriteFile(outside, "mine");
    // Paths that climb out or are absolute come first, then entries placed below a link, refused
    // even when the link itself stays inside ("sub"). Next are links that lead up or are absolute:
    // "deep/up" to "../../x" goes from deep to the root and then one above it. A name used both as
    // file and as link is refused in either order, and so are hard links to a file outside.
    const std::vector<std::vector<TarEntry>> archives = {
        {File("../evil.txt", "bad")},
        {File("a/../../evil.txt", "bad")},
        {File(outside, "bad")},
        {Link("link", temp.path.string()), File("link/evil.txt", "bad")},
        {Link("link", "sub"), File("link/evil.txt", "bad")},
        {Link("up", "../..")},
        {Link("deep/up", "../../x")},
        {Link("abs", "/etc/passwd")},
        {File("x", "file"), Link("x", "file")},
        {Link("x", "a"), File("x", "file")},
        {HardLink("hard", outside)},
        {HardLink("hard", "../outside.txt")},
    };
    for (size_t i = 0; i < archives.size(); ++i) {
        const fs::path archive = temp.path / ("evil" + std::to_string(i) + ".tar");
        WriteFile(archive, MakeTar(archives[i]));
        ErrorInterface process;
        EXPECT_EQ(L7ZipExtract(process, archive.c_str(), target.c_str()), LProcessResultFailed)
            << archives[i][0].name;
        // One refusal gives one error, not one for each bad entry or for each step that notices
        // it.
        EXPECT_EQ(process.errors.size(), 1u) << archives[i][0].name;
        // All cases share the target folder, so anything a refused archive left behind would show
        // here.
        EXPECT_TRUE(FolderNames(target).empty()) << archives[i][0].name;
        EXPECT_FALSE(fs::exists(temp.path / "evil.txt"));
        EXPECT_EQ(ReadFile(outside), "mine");
    }
}

TEST_F(L7ZipTest, CapsTheBytesUnpacked)
{
    // Zeros, sparse on disk: a small archive that unpacks past the default
    // cap of 256 MiB.
    {
        // An empty file stretched to one byte above the cap, the smallest size that has to be
        // refused.
        std::ofstream(source / "zeros.bin").close();
        fs::resize_file(source / "zeros.bin", kL7ZipMaxExtractedBytes + 1);
    }
    const fs::path bomb = temp.path / "zeros.zip";
    Pack(bomb, {"-tzip", "-mx=1"});
    // Pack takes all that lies in source, so this file must go before the small archive is made
    // further down.
    fs::remove(source / "zeros.bin");
    // The archive itself stays below 4 MiB, so it can only be the unpacked size that is refused.
    ASSERT_LT(fs::file_size(bomb), 4u << 20);
    ErrorInterface process;
    EXPECT_EQ(L7ZipExtract(process, bomb.c_str(), target.c_str()), LProcessResultFailed);
    ASSERT_EQ(process.errors.size(), 1u);
    // 268435456 is 256 * 1024 * 1024, the cap itself and not the size of the file.
    EXPECT_NE(process.errors[0].find("more than 268435456 bytes once unpacked"), std::string::npos)
        << process.errors[0];
    // Refused before anything was unpacked.
    EXPECT_TRUE(FolderNames(target).empty());

    // A caller's own cap counts every entry together.
    WriteFile(source / "a.txt", std::string(3000, 'a'));
    WriteFile(source / "b.txt", std::string(3000, 'b'));
    const fs::path small = temp.path / "small.7z";
    Pack(small, {});
    ErrorInterface refused;
    // Each file is well below this cap, but 3000 + 3000 = 6000 is one byte over it. The cap of
    // 6000 further down is met exactly and accepted, so the limit is inclusive.
    EXPECT_EQ(L7ZipExtract(refused, small.c_str(), target.c_str(), 5999), LProcessResultFailed);
    EXPECT_TRUE(FolderNames(target).empty());
    LProcessInterfaceVoid accepted;
    EXPECT_EQ(L7ZipExtract(accepted, small.c_str(), target.c_str(), 6000), LProcessResultDone);
    EXPECT_EQ(FolderNames(target), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(L7ZipTest, ChecksLinksAgainOnDiskAfterExtracting)
{
    // In this format the listing does not show link targets; a dangling
    // link cannot be shown to stay inside.
    fs::create_symlink("sub/missing", source / "dangling");
    const fs::path archive = temp.path / "links.7z";
    // -snl makes the tool store the link as a link instead of following it.
    Pack(archive, {"-snl"});
    ErrorInterface process;
    EXPECT_EQ(L7ZipExtract(process, archive.c_str(), target.c_str()), LProcessResultFailed);
    ASSERT_EQ(process.errors.size(), 1u);
    EXPECT_NE(process.errors[0].find("link that points outside the folder or to nothing"),
              std::string::npos)
        << process.errors[0];
    // The link is found only after unpacking, yet nothing shows up in the target: the check comes
    // before the entries are moved there.
    EXPECT_TRUE(FolderNames(target).empty());
}

TEST_F(L7ZipTest, FailsOnEncryptedCorruptAndMissingArchivesWithoutAsking)
{
    WriteFile(source / "secret.txt", "s");
    const fs::path encrypted = temp.path / "secret.7z";
    Pack(encrypted, {"-psecret"});
    const fs::path corrupt = temp.path / "corrupt.7z";
    WriteFile(corrupt, std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(200, '\x55'));
    const fs::path wildcard = temp.path / "a*.7z";
    WriteFile(wildcard, "");
    // The encrypted archive needs a password that nobody can type here; the run has to come back
    // with a failure instead of waiting for one.
    for (const fs::path& archive : {encrypted, corrupt, temp.path / "missing.7z", wildcard}) {
        ErrorInterface process;
        EXPECT_EQ(L7ZipExtract(process, archive.c_str(), target.c_str()), LProcessResultFailed)
            << archive;
        EXPECT_EQ(process.errors.size(), 1u) << archive;
    }
    EXPECT_FALSE(fs::exists(target / "secret.txt"));
}

TEST_F(L7ZipTest, MissingToolFailsOrReportsTheStop)
{
    // This folder is never created, and the data folder set on the next line holds no components
    // either, so neither place of the search can give a tool.
    ScopedEnv path("PATH", (temp.path / "empty").string());
    ScopedEnv data("XDG_DATA_HOME", (temp.path / "data").string());
    LStringListTemplate<char> list;
    list.Add("x");
    LProcessInterfaceVoid process;
    EXPECT_EQ(L7ZipExecuteCommand(process, list, nullptr), LProcessResultFailed);
    StoppedInterface stopped;
    // With the tool missing just as before, a stop request decides the result: Stopped comes ahead
    // of Failed.
    EXPECT_EQ(L7ZipExecuteCommand(stopped, list, nullptr), LProcessResultStopped);
}

TEST_F(L7ZipTest, AddsAnEmptyPasswordUnlessAddingOrDeleting)
{
    const fs::path bin = temp.path / "bin";
    fs::create_directories(bin);
    // Stands in for the tool: it writes each argument followed by a bar, so the file shows their
    // number and order, and ends with 7 to show that the status is handed on. It uses only what
    // the shell has built in, because the path below holds nothing else.
    WriteFile(bin / "7z", "#!/bin/sh\nprintf '%s|' \"$@\"\nexit 7\n", fs::perms(0755));
    ScopedEnv path("PATH", bin.string());
    const fs::path out = temp.path / "args.txt";
    // The -p goes right behind the command letter, ahead of the caller's own options. The commands
    // a and d pass through unchanged.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"x", "-y", "arch.7z"}, "x|-p|-y|arch.7z|"},
        {{"l", "arch.7z"}, "l|-p|arch.7z|"},
        {{"a", "arch.7z", "f"}, "a|arch.7z|f|"},
        {{"d", "arch.7z", "f"}, "d|arch.7z|f|"},
    };
    for (const auto& [arguments, expected] : cases) {
        std::unique_ptr<LStringListTemplate<char>> list(MakeList(arguments));
        LProcessInterfaceVoid process;
        int exitCode = -1;
        EXPECT_EQ(L7ZipExecuteCommand(process, *list, out.c_str(), &exitCode), LProcessResultDone);
        EXPECT_EQ(exitCode, 7);
        EXPECT_EQ(ReadFile(out), expected);
    }
}

// --- The command line ---

TEST(LCommandLineArgumentStringExpander, SplitsArgumentTexts)
{
    // Only a blank separates arguments. Tabs and line breaks are skipped in front of one but kept
    // inside it, as in "x\ty". A backslash joins a following blank to the argument and is
    // otherwise kept. A closing quote ends the argument, so "ab"cd gives two, and an open quote
    // runs to the end of the text.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"  a\\ b \"c d\"e", {"a b", "c d", "e"}},
        {"", {}},
        {" \t\r\n ", {}},
        {"\t\nx", {"x"}},
        {"one  two", {"one", "two"}},
        {"a\\b c\\", {"a\\b", "c\\"}},
        {"\"open quote", {"open quote"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"x\ty", {"x\ty"}},
        {"\xC3\xA9t\xC3\xA9 \xE2\x99\xAA", {"\xC3\xA9t\xC3\xA9", "\xE2\x99\xAA"}},
    };
    for (const auto& [text, expected] : cases) {
        LCommandLineArgumentStringExpander expander(text);
        std::vector<std::string> got;
        // GetArgument is read only after NextArgument has said that there is one.
        while (expander.NextArgument())
            got.push_back(expander.GetArgument());
        EXPECT_EQ(got, expected) << text;
    }
    // A null text behaves like an empty one.
    LCommandLineArgumentStringExpander none(nullptr);
    EXPECT_FALSE(none.NextArgument());
}

TEST(LUnixAppCopyCommandLineArguments, KeepsTheArgumentsLeavingOutTheSerialNumber)
{
    // Only the argument right after the program name is left out, and only if it begins with -psn.
    // At any later place it is kept, and so is a program name that looks like it: {"-psn_first",
    // "-psn"} gives {"-psn_first"}.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"program", "-psn_0_1234", "file"}, {"program", "file"}},
        {{"program", "file", "-psn_0_1234"}, {"program", "file", "-psn_0_1234"}},
        {{"-psn_first", "-psn"}, {"-psn_first"}},
        {{"program"}, {"program"}},
        {{}, {}},
    };
    for (const auto& [in, expected] : cases) {
        // Owns the characters that argv points to, and therefore has to live as long as argv does.
        std::vector<std::string> storage = in;
        std::vector<char*> argv;
        for (std::string& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        LUnixAppCopyCommandLineArguments(static_cast<int>(in.size()), argv.data());
        // An ASSERT, because the loop below runs over gargv up to gargc and must not go past the
        // expected list.
        ASSERT_EQ(gargc, static_cast<int>(expected.size()));
        for (int i = 0; i < gargc; ++i)
            EXPECT_EQ(gargv[i], std::string(expected[i]));
        EXPECT_EQ(gargv[gargc], nullptr);
    }
    // A negative count acts like zero, and gargv still points to a list that ends with null, so
    // code that walks it needs no special case.
    LUnixAppCopyCommandLineArguments(-1, nullptr);
    EXPECT_EQ(gargc, 0);
    EXPECT_EQ(gargv[0], nullptr);
}

TEST(LIsUserRoot, FollowsTheRealUserIdNotTheEnvironment)
{
    for (const char* user : {"root", "nobody"}) {
        ScopedEnv env("USER", user);
        // Whichever user runs the tests, one of the two names contradicts the real id, so an
        // answer taken from USER fails in one round.
        EXPECT_EQ(LIsUserRoot(), getuid() == 0) << user;
    }
}

// --- Desktop hand-overs ---

namespace {

struct LaunchLog {
    std::vector<std::vector<std::string>> calls;
    // What the recorder returns as the success of the launch.
    bool answer = true;
};

bool RecordLaunch(const char* const* argv, void* context)
{
    auto* log = static_cast<LaunchLog*>(context);
    std::vector<std::string> call;
    // The arguments end with a null pointer, as for exec. They are copied into strings, so the log
    // does not depend on the caller's array.
    for (; *argv; ++argv)
        call.push_back(*argv);
    log->calls.push_back(call);
    return log->answer;
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override { PDesktopSetLauncher(&RecordLaunch, &log); }
    // Null brings back the real launcher. Without this the next caller would write into a log that
    // is gone along with the fixture.
    void TearDown() override { PDesktopSetLauncher(nullptr, nullptr); }

    // What the opener got, or "" when nothing was opened.
    std::string Opened()
    {
        if (log.calls.empty())
            return "";
        EXPECT_EQ(log.calls.size(), 1u);
        EXPECT_EQ(log.calls[0].size(), 2u);
        EXPECT_EQ(log.calls[0][0], "xdg-open");
        std::string target = log.calls[0].size() > 1 ? log.calls[0][1] : "";
        // Emptied so that the next case sees only its own launch.
        log.calls.clear();
        return target;
    }

    LaunchLog log;
};

} // namespace

using LOpenWebPageTest = DesktopTest;

TEST_F(LOpenWebPageTest, OpensWebAddressesAndLocalFilesOnly)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"example.com", "https://example.com"},
        {"www.example.com/path?q=1#top", "https://www.example.com/path?q=1#top"},
        {"localhost:8080/x", "https://localhost:8080/x"},
        {"-help", "https://-help"},
        {"http://example.com/a b", "http://example.com/a%20b"},
        {"HTTPS://Example.com/caf\xC3\xA9", "HTTPS://Example.com/caf%C3%A9"},
        {"file:///tmp/a b.pdf", "/tmp/a b.pdf"},
        {"file://localhost/tmp/x", "/tmp/x"},
        {"/home/u/score.pdf", "/home/u/score.pdf"},
        {"javascript:alert(1)", ""},
        {"JavaScript://%0Aalert(1)", ""},
        {"mailto:a@example.com", ""},
        {"data:text/html,hi", ""},
        {"ftp://example.com", ""},
        {"custom-app://open", ""},
        {"file://relative/x", ""},
        {"http://", ""},
        {"https:///path", ""},
        {"http:example.com", ""},
        {"", ""},
        {"example.com/" + std::string(8192, 'a'), ""},
    };
    for (const auto& [address, expected] : cases) {
        // An empty expectation means refused: the call returns false and the launcher has not been
        // called.
        EXPECT_EQ(LOpenWebPage(address.c_str()), !expected.empty()) << address;
        EXPECT_EQ(Opened(), expected) << address;
    }
    EXPECT_FALSE(LOpenWebPage(nullptr));
    // An address that is fine still gives false when the launcher reports that it could not start.
    log.answer = false;
    EXPECT_FALSE(LOpenWebPage("example.com"));
}

TEST_F(LOpenWebPageTest, TheRealOpenerGetsTheAddressAsOneArgument)
{
    // Undoes the recording launcher from SetUp, so this test goes through a real child process.
    PDesktopSetLauncher(nullptr, nullptr);
    TempFolder temp;
    Fifo fifo(temp.path / "fifo");
    const fs::path bin = temp.path / "bin";
    fs::create_directories(bin);
    // Writes the number of arguments before the first one, so an address that was split would not
    // begin with "1:". That the ';' arrives as text shows that no shell read the address on the
    // way.
    WriteFile(bin / "xdg-open",
              "#!/bin/sh\necho \"$#:$1\" > '" + fifo.path.string() + "'\n", fs::perms(0755));
    ScopedEnv path("PATH", bin.string());
    ASSERT_TRUE(LOpenWebPage("example.com/a b;c"));
    EXPECT_EQ(fifo.ReadLine(), "1:https://example.com/a%20b;c");
}

TEST(LCreateNSURL, KeepsValidTextsAndEscapesTheRest)
{
    EXPECT_FALSE(LCreateNSURL(nullptr));
    // Characters with a meaning in an address and valid addresses stay as they are. Blanks, angle
    // brackets and bytes beyond ASCII become percent escapes, byte by byte: the two bytes C3 A9
    // give %C3%A9. A port above 65535 and a percent sign without two hex digits are refused rather
    // than escaped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://a.example/p?q=1&r=(2)#f", "https://a.example/p?q=1&r=(2)#f"},
        {"http://a.example/a b/\xC3\xA9", "http://a.example/a%20b/%C3%A9"},
        {"http://a.example/x?y=<z>", "http://a.example/x?y=%3Cz%3E"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"http://a.example:99999/", ""},
        {"http://a.example/%zz", ""},
    };
    for (const auto& [text, expected] : cases) {
        // A refused text gives a null reference, which the next line turns into the empty
        // expectation.
        PRef<PWebURL> url = LCreateNSURL(text.c_str());
        EXPECT_EQ(url ? std::string(url->GetString()) : std::string(), expected) << text;
    }
}

using LRevealInFinderTest = DesktopTest;

TEST_F(LRevealInFinderTest, ShowsTheFolderThatHoldsTheItem)
{
    TempFolder temp;
    // The temporary folder may itself be reached through a link. Resolving it first makes the
    // expected paths match the one built from the current folder below.
    const fs::path root = fs::canonical(temp.path);
    const fs::path withFile = root / "withFile";
    const fs::path noFile = root / "noFile";
    fs::create_directories(withFile / "sub");
    fs::create_directories(noFile / "sub");
    WriteFile(withFile / "score.txt", "");
    // A link to a file does not count as a file: noFile still has none of its own, so its parent
    // is opened, while withFile is opened itself.
    fs::create_symlink(withFile / "score.txt", noFile / "link");

    EXPECT_TRUE(LRevealInFinder(withFile.c_str()));
    EXPECT_EQ(Opened(), withFile.string());
    EXPECT_TRUE(LRevealInFinder(noFile.c_str()));
    EXPECT_EQ(Opened(), root.string());
    EXPECT_TRUE(LOpenFolder((withFile / "score.txt").c_str()));
    EXPECT_EQ(Opened(), withFile.string());
    EXPECT_FALSE(LRevealInFinder((root / "missing").c_str()));
    EXPECT_EQ(Opened(), "");

    const fs::path cwd = fs::current_path();
    fs::current_path(root);
    // A relative name must reach the opener as an absolute path.
    EXPECT_TRUE(LRevealInFinder("withFile"));
    EXPECT_EQ(Opened(), withFile.string());
    fs::current_path(cwd);
}

// The listing check on its own, from a text and from a file: a file's zero
// bytes read as '?', so both forms judge the same bytes alike.
TEST(L7ZipListing, CheckedFromTextAndFileAlike)
{
    // What stands above the row of dashes describes the archive itself, so its "Path = a.7z" is
    // not taken for an entry.
    const std::string head = "Listing archive: a.7z\n--\nPath = a.7z\n----------\n";
    // In the fourth case only the attributes, with their leading l, show that "l" is a link, and
    // then "l/f" lies on it. The case with a zero byte gives its length, since a plain literal
    // would end at the zero; 10 bytes reach up to the 'b', so its last line also lacks a line
    // break.
    const struct {
        std::string listing;
        const char* problem; // null: accepted
    } cases[] = {
        {head + "Path = a/b.xml\n\nPath = c\n", nullptr},
        {head + "Path = ../x\n", "an entry with an unsafe path (../x)"},
        {head + "Path = l\nMode = lrwxrwxrwx\nSymbolic Link = ../../up\n", "a link that points outside (l)"},
        {head + "Path = l\nAttributes = A lrwxrwxrwx\n\nPath = l/f\n", "an entry inside or on a link (l/f)"},
        {head + std::string("Path = a\0b\n", 10), nullptr},
        {"no entries at all", nullptr},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        // A copy, since the check takes a writable buffer and the file below must get the listing
        // with its original bytes.
        std::string text = c.listing;
        for (char& ch : text)
            if (ch == 0)
                ch = '?';
        LStringLongTemplate<char> problem;
        EXPECT_EQ(L7ZipCheckListingText(text.data(), problem), c.problem == nullptr) << c.listing;
        EXPECT_STREQ(problem.GetString(), c.problem ? c.problem : "");
        const fs::path file = temp.path / "listing";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.listing;
        LStringLongTemplate<char> fileProblem;
        EXPECT_EQ(L7ZipCheckListingFile(file.c_str(), fileProblem), c.problem == nullptr);
        // Both forms must agree on the wording as well, not only on the verdict.
        EXPECT_STREQ(fileProblem.GetString(), problem.GetString());
    }
    LStringLongTemplate<char> problem;
    // A listing that cannot be opened is refused with a text of its own, unlike one that was read
    // and holds no entries.
    EXPECT_FALSE(L7ZipCheckListingFile((temp.path / "missing").c_str(), problem));
    EXPECT_FALSE(problem.IsEmpty());
}
