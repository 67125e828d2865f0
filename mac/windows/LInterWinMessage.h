#pragma once

#include "library/core/LDebugObject.h"
#include "library/core/LList.h"
#include "platform/core/PObject.h"

class LInterWinMessageWindow;

// What a message on its way keeps of the window that sent it: the window
// cuts the link when its object goes, so a late message cannot reach a
// freed sender. Read and cut on the main thread only.
class LInterWinMessageSenderLink : public PObject {
public:
    LInterWinMessageWindow* window = nullptr;
    // The sender's object lives and its window is neither gone nor closing.
    bool IsSenderAlive() const;
};

// What a window object offers inter-window messages. The window object
// implements it; a message names its window by this identity. Main thread
// only.
class LInterWinMessageWindow {
public:
    LInterWinMessageWindow();
    LInterWinMessageWindow(const LInterWinMessageWindow&) = delete;
    LInterWinMessageWindow& operator=(const LInterWinMessageWindow&) = delete;
    virtual ~LInterWinMessageWindow();
    // False once the root view is gone or out of its hierarchy, or the
    // window is closing: messages are then dropped.
    virtual bool CanReceiveInterWinMessages() const = 0;
    // Message id -1: a command with its extra detail, sent or posted to the
    // window. False when the window has no window object bound.
    virtual bool SendInterWinCommand(long command, long detail) = 0;
    virtual bool PostInterWinCommand(long command, long detail, bool delayed) = 0;

    // Null only when it could not be made.
    LInterWinMessageSenderLink* GetSenderLink() const { return m_senderLink; }

private:
    LInterWinMessageSenderLink* m_senderLink; // one reference
};

// Mix-in receiver of every message to one window, once bound.
class LInterWinMessageHandler {
public:
    LInterWinMessageHandler() = default;
    LInterWinMessageHandler(const LInterWinMessageHandler&) = delete;
    LInterWinMessageHandler& operator=(const LInterWinMessageHandler&) = delete;
    virtual ~LInterWinMessageHandler() { InterWinMessageHandlerDestroy(); }

    virtual void EvInterWinMessage(int id, long data1, long data2) = 0;

    // Binds this handler to the window; nothing for a negative id or when
    // already bound. The id is only checked: every message reaches it.
    void HandleInterWinMessage(LInterWinMessageWindow& window, int id);
    // Unbinds; messages on their way are dropped.
    void InterWinMessageHandlerDestroy();
    LInterWinMessageWindow* GetBoundWindow() const { return m_window; }

private:
    LInterWinMessageWindow* m_window = nullptr;
};

// The record of one window that receives messages.
struct LIOSEventHandlerRecord : LDebugObject {
    LIOSEventHandlerRecord* next = nullptr;
    LInterWinMessageWindow* window = nullptr;
    LInterWinMessageHandler* handler = nullptr;

    bool Match(LInterWinMessageWindow* key) const { return window == key; }

    // Delivers now when on the main thread and not delayed; otherwise
    // hands the message to the main loop, waiting for it when wait is set.
    // False when a wait gave up at the send limit. A message with a
    // sender is dropped at delivery once that sender is gone.
    bool ProcessEvent(int id, long data1, long data2, bool wait, bool delayed,
                      LInterWinMessageSenderLink* sender = nullptr);
    void ProcessEventInt(int id, long data1, long data2, const LInterWinMessageSenderLink* sender = nullptr);
};

// At most one record per window, newest first; changed on the main
// thread only.
class LIOSEventHandlerList : public LList<LIOSEventHandlerRecord> {
public:
    // Null for a null window or out of memory.
    LIOSEventHandlerRecord* Add(LInterWinMessageWindow* window);
    LIOSEventHandlerRecord* FindOrInstallEventHandlerRecord(LInterWinMessageWindow* window);
    void RemoveEventHandlerRecord(LInterWinMessageWindow* window);
    bool Contains(const LIOSEventHandlerRecord* record) const;
};

extern LIOSEventHandlerList gIOSEventHandlerList;

namespace LIOSEventHandler {
// Both return true when the message was accepted and false when no window
// or record matches; Send from a worker blocks until the main thread has
// handled the message, and gives up with false at the send limit. A
// message naming its sender window changes nothing when it arrives after
// that window has gone (a key of a keyboard closed meanwhile).
bool Send(LInterWinMessageWindow* window, int id, long data1, long data2,
          const LInterWinMessageWindow* sender = nullptr);
bool Post(LInterWinMessageWindow* window, int id, long data1, long data2, bool delayed,
          const LInterWinMessageWindow* sender = nullptr);
bool Remove(LInterWinMessageWindow* window);

// How long a worker's Send waits for the main thread, in milliseconds of
// real time; returns the limit before.
unsigned SetSendLimit(unsigned milliseconds);
// How many Sends gave up since the process began.
unsigned long GetSendTimeoutCount();
} // namespace LIOSEventHandler
