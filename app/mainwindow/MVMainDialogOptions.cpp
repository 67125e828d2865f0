// The options command: the options sheet on a page, then what its OK
// changed is applied to the open score and the MIDI player.

#include <climits>

#include "app/dialogs/MVOptionsDevices.h"
#include "app/dialogs/MVOptionsPages.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/devices/LMidiRecorder.h"

int MainDialog::GetMidiOutIndex()
{
    char stored[260];
    LUserSettingGetString("Settings", "szMidiOutputDevice", "", stored);
    // No device list is made for the default output.
    if (!stored[0])
        return 0;
    if (MVOptionsDevices* devices = MVGetInstalledOptionsDevices())
        return MVAudioDevicePage::GetMidiOutIndex(*devices, stored);
    MVSystemOptionsDevices system;
    return MVAudioDevicePage::GetMidiOutIndex(system, stored);
}

bool MainDialog::CmAudioOptions(int page)
{
    // The sheet changes the devices the metronome of step input sounds on.
    if (pFocusedScoreWindow && bMidiInputEnabled && bMidiInputMetronomeSounding) {
        if (!LAlertWithButtonText::DisplayOkCancel(
                GetRootView(),
                "Duveziz must stop the metronome before accessing the options. Would you like to stop the metronome "
                "now?",
                "Please stop the metronome first", "Stop Metronome", "Cancel"))
            return false;
        StopMidiInputMetronome();
        bMidiInputEnabled = false;
        bMidiInputMetronomeSounding = false;
        if (pFocusedView)
            pFocusedView->MidiInputReset();
    }
    if (midiPlayer.GetState() != 0)
        midiPlayer.Stop();
    const int inputBefore = GetUserMidiInputDeviceIndex();
    const bool ok = MVOpenAudioDialog(GetRootView(), macroKeys, keyMap, 88, page);
    if (IsMainWindowDestroyed())
        return ok;
    if (ok) {
        if (pFocusedView) {
            pFocusedView->clrBackground.SetBlueGreenRed(static_cast<uint32_t>(LUserSettingGet<int>(
                "Settings", "EditorBackgroundRGBColor", static_cast<int>(pFocusedView->clrBackground.GetBlueGreenRed()))));
            pFocusedView->Update();
            UpdateScoreWindow();
        }
        ApplyMidiInputChoice(inputBefore);
        char radial[260];
        LUserSettingGetString("Settings", "ShowRadialMenu", "1", radial);
        bShowRadialMenu = radial[0] != '0';
    }
    // The player follows the chosen MIDI output, whichever way the sheet
    // closed (the page writes only on OK).
    const int index = GetMidiOutIndex();
    if (index >= 0)
        player.SelectDevice(unsigned(index));
    return ok;
}

namespace {

void AlertMidiInputNotOpened(PView* parent)
{
    LAlert::DisplayOkInfo(
        parent,
        "Cannot open selected MIDI input device. Please check if the device is being used by another application.",
        "Failed to Open MIDI Device");
}

void StoreMidiInputDeviceName(int index)
{
    char name[260] = {};
    LMidiRecordDevice::GetDeviceName(index, name);
    LUserSettingSetString("Settings", "szMidiInputDeviceName", name);
}

} // namespace

// The MIDI input the MIDI Input page chose, by index: the on-screen
// keyboard, none (the recorder and keyboard close, the caret goes), or a
// device; one that does not open gives the previous device back.
void MainDialog::ApplyMidiInputChoice(int before)
{
    const int chosen = GetUserMidiInputDeviceIndex();
    if (chosen == INT_MAX) {
        if (!pKeyboardWindow || !pKeyboardWindow->IsOpen()) {
            bKeyboardDocked = false;
            OpenOnscreenKeyboard();
            bKeyboardShown = true;
        }
    } else if (bMidiInputEnabled) {
        if (chosen < 0) {
            if (midiRecorder.IsOpen())
                midiRecorder.Close();
            CloseOnscreenKeyboard();
            bKeyboardShown = false;
            bMidiInputEnabled = false;
            if (pFocusedView)
                pFocusedView->MidiInputDisableCaret(false);
        } else if (chosen != before) {
            if (before == INT_MAX) {
                CloseOnscreenKeyboard();
                bKeyboardShown = false;
            }
            const double bpm = GetMidiRecorderTempo();
            if (OpenMidiDevice(chosen, bpm)) {
                StoreMidiInputDeviceName(chosen);
            } else {
                AlertMidiInputNotOpened(GetRootView());
                if (before >= 0 && before != INT_MAX && OpenMidiDevice(before, bpm))
                    StoreMidiInputDeviceName(before);
                else
                    bMidiInputEnabled = false;
            }
        }
    } else if (chosen >= 0) {
        bMidiInputEnabled = EnableMidiInputDevice();
        if (bMidiInputEnabled)
            UpdateMidiControls();
        else
            AlertMidiInputNotOpened(GetRootView());
    }
    UpdateMidiStatus();
}
