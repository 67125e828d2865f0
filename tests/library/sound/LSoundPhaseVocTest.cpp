// The phase vocoder's sizes, pitch, silence, positions and fallbacks, and
// its peak picking.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/sound/LSoundPhaseVoc.h"
#include "library/sound/LSoundSpeed.h"
#include "tests/library/sound/SoundTestSupport.h"

namespace {

using soundtest::FunctionSource;

// Feeds a phase vocoder with a steady tone, silence or a frame-index signal and checks the output
// by measurement instead of against stored samples. The 440 Hz tone defined here is the usual
// input, and ZeroCrossingFrequency measures the pitch that comes out. Sources are built directly
// to inspect sizes and hops, or opened through a description that picks the class for a speed
// factor. The description's second argument selects whether positions count output frames (true)
// or input frames (false). Peak picking and phase unwrapping are tested alone on short arrays.
float Sine440(long long frame, int, const void*)
{
    return 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * frame / 44100.0));
}

// Frequency from rising zero crossings between frames a and b.
double ZeroCrossingFrequency(const std::vector<float>& x, size_t a, size_t b, int rate)
{
    // Negative until a crossing is found. The first crossing only sets the start, so crossings
    // counts whole periods.
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            // Interpolates between the two samples: -0.1 followed by 0.3 crosses 0.25 of the way.
            // The divisor cannot be zero, as the first value is negative and the second is not.
            const double at = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    // Fewer than two crossings give 0, which also avoids dividing by an empty span.
    return crossings > 0 ? crossings * rate / (last - first) : 0;
}

TEST(LSoundPhaseVoc, SizesAndGain)
{
    const struct {
        int rate;
        // The expected sizes are powers of two lasting about 32 to 46 ms: 2048 / 44,100 is 46 ms,
        // 512 / 16,000 is 32 ms.
        long long n;
    } cases[] = {{44100, 2048}, {48000, 2048}, {22050, 1024}, {16000, 512}, {11025, 512}};
    for (const auto& c : cases) {
        LSoundSource input(new LSilenceSourceBase(c.rate, 1, 1000));
        LSRCPhaseVoc voc(input, 1.0, true);
        EXPECT_EQ(voc.GetFFTSize(), c.n) << c.rate;
    }
    LSoundSource input(new LSilenceSourceBase(44100, 1, 1000));
    LSRCPhaseVoc voc(input, 1.0, true);
    EXPECT_EQ(voc.GetSynthesisHop(), 256);
    EXPECT_EQ(voc.GetAnalysisHop(), 256);
    EXPECT_DOUBLE_EQ(voc.GetOutputGain(), 1.45);
    // A hop that would round to nothing is one frame.
    LSRCPhaseVoc slow(input, 0.001, true);
    // 256 × 0.001 is 0.256, which would round to 0 and leave the input standing still.
    EXPECT_EQ(slow.GetAnalysisHop(), 1);
    std::vector<float> out(3000);
    // Reads beyond one 2,048-frame window; there is no value to compare, it only has to finish.
    slow.Read(out.data(), 3000);
}

TEST(LSoundPhaseVoc, KeepsThePitch)
{
    for (double factor : {0.5, 1.0, 2.0}) {
        LSoundSource input(new FunctionSource(44100, 1, 441000, Sine440));
        LSPPhaseVoc description(factor, true);
        LSoundSource source = description.OpenSource(input);
        // The factor is a speed: 2.0 halves the length to 220,500 frames, 0.5 doubles it to
        // 882,000.
        EXPECT_EQ(source->GetEndSample(), static_cast<long long>(441000 / factor));
        const std::vector<float> out = soundtest::Pull(source, 88200);
        // The first 8,192 frames, four windows long, are left out so that the build-up of
        // overlapping windows does not affect the measurement.
        EXPECT_NEAR(ZeroCrossingFrequency(out, 8192, 88200, 44100), 440.0, 1.0) << factor;
        double peak = 0;
        for (size_t i = 8192; i < out.size(); ++i)
            peak = std::max(peak, std::fabs(static_cast<double>(out[i])));
        EXPECT_NEAR(peak, 0.5, 0.1) << factor;
    }
}

TEST(LSoundPhaseVoc, SilenceStaysSilence)
{
    LSoundSource input(new LSilenceSourceBase(44100, 2, 100000));
    LSPPhaseVoc description(0.7, true);
    LSoundSource source = description.OpenSource(input);
    const std::vector<float> out = soundtest::Pull(source, 50000);
    // The comparison is exact, so a NaN or the smallest residue in either channel fails.
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST(LSoundPhaseVoc, InputTimePositions)
{
    for (double factor : {0.5, 1.0, 3.0}) {
        LSoundSource input(new FunctionSource(44100, 1, 441000, Sine440));
        LSPPhaseVoc description(factor, false);
        LSoundSource source = description.OpenSource(input);
        // Counted in input frames, the end does not depend on the factor.
        EXPECT_EQ(source->GetEndSample(), 441000);
        source->Seek(100000);
        EXPECT_EQ(source->GetPositionSample(), 100000) << factor;
        long offset = -1000;
        EXPECT_TRUE(source->ControlMessage(kLSoundControlUpstreamOffset, &offset));
        // The message rewrites the offset in place, from output to input frames: -1000 becomes
        // -500 at factor 0.5 and -3000 at 3.0.
        EXPECT_EQ(offset, static_cast<long>(-1000 * factor));
    }
    // Output-time positions do not answer offsets.
    LSoundSource input(new LSilenceSourceBase(44100, 1, 1000));
    LSRCPhaseVoc voc(input, 1.0, true);
    long offset = -10;
    EXPECT_FALSE(voc.ControlMessage(kLSoundControlUpstreamOffset, &offset));
}

TEST(LSoundPhaseVoc, ReversedAndGrainFallbacks)
{
    LSoundSource input(new FunctionSource(44100, 1, 441000, soundtest::FrameIndex));
    LSPPhaseVoc fast(9.0, true);
    LSoundSource grains = fast.OpenSource(input);
    // At a factor of 9 the description opens an LSRCSpeed instead, with 441,000 / 9 = 49,000
    // output frames.
    EXPECT_NE(dynamic_cast<LSRCSpeed*>(grains.Get()), nullptr);
    EXPECT_EQ(grains->GetEndSample(), 49000);

    LSoundSource sine(new FunctionSource(44100, 1, 44100, Sine440));
    // Reversed playback runs towards frame 0, so the input must stand at its end before opening;
    // the 30,000 frames pulled below fit in its 44,100.
    sine->Seek(44100);
    LSPPhaseVoc backwards(-1.0, false);
    LSoundSource reversed = backwards.OpenSource(sine);
    auto* voc = dynamic_cast<LSRCPhaseVoc*>(reversed.Get());
    ASSERT_NE(voc, nullptr);
    const std::vector<float> out = soundtest::Pull(reversed, 30000);
    // A sine played backwards is the same tone.
    EXPECT_NEAR(ZeroCrossingFrequency(out, 4096, 30000, 44100), 440.0, 1.0);
}

TEST(LSoundPhaseVoc, PeaksFollowTheLevelOfTheNextBin)
{
    LArray<double> m;
    LArray<int> peaks;
    m.SetArrayCapacity(12);
    peaks.SetArrayCapacity(12);
    // Bin 4 is a local maximum of about -34 dB, above the -40 dB limit itself, so only the level
    // of its next bin can rule it out. Of the two equal bins 7 and 8, the last is reported.
    const double values[12] = {0, 1, 0.5, 0, 0.02, 0.0001, 0, 0.3, 0.3, 0.1, 0, 0};
    for (int i = 0; i < 12; ++i)
        m[i] = values[i];
    // Starts at an impossible count, so the result must come from FindPeaks.
    int count = -1;
    FindPeaks(m, 12, peaks, count, LdB<signed char>(-40));
    // Bin 1 (next bin 0.5: -6 dB) and the flat top at 8 (next bin -20 dB);
    // bin 4's next bin lies 80 dB down.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(peaks[0], 1);
    EXPECT_EQ(peaks[1], 8);

    LArray<double> phases, unwrapped;
    phases.SetArrayCapacity(4);
    unwrapped.SetArrayCapacity(4);
    const double p[4] = {3.0, -3.0, -2.5, 3.1};
    for (int i = 0; i < 4; ++i)
        phases[i] = p[i];
    UnwrapPhase(phases, unwrapped, 4);
    // The step from 3.0 to -3.0 is larger than half a turn, so a full turn is added.
    EXPECT_DOUBLE_EQ(unwrapped[1], -3.0 + 2 * M_PI);
    EXPECT_DOUBLE_EQ(unwrapped[2], -2.5 + 2 * M_PI);
    // The raw jump from -2.5 to 3.1 goes the other way and cancels that turn, leaving 3.1
    // unchanged.
    EXPECT_DOUBLE_EQ(unwrapped[3], 3.1);
}

} // namespace
