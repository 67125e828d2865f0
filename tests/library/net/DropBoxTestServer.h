#pragma once

// A loopback stand-in for the Dropbox hosts: the python3 TLS relay, with a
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

#include "library/core/LSettings.h"
#include "library/net/LDropBox.h"
#include "platform/net/PTLSContext.h"
#include "tests/library/net/NetTestSupport.h"
#include "tests/library/net/TLSRelay.h"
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

class Server {
public:
    using Route = std::function<std::string(const Request&)>;

    Server()
        : m_plain([this](int fd, int) { Serve(fd); })
    {
    }
    ~Server() { nettest::RemoveScratch(m_folder); }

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
        if (!m_relay.Start(m_plain.Port())) {
            why = "the relay did not start";
            return false;
        }
        return true;
    }

    // "localhost:port", what the host settings take.
    std::string Host() const { return "localhost:" + std::to_string(m_relay.Port()); }
    std::string Folder() const { return m_folder; }
    // The client's API and content hosts are this server; its sign-in page
    // is a host that never answers.
    void PointHostSettingsHere() const
    {
        LUserSettingSetString(kLDropBoxSection, kLDropBoxAPIHostKey, Host().c_str());
        LUserSettingSetString(kLDropBoxSection, kLDropBoxContentHostKey, Host().c_str());
        LUserSettingSetString(kLDropBoxSection, kLDropBoxAuthorizeHostKey, "auth.invalid:8443");
    }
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
    nettest::ScriptedServer m_plain;
    nettest::TLSRelay m_relay; // stops before the plain server
};

} // namespace dropboxtest
