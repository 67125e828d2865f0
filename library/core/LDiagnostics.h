#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>

#include "library/core/LDebugObject.h"
#include "library/core/LList.h"
#include "library/core/LThread.h"

// The library's diagnostics: a table naming each thread, the crash
// handler, the hang detector's run file and the log object. The
// process-wide instances are defined with the rest of the start-up state
// (LStartup.h).

// --- Debug-thread table ---

constexpr uint32_t kLDebugThreadDataCapacity = 64;
// Thread numbers that mark a record without a thread.
constexpr uint32_t kLDebugThreadFree = 0xFFFFFFFFu;    // -1
constexpr uint32_t kLDebugThreadFilling = 0xFFFFFFFEu; // -2

// One registered thread. The number is stored last, so that a reader that
// takes no lock (the crash handler) sees either a filled record or a
// marker.
struct LDebugThreadData {
    std::atomic<uint32_t> threadNumber{kLDebugThreadFree};
    uint8_t status = 0;
    // At most 4 bytes and the terminator.
    char name[8] = {};
};

// The first gnDebugThreads records are in use; both guarded by
// loDebugThreads for writers.
extern LDebugThreadData gDebugThreadData[kLDebugThreadDataCapacity];
extern std::atomic<uint32_t> gnDebugThreads;
extern LLockObject loDebugThreads;

// The kernel's number of the calling thread.
uint32_t LDebugThreadDataGetThreadNumber();
// Registers the calling thread under the name, cut to 4 bytes at a
// character boundary; without a name (null or empty) under its number
// modulo 10000 as four digits. Nothing happens when all 64 records are in
// use.
void LDebugThreadDataStartThread(const char* name);
// The same for a given thread number. The index of the record, or -1 when
// the table is full or the number is one of the markers.
int LDebugThreadDataStartThreadNumbered(const char* name, uint32_t threadNumber);
// Frees the calling thread's record for a later registration.
void LDebugThreadDataEndThread();
// The name the thread was registered under (out holds 8 bytes); false and
// empty when it has no record.
bool LDebugThreadDataGetName(uint32_t threadNumber, char* out);

// --- Crash handler ---

// Catches the first fatal processor fault (bad access, bad instruction,
// arithmetic: SIGSEGV, SIGBUS, SIGILL, SIGFPE) on an alternate signal
// stack, writes a short report and lets the fault end the process with the
// signal's default action, as it would have without the handler.
//
// The report goes to a new file "Duveziz-YYYY-MM-DD-HHMMSS-<pid>.crash"
// in the "Logs" folder of the application data folder, else to standard
// error; a line on standard error names it.
class LExceptionHandlerInstaller : public LDebugObject {
public:
    static constexpr int kSignalCount = 4;
    static constexpr uint64_t kReportSize = 8192;
    static constexpr uint64_t kAlternateStackSize = 64 * 1024;

    // Installs at once.
    LExceptionHandlerInstaller();
    LExceptionHandlerInstaller(const LExceptionHandlerInstaller&) = delete;
    LExceptionHandlerInstaller& operator=(const LExceptionHandlerInstaller&) = delete;
    // Puts back the handlers and the alternate stack that were there before,
    // where they are still ours.
    ~LExceptionHandlerInstaller();

    // Gives the calling thread the alternate stack and installs the handler
    // for the four signals. 0 on success (also when already installed),
    // else the failing call's errno.
    int LMachExceptionHandlerInstall();

    bool IsInstalled() const { return m_installed; }
    const char* GetReportFolder() const { return m_reportFolder; }
    static const int* GetSignals();

private:
    static void HandleSignal(int signal, siginfo_t* info, void* context);
    void WriteReport(int signal, const siginfo_t* info);

    bool m_installed = false;
    std::atomic<bool> m_handled{false};
    struct sigaction m_previous[kSignalCount];
    LExceptionHandlerInstaller* m_previousActive = nullptr;
    void* m_stack = nullptr;
    stack_t m_previousStack{};
    // Fixed at installation: nothing may be looked up once a fault came.
    char m_reportFolder[260];
    char m_exePath[260];
    long m_utcOffsetSeconds = 0;
    char m_report[kReportSize];
};

// --- Hang detector ---

// The record of a run file: native little-endian, 16 bytes.
struct LHangDetectorRecord {
    // Seconds since 1970.
    int64_t seconds = 0;
    // seconds x 1000 + microseconds / 1000 in 32-bit unsigned arithmetic,
    // zero-extended.
    uint64_t milliseconds = 0;
};
static_assert(sizeof(LHangDetectorRecord) == 16);

enum LHangDetectorRunFileState {
    kLHangDetectorRunFileCreated = 0,     // this run holds the run file now
    kLHangDetectorRunFileLeftBehind = 1,  // a previous run did not end normally
    kLHangDetectorRunFileDiscarded = 2,   // an implausible or garbled file, deleted
    kLHangDetectorRunFileUnavailable = 3, // neither creatable nor readable
};

// The user name source reduced to [A-Za-z0-9._-] into 260 bytes; the
// numeric user id when nothing usable is left (or for "." and "..").
void LHangDetectorRunFileUserName(const char* source, char* out);
// The folder of the run file: the user's runtime folder (XDG_RUNTIME_DIR,
// when it is a folder of this user's that no one else may enter), else
// the program's private temporary folder.
bool LHangDetectorRunFileFolder(char* out);

// Keeps a run file while the application runs; a file found at the next
// start means that run neither quit normally nor removed it.
class LHangDetector : public LDebugObject {
public:
    // The run file is "_duveziz_rl_" + the user name in the run-file
    // folder (LHangDetectorRunFileFolder). The name is the real user's
    // (the password database, never the environment) reduced to
    // [A-Za-z0-9._-]; the numeric user id when nothing usable is left.
    // Empty when no folder is available.
    LHangDetector();
    // A run file at the given path instead (empty when it does not fit 259
    // bytes).
    explicit LHangDetector(const char* path);
    LHangDetector(const LHangDetector&) = delete;
    LHangDetector& operator=(const LHangDetector&) = delete;
    // Closes and deletes the run file when this process holds it.
    ~LHangDetector();

    const char* GetPath() const { return m_path; }
    int GetDescriptor() const { return m_fd; }

    // The record of now, from the process's wall clock.
    static LHangDetectorRecord GetStartRecord();
    // True when the stored record's milliseconds agree with its seconds
    // within 2 s, measured against now; false when the arithmetic would
    // overflow.
    static bool IsRecordPlausible(const LHangDetectorRecord& stored, const LHangDetectorRecord& now);
    // The judgement of a run file left behind with these bytes (only the
    // first 16 count): left behind, or discarded.
    static LHangDetectorRunFileState JudgeRunFileBytes(const unsigned char* bytes, uint64_t count,
                                                       const LHangDetectorRecord& now);

    // Creates the run file with the record of now, holding it under an
    // exclusive lock; or, when one was left behind, reads, deletes and
    // judges it. A file this object already holds is replaced.
    LHangDetectorRunFileState OpenRunFile(const LHangDetectorRecord& now);
    // Closes and deletes the run file this object holds.
    void CloseRunFile();

private:
    LHangDetectorRunFileState ConsumeLeftBehind(const LHangDetectorRecord& now);

    char m_path[260];
    int m_fd = -1;
    int m_ownerPid = -1;
};

// --- Log ---

// A rate-limited message; owns its text.
struct LLogRateLimited {
    explicit LLogRateLimited(const char* message);
    LLogRateLimited(const LLogRateLimited&) = delete;
    LLogRateLimited& operator=(const LLogRateLimited&) = delete;
    ~LLogRateLimited() { delete[] text; }

    char* text = nullptr;
    LLogRateLimited* next = nullptr;
};

// The log object: keeps the "Logs" folder; no log file is opened and no
// trace output is written.
class LLog : public LDebugObject {
public:
    // Creates the "Logs" folder of the application data folder and keeps
    // its path (empty when it cannot be made).
    LLog();
    LLog(const LLog&) = delete;
    LLog& operator=(const LLog&) = delete;
    ~LLog();

    bool IsInitialized() const { return m_initialized; }
    const char* GetFolder() const { return m_folder; }
    int GetDescriptor() const { return m_fd; }
    LLockObject& GetLock() { return m_lock; }
    LList<LLogRateLimited>& GetRateLimited() { return m_rateLimited; }
    uint64_t GetMessageCount() const { return m_messageCount; }
    uint64_t GetSuppressedCount() const { return m_suppressedCount; }

private:
    bool m_initialized = false;
    char m_folder[260];
    int m_fd = -1;
    LLockObject m_lock;
    LList<LLogRateLimited> m_rateLimited;
    uint64_t m_messageCount = 0;
    uint64_t m_suppressedCount = 0;
};

// --- Hang detector shut-down and crash reports ---

// Closes and deletes the run file and the two dump files of the user data
// folder.
void LDebugHangDetectorDestroy();

// What makes a crash report this program's.
struct LCrashReportMatch {
    const char* exePath = "";
    // The last component of the program's folder.
    const char* bundleFolderName = "";
    const char* identifier = "";
    const char* version = "";
};
// The newest report of this program among the files named "Duveziz*" in
// the folder (the first 1,000): a text report whose "Process:", "Path:",
// "Identifier:" and "Version:" lines are this program's, dated by its first
// "Date/Time:" line; an ".ips" report by the date in its name. path holds
// 260 bytes; false when none is there.
bool LCrashReportFindLatestIn(const char* folder, const LCrashReportMatch& match, char* path);
// The same in the "Logs" folder, where the crash handler writes.
bool LMacGetLatestCrashReport(char* path);

// The last recorded fault (settings section "RDF") as plain text for the
// user to see, at most 259 bytes; empty when none was recorded.
void LRDFaultGetLatest(char* out);
