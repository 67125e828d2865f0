// Connections: address texts, resolution of "localhost", plain connects to
// one address and by list, the race of several loopback addresses (one that
// refuses, one that never answers, one that listens), the remembered winner
// in the settings, and the mail-exchanger answer read from a DNS message
// built here byte by byte.

#include "library/net/LIPConnect.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "tests/library/net/NetTestSupport.h"

namespace {

using nettest::NowMs;
using nettest::StopProcess;

std::string Dotted(const uint8_t a[4])
{
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

// A text that does not parse is reported with EXPECT_TRUE, since the ASSERT macros return without
// a value and cannot be used in a function that returns one.
LIPAddressWithPort Address(const char* dotted, int port)
{
    uint8_t a[4];
    EXPECT_TRUE(LIPParseDotted(dotted, a));
    LIPAddressWithPort address;
    address.Set(a, static_cast<uint16_t>(port));
    return address;
}

// A listener that takes no more connections: its queue is full, so later
// connects are never answered.
struct SilentListener {
    // The port goes in and out: 0 lets the system choose, and the caller can then use the number
    // for other addresses. With a backlog of 0 the queue has almost no room, so three connects
    // that nobody accepts fill it.
    explicit SilentListener(const char* address, int& port)
    {
        fd = nettest::Listen(address, port, 0);
        for (int i = 0; i < 3; ++i) {
            fillers[i] = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET, address, &a.sin_addr);
            // The socket does not block, so this only starts the connect, and its result is not
            // needed. The pause below gives the three attempts time to reach the queue before a
            // test connects.
            connect(fillers[i], reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        usleep(100000);
    }
    ~SilentListener()
    {
        for (int f : fillers)
            close(f);
        close(fd);
    }
    int fd;
    int fillers[3];
};

TEST(LIPConnectTest, AddressTextsSplitIntoHostAndPort)
{
    // The default of 25 is used only where no port is given; an explicit 0 stays 0. The port is
    // cut to 16 bits, so 70000 becomes 4464, and in "h:1:2" the text after the second colon is
    // ignored.
    struct Case {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        {"mail.example.org", "mail.example.org", 25}, {"mail.example.org:0", "mail.example.org", 0},
        {"h:2525", "h", 2525},                        {"h:70000", "h", 70000 & 0xFFFF},
        {"h:1:2", "h", 1},
    };
    for (const Case& c : cases) {
        char host[260];
        EXPECT_EQ(SplitPortFromAddr(c.text, host, 25), c.port) << c.text;
        EXPECT_STREQ(host, c.host);
    }
    const std::string longText(400, 'a');
    char host[260];
    SplitPortFromAddr(longText.c_str(), host, 1);
    EXPECT_EQ(std::string(host), longText.substr(0, 259));
}

TEST(LIPConnectTest, PrivateAddresses)
{
    struct Case {
        uint8_t a[4];
        bool is;
    } cases[] = {
        {{10, 1, 2, 3}, true},     {{172, 16, 0, 1}, true},     {{172, 31, 255, 255}, true},
        {{172, 32, 0, 1}, false},  {{172, 15, 0, 1}, false},    {{192, 168, 4, 4}, true},
        {{169, 254, 1, 1}, true},  {{127, 0, 0, 1}, true},      {{127, 1, 0, 1}, false},
        {{8, 8, 8, 8}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsIPPrivate(c.a), c.is) << Dotted(c.a);
}

TEST(LIPConnectTest, LocalhostResolvesAndDottedTextsStandForThemselves)
{
    LIPAddressMultiHomed list;
    list.Resolve("localhost");
    ASSERT_GE(list.m_count, 1u);
    ASSERT_LE(list.m_count, 6u);
    bool loopback = false;
    for (uint64_t i = 0; i < list.m_count; ++i)
        loopback |= Dotted(list.m_addresses[i]) == "127.0.0.1";
    EXPECT_TRUE(loopback);

    // The same list is used again, so a count of 1 shows that Resolve starts afresh and does not
    // append.
    list.Resolve("10.20.30.40");
    ASSERT_EQ(list.m_count, 1u);
    EXPECT_EQ(Dotted(list.m_addresses[0]), "10.20.30.40");

    // The ending .invalid is reserved and never resolves. The failure leaves a count of 0, and
    // connecting to an empty list gives 2.
    list.Resolve("no-such-host.invalid");
    EXPECT_EQ(list.m_count, 0u);
    StopProcess process;
    LIPSocketTCP socket;
    LIPAddressMultiHomedWithPort empty;
    EXPECT_EQ(ProcessConnect(process, socket, empty, 1000), 2);

    char name[260];
    LIPGetLocalFQDN(name);
    EXPECT_GT(std::strlen(name), 0u);
}

TEST(LIPConnectTest, PlainConnectsToOneAddressAndByList)
{
    int port = 0;
    const int listener = nettest::Listen("127.0.0.2", port);
    ASSERT_GE(listener, 0);
    StopProcess process;
    LIPSocketTCP socket;
    EXPECT_EQ(ProcessConnect(process, socket, Address("127.0.0.2", port), 2000), 0);
    EXPECT_GE(socket.m_socket, 0);
    // Nothing listens on the first address: the next one is tried.
    LIPAddressMultiHomedWithPort list;
    list.m_port = static_cast<uint16_t>(port);
    LIPParseDotted("127.0.0.3", list.m_list.m_addresses[0]);
    LIPParseDotted("127.0.0.2", list.m_list.m_addresses[1]);
    list.m_list.m_count = 2;
    EXPECT_EQ(ProcessConnect(process, socket, list, 2000), 0);
    EXPECT_EQ(ProcessConnect(process, socket, Address("127.0.0.3", port), 2000), 2);
    // A failed connect leaves -1 in the socket object, although it held an open connection from
    // the call before.
    EXPECT_EQ(socket.m_socket, -1);
    EXPECT_EQ(ProcessConnect(process, socket, Address("255.255.255.255", port), 2000), 2);
    close(listener);
}

TEST(LIPConnectTest, AConnectThatIsNeverAnsweredEndsAtItsLimitOrAtAStop)
{
    int port = 0;
    SilentListener silent("127.0.0.4", port);
    StopProcess process;
    LIPSocketTCP socket;
    long long start = NowMs();
    // Reaching the time limit is a failure (2), while a stop gives 1. In the second call the limit
    // is 60 seconds, so only the stop can end it within 250 + 200 + 100 = 550 ms.
    EXPECT_EQ(ProcessConnect(process, socket, Address("127.0.0.4", port), 300), 2);
    EXPECT_LT(NowMs() - start, 1000);
    process.StopIn(250);
    start = NowMs();
    EXPECT_EQ(ProcessConnect(process, socket, Address("127.0.0.4", port), 60000), 1);
    EXPECT_LT(NowMs() - start, 250 + 200 + 100);
    EXPECT_EQ(socket.m_socket, -1);
}

TEST(LIPConnectTest, TheRaceIsWonByTheAddressThatAnswers)
{
    int port = 0;
    SilentListener silent("127.0.0.5", port);
    // The port is no longer 0 here, so this listener takes the number chosen for the silent one.
    // The list has a single port for all its addresses, so they must share it.
    const int listener = nettest::Listen("127.0.0.6", port);
    ASSERT_GE(listener, 0);
    LIPAddressMultiHomedWithPort list;
    list.m_port = static_cast<uint16_t>(port);
    const char* addresses[] = {"127.0.0.7", "127.0.0.5", "127.0.0.6"}; // refuses, silent, listens
    for (int i = 0; i < 3; ++i)
        LIPParseDotted(addresses[i], list.m_list.m_addresses[i]);
    list.m_list.m_count = 3;
    StopProcess process;
    LIPSocketTCP socket;
    int winner = -1;
    EXPECT_EQ(ProcessConnectMultihomedFastest(process, socket, list, 2000, winner), 0);
    // The winner is an index into the list, here that of 127.0.0.6. The refusal of the first
    // address must not end the race for the others.
    EXPECT_EQ(winner, 2);
    EXPECT_GE(socket.m_socket, 0);

    // Only the silent one: the limit, or a stop within a step.
    list.m_list.m_count = 2;
    long long start = NowMs();
    EXPECT_EQ(ProcessConnectMultihomedFastest(process, socket, list, 300, winner), 2);
    EXPECT_LT(NowMs() - start, 1000);
    process.StopIn(250);
    start = NowMs();
    EXPECT_EQ(ProcessConnectMultihomedFastest(process, socket, list, 60000, winner), 1);
    EXPECT_LT(NowMs() - start, 250 + 200 + 100);
    close(listener);
}

TEST(LIPConnectTest, TheWinnerIsRememberedWithItsBackOff)
{
    int port = 0;
    const int listener = nettest::Listen("127.0.0.8", port);
    ASSERT_GE(listener, 0);
    // The settings are stored under the text that is passed to the connect, port included. The
    // port in it takes the place of the default 80.
    const std::string key = "127.0.0.8:" + std::to_string(port);
    const std::string lastKey = key + "_lastcheck", countKey = key + "_checkcount";
    auto get = [](const std::string& name) {
        char text[260];
        LUserSettingGetString("TCPConnection", name.c_str(), "", text);
        return std::string(text);
    };
    StopProcess process;
    LIPSocketTCP socket;
    ASSERT_EQ(ProcessConnectMultihomedToFastest(process, socket, key.c_str(), 80, 2000), 0);
    EXPECT_EQ(get(key), "127.0.0.8");
    EXPECT_EQ(get(countKey), "0");
    const long long now = std::atoll(get(lastKey).c_str());
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(time(nullptr)), 5.0);

    // Within the window the direct connection succeeds and nothing is
    // written.
    const long long inWindow = time(nullptr) - 1000;
    LUserSettingSetString("TCPConnection", lastKey.c_str(), std::to_string(inWindow).c_str());
    ASSERT_EQ(ProcessConnectMultihomedToFastest(process, socket, key.c_str(), 80, 2000), 0);
    EXPECT_EQ(get(lastKey), std::to_string(inWindow));
    EXPECT_EQ(get(countKey), "0");

    // Outside it the race runs again; the same winner counts up to 3.
    for (const char* expected : {"1", "2", "3", "3"}) {
        // A last check at 0 lies far outside the window. It has to be set again in each round,
        // because every race stores a new time.
        LUserSettingSetString("TCPConnection", lastKey.c_str(), "0");
        ASSERT_EQ(ProcessConnectMultihomedToFastest(process, socket, key.c_str(), 80, 2000), 0);
        EXPECT_EQ(get(countKey), expected);
        EXPECT_NE(get(lastKey), "0");
    }
    // A different winner starts again at 0.
    LUserSettingSetString("TCPConnection", key.c_str(), "127.0.0.99");
    ASSERT_EQ(ProcessConnectMultihomedToFastest(process, socket, key.c_str(), 80, 2000), 0);
    EXPECT_EQ(get(key), "127.0.0.8");
    EXPECT_EQ(get(countKey), "0");
    close(listener);
}

// A DNS answer: the question for example.com, then an A record, then two
// MX records of preferences 20 and 10, names compressed.
std::vector<unsigned char> MXAnswer()
{
    // The header is 12 bytes long and announces one question and three answers. The question's
    // name therefore starts at offset 12, and the bytes 0xC0, 12 in the records point back to it.
    std::vector<unsigned char> m = {0x12, 0x34, 0x81, 0x80, 0, 1, 0, 3, 0, 0, 0, 0};
    const unsigned char question[] = {7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 3, 'c', 'o', 'm', 0, 0, 15, 0, 1};
    m.insert(m.end(), question, question + sizeof question);
    const unsigned char a[] = {0xC0, 12, 0, 1, 0, 1, 0, 0, 0x0E, 0x10, 0, 4, 93, 184, 216, 34};
    m.insert(m.end(), a, a + sizeof a);
    // The data length of 8 covers the preference (2 bytes), the label "mx2" with its length byte
    // (4) and the pointer to "example.com" (2).
    const unsigned char mx2[] = {0xC0, 12, 0, 15, 0, 1, 0, 0, 0x0E, 0x10, 0, 8, 0, 20, 3, 'm', 'x', '2', 0xC0, 12};
    m.insert(m.end(), mx2, mx2 + sizeof mx2);
    const unsigned char mx1[] = {0xC0, 12, 0, 15, 0, 1, 0, 0, 0x0E, 0x10, 0, 8, 0, 10, 3, 'm', 'x', '1', 0xC0, 12};
    m.insert(m.end(), mx1, mx1 + sizeof mx1);
    return m;
}

TEST(LIPConnectTest, TheFirstMXRecordOfTheAnswerIsTaken)
{
    const std::vector<unsigned char> answer = MXAnswer();
    char host[260] = "";
    ASSERT_TRUE(LIPParseMXAnswer(answer.data(), static_cast<int>(answer.size()), host));
    // The first MX record in the message is taken although the second has the lower, and so
    // preferred, preference of 10. The A record before it is skipped.
    EXPECT_STREQ(host, "mx2.example.com");

    // Cut anywhere before the first MX record ends, the answer has none; a
    // name that points at itself and a record longer than the message are
    // refused.
    const size_t firstMXEnd = 12 + 17 + 16 + 20;
    for (size_t cut = 0; cut < firstMXEnd; ++cut)
        EXPECT_FALSE(LIPParseMXAnswer(answer.data(), static_cast<int>(cut), host)) << cut;
    std::vector<unsigned char> loop = answer;
    // Offset 29 (12 + 17) is where the name of the first answer starts. Its pointer now leads to
    // itself, and following it without a limit would never end.
    loop[29] = 0xC0;
    loop[30] = 29;
    EXPECT_FALSE(LIPParseMXAnswer(loop.data(), static_cast<int>(loop.size()), host));
    std::vector<unsigned char> longer = answer;
    // Byte 39 is the high byte of the A record's data length, which grows from 4 to 0xFF04 = 65284
    // and reaches far past the end of the message.
    longer[39] = 0xFF;
    EXPECT_FALSE(LIPParseMXAnswer(longer.data(), static_cast<int>(longer.size()), host));
    std::vector<unsigned char> noMX = answer;
    // Byte 7 is the low byte of the answer count. With 1 only the A record counts, and the MX
    // records behind it must not be read although their bytes are there.
    noMX[7] = 1;
    EXPECT_FALSE(LIPParseMXAnswer(noMX.data(), static_cast<int>(noMX.size()), host));
}

TEST(LIPConnectTest, AGivenPortSkipsTheMXQuery)
{
    LIPAddressWithPort address;
    address.EmailMXLookup("127.0.0.1:2525");
    EXPECT_EQ(Dotted(address.m_address), "127.0.0.1");
    EXPECT_EQ(address.GetPort(), 2525);
    // 2 is AF_INET, so the object can be used as an IPv4 socket address.
    EXPECT_EQ(address.m_family, 2);
    address.EmailMXLookup("localhost:2526");
    EXPECT_EQ(Dotted(address.m_address), "127.0.0.1");
    EXPECT_EQ(address.GetPort(), 2526);
    // Nothing resolves: 0.0.0.0 on port 25, whose connect fails.
    address.EmailMXLookup("no-such-host.invalid");
    EXPECT_EQ(Dotted(address.m_address), "0.0.0.0");
    EXPECT_EQ(address.GetPort(), 25);
}

} // namespace
