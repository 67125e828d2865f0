// MIDI step input in the main window: the recorder's device chosen and
// kept open while devices come and go, its state in the status bar, and
// every note it delivers handed to the focused score's editor view.

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "library/midi/LMidiSong.h"

namespace {

// Takes recorder events from mrntfEvent through AddMidiInputEvent to the focused editor view, and
// keeps the recorder on a working device as hardware comes and goes. CmAudioDeviceAdded and
// CmAudioDeviceRemoved drive this through OpenMidiDevice, which closes the old device before it
// opens the next. They share bMidiInputEnabled, the device name in the user settings, and the
// tempo state: a lock flag with a last and a locked estimate. A new device's name must be stored
// before UpdateMidiStatus runs, because the status text is read back from the settings.
const char* const kComputerKeyboard = "Computer Keyboard";

bool MidiInputKeyboardShown(const MainDialog& main)
{
    return main.bKeyboardDocked || (main.pKeyboardWindow && main.pKeyboardWindow->IsOpen());
}

void MidiInputStoreDeviceName(int index)
{
    char name[260] = {};
    LMidiRecordDevice::GetDeviceName(index, name);
    LUserSettingSetString("Settings", "szMidiInputDeviceName", name);
}

} // namespace

// The mask drops the lowest status bit of the message type and the channel, so 0x80 to 0x9F pass.
// For example 0x93 & 0xE0 is 0x80 and goes on, while 0xB0 & 0xE0 is 0xA0 and is dropped.
void MainDialog::mrntfEvent(long, LMidiEvent event, LSoundTime)
{
    // Note-off and note-on only; controllers, bends and clocks are no notes.
    if ((event.status & 0xE0) == 0x80)
        AddMidiInputEvent(event);
}

void MainDialog::mrntfTime(long, LSoundTime) {}

void MainDialog::AddMidiInputEvent(const LMidiEvent& event)
{
    // While input is disabled an event is dropped whole, so it does not stop playback either.
    if (!bMidiInputEnabled)
        return;
    if (pFocusedView && event.IsNoteEvent())
        pFocusedView->MidiInputUpdateEvent(event);
    // Playing a key stops playback.
    CmStop();
}

// Gives the index of the stored device, -1 when no name is stored or no present device bears it,
// and INT_MAX for the computer keyboard. INT_MAX is a marker and must be ruled out before the
// value is used as a device index.
int MainDialog::GetUserMidiInputDeviceIndex() const
{
    char wanted[260] = {};
    LUserSettingGetString("Settings", "szMidiInputDeviceName", "", wanted);
    if (!wanted[0])
        return -1;
    if (std::strcmp(wanted, kComputerKeyboard) == 0)
        return INT_MAX;
    const int count = LMidiRecordDevice::GetDeviceCount();
    // Devices are matched by exact name because an index can shift when another device goes. Of
    // two devices with the same name the first one wins.
    for (int i = 0; i < count; ++i) {
        char name[260] = {};
        LMidiRecordDevice::GetDeviceName(i, name);
        if (std::strcmp(name, wanted) == 0)
            return i;
    }
    return -1;
}

// True only when the device is both open and started. A negative index just closes the recorder
// and returns false. nMidiInputDevice takes the requested index even if the opening then fails.
bool MainDialog::OpenMidiDevice(int index, double bpm)
{
    if (midiRecorder.IsOpen())
        midiRecorder.Close();
    nMidiInputDevice = index;
    if (index < 0)
        return false;
    midiRecorder.nDeviceIndex = index;
    midiRecorder.SetBPM(bpm);
    if (!midiRecorder.Open(static_cast<unsigned>(index)))
        return false;
    if (midiRecorder.Start())
        return true;
    // Open but not delivering would read as connected.
    midiRecorder.Close();
    return false;
}

// Tries the stored device first, then each device from index 0 until one opens; no stored name, an
// absent device and the computer keyboard all lead straight to that scan. The caller has to put
// the result into bMidiInputEnabled.
bool MainDialog::EnableMidiInputDevice()
{
    const double bpm = GetMidiRecorderTempo();
    const int user = GetUserMidiInputDeviceIndex();
    bool opened = false;
    int index = -1;
    if (user >= 0 && user != INT_MAX && OpenMidiDevice(user, bpm)) {
        opened = true;
        index = user;
    }
    if (!opened) {
        const int count = LMidiRecordDevice::GetDeviceCount();
        for (int i = 0; i < count && !opened; ++i)
            if (OpenMidiDevice(i, bpm)) {
                opened = true;
                index = i;
            }
    }
    if (opened)
        MidiInputStoreDeviceName(index);
    UpdateMidiStatus();
    return opened;
}

// The first source that applies wins: 120 without a score, the metronome setting, the locked
// estimate, then the first bar's tempo.
float MainDialog::GetMidiRecorderTempo() const
{
    const MVScore* score = pFocusedView ? pFocusedView->pScore : nullptr;
    if (!score)
        return 120.0f;
    if (bMidiInputMetronome)
        return static_cast<float>(LUserSettingGet<long>("Settings", "MetronomeTempo", 120));
    // A locked estimate is the tempo the recorder runs at, so the
    // on-screen keyboard stamps its notes at the same.
    if (bMidiInputTempoLocked)
        return fMidiInputTempoEstimate[1];
    if (score->barCount == 0 || !score->bars[0])
        return 120.0f;
    const MVBar& first = *score->bars[0];
    // A beat unit of 64 leaves the tempo as it is: 120 * 64 * 4 / 256 = 120. With a unit of 32 the
    // same 120 becomes 60.
    const float tempo = static_cast<float>(first.tempo) * static_cast<float>(first.tempoBeatUnit) * 4.0f / 256.0f;
    return tempo > 0 ? tempo : 120.0f;
}

// Locks the tempo once an estimate lies within 20 percent of the last one. With a beat unit of 64
// and a last value of 100, an estimate of 110.7 is cut to 110, differs by 10, which is under 20,
// and locks at 110.
void MainDialog::UpdateEstimatedMidiInputTempo(float bpm)
{
    fEstimatedMidiInputTempo = bpm;
    const MVScore* score = pFocusedView ? pFocusedView->pScore : nullptr;
    if (!score || score->barCount == 0 || !score->bars[0])
        return;
    const float e = bpm;
    const float q = std::trunc(e) * static_cast<float>(score->bars[0]->tempoBeatUnit) * 4.0f / 256.0f;
    const bool inRange = e >= 50.0f && e <= 150.0f;
    float& last = fMidiInputTempoEstimate[0];
    float& locked = fMidiInputTempoEstimate[1];
    if (!bMidiInputTempoLocked) {
        if (inRange && std::fabs(q - last) < 0.2f * last) {
            if (pFocusedView)
                pFocusedView->MidiInputReset();
            midiRecorder.SetBPM(q);
            locked = q;
            bMidiInputTempoLocked = true;
            // The player keeps a tempo: input follows it, pauses as rests.
            bMidiTempoMode = true;
            SetToolBarItemCheck(2043, true);
        } else {
            last = q;
        }
    } else if (inRange) {
        // A jump of more than 20 percent unlocks but is kept as the new last value. Locked at 100,
        // an estimate of 125 unlocks; a following 120 is then near enough to 125 to lock again.
        if (std::fabs(q - locked) > 0.2f * locked) {
            bMidiInputTempoLocked = false;
            last = q;
        } else {
            last = e;
        }
    } else {
        // One reading out of range is tolerated and only remembered; a second in a row unlocks.
        // After a last value of 100, 180 keeps the lock and 190 drops it.
        if (last < 50.0f || last > 150.0f)
            bMidiInputTempoLocked = false;
        last = e;
    }
}

void MainDialog::UpdateMidiStatus()
{
    char name[260] = {};
    // The sizeof of the suffix counts its terminating zero, so name, suffix and terminator fill
    // the buffer exactly at most.
    LUserSettingGetString("Settings", "szMidiInputDeviceName", "", name);
    // A long name is cut, never the suffix.
    const int room = int(sizeof szStatusText1 - sizeof ": Connected");
    if (bMidiInputEnabled && MidiInputKeyboardShown(*this))
        std::snprintf(szStatusText1, sizeof szStatusText1, "%s: Connected", kComputerKeyboard);
    else if (midiRecorder.IsOpen() && name[0])
        std::snprintf(szStatusText1, sizeof szStatusText1, "%.*s: Connected", room, name);
    else
        std::snprintf(szStatusText1, sizeof szStatusText1, "%s", "No MIDI Device Selected");
    StatusBarSetText(szStatusText1, 1);
}

void MainDialog::UpdateMidiControls() { EnableToolBarItem(2047, pFocusedScoreWindow != nullptr); }

void MainDialog::CmAudioDeviceAdded()
{
    // A device already in use is kept; a newly plugged one does not replace it.
    if (bMidiInputEnabled)
        return;
    bMidiInputEnabled = EnableMidiInputDevice();
    UpdateMidiControls();
    if (!bMidiInputEnabled)
        return;
    if (bMidiInputMetronome && pFocusedScoreWindow) {
        StartMidiInputMetronome();
    } else {
        // Both slots start at the current tempo, so the very first estimate can lock if it is near
        // enough.
        fMidiInputTempoEstimate[0] = GetMidiRecorderTempo();
        fMidiInputTempoEstimate[1] = fMidiInputTempoEstimate[0];
    }
}

void MainDialog::CmAudioDeviceRemoved()
{
    if (!bMidiInputEnabled || (pKeyboardWindow && pKeyboardWindow->IsOpen()))
        return;
    // The docked keyboard is no device that can go.
    if (bKeyboardDocked) {
        UpdateMidiStatus();
        return;
    }
    const int count = LMidiRecordDevice::GetDeviceCount();
    if (count == 0) {
        midiRecorder.Close();
        if (pFocusedView) {
            pFocusedView->MidiInputReset();
            pFocusedView->MidiInputDisableCaret(false);
        }
        bMidiInputTempoLocked = false;
        // With a beat unit of 64, a last value this low keeps the next estimate in range from
        // locking: 50 is 45 away from 5, and only less than 1 would do.
        fMidiInputTempoEstimate[0] = 5.0f;
        fMidiInputTempoEstimate[1] = 120.0f;
        bMidiInputEnabled = false;
        if (bMidiInputMetronome)
            StopMidiInputMetronome();
    } else {
        char stored[260] = {};
        LUserSettingGetString("Settings", "szMidiInputDeviceName", "", stored);
        bool present = false;
        // If the stored device is still listed, some other device went, and the recorder is left
        // running.
        for (int i = 0; i < count && !present; ++i) {
            char name[260] = {};
            LMidiRecordDevice::GetDeviceName(i, name);
            present = stored[0] && std::strcmp(name, stored) == 0;
        }
        if (!present) {
            // Read before the lock is cleared below, so that without the metronome the replacement
            // device goes on at the locked tempo.
            const double bpm = GetMidiRecorderTempo();
            int opened = -1;
            for (int i = 0; i < count && opened < 0; ++i)
                if (OpenMidiDevice(i, bpm))
                    opened = i;
            if (opened >= 0) {
                MidiInputStoreDeviceName(opened);
                bMidiInputTempoLocked = false;
                fMidiInputTempoEstimate[0] = static_cast<float>(bpm);
                fMidiInputTempoEstimate[1] = static_cast<float>(bpm);
            } else {
                bMidiInputEnabled = false;
                if (pFocusedView) {
                    pFocusedView->MidiInputReset();
                    pFocusedView->MidiInputDisableCaret(false);
                }
                if (bMidiInputMetronome)
                    StopMidiInputMetronome();
            }
        }
    }
    UpdateMidiControls();
    UpdateMidiStatus();
}
