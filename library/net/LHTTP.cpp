#include "library/net/LHTTP.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/LStream.h"
#include "library/core/LSystem.h"
#include "library/net/LHTTPDecimal.h"
#include "library/net/LIPConnect.h"

namespace {

constexpr uint16_t kHTTPPort = 80;
constexpr uint16_t kHTTPSPort = 443;
constexpr size_t kHTTPLongPath = 8194;
constexpr unsigned kHTTPSGetConnectMs = 22000;
constexpr unsigned kHTTPSGetSendExtraMs = 15025;
constexpr unsigned kDownloadSendMs = 33194;
constexpr unsigned kDownloadStatusMs = 180000;
constexpr unsigned kDownloadRedirectLineMs = 10000;
constexpr unsigned kDownloadLineMs = 60000;
constexpr unsigned kDownloadPieceMs = 60000;
constexpr size_t kDownloadPiece = 8192;
constexpr unsigned kFormStatusMs = 30000;
constexpr uint64_t kPostMaxResponse = 200000001;
// A server may not talk forever before its body: one header line is cut
// off at 64 KiB and the whole head at 1 MiB, both failing the request.
constexpr uint64_t kHTTPMaxLine = 65536;
constexpr uint64_t kHTTPMaxHead = 1u << 20;
constexpr const char* kFormBoundary = "As4Ow8Vt0Mc8Od1Fq8Lf0Px4Yi3";

size_t CopyLimited(char* out, const char* text, size_t size)
{
    const size_t n = std::strlen(text);
    if (size > 0) {
        const size_t copy = n < size - 1 ? n : size - 1;
        std::memcpy(out, text, copy);
        out[copy] = 0;
    }
    return n;
}

// A line into a growable string, storing at most the cap and counting
// every byte.
class HTTPLineWriter {
public:
    HTTPLineWriter(LStringLongTemplate<char>& line, uint64_t cap) : m_writer(line), m_cap(cap) {}
    void AddChar(char c)
    {
        if (m_count++ < m_cap)
            m_writer.AddChar(c);
    }
    void Finish() { m_writer.Finish(); }
    uint64_t GetCount() const { return m_count; }
    bool Overflowed() const { return m_count > m_cap; }

private:
    LStringLongTemplateWriter<char> m_writer;
    uint64_t m_cap;
    uint64_t m_count = 0;
};

// A line into a 260-byte buffer (what does not fit is dropped), counting
// every byte.
class HTTPFixedLineWriter {
public:
    explicit HTTPFixedLineWriter(char* buffer) : m_writer(buffer, 259) {}
    void AddChar(char c)
    {
        ++m_count;
        m_writer.AddChar(c);
    }
    void Finish() { m_writer.Finish(); }
    uint64_t GetCount() const { return m_count; }

private:
    LFixedLengthStringWriterTemplate<char> m_writer;
    uint64_t m_count = 0;
};

// One header line; 2 also once the head has grown past its bound.
template <class T>
LProcessResult ReadHeadLine(LProcessInterface& process, T& socket, LStringLongTemplate<char>& line, uint64_t& head,
                            unsigned ms)
{
    line = "";
    HTTPLineWriter writer(line, kHTTPMaxLine);
    const LProcessResult result = ProcessRecvLineToWriter(process, socket, writer, ms);
    writer.Finish();
    head += writer.GetCount();
    if (result == LProcessResultDone && (writer.Overflowed() || head > kHTTPMaxHead))
        return LProcessResultFailed;
    return result;
}

template <class T>
LProcessResult ReadFixedHeadLine(LProcessInterface& process, T& socket, char* line, uint64_t& head, unsigned ms)
{
    line[0] = 0;
    HTTPFixedLineWriter writer(line);
    const LProcessResult result = ProcessRecvLineToWriter(process, socket, writer, ms);
    writer.Finish();
    head += writer.GetCount();
    if (result == LProcessResultDone && head > kHTTPMaxHead)
        return LProcessResultFailed;
    return result;
}

bool ScanStatusLine(const char* line, int& status)
{
    int code = 0;
    if (std::sscanf(line, "HTTP/%*d.%*d %d %*s", &code) != 1)
        return false;
    status = code;
    return true;
}

template <class T>
bool IsOpenSocket(const T& socket)
{
    return socket.m_socket >= 0;
}

template <class T>
LProcessResult DownloadTemplated(LProcessInterface& process, T& socket, const char* url, const char* path,
                                 bool followRedirect, bool secure);

LProcessResult DownloadRedirected(LProcessInterface& process, const char* target, const char* path, bool secure)
{
    if (secure)
        return std::strncmp(target, "http:", 5) == 0 ? ProcessHTTPDownloadFile(process, target, path, false)
                                                       : ProcessHTTPSDownloadFile(process, target, path, false);
    return std::strncmp(target, "https:", 6) == 0 ? ProcessHTTPSDownloadFile(process, target, path, false)
                                                    : ProcessHTTPDownloadFile(process, target, path, false);
}

template <class T>
LProcessResult DownloadTemplated(LProcessInterface& process, T& socket, const char* url, const char* path,
                                 bool followRedirect, bool secure)
{
    if (!IsOpenSocket(socket))
        return LProcessResultFailed;
    char host[260];
    char* target = new (std::nothrow) char[kHTTPLongPath];
    if (!target)
        return LProcessResultFailed;
    ProcessHTTPSplitHost(url, host, target, kHTTPLongPath);
    LStringLongTemplate<char> request;
    request.sprintf("GET %s HTTP/1.0\r\nHost: %s\r\n\r\n", target, host);
    delete[] target;
    LProcessResult result = ProcessSend(process, socket, request.GetString(), request.GetLength(), kDownloadSendMs);
    if (result != LProcessResultDone)
        return result;

    uint64_t head = 0;
    char line[260];
    result = ReadFixedHeadLine(process, socket, line, head, kDownloadStatusMs);
    if (result != LProcessResultDone)
        return result;
    if (strncasecmp(line, "HTTP", 4) != 0)
        return LProcessResultFailed;
    char code[4] = {0, 0, 0, 0};
    if (std::strlen(line) > 9)
        std::memcpy(code, line + 9, 3);
    const int status = std::atoi(code);

    if (status >= 300 && status <= 399 && followRedirect) {
        LStringLongTemplate<char> header;
        for (;;) {
            result = ReadHeadLine(process, socket, header, head, kDownloadRedirectLineMs);
            if (result != LProcessResultDone)
                return result == LProcessResultStopped ? result : LProcessResultFailed;
            if (header.IsEmpty())
                return LProcessResultFailed;
            if (strncasecmp(header.GetString(), "Location:", 9) == 0)
                break;
        }
        const char* location = header.GetString() + 9;
        while (*location == ' ')
            ++location;
        LStringLongTemplate<char> resolved;
        if (!LHTTPResolveRedirection(resolved, url, location))
            return LProcessResultFailed;
        socket.CloseSocket();
        return DownloadRedirected(process, resolved.GetString(), path, secure);
    }
    if (status < 200 || status > 299)
        return LProcessResultFailed;

    LWriteFile file;
    if (!file.Open(path, 1000))
        return LProcessResultFailed;
    auto fail = [&](LProcessResult why) {
        file.Close();
        unlink(path);
        return why;
    };

    bool known = false;
    uint64_t length = 0;
    for (;;) {
        result = ReadFixedHeadLine(process, socket, line, head, kDownloadLineMs);
        if (result == LProcessResultStopped)
            return fail(result);
        if (result != LProcessResultDone) {
            if (head > kHTTPMaxHead)
                return fail(LProcessResultFailed);
            break;
        }
        if (!line[0])
            break;
        if (std::strncmp(line, "Content-Length: ", 16) == 0) {
            uint64_t value;
            known = LHTTPParseDecimal(line + 16, value);
            length = known ? value : 0;
        }
    }
    if (known && length == 0) {
        file.Close();
        return LProcessResultDone;
    }
    const double step = known ? 1.0 / (static_cast<double>(length / kDownloadPiece) + 1.0) : 0.0;
    double progress = 0;
    uint64_t remaining = length;
    unsigned char piece[kDownloadPiece];
    for (;;) {
        if (process.IsToStop())
            return fail(LProcessResultStopped);
        const size_t want = known && remaining < kDownloadPiece ? static_cast<size_t>(remaining) : kDownloadPiece;
        size_t got = 0;
        result = ProcessRecvBytes(process, socket, piece, want, got, kDownloadPieceMs);
        // A full disk must not pass for a finished download.
        if (got > 0 && file.Write(piece, got) != got)
            return fail(LProcessResultFailed);
        if (result == LProcessResultStopped)
            return fail(result);
        if (result != LProcessResultDone) {
            if (known)
                return fail(result);
            break;
        }
        if (known) {
            remaining -= got;
            progress += step;
            process.SetProgress(progress < 1.0 ? progress : 1.0);
            if (remaining == 0)
                break;
        }
    }
    file.Close();
    return LProcessResultDone;
}

} // namespace

size_t ProcessHTTPSplitHost(const char* url, char* host, char* path, size_t pathSize)
{
    const char* p = url ? url : "";
    size_t n = 0;
    for (; *p; ++p) {
        if (*p == '/') {
            if (p[1] == '/') {
                // The scheme and its colon go.
                n = 0;
                ++p;
                continue;
            }
            break;
        }
        if (n < 259)
            host[n++] = *p;
    }
    host[n] = 0;
    return CopyLimited(path, p, pathSize);
}

LProcessResult ProcessHTTPConnect(LProcessInterface& process, LIPSocketTCP& socket, const char* host, unsigned ms)
{
    char name[260];
    LIPAddressMultiHomedWithPort addresses;
    addresses.m_port = SplitPortFromAddr(host, name, kHTTPPort);
    addresses.m_list.Resolve(name);
    return ProcessConnect(process, socket, addresses, ms);
}

LProcessResult ProcessHTTPSConnect(LProcessInterface& process, LSSLSocketTCP& socket, const char* host,
                                   unsigned ms)
{
    socket.CloseSocket();
    socket.SetHostName(host);
    char name[260];
    LIPAddressMultiHomedWithPort addresses;
    addresses.m_port = SplitPortFromAddr(host, name, kHTTPSPort);
    addresses.m_list.Resolve(name);
    const LProcessResult result = ProcessConnect(process, socket, name, addresses, ms);
    if (result != LProcessResultDone)
        return result;
    if (!socket.ConvertSocketToSSL()) {
        socket.CloseSocket();
        return LProcessResultFailed;
    }
    return LProcessResultDone;
}

template <class T>
LProcessResult ProcessHTTPSendRequestHeadersTemplated(LProcessInterface& process, T& socket, const char* method,
                                                      const char* host, const char* path, uint64_t bodyLength,
                                                      const char* extra, unsigned ms)
{
    LStringLongTemplate<char> head;
    char length[24];
    std::snprintf(length, sizeof length, "%llu", static_cast<unsigned long long>(bodyLength));
    head.sprintf("%s %s HTTP/1.0\r\nHost: %s\r\nContent-Length: %s\r\n%s%s\r\n", method, path, host, length,
                 extra ? extra : "", extra ? "\r\n" : "");
    return ProcessSend(process, socket, head.GetString(), head.GetLength(), ms);
}

namespace {

// The answer to a HEAD request has no body, whatever its Content-Length
// says: reading one would wait for bytes that never come.
template <class T>
LProcessResult ReceiveResponse(LProcessInterface& process, T& socket, int& status, LVector<unsigned char>& body,
                               unsigned ms, bool headOnly)
{
    body.SetCount(0);
    uint64_t head = 0;
    LStringLongTemplate<char> line;
    LProcessResult result = ReadHeadLine(process, socket, line, head, ms);
    if (result != LProcessResultDone)
        return result;
    if (!ScanStatusLine(line.GetString(), status))
        return LProcessResultFailed;
    bool known = false;
    size_t length = 0;
    for (;;) {
        result = ReadHeadLine(process, socket, line, head, ms);
        if (result != LProcessResultDone)
            return result;
        if (line.IsEmpty())
            break;
        if (!known)
            known = LHTTPParseContentLength(length, line.GetString());
    }
    if (headOnly)
        return LProcessResultDone;
    if (known)
        return ProcessRecvBytes(process, socket, length, body, ms);
    return ProcessRecvAll(process, socket, body, ms);
}

} // namespace

template <class T>
LProcessResult ProcessHTTPReceiveResponseTemplated(LProcessInterface& process, T& socket, int& status,
                                                   LVector<unsigned char>& body, unsigned ms)
{
    return ReceiveResponse(process, socket, status, body, ms, false);
}

template <class T>
LProcessResult ProcessHTTPRequestTemplated(LProcessInterface& process, T& socket, const char* method,
                                           const char* host, const char* path, const char* extra,
                                           const void* body, uint64_t bodyLength, int& status,
                                           LVector<unsigned char>& answer, unsigned sendMs, unsigned receiveMs)
{
    status = 0;
    answer.SetCount(0);
    if (!IsOpenSocket(socket))
        return LProcessResultFailed;
    LProcessResult result =
        ProcessHTTPSendRequestHeadersTemplated(process, socket, method, host, path, bodyLength, extra, sendMs);
    if (result != LProcessResultDone)
        return result;
    if (bodyLength != 0) {
        result = ProcessSend(process, socket, body, static_cast<size_t>(bodyLength), sendMs);
        if (result != LProcessResultDone)
            return result;
    }
    const bool headOnly = method && std::strcmp(method, "HEAD") == 0;
    return ReceiveResponse(process, socket, status, answer, receiveMs, headOnly);
}

template LProcessResult ProcessHTTPSendRequestHeadersTemplated<LIPSocketTCP>(LProcessInterface&, LIPSocketTCP&,
                                                                             const char*, const char*,
                                                                             const char*, uint64_t, const char*,
                                                                             unsigned);
template LProcessResult ProcessHTTPSendRequestHeadersTemplated<LSSLSocketTCP>(LProcessInterface&, LSSLSocketTCP&,
                                                                              const char*, const char*,
                                                                              const char*, uint64_t, const char*,
                                                                              unsigned);
template LProcessResult ProcessHTTPReceiveResponseTemplated<LIPSocketTCP>(LProcessInterface&, LIPSocketTCP&,
                                                                          int&, LVector<unsigned char>&,
                                                                          unsigned);
template LProcessResult ProcessHTTPReceiveResponseTemplated<LSSLSocketTCP>(LProcessInterface&, LSSLSocketTCP&,
                                                                           int&, LVector<unsigned char>&,
                                                                           unsigned);
template LProcessResult ProcessHTTPRequestTemplated<LIPSocketTCP>(LProcessInterface&, LIPSocketTCP&, const char*,
                                                                  const char*, const char*, const char*,
                                                                  const void*, uint64_t, int&,
                                                                  LVector<unsigned char>&, unsigned, unsigned);
template LProcessResult ProcessHTTPRequestTemplated<LSSLSocketTCP>(LProcessInterface&, LSSLSocketTCP&,
                                                                   const char*, const char*, const char*,
                                                                   const char*, const void*, uint64_t, int&,
                                                                   LVector<unsigned char>&, unsigned, unsigned);

namespace {

// Plain requests race the service's addresses and remember the winner;
// TLS ones connect to the name they verify.
LProcessResult RequestConnect(LProcessInterface& process, LIPSocketTCP& socket, const char* host)
{
    return ProcessConnectMultihomedToFastest(process, socket, host, kHTTPPort, kHTTPConnectMs);
}

LProcessResult RequestConnect(LProcessInterface& process, LSSLSocketTCP& socket, const char* host)
{
    return ProcessHTTPSConnect(process, socket, host, kHTTPConnectMs);
}

template <class T>
LProcessResult RequestOnOwnConnection(LProcessInterface& process, const char* method, const char* url,
                                      const char* extra, const void* body, uint64_t bodyLength, int& status,
                                      LVector<unsigned char>& answer, unsigned sendMs, unsigned receiveMs)
{
    status = 0;
    answer.SetCount(0);
    char host[260];
    char* path = new (std::nothrow) char[kHTTPLongPath];
    if (!path)
        return LProcessResultFailed;
    ProcessHTTPSplitHost(url, host, path, kHTTPLongPath);
    T socket;
    LProcessResult result = RequestConnect(process, socket, host);
    if (result == LProcessResultDone)
        result = ProcessHTTPRequestTemplated(process, socket, method, host, path, extra, body, bodyLength, status,
                                             answer, sendMs, receiveMs);
    socket.CloseSocket();
    delete[] path;
    return result;
}

} // namespace

LProcessResult ProcessHTTPRequestMultihomedToFastest(LProcessInterface& process, const char* method,
                                                     const char* url, const char* extra, const void* body,
                                                     uint64_t bodyLength, int& status,
                                                     LVector<unsigned char>& answer, unsigned sendMs,
                                                     unsigned receiveMs)
{
    return RequestOnOwnConnection<LIPSocketTCP>(process, method, url, extra, body, bodyLength, status, answer,
                                                sendMs, receiveMs);
}

LProcessResult ProcessHTTPSRequest(LProcessInterface& process, const char* method, const char* url,
                                   const char* extra, const void* body, uint64_t bodyLength, int& status,
                                   LVector<unsigned char>& answer, unsigned sendMs, unsigned receiveMs)
{
    return RequestOnOwnConnection<LSSLSocketTCP>(process, method, url, extra, body, bodyLength, status, answer,
                                                 sendMs, receiveMs);
}

LProcessResult ProcessHTTPSPost(LProcessInterface& process, const char* url, const char* body,
                                LStringLongTemplate<char>& response, unsigned ms, const char* contentType,
                                const char* extra)
{
    char host[260], path[260];
    ProcessHTTPSplitHost(url, host, path, sizeof path);
    LSSLSocketTCP socket;
    LProcessResult result = ProcessHTTPSConnect(process, socket, host, ms);
    if (result != LProcessResultDone)
        return result;
    const char* text = body ? body : "";
    const size_t length = std::strlen(text);
    const bool hasExtra = extra && *extra;
    LStringLongTemplate<char> head;
    head.sprintf("POST %s HTTP/1.0\r\nHost: %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n%s%s\r\n", path, host,
                 contentType ? contentType : "", static_cast<long long>(length), hasExtra ? extra : "",
                 hasExtra ? "\r\n" : "");
    result = ProcessSend(process, socket, head.GetString(), head.GetLength(), ms);
    if (result == LProcessResultDone)
        result = ProcessSend(process, socket, text, length, ms);
    if (result != LProcessResultDone)
        return result;
    uint64_t headBytes = 0;
    char line[260];
    do {
        result = ReadFixedHeadLine(process, socket, line, headBytes, ms);
        if (result != LProcessResultDone)
            return result;
    } while (line[0]);

    response = "";
    size_t piece = 2048;
    for (;;) {
        const uint64_t have = response.GetLength();
        if (have >= kPostMaxResponse)
            break;
        if (!response.GrowToSize(have + piece + 1))
            return LProcessResultFailed;
        size_t got = 0;
        result = ProcessRecvReady(process, socket, response.GetBuffer() + have, piece, got, ms);
        response.SetLength(have + got);
        if (result == LProcessResultStopped)
            return result;
        if (got == 0)
            break;
        piece = 8192;
    }
    socket.CloseSocket();
    return LProcessResultDone;
}

LProcessResult ProcessHTTPSGet(LProcessInterface& process, const char* url, char* buffer, size_t size,
                               unsigned ms)
{
    if (!buffer || size == 0)
        return LProcessResultFailed;
    buffer[0] = 0;
    char host[260], path[1024];
    ProcessHTTPSplitHost(url, host, path, sizeof path);
    LSSLSocketTCP socket;
    LProcessResult result = ProcessHTTPSConnect(process, socket, host, kHTTPSGetConnectMs);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> request;
    request.sprintf("GET %s HTTP/1.0\r\nHost: %s\r\n\r\n", path, host);
    result = ProcessSend(process, socket, request.GetString(), request.GetLength(), ms + kHTTPSGetSendExtraMs);
    if (result != LProcessResultDone)
        return result;
    size_t received = 0;
    result = ProcessRecvBytes(process, socket, buffer, size - 1, received, ms);
    buffer[received] = 0;
    return result == LProcessResultStopped ? LProcessResultStopped : LProcessResultDone;
}

namespace {

LProcessResult DownloadConnect(LProcessInterface& process, LIPSocketTCP& socket, const char* host)
{
    return ProcessHTTPConnect(process, socket, host, kHTTPConnectMs);
}

LProcessResult DownloadConnect(LProcessInterface& process, LSSLSocketTCP& socket, const char* host)
{
    return ProcessHTTPSConnect(process, socket, host, kHTTPConnectMs);
}

template <class T>
LProcessResult DownloadOnOwnConnection(LProcessInterface& process, const char* url, const char* path,
                                       bool followRedirect, bool secure)
{
    char host[260], target[1024];
    ProcessHTTPSplitHost(url, host, target, sizeof target);
    T socket;
    const LProcessResult result = DownloadConnect(process, socket, host);
    if (result != LProcessResultDone)
        return result;
    return DownloadTemplated(process, socket, url, path, followRedirect, secure);
}

} // namespace

LProcessResult ProcessHTTPDownloadFile(LProcessInterface& process, const char* url, const char* path,
                                       bool followRedirect)
{
    return DownloadOnOwnConnection<LIPSocketTCP>(process, url, path, followRedirect, false);
}

LProcessResult ProcessHTTPSDownloadFile(LProcessInterface& process, const char* url, const char* path,
                                        bool followRedirect)
{
    return DownloadOnOwnConnection<LSSLSocketTCP>(process, url, path, followRedirect, true);
}

bool LHTTPGetURLParent(char* out, const char* url)
{
    char s[260];
    CopyLimited(s, url ? url : "", sizeof s);
    size_t n = std::strlen(s);
    out[0] = 0;
    if (n > 0 && s[n - 1] == '/') {
        if (n >= 2 && s[n - 2] == '/')
            return false;
        s[--n] = 0;
    }
    char* slash = std::strrchr(s, '/');
    if (!slash || slash == s || slash[-1] == '/')
        return true;
    *slash = 0;
    std::memcpy(out, s, static_cast<size_t>(slash - s) + 1);
    return true;
}

bool LHTTPResolveRedirection(LStringLongTemplate<char>& out, const char* base, const char* location)
{
    if (!location)
        return false;
    if (std::strstr(location, "://")) {
        out.Append(location);
        return true;
    }
    char current[260];
    CopyLimited(current, base ? base : "", sizeof current);
    LStringLongTemplate<char> result;
    if (location[0] == '/') {
        for (;;) {
            char parent[260];
            if (!LHTTPGetURLParent(parent, current))
                return false;
            if (!parent[0])
                break;
            std::memcpy(current, parent, sizeof current);
        }
        result.sprintf("%s%s", current, location);
    } else {
        const char* rest = location;
        for (;;) {
            if (std::strncmp(rest, "./", 2) == 0) {
                rest += 2;
            } else if (std::strncmp(rest, "../", 3) == 0) {
                char parent[260];
                if (!LHTTPGetURLParent(parent, current) || !parent[0])
                    return false;
                std::memcpy(current, parent, sizeof current);
                rest += 3;
            } else {
                break;
            }
        }
        result.sprintf("%s/%s", current, rest);
    }
    out.Append(result.GetString());
    return true;
}

int LHTTPGetReturnCode(const char* response)
{
    const char* p = response ? std::strstr(response, "HTTP/1.") : nullptr;
    if (!p)
        return 0;
    p += 7;
    for (int i = 0; i < 2 && *p; ++i)
        ++p;
    char code[260];
    size_t n = 0;
    while (p[n] && p[n] != ' ' && n < 259) {
        code[n] = p[n];
        ++n;
    }
    code[n] = 0;
    return std::atoi(code);
}

bool LHTTPParseContentLength(size_t& length, const char* line)
{
    length = 0;
    if (!line || std::strncmp(line, "Content-Length:", 15) != 0)
        return false;
    const char* p = line + 15;
    while (*p == ' ')
        ++p;
    uint64_t value;
    // A sign or an overflow is no length at all.
    if (!LHTTPParseDecimal(p, value) || value > SIZE_MAX)
        return false;
    length = static_cast<size_t>(value);
    return true;
}

void LHTTPFindUniqueBoundaryString(const char* text, LStringLongTemplate<char>& boundary)
{
    if (!text)
        return;
    // Seeded once per process before the first draw.
    static const bool seeded = (randomize(), true);
    (void)seeded;
    // A text made to hold every extension would keep the search going for
    // ever; after this many rounds the boundary stays as it is.
    constexpr int kMaxRounds = 10000;
    for (int round = 0; round < kMaxRounds; ++round) {
        if (!std::strstr(text, boundary.GetString()) || boundary.GetLength() > 69)
            return;
        LStringLongTemplate<char> saved = boundary;
        const uint64_t count = 70 - boundary.GetLength();
        bool unique = false;
        for (uint64_t i = 0; i < count && !unique; ++i) {
            const char c[2] = {static_cast<char>(46 + rand() % 80), 0};
            boundary.Append(c);
            unique = !std::strstr(text, boundary.GetString());
        }
        if (unique)
            return;
        boundary = saved.GetString();
    }
}

LProcessResult ProcessHTTPPostFileAsFormData(LProcessInterface& process, const char* url, const char* path,
                                             const char* fileName, const char* contentType, int& status,
                                             unsigned ms)
{
    status = 0;
    if (process.IsToStop())
        return LProcessResultStopped;
    LReadFile file;
    if (!file.Open(path, 1000))
        return LProcessResultFailed;
    char host[260];
    LStringLongTemplate<char> target(kHTTPLongPath);
    if (!target.GetBuffer())
        return LProcessResultFailed;
    ProcessHTTPSplitHost(url, host, target.GetBuffer(), kHTTPLongPath);
    if (process.IsToStop())
        return LProcessResultStopped;
    LIPSocketTCP socket;
    LProcessResult result = ProcessHTTPConnect(process, socket, host, ms);
    if (result != LProcessResultDone)
        return result;

    LStringLongTemplate<char> part, closing;
    part.sprintf("--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\nContent-Type: %s\r\n\r\n",
                 kFormBoundary, fileName ? fileName : "", contentType ? contentType : "");
    closing.sprintf("\r\n--%s--\r\n", kFormBoundary);
    const uint64_t size = file.GetSize64();
    const uint64_t total = part.GetLength() + size + closing.GetLength();
    if (total > 4294967294ull)
        return LProcessResultFailed;
    LStringLongTemplate<char> head;
    head.sprintf("POST %s HTTP/1.0\r\nHost: %s\r\nContent-Type: multipart/form-data; boundary=%s\r\n"
                 "Content-Length: %u\r\n\r\n",
                 target.GetBuffer(), host, kFormBoundary, static_cast<unsigned>(total));
    if (process.IsToStop())
        return LProcessResultStopped;
    result = ProcessSend(process, socket, head.GetString(), head.GetLength(), ms);
    if (result != LProcessResultDone)
        return result;
    if (process.IsToStop())
        return LProcessResultStopped;
    result = ProcessSend(process, socket, part.GetString(), part.GetLength(), ms);
    if (result != LProcessResultDone)
        return result;
    unsigned char block[4096];
    uint64_t sent = 0;
    while (sent < size) {
        if (process.IsToStop())
            return LProcessResultStopped;
        const size_t n = size - sent < sizeof block ? static_cast<size_t>(size - sent) : sizeof block;
        if (file.Read(block, n) != n)
            return LProcessResultFailed;
        result = ProcessSend(process, socket, block, n, ms);
        if (result != LProcessResultDone)
            return result;
        sent += n;
        process.SetProgress(static_cast<double>(sent) / static_cast<double>(size));
    }
    if (process.IsToStop())
        return LProcessResultStopped;
    result = ProcessSend(process, socket, closing.GetString(), closing.GetLength(), ms);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> line;
    uint64_t headBytes = 0;
    result = ReadHeadLine(process, socket, line, headBytes, kFormStatusMs);
    if (result != LProcessResultDone)
        return result;
    return ScanStatusLine(line.GetString(), status) ? LProcessResultDone : LProcessResultFailed;
}
