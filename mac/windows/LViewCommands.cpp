#include "mac/windows/LViewCommands.h"

#include <new>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/controls/LPaintControl.h"
#include "platform/windows/PView.h"

LCommandData::LCommandData(int command, int extraDetail, PView* view)
    : m_command(command), m_extraDetail(extraDetail), m_view(view)
{
    if (m_view)
        m_view->Retain();
}

LCommandData::~LCommandData()
{
    if (m_view)
        m_view->Release();
}

void LCommandData::Run()
{
    LViewHandlePostCommand(this);
}

namespace {

bool LViewWindowCanTakeCommands(const LMacWindow* window)
{
    return window && window->IsWindowValid();
}

void LViewDeliver(LMacWindow* window, int id, int extraDetail)
{
    if (!LViewWindowCanTakeCommands(window))
        return;
    LMacWindow::DeliverCommand(window, id, extraDetail);
    if (window->IsWindowValid() && window->IsWindowVisible())
        window->EnableControls();
}

void LViewPostRecord(PView* view, int id, int extraDetail)
{
    PRunLoopTask* data = new (std::nothrow) LCommandData(id, extraDetail, view);
    if (!data)
        return;
    // Always through the loop, after the current event.
    PRunLoopGetMain().Post(data, PRunLoopPostDelayed);
    data->Release();
}

} // namespace

void LViewSendCommand(PView* view, int id, int extraDetail, LMacWindow* window)
{
    LViewDeliver(window, id, extraDetail);
}

void LViewPostCommand(PView* view, int id, int extraDetail, LMacWindow* window)
{
    // Only the root view crosses to the main thread; a window gone by
    // then is not found from it.
    if (!window)
        return;
    PView* root = window->GetRootView();
    if (root)
        LViewPostRecord(root, id, extraDetail);
}

void LViewPostCommandToPaintControl(PView* view, int id, int extraDetail, LPaintControl* control)
{
    if (control && control->GetView())
        LViewPostRecord(control->GetView(), id, extraDetail);
}

void LViewHandlePostCommand(LCommandData* data)
{
    if (!data || !data->GetView())
        return;
    PView* view = data->GetView();
    if (LMacWindow* window = LCocoaWindow::GetThisProperty(view)) {
        LViewDeliver(window, data->GetCommand(), data->GetExtraDetail());
        return;
    }
    if (dynamic_cast<LCocoaWindowContentView*>(view))
        return;
    if (LPaintControl* control = LPaintControl::GetThisProperty(view))
        control->PaintControlCommand(data->GetCommand(), data->GetExtraDetail());
}

void LViewPostCommand(PView* view, PView* sender)
{
    LViewPostCommandWithId(view, sender, sender ? sender->GetTag() : 0, 0);
}

void LViewPostCommandDelayed(PView* view, PView* sender)
{
    LViewPostCommand(view, sender);
}

void LViewPostCommandWithId(PView* view, PView* sender, int id, int notifyCode)
{
    LViewPostCommandInternal(view, sender, id, notifyCode, false);
}

void LViewPostCommandDelayedWithId(PView* view, PView* sender, int id, int notifyCode)
{
    LViewPostCommandInternal(view, sender, id, notifyCode, true);
}

void LViewPostCommandInternal(PView* view, PView* sender, int id, int notifyCode, bool delayed)
{
    if (id == 0)
        return;
    for (PView* v = view; v; v = v->GetSuperview()) {
        LMacWindow* window = LCocoaWindow::GetThisProperty(v);
        if (window && window->GetRootView() == v && gIOSEventHandlerList.FindMatch(window)) {
            LViewPostCommand(v, id, notifyCode, window);
            return;
        }
        if (LViewIsWindowView(v))
            return;
    }
}

void LViewPostCommandDelayedTimerProc(PView* view, PTimer* timer, PView* sender)
{
    LViewPostCommand(view, sender);
    if (timer)
        timer->Invalidate();
}

bool LViewIsWindowView(const PView* view)
{
    return view && view->GetAssociatedNumber(kIsWindowViewKey, 0) != 0;
}

void LViewSetIsWindowView(PView* view, bool isWindowView)
{
    if (view)
        view->SetAssociatedNumber(kIsWindowViewKey, isWindowView ? 1 : 0);
}

bool LViewCanRouteCommands(const PView* view)
{
    const auto* routing = dynamic_cast<const LCommandRoutingView*>(view);
    return routing && routing->CanRouteCommands();
}
