#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "library/core/LEncoders.h"
#include "library/core/LStream.h"
#include "library/core/LSystem.h"
#include "library/net/LEmail.h"
#include "library/net/LHTTP.h"
#include "platform/files/PReadFile.h"

namespace {

constexpr unsigned kHeaderLineMs = 20000;
constexpr unsigned kTextLineMs = 30000;
constexpr unsigned kBase64LineMs = 20000;
constexpr size_t kMaxTextLine = 700;

LProcessResult SendMessageText(LProcessInterface& process, LSSLSocketTCP& socket, const char* text, unsigned ms)
{
    return ProcessSend(process, socket, text, std::strlen(text), ms);
}

bool IsMessageUTF8Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// A header field's copy: cut at 259 bytes (at a whole character), without
// CR and LF, so that no field can start a header of its own.
void CopyHeaderField(char* out, const char* text)
{
    size_t n = 0;
    const char* p = text ? text : "";
    for (; *p && n < 259; ++p) {
        if (*p != '\r' && *p != '\n')
            out[n++] = *p;
    }
    if (*p && IsMessageUTF8Continuation(static_cast<unsigned char>(*p))) {
        while (n > 0 && IsMessageUTF8Continuation(static_cast<unsigned char>(out[n - 1])))
            --n;
        if (n > 0 && static_cast<unsigned char>(out[n - 1]) >= 0xC0)
            --n;
    }
    out[n] = 0;
}

// A quoted parameter value: control characters dropped, quotes escaped,
// or, inside an encoded word, encoded, which is what readers decode there.
void QuoteParameter(char* out, size_t size, const char* text)
{
    const bool word = std::strncmp(text, "=?utf-8?q?", 10) == 0;
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F)
            continue;
        const bool special = *p == '"' || *p == '\\';
        const size_t need = special ? (word ? 3 : 2) : 1;
        if (n + need >= size)
            break;
        if (special && word) {
            out[n++] = '=';
            out[n++] = *p == '"' ? '2' : '5';
            out[n++] = *p == '"' ? '2' : 'C';
            continue;
        }
        if (special)
            out[n++] = '\\';
        out[n++] = static_cast<char>(*p);
    }
    out[n] = 0;
}

// The boundary made unique against the body. The random characters that
// are added may be any printable ones; those a boundary cannot hold as a
// bare parameter value become letters, and the search goes on should that
// make it occur again.
void MakeUniqueBoundary(const char* body, LStringLongTemplate<char>& boundary)
{
    for (int round = 0; round < 8; ++round) {
        LHTTPFindUniqueBoundaryString(body, boundary);
        char* p = boundary.GetBuffer();
        for (uint64_t i = 0; p && i < boundary.GetLength(); ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '\'' || c == '+' || c == '_' || c == '-' || c == '.'))
                p[i] = static_cast<char>('A' + c % 26);
        }
        if (!std::strstr(body, boundary.GetString()))
            return;
    }
}

void AttachmentName(char* out, const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    char cut[260];
    CopyHeaderField(cut, name);
    LRFC2047Encode(out, cut, 780);
}

} // namespace

const char* LEmailAttachmentContentType(const char* path, bool withPdf)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    if (!dot || (slash && dot < slash))
        return "application/octet-stream";
    if (strcasecmp(dot, ".wav") == 0)
        return "audio/wav";
    if (strcasecmp(dot, ".mp3") == 0)
        return "audio/mpeg";
    if (withPdf && strcasecmp(dot, ".pdf") == 0)
        return "application/pdf";
    return "application/octet-stream";
}

void LRFC2047Encode(char* out, const char* text, size_t outSize)
{
    if (!out || outSize == 0)
        return;
    out[0] = 0;
    if (!text)
        return;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    bool ascii = true;
    for (const unsigned char* p = in; *p; ++p) {
        if (*p >= 0x80) {
            ascii = false;
            break;
        }
    }
    const size_t limit = outSize - 1;
    if (ascii) {
        const size_t n = std::strlen(text);
        const size_t m = n < limit ? n : limit;
        std::memcpy(out, text, m);
        out[m] = 0;
        return;
    }
    static constexpr char kPrefix[] = "=?utf-8?q?";
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The closing "?=" always fits, and a text too long for the buffer ends
    // at a whole character, so the word stays well formed.
    if (limit < sizeof kPrefix - 1 + 2)
        return;
    const size_t room = limit - 2;
    size_t n = 0;
    std::memcpy(out, kPrefix, sizeof kPrefix - 1);
    n = sizeof kPrefix - 1;
    size_t characterStart = n;
    for (const unsigned char* p = in; *p; ++p) {
        const unsigned char c = *p;
        if (!IsMessageUTF8Continuation(c))
            characterStart = n;
        const bool encode = c < 0x21 || c >= 0x80 || c == '?' || c == '_' || c == '=';
        const size_t need = encode ? 3 : 1;
        if (n + need > room) {
            n = characterStart;
            break;
        }
        if (encode) {
            out[n++] = '=';
            out[n++] = kHex[c >> 4];
            out[n++] = kHex[c & 15];
        } else {
            out[n++] = static_cast<char>(c);
        }
    }
    out[n++] = '?';
    out[n++] = '=';
    out[n] = 0;
}

void LEmailRFC822CreateDate(char* out, time_t time)
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    tm local {};
    localtime_r(&time, &local);
    // The zone of the moment of sending.
    const time_t now = ::time(nullptr);
    tm nowLocal {};
    localtime_r(&now, &nowLocal);
    long offset = nowLocal.tm_gmtoff;
    const char sign = offset >= 0 ? '+' : '-';
    if (offset < 0)
        offset = -offset;
    const int offsetMinutes = static_cast<int>(offset / 60);
    std::snprintf(out, 260, "%s, %.2d %s %.4d %.2d:%.2d:%.2d %c%.2d%.2d", kDays[(local.tm_wday % 7 + 7) % 7],
                  local.tm_mday, kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_year + 1900, local.tm_hour,
                  local.tm_min, local.tm_sec, sign, offsetMinutes / 60, offsetMinutes % 60);
}

LProcessResult ProcessSendEmailStringBase64(LProcessInterface& process, LSSLSocketTCP& socket, const void* bytes,
                                            size_t length)
{
    LStringLongTemplate<char> text;
    LBase64Encode<char>(static_cast<const unsigned char*>(bytes), length, text, kLBase64NoLineBreaks);
    const char* p = text.GetString();
    uint64_t left = text.GetLength();
    while (left > 0) {
        char line[80];
        const size_t n = left < 76 ? static_cast<size_t>(left) : 76;
        std::memcpy(line, p, n);
        line[n] = '\r';
        line[n + 1] = '\n';
        const LProcessResult result = ProcessSend(process, socket, line, n + 2, kBase64LineMs);
        if (result != LProcessResultDone)
            return result;
        p += n;
        left -= n;
    }
    return LProcessResultDone;
}

LProcessResult ProcessSendEmailSMTPDataMessageContent(LProcessInterface& process, LSSLSocketTCP& socket,
                                                      const char* text)
{
    const char* p = text ? text : "";
    char line[kMaxTextLine + 4];
    while (*p) {
        // The line up to its end: CR LF, or a lone LF or CR, which SMTP
        // does not allow bare and which go out as CR LF too.
        size_t length = 0;
        while (p[length] && p[length] != '\r' && p[length] != '\n')
            ++length;
        bool ended = p[length] != 0;
        size_t skip = length;
        if (ended) {
            skip += (p[length] == '\r' && p[length + 1] == '\n') ? 2 : 1;
        }
        if (length > kMaxTextLine) {
            // Cut after the last blank among characters 2 to 700, else at
            // 700 (backed off to a whole UTF-8 character).
            size_t cut = 0;
            for (size_t i = kMaxTextLine; i >= 2; --i) {
                if (p[i - 1] == ' ') {
                    cut = i;
                    break;
                }
            }
            if (cut == 0) {
                cut = kMaxTextLine;
                while (cut > 1 && IsMessageUTF8Continuation(static_cast<unsigned char>(p[cut])))
                    --cut;
            }
            length = cut;
            skip = cut;
            ended = true;
        }
        size_t n = 0;
        if (p[0] == '.')
            line[n++] = '.';
        std::memcpy(line + n, p, length);
        n += length;
        if (ended) {
            line[n++] = '\r';
            line[n++] = '\n';
        }
        const LProcessResult result = ProcessSend(process, socket, line, n, kTextLineMs);
        if (result != LProcessResultDone)
            return result;
        p += skip;
    }
    return LProcessResultDone;
}

LProcessResult ProcessSendEmailSMTPDataMessage(LProcessInterface& process, LSSLSocketTCP& socket,
                                               const char* body)
{
    const LProcessResult result =
        SendMessageText(process, socket, "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n", kHeaderLineMs);
    if (result != LProcessResultDone)
        return result;
    return ProcessSendEmailSMTPDataMessageContent(process, socket, body);
}

LProcessResult ProcessSendEmailSMTPSendDataBase64(LProcessInterface& process, LSSLSocketTCP& socket,
                                                  const char* path, double progressStart, double progressSpan)
{
    uint64_t size = 0;
    const int fd = POpenRegularFile(path ? path : "", UINT64_MAX, nullptr, &size);
    if (fd < 0)
        return LProcessResultDone;
    LReadFileRef file(fd);
    LProcessResult result = LProcessResultDone;
    if (size > 0 && flocktimed(fd, LOCK_SH | LOCK_NB, 1000) == 0) {
        process.SetProgress(progressStart);
        uint32_t lastUpdate = LGetTickCountMSAccurate();
        uint64_t offset = 0;
        while (offset < size) {
            unsigned char block[57];
            const uint64_t want = size - offset < sizeof block ? size - offset : sizeof block;
            const uint64_t got = file.Read(block, want);
            if (got == 0)
                break;
            result = ProcessSendEmailStringBase64(process, socket, block, static_cast<size_t>(got));
            if (result != LProcessResultDone)
                break;
            offset += got;
            if (process.IsToStop())
                break; // the sender stops before the end of the data
            const uint32_t now = LGetTickCountMSAccurate();
            if (now - lastUpdate >= 501) {
                lastUpdate = now;
                process.SetProgress(progressStart + progressSpan * static_cast<double>(offset) /
                                                        static_cast<double>(size));
            }
        }
        flock(fd, LOCK_UN);
    }
    ::close(fd);
    return result;
}

LProcessResult ProcessSendEmailSMTPData(LProcessInterface& process, EmailSMTPSendProcess& job,
                                        LSSLSocketTCP& socket, const char* sender)
{
    process.SetProgress(0.2);
    process.SetStatus("Sending Message Text", 1);
    char date[260];
    LEmailRFC822CreateDate(date, ::time(nullptr));

    char from[260];
    char to[260];
    char subject[260];
    CopyHeaderField(from, sender);
    CopyHeaderField(to, job.to);
    CopyHeaderField(subject, job.subject);
    char encodedSubject[780];
    LRFC2047Encode(encodedSubject, subject, sizeof encodedSubject);

    char header[2048];
    std::snprintf(header, sizeof header,
                  "MIME-Version: 1.0\r\nFrom: %s\r\nTo: %s\r\nSubject: %s\r\nDate: %s\r\nX-Mailer: Duveziz\r\n", from,
                  to, encodedSubject, date);
    LProcessResult result = SendMessageText(process, socket, header, kHeaderLineMs);
    if (result != LProcessResultDone)
        return result;

    const char* body = job.body ? job.body : "";
    if (job.attachmentCount == 0 || !job.attachments)
        return ProcessSendEmailSMTPDataMessage(process, socket, body);

    LStringLongTemplate<char> boundary("gc0p4Jq0M2Yt08jU534c");
    MakeUniqueBoundary(body, boundary);
    char line[2048];
    std::snprintf(line, sizeof line, "Content-Type: %s; boundary=%s\r\n\r\n--%s\r\n", "multipart/mixed",
                  boundary.GetString(), boundary.GetString());
    result = SendMessageText(process, socket, line, kHeaderLineMs);
    if (result == LProcessResultDone)
        result = ProcessSendEmailSMTPDataMessage(process, socket, body);
    if (result != LProcessResultDone)
        return result;

    process.SetProgress(0.3);
    process.SetStatus("Sending Message Attachment(s)", 1);
    const uint64_t count = job.attachmentCount;
    for (uint64_t i = 0; i < count; ++i) {
        const char* path = job.attachments[i] ? job.attachments[i] : "";
        char name[780];
        AttachmentName(name, path);
        char quoted[800];
        QuoteParameter(quoted, sizeof quoted, name);
        std::snprintf(line, sizeof line,
                      "\r\n--%s\r\nContent-Type: %s; name=\"%s\"\r\nContent-Transfer-Encoding: base64\r\n"
                      "Content-Disposition: attachment; filename=\"%s\"\r\n\r\n",
                      boundary.GetString(), LEmailAttachmentContentType(path, false), quoted, quoted);
        result = SendMessageText(process, socket, line, kHeaderLineMs);
        if (result != LProcessResultDone)
            return result;
        const double span = 0.6 / static_cast<double>(count);
        result = ProcessSendEmailSMTPSendDataBase64(process, socket, path, 0.3 + static_cast<double>(i) * span, span);
        if (result != LProcessResultDone)
            return result;
        if (process.IsToStop())
            return LProcessResultDone;
    }
    std::snprintf(line, sizeof line, "\r\n--%s--\r\n", boundary.GetString());
    return SendMessageText(process, socket, line, kHeaderLineMs);
}
