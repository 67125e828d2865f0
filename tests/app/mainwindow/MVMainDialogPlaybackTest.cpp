// Play and Stop in the main window on the fake MIDI output and a manual
// clock that the player advances itself: what sounds and what lights up
// for a bar range, a selected pitch and a silent score, the tempo scale,
// the view following repeats, the repeats tip, previews and their
// silencing, closing the playing tab, the records the highlight must not
// trust, and the follow timer stepped by hand on a paused player.

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNodeLink.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/menus/LCocoaMenu.h"
#include "tests/support/MVContextMenuRecorder.h"
#include "platform/controls/PButton.h"
#include "platform/core/PClock.h"
#include "platform/core/PMainQueue.h"
#include "platform/sound/PMidiOutput.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// (bar, stave) of every lit pitch, taken at each event the player reports.
using Lit = std::set<std::pair<unsigned, unsigned>>;

class PlaybackMainDialog : public MainDialog {
public:
    void mpntfEvent(long record) override
    {
        MainDialog::mpntfEvent(record);
        Lit now;
        for (uint64_t i = 0; i < hotPitches.GetCount(); ++i) {
            const MVCell* cell = hotPitches[i]->note->GetCell();
            now.insert({cell->bar->index, StaveIndex(cell->stave)});
        }
        lit.push_back(now);
    }
    void ShowInfoBar(const char* text, const char* button, int command) override
    {
        MainDialog::ShowInfoBar(text, button, command);
        infoBar = text;
    }
    unsigned StaveIndex(const MVStave* stave) const
    {
        const MVScore* score = pFocusedScoreWindow->GetScore();
        for (uint64_t i = 0; i < score->staveCount; ++i)
            if (score->staves[i] == stave)
                return unsigned(i);
        return ~0u;
    }
    void ShowPopupMenu(LCocoaMenu& menu, const LPoint* point) override
    {
        (void)point;
        shownMenu = mvtest::DumpMenu(*menu.GetNativeMenu(), true);
    }
    std::vector<Lit> lit;
    std::string infoBar;
    std::string shownMenu;
};

std::vector<std::string>& PlaybackAlerts()
{
    static std::vector<std::string> shown;
    return shown;
}

int RecordPlaybackAlert(const LAlert& alert)
{
    PlaybackAlerts().push_back(std::string(alert.GetCaption()) + ": " + alert.GetText());
    return 1;
}

class MVMainDialogPlaybackTest : public mvtest::HeadlessMainDialog<PlaybackMainDialog> {
protected:
    MVMainDialogPlaybackTest() : HeadlessMainDialog("MVMainDialogPlaybackTest.") {}
    void SetUp() override
    {
        HeadlessMainDialog::SetUp();
        // The player's own clock: it moves it to each due time, and the
        // loop's timers stay where the test puts them.
        m_playClock.SetMonotonicTime(1000, 0);
        m_install = new PClockInstallation(m_playClock);
        output = new PMidiFakeOutput;
        main->player.SetOutput(output);
    }
    void TearDown() override
    {
        main->CmStop();
        HeadlessMainDialog::TearDown();
        delete m_install;
    }
    MVScore& Open(const mvtest::ScoreBuilder& builder)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), "A");
        main->SetFocusedScore(w);
        delete w->view.pScore;
        w->view.pScore = builder.Build().release();
        w->view.UpdateScene();
        return *w->view.pScore;
    }
    // Two staves, four bars, a quarter at each beat of every bar.
    static mvtest::ScoreBuilder FourBars()
    {
        mvtest::ScoreBuilder b;
        b.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(4);
        for (unsigned bar = 0; bar < 4; ++bar)
            for (unsigned stave = 0; stave < 2; ++stave)
                for (unsigned beat = 0; beat < 4; ++beat)
                    b.Note(bar, stave, 0, beat * 0.25f, MVNoteTypeQuarter, {30 + bar});
        return b;
    }
    void PlayToEnd()
    {
        // The thread reports its end just after it stops.
        for (int i = 0; i < 3000 && (main->player.GetState() != 0 || main->pPlayingScoreWindow); ++i) {
            usleep(10000);
            Deliver();
        }
        ASSERT_EQ(main->player.GetState(), 0);
        ASSERT_EQ(main->pPlayingScoreWindow, nullptr);
    }
    // The player's notifications, then what the loop has.
    void Deliver()
    {
        PMainQueue::GetMain().Drain();
        Drain();
    }
    std::vector<PMidiFakeOutput::Sent> NoteOns() const
    {
        std::vector<PMidiFakeOutput::Sent> out;
        for (const auto& s : output->GetSent())
            if ((s.bytes[0] & 0xF0) == 0x90 && s.bytes[2] > 0)
                out.push_back(s);
        return out;
    }
    PManualClock m_playClock;
    PClockInstallation* m_install = nullptr;
    PMidiFakeOutput* output = nullptr; // owned by the player
};

TEST_F(MVMainDialogPlaybackTest, ABarRangeSoundsAndLightsOnlyItsBarsOnTheSelectedStave)
{
    MVScore& score = Open(FourBars());
    MVEditorView& view = main->GetFocusedScoreWindow()->view;
    view.nBarSelectionStave = 1;
    view.nBarSelectionStart = 1;
    view.nBarSelectionCount = 2;
    main->CmPlay();
    EXPECT_TRUE(score.bDeferDestruction);
    PlayToEnd();

    EXPECT_EQ(NoteOns().size(), 8u);
    ASSERT_FALSE(main->lit.empty());
    std::set<std::pair<unsigned, unsigned>> seen;
    for (const Lit& l : main->lit)
        for (const auto& p : l)
            seen.insert(p);
    EXPECT_EQ(seen, (Lit{{1, 1}, {2, 1}}));
    // Finished: nothing lit, the deferred pitches freed, idle again.
    EXPECT_EQ(main->hotPitches.GetCount(), 0u);
    EXPECT_FALSE(score.bDeferDestruction);
    EXPECT_EQ(main->pPlayingScoreWindow, nullptr);
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (MVBaseNote* n = score.bars[b]->cells[0]->voices[0].notes.GetHead(); n; n = n->next)
            EXPECT_FALSE(n->pitches[0]->bHot);
}

TEST_F(MVMainDialogPlaybackTest, ASelectedPitchStartsAtItsNoteAndAGraceNoteAtTheNoteItPrecedes)
{
    mvtest::ScoreBuilder b = FourBars();
    MVScore& score = Open(b);
    MVBaseNote* target = score.bars[2]->cells[0]->voices[0].notes.GetHead()->next; // beat 2 of bar 2
    MVGraceNote* grace = mvtest::AddGraceNote(score, static_cast<MVNote*>(target), {40});
    ASSERT_NE(grace, nullptr);
    score.CommitChange();
    main->GetFocusedScoreWindow()->view.UpdateScene();
    MVEditorView& view = main->GetFocusedScoreWindow()->view;
    for (MVPitch* selected : {target->pitches[0], grace->pitches[0]}) {
        main->lit.clear();
        output->ClearSent();
        view.Deselect(false);
        view.Select(&selected->links[MVPitch::kNoteHeadLink]);
        ASSERT_EQ(view.GetSelectedPitch(), selected);
        main->CmPlay();
        PlayToEnd();
        ASSERT_FALSE(main->lit.empty());
        // The first thing lit is the note's bar on both staves; nothing earlier.
        EXPECT_EQ(*main->lit.front().begin(), (std::pair<unsigned, unsigned>{2, 0}));
        for (const Lit& l : main->lit)
            for (const auto& p : l)
                EXPECT_GE(p.first, 2u);
        // Bar 2 from its second beat, bar 3 whole, on both staves, and the
        // grace note that belongs to the start note.
        EXPECT_EQ(NoteOns().size(), 15u);
    }
}

// The strip's check buttons show the flags from the start, stay with them
// through a click, and the strip follows playing.
TEST_F(MVMainDialogPlaybackTest, TheStripButtonsShowTheFlagsAndFollowPlaying)
{
    Open(FourBars());
    main->EnableControls();
    const auto checks = [&] {
        EXPECT_EQ(main->GetCheck(kMainDialogRepeatsId), main->bPlayRepeats);
        EXPECT_EQ(main->GetCheck(kMainDialogPlayOnClickId), main->bPlayNoteAtPlacement);
        EXPECT_EQ(main->GetCheck(kMainDialogMetronomeId), main->bMetronomeEnabled);
    };
    ASSERT_TRUE(main->bPlayRepeats);
    ASSERT_TRUE(main->bPlayNoteAtPlacement);
    checks();
    auto* repeats = dynamic_cast<PButton*>(main->GetControlHandle(kMainDialogRepeatsId));
    ASSERT_NE(repeats, nullptr);
    repeats->PerformClick();
    Deliver();
    main->EnableControls();
    EXPECT_FALSE(main->bPlayRepeats);
    checks();
    repeats->PerformClick();
    Deliver();
    main->EnableControls();
    EXPECT_TRUE(main->bPlayRepeats);
    checks();

    EXPECT_TRUE(main->IsControlEnabled(kMainDialogPlayId));
    EXPECT_FALSE(main->IsControlEnabled(kMainDialogStopId));
    // On the real clock, so that the song is still playing when looked at.
    delete m_install;
    m_install = nullptr;
    main->CmPlay();
    ASSERT_EQ(main->player.GetState(), LMidiPlayer::kPlaying);
    main->EnableControls();
    EXPECT_FALSE(main->IsControlEnabled(kMainDialogPlayId));
    EXPECT_TRUE(main->IsControlEnabled(kMainDialogStopId));
    EXPECT_FALSE(main->IsControlEnabled(kMainDialogRepeatsId));
    EXPECT_TRUE(main->IsControlEnabled(kMainDialogMetronomeId));
    main->CmStop();
    Deliver();
    main->EnableControls();
    EXPECT_TRUE(main->IsControlEnabled(kMainDialogPlayId));
    EXPECT_FALSE(main->IsControlEnabled(kMainDialogStopId));
    EXPECT_TRUE(main->IsControlEnabled(kMainDialogRepeatsId));
    checks();
}

TEST_F(MVMainDialogPlaybackTest, StavesAllSilentShowTheInfoBarAndStartNothing)
{
    MVScore& score = Open(FourBars());
    for (uint64_t i = 0; i < score.staveCount; ++i)
        score.staves[i]->bPlayback = false;
    main->CmPlay();
    EXPECT_EQ(main->infoBar, "Unable to play the music. There are no audible notes on your score.");
    EXPECT_EQ(main->player.GetState(), 0);
    EXPECT_EQ(main->pPlayingScoreWindow, nullptr);
    EXPECT_FALSE(score.bDeferDestruction);
    EXPECT_TRUE(output->GetSent().empty());
}

TEST_F(MVMainDialogPlaybackTest, HalfTempoDoublesThePlayingTimeAndTheButtonReadsIt)
{
    Open(FourBars());
    auto span = [&] {
        output->ClearSent();
        main->CmPlay();
        PlayToEnd();
        const auto ons = NoteOns();
        return ons.empty() ? int64_t(0) : ons.back().due - ons.front().due;
    };
    const int64_t full = span();
    ASSERT_GT(full, 0);
    EXPECT_TRUE(main->TempoScaleCommand(1261 + 4));
    // The controls are brought up to date after every command: the button
    // must still read the new scale afterwards.
    main->EnableControls();
    EXPECT_STREQ(main->szTempoScaleText, "50%");
    char shown[64];
    EXPECT_STREQ(main->GetButtonText(kMainDialogTempoScaleId, shown), "50%");
    EXPECT_EQ(main->GetFocusedScoreWindow()->view.nTempoControlValue, 50);
    const int64_t half = span();
    main->EnableControls();
    EXPECT_STREQ(main->GetButtonText(kMainDialogTempoScaleId, shown), "50%");
    EXPECT_NEAR(double(half), 2.0 * double(full), 2000.0);
    EXPECT_FALSE(main->TempoScaleCommand(1273));
}

TEST_F(MVMainDialogPlaybackTest, TheViewFollowsARepeatBackButNotTracksOutOfOrder)
{
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard()}).Bars(6).Systems(2);
    MVScore& score = Open(b);
    score.bars[3]->endBarLine = MVBarLineEndRepeat;
    main->pPlayingScoreWindow = main->GetFocusedScoreWindow();
    main->nLastScrolledPlaybackPosition = -1;
    const struct {
        uint32_t bar;
        int followed;
    } steps[] = {
        {0, 0}, {1, 1}, {2, 2},
        {1, 2}, // another track a little behind: stays
        {3, 3},
        {2, 2}, // back to the start of the repeat's system after its end: follows
        {3, 3}, {5, 5},
        {4, 5}, // behind again
        {9, 5}, // past the score
    };
    for (const auto& s : steps) {
        main->ScrollPlaybackView(s.bar);
        EXPECT_EQ(main->nLastScrolledPlaybackPosition, s.followed) << s.bar;
    }
    main->pPlayingScoreWindow = nullptr;
}

TEST_F(MVMainDialogPlaybackTest, APreviewSoundsAtOnceAndIsSilencedOnEveryChannel)
{
    MVScore& score = Open(FourBars());
    MVPitch* first = score.bars[0]->cells[0]->voices[0].notes.GetHead()->pitches[0];
    MVPitch* second = score.bars[1]->cells[0]->voices[0].notes.GetHead()->pitches[0];
    main->PlayObject(*first);
    EXPECT_EQ(NoteOns().size(), 1u);
    EXPECT_TRUE(main->HasTimer(MainDialog::kMainDialogPreviewTimer));
    auto allNotesOff = [&] {
        std::set<int> channels;
        for (const auto& s : output->GetSent())
            if ((s.bytes[0] & 0xF0) == 0xB0 && s.bytes[1] == 123)
                channels.insert(s.bytes[0] & 0x0F);
        return channels.size();
    };
    // The next placement silences the first, then sounds.
    output->ClearSent();
    main->PlayObject(*second);
    EXPECT_EQ(allNotesOff(), 16u);
    EXPECT_EQ(NoteOns().size(), 1u);
    // 500 ms later the timer silences it.
    output->ClearSent();
    m_clock.Advance(500'000);
    for (int i = 0; i < 5; ++i)
        Drain();
    EXPECT_EQ(allNotesOff(), 16u);
    EXPECT_TRUE(NoteOns().empty());
    // Off: nothing sounds.
    output->ClearSent();
    main->CmPlayPitchOption();
    main->PlayObject(*first);
    EXPECT_TRUE(output->GetSent().empty());
    char value[16];
    LUserSettingGetString("Settings", "PlayPitch", "", value);
    EXPECT_STREQ(value, "0");
}

TEST_F(MVMainDialogPlaybackTest, TheRepeatsTipComesFiveTimesWhileRepeatsAreOff)
{
    mvtest::ScoreBuilder b = FourBars();
    MVScore& score = Open(b);
    score.bars[1]->endBarLine = MVBarLineEndRepeat;
    if (main->bPlayRepeats)
        main->CmPlayRepetition();
    for (int i = 0; i < 7; ++i) {
        main->CmPlay();
        PlayToEnd();
    }
    EXPECT_EQ(main->nRepeatsTipShown, 5);
    EXPECT_EQ(LUserSettingGet<int>("Settings", "RepetitionNotifyCount", -1), 0);
    // With repeats on, no tip and the repeat sounds: two bars more.
    main->CmPlayRepetition();
    output->ClearSent();
    main->CmPlay();
    PlayToEnd();
    EXPECT_EQ(main->nRepeatsTipShown, 5);
    EXPECT_EQ(NoteOns().size(), 6u * 2 * 4);
}

TEST_F(MVMainDialogPlaybackTest, TheHighlightSkipsRecordsItCannotTrust)
{
    MVScore& score = Open(FourBars());
    main->pPlayingScoreWindow = main->GetFocusedScoreWindow();
    MVPitch* pitch = score.bars[0]->cells[0]->voices[0].notes.GetHead()->pitches[0];
    main->playRecords.SetArrayCapacity(2);
    main->nPlayRecordCount = 2;
    main->playRecords[0].kind = MVMidiEventNoteOn;
    main->playRecords[0].pitches.Add(pitch);
    main->playRecords[1].kind = MVMidiEventNoteOn;
    main->playRecords[1].pitches.Add(pitch);
    for (int bad : {0, -1, 3, 1000000})
        EXPECT_FALSE(main->HighlightNote(bad)) << bad;
    EXPECT_TRUE(main->HighlightNote(1));
    EXPECT_TRUE(pitch->bHot);
    main->ClearHotPitchs();
    EXPECT_FALSE(pitch->bHot);
    // Deleted while playing: kept alive by the deferral, never lit.
    pitch->bDestroyed = true;
    EXPECT_FALSE(main->HighlightNote(2));
    EXPECT_FALSE(pitch->bHot);
    pitch->bDestroyed = false;
    main->playRecords.Free();
    main->nPlayRecordCount = 0;
    main->pPlayingScoreWindow = nullptr;
}

TEST_F(MVMainDialogPlaybackTest, StopAndClosingThePlayingTabEndThePlayAndPlayRepeatsIsRemembered)
{
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard()}).Bars(200);
    for (unsigned bar = 0; bar < 200; ++bar)
        b.Note(bar, 0, 0, 0, MVNoteTypeWhole, {30});
    MVScore& score = Open(b);
    // A player that cannot run ahead: the real clock, stopped at once.
    delete m_install;
    m_install = nullptr;
    main->CmPlay();
    ASSERT_NE(main->pPlayingScoreWindow, nullptr);
    EXPECT_EQ(main->midiPlayer.GetState(), 3);
    // A stale end of an earlier play leaves this one playing.
    main->mpntfStop(true);
    EXPECT_NE(main->pPlayingScoreWindow, nullptr);
    main->CmStop();
    Deliver();
    EXPECT_EQ(main->pPlayingScoreWindow, nullptr);
    EXPECT_EQ(main->hotPitches.GetCount(), 0u);
    EXPECT_FALSE(score.bDeferDestruction);
    EXPECT_EQ(main->midiPlayer.GetState(), 0);

    // Closing the playing tab stops first: nothing is left pointing at it,
    // and every channel was silenced.
    main->CmPlay();
    ASSERT_NE(main->pPlayingScoreWindow, nullptr);
    output->ClearSent();
    main->CloseScoreWindow(main->GetFocusedScoreWindow());
    Deliver();
    EXPECT_EQ(main->pPlayingScoreWindow, nullptr);
    EXPECT_EQ(main->pPlayedScoreWindow, nullptr);
    EXPECT_EQ(main->player.GetState(), 0);
    std::set<int> silenced;
    for (const auto& s : output->GetSent())
        if ((s.bytes[0] & 0xF0) == 0xB0 && s.bytes[1] == 123)
            silenced.insert(s.bytes[0] & 0x0F);
    EXPECT_EQ(silenced.size(), 16u);
    m_install = new PClockInstallation(m_playClock);

    const bool before = main->bPlayRepeats;
    main->CmPlayRepetition();
    char value[16];
    LUserSettingGetString("Settings", "PlayRepetition", "", value);
    EXPECT_STREQ(value, before ? "0" : "1");
    PlaybackMainDialog again;
    EXPECT_EQ(again.bPlayRepeats, !before);
}

} // namespace

namespace {

// Timer 1 on a player held paused on the real clock: the position stays
// where the pause left it, so the follow can be stepped by hand.
class MVMainDialogFollowTest : public MVMainDialogPlaybackTest {
protected:
    // A whole note on one stave, quarters on the other: paused after the
    // first quarter ended, the two tracks have read different counts.
    MVScore& PlayAndPause()
    {
        mvtest::ScoreBuilder b;
        b.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(8);
        for (unsigned bar = 0; bar < 8; ++bar) {
            b.Note(bar, 0, 0, 0, MVNoteTypeWhole, {30});
            for (unsigned beat = 0; beat < 4; ++beat)
                b.Note(bar, 1, 0, beat * 0.25f, MVNoteTypeQuarter, {20});
        }
        MVScore& score = Open(b);
        delete m_install;
        m_install = nullptr;
        main->CmPlay();
        EXPECT_NE(main->pPlayingScoreWindow, nullptr);
        auto ended = [&] {
            for (const auto& sent : output->GetSent())
                if ((sent.bytes[0] & 0xF0) == 0x80 || ((sent.bytes[0] & 0xF0) == 0x90 && sent.bytes[2] == 0))
                    return true;
            return false;
        };
        for (int i = 0; i < 3000 && !ended(); ++i)
            usleep(1000);
        EXPECT_TRUE(main->player.Pause());
        EXPECT_EQ(main->player.GetState(), LMidiPlayer::kPaused);
        return score;
    }
    // Events of a track that start before the player's position.
    uint32_t Due(int track)
    {
        const LMidiTrack* t = main->playSong.GetTrack(track);
        const int64_t now = main->player.GetPlayingPosition();
        uint32_t n = 0;
        while (n < t->GetCount() && main->playSong.TicksToMilliSeconds(t->GetEvent(n).tick) < now)
            ++n;
        return n;
    }
    Lit Hot()
    {
        Lit now;
        for (uint64_t i = 0; i < main->hotPitches.GetCount(); ++i) {
            const MVCell* cell = main->hotPitches[i]->note->GetCell();
            now.insert({cell->bar->index, main->StaveIndex(cell->stave)});
        }
        return now;
    }
};

TEST_F(MVMainDialogFollowTest, TwoTracksAreReadLastFirstTheSecondWithTheFirstCursor)
{
    PlayAndPause();
    ASSERT_EQ(main->playSong.GetNumTracks(), 2u);
    ASSERT_EQ(main->trackCursors.GetCount(), 2u);
    const uint32_t first = Due(0), second = Due(1);
    // The cursors can only be told apart when the tracks differ.
    ASSERT_NE(first, second);
    main->FollowPlayback();
    EXPECT_EQ(main->trackCursors[0], second);
    EXPECT_EQ(main->trackCursors[1], first);
    // The whole note sounds on; the first quarter has ended.
    EXPECT_EQ(Hot().count({0, 0}), 1u);
    const uint64_t hot = main->hotPitches.GetCount();
    // Caught up: a second tick walks nothing again.
    main->FollowPlayback();
    EXPECT_EQ(main->trackCursors[0], second);
    EXPECT_EQ(main->trackCursors[1], first);
    EXPECT_EQ(main->hotPitches.GetCount(), hot);
}

TEST_F(MVMainDialogFollowTest, APausedPlayerKeepsTheTimerArmedWithoutRebuildingTheSceneFirst)
{
    MVScore& score = PlayAndPause();
    // Lighting marks the lit bars alone: the whole score is not visited
    // again, yet the lit note head is redrawn.
    const uint64_t unplaced = MVNodeLink::GetLastUnplacedDirty();
    main->FollowPlayback();
    EXPECT_EQ(MVNodeLink::GetLastUnplacedDirty(), unplaced);
    ASSERT_GT(main->hotPitches.GetCount(), 0u);
    EXPECT_FALSE(main->hotPitches[0]->links[MVPitch::kNoteHeadLink].IsDirty());
    // A change elsewhere waits for the next rebuild of the scene.
    MVPitch* far = score.bars[5]->cells[1]->voices[0].notes.GetHead()->pitches[0];
    MVNodeLink& later = far->links[MVPitch::kNoteHeadLink];
    for (int tick = 0; tick < 3; ++tick) {
        main->TimerReset(MainDialog::kMainDialogFollowTimer);
        later.Dirty();
        main->bSceneDirty = false;
        main->FollowPlayback();
        EXPECT_TRUE(main->HasTimer(MainDialog::kMainDialogFollowTimer)) << tick;
        EXPECT_TRUE(main->bSceneDirty) << tick;
        EXPECT_TRUE(later.IsDirty()) << tick;
        EXPECT_NE(main->pPlayingScoreWindow, nullptr);
    }
    // Playing again, each tick rebuilds it first.
    ASSERT_TRUE(main->player.Start());
    main->FollowPlayback();
    EXPECT_FALSE(later.IsDirty());
    EXPECT_TRUE(main->HasTimer(MainDialog::kMainDialogFollowTimer));
}

TEST_F(MVMainDialogPlaybackTest, AMidiOutputThatCannotOpenIsReportedAndPreviewsStaySilent)
{
    PlaybackAlerts().clear();
    LAlert::SetPresenter(RecordPlaybackAlert);
    PMidiFakeOutput* refusing = new PMidiFakeOutput;
    refusing->SetCanOpen(false);
    main->player.SetOutput(refusing);
    output = refusing;
    MVScore& score = Open(FourBars());
    main->CmPlay();
    ASSERT_EQ(PlaybackAlerts(), (std::vector<std::string>{"MIDI Error: Unable to play midi"}));
    EXPECT_EQ(main->pPlayingScoreWindow, nullptr);
    EXPECT_EQ(main->player.GetState(), 0);
    EXPECT_FALSE(score.bDeferDestruction);
    // Previews and their silencing, again and again, on an output that
    // never opens: each is refused and none holds the player's lock (the
    // second would hang on it, the player's end destroy it held).
    MVPitch* first = score.bars[0]->cells[0]->voices[0].notes.GetHead()->pitches[0];
    for (int i = 0; i < 3; ++i) {
        main->PlayObject(*first);
        main->PlayPitchStop();
    }
    EXPECT_TRUE(refusing->GetSent().empty());
    EXPECT_FALSE(main->player.PutPrepare());
    LAlert::SetPresenter(nullptr);
}

TEST_F(MVMainDialogPlaybackTest, MutedVoicesAreLeftOutButTheActiveVoiceAlwaysSounds)
{
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard()}).Bars(1);
    for (unsigned beat = 0; beat < 4; ++beat) {
        b.Note(0, 0, 0, beat * 0.25f, MVNoteTypeQuarter, {30});
        b.Note(0, 0, 1, beat * 0.25f, MVNoteTypeQuarter, {20});
    }
    Open(b);
    MVEditorView& view = main->GetFocusedScoreWindow()->GetView();
    view.nActiveVoice = 0;
    auto play = [&] {
        output->ClearSent();
        main->CmPlay();
        PlayToEnd();
        return NoteOns().size();
    };
    EXPECT_EQ(play(), 8u);
    main->Command(1127, 0); // Mute Voice 2
    EXPECT_TRUE(view.bVoiceMuted[1]);
    EXPECT_EQ(play(), 4u);
    // Muting the voice being entered leaves it sounding.
    main->Command(1126, 0);
    EXPECT_TRUE(view.bVoiceMuted[0]);
    EXPECT_EQ(play(), 4u);
    main->Command(1127, 0);
    EXPECT_FALSE(view.bVoiceMuted[1]);
    EXPECT_EQ(play(), 8u);
}

TEST_F(MVMainDialogPlaybackTest, TheControlsFollowWhatCanPlayAndThePopupsOfferTheirChoices)
{
    // Without a score: Play and Stop off, no menus, the tip for MIDI.
    main->EnablePlaybackControls();
    EXPECT_FALSE(main->bPlayable);
    main->CmPlayMenu();
    main->CmPlaybackTempoScaleMenu();
    EXPECT_EQ(main->shownMenu, "");
    // Bars without notes cannot play; a bar range on a stave with notes can.
    mvtest::ScoreBuilder empty;
    empty.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(2);
    empty.Note(1, 0, 0, 0.0f, MVNoteTypeQuarter, {30});
    Open(empty);
    MVEditorView& view = main->GetFocusedScoreWindow()->GetView();
    main->EnablePlaybackControls();
    EXPECT_TRUE(main->bPlayable);
    view.nBarSelectionStart = 0;
    view.nBarSelectionCount = 1;
    view.nBarSelectionStave = -1;
    main->EnablePlaybackControls();
    EXPECT_FALSE(main->bPlayable);
    view.nBarSelectionStart = 1;
    view.nBarSelectionStave = 1;
    main->EnablePlaybackControls();
    EXPECT_FALSE(main->bPlayable);
    view.nBarSelectionStave = 0;
    main->EnablePlaybackControls();
    EXPECT_TRUE(main->bPlayable);
    view.nBarSelectionStart = -1;
    view.nBarSelectionCount = 0;

    if (main->bPlayRepeats)
        main->CmPlayRepetition();
    main->CmPlayMenu();
    EXPECT_EQ(main->shownMenu, "3001 1104 1108*");
    main->CmPlaybackTempoScaleMenu();
    EXPECT_EQ(main->shownMenu, "1261 1262 1263 1264 1265 1266 1267 1268 1269 1270 1271 1272");
    main->bMetronomeEnabled = true;
    main->Command(2047, 0);
    EXPECT_EQ(main->shownMenu, "2044 2048 2049 - 2045*");
}

} // namespace
