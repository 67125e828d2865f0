// IMA ADPCM WAV files against sox: sox's own files and files of other block
// sizes decode to sox's integers; partial last blocks, split reads and
// seeks into blocks; stereo refused; damaged files decode what they hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "library/core/LStream.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundIMAADPCM.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

std::string U16(unsigned v) { return std::string{char(v), char(v >> 8)}; }
std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A mono (or channels) IMA ADPCM WAV file around data; dataSize is what
// the chunk header says.
std::string IMAWave(const std::string& data, unsigned blockAlign, unsigned channels = 1, int rate = 8000,
                    uint32_t dataSize = UINT32_MAX)
{
    if (dataSize == UINT32_MAX)
        dataSize = static_cast<uint32_t>(data.size());
    const unsigned perBlock = blockAlign > 4 ? 2 * blockAlign - 7 : 1;
    std::string format = U16(17) + U16(channels) + U32(rate) + U32(rate * blockAlign / perBlock) + U16(blockAlign) +
                         U16(4) + U16(2) + U16(perBlock);
    std::string body = "WAVEfmt " + U32(20) + format + "data" + U32(dataSize) + data;
    return "RIFF" + U32(static_cast<uint32_t>(body.size())) + body;
}

class IMATest : public soundtest::SoxScratchTest {
protected:
    IMATest() : SoxScratchTest("soundima") {}
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    // A sox-made IMA ADPCM file of a sine pair at the rate.
    std::string SoxIMA(const std::string& name, int rate, int channels = 1, const char* length = "0.7") const
    {
        const std::string wav = Path(name);
        const std::string command = "sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                    " -e ima-adpcm " + wav + " synth " + length + " sine 300 sine 1234 gain -1";
        return Run(command) == 0 ? wav : std::string();
    }
    // sox's 16-bit decode of a WAV file.
    std::vector<int> SoxDecode(const std::string& wav) const
    {
        const std::string raw = wav + ".raw";
        std::vector<int> samples;
        if (Run("sox -D " + wav + " -t raw -e signed-integer -b 16 " + raw) != 0)
            return samples;
        const std::string bytes = ReadBytes(raw);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            samples.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
        return samples;
    }
    static std::vector<float> Pull(LSoundSource& source, long long frames, long long piece = kLSoundBlockFrames)
    {
        std::vector<float> out(static_cast<size_t>(frames));
        for (long long at = 0; at < frames; at += piece)
            source->Read(out.data() + at, std::min(piece, frames - at));
        return out;
    }
    // Back to the 16-bit integers: the decoder's 20-bit scale is exact.
    static std::vector<int> Integers(const std::vector<float>& samples)
    {
        std::vector<int> out;
        for (float s : samples)
            out.push_back(static_cast<int>(std::lround(s * 524287.0 / 16.0)));
        return out;
    }
    // Random codes in blocks whose headers hold a random first sample and
    // step index.
    static std::string RandomBlocks(unsigned blockAlign, int blocks, unsigned seed)
    {
        std::mt19937 random(seed);
        std::string data;
        for (int b = 0; b < blocks; ++b) {
            data += U16(random() & 0xFFFF);
            data += char(random() % 89);
            data += '\0';
            for (unsigned i = 4; i < blockAlign; ++i)
                data += char(random() & 0xFF);
        }
        return data;
    }
};

} // namespace

TEST_F(IMATest, DecodesLikeSox)
{
    struct Case {
        const char* name;
        int rate;
        unsigned blockAlign; // 0: as sox writes it
    } cases[] = {
        {"sox8k", 8000, 0}, {"sox44k", 44100, 0}, {"align8", 8000, 8},
        {"align36", 22050, 36}, {"align1024", 44100, 1024}, {"align4096", 48000, 4096},
    };
    for (const Case& c : cases) {
        std::string wav;
        if (c.blockAlign == 0) {
            wav = SoxIMA(std::string(c.name) + ".wav", c.rate);
        } else {
            // Random codes swing the predictor into both clamps. (sox takes
            // only blocks of whole 4-byte groups after the header.)
            wav = Write(std::string(c.name) + ".wav",
                        IMAWave(RandomBlocks(c.blockAlign, 9, c.blockAlign), c.blockAlign, 1, c.rate));
        }
        ASSERT_FALSE(wav.empty()) << c.name;
        const std::vector<int> expected = SoxDecode(wav);
        ASSERT_FALSE(expected.empty()) << c.name;
        LSoundSource source = LWaveFile::OpenSource(wav.c_str());
        ASSERT_EQ(source->GetError(), 0) << c.name;
        EXPECT_EQ(source->GetSampleRate(), c.rate) << c.name;
        EXPECT_EQ(source->GetChannels(), 1) << c.name;
        EXPECT_EQ(source->GetMaxMagnitude(), kLSoundPeakPCM) << c.name;
        ASSERT_EQ(source->GetEndSample(), static_cast<long long>(expected.size())) << c.name;
        const std::vector<int> ours = Integers(Pull(source, source->GetEndSample()));
        EXPECT_EQ(ours, expected) << c.name;
        // Each block begins with its header's sample.
        const std::string bytes = ReadBytes(wav);
        const size_t data = bytes.find("data") + 8;
        const unsigned align = uint8_t(bytes[32]) | uint8_t(bytes[33]) << 8;
        const size_t perBlock = 2 * align - 7;
        if (c.blockAlign == 0) {
            EXPECT_EQ(perBlock, 505u) << c.name;
        }
        for (size_t block = 0; block < 3 && (block + 1) * perBlock <= ours.size(); ++block) {
            const size_t at = data + block * align;
            EXPECT_EQ(ours[block * perBlock], int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8))
                << c.name << " block " << block;
        }
    }
}

TEST_F(IMATest, FullScaleReadsJustBelowOne)
{
    // A block of code 7s climbs to the top clamp and stays there.
    const std::string wav = Write("top.wav", IMAWave(U16(32767) + std::string(1, char(88)) + '\0' +
                                                     std::string(252, char(0x77)), 256));
    LSoundSource source = LWaveFile::OpenSource(wav.c_str());
    const std::vector<float> samples = Pull(source, 505);
    EXPECT_FLOAT_EQ(samples[0], 32767 * 16 / 524287.0f);
    EXPECT_FLOAT_EQ(samples[504], 32767 * 16 / 524287.0f);
}

TEST_F(IMATest, LengthFromTheDataSize)
{
    const std::string data = RandomBlocks(256, 4, 7);
    struct Case {
        uint32_t dataSize;
        unsigned blockAlign;
        long long end;
    } cases[] = {
        {1000, 256, 3 * 505 + 2 * 232 - 7}, // 1,972: a partial last block
        {256 * 2 + 4, 256, 2 * 505 + 1},    // the partial block's header alone
        {256 * 2 + 3, 256, 2 * 505},        // too short for a header
        {0xFFFFFFFFu, 256, 4 * 505},        // to the end of the file
        {1000, 0, 250},                     // raised to 4 bytes: one sample a block
        {1000, 4, 250},
        {1000, 65535, 2 * 1000 - 7},        // limited to 32,768
    };
    for (const Case& c : cases) {
        const std::string path = Write("size.wav", IMAWave(data, c.blockAlign, 1, 8000, c.dataSize));
        LSoundSource source = LWaveFile::OpenSource(path.c_str());
        ASSERT_EQ(source->GetError(), 0) << c.dataSize << " " << c.blockAlign;
        EXPECT_EQ(source->GetEndSample(), c.end) << c.dataSize << " " << c.blockAlign;
    }

    // The partial block decodes like the start of the whole one.
    const std::string whole = Write("whole.wav", IMAWave(data, 256));
    const std::string part = Write("part.wav", IMAWave(data, 256, 1, 8000, 1000));
    const std::vector<int> expected = SoxDecode(whole);
    ASSERT_EQ(expected.size(), 4u * 505);
    LSoundSource source = LWaveFile::OpenSource(part.c_str());
    const std::vector<float> samples = Pull(source, 1972 + 30);
    const std::vector<int> ours = Integers(samples);
    EXPECT_EQ(std::vector<int>(ours.begin(), ours.begin() + 1972),
              std::vector<int>(expected.begin(), expected.begin() + 1972));
    EXPECT_EQ(std::vector<float>(samples.begin() + 1972, samples.end()), std::vector<float>(30, 0.0f));
}

TEST_F(IMATest, SplitReadsAndSeeksEqualOneRead)
{
    const std::string wav = SoxIMA("split.wav", 8000);
    ASSERT_FALSE(wav.empty());
    LSoundSource whole = LWaveFile::OpenSource(wav.c_str());
    const long long end = whole->GetEndSample();
    const std::vector<float> expected = Pull(whole, end);

    // Odd pieces split the bytes' nibble pairs and the blocks.
    for (long long piece : {1LL, 3LL, 7LL, 504LL, 505LL, 1011LL}) {
        LSoundSource source = LWaveFile::OpenSource(wav.c_str());
        EXPECT_EQ(Pull(source, end, piece), expected) << piece;
        EXPECT_EQ(source->GetPositionSample(), end);
    }

    LSoundSource source = LWaveFile::OpenSource(wav.c_str());
    std::vector<float> scratch(700);
    source->Read(scratch.data(), 333); // left mid-byte, mid-block
    for (long long target : {1LL, 2LL, 253LL, 504LL, 505LL, 506LL, 1234LL, end - 1, 0LL}) {
        source->Seek(target);
        EXPECT_EQ(source->GetPositionSample(), target);
        const long long n = std::min(700LL, end - target);
        source->Read(scratch.data(), n);
        EXPECT_EQ(std::vector<float>(scratch.begin(), scratch.begin() + n),
                  std::vector<float>(expected.begin() + target, expected.begin() + target + n))
            << target;
    }

    // Before the start and past the end: zeros, and the samples after them.
    source->Seek(-5);
    source->Read(scratch.data(), 10);
    EXPECT_EQ(std::vector<float>(scratch.begin(), scratch.begin() + 5), std::vector<float>(5, 0.0f));
    EXPECT_EQ(std::vector<float>(scratch.begin() + 5, scratch.begin() + 10),
              std::vector<float>(expected.begin(), expected.begin() + 5));
    source->Seek(end - 3);
    source->Read(scratch.data(), 10);
    EXPECT_EQ(std::vector<float>(scratch.begin(), scratch.begin() + 3),
              std::vector<float>(expected.end() - 3, expected.end()));
    EXPECT_EQ(std::vector<float>(scratch.begin() + 3, scratch.begin() + 10), std::vector<float>(7, 0.0f));
    source->Seek(end + 100);
    source->Read(scratch.data(), 10);
    EXPECT_EQ(std::vector<float>(scratch.begin(), scratch.begin() + 10), std::vector<float>(10, 0.0f));
    EXPECT_EQ(source->GetPositionSample(), end + 110);
}

TEST_F(IMATest, SeekIntoABlockLargerThanTheBuffer)
{
    // 65,529 samples a block: the skip to the target takes several pieces.
    const std::string wav = Write("large.wav", IMAWave(RandomBlocks(32768, 2, 3), 32768));
    LSoundSource whole = LWaveFile::OpenSource(wav.c_str());
    ASSERT_EQ(whole->GetEndSample(), 2 * 65529);
    const std::vector<float> expected = Pull(whole, 2 * 65529);
    LSoundSource source = LWaveFile::OpenSource(wav.c_str());
    for (long long target : {60001LL, 8193LL, 65529LL + 30000}) {
        source->Seek(target);
        std::vector<float> got(500);
        source->Read(got.data(), 500);
        EXPECT_EQ(got, std::vector<float>(expected.begin() + target, expected.begin() + target + 500)) << target;
    }
    // One read far beyond the buffer's size.
    source->Seek(0);
    std::vector<float> all(2 * 65529);
    source->Read(all.data(), 2 * 65529);
    EXPECT_EQ(all, expected);
}

TEST_F(IMATest, MoreThanOneChannelIsRefused)
{
    const std::string wav = SoxIMA("stereo.wav", 8000, 2, "0.2");
    ASSERT_FALSE(wav.empty());
    EXPECT_EQ(LWaveFile::OpenSource(wav.c_str())->GetError(), kLSoundErrorEncoding);
    LReadFile file(wav.c_str());
    EXPECT_EQ(LIMAWaveOpenSource(file, 1024, 8000, 2, 512)->GetError(), kLSoundErrorEncoding);
}

TEST_F(IMATest, DamagedFilesDecodeWhatTheyHold)
{
    const std::string wav = SoxIMA("full.wav", 8000);
    ASSERT_FALSE(wav.empty());
    const std::vector<int> expected = SoxDecode(wav);
    const std::string bytes = ReadBytes(wav);
    const size_t data = bytes.find("data") + 8;
    struct Case {
        size_t kept;           // data bytes left in the file
        long long decodable;   // samples they hold
    } cases[] = {
        {600, 505 * 2 + 1 + 2 * (600 - 512 - 4)}, // mid-block
        {512 + 2, 505 * 2},                       // mid-header
        {0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = Write("cut.wav", bytes.substr(0, data + c.kept));
        LSoundSource source = LWaveFile::OpenSource(path.c_str());
        ASSERT_EQ(source->GetError(), 0) << c.kept;
        // The header's size stands: the lost samples are silence.
        ASSERT_EQ(source->GetEndSample(), static_cast<long long>(expected.size()));
        const std::vector<int> ours = Integers(Pull(source, source->GetEndSample(), 333));
        EXPECT_EQ(std::vector<int>(ours.begin(), ours.begin() + c.decodable),
                  std::vector<int>(expected.begin(), expected.begin() + c.decodable))
            << c.kept;
        EXPECT_EQ(std::vector<int>(ours.begin() + c.decodable, ours.end()),
                  std::vector<int>(ours.size() - c.decodable, 0))
            << c.kept;
        source->Seek(700);
        std::vector<float> after(400, 1.0f);
        source->Read(after.data(), 400);
    }

    // Step indices past the table and a descriptor already closed.
    std::string hostile = RandomBlocks(64, 3, 11);
    hostile[2] = char(255);
    hostile[64 + 2] = char(89);
    const std::string path = Write("hostile.wav", IMAWave(hostile, 64));
    LSoundSource source = LWaveFile::OpenSource(path.c_str());
    std::vector<float> samples = Pull(source, source->GetEndSample(), 5);
    for (float s : samples)
        EXPECT_LE(std::fabs(s), 32768 * 16 / 524287.0f);
    LReadFile closed;
    LIMASoundSource none(closed, 1000, 8000, 256);
    EXPECT_EQ(none.GetError(), kLSoundErrorCannotOpen);
    none.Seek(10);
    none.Read(samples.data(), 5);
    EXPECT_EQ(std::vector<float>(samples.begin(), samples.begin() + 5), std::vector<float>(5, 0.0f));
}
