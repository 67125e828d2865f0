#pragma once

// Runs the tools that write a benchmark's input files, quietly.

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace bench {

// Runs argv with standard input, output and error on /dev/null; its exit
// status, or -1 when it could not be started or ended by a signal. usage,
// when given, receives what the child used (its peak resident size, its
// CPU time).
inline int RunQuietly(const std::vector<std::string>& args, struct rusage* usage = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    struct rusage used {};
    while (wait4(pid, &status, 0, &used) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (usage)
        *usage = used;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace bench
