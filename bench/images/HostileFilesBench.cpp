// Hostile files the readers must refuse or read within a bound: the time
// of each and the peak memory of the process after it ("peak_rss_MB",
// which only grows over the run). Goal (release): each under 1 s and the
// process under 200 MB.
//   - HostileSvgWideStroke/N: a 154-byte polyline of stroke width 1e20
//     with round caps drawn from its file into an N x N box (0: no box);
//   - HostileSvgHugeCircle/N: a circle of radius 4e8 whose dashes no box
//     can count;
//   - HostileSvgHugeDocument: a 100,000 x 100,000 document without a box;
//   - HostileMidiManyTracks: 65,535 tracks of one note each (1.3 MB)
//     loaded and refused by the import.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "app/interchange/MVMidiImport.h"
#include "app/model/MVScore.h"
#include "library/core/LProcess.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LVectorImageRender.h"
#include "library/midi/LMidiFile.h"

namespace {

double PeakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::string HostileWrite(const char* name, const std::string& bytes)
{
    const std::string path = std::string("/tmp/duveziz-hostile-") + std::to_string(getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void HostileDraw(benchmark::State& state, const char* name, const std::string& svg)
{
    const std::string path = HostileWrite(name, svg);
    const int box = int(state.range(0));
    for (auto _ : state) {
        LImageBuffer buffer;
        LProcessInterfaceVoid job;
        const int bits = LVectorImageLoadSVGFile(job, buffer, path.c_str(), 0, box, box);
        if (bits != 32)
            state.SkipWithError("the picture did not draw");
        benchmark::DoNotOptimize(buffer.GetData());
    }
    state.counters["peak_rss_MB"] = PeakRssMB();
    unlink(path.c_str());
}

void HostileSvgWideStroke(benchmark::State& state)
{
    HostileDraw(state, "wide.svg",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><polyline points=\"10,10 "
                "20,20\" stroke=\"red\" stroke-linecap=\"round\" stroke-width=\"99999999999999999999\"/></svg>");
}
BENCHMARK(HostileSvgWideStroke)->Arg(48)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond);

void HostileSvgHugeCircle(benchmark::State& state)
{
    HostileDraw(state, "circle.svg",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><circle cx=\"50\" "
                "cy=\"400000025\" r=\"400000000\" fill=\"blue\" stroke=\"red\" stroke-width=\"3\" "
                "stroke-dasharray=\"0.0001\"/></svg>");
}
BENCHMARK(HostileSvgHugeCircle)->Arg(48)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond);

void HostileSvgHugeDocument(benchmark::State& state)
{
    HostileDraw(state, "huge.svg",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"><rect "
                "width=\"100000\" height=\"100000\" fill=\"red\"/></svg>");
}
BENCHMARK(HostileSvgHugeDocument)->Arg(0)->Unit(benchmark::kMillisecond);

void HostileMidiManyTracks(benchmark::State& state)
{
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    const std::string note("\x00\x90\x3C\x40\x83\x60\x80\x3C\x40\x00\xFF\x2F\x00", 13);
    std::string bytes = std::string("MThd") + be32(6) + std::string("\x00\x01\xFF\xFF\x01\xE0", 6);
    for (int i = 0; i < 65535; ++i)
        bytes += "MTrk" + be32(uint32_t(note.size())) + note;
    const std::string path = HostileWrite("tracks.mid", bytes);
    for (auto _ : state) {
        MVScore score;
        MVMidiToScore job;
        std::snprintf(job.path, sizeof job.path, "%s", path.c_str());
        job.score = &score;
        LMidiFile file;
        if (!file.Load(path.c_str())) {
            state.SkipWithError("the file did not load");
            break;
        }
        job.config.SetDefaultTracks(file);
        LProcessInterfaceVoid quiet;
        if (MVMidiImport::ProcessSong(quiet, job, file, "tracks") != LProcessResultFailed || job.errorCode != 2)
            state.SkipWithError("the import was not refused");
    }
    state.counters["peak_rss_MB"] = PeakRssMB();
    unlink(path.c_str());
}
BENCHMARK(HostileMidiManyTracks)->Unit(benchmark::kMillisecond);

} // namespace
