// The "Email Settings" dialog on the null backend: what it shows of the
// stored settings, the provider rows and the secure-connection box, the
// checks of OK with their tips, and what OK stores.

#include "library/net/LEmailSettingsDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/net/LEmail.h"
#include "library/net/LMicrosoftAuth.h"
#include "mac/dialogs/LAlert.h"
#include "platform/controls/PButton.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

using Dlg = LEmailSendSettingsDlg;

mvtest::NextModal<Dlg> gModal;
std::vector<std::string> gAlerts;

int RecordAlert(const LAlert& alert)
{
    gAlerts.push_back(std::string(alert.GetHeading()) + "|" + alert.GetMessage());
    return 1;
}

std::string Stored(const char* key)
{
    char text[260];
    return LUserSettingGetString("Email", key, "<none>", text) ? text : "<none>";
}

std::string HostText(Dlg& d)
{
    char text[260];
    d.CBGetText(Dlg::kHostId, text);
    return text;
}

int Row(Dlg& d, const char* start)
{
    for (int i = 0; i < d.CBGetCount(Dlg::kHostId); ++i) {
        char text[260];
        d.CBGetItemText(Dlg::kHostId, i, text);
        if (std::string(text).rfind(start, 0) == 0)
            return i;
    }
    return -1;
}

void Method(Dlg& d, int id)
{
    d.SetRadioItem(Dlg::kAppleMailId, Dlg::kSMTPId, id);
    d.Command(id, 0);
}

void Choose(Dlg& d, int row)
{
    d.CBSetCurSel(Dlg::kHostId, row);
    d.Command(Dlg::kProviderChangedCommand, 0);
}

// The SMTP method filled in completely.
void FillSMTP(Dlg& d)
{
    Method(d, Dlg::kSMTPId);
    d.CBSetText(Dlg::kHostId, " mail.example.com:2525 ");
    d.SetText(Dlg::kUserNameId, " me ");
    d.SetText(Dlg::kPasswordId, "pa ss");
    d.SetText(Dlg::kReplyId, "me@example.com");
}

class LEmailSettingsDlgTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        LAlert::SetPresenter(&RecordAlert);
        gAlerts.clear();
    }
    void TearDown() override
    {
        gModal.act = nullptr;
        LAlert::SetPresenter(nullptr);
        LMacWindowFixture::TearDown();
    }
    bool Run()
    {
        gModal.Post();
        const bool ok = LEmail::SendSettingsDialog(nullptr);
        Drain();
        return ok;
    }
};

TEST_F(LEmailSettingsDlgTest, FirstOpeningShowsTheProvidersAndTheMailProgram)
{
    gModal.act = [&](Dlg& d) {
        EXPECT_TRUE(d.GetRadioCheck(Dlg::kAppleMailId));
        // Header row, 52 providers; the separator is no entry.
        EXPECT_EQ(d.CBGetCount(Dlg::kHostId), 53);
        char first[260];
        d.CBGetItemText(Dlg::kHostId, 0, first);
        EXPECT_STREQ(first, "--Most Popular--");
        for (const int id : {Dlg::kHostId, Dlg::kUserNameId, Dlg::kPasswordId, Dlg::kReplyId, Dlg::kSecureId,
                             Dlg::kDirectIfDownId, Dlg::kReplyLabelId})
            EXPECT_FALSE(d.IsControlEnabled(id)) << id;
        EXPECT_TRUE(d.IsControlEnabled(Dlg::kAppleMailId));
        Method(d, Dlg::kSMTPId);
        for (const int id : {Dlg::kHostId, Dlg::kUserNameId, Dlg::kPasswordId, Dlg::kReplyId, Dlg::kSecureId,
                             Dlg::kDirectIfDownId, Dlg::kReplyLabelId})
            EXPECT_TRUE(d.IsControlEnabled(id)) << id;
    };
    EXPECT_FALSE(Run());
    EXPECT_TRUE(gModal.acted);
    EXPECT_EQ(Stored("DefaultsSet"), "1");
    EXPECT_EQ(Stored("SetViewed"), "<none>");
}

TEST_F(LEmailSettingsDlgTest, ProviderRowsSetTheSecureBoxAndSaveTheirHostOnly)
{
    gModal.act = [&](Dlg& d) {
        FillSMTP(d);
        Choose(d, Row(d, "BT Connect"));
        EXPECT_FALSE(d.GetCheck(Dlg::kSecureId));
        Choose(d, Row(d, "Yandex"));
        EXPECT_TRUE(d.GetCheck(Dlg::kSecureId));
        d.GetButton(kCmOk)->PerformClick();
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(Stored("MailSMTPHost"), "smtp.yandex.com");
    EXPECT_EQ(Stored("UseSMTPHost"), "1");
    EXPECT_EQ(Stored("UseAppleMail"), "0");
    EXPECT_EQ(Stored("UseSSL"), "1");
    EXPECT_EQ(Stored("SMTPUserName"), "me");
    EXPECT_EQ(Stored("ReplyToEmail"), "me@example.com");
    EXPECT_EQ(Stored("SetViewed"), "1");
    EXPECT_NE(Stored("SMTPPassword"), "pa ss");
    char password[260];
    LUserSettingGetPassword("Email", "SMTPPassword", "", password);
    EXPECT_STREQ(password, "pa ss");

    // Reopened: the row of the stored host is selected again.
    gModal.act = [&](Dlg& d) {
        EXPECT_TRUE(d.GetRadioCheck(Dlg::kSMTPId));
        EXPECT_EQ(d.CBGetCurSel(Dlg::kHostId), Row(d, "Yandex"));
        EXPECT_TRUE(d.GetCheck(Dlg::kSecureId));
        char user[260];
        d.GetText(Dlg::kUserNameId, user, sizeof user);
        EXPECT_STREQ(user, "me");
    };
    EXPECT_FALSE(Run());
}

TEST_F(LEmailSettingsDlgTest, ATypedHostIsSavedAsItIsAndTheDirectMethodStays)
{
    gModal.act = [&](Dlg& d) {
        FillSMTP(d);
        d.GetButton(kCmOk)->PerformClick();
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(Stored("MailSMTPHost"), "mail.example.com:2525");

    gModal.act = [&](Dlg& d) {
        EXPECT_EQ(HostText(d), "mail.example.com:2525");
        Method(d, Dlg::kDirectId);
        d.GetButton(kCmOk)->PerformClick();
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(Stored("UseSMTPHost"), "0");
    EXPECT_EQ(Stored("UseAppleMail"), "0");
    gModal.act = [&](Dlg& d) {
        EXPECT_TRUE(d.GetRadioCheck(Dlg::kDirectId));
        d.GetButton(kCmOk)->PerformClick();
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(Stored("UseSMTPHost"), "0");
    EXPECT_EQ(Stored("UseAppleMail"), "0");
}

TEST_F(LEmailSettingsDlgTest, OkChecksWithTipsAndSavesNothingUntilTheyPass)
{
    struct Case {
        const char* name;
        void (*change)(Dlg&);
        int control;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"no reply", [](Dlg& d) { d.SetText(Dlg::kReplyId, " "); }, Dlg::kReplyId, "Reply Email Required",
         "If you choose SMTP you must enter a valid reply-to address. Enter your email address."},
        {"bad reply", [](Dlg& d) { d.SetText(Dlg::kReplyId, "me@example.com you@example.com"); }, Dlg::kReplyId, "",
         "Please enter a valid reply-to email address."},
        {"header row", [](Dlg& d) { Choose(d, 0); }, Dlg::kHostId, "Mail host required",
         "If you choose SMTP you must enter an SMTP mail host. Call your ISP if you don't know what your SMTP mail "
         "host is."},
        {"no user", [](Dlg& d) { d.SetText(Dlg::kUserNameId, ""); }, Dlg::kUserNameId, "User Name Required",
         "If your SMTP server requires authentication, you must enter a SMTP username to connect to your server."},
        {"no password", [](Dlg& d) { d.SetText(Dlg::kPasswordId, "  "); }, Dlg::kPasswordId, "Password Required",
         "If your SMTP server requires authentication, you must enter a valid SMTP password to connect to your "
         "server."},
    };
    for (const Case& c : cases) {
        bool stayed = false;
        gModal.act = [&](Dlg& d) {
            FillSMTP(d);
            c.change(d);
            d.GetButton(kCmOk)->PerformClick();
            stayed = d.IsWindowValid() && !d.IsClosing();
            EXPECT_EQ(d.GetTipControl(), c.control) << c.name;
            EXPECT_STREQ(d.GetTipTitle(), c.title) << c.name;
            EXPECT_STREQ(d.GetTipText(), c.text) << c.name;
        };
        EXPECT_FALSE(Run()) << c.name;
        EXPECT_TRUE(stayed) << c.name;
        EXPECT_EQ(Stored("UseSMTPHost"), "<none>") << c.name;
        EXPECT_EQ(Stored("SetViewed"), "<none>") << c.name;
    }
}

TEST_F(LEmailSettingsDlgTest, AnOAuthProviderWithoutASignInKeepsTheDialogOpen)
{
    // No sign-in can start: the client identifier is set empty.
    LUserSettingSetString(kLMicrosoftAuthConfigSection, "ClientID", "");
    bool stayed = false;
    gModal.act = [&](Dlg& d) {
        FillSMTP(d);
        Choose(d, Row(d, "Office 365"));
        d.GetButton(kCmOk)->PerformClick();
        stayed = d.IsWindowValid() && !d.IsClosing();
    };
    EXPECT_FALSE(Run());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Stored("MailSMTPHost"), "<none>");
    LUserSettingDeleteSection(kLMicrosoftAuthConfigSection);
}

} // namespace
