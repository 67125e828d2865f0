/*
 * Checks what the library has ready by the time the tests run: the log and its folder, the crash
 * handler, the start-up mutexes, a paper size and the region's measurement unit. The environment
 * those depend on is set by two objects with early init priorities, the test home first and the
 * region after it. The tests then compare the library's globals with that environment. Destruction
 * is checked in a forked child, because it happens only when a process exits.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "library/core/LPaperSize.h"
#include "library/core/LStartup.h"
#include "library/core/LStream.h"
#include "library/core/LSystem.h"
#include "tests/library/core/LStartupTestHome.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLStartupUSLocale = "en_US.UTF-8";

// The region the library reads while it loads: one that uses US units, so
// that the value read at load time differs from the C locale's metric.
struct LStartupTestRegion {
    LStartupTestRegion()
    {
        // LC_ALL outranks the single LC_ variables, so an inherited value would hide the one set
        // next.
        unsetenv("LC_ALL");
        setenv("LC_MEASUREMENT", kLStartupUSLocale, 1);
    }
};
__attribute__((init_priority(102))) LStartupTestRegion gLStartupTestRegion;

TEST(LLibraryStartup, DiagnosticsAreInPlaceOnceLoaded)
{
    const std::string home = gLStartupTestHome.home;
    // The real user's name, not USER's.
    char user[260];
    const passwd* entry = getpwuid(getuid());
    LHangDetectorRunFileUserName(entry ? entry->pw_name : nullptr, user);
    EXPECT_EQ(std::string(gLHangDetector.GetPath()), home + "/.cache/Duveziz/_duveziz_rl_" + user);
    EXPECT_EQ(gLHangDetector.GetDescriptor(), -1);
    EXPECT_FALSE(fs::exists(gLHangDetector.GetPath()));

    const std::string logs = home + "/.local/share/Duveziz/Logs";
    EXPECT_TRUE(gLLog.IsInitialized());
    EXPECT_EQ(std::string(gLLog.GetFolder()), logs);
    EXPECT_TRUE(fs::is_directory(logs));
    EXPECT_EQ(gLLog.GetDescriptor(), -1);
    EXPECT_TRUE(gLLog.GetRateLimited().IsEmpty());
    EXPECT_TRUE(glLogErrorRateLimited.IsEmpty());
    EXPECT_EQ(gDatFileNativeSystem.GetCount(), 0u);

    // The crash handler is there for every fatal fault, on this thread's
    // alternate stack.
    ASSERT_TRUE(gLExceptionHandlerInstaller.IsInstalled());
    EXPECT_EQ(std::string(gLExceptionHandlerInstaller.GetReportFolder()), logs);
    const int* signals = LExceptionHandlerInstaller::GetSignals();
    for (int i = 0; i < LExceptionHandlerInstaller::kSignalCount; ++i) {
        struct sigaction current;
        // A null new action only queries, so the handlers stay installed.
        ASSERT_EQ(sigaction(signals[i], nullptr, &current), 0);
        EXPECT_EQ(current.sa_flags & (SA_SIGINFO | SA_ONSTACK), SA_SIGINFO | SA_ONSTACK) << signals[i];
    }
    stack_t stack;
    ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
    EXPECT_EQ(stack.ss_size, LExceptionHandlerInstaller::kAlternateStackSize);
}

TEST(LLibraryStartup, TheStartUpMutexesAreRecursive)
{
    LLockObject* locks[] = {&loDebugThreads, &gmtxLogErrorRateLimited, &gDatFileNativeSystem.GetLock(),
                            &gLLog.GetLock()};
    for (LLockObject* lock : locks) {
        lock->Lock();
        ASSERT_TRUE(lock->TryLock());
        bool taken = true;
        // The owner's own TryLock succeeds on a recursive mutex, so only another thread can show
        // that it is held.
        std::thread([&] { taken = lock->TryLock(); }).join();
        EXPECT_FALSE(taken);
        // Lock and TryLock each raised the count, so both must be undone before the second thread
        // can take it.
        lock->Unlock();
        lock->Unlock();
        std::thread([&] {
            taken = lock->TryLock();
            if (taken)
                lock->Unlock();
        }).join();
        EXPECT_TRUE(taken);
    }
}

TEST(LLibraryStartup, PaperSizesAndTheRegionsUnitsAreKnownOnceLoaded)
{
    double width = 0, height = 0;
    LPaperSizeGetPhysicalDimensionsMm(5, width, height);
    EXPECT_EQ(width, 210.0);
    EXPECT_EQ(height, 297.0);

    // Only a probe: newlocale fails when the locale is missing, and the unit would then say
    // nothing about the load.
    locale_t us = newlocale(LC_MEASUREMENT_MASK, kLStartupUSLocale, static_cast<locale_t>(0));
    if (!us)
        GTEST_SKIP() << kLStartupUSLocale << " is not installed";
    freelocale(us);
    EXPECT_EQ(LUnitsGetMeasurementUnit(), 1);
    // Read once at load: a later change of the region does not reach it.
    setenv("LC_MEASUREMENT", "C", 1);
    EXPECT_EQ(LUnitsGetRegionMeasurementUnit(), 0);
    EXPECT_EQ(LUnitsGetMeasurementUnit(), 1);
    // Put back for later tests in this process, which share its environment.
    setenv("LC_MEASUREMENT", kLStartupUSLocale, 1);
}

// At exit the start-up objects are destroyed: the run file a normal run
// held is gone afterwards.
TEST(LLibraryStartup, ExitDestroysTheStartUpObjects)
{
    const std::string path = gLHangDetector.GetPath();
    const pid_t child = fork();
    if (child == 0) {
        if (gLHangDetector.OpenRunFile(LHangDetector::GetStartRecord()) != kLHangDetectorRunFileCreated ||
            !fs::exists(path))
            _exit(3);
        // std::exit runs the destructors of static objects, which _exit skips. The test home's
        // destructor returns early in the child because the pid differs, so the folder stays and a
        // missing run file cannot be due to its removal.
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
