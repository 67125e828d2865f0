#pragma once

// A program a test starts and must never leave behind: it runs in a
// process group of its own with its output in a log file, every wait has a
// limit, and the destructor kills the whole group when it still runs.
//
//   testsupport::ProcessGroup app;
//   app.Start({"./run.sh", "score.mvd"}, {{"HOME", home}}, folder + "/app.log");
//   app.WaitExit(10000, &status);
//
// RunWithin runs a helper program (xdotool, import, pdftoppm ...) to its
// end, killed when it outlasts its limit.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

inline long long MonotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Polls the condition every stepMs until it holds or limitMs pass; whether
// it held.
inline bool PollUntil(const std::function<bool()>& condition, int limitMs, int stepMs = 25)
{
    const long long end = MonotonicMs() + limitMs;
    for (;;) {
        if (condition())
            return true;
        if (MonotonicMs() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

// The environment of this process with the changes (an empty value unsets).
inline std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (!changes.count(name))
            env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty())
            env.push_back(name + "=" + value);
    return env;
}

// The environment of a program started on the X server of the display
// with its own HOME and XDG folders under root: the desktop's settings,
// the session bus and the accessibility bridge stay out of reach.
inline std::map<std::string, std::string> FreshDesktopEnvironment(const std::string& root, const std::string& display)
{
    return {{"DISPLAY", display},
            {"XAUTHORITY", ""},
            {"HOME", root + "/home"},
            {"XDG_CONFIG_HOME", root + "/config"},
            {"XDG_DATA_HOME", root + "/data"},
            {"XDG_CACHE_HOME", root + "/cache"},
            {"XDG_RUNTIME_DIR", root + "/runtime"},
            {"GSETTINGS_BACKEND", "memory"},
            {"GDK_BACKEND", "x11"},
            {"GTK_THEME", "Adwaita"},
            {"NO_AT_BRIDGE", "1"},
            {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
}

class ProcessGroup {
public:
    ProcessGroup() = default;
    ~ProcessGroup() { Kill(); }
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;

    // Starts args (args[0] looked up on PATH) in the folder (empty: this
    // one) with standard input on /dev/null and standard output and error
    // in the log file. False when it could not be started.
    bool Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               const std::string& logPath, const std::string& folder = "")
    {
        Kill();
        m_log = logPath;
        std::vector<std::string> envStrings = EnvironmentWith(env);
        std::vector<char*> argv, envp;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : envStrings)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // fork rather than posix_spawn: the child changes folder first.
        const pid_t pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            setpgid(0, 0);
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (in < 0 || out < 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            if (!folder.empty() && chdir(folder.c_str()) != 0)
                _exit(126);
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        setpgid(pid, pid);
        m_pid = pid;
        m_exited = false;
        m_status = -1;
        return true;
    }

    pid_t Pid() const { return m_pid; }

    bool Running()
    {
        Reap(false);
        return m_pid > 0 && !m_exited;
    }

    // Waits up to limitMs for the program to end; its exit status in
    // *status (128 + the signal when a signal ended it).
    bool WaitExit(int limitMs, int* status = nullptr)
    {
        const bool ended = PollUntil([&] { return !Running(); }, limitMs, 20);
        if (ended && status)
            *status = m_status;
        return ended;
    }

    // The signal to the program itself (not its group: a quit reaches the
    // program as a user's would).
    bool Signal(int sig) { return Running() && kill(m_pid, sig) == 0; }

    // Ends the group at once and reaps the program.
    void Kill()
    {
        if (m_pid > 0 && !m_exited) {
            kill(-m_pid, SIGKILL);
            Reap(true);
        }
    }

    // What the program wrote so far.
    std::string Log() const
    {
        std::ifstream in(m_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    void Reap(bool block)
    {
        if (m_pid <= 0 || m_exited)
            return;
        int status = 0;
        pid_t r;
        do
            r = waitpid(m_pid, &status, block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == m_pid) {
            m_exited = true;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        } else if (r < 0) {
            m_exited = true;
        }
    }

    pid_t m_pid = -1;
    bool m_exited = true;
    int m_status = -1;
    std::string m_log;
};

// A finished helper program: exit status (-1 when it did not start, 124
// when it was killed at its limit) and standard output; standard error
// apart.
struct LimitedRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline LimitedRun RunWithin(const std::vector<std::string>& args, int limitMs)
{
    LimitedRun run;
    char outPattern[] = "/tmp/runwithin-outXXXXXX";
    char errPattern[] = "/tmp/runwithin-errXXXXXX";
    const int outFd = mkstemp(outPattern);
    const int errFd = mkstemp(errPattern);
    if (outFd < 0 || errFd < 0) {
        if (outFd >= 0)
            close(outFd), unlink(outPattern);
        if (errFd >= 0)
            close(errFd), unlink(errPattern);
        return run;
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        const long long end = MonotonicMs() + limitMs;
        for (;;) {
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (r < 0 && errno != EINTR)
                break;
            if (MonotonicMs() >= end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                run.status = 124;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    close(outFd);
    close(errFd);
    auto slurp = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    run.out = slurp(outPattern);
    run.err = slurp(errPattern);
    unlink(outPattern);
    unlink(errPattern);
    return run;
}

} // namespace testsupport
