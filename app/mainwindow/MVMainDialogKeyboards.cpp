// The on-screen piano keyboard, floating beside the main window or docked
// under the scores, as the MIDI input of notes, and the placing of floating
// windows beside the main window.

#include <cstdio>
#include <new>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVOnscreenKeyboard.h"
#include "app/dialogs/MVSettings.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LSettings.h"
#include "library/core/LSystem.h"
#include "library/midi/LMidiSong.h"
#include "mac/windows/LMonitorInfo.h"
#include "mac/drawing/LPaintTypes.h"

uint32_t MainDialog::KeyboardNow() const { return LGetTickCountMSAccurate(); }

// Returns null when memory runs out, which OpenOnscreenKeyboard checks before using the result.
MVOnscreenKeyboard* MainDialog::NewOnscreenKeyboardWindow()
{
    // The docked keyboard's range serves both: A0 to C8 from octave 4.
    return new (std::nothrow)
        MVOnscreenKeyboard(GetRootView(), kMainDialogKeyboardNoteDownMessage, kMainDialogKeyboardNoteUpMessage,
                           &dockedKeyboardRange, kMainDialogKeyboardDockMessage);
}

void MainDialog::CmOnscreenKeyboard()
{
    if (!pFocusedScoreWindow) {
        ShowTipOpenScore("Piano", 1);
        return;
    }
    // Taken before the toggle, because the correction below needs the old state. Example: shown
    // and floating, but its window was closed by hand; the toggle gives false, and the correction
    // sets it back to true so that the window reopens.
    const bool wasShown = bKeyboardShown;
    bKeyboardShown = !bKeyboardShown;
    // A keyboard the user closed by hand is reopened, not toggled off.
    if (wasShown && pKeyboardWindow && !pKeyboardWindow->IsOpen() && !bKeyboardDocked)
        bKeyboardShown = true;
    if (bKeyboardShown) {
        // The setting is read again at each opening, so a changed preference takes effect the next
        // time the keyboard is shown.
        bKeyboardDocked = MVSettings::IsSVarDockedKeyboardOn();
        if (bKeyboardDocked)
            OpenDockedKeyboard();
        else
            OpenOnscreenKeyboard();
    } else {
        CloseOnscreenKeyboard();
    }
}

void MainDialog::CloseOnscreenKeyboard()
{
    // Returns at once unless docked, so this method serves both forms of the keyboard.
    CloseDockedKeyboard();
    if (pKeyboardWindow && pKeyboardWindow->IsOpen()) {
        pKeyboardWindow->CloseWithCommand(kCmCancel);
        DeleteChildWindowLater(pKeyboardWindow);
        // Cleared at once, so nothing reaches the window through this pointer after its deletion
        // has been requested.
        pKeyboardWindow = nullptr;
        LUserSettingSetString("Settings", "szMidiInputDeviceName", "");
    }
    UpdateMidiStatus();
}

// The computer's keyboard takes over from a MIDI device.
static void TakeMidiInput(MainDialog& main, bool clearView)
{
    // clearView asks for the view to be reset, but only if input was already on;
    // OpenDockedKeyboard passes false because it has just reset the view itself.
    if (main.bMidiInputEnabled) {
        if (clearView && main.pFocusedView)
            main.pFocusedView->MidiInputReset();
    } else {
        main.bMidiInputEnabled = true;
    }
    // Whether or not input was on: an open device would go on delivering
    // beside the keyboard.
    if (main.midiRecorder.IsOpen())
        main.midiRecorder.Close();
    LUserSettingSetString("Settings", "szMidiInputDeviceName", "Computer Keyboard");
}

void MainDialog::OpenOnscreenKeyboard()
{
    if (!pFocusedScoreWindow)
        return;
    // One floating keyboard at a time.
    if (pKeyboardWindow && pKeyboardWindow->IsOpen())
        return;
    // A window that is still held but no longer open is given up here, before the pointer is
    // reused.
    if (pKeyboardWindow) {
        DeleteChildWindowLater(pKeyboardWindow);
        pKeyboardWindow = nullptr;
    }
    MVOnscreenKeyboard* keyboard = NewOnscreenKeyboardWindow();
    if (!keyboard)
        return;
    keyboard->OpenModeless(GetRootView(), "Onscreen Keyboard", 150, 14, 150, 14);
    // The new window is not in pKeyboardWindow yet, so a failed opening is deleted directly and
    // leaves the input state untouched.
    if (!keyboard->IsOpen()) {
        delete keyboard;
        return;
    }
    MVCallLog::Add("Keyboard.OpenFloating");
    MoveFloatingWindow(*keyboard, kMainDialogKeyboardOffset, false);
    pKeyboardWindow = keyboard;
    bKeyboardDocked = false;
    // The zero point for note times: AddKeyboardNote measures elapsed milliseconds from here.
    nKeyboardOpenedMs = KeyboardNow();
    // Must come before the metronome is started, since StartMidiInputMetronome does nothing while
    // bMidiInputEnabled is false.
    TakeMidiInput(*this, true);
    TimerSet(8, 3000);
    if (bMidiInputMetronome && !bPlaying) {
        if (bMidiInputMetronomeSounding) {
            if (pFocusedView)
                pFocusedView->MidiInputReset();
        } else {
            StartMidiInputMetronome();
        }
    }
    UpdateMidiStatus();
}

void MainDialog::OpenDockedKeyboard()
{
    if (!pDockedKeyboardWindow || !pFocusedScoreWindow)
        return;
    // The clock restarts only if the keyboard was not already docked and visible; otherwise a
    // repeated call would throw the note times back to 0 in the middle of input.
    if (!bKeyboardDocked || !pDockedKeyboardWindow->IsWindowVisible())
        nKeyboardOpenedMs = KeyboardNow();
    bKeyboardDocked = true;
    pDockedKeyboardWindow->ShowWindow(true);
    RelayoutControls(*this);
    if (pFocusedView)
        pFocusedView->MidiInputReset();
    TakeMidiInput(*this, false);
    if (bMidiInputMetronome && !bPlaying && !bMidiInputMetronomeSounding)
        StartMidiInputMetronome();
    UpdateMidiStatus();
}

void MainDialog::CloseDockedKeyboard()
{
    if (!bKeyboardDocked)
        return;
    bKeyboardDocked = false;
    if (pDockedKeyboardWindow)
        pDockedKeyboardWindow->ShowWindow(false);
    // The computer keyboard's name is removed from the setting before a device is enabled again.
    LUserSettingSetString("Settings", "szMidiInputDeviceName", "");
    bMidiInputEnabled = EnableMidiInputDevice();
    if (!pFocusedScoreWindow)
        return;
    RelayoutControls(*this);
    // Step input goes on if a MIDI device takes over, and ends only when there is none.
    if (!bMidiInputEnabled)
        EndMidiStepInput();
}

void MainDialog::EndMidiStepInput()
{
    if (pFocusedView) {
        pFocusedView->MidiInputReset();
        pFocusedView->MidiInputDisableCaret(false);
    }
    if (bMidiInputMetronome)
        StopMidiInputMetronome();
}

void MainDialog::StartMidiInputMetronome()
{
    // These guards let callers ask freely: a metronome that is already sounding is not started
    // twice, and playback is left alone.
    if (bPlaying || bMidiInputMetronomeSounding || !bMidiInputEnabled)
        return;
    CmMetronomeMidiInput(true);
}

void MainDialog::StopMidiInputMetronome()
{
    if (bPlaying || !bMidiInputMetronomeSounding)
        return;
    CmMetronomeMidiInput(false);
}

void MainDialog::CmKeyboardDocked()
{
    // CloseOnscreenKeyboard leaves bKeyboardShown as it was, so the keyboard still counts as shown
    // while it changes form.
    if (bKeyboardShown && pKeyboardWindow && pKeyboardWindow->IsOpen()) {
        CloseOnscreenKeyboard();
        TimerReset(8);
    }
    if (!bKeyboardShown)
        bKeyboardShown = true;
    OpenDockedKeyboard();
}

void MainDialog::CmKeyboardFloat()
{
    // Only a keyboard that was already shown can need undocking; OpenOnscreenKeyboard clears
    // bKeyboardDocked itself once its window is open.
    if (!bKeyboardShown)
        bKeyboardShown = true;
    else if (bKeyboardDocked)
        CloseDockedKeyboard();
    OpenOnscreenKeyboard();
}

void MainDialog::EvKeyboardDock()
{
    if (bKeyboardDocked)
        return;
    if (pKeyboardWindow && pKeyboardWindow->IsOpen()) {
        pKeyboardWindow->CloseWithCommand(kCmCancel);
        DeleteChildWindowLater(pKeyboardWindow);
        pKeyboardWindow = nullptr;
    }
    // WatchOnscreenKeyboard takes a missing floating window for a closed keyboard, so its timer
    // must not stay set once the keyboard is docked.
    TimerReset(8);
    OpenDockedKeyboard();
}

// Converts milliseconds to ticks at 960 to the beat, dropping the fraction. At 120 bpm, 500 ms
// give 120 * 500 = 60000, times 960 / 60000 = tick 960, exactly one beat.
LMidiEvent MainDialog::KeyboardNoteEvent(float bpm, uint32_t elapsed, bool down, int note)
{
    // The product in single precision, the rest in double.
    const float beats = bpm * float(elapsed);
    const double tick = double(beats) * 960.0 / 60000.0;
    // Note on and note off, both on the second MIDI channel, whose number is 1 in the status byte.
    // The release carries the same 100 as the press.
    LMidiEvent event(int32_t(tick), down ? 0x91 : 0x81, uint8_t(note), 100);
    event.userValue = kMidiUserValueNone;
    return event;
}

static void AddKeyboardNote(MainDialog& main, bool down, int note)
{
    // Keys outside the MIDI range have no note to send.
    if (note < 0 || note > 127)
        return;
    // The difference is taken as an unsigned 32-bit value, so it stays right when the tick count
    // wraps past its maximum.
    const LMidiEvent event = MainDialog::KeyboardNoteEvent(main.GetMidiRecorderTempo(),
                                                           main.KeyboardNow() - main.nKeyboardOpenedMs, down, note);
    // Traced for tests as the recorder would have delivered it.
    char line[64];
    std::snprintf(line, sizeof line, "MidiInput %d 0x%02X %d %d", int(event.tick), unsigned(event.status),
                  int(event.data1), int(event.data2));
    MVCallLog::Add(line);
    main.AddMidiInputEvent(event);
}

void MainDialog::EvOnScreenKeyboardDown(int note) { AddKeyboardNote(*this, true, note); }

void MainDialog::EvOnScreenKeyboardUp(int note) { AddKeyboardNote(*this, false, note); }

void MainDialog::WatchOnscreenKeyboard()
{
    // Without a score there is nothing to write notes into: the keyboard is closed and input goes
    // back to a device, if one can be enabled.
    if (!pFocusedScoreWindow) {
        bKeyboardShown = false;
        CloseOnscreenKeyboard();
        bMidiInputEnabled = EnableMidiInputDevice();
        return;
    }
    if (pKeyboardWindow && pKeyboardWindow->IsOpen()) {
        // Input pending from the keyboard lapses once another window is
        // active; the caret stays where it is.
        if (pFocusedView && !pKeyboardWindow->IsKeyWindow()) {
            // Drops the held notes and waits for a first note again, without MidiInputReset, so
            // the rest of the view's input state is not touched.
            pFocusedView->vecHeldNotes.SetCount(0);
            pFocusedView->bWaitFirstNote = true;
        }
        // Sets the timer again for the next check, which keeps the watch going only while the
        // window is open.
        TimerSet(8, 3000);
        return;
    }
    // The floating window is gone, so the state follows it: no longer shown, its input name
    // cleared, and step input ended unless a device takes over.
    bKeyboardShown = false;
    LUserSettingSetString("Settings", "szMidiInputDeviceName", "");
    if (pFocusedView)
        pFocusedView->MidiInputReset();
    bMidiInputEnabled = EnableMidiInputDevice();
    if (!bMidiInputEnabled)
        EndMidiStepInput();
}

// Works on plain rectangles and touches no window. At scale 2 the gap is 8 and the margin 12: a
// main window from 200 to 1000 puts the floating one at x = 1008 on the right, or for a width of
// 300 at 200 - 8 - 300 = -108 on the left.
void MainDialog::FloatingWindowPlace(const LRectangle& main, int fw, int fh, double scale, const LRectangle& screen,
                                     int offset, bool left, int& x, int& y)
{
    const int gap = int(4.0 * scale);
    const int mainW = main.right - main.left;
    x = left ? main.left - gap - fw : main.left + mainW + gap;
    y = main.top + int(scale * 2.0 * offset);
    const int margin = int(6.0 * scale);
    // Pulls the window inside the screen's margin. The -108 above becomes 12 on a screen that
    // starts at 0.
    if (x <= screen.left + margin)
        x = screen.left + margin;
    else if (x > screen.right - margin - fw)
        x = screen.right - margin - fw;
    if (y <= screen.top + margin)
        y = screen.top + margin;
    else if (y > screen.bottom - margin - fh)
        y = screen.bottom - margin - fh;
    // A window larger than the screen keeps its top-left corner on it.
    if (x < screen.left + margin)
        x = screen.left + margin;
    // Needed because the bottom limit can push y above the screen: with scale 1, screen 0 to 800
    // and height 900, 800 - 6 - 900 = -106, which becomes 6.
    if (y < screen.top + margin)
        y = screen.top + margin;
}

void MainDialog::MoveFloatingWindow(LWindow& window, int offset, bool left)
{
    LRectangle main;
    GetWindowPosition(main.left, main.top);
    int w = 0, h = 0;
    GetWindowSize(w, h);
    main.right = main.left + w;
    main.bottom = main.top + h;
    int fw = 0, fh = 0;
    window.GetWindowSize(fw, fh);
    LRectangle screen;
    // Uses the monitor of the main window's root view, so the floating window is kept on that
    // screen.
    LMonitorInfo::GetMonitorRect(GetRootView(), screen);
    int x = 0, y = 0;
    FloatingWindowPlace(main, fw, fh, GetBackingScaleFactor(), screen, offset, left, x, y);
    window.MoveWindowPixels(x, y);
}
