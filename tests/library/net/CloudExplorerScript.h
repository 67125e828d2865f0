#pragma once

// Scripts the cloud browser opened next, as a user would act in it.

#include <functional>

#include "library/net/LCloudExplorer.h"
#include "tests/app/dialogs/ModalScript.h"

namespace mvtest {

// Acts once the explorer is the modal window and its start path has been
// applied (the walk runs under progress windows of its own).
struct ExplorerScript {
    std::function<void(LCloudExplorer&)> act;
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
            auto* d = window ? dynamic_cast<LCloudExplorer*>(LMacWindow::GetThisProperty(window->GetContentView()))
                             : nullptr;
            if (!d || !d->IsWindowValid() || !d->szFolderPath[0] || d->pWalkProgress) {
                Schedule();
                return;
            }
            posted = false;
            acted = true;
            if (act)
                act(*d);
            if (d->IsWindowValid() && !d->IsClosing())
                d->Close(kCmCancel);
        }));
        PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
    }
};

} // namespace mvtest
