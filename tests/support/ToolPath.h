#pragma once

// Finding the programs the build makes and running programs from tests.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// A program's exit status (-1 when it did not start or did not exit) and
// what it wrote to stdout and stderr together.
struct ProgramRun {
    int status = -1;
    std::string output;
};

// args[0] is looked up on PATH.
inline ProgramRun RunProgram(const std::vector<std::string>& args)
{
    ProgramRun run;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        run.output = "cannot start " + args[0];
        return run;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

// The value of "Key:" in pdfinfo's answer, "" without it.
inline std::string PdfInfoField(const std::string& info, const std::string& key)
{
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + ":", 0) == 0) {
            const size_t at = line.find_first_not_of(' ', key.size() + 1);
            return at == std::string::npos ? std::string() : line.substr(at);
        }
    return {};
}

// pdfinfo's value of the key for the file.
inline std::string PdfInfoOfFile(const std::string& pdf, const std::string& key)
{
    return PdfInfoField(RunProgram({"pdfinfo", pdf}).output, key);
}

inline bool PathExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A tool the build makes, named by the environment variable when that is
// set; otherwise it sits in the build tree beside the tests, in
// tools/<name>/. Empty when it is not there.
inline std::string BuiltToolPath(const char* variable, const char* name)
{
    if (const char* set = std::getenv(variable))
        return set;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string build(self);
    build = build.substr(0, build.rfind('/'));  // .../tests
    build = build.substr(0, build.rfind('/'));  // the build tree
    const std::string tool(name);
    for (const std::string& candidate : {"/tools/" + tool + "/" + tool, "/" + tool}) {
        const std::string path = build + candidate;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return "";
}

inline std::string PaintCardToolPath() { return BuiltToolPath("DUVEZIZ_PAINT_CARD", "paint-card"); }

} // namespace testsupport
