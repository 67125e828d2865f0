// The chosen context-menu items: the common tail of every id, markers,
// the repeat counter, bars deleted and inserted, key and clef changes on
// linked staves, accidentals over a selection, tuplet modes, the beam
// menu's breaks and the values from outside held in range.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "app/commands/MVCellMarkCommands.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVNodeEvents.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVCellMarkNodes.h"
#include "library/core/LSettings.h"
#include "tests/support/MVContextMenuRecorder.h"
#include "tests/support/MVEditorFixture.h"

namespace {

// Answers the dialogs as scripted and counts what it was asked.
class ScriptedPresenter : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override
    {
        ++alerts;
        return alertAnswer;
    }
    bool EditBend(MVBendInfo&) override { return false; }
    bool Present(MVInsertMeasureDialog& d) override
    {
        ++dialogs;
        d.count = insertCount;
        return true;
    }
    bool Present(MVTransposeKeyDialog& d) override
    {
        ++dialogs;
        d.singleStaff = keySingleStaff;
        return true;
    }
    bool Present(MVSplitStaffDlg& d) override
    {
        ++dialogs;
        return d.splitNote == 60;
    }
    bool Present(MVChordEditorDialog& d) override
    {
        ++chordEdits;
        shownChord = d.info.name;
        if (!chordRename.empty())
            std::snprintf(d.info.name, sizeof d.info.name, "%s", chordRename.c_str());
        return chordAnswer;
    }
    int alerts = 0;
    int alertAnswer = 0;
    int dialogs = 0;
    int insertCount = 1;
    bool keySingleStaff = true;
    int chordEdits = 0;
    std::string shownChord;
    std::string chordRename;
    bool chordAnswer = true;
};

class MVEditorMenuCommands : public mvtest::EditorFixture<mvtest::MenuRecordingView> {
protected:
    MVEditorMenuCommands() : EditorFixture("MVEditorMenuCommandsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        UseScore(NotesInBarsZeroAndTwoScore());
        view->pPresenter = &presenter;
    }
    void Choose(void* item, int kind, int id)
    {
        view->pContextItem = item;
        view->nContextItemKind = kind;
        view->PaintControlCommand(id, 0);
    }
    // The history goes with the score it was made on.
    void Fresh(std::unique_ptr<MVScore> score)
    {
        view->Deselect(false);
        view->commandStack.Reset();
        UseScore(std::move(score));
    }
    MVCell* Cell(unsigned bar, unsigned stave = 0) { return view->pScore->GetCell(bar, stave); }
    MVBar* Bar(unsigned bar) { return view->pScore->GetBar(bar); }
    std::string Top() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }
    int Steps() const { return view->commandStack.currentIndex + 1; }
    ScriptedPresenter presenter;
};

TEST_F(MVEditorMenuCommands, EveryIdClearsTheContextAndReselectsThePendingTool)
{
    // Each id once on a cell and once on a pitch, also ids no menu has.
    for (int id = -2; id <= 320; ++id) {
        for (int kind : {2, 7}) {
            Fresh(NotesInBarsZeroAndTwoScore());
            const MVToolID tool = kind == 2 ? kMVToolPan : kMVToolZoom;
            view->nToolAfterMenu = static_cast<int>(tool);
            const size_t tools = m_main.tools.size();
            void* item = kind == 2 ? static_cast<void*>(Cell(1)) : static_cast<void*>(NoteAt(0, 0)->pitches[0]);
            Choose(item, kind, id);
            ASSERT_EQ(view->pContextItem, nullptr) << id;
            ASSERT_EQ(view->nToolAfterMenu, -1) << id;
            ASSERT_GT(m_main.tools.size(), tools) << id;
            // A delete item's operation ends on the selection tool first;
            // the pending tool is the last one asked for.
            EXPECT_EQ(m_main.tools.back(), tool) << id;
        }
    }
    // Without a tool to go back to, none is asked for.
    const size_t tools = m_main.tools.size();
    Choose(Cell(0), 2, 999);
    EXPECT_EQ(m_main.tools.size(), tools);
}

TEST_F(MVEditorMenuCommands, SegnoGoesToTheNextBarAndAMarkerToggles)
{
    Choose(Bar(1), 3, 60);
    EXPECT_EQ(Bar(2)->repeatMark, MVBarRepeatSegno);
    EXPECT_FLOAT_EQ(Bar(2)->repeatMarkX, 0.4f);
    EXPECT_EQ(Bar(1)->repeatMark, MVBarRepeatNone);
    const int steps = Steps();
    Choose(Bar(3), 3, 60);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Bar(3)->repeatMark, MVBarRepeatNone);

    Choose(Bar(1), 3, 65);
    EXPECT_EQ(Bar(1)->repeatMark, MVBarRepeatFine);
    EXPECT_FLOAT_EQ(Bar(1)->repeatMarkX, MVBarTotalWidth(*Bar(1)) - 0.4f);
    Choose(Bar(1), 3, 65);
    EXPECT_EQ(Bar(1)->repeatMark, MVBarRepeatNone);
    // From the cell menu the segno stays on the clicked bar.
    Choose(Cell(1), 2, 60);
    EXPECT_EQ(Bar(1)->repeatMark, MVBarRepeatSegno);
    // "None" on a bar without marker makes no step.
    const int before = Steps();
    Choose(Bar(0), 3, 58);
    EXPECT_EQ(Steps(), before);
}

TEST_F(MVEditorMenuCommands, TheRepeatCounterStopsPerFieldAndReadsBadTextAsZero)
{
    struct Case {
        const char* stored;
        int id;
        const char* after;
    };
    const Case cases[] = {
        {"", 55, "1"},
        {"1023", 55, "1023"},                       // full begin field stays
        {"1023", 56, "2047"},                       // end field counts, no carry
        {"1048575", 56, "1048575"},                 // both full
        {"1048575", 57, "2097151"},                 // double field counts
        {"1073741823", 57, "1073741823"},           // all three full
        {"abc", 56, "1024"},                        // no number
        {"-7", 55, "1"},                            // negative
        {"12x", 55, "1"},                           // trailing junk
        {"99999999999999999999", 55, "1"},          // too large
    };
    for (const Case& c : cases) {
        LUserSettingSetString("UsageStats", "Repeat", c.stored);
        Choose(Bar(1), 3, c.id);
        char text[260] = {};
        LUserSettingGetString("UsageStats", "Repeat", "", text);
        EXPECT_STREQ(text, c.after) << c.stored << " id " << c.id;
    }
}

TEST_F(MVEditorMenuCommands, DeleteMeasureTakesTheRangeItLiesInOrOneBar)
{
    view->SetBarSelection(1, 2, 0);
    Choose(Cell(2), 2, 111);
    EXPECT_EQ(view->pScore->barCount, 2u);
    EXPECT_EQ(Top(), "Swap Measures");
    EXPECT_FALSE(view->HasBarSelection());
    view->Undo();
    EXPECT_EQ(view->pScore->barCount, 4u);

    view->SetBarSelection(1, 2, 0);
    Choose(Cell(0), 2, 111);
    EXPECT_EQ(view->pScore->barCount, 3u);
    view->Undo();

    // Every bar selected: the score would be left without bars.
    view->SetBarSelection(0, 4, ~0u);
    const int steps = Steps();
    Choose(Cell(3), 2, 111);
    EXPECT_EQ(view->pScore->barCount, 4u);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(MVEditorMenuCommands, InsertedBarsAreFiveStaveHeightsOrAsWideAsTheSystem)
{
    MVBar* first = Bar(0);
    Choose(Cell(0), 2, 109);
    ASSERT_EQ(view->pScore->barCount, 5u);
    EXPECT_FLOAT_EQ(Bar(1)->bodyWidth, 5.2f);
    EXPECT_EQ(Bar(0), first);

    const float offered = Bar(0)->system->ComputeWidth() / view->pScore->staveHeight;
    Choose(Cell(0), 2, 110);
    ASSERT_EQ(view->pScore->barCount, 6u);
    // The layout gives the header of its own system's first bar out of
    // the body: the whole bar fills what the system offers.
    EXPECT_NEAR(MVBarTotalWidth(*Bar(1)), offered, 1e-3);
    EXPECT_GT(Bar(1)->bodyWidth, 3 * 5.2f);
    EXPECT_FLOAT_EQ(Bar(1)->extraWidth, 0.0f);
    // It starts a system of its own.
    ASSERT_NE(Bar(1)->system, nullptr);
    EXPECT_EQ(Bar(1)->system->firstBar, 1u);
}

TEST_F(MVEditorMenuCommands, InsertingBeforeARepeatingFirstBarIsOneStep)
{
    Bar(0)->startBarLine = MVBarLineBeginRepeat;
    MVBar* old = Bar(0);
    const int steps = Steps();
    Choose(Cell(0), 2, 108);
    ASSERT_EQ(view->pScore->barCount, 5u);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Top(), "Swap Measures");
    EXPECT_EQ(Bar(1), old);
    EXPECT_EQ(old->startBarLine, MVBarLineStandard);
    EXPECT_EQ(Bar(0)->endBarLine, MVBarLineBeginRepeat);
    view->Undo();
    EXPECT_EQ(Bar(0), old);
    EXPECT_EQ(old->startBarLine, MVBarLineBeginRepeat);

    // Before the last bar the closing line stays on the last bar.
    Bar(3)->endBarLine = MVBarLineEnd;
    Choose(Cell(3), 2, 108);
    EXPECT_EQ(Bar(3)->endBarLine, MVBarLineStandard);
    EXPECT_EQ(Bar(4)->endBarLine, MVBarLineEnd);
}

TEST_F(MVEditorMenuCommands, InsertMeasuresHoldsTheCountInRange)
{
    view->pContextItem = Cell(1);
    view->nContextItemKind = 2;
    for (int count : {0, -3, MVInsertMeasureDialog::kMaxCount + 1}) {
        presenter.insertCount = count;
        view->CmMutipleMeasures(true);
        EXPECT_EQ(view->pScore->barCount, 4u) << count;
    }
    presenter.insertCount = 3;
    view->CmMutipleMeasures(false);
    EXPECT_EQ(view->pScore->barCount, 7u);
    EXPECT_EQ(Top(), "Swap Measures");
    // Cancelled without a presenter.
    view->pPresenter = nullptr;
    view->CmMutipleMeasures(true);
    EXPECT_EQ(view->pScore->barCount, 7u);
}

TEST_F(MVEditorMenuCommands, KeyAndClefChangesOnLinkedStaves)
{
    Fresh(mvtest::ScoreBuilder().Part("G", {mvtest::Standard(), mvtest::Tablature()}).Link(0, 1).Bars(2).Build());
    view->pPresenter = &presenter;
    view->bKeySingleStaffOnly = true;
    Choose(Cell(0), 2, 10); // D major
    EXPECT_EQ(Top(), "Set Key Signature");
    EXPECT_EQ(Cell(0, 0)->key, MVKeyType(2));
    EXPECT_EQ(Cell(0, 1)->key, MVKeyType(2));
    view->Undo();
    EXPECT_EQ(Cell(0, 1)->key, MVKeyC);
    EXPECT_EQ(presenter.dialogs, 0);

    // Notes on the stave: a clef change on a linked stave or to tablature
    // still asks nothing.
    mvtest::AddNote(*view->pScore, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    view->pScore->CommitChange();
    view->UpdateScene();
    Choose(Cell(0), 2, 2);
    EXPECT_EQ(Cell(0)->clef, MVClefBass);
    EXPECT_EQ(presenter.alerts, 0);

    Fresh(NotesInBarsZeroAndTwoScore());
    Choose(Cell(0), 2, 2);
    EXPECT_EQ(presenter.alerts, 1);
    EXPECT_EQ(Cell(0)->clef, MVClefBass);
    Choose(Cell(0, 1), 2, 6);
    EXPECT_EQ(presenter.alerts, 1);
    // The current clef again makes nothing.
    const int steps = Steps();
    Choose(Cell(0), 2, 2);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(MVEditorMenuCommands, TheSingleStaffFlagStartsOnAndTogglesWithItsItem)
{
    EXPECT_TRUE(view->bKeySingleStaffOnly);
    view->ShowKeyMenu(*Cell(0));
    EXPECT_TRUE(view->Get(23).checked);
    Choose(Cell(0), 2, 23);
    EXPECT_FALSE(view->bKeySingleStaffOnly);
    view->ShowDefaultMenu(Cell(0));
    EXPECT_FALSE(view->Get(23).checked);
    // Off: an empty bar-3 key change reaches every stave.
    Choose(Cell(3), 2, 9);
    EXPECT_EQ(Cell(3, 0)->key, MVKeyType(1));
    EXPECT_EQ(Cell(3, 1)->key, MVKeyType(1));
}

TEST_F(MVEditorMenuCommands, AnAccidentalForThreePitchesOneSetIsOneStepOfTwo)
{
    MVNote* a = NoteAt(0, 0);
    MVNote* chord = NoteAt(0, 1);
    a->pitches[0]->accidental = MVAccidentalSharp;
    view->Select(Head(a));
    view->Select(Head(chord, 0));
    view->Select(Head(chord, 1));
    ASSERT_EQ(view->nSelectionCount, 3u);
    const int steps = Steps();
    Choose(a->pitches[0], 7, 73);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Top(), "Set Accidental");
    auto* group = dynamic_cast<const MVGroupCommand*>(view->commandStack.GetCurrent());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCount(), 2u);
    EXPECT_EQ(chord->pitches[1]->accidental, MVAccidentalSharp);
    // All set: no step.
    view->Select(Head(a));
    Choose(a->pitches[0], 7, 73);
    EXPECT_EQ(Steps(), steps + 1);
}

// Changing how one chord shows points at the menu that changes them all,
// the first three times.
TEST_F(MVEditorMenuCommands, AChordsDisplayModeSetsItAndPointsAtTheMenu)
{
    auto* chord = new MVChord;
    std::snprintf(chord->chordInfo.name, sizeof chord->chordInfo.name, "%s", "Am");
    Cell(0)->chords.AddHead(chord);
    view->pScore->CommitChange();
    view->UpdateScene();
    const char* hint = "To change the display mode of all chords use the menu View/Chord Display";
    for (int id : {175, 176, 177, 175}) {
        m_main.szInfoBarText[0] = 0;
        const bool seenThrice = m_main.nChordDisplayGuidance > 2;
        Choose(chord, 12, id);
        EXPECT_EQ(chord->chordInfo.display, id - 174) << id;
        EXPECT_STREQ(m_main.szInfoBarText, seenThrice ? "" : hint) << id;
    }
    EXPECT_EQ(m_main.nChordDisplayGuidance, 3);
}

// The chord's menu item and a double click on its symbol open the same
// editor; only a changed chord closed with OK makes a step.
TEST_F(MVEditorMenuCommands, TheChordMenuAndADoubleClickEditTheChord)
{
    MVChordInfo am;
    std::snprintf(am.name, sizeof am.name, "%s", "Am");
    am.display = MVChordInfo::kDisplayName;
    MVChord* chord = view->pScore->CreateChord(am);
    ASSERT_NE(chord, nullptr);
    chord->binding.note = NoteAt(0, 0);
    view->pScore->MoveChord(chord, Cell(0), 0);
    view->pScore->CommitChange();
    view->UpdateScene();
    const auto menu = [&] { Choose(chord, 12, 174); };
    const auto doubleClick = [&] {
        MVPickable* node = view->GetLiveNode(&chord->link);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(MVNodeDoubleClickOperation(*node), nullptr);
    };
    for (const auto& open : {std::function<void()>(menu), std::function<void()>(doubleClick)}) {
        std::snprintf(chord->chordInfo.name, sizeof chord->chordInfo.name, "%s", "Am");
        view->commandStack.Reset();
        presenter.chordEdits = 0;
        // Cancelled, then OK without a change: no step.
        presenter.chordRename = "Dm";
        presenter.chordAnswer = false;
        open();
        presenter.chordRename.clear();
        presenter.chordAnswer = true;
        open();
        EXPECT_EQ(presenter.chordEdits, 2);
        EXPECT_EQ(presenter.shownChord, "Am");
        EXPECT_EQ(Steps(), 0);
        EXPECT_STREQ(chord->chordInfo.name, "Am");
        presenter.chordRename = "G7";
        open();
        EXPECT_STREQ(chord->chordInfo.name, "G7");
        EXPECT_EQ(Steps(), 1);
        view->Undo();
        EXPECT_STREQ(chord->chordInfo.name, "Am");
    }
    // A chord outside an editor view (palettes, print) opens nothing.
    MVChordNode loose(chord);
    EXPECT_EQ(MVNodeDoubleClickOperation(loose), nullptr);
    EXPECT_EQ(presenter.chordEdits, 3);
}

TEST_F(MVEditorMenuCommands, AutoOfANeverSetTupletModeMakesNoCommand)
{
    MVTuplet tuplet;
    const int steps = Steps();
    for (int id : {123, 127, 130})
        Choose(&tuplet, 8, id);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(MVEditorMenuCommands, TheBeamMenuBreaksTheGroupsNotesInOneStep)
{
    Fresh(mvtest::ScoreBuilder()
                 .Part("P", {mvtest::Standard()})
                 .Bars(1)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeEighth, {35})
                 .Note(0, 0, 0, 1.0f, MVNoteTypeEighth, {36})
                 .Note(0, 0, 0, 1.5f, MVNoteTypeEighth, {37})
                 .Build());
    MVBeam* beam = NoteAt(0, 0)->beam;
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->lastNote, NoteAt(0, 2));
    const int steps = Steps();
    Choose(beam, 10, 166);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Top(), "Change beam breaks");
    // The layout made the group anew; the notes keep the break.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(NoteAt(0, i)->beamBreak, -16) << i;
    // The same again changes nothing.
    if (MVBeam* again = NoteAt(0, 0)->beam) {
        Choose(again, 10, 166);
        EXPECT_EQ(Steps(), steps + 1);
    }
}

TEST_F(MVEditorMenuCommands, TheTempoTextIsCutOnACharacterBoundary)
{
    std::string text;
    while (text.size() < 300)
        text += "\xc3\xa9"; // two bytes each
    text = "x" + text;      // odd start: the cut falls inside a character
    MVCommand* command = MVSetMetronomeExecution(view->pScore, true, true, 100, 64, true, text.c_str(), 1);
    ASSERT_NE(command, nullptr);
    view->DoCommand(command);
    const char* stored = Bar(1)->tempoText;
    const size_t length = std::strlen(stored);
    EXPECT_LE(length, 259u);
    EXPECT_GE(length, 257u);
    EXPECT_EQ(length % 2, 1u); // "x" and whole characters
}

TEST_F(MVEditorMenuCommands, SplitStaffAtMiddleCMakesTwoStaves)
{
    Choose(Cell(0), 2, 308);
    EXPECT_EQ(presenter.dialogs, 1);
    EXPECT_EQ(view->pScore->staveCount, 3u);
}

} // namespace

namespace {

class PartNamePresenter : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override { return -1; }
    bool EditBend(MVBendInfo&) override { return false; }
    bool Present(MVLongTextEditDlg& d) override
    {
        caption = d.caption;
        label = d.label;
        shown = d.text;
        std::snprintf(d.text, sizeof(d.text), "%s", answer);
        return true;
    }
    std::string caption, label, shown;
    const char* answer = "Grand\\ Pno ";
};

class MVEditorPartNameDoubleClick : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorPartNameDoubleClick() : EditorFixture("MVEditorPartNameTest.") {}
};

TEST_F(MVEditorPartNameDoubleClick, ADoubleClickOnThePartLabelRenamesThePart)
{
    UseScore(NotesInBarsZeroAndTwoScore());
    PartNamePresenter presenter;
    view->pPresenter = &presenter;
    MVScore& score = *view->pScore;
    MVPart* part = score.parts.GetHead();
    // The label measured, as a name typed in the program is.
    part->labelWidthChanged = true;
    score.bLayoutDirty = score.bLayoutWhole = true;
    score.CommitChange();
    view->UpdateScene();
    const MVSystem* system = score.bars[0]->system;
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->GetDisplayPartName(*part), nullptr) << "the first system shows the label";
    const float unit = score.staveHeight;
    // The middle of the drawn label.
    const LBoundingBox2T<float> box = system->GetPartNameBBox(*part);
    ASSERT_LT(box.left, box.right);
    ASSERT_LT(box.top, box.bottom);
    const float partTop = system->top + system->ComputeStaveOffset(0) * unit;
    const float y = partTop + (box.top + box.bottom) / 2;
    const float x = system->ComputeLeft() + (box.left + box.right) / 2;
    const LPointTemplate<float> page = system->page ? score.ComputePagePosition(system->page->index)
                                                    : LPointTemplate<float>{0, 0};
    view->EditPartNameAt(LPointTemplate<float>{x + page.x, y + page.y});
    EXPECT_EQ(presenter.caption, "Enter Part Name");
    EXPECT_EQ(presenter.label, "Part Name:");
    EXPECT_EQ(presenter.shown, "Piano");
    EXPECT_STREQ(part->name.GetString(), "Grand");
    EXPECT_STREQ(part->shortName.GetString(), "Pno");

    // Over the music, in the brace's indent, above the label within the
    // part's band: no dialog.
    const LPointTemplate<float> away[] = {
        {system->ComputeLeft() + 20, y},
        {system->ComputeLeft() + box.right + 0.05f, y},
        {x, partTop + box.top / 2},
    };
    for (const LPointTemplate<float>& p : away) {
        presenter.caption.clear();
        view->EditPartNameAt(LPointTemplate<float>{p.x + page.x, p.y + page.y});
        EXPECT_EQ(presenter.caption, "") << p.x << " " << p.y;
    }
}

TEST_F(MVEditorPartNameDoubleClick, ADoubleClickOnAStaveSelectsTheWholeBar)
{
    UseScore(NotesInBarsZeroAndTwoScore());
    MVScore& score = *view->pScore;
    const MVCell& cell = *score.GetCell(1, 1);
    const MVBar& bar = *cell.bar;
    const float unit = score.staveHeight;
    const MVSystem* system = bar.system;
    const LPointTemplate<float> page = system->page ? score.ComputePagePosition(system->page->index)
                                                    : LPointTemplate<float>{0, 0};
    // Within the lines of the lower stave, in the middle of the bar.
    const float x = cell.pageX + (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth / 2) * unit;
    const float y = cell.pageY + 0.5f * unit;
    const LPointTemplate<float> device = view->mTransform.TransformPoint(x + page.x, y + page.y);
    view->EvDoubleClick(static_cast<int>(device.x), static_cast<int>(device.y));
    EXPECT_EQ(view->nBarSelectionStart, 1);
    EXPECT_EQ(view->nBarSelectionCount, 1u);
    EXPECT_EQ(view->nBarSelectionStave, -1);
}

} // namespace
