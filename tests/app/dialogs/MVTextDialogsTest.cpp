// The text style panel, the text dialog and the cell, title and long text
// dialogs, scripted inside their modal runs on the null backend.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/dialogs/MVSmallDialogs.h"
#include "app/dialogs/MVTextDialog.h"
#include "app/dialogs/MVTextEditDialogs.h"
#include "app/dialogs/MVTextStylePanel.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVNoteMarkDump.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

using mvtest::ActOnNextModal;
using P = MVTextStylePanel;
using T = MVTextDialog;

// Counts the panel's two reports separately, so a test can tell a step that reports nothing from
// one that reports once or twice, and a font report from a colour report.
class CountingNotify : public MVTextStylePanelNotify {
public:
    void EvFontChanged() override { ++fonts; }
    void EvColorChanged() override { ++colours; }
    int fonts = 0;
    int colours = 0;
};

// A dialog that holds nothing but the panel.
class PanelHost : public LDialog {
public:
    explicit PanelHost(bool clamp) : panel(clamp) {}
    void InitDialog() override
    {
        panel.Embed(*this);
        // The panel gets the address of a member of this host, so the counter is there for as long
        // as the dialog runs.
        panel.SetNotify(&notify);
        SizeDialogPixels(520, 200);
    }
    // InitDialog embedded the panel by hand, so the host also takes it down by hand when the
    // dialog goes.
    void DestroyDialog() override { panel.Destroy(); }
    MVTextStylePanel panel;
    CountingNotify notify;
};

// The base dialog with its hooks counted.
class CountingTextDialog : public MVTextDialog {
public:
    using MVTextDialog::MVTextDialog;
    int changes = 0;
    int cleanups = 0;

protected:
    // The base is not called, so a due change is only counted and no preview is made.
    void EvChange() override { ++changes; }
    void Cleanup(int) override { ++cleanups; }
};

// Twelve points in millimetres: 12 / 72 of an inch times 25.4 gives about 4.233, which the dialogs
// show as 12 again.
const LFontAttributes kSans("DejaVu Sans", 12.0 / 72 * 25.4, LFontAttributes::kUnitContext, 0, 1.0f);
// A colour channel has 16 bits, so full red is 0xFFFF and not 0xFF.
const LGuiColor kRed{0xFFFF, 0, 0};

std::string Field(const LMacWindow& w, int id)
{
    char text[1024];
    const char* got = w.GetText(id, text, sizeof text);
    return got ? got : "<none>";
}

// Gives each test a window environment, scratch folders and a main dialog. The editor view stays
// empty until MakeScoreWithText builds it, so the panel and plain text dialog tests run without a
// score.
class MVTextDialogs : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // A fatal failure here leaves SetUp before the folders are redirected.
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
    }
    void TearDown() override
    {
        // The main dialog holds a plain pointer to the view, so it is cleared before the view is
        // deleted. The view in turn goes before the base fixture is torn down, and the folders are
        // restored last.
        main.pFocusedView = nullptr;
        view.reset();
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    // Moves the test clock in one jump and then turns the run loop, so delayed reports come due
    // without real waiting. The loop turns several times without blocking, so work queued by one
    // turn can still run within the same call.
    void Advance(int milliseconds)
    {
        const PClockTime now = m_clock.GetMonotonicTime();
        m_clock.SetMonotonicTime(now.seconds, now.microseconds + int64_t(milliseconds) * 1000);
        for (int i = 0; i < 5; ++i)
            Loop()->RunOnce(0);
    }
    // Sends a press and a release to the middle of a view, as a mouse would. For a view 100 by 20
    // that is the point (50, 10), converted to window coordinates by the null target. A null view
    // fails the test but returns only from this helper, not from the test.
    static void Click(LMacWindow& window, PView* view)
    {
        ASSERT_NE(view, nullptr);
        const PRect b = view->GetBounds();
        const PPoint p = view->ConvertPointToView(PPointMake(b.size.width / 2, b.size.height / 2), nullptr);
        PRef<PEvent> down = PRef<PEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, window.GetCocoaWindow(), p));
        window.GetCocoaWindow()->SendMouseEvent(down.Get());
        PRef<PEvent> up = PRef<PEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseUp, window.GetCocoaWindow(), p));
        window.GetCocoaWindow()->SendMouseEvent(up.Get());
    }
    // Stands for one keystroke in a size box. The box's edit field has the id after the box's own,
    // and the command that follows tells the dialog of the edit, which starts its delay anew.
    void TypeSize(LMacWindow& w, int id, int command, const char* text)
    {
        w.SetText(id + 1, text);
        w.Command(command, 0);
    }
    // An editor over one stave with a text above bar 1.
    MVCellText* MakeScoreWithText()
    {
        // Without the glyphs there is no score to show, so the callers assert that the result is
        // not null before using it.
        if (!mvtest::LoadGlyphs())
            return nullptr;
        view = std::make_unique<MVEditorView>(main, "");
        main.pFocusedView = view.get();
        // The view holds its score by plain pointer: the old one is deleted first, and release()
        // hands over the built one so that the builder's pointer does not delete it too.
        delete view->pScore;
        view->pScore = mvtest::ScoreBuilder().Part("Flute", {mvtest::Standard()}).Bars(2).Build().release();
        MVCellText* text = new MVCellText;
        text->text = "Allegro";
        MVCell* cell = view->pScore->GetCell(0, 0);
        text->cell = cell;
        // Offsets are in stave heights and negative is upwards, so this puts the text two stave
        // heights above its reference.
        text->binding.y = -2.0f;
        cell->cellTexts.AddTail(text);
        // The scene is brought up to date after the text is in the cell, so that a test can find
        // the text's node in it.
        view->pScore->CommitChange();
        view->UpdateScene();
        return text;
    }
    // The id table is new for each dump, so two dumps of an equal score do not differ through ids
    // given out earlier.
    std::string Dump()
    {
        mvtest::ObjectIds ids;
        return mvtest::DumpScoreWithMarks(*view->pScore, ids);
    }

    testsupport::ScratchHome m_scratch{"MVTextDialogsTest."};
    MainDialog main;
    // Declared after the main dialog it was built on, so it is also destroyed before it.
    std::unique_ptr<MVEditorView> view;
    MVScoreDialogsPresenter presenter;
};

// ---- Panel

TEST_F(MVTextDialogs, PanelReportsATypedSizeOnce300MsAfterTheLastKeyAndNeverOutOfRange)
{
    PanelHost host(false);
    bool acted = false;
    ActOnNextModal<PanelHost>(
        [&](PanelHost& h) {
            P& p = h.panel;
            p.UpdateFontControls(kSans);
            // The first key falls at 0 ms and the second at 200 ms, so the report is due at 500
            // ms. The checks fall at 499 ms, with no report yet, and at 501 ms, with one. A delay
            // still running from the first key would have reported at 300 ms.
            TypeSize(p, P::kSizeId, P::kCmSize, "1");
            Advance(200);
            TypeSize(p, P::kSizeId, P::kCmSize, "14");
            Advance(299);
            EXPECT_EQ(h.notify.fonts, 0);
            Advance(2);
            EXPECT_EQ(h.notify.fonts, 1);
            // A long further wait shows that the delay ends with its one report and does not
            // repeat.
            Advance(1000);
            EXPECT_EQ(h.notify.fonts, 1);

            TypeSize(p, P::kSizeId, P::kCmSize, "500");
            Advance(400);
            EXPECT_EQ(h.notify.fonts, 1);
            EXPECT_STREQ(p.GetLastTip(), "Please input value between 2 and 200");
            // Without the clamp flag the field keeps what was typed.
            EXPECT_EQ(Field(p, P::kSizeId + 1), "500");
        },
        &acted);
    // This call blocks until the dialog closes, and the script above runs inside it. Without the
    // check of acted, a script that never found its dialog would pass with nothing tested.
    host.OpenBlankNonResizable(nullptr, 200, 200);
    EXPECT_TRUE(acted);
}

TEST_F(MVTextDialogs, PanelSetFromCodeNeverReportsAndDropsAPendingSize)
{
    PanelHost host(false);
    ActOnNextModal<PanelHost>([&](PanelHost& h) {
        P& p = h.panel;
        // A typed size is waiting when the controls are set from code. The 500 ms that follow are
        // longer than the panel's 300 ms delay, so a size that was not dropped would be counted.
        TypeSize(p, P::kSizeId, P::kCmSize, "14");
        p.UpdateFontControls(kSans);
        Advance(500);
        TypeSize(p, P::kSizeId, P::kCmSize, "16");
        // Setting the colour must drop a waiting size just as setting the font does, so the 16 is
        // never reported.
        p.SetColor(kRed);
        Advance(500);
        EXPECT_EQ(h.notify.fonts, 0);
        EXPECT_EQ(h.notify.colours, 0);
        // The reference colour picked again is no change; another is.
        p.PickColor(kRed);
        EXPECT_EQ(h.notify.colours, 0);
        p.PickColor(LGuiColor{0, 0, 0xFFFF});
        EXPECT_EQ(h.notify.colours, 1);
        // A toggle and a family are reported at once.
        p.SetCheck(P::kBoldId, true);
        p.Command(P::kBoldId, 0);
        p.Command(P::kCmFont, 0);
        // One report comes from the bold toggle and one from the family, with no clock movement
        // between them.
        EXPECT_EQ(h.notify.fonts, 2);
    });
    host.OpenBlankNonResizable(nullptr, 200, 200);
}

TEST_F(MVTextDialogs, PanelShowsPointsAndStoresMillimetresInUnitFour)
{
    PanelHost host(true);
    ActOnNextModal<PanelHost>([&](PanelHost& h) {
        P& p = h.panel;
        LFontAttributes shown(kSans);
        shown.style = LFontAttributes::kBold | LFontAttributes::kUnderline;
        p.UpdateFontControls(shown);
        EXPECT_EQ(Field(p, P::kSizeId + 1), "12");
        EXPECT_EQ(h.notify.fonts, 0);
        // The size, unit and style start with values that must be overwritten, while the factor
        // 2.5 has no control in the panel and must come through unchanged.
        LFontAttributes out("", 1.0f, 0, 0, 2.5f);
        p.UpdateFont(out);
        EXPECT_STREQ(out.szFamily, "DejaVu Sans");
        // An exact comparison works because both sides round the same double expression to float
        // once.
        EXPECT_EQ(out.size, static_cast<float>(12.0 / 72 * 25.4));
        EXPECT_EQ(out.sizeUnit, LFontAttributes::kUnitContext);
        EXPECT_EQ(out.style, LFontAttributes::kBold | LFontAttributes::kUnderline);
        EXPECT_EQ(out.secondFactor, 2.5f);

        // A family that is not installed leaves the list without a choice
        // and the request's family as it was.
        LFontAttributes missing(kSans);
        missing.SetFamily("No Such Family");
        p.UpdateFontControls(missing);
        EXPECT_EQ(p.PDLGetCurSel(P::kFontId), -1);
        LFontAttributes kept("Kept", 1.0f, 0);
        p.UpdateFont(kept);
        EXPECT_STREQ(kept.szFamily, "Kept");

        // With the clamp flag a failed check writes the nearest bound.
        p.SetText(P::kSizeId + 1, "500");
        // The answer is about the value as typed, so it is false even though the field holds a
        // valid 200 afterwards.
        EXPECT_FALSE(p.CheckFontSize());
        EXPECT_EQ(Field(p, P::kSizeId + 1), "200");
        p.SetText(P::kSizeId + 1, "1");
        EXPECT_FALSE(p.CheckFontSize());
        EXPECT_EQ(Field(p, P::kSizeId + 1), "2");
        EXPECT_GT(p.GetSecondColumnX(), 0);
        EXPECT_GT(p.GetSecondColumnWidth(), 0);
    });
    host.OpenBlankNonResizable(nullptr, 200, 200);
}

// ---- Text dialog

TEST_F(MVTextDialogs, TextIsShownAsGivenTrimmedWhileTypingAndReturnedAsTyped)
{
    // The two null arguments leave the dialog without a score and node, and the last one turns on
    // the music symbol buttons.
    CountingTextDialog dialog("  Andante\t ", kSans, nullptr, nullptr, true);
    ActOnNextModal<CountingTextDialog>([&](CountingTextDialog& d) {
        EXPECT_EQ(std::string(d.GetCocoaWindow()->GetTitle()), "Edit Text");
        EXPECT_EQ(Field(d, T::kTextId), "  Andante\t ");
        EXPECT_STREQ(d.GetText().GetString(), "Andante");
        d.SetText(T::kTextId, " \x01 dolce é ");
        d.Command(T::kCmText, 0);
        EXPECT_STREQ(d.GetText().GetString(), "dolce é");
        // No score and node: nothing to preview.
        EXPECT_EQ(d.changes, 0);
        d.Command(kCmOk, 0);
    });
    ASSERT_TRUE(dialog.Open(nullptr));
    // After OK the text comes back untrimmed, with its outer spaces and the control character that
    // GetText left out while the dialog was open.
    EXPECT_STREQ(dialog.GetText().GetString(), " \x01 dolce é ");
    EXPECT_EQ(dialog.cleanups, 1);
}

TEST_F(MVTextDialogs, ATypedSizeChangesOnce500MsAfterTheLastKeyAndBlocksOkOutOfRange)
{
    CountingTextDialog dialog("x", kSans, nullptr, nullptr, false);
    bool okRefused = false;
    ActOnNextModal<CountingTextDialog>([&](CountingTextDialog& d) {
        // The keys fall at 0 and 300 ms, so the change is due at 800 ms: none at 799 ms, one at
        // 801 ms.
        TypeSize(d, T::kSizeId, T::kCmSize, "2");
        Advance(300);
        TypeSize(d, T::kSizeId, T::kCmSize, "24");
        Advance(499);
        EXPECT_EQ(d.changes, 0);
        Advance(2);
        EXPECT_EQ(d.changes, 1);
        EXPECT_EQ(d.GetFont().size, static_cast<float>(24.0 / 72 * 25.4));
        TypeSize(d, T::kSizeId, T::kCmSize, "0");
        Advance(600);
        EXPECT_EQ(d.changes, 1);
        // The font request keeps the last valid size.
        EXPECT_EQ(d.GetFont().size, static_cast<float>(24.0 / 72 * 25.4));
        d.Command(kCmOk, 0);
        // This has to be read inside the script, because the helper cancels a dialog that is still
        // open once the script returns. That cancel is also why Open gives false below.
        okRefused = d.IsWindowValid() && !d.IsClosing();
        EXPECT_STREQ(d.GetLastTip(), "Please input value between 2 and 200");
    });
    EXPECT_FALSE(dialog.Open(nullptr));
    EXPECT_TRUE(okRefused);
}

TEST_F(MVTextDialogs, MusicSymbolsGoInBetweenWholeCharactersAndTheCaretCountsCharacters)
{
    CountingTextDialog dialog("€x", kSans, nullptr, nullptr, true);
    ActOnNextModal<CountingTextDialog>([&](CountingTextDialog& d) {
        // The caret after the euro sign: one character, three bytes.
        Click(d, d.GetControlHandle(T::kTextId));
        auto* editor = dynamic_cast<LCocoaTextInputFieldEditor*>(d.GetInputTextView(T::kTextId));
        ASSERT_NE(editor, nullptr);
        // The range counts characters. Taken as a byte offset, 1 would fall inside the euro sign
        // and the insertion would split it.
        editor->SetSelectedRange(1, 0);
        d.Command(T::kSharpId, 0);
        EXPECT_EQ(Field(d, T::kTextId), "€♯x");
        EXPECT_STREQ(d.GetText().GetString(), "€♯x");
        // The caret waits for the focus: after the text, in characters.
        EXPECT_EQ(d.GetPendingCaret(), 3);
        // The focus command moves the waiting caret into the editor and then clears it to -1,
        // which means that none is waiting.
        d.Command(T::kCmTextFocus, 0);
        EXPECT_EQ(d.GetPendingCaret(), -1);
        EXPECT_EQ(editor->GetSelectionLocation(), 3u);
        // The shortcuts name the same buttons.
        EXPECT_TRUE(d.EvKeyDown(LKey('F' | kLKeyCommand | kLKeyShift)));
        EXPECT_EQ(Field(d, T::kTextId).find("♭") != std::string::npos, true);
        char tip[260] = {};
        if (PView* v = d.GetControlHandle(T::kSharpId))
            snprintf(tip, sizeof tip, "%s", v->GetToolTip() ? v->GetToolTip() : "");
        // The tip names the command modifier of the shortcut as Ctrl.
        EXPECT_STREQ(tip, "Insert music symbol Sharp (Ctrl+Shift+S)");
    });
    dialog.Open(nullptr);

    CountingTextDialog plain("ab", kSans, nullptr, nullptr, false);
    ActOnNextModal<CountingTextDialog>([&](CountingTextDialog& d) {
        // Without the symbol buttons the shortcut is not taken: the key is reported as unhandled
        // and the text stays.
        EXPECT_FALSE(d.EvKeyDown(LKey('S' | kLKeyCommand | kLKeyShift)));
        EXPECT_EQ(Field(d, T::kTextId), "ab");
        EXPECT_EQ(d.GetControlHandle(T::kSharpId), nullptr);
    });
    plain.Open(nullptr);
}

// ---- Cell text

TEST_F(MVTextDialogs, CancellingTheCellTextAfterPreviewsLeavesTheScoreAsBefore)
{
    MVCellText* text = MakeScoreWithText();
    ASSERT_NE(text, nullptr);
    const std::string before = Dump();
    const LFontAttributes entry = text->font;
    MVCellTextDialog record;
    // The preview writes to the source text through the record's score even without a scene node.
    record.node = nullptr;
    record.score = view->pScore;
    record.source = text;
    record.text = "Allegro";
    bool acted = false;
    ActOnNextModal<MVCellTextDlg>(
        [&](MVCellTextDlg& d) {
            // Selecting in the list from code is followed by the command a user's choice would
            // send, and it is the command that starts the preview.
            d.PDLSetCurSel(T::kFontId, d.PDLFindString(T::kFontId, "Liberation Serif"));
            d.Command(T::kCmFont, 0);
            EXPECT_STREQ(text->font.szFamily, "Liberation Serif");
            d.PickColor(kRed);
            EXPECT_EQ(text->colour.red, 0xFFFF);
            TypeSize(d, T::kSizeId, T::kCmSize, "12");
            Advance(600);
            // 12 pt is 12 / 72 x 25.4 mm, and shown as 12.
            EXPECT_EQ(text->font.size, static_cast<float>(12.0 / 72 * 25.4));
            EXPECT_EQ(Field(d, T::kSizeId + 1), "12");
            // The text is changed as well as the font, colour and size, so the cancel has to put
            // back all four.
            d.SetText(T::kTextId, "Presto");
            d.Command(T::kCmText, 0);
            EXPECT_TRUE(d.HasPreviewed());
        },
        &acted);
    EXPECT_FALSE(record.Open(&presenter));
    EXPECT_TRUE(acted);
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(MVSameFont(text->font, entry));
    EXPECT_FLOAT_EQ(text->binding.y, -2.0f);
}

TEST_F(MVTextDialogs, TheEntryFontChosenAgainGivesTheEntryOffset)
{
    MVCellText* text = MakeScoreWithText();
    ASSERT_NE(text, nullptr);
    // The entry font is made equal to kSans so that the choices at the end of the script can lead
    // back to exactly that font.
    text->font = kSans;
    MVCellTextDlg dialog(view->pRootNode, view->pScore, text);
    dialog.SetView(view.get());
    auto nodeY = [&] {
        MVNodeLink::Item* item = text->link.Find(view->pRootNode);
        // A missing node gives the same -1000 before and after, so the EXPECT_NE in the script
        // fails instead of passing by accident.
        return item && item->GetNode() ? item->GetNode()->GetPositionY() : -1000.0f;
    };
    const float startY = nodeY();
    ActOnNextModal<MVCellTextDlg>([&](MVCellTextDlg& d) {
        auto choose = [&](const char* family) {
            d.PDLSetCurSel(T::kFontId, d.PDLFindString(T::kFontId, family));
            d.Command(T::kCmFont, 0);
        };
        choose("DejaVu Serif");
        TypeSize(d, T::kSizeId, T::kCmSize, "30");
        Advance(600);
        const LFontAttributes big = text->font;
        // The text moves up by the growth in ascent, measured in stave heights. If the ascent grew
        // by 4 on a stave height of 8, the offset would go from -2 to -2.5.
        EXPECT_NEAR(text->binding.y, -2.0f - (big.GetAscent() - kSans.GetAscent()) / view->pScore->staveHeight,
                    1e-5f);
        EXPECT_LT(text->binding.y, -2.0f);
        // The scene shows the preview.
        EXPECT_NE(nodeY(), startY);
        TypeSize(d, T::kSizeId, T::kCmSize, "12");
        Advance(600);
        choose("DejaVu Sans");
        EXPECT_TRUE(MVSameFont(text->font, kSans));
        // Compared exactly, unlike the offset above: with the entry font back, the offset must be
        // the entry value itself, with no rounding left over from the steps between.
        EXPECT_EQ(text->binding.y, -2.0f);
    });
    EXPECT_FALSE(dialog.Open(nullptr));
    EXPECT_EQ(text->binding.y, -2.0f);
}

TEST_F(MVTextDialogs, ACellTextClosedWithoutPreviewKeepsTheSavedState)
{
    MVCellText* text = MakeScoreWithText();
    ASSERT_NE(text, nullptr);
    // Building the score committed a change, so the flag is set by hand to stand for a saved
    // score.
    view->pScore->bUnmodified = true;
    MVCellTextDlg cancelled(view->pRootNode, view->pScore, text);
    ActOnNextModal<MVCellTextDlg>([](MVCellTextDlg& d) { EXPECT_FALSE(d.HasPreviewed()); });
    EXPECT_FALSE(cancelled.Open(nullptr));
    EXPECT_TRUE(view->pScore->bUnmodified);

    // After a preview the restore marks the score, as any change does.
    MVCellTextDlg previewed(view->pRootNode, view->pScore, text);
    ActOnNextModal<MVCellTextDlg>([](MVCellTextDlg& d) { d.PickColor(kRed); });
    EXPECT_FALSE(previewed.Open(nullptr));
    EXPECT_FALSE(view->pScore->bUnmodified);
    EXPECT_EQ(text->colour.red, 0);
}

// ---- Title and long text

TEST_F(MVTextDialogs, TitlePromptsByTypeAndThePreviewIsPutBack)
{
    struct Case {
        int type;
        const char* prompt;
    } cases[] = {{0, "(Enter title text here)"},
                 {1, "(Enter composer here)"},
                 {2, "(Enter lyricist here)"},
                 {3, "(Enter copyright here)"},
                 {4, nullptr}};
    for (const Case& c : cases) {
        const char* got = MVTitleTextDlg::GetPrompt(static_cast<MVTextType>(c.type));
        EXPECT_STREQ(got ? got : "<none>", c.prompt ? c.prompt : "<none>") << c.type;
    }

    ASSERT_NE(MakeScoreWithText(), nullptr);
    view->pScore->title.SetText("");
    view->pScore->bUnmodified = true;
    const LFontAttributes font = view->pScore->title.font;
    MVTitleTextDlg dialog(view->pRootNode, view.get(), MVTextTypeTitle, "", font, LGuiColor{});
    ActOnNextModal<MVTitleTextDlg>([&](MVTitleTextDlg& d) {
        auto* input = dynamic_cast<LCocoaTextInputImpl*>(d.GetControlHandle(T::kTextId));
        ASSERT_NE(input, nullptr);
        EXPECT_STREQ(input->GetPrompt(), "(Enter title text here)");
        d.SetText(T::kTextId, "Sonata");
        d.Command(T::kCmText, 0);
        // The preview writes into the score's title at once, before any OK, which is what the
        // cancel then has to undo.
        EXPECT_STREQ(view->pScore->title.text.GetString(), "Sonata");
    });
    EXPECT_FALSE(dialog.Open(nullptr));
    EXPECT_EQ(view->pScore->title.text.GetLength(), 0u);

    // Opened and closed with nothing typed: the saved state stays.
    view->pScore->bUnmodified = true;
    MVTitleTextDlg untouched(view->pRootNode, view.get(), MVTextTypeTitle, "", font, LGuiColor{});
    // With no script the helper only finds the dialog and cancels it.
    ActOnNextModal<MVTitleTextDlg>(nullptr);
    EXPECT_FALSE(untouched.Open(nullptr));
    EXPECT_TRUE(view->pScore->bUnmodified);
}

TEST_F(MVTextDialogs, LongTextAcceptsAnEmptyTextAndLabelsWithTheCaption)
{
    MVLongTextEditDlg record;
    record.caption = "Enter Part Name";
    // With no label of its own the dialog makes one from the caption and a colon.
    record.label = nullptr;
    std::snprintf(record.text, sizeof record.text, "%s", "Flute");
    ActOnNextModal<MVLongTextEditDialog>([](MVLongTextEditDialog& d) {
        char label[260];
        d.GetStaticText(MVLongTextEditDialog::kLabelId, label);
        EXPECT_STREQ(label, "Enter Part Name:");
        EXPECT_EQ(std::string(d.GetCocoaWindow()->GetTitle()), "Enter Part Name");
        EXPECT_EQ(Field(d, MVLongTextEditDialog::kTextId), "Flute");
        d.SetText(MVLongTextEditDialog::kTextId, "");
        d.Command(kCmOk, 0);
    });
    // An empty text is still accepted by OK, and the record's own buffer carries it back to the
    // caller.
    ASSERT_TRUE(record.Open(&presenter));
    EXPECT_STREQ(record.text, "");
}

} // namespace
