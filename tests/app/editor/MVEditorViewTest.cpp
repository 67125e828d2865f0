/*
 * Checks the editor view as the place where commands, history, saving, repainting and the radial
 * menu meet. Small test classes stand in for the main window, commands, operations and menus, and
 * write each step into a log, so that the tests can compare the order of events and not just the
 * result. An edit runs a command, lets it notify the editor, updates the scene and starts the
 * auto-save timer; undo and redo first settle a running operation and an open menu. Time comes
 * from a manual clock, so timers fire only when a test advances it. The log and the counter belong
 * to the fixture and have to outlive the view, whose destructor still writes to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "app/commands/MVCellMarkCommands.h"
#include "app/commands/MVDrumKitCommands.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/commands/MVPageCommands.h"
#include "app/commands/MVSignatureCommands.h"
#include "app/commands/MVTextCommands.h"
#include "app/commands/MVTupletVoltaCommands.h"
#include "app/dialogs/MVScoreDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVRadialMenuView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVOperation.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// The main window as the view reaches it, keeping what it was asked.
class RecordingMainDialog : public MainDialog {
public:
    // Writes the entry before passing the call on, so calls made from inside the real function are
    // logged after it.
    void UpdateControlsFromScore(MVEditorView* view) override
    {
        log.push_back("controls");
        MainDialog::UpdateControlsFromScore(view);
    }
    void UpdateScoreWindow() override
    {
        log.push_back("window");
        MainDialog::UpdateScoreWindow();
    }
    // Only logged and not passed on, so that nothing sounds during the tests.
    void PlayPitch(const MVPitch&) override { log.push_back("play"); }
    void CmStop() override
    {
        log.push_back("stop");
        MainDialog::CmStop();
    }
    // A negative diskAnswer leaves the question to the real check. Any other value is returned as
    // it is, together with otherPath as the new target; the tests use 0 for giving up and 3 for
    // saving elsewhere.
    int CheckDiskSpaceEnough(PView* parent, const char* path, unsigned long size, char* newPath) override
    {
        if (diskAnswer < 0)
            return MainDialog::CheckDiskSpaceEnough(parent, path, size, newPath);
        std::snprintf(newPath, 260, "%s", otherPath.c_str());
        return diskAnswer;
    }
    int diskAnswer = -1;
    std::string otherPath;
    void SetTool(MVToolID tool, long extra) override
    {
        log.push_back("tool " + std::to_string(tool));
        MainDialog::SetTool(tool, extra);
    }
    // Counts whole entries, so "tool 3" does not match "tool 31".
    int Count(const std::string& entry) const
    {
        int n = 0;
        for (const std::string& e : log)
            n += e == entry;
        return n;
    }
    std::vector<std::string> log;
};

// Records the repaints that reach the window system.
class TestView : public MVEditorView {
public:
    using MVEditorView::MVEditorView;
    void Update(const LBoundingBox2T<int>& box) override
    {
        // Compared, not subtracted: a box may span more than an int holds.
        if (!bCollectUpdates && box.right > box.left && box.bottom > box.top)
            repaints.push_back(box);
        // The box goes on to the real view even when it was not recorded; while updates are
        // collected, that is where it joins the union.
        MVEditorView::Update(box);
    }
    std::vector<LBoundingBox2T<int>> repaints;
};

// A command that logs its steps and adds to a counter in the score.
class CountingCommand : public MVCommand {
public:
    // Keeps references to the log and the counter of the test. Both must live longer than the
    // command, which usually dies with the view.
    CountingCommand(std::vector<std::string>& log, std::string name, int& value)
        : m_log(log), m_name(std::move(name)), m_value(value)
    {
    }
    // Logged as well, since the tests also check when the history gives a command up.
    ~CountingCommand() override { m_log.push_back("delete " + m_name); }
    const char* GetName() const override { return m_name.c_str(); }
    void Execute() override
    {
        ++m_value;
        m_log.push_back("execute " + m_name);
    }
    void Undo() override
    {
        --m_value;
        m_log.push_back("undo " + m_name);
    }
    void NotifyEditor(MVEditorView*) override { m_log.push_back("notify " + m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    int& m_value;
};

// A leaf without a symbol.
class PlainLeaf : public MVRadialLeaf {
public:
    using MVRadialLeaf::MVRadialLeaf;
    void DrawSymbol(MVPainter&, const LMatrix<float>&, bool) override {}
};

// A menu at (200, 200) of the scene: leaves 1 and 2, a submenu of leaves 31
// and 32, and leaf 4. Leaf ids make counting commands; a click keeps the
// preview as a done command.
class TestRadialMenu : public MVRadialMenuView {
public:
    // Radius 90, first item at 3π/2 and a sweep of -π: the ring runs from there through π to π/2
    // and leaves the other half open.
    TestRadialMenu(MVEditorView& view, std::vector<std::string>& log, int& value)
        : MVRadialMenuView(view, 90, 4.712389f, -3.1415927f), m_log(log), m_value(value)
    {
        // Called here because a base constructor cannot reach the override of a class that is not
        // yet built.
        Init();
    }
    // Takes the preview back while this class is still whole; in the base destructor the overrides
    // would no longer be reached.
    ~TestRadialMenu() override { SuspendChanges(); }
    // Builds the items and sets the menu to its root state. The item indexes run from 0, so leaf 1
    // is item 0, the submenu is item 2 and leaf 4 is item 3.
    void Init() override
    {
        auto* root = new MVRadialMenu;
        root->AddItem(new PlainLeaf(1));
        root->AddItem(new PlainLeaf(2));
        auto* sub = new MVRadialMenu;
        sub->AddItem(new PlainLeaf(31));
        sub->AddItem(new PlainLeaf(32));
        root->AddItem(sub);
        root->AddItem(new PlainLeaf(4));
        SetRootMenu(root);
        // The sweep has to be set back along with the path, as an expanded submenu uses a full
        // circle.
        sweepAngle = initialSweep;
        expandedPath = MVRadialMenuPath::Empty();
        // An empty expanded path means the root ring is shown, whereas an invalid highlight means
        // that nothing is highlighted.
        highlightPath = MVRadialMenuPath::Invalid();
    }
    LPointTemplate<float> GetCenterSceneSpace() override { return {200, 200}; }
    void EvMouseMove(const LPointTemplate<float>& point, const LMatrix<float>& transform) override
    {
        TrackPointer(point, transform, true);
    }
    // A click on a submenu opens it and leaves the menu up. On a leaf the preview becomes the
    // edit: it is taken out of the menu first, since closing the menu would undo a preview it
    // still held.
    void EvLButtonDown() override
    {
        if (highlightPath.IsExpansion()) {
            ExpandHighlight();
            return;
        }
        if (MVCommand* command = TakePreviewCommand()) {
            // The command has already run as a preview. DoCommand would execute it a second time.
            editorView.AddCommand(command);
            // Has to come last, as closing ends this menu.
            editorView.CloseRadialMenu();
        }
    }
    bool EvKeyDown(LKey key) override { return HandleNavigationKey(key); }

protected:
    MVCommand* NewCommandFromId(int id) override
    {
        return new CountingCommand(m_log, "leaf" + std::to_string(id), m_value);
    }

private:
    std::vector<std::string>& m_log;
    int& m_value;
};

// Grows the root's own rectangle to the right by dx on every execute.
class GrowRootCommand : public MVCommand {
public:
    GrowRootCommand(MVRootSceneNode& root, float dx) : m_root(root), m_dx(dx) {}
    const char* GetName() const override { return "Grow"; }
    void Execute() override { Move(m_dx); }
    void Undo() override { Move(-m_dx); }

private:
    // Undo calls this with the negative distance, so one function serves both ways. It goes
    // through SetBoundingRect to have the scene notice the new extent.
    void Move(float dx)
    {
        LBoundingBox2T<float> r = m_root.GetBoundingRect();
        r.right += dx;
        m_root.SetBoundingRect(r);
    }
    MVRootSceneNode& m_root;
    float m_dx;
};

// An operation whose answers can be chosen. Whether it is resumable and whether it is a score
// action decide what a step in the history does with it: cancel it in place, delete it, or bring
// the selection tool back.
class TestOperation : public MVOperation {
public:
    explicit TestOperation(std::vector<std::string>& log, bool resumable = true, bool scoreAction = false)
        : m_log(log), m_resumable(resumable), m_scoreAction(scoreAction)
    {
    }
    ~TestOperation() override { m_log.push_back("op deleted"); }
    int GetOperationType() override { return 2; }
    bool IsResumable() override { return m_resumable; }
    bool EvScoreAction() override { return m_scoreAction; }
    void Cancel() override { m_log.push_back("op cancel"); }
    MVOperationState EvMouseMove() override
    {
        m_log.push_back("op move");
        return MVOperationContinue;
    }

private:
    std::vector<std::string>& m_log;
    bool m_resumable;
    bool m_scoreAction;
};

// Gives an empty string when the file cannot be opened, so a test that needs the file to be there
// checks that separately.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Gives each test a scratch home, a manual clock and a run loop. The view is made in the test body
// and so is gone before TearDown removes the run loop.
class MVEditorViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        m_clock.SetMonotonicTime(1000, 0);
        m_clock.SetWallTime(1000, 0);
        m_loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&m_clock));
        m_installation = std::make_unique<PRunLoopInstallation>(m_loop.Get());
        m_autoSave = m_scratch.Root() + "/autosave.mvd";
    }
    void TearDown() override
    {
        m_installation.reset();
        m_scratch.Restore();
    }
    // Goes forward in steps of 100 ms and lets the run loop work after each one, so a timer that
    // is set again while it fires counts from its own moment and not from the end of the whole
    // span. An amount between two steps is rounded up.
    void AdvanceMs(int ms)
    {
        for (int i = 0; i < ms; i += 100) {
            m_clock.Advance(100000);
            m_loop->RunOnce(0);
        }
    }
    // Gives the new view the focus as well, because the main window reaches the view through its
    // focused view.
    std::unique_ptr<TestView> MakeView(const std::string& autoSave)
    {
        auto view = std::make_unique<TestView>(m_main, autoSave.c_str());
        m_main.pFocusedView = view.get();
        return view;
    }
    // Has to come before the view is made when the constructor is what reads the setting.
    static void Setting(const char* key, const char* value) { LUserSettingSetString("Settings", key, value); }

    testsupport::ScratchHome m_scratch{"MVEditorViewTest."};
    PManualClock m_clock;
    PRef<PRunLoop> m_loop;
    std::unique_ptr<PRunLoopInstallation> m_installation;
    RecordingMainDialog m_main;
    std::string m_autoSave;
    std::vector<std::string> m_log;
    int m_value = 0;
};

using MVEditorViewState = MVEditorViewFixture;
using MVEditRoad = MVEditorViewFixture;

// --- State and lifecycle ------------------------------------------------

TEST_F(MVEditorViewState, DefaultsOfANewView)
{
    auto view = MakeView(m_autoSave);
    ASSERT_NE(view->pScore, nullptr);
    ASSERT_NE(view->pRootNode, nullptr);
    EXPECT_EQ(view->GetRootSceneNode(), view->pRootNode);
    EXPECT_EQ(view->nToolID, kMVToolSelection);
    EXPECT_EQ(view->nBarSelectionStart, -1);
    EXPECT_EQ(view->commandStack.currentIndex, -1);
    // Copied into the view, so the string given to the constructor need not stay.
    EXPECT_STREQ(view->szAutoSavePath, m_autoSave.c_str());
    EXPECT_TRUE(view->bAutoBeam);
    EXPECT_FALSE(view->bShiftSlideShowSymbol);
    EXPECT_TRUE(view->bStringArticulationShowSymbol);
    // Packed with blue in the highest byte: blue 239, green 157, red 19.
    EXPECT_EQ(view->clrBackground.GetBlueGreenRed(), 239u * 65536 + 157 * 256 + 19);
    EXPECT_EQ(view->nTempoControlValue, 100);
    EXPECT_TRUE(view->bKeySingleStaffOnly);
    EXPECT_FALSE(view->bAutoSavePending);
}

TEST_F(MVEditorViewState, SettingsReadAtConstruction)
{
    struct Case {
        const char* autoBeam;
        const char* shiftSlide;
        const char* stringArticulation;
        bool wantAutoBeam, wantShiftSlide, wantStringArticulation;
    };
    const Case cases[] = {
        {"0", "1", "0", false, true, false},
        {"yes", "0", "1", true, false, true},
        {"", "", "", true, false, true},
    };
    for (const Case& c : cases) {
        Setting("AutoBeamMode", c.autoBeam);
        Setting("ShiftSlideShowSymbol", c.shiftSlide);
        Setting("StringArticulationShowSymbol", c.stringArticulation);
        // A new view for each row, as these values are read at construction.
        auto view = MakeView("");
        EXPECT_EQ(view->bAutoBeam, c.wantAutoBeam) << c.autoBeam;
        EXPECT_EQ(view->bShiftSlideShowSymbol, c.wantShiftSlide) << c.shiftSlide;
        EXPECT_EQ(view->bStringArticulationShowSymbol, c.wantStringArticulation) << c.stringArticulation;
    }
    Setting("EditorBackgroundRGBColor", std::to_string(0x102030).c_str());
    auto view = MakeView("");
    // The lowest byte of 0x102030 is red. Each byte becomes the upper half of a 16-bit component,
    // so 0x30 turns into 0x3000.
    EXPECT_EQ(view->clrBackground.red, 0x3000);
    EXPECT_EQ(view->clrBackground.green, 0x2000);
    EXPECT_EQ(view->clrBackground.blue, 0x1000);
}

TEST(MVEditorViewZoom, LimitsFollowTheBackingScale)
{
    float min1 = 0, max1 = 0, min2 = 0, max2 = 0;
    MVEditorViewZoomLimits(1, min1, max1);
    MVEditorViewZoomLimits(2, min2, max2);
    EXPECT_NEAR(min1, 0.2835f, 1e-3);
    EXPECT_NEAR(max1, 11.339f, 1e-2);
    // Both limits grow with the backing scale: at 2 they are about 0.567 and 22.68, so the view
    // can be zoomed as far on either display.
    EXPECT_FLOAT_EQ(min2, 2 * min1);
    EXPECT_FLOAT_EQ(max2, 2 * max1);
}

TEST_F(MVEditorViewState, DestroyingWithAPendingAutoSaveWritesNothing)
{
    {
        auto view = MakeView(m_autoSave);
        view->DoCommand(new CountingCommand(m_log, "a", m_value));
        EXPECT_TRUE(view->bAutoSavePending);
    }
    // Runs past the five seconds of the auto-save. A timer that outlived the view would fire here
    // and work on a destroyed object.
    AdvanceMs(6000);
    EXPECT_FALSE(Exists(m_autoSave));
}

TEST_F(MVEditorViewState, DestroyingCancelsOperationsAndDeletesCommandsNewestFirst)
{
    {
        auto view = MakeView("");
        view->DoCommand(new CountingCommand(m_log, "a", m_value));
        view->DoCommand(new CountingCommand(m_log, "b", m_value));
        view->pOperation = new TestOperation(m_log);
        // Drops the entries of the set-up, so that what is left comes from the view's destructor.
        m_log.clear();
    }
    // The operation is told to cancel before it is deleted, and both happen before the commands
    // go.
    const std::vector<std::string> want = {"op cancel", "op deleted", "delete b", "delete a"};
    EXPECT_EQ(m_log, want);
}

TEST_F(MVEditorViewState, NotificationsToTheMainWindow)
{
    auto view = MakeView("");
    // Exactly 12 is still high enough; 11.9 brings up the hint.
    view->pScore->staveHeight = 12;
    view->NotifyEnoughStaveHeightForNoteName();
    EXPECT_FALSE(m_main.bInfoBarShown);
    view->pScore->staveHeight = 11.9f;
    view->NotifyEnoughStaveHeightForNoteName();
    EXPECT_STREQ(m_main.szInfoBarText, "Best practices when showing note names");
    EXPECT_STREQ(m_main.szInfoBarButton, "View Help");
    EXPECT_EQ(m_main.nInfoBarCommand, 2015);

    // A rest also has an entry in its pitch list, so the view has to tell it apart from a note
    // instead of relying on an empty list.
    MVNote* rest = MVScore::CreateRest();
    view->PlayPitch(*rest->pitches[0]);
    EXPECT_EQ(m_main.Count("play"), 0);
    MVNote* note = MVScore::CreateNote();
    MVPitch* pitch = MVScore::CreatePitch(35, MVAccidentalNone, 80);
    view->pScore->AttachPitch(pitch, note);
    view->PlayPitch(*pitch);
    EXPECT_EQ(m_main.Count("play"), 1);
    // Neither was ever put into a score, so the test has to delete them.
    delete rest;
    delete note;

    // The fields are set directly, because choosing the tool would make an operation of its own
    // instead of the logging one.
    view->nToolID = 7;
    view->pOperation = new TestOperation(m_log);
    view->HandleStaveChanged();
    // The selection tool has id 3, which is how it appears in the log.
    EXPECT_EQ(m_main.Count("tool 3"), 1);
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ(view->nToolID, kMVToolSelection);
}

// An open score settings dialog, counting its refreshes.
class CountingScoreDialog : public MVScoreDialog {
public:
    // Does not call the real refresh; the test needs only to know that one was asked for.
    void UpdateFromScore() override { ++refreshes; }
    int refreshes = 0;
};

// What a command tells the editor after it is done and after its undo:
// a stave change deselects and brings the selection tool back, a page
// change deselects and refreshes the settings dialog, a tempo or time
// change stops playback and refreshes the dialog, and so on.
TEST_F(MVEditorViewState, CommandsTellTheEditorWhatTheyChanged)
{
    auto view = MakeView("");
    delete view->pScore;
    view->pScore = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(4).Build().release();
    view->UpdateScene();
    // Taken after the score was replaced; a reference to the first one would be dead.
    MVScore& score = *view->pScore;
    CountingScoreDialog settings;
    m_main.pScoreDialog = &settings;
    MVTimeSignature threeFour;
    threeFour.beats = 3;
    // Each row makes its command when its turn comes, on the score as the rows before have left
    // it. The four flags say what is expected of the main window and the selection, the same for
    // the edit and for its undo, apart from the deselecting.
    const struct {
        const char* what;
        std::function<MVCommand*()> make;
        bool deselects, selectionTool, stops, refreshes;
    } cases[] = {
        {"clef", [&] { return MVSetClefExecution(&score, score.GetCell(1, 0), MVClefBass, false); }, true, true,
         false, false},
        {"time", [&] { return new MVSetTimeSignatureCommand(&score, score.bars[1], threeFour); }, false, true, true,
         true},
        {"tempo",
         [&] { return new MVSetMetronomeCommand(&score, 0, 90, 256, true, true, false, nullptr); }, false, true,
         true, true},
        {"arrangement", [&] { return new MVSetPageAlignmentCommand(&score, MVPageAlignmentVertical); }, true, false,
         false, true},
        {"stave height", [&] { return new MVSetStaveHeightCommand(&score, 8); }, true, false, false, true},
        {"repetition", [&] { return new MVSetClefRepetitionCommand(&score, 0); }, true, false, false, true},
        {"watermark", [&] { return new MVSetWatermarkDisplayCommand(score, true); }, false, false, false, true},
        {"simile", [&] { return new MVAddSimileMarkCommand(score, score.GetCell(2, 0), MVSimileRepeatOneBar); },
         true, false, true, true},
        {"drum kit", [&] { return new MVSetDrumKitMapCommand(score, *score.GetStave(0), 0); }, true, true, false,
         false},
    };
    for (const auto& c : cases) {
        // The undo pass takes the row's change back, so the next row starts from the unchanged
        // score.
        for (const bool undo : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (undo ? " undone" : " done"));
            // Set again for each pass, as the one before may have cleared it.
            view->SetBarSelection(0, 1, 0);
            m_main.log.clear();
            settings.refreshes = 0;
            if (undo)
                view->Undo();
            else
                view->DoCommand(c.make());
            // Undo clears the selection by itself; only the command's part is looked at then.
            if (!undo) {
                EXPECT_EQ(view->nBarSelectionStart < 0, c.deselects);
            }
            // Checked as more than zero, since a command may ask for the same thing more than
            // once.
            EXPECT_EQ(m_main.Count("tool 3") > 0, c.selectionTool);
            EXPECT_EQ(m_main.Count("stop") > 0, c.stops);
            EXPECT_EQ(settings.refreshes > 0, c.refreshes);
        }
    }
    // The dialog is a local variable, while the main window lives on in the fixture and must not
    // keep its address.
    m_main.pScoreDialog = nullptr;
}

// A beam break set to automatic or to none turns the editor's automatic
// beaming to match; other values leave it.
TEST_F(MVEditorViewState, ABeamBreakTurnsAutomaticBeamingToMatch)
{
    auto view = MakeView("");
    delete view->pScore;
    view->pScore = mvtest::ScoreBuilder()
                       .Part("Piano", {mvtest::Standard()})
                       .Bars(1)
                       .Note(0, 0, 0, 0.65f, MVNoteTypeEighth, {35})
                       .Build()
                       .release();
    view->UpdateScene();
    MVNote* note = view->pScore->GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_TRUE(view->bAutoBeam);
    // The values used here are -1 for no beam, 0 for automatic and 1 for another kind of break.
    // Only the first two change the editor's mode.
    view->DoCommand(new MVSetNoteBeamBreakCommand(view->pScore, note, -1));
    EXPECT_FALSE(view->bAutoBeam);
    view->Undo(); // back to 0: automatic
    EXPECT_TRUE(view->bAutoBeam);
    view->DoCommand(new MVSetNoteBeamBreakCommand(view->pScore, note, 1));
    EXPECT_TRUE(view->bAutoBeam);
}

// Redoing a note entered far down the score brings its bar into view.
TEST_F(MVEditorViewState, RedoingANoteShowsItsBar)
{
    auto view = MakeView("");
    delete view->pScore;
    view->pScore = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(40).Systems(10).Build().release();
    view->UpdateScene();
    MVScore& score = *view->pScore;
    MVNote* note = mvtest::AddNote(score, 36, 0, 0, 0.65f, MVNoteTypeQuarter, {35});
    ASSERT_NE(note, nullptr);
    score.CommitChange();
    view->UpdateScene();
    view->SetPixelSize(400, 300);
    view->SetScale(1);
    view->SetTranslation(0, 0);
    view->ComputeTransformCentered();
    // The note is already in the score, so the command is only recorded. Undo then takes the note
    // out and redo puts it back, and the redo is what has to move the view.
    view->AddCommand(MVInsertPitchUndo(&score, note->pitches[0]));
    const float before = view->GetTranslationY();
    view->Undo();
    view->Redo();
    MVBar* bar = score.GetBar(36);
    // A bar can be linked to nodes in several scenes; the lookup picks the one under this view's
    // root and gives null when there is none.
    const MVNodeLink::Item* item = bar->links[MVBar::kLinkOwn].Find(view->pRootNode);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(view->GetTranslationY(), before) << "the view moved down to the bar";
    // The bar's top is now within the view's height.
    const float top = item->GetNode()->GetPositionY();
    // The view is 300 pixels high at scale 1 and its translation is measured from the middle. It
    // shows 150 units to either side of -translation: a translation of -1000 shows 850 to 1150.
    EXPECT_LE(-view->GetTranslationY() - 150, top + 1e-3f);
    EXPECT_GE(-view->GetTranslationY() + 150, top - 1e-3f);
}

// --- The edit road ------------------------------------------------------

TEST_F(MVEditRoad, UndoAndRedoAtTheEndsChangeNothing)
{
    auto view = MakeView("");
    // With an empty history, undo has to return before it clears the selection, as it does on a
    // real step.
    view->nBarSelectionStart = 2;
    view->nBarSelectionCount = 1;
    view->Undo();
    EXPECT_EQ(view->nBarSelectionStart, 2); // not even the selection
    EXPECT_TRUE(m_main.log.empty());

    view->DoCommand(new CountingCommand(m_log, "a", m_value));
    m_log.clear();
    m_main.log.clear();
    view->Redo();
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(m_main.log.empty());
    // Null commands are ignored, and the count stays at the one real command.
    view->DoCommand(nullptr);
    view->AddCommand(nullptr);
    EXPECT_EQ(view->commandStack.count, 1u);
}

TEST_F(MVEditRoad, DoUndoRedoRunTheirSteps)
{
    auto view = MakeView("");
    view->DoCommand(new CountingCommand(m_log, "a", m_value));
    EXPECT_EQ(m_value, 1);
    EXPECT_EQ((std::vector<std::string>{"execute a", "notify a"}), m_log);
    EXPECT_EQ(m_main.Count("controls"), 1);
    EXPECT_EQ(m_main.nTempoControlValue, 100);

    m_log.clear();
    view->nBarSelectionStart = 0;
    view->Undo();
    EXPECT_EQ(m_value, 0);
    // A real undo clears the bar selection, because the bars it names may be gone afterwards.
    EXPECT_EQ(view->nBarSelectionStart, -1);
    EXPECT_EQ(view->commandStack.currentIndex, -1);
    view->nBarSelectionStart = 0;
    view->Redo();
    EXPECT_EQ(m_value, 1);
    EXPECT_EQ(view->nBarSelectionStart, 0); // redo keeps the selection
    EXPECT_EQ((std::vector<std::string>{"undo a", "notify a", "execute a", "notify a"}), m_log);
    // One refresh of the controls for each of the three steps.
    EXPECT_EQ(m_main.Count("controls"), 3);
}

TEST_F(MVEditRoad, AddCommandOnlyRecords)
{
    // Stands for a command whose effect is already in the score. Its counter stays at 0, which
    // shows that recording does not run it.
    auto view = MakeView("");
    auto* command = new CountingCommand(m_log, "live", m_value);
    view->AddCommand(command);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(view->commandStack.GetCurrent(), command);
    EXPECT_EQ(m_main.Count("controls"), 1);
    // Recording counts as an edit even without an execution, so it starts the auto-save as well.
    EXPECT_TRUE(view->bAutoSavePending);
}

TEST_F(MVEditRoad, UndoManyStepsNotifiesEachAndCommitsOnce)
{
    auto view = MakeView("");
    for (const char* name : {"a", "b", "c"})
        view->DoCommand(new CountingCommand(m_log, name, m_value));
    // Neither 0 steps nor 4 steps out of 3 is carried out. A number that is too high is refused as
    // a whole and not cut down to what is there.
    view->Undo(0);
    view->Undo(4);
    EXPECT_EQ(view->commandStack.currentIndex, 2);
    m_log.clear();
    m_main.log.clear();
    view->Undo(2);
    EXPECT_EQ((std::vector<std::string>{"undo c", "notify c", "undo b", "notify b"}), m_log);
    // The commands are undone and notified one by one, but the score is committed and the controls
    // refreshed once for the whole run.
    EXPECT_EQ(m_main.Count("controls"), 1);
    EXPECT_EQ(view->commandStack.currentIndex, 0);
    EXPECT_EQ(m_value, 1);

    // A new command drops the undone ones; redo then has nothing.
    m_log.clear();
    view->DoCommand(new CountingCommand(m_log, "d", m_value));
    // Two entries for the deletion of b and c, followed by the two of d.
    ASSERT_EQ(m_log.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{"execute d", "notify d"}), std::vector<std::string>(m_log.begin() + 2, m_log.end()));
    EXPECT_EQ(view->commandStack.count, 2u);
    m_log.clear();
    view->Redo();
    EXPECT_TRUE(m_log.empty());
}

TEST_F(MVEditRoad, HistoryStepSettlesTheRunningOperation)
{
    auto view = MakeView("");
    view->DoCommand(new CountingCommand(m_log, "a", m_value));
    view->DoCommand(new CountingCommand(m_log, "b", m_value));

    // Resumable: cancelled in place, it stays.
    auto* op = new TestOperation(m_log, true, false);
    view->pOperation = op;
    m_log.clear();
    view->Undo();
    // The same object is still there: a resumable operation only gives up its current action and
    // goes on with the tool.
    EXPECT_EQ(view->pOperation, op);
    EXPECT_EQ(m_log.front(), "op cancel");

    // Not resumable: deleted.
    view->CancelOperation();
    // The operation before had to be ended first. Writing over the pointer alone would leave it
    // undeleted.
    view->pOperation = new TestOperation(m_log, false, false);
    m_log.clear();
    view->Undo();
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ((std::vector<std::string>{"op cancel", "op deleted", "undo a", "notify a"}), m_log);

    // Score action: the main window switches to the selection tool.
    view->pOperation = new TestOperation(m_log, true, true);
    // Any id other than the selection tool will do, so that the switch back can be seen.
    view->nToolID = 9;
    m_main.log.clear();
    view->Redo();
    EXPECT_EQ(view->pOperation, nullptr);
    // The tool change is the first thing the main window hears, so the operation is gone before
    // the command is redone.
    EXPECT_EQ(m_main.log.front(), "tool 3");
    EXPECT_EQ(view->nToolID, kMVToolSelection);
}

TEST_F(MVEditRoad, HistoryStepClosesTheRadialMenuAndTakesItsPreviewBack)
{
    auto view = MakeView("");
    view->DoCommand(new CountingCommand(m_log, "a", m_value));
    view->pRadialMenu = new TestRadialMenu(*view, m_log, m_value);
    view->pRadialMenu->SetPreviewCommand(new CountingCommand(m_log, "preview", m_value));
    // One for the recorded command and one for the preview, which is executed as soon as it is
    // set.
    EXPECT_EQ(m_value, 2);
    m_log.clear();
    view->Undo();
    EXPECT_EQ(view->pRadialMenu, nullptr);
    EXPECT_EQ(m_value, 0);
    // The preview came last and is taken back first; undoing the older command beneath it would
    // work on a state it does not know.
    EXPECT_EQ((std::vector<std::string>{"undo preview", "delete preview", "undo a", "notify a"}), m_log);
}

TEST_F(MVEditRoad, AutoSavesAreCoalescedAndPostponedByADrag)
{
    auto view = MakeView(m_autoSave);
    // Ten edits over four seconds. The first starts the timer and the others leave it alone. If
    // each edit started it anew, the save would come five seconds after the last one, at 8.6
    // seconds.
    for (int i = 0; i < 10; ++i) {
        view->DoCommand(new CountingCommand(m_log, "e", m_value));
        AdvanceMs(400);
    }
    // Four seconds after the first edit: nothing yet; five: one save.
    EXPECT_FALSE(Exists(m_autoSave));
    AdvanceMs(1000);
    EXPECT_TRUE(Exists(m_autoSave));
    EXPECT_FALSE(view->bAutoSavePending);
    // With the file removed, a second save during the next ten seconds would make it appear again.
    unlink(m_autoSave.c_str());
    AdvanceMs(10000);
    EXPECT_FALSE(Exists(m_autoSave));

    // A running drag postpones the save by five seconds.
    view->pOperation = new TestOperation(m_log, false, false);
    view->DoCommand(new CountingCommand(m_log, "f", m_value));
    // The timer comes due while the operation is running, so it is set again instead of saving.
    // Only after the operation has ended does the next one write the file.
    AdvanceMs(5000);
    EXPECT_FALSE(Exists(m_autoSave));
    EXPECT_TRUE(view->bAutoSavePending);
    view->CancelOperation();
    AdvanceMs(5000);
    EXPECT_TRUE(Exists(m_autoSave));
    // The score was not marked saved by an auto-save.
    EXPECT_FALSE(view->pScore->bUnmodified);
}

TEST_F(MVEditRoad, RepaintsAreCollectedIntoOneUnion)
{
    auto view = MakeView("");
    view->SetPixelSize(100, 80);
    view->bCollectUpdates = true;
    // The union of this box and the next takes the lowest left and top and the highest right and
    // bottom: 5, 10, 20, 30. Any of the boxes after them, if taken in, would stretch it.
    view->Update(LBoundingBox2T<int>{10, 10, 20, 20});
    view->Update(LBoundingBox2T<int>{5, 15, 8, 30});
    view->Update(LBoundingBox2T<int>{50, 50, 50, 60}); // no width
    view->Update(LBoundingBox2T<int>{70, 70, 60, 80}); // right below left
    // Wholly outside the control on each side, touching its edge at most:
    // never painted, so not asked for.
    for (const LBoundingBox2T<int>& outside :
         {LBoundingBox2T<int>{-30, 10, 0, 20}, LBoundingBox2T<int>{100, 10, 900, 20},
          LBoundingBox2T<int>{10, -5000, 20, 0}, LBoundingBox2T<int>{10, 80, 20, 1 << 30}})
        view->Update(outside);
    EXPECT_TRUE(view->repaints.empty());
    EXPECT_EQ(view->rcUpdateUnion, (LBoundingBox2T<int>{5, 10, 20, 30}));
    // Partly inside, a box is taken whole.
    view->Update(LBoundingBox2T<int>{90, 70, 130, 95});
    // The control is 100 by 80, and the union still reaches 130 by 95: a box is either dropped or
    // taken whole, not cut to the control.
    EXPECT_EQ(view->rcUpdateUnion, (LBoundingBox2T<int>{5, 10, 130, 95}));

    // An edit that changes no node repaints nothing and leaves the extent.
    view->bCollectUpdates = false;
    view->repaints.clear();
    m_main.log.clear();
    view->DoCommand(new CountingCommand(m_log, "a", m_value));
    EXPECT_TRUE(view->repaints.empty());
    // The command did change the counter, but no node, so there was no new extent to report.
    EXPECT_EQ(m_main.Count("window"), 0);
}

TEST_F(MVEditRoad, ARepaintBoxHeldAtBothPixelLimitsIsPassedOnWithoutOverflow)
{
    // Nodes far outside any screen give boxes held at +-2^30: their width
    // and height do not fit an int (the sanitizer stops on an overflow).
    auto view = MakeView("");
    // Each side is 2^31 long, one more than the largest int.
    const LBoundingBox2T<int> huge{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    // Updates are not being collected here, so the box is passed on at once.
    view->Update(huge);
    view->Update(LBoundingBox2T<int>{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    ASSERT_EQ(view->repaints.size(), 2u);
    EXPECT_EQ(view->repaints[0], huge);
}

TEST_F(MVEditRoad, AnEditOfAScoreRepaintsOnceWhereItsNodesChanged)
{
    auto view = MakeView("");
    delete view->pScore;
    view->pScore = mvtest::ScoreBuilder()
                       .Part("Piano", {mvtest::Standard()})
                       .Bars(2)
                       .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                       .Build()
                       .release();
    view->SetScale(3);
    view->ComputeTransformCentered();
    view->UpdateScene();
    EXPECT_FALSE(view->pRootNode->GetHierarchyBounds().IsEmpty());
    // Building the scene has asked for repaints of its own; what follows comes from the edit
    // alone.
    view->repaints.clear();
    MVNote* note = view->pScore->GetBar(0)->GetCell(0)->voices[0].notes.GetHead();
    ASSERT_NE(note, nullptr);
    view->DoCommand(new MVSetDotsCommand(view->pScore, note, 1));
    EXPECT_EQ(note->dots, 1u);
    // An edit can change several nodes. Their boxes are collected during the update and sent as
    // one.
    ASSERT_EQ(view->repaints.size(), 1u);
    EXPECT_FALSE(view->repaints[0].IsEmpty());
    view->repaints.clear();
    view->Undo();
    EXPECT_EQ(note->dots, 0u);
    EXPECT_EQ(view->repaints.size(), 1u);
}

TEST_F(MVEditRoad, ScoreWindowFollowsExtentChangesFromATenThousandthOn)
{
    auto view = MakeView("");
    auto& root = static_cast<MVRootSceneNode&>(*view->pRootNode);
    root.SetBoundingRect(LBoundingBox2T<float>{0, 0, 100, 100});
    // Makes the extent of 100 the one that later changes are compared with.
    view->UpdateScene();
    m_main.log.clear();
    // Near 100 a float can still tell values about 0.000008 apart, so a growth of 0.00005 really
    // changes the rectangle and is left out by the threshold, not by rounding.
    view->DoCommand(new GrowRootCommand(root, 0.00005f));
    EXPECT_EQ(m_main.Count("window"), 0);
    view->DoCommand(new GrowRootCommand(root, 0.0002f));
    EXPECT_EQ(m_main.Count("window"), 1);
}

TEST_F(MVEditRoad, NodeRepaintRoundsOutwards)
{
    auto view = MakeView("");
    view->SetScale(2);
    view->ComputeTransformCentered();
    MVRootSceneNode node;
    node.SetBoundingRect(LBoundingBox2T<float>{0.2f, 0.3f, 10.1f, 5.6f});
    view->repaints.clear();
    view->UpdateNode(node);
    ASSERT_EQ(view->repaints.size(), 1u);
    // At scale 2 the edges are 0.4, 0.6, 20.2 and 11.2. Left and top go down to 0, right and
    // bottom go up to 21 and 12, so no partly covered pixel is missed.
    EXPECT_EQ(view->repaints[0], (LBoundingBox2T<int>{0, 0, 21, 12}));
}

TEST_F(MVEditRoad, UserSaveWritesRemembersAndDropsTheAutoSave)
{
    auto view = MakeView(m_autoSave);
    // No own file: false, and the auto-save file stays.
    { std::ofstream(m_autoSave) << "x"; }
    // The score has no path yet, so there is nothing to write to. The auto-save must stay, as it
    // is the only copy on disk.
    EXPECT_FALSE(view->Save());
    EXPECT_TRUE(Exists(m_autoSave));

    const std::string path = m_scratch.Root() + "/score.mvd";
    std::snprintf(view->pScore->szFilePath, sizeof view->pScore->szFilePath, "%s", path.c_str());
    view->DoCommand(new CountingCommand(m_log, "a", m_value));
    // The edit marks the score as changed, which gives the flag something to go back to when the
    // save succeeds.
    EXPECT_FALSE(view->pScore->bUnmodified);
    ASSERT_TRUE(view->Save());
    EXPECT_TRUE(view->pScore->bUnmodified);
    // Once the user's own file is written, the auto-save is no longer needed and is removed.
    EXPECT_FALSE(Exists(m_autoSave));
    const std::string bytes = ReadFile(path);
    EXPECT_GT(bytes.size(), 16u);
    char last[260] = {};
    LUserSettingGetString("Settings", "LastSavedFile", "", last);
    // The path is also kept in the settings, so it can be read back here without the view.
    EXPECT_EQ(path, last);
}

TEST_F(MVEditRoad, DiskSpaceAnswersOfAUserSave)
{
    auto view = MakeView("");
    const std::string path = m_scratch.Root() + "/first.mvd";
    const std::string other = m_scratch.Root() + "/other.mvd";
    std::snprintf(view->pScore->szFilePath, sizeof view->pScore->szFilePath, "%s", path.c_str());
    view->DoCommand(new CountingCommand(m_log, "a", m_value));

    // Given up: nothing written, nothing remembered.
    m_main.diskAnswer = 0;
    EXPECT_FALSE(view->Save());
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(view->pScore->bUnmodified);

    // Another target: it becomes the score's file.
    m_main.diskAnswer = 3;
    m_main.otherPath = other;
    EXPECT_TRUE(view->Save());
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Exists(other));
    // Later saves go to the new place, since the score has taken over the path.
    EXPECT_STREQ(view->pScore->szFilePath, other.c_str());

    // An existing other target is not replaced without the user's word.
    view->DoCommand(new CountingCommand(m_log, "b", m_value));
    // Sends the save to the first path again. The disk answer still points to the other file,
    // which exists by now, so the question about overwriting comes up.
    std::snprintf(view->pScore->szFilePath, sizeof view->pScore->szFilePath, "%s", path.c_str());
    LAlert::SetPresenter([](const LAlert&) { return 2; }); // the overwrite question: Cancel
    EXPECT_FALSE(view->Save());
    LAlert::SetPresenter(nullptr);
    EXPECT_STREQ(view->pScore->szFilePath, path.c_str());
}

TEST_F(MVEditRoad, SaveToAFileLockedElsewhereFailsAtOnceAndKeepsIt)
{
    auto view = MakeView("");
    const std::string path = m_scratch.Root() + "/locked.mvd";
    { std::ofstream(path) << "old contents"; }
    // flock belongs to the open file and not to the process, so this descriptor also shuts out the
    // view's own one in the same process.
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    // Waiting for the lock would hang the test, as the same thread holds it. The file must not be
    // cut to zero length before the lock is gained either, or the old contents would be lost.
    EXPECT_FALSE(view->Save(path.c_str(), true, false));
    EXPECT_EQ(ReadFile(path), "old contents");
    // Closing the descriptor releases the lock.
    close(fd);
    EXPECT_TRUE(view->Save(path.c_str(), true, false));
    EXPECT_NE(ReadFile(path), "old contents");
}

TEST_F(MVEditRoad, SaveTakesTheRadialPreviewOutWhileWriting)
{
    auto view = MakeView("");
    const std::string plain = m_scratch.Root() + "/plain.mvd";
    const std::string withMenu = m_scratch.Root() + "/menu.mvd";
    // Written before the menu opens, as the pattern for what a save should hold.
    ASSERT_TRUE(view->Save(plain.c_str(), false, false));

    // The preview changes what the file holds.
    class StaveHeightCommand : public MVCommand {
    public:
        explicit StaveHeightCommand(MVScore& score) : m_score(score) {}
        const char* GetName() const override { return "Height"; }
        void Execute() override { m_score.staveHeight += 2; }
        void Undo() override { m_score.staveHeight -= 2; }

    private:
        MVScore& m_score;
    };
    view->pRadialMenu = new TestRadialMenu(*view, m_log, m_value);
    // Setting the preview runs it, so the stave height is two higher from here on.
    view->pRadialMenu->SetPreviewCommand(new StaveHeightCommand(*view->pScore));
    const float previewHeight = view->pScore->staveHeight;
    auto* op = new TestOperation(m_log);
    view->pOperation = op;
    m_log.clear();
    ASSERT_TRUE(view->Save(withMenu.c_str(), false, true));
    // The same bytes with and without the menu: the preview was undone before the writing. The
    // height check that follows shows that it was put back afterwards.
    EXPECT_EQ(ReadFile(plain), ReadFile(withMenu));
    EXPECT_FLOAT_EQ(view->pScore->staveHeight, previewHeight);
    // The resumable operation was cancelled in place and given no move,
    // since the preview came back.
    EXPECT_EQ(view->pOperation, op);
    EXPECT_EQ((std::vector<std::string>{"op cancel"}), m_log);

    // Without a menu the operation redraws its feedback after the save,
    // while the pointer is over the view.
    delete view->pRadialMenu;
    view->pRadialMenu = nullptr;
    // Set by hand in place of a real pointer entering the view.
    view->bPointerInside = true;
    m_log.clear();
    ASSERT_TRUE(view->Save(withMenu.c_str(), false, true));
    // The cancel before the save removes the feedback, and the move after it draws it again at the
    // pointer's place.
    EXPECT_EQ((std::vector<std::string>{"op cancel", "op move"}), m_log);
    // The pointer has left the view, so there is no place to draw feedback and the move is left
    // out.
    view->EvMouseOut();
    m_log.clear();
    ASSERT_TRUE(view->Save(withMenu.c_str(), false, true));
    EXPECT_EQ((std::vector<std::string>{"op cancel"}), m_log);
}

} // namespace

// --- Radial menu --------------------------------------------------------

namespace {

// A point at a distance and angle in radians from (200, 200), the centre of the test menu.
// Polar(80, π) lies at about (120, 200).
LPointTemplate<float> Polar(float distance, float angle)
{
    return {200 + distance * std::cos(angle), 200 + distance * std::sin(angle)};
}

} // namespace

using MVRadialMenuFramework = MVEditorViewFixture;

TEST_F(MVRadialMenuFramework, PointerTestsCoverTheArcTheHoleAndTheCentre)
{
    auto view = MakeView("");
    TestRadialMenu menu(*view, m_log, m_value);
    const LMatrix<float> t;
    // The same sweep and number of items as the root ring of the test menu, so that both work from
    // the same angles.
    const MVRadialLayout layout = MVRadialComputeLayout(90, -3.1415927f, 4);
    // Each item reaches half a step to either side, so the first and last extend the ring by that
    // much beyond the half circle. The cases lie just inside and just outside this edge.
    const float half = std::fabs(layout.step) / 2;
    const float top = 4.712389f, bottom = 4.712389f - 3.1415927f;
    struct Case {
        LPointTemplate<float> p;
        bool over, content;
    } cases[] = {
        {Polar(5, 0), true, false},                        // near the centre, even on the open side
        {Polar(80, 0), false, false},                      // open side of the half ring
        {Polar(80, 3.1415927f), true, true},               // on the ring, to the left
        {Polar(80, top + half - 0.02f), true, true},       // just within half a step past the first item
        {Polar(80, top + half + 0.05f), false, false},     // beyond it
        {Polar(80, bottom - half + 0.02f), true, true},    // past the last item, within half a step
        {Polar(80, bottom - half - 0.05f), false, false},
        {Polar(30, 3.1415927f), true, false},              // in the hole
        {Polar(120, 3.1415927f), false, false},            // beyond R + R/4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        // The hole is part of the menu but not of its content, so a pointer crossing it does not
        // count as having left the menu.
        EXPECT_EQ(menu.IsOverMenu(c.p, t), c.over);
        EXPECT_EQ(menu.IsOverMenuContent(c.p, t), c.content);
    }
    const MVRadialMenuPath hole = menu.GetPathAtPoint(Polar(5, 0), t);
    ASSERT_TRUE(hole.valid);
    // The path in the centre is valid but names no item, which sets it apart from a point outside
    // the menu.
    EXPECT_EQ(hole.GetFirst(), -1);
}

TEST_F(MVRadialMenuFramework, MovesPreviewLeavesAndAClickKeepsTheChange)
{
    auto view = MakeView("");
    // The view owns the menu from here on; the reference below serves only while the menu is open.
    view->ShowRadialMenu(new TestRadialMenu(*view, m_log, m_value));
    TestRadialMenu& menu = static_cast<TestRadialMenu&>(*view->pRadialMenu);
    const LMatrix<float> t;
    const MVRadialLayout layout = MVRadialComputeLayout(90, -3.1415927f, 4);
    auto item = [&](int k) { return MVRadialItemCenter({200, 200}, 90, layout, 4.712389f, k); };

    menu.EvMouseMove(item(0), t);
    EXPECT_EQ(m_value, 1);
    menu.EvMouseMove(item(1), t);
    // The old preview is undone and deleted before the new one runs, so the counter stands at 1
    // and not 2.
    EXPECT_EQ((std::vector<std::string>{"execute leaf1", "undo leaf1", "delete leaf1", "execute leaf2"}), m_log);
    EXPECT_EQ(m_value, 1);
    // A submenu and the hole preview nothing.
    menu.EvMouseMove(item(2), t);
    EXPECT_EQ(m_value, 0);
    EXPECT_EQ(view->pRadialMenu->pPreviewCommand, nullptr);
    menu.EvMouseMove(item(3), t);
    // Leaf 4 is already executed as a preview at this point, so the empty log after the click
    // shows that it was not run again.
    m_log.clear();
    menu.EvLButtonDown();
    // The click has closed the menu, and the reference to it must not be used any more.
    EXPECT_EQ(view->pRadialMenu, nullptr);
    EXPECT_EQ(m_value, 1);
    EXPECT_TRUE(m_log.empty()); // recorded, not executed again
    view->Undo();
    EXPECT_EQ(m_value, 0);
}

TEST_F(MVRadialMenuFramework, RestingEnlargesASubmenuAndLeavingItShrinksIt)
{
    auto view = MakeView("");
    view->ShowRadialMenu(new TestRadialMenu(*view, m_log, m_value));
    MVRadialMenuView& menu = *view->pRadialMenu;
    const LMatrix<float> t;
    const MVRadialLayout layout = MVRadialComputeLayout(90, -3.1415927f, 4);
    const LPointTemplate<float> sub = MVRadialItemCenter({200, 200}, 90, layout, 4.712389f, 2);
    // The radius of one item circle, from which the size of the enlarged submenu is derived.
    const float r = layout.itemRadius;

    menu.EvMouseMove(sub, t);
    EXPECT_FALSE(menu.highlightPath.enlarged); // moves never enlarge
    // Hovering is a separate event from moving, and it is what enlarges a submenu.
    menu.EvMouseHover(sub, t);
    EXPECT_TRUE(menu.highlightPath.enlarged);
    EXPECT_TRUE(menu.highlightPath.StartsWith(2));

    // Its small leaves are hit-testable within 1.5 r, and preview.
    const MVRadialLayout small = MVRadialComputeLayout(1.5f * r, -kMVRadialFullCircle, 2);
    // The small ring has the submenu's own centre and 1.5 times the item radius, and it uses a
    // full circle, unlike the ring around it. Index 1 is leaf 32.
    const LPointTemplate<float> leaf32 = MVRadialItemCenter(sub, 1.5f * r, small, kMVRadialItemStartAngle, 1);
    menu.EvMouseMove(leaf32, t);
    EXPECT_TRUE(menu.highlightPath.enlarged);
    // Two branches: item 2 of the root and item 1 within the submenu.
    EXPECT_EQ(menu.highlightPath.GetBranchCount(), 2u);
    EXPECT_EQ(menu.highlightPath.GetLast(), 1);
    EXPECT_EQ(m_value, 1);
    // Points within the enlarged circle count as content as long as the submenu stays enlarged.
    EXPECT_TRUE(menu.IsOverMenuContent(leaf32, t));

    // Off the enlarged circle into the hole: shrunk, the preview taken back.
    menu.EvMouseMove(Polar(30, 3.1415927f), t);
    EXPECT_FALSE(menu.highlightPath.enlarged);
    EXPECT_EQ(m_value, 0);
}

TEST_F(MVRadialMenuFramework, OptionDigitsExpandAndChooseEscapeGoesBackThenCloses)
{
    auto view = MakeView("");
    view->ShowRadialMenu(new TestRadialMenu(*view, m_log, m_value));
    MVRadialMenuView* menu = view->pRadialMenu;
    const LMatrix<float> t;

    EXPECT_FALSE(view->RadialMenuKeyDown(LKey(0x41))); // not a menu key
    // The low byte holds the digit's character and 0x80000 marks Option, so this is Option+9. The
    // key is taken although it has no item; true means used by the menu, not that something
    // happened.
    EXPECT_TRUE(view->RadialMenuKeyDown(LKey(0x80039))); // no item 9: nothing
    EXPECT_TRUE(menu->expandedPath.IsEmpty());
    EXPECT_TRUE(view->RadialMenuKeyDown(LKey(0x80033))); // the submenu
    EXPECT_EQ(menu->expandedPath.GetBranchCount(), 1u);
    // An expanded submenu spreads its items over the full circle, while the root ring uses its own
    // half.
    EXPECT_FLOAT_EQ(menu->sweepAngle, -kMVRadialFullCircle);
    EXPECT_EQ(menu->GetExpandedMenu()->GetItemCount(), 2);

    // Hover preview of leaf 31 in the expanded ring, then Option+2 chooses 32.
    const MVRadialLayout ring = MVRadialComputeLayout(90, -kMVRadialFullCircle, 2);
    menu->EvMouseMove(MVRadialItemCenter({200, 200}, 90, ring, 4.712389f, 0), t);
    EXPECT_EQ(m_value, 1);
    EXPECT_TRUE(view->RadialMenuKeyDown(LKey(0x80032)));
    EXPECT_EQ(m_value, 1); // the preview settled, leaf 32 done
    // A choice by key leaves the menu open, whereas a click on a leaf closes it.
    EXPECT_EQ(view->pRadialMenu, menu);
    EXPECT_TRUE(menu->expandedPath.IsEmpty()); // rebuilt at the root
    EXPECT_FLOAT_EQ(menu->sweepAngle, menu->initialSweep);

    EXPECT_TRUE(view->RadialMenuKeyDown(LKey(0x80033)));
    // Escape goes up one level while a submenu is expanded; the second press, at the root, closes
    // the menu.
    EXPECT_TRUE(view->RadialMenuKeyDown(LKey(0x35000000)));
    EXPECT_TRUE(menu->expandedPath.valid);
    EXPECT_TRUE(menu->expandedPath.IsEmpty());
    EXPECT_FLOAT_EQ(menu->sweepAngle, -3.1415927f);
    menu->EvMouseMove(MVRadialItemCenter({200, 200}, 90, MVRadialComputeLayout(90, -3.1415927f, 4), 4.712389f, 0), t);
    // Leaf 32 is kept from the choice by key and leaf 1 is added as a preview.
    EXPECT_EQ(m_value, 2);
    EXPECT_TRUE(view->RadialMenuKeyDown(LKey(0x35000000)));
    EXPECT_EQ(view->pRadialMenu, nullptr);
    EXPECT_EQ(m_value, 1); // the preview undone, the chosen leaf kept
    view->Undo();
    EXPECT_EQ(m_value, 0);
}

TEST_F(MVRadialMenuFramework, OpeningReplacesAMenuAndHonoursTheSetting)
{
    auto view = MakeView("");
    view->ShowRadialMenu(new TestRadialMenu(*view, m_log, m_value));
    view->pRadialMenu->SetPreviewCommand(new CountingCommand(m_log, "preview", m_value));
    EXPECT_EQ(m_value, 1);
    // Drops the repaints of the first opening, so that the check after the exchange sees only its
    // own.
    view->repaints.clear();
    view->ShowRadialMenu(new TestRadialMenu(*view, m_log, m_value));
    // Replacing the menu ends the old one as closing does, and its preview is undone.
    EXPECT_EQ(m_value, 0);
    EXPECT_NE(view->pRadialMenu, nullptr);
    EXPECT_FALSE(view->repaints.empty());
    // Modifier-only keys close it.
    EXPECT_FALSE(view->RadialMenuKeyDown(LKey(0x110000)));
    EXPECT_EQ(view->pRadialMenu, nullptr);

    EXPECT_TRUE(view->CanOpenRadialMenu());
    Setting("ShowRadialMenu", "0");
    // The same view gives another answer now, so this setting is read each time and not kept from
    // construction.
    EXPECT_FALSE(view->CanOpenRadialMenu());
}
