#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/net/LIPSocket.h"

// E-mail: the per-user settings and the provider table, address lists, the
// OAuth tokens of the SMTP hosts that need them, the SMTP sender and the
// MIME writer it streams the message with.

class PView;

// Section of the per-user settings store that holds every e-mail setting.
inline constexpr const char* kLEmailSettingsSection = "Email";

// The SMTP hosts of the provider table that log on by OAuth 2.
inline constexpr const char* kLEmailGmailSMTPHost = "smtp.gmail.com";
inline constexpr const char* kLEmailOutlookSMTPHost = "smtp-mail.outlook.com";
inline constexpr const char* kLEmailOffice365SMTPHost = "smtp.office365.com";

// Scopes asked for when signing in for mail.
inline constexpr const char* kLEmailGmailScope = "https://www.googleapis.com/auth/gmail.send";
inline constexpr const char* kLEmailMicrosoftMailScope = "https://outlook.office.com/SMTP.Send offline_access";
// Token cache section of the Gmail sign-in.
inline constexpr const char* kLEmailGmailAuthCache = "GmailAuthCache";

// One message to send. Every text is zero-terminated UTF-8 owned by the
// caller for the whole call; null counts as empty.
struct EmailSMTPSendProcess {
    const char* to = "";      // addresses separated by commas
    const char* replyTo = ""; // sender and reply address; may be empty
    const char* subject = "";
    const char* body = "";    // lines separated by CR LF
    const char* const* attachments = nullptr; // full paths
    uint64_t attachmentCount = 0;
    const char* mailHost = ""; // "host[:port]"; empty delivers directly
    const char* userName = "";
    const char* password = "";
    bool sendDirectIfHostFails = false;
    bool useSSL = false;
};

class LEmail {
public:
    // The modal "Email Settings" dialog; true when closed with OK.
    static bool SendSettingsDialog(PView* view);
    // Copies the platform's mail defaults once ("DefaultsSet").
    static void CheckInstallDefaults();
    // Every address of the comma-separated list is valid; empty is not.
    static bool ValidateAddress(const char* list);
    static bool ValidateAddressSingle(const char* address);
    // The atext set of RFC 5322.
    static bool IsAtextCharacter(int character);
};

// Host and account of the platform's mail configuration into 260-byte
// buffers; true only when both are non-empty.
bool LEmailGetDefaultSettings(char* host, char* account);
bool LEmailGetDefaultSettingsAppleMail(char* host, char* account);

// Walks an address list: the constructor stands on the first address,
// Next() moves on while addresses are separated by commas.
class LEmailAddressListIterator {
public:
    explicit LEmailAddressListIterator(const char* list);
    bool Next();
    // The current address; empty when the walk is over.
    const char* GetAddress() const { return m_address; }
    bool IsEmpty() const { return m_address[0] == 0; }

    const char* m_position; // into the caller's text
    char m_address[260];
};

// One row of the provider table: "Name [host]".
struct LEmailProvider {
    const char* m_text;
};
// The rows shown after the header row: the popular ones, a separator (null
// text), then the rest in alphabetical order.
inline constexpr const char* kLEmailProviderHeaderRow = "--Most Popular--";
const LEmailProvider* LEmailGetProviders(size_t& count);
inline constexpr size_t kLEmailPopularProviderCount = 9;
// The host of a row text or of a typed text: the text between "[" and "]"
// (or its end) when there is a "[", else the text; each cut at 259 bytes,
// blanks around trimmed. Into a 260-byte buffer.
void LEmailParseProviderHost(const char* text, char* host);

// OAuth 2 of the SMTP hosts: an exact comparison with the three hosts,
// which are settings of their own ("GmailSMTPHost", "OutlookSMTPHost",
// "Office365SMTPHost"), the providers' hosts above by default.
bool LEmailOAuthIsRequiredBySMTPHost(const char* host);
bool LEmailIsGmailSMTPHost(const char* host);
bool LEmailIsMicrosoftSMTPHost(const char* host);
// A usable token stored for the host, signing in in the browser if needed.
LProcessResult LEmailOAuthAuthorizeToken(PView* view, const char* host);
// 0 when the stored token of the host's provider is valid; 2 when not or
// for another host.
LProcessResult LEmailOAuthIsTokenValid(LProcessInterface& process, const char* host);
// 0 when a valid token is stored afterwards (refreshed when needed); no
// sign-in.
LProcessResult LEmailOAuthTestAuthorizationStatus(LProcessInterface& process, const char* host);
// The stored access token of the host's provider; unchanged for another.
void LEmailGetOAuthToken(LProcessInterface& process, const char* host, LStringLongTemplate<char>& token);

// ---- SMTP sending ----

// Sends one message: through mailHost, or directly to each recipient's
// mail exchanger. 0 sent, 1 stopped, 2 failed with the error text set.
LProcessResult Process(LProcessInterface& process, EmailSMTPSendProcess& job);

// The sender of messages for the Gmail host: the Gmail interface, which
// registers itself here. Without one those messages fail (2).
using LEmailGmailSender = LProcessResult (*)(LProcessInterface& process, EmailSMTPSendProcess& job);
void LEmailSetGmailSender(LEmailGmailSender sender);

LProcessResult ProcessSendEmailSMTPSend(LProcessInterface& process, LSSLSocketTCP& socket, const char* text);
// The three texts joined into one line of at most 259 bytes.
LProcessResult ProcessSendEmailSMTPSend(LProcessInterface& process, LSSLSocketTCP& socket, const char* a,
                                        const char* b, const char* c);
// One whole reply: the code of its last line; the text after the first
// colon into replyText (260 bytes) unless null.
LProcessResult ProcessSendEmailSMTPRecv(LProcessInterface& process, LSSLSocketTCP& socket, int& code,
                                        char* replyText);
LProcessResult ProcessSendEmailSMTPRecvEhloResponse(LProcessInterface& process, LSSLSocketTCP& socket,
                                                    bool& startTLS, int& code);
// The text after the last "@" into a 260-byte buffer; false when none.
bool GetServerFromEmailAddress(const char* address, char* domain);

// ---- Message composition ----

// The message after DATA: headers, text part, attachments, closing
// boundary (not the final dot).
LProcessResult ProcessSendEmailSMTPData(LProcessInterface& process, EmailSMTPSendProcess& job,
                                        LSSLSocketTCP& socket, const char* sender);
// The text part's header line and the body.
LProcessResult ProcessSendEmailSMTPDataMessage(LProcessInterface& process, LSSLSocketTCP& socket,
                                               const char* body);
// Text as SMTP data lines: at most 700 characters, leading dots doubled.
LProcessResult ProcessSendEmailSMTPDataMessageContent(LProcessInterface& process, LSSLSocketTCP& socket,
                                                      const char* text);
// One file as base64 lines, progress from start over span.
LProcessResult ProcessSendEmailSMTPSendDataBase64(LProcessInterface& process, LSSLSocketTCP& socket,
                                                  const char* path, double progressStart, double progressSpan);
// The bytes as base64 lines of at most 76 characters, each with CR LF.
LProcessResult ProcessSendEmailStringBase64(LProcessInterface& process, LSSLSocketTCP& socket, const void* bytes,
                                            size_t length);

// A header text as one RFC 2047 encoded word when it holds non-ASCII bytes,
// else as it is; zero-terminated within outSize.
void LRFC2047Encode(char* out, const char* text, size_t outSize);
// The content type of an attachment by the extension of its path, compared
// without regard to case; withPdf labels a ".pdf" file as such.
const char* LEmailAttachmentContentType(const char* path, bool withPdf);
// The Date header's value for the time, into 260 bytes.
void LEmailRFC822CreateDate(char* out, time_t time);
