#pragma once

// A loopback stand-in for the Dropbox hosts: a python3 TLS relay with a
// certificate that the test alone trusts, in front of a scripted plain
// server that records every request (head, the start of the body, its
// length and its first and last bytes) and answers with what the test's
// route returns.

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/PTLSContext.h"
#include "tests/library/net/NetTestSupport.h"
#include "tests/support/ProcessGroup.h"

namespace dropboxtest {

struct Request {
    std::string method;
    std::string path;
    std::string head; // request line and header lines, CR LF kept
    std::string body; // at most the first MiB
    unsigned long long bodyLength = 0;
    int firstByte = -1;
    int lastByte = -1;

    // The value of a header line (name without the colon), or "".
    std::string Header(const std::string& name) const
    {
        const std::string key = "\r\n" + name + ": ";
        const size_t at = head.find(key);
        if (at == std::string::npos)
            return "";
        const size_t start = at + key.size();
        return head.substr(start, head.find("\r\n", start) - start);
    }
};

// A whole answer with a Content-Length.
inline std::string Reply(int status, const std::string& body, const char* type = "application/json")
{
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Relays each TLS connection to the plain server: the request (head and
// announced body) first, then the answer until the plain server closes.
const char kRelay[] = R"(
import os, re, socket, ssl, sys, threading
cert, key, folder, backend = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(('127.0.0.1', 0))
server.listen(16)
with open(folder + '/port.tmp', 'w') as f:
    f.write(str(server.getsockname()[1]))
os.rename(folder + '/port.tmp', folder + '/port')

def relay(connection):
    plain = None
    try:
        connection.settimeout(30)
        tls = context.wrap_socket(connection, server_side=True)
        plain = socket.create_connection(('127.0.0.1', backend))
        data = b''
        while b'\r\n\r\n' not in data:
            piece = tls.recv(65536)
            if not piece:
                break
            data += piece
        head, _, rest = data.partition(b'\r\n\r\n')
        found = re.search(rb'(?im)^content-length: *(\d+)', head)
        due = (int(found.group(1)) if found else 0) - len(rest)
        plain.sendall(data)
        while due > 0:
            piece = tls.recv(min(due, 1 << 20))
            if not piece:
                break
            plain.sendall(piece)
            due -= len(piece)
        plain.shutdown(socket.SHUT_WR)
        while True:
            piece = plain.recv(65536)
            if not piece:
                break
            tls.sendall(piece)
        try:
            tls.unwrap()
        except Exception:
            pass
    except Exception:
        pass
    finally:
        try:
            connection.close()
        except Exception:
            pass
        if plain:
            plain.close()

while True:
    connection, _ = server.accept()
    threading.Thread(target=relay, args=(connection,), daemon=True).start()
)";

class Server {
public:
    using Route = std::function<std::string(const Request&)>;

    Server()
        : m_plain([this](int fd, int) { Serve(fd); })
    {
    }
    ~Server()
    {
        m_relay.Kill();
        PTLSSetExtraTrustedCertificates(nullptr);
        nettest::RemoveScratch(m_folder);
    }

    // False (with the reason) when openssl or python3 is missing here.
    bool Start(std::string& why)
    {
        if (std::system("command -v openssl >/dev/null 2>&1") != 0) {
            why = "openssl is not installed";
            return false;
        }
        if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
            why = "python3 is not installed";
            return false;
        }
        m_folder = nettest::MakeScratch("duveziz-dropbox-");
        if (std::system(("cd '" + m_folder +
                         "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
                         "-subj /CN=localhost -addext subjectAltName=DNS:localhost >/dev/null 2>&1")
                            .c_str()) != 0) {
            why = "no certificate could be made";
            return false;
        }
        std::ofstream(m_folder + "/relay.py") << kRelay;
        if (!m_relay.Start({"python3", m_folder + "/relay.py", m_folder + "/cert.pem", m_folder + "/key.pem",
                            m_folder, std::to_string(m_plain.Port())},
                           {}, m_folder + "/relay.log", m_folder) ||
            !testsupport::PollUntil([&] { return ReadPort() > 0; }, 10000)) {
            why = "the relay did not start";
            return false;
        }
        m_port = ReadPort();
        PTLSSetExtraTrustedCertificates((m_folder + "/cert.pem").c_str());
        return true;
    }

    // "localhost:port", what the host settings take.
    std::string Host() const { return "localhost:" + std::to_string(m_port); }
    std::string Folder() const { return m_folder; }
    void SetRoute(Route route)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_route = std::move(route);
    }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.clear();
    }
    bool Stopping() const { return m_plain.Stopping(); }

private:
    int ReadPort() const
    {
        std::ifstream in(m_folder + "/port");
        int port = 0;
        in >> port;
        return port;
    }

    static bool ReadSome(int fd, char* buffer, size_t size, ssize_t& n)
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            return false;
        n = recv(fd, buffer, size, 0);
        return n > 0;
    }

    void Serve(int fd)
    {
        Request request;
        std::string data;
        std::vector<char> buffer(1 << 16);
        ssize_t n = 0;
        size_t end = std::string::npos;
        while ((end = data.find("\r\n\r\n")) == std::string::npos && ReadSome(fd, buffer.data(), buffer.size(), n))
            data.append(buffer.data(), static_cast<size_t>(n));
        if (end == std::string::npos)
            return;
        request.head = data.substr(0, end + 2);
        std::istringstream line(request.head);
        line >> request.method >> request.path;
        const std::string lengthText = request.Header("Content-Length");
        const unsigned long long due = lengthText.empty() ? 0 : std::stoull(lengthText);
        auto take = [&](const char* p, size_t count) {
            if (count == 0)
                return;
            if (request.bodyLength == 0)
                request.firstByte = static_cast<unsigned char>(p[0]);
            request.lastByte = static_cast<unsigned char>(p[count - 1]);
            const size_t room = (1u << 20) > request.body.size() ? (1u << 20) - request.body.size() : 0;
            request.body.append(p, count < room ? count : room);
            request.bodyLength += count;
        };
        take(data.data() + end + 4, data.size() - end - 4);
        while (request.bodyLength < due && ReadSome(fd, buffer.data(), buffer.size(), n))
            take(buffer.data(), static_cast<size_t>(n));
        Route route;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(request);
            route = m_route;
        }
        const std::string answer = route ? route(request) : Reply(404, "{}");
        nettest::SendAll(fd, answer);
    }

    std::mutex m_lock;
    Route m_route;
    std::vector<Request> m_requests;
    std::string m_folder;
    int m_port = 0;
    testsupport::ProcessGroup m_relay;
    nettest::ScriptedServer m_plain;
};

} // namespace dropboxtest
