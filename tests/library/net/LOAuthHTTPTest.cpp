// The OAuth request functions against scripted loopback servers, plain and
// behind a TLS relay: the exact requests they send, the bodies they deliver
// into strings and files, the redirect of a file download, chunked and
// unframed answers, uploads from files with their status lines, refusals,
// hostile answers and stops.

#include "library/net/LOAuthHTTP.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/library/net/NetTestSupport.h"
#include "tests/library/net/TLSRelay.h"

namespace {

using nettest::Exists;
using nettest::ReadFile;
using nettest::WriteFile;
using nettest::NowMs;
using nettest::ScriptedServer;
using nettest::StopProcess;

// Keeps the status lines and the progress reports.
class RecordingProcess : public StopProcess {
public:
    void SetStatus(const char* text, int line) override
    {
        if (line == 1)
            detail.push_back(text);
    }
    // The base class gets the fraction first, so whatever StopProcess does with it still happens;
    // the list then keeps the reports in their order of arrival.
    void SetProgress(double fraction) override
    {
        StopProcess::SetProgress(fraction);
        reports.push_back(fraction);
    }
    std::vector<std::string> detail;
    std::vector<double> reports;
};

// A server that keeps each request and answers every one with the same text.
class AnsweringServer {
public:
    // The handler captures its own shared pointer to the state, so the requests and the answer
    // stay alive for as long as either the handler or this object needs them.
    explicit AnsweringServer(std::string answer)
        : m_state(std::make_shared<State>(std::move(answer))), m_server([state = m_state](int fd, int) {
              std::string request = nettest::ReadRequest(fd);
              // A head trailer is not counted in the length: take what follows.
              for (char more[4096];;) {
                  // Only a "PUT /token" request waits here; any other request leaves the loop at
                  // once. With no length to go by, 200 ms of silence is taken as the end of the
                  // request.
                  pollfd p = {fd, POLLIN, 0};
                  if (request.rfind("PUT /token", 0) != 0 || poll(&p, 1, 200) <= 0)
                      break;
                  const ssize_t n = recv(fd, more, sizeof more, 0);
                  if (n <= 0)
                      break;
                  request.append(more, static_cast<size_t>(n));
              }
              {
                  // The request is stored before the answer goes out. A test whose call has
                  // returned with an answer can therefore read Requests() without waiting.
                  std::lock_guard<std::mutex> guard(state->lock);
                  state->requests.push_back(request);
              }
              nettest::SendAll(fd, state->answer);
          })
    {
    }
    std::string Url(const std::string& path) const { return m_server.Url(path); }
    int Port() const { return m_server.Port(); }
    int Connections() const { return m_server.Connections(); }
    // Returns a copy made under the lock, because the handler may be adding to the list at the
    // same time.
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        return m_state->requests;
    }

private:
    // The part shared between the test and the handler. The answer is const and is read without
    // the lock; the list of requests is touched only under it.
    struct State {
        explicit State(std::string text) : answer(std::move(text)) {}
        const std::string answer;
        std::mutex lock;
        std::vector<std::string> requests;
    };
    // Must stay declared before m_server: members are built in this order, and the handler given
    // to m_server copies this pointer.
    std::shared_ptr<State> m_state;
    ScriptedServer m_server;
};

class LOAuthHTTPTest : public ::testing::Test {
protected:
    // Each test gets a scratch folder of its own, so a file left by one test cannot satisfy or
    // spoil another's check for existence.
    void SetUp() override { m_folder = nettest::MakeScratch("duveziz-oauth-"); }
    void TearDown() override { nettest::RemoveScratch(m_folder); }
    std::string m_folder;
    // Stays empty; passed wherever a test wants no query, no extra headers or no trailer.
    LStringLongTemplate<char> m_none;
};

TEST_F(LOAuthHTTPTest, GetSendsItsRequestAndReadsTheBodyIntoAString)
{
    // The expected texts hold the whole request. An empty query adds no '?', and empty headers add
    // no line: "/f" with two header lines gets both, each ended by CRLF, before the blank line.
    // The Host line names the address without the server's port.
    struct Case {
        const char* path;
        const char* query;
        const char* headers;
        const char* expected; // the request after the host line
    } cases[] = {
        {"/v1.0/me", "", "", "GET /v1.0/me HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"},
        {"/drive/v2/files", "q=a%20b&maxResults=2", "Authorization: Bearer tok",
         "GET /drive/v2/files?q=a%20b&maxResults=2 HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Bearer tok\r\n\r\n"},
        {"/f", "", "Authorization: Bearer t\r\nX-Extra: 1",
         "GET /f HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Bearer t\r\nX-Extra: 1\r\n\r\n"},
    };
    for (const Case& c : cases) {
        // The length of 11 covers the ten characters of the JSON text and its newline. The lower
        // case "etag" shows that header names are matched in any case.
        AnsweringServer server("HTTP/1.1 200 OK\r\nContent-Length: 11\r\netag: \"v7\"\r\n\r\n{\"id\":\"x\"}\n");
        RecordingProcess process;
        // The response starts as "old" so that the check below also proves the former content is
        // replaced and not added to.
        LStringLongTemplate<char> response("old"), query(c.query), headers(c.headers);
        int status = -1;
        char tag[260] = "unchanged";
        ASSERT_EQ(LOAuthHTTPGetData(process, server.Url(c.path).c_str(), query, headers, nullptr, &response,
                                    &status, false, tag),
                  0)
            << c.path;
        // The newline belongs to the counted body and has to survive.
        EXPECT_EQ(std::string(response.GetString()), "{\"id\":\"x\"}\n");
        EXPECT_EQ(status, 200);
        // The tag is handed over with its quotes, just as the server wrote it.
        EXPECT_STREQ(tag, "\"v7\"");
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0], c.expected);
        // The reports must begin at 0 and stay at or below 0.95, so this call never reports the
        // whole as complete by itself.
        ASSERT_FALSE(process.reports.empty());
        EXPECT_EQ(process.reports.front(), 0);
        for (double p : process.reports)
            EXPECT_LE(p, 0.95);
    }
}

TEST_F(LOAuthHTTPTest, GetOverTLSNamesTheHostWithoutItsPort)
{
    // The answer carries no length, so the end of the connection is what ends the body, here
    // through the TLS layer as well.
    AnsweringServer plain("HTTP/1.1 200 OK\r\n\r\n{\"ok\":true}");
    nettest::TLSRelay relay;
    // The relay needs outside programs. Without them the test is skipped and not failed, since
    // nothing about the request functions has been shown.
    if (!relay.Start(plain.Port()))
        GTEST_SKIP() << "python3 or openssl is missing";
    StopProcess process;
    LStringLongTemplate<char> response, headers("Authorization: Bearer abc");
    int status = 0;
    ASSERT_EQ(LOAuthHTTPGetData(process, relay.Url("/v1.0/me").c_str(), m_none, headers, nullptr, &response,
                                &status, false, nullptr),
              0);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(std::string(response.GetString()), "{\"ok\":true}");
    // The plain server sits behind the relay, so this is the request after decryption. Its Host
    // line is "localhost" with no port, although the URL leads to the relay's own port.
    ASSERT_EQ(plain.Requests().size(), 1u);
    EXPECT_EQ(plain.Requests()[0], "GET /v1.0/me HTTP/1.0\r\nHost: localhost\r\nAuthorization: Bearer abc\r\n\r\n");
}

TEST_F(LOAuthHTTPTest, AnErrorStatusFailsWithTheServiceTextInTheString)
{
    // The 27 counted bytes are exactly the JSON text.
    AnsweringServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 27\r\n\r\n{\"error\":\"not_found\",\"x\":1}");
    StopProcess process;
    LStringLongTemplate<char> response;
    int status = 0;
    // The results compared as numbers in these tests are 0 for done, 1 for stopped and 2 for
    // failed. A 404 is a failure, yet the status and the body are still delivered, so a caller can
    // show the service's own message.
    EXPECT_EQ(LOAuthHTTPGetData(process, server.Url("/a").c_str(), m_none, m_none, nullptr, &response, &status, false,
                                nullptr),
              2);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(std::string(response.GetString()), "{\"error\":\"not_found\",\"x\":1}");

    // A file target of an error answer leaves an existing file alone.
    const std::string path = m_folder + "/kept";
    // The old content is the proof: if the target were opened for writing before the status was
    // known, "previous" would be lost. Redirects are allowed in this call, which must make no
    // difference for a 404.
    WriteFile(path, "previous");
    EXPECT_EQ(LOAuthHTTPGetData(process, server.Url("/a").c_str(), m_none, m_none, path.c_str(), nullptr, &status,
                                true, nullptr),
              2);
    EXPECT_EQ(ReadFile(path), "previous");
}

TEST_F(LOAuthHTTPTest, FileDownloadsEndAtTheCloseOrFailWithoutAFile)
{
    // Because 7 and 256 share no factor, the pattern runs through all 256 byte values before it
    // repeats. Code that stops at a zero byte would cut the file after its first byte.
    std::string bytes;
    for (int i = 0; i < 30000; ++i)
        bytes += static_cast<char>(i * 7 % 256); // zero bytes included
    const std::string path = m_folder + "/out.bin";
    StopProcess process;
    {
        // Without a Content-Length the close of the connection is a proper end, so the 30000 bytes
        // count as a complete file. The status pointer is null here: the caller need not ask for
        // it.
        AnsweringServer server("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes);
        ASSERT_EQ(LOAuthHTTPGetData(process, server.Url("/d").c_str(), m_none, m_none, path.c_str(), nullptr, nullptr,
                                    false, nullptr),
                  0);
        EXPECT_EQ(ReadFile(path), bytes);
    }
    {
        // Here 40000 bytes are promised and 30000 arrive, so the same close is now a failure. The
        // path still holds the file from the block above, so the check also shows that a failed
        // download leaves no file, neither the partial one nor the earlier one.
        AnsweringServer broken("HTTP/1.1 200 OK\r\nContent-Length: 40000\r\n\r\n" + bytes);
        EXPECT_EQ(LOAuthHTTPGetData(process, broken.Url("/d").c_str(), m_none, m_none, path.c_str(), nullptr,
                                    nullptr, false, nullptr),
                  2);
        EXPECT_FALSE(Exists(path));
    }
}

TEST_F(LOAuthHTTPTest, ARedirectIsFollowedIntoTheSameFileOnlyWhenAsked)
{
    AnsweringServer content("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    // Location comes after another header and has two spaces before its value, so the reader has
    // to search the head and skip the blanks. The target is on a second server, which means a new
    // connection to another port.
    AnsweringServer moved("HTTP/1.1 302 Found\r\nX-A: b\r\nLocation:  " + content.Url("/blob/1") + "\r\n\r\n");
    const std::string path = m_folder + "/r.txt";
    StopProcess process;
    int status = 0;
    ASSERT_EQ(LOAuthHTTPGetData(process, moved.Url("/f").c_str(), m_none, m_none, path.c_str(), nullptr, &status,
                                true, nullptr),
              0);
    // The reported status is that of the first answer, 302, even though the file came from the
    // second answer with its 200.
    EXPECT_EQ(status, 302);
    EXPECT_EQ(ReadFile(path), "hello");
    ASSERT_EQ(content.Requests().size(), 1u);
    // The first 20 characters are the whole request line, which shows that the path was taken from
    // the Location value.
    EXPECT_EQ(content.Requests()[0].substr(0, 20), "GET /blob/1 HTTP/1.0");

    // The file of the first download has to go, or the check for its absence below would say
    // nothing about the second call.
    unlink(path.c_str());
    // With the redirect flag off, the same 302 is a failure. The count of requests at the content
    // server stays at 1, so the target was not even asked.
    EXPECT_EQ(LOAuthHTTPGetData(process, moved.Url("/f").c_str(), m_none, m_none, path.c_str(), nullptr, &status,
                                false, nullptr),
              2);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(content.Requests().size(), 1u);
}

TEST_F(LOAuthHTTPTest, RequestsWithABodySendExactlyTheirHeadAndBody)
{
    // An empty body sends "Content-Length: 0" and leaves out the content type even when one is
    // given, as the DELETE case shows. In the PUT case the trailer follows the blank line with a
    // CRLF of its own and is not counted: the length says 2 while 7 bytes follow the head, "--x",
    // CRLF and "{}".
    struct Case {
        const char* method;
        const char* body;
        const char* contentType;
        const char* trailer;
        const char* expected;
    } cases[] = {
        {"POST", "a=b", "application/x-www-form-urlencoded", "",
         "POST /token HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer t\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=b"},
        {"DELETE", "", "application/json", "",
         "DELETE /token HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer t\r\nContent-Length: 0\r\n\r\n"},
        {"PUT", "{}", "", "--x",
         "PUT /token HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer t\r\nContent-Length: 2\r\n\r\n--x\r\n{}"},
    };
    for (const Case& c : cases) {
        AnsweringServer server("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nDone");
        StopProcess process;
        // The body is passed as a string and the file path as null; the upload test further down
        // does it the other way round.
        LStringLongTemplate<char> headers("Authorization: Bearer t"), trailer(c.trailer), body(c.body), response;
        int status = 0;
        ASSERT_EQ(LOAuthHTTPPutPostData(process, c.method, server.Url("/token").c_str(), headers, trailer, nullptr,
                                        &body, &response, c.contentType, kLOAuthHTTPStatusLimitMs, &status),
                  0)
            << c.method;
        EXPECT_EQ(status, 200);
        EXPECT_EQ(std::string(response.GetString()), "Done");
        // Exactly one request may arrive, so a POST or DELETE is not silently sent twice.
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0], c.expected);
    }
}

TEST_F(LOAuthHTTPTest, AnswersAreReadByLengthChunksOrLines)
{
    // Chunk extensions such as ";x=y" and trailer lines after the last chunk are skipped. With
    // neither length nor chunks the body is read as lines, joined without their line ends up to
    // the first empty line: "{\"a\":", "1}" and "rest" are kept, "after" is not. If both framings
    // are named, the length decides: the 400 answer gives its 7 bytes as they are.
    struct Case {
        const char* answer;
        int result;
        const char* body;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0, "hello"},
        {"HTTP/1.1 201 Created\r\ntransfer-encoding: Chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n", 0,
         "abcde"},
        {"HTTP/1.1 200 OK\r\n\r\n{\"a\":\r\n1}\r\nrest\r\n\r\nafter", 0, "{\"a\":1}rest"},
        {"HTTP/1.1 200 OK\r\n\r\nno end of line", 0, "no end of line"},
        {"HTTP/1.1 409 Conflict\r\nContent-Length: 0\r\n\r\n", 2, ""},
        {"HTTP/1.1 400 Bad\r\nContent-Length: 7\r\nTransfer-Encoding: chunked\r\n\r\n{\"e\":1}", 2, "{\"e\":1}"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", 2, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", 2, ""},
    };
    for (const Case& c : cases) {
        AnsweringServer server(c.answer);
        StopProcess process;
        // Starting from "old" shows that the response is replaced on failure too. A bad chunk size
        // or a body shorter than its length leaves it empty, not partly filled.
        LStringLongTemplate<char> body("x=1"), response("old");
        EXPECT_EQ(LOAuthHTTPPutPostData(process, "POST", server.Url("/p").c_str(), m_none, m_none, nullptr, &body,
                                        &response, "text/plain", 5000),
                  c.result)
            << c.answer;
        EXPECT_EQ(std::string(response.GetString()), c.body) << c.answer;
    }
}

TEST_F(LOAuthHTTPTest, FileUploadsStreamTheFileAndReportTheirProgress)
{
    // The first status line shows whole kilobytes, rounded down: after one block of 32768 bytes
    // that is 32, and 100000 / 1024 gives 97. The 60000 byte file gets the line without amounts.
    struct Case {
        size_t size;
        const char* firstLine;
    } cases[] = {{100000, "Uploading File... [32 of 97 KB]"}, {60000, "Uploading File..."}};
    for (const Case& c : cases) {
        std::string bytes;
        // The pattern repeats every 251 bytes, which does not divide the block size of 32768. A
        // block sent twice or out of order would therefore not match.
        for (size_t i = 0; i < c.size; ++i)
            bytes += static_cast<char>(i * 13 % 251);
        const std::string path = m_folder + "/up.bin";
        WriteFile(path, bytes);
        AnsweringServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
        RecordingProcess process;
        LStringLongTemplate<char> response;
        ASSERT_EQ(LOAuthHTTPPutPostData(process, "PUT", server.Url("/upload").c_str(), m_none, m_none, path.c_str(),
                                        nullptr, &response, "application/octet-stream", 5000),
                  0);
        ASSERT_FALSE(process.detail.empty());
        EXPECT_EQ(process.detail.front(), c.firstLine);
        // One status line for each block, with the last partial block counted: 100000 bytes give 4
        // lines and 60000 give 2.
        EXPECT_EQ(process.detail.size(), (c.size + 32767) / 32768);
        const std::string request = server.Requests().at(0);
        const std::string head = "PUT /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                                 "Content-Length: " +
                                 std::to_string(c.size) + "\r\n\r\n";
        EXPECT_EQ(request.substr(0, head.size()), head);
        // Compared inside EXPECT_TRUE, so a mismatch reports false and does not print the whole
        // file.
        EXPECT_TRUE(request.substr(head.size()) == bytes);
    }

    // A missing source fails before anything is sent.
    AnsweringServer server("HTTP/1.1 200 OK\r\n\r\n");
    StopProcess process;
    // The response pointer is null as well, which the call has to bear while it fails.
    EXPECT_EQ(LOAuthHTTPPutPostData(process, "PUT", server.Url("/upload").c_str(), m_none, m_none,
                                    (m_folder + "/absent").c_str(), nullptr, nullptr, "", 5000),
              2);
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(LOAuthHTTPTest, HostileAnswersFailQuicklyWithoutHoldingWhatTheyClaim)
{
    // A single header line of more than 70000 characters, used after the loop to show that a head
    // cannot grow without bound.
    const std::string longLine = "X-Long: " + std::string(70000, 'a') + "\r\n";
    // Two of the numbers are 2 to the power of 64, once in decimal and once in hex. In 64 bits
    // they would wrap to 0 and look like an empty body or a last chunk, so the overflow has to be
    // noticed. The other two fit but claim far more than the three bytes that follow.
    const char* answers[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\nabc",
        "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\nabc",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFF\r\nabc",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\nabc",
    };
    for (const char* answer : answers) {
        AnsweringServer server(answer);
        StopProcess process;
        LStringLongTemplate<char> body("a"), response;
        const long long start = NowMs();
        EXPECT_EQ(LOAuthHTTPPutPostData(process, "POST", server.Url("/p").c_str(), m_none, m_none, nullptr, &body,
                                        &response, "", 5000),
                  2)
            << answer;
        // Below the limit of 5000 ms passed to the call, so the failure has to come from the claim
        // or the early close and not from a timeout.
        EXPECT_LT(NowMs() - start, 3000) << answer;
        // The same claims to a GET into a string.
        EXPECT_EQ(LOAuthHTTPGetData(process, server.Url("/g").c_str(), m_none, m_none, nullptr, &response, nullptr,
                                    false, nullptr),
                  std::string(answer).find("chunked") == std::string::npos ? 2 : 0)
            << answer;
    }
    AnsweringServer server("HTTP/1.1 200 OK\r\n" + longLine + "\r\nbody");
    StopProcess process;
    LStringLongTemplate<char> response;
    EXPECT_EQ(LOAuthHTTPGetData(process, server.Url("/g").c_str(), m_none, m_none, nullptr, &response, nullptr, false,
                                nullptr),
              2);
    // Port 99999 is above the highest possible port, 65535. It must be refused and not cut down to
    // 16 bits, which would lead to some other port.
    EXPECT_EQ(LOAuthHTTPGetData(process, "http://127.0.0.1:99999/x", m_none, m_none, nullptr, &response, nullptr,
                                false, nullptr),
              2);
}

TEST_F(LOAuthHTTPTest, StopsEndEveryWaitWithinAStep)
{
    // Set before the call: no connection is made.
    AnsweringServer idle("HTTP/1.1 200 OK\r\n\r\n");
    StopProcess stopped;
    // The stop is set before the call, so the result has to be 1 and not 2, and the server must
    // see no connection.
    stopped.stop = true;
    LStringLongTemplate<char> response;
    EXPECT_EQ(LOAuthHTTPGetData(stopped, idle.Url("/a").c_str(), m_none, m_none, nullptr, &response, nullptr, false,
                                nullptr),
              1);
    EXPECT_EQ(idle.Connections(), 0);

    // A server that reads the request and then says nothing.
    ScriptedServer silent([&](int fd, int) {
        nettest::ReadRequest(fd);
        while (!silent.Stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    // Both functions are stopped 300 ms into the wait for an answer, since each could have a
    // waiting loop of its own.
    struct Step {
        bool get;
        long long stopAfterMs;
    } steps[] = {{true, 300}, {false, 300}};
    for (const Step& step : steps) {
        StopProcess process;
        process.StopIn(step.stopAfterMs);
        const long long start = NowMs();
        LStringLongTemplate<char> body("x"), answer;
        const LProcessResult result =
            step.get ? LOAuthHTTPGetData(process, silent.Url("/a").c_str(), m_none, m_none, nullptr, &answer, nullptr,
                                         false, nullptr)
                     : LOAuthHTTPPutPostData(process, "POST", silent.Url("/p").c_str(), m_none, m_none, nullptr,
                                             &body, &answer, "", kLOAuthHTTPStatusLimitMs);
        EXPECT_EQ(result, 1);
        // The call may take 200 ms beyond the stop, plus the slack for a busy machine. A wait that
        // looked for the stop only at its own time limit would overrun this.
        EXPECT_LT(NowMs() - start, step.stopAfterMs + 200 + nettest::kStopSlackMs);
    }
}

} // namespace
