// The decoder sources' lengths, positions and buffers, against files that
// sox and flac make where those programs know the format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/core/LStream.h"
#include "library/sound/LSoundDecoders.h"

namespace {

// The tests build decoder sources directly on small files and compare their lengths, positions and
// buffers with numbers worked out by hand or with what sox decodes. Each test gets a fresh folder
// in SetUp, reaches its files through Path or Bytes, and loses the folder in TearDown. Sources
// built on an LReadFile start where that file is positioned and take it over, so the seek comes
// first and the file cannot be used again.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array. The name
        // later reaches the shell unquoted and must stay free of spaces and shell characters.
        char pattern[] = "/tmp/sounddecXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string Bytes(const std::string& name, size_t n) const
    {
        // The stream is a temporary, closed at the end of this statement, so the file has its full
        // size when the path is returned. Reusing a name replaces the old file.
        std::ofstream(Path(name), std::ios::binary) << std::string(n, '\0');
        return Path(name);
    }
    static bool Have(const char* program)
    {
        return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
    }
    static long long DecodedBySox(const std::string& path)
    {
        // Output is raw 32-bit floats, so the byte count divided by 4 is the number of samples;
        // for the mono files used here that is also the number of frames.
        FILE* pipe = popen(("sox '" + path + "' -t f32 - 2>/dev/null | wc -c").c_str(), "r");
        long long bytes = -1;
        if (pipe) {
            if (std::fscanf(pipe, "%lld", &bytes) != 1)
                bytes = -1;
            pclose(pipe);
        }
        return bytes / 4;
    }
    std::string m_dir;
};

TEST_F(DecoderTest, RawGSMCountsWholeFramesOfThirtyThreeBytes)
{
    struct Case {
        size_t bytes;
        // A frame of 33 bytes gives 160 samples: 3300 bytes are 100 frames, 3299 only 99 whole
        // ones, and 32 none. An empty file opens without an error, unlike a path that does not
        // exist.
        long long samples;
    } cases[] = {{3300, 16000}, {3299, 15840}, {32, 0}, {0, 0}};
    for (const Case& c : cases) {
        LGSMFileSource source(Bytes("raw.gsm", c.bytes).c_str());
        EXPECT_EQ(source.GetError(), 0);
        EXPECT_EQ(source.GetEndSample(), c.samples) << c.bytes;
        EXPECT_EQ(source.GetSampleRate(), 8000);
        // The value is exactly 2 - 1/16384, which a float holds without rounding, so plain
        // equality works.
        EXPECT_EQ(source.GetMaxMagnitude(), 1.99993896484375f);
    }
    LGSMFileSource missing(Path("none.gsm").c_str());
    EXPECT_EQ(missing.GetError(), kLSoundErrorCannotOpen);
    EXPECT_EQ(missing.GetEndSample(), 0);
}

TEST_F(DecoderTest, WaveGSMCountsBlocksOfSixtyFiveBytesFromTheDataStart)
{
    const std::string path = Bytes("data.bin", 100 + 650);
    LReadFile file(path.c_str());
    ASSERT_TRUE(file.Seek64(100));
    LGSMWaveSource source(file, 650, 8000);
    EXPECT_FALSE(file.IsOpen()); // taken over
    // 650 / 65 = 10 blocks of 320 samples each.
    EXPECT_EQ(source.GetEndSample(), 3200);
    EXPECT_EQ(source.GetDataStart(), 100);
    // An open-ended data chunk runs to the end of the file.
    LReadFile again(path.c_str());
    again.Seek64(100);
    LGSMWaveSource open(again, 0xFFFFFFFFu, 8000);
    EXPECT_EQ(open.GetEndSample(), 3200);
}

// The data chunk of a RIFF file: its offset and length.
bool FindData(const std::string& path, long long& offset, unsigned& length)
{
    std::ifstream in(path, std::ios::binary);
    char head[12];
    if (!in.read(head, 12) || std::memcmp(head, "RIFF", 4) != 0)
        return false;
    char chunk[8];
    while (in.read(chunk, 8)) {
        uint32_t size;
        std::memcpy(&size, chunk + 4, 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // The chunk header has just been read, so the stream stands on the first data byte.
            offset = in.tellg();
            length = size;
            return true;
        }
        // RIFF pads chunks to an even length and leaves the pad byte out of the size: a chunk of 5
        // bytes takes 6.
        in.seekg(size + (size & 1), std::ios::cur);
    }
    return false;
}

TEST_F(DecoderTest, GSMFilesFromSoxReportWhatSoxDecodes)
{
    if (!Have("sox"))
        GTEST_SKIP() << "sox is not installed";
    // At 8000 Hz, 1.234 seconds is 9872 samples, which fill neither whole frames nor whole blocks;
    // 0.5 seconds is 25 whole frames but 12.5 blocks of 320.
    for (const char* seconds : {"1.234", "0.5", "3"}) {
        const std::string raw = Path("t.gsm"), wav = Path("t.wav");
        ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 " + raw + " synth " + seconds + " sine 440").c_str()), 0);
        ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -e gsm-full-rate " + wav + " synth " + seconds + " sine 440")
                                  .c_str()),
                  0);
        EXPECT_EQ(LGSMFileSource(raw.c_str()).GetEndSample(), DecodedBySox(raw)) << seconds;
        long long offset = 0;
        unsigned length = 0;
        ASSERT_TRUE(FindData(wav, offset, length));
        LReadFile file(wav.c_str());
        file.Seek64(offset);
        EXPECT_EQ(LGSMWaveSource(file, length, 8000).GetEndSample(), DecodedBySox(wav)) << seconds;
    }
}

TEST_F(DecoderTest, FLACStreamsGetASubFramePerChannelAndSmallResidualBuffers)
{
    if (!Have("flac") || !Have("sox"))
        GTEST_SKIP() << "flac or sox is not installed";
    for (int channels : {1, 2, 8}) {
        const std::string wav = Path("in.wav"), flac = Path("out.flac");
        ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c " + std::to_string(channels) + " " + wav +
                               " synth 0.5 sine 440")
                                  .c_str()),
                  0);
        // The file names are reused for each channel count, so -f is needed to overwrite the
        // previous output.
        ASSERT_EQ(std::system(("flac -s -f --channel-map=none -o " + flac + " " + wav + " 2>/dev/null").c_str()), 0);
        LFLACSource source(flac.c_str());
        ASSERT_EQ(source.GetError(), 0) << channels;
        ASSERT_NE(source.GetFrame(), nullptr);
        EXPECT_EQ(source.GetFrame()->GetSubFrameCount(), channels);
        EXPECT_EQ(source.GetChannels(), channels);
        // The length counts samples per channel, 44100 * 0.5, and so is the same for 1, 2 and 8
        // channels.
        EXPECT_EQ(source.GetEndSample(), 22050);
        EXPECT_LT(source.GetFrame()->GetAllocatedBytes(), 16u << 20) << channels;
        // flac's default block is 4096 samples, while the format allows up to 65535; the buffer
        // follows the stream, not the format's maximum.
        EXPECT_EQ(source.GetFrame()->GetSubFrame(0)->residual.capacity, 4096u);
        EXPECT_EQ(source.GetFrame()->IsVariableBlockSize(), false);
    }
    EXPECT_EQ(LFLACSource(Bytes("not.flac", 100).c_str()).GetError(), kLSoundErrorFormat);
    EXPECT_EQ(LFLACSource(Path("none.flac").c_str()).GetError(), kLSoundErrorCannotOpen);
}

TEST_F(DecoderTest, VOCCopiesItsBlockListAndTakesTheFileOver)
{
    // The second block starts at 26 + 1000 + 4 = 1030, past the first one's data and its own
    // 4-byte header. The first 1000 samples come before it, and its 500 bring the end to 1500.
    VocSourceBlockDataNode blocks[2] = {{26, 1000, 0, 11025, 0, 1, 8, 0}, {1030, 500, 1000, 11025, 0, 1, 8, 0}};
    LReadFile file(Bytes("a.voc", 2000).c_str());
    LVocSource source(file, 2, 0, 0, blocks, 11025, 1, 1.0f, 1500);
    // Changing the caller's array after construction shows whether the source kept its own copy:
    // it must still report 1000 below.
    blocks[0].byteLength = 0;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(source.GetBlockCount(), 2);
    EXPECT_EQ(source.GetBlocks()[0].byteLength, 1000);
    EXPECT_EQ(source.GetEndSample(), 1500);
    EXPECT_EQ(source.GetPositionSample(), 0);
    LReadFile closed;
    EXPECT_EQ(LVocSource(closed, 0, 0, 0, nullptr, 0, 1, 1.0f, 0).GetError(), kLSoundErrorCannotOpen);
}

} // namespace
