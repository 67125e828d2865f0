// The tempo mark window and the name window on the null backend: what
// they show of their records, what OK takes and what it refuses.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/dialogs/MVMetronomeMarkDlg.h"
#include "app/dialogs/MVNameDialog.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LTooltip.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// Holds the script for the next modal window. A test sets act, calls Post and only then opens the
// window, because Open does not return until the window has closed.
mvtest::NextModal<LDialog> gModal;

// Gives an empty string when the window has no tip yet, so a test can compare the result without
// checking the pointer first.
std::string TipText(LDialog& d)
{
    LMacWindow::BubbleTip& tip = d.GetBubbleTip();
    return tip.tip ? std::string(tip.tip->GetText()) : std::string();
}

void PressOk(LDialog& d) { d.GetButton(kCmOk)->PerformClick(); }

class MVMetronomeMarkDlgTest : public LMacWindowFixture {
protected:
    void TearDown() override
    {
        // The scripts capture locals of the test by reference, and those are gone by now, so the
        // script is dropped before the base class takes the windows down.
        gModal.act = nullptr;
        LMacWindowFixture::TearDown();
    }
    MVScoreDialogsPresenter presenter;
};

// Five and 280 are the accepted ends, with 4 and 281 just outside. "12a" would pass as 12 if
// reading stopped at the first letter, and 4294967376 is 2^32 + 80, which would pass as 80 if it
// wrapped to 32 bits.
TEST_F(MVMetronomeMarkDlgTest, TempoIsTakenFromFiveTo280AndTheWholeTextIsRead)
{
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {{"5", true},     {"280", true},  {"281", false}, {"4", false},
                 {"-100", false}, {"12a", false}, {"", false},    {"4294967376", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MVMetronomeMarkDialog record;
        record.bpm = 100;
        record.beatUnit = 64;
        std::string tip;
        gModal.act = [&](LDialog& d) {
            char text[64];
            EXPECT_STREQ(d.GetText(MVMetronomeMarkDlg::kTempoId + 1, text, sizeof text), "100");
            d.SetText(MVMetronomeMarkDlg::kTempoId + 1, c.text);
            PressOk(d);
            // A refused OK leaves the window open with its tip, so the tip is copied here, before
            // the window goes away.
            tip = TipText(d);
        };
        gModal.Post();
        EXPECT_EQ(record.Open(&presenter), c.taken);
        // A window that never ran the script would also give false, and the refused cases would
        // then pass without testing anything.
        EXPECT_TRUE(gModal.acted);
        if (c.taken) {
            EXPECT_EQ(record.bpm, std::stoul(c.text));
        } else {
            EXPECT_EQ(record.bpm, 100u);
            EXPECT_EQ(tip, "Please enter a valid BPM between 5 and 280");
        }
    }
}

TEST_F(MVMetronomeMarkDlgTest, ShowsTheBeatUnitAndDescriptionAndReturnsTheChoices)
{
    MVMetronomeMarkDialog record;
    record.bpm = 72;
    // 96 is shown as the dotted quarter note and the half note comes back as 128, so the list has
    // to translate both ways between its names and the stored number.
    record.beatUnit = 96;
    record.visible = true;
    record.second = false;
    std::strcpy(record.text, "Adagio");
    gModal.act = [](LDialog& d) {
        char text[260];
        EXPECT_STREQ(d.GetStoredCaption(), "Tempo Mark Edit");
        EXPECT_EQ(d.PDLGetCount(MVMetronomeMarkDlg::kBeatId), 14);
        d.PDLGetText(MVMetronomeMarkDlg::kBeatId, text);
        EXPECT_STREQ(text, "Dotted Quarter Note");
        EXPECT_EQ(d.CBGetCount(MVMetronomeMarkDlg::kDescriptionTextId), 21);
        d.CBGetText(MVMetronomeMarkDlg::kDescriptionTextId, text);
        EXPECT_STREQ(text, "Adagio");
        EXPECT_TRUE(d.GetCheck(MVMetronomeMarkDlg::kShowMarkId));
        EXPECT_FALSE(d.GetCheck(MVMetronomeMarkDlg::kDescriptionId));
        // The description follows its box.
        EXPECT_FALSE(d.IsControlEnabled(MVMetronomeMarkDlg::kDescriptionTextId));
        d.SetCheck(MVMetronomeMarkDlg::kDescriptionId, true);
        // Setting the check does not stand in for a click here; the command that follows is what
        // the description field is expected to react to.
        d.Command(MVMetronomeMarkDlg::kDescriptionId, 0);
        EXPECT_TRUE(d.IsControlEnabled(MVMetronomeMarkDlg::kDescriptionTextId));
        d.PDLSetCurSel(MVMetronomeMarkDlg::kBeatId, "Half Note");
        d.CBSetText(MVMetronomeMarkDlg::kDescriptionTextId, "Grave");
        PressOk(d);
    };
    gModal.Post();
    ASSERT_TRUE(record.Open(&presenter));
    EXPECT_EQ(record.beatUnit, 128u);
    EXPECT_TRUE(record.second);
    EXPECT_STREQ(record.text, "Grave");
}

TEST_F(MVMetronomeMarkDlgTest, NameRequestCutsAtTheLimitOnACharacterAndRefusesAnEmptyName)
{
    // Sixty two-byte characters make 120 bytes. The limit of 52 counts characters, so 104 bytes
    // are kept, and a cut at 52 bytes would fail the comparison below.
    std::string typed;
    for (int i = 0; i < 60; ++i)
        typed += "\xC3\xA9";
    MVRequestName request;
    request.title = "Input Drum Kit Map Name";
    request.prompt = "The name will help you.";
    request.limit = 52;
    std::strcpy(request.name, "Kit");
    std::string tip;
    gModal.act = [&](LDialog& d) {
        char text[260];
        EXPECT_STREQ(d.GetText(MVNameDialog::kNameId, text, sizeof text), "Kit");
        d.GetStaticText(MVNameDialog::kLabelId, text);
        EXPECT_STREQ(text, "The name will help you.");
        // The empty name is refused and the window stays open, which lets the same script type the
        // long name and press OK again.
        d.SetText(MVNameDialog::kNameId, "");
        PressOk(d);
        tip = TipText(d);
        d.SetText(MVNameDialog::kNameId, typed.c_str());
        PressOk(d);
    };
    gModal.Post();
    ASSERT_TRUE(presenter.RequestName(request));
    EXPECT_EQ(tip, "Please input a valid name");
    EXPECT_EQ(std::string(request.name), typed.substr(0, 104));
    // Cancel leaves the name as it was.
    gModal.act = nullptr;
    // With no script set nobody presses OK, so this run ends as a cancel and the name from the
    // first run must survive.
    gModal.Post();
    EXPECT_FALSE(presenter.RequestName(request));
    EXPECT_EQ(std::string(request.name), typed.substr(0, 104));
}

// The alert answers count from 1 while the presenter returns an index from 0, so 1 comes back as 0
// and 2 as 1.
int gAlertAnswer = 1;
std::string gAlertButtons;

// Takes the place of the real alert: it notes the heading and both button texts, then answers at
// once. It is a plain function without captures, so it talks to the test through the two globals.
int AnswerAlert(const LAlert& alert)
{
    gAlertButtons = std::string(alert.GetHeading()) + "|" + alert.GetButtonText(0) + "|" + alert.GetButtonText(1);
    return gAlertAnswer;
}

TEST_F(MVMetronomeMarkDlgTest, EditorAlertsShowTheirButtonsAndAnswerByIndex)
{
    LAlert::SetPresenter(&AnswerAlert);
    MVEditorAlert alert;
    alert.title = "Duplicate Drum Kit Name";
    alert.text = "The drum kit map name 'A' already exists. Would you try to input another name?";
    alert.buttons[0] = "Try Another Name";
    alert.buttons[1] = "Cancel";
    gAlertAnswer = 1;
    EXPECT_EQ(presenter.Alert(alert), 0);
    EXPECT_EQ(gAlertButtons, "Duplicate Drum Kit Name|Try Another Name|Cancel");
    gAlertAnswer = 2;
    EXPECT_EQ(presenter.Alert(alert), 1);
    // TearDown does not undo this hook, so the test has to. The checks above are EXPECTs, which
    // carry on after a failure, so this line is still reached.
    LAlert::SetPresenter(nullptr);
}

} // namespace
