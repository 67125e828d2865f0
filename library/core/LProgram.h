#pragma once

#include <cstdint>
#include <sys/types.h>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LStringList.h"
#include "library/core/LThread.h"
#include "platform/files/PDesktop.h"

// External programs and the command line.

// Where a program's output goes.
enum LProgramOutput : int {
    LProgramOutputInherit = 0, // standard output and error stay the application's
    LProgramOutputNull = 1,    // standard output to the null device
    LProgramOutputFile = 2,    // standard output and error to a file, created or truncated
};

// The block a runner shares with the thread that waits for its program.
// The runner owns it until it sets the release signal; then the thread
// alone does, and frees it. The fields under the lock are the ones both
// sides touch while the program may still run.
struct ProcessRunData {
    // The argument vector, the program path first; ends in a null pointer.
    LStringListTemplate<char> arguments;
    LProgramOutput output = LProgramOutputInherit;
    LStringLongTemplate<char> outputFile;
    LSignalObject done;
    LSignalObject release;

    LLockObject lock;
    LProcessResult result = LProcessResultDone;
    int exitCode = -1;
    // The program's process id (it leads its own process group); 0 until it
    // was started. The thread never reaps it while the runner owns the
    // block, so the group id cannot be reused under a kill.
    pid_t pid = 0;
    bool reaped = false;
    // Set by the runner when it gave up; the thread then starts nothing.
    bool cancelled = false;
};

// Runs the program (a path; it is not looked up on PATH) with the argument
// vector program, arguments..., standard input from the null device and the
// output as chosen (outputFile is used with LProgramOutputFile only and is
// created 0600). Never through a shell.
//
// With a time limit of 0 the program is left to run and the result is 0 at
// once. Otherwise it waits through the interface for at most ms
// milliseconds (kLProcessWaitForever: without limit):
//   0  the program ran and exited; exitCode is its exit status (0 to 255),
//      which the caller judges;
//   1  a stop was requested;
//   2  it could not be started, it was ended by a signal, or the time ran
//      out.
// On a stop or time-out the program's whole process group is sent SIGTERM
// and, after a short grace, SIGKILL, and the program is reaped. exitCode is
// -1 unless the result is 0 with a known status.
LProcessResult ProcessRunCommandLineProcessWithExitCode(LProcessInterface& process,
                                                        const char* program,
                                                        const LStringListTemplate<char>& arguments,
                                                        LProgramOutput output,
                                                        const char* outputFile, unsigned ms,
                                                        int& exitCode);

// Runs the archive tool "7z" (LComponentGetPath) with the arguments, for at
// most an hour. Unless the command letter (the first argument) is "a" or
// "d", an empty password "-p" follows it, so that an encrypted archive
// fails instead of asking. With an output file standard output and error go
// there, else standard output goes to the null device. 1 when the tool is
// missing and a stop is requested, 2 when it is missing; otherwise the
// runner's result, with the tool's exit code in exitCode when asked for.
LProcessResult L7ZipExecuteCommand(LProcessInterface& process,
                                   const LStringListTemplate<char>& arguments,
                                   const char* outputFile, int* exitCode = nullptr);

// The bytes an extraction may unpack, all entries together: the cap of the
// ".mxl" extraction.
constexpr uint64_t kL7ZipMaxExtractedBytes = 256ull * 1024 * 1024;

// Extracts the archive into the folder (created 0700 when missing),
// overwriting what is there. The archive is listed first and refused when
// an entry has an absolute path or a ".." component, lies under or on a
// symbolic link of the archive, or is a link whose target leaves the
// folder; it is then extracted into a fresh private folder inside the
// target, checked again on disk (only files, folders and links that stay
// inside; no hard link to a file elsewhere; set-id bits cleared), and moved
// into place. A non-zero exit code of the tool is a failure. 0 done, 1
// stopped, 2 failed (with a reason through SetError). Until the move the
// target holds nothing of the archive; the work folder is always removed.
// An archive whose listed sizes add up to more than maxBytes is refused
// before anything is unpacked, and one whose extracted files do (sizes in
// the listing may lie) before anything is moved.
LProcessResult L7ZipExtract(LProcessInterface& process, const char* archive, const char* folder,
                            uint64_t maxBytes = kL7ZipMaxExtractedBytes);

// The check of the archive's listing ("7z l -slt") that L7ZipExtract makes
// before it extracts (with the default cap of the bytes); false with the
// reason in problem. The text form changes the text in place; the file
// form reads the file as L7ZipExtract does (zero bytes as '?', at most
// 64 MiB).
bool L7ZipCheckListingText(char* listing, LStringLongTemplate<char>& problem);
bool L7ZipCheckListingFile(const char* path, LStringLongTemplate<char>& problem);

// Splits an argument text: blanks separate arguments, "\ " is a blank, a
// double quote opens a quoted argument and the next one ends it.
class LCommandLineArgumentStringExpander {
public:
    // The text is the caller's and must outlive the expander.
    explicit LCommandLineArgumentStringExpander(const char* text) : m_cursor(text ? text : "") {}

    // Takes the next argument; true when it is not empty.
    bool NextArgument();
    const char* GetArgument() const { return m_argument.GetString(); }

private:
    const char* m_cursor;
    LStringLongTemplate<char> m_argument;
};

// The process's arguments, null-terminated; the texts are the process's.
extern int gargc;
extern char** gargv;

// Keeps the arguments in gargv, leaving out a second argument that begins
// with "-psn" (a process serial number added by a desktop launcher).
void LUnixAppCopyCommandLineArguments(int argc, char** argv);

// True when the real user id is 0.
bool LIsUserRoot();

// Shows the item in the file viewer: a folder with a file (not a folder or
// link) among its entries is opened; anything else is shown by opening the
// folder that holds it. False when the path does not exist or nothing
// could be opened.
bool LRevealInFinder(const char* path);
bool LOpenFolder(const char* path);

// Opens a web page in the browser or a local file with its application.
// "file:///path" and absolute paths are local files; http and https
// addresses are opened, an address without a scheme gets "https://" in
// front (a host with a port counts as no scheme); every other scheme is
// refused, as is an address longer than 8192 bytes. True when it was
// handed over.
bool LOpenWebPage(const char* address);

// The address for a text, as it is when it is a valid URL, else with every
// byte percent-escaped except letters, digits, "-._~" and
// !*'"();:@&=+$,/?%#[]; null for a null text or when neither is valid.
PRef<PWebURL> LCreateNSURL(const char* text);

// The executable of a component: the program of that name on PATH
// (absolute entries only), else in the "Components" folder of the user data
// folder. True with its path (260-byte buffer) when there is one; false
// with the path empty otherwise or for a name that is not a plain file
// name.
bool LComponentGetPath(const char* name, char* path);
