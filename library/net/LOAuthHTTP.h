#pragma once

#include "library/core/LProcess.h"
#include "library/core/LString.h"

class LURISchemeHandlerScope;

// The requests of the cloud clients and the sign-ins to interfaces that an
// OAuth 2 bearer token authorises or that issue such tokens. Each call opens
// its own connection (TLS for "https"), sends one request and reads one
// answer: no retry, no token renewal, no error text of its own. The caller
// composes the bearer line and any other header lines ("\r\n" between
// lines, none after the last). Results: 0 done, 1 stopped, 2 failed; a
// status outside 200-299 fails, with the body still delivered to a string.

// GET of the address (query appended after "?" when not empty). The body
// goes into the response string, or, when that is null, into the file (only
// for a 2xx answer; with followRedirect one 3xx answer is followed into the
// same file). status gets the HTTP status (0 until read); entityTag, a
// 260-byte buffer, the value of an "ETag: " header. Both may be null.
LProcessResult LOAuthHTTPGetData(LProcessInterface& process, const char* url,
                                 const LStringLongTemplate<char>& query, const LStringLongTemplate<char>& headers,
                                 const char* filePath, LStringLongTemplate<char>* response, int* status,
                                 bool followRedirect, char* entityTag);

// A request with a body ("POST", "PUT", "DELETE") over HTTP/1.1. The body is
// the string, or, when that is null, the file's bytes. headTrailer is sent
// straight after the head's empty line (not counted in the length).
// statusLimitMs bounds the wait for the status line, since a server answers
// only after it has processed the whole body. response may be null when
// only the status matters.
LProcessResult LOAuthHTTPPutPostData(LProcessInterface& process, const char* method, const char* url,
                                     const LStringLongTemplate<char>& headers,
                                     const LStringLongTemplate<char>& headTrailer, const char* filePath,
                                     const LStringLongTemplate<char>* body, LStringLongTemplate<char>* response,
                                     const char* contentType, unsigned statusLimitMs);

// The same with the status code of the answer (0 until read); may be null.
LProcessResult LOAuthHTTPPutPostData(LProcessInterface& process, const char* method, const char* url,
                                     const LStringLongTemplate<char>& headers,
                                     const LStringLongTemplate<char>& headTrailer, const char* filePath,
                                     const LStringLongTemplate<char>* body, LStringLongTemplate<char>* response,
                                     const char* contentType, unsigned statusLimitMs, int* status);

// The status limit every caller passes: 20 minutes.
constexpr unsigned kLOAuthHTTPStatusLimitMs = 1200000;

// The time a token given at now (seconds) for lifetime seconds expires. An
// answer's lifetime is any number it holds: a huge one stays in the far
// future instead of wrapping into the past.
inline long long LOAuthHTTPExpiryTime(long long now, long long lifetime)
{
    constexpr long long kLast = 0x7FFFFFFFFFFFFFFFLL;
    constexpr long long kFirst = -kLast - 1;
    if (lifetime > 0 && now > kLast - lifetime)
        return kLast;
    if (lifetime < 0 && now < kFirst - lifetime)
        return kFirst;
    return now + lifetime;
}

// The address a setting holds, the fallback when it is empty, with no "/"
// at its end, since paths are appended to it.
void LOAuthHTTPConfigAddress(const char* section, const char* key, const char* fallback,
                             LStringLongTemplate<char>& out);

// Opens the sign-in page in the browser and waits until it sends the user
// back to the scope's script; the text of that call into text. An address
// of more than 8,193 characters, or a wait that fails, fails with
// "Couldn't authorize application.".
LProcessResult LOAuthHTTPWaitForSignIn(LProcessInterface& process, LURISchemeHandlerScope& scope,
                                       const LStringLongTemplate<char>& address, LStringLongTemplate<char>& text);
