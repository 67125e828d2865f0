/*
 * Implements a window object in two forms: a real window, which owns its platform window and
 * manager, and a panel embedded in another window, which gives back only its root view.
 * CreateCocoaWindow builds the platform parts of a real window, InitCommon runs the dialog's own
 * set-up, placement and first showing, and Close either ends a modal loop or goes on to
 * DestroyCommon. Associated values on the root view link it to its window object and to its
 * parent, so teardown reads what it needs from them, clears them and only then releases the view.
 * Sizes and regions from callers are in pixels, while the platform works in points, so they are
 * divided by the screen scale on the way.
 */
#include "mac/windows/LMacWindow.h"

#include <cmath>
#include <cstring>
#include <new>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/dialogs/LEmbeddedWindowScrollPart.h"
#include "mac/services/LHelpPage.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/windows/LMouse.h"
#include "mac/windows/LViewCommands.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/controls/PTabViewItem.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

const char* const kLMacWindowDestroyNotification = "LMacWindowDestroyNotification";

// Copies at most size - 1 bytes and always terminates a buffer that has room for a byte. A null
// text gives an empty string.
void LMacCopyLimited(char* buffer, unsigned long size, const char* text)
{
    if (!buffer || !size)
        return;
    buffer[0] = 0;
    if (!text)
        return;
    size_t length = std::strlen(text);
    if (length > size - 1) {
        length = size - 1;
        // Steps back to the start of a UTF-8 character so that none is cut in half. With size 4
        // and "abé" (61 62 C3 A9), length starts at 3, where A9 is a continuation byte, and drops
        // to 2, which leaves "ab".
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
}

namespace {

constexpr unsigned kLCollectionFullScreenPrimary = 0x80;
constexpr unsigned kLCollectionFullScreenAuxiliary = 0x100;

// The two platform window classes share their window-object state.
bool LMacPlatformWindowIsEnabled(const PWindow* window)
{
    if (auto* platform = dynamic_cast<const LCocoaPlatformWindow*>(window))
        return platform->IsEnabled();
    // A window of another class has no enabled state of its own and counts as enabled; null does
    // not.
    return window != nullptr;
}

void LMacPlatformWindowSetEnabled(PWindow* window, bool enabled)
{
    if (auto* platform = dynamic_cast<LCocoaPlatformWindow*>(window))
        platform->SetEnabled(enabled);
}

// The parent that a window had when it was hidden. ShowWindow uses it to attach the window again.
PWindow* LMacPlatformWindowGetParentOnHide(const PWindow* window)
{
    auto* platform = dynamic_cast<const LCocoaPlatformWindow*>(window);
    return platform ? platform->GetParentOnHide() : nullptr;
}

void LMacPlatformWindowSetParentOnHide(PWindow* window, PWindow* parent)
{
    if (auto* platform = dynamic_cast<LCocoaPlatformWindow*>(window))
        platform->SetParentOnHide(parent);
}

PScreen* LMacMainScreen()
{
    return PBackendGetScreen(PBackendGetCurrent(), 0);
}


// Every edge to the nearest pixel of the scale.
PRect LMacAlignNearest(PRect rect, double scale)
{
    // Rounds the edges and not the size, so rectangles that touch still touch afterwards. At scale
    // 2, x 10.3 with width 5.1 has edges 20.6 and 30.8, rounded to 21 and 31, which gives x 10.5
    // and width 5. The scale must not be zero.
    const double x0 = std::round(rect.origin.x * scale), y0 = std::round(rect.origin.y * scale);
    const double x1 = std::round((rect.origin.x + rect.size.width) * scale);
    const double y1 = std::round((rect.origin.y + rect.size.height) * scale);
    return PRectMake(x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale);
}

} // namespace

// Null text yields an allocated empty string, so a null result means that memory ran out. The
// caller frees the copy with delete[].
char* LMacCopyText(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy)
        return nullptr;
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

LMacWindow::LMacWindow()
{
    // The starting character cell is 8 by 17 points in pixels, so 16 by 34 at scale 2, until
    // SetCharacterCell gives other values.
    const float scale = float(PBackendGetMainScreenScale(PBackendGetCurrent()));
    m_charWidthPixels = 8 * scale;
    m_charHeightPixels = 17 * scale;
    m_caption = LMacCopyText("");
}

LMacWindow::~LMacWindow()
{
    if (m_manager)
        m_manager->SetLlibWindow(nullptr);
    delete[] m_caption;
    m_caption = nullptr;
    m_bubbleTip.Release();
    // The device notifications know this object.
    UninstallDeviceAddedAndRemoveEventHandler();
    // An owner that never destroyed the window: nothing may find this
    // object from its views any more.
    if (m_rootView) {
        // The value is removed only while it still names this object, since the view may have been
        // bound to another one.
        if (GetThisProperty(m_rootView) == this)
            m_rootView->RemoveAssociatedValue(kAssociatedLWindowKey);
        if (auto* base = dynamic_cast<LCocoaViewBase*>(m_rootView))
            if (base->GetLlibWindow() == this)
                base->SetLlibWindow(nullptr);
        m_rootView->RemoveAssociatedValue(kAssociatedParentLWindowKey);
        m_rootView->RemoveAssociatedValue(kAssociatedParentWindowHandleKey);
        m_rootView->Release();
        m_rootView = nullptr;
    }
    // DestroyCommon sets these pointers to null, so after a normal close nothing is released a
    // second time here.
    if (m_realWindow) {
        // The delegate is taken off before the manager's reference goes, or the window could be
        // left pointing at a manager that no longer exists.
        if (m_platformWindow && m_platformWindow->GetDelegate() == m_manager)
            m_platformWindow->SetDelegate(nullptr);
        if (m_manager)
            m_manager->Release();
        if (m_platformWindow)
            m_platformWindow->Release();
    }
    m_manager = nullptr;
    m_platformWindow = nullptr;
}

void LMacWindow::SetCharacterCell(float widthPixels, float heightPixels, float widthPoints, float heightPoints)
{
    m_charWidthPixels = widthPixels;
    m_charHeightPixels = heightPixels;
    m_charWidthPoints = widthPoints;
    m_charHeightPoints = heightPoints;
}

// ---- Life cycle

void LMacWindow::CreateCocoaWindow(int width, int height, unsigned long styleMask, bool panel, PView* parent)
{
    if (m_platformWindow)
        return; // one platform window per object
    if (width <= 0)
        width = 1;
    if (height <= 0)
        height = 1;
    // The parent's screen decides the scale and the first position, so the window opens on the
    // same screen as its parent.
    PWindow* parentWindow = parent ? parent->GetWindow() : nullptr;
    PScreen* screen = parentWindow ? parentWindow->GetScreen() : nullptr;
    if (!screen)
        screen = LMacMainScreen();
    double scale = screen ? screen->GetBackingScaleFactor() : 1;
    // Written this way round, the test also catches a NaN as well as zero and negative values.
    if (!(scale > 0))
        scale = 1;
    // From pixels to points: 800 pixels at scale 2 are 400 points.
    const double w = width / scale, h = height / scale;
    const PRect visible = screen ? screen->GetVisibleFrame() : PRect{};
    PRect content = PRectMake(visible.origin.x + visible.size.width / 2 - w / 2,
                              visible.origin.y + visible.size.height / 2 - h / 2, w, h);
    content = LMacAlignNearest(content, scale);

    m_panel = panel;
    PWindow* window = nullptr;
    if (panel) {
        auto* impl = new LCocoaPanelImpl(content, unsigned(styleMask));
        impl->SetEnabled(true);
        window = impl;
    } else {
        auto* impl = new LCocoaWindowImpl(content, unsigned(styleMask));
        impl->SetEnabled(true);
        window = impl;
    }
    m_platformWindow = window;
    // The references from creating the window and the manager belong to this object; DestroyCommon
    // or the destructor gives them back.
    m_manager = new LMacWindowManager(window, this);
    window->SetDelegate(m_manager);

    // The root view takes its size from the window itself, which need not have kept the requested
    // rectangle.
    const PRect bounds = window->GetContentRect();
    auto* root = new LCocoaWindowContentView(PRectMake(0, 0, bounds.size.width, bounds.size.height), this);
    root->SetParentEmbeddedWindow(false);
    window->SetContentView(root);
    // This keeps the reference from new, apart from whatever the window holds for its content
    // view.
    m_rootView = root;

    window->SetCollectionBehavior((window->GetCollectionBehavior() & ~kLCollectionFullScreenPrimary) |
                                  kLCollectionFullScreenAuxiliary);
    m_rootView->SetAssociatedPointer(kAssociatedLWindowKey, this);
    // From here on teardown treats the platform window and the manager as owned. An embedded panel
    // leaves this false.
    m_realWindow = true;
    // Retained: a parent destroyed first leaves an unbound view behind,
    // never a dangling one.
    m_rootView->SetAssociatedObject(kAssociatedParentWindowHandleKey, parent);
}

void LMacWindow::InitCommon(LCocoaDialogCenterMode mode, bool show)
{
    // Reset before InitDialog, which may place the window itself. If it does so through
    // CenterDialog or CenterToParent, the mode below is ignored.
    m_placement = kLWindowNotPlaced;
    if (m_platformWindow)
        m_platformWindow->SetCollectionBehavior(m_platformWindow->GetCollectionBehavior() |
                                                PWindowCollectionMoveToActiveSpace | PWindowCollectionManaged);
    InitDialog();
    // Arrives in Command, which calls EvWindowReady.
    PostCommand(kCmWindowReady);
    if (m_placement == kLWindowNotPlaced) {
        if (mode == kLCocoaDialogCenterScreen)
            CenterDialog();
        else if (mode == kLCocoaDialogCenterParent)
            CenterToParent();
    }
    EnableControls();
    // Set once the controls have their first state. Until then, EvWindowDidBecomeKey neither
    // enables nor redraws them.
    m_initialised = true;
    if (m_manager)
        m_manager->RelayoutControls();
    if (m_platformWindow)
        m_platformWindow->SelectFirstKeyView();
    // InitDialog may already have shown the window, and then a false show does not hide it again.
    if (!IsWindowVisible())
        ShowWindow(show);
}

void LMacWindow::CenterDialog()
{
    PWindow* window = m_rootView ? m_rootView->GetWindow() : nullptr;
    if (!window)
        return;
    // Recorded before the screen is looked up, so the window counts as placed even when there is
    // no screen.
    m_placement = kLWindowCentredOnScreen;
    PScreen* screen = GetScreen(window);
    if (!screen)
        return;
    const PRect v = screen->GetVisibleFrame();
    const PRect f = window->GetFrame();
    // On a visible frame 1440 wide that starts at 0, a window 400 wide gets x = 720 - 200 = 520.
    const float x = float(v.origin.x + v.size.width / 2 - f.size.width / 2);
    const float y = float(v.origin.y + v.size.height / 2 - f.size.height / 2);
    window->SetFrame(LMacAlignNearest(PRectMake(x, y, f.size.width, f.size.height), screen->GetBackingScaleFactor()),
                     true);
}

void LMacWindow::CenterToParent()
{
    PWindow* window = m_rootView ? m_rootView->GetWindow() : nullptr;
    if (!window)
        return;
    PView* parentHandle = GetParentHandle(m_rootView);
    PWindow* parentWindow = parentHandle ? parentHandle->GetWindow() : nullptr;
    // Without a parent window there is nothing to centre on, so the screen is used.
    if (!parentWindow) {
        CenterDialog();
        return;
    }
    // A minimised parent is brought to the front first, so the window does not open over a parent
    // that cannot be seen.
    if (LMacWindow* parent = GetThisProperty(parentHandle))
        if (parent->m_platformWindow && parent->m_platformWindow->IsMiniaturized())
            SetWindowFocusNoTop(parentHandle);
    m_placement = kLWindowCentredOnParent;
    PScreen* screen = GetScreen(window);
    if (!screen)
        return;
    const PRect p = parentWindow->GetFrame(), f = window->GetFrame(), v = screen->GetVisibleFrame();
    auto place = [](double po, double ps, double fs, double vo, double vs) {
        // Centres on the parent, then keeps the result within the visible frame. For a parent at
        // 1000 with width 400, a window 600 wide and a screen from 0 to 1440, c is 900 and hi is
        // 840, so the result is 840.
        const float c = float(po + ps / 2 - fs / 2);
        const float lo = float(vo);
        const float hi = float(vo + vs - fs);
        // Larger than the screen: the lower edge wins, never off screen.
        if (hi < lo)
            return lo;
        return c > lo ? (c < hi ? c : hi) : lo;
    };
    const float x = place(p.origin.x, p.size.width, f.size.width, v.origin.x, v.size.width);
    const float y = place(p.origin.y, p.size.height, f.size.height, v.origin.y, v.size.height);
    window->SetFrame(LMacAlignNearest(PRectMake(x, y, f.size.width, f.size.height), screen->GetBackingScaleFactor()),
                     true);
}

void LMacWindow::Close(int code)
{
    // Tells children destroyed from now on not to enable this window again; see the end of
    // DestroyCommon.
    m_closing = true;
    LMacWindow* decider = this;
    // An embedded panel runs inside its host's modal loop, so the host's flag decides.
    if (!m_realWindow)
        if (LMacWindow* realParent = GetRealParent())
            decider = realParent;
    if (decider->m_modal) {
        // Only ends the loop with the code. The window still exists after this, and DestroyCommon
        // is not called on this path. Both flags are cleared, so a later Close of either object
        // takes the other path.
        PApplication::Get().StopModalWithCode(code);
        m_modal = false;
        decider->m_modal = false;
        return;
    }
    DestroyCommon();
}

void LMacWindow::Close()
{
    Close(kCmCancel);
}

void LMacWindow::DestroyCommon()
{
    // Cleared first, so a window that becomes key during teardown no longer updates its controls.
    m_initialised = false;
    LMacWindow* parent = nullptr;
    PWindow* window = m_rootView ? m_rootView->GetWindow() : nullptr;
    if (m_rootView) {
        // Takes the focus from a control being edited while the dialog and its controls are still
        // whole.
        if (window)
            window->MakeFirstResponder(nullptr);
        if (IsCaptured())
            LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
        // The dialog's own clean-up runs while the views, the manager and the parent link are
        // still in place.
        DestroyDialog();
        // The panels still in this window go with it, newest first (a
        // panel in a panel before its host): none may keep the window or
        // the delegate released below.
        if (m_realWindow && m_manager)
            while (LMacWindow* embedded = m_manager->TakeLastEmbeddedWindow()) {
                if (auto* panel = dynamic_cast<LEmbeddedWindow*>(embedded))
                    panel->Destroy();
                else
                    embedded->DestroyCommon();
            }
        // Posted before the associations are removed, so an observer can still get from the view
        // to this object.
        PNotificationCenter::GetDefault().Post(kLMacWindowDestroyNotification, m_rootView);
        // No paint control outlives its view.
        DestroyPaintControls(m_rootView);
        UninstallDeviceAddedAndRemoveEventHandler();
        if (auto* panel = dynamic_cast<LCocoaPanelImpl*>(m_platformWindow)) {
            PWindow* parentWindow = panel->GetParentWindow();
            // Gives the keyboard back to the panel that this one was opened from, except for a
            // panel that closes when it loses the focus.
            if (dynamic_cast<LCocoaPanelImpl*>(parentWindow) && !panel->IsAutoCloseOnFocusLost())
                parentWindow->MakeKeyWindow();
        }
        // Must be read before SetParent(nullptr) below erases the link; it is needed at the very
        // end.
        parent = GetParent();
    }
    DeleteSafeList();
    if (m_rootView && GetThisProperty(m_rootView) == this)
        m_rootView->RemoveAssociatedValue(kAssociatedLWindowKey);
    if (auto* base = dynamic_cast<LCocoaViewBase*>(m_rootView))
        if (base->GetLlibWindow() == this)
            base->SetLlibWindow(nullptr);
    // Also lets go of the parent's root view, which the association retains.
    SetParent(nullptr);
    if (m_platformWindow)
        LMacPlatformWindowSetParentOnHide(m_platformWindow, nullptr);
    if (m_realWindow) {
        if (m_manager) {
            // The manager closes the window while both are still held, and the references go
            // afterwards.
            m_manager->CloseWindow();
            m_manager->Release();
        }
        if (m_platformWindow)
            m_platformWindow->Release();
    } else if (m_manager) {
        // A panel closed by itself leaves its host's list.
        m_manager->RemoveEmbeddedWindow(this);
    }
    if (m_rootView)
        m_rootView->Release();
    // With the pointers null, the destructor finds nothing left to release, and the early tests of
    // the other methods see that there is no window.
    m_rootView = nullptr;
    m_platformWindow = nullptr;
    m_manager = nullptr;
    m_closing = false;
    // The parent takes input again, but not if its view has left the hierarchy or it is closing
    // itself.
    if (parent && parent->m_rootView && parent->m_rootView->IsInHierarchy() && !parent->m_closing)
        LMacPlatformWindowSetEnabled(parent->m_platformWindow, true);
}

// ---- Commands

namespace {
// The window whose command is being delivered (main thread only).
LMacWindow* gLMacWindowDelivering = nullptr;
} // namespace

void LMacWindow::DeliverCommand(LMacWindow* window, int id, int extraDetail)
{
    if (!window)
        return;
    // A command may deliver another one, so the outer window is remembered and restored. The
    // window itself is not touched after Command, which may have destroyed it.
    LMacWindow* const outer = gLMacWindowDelivering;
    gLMacWindowDelivering = window;
    window->Command(id, extraDetail);
    gLMacWindowDelivering = outer;
}

void LMacWindow::Command(int id, int extra)
{
    switch (id) {
    case kCmToggleToolbar:
        if (m_rootView) {
            PToolbar* toolbar = m_platformWindow ? m_platformWindow->GetToolbar() : nullptr;
            const bool visible = toolbar && toolbar->IsVisible();
            PWindow* window = m_rootView->GetWindow();
            if (window && window->GetToolbar() && window->GetToolbar()->IsVisible() == visible)
                window->ToggleToolbarShown();
        }
        break;
    case kCmHelp:
        CmHelp();
        // Returns at once, so showing help does not refresh the controls.
        return;
    case kCmCancel:
        // CmCancel can refuse, and then the window stays open. CmOk has the same say below.
        if (CmCancel())
            Close(kCmCancel);
        break;
    case kCmOk:
        // Dropping the focus first gives a field being edited the chance to hand over its value
        // before CmOk reads the dialog.
        if (m_rootView)
            if (PWindow* window = m_rootView->GetWindow())
                window->MakeFirstResponder(nullptr);
        if (CmOk())
            Close(kCmOk);
        break;
    case kCmWindowReady:
        EvWindowReady();
        break;
    default:
        break;
    }
    // Skipped while DeliverCommand is serving this window; a direct call refreshes the controls
    // here. Validity is tested first because the command may have closed the window.
    if (gLMacWindowDelivering != this && IsWindowValid() && IsWindowVisible())
        EnableControls();
}

void LMacWindow::CmHelp()
{
    LOpenHelpPage(m_rootView, "index");
}

void LMacWindow::EvWindowDidBecomeKey()
{
    m_bubbleTip.Hide();
    // The window can become key while InitDialog is still building its controls, so they are left
    // alone until InitCommon has finished with them.
    if (m_initialised) {
        EnableControls();
        RedrawWindow();
    }
    if (m_platformWindow && m_platformWindow->GetToolbar())
        m_platformWindow->GetToolbar()->ValidateVisibleItems();
    EvActivate();
}

void LMacWindow::EvWindowDidResignKey()
{
    m_bubbleTip.Hide();
    // A window that loses the keyboard because it was minimised has nothing on screen to refresh.
    if (!(m_platformWindow && m_platformWindow->IsMiniaturized())) {
        EnableControls();
        RedrawWindow();
    }
    EvDeactivate();
    if (m_platformWindow && m_platformWindow->GetToolbar())
        m_platformWindow->GetToolbar()->ValidateVisibleItems();
}

// ---- Visibility and state

namespace {
// The view that stands for an embedded panel in its host. When the panel scrolls, this is the
// scroll view around the root; changing the root alone would leave the scroll view as it was.
PView* LMacEmbeddedOuterView(PView* root, bool scrolls, const LEmbeddedWindowScrollPart* part)
{
    if (scrolls && part && part->GetScrollView())
        return part->GetScrollView();
    return root;
}
} // namespace

void LMacWindow::ShowWindow(bool show)
{
    if (IsEmbedded()) {
        PView* target = LMacEmbeddedOuterView(m_rootView, m_scrollHorizontal || m_scrollVertical,
                                              m_embeddedScrollPart);
        if (!target)
            return;
        const bool wasHidden = target->IsHidden();
        target->SetHidden(!show);
        if (show) {
            // Views inside a hidden panel may have missed updates, so all of them are redrawn when
            // it reappears.
            if (wasHidden && m_rootView)
                LMacInvalidateHierarchy(m_rootView);
            target->SetNeedsDisplay(true);
        }
        return;
    }
    PWindow* window = m_platformWindow;
    if (!window)
        return;
    if (show) {
        // Restores the child link that hiding saved, before the window comes up. The saved parent
        // is then cleared so that it is used once.
        if (PWindow* parent = LMacPlatformWindowGetParentOnHide(window)) {
            parent->AddChildWindow(window);
            LMacPlatformWindowSetParentOnHide(window, nullptr);
        }
        if (m_manager)
            m_manager->ShowWindow();
        return;
    }
    // Hiding a full-screen window takes two steps: this starts the way out, and if the change is
    // still running at the next test, the manager hides the window once it has ended.
    if (m_manager && m_manager->IsWindowInFullScreen())
        window->ToggleFullScreen();
    if (m_manager && m_manager->IsWindowTogglingFullScreen()) {
        m_manager->HideWindowOnExitingFullScreen();
        return;
    }
    // Removes the parent of an earlier hide, so a window without a parent now is not attached to
    // an old one later.
    LMacPlatformWindowSetParentOnHide(window, nullptr);
    PWindow* parent = window->GetParentWindow();
    if (parent)
        parent->Retain(); // ordering out may let the link go
    window->OrderOut();
    if (parent) {
        // Kept for the next ShowWindow(true).
        LMacPlatformWindowSetParentOnHide(window, parent);
        parent->Release();
    }
}

bool LMacWindow::IsWindowVisible() const
{
    // A real window, or an object without a scroll part, is as visible as its platform window.
    if (m_realWindow || !m_embeddedScrollPart)
        return m_platformWindow && m_platformWindow->IsVisible() && !m_platformWindow->IsClosed();
    // A scrolling panel is judged by its scroll view, the same view that ShowWindow hides.
    if (m_scrollHorizontal || m_scrollVertical) {
        PView* scroll = m_embeddedScrollPart->GetScrollView();
        return scroll && scroll->IsInHierarchy() && !scroll->IsHiddenOrHasHiddenAncestor();
    }
    if (!m_rootView || !m_rootView->IsInHierarchy() || m_rootView->IsHiddenOrHasHiddenAncestor())
        return false;
    // On a page of a tab view: only while its tab is selected.
    for (PView* v = m_rootView->GetSuperview(); v; v = v->GetSuperview())
        if (auto* item = dynamic_cast<PTabViewItem*>(v->GetAssociatedObject(kTabViewItemKey)))
            return item->GetTabState() == PTabStateSelected;
    // No view above belongs to a tab page. Where pages are nested, the nearest one alone has given
    // the answer.
    return true;
}

bool LMacWindow::IsWindowVisible(PView* view)
{
    const LMacWindow* window = GetThisProperty(view);
    return window && window->IsWindowVisible();
}

// Stricter than IsWindowVisible: for a window's content view it also asks whether the window is
// covered by others. Any other view falls back to the plain test at the end.
bool LMacWindow::IsWindowReallyVisible(PView* view)
{
    if (!view)
        return false;
    const LMacWindow* owner = GetThisProperty(view);
    if (owner && owner->m_platformWindow && owner->m_platformWindow->IsMiniaturized())
        return false;
    PWindow* window = view->GetWindow();
    if (window && window->GetContentView() == view) {
        if (window->GetOcclusionState() & PWindowOcclusionVisible) {
            // Remembers that the window has been reported visible. Before that the function
            // answers true; once it has been seen and is then fully covered, the value exists and
            // the answer is false.
            view->SetAssociatedNumber(kLWindowAlreadyShownKey, 1);
            return true;
        }
        // Never yet reported visible: the occlusion state is not known yet.
        return !view->HasAssociatedValue(kLWindowAlreadyShownKey);
    }
    return IsWindowVisible(view);
}

bool LMacWindow::IsWindowEnabled() const
{
    if (IsEmbedded()) {
        PView* outer = LMacEmbeddedOuterView(m_rootView, m_scrollHorizontal || m_scrollVertical,
                                             m_embeddedScrollPart);
        // A panel without an outer view, or with one that has no enabled state, counts as enabled.
        return !outer || !outer->RespondsToEnabled() || outer->IsEnabled();
    }
    if (!m_platformWindow || !LMacPlatformWindowIsEnabled(m_platformWindow))
        return false;
    // While the application is active, only the key window counts as enabled. While it is inactive
    // no window is key, so a window counts unless a child window hangs on it.
    if (PApplication::Get().IsActive())
        return m_platformWindow->IsKeyWindow();
    return m_platformWindow->GetChildWindows().empty();
}

PView* LMacWindow::GetActiveWindow()
{
    PWindow* key = PApplication::Get().GetKeyWindow();
    // Windows run by some other delegate are not ours, and the answer for them is null.
    if (key && dynamic_cast<LMacWindowManager*>(key->GetDelegate()))
        return key->GetContentView();
    return nullptr;
}

void LMacWindow::SetWindowCloseButton(bool enable)
{
    if (!m_platformWindow)
        return;
    const unsigned style = m_platformWindow->GetStyleMask();
    m_platformWindow->SetStyleMask(enable ? style | PWindowStyleClosable : style & ~PWindowStyleClosable);
}

void LMacWindow::SetWindowMinimizeButton(bool enable)
{
    if (!m_platformWindow)
        return;
    const unsigned style = m_platformWindow->GetStyleMask();
    m_platformWindow->SetStyleMask(enable ? style | PWindowStyleMiniaturizable
                                          : style & ~PWindowStyleMiniaturizable);
}

void LMacWindow::HideSystemButtons()
{
    if (!m_platformWindow)
        return;
    // Close and minimise are style bits, while zoom has a state of its own and is turned off
    // separately.
    m_platformWindow->SetStyleMask(m_platformWindow->GetStyleMask() &
                                   ~unsigned(PWindowStyleClosable | PWindowStyleMiniaturizable));
    m_platformWindow->SetZoomButtonEnabled(false);
}

void LMacWindow::SetWindowFocusNoTop(PView* view)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    if (!window)
        return;
    if (auto* panel = dynamic_cast<LCocoaPanelImpl*>(window)) {
        // A topmost panel loses that rank, or it would stay above the others. A panel that is not
        // topmost keeps its level, such as the modal one.
        if (panel->IsTopMost()) {
            panel->SetLevel(PWindowLevelNormal);
            panel->SetTopMost(false);
        }
    } else {
        window->SetLevel(PWindowLevelNormal);
    }
    window->MakeKeyAndOrderFront();
}

// ---- Caption

PView* LMacWindow::GetCaptionToolbarView() const
{
    return m_rootView ? static_cast<PView*>(m_rootView->GetAssociatedPointer(kLWindowCaptionToolbarViewKey))
                      : nullptr;
}

void LMacWindow::SetCaption(const char* caption)
{
    if (!m_platformWindow || !(m_platformWindow->GetStyleMask() & PWindowStyleTitled))
        return;
    // Copied before the old text is freed, because the argument may be m_caption itself. If the
    // copy fails, the old caption stays.
    char* copy = LMacCopyText(caption);
    if (!copy)
        return;
    delete[] m_caption;
    m_caption = copy;
    // The caption toolbar draws the title itself; the window keeps it
    // too, for window lists.
    if (PView* strip = GetCaptionToolbarView())
        strip->SetNeedsDisplay();
    m_platformWindow->SetTitle(m_caption);
}

void LMacWindow::GetCaption(PView* view, char* buffer, unsigned long size)
{
    if (!buffer || !size)
        return;
    // Emptied first, so a view without a window object or a window without a title bar gives an
    // empty string.
    buffer[0] = 0;
    const LMacWindow* window = GetThisProperty(view);
    if (!window || !window->m_platformWindow || !(window->m_platformWindow->GetStyleMask() & PWindowStyleTitled))
        return;
    // With a caption toolbar the text comes from m_caption, which the toolbar draws; otherwise the
    // platform window's title is the source.
    if (window->GetCaptionToolbarView()) {
        LMacCopyLimited(buffer, size, window->m_caption ? window->m_caption : "");
        return;
    }
    LMacCopyLimited(buffer, size, window->m_platformWindow->GetTitle());
}

// ---- Parents

void LMacWindow::SetParent(LWindow* parent)
{
    if (!m_rootView)
        return;
    // The parent is stored twice: as a plain pointer to the object and as its root view. GetParent
    // compares the two to notice a parent that has gone. Null clears both.
    m_rootView->SetAssociatedPointer(kAssociatedParentLWindowKey, parent);
    m_rootView->SetAssociatedObject(kAssociatedParentWindowHandleKey, parent ? parent->GetRootView() : nullptr);
}

LWindow* LMacWindow::GetParent() const
{
    if (!m_rootView)
        return nullptr;
    auto* parent = static_cast<LWindow*>(m_rootView->GetAssociatedPointer(kAssociatedParentLWindowKey));
    // A parent destroyed meanwhile no longer owns the view it left.
    auto* handle = static_cast<PView*>(m_rootView->GetAssociatedObject(kAssociatedParentWindowHandleKey));
    // The retained view outlives its window object, and once unbound it no longer leads back to
    // the stored pointer. The pointer is compared but not followed.
    if (parent && handle && GetThisProperty(handle) != parent)
        return nullptr;
    return parent;
}

// The object that owns the content view of the platform window: the host for an embedded panel,
// and normally the object itself for a real window.
LWindow* LMacWindow::GetRealParent() const
{
    PWindow* window = m_rootView ? m_rootView->GetWindow() : nullptr;
    return window ? GetThisProperty(window->GetContentView()) : nullptr;
}

PWindow* LMacWindow::GetCocoaWindow(PView* view)
{
    return view ? view->GetWindow() : nullptr;
}

PScreen* LMacWindow::GetScreen(PWindow* window)
{
    PScreen* screen = window ? window->GetScreen() : nullptr;
    // A window that is on no screen uses the main one. The result can still be null, so callers
    // test it.
    return screen ? screen : LMacMainScreen();
}

// ---- Redraw

void LMacWindow::RedrawWindow()
{
    if (IsEmbedded()) {
        if (PView* outer = LMacEmbeddedOuterView(m_rootView, m_scrollHorizontal || m_scrollVertical,
                                                 m_embeddedScrollPart))
            outer->SetNeedsDisplay(true);
        return;
    }
    if (m_manager && m_manager->IsWindowTogglingFullScreen()) {
        // Drawing during a full-screen change is put off; the manager redraws when the change has
        // ended.
        m_manager->RedrawWindowOnExitingFullScreen();
        return;
    }
    if (!m_rootView)
        return;
    // The frame around the content: the root view when it has no superview.
    PView* frame = m_rootView->GetSuperview() ? m_rootView->GetSuperview() : m_rootView;
    frame->SetNeedsDisplay(true);
}

void LMacWindow::RedrawRegion(int x, int y, int width, int height)
{
    if (!m_rootView)
        return;
    // The region is given in pixels of the root view: 100 by 40 pixels at scale 2 mark 50 by 20
    // points.
    const double scale = GetBackingScaleFactor();
    m_rootView->SetNeedsDisplayInRect(PRectMake(x / scale, y / scale, width / scale, height / scale));
}
