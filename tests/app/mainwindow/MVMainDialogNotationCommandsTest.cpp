// The main window's commands on the selected note and on the layout and
// display of the score, on the null backend: the undo steps each family
// makes (also over linked staves) and that undo brings the score back,
// the tips without a selection and the timer that hides them, the input
// voice, the repetitions, page arrangement, beaming, the measures-per-line
// step, strict auto-format, and the chord-and-lyrics mode around printing.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/commands/MVCommand.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/dialogs/MVAutoLayoutOptionDialog.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LTooltip.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Sends the main window its numbered commands, as menu and toolbar would, and checks the step
// count and label, the dump of the score and the window's own fields. A fixture opens a window,
// swaps in a built score and hands back its editor view, on which the tests select a pitch before
// they send a command. Questions are answered by a presenter set on the view or by the shared
// alert script, which has to be filled before the call that asks. The main dialog is subclassed so
// that requests to open a score and the shifts of staves are recorded for the tests to read.
class NotationMainDialog : public MainDialog {
public:
    // Records the tool's name and does not call the base, so a command without a score leaves an
    // entry here and opens no dialog.
    void ShowDialogOpenScore(const char* tool) override { prompts.push_back(tool); }
    // Notes the delta and then runs the real shift, so the tests can check the amounts and the
    // score still moves as it would in the program. The two entries of one round trip are the way
    // in and the way back.
    void ShiftStaveAttachedObjects(MVScore& score, unsigned stave, float delta) const override
    {
        shifts.push_back(delta);
        MainDialog::ShiftStaveAttachedObjects(score, stave, delta);
    }
    std::vector<std::string> prompts;
    // Mutable because the override that fills it is const.
    mutable std::vector<float> shifts;
};

// Answers the measures-per-line dialog and the editor's alerts.
class DialogPresenter : public MVEditorPresenter {
public:
    // Accepts at once with a fixed name, which is what lets a notehead command on the built-in
    // drum map go through without a user.
    bool RequestName(MVRequestName& request) override
    {
        std::snprintf(request.name, sizeof request.name, "%s", "My Kit");
        return true;
    }
    int Alert(const MVEditorAlert& alert) override
    {
        alerts.push_back(alert.title);
        return alertAnswer;
    }
    bool EditBend(MVBendInfo&) override { return false; }
    // Keeps the value the dialog came with, then writes the answer even when it returns false. A
    // cancelled dialog therefore carries a valid number, and only the return value can stop the
    // command.
    bool Present(MVAutoLayoutOptionDialog& dialog) override
    {
        ++shown;
        proposed = dialog.value;
        dialog.value = measures;
        return ok;
    }
    int measures = 2;
    bool ok = true;
    int shown = 0;
    // Stays -1 until a dialog is shown; after that it is the value last offered, before the answer
    // replaced it.
    int proposed = -1;
    // Index of the button returned for every alert of the editor; a test sets it before the
    // command that asks.
    int alertAnswer = 0;
    std::vector<std::string> alerts;
};

class MVMainDialogNotationCommandsTest : public mvtest::HeadlessMainDialog<NotationMainDialog> {
protected:
    MVMainDialogNotationCommandsTest() : HeadlessMainDialog("MVMainDialogNotationCommandsTest.") {}
    void SetUp() override
    {
        HeadlessMainDialog::SetUp();
        // The alert script is shared between tests, so it is emptied here; otherwise answers or
        // shown alerts of an earlier test would be counted in this one.
        mvtest::Alerts() = mvtest::AlertScript();
        LAlert::SetPresenter(mvtest::AnswerScriptedAlert);
    }
    void TearDown() override
    {
        // Taken out before the base tears the window down, so the scripted presenter does not
        // outlast the test.
        LAlert::SetPresenter(nullptr);
        HeadlessMainDialog::TearDown();
    }
    // Opens a focused window whose score is the built one, with no undo step yet. The returned
    // reference belongs to the window and is good only until that window is closed. Each call adds
    // another window, so a test that opens two has two to close.
    MVEditorView& Open(const mvtest::ScoreBuilder& builder)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        // The tab carries the window's address as its data tag, which ties the tab to this window;
        // it is added before the window takes the focus.
        main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), "A");
        main->SetFocusedScore(w);
        MVEditorView& view = w->view;
        // The view holds a raw owning pointer: the empty score has to be deleted before the
        // pointer is overwritten, and release() then hands the built score over to the view.
        delete view.pScore;
        view.pScore = builder.Build().release();
        view.pScore->CommitChange();
        // Set after the commit, so that the score starts out as saved whatever the commit did to
        // the mark.
        view.pScore->bUnmodified = true;
        // The scene still shows the replaced score until it is rebuilt; selection works on what
        // the view has laid out.
        view.UpdateScene();
        return view;
    }
    // Two bars of quarters C C D C, so that ties, glissandi and string
    // articulations find their next note; staves 0 and 1 linked when asked.
    MVEditorView& OpenNotes(bool linked)
    {
        mvtest::ScoreBuilder builder;
        if (linked)
            builder.Part("Guitar", {mvtest::Standard(), mvtest::Standard()}).Link(0, 1);
        else
            builder.Part("Piano", {mvtest::Standard()});
        builder.Bars(2);
        for (unsigned s = 0; s < (linked ? 2u : 1u); ++s)
            for (unsigned b = 0; b < 2; ++b)
                for (unsigned i = 0; i < 4; ++i)
                    builder.Note(b, s, 0, 0.65f + 1.3f * float(i), MVNoteTypeQuarter, {i == 2 ? 36u : 35u});
        return Open(builder);
    }
    // One bar of bass drums on a percussion stave (built-in map), linked to a
    // second one when asked.
    MVEditorView& OpenDrums(bool linked)
    {
        mvtest::ScoreBuilder builder;
        if (linked)
            builder.Part("Drums", {mvtest::Percussion(), mvtest::Percussion()}).Link(0, 1);
        else
            builder.Part("Drums", {mvtest::Percussion()});
        builder.Bars(1);
        for (unsigned s = 0; s < (linked ? 2u : 1u); ++s)
            for (unsigned i = 0; i < 4; ++i)
                builder.Note(0, s, 0, 0.65f + 1.3f * float(i), MVNoteTypeQuarter, {35});
        return Open(builder);
    }
    // Walks the list of voice 0 only, counting rests as well as notes. Gives null when the voice
    // has fewer than index + 1 entries, so callers must ask for a position they have built.
    static MVNote* NoteAt(MVEditorView& view, unsigned bar, unsigned stave, unsigned index)
    {
        MVNote* note = view.pScore->GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; note && i < index; ++i)
            note = static_cast<MVNote*>(note->next);
        return note;
    }
    // Selects the note head of a pitch after dropping any earlier selection. The assertion needs a
    // void function and leaves only this helper when it fails; the calling test goes on.
    static void SelectPitch(MVEditorView& view, MVPitch* pitch)
    {
        view.Deselect(false);
        view.Select(&pitch->links[MVPitch::kNoteHeadLink]);
        ASSERT_EQ(view.GetSelectedPitch(), pitch);
    }
    // Name of the step that undo would take back next, or an empty text when there is none.
    static std::string Label(const MVEditorView& view)
    {
        const MVCommand* c = view.commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }
    // The tip's implementation pointer may still be null, which counts as not shown.
    bool TipShown()
    {
        LCocoaTooltipImpl* tip = main->GetBubbleTip().tip;
        return tip && tip->IsShown();
    }
};

struct FamilyCase {
    const char* family;
    int command;
    unsigned note;            // the selected note of bar 0
    const char* label;        // "" when the command adds no step
    const char* linkedLabel;  // the step's name over linked staves
    int setup = 0;            // a command run first, outside the comparison
    bool drums = false;       // on the percussion stave instead
};

// The score's lists of connections keep a removed connection for its
// command's redo: their counts are left out of the comparison.
std::string WithoutConnectionCounts(std::string dump)
{
    // Cuts the dump from the lyrics line to its end but keeps the line break before it:
    // "a\nlyrics=2..." becomes "a\n". A dump without that line is compared whole.
    const size_t at = dump.find("\nlyrics=");
    return at == std::string::npos ? dump : dump.substr(0, at + 1);
}

// Runs each row in a window of its own, first on a single stave and then on two linked ones. A row
// with a label must add exactly one step of that name, and one undo must give the same dump as
// before; a row without a label must leave the count alone. Linked copies must not add steps: the
// half duration on two staves still makes one.
TEST_F(MVMainDialogNotationCommandsTest, EachFamilyIsOneUndoStepThatUndoRestoresAlsoOverLinkedStaves)
{
    // Bar 0 holds C C D C: note 0 ties to note 1, note 1 slides to note 2.
    const FamilyCase cases[] = {
        {"accidental sharp", 2098, 0, "Set Accidental", "Set Accidental"},
        {"duration half", 2104, 0, "Set Duration", "Set Duration"},
        {"duration it has", 2105, 0, "", ""},
        {"one dot", 2111, 0, "Set Dots", "Set Duration"},
        {"dots it has", 2110, 0, "", ""},
        {"acciaccatura", 2114, 0, "Add grace note", "Add grace note"},
        {"to appoggiatura", 2117, 0, "Set grace note", "Set grace note"},
        {"arpeggio up", 2120, 0, "Set Arpeggio", "Set Arpeggio"},
        {"slide", 2123, 0, "Set Indeterminate Slide", "Set Indeterminate Slide"},
        {"shift slide", 2134, 1, "Create shift slide", "Create shift slide"},
        {"glissando", 2137, 1, "Create Glissando", "Create Glissando"},
        {"remove glissando", 2135, 1, "Delete Glissando", "Delete Glissando", 2137},
        {"remove glissando without one", 2135, 1, "", ""},
        {"tremolo", 2140, 0, "Set Tremolo", "Set Tremolo"},
        {"staccato", 2150, 0, "Set Accent", "Set Accent"},
        {"hammer-on", 2212, 1, "Create string articulation", "Create string articulation"},
        {"remove hammer-on", 2211, 1, "Delete string articulation", "Delete string articulation", 2212},
        {"remove string articulation without one", 2211, 1, "", ""},
        // The built-in map is copied into a new map of the score, named by
        // the presenter; a map of the score's own is updated in place.
        {"notehead cross", 2068, 0, "Set drumkit instrument notehead", "Set drumkit instrument notehead", 0, true},
        {"notehead slashed backward", 2192, 0, "Set drumkit instrument notehead", "Set drumkit instrument notehead",
         0, true},
        {"notehead on a map of the score", 2069, 0, "Update Drum Kit Map", "Update Drum Kit Map", 2068, true},
        {"parenthesis", 2072, 0, "Set add parenthesis", "Set add parenthesis"},
        {"tie", 4026, 0, "Set Tie", "Set Tie"},
        {"ties of the note", 4027, 0, "Set Tie", "Set Tie"},
        {"auto format", 1014, 0, "Auto layout score", "Auto layout score"},
    };
    for (bool linked : {false, true}) {
        for (const FamilyCase& c : cases) {
            SCOPED_TRACE(std::string(c.family) + (linked ? " linked" : ""));
            MVEditorView& view = c.drums ? OpenDrums(linked) : OpenNotes(linked);
            DialogPresenter presenter;
            view.pPresenter = &presenter;
            SelectPitch(view, NoteAt(view, 0, 0, c.note)->pitches[0]);
            // The setup has to have made a step, or the removal would be tested on nothing. The
            // note is looked up and selected again because the setup command may have left another
            // selection.
            if (c.setup) {
                main->Command(c.setup, 0);
                ASSERT_GT(view.commandStack.count, 0u);
                SelectPitch(view, NoteAt(view, 0, 0, c.note)->pitches[0]);
            }
            // One set of ids serves both dumps, so that an object present in both is named alike
            // and the texts can be compared.
            mvtest::ObjectIds ids;
            const std::string before = WithoutConnectionCounts(mvtest::DumpScore(*view.pScore, ids));
            // Taken after the setup, so that its steps are not counted as the command's.
            const uint32_t entries = view.commandStack.count;
            main->Command(c.command, 0);
            const char* label = linked ? c.linkedLabel : c.label;
            if (!*label) {
                EXPECT_EQ(view.commandStack.count, entries);
            } else {
                EXPECT_EQ(view.commandStack.count, entries + 1);
                EXPECT_EQ(Label(view), label);
                // A group left open would swallow the next edit into this step.
                EXPECT_EQ(view.commandStack.groupDepth, 0u);
                main->Command(1012, 0);
                const std::string after = WithoutConnectionCounts(mvtest::DumpScore(*view.pScore, ids));
                // Compared as a bool so that a failure prints the one dump after the undo, not
                // both.
                EXPECT_TRUE(after == before) << after;
            }
            // The presenter lives only for this round of the loop, so the view lets go of it
            // before the window closes.
            view.pPresenter = nullptr;
            main->CloseScoreWindow(main->GetFocusedScoreWindow());
        }
    }
}

// The same command sets the tie and takes it away, each time as a single step on both staves: the
// count goes from n to n + 1 to n + 2. Undoing the removal brings the tie back on both copies.
TEST_F(MVMainDialogNotationCommandsTest, ATieOnLinkedStavesIsOneStepOverEveryCopyAndGoesAgainTheSameWay)
{
    MVEditorView& view = OpenNotes(true);
    MVNote* first = NoteAt(view, 0, 0, 0);
    SelectPitch(view, first->pitches[0]);
    ASSERT_TRUE(first->pitches[0]->IsLinked());
    const uint32_t entries = view.commandStack.count;
    main->Command(4026, 0);
    EXPECT_EQ(view.commandStack.count, entries + 1);
    EXPECT_NE(first->pitches[0]->Marks().tie, nullptr);
    EXPECT_NE(NoteAt(view, 0, 1, 0)->pitches[0]->Marks().tie, nullptr);
    main->Command(4026, 0);
    EXPECT_EQ(view.commandStack.count, entries + 2);
    EXPECT_EQ(first->pitches[0]->Marks().tie, nullptr);
    EXPECT_EQ(NoteAt(view, 0, 1, 0)->pitches[0]->Marks().tie, nullptr);
    main->Command(1012, 0);
    EXPECT_NE(first->pitches[0]->Marks().tie, nullptr);
    EXPECT_NE(NoteAt(view, 0, 1, 0)->pitches[0]->Marks().tie, nullptr);
    // The parentheses reach the copy too, in one step.
    SelectPitch(view, first->pitches[0]);
    // The position is compared here, not the count: the undo above left an undone step that the
    // new one replaces, so the count need not grow by one, while the position always moves one on.
    const int32_t before = view.commandStack.currentIndex;
    main->Command(2072, 0);
    EXPECT_EQ(view.commandStack.currentIndex, before + 1);
    EXPECT_TRUE(first->pitches[0]->bParenthesized);
    EXPECT_TRUE(NoteAt(view, 0, 1, 0)->pitches[0]->bParenthesized);
}

TEST_F(MVMainDialogNotationCommandsTest, WithoutASelectionOnlyArticulationAndTiesShowATipAndTimerNineHidesIt)
{
    MVEditorView& view = OpenNotes(false);
    main->ShowWindow(true);
    Drain();
    const std::string before = mvtest::DumpScore(*view.pScore);
    // These need a selected note and must pass silently: no step, no tip and no change to the
    // score.
    for (int id : {2098, 2104, 2111, 2114, 2117, 2120, 2123, 2134, 2135, 2137, 2140, 2211, 2212, 2068, 2072, 4029})
        main->Command(id, 0);
    EXPECT_EQ(view.commandStack.count, 0u);
    EXPECT_EQ(main->nToolboxTipItem, 0);
    EXPECT_FALSE(TipShown());

    // The ribbon places its items as it paints: the notation tab once.
    main->SetTabToolBarCurSel(3);
    // Drawn once while the notation tab is in front, so the item the tip points at has a place;
    // the tab is then changed so that the command has to bring it back itself.
    PGCRelease(DrawContent(*main));
    main->SetTabToolBarCurSel(1);
    main->Command(2150, 0);
    EXPECT_EQ(main->GetCurrentTab(), 3);
    EXPECT_STREQ(main->szRibbonTip, "Select a note to use the More Symbols tool");
    EXPECT_TRUE(TipShown());
    // The clock is stepped to just before and just after the tip's end: it still shows at
    // 1,900,000 and is gone by 2,100,000 in total.
    m_clock.Advance(1'900'000);
    Drain();
    EXPECT_TRUE(TipShown());
    m_clock.Advance(200'000);
    // A fixed number of passes gives the timer room to fire and the tip to close without waiting
    // in real time.
    for (int i = 0; i < 5; ++i)
        Loop()->RunOnce(0);
    EXPECT_FALSE(TipShown());

    for (int id : {4026, 4027}) {
        // Cleared before each command, so the id found afterwards was set by that command and is
        // no leftover.
        main->nToolboxTipItem = 0;
        main->Command(id, 0);
        EXPECT_EQ(main->nToolboxTipItem, id);
        EXPECT_STREQ(main->szToolboxTip,
                     "Please select a valid tie host note. A tie connects two notes with the same pitch(es).");
    }
    // A note with no equal pitch after it takes no tie either.
    main->nToolboxTipItem = 0;
    // Note 1 is the second C, and the D after it has another pitch; note 0 would not do here,
    // since it is followed by an equal C.
    SelectPitch(view, NoteAt(view, 0, 0, 1)->pitches[0]);
    main->Command(4026, 0);
    EXPECT_EQ(main->nToolboxTipItem, 4026);
    EXPECT_EQ(view.commandStack.count, 0u);
    EXPECT_EQ(mvtest::DumpScore(*view.pScore), before);
}

// Covers both guards: no score at all, and a notehead number outside 0 to 8 on a selected drum
// note.
TEST_F(MVMainDialogNotationCommandsTest, NoteheadAboveEightAndCommandsWithoutAScoreDoNothing)
{
    // No window is open yet, so every one of these has to return before it touches a view or a
    // score.
    for (int id : {2098, 2150, 4026, 4027, 4031, 2072, 1039, 1032, 2086, 1310, 1065})
        main->Command(id, 0);
    EXPECT_EQ(main->nToolboxTipItem, 0);
    main->CmSetNotehead(9);
    MVEditorView& view = Open(mvtest::ScoreBuilder()
                                  .Part("Drums", {mvtest::Percussion()})
                                  .Bars(1)
                                  .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35}));
    DialogPresenter presenter;
    view.pPresenter = &presenter;
    SelectPitch(view, NoteAt(view, 0, 0, 0)->pitches[0]);
    main->CmSetNotehead(9);
    main->CmSetNotehead(-1);
    EXPECT_EQ(view.commandStack.count, 0u);
    // The counterpart to the refusals above: on the same note a valid notehead does make a step,
    // so the zero count came from the numbers 9 and -1 and not from the selection.
    main->Command(2068, 0);
    EXPECT_GT(view.commandStack.count, 0u);
    view.pPresenter = nullptr;
}

// Command 4031 picks voice index 2. Outside the chord-and-lyrics mode it can only show that voice,
// however often it is sent; inside the mode each call flips it, here from shown to hidden and
// back.
TEST_F(MVMainDialogNotationCommandsTest, SetVoiceShowsAHiddenVoiceAndOnlyTheChordAndLyricsModeFlipsIt)
{
    MVEditorView& view = OpenNotes(false);
    view.bVoiceShown[2] = false;
    main->Command(4031, 0);
    EXPECT_EQ(view.nActiveVoice, 2u);
    EXPECT_EQ(view.GetInputVoice(), 2u);
    EXPECT_TRUE(view.bVoiceShown[2]);
    main->Command(4031, 0);
    EXPECT_TRUE(view.bVoiceShown[2]);
    view.bChordLyricMode = true;
    main->Command(4031, 0);
    EXPECT_FALSE(view.bVoiceShown[2]);
    main->Command(4031, 0);
    EXPECT_TRUE(view.bVoiceShown[2]);
    // The note toolbox's voice buttons send the same.
    main->EvInterWinMessage(14, 1, 0);
    EXPECT_EQ(view.nActiveVoice, 1u);
    // Voices run from 0 to 3; 4 and -1 are ignored and the voice chosen before stays active.
    main->CmSetVoice(4);
    main->CmSetVoice(-1);
    EXPECT_EQ(view.nActiveVoice, 1u);
    // A tool's own voice wins while it runs.
    view.bVoiceOverride = true;
    view.nVoiceOverride = 3;
    EXPECT_EQ(view.GetInputVoice(), 3u);
}

TEST_F(MVMainDialogNotationCommandsTest, TheCurrentLayoutValueAddsNoStepButPageArrangementStillFitsTheView)
{
    MVEditorView& view = OpenNotes(false);
    MVScore& score = *view.pScore;
    const MVPageAlignmentType current = score.pageAlignment;
    // A place far off the score is pulled back towards it.
    view.SetTranslation(1e6f, 1e6f);
    main->CmPageAlign(current);
    EXPECT_EQ(view.commandStack.count, 0u);
    EXPECT_LT(view.GetTranslationX(), 1e6f);
    EXPECT_LT(view.GetTranslationY(), 1e6f);

    // Picks whichever arrangement is not in force, so the command is a real change whatever a new
    // score starts with.
    const MVPageAlignmentType other =
        current == MVPageAlignmentVertical ? MVPageAlignmentHorizontal : MVPageAlignmentVertical;
    main->Command(other == MVPageAlignmentHorizontal ? 1039 : 1040, 0);
    EXPECT_EQ(score.pageAlignment, other);
    EXPECT_EQ(Label(view), "Set Page Arrangement");

    // Pointers to members let one loop check every field. Each command is sent twice: the first
    // call stores the value as one step, the second finds it already there and adds none.
    const struct {
        int command;
        int32_t MVScore::*field;
        int32_t value;
        const char* label;
    } repetitions[] = {
        {2092, &MVScore::clefRepetition, 3, "Set Clef Repetition"},
        {2093, &MVScore::keyRepetition, 3, "Set Key Signature Repetition"},
        {2094, &MVScore::timeRepetition, 3, "Set Time Signature Repetition"},
        {1025, &MVScore::partLabelRepetition, 1, "Set Part Label Repetition"},
        {1028, &MVScore::fullLabelRepetition, 1, "Set Part Full Label Repetition"},
    };
    for (const auto& r : repetitions) {
        SCOPED_TRACE(r.label);
        const uint32_t entries = view.commandStack.count;
        main->Command(r.command, 0);
        EXPECT_EQ(score.*r.field, r.value);
        EXPECT_EQ(Label(view), r.label);
        main->Command(r.command, 0);
        EXPECT_EQ(view.commandStack.count, entries + 1);
    }
    // Hiding empty staves of a one-stave score does nothing; with two
    // staves it is one step.
    const uint32_t entries = view.commandStack.count;
    // Both commands, hiding and its opposite, are tried on the single stave, and neither may add a
    // step.
    main->Command(2086, 0);
    main->Command(2087, 0);
    EXPECT_EQ(view.commandStack.count, entries);
    MVEditorView& two = Open(mvtest::ScoreBuilder()
                                 .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                                 .Bars(2)
                                 .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35}));
    main->Command(2086, 0);
    EXPECT_EQ(two.commandStack.count, 1u);

    // The chord display is a setting, with or without a score.
    main->Command(1311, 0);
    EXPECT_EQ(LUserSettingGet<int>("Settings", "ChordFlag", 0), 2);
    // Two windows are open by now, the one-stave score and the two-stave one, so closing twice
    // leaves no score for the last command.
    main->CloseScoreWindow(main->GetFocusedScoreWindow());
    main->CloseScoreWindow(main->GetFocusedScoreWindow());
    main->Command(1312, 0);
    EXPECT_EQ(LUserSettingGet<int>("Settings", "ChordFlag", 0), 3);
}

// Two commands, 1160 and 1162, flip the same mode. With "1" stored the view goes from on to off
// and back to on, and the setting still reads "1": the mode belongs to the open view and is not
// written back.
TEST_F(MVMainDialogNotationCommandsTest, BeamAutoModeTwiceComesBackAndLeavesTheSettingAsItWas)
{
    MVEditorView& view = OpenNotes(false);
    for (const char* stored : {"0", "1"}) {
        LUserSettingSetString("Settings", "AutoBeamMode", stored);
        // The view was opened before the setting was changed, so its own flag is set to match;
        // both then agree on the starting mode.
        view.bAutoBeam = stored[0] == '1';
        const bool start = main->IsBeamAutoMode();
        main->Command(1160, 0);
        EXPECT_EQ(view.bAutoBeam, !start);
        EXPECT_EQ(main->GetToolBarItemCheck(1160), !start);
        main->Command(1162, 0);
        EXPECT_EQ(view.bAutoBeam, start);
        char value[260];
        LUserSettingGetString("Settings", "AutoBeamMode", "", value);
        EXPECT_STREQ(value, stored);
    }
    // Without a score the setting answers, empty counting as on.
    main->CloseScoreWindow(main->GetFocusedScoreWindow());
    LUserSettingSetString("Settings", "AutoBeamMode", "");
    EXPECT_TRUE(main->IsBeamAutoMode());
    EXPECT_FALSE(main->CmBeamAutoMode());
    // Exactly one request, from the call without a score; the earlier ones, made with a score
    // open, did not ask for one.
    EXPECT_EQ(main->prompts, std::vector<std::string>{"Beams"});
}

// The dialog offers the stored maximum, 6, and is answered with 2; the change is one closed step
// that a single undo takes back completely.
TEST_F(MVMainDialogNotationCommandsTest, MeasuresPerLineIsOneTidyBarWidthStepAndCancelledOrOutOfRangeIsNone)
{
    MVEditorView& view = OpenNotes(false);
    DialogPresenter presenter;
    view.pPresenter = &presenter;
    LUserSettingSetString("Settings", "AutoLayoutMaxMeasure", "6");
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(*view.pScore, ids);
    main->Command(1072, 0);
    EXPECT_EQ(presenter.proposed, 6);
    EXPECT_EQ(view.commandStack.count, 1u);
    EXPECT_EQ(Label(view), "Tidy Bar Width");
    EXPECT_EQ(view.commandStack.groupDepth, 0u);
    main->Command(1012, 0);
    EXPECT_EQ(mvtest::DumpScore(*view.pScore, ids), before);
    // A later edit is a step of its own.
    main->Command(1016, 0);
    // The undone step is dropped when the new one is added, so the count is 1 again, and the label
    // shows that the new edit did not join the old group.
    EXPECT_EQ(view.commandStack.count, 1u);
    EXPECT_NE(Label(view), "Tidy Bar Width");

    // The dialog is still shown for each of these, but its answer is refused. Together with the
    // first call and the cancelled one that makes 1 + 3 + 1 = 5 showings and no further step.
    for (int measures : {0, -3, 101}) {
        presenter.measures = measures;
        main->Command(1072, 0);
    }
    presenter.measures = 2;
    presenter.ok = false;
    main->Command(1072, 0);
    EXPECT_EQ(presenter.shown, 5);
    EXPECT_EQ(view.commandStack.count, 1u);
    view.pPresenter = nullptr;
}

// Strict mode and the formatting of new notes exclude each other: turning either on turns the
// other off. Both directions are checked, with the hint bar in between.
TEST_F(MVMainDialogNotationCommandsTest, StrictAutoFormatShowsItsHintAndExcludesTheNewNotesToggle)
{
    MVEditorView& view = Open(mvtest::ScoreBuilder()
                                  .Part("Piano", {mvtest::Standard()})
                                  .Bars(2)
                                  .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35}));
    DialogPresenter presenter;
    presenter.alertAnswer = 1; // "No"
    view.pPresenter = &presenter;
    // Turns on formatting of new notes first, so that strict mode has something to switch off.
    main->Command(1065, 0);
    EXPECT_TRUE(main->GetToolBarItemCheck(1071));
    main->Command(1383, 0);
    EXPECT_TRUE(view.pScore->bStrictMode);
    EXPECT_FALSE(main->GetToolBarItemCheck(1071));
    EXPECT_FALSE(main->bAutoFormatNewNotes);
    EXPECT_EQ(main->szInfoBarText,
              std::string("Strict Auto Format will automatically arrange notes. To change this, open:"));
    EXPECT_TRUE(main->bInfoBarAutoFormat);
    // The half-empty bar asked about rests and was formatted.
    EXPECT_EQ(presenter.alerts, std::vector<std::string>{"Auto Format"});
    EXPECT_EQ(Label(view), "Auto format score");
    // The hint stays over other commands until its close button.
    main->Command(1380, 0);
    EXPECT_TRUE(main->infoBar.IsShown());
    main->Command(1385, 0);
    EXPECT_FALSE(main->infoBar.IsShown());
    // Auto format of new notes turns strict mode off.
    main->Command(1065, 0);
    EXPECT_FALSE(view.pScore->bStrictMode);
    view.pPresenter = nullptr;
}

TEST_F(MVMainDialogNotationCommandsTest, ChordAndLyricsModeAsksOnlyForAnEmptySingleStave)
{
    // The result when the question is not asked at all, here for a score with two staves and for
    // one that has notes.
    constexpr int kOther = 0x6F746872;
    MVEditorView& two = Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(2));
    EXPECT_EQ(main->TryEnterChordLyricsMode(two), kOther);
    MVEditorView& notes = OpenNotes(false);
    EXPECT_EQ(main->TryEnterChordLyricsMode(notes), kOther);
    EXPECT_TRUE(mvtest::Alerts().shown.empty());

    // The stave's only content is its lyrics, sung on the rests that carry
    // them.
    MVEditorView& empty = Open(mvtest::ScoreBuilder()
                                   .Part("Voice", {mvtest::Standard()})
                                   .Bars(2)
                                   .Rest(0, 0, 0, 0.65f, MVNoteTypeHalf)
                                   .Rest(1, 0, 0, 0.65f, MVNoteTypeHalf));
    MVScore& lyrics = *empty.pScore;
    for (unsigned bar : {0u, 1u}) {
        MVNote* note = NoteAt(empty, bar, 0, 0);
        ASSERT_NE(note, nullptr);
        MVLyric* lyric = lyrics.CreateLyric(1);
        lyrics.SetLyricString(*lyric, bar ? "la" : "Ah");
        MVCellBinding binding;
        // Each lyric is bound to the rest at the start of its bar, and text and binding are set
        // before it is attached to the score.
        binding.note = note;
        binding.y = lyrics.GetDefaultLyricYPos(*note, 1);
        lyrics.SetLyricBinding(*lyric, binding);
        lyrics.AttachLyric(lyric, nullptr);
    }
    lyrics.CommitChange();
    empty.UpdateScene();
    const std::string before = mvtest::DumpScore(*empty.pScore);
    // Makes sure the dump contains the lyrics; without them the later comparison would not notice
    // that they were changed.
    ASSERT_NE(before.find("Ah"), std::string::npos) << before;
    // Answers count the buttons from 1, so 2 is "Cancel" and 3 is "Print Normally". Both are
    // handed back to the caller and leave the mode, the score and the staves alone; only 1 enters
    // the mode.
    for (int answer : {2, 3}) {
        mvtest::Alerts().answers = {answer};
        EXPECT_EQ(main->TryEnterChordLyricsMode(empty), answer);
        EXPECT_FALSE(empty.bChordLyricMode);
    }
    ASSERT_EQ(mvtest::Alerts().shown.size(), 2u);
    const mvtest::ShownAlert& shown = mvtest::Alerts().shown[0];
    EXPECT_EQ(shown.caption, "Chord and Lyrics Mode");
    EXPECT_EQ(shown.text, "There are no any notes on the staff in the score. Do you want to only print chord and "
                          "lyrics on the staff?");
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Print Compactly", "Cancel", "Print Normally"}));
    EXPECT_EQ(mvtest::DumpScore(*empty.pScore), before);
    EXPECT_TRUE(main->shifts.empty());
}

// Entering collapses the stave and shifts what is attached to it; leaving undoes both without an
// undo step. The score must end up identical, and still marked as saved, since the mode is only
// for display and printing.
TEST_F(MVMainDialogNotationCommandsTest, ChordAndLyricsModeShiftsATablatureStaveAndBackKeepingTheSavedMark)
{
    MVEditorView& view = Open(mvtest::ScoreBuilder().Part("Guitar", {mvtest::Tablature(6)}).Bars(2));
    MVStave& stave = *view.pScore->GetStave(0);
    stave.lineDistance = 1.5f;
    // The line distance was changed directly on the stave, so the saved mark is set again as the
    // starting state.
    view.pScore->bUnmodified = true;
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(*view.pScore, ids);
    mvtest::Alerts().answers = {1};
    EXPECT_EQ(main->TryEnterChordLyricsMode(view), 1);
    EXPECT_TRUE(view.bChordLyricMode);
    EXPECT_TRUE(stave.bCollapsed);
    EXPECT_TRUE(view.pScore->bUnmodified);
    main->LeaveChordLyricsMode(view);
    EXPECT_FALSE(view.bChordLyricMode);
    EXPECT_FALSE(stave.bCollapsed);
    ASSERT_EQ(main->shifts.size(), 2u);
    // With a line distance of 1.5 the way in is 0.1 - 1.875 = -1.775, and the way back is the same
    // amount with the other sign.
    EXPECT_FLOAT_EQ(main->shifts[0], 0.1f - 1.875f);
    EXPECT_FLOAT_EQ(main->shifts[1], 1.775f);
    EXPECT_EQ(mvtest::DumpScore(*view.pScore, ids), before);
    EXPECT_TRUE(view.pScore->bUnmodified);
    // Leaving again does nothing.
    main->LeaveChordLyricsMode(view);
    EXPECT_EQ(main->shifts.size(), 2u);
}

// Leaving may expand only a stave that entering collapsed. One that was collapsed before is
// neither shifted nor expanded, and a score already marked as changed is not turned into a saved
// one.
TEST_F(MVMainDialogNotationCommandsTest, AStaveTheUserCollapsedStaysCollapsedAndUnshifted)
{
    MVEditorView& view = Open(mvtest::ScoreBuilder().Part("Voice", {mvtest::Standard()}).Bars(1));
    MVStave& stave = *view.pScore->GetStave(0);
    stave.bCollapsed = true;
    view.pScore->bUnmodified = false;
    mvtest::Alerts().answers = {1};
    EXPECT_EQ(main->TryEnterChordLyricsMode(view), 1);
    main->LeaveChordLyricsMode(view);
    EXPECT_TRUE(stave.bCollapsed);
    EXPECT_TRUE(main->shifts.empty());
    EXPECT_FALSE(view.pScore->bUnmodified);

    // A standard stave goes by 0.9 each way.
    stave.bCollapsed = false;
    // One scripted answer is given for each question, so the second entry needs its own.
    mvtest::Alerts().answers = {1};
    EXPECT_EQ(main->TryEnterChordLyricsMode(view), 1);
    main->LeaveChordLyricsMode(view);
    // The first round recorded no shifts, so these two belong to the second round alone.
    ASSERT_EQ(main->shifts.size(), 2u);
    EXPECT_FLOAT_EQ(main->shifts[0], -0.9f);
    EXPECT_FLOAT_EQ(main->shifts[1], 0.9f);
}

} // namespace
