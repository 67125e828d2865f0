#pragma once

// The music transcriber as a window of the main window's own: opened by
// the Transcribe command, closed with the main window, and handed the keys
// while it is the key window.

#include "app/mainwindow/MVMainDialogMembers.h"
#include "app/transcriber/MVMusicTranscriberWindow.h"

class MVTranscriberOwnedWindow : public MVMusicTranscriberWindow, public MVOwnedWindow {
public:
    MVTranscriberOwnedWindow() : MVMusicTranscriberWindow(false) {}

    bool IsOpen() const override { return MVMusicTranscriberWindow::IsOpen(); }
    void CloseWithCommand(int command) override
    {
        if (IsWindowValid())
            Close(command);
    }
    bool IsKeyWindow() const override
    {
        return GetRootView() && LMacWindow::GetActiveWindow() == GetRootView();
    }
    bool EvKeyDown(LKey key) override { return IsOpen() && MVMusicTranscriberWindow::EvKeyDown(key); }
    bool EvKeyUp(LKey key) override { return IsOpen() && MVMusicTranscriberWindow::EvKeyUp(key); }
    bool EvKeyRepeat(LKey key) override { return IsOpen() && MVMusicTranscriberWindow::EvKeyRepeat(key); }
};
