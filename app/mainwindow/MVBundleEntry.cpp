// The application bundle's C entry points: the only symbols the bundle
// exports to the launcher.

#include "app/mainwindow/MainDialog.h"
#include "launcher/LAppDelegateBundle.h"
#include "mac/LAppDelegate.h"

namespace {

LMainWindow* CreateMainDialog()
{
    return new MainDialog();
}

} // namespace

extern "C" __attribute__((visibility("default"))) LAppDelegateBundlePrincipal* DuvezizBundleCreatePrincipal()
{
    LAppDelegate::pCreateMainWindow = CreateMainDialog;
    return new LAppDelegate();
}

extern "C" __attribute__((visibility("default"))) const char* DuvezizBundleGetIdentifier()
{
    return "org.duveziz.paid.en";
}
