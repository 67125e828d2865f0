// Playback in the main window: Play and Stop, the follow timer that lights
// the sounding notes and scrolls the view along, the tempo scale, the
// play options and the previews of placed notes.

#include <cstdio>
#include <cstring>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogMenuTables.h"
#include "app/mainwindow/MainDialog.h"
#include "app/transcriber/MVMusicTranscriberWindow.h"
#include "app/model/MVBar.h"
#include "app/model/MVNodeLink.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/menus/LCocoaMenu.h"

namespace {

// A lit or unlit note head is redrawn with its bar alone: a mark left
// unplaced would make the next scene update visit the whole score.
void DirtyNoteHead(MVPitch& pitch)
{
    MVCell* cell = pitch.note ? pitch.note->GetCell() : nullptr;
    if (!cell || !cell->bar) {
        pitch.links[MVPitch::kNoteHeadLink].Dirty();
        return;
    }
    MVNodeLink::PlacedScope placed;
    pitch.links[MVPitch::kNoteHeadLink].Dirty();
    cell->bar->MarkSceneChanged();
}

bool BarHasJumpMark(const MVBar& bar) { return bar.repeatMark != MVBarRepeatNone; }

bool BarEndsRepeat(const MVBar& bar)
{
    return bar.endBarLine == MVBarLineEndRepeat || bar.endBarLine == MVBarLineDoubleRepeat;
}

bool BarBeginsRepeat(const MVBar& bar)
{
    return bar.endBarLine == MVBarLineBeginRepeat || bar.endBarLine == MVBarLineDoubleRepeat ||
           bar.startBarLine == MVBarLineBeginRepeat || bar.startBarLine == MVBarLineDoubleRepeat;
}

// The note playback starts at: the pitch's note, or the first note after it
// that is not a grace note.
const MVNote* StartNoteOf(const MVPitch& pitch)
{
    const MVBaseNote* note = pitch.note;
    // A grace chain ends at the note it stands before.
    for (int guard = 0; note && note->GetNoteClassType() == MVNoteClassGraceNote && guard < 1000; ++guard)
        note = static_cast<const MVGraceNote*>(note)->host;
    if (note && note->GetNoteClassType() == MVNoteClassGraceNote)
        return nullptr;
    return note ? static_cast<const MVNote*>(note) : nullptr;
}

} // namespace

void MainDialog::CmPlay()
{
    MVScoreWindow* window = pFocusedScoreWindow;
    if (!window || !window->GetScore()) {
        ShowTipOpenScore("Play", 0);
        return;
    }
    // The flag follows the selection and the score as they are now.
    EnablePlaybackControls();
    if (pPlayingScoreWindow || player.GetState() == LMidiPlayer::kPlaying || !bPlayable)
        return;
    MVEditorView& view = window->GetView();
    MVScore& score = *window->GetScore();
    // One thing sounds at a time: a recording the transcriber plays stops.
    if (auto* transcriber = dynamic_cast<MVMusicTranscriberWindow*>(pTranscriberWindow))
        if (transcriber->IsOpen() && transcriber->GetPlayer().IsPlaying())
            transcriber->CmStop();
    CmCancelOp();

    playSong.Clear();
    playSong.Rewind();
    playRecords.Free();
    nPlayRecordCount = 0;
    nLastScrolledPlaybackPosition = -1;

    MVScoreToMidi convert(playSong, score, playRecords, false);
    // The voice being entered always sounds.
    const unsigned activeVoice = view.GetInputVoice() & 3;
    for (unsigned v = 0; v < 4; ++v)
        convert.voiceMuted[v] = v != activeVoice && view.bVoiceMuted[v] ? 1 : 0;
    MVPitch* selectedPitch = view.GetSelectedPitch();
    if (view.HasBarSelection() && !selectedPitch) {
        const uint32_t first = uint32_t(view.nBarSelectionStart);
        const uint32_t last = first + view.nBarSelectionCount - 1;
        convert.startBar = first < score.barCount ? score.bars[first] : nullptr;
        convert.endBar = last < score.barCount ? score.bars[last] : nullptr;
        convert.staveFilter = view.nBarSelectionStave;
    } else if (selectedPitch) {
        convert.SetStartNote(StartNoteOf(*selectedPitch));
    }
    convert.playRepeats = bPlayRepeats ? 1 : 0;
    convert.tempoScale = unsigned(view.nTempoControlValue);
    LProcessInterfaceVoid process;
    if (convert.Process(process) != 0) {
        ShowInfoBar("Unable to play the music. There are no audible notes on your score.", "", -1);
        return;
    }
    nPlayRecordCount = convert.RecordCount();
    if (player.GetState() != LMidiPlayer::kStopped)
        player.Stop();

    const uint64_t tracks = playSong.GetNumTracks();
    trackCursors.SetSize(tracks);
    for (uint64_t i = 0; i < trackCursors.GetCount(); ++i)
        trackCursors[i] = 0;
    score.bDeferDestruction = true;

    player.SetNotify(this);
    player.SetSong(playSong);
    if (!player.IsOutputOpen())
        player.Open(player.GetDeviceIndex());

    BuildMetronomeTempoList();
    pPlayingScoreWindow = window;
    hotPitches.SetCount(0);
    if (!player.Start()) {
        score.EndDeferredDestruction();
        pPlayingScoreWindow = nullptr;
        playRecords.Free();
        nPlayRecordCount = 0;
        metronomeTempos.Clear();
        LAlert alert(pView, "Unable to play midi", "MIDI Error");
        alert.SetKind(kLAlertError);
        alert.Run();
        return;
    }
    midiPlayer.pPlayer = &player;
    pPlayedScoreWindow = window;
    bPlaying = true;
    // The step-input clicks give way to the song; FinishPlay brings them
    // back.
    if (bMidiInputMetronomeSounding) {
        StopMetronomeSound();
        bMidiInputMetronomeSounding = false;
    }
    // Clicks that cannot start are reported; the song plays on without them.
    if (bMetronomeEnabled)
        StartPlaybackMetronome();
    // Play greys and Stop lights, in the menu and on the playback strip.
    EnablePlaybackControls();
    // A score with repeats played without them: a few reminders, then none.
    if (!bPlayRepeats && convert.HasRepetition()) {
        const int count = LUserSettingGet<int>("Settings", "RepetitionNotifyCount", 5);
        if (count > 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", count - 1);
            LUserSettingSetString("Settings", "RepetitionNotifyCount", text);
            ++nRepeatsTipShown;
            BubbleTipShow(GetBubbleTip(), kMainDialogRepeatsId, "Enable this button to hear repetition playback.",
                          0, nullptr);
            TimerSet(3, 4000);
        }
    }
    bSceneDirty = true;
    TimerSet(kMainDialogFollowTimer, kMainDialogFollowMs);
}

void MainDialog::CmStop()
{
    if (!pPlayingScoreWindow)
        return;
    // The clicks first: finishing the play may bring the step-input
    // clicks back. Stop reports mpntfStop(false) at once, which finishes
    // the play.
    StopMetronomeSound();
    player.Stop();
    bSceneDirty = false;
}

void MainDialog::CmPlayStop()
{
    if (pPlayingScoreWindow && player.GetState() != LMidiPlayer::kStopped)
        CmStop();
    else
        CmPlay();
}

void MainDialog::CmPlayRepetition()
{
    bPlayRepeats = !bPlayRepeats;
    LUserSettingSetString("Settings", "PlayRepetition", bPlayRepeats ? "1" : "0");
    CheckMenuItem(1104, bPlayRepeats);
}

void MainDialog::CmPlayPitchOption()
{
    bPlayNoteAtPlacement = !bPlayNoteAtPlacement;
    LUserSettingSetString("Settings", "PlayPitch", bPlayNoteAtPlacement ? "1" : "0");
    CheckMenuItem(1108, bPlayNoteAtPlacement);
}

bool MainDialog::TempoScaleCommand(int id)
{
    if (id < 1261 || id > 1272)
        return false;
    const int scale = arTempoScale[id - 1261];
    // The view keeps it: the control updates after every command read it
    // back from there.
    if (pFocusedScoreWindow)
        pFocusedScoreWindow->view.nTempoControlValue = scale;
    char text[32];
    std::snprintf(text, sizeof text, "%u%%", unsigned(scale));
    std::snprintf(szTempoScaleText, sizeof szTempoScaleText, "%s", text);
    SetButtonText(kMainDialogTempoScaleId, text);
    return true;
}

void MainDialog::mpntfStop(bool finished)
{
    (void)finished;
    // The end of an earlier play, queued before the follow timer finished
    // it, must not end the one that plays now.
    if (player.GetState() == LMidiPlayer::kPlaying)
        return;
    TimerReset(kMainDialogFollowTimer);
    if (metronomeSound.IsPlaying())
        StopMetronomeSound();
    ClearHotPitchs();
    FinishPlay();
    EnablePlaybackControls();
}

void MainDialog::mpntfTime(LSoundTime time, long value)
{
    (void)value;
    UpdateTimeDisplay(time);
}

void MainDialog::mpntfEvent(long record)
{
    if (!pPlayingScoreWindow)
        return;
    if (HighlightNote(int(record)) && !bSceneDirty) {
        bSceneDirty = true;
        TimerSet(kMainDialogFollowTimer, kMainDialogFollowMs);
    }
}

void MainDialog::FinishPlay()
{
    if (pPlayingScoreWindow) {
        playRecords.Free();
        nPlayRecordCount = 0;
        if (bSceneDirty) {
            pPlayingScoreWindow->GetView().UpdateScene();
            bSceneDirty = false;
        }
        if (MVScore* score = pPlayingScoreWindow->GetScore())
            score->EndDeferredDestruction();
        pPlayingScoreWindow = nullptr;
        pPlayedScoreWindow = nullptr;
        nPlaybackMetronomePosition = -1;
        // The clicks end with the song, however it ended.
        if (nMetronomeMixerId == kMainDialogMetronomeMixerId || metronomeSound.IsPlaying())
            StopMetronomeSound();
        metronomeTempos.Clear();
        bPlaying = false;
        midiPlayer.pPlayer = nullptr;
        if (bMidiInputEnabled && bMidiInputMetronome)
            CmMetronomeMidiInput(true);
    }
    ResetSoundTime();
}

void MainDialog::FollowPlayback()
{
    if (!pPlayingScoreWindow)
        return;
    MVEditorView& view = pPlayingScoreWindow->GetView();
    const int state = player.GetState();
    if (state == LMidiPlayer::kStopped) {
        ClearHotPitchs();
        FinishPlay();
        EnablePlaybackControls();
        return;
    }
    if (state == LMidiPlayer::kPlaying) {
        view.UpdateScene();
        bSceneDirty = false;
    }
    TimerSet(kMainDialogFollowTimer, kMainDialogFollowMs);
    bSceneDirty = true;
    // What sounds now, not what the player has read ahead.
    const int64_t position = player.GetPlayingPosition();
    bool lit = false;
    const uint64_t tracks = playSong.GetNumTracks();
    if (trackCursors.GetCount() < tracks)
        return;
    // Last track first, so the first track's notes scroll the view last;
    // cursor i belongs to the i-th track read.
    for (uint64_t i = 0; i < tracks; ++i) {
        const LMidiTrack* track = playSong.GetTrack(int(tracks - 1 - i));
        if (!track)
            continue;
        uint32_t& cursor = trackCursors[i];
        while (cursor < track->GetCount()) {
            const LMidiEvent event = track->GetEvent(cursor);
            if (playSong.TicksToMilliSeconds(event.tick) >= position)
                break;
            if (event.userValue != kMidiUserValueNone && event.userValue > 0 && event.userValue <= INT32_MAX)
                lit = HighlightNote(int(event.userValue)) || lit;
            ++cursor;
        }
    }
    if (lit)
        view.UpdateScene();
}

bool MainDialog::HighlightNote(int record)
{
    // Records a pitch deleted while playing, or a number past the records,
    // are skipped: the player's events may outlive either.
    if (record < 1 || !pPlayingScoreWindow || uint32_t(record) > nPlayRecordCount || !playRecords.Get())
        return false;
    MVMidiEventData& data = playRecords[uint64_t(record - 1)];
    if (data.pitches.GetCount() == 0 || !data.pitches[0] || data.pitches[0]->bDestroyed)
        return false;
    if (data.kind == MVMidiEventNoteOn) {
        uint32_t lowest = kMVIndexNone;
        for (uint64_t i = 0; i < data.pitches.GetCount(); ++i) {
            MVPitch* pitch = data.pitches[i];
            if (!pitch || pitch->bDestroyed || !pitch->note)
                return false;
            const MVCell* cell = pitch->note->GetCell();
            if (!cell || !cell->bar)
                return false;
            pitch->bHot = true;
            DirtyNoteHead(*pitch);
            hotPitches.Add(pitch);
            if (cell->bar->index < lowest)
                lowest = cell->bar->index;
        }
        ScrollPlaybackView(lowest);
        return true;
    }
    if (data.kind == MVMidiEventNoteOff) {
        for (uint64_t i = 0; i < data.pitches.GetCount(); ++i) {
            MVPitch* pitch = data.pitches[i];
            if (!pitch)
                return false;
            pitch->bHot = false;
            DirtyNoteHead(*pitch);
            // The newest entry of the pitch goes: the list grows at its end.
            for (uint64_t k = hotPitches.GetCount(); k-- > 0;)
                if (hotPitches[k] == pitch) {
                    for (uint64_t j = k + 1; j < hotPitches.GetCount(); ++j)
                        hotPitches[j - 1] = hotPitches[j];
                    hotPitches.SetCount(hotPitches.GetCount() - 1);
                    break;
                }
        }
        return true;
    }
    return false;
}

void MainDialog::ScrollPlaybackView(uint32_t barIndex)
{
    MVScoreWindow* window = pPlayingScoreWindow ? pPlayingScoreWindow : pFocusedScoreWindow;
    if (!window || !window->GetScore())
        return;
    MVScore& score = *window->GetScore();
    if (barIndex >= score.barCount)
        return;
    MVBar& bar = *score.bars[barIndex];
    const int last = nLastScrolledPlaybackPosition;
    if (last >= 0 && uint32_t(last) < score.barCount && uint32_t(last) >= barIndex) {
        // Back or in place: only a repeat or a jump moves the view, so that
        // tracks arriving slightly out of order do not shake it.
        const MVBar& previous = *score.bars[uint32_t(last)];
        const bool beginsSystem = bar.system && bar.system->firstBar == barIndex;
        bool follow;
        if (!beginsSystem && barIndex > 0 && BarBeginsRepeat(*score.bars[barIndex - 1]))
            follow = true;
        else
            follow = BarEndsRepeat(previous) || BarHasJumpMark(previous) || BarHasJumpMark(bar);
        if (!follow)
            return;
    }
    nLastScrolledPlaybackPosition = int(barIndex);
    window->GetView().ScrollShowBar(bar);
}

void MainDialog::ClearHotPitchs()
{
    if (!pPlayingScoreWindow)
        return;
    for (uint64_t i = 0; i < hotPitches.GetCount(); ++i) {
        MVPitch* pitch = hotPitches[i];
        if (pitch && !pitch->bDestroyed) {
            pitch->bHot = false;
            DirtyNoteHead(*pitch);
        }
    }
    hotPitches.SetCount(0);
    pPlayingScoreWindow->GetView().UpdateScene();
    bSceneDirty = false;
}

void MainDialog::UpdateTimeDisplay(const LSoundTime& time)
{
    if (!pPlayingScoreWindow)
        return;
    char text[64] = {};
    time._GetText(text);
    std::snprintf(szTimeDisplayText, sizeof szTimeDisplayText, "%s", text);
    timeDisplay.SetTime(text);
}

void MainDialog::ResetSoundTime()
{
    char text[64] = {};
    LSoundTime()._GetText(text);
    std::snprintf(szTimeDisplayText, sizeof szTimeDisplayText, "%s", text);
    timeDisplay.SetTime(text);
}

// Stops what plays, then sounds the object's note-ons; the preview timer
// silences them.
template <class T>
void MainDialog::PlayPreview(const T& object)
{
    CmStop();
    if (player.GetState() != LMidiPlayer::kStopped)
        player.Stop();
    PlayPitchStop();
    MVScoreWindow* window = pFocusedScoreWindow;
    if (!window || !window->GetScore() || !player.PutPrepare())
        return;
    TimerSet(kMainDialogPreviewTimer, kMainDialogPreviewMs);
    LMidiSong song;
    LArray<MVMidiEventData> records;
    MVScoreToMidi convert(song, *window->GetScore(), records, false);
    LMidiTrack track;
    if (convert.MakeEventsNoteOn(track, object))
        for (uint64_t i = 0; i < track.GetCount(); ++i)
            player.Put(track.GetEvent(i));
    player.PutUnprepare();
}

void MainDialog::PlayPitch(const MVPitch& pitch)
{
    PlayPreview(pitch);
}

void MainDialog::PlayChord(const MVChord& chord)
{
    PlayPreview(chord);
}

void MainDialog::PlayNote(const MVBaseNote& note)
{
    PlayPreview(note);
}

void MainDialog::PlayPitchStop()
{
    // Nothing sounds on an output that is not open: opening it (and
    // loading a SoundFont) only to silence it would be waste.
    if (!player.IsOutputOpen())
        return;
    // Every channel: a drum preview sounds on channel 9, not 0.
    if (!player.PutPrepare())
        return;
    for (uint8_t channel = 0; channel < 16; ++channel)
        player.Put(LMidiEvent(0, uint8_t(0xB0 | channel), 123, 0));
    player.PutUnprepare();
}

void MainDialog::EnablePlaybackControls()
{
    MVScoreWindow* window = pFocusedScoreWindow;
    MVScore* score = window ? window->GetScore() : nullptr;
    ShowControl(kMainDialogPlaybackPullTabId, score != nullptr);
    bPlayable = false;
    if (!score) {
        EnableMenuItem(kMainDialogPlayId, false);
        EnableMenuItem(kMainDialogStopId, false);
        return;
    }
    const bool playing = pPlayingScoreWindow && player.GetState() == LMidiPlayer::kPlaying;
    if (!playing && score->barCount > 0 && score->staveCount > 0) {
        const MVEditorView& view = window->GetView();
        uint32_t first = 0, last = score->barCount - 1;
        if (view.HasBarSelection() && view.nBarSelectionStart >= 0) {
            first = uint32_t(view.nBarSelectionStart);
            last = first + view.nBarSelectionCount - 1;
            if (last >= score->barCount)
                last = score->barCount - 1;
        }
        uint32_t firstStave = 0, staves = score->staveCount;
        if (view.HasBarSelection() && view.nBarSelectionStave >= 0 && uint32_t(view.nBarSelectionStave) < staves) {
            firstStave = uint32_t(view.nBarSelectionStave);
            staves = 1;
        }
        bPlayable = first <= last &&
                    !MVCheckStaveEmptyStatus(*score, first, last, nullptr, firstStave, staves, true, true);
    }
    EnableMenuItem(kMainDialogPlayId, bPlayable);
    EnableMenuItem(1007, bPlayable);
    EnableMenuItem(1105, bPlayable);
    EnableMenuItem(kMainDialogStopId, playing);
    CheckMenuItem(1104, bPlayRepeats);
    CheckMenuItem(1108, bPlayNoteAtPlacement);
    for (int id : {1200, 1104, 1108, 1202})
        ControlEnableToolBarItem(id, !playing);
    ControlEnableToolBarItem(kMainDialogTempoScaleId, bPlayable);
    ControlEnableToolBarItem(kMainDialogPlayId, bPlayable);
    ControlEnableToolBarItem(kMainDialogStopId, playing);
    ControlEnableToolBarItem(2046, true);
    ControlEnableToolBarItem(2045, true);
    SetButtonImage(kMainDialogPlayId, bPlayable ? 669 : 675);
    SetButtonImage(kMainDialogStopId, playing ? 670 : 676);
    ControlCheckToolBarItem(1104, bPlayRepeats);
    ControlCheckToolBarItem(1108, bPlayNoteAtPlacement);
    ControlCheckToolBarItem(2045, bMetronomeEnabled);
    CheckMenuItem(2045, bMetronomeEnabled);
    // The playback strip's own buttons under the same ids: a check button
    // flips itself when clicked, so its state is set from the flags here.
    for (int id : {kMainDialogInstrumentId, kMainDialogRepeatsId, kMainDialogPlayOnClickId, kMainDialogTempoId})
        EnableControl(id, !playing);
    EnableControl(kMainDialogTempoScaleId, bPlayable);
    EnableControl(kMainDialogPlayId, bPlayable);
    EnableControl(kMainDialogStopId, playing);
    EnableControl(kMainDialogMetronomeVolumeId, true);
    EnableControl(kMainDialogMetronomeId, true);
    SetCheck(kMainDialogRepeatsId, bPlayRepeats);
    SetCheck(kMainDialogPlayOnClickId, bPlayNoteAtPlacement);
    SetCheck(kMainDialogMetronomeId, bMetronomeEnabled);
}

void MainDialog::CmPlayMenu()
{
    if (!pFocusedScoreWindow || !pFocusedScoreWindow->GetScore())
        return;
    LCocoaMenu menu;
    menu.Create(this, "");
    menu.AppendMenuItem(3001, "Set Instrument...");
    menu.AppendMenuItem(1104, "Play Repeats");
    menu.AppendMenuItem(1108, "Play Note at Placement");
    menu.CheckMenuItem(1104, bPlayRepeats);
    menu.CheckMenuItem(1108, bPlayNoteAtPlacement);
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmPlaybackTempoScaleMenu()
{
    if (!pFocusedScoreWindow || !pFocusedScoreWindow->GetScore())
        return;
    LCocoaMenu menu;
    menu.Create(this, "");
    for (int i = 0; i < 12; ++i) {
        char caption[16];
        std::snprintf(caption, sizeof caption, "%d%%", arTempoScale[i]);
        menu.AppendMenuItem(1261 + i, caption);
    }
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmMidiPerformanceModeToggleMenu(const LPoint* point)
{
    if (!pFocusedScoreWindow || !pFocusedScoreWindow->GetScore()) {
        ShowTipOpenScore("MIDI", 0);
        return;
    }
    LCocoaMenu menu;
    menu.Create(this, "");
    menu.AppendMenuItem(2044, "MIDI Input Settings...");
    menu.AppendMenuItem(2048, "Metronome Settings...");
    menu.AppendMenuItem(2049, "Adjust Metronome Volume");
    menu.AppendMenuSeparator();
    menu.AppendMenuItem(2045, "Enable Metronome");
    menu.CheckMenuItem(2045, bMetronomeEnabled);
    ShowPopupMenu(menu, point);
}

void MainDialog::CmMuteVoice(int voice)
{
    if (voice < 0 || voice > 3 || !pFocusedScoreWindow)
        return;
    CmStop();
    MVEditorView& view = pFocusedScoreWindow->GetView();
    view.bVoiceMuted[voice] = !view.bVoiceMuted[voice];
    CheckMenuItem(1126 + voice, view.bVoiceMuted[voice]);
}
