// The options command: the options sheet on a page, then what its OK
// changed is applied to the open score and the MIDI player.

#include <cstring>

#include "app/dialogs/MVOptionsDevices.h"
#include "app/dialogs/MVOptionsPages.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LSettings.h"
#include "mac/LAlert.h"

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
    char inputBefore[260];
    LUserSettingGetString("Settings", "szMidiInputDeviceName", "", inputBefore);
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
    char stored[260];
    LUserSettingGetString("Settings", "szMidiOutputDevice", "", stored);
    int index = 0;
    if (MVOptionsDevices* devices = MVGetInstalledOptionsDevices()) {
        index = MVAudioDevicePage::GetMidiOutIndex(*devices, stored);
    } else {
        MVSystemOptionsDevices system;
        index = MVAudioDevicePage::GetMidiOutIndex(system, stored);
    }
    if (index != midiPlayer.nDevice)
        midiPlayer.SetDevice(index);
    return ok;
}

// The MIDI input the MIDI Input page stored, when it changed: the
// on-screen keyboard, none (the recorder and keyboard close, the caret
// goes), or a device, which the recorder opens when it can.
void MainDialog::ApplyMidiInputChoice(const char* before)
{
    char input[260];
    LUserSettingGetString("Settings", "szMidiInputDeviceName", "", input);
    if (before && strcmp(before, input) == 0)
        return;
    if (strcmp(input, "Computer Keyboard") == 0) {
        if (!pKeyboardWindow || !pKeyboardWindow->IsOpen()) {
            bKeyboardDocked = false;
            OpenOnscreenKeyboard();
            bKeyboardShown = true;
        }
    } else if (!input[0]) {
        if (midiRecorder.IsOpen())
            midiRecorder.Close();
        CloseOnscreenKeyboard();
        bKeyboardShown = false;
        if (pFocusedView)
            pFocusedView->MidiInputDisableCaret(false);
    } else {
        EnableMidiInputDevice();
    }
    UpdateMidiStatus();
}
