#pragma once

// The floating on-screen keyboard of the main window: the drawn piano
// keyboard in a frame window of its own, owned by the main window through
// the same owned-window calls as the transcriber.

#include "app/mainwindow/MVMainDialogMembers.h"
#include "library/views/LViewPianoKeyboardWindow.h"

class MVOnscreenKeyboard : public LViewPianoKeyboard, public MVOwnedWindow {
public:
    MVOnscreenKeyboard(PView* owner, int noteDownId, int noteUpId, LViewPianoKeyboardKeyRange* range, int dockId)
        : LViewPianoKeyboard(owner, noteDownId, noteUpId, range, dockId)
    {
    }

    bool IsOpen() const override { return LViewPianoKeyboard::IsOpen(); }
    void CloseWithCommand(int command) override
    {
        if (IsWindowValid())
            Close(command);
    }
    bool IsKeyWindow() const override
    {
        return GetRootView() && LMacWindow::GetActiveWindow() == GetRootView();
    }
    // The computer keys play the keyboard while its own window has them,
    // and while the main window hands them over.
    bool EvKeyDown(LKey key) override { return IsOpen() && HandleKeyDown(key); }
    bool EvKeyUp(LKey key) override { return IsOpen() && HandleKeyUp(key); }
    // A held note key repeats nothing.
    bool EvKeyRepeat(LKey key) override { return LViewPianoKeys::FindOffset(LViewPianoKeys::Keys(), key) >= 0; }
};
