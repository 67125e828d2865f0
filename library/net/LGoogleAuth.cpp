#include "library/net/LGoogleAuth.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "library/core/LEncoders.h"
#include "library/core/LRBTree.h"
#include "library/core/LSettings.h"
#include "library/net/LJSON.h"
#include "library/net/LOAuthHTTP.h"
#include "library/net/LURISchemeHandler.h"

namespace {

constexpr uint64_t kGoogleAuthMaxCode = 259;
constexpr uint64_t kGoogleAuthMaxRefreshToken = 511;
constexpr uint64_t kGoogleAuthMaxScope = 259;
constexpr long long kGoogleAuthDefaultLifetime = 31557600; // 365.25 days
constexpr const char* kGoogleAuthFormType = "application/x-www-form-urlencoded";

void GoogleAuthTokenAddress(LStringLongTemplate<char>& out)
{
    LOAuthHTTPConfigAddress(kLGoogleAuthConfigSection, "TokenAddress", kLGoogleAuthDefaultTokenAddress, out);
    out.Append("/token");
}

// The client identifier a call uses: the given one, else the configured.
void GoogleAuthClientID(const char* given, LStringLongTemplate<char>& out)
{
    if (given && *given)
        out = given;
    else
        LGoogleAuthGetClientID(out);
}

void GoogleAuthReadItem(const JSONBlock& block, const char* name, LStringLongTemplate<char>& out)
{
    out.Empty();
    LStringLongTemplateWriter<char> writer(out);
    LJSONreader::GetItem(block, name, writer);
    writer.Finish();
}

void GoogleAuthReadItem(const JSONBlock& block, const char* name, char* out)
{
    LFixedLengthStringWriterTemplate<char> writer(out, 259);
    LJSONreader::GetItem(block, name, writer);
    writer.Finish();
}

// The scopes of a list one at a time, each cut at 259 characters; empty
// pieces (doubled separators) are skipped, since an empty scope would
// match every other one.
class GoogleAuthScopes {
public:
    GoogleAuthScopes(const char* list, char separator) : m_p(list ? list : ""), m_separator(separator) {}
    bool Next(char* scope)
    {
        for (;;) {
            if (!*m_p)
                return false;
            uint64_t n = 0;
            while (*m_p && *m_p != m_separator) {
                if (n < kGoogleAuthMaxScope)
                    scope[n++] = *m_p;
                ++m_p;
            }
            scope[n] = 0;
            if (*m_p)
                ++m_p;
            if (n > 0)
                return true;
        }
    }

private:
    const char* m_p;
    char m_separator;
};

bool GoogleAuthListHas(const char* list, char separator, const char* scope)
{
    GoogleAuthScopes scopes(list, separator);
    char each[260];
    while (scopes.Next(each))
        if (std::strcmp(each, scope) == 0)
            return true;
    return false;
}

// Every requested scope begins with one of the granted ones.
bool GoogleAuthAllGranted(const char* requested, const char* granted)
{
    GoogleAuthScopes wanted(requested, '+');
    char scope[260];
    while (wanted.Next(scope)) {
        bool found = false;
        GoogleAuthScopes given(granted, ' ');
        char each[260];
        while (!found && given.Next(each))
            found = std::strncmp(scope, each, std::strlen(each)) == 0;
        if (!found)
            return false;
    }
    return true;
}

LProcessResult GoogleAuthPostToken(LProcessInterface& process, const LStringLongTemplate<char>& body,
                                   LStringLongTemplate<char>& answer)
{
    LStringLongTemplate<char> url, none;
    GoogleAuthTokenAddress(url);
    return LOAuthHTTPPutPostData(process, "POST", url.GetString(), none, none, nullptr, &body, &answer,
                                 kGoogleAuthFormType, kLOAuthHTTPStatusLimitMs);
}

} // namespace

void LGoogleAuthGetClientID(LStringLongTemplate<char>& out)
{
    LUserSettingGetString(kLGoogleAuthConfigSection, "ClientID", kLGoogleAuthDefaultClientID, out);
}

LProcessResult LGoogleAuthLogin(LProcessInterface& process, const char* section, const char* scopes,
                                const char* clientID)
{
    LStringLongTemplate<char> client;
    GoogleAuthClientID(clientID, client);
    if (client.IsEmpty()) {
        process.SetError("Google sign-in is not set up: no client identifier is configured.");
        return LProcessResultFailed;
    }

    LStringLongTemplate<char> text;
    {
        LURISchemeHandlerScope scope(kLGoogleAuthScriptName);
        LStringLongTemplate<char> encoded;
        LStringLongTemplateWriter<char> writer(encoded);
        LURIEncodeToWriterDirect(writer, scopes);
        writer.Finish();
        LStringLongTemplate<char> address;
        LOAuthHTTPConfigAddress(kLGoogleAuthConfigSection, "AuthorizeAddress", kLGoogleAuthDefaultAuthorizeAddress,
                                address);
        address.tsprintfappend("/o/oauth2/v2/auth?client_id=%s&redirect_uri=%s&response_type=code"
                               "&include_granted_scopes=true&scope=%s",
                               client.GetString(), kLGoogleAuthRedirect, encoded.GetString());
        const LProcessResult waited = LOAuthHTTPWaitForSignIn(process, scope, address, text);
        if (waited != LProcessResultDone)
            return waited;
    } // the script is removed here, before the code is used

    const uint64_t script = std::strlen(kLGoogleAuthScriptName);
    LStringLongTemplate<char> code;
    if (text.GetLength() > script && text.GetString()[script] == '?') {
        LHashTableTemplate<char, LStringLongKeyTemplate<char>> fields;
        fields.LoadHTTPString(text.GetString() + script + 1);
        const char* value = fields.GetString("code", "");
        code.Append(value, std::strlen(value) < kGoogleAuthMaxCode ? std::strlen(value) : kGoogleAuthMaxCode);
    }
    if (code.IsEmpty()) {
        process.SetError("Couldn't parse access token from response.");
        return LProcessResultFailed;
    }
    const LProcessResult result = LGoogleAuthCodeExchange(process, code.GetString(), section);
    if (result != LProcessResultDone)
        return result;
    LGoogleAuthCacheScopesAdd(section, scopes);
    return LProcessResultDone;
}

LProcessResult LGoogleAuthCodeExchange(LProcessInterface& process, const char* code, const char* section)
{
    if (process.IsToStop())
        return LProcessResultStopped;
    process.SetStatus("Requesting access token", 0);
    LStringLongTemplate<char> client;
    LGoogleAuthGetClientID(client);
    if (client.IsEmpty()) {
        process.SetError("Google sign-in is not set up: no client identifier is configured.");
        return LProcessResultFailed;
    }
    LStringLongTemplate<char> body;
    body.sprintf("code=%s&client_id=%s&redirect_uri=%s&grant_type=authorization_code", code ? code : "",
                 client.GetString(), kLGoogleAuthRedirect);
    LStringLongTemplate<char> answer;
    const LProcessResult posted = GoogleAuthPostToken(process, body, answer);
    if (posted == LProcessResultStopped)
        return posted;
    if (posted != LProcessResultDone) {
        process.SetError("Unable to post authorization request.");
        return LProcessResultFailed;
    }

    LJSONreader reader(answer.GetString());
    JSONBlock block;
    reader.ParseJSONblock(block);
    LStringLongTemplate<char> accessToken, refreshToken;
    char expiresIn[260];
    GoogleAuthReadItem(block, "access_token", accessToken);
    GoogleAuthReadItem(block, "expires_in", expiresIn);
    GoogleAuthReadItem(block, "refresh_token", refreshToken);
    if (accessToken.IsEmpty() || !expiresIn[0] || refreshToken.IsEmpty()) {
        process.SetError("Tokens were not valid");
        return LProcessResultFailed;
    }
    const long long now = static_cast<long long>(time(nullptr));
    const long long lifetime = ttoi64template(expiresIn);
    if (process.IsToStop())
        return LProcessResultStopped;
    LUserSettingSetPassword(section, "AccessToken", accessToken);
    LDateTime expires;
    expires.m_time = LOAuthHTTPExpiryTime(now, lifetime);
    LGoogleAuthCacheAccessTokenExpiresSet(section, expires);
    LUserSettingSetPassword(section, "RefreshToken", refreshToken);
    return LProcessResultDone;
}

LProcessResult LGoogleAuthRefresh(LProcessInterface& process, const char* section, const char* scopes,
                                  const char* clientID)
{
    if (!LGoogleAuthCacheScopesDoesInclude(section, scopes))
        return LProcessResultFailed;
    LStringLongTemplate<char> refreshToken;
    LUserSettingGetPassword(section, "RefreshToken", "", refreshToken);
    if (refreshToken.IsEmpty())
        return LProcessResultFailed;
    if (refreshToken.GetLength() > kGoogleAuthMaxRefreshToken)
        refreshToken.SetLength(kGoogleAuthMaxRefreshToken);
    LStringLongTemplate<char> client;
    GoogleAuthClientID(clientID, client);
    if (client.IsEmpty())
        return LProcessResultFailed;

    process.SetStatus("Retrieving Access Token...", 0);
    LStringLongTemplate<char> body;
    body.sprintf("refresh_token=%s&client_id=%s&grant_type=refresh_token", refreshToken.GetString(),
                 client.GetString());
    LStringLongTemplate<char> answer;
    const LProcessResult posted = GoogleAuthPostToken(process, body, answer);
    if (process.IsToStop())
        return LProcessResultStopped;
    if (posted != LProcessResultDone)
        return LProcessResultFailed;

    LJSONreader reader(answer.GetString());
    JSONBlock block;
    reader.ParseJSONblock(block);
    LStringLongTemplate<char> accessToken;
    char expiresIn[260], granted[260];
    GoogleAuthReadItem(block, "access_token", accessToken);
    GoogleAuthReadItem(block, "expires_in", expiresIn);
    GoogleAuthReadItem(block, "scope", granted);
    if (accessToken.IsEmpty())
        return LProcessResultFailed;
    if (scopes && *scopes && !GoogleAuthAllGranted(scopes, granted))
        return LProcessResultFailed;
    long long lifetime = ttoi64template(expiresIn);
    if (lifetime == 0)
        lifetime = kGoogleAuthDefaultLifetime;
    LUserSettingSetPassword(section, "AccessToken", accessToken);
    LDateTime expires;
    expires.m_time = LOAuthHTTPExpiryTime(static_cast<long long>(time(nullptr)), lifetime);
    LGoogleAuthCacheAccessTokenExpiresSet(section, expires);
    return LProcessResultDone;
}

LProcessResult LGoogleAuthAccessTokenIsValid(LProcessInterface& process, const char* section)
{
    process.SetStatus("Validating Access Token", 0);
    LStringLongTemplate<char> accessToken;
    LUserSettingGetPassword(section, "AccessToken", "", accessToken);
    const long long expires = LUserSettingGet<long>(section, "AccessTokenExpires", 0);
    if (process.IsToStop())
        return LProcessResultStopped;
    const int32_t left = static_cast<int32_t>(expires - static_cast<long long>(time(nullptr)));
    return !accessToken.IsEmpty() && expires > 0 && left > kLOAuthRenewSeconds - 1 ? LProcessResultDone
                                                                                   : LProcessResultFailed;
}

void LGoogleAuthCacheScopesAdd(const char* section, const char* scopes)
{
    LSharedSettingsRecord record(kLSettingCurrentUser, section);
    char stored[260];
    record.GetString("Scopes", stored);
    if (!stored[0]) {
        record.SetString("Scopes", scopes ? scopes : "");
        return;
    }
    LStringLongTemplate<char> joined(stored);
    GoogleAuthScopes given(scopes, '+');
    char scope[260];
    while (given.Next(scope))
        if (!GoogleAuthListHas(stored, '+', scope)) {
            joined.Append('+');
            joined.Append(scope);
        }
    record.SetString("Scopes", joined.GetString());
}

bool LGoogleAuthCacheScopesDoesInclude(const char* section, const char* scopes)
{
    LSharedSettingsRecord record(kLSettingCurrentUser, section);
    char stored[260];
    record.GetString("Scopes", stored);
    if (!stored[0])
        return false;
    if (!scopes || !*scopes || std::strncmp(scopes, stored, std::strlen(stored)) == 0)
        return true;
    GoogleAuthScopes requested(scopes, '+');
    char scope[260];
    while (requested.Next(scope))
        if (!GoogleAuthListHas(stored, '+', scope))
            return false;
    return true;
}

void LGoogleAuthCacheAccessTokenExpiresSet(const char* section, const LDateTime& expires)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(expires.m_time));
    LUserSettingSetString(section, "AccessTokenExpires", text);
}
