// Ten minutes of stereo decoded by our MP3 and FLAC readers beside
// `mpg123 -w` and `flac -d` writing the same to a file, in CPU time (the
// command lines' as their children's), goal 1.3x; what a user runs, a
// five-minute music render (render-score --wav of a generated score) in
// FLAC and MP3 converted to a WAV file by `sound-convert IN OUT.wav`
// beside `flac -d` and `mpg123 -w`, the two run in turn and each at its
// best, goal 1.3x in CPU; and sound-convert on a
// 0.1 s file beside sox, with its peak memory: its time from the start to
// its first sample read, goal 20 ms (the copy job's first progress report
// on stderr, written just before its first block is read), and to its exit
// ("exit_ms"). The counter "x_command" is our CPU time over the command
// line's.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/sound/LSoundFLAC.h"
#include "library/sound/LSoundMP3.h"

namespace {

constexpr int kSeconds = 600;
std::string gDir;

const std::string& Dir()
{
    if (!gDir.empty())
        return gDir;
    char pattern[] = "/tmp/decodebenchXXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    gDir = pattern;
    const std::string wav = gDir + "/in.wav";
    if (std::system(("sox -R -D -n -r 44100 -b 16 -c 2 " + wav + " synth " + std::to_string(kSeconds) +
                     " pinknoise sine 440 gain -3")
                        .c_str()) != 0 ||
        std::system(("ffmpeg -v error -y -i " + wav + " -c:a libmp3lame -b:a 192k " + gDir + "/ten.mp3").c_str()) !=
            0 ||
        std::system(("flac -s -f -5 -o " + gDir + "/ten.flac " + wav).c_str()) != 0 ||
        std::system(("sox -R -D -n -r 44100 -b 16 -c 2 " + gDir + "/short.wav synth 0.1 sine 440").c_str()) != 0 ||
        // 155 bars of the generated score play for 5 minutes 3 seconds.
        std::system((std::string(DUVEZIZ_RENDER_SCORE) + " --fixture generated --bars 155 --staves 4 --wav " + gDir +
                     "/music.wav > /dev/null")
                        .c_str()) != 0 ||
        std::system(("flac -s -f -5 -o " + gDir + "/music.flac " + gDir + "/music.wav").c_str()) != 0 ||
        std::system(("ffmpeg -v error -y -i " + gDir + "/music.wav -c:a libmp3lame -b:a 192k " + gDir + "/music.mp3")
                        .c_str()) != 0)
        std::abort();
    std::atexit([] { std::system(("rm -rf " + gDir).c_str()); });
    return gDir;
}

double ProcessCpu()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double ChildrenCpu()
{
    rusage u;
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double CommandCpu(const std::string& command)
{
    const double before = ChildrenCpu();
    if (std::system(command.c_str()) != 0)
        std::abort();
    return ChildrenCpu() - before;
}

// Our reader's CPU time for the whole file, blocks of 8,192 frames.
template <class Open>
double OursCpu(Open open)
{
    std::vector<float> buffer(2 * 8192);
    const double before = ProcessCpu();
    LSoundSource source = open();
    if (source->GetError() != 0)
        std::abort();
    for (long long at = 0; at < source->GetEndSample(); at += 8192)
        source->Read(buffer.data(), 8192);
    return ProcessCpu() - before;
}

double gMpg123 = 0, gFlac = 0;

void BM_MP3DecodeCommandLine(benchmark::State& state)
{
    const std::string command = "mpg123 -q -w " + Dir() + "/out.wav " + Dir() + "/ten.mp3";
    for (auto _ : state) {
        const double cpu = CommandCpu(command);
        state.SetIterationTime(cpu);
        gMpg123 = gMpg123 == 0 || cpu < gMpg123 ? cpu : gMpg123;
    }
}
BENCHMARK(BM_MP3DecodeCommandLine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MP3DecodeOurs(benchmark::State& state)
{
    const std::string path = Dir() + "/ten.mp3";
    for (auto _ : state) {
        const double cpu = OursCpu([&] { return LMP3File::OpenSource(path.c_str(), false); });
        state.SetIterationTime(cpu);
        if (gMpg123 > 0)
            state.counters["x_command"] = cpu / gMpg123;
    }
}
BENCHMARK(BM_MP3DecodeOurs)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FLACDecodeCommandLine(benchmark::State& state)
{
    const std::string command = "flac -d -s -f -o " + Dir() + "/out.wav " + Dir() + "/ten.flac";
    for (auto _ : state) {
        const double cpu = CommandCpu(command);
        state.SetIterationTime(cpu);
        gFlac = gFlac == 0 || cpu < gFlac ? cpu : gFlac;
    }
}
BENCHMARK(BM_FLACDecodeCommandLine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FLACDecodeOurs(benchmark::State& state)
{
    const std::string path = Dir() + "/ten.flac";
    for (auto _ : state) {
        const double cpu = OursCpu([&] { return LFLACFile::OpenSource(path.c_str()); });
        state.SetIterationTime(cpu);
        if (gFlac > 0)
            state.counters["x_command"] = cpu / gFlac;
    }
}
BENCHMARK(BM_FLACDecodeOurs)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A file converted to WAV by sound-convert and by the reference command,
// in turn, each at its best of the iterations.
void MusicToWav(benchmark::State& state, const std::string& reference, const std::string& input)
{
    const std::string ours = std::string(DUVEZIZ_SOUND_CONVERT) + " " + Dir() + "/" + input + " " + Dir() +
                             "/music-ours.wav --rate 44100 --channels 2 2>/dev/null";
    double best = 0, bestReference = 0;
    for (auto _ : state) {
        const double theirs = CommandCpu(reference);
        const double cpu = CommandCpu(ours);
        state.SetIterationTime(cpu);
        best = best == 0 || cpu < best ? cpu : best;
        bestReference = bestReference == 0 || theirs < bestReference ? theirs : bestReference;
    }
    state.counters["ours_cpu_ms"] = best * 1e3;
    state.counters["command_cpu_ms"] = bestReference * 1e3;
    state.counters["x_command"] = best / bestReference;
}
void BM_MusicFLACToWav(benchmark::State& state)
{
    MusicToWav(state, "flac -d -s -f -o " + Dir() + "/music-flac.wav " + Dir() + "/music.flac", "music.flac");
}
void BM_MusicMP3ToWav(benchmark::State& state)
{
    MusicToWav(state, "mpg123 -q -w " + Dir() + "/music-mpg123.wav " + Dir() + "/music.mp3", "music.mp3");
}
BENCHMARK(BM_MusicFLACToWav)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MusicMP3ToWav)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Wall time of a whole run and the child's peak memory in MB; with
// firstOutput, also the time to the first byte the child writes to stderr
// (read through a pipe and dropped).
double RunWall(const std::string& command, double& megabytes, double* firstOutput = nullptr)
{
    int pipeEnds[2] = {-1, -1};
    if (firstOutput && pipe(pipeEnds) != 0)
        std::abort();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (firstOutput) {
            dup2(pipeEnds[1], 2);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        }
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (firstOutput) {
        close(pipeEnds[1]);
        *firstOutput = 0;
        char bytes[256];
        for (ssize_t n; (n = read(pipeEnds[0], bytes, sizeof bytes)) != 0;) {
            if (n > 0 && *firstOutput == 0)
                *firstOutput = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        close(pipeEnds[0]);
    }
    int status = 0;
    rusage u;
    if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    megabytes = u.ru_maxrss / 1024.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SoundConvertShortFile(benchmark::State& state)
{
    const std::string command = std::string(DUVEZIZ_SOUND_CONVERT) + " " + Dir() + "/short.wav " + Dir() +
                                "/short-out.wav --rate 48000 --channels 2";
    for (auto _ : state) {
        double megabytes = 0, firstRead = 0;
        const double wall = RunWall(command, megabytes, &firstRead);
        if (firstRead <= 0)
            std::abort();
        state.SetIterationTime(firstRead);
        state.counters["exit_ms"] = wall * 1e3;
        state.counters["peak_MB"] = megabytes;
    }
}
void BM_SoxShortFile(benchmark::State& state)
{
    const std::string command = "sox " + Dir() + "/short.wav -r 48000 " + Dir() + "/short-sox.wav";
    for (auto _ : state) {
        double megabytes = 0;
        state.SetIterationTime(RunWall(command, megabytes));
        state.counters["peak_MB"] = megabytes;
    }
}
BENCHMARK(BM_SoundConvertShortFile)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxShortFile)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
