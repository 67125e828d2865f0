// The Google sign-in: the browser round trip answered through the
// URL-scheme handler, the code exchange and the renewal against a scripted
// token endpoint (exact requests, stored and enciphered values, refusals),
// the validity bound and the scope bookkeeping.

#include "library/net/LGoogleAuth.h"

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

// Section of the user settings that every test signs in to; the fixture deletes it before and
// after each test, so tokens from one test can't satisfy another.
constexpr const char* kSection = "GoogleDriveAuthCache";
const std::string kFile = "https://www.googleapis.com/auth/drive.file";
// A textual prefix of both kFile and kReadOnly. The coverage cases rely on that: holding this
// scope answers a request for either of the longer ones, but not the reverse.
const std::string kDrive = "https://www.googleapis.com/auth/drive";
const std::string kReadOnly = "https://www.googleapis.com/auth/drive.readonly";

using TokenEndpoint = signintest::AnsweringServer;
using signintest::Body;
using signintest::Json;

std::string Secret(const char* name) { return signintest::StoredSecret(kSection, name); }

// Reads the same section as Secret, but as an ordinary string. Asking both for one name shows
// whether a token was stored enciphered or readable.
std::string Plain(const char* name) { return signintest::StoredString(kSection, name); }

class LGoogleAuthTest : public ::testing::Test {
protected:
    // Both sections are emptied first, so settings left by an interrupted run have no effect.
    // TokenAddress stays unset here, so a test that gets as far as a token request has to set it,
    // usually through PointAt.
    void SetUp() override
    {
        LUserSettingDeleteSection(kSection);
        LUserSettingDeleteSection(kLGoogleAuthConfigSection);
        LUserSettingSetString(kLGoogleAuthConfigSection, "ClientID", "cid-1.apps.example");
        LUserSettingSetString(kLGoogleAuthConfigSection, "AuthorizeAddress", "https://signin.test/");
    }
    void TearDown() override
    {
        LUserSettingDeleteSection(kSection);
        LUserSettingDeleteSection(kLGoogleAuthConfigSection);
    }
    // The endpoint is a local of the test and its address differs per instance, so this is called
    // again for each new endpoint and the endpoint must outlive the request.
    void PointAt(TokenEndpoint& endpoint)
    {
        LUserSettingSetString(kLGoogleAuthConfigSection, "TokenAddress", endpoint.Address().c_str());
    }
    // Puts a finished sign-in in place without a browser. expiresIn counts seconds from now and
    // may be negative for an expired token; the expiry is stored as decimal epoch seconds. An
    // empty refresh stands for a sign-in that can't be renewed.
    void StoreSignIn(const char* scopes, long long expiresIn, const char* refresh = "1//refresh")
    {
        LUserSettingSetPassword(kSection, "AccessToken", "old-access");
        LUserSettingSetPassword(kSection, "RefreshToken", refresh);
        LUserSettingSetString(kSection, "AccessTokenExpires", std::to_string(time(nullptr) + expiresIn).c_str());
        LUserSettingSetString(kSection, "Scopes", scopes);
    }
};

TEST_F(LGoogleAuthTest, SignInTradesTheRedirectedCodeForStoredTokens)
{
    TokenEndpoint endpoint({Json(R"({"access_token":"ya29.new","expires_in":3599,"refresh_token":"1//r-9",)"
                                 R"("scope":"https://www.googleapis.com/auth/drive.file","token_type":"Bearer"})")});
    PointAt(endpoint);
    BrowserStandIn browser;
    // The code is percent-encoded twice: 4%252F0Ab-c decodes to 4%2F0Ab-c and then to 4/0Ab-c, the
    // form expected in the posted body below. Decoding only once would leave %2F in the request.
    browser.Answer("reriru.duveziz:googleauth?code=4%252F0Ab-c&scope=https://www.googleapis.com/auth/drive.file");
    SignInProcess process;
    // The clock is read on both sides of the call because the expiry is computed somewhere in
    // between; an exact comparison would fail whenever a second turns.
    const long long before = time(nullptr);
    ASSERT_EQ(LGoogleAuthLogin(process, kSection, kFile.c_str(), nullptr), 0) << process.error;
    const long long after = time(nullptr);

    ASSERT_EQ(browser.Opened().size(), 1u);
    // The scope is percent-encoded in the address, while the redirect address keeps its colon as
    // it is.
    EXPECT_EQ(browser.Opened()[0], "https://signin.test/o/oauth2/v2/auth?client_id=cid-1.apps.example"
                                   "&redirect_uri=reriru.duveziz:googleauth&response_type=code"
                                   "&include_granted_scopes=true"
                                   "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file");
    ASSERT_EQ(endpoint.Requests().size(), 1u);
    const std::string request = endpoint.Requests()[0];
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /token HTTP/1.1");
    EXPECT_NE(request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    // Values go into the form body unescaped, so the slash of the code and the colon of the
    // redirect address appear literally. The redirect address is the one sent to the browser.
    EXPECT_EQ(Body(request),
              "code=4/0Ab-c&client_id=cid-1.apps.example&redirect_uri=reriru.duveziz:googleauth"
              "&grant_type=authorization_code");

    EXPECT_EQ(Secret("AccessToken"), "ya29.new");
    EXPECT_EQ(Secret("RefreshToken"), "1//r-9");
    EXPECT_EQ(Plain("AccessToken"), ""); // never in the clear
    const long long expires = std::stoll(Plain("AccessTokenExpires"));
    EXPECT_GE(expires, before + 3599);
    EXPECT_LE(expires, after + 3599);
    EXPECT_EQ(Plain("Scopes"), kFile);
    // The 3599 seconds just granted are well above the 1200 that the validity check asks for.
    EXPECT_EQ(LGoogleAuthAccessTokenIsValid(process, kSection), 0);
    // The script is gone: a late redirect reaches nobody.
    LURISchemeHandler::instance->Invoke("reriru.duveziz:googleauth?code=late");
}

TEST_F(LGoogleAuthTest, RefusedRedirectsAndTokenAnswersFailWithTheirTexts)
{
    // The first three redirects yield no code: an error, an empty code, and a code placed after #
    // instead of ?. The rest deliver a code and fail on the answer: an HTTP 400, no refresh token,
    // no lifetime.
    struct Case {
        const char* redirect;
        // Empty when the redirect must already fail; the loop then expects the endpoint to have
        // seen no request.
        std::string answer;
        const char* error;
    } cases[] = {
        {"reriru.duveziz:googleauth?error=access_denied", "", "Couldn't parse access token from response."},
        {"reriru.duveziz:googleauth?code=", "", "Couldn't parse access token from response."},
        {"reriru.duveziz:googleauth#code=abc", "", "Couldn't parse access token from response."},
        {"reriru.duveziz:googleauth?code=abc", Json(R"({"error":"invalid_grant"})", 400),
         "Unable to post authorization request."},
        {"reriru.duveziz:googleauth?code=abc", Json(R"({"access_token":"a","expires_in":3599})"),
         "Tokens were not valid"},
        {"reriru.duveziz:googleauth?code=abc", Json(R"({"access_token":"a","refresh_token":"r"})"),
         "Tokens were not valid"},
    };
    for (const Case& c : cases) {
        TokenEndpoint endpoint({c.answer});
        PointAt(endpoint);
        BrowserStandIn browser;
        browser.Answer(c.redirect);
        SignInProcess process;
        // Across these tests 0 means success, 1 that the user stopped the process and 2 a failure.
        EXPECT_EQ(LGoogleAuthLogin(process, kSection, kFile.c_str(), nullptr), 2) << c.redirect;
        EXPECT_EQ(process.error, c.error) << c.redirect;
        EXPECT_EQ(endpoint.Requests().size(), c.answer.empty() ? 0u : 1u) << c.redirect;
        // The cases share one settings section, so a refused sign-in that stored anything would
        // show here, and the check covers the scopes as well as the token.
        EXPECT_EQ(Secret("AccessToken"), "");
        EXPECT_EQ(Plain("Scopes"), "");
    }

    // With the client identifier set empty nothing is opened.
    LUserSettingSetString(kLGoogleAuthConfigSection, "ClientID", "");
    {
        BrowserStandIn browser;
        SignInProcess process;
        EXPECT_EQ(LGoogleAuthLogin(process, kSection, kFile.c_str(), nullptr), 2);
        EXPECT_NE(process.error.find("client identifier"), std::string::npos);
        EXPECT_TRUE(browser.Opened().empty());
    }

    // Without the setting the application's own client signs in.
    LUserSettingDeleteItem(kLGoogleAuthConfigSection, "ClientID");
    BrowserStandIn browser;
    SignInProcess process;
    // No answer is queued in this browser, so the wait has to be stopped. The result is therefore
    // 1, and only the opened address matters.
    process.StopIn(50);
    EXPECT_EQ(LGoogleAuthLogin(process, kSection, kFile.c_str(), nullptr), 1);
    ASSERT_EQ(browser.Opened().size(), 1u);
    EXPECT_NE(browser.Opened()[0].find(
                  "?client_id=381027564819-r7az2udo5ziz8ezi0doru3dido9ded61.apps.googleusercontent.com&"),
              std::string::npos);
}

TEST_F(LGoogleAuthTest, CancellingTheWaitStopsWithinAStepAndUnregisters)
{
    BrowserStandIn browser; // opens, never answers
    SignInProcess process;
    process.StopIn(300);
    const long long start = nettest::NowMs();
    EXPECT_EQ(LGoogleAuthLogin(process, kSection, kFile.c_str(), nullptr), 1);
    // 300 ms until the stop, 200 ms for the wait to notice it, and the shared slack for a slow
    // machine.
    EXPECT_LT(nettest::NowMs() - start, 300 + 200 + nettest::kStopSlackMs);
    EXPECT_EQ(browser.Opened().size(), 1u);
    // A redirect arriving after the cancel must not start a code exchange or store anything.
    LURISchemeHandler::instance->Invoke("reriru.duveziz:googleauth?code=late");
    EXPECT_EQ(Secret("AccessToken"), "");
}

TEST_F(LGoogleAuthTest, RenewalPostsTheRefreshTokenAndChecksTheGrantedScopes)
{
    // Two scope checks are exercised. The stored scopes must cover the requested one, or no
    // request is made (kFile stored, kReadOnly requested); then the scopes in the answer must
    // cover it too, so kDrive answered with kFile, or with blanks, fails. Granted scopes are
    // separated by spaces. A lifetime may come as a number or a string, and when it is absent
    // 31557600 seconds, or 365.25 days, are expected.
    struct Case {
        std::string stored;
        std::string requested;
        std::string answer;
        int result;
        bool requestMade;
        long long lifetime; // of the new token; 0 when the old one stays
    } cases[] = {
        {kFile, kFile, Json(R"({"access_token":"new","expires_in":3599,"scope":")" + kFile + R"("})"), 0, true, 3599},
        {kFile, kFile, Json(R"({"access_token":"new","scope":")" + kFile + R"( x"})"), 0, true, 31557600},
        {kDrive, kFile, Json(R"({"access_token":"new","expires_in":"100","scope":")" + kDrive + R"("})"), 0, true,
         100},
        {kFile, kReadOnly, "", 2, false, 0},
        {kDrive, kDrive, Json(R"({"access_token":"new","expires_in":3599,"scope":")" + kFile + R"("})"), 2, true, 0},
        {kDrive, kDrive, Json(R"({"access_token":"new","expires_in":3599,"scope":"  "})"), 2, true, 0},
        {kFile, kFile, Json(R"({"error":"invalid_grant"})", 400), 2, true, 0},
        {kFile, kFile, Json(R"({"expires_in":3599})"), 2, true, 0},
    };
    for (const Case& c : cases) {
        // Stored anew for each case, since a successful renewal replaces the access token.
        StoreSignIn(c.stored.c_str(), 100);
        TokenEndpoint endpoint({c.answer});
        PointAt(endpoint);
        SignInProcess process;
        const long long before = time(nullptr);
        EXPECT_EQ(LGoogleAuthRefresh(process, kSection, c.requested.c_str(), nullptr), c.result) << c.answer;
        ASSERT_EQ(endpoint.Requests().size(), c.requestMade ? 1u : 0u) << c.answer;
        if (c.requestMade) {
            EXPECT_EQ(Body(endpoint.Requests()[0]),
                      "refresh_token=1//refresh&client_id=cid-1.apps.example&grant_type=refresh_token");
        }
        if (c.lifetime) {
            EXPECT_EQ(Secret("AccessToken"), "new");
            const long long expires = std::stoll(Plain("AccessTokenExpires"));
            EXPECT_GE(expires, before + c.lifetime);
            EXPECT_LE(expires, time(nullptr) + c.lifetime);
        } else {
            // A failed renewal leaves the old access token in place.
            EXPECT_EQ(Secret("AccessToken"), "old-access") << c.answer;
        }
        // The renewal answers carry no refresh token, so the stored one must survive. The stored
        // scopes stay as they were too, even where the answer lists another, as in the case with
        // the extra x.
        EXPECT_EQ(Secret("RefreshToken"), "1//refresh");
        EXPECT_EQ(Plain("Scopes"), c.stored);
    }

    // Without a refresh token no request is made.
    StoreSignIn(kFile.c_str(), 100, "");
    // An answer is ready although none should be fetched, so the empty request list below comes
    // from the renewal itself refusing.
    TokenEndpoint endpoint({Json("{}")});
    PointAt(endpoint);
    SignInProcess process;
    EXPECT_EQ(LGoogleAuthRefresh(process, kSection, kFile.c_str(), nullptr), 2);
    EXPECT_TRUE(endpoint.Requests().empty());
}

TEST_F(LGoogleAuthTest, RenewalReachesAnHTTPSEndpoint)
{
    TokenEndpoint endpoint({Json(R"({"access_token":"tls-new","expires_in":3599,"scope":")" + kFile + R"("})")});
    // The relay takes the TLS connection and passes it on to the plain endpoint, which still
    // records the request. It needs outside tools, so the test is skipped where it can't start.
    nettest::TLSRelay relay;
    if (!relay.Start(endpoint.Port()))
        GTEST_SKIP() << "python3 or openssl is missing";
    LUserSettingSetString(kLGoogleAuthConfigSection, "TokenAddress", relay.Url("").c_str());
    StoreSignIn(kFile.c_str(), 100);
    SignInProcess process;
    // The client identifier passed here takes precedence over the cid-1 setting from SetUp, as the
    // body below shows.
    ASSERT_EQ(LGoogleAuthRefresh(process, kSection, kFile.c_str(), "given-id"), 0);
    ASSERT_EQ(endpoint.Requests().size(), 1u);
    const std::string request = endpoint.Requests()[0];
    // The whole header is compared, so an added or reordered field fails the test. The length of
    // 68 is that of the body checked next and changes with given-id.
    EXPECT_EQ(request.substr(0, request.find("\r\n\r\n")),
              "POST /token HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: 68");
    EXPECT_EQ(Body(request), "refresh_token=1//refresh&client_id=given-id&grant_type=refresh_token");
    EXPECT_EQ(Secret("AccessToken"), "tls-new");
}

TEST_F(LGoogleAuthTest, ATokenIsValidWhileAtLeast1200SecondsRemain)
{
    // The values stay one second off the bound: 1201 dropping to 1200 still passes, and 1199
    // dropping to 1198 still fails.
    struct Case {
        long long left;
        int result;
    } cases[] = {{3599, 0}, {1201, 0}, {1199, 2}, {-5, 2}};
    for (const Case& c : cases) {
        // The clock may turn a second between storing and testing.
        StoreSignIn(kFile.c_str(), c.left);
        SignInProcess process;
        EXPECT_EQ(LGoogleAuthAccessTokenIsValid(process, kSection), c.result) << c.left;
        EXPECT_EQ(process.status.at(0), "Validating Access Token");
    }
    LUserSettingDeleteItem(kSection, "AccessToken");
    SignInProcess process;
    EXPECT_EQ(LGoogleAuthAccessTokenIsValid(process, kSection), 2);
    // A stop outranks the missing token: the same call that just returned 2 now returns 1.
    process.stop = true;
    EXPECT_EQ(LGoogleAuthAccessTokenIsValid(process, kSection), 1);

    LDateTime at;
    // Written as plain epoch seconds, the same form StoreSignIn uses.
    at.m_time = 1700000000;
    LGoogleAuthCacheAccessTokenExpiresSet(kSection, at);
    EXPECT_EQ(Plain("AccessTokenExpires"), "1700000000");
}

TEST_F(LGoogleAuthTest, ScopesAreAddedOnceAndCoverTheirExtensions)
{
    // With no scopes stored even an empty request is not covered, whereas the table below expects
    // an empty request to be covered once a scope is stored.
    EXPECT_FALSE(LGoogleAuthCacheScopesDoesInclude(kSection, ""));
    LGoogleAuthCacheScopesAdd(kSection, kDrive.c_str());
    EXPECT_EQ(Plain("Scopes"), kDrive);
    // Adding compares whole entries, not coverage: kFile is appended with a plus sign although
    // kDrive already covers it, and only the exact repeat that follows changes nothing.
    LGoogleAuthCacheScopesAdd(kSection, kFile.c_str());
    EXPECT_EQ(Plain("Scopes"), kDrive + "+" + kFile);
    LGoogleAuthCacheScopesAdd(kSection, kDrive.c_str());
    EXPECT_EQ(Plain("Scopes"), kDrive + "+" + kFile);

    // Each requested scope must be covered by some stored one, in any order. A stored scope covers
    // itself and its extensions, so drive covers drive.file, but drive.file covers neither drive
    // nor drive.readonly. One uncovered entry, as in the last case, refuses the whole request.
    struct Case {
        std::string stored;
        std::string requested;
        bool included;
    } cases[] = {
        {kDrive, kFile, true},
        {kDrive, kReadOnly, true},
        {kFile, kReadOnly, false},
        {kFile, kDrive, false},
        {kFile, "", true},
        {kFile + "+" + kReadOnly, kReadOnly, true},
        {kFile + "+" + kReadOnly, kReadOnly + "+" + kFile, true},
        {kFile + "+" + kReadOnly, kReadOnly + "+" + kDrive, false},
    };
    for (const Case& c : cases) {
        LUserSettingSetString(kSection, "Scopes", c.stored.c_str());
        EXPECT_EQ(LGoogleAuthCacheScopesDoesInclude(kSection, c.requested.c_str()), c.included)
            << c.stored << " / " << c.requested;
    }
}

} // namespace
