#pragma once

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/net/LIPSocket.h"

template <class T>
class LStringListTemplate;

// An FTP client that uploads one file: passive mode only, plain or TLS
// (explicit "AUTH TLS" or implicit on port 990). Every function is a long
// operation (0 done, 1 stopped, 2 failed) and words no message except the
// protected-mode refusal, which goes to the process interface's error. A
// command that went out always has its reply read, through a void
// interface when the user asked to stop, so the control connection stays
// in step.

// One session: log-on, folder change, upload. The control connection is
// closed when the session is destroyed or at the next log-on.
class LFileTransferProtocol {
public:
    // What FEAT reported; cleared by every log-on.
    enum : uint32_t {
        kFeatureKnown = 0x1, // FEAT was answered
        kFeatureSIZE = 0x2,  // also set when FEAT fails
        kFeatureMDTM = 0x4,
        kFeatureMLSTModify = 0x10,
        kFeatureMLSTSize = 0x20,
        kFeatureMLSTType = 0x40,
        kFeatureMLSD = 0x100,
        kFeatureMFMT = 0x800,
        kFeatureUTF8 = 0x1000,
    };

    LFileTransferProtocol() = default;
    LFileTransferProtocol(const LFileTransferProtocol&) = delete;
    LFileTransferProtocol& operator=(const LFileTransferProtocol&) = delete;
    ~LFileTransferProtocol() { controlSocket.CloseSocketAndContext(); }

    // "CWD folder"; true when the reply accepts it. Cannot be stopped.
    bool SetCurrentDirectory(const char* folder);

    LSSLSocketTCP controlSocket;
    uint32_t featureBits = 0;
};

// Connects to "host[:port]" (21, or 990 with implicit TLS) and logs on.
LProcessResult ProcessFtpLogOnServer(LProcessInterface& process, LFileTransferProtocol& session, const char* host,
                                     const char* user, const char* password, bool useTLS, bool implicitTLS);
// Uploads the local file under the remote name (STOR, or APPE from what the
// server already holds when resuming). errorText (260 bytes, or null) gets
// the server's reply text when a transfer command or an abort is refused.
LProcessResult ProcessFtpUpload(LProcessInterface& process, LFileTransferProtocol& session, const char* remoteName,
                                const char* localPath, char* errorText, bool resume);
// The size of a file on the server: MLST, SIZE, MLSD, then LIST.
LProcessResult ProcessFtpGetFileSize(LProcessInterface& process, LFileTransferProtocol& session,
                                     const char* remoteName, unsigned long long& size);
// Asks FEAT once per log-on and sets the feature bits; always 0.
LProcessResult ProcessFtpCheckFeatures(LProcessInterface& process, LFileTransferProtocol& session);
// PASV; the data address "a.b.c.d:port" into a 260-byte buffer.
LProcessResult ProcessFtpPassive(LProcessInterface& process, LFileTransferProtocol& session, char* address);
// One complete reply: its code and the text of its last line (260 bytes).
LProcessResult ProcessFtpWaitForReplyTimeout(LProcessInterface& process, LFileTransferProtocol& session,
                                             unsigned short& code, char* text, unsigned ms);
// Sends a command line and judges its reply: 125, 150 and 200 to 399 are
// accepted.
LProcessResult ProcessFtpSendAndWaitForReply(LProcessInterface& process, LFileTransferProtocol& session,
                                             const char* line, unsigned short* code, char* text);
// The same, collecting the lines of a multi-line reply (its last line left
// out).
LProcessResult ProcessFtpSendAndWaitForReply(LProcessInterface& process, LFileTransferProtocol& session,
                                             const char* line, LStringListTemplate<char>& lines);
// For the password: accepts exactly 200 to 399.
LProcessResult ProcessFtpSendAndWaitForReplyNoTrace(LProcessInterface& process, LFileTransferProtocol& session,
                                                    const char* line, unsigned short* code, char* text);
// Runs a command whose answer comes over a data connection (a listing) and
// collects its non-empty lines.
LProcessResult ProcessFtpSendAndWaitForDataReply(LProcessInterface& process, LFileTransferProtocol& session,
                                                 const char* line, LStringListTemplate<char>& lines);
