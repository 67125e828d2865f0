// The slur and glissando tools driven through the view's mouse events, and
// the operation a clicked connection starts.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/commands/MVCommand.h"
#include "app/commands/MVConnectionCommands.h"
#include "app/editor/MVNodeEvents.h"
#include "app/editor/MVToolOperations.h"
#include "app/files/MVScoreFile.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitchConnections.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/tools/MVConnectionOperations.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVEditorFixture.h"

namespace {

// The file is opened in binary so that two saves can be compared byte for byte. A file that can't
// be opened gives an empty string, not an error, so SavedBytes checks the result of the save
// before it reads.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Mouse positions live in m_x and m_y: Over, OverHeadAt and OverCurve work out a point in view
// pixels, store it there and send a mouse move, and the press and release that follow reuse it. A
// test must therefore move before it presses. The events go straight to the view, so the tools run
// as they would under a real pointer but without a window on screen.
class MVConnectionTools : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVConnectionTools() : EditorFixture("MVConnectionOperationsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so it has to be
        // tested here before the view is used.
        if (HasFatalFailure())
            return;
        // Staves 0 and 1 belong to one part and stave 2 to another, which lets the tests tell
        // "another stave" from "another part". Stave 0 has three notes and then a rest, so At(0,
        // 3) is the rest. At(0, 1) and At(1, 1) both stand at 1.5, giving two notes that start
        // together on different staves.
        UseScore(mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Part("Flute", {mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                     .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {36})
                     .Rest(0, 0, 0, 3.5f, MVNoteTypeQuarter)
                     .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {24})
                     .Note(0, 1, 0, 1.5f, MVNoteTypeQuarter, {26})
                     .Note(0, 2, 0, 2.5f, MVNoteTypeQuarter, {38})
                     .Build());
    }
    // Looks in the first bar and first voice of whatever score the view holds at the time of the
    // call, so it still works after a test replaces the score with UseScore. Rests count in the
    // index.
    MVNote* At(unsigned stave, unsigned index) { return mvtest::NoteAt(*view->pScore, 0, stave, 0, index); }
    // The pointer over the note's first head, as the view sees it.
    void Over(MVBaseNote* note)
    {
        ASSERT_TRUE(note);
        const LPointTemplate<float> p = Centre(&note->pitches[0]->links[MVPitch::kNoteHeadLink]);
        // Mouse events take whole pixels, so the fraction is cut off here and in the other
        // helpers.
        m_x = static_cast<int>(p.x);
        m_y = static_cast<int>(p.y);
        view->EvMouseMove(m_x, m_y);
    }
    // The move comes first because it puts the view's focus on the head under the pointer; the
    // press and release then act at that same point.
    void Click(MVBaseNote* note)
    {
        Over(note);
        view->EvLButtonDown(m_x, m_y);
        view->EvLButtonUp(m_x, m_y);
    }
    // The pointer a fraction across the note's first head from its left
    // edge, at its middle height.
    void OverHeadAt(MVBaseNote* note, float across)
    {
        ASSERT_TRUE(note);
        MVNodeLink* link = &note->pitches[0]->links[MVPitch::kNoteHeadLink];
        MVSceneNode* node = link->Find(view->pRootNode)->GetNode();
        // The rectangle is relative to the node, so the node's position is added before the
        // transform to view pixels. With a head from 10 to 20 and across at 0.1, x is 11 plus the
        // node's x.
        const LBoundingBox2T<float> r = node->GetBoundingRect();
        const LPointTemplate<float> p = view->mTransform.TransformPoint(
            r.left + across * (r.right - r.left) + node->GetPositionX(), (r.top + r.bottom) / 2 + node->GetPositionY());
        m_x = static_cast<int>(p.x);
        m_y = static_cast<int>(p.y);
        view->EvMouseMove(m_x, m_y);
    }
    // Counts slurs in the score's list that lack a start or an end, skipping null entries. The
    // tests expect 0 both while a tool is running and after it has recorded, since a half-made
    // slur must not stay in the list.
    uint64_t UnboundSlurs() const
    {
        uint64_t n = 0;
        for (const MVSlur* s : view->pScore->slurs)
            n += s && (!s->start || !s->end);
        return n;
    }
    // Writes an ordinary save, with the last flag false where the auto-save test passes true, and
    // returns its bytes. Comparing two such results shows that an action followed by its undo or
    // cancel left nothing behind in the saved score.
    std::string SavedBytes(const char* name)
    {
        const std::string path = m_scratch.Root() + "/" + name;
        EXPECT_TRUE(view->Save(path.c_str(), false, false));
        return ReadAll(path);
    }
    // The pointer on the middle of the piece's drawn curve, as the view sees it.
    void OverCurve(const MVSlurCurveNode& piece)
    {
        // The four points are the control points of a cubic Bezier curve, relative to the node. At
        // t = 0.5 their weights are 1/8, 3/8, 3/8 and 1/8, so heights 0, 8, 8, 0 give 6: the
        // pointer must go to the computed point, as the two middle control points lie off the
        // curve.
        const LPointTemplate<float>* c = piece.GetCurve();
        const float t = 0.5f;
        const float u = 1 - t;
        const float x = u * u * u * c[0].x + 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x;
        const float y = u * u * u * c[0].y + 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y + t * t * t * c[3].y;
        const LPointTemplate<float> p =
            view->mTransform.TransformPoint(x + piece.GetPositionX(), y + piece.GetPositionY());
        m_x = static_cast<int>(p.x);
        m_y = static_cast<int>(p.y);
        view->EvMouseMove(m_x, m_y);
    }
    int m_x = 0;
    int m_y = 0;
};

TEST_F(MVConnectionTools, TheSlurToolJoinsTheClickedNotesAndWaitsForTheNext)
{
    view->SetTool(1, 0);
    ASSERT_NE(dynamic_cast<MVCreateSlurOperation*>(view->pOperation), nullptr);
    EXPECT_EQ(view->pScore->slurs.GetCount(), 0u) << "nothing unbound is listed while the tool waits";

    // The first click just stores the start note. The slur enters the score's list when the
    // pointer reaches a note that can end it, and leaves again when the pointer moves on to the
    // rest.
    Click(At(0, 0));
    EXPECT_TRUE(view->bVoiceOverride);
    EXPECT_EQ(view->pScore->slurs.GetCount(), 0u);
    Over(At(0, 2));
    ASSERT_EQ(view->pScore->slurs.GetCount(), 1u) << "shown live";
    EXPECT_EQ(view->pScore->slurs[0]->end, At(0, 2));
    Over(At(0, 3));
    EXPECT_EQ(view->pScore->slurs.GetCount(), 0u) << "a rest takes no slur: the preview goes";
    // Click moves the pointer before pressing, so the preview removed over the rest is drawn again
    // and then recorded.
    Click(At(0, 2));

    ASSERT_EQ(view->pScore->slurs.GetCount(), 1u);
    const MVSlur* slur = view->pScore->slurs[0];
    EXPECT_EQ(slur->start, At(0, 0));
    EXPECT_EQ(slur->end, At(0, 2));
    EXPECT_TRUE(slur->bPhraseMark) << "tool 1 makes the kind-1 slur";
    ASSERT_NE(view->commandStack.GetCurrent(), nullptr);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Create Slur");
    EXPECT_FALSE(view->bVoiceOverride);
    auto* op = dynamic_cast<MVCreateSlurOperation*>(view->pOperation);
    ASSERT_NE(op, nullptr) << "the tool stays";
    // A cleared start note means that the next click begins a new slur instead of chaining on from
    // the last one.
    EXPECT_EQ(op->pStartNote, nullptr);
    EXPECT_EQ(UnboundSlurs(), 0u);

    // Backwards: made all the same between the clicked notes (the layout
    // puts the earlier one first).
    Click(At(0, 2));
    Click(At(0, 1));
    ASSERT_EQ(view->pScore->slurs.GetCount(), 2u);
    EXPECT_EQ(view->pScore->slurs[1]->start, At(0, 1));
    EXPECT_EQ(view->pScore->slurs[1]->end, At(0, 2));

    // A slur is listed in two places, in the score and in the marks of its end notes, and undo has
    // to clear both.
    view->Undo();
    view->Undo();
    EXPECT_EQ(At(0, 0)->Marks().slurs.GetCount(), 0u);
    EXPECT_EQ(At(0, 2)->Marks().slurs.GetCount(), 0u);
    EXPECT_EQ(view->pScore->slurs.GetCount(), 0u) << "undone slurs leave the score's list";
    view->Redo();
    view->Redo();
    // Redo must bring the slurs back in their first order: index 0 runs from the first note to the
    // third, index 1 from the second to the third.
    ASSERT_EQ(view->pScore->slurs.GetCount(), 2u);
    EXPECT_EQ(view->pScore->slurs[0]->start, At(0, 0));
    EXPECT_EQ(view->pScore->slurs[1]->start, At(0, 1));
    EXPECT_EQ(UnboundSlurs(), 0u);
}

// The first head of a bar reaches left of the bar's note area: a click on
// any part of a head starts or ends the connection there, and never falls
// through to the head's own click (which would select the note and end
// the tool).
TEST_F(MVConnectionTools, AClickAnywhereOnAHeadTakesTheNote)
{
    // The notes stand at 0.4, close to the start of their bars, so that part of the head lies left
    // of the note area.
    UseScore(mvtest::ScoreBuilder()
                 .Part("Piano", {mvtest::Standard()})
                 .Bars(2)
                 .Note(0, 0, 0, 0.4f, MVNoteTypeQuarter, {35})
                 .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                 .Note(1, 0, 0, 0.4f, MVNoteTypeQuarter, {36})
                 .Build());
    MVNote* first = At(0, 0);
    MVNote* nextBar = mvtest::NoteAt(*view->pScore, 1, 0, 0, 0);
    // The fractions run from near the left edge of the head to near the right edge. Each pass must
    // end with an empty slur list and the selection tool, because the next one expects to find
    // exactly one slur.
    for (float across : {0.1f, 0.3f, 0.5f, 0.9f}) {
        SCOPED_TRACE(across);
        view->SetTool(24, 0);
        OverHeadAt(first, across);
        view->EvLButtonDown(m_x, m_y);
        view->EvLButtonUp(m_x, m_y);
        auto* op = dynamic_cast<MVCreateSlurOperation*>(view->pOperation);
        ASSERT_NE(op, nullptr) << "the slur tool stays";
        EXPECT_EQ(op->pStartNote, first);
        EXPECT_EQ(view->nSelectionCount, 0u) << "the note is not selected";
        OverHeadAt(nextBar, across);
        view->EvLButtonDown(m_x, m_y);
        view->EvLButtonUp(m_x, m_y);
        ASSERT_EQ(view->pScore->slurs.GetCount(), 1u);
        EXPECT_EQ(view->pScore->slurs[0]->start, first);
        EXPECT_EQ(view->pScore->slurs[0]->end, nextBar);
        ASSERT_NE(dynamic_cast<MVCreateSlurOperation*>(view->pOperation), nullptr);

        // Going through the selection tool ends the running slur operation before the glissando
        // tool starts.
        view->SetTool(kMVToolSelection, 0);
        view->SetTool(130, 0);
        ASSERT_NE(dynamic_cast<MVCreateGlissandoOperation*>(view->pOperation), nullptr);
        OverHeadAt(first, across);
        view->EvLButtonDown(m_x, m_y);
        view->EvLButtonUp(m_x, m_y);
        auto* glissando = dynamic_cast<MVCreateGlissandoOperation*>(view->pOperation);
        ASSERT_NE(glissando, nullptr) << "the glissando tool stays";
        EXPECT_EQ(glissando->pStartPitch, first->pitches[0]);
        view->SetTool(kMVToolSelection, 0);
        // One undo is enough: the glissando got a start but no end, so the slur is the only
        // command this pass recorded.
        view->Undo();
        ASSERT_EQ(view->pScore->slurs.GetCount(), 0u);
    }
}

TEST_F(MVConnectionTools, TheSameNoteTwiceMakesNothingAndCancelLeavesTheSameSave)
{
    // Taken before any tool starts, to be compared with the save made after the cancel.
    const std::string before = SavedBytes("before.mvd");
    view->SetTool(24, 0);
    Click(At(0, 1));
    // Hovering over another note and coming back makes a preview and drops it again, so the second
    // click on the start note finds no slur to record.
    Over(At(0, 2));
    Over(At(0, 1));
    Click(At(0, 1));
    EXPECT_EQ(view->pScore->slurs.GetCount(), 0u);
    EXPECT_EQ(view->commandStack.GetCurrent(), nullptr);

    // The start note survives the click that made nothing: moving to another note draws the live
    // slur from it again.
    Over(At(0, 2));
    ASSERT_EQ(view->pScore->slurs.GetCount(), 1u);
    EXPECT_FALSE(view->pScore->slurs[0]->bPhraseMark) << "tool 24 makes the kind-0 slur";
    // A right click ends the tool and takes the drawn slur back.
    view->EvRButtonDown(m_x, m_y);
    view->EvRButtonUp(m_x, m_y);
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ(view->pScore->slurs.GetCount(), 0u);
    // The start note's own marks are checked as well as the score's list, since the preview is
    // attached to both.
    EXPECT_EQ(At(0, 1)->Marks().slurs.GetCount(), 0u);
    EXPECT_EQ(SavedBytes("after.mvd"), before);
}

TEST_F(MVConnectionTools, AnAutoSaveWhileTheToolWaitsLoadsBackWithoutAnEmptySlur)
{
    const std::string path = m_scratch.Root() + "/auto.mvd";
    view->SetTool(1, 0);
    // The pointer is over a note but nothing has been clicked, so the running operation has no
    // start note yet.
    Over(At(0, 1));
    ASSERT_TRUE(view->Save(path.c_str(), false, true));
    ASSERT_NE(view->pOperation, nullptr) << "the auto-save leaves the tool running";
    // The file is loaded into a separate score, which leaves the edited one and its running tool
    // untouched.
    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
    EXPECT_EQ(loaded.slurs.GetCount(), 0u);

    // Also with the first note chosen: the save writes only bound slurs,
    // and the drawing goes on after it.
    Click(At(0, 0));
    Over(At(0, 2));
    ASSERT_TRUE(view->Save(path.c_str(), false, true));
    MVScore second;
    ASSERT_EQ(MVLoadScore(&second, path.c_str()), 1);
    EXPECT_EQ(second.slurs.GetCount(), 0u) << "the live preview is taken back for the save";
    EXPECT_EQ(UnboundSlurs(), 0u);
    // The save removed the preview but kept the start note, so a move draws the slur again and the
    // click can record it.
    Over(At(0, 2));
    Click(At(0, 2));
    ASSERT_EQ(view->pScore->slurs.GetCount(), 1u);
    EXPECT_EQ(view->pScore->slurs[0]->end, At(0, 2));
}

TEST_F(MVConnectionTools, LinkedStavesTakeTheLinkedPathInOneUndoStep)
{
    // Both staves hold the same notes at the same positions, so each end of the slur has a
    // counterpart on the linked stave.
    UseScore(mvtest::ScoreBuilder()
                 .Part("Guitar", {mvtest::Standard(), mvtest::Standard()})
                 .Link(0, 1)
                 .Bars(2)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                 .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                 .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {35})
                 .Note(0, 1, 0, 1.5f, MVNoteTypeQuarter, {37})
                 .Build());
    view->SetTool(24, 0);
    Click(At(0, 0));
    Click(At(0, 1));
    EXPECT_EQ(At(1, 0)->Marks().slurs.GetCount(), 1u) << "the copy on the linked stave";
    // The two slurs are wrapped in one group command, which is why a single undo removes both.
    EXPECT_NE(dynamic_cast<MVGroupCommand*>(view->commandStack.GetCurrent()), nullptr);
    view->Undo();
    EXPECT_EQ(At(0, 0)->Marks().slurs.GetCount(), 0u);
    EXPECT_EQ(At(1, 0)->Marks().slurs.GetCount(), 0u) << "one undo takes both";

}

TEST_F(MVConnectionTools, WithoutLinkedStavesThePlainCommand)
{
    // The same part without the link: the slur must stay on the clicked stave, and the command on
    // the stack is the bare slur command, not a group.
    UseScore(mvtest::ScoreBuilder()
                 .Part("Guitar", {mvtest::Standard(), mvtest::Standard()})
                 .Bars(2)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                 .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                 .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {35})
                 .Build());
    view->SetTool(24, 0);
    Click(At(0, 0));
    Click(At(0, 1));
    EXPECT_EQ(At(0, 0)->Marks().slurs.GetCount(), 1u);
    EXPECT_EQ(At(1, 0)->Marks().slurs.GetCount(), 0u);
    EXPECT_NE(dynamic_cast<MVCreateSlurCommand*>(view->commandStack.GetCurrent()), nullptr);
}

TEST_F(MVConnectionTools, GlissandoEndsAreCheckedByTimeAndPart)
{
    MVNote* main = At(0, 1);
    MVGraceNote* grace = mvtest::AddGraceNote(*view->pScore, main, {{39}});
    // The grace note was added directly to the model, so the layout is marked dirty, committed and
    // the scene rebuilt before its timing is compared.
    view->pScore->bLayoutDirty = true;
    view->pScore->CommitChange();
    view->UpdateScene();
    // The rows call the check directly, without the mouse. A valid end must lie in the same part
    // and start later than the start pitch. From 0.5 to 1.5 across two staves of the part passes,
    // while 1.5 to 1.5 is refused because no time lies between the ends. A null end is refused
    // too.
    struct Case {
        const char* what;
        MVPitch* start;
        MVPitch* end;
        bool valid;
    } cases[] = {
        {"later note, same stave", At(0, 0)->pitches[0], At(0, 2)->pitches[0], true},
        {"earlier note", At(0, 2)->pitches[0], At(0, 0)->pitches[0], false},
        {"grace note to its main note", grace->pitches[0], main->pitches[0], false},
        {"same pitch", At(0, 0)->pitches[0], At(0, 0)->pitches[0], false},
        {"another stave of the part", At(0, 0)->pitches[0], At(1, 1)->pitches[0], true},
        {"same time on another stave", At(0, 1)->pitches[0], At(1, 1)->pitches[0], false},
        {"another part", At(0, 0)->pitches[0], At(2, 0)->pitches[0], false},
        {"no end", At(0, 0)->pitches[0], nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVCreateGlissandoOperation::IsValidEnd(c.start, c.end), c.valid) << c.what;
    // Equal start times are the reason the row from the grace note to its main note is refused.
    EXPECT_EQ(MVCompareNoteStartTime(*grace, *main), 0);
    EXPECT_EQ(MVCompareNoteStartTime(*At(0, 0), *grace), -1) << "a grace note counts at its main note";
}

TEST_F(MVConnectionTools, TheGlissandoToolShowsAPreviewAndRecordsIt)
{
    const std::string before = SavedBytes("before.mvd");
    view->SetTool(130, 0);
    auto* op = dynamic_cast<MVCreateGlissandoOperation*>(view->pOperation);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->nType, MVGlissandoStraight);
    Click(At(0, 0));
    // The same part rule seen through the mouse: hovering over the other part draws nothing, while
    // the second stave of the first part gets a preview.
    Over(At(2, 0));
    EXPECT_EQ(At(0, 0)->pitches[0]->Marks().glissando, nullptr) << "another part: refused";
    Over(At(1, 1));
    ASSERT_NE(At(0, 0)->pitches[0]->Marks().glissando, nullptr) << "another stave of the part: shown";
    EXPECT_EQ(At(0, 0)->pitches[0]->Marks().glissando->end, At(1, 1)->pitches[0]);
    Over(At(0, 2));
    // Moving to another valid note must re-aim or replace the preview, so the start pitch is read
    // again here.
    const MVGlissando* g = At(0, 0)->pitches[0]->Marks().glissando;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->end, At(0, 2)->pitches[0]) << "one preview at a time";
    Click(At(0, 2));
    ASSERT_NE(view->commandStack.GetCurrent(), nullptr);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Create Glissando");
    EXPECT_EQ(op->pStartPitch, nullptr);
    ASSERT_FALSE(g->links.IsEmpty());
    MVPickable* node = Node(g->links[0]);
    ASSERT_NE(node, nullptr);
    // The unique_ptr takes ownership, so an operation returned by mistake would still be deleted.
    // Null is right here because the glissando is drawn as one piece; a connection split over
    // systems starts an operation that selects its other pieces.
    EXPECT_EQ(std::unique_ptr<MVOperation>(MVNodeClickOperation(*node)), nullptr) << "one system: nothing to gather";
    view->Undo();
    EXPECT_EQ(At(0, 0)->pitches[0]->Marks().glissando, nullptr);
    view->SetTool(kMVToolSelection, 0);
    EXPECT_EQ(SavedBytes("after.mvd"), before);
}

TEST_F(MVConnectionTools, ALinkedGlissandoReachesTheLinkedStaveInOneStep)
{
    UseScore(mvtest::ScoreBuilder()
                 .Part("Guitar", {mvtest::Standard(), mvtest::Standard()})
                 .Link(0, 1)
                 .Bars(2)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                 .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                 .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {35})
                 .Note(0, 1, 0, 1.5f, MVNoteTypeQuarter, {37})
                 .Build());
    view->SetTool(129, 0);
    Click(At(0, 0));
    Over(At(0, 1));
    Click(At(0, 1));
    ASSERT_NE(At(0, 0)->pitches[0]->Marks().glissando, nullptr);
    ASSERT_NE(At(1, 0)->pitches[0]->Marks().glissando, nullptr) << "the linked stave's copy";
    // The copy ends on the linked stave's own second note, not on the note that was clicked.
    EXPECT_EQ(At(1, 0)->pitches[0]->Marks().glissando->end, At(1, 1)->pitches[0]);
    view->Undo();
    EXPECT_EQ(At(0, 0)->pitches[0]->Marks().glissando, nullptr);
    EXPECT_EQ(At(1, 0)->pitches[0]->Marks().glissando, nullptr) << "one undo takes both";
}

TEST_F(MVConnectionTools, ACancelledGlissandoLeavesNothing)
{
    view->SetTool(129, 0);
    Click(At(0, 0));
    Over(At(0, 2));
    ASSERT_NE(At(0, 0)->pitches[0]->Marks().glissando, nullptr);
    // Changing the tool cancels the running operation. The preview goes with it, and nothing
    // reaches the undo stack.
    view->SetTool(kMVToolSelection, 0);
    EXPECT_EQ(At(0, 0)->pitches[0]->Marks().glissando, nullptr);
    EXPECT_EQ(view->commandStack.GetCurrent(), nullptr);
}

TEST_F(MVConnectionTools, AClickedSlurShowsEveryPieceSelectedUntilTheNextClick)
{
    UseScore(mvtest::ScoreBuilder()
                 .Part("Piano", {mvtest::Standard()})
                 .Bars(4)
                 .Systems(2)
                 .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                 .Note(2, 0, 0, 1.5f, MVNoteTypeQuarter, {38})
                 .Build());
    // Attached straight to the model without the tool, so that no operation is running when the
    // curve is clicked. The notes stand in bars 0 and 2, on either side of the system break, which
    // splits the slur into two pieces.
    MVSlur* slur = mvtest::AttachTestSlur(*view->pScore, mvtest::NoteAt(*view->pScore, 0, 0, 0, 0),
                                          mvtest::NoteAt(*view->pScore, 2, 0, 0, 0));
    view->pScore->CommitChange();
    view->UpdateScene();
    ASSERT_EQ(slur->links.GetCount(), 2u) << "one piece per system";
    auto* first = dynamic_cast<MVSlurCurveNode*>(Node(slur->links[0]));
    auto* second = dynamic_cast<MVSlurCurveNode*>(Node(slur->links[1]));
    ASSERT_TRUE(first && second);
    OverCurve(*first);
    view->EvLButtonDown(m_x, m_y);
    view->EvLButtonUp(m_x, m_y);
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_EQ(view->pOperation->GetOperationType(), kMVOperationSelectConnection);
    EXPECT_EQ(first->GetState(), kMVPickableStateSelected);
    // Just the first piece was clicked; the second is put in the selected state by the operation
    // that the click started.
    EXPECT_EQ(second->GetState(), kMVPickableStateSelected);
    EXPECT_TRUE(view->IsSelected(slur->links[0]));

    // A click elsewhere ends it; the piece that is not selected goes back.
    view->EvMouseMove(2, 2);
    view->EvLButtonDown(2, 2);
    view->EvLButtonUp(2, 2);
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ(second->GetState(), kMVPickableStateNormal);
}

TEST_F(MVConnectionTools, AClickedSlurInOneSystemIsSelectedAndThePointerMovesOn)
{
    MVSlur* slur = mvtest::AttachTestSlur(*view->pScore, At(0, 0), At(0, 2));
    view->pScore->CommitChange();
    view->UpdateScene();
    ASSERT_EQ(slur->links.GetCount(), 1u);
    auto* piece = dynamic_cast<MVSlurCurveNode*>(Node(slur->links[0]));
    ASSERT_NE(piece, nullptr);
    OverCurve(*piece);
    // Confirms that the computed point really hits the curve, so a failure further down is about
    // the click and not the aim.
    ASSERT_EQ(view->GetLiveNode(view->pFocusLink), piece);
    view->EvLButtonDown(m_x, m_y);
    view->EvLButtonUp(m_x, m_y);
    // With a single piece there are no others to gather, so the click selects the slur and leaves
    // no operation running.
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_TRUE(view->IsSelected(slur->links[0]));
    EXPECT_EQ(piece->GetState(), kMVPickableStateSelected);

    // The next note under the pointer takes the focus at once.
    Over(At(0, 1));
    EXPECT_EQ(view->pFocusLink, &At(0, 1)->pitches[0]->links[MVPitch::kNoteHeadLink]);
}

// Built directly, without the fixture, to cover both missing inputs: first no connection, then a
// connection but no view. Start must return cancelled in either case.
TEST(MVSelectConnectionOperation, WithoutAViewOrConnectionItEndsAtOnce)
{
    MVSelectConnectionOperation<MVSlur> none(nullptr);
    EXPECT_EQ(none.Start(), MVOperationCancelled);
    MVSlur slur;
    MVSelectConnectionOperation<MVSlur> noView(&slur);
    EXPECT_EQ(noView.Start(), MVOperationCancelled);
    EXPECT_EQ(noView.GetOperationType(), kMVOperationSelectConnection);
    // Set to true beforehand so that the check below proves the operation itself writes false,
    // reporting the press as not handled.
    bool handled = true;
    EXPECT_EQ(noView.EvLButtonDown(handled), MVOperationCancelled);
    EXPECT_FALSE(handled);
}

} // namespace
