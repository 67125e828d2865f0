#include "library/net/LEmailSettingsDlg.h"

#include <cstdio>
#include <cstring>

#include "library/core/LSettings.h"
#include "library/net/LEmail.h"
#include "mac/controls/LTextControls.h"
#include "mac/services/LWebSites.h"

namespace {

using EmailDlg = LEmailSendSettingsDlg;

bool SettingIsOn(const char* name)
{
    char value[260];
    LUserSettingGetString(kLEmailSettingsSection, name, "", value);
    return value[0] != 0 && std::strcmp(value, "0") != 0;
}

} // namespace

template <class D>
void DlgGendlgEMAIL(D& d, int x, int y, bool withButtons)
{
    LStaticFlags left;
    left.nAlign = 0;
    d.AddGroup(EmailDlg::kMethodGroupId, "Send Method", x + 18, y + 14, 604, 266);
    d.AddRadioButtonGroup();
    d.AddRadioButton(EmailDlg::kAppleMailId, "Use the desktop's mail program to send email", x + 30, y + 40, 578, 21);
    d.AddRadioButton(EmailDlg::kDirectId, "Send directly to other side (work as own SMTP server)", x + 30, y + 66,
                     578, 21);
    d.AddRadioButton(EmailDlg::kSMTPId, "Use SMTP to send email directly to the mail server", x + 30, y + 92, 578, 21);
    d.AddStatic(EmailDlg::kHostLabelId, "SMTP Mail Host:", left, x + 54, y + 130, 154, 21);
    d.AddComboBox(EmailDlg::kHostId, x + 208, y + 128, 400);
    d.AddStatic(EmailDlg::kUserNameLabelId, "User Name:", left, x + 54, y + 162, 146, 21);
    d.AddInput(EmailDlg::kUserNameId, LInputFlags{}, x + 208, y + 160, 240);
    d.AddStatic(EmailDlg::kPasswordLabelId, "Password:", left, x + 54, y + 194, 146, 21);
    LInputFlags password;
    password.bPassword = 1;
    d.AddInput(EmailDlg::kPasswordId, password, x + 208, y + 192, 240);
    d.AddCheckBox(EmailDlg::kSecureId, "Use secure connection (SSL/TLS) if available", x + 54, y + 224, 554, 21);
    d.AddCheckBox(EmailDlg::kDirectIfDownId, "If server is down, attempt to send directly", x + 54, y + 250, 554, 21);
    d.AddGroup(EmailDlg::kReplyGroupId, "Default Reply Email", x + 18, y + 290, 604, 62);
    d.AddStatic(EmailDlg::kReplyLabelId, "Default reply email:", left, x + 30, y + 318, 170, 21);
    d.AddInput(EmailDlg::kReplyId, LInputFlags{}, x + 208, y + 316, 400);
    d.AddHLine(kLDialogSeparatorId, x + 18, y + 362, 604);
    if (!withButtons)
        return;
    d.AddHelp(x + 18, y + 378);
    d.AddCancel(x + 408, y + 378, 100);
    d.AddOk(x + 522, y + 378, 100);
}

template void DlgGendlgEMAIL<LDialog>(LDialog& dialog, int x, int y, bool withButtons);

bool LEmailSendSettingsDlg::Open(PView* view)
{
    return LDialog::Open(view, LDialogGenData("Email Settings", 640, 415, &DlgGendlgEMAIL<LDialog>, false));
}

void LEmailSendSettingsDlg::InitDialog()
{
    // Without it the window shows through where no control lies.
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    LEmail::CheckInstallDefaults();
    char value[260];
    LUserSettingGetString(kLEmailSettingsSection, "UseAppleMail", "", value);
    const int method = SettingIsOn("UseSMTPHost")       ? kSMTPId
                       : std::strcmp(value, "0") == 0 ? kDirectId
                                                      : kAppleMailId;
    SetRadioItem(kAppleMailId, kSMTPId, method);

    CBPromptSet(kHostId, "e.g., smtp.example.com");
    TextPromptSet(kReplyId, "e.g., name@example.com");

    CBAddString(kHostId, kLEmailProviderHeaderRow);
    size_t count = 0;
    const LEmailProvider* rows = LEmailGetProviders(count);
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].m_text)
            CBAddString(kHostId, rows[i].m_text);
        else
            CBAddSeparator(kHostId);
    }

    char host[260];
    char reply[260];
    LUserSettingGetString(kLEmailSettingsSection, "MailSMTPHost", "", host);
    LUserSettingGetString(kLEmailSettingsSection, "ReplyToEmail", "", reply);
    SetText(kReplyId, reply);
    if (host[0]) {
        char bracketed[270];
        std::snprintf(bracketed, sizeof bracketed, "[%s]", host);
        int found = -1;
        const int entries = CBGetCount(kHostId);
        for (int i = 1; i < entries && found < 0; ++i) {
            char text[260];
            CBGetItemText(kHostId, i, text);
            if (std::strstr(text, bracketed))
                found = i;
        }
        if (found >= 0)
            CBSetCurSel(kHostId, found);
        else
            CBSetText(kHostId, host);
    }
    HandleCBSelChange(kHostId, kProviderChangedCommand);
    HandleCBSelOK(kHostId, kProviderConfirmedCommand);

    char user[260];
    LUserSettingGetString(kLEmailSettingsSection, "SMTPUserName", "", user);
    SetText(kUserNameId, user);
    LStringLongTemplate<char> password;
    LUserSettingGetPassword(kLEmailSettingsSection, "SMTPPassword", "", password);
    SetPasswordText(kPasswordId, password.GetString());
    SetCheck(kSecureId, SettingIsOn("UseSSL"));
    EnableControls();
}

void LEmailSendSettingsDlg::EnableControls()
{
    EnableControl(kAppleMailId, true);
    const bool smtp = GetRadioCheck(kSMTPId);
    for (const int id : {kHostId, kHostLabelId, kReplyId, kReplyLabelId, kUserNameId, kUserNameLabelId, kPasswordId,
                         kPasswordLabelId, kSecureId, kDirectIfDownId})
        EnableControl(id, smtp);
}

void LEmailSendSettingsDlg::Command(int id, int extra)
{
    if (id == kProviderConfirmedCommand || id == kProviderChangedCommand) {
        const int selected = CBGetCurSel(kHostId);
        if (selected >= 0) {
            char text[260];
            CBGetItemText(kHostId, selected, text);
            SetCheck(kSecureId, !std::strstr(text, ":25"));
        }
        return;
    }
    LDialog::Command(id, extra);
    if (id == kAppleMailId || id == kDirectId || id == kSMTPId)
        EnableControls();
}

void LEmailSendSettingsDlg::ShowTip(int id, const char* text, const char* title)
{
    m_tipControl = id;
    m_tipTitle = title ? title : "";
    m_tipText = text;
    BubbleTipShow(m_bubbleTip, id, text, 2, title);
}

bool LEmailSendSettingsDlg::CmOk()
{
    char text[260];
    CBGetTextAndTrim(kHostId, text);
    char host[260] = {0};
    if (text[0] && CBGetCurSel(kHostId) != 0)
        LEmailParseProviderHost(text, host);
    char user[260];
    char password[260];
    char reply[260];
    GetTextAndTrim(kUserNameId, user);
    GetPasswordTextAndTrim(kPasswordId, password);
    GetTextAndTrim(kReplyId, reply);
    const bool secure = GetCheck(kSecureId);
    const bool smtp = GetRadioCheck(kSMTPId);

    if (smtp && !reply[0]) {
        ShowTip(kReplyId, "If you choose SMTP you must enter a valid reply-to address. Enter your email address.",
                "Reply Email Required");
        return false;
    }
    if (smtp && !LEmail::ValidateAddress(reply)) {
        ShowTip(kReplyId, "Please enter a valid reply-to email address.", nullptr);
        return false;
    }
    if (LEmailOAuthIsRequiredBySMTPHost(host) && LEmailOAuthAuthorizeToken(GetRootView(), host) != LProcessResultDone)
        return false;
    if (smtp) {
        if (!host[0]) {
            ShowTip(kHostId,
                    "If you choose SMTP you must enter an SMTP mail host. Call your ISP if you don't know what your "
                    "SMTP mail host is.",
                    "Mail host required");
            return false;
        }
        if (!user[0]) {
            ShowTip(kUserNameId,
                    "If your SMTP server requires authentication, you must enter a SMTP username to connect to your "
                    "server.",
                    "User Name Required");
            return false;
        }
        if (!password[0]) {
            ShowTip(kPasswordId,
                    "If your SMTP server requires authentication, you must enter a valid SMTP password to connect to "
                    "your server.",
                    "Password Required");
            return false;
        }
    }

    LUserSettingSetString(kLEmailSettingsSection, "UseAppleMail", GetRadioCheck(kAppleMailId) ? "1" : "0");
    LUserSettingSetString(kLEmailSettingsSection, "UseSMTPHost", smtp ? "1" : "0");
    LUserSettingSetString(kLEmailSettingsSection, "MailSMTPHost", host);
    LUserSettingSetString(kLEmailSettingsSection, "SMTPUserName", user);
    LUserSettingSetPassword(kLEmailSettingsSection, "SMTPPassword", password);
    LUserSettingSetString(kLEmailSettingsSection, "ReplyToEmail", reply);
    LUserSettingSetString(kLEmailSettingsSection, "UseSSL", secure ? "1" : "0");
    LUserSettingSetString(kLEmailSettingsSection, "SetViewed", "1");
    return true;
}

void LEmailSendSettingsDlg::CmHelp()
{
    LOpenKnowledgeBaseTopic(kHelpTopic);
}

bool LEmail::SendSettingsDialog(PView* view)
{
    LEmailSendSettingsDlg dialog;
    return dialog.Open(view);
}
