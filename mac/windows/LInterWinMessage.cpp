#include "mac/windows/LInterWinMessage.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "platform/windows/PRunLoop.h"

LIOSEventHandlerList gIOSEventHandlerList;

namespace {

// Long enough for any main-thread handler; short enough that a main thread
// waiting for the sending worker does not hang the worker for good.
std::atomic<unsigned> gSendLimit{10000};
std::atomic<unsigned long> gSendTimeouts{0};
std::atomic<bool> gSendTimeoutLogged{false};

// A message on its way to the main thread. The window is looked up again
// there: a record removed meanwhile drops the message.
class LIOSEventHandlerPerformerData : public PRunLoopTask {
public:
    LIOSEventHandlerPerformerData(LInterWinMessageWindow* window, int id, long data1, long data2,
                                  LInterWinMessageSenderLink* sender)
        : m_window(window), m_id(id), m_data1(data1), m_data2(data2)
    {
        m_sender.Set(sender);
    }
    void Run() override
    {
        if (LIOSEventHandlerRecord* record = gIOSEventHandlerList.FindMatch(m_window))
            record->ProcessEventInt(m_id, m_data1, m_data2, m_sender.Get());
    }

private:
    LInterWinMessageWindow* m_window;
    PRef<LInterWinMessageSenderLink> m_sender;
    int m_id;
    long m_data1;
    long m_data2;
};

} // namespace

bool LInterWinMessageSenderLink::IsSenderAlive() const
{
    return window && window->CanReceiveInterWinMessages();
}

LInterWinMessageWindow::LInterWinMessageWindow() : m_senderLink(new (std::nothrow) LInterWinMessageSenderLink)
{
    if (m_senderLink)
        m_senderLink->window = this;
}

LInterWinMessageWindow::~LInterWinMessageWindow()
{
    if (!m_senderLink)
        return;
    m_senderLink->window = nullptr;
    m_senderLink->Release();
}

void LInterWinMessageHandler::HandleInterWinMessage(LInterWinMessageWindow& window, int id)
{
    if (id < 0 || m_window)
        return;
    LIOSEventHandlerRecord* record = gIOSEventHandlerList.FindOrInstallEventHandlerRecord(&window);
    if (!record)
        return;
    record->handler = this;
    m_window = &window;
}

void LInterWinMessageHandler::InterWinMessageHandlerDestroy()
{
    if (!m_window)
        return;
    LIOSEventHandler::Remove(m_window);
    m_window = nullptr;
}

bool LIOSEventHandlerRecord::ProcessEvent(int id, long data1, long data2, bool wait, bool delayed,
                                          LInterWinMessageSenderLink* sender)
{
    PRunLoop& loop = PRunLoopGetMain();
    if (loop.IsLoopThread() && !delayed) {
        ProcessEventInt(id, data1, data2, sender);
        return true;
    }
    PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(
        new (std::nothrow) LIOSEventHandlerPerformerData(window, id, data1, data2, sender));
    if (!task)
        return false;
    if (!wait || loop.IsLoopThread())
        return loop.Post(task.Get(), delayed ? PRunLoopPostDelayed : 0);
    const PRunLoopWaitResult result = loop.PostAndWait(task.Get(), gSendLimit.load());
    if (result == PRunLoopWaitResult::TimedOut) {
        // The main thread is likely waiting for this very thread; the
        // message still arrives when the main loop turns again.
        gSendTimeouts.fetch_add(1);
        if (!gSendTimeoutLogged.exchange(true))
            std::fprintf(stderr, "Inter-window message %d: the main thread did not handle it within %u ms\n", id,
                         gSendLimit.load());
        return false;
    }
    return result == PRunLoopWaitResult::Ran;
}

void LIOSEventHandlerRecord::ProcessEventInt(int id, long data1, long data2,
                                             const LInterWinMessageSenderLink* sender)
{
    if (!window || id == -1 || !window->CanReceiveInterWinMessages())
        return;
    if (sender && !sender->IsSenderAlive())
        return;
    if (handler)
        handler->EvInterWinMessage(id, data1, data2);
}

LIOSEventHandlerRecord* LIOSEventHandlerList::Add(LInterWinMessageWindow* window)
{
    if (!window)
        return nullptr;
    LIOSEventHandlerRecord* record = new (std::nothrow) LIOSEventHandlerRecord;
    if (!record)
        return nullptr;
    record->window = window;
    AddHead(record);
    return record;
}

LIOSEventHandlerRecord* LIOSEventHandlerList::FindOrInstallEventHandlerRecord(LInterWinMessageWindow* window)
{
    if (LIOSEventHandlerRecord* record = FindMatch(window))
        return record;
    return Add(window);
}

void LIOSEventHandlerList::RemoveEventHandlerRecord(LInterWinMessageWindow* window)
{
    LListIterator<LIOSEventHandlerRecord> it(GetHead());
    for (; it.IsValid(); it.Next())
        if (it.Get()->window == window) {
            delete Detach(it);
            return;
        }
}

bool LIOSEventHandlerList::Contains(const LIOSEventHandlerRecord* record) const
{
    if (!record)
        return false;
    for (LIOSEventHandlerRecord* e = GetHead(); e; e = e->next)
        if (e == record)
            return true;
    return false;
}

namespace LIOSEventHandler {

bool Send(LInterWinMessageWindow* window, int id, long data1, long data2, const LInterWinMessageWindow* sender)
{
    // A sender that cannot be followed could not be checked on arrival.
    if (!window || (sender && !sender->GetSenderLink()))
        return false;
    if (id == -1)
        return window->SendInterWinCommand(data1, data2);
    LIOSEventHandlerRecord* record = gIOSEventHandlerList.FindMatch(window);
    return record && record->ProcessEvent(id, data1, data2, true, false, sender ? sender->GetSenderLink() : nullptr);
}

bool Post(LInterWinMessageWindow* window, int id, long data1, long data2, bool delayed,
          const LInterWinMessageWindow* sender)
{
    if (!window || (sender && !sender->GetSenderLink()))
        return false;
    if (id == -1)
        return window->PostInterWinCommand(data1, data2, delayed);
    LIOSEventHandlerRecord* record = gIOSEventHandlerList.FindMatch(window);
    return record &&
           record->ProcessEvent(id, data1, data2, false, delayed, sender ? sender->GetSenderLink() : nullptr);
}

bool Remove(LInterWinMessageWindow* window)
{
    if (!window)
        return true;
    if (LIOSEventHandlerRecord* record = gIOSEventHandlerList.FindMatch(window))
        record->handler = nullptr;
    gIOSEventHandlerList.RemoveEventHandlerRecord(window);
    return true;
}

unsigned SetSendLimit(unsigned milliseconds)
{
    return gSendLimit.exchange(milliseconds);
}

unsigned long GetSendTimeoutCount()
{
    return gSendTimeouts.load();
}

} // namespace LIOSEventHandler
