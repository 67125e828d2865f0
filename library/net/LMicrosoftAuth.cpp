#include "library/net/LMicrosoftAuth.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "library/core/LEncoders.h"
#include "library/core/LRBTree.h"
#include "library/core/LSettings.h"
#include "library/net/LHTTP.h"
#include "library/net/LJSON.h"
#include "library/net/LOAuthHTTP.h"
#include "library/net/LURISchemeHandler.h"

namespace {

constexpr unsigned kMicrosoftAuthTokenMs = 120000;
constexpr long long kMicrosoftAuthRenewSeconds = 1200;

void MicrosoftAuthEncode(LStringLongTemplate<char>& out, const char* text)
{
    LStringLongTemplateWriter<char> writer(out);
    LURIEncodeToWriterDirect(writer, text);
    writer.Finish();
}

void MicrosoftAuthDeleteAccessToken()
{
    LUserSettingDeleteItem(kLMicrosoftAuthSection, "AccessToken");
    LUserSettingDeleteItem(kLMicrosoftAuthSection, "AccessTokenExpires");
}

void MicrosoftAuthStore(const LStringLongTemplate<char>& accessToken, const LDateTime& expires,
                        const LStringLongTemplate<char>& refreshToken)
{
    LUserSettingSetPassword(kLMicrosoftAuthSection, "AccessToken", accessToken);
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(expires.m_time));
    LUserSettingSetString(kLMicrosoftAuthSection, "AccessTokenExpires", text);
    LUserSettingSetPassword(kLMicrosoftAuthSection, "RefreshToken", refreshToken);
}

// Posts the form to the token endpoint and reads the three values from the
// answer, each step under its own error text.
LProcessResult MicrosoftAuthRequestToken(LProcessInterface& post, LProcessInterface& parse,
                                         const LStringLongTemplate<char>& body,
                                         LStringLongTemplate<char>& accessToken, LDateTime& expires,
                                         LStringLongTemplate<char>& refreshToken)
{
    LStringLongTemplate<char> url, answer;
    LOAuthHTTPConfigAddress(kLMicrosoftAuthConfigSection, "LoginAddress", kLMicrosoftAuthDefaultLoginAddress, url);
    url.Append("/consumers/oauth2/v2.0/token");
    LProcessResult result = ProcessHTTPSPost(post, url.GetString(), body.GetString(), answer, kMicrosoftAuthTokenMs,
                                             "application/x-www-form-urlencoded", nullptr);
    if (result == LProcessResultFailed)
        post.SetError("Couldn't request access token.");
    if (result != LProcessResultDone)
        return result;
    result = LMicrosoftAuthAccessTokenParse(parse, accessToken, expires, refreshToken, answer.GetString());
    if (result == LProcessResultFailed)
        parse.SetError("Couldn't parse access token from response.");
    return result;
}

} // namespace

LProcessResult LMicrosoftAuthLogin(LProcessInterface& process, const char* scopes)
{
    LStringLongTemplate<char> client;
    LUserSettingGetString(kLMicrosoftAuthConfigSection, "ClientID", kLMicrosoftAuthDefaultClientID, client);
    if (client.IsEmpty()) {
        process.SetError("Microsoft sign-in is not set up: no client identifier is configured.");
        return LProcessResultFailed;
    }
    LUserSettingDeleteItem(kLMicrosoftAuthSection, "AccessToken");
    LUserSettingDeleteItem(kLMicrosoftAuthSection, "AccessTokenExpires");
    LUserSettingDeleteItem(kLMicrosoftAuthSection, "RefreshToken");

    LStringLongTemplate<char> encodedScopes;
    MicrosoftAuthEncode(encodedScopes, scopes);
    LStringLongTemplate<char> text;
    {
        LURISchemeHandlerScope scope(kLMicrosoftAuthScriptName);
        process.SetStatus("Waiting for authorization from Microsoft...", 0);
        LStringLongTemplate<char> address;
        LOAuthHTTPConfigAddress(kLMicrosoftAuthConfigSection, "LoginAddress", kLMicrosoftAuthDefaultLoginAddress,
                                address);
        address.tsprintfappend("/consumers/oauth2/v2.0/authorize?client_id=%s&response_type=code&redirect_uri=%s"
                               "&scope=%s&response_mode=query",
                               client.GetString(), kLMicrosoftAuthRedirect, encodedScopes.GetString());
        const LProcessResult waited = LOAuthHTTPWaitForSignIn(process, scope, address, text);
        if (waited != LProcessResultDone)
            return waited;
    } // the script is removed here
    if (process.IsToStop())
        return LProcessResultStopped;

    // "msauth", an optional "/", then "?" and the fields.
    const uint64_t script = std::strlen(kLMicrosoftAuthScriptName);
    LStringLongTemplate<char> code;
    if (text.GetLength() > script) {
        const char* p = text.GetString() + script;
        if (*p == '/')
            ++p;
        if (*p == '?') {
            LHashTableTemplate<char, LStringLongKeyTemplate<char>> fields;
            fields.LoadHTTPString(p + 1);
            code = fields.GetString("code", "");
        }
    }
    if (code.IsEmpty()) {
        process.SetError("Couldn't parse authorization request token from response.");
        return LProcessResultFailed;
    }

    process.SetStatus("Requesting access token", 0);
    LStringLongTemplate<char> encodedCode, encodedRedirect, body;
    MicrosoftAuthEncode(encodedCode, code.GetString());
    MicrosoftAuthEncode(encodedRedirect, kLMicrosoftAuthRedirect);
    body.sprintf("client_id=%s&scope=%s&code=%s&redirect_uri=%s&grant_type=authorization_code", client.GetString(),
                 encodedScopes.GetString(), encodedCode.GetString(), encodedRedirect.GetString());
    LStringLongTemplate<char> accessToken, refreshToken;
    LDateTime expires;
    const LProcessResult result =
        MicrosoftAuthRequestToken(process, process, body, accessToken, expires, refreshToken);
    if (result != LProcessResultDone)
        return result;
    MicrosoftAuthStore(accessToken, expires, refreshToken);
    return LProcessResultDone;
}

LProcessResult LMicrosoftAuthRefresh(LProcessInterface& process, const char* scopes)
{
    process.SetStatus("Refreshing access token", 0);
    LStringLongTemplate<char> refreshToken;
    LUserSettingGetPassword(kLMicrosoftAuthSection, "RefreshToken", "", refreshToken);
    if (refreshToken.IsEmpty()) {
        LProcessInterfaceSubProcess validity(process, 0, 0.1);
        return LMicrosoftAuthAccessTokenIsValid(validity);
    }
    MicrosoftAuthDeleteAccessToken();

    LStringLongTemplate<char> client, secret;
    LUserSettingGetString(kLMicrosoftAuthConfigSection, "ClientID", kLMicrosoftAuthDefaultClientID, client);
    LUserSettingGetPassword(kLMicrosoftAuthConfigSection, "ClientSecret", "", secret);
    if (secret.IsEmpty())
        LUserSettingGetString(kLMicrosoftAuthConfigSection, "ClientSecret", kLMicrosoftAuthDefaultClientSecret,
                              secret);
    if (client.IsEmpty())
        return LProcessResultFailed;
    LStringLongTemplate<char> encodedSecret, encodedScopes, encodedRefresh, encodedRedirect, body;
    MicrosoftAuthEncode(encodedSecret, secret.GetString());
    MicrosoftAuthEncode(encodedScopes, scopes);
    MicrosoftAuthEncode(encodedRefresh, refreshToken.GetString());
    MicrosoftAuthEncode(encodedRedirect, kLMicrosoftAuthRedirect);
    body.sprintf("client_id=%s&client_secret=%s&scope=%s&refresh_token=%s&redirect_uri=%s&grant_type=refresh_token",
                 client.GetString(), encodedSecret.GetString(), encodedScopes.GetString(),
                 encodedRefresh.GetString(), encodedRedirect.GetString());

    LProcessInterfaceSubProcess post(process, 0.1, 0.8);
    LProcessInterfaceSubProcess parse(process, 0.9, 0.1);
    LStringLongTemplate<char> accessToken, newRefreshToken;
    LDateTime expires;
    const LProcessResult result = MicrosoftAuthRequestToken(post, parse, body, accessToken, expires, newRefreshToken);
    if (result != LProcessResultDone)
        return result;
    MicrosoftAuthStore(accessToken, expires, newRefreshToken);
    return LProcessResultDone;
}

LProcessResult LMicrosoftAuthAccessTokenIsValid(LProcessInterface& process)
{
    LStringLongTemplate<char> accessToken;
    LUserSettingGetPassword(kLMicrosoftAuthSection, "AccessToken", "", accessToken);
    const long long expires = LUserSettingGet<long>(kLMicrosoftAuthSection, "AccessTokenExpires", 0);
    if (accessToken.IsEmpty())
        return LProcessResultFailed;
    const int32_t left = static_cast<int32_t>(expires - static_cast<long long>(time(nullptr)));
    if (left < kMicrosoftAuthRenewSeconds) {
        MicrosoftAuthDeleteAccessToken();
        return LProcessResultFailed;
    }
    LStringLongTemplate<char> url, headers, query, answer;
    LOAuthHTTPConfigAddress(kLMicrosoftAuthConfigSection, "GraphAddress", kLMicrosoftAuthDefaultGraphAddress, url);
    url.Append("/v1.0/me");
    headers.sprintf("Authorization: Bearer %s", accessToken.GetString());
    const LProcessResult result =
        LOAuthHTTPGetData(process, url.GetString(), query, headers, nullptr, &answer, nullptr, false, nullptr);
    if (result == LProcessResultFailed)
        MicrosoftAuthDeleteAccessToken();
    return result;
}

LProcessResult LMicrosoftAuthAccessTokenParse(LProcessInterface& process, LStringLongTemplate<char>& accessToken,
                                              LDateTime& expires, LStringLongTemplate<char>& refreshToken,
                                              const char* answer)
{
    accessToken.Empty();
    refreshToken.Empty();
    expires.m_time = 0;
    const long long now = static_cast<long long>(time(nullptr));
    LJSONValueNamedTemplate<char> value;
    LJSONValueReaderTemplate<char> reader;
    const LProcessResult read = reader.Read(process, value, answer ? answer : "");
    if (read != LProcessResultDone)
        return read;
    const LJSONValueNamedTemplate<char>* access = value.GetMember("access_token");
    if (access && access->GetType() == kLJSONString)
        accessToken = access->GetText();
    if (accessToken.IsEmpty())
        return LProcessResultFailed;
    const LJSONValueNamedTemplate<char>* lifetime = value.GetMember("expires_in");
    int64_t seconds = 0;
    if (!lifetime || !lifetime->GetNumber(seconds) || seconds == 0) {
        accessToken.Empty();
        return LProcessResultFailed;
    }
    expires.m_time = LOAuthHTTPExpiryTime(now, seconds);
    const LJSONValueNamedTemplate<char>* refresh = value.GetMember("refresh_token");
    if (refresh && refresh->GetType() == kLJSONString)
        refreshToken = refresh->GetText();
    return LProcessResultDone;
}
