// The FFT beside FFTW's planned transform (FFTW_MEASURE) in the same run,
// and the phase vocoder on three minutes of stereo beside the rubberband
// program's wall time on the same input.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fftw3.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/sound/LFFT.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundJoin.h"
#include "library/sound/LSoundPhaseVoc.h"

namespace {

// Values from -1 to 1 with a fixed seed, so each run transforms the same data. The generator
// restarts on every call: two calls with the same n return equal arrays.
std::vector<double> RandomValues(size_t n)
{
    std::mt19937_64 random(83);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> values(n);
    for (double& v : values)
        v = uniform(random);
    return values;
}

// The argument is the base-2 logarithm of the length: 9, 11 and 13 stand for 512, 2,048 and 8,192
// points. The transform works in place on separate real and imaginary arrays, and its tables are
// set up outside the loop.
void BM_LFFTForward(benchmark::State& state)
{
    const unsigned k = static_cast<unsigned>(state.range(0));
    const size_t n = size_t{1} << k;
    LFFT fft(k);
    std::vector<double> re = RandomValues(n), im = RandomValues(n);
    for (auto _ : state) {
        fft.DoFFT(re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
        // Keeps the values from shrinking towards zero.
        re[0] = 0.5;
    }
    state.counters["N"] = static_cast<double>(n);
}
BENCHMARK(BM_LFFTForward)->Arg(9)->Arg(11)->Arg(13);

void BM_FFTWForward(benchmark::State& state)
{
    const size_t n = size_t{1} << state.range(0);
    // fftw_malloc gives the alignment FFTW's SIMD code wants, and its memory must go back through
    // fftw_free.
    fftw_complex* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
    // Must come before the array is filled, because planning with FFTW_MEASURE runs trial
    // transforms that overwrite it. The planning time stays outside the loop.
    fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), data, data, FFTW_FORWARD, FFTW_MEASURE);
    const std::vector<double> values = RandomValues(2 * n);
    // FFTW interleaves real and imaginary parts, so the first n values become the real parts and
    // the next n the imaginary ones.
    for (size_t i = 0; i < n; ++i) {
        data[i][0] = values[i];
        data[i][1] = values[n + i];
    }
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
    state.counters["N"] = static_cast<double>(n);
}
BENCHMARK(BM_FFTWForward)->Arg(9)->Arg(11)->Arg(13);

// 7,938,000 frames, the length of the chord in memory and in the WAV file.
constexpr long long kMinutesFrames = 3 * 60 * 44100;

// Three minutes of a stereo chord with a slow tremolo, made once and then
// read from memory, so that neither side pays for making it.
const std::vector<float>& ChordSamples()
{
    static std::vector<float> samples;
    if (!samples.empty())
        return samples;
    // 15,876,000 floats, about 64 MB, kept until the program ends.
    samples.resize(2 * kMinutesFrames);
    for (long long i = 0; i < kMinutesFrames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        // The tremolo moves between 0.2 and 1.0 once every two seconds, so the sum stays within
        // 0.3 + 0.2 + 0.1 = 0.6 and the right channel within 0.48. Both fit the peak of 1.0 that
        // ChordSource declares.
        const double x = 0.3 * std::sin(2 * M_PI * 220 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.5 * t)) +
                         0.2 * std::sin(2 * M_PI * 330 * t) + 0.1 * std::sin(2 * M_PI * 554.37 * t);
        samples[2 * i] = static_cast<float>(x);
        samples[2 * i + 1] = static_cast<float>(0.8 * x);
    }
    return samples;
}

// Plays the shared chord as a stereo source; each object has its own position but no samples of
// its own, so one can be made for each use.
class ChordSource : public LSoundSourceBase {
public:
    ChordSource() : LSoundSourceBase(44100, 2, 1.0f), m_samples(ChordSamples()) {}
    void Read(float* buffer, long long frames) override
    {
        for (long long i = 0; i < frames; ++i, ++m_position) {
            // Frames before the start or past the end read as silence while the position still
            // moves on, so a reader may run over either edge.
            const bool inside = m_position >= 0 && m_position < kMinutesFrames;
            buffer[2 * i] = inside ? m_samples[2 * m_position] : 0.0f;
            buffer[2 * i + 1] = inside ? m_samples[2 * m_position + 1] : 0.0f;
        }
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return kMinutesFrames; }
    void Seek(long long frame) override { m_position = frame; }

private:
    // A reference to the static vector in ChordSamples(), which outlives every source.
    const std::vector<float>& m_samples;
    long long m_position = 0;
};

// Arguments are tenths, since benchmark arguments are integers: 5 means a factor of 0.5 and 20
// means 2.0.
void BM_PhaseVocoderThreeMinutesStereo(benchmark::State& state)
{
    const double factor = static_cast<double>(state.range(0)) / 10.0;
    std::vector<float> block(2 * 8192);
    for (auto _ : state) {
        LSoundSource input(new ChordSource);
        LSPPhaseVoc vocoder(factor, true);
        LSoundSource source = vocoder.OpenSource(input);
        // Asked of the vocoder's source, because its length need not be that of the input.
        const long long end = source->GetEndSample();
        for (long long at = 0; at < end; at += 8192) {
            const long long n = end - at < 8192 ? end - at : 8192;
            source->Read(block.data(), n);
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["factor"] = factor;
}
// Wall time is used so the figure compares with the rubberband run, whose work happens in a child
// process and would not show in this process's CPU time.
BENCHMARK(BM_PhaseVocoderThreeMinutesStereo)->Arg(5)->Arg(20)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same three minutes written once as a WAV file for rubberband.
std::string ChordFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    char pattern[] = "/tmp/stretchbenchXXXXXX";
    if (!mkdtemp(pattern))
        return path;
    path = std::string(pattern) + "/chord.wav";
    LSoundSource input(new ChordSource);
    // The chord's peak of 0.6 leaves headroom, so writing it as 16-bit does not clip.
    LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), 44100, 2, 16);
    LProcessInterfaceVoid process;
    LPRSourceToSink job("Writing", input, sink);
    Process(process, job);
    return path;
}

void BM_RubberbandProgramThreeMinutesStereo(benchmark::State& state)
{
    const double factor = static_cast<double>(state.range(0)) / 10.0;
    // Checked before ChordFile(), so a machine without the program skips the benchmark without
    // writing the WAV.
    if (std::system("command -v rubberband >/dev/null 2>&1") != 0) {
        state.SkipWithError("rubberband is not installed (tools/install-deps.sh test)");
        return;
    }
    const std::string in = ChordFile();
    const std::string out = in + ".out.wav";
    char ratio[32];
    // rubberband's -t takes a ratio of durations, the inverse of the factor: 0.5 becomes 2.000000
    // and 2.0 becomes 0.500000.
    std::snprintf(ratio, sizeof(ratio), "%.6f", 1.0 / factor);
    const std::string command = "rubberband -t " + std::string(ratio) + " " + in + " " + out + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("rubberband failed");
    }
    // Only the output goes; the input stays for the next argument, as ChordFile() returns the same
    // path again.
    std::remove(out.c_str());
    state.counters["factor"] = factor;
}
BENCHMARK(BM_RubberbandProgramThreeMinutesStereo)->Arg(5)->Arg(20)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
