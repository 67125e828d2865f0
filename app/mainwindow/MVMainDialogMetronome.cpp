// The metronome's click tracks: the MIDI-input metronome at a fixed tempo
// and metre from the settings, and the playback metronome following the
// song's tempo changes. Both are built from the three click files of the
// shared "sounds" folder; a missing file is silence in its place.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/sound/LSoundEffects.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundMetronome.h"
#include "library/sound/LSoundPlayDeviceList.h"
#include "mac/dialogs/LAlert.h"

namespace {

struct MVMetre {
    int beats;
    // A beat number counted from 0, so {5, 2} accents beats 0 and 2 and sounds as 2+3, while {5,
    // 3} gives 3+2. The accent on beat 0 is not listed because OpenMetronomeSource sets it for
    // every metre.
    int secondAccent; // -1: none
};

// "2", "3", "4", "5", "5(2+3)", "5(3+2)", "6", "7", "7(3+4)", "7(4+3)", "8".
const MVMetre kMetres[11] = {{2, -1}, {3, -1}, {4, -1}, {5, -1}, {5, 2}, {5, 3},
                             {6, -1}, {7, -1}, {7, 3}, {7, 4}, {8, -1}};

// The click file, or silence of the asked shape when it cannot be read.
LSoundSource OpenClick(const char* folder, const char* name, int rate, unsigned char channels, long long length)
{
    char path[260];
    // An empty folder, a path that cannot be made and a file that does not open all end in the
    // silence below. Rate, channels and length shape only that silence; a file that opens is
    // returned as it is.
    if (folder && folder[0] && LFile::_MakeFilePath(path, folder, name, "")) {
        LSoundSource source = LWaveFile::OpenSource(path);
        if (!source.IsErrorSource() && source->IsOK())
            return source;
    }
    return LSoundSource(new (std::nothrow) LSilenceSourceBase(rate, channels, length));
}

// The gain is a linear factor, not decibels, so callers convert their setting with
// MetronomeLevelGain first.
LSoundSource Gained(LSoundSource& source, float gain)
{
    LSPGain process(gain);
    return process.OpenSource(source);
}

} // namespace

// Turns decibels into an amplitude factor: 0 gives 1.0, -3 about 0.71 and -20 gives 0.1.
float MainDialog::MetronomeLevelGain(int dB)
{
    // The lowest level means off. Without this case -127 would still give a tiny factor instead of
    // true silence.
    if (dB < -126)
        return 0.0f;
    if (dB > 127)
        dB = 127;
    return std::pow(10.0f, float(dB) / 20.0f);
}

int MainDialog::MetronomeSetting(const char* key, int fallback)
{
    return LUserSettingGet<int>("Settings", key, fallback);
}

// The folder set on the window goes before the shared one. The buffer must hold 260 bytes, and a
// longer name is cut to fit.
bool MainDialog::GetMetronomeSoundFolder(char* out) const
{
    if (szMetronomeSoundFolder[0]) {
        std::snprintf(out, 260, "%s", szMetronomeSoundFolder);
        return true;
    }
    return LFile::GetSharedDataFolderAppSubFolder("sounds", out);
}

LSoundSource MainDialog::OpenMetronomeClicks(LMetronomeMultiTempoSource& track, int rate, unsigned char channels,
                                             long long length)
{
    // Zeroed first, because the result of the next call is not looked at: a folder left empty
    // makes OpenClick return silence.
    char folder[260] = {};
    GetMetronomeSoundFolder(folder);
    LSoundSource accent = OpenClick(folder, "accent.wav", rate, channels, length);
    LSoundSource beat = OpenClick(folder, "beat.wav", rate, channels, length);
    LSoundSource sub = OpenClick(folder, "subbeat.wav", rate, channels, length);
    if (accent.IsErrorSource() || !accent->IsOK() || beat.IsErrorSource() || !beat->IsOK())
        return LSoundSource(1);
    // Each of the three sounds gets its own level before the track mixes them. Tempo, metre and
    // accents must already be set on the track, since it is opened right here.
    LSoundSource accentGain = Gained(accent, MetronomeLevelGain(MetronomeSetting("MetronomeAccentVolume", -3)));
    LSoundSource beatGain = Gained(beat, MetronomeLevelGain(MetronomeSetting("MetronomeBeatVolume", -3)));
    LSoundSource subGain = Gained(sub, MetronomeLevelGain(MetronomeSetting("MetronomeClickVolume", -3)));
    return track.OpenSource(accentGain, beatGain, subGain);
}

// Builds the clicks for step input. Tempo and metre come from the settings, yet without a focused
// score there is no source, only the error value.
LSoundSource MainDialog::OpenMetronomeSource(int rate, unsigned char channels, long long length)
{
    if (!pFocusedScoreWindow || !pFocusedScoreWindow->GetScore())
        return LSoundSource(1);
    LList<LTempoChange> tempos;
    // One tempo at position 0 holds for the whole track, so the class that follows tempo changes
    // also serves for a fixed tempo.
    LTempoChange* change = new (std::nothrow) LTempoChange(0, double(MetronomeSetting("MetronomeTempo", 120)));
    if (!change)
        return LSoundSource(1);
    tempos.AddTail(change);
    int metre = MetronomeSetting("MetronomeBeatsPerBar", 2);
    // The setting is an index into kMetres and not a number of beats. Index 2, the default and the
    // fallback, means 4 beats; index 4 means 5 beats with a second accent.
    if (metre < 0 || metre > 10)
        metre = 2;
    LMetronomeMultiTempoSource track(tempos, kMetres[metre].beats, rate, channels, length);
    track.SetAccentOnBeat(0, true);
    if (kMetres[metre].secondAccent >= 0)
        track.SetAccentOnBeat(kMetres[metre].secondAccent, true);
    const int subdivisions = MetronomeSetting("MetronomeSubdivisions", 1);
    // The setting counts the parts of a beat, but the track wants the clicks between the beats: 4
    // parts need 3, and 1 or less needs none.
    track.SetNumSubBeats(subdivisions > 1 ? subdivisions - 1 : 0);
    return OpenMetronomeClicks(track, rate, channels, length);
}

LSoundSource MainDialog::OpenMetronomePlaybackSource(int rate, unsigned char channels, long long length,
                                                     const LList<LTempoChange>& tempos)
{
    MVScore* score = pFocusedScoreWindow ? pFocusedScoreWindow->GetScore() : nullptr;
    if (!score)
        return LSoundSource(1);
    int beats = 4;
    // Only the first bar is asked, so a later change of metre does not move the accents. A count
    // outside 1 to 63 leaves the 4 from above.
    if (score->barCount > 0 && score->bars[0]->timeSignature.beats > 0 && score->bars[0]->timeSignature.beats < 64)
        beats = int(score->bars[0]->timeSignature.beats);
    LMetronomeMultiTempoSource track(tempos, beats, rate, channels, length);
    track.SetAccentOnBeat(0, true);
    LSoundSource clicks = OpenMetronomeClicks(track, rate, channels, length);
    if (clicks.IsErrorSource() || !clicks->IsOK())
        return clicks;
    // The master level is worked into the source itself here, on top of the level of each sound:
    // -3 and -3 make a factor of about 0.5. A new level therefore needs a new source, which is why
    // MetronomeAdjustMasterVolume rebuilds.
    return Gained(clicks, MetronomeLevelGain(MetronomeSetting("MetronomeMasterVolume", -3)));
}

void MainDialog::BuildMetronomeTempoList()
{
    metronomeTempos.Clear();
    for (const LMidiTempoEvent* t = playSong.tempos.GetHead(); t; t = t->next) {
        // Zero would be a division by zero in the BPM below.
        if (t->tempo == 0)
            continue;
        // The division comes before the conversion, so with whole ticks the fraction is dropped:
        // tick 5000 gives position 2.0.
        const double position = double(t->tick / 2048);
        // A MIDI tempo is given in microseconds per quarter note, so 500000 becomes 120 BPM.
        LTempoChange* change = new (std::nothrow) LTempoChange(position, 60000000.0 / double(t->tempo));
        if (!change)
            return;
        // After the entries of equal position: the list stays in order.
        metronomeTempos.AddTail(change);
    }
}

// --- The clicks along with playback ---------------------------------------

void MainDialog::ChooseMetronomeOutput()
{
    // A name set on the window wins, and the device from the settings is then not read at all.
    if (szMetronomeOutputName[0]) {
        metronomeSound.GetLayer().SetOutputName(szMetronomeOutputName);
        return;
    }
    char name[260] = {};
    LUserSettingGetString("Player", "Device", "", name);
    if (!std::strcmp(name, "[Default Sound Out]"))
        std::snprintf(name, sizeof name, "%s", "Default Playback Device");
    LSoundPlayDevice device;
    // The default's name has to be exchanged before this lookup. An empty setting takes index 0
    // without a search.
    device.index = name[0] ? LSoundPlayDevice::GetListDeviceIndex(name) : 0;
    device.map[0] = 0;
    device.map[1] = 1;
    metronomeSound.SetDevice(device);
}

void MainDialog::ShowMetronomeStartError(const char* title)
{
    LAlert alert(pView,
                 "Playback is not working. Please check that you have selected the correct sound player device "
                 "using Audio Options",
                 title);
    alert.SetKind(kLAlertError);
    alert.Run();
}

void MainDialog::StopMetronomeSound()
{
    // Playing ends before the mixer is emptied, so its sources do not go while they are being
    // read. The id of -1 marks that no playback clicks are in the mixer.
    metronomeSound.StopPlaying();
    metronomeMixer.Clear();
    nMetronomeMixerId = -1;
}

void MainDialog::StartPlaybackMetronome()
{
    if (!pPlayingScoreWindow || player.GetState() != LMidiPlayer::kPlaying)
        return;
    // Step input and playback share one sound player, so clicks of either kind have to end before
    // the new ones start.
    StopMetronomeSound();
    ChooseMetronomeOutput();
    LSoundSource clicks = OpenMetronomePlaybackSource(44100, 2, INT64_MAX / 4, metronomeTempos);
    bool started = false;
    if (!clicks.IsErrorSource() && clicks->IsOK()) {
        // Through the mixer, so that a later exchange needs no restart.
        metronomeMixer.AddSource(clicks, kMainDialogMetronomeMixerId);
        metronomeMixer.AddChannelDesignation(kMainDialogMetronomeMixerId, 0, 0);
        metronomeMixer.AddChannelDesignation(kMainDialogMetronomeMixerId, 1, 1);
        LSoundSource mixed = metronomeMixer.OpenSource();
        // Milliseconds to frames at 44100 Hz: 1500 ms is frame 66150. The same frame goes to the
        // seek and to the player, so that the clicks join the song where it is now.
        const long long frame = player.GetPlayingPosition() * 44100 / 1000;
        if (!mixed.IsErrorSource() && mixed->IsOK()) {
            mixed->Seek(frame);
            metronomeSound.SetResumeFrame(frame);
            started = metronomeSound.Start(mixed);
        }
    }
    if (started) {
        // Set only after a successful start, because MetronomeAdjustMasterVolume takes this id as
        // the sign that the playback clicks are sounding.
        nMetronomeMixerId = kMainDialogMetronomeMixerId;
        return;
    }
    StopMetronomeSound();
    // The song plays on without the clicks.
    ShowMetronomeStartError("MIDI Error");
}

// --- The clicks of step input ----------------------------------------------

bool MainDialog::StartMetronomeSound()
{
    // The source is opened before the old sound is stopped, so a failure here leaves that sound
    // alone. It returns without an alert; only a failed start shows one.
    LSoundSource clicks = OpenMetronomeSource(44100, 2, INT64_MAX / 4);
    if (clicks.IsErrorSource() || !clicks->IsOK())
        return false;
    clicks->Seek(0);
    if (metronomeSound.IsPlaying())
        StopMetronomeSound();
    ChooseMetronomeOutput();
    // Held to the range of a signed char before the cast. These clicks skip the mixer and take
    // their master level from the layer, so it can change while they sound.
    const int level = std::max(-127, std::min(127, MetronomeSetting("MetronomeMasterVolume", -3)));
    metronomeSound.GetLayer().SetPlayVolumeStandard(LdB<signed char>(static_cast<signed char>(level)));
    metronomeSound.SetResumeFrame(0);
    if (metronomeSound.Start(clicks))
        return true;
    StopMetronomeSound();
    ShowMetronomeStartError("Metronome Error");
    return false;
}

void MainDialog::CmMetronomeMidiInput(bool on)
{
    if (on) {
        bMidiInputTempoLocked = false;
        bMidiInputMetronomeSounding = StartMetronomeSound();
    } else {
        if (metronomeSound.IsPlaying())
            StopMetronomeSound();
        bMidiInputMetronomeSounding = false;
    }
    if (pFocusedView)
        pFocusedView->MidiInputReset();
    midiRecorder.SetBPM(GetMidiRecorderTempo());
}

// Exchanges the clicks while they sound, without stopping the player. If nothing sounds, it is a
// plain start, and only when the metronome is enabled.
void MainDialog::RestartPlayback()
{
    if (!metronomeSound.IsPlaying()) {
        if (bMetronomeEnabled)
            StartPlaybackMetronome();
        return;
    }
    // The writer is held and the device's render step waits on the layer
    // from here to the end of the resync: nothing reads the mixer meanwhile.
    metronomeSound.LockByOwner();
    LSoundPlayerLLCA& layer = metronomeSound.GetLayer();
    layer.ResyncStart();
    layer.PlayRemainingBuffer(); // brings the heard position up to date
    // Only what the device may already hold stays in the ring; the new
    // clicks go on right after it.
    const long long kept = layer.GetBufferedFrames() - layer.GetLagToWriteCursor();
    // With 4000 frames buffered and a lag of 3000, 1000 are kept, so a heard position of 100000
    // resumes at 101000. A negative difference counts as 0.
    const long long resume = layer.GetPositionSample() + (kept > 0 ? kept : 0);
    if (bMetronomeEnabled) {
        LSoundSource clicks = OpenMetronomePlaybackSource(44100, 2, INT64_MAX / 4, metronomeTempos);
        // If the new clicks cannot be opened, the mixer keeps what it had and the resync still
        // runs to its end.
        if (!clicks.IsErrorSource() && clicks->IsOK()) {
            if (metronomeMixer.DoesSourceExist(kMainDialogMetronomeMixerId)) {
                metronomeMixer.UpdateSource(kMainDialogMetronomeMixerId, clicks);
            } else {
                clicks->Seek(resume);
                metronomeMixer.AddSource(clicks, kMainDialogMetronomeMixerId);
                metronomeMixer.AddChannelDesignation(kMainDialogMetronomeMixerId, 0, 0);
                metronomeMixer.AddChannelDesignation(kMainDialogMetronomeMixerId, 1, 1);
            }
            nMetronomeMixerId = kMainDialogMetronomeMixerId;
        }
    } else if (metronomeMixer.DoesSourceExist(kMainDialogMetronomeMixerId)) {
        // With the metronome off, only its source leaves the mixer; the player itself keeps
        // running.
        metronomeMixer.DeleteSource(kMainDialogMetronomeMixerId);
    }
    LSoundSource mixed = metronomeMixer.OpenSource();
    metronomeSound.SetResumeFrame(resume);
    metronomeSound.GetCrossFade().DoCrossFade(true);
    metronomeSound.SetSoundSource(mixed);
    layer.ResyncBuffer(true);
    // The layer is let go before the owner's lock, in reverse order of taking them. An early
    // return added between the two pairs would leave both held.
    layer.ResyncFinish();
    metronomeSound.UnlockByOwner();
}

// Off ends clicks of either kind. On acts only while a score plays, and it does not set
// bMetronomeEnabled: RestartPlayback reads that flag, so it must be right before this call.
void MainDialog::CmMetronomePlayback(bool on)
{
    const bool playing = pPlayingScoreWindow && player.GetState() == LMidiPlayer::kPlaying;
    if (!on) {
        if (metronomeSound.IsPlaying())
            StopMetronomeSound();
        // Whichever clicks they were, none sound now.
        bMidiInputMetronomeSounding = false;
        return;
    }
    if (!playing)
        return;
    if (metronomeSound.IsPlaying())
        RestartPlayback();
    else
        StartPlaybackMetronome();
}

// Runs from the 200 ms timer that a move of the level slider sets. How the new level is applied
// depends on which clicks are sounding.
void MainDialog::MetronomeAdjustMasterVolume()
{
    if (!metronomeSound.IsPlaying() || !bMetronomeEnabled)
        return;
    if (nMetronomeMixerId == kMainDialogMetronomeMixerId) {
        // The master level lives in the playback track's gain.
        RestartPlayback();
        return;
    }
    // The clicks of step input have their master level on the layer, so it is changed there
    // without a rebuild.
    const int level = std::max(-127, std::min(127, MetronomeSetting("MetronomeMasterVolume", -3)));
    metronomeSound.GetLayer().SetPlayVolumeStandard(LdB<signed char>(static_cast<signed char>(level)));
}
