/*
 * Checks the small modal dialogs by presenting a record, acting on the dialog from a script and
 * reading the record afterwards. A test puts its script into gModal.act, calls Post, and then
 * makes the call that shows the dialog; Post has to come first because that call returns after the
 * dialog has closed. Alerts go to RecordAlert and end up in gAlerts. The script, the alert
 * presenter and the measurement unit are shared by all tests, so the fixture resets them. The
 * tempo tooltip test at the end needs no window.
 */
#include "app/dialogs/MVSmallDialogs.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/MVStaffPasteDialog.h"
#include "app/editor/MVTempoToolTip.h"
#include "app/editor/MVEditDialogs.h"
#include "app/dialogs/MVPasteQuestions.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LSystem.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LTooltip.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// Runs its act on the next dialog shown. A dialog that act leaves open, or that has no act, ends
// as cancelled. The flag acted tells that the dialog really came up, without which the checks in
// the script would be skipped unnoticed.
mvtest::NextModal<LDialog> gModal;

using mvtest::Static;
using mvtest::Button;
using mvtest::PressOk;

std::vector<std::string> gAlerts;

// Takes the place of the alert window, so no alert waits for an answer. Heading and message are
// joined with "|" to let a test compare both in one string.
int RecordAlert(const LAlert& alert)
{
    gAlerts.push_back(std::string(alert.GetHeading()) + "|" + alert.GetMessage());
    return 0;
}

// Gives the text of the dialog's bubble tip, or an empty string when no tip is there.
std::string TipText(LDialog& d)
{
    LMacWindow::BubbleTip& tip = d.GetBubbleTip();
    return tip.tip ? std::string(tip.tip->GetText()) : std::string();
}

class MVSmallDialogsTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        LAlert::SetPresenter(&RecordAlert);
        gAlerts.clear();
        m_unit = g_iLocaleMeasurementUnit;
    }
    // The unit goes back to what SetUp found. The paste presenter is cleared because
    // MVInstallScoreDialogs is called by a test here, and act because scripts refer to locals of
    // tests that have ended.
    void TearDown() override
    {
        g_iLocaleMeasurementUnit = m_unit;
        LAlert::SetPresenter(nullptr);
        MVStaffPasteDialog::SetPresenter(nullptr);
        gModal.act = nullptr;
        LMacWindowFixture::TearDown();
    }
    MVScoreDialogsPresenter presenter;
    int m_unit = 0;
};

// The wording follows the numbers: the overwrite button names copied minus selected, 5 - 2 = 3 or
// 2 - 1 = 1, and a single selected bar is called a Barline. The second half checks which counts
// each answer leads to.
TEST_F(MVSmallDialogsTest, StaffPasteFillsItsButtonsAndEachAnswerClosesIt)
{
    struct Case {
        unsigned selected, copied;
        const char* text;
        const char* answers[3];
    } cases[] = {
        {2, 5, "You are attempting to paste 5 measures into 2 selected Measures.",
         {"Paste 2 Measures only", "Overwrite 3 Measures following the selection",
          "Insert all 5 Measures into the selection"}},
        {1, 2, "You are attempting to paste 2 measures into 1 selected Barline.",
         {"Paste 1 Barline only", "Overwrite 1 Barline following the selection",
          "Insert all 2 Measures into the selection"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied);
        MVStaffPasteDialog record(nullptr, c.selected, c.copied);
        gModal.act = [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Staff Paste Options");
            EXPECT_EQ(Static(d, MVStaffPasteOptionsDlg::kTextId), c.text);
            EXPECT_EQ(Static(d, MVStaffPasteOptionsDlg::kQuestionId), "What would you like to do:");
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(Button(d, MVStaffPasteOptionsDlg::kSelectedOnlyId + k), c.answers[k]);
            EXPECT_EQ(Button(d, MVStaffPasteOptionsDlg::kCancelId), "Cancel");
        };
        gModal.Post();
        // The script pressed no button, so the dialog ends as a cancel.
        EXPECT_EQ(MVPresentStaffPaste(record), kMVStaffPasteCancel);
        EXPECT_TRUE(gModal.acted);
    }
    // Installed, the paste's question answers with the button pressed.
    MVInstallScoreDialogs();
    EXPECT_TRUE(MVScoreDialogsInstalled());
    for (int answer = 1; answer <= 3; ++answer) {
        SCOPED_TRACE(answer);
        gModal.act = [&](LDialog& d) {
            d.GetButton(MVStaffPasteOptionsDlg::kSelectedOnlyId + answer - 1)->PerformClick();
        };
        gModal.Post();
        uint32_t newCount = 0, replaced = 0;
        EXPECT_TRUE(MVAskStaffPasteCounts(nullptr, 2, 5, 0, 10, newCount, replaced));
        EXPECT_TRUE(gModal.acted);
        // Indexed by the answer, so entry 0 is filler. For 5 bars copied onto 2, the first answer
        // puts 2 in place of 2, the second 5 in place of 5, and the third 5 in place of 2, which
        // makes the score 3 bars longer.
        const uint32_t expectNew[] = {0, 2, 5, 5};
        const uint32_t expectReplaced[] = {0, 2, 5, 2};
        EXPECT_EQ(newCount, expectNew[answer]);
        EXPECT_EQ(replaced, expectReplaced[answer]);
    }
    gModal.act = [](LDialog& d) { d.GetButton(MVStaffPasteOptionsDlg::kCancelId)->PerformClick(); };
    gModal.Post();
    uint32_t newCount = 0, replaced = 0;
    EXPECT_FALSE(MVAskStaffPasteCounts(nullptr, 2, 5, 0, 10, newCount, replaced));
}

// The record is in millimetres whatever unit is shown, so 1.50 in is stored as 1.5 * 25.4 = 38.1.
// The limit of 50.8 is shown as 2.00in or 50.80mm to match.
TEST_F(MVSmallDialogsTest, CellSpacingShowsTheLocaleUnitAndRefusesWhatItCannotStore)
{
    struct Case {
        const char* name;
        int unit;
        const char* left;
        const char* right;
        bool closed;
        const char* alert;
        // What the record holds afterwards, also when OK was refused. A number over the limit is
        // already stored by then: 2.5 in leaves 63.5 on the right. Text that is no number leaves
        // the old value, 10 or 20.
        float storedLeft, storedRight;
    } cases[] = {
        {"inches, in range", 1, "1.50", "0.25", true, nullptr, 38.1f, 6.35f},
        {"inches, right too wide", 1, "1", "2.5", false, "Invalid Value Entered|Cannot be greater than 2.00in", 25.4f,
         63.5f},
        {"inches, a letter in the left", 1, "1x", "1", false,
         "Unacceptable Character|You can only type a number here.", 10.0f, 20.0f},
        {"millimetres, left too wide", 0, "60", "1", false, "Invalid Value Entered|Cannot be greater than 50.80mm",
         60.0f, 20.0f},
        {"millimetres, a sign", 0, "5", "-3", false, "Unacceptable Character|You can only type a number here.", 5.0f,
         20.0f},
        {"millimetres, too many digits", 0, "5", "1234567890123", false,
         "Unacceptable Character|You can only type a number here.", 5.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_iLocaleMeasurementUnit = c.unit;
        gAlerts.clear();
        MVCellSpacingDialog record;
        record.left = 10;
        record.right = 20;
        record.limit = 50.8f;
        bool closed = false;
        gModal.act = [&](LDialog& d) {
            const char* unit = c.unit == 1 ? "in" : "mm";
            EXPECT_EQ(Static(d, MVCellSpacingDlg::kLeftLabelId), std::string("System Left Margin (") + unit + "):");
            EXPECT_EQ(Static(d, MVCellSpacingDlg::kRightLabelId), std::string("System Right Margin (") + unit + "):");
            char text[64];
            d.GetText(MVCellSpacingDlg::kLeftId + 1, text, sizeof text);
            // The tolerance allows for a text rounded to two decimals, which is off by at most
            // 0.005. In inches, 10 mm is about 0.394.
            EXPECT_NEAR(std::atof(text), c.unit == 1 ? 10 / 25.4 : 10.0, 0.006);
            d.SetText(MVCellSpacingDlg::kLeftId + 1, c.left);
            d.SetText(MVCellSpacingDlg::kRightId + 1, c.right);
            closed = PressOk(d);
        };
        gModal.Post();
        EXPECT_EQ(presenter.Present(record), c.closed);
        EXPECT_TRUE(gModal.acted);
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(gAlerts.size(), c.alert ? 1u : 0u);
        if (c.alert && !gAlerts.empty()) {
            EXPECT_EQ(gAlerts[0], c.alert);
        }
        // The left margin is stored before the right one is read.
        EXPECT_NEAR(record.left, c.storedLeft, 0.001);
        EXPECT_NEAR(record.right, c.storedRight, 0.001);
    }
}

// Reads the eight boxes in order; entry i stands for pass i + 1. Higher passes have no box and
// show in the text alone.
std::vector<bool> Boxes(LDialog& d)
{
    std::vector<bool> boxes;
    for (int i = 0; i < 8; ++i)
        boxes.push_back(d.GetCheck(MVVoltaBracketDlg::kFirstPassId + i));
    return boxes;
}

// The return type makes a string of its own from the text before the local buffer goes away.
std::string VoltaText(LDialog& d)
{
    char text[260];
    return d.GetText(MVVoltaBracketDlg::kTextId, text, sizeof text);
}

// Marks a number as a set of passes, where bit n - 1 stands for pass n. Without it the number is
// one plain pass: kSet | 2 is the set holding pass 2, and a bare 3 is pass 3, not passes 1 and 2.
constexpr uint32_t kSet = MVVoltaBracket::kPassSet;

// Neighbouring passes are written as a range, so 1, 3 and 4 read "1, 3-4". OK without a change
// must give back the number as it came: the plain 2 stays 2 and does not turn into a set.
TEST_F(MVSmallDialogsTest, VoltaPassesShowAsBoxesAndText)
{
    struct Case {
        const char* name;
        uint32_t passes;
        bool open;
        std::vector<bool> boxes;
        const char* text;
    } cases[] = {
        {"a set of 1, 3 and 4", kSet | 1 | 4 | 8, true, {1, 0, 1, 1, 0, 0, 0, 0}, "1, 3-4"},
        {"pass 2", 2, false, {0, 1, 0, 0, 0, 0, 0, 0}, "2"},
        {"pass 12, past the boxes", kSet | (1u << 11), false, {0, 0, 0, 0, 0, 0, 0, 0}, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MVVoltaBracketDialog record;
        record.number = c.passes;
        record.open = c.open;
        gModal.act = [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Volta Bracket Edit");
            EXPECT_EQ(Boxes(d), c.boxes);
            EXPECT_EQ(VoltaText(d), c.text);
            EXPECT_EQ(d.GetRadioCheck(MVVoltaBracketDlg::kOpenId), c.open);
            EXPECT_EQ(d.GetRadioCheck(MVVoltaBracketDlg::kClosedId), !c.open);
            PressOk(d);
        };
        gModal.Post();
        EXPECT_TRUE(presenter.Present(record));
        EXPECT_TRUE(gModal.acted);
        EXPECT_EQ(record.number, c.passes);
        EXPECT_EQ(record.open, c.open);
    }
}

// Typing a list ticks its boxes, and ticking a box rewrites the list. The list "1, 3-5, 8" becomes
// the bits 1 + 4 + 8 + 16 + 128 under kSet. An empty list or a lone zero is accepted as well and
// gives 0, which the alert text describes as deleting the volta.
TEST_F(MVSmallDialogsTest, VoltaBoxesAndTextChangeOneAnotherAndOkTakesOnlyAValidList)
{
    struct Case {
        const char* name;
        uint32_t passes;
        std::function<void(LDialog&)> act;
        uint32_t result;
        size_t alerts;
    } cases[] = {
        {"a list typed checks its boxes", 1,
         [](LDialog& d) {
             d.SetText(MVVoltaBracketDlg::kTextId, "1, 3-5, 8");
             d.Command(MVVoltaBracketDlg::kCmTextChanged, 0);
             EXPECT_EQ(Boxes(d), (std::vector<bool>{1, 0, 1, 1, 1, 0, 0, 1}));
         },
         kSet | 1 | 4 | 8 | 16 | 128, 0},
        {"a single pass with box 1 ticked", 3,
         [](LDialog& d) {
             d.SetCheck(MVVoltaBracketDlg::kFirstPassId, true);
             // The check mark was set in code, so the box's command is sent along to have the
             // dialog take up the change. Starting from the plain pass 3, box 1 turns the number
             // into the set of 1 and 3.
             d.Command(MVVoltaBracketDlg::kFirstPassId, 0);
             EXPECT_EQ(VoltaText(d), "1, 3");
         },
         kSet | 1 | 4, 0},
        {"every box cleared", kSet | 2,
         [](LDialog& d) {
             d.SetCheck(MVVoltaBracketDlg::kFirstPassId + 1, false);
             d.Command(MVVoltaBracketDlg::kFirstPassId + 1, 0);
             EXPECT_EQ(VoltaText(d), "");
         },
         0, 0},
        {"an empty text", 5, [](LDialog& d) { d.SetText(MVVoltaBracketDlg::kTextId, ""); }, 0, 0},
        {"a lone zero", 5, [](LDialog& d) { d.SetText(MVVoltaBracketDlg::kTextId, " 0 "); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAlerts.clear();
        MVVoltaBracketDialog record;
        record.number = c.passes;
        bool closed = false;
        gModal.act = [&](LDialog& d) {
            c.act(d);
            closed = PressOk(d);
        };
        gModal.Post();
        EXPECT_TRUE(presenter.Present(record));
        EXPECT_TRUE(gModal.acted);
        EXPECT_TRUE(closed);
        EXPECT_EQ(record.number, c.result);
    }

    // Past 31, or a range without its end: the alert, and OK waits.
    for (const char* bad : {"32", "2-x", "1, 40", "-3", "3-1x"}) {
        SCOPED_TRACE(bad);
        gAlerts.clear();
        MVVoltaBracketDialog record;
        record.number = 2;
        // Starts as true, so the false expected below has to come from PressOk and cannot be left
        // over from here.
        bool closed = true;
        std::vector<bool> boxes;
        gModal.act = [&](LDialog& d) {
            d.SetText(MVVoltaBracketDlg::kTextId, bad);
            // Typing alone shows nothing and leaves the boxes.
            d.Command(MVVoltaBracketDlg::kCmTextChanged, 0);
            EXPECT_TRUE(gAlerts.empty());
            boxes = Boxes(d);
            closed = PressOk(d);
        };
        gModal.Post();
        EXPECT_FALSE(presenter.Present(record));
        EXPECT_FALSE(closed);
        // Pass 2 was there at the start, and a list that cannot be read must not disturb its box.
        EXPECT_EQ(boxes, (std::vector<bool>{0, 1, 0, 0, 0, 0, 0, 0}));
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], "Invalid repeat list|Repeat list should be like 1 or 1, 3-5, 8, which consist of the "
                              "numbers between 1(inclusive) and 31(inclusive). If the variation number is empty or "
                              "just a single zero, the volta will be deleted.");
        EXPECT_EQ(record.number, 2u);
    }

    // The record holds what the editor can store: a set with passes, or a
    // single pass.
    MVVoltaBracketDialog record;
    // Opens by way of the record itself instead of calling the presenter. Switching the bracket to
    // open must leave the pass alone, so 4 comes back as a plain number and not as a set.
    record.number = 4;
    gModal.act = [](LDialog& d) {
        d.Command(MVVoltaBracketDlg::kOpenId, 0);
        PressOk(d);
    };
    gModal.Post();
    EXPECT_TRUE(record.Open(&presenter));
    EXPECT_TRUE(gModal.acted);
    EXPECT_EQ(record.number, 4u);
    EXPECT_TRUE(record.open);
}

// The text must be a plain number from 1 to 999. The value 4294967297 is 2^32 + 1 and would pass
// as 1 if it wrapped at 32 bits. On refusal a tip appears and the record keeps its count.
TEST_F(MVSmallDialogsTest, MultiMeasureRestTakesOneTo999Only)
{
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {{"0", false}, {"1000", false}, {"1", true},      {"999", true},
                 {"-5", false}, {"12a", false}, {"4294967297", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MVMultiMeasureRestDialog record;
        // None of the typed texts is 7, so a 7 found afterwards means the record was not touched.
        record.count = 7;
        std::string tip;
        gModal.act = [&](LDialog& d) {
            char text[64];
            EXPECT_STREQ(d.GetText(MVMultiMeasureRestDlg::kCountId + 1, text, sizeof text), "7");
            d.SetText(MVMultiMeasureRestDlg::kCountId + 1, c.text);
            PressOk(d);
            // The tip belongs to the dialog, so it is copied inside the script, while the dialog
            // still exists.
            tip = TipText(d);
        };
        gModal.Post();
        EXPECT_EQ(presenter.Present(record), c.taken);
        EXPECT_TRUE(gModal.acted);
        if (c.taken) {
            EXPECT_EQ(record.count, std::strtoul(c.text, nullptr, 10));
        } else {
            EXPECT_EQ(record.count, 7u);
            EXPECT_EQ(tip, "Please specify number of multimeasure rest to add between 1 to 999");
        }
    }
}

TEST_F(MVSmallDialogsTest, TheChordRecordRunsTheFretboardEditor)
{
    MVChordEditorDialog record;
    std::strcpy(record.info.name, "G");
    record.info.display = MVChordInfo::kDisplayName | MVChordInfo::kDisplayChart;
    const uint8_t frets[6] = {3, 2, 0, 0, 0, 3};
    std::memcpy(record.info.frets, frets, sizeof frets);
    // Kept to show that renaming the chord leaves its six frets as they were.
    const MVChordInfo before = record.info;
    gModal.act = [](LDialog& d) {
        EXPECT_STREQ(d.GetStoredCaption(), "Fretboard Editor");
        d.SetText(10001, "G6");
        PressOk(d);
    };
    gModal.Post();
    EXPECT_TRUE(record.Open(&presenter));
    EXPECT_TRUE(gModal.acted);
    EXPECT_STREQ(record.info.name, "G6");
    EXPECT_EQ(std::memcmp(record.info.frets, before.frets, 6), 0);
    // Cancel changes nothing.
    gModal.act = nullptr;
    // With no script the dialog is cancelled. The record is the one from the first run, so its
    // name must still be G6 and not the G it began with.
    gModal.Post();
    EXPECT_FALSE(record.Open(&presenter));
    EXPECT_TRUE(gModal.acted);
    EXPECT_STREQ(record.info.name, "G6");
}

} // namespace

namespace {

// An "a tempo" mark shows its own text as the tip. The types 3 to 11 have fixed names, in three
// groups of three: plain, Poco and Molto.
TEST(MVTempoToolTip, NamesTheGradualChangesAndNothingElse)
{
    MVDynamicTempo aTempo(MVDynamicTempoATempo);
    std::strcpy(aTempo.properties.text, "a tempo (mine)");
    EXPECT_STREQ(MVGetTempoToolTip(aTempo), "a tempo (mine)");
    struct Case {
        int type;
        const char* tip;
    } cases[] = {{3, "Ritardando"},       {4, "Rallentando"},       {5, "Accelerando"},
                 {6, "Poco Ritardando"},  {7, "Poco Rallentando"},  {8, "Poco Accelerando"},
                 {9, "Molto Ritardando"}, {10, "Molto Rallentando"}, {11, "Molto Accelerando"},
                 {0, nullptr},            {12, nullptr},            {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MVDynamicTempo tempo;
        // The cast lets the test pass numbers next to the named range, such as 12 and -1, which
        // must give null just as 0 does.
        tempo.type = static_cast<MVDynamicTempoType>(c.type);
        const char* tip = MVGetTempoToolTip(tempo);
        if (c.tip) {
            EXPECT_STREQ(tip, c.tip);
        } else {
            EXPECT_EQ(tip, nullptr);
        }
    }
}

} // namespace
