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
#include "platform/PClock.h"
#include "tests/library/net/FtpTestServer.h"
#include "tests/library/net/NetTestSupport.h"

namespace {

using ftptest::Control;
using ftptest::FtpServer;
using nettest::NowMs;
using nettest::StopProcess;

std::string Pattern(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

class FtpTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = nettest::MakeScratch("duveziz-ftp-"); }
    void TearDown() override { nettest::RemoveScratch(m_folder); }

    std::string WriteLocal(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    LProcessResult LogOn(LFileTransferProtocol& session, FtpServer& server, const char* user = "alice",
                         const char* password = "secret")
    {
        return ProcessFtpLogOnServer(m_process, session, server.Address().c_str(), user, password, false, false);
    }
    // A connected session whose server sends the given bytes at once.
    static std::unique_ptr<nettest::ScriptedServer> Talker(const std::string& bytes)
    {
        return std::make_unique<nettest::ScriptedServer>([bytes](int fd, int) {
            nettest::SendAll(fd, bytes);
            // Keep the connection while the client reads.
            pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 3000);
        });
    }

    StopProcess m_process;
    std::string m_folder;
};

std::vector<std::string> Lines(std::initializer_list<const char*> lines)
{
    return std::vector<std::string>(lines.begin(), lines.end());
}

TEST_F(FtpTest, LogsOnChangesFolderAndUploadsTheBytes)
{
    FtpServer server;
    server.greeting = "220-Welcome\r\n this line begins with a blank\r\n220-still more\r\n220 Ready\r\n";
    LFileTransferProtocol session;
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    EXPECT_TRUE(session.SetCurrentDirectory("/incoming"));
    EXPECT_FALSE(session.SetCurrentDirectory("/missing"));

    const std::string bytes = Pattern(150 * 1024 + 17); // more than 99 blocks, a short last one
    const std::string path = WriteLocal("score file.mus", bytes);
    char error[260] = "untouched";
    ASSERT_EQ(ProcessFtpUpload(m_process, session, "score file.mus", path.c_str(), error, false),
              LProcessResultDone);
    EXPECT_STREQ(error, "");
    EXPECT_EQ(server.File("score file.mus"), bytes);
    // The bar ends full, whatever the number of blocks.
    EXPECT_NEAR(m_process.progress, 1.0, 0.011);

    std::vector<std::string> commands = server.Commands();
    ASSERT_EQ(commands.size(), 9u);
    commands.pop_back(); // MFMT, checked below
    EXPECT_EQ(commands, Lines({"USER alice", "PASS secret", "CWD /incoming", "CWD /missing", "TYPE I", "PASV",
                               "STOR score file.mus", "FEAT"}));
}

TEST_F(FtpTest, LogOnAnswersAndRefusals)
{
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
        if (!c.user) {
            EXPECT_TRUE(commands.empty());
        }
        bool sentPassword = false;
        for (const std::string& command : commands)
            sentPassword = sentPassword || command.rfind("PASS", 0) == 0;
        EXPECT_EQ(sentPassword, c.pass != nullptr);
    }
    // Nobody listening; a stop asked before anything starts.
    int port = 0;
    const int probe = nettest::Listen("127.0.0.1", port);
    close(probe);
    LFileTransferProtocol session;
    const std::string address = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(ProcessFtpLogOnServer(m_process, session, address.c_str(), "a", "b", false, false),
              LProcessResultFailed);
    FtpServer server;
    m_process.stop = true;
    EXPECT_EQ(LogOn(session, server), LProcessResultStopped);
}

TEST_F(FtpTest, NamesThatWouldSmuggleACommandAreRefused)
{
    FtpServer server;
    LFileTransferProtocol session;
    EXPECT_EQ(LogOn(session, server, "alice\r\nDELE x"), LProcessResultFailed);
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    EXPECT_FALSE(session.SetCurrentDirectory("/incoming\r\nDELE x"));
    const std::string path = WriteLocal("a", "abc");
    char error[260];
    EXPECT_EQ(ProcessFtpUpload(m_process, session, "a\nDELE x", path.c_str(), error, false), LProcessResultFailed);
    for (const std::string& command : server.Commands())
        EXPECT_EQ(command.find("DELE"), std::string::npos) << command;
}

TEST_F(FtpTest, RepliesAreReadWholeAndHostileOnesEnd)
{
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
        ASSERT_EQ(ProcessConnect<char>(m_process, session.controlSocket, address.c_str(), 21, 5000, false),
                  LProcessResultDone);
        unsigned short code = 1;
        char text[260] = "?";
        EXPECT_EQ(ProcessFtpWaitForReplyTimeout(m_process, session, code, text, 2000), c.result);
        EXPECT_EQ(code, c.code);
        if (c.text) {
            EXPECT_STREQ(text, c.text);
        } else {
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
        for (int i = 0; i < 5 && result == LProcessResultDone; ++i)
            result = ProcessFtpWaitForReplyTimeout(m_process, session, code, text, 5000);
        EXPECT_EQ(result, LProcessResultFailed);
        EXPECT_LT(NowMs() - start, 20000);
        session.controlSocket.CloseSocketAndContext();
    }
}

TEST_F(FtpTest, PassiveModeUsesTheControlServerAndRefusesBadReplies)
{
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
        {"200 (10,0,0,5,19,137)\r\n", LProcessResultFailed, ""},
        {"500 No\r\n", LProcessResultFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        FtpServer server;
        server.hook = [&](Control& control, const std::string& verb, const std::string&) {
            return verb == "PASV" && control.Send(c.reply);
        };
        LFileTransferProtocol session;
        ASSERT_EQ(LogOn(session, server), LProcessResultDone);
        char address[260] = "?";
        EXPECT_EQ(ProcessFtpPassive(m_process, session, address), c.result);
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
    ASSERT_EQ(ProcessFtpUpload(m_process, session, "empty", empty.c_str(), error, false), LProcessResultDone);
    EXPECT_TRUE(server.HasFile("empty"));
    EXPECT_EQ(server.File("empty"), "");
    EXPECT_EQ(ProcessFtpUpload(m_process, session, "x", (m_folder + "/missing").c_str(), error, false),
              LProcessResultFailed);

    // The first STOR refused with 550 is retried once with a new data
    // connection; a second refusal fails with the server's words.
    for (int refusals : {1, 2}) {
        SCOPED_TRACE(refusals);
        FtpServer refusing;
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
        strcpy(error, "old");
        const LProcessResult result = ProcessFtpUpload(m_process, again, "r.bin", path.c_str(), error, false);
        int passives = 0, stores = 0;
        for (const std::string& command : refusing.Commands()) {
            passives += command == "PASV";
            stores += command == "STOR r.bin";
        }
        EXPECT_EQ(passives, 2);
        EXPECT_EQ(stores, 2);
        if (refusals == 1) {
            EXPECT_EQ(result, LProcessResultDone);
            EXPECT_EQ(refusing.File("r.bin"), bytes);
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
        server.PutFile("big.bin", bytes.substr(0, c.stored < bytes.size() ? c.stored : bytes.size()) +
                                      std::string(c.stored > bytes.size() ? c.stored - bytes.size() : 0, 'z'));
        LFileTransferProtocol session;
        ASSERT_EQ(LogOn(session, server), LProcessResultDone);
        char error[260];
        ASSERT_EQ(ProcessFtpUpload(m_process, session, "big.bin", path.c_str(), error, true), LProcessResultDone);
        if (c.stored <= bytes.size()) {
            EXPECT_EQ(server.File("big.bin"), bytes);
        }
        // The size is asked before the transfer starts.
        const std::vector<std::string> commands = server.CommandsFrom(c.query);
        ASSERT_GE(commands.size(), 4u);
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
    EXPECT_EQ(server.File("big.bin"), bytes);
}

TEST_F(FtpTest, FileSizesByEveryMethod)
{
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
             return v == "MLST" && c.Send("250-x\r\n size=-5; five.txt\r\n250 e\r\n");
         },
         "five.txt", LProcessResultFailed, 0},
        {"211-F\r\n SIZE\r\n211 E\r\n", {},
         [](Control& c, const std::string& v, const std::string&) {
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
        unsigned long long size = 123;
        EXPECT_EQ(ProcessFtpGetFileSize(m_process, session, c.name, size), c.result);
        EXPECT_EQ(size, c.size);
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
    EXPECT_EQ(session.featureBits, 0x1u | 0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x100 | 0x800 | 0x1000);
    ProcessFtpCheckFeatures(m_process, session);
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    EXPECT_EQ(session.featureBits, 0u);
    ProcessFtpCheckFeatures(m_process, session);
    int feats = 0;
    for (const std::string& command : server.Commands())
        feats += command == "FEAT";
    EXPECT_EQ(feats, 2);

    LStringListTemplate<char> lines;
    EXPECT_EQ(ProcessFtpSendAndWaitForReply(m_process, session, "FEAT\r\n", lines), LProcessResultDone);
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
        t.seconds += jumped.load() ? 31 : 0;
        return t;
    }
    std::atomic<bool> jumped{false};
};

TEST_F(FtpTest, KeepAliveDuringLongTransfers)
{
    for (const char* noopReply : {"200 NOOP ok\r\n", "451 Local error\r\n"}) {
        SCOPED_TRACE(noopReply);
        JumpingClock clock;
        PClockInstallation installed(clock);
        FtpServer server;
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
        EXPECT_EQ(noops, 1);
        if (noopReply[0] == '2') {
            EXPECT_EQ(result, LProcessResultDone);
            EXPECT_EQ(server.File("long"), bytes);
        } else {
            EXPECT_EQ(result, LProcessResultFailed);
        }
    }
}

TEST_F(FtpTest, AStopDuringTheTransferAborts)
{
    FtpServer server;
    server.onData = [&](size_t) { m_process.stop = true; };
    LFileTransferProtocol session;
    ASSERT_EQ(LogOn(session, server), LProcessResultDone);
    const std::string path = WriteLocal("long", Pattern(8 << 20));
    char error[260];
    const long long start = NowMs();
    EXPECT_EQ(ProcessFtpUpload(m_process, session, "long", path.c_str(), error, false), LProcessResultStopped);
    EXPECT_LT(NowMs() - start, 10000);
    const std::vector<std::string> commands = server.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "ABOR");
    // Both replies of the abort were read: the session is still in step.
    m_process.stop = false;
    EXPECT_TRUE(session.SetCurrentDirectory("/incoming"));
}

TEST_F(FtpTest, TheServersCopyGetsTheModificationTimeInUTC)
{
    // A zone whose offset differs between summer and now (winter), so that
    // taking today's offset for a summer file would be an hour off.
    const char* previous = getenv("TZ");
    const std::string saved = previous ? previous : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const std::string path = WriteLocal("t", "abc");
    utimbuf times{};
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
    ASSERT_EQ(LogOn(session, plain), LProcessResultDone);
    EXPECT_EQ(ProcessFtpUpload(m_process, session, "t.txt", path.c_str(), error, false), LProcessResultDone);
    for (const std::string& command : plain.Commands())
        EXPECT_NE(command.rfind("MFMT", 0), 0u);

    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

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
