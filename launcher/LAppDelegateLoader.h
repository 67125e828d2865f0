#pragma once

#include <climits>

#include "launcher/LAppDelegateBundle.h"
#include "launcher/LLauncherStartUp.h"

// The launcher's application delegate: it loads the language bundle,
// creates the bundle's principal object, hands it the command line and
// forwards every delegate call to it unchanged. The principal object is
// kept for the life of the process and never released.
class LAppDelegateLoader : public LApplicationDelegate {
public:
    LAppDelegateLoader() = default;
    LAppDelegateLoader(const LAppDelegateLoader&) = delete;
    LAppDelegateLoader& operator=(const LAppDelegateLoader&) = delete;
    ~LAppDelegateLoader() override = default;

    // Tries the candidates in order (LLauncherBundleCandidates): the first
    // existing file that loads with its two entry points gives the
    // principal object, which receives the arguments and the identifiers.
    // A file that is there but does not load is reported on standard error
    // and the next one is tried. False when none gave an object.
    bool LoadBundle(const LLauncherTexts& candidates, char** argv, int argc);
    // The event loop, run through the principal object with this delegate;
    // its exit status. 1 without a principal object.
    int Run();

    LAppDelegateBundlePrincipal* GetPrincipal() const { return appDelegateBundle; }
    // The empty text before a bundle was loaded.
    const char* GetLoadedPath() const { return m_loadedPath; }

    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override;
    void applicationWillTerminate() override;
    void applicationWillHide() override;
    void applicationWillUnhide() override;
    void handleAppleEventWithReplyEvent(const LAppDelegateAppleEvent& event) override;

private:
    LAppDelegateBundlePrincipal* appDelegateBundle = nullptr;
    char m_loadedPath[PATH_MAX] = {};
};

// The launcher's fixed identifiers handed to the bundle.
constexpr const char* kLLauncherBundleIDPaid = "org.duveziz.paid";
constexpr const char* kLLauncherBundleIDFree = "org.duveziz.free";
constexpr const char* kLLauncherAppstoreIDPaid = "1000000001";
constexpr const char* kLLauncherAppstoreIDFree = "1000000002";
