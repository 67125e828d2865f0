// The Gmail interface sender: the raw message it builds, and its post to a
// loopback TLS server that keeps the request and answers as told.

#include "library/net/LEmailGmail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/net/LEmail.h"
#include "platform/net/PTLSContext.h"
#include "tests/library/net/NetTestSupport.h"
#include "tests/library/net/SMTPTestServer.h"
#include "tests/support/ProcessGroup.h"

namespace {

using nettest::DecodeStrictBase64;
using nettest::ReadFile;
using nettest::WriteFile;

// Builds the message alone, with no network, and copies it out before the long string goes away.
std::string Message(const EmailSMTPSendProcess& job)
{
    LStringLongTemplate<char> text;
    LEmailGmailBuildMessage(job, text);
    return text.GetString();
}

// Keeps each error text the sender reports. The list is never cleared, so a check at the end of a
// test covers all the calls made before it.
class ErrorProcess : public nettest::StopProcess {
public:
    void SetError(const char* text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

class LEmailGmailTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = nettest::MakeScratch("duveziz-gmail-"); }
    void TearDown() override
    {
        // The extra certificate is set through a free function and would outlast the fixture, so
        // it is taken back by hand. The server is stopped before the folder it works in is
        // removed.
        PTLSSetExtraTrustedCertificates(nullptr);
        m_python.Kill();
        nettest::RemoveScratch(m_folder);
    }
    // Starts the interface's stand-in and points the setting at it; its
    // port, or empty when it cannot run here.
    std::string StartInterface(const char* answer);

    std::string m_folder;
    nettest::TLSServer m_certificates;
    testsupport::ProcessGroup m_python;
};

// The script talks to the test through files in the scratch folder: it reads "answer" and writes
// "port" and "request". An empty result makes the calling test skip, not fail.
std::string LEmailGmailTest::StartInterface(const char* answer)
{
    // Without python3 the second half is not evaluated, so no certificate is made for nothing.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0 || !m_certificates.Start())
        return "";
    // The script presents this same certificate, so the client has to accept it before a request
    // can get through.
    PTLSSetExtraTrustedCertificates(m_certificates.Certificate().c_str());
    const std::string script = m_folder + "/server.py";
    WriteFile(script, nettest::kRecordingTLSServerScript);
    WriteFile(m_folder + "/answer", answer);
    // The script picks its own port, and the appearance of the port file is the sign that it can
    // be reached.
    if (!m_python.Start({"python3", script, m_certificates.Certificate(), m_certificates.Folder() + "/key.pem",
                         m_folder},
                        {}, m_folder + "/python.log", m_folder) ||
        !testsupport::PollUntil([&] { return access((m_folder + "/port").c_str(), F_OK) == 0; }, 10000))
        return "";
    const std::string port = ReadFile(m_folder + "/port");
    // Redirects the sender from its usual address to the local server. The same host and port come
    // back in the request's Host header.
    LUserSettingSetString(kLEmailGmailURLSection, kLEmailGmailURLKey, ("https://localhost:" + port + "/").c_str());
    return port;
}

} // namespace

TEST_F(LEmailGmailTest, TheRawMessageHasMultipartPartsOnlyForAttachmentsThatCanBeRead)
{
    // The name contains C3 BC, the UTF-8 bytes of a u with two dots. The header must carry them
    // encoded, as =C3=BC, while a plain name such as TAKE.WAV stays as it is.
    const std::string pdf = m_folder + "/Sc\xc3\xbc" "re.pdf";
    WriteFile(pdf, std::string(60, 'p'));
    // The type is found despite the upper-case extension. The four bytes "RIFF" make one full
    // group of three and one left over, hence eight characters ending in "==".
    const std::string wav = m_folder + "/TAKE.WAV";
    WriteFile(wav, "RIFF");
    // An empty file gets no part of its own: the expected text goes from the PDF straight to the
    // WAV.
    const std::string empty = m_folder + "/empty.bin";
    WriteFile(empty, "");
    // Never created. The message still becomes multipart because an attachment was listed, but it
    // holds only the text part.
    const std::string absent = m_folder + "/absent.mvd";
    // 60 bytes of 'p' are 80 base64 characters: a CR LF after 76.
    std::string pBase64;
    // Three bytes "ppp" encode to "cHBw", so 20 groups cover the 60 bytes.
    for (int i = 0; i < 20; ++i)
        pBase64 += "cHBw";
    pBase64.insert(76, "\r\n");

    struct Case {
        const char* name;
        std::vector<std::string> attachments;
        std::string expected;
    } cases[] = {
        {"no attachment",
         {},
         "To: a@b.org, c@d.org\nSubject: Caf\xc3\xa9 notes\nContent-Type: text/plain; charset=\"utf-8\"\n\nHi\r\nthere"},
        {"one unreadable attachment",
         {absent},
         "To: a@b.org, c@d.org\nSubject: Caf\xc3\xa9 notes\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
         "boundary=\"boundarymixed\"\n\n--boundarymixed\nContent-Type: text/plain; charset=\"utf-8\"\n\nHi\r\nthere"
         "\n\n--boundarymixed--"},
        {"a PDF, an empty file and a WAV in upper case",
         {pdf, empty, wav},
         "To: a@b.org, c@d.org\nSubject: Caf\xc3\xa9 notes\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
         "boundary=\"boundarymixed\"\n\n--boundarymixed\nContent-Type: text/plain; charset=\"utf-8\"\n\nHi\r\nthere"
         "\n\n--boundarymixed\nContent-Type: application/pdf\nContent-Disposition: attachment; "
         "filename=\"=?utf-8?q?Sc=C3=BCre.pdf?=\"\nContent-Transfer-Encoding: base64\n\n" +
             pBase64 +
             "\n\n\n\n--boundarymixed\nContent-Type: audio/wav\nContent-Disposition: attachment; "
             "filename=\"TAKE.WAV\"\nContent-Transfer-Encoding: base64\n\nUklGRg==\n\n--boundarymixed--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds pointers into the case's own strings, so both must outlive the call that builds
        // the message.
        std::vector<const char*> paths;
        const bool injected = std::string(c.name) == "no attachment";
        for (const std::string& p : c.attachments)
            paths.push_back(p.c_str());
        EmailSMTPSendProcess job;
        // Line ends in a header value would start headers of their own.
        job.to = injected ? "a@b.org,\r\n c@d.org" : "a@b.org, c@d.org";
        // Only the line ends are removed and the space after them stays, so the altered values
        // must give the same headers as the clean ones. The line end in the body is kept.
        job.subject = injected ? "Caf\xc3\xa9\n notes" : "Caf\xc3\xa9 notes";
        job.body = "Hi\r\nthere";
        job.attachments = paths.empty() ? nullptr : paths.data();
        job.attachmentCount = paths.size();
        EXPECT_EQ(Message(job), c.expected);
    }
}

TEST_F(LEmailGmailTest, OnlyTheGmailHostWithRecipientsIsPosted)
{
    ErrorProcess process;
    EmailSMTPSendProcess job;
    job.to = "a@b.org";
    job.mailHost = "smtp.example.org";
    // A different mail host gives 2 with no error text. Missing recipients give 2 as well, but
    // with a text, so the code alone does not tell the two apart.
    EXPECT_EQ(LEmailSendUsingGmailAPI(process, job), 2);
    EXPECT_TRUE(process.errors.empty());
    job.mailHost = kLEmailGmailSMTPHost;
    job.to = "";
    EXPECT_EQ(LEmailSendUsingGmailAPI(process, job), 2);
    EXPECT_EQ(process.errors, std::vector<std::string>{"No recipients listed to receive email."});
}

TEST_F(LEmailGmailTest, TheMessageIsPostedAsOneJSONMemberWithTheTokenAndTheAnswerDecides)
{
    const std::string port = StartInterface("{\"id\":\"1\",\"labelIds\":[\"SENT\"]}");
    if (port.empty())
        GTEST_SKIP() << "python3 or openssl cannot run here";
    LUserSettingSetPassword(kLEmailGmailAuthCache, "AccessToken", "token-1");

    EmailSMTPSendProcess job;
    job.to = "a@b.org";
    job.subject = "S";
    job.body = "B";
    job.mailHost = kLEmailGmailSMTPHost;
    ErrorProcess process;
    // Fatal, because everything below reads the request file that a successful post leaves behind.
    ASSERT_EQ(LEmailSendUsingGmailAPI(process, job), 0);
    const std::string request = ReadFile(m_folder + "/request");
    const std::string message = "To: a@b.org\nSubject: S\nContent-Type: text/plain; charset=\"utf-8\"\n\nB";
    const size_t split = request.find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos);
    // Skips the four characters of the blank line, so the header comparison includes them and the
    // body starts at the brace.
    const std::string body = request.substr(split + 4);
    EXPECT_EQ(request.substr(0, split + 4),
              "POST /gmail/v1/users/me/messages/send HTTP/1.0\r\nHost: localhost:" + port +
                  "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                  "\r\nAuthorization: Bearer token-1\r\n\r\n");
    ASSERT_EQ(body.rfind("{\"raw\":\"", 0), 0u) << body;
    ASSERT_EQ(body.substr(body.size() - 2), "\"}");
    // The opening {"raw":" is 8 characters and the closing "} is 2. A body of 100 characters
    // therefore holds 90 of message, from index 8 to 97.
    const std::string raw = body.substr(8, body.size() - 10);
    // No padding, no line breaks.
    EXPECT_EQ(raw.find_first_of("=\r\n"), std::string::npos);
    EXPECT_EQ(DecodeStrictBase64(raw), message);

    // An answer without the label fails without a text of its own; an
    // empty one counts as sent.
    WriteFile(m_folder + "/answer", "{\"error\":{\"code\":401}}");
    // The server reads its answer file for each request, so rewriting it changes the next result
    // without a restart.
    EXPECT_EQ(LEmailSendUsingGmailAPI(process, job), 2);
    WriteFile(m_folder + "/answer", "");
    EXPECT_EQ(LEmailSendUsingGmailAPI(process, job), 0);
    // Covers all three sends: even the one that failed reported no text.
    EXPECT_TRUE(process.errors.empty());
}

TEST_F(LEmailGmailTest, TheSMTPSenderHandsAMessageForTheGmailHostToTheInterface)
{
    const std::string port = StartInterface("{\"labelIds\":[\"SENT\"]}");
    if (port.empty())
        GTEST_SKIP() << "python3 or openssl cannot run here";
    nettest::SMTPServer smtp;
    // Makes the loopback SMTP server count as the Gmail host. The setting has no port while the
    // job's host does, and the two must still match.
    LUserSettingSetString("Email", "GmailSMTPHost", "127.0.0.1");
    LUserSettingSetPassword(kLEmailGmailAuthCache, "AccessToken", "token-2");
    // Puts the expiry an hour ahead, so the stored token is still current and can be used as it
    // is.
    LUserSettingSetString(kLEmailGmailAuthCache, "AccessTokenExpires", std::to_string(time(nullptr) + 3600).c_str());
    // Connects the interface sender to the SMTP sender, so it has to come before Process.
    LEmailGmailRegisterSender();
    const std::string host = "127.0.0.1:" + std::to_string(smtp.Port());
    EmailSMTPSendProcess job;
    job.to = "a@b.org";
    job.subject = "Via the interface";
    job.body = "B";
    job.mailHost = host.c_str();
    job.userName = "me@gmail.example";
    ErrorProcess process;
    // The last error text is printed on failure, with a guard for a list that is empty.
    ASSERT_EQ(Process(process, job), 0) << (process.errors.empty() ? "" : process.errors.back());
    const std::string request = ReadFile(m_folder + "/request");
    EXPECT_NE(request.find("Authorization: Bearer token-2\r\n"), std::string::npos);
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_EQ(DecodeStrictBase64(body.substr(8, body.size() - 10)),
              "To: a@b.org\nSubject: Via the interface\nContent-Type: text/plain; charset=\"utf-8\"\n\nB");
    // The SMTP session ends before any message goes over it.
    EXPECT_EQ(smtp.Transcript().find("MAIL FROM"), std::string::npos);
}
