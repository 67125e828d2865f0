/*
 * Runs external programs, unpacks archives with the 7z tool, keeps the command line, and hands
 * files and web addresses to the desktop. A program run shares one ProcessRunData block between
 * the caller and a waiting thread, which talk through its lock and its done and release signals.
 * L7ZipExtract builds on that: it lists the archive, checks the listing, extracts into a work
 * folder, checks the result on disk and then moves it into the target. The tool itself is found by
 * LComponentGetPath, which searches PATH and then the user's Components folder.
 */
#include "library/core/LProgram.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library/core/LFile.h"
#include "library/core/LRBTree.h"
#include "library/core/LVector.h"
#include "platform/files/PReadFile.h"
#include "platform/core/PURL.h"

// --- Running programs ---

namespace {

// How long a program may take to end after SIGTERM before it gets SIGKILL,
// and how long the runner then waits for it before the waiting thread is
// left to collect it.
constexpr unsigned kLProgramRunTerminateGraceMs = 200;
constexpr unsigned kLProgramRunKillWaitMs = 2000;

// Both values change under one lock, so the caller cannot read a result from one outcome with the
// exit code of another.
void LProgramRunSetOutcome(ProcessRunData& data, LProcessResult result, int exitCode)
{
    LLockObjectLocker lock(data.lock);
    data.result = result;
    data.exitCode = exitCode;
}

// -1 when the file cannot be opened.
int LProgramRunOpenOutput(const char* path)
{
    // Non-blocking for the open only: a FIFO without reader fails at once
    // instead of holding the thread.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    // Non-blocking mode belongs to the open file, which the program will share, so it has to be
    // cleared before the program writes there.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        close(fd);
        return -1;
    }
    // Happens when the application itself runs with a standard descriptor closed. If the
    // duplication fails, fd becomes -1 and the caller sees a failed open.
    if (fd < 3) {
        // The child's own standard descriptors would be laid over it.
        const int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        fd = high;
    }
    return fd;
}

// Starts the program in a process group of its own; the process id, or 0
// when it was not started.
pid_t LProgramRunSpawn(ProcessRunData& data, int outputFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    // The actions run in the child in the order they are added. Input is always /dev/null, so a
    // program that asks a question reads end of file instead of hanging. LProgramOutputNull
    // redirects descriptor 1 alone, LProgramOutputFile both 1 and 2, and LProgramOutputInherit
    // neither.
    bool ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0;
    if (data.output == LProgramOutputNull)
        ready = ready && posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0;
    else if (data.output == LProgramOutputFile)
        ready = ready && posix_spawn_file_actions_adddup2(&actions, outputFd, 1) == 0 &&
                posix_spawn_file_actions_adddup2(&actions, outputFd, 2) == 0;
    // Descriptors the application opened without close-on-exec stay ours.
    ready = ready && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    // Blocked and ignored signals survive an exec. The empty mask and the default actions keep the
    // application's own settings from making the program deaf to SIGTERM. Process group 0 means a
    // new group whose id is the program's own process id, which LProgramRunEnd relies on when it
    // signals -pid.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ready = ready &&
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                      POSIX_SPAWN_SETSIGDEF) == 0 &&
            posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
            posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
            posix_spawnattr_setsigdefault(&attributes, &all) == 0;
    pid_t started = 0;
    if (ready) {
        // Under the lock, so that a runner that gives up either sees the
        // process id or keeps the program from starting.
        LLockObjectLocker lock(data.lock);
        pid_t pid = 0;
        // The first argument is used as a path as it stands; posix_spawn does not search PATH. A
        // start refused because of cancelled looks like a failed start to the caller of this
        // function.
        if (!data.cancelled && posix_spawn(&pid, data.arguments[0], &actions, &attributes,
                                           data.arguments.GetItems(), environ) == 0 &&
            pid > 0) {
            data.pid = pid;
            started = pid;
        }
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

// The waiting thread's work: starts the program and waits until it has
// ended, without collecting it.
void LProgramRunChild(ProcessRunData& data)
{
    // This outcome stands if the program ends but its status was collected elsewhere: done, with
    // the unknown exit code -1.
    LProgramRunSetOutcome(data, LProcessResultDone, -1);
    int outputFd = -1;
    if (data.output == LProgramOutputFile) {
        outputFd = LProgramRunOpenOutput(data.outputFile.GetString());
        if (outputFd < 0) {
            LProgramRunSetOutcome(data, LProcessResultFailed, -1);
            return;
        }
    }
    const pid_t pid = LProgramRunSpawn(data, outputFd);
    // The child has its own copies by now; ours is not needed for the wait.
    if (outputFd >= 0)
        close(outputFd);
    if (pid <= 0) {
        LProgramRunSetOutcome(data, LProcessResultFailed, -1);
        return;
    }
    siginfo_t info;
    int waited;
    do {
        std::memset(&info, 0, sizeof(info));
        // WNOWAIT leaves the ended program uncollected, so its process id cannot be given to
        // another process while LProgramRunEnd may still signal the group.
        waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        if (errno == ECHILD) {
            // Collected elsewhere: it ended, its status is lost.
            LLockObjectLocker lock(data.lock);
            data.reaped = true;
            return;
        }
        LProgramRunSetOutcome(data, LProcessResultFailed, -1);
        return;
    }
    // An ordinary exit counts as done whatever its code, so exit code 2 gives LProcessResultDone
    // and 2. A program ended by a signal gives LProcessResultFailed and -1.
    if (info.si_code == CLD_EXITED)
        LProgramRunSetOutcome(data, LProcessResultDone, info.si_status & 0xFF);
    else
        LProgramRunSetOutcome(data, LProcessResultFailed, -1);
}

// Sets done when the outcome is final, then keeps the block alive until the caller sets release.
// After that the caller no longer touches the block, and this thread collects the program if need
// be and frees it.
void* LProgramRunThread(void* object)
{
    ProcessRunData* data = static_cast<ProcessRunData*>(object);
    LProgramRunChild(*data);
    data->done.Set();
    while (!data->release.WaitSignal(kLProcessWaitForever)) {
        // Only a failing poll gets here: do not spin on it.
        timespec pause{0, 10000000};
        nanosleep(&pause, nullptr);
    }
    pid_t pid;
    bool reaped;
    {
        // The claim to collect is made under the lock, but the wait runs outside it because
        // waitpid may block. The inner scope also ends the locker before the block that holds the
        // lock is deleted.
        LLockObjectLocker lock(data->lock);
        pid = data->pid;
        reaped = data->reaped;
        data->reaped = true;
    }
    if (pid > 0 && !reaped) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    delete data;
    return nullptr;
}

// After the done signal: collects the ended program.
void LProgramRunReap(ProcessRunData& data)
{
    // WNOHANG keeps the call from blocking while the lock is held. If nothing was collected,
    // reaped stays false and the waiting thread does it after the release.
    LLockObjectLocker lock(data.lock);
    if (data.pid <= 0 || data.reaped)
        return;
    int status = 0;
    pid_t collected;
    do {
        collected = waitpid(data.pid, &status, WNOHANG);
    } while (collected < 0 && errno == EINTR);
    if (collected == data.pid || (collected < 0 && errno == ECHILD))
        data.reaped = true;
}

// Ends the program's process group after a stop or time-out.
void LProgramRunEnd(ProcessRunData& data)
{
    pid_t pid;
    {
        LLockObjectLocker lock(data.lock);
        data.cancelled = true;
        // A collected program's id may already belong to another process, so it is replaced by 0
        // and no signal is sent. Setting cancelled under the same lock closes the gap with
        // LProgramRunSpawn: either the id is visible here or the start is refused there.
        pid = data.reaped ? 0 : data.pid;
    }
    // Not started: it never will be now.
    if (pid <= 0)
        return;
    // The leader is not collected before the release, so the group id is
    // still ours even when the leader has already ended.
    kill(-pid, SIGTERM);
    data.done.WaitSignal(kLProgramRunTerminateGraceMs);
    // Also for a group whose leader obeyed: members that ignored SIGTERM.
    kill(-pid, SIGKILL);
    // If even SIGKILL brings no end within the limit, the call goes on without collecting; the
    // waiting thread does so whenever the program ends.
    if (data.done.WaitSignal(kLProgramRunKillWaitMs))
        LProgramRunReap(data);
}

} // namespace

// Runs a program and waits up to ms for it. The result is done with the exit code for an ordinary
// exit, stopped when the wait reports a stop request, and failed for bad arguments, a failed
// start, a time-out or an end by signal. With ms 0 it does not wait: it returns done and -1 as
// soon as the thread exists, even if the program then fails to start.
LProcessResult ProcessRunCommandLineProcessWithExitCode(LProcessInterface& process,
                                                        const char* program,
                                                        const LStringListTemplate<char>& arguments,
                                                        LProgramOutput output,
                                                        const char* outputFile, unsigned ms,
                                                        int& exitCode)
{
    exitCode = -1;
    if (!program || !*program)
        return LProcessResultFailed;
    if (output != LProgramOutputInherit && output != LProgramOutputNull &&
        output != LProgramOutputFile)
        return LProcessResultFailed;
    if (output == LProgramOutputFile && (!outputFile || !*outputFile))
        return LProcessResultFailed;
    ProcessRunData* data = new (std::nothrow) ProcessRunData;
    if (!data)
        return LProcessResultFailed;
    // The program path becomes argument 0, and the caller's arguments follow it. The first failed
    // Add ends the loop through ready.
    bool ready = data->done.IsValid() && data->release.IsValid() && data->arguments.Add(program);
    for (uint64_t i = 0; ready && i < arguments.GetCount(); ++i)
        ready = data->arguments.Add(arguments[i]) != nullptr;
    data->output = output;
    if (ready && output == LProgramOutputFile) {
        data->outputFile = outputFile;
        ready = !data->outputFile.IsEmpty();
    }
    pthread_t thread;
    // Until the thread exists the block belongs to this function, so both failures delete it here.
    // Once pthread_create succeeds, only the thread may.
    if (!ready || pthread_create(&thread, nullptr, &LProgramRunThread, data) != 0) {
        delete data;
        return LProcessResultFailed;
    }
    LProcessResult result = LProcessResultDone;
    if (ms != 0) {
        const int waited = process.ProcessWaitSignal(data->done, ms);
        // The wait is made by whatever interface the caller passed, so its answer counts only if
        // the signal is really set. Otherwise the run is treated as failed and the program is
        // ended.
        if (waited == LProcessWaitSignaled && data->done.IsSignaled()) {
            // LProgramRunReap takes the block's lock itself, so it has to run before the locker
            // below.
            LProgramRunReap(*data);
            LLockObjectLocker lock(data->lock);
            result = data->result;
            exitCode = data->exitCode;
        } else {
            result = waited == LProcessWaitStopRequested ? LProcessResultStopped
                                                         : LProcessResultFailed;
            LProgramRunEnd(*data);
        }
    }
    // From here on the thread alone owns the block. Set under the lock,
    // which the thread takes before it frees the block, so that the pipe is
    // not closed while the write is still under way.
    {
        LLockObjectLocker lock(data->lock);
        data->release.Set();
    }
    // Nobody joins the thread: it may outlive this call, as it does for a run with ms 0 or a
    // program that is slow to die.
    pthread_detach(thread);
    return result;
}

// --- The archive tool ---

namespace {

constexpr unsigned kL7ZipTimeLimitMs = 3600000;
// A listing this long means an archive of millions of entries.
constexpr uint64_t kL7ZipListingLimit = 64ull << 20;
// Deeper trees are refused rather than walked.
constexpr unsigned kL7ZipDepthLimit = 1024;

bool L7ZipIsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The path's components joined by '/', without "." and empty ones. False
// for an absolute path (also "C:" drive paths) or a ".." component; both
// separators count, so that a name meant for another system cannot climb.
bool L7ZipNormalizePath(const char* path, LStringLongTemplate<char>& out)
{
    // For example, "a//./b\c" becomes "a/b/c". A null path, "" and "." all succeed with an empty
    // result, so callers that need a name test for that. On false, out may hold the components
    // read so far.
    out.Empty();
    if (!path)
        return true;
    const char* p = path;
    if (L7ZipIsSeparator(*p))
        return false;
    if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
        (p[2] == 0 || L7ZipIsSeparator(p[2])))
        return false;
    while (*p) {
        const char* start = p;
        while (*p && !L7ZipIsSeparator(*p))
            ++p;
        const uint64_t n = static_cast<uint64_t>(p - start);
        // Refused wherever it stands, so "a/../b" fails too, although it would end up inside.
        if (n == 2 && start[0] == '.' && start[1] == '.')
            return false;
        if (n > 0 && !(n == 1 && start[0] == '.')) {
            if (!out.IsEmpty())
                out.Append('/');
            out.Append(start, n);
        }
        while (L7ZipIsSeparator(*p))
            ++p;
    }
    return true;
}

// Whether a link at the normalized path with this target stays inside the
// folder, judged on the texts alone.
bool L7ZipLinkTargetStaysInside(const char* linkPath, const char* target)
{
    if (!target || L7ZipIsSeparator(*target))
        return false;
    // The depth starts at the number of folders that hold the link, and each ".." takes one off.
    // For a link at "a/b/link", the target "../../x" goes 2, 1, 0, 1 and passes; "../../../x"
    // reaches -1 and is refused. The test is made at every step, so a target that climbs out and
    // comes back in also fails.
    int64_t depth = 0;
    for (const char* p = linkPath; *p; ++p)
        if (*p == '/')
            ++depth;
    const char* p = target;
    while (*p) {
        const char* start = p;
        while (*p && !L7ZipIsSeparator(*p))
            ++p;
        const uint64_t n = static_cast<uint64_t>(p - start);
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            if (--depth < 0)
                return false;
        } else if (n > 0 && !(n == 1 && start[0] == '.')) {
            ++depth;
        }
        while (L7ZipIsSeparator(*p))
            ++p;
    }
    return true;
}

// One entry as the listing gives it: the texts are raw and not yet normalized. The link mark is
// separate from linkTarget because the mode or the attributes can show a link whose target is not
// listed.
struct L7ZipEntry {
    LStringLongTemplate<char> path;
    LStringLongTemplate<char> linkTarget;
    LStringLongTemplate<char> hardLinkTarget;
    // As the listing states it; the extracted files are counted again.
    uint64_t size = 0;
    bool link = false;
};

using L7ZipPathSet = LRBTree<LStringLongKeyTemplate<char>, int>;

bool L7ZipStartsWith(const char* line, const char* prefix, const char*& rest)
{
    const uint64_t n = std::strlen(prefix);
    if (std::strncmp(line, prefix, n) != 0)
        return false;
    rest = line + n;
    return true;
}

// Reads the entries of a "7z l -slt" listing: everything after the first
// "----------" line. A name holding a line break can only add entries or
// mark more of them as links, never hide one.
bool L7ZipParseListing(char* text, LVector<L7ZipEntry>& entries)
{
    bool inEntries = false;
    char* line = text;
    // The text is split in place by writing zeros over the line ends. A blank line still begins
    // with its line break here, so only the end of the text stops the loop.
    while (line && *line) {
        char* end = std::strchr(line, '\n');
        char* next = nullptr;
        if (end) {
            *end = 0;
            next = end + 1;
        }
        uint64_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\r')
            line[--n] = 0;
        const char* rest = nullptr;
        if (!inEntries) {
            // The archive's own properties come before the dashes and include a "Path = " line
            // too; until the dashes are seen nothing is taken as an entry.
            inEntries = std::strcmp(line, "----------") == 0;
        } else if (L7ZipStartsWith(line, "Path = ", rest)) {
            L7ZipEntry entry;
            entry.path = rest;
            if (!entries.Add(entry))
                return false;
        } else if (!entries.IsEmpty()) {
            // Properties follow their "Path = " line, so they belong to the entry added last.
            L7ZipEntry& entry = entries[entries.GetCount() - 1];
            if (L7ZipStartsWith(line, "Mode = ", rest)) {
                if (rest[0] == 'l')
                    entry.link = true;
            } else if (L7ZipStartsWith(line, "Attributes = ", rest)) {
                // The Unix mode, when there is one, is the last word.
                const char* word = std::strrchr(rest, ' ');
                word = word ? word + 1 : rest;
                // A Unix mode has ten characters, such as "lrwxrwxrwx", and its first letter is l
                // for a link. The length test keeps other attribute words that start with l from
                // counting.
                if (std::strlen(word) == 10 && word[0] == 'l')
                    entry.link = true;
            } else if (L7ZipStartsWith(line, "Symbolic Link = ", rest)) {
                if (*rest) {
                    entry.link = true;
                    entry.linkTarget = rest;
                }
            } else if (L7ZipStartsWith(line, "Hard Link = ", rest)) {
                if (*rest)
                    entry.hardLinkTarget = rest;
            } else if (L7ZipStartsWith(line, "Size = ", rest)) {
                // Saturating: a size past 64 bits is past any limit.
                uint64_t v = 0;
                // Without digits the size is 0. The bound leaves room for one more digit, and a
                // saturated value is above it, so further digits keep it at the maximum.
                for (; *rest >= '0' && *rest <= '9'; ++rest)
                    v = v > (UINT64_MAX - 9) / 10 ? UINT64_MAX : v * 10 + static_cast<uint64_t>(*rest - '0');
                entry.size = v;
            }
        }
        line = next;
    }
    return true;
}

// True when the normalized path or one of its parent folders is in the set
// (parents only when withSelf is false).
bool L7ZipUnderPathInSet(const L7ZipPathSet& set, const LStringLongTemplate<char>& path, bool withSelf)
{
    const char* text = path.GetString();
    const uint64_t n = path.GetLength();
    // For "a/b/c" this looks up "a" and then "a/b"; the full path is tested after the loop, when
    // withSelf asks for it. Both the set and the path must be normalized, or equal places would
    // not match.
    for (uint64_t i = 0; i < n; ++i) {
        if (text[i] != '/')
            continue;
        LStringLongKeyTemplate<char> parent(text, 0, i);
        if (set.FindNode(parent))
            return true;
    }
    if (withSelf) {
        LStringLongKeyTemplate<char> self(path);
        return set.FindNode(self) != nullptr;
    }
    return false;
}

// Checks every listed entry, and the bytes they unpack to; false with the
// reason in problem.
bool L7ZipCheckListing(char* listing, LStringLongTemplate<char>& problem, uint64_t maxBytes)
{
    // Works in two passes over the entries. The first normalizes every path and collects the
    // links; the second tests every entry against the complete set, because a file may be listed
    // before the link it lies under. The listing text is changed by the parsing.
    LVector<L7ZipEntry> entries;
    if (!L7ZipParseListing(listing, entries)) {
        problem = "out of memory";
        return false;
    }
    uint64_t total = 0;
    for (const L7ZipEntry& entry : entries) {
        // The sum saturates instead of wrapping round to a small number. A total of exactly
        // maxBytes passes.
        total = entry.size > UINT64_MAX - total ? UINT64_MAX : total + entry.size;
        if (total > maxBytes) {
            problem.sprintf("more than %llu bytes once unpacked", static_cast<unsigned long long>(maxBytes));
            return false;
        }
    }
    L7ZipPathSet links;
    LVector<LStringLongTemplate<char>> paths;
    paths.SetArrayCapacity(entries.GetCount());
    for (uint64_t i = 0; i < entries.GetCount(); ++i) {
        const L7ZipEntry& entry = entries[i];
        LStringLongTemplate<char> path;
        if (!L7ZipNormalizePath(entry.path.GetString(), path)) {
            problem.sprintf("an entry with an unsafe path (%s)", entry.path.GetString());
            return false;
        }
        if (entry.link) {
            if (path.IsEmpty()) {
                problem = "a link without a name";
                return false;
            }
            LStringLongKeyTemplate<char> key(path);
            // With two links of one name, the place a later entry would reach depends on which was
            // written last.
            if (links.FindNode(key)) {
                problem.sprintf("a link stored twice (%s)", entry.path.GetString());
                return false;
            }
            // A link whose target the listing does not give passes here; L7ZipCheckTree judges it
            // by what was really extracted.
            if (!entry.linkTarget.IsEmpty() &&
                !L7ZipLinkTargetStaysInside(path.GetString(), entry.linkTarget.GetString())) {
                problem.sprintf("a link that points outside (%s)", entry.path.GetString());
                return false;
            }
            links.Add(key, nullptr);
        }
        // Added once for every entry, in order, so that paths[i] belongs to entries[i] in the
        // second pass.
        if (!paths.Add(path)) {
            problem = "out of memory";
            return false;
        }
    }
    // With a link "a" in the set, a file "a/b" is refused through its parent and a file "a"
    // through itself. A link is tested for its parents alone, since its own path is in the set.
    for (uint64_t i = 0; i < entries.GetCount(); ++i) {
        const L7ZipEntry& entry = entries[i];
        // A file stored under a link, or on one, would be written wherever
        // the link points.
        if (L7ZipUnderPathInSet(links, paths[i], !entry.link)) {
            problem.sprintf("an entry inside or on a link (%s)", entry.path.GetString());
            return false;
        }
        // A hard link to a path on or below a link would reach the file that the link leads to, so
        // its target is held to the same rules, with its own name included.
        if (!entry.hardLinkTarget.IsEmpty()) {
            LStringLongTemplate<char> target;
            if (!L7ZipNormalizePath(entry.hardLinkTarget.GetString(), target) || target.IsEmpty() ||
                L7ZipUnderPathInSet(links, target, true)) {
                problem.sprintf("a hard link to a file outside (%s)", entry.path.GetString());
                return false;
            }
        }
    }
    return true;
}

// The whole file, at most limit bytes; zero bytes become '?' so that the
// text cannot end early.
bool L7ZipReadFile(const char* path, LStringLongTemplate<char>& out, uint64_t limit)
{
    out.Empty();
    uint64_t size = 0;
    const int fd = POpenRegularFile(path, limit, nullptr, &size, O_NOFOLLOW);
    if (fd < 0)
        return false;
    uint64_t n = 0;
    // The callback provides the memory that is read into: one byte more than the capacity asked
    // for, which leaves room for the terminating zero. A null answer reports that the text could
    // not grow.
    const PReadFileError error = PReadToEnd(fd, size, limit, n, [&out](uint64_t capacity) -> void* {
        return out.GrowToSize(capacity + 1) ? out.GetBuffer() : nullptr;
    });
    close(fd);
    if (error != PReadFileError::None)
        return false;
    char* buffer = out.GetBuffer();
    for (uint64_t i = 0; i < n; ++i)
        if (buffer[i] == 0)
            buffer[i] = '?';
    out.SetLength(n);
    return true;
}

// One name of an extracted file that has several hard links. Device and inode together identify
// the file; links is how many names the file system counts for it.
struct L7ZipLinkedFile {
    dev_t device;
    ino_t inode;
    nlink_t links;
};

// Sorts by device and then inode, so names of the same file end up next to each other and compare
// as 0. The link count plays no part.
int L7ZipCompareLinkedFiles(const void* a, const void* b)
{
    const L7ZipLinkedFile& x = *static_cast<const L7ZipLinkedFile*>(a);
    const L7ZipLinkedFile& y = *static_cast<const L7ZipLinkedFile*>(b);
    if (x.device != y.device)
        return x.device < y.device ? -1 : 1;
    if (x.inode != y.inode)
        return x.inode < y.inode ? -1 : 1;
    return 0;
}

// O_NOFOLLOW makes the open fail if the last component is a link. On success closedir also closes
// the descriptor; it is closed here only when fdopendir did not take it over.
DIR* L7ZipOpenFolder(const char* path)
{
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* dir = fdopendir(fd);
    if (!dir)
        close(fd);
    return dir;
}

bool L7ZipIsDotName(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The state shared by all levels of one walk: the running byte count, the files with several
// names, and the reason for a refusal. The walk ends at the first problem, so one text is enough.
struct L7ZipTreeCheck {
    LStringLongTemplate<char> root; // canonical
    LVector<L7ZipLinkedFile> linked;
    LStringLongTemplate<char> problem;
    // The bytes of the files found, against the cap: the sizes the
    // listing stated may lie.
    uint64_t bytes = 0;
    uint64_t maxBytes = UINT64_MAX;
};

bool L7ZipIsInside(const char* resolved, const LStringLongTemplate<char>& root)
{
    // The character after the prefix matters: with the root "/t/w", the path "/t/w/a" is inside
    // but "/t/w2" is not.
    const uint64_t n = root.GetLength();
    return std::strncmp(resolved, root.GetString(), n) == 0 &&
           (resolved[n] == 0 || resolved[n] == '/');
}

// A link's text may not climb above the folder (it is moved later), and
// what it reaches now must lie inside; the folder's name is random, so no
// way out can lead back in. A dangling link cannot be judged and fails.
// Kept out of the recursive walk, whose frames must stay small.
__attribute__((noinline)) bool L7ZipCheckLink(const L7ZipTreeCheck& check,
                                              const LStringLongTemplate<char>& path)
{
    char target[PATH_MAX];
    const ssize_t n = readlink(path.GetString(), target, sizeof(target) - 1);
    if (n <= 0)
        return false;
    // readlink does not end the text with a zero; the buffer kept one byte back for it.
    target[n] = 0;
    // The walk starts at the root and adds "/" and a name at each level, so skipping the root and
    // one slash leaves the path relative to the folder, which is what the depth count needs.
    const char* relative = path.GetString() + check.root.GetLength() + 1;
    char resolved[PATH_MAX];
    return L7ZipLinkTargetStaysInside(relative, target) && realpath(path.GetString(), resolved) &&
           L7ZipIsInside(resolved, check.root);
}

// Walks what was extracted, never following a link.
bool L7ZipCheckTreeFolder(L7ZipTreeCheck& check, const LStringLongTemplate<char>& folder,
                          unsigned depth)
{
    // The starting folder has depth 0, so 1024 levels below it are walked and the next one is
    // refused. Each level keeps its folder open while the ones below it are read.
    if (depth > kL7ZipDepthLimit) {
        check.problem = "folders nested too deeply";
        return false;
    }
    DIR* dir = L7ZipOpenFolder(folder.GetString());
    if (!dir) {
        check.problem = "an extracted folder cannot be read";
        return false;
    }
    bool ok = true;
    while (ok) {
        // readdir returns null both at the end and on an error, and errno tells them apart only if
        // it was cleared before the call.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0) {
                check.problem = "an extracted folder cannot be read";
                ok = false;
            }
            break;
        }
        if (L7ZipIsDotName(entry->d_name))
            continue;
        LStringLongTemplate<char> path(folder);
        path.Append('/');
        path.Append(entry->d_name);
        // lstat describes the entry itself, so a link shows up as a link and is not taken for the
        // file or folder behind it.
        struct stat st;
        if (lstat(path.GetString(), &st) != 0) {
            check.problem = "an extracted entry cannot be examined";
            ok = false;
        } else if (S_ISLNK(st.st_mode)) {
            if (!L7ZipCheckLink(check, path)) {
                check.problem.sprintf("a link that points outside the folder or to nothing (%s)",
                                      entry->d_name);
                ok = false;
            }
        } else if (S_ISDIR(st.st_mode)) {
            ok = L7ZipCheckTreeFolder(check, path, depth + 1);
        } else if (S_ISREG(st.st_mode)) {
            const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
            // A file with several names is counted once for each name, so the sum can exceed the
            // disk space used but does not fall below the file sizes found.
            check.bytes = size > UINT64_MAX - check.bytes ? UINT64_MAX : check.bytes + size;
            if (check.bytes > check.maxBytes) {
                check.problem.sprintf("more than %llu bytes once unpacked",
                                      static_cast<unsigned long long>(check.maxBytes));
                // The set-user-ID and set-group-ID bits are dropped and the ordinary permissions
                // stay: 04755 becomes 0755.
                ok = false;
            } else if (st.st_mode & (S_ISUID | S_ISGID))
                chmod(path.GetString(), st.st_mode & 0777);
            // More than one name means that another may lie outside the folder. That can be
            // decided only after the whole walk, so the file is noted here and counted in
            // L7ZipCheckTree.
            if (st.st_nlink > 1) {
                const L7ZipLinkedFile file{st.st_dev, st.st_ino, st.st_nlink};
                if (!check.linked.Add(file)) {
                    check.problem = "out of memory";
                    ok = false;
                }
            }
        } else {
            // What is left are FIFOs, sockets and devices, which an archive has no need to place
            // in the target.
            check.problem.sprintf("a special file (%s)", entry->d_name);
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

// Everything extracted stays inside: links resolve inside, and every hard
// link of a file is among the extracted ones.
bool L7ZipCheckTree(const char* folder, LStringLongTemplate<char>& problem, uint64_t maxBytes)
{
    L7ZipTreeCheck check;
    check.maxBytes = maxBytes;
    char resolved[PATH_MAX];
    // L7ZipCheckLink compares resolved paths with the root by prefix, so the root must be resolved
    // as well; otherwise a link in the target's own path would make every inner link look foreign.
    if (!realpath(folder, resolved)) {
        problem = "the extraction folder is gone";
        return false;
    }
    check.root = resolved;
    LStringLongTemplate<char> start(resolved);
    if (!L7ZipCheckTreeFolder(check, start, 0)) {
        problem = check.problem;
        return false;
    }
    const uint64_t count = check.linked.GetCount();
    if (count > 1)
        qsort(check.linked.GetItems(), count, sizeof(L7ZipLinkedFile), &L7ZipCompareLinkedFiles);
    // Takes one run of equal files at a time. If the file system counts 3 names for a file and the
    // walk met 2, then j - i is 2, less than 3, and the archive is refused because the third name
    // lies elsewhere.
    for (uint64_t i = 0; i < count;) {
        uint64_t j = i + 1;
        while (j < count && L7ZipCompareLinkedFiles(&check.linked[i], &check.linked[j]) == 0)
            ++j;
        if (j - i < check.linked[i].links) {
            problem = "a hard link to a file outside";
            return false;
        }
        i = j;
    }
    return true;
}

// Moves the entries of from into to, replacing what is in the way; folders
// present on both sides are merged. Never follows a link on either side.
bool L7ZipMoveTree(const LStringLongTemplate<char>& from, const LStringLongTemplate<char>& to,
                   const LStringLongTemplate<char>& work, const LStringLongTemplate<char>& listing,
                   unsigned depth)
{
    if (depth > kL7ZipDepthLimit)
        return false;
    DIR* dir = L7ZipOpenFolder(from.GetString());
    if (!dir)
        return false;
    bool ok = true;
    while (ok) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (L7ZipIsDotName(entry->d_name))
            continue;
        LStringLongTemplate<char> source(from);
        source.Append('/');
        source.Append(entry->d_name);
        LStringLongTemplate<char> target(to);
        target.Append('/');
        target.Append(entry->d_name);
        // The work folder and the listing lie in the target too. An archive entry with one of
        // those names is skipped, as replacing the work folder would delete the files still
        // waiting to be moved.
        if (target == work || target == listing)
            continue;
        struct stat s;
        struct stat t;
        if (lstat(source.GetString(), &s) != 0) {
            ok = false;
        } else if (lstat(target.GetString(), &t) != 0) {
            // With nothing in the way, one rename moves a whole subtree. An error other than
            // ENOENT means that the target could not be examined, and the move stops.
            ok = errno == ENOENT && rename(source.GetString(), target.GetString()) == 0;
        } else if (S_ISDIR(s.st_mode) && S_ISDIR(t.st_mode)) {
            ok = L7ZipMoveTree(source, target, work, listing, depth + 1);
        } else {
            // Reached unless both sides are folders. A link in the target is removed itself and
            // not what it points to, even when the source is a folder. A failure here leaves the
            // entries moved so far in place.
            const bool removed = S_ISDIR(t.st_mode) ? LFile::DeleteFolderTreeAlways(target.GetString())
                                                    : unlink(target.GetString()) == 0;
            ok = removed && rename(source.GetString(), target.GetString()) == 0;
        }
    }
    closedir(dir);
    return ok;
}

// Lists, extracts into the private work folder, checks and moves.
LProcessResult L7ZipExtractThroughWorkFolder(LProcessInterface& process, const char* archive,
                                            const LStringLongTemplate<char>& work,
                                            const LStringLongTemplate<char>& listing,
                                            const LStringLongTemplate<char>& target, uint64_t maxBytes)
{

    int exitCode = -1;
    LStringListTemplate<char> list;
    // The -slt switch makes 7z print one "Name = value" line for each property, the form that
    // L7ZipParseListing reads. Everything after "--" is a file name, not a switch.
    list.Add("l");
    list.Add("-slt");
    list.Add("--");
    list.Add(archive);
    // 7z expects the folder directly after -o, without a space. The -aoa and -y switches used
    // below overwrite without asking and answer yes to questions, as nobody is there to reply.
    LStringLongTemplate<char> output("-o");
    output.Append(work);
    LStringListTemplate<char> extract;
    extract.Add("x");
    extract.Add("-aoa");
    extract.Add("-y");
    extract.Add(output.GetString());
    extract.Add("--");
    extract.Add(archive);
    // The counts stand in for testing every Add: one that failed leaves its list short.
    if (extract.GetCount() != 6 || list.GetCount() != 4) {
        process.SetError("Out of memory.");
        return LProcessResultFailed;
    }
    LProcessResult result = L7ZipExecuteCommand(process, list, listing.GetString(), &exitCode);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> text;
    LStringLongTemplate<char> problem;
    // Any exit code but 0 refuses the archive, so even a listing that 7z finished with a warning
    // is not relied on.
    if (exitCode != 0 || !L7ZipReadFile(listing.GetString(), text, kL7ZipListingLimit)) {
        process.SetErrorF("The archive %s cannot be read (7z exit code %d).", archive, exitCode);
        return LProcessResultFailed;
    }
    // The read leaves a buffer even for an empty listing.
    if (!L7ZipCheckListing(text.GetBuffer(), problem, maxBytes)) {
        process.SetErrorF("The archive %s was refused: it holds %s.", archive, problem.GetString());
        return LProcessResultFailed;
    }

    // The output of the extraction replaces the listing in the same file, which was read into text
    // before.
    result = L7ZipExecuteCommand(process, extract, listing.GetString(), &exitCode);
    if (result != LProcessResultDone)
        return result;
    if (exitCode != 0) {
        process.SetErrorF("The archive %s could not be extracted (7z exit code %d).", archive,
                          exitCode);
        return LProcessResultFailed;
    }
    // The listing is only what the archive claims, so the files on disk are checked again. Up to
    // here the archive's files are in the work folder alone, and a refusal leaves the target's own
    // files as they were.
    if (!L7ZipCheckTree(work.GetString(), problem, maxBytes)) {
        process.SetErrorF("The archive %s was refused: it holds %s.", archive, problem.GetString());
        return LProcessResultFailed;
    }
    if (!L7ZipMoveTree(work, target, work, listing, 0)) {
        process.SetErrorF("The files of the archive %s could not be moved into place.", archive);
        return LProcessResultFailed;
    }
    return LProcessResultDone;
}

} // namespace

bool L7ZipCheckListingText(char* listing, LStringLongTemplate<char>& problem)
{
    // The text is modified while it is parsed. A null listing counts as empty; it has no entries
    // and passes, and the parser writes nothing into the literal because its loop ends at once.
    problem.Empty();
    return L7ZipCheckListing(listing ? listing : const_cast<char*>(""), problem, kL7ZipMaxExtractedBytes);
}

bool L7ZipCheckListingFile(const char* path, LStringLongTemplate<char>& problem)
{
    problem.Empty();
    LStringLongTemplate<char> text;
    if (!path || !L7ZipReadFile(path, text, kL7ZipListingLimit)) {
        problem = "an unreadable listing";
        return false;
    }
    return L7ZipCheckListing(text.GetBuffer(), problem, kL7ZipMaxExtractedBytes);
}

LProcessResult L7ZipExecuteCommand(LProcessInterface& process,
                                   const LStringListTemplate<char>& arguments,
                                   const char* outputFile, int* exitCode)
{
    if (exitCode)
        *exitCode = -1;
    char tool[260];
    // The lookup fails when 7z is in neither of the searched places; a stop request pending at
    // that moment is reported in preference to the failure.
    if (!LComponentGetPath("7z", tool))
        return process.IsToStop() ? LProcessResultStopped : LProcessResultFailed;
    LStringListTemplate<char> list;
    const uint64_t count = arguments.GetCount();
    const char* command = count ? arguments[0] : "";
    // For every command but "a" and "d", -p goes directly behind the command: "l -slt -- x"
    // becomes "l -p -slt -- x". It has to come before "--", after which it would be read as a file
    // name.
    const bool asksNoPassword = std::strcmp(command, "a") == 0 || std::strcmp(command, "d") == 0;
    bool ready = true;
    for (uint64_t i = 0; ready && i < count; ++i) {
        ready = list.Add(arguments[i]) != nullptr;
        if (ready && i == 0 && !asksNoPassword)
            ready = list.Add("-p") != nullptr;
    }
    if (ready && count == 0)
        ready = list.Add("-p") != nullptr;
    if (!ready)
        return LProcessResultFailed;
    // Without an output file the tool's standard output is discarded.
    const bool toFile = outputFile && *outputFile;
    int code = -1;
    const LProcessResult result = ProcessRunCommandLineProcessWithExitCode(
        process, tool, list, toFile ? LProgramOutputFile : LProgramOutputNull, outputFile,
        kL7ZipTimeLimitMs, code);
    if (exitCode)
        *exitCode = code;
    return result;
}

// Extracts an archive into a folder, creating the folder if needed. The work folder and the
// listing file are made first and removed whatever the result, so after a refusal the target holds
// nothing new from the archive. The reason for a failure goes to SetError, except where the tool
// could not be run or was stopped.
LProcessResult L7ZipExtract(LProcessInterface& process, const char* archive, const char* folder,
                            uint64_t maxBytes)
{
    if (!archive || !*archive || !folder || !*folder) {
        process.SetError("No archive or folder was given.");
        return LProcessResultFailed;
    }
    // An absolute path cannot be taken for a switch or a list file, and 7z
    // would expand wildcards in the name to other archives.
    char absolute[PATH_MAX];
    struct stat st;
    if (std::strpbrk(archive, "*?") || !realpath(archive, absolute) || stat(absolute, &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        process.SetErrorF("The archive %s cannot be read.", archive);
        return LProcessResultFailed;
    }
    if (!LFile::CreateFolderTree(folder, 0700)) {
        process.SetErrorF("The folder %s cannot be created.", folder);
        return LProcessResultFailed;
    }
    // Inside the target, so that the final moves are renames on one volume;
    // mkdtemp gives 0700 and mkostemp 0600.
    LStringLongTemplate<char> target(folder);
    LStringLongTemplate<char> work(folder);
    work.Append("/.7z-XXXXXX");
    LStringLongTemplate<char> listing(folder);
    listing.Append("/.7z-list-XXXXXX");
    // mkdtemp and mkostemp replace the XXXXXX in place, so from here on the two strings hold the
    // real names that are passed on and deleted at the end.
    if (!work.GetBuffer() || !listing.GetBuffer() || !mkdtemp(work.GetBuffer())) {
        process.SetErrorF("The folder %s cannot be written to.", folder);
        return LProcessResultFailed;
    }
    const int listingFd = mkostemp(listing.GetBuffer(), O_CLOEXEC);
    if (listingFd < 0) {
        LFile::DeleteFolderTreeAlways(work.GetString());
        process.SetErrorF("The folder %s cannot be written to.", folder);
        return LProcessResultFailed;
    }
    // Only the name is needed: the program runner opens the file again by its path and truncates
    // it for each run.
    close(listingFd);
    const LProcessResult result =
        L7ZipExtractThroughWorkFolder(process, absolute, work, listing, target, maxBytes);
    unlink(listing.GetString());
    LFile::DeleteFolderTreeAlways(work.GetString());
    return result;
}

// --- The command line ---

bool LCommandLineArgumentStringExpander::NextArgument()
{
    m_argument.Empty();
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and being
    // skipped like blanks.
    while (*m_cursor && static_cast<unsigned char>(*m_cursor) < '!')
        ++m_cursor;
    bool quoted = false;
    while (*m_cursor) {
        const char c = *m_cursor;
        if (c == ' ' && !quoted)
            break;
        if (c == '\\' && m_cursor[1] == ' ') {
            m_argument.Append(' ');
            m_cursor += 2;
            continue;
        }
        ++m_cursor;
        if (c == '"') {
            if (quoted)
                break;
            quoted = true;
            continue;
        }
        m_argument.Append(c);
    }
    return !m_argument.IsEmpty();
}

namespace {

// Stands in while no arguments are kept, so gargv is never null and gargv[0] can be read even with
// gargc 0.
char* gLProgramNoArguments[1] = {nullptr};

} // namespace

int gargc = 0;
char** gargv = gLProgramNoArguments;

void LUnixAppCopyCommandLineArguments(int argc, char** argv)
{
    // A second call frees the array of the first, but the static placeholder must not be deleted.
    if (gargv != gLProgramNoArguments)
        delete[] gargv;
    gargv = gLProgramNoArguments;
    gargc = 0;
    if (argc <= 0 || !argv)
        return;
    // Only the array of pointers is new; the strings stay where argv has them and must outlive
    // gargv. The extra element holds the final null.
    char** kept = new (std::nothrow) char*[static_cast<uint64_t>(argc) + 1];
    if (!kept)
        return;
    int n = 0;
    for (int i = 0; i < argc && argv[i]; ++i) {
        // Dropped in position 1 alone: "app -psn_0_1 x" is kept as "app x" with gargc 2, while the
        // same text further back stays.
        if (i == 1 && std::strncmp(argv[i], "-psn", 4) == 0)
            continue;
        kept[n++] = argv[i];
    }
    kept[n] = nullptr;
    gargv = kept;
    gargc = n;
}

bool LIsUserRoot()
{
    // Tests the real user id, so a program that gained root through its set-user-ID bit still
    // answers false.
    return getuid() == 0;
}

// --- Desktop hand-overs ---

namespace {

bool LProgramOpenLocalFile(const char* path)
{
    PRef<PURL> url = PURLCreateWithFileSystemPath(path);
    return url && PDesktopOpen(PURLGetPath(url.Get()));
}

// The length of a scheme at the start of the text, followed by ':'; 0 when
// there is none.
uint64_t LProgramSchemeLength(const char* text)
{
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!alpha(text[0]))
        return 0;
    // For example, "mailto:x" gives 6 and "host:8080" gives 4, while "example.com/a:b" gives 0
    // because the slash stops the scan before the colon.
    uint64_t i = 1;
    while (alpha(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '+' ||
           text[i] == '-' || text[i] == '.')
        ++i;
    return text[i] == ':' ? i : 0;
}

// "host:8080", "host:8080/page": a port, not a scheme.
bool LProgramIsPortAfterColon(const char* text)
{
    uint64_t digits = 0;
    while (text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    const char end = text[digits];
    // "8080/page" passes; "80a" fails on what follows the digits and "123456" on their number. The
    // value itself is not checked against the port range.
    return digits > 0 && digits <= 5 && (end == 0 || end == '/' || end == '?' || end == '#');
}

bool LProgramHasFileEntry(const char* folder)
{
    DIR* dir = opendir(folder);
    if (!dir)
        return false;
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (L7ZipIsDotName(entry->d_name))
            continue;
        struct stat st;
        // Folders and links do not count, so a folder holding nothing else gives false, as does
        // one that cannot be read. The lookup goes through the open folder, so no path has to be
        // put together.
        found = fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
    }
    closedir(dir);
    return found;
}

} // namespace

bool LRevealInFinder(const char* path)
{
    if (!path || !*path)
        return false;
    char resolved[PATH_MAX];
    struct stat st;
    // Links are resolved first, so for a link the folder of the file it leads to is shown.
    if (!realpath(path, resolved) || stat(resolved, &st) != 0)
        return false;
    // The opener cannot select an item: showing the folder that holds it
    // comes closest.
    if (S_ISDIR(st.st_mode) && LProgramHasFileEntry(resolved) && PDesktopOpen(resolved))
        return true;
    // Reached for files, for folders without a file entry, and when opening the folder itself
    // failed: the parent is shown instead.
    char* slash = std::strrchr(resolved, '/');
    if (!slash)
        return false;
    // Directly below the root the slash is the whole parent path and must stay: "/a.txt" gives
    // "/", while "/b/a.txt" gives "/b".
    if (slash == resolved)
        slash[1] = 0;
    else
        *slash = 0;
    return PDesktopOpen(resolved);
}

bool LOpenFolder(const char* path)
{
    return LRevealInFinder(path);
}

bool LOpenWebPage(const char* address)
{
    if (!address || !*address || std::strlen(address) > 8192)
        return false;
    if (std::strncmp(address, "file://", 7) == 0) {
        const char* rest = address + 7;
        if (std::strncmp(rest, "localhost/", 10) == 0)
            rest += 9;
        return rest[0] == '/' && LProgramOpenLocalFile(rest);
    }
    if (address[0] == '/')
        return LProgramOpenLocalFile(address);
    LStringLongTemplate<char> text;
    const uint64_t scheme = LProgramSchemeLength(address);
    if (scheme && ((scheme == 4 && strncasecmp(address, "http", 4) == 0) ||
                   (scheme == 5 && strncasecmp(address, "https", 5) == 0))) {
        text = address;
    } else if (scheme == 0 || LProgramIsPortAfterColon(address + scheme + 1)) {
        text = "https://";
        text.Append(address);
    } else {
        return false;
    }
    PRef<PWebURL> url = LCreateNSURL(text.GetString());
    // Tested again on the parsed address, as only there is it certain which host and scheme the
    // desktop will be given.
    if (!url || !*url->GetHost() ||
        (std::strcmp(url->GetScheme(), "http") != 0 && std::strcmp(url->GetScheme(), "https") != 0))
        return false;
    return PDesktopOpen(url->GetString());
}

PRef<PWebURL> LCreateNSURL(const char* text)
{
    if (!text)
        return PRef<PWebURL>();
    // The text is first tried unchanged; escaping is the second attempt, for addresses typed with
    // spaces or accents.
    PRef<PWebURL> url = PWebURLCreateWithString(text);
    if (url)
        return url;
    static const char kHex[] = "0123456789ABCDEF";
    LStringLongTemplate<char> escaped;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        // The percent sign is among the characters kept, so an escape already present is not
        // escaped twice. A space becomes %20, and é, which is C3 A9 in UTF-8, becomes %C3%A9. The
        // loop ends at the zero byte, which strchr would otherwise find at the end of its list.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::strchr("-._~!*'\"();:@&=+$,/?%#[]", c)) {
            escaped.Append(static_cast<char>(c));
        } else {
            escaped.Append('%');
            escaped.Append(kHex[c >> 4]);
            escaped.Append(kHex[c & 15]);
        }
    }
    return PWebURLCreateWithString(escaped.GetString());
}

// --- Components ---

namespace {

bool LProgramIsExecutableFile(const char* path)
{
    struct stat st;
    // Folders usually carry execute permission too, so the file type is tested as well. Links are
    // followed.
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

bool LProgramCopyPath(char* out, const LStringLongTemplate<char>& path)
{
    // Callers provide 260 bytes: at most 259 characters and the zero. A longer path is refused,
    // not cut, since a cut path would name another file.
    if (path.GetLength() > 259)
        return false;
    std::memcpy(out, path.GetString(), path.GetLength() + 1);
    return true;
}

} // namespace

// Finds a program by its bare name, first in the folders of PATH and then in the user's Components
// folder. The path buffer must hold 260 bytes and is an empty text on failure.
bool LComponentGetPath(const char* name, char* path)
{
    if (!path)
        return false;
    path[0] = 0;
    // Without slashes and dot names, the name can only mean an entry directly in the folder it is
    // joined to.
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0 || std::strlen(name) > 255)
        return false;
    // The standard folders are used only when PATH is not set at all; a PATH set to an empty text
    // skips the loop.
    const char* search = getenv("PATH");
    if (!search)
        search = "/usr/local/bin:/usr/bin:/bin";
    for (const char* p = search; *p;) {
        const char* end = std::strchr(p, ':');
        const uint64_t n = end ? static_cast<uint64_t>(end - p) : std::strlen(p);
        // Relative entries (".", "") would make the answer depend on the
        // current folder.
        if (n > 0 && p[0] == '/') {
            LStringLongTemplate<char> candidate(p, 0, n);
            candidate.Append('/');
            candidate.Append(name);
            if (LProgramIsExecutableFile(candidate.GetString()) && LProgramCopyPath(path, candidate))
                return true;
        }
        // Moves to the colon or the end, then past one colon. A match whose full path is too long
        // does not end the search; the next folder is tried.
        p += n;
        if (*p == ':')
            ++p;
    }
    char folder[260];
    char candidate[260];
    if (LFile::GetUserDataFolderAppSubFolder("Components", folder) &&
        LFile::_MakeFilePath(candidate, folder, name, "") && LProgramIsExecutableFile(candidate)) {
        std::memcpy(path, candidate, sizeof(candidate));
        return true;
    }
    path[0] = 0;
    return false;
}
