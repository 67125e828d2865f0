// The restart cross-fade's ring, the scrub loop and the scrub controller
// on a fake player.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/sound/LSoundCrossFade.h"
#include "tests/library/sound/SoundTestSupport.h"

namespace {

using soundtest::FunctionSource;

float Frame(long long frame) { return static_cast<float>(frame + 1) * 1e-6f; }

TEST(LSoundCrossFade, RecordsAndSplitsAtTheRingEnd)
{
    LCrossFadeSource owner;
    LSoundSource input(new FunctionSource(44100, 1, 1 << 22, soundtest::FrameIndex));
    LSoundSource source = owner.OpenSource(input);
    std::vector<float> out(1000);
    source->Read(out.data(), 1000);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(out[i], Frame(i));
        ASSERT_EQ(owner.GetRing()[i], Frame(i));
    }
    EXPECT_EQ(owner.GetWriteIndex(), 1000);

    // A jump moves the write index with the play position.
    const long long ring = LCrossFadeSource::kRingSamples;
    source->Seek(ring - 100);
    EXPECT_EQ(owner.GetWriteIndex(), ring - 100 + 1000 - 1000);
    source->Read(out.data(), 300);
    EXPECT_EQ(owner.GetRing()[ring - 1], Frame(ring - 1));
    EXPECT_EQ(owner.GetRing()[0], Frame(ring));
    EXPECT_EQ(owner.GetRing()[199], Frame(ring + 199));
    EXPECT_EQ(owner.GetWriteIndex(), 200);
}

TEST(LSoundCrossFade, FadesFromWhatWasPlayed)
{
    LCrossFadeSource owner;
    LSoundSource first(new FunctionSource(44100, 2, 100000, soundtest::FrameIndex));
    LSoundSource playing = owner.OpenSource(first);
    std::vector<float> out(2 * 1000);
    playing->Read(out.data(), 1000);

    // A new source on the same position jumps back by 200 queued frames.
    const float half = 0.25f;
    LSoundSource second(new FunctionSource(44100, 2, 100000, soundtest::Constant, &half));
    second->Seek(1000);
    LSoundSource next = owner.OpenSource(second);
    next->Seek(800);
    owner.DoCrossFade(true);
    next->Read(out.data(), 100);
    EXPECT_FALSE(owner.IsCrossFadePending());
    EXPECT_FLOAT_EQ(out[0], Frame(800));
    EXPECT_FLOAT_EQ(out[1], Frame(800) + 0.5f);
    EXPECT_NEAR(out[2 * 50], 0.5f * Frame(850) + 0.5f * half, 1e-6);
    EXPECT_NEAR(out[2 * 99 + 1], 0.01f * (Frame(899) + 0.5f) + 0.99f * half, 1e-6);
    // After the first read it passes the input through.
    next->Read(out.data(), 10);
    EXPECT_EQ(out[0], half);
}

float Sine(long long frame, int, const void*)
{
    return 0.5f * static_cast<float>(std::sin(2 * M_PI * 437.0 * frame / 44100.0));
}

double LargestStep(const std::vector<float>& x)
{
    double step = 0;
    for (size_t i = 1; i < x.size(); ++i)
        step = std::max(step, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    return step;
}

TEST(LSoundScrub, LoopJointIsSmooth)
{
    LSoundSource input(new FunctionSource(44100, 1, 441000, Sine));
    LScrubSourceBase* scrub = new LScrubSourceBase(input, 100000, 0);
    LSoundSource source(scrub);
    EXPECT_EQ(scrub->GetWindowLength(), 4410);
    EXPECT_EQ(scrub->GetFadeLength(), 2205);
    EXPECT_EQ(scrub->GetWindowStart(), 100000 - 2205);
    const std::vector<float> out = soundtest::Pull(source, 4410 * 6, 1000);
    const std::vector<float> plain = [] {
        LSoundSource again(new FunctionSource(44100, 1, 441000, Sine));
        return soundtest::Pull(again, 441000);
    }();
    // Where the loop comes round (every W - F frames after the first pass)
    // the output steps no further than the signal itself; inside the fade
    // the ramp adds at most a step of 1/F.
    const double own = LargestStep(plain);
    for (size_t joint = 2205; joint < out.size(); joint += 2205)
        EXPECT_LE(std::fabs(out[joint] - out[joint - 1]), own + 1e-6) << joint;
    EXPECT_LE(LargestStep(out), own + 1.0 / 2205);
    // It does loop: at the end of a faded pass the window's head plays.
    const long long start = 100000 - 2205;
    EXPECT_NEAR(out[2205 + 2204], Sine(start + 2204, 0, nullptr), 1e-3);
    EXPECT_NEAR(out[2 * 2205 + 2204], Sine(start + 2204, 0, nullptr), 1e-3);

    // A window near the start begins at frame 0.
    LScrubSourceBase early(input, 1000, 0);
    EXPECT_EQ(early.GetWindowStart(), 0);
}

TEST(LSoundScrub, HighRatesKeepTheFadeInItsBuffers)
{
    // At 400 kHz the fade lasts 20,000 frames, more than a block.
    LSoundSource input(new FunctionSource(400000, 2, 4000000, soundtest::FrameIndex));
    LSoundSource source(new LScrubSourceBase(input, 1000000, 0));
    const std::vector<float> out = soundtest::Pull(source, 200000, 8192);
    EXPECT_NE(out[2 * 199999], 0.0f);
}

class FakePlayer : public LScrubPlayer {
public:
    bool IsOutputRunning() override { return running; }
    bool IsPlaying() override { return playing; }
    bool IsHeld() override { return held; }
    void SetHeld(bool h) override { held = h; }
    void Lock() override { log += "lock "; }
    void Unlock() override { log += "unlock "; }
    LSoundSource& GetSource() override { return source; }
    void SetStoredPosition(long long frame) override { log += "store " + std::to_string(frame) + " "; }
    LCrossFadeSource& GetCrossFade() override { return fade; }
    void ResyncStart() override { log += "start "; }
    long long GetLagToWriteCursor() override { return lag; }
    void ResyncBuffer(bool refill) override
    {
        log += std::string("buffer ") + (refill ? "refill " : "") + (fade.IsCrossFadePending() ? "fading " : "");
    }
    void ResyncFinish() override { log += "finish "; }

    bool running = true, playing = true, held = false;
    long long lag = 300;
    LSoundSource source;
    LCrossFadeSource fade;
    std::string log;
};

TEST(LSoundScrub, SetPositionResyncsThePlayer)
{
    FakePlayer player;
    LSoundSource input(new FunctionSource(44100, 1, 441000, Sine));
    LScrubSourceBase* scrub = new LScrubSourceBase(input, 50000, 8820);
    player.source = LSoundSource(scrub);
    player.source->Seek(50000);
    LScrub control(&player);
    control.SetScrubSource(scrub);
    control.SetPosition(200000);
    EXPECT_EQ(scrub->GetWindowStart(), 200000 - 4410);
    EXPECT_EQ(player.log, "lock store 50000 start buffer refill fading finish unlock ");
    // The player's source went back by the lag: from the new start.
    EXPECT_EQ(player.source->GetPositionSample(), scrub->GetLoopEnd() - 300);
    EXPECT_FALSE(player.held);

    // While the output is stopped only the scrubbing state goes.
    player.log.clear();
    player.running = false;
    control.SetPosition(100000);
    EXPECT_FALSE(control.IsScrubbing());
    EXPECT_EQ(control.GetScrubSource(), nullptr);
    EXPECT_EQ(player.log, "");
}

} // namespace
