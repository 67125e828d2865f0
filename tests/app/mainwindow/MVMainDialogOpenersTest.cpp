// The main window's modal openers on the null backend: the drum kit and
// tuning of the selected stave, the note and voice colours and the chord
// names' font, with the undo steps each leaves.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/MVCommand.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/dialogs/MVPartsDialog.h"
#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "tests/support/MVFloatingPlace.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// The colour dialogs answered from the test; what they were shown kept.
class ColourMain : public MainDialog {
public:
    void ShowDialogOpenScore(const char* tool) override { prompts.push_back(tool); }
    bool RunPitchColorDialog(LGuiColor& colour) override
    {
        // The proposed colour is kept before the answer overwrites it, so a test can check what
        // the command offered.
        shownPitchColours.push_back(colour);
        // The answer is written even when ok is false, so a cancelled run also checks that the
        // command ignores the colour handed back.
        colour = pitchAnswer;
        return ok;
    }
    bool RunVoiceColorDialog(LGuiColor* colours) override
    {
        ++voiceDialogs;
        // A voice without an answer keeps the colour the command passed in, so OK with no answers
        // set stands for a dialog confirmed unchanged.
        for (unsigned v = 0; v < 4; ++v)
            if (voiceAnswer[v].set)
                colours[v] = voiceAnswer[v].colour;
        return ok;
    }
    // The flag is needed because a default LGuiColor is itself a colour, black, and could not mean
    // "no answer".
    struct Answer {
        bool set = false;
        LGuiColor colour;
    };
    std::vector<std::string> prompts;
    // Grows by one for each note colour dialog, so its size also tells whether one was opened.
    std::vector<LGuiColor> shownPitchColours;
    LGuiColor pitchAnswer;
    Answer voiceAnswer[4];
    int voiceDialogs = 0;
    // The result both colour dialogs return: true for OK, false for Cancel.
    bool ok = true;
};

// Answers the editor's dialogs without showing a window. The drum kit and tuning dialogs only
// leave their name in asked and count as cancelled, so opening them can be checked without an undo
// step following; the chord font dialog also fills in an answer.
class Presenter : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override { return -1; }
    bool EditBend(MVBendInfo&) override { return false; }
    // The comma operator records the name first and then yields false as the return value.
    bool Present(MVDrumKitDlg&) override { return asked.push_back("drumkit"), false; }
    bool Present(MVTuningDlg&) override { return asked.push_back("tuning"), false; }
    bool Present(MVChordFontDialog& d) override
    {
        asked.push_back("chordfont");
        // Read before the next line replaces it: this is the size the command put into the dialog,
        // already multiplied by the stave height.
        shownFontSize = d.font.size;
        d.font.size = chordFontSize;
        d.colour = LGuiColor8(0, 0, 200);
        return chordFontOk;
    }
    std::vector<std::string> asked;
    float shownFontSize = 0;
    float chordFontSize = 0;
    bool chordFontOk = true;
};

bool Same(const LGuiColor& a, const LGuiColor& b)
{
    return LGuiColorSame(a, b);
}

// Runs the openers against a main window without a real display. A test starts with no score,
// which some use to check a command's behaviour then; NoteAt, SelectPitch, Focus, Steps and Top go
// through view and may be called only after Open.
class MVMainDialogOpenersTest : public mvtest::HeadlessMainDialog<ColourMain> {
protected:
    MVMainDialogOpenersTest() : HeadlessMainDialog("MVMainDialogOpenersTest.") {}
    void TearDown() override
    {
        // The view holds a plain pointer to the fixture's presenter, so it is detached while the
        // view still exists, before the base class tears down. The view is null if Open was not
        // reached.
        if (view)
            view->pPresenter = nullptr;
        HeadlessMainDialog::TearDown();
    }
    // A piano stave, a guitar tablature and a drum stave; two bars of four
    // quarters on each.
    MVEditorView& Open()
    {
        mvtest::ScoreBuilder builder;
        // The parts' order gives the stave numbers used throughout: 0 is the piano, 1 the
        // tablature, 2 the drums.
        builder.Part("Piano", {mvtest::Standard()})
            .Part("Guitar", {mvtest::Tablature()})
            .Part("Drums", {mvtest::Percussion()})
            .Bars(2);
        // Each bar gets notes at 0.65, 1.95, 3.25 and 4.55 with the pitch values 35 to 38, the
        // same on the three staves.
        for (unsigned s = 0; s < 3; ++s)
            for (unsigned b = 0; b < 2; ++b)
                for (unsigned i = 0; i < 4; ++i)
                    builder.Note(b, s, 0, 0.65f + 1.3f * float(i), MVNoteTypeQuarter, {35u + i});
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        // The window's address serves as the tab's data tag, which ties the tab to this window.
        main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), "A");
        main->SetFocusedScore(w);
        EXPECT_EQ(main->GetFocusedScoreWindow(), w);
        view = &w->view;
        // The view's pointer to the score is a raw one: the empty score is deleted first, and
        // release() then hands over the built one. References to the old score must not be kept
        // across this.
        delete view->pScore;
        view->pScore = builder.Build().release();
        // The score is committed before the scene is built from it. The tests count on this
        // leaving no undo step: Steps() is 0 after Open.
        view->pScore->CommitChange();
        view->UpdateScene();
        view->pPresenter = &presenter;
        return *view;
    }
    MVNote* NoteAt(unsigned bar, unsigned stave, unsigned index)
    {
        // Only voice 0 is searched, by following the next links from its head. An index past the
        // last note gives null; with four notes per bar, 0 to 3 are valid.
        MVNote* note = view->pScore->GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; note && i < index; ++i)
            note = static_cast<MVNote*>(note->next);
        return note;
    }
    void SelectPitch(MVPitch* pitch)
    {
        view->Deselect(false);
        view->Select(&pitch->links[MVPitch::kNoteHeadLink]);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(view->GetSelectedPitch(), pitch);
    }
    // The head under the pointer.
    void Focus(MVPitch* pitch) { view->pFocusLink = &pitch->links[MVPitch::kNoteHeadLink]; }
    // The index is that of the last command done, -1 when there is none: an empty history gives 0,
    // two commands give index 1 and so 2. Undo lowers it again.
    int Steps() const { return view->commandStack.currentIndex + 1; }
    std::string Top() const
    {
        // With nothing left to undo there is no current command, and the name is empty.
        const MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }

    // Borrowed from the score window that Open creates.
    MVEditorView* view = nullptr;
    Presenter presenter;
};

TEST_F(MVMainDialogOpenersTest, DrumKitAndTuningOpenOnlyForTheirOwnStave)
{
    Open();
    main->SetTabToolBarCurSel(4);
    // The pointer on a tablature note: the drum kit command gives the
    // drums guidance.
    Focus(NoteAt(0, 1, 0)->pitches[0]);
    // Emptied first, so that the text compared below must come from this command.
    main->szRibbonTip[0] = 0;
    main->Command(2057, 0);
    EXPECT_TRUE(presenter.asked.empty());
    EXPECT_STREQ(main->szRibbonTip,
                 "To use the Drum Kit, create a new drum kit score or select the drum kit staff");
    // ... and the tuning command the tuning dialog.
    main->Command(2081, 0);
    EXPECT_EQ(presenter.asked, (std::vector<std::string>{"tuning"}));

    // A drum note opens the kit; the tuning command there only guides.
    presenter.asked.clear();
    Focus(NoteAt(1, 2, 3)->pitches[0]);
    // A second command number that leads to the drum kit, beside 2057.
    main->Command(2028, 0);
    main->SetTabToolBarCurSel(5);
    main->Command(2081, 0);
    // The single entry comes from the drum kit command; had the tuning command opened its dialog
    // too, "tuning" would follow it.
    EXPECT_EQ(presenter.asked, (std::vector<std::string>{"drumkit"}));
    EXPECT_EQ(main->nRibbonTipItem, 2081);

    // A selected head is not the one under the pointer.
    presenter.asked.clear();
    // The drum note focused above would still open the kit, so the focus is dropped before the
    // selection is tried alone.
    view->pFocusLink = nullptr;
    SelectPitch(NoteAt(1, 2, 3)->pitches[0]);
    main->Command(2028, 0);
    EXPECT_TRUE(presenter.asked.empty());
    // A bar selection of the drum stave alone, without a focused head.
    view->Deselect(false);
    view->nBarSelectionStart = 0;
    view->nBarSelectionCount = 1;
    view->nBarSelectionStave = 2;
    main->Command(2057, 0);
    // Over every stave: no stave is selected.
    view->nBarSelectionStave = -1;
    main->Command(2057, 0);
    // One entry for two commands: the selection on stave 2 opened the kit, the one with stave -1
    // did not.
    EXPECT_EQ(presenter.asked, (std::vector<std::string>{"drumkit"}));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(MVMainDialogOpenersTest, ANoteColourChangesOnlyWhatItChanges)
{
    // Without a score the command asks for one, naming the tool, and opens no colour dialog.
    main->Command(2088, 0);
    EXPECT_EQ(main->prompts, (std::vector<std::string>{"Note Color"}));
    Open();
    MVScore& score = *view->pScore;
    // Made different from black, so that the colour shown below can only have come from the voice.
    score.voiceColors[0] = LGuiColor8(200, 0, 0);

    // Nothing selected: the tip, no dialog.
    main->Command(2088, 0);
    EXPECT_STREQ(main->szRibbonTip, "Select a note or measure to use the Note Color tool");
    EXPECT_EQ(main->nRibbonTipItem, 2088);
    EXPECT_TRUE(main->shownPitchColours.empty());

    // A black note shows its voice's colour; choosing that again adds no
    // command.
    MVPitch* pitch = NoteAt(0, 0, 1)->pitches[0];
    SelectPitch(pitch);
    main->pitchAnswer = score.voiceColors[0];
    main->Command(2088, 0);
    ASSERT_EQ(main->shownPitchColours.size(), 1u);
    EXPECT_TRUE(Same(main->shownPitchColours[0], score.voiceColors[0]));
    EXPECT_EQ(Steps(), 0);
    // Cancel changes nothing either.
    main->ok = false;
    main->pitchAnswer = LGuiColor8(0, 200, 0);
    main->Command(2088, 0);
    EXPECT_EQ(Steps(), 0);
    // A default colour means the note has none of its own, and the voice's colour is offered for
    // it.
    EXPECT_TRUE(Same(pitch->color, LGuiColor{}));
    // Another colour: one step.
    main->ok = true;
    main->Command(2088, 0);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Top(), "Set pitch color");
    EXPECT_TRUE(Same(pitch->color, LGuiColor8(0, 200, 0)));
    // Its own colour is shown now.
    main->Command(2088, 0);
    // The note's own colour now goes before the voice's. The answer is still that same colour, so
    // confirming it adds no second step.
    EXPECT_TRUE(Same(main->shownPitchColours.back(), LGuiColor8(0, 200, 0)));
    EXPECT_EQ(Steps(), 1);

    // A bar of the drum stave: every pitch in one step, shown black.
    view->Deselect(false);
    view->nBarSelectionStart = 1;
    view->nBarSelectionCount = 1;
    view->nBarSelectionStave = 2;
    main->pitchAnswer = LGuiColor8(10, 20, 30);
    main->Command(2088, 0);
    // Voice 0 is red here and these notes have no colour of their own, yet a bar selection is
    // offered black rather than the voice's colour.
    EXPECT_TRUE(Same(main->shownPitchColours.back(), LGuiColor{}));
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(Top(), "Set pitch color");
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_TRUE(Same(NoteAt(1, 2, i)->pitches[0]->color, LGuiColor8(10, 20, 30))) << i;
    // Bar 0 of the same stave lies outside the selection and must stay as it was.
    EXPECT_TRUE(Same(NoteAt(0, 2, 0)->pitches[0]->color, LGuiColor{}));
    // One undo clears the four notes together and leaves the earlier step alone, so the piano note
    // stays green.
    view->Undo();
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_TRUE(Same(NoteAt(1, 2, i)->pitches[0]->color, LGuiColor{})) << i;
    EXPECT_TRUE(Same(pitch->color, LGuiColor8(0, 200, 0)));
}

TEST_F(MVMainDialogOpenersTest, VoiceColoursAddAStepOnlyForAChange)
{
    main->Command(2177, 0);
    EXPECT_EQ(main->voiceDialogs, 0);
    Open();
    MVScore& score = *view->pScore;
    const LGuiColor before = score.voiceColors[2];
    main->Command(2177, 0);
    EXPECT_EQ(main->voiceDialogs, 1);
    EXPECT_EQ(Steps(), 0);

    // Only voice 2 is answered. The colour reaches the command's array even on Cancel, so the run
    // with ok false checks that it is not taken over into the score.
    main->voiceAnswer[2] = {true, LGuiColor8(1, 2, 3)};
    main->ok = false;
    main->Command(2177, 0);
    EXPECT_EQ(Steps(), 0);
    main->ok = true;
    main->Command(2177, 0);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Top(), "Set Voice Color");
    EXPECT_TRUE(Same(score.voiceColors[2], LGuiColor8(1, 2, 3)));
    view->Undo();
    EXPECT_TRUE(Same(score.voiceColors[2], before));
}

TEST_F(MVMainDialogOpenersTest, TheChordFontIsOneStepOverTheDefaultAndEveryChord)
{
    main->Command(2210, 0);
    EXPECT_TRUE(presenter.asked.empty());
    Open();
    MVScore& score = *view->pScore;
    std::vector<MVChord*> chords;
    // Two bars of the piano and tablature staves give four chords.
    for (unsigned b = 0; b < 2; ++b)
        for (unsigned s = 0; s < 2; ++s) {
            auto* chord = new MVChord;
            std::snprintf(chord->chordInfo.name, sizeof chord->chordInfo.name, "%s", "G7");
            score.GetCell(b, s)->chords.AddHead(chord);
            // These pointers are used again after the command and after Undo, so the test relies
            // on the chords being changed in place and not replaced.
            chords.push_back(chord);
        }
    const float height = score.staveHeight;
    // Stored sizes are multiples of the stave height while the dialog works with the product, so
    // converting back needs a height above zero.
    ASSERT_GT(height, 0.0f);
    const LFontAttributes font = score.chordNameFont;

    presenter.chordFontOk = false;
    main->Command(2210, 0);
    EXPECT_FLOAT_EQ(presenter.shownFontSize, font.size * height);
    EXPECT_EQ(Steps(), 0);

    presenter.chordFontOk = true;
    // Divided by the stave height again, this answer must be stored as 2.0.
    presenter.chordFontSize = 2.0f * height;
    main->Command(2210, 0);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Top(), "Set default chord name style");
    EXPECT_FLOAT_EQ(score.chordNameFont.size, 2.0f);
    EXPECT_EQ(score.chordNameFont.sizeUnit, LFontAttributes::kUnitContext);
    for (MVChord* chord : chords) {
        EXPECT_FLOAT_EQ(chord->font.size, 2.0f);
        EXPECT_TRUE(Same(chord->colour, LGuiColor8(0, 0, 200)));
    }
    view->Undo();
    EXPECT_EQ(Steps(), 0);
    EXPECT_FLOAT_EQ(score.chordNameFont.size, font.size);
    for (MVChord* chord : chords) {
        // 0.3 is the size a new chord has, as the test sets none; undo must bring back the chord's
        // own size, not the score's default.
        EXPECT_FLOAT_EQ(chord->font.size, 0.3f);
        EXPECT_TRUE(Same(chord->colour, LGuiColor{}));
    }
}

} // namespace

// The parts dialog and the score settings dialog float at the main
// window's right, the parts dialog lower down.
TEST_F(MVMainDialogOpenersTest, TheFloatingDialogsOpenBesideTheMainWindow)
{
    Open();
    auto expected = [&](LWindow& window, int offset) { return mvtest::FloatingPlace(*main, window, offset); };
    auto placed = [](LWindow& window) {
        // A pair lets x and y be compared in one check.
        std::pair<int, int> at;
        window.GetWindowPosition(at.first, at.second);
        return at;
    };
    main->OpenPartStaveSettings();
    ASSERT_NE(main->pPartsDialog, nullptr);
    EXPECT_EQ(placed(*main->pPartsDialog), expected(*main->pPartsDialog, 243));
    EXPECT_TRUE(main->pPartsDialog->IsWindowVisible());

    main->OpenScoreSettings();
    // The cast gives null both for no dialog and for one of another type, so the check below
    // covers the two cases.
    auto* settings = dynamic_cast<MVScoreSettingsDialog*>(main->pScoreDialog);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(placed(*settings), expected(*settings, 98));
    EXPECT_TRUE(settings->IsWindowVisible());
    EXPECT_NE(placed(*settings), placed(*main->pPartsDialog));
}

// Showing the score settings opens them, or brings the open dialog back:
// opening again leaves an open one alone.
TEST_F(MVMainDialogOpenersTest, ShowingTheScoreSettingsBringsTheOpenDialogBack)
{
    Open();
    main->ShowScoreSettings();
    auto* settings = dynamic_cast<MVScoreSettingsDialog*>(main->pScoreDialog);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(main->bScoreDialogClosed);
    EXPECT_TRUE(settings->IsWindowVisible());

    // Hidden but not closed: the dialog object stays, which is the state that tells the two
    // openers apart.
    settings->ShowWindow(false);
    ASSERT_FALSE(settings->IsWindowVisible());
    main->OpenScoreSettings();
    EXPECT_FALSE(settings->IsWindowVisible());
    main->ShowScoreSettings();
    // The same pointer shows that the dialog was reused and no second one made.
    EXPECT_EQ(main->pScoreDialog, settings);
    EXPECT_TRUE(settings->IsWindowVisible());
}
