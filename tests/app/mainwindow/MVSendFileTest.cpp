// The main window's "Send File" command end to end on the null backend:
// the dialog as the user fills it, the score or its PDF mailed through a
// loopback SMTP server, the settings it keeps and the texts it refuses
// with.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/mainwindow/MVSendFile.h"
#include "library/core/LSettings.h"
#include "library/net/LEmail.h"
#include "platform/controls/PScrollView.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/library/net/FtpTestServer.h"
#include "tests/library/net/NetTestSupport.h"
#include "tests/library/net/SMTPTestServer.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

using nettest::DecodeBase64;

// The default passed is empty, so a key that is absent reads as "" just like one stored empty. The
// tests that expect "" therefore show that no text is readable under the key, not which of the two
// cases holds.
std::string Setting(const char* section, const char* key)
{
    char value[260] = {};
    LUserSettingGetString(section, key, "", value);
    return value;
}

// The base64 content of the attachment part named name.
std::string Attachment(const std::string& transcript, const std::string& name)
{
    // The blank line is part of the search text, so the file name has to be the last header of its
    // part. A part that carries another header after it is not found.
    const size_t part = transcript.find("filename=\"" + name + "\"\r\n\r\n");
    // Without this return, begin would wrap round: npos + 4 is 3, and text from the top of the
    // transcript would be decoded. The marker makes the comparison in the test fail with a
    // readable value instead.
    if (part == std::string::npos)
        return "<no part>";
    const size_t begin = transcript.find("\r\n\r\n", part) + 4;
    // The content ends at the next boundary line. Standard base64 has no '-', so "\r\n--" cannot
    // occur inside the data. If no boundary follows, end is npos and substr takes the rest of the
    // transcript.
    const size_t end = transcript.find("\r\n--", begin);
    return DecodeBase64(transcript.substr(begin, end - begin));
}

std::string Text(LDialog& d, int id)
{
    LStringLongTemplate<char> text;
    d.GetText(id, text);
    return text.GetString();
}

// Every test on this fixture starts with a score saved on disk and loaded into the main window. A
// test then sets up its server and settings, drives the dialog through Send, and compares what the
// server received, the alerts and the stored settings.
class MVSendFileTest : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        mvtest::MVMainDialogFixture::SetUp();
        LUserSettingSetString("Email", "DefaultsSet", "1");
        m_score = Doc("Song.mvd");
        ASSERT_TRUE(mvtest::WriteScoreFile(m_score, 2, "Song"));
        main->Load(m_score.c_str());
        Drain();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // Focused() without checking it again.
        ASSERT_NE(Focused(), nullptr);
    }
    void UseSMTP(int port)
    {
        LUserSettingSetString("Email", "UseAppleMail", "0");
        LUserSettingSetString("Email", "UseSMTPHost", "1");
        LUserSettingSetString("Email", "MailSMTPHost", ("127.0.0.1:" + std::to_string(port)).c_str());
        LUserSettingSetString("Email", "ReplyToEmail", "me@example.net");
    }
    // Runs command 1357 with the dialog scripted; whether it opened.
    bool Send(const std::function<void(MVSendEmailDlg&)>& act)
    {
        bool acted = false;
        // The script has to be in place before the command that opens the dialog. The flag is read
        // after Drain, and it stays false when no dialog of this type came up.
        mvtest::ActOnNextModal<MVSendEmailDlg>(act, &acted);
        main->Command(1357, 0);
        Drain();
        return acted;
    }
    // The texts in the order the alerts were shown, so that a test can compare the whole sequence
    // at once.
    std::vector<std::string> AlertTexts()
    {
        std::vector<std::string> out;
        for (const mvtest::ShownAlert& a : Shown())
            out.push_back(a.text);
        return out;
    }

    // Path of the score SetUp wrote. Its bytes on disk are what a native attachment or upload must
    // equal.
    std::string m_score;
};

} // namespace

TEST_F(MVSendFileTest, TheSavedScoreIsMailedWithTheMessageTheSignatureAndTheDefaultSubject)
{
    nettest::SMTPServer server;
    UseSMTP(server.Port());
    bool closed = false;
    ASSERT_TRUE(Send([&](MVSendEmailDlg& d) {
        // E-mail and the native format; only the e-mail fields are live.
        EXPECT_TRUE(d.GetRadioCheck(MVSendEmailDlg::kEmailId));
        EXPECT_TRUE(d.GetRadioCheck(MVSendEmailDlg::kNativeId));
        EXPECT_TRUE(d.IsControlEnabled(MVSendEmailDlg::kAddressId));
        EXPECT_FALSE(d.IsControlEnabled(MVSendEmailDlg::kServerId));
        d.SetText(MVSendEmailDlg::kAddressId, "ann@example.org");
        d.SetText(MVSendEmailDlg::kMessageId, "Here is the song.");
        closed = mvtest::PressOk(d);
    }));
    EXPECT_TRUE(closed);
    // The streamed part is evaluated only when the expectation fails, which means that at least
    // one alert exists, so front() has an element to return.
    EXPECT_TRUE(Shown().empty()) << AlertTexts().front();
    const std::string t = server.Transcript();
    EXPECT_NE(t.find("RCPT TO:<ann@example.org>"), std::string::npos) << t;
    EXPECT_NE(t.find("Subject: Duveziz Music Notation Editor Generated Email\r\n"), std::string::npos);
    EXPECT_NE(t.find("Here is the song.\r\n\r\nDownload Duveziz to open the file: "), std::string::npos);
    EXPECT_NE(t.find("\r\n\r\n_________________________________________\r\n"), std::string::npos);
    const mvtest::FileBytes score = mvtest::ReadBytes(m_score);
    EXPECT_EQ(Attachment(t, "Song.mvd"), std::string(score.begin(), score.end()));

    // What the dialog keeps: the address, and the message in a file of the
    // user's own.
    EXPECT_EQ(Setting("SendEmail", "Address"), "ann@example.org");
    const std::string file = Setting("SendEmail", "ContentsInFile");
    ASSERT_FALSE(file.empty());
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600, read and write for
    // the owner and nothing for anybody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Reopened, it shows them again; an empty message then removes the
    // file.
    ASSERT_TRUE(Send([&](MVSendEmailDlg& d) {
        EXPECT_EQ(Text(d, MVSendEmailDlg::kAddressId), "ann@example.org");
        EXPECT_EQ(Text(d, MVSendEmailDlg::kMessageId), "Here is the song.");
        d.SetText(MVSendEmailDlg::kMessageId, "");
        d.SetText(MVSendEmailDlg::kSubjectId, "Take two");
        mvtest::PressOk(d);
    }));
    EXPECT_EQ(Setting("SendEmail", "ContentsInFile"), "");
    // The setting is empty by now, so the path read from it after the first send is what shows
    // that the file itself is gone.
    EXPECT_NE(stat(file.c_str(), &info), 0);
    EXPECT_EQ(Setting("SendEmail", "Subject"), "Take two");
    EXPECT_NE(server.Transcript().find("Subject: Take two\r\n"), std::string::npos);
    // One connection for each of the two sends: the one with the empty message went out as well.
    EXPECT_EQ(server.Connections(), 2);
}

TEST_F(MVSendFileTest, APDFIsExportedWhereThePanelSaysAndMailedWithoutTheDownloadLine)
{
    nettest::SMTPServer server;
    UseSMTP(server.Port());
    // With the address already stored, the script below has only the format left to change.
    LUserSettingSetString("SendEmail", "Address", "ann@example.org");
    const std::string pdf = Doc("Song export.pdf");
    ChoosePaths({pdf});
    ASSERT_TRUE(Send([&](MVSendEmailDlg& d) {
        d.SetRadioCheck(MVSendEmailDlg::kNativeId, false);
        d.SetRadioCheck(MVSendEmailDlg::kPdfId, true);
        mvtest::PressOk(d);
    }));
    EXPECT_EQ(panels, std::vector<std::string>{"Export PDF"});
    const std::string t = server.Transcript();
    const std::string sent = Attachment(t, "Song export.pdf");
    // Checked before the full comparison, so that a missing part shows at once: "<no part>" gives
    // "<no p" here. The transcript is cut to 2000 characters to keep the failure message short.
    EXPECT_EQ(sent.substr(0, 5), "%PDF-") << t.substr(0, 2000);
    const mvtest::FileBytes bytes = mvtest::ReadBytes(pdf);
    EXPECT_EQ(sent, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(t.find("Download Duveziz"), std::string::npos);
    // The radios are never written: the next opening shows e-mail and the
    // native format again.
    ASSERT_TRUE(Send([&](MVSendEmailDlg& d) {
        EXPECT_TRUE(d.GetRadioCheck(MVSendEmailDlg::kEmailId));
        EXPECT_TRUE(d.GetRadioCheck(MVSendEmailDlg::kNativeId));
    }));
}

TEST_F(MVSendFileTest, TheDialogKeepsItselfOpenOnEachMissingOrBadField)
{
    // Each row leaves one field at fault for the chosen way of sending. The FTP rows have an empty
    // address too, which must not be complained about while e-mail is off.
    struct Case {
        bool ftp;
        const char* address;
        const char* server;
        const char* folder;
        const char* text;
    } cases[] = {
        {false, "", "", "", "Please enter the email address of the recipient."},
        {false, "ann at example", "", "", "Please enter a valid email address."},
        {true, "", "", "up", "The FTP server has not been set."},
        {true, "", "ftp.example.org", "", "FTP Directory has not been provided"},
    };
    ASSERT_TRUE(Send([&](MVSendEmailDlg& d) {
        // All rows run in one opening of the dialog, which works because a refused OK leaves it
        // open for the next row.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // Emptied for each row, so that the comparison below sees this row's alert alone.
            Shown().clear();
            d.SetRadioCheck(MVSendEmailDlg::kEmailId, !c.ftp);
            d.SetRadioCheck(MVSendEmailDlg::kFtpId, c.ftp);
            d.SetText(MVSendEmailDlg::kAddressId, c.address);
            d.SetText(MVSendEmailDlg::kServerId, c.server);
            d.SetText(MVSendEmailDlg::kDirectoryId, c.folder);
            EXPECT_FALSE(mvtest::PressOk(d));
            EXPECT_EQ(AlertTexts(), std::vector<std::string>{c.text});
        }
    }));
    // What was typed before the refusal is kept; the FTP password is
    // stored enciphered.
    EXPECT_EQ(Setting("SendEmail", "Address"), "ann at example");
    EXPECT_EQ(Setting("SendFTP", "FtpServer"), "ftp.example.org");
}

TEST_F(MVSendFileTest, AnImportedScoreIsSavedAsANativeFileFirstAndARefusalSendsNothing)
{
    // Only the path in memory changes; nothing is written under the .xml name. The extension is
    // what makes the score count as imported.
    std::strcpy(Focused()->szFilePath, Doc("Song.xml").c_str());
    PFilePanelSetNullResponder([this](PFilePanel& panel) {
        panels.push_back(panel.GetTitle());
        return PFilePanelCancel;
    });
    // No script is needed: with the save panel cancelled, the dialog must not open at all.
    EXPECT_FALSE(Send(nullptr));
    EXPECT_EQ(panels, std::vector<std::string>{"Save As"});
}

TEST_F(MVSendFileTest, AFailedSendIsReportedByTheJobAndThenInGeneral)
{
    int port = 0;
    // Listening and closing at once yields a port number that nothing listens on any more, so the
    // connection attempt is refused.
    close(nettest::Listen("127.0.0.1", port));
    UseSMTP(port);
    ASSERT_TRUE(Send([&](MVSendEmailDlg& d) {
        d.SetText(MVSendEmailDlg::kAddressId, "ann@example.org");
        // The fields are valid, so the dialog accepts and closes. The failure shows up only in the
        // alerts afterwards.
        EXPECT_TRUE(mvtest::PressOk(d));
    }));
    const std::vector<std::string> texts = AlertTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("Unable to connect to mail server"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "Message could not be delivered");
}

TEST_F(MVSendFileTest, TheScoreIsUploadedIntoTheFTPFolderWithTheStoredLogOn)
{
    ftptest::FtpServer server;
    server.folders = {"/", "up"};
    // Sends the 530 reply for a PASS with anything but "pw". For every other command the condition
    // stops early and the hook returns false.
    server.hook = [](ftptest::Control& control, const std::string& verb, const std::string& argument) {
        return verb == "PASS" && argument != "pw" && control.Send("530 Login incorrect\r\n");
    };
    const std::string host = server.Address();
    ASSERT_TRUE(Send([&](MVSendEmailDlg& d) {
        d.SetRadioCheck(MVSendEmailDlg::kEmailId, false);
        d.SetRadioCheck(MVSendEmailDlg::kFtpId, true);
        // The radios were set from code, so the enabled state is brought up to date here before it
        // is checked.
        d.EnableControls();
        EXPECT_FALSE(d.IsControlEnabled(MVSendEmailDlg::kAddressId));
        EXPECT_TRUE(d.IsControlEnabled(MVSendEmailDlg::kServerId));
        d.SetText(MVSendEmailDlg::kServerId, host.c_str());
        d.SetText(MVSendEmailDlg::kUserId, "u");
        d.SetText(MVSendEmailDlg::kPasswordId, "pw");
        d.SetText(MVSendEmailDlg::kDirectoryId, "up");
        EXPECT_TRUE(mvtest::PressOk(d));
    }));
    EXPECT_TRUE(Shown().empty()) << AlertTexts().front();
    const mvtest::FileBytes score = mvtest::ReadBytes(m_score);
    EXPECT_EQ(server.File("Song.mvd"), std::string(score.begin(), score.end()));
    const std::vector<std::string> commands = server.Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "USER u");
    EXPECT_NE(std::find(commands.begin(), commands.end(), "CWD up"), commands.end());
    // The password is kept enciphered, never as plain text.
    EXPECT_EQ(Setting("SendFTP", "FtpPassword"), "");
    char password[260] = {};
    LUserSettingGetPassword("SendFTP", "FtpPassword", "", password);
    EXPECT_STREQ(password, "pw");
    EXPECT_EQ(Setting("SendFTP", "FtpServer"), host);

    // A refused log-on and a missing folder, each named in the job's
    // error, then the general text.
    struct Case {
        const char* password;
        const char* folder;
        std::string error;
    } cases[] = {
        {"wrong", "up", "Unable to log onto server \"" + host + "\""},
        {"pw", "down", "Unable to change to FTP directory \"down\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Shown().clear();
        ASSERT_TRUE(Send([&](MVSendEmailDlg& d) {
            EXPECT_EQ(Text(d, MVSendEmailDlg::kServerId), host);
            d.SetRadioCheck(MVSendEmailDlg::kEmailId, false);
            d.SetRadioCheck(MVSendEmailDlg::kFtpId, true);
            // Both fields are filled in each case so that one thing fails at a time: "wrong" stops
            // at the log-on, while "pw" gets past it to "down", which is not among the server's
            // folders.
            d.SetText(MVSendEmailDlg::kPasswordId, c.password);
            d.SetText(MVSendEmailDlg::kDirectoryId, c.folder);
            mvtest::PressOk(d);
        }));
        EXPECT_EQ(AlertTexts(), (std::vector<std::string>{c.error, "Message could not be delivered"}));
    }
}

TEST(MVSendFileSignature, TheSignatureCountsWhatItAppendsAndEndsEveryLineWithCRLF)
{
    for (bool native : {true, false}) {
        LStringLongTemplate<char> body("Text");
        const uint64_t n = AppendMailSignature(body, native);
        const std::string s = body.GetString();
        // The body starts as "Text", 4 characters, so the returned count must be the total length
        // less 4: a body of 104 would mean 100 appended.
        EXPECT_EQ(n, s.size() - 4);
        EXPECT_EQ(s.find("Download Duveziz to open the file: ") != std::string::npos, native);
        EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
        EXPECT_NE(s.find("\r\n" + std::string(41, '_') + "\r\n"), std::string::npos);
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == '\n') {
                // i - 1 cannot run below zero, because the body begins with 'T' and a line feed is
                // therefore never at index 0.
                EXPECT_EQ(s[i - 1], '\r');
            }
    }
}

TEST_F(MVSendFileTest, TheMessageBoxShowsItsWholeHeightAndScrolls)
{
    // A message box one line tall hid what was typed below its first line.
    ASSERT_TRUE(Send([&](MVSendEmailDlg& d) {
        // The control's handle is the scroll view; the text itself is the document view inside it.
        auto* scroll = dynamic_cast<PScrollView*>(d.GetControlHandle(MVSendEmailDlg::kMessageId));
        ASSERT_NE(scroll, nullptr);
        PView* text = scroll->GetDocumentView();
        ASSERT_NE(text, nullptr);
        // The text view must be as tall as the visible area, so that the whole box takes text and
        // not just a strip at its top.
        EXPECT_EQ(text->GetFrame().size.height, scroll->GetContentSize().height);
        EXPECT_TRUE(scroll->HasVerticalScroller());
        // Leaves by Cancel, so nothing is sent and no mail server has to be set up for this test.
        d.Close(kCmCancel);
    }));
}
