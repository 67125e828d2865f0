#include "library/net/LEmail.h"

#include <cstring>

#include "library/core/LSettings.h"
#include "library/net/LIPConnect.h"

namespace {

bool IsListBlank(unsigned char c)
{
    return c >= 0x01 && c <= 0x20;
}

// An address ends at the first blank, tab or comma (or the end).
bool EndsAddress(char c)
{
    return c == 0 || c == ' ' || c == '\t' || c == ',';
}

bool IsAsciiLetterOrDigit(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The checks of one address on a counted text, so that a list is checked
// in place whatever the length of its addresses.
bool ValidateAddressRange(const char* text, size_t length)
{
    if (length > 320)
        return false;
    const char* at = static_cast<const char*>(std::memchr(text, '@', length));
    if (!at)
        return false;
    const size_t localLength = static_cast<size_t>(at - text);
    const char* domain = at + 1;
    const size_t domainLength = length - localLength - 1;

    if (localLength < 1 || localLength > 64 || text[0] == '.' || text[localLength - 1] == '.')
        return false;
    for (size_t i = 0; i < localLength; ++i) {
        const char c = text[i];
        if (c == '.') {
            if (i + 1 < localLength && text[i + 1] == '.')
                return false;
        } else if (!LEmail::IsAtextCharacter(static_cast<unsigned char>(c))) {
            return false;
        }
    }

    if (domainLength < 1 || domainLength > 255)
        return false;
    if (!IsAsciiLetterOrDigit(static_cast<unsigned char>(domain[0])) ||
        !IsAsciiLetterOrDigit(static_cast<unsigned char>(domain[domainLength - 1])))
        return false;
    bool dot = false;
    for (size_t i = 0; i < domainLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(domain[i]);
        if (c == '.') {
            dot = true;
            if (i + 1 < domainLength && domain[i + 1] == '.')
                return false;
        } else if (!IsAsciiLetterOrDigit(c) && c != '-') {
            return false;
        }
    }
    return dot;
}

// Copies the address at p into out (cut at 259 bytes) and returns the
// position after the whole address.
const char* CopyAddress(const char* p, char* out)
{
    size_t n = 0;
    while (!EndsAddress(*p)) {
        if (n < 259)
            out[n++] = *p;
        ++p;
    }
    out[n] = 0;
    return p;
}

const char* SkipListBlanks(const char* p)
{
    while (IsListBlank(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Display name, a blank and the SMTP host in brackets. Hosts marked ":25"
// take no secure connection by default. Every text is unique: the combo
// box that shows them keeps one entry per text.
constexpr LEmailProvider kProviders[] = {
    {"Gmail [smtp.gmail.com]"},
    {"Hotmail / Live [smtp-mail.outlook.com]"},
    {"Outlook [smtp-mail.outlook.com]"},
    {"Office 365 [smtp.office365.com]"},
    {"Yahoo Mail [smtp.mail.yahoo.com]"},
    {"AOL [smtp.aol.com]"},
    {"AT&T [smtp.mail.att.net]"},
    {"Comcast [smtp.comcast.net]"},
    {"Verizon [smtp.verizon.net]"},
    {nullptr},
    {"1&1 (1and1) [smtp.1and1.com]"},
    {"1&1 Deutschland [smtp.1und1.de]"},
    {"163 [smtp.163.com]"},
    {"AOL Mail [smtp.aol.com]"},
    {"AT&T Mail [smtp.mail.att.net]"},
    {"BT Connect [smtp.btconnect.com:25]"},
    {"BT Openworld [mail.btopenworld.com:25]"},
    {"BT Internet [mail.btinternet.com:25]"},
    {"Comcast Xfinity [smtp.comcast.net]"},
    {"Daum [smtp.daum.net]"},
    {"Email USA.NET [smtp.postoffice.net]"},
    {"freenet (Germany) [mx.freenet.de]"},
    {"Gmail (Google) [smtp.gmail.com]"},
    {"GMX (international) [smtp.gmx.com]"},
    {"GMX (Germany) [mail.gmx.net]"},
    {"Hanmail [smtp.hanmail.net]"},
    {"Hotmail [smtp-mail.outlook.com]"},
    {"Laposte [smtp.laposte.net]"},
    {"Live [smtp-mail.outlook.com]"},
    {"Mail.com (international) [smtp.mail.com]"},
    {"Mail.ru (Russia) [smtp.mail.ru]"},
    {"Naver [smtp.naver.com]"},
    {"NTL World [smtp.ntlworld.com]"},
    {"O2 (United Kingdom) [smtp.o2.co.uk:25]"},
    {"O2 Online Deutschland [mail.o2online.de:25]"},
    {"Office 365 (Microsoft) [smtp.office365.com]"},
    {"Orange (France) [smtp.orange.fr]"},
    {"Outlook.com [smtp-mail.outlook.com]"},
    {"QQ [smtp.qq.com]"},
    {"Rackspace [secure.emailsrvr.com]"},
    {"Rambler [smtp.rambler.ru]"},
    {"Sina [smtp.sina.com:25]"},
    {"T-Online Deutschland [securesmtp.t-online.de]"},
    {"Verizon Mail [smtp.verizon.net]"},
    {"Verizon (Yahoo) [smtp.verizon.net]"},
    {"Web.de (Germany) [smtp.web.de]"},
    {"Yahoo AU/NZ [smtp.mail.yahoo.com.au]"},
    {"Yahoo Mail (international) [smtp.mail.yahoo.com]"},
    {"Yahoo Mail Plus [plus.smtp.mail.yahoo.com]"},
    {"Yahoo UK [smtp.mail.yahoo.co.uk]"},
    {"Yahoo Japan [smtp.mail.yahoo.co.jp]"},
    {"Yandex [smtp.yandex.com]"},
    {"zoho Mail [smtp.zoho.com]"},
};

bool IsSettingHost(const char* host, const char* name, const char* fallback)
{
    char configured[260];
    LUserSettingGetString(kLEmailSettingsSection, name, fallback, configured);
    return std::strcmp(host, configured) == 0;
}

} // namespace

bool LEmail::IsAtextCharacter(int character)
{
    if (character < 0 || character > 127)
        return false;
    if (IsAsciiLetterOrDigit(static_cast<unsigned char>(character)))
        return true;
    return character != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~", character) != nullptr;
}

bool LEmail::ValidateAddressSingle(const char* address)
{
    if (!address)
        return false;
    return ValidateAddressRange(address, std::strlen(address));
}

bool LEmail::ValidateAddress(const char* list)
{
    if (!list)
        return false;
    const char* p = list;
    for (;;) {
        const char* start = p;
        while (!EndsAddress(*p))
            ++p;
        if (!ValidateAddressRange(start, static_cast<size_t>(p - start)))
            return false;
        p = SkipListBlanks(p);
        // Blanks after the last address end the list as well as its end.
        if (*p == 0)
            return true;
        if (*p != ',')
            return false;
        p = SkipListBlanks(p + 1);
    }
}

LEmailAddressListIterator::LEmailAddressListIterator(const char* list)
{
    m_address[0] = 0;
    m_position = list ? list : "";
    m_position = SkipListBlanks(CopyAddress(m_position, m_address));
}

bool LEmailAddressListIterator::Next()
{
    if (m_address[0] == 0 || *m_position != ',') {
        m_address[0] = 0;
        return false;
    }
    m_position = SkipListBlanks(m_position + 1);
    m_position = SkipListBlanks(CopyAddress(m_position, m_address));
    return m_address[0] != 0;
}

const LEmailProvider* LEmailGetProviders(size_t& count)
{
    count = sizeof kProviders / sizeof kProviders[0];
    return kProviders;
}

void LEmailParseProviderHost(const char* text, char* host)
{
    host[0] = 0;
    if (!text)
        return;
    while (IsListBlank(static_cast<unsigned char>(*text)))
        ++text;
    const char* start = text;
    const char* end = text + std::strlen(text);
    if (const char* open = std::strchr(text, '[')) {
        start = open + 1;
        const char* close = std::strchr(start, ']');
        end = close ? close : end;
    }
    while (start < end && IsListBlank(static_cast<unsigned char>(*start)))
        ++start;
    while (end > start && IsListBlank(static_cast<unsigned char>(end[-1])))
        --end;
    size_t n = static_cast<size_t>(end - start);
    if (n > 259)
        n = 259;
    std::memcpy(host, start, n);
    host[n] = 0;
}

bool LEmailGetDefaultSettingsAppleMail(char* host, char* account)
{
    // The platform keeps no mail preferences that we could read; the session
    // never opens, so no defaults are found.
    LInternetConfig config;
    if (!config.Open())
        return false;
    return host[0] != 0 && account[0] != 0;
}

bool LEmailGetDefaultSettings(char* host, char* account)
{
    host[0] = 0;
    account[0] = 0;
    return LEmailGetDefaultSettingsAppleMail(host, account);
}

void LEmail::CheckInstallDefaults()
{
    char set[260];
    LUserSettingGetString(kLEmailSettingsSection, "DefaultsSet", "", set);
    if (set[0] != 0 && std::strcmp(set, "0") != 0)
        return;
    LUserSettingSetString(kLEmailSettingsSection, "DefaultsSet", "1");
    char host[260];
    char account[260];
    if (LEmailGetDefaultSettings(host, account)) {
        LUserSettingSetString(kLEmailSettingsSection, "MailSMTPHost", host);
        LUserSettingSetString(kLEmailSettingsSection, "ReplyToEmail", account);
    }
}

bool LEmailIsGmailSMTPHost(const char* host)
{
    return host && IsSettingHost(host, "GmailSMTPHost", kLEmailGmailSMTPHost);
}

bool LEmailIsMicrosoftSMTPHost(const char* host)
{
    return host && (IsSettingHost(host, "OutlookSMTPHost", kLEmailOutlookSMTPHost) ||
                    IsSettingHost(host, "Office365SMTPHost", kLEmailOffice365SMTPHost));
}

bool LEmailOAuthIsRequiredBySMTPHost(const char* host)
{
    return LEmailIsGmailSMTPHost(host) || LEmailIsMicrosoftSMTPHost(host);
}

void LEmailGetOAuthToken(LProcessInterface&, const char* host, LStringLongTemplate<char>& token)
{
    if (LEmailIsMicrosoftSMTPHost(host))
        LUserSettingGetPassword("MicrosoftAuth", "AccessToken", "", token);
    else if (LEmailIsGmailSMTPHost(host))
        LUserSettingGetPassword(kLEmailGmailAuthCache, "AccessToken", "", token);
}

