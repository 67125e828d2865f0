#pragma once

// A loopback SMTP server for the senders' tests: it greets, accepts every
// command (AUTH LOGIN asks for the user name and the password), keeps the
// whole transcript of what the client sent and ends at QUIT.

#include <poll.h>
#include <sys/socket.h>

#include <mutex>
#include <string>

#include "tests/library/net/NetTestSupport.h"

namespace nettest {

class SMTPServer {
public:
    SMTPServer() : m_server([this](int fd, int) { Serve(fd); }) {}

    int Port() const { return m_server.Port(); }
    int Connections() const { return m_server.Connections(); }
    std::string Transcript()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_transcript;
    }

private:
    void Serve(int fd)
    {
        SendAll(fd, "220 test ESMTP\r\n");
        std::string pending;
        bool inData = false;
        int authStep = 0;
        for (;;) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0)
                return;
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_transcript.append(buffer, size_t(n));
            }
            pending.append(buffer, size_t(n));
            size_t end;
            while ((end = pending.find("\r\n")) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                if (inData) {
                    if (line == ".") {
                        inData = false;
                        SendAll(fd, "250 queued\r\n");
                    }
                    continue;
                }
                if (authStep == 1) {
                    authStep = 2;
                    SendAll(fd, "334 UGFzc3dvcmQ6\r\n");
                } else if (authStep == 2) {
                    authStep = 0;
                    SendAll(fd, "235 accepted\r\n");
                } else if (line.rfind("AUTH LOGIN", 0) == 0) {
                    authStep = 1;
                    SendAll(fd, "334 VXNlcm5hbWU6\r\n");
                } else if (line == "DATA") {
                    inData = true;
                    SendAll(fd, "354 go on\r\n");
                } else if (line == "QUIT") {
                    SendAll(fd, "221 bye\r\n");
                    return;
                } else {
                    SendAll(fd, "250 ok\r\n");
                }
            }
        }
    }

    std::mutex m_lock;
    std::string m_transcript;
    ScriptedServer m_server;
};

} // namespace nettest
