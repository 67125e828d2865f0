// The compose dialog on the null backend, opened over a window as a user
// meets it: what it shows, what Send refuses, and a send through a loopback
// SMTP server with the recipient remembered.

#include "library/net/LEmailDialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/core/LSettings.h"
#include "library/net/LEmailSettingsDlg.h"
#include "library/views/LViewControl.h"
#include "library/views/LViewText.h"
#include "mac/dialogs/LAlert.h"
#include "mac/services/LWebSites.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/library/net/NetTestSupport.h"
#include "tests/library/net/SMTPTestServer.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// Message number that SetLong uses to replace the text of a control holding a long string.
// SetControlText goes through kLViewMsgSetText instead.
constexpr uint32_t kSetLongText = 0x26000401;

// Carries a test's steps into the dialog's message loop: Run fills in the function, InitDialog
// installs the timer, and the timer calls tmntfTimer, which runs it.
struct LoopScript {
    explicit LoopScript(std::function<void()> run) : run(std::move(run)), timer(*this) {}
    void tmntfTimer() { run(); }
    std::function<void()> run;
    // Declared after run, so it is built last and destroyed first. The timer is gone before the
    // function it calls.
    LTimerCallBack<LoopScript> timer;
};

// Runs the script once the dialog is up and keeps the bubble tips.
class ScriptedEmailDialog : public LEmailDialog {
public:
    // The base class goes first, since the script looks up and changes the child controls. A
    // dialog without a script just opens.
    void InitDialog() override
    {
        LEmailDialog::InitDialog();
        if (script)
            script->timer.Install(0);
    }
    // Replaces the base method without calling it, so a refused Send leaves only an entry here:
    // the control's id and a copy of the text.
    void BubbleTipRun(int childId, const char* text) override { tips.emplace_back(childId, text); }

    void SetControlText(int id, const char* text)
    {
        MessageChild(id, LViewMessage(kLViewMsgSetText, uint64_t(text), 0));
    }
    void SetLong(int id, const char* text)
    {
        LStringLongTemplate<char> value(text);
        MessageChildSetStringLong(id, kSetLongText, value);
    }
    // Neither the lookup nor the cast is checked, so the id must belong to an existing child of
    // exactly this text view type.
    std::string Label(int id) { return static_cast<LViewTextTemplate<LPaintControlPrePaint>*>(FindChild(id))->text; }
    Box BoxOf(int id) { return FindChild(id)->box; }

    LoopScript* script = nullptr;
    std::vector<std::pair<int, std::string>> tips;
};

// Lives outside the fixture because RecordAlert is a plain function with no test object to write
// to. SetUp empties it, so alerts do not carry over from one test to the next.
std::vector<std::pair<std::string, std::string>> gAlerts;

// Stands in for the alert window: it keeps the caption and text and returns at once, so no alert
// waits for a user while a test runs.
int RecordAlert(const LAlert& alert)
{
    gAlerts.emplace_back(alert.GetCaption(), alert.GetText());
    return 1;
}

class LEmailDialogTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        gAlerts.clear();
        LAlert::SetPresenter(RecordAlert);
        parent.CreateCocoaWindow(900, 800, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        parent.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
        // Marks the email settings as already seen. With "0" here the first Send would open the
        // settings dialog, which is what the last test relies on.
        LUserSettingSetString("Email", "SetViewed", "1");
        // The remembered list is a count plus keys numbered from 1. Tests that send compare
        // against these two entries, so a third recipient must turn up as "Item 3".
        LUserSettingSetString("EmailRecipients", "Count", "2");
        LUserSettingSetString("EmailRecipients", "Item 1", "bo@example.com");
        LUserSettingSetString("EmailRecipients", "Item 2", "cy@example.com");
        m_folder = nettest::MakeScratch("duveziz-compose-");
    }
    // Undoes SetUp with the base class last, after the parent window is destroyed and the scratch
    // folder removed.
    void TearDown() override
    {
        LAlert::SetPresenter(nullptr);
        parent.DestroyCommon();
        nettest::RemoveScratch(m_folder);
        LMacWindowFixture::TearDown();
    }
    // Opens the dialog with the script running inside it; what Open said.
    bool Run(ScriptedEmailDialog& dialog, const std::function<void()>& act, bool attachmentEnabled = true)
    {
        // A closeResult of -1 means the dialog is still open. Cancelling it then lets Open return,
        // so a script that never closes the dialog cannot hang the test. A failed ASSERT inside
        // act leaves only act, so this step still runs.
        LoopScript script([&] {
            act();
            if (dialog.closeResult == -1)
                dialog.Close(kCmCancel);
        });
        dialog.script = &script;
        LStringLongTemplate<char> message("Hi there");
        return dialog.Open(parent.GetRootView(), "Made with care", "Score", "/tmp/x.mvd", message,
                           attachmentEnabled);
    }
    void UseSMTP(int port)
    {
        LUserSettingSetString("Email", "UseAppleMail", "0");
        LUserSettingSetString("Email", "UseSMTPHost", "1");
        LUserSettingSetString("Email", "MailSMTPHost", ("127.0.0.1:" + std::to_string(port)).c_str());
        LUserSettingSetString("Email", "ReplyToEmail", "me@example.net");
    }

    LRecordingWindow parent;
    std::string m_folder;
};

// Reads a setting back as the dialog stored it. A key that does not exist gives an empty string,
// so it cannot pass for an expected value.
std::string Setting(const char* section, const char* key)
{
    char value[260] = {};
    LUserSettingGetString(section, key, "", value);
    return value;
}

} // namespace

TEST_F(LEmailDialogTest, OpensWithItsTextsTheRememberedRecipientsAndTheDefaultFooter)
{
    ScriptedEmailDialog dialog;
    char site[260];
    // The expected footer is built from the same address lookup, so the test holds whatever the
    // site's address is.
    LWebSiteGetAddress(kLWebSiteMaker, site);
    // The false after the script is attachmentEnabled. The check on kAttachmentId reads its effect
    // back from the control.
    Run(
        dialog,
        [&] {
            EXPECT_EQ(dialog.Label(LEmailDialog::kRecipientsLabelId), "Send To:");
            EXPECT_EQ(dialog.Label(LEmailDialog::kSubjectLabelId), "Subject:");
            EXPECT_EQ(dialog.Label(LEmailDialog::kFooterLabelId), "Footer:");
            EXPECT_EQ(dialog.Label(LEmailDialog::kAttachmentLabelId), "Attachment:");
            EXPECT_STREQ(static_cast<LViewButtonWithText*>(dialog.FindChild(kCmOk))->text, "Send");
            EXPECT_STREQ(static_cast<LViewButtonWithText*>(dialog.FindChild(LEmailDialog::kSettingsId))->text,
                         "Settings...");
            char text[260];
            dialog.GetSubject(text);
            EXPECT_STREQ(text, "Score");
            dialog.GetAttachment(text);
            EXPECT_STREQ(text, "/tmp/x.mvd");
            LStringLongTemplate<char> body, footer;
            dialog.GetBody(body);
            EXPECT_STREQ(body.GetString(), "Hi there");
            dialog.GetFooter(footer);
            EXPECT_EQ(std::string(footer.GetString()), std::string("Made with care\n") + site);
            // The attachment is shown but cannot be edited.
            bool enabled = true;
            // The control answers through the pointer. Since enabled starts as true, a message
            // nobody handles fails the test as well.
            dialog.MessageChild(LEmailDialog::kAttachmentId,
                                LViewMessage(kLViewMsgGetEnabled, uint64_t(&enabled), sizeof enabled));
            EXPECT_FALSE(enabled);
            // Fatal, because the next line reads index 1 and needs two entries to be there.
            ASSERT_EQ(dialog.GetRecipientOptions().GetCount(), 2u);
            EXPECT_STREQ(dialog.GetRecipientOptions()[1], "cy@example.com");
            int items = 0;
            // This asks the combo box itself, while GetRecipientOptions gives the dialog's own
            // list. Both must hold the two stored recipients.
            dialog.MessageChild(LEmailDialog::kRecipientsId,
                                LViewMessage(LViewCombobox::kMsgGetItemCount, uint64_t(&items), sizeof items));
            EXPECT_EQ(items, 2);

            // The footer comes back only when it was changed.
            EXPECT_FALSE(dialog.ResetFooter());
            // Makes the footer differ from its default, so the next reset has something to restore
            // and reports true.
            dialog.SetLong(LEmailDialog::kFooterId, "mine");
            EXPECT_TRUE(dialog.ResetFooter());
            dialog.GetFooter(footer);
            EXPECT_EQ(std::string(footer.GetString()), std::string("Made with care\n") + site);

            // Rows in character units: labels 15 wide, the message 16 high,
            // the buttons 13.5 wide with Help at the right margin.
            const float w = float(dialog.MapCharacterUnitsToPixelsX(1));
            const int h16 = dialog.MapCharacterUnitsToPixelsY(16);
            // Conversion to whole pixels rounds, so sizes may be off by one pixel and edges placed
            // from the dialog's width by two.
            EXPECT_NEAR(dialog.BoxOf(LEmailDialog::kRecipientsLabelId).GetWidth(),
                        dialog.MapCharacterUnitsToPixelsX(15), 1);
            EXPECT_NEAR(dialog.BoxOf(LEmailDialog::kMessageId).GetHeight(), h16, 1);
            // The right margin is two character units. With a unit of 7 pixels and a dialog 700
            // wide, the edge belongs at 686, give or take 2.
            EXPECT_NEAR(dialog.BoxOf(LEmailDialog::kRecipientsId).right, dialog.box.GetWidth() - 2 * w, 2);
            EXPECT_NEAR(dialog.BoxOf(kCmHelp).right, dialog.box.GetWidth() - 2 * w, 2);
            EXPECT_NEAR(dialog.BoxOf(kCmOk).GetWidth(), dialog.MapCharacterUnitsToPixelsX(13.5f), 1);
            EXPECT_NEAR(dialog.BoxOf(LEmailDialog::kSettingsId).left, 2 * w, 2);
            // Vertical positions grow downwards, so a smaller bottom means the attachment row ends
            // above the separator.
            EXPECT_LT(dialog.BoxOf(LEmailDialog::kAttachmentId).bottom, dialog.BoxOf(LEmailDialog::kSeparatorId).top);
        },
        false);
}

TEST_F(LEmailDialogTest, SendRefusesBadRecipientsAnEmptySubjectOrABlankBodyAtTheirControl)
{
    // Each case has one bad field and valid values in the other two, so the tip can come only from
    // that field. Spaces, tabs and line ends alone count as empty.
    struct Case {
        const char* recipients;
        const char* subject;
        const char* body;
        int control;
        const char* tip;
    } cases[] = {
        {"not an address", "S", "B", LEmailDialog::kRecipientsId, "Please enter a valid email address."},
        {"", "S", "B", LEmailDialog::kRecipientsId, "Please enter a valid email address."},
        {"ann@example.org", "  ", "B", LEmailDialog::kSubjectId, "Subject is empty."},
        {"ann@example.org", "S", " \n\t ", LEmailDialog::kMessageId, "Body is empty."},
    };
    ScriptedEmailDialog dialog;
    const bool sent = Run(dialog, [&] {
        // One dialog serves all the cases. Every round clears the tips and rewrites all three
        // fields, so no case inherits a value from the one before.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.tip);
            dialog.tips.clear();
            dialog.SetControlText(LEmailDialog::kRecipientsId, c.recipients);
            dialog.SetControlText(LEmailDialog::kSubjectId, c.subject);
            dialog.SetLong(LEmailDialog::kMessageId, c.body);
            dialog.Command(kCmOk, 0);
            // Comparing the whole list also proves that Send gave a single tip and stopped at the
            // offending control.
            EXPECT_EQ(dialog.tips, (std::vector<std::pair<int, std::string>>{{c.control, c.tip}}));
            EXPECT_EQ(dialog.closeResult, -1);
        }
    });
    // No case closed the dialog, so Run cancelled it and Open returned false.
    EXPECT_FALSE(sent);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(LEmailDialogTest, ASendGoesOutTrimmedWithItsFooterAndRemembersTheRecipientOnce)
{
    nettest::SMTPServer server;
    UseSMTP(server.Port());
    const std::string attachment = m_folder + "/take.mvd";
    // The unnamed stream is destroyed at the end of the statement, which closes the file. Its
    // three bytes are on disk before the dialog reads it.
    std::ofstream(attachment) << "abc";
    // The first address is new and the second is already stored as "Item 1", so the two sends
    // cover both ways of remembering a recipient.
    for (const char* recipient : {"ann@example.org", "bo@example.com"}) {
        SCOPED_TRACE(recipient);
        gAlerts.clear();
        ScriptedEmailDialog dialog;
        const bool sent = Run(dialog, [&] {
            dialog.SetControlText(LEmailDialog::kRecipientsId, recipient);
            dialog.SetControlText(LEmailDialog::kSubjectId, "  Hello ");
            dialog.SetLong(LEmailDialog::kMessageId, "  Body text \n");
            dialog.SetLong(LEmailDialog::kFooterId, "Footer line");
            // Blanks around the path must be dropped as well, or the file would not be found. The
            // joined string lives until the call returns.
            dialog.SetControlText(LEmailDialog::kAttachmentId, (" " + attachment + " ").c_str());
            dialog.Command(kCmOk, 0);
        });
        EXPECT_TRUE(sent);
        using Shown = std::vector<std::pair<std::string, std::string>>;
        // Exactly one alert per send, since the list is cleared at the start of each round.
        EXPECT_EQ(gAlerts, (Shown{{"Email Sent", "Email sent successfully."}}));
    }
    const std::string t = server.Transcript();
    EXPECT_NE(t.find("Subject: Hello\r\n"), std::string::npos) << t;
    // The blanks around the text are gone; three line ends lead to the
    // footer (the SMTP writer sends them as CR LF).
    std::string lines;
    // Drops the carriage returns so the expected text can be written with plain line ends.
    for (char c : t)
        if (c != '\r')
            lines += c;
    // The two leading line ends are the blank line after the headers. Blanks left in front of the
    // body would break the match.
    EXPECT_NE(lines.find("\n\nBody text\n\n\nFooter line\n"), std::string::npos) << t;
    // The message carries the file's name only, without its folder.
    EXPECT_NE(t.find("filename=\"take.mvd\""), std::string::npos);
    EXPECT_NE(t.find("MAIL FROM:<me@example.net>"), std::string::npos);
    // The new recipient joins the list; the known one is not added twice.
    EXPECT_EQ(Setting("EmailRecipients", "Count"), "3");
    // Sending to a known address again leaves it in its old place.
    EXPECT_EQ(Setting("EmailRecipients", "Item 1"), "bo@example.com");
    EXPECT_EQ(Setting("EmailRecipients", "Item 3"), "ann@example.org");
}

TEST_F(LEmailDialogTest, AFailedSendKeepsTheDialogOpenAfterTheGeneralAlert)
{
    int port = 0;
    // Listen fills in a port that was free, and closing the socket at once leaves nobody listening
    // there, so the connection fails without leaving this machine.
    close(nettest::Listen("127.0.0.1", port));
    UseSMTP(port);
    LUserSettingSetString("Email", "MailSMTPHost", ("127.0.0.1:" + std::to_string(port)).c_str());
    ScriptedEmailDialog dialog;
    bool stayedOpen = false;
    const bool sent = Run(dialog, [&] {
        dialog.SetControlText(LEmailDialog::kRecipientsId, "ann@example.org");
        dialog.Command(kCmOk, 0);
        // Has to be read inside the script, because Run cancels an open dialog as soon as the
        // script ends.
        stayedOpen = dialog.closeResult == -1;
    });
    EXPECT_FALSE(sent);
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(gAlerts.empty());
    // Only the last alert is compared, so others may come before it.
    EXPECT_EQ(gAlerts.back(),
              (std::pair<std::string, std::string>{
                  "Error Sending Email",
                  "Unable to send the email, please check your settings and the address you are sending to."}));
    // A recipient is remembered only once the send has worked, so the count is still the one from
    // SetUp.
    EXPECT_EQ(Setting("EmailRecipients", "Count"), "2");
}

TEST_F(LEmailDialogTest, BeforeTheFirstMessageTheSettingsOpenAndCancellingThemSendsNothing)
{
    nettest::SMTPServer server;
    UseSMTP(server.Port());
    LUserSettingSetString("Email", "SetViewed", "0");
    ScriptedEmailDialog dialog;
    bool settingsShown = false;
    const bool sent = Run(dialog, [&] {
        dialog.SetControlText(LEmailDialog::kRecipientsId, "ann@example.org");
        // The settings window is cancelled as soon as it is up.
        mvtest::ActOnNextModal<LEmailSendSettingsDlg>(nullptr, &settingsShown);
        // The action on the settings window must be set up before this call, because the window
        // opens and closes while Send is being handled.
        dialog.Command(kCmOk, 0);
        EXPECT_EQ(dialog.closeResult, -1);
    });
    EXPECT_TRUE(settingsShown);
    EXPECT_FALSE(sent);
    // The server was reachable and the recipient valid, so having no connection shows that
    // cancelling the settings stopped the send.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(gAlerts.empty());
}
