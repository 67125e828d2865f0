#pragma once

// What crosses between the launcher and an application bundle: the
// application-delegate calls, the principal object's start-up calls and
// the two C entry points the launcher looks up. Plain types only: the
// launcher carries none of the library, and each side keeps its own copies
// of the core globals.

// An application-level event as it crosses: the launcher forwards it
// untouched; the bundle turns it into its own event record.
struct LAppDelegateAppleEvent {
    int eventClass = 0;
    int eventId = 0;
    // 'odoc': files or file URLs; 'GURL': one item, the URL.
    const char* const* items = nullptr;
    int itemCount = 0;
    // 'oapp' and 'rapp': the launch data; null when there is none.
    const char* launchData = nullptr;
    // 'quit': the reason, 0 for a plain quit.
    int quitReason = 0;
};

// The calls the application object makes to its delegate, in the order of
// a run: will finish launching, did finish launching, the events, should
// terminate after the last window closed, will terminate.
class LApplicationDelegate {
public:
    virtual void applicationWillFinishLaunching() = 0;
    virtual void applicationDidFinishLaunching() = 0;
    virtual bool applicationShouldTerminateAfterLastWindowClosed() = 0;
    virtual void applicationWillTerminate() = 0;
    virtual void applicationWillHide() = 0;
    virtual void applicationWillUnhide() = 0;
    virtual void handleAppleEventWithReplyEvent(const LAppDelegateAppleEvent& event) = 0;

protected:
    virtual ~LApplicationDelegate() = default;
};

// The bundle's principal object. It is also where the application object
// lives: the window system belongs to the bundle, so the launcher runs the
// event loop through RunApplication, handing in the delegate (its own
// loader) that the loop calls.
class LAppDelegateBundlePrincipal : public LApplicationDelegate {
public:
    // argv holds argc pointers and a null pointer; the five texts are
    // NUL-terminated UTF-8.
    virtual void initApplicationArguementCountBundleIDPaidBundleIDFreeAppstoreIDPaidAppstoreIDFreeBundleIdCurrent(
        char** argv, int argc, const char* bundleIDPaid, const char* bundleIDFree, const char* appstoreIDPaid,
        const char* appstoreIDFree, const char* bundleIdCurrent) = 0;
    // Opens the display, calls the delegate from will-finish-launching to
    // will-terminate around the event loop and returns the process's exit
    // status: 0 after a normal end, 1 when there is no display.
    virtual int RunApplication(LApplicationDelegate* delegate) = 0;
};

// The bundle's exported C entry points.
extern "C" {
// A new principal object, owned by the caller; null on failure.
typedef LAppDelegateBundlePrincipal* (*LAppDelegateBundleCreateFunction)();
// The bundle's identifier; null or empty when it has none.
typedef const char* (*LAppDelegateBundleIdentifierFunction)();
}
constexpr const char* kLAppDelegateBundleCreateSymbol = "DuvezizBundleCreatePrincipal";
constexpr const char* kLAppDelegateBundleIdentifierSymbol = "DuvezizBundleGetIdentifier";
