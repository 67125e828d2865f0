// The launcher's process start-up and main.

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "launcher/LAppDelegateLoader.h"
#include "launcher/LLauncherStartUp.h"

// The launcher's own copy of the command line; the bundle keeps another.
int gargc = 0;
char** gargv = nullptr;

namespace {

// The launcher's debug-thread table: only its main thread is entered.
struct LLauncherThreadRecord {
    long threadNumber = 0;
    char name[8] = {};
};
LLauncherThreadRecord gLauncherThreads[4];
int gnLauncherThreads = 0;

} // namespace

// The launcher's static objects, made in this order before main and
// destroyed in the reverse order at exit: the hang detector (its path
// only; the run file goes at exit), the debug-thread lock, the crash
// handler.
LLauncherHangDetector gLHangDetector;
LLauncherRecursiveLock loDebugThreads;
LLauncherExceptionHandlerInstaller gLExceptionHandlerInstaller;

namespace {

void LDebugThreadDataStartThread(const char* name)
{
    loDebugThreads.Lock();
    if (gnLauncherThreads < int(sizeof gLauncherThreads / sizeof gLauncherThreads[0])) {
        LLauncherThreadRecord& record = gLauncherThreads[gnLauncherThreads++];
        record.threadNumber = syscall(SYS_gettid);
        std::snprintf(record.name, 5, "%s", name);
    }
    loDebugThreads.Unlock();
}

// The process initialisation the bundle repeats for its own globals. The
// user's umask stays: files the program creates get the modes its code
// asks for, narrowed by the user's choice.
bool LUnixAppInitCommon(int argc, char** argv)
{
    LDebugThreadDataStartThread("MAIN");
    static char* noArguments[1] = {nullptr};
    gargv = noArguments;
    gargc = 0;
    if (argc > 0 && argv) {
        gargv = new char*[size_t(argc) + 1];
        gargc = LLauncherCopyArguments(argc, argv, gargv);
    }
    std::setlocale(LC_ALL, "");
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = 1024;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return true;
}

} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LLAUNCHER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LLAUNCHER_ADDRESS_SANITIZER)
// The sanitizer's runtime asks the executable for these at start; the
// bundle's own copies (platform/drawing/PFont.cpp) stay local to it. The same
// suppressions: Pango's ahead-of-time font matches that outlive their font
// map.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpangoft2-1.0.so\nleak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv)
{
    LUnixAppInitCommon(argc, argv);
    // The window system lives in the bundle: it is loaded before the
    // application object can exist, and the loop runs through it.
    static LAppDelegateLoader loader;
    static char folder[PATH_MAX];
    static LLauncherTexts languages, candidates;
    // Without its own folder the launcher tries no path at all: an empty
    // folder would read as the file system's root.
    if (LLauncherExecutableFolder(folder, sizeof folder)) {
        LLauncherPreferredLanguagesFromEnvironment(languages);
        LLauncherBundleCandidates(folder, languages, candidates);
    }
    if (!loader.LoadBundle(candidates, gargv, gargc)) {
        std::fprintf(stderr,
                     "Duveziz: no application bundle found: looked for %s%s%s beside the launcher in %s, "
                     "for the preferred languages and for \"%s\".\n",
                     kLLauncherBundleBaseName, "<language>", kLLauncherBundleSuffix,
                     folder[0] ? folder : "(unknown folder)", kLLauncherFallbackLanguage);
        return 1;
    }
    return loader.Run();
}
