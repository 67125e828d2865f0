// The transcriber's analysis of 30 seconds of generated piano music at
// 16,000 Hz mono: the spectral engine, the network (the shipped model,
// its loading included, as each run loads it) and both at once as the
// window starts them. "realtime" is seconds of audio per second of
// analysis.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "app/transcriber/MVMTMLTranscriber.h"
#include "app/transcriber/MVMTTFFTEngine.h"
#include "library/sound/LSoundSource.h"

namespace {

constexpr int kRate = 16000;
constexpr double kSeconds = 30.0;
// 30 seconds at 16,000 Hz make 480,000 frames, the length of the sample buffer and the end
// reported by PianoSource.
constexpr long long kFrames = static_cast<long long>(kSeconds * kRate);
// The window's own priority for both workers.
constexpr int kWorkerPriority = 4;

// One struck note: partials slightly sharp of the harmonics (a string's
// stiffness), each decaying faster the higher it is.
void AddNote(std::vector<float>& samples, double start, double length, int key, double level)
{
    // Keys count semitones from 27.5 Hz, so key 48 is 27.5 * 2^4 = 440 Hz. The divisor must stay a
    // double, or all keys of an octave would share one pitch.
    const double f0 = 27.5 * std::pow(2.0, key / 12.0);
    const long long first = static_cast<long long>(start * kRate);
    // The extra 0.3 seconds hold the release: by their end the damper factor has fallen to
    // exp(-7.5), about 0.0006, so cutting the note there makes no audible click.
    const long long count = static_cast<long long>((length + 0.3) * kRate);
    // Partials stop 200 Hz under half the sample rate, so none folds back as a false tone. The
    // margin also covers the sharpening, at most 0.32 percent for the eighth partial.
    for (int n = 1; n <= 8 && n * f0 < kRate / 2 - 200; ++n) {
        const double f = n * f0 * std::sqrt(1.0 + 0.0001 * n * n);
        const double amplitude = level / n;
        const double decay = (1.0 + 0.4 * n) * (0.6 + f0 / 500.0);
        // The second condition clips notes that run past the end of the recording; one starting
        // after the end adds nothing.
        for (long long i = 0; i < count && first + i < kFrames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Released after its length: a quick damper fall.
            const double release = t > length ? std::exp(-(t - length) * 25.0) : 1.0;
            // A rise over 4 ms, 64 samples, instead of a sudden step.
            const double attack = t < 0.004 ? t / 0.004 : 1.0;
            samples[first + i] += static_cast<float>(amplitude * attack * release * std::exp(-t * decay) *
                                                     std::sin(2 * M_PI * f * t));
        }
    }
}

// Chords and runs over the keyboard, made once.
const std::vector<float>& PianoSamples()
{
    // A non-empty vector marks the music as made. It is never changed afterwards, so the reference
    // that each PianoSource keeps stays valid.
    static std::vector<float> samples;
    if (!samples.empty())
        return samples;
    samples.assign(kFrames, 0.0f);
    // The fixed seed makes every run analyse the same notes.
    std::mt19937_64 random(109);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (double t = 0.1; t < kSeconds - 1.0;) {
        // The root lies between 15 and 69. Chords and runs both reach at most 19 above it, so the
        // highest key is 88, about 4,435 Hz, where only the first partial passes the limit in
        // AddNote.
        const int root = 15 + static_cast<int>(uniform(random) * 55);
        const double level = 0.03 + 0.07 * uniform(random);
        if (uniform(random) < 0.5) {
            const int shape[] = {0, 4, 7, 12, 16, 19};
            // Two to six notes, never more than the six entries of shape.
            const int notes = 2 + static_cast<int>(uniform(random) * 5);
            const double length = 0.3 + uniform(random);
            for (int i = 0; i < notes; ++i)
                AddNote(samples, t, length, root + shape[i], level);
            t += length;
        } else {
            const int scale[] = {0, 2, 4, 5, 7, 9, 11};
            const double step = 0.08 + 0.12 * uniform(random);
            // Twelve notes up a major scale: i / 7 adds the octave, so the seventh index is 12 +
            // 0. The loop itself moves t on, while a chord adds its length afterwards.
            for (int i = 0; i < 12; ++i, t += step)
                AddNote(samples, t, step, root + 12 * (i / 7) + scale[i % 7], level);
        }
    }
    return samples;
}

// A sound source over the shared samples. The samples are only read, but the position belongs to
// the object, so each worker needs a source of its own.
class PianoSource : public LSoundSourceBase {
public:
    PianoSource() : LSoundSourceBase(kRate, 1, 1.0f), m_samples(PianoSamples()) {}
    void Read(float* buffer, long long frames) override
    {
        // Frames outside the recording read as silence and still move the position: after
        // Seek(-2), reading four frames gives two zeros and then samples 0 and 1. Seek can
        // therefore take any value unchecked.
        for (long long i = 0; i < frames; ++i, ++m_position)
            buffer[i] = m_position >= 0 && m_position < kFrames ? m_samples[m_position] : 0.0f;
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return kFrames; }
    void Seek(long long frame) override { m_position = frame; }

private:
    const std::vector<float>& m_samples;
    long long m_position = 0;
};

bool WaitFor(LThread& worker)
{
    // Only a wait result of 0 counts as finished; the callers turn anything else into a benchmark
    // error.
    LProcessInterfaceVoid wait;
    return wait.ProcessWaitSignal(worker.GetFinishedSignal(), 600000) == 0;
}

void SetRealTimeFactor(benchmark::State& state)
{
    // The library multiplies the value by the iterations and divides by the time, so 2 seconds per
    // run show as 15.
    state.counters["realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SpectralEngine30s(benchmark::State& state)
{
    // Makes the music before timing starts; otherwise the first run would include it.
    PianoSamples();
    for (auto _ : state) {
        MVMTTFFTEngine engine;
        engine.Init(LSoundSource(new PianoSource));
        // The order matters: the wait happens only after a successful start, and progress is read
        // only after the wait, when anything but 100 means that the analysis stopped early.
        if (!engine.Start(kWorkerPriority) || !WaitFor(engine) || engine.progress.load() != 100) {
            state.SkipWithError("the spectral engine did not finish");
            return;
        }
        benchmark::DoNotOptimize(engine.buffers[engine.frameCount / 2].peakCount);
    }
    SetRealTimeFactor(state);
}
// Wall-clock time is needed because the work runs on a worker thread, and the benchmark thread's
// own CPU time would miss it.
BENCHMARK(BM_SpectralEngine30s)->Unit(benchmark::kMillisecond)->UseRealTime();

bool HaveModel()
{
    // Loads the model into a throwaway object before the timed loop, so a missing file gives a
    // clear message instead of a failed run.
    MVMTMLTranscriber probe;
    LProcessInterfaceVoid quiet;
    return probe.LoadNetworkFile(quiet) == LProcessResultDone;
}

void BM_Network30s(benchmark::State& state)
{
    if (!HaveModel()) {
        state.SkipWithError("no transcriber model beside the benchmark (build the bundle-data target)");
        return;
    }
    PianoSamples();
    for (auto _ : state) {
        MVMTMLTranscriber ml;
        // The same threshold as in BM_Analysis30s, so both time the network with equal settings.
        ml.SetNewThreshold(0.47);
        ml.Init(LSoundSource(new PianoSource));
        if (!ml.Start(kWorkerPriority) || !WaitFor(ml) || ml.progress.load() != 100) {
            state.SkipWithError("the network did not finish");
            return;
        }
        benchmark::DoNotOptimize(ml.GetOutput(ml.frameCount / 2, 40));
    }
    SetRealTimeFactor(state);
}
BENCHMARK(BM_Network30s)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both workers started together, each on its own copy of the recording:
// the time until the later one is done.
void BM_Analysis30s(benchmark::State& state)
{
    if (!HaveModel()) {
        state.SkipWithError("no transcriber model beside the benchmark (build the bundle-data target)");
        return;
    }
    PianoSamples();
    for (auto _ : state) {
        MVMTMLTranscriber ml;
        MVMTTFFTEngine engine;
        ml.SetNewThreshold(0.47);
        ml.Init(LSoundSource(new PianoSource));
        engine.Init(LSoundSource(new PianoSource));
        // Both starts are evaluated before the first wait, so the workers overlap. Waiting after
        // each start would time them one after the other.
        if (!ml.Start(kWorkerPriority) || !engine.Start(kWorkerPriority) || !WaitFor(ml) || !WaitFor(engine) ||
            ml.progress.load() != 100 || engine.progress.load() != 100) {
            state.SkipWithError("the analysis did not finish");
            return;
        }
    }
    SetRealTimeFactor(state);
}
BENCHMARK(BM_Analysis30s)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
