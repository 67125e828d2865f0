// The click track: its grid of beats, accents and sub-beats under tempo
// changes, the click length, seeking into a click and the track's end.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "library/sound/LSoundMetronome.h"
#include "tests/library/sound/SoundTestSupport.h"

namespace {

using soundtest::FunctionSource;

// Renders metronome sources into sample buffers and checks at which frames clicks start and with
// what value. A Track holds the settings, Open turns them into a source, Render pulls that source
// to its end, and Onsets reduces the samples to (frame, value) pairs. The three click kinds are
// constant signals with different non-zero levels, so a sample's value tells which kind is
// sounding and zero means silence. Tests about seeking, reading past the end or the tempo list
// work on the source or helper directly.
const float kAccent = 0.9f, kBeat = 0.5f, kSub = 0.25f;

// The value is passed by pointer, so it must outlive the source; the namespace-scope constants do.
LSoundSource Click(const float* value, long long frames)
{
    return LSoundSource(new FunctionSource(44100, 1, frames, soundtest::Constant, value));
}

struct Track {
    // Pairs of beat position and beats per minute; when empty, the expected grid is a steady 120.
    std::vector<std::pair<double, double>> tempos;
    int beatsPerBar = 4;
    // In frames and exclusive: a beat falling exactly on it gives no click.
    long long end = 44100 * 4;
    // Clicks between two beats, so n of them split a beat into n + 1 parts.
    int subBeats = 0;
    // Zero-based beats within the bar.
    std::vector<int> accents = {0};
    // Shorter than the 5,512-frame sub-beat parts and the 9,450-frame shortest beat used here, so
    // clicks stay apart unless a test lengthens them.
    long long clickFrames = 1000;
};

LSoundSource Open(const Track& t)
{
    LList<LTempoChange> list;
    // Adding at the head reverses the order, so walking backwards leaves the list in the order of
    // t.tempos, unsorted input included.
    for (auto it = t.tempos.rbegin(); it != t.tempos.rend(); ++it)
        list.AddHead(new LTempoChange(it->first, it->second));
    LMetronomeMultiTempoSource description(list, t.beatsPerBar, 44100, 1, t.end);
    for (int beat : t.accents)
        description.SetAccentOnBeat(beat, true);
    description.SetNumSubBeats(t.subBeats);
    LSoundSource accent = Click(&kAccent, t.clickFrames), beat = Click(&kBeat, t.clickFrames),
                 sub = Click(&kSub, t.clickFrames);
    // The list and the description are locals, so the returned source has to work after both are
    // gone.
    return description.OpenSource(accent, beat, sub);
}

// (frame, value) of every click start.
std::vector<std::pair<long long, float>> Onsets(const std::vector<float>& samples)
{
    std::vector<std::pair<long long, float>> out;
    // A start is a non-zero sample after a zero one or at frame 0. Clicks that touch therefore
    // count as one, even when their values differ.
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0 && (i == 0 || samples[i - 1] == 0))
            out.push_back({static_cast<long long>(i), samples[i]});
    return out;
}

std::vector<std::pair<long long, float>> Render(const Track& t, long long block = 4096)
{
    LSoundSource source = Open(t);
    return Onsets(soundtest::Pull(source, t.end, block));
}

TEST(LSoundMetronome, BeatsAndAccentsAt120)
{
    Track t;
    t.tempos = {{0, 120}};
    t.end = 44100 * 5;
    // 777 does not divide 22,050, so clicks start inside blocks and run across block borders.
    const auto onsets = Render(t, 777);
    ASSERT_EQ(onsets.size(), 10u);
    for (size_t i = 0; i < onsets.size(); ++i) {
        EXPECT_EQ(onsets[i].first, static_cast<long long>(i) * 22050);
        EXPECT_EQ(onsets[i].second, i % 4 == 0 ? kAccent : kBeat) << "click " << i;
    }
}

TEST(LSoundMetronome, FramesPerBeatLimits)
{
    const struct {
        double bpm;
        long long frames;
    } cases[] = {{120, 22050}, {280, 9450}, {400, 9450}, {11, 240545}, {10, 264600}, {5, 264600}, {-3, 264600}};
    // 60 × 44,100 / 120 = 22,050. Rates above 280 are held at 280 and those below 10, negatives
    // included, at 10; 11 gives 240,545.45, cut to 240,545.
    for (const auto& c : cases)
        EXPECT_EQ(LMetronomeFramesPerBeat(c.bpm, 44100), c.frames) << c.bpm;
    // Very low rates still move the grid by a frame per beat.
    EXPECT_EQ(LMetronomeFramesPerBeat(280, 1), 1);

    Track t;
    t.tempos = {{0, 400}};
    t.end = 9450 * 6;
    const auto onsets = Render(t);
    ASSERT_EQ(onsets.size(), 6u);
    EXPECT_EQ(onsets[5].first, 5 * 9450);
}

TEST(LSoundMetronome, SubBeats)
{
    Track t;
    t.tempos = {{0, 120}};
    t.subBeats = 1;
    t.end = 44100;
    // One sub-beat halves the 22,050-frame beat, putting sub clicks at 11,025 and 33,075.
    auto onsets = Render(t);
    ASSERT_EQ(onsets.size(), 4u);
    EXPECT_EQ(onsets[1], (std::pair<long long, float>{11025, kSub}));
    EXPECT_EQ(onsets[2], (std::pair<long long, float>{22050, kBeat}));

    // 22,051 frames in four parts of 5,512: the last click comes 3 frames late.
    t.tempos = {{0, 60.0 * 44100 / 22051.5}};
    // The tempo above works out to 22,051.5 frames, cut to 22,051; the half keeps rounding errors
    // in the division from tipping the result to another whole number. The 3 frames left over from
    // 4 × 5,512 go before the last part: 3 × 5,512 + 3 = 16,539.
    t.subBeats = 3;
    t.end = 22051 * 2;
    onsets = Render(t, 1000);
    const std::vector<long long> expected = {0, 5512, 11024, 16539, 22051, 27563, 33075, 38590};
    ASSERT_EQ(onsets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(onsets[i].first, expected[i]) << i;
}

TEST(LSoundMetronome, ChangesAndClickLength)
{
    Track t;
    // A first change at beat 4: four beats of 120 before it.
    t.tempos = {{4, 60}};
    t.end = 44100 * 4;
    LSoundSource source = Open(t);
    // The cast is unchecked and relies on OpenSource returning this class.
    auto* metronome = static_cast<LSRCMetronomeMultiTempo*>(source.Get());
    // The change's start is counted at 120, 4 × 22,050 = 88,200, yet the clicks below are expected
    // 44,100 apart from frame 0: the first listed tempo sets the spacing before its own position
    // too.
    EXPECT_EQ(metronome->GetChangeStart(0), 88200);
    auto onsets = Onsets(soundtest::Pull(source, t.end));
    ASSERT_EQ(onsets.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(onsets[i].first, static_cast<long long>(i) * 44100);

    // 200 then 100 from beat 8: a 20,000-frame click is cut to one fast beat.
    t.tempos = {{0, 200}, {8, 100}};
    t.clickFrames = 20000;
    t.end = 8 * 13230 + 3 * 26460;
    source = Open(t);
    // Fetched again because the old pointer belonged to the source just replaced.
    metronome = static_cast<LSRCMetronomeMultiTempo*>(source.Get());
    EXPECT_EQ(metronome->GetClickLength(), 13230);
    EXPECT_EQ(metronome->GetChangeStart(1), 8 * 13230);
    const std::vector<float> samples = soundtest::Pull(source, t.end);
    onsets = Onsets(samples);
    // The fast clicks touch each other: one run up to the end of beat 8's
    // click, then two slow clicks with silence between.
    ASSERT_EQ(onsets.size(), 3u);
    EXPECT_EQ(onsets[1].first, 8 * 13230 + 26460);
    // Beat 8 opens the third bar, so it is accented. The cut length of 13,230 holds for it as
    // well, although its own beat lasts 26,460 frames.
    EXPECT_EQ(samples[8 * 13230], kAccent);
    EXPECT_EQ(samples[8 * 13230 + 13229], kAccent);
    EXPECT_EQ(samples[8 * 13230 + 13230], 0.0f);

    // No list: a steady 120.
    t = Track();
    t.end = 44100 * 2;
    onsets = Render(t);
    ASSERT_EQ(onsets.size(), 4u);
    EXPECT_EQ(onsets[3].first, 66150);

    // An empty list reports 0 here, not the 120 used for playing.
    EXPECT_EQ(LTempoChangeHelper::GetMaxBPM(LList<LTempoChange>(), 0, 10), 0);
}

TEST(LSoundMetronome, MaxTempoBetweenPositions)
{
    LList<LTempoChange> list;
    list.AddHead(new LTempoChange(16, 90));
    list.AddHead(new LTempoChange(8, 200));
    list.AddHead(new LTempoChange(0, 100));
    EXPECT_EQ(LTempoChangeHelper::GetMaxBPM(list, 0, 7), 100);
    // The upper bound is inclusive, so the change at 8 counts, and a start before the first change
    // is accepted.
    EXPECT_EQ(LTempoChangeHelper::GetMaxBPM(list, -5, 8), 200);
    // No change lies in this range; the tempo already in force at 17 is the answer.
    EXPECT_EQ(LTempoChangeHelper::GetMaxBPM(list, 17, 100), 90);
}

TEST(LSoundMetronome, SeekIntoClickPlaysItsRest)
{
    LList<LTempoChange> list;
    list.AddHead(new LTempoChange(0, 120));
    LMetronomeMultiTempoSource description(list, 4, 44100, 1, 44100 * 2);
    // The samples checked below show that frame n of this signal has the value (n + 1) × 1e-6, so
    // a sample reveals which click frame was played and even frame 0 is not silent.
    LSoundSource accent(new FunctionSource(44100, 1, 1000, soundtest::FrameIndex));
    LSoundSource beat(new FunctionSource(44100, 1, 1000, soundtest::FrameIndex));
    LSoundSource sub(new FunctionSource(44100, 1, 1000, soundtest::FrameIndex));
    LSoundSource source = description.OpenSource(accent, beat, sub);
    source->Seek(22050 + 300);
    EXPECT_EQ(source->GetPositionSample(), 22350);
    // Reaches from 300 frames into beat 1 exactly up to beat 2 at 44,100; the first 700 samples
    // are the rest of the 1,000-frame click.
    std::vector<float> out(22050 - 300);
    source->Read(out.data(), static_cast<long long>(out.size()));
    EXPECT_FLOAT_EQ(out[0], 301e-6f);
    EXPECT_FLOAT_EQ(out[699], 1000e-6f);
    for (size_t i = 700; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    // The next click follows at the next beat.
    std::vector<float> next(4);
    source->Read(next.data(), 4);
    EXPECT_FLOAT_EQ(next[0], 1e-6f);
}

TEST(LSoundMetronome, ReadStopsAtTheEnd)
{
    Track t;
    t.end = 1500;
    LSoundSource source = Open(t);
    // The -1 filler differs from clicks and silence, so it shows which samples Read left
    // untouched.
    std::vector<float> out(3000, -1.0f);
    source->Read(out.data(), 3000);
    EXPECT_EQ(out[999], kAccent);
    EXPECT_EQ(out[1499], 0.0f);
    EXPECT_EQ(out[1500], -1.0f);
    EXPECT_EQ(source->GetPositionSample(), 1500);
    source->Read(out.data(), 10);
    EXPECT_EQ(source->GetPositionSample(), 1500);

    t.end = 0;
    source = Open(t);
    out.assign(10, -1.0f);
    source->Read(out.data(), 10);
    EXPECT_EQ(out[0], -1.0f);
    // With no frames to deliver, the null buffer must not be written to.
    source->Read(nullptr, 10);
}

TEST(LSoundMetronome, AccentFlagsOutsideTheBarAreIgnored)
{
    Track t;
    t.tempos = {{0, 120}};
    t.accents = {4, -1};
    t.end = 44100 * 3;
    const auto onsets = Render(t);
    ASSERT_EQ(onsets.size(), 6u);
    // The very first click is the accent the source starts with; the rest
    // follow the (empty) flags.
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_EQ(onsets[i].second, kBeat) << i;
}

TEST(LSoundMetronome, DegenerateCountsFinish)
{
    // Parts of 0 frames count as no sub-beats; bars of 0 or fewer beats
    // as no accents.
    for (int beatsPerBar : {0, -3}) {
        Track t;
        t.tempos = {{0, 120}};
        t.beatsPerBar = beatsPerBar;
        // 22,050 / 100,001 is 0 in whole frames; stepping by such parts would never advance.
        t.subBeats = 100000;
        t.end = 44100;
        const auto onsets = Render(t);
        ASSERT_EQ(onsets.size(), 2u);
        EXPECT_EQ(onsets[1].first, 22050);
    }
    // Unsorted changes are put in order.
    Track t;
    // Sorted, this is eight beats of 22,050 frames and then two of 44,100, ten clicks in all.
    t.tempos = {{8, 60}, {0, 120}};
    t.end = 8 * 22050 + 44100 * 2;
    const auto onsets = Render(t);
    ASSERT_EQ(onsets.size(), 10u);
    EXPECT_EQ(onsets[9].first, 8 * 22050 + 44100);
}

} // namespace
