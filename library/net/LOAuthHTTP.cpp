/*
 * Sends one HTTP request per call over a fresh socket and hands the answer to a string or a file.
 * A request splits its address, connects (with TLS for "https"), sends the head and then reads the
 * answer line by line through one bounded reader, which adds every line to a running head count
 * that the request owns. The status line decides the result, but a string target still receives
 * the body of an error answer before the failure is returned. Steps run in strict order on one
 * socket, and a step that is stopped or fails ends the request. The last functions prepare a
 * configured address and run the browser part of a sign-in.
 */
#include "library/net/LOAuthHTTP.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "library/core/LSettings.h"
#include "library/core/LStream.h"
#include "library/net/LHTTP.h"
#include "library/net/LHTTPDecimal.h"
#include "library/net/LIPConnect.h"
#include "library/net/LIPSocket.h"
#include "library/net/LURISchemeHandler.h"

namespace {

// These times are milliseconds, and each bounds a single connect, send or receive call, not the
// whole transfer. A body of many blocks may therefore take far longer than kOAuthGetBodyMs in
// total.
constexpr unsigned kOAuthGetConnectMs = 20000;
constexpr unsigned kOAuthGetSendMs = 20000;
constexpr unsigned kOAuthGetLineMs = 20000;
constexpr unsigned kOAuthGetRedirectLineMs = 10000;
constexpr unsigned kOAuthGetBodyMs = 40000;
constexpr unsigned kOAuthBodyConnectMs = 40000;
constexpr unsigned kOAuthBodyHeadMs = 40000;
constexpr unsigned kOAuthBodyBlockMs = 120000;
constexpr unsigned kOAuthBodyLineMs = 40000;
constexpr unsigned kOAuthBodyLengthMs = 60000;
constexpr size_t kOAuthGetBlock = 8192;
constexpr size_t kOAuthSendBlock = 32768;
// Size of the stack buffer through which an answer is read, both for a body of known length and
// for the data of a chunk.
constexpr size_t kOAuthChunkPiece = 4096;
constexpr uint32_t kOAuthFileLockMs = 1000;
// Stands in for the number of bytes still due when the answer announces no length, so the receive
// loop runs until the peer closes.
constexpr uint64_t kOAuthUnknownLength = 4294967295u;
// A server may not talk forever: a header line is cut at 64 KiB and a head
// of more than 1 MiB fails, and a body read into memory may not pass
// 256 MiB (the string targets are JSON answers).
constexpr uint64_t kOAuthMaxLine = 65536;
// Summed over the lines that share one counter, so many short lines reach it just as one long line
// would.
constexpr uint64_t kOAuthMaxHead = 1u << 20;
constexpr uint64_t kOAuthMaxStringBody = 256u << 20;
// The request head announces the length as a signed 32-bit number.
constexpr uint64_t kOAuthMaxBodyLength = 0x7FFFFFFF;

// The parts of an address: scheme, host and the request target.
struct OAuthAddress {
    // Also picks the default port: 443 when true, 80 when false.
    bool secure = false;
    uint16_t port = 80;
    // Room for 259 characters and the closing zero.
    char host[260] = {};
    // All that follows host and port, including a query that is already part of the address.
    LStringLongTemplate<char> target;
};

// Cuts the address from left to right: scheme, host up to the first "/", ":" or "?", an optional
// port, and the rest as target. With "https" before "://" and ":8443/v1" after the host, it gives
// secure, port 8443 and target "/v1". It returns false for a null address, an empty or overlong
// host, or a bad port; out may then be partly filled and must not be used.
bool OAuthSplitAddress(const char* url, OAuthAddress& out)
{
    if (!url)
        return false;
    const char* p = url;
    const char* scheme = std::strstr(url, "://");
    if (scheme) {
        // The length test makes the scheme exactly five characters, so a longer one that merely
        // begins with "https" does not count. Upper case is accepted.
        out.secure = scheme - url == 5 && strncasecmp(url, "https", 5) == 0;
        p = scheme + 3;
    }
    out.port = out.secure ? 443 : 80;
    uint64_t n = 0;
    while (p[n] && p[n] != '/' && p[n] != ':' && p[n] != '?') {
        // Checked before the write, so index 259 stays free for the closing zero.
        if (n >= sizeof out.host - 1)
            return false;
        out.host[n] = p[n];
        ++n;
    }
    out.host[n] = 0;
    p += n;
    if (*p == ':') {
        ++p;
        unsigned long port = 0;
        uint64_t digits = 0;
        while (*p && *p != '/' && digits < 259) {
            if (*p < '0' || *p > '9')
                return false;
            port = port * 10 + static_cast<unsigned long>(*p - '0');
            // Tested after every digit, which keeps the number small enough that the
            // multiplication can't overflow: "65536" fails at its last digit.
            if (port > 65535)
                return false;
            ++p;
            ++digits;
        }
        // A ":" without digits and port 0 are both refused instead of falling back to the default
        // port.
        if (digits == 0 || port == 0)
            return false;
        out.port = static_cast<uint16_t>(port);
    }
    out.target = p;
    return out.host[0] != 0;
}

// Resolves the host, connects within ms and, for a secure address, turns the connected socket into
// a TLS one. Nothing may be sent before this returns done, since the request would otherwise leave
// unencrypted.
LProcessResult OAuthConnect(LProcessInterface& process, LSSLSocketTCP& socket, const OAuthAddress& address,
                            unsigned ms)
{
    socket.SetHostName(address.host);
    char name[260];
    LIPAddressMultiHomedWithPort addresses;
    SplitPortFromAddr(address.host, name, address.port);
    addresses.m_port = address.port;
    addresses.m_list.Resolve(name);
    const LProcessResult result = ProcessConnect(process, socket, name, addresses, ms);
    if (result != LProcessResultDone)
        return result;
    // TLS is negotiated over the open TCP connection, so this has to follow the connect. If it
    // fails the socket is closed, and the request never continues in plain text.
    if (address.secure && !socket.ConvertSocketToSSL()) {
        socket.CloseSocket();
        return LProcessResultFailed;
    }
    return LProcessResultDone;
}

// Keeps at most the line bound of what arrives, counting all of it.
class OAuthLineWriter {
public:
    // Holds a reference, so the line must outlive the writer. Emptying it here lets callers reuse
    // one string for line after line.
    explicit OAuthLineWriter(LStringLongTemplate<char>& line) : m_line(line) { m_line.Empty(); }
    void AddChar(char c)
    {
        // The count goes on past the bound although nothing more is stored. That is how
        // OAuthReadLine tells a line of exactly 65,536 characters, which passes, from a longer one
        // that was cut.
        if (m_count < kOAuthMaxLine)
            m_line.Append(c);
        ++m_count;
    }
    uint64_t GetCount() const { return m_count; }

private:
    LStringLongTemplate<char>& m_line;
    uint64_t m_count = 0;
};

// One line of the answer's head; 2 also once the head passed its bound.
LProcessResult OAuthReadLine(LProcessInterface& process, LSSLSocketTCP& socket, LStringLongTemplate<char>& line,
                             uint64_t& head, unsigned ms)
{
    OAuthLineWriter writer(line);
    const LProcessResult result = ProcessRecvLineToWriter(process, socket, writer, ms);
    // The 2 stands for the line end, which the writer doesn't count. Empty lines therefore cost
    // something too: the 524,289th in a row passes the 1 MiB bound.
    head += writer.GetCount() + 2;
    // Only a completed line is turned into a failure here; a stop keeps its own result, so callers
    // can tell the two apart.
    if (result == LProcessResultDone && (writer.GetCount() > kOAuthMaxLine || head > kOAuthMaxHead))
        return LProcessResultFailed;
    return result;
}

// Compares the start of the line without regard to case. The name has to include its colon, or a
// longer header name with the same beginning would match. Callers then skip as many characters as
// the name has, for example 16 for "Content-Length: ".
bool OAuthHeaderIs(const LStringLongTemplate<char>& line, const char* name)
{
    return strncasecmp(line.GetString(), name, std::strlen(name)) == 0;
}

// A decimal number without sign; false for none or one that overflows.
bool OAuthParseDecimal(const char* text, uint64_t& value)
{
    while (*text == ' ')
        ++text;
    return LHTTPParseDecimal(text, value);
}

// The chunk-size line: hexadecimal digits, then optionally blanks or an
// extension after ";".
bool OAuthParseChunkSize(const char* text, uint64_t& value)
{
    // Reads "1a;x" as 1 * 16 + 10 = 26. An empty line has no digits and fails, and so does other
    // text after the digits, such as "1a g".
    value = 0;
    int digits = 0;
    for (;; ++text) {
        const int v = LHexDigitValue(*text);
        if (v < 0)
            break;
        // Fifteen hexadecimal digits are 60 bits, so the value can't overflow, nor can the sum a
        // caller forms from it and the length of the answer so far.
        if (++digits > 15)
            return false;
        value = value * 16 + static_cast<uint64_t>(v);
    }
    if (digits == 0)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    return *text == 0 || *text == ';';
}

// Resolves the Location value against the address of the first request, since it may be relative,
// and picks the download by the scheme of the outcome. Only the address and the path are passed
// on: the caller's header lines, and with them a bearer line, don't go to the new target.
LProcessResult OAuthDownloadRedirect(LProcessInterface& process, const char* url, const char* location,
                                     const char* path)
{
    LStringLongTemplate<char> resolved;
    if (!LHTTPResolveRedirection(resolved, url, location))
        return LProcessResultFailed;
    LProcessInterfaceSubProcess sub(process, 0.1, 0.9);
    if (strncasecmp(resolved.GetString(), "https:", 6) == 0)
        return ProcessHTTPSDownloadFile(sub, resolved.GetString(), path, false);
    return ProcessHTTPDownloadFile(sub, resolved.GetString(), path, false);
}

} // namespace

// Whether response is null decides the course. With a string, the body is read whatever the
// status; with a file, an answer outside 200-299 ends in a failure or in one redirect before the
// file is opened. Up to that point a file already at filePath is untouched.
LProcessResult LOAuthHTTPGetData(LProcessInterface& process, const char* url,
                                 const LStringLongTemplate<char>& query, const LStringLongTemplate<char>& headers,
                                 const char* filePath, LStringLongTemplate<char>* response, int* status,
                                 bool followRedirect, char* entityTag)
{
    // Both outputs are reset before the first check, so they hold nothing stale after an early
    // failure.
    if (response)
        response->Empty();
    if (status)
        *status = 0;
    process.SetProgress(0);
    OAuthAddress address;
    if (!OAuthSplitAddress(url, address))
        return LProcessResultFailed;
    if (!response && (!filePath || !*filePath))
        return LProcessResultFailed;
    if (process.IsToStop())
        return LProcessResultStopped;

    LSSLSocketTCP socket;
    LProcessResult result = OAuthConnect(process, socket, address, kOAuthGetConnectMs);
    if (result != LProcessResultDone)
        return result;
    process.SetProgress(0.05);

    LStringLongTemplate<char> request(static_cast<uint64_t>(4096));
    const bool hasQuery = !query.IsEmpty();
    const bool hasHeaders = !headers.IsEmpty();
    // Asks as HTTP/1.0, to which a server must not reply with chunked coding, so the body ends at
    // Content-Length or at the close. The last "%s" ends the caller's header lines; without any it
    // stays empty, because a further line end would close the head too early and leave a stray one
    // behind.
    request.sprintf("GET %s%s%s HTTP/1.0\r\nHost: %s\r\n%s%s\r\n", address.target.GetString(), hasQuery ? "?" : "",
                    query.GetString(), address.host, headers.GetString(), hasHeaders ? "\r\n" : "");
    // One millisecond more for each byte of the request: 5,000 bytes get 25 seconds. The sum is
    // formed in 64 bits and capped to fit the unsigned parameter.
    const uint64_t sendMs = kOAuthGetSendMs + request.GetLength();
    result = ProcessSend(process, socket, request.GetString(), request.GetLength(),
                         sendMs > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<unsigned>(sendMs));
    if (result != LProcessResultDone)
        return result;

    uint64_t head = 0;
    LStringLongTemplate<char> line;
    result = OAuthReadLine(process, socket, line, head, kOAuthGetLineMs);
    if (result != LProcessResultDone)
        return result;
    process.SetProgress(0.1);
    const int code = LHTTPGetReturnCode(line.GetString());
    if (status)
        *status = code;
    const bool success = code >= 200 && code <= 299;

    if (!response && !success) {
        if (!followRedirect || code < 300 || code > 399)
            return LProcessResultFailed;
        // Searches the rest of the head for the target. The empty line means the head ended
        // without one, which is a failure.
        for (;;) {
            result = OAuthReadLine(process, socket, line, head, kOAuthGetRedirectLineMs);
            if (result == LProcessResultStopped)
                return result;
            if (result != LProcessResultDone || line.IsEmpty())
                return LProcessResultFailed;
            if (OAuthHeaderIs(line, "Location:"))
                break;
        }
        const char* location = line.GetString() + 9;
        while (*location == ' ')
            ++location;
        LStringLongTemplate<char> target(location);
        // The first connection is finished with before the download opens its own.
        socket.CloseSocket();
        return OAuthDownloadRedirect(process, url, target.GetString(), filePath);
    }

    bool known = false;
    uint64_t length = 0;
    for (;;) {
        result = OAuthReadLine(process, socket, line, head, kOAuthGetLineMs);
        if (result != LProcessResultDone)
            return result;
        if (line.IsEmpty())
            break;
        if (OAuthHeaderIs(line, "Content-Length: ")) {
            // A length that can't be parsed fails the request; treating it as unknown would let a
            // truncated body pass as complete.
            known = OAuthParseDecimal(line.GetString() + 16, length);
            if (!known)
                return LProcessResultFailed;
        } else if (entityTag && OAuthHeaderIs(line, "ETag: ")) {
            const char* tag = line.GetString() + 6;
            uint64_t n = 0;
            // Copies at most 259 characters, so the closing zero still fits the 260-byte buffer. A
            // longer tag is cut. Without such a header the buffer keeps what the caller had in it.
            for (; tag[n] && n < 259; ++n)
                entityTag[n] = tag[n];
            entityTag[n] = 0;
        }
    }
    process.SetProgress(0.15);

    LWriteFile file;
    // Mode 0600 lets only the owner read and write the new file.
    if (!response && !file.Open(filePath, kOAuthFileLockMs, 0600))
        return LProcessResultFailed;
    // Ends a failed body read. A file target is closed and removed, so a partial download can't be
    // taken for a whole one; a string target keeps what has arrived.
    auto dropFile = [&](LProcessResult why) {
        if (!response) {
            file.Close();
            unlink(filePath);
        }
        return why;
    };
    // Refuses an announced oversized body before any of it is read. The check in the loop covers
    // answers without a length.
    if (response && known && length > kOAuthMaxStringBody)
        return LProcessResultFailed;

    unsigned char* block = new (std::nothrow) unsigned char[kOAuthGetBlock];
    if (!block)
        return dropFile(LProcessResultFailed);
    // Spreads 0.8 of the progress over the expected blocks: 81,930 bytes give 81930 / 8193 + 1 =
    // 11 steps. With no length, 104,857,600 bytes are assumed. Receives may bring less than a
    // block, hence the cap at 0.95 below.
    const double step = 0.8 / ((known ? length : 104857600) / 8193 + 1);
    double progress = 0.15;
    uint64_t due = known ? length : kOAuthUnknownLength;
    LProcessResult loop = LProcessResultDone;
    while (due > 0) {
        const size_t want = due < kOAuthGetBlock ? static_cast<size_t>(due) : kOAuthGetBlock;
        size_t got = 0;
        const LProcessResult received = ProcessRecvBytes(process, socket, block, want, got, kOAuthGetBodyMs);
        // Handled before the result is looked at, because a receive that ends with the peer's
        // close can still have delivered the last bytes.
        if (got > 0) {
            if (response) {
                // Stops at a zero byte in the block, so the string stays plain text. The bytes
                // behind it are dropped but still counted as received below.
                const size_t text = strnlen(reinterpret_cast<const char*>(block), got);
                if (response->GetLength() + text > kOAuthMaxStringBody) {
                    loop = LProcessResultFailed;
                    break;
                }
                response->Append(reinterpret_cast<const char*>(block), text);
            } else if (file.Write(block, got) != got) {
                loop = LProcessResultFailed;
                break;
            }
            due -= got;
        }
        if (received != LProcessResultDone) {
            // Without a length the peer's close ends the body.
            if (!(received == LProcessResultFailed && !known))
                loop = received;
            break;
        }
        progress += step;
        process.SetProgress(progress <= 0 ? 0 : progress < 0.95 ? progress : 0.95);
    }
    delete[] block;
    if (loop != LProcessResultDone)
        return dropFile(loop);
    // The error body has been delivered by now; only here does a bad status turn into a failure.
    if (response)
        return success ? LProcessResultDone : LProcessResultFailed;
    file.Close();
    return LProcessResultDone;
}

// Sends head and body, then waits for the status. The body length must be known before connecting
// because the head announces it, and the send loops later deliver exactly that many bytes.
LProcessResult LOAuthHTTPPutPostData(LProcessInterface& process, const char* method, const char* url,
                                     const LStringLongTemplate<char>& headers,
                                     const LStringLongTemplate<char>& headTrailer, const char* filePath,
                                     const LStringLongTemplate<char>* body, LStringLongTemplate<char>* response,
                                     const char* contentType, unsigned statusLimitMs, int* status)
{
    if (response)
        response->Empty();
    if (status)
        *status = 0;
    process.SetProgressIndeterminateOff();
    process.SetProgress(0);
    OAuthAddress address;
    if (!method || !*method || !OAuthSplitAddress(url, address))
        return LProcessResultFailed;

    uint64_t length = 0;
    // A given body wins over filePath, which is then not looked at.
    if (body) {
        length = body->GetLength();
    } else {
        if (!filePath || !*filePath || !LFile::TestFileExists(filePath))
            return LProcessResultFailed;
        length = LFile::GetFileSizeBytes64(filePath);
    }
    if (length > kOAuthMaxBodyLength)
        return LProcessResultFailed;

    LSSLSocketTCP socket;
    LProcessResult result = OAuthConnect(process, socket, address, kOAuthBodyConnectMs);
    if (result != LProcessResultDone)
        return result;
    process.SetProgress(0.05);

    LStringLongTemplate<char> request(static_cast<uint64_t>(4096));
    request.sprintf("%s %s HTTP/1.1\r\nHost: %s\r\n", method, address.target.GetString(), address.host);
    if (!headers.IsEmpty()) {
        request.Append(headers);
        request.Append("\r\n");
    }
    // The method is compared to the letter, so a "DELETE" goes out without a content type even
    // when one is passed.
    if ((std::strcmp(method, "POST") == 0 || std::strcmp(method, "PUT") == 0) && contentType && *contentType)
        request.tsprintfappend("Content-Type: %s\r\n", contentType);
    // Sent for an empty body as well, as 0. The bound checked above makes the cast to int
    // lossless.
    request.tsprintfappend("Content-Length: %d\r\n\r\n", static_cast<int>(length));
    if (!headTrailer.IsEmpty()) {
        request.Append(headTrailer);
        request.Append("\r\n");
    }
    result = ProcessSend(process, socket, request.GetString(), request.GetLength(), kOAuthBodyHeadMs);
    if (result != LProcessResultDone)
        return result;
    process.SetProgress(0.1);

    // For 100,000 bytes this is 0.85 / (3 + 1) = 0.2125; the four pieces then bring the progress
    // from 0.1 to 0.95.
    const double step = 0.85 / (length / kOAuthSendBlock + 1);
    double progress = 0.1;
    if (body) {
        // Sending in pieces gives each its own time limit and moves the progress. An empty body
        // skips the loop.
        for (uint64_t sent = 0; sent < length;) {
            const uint64_t piece = length - sent < kOAuthSendBlock ? length - sent : kOAuthSendBlock;
            result = ProcessSend(process, socket, body->GetString() + sent, piece, kOAuthBodyBlockMs);
            if (result != LProcessResultDone)
                return result;
            sent += piece;
            progress += step;
            process.SetProgress(progress);
        }
    } else {
        LReadFile file;
        if (!file.Open(filePath, kOAuthFileLockMs))
            return LProcessResultFailed;
        unsigned char* block = new (std::nothrow) unsigned char[kOAuthSendBlock];
        if (!block)
            return LProcessResultFailed;
        for (uint64_t sent = 0; sent < length;) {
            const uint64_t piece = length - sent < kOAuthSendBlock ? length - sent : kOAuthSendBlock;
            // The file became shorter or can't be read. The announced length can no longer be met,
            // so the request is given up. Bytes added to the file since its size was taken are not
            // sent.
            if (file.Read(block, piece) != piece) {
                result = LProcessResultFailed;
                break;
            }
            result = ProcessSend(process, socket, block, piece, kOAuthBodyBlockMs);
            if (result != LProcessResultDone)
                break;
            sent += piece;
            progress += step;
            process.SetProgress(progress);
            LStringLongTemplate<char> line;
            // Up to 64 KiB the text has no numbers. Above that both are whole KB rounded down:
            // 100,000 bytes show "32 of 97 KB" after the first piece.
            if (length < 65537)
                line = "Uploading File...";
            else
                line.sprintf("Uploading File... [%llu of %llu KB]", static_cast<unsigned long long>(sent / 1024),
                             static_cast<unsigned long long>(length / 1024));
            process.SetStatus(line.GetString(), 1);
        }
        // Errors in the loop break instead of returning, so block and file are released on every
        // way out.
        delete[] block;
        file.Close();
        if (result != LProcessResultDone)
            return result;
    }

    uint64_t head = 0;
    LStringLongTemplate<char> line;
    result = OAuthReadLine(process, socket, line, head, statusLimitMs);
    if (result != LProcessResultDone)
        return result;
    const int code = LHTTPGetReturnCode(line.GetString());
    if (status)
        *status = code;
    // Kept until the body is read, so that the text of an error answer reaches the caller. With no
    // response string the rest is left unread, which is harmless because the connection isn't used
    // again.
    const LProcessResult provisional = code >= 200 && code <= 299 ? LProcessResultDone : LProcessResultFailed;
    if (!response)
        return provisional;

    bool known = false;
    bool chunked = false;
    uint64_t answerLength = 0;
    for (;;) {
        result = OAuthReadLine(process, socket, line, head, kOAuthBodyLineMs);
        if (result != LProcessResultDone)
            return result;
        if (line.IsEmpty())
            break;
        if (OAuthHeaderIs(line, "Content-Length: ")) {
            known = OAuthParseDecimal(line.GetString() + 16, answerLength);
            if (!known)
                return LProcessResultFailed;
        } else if (OAuthHeaderIs(line, "Transfer-Encoding: ")) {
            const char* value = line.GetString() + 19;
            while (*value == ' ')
                ++value;
            chunked = strncasecmp(value, "chunked", 7) == 0;
        }
    }

    char piece[kOAuthChunkPiece];
    if (known) {
        if (answerLength > kOAuthMaxStringBody)
            return LProcessResultFailed;
        for (uint64_t have = 0; have < answerLength;) {
            const size_t want = answerLength - have < sizeof piece ? static_cast<size_t>(answerLength - have)
                                                                    : sizeof piece;
            // Asks for the exact number of bytes, and a piece is appended only when complete. If
            // one fails, the string is emptied so that no partial answer remains.
            result = ProcessRecvBytes(process, socket, piece, want, kOAuthBodyLengthMs);
            if (result != LProcessResultDone) {
                response->Empty();
                return result;
            }
            response->Append(piece, want);
            have += want;
        }
    } else if (chunked) {
        // Each round reads a size line, that many bytes and a line end. "5", "hello" and "0"
        // followed by an empty line give "hello".
        for (;;) {
            result = OAuthReadLine(process, socket, line, head, kOAuthBodyLineMs);
            if (result != LProcessResultDone)
                return result;
            uint64_t size = 0;
            if (!OAuthParseChunkSize(line.GetString(), size))
                return LProcessResultFailed;
            if (size == 0) {
                // After the last chunk come optional trailer lines up to an empty one; they are
                // read and dropped.
                do {
                    result = OAuthReadLine(process, socket, line, head, kOAuthBodyLineMs);
                    if (result != LProcessResultDone)
                        return result;
                } while (!line.IsEmpty());
                break;
            }
            // Checked against the announced size, before any data of the chunk is read.
            if (response->GetLength() + size > kOAuthMaxStringBody)
                return LProcessResultFailed;
            for (uint64_t have = 0; have < size;) {
                const size_t want = size - have < sizeof piece ? static_cast<size_t>(size - have) : sizeof piece;
                result = ProcessRecvBytes(process, socket, piece, want, kOAuthBodyLineMs);
                if (result != LProcessResultDone)
                    return result;
                response->Append(piece, want);
                have += want;
            }
            // Takes the line end behind the data. If it stayed, the next size line would read as
            // empty and be refused.
            result = ProcessRecvBytes(process, socket, piece, 2, kOAuthBodyLineMs);
            if (result != LProcessResultDone)
                return result;
        }
    } else {
        // With neither header the body is read as lines and joined without their line ends. For
        // JSON this changes nothing, since a line end there is only white space between tokens.
        for (;;) {
            result = OAuthReadLine(process, socket, line, head, kOAuthBodyLineMs);
            if (result == LProcessResultStopped) {
                response->Empty();
                return result;
            }
            // The peer's close ends such a body.
            if (result != LProcessResultDone || line.IsEmpty())
                break;
            if (response->GetLength() + line.GetLength() > kOAuthMaxStringBody)
                return LProcessResultFailed;
            response->Append(line);
        }
    }
    return provisional;
}

// Serves callers that need no status code; the null is accepted by the full version.
LProcessResult LOAuthHTTPPutPostData(LProcessInterface& process, const char* method, const char* url,
                                     const LStringLongTemplate<char>& headers,
                                     const LStringLongTemplate<char>& headTrailer, const char* filePath,
                                     const LStringLongTemplate<char>* body, LStringLongTemplate<char>* response,
                                     const char* contentType, unsigned statusLimitMs)
{
    return LOAuthHTTPPutPostData(process, method, url, headers, headTrailer, filePath, body, response,
                                 contentType, statusLimitMs, nullptr);
}

void LOAuthHTTPConfigAddress(const char* section, const char* key, const char* fallback,
                             LStringLongTemplate<char>& out)
{
    LUserSettingGetString(section, key, fallback, out);
    if (out.IsEmpty())
        out = fallback;
    // Removes several slashes as well, and those of the fallback too. The length test keeps a text
    // of slashes alone from being read before its start.
    while (out.GetLength() > 0 && out.GetString()[out.GetLength() - 1] == '/')
        out.SetLength(out.GetLength() - 1);
}

// The caller supplies the scope, so it exists before the page is opened and the user can be sent
// back. text is set only on success.
LProcessResult LOAuthHTTPWaitForSignIn(LProcessInterface& process, LURISchemeHandlerScope& scope,
                                       const LStringLongTemplate<char>& address, LStringLongTemplate<char>& text)
{
    constexpr uint64_t kMaxAddress = 8193;
    if (address.GetLength() > kMaxAddress) {
        process.SetError("Couldn't authorize application.");
        return LProcessResultFailed;
    }
    LOpenWebPage(address.GetString());
    const LProcessResult waited = scope.WaitForInvocation(process, nullptr);
    // A stop is passed on without an error text, since the user asked for it.
    if (waited == LProcessResultFailed)
        process.SetError("Couldn't authorize application.");
    if (waited != LProcessResultDone)
        return waited;
    text = scope.GetText();
    return LProcessResultDone;
}
