#include "library/net/LEmailGmail.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LCharsets.h"
#include "library/core/LEncoders.h"
#include "library/core/LSettings.h"
#include "library/core/LStream.h"
#include "library/core/LVector.h"
#include "library/net/LEmail.h"
#include "library/net/LHTTP.h"
#include "library/net/LIPConnect.h"

namespace {

constexpr unsigned kLEmailGmailPostMs = 240000;
// The interface refuses far smaller messages; a bigger file is left out
// rather than held in memory three times over.
constexpr uint64_t kLEmailGmailMaxAttachmentBytes = 64ull * 1024 * 1024;

// The whole file under a shared lock; false for a file that cannot be
// opened, locked or read whole, or is empty.
bool LEmailGmailReadWhole(const char* path, LSizedArray<unsigned char>& bytes)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
              uint64_t(info.st_size) <= kLEmailGmailMaxAttachmentBytes && flocktimed(fd, LOCK_SH | LOCK_NB, 1000) == 0;
    const uint64_t size = ok ? uint64_t(info.st_size) : 0;
    ok = ok && bytes.SetArrayCapacityLarge(size) != nullptr;
    uint64_t done = 0;
    while (ok && done < size) {
        const ssize_t n = read(fd, bytes.Get() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += uint64_t(n);
    }
    close(fd);
    bytes.SetSize(ok ? size : 0);
    return ok;
}

// A header value on one line: a line end in it would start a header of
// its own (a hidden recipient, say).
void LEmailGmailAppendHeaderValue(LStringLongTemplate<char>& message, const char* text)
{
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != '\r' && *p != '\n')
            message.Append(*p);
}

} // namespace

void LEmailGmailBuildMessage(const EmailSMTPSendProcess& job, LStringLongTemplate<char>& message)
{
    message.Empty();
    message.Append("To: ");
    LEmailGmailAppendHeaderValue(message, job.to);
    message.Append("\nSubject: ");
    LEmailGmailAppendHeaderValue(message, job.subject);
    message.Append("\n");
    const bool multipart = job.attachments && job.attachmentCount > 0;
    if (multipart)
        message.Append("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"boundarymixed\"\n\n"
                       "--boundarymixed\n");
    message.Append("Content-Type: text/plain; charset=\"utf-8\"\n\n");
    message.Append(job.body ? job.body : "");
    if (!multipart)
        return;
    bool partWritten = false;
    for (uint64_t i = 0; i < job.attachmentCount; ++i) {
        const char* path = job.attachments[i];
        if (!path || !*path)
            continue;
        const char* name = path;
        for (const char* p = path; *p; ++p)
            if (*p == '/' || *p == '\\')
                name = p + 1;
        char cut[260];
        utf8strlcpy(cut, name, sizeof cut);
        char encoded[780];
        LRFC2047Encode(encoded, cut, sizeof encoded);
        LSizedArray<unsigned char> bytes;
        if (!LEmailGmailReadWhole(path, bytes))
            continue;
        LStringLongTemplate<char> base64;
        LBase64Encode<char>(bytes.Get(), bytes.GetSize(), base64, 0);
        LStringLongTemplate<char> part;
        part.sprintf("\n\n--boundarymixed\nContent-Type: %s\nContent-Disposition: attachment; filename=\"%s\"\n"
                     "Content-Transfer-Encoding: base64\n\n",
                     LEmailAttachmentContentType(path, true), encoded);
        message.Append(part);
        message.Append(base64);
        message.Append("\n\n");
        partWritten = true;
    }
    // The closing delimiter always starts a line of its own.
    if (!partWritten)
        message.Append("\n\n");
    message.Append("--boundarymixed--");
}

LProcessResult LEmailSendUsingGmailAPI(LProcessInterface& process, EmailSMTPSendProcess& job)
{
    // The host as the SMTP sender judged it: a port written after it does
    // not make it another host.
    char hostName[260] = {};
    if (job.mailHost)
        SplitPortFromAddr(job.mailHost, hostName, 587);
    if (!hostName[0] || !LEmailIsGmailSMTPHost(hostName))
        return LProcessResultFailed;
    process.SetProgressIndeterminateOn();
    process.SetStatus("Validating Credentials", 1);
    if (!job.to || !*job.to) {
        process.SetError("No recipients listed to receive email.");
        return LProcessResultFailed;
    }
    process.SetStatus("Creating Email", 1);
    LStringLongTemplate<char> token;
    LUserSettingGetPassword(kLEmailGmailAuthCache, "AccessToken", "", token);

    LStringLongTemplate<char> message;
    LEmailGmailBuildMessage(job, message);
    LStringLongTemplate<char> raw;
    LBase64Encode<char>(reinterpret_cast<const unsigned char*>(message.GetString()), message.GetLength(), raw,
                        kLBase64NoPadding | kLBase64NoLineBreaks);
    message.Free();
    LStringLongTemplate<char> body;
    body.sprintf("{\"%J\":\"%J\"}", "raw", raw.GetString());
    raw.Free();

    process.SetStatus("Sending Email", 1);
    LStringLongTemplate<char> base;
    LUserSettingGetString(kLEmailGmailURLSection, kLEmailGmailURLKey, kLEmailGmailURLDefault, base);
    while (base.GetLength() > 0 && base.GetString()[base.GetLength() - 1] == '/')
        base.SetLength(base.GetLength() - 1);
    LStringLongTemplate<char> url;
    url.sprintf("%s%s", base.GetString(), kLEmailGmailSendPath);
    LStringLongTemplate<char> authorization;
    authorization.sprintf("Authorization: Bearer %s", token.GetString());
    LStringLongTemplate<char> response;
    LProcessInterfaceSubProcess sub(process, 0, 0.1);
    const LProcessResult posted = ProcessHTTPSPost(sub, url.GetString(), body.GetString(), response,
                                                   kLEmailGmailPostMs, "application/json", authorization.GetString());
    if (posted != LProcessResultDone)
        return posted;
    if (!response.IsEmpty() && !std::strstr(response.GetString(), "SENT"))
        return LProcessResultFailed;
    return LProcessResultDone;
}

void LEmailGmailRegisterSender()
{
    LEmailSetGmailSender(&LEmailSendUsingGmailAPI);
}
