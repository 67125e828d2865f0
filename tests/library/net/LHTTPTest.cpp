// The HTTP client: its URL, status and boundary helpers; requests, downloads
// and form posts against scripted loopback servers (which check what they
// receive) and python3's http.server; HTTPS against openssl s_server; and
// hostile answers that must fail clearly and quickly.

#include "library/net/LHTTP.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/net/PTLSContext.h"
#include "tests/library/net/NetTestSupport.h"

namespace {

using nettest::Exists;
using nettest::ReadFile;
using nettest::WriteFile;
using nettest::NowMs;
using nettest::ScriptedServer;
using nettest::StopProcess;

// The count is passed explicitly, so zero bytes inside a body survive. The download tests compare
// binary content that holds them, and a conversion from a C string would stop at the first one.
std::string Text(const LVector<unsigned char>& data)
{
    return std::string(reinterpret_cast<const char*>(data.GetItems()), data.GetCount());
}

// The path of a request's first line.
std::string RequestPath(const std::string& request)
{
    // The path lies between the first two spaces: "GET /dl/y HTTP/1.0" gives "/dl/y". Without any
    // space a is npos, a + 1 wraps to 0, the second search finds nothing either, and the result is
    // empty.
    const size_t a = request.find(' '), b = request.find(' ', a + 1);
    return a == std::string::npos || b == std::string::npos ? "" : request.substr(a + 1, b - a - 1);
}

// Each test gets a scratch folder of its own. Derived fixtures call this SetUp first and this
// TearDown last, because their servers work on files below m_folder.
class LHTTPFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = nettest::MakeScratch("duveziz-http-"); }
    void TearDown() override { nettest::RemoveScratch(m_folder); }
    std::string m_folder;
};

TEST(LHTTPTest, URLsSplitIntoHostAndPath)
{
    // The scheme is dropped and may be absent, a port stays part of the host, and the path keeps
    // its query. A URL without a slash after the host has an empty path, not "/".
    struct Case {
        const char* url;
        const char* host;
        const char* path;
    } cases[] = {
        {"https://api.example.com/2/files/upload", "api.example.com", "/2/files/upload"},
        {"example.com:8080/a?b=1", "example.com:8080", "/a?b=1"},
        {"http://example.com", "example.com", ""},
        {"http://example.com/", "example.com", "/"},
    };
    for (const Case& c : cases) {
        char host[260], path[64];
        EXPECT_EQ(ProcessHTTPSplitHost(c.url, host, path, sizeof path), std::strlen(c.path));
        EXPECT_STREQ(host, c.host) << c.url;
        EXPECT_STREQ(path, c.path) << c.url;
    }
    // A path longer than its buffer is cut; the length says how long it was.
    char host[260], path[8];
    // "/0123456789" has 11 characters, while the buffer of 8 takes seven and the terminator. A
    // caller can tell that the path was cut by comparing the returned length with the buffer size.
    EXPECT_EQ(ProcessHTTPSplitHost("http://h/0123456789", host, path, sizeof path), 11u);
    EXPECT_STREQ(path, "/012345");
    const std::string longHost = "http://" + std::string(400, 'h') + "/p";
    char path2[8];
    // The host of 400 characters is cut to 259 and a terminator, yet the path is still found
    // behind the whole host, not behind the cut one.
    ProcessHTTPSplitHost(longHost.c_str(), host, path2, sizeof path2);
    EXPECT_EQ(std::strlen(host), 259u);
    EXPECT_STREQ(path2, "/p");
}

TEST(LHTTPTest, ParentsAndRedirectTargets)
{
    struct Parent {
        const char* url;
        bool ok;
        const char* parent;
    } parents[] = {
        {"http://h/a/b", true, "http://h/a"}, {"http://h/a", true, "http://h"}, {"http://h", true, ""},
        {"http://h/a/", true, "http://h"},    {"http://", false, ""},
    };
    for (const Parent& p : parents) {
        char out[260] = "x";
        EXPECT_EQ(LHTTPGetURLParent(out, p.url), p.ok) << p.url;
        EXPECT_STREQ(out, p.parent) << p.url;
    }
    struct Redirect {
        const char* location;
        bool ok;
        const char* target;
    } redirects[] = {
        {"/files/x.zip", true, "http://h/files/x.zip"},
        {"x.zip", true, "http://h/dl/y/x.zip"},
        {"../x.zip", true, "http://h/dl/x.zip"},
        {"./../x.zip", true, "http://h/dl/x.zip"},
        {"../../../x.zip", false, ""},
        {"..x", true, "http://h/dl/y/..x"},
        {"https://other.example/z", true, "https://other.example/z"},
    };
    for (const Redirect& r : redirects) {
        LStringLongTemplate<char> out;
        EXPECT_EQ(LHTTPResolveRedirection(out, "http://h/dl/y", r.location), r.ok) << r.location;
        // The target is compared on success only, so a caller must not rely on what the output
        // holds after a refusal.
        if (r.ok) {
            EXPECT_STREQ(out.GetString(), r.target) << r.location;
        }
    }
}

TEST(LHTTPTest, StatusCodesAndContentLengths)
{
    // The code is looked for behind an "HTTP/1." that may stand later in the text. 0 means that no
    // status was found, which covers another protocol as well as a line that ends before its code.
    EXPECT_EQ(LHTTPGetReturnCode("HTTP/1.1 404 Not Found\r\n"), 404);
    EXPECT_EQ(LHTTPGetReturnCode("junk HTTP/1.0 200 ok"), 200);
    EXPECT_EQ(LHTTPGetReturnCode("ICY 200 OK"), 0);
    EXPECT_EQ(LHTTPGetReturnCode("HTTP/1."), 0);

    // The name is matched with its exact case and the space after the colon is optional. A sign, a
    // missing number or a number too large for size_t is refused, so an overflow cannot turn into
    // a small, plausible length.
    struct Case {
        const char* line;
        bool ok;
        size_t length;
    } cases[] = {
        {"Content-Length: 42", true, 42},     {"Content-Length:7", true, 7},
        {"content-length: 42", false, 0},     {"Content-Length: -5", false, 0},
        {"Content-Length: ", false, 0},       {"Content-Length: 99999999999999999999999", false, 0},
        {"Content-Type: 42", false, 0},
    };
    for (const Case& c : cases) {
        // Starting at 123 shows that a refused line sets the length to 0 instead of leaving the
        // old value behind.
        size_t length = 123;
        EXPECT_EQ(LHTTPParseContentLength(length, c.line), c.ok) << c.line;
        EXPECT_EQ(length, c.length) << c.line;
    }
}

TEST(LHTTPTest, BoundariesAreMadeUniqueAgainstTheText)
{
    // The boundary is both input and output: a text that does not contain it leaves it as it was.
    LStringLongTemplate<char> boundary("abc");
    LHTTPFindUniqueBoundaryString("no match here", boundary);
    EXPECT_STREQ(boundary.GetString(), "abc");

    // The text holds "abc" followed by a space and by a dot, so growing the boundary by a dot
    // alone would still collide. The result must keep its old start, be longer, stay within the 70
    // characters that multipart allows and occur nowhere in the text.
    const std::string text = "xx abc yy abc. zz";
    LHTTPFindUniqueBoundaryString(text.c_str(), boundary);
    EXPECT_EQ(std::string(boundary.GetString()).rfind("abc", 0), 0u);
    EXPECT_GT(boundary.GetLength(), 3u);
    EXPECT_LE(boundary.GetLength(), 70u);
    EXPECT_EQ(text.find(boundary.GetString()), std::string::npos);

    // At 70 characters there is no room to grow, so the boundary comes back unchanged although the
    // text contains it. Uniqueness is therefore not guaranteed for a boundary of full length.
    const std::string seventy(70, 'b');
    LStringLongTemplate<char> longBoundary(seventy.c_str());
    LHTTPFindUniqueBoundaryString((seventy + seventy).c_str(), longBoundary);
    EXPECT_EQ(std::string(longBoundary.GetString()), seventy);

    // A text that holds the boundary followed by every character it could
    // grow by: the search gives up instead of running for ever.
    std::string every;
    // The codes 46 to 125 run from '.' to '}'. A boundary of 69 characters has room for just one
    // more, and every such candidate of 70 is put into the text, so the boundary must come back
    // with its 69 characters.
    for (int c = 46; c < 126; ++c)
        every += std::string(69, 'c') + static_cast<char>(c) + " ";
    LStringLongTemplate<char> stuck(std::string(69, 'c').c_str());
    LHTTPFindUniqueBoundaryString(every.c_str(), stuck);
    EXPECT_EQ(stuck.GetLength(), 69u);
}

TEST(LHTTPTest, RequestsSendTheirHeadAndBodyAndReadTheAnswer)
{
    // The index counts connections from 0 and selects the answer, so the requests below have to be
    // sent in the order of the answers. The handler may refer to the server it belongs to because
    // it first runs when a connection arrives, after the server has been built.
    ScriptedServer server([&](int fd, int index) {
        const std::string request = nettest::ReadRequest(fd);
        server.Keep(request);
        const char* answers[] = {
            // The first Content-Length counts.
            "HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Length: 3\r\n\r\nhello",
            // No length: the body runs to the close.
            "HTTP/1.1 201 Created\r\nX: y\r\n\r\nuntil the close",
            // A length in lower case is not one.
            "HTTP/1.0 200 OK\r\ncontent-length: 2\r\n\r\nabcdef",
            "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope",
            // HEAD: a length, but no body follows and the server stays.
            "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n",
        };
        nettest::SendAll(fd, answers[index % 5]);
        // After the HEAD answer the connection is held for up to 100 times 20 ms, or until the
        // server stops. A client that waited for the 1000 announced bytes or for the close would
        // miss the limit of one second checked below.
        if (index == 4)
            for (int i = 0; i < 100 && !server.Stopping(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    StopProcess process;
    int status = -1;
    LVector<unsigned char> body;
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());

    // The process functions return 0 for a completed exchange, 1 when the process was stopped and
    // 2 for a failure. The HTTP status comes back separately in status.
    ASSERT_EQ(ProcessHTTPRequestMultihomedToFastest(process, "GET", server.Url("/a?b=1").c_str(), nullptr, nullptr,
                                                    0, status, body, 5000, 5000),
              0);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Text(body), "hello");
    // The whole request is compared, so the order of the headers matters too. Even a GET without a
    // body announces a length of 0, and the Host header carries the port.
    EXPECT_EQ(server.Requests()[0], "GET /a?b=1 HTTP/1.0\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n");

    // The text is 16 bytes long, the Content-Length expected below. The extra headers are passed
    // without a final line break; the client puts them after its own and adds the break and the
    // empty line.
    const std::string posted = "{\"name\":\"value\"}";
    ASSERT_EQ(ProcessHTTPRequestMultihomedToFastest(process, "POST", server.Url("/post").c_str(),
                                                    "Content-Type: application/json\r\nX-Two: 2", posted.data(),
                                                    posted.size(), status, body, 5000, 5000),
              0);
    EXPECT_EQ(status, 201);
    EXPECT_EQ(Text(body), "until the close");
    EXPECT_EQ(server.Requests()[1], "POST /post HTTP/1.0\r\nHost: " + host +
                                        "\r\nContent-Length: 16\r\nContent-Type: application/json\r\nX-Two: 2\r\n\r\n" +
                                        posted);

    ASSERT_EQ(ProcessHTTPRequestMultihomedToFastest(process, "GET", server.Url("/lower").c_str(), nullptr, nullptr,
                                                    0, status, body, 5000, 5000),
              0);
    // All six bytes arrive although the header says 2, because the name in lower case is not
    // recognised and the body then runs to the close.
    EXPECT_EQ(Text(body), "abcdef");

    // An error status is the caller's to judge.
    ASSERT_EQ(ProcessHTTPRequestMultihomedToFastest(process, "GET", server.Url("/missing").c_str(), nullptr,
                                                    nullptr, 0, status, body, 5000, 5000),
              0);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(Text(body), "nope");

    // The body still holds "nope" from the request before, so the count of 0 below also shows that
    // an empty answer clears it.
    const long long start = NowMs();
    ASSERT_EQ(ProcessHTTPRequestMultihomedToFastest(process, "HEAD", server.Url("/head").c_str(), nullptr, nullptr,
                                                    0, status, body, 5000, 5000),
              0);
    EXPECT_LT(NowMs() - start, 1000);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body.GetCount(), 0u);
}

TEST(LHTTPTest, HostileAnswersFailClearlyAndQuickly)
{
    struct Case {
        const char* what;
        std::string answer;
        int result;
        int status;
    };
    // One header line of 3 MiB and, below, 40000 short ones try the two ways in which a head can
    // grow without end: by the length of a line and by the number of lines.
    const std::string bigLine = "HTTP/1.0 200 OK\r\nX-Big: " + std::string(3 << 20, 'a') + "\r\n\r\n";
    std::string manyLines = "HTTP/1.0 200 OK\r\n";
    for (int i = 0; i < 40000; ++i)
        manyLines += "X-" + std::to_string(i) + ": v\r\n";
    // The expected status tells how far the reading got. Once the status line has been read it
    // stays 200 even if the head or body then fails, while an answer without one gives 0. A
    // negative length is no failure: it counts as no length, so the body runs to the close.
    const std::vector<Case> cases = {
        {"no status line", "garbage\r\n\r\nbody", 2, 0},
        {"nothing at all", "", 2, 0},
        {"a huge header line", bigLine, 2, 200},
        {"an endless head", manyLines, 2, 200},
        {"a body shorter than its length", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", 2, 200},
        {"an absurd length", "HTTP/1.0 200 OK\r\nContent-Length: 999999999999999\r\n\r\n0123456789", 2, 200},
        {"a head cut short", "HTTP/1.0 200 OK\r\nX-A: 1", 2, 200},
        {"a negative length", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n01234", 0, 200},
    };
    size_t next = 0;
    // The answer is chosen by the connection index and the expectation by the loop below. The two
    // stay in step only while each request opens exactly one connection.
    ScriptedServer server([&](int fd, int index) {
        nettest::ReadRequest(fd);
        nettest::SendAll(fd, cases[static_cast<size_t>(index) % cases.size()].answer);
        // Ending the sending side tells the client that nothing more will come, so a short body or
        // head is noticed at once instead of at the timeout of 5 seconds. The descriptor stays
        // open for another 50 ms.
        shutdown(fd, SHUT_WR);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    for (; next < cases.size(); ++next) {
        const Case& c = cases[next];
        SCOPED_TRACE(c.what);
        StopProcess process;
        int status = -1;
        LVector<unsigned char> body;
        const long long start = NowMs();
        EXPECT_EQ(ProcessHTTPRequestMultihomedToFastest(process, "GET", server.Url("/x").c_str(), nullptr, nullptr,
                                                        0, status, body, 5000, 5000),
                  c.result);
        EXPECT_EQ(status, c.status);
        EXPECT_LT(NowMs() - start, 3000);
        // 8 << 20 is 8 MiB. The announced 999999999999999 bytes must not be reserved in advance;
        // memory may grow only with what really arrives.
        EXPECT_LE(body.GetCapacity(), 8u << 20);
    }
}

TEST_F(LHTTPFileTest, AServerThatNeverAnswersIsLeftWithinAStepOfAStop)
{
    // The server takes the request and then stays quiet with the connection open, so the client
    // sees neither data nor a close. It leaves its loop when the server is stopped.
    ScriptedServer silent([&](int fd, int) {
        nettest::ReadRequest(fd);
        while (!silent.Stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    StopProcess process;
    // Both timeouts of the request are 60 seconds, so only the stop after 300 ms can end it in
    // time. The limit below adds 200 ms for one waiting step and the slack for a busy machine.
    process.StopIn(300);
    int status = -1;
    LVector<unsigned char> body;
    long long start = NowMs();
    EXPECT_EQ(ProcessHTTPRequestMultihomedToFastest(process, "GET", silent.Url("/").c_str(), nullptr, nullptr, 0,
                                                    status, body, 60000, 60000),
              1);
    EXPECT_LT(NowMs() - start, 300 + 200 + nettest::kStopSlackMs);
    // The first process has already been stopped, so the download needs a fresh one. Its stop
    // comes after 1500 ms, and the result must again be 1, without a file left behind.
    StopProcess later;
    later.StopIn(1500);
    start = NowMs();
    const std::string out = m_folder + "/never";
    EXPECT_EQ(ProcessHTTPDownloadFile(later, silent.Url("/").c_str(), out.c_str(), true), 1);
    EXPECT_LT(NowMs() - start, 1500 + 200 + nettest::kStopSlackMs);
    EXPECT_FALSE(Exists(out));
}

// python3's own server, over the scratch folder.
class LHTTPPythonTest : public LHTTPFileTest {
protected:
    void SetUp() override
    {
        LHTTPFileTest::SetUp();
        if (std::system("command -v python3 >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3 is not installed";
        int port = 0;
        // Listening on port 0 makes the system pick a free port. The listener is closed at once so
        // that python can bind the same number.
        close(nettest::Listen("127.0.0.1", port));
        m_port = port;
        // The log lies beside the scratch folder, not in it, so it is not among the files being
        // served. Removing the folder does not remove it, which is why TearDown deletes it by its
        // name.
        ASSERT_TRUE(m_server.Start({"python3", "-m", "http.server", "--bind", "127.0.0.1", std::to_string(m_port),
                                    "--directory", m_folder},
                                   {}, m_folder + "/../duveziz-http-server-" + std::to_string(m_port) + ".log",
                                   m_folder));
        // The process has started but may not listen yet. Without this wait the first request
        // could be refused.
        ASSERT_TRUE(testsupport::PollUntil([&] { return nettest::CanConnect(m_port); }, 10000));
    }
    // GoogleTest calls this after a skipped SetUp too, so it has to cope with a server that was
    // never started and a port of 0. The server goes first, then the folder it serves.
    void TearDown() override
    {
        m_server.Kill();
        std::remove(("/tmp/duveziz-http-server-" + std::to_string(m_port) + ".log").c_str());
        LHTTPFileTest::TearDown();
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int m_port = 0;
    testsupport::ProcessGroup m_server;
};

TEST_F(LHTTPPythonTest, GetHeadAndDownloadFromAnotherServer)
{
    std::string content;
    // 7 and 251 share no factor, so the bytes run through all values from 0 to 250 before they
    // repeat: 0, 7, 14 and so on, with 1 at i = 36. Zeros and line breaks are among them, which a
    // client treating the body as text would damage.
    for (int i = 0; i < 30000; ++i)
        content += static_cast<char>(i * 7 % 251);
    WriteFile(m_folder + "/data.bin", content);
    StopProcess process;
    int status = -1;
    LVector<unsigned char> body;
    ASSERT_EQ(ProcessHTTPRequestMultihomedToFastest(process, "GET", Url("/data.bin").c_str(), nullptr, nullptr, 0,
                                                    status, body, 5000, 5000),
              0);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Text(body), content);
    // The vector still holds the 30000 bytes of the GET, so the count of 0 shows that a HEAD
    // clears it.
    ASSERT_EQ(ProcessHTTPRequestMultihomedToFastest(process, "HEAD", Url("/data.bin").c_str(), nullptr, nullptr, 0,
                                                    status, body, 5000, 5000),
              0);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body.GetCount(), 0u);
    ASSERT_EQ(ProcessHTTPRequestMultihomedToFastest(process, "GET", Url("/absent").c_str(), nullptr, nullptr, 0,
                                                    status, body, 5000, 5000),
              0);
    EXPECT_EQ(status, 404);

    const std::string out = m_folder + "/out.bin";
    ASSERT_EQ(ProcessHTTPDownloadFile(process, Url("/data.bin").c_str(), out.c_str(), false), 0);
    EXPECT_EQ(ReadFile(out), content);
    EXPECT_NEAR(process.progress, 1.0, 0.01);
    // The same missing page gave 0 with status 404 above. A download has no status to hand back,
    // so there an error status is a failure and no file is created.
    EXPECT_EQ(ProcessHTTPDownloadFile(process, Url("/absent").c_str(), (m_folder + "/none").c_str(), false), 2);
    EXPECT_FALSE(Exists(m_folder + "/none"));
}

// A server that answers /dl/y with a redirect to the location and every
// other path with the body.
std::string DownloadAnswer(const std::string& path, const std::string& location)
{
    // "/again" redirects as well, which lets a test build a chain of two. The header name is in
    // lower case and followed by several spaces, so the redirect is found regardless of case,
    // unlike a Content-Length.
    if (path == "/dl/y" || path == "/again")
        return "HTTP/1.0 302 Found\r\nServer: t\r\nlocation:   " + location + "\r\n\r\n";
    return "HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\nthe zip body";
}

TEST_F(LHTTPFileTest, DownloadsFollowOneRedirect)
{
    // The relative locations are resolved against "/dl/y" as a folder, as in the test of
    // LHTTPResolveRedirection.
    struct Case {
        const char* location;
        const char* fetched;
    } cases[] = {{"/files/x.zip", "/files/x.zip"}, {"x.zip", "/dl/y/x.zip"}, {"../x.zip", "/dl/x.zip"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // A new server for each case starts with an empty list of requests, so the count of two
        // below is the redirect and its target and nothing from an earlier case.
        ScriptedServer server([&](int fd, int) {
            const std::string request = nettest::ReadRequest(fd);
            server.Keep(request);
            nettest::SendAll(fd, DownloadAnswer(RequestPath(request), c.location));
        });
        StopProcess process;
        const std::string out = m_folder + "/x.zip";
        ASSERT_EQ(ProcessHTTPDownloadFile(process, server.Url("/dl/y").c_str(), out.c_str(), true), 0);
        EXPECT_EQ(ReadFile(out), "the zip body");
        ASSERT_EQ(server.Requests().size(), 2u);
        EXPECT_EQ(RequestPath(server.Requests()[1]), c.fetched);
        // The file must go before the next download, or the check that a failure leaves none would
        // find the old one.
        std::remove(out.c_str());
        // Without the flag the redirect is a failure, and leaves no file.
        EXPECT_EQ(ProcessHTTPDownloadFile(process, server.Url("/dl/y").c_str(), out.c_str(), false), 2);
        EXPECT_FALSE(Exists(out));
    }
    // A redirect to a redirect is not followed.
    ScriptedServer twice([&](int fd, int) {
        const std::string request = nettest::ReadRequest(fd);
        nettest::SendAll(fd, DownloadAnswer(RequestPath(request), "/again"));
    });
    StopProcess process;
    const std::string out = m_folder + "/twice";
    // The redirect to "/again" is followed, but its answer is another 302 instead of a file. The
    // download fails there and does not go round for ever.
    EXPECT_EQ(ProcessHTTPDownloadFile(process, twice.Url("/dl/y").c_str(), out.c_str(), true), 2);
    EXPECT_FALSE(Exists(out));
}

TEST_F(LHTTPFileTest, DownloadsThatEndBadlyLeaveNoFile)
{
    // With stall set, the server keeps the connection open after its answer, so the client has to
    // finish by the announced length or by a stop. Without it the close ends the answer.
    struct Case {
        const char* what;
        std::string answer;
        bool stall;
        int result;
        const char* content; // null: no file
    };
    // In a download the last Content-Length counts, while ProcessHTTPRequestMultihomedToFastest
    // takes the first. That case stalls after "abcd", so reading on towards 100 would run into the
    // time limit. A body of length 0 is a success and still creates a file, an empty one.
    const std::vector<Case> cases = {
        {"stopped halfway", "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(50000, 'h'), true, 1,
         nullptr},
        {"cut short", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", false, 2, nullptr},
        {"not HTTP", "SMTP ready\r\n\r\n", false, 2, nullptr},
        {"a server error", "HTTP/1.0 500 Oops\r\nContent-Length: 2\r\n\r\nno", false, 2, nullptr},
        {"no length: to the close", "HTTP/1.0 200 OK\r\n\r\nall of it", false, 0, "all of it"},
        {"the last length counts", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\nContent-Length: 4\r\n\r\nabcd", true,
         0, "abcd"},
        {"an empty body", "HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n", true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server([&](int fd, int) {
            nettest::ReadRequest(fd);
            nettest::SendAll(fd, c.answer);
            while (c.stall && !server.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
        StopProcess process;
        // Only the case that expects 1 is stopped. There half of the 100000 bytes have been sent,
        // so a partly written file has to be removed again.
        if (c.result == 1)
            process.StopIn(400);
        const std::string out = m_folder + "/out";
        const long long start = NowMs();
        EXPECT_EQ(ProcessHTTPDownloadFile(process, server.Url("/f").c_str(), out.c_str(), true), c.result);
        EXPECT_LT(NowMs() - start, 2000);
        if (c.content) {
            EXPECT_EQ(ReadFile(out), c.content);
        } else {
            EXPECT_FALSE(Exists(out));
        }
        std::remove(out.c_str());
    }
}

TEST_F(LHTTPFileTest, AFileIsPostedAsAOnePartForm)
{
    // This repeats the boundary that the client starts with. The posted contents do not contain
    // it, so it goes out without being lengthened.
    const std::string kBoundary = "As4Ow8Vt0Mc8Od1Fq8Lf0Px4Yi3";
    // The first content is 12 + 10000 bytes long, the second is empty. An empty file must still
    // produce a complete form with its one part.
    for (const std::string& content : {std::string("report text\n") + std::string(10000, 'r'), std::string()}) {
        SCOPED_TRACE(content.size());
        const std::string path = m_folder + "/report.txt";
        WriteFile(path, content);
        ScriptedServer server([&](int fd, int) {
            server.Keep(nettest::ReadRequest(fd));
            nettest::SendAll(fd, "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n");
        });
        StopProcess process;
        int status = 0;
        ASSERT_EQ(ProcessHTTPPostFileAsFormData(process, server.Url("/upload?id=7").c_str(), path.c_str(),
                                                "report.txt", "text/plain", status, 5000),
                  0);
        EXPECT_EQ(status, 201);
        const std::string part = "--" + kBoundary +
                                 "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"report.txt\"\r\n"
                                 "Content-Type: text/plain\r\n\r\n";
        const std::string body = part + content + "\r\n--" + kBoundary + "--\r\n";
        // The 35 bytes after the content are a line break (2), two dashes, the boundary (27), two
        // more dashes and the last line break (2).
        EXPECT_EQ(body.size(), part.size() + content.size() + 35);
        // Here Content-Type stands before Content-Length, the other way round from
        // ProcessHTTPRequestMultihomedToFastest. The length covers the whole form, not just the
        // file.
        const std::string expected = "POST /upload?id=7 HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                                     "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
                                     "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0], expected);
        if (!content.empty()) {
            EXPECT_NEAR(process.progress, 1.0, 1e-9);
        }
    }
    // A file that cannot be read sends nothing; an answer without a status
    // line fails.
    StopProcess process;
    int status = 0;
    ScriptedServer garbage([&](int fd, int) {
        nettest::ReadRequest(fd);
        nettest::SendAll(fd, "whatever\r\n");
    });
    EXPECT_EQ(ProcessHTTPPostFileAsFormData(process, garbage.Url("/u").c_str(), (m_folder + "/absent").c_str(), "a",
                                            "text/plain", status, 5000),
              2);
    // No connection was made, so the file has to be opened before the client connects. A change of
    // that order would show up here.
    EXPECT_EQ(garbage.Connections(), 0);
    WriteFile(m_folder + "/a", "a");
    EXPECT_EQ(ProcessHTTPPostFileAsFormData(process, garbage.Url("/u").c_str(), (m_folder + "/a").c_str(), "a",
                                            "text/plain", status, 5000),
              2);
}

// The TLS server makes the certificate, the client is told to trust it, and only then can a test
// connect. The rows of m_content come to 188890 bytes, far more than the 16 KiB a single TLS
// record can carry, so a body has to be put together from many reads.
class LHTTPSTest : public LHTTPFileTest {
protected:
    void SetUp() override
    {
        LHTTPFileTest::SetUp();
        if (!m_server.Start())
            GTEST_SKIP() << "openssl s_server cannot run here";
        PTLSSetExtraTrustedCertificates(m_server.Certificate().c_str());
        for (int i = 0; i < 20000; ++i)
            m_content += "row " + std::to_string(i) + "\n";
        WriteFile(m_server.Folder() + "/page.txt", m_content);
    }
    void TearDown() override
    {
        // The extra certificates are set for the whole process, not for one connection, so they
        // are cleared here lest later tests trust this server too.
        PTLSSetExtraTrustedCertificates(nullptr);
        LHTTPFileTest::TearDown();
    }
    nettest::TLSServer m_server;
    std::string m_content;
};

TEST_F(LHTTPSTest, RequestsGetsAndDownloadsOverTLS)
{
    StopProcess process;
    int status = -1;
    LVector<unsigned char> body;
    ASSERT_EQ(ProcessHTTPSRequest(process, "GET", m_server.Url("/page.txt").c_str(), nullptr, nullptr, 0, status,
                                  body, 5000, 5000),
              0);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Text(body), m_content);

    // ProcessHTTPSGet hands back the raw answer, head included, where ProcessHTTPSRequest gives
    // the body alone. The buffer of 1 MiB has ample room for both parts, and the search below
    // finds the start of the content right after the empty line.
    std::vector<char> raw(1 << 20);
    ASSERT_EQ(ProcessHTTPSGet(process, m_server.Url("/page.txt").c_str(), raw.data(), raw.size(), 5000), 0);
    EXPECT_EQ(LHTTPGetReturnCode(raw.data()), 200);
    EXPECT_NE(std::string(raw.data()).find("\r\n\r\n" + m_content.substr(0, 100)), std::string::npos);

    const std::string out = m_folder + "/page.txt";
    ASSERT_EQ(ProcessHTTPSDownloadFile(process, m_server.Url("/page.txt").c_str(), out.c_str(), false), 0);
    EXPECT_EQ(ReadFile(out), m_content);

    // A plain download redirected to the TLS server.
    ScriptedServer plain([&](int fd, int) {
        nettest::ReadRequest(fd);
        // The location is a complete https URL, so the plain download has to change to TLS
        // halfway.
        nettest::SendAll(fd, "HTTP/1.0 301 Moved\r\nLocation: " + m_server.Url("/page.txt") + "\r\n\r\n");
    });
    // The file from the direct download has the same content. If it stayed, the check below could
    // pass without the redirected download writing anything.
    std::remove(out.c_str());
    ASSERT_EQ(ProcessHTTPDownloadFile(process, plain.Url("/old").c_str(), out.c_str(), true), 0);
    EXPECT_EQ(ReadFile(out), m_content);

    // A certificate nobody trusts.
    PTLSSetExtraTrustedCertificates(nullptr);
    // The same URL worked above, so the failure comes from the missing trust alone. It also shows
    // that clearing the certificates takes effect at the next connection.
    EXPECT_EQ(ProcessHTTPSRequest(process, "GET", m_server.Url("/page.txt").c_str(), nullptr, nullptr, 0, status,
                                  body, 5000, 5000),
              2);
}

TEST_F(LHTTPSTest, PostsSendTheirBodyAndReadTheWholeAnswer)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const std::string script = m_folder + "/server.py";
    // The script works in m_folder: it reports its port in the file "port" and leaves what it
    // received in "request". The file "answer" is put there before the start, ready for the first
    // request.
    WriteFile(script, nettest::kRecordingTLSServerScript);
    WriteFile(m_folder + "/answer", "{\"items\":\"" + std::string(50000, 'j') + "\"}");
    testsupport::ProcessGroup python;
    // The certificate and key of the fixture's server are used again, so the trust set up in SetUp
    // covers this server as well.
    ASSERT_TRUE(python.Start({"python3", script, m_server.Certificate(), m_server.Folder() + "/key.pem", m_folder},
                             {}, m_folder + "/python.log", m_folder));
    // The port is known only once the script has written it, so the URL below cannot be built
    // before the file exists.
    ASSERT_TRUE(testsupport::PollUntil([&] { return Exists(m_folder + "/port"); }, 10000)) << python.Log();
    const std::string url = "https://localhost:" + ReadFile(m_folder + "/port") + "/oauth2/token?x=1";

    StopProcess process;
    // "old" must be gone afterwards: the response is replaced, not appended to, and holds only the
    // body without the head.
    LStringLongTemplate<char> response("old");
    // The fixed part has 39 characters, so the body is 3039 bytes long, and the recorded request
    // must announce that length.
    const std::string body = "grant_type=refresh_token&refresh_token=" + std::string(3000, 't');
    ASSERT_EQ(ProcessHTTPSPost(process, url.c_str(), body.c_str(), response, 5000,
                               "application/x-www-form-urlencoded", "Authorization: Basic abc"),
              0);
    EXPECT_EQ(std::string(response.GetString()), "{\"items\":\"" + std::string(50000, 'j') + "\"}");
    EXPECT_EQ(ReadFile(m_folder + "/request"),
              "POST /oauth2/token?x=1 HTTP/1.0\r\nHost: localhost:" + ReadFile(m_folder + "/port") +
                  "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\nAuthorization: Basic abc\r\n\r\n" + body);
    // The server is ended here, before TearDown removes the folder it works in.
    python.Kill();
}

} // namespace
