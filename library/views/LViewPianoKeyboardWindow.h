#pragma once

#include <cstdint>

#include "library/views/LViewPianoKeyboardSurface.h"
#include "library/widgets/LFrameWindow.h"
#include "mac/windows/LKey.h"

class PView;

// Commands of the keyboard windows and their menus.
enum : int {
    kLViewPianoSurfaceControlId = 1001,
    kLViewPianoCmOctaveUp = 6000,
    kLViewPianoCmOctaveDown = 6001,
    kLViewPianoCmKeyWidthUp = 6002,
    kLViewPianoCmKeyWidthDown = 6003,
    kLViewPianoCmKeyWidthDefault = 6004,
    kLViewPianoCmKeyTextShow = 6005,
    kLViewPianoCmCaptionShow = 6006,
    kLViewPianoCmPanelShow = 6007,
    kLViewPianoCmDock = 6008,
    kLViewPianoCmClose = 6009,
};

// The 19 computer keys in window-offset order, and what they share with
// the docked keyboard.
namespace LViewPianoKeys {
constexpr int kCount = 19;
// The computer keys that play the notes, lowest first. Made on first use:
// a key's shifted state asks the keyboard layout, which a program that
// never shows a keyboard must not load at its start.
const LKey* Keys();
// The offset of the key among the note keys, or -1.
int FindOffset(const LKey* keys, LKey key);
// X, Shift+Up or Shift+Right: 1; Z, Shift+Down or Shift+Left: -1; else 0.
int OctaveStep(LKey key);
// Milliseconds of the wall clock, kept in 32 bits.
uint32_t NowMilliseconds();
// The note value of a keyboard notification as down and up messages with
// their times; values without a note or with bit 0x80 do nothing. The
// sender is the keyboard's window: a note still on its way once that
// keyboard has gone changes nothing.
void SendNote(PView* owner, const LInterWinMessageWindow* sender, int downId, int upId, uint32_t* noteOnTimes,
              int value);
// A key press or release of the keyboard window on its surface; true when
// the key was used.
bool HandleKeyDown(LViewPianoKeyboardSurface& surface, const LKey* keys, LKey key);
bool HandleKeyUp(LViewPianoKeyboardSurface& surface, const LKey* keys, LKey key);
// The items shared by both keyboards' menus, the key-text item checked as
// told.
void AddOctaveAndWidthItems(class LPopupMenu& menu, bool keyTextsShown);
// The octave, key-width and key-text commands of both keyboards' menus on
// their surface; true when the command was one of them.
bool SurfaceCommand(LViewPianoKeyboardSurface& surface, int id);
} // namespace LViewPianoKeys

// The floating on-screen keyboard: a frame window whose client area is the
// keyboard surface; notes go to the owner as timed inter-window messages.
class LViewPianoKeyboard : public LFrameWindow {
public:
    LViewPianoKeyboard(PView* owner, int noteDownId, int noteUpId, LViewPianoKeyboardKeyRange* range, int dockId);
    ~LViewPianoKeyboard() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int data) override;
    void CmHelp() override;
    using LFrameWindow::LayoutControls;
    bool LayoutControls(int width, int height) override;

    void CmPiano(int value);
    void CmPianoNote(int value);
    void PianoMenuShow();
    bool HandleKeyDown(LKey key);
    bool HandleKeyUp(LKey key);

    LViewPianoKeyboardSurface& GetSurface() { return surface; }
    const uint32_t* GetNoteOnTimes() const { return noteOnTimes; }

protected:
    LViewPianoKeyboardSurface surface;
    PView* ownerView;
    int noteDownId;
    int noteUpId;
    int dockId;
    LViewPianoKeyboardKeyRange* keyRange;
    uint32_t* noteOnTimes;
};
