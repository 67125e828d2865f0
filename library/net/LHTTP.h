#pragma once

#include <cstddef>
#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/net/LIPSocket.h"

// A small HTTP/1.0 client: one request per connection, closed by the
// client after the answer; no chunked bodies, cookies, proxies or
// compression. Every request is a long operation (0 done, 1 stopped,
// 2 failed); an HTTP error status is not a failure of the request.

constexpr unsigned kHTTPConnectMs = 60000;

// Host (port included, 260 bytes) and path (query included) of a URL; the
// strlcpy length of the path.
size_t ProcessHTTPSplitHost(const char* url, char* host, char* path, size_t pathSize);

LProcessResult ProcessHTTPConnect(LProcessInterface& process, LIPSocketTCP& socket, const char* host, unsigned ms);
// Connects and turns the socket to TLS; a failed handshake gives 2.
LProcessResult ProcessHTTPSConnect(LProcessInterface& process, LSSLSocketTCP& socket, const char* host,
                                   unsigned ms);

// extra: header lines separated by CR LF, without a final one; or null.
template <class T>
LProcessResult ProcessHTTPSendRequestHeadersTemplated(LProcessInterface& process, T& socket, const char* method,
                                                      const char* host, const char* path, uint64_t bodyLength,
                                                      const char* extra, unsigned ms);
template <class T>
LProcessResult ProcessHTTPReceiveResponseTemplated(LProcessInterface& process, T& socket, int& status,
                                                   LVector<unsigned char>& body, unsigned ms);
template <class T>
LProcessResult ProcessHTTPRequestTemplated(LProcessInterface& process, T& socket, const char* method,
                                           const char* host, const char* path, const char* extra,
                                           const void* body, uint64_t bodyLength, int& status,
                                           LVector<unsigned char>& answer, unsigned sendMs, unsigned receiveMs);

LProcessResult ProcessHTTPRequestMultihomedToFastest(LProcessInterface& process, const char* method,
                                                     const char* url, const char* extra, const void* body,
                                                     uint64_t bodyLength, int& status,
                                                     LVector<unsigned char>& answer, unsigned sendMs,
                                                     unsigned receiveMs);
LProcessResult ProcessHTTPSRequest(LProcessInterface& process, const char* method, const char* url,
                                   const char* extra, const void* body, uint64_t bodyLength, int& status,
                                   LVector<unsigned char>& answer, unsigned sendMs, unsigned receiveMs);
// The answer's body (status and headers skipped) into the string.
LProcessResult ProcessHTTPSPost(LProcessInterface& process, const char* url, const char* body,
                                LStringLongTemplate<char>& response, unsigned ms, const char* contentType,
                                const char* extra);
// The raw answer (status line, headers and body) into the buffer,
// zero-terminated.
LProcessResult ProcessHTTPSGet(LProcessInterface& process, const char* url, char* buffer, size_t size,
                               unsigned ms);
// A 2xx answer's body into the file, following one redirect when asked;
// no file remains after a failure or a stop.
LProcessResult ProcessHTTPDownloadFile(LProcessInterface& process, const char* url, const char* path,
                                       bool followRedirect);
LProcessResult ProcessHTTPSDownloadFile(LProcessInterface& process, const char* url, const char* path,
                                        bool followRedirect);

// The redirect target appended to out; false when it cannot be resolved.
bool LHTTPResolveRedirection(LStringLongTemplate<char>& out, const char* base, const char* location);
// The URL without its last path segment (260-byte buffer).
bool LHTTPGetURLParent(char* out, const char* url);
int LHTTPGetReturnCode(const char* response);
bool LHTTPParseContentLength(size_t& length, const char* line);
void LHTTPFindUniqueBoundaryString(const char* text, LStringLongTemplate<char>& boundary);
// Uploads the file as the one part "file" of a form; status from the
// answer's status line.
LProcessResult ProcessHTTPPostFileAsFormData(LProcessInterface& process, const char* url, const char* path,
                                             const char* fileName, const char* contentType, int& status,
                                             unsigned ms);
