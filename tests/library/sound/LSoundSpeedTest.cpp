// Where the loop, reverse and grain sources read their input from.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/sound/LSoundSpeed.h"
#include "tests/library/sound/SoundTestSupport.h"

namespace {

using soundtest::FunctionSource;

// The value a read should give for an input frame. The + 1 keeps frame 0 away from 0.0, so it can
// be told from silence.
float Frame(long long frame) { return static_cast<float>(frame + 1) * 1e-6f; }

LSoundSource Indexed(long long end, unsigned char channels = 1, int rate = 44100)
{
    return LSoundSource(new FunctionSource(rate, channels, end, soundtest::FrameIndex));
}

TEST(LSoundLoop, ReadsWrapAtTheLoopEnd)
{
    LSoundSource input = Indexed(10000);
    // The range is half open: frame 1999 is followed by frame 1000.
    LSoundSource loop = LLoopSource::OpenSource(input, 1000, 2000);
    ASSERT_EQ(loop->GetError(), 0);
    EXPECT_EQ(loop->GetEndSample(), 2000 + 8192);
    loop->Seek(1500);
    std::vector<float> out(700);
    loop->Read(out.data(), 700);
    // From 1500 there are 500 frames up to the loop end, so output 499 is frame 1999 and output
    // 500 is frame 1000 again.
    for (int i = 0; i < 500; ++i)
        ASSERT_FLOAT_EQ(out[i], Frame(1500 + i)) << i;
    for (int i = 500; i < 700; ++i)
        ASSERT_FLOAT_EQ(out[i], Frame(1000 + i - 500)) << i;

    // Several rounds in one read fill exactly the caller's buffer.
    loop->Seek(1900);
    // From 1900 the read takes 100 frames to the loop end, then two full rounds of 1,000 and a
    // last piece of 400, which leaves the position at 1400.
    std::vector<float> rounds(2500);
    loop->Read(rounds.data(), 2500);
    for (int i = 0; i < 2500; ++i)
        ASSERT_FLOAT_EQ(rounds[i], Frame(i < 100 ? 1900 + i : 1000 + (i - 100) % 1000)) << i;
    EXPECT_EQ(loop->GetPositionSample(), 1400);
}

TEST(LSoundLoop, SeeksAndOffsetsWrap)
{
    LSoundSource input = Indexed(10000);
    LSoundSource loop = LLoopSource::OpenSource(input, 1000, 2000);
    // Positions move by whole loop lengths of 1,000 until they fall in the range: -4500 + 6 * 1000
    // = 1500 and 12345 - 11 * 1000 = 1345. A seek to exactly 2000 stays there and is not folded to
    // 1000.
    const struct {
        long long seek, at;
    } cases[] = {{500, 1500}, {2300, 1300}, {1000, 1000}, {2000, 2000}, {-4500, 1500}, {12345, 1345}};
    for (const auto& c : cases) {
        loop->Seek(c.seek);
        EXPECT_EQ(loop->GetPositionSample(), c.at) << c.seek;
    }
    loop->Seek(1100);
    long long offset = -300;
    EXPECT_TRUE(loop->ControlMessage(kLSoundControlUpstreamOffset, reinterpret_cast<long*>(&offset)));
    EXPECT_EQ(offset, 700);  // 300 frames before 1,100 lie at 1,800
    // The value counts from the loop start, 1000 + 200. Counted from the position, 1100, it would
    // give 1300.
    long value = 200;
    loop->ControlMessage(kLSoundControlLoopPosition, &value);
    EXPECT_EQ(value, 1200);
}

TEST(LSoundLoop, BadRangesAndStuckInputs)
{
    LSoundSource input = Indexed(10000);
    // A start at or past the input's end and an end before the start give 8; an empty range inside
    // the input gives 10. The last case is both empty and outside, and 8 has to win.
    const struct {
        long long a, b;
        int error;
    } cases[] = {{0, -1, 8}, {10000, 10500, 8}, {3000, 2000, 8}, {500, 500, 10}, {20000, 20000, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(LLoopSource::OpenSource(input, c.a, c.b)->GetError(), c.error) << c.a << " " << c.b;

    // An input that ignores seeks ends the read with silence.
    auto* stuck = new FunctionSource(44100, 1, 10000, soundtest::FrameIndex);
    LSoundSource stuckInput(stuck);
    LSoundSource loop = LLoopSource::OpenSource(stuckInput, 0, 100);
    // Seeks are switched off after the loop is opened, so the opening itself still sees a working
    // input. The buffer starts at -1, so the zeros below must have been written by the read.
    stuck->IgnoreSeeks();
    std::vector<float> out(300, -1);
    loop->Read(out.data(), 300);
    EXPECT_FLOAT_EQ(out[99], Frame(99));
    EXPECT_EQ(out[100], 0.0f);
    EXPECT_EQ(out[299], 0.0f);
}

TEST(LSoundReverse, PlaysBackwardsFromThePosition)
{
    LSoundSource input = Indexed(10000, 2);
    // The input's position at the time of opening is where the reverse starts: the first output is
    // frame 99, the one before it. After 100 frames the input's start is reached and silence
    // follows.
    input->Seek(100);
    LSPReverse reverse;
    LSoundSource source = reverse.OpenSource(input);
    std::vector<float> out(600, -1);
    source->Read(out.data(), 300);
    for (int i = 0; i < 100; ++i) {
        ASSERT_FLOAT_EQ(out[2 * i], Frame(99 - i));
        ASSERT_FLOAT_EQ(out[2 * i + 1], Frame(99 - i) + 0.5f);
    }
    for (int i = 200; i < 600; ++i)
        ASSERT_EQ(out[i], 0.0f);
    // Positions of the reversed source count back from the input's end: 10000 - 2000 = 8000.
    source->Seek(2000);
    EXPECT_EQ(input->GetPositionSample(), 8000);
    EXPECT_EQ(source->GetPositionSample(), 2000);
    // Longer than a block: each block goes further back.
    std::vector<float> longer(2 * 9000);
    source->Read(longer.data(), 9000);
    EXPECT_FLOAT_EQ(longer[0], Frame(7999));
    EXPECT_FLOAT_EQ(longer[2 * 7999], Frame(0));
    EXPECT_EQ(longer[2 * 8000], 0.0f);
}

float Sine(long long frame, int channel, const void*)
{
    // The channel number shifts the phase, so swapped or mixed channels would not match.
    return 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * frame / 44100.0 + channel));
}

TEST(LSoundSpeed, SpeedOneIsTheInput)
{
    for (unsigned char channels : {1, 2}) {
        LSoundSource input(new FunctionSource(44100, channels, 50000, Sine));
        LSPSpeed speed(1.0, 1.0, LSoundTime(0), false);
        LSoundSource source = speed.OpenSource(input);
        auto* grains = static_cast<LSRCSpeed*>(source.Get());
        // The grain length counts samples, not frames: 490 for mono and 980 for stereo.
        EXPECT_EQ(grains->GetGrainLength(), 490 * channels);
        // Blocks of 1,234 frames do not line up with grains of 490, so reads end inside grains.
        // The comparison is exact: at speed one the grains must add no rounding.
        const std::vector<float> out = soundtest::Pull(source, 40000, 1234);
        for (long long i = 0; i < 40000; ++i)
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(out[i * channels + c], Sine(i, c, nullptr)) << i;
    }
}

TEST(LSoundSpeed, OutputTimePositionsAndOffsets)
{
    LSoundSource input = Indexed(44100);
    LSPSpeed speed(2.0, 2.0, LSoundTime(0), true);
    LSoundSource source = speed.OpenSource(input);
    EXPECT_EQ(source->GetEndSample(), 22050);
    std::vector<float> out(4000);
    source->Read(out.data(), 4000);
    // Every record stands for twice its output frames.
    long offset = -1000;
    EXPECT_TRUE(source->ControlMessage(kLSoundControlUpstreamOffset, &offset));
    EXPECT_EQ(offset, -2000);
    // Output frame 5000 is input frame 10000 at double speed. The input then stands eight grains
    // of 490 frames further on, at 13920.
    source->Seek(5000);
    EXPECT_EQ(input->GetPositionSample(), 10000 + 8 * 490);

    // An advance of a non-whole frame count keeps the channels apart.
    LSoundSource stereo = Indexed(44100, 2);
    LSPSpeed odd(1.0015, 1.0015, LSoundTime(0), false);
    LSoundSource grains = odd.OpenSource(stereo);
    // At this speed a grain advances about 490.7 frames, or 981.5 stereo samples. An odd advance
    // of 981 would swap left and right, which the steady difference of 0.5 below would show.
    EXPECT_EQ(static_cast<LSRCSpeed*>(grains.Get())->GetAdvance() % 2, 0);
    const std::vector<float> samples = soundtest::Pull(grains, 20000);
    for (long long i = 0; i < 20000; ++i)
        ASSERT_NEAR(samples[2 * i + 1] - samples[2 * i], 0.5f, 1e-6f) << i;
}

TEST(LSoundSpeed, GlideReachesItsTarget)
{
    LSoundSource input = Indexed(441000);
    LSPSpeed speed(1.0, 2.0, LSoundTime(100), false);
    LSoundSource source = speed.OpenSource(input);
    auto* grains = static_cast<LSRCSpeed*>(source.Get());
    // After 2,000 frames the advance has left its starting 490; after 12,000 it stands at exactly
    // 980, twice the grain length, and not beyond.
    soundtest::Pull(source, 2000);
    EXPECT_GT(grains->GetAdvance(), 490);
    soundtest::Pull(source, 10000);
    EXPECT_EQ(grains->GetAdvance(), 980);
}

} // namespace
