#include "app/mainwindow/MVPopupDialog.h"

#include "platform/PNotificationCenter.h"

// A parent that goes while the caller waits takes the panel with it, so
// the wait always ends.
void MVPopupDialog::ParentDestroyed(void* context, const char*, PObject*)
{
    auto* dialog = static_cast<MVPopupDialog*>(context);
    if (dialog->IsWindowValid())
        dialog->Close(kCmCancel);
}

uint8_t MVPopupDialog::Open(LWindow& parent, int x, int y, int width, int height, const char* data)
{
    // One window per dialog: a dialog open already keeps the caller out.
    if (IsWindowValid() || !parent.IsWindowValid())
        return 0;
    pData = data;
    rect = LRectangle{x, y, x + (width > 0 ? width : 1), y + (height > 0 ? height : 1)};
    nResult = 0;
    if (!OpenBlankThinFrame(parent.GetRootView()) || !IsWindowValid())
        return 0;
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    const uint64_t observer = centre.AddObserver(kLMacWindowDestroyNotification, parent.GetRootView(),
                                                 ParentDestroyed, this);
    ShowWindow(true);
    ProcessKeysLoop();
    centre.RemoveObserver(observer);
    return nResult;
}

void MVPopupDialog::InitDialog()
{
    LMacKeyDialog<LModelessDialog>::InitDialog();
    MoveWindowPixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, true);
}
