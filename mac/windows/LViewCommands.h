#pragma once

#include "platform/core/PObject.h"
#include "platform/windows/PRunLoop.h"

class LMacWindow;
class LPaintControl;
class PView;

// A posted command on its way to the main loop: the command, its extra
// detail and the view that receives it (the root view of the target
// window or the view of a paint control), retained until delivered. The
// window is looked up again from the view at delivery.
class LCommandData : public PRunLoopTask {
public:
    LCommandData(int command, int extraDetail, PView* view);
    int GetCommand() const { return m_command; }
    int GetExtraDetail() const { return m_extraDetail; }
    PView* GetView() const { return m_view; }
    void Run() override;

protected:
    ~LCommandData() override;

private:
    int m_command;
    int m_extraDetail;
    PView* m_view;
};

// The command id of one event kind of a control; -1 until set.
class LCommandAssoc : public PObject {
public:
    int GetCommandId() const { return m_commandId; }
    void SetCommandId(int id) { m_commandId = id; }

private:
    int m_commandId = -1;
};

// Commands on any view. Send delivers at once: nothing for a null window,
// one without root view, out of its hierarchy or closing; else Command
// and then EnableControls while the window stays valid and visible.
void LViewSendCommand(PView* view, int id, int extraDetail, LMacWindow* window);
// Post hands only the window's root view to the main loop; may be called
// from any thread while the window object lives.
void LViewPostCommand(PView* view, int id, int extraDetail, LMacWindow* window);
void LViewPostCommandToPaintControl(PView* view, int id, int extraDetail, LPaintControl* control);
// Delivery on the main thread: to the window bound to the record's view
// while it is valid, else to a paint control bound to it; else dropped.
void LViewHandlePostCommand(LCommandData* data);

// A control's command: the sender's tag as id and notify code 0.
void LViewPostCommand(PView* view, PView* sender);
void LViewPostCommandDelayed(PView* view, PView* sender);
void LViewPostCommandWithId(PView* view, PView* sender, int id, int notifyCode);
void LViewPostCommandDelayedWithId(PView* view, PView* sender, int id, int notifyCode);
// Id 0 does nothing. The root view of a window with a message record
// posts to its window with the notify code as extra detail; any other
// view not marked as a window view passes the call to its superview.
void LViewPostCommandInternal(PView* view, PView* sender, int id, int notifyCode, bool delayed);
// A timer's delivery of LViewPostCommandDelayed: posts for the sender and
// invalidates the timer.
void LViewPostCommandDelayedTimerProc(PView* view, PTimer* timer, PView* sender);

// The "IsWindowView" mark: where climbing commands stop.
bool LViewIsWindowView(const PView* view);
void LViewSetIsWindowView(PView* view, bool isWindowView);
// Views that take commands themselves (LCommandRoutingView) answer true.
bool LViewCanRouteCommands(const PView* view);
