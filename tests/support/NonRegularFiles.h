#pragma once

// Paths that name no regular file (a FIFO, a folder, a device), and a way
// to hand one to a reader that cannot hang the test run when the reader
// blocks: the reader runs in a child process that an alarm ends.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

struct NonRegularPath {
    const char* kind;
    std::string path;
};

class NonRegularPaths {
public:
    NonRegularPaths()
    {
        std::string pattern = "/tmp/nonregularXXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        const std::string fifo = m_root + "/fifo";
        const std::string folder = m_root + "/folder";
        if (mkfifo(fifo.c_str(), 0600) != 0 || mkdir(folder.c_str(), 0700) != 0)
            return;
        m_paths = {{"FIFO", fifo}, {"folder", folder}, {"device", "/dev/zero"}};
    }
    ~NonRegularPaths()
    {
        std::error_code error;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, error);
    }
    NonRegularPaths(const NonRegularPaths&) = delete;
    NonRegularPaths& operator=(const NonRegularPaths&) = delete;

    // Empty when the fixture could not be made.
    const std::vector<NonRegularPath>& Get() const { return m_paths; }

private:
    std::string m_root;
    std::vector<NonRegularPath> m_paths;
};

enum class ReaderOutcome { Refused, Accepted, Blocked, Crashed };

inline const char* ReaderOutcomeText(ReaderOutcome outcome)
{
    switch (outcome) {
    case ReaderOutcome::Refused:
        return "refused";
    case ReaderOutcome::Accepted:
        return "accepted";
    case ReaderOutcome::Blocked:
        return "blocked";
    case ReaderOutcome::Crashed:
        return "crashed";
    }
    return "?";
}

// refused(path) is true when the reader turned the path down the way it
// should. It runs in a child: a reader still waiting after the deadline
// is ended by the alarm and reported as blocked.
inline ReaderOutcome RunReaderInChild(const std::function<bool(const char*)>& refused,
                                      const std::string& path, unsigned deadlineSeconds = 10)
{
    const pid_t pid = fork();
    if (pid < 0)
        return ReaderOutcome::Crashed;
    if (pid == 0) {
        signal(SIGALRM, SIG_DFL);
        alarm(deadlineSeconds);
        _exit(refused(path.c_str()) ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return ReaderOutcome::Crashed;
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? ReaderOutcome::Blocked : ReaderOutcome::Crashed;
    if (!WIFEXITED(status))
        return ReaderOutcome::Crashed;
    return WEXITSTATUS(status) == 0 ? ReaderOutcome::Refused : ReaderOutcome::Accepted;
}

// A file of size bytes that takes no room on the disc.
inline bool MakeSparseFile(const std::string& path, uint64_t size)
{
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    return close(fd) == 0 && ok;
}

} // namespace testsupport
