// What the main window's own panels and the keyboards send it, and its
// timers that do not belong to playback.

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"

void MainDialog::EvInterWinMessage(int id, long data1, long data2)
{
    if (KeyboardMessage(id, data1, data2))
        return;
    switch (id) {
    case 1:
        // A tool id from a stale or foreign sender is not a tool.
        if (data1 <= 0 || data1 >= 1000)
            return;
        SetTool(static_cast<MVToolID>(data1), data2);
        if (pFocusedScoreWindow && pFocusedView && pFocusedView->GetView())
            _SetFocus(pFocusedView->GetView());
        break;
    case 14:
        if (data1 < 0 || data1 > 3)
            return;
        CmSetVoice(static_cast<int>(data1));
        EnableControls();
        break;
    case 9:
        // The metronome's level moved on its panel; a slider sends many.
        TimerSet(kMainDialogMetronomeLevelTimer, 200);
        break;
    case 19:
        CmToggleTieSingle();
        break;
    case 20:
        CmToggleTieMultiple();
        break;
    case 90:
        EvTranscriberImportScore(reinterpret_cast<const char*>(data1));
        break;
    case 221:
        // The transcriber starts playing: the score's playback stops.
        CmStop();
        break;
    default:
        break;
    }
}

void MainDialog::EvTimer(int id)
{
    switch (id) {
    case kMainDialogFollowTimer:
        FollowPlayback();
        break;
    case kMainDialogPreviewTimer:
        TimerReset(kMainDialogPreviewTimer);
        PlayPitchStop();
        break;
    case kMainDialogMetronomeLevelTimer:
        TimerReset(kMainDialogMetronomeLevelTimer);
        MetronomeAdjustMasterVolume();
        break;
    case 3:
    case 9:
        BubbleTipHide();
        break;
    case 6:
        TimerReset(6);
        CmAudioDeviceAdded();
        break;
    case 7:
        TimerReset(7);
        CmAudioDeviceRemoved();
        break;
    case 8:
        WatchOnscreenKeyboard();
        break;
    case kMainDialogFreeChildrenTimer:
        // Every window handed over is closed and forgotten by now.
        DeleteSafeList();
        break;
    default:
        break;
    }
}
