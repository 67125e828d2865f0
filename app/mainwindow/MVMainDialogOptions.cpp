// The options command: the options sheet on a page, then what its OK
// changed is applied to the open score and the MIDI player.

#include "app/dialogs/MVOptionsDevices.h"
#include "app/dialogs/MVOptionsPages.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LSettings.h"

bool MainDialog::CmAudioOptions(int page)
{
    if (midiPlayer.GetState() != 0)
        midiPlayer.Stop();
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
