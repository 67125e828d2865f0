// The MIDI step-input caret in a score window of the main window on the
// null backend: it blinks every half second, each blink repainting its
// line; a move starts it hidden again; cancelling the running operation takes it
// away unless the main window keeps it.

#include <gtest/gtest.h>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/model/MVScore.h"
#include "library/midi/LMidiSong.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

class MVMidiInputCaretTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        w = main->NewScoreWindow();
        ASSERT_TRUE(w);
        delete w->view.pScore;
        w->view.pScore = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Build().release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        Drain();
        // Step input on, as the MIDI input button turns it on (after the
        // start's device check, which finds no device here).
        main->bMidiInputEnabled = true;
    }
    void TearDown() override
    {
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        delete main;
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    MVEditorView& View() { return w->view; }
    MVMidiInputCaret* Caret() { return View().caretMidiInput.Get(); }
    void Play(int tick, int key, int length)
    {
        main->AddMidiInputEvent(LMidiEvent(tick, 0x90, static_cast<uint8_t>(key), 100));
        main->AddMidiInputEvent(LMidiEvent(tick + length, 0x80, static_cast<uint8_t>(key), 0));
    }
    // Turns the loop over ms milliseconds of the manual clock.
    void Pass(int ms)
    {
        for (int i = 0; i < ms / 10; ++i) {
            m_clock.Advance(10000);
            Loop()->RunOnce(0);
        }
    }
    // Whether the view's pending repaint covers the caret's line.
    bool DirtyCoversCaret()
    {
        PView* view = View().GetView();
        if (!view || !view->GetNeedsDisplay() || !Caret())
            return false;
        const PRect dirty = view->GetDirtyRect();
        const float top = Caret()->fY, bottom = Caret()->fY + Caret()->fHeight;
        const LPointTemplate<float> a = View().mTransform.TransformPoint(Caret()->fX, top);
        const LPointTemplate<float> b = View().mTransform.TransformPoint(Caret()->fX, bottom);
        return dirty.origin.x <= a.x - 1 && dirty.origin.x + dirty.size.width >= a.x + 1 && dirty.origin.y <= a.y &&
               dirty.origin.y + dirty.size.height >= b.y;
    }

    testsupport::ScratchHome m_scratch{"MVMidiInputCaretTest."};
    MainDialog* main = nullptr;
    MVScoreWindow* w = nullptr;
};

TEST_F(MVMidiInputCaretTest, BlinksEveryHalfSecondRepaintingItsLineAndStartsHiddenWhenMoved)
{
    Play(0, 60, 900);
    ASSERT_TRUE(Caret());
    EXPECT_TRUE(Caret()->IsBlinking());
    EXPECT_TRUE(Caret()->bHidden) << "a moved caret starts hidden";

    View().GetView()->SetNeedsDisplay(false);
    Pass(400);
    EXPECT_TRUE(Caret()->bHidden) << "a whole phase hidden first";
    Pass(150);
    EXPECT_FALSE(Caret()->bHidden);
    EXPECT_TRUE(DirtyCoversCaret());
    const PRect dirty = View().GetView()->GetDirtyRect();
    EXPECT_LT(dirty.size.width, 10) << "only the line, not the view";

    View().GetView()->SetNeedsDisplay(false);
    Pass(500);
    EXPECT_TRUE(Caret()->bHidden);
    EXPECT_TRUE(DirtyCoversCaret());
    Pass(500);
    ASSERT_FALSE(Caret()->bHidden);

    // The next entry hides the shown caret, repaints its old line away and
    // moves it on, hidden for a whole phase again.
    const float x = Caret()->fX;
    View().GetView()->SetNeedsDisplay(false);
    Pass(200);
    Play(960, 62, 900);
    ASSERT_TRUE(Caret());
    EXPECT_GT(Caret()->fX, x);
    EXPECT_TRUE(Caret()->bHidden);
    EXPECT_TRUE(View().GetView()->GetNeedsDisplay());
    Pass(400);
    EXPECT_TRUE(Caret()->bHidden);
    Pass(150);
    EXPECT_FALSE(Caret()->bHidden);
}

TEST_F(MVMidiInputCaretTest, CancellingTheRunningOperationTakesTheCaretAwayUnlessKept)
{
    Play(0, 60, 900);
    ASSERT_TRUE(Caret());
    // The selection tool again with none running leaves it.
    main->Command(4003, 0);
    ASSERT_TRUE(Caret());

    // The quarter-note tool runs its operation; Escape's selection tool
    // cancels it, and the caret with it.
    main->Command(4014, 0);
    ASSERT_TRUE(View().pOperation);
    main->bKeepMidiCaret = true;
    View().CancelOperation();
    ASSERT_TRUE(Caret()) << "kept while the main window keeps it";
    main->bKeepMidiCaret = false;
    main->Command(4014, 0);
    ASSERT_TRUE(View().pOperation);
    main->Command(4003, 0);
    EXPECT_FALSE(View().pOperation);
    EXPECT_FALSE(Caret());
    // Its timer went with it.
    Pass(1200);

    // The next note brings it back where input goes on.
    Play(960, 62, 900);
    ASSERT_TRUE(Caret());
    EXPECT_TRUE(Caret()->IsBlinking());
}

TEST_F(MVMidiInputCaretTest, AnotherScoreTabEndsStepInputInTheOneLeft)
{
    Play(0, 60, 900);
    ASSERT_TRUE(Caret());
    // A key still held as the tab changes, the window keeping its caret
    // over cancels: the focus change removes it all the same.
    main->AddMidiInputEvent(LMidiEvent(960, 0x90, 62, 100));
    main->bKeepMidiCaret = true;
    MVScoreWindow* other = main->NewScoreWindow();
    MainDialog::InitEmptyScore(*other->GetScore(), MVStaffTypeStandard);
    other->view.UpdateScene();
    main->SetFocusedScore(other);
    EXPECT_FALSE(Caret());
    EXPECT_TRUE(View().bWaitFirstNote);
    EXPECT_TRUE(View().vecHeldNotes.IsEmpty());
    EXPECT_EQ(View().nInputBar, ~0u);
    Pass(1200);

    // Back in the first tab the next note follows the last one; the key
    // held over the change was dropped.
    main->SetFocusedScore(w);
    Play(1920, 64, 900);
    ASSERT_TRUE(Caret());
    EXPECT_EQ(mvtest::NoteListText(*View().pScore), "0 0 0.0000 60 1.0000\n0 0 1.0000 64 1.0000\n");
    EXPECT_TRUE(other->view.pScore->GetCell(0, 0)->voices[0].notes.IsEmpty());
}

TEST_F(MVMidiInputCaretTest, ACaretWithoutAWindowBlinksOnItsOwn)
{
    MVMidiInputCaret loose;
    EXPECT_TRUE(loose.bHidden);
    EXPECT_TRUE(loose.IsBlinking());
    Pass(550);
    EXPECT_FALSE(loose.bHidden);
    loose.Move(1, 2, 3);
    EXPECT_TRUE(loose.bHidden);
    Pass(400);
    EXPECT_TRUE(loose.bHidden);
    Pass(150);
    EXPECT_FALSE(loose.bHidden);
}

} // namespace
