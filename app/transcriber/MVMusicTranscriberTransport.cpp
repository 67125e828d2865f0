// The transcriber window's transport: play, stop, loop, return to start,
// rewind and fast forward, go to end, scrub, speed, volume, display gain
// and tuning, the player's notifications, and every view kept at the
// current position.

#include <cstdio>
#include <cstring>

#include "app/transcriber/MVMusicTranscriberWindow.h"
#include "library/core/LSettings.h"
#include "library/sound/LSoundPhaseVoc.h"
#include "library/sound/LSoundPlayDeviceList.h"
#include "library/sound/LSoundSpeed.h"

namespace {

// A lower bound in samples for the window CmScrub computes.
constexpr int kMVMTScrubMinWindow = 7500;

} // namespace

// ---- Helpers

long long MVMusicTranscriberWindow::PlaybackLength() const
{
    return playSource.IsErrorSource() ? 0 : playSource->GetEndSample();
}

int MVMusicTranscriberWindow::PlaybackRate() const
{
    // The fallback is not zero because callers divide positions by this rate.
    return playSource.IsErrorSource() ? 44100 : playSource->GetSampleRate();
}

// Asks the source the player holds, not playSource. The const_cast is needed because GetSource is
// called on a non-const player.
int MVMusicTranscriberWindow::PlayerRate() const
{
    LSoundPlayer& p = const_cast<LSoundPlayer&>(player);
    LSoundSource& source = p.GetSource();
    return source.IsErrorSource() ? 44100 : source->GetSampleRate();
}

// bStopping is raised around the call so that spntfStop can tell this stop from the end of the
// recording. The earlier value is restored, not cleared, so a nested call leaves the outer one's
// mark standing.
void MVMusicTranscriberWindow::StopPlayer()
{
    const bool stopping = bStopping;
    bStopping = true;
    player.StopPlaying();
    bStopping = stopping;
    bPlayerStarted = false;
}

void MVMusicTranscriberWindow::SetWaveFrame(long long position)
{
    waveControl.SetWaveCursor(position);
    if (nOrientation == MusicTranscriberVertical)
        waveControl.SetFrame(position - kMVMTRate, 2 * kMVMTRate);
    else
        waveControl.SetFrame(position, nVisibleSamples);
}

void MVMusicTranscriberWindow::LatchStateButton(bool down)
{
    SetCoolButtonDown(IsScrubbing() ? kMVMTScrubId : kMVMTStopId, down);
}

int MVMusicTranscriberWindow::GetVolumeLevel() const
{
    // Without a view the level counts as 100, which VolumeSliderToDB turns into 0 dB.
    return volumeSlider.view ? volumeSlider.view->GetLevel() : 100;
}

void MVMusicTranscriberWindow::SetVolumeLevel(int level)
{
    if (volumeSlider.view)
        volumeSlider.view->SetLevel(level);
}

// Spreads 0..100 evenly over -48..0 dB, then turns the bottom step into -127. Level 50 gives -24;
// levels 0 to 2 all give -127, because 2 * 48 / 100 is 0 in integers, and level 3 gives -47.
int MVMusicTranscriberWindow::VolumeSliderToDB(int level)
{
    int dB = -48 + level * 48 / 100;
    if (dB < -48)
        dB = -48;
    if (dB > 0)
        dB = 0;
    return dB == -48 ? -127 : dB;
}

void MVMusicTranscriberWindow::CmVolumeChanged()
{
    nPlayVolumeDB = VolumeSliderToDB(GetVolumeLevel());
    player.GetLayer().SetPlayVolumeStandard(LdB<signed char>(static_cast<signed char>(nPlayVolumeDB)));
}

// ---- Play and stop

void MVMusicTranscriberWindow::CmPlay()
{
    // 1.
    if (!bLoaded) {
        // Nothing can be played, so the pressed button is released again.
        SetCoolButtonUp(kMVMTPlayId);
        return;
    }
    // 2. Playing already; a scrub turns into playing.
    if (bPlayerStarted) {
        // Ordinary playback only gets its button latched again. A scrub goes on to step 4, where
        // it is stopped and replaced.
        const bool scrubbing = IsScrubbing();
        if (!scrubbing) {
            if (!player.IsPlaying())
                scrub.SetScrubSource(nullptr);
            SetCoolButtonDown(kMVMTPlayId);
            return;
        }
    }
    // 3. At the end: from the start.
    if (nPosition >= nEnd)
        CmRestart();
    // 4.
    if (IsScrubbing()) {
        // The player is stopped before the scrub source is let go, so it is no longer playing from
        // it at that moment.
        StopPlayer();
        scrub.SetScrubSource(nullptr);
    }
    // 5.
    if (!playSource.IsErrorSource() && playSource->IsOK()) {
        CmVolumeChanged();
        playSource->Seek(nPosition);
        LSoundSource source = playSource;
        // Speed 1.0 bypasses the stretcher. The exact comparison works because CmChangeSpeed
        // computes value / 100.0, which is exactly 1.0 for 100.
        if (dSpeed != 1.0) {
            LSPPhaseVoc stretch(dSpeed, false);
            source = stretch.OpenSource(source);
        }
        if (bLoopOn && tfftWindow.loopStartSet && tfftWindow.loopEndSet) {
            source = LLoopSource::OpenSource(source, tfftWindow.loopStart, tfftWindow.loopEnd);
            // A complete loop always starts at loopStart, whatever nPosition was, so nPosition is
            // moved as well before UpdateViews seeks to it.
            source->Seek(tfftWindow.loopStart);
            nPosition = tfftWindow.loopStart;
        }
        scrub.SetScrubSource(nullptr);
        bPlayerStarted = player.Start(source, 0);
        UpdateViews();
    }
    // 6.
    SetCoolButtonDown(kMVMTPlayId);
    SetCoolButtonUp(kMVMTScrubId);
    SetCoolButtonUp(kMVMTStopId);
    // Cleared so that spntfStop treats the next stop as the end of the recording unless someone
    // sets the flag again.
    bStoppedByUser = false;
    if (LWindow* parent = GetParent())
        SendInterWinMessage(parent->GetRootView(), kMVMTMessageStopMainPlayback, 0, 0, this);
}

// Ends a scrub or playback and leaves the buttons in the stopped state. The scrub is handled first
// and does not touch nPosition, while playback stores the place it reached.
void MVMusicTranscriberWindow::CmStop()
{
    if (scrub.IsScrubbing()) {
        if (player.IsPlaying())
            StopPlayer();
        scrub.SetScrubSource(nullptr);
    }
    if (player.IsPlaying()) {
        bStoppedByUser = true;
        // Read before StopPlayer, while the player is still at the place being heard.
        nPosition = player.GetLayer().GetPositionSample();
        StopPlayer();
        LDBLevels silent;
        silent.channels = 1;
        silent.levels[0] = LdB<signed char>(-127);
        levelMeter.SetLevel(silent);
    }
    bPlayerStarted = false;
    SetCoolButtonDown(kMVMTStopId);
    SetCoolButtonUp(kMVMTScrubId);
    SetCoolButtonUp(kMVMTPlayId);
}

// The loop is built into the source by CmPlay, so a change during playback needs a stop and a new
// start. When stopped, only the flag, menu and button change.
void MVMusicTranscriberWindow::CmLoop(bool on)
{
    bLoopOn = on;
    CheckMenuItem(kMVMTCmLoopToggle, on);
    SetCoolButtonDown(kMVMTLoopId, on);
    if (!bPlayerStarted)
        return;
    bStoppedByUser = true;
    StopPlayer();
    if (bLoopOn)
        nPosition = tfftWindow.loopStart < 1 ? 0 : tfftWindow.loopStart;
    UpdateViews();
    CmPlay();
}

void MVMusicTranscriberWindow::CmRestart()
{
    if (playSource.IsErrorSource() || !playSource->IsOK())
        return;
    // Remembered first because StopPlayer clears bPlayerStarted.
    bResumeAfterwards = bPlayerStarted;
    StopPlayer();
    nPosition = bLoopOn && tfftWindow.loopStart >= 1 ? tfftWindow.loopStart : 0;
    UpdateViews();
    if (bResumeAfterwards)
        CmPlay();
}

// ---- Rewind and fast forward

// Rewind and fast forward mirror each other: a step back or forward, the
// start of a hold, and its end.
void MVMusicTranscriberWindow::SeekStep(bool forward)
{
    if (!bLoaded)
        return;
    // The speeds are milliseconds of sound per step: 200 at 44100 Hz moves 8820 samples, and a
    // scrub takes an eighth of that, 1102.
    long long step = static_cast<long long>((forward ? nFastForwardSpeed : nRewindSpeed) / 1000.0 * PlayerRate());
    // Taken before the position is refreshed from the player, so the views are also updated when
    // only playback has moved it.
    const long long before = nPosition;
    if (IsScrubbing())
        step /= 8;
    else if (bPlayerStarted)
        nPosition = player.GetLayer().GetPositionSample();
    if (forward) {
        nPosition += step;
        if (nPosition > nEnd)
            nPosition = nEnd;
    } else {
        nPosition -= step;
        if (nPosition < 1)
            nPosition = 0;
    }
    // Lets a running scrub follow the step; ordinary playback is moved by the seek in UpdateViews.
    scrub.SetPosition(nPosition);
    if (nPosition != before)
        UpdateViews();
}

// Silences ordinary playback for the length of the hold and notes that it should resume. A scrub
// keeps running, so the steps stay audible.
void MVMusicTranscriberWindow::SeekHoldStart(int timer, int button)
{
    if (!bLoaded)
        return;
    if (bPlayerStarted && !IsScrubbing()) {
        CmStop();
        // Set after CmStop, which has also stored the place reached; the steps then count from
        // there.
        bResumeAfterwards = true;
    }
    LatchStateButton(false);
    TimerSet(timer, 25);
    SetCoolButtonDown(button);
}

void MVMusicTranscriberWindow::SeekHoldEnd(int timer, int button)
{
    if (!bLoaded)
        return;
    SetCoolButtonUp(button);
    TimerReset(timer);
    if (bResumeAfterwards) {
        // If the hold ran up to nEnd, CmPlay goes through CmRestart and begins again from the
        // start. CmRestart also writes bResumeAfterwards, so the flag is cleared only afterwards.
        CmPlay();
        bResumeAfterwards = false;
    } else {
        LatchStateButton(true);
    }
}

void MVMusicTranscriberWindow::CmRewind() { SeekStep(false); }
void MVMusicTranscriberWindow::CmFastForward() { SeekStep(true); }
void MVMusicTranscriberWindow::CmRewindStart() { SeekHoldStart(kMVMTTimerRewind, kMVMTRewindId); }
void MVMusicTranscriberWindow::CmFastForwardStart() { SeekHoldStart(kMVMTTimerFastForward, kMVMTFastForwardId); }
void MVMusicTranscriberWindow::CmRewindEnd() { SeekHoldEnd(kMVMTTimerRewind, kMVMTRewindId); }
void MVMusicTranscriberWindow::CmFastForwardEnd() { SeekHoldEnd(kMVMTTimerFastForward, kMVMTFastForwardId); }

void MVMusicTranscriberWindow::CmGotoEnd()
{
    if (!bLoaded)
        return;
    if (tfftWindow.loopStartSet && tfftWindow.loopEndSet && bLoopOn) {
        nPosition = tfftWindow.loopEnd;
        if (player.IsPlaying()) {
            bLoopOn = false;
            // With the loop off, CmLoop keeps nPosition, so playback restarts from loopEnd and
            // runs on past it.
            CmLoop(false);
        }
    } else {
        nPosition = tfftEngine.length;
    }
    UpdateViews();
}

// ---- Scrub

void MVMusicTranscriberWindow::CmScrub()
{
    // 1.
    if (playSource.IsErrorSource() || !playSource->IsOK())
        return;
    // 2. Scrubbing turns into playing.
    if (IsScrubbing()) {
        StopPlayer();
        scrub.SetScrubSource(nullptr);
        CmPlay();
        return;
    }
    // 3.
    if (bPlayerStarted)
        CmStop();
    // 4.
    playSource->Seek(nPosition);
    if (nPosition == 0)
        return;
    // 5. A window of about one pixel of the roll.
    const int length = nOrientation == MusicTranscriberVertical ? tfftWindow.GetHeight() : tfftWindow.GetWidth();
    // A span of 441000 samples over 900 pixels gives 490, which is raised to 7500. A roll without
    // size gives 0 and so the same minimum, without a division by zero.
    long long window = length > 0 ? tfftWindow.span / length : 0;
    if (window < kMVMTScrubMinWindow)
        window = kMVMTScrubMinWindow;
    LSoundSource input = playSource;
    auto* base = new LScrubSourceBase(input, nPosition, window);
    LSoundSource source(base);
    // The player and scrub share this one object: the player reads sound from it while SeekStep
    // moves it through scrub. If the start fails, scrub gives it up again.
    scrub.SetScrubSource(base);
    bPlayerStarted = player.Start(source, 0);
    if (!bPlayerStarted)
        scrub.SetScrubSource(nullptr);
    // 6.
    tfftWindow.SetFramePosition(nPosition);
    SetScrollBar(static_cast<int>(nPosition));
    UpdateTimeDisplay();
    UpdateViews();
    SetCoolButtonUp(kMVMTStopId);
    SetCoolButtonDown(kMVMTScrubId);
    SetCoolButtonUp(kMVMTPlayId);
    if (LWindow* parent = GetParent())
        SendInterWinMessage(parent->GetRootView(), kMVMTMessageStopMainPlayback, 0, 0, this);
}

// ---- Positions

void MVMusicTranscriberWindow::CmSetFramePosition(long long position)
{
    SetWaveFrame(position);
    timeAxis.SetFramePosition(double(position) / PlaybackRate());
    SetScrollBar(static_cast<int>(position));
}

void MVMusicTranscriberWindow::EvTFFTDragEnd()
{
    if (!bPlayerStarted)
        return;
    // The stop is marked as deliberate, then CmPlay clears the mark and starts from the current
    // nPosition.
    bStoppedByUser = true;
    StopPlayer();
    CmPlay();
}

// Besides moving every view to nPosition this seeks the player, so calling it during playback
// moves the sound too. Without a usable engine source the waveform is stopped instead.
void MVMusicTranscriberWindow::UpdateViews()
{
    if (!engineSource.IsErrorSource() && engineSource->IsOK()) {
        tfftWindow.SetFramePosition(nPosition);
        SetWaveFrame(nPosition);
        timeAxis.SetFramePosition(double(nPosition) / PlaybackRate());
        player.Seek(nPosition);
        SetScrollBar(static_cast<int>(nPosition));
    } else {
        tfftWindow.Update();
        waveControl.Stop();
        waveControl.Update();
    }
}

void MVMusicTranscriberWindow::UpdateTimeDisplay()
{
    char text[32];
    // Takes the player's own position, not nPosition.
    player.GetLayer().GetPosition()._GetText(text);
    timeDisplay.SetTime(text);
    timeDisplay.Update();
}

// ---- Sliders

void MVMusicTranscriberWindow::CmChangeSpeed()
{
    // Saved because CmStop clears it. The restart is what applies the speed, since the stretcher
    // is created in CmPlay.
    const bool started = bPlayerStarted;
    CmStop();
    const int value = TBGetPosition(kMVMTSpeedId);
    dSpeed = value / 100.0;
    char label[64];
    std::snprintf(label, sizeof label, "Speed (%i%%):", value);
    SetStaticText(kMVMTSpeedLabelId, label);
    if (started)
        CmPlay();
}

void MVMusicTranscriberWindow::CmApplyGain()
{
    const int value = TBGetPosition(kMVMTGainId);
    if (value != nGain) {
        nGain = value;
        tfftWindow.gain = static_cast<uint16_t>(value);
        // The slider counts percent: 150 becomes a factor of 1.5.
        tfftWindow.gainFactor = value / 100.0f;
        tfftWindow.Update();
    }
    if (bLoaded)
        tfftWindow.Update();
}

void MVMusicTranscriberWindow::CmChangeTuning()
{
    // Slider position 10 is the neutral middle: 15 gives offset 5, shown as +0.5, and 5 gives
    // -0.5.
    const int offset = TBGetPosition(kMVMTTuningId) - 10;
    keyboard.SetTuneOffset(offset);
    tfftWindow.SetTuneOffset(offset);
    char label[64];
    std::snprintf(label, sizeof label, "Tuning (%+.1f):", offset * 0.1);
    SetStaticText(kMVMTTuningLabelId, label);
}

void MVMusicTranscriberWindow::InitSoundPlayer()
{
    char name[260] = {};
    LUserSettingGetString("Settings", "SoundOutDevice", "", name);
    const char* device = std::strcmp(name, "[Default Sound Out]") == 0 ? "Default Playback Device" : name;
    LSoundPlayDevice choice;
    // An empty setting selects index 0 without a lookup.
    choice.index = name[0] ? LSoundPlayDevice::GetListDeviceIndex(device) : 0;
    player.SetDevice(choice);
    player.SetNotify(this, 0);
}

// ---- Notifications

void MVMusicTranscriberWindow::spntfTime(LSoundTime time, long id)
{
    (void)id;
    // A scrub's position is set by the user, so the player's clock must not overwrite it.
    if (IsScrubbing())
        return;
    // For example, 1500 ms at 44100 Hz is sample 66150. The views are moved one by one, not
    // through UpdateViews, which would seek the player on each notification.
    const long long p = LSoundConvertMSToSamples64(time.ms, PlayerRate());
    SetWaveFrame(p);
    timeAxis.SetFramePosition(double(time.ms) / 1000.0);
    tfftWindow.SetFramePosition(p);
    SetScrollBar(static_cast<int>(p));
    nPosition = p;
    UpdateTimeDisplay();
}

void MVMusicTranscriberWindow::spntfLevel(const LSoundLevels& levels, long id)
{
    (void)id;
    // A level that arrives after the stop must not light the silenced meter again.
    if (player.IsPlaying())
        levelMeter.SetLevel(levels);
}

void MVMusicTranscriberWindow::spntfStop(long id)
{
    (void)id;
    // A stop of the window's own making is not the end of the recording.
    const bool ownStop = bStopping;
    bPlayerStarted = false;
    if (!bLoaded)
        return;
    if (!ownStop) {
        if (bLoopOn && !bStoppedByUser && tfftWindow.loopStartSet && tfftWindow.loopEndSet) {
            // A loop that ends with the recording is started again here from loopStart.
            if (tfftWindow.loopEnd == nEnd) {
                player.Seek(tfftWindow.loopStart);
                nPosition = tfftWindow.loopStart;
                CmPlay();
            }
        } else if (!bStoppedByUser) {
            // The recording ran out by itself: everything moves to nEnd, so the next CmPlay starts
            // over.
            SetWaveFrame(nEnd);
            timeAxis.SetFramePosition(double(LSoundConvertSamplesToMS64(nEnd, PlaybackRate())) / 1000.0);
            tfftWindow.SetFramePosition(nEnd);
            SetScrollBar(nEnd);
            nPosition = nEnd;
            SetCoolButtonDown(kMVMTStopId);
            SetCoolButtonUp(kMVMTPlayId);
        }
    }
    // Reached for the window's own stops as well, so the meter does not keep its last level.
    LDBLevels silent;
    silent.channels = 1;
    silent.levels[0] = LdB<signed char>(-127);
    levelMeter.SetLevel(silent);
}
