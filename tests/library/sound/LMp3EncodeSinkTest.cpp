// The MP3 sink: rates and channels as ffprobe reads them from the written
// files, and a chord decoded by mpg123.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/sound/LMp3EncodeSink.h"

namespace {

// Runs a program, found through PATH and without a shell, and returns what it wrote to standard
// output. It waits for the program to end. Its error output and exit status are dropped, so a
// program that cannot be started looks like one that printed nothing.
std::string Capture(const std::vector<std::string>& args)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "";
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's standard output becomes the pipe. Both original descriptors are then surplus
        // and are closed before the program starts.
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        // execvp wants pointers to non-const characters but does not change them. The strings live
        // in args, which outlasts the call, and the array must end in a null pointer.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit leaves without running the test program's exit
        // handlers or flushing its copied buffers a second time.
        _exit(127);
    }
    // While the parent holds a write end open, read would never report the end of the data and the
    // loop below would hang.
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    // The pipe is drained before waitpid: a child with more output than the pipe holds would block
    // on writing and never exit.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

constexpr double kPi = 3.14159265358979323846;

// A chord of three tones, the same in every channel.
std::vector<float> Chord(int rate, int channels, double seconds)
{
    // The cast drops a fraction of a frame. Two seconds at 44,100 Hz are 88,200 frames, or 176,400
    // interleaved floats in stereo.
    const int frames = static_cast<int>(rate * seconds);
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        // Three sines at 0.2 each stay within 0.6, so the chord cannot clip before it is encoded.
        const float v = static_cast<float>(0.2 * (std::sin(2 * kPi * 261.63 * t) + std::sin(2 * kPi * 329.63 * t) +
                                                  std::sin(2 * kPi * 392.0 * t)));
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(f) * channels + c] = v;
    }
    return samples;
}

// Writes samples, interleaved in the given channels, to an MP3 at path. The sink is a local and is
// destroyed before Encode returns, so callers read the file only afterwards. The function is void
// because ASSERT_FALSE needs that; a failed assertion leaves Encode but not the calling test.
void Encode(const std::string& path, const LMp3EncodeSettings& settings, int rate, int channels,
            const std::vector<float>& samples, int* sinkRate = nullptr, int* sinkChannels = nullptr)
{
    LMp3EncodeSinkDLL sink(path.c_str(), settings, rate, static_cast<unsigned char>(channels));
    ASSERT_FALSE(sink.HasFailed());
    if (sinkRate)
        *sinkRate = sink.GetSampleRate();
    if (sinkChannels)
        *sinkChannels = sink.GetChannels();
    // The sink may take fewer channels than the source has: six become two in the table below. The
    // loop then keeps the first ones of each frame. It must not be more, or the index would run
    // into the next frame.
    const int written = sink.GetChannels();
    const long long frames = static_cast<long long>(samples.size()) / channels;
    // The caller hands the sink frames of its own channel count.
    std::vector<float> block;
    for (long long f = 0; f < frames; ++f)
        for (int c = 0; c < written; ++c)
            block.push_back(samples[f * channels + c]);
    // Write is given a count of frames, not floats, hence the step of at * written. 44,100 frames
    // go out as five blocks of 8,192 and one of 3,140.
    for (long long at = 0; at < frames; at += 8192)
        sink.Write(block.data() + at * written, std::min<long long>(8192, frames - at));
}

// Gives each test a folder of its own, removed with everything in it afterwards.
class Mp3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // literal.
        char path[] = "/tmp/mp3sinkXXXXXX";
        m_dir = mkdtemp(path);
    }
    void TearDown() override { Capture({"rm", "-rf", m_dir}); }
    std::string m_dir;
};

} // namespace

// ChooseSampleRate is static and needs no file or sink. The rows show that it does not simply take
// the nearest rate: 46,000 goes to 44,100, but 9,000 goes up to 11,025 though 8,000 is closer, and
// 16,000 becomes 22,050 at 128.
TEST(LMp3EncodeSinkRates, Table)
{
    LMp3EncodeSettings cbr{LMp3EncodeSettings::Defaults{}};
    struct Case {
        bool constant;
        int cbr, vbrMin, vbrMax, in, out;
    } cases[] = {
        {true, 224, 32, 320, 22050, 44100}, {true, 224, 32, 320, 96000, 48000}, {true, 224, 32, 320, 44100, 44100},
        {true, 128, 32, 320, 16000, 22050}, {true, 128, 32, 320, 24000, 24000}, {true, 64, 32, 320, 12000, 11025},
        {true, 64, 32, 320, 8000, 8000},    {false, 224, 8, 160, 48000, 22050}, {true, 64, 32, 320, 30000, 32000},
        {true, 64, 32, 320, 9000, 11025},   {true, 64, 32, 320, 4000, 8000},    {true, 64, 32, 320, 46000, 44100},
    };
    for (const Case& c : cases) {
        LMp3EncodeSettings s{LMp3EncodeSettings::Defaults{}};
        s.constantBitRate = c.constant;
        s.cbrBitRate = static_cast<uint16_t>(c.cbr);
        s.vbrMinBitRate = static_cast<uint16_t>(c.vbrMin);
        s.vbrMaxBitRate = static_cast<uint16_t>(c.vbrMax);
        EXPECT_EQ(LMp3EncodeSinkDLL::ChooseSampleRate(s, c.in), c.out) << c.in << " at " << c.cbr;
    }
    // Pins the default bit rate, on a record that the loop leaves alone.
    EXPECT_EQ(cbr.cbrBitRate, 224);
}

// Checks the rate and channel count twice, as the sink reports them and as ffprobe finds them in
// the file. A bitRate of 0 marks the variable row, where no single figure is expected. The mono
// row set to 96 is expected to come out at 192.
TEST_F(Mp3, FfprobeReadsTheRates)
{
    struct Case {
        bool constant;
        int cbr, vbrMin, vbrMax, in, channels, rate, outChannels, bitRate;
    } cases[] = {
        {true, 224, 32, 320, 22050, 2, 44100, 2, 224}, {true, 128, 32, 320, 16000, 2, 22050, 2, 128},
        {false, 224, 8, 160, 48000, 2, 22050, 2, 0},   {true, 96, 32, 320, 44100, 1, 44100, 1, 192},
        {true, 128, 32, 320, 44100, 6, 44100, 2, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " Hz, " + std::to_string(c.channels) + " channels");
        LMp3EncodeSettings s{LMp3EncodeSettings::Defaults{}};
        s.constantBitRate = c.constant;
        s.cbrBitRate = static_cast<uint16_t>(c.cbr);
        s.vbrMinBitRate = static_cast<uint16_t>(c.vbrMin);
        s.vbrMaxBitRate = static_cast<uint16_t>(c.vbrMax);
        const std::string path = m_dir + "/out.mp3";
        int sinkRate = 0, sinkChannels = 0;
        Encode(path, s, c.in, c.channels, Chord(c.in, c.channels, 1.0), &sinkRate, &sinkChannels);
        EXPECT_EQ(sinkRate, c.rate);
        EXPECT_EQ(sinkChannels, c.outChannels);
        // nw=1 leaves out the section wrappers, so the output is plain key=value lines that can be
        // searched for.
        const std::string probe = Capture({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                           "stream=sample_rate,channels,bit_rate", "-of", "default=nw=1", path});
        EXPECT_NE(probe.find("sample_rate=" + std::to_string(c.rate)), std::string::npos) << probe;
        EXPECT_NE(probe.find("channels=" + std::to_string(c.outChannels)), std::string::npos) << probe;
        if (c.bitRate) {
            // ffprobe prints bits a second: 224 is looked for as 224000.
            EXPECT_NE(probe.find("bit_rate=" + std::to_string(c.bitRate * 1000)), std::string::npos) << probe;
        }
    }
}

TEST_F(Mp3, Mpg123DecodesAChord)
{
    LMp3EncodeSettings s{LMp3EncodeSettings::Defaults{}};
    s.cbrBitRate = 128;
    const std::string path = m_dir + "/chord.mp3", raw = m_dir + "/chord.raw";
    const std::vector<float> chord = Chord(44100, 2, 2.0);
    Encode(path, s, 44100, 2, chord);
    // f32 output is headerless floats, four bytes each, with the two channels interleaved as in
    // the chord.
    Capture({"mpg123", "-q", "-e", "f32", "-O", raw, path});
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> decoded(bytes.size() / 4);
    std::memcpy(decoded.data(), bytes.data(), decoded.size() * 4);
    // The lag search below relies on this size: its last index is (23,999 + 3,999) * 2 = 55,996,
    // and here more than 88,200 floats are known to exist.
    ASSERT_GT(decoded.size(), chord.size() / 2);
    // The decoder's delay: the lag that matches best in the first 4,000 frames.
    long long best = 0;
    double bestError = 1e300;
    // Tries every delay from 0 to 3,999 frames and keeps the one with the smallest squared error.
    // The left channel is enough, both being equal, and frames 20,000 to 23,999 lie well away from
    // the start.
    for (long long lag = 0; lag < 4000; ++lag) {
        double error = 0;
        for (long long f = 20000; f < 24000; ++f)
            error += std::pow(decoded[(f + lag) * 2] - chord[f * 2], 2);
        if (error < bestError) {
            bestError = error;
            best = lag;
        }
    }
    double signal = 0, noise = 0;
    // The + 1 keeps the right channel's index inside the decoded data as well, so a shorter decode
    // ends the loop early.
    for (long long f = 10000; f < 80000 && (f + best) * 2 + 1 < static_cast<long long>(decoded.size()); ++f) {
        for (int c = 0; c < 2; ++c) {
            signal += chord[f * 2 + c] * chord[f * 2 + c];
            noise += std::pow(decoded[(f + best) * 2 + c] - chord[f * 2 + c], 2);
        }
    }
    // 20 dB means that the signal has at least 100 times the power of the error, an error of about
    // a tenth of the amplitude.
    EXPECT_GE(10 * std::log10(signal / noise), 20.0);
}

// The encoder's tag frame tells decoders the length and the encoder delay:
// ffprobe's duration and mpg123's decoded samples are the source's, also
// for a variable bit rate.
TEST_F(Mp3, DecodersKnowTheLengthFromTheEncodersTag)
{
    struct Case {
        bool constant;
        int cbr, vbrMax, rate, channels;
    } cases[] = {
        {true, 224, 320, 44100, 2}, {true, 128, 320, 22050, 2}, {true, 96, 320, 48000, 1},
        {true, 128, 320, 24000, 1}, {false, 224, 320, 48000, 2}, {false, 224, 160, 22050, 1},
        {false, 224, 320, 32000, 2}, {false, 224, 320, 44100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.constant ? "CBR " : "VBR ") + std::to_string(c.rate) + " Hz, " +
                     std::to_string(c.channels) + " channels");
        LMp3EncodeSettings s{LMp3EncodeSettings::Defaults{}};
        s.constantBitRate = c.constant;
        s.cbrBitRate = static_cast<uint16_t>(c.cbr);
        s.vbrMaxBitRate = static_cast<uint16_t>(c.vbrMax);
        const std::string path = m_dir + "/out.mp3", raw = m_dir + "/out.raw";
        // Not a whole number of frames.
        const std::vector<float> source = Chord(c.rate, c.channels, 2.5 + 333.0 / c.rate);
        // The extra 333 samples at 44,100 Hz make about 110,583 frames: 95 MP3 frames of 1,152 and
        // a part of another.
        const long long frames = static_cast<long long>(source.size()) / c.channels;
        int sinkRate = 0;
        Encode(path, s, c.rate, c.channels, source, &sinkRate);
        // The lengths below are compared in source frames, which makes sense only if the sink did
        // not choose another rate.
        ASSERT_EQ(sinkRate, c.rate);
        // ffprobe counts the frames from the tag and starts after the
        // encoder delay (its start time); what is left over is the padding
        // of the last frame.
        const std::string probe = Capture({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                           "stream=start_time,duration", "-of", "default=nw=1", path});
        const size_t start = probe.find("start_time="), length = probe.find("duration=");
        ASSERT_TRUE(start != std::string::npos && length != std::string::npos) << probe;
        // 9 and 11 are the lengths of "duration=" and "start_time="; atof stops at the line's end.
        const double seconds = std::atof(probe.c_str() + length + 9) - std::atof(probe.c_str() + start + 11);
        // The tolerance is about one MP3 frame: 1,152 samples at 44,100 Hz last 26 ms.
        EXPECT_NEAR(seconds, static_cast<double>(frames) / c.rate, 0.030) << probe;
        // Without this the file of the previous row would still be there for stat if mpg123 wrote
        // nothing.
        unlink(raw.c_str());
        Capture({"mpg123", "-q", "-e", "s16", "-O", raw, path});
        struct stat st {};
        ASSERT_EQ(stat(raw.c_str(), &st), 0);
        const long long decoded = st.st_size / (2 * c.channels);
        // A Layer III frame holds 1,152 samples a channel from 32,000 Hz up and 576 at the lower
        // rates.
        const long long frameSamples = c.rate >= 32000 ? 1152 : 576;
        EXPECT_LE(std::llabs(decoded - frames), frameSamples) << decoded << " decoded of " << frames;
    }
}

TEST_F(Mp3, AFileThatCannotBeLockedFails)
{
    const std::string path = m_dir + "/locked.mp3";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open file and lasts until the close below, so it is held while the
    // child tries.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const pid_t pid = fork(); // another process: flock is per open file
    if (pid == 0) {
        LMp3EncodeSettings s{LMp3EncodeSettings::Defaults{}};
        LMp3EncodeSinkDLL sink(path.c_str(), s, 44100, 2);
        // The child reports through its exit status, 0 for the expected failure, and _exit keeps
        // it from running the rest of the tests.
        _exit(sink.HasFailed() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(fd);
    LMp3EncodeSettings s{LMp3EncodeSettings::Defaults{}};
    // The second way to fail: the folder of the path does not exist.
    LMp3EncodeSinkDLL noFolder((m_dir + "/none/x.mp3").c_str(), s, 44100, 2);
    EXPECT_TRUE(noFolder.HasFailed());
}
