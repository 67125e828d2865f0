// The print preview: changes rolled back or kept, the scale field on the
// injected clock, fit and landscape, page navigation, and the page view
// against the page render-score draws.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVPageCommands.h"
#include "app/dialogs/MVPrintPreview.h"
#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlert.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/controls/LListView.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LTooltip.h"
#include "platform/windows/PApplication.h"
#include "platform/files/PFilePanelPrivate.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVToolFixtures.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

using D = MVPrintPreviewDialog;

// Holds copies of the strings, because the alert is only lent to the presenter for the call.
struct Shown {
    std::string caption, text, button0, button1;
};
std::vector<Shown> gAlerts;
// What the next alert is answered with: 1 keeps the changes, 2 refuses them. SetUp puts it back to
// 1.
int gAlertAnswer = 1;

int AnswerAlert(const LAlert& alert)
{
    gAlerts.push_back({alert.GetCaption(), alert.GetText(), alert.GetButtonText(0), alert.GetButtonText(1)});
    return gAlertAnswer;
}

// Lets a test run a closure from inside the run loop, even while a modal preview holds the caller.
// What the closure captures by reference must live until the task has run.
class FunctionTask : public PRunLoopTask {
public:
    explicit FunctionTask(std::function<void()> f) : m_f(std::move(f)) {}
    void Run() override { m_f(); }

private:
    std::function<void()> m_f;
};

// The canonical dump without the capacity the system table has grown to.
std::string Dump(const MVScore& score)
{
    std::string dump = mvtest::DumpScore(score);
    // Cuts from the slash up to the next space: "systems=2/8 x" becomes "systems=2 x". Undoing
    // need not shrink the table, so the capacity could differ between two equal scores. A search
    // that finds nothing passes npos on, and the dump is then left whole.
    const size_t at = dump.find("systems=");
    const size_t slash = at == std::string::npos ? at : dump.find('/', at);
    const size_t space = slash == std::string::npos ? slash : dump.find(' ', slash);
    if (space != std::string::npos)
        dump.erase(slash, space - slash);
    return dump;
}

// Every entry's name, oldest first, the undone ones marked as redo.
std::vector<std::string> History(const MVCommandStack& stack)
{
    std::vector<std::string> names;
    // currentIndex is the last step done and -1 when there is none, hence the signed comparison:
    // as unsigned, -1 would count every entry as done. With two entries and index 0 the first is
    // plain and the second gets "redo ".
    for (uint32_t i = 0; i < stack.count; ++i)
        names.push_back((int32_t(i) <= stack.currentIndex ? "" : "redo ") + std::string(stack.GetEntry(i)->GetName()));
    return names;
}

class MVPrintPreviewTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        gAlerts.clear();
        gAlertAnswer = 1;
        LAlert::SetPresenter(AnswerAlert);
        view = std::make_unique<MVEditorView>(main, "");
        // The main dialog only borrows the view; the fixture owns it and has to take the pointer
        // back before the view goes.
        main.pFocusedView = view.get();
    }
    void TearDown() override
    {
        PFilePanelSetNullResponder(nullptr);
        // Cleared before the view is deleted, so that the main dialog is not left pointing at it
        // while the window fixture is taken down.
        main.pFocusedView = nullptr;
        view.reset();
        LAlert::SetPresenter(nullptr);
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    MVScore& Use(std::unique_ptr<MVScore> score)
    {
        // The stack is emptied first because its commands were built with a pointer to the score
        // deleted on the next line. A reference from an earlier call is dead after this one.
        view->commandStack.Reset();
        delete view->pScore;
        view->pScore = score.release();
        view->UpdateScene();
        return *view->pScore;
    }
    // A step done and one undone, so that the history has both kinds.
    void DoAndUndo()
    {
        // Expects an empty stack, as after Use. The undone step is the system spacing, so a later
        // Redo must bring the spacing to 2 more than it was at the start.
        MVScore& score = *view->pScore;
        view->DoCommand(new MVSetStaveHeightCommand(&score, score.staveHeight - 1));
        view->DoCommand(new MVSetSystemSpacingCommand(&score, score.systemSpacingMM + 2));
        view->Undo();
        ASSERT_EQ(History(view->commandStack),
                  (std::vector<std::string>{"Set Stave Height", "redo Set System Spacing"}));
    }
    // Runs the preview modally; act works on it once it is up, and
    // whatever it leaves open is cancelled. False when act never ran.
    bool RunPreview(const std::function<void(D&)>& act, bool cancelAfter = true)
    {
        // The task is posted before Run, since Run does not return until the preview closes; the
        // modal loop is what runs it. If no preview is modal by then, acted stays false and the
        // caller's assertion fails.
        bool acted = false;
        PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new FunctionTask([&] {
            PWindow* window = PApplication::Get().GetModalWindow();
            auto* d = window ? dynamic_cast<D*>(LMacWindow::GetThisProperty(window->GetContentView())) : nullptr;
            if (!d)
                return;
            acted = true;
            act(*d);
            // act may have closed the preview itself, and then it must not be cancelled a second
            // time. With cancelAfter false the closing is left to act or to a task it posts.
            if (cancelAfter && d->IsWindowValid() && !d->IsClosing())
                d->Command(kCmCancel, 0);
        }));
        PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
        D preview(main, *view);
        preview.Run(main.pView);
        return acted;
    }
    // Sets closed once the loop has turned when no preview is modal any
    // more; one still open is cancelled.
    static void CheckClosedLater(bool& closed)
    {
        // Holds the caller's bool by reference, so that variable must outlive the task, which may
        // run only after the modal loop has ended.
        PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new FunctionTask([&closed] {
            PWindow* window = PApplication::Get().GetModalWindow();
            auto* d = window ? dynamic_cast<D*>(LMacWindow::GetThisProperty(window->GetContentView())) : nullptr;
            closed = !d || !d->IsWindowValid() || d->IsClosing();
            if (!closed)
                d->Command(kCmCancel, 0);
        }));
        PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
    }
    // A preview window of its own, not modal, for the tests that turn the
    // loop themselves.
    void OpenModeless(D& d)
    {
        // Does in two calls what a modal run would otherwise do, without blocking: the window
        // first, then the setup of its controls. The destruction is then the test's own task, so
        // each test using this ends with DestroyCommon.
        d.CreateCocoaWindow(1200, 900, PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable, false,
                            nullptr);
        d.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
    }
    static void ChoosePaper(D& d, LPaperSizeID id)
    {
        // Setting the selection does not tell the dialog, so the command follows. This changes the
        // paper of the preview alone; the score keeps its page size until kApplyId is sent.
        d.PDLSetCurSel(D::kSizeListId, d.PDLFindItemData(D::kSizeListId, static_cast<unsigned long>(id)));
        d.Command(D::kCmPaperSize, 0);
    }
    void ChoosePdf(const std::string& path)
    {
        // The path is captured by value, as the panel opens long after this function has returned.
        // The responder stays in force until another replaces it or TearDown clears it.
        PFilePanelSetNullResponder([path](PFilePanel& panel) {
            PFilePanelChoosePaths(panel, {path});
            return PFilePanelOK;
        });
    }
    static std::string TipText(D& d)
    {
        // Empty text stands for no tip on show, which lets the tests compare one string for both
        // cases.
        const LMacWindow::BubbleTip& tip = d.tip;
        return tip.control && tip.tip ? tip.tip->GetText() : "";
    }

    testsupport::ScratchHome m_scratch{"MVPrintPreviewTest."};
    testsupport::ScratchFolder m_out{"preview-out-"};
    MainDialog main;
    std::unique_ptr<MVEditorView> view;
};

} // namespace

// --- Changes kept or rolled back --------------------------------------------------------------

TEST_F(MVPrintPreviewTest, CancelPutsTheScoreAndTheUndoStackBack)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    ASSERT_EQ(score.paperSize, 5) << "A4";
    const float spacing = score.systemSpacingMM;
    DoAndUndo();
    // Taken after DoAndUndo, so Cancel has to stop at the stave height step and not run back to
    // the fixture's first state.
    const std::string before = Dump(score);
    const std::vector<std::string> history = History(view->commandStack);
    // Closed untouched, the redo entry is still there.
    ASSERT_TRUE(RunPreview([&](D&) {}));
    EXPECT_EQ(History(view->commandStack), history);
    ASSERT_TRUE(RunPreview([&](D& d) {
        // The mark counts the steps done when the preview opened. The stack holds two entries
        // here, but the undone one is not counted.
        EXPECT_EQ(d.nUndoMark, 1u);
        // The paper the score has already adds nothing.
        d.Command(D::kApplyId, 0);
        EXPECT_EQ(d.DoneCount(), d.nUndoMark);
        ChoosePaper(d, 6);
        d.Command(D::kApplyId, 0);
        EXPECT_EQ(score.paperSize, 6);
        EXPECT_FLOAT_EQ(score.pageWidth, 148);
        EXPECT_FLOAT_EQ(score.pageHeight, 210);
        // One step for the whole change.
        EXPECT_EQ(d.DoneCount(), d.nUndoMark + 1);
        EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Set Page Size");
        // The score has paper 6 by now, so applying it again must add nothing to the one step.
        d.Command(D::kApplyId, 0);
        EXPECT_EQ(d.DoneCount(), d.nUndoMark + 1);
        d.Command(kCmCancel, 0);
        // Cancel may leave the window gone or still on its way out; either will do. RunPreview
        // sees the same and does not cancel again.
        EXPECT_FALSE(d.IsWindowValid() && !d.IsClosing());
    }));
    EXPECT_EQ(Dump(score), before);
    EXPECT_EQ(History(view->commandStack), history);
    // Redo takes the step it took before the preview.
    view->Redo();
    // Undo had put the old spacing back, so 2 more shows that the entry is still there and still
    // works, not just that its name is listed.
    EXPECT_FLOAT_EQ(score.systemSpacingMM, spacing + 2);
}

TEST_F(MVPrintPreviewTest, APdfAsksWhetherToKeepTheChanges)
{
    const struct {
        int answer;
        bool kept;
    } cases[] = {{2, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        MVScore& score = Use(mvtest::MakeNamedFixture("small"));
        DoAndUndo();
        const std::string before = Dump(score);
        const std::vector<std::string> history = History(view->commandStack);
        gAlerts.clear();
        gAlertAnswer = c.answer;
        // Each answer writes a file of its own, so the second round cannot pass on the PDF left by
        // the first.
        const std::string pdf = m_out / ("answer-" + std::to_string(c.answer) + ".pdf").c_str();
        ChoosePdf(pdf);
        std::string afterExport;
        bool closing = false;
        ASSERT_TRUE(RunPreview([&](D& d) {
            ChoosePaper(d, 6);
            d.Command(D::kApplyId, 0);
            d.Command(D::kPDFId, 0);
            // Taken after the export but before the posted close. When the changes are kept, the
            // final score must equal this, so the closing itself may alter nothing.
            afterExport = Dump(score);
            // The close is posted: a task posted after it finds the
            // preview gone, or closes it.
            CheckClosedLater(closing);
        }, false));
        // Run can return as soon as the preview is closed, with the check still queued. Draining
        // runs it, so that closing is set before it is read.
        Drain();
        EXPECT_TRUE(closing);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0].caption, "Keep changes");
        EXPECT_EQ(gAlerts[0].text, "Do you want to keep the changes made in print preview");
        EXPECT_EQ(gAlerts[0].button0, "Keep");
        EXPECT_EQ(gAlerts[0].button1, "No");
        // A page count can only be read from a file that is really a PDF, so this checks more than
        // that the file exists.
        EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Pages").empty(), false);
        if (c.kept) {
            EXPECT_EQ(score.paperSize, 6);
            // As any new step, the kept one took the redo entry's place.
            EXPECT_EQ(History(view->commandStack),
                      (std::vector<std::string>{"Set Stave Height", "Set Page Size"}));
            EXPECT_EQ(Dump(score), afterExport);
        } else {
            EXPECT_EQ(Dump(score), before);
            EXPECT_EQ(History(view->commandStack), history);
        }
    }
}

TEST_F(MVPrintPreviewTest, AFailedOrCancelledPdfKeepsThePreviewAndItsChanges)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    ASSERT_TRUE(RunPreview([&](D& d) {
        ChoosePaper(d, 6);
        d.Command(D::kApplyId, 0);
        // The export fails (a folder has the name), then the panel is
        // cancelled.
        const std::string taken = m_out / "taken.pdf";
        // No file can be written under a name that a folder holds, which makes the export fail
        // without touching permissions.
        ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
        ChoosePdf(taken);
        d.Command(D::kPDFId, 0);
        // A cancelled panel is no error and raises no alert, so the single alert counted below
        // belongs to the first export.
        PFilePanelSetNullResponder([](PFilePanel&) { return PFilePanelCancel; });
        d.Command(D::kPDFId, 0);
        EXPECT_TRUE(d.IsWindowValid() && !d.IsClosing());
        EXPECT_EQ(score.paperSize, 6);
        // The applied paper is still the one step above the mark: neither the failure nor the
        // cancelled panel rolled it back.
        EXPECT_EQ(d.DoneCount(), d.nUndoMark + 1);
    }));
    // The export's own error; no question about keeping.
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].caption, "Export PDF");
    // The preview was cancelled at the end.
    EXPECT_EQ(score.paperSize, 5);
}

// --- Scale, paper and pages ---------------------------------------------------------------------

TEST_F(MVPrintPreviewTest, TheScaleFieldOnTheInjectedClock)
{
    Use(mvtest::MakeNamedFixture("small"));
    // Not run modally, because the test has to turn the loop itself between moves of the clock.
    D d(main, *view);
    OpenModeless(d);
    d.SetCheck(D::kCustomId, true);
    d.Command(D::kCustomId, 0);
    const auto type = [&](const char* text) {
        d.CBSetText(D::kScaleComboId, text);
        d.Command(D::kCmScaleTyped, 0);
    };
    const auto wait = [&](int ms) {
        // The clock counts in microseconds, so 550 ms are 550000. Moving it fires nothing by
        // itself; the turn of the loop runs the timers that have come due.
        m_clock.Advance(int64_t(ms) * 1000);
        Loop()->RunOnce(0);
    };
    const std::string invalid = "Please enter a valid scale between 10 and 600.";
    // The rows run in order and lean on each other, since a refused value leaves the scale as it
    // was: the first four stay at the opening 1.0, and the empty text at the end keeps the 0.75 of
    // the row before. 10 and 600 are themselves allowed.
    const struct {
        const char* typed;
        float scale; // in force afterwards
        bool refused;
    } cases[] = {
        {"5", 1.0f, true},   {"abc", 1.0f, true}, {"-50", 1.0f, true}, {"601", 1.0f, true},
        {"600", 6.0f, false}, {"10", 0.1f, false}, {"75", 0.75f, false}, {"", 0.75f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.typed);
        EXPECT_EQ(TipText(d), "") << "no tip while typing";
        // One millisecond short of the delay. With the next wait this pins it to 550 ms after the
        // last typing, neither sooner nor later.
        wait(549);
        EXPECT_EQ(TipText(d), "");
        wait(1);
        EXPECT_EQ(TipText(d), c.refused ? invalid : "");
        EXPECT_FLOAT_EQ(d.view.GetOutputScale(), c.scale);
        // A refused row leaves its tip up, and the next row begins by expecting none.
        d.BubbleTipHide(d.tip);
    }
    // Leaving the field puts the last valid percent back, with the tip.
    type("5");
    // The clock is not moved here: leaving the field checks it at once instead of waiting for the
    // delay.
    d.Command(D::kCmScaleLeft, 0);
    char text[260];
    d.CBGetText(D::kScaleComboId, text);
    EXPECT_STREQ(text, "75");
    EXPECT_EQ(TipText(d), invalid);
    // A valid value typed in time hides the tip and stops the timer.
    type("150");
    EXPECT_EQ(TipText(d), "");
    // 600 ms is past the 550 of the delay, so a check still pending from the "5" would have shown
    // its tip by now.
    wait(600);
    EXPECT_EQ(TipText(d), "");
    EXPECT_FLOAT_EQ(d.view.GetOutputScale(), 1.5f);
    d.Command(D::kActualSizeId, 0);
    EXPECT_FLOAT_EQ(d.view.GetOutputScale(), 1.0f);
    d.DestroyCommon();
}

TEST_F(MVPrintPreviewTest, FitPicksTheSmallerRatioAndLandscapeSwapsThePaper)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    // Every scale in the table below is reckoned against a page of 210 by 297.
    ASSERT_FLOAT_EQ(score.pageWidth, 210);
    D d(main, *view);
    OpenModeless(d);
    EXPECT_FALSE(d.bLandscape);
    EXPECT_FLOAT_EQ(d.view.GetPaperWidth(), 210);
    d.SetCheck(D::kFitId, true);
    d.Command(D::kFitId, 0);
    // The paper is as large as the page, so both ratios are 1.
    EXPECT_FLOAT_EQ(d.view.GetOutputScale(), 1.0f);
    const struct {
        LPaperSizeID paper;
        bool landscape;
        // The expected scale is the smaller of width / 210 and height / 297. For 279 by 216 these
        // are 1.33 and 0.73, so 0.73 holds; for 420 by 594 both are 2, so fitting enlarges as well
        // as shrinks.
        float width, height, scale;
    } cases[] = {
        // A5 portrait: both ratios are 148/210 = 210/297 nearly; the smaller.
        {6, false, 148, 210, 148.0f / 210},
        // A5 landscape: 210 across, 148 down: the height decides.
        {6, true, 210, 148, 148.0f / 297},
        // Letter landscape: 279 x 216.
        {18, true, 279, 216, 216.0f / 297},
        {3, false, 420, 594, 420.0f / 210 < 594.0f / 297 ? 420.0f / 210 : 594.0f / 297},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        ChoosePaper(d, c.paper);
        // The orientation is set in each row, as the dialog keeps the one from the row before: the
        // last row has to turn the paper back to portrait. The page stays as it was, since nothing
        // is applied.
        d.SetCheck(c.landscape ? D::kLandscapeId : D::kPortraitId, true);
        d.Command(c.landscape ? D::kLandscapeId : D::kPortraitId, 0);
        EXPECT_FLOAT_EQ(d.view.GetPaperWidth(), c.width);
        EXPECT_FLOAT_EQ(d.view.GetPaperHeight(), c.height);
        EXPECT_NEAR(d.view.GetOutputScale(), c.scale, 1e-5);
    }
    // The paper list: A2 to A7, then (past a separator) the US sizes but
    // Ledger.
    std::vector<std::string> names;
    // The separator does not count as an item: the expected names have no entry between "A7" and
    // "Statement".
    for (int i = 0; i < d.PDLGetCount(D::kSizeListId); ++i) {
        char text[260];
        d.PDLGetText(D::kSizeListId, i, text);
        names.push_back(text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A2", "A3", "A4", "A5", "A6", "A7", "Statement", "Letter",
                                               "Legal", "Tabloid"}));
    d.DestroyCommon();
}

TEST_F(MVPrintPreviewTest, PagesAreWalkedAndAChangedCountGoesBackToTheFirst)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("three-page"));
    ASSERT_EQ(score.pageCount, 3u);
    D d(main, *view);
    OpenModeless(d);
    char text[64];
    const auto page = [&] {
        d.GetStaticText(D::kPageTextId, text);
        return std::string(text);
    };
    EXPECT_EQ(page(), "Page 1 / 3");
    EXPECT_FALSE(d.IsControlEnabled(D::kPreviousId));
    // Command goes round the disabled button, so the handler has to hold the limit itself. The
    // page number is unsigned and counts from 0, so one step below the first page would wrap to a
    // huge value.
    d.Command(D::kPreviousId, 0);
    EXPECT_EQ(d.nCurrentPage, 0u);
    d.Command(D::kNextId, 0);
    EXPECT_EQ(page(), "Page 2 / 3");
    d.Command(D::kLastId, 0);
    EXPECT_EQ(page(), "Page 3 / 3");
    EXPECT_FALSE(d.IsControlEnabled(D::kNextId));
    // The same limit at the other end: index 2 is the last of three pages.
    d.Command(D::kNextId, 0);
    EXPECT_EQ(d.nCurrentPage, 2u);
    // A page is looked up by the root node of the editor view showing it, so the preview must hold
    // the node that belongs to this view.
    EXPECT_EQ(d.view.GetPageNode(), score.pages[2]->link.Find(view->pRootNode)->GetNode());
    // A larger paper puts the score on fewer pages.
    ChoosePaper(d, 3);
    d.Command(D::kApplyId, 0);
    // The preview stood on the third page, so with fewer pages its index would point past the end.
    // An unchanged count would leave the return to the first page untested.
    ASSERT_LT(score.pageCount, 3u);
    EXPECT_EQ(d.nCurrentPage, 0u);
    EXPECT_EQ(page(), "Page 1 / " + std::to_string(score.pageCount));
    // Rolls the score back at once, which is why the page count can be read before the window is
    // destroyed.
    d.Command(kCmCancel, 0);
    EXPECT_EQ(score.pageCount, 3u);
    d.DestroyCommon();
}

// --- The page view ----------------------------------------------------------------------------

TEST_F(MVPrintPreviewTest, ThePageAtActualSizeIsThePageRenderScoreDraws)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    ASSERT_EQ(score.paperSize, 5);
    // Needs no window of its own: it is painted straight into an image below.
    MVPrintPreviewView page(*view, score);
    // 5 pixels per millimetre, 127 dpi: 15 pixels of grey on every side.
    const int width = 210 * 5 + 30, height = 297 * 5 + 30;
    LImagePainterImageTarget picture;
    {
        // The painter has a scope of its own, so that it is finished with the target before the
        // image is read.
        LImagePainter painter(&picture);
        painter.CreateContext(width, height);
        LPaintContext& context = painter.GetPaintContext();
        ASSERT_NE(context.graphicsContext, nullptr);
        page.PaintInto(context, width, height);
    }
    ASSERT_NE(picture.image, nullptr);
    const std::string ours = m_out / "preview.png";
    ASSERT_TRUE(PImageWritePNGFile(picture.image, ours.c_str()));
    // The image is 1080 by 1515 and the paper 1050 by 1485, which leaves 30 each way and 15 on a
    // side. The crop further down relies on this offset.
    const LBoundingBox2T<float> paper = page.PaperRect(width, height);
    EXPECT_FLOAT_EQ(paper.left, 15);
    EXPECT_FLOAT_EQ(paper.top, 15);

    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder theirs("preview-tool-");
    // 127 dots per inch over 25.4 mm are 5 pixels per millimetre, so the tool's page is also 1050
    // by 1485 and the two can be compared pixel by pixel.
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {tool, "--fixture", "small", "--png", theirs.Path(), "--dpi", "127", "--paths", mvtest::SourceGlyphFolder()});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string flat = theirs / "flat.png", cut = theirs / "cut.png";
    // Flattened onto white, so that transparent parts of the tool's picture count as paper, as
    // they do in the preview.
    ASSERT_EQ(testsupport::RunProgram({"convert", theirs / "page-1.png", "-background", "white", "-flatten", flat})
                  .status,
              0);
    // +repage drops the offset that a crop leaves in the picture; with it the two pages would not
    // lie on each other.
    ASSERT_EQ(testsupport::RunProgram({"convert", ours, "-crop", "1050x1485+15+15", "+repage", cut}).status, 0);
    // The grey border is cut away. The page is drawn half a pixel off the
    // image export's grid, so edges differ in their anti-aliasing: both
    // are softened by a radius of one pixel, then a pixel counts as
    // different beyond 25 %, and at most 0.5 % of them may.
    const std::string softOurs = theirs / "soft-ours.png", softTheirs = theirs / "soft-theirs.png";
    ASSERT_EQ(testsupport::RunProgram({"convert", cut, "-blur", "0x1", softOurs}).status, 0);
    ASSERT_EQ(testsupport::RunProgram({"convert", flat, "-blur", "0x1", softTheirs}).status, 0);
    // compare exits with 1 as soon as two pictures differ, which is expected here, so the status
    // is not checked and the count is read from the output. "null:" throws the difference picture
    // away.
    const testsupport::ProgramRun compare =
        testsupport::RunProgram({"compare", "-metric", "AE", "-fuzz", "25%", softOurs, softTheirs, "null:"});
    const long differing = std::atol(compare.output.c_str());
    // 1050 * 1485 / 200 is 7796 pixels in whole numbers, the 0.5 % named above.
    EXPECT_LE(differing, 1050 * 1485 / 200) << compare.output;
    // A blank page would differ in more than that.
    const testsupport::ProgramRun blankCompare = testsupport::RunProgram(
        {"convert", softTheirs, "-fill", "white", "-colorize", "100", theirs / "white.png"});
    ASSERT_EQ(blankCompare.status, 0);
    const testsupport::ProgramRun againstBlank = testsupport::RunProgram(
        {"compare", "-metric", "AE", "-fuzz", "25%", theirs / "white.png", softTheirs, "null:"});
    // Shows that the tolerance still tells pages apart: with 1000 pixels differing above, a blank
    // page must differ in more than 4000.
    EXPECT_GT(std::atol(againstBlank.output.c_str()), 4 * differing) << againstBlank.output;
    // Something was drawn: the page is not blank.
    const testsupport::ProgramRun blank =
        testsupport::RunProgram({"convert", cut, "-format", "%[fx:mean]", "info:"});
    // The mean runs from 0 for black to 1 for white, so an empty page would give 1.
    EXPECT_LT(std::atof(blank.output.c_str()), 0.999) << blank.output;
}

// --- Measures per line and the score settings --------------------------------------------------

TEST_F(MVPrintPreviewTest, MaximumMeasuresIsOneStepOnlyWhenSomethingChanged)
{
    // Replaces the question to the user, which would otherwise hold the test. The inherited
    // constructors let it stand in for the dialog; an answer of 0 counts as cancelled.
    class Answering : public D {
    public:
        using D::D;
        unsigned AskMaxMeasuresPerLine() override { return answer; }
        unsigned answer = 0;
    };
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    const std::string before = Dump(score);
    Answering d(main, *view);
    OpenModeless(d);
    // Cancel in the options, then 2 per line, then 2 again on the same page.
    d.Command(D::kMaxMeasuresId, 0);
    // The answer is still 0, so no step may be added.
    EXPECT_EQ(d.DoneCount(), d.nUndoMark);
    d.answer = 2;
    d.Command(D::kMaxMeasuresId, 0);
    ASSERT_EQ(d.DoneCount(), d.nUndoMark + 1);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Tidy Bar Width");
    EXPECT_EQ(score.systems[0]->barCount, 2u);
    // The same maximum on an unchanged page would alter nothing, so the count must stay where it
    // was.
    d.Command(D::kMaxMeasuresId, 0);
    EXPECT_EQ(d.DoneCount(), d.nUndoMark + 1);
    // A new page size makes the same maximum worth applying again.
    ChoosePaper(d, 6);
    d.Command(D::kApplyId, 0);
    d.Command(D::kMaxMeasuresId, 0);
    // Three steps above the mark: the first tidying, the page size, and the tidying again for the
    // new page.
    EXPECT_EQ(d.DoneCount(), d.nUndoMark + 3);
    d.Command(kCmCancel, 0);
    // One Cancel takes all three steps back, not just the latest.
    EXPECT_EQ(Dump(score), before);
    d.DestroyCommon();
}

// The real main window with a focused score, for the settings window the
// preview opens.
class MVPrintPreviewSettingsTest : public mvtest::HeadlessMainDialog<> {
protected:
    MVPrintPreviewSettingsTest() : HeadlessMainDialog("MVPrintPreviewSettingsTest.") {}
    void SetUp() override
    {
        HeadlessMainDialog::SetUp();
        score = main->NewScoreWindow();
        ASSERT_NE(score, nullptr);
        MainDialog::InitEmptyScore(*score->GetScore(), MVStaffTypeStandard);
        score->view.UpdateScene();
        main->SetFocusedScore(score);
        Drain();
    }
    void Open(D& d)
    {
        d.CreateCocoaWindow(1200, 900, PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable, false,
                            nullptr);
        d.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
    }
    void Wait(int ms)
    {
        m_clock.Advance(int64_t(ms) * 1000);
        // The loop turns just once, however long the time that was skipped.
        Loop()->RunOnce(0);
    }
    // The settings window on the screen, or null.
    MVScoreSettingsDialog* ShownSettings() const
    {
        // The pointer alone does not tell that the window is up: the main dialog may still hold it
        // after closing, hence the flag and the window check. The cast also gives null when
        // another kind of dialog is held.
        auto* settings = dynamic_cast<MVScoreSettingsDialog*>(main->pScoreDialog);
        return settings && settings->IsWindowValid() && !main->bScoreDialogClosed ? settings : nullptr;
    }

    MVScoreWindow* score = nullptr;
};

TEST_F(MVPrintPreviewSettingsTest, TheSettingsWatchEndsWithThePreview)
{
    {
        // Closed by the user: the watch stops at its next look.
        D d(*main, score->view);
        Open(d);
        d.Command(D::kScoreSettingsId, 0);
        Drain();
        MVScoreSettingsDialog* settings = ShownSettings();
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(d.bSettingsOpened);
        // Over the preview, 55 characters left of its right edge.
        int px = 0, py = 0, pw = 0, ph = 0, sx = 0, sy = 0;
        d.GetWindowPosition(px, py);
        d.GetWindowSize(pw, ph);
        settings->GetWindowPosition(sx, sy);
        // With the preview at 100, 1200 wide and characters of 8 pixels, the window starts at 100
        // + 1200 - 440 = 860.
        EXPECT_EQ(sx, px + pw - LPaintRoundSize(55 * d.GetCharWidthPixels()));
        EXPECT_EQ(sy, py + LPaintRoundSize(0.25f * d.GetCharHeightPixels()));
        // Long enough for the watch to have looked. The window is still open, so the timer must go
        // on.
        Wait(1000);
        EXPECT_TRUE(d.bSettingsOpened);
        EXPECT_TRUE(d.HasTimer(D::kSettingsTimer));
        settings->Command(kCmCancel, 0);
        Drain();
        EXPECT_TRUE(main->bScoreDialogClosed);
        // The preview is not told of the closing. It learns of it when its timer next runs, so the
        // flag and the timer are checked only after this wait.
        Wait(1000);
        EXPECT_FALSE(d.bSettingsOpened);
        EXPECT_FALSE(d.HasTimer(D::kSettingsTimer));
        d.DestroyCommon();
    }
    {
        // Still open when the preview goes: the window closes with it and
        // no timer is left.
        D d(*main, score->view);
        Open(d);
        d.Command(D::kScoreSettingsId, 0);
        Drain();
        MVScoreSettingsDialog* settings = ShownSettings();
        ASSERT_NE(settings, nullptr);
        Wait(1000);
        // The settings window is left open on purpose, so that the preview has to close it. The
        // draining after it lets the closing finish.
        d.DestroyCommon();
        Drain();
        EXPECT_TRUE(main->bScoreDialogClosed);
        // The pointer is used after the window has closed, so the dialog object has to outlive its
        // window here.
        EXPECT_FALSE(settings->IsWindowValid());
        EXPECT_FALSE(d.HasTimer(D::kSettingsTimer));
    }
    // Both previews are gone by now. A timer one of them had left behind would come due in this
    // wait and call into a destroyed dialog.
    Wait(3000);
}

// --- The advanced panel ------------------------------------------------------------------------

TEST_F(MVPrintPreviewTest, LyricsOnlyCollapsesTheEmptyStaveAndLeavingRestoresIt)
{
    // Four bars and no notes, the kind of score for which the panel offers lyrics alone.
    std::unique_ptr<MVScore> built = mvtest::ScoreBuilder().Part("Voice", {mvtest::Standard()}).Bars(4).Build();
    // The layout is brought up to date before the first dump, so that it does not show up later as
    // a change made by the preview.
    built->bLayoutDirty = true;
    built->CommitChange();
    MVScore& score = Use(std::move(built));
    const std::string before = Dump(score);
    // Leaves once by Cancel and once by destroying the window, on the same score. The second round
    // starts right only if the first put everything back.
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        D d(main, *view);
        OpenModeless(d);
        MVPreviewAdvPanel& panel = d.panel;
        EXPECT_TRUE(panel.CanUseLyricsMode());
        EXPECT_TRUE(panel.IsControlEnabled(MVPreviewAdvPanel::kLyricsId));
        panel.SetCheck(MVPreviewAdvPanel::kLyricsId, true);
        panel.Command(MVPreviewAdvPanel::kLyricsId, 0);
        EXPECT_TRUE(view->bChordLyricMode);
        EXPECT_TRUE(score.GetStave(0)->bCollapsed);
        // The voice boxes read unchecked while lyrics are printed alone.
        EXPECT_FALSE(panel.GetCheck(MVPreviewAdvPanel::kVoice1Id));
        if (cancel)
            d.Command(kCmCancel, 0);
        else
            d.DestroyCommon();
        EXPECT_FALSE(view->bChordLyricMode);
        EXPECT_EQ(Dump(score), before);
        // After Cancel the window still has to be taken down; in the other round that has been
        // done already.
        if (cancel)
            d.DestroyCommon();
    }
    // A score with notes cannot.
    Use(mvtest::MakeNamedFixture("small"));
    // Use has deleted the score built above, so the reference to it must not be read from here on.
    D d(main, *view);
    OpenModeless(d);
    EXPECT_FALSE(d.panel.CanUseLyricsMode());
    EXPECT_FALSE(d.panel.IsControlEnabled(MVPreviewAdvPanel::kLyricsId));
    d.DestroyCommon();
}

TEST_F(MVPrintPreviewTest, VoicesAndPartsAreShownForThePrintAndPutBackOnLeaving)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    // Hidden before the preview opens, so that leaving has to restore this mixture and cannot pass
    // by simply showing every voice. Index 2 goes with the box kVoice1Id + 2.
    view->bVoiceShown[2] = false;
    const std::string before = Dump(score);
    D d(main, *view);
    OpenModeless(d);
    MVPreviewAdvPanel& panel = d.panel;
    using P = MVPreviewAdvPanel;
    // The parts list: name, stave count, staff type.
    ASSERT_EQ(panel.LVGetCount(P::kPartListId), 2);
    char text[kLListTextBytes];
    EXPECT_STREQ(panel.LVGetColumnString(P::kPartListId, 1, 0, text), "Piano");
    EXPECT_STREQ(panel.LVGetColumnString(P::kPartListId, 1, 1, text), "2");
    EXPECT_STREQ(panel.LVGetColumnString(P::kPartListId, 1, 2, text), "Standard");
    // The voice boxes only while their switch is on.
    EXPECT_FALSE(panel.IsControlEnabled(P::kVoice1Id));
    panel.SetCheck(P::kVoicesId, true);
    panel.Command(P::kVoicesId, 0);
    EXPECT_TRUE(panel.IsControlEnabled(P::kVoice1Id));
    EXPECT_FALSE(panel.GetCheck(P::kVoice1Id + 2));
    // The command switches the voice over from what it was: voice 1 was shown and goes, voice 2
    // was hidden and comes.
    panel.Command(P::kVoice1Id + 1, 0);
    panel.Command(P::kVoice1Id + 2, 0);
    EXPECT_FALSE(view->bVoiceShown[1]);
    EXPECT_TRUE(view->bVoiceShown[2]);
    // One part alone, then the full score when the box is switched.
    EXPECT_FALSE(panel.IsControlEnabled(P::kPartListId));
    panel.SetCheck(P::kPartsId, true);
    panel.Command(P::kPartsId, 0);
    EXPECT_TRUE(panel.IsControlEnabled(P::kPartListId));
    // Selecting a row does not tell the panel, so the command for the choice is sent after it.
    panel.LVSetCurSel(P::kPartListId, 1);
    panel.Command(P::kCmPartSelected, 0);
    EXPECT_FALSE(score.GetPart(0)->visible);
    EXPECT_TRUE(score.GetPart(1)->visible);
    // Brings both parts back at once. The next choice in the list narrows the score to one part
    // again, this time the other one.
    panel.Command(P::kPartsId, 0);
    EXPECT_TRUE(score.GetPart(0)->visible);
    panel.LVSetCurSel(P::kPartListId, 0);
    panel.Command(P::kCmPartSelected, 0);
    EXPECT_FALSE(score.GetPart(1)->visible);
    // Leaving puts the voices and the parts back.
    d.Command(kCmCancel, 0);
    EXPECT_TRUE(view->bVoiceShown[1]);
    // Hidden before the preview and shown inside it, so it must be hidden again.
    EXPECT_FALSE(view->bVoiceShown[2]);
    EXPECT_TRUE(score.GetPart(1)->visible);
    EXPECT_EQ(Dump(score), before);
    d.DestroyCommon();
}

TEST_F(MVPrintPreviewTest, AVoiceBoxTakesItsVoiceOffThePage)
{
    MVScore& score = Use(mvtest::MakeNamedFixture("small"));
    D d(main, *view);
    OpenModeless(d);
    using P = MVPreviewAdvPanel;
    // A second page view, apart from the one in the dialog. It reads the same editor view, and
    // that is where the panel's voice boxes take effect.
    MVPrintPreviewView page(*view, score);
    // Two pixels per millimetre with 15 of border on each side: 450 by 624.
    const int width = 210 * 2 + 30, height = 297 * 2 + 30;
    // The mean brightness of the page as the preview paints it.
    const auto paint = [&](const char* name) {
        LImagePainterImageTarget picture;
        {
            LImagePainter painter(&picture);
            painter.CreateContext(width, height);
            page.PaintInto(painter.GetPaintContext(), width, height);
        }
        const std::string file = m_out / name;
        // Expected and not asserted, because a fatal assertion returns nothing and this lambda has
        // to return a number.
        EXPECT_TRUE(picture.image && PImageWritePNGFile(picture.image, file.c_str()));
        return std::atof(testsupport::RunProgram({"convert", file, "-format", "%[fx:mean]", "info:"}).output.c_str());
    };
    const double all = paint("all.png");
    d.panel.SetCheck(P::kVoicesId, true);
    d.panel.Command(P::kVoicesId, 0);
    d.panel.Command(P::kVoice1Id, 0);
    ASSERT_FALSE(view->bVoiceShown[0]);
    const double without = paint("without-voice-1.png");
    // Notes are dark on white paper, so taking some away makes the mean rise.
    EXPECT_GT(without, all + 1e-4) << "the first voice's notes leave the page";
    d.panel.Command(P::kVoice1Id, 0);
    // Switching the voice back must give the very same picture, so the two values are compared
    // without a margin.
    EXPECT_DOUBLE_EQ(paint("again.png"), all);
    d.Command(kCmCancel, 0);
    d.DestroyCommon();
}

TEST_F(MVPrintPreviewTest, TheTitleBarOpensThePanelAndTheColumnMakesRoom)
{
    Use(mvtest::MakeNamedFixture("small"));
    D d(main, *view);
    OpenModeless(d);
    // Laid out by hand at a fixed size, here and after the opening, so that only the panel can
    // account for the difference.
    d.LayoutControls(1200, 900);
    int x, y, w, h;
    d.GetControlPixels(D::kScoreSettingsId, x, y, w, h);
    // Copied, because y is overwritten by the second measurement.
    const int collapsedY = y;
    EXPECT_TRUE(d.panel.IsCollapsed());
    EXPECT_TRUE(d.panel.GetControlHandle(MVPreviewAdvPanel::kLyricsId)->IsHidden());
    // The same message opens a collapsed panel, as the checks before and after it show.
    d.EvInterWinMessage(kLTitledMsgCollapse, D::kPanelId, 0);
    d.LayoutControls(1200, 900);
    EXPECT_FALSE(d.panel.IsCollapsed());
    EXPECT_FALSE(d.panel.GetControlHandle(MVPreviewAdvPanel::kLyricsId)->IsHidden());
    d.GetControlPixels(D::kScoreSettingsId, x, y, w, h);
    // The button moves down by exactly the height of the panel, so nothing overlaps and no gap is
    // left.
    EXPECT_EQ(y - collapsedY, d.panel.GetPanelHeightPixels());
    d.DestroyCommon();
}
