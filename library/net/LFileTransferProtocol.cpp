#include "library/net/LFileTransferProtocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "library/core/LFile.h"
#include "library/core/LStream.h"
#include "library/core/LStringList.h"
#include "library/core/LSystem.h"
#include "library/net/LFTPListInfoParser.h"
#include "library/net/LIPConnect.h"
#include "platform/net/PTLSContext.h"

namespace {

constexpr uint16_t kFtpPort = 21;
constexpr uint16_t kFtpImplicitTLSPort = 990;
constexpr unsigned kFtpConnectMs = 60000;
constexpr unsigned kFtpCommandMs = 20000;
constexpr unsigned kFtpJudgedCommandMs = 30000;
constexpr unsigned kFtpReplyMs = 60000;
constexpr unsigned kFtpDataConnectMs = 20000;
constexpr unsigned kFtpDataMs = 20000;
constexpr unsigned kFtpNoTraceMs = 15000;
constexpr unsigned kFtpKeepAliveMs = 30000;
constexpr unsigned kFtpKeepAliveReplyMs = 5000;
constexpr unsigned kFtpAbortReplyMs = 2000;
constexpr unsigned kFtpLateReplyMs = 10000;
constexpr size_t kFtpBlock = 1024;
constexpr size_t kFtpText = 260;
constexpr size_t kFtpCommandSize = 2048;
// A server may not talk without end: a line is read to its end but only
// 64 KiB of it are accepted, one reply or listing gets a bounded number of
// lines and bytes.
constexpr uint64_t kFtpMaxLineBytes = 65536;
constexpr uint64_t kFtpMaxReplyLines = 10000;
constexpr uint64_t kFtpMaxReplyBytes = 1u << 20;
constexpr uint64_t kFtpMaxListingLines = 100000;
constexpr uint64_t kFtpMaxListingBytes = 16u << 20;

const char kFtpProtectedModeRefused[] =
    "This FTP server does not support the required protected mode data transfers for SSL connections.";

void FtpCopyText(char* out, const char* text, size_t size = kFtpText)
{
    if (!out)
        return;
    size_t n = std::strlen(text);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

bool FtpAccepted(unsigned code)
{
    return code >= 200 && code <= 399;
}

// One physical line (its LF dropped): the first 259 bytes are kept, the
// rest of a long line is read and dropped. 0 also for a line cut off by a
// close or a time-out once something came.
template <class S>
LProcessResult FtpReadBoundedLine(LProcessInterface& process, S& socket, char* line, size_t& length, unsigned ms,
                               uint64_t& total)
{
    length = 0;
    bool any = false;
    uint64_t count = 0;
    for (;;) {
        char piece[256];
        size_t n = 0;
        const LProcessResult result = ProcessRecvToCharacter(process, socket, piece, sizeof piece, n, "\n", ms);
        if (result == LProcessResultStopped)
            return result;
        if (result != LProcessResultDone || n == 0)
            return any ? LProcessResultDone : (result == LProcessResultDone ? LProcessResultFailed : result);
        any = true;
        count += n;
        total += n;
        if (count > kFtpMaxLineBytes) {
            // Marks the line as overlong for callers that end at a failed read.
            total = UINT64_MAX;
            return LProcessResultFailed;
        }
        const bool end = piece[n - 1] == '\n';
        if (end)
            --n;
        for (size_t i = 0; i < n && length < kFtpText - 1; ++i)
            line[length++] = piece[i];
        if (end)
            return LProcessResultDone;
    }
}

// The pieces of what was read, split at NUL, CR or LF; calls each with
// its text (at most 259 bytes, terminated). Stops when the callback says.
template <class F>
bool FtpForEachPiece(const char* data, size_t length, F each)
{
    size_t i = 0;
    while (i <= length) {
        size_t end = i;
        while (end < length && data[end] && data[end] != '\r' && data[end] != '\n')
            ++end;
        char piece[kFtpText];
        const size_t n = end - i < kFtpText - 1 ? end - i : kFtpText - 1;
        std::memcpy(piece, data + i, n);
        piece[n] = 0;
        if (each(piece, n))
            return true;
        if (end >= length)
            break;
        // A CR LF or LF CR pair is one end.
        if (end + 1 < length && ((data[end] == '\r' && data[end + 1] == '\n') ||
                                 (data[end] == '\n' && data[end + 1] == '\r')))
            ++end;
        i = end + 1;
    }
    return false;
}

unsigned short FtpReplyCode(const char* line)
{
    const long value = std::strtol(line, nullptr, 10);
    // A code that does not fit is no code: it must not wrap into an
    // accepted one.
    return value > 0 && value <= 65535 ? static_cast<unsigned short>(value) : 0;
}

// A command line is one line: no CR or LF before its own CR LF end, so
// that no name or password smuggles in a second command.
bool FtpIsSingleCommandLine(const char* line)
{
    const size_t n = std::strlen(line);
    if (n < 2 || line[n - 2] != '\r' || line[n - 1] != '\n')
        return false;
    for (size_t i = 0; i + 2 < n; ++i)
        if (line[i] == '\r' || line[i] == '\n')
            return false;
    return true;
}

bool FtpFormatCommand(char* out, const char* format, const char* argument)
{
    const int n = std::snprintf(out, kFtpCommandSize, format, argument);
    return n > 0 && static_cast<size_t>(n) < kFtpCommandSize && FtpIsSingleCommandLine(out);
}

LProcessResult FtpSendCommand(LProcessInterface& process, LFileTransferProtocol& session, const char* line,
                           unsigned ms)
{
    if (!FtpIsSingleCommandLine(line))
        return LProcessResultFailed;
    return ProcessSend(process, session.controlSocket, line, std::strlen(line), ms);
}

// Reads the reply that a stopped command still owes, so that the
// control connection stays in step.
void FtpReadReplyStillDue(LFileTransferProtocol& session)
{
    LProcessInterfaceVoid quiet;
    unsigned short code = 0;
    char text[kFtpText];
    ProcessFtpWaitForReplyTimeout(quiet, session, code, text, kFtpReplyMs);
}

// The peer of the control connection at the given port.
bool FtpDataAddress(const LFileTransferProtocol& session, const char* passiveAddress, LIPAddressWithPort& address)
{
    const char* colon = std::strrchr(passiveAddress, ':');
    if (!colon)
        return false;
    const long port = std::strtol(colon + 1, nullptr, 10);
    if (port <= 0 || port > 65535)
        return false;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (getpeername(session.controlSocket.m_socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET)
        return false;
    uint8_t bytes[4];
    std::memcpy(bytes, &peer.sin_addr.s_addr, 4);
    address.Set(bytes, static_cast<uint16_t>(port));
    return true;
}

LProcessResult FtpConnectData(LProcessInterface& process, LFileTransferProtocol& session, const char* passiveAddress,
                           LSSLSocketTCP& data)
{
    LIPAddressWithPort address;
    if (!FtpDataAddress(session, passiveAddress, address))
        return LProcessResultFailed;
    return ProcessConnect(process, data, session.controlSocket.m_hostName, address, kFtpDataConnectMs);
}

LProcessResult FtpStartDataTLS(LFileTransferProtocol& session, LSSLSocketTCP& data)
{
    if (!session.controlSocket.IsSSLEnabled())
        return LProcessResultDone;
    return data.ConvertSocketToSSLTimeOut(kFtpDataConnectMs) ? LProcessResultDone : LProcessResultFailed;
}

// Ends an upload's data connection so that the server gets every byte: the
// close notice, our half closed, and what the server still sends (a TLS
// server's session tickets) read until it closes. Closing with unread
// bytes would reset the connection and drop data the server has not read.
void FtpFinishUpload(LProcessInterface& process, LSSLSocketTCP& data)
{
    if (data.m_socket < 0)
        return;
    if (data.m_context)
        PTLSClose(data.m_context);
    shutdown(data.m_socket, SHUT_WR);
    char scratch[4096];
    for (unsigned waited = 0; waited < kFtpDataMs && !process.IsToStop();) {
        pollfd p = {data.m_socket, POLLIN, 0};
        const int ready = poll(&p, 1, 200);
        if (ready < 0)
            break;
        if (ready == 0) {
            waited += 200;
            continue;
        }
        const ssize_t n = recv(data.m_socket, scratch, sizeof scratch, 0);
        if (n <= 0)
            break;
    }
    data.CloseSocketAndContext();
}

// PBSZ and PROT P ahead of a data transfer on a protected session.
LProcessResult FtpProtectData(LProcessInterface& process, LFileTransferProtocol& session)
{
    if (!session.controlSocket.IsSSLEnabled())
        return LProcessResultDone;
    LProcessResult result = ProcessFtpSendAndWaitForReply(process, session, "PBSZ 0\r\n", nullptr, nullptr);
    if (result != LProcessResultDone)
        return result;
    unsigned short code = 0;
    result = ProcessFtpSendAndWaitForReply(process, session, "PROT P\r\n", &code, nullptr);
    if (result == LProcessResultFailed && code == 534)
        process.SetError(kFtpProtectedModeRefused);
    return result;
}

// The signed decimal after "=" up to ";": blanks skipped, 0 without
// digits, the largest value on overflow.
int64_t FtpFactNumber(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        if (value > (INT64_MAX - digit) / 10) {
            value = INT64_MAX;
            negative = false;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void FtpLowerCopy(char* out, const char* text, size_t size)
{
    size_t i = 0;
    for (; text[i] && i < size - 1; ++i)
        out[i] = (text[i] >= 'A' && text[i] <= 'Z') ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    out[i] = 0;
}

// The size fact of a machine listing line: 1 found (value set), 0 none.
int FtpSizeFact(const char* line, int64_t& value)
{
    char lower[kFtpText];
    FtpLowerCopy(lower, line, sizeof lower);
    const char* at = std::strstr(lower, "size=");
    if (!at)
        at = std::strstr(lower, "sizd=");
    if (!at)
        return 0;
    value = FtpFactNumber(at + 5);
    return 1;
}

bool FtpContainsNoCase(const char* text, const char* word)
{
    char lower[kFtpText], lowerWord[32];
    FtpLowerCopy(lower, text, sizeof lower);
    FtpLowerCopy(lowerWord, word, sizeof lowerWord);
    return std::strstr(lower, lowerWord) != nullptr;
}

const char* FtpLastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void FtpShowProgress(LProcessInterface& process, const char* remoteName, double progress)
{
    char status[kFtpText + 16];
    const double percent = progress * 100 > 100 ? 100 : progress * 100;
    std::snprintf(status, sizeof status, "%.259s: %2.0f%%", remoteName, percent);
    process.SetStatus(status, 1);
    process.SetProgress(progress > 1 ? 1 : progress);
}

} // namespace

LProcessResult ProcessFtpWaitForReplyTimeout(LProcessInterface& process, LFileTransferProtocol& session,
                                             unsigned short& code, char* text, unsigned ms)
{
    code = 0;
    if (text)
        text[0] = 0;
    uint64_t total = 0;
    for (uint64_t lines = 0; lines < kFtpMaxReplyLines && total <= kFtpMaxReplyBytes; ++lines) {
        char line[kFtpText];
        size_t length = 0;
        const LProcessResult result = FtpReadBoundedLine(process, session.controlSocket, line, length, ms, total);
        if (result != LProcessResultDone)
            return result;
        const bool ended = FtpForEachPiece(line, length, [&](const char* piece, size_t n) {
            if (n == 0 || piece[0] == ' ' || piece[0] == '\t')
                return false;
            if (n >= 4 && piece[3] == '-')
                return false;
            code = FtpReplyCode(piece);
            if (text)
                FtpCopyText(text, n >= 5 ? piece + 4 : "");
            return true;
        });
        if (ended)
            return LProcessResultDone;
    }
    return LProcessResultFailed;
}

namespace {

// One command and the wait for its single reply, whose code and text go out
// also when the wait did not end well. After a stop the reply still due is
// read quietly: into code and text when lateReplyShown, else set aside.
LProcessResult FtpCommandReply(LProcessInterface& process, LFileTransferProtocol& session, const char* line,
                               unsigned sendMs, bool lateReplyShown, unsigned short& code, unsigned short* codeOut,
                               char* textOut)
{
    code = 0;
    char text[kFtpText] = "";
    if (codeOut)
        *codeOut = 0;
    if (textOut)
        textOut[0] = 0;
    LProcessResult result = FtpSendCommand(process, session, line, sendMs);
    if (result != LProcessResultDone)
        return result;
    result = ProcessFtpWaitForReplyTimeout(process, session, code, text, kFtpReplyMs);
    if (result == LProcessResultStopped) {
        if (lateReplyShown) {
            LProcessInterfaceVoid quiet;
            ProcessFtpWaitForReplyTimeout(quiet, session, code, text, kFtpReplyMs);
        } else {
            FtpReadReplyStillDue(session);
        }
    }
    if (codeOut)
        *codeOut = code;
    if (textOut)
        FtpCopyText(textOut, text);
    return result;
}

} // namespace

LProcessResult ProcessFtpSendAndWaitForReply(LProcessInterface& process, LFileTransferProtocol& session,
                                             const char* line, unsigned short* codeOut, char* textOut)
{
    unsigned short code = 0;
    const LProcessResult result =
        FtpCommandReply(process, session, line, kFtpJudgedCommandMs, true, code, codeOut, textOut);
    if (result != LProcessResultDone)
        return result;
    if (code == 125 || code == 150 || FtpAccepted(code))
        return LProcessResultDone;
    if (code == 500 && !(session.featureBits & LFileTransferProtocol::kFeatureKnown)) {
        LProcessInterfaceVoid quiet;
        unsigned short more = 0;
        char moreText[kFtpText];
        ProcessFtpWaitForReplyTimeout(quiet, session, more, moreText, kFtpReplyMs);
    }
    return LProcessResultFailed;
}

LProcessResult ProcessFtpSendAndWaitForReplyNoTrace(LProcessInterface& process, LFileTransferProtocol& session,
                                                    const char* line, unsigned short* codeOut, char* textOut)
{
    const size_t length = std::strlen(line);
    const unsigned ms = length > 0xFFFFFFFFu - kFtpNoTraceMs ? 0xFFFFFFFFu : kFtpNoTraceMs + static_cast<unsigned>(length);
    unsigned short code = 0;
    const LProcessResult result = FtpCommandReply(process, session, line, ms, false, code, codeOut, textOut);
    if (result != LProcessResultDone)
        return result;
    return FtpAccepted(code) ? LProcessResultDone : LProcessResultFailed;
}

LProcessResult ProcessFtpSendAndWaitForReply(LProcessInterface& process, LFileTransferProtocol& session,
                                             const char* line, LStringListTemplate<char>& lines)
{
    lines.Clear();
    LProcessResult result = FtpSendCommand(process, session, line, kFtpCommandMs);
    if (result != LProcessResultDone)
        return result;
    LProcessInterfaceVoid quiet;
    LProcessInterface* reader = &process;
    bool stopped = false;
    bool accepted = false;
    char marker[5] = "";
    uint64_t total = 0;
    for (uint64_t count = 0;; ++count) {
        if (count >= kFtpMaxReplyLines || total > kFtpMaxReplyBytes)
            return LProcessResultFailed;
        char text[kFtpText];
        size_t length = 0;
        result = FtpReadBoundedLine(*reader, session.controlSocket, text, length, kFtpReplyMs, total);
        if (result == LProcessResultStopped && !stopped) {
            // The rest of the reply is still due.
            stopped = true;
            reader = &quiet;
            --count;
            continue;
        }
        if (result != LProcessResultDone)
            return stopped ? LProcessResultStopped : result;
        if (length > 0 && text[length - 1] == '\r')
            --length;
        for (size_t i = 0; i < length; ++i)
            if (text[i] == 0 || text[i] == '\r')
                text[i] = ' ';
        text[length] = 0;
        if (count == 0) {
            if (length < 3)
                marker[0] = 0;
            else {
                std::memcpy(marker, text, 3);
                marker[3] = ' ';
                marker[4] = 0;
            }
            accepted = FtpAccepted(FtpReplyCode(text));
            lines.Add(text);
            if (!accepted || marker[0] == 0 || std::strncmp(text, marker, 4) == 0)
                break;
            continue;
        }
        if (std::strncmp(text, marker, 4) == 0)
            break;
        lines.Add(text);
    }
    if (stopped)
        return LProcessResultStopped;
    return accepted ? LProcessResultDone : LProcessResultFailed;
}

bool LFileTransferProtocol::SetCurrentDirectory(const char* folder)
{
    char line[kFtpCommandSize];
    if (!folder || !FtpFormatCommand(line, "CWD %s\r\n", folder))
        return false;
    LProcessInterfaceVoid quiet;
    return ProcessFtpSendAndWaitForReply(quiet, *this, line, nullptr, nullptr) == LProcessResultDone;
}

LProcessResult ProcessFtpLogOnServer(LProcessInterface& process, LFileTransferProtocol& session, const char* host,
                                     const char* user, const char* password, bool useTLS, bool implicitTLS)
{
    session.controlSocket.CloseSocketAndContext();
    session.featureBits = 0;
    if (!host || !user || !password)
        return LProcessResultFailed;
    session.controlSocket.SetHostName(host);
    const bool implicit = useTLS && implicitTLS;
    LIPAddressMultiHomedWithPort addresses;
    char name[kFtpText];
    addresses.m_port = SplitPortFromAddr(host, name, implicit ? kFtpImplicitTLSPort : kFtpPort);
    addresses.m_list.Resolve(name);
    LProcessResult result = ProcessConnect(process, session.controlSocket, name, addresses, kFtpConnectMs);
    if (result != LProcessResultDone)
        return result;
    if (implicit && !session.controlSocket.ConvertSocketToSSLTimeOut(kFtpConnectMs))
        return LProcessResultFailed;

    unsigned short code = 0;
    char text[kFtpText];
    result = ProcessFtpWaitForReplyTimeout(process, session, code, text, kFtpReplyMs);
    if (result != LProcessResultDone)
        return result;
    if (!FtpAccepted(code))
        return LProcessResultFailed;

    if (useTLS && !implicit) {
        result = FtpCommandReply(process, session, "AUTH TLS\r\n", kFtpCommandMs, false, code, nullptr, nullptr);
        if (result != LProcessResultDone)
            return result;
        if (code == 234 && !session.controlSocket.ConvertSocketToSSLTimeOut(kFtpConnectMs))
            return LProcessResultFailed;
    }

    char line[kFtpCommandSize];
    if (!FtpFormatCommand(line, "USER %s\r\n", user))
        return LProcessResultFailed;
    result = FtpCommandReply(process, session, line, kFtpCommandMs, false, code, nullptr, nullptr);
    if (result != LProcessResultDone)
        return result;
    if (code == 230)
        return LProcessResultDone;
    if (code == 530)
        return LProcessResultFailed;
    if (!FtpFormatCommand(line, "PASS %s\r\n", password))
        return LProcessResultFailed;
    result = ProcessFtpSendAndWaitForReplyNoTrace(process, session, line, nullptr, nullptr);
    // The password stays in no buffer longer than needed.
    std::memset(line, 0, sizeof line);
    return result;
}

LProcessResult ProcessFtpCheckFeatures(LProcessInterface& process, LFileTransferProtocol& session)
{
    if (session.featureBits & LFileTransferProtocol::kFeatureKnown)
        return LProcessResultDone;
    LStringListTemplate<char> lines;
    if (ProcessFtpSendAndWaitForReply(process, session, "FEAT\r\n", lines) != LProcessResultDone) {
        session.featureBits |= LFileTransferProtocol::kFeatureSIZE;
        return LProcessResultDone;
    }
    session.featureBits |= LFileTransferProtocol::kFeatureKnown;
    struct Word {
        const char* word;
        uint32_t bit;
    };
    static const Word kCommands[] = {{"SIZE", LFileTransferProtocol::kFeatureSIZE},
                                     {"MDTM", LFileTransferProtocol::kFeatureMDTM},
                                     {"MFMT", LFileTransferProtocol::kFeatureMFMT},
                                     {"MLSD", LFileTransferProtocol::kFeatureMLSD},
                                     {"UTF8", LFileTransferProtocol::kFeatureUTF8}};
    static const Word kFacts[] = {{"modify*", LFileTransferProtocol::kFeatureMLSTModify},
                                  {"size*", LFileTransferProtocol::kFeatureMLSTSize},
                                  {"type*", LFileTransferProtocol::kFeatureMLSTType}};
    for (uint64_t i = 0; i < lines.GetCount(); ++i) {
        for (const Word& w : kCommands)
            if (FtpContainsNoCase(lines[i], w.word))
                session.featureBits |= w.bit;
        if (FtpContainsNoCase(lines[i], "MLST"))
            for (const Word& w : kFacts)
                if (FtpContainsNoCase(lines[i], w.word))
                    session.featureBits |= w.bit;
    }
    return LProcessResultDone;
}

LProcessResult ProcessFtpPassive(LProcessInterface& process, LFileTransferProtocol& session, char* address)
{
    if (address)
        address[0] = 0;
    LProcessResult result = FtpSendCommand(process, session, "PASV\r\n", kFtpCommandMs);
    if (result == LProcessResultStopped) {
        FtpReadReplyStillDue(session);
        return result;
    }
    if (result != LProcessResultDone)
        return result;
    unsigned short code = 0;
    char text[kFtpText];
    result = ProcessFtpWaitForReplyTimeout(process, session, code, text, kFtpReplyMs);
    if (result == LProcessResultStopped)
        FtpReadReplyStillDue(session);
    if (result != LProcessResultDone)
        return result;
    if (code != 227)
        return LProcessResultFailed;
    const char* p = std::strchr(text, '(');
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        if (!p)
            return LProcessResultFailed;
        // Each is one byte; anything else would wrap into another port.
        const long number = std::strtol(p + 1, nullptr, 10);
        if (number < 0 || number > 255)
            return LProcessResultFailed;
        numbers[i] = static_cast<int>(number);
        p = i < 5 ? std::strchr(p + 1, ',') : p;
    }
    const int port = numbers[4] * 256 + numbers[5];
    if (port == 0)
        return LProcessResultFailed;
    if (address)
        std::snprintf(address, kFtpText, "%u.%u.%u.%u:%d", static_cast<unsigned>(numbers[0]),
                      static_cast<unsigned>(numbers[1]), static_cast<unsigned>(numbers[2]),
                      static_cast<unsigned>(numbers[3]), port);
    return LProcessResultDone;
}

LProcessResult ProcessFtpSendAndWaitForDataReply(LProcessInterface& process, LFileTransferProtocol& session,
                                                 const char* line, LStringListTemplate<char>& lines)
{
    lines.Clear();
    if (session.featureBits & LFileTransferProtocol::kFeatureUTF8)
        ProcessFtpSendAndWaitForReplyNoTrace(process, session, "OPTS UTF8 ON\r\n", nullptr, nullptr);
    LProcessResult result = FtpProtectData(process, session);
    if (result != LProcessResultDone)
        return result;
    result = ProcessFtpSendAndWaitForReply(process, session, "TYPE A\r\n", nullptr, nullptr);
    if (result != LProcessResultDone)
        return result;
    char passive[kFtpText];
    result = ProcessFtpPassive(process, session, passive);
    if (result != LProcessResultDone)
        return result;
    LSSLSocketTCP data;
    result = FtpConnectData(process, session, passive, data);
    if (result == LProcessResultFailed)
        result = FtpConnectData(process, session, passive, data);
    if (result != LProcessResultDone)
        return result;

    result = FtpSendCommand(process, session, line, kFtpCommandMs);
    if (result != LProcessResultDone)
        return result;
    unsigned short code = 0;
    char text[kFtpText];
    result = ProcessFtpWaitForReplyTimeout(process, session, code, text, kFtpReplyMs);
    if (result == LProcessResultStopped) {
        FtpReadReplyStillDue(session);
        data.CloseSocketAndContext();
        if (code >= 100 && code <= 199)
            FtpReadReplyStillDue(session);
        return result;
    }
    if (result != LProcessResultDone)
        return result;
    bool failed = code < 100 || code > 199;
    bool stopped = false;
    if (!failed && FtpStartDataTLS(session, data) != LProcessResultDone)
        failed = true;
    if (!failed) {
        uint64_t total = 0;
        for (;;) {
            if (lines.GetCount() >= kFtpMaxListingLines || total > kFtpMaxListingBytes) {
                failed = true;
                break;
            }
            char raw[kFtpText];
            size_t length = 0;
            const LProcessResult read = FtpReadBoundedLine(process, data, raw, length, kFtpDataMs, total);
            if (read == LProcessResultStopped || process.IsToStop()) {
                stopped = true;
                break;
            }
            if (read != LProcessResultDone) {
                failed = total == UINT64_MAX;
                break;
            }
            FtpForEachPiece(raw, length, [&](const char* piece, size_t n) {
                if (n > 0)
                    lines.Add(piece);
                return false;
            });
        }
    }
    const bool transferStarted = code >= 100 && code <= 199;
    data.CloseSocketAndContext();
    if (!transferStarted)
        return LProcessResultFailed;
    LProcessInterfaceVoid quiet;
    result = ProcessFtpWaitForReplyTimeout(stopped ? static_cast<LProcessInterface&>(quiet) : process, session,
                                           code, text, kFtpReplyMs);
    if (result == LProcessResultStopped) {
        FtpReadReplyStillDue(session);
        return result;
    }
    if (stopped)
        return LProcessResultStopped;
    if (result != LProcessResultDone)
        return result;
    return !failed && FtpAccepted(code) ? LProcessResultDone : LProcessResultFailed;
}

LProcessResult ProcessFtpGetFileSize(LProcessInterface& process, LFileTransferProtocol& session,
                                     const char* remoteName, unsigned long long& size)
{
    size = 0;
    if (process.IsToStop())
        return LProcessResultStopped;
    if (!remoteName || !remoteName[0])
        return LProcessResultFailed;
    ProcessFtpCheckFeatures(process, session);
    char line[kFtpCommandSize];
    LStringListTemplate<char> lines;

    if (session.featureBits & LFileTransferProtocol::kFeatureMLSTSize) {
        if (!FtpFormatCommand(line, "MLST %s\r\n", remoteName))
            return LProcessResultFailed;
        const LProcessResult result = ProcessFtpSendAndWaitForReply(process, session, line, lines);
        if (result == LProcessResultStopped)
            return result;
        if (result != LProcessResultDone || lines.GetCount() == 0) {
            for (uint64_t i = 0; i < lines.GetCount(); ++i)
                if (std::strncmp(lines[i], "550 ", 4) == 0)
                    return LProcessResultDone;
        } else {
            for (uint64_t i = 0; i < lines.GetCount(); ++i) {
                int64_t value = 0;
                if (!FtpSizeFact(lines[i], value))
                    continue;
                if (value >= 0) {
                    size = static_cast<unsigned long long>(value);
                    return LProcessResultDone;
                }
                if (value != -1)
                    return LProcessResultFailed;
                break;
            }
        }
    }

    if (session.featureBits & LFileTransferProtocol::kFeatureSIZE) {
        unsigned short code = 0;
        char text[kFtpText];
        LProcessResult result = ProcessFtpSendAndWaitForReply(process, session, "TYPE I\r\n", &code, nullptr);
        if (result == LProcessResultStopped)
            return result;
        if (result == LProcessResultDone && code == 200) {
            if (!FtpFormatCommand(line, "SIZE %s\r\n", remoteName))
                return LProcessResultFailed;
            result = ProcessFtpSendAndWaitForReply(process, session, line, &code, text);
            if (result == LProcessResultStopped)
                return result;
            if (result == LProcessResultDone && code == 213) {
                const int64_t value = FtpFactNumber(text);
                if (value >= 0) {
                    size = static_cast<unsigned long long>(value);
                    return LProcessResultDone;
                }
                if (value != -1)
                    return LProcessResultFailed;
            }
        }
    }

    const char* name = FtpLastComponent(remoteName);
    if (session.featureBits & LFileTransferProtocol::kFeatureMLSD) {
        char folder[kFtpText];
        const size_t folderLength = static_cast<size_t>(name - remoteName);
        bool formatted;
        if (folderLength > 1) {
            FtpCopyText(folder, remoteName, folderLength < kFtpText ? folderLength : kFtpText);
            formatted = FtpFormatCommand(line, "MLSD %s\r\n", folder);
        } else {
            formatted = FtpFormatCommand(line, folderLength == 1 ? "MLSD /%s\r\n" : "MLSD%s\r\n", "");
        }
        if (!formatted)
            return LProcessResultFailed;
        const LProcessResult result = ProcessFtpSendAndWaitForDataReply(process, session, line, lines);
        if (result == LProcessResultStopped)
            return result;
        if (result == LProcessResultDone)
            for (uint64_t i = 0; i < lines.GetCount(); ++i) {
                // Facts, one blank, then the name: the whole name must match,
                // not a part of a longer one.
                const char* blank = std::strchr(lines[i], ' ');
                int64_t value = 0;
                if (!blank || std::strcmp(blank + 1, name) != 0 || !FtpSizeFact(lines[i], value))
                    continue;
                if (value >= 0) {
                    size = static_cast<unsigned long long>(value);
                    return LProcessResultDone;
                }
                break;
            }
    }

    if (!FtpFormatCommand(line, "LIST %s\r\n", remoteName))
        return LProcessResultFailed;
    const LProcessResult result = ProcessFtpSendAndWaitForDataReply(process, session, line, lines);
    if (result != LProcessResultDone)
        return result;
    if (lines.GetCount() == 0)
        return LProcessResultFailed;
    LFTPListInfoParser::FTPNativeFileInfo info;
    if (!LFTPListInfoParser::GetFileInfo(lines[0], info) || info.size < 0)
        return LProcessResultFailed;
    char pattern[kFtpText], listed[kFtpText];
    FtpLowerCopy(pattern, name, sizeof pattern);
    FtpLowerCopy(listed, FtpLastComponent(info.name), sizeof listed);
    if (!LFile::IsMatch(pattern, listed))
        return LProcessResultFailed;
    size = static_cast<unsigned long long>(info.size);
    return LProcessResultDone;
}

namespace {

// The transfer command's reply: 0 with the transfer to start, 2 refused
// (code kept), 1 stopped, or the failed read's result.
LProcessResult FtpTransferReply(LProcessInterface& process, LFileTransferProtocol& session, LSSLSocketTCP& data,
                             char* errorText, unsigned short& code)
{
    char text[kFtpText];
    LProcessResult result = ProcessFtpWaitForReplyTimeout(process, session, code, text, kFtpReplyMs);
    if (result == LProcessResultStopped) {
        // The reply is still due, and when it opens the transfer, the one
        // that ends it once our data connection closes.
        LProcessInterfaceVoid quiet;
        if (ProcessFtpWaitForReplyTimeout(quiet, session, code, text, kFtpReplyMs) == LProcessResultDone &&
            code >= 100 && code <= 199) {
            data.CloseSocketAndContext();
            FtpReadReplyStillDue(session);
        }
        return result;
    }
    if (result == LProcessResultDone && code >= 300)
        FtpCopyText(errorText, text);
    if (result != LProcessResultDone)
        return result;
    return code >= 100 && code <= 199 ? LProcessResultDone : LProcessResultFailed;
}

LProcessResult FtpOpenTransfer(LProcessInterface& process, LFileTransferProtocol& session, LSSLSocketTCP& data)
{
    char passive[kFtpText];
    const LProcessResult result = ProcessFtpPassive(process, session, passive);
    if (result != LProcessResultDone)
        return result;
    return FtpConnectData(process, session, passive, data);
}

} // namespace

LProcessResult ProcessFtpUpload(LProcessInterface& process, LFileTransferProtocol& session, const char* remoteName,
                                const char* localPath, char* errorText, bool resume)
{
    if (errorText)
        errorText[0] = 0;
    if (!remoteName || !localPath)
        return LProcessResultFailed;
    process.SetStatus("Uploading file...", 0);
    char fileName[kFtpText];
    LFile::_GetFileFromPath(fileName, localPath);
    process.SetStatus(fileName, 1);

    LReadFile file;
    if (!file.Open(localPath))
        return LProcessResultFailed;
    char line[kFtpCommandSize];
    if (!FtpFormatCommand(line, "STOR %s\r\n", remoteName))
        return LProcessResultFailed;
    const uint64_t localSize = file.GetSize64();

    // What the server holds already is asked before the transfer starts:
    // during one the control connection carries no other command.
    uint64_t offset = 0;
    if (resume) {
        unsigned long long serverSize = 0;
        const LProcessResult result = ProcessFtpGetFileSize(process, session, remoteName, serverSize);
        if (result == LProcessResultStopped)
            return result;
        if (result == LProcessResultDone)
            offset = serverSize < localSize ? serverSize : localSize;
    }

    LProcessResult result = FtpProtectData(process, session);
    if (result != LProcessResultDone)
        return result;
    result = ProcessFtpSendAndWaitForReply(process, session, "TYPE I\r\n", nullptr, nullptr);
    if (result != LProcessResultDone)
        return result;
    LSSLSocketTCP data;
    result = FtpOpenTransfer(process, session, data);
    if (result != LProcessResultDone)
        return result;
    FtpFormatCommand(line, resume ? "APPE %s\r\n" : "STOR %s\r\n", remoteName);
    result = FtpSendCommand(process, session, line, kFtpCommandMs);
    if (result != LProcessResultDone)
        return result;
    unsigned short code = 0;
    result = FtpTransferReply(process, session, data, errorText, code);
    if (result == LProcessResultStopped)
        return result;
    if (result == LProcessResultFailed && code != 0 && (code == 550 || resume)) {
        data.CloseSocketAndContext();
        resume = false;
        offset = 0;
        result = FtpOpenTransfer(process, session, data);
        if (result != LProcessResultDone)
            return result;
        FtpFormatCommand(line, "STOR %s\r\n", remoteName);
        result = FtpSendCommand(process, session, line, kFtpCommandMs);
        if (result != LProcessResultDone)
            return result;
        result = FtpTransferReply(process, session, data, errorText, code);
        if (result == LProcessResultStopped)
            return result;
    }
    if (result != LProcessResultDone)
        return LProcessResultFailed;
    if (FtpStartDataTLS(session, data) != LProcessResultDone) {
        data.CloseSocketAndContext();
        FtpReadReplyStillDue(session);
        return LProcessResultFailed;
    }

    // The transfer.
    if (offset && !file.Seek64(static_cast<int64_t>(offset)))
        offset = 0;
    // The bar moves by what was sent of the whole file and is shown at most
    // about a hundred times.
    int shownStep = -1;
    auto show = [&](uint64_t sent) {
        const double progress = localSize ? static_cast<double>(sent) / static_cast<double>(localSize) : 1;
        const int step = static_cast<int>(progress * 100);
        if (step != shownStep) {
            shownStep = step;
            FtpShowProgress(process, remoteName, progress);
        }
    };
    show(offset);
    LProcessInterfaceVoid quiet;
    bool failed = false;
    bool stopped = false;
    bool latePending = false;
    uint32_t lastKeepAlive = LGetTickCountMSAccurate();
    unsigned char block[kFtpBlock];
    for (uint64_t sent = offset; sent < localSize && !failed && !stopped;) {
        const uint64_t n = file.Read(block, kFtpBlock);
        if (n == 0)
            break;
        sent += n;
        if (LGetTickCountMSAccurate() - lastKeepAlive > kFtpKeepAliveMs) {
            lastKeepAlive = LGetTickCountMSAccurate();
            const LProcessResult sendResult = FtpSendCommand(process, session, "NOOP\r\n", kFtpCommandMs);
            if (sendResult == LProcessResultStopped)
                return LProcessResultStopped;
            if (sendResult == LProcessResultDone) {
                unsigned short noop = 0;
                char text[kFtpText];
                const LProcessResult read =
                    ProcessFtpWaitForReplyTimeout(process, session, noop, text, kFtpKeepAliveReplyMs);
                if (read == LProcessResultStopped)
                    return LProcessResultStopped;
                if (read != LProcessResultDone)
                    latePending = true;
                else if (noop == 451) {
                    failed = true;
                    break;
                }
            }
        }
        const LProcessResult blockResult = ProcessSend(process, data, block, static_cast<size_t>(n), kFtpDataMs);
        show(sent);
        if (blockResult == LProcessResultFailed) {
            failed = true;
        } else if (blockResult == LProcessResultStopped) {
            if (FtpSendCommand(quiet, session, "ABOR\r\n", kFtpCommandMs) != LProcessResultDone) {
                failed = true;
                break;
            }
            unsigned short abort = 0;
            char text[kFtpText];
            if (ProcessFtpWaitForReplyTimeout(quiet, session, abort, text, kFtpAbortReplyMs) != LProcessResultDone) {
                FtpCopyText(errorText, text);
                failed = true;
            } else if (abort == 226 || abort == 426) {
                stopped = true;
            } else {
                if (abort == 425)
                    ProcessFtpWaitForReplyTimeout(quiet, session, abort, text, kFtpReplyMs);
                FtpCopyText(errorText, text);
                failed = true;
            }
        }
    }
    if (failed || stopped)
        data.CloseSocketAndContext();
    else
        FtpFinishUpload(process, data);
    if (failed)
        return LProcessResultFailed;

    // The final reply, read whatever the user asked.
    unsigned short finalCode = 0;
    char finalText[kFtpText] = "";
    bool finalRead = false;
    bool lateFailure = false;
    if (latePending) {
        for (int i = 0; i < static_cast<int>(kFtpMaxReplyLines); ++i) {
            unsigned short late = 0;
            char text[kFtpText];
            if (ProcessFtpWaitForReplyTimeout(quiet, session, late, text, kFtpLateReplyMs) != LProcessResultDone)
                break;
            if (late == 226 || late == 426) {
                finalCode = late;
                FtpCopyText(finalText, text);
                finalRead = true;
            } else if (late == 451) {
                lateFailure = true;
            }
        }
    } else {
        finalRead = ProcessFtpWaitForReplyTimeout(quiet, session, finalCode, finalText, kFtpReplyMs) ==
                    LProcessResultDone;
    }
    if (stopped)
        return LProcessResultStopped;
    if (!finalRead || lateFailure)
        return LProcessResultFailed;
    if (finalCode == 426) {
        unsigned long long serverSize = 0;
        const LProcessResult sizeResult = ProcessFtpGetFileSize(process, session, remoteName, serverSize);
        if (sizeResult == LProcessResultStopped)
            return sizeResult;
        if (sizeResult != LProcessResultDone || serverSize != localSize)
            return LProcessResultFailed;
    } else if (!FtpAccepted(finalCode)) {
        return LProcessResultFailed;
    }

    // The server's copy gets the file's own time when it can take one.
    ProcessFtpCheckFeatures(process, session);
    if (session.featureBits & LFileTransferProtocol::kFeatureMFMT) {
        struct stat facts {};
        const time_t modified = stat(localPath, &facts) == 0 ? facts.st_mtime : 0;
        struct tm utc = {};
        if (gmtime_r(&modified, &utc)) {
            char command[kFtpCommandSize];
            const int n = std::snprintf(command, sizeof command, "MFMT %04d%02d%02d%02d%02d%02d %s\r\n",
                                        utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                                        utc.tm_sec, remoteName);
            if (n > 0 && static_cast<size_t>(n) < sizeof command)
                ProcessFtpSendAndWaitForReply(process, session, command, nullptr, nullptr);
        }
    }
    return LProcessResultDone;
}
