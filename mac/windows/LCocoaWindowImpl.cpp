#include <cstring>

#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PKeyboard.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/controls/POutlineView.h"
#include "platform/windows/PRunLoop.h"

namespace {

// A space typed without any modifier goes to the delegate, not to the
// controls that would take it as their key equivalent.
bool LCocoaIsPlainSpace(const PEvent* event)
{
    return event && std::strcmp(event->GetCharacters(), " ") == 0 && (event->GetModifierFlags() >> 16) == 0;
}

// The content view's key handler has the event first; the window's own
// handling follows only for a content view without one.
bool LCocoaContentKeyDown(PWindow* window, PEvent* event, bool& tried)
{
    // An input being edited types the key before the window's handling.
    if (LTextControlsKeyDown(window, event)) {
        tried = true;
        return true;
    }
    // A focused row-based view moves its selection with the keys.
    if (auto* rows = dynamic_cast<POutlineView*>(window->GetFirstResponder()))
        if (rows->HandleKeyDown(event)) {
            tried = true;
            return true;
        }
    // The focused control and the views above it take a key first, as a
    // responder chain gives it; what they decline goes to the content view.
    // Modifier changes keep their one road through the content view.
    if (event && event->GetType() == PEventType::KeyDown)
        for (PView* responder = window->GetFirstResponder(); responder && responder != window->GetContentView();
             responder = responder->GetSuperview())
            if (auto* base = dynamic_cast<LCocoaViewBase*>(responder); base && base->HandleKeyDown(event)) {
                tried = true;
                return true;
            }
    auto* view = dynamic_cast<LCocoaViewBase*>(window->GetContentView());
    tried = view != nullptr;
    return view && view->HandleKeyDown(event);
}

// Escape that the content did not take is the window's cancel action,
// which the delegate carries out (a dialog closes with 'not!').
bool LCocoaCancelOnEscape(PWindow* window, const PEvent* event)
{
    constexpr uint64_t kChords = PEventModifierFlagCommand | PEventModifierFlagOption | PEventModifierFlagControl;
    if (!event || event->GetType() != PEventType::KeyDown || event->GetKeyCode() != kLKeyCodeEscape ||
        (event->GetModifierFlags() & kChords))
        return false;
    // The content's key handler has declined this Escape already: the
    // cancel, which offers a key-down Escape to that handler first, is
    // run outside the event so that the key is not delivered twice.
    if (PWindowDelegate* delegate = window->GetDelegate()) {
        PApplication& application = PApplication::Get();
        PEvent* const current = application.GetCurrentEvent();
        application.SetCurrentEvent(nullptr);
        delegate->WindowCancel(window);
        application.SetCurrentEvent(current);
    }
    return true;
}

bool LCocoaContentKeyUp(PWindow* window, PEvent* event, bool& tried)
{
    auto* view = dynamic_cast<LCocoaViewBase*>(window->GetContentView());
    tried = view != nullptr;
    return view && view->HandleKeyUp(event);
}

void LCocoaReplaceRetained(PWindow*& slot, PWindow* value)
{
    if (value)
        value->Retain();
    if (slot)
        slot->Release();
    slot = value;
}

} // namespace

LCocoaViewBase::LCocoaViewBase(PRect frame, LMacWindow* window) : PView(frame), m_window(window) {}

// ---- LCocoaWindowImpl

LCocoaPlatformWindow::~LCocoaPlatformWindow()
{
    LCocoaReplaceRetained(m_parentOnHide, nullptr);
}

void LCocoaPlatformWindow::SetParentOnHide(PWindow* parent)
{
    LCocoaReplaceRetained(m_parentOnHide, parent);
}

LCocoaWindowImpl::LCocoaWindowImpl(PRect contentRect, unsigned styleMask, PBackend* backend)
    : LCocoaPlatformWindow(contentRect, styleMask, false, backend)
{
}

bool LCocoaWindowImpl::CanBecomeKeyWindow() const
{
    return m_enabled && PWindow::CanBecomeKeyWindow();
}

bool LCocoaWindowImpl::CanBecomeMainWindow() const
{
    return m_enabled && PWindow::CanBecomeMainWindow();
}

bool LCocoaWindowImpl::PerformKeyEquivalent(PEvent* event)
{
    if (LCocoaIsPlainSpace(event) && !LTextControlsEditing(this)) {
        if (PWindowDelegate* delegate = GetDelegate())
            delegate->WindowKeyDown(this, event);
        return true;
    }
    return PWindow::PerformKeyEquivalent(event);
}

bool LCocoaWindowImpl::KeyDown(PEvent* event)
{
    bool tried = false;
    if (LCocoaContentKeyDown(this, event, tried))
        return true;
    if (LCocoaCancelOnEscape(this, event))
        return true;
    return !tried && PWindow::KeyDown(event);
}

bool LCocoaWindowImpl::KeyUp(PEvent* event)
{
    bool tried = false;
    if (LCocoaContentKeyUp(this, event, tried))
        return true;
    return !tried && PWindow::KeyUp(event);
}


// ---- LCocoaPanelImpl

LCocoaPanelImpl::LCocoaPanelImpl(PRect contentRect, unsigned styleMask, PBackend* backend)
    : LCocoaPlatformWindow(contentRect, styleMask, true, backend)
{
}

LCocoaPanelImpl::~LCocoaPanelImpl()
{
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    centre.RemoveObserver(m_appDeactivationObserver);
    centre.RemoveObserver(m_appActivationObserver);
}

void LCocoaPanelImpl::SetAutoCloseOnFocusLost(bool on)
{
    if (on == m_autoCloseOnFocusLost)
        return;
    m_autoCloseOnFocusLost = on;
    if (on) {
        m_nonAutoCloseLevel = GetLevel();
        SetLevel(PWindowLevelPopUpMenu);
    } else {
        if (m_nonAutoCloseLevel <= 0)
            m_nonAutoCloseLevel = PWindowLevelFloating;
        SetLevel(m_nonAutoCloseLevel);
    }
}

namespace {

// The floating state of the panel class itself: a floating panel stays
// at the floating level.
void LCocoaPanelBaseSetFloating(LCocoaPanelImpl* panel, bool& state, bool floating)
{
    state = floating;
    panel->SetLevel(floating ? PWindowLevelFloating : PWindowLevelNormal);
}

} // namespace

struct LCocoaPanelActivation {
    static void WillResignActive(void* context, const char*, PObject*)
    {
        auto* panel = static_cast<LCocoaPanelImpl*>(context);
        if (panel->GetStyleMask() & PWindowStyleFullScreen)
            return;
        panel->m_wasVisible = panel->IsVisible();
        if (panel->m_wasVisible) {
            LCocoaPanelBaseSetFloating(panel, panel->m_floating, false);
            PApplication::Get().BringToFront(panel);
        }
    }
    static void WillBecomeActive(void* context, const char*, PObject*)
    {
        auto* panel = static_cast<LCocoaPanelImpl*>(context);
        if (panel->GetStyleMask() & PWindowStyleFullScreen)
            return;
        if (panel->m_wasVisible)
            LCocoaPanelBaseSetFloating(panel, panel->m_floating, true);
    }
};

void LCocoaPanelImpl::SetFloatingPanel(bool floating)
{
    LCocoaPanelBaseSetFloating(this, m_floating, floating);
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    if (floating) {
        if (!m_appDeactivationObserver)
            m_appDeactivationObserver = centre.AddObserver(PApplicationWillResignActiveNotification, nullptr,
                                                           LCocoaPanelActivation::WillResignActive, this);
        if (!m_appActivationObserver)
            m_appActivationObserver = centre.AddObserver(PApplicationWillBecomeActiveNotification, nullptr,
                                                         LCocoaPanelActivation::WillBecomeActive, this);
    } else {
        centre.RemoveObserver(m_appDeactivationObserver);
        centre.RemoveObserver(m_appActivationObserver);
        m_appDeactivationObserver = 0;
        m_appActivationObserver = 0;
    }
}

bool LCocoaPanelImpl::CanBecomeKeyWindow() const
{
    if (!(GetStyleMask() & (PWindowStyleTitled | PWindowStyleResizable)))
        return m_enabled;
    return m_enabled && PWindow::CanBecomeKeyWindow();
}

bool LCocoaPanelImpl::CanBecomeMainWindow() const
{
    return PWindow::CanBecomeMainWindow();
}

bool LCocoaPanelImpl::WorksWhenModal() const
{
    PWindow* parent = GetParentWindow();
    if (parent && parent == PApplication::Get().GetModalWindow())
        return true;
    return m_autoCloseOnFocusLost;
}

bool LCocoaPanelImpl::PerformKeyEquivalent(PEvent* event)
{
    if (LCocoaIsPlainSpace(event) && !LTextControlsEditing(this)) {
        if (PWindowDelegate* delegate = GetDelegate())
            delegate->WindowKeyDown(this, event);
        return true;
    }
    if (PWindow::PerformKeyEquivalent(event))
        return true;
    const PView* responder = GetFirstResponder();
    if (!responder || !responder->IsTextEditingView())
        return false;
    // While text is edited in a panel the edited text takes every key, typed
    // ones and chords alike (every key down is offered here first); what it
    // declines goes nowhere else.
    bool tried = false;
    LCocoaContentKeyDown(this, event, tried);
    return true;
}

bool LCocoaPanelImpl::KeyDown(PEvent* event)
{
    bool tried = false;
    if (LCocoaContentKeyDown(this, event, tried))
        return true;
    if (LCocoaCancelOnEscape(this, event))
        return true;
    return !tried && PWindow::KeyDown(event);
}

bool LCocoaPanelImpl::KeyUp(PEvent* event)
{
    bool tried = false;
    if (LCocoaContentKeyUp(this, event, tried))
        return true;
    return !tried && PWindow::KeyUp(event);
}

