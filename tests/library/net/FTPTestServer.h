/*
 * Answers FTP control connections from a fixed table of replies, so that an upload client can log
 * on, change folder and store files without a real server. ScriptedServer hands each connection to
 * Serve, which takes commands from ReadLine one at a time and finishes each before it reads the
 * next. A PASV opens a listening socket that the following STOR accepts its data connection from.
 * The command log and the stored files are shared with the test through Commands and Files, which
 * return copies made under m_lock.
 */
#pragma once

// A loopback FTP server for the upload tests: passive mode only, one
// accepted folder, passwords checked against one; it keeps the commands it
// got and the files stored under their names.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/library/net/NetTestSupport.h"

namespace nettest {

class FTPServer {
public:
    FTPServer(std::string password, std::string folder)
        : m_password(std::move(password)), m_folder(std::move(folder)), m_server([this](int fd, int) { Serve(fd); })
    {
    }

    int Port() const { return m_server.Port(); }
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_commands;
    }
    std::map<std::string, std::string> Files()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_files;
    }

private:
    // Bytes received past the first CR LF stay in pending for the next call, so two commands that
    // arrive in one packet are both seen. False means that 10 seconds passed without data, or that
    // the peer closed or failed, and it ends the session.
    static bool ReadLine(int fd, std::string& pending, std::string& line)
    {
        for (;;) {
            const size_t end = pending.find("\r\n");
            if (end != std::string::npos) {
                line = pending.substr(0, end);
                pending.erase(0, end + 2);
                return true;
            }
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0)
                return false;
            char buffer[1024];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            pending.append(buffer, size_t(n));
        }
    }

    void Serve(int fd)
    {
        SendAll(fd, "220 test FTP\r\n");
        std::string pending, line;
        int data = -1;
        while (ReadLine(fd, pending, line)) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // The argument of PASS is left out of the log, so a test compares against the bare
                // word "PASS".
                m_commands.push_back(line.rfind("PASS ", 0) == 0 ? "PASS" : line);
            }
            const std::string verb = line.substr(0, line.find(' '));
            const std::string argument = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
            if (verb == "USER") {
                SendAll(fd, "331 password please\r\n");
            } else if (verb == "PASS") {
                SendAll(fd, argument == m_password ? "230 in\r\n" : "530 refused\r\n");
            } else if (verb == "FEAT") {
                SendAll(fd, "211-Features:\r\n SIZE\r\n211 End\r\n");
            } else if (verb == "CWD") {
                SendAll(fd, argument == m_folder ? "250 there\r\n" : "550 no such folder\r\n");
            } else if (verb == "TYPE" || verb == "NOOP" || verb == "OPTS") {
                SendAll(fd, "200 ok\r\n");
            } else if (verb == "PASV") {
                int port = 0;
                if (data >= 0)
                    close(data);
                // The port comes back through the argument and goes out as two bytes: 50000 is
                // sent as 195,80, since 195 * 256 + 80 = 50000. A listener left by an earlier PASV
                // is closed first, so one at most is open.
                data = Listen("127.0.0.1", port);
                SendAll(fd, "227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                                std::to_string(port % 256) + ")\r\n");
            } else if (verb == "STOR" && data >= 0) {
                // Reached only after a PASV; without one, STOR falls through to the 502 at the
                // end. The client marks the end of the file by closing the data connection, which
                // is what ends the receive loop.
                SendAll(fd, "150 go on\r\n");
                pollfd p = {data, POLLIN, 0};
                const int connection = poll(&p, 1, 10000) > 0 ? accept(data, nullptr, nullptr) : -1;
                std::string content;
                char buffer[4096];
                ssize_t n;
                while (connection >= 0 && (n = recv(connection, buffer, sizeof buffer, 0)) > 0)
                    content.append(buffer, size_t(n));
                if (connection >= 0)
                    close(connection);
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_files[argument] = content;
                }
                SendAll(fd, "226 stored\r\n");
            } else if (verb == "SIZE") {
                // The lock stays held while the reply is built, because found points into m_files.
                std::lock_guard<std::mutex> guard(m_lock);
                const auto found = m_files.find(argument);
                SendAll(fd, found == m_files.end() ? "550 none\r\n"
                                                   : "213 " + std::to_string(found->second.size()) + "\r\n");
            } else if (verb == "QUIT") {
                SendAll(fd, "221 bye\r\n");
                break;
            } else {
                SendAll(fd, "502 not here\r\n");
            }
        }
        if (data >= 0)
            close(data);
    }

    std::string m_password, m_folder;
    std::mutex m_lock;
    std::vector<std::string> m_commands;
    std::map<std::string, std::string> m_files;
    // Declared last, so the members that Serve uses exist before the server does and are destroyed
    // after it.
    ScriptedServer m_server;
};

} // namespace nettest
