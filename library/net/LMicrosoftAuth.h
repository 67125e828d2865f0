#pragma once

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LSystem.h"

// The Microsoft sign-in of a personal account (authorization-code flow
// through the user's browser and our URL scheme), the renewal with the
// refresh token and the test of a cached token against the profile
// interface. One cache, section "MicrosoftAuth":
//   "AccessToken", "RefreshToken"  enciphered
//   "AccessTokenExpires"           seconds since 1970 ("%lld")
// Results: 0 done, 1 stopped, 2 failed.

constexpr const char* kLMicrosoftAuthSection = "MicrosoftAuth";

// The configuration: section "MicrosoftAuthConfig". "ClientID" and
// "ClientSecret" default to the application's registration (an identifier
// set empty fails a sign-in with an error text; the secret is read
// enciphered, else as plain text);
// "LoginAddress" (authorize and token endpoints) and
// "GraphAddress" (the profile interface) are scheme and host, optionally
// ":port", the service's own by default.
constexpr const char* kLMicrosoftAuthConfigSection = "MicrosoftAuthConfig";
constexpr const char* kLMicrosoftAuthDefaultClientID = "Zerirudev";
constexpr const char* kLMicrosoftAuthDefaultClientSecret = "Vederovuzu";
constexpr const char* kLMicrosoftAuthDefaultLoginAddress = "https://login.microsoftonline.com";
constexpr const char* kLMicrosoftAuthDefaultGraphAddress = "https://graph.microsoft.com";
constexpr const char* kLMicrosoftAuthRedirect = "reriru.duveziz://msauth";
constexpr const char* kLMicrosoftAuthScriptName = "msauth";
// The scopes the mail code asks for.
constexpr const char* kLMicrosoftAuthScopeMailSend = "https://outlook.office.com/SMTP.Send offline_access";

LProcessResult LMicrosoftAuthLogin(LProcessInterface& process, const char* scopes);
// 0 when a new access token is stored, or, without a refresh token, when
// the cached token is still good.
LProcessResult LMicrosoftAuthRefresh(LProcessInterface& process, const char* scopes);
// 0 when the cached token has at least 1,200 seconds left and the profile
// interface accepts it.
LProcessResult LMicrosoftAuthAccessTokenIsValid(LProcessInterface& process);
// The three values of a token answer; 0, 2, or the JSON reader's result.
LProcessResult LMicrosoftAuthAccessTokenParse(LProcessInterface& process, LStringLongTemplate<char>& accessToken,
                                              LDateTime& expires, LStringLongTemplate<char>& refreshToken,
                                              const char* answer);
