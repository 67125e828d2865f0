/*
 * Runs a resizable modal dialog that keeps a minimum size and restores its size from settings.
 * Open creates the window, installs the key and resize handlers, restores the size and only then
 * enters the modal run; the layout methods place the root table below the toolbar.
 */
#include "mac/dialogs/LResizableDialog.h"

#include "library/core/LSettings.h"
#include "mac/menus/LToolBar.h"
#include "platform/windows/PWindow.h"

bool LResizableDialog::Open(PView* parentView, const char* settingsName, int w, int h, int minW, int minH, int,
                            int)
{
    if (IsWindowValid()) {
        ShowWindow(true);
        return false;
    }
    const int width = RoundCharWidth(float(w)), height = RoundCharHeight(float(h));
    const int minWidth = RoundCharWidth(float(minW)), minHeight = RoundCharHeight(float(minH));
    CreateCocoaWindow(width, height, PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable, false,
                      nullptr);
    InitKeyHandler(*this);
    m_settingsName = settingsName;
    m_owner = GetThisProperty(m_rootView);
    if (m_owner) {
        ResizableHandlerSet(this);
        m_minWidth = minWidth;
        m_minHeight = minHeight;
        MinimumSizeSet(minWidth, minHeight);
    }
    WindowSizeSettingsRestore(settingsName, width, height, minWidth, minHeight, false);
    // Where the user left it, once it was ever closed; centred before that.
    char kept[32] = {};
    // A stored X is the sign of a remembered position; with a null settings name the buffer stays
    // empty and the dialog is centred.
    if (settingsName)
        LUserSettingGetString(settingsName, "X", "", kept);
    const bool result =
        RunModal(LDialogParentOfView(parentView), kept[0] ? kLCocoaDialogCenterNone : kLCocoaDialogCenterScreen);
    // The run ends with the window gone: its view is not held on to.
    if (!m_rootView)
        DestroyKeyHandler();
    return result;
}

bool LResizableDialog::LayoutControls(int w, int h)
{
    const int th = LToolBar::GetToolBarHeight(m_rootView);
    LayoutControls(0, th, w, h);
    return true;
}

void LResizableDialog::LayoutControls(int x, int y, int w, int h)
{
    if (m_rootTable.HasRows())
        m_rootTable.Layout(*this, x, y, w, h);
}

void LResizableDialog::Close()
{
    // A close without a code counts as OK when modeless and as Cancel when modal.
    Close(m_modeless ? kCmOk : kCmCancel);
}
