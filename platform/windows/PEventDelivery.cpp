#include <algorithm>

#include "platform/windows/PApplication.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PTextInputContext.h"
#include "platform/windows/PToolTip.h"
#include "platform/windows/PWindow.h"

namespace {

class PApplicationTarget : public PRunLoopEventTarget {
    // Input methods follow the releases too (a composition begun with
    // modifiers goes on once they are let go); the views hand them only
    // presses, so the current context sees the rest here. The window
    // still gets the event.
    static void OfferToInputMethod(PEvent* event)
    {
        PTextInputContext* const context = PTextInputContext::GetCurrent();
        if (!context)
            return;
        PRef<PTextInputContext> hold;
        hold.Set(context);
        context->HandleEvent(event);
    }

public:
    void DispatchEvent(PEvent* event) override
    {
        PWindow* const window = event ? event->GetWindow() : nullptr;
        if (!window)
            return;
        // The event names its window without holding it.
        const PItems<PWindow*> windows = PApplication::Get().GetWindows();
        if (std::find(windows.begin(), windows.end(), window) == windows.end())
            return;
        PRef<PWindow> hold;
        hold.Set(window);
        PApplication& application = PApplication::Get();
        PEvent* const previous = application.GetCurrentEvent();
        application.SetCurrentEvent(event);
        switch (event->GetType()) {
        case PEventType::KeyDown:
            PToolTipDismiss();
            if (!window->PerformKeyEquivalent(event))
                window->KeyDown(event);
            break;
        case PEventType::FlagsChanged:
            OfferToInputMethod(event);
            window->KeyDown(event);
            break;
        case PEventType::KeyUp:
            OfferToInputMethod(event);
            window->KeyUp(event);
            break;
        default:
            window->SendMouseEvent(event);
            break;
        }
        application.SetCurrentEvent(previous);
    }
};

} // namespace

PRunLoopEventTarget* PApplicationEventTarget()
{
    static PApplicationTarget target;
    return &target;
}
