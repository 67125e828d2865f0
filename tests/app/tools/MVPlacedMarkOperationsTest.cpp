// The placed mark tools: dynamics, chord symbols, tempo changes, handbell
// marks and bar texts follow the mouse, are recorded on the click one undo
// step each, and are dragged, re-anchored and nudged once placed.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "app/commands/MVCommand.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "app/editor/MVNodeEvents.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/tools/MVPlacedMarkOperations.h"
#include "library/core/LSettings.h"
#include "mac/windows/LKeyHandler.h"
#include "platform/windows/PKeyboard.h"
#include "tests/support/MVEditorFixture.h"

namespace {

using mvtest::ScoreBuilder;
using mvtest::Standard;

// Plain unsigned values, so that a modifier can be combined with them, as in kLeft | kLKeyShift.
constexpr unsigned kLeft = LKeyValueOfCode(kLKeyCodeLeft);
constexpr unsigned kRight = LKeyValueOfCode(kLKeyCodeRight);
constexpr unsigned kDown = LKeyValueOfCode(kLKeyCodeDown);
constexpr unsigned kUp = LKeyValueOfCode(kLKeyCodeUp);

// Answers the text dialog with the text given (none: cancelled) and keeps
// what it was shown.
class TextPresenter : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override { return -1; }
    bool EditBend(MVBendInfo&) override { return false; }
    bool Present(MVCellTextDialog& dialog) override
    {
        // Counted before the answer is looked at, so a cancelled dialog counts as shown too.
        ++shown;
        source = dialog.source;
        // Copied before any answer is written back, so this is the font the tool proposed, not the
        // one the dialog returned.
        shownFont = dialog.font;
        if (!answer)
            return false;
        dialog.text = answer;
        // Without an answerFont the proposed font stays in the dialog, which lets a test see the
        // tool's own choice in the finished text.
        if (answerFont)
            dialog.font = *answerFont;
        return true;
    }
    const char* answer = "Allegro";
    const LFontAttributes* answerFont = nullptr;
    int shown = 0;
    const MVCellText* source = nullptr;
    LFontAttributes shownFont{"Sans", 1, LFontAttributes::kUnitContext};
};

// A file that can't be opened reads as an empty string, so callers must assert that the save
// worked before comparing.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The common open C shape on six strings: muted, 3, 2, 0, 1, 0. stringCount is not set and keeps
// its default.
MVChordInfo CMajor()
{
    MVChordInfo info;
    std::snprintf(info.name, sizeof(info.name), "C");
    const uint8_t frets[6] = {MVChordInfo::kFretMuted, 3, 2, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        info.frets[i] = frets[i];
    info.display = MVChordInfo::kDisplayName | MVChordInfo::kDisplayChart;
    return info;
}

class MVPlacedMarks : public mvtest::EditorFixture<mvtest::RecordingView> {
protected:
    MVPlacedMarks() : EditorFixture("placed-marks") {}

    // Two staves, two bars on one system; four quarters on each stave of
    // bar 0 and one in bar 1.
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The modifier flags are not part of the fixture, so they are cleared before and after
        // each test. A test that stops early with a key held would otherwise affect the next one.
        PKeyboardSetCurrentModifierFlags(0);
        ScoreBuilder b;
        b.Part("Piano", {Standard(), Standard()}).Bars(2).Systems(2);
        for (unsigned stave = 0; stave < 2; ++stave) {
            // The quarters sit at 0.5, 1.5, 2.5 and 3.5 and carry 35 to 38, so neighbours differ
            // in both.
            for (unsigned i = 0; i < 4; ++i)
                b.Note(0, stave, 0, 0.5f + float(i), MVNoteTypeQuarter, {35 + i});
            b.Note(1, stave, 0, 0.5f, MVNoteTypeQuarter, {36});
        }
        UseScore(b.Build(), 1400, 700);
        view->pPresenter = &presenter;
    }
    void TearDown() override
    {
        PKeyboardSetCurrentModifierFlags(0);
        // The presenter is a member of this class and is destroyed before the base fixture, so the
        // view must let go of it first.
        view->pPresenter = nullptr;
        EditorFixture::TearDown();
    }

    MVScore& Score() { return *view->pScore; }
    // Takes the stave first, while GetCell takes the bar first: On(1, 0, 3) is the fourth note of
    // GetCell(0, 1). An index past the end gives null.
    MVNote* On(unsigned stave, unsigned bar, unsigned index)
    {
        MVNote* n = Score().GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; n && i < index; ++i)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    // The device point at the note's x, y stave units below its stave's top.
    LPointTemplate<float> At(MVNote* note, float y)
    {
        MVCellBinding b;
        b.note = note;
        b.y = y;
        // The same function that PageOf uses for a placed mark, so a point asked for here and a
        // mark's position share one page space before the view's transform.
        const LPointTemplate<float> page = _ComputeAbsolutionPositionFromCellBinding(b, Score(), note->GetCell());
        return view->mTransform.TransformPoint(page.x, page.y);
    }
    // Rounded to the nearest pixel, where a plain cast would turn 10.6 into 10. Positions can
    // still be off by up to half a pixel, so a placed mark's y is not exactly the one asked for.
    void MoveTo(LPointTemplate<float> p) { view->EvMouseMove(int(std::lround(p.x)), int(std::lround(p.y))); }
    void ClickAt(LPointTemplate<float> p)
    {
        // The move comes first because the waiting mark follows the mouse and the click records it
        // where it is.
        MoveTo(p);
        view->EvLButtonDown(int(std::lround(p.x)), int(std::lround(p.y)));
        view->EvLButtonUp(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    // The name of the current undo step, or an empty string when there is none.
    std::string Top() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }
    LPointTemplate<float> PageOf(const MVCellMark& mark)
    {
        return _ComputeAbsolutionPositionFromCellBinding(mark.binding, Score(), mark.GetCell());
    }
    // Going to the selection tool first ends whatever tool operation is still waiting. The view
    // then holds op as pOperation, and the tests don't delete it.
    void Begin(MVOperation* op)
    {
        view->SetTool(kMVToolSelection, 0);
        view->StartOperation(op);
    }
    template <class T>
    unsigned Count(const LList<T>& list)
    {
        unsigned n = 0;
        for (const T* m = list.GetHead(); m; m = static_cast<const T*>(m->next))
            ++n;
        return n;
    }

    TextPresenter presenter;
};

TEST_F(MVPlacedMarks, TwoClicksOfTheDynamicsToolAreTwoMarksAndTwoUndoSteps)
{
    view->SetTool(37, 0); // mf
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_EQ(view->pOperation->GetOperationType(), kMVOperationCreateDynamics);
    // Read after the tool is chosen, so only the clicks are measured.
    const uint32_t count = view->commandStack.count;
    ClickAt(At(On(0, 0, 0), 1.3f));
    ClickAt(At(On(0, 0, 2), 1.3f));
    MVCell* cell = Score().GetCell(0, 0);
    // The mark in progress follows the mouse: two placed, one more shown.
    EXPECT_EQ(view->commandStack.count, count + 2);
    EXPECT_EQ(Top(), "Create Dynamics");
    // Leaving the tool drops the mark still in progress, so the list holds just the placed ones
    // when it is counted.
    view->SetTool(kMVToolSelection, 0);
    ASSERT_EQ(Count(cell->dynamics), 2u);
    EXPECT_EQ(cell->dynamics.GetHead()->type, MVDynamicsMF);
    view->Undo();
    EXPECT_EQ(Count(cell->dynamics), 1u);
    view->Undo();
    EXPECT_EQ(Count(cell->dynamics), 0u);
}

TEST_F(MVPlacedMarks, AnAutoSaveWhileAToolWaitsLeavesItsPreviewOut)
{
    // Saved before any tool is chosen, as the reference that each later save must match byte for
    // byte.
    const std::string before = m_scratch.Root() + "/before.mvd";
    const std::string during = m_scratch.Root() + "/during.mvd";
    ASSERT_TRUE(view->Save(before.c_str(), false, true));
    for (MVToolID tool : {37u, 134u, 150u}) {
        view->SetTool(tool, 0);
        // The move puts a preview in the score, so the save below happens while there is something
        // to leave out.
        MoveTo(At(On(0, 0, 1), -0.6f));
        ASSERT_TRUE(view->Save(during.c_str(), false, true)) << tool;
        EXPECT_EQ(ReadAll(during), ReadAll(before)) << tool;
        // The tool goes on: the next move shows the preview again and a
        // click places it.
        const int32_t step = view->commandStack.currentIndex;
        ClickAt(At(On(0, 0, 1), -0.6f));
        EXPECT_EQ(view->commandStack.currentIndex, step + 1) << tool;
        view->SetTool(kMVToolSelection, 0);
        // Each round must leave the score as it was in the first file. Without this undo the mark
        // just placed would be in the next tool's save and the comparison would fail.
        view->Undo();
    }
}

TEST_F(MVPlacedMarks, EachKindsToolPlacesItsMark)
{
    struct Case {
        MVToolID tool;
        int type;
        const char* command;
    } cases[] = {
        {150, kMVOperationCreateHandbellMark, "Create handbell mark"},
        {134, kMVOperationCreateDynamicTempo, "Create Dynamic Tempo"},
        {42, kMVOperationCreateDynamics, "Create Dynamics"},
    };
    for (const Case& c : cases) {
        // The tools follow each other directly, while the previous one still waits with an
        // unplaced mark. The counts of exactly one at the end show that such marks do not stay
        // behind.
        view->SetTool(c.tool, 0);
        ASSERT_NE(view->pOperation, nullptr) << c.tool;
        EXPECT_EQ(view->pOperation->GetOperationType(), c.type);
        ClickAt(At(On(0, 0, 1), -0.6f));
        EXPECT_EQ(Top(), c.command) << c.tool;
    }
    view->SetTool(kMVToolSelection, 0);
    EXPECT_EQ(Count(Score().GetCell(0, 0)->handbellMarks), 1u);
    EXPECT_EQ(Count(Score().GetCell(0, 0)->dynamics), 1u);
}

TEST_F(MVPlacedMarks, TempoChangesGoOnTheFirstStaveOnly)
{
    view->SetTool(134, 0);
    const uint32_t count = view->commandStack.count;
    ClickAt(At(On(1, 0, 1), 1.3f));
    EXPECT_EQ(view->commandStack.count, count) << "the second stave takes none";
    // No new SetTool in between: the refused click must leave the tool running, ready to place a
    // mark on the first stave.
    ClickAt(At(On(0, 0, 1), -0.6f));
    EXPECT_EQ(view->commandStack.count, count + 1);
}

TEST_F(MVPlacedMarks, ANoteCarriesOneChordSymbol)
{
    const MVChordInfo info = CMajor();
    // The chord travels as an address packed into a long, so info must be alive when the tool
    // reads it. Here it lives until the end of the test.
    view->SetTool(kMVToolChord, reinterpret_cast<long>(&info));
    // Kept for the whole test, which relies on the same operation going on after a mark is placed.
    auto* op = dynamic_cast<MVCreateChordOperation*>(view->pOperation);
    ASSERT_NE(op, nullptr);
    ClickAt(At(On(0, 0, 1), -0.8f));
    EXPECT_EQ(Top(), "Add Chord");
    MVCell* cell = Score().GetCell(0, 0);
    ASSERT_NE(cell->chords.GetHead(), nullptr);
    EXPECT_EQ(static_cast<MVBaseNote*>(cell->chords.GetHead()->binding.note), On(0, 0, 1));
    // Over the same note no preview, and a click adds nothing.
    MoveTo(At(On(0, 0, 1), -0.8f));
    // A mark in progress that belongs to no cell is one that isn't shown.
    EXPECT_EQ(op->pMark->GetCell(), nullptr);
    const uint32_t count = view->commandStack.count;
    ClickAt(At(On(0, 0, 1), -0.8f));
    EXPECT_EQ(view->commandStack.count, count);
    // Another note shows it again.
    MoveTo(At(On(0, 0, 2), -0.8f));
    EXPECT_EQ(op->pMark->GetCell(), cell);
}

TEST(MVChordToolDisplay, TheChordFlagSettingAndTheDescription)
{
    testsupport::ScratchHome home("chord-flag");
    ASSERT_TRUE(home.Made());
    MVChordInfo chart = CMajor();
    chart.display = 3;
    MVChordInfo nameOnly = chart;
    // A chord without strings has no chart to draw. In the table its modes lose the 2 and have the
    // 1 set: a setting of 6 (4 + 2) gives 5 (4 + 1), and its own display of 3 gives 1. Text that
    // isn't wholly a number, such as "abc" or "2x", counts as no setting, and the chord's own
    // display applies.
    nameOnly.stringCount = 0;
    struct Case {
        const char* setting; // null: none
        const MVChordInfo* info;
        int mode;
    } cases[] = {
        {nullptr, &chart, 3}, {"2", &chart, 2},      {"11", &chart, 3},
        {"abc", &chart, 3},   {"", &chart, 3},       {"2x", &chart, 3},
        {"6", &nameOnly, 5},  {nullptr, &nameOnly, 1}, {"junk", &nameOnly, 1},
    };
    for (const Case& c : cases) {
        // A row without a setting has to delete the item, or the value of the row before would
        // still be there.
        if (c.setting)
            LUserSettingSetString("Settings", "ChordFlag", c.setting);
        else
            LUserSettingDeleteItem("Settings", "ChordFlag");
        EXPECT_EQ(MVChordToolDisplayMode(*c.info), c.mode) << (c.setting ? c.setting : "(none)");
    }
    MVChordInfo muted = chart;
    for (uint8_t& f : muted.frets)
        f = MVChordInfo::kFretMuted;
    // All strings muted leaves nothing to draw, while a single muted one, as in CMajor, still
    // makes a diagram.
    EXPECT_TRUE(MVChordInfoHasNoDiagram(muted));
    EXPECT_FALSE(MVChordInfoHasNoDiagram(chart));
    home.Restore();
}

TEST_F(MVPlacedMarks, ATextNearAnotherTakesItsFontOnItsOwnBaseline)
{
    // An existing text in a large serif font on bar 1.
    MVCellText* old = MVScore::CreateCellText();
    old->text = "Old";
    old->font = LFontAttributes("DejaVu Serif", 7.0f, LFontAttributes::kUnitContext);
    MVCellBinding b;
    b.note = On(0, 1, 0);
    b.y = -0.8f;
    old->binding = b;
    Score().AttachCellText(old, Score().GetCell(1, 0));
    // The text is attached by hand and not through a command, so the change is committed and the
    // scene brought up to date here, before the tool looks for texts nearby.
    Score().CommitChange();
    view->UpdateScene();
    const float oldBaseline = PageOf(*old).y + old->font.GetAscent();

    view->SetTool(34, 0);
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_EQ(view->pOperation->GetOperationType(), kMVOperationCreateText);
    auto* op = dynamic_cast<MVCreateTextOperation*>(view->pOperation);
    // Aim the new text's baseline at the old one's, in bar 0.
    const LFontAttributes last = MVGetLastTextFont();
    const float unit = Score().staveHeight;
    // Chooses y so that the baselines meet although the ascents differ. The bracket comes to the
    // old ascent minus the last font's ascent, is turned into stave units, and is added to the old
    // text's y of -0.8. With ascents of 12 and 8 and a stave height of 4, that is 1 - 0.8 = 0.2.
    LPointTemplate<float> p = At(On(0, 0, 2), (oldBaseline - last.GetAscent() - PageOf(*old).y) / unit - 0.8f);
    MoveTo(p);
    ASSERT_NE(op->pCell, nullptr);
    // Read back from the operation after the move, because pixel rounding and the guide's snapping
    // can shift the text from the point asked for.
    const float aimed = op->line[0].y + last.GetAscent();
    ASSERT_LT(std::fabs(aimed - oldBaseline), 0.125f * unit) << "the guide snapped near the old baseline";
    ClickAt(p);
    EXPECT_EQ(presenter.shown, 1);
    MVCellText* made = Score().GetCell(0, 0)->cellTexts.GetHead();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made->text.GetString()), "Allegro");
    EXPECT_STREQ(made->font.GetFamily(), "DejaVu Serif");
    EXPECT_FLOAT_EQ(made->font.size, 7.0f);
    EXPECT_STREQ(presenter.shownFont.GetFamily(), "DejaVu Serif") << "the dialog showed the matched font";
    // The matched font has its own ascent, so the top of the text has to move for the baseline to
    // stay. The expected value is the aimed baseline, not the old text's, which may be slightly
    // different.
    EXPECT_NEAR(PageOf(*made).y + made->font.GetAscent(), aimed, 1e-3f) << "its own baseline";
    EXPECT_EQ(Top(), "Create Text");
    view->Undo();
    EXPECT_EQ(Score().GetCell(0, 0)->cellTexts.GetHead(), nullptr);
}

TEST_F(MVPlacedMarks, ACancelledTextDialogLeavesTheScoreAsItWas)
{
    presenter.answer = nullptr;
    view->SetTool(34, 0);
    const uint32_t count = view->commandStack.count;
    ClickAt(At(On(0, 0, 1), -0.8f));
    // Shows that the click did reach the dialog, so the empty cell below is due to the cancel and
    // not to a missed click.
    EXPECT_EQ(presenter.shown, 1);
    EXPECT_EQ(view->commandStack.count, count);
    EXPECT_EQ(Score().GetCell(0, 0)->cellTexts.GetHead(), nullptr);
}

TEST_F(MVPlacedMarks, TheTextToolOpensATextClickedOn)
{
    MVCellText* old = MVScore::CreateCellText();
    old->text = "Old";
    MVCellBinding b;
    b.note = On(0, 0, 1);
    b.y = -0.8f;
    old->binding = b;
    Score().AttachCellText(old, Score().GetCell(0, 0));
    Score().CommitChange();
    view->UpdateScene();
    view->SetTool(34, 0);
    // Cancelled on purpose: the test is about which text gets opened, and the old one should stay
    // unchanged.
    presenter.answer = nullptr;
    ClickAt(Centre(&old->link));
    EXPECT_EQ(presenter.shown, 1);
    EXPECT_EQ(presenter.source, old);
    EXPECT_EQ(Count(Score().GetCell(0, 0)->cellTexts), 1u) << "no second text";
}

class MVMovePlacedMark : public MVPlacedMarks {
protected:
    // Places the mark through the real tool, which adds an undo step of its own, so callers read
    // their step count afterwards. It returns the first dynamics mark of bar 0 on the first stave,
    // so note must be in that cell and no other mark may be there yet.
    MVDynamics* Place(MVNote* note, float y)
    {
        view->SetTool(37, 0);
        ClickAt(At(note, y));
        view->SetTool(kMVToolSelection, 0);
        MVDynamics* d = Score().GetCell(0, 0)->dynamics.GetHead();
        // EXPECT and not ASSERT, since the fatal kind can't be used in a function that returns a
        // value. A failed placing therefore hands null to the caller.
        EXPECT_NE(d, nullptr);
        return d;
    }
};

TEST_F(MVMovePlacedMark, TheMarkNodesClickStartTheirMoveOperations)
{
    MVDynamics* d = Place(On(0, 0, 1), 1.3f);
    MVPickable* node = Node(&d->link);
    ASSERT_NE(node, nullptr);
    MVOperation* op = MVNodeClickOperation(*node);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetOperationType(), kMVOperationMoveDynamics);
    // Never given to the view, so it is the test that has to delete it.
    delete op;
    // The nodes below point at these marks, so the marks are declared first and outlive them.
    MVCellText text;
    MVChord chord;
    MVDynamicTempo tempo;
    MVHandbellMark bell;
    struct Case {
        MVPickable* node;
        int type;
    } cases[] = {
        {new MVCellTextNode(&text), kMVOperationMoveText},
        {new MVChordNode(&chord), kMVOperationMoveChord},
        {new MVDynamicTempoNode(&tempo), kMVOperationMoveDynamicTempo},
        {new MVHandbellMarkNode(&bell), kMVOperationMoveHandbellMark},
    };
    for (const Case& c : cases) {
        MVOperation* made = MVNodeClickOperation(*c.node);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetOperationType(), c.type);
        delete made;
        delete c.node;
    }
}

TEST_F(MVMovePlacedMark, DraggingTheMarkIsOneStepAndAReleaseInPlaceNone)
{
    MVDynamics* d = Place(On(0, 0, 1), 1.3f);
    const LPointTemplate<float> from = PageOf(*d);
    const LPointTemplate<float> grab = view->mTransform.TransformPoint(from.x, from.y);
    // The pointer goes to the mark before the operation begins, so that a release at the same
    // point counts as no movement.
    MoveTo(grab);
    const uint32_t count = view->commandStack.count;
    Begin(MVCreateMoveDynamicsOperation(d));
    ASSERT_NE(view->pOperation, nullptr);
    // There is no press before this release: starting the operation stands for the press on the
    // mark, and the drag is already under way.
    view->EvLButtonUp(int(std::lround(grab.x)), int(std::lround(grab.y)));
    EXPECT_EQ(view->commandStack.count, count) << "no move, no step";

    Begin(MVCreateMoveDynamicsOperation(d));
    MoveTo({grab.x + 40, grab.y + 30});
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_FALSE(view->pOperation->IsResumable()) << "mid-drag";
    view->EvLButtonUp(int(std::lround(grab.x + 40)), int(std::lround(grab.y + 30)));
    EXPECT_EQ(view->commandStack.count, count + 1);
    EXPECT_EQ(Top(), "Move Dynamics");
    // The release ends the drag but not the operation, which stays in the view and can now be
    // resumed after an interruption.
    EXPECT_TRUE(view->pOperation->IsResumable());
    EXPECT_GT(PageOf(*d).x, from.x);
    view->Undo();
    EXPECT_NEAR(PageOf(*d).x, from.x, 1e-4f);
    EXPECT_NEAR(PageOf(*d).y, from.y, 1e-4f);
}

TEST_F(MVMovePlacedMark, EachNudgeIsAnEighthAndUndoesOnItsOwn)
{
    MVDynamics* d = Place(On(0, 0, 1), 1.3f);
    MoveTo(view->mTransform.TransformPoint(PageOf(*d).x, PageOf(*d).y));
    Begin(MVCreateMoveDynamicsOperation(d));
    // Ends the drag that Begin opened, without moving the mark, so the arrow keys below act on a
    // mark at rest.
    view->EvLButtonUp(int(view->ptCursorDevice.x), int(view->ptCursorDevice.y));
    const MVCellBinding start = d->binding;
    const uint32_t count = view->commandStack.count;
    view->EvKeyDown(LKey(kDown));
    view->EvKeyDown(LKey(kDown));
    view->EvKeyDown(LKey(kRight));
    view->EvKeyDown(LKey(kLeft | kLKeyShift)); // not a nudge
    EXPECT_EQ(view->commandStack.count, count + 3);
    // The first nudge snaps to a multiple of 0.125, and the second then adds a clean step. From y
    // = 1.3: 1.425 * 8 = 11.4 rounds to 11, which gives 1.375, and the second nudge makes it 1.5.
    // The xOffset below is not snapped and just grows by 0.125.
    EXPECT_FLOAT_EQ(d->binding.y, std::round((start.y + 0.125f) * 8) / 8 + 0.125f);
    EXPECT_FLOAT_EQ(d->binding.xOffset, start.xOffset + 0.125f);
    const float twoDown = d->binding.y;
    // Steps come back in reverse order, so the nudge to the right goes first and y must not change
    // yet.
    view->Undo();
    EXPECT_FLOAT_EQ(d->binding.xOffset, start.xOffset);
    EXPECT_FLOAT_EQ(d->binding.y, twoDown) << "undo takes back one nudge";
    view->Undo();
    EXPECT_FLOAT_EQ(d->binding.y, twoDown - 0.125f);
    view->Undo();
    // Back to the y from before the snapping, such as 1.3, and not to the nearest eighth below the
    // first nudge.
    EXPECT_FLOAT_EQ(d->binding.y, start.y);
    (void)kUp;
}

TEST_F(MVMovePlacedMark, TheAnchorToAnotherNoteLeavesTheMarkInPlaceAndSuperChangesTheCell)
{
    MVDynamics* d = Place(On(0, 0, 0), 1.3f);
    ASSERT_EQ(static_cast<MVBaseNote*>(d->binding.note), On(0, 0, 0));
    const LPointTemplate<float> page = PageOf(*d);
    MoveTo(view->mTransform.TransformPoint(page.x, page.y));
    Begin(MVCreateMoveDynamicsOperation(d));
    auto* op = dynamic_cast<MVMoveDynamicsOperation*>(view->pOperation);
    ASSERT_NE(op, nullptr);
    view->EvLButtonUp(int(view->ptCursorDevice.x), int(view->ptCursorDevice.y));
    // Press on the anchor handle, then drag it to the third note.
    const LPointTemplate<float> anchor = view->mTransform.TransformPoint(op->line[1]);
    MoveTo(anchor);
    EXPECT_EQ(op->HitTest(), 1);
    view->EvLButtonDown(int(std::lround(anchor.x)), int(std::lround(anchor.y)));
    // The press must be taken by the operation in progress. If the view had replaced it, op would
    // be dangling in the lines that follow.
    ASSERT_EQ(view->pOperation, op);
    EXPECT_EQ(op->nDragMode, 1);
    const LPointTemplate<float> third = At(On(0, 0, 2), 1.3f);
    MoveTo(third);
    EXPECT_EQ(static_cast<MVBaseNote*>(d->binding.note), On(0, 0, 2));
    // Only the anchor changes: the binding's offsets have to make up for the distance between the
    // two notes, so the mark keeps its place on the page.
    EXPECT_NEAR(PageOf(*d).x, page.x, 1e-3f);
    EXPECT_NEAR(PageOf(*d).y, page.y, 1e-3f);
    view->EvLButtonUp(int(std::lround(third.x)), int(std::lround(third.y)));
    EXPECT_EQ(Top(), "Move Dynamics");

    // With Super held the anchor takes the mark to the cell under the
    // pointer.
    const LPointTemplate<float> anchor2 = view->mTransform.TransformPoint(op->line[1]);
    MoveTo(anchor2);
    view->EvLButtonDown(int(std::lround(anchor2.x)), int(std::lround(anchor2.y)));
    ASSERT_EQ(op->nDragMode, 1);
    PKeyboardSetCurrentModifierFlags(PEventModifierFlagControl);
    const LPointTemplate<float> lower = At(On(1, 0, 3), 1.3f);
    MoveTo(lower);
    // Held for the one move only, so the change of cell has to happen during the drag. The release
    // comes after the key is up.
    PKeyboardSetCurrentModifierFlags(0);
    EXPECT_EQ(d->GetCell(), Score().GetCell(0, 1));
    EXPECT_EQ(static_cast<MVBaseNote*>(d->binding.note), On(1, 0, 3));
    view->EvLButtonUp(int(std::lround(lower.x)), int(std::lround(lower.y)));
    // One undo takes back both the cell and the note of the second drag. The first drag was its
    // own step, so the mark returns to the third note and not to the first.
    view->Undo();
    EXPECT_EQ(d->GetCell(), Score().GetCell(0, 0));
    EXPECT_EQ(static_cast<MVBaseNote*>(d->binding.note), On(0, 0, 2));
}

TEST_F(MVMovePlacedMark, APressAwayFromTheHandleEndsIt)
{
    MVDynamics* d = Place(On(0, 0, 1), 1.3f);
    MoveTo(view->mTransform.TransformPoint(PageOf(*d).x, PageOf(*d).y));
    Begin(MVCreateMoveDynamicsOperation(d));
    view->EvLButtonUp(int(view->ptCursorDevice.x), int(view->ptCursorDevice.y));
    auto* op = dynamic_cast<MVMoveDynamicsOperation*>(view->pOperation);
    ASSERT_NE(op, nullptr);
    // In the other bar and well above the stave, so neither end of the guide line is under the
    // pointer.
    const LPointTemplate<float> far = At(On(0, 1, 0), -1.5f);
    MoveTo(far);
    bool handled = true;
    // Called on the operation itself and not through the view, so that the returned state and the
    // flag can be seen and op is still alive afterwards. A false flag means that the press was not
    // used up by the operation.
    EXPECT_EQ(op->EvLButtonDown(handled), MVOperationCancelled);
    EXPECT_FALSE(handled);
}

} // namespace
