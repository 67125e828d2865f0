#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/LEncoders.h"
#include "library/net/LEmail.h"
#include "library/net/LIPConnect.h"

namespace {

constexpr unsigned kSMTPConnectMs = 60000;
constexpr unsigned kSMTPCommandMs = 20000;
constexpr unsigned kSMTPReplyMs = 90000;
constexpr unsigned kSMTPEhloReplyMs = 40000;
constexpr unsigned kSMTPRetryPauseMs = 5000;
// A reply longer than this is no SMTP reply: a server that keeps sending
// continuation lines cannot hold the sender for ever.
constexpr size_t kSMTPMaxReplyBytes = 1u << 20;

LEmailGmailSender g_gmailSender = nullptr;

const char* SMTPText(const char* text)
{
    return text ? text : "";
}

// Everything one SMTP session needs besides the record.
struct SMTPSession {
    LSSLSocketTCP socket;
    bool viaHost = false;   // connected to the configured host
    bool implicitTLS = false;
    char hostName[260] = {}; // the configured host without its port
    char domain[260] = {};   // the recipient's domain on direct delivery
};

// a, b and c as one line of at most 259 bytes. A long line loses the end
// of its middle text, never its own end, so that the server is not left
// waiting; CR and LF of the middle text are dropped, so that an address
// cannot carry a command of its own.
bool JoinLine(char* line, const char* a, const char* b, const char* c)
{
    const size_t first = std::strlen(SMTPText(a)), last = std::strlen(SMTPText(c));
    if (first + last > 259) {
        line[0] = 0;
        return false;
    }
    std::memcpy(line, SMTPText(a), first);
    size_t n = first;
    for (const char* p = SMTPText(b); *p && n + last < 259; ++p) {
        if (*p != '\r' && *p != '\n')
            line[n++] = *p;
    }
    std::memcpy(line + n, SMTPText(c), last);
    line[n + last] = 0;
    return true;
}

void SetStatusTo(LProcessInterface& process, const char* to)
{
    char line[300];
    std::snprintf(line, sizeof line, "To: %s", to);
    process.SetStatus(line, 0);
}

bool ConnectToHost(LProcessInterface& process, EmailSMTPSendProcess& job, SMTPSession& session,
                   LProcessResult& result)
{
    const char* mailHost = SMTPText(job.mailHost);
    LIPAddressMultiHomedWithPort addresses;
    addresses.m_port = SplitPortFromAddr(mailHost, session.hostName, 587);
    addresses.m_list.Resolve(session.hostName);
    result = ProcessConnect(process, session.socket, session.hostName, addresses, kSMTPConnectMs);
    if (result == LProcessResultDone) {
        session.implicitTLS = addresses.m_port == 465;
        return true;
    }
    if (result == LProcessResultStopped)
        return false;
    if (addresses.m_port == 587) {
        // Servers without the submission port often take mail on 25.
        addresses.m_port = SplitPortFromAddr(mailHost, session.hostName, 25);
        result = ProcessConnect(process, session.socket, session.hostName, addresses, kSMTPConnectMs);
        if (result == LProcessResultDone)
            return true;
    }
    return false;
}

// The mail exchanger of the domain; 0.0.0.0 (nothing resolved) is never
// dialled, as it would reach this machine.
LProcessResult ConnectToExchanger(LProcessInterface& process, SMTPSession& session)
{
    LIPAddressWithPort exchanger;
    exchanger.EmailMXLookup(session.domain);
    static constexpr uint8_t kNone[4] = {0, 0, 0, 0};
    if (std::memcmp(exchanger.m_address, kNone, 4) == 0)
        return process.IsToStop() ? LProcessResultStopped : LProcessResultFailed;
    char host[260];
    SplitPortFromAddr(session.domain, host, 25);
    return ProcessConnect(process, session.socket, host, exchanger, kSMTPConnectMs);
}

LProcessResult Dialogue(LProcessInterface& process, EmailSMTPSendProcess& job, SMTPSession& session);

// One message to the single address in job.to by its mail exchanger.
LProcessResult DeliverDirectlyToOne(LProcessInterface& process, EmailSMTPSendProcess& job)
{
    SMTPSession session;
    const char* to = SMTPText(job.to);
    if (!GetServerFromEmailAddress(to, session.domain)) {
        process.SetErrorF("Invalid email address to send to: %s", to);
        return LProcessResultFailed;
    }
    LProcessResult result = ConnectToExchanger(process, session);
    if (result == LProcessResultFailed) {
        if (process.ProcessWait(kSMTPRetryPauseMs) == LProcessWaitStopRequested || process.IsToStop())
            return LProcessResultStopped;
        result = ConnectToExchanger(process, session);
    }
    if (result == LProcessResultStopped)
        return result;
    if (result != LProcessResultDone) {
        if (*SMTPText(job.mailHost))
            process.SetErrorF("Unable to connect to either mail server \"%s\" or the mail server at \"%s\".",
                              SMTPText(job.mailHost), session.domain);
        else
            process.SetErrorF("Unable to connect to mail server \"%s\".", session.domain);
        return LProcessResultFailed;
    }
    return Dialogue(process, job, session);
}

LProcessResult DeliverDirectly(LProcessInterface& process, EmailSMTPSendProcess& job)
{
    LEmailAddressListIterator walk(job.to);
    if (walk.IsEmpty())
        return DeliverDirectlyToOne(process, job);
    // A message and a session of its own per recipient, its "To" naming
    // that recipient alone.
    const char* list = job.to;
    LProcessResult result = LProcessResultFailed;
    do {
        job.to = walk.GetAddress();
        SetStatusTo(process, job.to);
        result = DeliverDirectlyToOne(process, job);
        if (result == LProcessResultStopped)
            break;
    } while (walk.Next());
    job.to = list;
    return result;
}

LProcessResult LogOnOAuth(LProcessInterface& process, EmailSMTPSendProcess& job, SMTPSession& session, bool& handed)
{
    LProcessResult result = LEmailOAuthTestAuthorizationStatus(process, session.hostName);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> token;
    LEmailGetOAuthToken(process, session.hostName, token);
    if (token.IsEmpty())
        return LProcessResultFailed;
    if (LEmailIsGmailSMTPHost(session.hostName)) {
        // Gmail takes the message through its own interface.
        session.socket.CloseSocket();
        handed = true;
        return g_gmailSender ? g_gmailSender(process, job) : LProcessResultFailed;
    }
    LStringLongTemplate<char> credentials("user=");
    credentials.Append(SMTPText(job.userName));
    credentials.Append("\x01" "auth=Bearer ");
    credentials.Append(token.GetString());
    credentials.Append("\x01\x01");
    LStringLongTemplate<char> encoded;
    LBase64Encode<char>(reinterpret_cast<const unsigned char*>(credentials.GetString()), credentials.GetLength(),
                        encoded, kLBase64NoLineBreaks);
    LStringLongTemplate<char> command("AUTH XOAUTH2 ");
    command.Append(encoded.GetString());
    command.Append("\r\n");
    result = ProcessSendEmailSMTPSend(process, session.socket, command.GetString());
    if (result != LProcessResultDone)
        return result;
    int code = 0;
    result = ProcessSendEmailSMTPRecv(process, session.socket, code, nullptr);
    if (result != LProcessResultDone)
        return result;
    return code == 235 ? LProcessResultDone : LProcessResultFailed;
}

LProcessResult LogOnLogin(LProcessInterface& process, EmailSMTPSendProcess& job, SMTPSession& session,
                          const char* helloLine)
{
    LProcessResult result = ProcessSendEmailSMTPSend(process, session.socket, "AUTH LOGIN\r\n");
    if (result != LProcessResultDone)
        return result;
    int code = 0;
    if (ProcessSendEmailSMTPRecv(process, session.socket, code, nullptr) == LProcessResultStopped)
        return LProcessResultStopped;
    if (code == 503) {
        // Some servers want a fresh hello before they take AUTH.
        result = ProcessSendEmailSMTPSend(process, session.socket, helloLine);
        if (result != LProcessResultDone)
            return result;
        if (ProcessSendEmailSMTPRecv(process, session.socket, code, nullptr) == LProcessResultStopped)
            return LProcessResultStopped;
        if (code == 250) {
            result = ProcessSendEmailSMTPSend(process, session.socket, "AUTH LOGIN\r\n");
            if (result != LProcessResultDone)
                return result;
            if (ProcessSendEmailSMTPRecv(process, session.socket, code, nullptr) == LProcessResultStopped)
                return LProcessResultStopped;
        }
    }
    if (code == 530) {
        process.SetError("Encryption required for requested Email server. Please check your Email Settings.");
        return LProcessResultFailed;
    }
    if (code != 334)
        return LProcessResultDone;
    const char* user = SMTPText(job.userName);
    result = ProcessSendEmailStringBase64(process, session.socket, user, std::strlen(user));
    if (result != LProcessResultDone)
        return result;
    if (ProcessSendEmailSMTPRecv(process, session.socket, code, nullptr) == LProcessResultStopped)
        return LProcessResultStopped;
    if (code != 334)
        return LProcessResultDone;
    const char* password = SMTPText(job.password);
    result = ProcessSendEmailStringBase64(process, session.socket, password, std::strlen(password));
    if (result != LProcessResultDone)
        return result;
    if (ProcessSendEmailSMTPRecv(process, session.socket, code, nullptr) == LProcessResultStopped)
        return LProcessResultStopped;
    if (code != 235) {
        process.SetErrorF("Email authentication username or password not accepted (%d): %s", code, SMTPText(job.to));
        return LProcessResultFailed;
    }
    return LProcessResultDone;
}

LProcessResult Dialogue(LProcessInterface& process, EmailSMTPSendProcess& job, SMTPSession& session)
{
    const char* to = SMTPText(job.to);
    LSSLSocketTCP& socket = session.socket;
    process.SetProgress(0.1);
    process.SetStatus("Connected to server", 1);

    int code = 0;
    if (!session.implicitTLS || socket.ConvertSocketToSSL()) {
        if (ProcessSendEmailSMTPRecv(process, socket, code, nullptr) == LProcessResultStopped)
            return LProcessResultStopped;
    }
    if (code != 220) {
        process.SetErrorF("Mail server not responding: %s (%d)", to, code);
        return LProcessResultFailed;
    }

    char fqdn[260];
    LIPGetLocalFQDN(fqdn);
    char helloLine[260];
    JoinLine(helloLine, *SMTPText(job.userName) ? "EHLO " : "HELO ", fqdn, "\r\n");
    LProcessResult result = ProcessSendEmailSMTPSend(process, socket, helloLine);
    if (result != LProcessResultDone)
        return result;
    bool startTLS = false;
    if (socket.IsSSLEnabled() || job.useSSL)
        result = ProcessSendEmailSMTPRecvEhloResponse(process, socket, startTLS, code);
    else
        result = ProcessSendEmailSMTPRecv(process, socket, code, nullptr);
    if (result == LProcessResultStopped)
        return result;
    if (code != 250) {
        if (code == 504)
            process.SetErrorF("Mail host server error (HELO not accepted, error code 504) for destination email %s "
                              "- usually this means the email address is not valid.",
                              to);
        else
            process.SetErrorF("Mail host server error (HELO not accepted): %d emailto: %s", code, to);
        return LProcessResultFailed;
    }

    if (!socket.IsSSLEnabled() && startTLS && job.useSSL &&
        ProcessSendEmailSMTPSend(process, socket, "STARTTLS\r\n") == LProcessResultDone) {
        result = ProcessSendEmailSMTPRecv(process, socket, code, nullptr);
        if (result == LProcessResultStopped)
            return result;
        if (code == 220) {
            // The server now speaks TLS only: a failed handshake cannot go
            // on in plain text, and must not, with a password to send.
            if (!socket.ConvertSocketToSSL()) {
                process.SetError("The secure connection to the mail server could not be made.");
                return LProcessResultFailed;
            }
            result = ProcessSendEmailSMTPSend(process, socket, helloLine);
            if (result != LProcessResultDone)
                return result;
            result = ProcessSendEmailSMTPRecv(process, socket, code, nullptr);
            if (result != LProcessResultDone)
                return result;
        }
    }

    if (session.viaHost) {
        if (LEmailOAuthIsRequiredBySMTPHost(session.hostName)) {
            bool handed = false;
            result = LogOnOAuth(process, job, session, handed);
            if (handed || result != LProcessResultDone)
                return result;
        } else if (*SMTPText(job.userName)) {
            result = LogOnLogin(process, job, session, helloLine);
            if (result != LProcessResultDone)
                return result;
        }
    }

    char sender[260];
    if (*SMTPText(job.replyTo)) {
        std::snprintf(sender, sizeof sender, "%s", job.replyTo);
    } else if (*SMTPText(job.mailHost)) {
        std::snprintf(sender, sizeof sender, "Duveziz@%s", job.mailHost);
    } else {
        char domain[260];
        if (!GetServerFromEmailAddress(to, domain)) {
            process.SetErrorF("Invalid email address to send to: %s", to);
            return LProcessResultFailed;
        }
        // A cut domain would name another server's sender.
        if (std::strlen(domain) + 8 >= sizeof sender) {
            process.SetErrorF("The domain of the address to send to is too long: %s", to);
            return LProcessResultFailed;
        }
        std::memcpy(sender, "Duveziz@", 8);
        std::memcpy(sender + 8, domain, std::strlen(domain) + 1);
    }

    char replyText[260];
    result = ProcessSendEmailSMTPSend(process, socket, "MAIL FROM:<", sender, ">\r\n");
    if (result != LProcessResultDone)
        return result;
    if (ProcessSendEmailSMTPRecv(process, socket, code, replyText) == LProcessResultStopped)
        return LProcessResultStopped;
    if (code != 250) {
        process.SetErrorF("Mail host server error (MAIL FROM not accepted). Please check your Email Settings. %s - "
                          "(%d - %s)",
                          sender, code, replyText);
        return LProcessResultFailed;
    }

    int accepted = 0;
    LEmailAddressListIterator recipients(to);
    for (bool more = !recipients.IsEmpty(); more; more = recipients.Next()) {
        result = ProcessSendEmailSMTPSend(process, socket, "RCPT TO:<", recipients.GetAddress(), ">\r\n");
        if (result != LProcessResultDone)
            return result;
        result = ProcessSendEmailSMTPRecv(process, socket, code, nullptr);
        if (result != LProcessResultDone)
            return result;
        if (code == 250 || code == 251)
            ++accepted;
    }
    if (accepted == 0) {
        if (process.IsToStop())
            return LProcessResultStopped;
        process.SetErrorF("Error while trying to send email. Email address may be wrong or your SMTP server may "
                          "require a username or password. Please check address again and see Email Settings. "
                          "(%d): %s",
                          code, to);
        return LProcessResultFailed;
    }
    process.SetProgressIndeterminateOff();

    result = ProcessSendEmailSMTPSend(process, socket, "DATA\r\n");
    if (result != LProcessResultDone)
        return result;
    if (ProcessSendEmailSMTPRecv(process, socket, code, nullptr) == LProcessResultStopped)
        return LProcessResultStopped;
    if (code != 354) {
        process.SetError("Mail host server error (DATA not accepted)");
        return LProcessResultFailed;
    }

    result = ProcessSendEmailSMTPData(process, job, socket, sender);
    if (result != LProcessResultDone)
        return result;
    if (process.IsToStop())
        return LProcessResultStopped;

    result = ProcessSendEmailSMTPSend(process, socket, "\r\n.\r\n");
    if (result != LProcessResultDone)
        return result;
    if (ProcessSendEmailSMTPRecv(process, socket, code, replyText) == LProcessResultStopped)
        return LProcessResultStopped;
    if (code == 250) {
        process.SetProgress(0.95);
        process.SetStatus("Email sent", 1);
        if (ProcessSendEmailSMTPSend(process, socket, "QUIT\r\n") == LProcessResultStopped)
            return LProcessResultStopped;
        return ProcessSendEmailSMTPRecv(process, socket, code, nullptr) == LProcessResultStopped
                   ? LProcessResultStopped
                   : LProcessResultDone;
    }
    if (process.IsToStop())
        return LProcessResultStopped;
    const char* host = SMTPText(job.mailHost);
    switch (code) {
    case 554:
        process.SetError("The recipient's email server rejected this email because of an unspecified reason.  Try "
                         "using an SMTP account for sending email to this address.");
        break;
    case 552:
        process.SetErrorF("The email exceeds the size limits set for this account. (Subject %s)",
                          SMTPText(job.subject));
        break;
    case 550:
        process.SetErrorF("The recipient's email server does not allow email to be received in this manner.  Please "
                          "use an SMTP account for sending email to this address. emailto: %s mailhost: %s error: %s",
                          to, host, replyText);
        break;
    default:
        process.SetErrorF("Mail host server error (data terminator not accepted) emailto: %s mailhost: %s error: %d",
                          to, host, code);
        break;
    }
    return LProcessResultFailed;
}

// The next bytes of a reply, counted against the cap on a reply's size.
LProcessResult SMTPRecvPiece(LProcessInterface& process, LSSLSocketTCP& socket, char* piece, size_t size,
                             size_t& received, size_t& total, unsigned limitMs)
{
    received = 0;
    const LProcessResult result = ProcessRecvReady(process, socket, piece, size, received, limitMs);
    if (result != LProcessResultDone)
        return result;
    total += received;
    return total > kSMTPMaxReplyBytes ? LProcessResultFailed : LProcessResultDone;
}

// Gathers a reply's lines from the bytes received; true at the end of its
// last line (a code not followed by '-'), with that line's code.
// A reply line's code: its first three digits, 0 when it starts with
// none (more digits are no code either).
int SMTPReplyCode(const char* line)
{
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9')
            return 0;
    if (line[3] >= '0' && line[3] <= '9')
        return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool SMTPFeedReplyLines(char (&line)[260], size_t& lineLength, const char* piece, size_t received, int& code)
{
    for (size_t i = 0; i < received; ++i) {
        const char c = piece[i];
        if (c != '\n') {
            if (lineLength < 258)
                line[lineLength++] = c;
            continue;
        }
        line[lineLength] = 0;
        if (lineLength >= 4 && line[3] == '-') {
            lineLength = 0;
            continue;
        }
        code = SMTPReplyCode(line);
        return true;
    }
    return false;
}

} // namespace

void LEmailSetGmailSender(LEmailGmailSender sender)
{
    g_gmailSender = sender;
}

bool GetServerFromEmailAddress(const char* address, char* domain)
{
    domain[0] = 0;
    const char* at = address ? std::strrchr(address, '@') : nullptr;
    if (!at || at[1] == 0)
        return false;
    std::snprintf(domain, 260, "%s", at + 1);
    return true;
}

LProcessResult ProcessSendEmailSMTPSend(LProcessInterface& process, LSSLSocketTCP& socket, const char* text)
{
    return ProcessSend(process, socket, SMTPText(text), std::strlen(SMTPText(text)), kSMTPCommandMs);
}

LProcessResult ProcessSendEmailSMTPSend(LProcessInterface& process, LSSLSocketTCP& socket, const char* a,
                                        const char* b, const char* c)
{
    char line[260];
    if (!JoinLine(line, a, b, c))
        return LProcessResultFailed;
    return ProcessSendEmailSMTPSend(process, socket, line);
}

LProcessResult ProcessSendEmailSMTPRecv(LProcessInterface& process, LSSLSocketTCP& socket, int& code,
                                        char* replyText)
{
    code = 0;
    size_t textLength = 0;
    if (replyText)
        replyText[0] = 0;
    char line[260];
    size_t lineLength = 0;
    size_t total = 0;
    for (;;) {
        char piece[512];
        size_t received = 0;
        const LProcessResult result =
            SMTPRecvPiece(process, socket, piece, sizeof piece, received, total, kSMTPReplyMs);
        if (result != LProcessResultDone)
            return result;
        if (replyText) {
            if (const char* colon = static_cast<const char*>(std::memchr(piece, ':', received))) {
                for (const char* p = colon + 1; p < piece + received; ++p) {
                    if (*p != '\r' && *p != '\n' && textLength < 259)
                        replyText[textLength++] = *p;
                }
                replyText[textLength] = 0;
            }
        }
        if (SMTPFeedReplyLines(line, lineLength, piece, received, code))
            return LProcessResultDone;
        if (code == 0 && lineLength >= 4) {
            // Kept should the line's end never come.
            line[lineLength] = 0;
            code = SMTPReplyCode(line);
        }
    }
}

LProcessResult ProcessSendEmailSMTPRecvEhloResponse(LProcessInterface& process, LSSLSocketTCP& socket,
                                                    bool& startTLS, int& code)
{
    code = 0;
    startTLS = false;
    char line[260];
    size_t lineLength = 0;
    size_t total = 0;
    for (;;) {
        char piece[513];
        size_t received = 0;
        const LProcessResult result =
            SMTPRecvPiece(process, socket, piece, sizeof piece - 1, received, total, kSMTPEhloReplyMs);
        if (result != LProcessResultDone)
            return result;
        piece[received] = 0;
        if (memmem(piece, received, "STARTTLS", 8))
            startTLS = true;
        if (SMTPFeedReplyLines(line, lineLength, piece, received, code))
            return LProcessResultDone;
    }
}

LProcessResult Process(LProcessInterface& process, EmailSMTPSendProcess& job)
{
    process.SetProgressIndeterminateOn();
    const char* to = SMTPText(job.to);
    if (*to == 0) {
        process.SetError("No recipients listed to receive email.");
        return LProcessResultFailed;
    }
    SetStatusTo(process, to);
    process.SetStatus("Connecting to server", 1);
    process.SetProgress(0);

    if (*SMTPText(job.mailHost)) {
        SMTPSession session;
        LProcessResult result = LProcessResultFailed;
        if (ConnectToHost(process, job, session, result)) {
            session.viaHost = true;
            return Dialogue(process, job, session);
        }
        if (result == LProcessResultStopped || process.IsToStop())
            return LProcessResultStopped;
        if (!job.sendDirectIfHostFails) {
            process.SetErrorF("Unable to connect to mail server \"%s\" when sending an email to \"%s\".",
                              job.mailHost, to);
            return LProcessResultFailed;
        }
    }
    return DeliverDirectly(process, job);
}
