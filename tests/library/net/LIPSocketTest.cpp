// The socket layer: lines and exact reads over a connected pair, the time
// limits and the stop request of every wait, and the TLS conversion against
// a local openssl s_server (trusted certificate, untrusted one, a server
// that never answers the handshake, no TLS 1.2 minimum).

#include "library/net/LIPSocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "library/net/LHTTP.h"
#include "library/net/LIPConnect.h"
#include "platform/net/PTLSContext.h"
#include "tests/library/net/NetTestSupport.h"

namespace {

using nettest::NowMs;
using nettest::StopProcess;

// A connected pair: the test writes on one end, the code reads the other.
struct Pair {
    // Both ends are non-blocking, so a read without data returns at once and any waiting is left
    // to the code under test. The stream keeps no message borders, so lines must be found in the
    // bytes alone.
    Pair()
    {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds);
        ours.m_socket = fds[0];
        peer = fds[1];
    }
    ~Pair() { ClosePeer(); }
    // The whole text must go out in one send on a non-blocking socket, so it has to fit the free
    // buffer space. A failed ASSERT leaves only this helper, not the test that called it.
    void Put(const std::string& text) { ASSERT_EQ(send(peer, text.data(), text.size(), 0), (ssize_t)text.size()); }
    void ClosePeer()
    {
        if (peer >= 0)
            close(peer);
        // The -1 keeps the destructor from closing the number a second time after an explicit
        // close, when another descriptor may already have it.
        peer = -1;
    }
    LIPSocketTCP ours;
    int peer = -1;
};

TEST(LIPSocketTest, LinesEndAtLFWithOrWithoutCR)
{
    // Result 2 stands for a close before any byte. Bytes followed by a close still count as a
    // line, and a CR is dropped only directly before the LF, so "ab\rc" keeps its own.
    struct Case {
        const char* sent;
        bool closeAfter;
        int result;
        const char* line;
    } cases[] = {
        {"abc\r\n", false, 0, "abc"}, {"abc\n", false, 0, "abc"},  {"\n", false, 0, ""},
        {"abc", true, 0, "abc"},      {"", true, 2, ""},            {"ab\rc\n", false, 0, "ab\rc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        Pair pair;
        pair.Put(c.sent);
        if (c.closeAfter)
            pair.ClosePeer();
        StopProcess process;
        // The old text shows that the line is replaced in every case, also when the read ends with
        // 2.
        LStringLongTemplate<char> line("old");
        EXPECT_EQ(ProcessRecvLine(process, pair.ours, line, 2000), c.result);
        EXPECT_STREQ(line.GetString(), c.line);
    }
}

TEST(LIPSocketTest, AReadTakesNothingPastItsStopCharacter)
{
    Pair pair;
    pair.Put("ab\ncd");
    StopProcess process;
    char buffer[16];
    size_t n = 0;
    // The stop character belongs to the result: n is 3 for "ab\n", and "cd" must still be waiting
    // for the next read.
    ASSERT_EQ(ProcessRecvToCharacter(process, pair.ours, buffer, sizeof buffer, n, "\n", 1000), 0);
    EXPECT_EQ(std::string(buffer, n), "ab\n");
    ASSERT_EQ(ProcessRecvReady(process, pair.ours, buffer, sizeof buffer, n, 1000), 0);
    EXPECT_EQ(std::string(buffer, n), "cd");

    // Size 0 never touches the socket, not even a closed one.
    LIPSocketTCP closed;
    // Starting from 7 shows that the count is written even when nothing is read.
    n = 7;
    EXPECT_EQ(ProcessRecvReady(process, closed, buffer, 0, n, 1000), 0);
    EXPECT_EQ(n, 0u);
}

TEST(LIPSocketTest, AFixedWriterKeepsWhatFitsAndTheLineIsStillConsumed)
{
    Pair pair;
    pair.Put(std::string(300, 'x') + "\r\nnext\r\n");
    StopProcess process;
    // Ten characters and the terminator. The other 290 of the 300 must be dropped from the stream
    // too, or the next read would return more x's instead of "next".
    char fixed[11];
    LFixedLengthStringWriterTemplate<char> writer(fixed, 10);
    ASSERT_EQ(ProcessRecvLineToWriter(process, pair.ours, writer, 1000), 0);
    writer.Finish();
    EXPECT_STREQ(fixed, "xxxxxxxxxx");
    LStringLongTemplate<char> line;
    ASSERT_EQ(ProcessRecvLine(process, pair.ours, line, 1000), 0);
    EXPECT_STREQ(line.GetString(), "next");
}

TEST(LIPSocketTest, ExactReadsAndReadsToTheClose)
{
    Pair pair;
    pair.Put("0123456789");
    StopProcess process;
    LVector<unsigned char> data;
    ASSERT_EQ(ProcessRecvBytes(process, pair.ours, 4, data, 1000), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.GetItems()), data.GetCount()), "0123");
    // Everything until the close, however it arrives.
    std::thread writer([&] {
        pair.Put(std::string(100000, 'z'));
        pair.ClosePeer();
    });
    // The same vector is used again: its first four bytes are replaced, not added to, so it begins
    // with '4' and holds the 6 bytes left over plus the 100000 from the thread. The peer's close
    // is what ends this read.
    ASSERT_EQ(ProcessRecvAll(process, pair.ours, data, 2000), 0);
    writer.join();
    ASSERT_EQ(data.GetCount(), 6u + 100000u);
    EXPECT_EQ(data[0], '4');
    EXPECT_EQ(data[data.GetCount() - 1], 'z');

    // Fewer bytes than asked before the close: a failure that says how
    // many came.
    Pair shortPair;
    shortPair.Put("abc");
    shortPair.ClosePeer();
    char buffer[8];
    size_t got = 0;
    EXPECT_EQ(ProcessRecvBytes(process, shortPair.ours, buffer, 8, got, 1000), 2);
    EXPECT_EQ(got, 3u);
}

TEST(LIPSocketTest, WaitsEndAtTheLimitOrWithinAStepOfAStop)
{
    Pair pair; // a peer that never says anything
    StopProcess process;
    LStringLongTemplate<char> line;
    long long start = NowMs();
    EXPECT_EQ(ProcessRecvLine(process, pair.ours, line, 150), 2);
    long long took = NowMs() - start;
    EXPECT_GE(took, 190);
    EXPECT_LT(took, 1000);

    process.StopIn(300);
    start = NowMs();
    // The limit of a minute is far off, so only the stop can end this wait. It gives 1, where a
    // passed limit gives 2.
    EXPECT_EQ(ProcessRecvLine(process, pair.ours, line, 60000), 1);
    took = NowMs() - start;
    EXPECT_LT(took, 300 + 200 + nettest::kStopSlackMs);

    // A send that the peer never reads: its buffer fills, then the limit.
    StopProcess sender;
    // 8 MiB is more than the pair buffers while nobody reads. A fresh StopProcess is needed
    // because the first one has already been asked to stop.
    const std::string big(8 << 20, 'q');
    start = NowMs();
    EXPECT_EQ(ProcessSend(sender, pair.ours, big.data(), big.size(), 150), 2);
    EXPECT_LT(NowMs() - start, 1500);
    sender.StopIn(200);
    start = NowMs();
    // The buffer is still full from the send before, so this one has to wait from its start until
    // the stop.
    EXPECT_EQ(ProcessSend(sender, pair.ours, big.data(), big.size(), 60000), 1);
    EXPECT_LT(NowMs() - start, 200 + 200 + nettest::kStopSlackMs);
}

TEST(LIPSocketTest, TheHostNameIsSetOnlyWhileUnconnected)
{
    LSSLSocketTCP socket;
    // The port is cut off and only the host part is kept.
    EXPECT_TRUE(socket.SetHostName("mail.example.org:587"));
    EXPECT_STREQ(socket.m_hostName, "mail.example.org");
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // Setting the descriptor by hand is enough to make the socket count as connected; the refused
    // name then leaves the earlier one in place. CloseSocket clears both the descriptor and the
    // name.
    socket.m_socket = fds[0];
    EXPECT_FALSE(socket.SetHostName("other.example.org"));
    EXPECT_STREQ(socket.m_hostName, "mail.example.org");
    close(fds[1]);
    socket.CloseSocket();
    EXPECT_EQ(socket.m_socket, -1);
    EXPECT_STREQ(socket.m_hostName, "");
    EXPECT_FALSE(socket.IsSSLEnabled());
}

class LIPSocketTLSTest : public ::testing::Test {
protected:
    // A skip here also keeps the test body from running. The server's own certificate is made
    // trusted, as no other root would vouch for it.
    void SetUp() override
    {
        if (!m_server.Start())
            GTEST_SKIP() << "openssl s_server cannot run here";
        PTLSSetExtraTrustedCertificates(m_server.Certificate().c_str());
    }
    // Both settings are made through free functions rather than on a socket, so they are put back
    // here even when an ASSERT ended the test early.
    void TearDown() override
    {
        PTLSSetExtraTrustedCertificates(nullptr);
        PTLSSetRefuseMinimumVersionForTesting(false);
    }
    std::string Host() const { return "localhost:" + std::to_string(m_server.Port()); }

    nettest::TLSServer m_server;
};

TEST_F(LIPSocketTLSTest, LinesAndBytesGoThroughTheTLSContext)
{
    std::string lines;
    for (int i = 0; i < 50; ++i)
        lines += "line " + std::to_string(i) + "\n";
    // The server hands out files from its folder, so this one is reached as /lines.txt.
    std::FILE* f = std::fopen((m_server.Folder() + "/lines.txt").c_str(), "w");
    std::fputs(lines.c_str(), f);
    std::fclose(f);

    StopProcess process;
    LSSLSocketTCP socket;
    ASSERT_EQ(ProcessHTTPSConnect(process, socket, Host().c_str(), 5000), 0);
    EXPECT_TRUE(socket.IsSSLEnabled());
    const std::string request = "GET /lines.txt HTTP/1.0\r\n\r\n";
    ASSERT_EQ(ProcessSend(process, socket, request.data(), request.size(), 5000), 0);
    LStringLongTemplate<char> line;
    ASSERT_EQ(ProcessRecvLine(process, socket, line, 5000), 0);
    EXPECT_STREQ(line.GetString(), "HTTP/1.0 200 ok");
    // Skips the rest of the answer's header; the empty line ends it and the body follows.
    do
        ASSERT_EQ(ProcessRecvLine(process, socket, line, 5000), 0);
    while (!line.IsEmpty());
    ASSERT_EQ(ProcessRecvLine(process, socket, line, 5000), 0);
    EXPECT_STREQ(line.GetString(), "line 0");
    // The rest of the record is decrypted and waiting in the context: the
    // wait answers at once.
    const long long start = NowMs();
    EXPECT_EQ(ProcessWaitForDataOrClose(process, socket, 5000), 0);
    EXPECT_LT(NowMs() - start, 1000);
    LVector<unsigned char> rest;
    ASSERT_EQ(ProcessRecvAll(process, socket, rest, 5000), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rest.GetItems()), rest.GetCount()), lines.substr(7));
}

TEST_F(LIPSocketTLSTest, AnUntrustedServerOrOneWithoutTLS12IsRefused)
{
    StopProcess process;
    LSSLSocketTCP socket;
    // Takes back the trust given in SetUp, so the handshake must fail and leave the socket closed.
    PTLSSetExtraTrustedCertificates(nullptr);
    EXPECT_EQ(ProcessHTTPSConnect(process, socket, Host().c_str(), 5000), 2);
    EXPECT_EQ(socket.m_socket, -1);

    PTLSSetExtraTrustedCertificates(m_server.Certificate().c_str());
    PTLSSetRefuseMinimumVersionForTesting(true);
    EXPECT_EQ(ProcessHTTPSConnect(process, socket, Host().c_str(), 5000), 2);
    PTLSSetRefuseMinimumVersionForTesting(false);
    // The same socket connects once the refusal is off. This shows that the failures leave it
    // usable and that the second one came from the version setting, not from the certificate.
    EXPECT_EQ(ProcessHTTPSConnect(process, socket, Host().c_str(), 5000), 0);
}

TEST(LIPSocketTLSSilentTest, AHandshakeWithAServerThatNeverAnswersEndsAtItsLimit)
{
    nettest::ScriptedServer server([&](int fd, int) {
        // Keeps the accepted connection open without reading or writing a byte.
        while (!server.Stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    StopProcess process;
    LSSLSocketTCP socket;
    // Connecting needs no answer from the peer's code, so this succeeds and leaves the silence to
    // the handshake. The port in the text has to win over the 443.
    ASSERT_EQ(ProcessConnect<char>(process, socket, ("localhost:" + std::to_string(server.Port())).c_str(), 443,
                                   2000, false),
              0);
    const long long start = NowMs();
    EXPECT_FALSE(socket.ConvertSocketToSSLTimeOut(300));
    // Without the limit the handshake would wait as long as the server runs;
    // the bound leaves room for the TLS library under the thread checker.
    EXPECT_LT(NowMs() - start, 3000);
    socket.CloseSocket();
}

} // namespace
