/*
 * Checks and splits URI references, and passes a path or address to the desktop's opener in a
 * detached child process. PWebURLCreateWithString cuts the text at its delimiters, has the helpers
 * check the parts, and builds an object only when they all pass. PDesktopOpen does not use that
 * parser: it picks the installed launcher, or PDesktopSpawnDetached when none is set, and calls it
 * with a small argument vector. The launcher slot is the state shared between calls, and its mutex
 * guards it.
 */
#include "platform/files/PDesktop.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// PWebURL's constructor is private and this struct is its friend. With std::nothrow, a failed
// allocation of the object gives a null pointer instead of an exception.
struct PWebURLFactory {
    static PRef<PWebURL> Make(std::string text, std::string scheme, std::string host)
    {
        return PRef<PWebURL>::Adopt(new (std::nothrow)
                                        PWebURL(std::move(text), std::move(scheme), std::move(host)));
    }
};

namespace {

// Plain ASCII ranges, so the answer does not change with the locale as isalpha's can.
bool PDesktopIsAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool PDesktopIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool PDesktopIsHex(char c)
{
    return PDesktopIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool PDesktopIsUnreserved(char c)
{
    return PDesktopIsAlpha(c) || PDesktopIsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool PDesktopIsSubDelim(char c)
{
    // strchr also finds the terminating null of its string, so without the second test a null
    // character would count as a delimiter.
    return std::strchr("!$&'()*+,;=", c) != nullptr && c != 0;
}

// Checks text[begin, end) against the allowed characters (besides
// unreserved ones, sub-delimiters and escapes).
bool PDesktopCheckPart(const std::string& text, size_t begin, size_t end, const char* extra)
{
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the part: "%2" with end 2 fails because 0 + 2 >= 2,
            // while "%2F" with end 3 passes.
            if (i + 2 >= end || !PDesktopIsHex(text[i + 1]) || !PDesktopIsHex(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        if (PDesktopIsUnreserved(c) || PDesktopIsSubDelim(c))
            continue;
        if (c != 0 && std::strchr(extra, c))
            continue;
        return false;
    }
    return true;
}

// Splits text[begin, end) into user info, host and port; host is written only on success. "u@h:80"
// gives the host "h".
bool PDesktopCheckAuthority(const std::string& text, size_t begin, size_t end, std::string& host)
{
    size_t hostBegin = begin;
    // The first '@' ends the user info. A second one lands in the host or port, where it is not an
    // allowed character.
    const size_t at = text.find('@', begin);
    if (at != std::string::npos && at < end) {
        if (!PDesktopCheckPart(text, begin, at, ":"))
            return false;
        hostBegin = at + 1;
    }
    size_t hostEnd = end;
    size_t portBegin = end;
    // Inside brackets colons belong to the address, so a port is looked for only right after the
    // closing one. Counted from the bracket, "[::1]:80" gives hostEnd 5 and portBegin 6; the
    // brackets stay in the host.
    if (hostBegin < end && text[hostBegin] == '[') {
        const size_t close = text.find(']', hostBegin);
        if (close == std::string::npos || close >= end)
            return false;
        for (size_t i = hostBegin + 1; i < close; ++i)
            if (!PDesktopIsHex(text[i]) && text[i] != ':' && text[i] != '.' && text[i] != 'v' &&
                text[i] != 'V')
                return false;
        hostEnd = close + 1;
        if (hostEnd < end) {
            if (text[hostEnd] != ':')
                return false;
            portBegin = hostEnd + 1;
        }
    } else {
        const size_t colon = text.find(':', hostBegin);
        if (colon != std::string::npos && colon < end) {
            hostEnd = colon;
            portBegin = colon + 1;
        }
        if (!PDesktopCheckPart(text, hostBegin, hostEnd, ""))
            return false;
    }
    // An empty port, as in "h:", passes. Five digits at most keep the sum at 99999 or less, so it
    // cannot overflow before the range test.
    if (portBegin < end) {
        if (end - portBegin > 5)
            return false;
        unsigned port = 0;
        for (size_t i = portBegin; i < end; ++i) {
            if (!PDesktopIsDigit(text[i]))
                return false;
            port = port * 10 + static_cast<unsigned>(text[i] - '0');
        }
        if (port > 65535)
            return false;
    }
    host = text.substr(hostBegin, hostEnd - hostBegin);
    return true;
}

// The launcher and its context belong together and are read and written under the mutex as a pair.
// A null launcher stands for the built-in one.
struct PDesktopLauncherSlot {
    std::mutex mutex;
    PDesktopLauncher launcher = nullptr;
    void* context = nullptr;
};

PDesktopLauncherSlot& PDesktopGetLauncherSlot()
{
    static PDesktopLauncherSlot slot;
    return slot;
}

// Waits for the child so that it does not stay a zombie; its exit status is dropped. The pid
// travels in the pointer value itself, so there is nothing to free. A wait interrupted by a signal
// is started again.
void* PDesktopReapChild(void* argument)
{
    const pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(argument));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
}

// The built-in launcher; it needs no context. True means that the process was started, not that
// the opener managed to show the target.
bool PDesktopSpawnDetached(const char* const* argv, void*)
{
    if (!argv || !argv[0])
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    // Only objects that were initialised may be destroyed, so a failure here undoes the first one
    // alone.
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // Blocked and ignored signals are inherited through exec. The empty set becomes the child's
    // mask, and the full set names the signals put back to their default action.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The opener and what it starts outlive us and must not get our
    // terminal's signals or our open descriptors.
    bool ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                 posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                 posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                           POSIX_SPAWN_SETSIGDEF) == 0 &&
                 posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                 posix_spawnattr_setsigdefault(&attributes, &all) == 0;
    pid_t pid = -1;
    if (ready)
        ready = posix_spawnp(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv),
                             environ) == 0;
    // Released before the result is looked at, so success and failure both pass through here.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!ready)
        return false;
    // The thread is detached because nobody joins it. If none can be created, the wait happens on
    // the calling thread and this call returns when the child has ended.
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &PDesktopReapChild,
                       reinterpret_cast<void*>(static_cast<intptr_t>(pid))) == 0)
        pthread_detach(thread);
    else
        PDesktopReapChild(reinterpret_cast<void*>(static_cast<intptr_t>(pid)));
    return true;
}

} // namespace

PRef<PWebURL> PWebURLCreateWithString(const char* cText)
{
    if (!cText)
        return PRef<PWebURL>();
    const std::string text(cText);
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F)
            return PRef<PWebURL>();
    }
    const size_t end = text.size();
    // The '#' is found first because a '?' behind it belongs to the fragment: in "a#b?c" query
    // falls back to 1, the fragment's offset. A missing delimiter likewise collapses its part to
    // an empty range.
    const size_t hash = text.find('#');
    const size_t fragment = hash == std::string::npos ? end : hash;
    const size_t question = text.find('?');
    const size_t query = question == std::string::npos || question > fragment ? fragment : question;

    std::string scheme;
    size_t position = 0;
    if (!text.empty() && PDesktopIsAlpha(text[0])) {
        size_t i = 1;
        while (i < end && (PDesktopIsAlpha(text[i]) || PDesktopIsDigit(text[i]) || text[i] == '+' ||
                           text[i] == '-' || text[i] == '.'))
            ++i;
        // The leading run is a scheme only if a colon ends it. For "a/b" the run stops at the
        // slash, scheme stays empty and position stays 0.
        if (i < end && text[i] == ':') {
            scheme = text.substr(0, i);
            for (char& c : scheme)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            position = i + 1;
        }
    }
    std::string host;
    // The authority ends at the next slash, or at the query or fragment if that comes sooner; the
    // path check then resumes from there.
    if (position + 1 < query && text[position] == '/' && text[position + 1] == '/') {
        const size_t begin = position + 2;
        size_t authorityEnd = text.find('/', begin);
        if (authorityEnd == std::string::npos || authorityEnd > query)
            authorityEnd = query;
        if (!PDesktopCheckAuthority(text, begin, authorityEnd, host))
            return PRef<PWebURL>();
        position = authorityEnd;
    } else if (scheme.empty()) {
        // A relative reference's first segment cannot hold a colon: it
        // would read as a scheme.
        const size_t slash = text.find('/');
        // "1a:b" is refused here, as a scheme cannot start with a digit. "./a:b" passes since its
        // slash comes before the colon, and "a?b:c" since its segment ends at the '?'.
        const size_t colon = text.find(':');
        const size_t segmentEnd = slash == std::string::npos || slash > query ? query : slash;
        if (colon != std::string::npos && colon < segmentEnd)
            return PRef<PWebURL>();
    }
    if (!PDesktopCheckPart(text, position, query, ":@/"))
        return PRef<PWebURL>();
    // The + 1 steps over the delimiter. A '?' may appear again in either part, but a second '#' is
    // refused in the fragment.
    if (query < fragment && !PDesktopCheckPart(text, query + 1, fragment, ":@/?"))
        return PRef<PWebURL>();
    if (fragment < end && !PDesktopCheckPart(text, fragment + 1, end, ":@/?"))
        return PRef<PWebURL>();
    return PWebURLFactory::Make(text, std::move(scheme), std::move(host));
}

void PDesktopSetLauncher(PDesktopLauncher launcher, void* context)
{
    PDesktopLauncherSlot& slot = PDesktopGetLauncherSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.launcher = launcher;
    // The context is dropped along with the launcher, so no stale pointer is kept.
    slot.context = launcher ? context : nullptr;
}

bool PDesktopOpen(const char* target)
{
    if (!target || !*target || target[0] == '-')
        return false;
    PDesktopLauncher launcher = &PDesktopSpawnDetached;
    void* context = nullptr;
    {
        // The pair is copied and the lock released before the call, so a launcher may itself call
        // PDesktopSetLauncher without deadlocking. A context must therefore outlive calls already
        // under way, not just its stay in the slot.
        PDesktopLauncherSlot& slot = PDesktopGetLauncherSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (slot.launcher) {
            launcher = slot.launcher;
            context = slot.context;
        }
    }
    // The vector lives on this stack frame and borrows target; a launcher that needs them after
    // returning must copy them.
    const char* argv[] = {"xdg-open", target, nullptr};
    return launcher(argv, context);
}
