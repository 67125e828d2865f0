#include "launcher/LLauncherStartUp.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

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

// One locale name's variants, most specific first, as the toolkit's
// language list gives them: language[_territory][.codeset][@modifier]
// with the parts left out in turn.
void AppendVariants(std::vector<std::string>& names, const std::string& locale)
{
    const size_t at = locale.find('@');
    const std::string modifier = at == std::string::npos ? "" : locale.substr(at);
    const std::string rest = locale.substr(0, at);
    const size_t dot = rest.find('.');
    const std::string codeset = dot == std::string::npos ? "" : rest.substr(dot);
    const std::string head = rest.substr(0, dot);
    const size_t underscore = head.find('_');
    const std::string territory = underscore == std::string::npos ? "" : head.substr(underscore);
    const std::string language = head.substr(0, underscore);
    const unsigned kCodeset = 1, kTerritory = 2, kModifier = 4;
    const unsigned mask = (codeset.empty() ? 0 : kCodeset) | (territory.empty() ? 0 : kTerritory) |
                          (modifier.empty() ? 0 : kModifier);
    for (int j = int(mask); j >= 0; --j) {
        if (unsigned(j) & ~mask)
            continue;
        names.push_back(language + ((j & kTerritory) ? territory : "") + ((j & kCodeset) ? codeset : "") +
                        ((j & kModifier) ? modifier : ""));
    }
}

} // namespace

std::vector<std::string> LLauncherLanguageNames(const char* language, const char* lcAll, const char* lcMessages,
                                                const char* lang)
{
    // The first variable that is set and not empty decides alone.
    const char* value = nullptr;
    for (const char* v : {language, lcAll, lcMessages, lang})
        if (v && *v) {
            value = v;
            break;
        }
    // Nothing set reads as "C", whose list is "C" twice.
    if (!value)
        value = "C";
    std::vector<std::string> names;
    {
        const char* start = value;
        for (;;) {
            const char* end = std::strchr(start, ':');
            AppendVariants(names, std::string(start, end ? size_t(end - start) : std::strlen(start)));
            if (!end)
                break;
            start = end + 1;
        }
    }
    names.push_back("C");
    return names;
}

std::vector<std::string> LLauncherPreferredLanguages(const char* language, const char* lcAll,
                                                     const char* lcMessages, const char* lang)
{
    std::vector<std::string> languages;
    for (const std::string& name : LLauncherLanguageNames(language, lcAll, lcMessages, lang)) {
        const std::string tag = name.substr(0, 2);
        // A language never names another folder.
        if (tag.find('/') != std::string::npos)
            continue;
        if (std::find(languages.begin(), languages.end(), tag) == languages.end())
            languages.push_back(tag);
    }
    return languages;
}

std::vector<std::string> LLauncherPreferredLanguagesFromEnvironment()
{
    return LLauncherPreferredLanguages(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                       std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::vector<std::string> LLauncherBundleCandidates(const std::string& folder,
                                                   const std::vector<std::string>& languages)
{
    std::vector<std::string> paths;
    for (const std::string& language : languages)
        paths.push_back(folder + "/" + kLLauncherBundleBaseName + language + kLLauncherBundleSuffix);
    paths.push_back(folder + "/" + kLLauncherBundleBaseName + kLLauncherFallbackLanguage + kLLauncherBundleSuffix);
    return paths;
}

bool LLauncherBundleExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LLauncherExecutableFolder()
{
    char exe[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", exe, PATH_MAX);
    if (n <= 0)
        return std::string();
    exe[n] = 0;
    std::string path(exe);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LLauncherRunFileUserName(const char* source)
{
    std::string name;
    for (const char* p = source; p && *p && name.size() < 259; ++p) {
        const char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
            c == '-')
            name += c;
    }
    if (name.empty() || name == "." || name == "..")
        name = std::to_string(unsigned(getuid()));
    return name;
}

std::string LLauncherHangDetectorPath(const char* runtime, const char* cacheHome, const char* home,
                                      const char* userName)
{
    std::string folder;
    struct stat st;
    if (runtime && runtime[0] == '/' && std::strlen(runtime) < 200 && stat(runtime, &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0) {
        folder = runtime;
    } else if (cacheHome && cacheHome[0] == '/') {
        folder = std::string(cacheHome) + "/Duveziz";
    } else if (home && home[0] == '/') {
        folder = std::string(home) + "/.cache/Duveziz";
    } else {
        return std::string();
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string prefix = folder + "/_duveziz_rl_";
    if (prefix.size() > 259)
        return std::string();
    std::string name = LLauncherRunFileUserName(userName);
    name.resize(std::min(name.size(), 259 - prefix.size()));
    return prefix + name;
}

LLauncherHangDetector::LLauncherHangDetector()
{
    const passwd* entry = getpwuid(getuid());
    m_path = LLauncherHangDetectorPath(std::getenv("XDG_RUNTIME_DIR"), std::getenv("XDG_CACHE_HOME"),
                                       std::getenv("HOME"), entry ? entry->pw_name : nullptr);
}

LLauncherHangDetector::~LLauncherHangDetector()
{
    RemoveRunFile();
}

bool LLauncherHangDetector::RemoveRunFile() const
{
    if (m_path.empty())
        return false;
    const int fd = open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    // A running program (a launch that handed its files to it, or the one
    // before) holds its run file locked: that one is left alone.
    struct stat st;
    bool removed = false;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = unlink(m_path.c_str()) == 0;
    close(fd);
    return removed;
}

// --- Crash handler ---

namespace {

constexpr int kLLauncherFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kLLauncherFatalSignalCount = int(sizeof kLLauncherFatalSignals / sizeof kLLauncherFatalSignals[0]);
struct sigaction gLLauncherPreviousActions[kLLauncherFatalSignalCount];
volatile sig_atomic_t gLLauncherHandlerInstalled = 0;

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
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    bool all = true;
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
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_stack) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        delete[] m_stack;
    }
}

bool LLauncherExceptionHandlerInstaller::IsHandlerInPlace(int signal)
{
    struct sigaction current;
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == LLauncherFatalSignal;
}
