// The Microsoft sign-in: the browser round trip answered through the
// URL-scheme handler, the token endpoint behind a TLS relay (exact form
// bodies, stored and enciphered values, refusals), the token answer's
// reader, the renewal and the validity test against a scripted profile
// interface.

#include "library/net/LMicrosoftAuth.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "tests/library/net/NetTestSupport.h"
#include "tests/library/net/SignInTestSupport.h"
#include "tests/library/net/TLSRelay.h"

namespace {

using signintest::BrowserStandIn;
using signintest::SignInProcess;

const char* kSection = kLMicrosoftAuthSection;
const char* kScopes = "https://outlook.office.com/SMTP.Send offline_access";
const char* kEncodedScopes = "https%3A%2F%2Foutlook.office.com%2FSMTP.Send%20offline_access";

using Service = signintest::AnsweringServer;
using signintest::Body;
using signintest::Json;

std::string Secret(const char* name) { return signintest::StoredSecret(kSection, name); }

std::string Plain(const char* name) { return signintest::StoredString(kSection, name); }

class LMicrosoftAuthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LUserSettingDeleteSection(kSection);
        LUserSettingDeleteSection(kLMicrosoftAuthConfigSection);
        LUserSettingSetString(kLMicrosoftAuthConfigSection, "ClientID", "ms-client");
        LUserSettingSetPassword(kLMicrosoftAuthConfigSection, "ClientSecret", "s3cr&t");
    }
    void TearDown() override
    {
        LUserSettingDeleteSection(kSection);
        LUserSettingDeleteSection(kLMicrosoftAuthConfigSection);
    }
    // The token endpoint behind TLS; false when the relay cannot run here.
    bool StartTokenEndpoint(Service& service)
    {
        if (!m_relay.Start(service.Port()))
            return false;
        LUserSettingSetString(kLMicrosoftAuthConfigSection, "LoginAddress", m_relay.Url("").c_str());
        return true;
    }
    void PointGraphAt(Service& service)
    {
        LUserSettingSetString(kLMicrosoftAuthConfigSection, "GraphAddress", service.Address().c_str());
    }
    void StoreSignIn(long long left, const char* refresh)
    {
        LUserSettingSetPassword(kSection, "AccessToken", "old-access");
        LUserSettingSetPassword(kSection, "RefreshToken", refresh);
        LUserSettingSetString(kSection, "AccessTokenExpires", std::to_string(time(nullptr) + left).c_str());
    }
    nettest::TLSRelay m_relay;
};

TEST_F(LMicrosoftAuthTest, SignInAcceptsBothRedirectFormsAndStoresTheTokens)
{
    Service token({Json(R"({"token_type":"Bearer","access_token":"EwB.new","expires_in":3599.9,)"
                        R"("refresh_token":"M.R3"})")});
    if (!StartTokenEndpoint(token))
        GTEST_SKIP() << "python3 or openssl is missing";
    const char* redirects[] = {"reriru.duveziz://msauth/?code=M.C5%2F1&state=x", "reriru.duveziz://msauth?code=M.C5%2F1"};
    for (const char* redirect : redirects) {
        StoreSignIn(5000, "stale");
        BrowserStandIn browser;
        browser.Answer(redirect);
        SignInProcess process;
        const long long before = time(nullptr);
        ASSERT_EQ(LMicrosoftAuthLogin(process, kScopes), 0) << process.error;
        const long long after = time(nullptr);

        ASSERT_EQ(browser.Opened().size(), 1u);
        EXPECT_EQ(browser.Opened()[0], m_relay.Url("/consumers/oauth2/v2.0/authorize?client_id=ms-client") +
                                           "&response_type=code&redirect_uri=reriru.duveziz://msauth&scope=" +
                                           kEncodedScopes + "&response_mode=query");
        const std::string request = token.Requests().back();
        EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /consumers/oauth2/v2.0/token HTTP/1.0");
        EXPECT_NE(request.find("\r\nHost: localhost:"), std::string::npos);
        EXPECT_EQ(Body(request), std::string("client_id=ms-client&scope=") + kEncodedScopes +
                                     "&code=M.C5%2F1&redirect_uri=reriru.duveziz%3A%2F%2Fmsauth"
                                     "&grant_type=authorization_code");
        EXPECT_EQ(Secret("AccessToken"), "EwB.new");
        EXPECT_EQ(Secret("RefreshToken"), "M.R3");
        EXPECT_EQ(Plain("AccessToken"), "");
        const long long expires = std::stoll(Plain("AccessTokenExpires"));
        EXPECT_GE(expires, before + 3599);
        EXPECT_LE(expires, after + 3599);
    }
    EXPECT_EQ(token.Requests().size(), 2u);
}

TEST_F(LMicrosoftAuthTest, RefusedSignInsFailWithTheirTextsAndLeaveNoTokens)
{
    Service token({Json(R"({"error":"invalid_grant"})", 400)});
    if (!StartTokenEndpoint(token))
        GTEST_SKIP() << "python3 or openssl is missing";
    struct Case {
        const char* redirect;
        const char* error;
        size_t requests;
    } cases[] = {
        {"reriru.duveziz://msauth#code=abc", "Couldn't parse authorization request token from response.", 0},
        {"reriru.duveziz://msauth?error=access_denied", "Couldn't parse authorization request token from response.",
         0},
        {"reriru.duveziz://msauth?code=abc", "Couldn't parse access token from response.", 1},
    };
    for (const Case& c : cases) {
        StoreSignIn(5000, "stale");
        BrowserStandIn browser;
        browser.Answer(c.redirect);
        SignInProcess process;
        EXPECT_EQ(LMicrosoftAuthLogin(process, kScopes), 2) << c.redirect;
        EXPECT_EQ(process.error, c.error) << c.redirect;
        EXPECT_EQ(Secret("AccessToken"), "");
        EXPECT_EQ(Secret("RefreshToken"), "");
    }
    EXPECT_EQ(token.Requests().size(), 1u);

    // A token endpoint that cannot be reached.
    LUserSettingSetString(kLMicrosoftAuthConfigSection, "LoginAddress", "https://127.0.0.1:1");
    BrowserStandIn browser;
    browser.Answer("reriru.duveziz://msauth?code=abc");
    SignInProcess process;
    EXPECT_EQ(LMicrosoftAuthLogin(process, kScopes), 2);
    EXPECT_EQ(process.error, "Couldn't request access token.");

    // Cancelled while the browser is open.
    BrowserStandIn silent;
    SignInProcess cancelled;
    cancelled.StopIn(250);
    const long long start = nettest::NowMs();
    EXPECT_EQ(LMicrosoftAuthLogin(cancelled, kScopes), 1);
    EXPECT_LT(nettest::NowMs() - start, 250 + 200 + nettest::kStopSlackMs);

    // With the client identifier set empty nothing is deleted or opened.
    StoreSignIn(5000, "kept");
    LUserSettingSetString(kLMicrosoftAuthConfigSection, "ClientID", "");
    BrowserStandIn unused;
    SignInProcess unconfigured;
    EXPECT_EQ(LMicrosoftAuthLogin(unconfigured, kScopes), 2);
    EXPECT_NE(unconfigured.error.find("client identifier"), std::string::npos);
    EXPECT_TRUE(unused.Opened().empty());
    EXPECT_EQ(Secret("RefreshToken"), "kept");
}

TEST_F(LMicrosoftAuthTest, TokenAnswersNeedAStringTokenAndANonZeroLifetime)
{
    struct Case {
        const char* answer;
        int result;
        const char* access;
        long long lifetime;
        const char* refresh;
    } cases[] = {
        {R"({"access_token":"a","expires_in":3599.9,"refresh_token":"r"})", 0, "a", 3599, "r"},
        {R"({"access_token":"a","expires_in":3600})", 0, "a", 3600, ""},
        {R"({"access_token":"a","expires_in":60,"refresh_token":7})", 0, "a", 60, ""},
        {R"({"access_token":"a","expires_in":0,"refresh_token":"r"})", 2, "", 0, ""},
        {R"({"access_token":"a","refresh_token":"r"})", 2, "", 0, ""},
        {R"({"access_token":"a","expires_in":"3599"})", 2, "", 0, ""},
        {R"({"access_token":5,"expires_in":3599})", 2, "", 0, ""},
        {R"({"access_token":"","expires_in":3599})", 2, "", 0, ""},
        {R"({"access_token":"a",)", 2, "", 0, ""},
    };
    for (const Case& c : cases) {
        SignInProcess process;
        LStringLongTemplate<char> access("x"), refresh("y");
        LDateTime expires;
        expires.m_time = 42;
        const long long before = time(nullptr);
        EXPECT_EQ(LMicrosoftAuthAccessTokenParse(process, access, expires, refresh, c.answer), c.result) << c.answer;
        EXPECT_STREQ(access.GetString(), c.access) << c.answer;
        if (c.result == 0) {
            EXPECT_GE(expires.m_time, before + c.lifetime);
            EXPECT_LE(expires.m_time, time(nullptr) + c.lifetime);
            EXPECT_STREQ(refresh.GetString(), c.refresh);
        }
    }
    // A lifetime past what a time can hold keeps the token in the far
    // future instead of wrapping its expiry into the past.
    SignInProcess process;
    LStringLongTemplate<char> access, refresh;
    LDateTime expires;
    EXPECT_EQ(LMicrosoftAuthAccessTokenParse(process, access, expires, refresh,
                                             R"({"access_token":"a","expires_in":33333333333333333333333333})"),
              0);
    EXPECT_EQ(expires.m_time, INT64_MAX);
}

TEST_F(LMicrosoftAuthTest, ValidityDropsTokensNearExpiryOrRefusedByTheProfile)
{
    Service profile({Json(R"({"id":"1"})"), Json(R"({"error":{"code":"InvalidAuthenticationToken"}})", 401)});
    PointGraphAt(profile);
    SignInProcess process;

    StoreSignIn(1199, "r");
    EXPECT_EQ(LMicrosoftAuthAccessTokenIsValid(process), 2);
    EXPECT_EQ(Secret("AccessToken"), "");
    EXPECT_EQ(Plain("AccessTokenExpires"), "");
    EXPECT_EQ(Secret("RefreshToken"), "r");
    EXPECT_TRUE(profile.Requests().empty());

    StoreSignIn(1201, "r");
    EXPECT_EQ(LMicrosoftAuthAccessTokenIsValid(process), 0);
    ASSERT_EQ(profile.Requests().size(), 1u);
    EXPECT_EQ(profile.Requests()[0], "GET /v1.0/me HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Bearer old-access\r\n\r\n");
    EXPECT_EQ(Secret("AccessToken"), "old-access");

    // The service no longer takes the token.
    EXPECT_EQ(LMicrosoftAuthAccessTokenIsValid(process), 2);
    EXPECT_EQ(Secret("AccessToken"), "");
    EXPECT_EQ(Secret("RefreshToken"), "r");

    // No token at all: nothing asked, nothing deleted.
    LUserSettingSetString(kSection, "AccessTokenExpires", "99999999999");
    EXPECT_EQ(LMicrosoftAuthAccessTokenIsValid(process), 2);
    EXPECT_EQ(Plain("AccessTokenExpires"), "99999999999");
    EXPECT_EQ(profile.Requests().size(), 2u);
}

TEST_F(LMicrosoftAuthTest, RenewalPostsTheRefreshTokenOrFallsBackToTheValidityTest)
{
    Service token({Json(R"({"access_token":"EwB.2","expires_in":3600,"refresh_token":"M.R4"})"),
                   Json(R"({"access_token":"EwB.3","expires_in":3600})"), Json(R"({"error":"invalid_grant"})", 400),
                   Json(R"({"access_token":"EwB.6","expires_in":3600})")});
    if (!StartTokenEndpoint(token))
        GTEST_SKIP() << "python3 or openssl is missing";
    Service profile({Json("{}")});
    PointGraphAt(profile);

    StoreSignIn(100, "M.R/3");
    SignInProcess process;
    ASSERT_EQ(LMicrosoftAuthRefresh(process, kScopes), 0) << process.error;
    EXPECT_EQ(process.status.at(0), "Refreshing access token");
    ASSERT_EQ(token.Requests().size(), 1u);
    EXPECT_EQ(Body(token.Requests()[0]), std::string("client_id=ms-client&client_secret=s3cr%26t&scope=") +
                                             kEncodedScopes +
                                             "&refresh_token=M.R%2F3&redirect_uri=reriru.duveziz%3A%2F%2Fmsauth"
                                             "&grant_type=refresh_token");
    EXPECT_EQ(Secret("AccessToken"), "EwB.2");
    EXPECT_EQ(Secret("RefreshToken"), "M.R4");

    // An answer without a refresh token leaves the stored one empty.
    ASSERT_EQ(LMicrosoftAuthRefresh(process, kScopes), 0);
    EXPECT_EQ(Secret("AccessToken"), "EwB.3");
    EXPECT_EQ(Secret("RefreshToken"), "");

    // Without a refresh token the cached token is tested instead.
    EXPECT_EQ(LMicrosoftAuthRefresh(process, kScopes), 0);
    EXPECT_EQ(token.Requests().size(), 2u);
    EXPECT_EQ(profile.Requests().size(), 1u);

    // A refused renewal removes the access token and keeps the refresh token.
    StoreSignIn(5000, "M.R5");
    SignInProcess refused;
    EXPECT_EQ(LMicrosoftAuthRefresh(refused, kScopes), 2);
    EXPECT_EQ(refused.error, "Couldn't parse access token from response.");
    EXPECT_EQ(Secret("AccessToken"), "");
    EXPECT_EQ(Secret("RefreshToken"), "M.R5");

    // Without the settings the application's own registration is sent.
    LUserSettingDeleteItem(kLMicrosoftAuthConfigSection, "ClientID");
    LUserSettingDeleteItem(kLMicrosoftAuthConfigSection, "ClientSecret");
    StoreSignIn(100, "M.R6");
    SignInProcess unconfigured;
    ASSERT_EQ(LMicrosoftAuthRefresh(unconfigured, kScopes), 0) << unconfigured.error;
    ASSERT_EQ(token.Requests().size(), 4u);
    EXPECT_EQ(Body(token.Requests()[3]).rfind("client_id=Zerirudev&client_secret=Vederovuzu&scope=", 0), 0u);
}

} // namespace
