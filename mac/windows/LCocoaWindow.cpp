#include "mac/windows/LAssociatedKeys.h"
#include "mac/windows/LEventQueue.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LViewCommands.h"
#include "platform/windows/PView.h"

LCocoaWindow::~LCocoaWindow()
{
    DeleteSafeList();
}

bool LCocoaWindow::IsWindowValid() const
{
    return m_rootView && m_rootView->IsInHierarchy() && !m_closing;
}

void LCocoaWindow::DeleteSafeList()
{
    while (LWindowDeleteChildSafeListItemBase* node = m_deleteList) {
        m_deleteList = node->next;
        delete node;
    }
}

LMacWindow* LCocoaWindow::GetThisProperty(PView* view)
{
    return view ? static_cast<LMacWindow*>(view->GetAssociatedPointer(kAssociatedLWindowKey)) : nullptr;
}

PView* LCocoaWindow::GetParentHandle(PView* view)
{
    if (!view)
        return nullptr;
    if (auto* stored = static_cast<PView*>(view->GetAssociatedObject(kAssociatedParentWindowHandleKey)))
        return stored;
    for (PView* v = view->GetSuperview(); v; v = v->GetSuperview())
        if (GetThisProperty(v) || LViewCanRouteCommands(v))
            return v;
    return nullptr;
}

void LCocoaWindow::SendCommand(int id)
{
    if (LMacWindow* window = GetThisProperty(m_rootView))
        LViewSendCommand(m_rootView, id, 0, window);
}

void LCocoaWindow::SendParentCommand(int id)
{
    PView* parent = GetParentHandle(m_rootView);
    if (LMacWindow* window = GetThisProperty(parent))
        LViewSendCommand(parent, id, 0, window);
}

void LCocoaWindow::PostCommand(int id)
{
    if (LMacWindow* window = GetThisProperty(m_rootView))
        LViewPostCommand(m_rootView, id, 0, window);
}

void LCocoaWindow::PostParentCommand(int id)
{
    PView* parent = GetParentHandle(m_rootView);
    if (LMacWindow* window = GetThisProperty(parent))
        LViewPostCommand(parent, id, 0, window);
}

bool LCocoaWindow::SendInterWinMessage(PView* view, int id, long data1, long data2,
                                       const LInterWinMessageWindow* sender)
{
    if (!view)
        return false;
    return LIOSEventHandler::Send(GetThisProperty(view), id, data1, data2, sender);
}

bool LCocoaWindow::SendInterWinCommand(long command, long detail)
{
    LMacWindow* window = GetThisProperty(m_rootView);
    if (!window)
        return false;
    LViewSendCommand(m_rootView, int(command), int(detail), window);
    return true;
}

bool LCocoaWindow::PostInterWinCommand(long command, long detail, bool delayed)
{
    LMacWindow* window = GetThisProperty(m_rootView);
    if (!window)
        return false;
    LViewPostCommand(m_rootView, int(command), int(detail), window);
    return true;
}

namespace {
bool LCocoaWindowIsGone(void* context)
{
    return !static_cast<const LCocoaWindow*>(context)->IsWindowValid();
}
} // namespace

bool LCocoaWindow::Wait(unsigned milliseconds)
{
    LEventQueueRunUntilStopConditionOrTimeout(LCocoaWindowIsGone, this, true, milliseconds);
    return IsWindowValid();
}
