// The transcriber's spectral engine: how it sizes an analysis, which bins
// become peaks, and what a run finds in tones.

#include <gtest/gtest.h>

#include <cmath>

#include "app/transcriber/MVMTTFFTEngine.h"
#include "tests/library/sound/SoundTestSupport.h"

namespace {

struct Tone {
    double hz;
    double amplitude;
};

float ToneSample(long long frame, int, const void* context)
{
    const Tone* tone = static_cast<const Tone*>(context);
    return static_cast<float>(tone->amplitude * std::sin(6.283185307179586 * tone->hz * frame / 16000.0));
}

LSoundSource Silence(int rate, long long frames)
{
    static const float zero = 0;
    return LSoundSource(new soundtest::FunctionSource(rate, 1, frames, soundtest::Constant, &zero));
}

TEST(MVMTTFFTEngine, SizesFramesFromTheRateAndLength)
{
    struct Case {
        int rate;
        long long frames;
        int order;
        uint64_t bins, count, hop;
    };
    const Case cases[] = {
        {16000, 960000, 11, 1024, 3748, 256},
        {44100, 441000, 12, 2048, 860, 512},
        {16000, 1000, 11, 1024, 1, 1000},
        {8000, 5000, 10, 512, 36, 138},
        {1000000, 100000, 16, 32768, 12, 8333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.frames << " frames");
        MVMTTFFTEngine engine;
        engine.Init(Silence(c.rate, c.frames));
        EXPECT_EQ(engine.fftOrder, c.order);
        EXPECT_EQ(engine.bins, c.bins);
        EXPECT_EQ(engine.frameCount, c.count);
        EXPECT_EQ(engine.GetHop(), c.hop);
        EXPECT_EQ(engine.buffers.GetCount(), c.count);
        EXPECT_EQ(engine.buffers[0].binCount, static_cast<int32_t>(c.bins));
    }
    // No source: 44,100 Hz, nothing long, one frame; Unload forgets it all.
    MVMTTFFTEngine engine;
    engine.Init(LSoundSource());
    EXPECT_EQ(engine.sampleRate, 44100);
    EXPECT_EQ(engine.length, 0u);
    EXPECT_EQ(engine.frameCount, 1u);
    engine.Unload();
    EXPECT_EQ(engine.sampleRate, 0);
    EXPECT_EQ(engine.buffers.GetCount(), 0u);
    EXPECT_EQ(engine.source->GetError(), 1);
}

// A record of the given values.
void Load(MVMTTFFTBuffer& record, const std::vector<float>& values)
{
    ASSERT_TRUE(record.SetBufferSize(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        record.values[i] = values[i];
}

std::vector<int> Peaks(const MVMTTFFTBuffer& record)
{
    return std::vector<int>(record.peakBins, record.peakBins + record.peakCount);
}

TEST(MVMTTFFTEngine, PeaksStandAboveTheirNeighboursAndCloseOnesMerge)
{
    struct Case {
        const char* what;
        std::vector<float> values;
        std::vector<int> peaks;
    };
    std::vector<float> pair(60, 0.0f), equal(60, 0.0f);
    pair[40] = 5000;
    pair[42] = 6000;
    equal[40] = equal[42] = 5000;
    std::vector<float> three(60, 0.0f);
    three[10] = 900;
    three[12] = 1000;
    three[14] = 800;
    three[17] = 700;
    const Case cases[] = {
        {"neighbours at 270 of 301", {0, 270, 301, 270, 0}, {}},
        {"neighbours at 269 of 301", {0, 269, 301, 269, 0}, {2}},
        {"300 is never a peak", {0, 0, 300, 0, 0}, {}},
        {"the edges are never peaks", {5000, 0, 0, 0, 5000}, {}},
        {"two bins apart: the stronger stays", pair, {-1, 42}},
        {"equal: the earlier stays", equal, {40, -1}},
        // 12 beats 10; 14 is compared with 12 and goes; 17 stands alone.
        {"a run merges into its strongest", three, {-1, 12, -1, 17}},
        {"NaN is no peak", {0, 0, std::nanf(""), 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MVMTTFFTBuffer record;
        Load(record, c.values);
        record.CalculateHighPoints();
        EXPECT_EQ(Peaks(record), c.peaks);
    }
    // At most 100 entries, even when more bins qualify.
    std::vector<float> comb(1000, 0.0f);
    for (size_t i = 1; i < comb.size(); i += 4)
        comb[i] = 1000;
    MVMTTFFTBuffer record;
    Load(record, comb);
    record.CalculateHighPoints();
    EXPECT_EQ(record.peakCount, 100);
    EXPECT_EQ(record.peakBins[99], 397);
}

TEST(MVMTTFFTEngine, RefinedFrequenciesStayWithinHalfAHopsTurnOfTheBin)
{
    // Any two phases: the deviation is wrapped, so the answer lies within
    // rate / (2 hop) of the bin's centre, and a quarter turn more than the
    // expected advance reads as a quarter of that above it.
    LFFTFrame later, earlier;
    ASSERT_TRUE(later.Allocate(2048));
    ASSERT_TRUE(earlier.Allocate(2048));
    const double half = 16000.0 / (2 * 256);
    for (uint64_t bin : {1, 3, 100, 1000})
        for (double a = -3.1; a < 3.2; a += 0.7)
            for (double b = -3.1; b < 3.2; b += 0.9) {
                earlier.Re()[bin] = std::cos(a);
                earlier.Im()[bin] = std::sin(a);
                later.Re()[bin] = std::cos(b);
                later.Im()[bin] = std::sin(b);
                const double centre = bin * 16000.0 / 2048;
                const double hz = LPerfectPitchHz(later, earlier, bin, 2048, 256, 16000);
                EXPECT_LE(std::fabs(hz - centre), half + 1e-9) << bin << " " << a << " " << b;
            }
    const double advance = 6.283185307179586 * (3 * 16000.0 / 2048) * (256 / 16000.0);
    earlier.Re()[3] = 1;
    earlier.Im()[3] = 0;
    later.Re()[3] = std::cos(advance + 1.5707963267948966);
    later.Im()[3] = std::sin(advance + 1.5707963267948966);
    EXPECT_NEAR(LPerfectPitchHz(later, earlier, 3, 2048, 256, 16000), 3 * 7.8125 + half / 2, 1e-9);
}

class RunEngine : public testing::Test {
protected:
    void Run(MVMTTFFTEngine& engine, bool stopFirst = false)
    {
        ASSERT_TRUE(engine.Start(4));
        if (stopFirst)
            engine.StopThreadSoon();
        LProcessInterfaceVoid wait;
        ASSERT_EQ(wait.ProcessWaitSignal(engine.GetFinishedSignal(), 60000), 0);
        // Taken under the thread's lock: what it wrote is seen from here on.
        EXPECT_FALSE(engine.IsRunning());
        EXPECT_EQ(engine.progress.load(), 100);
    }
};

TEST_F(RunEngine, ATonesFrequencyComesFromThePhaseNotTheBinCentre)
{
    // Two tones 0.3 of a bin past a bin centre (7.8125 Hz apart at 16 kHz).
    static const Tone low{56.3 * 7.8125, 0.5};
    static const Tone high{158.3 * 7.8125, 0.25};
    struct Two {
        static float Sample(long long f, int c, const void*) { return ToneSample(f, c, &low) + ToneSample(f, c, &high); }
    };
    MVMTTFFTEngine engine;
    engine.Init(LSoundSource(new soundtest::FunctionSource(16000, 1, 16000, Two::Sample)));
    ASSERT_EQ(engine.frameCount, 60u);
    Run(engine);
    for (uint64_t h = 4; h < 48; ++h) {
        SCOPED_TRACE(h);
        const MVMTTFFTBuffer& record = engine.buffers[h];
        std::vector<double> found;
        for (int i = 0; i < record.peakCount; ++i)
            if (record.peakBins[i] >= 0)
                found.push_back(record.peakFrequencies[i]);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_NEAR(found[0], low.hz, 0.05);
        EXPECT_NEAR(found[1], high.hz, 0.05);
        // The bins' own centres are several hertz off.
        int lowBin = -1;
        for (int i = 0; i < record.peakCount && lowBin < 0; ++i)
            lowBin = record.peakBins[i];
        EXPECT_EQ(lowBin, 56);
        EXPECT_GT(std::fabs(lowBin * 7.8125 - low.hz), 2.0);
        // The magnitude of a half-scale tone under the Hamming window.
        float top = 0;
        for (int b = 0; b < record.binCount; ++b)
            top = std::max(top, record.values[b]);
        EXPECT_GT(top, 65535 * 0.5 * 0.54 * 0.5 * 0.8);
        EXPECT_EQ(top, std::floor(top));
    }
}

TEST_F(RunEngine, NoSourceOrAStopLeavesRecordsWithoutPeaksAndStillEnds)
{
    MVMTTFFTEngine none;
    none.Init(LSoundSource());
    Run(none);
    EXPECT_EQ(none.buffers[0].peakCount, 0);
    EXPECT_EQ(none.buffers[0].values[5], 0.0f);

    static const Tone loud{1000, 0.9};
    MVMTTFFTEngine stopped;
    stopped.Init(LSoundSource(new soundtest::FunctionSource(16000, 1, 320000, ToneSample, &loud)));
    Run(stopped, true);
    int withPeaks = 0;
    for (uint64_t h = 0; h < stopped.frameCount; ++h)
        withPeaks += stopped.buffers[h].peakCount > 0;
    EXPECT_LT(withPeaks, static_cast<int>(stopped.frameCount));
}

} // namespace
