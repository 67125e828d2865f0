// The audio mixer: routing, the two end rules, seeking with kept offsets,
// replacing an entry's source, and sources of another rate.

#include <gtest/gtest.h>

#include <vector>

#include "library/sound/LAudioMixer.h"

namespace {

// Frame f of channel c holds base + c + f / 1e6 (exactly enough for the
// sums below), silence past the end.
class TestRamp : public LSoundSourceBase {
public:
    TestRamp(unsigned char channels, long long frames, float base, int rate = 44100)
        : LSoundSourceBase(rate, channels, 1.0f), m_frames(frames), m_base(base)
    {
    }
    // Inside the source every frame of channel c is the constant m_base + c, which lets a test
    // name the expected sum without knowing the frame. The position moves on even past the end,
    // where the output is 0.
    void Read(float* buffer, long long frames) override
    {
        for (long long i = 0; i < frames; ++i, ++m_position)
            for (unsigned c = 0; c < GetChannels(); ++c)
                buffer[i * GetChannels() + c] = m_position >= 0 && m_position < m_frames ? m_base + c : 0.0f;
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_frames; }
    // The position is taken as given, without a limit at the end, so any limit a test sees comes
    // from the mixer.
    void Seek(long long frame) override { m_position = frame; }

private:
    long long m_frames;
    float m_base;
    long long m_position = 0;
};

std::vector<float> ReadMix(LSoundSource& mix, long long frames)
{
    // The buffer assumes a stereo mix. The fill of -99 makes a sample that Read leaves unwritten
    // stand out.
    std::vector<float> out(static_cast<size_t>(frames) * 2, -99.0f);
    mix->Read(out.data(), frames);
    return out;
}

TEST(LAudioMixerTest, OnlyRoutedChannelsSoundAndSumsAreNotLimited)
{
    LAudioMixer mixer(false);
    LSoundSource unrouted(new TestRamp(2, 1000, 0.25f));
    mixer.AddSource(unrouted, 1);
    LSoundSource mix = mixer.OpenSource();
    ASSERT_EQ(mix->GetSampleRate(), 44100);
    ASSERT_EQ(mix->GetChannels(), 2);
    // Source 1 has no designation, so it adds nothing although it has been added and read.
    for (float v : ReadMix(mix, 64))
        ASSERT_EQ(v, 0.0f);

    // Channel 0 (0.75) to both outputs, channel 1 (1.75) to the right too,
    // and a designation given twice counts once.
    LSoundSource routed(new TestRamp(2, 1000, 0.75f));
    // The mix is already open: a source added and routed now must be heard through it too.
    mixer.AddSource(routed, 2);
    mixer.AddChannelDesignation(2, 0, 0);
    mixer.AddChannelDesignation(2, 0, 1);
    mixer.AddChannelDesignation(2, 1, 1);
    mixer.AddChannelDesignation(2, 1, 1);
    mixer.AddChannelDesignation(2, -1, 0);
    const std::vector<float> out = ReadMix(mix, 64);
    // The designation with source channel -1 must add nothing, so the left stays at 0.75. The
    // right is 0.75 + 1.75 = 2.5, well above 1 and not cut. These values are exact in binary, so
    // plain equality will do.
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(out[1], 0.75f + 1.75f);
    EXPECT_EQ(mix->GetMaxMagnitude(), 16.0f);
}

TEST(LAudioMixerTest, SmallestEndOrLongestEndByTheFlag)
{
    for (bool smallest : {true, false}) {
        LAudioMixer mixer(smallest);
        LSoundSource one(new TestRamp(1, 44100, 0.1f)), three(new TestRamp(1, 3 * 44100, 0.2f));
        // Neither source is routed anywhere; the end is worked out from them all the same.
        mixer.AddSource(one, 1);
        mixer.AddSource(three, 2);
        LSoundSource mix = mixer.OpenSource();
        EXPECT_EQ(mix->GetEndSample(), smallest ? 44100 : 3 * 44100) << smallest;
    }
    LAudioMixer empty(true);
    LSoundSource none = empty.OpenSource();
    EXPECT_EQ(none->GetEndSample(), -1);
}

TEST(LAudioMixerTest, LongestEndIsExtendedByWhatAnotherHasLeft)
{
    // One source ends at 3 s but is at 2.5 s; another ends at 2 s and is at
    // 0: the mix lasts until the second has played its 2 s.
    LAudioMixer mixer(false);
    LSoundSource late(new TestRamp(1, 3 * 44100, 0.1f)), early(new TestRamp(1, 2 * 44100, 0.2f));
    late->Seek(44100 * 5 / 2);
    mixer.AddSource(late, 1);
    mixer.AddSource(early, 2);
    LSoundSource mix = mixer.OpenSource();
    // In frames: the late source has 22050 left and the early one 88200, so the end moves out by
    // 66150, from 132300 to 198450. That is also the starting position 110250 plus the 88200 still
    // to play.
    EXPECT_EQ(mix->GetEndSample(), 3 * 44100 + (2 * 44100 - 44100 / 2));
}

TEST(LAudioMixerTest, SeekKeepsTheOffsetsBetweenSources)
{
    LAudioMixer mixer(false);
    LSoundSource a(new TestRamp(1, 10 * 44100, 0.1f)), b(new TestRamp(1, 10 * 44100, 0.2f));
    a->Seek(2 * 44100);
    b->Seek(44100);
    mixer.AddSource(a, 1);
    mixer.AddSource(b, 2);
    LSoundSource mix = mixer.OpenSource();
    // The mix stands where its furthest source stands, at 2 s, with b one second behind. Seeking
    // to 3 s therefore puts b at 2 s.
    EXPECT_EQ(mix->GetPositionSample(), 2 * 44100);
    mix->Seek(3 * 44100);
    EXPECT_EQ(a->GetPositionSample(), 3 * 44100);
    EXPECT_EQ(b->GetPositionSample(), 2 * 44100);
    // Never beyond a source's own end.
    mix->Seek(20 * 44100);
    // The targets would be 20 s and 19 s; each is held at its source's 10 s end, and the offset
    // between them is gone.
    EXPECT_EQ(a->GetPositionSample(), 10 * 44100);
    EXPECT_EQ(b->GetPositionSample(), 10 * 44100);
}

TEST(LAudioMixerTest, AReusedIdKeepsItsRoutingAndUpdateKeepsThePosition)
{
    LAudioMixer mixer(false);
    LSoundSource first(new TestRamp(1, 1000, 0.5f));
    mixer.AddSource(first, 7);
    mixer.AddChannelDesignation(7, 0, 1);
    LSoundSource second(new TestRamp(1, 1000, 0.25f));
    // The routing belongs to the id, not to the source, so the second source sounds on the right
    // without a new designation.
    mixer.AddSource(second, 7);
    LSoundSource mix = mixer.OpenSource();
    std::vector<float> out = ReadMix(mix, 10);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.25f);

    LSoundSource third(new TestRamp(1, 1000, 0.125f));
    mixer.UpdateSource(7, third);
    // The mix has read 10 frames, so the replacement must go on from frame 10 and not from its
    // start.
    EXPECT_EQ(third->GetPositionSample(), 10);
    out = ReadMix(mix, 10);
    EXPECT_EQ(out[1], 0.125f);

    EXPECT_TRUE(mixer.DoesSourceExist(7));
    mixer.DeleteSource(7);
    EXPECT_FALSE(mixer.DoesSourceExist(7));
    for (float v : ReadMix(mix, 10))
        EXPECT_EQ(v, 0.0f);
}

TEST(LAudioMixerTest, OtherRatesAreConvertedWhenTheMixIsOpened)
{
    LAudioMixer mixer(false);
    LSoundSource slow(new TestRamp(1, 22050, 0.5f, 22050));
    mixer.AddSource(slow, 1);
    mixer.AddChannelDesignation(1, 0, 0);
    LSoundSource mix = mixer.OpenSource();
    // One second at 22050 Hz becomes 44100 frames, with two frames allowed for the conversion.
    EXPECT_NEAR(static_cast<double>(mix->GetEndSample()), 44100.0, 2.0);
    const std::vector<float> out = ReadMix(mix, 4096);
    // This is the left sample of frame 2048, well away from the start, where a converter may not
    // have settled yet.
    EXPECT_NEAR(out[2 * 2048], 0.5f, 1e-3);
}

} // namespace
