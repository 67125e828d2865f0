#pragma once

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LSystem.h"

// The Google sign-in: the authorization-code flow for installed
// applications through the user's browser and our URL scheme, and the
// renewal of the access token with the refresh token. Each purpose keeps
// its tokens in a cache section of its own in the settings store:
//   "AccessToken", "RefreshToken"  enciphered
//   "AccessTokenExpires"           seconds since 1970 ("%lld")
//   "Scopes"                       the scopes obtained, joined by "+"
// Results: 0 done, 1 stopped, 2 failed.

constexpr const char* kLGoogleAuthSectionDrive = "GoogleDriveAuthCache";
constexpr const char* kLGoogleAuthSectionGmail = "GmailAuthCache";

// The scopes the callers ask for, one per call.
constexpr const char* kLGoogleAuthScopeDriveFile = "https://www.googleapis.com/auth/drive.file";
constexpr const char* kLGoogleAuthScopeDriveReadOnly = "https://www.googleapis.com/auth/drive.readonly";
constexpr const char* kLGoogleAuthScopeDrive = "https://www.googleapis.com/auth/drive";
constexpr const char* kLGoogleAuthScopeGmailSend = "https://www.googleapis.com/auth/gmail.send";

// The configuration: section "GoogleAuth". "ClientID" defaults to the
// application's registered client (set empty, a sign-in fails with an
// error text); "AuthorizeAddress" and
// "TokenAddress" are the scheme and host (optionally ":port") of the
// authorize page and the token endpoint, the service's own by default.
constexpr const char* kLGoogleAuthConfigSection = "GoogleAuth";
constexpr const char* kLGoogleAuthDefaultClientID =
    "381027564819-r7az2udo5ziz8ezi0doru3dido9ded61.apps.googleusercontent.com";
constexpr const char* kLGoogleAuthDefaultAuthorizeAddress = "https://accounts.google.com";
constexpr const char* kLGoogleAuthDefaultTokenAddress = "https://oauth2.googleapis.com";
constexpr const char* kLGoogleAuthRedirect = "reriru.duveziz:googleauth";
constexpr const char* kLGoogleAuthScriptName = "googleauth";
// Renew when fewer seconds than this remain.
constexpr long long kLOAuthRenewSeconds = 1200;

// The configured client identifier (the empty text when none is set).
void LGoogleAuthGetClientID(LStringLongTemplate<char>& out);

// Signs in for the scopes ("+" between them). clientID null or empty takes
// the configured one.
LProcessResult LGoogleAuthLogin(LProcessInterface& process, const char* section, const char* scopes,
                                const char* clientID);
// Trades the code for the tokens and stores them in the section.
LProcessResult LGoogleAuthCodeExchange(LProcessInterface& process, const char* code, const char* section);
// A new access token from the stored refresh token; 2 without a request
// when the stored scopes do not cover the requested ones.
LProcessResult LGoogleAuthRefresh(LProcessInterface& process, const char* section, const char* scopes,
                                  const char* clientID);
// 0 when the stored access token has at least 1,200 seconds left; no
// request is made.
LProcessResult LGoogleAuthAccessTokenIsValid(LProcessInterface& process, const char* section);

void LGoogleAuthCacheScopesAdd(const char* section, const char* scopes);
bool LGoogleAuthCacheScopesDoesInclude(const char* section, const char* scopes);
void LGoogleAuthCacheAccessTokenExpiresSet(const char* section, const LDateTime& expires);
