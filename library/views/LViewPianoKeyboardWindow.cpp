/*
 * Turns computer keys into note offsets or octave steps for the keyboard surface, and turns the
 * surface's notifications into timed messages to the window's owner. Notes come back as the
 * command of the surface's control and pass through CmPiano and CmPianoNote to SendNote. There
 * noteOnTimes links the two halves of a note: the press stores its time and the release subtracts
 * it. InitDialog has to build the surface before keys or menu commands can act on it, and
 * DestroyDialog takes it apart before the frame goes.
 */
#include "library/views/LViewPianoKeyboardWindow.h"

#include <cstdio>

#include "library/core/LBugReport.h"
#include "mac/controls/LControls.h"
#include "mac/services/LHelpPage.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/core/PClock.h"
#include "platform/menus/PMenu.h"

namespace LViewPianoKeys {

// The whole value is compared, modifier bits included, so a key carrying a modifier matches only
// an entry that carries the same one. The first match wins.
int FindOffset(const LKey* keys, LKey key)
{
    for (int k = 0; k < kCount; ++k)
        if (uint32_t(keys[k].GetValue()) == uint32_t(key.GetValue()))
            return k;
    return -1;
}

// The arrows count only together with Shift. HandleKeyDown asks this after FindOffset, so a key
// that is also in the note table would play and never shift the octave.
int OctaveStep(LKey key)
{
    const unsigned value = key.GetValue();
    if (value == 'X' || value == (LKeyValueOfCode(kLKeyCodeUp) | kLKeyShift) ||
        value == (LKeyValueOfCode(kLKeyCodeRight) | kLKeyShift))
        return 1;
    if (value == 'Z' || value == (LKeyValueOfCode(kLKeyCodeDown) | kLKeyShift) ||
        value == (LKeyValueOfCode(kLKeyCodeLeft) | kLKeyShift))
        return -1;
    return 0;
}

uint32_t NowMilliseconds()
{
    const PClockTime now = PClockGetWallTime();
    // Microseconds are rounded to the nearest millisecond: 1499 gives 1 and 1500 gives 2. The
    // product is formed in 64 bits and then cut to 32, so the result wraps after about 49.7 days;
    // an unsigned difference of two such times stays right across one wrap.
    return uint32_t(uint64_t(now.seconds) * 1000u + uint64_t((int64_t(now.microseconds) + 500) / 1000));
}

void SendNote(PView* owner, const LInterWinMessageWindow* sender, int downId, int upId, uint32_t* noteOnTimes,
              int value)
{
    if (value & 0x80)
        return;
    // With bit 0x80 ruled out above, note lies in 0 to 127, which is the range noteOnTimes has to
    // cover.
    const int note = value & 0xff;
    const uint32_t now = NowMilliseconds();
    if (value & kLViewPianoNoteOn) {
        if (noteOnTimes)
            noteOnTimes[note] = now;
        LCocoaWindow::SendInterWinMessage(owner, downId, note, long(now), sender);
    } else if (value & kLViewPianoNoteOff) {
        // Without a time table the subtraction uses 0, and the same happens for a release whose
        // press was never stored, so the length sent is then the clock value itself. With a press
        // at 5000 and a release at 5250 it is 250.
        const uint32_t length = now - (noteOnTimes ? noteOnTimes[note] : 0);
        LCocoaWindow::SendInterWinMessage(owner, upId, note, long(length), sender);
    }
}

bool HandleKeyDown(LViewPianoKeyboardSurface& surface, const LKey* keys, LKey key)
{
    const int offset = FindOffset(keys, key);
    if (offset >= 0) {
        surface.SendNoteDown(offset);
        return true;
    }
    const int step = OctaveStep(key);
    if (step > 0)
        surface.CmOctaveUp();
    else if (step < 0)
        surface.CmOctaveDown();
    return step != 0;
}

bool HandleKeyUp(LViewPianoKeyboardSurface& surface, const LKey* keys, LKey key)
{
    const int offset = FindOffset(keys, key);
    if (offset < 0)
        return false;
    surface.SendNoteUp(offset);
    return true;
}

void AddOctaveAndWidthItems(LPopupMenu& menu, bool keyTextsShown)
{
    PMenu* items = menu.GetMenu();
    if (!items)
        return;
    items->AddItem("Move the octave up (X)", kLViewPianoCmOctaveUp);
    items->AddItem("Move the octave down (Z)", kLViewPianoCmOctaveDown);
    items->AddItem("Increase the key width", kLViewPianoCmKeyWidthUp);
    items->AddItem("Decrease the key width", kLViewPianoCmKeyWidthDown);
    items->AddItem("Set key width to default", kLViewPianoCmKeyWidthDefault);
    items->AddItem("Toggle the display of key texts", kLViewPianoCmKeyTextShow);
    // The check mark goes to the last item by index, so this line must directly follow the
    // key-text item; an item added in between would take the mark.
    items->SetItemState(items->GetItemCount() - 1, keyTextsShown ? 1 : 0);
}

bool SurfaceCommand(LViewPianoKeyboardSurface& surface, int id)
{
    switch (id) {
    case kLViewPianoCmOctaveUp:
        surface.CmOctaveUp();
        return true;
    case kLViewPianoCmOctaveDown:
        surface.CmOctaveDown();
        return true;
    case kLViewPianoCmKeyWidthUp:
        surface.CmKeyWidthUp();
        return true;
    case kLViewPianoCmKeyWidthDown:
        surface.CmKeyWidthDown();
        return true;
    case kLViewPianoCmKeyWidthDefault:
        surface.CmKeyWidthDefault();
        return true;
    case kLViewPianoCmKeyTextShow:
        surface.CmKeyTextShow();
        return true;
    default:
        return false;
    }
}

const LKey* Keys()
{
    // The position in the table is the offset handed to SendNoteDown and SendNoteUp: A is 0, K is
    // 12 and ] is 18. Changing the order changes which note a key plays, and the number of entries
    // must agree with kCount.
    static const LKey keys[kCount] = {
        LKey('A'), LKey('W'), LKey('S'), LKey('E'), LKey('D'),  LKey('F'), LKey('T'), LKey('G'), LKey('Y'),  LKey('H'),
        LKey('U'), LKey('J'), LKey('K'), LKey('O'), LKey('L'), LKey('P'), LKey(';'), LKey('\''), LKey(']'),
    };
    return keys;
}

} // namespace LViewPianoKeys

// The trailing parentheses on the array set each start time to zero, so a release before any press
// reads a defined value. The range is kept as a pointer and not deleted here, so it has to stay
// valid at least until InitDialog has passed it on.
LViewPianoKeyboard::LViewPianoKeyboard(PView* owner, int noteDown, int noteUp, LViewPianoKeyboardKeyRange* range,
                                       int dock)
    : ownerView(owner), noteDownId(noteDown), noteUpId(noteUp), dockId(dock), keyRange(range),
      noteOnTimes(new uint32_t[LViewPianoKeyboardView::kNoteCount]())
{
}

LViewPianoKeyboard::~LViewPianoKeyboard()
{
    delete[] noteOnTimes;
}

void LViewPianoKeyboard::InitDialog()
{
    GetInfoBar().Init(*this);
    StatusBarInit(m_rootView, kLStatusBarId);
    char status[260];
    std::snprintf(status, sizeof status, "Duveziz %s", LProgramGetVersionText());
    StatusBarSetText(status, 0);
    SetWindowMinimizeButton(false);
    // The paint control is made first, under the same id that surface.Init then receives. The key
    // range follows last, because it is sent to the surface's keyboardHandle, and it travels as an
    // address plus size.
    AddViewSurface(kLViewPianoSurfaceControlId, LPaintControlFlags{});
    surface.Init(*this, kLViewPianoSurfaceControlId);
    if (keyRange)
        surface.MessageByHandle(surface.keyboardHandle, kLViewPianoMsgSetKeyRange, uint64_t(keyRange),
                                sizeof(LViewPianoKeyboardKeyRange));
    SetCaption("Onscreen Keyboard");
}

bool LViewPianoKeyboard::LayoutControls(int width, int height)
{
    int x = 0, y = 0;
    _LayoutBase(x, y, width, height);
    // Moving the control sets the surface's box, which lays it out.
    MoveControlPixels(kLViewPianoSurfaceControlId, x, y, width, height);
    return true;
}

void LViewPianoKeyboard::Command(int id, int data)
{
    // The shared octave, width and key-text commands are tried first; what neither they nor this
    // switch knows goes on to the frame window.
    if (LViewPianoKeys::SurfaceCommand(surface, id))
        return;
    switch (id) {
    case kLViewPianoSurfaceControlId:
        CmPiano(data);
        return;
    case kLViewPianoCmDock:
        // A dock id of -1 means the owner offers no docking; PianoMenuShow tests the same value
        // and then shows no menu at all.
        if (dockId != -1)
            SendInterWinMessage(ownerView, dockId, 0, 0);
        return;
    case kLViewPianoCmClose:
        PostCommand(kCmCancel);
        return;
    default:
        LFrameWindow::Command(id, data);
        return;
    }
}

void LViewPianoKeyboard::CmPiano(int value)
{
    // The value is a set of flags, tested in order: a menu request wins over help, and a value
    // with neither is treated as a note.
    if (value & kLViewPianoContextMenu)
        PianoMenuShow();
    else if (value & kLViewPianoHelp)
        CmHelp();
    else
        CmPianoNote(value);
}

void LViewPianoKeyboard::CmPianoNote(int value)
{
    LViewPianoKeys::SendNote(ownerView, this, noteDownId, noteUpId, noteOnTimes, value);
}

void LViewPianoKeyboard::PianoMenuShow()
{
    if (dockId == -1)
        return;
    LPopupMenu menu;
    LViewPianoKeys::AddOctaveAndWidthItems(menu, surface.showKeyTexts);
    if (PMenu* items = menu.GetMenu()) {
        items->AddSeparatorItem();
        items->AddItem("Dock", kLViewPianoCmDock);
        items->AddItem("Close", kLViewPianoCmClose);
    }
    DisplayPopupMenu(menu, false);
}

bool LViewPianoKeyboard::HandleKeyDown(LKey key)
{
    return LViewPianoKeys::HandleKeyDown(surface, LViewPianoKeys::Keys(), key);
}

bool LViewPianoKeyboard::HandleKeyUp(LKey key)
{
    return LViewPianoKeys::HandleKeyUp(surface, LViewPianoKeys::Keys(), key);
}

void LViewPianoKeyboard::CmHelp()
{
    LOpenHelpPage(m_rootView, "midiinput");
}

void LViewPianoKeyboard::DestroyDialog()
{
    // The surface is a member and outlives the window's destruction, so it is detached by hand.
    // Its views go first, then its handle leaves the table so that it no longer resolves to this
    // surface, and the host pointer is cleared before the frame is torn down.
    surface.ViewDestroy();
    surface.handleTable->Unregister(surface.handle);
    surface.hostWindow = nullptr;
    FrameWindowDestroySteps();
}
