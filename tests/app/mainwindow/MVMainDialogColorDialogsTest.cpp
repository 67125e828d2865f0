// The note colour, voice colour and measures-per-line windows run from the
// main window's commands on the null backend, through the score window's
// own presenter: an edit and OK is one undo step that undo takes back
// whole, Cancel changes nothing. The reset buttons carry their drawn
// pictures.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "app/commands/MVCommand.h"
#include "app/dialogs/MVBendDialog.h"
#include "app/dialogs/MVColorDialogs.h"
#include "app/dialogs/MVLayoutDialogs.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/dialogs/MVTransposeDlg.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "mac/controls/LButtonKinds.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVNoteMarkDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Drives modal dialogs with no user present. A test puts an action in gAct, calls ActOnNextModal,
// and then makes the call that opens the dialog; the posted task runs while the dialog is up,
// hands it to the action and closes it, so the opening call can return. CheckOneStep does this
// twice for one command, first cancelling and then pressing OK, and compares score dumps and the
// length of the command stack around both. The fixture resets the shared gAct and gActed before
// each test.
class FunctionTask : public PRunLoopTask {
public:
    explicit FunctionTask(std::function<void()> f) : m_f(std::move(f)) {}
    void Run() override { m_f(); }

private:
    std::function<void()> m_f;
};

// What the next modal dialog gets done to; it is cancelled after unless
// the action closed it.
std::function<void(LDialog&)> gAct;
// Counts the tasks that found an open dialog, so a test can tell an action that had no effect from
// one that was not reached at all.
int gActed = 0;

// Must come before the call that opens the dialog, since that call returns only after the dialog
// has closed. The task reads gAct when it runs, not when it is posted.
void ActOnNextModal()
{
    PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new FunctionTask([] {
        PWindow* window = PApplication::Get().GetModalWindow();
        auto* dialog = window ? dynamic_cast<LDialog*>(LMacWindow::GetThisProperty(window->GetContentView())) : nullptr;
        if (!dialog)
            return;
        ++gActed;
        if (gAct)
            gAct(*dialog);
        // A fatal assertion inside the action returns only from its lambda, so this line still
        // runs and ends the modal loop. After PressOk the dialog must not be closed a second time.
        if (dialog->IsWindowValid() && !dialog->IsClosing())
            dialog->Close(kCmCancel);
    }));
    PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
}

void PressOk(LDialog& d)
{
    d.GetButton(kCmOk)->PerformClick();
}

bool Same(const LGuiColor& a, const LGuiColor& b)
{
    return LGuiColorSame(a, b);
}

class MVMainDialogColorDialogs : public mvtest::HeadlessMainDialog<MainDialog> {
protected:
    MVMainDialogColorDialogs() : HeadlessMainDialog("MVMainDialogColorDialogsTest.") {}
    void SetUp() override
    {
        MVInstallScoreDialogs();
        HeadlessMainDialog::SetUp();
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.colour-dialogs");
        // The reset pictures come from this bundle; the last test unregisters it to see the
        // buttons without them.
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        gAct = nullptr;
        gActed = 0;
    }
    void TearDown() override
    {
        // The action may hold references to locals of the finished test body, so it is dropped
        // before anything else is torn down.
        gAct = nullptr;
        PBundleUnregister(szBundleIdCurrent);
        HeadlessMainDialog::TearDown();
        MVTransposeDialog::SetPresenter(nullptr);
    }
    // One piano stave, bars of four quarters; voice colours of their own
    // on voices 2 and 3.
    void Open(unsigned bars = 2)
    {
        mvtest::ScoreBuilder builder;
        builder.Part("Piano", {mvtest::Standard()}).Bars(bars);
        for (unsigned b = 0; b < bars; ++b)
            for (unsigned i = 0; i < 4; ++i)
                builder.Note(b, 0, 0, 0.65f + 1.3f * float(i), MVNoteTypeQuarter, {35u + i});
        MVScoreWindow* w = main->NewScoreWindow();
        ASSERT_TRUE(w);
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        main->SetFocusedScore(w);
        view = &w->view;
        // The program's own presenter, installed with the window.
        ASSERT_EQ(view->pPresenter, &w->presenter);
        // The view owns its score through a raw pointer: the empty one is deleted and the
        // builder's is released into its place.
        delete view->pScore;
        view->pScore = builder.Build().release();
        view->pScore->CommitChange();
        view->UpdateScene();
        ASSERT_TRUE(view->pScore->voiceColors);
        // The index is the voice number less one. Writing the array directly adds no command, so
        // the stack is still empty when a test starts its first check.
        view->pScore->voiceColors[1] = LGuiColor8(0, 120, 0);
        view->pScore->voiceColors[2] = LGuiColor8(200, 0, 0);
    }
    std::string Dump()
    {
        mvtest::ObjectIds ids;
        return mvtest::DumpScoreWithMarks(*view->pScore, ids);
    }
    // Walks voice 1 of the first stave and gives the first pitch of the note, or null when the bar
    // has fewer notes than asked for.
    MVPitch* PitchAt(unsigned bar, unsigned index)
    {
        MVNote* note = view->pScore->GetCell(bar, 0)->voices[0].notes.GetHead();
        for (unsigned i = 0; note && i < index; ++i)
            note = static_cast<MVNote*>(note->next);
        return note ? note->pitches[0] : nullptr;
    }
    // The command once with the edit and Cancel, then with the edit and
    // OK: one step of that name, which undo takes back to the first dump.
    // Ends redone.
    void CheckOneStep(int command, const std::function<void(LDialog&)>& edit, const char* name)
    {
        const std::string before = Dump();
        const unsigned steps = view->commandStack.count;
        // The edit runs twice, each time on a newly opened dialog, so it has to set its captured
        // results afresh. It does not press OK itself, so the task cancels this first dialog.
        gAct = edit;
        gActed = 0;
        ActOnNextModal();
        main->Command(command, 0);
        EXPECT_EQ(gActed, 1);
        EXPECT_EQ(view->commandStack.count, steps);
        EXPECT_EQ(Dump(), before);

        gAct = [&](LDialog& d) {
            edit(d);
            PressOk(d);
        };
        ActOnNextModal();
        main->Command(command, 0);
        EXPECT_EQ(gActed, 2);
        // Counted against the stack at entry, so the check also holds for a second command in the
        // same test.
        ASSERT_EQ(view->commandStack.count, steps + 1);
        EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), name);
        // Shows that the edit reached the score; without it an OK that did nothing would pass the
        // undo comparison below.
        EXPECT_NE(Dump(), before);
        view->Undo();
        EXPECT_EQ(Dump(), before);
        view->Redo();
    }

    MVEditorView* view = nullptr;
};

TEST_F(MVMainDialogColorDialogs, ResettingVoiceThreeChangesOnlyVoiceThreeInOneStep)
{
    Open();
    MVScore& score = *view->pScore;
    const LGuiColor voice2 = score.voiceColors[1];
    unsigned groupCount = 0;
    bool shownRight = false, pictured = false;
    CheckOneStep(
        2177,
        [&](LDialog& d) {
            auto* dialog = dynamic_cast<MVVoiceColorDlg*>(&d);
            ASSERT_TRUE(dialog);
            EXPECT_STREQ(d.GetStoredCaption(), "Voice Note Color");
            // The score's colours shown; each reset button with its picture.
            shownRight = Same(dialog->GetSwatch(1).GetColor(), voice2) &&
                         Same(dialog->GetSwatch(2).GetColor(), LGuiColor8(200, 0, 0)) &&
                         Same(dialog->GetSwatch(0).GetColor(), LGuiColor{});
            pictured = true;
            for (int v = 0; v < 4; ++v) {
                // Control ids go up by 4 a voice: the resets lie at kResetId + 0, 4, 8 and 12. One
                // missing picture leaves pictured false for good.
                LCocoaButtonImpl* reset = d.GetButton(MVVoiceColorDlg::kResetId + 4 * v);
                pictured = pictured && reset && reset->GetImage() && PImageGetWidth(reset->GetImage()) == 32;
            }
            // Offset 8 is 4 * 2, the third voice, whose swatch has index 2.
            d.GetButton(MVVoiceColorDlg::kResetId + 8)->PerformClick();
            EXPECT_TRUE(Same(dialog->GetSwatch(2).GetColor(), LGuiColor{}));
        },
        "Set Voice Color");
    EXPECT_TRUE(shownRight);
    EXPECT_TRUE(pictured);
    EXPECT_TRUE(Same(score.voiceColors[2], LGuiColor{}));
    EXPECT_TRUE(Same(score.voiceColors[1], voice2));
    // A failed cast leaves groupCount at 0. One entry in the group means the three unchanged
    // voices added no commands.
    if (auto* group = dynamic_cast<const MVGroupCommand*>(view->commandStack.GetCurrent()))
        groupCount = group->GetCount();
    EXPECT_EQ(groupCount, 1u);

    // OK without a change adds nothing.
    gAct = PressOk;
    ActOnNextModal();
    main->Command(2177, 0);
    EXPECT_EQ(view->commandStack.count, 1u);
}

TEST_F(MVMainDialogColorDialogs, ANoteColourFromTheWindowIsOneStepForOneOrSeveralNotes)
{
    Open();
    MVScore& score = *view->pScore;
    // One note: it starts in its voice's colour (voice 1 has none: black).
    MVPitch* pitch = PitchAt(0, 1);
    view->Deselect(false);
    view->Select(&pitch->links[MVPitch::kNoteHeadLink]);
    ASSERT_EQ(view->GetSelectedPitch(), pitch);
    bool startedBlack = false;
    CheckOneStep(
        2088,
        [&](LDialog& d) {
            auto* dialog = dynamic_cast<MVPitchColorDlg*>(&d);
            ASSERT_TRUE(dialog);
            EXPECT_STREQ(d.GetStoredCaption(), "Note Color");
            startedBlack = Same(dialog->GetSwatch().GetColor(), LGuiColor{});
            dialog->GetSwatch().SetColor(LGuiColor8(0, 0, 210));
        },
        "Set pitch color");
    EXPECT_TRUE(startedBlack);
    EXPECT_TRUE(Same(pitch->color, LGuiColor8(0, 0, 210)));

    // The whole second bar: it starts black and every pitch takes the
    // colour in one step.
    view->Deselect(false);
    // Bars count from 0, so 1 is the second bar, and stave 0 is the only stave. The pitch
    // selection was dropped first, so the command has just this range to work on.
    view->nBarSelectionStart = 1;
    view->nBarSelectionCount = 1;
    view->nBarSelectionStave = 0;
    startedBlack = false;
    CheckOneStep(
        2088,
        [&](LDialog& d) {
            auto* dialog = dynamic_cast<MVPitchColorDlg*>(&d);
            ASSERT_TRUE(dialog);
            startedBlack = Same(dialog->GetSwatch().GetColor(), LGuiColor{});
            dialog->GetSwatch().SetColor(LGuiColor8(10, 20, 30));
        },
        "Set pitch color");
    EXPECT_TRUE(startedBlack);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_TRUE(Same(PitchAt(1, i)->color, LGuiColor8(10, 20, 30))) << i;
    // Uses note 0 because note 1 of this bar is already blue from the first half.
    EXPECT_TRUE(Same(PitchAt(0, 0)->color, LGuiColor{}));
    (void)score;
}

TEST_F(MVMainDialogColorDialogs, MeasuresPerLineFromTheMainWindowAreOneStep)
{
    Open(8);
    CheckOneStep(
        1072,
        [](LDialog& d) {
            ASSERT_TRUE(dynamic_cast<MVAutoLayoutOptionDlg*>(&d));
            // Eight bars set two to a line change the layout enough for the dump to differ, as
            // CheckOneStep demands.
            d.SetText(MVAutoLayoutOptionDlg::kCountId + 1, "2");
        },
        "Tidy Bar Width");
}

TEST_F(MVMainDialogColorDialogs, TheBendResetIsASquareImageButton)
{
    MVBendInfo curve{};
    MVBendPresetCurve(kMVBendPresetBend, curve);
    MVBendDialog dialog(curve);
    bool pictured = false, square = false;
    gAct = [&](LDialog& d) {
        LCocoaButtonImpl* reset = d.GetButton(MVBendDialog::kResetId);
        ASSERT_TRUE(reset);
        pictured = reset->GetImage() && PImageGetWidth(reset->GetImage()) == 32;
        const PRect frame = reset->GetFrame();
        // The lower bound matters: a frame of 0 by 0 would also have equal sides.
        square = frame.size.width > 20 && frame.size.width == frame.size.height;
        EXPECT_TRUE(d.IsControlEnabled(MVBendDialog::kResetId));
    };
    ActOnNextModal();
    EXPECT_FALSE(dialog.Open(main->pView));
    EXPECT_EQ(gActed, 1);
    EXPECT_TRUE(pictured);
    EXPECT_TRUE(square);

    // Without the pictures the resets say what they do.
    PBundleUnregister(szBundleIdCurrent);
    std::string bendText, voiceText;
    gAct = [&](LDialog& d) {
        char text[260] = {};
        bendText = d.GetButtonText(MVBendDialog::kResetId, text);
        EXPECT_EQ(d.GetButton(MVBendDialog::kResetId)->GetImage(), nullptr);
    };
    ActOnNextModal();
    MVBendDialog plain(curve);
    EXPECT_FALSE(plain.Open(main->pView));
    gAct = [&](LDialog& d) {
        char text[260] = {};
        // Offset 12 is 4 * 3, the fourth voice's reset.
        voiceText = d.GetButtonText(MVVoiceColorDlg::kResetId + 12, text);
    };
    ActOnNextModal();
    MVVoiceColorDialog record;
    MVScoreDialogsPresenter presenter(main->pView);
    EXPECT_FALSE(presenter.Present(record));
    EXPECT_EQ(gActed, 3);
    EXPECT_EQ(bendText, "Reset");
    EXPECT_EQ(voiceText, "Reset");
}

} // namespace
