// The pull graph: handles, time texts, rate and channel conversion, the
// effects, concatenation, join and the copy job.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "library/core/LThread.h"
#include "library/sound/LSoundConvertChannels.h"
#include "library/sound/LSoundConvertRate.h"
#include "library/sound/LSoundEffects.h"
#include "library/sound/LSoundJoin.h"

namespace {

// Frames from a table, at a rate and channel count of the test's choice.
class TableSource : public LSoundSourceBase {
public:
    // The table is interleaved and holds samples, not frames. The peak is only what the source
    // claims: tests pass 16 to look unbounded, whatever the samples are.
    TableSource(int rate, unsigned char channels, std::vector<float> samples, float peak = kLSoundPeakPCM)
        : LSoundSourceBase(rate, channels, peak), m_samples(std::move(samples))
    {
    }
    void Read(float* buffer, long long frames) override
    {
        // The call count and the largest request are kept so that tests can tell whether a reader
        // asked at all and whether it kept to its block size.
        ++reads;
        if (frames > largest)
            largest = frames;
        const unsigned ch = GetChannels();
        for (long long i = 0; i < frames; ++i, ++m_position)
            for (unsigned c = 0; c < ch; ++c) {
                // Positions count frames, so the sample index is position x channels + channel:
                // frame 3, channel 1 of a stereo table is sample 7. Before the table and behind it
                // the source gives zeros, yet the position still moves on.
                const long long at = m_position * ch + c;
                buffer[i * ch + c] = m_position >= 0 && at < (long long)m_samples.size() ? m_samples[at] : 0.0f;
            }
    }
    long long GetPositionSample() const override { return m_position; }
    // A partial last frame is dropped. The divisor is not 0 even for a table made with 0 channels,
    // because the base class turns that into 1.
    long long GetEndSample() const override { return (long long)m_samples.size() / GetChannels(); }
    // Any frame is taken, negative ones too, and each target is noted. The rate converter's test
    // reads the list to see where its input was sent.
    void Seek(long long frame) override
    {
        m_position = frame;
        seeks.push_back(frame);
    }
    long long m_position = 0;
    long long largest = 0;
    int reads = 0;
    std::vector<long long> seeks;
    std::vector<float> m_samples;
};

// The count is in samples, so a stereo table of 9000 frames needs 2 x 9000.
std::vector<float> Constant(long long count, float value) { return std::vector<float>(count, value); }

// Records what it is given.
class RecordingSink : public LSoundSinkBase {
public:
    RecordingSink(int rate, unsigned char channels) : LSoundSinkBase(rate, channels) {}
    // Keeps one size per call beside the samples, so tests can see how a copy was divided. The
    // base's frame count has to be raised here, since GetFramesWritten reports it.
    void Write(const float* buffer, long long frames) override
    {
        sizes.push_back(frames);
        m_framesWritten += frames;
        samples.insert(samples.end(), buffer, buffer + frames * GetChannels());
    }
    std::vector<long long> sizes;
    std::vector<float> samples;
};

class RecordingInterface : public LProcessInterface {
public:
    bool IsToStop() override { return stop.load(); }
    int ProcessWait(unsigned ms) override { return stop ? LProcessWaitStopRequested : LProcessWaitSignaled; }
    // A stop wins over the signal and is tested before waiting. An endless wait is cut to 100000
    // ms, so a signal that never comes fails a test instead of hanging it.
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override
    {
        if (stop)
            return LProcessWaitStopRequested;
        return signal.WaitSignal(ms == kLProcessWaitForever ? 100000 : ms) ? LProcessWaitSignaled
                                                                           : LProcessWaitTimedOut;
    }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return LProcessWaitTimedOut; }
    void SetStatus(const char* text, int line) override { status.push_back(std::to_string(line) + ":" + text); }
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    // Atomic, so that a thread other than the one that sets it may read it.
    std::atomic<bool> stop{false};
    std::vector<std::string> status;
    std::vector<double> progress;
};

} // namespace

TEST(LSoundSource, DefaultHandleIsTheSharedErrorSource)
{
    LSoundSource source;
    EXPECT_EQ(source->GetSampleRate(), 11025);
    EXPECT_EQ(source->GetChannels(), 1);
    EXPECT_EQ(source->GetError(), 1);
    EXPECT_EQ(source->GetPositionSample(), 0);
    EXPECT_EQ(source->GetEndSample(), 0);
    // Filled with ones first, so the zeros found afterwards must have been written by Read.
    float buffer[5] = {1, 1, 1, 1, 1};
    source->Read(buffer, 5);
    for (float v : buffer)
        EXPECT_EQ(v, 0.0f);
    LSoundSourceBase* shared = LSoundSource::GetErrorSource();
    EXPECT_EQ(source.Get(), shared);
    {
        // Copying, closing and assigning default handles all count on the one shared source. An
        // unequal release here would destroy it, and the checks after this block would meet a dead
        // object.
        LSoundSource a, b(a);
        a.Close();
        b = a;
    }
    source.Close();
    EXPECT_EQ(LSoundSource::GetErrorSource(), shared);
    EXPECT_GE(shared->GetRefCount(), 1);
}

TEST(LSoundSource, CodeHandlesAreOwnAndSelfAssignmentKeepsCounts)
{
    // A handle made from an error code owns a source of its own, so equal codes do not mean equal
    // objects, and each count starts at 1.
    LSoundSource a(5), b(5);
    EXPECT_EQ(a->GetError(), 5);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->GetRefCount(), 1);
    LSoundSource c(a);
    // c already refers to a's source. The assignment takes one reference and drops one, so the
    // count stays at 2.
    c = a;
    EXPECT_EQ(a->GetRefCount(), 2);
    // A rate and channel count of 0 are replaced by 44100 and 1, and the source carries error 3.
    // Code that divides by either value therefore never meets a 0.
    LSoundSource bad(new TableSource(0, 0, {}));
    EXPECT_EQ(bad->GetSampleRate(), 44100);
    EXPECT_EQ(bad->GetChannels(), 1);
    EXPECT_EQ(bad->GetError(), 3);
}

TEST(LSoundSink, ZeroChannelsAndClosedHandlesFail)
{
    LSoundSink sink(new RecordingSink(44100, 0));
    EXPECT_EQ(sink->GetChannels(), 1);
    EXPECT_TRUE(sink->HasFailed());
    LSoundSink other(new RecordingSink(44100, 2));
    // With a count of 1, releasing the old object before taking the new one would destroy the sink
    // in the middle of its own assignment.
    other = other;
    EXPECT_EQ(other->GetRefCount(), 1);
    // After closing, the handle still points at a sink, one that has failed. Writing to it does
    // nothing and counts no frames, so callers need no null check.
    other.Close();
    EXPECT_TRUE(other->HasFailed());
    float frame[2] = {};
    other->Write(frame, 1);
    EXPECT_EQ(other->GetFramesWritten(), 0);
}

TEST(LSoundSource, HandlesSharedAcrossEightThreads)
{
    // Copies and releases on many threads at once: counts stay exact (run
    // under ThreadSanitizer in the TSan tree).
    LSoundSource shared(new TableSource(44100, 1, Constant(10, 0.5f)));
    std::vector<std::thread> threads;
    // Every handle made in a round is released in that round, so only the outer one may remain at
    // the end. The default handles put the same load on the shared error source's count.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                LSoundSource copy(shared);
                LSoundSource other;
                other = copy;
                copy.Close();
                LSoundSource error;
            }
        });
    // The threads hold shared by reference, so all of them must be joined before its count is read
    // and before it goes out of scope.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared->GetRefCount(), 1);
}

TEST(LSoundTime, ConversionsAndTexts)
{
    EXPECT_EQ(LSoundConvertSamplesToMS64(44100, 44100), 1000);
    // A third of a second is cut to 333 ms, not rounded. In the next line a rate of 0 gives 0 and
    // no division takes place.
    EXPECT_EQ(LSoundConvertSamplesToMS64(1, 3), 333);
    EXPECT_EQ(LSoundConvertSamplesToMS64(100, 0), 0);
    EXPECT_EQ(LSoundConvertMSToSamples64(1500, 44100), 66150);
    // Multiplying by 1000 first would overflow, so the expected value treats whole seconds and the
    // remaining samples apart, and the conversion has to survive the same input.
    EXPECT_EQ(LSoundConvertSamplesToMS64(INT64_MAX, 48000), INT64_MAX / 48000 * 1000 + (INT64_MAX % 48000) * 1000 / 48000);
    char text[32];
    // 3723004 ms is 1 h, 2 min and 3.004 s. In hundredths 3.996 s rounds up and carries to 04.00.
    // Hours run past 24 without a day field, and -1 ms keeps its minus sign though its digits are
    // all zero.
    struct Case {
        long long ms;
        bool hundredths;
        const char* text;
    } cases[] = {
        {-3723004, false, "-1:02:03.004"}, {3723996, true, "1:02:04.00"}, {0, false, "0:00:00.000"},
        {90000000, false, "25:00:00.000"}, {-1, true, "-0:00:00.00"},
    };
    for (const Case& c : cases) {
        LSoundTime time(c.ms);
        if (c.hundredths)
            time._GetText2(text);
        else
            time._GetText(text);
        EXPECT_STREQ(text, c.text) << c.ms;
    }
    EXPECT_EQ(LSoundTime(-3723004)._GetText(text), 11);
}

TEST(LSoundSource, SilenceRunsPastItsEnd)
{
    // The length of 10 is only what GetEndSample reports; it does not limit reading. Sixteen
    // stereo frames fill all 32 floats, and the position goes to 16.
    LSoundSource silence(new LSilenceSourceBase(44100, 2, 10));
    float buffer[32];
    std::fill(buffer, buffer + 32, 1.0f);
    silence->Read(buffer, 16);
    for (float v : buffer)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(silence->GetPositionSample(), 16);
    EXPECT_EQ(silence->GetEndSample(), 10);
}

TEST(LSoundProcess, DefaultsAndSettingsRoundTrip)
{
    LSPConvChannels process(2);
    char name[260];
    process.GetName(name);
    EXPECT_STREQ(name, "Unnamed Effect");
    EXPECT_EQ(process.GetNumParameters(), 0);
    EXPECT_EQ(process.GetNumPresets(), 0);
    EXPECT_EQ(process.GetIndexInPreset(), -1);
    EXPECT_EQ(process.GetEditorType(), 1);
    EXPECT_TRUE(process.IsValid());

    LSPGain gain(0.5f);
    gain.SetFlag(true);
    gain.SetNumber(77);
    LSizedArray<unsigned char> bytes;
    {
        // Stream and writer live in this inner scope, so both are finished before the bytes are
        // read back. The reader below must be opened with the same identifier as the writer.
        LOutputStreamByteArray stream(bytes);
        LSDFWriter<LOutputStreamByteArray> writer;
        ASSERT_TRUE(writer.Open(stream, 0x534E4400, 1));
        ASSERT_TRUE(gain.SaveToSDF(writer));
        ASSERT_TRUE(writer.Close());
    }
    // A default gain is loaded over, and all three values set above have to come out of the
    // stream.
    LSPGain loaded;
    LInputStreamBuffer in(bytes.Get(), bytes.GetSize());
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(in, 0x534E4400));
    LSDFReaderChunkIterator<LInputStreamBuffer> it(reader);
    loaded.LoadFromSDF(reader, it);
    EXPECT_EQ(loaded.GetGain(), 0.5f);
    EXPECT_TRUE(loaded.GetFlag());
    EXPECT_EQ(loaded.GetNumber(), 77);
}

TEST(LSoundProcessParameter, InitReplacesAndTypeTenKeeps)
{
    LSoundProcessParameter parameter;
    // The template type decides how the limits are stored, so the pointer must be cast back to
    // that same type: int here, float after the later call.
    ASSERT_TRUE(parameter.Init<int>(kLSoundParameterInt, 1, 400, "Gain Percentage", "%"));
    EXPECT_EQ(*static_cast<int*>(parameter.maximum), 400);
    // This type stores nothing: the earlier name is still there afterwards, and so no part of the
    // new call may have been taken over.
    parameter.Init<float>(kLSoundParameterNone, 0.f, 1.f, "x", "y");
    EXPECT_STREQ(parameter.name, "Gain Percentage");
    ASSERT_TRUE(parameter.Init<float>(kLSoundParameterNormalised, 0.f, 1.f, "Mix", ""));
    EXPECT_EQ(parameter.type, kLSoundParameterNormalised);
    EXPECT_EQ(*static_cast<float*>(parameter.maximum), 1.f);
    EXPECT_STREQ(parameter.name, "Mix");
}

TEST(LSoundProcess, PresetNamePromptRejectsEmptyAndCleansInvalid)
{
    struct Script {
        std::vector<std::string> answers;
        size_t next = 0;
        std::vector<std::string> alerts;
        std::vector<std::string> offered;
    } script{{"", "   ", "a:b", "ab"}, 0, {}, {}};
    // The callback captures nothing and finds its state through the context pointer. It also notes
    // what the buffer held when it was asked, which is the name the prompt offers.
    auto ask = [](char* name, void* context) {
        Script& s = *static_cast<Script*>(context);
        s.offered.push_back(name);
        // When the answers run out, the callback returns false. A prompt that asks too often
        // therefore fails the test and does not loop.
        if (s.next >= s.answers.size())
            return false;
        // The bound is the size of the caller's name buffer, 260 characters.
        LSoundCopyText(name, s.answers[s.next++].c_str(), 260);
        return true;
    };
    auto alert = [](const char* title, const char*, void* context) {
        static_cast<Script*>(context)->alerts.push_back(title);
    };
    char name[260];
    ASSERT_TRUE(LSoundPromptUserForPresetNameWith(name, ask, alert, &script));
    EXPECT_STREQ(name, "ab");
    // The empty answer and the three spaces each bring the first alert. "a:b" brings the other
    // one, is cleaned to "ab", and is offered in that form at the fourth prompt.
    EXPECT_EQ(script.alerts, (std::vector<std::string>{"No Name Entered", "No Name Entered", "Invalid Name"}));
    EXPECT_EQ(script.offered.back(), "ab");
}

TEST(LSRCConvertRate, RatiosTable)
{
    // n / s is the output rate over the input rate in lowest terms. For 44100 to 48000 the common
    // divisor is 300, which leaves 160 / 147; for 47999 it is only 7, which leaves 6857 / 6300.
    struct Case {
        int a, b, n, s;
    } cases[] = {{44100, 48000, 160, 147}, {48000, 44100, 147, 160}, {44100, 22050, 1, 2},
                 {22050, 44100, 2, 1},     {8000, 44100, 441, 80},   {44100, 47999, 6857, 6300}};
    for (const Case& c : cases) {
        int n = 0, s = 0;
        ASSERT_TRUE(LConvertRateBase::ComputeRatio(c.a, c.b, n, s));
        EXPECT_EQ(n, c.n) << c.a << "->" << c.b;
        EXPECT_EQ(s, c.s) << c.a << "->" << c.b;
    }
}

TEST(LSRCConvertRate, CraftedRatesAreInvalidNotHuge)
{
    // The values lie on both sides of the accepted range, with 999 and 768001 just outside it. The
    // rate determines the size of the filter table, so it has to be refused before that table is
    // built.
    for (int rate : {0, -5, 1, 999, 768001, 2000000000}) {
        LSoundSource table(new TableSource(48000, 1, Constant(100, 0.5f)));
        LSRCConvertRate converter(table, 48000);
        LSoundSource in(new TableSource(44100, 1, {}));
        // A bad output rate on a good input, and the same rate as input.
        LSRCConvertRate out(in, rate);
        EXPECT_EQ(out.GetError(), 3) << rate;
    }
    // Neighbouring numbers have no common divisor, so the ratio cannot be reduced and the table
    // needs all 768000 phases. This is still a valid conversion.
    LSoundSource odd(new TableSource(767999, 1, Constant(100, 0.5f)));
    LSRCConvertRate prime(odd, 768000);
    EXPECT_EQ(prime.GetError(), 0);
    EXPECT_EQ(prime.GetRate().GetPhases(), 768000);
}

TEST(LSRCConvertRate, EndsPositionsAndSeek)
{
    LSoundSource input(new TableSource(44100, 1, Constant(44100, 1.0f)));
    // A borrowed pointer for reading the recorded seeks. The input handle keeps the table alive
    // for the whole test.
    auto* table = static_cast<TableSource*>(input.Get());
    LSRCConvertRate up(input, 48000);
    EXPECT_EQ(up.GetEndSample(), 48000);
    LSoundSource second(new TableSource(44100, 1, Constant(44100, 1.0f)));
    EXPECT_EQ(LSRCConvertRate(second, 22050).GetEndSample(), 22050);

    // A long read settles at the filter's DC gain, a row's sum.
    std::vector<float> out(100000);
    up.Read(out.data(), 100000);
    // On a constant input of 1 each output is the sum of one row of taps, which is near 1 but need
    // not equal it. Output 20000 lies at input 18375, far from both ends, so no zeros enter the
    // sum.
    double dc = 0;
    for (int j = 0; j < kLSoundRateTaps; ++j)
        dc += up.GetRate().GetRow(0)[j];
    EXPECT_NEAR(out[20000], dc, 1e-3);
    EXPECT_EQ(up.GetPositionSample(), 100000);

    up.Seek(48000);
    // Output 48000 corresponds to input 44100. The converter seeks to 31 frames before that point,
    // since its filter needs earlier input before it can give the first output.
    EXPECT_EQ(table->seeks.back(), 44069);
    EXPECT_EQ(up.GetPositionSample(), 48000);
    up.Seek(10);
    // Output 10 lies near input 9, and the same lead goes below 0. A source under this converter
    // must therefore accept negative positions and give zeros there.
    EXPECT_LT(table->seeks.back(), 0);
    EXPECT_EQ(up.GetPositionSample(), 10);
}

TEST(LSPConvertRate, StageRule)
{
    // A drop to 12000 is exactly a quarter and takes one stage, while 8000 is a sixth and needs a
    // step at 16000. For 1000 the steps are 2/3, 1/4, 1/4 and 1/2. Going up takes a single stage.
    struct Case {
        int from, to;
        std::vector<int> stages;
    } cases[] = {
        {48000, 8000, {16000, 8000}}, {48000, 12000, {12000}}, {44100, 48000, {48000}},
        // Every stage keeps at least a quarter of its input rate.
        {48000, 1000, {32000, 8000, 2000, 1000}},
    };
    for (const Case& c : cases) {
        int rates[16];
        const int count = LSPConvertRate::GetStageRates(c.from, c.to, rates);
        EXPECT_EQ(std::vector<int>(rates, rates + count), c.stages) << c.from << "->" << c.to;
    }
    LSoundSource six(new TableSource(48000, 6, Constant(600, 0.1f), kLSoundPeakPCM));
    LSPConvertRate toCD(44100);
    LSoundSource converted = toCD.OpenSource(six);
    EXPECT_EQ(converted->GetChannels(), 6);
    EXPECT_NEAR(converted->GetMaxMagnitude(), 1.999939f, 1e-6);
    LSoundSource loud(new TableSource(48000, 1, Constant(10, 0.1f), 16.0f));
    // The peak claimed by the input is passed through the conversion, so a later stage can still
    // tell that this signal may exceed full scale.
    EXPECT_EQ(toCD.OpenSource(loud)->GetMaxMagnitude(), 16.0f);
    LSoundSource failed(4);
    EXPECT_TRUE(toCD.OpenSource(failed).IsErrorSource());
}

TEST(LSRCConvChannels, MatricesTable)
{
    // This is -3 dB as a factor, 10^(-3/20).
    const float k = 0.70794576f;
    // Most rows drive one input channel alone, so the output shows a single matrix entry. Stereo
    // to mono adds without scaling, 0.6 + 0.6 = 1.2, while four channels to two takes means of
    // every other channel: (1 + 3) / 2 = 2 and (2 + 4) / 2 = 3.
    struct Case {
        unsigned char from, to;
        std::vector<float> frame, expected;
    } cases[] = {
        {2, 1, {0.6f, 0.6f}, {1.2f}},
        {1, 2, {0.3f}, {0.3f, 0.3f}},
        {6, 1, {1, 0, 0, 0, 0, 0}, {0.5f}},
        {6, 2, {1, 0, 0, 0, 0, 0}, {1, 0}},
        {8, 2, {0, 0, 0, 0, 0, 0, 1, 0}, {0.5f, 0}},
        {8, 1, {0, 0, 0, 0, 0, 0, 1, 0}, {0.25f}},
        {8, 6, {0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, k, 0}},
        {4, 2, {1, 2, 3, 4}, {2, 3}},
        {3, 2, {1, 2, 3}, {1, 2}},
        {2, 4, {1, 2}, {1, 2, 1, 2}},
        {3, 1, {1, 2, 3}, {6}},
    };
    for (const Case& c : cases) {
        LSoundSource in(new TableSource(44100, c.from, c.frame));
        LSPConvChannels process(c.to);
        LSoundSource out = process.OpenSource(in);
        ASSERT_EQ(out->GetChannels(), c.to);
        std::vector<float> got(c.to);
        out->Read(got.data(), 1);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << int(c.from) << "->" << int(c.to) << " channel " << i;
    }
}

TEST(LSRCConvChannels, OverlongRequestsAndErrorsLeaveTheBuffer)
{
    LSoundSource in(new TableSource(44100, 2, Constant(2 * 9000, 0.25f)));
    LSRCConvStereoMono mono(in, 1);
    // One float more than the largest request of 8192 frames. The value 7 marks what was not
    // written: the longer request must leave all of it alone, and the valid one must not touch the
    // last element.
    std::vector<float> buffer(8193, 7.0f);
    mono.Read(buffer.data(), 8193);
    EXPECT_EQ(buffer[0], 7.0f);
    mono.Read(buffer.data(), 8192);
    EXPECT_EQ(buffer[0], 0.5f);
    EXPECT_EQ(buffer[8192], 7.0f);

    LSoundSource failed(4);
    LSPConvChannels process(2);
    EXPECT_EQ(process.OpenSource(failed).Get(), failed.Get());
    // The process hands a failed source back as it is, but a converter built directly on one
    // carries its own error, 2. Its Read writes nothing, so the 0.5 from the earlier read is still
    // in the buffer.
    LSRCConvMonoStereo broken(failed, 2);
    EXPECT_EQ(broken.GetError(), 2);
    broken.Read(buffer.data(), 1);
    EXPECT_EQ(buffer[0], 0.5f);
}

TEST(LSPConvertSourceRateChannels, MixesDownBeforeAndUpAfterTheRate)
{
    LSoundSource stereo(new TableSource(44100, 2, Constant(200, 0.1f)));
    LSoundSource chain = stereo;
    // The function replaces the handle it is given. The outermost source is the last step, so a
    // rate converter with the stereo-to-mono mix as its source means the mix runs first and only
    // one channel is filtered.
    LSPConvertSourceRateChannels(22050, 1, chain);
    ASSERT_NE(dynamic_cast<LSRCConvertRate*>(chain.Get()), nullptr);
    EXPECT_NE(dynamic_cast<LSRCConvStereoMono*>(static_cast<LSoundProcessBase*>(chain.Get())->GetSource().Get()),
              nullptr);

    LSoundSource mono(new TableSource(44100, 1, Constant(200, 0.1f)));
    chain = mono;
    LSPConvertSourceRateChannels(48000, 2, chain);
    // Going up, the order is reversed: the rate is converted while there is one channel, and the
    // result is then doubled to two.
    ASSERT_NE(dynamic_cast<LSRCConvMonoStereo*>(chain.Get()), nullptr);
    EXPECT_NE(dynamic_cast<LSRCConvertRate*>(static_cast<LSoundProcessBase*>(chain.Get())->GetSource().Get()),
              nullptr);
    chain = mono;
    LSPConvertSourceRateChannels(44100, 1, chain);
    // With nothing to convert the handle must stay the same object, not a wrapper that copies.
    EXPECT_EQ(chain.Get(), mono.Get());
}

TEST(LSoundEffects, GainPresetsAndPeak)
{
    LSPGain gain(0.5f);
    // The preset index is found from the gain's value: 0.5 is preset 1, and 0.51 matches none,
    // which gives -1.
    EXPECT_EQ(gain.GetIndexInPreset(), 1);
    gain.SetGain(0.51f);
    EXPECT_EQ(gain.GetIndexInPreset(), -1);
    gain.SetPreset(3);
    EXPECT_FLOAT_EQ(gain.GetGain(), 3.0f);
    LSoundProcessParameter parameter;
    gain.GetParameterByIndex(0, &parameter);
    // The parameter shows the gain as a whole percentage, so 3.0 appears as the integer 300.
    EXPECT_EQ(*static_cast<int*>(parameter.value), 300);
    LSoundSource in(new TableSource(44100, 1, Constant(4, 0.5f)));
    LSoundSource louder = gain.OpenSource(in);
    EXPECT_EQ(louder->GetMaxMagnitude(), 16.0f);
    float out[4];
    louder->Read(out, 4);
    EXPECT_FLOAT_EQ(out[3], 1.5f);
    // Two interleaved stereo frames. Channel 1 holds -0.7 and 0.2, so its mean square is (0.49 +
    // 0.04) / 2, and the peak is taken from absolute values.
    const float samples[4] = {0.1f, -0.7f, 0.3f, 0.2f};
    EXPECT_FLOAT_EQ(GetBufferPeak(samples, 2, 2), 0.7f);
    EXPECT_EQ(GetBufferPeak(samples, 0, 2), 0.0f);
    EXPECT_FLOAT_EQ(GetBufferMeanSquareChan(1, samples, 2, 2), (0.49f + 0.04f) / 2);
}

TEST(LSRCPeakLimit, ConstantTwoIsLimitedToExactlyOne)
{
    // The claimed peak of 16 matters as much as the samples: a source whose peak is within the
    // limit comes back unwrapped, as the last check shows.
    LSoundSource in(new TableSource(44100, 2, Constant(2 * 44100, 2.0f), 16.0f));
    LSPPeakLimit limiter(1.0f);
    LSoundSource limited = limiter.OpenSource(in);
    ASSERT_NE(limited.Get(), in.Get());
    EXPECT_EQ(limited->GetMaxMagnitude(), 1.0f);
    std::vector<float> out(2 * 5000);
    limited->Read(out.data(), 5000);
    for (float v : out)
        ASSERT_EQ(v, 1.0f);
    EXPECT_EQ(limited->GetPositionSample(), 5000);
    long held = 0;
    EXPECT_TRUE(limited->ControlMessage(kLSoundControlHeldFrames, &held));
    // The limiter holds frames in portions of 3 x 1260 = 3780. The read of 5000 uses up one
    // portion and 1220 frames of the next, which leaves 2560.
    EXPECT_EQ(held, 3 * 1260 - (5000 - 3 * 1260));
    LSoundSource quiet(new TableSource(44100, 1, Constant(10, 0.1f), kLSoundPeakPCM));
    EXPECT_EQ(LSPPeakLimit(kLSoundPeakPCM).OpenSource(quiet).Get(), quiet.Get());
}

TEST(LSSTone, NoiseRepeatsEvery4096Samples)
{
    LTone tone;
    tone.rate = 44100;
    tone.frequency = 1234.5;
    tone.type = 5;
    tone.level = LdB<signed char>(-6);
    tone.length = LSoundTime(1000);
    LSoundSource source = tone.OpenSource();
    EXPECT_EQ(source->GetEndSample(), 44100);
    // Three periods of noise, of which the first two are each compared with the one that follows.
    std::vector<float> out(3 * 4096);
    source->Read(out.data(), out.size());
    for (size_t i = 0; i < 2 * 4096; ++i)
        ASSERT_EQ(out[i], out[i + 4096]) << i;
    LTone bad;
    bad.rate = 0;
    EXPECT_EQ(bad.OpenSource()->GetError(), 3);
}

TEST(LSRCCrossMix, FadesAcrossSmallReadsAndLongRequests)
{
    LSoundSource main(new TableSource(1000, 1, Constant(40000, 1.0f)));
    LSoundSource other(new TableSource(1000, 1, Constant(40000, 0.0f)));
    // The other source is silent, so every output value is the main source's gain itself. The fade
    // takes 100 frames here, and frame 7 must be 0.07.
    LSPCrossMix mix(other, 100);
    LSoundSource faded = mix.OpenSource(main);
    std::vector<float> out(40000);
    // Ten reads of 7 frames stay inside the fade, which must go on where the previous call left it
    // and not begin again.
    for (int i = 0; i < 10; ++i)
        faded->Read(out.data() + i * 7, 7);
    for (int i = 0; i < 70; ++i)
        EXPECT_FLOAT_EQ(out[i], i / 100.0f);
    // A request over one block is served in pieces, fade-out included.
    faded->Read(out.data() + 70, 40000 - 70);
    EXPECT_EQ(out[20000], 1.0f);
    // The fade-out fills the last 100 frames, so the final one has gone 99 steps down and stands
    // at 0.01.
    EXPECT_FLOAT_EQ(out[39999], 1.0f - 99 / 100.0f);
}

TEST(LSSRCCat, ConcatenatesSeeksAndSkipsMissing)
{
    std::vector<float> first(1000, 0.25f), second(2000);
    // A ramp, so that a value tells which frame of the second source it came from. Frame 1 holds
    // 1/2000.
    for (int i = 0; i < 2000; ++i)
        second[i] = i / 2000.0f;
    LSoundSource a(new TableSource(8000, 1, first)), b(new TableSource(8000, 1, second)), missing(4);
    LSoundSourceCat list;
    list.AddSource(a);
    // The failed source adds no frames: the end is 1000 + 2000, and the second table starts
    // directly at frame 1000.
    list.AddSource(missing);
    list.AddSource(b);
    LSoundSource cat = list.OpenSource(8000, 1);
    EXPECT_EQ(cat->GetEndSample(), 3000);
    std::vector<float> out(3000);
    cat->Read(out.data(), 3000);
    EXPECT_EQ(out[999], 0.25f);
    EXPECT_EQ(out[1000], 0.0f);
    EXPECT_EQ(out[1001], 1 / 2000.0f);
    cat->Seek(1500);
    float next;
    cat->Read(&next, 1);
    EXPECT_EQ(next, 500 / 2000.0f);
}

TEST(LSSRCCat, ItemsNotYetOpenedCountAtTheConcatenationsRate)
{
    LSoundSource a(new TableSource(44100, 1, Constant(44100, 0.1f))), b(new TableSource(44100, 1, Constant(44100, 0.2f)));
    LSoundSourceCat list;
    list.AddSource(a);
    list.AddSource(b);
    LSoundSource cat = list.OpenSource(48000, 2);
    // Each item grows from 44100 to 48000 frames. The end is asked before anything is read, so
    // lengths have to be converted for items that are not open yet; unconverted they would add up
    // to 88200.
    EXPECT_EQ(cat->GetEndSample(), 96000);
}

TEST(LSRCJoin, LeftDownMixAndResampledRightInPieces)
{
    std::vector<float> left(2 * 20000), right(10000, 0.5f);
    for (int i = 0; i < 20000; ++i) {
        left[2 * i] = 0.25f;
        left[2 * i + 1] = 0.5f;
    }
    // The left input sets the rate, 44100, and its two channels are added to 0.75 on output
    // channel 0. The right input has 10000 frames at half that rate, enough for the same 20000.
    LSoundSource l(new TableSource(44100, 2, left)), r(new TableSource(22050, 1, right));
    auto* rightTable = static_cast<TableSource*>(r.Get());
    LSRCJoin join(l, r);
    EXPECT_EQ(join.GetChannels(), 2);
    std::vector<float> out(2 * 20000, 9.0f);
    join.Read(out.data(), 20000);
    EXPECT_EQ(out[2 * 19999], 0.75f);
    // The resampled side is compared loosely and far from its ends, because the filter's gain is
    // not exactly 1.
    EXPECT_NEAR(out[2 * 10000 + 1], 0.5f, 0.01f);
    // A long request has to reach the input in blocks, whatever the caller asked for.
    EXPECT_LE(rightTable->largest, 8192);
}

TEST(LPRSourceToSink, CopiesInRoundsAndReportsProgress)
{
    LSoundSource source(new TableSource(44100, 1, Constant(100000, 0.5f)));
    auto* table = static_cast<TableSource*>(source.Get());
    LSoundSink sink(new RecordingSink(44100, 1));
    auto* recorder = static_cast<RecordingSink*>(sink.Get());
    RecordingInterface process;
    LPRSourceToSink job("Copy", source, sink);
    EXPECT_EQ(Process(process, job), LProcessResultDone);
    EXPECT_EQ(recorder->GetFramesWritten(), 100000);
    long long firstRound = 0;
    for (int i = 0; i < 10; ++i)
        firstRound += recorder->sizes[i];
    // A round is ten blocks of 8192 frames, 81920 in all. The remaining 18080 frames make the
    // second round.
    EXPECT_EQ(firstRound, 81920);
    EXPECT_EQ(100000 - firstRound, 18080);
    EXPECT_LE(table->largest, 8192);
    ASSERT_EQ(process.progress.size(), 3u);
    EXPECT_EQ(process.status[0], "0:Copy");

    // At its end: nothing written; a failed sink: nothing read.
    LSoundSink second(new RecordingSink(44100, 1));
    // The first job left the source at its end and nothing seeks it back, so this copy finds no
    // frames. It still counts as done, not as failed.
    LPRSourceToSink atEnd("Copy", source, second);
    EXPECT_EQ(Process(process, atEnd), LProcessResultDone);
    EXPECT_EQ(second->GetFramesWritten(), 0);
    LSoundSource fresh(new TableSource(44100, 1, Constant(100, 0.5f)));
    // A default sink handle has failed from the start. The job must notice this before it reads,
    // so the source's call count stays 0.
    LSoundSink failed;
    LPRSourceToSink toFailed("Copy", fresh, failed);
    EXPECT_EQ(Process(process, toFailed), LProcessResultFailed);
    EXPECT_EQ(static_cast<TableSource*>(fresh.Get())->reads, 0);
}

TEST(LPRSourceToSink, CountsFramesAtTheSinksRate)
{
    LSoundSource source(new TableSource(44100, 1, Constant(44100, 0.5f)));
    LSoundSink sink(new RecordingSink(48000, 2));
    RecordingInterface process;
    LPRSourceToSink job("Copy", source, sink);
    ASSERT_EQ(Process(process, job), LProcessResultDone);
    // The count is in frames of the sink: one second is 48000, neither the source's 44100 nor the
    // 96000 samples of two channels.
    EXPECT_EQ(sink->GetFramesWritten(), 48000);
}

TEST(LPRSourceToSink, LimitsOnlyUnboundedSources)
{
    // The claimed peak of 16 lies over the PCM peak, so the copy has to limit. The second source
    // claims exactly the PCM peak, and its 0.9 must arrive unchanged.
    LSoundSource loud(new TableSource(44100, 1, Constant(100, 2.0f), 16.0f));
    LSoundSink sink(new RecordingSink(44100, 1));
    RecordingInterface process;
    LPRSourceToSink job("Copy", loud, sink);
    ASSERT_EQ(Process(process, job), LProcessResultDone);
    // The size is asserted first, because the next check indexes the recorded samples.
    ASSERT_EQ(static_cast<RecordingSink*>(sink.Get())->samples.size(), 100u);
    EXPECT_LE(static_cast<RecordingSink*>(sink.Get())->samples[0], kLSoundPeakPCM);
    LSoundSource pcm(new TableSource(44100, 1, Constant(100, 0.9f), kLSoundPeakPCM));
    LSoundSink second(new RecordingSink(44100, 1));
    LPRSourceToSink plain("Copy", pcm, second);
    ASSERT_EQ(Process(process, plain), LProcessResultDone);
    ASSERT_EQ(static_cast<RecordingSink*>(second.Get())->samples.size(), 100u);
    EXPECT_EQ(static_cast<RecordingSink*>(second.Get())->samples[0], 0.9f);
}

TEST(LPRSourceToSink, ThreadedCopyGivesTheCopysResult)
{
    LSoundSource source(new TableSource(44100, 1, Constant(100000, 0.5f)));
    LSoundSink sink(new RecordingSink(44100, 1));
    RecordingInterface process;
    LPRSourceToSink job("Copy", source, sink);
    // Wraps the job so that a thread runs it while Process waits. The result and the frame count
    // must be those of the plain copy.
    LProcessThreadData<LPRSourceToSink> data(job);
    EXPECT_EQ(Process(process, data), LProcessResultDone);
    EXPECT_EQ(sink->GetFramesWritten(), 100000);
}

TEST(LPRSourceToSink, StoppedThreadedCopyGivesOne)
{
    // No copy gets to the end of this source, so only the stop can finish the job. A quarter of
    // the largest value leaves room for arithmetic on the length.
    LSoundSource endless(new LSilenceSourceBase(44100, 2, INT64_MAX / 4));
    LSoundSink sink(new RecordingSink(44100, 2));
    static_cast<RecordingSink*>(sink.Get())->samples.reserve(1);
    RecordingInterface process;
    // Set before the job starts, so the very first wait already reports the stop. The last status
    // shows that Process then waited for the thread to end.
    process.stop = true;
    LPRSourceToSink job("Copy", endless, sink);
    LProcessThreadData<LPRSourceToSink> data(job);
    EXPECT_EQ(Process(process, data), LProcessResultStopped);
    ASSERT_FALSE(process.status.empty());
    EXPECT_EQ(process.status.back(), "0:Waiting for the process to stop");
}
