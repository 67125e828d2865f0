/*
 * Finds the language bundle, makes its principal object and then stands between that object and
 * the event loop. LoadBundle has to succeed before Run is useful, because Run enters the loop
 * through the principal object and passes this loader as the delegate. The loop's calls come back
 * to the forwarding methods, which hand them to the same principal object. All of them share one
 * pointer, which LoadBundle sets once; while it is null the forwarding methods do nothing.
 */
#include "launcher/LAppDelegateLoader.h"

#include <cstdio>
#include <dlfcn.h>

#include "launcher/LLauncherStartUp.h"

bool LAppDelegateLoader::LoadBundle(const LLauncherTexts& candidates, char** argv, int argc)
{
    // A second call keeps the first bundle and ignores the new candidates.
    if (appDelegateBundle)
        return true;
    for (int i = 0; i < candidates.GetCount(); ++i) {
        const char* path = candidates.Get(i);
        // A language without a bundle is normal, so a missing file is passed over without a
        // message.
        if (!LLauncherBundleExists(path))
            continue;
        // Local: the bundle's copies of the library's globals stay its own.
        void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // Reading the error also clears it, so it is fetched once and kept.
            const char* reason = dlerror();
            std::fprintf(stderr, "Duveziz: cannot load %s: %s\n", path, reason ? reason : "unknown error");
            continue;
        }
        auto create = reinterpret_cast<LAppDelegateBundleCreateFunction>(dlsym(handle, kLAppDelegateBundleCreateSymbol));
        auto identifier =
            reinterpret_cast<LAppDelegateBundleIdentifierFunction>(dlsym(handle, kLAppDelegateBundleIdentifierSymbol));
        // Only the create function is required. Without an identifier function, or with a null
        // identifier, the bundle still loads and receives an empty text.
        LAppDelegateBundlePrincipal* principal = create ? create() : nullptr;
        if (!principal) {
            std::fprintf(stderr, "Duveziz: %s is not an application bundle of this program\n", path);
            // Its static objects may be in use by now: it stays loaded.
            continue;
        }
        const char* id = identifier ? identifier() : nullptr;
        // Set before the initialisation call, so the loader already forwards while the bundle
        // initialises.
        appDelegateBundle = principal;
        std::snprintf(m_loadedPath, sizeof m_loadedPath, "%s", path);
        principal->initApplicationArguementCountBundleIDPaidBundleIDFreeAppstoreIDPaidAppstoreIDFreeBundleIdCurrent(
            argv, argc, kLLauncherBundleIDPaid, kLLauncherBundleIDFree, kLLauncherAppstoreIDPaid,
            kLLauncherAppstoreIDFree, id ? id : "");
        return true;
    }
    return false;
}

int LAppDelegateLoader::Run()
{
    return appDelegateBundle ? appDelegateBundle->RunApplication(this) : 1;
}

void LAppDelegateLoader::applicationWillFinishLaunching()
{
    if (appDelegateBundle)
        appDelegateBundle->applicationWillFinishLaunching();
}

void LAppDelegateLoader::applicationDidFinishLaunching()
{
    if (appDelegateBundle)
        appDelegateBundle->applicationDidFinishLaunching();
}

bool LAppDelegateLoader::applicationShouldTerminateAfterLastWindowClosed()
{
    // Without a bundle the answer is false.
    return appDelegateBundle && appDelegateBundle->applicationShouldTerminateAfterLastWindowClosed();
}

void LAppDelegateLoader::applicationWillTerminate()
{
    if (appDelegateBundle)
        appDelegateBundle->applicationWillTerminate();
}

void LAppDelegateLoader::applicationWillHide()
{
    if (appDelegateBundle)
        appDelegateBundle->applicationWillHide();
}

void LAppDelegateLoader::applicationWillUnhide()
{
    if (appDelegateBundle)
        appDelegateBundle->applicationWillUnhide();
}

void LAppDelegateLoader::handleAppleEventWithReplyEvent(const LAppDelegateAppleEvent& event)
{
    if (appDelegateBundle)
        appDelegateBundle->handleAppleEventWithReplyEvent(event);
}
