#pragma once

// A script for the modal T opened next when other modal windows (progress
// windows) come and go before and while it is up: it looks again on every
// turn of the loop until a valid T is the modal window and ready() (when
// set) says it has settled, acts once, and then closes it unless the act
// did.

#include <functional>

#include "tests/app/dialogs/ModalScript.h"

namespace mvtest {

template <class T>
struct ModalWhenReady {
    std::function<void(T&)> act;
    std::function<bool(T&)> ready;
    bool acted = false;
    bool posted = false;

    void Post()
    {
        acted = false;
        posted = true;
        Schedule();
    }
    void Schedule()
    {
        PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new ModalTask([this] {
            if (!posted)
                return;
            PWindow* window = PApplication::Get().GetModalWindow();
            auto* dialog = window ? dynamic_cast<T*>(LMacWindow::GetThisProperty(window->GetContentView())) : nullptr;
            if (!dialog || !dialog->IsWindowValid() || (ready && !ready(*dialog))) {
                Schedule();
                return;
            }
            posted = false;
            acted = true;
            if (act)
                act(*dialog);
            if (dialog->IsWindowValid() && !dialog->IsClosing())
                dialog->Close(kCmCancel);
        }));
        PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
    }
};

} // namespace mvtest
