// The mail layer's send job: the hand-off to the desktop's mail program
// (a stand-in "xdg-email" first on PATH records its arguments; without it
// the URL opener is asked) and the SMTP path with the server settings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "library/core/LSettings.h"
#include "mac/services/LEmailSendProcess.h"
#include "platform/files/PDesktop.h"
#include "tests/library/net/NetTestSupport.h"
#include "tests/library/net/SMTPTestServer.h"
#include "tests/support/ProcessGroup.h"

namespace {

// An unreadable file gives an empty string instead of an error, so arguments that were not
// recorded show up as a failed comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Collects what the send job reports. A status entry starts with its line number, so one
// comparison checks both place and text.
class StatusProcess : public nettest::StopProcess {
public:
    void SetStatus(const char* text, int line) override { status.push_back(std::to_string(line) + " " + text); }
    void SetError(const char* text) override { errors.push_back(text); }
    std::vector<std::string> status, errors;
};

// PATH holds only the scratch folder: the desktop's own mail program
// stays out of reach.
class LEmailSendProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = nettest::MakeScratch("duveziz-mailprog-");
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        setenv("PATH", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        // A test's launcher context lives on its stack; with the launcher cleared, a later call
        // cannot reach it.
        PDesktopSetLauncher(nullptr, nullptr);
        nettest::RemoveScratch(m_folder);
    }
    // A stand-in that writes its arguments one per line.
    // ending: what the stand-in does last ("exit 3", "exec /bin/sleep 5").
    void InstallStandIn(const std::string& ending = "exit 0")
    {
        const std::string script = m_folder + "/xdg-email";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << m_folder << "/args.tmp'\n/bin/mv '"
                              << m_folder << "/args.tmp' '" << m_folder << "/args'\n" << ending << "\n";
        chmod(script.c_str(), 0755);
    }
    std::string WaitForArguments()
    {
        testsupport::PollUntil([&] { return access((m_folder + "/args").c_str(), F_OK) == 0; }, 10000);
        return ReadFile(m_folder + "/args");
    }

    std::string m_folder, m_oldPath;
};

// answer is what RecordLaunch returns: false plays an opener that could not be started.
struct Launch {
    std::vector<std::string> argv;
    bool answer = true;
};

// The argument list ends with a null pointer. Arguments are appended to those already recorded, so
// argv has to be cleared before another launch can be compared.
bool RecordLaunch(const char* const* argv, void* context)
{
    auto* launch = static_cast<Launch*>(context);
    for (; *argv; ++argv)
        launch->argv.push_back(*argv);
    return launch->answer;
}

} // namespace

// The recipients become one mailto argument in which "@" turns into %40, the comma into %2C and
// the space into %20, while "-", "_", "~", "!" and the dot stay. The count is two, but the empty
// attachment adds no --attach. The body starts with a dash and still arrives as the value after
// --body.
TEST_F(LEmailSendProcessTest, TheMailProgramGetsOneAddressHoldingEveryRecipientAndTheFileToAttach)
{
    InstallStandIn();
    StatusProcess process;
    const char* attachments[] = {"/tmp/my score.mvd", ""};
    ASSERT_EQ(LEmailSendProcessAppleMail(process, "ann@example.org, bo.b-x_~!@example.com", "Sub ject",
                                         "-Body\r\nline", attachments, 2, false),
              0);
    EXPECT_EQ(WaitForArguments(), "--utf8\n--subject\nSub ject\n--body\n-Body\r\nline\n--attach\n/tmp/my "
                                  "score.mvd\nmailto:ann%40example.org%2C%20bo.b-x_~!%40example.com\n");
    EXPECT_TRUE(process.errors.empty());
}

TEST_F(LEmailSendProcessTest, AMailProgramThatFailsIsReportedWithItsStatusOneThatStaysIsLeftRunning)
{
    InstallStandIn("exit 3");
    StatusProcess process;
    EXPECT_EQ(LEmailSendProcessAppleMail(process, "ann@example.org", "", "", nullptr, 0, false), 2);
    EXPECT_EQ(process.errors, std::vector<std::string>{"Unable to open the default mail application. Error: 3"});

    // A mail application that keeps running while the user writes.
    unlink((m_folder + "/args").c_str());
    // exec puts the sleep in the shell's place, so the process that was started is itself the one
    // that stays.
    InstallStandIn("exec /bin/sleep 5");
    process.errors.clear();
    EXPECT_EQ(LEmailSendProcessAppleMail(process, "ann@example.org", "", "", nullptr, 0, false), 0);
    EXPECT_EQ(WaitForArguments(), "--utf8\nmailto:ann%40example.org\n");
    EXPECT_TRUE(process.errors.empty());
}

TEST_F(LEmailSendProcessTest, TheSendJobHandsTheMessageToTheMailProgramUnlessSMTPIsChosen)
{
    InstallStandIn();
    // Empty and anything but a leading "0" choose the mail program.
    for (const char* choice : {"", "1", "yes"}) {
        SCOPED_TRACE(choice);
        unlink((m_folder + "/args").c_str());
        LUserSettingSetString("Email", "UseAppleMail", choice);
        StatusProcess process;
        LEmailSendProcess message;
        message.recipient = "ann@example.org";
        message.subject = "S";
        message.body = "B";
        ASSERT_EQ(Process(process, message), 0);
        EXPECT_EQ(WaitForArguments(), "--utf8\n--subject\nS\n--body\nB\nmailto:ann%40example.org\n");
        EXPECT_EQ(process.status, (std::vector<std::string>{"0 To: ann@example.org", "1 Preparing message"}));
    }
}

TEST_F(LEmailSendProcessTest, WithoutTheMailProgramTheURLOpenerIsAskedAndAFileIsRefused)
{
    Launch launch;
    PDesktopSetLauncher(&RecordLaunch, &launch);
    StatusProcess process;
    ASSERT_EQ(LEmailSendProcessAppleMail(process, "ann@example.org", "", "", nullptr, 0, false), 0);
    EXPECT_EQ(launch.argv, (std::vector<std::string>{"xdg-open", "mailto:ann%40example.org"}));

    // A refused launch has no exit status to report; the message carries -1 instead.
    launch.answer = false;
    EXPECT_EQ(LEmailSendProcessAppleMail(process, "ann@example.org", "", "", nullptr, 0, false), 2);
    EXPECT_EQ(process.errors, std::vector<std::string>{"Unable to open the default mail application. Error: -1"});

    // An address alone cannot carry a file: nothing opens.
    launch.argv.clear();
    process.errors.clear();
    const char* attachments[] = {"/tmp/score.mvd"};
    EXPECT_EQ(LEmailSendProcessAppleMail(process, "ann@example.org", "", "", attachments, 1, false), 2);
    EXPECT_TRUE(launch.argv.empty());
    EXPECT_EQ(process.errors,
              std::vector<std::string>{"The default mail application cannot attach the file: xdg-email is missing."});
}

// UseAppleMail "0" selects the SMTP path, and the port travels in the host setting behind a colon.
// The checks search the transcript kept by the local test server.
TEST_F(LEmailSendProcessTest, SMTPSendingTakesTheServerItsLogOnAndTheReplyAddressFromTheSettings)
{
    nettest::SMTPServer server;
    LUserSettingSetString("Email", "UseAppleMail", "0");
    LUserSettingSetString("Email", "UseSMTPHost", "1");
    LUserSettingSetString("Email", "MailSMTPHost", ("127.0.0.1:" + std::to_string(server.Port())).c_str());
    LUserSettingSetString("Email", "SMTPUserName", "user");
    LUserSettingSetPassword("Email", "SMTPPassword", "secret");
    LUserSettingSetString("Email", "UseSSL", "0");
    const std::string attachment = m_folder + "/score.mvd";
    std::ofstream(attachment) << "score bytes";
    const char* attachments[] = {attachment.c_str()};
    LEmailSendProcess message;
    message.recipient = "ann@example.org";
    message.subject = "Hello";
    message.body = "Line one\r\nLine two";
    message.attachments = attachments;
    message.attachmentCount = 1;
    // replyTo is a fixed array: snprintf cuts a longer address to fit and ends it with a zero. The
    // address later serves as the envelope sender.
    std::snprintf(message.replyTo, sizeof message.replyTo, "%s", "me@example.net");
    StatusProcess process;
    ASSERT_EQ(Process(process, message), 0) << (process.errors.empty() ? "" : process.errors.back());
    const std::string t = server.Transcript();
    // The stored password reaches the server deciphered, as AUTH LOGIN's
    // base64 lines.
    EXPECT_NE(t.find("AUTH LOGIN\r\ndXNlcg==\r\nc2VjcmV0\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("MAIL FROM:<me@example.net>\r\n"), std::string::npos);
    EXPECT_NE(t.find("RCPT TO:<ann@example.org>\r\n"), std::string::npos);
    EXPECT_NE(t.find("Subject: Hello\r\n"), std::string::npos);
    EXPECT_NE(t.find("Line one\r\nLine two"), std::string::npos);
    EXPECT_NE(t.find("filename=\"score.mvd\""), std::string::npos);
    EXPECT_NE(t.find("c2NvcmUgYnl0ZXM="), std::string::npos);
}
