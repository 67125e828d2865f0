/*
 * Runs a dialog as a floating window and ties its life to its parent's by notifications. Without
 * auto-close the dialog follows its parent's closing and, if it has no miniaturise button, its
 * miniaturising; with auto-close, a parent event or a loss of focus sends the cancel command. A
 * focus loss is judged at once if some window is key, otherwise after a short timer. Observers and
 * timer hold a bare pointer to the dialog, so both Close and the destructor take them down.
 */
#include "mac/dialogs/LModelessDialog.h"

#include "mac/windows/LMacWindowManager.h"
#include "platform/windows/PApplication.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"

namespace {

// How long a focus loss waits for another window of ours to gain it.
constexpr int64_t kLModelessFocusSettleMicroseconds = 100000;

} // namespace

LModelessDialog::LModelessDialog()
{
    m_modeless = true;
}

LModelessDialog::~LModelessDialog()
{
    if (IsWindowValid())
        Close(kCmOk);
    // Close returns early without a root view, so the observers and the timer are taken down here
    // for that case too.
    RemovePlainObservers();
    RemoveAutoCloseObservers();
    StopFocusCheck();
}

bool LModelessDialog::Run(LWindow* parent, LCocoaDialogCenterMode mode)
{
    if (!RunFloating(parent, mode, m_showOnRun))
        return false;
    ApplyAutoCloseOnFocusLost();
    PWindow* parentWindow = parent ? parent->GetCocoaWindow() : nullptr;
    // Plain and auto-close observers exclude each other. The old set goes first, so that a second
    // Run does not overwrite live tokens.
    if (parentWindow && !m_autoClose && m_platformWindow) {
        RemovePlainObservers();
        PNotificationCenter& centre = PNotificationCenter::GetDefault();
        m_plainObservers[0] = centre.AddObserver(PWindowWillCloseNotification, parentWindow, ParentWillClose, this);
        // Only a dialog that cannot be miniaturised itself is hidden and shown with its parent.
        if (!(m_platformWindow->GetStyleMask() & PWindowStyleMiniaturizable)) {
            m_plainObservers[1] = centre.AddObserver(PWindowWillMiniaturizeNotification, parentWindow,
                                                     ParentMiniaturizeChanged, this);
            m_plainObservers[2] = centre.AddObserver(PWindowDidDeminiaturizeNotification, parentWindow,
                                                     ParentMiniaturizeChanged, this);
        }
    }
    return true;
}

void LModelessDialog::Close(int code)
{
    if (!m_rootView)
        return;
    // Off before the window goes, so that a focus loss during closing cannot send another cancel
    // through EvDeactivate.
    SetAutoCloseOnFocusLost(false);
    // The window goes now: nothing may observe its parent for it.
    RemovePlainObservers();
    RemoveAutoCloseObservers();
    StopFocusCheck();
    LMacWindow::Close(code);
    DeleteLayoutRows();
}

void LModelessDialog::Close()
{
    Close(kCmCancel);
}

bool LModelessDialog::OpenBlankPopup(PView* parentView)
{
    CreateCocoaWindow(0, 0, PWindowStyleBorderless, true, nullptr);
    if (m_platformWindow) {
        m_platformWindow->SetHasShadow(true);
        m_platformWindow->SetLevel(PWindowLevelPopUpMenu);
    }
    return Run(LDialogParentOfView(parentView), kLCocoaDialogCenterScreen);
}

bool LModelessDialog::OpenBlankThinFrame(PView* parentView)
{
    // Run reads this flag, so it has to be cleared before OpenBlankPopup gets there.
    m_showOnRun = false;
    return OpenBlankPopup(parentView);
}

bool LModelessDialog::OpenBlank(PView* parentView, bool hidden)
{
    CreateCocoaWindow(1, 1, PWindowStyleTitled | PWindowStyleClosable, true, nullptr);
    m_showOnRun = !hidden;
    return Run(LDialogParentOfView(parentView), kLCocoaDialogCenterScreen);
}

bool LModelessDialog::OpenBlankBorderless(PView* parentView)
{
    m_showOnRun = false;
    return LDialog::OpenBlankBorderless(parentView, 0, 0);
}

void LModelessDialog::SetAutoCloseOnFocusLost(bool on)
{
    if (on == m_autoClose)
        return;
    m_autoClose = on;
    if (IsWindowValid())
        ApplyAutoCloseOnFocusLost();
}

void LModelessDialog::ApplyAutoCloseOnFocusLost()
{
    PView* parentHandle = GetParentHandle(m_rootView);
    PWindow* parentWindow = parentHandle ? parentHandle->GetWindow() : nullptr;
    // Slot 0 tells whether the set is registered, so repeated calls add nothing. Turning
    // auto-close off leaves the set in place; AutoCloseTrigger checks the flag.
    if (m_autoClose && parentWindow && parentWindow != m_platformWindow && m_autoObservers[0] == 0) {
        RemovePlainObservers();
        PNotificationCenter& centre = PNotificationCenter::GetDefault();
        m_autoObservers[0] = centre.AddObserver(PWindowWillCloseNotification, parentWindow, AutoCloseTrigger, this);
        m_autoObservers[1] =
            centre.AddObserver(PWindowWillMiniaturizeNotification, parentWindow, AutoCloseTrigger, this);
        m_autoObservers[2] =
            centre.AddObserver(PWindowWillStartLiveResizeNotification, parentWindow, AutoCloseTrigger, this);
        m_autoObservers[3] =
            centre.AddObserver(PWindowWillCloseNotification, m_platformWindow, OwnWindowWillClose, this);
    }
    if (auto* panel = dynamic_cast<LCocoaPanelImpl*>(m_platformWindow))
        panel->SetAutoCloseOnFocusLost(m_autoClose);
}

void LModelessDialog::EvDeactivate()
{
    if (!m_autoClose || !m_platformWindow)
        return;
    if (PApplication::Get().GetKeyWindow()) {
        CloseUnlessFocusStayed();
        return;
    }
    // The timer is kept while a check is pending and given its 0.1 s (100000 microseconds) anew at
    // a further loss; if none can be made, the decision falls now.
    if (!m_focusCheck)
        m_focusCheck = PRunLoopGetMain().CreateTimer(&LModelessDialog::FocusSettled, this);
    if (m_focusCheck)
        m_focusCheck->SetDelay(kLModelessFocusSettleMicroseconds);
    else
        CloseUnlessFocusStayed();
}

void LModelessDialog::FocusSettled(PTimer* timer, void* context)
{
    auto* dialog = static_cast<LModelessDialog*>(context);
    // Stopped first, since the cancel command sent below may end the dialog; nothing is read from
    // it afterwards.
    dialog->StopFocusCheck();
    if (dialog->m_autoClose && dialog->IsWindowValid())
        dialog->CloseUnlessFocusStayed();
}

void LModelessDialog::StopFocusCheck()
{
    if (!m_focusCheck)
        return;
    m_focusCheck->Invalidate();
    m_focusCheck->Release();
    m_focusCheck = nullptr;
}

void LModelessDialog::CloseUnlessFocusStayed()
{
    if (!m_platformWindow)
        return;
    // Focus that came back, or went to a window the dialog owns, keeps it
    // open: a child window, or a window whose object names it as parent (a
    // panel being shown is not yet a child window when it takes the focus).
    PWindow* key = PApplication::Get().GetKeyWindow();
    if (key == m_platformWindow)
        return;
    // With key window B, child of A, itself a child of this dialog, the second step finds the
    // dialog as A's parent and it stays open.
    for (PWindow* w = key; w; w = w->GetParentWindow())
        if (w->GetParentWindow() == m_platformWindow)
            return;
    LWindow* owner = key ? GetThisProperty(key->GetContentView()) : nullptr;
    // Follows the object parents the same way; the limit of 64 steps ends the walk should the
    // parents form a ring.
    for (int depth = 0; owner && depth < 64; ++depth, owner = owner->GetParent())
        if (owner->GetParent() == this)
            return;
    // The control with the focus gives it up while its window still exists. The command comes last
    // because its handling may close the dialog.
    m_platformWindow->MakeFirstResponder(nullptr);
    ShowWindow(false);
    SendCommand(kCmCancel);
}

void LModelessDialog::ParentWillClose(void* context, const char* name, PObject* object)
{
    auto* dialog = static_cast<LModelessDialog*>(context);
    if (dialog->IsWindowValid() && dialog->m_platformWindow)
        dialog->m_platformWindow->PerformClose();
}

void LModelessDialog::ParentMiniaturizeChanged(void* context, const char* name, PObject* object)
{
    auto* dialog = static_cast<LModelessDialog*>(context);
    if (!dialog->IsWindowValid() || !dialog->m_platformWindow)
        return;
    if (name == PWindowWillMiniaturizeNotification)
        dialog->m_platformWindow->OrderOut();
    else
        dialog->m_platformWindow->OrderFront();
}

void LModelessDialog::AutoCloseTrigger(void* context, const char* name, PObject* object)
{
    auto* dialog = static_cast<LModelessDialog*>(context);
    if (dialog->m_autoClose && dialog->IsWindowValid())
        dialog->SendCommand(kCmCancel);
}

void LModelessDialog::OwnWindowWillClose(void* context, const char* name, PObject* object)
{
    // The window can close by a path other than Close(int); the parent's events must not reach a
    // dialog without a window.
    static_cast<LModelessDialog*>(context)->RemoveAutoCloseObservers();
}

void LModelessDialog::RemovePlainObservers()
{
    for (uint64_t& token : m_plainObservers) {
        // Zero means no observer, so the call may be repeated or made before anything was
        // registered.
        if (token)
            PNotificationCenter::GetDefault().RemoveObserver(token);
        token = 0;
    }
}

void LModelessDialog::RemoveAutoCloseObservers()
{
    for (uint64_t& token : m_autoObservers) {
        if (token)
            PNotificationCenter::GetDefault().RemoveObserver(token);
        token = 0;
    }
}
