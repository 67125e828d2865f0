#include "mac/controls/LControls.h"

#include <cmath>

#include <cstring>

#include "library/core/LVector.h"
#include "mac/dialogs/LEmbeddedWindowScrollPart.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/menus/LToolBar.h"
#include "mac/windows/LViewCommands.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PCursor.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"

const char kAssociatedStatusBarKey[] = "kAssociatedStatusBarKey";
const char kAssociatedDataKey[] = "kAssociatedDataKey";
const char kDefaultCursorKey[] = "kDefaultCursorKey";
const char kControlContainerKey[] = "kControlContainerKey";

// Control kinds.

double LCocoaScrollBarImpl::ScrollerWidthForControlSize(int controlSize, int scrollerStyle)
{
    (void)scrollerStyle; // both styles reserve the same thickness
    switch (controlSize) {
    case kLControlSizeSmall:
        return 11;
    case kLControlSizeMini:
        return 11;
    default:
        return 15;
    }
}

// Associated data.

namespace {

PView* StoreOf(PObject* object)
{
    return dynamic_cast<PView*>(object);
}

} // namespace

void LAssociatedData::SetDataForObjectWithKey(intptr_t data, PObject* object, const void* key)
{
    PView* store = StoreOf(object);
    if (!store)
        return;
    auto* holder = new LAssociatedData(data);
    store->SetAssociatedObject(key, holder);
    holder->Release();
}

intptr_t LAssociatedData::GetDataForObjectWithKey(PObject* object, const void* key)
{
    PView* store = StoreOf(object);
    if (!store)
        return 0;
    auto* holder = dynamic_cast<LAssociatedData*>(store->GetAssociatedObject(key));
    return holder ? holder->GetData() : 0;
}

void LAssociatedData::SetDataDirectForObjectWithKey(PObject* data, PObject* object, const void* key)
{
    if (PView* store = StoreOf(object))
        store->SetAssociatedObject(key, data);
}

PObject* LAssociatedData::GetDataDirectWithKey(PObject* object, const void* key)
{
    PView* store = StoreOf(object);
    return store ? store->GetAssociatedObject(key) : nullptr;
}

void LAssociatedData::SetDataForObject(intptr_t data, PObject* object)
{
    SetDataForObjectWithKey(data, object, kAssociatedDataKey);
}

intptr_t LAssociatedData::GetDataForObject(PObject* object)
{
    return GetDataForObjectWithKey(object, kAssociatedDataKey);
}

// Lookup.

PView* LMacWindow::GetControlHandle(PView* rootView, int id)
{
    if (!rootView)
        return nullptr;
    for (PView* view : rootView->GetSubviews()) {
        if (view->GetTag() == id)
            return view;
        if (dynamic_cast<LCocoaInputUpDownImpl*>(view) || dynamic_cast<LCocoaRadioButtonGroupImpl*>(view)) {
            for (PView* inner : view->GetSubviews())
                if (inner->GetTag() == id)
                    return inner;
        }
    }
    if (PView* super = rootView->GetSuperview())
        for (PView* view : super->GetSubviews())
            if (view->GetTag() == id)
                return view;
    return nullptr;
}

PView* LMacWindow::ControlGetRealControlHandle(int id) const
{
    PView* view = GetControlHandle(id);
    if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(view))
        return scroll->GetDocumentView();
    return view;
}

// Geometry.

namespace {

int Trunc(double v)
{
    return LPaintTruncate(v);
}

} // namespace

void LMacWindow::MoveControlPixels(int id, int x, int y, int w, int h)
{
    PView* view = GetControlHandle(id);
    if (!view)
        return;
    if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(view)) {
        if (LScrollView* llib = scroll->GetLlibScrollView()) {
            llib->MoveScrollViewPixels(x, y, w, h);
            return;
        }
    }
    // Native controls draw a bezel inside their frame: widen the frame so
    // that the visible part fills the rectangle asked for.
    const double s = GetBackingScaleFactor();
    if (auto* button = dynamic_cast<LCocoaButtonImpl*>(view)) {
        if (!button->IsCustomDraw() && !button->IsTypeRadioButton() &&
            button->GetBezelStyle() != kLButtonBezelSmallSquare) {
            const int g = button->IsTypeCoolButton() || button->IsTypeCheckButton() ? 4
                          : button->IsTypeCheckBox()                               ? 4
                                                                                   : 12;
            const int c = button->IsTypeCoolButton() ? 4 : 3;
            w += Trunc(s * g);
            h += Trunc(s * c);
            x -= Trunc(s * (g / 2));
            y -= Trunc(s * (c / 2));
        }
    } else if (dynamic_cast<LCocoaComboBoxImpl*>(view)) {
        w += Trunc(s * 3);
        h += Trunc(s * 3);
    } else if (dynamic_cast<LCocoaPullDownListImpl*>(view)) {
        w += Trunc(s * 6);
        h += Trunc(s * 3);
        x -= Trunc(s * 3);
    } else if (dynamic_cast<LCocoaVolumeSliderImpl*>(view)) {
        y += Trunc(GetCharHeightPixels() * 0.5 + 0.5);
    } else if (dynamic_cast<LCocoaTabViewImpl*>(view)) {
        w += Trunc(s * 14);
        x -= Trunc(s * 7);
        h += Trunc(s * 16);
        y -= Trunc(s * 6);
    } else if (dynamic_cast<LCocoaGroupImpl*>(view)) {
        w += Trunc(s * 6);
        x -= Trunc(s * 6) / 2;
    } else if (auto* bar = dynamic_cast<LCocoaScrollBarImpl*>(view)) {
        const int u = Trunc(
            s * LCocoaScrollBarImpl::ScrollerWidthForControlSize(bar->GetControlSize(), bar->GetScrollerStyle()) +
            0.5);
        if (w > h) {
            if (h > u)
                y -= (h - u) / 2;
        } else if (w > u) {
            x -= (w - u) / 2;
        }
    }
    MoveControlPixels(view, x, y, w, h);
}

void LMacWindow::MoveControlPixels(PView* view, int x, int y, int w, int h)
{
    if (!view)
        return;
    if (m_realWindow)
        y -= LToolBar::GetToolBarHeight(m_rootView);
    const double s = GetBackingScaleFactor();
    view->SetFrame(PRectMake(x / s, y / s, w / s, h / s));
    view->SetNeedsDisplay(true);
}

void LMacWindow::MoveControlPixels(int id, int x, int y)
{
    PView* view = GetControlHandle(id);
    if (!view)
        return;
    if (m_realWindow)
        y -= LToolBar::GetToolBarHeight(m_rootView);
    const double s = GetBackingScaleFactor();
    view->SetFrameOrigin(PPointMake(x / s, y / s));
    view->SetNeedsDisplay(true);
}

void LMacWindow::GetControlPixels(int id, int& x, int& y, int& w, int& h) const
{
    _GetControlGeometryPixels(GetControlHandle(id), x, y, w, h);
}

namespace {

// The top-left corner of the view in the root view's coordinates.
PPoint TopLeftInRoot(PView* view, PView* root)
{
    const PPoint corner = view->IsFlipped() ? PPointMake(0, 0) : PPointMake(0, view->GetFrame().size.height);
    return view->ConvertPointToView(corner, root);
}

} // namespace

void LMacWindow::_GetControlGeometryPixels(PView* view, int& x, int& y, int& w, int& h) const
{
    const int toolbar = LToolBar::GetToolBarHeight(m_rootView);
    if (!view) {
        x = 0;
        y = toolbar;
        w = h = 0;
        return;
    }
    const double s = GetBackingScaleFactor();
    const PPoint p = TopLeftInRoot(view, m_rootView);
    x = Trunc(p.x * s + 0.5);
    y = Trunc(p.y * s + 0.5) + toolbar;
    const PRect bounds = view->GetBounds();
    w = Trunc(bounds.size.width * s);
    h = Trunc(bounds.size.height * s);
}

void LMacWindow::_GetControlAbsoluteScreenPositionPixels(PView* view, int& x, int& y) const
{
    int w = 0, h = 0;
    _GetControlGeometryPixels(view, x, y, w, h);
    LPoint point;
    point.x = x;
    point.y = y;
    ClientToScreen(m_rootView, &point);
    x = point.x;
    y = point.y;
}

// Visibility.

void LMacWindow::LMacInvalidateHierarchy(PView* view)
{
    if (!view)
        return;
    view->SetNeedsDisplay(true);
    // A copy: redisplay may change the hierarchy under us.
    LVector<PView*> subviews;
    for (PView* sub : view->GetSubviews()) {
        sub->Retain();
        subviews.Add(sub);
    }
    for (PView* sub : subviews) {
        LMacInvalidateHierarchy(sub);
        sub->Release();
    }
}

void LMacWindow::_ShowControl(PView* view, bool show)
{
    if (!view)
        return;
    view->SetHidden(!show);
    view->SetNeedsDisplay(true);
    if (show) {
        auto* button = dynamic_cast<LCocoaButtonImpl*>(view);
        if (button && button->IsTypeRadioButton()) {
            if (PView* group = button->GetRadioButtonGroup()) {
                group->SetHidden(false);
                group->SetNeedsDisplay(true);
            }
        }
    }
    LMacInvalidateHierarchy(view);
}

bool LMacWindow::_IsControlVisible(PView* view) const
{
    return view && view->GetSuperview() && !view->IsHiddenOrHasHiddenAncestor();
}

// Enabling.

namespace {

// The enabled state of the platform windows of the window system; other
// windows are always enabled.
bool IsPlatformWindowEnabled(PWindow* window)
{
    auto* platform = dynamic_cast<LCocoaPlatformWindow*>(window);
    return platform ? platform->IsEnabled() : true;
}

} // namespace

PView* LMacWindow::GetEmbeddedOuterView() const
{
    if ((m_scrollHorizontal || m_scrollVertical) && m_embeddedScrollPart && m_embeddedScrollPart->GetScrollView())
        return m_embeddedScrollPart->GetScrollView();
    return m_rootView;
}

void LMacWindow::EnableControl(int id, bool enable)
{
    if (enable) {
        if (IsEmbedded()) {
            PView* outer = GetEmbeddedOuterView();
            if (outer && outer->RespondsToEnabled() && !outer->IsEnabled())
                return;
        }
        if (!IsPlatformWindowEnabled(m_platformWindow))
            return;
    }
    EnableControl(GetControlHandle(id), enable);
}

void LMacWindow::EnableControl(PView* view, bool enable)
{
    if (!view || !view->RespondsToEnabled())
        return;
    view->SetEnabled(enable);
    view->SetNeedsDisplay(true);
}

bool LMacWindow::IsControlEnabled(PView* view)
{
    if (view && view->RespondsToEnabled())
        return view->IsEnabled();
    return true;
}

// Focus.

namespace {

PWindow* WindowOf(PWindow* platformWindow, PView* view)
{
    return platformWindow ? platformWindow : (view ? view->GetWindow() : nullptr);
}

} // namespace

void LMacWindow::SetFocus(int id)
{
    PView* view = GetControlHandle(id);
    auto* button = dynamic_cast<LCocoaButtonImpl*>(view);
    if (button && button->IsTypeCoolButton()) {
        // Return presses the button instead of moving the focus.
        button->SetKeyEquivalent("\r");
        return;
    }
    if (!view)
        return;
    if (PWindow* window = WindowOf(m_platformWindow, view))
        window->MakeFirstResponder(view);
}

void LMacWindow::SetFocus(PView* view)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    if (!window)
        return;
    window->MakeKeyWindow();
    window->MakeFirstResponder(view);
}

void LMacWindow::_SetFocus(PView* view)
{
    if (PWindow* window = WindowOf(m_platformWindow, view))
        window->MakeFirstResponder(view);
}

PView* LMacWindow::GetFocus()
{
    PWindow* key = PApplication::Get().GetKeyWindow();
    return key ? key->GetFirstResponder() : nullptr;
}

bool LMacWindow::_IsControlFocus(PView* view) const
{
    if (!view)
        return false;
    const bool keyView = view->AcceptsFirstResponder() && !view->IsHiddenOrHasHiddenAncestor();
    if (!dynamic_cast<LCocoaViewBase*>(view) && !keyView)
        return false;
    PWindow* window = WindowOf(m_platformWindow, view);
    return window && window->GetFirstResponder() == view;
}

bool LMacWindow::IsControlFocus(int id) const
{
    PView* view = GetControlHandle(id);
    PWindow* window = WindowOf(m_platformWindow, view);
    PView* responder = window ? window->GetFirstResponder() : nullptr;
    if (dynamic_cast<LCocoaTextInputImpl*>(view)) {
        // The shared field editor edits the input in its place.
        auto* editor = dynamic_cast<LCocoaTextView*>(responder);
        return editor && editor->GetDelegate() == view;
    }
    if (auto* edit = ScrollableControlGetImplById<LCocoaEditViewImpl>(id)) {
        auto* editor = dynamic_cast<LCocoaTextView*>(responder);
        return editor && (editor == edit || editor->GetDelegate() == edit);
    }
    return _IsControlFocus(view);
}

// Commands.

void LViewSetCommandIdForKey(PView* view, int command, const void* key)
{
    if (!view)
        return;
    auto* assoc = new LCommandAssoc;
    assoc->SetCommandId(command);
    view->SetAssociatedObject(key, assoc);
    assoc->Release();
}

int LViewGetCommandId(PView* view, const void* key)
{
    auto* assoc = view ? dynamic_cast<LCommandAssoc*>(view->GetAssociatedObject(key)) : nullptr;
    return assoc ? assoc->GetCommandId() : -1;
}

bool LViewSendCommandWithExtraDetail(PView* view, int command, int extraDetail, LMacWindow* window)
{
    if (!view || !view->GetWindow() || !window)
        return false;
    PView* root = window->GetRootView();
    if (!root || !root->IsInHierarchy() || window->IsClosing())
        return false;
    if (command >= 0) {
        // The command may close or destroy the window: the root view stays
        // alive and tells whether the window object still does.
        PRef<PView> keep;
        keep.Set(root);
        LMacWindow::DeliverCommand(window, command, extraDetail);
        if (LCocoaWindow::GetThisProperty(root) != window || !window->IsWindowValid() ||
            !window->IsWindowVisible())
            return true;
    } else if (!window->IsWindowVisible()) {
        return false;
    }
    window->EnableControls();
    return command >= 0;
}

bool LViewSendCommandToWindow(PView* view, int command, LMacWindow* window)
{
    return LViewSendCommandWithExtraDetail(view, command, 0, window);
}

bool LViewSendCommandWithKey(PView* view, const void* key, LMacWindow* window)
{
    return LViewSendCommandWithExtraDetail(view, LViewGetCommandId(view, key), 0, window);
}

bool LViewPostCommandToWindow(PView* view, int command, LCocoaWindow* window)
{
    (void)view;
    if (!window || !window->IsWindowValid() || command < 0)
        return false;
    window->PostCommand(command);
    return true;
}

// Key equivalents of text controls.

namespace {

class RedispatchKey : public PRunLoopTask {
public:
    RedispatchKey(PView* view, PEvent* event) : m_view(view), m_event(event)
    {
        view->Retain();
        event->Retain();
    }
    void Run() override
    {
        PWindow* window = m_view->GetWindow();
        auto* target = dynamic_cast<LKeyEventTarget*>(m_view);
        if (window && target && window->GetFirstResponder() == m_view)
            target->KeyDown(m_event);
    }

protected:
    ~RedispatchKey() override
    {
        m_view->Release();
        m_event->Release();
    }

private:
    PView* m_view;
    PEvent* m_event;
};

bool SendEditAction(PView* responder, LEditAction action)
{
    auto* target = dynamic_cast<LEditActionTarget*>(responder);
    if (!target || !target->RespondsToEditAction(action))
        return false;
    return target->PerformEditAction(action);
}

constexpr uint16_t kKeyCodeEscape = 53;

} // namespace

bool LViewPerformKeyEquivalentCommon(PView* view, PEvent* event)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    if (!window || !event || window->GetFirstResponder() != view)
        return false;
    const uint64_t flags = event->GetModifierFlags() & PEventModifierFlagsDeviceIndependent;
    // The characters ignoring modifiers (but Shift), where the event has them.
    auto* key = dynamic_cast<PKeyEvent*>(event);
    const char* chars = key ? key->GetCharactersIgnoringModifiers() : event->GetCharacters();
    if (flags == PEventModifierFlagCommand) {
        static const struct {
            const char* key;
            LEditAction action;
        } kActions[] = {
            {"x", LEditAction::Cut},
            {"c", LEditAction::Copy},
            {"v", LEditAction::Paste},
            {"a", LEditAction::SelectAll},
        };
        for (const auto& entry : kActions) {
            if (strcmp(chars, entry.key) != 0)
                continue;
            auto* target = dynamic_cast<LEditActionTarget*>(window->GetFirstResponder());
            if (target && target->RespondsToEditAction(entry.action))
                return target->PerformEditAction(entry.action);
        }
        if (strcmp(chars, "z") == 0) {
            SendEditAction(view, LEditAction::Undo);
            return true;
        }
    } else if (flags == (PEventModifierFlagCommand | PEventModifierFlagShift)) {
        if (strcmp(chars, "Z") == 0) {
            SendEditAction(view, LEditAction::Redo);
            return true;
        }
    }
    if (flags & (PEventModifierFlagCommand | PEventModifierFlagOption)) {
        if (window->GetFirstResponder() == view && view->IsTextEditingView()) {
            auto* content = dynamic_cast<LCocoaViewBase*>(window->GetContentView());
            return content && content->HandleKeyDown(event);
        }
        return false;
    }
    if (event->GetKeyCode() == kKeyCodeEscape)
        return false;
    auto* task = new RedispatchKey(view, event);
    PRunLoopGetMain().Post(task, PRunLoopPostDelayed);
    task->Release();
    return true;
}

// Ending text editing.

namespace {

bool GetResignDone(PWindow* window)
{
    auto* platform = dynamic_cast<LCocoaPlatformWindow*>(window);
    return platform && platform->GetFirstResponderResignDone();
}

void SetResignDone(PWindow* window, bool done)
{
    if (auto* platform = dynamic_cast<LCocoaPlatformWindow*>(window))
        platform->SetFirstResponderResignDone(done);
}

class ClearResignDone : public PRunLoopTask {
public:
    explicit ClearResignDone(PWindow* window) : m_window(window) { window->Retain(); }
    void Run() override { SetResignDone(m_window, false); }

protected:
    ~ClearResignDone() override { m_window->Release(); }

private:
    PWindow* m_window;
};

} // namespace

void LViewLoseEditControlFocus(PView* view)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    if (!window || GetResignDone(window))
        return;
    PView* responder = window->GetFirstResponder();
    if (dynamic_cast<LCocoaEditViewImpl*>(responder) || dynamic_cast<LCocoaTextView*>(responder))
        window->MakeFirstResponder(nullptr);
    // Repeated calls within one event do the work once.
    SetResignDone(window, true);
    auto* task = new ClearResignDone(window);
    PRunLoopGetMain().Post(task, PRunLoopPostDelayed);
    task->Release();
}

void LViewSetDefaultCursor(PView* view, bool set)
{
    if (!view)
        return;
    if (set) {
        PWindow* window = view->GetWindow();
        PBackend* backend = window ? window->GetBackend() : PBackendGetCurrent();
        view->SetAssociatedObject(kDefaultCursorKey, PCursorGetCurrent(backend));
    }
    // The cursor rectangles are made again from what is stored now.
    view->ResetCursorRects();
}

void LViewSetNeedsDisplay(PView* view)
{
    if (view)
        view->SetNeedsDisplay(true);
}

// The default control protocol.

void LWindowSpecific::GetLWindowText(char* buffer, unsigned long size)
{
    if (buffer && size)
        buffer[0] = 0;
}

void LViewSetLWindowRect(PView* view, PRect rect)
{
    if (!view)
        return;
    if (auto* specific = dynamic_cast<LWindowSpecific*>(view))
        specific->SetLWindowRect(rect);
    else
        view->SetFrame(rect);
}

void LViewSetLWindowOrigin(PView* view, PPoint origin)
{
    if (view)
        LViewSetLWindowRect(view, PRect{origin, view->GetFrame().size});
}

void LViewSetLWindowSize(PView* view, PSize size)
{
    if (view)
        LViewSetLWindowRect(view, PRect{view->GetFrame().origin, size});
}

void LViewSetLWindowText(PView* view, const char* text)
{
    if (auto* specific = dynamic_cast<LWindowSpecific*>(view))
        specific->SetLWindowText(text);
}

void LViewGetLWindowText(PView* view, char* buffer, unsigned long size)
{
    if (auto* specific = dynamic_cast<LWindowSpecific*>(view))
        specific->GetLWindowText(buffer, size);
    else if (buffer && size)
        buffer[0] = 0;
}

const char* LViewGetLWindowText(PView* view)
{
    auto* specific = dynamic_cast<LWindowSpecific*>(view);
    return specific ? specific->GetLWindowText() : "";
}

void LViewStartLWindowEditMode(PView* view)
{
    if (!view)
        return;
    auto* specific = dynamic_cast<LWindowSpecific*>(view);
    if (!specific || !specific->StartLWindowEditMode())
        LViewStartLWindowEditMode(view->GetSuperview());
}

void LViewFinishLWindowEditMode(PView* view)
{
    if (!view)
        return;
    auto* specific = dynamic_cast<LWindowSpecific*>(view);
    if (!specific || !specific->FinishLWindowEditMode())
        LViewFinishLWindowEditMode(view->GetSuperview());
}

void LViewRelayoutLWindowEditMode(PView* view)
{
    if (!view)
        return;
    auto* specific = dynamic_cast<LWindowSpecific*>(view);
    if (!specific || !specific->RelayoutLWindowEditMode())
        LViewRelayoutLWindowEditMode(view->GetSuperview());
}

void LViewAdjustLWindowSize(PView* view)
{
    if (auto* specific = dynamic_cast<LWindowSpecific*>(view))
        specific->AdjustLWindowSize();
}

PView* LViewGetLWindowControlHandle(PView* view, int id)
{
    auto* specific = dynamic_cast<LWindowSpecific*>(view);
    return specific ? specific->GetLWindowControlHandle(id) : nullptr;
}

PView* LViewGetControlContainer(PView* view)
{
    if (!view)
        return nullptr;
    auto* container = dynamic_cast<PView*>(view->GetAssociatedObject(kControlContainerKey));
    return container ? container : view;
}

void LViewSetControlContainer(PView* view, PView* container)
{
    if (view)
        view->SetAssociatedObject(kControlContainerKey, container);
}

void LSetChildrenEnabledRemembering(PView* parent, bool enabled, LVector<PView*>& alreadyDisabled)
{
    if (!enabled) {
        alreadyDisabled.SetCount(0);
        for (PView* child : parent->GetSubviews()) {
            if (!child->RespondsToEnabled())
                continue;
            if (child->IsEnabled())
                child->SetEnabled(false);
            else
                alreadyDisabled.Add(child);
        }
        return;
    }
    for (PView* child : parent->GetSubviews()) {
        if (!child->RespondsToEnabled())
            continue;
        bool remembered = false;
        for (unsigned long i = 0; i < alreadyDisabled.GetCount(); ++i)
            remembered = remembered || alreadyDisabled[i] == child;
        if (!remembered)
            child->SetEnabled(true);
    }
}

PRect LAlignRectToPixels(PRect rect, double scale)
{
    const double s = scale > 0 ? scale : 1;
    const double x0 = std::round(rect.origin.x * s) / s;
    const double y0 = std::round(rect.origin.y * s) / s;
    const double x1 = std::round((rect.origin.x + rect.size.width) * s) / s;
    const double y1 = std::round((rect.origin.y + rect.size.height) * s) / s;
    return PRectMake(x0, y0, x1 - x0, y1 - y0);
}

