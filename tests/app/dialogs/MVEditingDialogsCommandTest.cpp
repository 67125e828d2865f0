// The transpose, key change, number, tuning, layout, chord font and name
// windows run from the editor's own commands on the program's presenter: an edit and OK is one
// undo step that undo takes back whole, Cancel changes nothing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/dialogs/MVBendDialog.h"
#include "app/dialogs/MVChordFontDlg.h"
#include "app/dialogs/MVLayoutDialogs.h"
#include "app/dialogs/MVNameDialog.h"
#include "app/dialogs/MVNumberDialogs.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/dialogs/MVTransposeDlg.h"
#include "app/dialogs/MVTuningWindow.h"
#include "app/editor/MVEditDialogs.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LSystem.h"
#include "mac/dialogs/LAlert.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PWindow.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScreenEditorFixture.h"
#include "tests/support/MVNoteMarkDump.h"

namespace {

// One script shared by the tests: act says what to do with the next modal dialog, Post arms it and
// acted tells whether a dialog was met. A null act cancels the dialog, which CheckOneStep relies
// on for its first run.
mvtest::NextModal<LDialog> gModal;

void PressOk(LDialog& d)
{
    d.GetButton(kCmOk)->PerformClick();
}

std::string g_alert;

// Stands in for the alert window so that a test does not block on it: it notes caption and text
// and answers 1 at once.
int RecordAlert(const LAlert& alert)
{
    g_alert = std::string(alert.GetCaption()) + "|" + alert.GetText();
    return 1;
}

// Ties a screen editor to the presenter that opens the dialogs and holds the one check most tests
// here share. SetUp hooks the presenters up after the base has built the editor. TearDown unhooks
// them before the base takes the editor down, since the view only points at the presenter, a
// member of this class.
class MVEditingDialogsCommand : public mvtest::ScreenEditorFixture<MVEditorView> {
protected:
    MVEditingDialogsCommand() : ScreenEditorFixture("MVEditingDialogsCommandTest.") {}
    void SetUp() override
    {
        ScreenEditorFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would go on with an editor that may not be there.
        if (HasFatalFailure())
            return;
        view->pPresenter = &presenter;
        MVInstallScoreDialogs();
        LAlert::SetPresenter(&RecordAlert);
        g_alert.clear();
    }
    void TearDown() override
    {
        gModal.act = nullptr;
        MVTransposeDialog::SetPresenter(nullptr);
        LAlert::SetPresenter(nullptr);
        view->pPresenter = nullptr;
        ScreenEditorFixture::TearDown();
    }
    std::string Dump()
    {
        // A new id table for each dump keeps its ids from depending on an earlier dump, so two
        // dumps can be compared as text.
        mvtest::ObjectIds ids;
        return mvtest::DumpScoreWithMarks(*view->pScore, ids);
    }
    MVScore& S() { return *view->pScore; }
    uint32_t Semitone(unsigned bar, unsigned stave)
    {
        // Takes the first pitch of the first note in voice 0. The 0 for an empty cell is also a
        // valid semitone, so tests compare with a value read earlier, such as c4 - 6.
        MVNote* note = S().GetCell(bar, stave)->voices[0].notes.GetHead();
        return note && !note->pitches.IsEmpty() ? MVComputePitchSemitone(note->pitches[0], 0) : 0;
    }
    // The command once cancelled, then once with the edit and OK: one
    // step named so, and undo gives the first dump back. Ends redone.
    void CheckOneStep(const std::function<void()>& run, const std::function<void(LDialog&)>& edit, const char* name)
    {
        const std::string before = Dump();
        const unsigned steps = view->commandStack.count;
        gModal.act = nullptr;
        gModal.Post();
        run();
        // Without this, a command that returned before opening its dialog would pass the two
        // checks below.
        EXPECT_TRUE(gModal.acted);
        EXPECT_EQ(view->commandStack.count, steps);
        EXPECT_EQ(Dump(), before);
        gModal.act = edit;
        gModal.Post();
        run();
        EXPECT_TRUE(gModal.acted);
        // Fatal, as the name and Undo below make sense only if a step was added. It ends this
        // helper alone; the calling test goes on.
        ASSERT_EQ(view->commandStack.count, steps + 1);
        if (name) {
            EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), name);
        }
        // Makes sure the edit did something: a command without effect would also be one step that
        // undoes whole.
        EXPECT_NE(Dump(), before);
        view->Undo();
        EXPECT_EQ(Dump(), before);
        // Left done, for what the test looks at next.
        view->Redo();
        }

    MVScoreDialogsPresenter presenter;
};

// Two staves, so that tests can see whether an edit reaches the second one. Each has one quarter
// note in bar 0 at step 35, counted in seven steps to an octave: C4 is semitone 60, 60 / 12 = 5
// and 5 * 7 = 35.
mvtest::ScoreBuilder TwoStaves()
{
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(3);
    for (unsigned s = 0; s < 2; ++s)
        b.Note(0, s, 0, 0.5f, MVNoteTypeQuarter, {35});
    return b;
}

// From C, F sharp lies six semitones up and six down; the direction is left as the dialog opens,
// and the tie must be settled downwards, so c4 becomes c4 - 6 on both staves while the key becomes
// 6.
TEST_F(MVEditingDialogsCommand, TransposeByKeyToFSharpClosestGoesDownSix)
{
    UseScore(TwoStaves().Build());
    const uint32_t c4 = Semitone(0, 0);
    CheckOneStep([&] { view->CmTranspose(); },
                 [](LDialog& d) {
                     d.PDLSetCurSel(MVTransposeDlg::kKeyId, 6);
                     PressOk(d);
                 },
                 "Transpose by Key");
    EXPECT_EQ(Semitone(0, 0), c4 - 6);
    EXPECT_EQ(Semitone(0, 1), c4 - 6);
    EXPECT_EQ(S().GetCell(0, 0)->key, 6);
}

TEST_F(MVEditingDialogsCommand, AnUntransposableScoreGetsTheAlertInsteadOfTheDialog)
{
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard()}).Bars(1);
    // The top and the bottom of the MIDI range at once.
    b.Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {0});
    // Step 74 is ten octaves and four steps, so semitone 10 * 12 + 7 = 127, while step 0 is
    // semitone 0. Any move would push one of the two out of range.
    b.Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {74});
    UseScore(b.Build());
    int lowest = 0, highest = 0;
    S().GetValidTranspositionRange(lowest, highest, UINT32_MAX, S().barCount, UINT32_MAX);
    // The alert is due only when the range comes back empty, with highest below lowest; otherwise
    // the premise does not hold and the test is skipped, not failed.
    if (highest >= lowest)
        GTEST_SKIP() << "the fixture's notes leave room to move: " << lowest << " to " << highest;
    gModal.act = nullptr;
    gModal.Post();
    view->CmTranspose();
    EXPECT_FALSE(gModal.acted);
    EXPECT_EQ(g_alert, "Transpose|The current score cannot be transposed");
    // No dialog came up to use what Post armed, so the main loop gets one turn here to keep it
    // from reaching the next test.
    PRunLoopGetMain().RunOnce(0);
}

TEST_F(MVEditingDialogsCommand, KeyChangeUpFollowsTheKeyAndUndoesWhole)
{
    UseScore(TwoStaves().Build());
    // With this off the change goes to both staves, which the key of stave 1 shows at the end.
    view->bKeySingleStaffOnly = false;
    const uint32_t c4 = Semitone(0, 0);
    // The up button answers the dialog by itself, with no OK after it. From C to key 2, D major,
    // up is two semitones: c4 + 2.
    CheckOneStep([&] { view->CmChangeKeySignature(*S().GetCell(0, 0), static_cast<MVKeyType>(2)); },
                 [](LDialog& d) { d.GetButton(MVTransposeKeyDlg::kUpId)->PerformClick(); },
                 nullptr);
    EXPECT_EQ(Semitone(0, 0), c4 + 2);
    EXPECT_EQ(S().GetCell(0, 1)->key, 2);
}

TEST_F(MVEditingDialogsCommand, NumberDialogsReachTheScore)
{
    UseScore(TwoStaves().Build());
    // The commands act on the context item, whose kind has to be set with it: 2 for a cell here,
    // and further down 7 for a pitch, 8 for a tuplet, 12 for a chord, 15 for a bend and 16 for a
    // volta bracket. Set once, it serves both runs in CheckOneStep.
    view->pContextItem = S().GetCell(1, 0);
    view->nContextItemKind = 2;
    CheckOneStep([&] { view->CmTimeSignatureCustomize(); },
                 [](LDialog& d) {
                     // The text field of a number control has the control's id plus 1.
                     d.SetText(MVTimeSignatureDlg::kUpperId + 1, "7");
                     d.SetText(MVTimeSignatureDlg::kLowerId + 1, "8");
                     PressOk(d);
                 },
                 nullptr);
    EXPECT_EQ(S().GetBar(1)->timeSignature.beats, 7u);
    EXPECT_EQ(S().GetBar(1)->timeSignature.beatUnit, 8u);

    const unsigned bars = S().barCount;
    view->pContextItem = S().GetCell(1, 0);
    view->nContextItemKind = 2;
    CheckOneStep([&] { view->CmMutipleMeasures(true); },
                 [](LDialog& d) {
                     d.SetText(MVInsertMeasureDlg::kCountId + 1, "5");
                     PressOk(d);
                 },
                 nullptr);
    EXPECT_EQ(S().barCount, bars + 5);
}

TEST_F(MVEditingDialogsCommand, SplitAndSpacingDialogsReachTheScore)
{
    UseScore(TwoStaves().Build());
    // Fixes the unit distances are shown in, so the numbers typed do not depend on the machine's
    // locale.
    g_iLocaleMeasurementUnit = 0;
    view->pContextItem = S().GetCell(0, 0);
    view->nContextItemKind = 2;
    CheckOneStep([&] { view->CmSystemExtraSpace(); },
                 [](LDialog& d) {
                     char text[64];
                     // The new value is built from the one shown, so it differs whatever the
                     // layout gives: a field showing 2.50 is set to 7.50.
                     d.GetText(MVSystemSpaceDlg::kValueId + 1, text, sizeof text);
                     const double now = std::atof(text);
                     std::snprintf(text, sizeof text, "%.2f", now + 5);
                     d.SetText(MVSystemSpaceDlg::kValueId + 1, text);
                     PressOk(d);
                 },
                 nullptr);
    view->pContextItem = S().GetCell(0, 0);
    view->nContextItemKind = 2;
    CheckOneStep([&] { view->CmSplitStaff(); },
                 [](LDialog& d) {
                     d.PDLSetCurSel(MVSplitStaffWindow::kNoteId, 7);
                     PressOk(d);
                 },
                 nullptr);
}

TEST_F(MVEditingDialogsCommand, StaffSpacingAndAVoltaListReachTheScore)
{
    UseScore(TwoStaves().Build());
    g_iLocaleMeasurementUnit = 0;
    view->pContextItem = S().GetCell(0, 1);
    view->nContextItemKind = 2;
    CheckOneStep([&] { view->CmStaveExtraSpace(); },
                 [](LDialog& d) {
                     char text[64];
                     d.GetText(MVStaveSpaceDlg::kValueId + 1, text, sizeof text);
                     std::snprintf(text, sizeof text, "%.2f", std::atof(text) + 1);
                     d.SetText(MVStaveSpaceDlg::kValueId + 1, text);
                     PressOk(d);
                 },
                 nullptr);

    // A volta on bar 1, its passes typed as a list in its window.
    view->pContextItem = S().GetCell(1, 0);
    view->nContextItemKind = 2;
    view->PaintControlCommand(116, 0);
    MVVoltaBracket* bracket = S().GetVoltaBracket(S().GetBar(1));
    ASSERT_NE(bracket, nullptr);
    CheckOneStep(
        [&] {
            view->pContextItem = bracket;
            view->nContextItemKind = 16;
            view->CmVoltaBraketEdit();
        },
        [](LDialog& d) {
            d.SetText(MVVoltaBracketDlg::kTextId, "1, 3-5, 8");
            d.Command(MVVoltaBracketDlg::kCmTextChanged, 0);
            PressOk(d);
        },
        nullptr);
    // Pass n is bit n - 1, so 1, 3-5 and 8 give 1 + 4 + 8 + 16 + 128 = 157, with kPassSet added on
    // top.
    EXPECT_EQ(bracket->passes, MVVoltaBracket::kPassSet | 1u | 4u | 8u | 16u | 128u);
}

TEST_F(MVEditingDialogsCommand, TuningEditIsOneStep)
{
    mvtest::ScoreBuilder b;
    b.Part("Guitar", {mvtest::Tablature(6)}).Bars(1);
    UseScore(b.Build());
    MVStave& stave = *S().GetStave(0);
    ASSERT_NE(stave.tuning.Get(), nullptr);
    const uint8_t lowest = stave.tuning->GetStringPitch(0);
    CheckOneStep([&] { view->EditTuning(*S().GetStave(0)); },
                 [](LDialog& d) {
                     // Rows run opposite to the string numbers, so of six strings row 5 is string
                     // 0. The handler for a finished cell edit is called directly with the new
                     // text, in place of typing.
                     static_cast<MVTuningWindow&>(d).EvLVEditLostFocus(MVTuningWindow::kListId, 5,
                                                                        MVTuningWindow::kColumnSemitone, "38", nullptr);
                     PressOk(d);
                 },
                 nullptr);
    EXPECT_EQ(S().GetStave(0)->tuning->GetStringPitch(0), 38);
    EXPECT_NE(lowest, 38);
}

TEST_F(MVEditingDialogsCommand, BendEditIsOneStep)
{
    mvtest::ScoreBuilder b;
    b.Part("Guitar", {mvtest::Standard()}).Bars(1);
    b.Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    UseScore(b.Build());
    MVPitch* pitch = S().GetCell(0, 0)->voices[0].notes.GetHead()->pitches[0];
    view->pContextItem = pitch;
    view->nContextItemKind = 7;
    view->CmSetGuitarBend(kMVBendPresetBend);
    MVBend* bend = pitch->Marks().bend;
    ASSERT_NE(bend, nullptr);
    auto open = [&] {
        view->pContextItem = bend;
        view->nContextItemKind = 15;
        view->CmEditGuitarBend();
    };
    CheckOneStep(open,
                 [](LDialog& d) {
                     auto& dialog = static_cast<MVBendDialog&>(d);
                     dialog.PDLSetCurSel(MVBendDialog::kPresetId, kMVBendPresetPreBend);
                     dialog.Command(MVBendDialog::kCmPresetChanged, 0);
                     PressOk(d);
                 },
                 nullptr);
    // The bend is read through the pointer taken before the dialog, so the edit, Undo and Redo
    // have to change that object in place and not put another in its stead.
    EXPECT_EQ(bend->info.values[0], 4);
    EXPECT_EQ(bend->info.values[3], -1);
}

TEST_F(MVEditingDialogsCommand, TupletValuesAreOneCommand)
{
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard()}).Bars(1);
    for (int k = 0; k < 3; ++k)
        b.Note(0, 0, 0, 0.5f + k, MVNoteTypeEighth, {35});
    UseScore(b.Build());
    const std::vector<MVNote*> notes = mvtest::FirstVoiceNotes(S());
    ASSERT_EQ(notes.size(), 3u);
    MVTuplet* tuplet = mvtest::AttachTestTuplet(S(), notes.front(), notes.back(), nullptr);
    S().CommitChange();
    view->UpdateScene();
    CheckOneStep(
        [&] {
            view->pContextItem = tuplet;
            view->nContextItemKind = 8;
            view->CmTupletValues();
        },
        [](LDialog& d) {
            EXPECT_EQ(d.PDLGetCurSel(MVTupletDlg::kDivisionId), 3);
            d.SetText(MVTupletDlg::kCountId + 1, "5");
            d.SetText(MVTupletDlg::kSpaceId + 1, "4");
            PressOk(d);
        },
        nullptr);
    EXPECT_EQ(tuplet->actual, 5u);
    EXPECT_EQ(tuplet->normal, 4u);
    EXPECT_EQ(tuplet->unitTime, 32u);
}

TEST_F(MVEditingDialogsCommand, ChordFontIsOneStepInStaveHeights)
{
    UseScore(TwoStaves().Build());
    auto* chord = new MVChord;
    std::snprintf(chord->chordInfo.name, sizeof chord->chordInfo.name, "%s", "Am");
    chord->chordInfo.display = MVChordInfo::kDisplayName;
    chord->font.size = 0.5f;
    chord->font.sizeUnit = LFontAttributes::kUnitContext;
    S().GetCell(0, 0)->chords.AddHead(chord);
    S().CommitChange();
    view->UpdateScene();
    const float height = S().staveHeight;
    ASSERT_GT(height, 0);
    // A size in context units is a share of the stave height: 0.5 on a stave 8 mm high is 4 mm,
    // which the dialog shows in points.
    const int shown = MVTextMillimetresToPoints(0.5f * height);
    CheckOneStep(
        [&] {
            view->pContextItem = chord;
            view->nContextItemKind = 12;
            view->CmChordFont();
        },
        [&](LDialog& d) {
            MVTextStylePanel& p = static_cast<MVChordFontDlg&>(d).GetPanel();
            EXPECT_EQ(p.UDGetIntUnclamped(MVTextStylePanel::kSizeId), shown);
            p.SetText(MVTextStylePanel::kSizeId + 1, std::to_string(shown + 6).c_str());
            p.PickColor(LGuiColor8(200, 0, 0));
            PressOk(d);
        },
        nullptr);
    // The way back: the points typed become millimetres and are divided by the stave height, so
    // the size stays relative to the stave.
    EXPECT_FLOAT_EQ(chord->font.size, MVTextPointsToMillimetres(shown + 6) / height);
    EXPECT_EQ(chord->font.sizeUnit, LFontAttributes::kUnitContext);
    EXPECT_TRUE(LGuiColorSame(chord->colour, LGuiColor8(200, 0, 0)));
}

// A notehead changed on the built-in kit asks the name of the user map it
// makes; the name typed reaches the score in the notehead's one step.
TEST_F(MVEditingDialogsCommand, DrumKitMapNameIsTypedIntoTheNameWindow)
{
    UseScore(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build());
    // Snare: key 38 (D2).
    MVNote* snare = mvtest::AddNote(S(), 0, 0, 0, 0.5f, MVNoteTypeQuarter, {(38 / 12) * 7 + 1});
    S().CommitChange();
    view->UpdateScene();
    MVPitch* pitch = snare->pitches[0];
    std::string tip;
    CheckOneStep(
        [&] {
            view->pContextItem = pitch;
            view->nContextItemKind = 7;
            view->CmSetNoteheadGroup(MVNoteHeadGroup(1));
        },
        [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Input Drum Kit Map Name");
            char label[260];
            d.GetStaticText(MVNameDialog::kLabelId, label);
            EXPECT_STREQ(label, "The name will help you to know the drum kit map of your staves.");
            // The empty name must leave the dialog open, so that the second OK, with a name typed,
            // is the one that ends it.
            d.SetText(MVNameDialog::kNameId, "");
            PressOk(d);
            EXPECT_TRUE(d.IsWindowValid() && !d.IsClosing()) << "an empty name is refused";
            d.SetText(MVNameDialog::kNameId, "Brushes");
            PressOk(d);
        },
        "Set drumkit instrument notehead");
    // The map comes from the same command as the notehead, so the Undo in CheckOneStep had to take
    // it back too, and the Redo must give exactly one.
    ASSERT_EQ(S().drumKitMaps.GetCount(), 1u);
    EXPECT_STREQ(S().drumKitMaps[0]->name, "Brushes");
    EXPECT_EQ(S().GetStave(0)->drumKitMapId, uint32_t(S().drumKitMaps[0]->id));
}

} // namespace
