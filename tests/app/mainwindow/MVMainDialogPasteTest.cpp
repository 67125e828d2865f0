// The Edit command Paste: which clipboard type wins, the prompts of each
// paste, the staff paste's questions and the linked-stave pastes.

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/MVStaffPasteDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/files/MVClipboardCopy.h"
#include "app/files/MVClipboardPaste.h"
#include "app/files/MVScoreBars.h"
#include "app/mainwindow/MainDialog.h"
#include "library/widgets/LDialogMenu.h"
#include "app/model/MVScore.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"
#include "mac/dialogs/LAlert.h"
#include "platform/windows/PPasteboard.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

using Bytes = std::vector<unsigned char>;

// What the scripted alerts and dialogs were shown and how they answer.
struct Script {
    // Buttons are answered counting from 1, while GetButtonText counts from 0: in the clef test,
    // answer 1 presses the button whose text index 0 gives, "Overwrite".
    int alertButton = 1;
    bool clearCheckBox = false;
    // With cancel as the default, a staff paste that asks unexpectedly changes nothing, and the
    // question still shows up in dialogs.
    int dialogAnswer = kMVStaffPasteCancel;
    struct Alert {
        std::string caption, text, button0, checkBox;
        bool checked;
    };
    std::vector<Alert> alerts;
    std::vector<std::vector<std::string>> dialogs;
};
// The presenters are free functions, so they share their answers and records through this object.
// SetUp replaces it before each test, so nothing carries over from the test before.
Script gScript;

int AnswerAlert(const LAlert& alert)
{
    // Recorded before the box is cleared below, so checked tells how the alert came up, even in
    // the cases that go on to clear it.
    gScript.alerts.push_back({alert.GetCaption(), alert.GetText(), alert.GetButtonText(0), alert.GetCheckBoxText(),
                              alert.IsCheckBoxChecked()});
    // Plays the user unticking the box before pressing the button; the code that raised the alert
    // reads the state afterwards.
    if (gScript.clearCheckBox)
        alert.SetCheckBoxChecked(false);
    return gScript.alertButton;
}

// Keeps caption, text and the three answer texts as one flat list, so a test can compare the whole
// dialog with a single expected vector. The answer texts are numbered from 1 here.
int AnswerDialog(const MVStaffPasteDialog& dialog)
{
    gScript.dialogs.push_back({dialog.GetCaption(), dialog.GetText(), dialog.GetAnswerText(1),
                               dialog.GetAnswerText(2), dialog.GetAnswerText(3)});
    return gScript.dialogAnswer;
}

// Replaces the points where a paste reaches beyond the score: stopping playback is counted, a menu
// is recorded and the tip is written without a ribbon. Everything else runs through the real
// MainDialog.
class RecordingMainDialog : public MainDialog {
public:
    void CmStop() override { ++stops; }
    // The open-score choice is told like an alert, and cancelled.
    int RunDialogMenu(LDialogMenu& menu) override
    {
        // A menu has no first button or check box to report, so those fields stay empty. Sharing
        // the alerts list lets the test without a focused view read this prompt like the others.
        gScript.alerts.push_back({menu.GetTitle(), menu.GetMessage(), "", "", false});
        return -1;
    }
    // Whether the tip shows depends on the ribbon's tab: the call is what
    // this file checks.
    void ShowEditButtonInfo(int command) override
    {
        // Other commands leave the buffer untouched, so a test that empties it first finds the
        // text only if the call came with this command.
        if (command == 1011)
            std::snprintf(szEditButtonTip, sizeof szEditButtonTip, "There is nothing to paste.");
    }
    // Compared after each CmPaste: 1 when the command ran to its end, even with nothing on the
    // clipboard, and 0 when a prompt stopped it early.
    int stops = 0;
};

// Copies the bytes out, because the arrays the helpers fill are locals that end with the call.
Bytes ToBytes(const LSizedArray<unsigned char>& a) { return Bytes(a.Get(), a.Get() + a.GetSize()); }

// The third argument is a number of bars, not a last index: first 1 and count 3 copy bars 1, 2 and
// 3. EXPECT is used since ASSERT cannot stand in a function that returns a value.
Bytes BarData(MVScore& s, uint32_t first, uint32_t count)
{
    LSizedArray<unsigned char> a;
    EXPECT_TRUE(MVWriteBarClipboard(s, first, count, a));
    return ToBytes(a);
}

Bytes StaffData(MVScore& s, uint32_t stave, uint32_t first, uint32_t count)
{
    LSizedArray<unsigned char> a;
    EXPECT_TRUE(MVWriteStaffClipboard(s, stave, first, count, a));
    return ToBytes(a);
}

// Staff data whose header names the given stave over the score's bars.
Bytes ForgedStaffData(MVScore& s, int32_t stave)
{
    // Written by hand so that the header can name a stave such as 9 or -4 while the bars behind it
    // are real. A refusal is then due to the stave number and not to unreadable data.
    LSizedArray<unsigned char> a;
    LOutputStreamByteArray stream(a);
    LSDFWriter<LOutputStreamByteArray> writer;
    EXPECT_TRUE(writer.Open(stream, kMVClipboardFileType, kMVClipboardFileVersion));
    writer.StartContainer(kMVChunkClipboardStaffHeader);
    writer.WriteInt(kMVClipboardStaffHeaderStave, stave);
    writer.EndContainer(kMVChunkClipboardStaffHeader);
    MVWriteBars(s, writer);
    // Both writer and stream are closed before the array is copied, so the test data is the
    // finished file.
    EXPECT_TRUE(writer.Close());
    stream.Close();
    return ToBytes(a);
}

// Counts voice 0 only, and rests count as well, since they sit in the same list. A missing cell
// gives 0 just like an empty one.
unsigned NoteCount(const MVScore& s, unsigned bar, unsigned stave)
{
    const MVCell* cell = s.GetCell(bar, stave);
    return cell ? static_cast<unsigned>(cell->voices[0].notes.GetCount()) : 0;
}

// Gives 999 when the cell, the note at that index or its first pitch is missing. The expected
// steps run from 0 to 40, so a missing note fails the comparison instead of crashing the test.
uint32_t FirstStep(const MVScore& s, unsigned bar, unsigned stave, unsigned index = 0)
{
    const MVCell* cell = s.GetCell(bar, stave);
    const MVBaseNote* note = cell ? cell->voices[0].notes.GetHead() : nullptr;
    for (unsigned i = 0; i < index && note; ++i)
        note = note->next;
    return note && note->pitches.GetCount() ? note->pitches[0]->step : 999;
}

// A piano (treble and bass) with two notes in each of the first bars on
// the treble stave.
std::unique_ptr<MVScore> Piano(unsigned bars, unsigned withNotes)
{
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(bars).Clef(0, 1, MVClefBass);
    for (unsigned bar = 0; bar < withNotes; ++bar) {
        // The two steps serve the clef test, where pitches may move down by 12: 40 becomes 28,
        // while 3 would fall below zero and is held at 0.
        b.Note(bar, 0, 0, 0.5f, MVNoteTypeQuarter, {40});
        b.Note(bar, 0, 0, 2.0f, MVNoteTypeQuarter, {3});
    }
    return b.Build();
}

// Two linked staves showing the same notes in bar 0.
std::unique_ptr<MVScore> Linked(unsigned bars)
{
    // The bars after bar 0 start empty on both staves, so equal counts there after a paste show
    // that it reached the linked stave too.
    return mvtest::ScoreBuilder()
        .Part("Guitar", {mvtest::Standard(), mvtest::Standard()})
        .Link(0, 1)
        .Bars(bars)
        .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {40})
        .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {40})
        .Build();
}

// A test installs a score with Use, fills the pasteboard with Put, sets a target with SelectBars
// or SelectHead and calls CmPaste. The outcome is read from the score, the view's command stack
// and gScript.
class MVMainDialogPaste : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        // The base comes first because Board() reaches the pasteboard through its m_backend;
        // TearDown lets go of the view and the presenters before the base is torn down.
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        gScript = Script();
        LAlert::SetPresenter(AnswerAlert);
        MVStaffPasteDialog::SetPresenter(AnswerDialog);
        view = std::make_unique<MVEditorView>(main, "");
        // CmPaste works on the focused view; with none it only shows the "Paste Disabled" prompt.
        main.pFocusedView = view.get();
    }
    void TearDown() override
    {
        // Cleared before the view is destroyed so that main never points at a dead view.
        // googletest also runs TearDown after a failed assertion in SetUp, and resetting a view
        // that was never made does no harm.
        main.pFocusedView = nullptr;
        view.reset();
        LAlert::SetPresenter(nullptr);
        MVStaffPasteDialog::SetPresenter(nullptr);
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    // Hands the score to the view, which holds it by raw pointer. The returned reference, and any
    // cell or pitch taken from it, is valid only until the next Use deletes that score.
    MVScore& Use(std::unique_ptr<MVScore> score)
    {
        // The history holds bars of the old score.
        view->commandStack.Reset();
        // Selection entries link to pitches of the old score, so they have to go before it is
        // deleted.
        view->Deselect(false);
        delete view->pScore;
        view->pScore = score.release();
        // SelectHead and SelectionData go through a pitch's scene node, so the scene has to be
        // brought up to date with the new score first.
        view->UpdateScene();
        return *view->pScore;
    }
    PPasteboard* Board() const { return m_backend->GetGeneralPasteboard(); }
    // Adds one type beside those already there, which lets a test offer several at once; a loop
    // has to call Clear between cases. A failed ASSERT here leaves only this helper, not the test.
    void Put(const char* type, const Bytes& bytes)
    {
        ASSERT_TRUE(Board()->PutItemFlavor(1, type, bytes.data(), bytes.size()));
    }
    // Sets the view's fields directly. Stave -1 names no single stave, as in the bar pastes, and
    // first -1 with count 0 means that no bars are selected.
    void SelectBars(int stave, int first, unsigned count)
    {
        view->nBarSelectionStave = stave;
        view->nBarSelectionStart = first;
        view->nBarSelectionCount = count;
    }
    // The list and its counter are separate, so both are updated here.
    void SelectHead(MVPitch& pitch)
    {
        view->lstSelection.AddHead(new MVListableNodeLink(&pitch.links[MVPitch::kNoteHeadLink], view->pRootNode));
        ++view->nSelectionCount;
    }
    // Selection data of the first note of a cell, copied through the scene.
    Bytes SelectionData(MVScore& s, unsigned bar, unsigned stave)
    {
        // The cell must hold a note in voice 0 with at least one pitch; nothing here checks for
        // that.
        MVBaseNote* note = s.GetCell(bar, stave)->voices[0].notes.GetHead();
        LList<MVListableNodeLink> list;
        list.AddHead(new MVListableNodeLink(&note->pitches[0]->links[MVPitch::kNoteHeadLink], view->pRootNode));
        EXPECT_NE(list.GetHead()->GetNode(), nullptr);
        LSizedArray<unsigned char> a;
        bool copied = false;
        EXPECT_TRUE(MVWriteSelectionClipboard(s, LListIterator<MVListableNodeLink>(list.GetHead()), a, copied));
        // Writing the data and having found something to copy are reported separately, so both are
        // tested.
        EXPECT_TRUE(copied);
        return ToBytes(a);
    }
    std::string NewestEntry() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }

    // Declared before main and view and therefore destroyed after them.
    testsupport::ScratchHome m_scratch{"MVMainDialogPasteTest."};
    RecordingMainDialog main;
    std::unique_ptr<MVEditorView> view;
};

// --- Choice of paste ------------------------------------------------------

TEST_F(MVMainDialogPaste, TheFirstTypePresentInBarsSelectionStaffOrderDecides)
{
    // Each row removes the type that won the row above, so the next one in order has to take over.
    const struct {
        bool bars, selection, staff;
        const char* entry;
    } cases[] = {
        {true, true, true, "Paste Measures"},
        {false, true, true, "Paste Objects"},
        {false, false, true, "Paste Staff"},
        {false, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        MVScore& s = Use(Piano(4, 1));
        Board()->Clear();
        if (c.bars)
            Put(kMVClipboardBarsType, BarData(s, 0, 1));
        if (c.selection)
            Put(kMVClipboardSelectionType, SelectionData(s, 0, 0));
        if (c.staff)
            Put(kMVClipboardStaffType, StaffData(s, 0, 0, 1));
        // Emptied just before the paste, so the newest entry can only come from it.
        view->commandStack.Reset();
        main.stops = 0;
        main.szEditButtonTip[0] = 0;
        // Only bar 0 has notes in this score, so whatever bar 2 holds afterwards was pasted.
        SelectBars(0, 2, 1);
        main.CmPaste();
        EXPECT_EQ(NewestEntry(), c.entry);
        // Bars and staff data bring both notes of bar 0, the selection only the one that was
        // copied, and an empty clipboard leaves 0.
        EXPECT_EQ(NoteCount(s, 2, 0), *c.entry ? (c.selection && !c.bars ? 1u : 2u) : 0u);
        EXPECT_STREQ(main.szEditButtonTip, *c.entry ? "" : "There is nothing to paste.");
        // Every paste ends with the selection cleared and playback stopped.
        EXPECT_EQ(main.stops, 1);
        EXPECT_EQ(view->nBarSelectionStart, -1);
        EXPECT_TRUE(gScript.alerts.empty());
    }
}

TEST_F(MVMainDialogPaste, PastesWithoutATargetAreRefusedWithTheirPrompt)
{
    // The two staff rows miss one half of the target each: the first has a stave but no bars, the
    // second a bar but no stave. They get different prompts.
    const struct {
        const char* type;
        int stave, first;
        const char* text;
    } cases[] = {
        {kMVClipboardBarsType, -1, -1, "Please select measure(s) to paste onto."},
        {kMVClipboardStaffType, 0, -1, "Please select measure(s) to paste onto."},
        {kMVClipboardStaffType, -1, 1, "Please select only one staff or part to paste into."},
        {kMVClipboardSelectionType, -1, -1, "Please select(click on) a measure or note before pasting."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MVScore& s = Use(Piano(4, 1));
        Board()->Clear();
        // This compares pointers, not text, which works because the rows hold these same
        // constants.
        Put(c.type, c.type == kMVClipboardBarsType       ? BarData(s, 0, 1)
                    : c.type == kMVClipboardStaffType ? StaffData(s, 0, 0, 1)
                                                      : SelectionData(s, 0, 0));
        gScript.alerts.clear();
        main.stops = 0;
        view->commandStack.Reset();
        SelectBars(c.stave, c.first, c.first < 0 ? 0 : 1);
        main.CmPaste();
        ASSERT_EQ(gScript.alerts.size(), 1u);
        EXPECT_EQ(gScript.alerts[0].caption, "Paste");
        EXPECT_EQ(gScript.alerts[0].text, c.text);
        EXPECT_EQ(gScript.alerts[0].button0, "OK");
        // The early stops leave selection and playback alone.
        EXPECT_EQ(main.stops, 0);
        EXPECT_EQ(view->nBarSelectionStart, c.first);
        EXPECT_EQ(view->commandStack.count, 0u);
    }

    gScript.alerts.clear();
    // Without a view the prompt comes through RunDialogMenu, which records it in the same list.
    main.pFocusedView = nullptr;
    main.CmPaste();
    ASSERT_EQ(gScript.alerts.size(), 1u);
    EXPECT_EQ(gScript.alerts[0].caption, "Paste Disabled");
    EXPECT_EQ(gScript.alerts[0].text, "Open an existing project or add a new score to start using the Paste tool.");
}

TEST_F(MVMainDialogPaste, ASelectedPitchWithoutBarsBecomesTheRangeToPasteInto)
{
    MVScore& s = Use(Piano(4, 2));
    Put(kMVClipboardSelectionType, SelectionData(s, 0, 0));
    // No bars are selected here, so the paste has to take bar 1 from the pitch.
    SelectHead(*s.GetCell(1, 0)->voices[0].notes.GetHead()->pitches[0]);
    main.CmPaste();
    EXPECT_TRUE(gScript.alerts.empty());
    EXPECT_EQ(NewestEntry(), "Paste Objects");
    // The two notes already in bar 1 stay and the copied one joins them: 2 + 1 = 3.
    EXPECT_EQ(NoteCount(s, 1, 0), 3u);
}

// --- Bar paste --------------------------------------------------------------

TEST_F(MVMainDialogPaste, BarPasteReplacesTheSelectedBarsByAllCopiedOnes)
{
    auto source = Piano(4, 4);
    source->bars[3]->endBarLine = MVBarLineEnd;
    // Copies bars 1 to 3, so the final bar line set above travels with the last of them.
    const Bytes data = BarData(*source, 1, 3);
    MVScore& s = Use(Piano(6, 0));
    Put(kMVClipboardBarsType, data);
    SelectBars(-1, 2, 2);
    main.CmPaste();
    // Two of six bars are replaced by three: 6 - 2 + 3 = 7. The pasted run is bars 2 to 4.
    ASSERT_EQ(s.barCount, 7u);
    EXPECT_EQ(NoteCount(s, 2, 0), 2u);
    EXPECT_EQ(NoteCount(s, 4, 0), 2u);
    // The copied final bar does not end the score in the middle.
    EXPECT_EQ(s.bars[4]->endBarLine, MVBarLineStandard);
    view->Undo();
    EXPECT_EQ(s.barCount, 6u);
    EXPECT_EQ(NoteCount(s, 2, 0), 0u);

    // A selected run past the score's end pastes nothing.
    SelectBars(-1, 5, 2);
    // The run would cover bars 5 and 6, but the last index of a six-bar score is 5.
    main.CmPaste();
    EXPECT_EQ(s.barCount, 6u);
    EXPECT_FALSE(view->commandStack.CanUndo());
}

// --- Staff paste --------------------------------------------------------------

TEST_F(MVMainDialogPaste, MoreCopiedThanSelectedBarsAskTheStaffPasteOptions)
{
    // Two bars are selected and five copied. Inserting all replaces the two, 8 - 2 + 5 = 11, while
    // overwriting from bar 1 fills bars 1 to 5 and keeps 8. From bar 6 the five copies need 6 + 5
    // = 11 bars.
    const struct {
        int answer;
        int first;
        uint32_t barCount;
        unsigned pastedOnStave0; // bars from first on with notes
    } cases[] = {
        {kMVStaffPasteCancel, 1, 8, 0},
        {kMVStaffPasteSelectedOnly, 1, 8, 2},
        {kMVStaffPasteOverwrite, 1, 8, 5},
        {kMVStaffPasteInsertAll, 1, 11, 5},
        // Only two bars follow: overwrite replaces those, the rest is inserted.
        {kMVStaffPasteOverwrite, 6, 11, 5},
    };
    auto source = Piano(5, 5);
    const Bytes data = StaffData(*source, 0, 0, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer << " at " << c.first);
        MVScore& s = Use(Piano(8, 0));
        Board()->Clear();
        Put(kMVClipboardStaffType, data);
        gScript.dialogs.clear();
        gScript.dialogAnswer = c.answer;
        SelectBars(0, c.first, 2);
        main.CmPaste();
        ASSERT_EQ(gScript.dialogs.size(), 1u);
        // The wording depends only on the two counts, 5 - 2 = 3 following bars, so it is the same
        // for every row, the one at bar 6 included.
        EXPECT_EQ(gScript.dialogs[0], (std::vector<std::string>{
                                          "Staff Paste Options",
                                          "You are attempting to paste 5 measures into 2 selected Measures.",
                                          "Paste 2 Measures only", "Overwrite 3 Measures following the selection",
                                          "Insert all 5 Measures into the selection"}));
        EXPECT_EQ(s.barCount, c.barCount);
        unsigned pasted = 0;
        // The target starts without notes, so a bar holding two of them is a pasted one.
        for (unsigned b = static_cast<unsigned>(c.first); b < s.barCount; ++b)
            pasted += NoteCount(s, b, 0) == 2;
        EXPECT_EQ(pasted, c.pastedOnStave0);
        // Overwriting and inserting together still make a single history entry.
        EXPECT_EQ(view->commandStack.count, c.answer == kMVStaffPasteCancel ? 0u : 1u);
    }
}

TEST_F(MVMainDialogPaste, FewerCopiedThanSelectedBarsLeaveTheRestEmptyWithoutAsking)
{
    auto source = Piano(2, 2);
    const Bytes data = StaffData(*source, 0, 0, 2);
    MVScore& s = Use(Piano(6, 6));
    Put(kMVClipboardStaffType, data);
    // Five bars are selected for two copied ones: bars 0 and 1 take the copies, bars 2 to 4 are
    // emptied, and bar 5 lies outside and keeps its notes.
    SelectBars(0, 0, 5);
    main.CmPaste();
    EXPECT_TRUE(gScript.dialogs.empty());
    EXPECT_EQ(s.barCount, 6u);
    EXPECT_EQ(NoteCount(s, 1, 0), 2u);
    for (unsigned b = 2; b < 5; ++b)
        EXPECT_EQ(NoteCount(s, b, 0), 0u) << b;
    EXPECT_EQ(NoteCount(s, 5, 0), 2u);
}

TEST_F(MVMainDialogPaste, DifferentClefsAskOnceAndOnlyAClearedBoxMovesThePitches)
{
    // The button decides the clef and the box decides the pitches. The last row pastes treble onto
    // treble, so no alert appears and its scripted answers go unused.
    const struct {
        const char* name;
        unsigned target;
        int button;
        bool clear;
        size_t alerts;
        MVClefType clef;
        uint32_t high, low;
    } cases[] = {
        // Bass offset 10, treble -2: the staff lines keep their notes 12 steps lower; 3 stops at 0.
        {"keep clef, keep lines", 1, 2, true, 1, MVClefBass, 28, 0},
        {"overwrite, keep pitch", 1, 1, false, 1, MVClefTreble, 40, 3},
        {"keep clef, keep pitch", 1, 2, false, 1, MVClefBass, 40, 3},
        {"same clef", 0, 1, true, 0, MVClefTreble, 40, 3},
    };
    auto source = Piano(2, 2);
    const Bytes data = StaffData(*source, 0, 0, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MVScore& s = Use(Piano(4, 0));
        Board()->Clear();
        Put(kMVClipboardStaffType, data);
        gScript.alerts.clear();
        gScript.alertButton = c.button;
        gScript.clearCheckBox = c.clear;
        SelectBars(static_cast<int>(c.target), 0, 2);
        main.CmPaste();
        // An ASSERT, because the checks below index the first alert.
        ASSERT_EQ(gScript.alerts.size(), c.alerts);
        if (c.alerts) {
            EXPECT_EQ(gScript.alerts[0].caption, "Different clefs");
            EXPECT_EQ(gScript.alerts[0].text,
                      "The clef of the staff from clipboard is different from one of the target staff. Normally, "
                      "different clef will transpose the notes to keep the same pitch. Do you want to overwrite "
                      "target staff clef?");
            EXPECT_EQ(gScript.alerts[0].button0, "Overwrite");
            EXPECT_EQ(gScript.alerts[0].checkBox, "Keep the same pitch when clef changed");
            EXPECT_TRUE(gScript.alerts[0].checked);
        }
        // Index 0 is the note copied at step 40 and index 1 the one at step 3, in both pasted
        // bars.
        for (unsigned bar = 0; bar < 2; ++bar) {
            EXPECT_EQ(s.GetCell(bar, c.target)->clef, c.clef);
            EXPECT_EQ(FirstStep(s, bar, c.target, 0), c.high);
            EXPECT_EQ(FirstStep(s, bar, c.target, 1), c.low);
        }
    }
}

// An index or a range the data or the score does not have is refused
// before anything is read into cells.
TEST_F(MVMainDialogPaste, StaffDataNamingAMissingStaveOrRunIsRefused)
{
    auto source = Piano(3, 3);
    MVScore& s = Use(Piano(4, 0));
    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection loaded;
    const Bytes forged = ForgedStaffData(*source, 9);
    int32_t stave = -1;
    // Reading accepts the forged stave 9 and just reports it; judging it against the score is left
    // to MVCheckStaffPaste.
    ASSERT_TRUE(MVReadStaffClipboard(s, forged.data(), forged.size(), &stave, &bars, &loaded));
    EXPECT_EQ(stave, 9);
    EXPECT_EQ(MVCheckStaffPaste(s, stave, bars, 0, 0, 1), MVStaffPasteCheck::StaveOutOfRange);
    // The score has bars 0 to 3 and staves 0 and 1, so a run of two from bar 3 leaves it, as does
    // target stave 2 in the next check.
    EXPECT_EQ(MVCheckStaffPaste(s, 0, bars, 0, 3, 2), MVStaffPasteCheck::TargetOutOfRange);
    EXPECT_EQ(MVCheckStaffPaste(s, 0, bars, 2, 0, 1), MVStaffPasteCheck::TargetOutOfRange);
    EXPECT_EQ(MVCheckStaffPaste(s, -1, bars, 0, 0, 1), MVStaffPasteCheck::NoCopiedStave);
    EXPECT_EQ(MVCheckStaffPaste(s, 0, bars, 0, 0, 1), MVStaffPasteCheck::Ok);
    // These bars were read but never pasted, so the test has to destroy them itself, the marks
    // before the bars.
    loaded.DestroyMarks(s);
    MVDestroyLoadedBars(s, bars);

    // The last row has sound data but a run past the end. Its three bars for two selected ones
    // would normally raise the options dialog, so an empty dialogs list shows the refusal comes
    // before the question.
    const struct {
        Bytes data;
        int first;
        unsigned count;
    } cases[] = {
        {forged, 0, 3},
        {ForgedStaffData(*source, -4), 0, 3},
        {StaffData(*source, 0, 0, 3), 3, 2},
    };
    for (const auto& c : cases) {
        Board()->Clear();
        Put(kMVClipboardStaffType, c.data);
        SelectBars(0, c.first, c.count);
        main.CmPaste();
        EXPECT_TRUE(gScript.dialogs.empty());
        EXPECT_TRUE(gScript.alerts.empty());
        EXPECT_EQ(view->commandStack.count, 0u);
        EXPECT_EQ(s.barCount, 4u);
    }
}

// --- Linked staves ----------------------------------------------------------

TEST_F(MVMainDialogPaste, LinkedSelectionPasteIsOneStepOnEveryStaveOrNothing)
{
    MVScore& s = Use(Linked(3));
    Put(kMVClipboardSelectionType, SelectionData(s, 0, 0));
    // Only stave 0 is selected; the copy on stave 1 has to come from the link.
    SelectBars(0, 1, 1);
    main.CmPaste();
    EXPECT_EQ(view->commandStack.count, 1u);
    EXPECT_EQ(NewestEntry(), "Paste Objects");
    EXPECT_EQ(NoteCount(s, 1, 0), 1u);
    EXPECT_EQ(NoteCount(s, 1, 1), 1u);
    view->Undo();
    EXPECT_EQ(NoteCount(s, 1, 0), 0u);
    EXPECT_EQ(NoteCount(s, 1, 1), 0u);

    // A pitch in bar 2 without a counterpart on the linked stave: that
    // stave cannot take the paste, so neither does the target.
    MVNote* lonely = mvtest::AddNote(s, 2, 0, 0, 0.5f, MVNoteTypeQuarter, {38});
    s.CommitChange();
    // The note was added behind the view's back, so the scene is refreshed before SelectHead links
    // to its pitch.
    view->UpdateScene();
    // Clears what the first half left in the history, so that a count of 0 below speaks for the
    // refused paste alone.
    view->commandStack.Reset();
    SelectHead(*lonely->pitches[0]);
    main.CmPaste();
    EXPECT_EQ(view->commandStack.count, 0u);
    // The one note is the lonely pitch itself; nothing was added beside it.
    EXPECT_EQ(NoteCount(s, 2, 0), 1u);
    EXPECT_EQ(NoteCount(s, 2, 1), 0u);
    EXPECT_STREQ(main.szInfoBarText,
                 "Insufficient space to paste in the area selected. Please move notes and barlines to create more "
                 "room.");
    EXPECT_EQ(main.nInfoBarCommand, 1068);
}

// A rest stands for its bar as a note does, on linked staves too.
TEST_F(MVMainDialogPaste, ASelectedRestBecomesTheRangeOnEveryLinkedStave)
{
    MVScore& s = Use(mvtest::ScoreBuilder()
                         .Part("Guitar", {mvtest::Standard(), mvtest::Standard()})
                         .Link(0, 1)
                         .Bars(3)
                         .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {40})
                         .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {40})
                         .Rest(1, 0, 0, 0.5f, MVNoteTypeQuarter)
                         .Rest(1, 1, 0, 0.5f, MVNoteTypeQuarter)
                         .Build());
    Put(kMVClipboardSelectionType, SelectionData(s, 0, 0));
    // A rest carries a pitch entry too, so it is selected through the same link as a note. Its
    // counterpart on stave 1 gives the linked stave a range as well.
    SelectHead(*s.GetCell(1, 0)->voices[0].notes.GetHead()->pitches[0]);
    main.CmPaste();
    EXPECT_FALSE(main.bInfoBarShown) << main.szInfoBarText;
    EXPECT_EQ(view->commandStack.count, 1u);
    // NoteCount includes the rest, so 1 would mean that nothing was pasted. The test asks for
    // equal counts above that, not for an exact number.
    EXPECT_EQ(NoteCount(s, 1, 0), NoteCount(s, 1, 1));
    EXPECT_GT(NoteCount(s, 1, 0), 1u) << "the copied note joins the rest's bar";
}

// The source is an unlinked piano stave with two notes a bar, so the linked staves must both
// receive data that knows nothing of their link.
TEST_F(MVMainDialogPaste, LinkedStaffPasteIsOneUndoEntryForEveryLinkedStave)
{
    auto source = Piano(2, 2);
    const Bytes data = StaffData(*source, 0, 0, 2);
    MVScore& s = Use(Linked(4));
    Put(kMVClipboardStaffType, data);
    SelectBars(0, 2, 2);
    main.CmPaste();
    EXPECT_EQ(view->commandStack.count, 1u);
    EXPECT_EQ(NewestEntry(), "Paste Staff");
    for (unsigned stave = 0; stave < 2; ++stave)
        for (unsigned bar = 2; bar < 4; ++bar)
            EXPECT_EQ(NoteCount(s, bar, stave), 2u) << bar << " " << stave;
    view->Undo();
    for (unsigned stave = 0; stave < 2; ++stave)
        EXPECT_EQ(NoteCount(s, 2, stave), 0u);
    // Bar 0 lies outside the target, so its note on the linked stave survives both the paste and
    // the undo.
    EXPECT_EQ(NoteCount(s, 0, 1), 1u);
}

} // namespace
