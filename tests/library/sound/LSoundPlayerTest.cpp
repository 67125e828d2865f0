// The sound player: its render step on the virtual output (levels, volume,
// channel map, S32 rounding, resynchronisation, no allocation), its threads
// and notifications, and real playback into ALSA's file PCM.

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "library/sound/LSoundPlayer.h"
#include "platform/core/PMainQueue.h"

// Counts the allocations made while counting is on (the render step's).
namespace {
// The gate limits the count to one stretch of code; both values are atomic because operator new
// may run on any thread of the process.
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};

// Returns null on failure and leaves the reaction to the caller: the plain operator new aborts,
// the nothrow forms pass the null on. A size of 0 becomes 1, since malloc(0) may return null,
// which would look like a failure.
void* CountedAllocate(size_t size)
{
    if (gCountAllocations.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1);
    void* p = std::malloc(size ? size : 1);
    return p;
}
} // namespace

// Replaces the global operator for the whole test program, not just this file. It ends the program
// where the standard one would throw std::bad_alloc.
void* operator new(size_t size)
{
    void* p = CountedAllocate(size);
    if (!p)
        std::abort();
    return p;
}
// Forwards to the single-object form, so an array allocation is counted once.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
// Memory from the replaced operators comes from malloc, so each of these delete forms must end in
// free. Replacing only one side would mix two allocators.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr double kPi = 3.14159265358979323846;

// A sine (or silence at amplitude 0) of a length; channel c is shifted by
// c quarter periods so that the channels differ.
class TestSine : public LSoundSourceBase {
public:
    // The amplitude is what the source plays and the peak is what it declares to its user; the two
    // are independent, so a test has to set both when they should agree.
    TestSine(unsigned char channels, long long frames, float amplitude, double hz = 440.0, float peak = 1.0f)
        : LSoundSourceBase(44100, channels, peak), m_frames(frames), m_amplitude(amplitude), m_hz(hz)
    {
    }
    // Static, so that a test can compute the expected sample of any frame without a source. Read
    // uses the same function, which makes exact comparison possible. At frame 0 channel 0 is 0,
    // while channel 1, a quarter period on, is at the full amplitude.
    static float Value(long long frame, unsigned c, float amplitude, double hz)
    {
        return static_cast<float>(amplitude * std::sin(2 * kPi * hz * frame / 44100.0 + c * kPi / 2));
    }
    void Read(float* buffer, long long frames) override
    {
        // The position advances with each frame and keeps counting outside the sound. Frames
        // before 0 or from m_frames on are silence, so a read across the end still fills the whole
        // buffer.
        for (long long i = 0; i < frames; ++i, ++m_position)
            for (unsigned c = 0; c < GetChannels(); ++c)
                buffer[i * GetChannels() + c] = m_position >= 0 && m_position < m_frames
                                                    ? Value(m_position, c, m_amplitude, m_hz)
                                                    : 0.0f;
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_frames; }
    void Seek(long long frame) override { m_position = frame; }

private:
    long long m_frames;
    float m_amplitude;
    double m_hz;
    long long m_position = 0;
};

// A constant value, to tell sources apart after a resynchronisation.
class TestConstant : public LSoundSourceBase {
public:
    // Mono, so both device channels are expected to carry the same value.
    TestConstant(float value, long long frames) : LSoundSourceBase(44100, 1, 1.0f), m_value(value), m_frames(frames) {}
    void Read(float* buffer, long long frames) override
    {
        // The position is moved once after the loop, so the frame being written is m_position + i.
        for (long long i = 0; i < frames; ++i)
            buffer[i] = m_position + i < m_frames ? m_value : 0.0f;
        m_position += frames;
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_frames; }
    void Seek(long long frame) override { m_position = frame; }

private:
    float m_value;
    long long m_frames;
    long long m_position = 0;
};

// The reference for the render step's conversion, compared bit for bit. For example, 0.5 at volume
// 1 scales to 1073741823.5 and rounds away from zero to 1073741824.
int32_t ExpectedS32(float value, float volume)
{
    // The product is formed in float and only then widened. Multiplying in double would keep bits
    // that the float product drops, and the exact comparisons could then differ in the last
    // places.
    const double scaled = static_cast<double>(value * volume) * 2147483647.0;
    // Limits are applied before the cast, because converting an out-of-range value is not defined.
    // A value of 1.0 gives 2147483647 and -1.0 gives -2147483647; the lowest integer is reached
    // only by clipping, as with -1.5.
    if (scaled >= 2147483647.0)
        return 2147483647;
    if (scaled <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::llround(scaled));
}

// The output layer on the virtual stream with the ring filled.
struct VirtualLayer {
    // The signals must stay declared before the layer: it is constructed with references to them,
    // and members are destroyed in reverse order, so they outlive it.
    LSignalObject data, ended;
    LSoundPlayerLLCA layer{data, ended};

    // The device comes by value, so that its index can be forced to 0 while the caller's channel
    // map is kept. Output name and device are set before Init, which opens the stream.
    VirtualLayer(LSoundSource source, LSoundPlayDevice device = {})
    {
        device.index = 0;
        layer.SetOutputName(LSoundPlayerLLCA::kVirtualOutput);
        layer.SetDevice(device);
        // Google Test's fatal assertions cannot be used in a constructor, so a failed Init is
        // recorded and the code goes on.
        EXPECT_TRUE(layer.Init(source, 0, nullptr));
        Fill();
    }
    // Does by hand what a writer thread does in the player, so the content of the ring does not
    // depend on timing. It stops when the layer takes no more blocks; the limit of 20 ends the
    // loop if the layer should stay ready.
    void Fill()
    {
        for (int i = 0; i < 20 && layer.IsNextBufferReady(); ++i)
            layer.WriteBuffer(kLSoundBlockFrames);
    }
};

// Collects events in one string, each with a trailing space, so that a single comparison checks
// their order and number: "play stop " means exactly one of each. A lastTime of -1 means that no
// time was reported.
class Recorder : public LSoundPlayerNotify {
public:
    void spntfPlay(long) override { events += "play "; }
    void spntfStop(long) override
    {
        events += "stop ";
        stops++;
    }
    void spntfTime(LSoundTime time, long) override { lastTime = time.ms; }
    void spntfLevel(const LSoundLevels& levels, long) override
    {
        lastLevels = levels;
        // The report may have more channels than the two slots kept here, so the loop is bound by
        // both.
        for (int c = 0; c < levels.channels && c < 2; ++c)
            loudest[c] = std::max(loudest[c], static_cast<int>(levels.levels[c].Get()));
    }

    std::string events;
    int stops = 0;
    long long lastTime = -1;
    LSoundLevels lastLevels;
    // The loudest level seen per channel: the last report may be of the
    // silence after the end.
    int loudest[2] = {-128, -128};
};

// Drains the main queue until the recorder saw a stop or the time is up;
// render, when given, is called between the turns (the virtual output's
// device).
template <class F>
bool WaitForStop(Recorder& recorder, double seconds, F render)
{
    // The result tells whether a stop was seen, not whether the time ran out, so a stop in the
    // last turn still counts. The render function runs on the calling thread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (recorder.stops == 0 && std::chrono::steady_clock::now() < until) {
        render();
        PMainQueue::GetMain().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return recorder.stops > 0;
}

// Drives the layer directly and compares each sample of three consecutive renders with the
// formula. The expected source channel comes from deviceSource and the gain from the volume.
TEST(LSoundPlayerRenderTest, TheRenderStepsNumbers)
{
    struct Case {
        const char* what;
        unsigned char channels;
        float amplitude;
        signed char volume;
        int map0, map1;
        signed char level; // published for every channel
        int deviceSource[2]; // the source channel each device channel plays
    };
    // The level stays at 0 dB in the rows with -6 and -48 dB volume, so levels are those of the
    // source before the volume is applied. Equal map slots do not double a channel of a stereo
    // source: 0/0 plays 0 and 1, and 1/1 plays 1 and 0. Only the mono row puts one channel on both
    // sides.
    const Case cases[] = {
        {"full-scale sine at 0 dB", 2, 1.0f, 0, 0, 1, 0, {0, 1}},
        {"silence", 2, 0.0f, 0, 0, 1, -127, {0, 1}},
        {"-6 dB volume", 2, 1.0f, -6, 0, 1, 0, {0, 1}},
        {"silent below -47 dB", 2, 1.0f, -48, 0, 1, 0, {0, 1}},
        {"mono on both map slots", 1, 1.0f, 0, 0, 0, 0, {0, 0}},
        {"map 0/0 plays channels 0 and 1", 2, 1.0f, 0, 0, 0, 0, {0, 1}},
        {"map 1/1 plays channels 1 and 0", 2, 1.0f, 0, 1, 1, 0, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LSoundPlayDevice device;
        device.map[0] = c.map0;
        device.map[1] = c.map1;
        VirtualLayer v(LSoundSource(new TestSine(c.channels, 44100, c.amplitude)), device);
        v.layer.SetPlayVolumeStandard(LdB<signed char>(c.volume));
        ASSERT_EQ(v.layer.GetDeviceChannels(), 2);
        // -6 dB gives 10^(-0.3), about 0.501. Anything below -47 is exactly zero, while -47 itself
        // would still give about 0.0045.
        const float factor = c.volume < -47 ? 0.0f : static_cast<float>(std::pow(10.0, c.volume / 20.0));
        std::vector<int32_t> out(512 * 2);
        // Counts on across the renders, so a frame lost or repeated between two calls shows up as
        // a mismatch.
        long long frame = 0;
        for (int render = 0; render < 3; ++render) {
            ASSERT_EQ(v.layer.RenderData(out.data(), 512), 512);
            for (int i = 0; i < 512; ++i, ++frame)
                for (int k = 0; k < 2; ++k)
                    ASSERT_EQ(out[i * 2 + k],
                              ExpectedS32(TestSine::Value(frame, c.deviceSource[k], c.amplitude, 440.0), factor))
                        << "frame " << frame << " device channel " << k;
        }
        // 1,536 frames passed a thirtieth of a second: the levels are out.
        EXPECT_TRUE(v.layer.GetRenderSignal().IsSignaled());
        const LSoundLevels levels = v.layer.GetLevels();
        // Levels follow the source's channels, not the device's: the mono case reports one channel
        // although the device has two.
        ASSERT_EQ(levels.channels, c.channels);
        for (unsigned ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(levels.levels[ch].Get(), c.level) << "channel " << ch;
    }
}

// The layer is driven without a player. The source declares a peak of 1.0 but delivers up to 1.5,
// so the conversion itself has to clip.
TEST(LSoundPlayerRenderTest, RoundsHalfAwayFromZeroAndClipsAtFullScale)
{
    // 0.5 / 2^31 steps land on halves; 1.5 clips.
    const float values[] = {1.5f, -1.5f, 1.0f, -1.0f, 0.25f, -0.25f, 3.0e-10f, -3.0e-10f};
    for (float value : values) {
        VirtualLayer v(LSoundSource(new TestConstant(value, 10000)));
        int32_t out[2 * 64];
        v.layer.RenderData(out, 64);
        // At 3.0e-10 the scaled value is about 0.64 and becomes 1, where truncation would give 0;
        // the negative twin becomes -1. 0.25 scales to 536870911.75 and becomes 536870912.
        EXPECT_EQ(out[0], ExpectedS32(value, 1.0f)) << value;
        EXPECT_EQ(out[1], out[0]);
    }
}

TEST(LSoundPlayerRenderTest, AnUnderrunPlaysWhatThereIsThenSilenceAndPublishesAtOnce)
{
    VirtualLayer v(LSoundSource(new TestConstant(0.5f, 300)));
    // Clears what was signalled earlier, so that the check after the render sees this render's own
    // signal. The 300 frames played are fewer than the 1,470 of a thirtieth of a second, so it is
    // the underrun that brings the levels out early.
    v.layer.GetRenderSignal().Reset();
    int32_t out[2 * 512];
    // Fills the buffer with a pattern, so that zeros after frame 299 must have been written by the
    // render step.
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(v.layer.RenderData(out, 512), 512);
    // Frame 299 is the last of the source's 300; from frame 300 to 511 both channels are silent.
    // The return value is still the full 512.
    EXPECT_EQ(out[2 * 299], ExpectedS32(0.5f, 1.0f));
    EXPECT_EQ(out[2 * 300], 0);
    EXPECT_EQ(out[2 * 511 + 1], 0);
    EXPECT_TRUE(v.layer.GetRenderSignal().IsSignaled());
    // Nothing buffered: silence at -127.
    EXPECT_EQ(v.layer.RenderData(out, 512), 512);
    EXPECT_EQ(v.layer.GetLevels().levels[0].Get(), -127);
    // Once the writer found the source exhausted, nothing more is sent.
    v.layer.SetSourceDone(true);
    // A return of 0 marks the end of playback and comes only after SetSourceDone. Before that, an
    // empty ring counts as a late writer and the device is fed silence.
    EXPECT_EQ(v.layer.RenderData(out, 512), 0);
}

// Exchanges the source with audio already buffered. Frames within the stream's margin stay, as the
// device may already hold them; the rest of the old sound is dropped and replaced by the new one.
TEST(LSoundPlayerRenderTest, ResyncKeepsTheMarginAndCutsTheRest)
{
    VirtualLayer v(LSoundSource(new TestConstant(0.25f, 1000000)));
    const long long margin = v.layer.GetStream()->GetMarginFrames();
    // After the 1,000 frames rendered below, more than margin + 1,000 are still buffered, so there
    // is something to cut.
    ASSERT_GT(v.layer.GetBufferedFrames(), margin + 2000);
    int32_t out[2 * 1000];
    v.layer.RenderData(out, 1000);
    // The order matters: start the resynchronisation, set the new source, refill from it, then
    // finish.
    v.layer.ResyncStart();
    LSoundSource next(new TestConstant(0.5f, 1000000));
    v.layer.SetSoundSource(next);
    v.layer.ResyncBuffer(true);
    v.layer.ResyncFinish();
    // The old margin remains and a thirtieth of a second of the new source, 1,470 frames, follows
    // it.
    EXPECT_EQ(v.layer.GetBufferedFrames(), margin + 44100 / 30);
    std::vector<int32_t> all(2 * static_cast<size_t>(margin + 100));
    v.layer.RenderData(all.data(), static_cast<int>(margin + 100));
    EXPECT_EQ(all[0], ExpectedS32(0.25f, 1.0f));
    // The seam is checked from both sides: frame margin - 1 is the last of the old source and
    // frame margin the first of the new one. The extra 100 frames rendered lie well within the
    // 1,470 refilled.
    EXPECT_EQ(all[2 * (margin - 1)], ExpectedS32(0.25f, 1.0f));
    EXPECT_EQ(all[2 * margin], ExpectedS32(0.5f, 1.0f));
}

TEST(LSoundPlayerRenderTest, RenderingAllocatesNothing)
{
    VirtualLayer v(LSoundSource(new TestSine(2, 200000, 0.5f)));
    // Allocated before counting starts, as it would otherwise be counted itself.
    std::vector<int32_t> out(2 * 1024);
    gAllocations = 0;
    gCountAllocations = true;
    // Nothing refills the ring between these 100 renders of 1,024 frames, so only the render step
    // runs in the counted stretch.
    for (int i = 0; i < 100; ++i)
        v.layer.RenderData(out.data(), 1024);
    // Counting ends before the assertion, which may allocate for its own use.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

TEST(LSoundPlayerTest, AShortSourcePlaysReportsItsEndAndStopsOnce)
{
    LSoundPlayer player;
    Recorder recorder;
    player.SetNotify(&recorder, 7);
    player.GetLayer().SetOutputName(LSoundPlayerLLCA::kVirtualOutput);
    LSoundSource source(new TestSine(2, 100, 0.5f));
    ASSERT_TRUE(player.Start(source));
    // Nothing is rendered until the lambda below runs, so the 100 frames cannot have been played
    // before this check.
    EXPECT_TRUE(player.IsPlaying());
    std::vector<int32_t> out(2 * 512);
    // The lambda takes the place of the device, since the virtual output has to be rendered by the
    // test.
    EXPECT_TRUE(WaitForStop(recorder, 5.0, [&] { player.GetLayer().RenderData(out.data(), 512); }));
    // One more drain lets a late or second notification arrive before the events are compared.
    PMainQueue::GetMain().Drain();
    EXPECT_EQ(recorder.events, "play stop ");
    EXPECT_EQ(recorder.lastTime, LSoundConvertSamplesToMS64(100, 44100));
    EXPECT_FALSE(player.IsPlaying());
}

// Covers four failures of Start: a source carrying an error, an empty source, an unknown PCM name
// and an index off the list. None may leave the player playing or send a notification, so the
// recorder stays empty to the end.
TEST(LSoundPlayerTest, StartFailsOnBadSourcesAndOnOutputsThatDoNotOpen)
{
    Recorder recorder;
    LSoundPlayer player;
    player.SetNotify(&recorder, 0);
    player.GetLayer().SetOutputName(LSoundPlayerLLCA::kVirtualOutput);
    LSoundSource failed(kLSoundErrorFormat);
    EXPECT_FALSE(player.Start(failed));
    LSoundSource empty;
    EXPECT_FALSE(player.Start(empty));

    player.GetLayer().SetOutputName("no_such_pcm_device_here");
    LSoundSource good(new TestSine(2, 1000, 0.5f));
    EXPECT_FALSE(player.Start(good));

    // A device index beyond the list opens nothing.
    player.GetLayer().SetOutputName(nullptr);
    LSoundPlayDevice beyond;
    beyond.index = 10000;
    player.SetDevice(beyond);
    LSoundSource again(new TestSine(2, 1000, 0.5f));
    EXPECT_FALSE(player.Start(again));
    EXPECT_EQ(recorder.events, "");
    EXPECT_FALSE(player.IsPlaying());
}

// Its first read takes longer than the output waits for the writer.
class SlowSource : public TestSine {
public:
    SlowSource() : TestSine(2, 44100, 0.5f) {}
    void Read(float* buffer, long long frames) override
    {
        // The exchange returns the old value, so only the first read sleeps. The 5.3 seconds
        // exceed the output's wait of five by a small reserve.
        if (!m_slept.exchange(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(5300));
        TestSine::Read(buffer, frames);
    }

private:
    std::atomic<bool> m_slept{false};
};

TEST(LSoundPlayerTest, StartIsFalseWhenTheWriterDeliversNothingInFiveSeconds)
{
    LSoundPlayer player;
    Recorder recorder;
    player.SetNotify(&recorder, 0);
    player.GetLayer().SetOutputName(LSoundPlayerLLCA::kVirtualOutput);
    LSoundSource source(new SlowSource);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(player.Start(source));
    // Only a lower bound: Start must wait the full five seconds before it gives up, and a busy
    // machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(recorder.events, "");
}

TEST(LSoundPlayerTest, SeekWhileStoppedDoesNothingAndWhilePlayingMovesThePosition)
{
    LSoundPlayer player;
    Recorder recorder;
    player.SetNotify(&recorder, 0);
    player.GetLayer().SetOutputName(LSoundPlayerLLCA::kVirtualOutput);
    // With nothing playing, the seek reports no time, so lastTime keeps its initial -1.
    player.Seek(1000);
    EXPECT_EQ(recorder.lastTime, -1);

    LSoundSource source(new TestSine(2, 441000, 0.5f));
    ASSERT_TRUE(player.Start(source));
    player.Seek(220500);
    // 220,500 frames at 44,100 Hz are 5,000 ms. The test has not drained the main queue, so the
    // time must have been reported by the time Seek returns.
    EXPECT_EQ(recorder.lastTime, 5000);
    std::vector<int32_t> out(2 * 512);
    player.GetLayer().RenderData(out.data(), 512);
    EXPECT_EQ(out[0], ExpectedS32(TestSine::Value(220500, 0, 0.5f, 440.0), 1.0f));
    // No drain follows here either, so the stop must have reached the listener before StopPlaying
    // returns.
    player.StopPlaying();
    EXPECT_EQ(recorder.events, "play stop ");
}

TEST(LSoundPlayerTest, LevelsAndTimesReachTheListenerWhilePlaying)
{
    LSoundPlayer player;
    Recorder recorder;
    player.SetNotify(&recorder, 0);
    player.GetLayer().SetOutputName(LSoundPlayerLLCA::kVirtualOutput);
    // Full scale: the limiter wraps it, and the levels stay at 0 dB.
    LSoundSource source(new TestSine(2, 44100 / 2, 1.0f, 441.0, 1.0f));
    ASSERT_TRUE(player.Start(source));
    std::vector<int32_t> out(2 * 512);
    long long lastTime = -1;
    bool timeWentBack = false;
    EXPECT_TRUE(WaitForStop(recorder, 5.0, [&] {
        player.GetLayer().RenderData(out.data(), 512);
        // Repeated times are allowed, since not every turn brings a new report; only a step
        // backwards is noted. The flag is checked after the loop.
        if (recorder.lastTime < lastTime)
            timeWentBack = true;
        lastTime = recorder.lastTime;
    }));
    EXPECT_FALSE(timeWentBack);
    EXPECT_EQ(recorder.lastTime, 500);
    ASSERT_EQ(recorder.lastLevels.channels, 2);
    EXPECT_EQ(recorder.loudest[0], 0);
    EXPECT_EQ(recorder.loudest[1], 0);
}

TEST(LSoundPlayerTest, TheOwnersSourceExchangeKeepsOnlyWhatTheDeviceMayHold)
{
    LSoundPlayer player;
    player.GetLayer().SetOutputName(LSoundPlayerLLCA::kVirtualOutput);
    LSoundSource first(new TestConstant(0.25f, 10 * 44100));
    ASSERT_TRUE(player.Start(first));
    // Let the writer run ahead, then exchange the source as the metronome
    // restart does.
    const long long margin = player.GetLayer().GetStream()->GetMarginFrames();
    // Waits up to a second for the writer thread to fill well past the margin. Without that
    // surplus there would be little old audio for the exchange to remove.
    for (int i = 0; i < 200 && player.GetLayer().GetBufferedFrames() < margin + 10000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Unlike in the layer's own test, the player's threads are running, so the whole exchange from
    // ResyncStart to ResyncFinish is enclosed in the owner's lock.
    player.LockByOwner();
    LSoundPlayerLLCA& layer = player.GetLayer();
    layer.ResyncStart();
    LSoundSource second(new TestConstant(0.5f, 10 * 44100));
    player.SetResumeFrame(0);
    player.SetSoundSource(second);
    layer.ResyncBuffer(true);
    layer.ResyncFinish();
    player.UnlockByOwner();
    std::vector<int32_t> out(2 * static_cast<size_t>(margin + 64));
    layer.RenderData(out.data(), static_cast<int>(margin + 64));
    EXPECT_EQ(out[0], ExpectedS32(0.25f, 1.0f));
    EXPECT_EQ(out[2 * (margin - 1)], ExpectedS32(0.25f, 1.0f));
    // Checks the last frame rendered, 63 frames past the margin, where the second source must be
    // playing.
    EXPECT_EQ(out[2 * (margin + 63)], ExpectedS32(0.5f, 1.0f));
    player.StopPlaying();
}

// The WAV capture's first "data" chunk as 32-bit samples.
std::vector<int32_t> ReadCapture(const std::string& path, int& channels)
{
    // Walks the RIFF chunks, starting at byte 12 behind the file header. Each chunk has a
    // four-byte tag and a little-endian size; the channel count is taken from "fmt " on the way
    // and stays 0 if "data" comes first.
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int32_t> samples;
    channels = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        // The top byte is made unsigned before the shift, since 0x80 or more moved up by 24 bits
        // does not fit in a signed int.
        const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t(bytes[at + 7]) << 24;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0)
            channels = bytes[at + 10] | bytes[at + 11] << 8;
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The size is limited to the bytes present, so a header that claims more than the file
            // holds does not read past the end. An incomplete last sample is dropped by the
            // division.
            const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 4;
            samples.resize(n);
            std::memcpy(samples.data(), &bytes[at + 8], n * 4);
            break;
        }
        // Chunks are padded to even length. A "fmt " chunk of 16 bytes at 12 leads to 36; one of
        // 17 bytes would lead to 38.
        at += 8 + size + (size & 1);
    }
    return samples;
}

class LSoundPlayerAlsaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/soundplayerXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + m_folder).c_str()); }
    std::string m_folder;
};

TEST_F(LSoundPlayerAlsaTest, ThreeSecondsToTheFilePCMTakeThreeSecondsAndArriveExactly)
{
    const std::string wav = m_folder + "/out.wav";
    const long long frames = 3 * 44100;
    double seconds = 0;
    int period = 0;
    {
        // The block ends the player's life before the capture is read, so that the output is
        // closed and the WAV file is complete.
        LSoundPlayer player;
        Recorder recorder;
        player.SetNotify(&recorder, 0);
        player.GetLayer().SetOutputName(("file:FILE=" + wav + ",FORMAT=wav").c_str());
        LSoundSource source(new TestSine(2, frames, 0.9f, 440.0, 0.9f));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(player.Start(source));
        // Taken while the stream is open; the period is needed after the player is gone.
        period = player.GetLayer().GetStream()->GetPeriodFrames();
        // The render function is empty because a real ALSA output drives the rendering itself.
        ASSERT_TRUE(WaitForStop(recorder, 10.0, [] {}));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(recorder.events, "play stop ");
    }
    // Paced by the clock, never dumped at once: not early by more than a
    // period's rounding; a loaded machine may make the end late.
    EXPECT_GE(seconds, 2.95);
    EXPECT_LT(seconds, 4.0);
    int channels = 0;
    const std::vector<int32_t> capture = ReadCapture(wav, channels);
    ASSERT_EQ(channels, 2);
    // Must hold before the subtraction below, which is unsigned and would wrap for a short
    // capture.
    ASSERT_GE(capture.size(), static_cast<size_t>(2 * frames));
    for (long long f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(capture[2 * f + c], ExpectedS32(TestSine::Value(f, c, 0.9f, 440.0), 1.0f)) << "frame " << f;
    // The capture may run on to fill the last period: at most one period of extra frames, two
    // samples each, and all of them silent.
    EXPECT_LE(capture.size() - 2 * frames, static_cast<size_t>(2 * period));
    for (size_t i = 2 * frames; i < capture.size(); ++i)
        ASSERT_EQ(capture[i], 0);
}

TEST_F(LSoundPlayerAlsaTest, MinusSixDecibelsPeakAtMinusSixInSoxStats)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed (tools/install-deps.sh test)";
    const std::string wav = m_folder + "/quiet.wav";
    {
        LSoundPlayer player;
        Recorder recorder;
        player.SetNotify(&recorder, 0);
        player.GetLayer().SetOutputName(("file:FILE=" + wav + ",FORMAT=wav").c_str());
        player.GetLayer().SetPlayVolumeStandard(LdB<signed char>(-6));
        // The 100-frame period puts samples on the crest. The peak is 0.9999 times the -6 dB
        // factor, about -6.001 dB, which rounds to the -6.00 looked for below.
        LSoundSource source(new TestSine(2, 22050, 0.9999f, 441.0, 0.9999f));
        ASSERT_TRUE(player.Start(source));
        ASSERT_TRUE(WaitForStop(recorder, 5.0, [] {}));
    }
    const std::string stats = m_folder + "/stats.txt";
    // sox prints its statistics on the error stream, hence the redirection of stream 2; -n
    // discards the audio.
    ASSERT_EQ(std::system(("sox " + wav + " -n stats 2> " + stats).c_str()), 0);
    std::ifstream in(stats);
    std::string line, peak;
    // Searching backwards from position 0 only tests the start of the line, so this picks the line
    // with the peak level.
    while (std::getline(in, line))
        if (line.rfind("Pk lev dB", 0) == 0)
            peak = line;
    ASSERT_FALSE(peak.empty());
    EXPECT_NE(peak.find("-6.00"), std::string::npos) << peak;
}

} // namespace
