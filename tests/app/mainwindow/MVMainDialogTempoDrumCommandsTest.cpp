// The main window's tempo commands (beat units, presets, the tempo dialog,
// the tempo button) and its drum, tablature and chord commands with the
// two ready-made scores, on the null backend with scripted dialogs.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands/MVCommand.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MVFretBoardToolboxPanel.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/scene/MVPickable.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "mac/dialogs/LAlert.h"
#include "platform/core/PBundle.h"
#include "platform/controls/PButton.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ToolPath.h"

namespace {

// Replaces the session save with a recorder: each call counts itself and keeps the score window
// that had the focus at that moment. The ready-made score tests compare savedFocus with the
// focused window afterwards, so a save made before the new window took the focus would fail them.
class RecordingMainDialog : public MainDialog {
public:
    bool SaveSession() override
    {
        ++sessions;
        savedFocus = pFocusedScoreWindow;
        return true;
    }
    int sessions = 0;
    // The focused score at the last save: a new score is in the session.
    MVScoreWindow* savedFocus = nullptr;
};

// Answers the tempo dialog and the map name request.
class ScriptedPresenter : public MVEditorPresenter {
public:
    // Returning false plays a cancelled request and leaves the request's name untouched. Otherwise
    // the scripted name is copied in, bounded by the size of the request's own buffer.
    bool RequestName(MVRequestName& request) override
    {
        ++nameRequests;
        if (!giveName)
            return false;
        std::snprintf(request.name, sizeof request.name, "%s", name.c_str());
        return true;
    }
    int Alert(const MVEditorAlert&) override { return 1; }
    bool EditBend(MVBendInfo&) override { return false; }
    bool Present(MVMetronomeMarkDialog& dialog) override
    {
        ++tempoDialogs;
        // The value the caller put into the dialog is kept before the script overwrites it, so a
        // test can check which tempo the dialog opened with. The counter above runs for cancelled
        // dialogs too.
        shownBpm = dialog.bpm;
        if (!ok)
            return false;
        dialog.bpm = bpm;
        dialog.beatUnit = beatUnit;
        dialog.visible = true;
        return true;
    }
    bool giveName = false;
    std::string name = "My Kit";
    int nameRequests = 0;
    bool ok = true;
    // The beat unit uses the model's durations, in which 64 is a quarter. shownBpm starts at 0, so
    // it stays 0 until a dialog is presented.
    unsigned bpm = 96, beatUnit = 64, shownBpm = 0;
    int tempoDialogs = 0;
};

// The id the first new user map of a score gets.
int FirstUserMapId()
{
    // Derived from an untouched score instead of written as a number, so the drum tests follow the
    // model if its starting id moves.
    MVScore fresh;
    return int(fresh.lastDrumKitMapId + 1);
}

class MVMainDialogTempoDrumCommandsTest : public mvtest::HeadlessMainDialog<RecordingMainDialog> {
protected:
    MVMainDialogTempoDrumCommandsTest() : HeadlessMainDialog("MVMainDialogTempoDrumCommandsTest.") {}
    void SetUp() override
    {
        HeadlessMainDialog::SetUp();
        // The alert script is shared between tests. Starting from an empty one keeps leftover
        // answers and recorded alerts of an earlier test out of this one's counts.
        mvtest::Alerts() = mvtest::AlertScript();
        LAlert::SetPresenter(mvtest::AnswerScriptedAlert);
        // The global call log points at a member of this fixture, so TearDown must clear the
        // pointer before the fixture is destroyed.
        MVCallLog::pLog = &log;
        // The build's drawn images, for the tempo button's pictures.
        std::strcpy(m_bundleId, szBundleIdCurrent);
        // The current bundle id is a global buffer. Its old value is saved first, then the test's
        // own id is written in, and the registration below uses that new id to find the drawn
        // images.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.tempo-drum-commands");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    }
    void TearDown() override
    {
        // Unregister while the buffer still holds the test's id. Restoring the old id first would
        // unregister the wrong bundle and leave the test's one behind.
        PBundleUnregister(szBundleIdCurrent);
        std::strcpy(szBundleIdCurrent, m_bundleId);
        MVCallLog::pLog = nullptr;
        LAlert::SetPresenter(nullptr);
        HeadlessMainDialog::TearDown();
    }
    char m_bundleId[260] = {};
    // Opens a real score window and then swaps in the builder's score. The window is made and
    // focused through the main dialog, so the commands under test find it the same way they find a
    // user's score.
    MVEditorView& Open(const mvtest::ScoreBuilder& builder)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        main->SetFocusedScore(w);
        MVEditorView& view = w->view;
        // The view holds its score by plain pointer: the empty one is deleted here and release()
        // hands the built one over. CommitChange has to come before UpdateScene, because the scene
        // is made from the committed score.
        delete view.pScore;
        view.pScore = builder.Build().release();
        view.pScore->CommitChange();
        view.UpdateScene();
        // From here on, dialogs requested through this view are answered by the script. A test
        // that opens no score has no view connected to it.
        view.pPresenter = &presenter;
        return view;
    }
    // Eight bars at 120 to the quarter; bar 4 (the fifth) at 90 when asked.
    MVEditorView& OpenBars(bool secondTempo)
    {
        // Bars count from 0, and the tempo at bar 0 stays in force until the next mark. With the
        // second tempo, bars 0 to 3 run at 120 and bars 4 to 7 at 90.
        mvtest::ScoreBuilder builder;
        builder.Part("Piano", {mvtest::Standard()}).Bars(8).Tempo(0, 120, 64);
        if (secondTempo)
            builder.Tempo(4, 90, 64, "Andante");
        return Open(builder);
    }
    // Sets the selection fields directly, without a mouse drag. SelectBars(view, 2, 4) covers bars
    // 2, 3, 4 and 5. The stave is set to -1, so a test that needs a particular stave has to set
    // nBarSelectionStave after this call.
    static void SelectBars(MVEditorView& view, int first, unsigned count)
    {
        view.nBarSelectionStave = -1;
        view.nBarSelectionStart = first;
        view.nBarSelectionCount = count;
    }
    static MVBar& Bar(MVEditorView& view, unsigned index) { return *view.pScore->GetBar(index); }
    // Turns the index of the current command into a count of undo steps. The tests compare it
    // before and after a command, so a refused command must leave it equal and a combined one must
    // raise it by exactly one.
    static int Steps(const MVEditorView& view) { return view.commandStack.currentIndex + 1; }
    ScriptedPresenter presenter;
    LStringListTemplate<char> log;
};

// --- Tempo -------------------------------------------------------------------

TEST_F(MVMainDialogTempoDrumCommandsTest, BeatUnitChoicesSetTheDurationAndTheButtonIcon)
{
    // The ids form two runs of seven. From 1221 the duration halves with each id: 1223 is 256 / 2
    // / 2 = 64, and 1227 is 4. From 1231 the same values are dotted, one and a half times as long:
    // 1233 is 64 * 1.5 = 96. The icons run along with the ids, 655 + (id - 1221) for the first run
    // and 662 + (id - 1231) for the second.
    const struct {
        unsigned id, duration;
        int icon;
    } cases[] = {{1221, 256, 655}, {1223, 64, 657}, {1227, 4, 661}, {1231, 384, 662}, {1233, 96, 664}, {1237, 6, 668}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Each case gets a fresh score and closes it at the end of the pass, so no beat unit
        // carries over from the case before.
        MVEditorView& view = OpenBars(false);
        EXPECT_TRUE(main->TempoBeatDurationCommand(c.id));
        EXPECT_EQ(Bar(view, 0).tempoBeatUnit, c.duration);
        EXPECT_EQ(main->nTempoButtonIcon, c.icon);
        // The button shows the picture, not only its text.
        const auto* button = dynamic_cast<const PButton*>(main->GetControlHandle(kMainDialogTempoId));
        ASSERT_NE(button, nullptr);
        EXPECT_NE(button->GetImage(), nullptr);
        EXPECT_NE(button->GetImagePosition(), PImagePositionNone);
        EXPECT_TRUE(mvtest::Alerts().shown.empty());
        main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
    // These are the ids right beside the two runs. No score is open by now, but that is not why
    // they are refused: an id that belongs to the command returns true even without a score.
    for (unsigned id : {1220u, 1228u, 1230u, 1238u})
        EXPECT_FALSE(main->TempoBeatDurationCommand(id)) << id;
}

TEST_F(MVMainDialogTempoDrumCommandsTest, PresetsOverSeveralTemposAskAndFollowTheAnswer)
{
    // Answers: 3 only the first bar, 2 cancel, 1 change all.
    {
        MVEditorView& view = OpenBars(true);
        // The selection starts under the tempo of 120 set at bar 0 and reaches the mark of 90 at
        // bar 4. Two tempos in the range are what brings up the question.
        SelectBars(view, 2, 4);
        mvtest::Alerts().answers = {3};
        EXPECT_TRUE(main->TempoBPMCommand(1246));
        ASSERT_EQ(mvtest::Alerts().shown.size(), 1u);
        EXPECT_EQ(mvtest::Alerts().shown[0].caption, "Multiple Tempos");
        EXPECT_EQ(mvtest::Alerts().shown[0].buttons,
                  (std::vector<std::string>{"Change all", "Cancel", "Only change the first measure"}));
        // Answer 3 puts the new mark at the first selected bar, while the mark at bar 4 keeps its
        // 90. The button text follows the first bar.
        EXPECT_EQ(Bar(view, 2).tempo, 150u);
        EXPECT_STREQ(Bar(view, 2).tempoText, "Allegro");
        EXPECT_EQ(Bar(view, 4).tempo, 90u);
        EXPECT_STREQ(main->szTempoBPMText, "= 150 BPM");
        main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
    {
        MVEditorView& view = OpenBars(true);
        SelectBars(view, 2, 4);
        const std::string before = mvtest::DumpScore(*view.pScore);
        const int steps = Steps(view);
        mvtest::Alerts() = mvtest::AlertScript();
        // Two answers, because the preset and the beat unit command each ask once. After a cancel
        // both return false, and neither the score's dump nor the undo count may move.
        mvtest::Alerts().answers = {2, 2};
        EXPECT_FALSE(main->TempoBPMCommand(1246));
        EXPECT_FALSE(main->TempoBeatDurationCommand(1233));
        EXPECT_EQ(mvtest::DumpScore(*view.pScore), before);
        EXPECT_EQ(Steps(view), steps);
        main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
    {
        MVEditorView& view = OpenBars(true);
        SelectBars(view, 2, 4);
        mvtest::Alerts() = mvtest::AlertScript();
        mvtest::Alerts().answers = {1};
        EXPECT_TRUE(main->TempoBPMCommand(1241));
        // Answer 1 reaches both the first selected bar and the existing mark at bar 4.
        EXPECT_EQ(Bar(view, 2).tempo, 24u);
        EXPECT_EQ(Bar(view, 4).tempo, 24u);
        main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
}

TEST_F(MVMainDialogTempoDrumCommandsTest, PresetWithoutSelectionCoversTheScoreAndTheTextIsWrittenOnce)
{
    MVEditorView& view = OpenBars(false);
    EXPECT_TRUE(main->TempoBPMCommand(1244));
    EXPECT_TRUE(mvtest::Alerts().shown.empty());
    EXPECT_EQ(Bar(view, 0).tempo, 90u);
    EXPECT_STREQ(Bar(view, 0).tempoText, "Andante");
    EXPECT_STREQ(main->szTempoBPMText, "= 90 BPM");
    // The counter tells a real write to the button from a skipped one. Choosing the same preset
    // again still succeeds, but the text is already "= 90 BPM", so the count must not rise.
    const unsigned long writes = main->nTempoButtonWrites;
    EXPECT_TRUE(main->TempoBPMCommand(1244));
    EXPECT_EQ(main->nTempoButtonWrites, writes);
    const int steps = Steps(view);
    // Ids outside the presets are refused: 1240 lies one below 1241, which another test uses as a
    // valid preset. The step count is taken after the two accepted calls, so it measures just
    // these refusals.
    EXPECT_FALSE(main->TempoBPMCommand(1249));
    EXPECT_FALSE(main->TempoBPMCommand(1240));
    EXPECT_EQ(Steps(view), steps);
}

TEST_F(MVMainDialogTempoDrumCommandsTest, WithoutAScoreTheTempoCommandsTakeTheirIdsAndChangeNothing)
{
    // True here means that the id belongs to the command, not that a tempo was changed. The
    // untouched write counter shows that the button was left alone as well.
    EXPECT_TRUE(main->TempoBeatDurationCommand(1233));
    EXPECT_TRUE(main->TempoBPMCommand(1241));
    main->CmPlaybackTempo();
    main->CmEditTempo();
    EXPECT_EQ(main->nTempoButtonWrites, 0u);
    EXPECT_EQ(presenter.tempoDialogs, 0);
}

TEST_F(MVMainDialogTempoDrumCommandsTest, EditTempoDialogSetsTheRangeAndRemovesTheMarksInside)
{
    MVEditorView& view = OpenBars(true);
    SelectBars(view, 2, 4);
    presenter.bpm = 96;
    main->CmEditTempo();
    EXPECT_EQ(presenter.tempoDialogs, 1);
    // Bar 2 has no mark of its own, so the dialog opens with the 120 in force there, set back at
    // bar 0.
    EXPECT_EQ(presenter.shownBpm, 120u);
    EXPECT_TRUE(Bar(view, 2).bTempoMark);
    EXPECT_EQ(Bar(view, 2).tempo, 96u);
    EXPECT_TRUE(Bar(view, 2).bShowTempoMark);
    // The edited range is bars 2 to 5, so the old mark at bar 4 goes and 96 holds through the
    // range.
    EXPECT_FALSE(Bar(view, 4).bTempoMark);
    // Cancelled: nothing.
    const int steps = Steps(view);
    presenter.ok = false;
    main->CmEditTempo();
    EXPECT_EQ(Steps(view), steps);
}

TEST_F(MVMainDialogTempoDrumCommandsTest, PlaybackTempoAsksOverSeveralTemposElseEditsTheFirstMark)
{
    MVEditorView& view = OpenBars(true);
    // Nothing is selected, so the whole score counts, and its two tempos bring up the question.
    // Answer 1 changes all, which removes the mark at bar 4 and leaves a single tempo for the
    // second half of the test.
    mvtest::Alerts().answers = {1};
    presenter.bpm = 200;
    main->CmPlaybackTempo();
    EXPECT_EQ(mvtest::Alerts().shown.size(), 1u);
    EXPECT_EQ(Bar(view, 0).tempo, 200u);
    EXPECT_FALSE(Bar(view, 4).bTempoMark);
    // One tempo left: the first bar's mark is edited without a question.
    mvtest::Alerts() = mvtest::AlertScript();
    presenter.bpm = 60;
    main->CmPlaybackTempo();
    EXPECT_TRUE(mvtest::Alerts().shown.empty());
    // The count runs over the whole test: one dialog after the question and one for the direct
    // edit.
    EXPECT_EQ(presenter.tempoDialogs, 2);
    EXPECT_EQ(Bar(view, 0).tempo, 60u);
}

// --- Drums -------------------------------------------------------------------

class MVMainDialogDrumTest : public MVMainDialogTempoDrumCommandsTest {
protected:
    // One percussion stave, two notes on the snare's line and one on
    // another; the first note's head has the focus.
    MVEditorView& OpenDrums()
    {
        mvtest::ScoreBuilder builder;
        builder.Part("Drums", {mvtest::Percussion()}).Bars(1);
        MVEditorView& view = Open(builder);
        MVScore& score = *view.pScore;
        const MVDrumKitMap& kit = score.GetStave(0)->GetDrumKitMap(score);
        // A line that more than one instrument shares.
        for (int position = MVDrumKitMap::kLowestSharedPosition; position <= MVDrumKitMap::kHighestSharedPosition;
             ++position)
            if (kit.GetSharedInstruments(position).GetCount() >= 2) {
                line = position;
                break;
            }
        EXPECT_NE(line, kNoLine);
        const auto& shared = kit.GetSharedInstruments(line);
        sharedCount = unsigned(shared.GetCount());
        firstKey = unsigned(shared[0]);
        secondKey = unsigned(shared[1]);
        // The notes are first added with a placeholder pitch of 60 and then rewritten.
        // MVComputePitchNoteValue returns the step and sets the accidental through its last
        // argument, so both must be stored together. Notes 0 and 1 get the shared line's first
        // instrument, note 2 gets key 36.
        for (int i = 0; i < 3; ++i) {
            MVNote* note = mvtest::AddNote(score, 0, 0, 0, 0.65f + 1.3f * float(i), MVNoteTypeQuarter, {60});
            MVPitch* pitch = note->pitches[0];
            MVAccidentalType accidental = MVAccidentalNone;
            pitch->step = MVComputePitchNoteValue(pitch, i == 2 ? 36 : firstKey, accidental);
            pitch->accidental = accidental;
            pitches.push_back(pitch);
        }
        // Order matters here: staff positions are read after the commit, and the focus link is
        // checked for a live node, which needs the updated scene.
        score.CommitChange();
        view.UpdateScene();
        for (MVPitch* p : pitches)
            positions.push_back(p->staffPosition);
        view.pFocusLink = &pitches[0]->links[MVPitch::kNoteHeadLink];
        EXPECT_NE(view.GetLiveNode(view.pFocusLink), nullptr);
        return view;
    }
    static constexpr int kNoLine = 1000;
    int line = kNoLine;
    unsigned sharedCount = 0, firstKey = 0, secondKey = 0;
    // These point into the open score and do not own anything. OpenDrums appends to them, so a
    // test that calls it a second time must clear both vectors first, or index 0 would still mean
    // a pitch of the closed score.
    std::vector<MVPitch*> pitches;
    std::vector<int> positions;
};

TEST_F(MVMainDialogDrumTest, AChoiceBeyondTheSharedInstrumentsIsRefused)
{
    MVEditorView& view = OpenDrums();
    // Item 2030 + n picks the shared instrument n, so with three of them 2033 is the first refused
    // id. Fewer than eight keeps that id below 2038, and the two refusals below stay separate
    // cases.
    ASSERT_LT(sharedCount, 8u);
    const int steps = Steps(view);
    EXPECT_FALSE(main->DrumNoteInstrumentCommand(2030 + sharedCount));
    EXPECT_FALSE(main->DrumNoteInstrumentCommand(2038));
    EXPECT_EQ(Steps(view), steps);
    // No head in focus: refused as well.
    view.pFocusLink = nullptr;
    EXPECT_FALSE(main->DrumNoteInstrumentCommand(2031));
}

TEST_F(MVMainDialogDrumTest, WithoutApplyToAllOnlyTheFocusedNoteChanges)
{
    MVEditorView& view = OpenDrums();
    main->bDrumInstrumentApplyAll = false;
    const uint32_t otherStep = pitches[1]->step;
    EXPECT_TRUE(main->DrumNoteInstrumentCommand(2031));
    // The key is computed back from the written step and accidental. A head without an accidental
    // is passed as natural. Item 2031 is index 1, so the result must be the second shared
    // instrument.
    EXPECT_EQ(MVNoteSemitone(pitches[0]->step, pitches[0]->accidental == MVAccidentalNone ? MVAccidentalNatural
                                                                                           : pitches[0]->accidental,
                             0),
              secondKey);
    EXPECT_EQ(pitches[1]->step, otherStep);
    EXPECT_EQ(view.pScore->GetStave(0)->GetDrumKitMap(*view.pScore).id, 0);
    EXPECT_TRUE(view.pScore->drumKitMaps.IsEmpty());
    EXPECT_EQ(presenter.nameRequests, 0);
}

TEST_F(MVMainDialogDrumTest, ApplyToAllOnTheBuiltInKitAsksForANameAndMakesOneStep)
{
    // Cancelled name: the notes change, the kit stays the built-in one.
    {
        MVEditorView& view = OpenDrums();
        main->bDrumInstrumentApplyAll = true;
        presenter.giveName = false;
        const uint32_t farStep = pitches[2]->step;
        EXPECT_TRUE(main->DrumNoteInstrumentCommand(2031));
        EXPECT_EQ(presenter.nameRequests, 1);
        // The two notes on the shared line must agree after the change, while the note on the
        // other line keeps its step.
        EXPECT_EQ(pitches[0]->step, pitches[1]->step);
        EXPECT_EQ(pitches[2]->step, farStep);
        EXPECT_TRUE(view.pScore->drumKitMaps.IsEmpty());
        EXPECT_EQ(view.pScore->GetStave(0)->GetDrumKitMap(*view.pScore).id, 0);
        main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
    // A name: a new user map with the chosen default, the stave on it, and
    // one undo step brings back the built-in kit and the notes.
    {
        pitches.clear();
        positions.clear();
        MVEditorView& view = OpenDrums();
        main->bDrumInstrumentApplyAll = true;
        presenter.giveName = true;
        const std::string before = mvtest::DumpScore(*view.pScore);
        const int steps = Steps(view);
        EXPECT_TRUE(main->DrumNoteInstrumentCommand(2031));
        ASSERT_EQ(view.pScore->drumKitMaps.GetCount(), 1u);
        const MVDrumKitMap* map = view.pScore->drumKitMaps[0];
        EXPECT_EQ(map->id, FirstUserMapId());
        EXPECT_STREQ(map->name, "My Kit");
        EXPECT_TRUE(map->instruments[secondKey].bDefault);
        EXPECT_FALSE(map->instruments[firstKey].bDefault);
        EXPECT_EQ(view.pScore->GetStave(0)->drumKitMapId, uint32_t(FirstUserMapId()));
        // The note changes, the new map and the stave's switch to it count as one step, which is
        // why a single undo below must restore the complete dump.
        EXPECT_EQ(Steps(view), steps + 1);
        main->CmUndo();
        EXPECT_EQ(mvtest::DumpScore(*view.pScore), before);
        main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
    // A long name is cut at 52 characters, never inside one.
    {
        pitches.clear();
        positions.clear();
        OpenDrums();
        main->bDrumInstrumentApplyAll = true;
        presenter.giveName = true;
        presenter.name.clear();
        // Each character takes two bytes in UTF-8, so the name is 60 characters or 120 bytes long.
        // The cut after 52 characters leaves 52 * 2 = 104 bytes, and substr counts bytes.
        for (int i = 0; i < 60; ++i)
            presenter.name += "\xC3\xA9";
        EXPECT_TRUE(main->DrumNoteInstrumentCommand(2031));
        MVScore& score = *main->pFocusedView->pScore;
        ASSERT_EQ(score.drumKitMaps.GetCount(), 1u);
        EXPECT_EQ(std::string(score.drumKitMaps[0]->name), presenter.name.substr(0, 104));
    }
}

TEST_F(MVMainDialogDrumTest, MapSelectionNeedsAPercussionStaveAndAMapBehindTheItem)
{
    {
        mvtest::ScoreBuilder builder;
        builder.Part("Piano", {mvtest::Standard()}).Bars(2);
        MVEditorView& view = Open(builder);
        SelectBars(view, 0, 1);
        view.nBarSelectionStave = 0;
        // Slot n of this table holds the map id behind menu item 2058 + n. A valid id in slot 0
        // leaves the standard stave as the reason for the refusal.
        main->nDrumKitMapMenuIds[0] = 0;
        EXPECT_FALSE(main->DrumMapSelectCommand(2058));
        main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
    MVEditorView& view = OpenDrums();
    auto* user = new MVDrumKitMap(mapDefaultDrumKit);
    user->SetName("Mine");
    ASSERT_TRUE(view.pScore->AttachCustomizedDrumKitMap(user, false));
    SelectBars(view, 0, 1);
    view.nBarSelectionStave = 0;
    // -1 marks an item with no map behind it, so 2058 is refused even on a percussion stave. Item
    // 2059 reads slot 1 and gets the attached map.
    main->nDrumKitMapMenuIds[0] = -1;
    main->nDrumKitMapMenuIds[1] = user->id;
    EXPECT_FALSE(main->DrumMapSelectCommand(2058));
    EXPECT_FALSE(main->DrumMapSelectCommand(2063));
    EXPECT_TRUE(main->DrumMapSelectCommand(2059));
    EXPECT_EQ(view.pScore->GetStave(0)->drumKitMapId, uint32_t(user->id));
}

TEST_F(MVMainDialogDrumTest, DrumNoteheadComesFromTheKitAndIsNineOffPercussion)
{
    MVEditorView& view = OpenDrums();
    const MVDrumKitMap& kit = view.pScore->GetStave(0)->GetDrumKitMap(*view.pScore);
    EXPECT_EQ(main->GetDrumkitNotehead(*view.pScore, *pitches[0]), kit.instruments[firstKey].noteheadGroup);
    main->CloseScoreWindow(main->pFocusedScoreWindow);

    mvtest::ScoreBuilder builder;
    builder.Part("Guitar", {mvtest::Tablature(6)}).Bars(1).Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {40});
    MVEditorView& tab = Open(builder);
    MVNote* note = tab.pScore->GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(main->GetDrumkitNotehead(*tab.pScore, *note->pitches[0]), 9);
    // A pitch that belongs to no note has no stave to look a kit up from, and must give the same 9
    // as the tablature pitch.
    MVPitch loose;
    EXPECT_EQ(main->GetDrumkitNotehead(*tab.pScore, loose), 9);
}

// --- Ready-made scores, chords and the fretboard ------------------------------------

std::string SavedAndReopened(MVScore& score, const std::string& path, std::string& reopened)
{
    // On failure a short text takes the place of the dump and reopened stays empty, so the
    // caller's comparison fails and names the step that went wrong.
    if (!MVSaveScoreFile(&score, path.c_str()))
        return "not saved";
    MVScore loaded;
    if (MVLoadScore(&loaded, path.c_str()) != 1)
        return "not loaded";
    // Laid out as the editor lays out what it opens; the path is the
    // file's, not the unsaved score's.
    loaded.CommitChange();
    loaded.szFilePath[0] = 0;
    reopened = mvtest::DumpScore(loaded);
    return mvtest::DumpScore(score);
}

// render-score opens the file and draws its page.
void ExpectRendered(const std::string& path, const std::string& png)
{
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    // A fatal assertion returns from this helper alone; the calling test continues after it.
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    std::filesystem::create_directories(png);
    const testsupport::ProgramRun run =
        testsupport::RunProgram({tool, path, "--png", png, "--paths", mvtest::SourceGlyphFolder()});
    EXPECT_EQ(run.status, 0) << run.output;
    size_t pages = 0;
    // Adds one for each PNG that has content, so an empty output file does not pass for a drawn
    // page.
    for (const auto& entry : std::filesystem::directory_iterator(png))
        pages += entry.path().extension() == ".png" && std::filesystem::file_size(entry.path()) > 0;
    EXPECT_EQ(pages, 1u);
}

TEST_F(MVMainDialogTempoDrumCommandsTest, SnareDrumScoreHasItsOwnOneLineKit)
{
    main->CmBlankSnareDrum();
    ASSERT_NE(main->pFocusedView, nullptr);
    MVScore& score = *main->pFocusedView->pScore;
    EXPECT_EQ(main->savedFocus, main->pFocusedScoreWindow);
    ASSERT_EQ(score.staveCount, 1u);
    const MVStave& stave = *score.GetStave(0);
    EXPECT_EQ(stave.staffType, MVStaffTypePercussion);
    EXPECT_EQ(stave.lineCount, 1u);
    ASSERT_EQ(score.drumKitMaps.GetCount(), 1u);
    const MVDrumKitMap& map = *score.drumKitMaps[0];
    EXPECT_EQ(map.id, FirstUserMapId());
    EXPECT_STREQ(map.name, "Snare");
    EXPECT_EQ(stave.drumKitMapId, uint32_t(FirstUserMapId()));
    EXPECT_STREQ(map.instruments[38].name, "Acoustic Snare");
    EXPECT_EQ(map.instruments[38].soundKey, 38);
    // Counts the filled slots over the whole map: the snare at 38 must be the sole instrument, not
    // an addition to a copied full kit.
    unsigned defined = 0;
    for (const MVUnpitchedInstrument& slot : map.instruments)
        defined += slot.IsEmpty() ? 0 : 1;
    EXPECT_EQ(defined, 1u);
    EXPECT_EQ(map.GetSharedInstruments(0).GetCount(), 1u);
    ASSERT_EQ(score.barCount, 1u);
    EXPECT_EQ(score.GetBar(0)->endBarLine, MVBarLineEnd);
    std::string reopened;
    const std::string path = ::testing::TempDir() + "snare.mvd";
    // The comparison takes the second argument by reference, so it sees the text the call has just
    // filled in.
    EXPECT_EQ(SavedAndReopened(score, path, reopened), reopened);
    ExpectRendered(path, ::testing::TempDir() + "snare-pages");
}

TEST_F(MVMainDialogTempoDrumCommandsTest, VoiceAndGuitarScoreHasTwoPartsAndTheOctaveTrebleClef)
{
    // Goes through the command switch, so the id's route to the score is tested along with the
    // score.
    main->Command(2022, 0);
    ASSERT_NE(main->pFocusedView, nullptr);
    MVScore& score = *main->pFocusedView->pScore;
    EXPECT_EQ(main->savedFocus, main->pFocusedScoreWindow);
    std::vector<std::string> names;
    for (MVPart* part = score.parts.GetHead(); part; part = part->next)
        names.push_back(part->name.GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"Voice", "Guitar"}));
    ASSERT_EQ(score.staveCount, 2u);
    EXPECT_EQ(score.GetStave(0)->instrument, 0);
    EXPECT_EQ(score.GetStave(1)->instrument, 24);
    EXPECT_EQ(score.GetCell(0, 1)->clef, MVClefTreble8vb);
    EXPECT_EQ(score.GetCell(0, 0)->clef, MVClefTreble);
    std::string reopened;
    const std::string path = ::testing::TempDir() + "voice-guitar.mvd";
    EXPECT_EQ(SavedAndReopened(score, path, reopened), reopened);
    ExpectRendered(path, ::testing::TempDir() + "voice-guitar-pages");
}

TEST_F(MVMainDialogTempoDrumCommandsTest, StringCountsOutsideThreeToTwelveDoNothing)
{
    // A known value is stored first, so an ignored count shows up as the 6 still being there. The
    // log must stay empty too: a refused count may not select the tool either.
    LUserSettingSetString("Settings", "FretboardPanelString", "6");
    for (int count : {2, 13, -1}) {
        main->CmShowPanelStringNum(count);
        char value[16];
        LUserSettingGetString("Settings", "FretboardPanelString", "", value);
        EXPECT_STREQ(value, "6") << count;
    }
    EXPECT_EQ(log.GetCount(), 0u);
    for (int count : {3, 12}) {
        main->CmShowPanelStringNum(count);
        char value[16];
        LUserSettingGetString("Settings", "FretboardPanelString", "", value);
        EXPECT_EQ(std::string(value), std::to_string(count));
    }
    EXPECT_EQ(log.GetCount(), 2u);
    EXPECT_STREQ(log[1], "ToolboxGroup.SetTool 116");
    // Through the switch: 3102 is three strings.
    main->Command(3102, 0);
    char value[16];
    LUserSettingGetString("Settings", "FretboardPanelString", "", value);
    EXPECT_STREQ(value, "3");
}

TEST_F(MVMainDialogTempoDrumCommandsTest, ChordAndFretboardSelectTheirToolsOnlyWithAScore)
{
    // The new-chord tool asks for its chord in the chord editor: declined
    // here.
    static int asked = 0;
    // The counter is static so that the runner, a lambda without captures, can reach it. A static
    // outlives the test body, hence the reset for repeated runs.
    asked = 0;
    const auto before = MVFretBoardToolboxPanel::SetChordEditorRunner(
        [](PView*, const MVChordInfo*, int, MVChordInfo&) {
            ++asked;
            return false;
        });
    main->CmNewChord();
    main->CmShowFretboard();
    EXPECT_EQ(log.GetCount(), 0u);
    EXPECT_EQ(asked, 0);
    OpenBars(false);
    main->CmNewChord();
    main->CmShowFretboard();
    // The runner is shared beyond this test, so it is put back before the assertion below, which
    // would leave the function early on failure.
    MVFretBoardToolboxPanel::SetChordEditorRunner(before);
    ASSERT_EQ(log.GetCount(), 2u);
    EXPECT_STREQ(log[0], "ToolboxGroup.SetTool 115");
    EXPECT_STREQ(log[1], "ToolboxGroup.SetTool 114");
    // Of the two commands, just the new-chord one opens the chord editor. Declining it does not
    // stop its tool from being selected, as the log shows.
    EXPECT_EQ(asked, 1);
}

} // namespace
