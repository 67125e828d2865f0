#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// An X server of the test's own (Xvfb), so that what a test does to the
// keyboard or the screens touches no other test. The server reports its
// display on a pipe once it takes connections; it ends by itself when its
// last client leaves (-terminate), so that a test that dies leaves none
// behind. A server no client ever took would wait for ever, so it also ends
// with the test process. Start it before the first connection of the
// process: GDK opens the display of DISPLAY once.
class PrivateXServer {
public:
    ~PrivateXServer() { Stop(); }

    // Extra arguments after the server's own ("-screen 0 1440x900x24"...).
    // False with the reason when the server is missing or does not start
    // within the limit.
    bool Start(const std::vector<std::string>& arguments, std::string* reason)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            *reason = "no pipe";
            return false;
        }
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> argv = {"Xvfb"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        for (const char* a : {"-nolisten", "tcp", "-terminate", "-displayfd"})
            argv.push_back(a);
        argv.push_back(fd);
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() == 1)
                _exit(127);
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            // The server must not hold the test's descriptors (CTest's
            // output pipe among them) past the test.
            const int keep = fds[1];
            for (int d = 3; d < 1024; ++d)
                if (d != keep)
                    close(d);
            std::vector<char*> raw;
            for (std::string& a : argv)
                raw.push_back(a.data());
            raw.push_back(nullptr);
            execvp("Xvfb", raw.data());
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            *reason = "no fork";
            return false;
        }
        // The display number and a newline, once the server is ready.
        std::string number;
        const int limitMs = 20000;
        for (int waited = 0; waited < limitMs;) {
            pollfd p{fds[0], POLLIN, 0};
            const int ready = poll(&p, 1, 100);
            if (ready < 0)
                break;
            if (ready == 0) {
                waited += 100;
                continue;
            }
            char c;
            if (read(fds[0], &c, 1) != 1)
                break;
            if (c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            Stop();
            *reason = "Xvfb did not start";
            return false;
        }
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
        unsetenv("XAUTHORITY");
        setenv("GDK_BACKEND", "x11", 1);
        return true;
    }
    // Only for a server no client took: it ends by itself otherwise.
    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    const std::string& GetDisplay() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Whether a program is on PATH.
inline bool HasProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The standard output of a shell command; empty when it fails.
inline std::string CommandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}
