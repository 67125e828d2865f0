#pragma once

// Loopback servers for the network tests: a scripted server on a thread of
// the test (each accepted connection handed to a function), an openssl
// s_server -WWW over a scratch folder with a certificate for "localhost"
// that the test alone trusts, and a job context whose stop request a test
// raises at a chosen moment.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/core/LProcess.h"
#include "library/core/LThread.h"
#include "tests/support/ProcessGroup.h"

namespace nettest {

// A stop must be seen within one 200 ms step of waiting; this much more is
// allowed for a loaded machine's scheduling, and more under ThreadSanitizer,
// which runs the client several times slower (996 ms seen for a 750 ms bound
// at load 30). The silent test servers stall for 4 s, so a stop that is not
// seen still fails there.
#if defined(__SANITIZE_THREAD__)
constexpr long long kStopSlackMs = 1000;
#else
constexpr long long kStopSlackMs = 250;
#endif

inline long long NowMs()
{
    return testsupport::MonotonicMs();
}

// Stops when told, or once its stop time has come.
class StopProcess : public LProcessInterface {
public:
    bool IsToStop() override
    {
        const long long at = stopAtMs.load();
        return stop.load() || (at >= 0 && NowMs() >= at);
    }
    int ProcessWait(unsigned ms) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return IsToStop() ? LProcessWaitStopRequested : LProcessWaitSignaled;
    }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return LProcessWaitTimedOut; }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return LProcessWaitTimedOut; }
    void SetProgress(double fraction) override { progress = fraction; }
    void StopIn(long long ms) { stopAtMs = NowMs() + ms; }

    std::atomic<bool> stop{false};
    std::atomic<long long> stopAtMs{-1};
    double progress = 0;
};

// A listening socket on an address of the loopback net; port 0 picks one.
inline int Listen(const char* address, int& port, int backlog = 16)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    socklen_t size = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// Reads what the peer sends until the head's empty line (and the body that
// its Content-Length announces), within a second of quiet.
inline std::string ReadRequest(int fd)
{
    std::string text;
    size_t want = std::string::npos;
    char buffer[4096];
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        const size_t end = text.find("\r\n\r\n");
        if (end != std::string::npos && want == std::string::npos) {
            want = end + 4;
            const size_t at = text.find("Content-Length: ");
            if (at != std::string::npos && at < end)
                want += std::strtoull(text.c_str() + at + 16, nullptr, 10);
        }
        if (want != std::string::npos && text.size() >= want)
            break;
    }
    return text;
}

inline bool SendAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Accepts connections on 127.0.0.1 and hands each to the handler, which
// closes nothing itself; the requests it read are kept.
class ScriptedServer {
public:
    using Handler = std::function<void(int fd, int index)>;

    explicit ScriptedServer(Handler handler, const char* address = "127.0.0.1") : m_handler(std::move(handler))
    {
        m_listen = Listen(address, m_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedServer()
    {
        m_stop = true;
        m_thread.join();
        if (m_listen >= 0)
            close(m_listen);
    }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int Connections() const { return m_count.load(); }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    void Keep(const std::string& request)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(request);
    }
    // Set when the test is over, for handlers that stall.
    bool Stopping() const { return m_stop.load(); }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd p = {m_listen, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            m_handler(fd, m_count++);
            close(fd);
        }
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_count{0};
    std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

inline std::string MakeScratch(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

inline void RemoveScratch(const std::string& folder)
{
    if (!folder.empty() && folder.rfind("/tmp/", 0) == 0)
        std::system(("rm -rf '" + folder + "'").c_str());
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Decodes base64; a strict decode answers "<not base64: c>" at the first
// character outside the alphabet, a lenient one passes over line breaks,
// padding and anything else.
inline std::string DecodeBase64(const std::string& text, bool strict = false)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const size_t i = alphabet.find(c);
        if (i == std::string::npos) {
            if (strict)
                return "<not base64: " + std::string(1, c) + ">";
            continue;
        }
        value = (value << 6) | unsigned(i);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((value >> bits) & 0xff));
        }
    }
    return out;
}

inline std::string DecodeStrictBase64(const std::string& text)
{
    return DecodeBase64(text, true);
}

inline bool CanConnect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return up;
}

// openssl s_server -WWW serving the files of its folder over TLS.
class TLSServer {
public:
    bool Start()
    {
        if (std::system("command -v openssl >/dev/null 2>&1") != 0)
            return false;
        m_www = MakeScratch("duveziz-tls-");
        if (std::system(("cd '" + m_www +
                         "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
                         "-subj /CN=localhost -addext subjectAltName=DNS:localhost >/dev/null 2>&1")
                            .c_str()) != 0)
            return false;
        int port = 0;
        const int probe = Listen("127.0.0.1", port);
        close(probe);
        m_port = port;
        if (!m_server.Start({"openssl", "s_server", "-quiet", "-accept", "127.0.0.1:" + std::to_string(m_port),
                             "-cert", "cert.pem", "-key", "key.pem", "-WWW"},
                            {}, m_www + "/server.log", m_www))
            return false;
        return testsupport::PollUntil([&] { return CanConnect(m_port); }, 10000);
    }
    ~TLSServer()
    {
        m_server.Kill();
        RemoveScratch(m_www);
    }
    std::string Certificate() const { return m_www + "/cert.pem"; }
    std::string Folder() const { return m_www; }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "https://localhost:" + std::to_string(m_port) + path; }

private:
    std::string m_www;
    int m_port = 0;
    testsupport::ProcessGroup m_server;
};

// A TLS server of python3's own, run as "python3 script cert key folder":
// it writes its port to "port", each request (head and body) to "request",
// and answers with the text of "answer" as a JSON body.
inline const char* kRecordingTLSServerScript = R"(
import os, re, socket, ssl, sys
cert, key, folder = sys.argv[1:4]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = socket.socket()
server.bind(('127.0.0.1', 0))
server.listen(5)
with open(folder + '/port.tmp', 'w') as f:
    f.write(str(server.getsockname()[1]))
os.rename(folder + '/port.tmp', folder + '/port')
while True:
    connection, _ = server.accept()
    try:
        tls = context.wrap_socket(connection, server_side=True)
        data = b''
        while b'\r\n\r\n' not in data:
            piece = tls.recv(65536)
            if not piece:
                break
            data += piece
        head = data.split(b'\r\n\r\n')[0]
        found = re.search(rb'Content-Length: (\d+)', head)
        want = len(head) + 4 + (int(found.group(1)) if found else 0)
        while len(data) < want:
            piece = tls.recv(65536)
            if not piece:
                break
            data += piece
        with open(folder + '/request', 'wb') as f:
            f.write(data)
        with open(folder + '/answer', 'rb') as f:
            answer = f.read()
        tls.sendall(b'HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n' + answer)
        tls.close()
    except Exception:
        connection.close()
)";

} // namespace nettest
