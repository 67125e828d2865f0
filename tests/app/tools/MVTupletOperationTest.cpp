// The tuplet tool: the number from the span's length in the first note's
// value, the normal count from the bar's time signature, recorded on the
// second click as one undo step.

#include <gtest/gtest.h>

#include <string>

#include "app/commands/MVCommand.h"
#include "app/model/MVNote.h"
#include "app/model/MVTuplet.h"
#include "app/tools/MVTupletOperation.h"
#include "tests/support/MVEditorFixture.h"

namespace {

using mvtest::ScoreBuilder;
using mvtest::Standard;

// Drives the tuplet tool through the editor view with simulated mouse events, then checks the
// notes' tuplet pointers, the command stack and the tool's own state. The fixture loads one score
// whose bars differ in metre and note value, and its helpers aim at the centre of a note head, so
// tests name notes rather than pixels. A first click fixes the start note, moving the mouse binds
// a provisional tuplet, and a second click records it. The unit and count functions are tested
// separately, without a view.
constexpr MVToolID kTupletTool = 25;

class MVTupletTool : public mvtest::EditorFixture<mvtest::RecordingView> {
protected:
    MVTupletTool() : EditorFixture("tuplet-tool") {}

    // Bar 0 (4/4): four quarters on voice 0, a quarter on voice 1 at 0.5.
    // Bar 1 (4/4): eight eighths. Bar 2 (6/8): six eighths.
    void SetUp() override
    {
        EditorFixture::SetUp();
        ScoreBuilder b;
        b.Part("Voice", {Standard()}).Bars(3).Systems(3).Time(2, MVTimeNumbers, 6, 8);
        for (unsigned i = 0; i < 4; ++i)
            b.Note(0, 0, 0, 0.5f + float(i), MVNoteTypeQuarter, {35 + i});
        // This note shares its position with the first quarter of voice 0 but has a lower pitch,
        // so its head can be aimed at separately when a test needs an end note in the wrong voice.
        b.Note(0, 0, 1, 0.5f, MVNoteTypeQuarter, {30});
        for (unsigned i = 0; i < 8; ++i)
            b.Note(1, 0, 0, 0.5f + 0.5f * float(i), MVNoteTypeEighth, {35 + i % 4});
        for (unsigned i = 0; i < 6; ++i)
            b.Note(2, 0, 0, 0.5f + 0.5f * float(i), MVNoteTypeEighth, {35 + i % 4});
        UseScore(b.Build(), 1400, 700);
        view->SetTool(kTupletTool, 0);
        ASSERT_NE(Op(), nullptr);
    }

    // Looked up afresh on each call because the view can drop or replace its operation. The result
    // is null when there is no operation or it has another type, and SetUp uses that to confirm
    // the tool number selects this tool.
    MVCreateTupletOperation* Op() { return dynamic_cast<MVCreateTupletOperation*>(view->pOperation); }
    MVScore& Score() { return *view->pScore; }
    void Hover(MVNote* note)
    {
        const LPointTemplate<float> at = Centre(Head(note));
        view->EvMouseMove(int(at.x), int(at.y));
    }
    void Click(MVNote* note)
    {
        Hover(note);
        // The centre is measured again after the move, since the move can itself create or change
        // a tuplet and a point taken earlier could then miss the head.
        const LPointTemplate<float> at = Centre(Head(note));
        view->EvLButtonDown(int(at.x), int(at.y));
        view->EvLButtonUp(int(at.x), int(at.y));
    }
    // Start on one note, finish on the other.
    void Draw(MVNote* from, MVNote* to)
    {
        Click(from);
        Hover(to);
        Click(to);
    }
    // A missing tuplet gives "none", so a failed creation shows up as a readable mismatch against
    // "3:2" instead of a null dereference.
    std::string Ratio(const MVTuplet* t) const
    {
        return t ? std::to_string(t->actual) + ":" + std::to_string(t->normal) : "none";
    }
    // With no current command this falls back instead of reading through null, which lets a test
    // check that nothing was recorded.
    std::string Top() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }
};

TEST(MVTupletCounting, UnitsAndRounding)
{
    // Fine lengths are 32 times finer than unit values: a quarter has unit 64 and spans 64 * 32 =
    // 2048. So 4915 / 2048 is about 2.4 and gives 2, 5325 / 2048 is about 2.6 and gives 3, and
    // 3072 / 2048 = 1.5 is the tie that goes down to 1.
    struct Case {
        uint32_t fine, unit, count;
    } cases[] = {
        {3 * 64 * 32, 64, 3},      // three quarters
        {5 * 32 * 32, 32, 5},      // five eighths
        {4915, 64, 2},             // 2.4 quarters
        {5325, 64, 3},             // 2.6 quarters
        {3 * 2048, 0, 0},          // no unit: no count, no division
        {3072, 64, 1},             // exactly a half more rounds down
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVTupletCount(c.fine, c.unit), c.count) << c.fine << " / " << c.unit;

    MVNote note;
    note.noteType = MVNoteTypeQuarter;
    EXPECT_EQ(MVTupletUnitValue(note), 64u);
    // One dot adds half the value, 64 + 32 = 96.
    note.dots = 1;
    EXPECT_EQ(MVTupletUnitValue(note), 96u);
    note.dots = 2; // a second dot adds nothing
    EXPECT_EQ(MVTupletUnitValue(note), 96u);
    note.noteType = MVNoteTypeDoubleWhole;
    note.dots = 0;
    EXPECT_EQ(MVTupletUnitValue(note), 512u);
    // Type 9 has no unit value and gives 0, the same 0 that the count above must accept without
    // dividing by it.
    note.noteType = static_cast<MVNoteType>(9);
    EXPECT_EQ(MVTupletUnitValue(note), 0u);
}

TEST_F(MVTupletTool, SpansGiveTheirRatios)
{
    struct Case {
        unsigned bar, first, last;
        const char* ratio;
    } cases[] = {
        {0, 0, 2, "3:2"}, // three quarters in 4/4
        {1, 0, 4, "5:4"}, // five eighths
        {2, 0, 1, "2:3"}, // two eighths in 6/8: a duplet
        {2, 2, 5, "4:3"}, // four in 6/8
    };
    // The cases pile up on one score. The two in bar 2 cover separate notes, 0 to 1 and 2 to 5, so
    // the single undo after the loop must remove the 4:3 and leave the 2:3 standing.
    for (const Case& c : cases) {
        MVNote* first = NoteAt(c.bar, c.first);
        Draw(first, NoteAt(c.bar, c.last));
        EXPECT_EQ(Ratio(first->tuplet), c.ratio) << "bar " << c.bar;
        if (first->tuplet) {
            EXPECT_EQ(first->tuplet->first, first);
            EXPECT_EQ(first->tuplet->last, NoteAt(c.bar, c.last));
        }
        EXPECT_EQ(Top(), "Create Tuplet");
        // The override is on while a span is open, so the second click has to switch it off again.
        EXPECT_FALSE(view->bVoiceOverride);
    }
    // Each was one step.
    view->Undo();
    EXPECT_EQ(NoteAt(2, 2)->tuplet, nullptr);
    EXPECT_EQ(Ratio(NoteAt(2, 0)->tuplet), "2:3");
}

TEST_F(MVTupletTool, TheLastNoteFirstGivesTheSameTuplet)
{
    // The start note of the gesture is the later one in the bar; first and last must follow the
    // order of the notes, not of the clicks.
    Draw(NoteAt(0, 2), NoteAt(0, 0));
    MVTuplet* t = NoteAt(0, 0)->tuplet;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->first, NoteAt(0, 0));
    EXPECT_EQ(t->last, NoteAt(0, 2));
    EXPECT_EQ(Ratio(t), "3:2");
}

TEST_F(MVTupletTool, TheTupletFollowsTheMouseAndCancelTakesItBack)
{
    MVNote* first = NoteAt(0, 0);
    Click(first);
    EXPECT_TRUE(view->bVoiceOverride);
    EXPECT_FALSE(Op()->IsResumable());
    Hover(NoteAt(0, 1));
    EXPECT_EQ(Ratio(first->tuplet), "2:2"); // two quarters from a quarter in 4/4
    Hover(NoteAt(0, 3));
    EXPECT_EQ(Ratio(first->tuplet), "4:4");
    // A note inside the span points to the same tuplet object as the ends, so cancelling has to
    // clear the pointer on inner notes too.
    EXPECT_EQ(NoteAt(0, 1)->tuplet, first->tuplet);
    // Taken while the provisional tuplet is showing, so the comparison below proves that
    // cancelling adds no step of its own.
    const uint32_t count = view->commandStack.count;
    view->CancelOperation();
    EXPECT_EQ(first->tuplet, nullptr);
    EXPECT_EQ(NoteAt(0, 3)->tuplet, nullptr);
    EXPECT_EQ(view->commandStack.count, count);
}

TEST_F(MVTupletTool, RefusedEndsBindNothingAndASecondClickThenDoesNothing)
{
    MVNote* first = NoteAt(0, 0);
    // Same bar and stave as the start note, so the voice is the one thing that disqualifies it as
    // an end.
    MVNote* otherVoice = Score().GetCell(0, 0)->voices[1].notes.GetHead();
    ASSERT_NE(otherVoice, nullptr);
    Click(first);
    Hover(otherVoice);
    EXPECT_EQ(first->tuplet, nullptr);
    // Another bar's note on the same stave and voice may end it; a single
    // note may not.
    const uint32_t count = view->commandStack.count;
    // Start and end are now the same note. Nothing is recorded, and the operation stays in place
    // rather than ending.
    Click(first);
    EXPECT_EQ(view->commandStack.count, count);
    EXPECT_NE(Op(), nullptr);
}

TEST_F(MVTupletTool, NoUnitOrNoBeatsGiveNoTupletRatherThanADivisionByZero)
{
    MVNote* first = NoteAt(0, 0);
    Click(first);
    ASSERT_NE(Op()->pTuplet, nullptr);
    // The operation owns a tuplet from the first click, before any note points to it. Zeroing its
    // unit here forces the zero divisor that the next move must handle.
    Op()->pTuplet->unitTime = 0;
    Hover(NoteAt(0, 2));
    EXPECT_EQ(first->tuplet, nullptr);
    view->CancelOperation();

    view->SetTool(kTupletTool, 0);
    Score().GetBar(1)->timeSignature.beats = 0;
    Click(NoteAt(1, 0));
    Hover(NoteAt(1, 2));
    EXPECT_EQ(NoteAt(1, 0)->tuplet, nullptr);
    Click(NoteAt(1, 2));
    EXPECT_EQ(Top(), "");
}

TEST_F(MVTupletTool, AGraceNoteCannotStartOne)
{
    MVNote* first = NoteAt(0, 1);
    MVGraceNote* grace = mvtest::AddGraceNote(Score(), first, {34});
    Score().CommitChange();
    view->UpdateScene();
    MVNodeLink* link = &grace->pitches[0]->links[MVPitch::kNoteHeadLink];
    // Without a node the head has no centre to click, and the checks below could pass with the
    // click landing nowhere.
    ASSERT_NE(Node(link), nullptr);
    const LPointTemplate<float> at = Centre(link);
    view->EvMouseMove(int(at.x), int(at.y));
    view->EvLButtonDown(int(at.x), int(at.y));
    view->EvLButtonUp(int(at.x), int(at.y));
    EXPECT_EQ(Op()->pStartNote, nullptr);
    EXPECT_FALSE(view->bVoiceOverride);
}

TEST_F(MVTupletTool, WithAutomaticLayoutOneUndoTakesTheTupletAndTheRespacing)
{
    m_main.bAutoFormatNewNotes = true;
    // Positions of all four notes are kept, including the one after the tuplet, since re-spacing
    // works on the bar and undo must restore every one.
    float before[4];
    for (unsigned i = 0; i < 4; ++i)
        before[i] = NoteAt(0, i)->position;
    const uint32_t count = view->commandStack.count;
    Draw(NoteAt(0, 0), NoteAt(0, 2));
    ASSERT_NE(NoteAt(0, 0)->tuplet, nullptr);
    bool moved = false;
    for (unsigned i = 0; i < 4; ++i)
        moved = moved || NoteAt(0, i)->position != before[i];
    EXPECT_TRUE(moved) << "the bar was re-spaced";
    EXPECT_EQ(view->commandStack.count, count + 1);
    EXPECT_EQ(Top(), "Create Tuplet");
    view->Undo();
    EXPECT_EQ(NoteAt(0, 0)->tuplet, nullptr);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(NoteAt(0, i)->position, before[i]) << i;
    view->Redo();
    EXPECT_EQ(Ratio(NoteAt(0, 0)->tuplet), "3:2");
}

TEST_F(MVTupletTool, OnLinkedStavesOneUndoTakesEveryCopy)
{
    ScoreBuilder b;
    // The linked score replaces the fixture's, so the tool is selected again afterwards. The
    // tuplet is drawn on stave 0 alone, and its copy on stave 1 must appear and disappear with it.
    b.Part("Guitar", {Standard(), Standard()}).Link(0, 1).Bars(1);
    for (unsigned stave = 0; stave < 2; ++stave)
        for (unsigned i = 0; i < 4; ++i)
            b.Note(0, stave, 0, 0.5f + float(i), MVNoteTypeQuarter, {35 + i});
    UseScore(b.Build(), 1400, 700);
    view->SetTool(kTupletTool, 0);
    MVNote* copy = Score().GetCell(0, 1)->voices[0].notes.GetHead();
    ASSERT_NE(copy, nullptr) << "the linked stave has the notes";
    Draw(NoteAt(0, 0), NoteAt(0, 2));
    EXPECT_EQ(Ratio(NoteAt(0, 0)->tuplet), "3:2");
    EXPECT_EQ(Ratio(copy->tuplet), "3:2");
    view->Undo();
    EXPECT_EQ(NoteAt(0, 0)->tuplet, nullptr);
    EXPECT_EQ(copy->tuplet, nullptr);
}

// Halfway through a span, the right button ends the tool through the
// view: no tuplet, no undo step.
TEST_F(MVTupletTool, TheRightButtonEndsTheToolHalfwayWithoutATuplet)
{
    // Counted before the first click, so a step added anywhere in the abandoned gesture would
    // show.
    const uint32_t steps = view->commandStack.count;
    Click(NoteAt(0, 0));
    Hover(NoteAt(0, 2));
    ASSERT_NE(Op(), nullptr) << "the span is started";
    const LPointTemplate<float> at = Centre(Head(NoteAt(0, 2)));
    view->EvRButtonUp(int(at.x), int(at.y));
    EXPECT_EQ(Op(), nullptr);
    EXPECT_EQ(NoteAt(0, 0)->tuplet, nullptr);
    EXPECT_EQ(NoteAt(0, 2)->tuplet, nullptr);
    EXPECT_EQ(view->commandStack.count, steps);
}

} // namespace
