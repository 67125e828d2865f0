// The text, title, part name, lyric and lyric style windows run from the
// editor's own commands on the program's presenter: OK with an edit is one
// undo step, and undo gives the score back as it was.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/dialogs/MVLyricDialogs.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/dialogs/MVTextEditDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorActionCommands.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVNoteMarkDump.h"

namespace {

using mvtest::ActOnNextModal;
using T = MVTextDialog;

// Each test follows one pattern: it takes a dump and the undo count, registers a script for the
// next modal window of a given class, runs the editor command that opens that window, then checks
// the score and the undo stack. The script must be registered first, because the command has come
// back with the window closed by the time the checks run.
class MVTextDialogsCommand : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVTextDialogsCommand() : EditorFixture("MVTextDialogsCommandTest.") {}
    void SetUp() override
    {
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {{PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 875), 1}};
        m_backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 1, &m_clock));
        // The installation is handed the bare pointer, so m_backend has to keep its reference for
        // as long as the installation stands. TearDown therefore resets the installation before
        // the backend.
        m_backendInstall = std::make_unique<PBackendInstallation>(m_backend.Get());
        EditorFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for
        // here before view is used.
        if (HasFatalFailure())
            return;
        view->pPresenter = &presenter;
        UseScore(NotesInBarsZeroAndTwoScore());
    }
    void TearDown() override
    {
        // The presenter belongs to this fixture and the view holds only its address, so the link
        // is cut before the base takes its own state down.
        view->pPresenter = nullptr;
        EditorFixture::TearDown();
        m_backendInstall.reset();
        m_backend.Reset();
        PApplication::Get().Reset();
    }
    std::string Dump()
    {
        // A new id table for each dump, so that nothing left from an earlier one can enter the
        // texts that are compared.
        mvtest::ObjectIds ids;
        return mvtest::DumpScoreWithMarks(*view->pScore, ids);
    }
    MVScore& S() { return *view->pScore; }
    std::string Newest() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        // With every step undone there is no current command, and the name comes back empty. Tests
        // compare with "" to say that no step stands.
        return c ? c->GetName() : "";
    }
    // One new undo step with the name, and undo brings back the dump.
    void ExpectOneStepUndone(const std::string& before, uint32_t count, const char* name)
    {
        // The count must have been read before the command ran. Undone steps still count until a
        // new command replaces them.
        EXPECT_EQ(view->commandStack.count, count + 1);
        EXPECT_EQ(Newest(), name);
        // Without this check a command that changed nothing would pass the undo comparison below.
        EXPECT_NE(Dump(), before);
        view->Undo();
        EXPECT_EQ(Dump(), before);
    }
    // The pointer onto the node, a click, then the second press of a
    // double click and its release.
    void DoubleClickOn(MVNodeLink& link)
    {
        // A failure here ends only this helper. The calling test goes on and then also fails on
        // its acted flag, as no window was opened.
        ASSERT_NE(link.Find(view->pRootNode), nullptr);
        const LPointTemplate<float> p = Centre(&link);
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        view->EvMouseMove(x, y);
        view->EvLButtonDown(x, y);
        view->EvLButtonUp(x, y);
        view->EvDoubleClick(x, y);
        view->EvLButtonUp(x, y);
    }
    static std::string Field(LMacWindow& d)
    {
        char text[260] = {};
        d.GetText(T::kTextId, text, sizeof text);
        return text;
    }
    static void Type(LMacWindow& d, int id, int command, const char* text)
    {
        // Setting the field comes first, since the command is what makes the window take the text
        // over: in the title test the score reads "Draft" straight after it, before any OK.
        d.SetText(id, text);
        d.Command(command, 0);
    }

    // Declared ahead of the installation, so that member destruction, which runs in reverse, also
    // drops the installation first.
    PRef<PBackend> m_backend;
    std::unique_ptr<PBackendInstallation> m_backendInstall;
    MVScoreDialogsPresenter presenter;
};

TEST_F(MVTextDialogsCommand, TitleAndScoreTexts)
{
    const std::string before = Dump();
    const uint32_t count = view->commandStack.count;
    bool acted = false;
    ActOnNextModal<MVTitleTextDlg>([](MVTitleTextDlg& d) {
        Type(d, T::kTextId, T::kCmText, "Sonata");
        d.Command(kCmOk, 0);
    }, &acted);
    view->CmTitleEdit();
    EXPECT_TRUE(acted);
    EXPECT_STREQ(S().title.text.GetString(), "Sonata");
    ExpectOneStepUndone(before, count, "Set Title");

    // Cancel after a preview: no command and the title as it was.
    ActOnNextModal<MVTitleTextDlg>([&](MVTitleTextDlg& d) {
        // The script sends neither OK nor Cancel. The test relies on a window left this way ending
        // as cancelled, with the previewed title taken back.
        Type(d, T::kTextId, T::kCmText, "Draft");
        EXPECT_STREQ(S().title.text.GetString(), "Draft");
    });
    view->CmTitleEdit();
    // Undone, so nothing stands before the redo position.
    EXPECT_EQ(Newest(), "");
    EXPECT_EQ(Dump(), before);
}

TEST_F(MVTextDialogsCommand, CellTextAndItsBaseline)
{
    MVCellText* text = new MVCellText;
    text->text = "Allegro";
    MVCell* cell = S().GetCell(0, 0);
    // Linked by hand, cell pointer and list entry both. That is enough here because the text is
    // passed straight to CmTextEdit and no scene node has to be found for it.
    text->cell = cell;
    text->binding.y = -2.0f;
    cell->cellTexts.AddTail(text);
    S().CommitChange();
    view->UpdateScene();
    const std::string before = Dump();
    const uint32_t count = view->commandStack.count;

    // OK with nothing changed makes no command.
    ActOnNextModal<MVCellTextDlg>([](MVCellTextDlg& d) { d.Command(kCmOk, 0); });
    view->CmTextEdit(text);
    EXPECT_EQ(view->commandStack.count, count);

    ActOnNextModal<MVCellTextDlg>([&](MVCellTextDlg& d) {
        d.SetText(T::kSizeId + 1, "20");
        d.Command(T::kCmSize, 0);
        d.Command(kCmOk, 0);
    });
    view->CmTextEdit(text);
    // Points become millimetres: 20 / 72 of an inch times 25.4 is about 7.056. The comparison is
    // exact, so the dialog's conversion must round to the same float.
    EXPECT_EQ(text->font.size, static_cast<float>(20.0 / 72 * 25.4));
    ExpectOneStepUndone(before, count, "Change Text on Baseline");
}

TEST_F(MVTextDialogsCommand, ADoubleClickOnACellTextOpensItsDialog)
{
    MVCellText* text = new MVCellText;
    text->text = "Allegro";
    text->binding.y = -2.0f;
    // Attached through the score, so that the scene gives it a node.
    S().AttachCellText(text, S().GetCell(0, 0));
    S().CommitChange();
    view->UpdateScene();
    const std::string before = Dump();
    const uint32_t count = view->commandStack.count;

    std::string shown;
    bool acted = false;
    ActOnNextModal<MVCellTextDlg>([&](MVCellTextDlg& d) {
        // Read before typing, as the window and its field are gone once the command returns.
        shown = Field(d);
        Type(d, T::kTextId, T::kCmText, "Presto");
        d.Command(kCmOk, 0);
    }, &acted);
    DoubleClickOn(text->link);
    EXPECT_TRUE(acted);
    EXPECT_EQ(shown, "Allegro");
    EXPECT_STREQ(text->text.GetString(), "Presto");
    ExpectOneStepUndone(before, count, "Set Text");
}

TEST_F(MVTextDialogsCommand, ADoubleClickOnATitleAreaTextOpensItsDialog)
{
    // Texts under the title take room only once they have content.
    const LFontAttributes font = S().title.font;
    view->DoCommand(MVSetScoreTextExecution(S(), MVTextTypeComposer, "J. Doe", font, LGuiColor{}));
    view->DoCommand(MVSetScoreTextExecution(S(), MVTextTypeCopyright, "Public domain", font, LGuiColor{}));
    const struct {
        MVText* text;
        const char* shown;
        const char* typed;
        const char* step;
    } cases[] = {
        {&S().title, "Untitled Score", "Sonata", "Set Title"},
        {&S().composerText, "J. Doe", "A. Roe", "Set score text"},
        {&S().copyrightText, "Public domain", "Free", "Set score text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string before = Dump();
        // The undone step of the case before stays for redo until this one.
        const int32_t done = view->commandStack.currentIndex;
        std::string shown;
        bool acted = false;
        ActOnNextModal<MVTitleTextDlg>([&](MVTitleTextDlg& d) {
            shown = Field(d);
            Type(d, T::kTextId, T::kCmText, c.typed);
            d.Command(kCmOk, 0);
        }, &acted);
        DoubleClickOn(c.text->link);
        EXPECT_TRUE(acted);
        EXPECT_EQ(shown, c.shown);
        EXPECT_STREQ(c.text->text.GetString(), c.typed);
        // The index is compared, not the count. If the stack holds two steps after the setup, the
        // first case makes it three and undoes one; the second case's step replaces the undone
        // one, so the count stays at three while the index still moves up by one.
        EXPECT_EQ(view->commandStack.currentIndex, done + 1);
        EXPECT_EQ(Newest(), c.step);
        view->Undo();
        EXPECT_EQ(Dump(), before);
    }
}

TEST_F(MVTextDialogsCommand, PartName)
{
    // The label measured, as a name typed in the program is.
    S().parts.GetHead()->labelWidthChanged = true;
    S().bLayoutDirty = S().bLayoutWhole = true;
    S().CommitChange();
    view->UpdateScene();
    const std::string before = Dump();
    const uint32_t count = view->commandStack.count;
    const MVSystem* system = S().bars[0]->system;
    ASSERT_NE(system, nullptr);
    // The middle of the drawn label.
    const LBoundingBox2T<float> label = system->GetPartNameBBox(*S().parts.GetHead());
    // An empty box would have no middle to aim at, and the point worked out below would mean
    // nothing.
    ASSERT_LT(label.left, label.right);
    // The stave offset is in stave heights, so it is scaled before it is added. With a system top
    // of 30, offset 0 and a label box from 2 to 6, y is 34, still without the page's position.
    const float y = system->top + system->ComputeStaveOffset(0) * S().staveHeight + (label.top + label.bottom) / 2;
    const float x = system->ComputeLeft() + (label.left + label.right) / 2;
    const LPointTemplate<float> page =
        system->page ? S().ComputePagePosition(system->page->index) : LPointTemplate<float>{0, 0};
    bool acted = false;
    ActOnNextModal<MVLongTextEditDialog>([](MVLongTextEditDialog& d) {
        char label[260];
        d.GetStaticText(MVLongTextEditDialog::kLabelId, label);
        EXPECT_STREQ(label, "Part Name:");
        // No command follows the text here, unlike in the other text windows: OK alone has to pick
        // it up.
        d.SetText(MVLongTextEditDialog::kTextId, "Organ");
        d.Command(kCmOk, 0);
    }, &acted);
    view->EditPartNameAt(LPointTemplate<float>{x + page.x, y + page.y});
    EXPECT_TRUE(acted);
    EXPECT_STREQ(S().parts.GetHead()->name.GetString(), "Organ");
    ExpectOneStepUndone(before, count, "Set Part Name");
}

TEST_F(MVTextDialogsCommand, LyricTextAndLyricStyle)
{
    MVNote* note = S().GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_NE(note, nullptr);
    MVLyric* lyric = S().CreateLyric(1);
    S().SetLyricString(*lyric, "la");
    MVCellBinding b;
    b.note = note;
    // The number 1 is the one given to CreateLyric above; the two must change together.
    b.y = S().GetDefaultLyricYPos(*note, 1);
    S().SetLyricBinding(*lyric, b);
    S().AttachLyric(lyric, nullptr);
    S().CommitChange();
    view->UpdateScene();
    const std::string before = Dump();
    const uint32_t count = view->commandStack.count;

    ActOnNextModal<MVLyricTextDlg>([](MVLyricTextDlg& d) {
        EXPECT_EQ(std::string(d.GetCocoaWindow()->GetTitle()), "Edit Lyrics");
        EXPECT_FALSE(d.HasMusicSymbols());
        Type(d, T::kTextId, T::kCmText, "lo");
        d.Command(kCmOk, 0);
    });
    view->CmLyricTextEdit(lyric);
    EXPECT_STREQ(lyric->text.GetString(), "lo");
    ExpectOneStepUndone(before, count, "Set lyric");

    // The style: OK without a change makes nothing, a bold default one
    // step.
    ActOnNextModal<MVLyricStyleDlg>([](MVLyricStyleDlg& d) { d.Command(kCmOk, 0); });
    view->CmLyricsStyle();
    // The undone lyric step is still counted, so the count could not show that OK added nothing;
    // the empty name can.
    EXPECT_EQ(Newest(), "");
    ActOnNextModal<MVLyricStyleDlg>([](MVLyricStyleDlg& d) {
        MVTextStylePanel& p = d.GetPanel();
        // Flipped instead of set, so that it is a real change whichever way the style starts.
        p.SetCheck(MVTextStylePanel::kBoldId, !p.GetCheck(MVTextStylePanel::kBoldId));
        p.Command(MVTextStylePanel::kBoldId, 0);
        d.Command(kCmOk, 0);
    });
    view->CmLyricsStyle();
    // The earlier count still fits: the lyric step was undone, and this step takes its place on
    // the stack, which again gives count + 1.
    ExpectOneStepUndone(before, count, "Set Lyrics style");
}

} // namespace
