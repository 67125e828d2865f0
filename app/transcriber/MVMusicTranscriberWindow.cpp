/*
 * Builds the transcriber window, turns keys, buttons, timers and messages from its views into
 * commands, and loads recordings for analysis. Opening a file stops both analysis threads, opens
 * the same audio three times (spectral engine, neural transcriber, player), brings each copy to
 * one rate in mono, and starts the threads again. From then on two timers poll the threads'
 * progress and hand the finished frames to the roll view, so the threads are not drawn from
 * directly. The sources belong to the window while the threads read them, so a thread has to be
 * stopped before its source is closed or replaced. Slider values and view flags live in the user
 * settings, read on creation and partly written back on destruction.
 */
#include "app/transcriber/MVMusicTranscriberWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/transcriber/MVMTSettingsPages.h"
#include "library/core/LFile.h"
#include "library/core/LFileDialogs.h"
#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/net/LComponent.h"
#include "library/sound/LCDRipperDlg.h"
#include "library/sound/LCutList.h"
#include "library/sound/LGenSourceOpen.h"
#include "library/sound/LMIDIFileToWav.h"
#include "library/sound/LSoundCache.h"
#include "library/sound/LSoundConvertChannels.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundJoin.h"
#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LFileLowDiskSpaceDialog.h"
#include "mac/services/LHelpPage.h"
#include "mac/dialogs/LProgressDialog.h"
#include "platform/controls/PButton.h"

namespace {

// RewindSpeed, FastForwardSpeed and lastfolder are kept under the lower-case group, the other
// settings used here under the capitalised one. The reader and the writer of a setting have to
// agree on the spelling.
constexpr const char kMVMTSettingsLower[] = "settings";
constexpr const char kMVMTSettingsUpper[] = "Settings";
constexpr const char kMVMTComponentName[] = "mltranscriber";
// Room a conversion to Wave needs in the temporary folder.
constexpr uint64_t kMVMTMinTempSpace = 20ull * 1024 * 1024;
// The neural transcriber needs more than one block of frames.
constexpr uint64_t kMVMTMinNeuralFrames = 51;

const LToolBar::ToolBarItem kMVMTToolBarItems[] = {
    {0, kMVMTCmOpen, 383, "Open", "Open a new file"},
    {0, kMVMTCmSettings, 401, "Settings", "Change settings, preferences and options."},
};

// The pair of nulls ends the table, since Init is given no count.
const LHelpLinksData kMVMTHelpLinks[] = {
    {"Music Transcriber Help", "musictranscriber"},
    {nullptr, nullptr},
};

// A flag of the settings: on unless the text starts with '0', or (without
// the default) on only when set and not starting with '0'.
bool MVMTReadFlag(const char* name, bool fallback)
{
    // The buffer starts zeroed, so a setting that yields no text reads as off. With the default
    // "1" an unset flag comes out on, with the default "" it comes out off; a stored "0" is off in
    // both cases.
    char text[260] = {};
    LUserSettingGetString(kMVMTSettingsUpper, name, fallback ? "1" : "", text);
    if (!text[0])
        return false;
    return text[0] != '0';
}

void MVMTStoreInt(const char* name, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    LUserSettingSetString(kMVMTSettingsUpper, name, text);
}

// The extension is given with its dot, as in ".mid", and case is ignored, so "SONG.MID" matches. A
// path without an extension matches nothing.
bool MVMTHasExtension(const char* path, const char* extension)
{
    char ext[260] = {};
    if (!LFile::_GetFileExtensionFromPath(ext, path))
        return false;
    return strcasecmp(ext, extension) == 0;
}

LKey MVMTKey(unsigned code, unsigned modifiers = 0)
{
    return LKey(LKeyValueOfCode(code, modifiers));
}

} // namespace

// Tried second on a key press, after ControlCommandMapList. The arrows and Home stand in both
// lists, so the entry there is the one that acts on a press. The length 8 is repeated wherever the
// list is passed on and has to change with it.
const LKeyToCommandMap MVMusicTranscriberWindow::MenuCommandMapList[8] = {
    {LKey('O' | kLKeyCommand), kMVMTCmOpen},
    {LKey('L' | kLKeyCommand), kMVMTCmLoadCD},
    {LKey(' '), kMVMTCmPlayStop},
    {MVMTKey(kLKeyCodeLeft), kMVMTCmRewind},
    {MVMTKey(kLKeyCodeRight), kMVMTCmFastForward},
    {MVMTKey(kLKeyCodeHome), kMVMTCmRestart},
    {LKey(' ' | kLKeyShift), kMVMTCmScrub},
    {LKey('L'), kMVMTCmLoopToggle},
};

// Commands for keys that act while held: the plain arrows begin a rewind or fast forward here and
// end it through ControlUpCommandMapList on release. A start entry without its matching end entry
// would leave the movement without its end command.
const LKeyToCommandMap MVMusicTranscriberWindow::ControlCommandMapList[7] = {
    {MVMTKey(kLKeyCodeLeft), kMVMTCmRewindStart},
    {MVMTKey(kLKeyCodeRight), kMVMTCmFastForwardStart},
    {MVMTKey(kLKeyCodeLeft, kLKeyCommand), kMVMTCmPlayStopControl},
    {MVMTKey(kLKeyCodeRight, kLKeyCommand), kMVMTCmGotoEnd},
    {LKey(' ' | kLKeyShift), kMVMTCmScrub},
    {MVMTKey(kLKeyCodeHome), kMVMTRestartId},
    {MVMTKey(kLKeyCodeEnd), kMVMTCmGotoEnd},
};

const LKeyToCommandMap MVMusicTranscriberWindow::ControlUpCommandMapList[2] = {
    {MVMTKey(kLKeyCodeLeft), kMVMTCmRewindEnd},
    {MVMTKey(kLKeyCodeRight), kMVMTCmFastForwardEnd},
};

// The roll view receives the engine and the transcriber themselves, and the scrubber works on the
// window's own player, so these members have to outlive their users. Nothing is loaded yet: both
// paths are empty and the visible span is 6 seconds expressed in frames at kMVMTRate.
MVMusicTranscriberWindow::MVMusicTranscriberWindow(bool fileGiven)
    : bFileGiven(fileGiven), tfftWindow(tfftEngine, mlTranscriber), sink(new LSoundSinkError),
      scrubPlayer(player), scrub(&scrubPlayer)
{
    nRewindSpeed = LUserSettingGet<int>(kMVMTSettingsLower, "RewindSpeed", 500);
    nFastForwardSpeed = LUserSettingGet<int>(kMVMTSettingsLower, "FastForwardSpeed", 500);
    dVisibleSeconds = 6.0;
    nVisibleSamples = static_cast<long long>(dVisibleSeconds * kMVMTRate);
    dSpeed = 1.0;
    szFilePath[0] = 0;
    szMidiPath[0] = 0;
}

MVMusicTranscriberWindow::~MVMusicTranscriberWindow()
{
    // The player calls back into the window: it goes quiet first.
    player.SetNotify(nullptr, 0);
    player.StopPlaying();
    TimerDestroy();
}

// Creates the controls first, then restores the slider positions and applies them, then sets up
// the output, and fixes the orientation last, when the controls it arranges exist. The file dialog
// is left to a timer, so it opens after this method has returned.
void MVMusicTranscriberWindow::InitDialog()
{
    // 1. The window's own background, then the bars.
    background.SetBackgroundParentWindowColour();
    background.PaintBackgroundInit(*this);
    GetInfoBar().Init(*this);
    StatusBarInit(m_rootView, kMVMTStatusBarId);
    StatusBarSetText("Duveziz Music Transcriber", 0);
    SetWindowMinimizeButton(false);

    // 2. The tool bar.
    SetToolBar(*this, kMVMTToolBarItems, 2, MenuCommandMapList, 8);
    helpLinks.Init(*this, kMVMTHelpLinks);

    // 3. The views, each on a paint control of the window's.
    for (int id : {kMVMTKeyboardId, kMVMTWaveId, kMVMTTimeAxisId, kMVMTRollId, kMVMTNoteWindowId, kMVMTLevelId})
        if (!GetControlHandle(id))
            AddPaintControl(id);
    keyboard.Init(*this, kMVMTKeyboardId);
    keyboard.highlightInRoll = MVMTReadFlag("bHighlightNoteTFFT", false);
    bShowWave = MVMTReadFlag("bShowWaveWindow", true);
    waveControl.Init(*this, kMVMTWaveId);
    timeAxis.Init(*this, kMVMTTimeAxisId);
    timeAxis.SetFramePosition(0.0);
    bShowTimeAxis = MVMTReadFlag("bShowTimeAxis", true);
    tfftWindow.Init(*this, kMVMTRollId);
    SetTFFTColors();
    tfftWindow.showNoteLines = MVMTReadFlag("bShowNoteLines", false);
    noteWindow.Init(*this, kMVMTNoteWindowId);
    ShowControl(kMVMTNoteWindowId, false);

    // 4. The scroll bars.
    AddVScrollBar(kMVMTVScrollId);
    AddHScrollBar(kMVMTHScrollId);
    for (int id : {kMVMTVScrollId, kMVMTHScrollId}) {
        // The bars run over a fixed range whatever the length of the recording; the thumb size
        // carries the proportion. Both stay hidden until a file longer than the visible span is
        // opened.
        SBSetRange(id, 0, kMVMTScrollRange);
        HandleHSBChange(id, kMVMTCmScroll);
        ShowControl(id, false);
    }

    // 5. The transport.
    CoolButtonContainerInit(*this);
    // An up or down command of -1 means none. Rewind and Fast Forward need both, since pressing
    // starts the movement and releasing ends it; the others that act through a command do so on
    // release.
    struct Button {
        int id;
        int up;
        int down;
        const char* tip;
    };
    const Button buttons[] = {
        {kMVMTPlayId, kMVMTCmPlay, -1, "Play (Space)"},
        {kMVMTLoopId, kMVMTCmLoopButton, -1, "Loop Selection (L)"},
        {kMVMTStopId, kMVMTCmStop, -1, "Stop (Space)"},
        {kMVMTScrubId, kMVMTCmScrub, -1, "Scrub (Ctrl+Space)"},
        {kMVMTRestartId, -1, -1, "Return to Start (Home)"},
        {kMVMTRewindId, kMVMTCmRewindEnd, kMVMTCmRewindStart, "Rewind (Left Arrow)"},
        {kMVMTFastForwardId, kMVMTCmFastForwardEnd, kMVMTCmFastForwardStart, "Fast Forward (Right Arrow)"},
    };
    for (const Button& b : buttons) {
        AddCoolButtonBitmapOnly(b.id);
        // With neither command set, as for Return to Start, the button gets the plain set-up.
        // Command therefore accepts kMVMTRestartId next to kMVMTCmRestart.
        if (b.up == -1 && b.down == -1)
            CoolButtonInit(b.id, true, false);
        else
            CoolButtonInitUpDown(b.id, b.up, b.down, true, false);
        if (PView* view = GetControlHandle(b.id))
            view->SetToolTip(b.tip);
    }
    SetButtonImage(kMVMTLoopId, 757);

    // 6. The status bar's progress, volume and level; the time read-out.
    StatusBarAddProgress(1);
    StatusBarSetProgressTipText("A.I. processing the audio");
    StatusBarShowProgressBar(false);
    StatusBarAddVolumeControl(kMVMTVolumeId, 2);
    volumeSlider.Init(*this, kMVMTVolumeId, false);
    SetVolumeLevel(100);
    levelMeter.Init(*this, kMVMTLevelId);
    LDBLevels silent;
    silent.channels = 1;
    silent.levels[0] = LdB<signed char>(-127);
    levelMeter.SetLevel(silent);
    AddViewSurface(kMVMTTimeDisplayId, LPaintControlFlags{});
    timeDisplay.Init(*this, kMVMTTimeDisplayId);
    {
        const PColor background = PColorControlBackground();
        // Turns a colour part from 0.0 to 1.0 into 8 bits placed in the high byte of a 16-bit
        // value: 1.0 gives 255 and so 0xff00, 0.5 rounds to 128 and gives 0x8000.
        auto channel = [](double v) { return uint16_t((int(v * 255.0 + 0.5) & 0xff) << 8); };
        const LGuiColor flat{channel(background.red), channel(background.green), channel(background.blue)};
        // The digits take the background at 87 percent brightness, so they stay a shade darker
        // than whatever control colour the system supplies.
        const LGuiColor text{channel(background.red * 0.87), channel(background.green * 0.87),
                             channel(background.blue * 0.87)};
        timeDisplay.SetFrameVisibility(false);
        timeDisplay.SetScreenColors(flat, flat);
        timeDisplay.SetTextColor(LGuiColorRef(text));
    }
    timeDisplay.SetTime("0:00:00.000");

    // 7. The sliders and their labels.
    AddStatic(kMVMTSpeedLabelId, "Speed (100%):");
    AddHTrackBar(kMVMTSpeedId);
    TBSetRange(kMVMTSpeedId, 0, 100);
    HandleHTBChange(kMVMTSpeedId, kMVMTCmSpeed);
    AddStatic(kMVMTGainLabelId, "Gain:");
    AddHTrackBar(kMVMTGainId);
    TBSetRange(kMVMTGainId, 0, 100);
    HandleHTBChange(kMVMTGainId, kMVMTCmGain);
    AddStatic(kMVMTTuningLabelId, "Tuning (+0.0):");
    AddHTrackBar(kMVMTTuningId);
    // The slider cannot go below zero, so tuning is shifted by 10: a stored -10 to +10 becomes
    // position 0 to 20, and a stored 0 sits in the middle at 10. DestroyDialog takes the 10 off
    // again.
    TBSetRange(kMVMTTuningId, 0, 20);
    HandleHTBChange(kMVMTTuningId, kMVMTCmTuning);
    if (PView* view = GetControlHandle(kMVMTTuningId))
        view->SetToolTip("Slide to tune the keyboard up or down");
    AddStatic(kMVMTThresholdLabelId, "AI Threshold (0.501):");
    AddHTrackBar(kMVMTThresholdId);
    TBSetRange(kMVMTThresholdId, 0, 1000);
    HandleHTBChange(kMVMTThresholdId, kMVMTCmThreshold);
    TBSetPosition(kMVMTSpeedId, LUserSettingGet<int>(kMVMTSettingsUpper, "PlaySpeed", 100));
    TBSetPosition(kMVMTGainId, LUserSettingGet<int>(kMVMTSettingsUpper, "Gain", 100));
    TBSetPosition(kMVMTTuningId, LUserSettingGet<int>(kMVMTSettingsUpper, "iTuning", 0) + 10);
    TBSetPosition(kMVMTThresholdId, LUserSettingGet<int>(kMVMTSettingsUpper, "iNNThreshold", kMVMTMLDefaultThresholdPerMille));
    // The change handlers are called by hand so that the labels and the values behind them follow
    // the restored positions; the label texts given above are only placeholders until then.
    CmChangeSpeed();
    CmApplyGain();
    CmChangeTuning();
    CmChangeNNThreshold();

    // 8. The output.
    InitSoundPlayer();

    // 9. Orientation, messages, the first file, caption.
    int orientation = LUserSettingGet<int>(kMVMTSettingsUpper, "iOrientation", 0);
    // -1 matches neither orientation, so the first SetOrientation cannot mistake the requested one
    // for the current one.
    nOrientation = -1;
    SetOrientation(orientation == 1 ? MusicTranscriberVertical : MusicTranscriberHorizontal);
    for (int id : {206, 207, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220})
        HandleInterWinMessage(*this, id);
    // Without a file from the caller, the timer leads through EvTimer to CmFileOpen, which shows
    // the open dialog.
    if (!bFileGiven)
        TimerSet(kMVMTTimerOpen, 0);
    SetCaption("Music Transcriber");
    EnableControls();
    LatchStateButton(true);
}

// Order matters here. Playback stops first, the sliders are read while they still exist, and the
// timers go before the threads, so no tick polls an engine being taken down. Each thread is then
// stopped before its engine is unloaded and its source closed, because the thread reads from both.
void MVMusicTranscriberWindow::DestroyDialog()
{
    CmStop();
    CoolButtonContainerDestroy(*this);
    // Cleared early so that pointer messages still arriving from the time axis are ignored by
    // EvInterWinMessage.
    bLoaded = false;
    MVMTStoreInt("PlaySpeed", TBGetPosition(kMVMTSpeedId));
    MVMTStoreInt("Gain", TBGetPosition(kMVMTGainId));
    MVMTStoreInt("iTuning", TBGetPosition(kMVMTTuningId) - 10);
    MVMTStoreInt("iNNThreshold", TBGetPosition(kMVMTThresholdId));
    TimerDestroy();
    StopAnalysis(tfftEngine);
    tfftEngine.Unload();
    engineSource.Close();
    StopAnalysis(mlTranscriber);
    mlTranscriber.Unload();
    mlTranscriber.network.ClearNetwork(0);
    mlSource.Close();
    playSource.Close();
    waveControl.Stop();
    InterWinMessageHandlerDestroy();
    background.PaintBackgroundDestroy(*this);
    FrameWindowDestroySteps();
}

// Brings menu, loop mark and transport pictures into line with bLoaded and bLoopOn. Call it after
// changing either flag.
void MVMusicTranscriberWindow::EnableControls()
{
    static const int kMenuIds[] = {2001, 2002, 2003, 2004, 2005, 2006};
    for (int id : kMenuIds)
        EnableMenuItem(id, bLoaded);
    CheckMenuItem(kMVMTCmLoopToggle, bLoopOn);
    // Play, Stop, Return to Start, Rewind, Fast Forward, Scrub.
    const int ids[] = {kMVMTPlayId, kMVMTStopId, kMVMTRestartId, kMVMTRewindId, kMVMTFastForwardId, kMVMTScrubId};
    // The pictures are numbered in the order of ids: 669 to 674 when a file is loaded, 675 to 680
    // when not. Scrub, at index 5, thus gets 674 or 680. Reordering ids would put the wrong
    // picture on a button.
    for (int i = 0; i < 6; ++i)
        SetButtonImage(ids[i], (bLoaded ? 669 : 675) + i);
    EnableControl(kMVMTLoopId, bLoaded);
}

// The single entry for menu items, keys, buttons and sliders. Several ids share a case because the
// same action arrives under a command id from one source and under a control id from another.
void MVMusicTranscriberWindow::Command(int id, int extra)
{
    switch (id) {
    case kMVMTCmScroll:
        EvScroll();
        return;
    case kMVMTCmOpen:
        CmFileOpen();
        return;
    case kMVMTCmSettings:
        CmSettings();
        return;
    case kMVMTCmLoadCD:
        CmLoadCD();
        return;
    // Space toggles according to what the player is doing at that moment, not according to a flag
    // of the window.
    case kMVMTCmPlayStop:
    case kMVMTCmPlayStopControl:
        if (player.IsPlaying())
            CmStop();
        else
            CmPlay();
        return;
    case kMVMTCmPlay:
        CmPlay();
        return;
    case kMVMTCmStop:
        CmStop();
        return;
    case kMVMTCmLoopToggle:
    case kMVMTCmLoopButton:
        CmLoop(!bLoopOn);
        return;
    case kMVMTCmRewind:
    case kMVMTRewindId:
        CmRewind();
        return;
    case kMVMTCmFastForward:
    case kMVMTFastForwardId:
        CmFastForward();
        return;
    case kMVMTCmRestart:
    case kMVMTRestartId:
        CmRestart();
        return;
    case kMVMTCmScrub:
        CmScrub();
        return;
    case kMVMTCmRewindStart:
        CmRewindStart();
        return;
    case kMVMTCmRewindEnd:
        CmRewindEnd();
        return;
    case kMVMTCmFastForwardStart:
        CmFastForwardStart();
        return;
    case kMVMTCmFastForwardEnd:
        CmFastForwardEnd();
        return;
    case kMVMTVolumeId:
        CmVolumeChanged();
        return;
    case kMVMTCmGotoEnd:
        CmGotoEnd();
        return;
    case kMVMTCmSpeed:
        CmChangeSpeed();
        return;
    case kMVMTCmGain:
        CmApplyGain();
        return;
    case kMVMTCmTuning:
        CmChangeTuning();
        return;
    case kMVMTCmThreshold:
        CmChangeNNThreshold();
        return;
    case kMVMTCmMidiScore:
        CmMidiScore();
        return;
    default:
        break;
    }
    // The help links own a range of ids that ends at 9039. An id in the range that they do not
    // claim still goes on to the frame window, like any other unknown one.
    if (id >= kLHelpLinksFirstCommand && id <= 9039 && helpLinks._HandleCommand(id))
        return;
    LFrameWindow::Command(id, extra);
}

void MVMusicTranscriberWindow::CmHelp()
{
    LOpenHelpPage(m_rootView, "musictranscriber");
}

// Receives what the child views report. The meaning of a depends on the id: a plain number such as
// a note or a frame position, or a pointer to a double or a path. The pointer cases check for null
// before reading.
void MVMusicTranscriberWindow::EvInterWinMessage(int id, long a, long b)
{
    switch (id) {
    case kMVMTMessageNoteInfo: {
        const auto note = static_cast<MusicTranscriberNote>(a);
        // Moving the pointer within one note repeats the message, so an unchanged note is dropped
        // to spare a redraw.
        if (note == noteWindow.note)
            return;
        noteWindow.note = note;
        noteWindow.Update();
        return;
    }
    case kMVMTMessageSwitchOrientation:
        CmSwitchOrientation();
        return;
    case MVMTTimeAxis::kMessageTimeUnderPointer:
        // Before a file is loaded there is no time to point at in the roll, hence the check of
        // bLoaded.
        if (bLoaded && a)
            EvTimeAxisMouseOver(*reinterpret_cast<const double*>(a));
        return;
    case MVMTTimeAxis::kMessagePointerEntered:
        return;
    case MVMTTimeAxis::kMessagePointerLeft:
        if (bLoaded)
            tfftWindow.HideTimeCursor();
        return;
    case kMVMTMessageHighlight:
        tfftWindow.SetHighlight(int(a));
        return;
    case kMVMTMessageHighlightOff:
        tfftWindow.HideHighlight();
        return;
    case kMVMTMessageScrub:
        nPosition = a;
        CmSetFramePosition(a);
        return;
    case kMVMTMessageScrubEnd:
        EvTFFTDragEnd();
        return;
    case MVMTWaveControl::kMessageHide:
        // The choice is stored at once as well as kept in the member. LoadSettings compares the
        // two later, and a stale setting would bring the hidden view back.
        LUserSettingSetString(kMVMTSettingsUpper, "bShowWaveWindow", "0");
        bShowWave = false;
        RelayoutControls(*this);
        return;
    case MVMTTimeAxis::kMessageHide:
        LUserSettingSetString(kMVMTSettingsUpper, "bShowTimeAxis", "0");
        bShowTimeAxis = false;
        RelayoutControls(*this);
        return;
    case kMVMTMessageOpenFile:
        if (a)
            CmFileOpen(reinterpret_cast<const char*>(a));
        return;
    case kMVMTMessageLoopSet:
        CmLoop(true);
        return;
    case kMVMTMessageLoopChanged:
        CmLoop(false);
        return;
    default:
        (void)b;
        return;
    }
}

// The held-key list goes first so that an arrow starts continuous movement instead of the single
// step that the menu list gives it. Escape and Command+W are looked at only when neither list
// takes the key.
bool MVMusicTranscriberWindow::EvKeyDown(LKey key)
{
    if (LKeyHandler::MapKeyToCommand(*this, key, ControlCommandMapList, 7))
        return true;
    if (LKeyHandler::MapKeyToCommand(*this, key, MenuCommandMapList, 8))
        return true;
    const unsigned value = key.GetValue();
    if (value == LKeyValueOfCode(kLKeyCodeEscape) || value == unsigned('W' | kLKeyCommand)) {
        LFrameWindow::Close(LFourCharCode('n', 'o', 't', '!'));
        return true;
    }
    return false;
}

bool MVMusicTranscriberWindow::EvKeyUp(LKey key)
{
    return LKeyHandler::MapKeyToCommand(*this, key, ControlUpCommandMapList, 2);
}

// A held arrow repeats its start command. The comparison is with the bare key value, so an arrow
// with a modifier is not repeated, and other keys are left unhandled.
bool MVMusicTranscriberWindow::EvKeyRepeat(LKey key)
{
    const unsigned value = key.GetValue();
    if (value == LKeyValueOfCode(kLKeyCodeRight)) {
        CmFastForwardStart();
        return true;
    }
    if (value == LKeyValueOfCode(kLKeyCodeLeft)) {
        CmRewindStart();
        return true;
    }
    return false;
}

// The two progress timers arm themselves again while work remains. The rewind, fast forward and
// open timers are reset before their command runs, so each firing acts once, and a timer set by
// the command itself is not cancelled afterwards.
void MVMusicTranscriberWindow::EvTimer(int id)
{
    switch (id) {
    case kMVMTTimerEngine:
        // The views are refreshed before progress is tested, so the tick that finds 100 still
        // delivers the last frames.
        UpdateLoadStatus();
        if (tfftEngine.progress.load() < 100)
            TimerSet(kMVMTTimerEngine, 50);
        else
            TimerReset(kMVMTTimerEngine);
        return;
    case kMVMTTimerRewind:
        TimerReset(kMVMTTimerRewind);
        CmRewind();
        return;
    case kMVMTTimerFastForward:
        TimerReset(kMVMTTimerFastForward);
        CmFastForward();
        return;
    case kMVMTTimerOpen:
        TimerReset(kMVMTTimerOpen);
        CmFileOpen();
        return;
    case kMVMTTimerNeural: {
        UpdateLoadStatus();
        const int progress = mlTranscriber.progress.load();
        // The thread counts in percent and the bar takes a fraction: 37 becomes 0.37.
        StatusBarSetProgress(progress / 100.0);
        // A pass that never ran (too short a recording) or ended early (no
        // model) brings nothing more: its bar goes.
        if (progress < 100 && mlTranscriber.IsRunning()) {
            TimerSet(kMVMTTimerNeural, 50);
        } else {
            TimerReset(kMVMTTimerNeural);
            StatusBarShowProgressBar(false);
        }
        return;
    }
    default:
        return;
    }
}

// ---- Files

bool MVMusicTranscriberWindow::BrowseOpenFile(char* path, char* folder)
{
    int64_t group = 1;
    // The filter is a label and a pattern separated by a null, with an empty string closing the
    // list.
    return LFile::BrowseReadFilePath(m_rootView, path, "Open Audio File", folder, "All Files (*.*)\0*.*\0\0",
                                     nullptr, nullptr, &group);
}

// The shared folder is asked first, and the bundled model only if that finds nothing. The result
// says whether a model exists; opening a file goes ahead either way, since the spectral engine
// does not use it.
bool MVMusicTranscriberWindow::EnsureTranscriberComponent()
{
    // This build fetches nothing: the installation brings the model, and
    // one in the shared folder takes its place.
    char path[260];
    return LComponentSharedResourceGetPath(kMVMTComponentName, path) || MVMTMLBundledModelPath(path);
}

bool MVMusicTranscriberWindow::OpenSettingsDialog(int x, int y)
{
    return OpenMTSettingsDialog(m_rootView, x, y);
}

void MVMusicTranscriberWindow::CmFileOpen()
{
    GetInfoBar().Hide();
    szFilePath[0] = 0;
    szMidiPath[0] = 0;
    char folder[260] = {};
    char music[260] = {};
    LFile::GetUserMusicFolder(music);
    // The music folder serves as the starting point until a last folder has been stored.
    LUserSettingGetString(kMVMTSettingsLower, "lastfolder", music, folder);
    char path[260] = {};
    if (!BrowseOpenFile(path, folder))
        return;
    char chosenFolder[260] = {};
    if (LFile::_GetFolderFromPath(chosenFolder, path))
        LUserSettingSetString(kMVMTSettingsLower, "lastfolder", chosenFolder);
    CmFileOpen(path);
}

// Blocks the caller until the thread has ended, with no time limit, and returns at once for a
// thread that is not running. Once it returns, the thread's source and results may be changed.
void MVMusicTranscriberWindow::StopAnalysis(LThread& thread)
{
    thread.StopThreadSoon();
    // The running flag is read under the thread's lock once more after the
    // signal: that lock orders the thread's last writes before ours.
    while (thread.IsRunning())
        thread.GetFinishedSignal().WaitSignal(kLProcessWaitForever);
}

// Loads a recording from start to finish: stop, check, convert if needed, open three copies, start
// both analyses, then set up views and scroll bars. It returns early at each step that fails, so
// the views and flags at the end are only set for a file that opened completely.
void MVMusicTranscriberWindow::CmFileOpen(const char* path)
{
    if (!path)
        return;
    // The path may be one of the window's own buffers, which this clears.
    char file[260];
    LMacCopyLimited(file, sizeof file, path);

    // 1 to 3. Both threads stopped before anything is reloaded.
    StopAnalysis(tfftEngine);
    EnsureTranscriberComponent();
    StopAnalysis(mlTranscriber);
    CmStop();
    nPosition = 0;

    // 4. Only what the opener knows.
    char ext[260] = {};
    LFile::_GetFileExtensionFromPath(ext, file);
    if (!LGenSourceIsSupported(ext)) {
        GetInfoBar().Show("Unable to load the given file(s)", "Got It", 0, nullptr, 0, nullptr,
                          0, 0);
        return;
    }

    // 5. Room for a conversion.
    if (strcasecmp(ext, ".wav") != 0) {
        char temp[260] = {};
        LFile::GetTempFolder(temp);
        // Space is measured again after answers 1 and 2, so the user can free some and carry on.
        // Any other answer gives up the opening.
        while (LFile::GetDriveFreeSpaceBytes(temp) < kMVMTMinTempSpace) {
            const int answer = LFileLowDiskSpaceDialogOpen(
                m_rootView, temp, "Insufficient Space",
                "The drive does not have sufficient space for converting file to Wave. Please free some space and "
                "try again.");
            if (answer != 1 && answer != 2)
                return;
        }
    }

    // 6. A MIDI file is played into a Wave file first.
    char rendered[260] = {};
    // Names the file that is really read. For MIDI it moves to the rendered Wave, and the sources,
    // szFilePath and the caption all follow it, while szMidiPath keeps the original for the score
    // import.
    const char* open = file;
    if (strcasecmp(ext, ".mid") == 0) {
        LMIDIFileToWavData job;
        job.path = file;
        job.output = rendered;
        LProcessDialog<LMIDIFileToWavData> progress("Converting to audio", &job);
        progress.Open(m_rootView);
        // Both the result and the output path are checked, as a cancelled conversion leaves
        // nothing to open.
        if (progress.GetResult() != LProcessResultDone || !rendered[0])
            return;
        GetInfoBar().Show("MIDI files can also be opened on Duveziz as score.", "Import as Score", kMVMTCmMidiScore,
                          "Got It", 0, nullptr, 0, 0);
        LMacCopyLimited(szMidiPath, sizeof szMidiPath, file);
        open = rendered;
    }

    // 7. The engine's and the player's copies; one question, one error box.
    engineSource.Close();
    playSource.Close();
    bool mayAsk = true;
    LGenSourceOpenInterfaceGUI context(&mayAsk, m_rootView);
    if (ProcessGenSourceOpenSource<LGenSourceOpenInterfaceGUI>(engineSource, open, context, false, nullptr) !=
            LProcessResultDone ||
        !engineSource->IsOK()) {
        engineSource.Close();
        tfftEngine.Unload();
        UpdateViews();
        return;
    }
    if (ProcessGenSourceOpenSource<LGenSourceOpenInterfaceGUI>(playSource, open, context, false, nullptr) !=
            LProcessResultDone ||
        !playSource->IsOK()) {
        playSource.Close();
        return;
    }

    // 8. At the analysis rate, in mono.
    LSPConvertSourceRateChannels(kMVMTRate, 1, playSource);
    LSPConvertSourceRateChannels(kMVMTRate, 1, engineSource);
    nVisibleSamples = static_cast<long long>(dVisibleSeconds * kMVMTRate);

    // 9. The neural transcriber's copy.
    mlSource.Close();
    if (ProcessGenSourceOpenSource<LGenSourceOpenInterfaceGUI>(mlSource, open, context, false, nullptr) !=
            LProcessResultDone ||
        !mlSource->IsOK()) {
        mlSource.Close();
        UpdateViews();
        return;
    }
    LSPConvertSourceRateChannels(kMVMTRate, 1, mlSource);

    // 10. The neural transcriber.
    StatusBarShowProgressBar(true);
    StatusBarSetProgress(0.0);
    // Init comes first because it provides capped and frameCount, which are read just below.
    mlTranscriber.Init(mlSource);
    if (mlTranscriber.capped) {
        LAlert alert(m_rootView,
                     "The selected file is too long to be transcribed in full. Only part of the audio will be "
                     "transcribed.",
                     "Unable to Transcribe Entire File");
        alert.SetKind(kLAlertInformation);
        alert.Run();
    }
    // Zeroed before the timer is set, or the first tick could see the 100 of the previous file and
    // take the new pass for finished.
    mlTranscriber.progress.store(0);
    // A recording of 50 frames is not started, one of 51 is. The timer is set in both cases, and
    // for the short one its first tick hides the progress bar.
    if (mlTranscriber.frameCount >= kMVMTMinNeuralFrames)
        mlTranscriber.Start(4);
    TimerSet(kMVMTTimerNeural, 50);

    // 11. The spectral engine.
    tfftEngine.Init(engineSource);
    tfftEngine.progress.store(0);
    tfftEngine.Start(4);
    // At zero, the next UpdateLoadStatus counts up to 1 and refreshes straight away.
    nEngineRefresh = 0;
    nNeuralRefresh = 0;
    TimerSet(kMVMTTimerEngine, 50);

    // 12. The views.
    tfftWindow.spectralFramesReported = tfftWindow.spectralFramesPrevious = 0;
    tfftWindow.neuralFramesReported = tfftWindow.neuralFramesPrevious = 0;
    if (tfftWindow.span != nVisibleSamples) {
        tfftWindow.span = nVisibleSamples;
        tfftWindow.Update();
    }
    tfftWindow.Update();
    keyboard.Update();
    if (timeAxis.span != dVisibleSeconds) {
        timeAxis.span = dVisibleSeconds;
        timeAxis.Update();
    }

    // 13. The scroll bar.
    const long long length = PlaybackLength();
    const int bar = nOrientation == MusicTranscriberVertical ? kMVMTVScrollId : kMVMTHScrollId;
    if (length > nVisibleSamples) {
        // The thumb covers the visible share of the recording: if the length is four visible
        // spans, it takes a quarter of kMVMTScrollRange. The test above keeps the share below 1
        // and the length above zero.
        nScrollThumb = static_cast<int>(double(nVisibleSamples) / double(length) * kMVMTScrollRange);
        // Both bars get the size although only one is shown, so the other is ready when the
        // orientation changes.
        SBSetThumb(kMVMTVScrollId, nScrollThumb);
        SBSetThumb(kMVMTHScrollId, nScrollThumb);
        ShowControl(bar, true);
        // In the vertical layout the start of the recording lies at the bottom, so the bar begins
        // at its largest position, the range less the thumb. In the horizontal one it begins at 0.
        SBSetPosition(bar, nOrientation == MusicTranscriberVertical ? kMVMTScrollRange - nScrollThumb : 0);
    } else {
        nScrollThumb = 0;
        ShowControl(bar, false);
    }

    // 14. The file, the wave view.
    LMacCopyLimited(szFilePath, sizeof szFilePath, open);
    if (bShowWave) {
        ShowWaveControl(mayAsk);
        bWaveShown = true;
    }
    bLoaded = true;
    UpdateViews();

    // 15. Layout, caption, state.
    bScrollBarNeeded = length > tfftWindow.span;
    RelayoutControls(*this);
    SetTrackTitle(open);
    nEnd = static_cast<int32_t>(length);
    // A loop selected in the previous recording has no meaning in this one.
    tfftWindow.ClearLoop();
    tfftWindow.dataLoaded = true;
    EnableControls();
    LatchStateButton(true);
}

// Rips the first chosen track to a Wave file in the user data folder and opens that file like any
// other. Cancelling the dialog or choosing nothing leaves the window as it was.
void MVMusicTranscriberWindow::CmLoadCD()
{
    char folder[260] = {};
    LFile::GetUserDataFolder(folder);
    gLSoundCache.WorkingFolderSet(folder);
    LVector<LCutListAudio> cutLists;
    LVector<LStringLongTemplate<char>> names;
    if (!OpenCDRipperDialog(m_rootView, cutLists, names, nullptr) || cutLists.GetCount() == 0)
        return;
    // Only the first chosen track.
    const char* name = names.GetCount() > 0 ? names[0].GetString() : "";
    char path[260] = {};
    if (!LFile::_MakeFilePath(path, folder, name ? name : "", ".wav"))
        return;
    {
        // Written at the analysis rate, mono, 16 bits. The surrounding block ends the lives of the
        // sink and the track before CmFileOpen reads the same path.
        LSoundSink wave = LWaveFile::OpenSinkPCM(path, kMVMTRate, 1, 16);
        LSoundSource track = cutLists[0].OpenSource();
        LPRSourceToSink job("Converting...", track, wave);
        LProcessDialog<LPRSourceToSink> progress("Converting...", &job);
        progress.Open(m_rootView);
    }
    CmFileOpen(path);
}

void MVMusicTranscriberWindow::CmMidiScore()
{
    // Only a recording that came from a MIDI file can be imported as a score, and only a parent
    // window can receive it. The message carries a pointer to the member buffer, not to a copy.
    if (!szMidiPath[0] || !MVMTHasExtension(szMidiPath, ".mid"))
        return;
    LWindow* parent = GetParent();
    if (parent)
        SendInterWinMessage(parent->GetRootView(), kMVMTMessageImportScore, reinterpret_cast<long>(szMidiPath), 0,
                            this);
}

// Position 501 of 1000 gives 0.501 and the label "AI Threshold (0.501):". The roll is redrawn only
// when the transcriber reports that the new value made a difference.
void MVMusicTranscriberWindow::CmChangeNNThreshold()
{
    const double threshold = TBGetPosition(kMVMTThresholdId) / 1000.0;
    char label[64];
    std::snprintf(label, sizeof label, "AI Threshold (%.3f):", threshold);
    SetStaticText(kMVMTThresholdLabelId, label);
    if (mlTranscriber.SetNewThreshold(threshold))
        tfftWindow.Update();
}

void MVMusicTranscriberWindow::CmSettings()
{
    // Playback stops before the dialog because accepting it sets up the output anew. It stays
    // stopped if the dialog is cancelled.
    if (bPlayerStarted)
        CmStop();
    int x = 0, y = 0;
    GetWindowPosition(x, y);
    // The dialog opens two character widths right of and below the window's corner, so the window
    // stays visible behind it.
    const int shift = static_cast<int>(std::lround(2 * GetCharWidthPixels()));
    if (!OpenSettingsDialog(x + shift, y + shift))
        return;
    LoadSettings();
    // The output is renewed before the keyboard is told to update its player.
    InitSoundPlayer();
    keyboard.UpdateSoundPlayer();
    keyboard.Update();
}

// Reads the settings again after the dialog and compares them with the members, so that the layout
// and the keyboard are only redone for a real change.
void MVMusicTranscriberWindow::LoadSettings()
{
    nRewindSpeed = LUserSettingGet<int>(kMVMTSettingsLower, "RewindSpeed", 500);
    nFastForwardSpeed = LUserSettingGet<int>(kMVMTSettingsLower, "FastForwardSpeed", 500);
    // Every value other than 1 counts as 0, so an unexpected stored number cannot reach the cast
    // below.
    const int orientation = LUserSettingGet<int>(kMVMTSettingsUpper, "iOrientation", 0) == 1 ? 1 : 0;
    if (orientation != nOrientation)
        SetOrientation(static_cast<MusicTranscriberOrientation>(orientation));
    const bool wave = MVMTReadFlag("bShowWaveWindow", true);
    const bool axis = MVMTReadFlag("bShowTimeAxis", true);
    // Worked out before the members are overwritten; afterwards there would be no difference left
    // to see.
    const bool relayout = wave != bShowWave || axis != bShowTimeAxis;
    bShowWave = wave;
    bShowTimeAxis = axis;
    if (relayout)
        RelayoutControls(*this);
    // Only a loaded recording has a wave to show. Without one, CmFileOpen does this when a file is
    // opened.
    if (bShowWave && bLoaded) {
        ShowWaveControl(true);
        bWaveShown = true;
    }
    SetTFFTColors();
    tfftWindow.showNoteLines = MVMTReadFlag("bShowNoteLines", false);
    const bool highlight = MVMTReadFlag("bHighlightNoteTFFT", false);
    const bool notes = MVMTReadFlag("bShowNotes", false);
    if (highlight != keyboard.highlightInRoll || notes != keyboard.showNoteNames) {
        keyboard.highlightInRoll = highlight;
        keyboard.showNoteNames = notes;
        keyboard.Update();
    }
    tfftWindow.Update();
}

// A null path gives a caption with an empty name. The prefix of 20 characters and a name of up to
// 259 fit into the 300 bytes.
void MVMusicTranscriberWindow::SetTrackTitle(const char* path)
{
    char name[260] = {};
    LFile::_GetFileNameFromPath(name, path ? path : "");
    char caption[300];
    std::snprintf(caption, sizeof caption, "Music Transcriber - %s", name);
    SetCaption(caption);
}

// Called from both progress timers, so a tick of either one refreshes the spectral and the neural
// part of the roll. The frame counts are loaded from values that the threads update as they run.
void MVMusicTranscriberWindow::UpdateLoadStatus()
{
    ++nEngineRefresh;
    ++nNeuralRefresh;
    if (nEngineRefresh == 1 || tfftEngine.progress.load() == 100) {
        nEngineRefresh = 0;
        tfftWindow.UpdateLoaded(static_cast<int>(tfftEngine.currentFrame.load()));
    }
    if (nNeuralRefresh == 1 || mlTranscriber.progress.load() == 100) {
        nNeuralRefresh = 0;
        tfftWindow.UpdateLoadedML(static_cast<int>(mlTranscriber.currentFrame.load()));
    }
}

void MVMusicTranscriberWindow::EvTimeAxisMouseOver(double seconds)
{
    // Repeated reports of the same time are dropped. The limit is the double epsilon, so
    // practically only an equal value counts as the same.
    if (std::fabs(seconds - dLastTimeAxisSeconds) <= 2.220446049250313e-16)
        return;
    dLastTimeAxisSeconds = seconds;
    // A source that failed to open has no rate to ask for, so 44100 stands in for it.
    const int rate = engineSource.IsErrorSource() ? 44100 : engineSource->GetSampleRate();
    // The time is cut to whole milliseconds before the conversion: 1.5 seconds become 1500 ms,
    // which at 44100 is sample 66150.
    tfftWindow.SetTimeCursor(LSoundConvertMSToSamples64(static_cast<long long>(seconds * 1000.0), rate));
}
