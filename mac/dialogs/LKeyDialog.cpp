#include "mac/dialogs/LKeyDialog.h"

#include "mac/windows/LEventQueue.h"
#include "platform/windows/PWindow.h"

namespace {

bool LKeyDialogWindowGone(void* context)
{
    return !static_cast<const LMacWindow*>(context)->IsWindowValid();
}

} // namespace

template <class T>
void LMacKeyDialog<T>::ProcessKeysLoop()
{
    // The loop sleeps until something arrives instead of spinning, and
    // every turn hands the pending events on, as a modal run would.
    LEventQueueRunUntilStopConditionOrTimeout(LKeyDialogWindowGone, static_cast<LMacWindow*>(this), false, 0);
}

template class LMacKeyDialog<LDialog>;
template class LMacKeyDialog<LModelessDialog>;

void LModelessKeyDialog::Open(PView* parentView, const char*)
{
    OpenPanel(parentView, 200, 200);
}

void LModelessKeyDialog::OpenBlank(PView* parentView, int w, int h)
{
    OpenPanel(parentView, w, h);
}

void LModelessKeyDialog::OpenPanel(PView* parentView, int w, int h)
{
    // One window per dialog: an open one (or one still closing) stays as
    // it is.
    if (m_rootView || m_platformWindow)
        return;
    CreateCocoaWindow(w, h, PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable, true, nullptr);
    Run(LDialogParentOfView(parentView), kLCocoaDialogCenterNone);
}
