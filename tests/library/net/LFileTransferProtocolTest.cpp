// The FTP client against a scripted loopback server: log-on and its
// refusals, folder changes, uploads compared byte for byte with the exact
// command sequence, passive mode, multi-line and hostile replies, resuming,
// the size queries, the keep-alive, the user's stop, and the modification
// time sent in UTC.

#include "library/net/LFileTransferProtocol.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "library/core/LStringList.h"
#include "library/core/LSystem.h"
#include "library/net/LIPConnect.h"
#include "platform/core/PClock.h"
#include "platform/net/PTLSContext.h"
#include "tests/support/ProcessGroup.h"
#include "tests/library/net/FtpTestServer.h"
#include "tests/library/net/NetTestSupport.h"

namespace {

using ftptest::Control;
using ftptest::FtpServer;
using nettest::NowMs;
using nettest::StopProcess;

// Bytes whose run shifts by one every 251 positions, so that blocks at power-of-two offsets differ
// and a lost, doubled or swapped block shows. Without the shift, bytes 0 and 256 would both be 0;
// with it byte 256 is (1792 + 1) & 0xFF = 1.
std::string Pattern(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Gives each test its own scratch folder and its own process object, so a stop requested or an
// upload file written in one test cannot reach the next. Servers and sessions are made by the
// tests themselves.
class FtpTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = nettest::MakeScratch("duveziz-ftp-"); }
    void TearDown() override { nettest::RemoveScratch(m_folder); }

    // Writes a local file to upload and returns its path. The stream is a temporary that closes at
    // the end of its statement, so the file is complete before the path is used.
    std::string WriteLocal(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Logs on without TLS: the last two arguments ask for an encrypted session and for its
    // implicit form, and the FTPS tests below set them.
    LProcessResult LogOn(LFileTransferProtocol& session, FtpServer& server, const char* user = "alice",
                         const char* password = "secret")
    {
        return ProcessFtpLogOnServer(m_process, session, server.Address().c_str(), user, password, false, false);
    }
    // A connected session whose server sends the given bytes at once.
    static std::unique_ptr<nettest::ScriptedServer> Talker(const std::string& bytes)
    {
        // The bytes are captured by value, because the script runs on after this function has
        // returned and its argument may be gone.
        return std::make_unique<nettest::ScriptedServer>([bytes](int fd, int) {
            nettest::SendAll(fd, bytes);
            // Keep the connection while the client reads.
            pollfd p = {fd, POLLIN, 0};
            // Waits until the client sends something or closes, but no longer than 3 s, so that a
            // silent client cannot hold the server.
            poll(&p, 1, 3000);
        });
    }

    StopProcess m_process;
    std::string m_folder;
};

// Turns literals into strings, so that whole command sequences can be compared in one check and a
// mismatch prints both lists.
std::vector<std::string> Lines(std::initializer_list<const char*> lines)
{
    return std::vector<std::string>(lines.begin(), lines.end());
}

TEST_F(FtpTest, LogsOnChangesFolderAndUploadsTheBytes)
{
    FtpServer server;
    // The reply ends only at the line with its code and a blank. The client must read over the
    // middle lines, one of which has no code, or the leftover would be taken for the answer to
    // USER.
    server.greeting = "220-Welcome\r\n this line begins with a blank\r\n220-still more\r\n220 Ready\r\n";
    LFileTransferProtocol session;
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    EXPECT_TRUE(session.SetCurrentDirectory("/incoming"));
    EXPECT_FALSE(session.SetCurrentDirectory("/missing"));

    const std::string bytes = Pattern(150 * 1024 + 17); // more than 99 blocks, a short last one
    const std::string path = WriteLocal("score file.mus", bytes);
    // A successful upload must empty the text, so that a caller does not show an old message.
    char error[260] = "untouched";
    ASSERT_EQ(ProcessFtpUpload(m_process, session, "score file.mus", path.c_str(), error, false),
              LProcessResultDone);
    EXPECT_STREQ(error, "");
    EXPECT_TRUE(server.File("score file.mus") == bytes) << server.File("score file.mus").size() << " bytes of " << bytes.size();
    // The bar ends full, whatever the number of blocks.
    EXPECT_NEAR(m_process.progress, 1.0, 0.011);

    std::vector<std::string> commands = server.Commands();
    // The eight commands listed below and the MFMT that ends the upload. MFMT carries the time at
    // which the local file was written, so it is taken off before the fixed list is compared.
    ASSERT_EQ(commands.size(), 9u);
    commands.pop_back(); // MFMT, checked below
    // TYPE and PASV must come before STOR, since the data connection has to be agreed on first.
    // FEAT comes only after the transfer, when the client needs to know whether it can set the
    // file's time. The blank in the name is sent unquoted.
    EXPECT_EQ(commands, Lines({"USER alice", "PASS secret", "CWD /incoming", "CWD /missing", "TYPE I", "PASV",
                               "STOR score file.mus", "FEAT"}));
}

TEST_F(FtpTest, LogOnAnswersAndRefusals)
{
    // A null reply means that the client must not get as far as that command. A 230 to USER ends
    // the log-on without a password, and after PASS the codes 230, 202 and 332 all count as logged
    // on. A greeting of 120 or 421 fails before any command.
    struct Case {
        const char* greeting;
        const char* user; // reply to USER
        const char* pass; // reply to PASS, or null when it must not be sent
        LProcessResult result;
    } cases[] = {
        {"220 Ready\r\n", "331 Password\r\n", "230 In\r\n", LProcessResultDone},
        {"120 Ready in a minute\r\n", nullptr, nullptr, LProcessResultFailed},
        {"421 Too many users\r\n", nullptr, nullptr, LProcessResultFailed},
        {"220 Ready\r\n", "230 No password needed\r\n", nullptr, LProcessResultDone},
        {"220 Ready\r\n", "530 Not you\r\n", nullptr, LProcessResultFailed},
        {"220 Ready\r\n", "331 Password\r\n", "530 Wrong password\r\n", LProcessResultFailed},
        {"220 Ready\r\n", "331 Password\r\n", "332 Need account\r\n", LProcessResultDone},
        {"220 Ready\r\n", "331 Password\r\n", "202 Superfluous\r\n", LProcessResultDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.greeting) + (c.user ? c.user : "") + (c.pass ? c.pass : ""));
        FtpServer server;
        server.greeting = c.greeting;
        // A hook that returns true has answered the command itself; false leaves it to the
        // server's normal handling. The other tests rely on the same convention.
        server.hook = [&](Control& control, const std::string& verb, const std::string&) {
            if (verb == "USER" && c.user)
                return control.Send(c.user);
            if (verb == "PASS" && c.pass)
                return control.Send(c.pass);
            return false;
        };
        LFileTransferProtocol session;
        EXPECT_EQ(LogOn(session, server), c.result);
        std::vector<std::string> commands = server.Commands();
        // After a refused greeting not even USER may have been sent.
        if (!c.user) {
            EXPECT_TRUE(commands.empty());
        }
        bool sentPassword = false;
        for (const std::string& command : commands)
            sentPassword = sentPassword || command.rfind("PASS", 0) == 0;
        // The password may go out only when the server asked for it.
        EXPECT_EQ(sentPassword, c.pass != nullptr);
    }
    // Nobody listening; a stop asked before anything starts.
    int port = 0;
    // Listening and closing at once yields a port number that was free a moment ago, so the
    // connection below is refused instead of reaching some other service.
    const int probe = nettest::Listen("127.0.0.1", port);
    close(probe);
    LFileTransferProtocol session;
    const std::string address = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(ProcessFtpLogOnServer(m_process, session, address.c_str(), "a", "b", false, false),
              LProcessResultFailed);
    FtpServer server;
    // The stop is set before the call, which must then report Stopped, not Failed, though a server
    // is ready to answer.
    m_process.stop = true;
    EXPECT_EQ(LogOn(session, server), LProcessResultStopped);
}

// A line break inside an argument would end the command early and make the server read the rest as
// a second command. User name, folder and remote file name are each tried, the last with a line
// feed alone.
TEST_F(FtpTest, NamesThatWouldSmuggleACommandAreRefused)
{
    FtpServer server;
    LFileTransferProtocol session;
    EXPECT_EQ(LogOn(session, server, "alice\r\nDELE x"), LProcessResultFailed);
    // A normal log-on must work after the refused one, on the same session object.
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    EXPECT_FALSE(session.SetCurrentDirectory("/incoming\r\nDELE x"));
    const std::string path = WriteLocal("a", "abc");
    char error[260];
    EXPECT_EQ(ProcessFtpUpload(m_process, session, "a\nDELE x", path.c_str(), error, false), LProcessResultFailed);
    // Checks what really reached the server, as a failed result alone would not prove that nothing
    // was sent.
    for (const std::string& command : server.Commands())
        EXPECT_EQ(command.find("DELE"), std::string::npos) << command;
}

TEST_F(FtpTest, RepliesAreReadWholeAndHostileOnesEnd)
{
    // A null text stands for the cut line of 'x'. In the row with the NUL the literal is split
    // after \0, since "\0226" would be read as the octal escape \022 and a '6'; the explicit
    // length of 14 keeps the NUL in the string. 65736 would wrap to 65736 - 65536 = 200, a success
    // code, so it must give 0; the text starts after the fourth character and is therefore "6
    // wrapped".
    struct Case {
        std::string bytes;
        LProcessResult result;
        unsigned short code;
        const char* text;
    } cases[] = {
        {"220-First\r\n second begins with a blank\r\n\r\n220-third\r\n220 Last line\r\n", LProcessResultDone, 220,
         "Last line"},
        // Lines ended by LF CR, by CR alone and by NUL inside one read line.
        {"250-a\n\r250-b\r250 done\n", LProcessResultDone, 250, "done"},
        {std::string("150-x\0" "226 ok\r\n", 14), LProcessResultDone, 226, "ok"},
        {"226\r\n", LProcessResultDone, 226, ""},
        // A code that does not fit 16 bits never wraps into an accepted one.
        {"65736 wrapped\r\n", LProcessResultDone, 0, "6 wrapped"},
        // A reply cut off by the close.
        {"220 cut", LProcessResultDone, 220, "cut"},
        {"", LProcessResultFailed, 0, ""},
        // A line of 300 characters keeps 259 bytes of it.
        {"220 " + std::string(296, 'x') + "\r\n", LProcessResultDone, 220, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        const std::unique_ptr<nettest::ScriptedServer> talker = Talker(c.bytes);
        LFileTransferProtocol session;
        const std::string address = "127.0.0.1:" + std::to_string(talker->Port());
        // Connects the control socket directly, without a log-on, so that the scripted bytes are
        // the first and only thing the reply reader sees.
        ASSERT_EQ(ProcessConnect<char>(m_process, session.controlSocket, address.c_str(), 21, 5000, false),
                  LProcessResultDone);
        // Code and text start with values that no row expects, so an output left unwritten shows,
        // also in the row where the server sends nothing.
        unsigned short code = 1;
        char text[260] = "?";
        EXPECT_EQ(ProcessFtpWaitForReplyTimeout(m_process, session, code, text, 2000), c.result);
        EXPECT_EQ(code, c.code);
        if (c.text) {
            EXPECT_STREQ(text, c.text);
        } else {
            // Of the 259 bytes kept, the code and its blank take 4, which leaves 255.
            EXPECT_EQ(std::string(text), std::string(255, 'x'));
        }
    }
}

TEST_F(FtpTest, EndlessRepliesFailInsteadOfHanging)
{
    // A line without end and a multi-line reply without end, each sent as
    // fast as the client reads.
    for (const std::string& unit : {std::string(4096, 'y'), std::string("220-more\r\n")}) {
        SCOPED_TRACE(unit.substr(0, 8));
        nettest::ScriptedServer endless([&unit](int fd, int) {
            nettest::SendAll(fd, "220 ");
            // Sends until SendAll fails, which happens once the client has closed its end.
            while (nettest::SendAll(fd, unit)) {
            }
        });
        LFileTransferProtocol session;
        const std::string address = "127.0.0.1:" + std::to_string(endless.Port());
        ASSERT_EQ(ProcessConnect<char>(m_process, session.controlSocket, address.c_str(), 21, 5000, false),
                  LProcessResultDone);
        // Past the first "220 " line that is cut off, the rest runs on.
        unsigned short code = 0;
        char text[260];
        const long long start = NowMs();
        LProcessResult result = LProcessResultDone;
        // The first read may still succeed with the cut line, so up to five are made until one
        // fails. A client that went on accepting pieces of the endless reply would leave the loop
        // with Done.
        for (int i = 0; i < 5 && result == LProcessResultDone; ++i)
            result = ProcessFtpWaitForReplyTimeout(m_process, session, code, text, 5000);
        EXPECT_EQ(result, LProcessResultFailed);
        // Five waits that each ran their full 5 s would take 25 s, so a result under 20 s shows
        // that the reader gives up on its own limits.
        EXPECT_LT(NowMs() - start, 20000);
        // Closing the socket here makes the server's sending loop end before the next turn starts
        // a new server.
        session.controlSocket.CloseSocketAndContext();
    }
}

TEST_F(FtpTest, AReplyStillDueAfterAStopIsReadSoTheSessionStaysInStep)
{
    FtpServer server;
    // Counts the NOOPs across both calls, so that the hook can delay the first answer alone and
    // give the two different texts.
    int noops = 0;
    server.hook = [&](Control& control, const std::string& verb, const std::string&) {
        if (verb != "NOOP")
            return false;
        if (noops++ == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            return control.Send("200 first\r\n");
        }
        return control.Send("200 second\r\n");
    };
    LFileTransferProtocol session;
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    // The stop comes at 200 ms, while the first answer is sent only after 700 ms, so the client is
    // stopped with a reply outstanding.
    m_process.StopIn(200);
    unsigned short code = 0;
    char text[260];
    const long long start = NowMs();
    EXPECT_EQ(ProcessFtpSendAndWaitForReply(m_process, session, "NOOP\r\n", &code, text), LProcessResultStopped);
    // A call that returned at the stop would take about 200 ms. At least 600 ms shows that it
    // waited for the late reply; the 100 ms below the server's delay are slack.
    EXPECT_GE(NowMs() - start, 600);
    // Switches the timed stop off, or the next command would be stopped as well.
    m_process.stopAtMs = -1;
    EXPECT_EQ(ProcessFtpSendAndWaitForReply(m_process, session, "NOOP\r\n", &code, text), LProcessResultDone);
    // Had the first reply been left unread, this command would get "first", and each later answer
    // would be off by one.
    EXPECT_STREQ(text, "second");
}

TEST_F(FtpTest, PassiveModeUsesTheControlServerAndRefusesBadReplies)
{
    // The last two numbers are the port's high and low byte: 19 * 256 + 137 = 5001, and 0 * 256 +
    // 21 = 21. The parentheses are required, and so are six numbers from 0 to 255. 300, -1 and a
    // number too long for an integer are refused, as is a good address under a code other than
    // 227.
    struct Case {
        const char* reply;
        LProcessResult result;
        const char* address;
    } cases[] = {
        {"227 Entering Passive Mode (10,0,0,5,19,137).\r\n", LProcessResultDone, "10.0.0.5:5001"},
        {"227 =(192,168,1,2,0,21)\r\n", LProcessResultDone, "192.168.1.2:21"},
        {"227 Entering Passive Mode 10,0,0,5,19,137\r\n", LProcessResultFailed, ""},
        {"227 (10,0,0,5,19)\r\n", LProcessResultFailed, ""},
        {"227 (10,0,0,5,300,1)\r\n", LProcessResultFailed, ""},
        {"227 (10,0,0,5,-1,1)\r\n", LProcessResultFailed, ""},
        {"227 (10,0,0,5,99999999999999999999,1)\r\n", LProcessResultFailed, ""},
        {"200 (10,0,0,5,19,137)\r\n", LProcessResultFailed, ""},
        {"500 No\r\n", LProcessResultFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        FtpServer server;
        server.hook = [&](Control& control, const std::string& verb, const std::string&) {
            // The && calls Send only for PASV, and the hook returns false for the log-on commands,
            // which the server then answers as usual.
            return verb == "PASV" && control.Send(c.reply);
        };
        LFileTransferProtocol session;
        ASSERT_EQ(LogOn(session, server), LProcessResultDone);
        char address[260] = "?";
        EXPECT_EQ(ProcessFtpPassive(m_process, session, address), c.result);
        // After a failure the address must be empty, so that no caller connects to a leftover.
        EXPECT_STREQ(address, c.address);
    }
}

TEST_F(FtpTest, EmptyFilesAndRefusedTransfers)
{
    FtpServer server;
    LFileTransferProtocol session;
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    const std::string empty = WriteLocal("empty", "");
    char error[260];
    // With no block to send, the data connection must still be opened and closed, or the server
    // would never create the file.
    ASSERT_EQ(ProcessFtpUpload(m_process, session, "empty", empty.c_str(), error, false), LProcessResultDone);
    EXPECT_TRUE(server.HasFile("empty"));
    EXPECT_EQ(server.File("empty"), "");
    // The local file does not exist, so there is nothing to upload and the call must fail.
    EXPECT_EQ(ProcessFtpUpload(m_process, session, "x", (m_folder + "/missing").c_str(), error, false),
              LProcessResultFailed);

    // The first STOR refused with 550 is retried once with a new data
    // connection; a second refusal fails with the server's words.
    for (int refusals : {1, 2}) {
        SCOPED_TRACE(refusals);
        FtpServer refusing;
        // The refusals still to give. At 0 the hook steps aside and the server stores the file
        // normally.
        int left = refusals;
        refusing.hook = [&](Control& control, const std::string& verb, const std::string&) {
            if (verb != "STOR" || left == 0)
                return false;
            --left;
            return control.Send("550 Permission denied here\r\n");
        };
        LFileTransferProtocol again;
        ASSERT_EQ(LogOn(again, refusing), LProcessResultDone);
        const std::string bytes = Pattern(5000);
        const std::string path = WriteLocal("r", bytes);
        // An old text that must be replaced by the server's words when the upload fails.
        strcpy(error, "old");
        const LProcessResult result = ProcessFtpUpload(m_process, again, "r.bin", path.c_str(), error, false);
        int passives = 0, stores = 0;
        for (const std::string& command : refusing.Commands()) {
            passives += command == "PASV";
            stores += command == "STOR r.bin";
        }
        // Both rounds end with two PASV and two STOR. The retry asks for a new data address
        // instead of reusing the first, and after a second refusal there is no third try.
        EXPECT_EQ(passives, 2);
        EXPECT_EQ(stores, 2);
        if (refusals == 1) {
            EXPECT_EQ(result, LProcessResultDone);
            EXPECT_TRUE(refusing.File("r.bin") == bytes) << refusing.File("r.bin").size() << " bytes of " << bytes.size();
        } else {
            EXPECT_EQ(result, LProcessResultFailed);
            EXPECT_STREQ(error, "Permission denied here");
            EXPECT_FALSE(refusing.HasFile("r.bin"));
        }
    }
}

TEST_F(FtpTest, ResumingAsksTheSizeFirstAndAppendsTheRest)
{
    const std::string bytes = Pattern(10000);
    const std::string path = WriteLocal("big", bytes);
    // Feature list, bytes already on the server, and the command expected to ask for their number.
    // MLST serves when its facts include the size, otherwise SIZE is used.
    struct Case {
        const char* feat;
        size_t stored;
        const char* query; // the command that learns the size
    } cases[] = {
        {"211-Features:\r\n MLST type*;size*;modify*;\r\n211 End\r\n", 4000, "MLST big.bin"},
        {"211-Features:\r\n SIZE\r\n211 End\r\n", 4000, "SIZE big.bin"},
        {"211-Features:\r\n SIZE\r\n211 End\r\n", 10000, "SIZE big.bin"}, // all there already
        {"211-Features:\r\n SIZE\r\n211 End\r\n", 12000, "SIZE big.bin"}, // more than the local file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " " + std::to_string(c.stored));
        FtpServer server;
        server.feat = c.feat;
        // Puts the first part of the local bytes on the server and fills up with 'z' when more is
        // wanted. 4000 gives a true beginning of the file; 12000 gives all 10000 bytes and 2000
        // 'z'.
        server.PutFile("big.bin", bytes.substr(0, c.stored < bytes.size() ? c.stored : bytes.size()) +
                                      std::string(c.stored > bytes.size() ? c.stored - bytes.size() : 0, 'z'));
        LFileTransferProtocol session;
        ASSERT_EQ(LogOn(session, server), LProcessResultDone);
        char error[260];
        ASSERT_EQ(ProcessFtpUpload(m_process, session, "big.bin", path.c_str(), error, true), LProcessResultDone);
        // With more stored than the local file holds, the contents cannot match, so that row
        // checks only the result and the commands.
        if (c.stored <= bytes.size()) {
            EXPECT_TRUE(server.File("big.bin") == bytes) << server.File("big.bin").size() << " bytes of " << bytes.size();
        }
        // The size is asked before the transfer starts.
        const std::vector<std::string> commands = server.CommandsFrom(c.query);
        // The range below reaches up to begin() + 4, so there must be four commands.
        ASSERT_GE(commands.size(), 4u);
        // Skips the size query itself and takes the three commands right after it. APPE is
        // expected even when all bytes are there already and nothing remains to be sent.
        EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.begin() + 4),
                  Lines({"TYPE I", "PASV", "APPE big.bin"}));
    }
    // An APPE refused falls back to a whole STOR.
    FtpServer server;
    server.PutFile("big.bin", bytes.substr(0, 3000));
    server.hook = [](Control& control, const std::string& verb, const std::string&) {
        return verb == "APPE" && control.Send("502 No appending\r\n");
    };
    LFileTransferProtocol session;
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    char error[260];
    ASSERT_EQ(ProcessFtpUpload(m_process, session, "big.bin", path.c_str(), error, true), LProcessResultDone);
    // The STOR must start again at byte 0. Continuing after the 3000 bytes would send only 7000,
    // and the contents would differ.
    EXPECT_TRUE(server.File("big.bin") == bytes) << server.File("big.bin").size() << " bytes of " << bytes.size();
}

TEST_F(FtpTest, FileSizesByEveryMethod)
{
    // Each row steers the client to one method through its feature list: MLST, SIZE, MLSD, and
    // LIST when none of these is named. For MLSD the folder part of "dir/five.txt" is not part of
    // the compared name. For LIST letter case is ignored, so "Five.TXT" is found. A null hook
    // leaves all answers to the server.
    struct Case {
        const char* feat;
        std::vector<std::string> listing;
        std::function<bool(Control&, const std::string&, const std::string&)> hook;
        const char* name;
        LProcessResult result;
        unsigned long long size;
    } cases[] = {
        {"211-F\r\n MLST size*;\r\n211 E\r\n", {}, nullptr, "five.txt", LProcessResultDone, 5},
        // MLST says the file is not there: size 0, no further method.
        {"211-F\r\n MLST size*;\r\n SIZE\r\n211 E\r\n", {}, nullptr, "none.txt", LProcessResultDone, 0},
        {"211-F\r\n MLST size*;\r\n211 E\r\n", {},
         [](Control& c, const std::string& v, const std::string&) {
             // A negative size is no size, so the query fails instead of turning -5 into a huge
             // unsigned number.
             return v == "MLST" && c.Send("250-x\r\n size=-5; five.txt\r\n250 e\r\n");
         },
         "five.txt", LProcessResultFailed, 0},
        {"211-F\r\n SIZE\r\n211 E\r\n", {},
         [](Control& c, const std::string& v, const std::string&) {
             // Too many digits stop at INT64_MAX, as they do in the listing parser.
             return v == "SIZE" && c.Send("213 99999999999999999999999\r\n");
         },
         "five.txt", LProcessResultDone, static_cast<unsigned long long>(INT64_MAX)},
        // FEAT refused: SIZE is tried.
        {"502 No features\r\n", {}, nullptr, "five.txt", LProcessResultDone, 5},
        // MLSD: the whole name must match, not a longer name holding it.
        {"211-F\r\n MLSD\r\n211 E\r\n",
         {"type=file;size=999; afive.txt", "type=file;size=42; five.txt"}, nullptr, "dir/five.txt",
         LProcessResultDone, 42},
        // LIST, the listing parser reading the line.
        {"211-F\r\n211 E\r\n", {"-rw-r--r-- 1 o g 77 Jan 05 2021 Five.TXT"}, nullptr, "five.txt",
         LProcessResultDone, 77},
        {"211-F\r\n211 E\r\n", {"-rw-r--r-- 1 o g 77 Jan 05 2021 other.txt"}, nullptr, "five.txt",
         LProcessResultFailed, 0},
        {"211-F\r\n211 E\r\n", {}, nullptr, "five.txt", LProcessResultFailed, 0},
        {"211-F\r\n211 E\r\n", {"total 0"}, nullptr, "five.txt", LProcessResultFailed, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.feat) + c.name);
        FtpServer server;
        server.feat = c.feat;
        server.listing = c.listing;
        server.hook = c.hook;
        server.PutFile("five.txt", "12345");
        LFileTransferProtocol session;
        ASSERT_EQ(LogOn(session, server), LProcessResultDone);
        // A preset value, so that the 0 expected in the failing rows proves that the call reset
        // it.
        unsigned long long size = 123;
        EXPECT_EQ(ProcessFtpGetFileSize(m_process, session, c.name, size), c.result);
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(FtpTest, EndlessListingsEndWithoutHanging)
{
    // A listing line without end, and more lines than any folder holds.
    for (const std::string& unit : {std::string(65536, 'z'), std::string("-rw-r--r-- 1 o g 7 Jan 05 2021 f\r\n")}) {
        SCOPED_TRACE(unit.substr(0, 10));
        FtpServer server;
        server.feat = "211-F\r\n211 E\r\n";
        // Plays the whole LIST exchange itself: the opening reply, the data connection, and the
        // closing reply.
        server.hook = [&](Control& control, const std::string& verb, const std::string&) {
            if (verb != "LIST")
                return false;
            control.Send("150 Here it comes\r\n");
            const int data = control.AcceptData();
            // Ends when the client closes the data connection or the server is being shut down.
            // Without the second condition, a client that kept reading would also keep the test
            // from finishing.
            while (data >= 0 && !server.Stopping() && nettest::SendAll(data, unit)) {
            }
            if (data >= 0)
                close(data);
            return control.Send("226 Done\r\n");
        };
        LFileTransferProtocol session;
        ASSERT_EQ(LogOn(session, server), LProcessResultDone);
        LStringListTemplate<char> lines;
        const long long start = NowMs();
        // Must fail for both shapes: 64 KB pieces that never form a line, which only a limit on
        // the line length ends, and valid short lines, which only a limit on their number ends.
        EXPECT_EQ(ProcessFtpSendAndWaitForDataReply(m_process, session, "LIST f\r\n", lines), LProcessResultFailed);
        EXPECT_LT(NowMs() - start, 30000);
        // The lines collected before the failure stay within the cap, which bounds the memory a
        // listing can take.
        EXPECT_LE(lines.GetCount(), 100000u);
    }
}

TEST_F(FtpTest, FeaturesAreLearntOncePerLogOn)
{
    FtpServer server;
    server.feat = "211-Extensions supported:\r\n MDTM\r\n MFMT\r\n MLST Type*;Size*;Modify*;\r\n MLSD\r\n"
                  " SIZE\r\n UTF8\r\n211 END\r\n";
    LFileTransferProtocol session;
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    EXPECT_EQ(ProcessFtpCheckFeatures(m_process, session), LProcessResultDone);
    // The reply names nine things, counting the three facts after MLST, and nine bits are set. The
    // exact value also shows that no further bit is set.
    EXPECT_EQ(session.featureBits, 0x1u | 0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x100 | 0x800 | 0x1000);
    // Repeats the check on the same connection; the count of FEAT commands below shows that it
    // sent nothing.
    ProcessFtpCheckFeatures(m_process, session);
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    // A new log-on may reach another server, so it must forget what was learnt from the last one.
    EXPECT_EQ(session.featureBits, 0u);
    ProcessFtpCheckFeatures(m_process, session);
    int feats = 0;
    for (const std::string& command : server.Commands())
        feats += command == "FEAT";
    // Three checks over two log-ons send two FEAT commands.
    EXPECT_EQ(feats, 2);

    LStringListTemplate<char> lines;
    EXPECT_EQ(ProcessFtpSendAndWaitForReply(m_process, session, "FEAT\r\n", lines), LProcessResultDone);
    // The list takes the opening line and the six feature lines but not the final "211 END". The
    // lines keep their leading blank, as the last check shows.
    ASSERT_EQ(lines.GetCount(), 7u);
    EXPECT_STREQ(lines[0], "211-Extensions supported:");
    EXPECT_STREQ(lines[6], " UTF8");
}

// Moves the monotonic clock 31 s on once the upload's data begins.
class JumpingClock : public PClock {
public:
    PClockTime GetWallTime() const override { return PSystemClock().GetWallTime(); }
    PClockTime GetMonotonicTime() const override
    {
        PClockTime t = PSystemClock().GetMonotonicTime();
        // Once the flag is set, each reading is 31 s ahead of the real clock, so time leaps once
        // and then runs on normally.
        t.seconds += jumped.load() ? 31 : 0;
        return t;
    }
    // Atomic, because the server sets it while the upload is reading the clock in another thread.
    std::atomic<bool> jumped{false};
};

TEST_F(FtpTest, KeepAliveDuringLongTransfers)
{
    for (const char* noopReply : {"200 NOOP ok\r\n", "451 Local error\r\n"}) {
        SCOPED_TRACE(noopReply);
        JumpingClock clock;
        // Declared after the clock and therefore destroyed before it, so the installation never
        // refers to a clock that is gone.
        PClockInstallation installed(clock);
        FtpServer server;
        // The leap waits for the first data to arrive, so it falls inside the transfer and not
        // into the log-on.
        server.onData = [&](size_t) { clock.jumped = true; };
        server.hook = [&](Control& control, const std::string& verb, const std::string&) {
            return verb == "NOOP" && control.Send(noopReply);
        };
        LFileTransferProtocol session;
        ASSERT_EQ(LogOn(session, server), LProcessResultDone);
        // Enough blocks that the jump is seen while some are still to go.
        const std::string bytes = Pattern(4 << 20);
        const std::string path = WriteLocal("long", bytes);
        char error[260];
        const LProcessResult result = ProcessFtpUpload(m_process, session, "long", path.c_str(), error, false);
        int noops = 0;
        for (const std::string& command : server.Commands())
            noops += command == "NOOP";
        // The clock leaps once, so one NOOP is due. More would mean that the client does not
        // restart its interval after sending one.
        EXPECT_EQ(noops, 1);
        // An accepted NOOP leaves the transfer untouched and the file whole, while a refused one
        // fails the upload.
        if (noopReply[0] == '2') {
            EXPECT_EQ(result, LProcessResultDone);
            EXPECT_TRUE(server.File("long") == bytes) << server.File("long").size() << " bytes of " << bytes.size();
        } else {
            EXPECT_EQ(result, LProcessResultFailed);
        }
    }
}

TEST_F(FtpTest, AStopDuringTheTransferAborts)
{
    FtpServer server;
    // Asks for the stop as soon as the server sees data, when most of the 8 MB are still to be
    // sent.
    server.onData = [&](size_t) { m_process.stop = true; };
    LFileTransferProtocol session;
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    const std::string path = WriteLocal("long", Pattern(8 << 20));
    char error[260];
    const long long start = NowMs();
    EXPECT_EQ(ProcessFtpUpload(m_process, session, "long", path.c_str(), error, false), LProcessResultStopped);
    // The abort must not wait for a reply until some long timeout runs out.
    EXPECT_LT(NowMs() - start, 10000);
    const std::vector<std::string> commands = server.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "ABOR");
    // Both replies of the abort were read: the session is still in step.
    m_process.stop = false;
    // If a reply of the abort were still waiting, this command would take it for its own answer.
    EXPECT_TRUE(session.SetCurrentDirectory("/incoming"));
}

TEST_F(FtpTest, TheServersCopyGetsTheModificationTimeInUTC)
{
    // A zone whose offset differs between summer and now (winter), so that
    // taking today's offset for a summer file would be an hour off.
    const char* previous = getenv("TZ");
    // Copied at once, because the pointer from getenv may become invalid when setenv changes the
    // variable.
    const std::string saved = previous ? previous : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const std::string path = WriteLocal("t", "abc");
    utimbuf times{};
    // 1625097600 is midnight UTC on that day, and 3723 s are 1 h 2 min 3 s. Berlin then shows
    // 03:02:03, two hours ahead; taking off the winter offset of one hour would send 020203
    // instead of 010203.
    times.actime = times.modtime = 1625097600 + 3723; // 2021-07-01 01:02:03 UTC
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    FtpServer server;
    LFileTransferProtocol session;
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    char error[260];
    EXPECT_EQ(ProcessFtpUpload(m_process, session, "t.txt", path.c_str(), error, false), LProcessResultDone);
    EXPECT_EQ(server.Commands().back(), "MFMT 20210701010203 t.txt");

    // Without MFMT among the features no time is sent.
    FtpServer plain;
    plain.feat = "211-Features:\r\n SIZE\r\n211 End\r\n";
    // The same session logs on to a second server, so it must ask for the features again and not
    // send MFMT on the strength of the first list.
    ASSERT_EQ(LogOn(session, plain), LProcessResultDone);
    EXPECT_EQ(ProcessFtpUpload(m_process, session, "t.txt", path.c_str(), error, false), LProcessResultDone);
    for (const std::string& command : plain.Commands())
        EXPECT_NE(command.rfind("MFMT", 0), 0u);

    // Puts the zone back for the tests that follow in this process. A variable that was not set is
    // removed, since an empty TZ is not the same as none.
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The sign follows the POSIX TZ notation, where the number is what must be added to local time to
// get UTC: EST5 gives +18000 and JST-9 gives -32400.
TEST(LDateTime, TimeZoneOffsetIsSecondsWestOfUTC)
{
    const char* previous = getenv("TZ");
    const std::string saved = previous ? previous : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(LDateTime::GetTimeZoneOffset(), 0);
    setenv("TZ", "EST5", 1); // no summer time
    tzset();
    EXPECT_EQ(LDateTime::GetTimeZoneOffset(), 5 * 3600);
    setenv("TZ", "JST-9", 1);
    tzset();
    EXPECT_EQ(LDateTime::GetTimeZoneOffset(), -9 * 3600);
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace

namespace {

// A small FTPS server of python3's own: explicit ("AUTH TLS") or implicit
// TLS on the control connection, protected data connections after PROT P
// (or PROT refused in the mode "noprot"). It keeps the commands it reads
// and the bytes of the last upload in its folder.
const char kPythonFtpsServer[] = R"(
import os, socket, ssl, sys
cert, key, folder, mode = sys.argv[1:5]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = socket.socket()
server.bind(('127.0.0.1', 0))
server.listen(5)
with open(folder + '/port.tmp', 'w') as f:
    f.write(str(server.getsockname()[1]))
os.rename(folder + '/port.tmp', folder + '/port')
log = open(folder + '/commands', 'a')
while True:
    connection, _ = server.accept()
    try:
        if mode == 'implicit':
            connection = context.wrap_socket(connection, server_side=True)
        reader = connection.makefile('rb')
        send = lambda text: connection.sendall(text.encode())
        send('220 FTPS ready\r\n')
        passive = None
        protected = False
        while True:
            line = reader.readline()
            if not line:
                break
            line = line.decode().rstrip('\r\n')
            log.write(line + '\n')
            log.flush()
            verb, _, argument = line.partition(' ')
            if verb == 'AUTH':
                send('234 Go ahead\r\n')
                connection = context.wrap_socket(connection, server_side=True)
                reader = connection.makefile('rb')
            elif verb == 'USER':
                send('331 Password\r\n')
            elif verb == 'PASS':
                send('230 Logged in\r\n')
            elif verb == 'PBSZ':
                send('200 PBSZ=0\r\n')
            elif verb == 'PROT':
                if mode == 'noprot':
                    send('534 Protection level refused\r\n')
                else:
                    protected = True
                    send('200 Protection set\r\n')
            elif verb == 'TYPE':
                send('200 Type set\r\n')
            elif verb == 'PASV':
                passive = socket.socket()
                passive.bind(('127.0.0.1', 0))
                passive.listen(1)
                port = passive.getsockname()[1]
                send('227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n' % (port // 256, port % 256))
            elif verb == 'STOR':
                send('150 Go ahead\r\n')
                data, _ = passive.accept()
                passive.close()
                if protected:
                    data = context.wrap_socket(data, server_side=True)
                received = b''
                while True:
                    try:
                        piece = data.recv(65536)
                    except (ssl.SSLError, OSError):
                        break
                    if not piece:
                        break
                    received += piece
                data.close()
                with open(folder + '/stored', 'wb') as f:
                    f.write(received)
                send('226 Transfer complete\r\n')
            elif verb == 'FEAT':
                send('211-Features:\r\n SIZE\r\n211 End\r\n')
            else:
                send('502 Not implemented\r\n')
    except Exception as error:
        log.write('error %r\n' % error)
        log.flush()
    finally:
        connection.close()
)";

// Keeps the last error text reported, so that a test can check the message as well as the result.
class ErrorProcess : public StopProcess {
public:
    void SetError(const char* text) override { error = text; }
    std::string error;
};

// Returns the whole file as bytes, or an empty string when it cannot be opened. The failure
// messages below can therefore print a log that may not exist.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the Python server as a separate process and talks to it through files in the scratch
// folder: the port it listens on, the commands it read, and the last upload. The certificate is
// made anew for each test.
class FtpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = nettest::MakeScratch("duveziz-ftps-");
        // Without the two programs the test is skipped, not failed. TearDown still runs then, so
        // it must cope with a server that was never started.
        if (std::system("command -v python3 >/dev/null 2>&1 && command -v openssl >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3 or openssl is not installed";
        // The certificate signs itself, so the same file serves as the server's certificate and as
        // the root the client is given. It names localhost, which is why Start returns
        // "localhost:port" and not the numeric address.
        ASSERT_EQ(std::system(("cd '" + m_folder +
                               "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                               "-days 1 -subj /CN=localhost -addext subjectAltName=DNS:localhost >/dev/null 2>&1")
                                  .c_str()),
                  0);
        std::ofstream(m_folder + "/server.py") << kPythonFtpsServer;
    }
    // The server is stopped before its folder is removed, as it still writes there. The extra
    // certificate is a process-wide setting and must not carry over into other tests.
    void TearDown() override
    {
        m_python.Kill();
        PTLSSetExtraTrustedCertificates(nullptr);
        nettest::RemoveScratch(m_folder);
    }
    // The server's address ("localhost:port"), empty when it did not start.
    std::string Start(const char* mode)
    {
        // The script writes the port to a temporary file and renames it, so once the file "port"
        // exists its number is complete. The wait ends after 10 s if the server never gets that
        // far.
        if (!m_python.Start({"python3", m_folder + "/server.py", m_folder + "/cert.pem", m_folder + "/key.pem",
                             m_folder, mode},
                            {}, m_folder + "/python.log", m_folder) ||
            !testsupport::PollUntil([&] { return access((m_folder + "/port").c_str(), F_OK) == 0; }, 10000))
            return "";
        return "localhost:" + ReadWhole(m_folder + "/port");
    }

    std::string m_folder;
    testsupport::ProcessGroup m_python;
    ErrorProcess m_process;
};

TEST_F(FtpsTest, UploadsOverExplicitAndImplicitTLS)
{
    for (const bool implicit : {false, true}) {
        SCOPED_TRACE(implicit);
        // Both rounds share one folder. The old port file would send the client to the server just
        // stopped, and the command log is opened for appending, so the first round's commands
        // would stay in it.
        m_python.Kill();
        std::remove((m_folder + "/port").c_str());
        std::remove((m_folder + "/commands").c_str());
        const std::string address = Start(implicit ? "implicit" : "explicit");
        ASSERT_FALSE(address.empty()) << ReadWhole(m_folder + "/python.log");
        // Must come before the log-on, because the certificate is checked during the TLS
        // handshake.
        PTLSSetExtraTrustedCertificates((m_folder + "/cert.pem").c_str());
        LFileTransferProtocol session;
        // In the explicit form the session starts in plain text and AUTH TLS switches it over
        // before the user name is sent. In the implicit form TLS begins with the connection and
        // AUTH is never sent.
        ASSERT_EQ(ProcessFtpLogOnServer(m_process, session, address.c_str(), "alice", "secret", true, implicit),
                  LProcessResultDone)
            << ReadWhole(m_folder + "/commands");
        EXPECT_TRUE(session.controlSocket.IsSSLEnabled());
        const std::string bytes = Pattern(70000);
        const std::string path = m_folder + "/local.bin";
        std::ofstream(path, std::ios::binary) << bytes;
        char error[260];
        EXPECT_EQ(ProcessFtpUpload(m_process, session, "up.bin", path.c_str(), error, false), LProcessResultDone)
            << ReadWhole(m_folder + "/commands");
        // The server writes this file before it sends its 226, so it is complete once the upload
        // has returned successfully.
        const std::string stored = ReadWhole(m_folder + "/stored");
        EXPECT_TRUE(stored == bytes) << stored.size() << " bytes stored of " << bytes.size();
        // PBSZ and PROT come after the log-on and before the first transfer, as the data
        // connection has to be encrypted too. The list ends with FEAT: this server names only
        // SIZE, so no MFMT follows.
        const std::string expected = std::string(implicit ? "" : "AUTH TLS\n") +
                                     "USER alice\nPASS secret\nPBSZ 0\nPROT P\nTYPE I\nPASV\nSTOR up.bin\nFEAT\n";
        EXPECT_EQ(ReadWhole(m_folder + "/commands"), expected);
    }
}

TEST_F(FtpsTest, RefusedProtectionAndUntrustedCertificatesFail)
{
    const std::string address = Start("noprot");
    ASSERT_FALSE(address.empty()) << ReadWhole(m_folder + "/python.log");
    // The same session is used for the failed and the successful log-on, so a handshake that broke
    // off must leave it reusable.
    LFileTransferProtocol session;
    // The test's certificate is not trusted yet.
    EXPECT_EQ(ProcessFtpLogOnServer(m_process, session, address.c_str(), "alice", "secret", true, false),
              LProcessResultFailed);
    PTLSSetExtraTrustedCertificates((m_folder + "/cert.pem").c_str());
    // The log-on succeeds although the server refuses PROT with 534; the refusal takes effect only
    // when data is to be sent.
    ASSERT_EQ(ProcessFtpLogOnServer(m_process, session, address.c_str(), "alice", "secret", true, false),
              LProcessResultDone);
    const std::string path = m_folder + "/local.bin";
    std::ofstream(path, std::ios::binary) << "abc";
    char error[260];
    // The upload must fail rather than send the file over an unencrypted data connection, which
    // this server would accept.
    EXPECT_EQ(ProcessFtpUpload(m_process, session, "up.bin", path.c_str(), error, false), LProcessResultFailed);
    // The exact text is compared, so a change of wording in the client must be made here too.
    EXPECT_EQ(m_process.error,
              "This FTP server does not support the required protected mode data transfers for SSL connections.");
}

} // namespace
