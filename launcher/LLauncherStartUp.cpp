/*
 * Holds the launcher's work before and around the bundle: it turns the locale variables into an
 * ordered list of bundle paths, removes a leftover run file and reports fatal signals. For the
 * paths, the locale names are expanded into variants, cut to two-letter tags without repeats, and
 * joined to the executable's folder, with the fallback language last. The texts travel in
 * LLauncherTexts lists of fixed capacity, whose Add refuses what does not fit. The hang detector
 * and the crash handler work through their constructors and destructors, so their effects follow
 * the lifetime of those objects.
 */
#include "launcher/LLauncherStartUp.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// Stores a copy of the text, cut at the first zero byte, so each entry reads back as one C string.
// A null text is stored as an empty one. When the list is full nothing changes and the result is
// false.
bool LLauncherTexts::Add(const char* text, size_t length)
{
    const void* zero = text ? std::memchr(text, 0, length) : nullptr;
    if (!text)
        length = 0;
    else if (zero)
        length = size_t(static_cast<const char*>(zero) - text);
    // The length must be smaller than the room left, since the terminator needs a byte too: with
    // 10 bytes left a text of 9 fits and one of 10 is refused.
    if (m_count >= kMaxCount || length >= kBufferSize - m_used)
        return false;
    if (length)
        std::memcpy(m_buffer + m_used, text, length);
    m_buffer[m_used + length] = 0;
    m_starts[m_count++] = m_used;
    m_used += length + 1;
    return true;
}

bool LLauncherTexts::Add(const char* text)
{
    return Add(text, text ? std::strlen(text) : 0);
}

bool LLauncherTexts::Contains(const char* text) const
{
    for (int i = 0; i < m_count; ++i)
        if (std::strcmp(Get(i), text ? text : "") == 0)
            return true;
    return false;
}

// Copies the pointers, not the texts, so the originals must outlive the result. The caller
// provides argc + 1 places, the last for the closing null. An argument starting with "-psn" is
// dropped only in position 1: "app", "-psn_0_1", "a" becomes "app", "a" and returns 2.
int LLauncherCopyArguments(int argc, char** argv, char** out)
{
    int n = 0;
    for (int i = 0; argv && i < argc && argv[i]; ++i) {
        if (i == 1 && std::strncmp(argv[i], "-psn", 4) == 0)
            continue;
        out[n++] = argv[i];
    }
    out[n] = nullptr;
    return n;
}

namespace {

// A piece of a text: start and length.
struct LLauncherPiece {
    const char* start = "";
    size_t length = 0;
};

// One locale name's variants, most specific first, as the toolkit's
// language list gives them: language[_territory][.codeset][@modifier]
// with the parts left out in turn. The last room of the list stays for
// the closing "C".
constexpr size_t kLocaleRoom = 1024;

// Builds the names by counting a bit mask down from all parts present to none. For "de_CH.UTF-8"
// the mask is 3 and the names are "de_CH.UTF-8", "de_CH", "de.UTF-8" and "de". Territory has a
// higher bit than codeset, which is why "de_CH" comes before "de.UTF-8".
void AppendVariants(LLauncherTexts& names, const char* locale, size_t length)
{
    // No locale name is this long: such an entry is no language.
    if (length >= kLocaleRoom)
        return;
    const char* end = locale + length;
    // The text is split from its end: first the modifier, then the codeset before it, then the
    // territory before that. Each search stays within what is left, so a dot or underscore in a
    // later part cannot split an earlier one. Every piece keeps its separator, so joining pieces
    // needs nothing in between.
    const char* at = static_cast<const char*>(std::memchr(locale, '@', length));
    const LLauncherPiece modifier{at ? at : end, at ? size_t(end - at) : 0};
    const char* restEnd = at ? at : end;
    const char* dot = static_cast<const char*>(std::memchr(locale, '.', size_t(restEnd - locale)));
    const LLauncherPiece codeset{dot ? dot : restEnd, dot ? size_t(restEnd - dot) : 0};
    const char* headEnd = dot ? dot : restEnd;
    const char* underscore = static_cast<const char*>(std::memchr(locale, '_', size_t(headEnd - locale)));
    const LLauncherPiece territory{underscore ? underscore : headEnd, underscore ? size_t(headEnd - underscore) : 0};
    const LLauncherPiece language{locale, size_t((underscore ? underscore : headEnd) - locale)};
    const unsigned kCodeset = 1, kTerritory = 2, kModifier = 4;
    const unsigned mask = (codeset.length ? kCodeset : 0) | (territory.length ? kTerritory : 0) |
                          (modifier.length ? kModifier : 0);
    for (int j = int(mask); j >= 0; --j) {
        // Skips combinations that name a missing part, which would only repeat a name: "de_CH" has
        // mask 2, so 1 is passed over.
        if (unsigned(j) & ~mask)
            continue;
        if (names.GetCount() >= LLauncherTexts::kMaxCount - 1)
            return;
        // The pieces are parts of the locale's own text: a name is never
        // longer than it.
        char name[kLocaleRoom];
        size_t n = 0;
        const LLauncherPiece pieces[] = {language, (j & kTerritory) ? territory : LLauncherPiece{},
                                         (j & kCodeset) ? codeset : LLauncherPiece{},
                                         (j & kModifier) ? modifier : LLauncherPiece{}};
        for (const LLauncherPiece& piece : pieces) {
            std::memcpy(name + n, piece.start, piece.length);
            n += piece.length;
        }
        names.Add(name, n);
    }
}

} // namespace

void LLauncherLanguageNames(const char* language, const char* lcAll, const char* lcMessages, const char* lang,
                            LLauncherTexts& names)
{
    names.Clear();
    // The first variable that is set and not empty decides alone.
    const char* value = nullptr;
    const char* const variables[] = {language, lcAll, lcMessages, lang};
    // Null and empty variables are treated alike; once one has a value, the later ones are not
    // consulted.
    for (const char* v : variables)
        if (v && *v) {
            value = v;
            break;
        }
    // Nothing set reads as "C", whose list is "C" twice.
    if (!value)
        value = "C";
    const char* start = value;
    for (;;) {
        // Entries are separated by colons and keep their order of preference. An empty entry, as
        // in "de::en", adds an empty name.
        const char* end = std::strchr(start, ':');
        AppendVariants(names, start, end ? size_t(end - start) : std::strlen(start));
        if (!end)
            break;
        start = end + 1;
    }
    names.Add("C");
}

// Reduces the names to distinct tags in order of first appearance. With only LANG set to
// "de_CH.UTF-8", the four variants all become "de" and the closing "C" follows, so the result is
// "de", "C".
void LLauncherPreferredLanguages(const char* language, const char* lcAll, const char* lcMessages, const char* lang,
                                 LLauncherTexts& languages)
{
    LLauncherTexts names;
    LLauncherLanguageNames(language, lcAll, lcMessages, lang, names);
    languages.Clear();
    for (int i = 0; i < names.GetCount(); ++i) {
        char tag[3] = {};
        // At most two bytes are copied into three zeroed ones, so the tag is always terminated.
        std::strncpy(tag, names.Get(i), 2);
        // A language never names another folder.
        if (std::strchr(tag, '/'))
            continue;
        if (!languages.Contains(tag))
            languages.Add(tag);
    }
}

void LLauncherPreferredLanguagesFromEnvironment(LLauncherTexts& languages)
{
    LLauncherPreferredLanguages(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                std::getenv("LANG"), languages);
}

void LLauncherBundleCandidates(const char* folder, const LLauncherTexts& languages, LLauncherTexts& paths)
{
    paths.Clear();
    char path[PATH_MAX];
    // The loop runs one step past the last language; that extra step adds the fallback, which is
    // thus tried after all preferred ones.
    for (int i = 0; i <= languages.GetCount(); ++i) {
        const char* language = i < languages.GetCount() ? languages.Get(i) : kLLauncherFallbackLanguage;
        const int n = std::snprintf(path, sizeof path, "%s/%s%s%s", folder ? folder : "", kLLauncherBundleBaseName,
                                    language, kLLauncherBundleSuffix);
        // snprintf returns the length the full path needs, so a value at or above the buffer size
        // means a cut path. It is left out, as it would name some other file.
        if (n > 0 && size_t(n) < sizeof path)
            paths.Add(path, size_t(n));
    }
}

bool LLauncherBundleExists(const char* path)
{
    struct stat st;
    // Symbolic links are followed: a link to a regular file counts, a folder of that name does
    // not.
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool LLauncherExecutableFolder(char* out, size_t size)
{
    if (!out || size == 0)
        return false;
    // From here on every failure leaves an empty text, which main relies on for its message.
    out[0] = 0;
    char exe[PATH_MAX + 1];
    // readlink adds no terminator; the buffer has one byte more than it may fill, for the zero
    // written below.
    const ssize_t n = readlink("/proc/self/exe", exe, PATH_MAX);
    if (n <= 0)
        return false;
    exe[n] = 0;
    char* slash = std::strrchr(exe, '/');
    if (!slash)
        return false;
    // For "/opt/x/app" the folder is "/opt/x". For "/app" the only slash is kept, as the folder
    // would otherwise be empty.
    const size_t length = slash == exe ? 1 : size_t(slash - exe);
    if (length >= size)
        return false;
    std::memcpy(out, exe, length);
    out[length] = 0;
    return true;
}

// Makes a user name fit to be part of a file name by dropping all but ASCII letters, digits, dot,
// underscore and hyphen: "ann lee/x" becomes "annleex". No slash survives, so the result stays one
// path component. A null name, or one that ends up empty, "." or "..", is replaced by the numeric
// user id.
void LLauncherRunFileUserName(const char* source, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    const size_t room = size - 1 < kLLauncherRunFilePathSize - 1 ? size - 1 : kLLauncherRunFilePathSize - 1;
    size_t n = 0;
    for (const char* p = source; p && *p && n < room; ++p) {
        const char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
            c == '-')
            out[n++] = c;
    }
    out[n] = 0;
    if (n == 0 || std::strcmp(out, ".") == 0 || std::strcmp(out, "..") == 0)
        std::snprintf(out, size, "%u", unsigned(getuid()));
}

bool LLauncherHangDetectorPath(const char* runtime, const char* cacheHome, const char* home, const char* userName,
                               char (&out)[kLLauncherRunFilePathSize])
{
    out[0] = 0;
    char folder[kLLauncherRunFilePathSize];
    int n = -1;
    struct stat st;
    // The runtime folder is taken only if it is an absolute path to an existing folder that
    // belongs to this user and gives group and others no rights: mode 0700 passes, 0750 does not.
    // Otherwise the cache folder is used, then the home folder; relative paths are ignored.
    if (runtime && runtime[0] == '/' && std::strlen(runtime) < 200 && stat(runtime, &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0) {
        n = std::snprintf(folder, sizeof folder, "%s", runtime);
    } else if (cacheHome && cacheHome[0] == '/') {
        n = std::snprintf(folder, sizeof folder, "%s/Duveziz", cacheHome);
    } else if (home && home[0] == '/') {
        n = std::snprintf(folder, sizeof folder, "%s/.cache/Duveziz", home);
    } else {
        return false;
    }
    if (n < 0 || size_t(n) >= sizeof folder)
        return false;
    // Trailing slashes go, but a lone "/" stays.
    while (n > 1 && folder[n - 1] == '/')
        folder[--n] = 0;
    // The returned length is where the user name goes: "/run/user/1000/" and "ann" give
    // "/run/user/1000/_duveziz_rl_ann".
    const int prefix = std::snprintf(out, sizeof out, "%s/_duveziz_rl_", folder);
    if (prefix < 0 || size_t(prefix) >= sizeof out) {
        out[0] = 0;
        return false;
    }
    LLauncherRunFileUserName(userName, out + prefix, sizeof out - size_t(prefix));
    return true;
}

LLauncherHangDetector::LLauncherHangDetector()
{
    const passwd* entry = getpwuid(getuid());
    // The result can be ignored, because a failure leaves m_path empty and RemoveRunFile then does
    // nothing. Without a password entry the null name leads to the numeric user id.
    LLauncherHangDetectorPath(std::getenv("XDG_RUNTIME_DIR"), std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"),
                              entry ? entry->pw_name : nullptr, m_path);
}

LLauncherHangDetector::LLauncherHangDetector(const char* path)
{
    std::snprintf(m_path, sizeof m_path, "%s", path ? path : "");
}

LLauncherHangDetector::~LLauncherHangDetector()
{
    RemoveRunFile();
}

bool LLauncherHangDetector::RemoveRunFile() const
{
    if (!m_path[0])
        return false;
    // O_NOFOLLOW refuses a symbolic link at the path's end, and O_NONBLOCK keeps the open from
    // hanging on a pipe that has no writer.
    const int fd = open(m_path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    // A running program (a launch that handed its files to it, or the one
    // before) holds its run file locked: that one is left alone.
    struct stat st;
    bool removed = false;
    // The type check and the lock apply to the opened file. The lock is not waited for, and it is
    // still held during unlink; closing the descriptor releases it.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = unlink(m_path) == 0;
    close(fd);
    return removed;
}

// --- Crash handler ---

namespace {

constexpr int kLLauncherFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kLLauncherFatalSignalCount = int(sizeof kLLauncherFatalSignals / sizeof kLLauncherFatalSignals[0]);
// Indexed like kLLauncherFatalSignals; the handler and the destructor find the action to put back
// by that index.
struct sigaction gLLauncherPreviousActions[kLLauncherFatalSignalCount];
volatile sig_atomic_t gLLauncherHandlerInstalled = 0;

// Uses only write and sigaction, which are allowed inside a signal handler. For a real fault,
// returning runs the failing instruction again, and this time the restored action receives the
// signal.
void LLauncherFatalSignal(int signal)
{
    static const char kText[] = "Duveziz: fatal signal in the launcher's process\n";
    (void)!write(2, kText, sizeof kText - 1);
    // What was there before (the system's default, a sanitizer's report)
    // takes the signal once this handler has returned.
    for (int i = 0; i < kLLauncherFatalSignalCount; ++i)
        if (kLLauncherFatalSignals[i] == signal)
            sigaction(signal, &gLLauncherPreviousActions[i], nullptr);
}

} // namespace

LLauncherExceptionHandlerInstaller::LLauncherExceptionHandlerInstaller()
{
    // If the allocation fails the handler is still installed, just without a stack of its own.
    m_stack = new (std::nothrow) char[kStackSize];
    if (m_stack) {
        stack_t stack{};
        stack.ss_sp = m_stack;
        stack.ss_size = kStackSize;
        stack_t previous{};
        if (sigaltstack(nullptr, &previous) == 0 && !(previous.ss_flags & SS_DISABLE)) {
            // A stack is there already (a sanitizer's): it serves.
            delete[] m_stack;
            m_stack = nullptr;
        } else if (sigaltstack(&stack, nullptr) != 0) {
            delete[] m_stack;
            m_stack = nullptr;
        }
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = LLauncherFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_ONSTACK lets the handler run when the normal stack has overflowed. SA_NODEFER leaves the
    // signal unblocked while the handler runs.
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    bool all = true;
    // The sigaction call stands before "&& all", so each signal is still tried after an earlier
    // one failed.
    for (int i = 0; i < kLLauncherFatalSignalCount; ++i)
        all = sigaction(kLLauncherFatalSignals[i], &action, &gLLauncherPreviousActions[i]) == 0 && all;
    // A failure leaves the start-up going without the handler.
    m_installed = all;
    gLLauncherHandlerInstalled = all ? 1 : 0;
}

LLauncherExceptionHandlerInstaller::~LLauncherExceptionHandlerInstaller()
{
    if (m_installed) {
        for (int i = 0; i < kLLauncherFatalSignalCount; ++i) {
            struct sigaction current;
            // Only our own handler is taken back: the bundle may have put
            // its own in place since.
            if (sigaction(kLLauncherFatalSignals[i], nullptr, &current) == 0 &&
                current.sa_handler == LLauncherFatalSignal)
                sigaction(kLLauncherFatalSignals[i], &gLLauncherPreviousActions[i], nullptr);
        }
        gLLauncherHandlerInstalled = 0;
    }
    if (m_stack) {
        stack_t current{};
        // The stack is switched off only if it is still the registered one, and before it is
        // freed; otherwise a later signal would run on released memory.
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_stack) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        delete[] m_stack;
    }
}

// Asks the system for the current action, so it notices when another handler has replaced this
// one, which the installed flag would not show.
bool LLauncherExceptionHandlerInstaller::IsHandlerInPlace(int signal)
{
    struct sigaction current;
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == LLauncherFatalSignal;
}
