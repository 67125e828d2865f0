// The start of a console tool: `render-score --help` from its spawn to its
// exit (wall time, goal 20 ms) beside `sox --version` started alike, each
// with the number of shared libraries the dynamic loader maps for it
// ("shared_libraries", counted from its LD_TRACE_LOADED_OBJECTS list, the
// vDSO left out) and the run's p95. Wall time is measured on a loaded
// machine: compare the two rows of the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs argv with stdout and stderr to /dev/null (or, with output, into it);
// the wall time in seconds, negative when it fails.
double Run(const std::vector<std::string>& args, std::string* output = nullptr,
           const std::vector<std::string>& extraEnv = {})
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore(extraEnv);
    std::vector<char*> env;
    for (std::string& e : envStore)
        env.push_back(e.data());
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (output && pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        close(fds[1]);
        char bytes[4096];
        for (ssize_t n; spawned == 0 && (n = read(fds[0], bytes, sizeof bytes)) > 0;)
            output->append(bytes, static_cast<size_t>(n));
        close(fds[0]);
    }
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int SharedLibraries(const std::vector<std::string>& args)
{
    std::string list;
    if (Run(args, &list, {"LD_TRACE_LOADED_OBJECTS=1"}) < 0)
        return -1;
    int count = 0;
    for (size_t at = 0, end; at < list.size(); at = end + 1) {
        end = list.find('\n', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string line = list.substr(at, end - at);
        if (line.find(".so") != std::string::npos && line.find("linux-vdso") == std::string::npos)
            ++count;
    }
    return count;
}

void Start(benchmark::State& state, const std::vector<std::string>& args)
{
    std::vector<double> times;
    for (auto _ : state) {
        const double seconds = Run(args);
        if (seconds < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e3);
    }
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    state.counters["shared_libraries"] = SharedLibraries(args);
}

void BM_RenderScoreHelp(benchmark::State& state) { Start(state, {DUVEZIZ_RENDER_SCORE, "--help"}); }
void BM_SoxVersion(benchmark::State& state) { Start(state, {"sox", "--version"}); }

} // namespace

BENCHMARK(BM_RenderScoreHelp)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxVersion)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
