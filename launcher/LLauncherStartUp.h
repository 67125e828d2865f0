#pragma once

// The launcher's own start-up helpers: the argument copy, the preferred
// languages and the choice of the language bundle. Fixed buffers only: the
// launcher links none of the application's library.

#include <climits>
#include <cstddef>
#include <pthread.h>

// The product's bundles are "Duveziz-paid-" + a two-character language +
// ".so", beside the launcher.
constexpr const char* kLLauncherBundleBaseName = "Duveziz-paid-";
constexpr const char* kLLauncherBundleSuffix = ".so";
constexpr const char* kLLauncherFallbackLanguage = "en";

// A list of texts in a buffer of its own: the language names and the bundle
// paths. What does not fit is refused, never cut.
class LLauncherTexts {
public:
    static constexpr int kMaxCount = 64;
    static constexpr size_t kBufferSize = 32 * 1024;

    // Copies length bytes (zero bytes end the text early); false when the
    // list is full.
    bool Add(const char* text, size_t length);
    bool Add(const char* text);
    int GetCount() const { return m_count; }
    // The text at index (0 <= index < count), zero-terminated.
    const char* Get(int index) const { return m_buffer + m_starts[index]; }
    bool Contains(const char* text) const;
    void Clear()
    {
        m_used = 0;
        m_count = 0;
    }

private:
    char m_buffer[kBufferSize];
    size_t m_used = 0;
    size_t m_starts[kMaxCount] = {};
    int m_count = 0;
};

// Copies the argument pointers in order into out (room for argc + 1),
// leaving out the one at index 1 when it begins with "-psn", and ends them
// with a null pointer. Returns the count kept (0 for argc <= 0 or no argv).
int LLauncherCopyArguments(int argc, char** argv, char** out);

// The user's language list as the toolkit's g_get_language_names gives
// it: the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and
// not empty, split on ':', each entry followed by its less specific
// variants ("fr_CA.UTF-8", "fr_CA", "fr.UTF-8", "fr"), then "C". Names
// past the list's room are left out; "C" always closes it.
void LLauncherLanguageNames(const char* language, const char* lcAll, const char* lcMessages, const char* lang,
                            LLauncherTexts& names);
// The languages whose bundles are tried: each name of that list cut to its
// first two characters, in order, without repeats. An entry shorter than
// two characters stays as it is. Entries holding a '/' are dropped: a
// language never names another folder.
void LLauncherPreferredLanguages(const char* language, const char* lcAll, const char* lcMessages, const char* lang,
                                 LLauncherTexts& languages);
// The same from the process's environment.
void LLauncherPreferredLanguagesFromEnvironment(LLauncherTexts& languages);

// The bundle paths to try, in order: one per preferred language, then the
// fallback language once more. A path longer than PATH_MAX is left out.
void LLauncherBundleCandidates(const char* folder, const LLauncherTexts& languages, LLauncherTexts& paths);

// Whether a bundle file is there: a regular file (or a link to one).
bool LLauncherBundleExists(const char* path);

// The folder of the running executable into out (size bytes); false, and
// the empty text, when unknown or it does not fit.
bool LLauncherExecutableFolder(char* out, size_t size);

// The room of a run file's path, its terminator included.
constexpr size_t kLLauncherRunFilePathSize = 260;

// The run-file name of a user name: only [A-Za-z0-9._-] kept, the numeric
// user id when nothing usable is left (or for "." and ".."), cut to the
// room of out (size bytes, at least 1).
void LLauncherRunFileUserName(const char* source, char* out, size_t size);
// The hang detector's run file, where the bundle keeps it: in the runtime
// folder when it is this user's alone, else in the program's folder of the
// cache home (XDG_CACHE_HOME, else HOME/.cache); named "_duveziz_rl_" and
// the user name, cut to 259 bytes. Into out (kLLauncherRunFilePathSize
// bytes); false, and the empty text, when there is no such folder or the
// folder and prefix do not fit 259 bytes.
bool LLauncherHangDetectorPath(const char* runtime, const char* cacheHome, const char* home, const char* userName,
                               char (&out)[kLLauncherRunFilePathSize]);

// The launcher's hang detector: it only fixes the run file's path (from
// the real user's name) and deletes the file at exit, unless a running
// program holds it locked.
class LLauncherHangDetector {
public:
    LLauncherHangDetector();
    // The path is cut to the room of the run file's path.
    explicit LLauncherHangDetector(const char* path);
    LLauncherHangDetector(const LLauncherHangDetector&) = delete;
    LLauncherHangDetector& operator=(const LLauncherHangDetector&) = delete;
    ~LLauncherHangDetector();

    const char* GetPath() const { return m_path; }
    // True when a run file was there, unlocked, and is gone.
    bool RemoveRunFile() const;

private:
    char m_path[kLLauncherRunFilePathSize] = {};
};

// The launcher's crash handler: the fatal signals (bad access, bad
// instruction, arithmetic) say so on standard error on an alternate stack,
// then go on to what handled them before. A failure to install is ignored.
class LLauncherExceptionHandlerInstaller {
public:
    LLauncherExceptionHandlerInstaller();
    LLauncherExceptionHandlerInstaller(const LLauncherExceptionHandlerInstaller&) = delete;
    LLauncherExceptionHandlerInstaller& operator=(const LLauncherExceptionHandlerInstaller&) = delete;
    // Puts the former handlers back where ours is still in place.
    ~LLauncherExceptionHandlerInstaller();

    bool IsInstalled() const { return m_installed; }
    static bool IsHandlerInPlace(int signal);

private:
    static constexpr size_t kStackSize = 64 * 1024;
    char* m_stack = nullptr;
    bool m_installed = false;
};

// The recursive lock of the debug-thread table: the thread that holds it
// may take it again.
class LLauncherRecursiveLock {
public:
    LLauncherRecursiveLock()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    LLauncherRecursiveLock(const LLauncherRecursiveLock&) = delete;
    LLauncherRecursiveLock& operator=(const LLauncherRecursiveLock&) = delete;
    ~LLauncherRecursiveLock() { pthread_mutex_destroy(&m_mutex); }
    void Lock() { pthread_mutex_lock(&m_mutex); }
    void Unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};
