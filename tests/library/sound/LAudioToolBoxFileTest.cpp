// Files in the formats the system's media libraries decode: the samples
// against ffmpeg's own decode of the same file, block reads and seeks, and
// the error codes; the Speex component's binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/sound/LAudioToolBoxFile.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

class AudioToolBoxFile : public soundtest::SoxScratchTest {
protected:
    AudioToolBoxFile() : SoxScratchTest("atbfile") {}
    void SetUp() override
    {
        SoxScratchTest::SetUp();
        if (IsSkipped())
            return;
        if (Run("command -v ffmpeg >/dev/null") != 0)
            GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh test)";
    }

    // A two-tone test signal of the rate and channels, then encoded with
    // ffmpeg's arguments into name.
    std::string Make(const std::string& name, int rate, int channels, const std::string& codec)
    {
        const std::string wav = Path("signal-" + name + ".wav"), out = Path(name);
        EXPECT_EQ(Run("sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + wav +
                      " synth 1.3 sine 440 sine 1250 gain -4"),
                  0);
        EXPECT_EQ(Run("ffmpeg -nostdin -loglevel error -y -i " + wav + " " + codec + " " + out), 0);
        return out;
    }

    // ffmpeg's decode of the file as interleaved float.
    std::vector<float> Reference(const std::string& path)
    {
        const std::string raw = Path("reference.f32");
        EXPECT_EQ(Run("ffmpeg -nostdin -loglevel error -y -i " + path + " -f f32le " + raw), 0);
        const std::string bytes = ReadBytes(raw);
        std::vector<float> samples(bytes.size() / 4);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
        return samples;
    }

    static std::vector<float> ReadAll(LSoundSource& source, long long frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * source->GetChannels());
        source->Read(out.data(), frames);
        return out;
    }

    static float WorstDifference(const std::vector<float>& a, const float* b, size_t count)
    {
        float worst = 0;
        for (size_t i = 0; i < count; ++i)
            worst = std::max(worst, std::fabs(a[i] - b[i]));
        return worst;
    }
};

TEST_F(AudioToolBoxFile, DecodesLikeFfmpegInEveryFormat)
{
    struct Case {
        const char* name;
        int rate;
        int channels;
        const char* codec;
    };
    const Case cases[] = {
        {"vorbis.ogg", 44100, 2, "-c:a libvorbis"},
        {"aac.m4a", 48000, 2, "-c:a aac -b:a 160k"},
        {"mono.flac", 22050, 1, "-c:a flac"},
        {"pcm24.aiff", 32000, 2, "-c:a pcm_s24be"},
        {"alaw.caf", 8000, 1, "-c:a pcm_alaw"},
        {"surround.wv", 44100, 6, "-c:a wavpack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, c.rate, c.channels, c.codec);
        const std::vector<float> reference = Reference(path);
        LSoundSource source = LAudioToolBoxFile::OpenSource(path.c_str());
        ASSERT_EQ(source->GetError(), 0);
        EXPECT_EQ(source->GetSampleRate(), c.rate);
        EXPECT_EQ(source->GetChannels(), c.channels);
        const long long frames = static_cast<long long>(reference.size()) / c.channels;
        // The stated length is the decoded one, give or take a codec's last
        // block that the container does not count.
        EXPECT_NEAR(source->GetEndSample(), frames, 2048);
        const std::vector<float> ours = ReadAll(source, frames + 100);
        EXPECT_EQ(source->GetPositionSample(), frames + 100);
        EXPECT_LE(WorstDifference(ours, reference.data(), reference.size()), 1e-6f);
        // Past the stream, silence.
        for (size_t i = reference.size(); i < ours.size(); ++i)
            ASSERT_EQ(ours[i], 0.0f) << i;
    }
}

TEST_F(AudioToolBoxFile, BlockReadsAndSeeksFollowOnWithoutGaps)
{
    const std::string path = Make("seek.flac", 44100, 2, "-c:a flac");
    const std::vector<float> reference = Reference(path);
    LSoundSource source = LAudioToolBoxFile::OpenSource(path.c_str());
    ASSERT_EQ(source->GetError(), 0);
    // 1,470 frames, then a whole block, then more than a block at once.
    std::vector<float> ours = ReadAll(source, 1470);
    const std::vector<float> block = ReadAll(source, 8192);
    const std::vector<float> longer = ReadAll(source, 20000);
    ours.insert(ours.end(), block.begin(), block.end());
    ours.insert(ours.end(), longer.begin(), longer.end());
    ASSERT_EQ(ours.size(), size_t(29662) * 2);
    EXPECT_EQ(WorstDifference(ours, reference.data(), ours.size()), 0.0f);

    for (long long at : {30000LL, 1000LL, 0LL, 56000LL}) {
        SCOPED_TRACE(at);
        source->Seek(at);
        EXPECT_EQ(source->GetPositionSample(), at);
        const std::vector<float> part = ReadAll(source, 500);
        EXPECT_EQ(WorstDifference(part, reference.data() + at * 2, part.size()), 0.0f);
    }
    // Beyond the end: the position as asked, silence read.
    const long long end = source->GetEndSample();
    source->Seek(end + 5000);
    EXPECT_EQ(source->GetPositionSample(), end + 5000);
    for (float s : ReadAll(source, 1000))
        ASSERT_EQ(s, 0.0f);
}

TEST_F(AudioToolBoxFile, SeeksInALossyStreamLandOnTheSameSamples)
{
    const std::string path = Make("seek.m4a", 44100, 1, "-c:a aac -b:a 128k");
    const std::vector<float> reference = Reference(path);
    LSoundSource source = LAudioToolBoxFile::OpenSource(path.c_str());
    ASSERT_EQ(source->GetError(), 0);
    for (long long at : {40000LL, 5000LL, 22222LL}) {
        SCOPED_TRACE(at);
        source->Seek(at);
        const std::vector<float> part = ReadAll(source, 1024);
        // What is left of the decoder's state from blocks long before the
        // seek stays below -80 dB.
        EXPECT_LE(WorstDifference(part, reference.data() + at, part.size()), 1e-4f);
    }
}

TEST_F(AudioToolBoxFile, FailuresGiveTheirCodesAndNeverCrash)
{
    EXPECT_EQ(LAudioToolBoxFile::OpenSource(nullptr)->GetError(), 1);
    EXPECT_EQ(LAudioToolBoxFile::OpenSource("")->GetError(), 1);
    EXPECT_EQ(LAudioToolBoxFile::OpenSource(Path("missing.ogg").c_str())->GetError(), 1);
    const std::string text = Path("text.ogg");
    std::ofstream(text) << "not a sound file at all, only words\n";
    EXPECT_EQ(LAudioToolBoxFile::OpenSource(text.c_str())->GetError(), 1);
    // Cut and damaged streams open or fail, and read what they hold.
    const std::string whole = ReadBytes(Make("whole.ogg", 44100, 2, "-c:a libvorbis"));
    for (size_t keep : {size_t(60), whole.size() / 3, whole.size() - 7}) {
        SCOPED_TRACE(keep);
        const std::string cut = Path("cut.ogg");
        std::ofstream(cut, std::ios::binary) << whole.substr(0, keep);
        LSoundSource source = LAudioToolBoxFile::OpenSource(cut.c_str());
        if (source->GetError() != 0)
            continue;
        std::vector<float> out = ReadAll(source, 80000);
        source->Seek(1000);
        source->Read(out.data(), 4000);
    }
    std::string damaged = whole;
    for (size_t i = 200; i < damaged.size(); i += 97)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    const std::string broken = Path("broken.ogg");
    std::ofstream(broken, std::ios::binary) << damaged;
    LSoundSource source = LAudioToolBoxFile::OpenSource(broken.c_str());
    std::vector<float> out(size_t(80000) * 2);
    source->Read(out.data(), 80000);
    for (float s : out)
        ASSERT_TRUE(std::isfinite(s));
}

namespace {

// The bytes this process has read through read(2) and its kin.
unsigned long long BytesReadSoFar()
{
    FILE* f = std::fopen("/proc/self/io", "r");
    if (!f)
        return 0;
    char line[128];
    unsigned long long n = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "rchar: %llu", &n) == 1)
            break;
    std::fclose(f);
    return n;
}

} // namespace

TEST_F(AudioToolBoxFile, SparseFilesAreReadOnlyAsFarAsTheLimitWithoutAFrame)
{
    // 8 GiB of nothing as ".mp3" (sparse: no disk), and a real stream with
    // 8 GiB of zeros after it: the libraries give up on the zeros after the
    // bound that the program's own readers keep, not at the end of the file.
    const std::string empty = Path("x.mp3");
    std::ofstream(empty).close();
    ASSERT_EQ(truncate(empty.c_str(), 8LL << 30), 0);
    const unsigned long long before = BytesReadSoFar();
    EXPECT_NE(LAudioToolBoxFile::OpenSource(empty.c_str())->GetError(), 0);
    EXPECT_LT(BytesReadSoFar() - before, 64ull << 20);

    const std::string padded = Make("padded.mp3", 44100, 1, "-c:a libmp3lame");
    const long long frames = LAudioToolBoxFile::OpenSource(padded.c_str())->GetEndSample();
    ASSERT_GT(frames, 0);
    ASSERT_EQ(truncate(padded.c_str(), 8LL << 30), 0);
    const unsigned long long start = BytesReadSoFar();
    LSoundSource source = LAudioToolBoxFile::OpenSource(padded.c_str());
    ASSERT_EQ(source->GetError(), 0);
    std::vector<float> out(static_cast<size_t>(frames) * 4);
    source->Read(out.data(), frames * 4);
    EXPECT_LT(BytesReadSoFar() - start, 64ull << 20);
    // And back at the start it reads again.
    source->Seek(0);
    std::vector<float> again(4096);
    source->Read(again.data(), 4096);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), out.begin()));
}

TEST(SpeexDecodeDLL, BindsTheComponentsEntryPointOnlyWhereItIs)
{
    LSpeexDecodeDLL missing;
    // No component ships with the program.
    EXPECT_FALSE(missing.Init());
    char arg0[] = "speexdec";
    char* argv[] = {arg0, nullptr};
    EXPECT_FALSE(missing.DecodeSpeex(1, argv));
    EXPECT_FALSE(missing.InitFromPath("/nonexistent/libspeexdec.so"));

    LSpeexDecodeDLL component;
    ASSERT_TRUE(component.InitFromPath(DUVEZIZ_SPEEX_TEST_COMPONENT));
    char good[] = "in.spx";
    char bad[] = "fail";
    char* three[] = {arg0, good, good, nullptr};
    EXPECT_TRUE(component.DecodeSpeex(3, three));
    char* failing[] = {arg0, bad, good, nullptr};
    EXPECT_FALSE(component.DecodeSpeex(3, failing));
    component.Close();
    EXPECT_FALSE(component.DecodeSpeex(3, three));

    // A library without the entry point is refused.
    LSpeexDecodeDLL other;
    EXPECT_FALSE(other.InitFromPath(DUVEZIZ_SPEEX_TEST_NO_ENTRY));
}

} // namespace
