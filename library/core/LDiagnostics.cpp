/*
 * Keeps a table of named threads, writes a crash report when a fatal signal arrives, marks a
 * running instance with a locked run file, and finds the newest crash report of this program. The
 * signal handler works from facts gathered at installation and from the thread table, which it
 * reads through atomics without a lock. The reports it writes carry the labels that the search at
 * the end reads back, so writer and reader must change together. The run file holds a start time;
 * a later start that finds it unlocked judges whether that time fits the clock.
 */
#include "library/core/LDiagnostics.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LBugReport.h"
#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LFormat.h"
#include "library/core/LString.h"
#include "library/core/LSettings.h"
#include "library/core/LStartup.h"
#include "platform/core/PClock.h"
#include "platform/files/PReadFile.h"

LDebugThreadData gDebugThreadData[kLDebugThreadDataCapacity];
std::atomic<uint32_t> gnDebugThreads{0};

namespace {

// Needs no lock, so the crash handler can use it. out holds 8 bytes.
bool LDiagnosticsFindThreadName(uint32_t threadNumber, char* out)
{
    // The output is emptied before anything else, so callers may test its first byte instead of
    // the return value.
    out[0] = 0;
    if (threadNumber == kLDebugThreadFree || threadNumber == kLDebugThreadFilling)
        return false;
    // Pairs with the release store of the count in LDebugThreadDataStartThreadNumbered: a slot
    // that is counted here has already been marked as filling.
    uint32_t count = gnDebugThreads.load(std::memory_order_acquire);
    if (count > kLDebugThreadDataCapacity)
        count = kLDebugThreadDataCapacity;
    for (uint32_t i = 0; i < count; ++i) {
        const LDebugThreadData& record = gDebugThreadData[i];
        // The number is stored last, with release order, when a record is filled. Seeing it here
        // with acquire order means the name written before it is visible too.
        if (record.threadNumber.load(std::memory_order_acquire) != threadNumber)
            continue;
        uint32_t n = 0;
        while (n < 7 && record.name[n]) {
            out[n] = record.name[n];
            ++n;
        }
        out[n] = 0;
        return true;
    }
    return false;
}

// Writes everything, resuming after interruptions; async-signal-safe.
bool LDiagnosticsWriteAll(int fd, const void* data, uint64_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes also counts as failure; treating it as progress would loop
        // forever.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

// Text building for the crash handler, which may not allocate or use the
// formatter; what does not fit is dropped.
class LDiagnosticsReportWriter {
public:
    // The limit counts text bytes without the terminator, so the buffer must hold limit + 1 bytes.
    // Callers pass the buffer size less one.
    LDiagnosticsReportWriter(char* buffer, uint64_t limit) : m_buffer(buffer), m_limit(limit) {}

    void Char(char c)
    {
        if (m_length < m_limit)
            m_buffer[m_length++] = c;
    }
    void Text(const char* text)
    {
        for (; text && *text; ++text)
            Char(*text);
    }
    // Digits are produced from the last to the first and then written backwards. Twenty places
    // hold the largest 64-bit value. With minDigits 2 the value 7 gives "07", while 123 stays
    // "123"; zero gives one digit because the loop runs at least once.
    void Unsigned(uint64_t value, int minDigits = 1)
    {
        char digits[20];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int i = n; i < minDigits; ++i)
            Char('0');
        while (n > 0)
            Char(digits[--n]);
    }
    void Signed(int64_t value)
    {
        if (value < 0) {
            Char('-');
            // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
            // value does not fit a signed one.
            Unsigned(0 - static_cast<uint64_t>(value));
            return;
        }
        Unsigned(static_cast<uint64_t>(value));
    }
    // Writes a fixed sixteen digits with leading zeros, from the highest four bits down.
    void Hex(uint64_t value)
    {
        Text("0x");
        for (int shift = 60; shift >= 0; shift -= 4)
            Char("0123456789abcdef"[(value >> shift) & 0xF]);
    }
    uint64_t GetLength() const { return m_length; }
    bool IsComplete() const { return m_length < m_limit; }
    // Terminates the text without counting the terminator. At a full buffer the zero goes to index
    // limit, the extra byte the constructor asks for.
    void Finish() { m_buffer[m_length < m_limit ? m_length : m_limit] = 0; }

private:
    char* m_buffer;
    uint64_t m_limit;
    uint64_t m_length = 0;
};

// The position of a signal here is also its index in m_previous, so installing, rolling back and
// restoring must all walk this array in the same order.
const int kLDiagnosticsSignals[LExceptionHandlerInstaller::kSignalCount] = {SIGSEGV, SIGBUS, SIGILL,
                                                                             SIGFPE};

const char* LDiagnosticsSignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    default:
        return "signal";
    }
}

// The installer whose facts the handler uses.
std::atomic<LExceptionHandlerInstaller*> gLDiagnosticsActiveInstaller{nullptr};

// A calendar time from seconds since 1970, by arithmetic alone (localtime
// is not safe in a signal handler).
struct LDiagnosticsCivilTime {
    int64_t year;
    unsigned month, day, hour, minute, second;
};

LDiagnosticsCivilTime LDiagnosticsCivilFromSeconds(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division rounds toward zero, so times before 1970 need a correction to a non-negative time
    // of day. For -1 second, days 0 and rest -1 become day -1 and rest 86399, which is 23:59:59 on
    // the day before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days to year, month, day in the proleptic Gregorian calendar, with
    // eras of 400 years starting on 1 March.
    const int64_t z = days + 719468;
    // Rounds the era down for negative days as well: z = -1 gives (-1 - 146096) / 146097 = -1,
    // which keeps dayOfEra between 0 and 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Takes the leap days out before dividing by 365. For second 0, z is 719468, era 4 and
    // dayOfEra 135080; (135080 - 92 + 3 - 0) / 365 gives yearOfEra 369, and dayOfYear becomes 306
    // counted from 1 March.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March, so the leap day falls at the end of the year. Continuing the
    // example, (5 * 306 + 2) / 153 = 10, the day is 306 - 306 + 1 = 1 and the month 10 - 9 = 1.
    // January and February belong to the next calendar year, hence 369 + 1600 + 1 = 1970.
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    LDiagnosticsCivilTime t;
    t.day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    t.month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>(rest / 60 % 60);
    t.second = static_cast<unsigned>(rest % 60);
    return t;
}

// YYYY-MM-DD, then between, then hh mm ss with the time separator between
// them when it is not zero.
void LDiagnosticsWriteCivilTime(LDiagnosticsReportWriter& w, const LDiagnosticsCivilTime& t,
                                char between, char timeSeparator)
{
    w.Unsigned(static_cast<uint64_t>(t.year < 0 ? 0 : t.year), 4);
    w.Char('-');
    w.Unsigned(t.month, 2);
    w.Char('-');
    w.Unsigned(t.day, 2);
    w.Char(between);
    w.Unsigned(t.hour, 2);
    if (timeSeparator)
        w.Char(timeSeparator);
    w.Unsigned(t.minute, 2);
    if (timeSeparator)
        w.Char(timeSeparator);
    w.Unsigned(t.second, 2);
}

} // namespace

// Reduces a user name to ASCII letters, digits, dot, underscore and hyphen, at most 259 of them,
// so that it can be part of a file name: "a b/c" becomes "abc". When nothing is left, or the
// result is "." or "..", the numeric user id takes its place. A null source takes the same way.
// The output needs 260 bytes.
void LHangDetectorRunFileUserName(const char* source, char* out)
{
    uint64_t n = 0;
    for (const char* p = source; p && *p && n < 259; ++p) {
        const char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '_' || c == '-')
            out[n++] = c;
    }
    out[n] = 0;
    if (n == 0 || std::strcmp(out, ".") == 0 || std::strcmp(out, "..") == 0) {
        LFixedLengthStringWriterTemplate<char> writer(out, 259);
        tplprintf(writer, "%u", static_cast<unsigned>(getuid()));
        writer.Finish();
    }
}

bool LHangDetectorRunFileFolder(char* out)
{
    // The runtime folder is the user's alone (the session manager makes it
    // 0700); one that is not, or none, gives the private cache folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    // The length is tested before the copy, which bounds what is written to the output at 200
    // bytes with the terminator. The path must be absolute, as a relative one would depend on the
    // working directory.
    if (runtime && runtime[0] == '/' && std::strlen(runtime) < 200 && stat(runtime, &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0) {
        std::memcpy(out, runtime, std::strlen(runtime) + 1);
        return true;
    }
    return LFile::GetTempFolder(out);
}

namespace {

// The real user's name, never the environment's.
void LDiagnosticsRunFileUserName(char* out)
{
    // The password entry can be missing; the null passed on then selects the numeric user id.
    const passwd* entry = getpwuid(getuid());
    LHangDetectorRunFileUserName(entry ? entry->pw_name : nullptr, out);
}

// Two 8-byte fields in the machine's own byte order, seconds first, 16 bytes in all.
// LDiagnosticsDecodeRecord must mirror this layout.
void LDiagnosticsEncodeRecord(const LHangDetectorRecord& record, unsigned char* bytes)
{
    std::memcpy(bytes, &record.seconds, 8);
    std::memcpy(bytes + 8, &record.milliseconds, 8);
}

LHangDetectorRecord LDiagnosticsDecodeRecord(const unsigned char* bytes)
{
    LHangDetectorRecord record;
    std::memcpy(&record.seconds, bytes, 8);
    std::memcpy(&record.milliseconds, bytes + 8, 8);
    return record;
}

} // namespace

// --- Debug-thread table ---

uint32_t LDebugThreadDataGetThreadNumber()
{
    return static_cast<uint32_t>(gettid());
}

void LDebugThreadDataStartThread(const char* name)
{
    LDebugThreadDataStartThreadNumbered(name, LDebugThreadDataGetThreadNumber());
}

// Claims a slot under the lock, fills it outside, and publishes it by storing the thread number
// last. Returns the slot's index, or -1 when the number is one of the two reserved marks or the
// table is full. Freed slots are reused before the table grows.
int LDebugThreadDataStartThreadNumbered(const char* name, uint32_t threadNumber)
{
    if (threadNumber == kLDebugThreadFree || threadNumber == kLDebugThreadFilling)
        return -1;
    uint32_t index = kLDebugThreadDataCapacity;
    {
        LLockObjectLocker locker(loDebugThreads);
        const uint32_t count = gnDebugThreads.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < count && i < kLDebugThreadDataCapacity; ++i)
            if (gDebugThreadData[i].threadNumber.load(std::memory_order_relaxed) == kLDebugThreadFree) {
                index = i;
                break;
            }
        if (index == kLDebugThreadDataCapacity) {
            if (count >= kLDebugThreadDataCapacity)
                return -1;
            index = count;
            // Marked before it is counted: a reader never sees a stale number.
            gDebugThreadData[index].threadNumber.store(kLDebugThreadFilling, std::memory_order_release);
            gnDebugThreads.store(count + 1, std::memory_order_release);
        }
        // For a reused slot this is the claim itself: once it is marked, no other starting thread
        // takes it, so the name can be written after the lock is released.
        gDebugThreadData[index].threadNumber.store(kLDebugThreadFilling, std::memory_order_release);
    }
    LDebugThreadData& record = gDebugThreadData[index];
    char text[8] = {};
    if (name && *name) {
        // At most four bytes are kept, cut at a character boundary: "Render" becomes "Rend", and a
        // two-byte character starting at the fourth byte is dropped whole.
        utf8strlcpy(text, name, 5);
    } else {
        LFixedLengthStringWriterTemplate<char> writer(text, 7);
        // A thread without a name is shown by the last four digits of its number, zero-filled:
        // 20007 gives "0007".
        tplprintf(writer, "%.4d", static_cast<int>(threadNumber % 10000));
        writer.Finish();
    }
    std::memcpy(record.name, text, sizeof(record.name));
    record.status = 0;
    // This store must stay after the name and status are written, since readers take a matching
    // number as proof that the record is complete.
    record.threadNumber.store(threadNumber, std::memory_order_release);
    return static_cast<int>(index);
}

void LDebugThreadDataEndThread()
{
    const uint32_t self = LDebugThreadDataGetThreadNumber();
    LLockObjectLocker locker(loDebugThreads);
    const uint32_t count = gnDebugThreads.load(std::memory_order_relaxed);
    // Goes on after a match, so a thread that registered more than once loses all its records. The
    // count is not lowered; the slots become free for later threads.
    for (uint32_t i = 0; i < count && i < kLDebugThreadDataCapacity; ++i)
        if (gDebugThreadData[i].threadNumber.load(std::memory_order_relaxed) == self)
            gDebugThreadData[i].threadNumber.store(kLDebugThreadFree, std::memory_order_release);
}

bool LDebugThreadDataGetName(uint32_t threadNumber, char* out)
{
    // While the lock is held, a matched record cannot be freed and claimed again in the middle of
    // the copy. The crash handler goes without the lock because the interrupted thread might be
    // holding it.
    LLockObjectLocker locker(loDebugThreads);
    return LDiagnosticsFindThreadName(threadNumber, out);
}

// --- Crash handler ---

LExceptionHandlerInstaller::LExceptionHandlerInstaller()
{
    // The texts are emptied first because installation can fail or lack a folder, and later
    // readers test the first byte.
    m_reportFolder[0] = 0;
    m_exePath[0] = 0;
    m_report[0] = 0;
    LMachExceptionHandlerInstall();
}

LExceptionHandlerInstaller::~LExceptionHandlerInstaller()
{
    if (!m_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current;
        // A handler that someone else installed since then is left in place; restoring the older
        // action over it would silently disable it.
        if (sigaction(kLDiagnosticsSignals[i], nullptr, &current) == 0 &&
            (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == &HandleSignal)
            sigaction(kLDiagnosticsSignals[i], &m_previous[i], nullptr);
    }
    LExceptionHandlerInstaller* expected = this;
    // Hands the active role back only when this installer still has it. If a later installer has
    // taken over, its pointer stays.
    gLDiagnosticsActiveInstaller.compare_exchange_strong(expected, m_previousActive);
    // The stack can only be taken back on the thread it was given to; on
    // any other it stays mapped, as that thread may still use it.
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_stack &&
        !(current.ss_flags & SS_ONSTACK) && sigaltstack(&m_previousStack, nullptr) == 0)
        munmap(m_stack, kAlternateStackSize);
    m_stack = nullptr;
    m_installed = false;
}

const int* LExceptionHandlerInstaller::GetSignals()
{
    return kLDiagnosticsSignals;
}

// Collects what the handler will need, then sets up the alternate stack and the signal actions.
// Returns 0 on success or when already installed, otherwise the errno of the failing step, with
// stack and actions put back. A missing report folder or program path is no failure; it leaves the
// text empty.
int LExceptionHandlerInstaller::LMachExceptionHandlerInstall()
{
    if (m_installed)
        return 0;
    if (!LFile::GetUserDataFolderAppSubFolder("Logs", m_reportFolder))
        m_reportFolder[0] = 0;
    if (!LGetBundleExeFile(m_exePath))
        m_exePath[0] = 0;
    const time_t now = time(nullptr);
    struct tm local;
    // The offset is fixed here because the handler cannot call localtime_r. A change of the time
    // zone or of summer time after this point does not show in the reports.
    if (localtime_r(&now, &local))
        m_utcOffsetSeconds = local.tm_gmtoff;

    void* stack = mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return errno;
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = kAlternateStackSize;
    // An alternate stack belongs to the calling thread alone. It lets the handler run when this
    // thread has exhausted its normal stack; other threads need one of their own for that.
    if (sigaltstack(&alternate, &m_previousStack) != 0) {
        const int error = errno;
        munmap(stack, kAlternateStackSize);
        return error;
    }
    m_stack = stack;

    struct sigaction action{};
    action.sa_sigaction = &HandleSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Blocks all four signals while the handler runs, which is also why the signal it raises stays
    // pending until it returns.
    for (int s : kLDiagnosticsSignals)
        sigaddset(&action.sa_mask, s);
    // Set before the first action is installed, so that a fault right after it already finds the
    // installer.
    m_previousActive = gLDiagnosticsActiveInstaller.exchange(this);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kLDiagnosticsSignals[i], &action, &m_previous[i]) == 0)
            continue;
        const int error = errno;
        // Undoes the actions set before the failing one: a failure at index 2 restores indexes 1
        // and 0. The error was saved first because these calls can change errno.
        while (--i >= 0)
            sigaction(kLDiagnosticsSignals[i], &m_previous[i], nullptr);
        gLDiagnosticsActiveInstaller.store(m_previousActive);
        sigaltstack(&m_previousStack, nullptr);
        munmap(m_stack, kAlternateStackSize);
        m_stack = nullptr;
        return error;
    }
    m_installed = true;
    return 0;
}

// Runs on the faulting thread. It resets the four signals to their default action, lets the first
// caller write the report, and raises the signal again so that the process ends with the signal's
// own status.
void LExceptionHandlerInstaller::HandleSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    // From here on every fault takes the default action: a second one, or
    // one inside the report, ends the process at once.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int s : kLDiagnosticsSignals)
        sigaction(s, &fallback, nullptr);
    LExceptionHandlerInstaller* self = gLDiagnosticsActiveInstaller.load(std::memory_order_acquire);
    // The exchange lets one thread through per installer, so m_report has a single writer even
    // when two threads fault together.
    if (self && !self->m_handled.exchange(true))
        self->WriteReport(signal, info);
    // Pending until the handler returns, then delivered with the default
    // action; this also ends a signal that was sent rather than faulted.
    raise(signal);
    errno = savedErrno;
}

// Builds the whole report in m_report, then writes it to a new file in the report folder and a
// short note to standard error. Without a file, or when writing it fails, the report itself goes
// to standard error.
void LExceptionHandlerInstaller::WriteReport(int signal, const siginfo_t* info)
{
    // Only calls that are safe in a signal handler: the real clock directly,
    // the installation's fixed facts, and write().
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const LDiagnosticsCivilTime t = LDiagnosticsCivilFromSeconds(now.tv_sec + m_utcOffsetSeconds);
    const uint64_t pid = static_cast<uint64_t>(getpid());
    const uint32_t thread = LDebugThreadDataGetThreadNumber();

    char path[272];
    int fd = -1;
    if (m_reportFolder[0]) {
        LDiagnosticsReportWriter name(path, sizeof(path) - 1);
        name.Text(m_reportFolder);
        name.Text("/Duveziz-");
        LDiagnosticsWriteCivilTime(name, t, '-', 0);
        name.Char('-');
        name.Unsigned(pid);
        name.Text(".crash");
        name.Finish();
        // The path has to fit the 260-byte buffers used elsewhere. A longer one gives no file, and
        // fd stays -1. O_EXCL also refuses a name that already exists, so an earlier report is not
        // overwritten.
        if (name.GetLength() <= 259)
            fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    }

    LDiagnosticsReportWriter report(m_report, kReportSize - 1);
    // The labels for process, path, identifier, version and date are the words
    // LCrashReportJudgeText looks for at the start of a line. Renaming one here makes the search
    // reject the reports written afterwards.
    report.Text("Process:         Duveziz [");
    report.Unsigned(pid);
    report.Text("]\nPath:            ");
    report.Text(m_exePath);
    // The identifier is set once the bundle is loaded; a plain array read.
    report.Text("\nIdentifier:      ");
    report.Text(szBundleIdCurrent);
    report.Text("\nVersion:         ");
    report.Text(LProgramGetVersionText());
    report.Text("\nDate/Time:       ");
    LDiagnosticsWriteCivilTime(report, t, ' ', ':');
    // Sign and amount are written apart: -12600 seconds gives 3 hours and 210 % 60 = 30 minutes,
    // so " -0330".
    const long offset = m_utcOffsetSeconds < 0 ? -m_utcOffsetSeconds : m_utcOffsetSeconds;
    report.Text(m_utcOffsetSeconds < 0 ? " -" : " +");
    report.Unsigned(static_cast<uint64_t>(offset / 3600), 2);
    report.Unsigned(static_cast<uint64_t>(offset / 60 % 60), 2);
    report.Text("\nException Type:  ");
    report.Text(LDiagnosticsSignalName(signal));
    report.Text("\nException Codes: code ");
    report.Signed(info ? info->si_code : 0);
    report.Text(" at ");
    report.Hex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
    char threadName[8];
    LDiagnosticsFindThreadName(thread, threadName);
    report.Text("\nCrashed Thread:  ");
    report.Unsigned(thread);
    report.Char(' ');
    report.Text(threadName[0] ? threadName : "?");
    report.Text("\n\nThreads:\n");
    uint32_t count = gnDebugThreads.load(std::memory_order_acquire);
    if (count > kLDebugThreadDataCapacity)
        count = kLDebugThreadDataCapacity;
    // Works on the live table while other threads may still run. If a thread ends between the read
    // of its number and the lookup, the name comes back empty and the line holds the number alone.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t number = gDebugThreadData[i].threadNumber.load(std::memory_order_acquire);
        if (number == kLDebugThreadFree || number == kLDebugThreadFilling)
            continue;
        char recordName[8];
        LDiagnosticsFindThreadName(number, recordName);
        report.Unsigned(number);
        report.Char(' ');
        report.Text(recordName);
        report.Char('\n');
    }
    report.Finish();

    if (fd >= 0) {
        const bool written = LDiagnosticsWriteAll(fd, m_report, report.GetLength());
        close(fd);
        if (written) {
            // The note reuses the report's buffer, which is possible only after the report was
            // written completely; the fallback below still needs the full text.
            LDiagnosticsReportWriter note(m_report, kReportSize - 1);
            note.Text("Duveziz: fatal ");
            note.Text(LDiagnosticsSignalName(signal));
            note.Text(", report written to ");
            note.Text(path);
            note.Char('\n');
            LDiagnosticsWriteAll(2, m_report, note.GetLength());
            return;
        }
    }
    LDiagnosticsWriteAll(2, m_report, report.GetLength());
}

// --- Hang detector ---

LHangDetector::LHangDetector()
{
    m_path[0] = 0;
    char folder[260];
    if (!LHangDetectorRunFileFolder(folder))
        return;
    static const char kPrefix[] = "_duveziz_rl_";
    const uint64_t folderLength = std::strlen(folder);
    // Counts everything before the user name: folder, a slash if the folder lacks one, and the
    // prefix of 12 bytes. For "/run/user/1000" this is 14 + 1 + 12 = 27, which leaves 259 - 27 =
    // 232 bytes for the name.
    const uint64_t fixed =
        folderLength + (folderLength > 0 && folder[folderLength - 1] != '/' ? 1 : 0) + sizeof(kPrefix) - 1;
    if (fixed > 259)
        return;
    char name[260];
    std::memcpy(name, kPrefix, sizeof(kPrefix));
    char user[260];
    LDiagnosticsRunFileUserName(user);
    // The name is plain ASCII, so cutting it to fit keeps it whole.
    user[259 - fixed] = 0;
    std::memcpy(name + sizeof(kPrefix) - 1, user, std::strlen(user) + 1);
    if (!LFile::_MakeFilePath(m_path, folder, name, ""))
        m_path[0] = 0;
}

// Takes a given path. An empty one, or one longer than 259 bytes, is not kept, and OpenRunFile
// then does nothing.
LHangDetector::LHangDetector(const char* path)
{
    m_path[0] = 0;
    const uint64_t n = tstrlen(path);
    if (n > 0 && n <= 259)
        std::memcpy(m_path, path, n + 1);
}

LHangDetector::~LHangDetector()
{
    if (m_fd < 0)
        return;
    // A forked child that exits must leave its parent's run file alone.
    if (m_ownerPid == getpid()) {
        CloseRunFile();
        return;
    }
    // After a fork, parent and child share one lock through the same open file. Closing the
    // child's descriptor leaves it held as long as the parent's is open.
    close(m_fd);
    m_fd = -1;
}

LHangDetectorRecord LHangDetector::GetStartRecord()
{
    const PClockTime now = PClockGetWallTime();
    LHangDetectorRecord record;
    record.seconds = now.seconds;
    // Unsigned 32-bit arithmetic, so the value wraps at 4294967296: second 4294968 with 500000
    // microseconds gives 704 + 500 = 1204.
    const uint32_t ms = static_cast<uint32_t>(now.seconds) * 1000u + static_cast<uint32_t>(now.microseconds) / 1000u;
    record.milliseconds = ms;
    return record;
}

// Checks that both parts of the record advanced together, within two seconds. Stored 100 s /
// 100000 ms and now 160 s / 160500 ms give 60 s elapsed and a centre of 160000; 160500 lies
// between 158000 and 162000, so it passes. The bounds themselves do not.
bool LHangDetector::IsRecordPlausible(const LHangDetectorRecord& stored, const LHangDetectorRecord& now)
{
    int64_t elapsed = 0;
    int64_t expected = 0;
    int64_t centre = 0;
    int64_t low = 0;
    int64_t high = 0;
    // The stored values come from a file and can be anything. An overflow in any step counts as
    // implausible, and the chain stops at the first one.
    if (__builtin_sub_overflow(now.seconds, stored.seconds, &elapsed) ||
        __builtin_mul_overflow(elapsed, int64_t{1000}, &expected) ||
        __builtin_add_overflow(expected, static_cast<int64_t>(stored.milliseconds), &centre) ||
        __builtin_sub_overflow(centre, int64_t{2000}, &low) ||
        __builtin_add_overflow(centre, int64_t{2000}, &high))
        return false;
    const int64_t current = static_cast<int64_t>(now.milliseconds);
    return low < current && current < high;
}

// Tries to create the run file and keeps it open and locked in m_fd. When one already exists, it
// is judged and possibly removed instead, and the call returns without holding a run file;
// creating one then takes another call.
LHangDetectorRunFileState LHangDetector::OpenRunFile(const LHangDetectorRecord& now)
{
    if (!m_path[0])
        return kLHangDetectorRunFileUnavailable;
    // Drops a run file this object still holds, which would otherwise be found below as an
    // existing one.
    CloseRunFile();
    unsigned char bytes[16];
    LDiagnosticsEncodeRecord(now, bytes);

    // Made complete and locked under a temporary name, then linked into
    // place: whoever finds the run file finds it whole and locked.
    char temporary[272];
    LFixedLengthStringWriterTemplate<char> writer(temporary, sizeof(temporary) - 1);
    tplstrcpy(writer, m_path);
    tplstrcpy(writer, ".XXXXXX");
    writer.Finish();
    bool linkUnsupported = true;
    const int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd >= 0) {
        int linked = -1;
        int error = 0;
        // The lock belongs to the open file and not to its name, so it stays in force when the
        // temporary name is removed after linking.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && LDiagnosticsWriteAll(fd, bytes, sizeof(bytes))) {
            linked = link(temporary, m_path);
            error = errno;
        }
        // Done whether linking worked or not: on success the file lives on under m_path, on
        // failure it disappears once closed.
        unlink(temporary);
        if (linked == 0) {
            m_fd = fd;
            m_ownerPid = getpid();
            return kLHangDetectorRunFileCreated;
        }
        close(fd);
        if (error == EEXIST)
            return ConsumeLeftBehind(now);
        // These errors say that the file system offers no hard links. Any other failure, including
        // a failed lock or write with error still 0, ends the attempt. When not even the temporary
        // file could be made, the direct way is still tried.
        linkUnsupported = error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
    }
    if (!linkUnsupported && fd >= 0)
        return kLHangDetectorRunFileUnavailable;

    // File systems without hard links: create it in place.
    const int direct = open(m_path, O_CREAT | O_EXCL | O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (direct < 0)
        return errno == EEXIST ? ConsumeLeftBehind(now) : kLHangDetectorRunFileUnavailable;
    if (flock(direct, LOCK_EX | LOCK_NB) != 0 || !LDiagnosticsWriteAll(direct, bytes, sizeof(bytes))) {
        close(direct);
        // The file was created by the open above, so removing the incomplete file takes nothing
        // from another instance.
        unlink(m_path);
        return kLHangDetectorRunFileUnavailable;
    }
    m_fd = direct;
    m_ownerPid = getpid();
    return kLHangDetectorRunFileCreated;
}

LHangDetectorRunFileState LHangDetector::ConsumeLeftBehind(const LHangDetectorRecord& now)
{
    // O_NONBLOCK keeps the open from waiting when the path is a pipe, and O_NOFOLLOW refuses a
    // symbolic link, which shows as ELOOP and is removed itself, not its target.
    const int fd = open(m_path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ELOOP)
            return unlink(m_path) == 0 ? kLHangDetectorRunFileDiscarded : kLHangDetectorRunFileUnavailable;
        return kLHangDetectorRunFileUnavailable;
    }
    // A running instance holds its file under an exclusive lock.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return kLHangDetectorRunFileUnavailable;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        // Something other than a regular file is removed unread. For a directory unlink fails, and
        // the run file is reported as unavailable.
        return unlink(m_path) == 0 ? kLHangDetectorRunFileDiscarded : kLHangDetectorRunFileUnavailable;
    }
    unsigned char bytes[16];
    uint64_t got = 0;
    // Collects up to 16 bytes across short reads. A shorter file ends the loop early, and
    // JudgeRunFileBytes then discards it because of the count.
    while (got < sizeof(bytes)) {
        const ssize_t n = read(fd, bytes + got, sizeof(bytes) - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<uint64_t>(n);
    }
    close(fd);
    unlink(m_path);
    return JudgeRunFileBytes(bytes, got, now);
}

LHangDetectorRunFileState LHangDetector::JudgeRunFileBytes(const unsigned char* bytes, uint64_t count,
                                                           const LHangDetectorRecord& now)
{
    if (!bytes || count < sizeof(LHangDetectorRecord))
        return kLHangDetectorRunFileDiscarded;
    return IsRecordPlausible(LDiagnosticsDecodeRecord(bytes), now) ? kLHangDetectorRunFileLeftBehind
                                                                   : kLHangDetectorRunFileDiscarded;
}

void LHangDetector::CloseRunFile()
{
    // Without an open descriptor the path is not touched: a file lying there may belong to another
    // running instance.
    if (m_fd < 0)
        return;
    close(m_fd);
    m_fd = -1;
    unlink(m_path);
}

// --- Log ---

LLogRateLimited::LLogRateLimited(const char* message)
{
    const uint64_t n = tstrlen(message);
    // One byte more for the terminator. When the allocation fails, text is null, which users of
    // the object must allow for.
    text = new (std::nothrow) char[n + 1];
    if (!text)
        return;
    if (n)
        std::memcpy(text, message, n);
    text[n] = 0;
}

LLog::LLog()
{
    // An empty folder text records that no log folder could be found.
    if (!LFile::GetUserDataFolderAppSubFolder("Logs", m_folder))
        m_folder[0] = 0;
    m_initialized = true;
}

LLog::~LLog()
{
    m_initialized = false;
    m_messageCount = 0;
    m_suppressedCount = 0;
    m_rateLimited.Clear();
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

// --- Hang detector shut-down and crash reports ---

void LDebugHangDetectorDestroy()
{
    // Comes before the folder lookup, so the run file is removed even when that lookup fails and
    // the function returns early.
    gLHangDetector.CloseRunFile();
    char folder[260];
    if (!LFile::GetUserDataFolderApp(folder))
        return;
    // Removal is attempted without looking first; a file that does not exist just makes unlink
    // fail, and the result is not used.
    for (const char* name : {"Duveziz_IP_873902", "Duveziz_HM_873902"}) {
        char path[260];
        if (LFile::_MakeFilePath(path, folder, name, "dmp"))
            unlink(path);
    }
}

namespace {

constexpr uint64_t kLCrashReportReadBytes = 256 * 1024;
constexpr unsigned kLCrashReportLockWaitMs = 1000;

// year..second into one number that orders like the time.
int64_t LCrashReportTimeKey(int year, int month, int day, int hour, int minute, int second)
{
    // Each factor is larger than the highest valid value of its field, so fields cannot spill into
    // each other: 31 January gives 1 * 32 + 31 = 63, below 1 February with 2 * 32 + 1 = 65. The
    // result serves for ordering alone; differences are not seconds.
    return ((((int64_t(year) * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60 + second;
}

// A file that cannot be opened or locked within the wait reads as empty.
bool LCrashReportRead(const char* path, LStringLongTemplate<char>& out)
{
    out = "";
    const int fd = POpenRegularFile(path, kLCrashReportReadBytes * 64);
    if (fd < 0)
        return false;
    bool locked = false;
    // Asks for a shared lock up to 101 times, 10 ms apart, instead of blocking, so a writer that
    // never lets go costs about a second.
    for (unsigned waited = 0; waited <= kLCrashReportLockWaitMs; waited += 10) {
        if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
            locked = true;
            break;
        }
        usleep(10000);
    }
    if (!locked) {
        close(fd);
        return false;
    }
    char* buffer = new (std::nothrow) char[kLCrashReportReadBytes + 1];
    if (!buffer) {
        close(fd);
        return false;
    }
    uint64_t length = 0;
    // Stops at 256 KiB; a longer report is judged by its beginning. A read error also ends the
    // loop and keeps what was read so far.
    while (length < kLCrashReportReadBytes) {
        const ssize_t n = read(fd, buffer + length, kLCrashReportReadBytes - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += uint64_t(n);
    }
    close(fd);
    buffer[length] = 0;
    // A zero byte ends the text: a report is text.
    out = buffer;
    delete[] buffer;
    return true;
}

// Compares both paths from the first occurrence of the bundle folder's name to the end, so the
// place where the bundle lies does not matter: "/a/X.app/bin/p" matches "/b/X.app/bin/p". An empty
// folder name is refused, because strstr would find it at the start of any path.
bool LCrashReportPathMatches(const char* value, const char* exePath, const char* bundleFolderName)
{
    if (!bundleFolderName[0])
        return false;
    const char* a = std::strstr(value, bundleFolderName);
    const char* b = std::strstr(exePath, bundleFolderName);
    return a && b && std::strcmp(a, b) == 0;
}

// The tests of one report's text; true with its time when it is this
// program's.
bool LCrashReportJudgeText(const char* text, const LCrashReportMatch& match, int64_t& time)
{
    bool process = false, path = false, identifier = false, version = false, dated = false;
    time = 0;
    const char* p = text;
    while (*p) {
        // Either character ends a line, so a CR LF pair yields an extra empty line, whose empty
        // key matches nothing.
        const char* end = p + std::strcspn(p, "\r\n");
        // Lines of up to 259 bytes, as the reader takes them.
        char line[260];
        uint64_t n = uint64_t(end - p);
        if (n > 259)
            n = 259;
        std::memcpy(line, p, n);
        line[n] = 0;
        p = *end ? end + 1 : end;
        const char* q = line;
        while (*q && (static_cast<unsigned char>(*q) <= ' '))
            ++q;
        // The key is the first word of the line. Labels of two words, such as "Exception Type:",
        // therefore never equal one of the keys below.
        const char* keyEnd = q;
        while (*keyEnd && static_cast<unsigned char>(*keyEnd) > ' ')
            ++keyEnd;
        char key[260];
        std::memcpy(key, q, uint64_t(keyEnd - q));
        key[keyEnd - q] = 0;
        const char* value = keyEnd;
        while (*value == ' ' || *value == '\t')
            ++value;
        if (std::strcmp(key, "Process:") == 0) {
            process = process || std::strstr(value, "Duveziz");
        } else if (std::strcmp(key, "Path:") == 0) {
            path = path || LCrashReportPathMatches(value, match.exePath, match.bundleFolderName);
        } else if (std::strcmp(key, "Identifier:") == 0) {
            identifier = identifier || (match.identifier[0] && std::strcmp(value, match.identifier) == 0);
        } else if (std::strcmp(key, "Version:") == 0) {
            // Compares the first word of the value as a whole: with version "1.2", the value "1.2
            // (7)" passes and "1.2.1" does not.
            const uint64_t w = std::strcspn(value, " \t");
            version = version || (w == std::strlen(match.version) && std::strncmp(value, match.version, w) == 0);
        } else if (std::strcmp(key, "Date/Time:") == 0 && !dated) {
            // The first date line counts even when it cannot be read; the time then stays 0, and
            // the report ranks behind those with a readable date. Later date lines are ignored.
            dated = true;
            int y, mo, d, h, mi, s;
            if (std::sscanf(value, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6)
                time = LCrashReportTimeKey(y, mo, d, h, mi, s);
        }
    }
    return process && path && identifier && version && dated;
}

// An ".ips" report by the date in its name alone.
bool LCrashReportJudgeIpsName(const char* name, int64_t& time)
{
    char stem[260];
    utf8strlcpy(stem, name, sizeof stem);
    // Cuts the extension, then reads the date after the first hyphen. From
    // "P-1970-01-02-030405.ips" the %2d fields take 3, 4 and 5 from the run of digits. Anything
    // after the seconds is ignored.
    char* dot = std::strrchr(stem, '.');
    if (dot)
        *dot = 0;
    const char* dash = std::strchr(stem, '-');
    if (!dash)
        return false;
    int y, mo, d, h, mi, s;
    if (std::sscanf(dash + 1, "%d-%d-%d-%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) != 6)
        return false;
    time = LCrashReportTimeKey(y, mo, d, h, mi, s);
    return true;
}

} // namespace

// Walks the folder once and keeps the accepted report with the highest time. The path must have
// room for 260 bytes and is empty when nothing is found or the folder cannot be opened.
bool LCrashReportFindLatestIn(const char* folder, const LCrashReportMatch& match, char* path)
{
    path[0] = 0;
    if (!folder || !folder[0])
        return false;
    DIR* dir = opendir(folder);
    if (!dir)
        return false;
    bool found = false;
    int64_t best = 0;
    int walked = 0;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, "Duveziz", 7) != 0)
            continue;
        // Bounds the work in a crowded folder. Only names with the program's prefix count, and
        // since readdir promises no order, which reports are left out beyond the limit is not
        // defined.
        if (++walked > 1000)
            break;
        char candidate[260];
        if (!LFile::_MakeFilePath(candidate, folder, name, ""))
            continue;
        const char* ext = std::strrchr(name, '.');
        int64_t time = 0;
        bool accepted;
        if (ext && std::strcmp(ext, ".ips") == 0) {
            accepted = LCrashReportJudgeIpsName(name, time);
        } else {
            LStringLongTemplate<char> text;
            accepted = LCrashReportRead(candidate, text) && LCrashReportJudgeText(text.GetString(), match, time);
        }
        // A later report with the same time replaces the one before.
        if (accepted && (!found || time >= best)) {
            found = true;
            best = time;
            std::memcpy(path, candidate, std::strlen(candidate) + 1);
        }
    }
    closedir(dir);
    return found;
}

bool LMacGetLatestCrashReport(char* path)
{
    path[0] = 0;
    char folder[260], exe[260], bundle[260], name[260];
    // Where this process's handler writes, which was fixed at its start.
    const char* handlerFolder = gLExceptionHandlerInstaller.GetReportFolder();
    if (handlerFolder[0])
        utf8strlcpy(folder, handlerFolder, sizeof folder);
    else if (!LFile::GetUserDataFolderAppSubFolder("Logs", folder))
        return false;
    if (!LGetBundleExeFile(exe) || !LGetBundleFolder(bundle))
        return false;
    LFile::_GetFileFromPath(name, bundle);
    LCrashReportMatch match;
    // The structure points into this function's buffers, which outlive the call below; it must not
    // be kept longer.
    match.exePath = exe;
    match.bundleFolderName = name;
    match.identifier = szBundleIdCurrent;
    match.version = LProgramGetVersionText();
    return LCrashReportFindLatestIn(folder, match, path);
}

// Gives the stored fault as one line, for ID 12 and thread main "id=12 th=main", cut at a
// character boundary to fit 260 bytes. A time of 0, which is also the default for a missing
// setting, means no fault, and the output stays empty.
void LRDFaultGetLatest(char* out)
{
    out[0] = 0;
    if (LUserSettingGet<int>("RDF", "Time", 0) == 0)
        return;
    char id[260], thread[260];
    LUserSettingGetString("RDF", "ID", "", id);
    LUserSettingGetString("RDF", "Thread", "", thread);
    LStringLongTemplate<char> text;
    text = "id=";
    text.Append(id);
    text.Append(" th=");
    text.Append(thread);
    utf8strlcpy(out, text.GetString(), 260);
}
