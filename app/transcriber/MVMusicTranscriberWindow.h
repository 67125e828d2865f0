#pragma once

// The music transcriber's window: a floating frame window that opens a
// recording (an audio file, a CD track, or a MIDI file rendered to audio),
// runs the spectral engine and the neural transcriber on their own copies
// of it, and shows the results on the piano roll beside the keyboard, with
// a time axis, an optional waveform and the transport of its player.

#include <cstdint>

#include "app/transcriber/MVMTKeyboardWindow.h"
#include "app/transcriber/MVMTMLTranscriber.h"
#include "app/transcriber/MVMTNote.h"
#include "app/transcriber/MVMTNoteWindow.h"
#include "app/transcriber/MVMTTFFTEngine.h"
#include "app/transcriber/MVMTTFFTWindow.h"
#include "app/transcriber/MVMTTimeAxis.h"
#include "app/transcriber/MVMTWaveControl.h"
#include "library/sound/LDBDisplay.h"
#include "library/sound/LSoundCrossFade.h"
#include "library/sound/LSoundPlayer.h"
#include "library/sound/LSoundSource.h"
#include "library/widgets/LFrameWindow.h"
#include "mac/controls/LCoolButtonContainer.h"
#include "mac/services/LHelpLinks.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/drawing/LPaintBackground.h"
#include "mac/windows/LTimerHandler.h"
#include "mac/controls/LValueControls.h"

// Control ids.
enum : int {
    kMVMTStatusBarId = 800,
    kMVMTPlayId = 5001,
    kMVMTLoopId = 5002,
    kMVMTStopId = 5003,
    kMVMTScrubId = 5004,
    kMVMTRestartId = 5005,
    kMVMTRewindId = 5006,
    kMVMTFastForwardId = 5007,
    kMVMTTimeAxisId = 6001,
    kMVMTWaveId = 6002,
    kMVMTTimeDisplayId = 6003,
    kMVMTRollId = 6004,
    kMVMTVScrollId = 6005,
    kMVMTHScrollId = 6006,
    kMVMTKeyboardId = 6007,
    kMVMTGainLabelId = 6008,
    kMVMTGainId = 6009,
    kMVMTNoteWindowId = 6010,
    kMVMTSpeedLabelId = 6011,
    kMVMTSpeedId = 6012,
    kMVMTVolumeId = 6013,
    kMVMTLevelId = 6014,
    kMVMTTuningLabelId = 6015,
    kMVMTTuningId = 6016,
    kMVMTThresholdLabelId = 6017,
    kMVMTThresholdId = 6018,
};

// Commands.
enum : int {
    kMVMTCmScroll = 208,
    kMVMTCmOpen = 1002,
    kMVMTCmSettings = 1003,
    kMVMTCmLoadCD = 1004,
    kMVMTCmPlayStop = 2001,
    kMVMTCmLoopToggle = 2002,
    kMVMTCmRewind = 2003,
    kMVMTCmFastForward = 2004,
    kMVMTCmRestart = 2005,
    kMVMTCmScrub = 2006,
    kMVMTCmRewindStart = 5008,
    kMVMTCmRewindEnd = 5009,
    kMVMTCmFastForwardStart = 5010,
    kMVMTCmFastForwardEnd = 5011,
    kMVMTCmGotoEnd = 6020,
    kMVMTCmPlayStopControl = 6021,
    kMVMTCmSpeed = 6022,
    kMVMTCmGain = 6023,
    kMVMTCmTuning = 6024,
    kMVMTCmThreshold = 6025,
    kMVMTCmMidiScore = 6026,
    kMVMTCmPlay = 6027,
    kMVMTCmStop = 6028,
    kMVMTCmLoopButton = 6029,
};

// Timers.
enum : int {
    kMVMTTimerEngine = 1000,
    kMVMTTimerRewind = 1001,
    kMVMTTimerFastForward = 1002,
    kMVMTTimerOpen = 1005,
    kMVMTTimerNeural = 1007,
};

// Messages to the main window.
constexpr int kMVMTMessageImportScore = 90;
constexpr int kMVMTMessageStopMainPlayback = 221;
constexpr int kMVMTMessageOpenFile = 218;

// The scroll bars' range.
constexpr int kMVMTScrollRange = 2000;
// The analysis rate of every copy of the recording.
constexpr int kMVMTRate = 16000;

// Steers the scrub source that the window's player plays.
class MVMTScrubPlayer : public LScrubPlayer {
public:
    explicit MVMTScrubPlayer(LSoundPlayer& player) : m_player(player) {}
    bool IsOutputRunning() override { return m_player.IsPlaying(); }
    bool IsPlaying() override { return m_player.IsPlaying(); }
    bool IsHeld() override { return m_held; }
    void SetHeld(bool held) override { m_held = held; }
    void Lock() override { m_player.LockByOwner(); }
    void Unlock() override { m_player.UnlockByOwner(); }
    LSoundSource& GetSource() override { return m_player.GetSource(); }
    void SetStoredPosition(long long frame) override { m_player.SetResumeFrame(frame); }
    LCrossFadeSource& GetCrossFade() override { return m_player.GetCrossFade(); }
    void ResyncStart() override { m_player.GetLayer().ResyncStart(); }
    long long GetLagToWriteCursor() override { return m_player.GetLayer().GetLagToWriteCursor(); }
    void ResyncBuffer(bool refill) override { m_player.GetLayer().ResyncBuffer(refill); }
    void ResyncFinish() override { m_player.GetLayer().ResyncFinish(); }

private:
    LSoundPlayer& m_player;
    bool m_held = false;
};

class MVMusicTranscriberWindow : public LFrameWindow,
                                 public LSoundPlayerNotify,
                                 public LCoolButtonContainer,
                                 public LInterWinMessageHandler,
                                 public LTimerHandlerBase {
public:
    static const LKeyToCommandMap MenuCommandMapList[8];
    static const LKeyToCommandMap ControlCommandMapList[7];
    static const LKeyToCommandMap ControlUpCommandMapList[2];

    // fileGiven: a file will be handed over, so the panel is not shown.
    explicit MVMusicTranscriberWindow(bool fileGiven);
    ~MVMusicTranscriberWindow() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    void CmHelp() override;
    using LFrameWindow::LayoutControls;
    bool LayoutControls(int width, int height) override;
    void EvInterWinMessage(int id, long a, long b) override;
    bool EvKeyDown(LKey key) override;
    bool EvKeyUp(LKey key) override;
    bool EvKeyRepeat(LKey key) override;
    void EvTimer(int id) override;
    void spntfTime(LSoundTime time, long id) override;
    void spntfLevel(const LSoundLevels& levels, long id) override;
    void spntfStop(long id) override;

    // Files.
    void CmFileOpen();
    void CmFileOpen(const char* path);
    void CmLoadCD();
    void CmMidiScore();
    void CmChangeNNThreshold();
    void CmSettings();
    void LoadSettings();
    void SetTrackTitle(const char* path);
    void UpdateLoadStatus();
    void EvTimeAxisMouseOver(double seconds);

    // Layout.
    void LayoutControlsHorizontal(int width, int height, int& lowerTop);
    void LayoutControlsVertical(int width, int height, int& lowerTop);
    void LayoutControlsLower(int width, int unused, int top);
    void SetOrientation(MusicTranscriberOrientation orientation);
    void CmSwitchOrientation();
    void SetScrollBar(int position);
    void EvScroll();
    void ShowWaveControl(bool mayAsk);
    void SetTFFTColors();

    // Transport.
    void CmPlay();
    void CmStop();
    void CmLoop(bool on);
    void CmRestart();
    void CmRewind();
    void CmFastForward();
    void CmRewindStart();
    void CmRewindEnd();
    void CmFastForwardStart();
    void CmFastForwardEnd();
    void CmGotoEnd();
    void CmScrub();
    void CmSetFramePosition(long long position);
    void EvTFFTDragEnd();
    void CmChangeSpeed();
    void CmApplyGain();
    void CmChangeTuning();
    void CmVolumeChanged();
    void UpdateViews();
    void UpdateTimeDisplay();
    void InitSoundPlayer();

    // The output level of a volume slider position 0 to 100, in dB.
    static int VolumeSliderToDB(int level);

    // What the owner and the tests read.
    LSoundPlayer& GetPlayer() { return player; }
    bool IsLoaded() const { return bLoaded; }
    bool IsPlayerStarted() const { return bPlayerStarted; }
    bool IsScrubbing() const { return scrub.IsScrubbing() && player.IsPlaying(); }
    const char* GetFilePath() const { return szFilePath; }
    const char* GetMidiPath() const { return szMidiPath; }
    MVMTTFFTWindow& GetRoll() { return tfftWindow; }
    MVMTKeyboardWindow& GetKeyboard() { return keyboard; }
    MVMTTimeAxis& GetTimeAxis() { return timeAxis; }
    MVMTWaveControl& GetWaveControl() { return waveControl; }
    MVMTNoteWindow& GetNoteWindow() { return noteWindow; }
    MVMTTFFTEngine& GetEngine() { return tfftEngine; }
    MVMTMLTranscriber& GetTranscriber() { return mlTranscriber; }
    LSoundSource& GetPlaybackSource() { return playSource; }
    LSndTimeDisplay& GetTimeDisplay() { return timeDisplay; }
    LDBDisplayHorizontal& GetLevelMeter() { return levelMeter; }
    int GetVolumeLevel() const;
    void SetVolumeLevel(int level);

    // Window state.
    char szFilePath[260] = {};
    char szMidiPath[260] = {};
    bool bLoaded = false;
    long long nPosition = 0;
    int32_t nEnd = 0;
    double dVisibleSeconds = 6.0;
    long long nVisibleSamples = 96000;
    int nScrollThumb = 0;
    int nOrientation = MusicTranscriberHorizontal;
    bool bShowWave = true;
    bool bWaveShown = false;
    bool bShowTimeAxis = true;
    bool bScrollBarNeeded = false;
    bool bLoopOn = false;
    double dSpeed = 1.0;
    bool bStoppedByUser = false;
    bool bResumeAfterwards = false;
    int32_t nRewindSpeed = 500;
    int32_t nFastForwardSpeed = 500;
    double dLastTimeAxisSeconds = -1.0;
    int32_t nEngineRefresh = 0;
    int32_t nNeuralRefresh = 0;
    int nGain = -1;
    // The volume the player was last given, in dB.
    int nPlayVolumeDB = 0;

protected:
    // The modal steps, replaceable by tests.
    virtual bool BrowseOpenFile(char* path, char* folder);
    virtual bool EnsureTranscriberComponent();
    virtual bool OpenSettingsDialog(int x, int y);
    // The player's stop sequence.
    void StopPlayer();
    // The wave view's frame around a position, by orientation.
    void SetWaveFrame(long long position);
    // The playback source's length and rate; 0 and 44,100 without one.
    long long PlaybackLength() const;
    int PlaybackRate() const;
    int PlayerRate() const;
    void StopAnalysis(LThread& thread);
    void LatchStateButton(bool down);
    void SeekStep(bool forward);
    void SeekHoldStart(int timer, int button);
    void SeekHoldEnd(int timer, int button);

private:
    bool bFileGiven;
    bool bPlayerStarted = false;
    // Inside one of the window's own stop sequences: the stop reported then
    // is not the end of the recording.
    bool bStopping = false;

    MVMTKeyboardWindow keyboard;
    MVMTWaveControl waveControl;
    MVMTTimeAxis timeAxis;
    MVMTNoteWindow noteWindow;
    LVolumeSlider volumeSlider;
    LDBDisplayHorizontal levelMeter;
    LSndTimeDisplay timeDisplay;
    MVMTMLTranscriber mlTranscriber;
    LSoundSource mlSource;
    MVMTTFFTEngine tfftEngine;
    MVMTTFFTWindow tfftWindow;
    LSoundSource engineSource;
    LSoundSource playSource;
    LSoundSink sink;
    LSoundPlayer player;
    MVMTScrubPlayer scrubPlayer;
    LScrub scrub;
    LPaintBackground background;
    LMacWindow::LToolTip toolTip;
    LHelpLinks helpLinks;
};
