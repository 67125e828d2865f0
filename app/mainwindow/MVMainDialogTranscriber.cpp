// The main window's side of the music transcriber: opening its window and
// what it sends back.

#include <new>

#include "app/mainwindow/MVTranscriberOwnedWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "library/sound/LSoundCache.h"

MVTranscriberOwnedWindow* MainDialog::NewTranscriberWindow()
{
    return new (std::nothrow) MVTranscriberOwnedWindow;
}

void MainDialog::CmMusicTranscriber()
{
    if (pTranscriberWindow && pTranscriberWindow->IsOpen()) {
        if (auto* open = dynamic_cast<MVMusicTranscriberWindow*>(pTranscriberWindow)) {
            open->ShowWindow(true);
            open->SetFocus(open->GetRootView());
        }
        return;
    }
    // A closed one may still be in its last event.
    if (pTranscriberWindow) {
        DeleteChildWindowLater(pTranscriberWindow);
        pTranscriberWindow = nullptr;
    }
    MVTranscriberOwnedWindow* window = NewTranscriberWindow();
    if (!window)
        return;
    window->OpenModeless(GetRootView(), "MusicTranscriber", 160, 46, 155, 24);
    if (!window->IsOpen()) {
        delete window;
        return;
    }
    pTranscriberWindow = window;
    if (!bTranscriberSoundCacheInitialised) {
        LSoundCacheInit();
        bTranscriberSoundCacheInitialised = true;
    }
}

void MainDialog::EvTranscriberImportScore(const char* path)
{
    if (!path || !path[0])
        return;
    // The transcriber's buffer: the path is read before anything closes.
    char file[260];
    int n = 0;
    for (; n < 259 && path[n]; ++n)
        file[n] = path[n];
    file[n] = 0;
    if (pTranscriberWindow && pTranscriberWindow->IsOpen())
        if (auto* window = dynamic_cast<MVMusicTranscriberWindow*>(pTranscriberWindow))
            window->ShowWindow(false);
    Load(file);
}
