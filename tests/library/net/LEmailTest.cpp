// E-mail settings: address and list checks, the list walk, the provider
// table and its host parsing, the OAuth hosts and their stored tokens, and
// the first-use defaults.

#include "library/net/LEmail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "library/core/LSettings.h"

namespace {

TEST(LEmailAddressTest, SingleAddresses)
{
    // A local part may have 64 characters: local64 before the domain is accepted, and the row with
    // one more 'l', 65 in all, is refused.
    const std::string local64(64, 'l');
    const std::string domain = "@" + std::string(60, 'd') + ".com";
    std::string long321 = std::string(64, 'a') + "@";
    // The 65 characters of 64 'a' and '@' grow by 8 a turn to 321, are cut to 317, gain "com" and
    // are padded to 321. That is one more than 64 + 1 + 255 = 320, with a domain of 256
    // characters.
    while (long321.size() < 317)
        long321 += "bbbbbbb.";
    long321 = long321.substr(0, 317) + "com";
    long321.resize(321, 'x');
    std::string ok320 = long321.substr(0, 316) + "x.com";
    ok320 = ok320.substr(0, 320);
    struct Case {
        std::string address;
        bool valid;
    };
    // A dot in the local part may stand neither first, last nor beside another dot. The domain
    // needs a dot but no empty label, takes hyphens inside it but not at its ends, and refuses the
    // underscore that the local part allows. A blank or a byte above 127 is refused as well.
    const Case cases[] = {
        {"ann@example.com", true},
        {"a.b-c+tag!#$%&'*/=?^_`{|}~@mail-1.example.co.uk", true},
        {".ann@example.com", false},
        {"ann.@example.com", false},
        {"an..n@example.com", false},
        {"ann@examplecom", false},
        {"ann@-example.com", false},
        {"ann@example.com-", false},
        {"ann@example..com", false},
        {"ann@exa_mple.com", false},
        {"ann@exa@mple.com", false},
        {"@example.com", false},
        {"ann@", false},
        {"annexample.com", false},
        {"an n@example.com", false},
        {"\xC3\xA4nn@example.com", false},
        {"", false},
        {local64 + domain, true},
        {local64 + "l" + domain, false},
        {long321, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LEmail::ValidateAddressSingle(c.address.c_str()), c.valid) << c.address;
    EXPECT_FALSE(LEmail::ValidateAddressSingle(nullptr));
    for (int c = 0; c < 256; ++c) {
        // strchr also finds the terminating NUL, so without the c != 0 guard character 0 would
        // count as allowed. The dot is not in the set: it has placement rules of its own and is no
        // atext character.
        const bool atext = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           (c != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~", c));
        EXPECT_EQ(LEmail::IsAtextCharacter(c), atext) << c;
    }
}

// Collects what the iterator yields. The first address is there right after construction, so it is
// taken before the first Next; a list without a usable start is empty at once. When Next returns
// false the iterator must report itself empty.
std::vector<std::string> Walk(const char* list)
{
    std::vector<std::string> out;
    LEmailAddressListIterator walk(list);
    if (!walk.IsEmpty()) {
        out.push_back(walk.GetAddress());
        while (walk.Next())
            out.push_back(walk.GetAddress());
    }
    EXPECT_TRUE(walk.IsEmpty()) << list;
    return out;
}

TEST(LEmailAddressTest, ListsAndTheirWalk)
{
    struct Case {
        const char* list;
        bool valid;
        std::vector<std::string> walk;
    };
    const Case cases[] = {
        {"ann@example.com", true, {"ann@example.com"}},
        {"ann@example.com, bob@example.org", true, {"ann@example.com", "bob@example.org"}},
        {" \tann@example.com ,\r\n bob@example.org\t,cy@example.net ", false, {}},
        {"ann@example.com ,\r\n bob@example.org\t,cy@example.net ", true,
         {"ann@example.com", "bob@example.org", "cy@example.net"}},
        {"ann@example.com bob@example.org", false, {"ann@example.com"}},
        {"ann@example.com,", false, {"ann@example.com"}},
        {"ann@example.com,,bob@example.org", false, {"ann@example.com"}},
        {"ann@example.com;bob@example.org", false, {"ann@example.com;bob@example.org"}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LEmail::ValidateAddress(c.list), c.valid) << c.list;
        EXPECT_EQ(Walk(c.list), c.walk) << c.list;
    }
    // An address longer than the walk's buffer is cut, and the walk goes on
    // after the whole of it.
    const std::string huge = std::string(400, 'h') + "@example.com, bob@example.org";
    const std::vector<std::string> walked = Walk(huge.c_str());
    // An assertion that ends the test, because the next lines index both elements.
    ASSERT_EQ(walked.size(), 2u);
    EXPECT_EQ(walked[0], std::string(259, 'h'));
    EXPECT_EQ(walked[1], "bob@example.org");
    EXPECT_FALSE(LEmail::ValidateAddress(huge.c_str()));
}

TEST(LEmailProviderTest, TheTableAndItsHosts)
{
    size_t count = 0;
    const LEmailProvider* rows = LEmailGetProviders(count);
    ASSERT_EQ(count, 53u); // 52 rows and the separator
    EXPECT_EQ(rows[kLEmailPopularProviderCount].m_text, nullptr);
    int port25 = 0;
    std::set<std::string> hosts, texts;
    for (size_t i = 0; i < count; ++i) {
        // The separator has a null text, from which no std::string may be built.
        if (i == kLEmailPopularProviderCount)
            continue;
        const std::string text = rows[i].m_text;
        // The combo box keeps one entry per text.
        EXPECT_TRUE(texts.insert(text).second) << text;
        ASSERT_NE(text.find(" ["), std::string::npos) << text;
        ASSERT_EQ(text.back(), ']') << text;
        char host[260];
        LEmailParseProviderHost(text.c_str(), host);
        // The expected host lies between '[' and the final ']'. For "Gmail [smtp.gmail.com]" the
        // bracket is at 6 and the size is 22, so 22 - 6 - 2 = 14 characters are taken from
        // position 7.
        EXPECT_EQ(std::string(host), text.substr(text.find('[') + 1, text.size() - text.find('[') - 2));
        hosts.insert(host);
        if (std::strstr(host, ":25")) {
            ++port25;
            EXPECT_GT(i, kLEmailPopularProviderCount) << "popular rows carry no port";
        }
    }
    EXPECT_EQ(port25, 6);
    EXPECT_EQ(std::string(rows[0].m_text), "Gmail [smtp.gmail.com]");
    EXPECT_EQ(std::string(rows[count - 1].m_text).rfind("zoho", 0), 0u);
    // Every OAuth host is in the table, and they alone need OAuth.
    for (const char* oauth : {kLEmailGmailSMTPHost, kLEmailOutlookSMTPHost, kLEmailOffice365SMTPHost}) {
        EXPECT_EQ(hosts.count(oauth), 1u) << oauth;
        EXPECT_TRUE(LEmailOAuthIsRequiredBySMTPHost(oauth));
    }
    int oauthRows = 0;
    // The hosts are a set, so a host shared by several rows is counted once.
    for (const std::string& host : hosts)
        oauthRows += LEmailOAuthIsRequiredBySMTPHost(host.c_str());
    EXPECT_EQ(oauthRows, 3);
    // The host is compared exactly: other letter case or an added port makes it an ordinary host.
    EXPECT_FALSE(LEmailOAuthIsRequiredBySMTPHost("SMTP.GMAIL.COM"));
    EXPECT_FALSE(LEmailOAuthIsRequiredBySMTPHost("smtp.gmail.com:587"));
    EXPECT_FALSE(LEmailOAuthIsRequiredBySMTPHost(nullptr));

    struct Case {
        const char* text;
        const char* host;
    };
    // Text typed by hand need not follow the table's form. Without a bracket the whole text is the
    // host, with outer blanks trimmed and a port kept. After '[' the host runs to ']' or, if that
    // is missing, to the end, and what follows ']' is dropped.
    const Case typed[] = {
        {"  mail.example.com  ", "mail.example.com"},
        {"mail.example.com:2525", "mail.example.com:2525"},
        {"Example [ smtp.example.com:465", "smtp.example.com:465"},
        {"Example [smtp.example.com] trailing", "smtp.example.com"},
        {"", ""},
    };
    for (const Case& c : typed) {
        char host[260];
        LEmailParseProviderHost(c.text, host);
        EXPECT_STREQ(host, c.host) << c.text;
    }
    char host[260];
    const std::string huge = "[" + std::string(300, 'x') + "]";
    LEmailParseProviderHost(huge.c_str(), host);
    // The 300 characters are cut to the 260-byte buffer less its terminating NUL.
    EXPECT_EQ(std::strlen(host), 259u);
}

class StaticProcess : public LProcessInterfaceVoid {};

TEST(LEmailOAuthTest, TokensOfTheOAuthHostsAndNoneForOthers)
{
    StaticProcess process;
    // Both Microsoft hosts read this one token, while Gmail has a section of its own.
    LUserSettingSetPassword("MicrosoftAuth", "AccessToken", "ms-token");
    LUserSettingSetPassword("GmailAuthCache", "AccessToken", "g-token");
    struct Case {
        const char* host;
        const char* token;
    };
    const Case cases[] = {
        {kLEmailOutlookSMTPHost, "ms-token"},
        {kLEmailOffice365SMTPHost, "ms-token"},
        {kLEmailGmailSMTPHost, "g-token"},
        {"smtp.example.com", "unchanged"},
    };
    for (const Case& c : cases) {
        // The preset text shows that a host without OAuth leaves the caller's string alone instead
        // of emptying it.
        LStringLongTemplate<char> token("unchanged");
        LEmailGetOAuthToken(process, c.host, token);
        EXPECT_STREQ(token.GetString(), c.token) << c.host;
    }
    EXPECT_EQ(LEmailOAuthIsTokenValid(process, "smtp.example.com"), LProcessResultFailed);
    EXPECT_EQ(LEmailOAuthTestAuthorizationStatus(process, "smtp.example.com"), LProcessResultFailed);
    // Stored enciphered, never as the plain token.
    char raw[260];
    LUserSettingGetString("MicrosoftAuth", "AccessToken", "", raw);
    EXPECT_STRNE(raw, "ms-token");
}

TEST(LEmailSettingsTest, FirstUseDefaultsAreTakenOnce)
{
    // Filled beforehand, so that the empty strings below prove that a failing call clears both
    // buffers.
    char host[260] = "x";
    char account[260] = "y";
    // No platform mail configuration exists here.
    EXPECT_FALSE(LEmailGetDefaultSettings(host, account));
    EXPECT_STREQ(host, "");
    EXPECT_STREQ(account, "");

    // The first call stores the mark "1" in DefaultsSet. The second call below finds it and must
    // leave the host stored in between as it is.
    LEmail::CheckInstallDefaults();
    char set[260];
    LUserSettingGetString("Email", "DefaultsSet", "", set);
    EXPECT_STREQ(set, "1");
    // What the user stored afterwards is never overwritten.
    LUserSettingSetString("Email", "MailSMTPHost", "mine.example.com");
    LEmail::CheckInstallDefaults();
    char stored[260];
    LUserSettingGetString("Email", "MailSMTPHost", "", stored);
    EXPECT_STREQ(stored, "mine.example.com");
}

} // namespace
