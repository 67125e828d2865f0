#pragma once

// Scripts the modal dialog opened next: the actions run inside its modal
// run, as a user's would, then whatever they left open is cancelled.

#include <functional>
#include <string>
#include <utility>

#include "mac/dialogs/LDialog.h"
#include "mac/windows/LMacWindow.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace mvtest {

class ModalTask : public PRunLoopTask {
public:
    explicit ModalTask(std::function<void()> f) : m_f(std::move(f)) {}
    void Run() override { m_f(); }

private:
    std::function<void()> m_f;
};

// acted (when given) tells whether a T was found open.
template <class T>
void ActOnNextModal(std::function<void(T&)> act, bool* acted = nullptr)
{
    if (acted)
        *acted = false;
    PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new ModalTask([act, acted] {
        PWindow* window = PApplication::Get().GetModalWindow();
        auto* dialog = window ? dynamic_cast<T*>(LMacWindow::GetThisProperty(window->GetContentView())) : nullptr;
        if (!dialog)
            return;
        if (acted)
            *acted = true;
        if (act)
            act(*dialog);
        if (dialog->IsWindowValid() && !dialog->IsClosing())
            dialog->Close(kCmCancel);
    }));
    PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
}

// A script kept for the modal T opened next. act is read when that modal
// is up, so a script may set the one for a modal it opens in turn.
template <class T>
struct NextModal {
    std::function<void(T&)> act;
    bool acted = false; // whether a T was found open

    void Post()
    {
        acted = false;
        PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new ModalTask([this] {
            PWindow* window = PApplication::Get().GetModalWindow();
            auto* dialog = window ? dynamic_cast<T*>(LMacWindow::GetThisProperty(window->GetContentView())) : nullptr;
            if (!dialog)
                return;
            acted = true;
            if (act)
                act(*dialog);
            if (dialog->IsWindowValid() && !dialog->IsClosing())
                dialog->Close(kCmCancel);
        }));
        PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
    }
};

// A static text's and a button's text.
inline std::string Static(LDialog& d, int id)
{
    char text[260];
    d.GetStaticText(id, text);
    return text;
}

inline std::string Button(LDialog& d, int id)
{
    char text[260];
    return d.GetButtonText(id, text);
}

// OK clicked; whether the dialog closed on it.
inline bool PressOk(LDialog& d)
{
    d.GetButton(kCmOk)->PerformClick();
    return !d.IsWindowValid() || d.IsClosing();
}

} // namespace mvtest
