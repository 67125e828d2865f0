#pragma once

// A program started by a test with an argument vector, its standard error
// going to a file, and waited for with a limit.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is killed and reaped.
    ~ChildProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts program with argv[0] = program and the arguments, in the
    // environment of the test; standard error goes to errorFile (created
    // or truncated), standard input and output to the null device.
    bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& errorFile)
    {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> raw;
        for (std::string& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (err < 0 || null < 0) {
            if (err >= 0)
                close(err);
            if (null >= 0)
                close(null);
            return false;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(err, 2);
            execv(program.c_str(), raw.data());
            _exit(127);
        }
        close(err);
        close(null);
        return m_pid > 0;
    }

    pid_t GetPid() const { return m_pid; }
    bool Signal(int signal) const { return m_pid > 0 && kill(m_pid, signal) == 0; }

    // Waits at most the milliseconds for the child to end; true with its
    // wait status then.
    bool Wait(int milliseconds, int* status)
    {
        for (int waited = 0; m_pid > 0; waited += 20) {
            const pid_t done = waitpid(m_pid, status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                return true;
            }
            if (done < 0 || waited >= milliseconds)
                return false;
            const timespec pause{0, 20 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        return false;
    }

private:
    pid_t m_pid = -1;
};

} // namespace testsupport
