// The application bundle's C entry points: the only symbols the bundle
// exports to the launcher.

#include "app/dialogs/MVSmallDialogs.h"
#include "app/mainwindow/MainDialog.h"
#include "launcher/LAppDelegateBundle.h"
#include "library/core/LInstaller.h"
#include "mac/windows/LAppDelegate.h"

// The bundle's language: every build is the same program with the texts
// of its own language; a test language marks its captions instead.
#ifndef DUVEZIZ_BUNDLE_LANGUAGE
#define DUVEZIZ_BUNDLE_LANGUAGE "en"
#endif

namespace {

LMainWindow* CreateMainDialog()
{
    return new MainDialog();
}

} // namespace

extern "C" __attribute__((visibility("default"))) LAppDelegateBundlePrincipal* DuvezizBundleCreatePrincipal()
{
    LAppDelegate::pCreateMainWindow = CreateMainDialog;
    LInstallSetOnInstallHook(&MainDialog::OnInstall);
    MVInstallScoreDialogs();
#ifdef DUVEZIZ_BUNDLE_TEXT_MARK
    LBundleTextsSetMark(DUVEZIZ_BUNDLE_TEXT_MARK);
#endif
    return new LAppDelegate();
}

extern "C" __attribute__((visibility("default"))) const char* DuvezizBundleGetIdentifier()
{
    return "org.duveziz.paid." DUVEZIZ_BUNDLE_LANGUAGE;
}
