// MOH reader: files built byte by byte, their samples worked out by hand
// from the predictor's arithmetic (the unsigned coefficients and the
// unsigned shift show in the fourth and fifth samples), the part list, the
// check byte and damaged or hostile files.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/core/LFile.h"
#include "library/core/LStream.h"
#include "library/sound/LSoundMOH.h"
#include "tests/library/sound/SoundTestSupport.h"

namespace {

std::string LE32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Fields most significant bit first, the last byte padded with zeros; the
// check sum is what the reader must find after the data.
struct BitWriter {
    std::string bytes;
    int used = 8;
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (used == 8) {
                bytes += '\0';
                used = 0;
            }
            if ((value >> i) & 1)
                bytes.back() = char(uint8_t(bytes.back()) | (0x80 >> used));
            ++used;
        }
    }
    char CheckSum() const
    {
        uint8_t sum = 0x7D;
        for (char c : bytes)
            sum = uint8_t(sum + uint8_t(c));
        return char(sum);
    }
};

// Width-4 residuals 5, 3, -2, 0, 1 from the zero state: 80, 48, -32,
// 12288, -8176 in the 12-bit variant, 640, 384, -256, 0, 128 in the 8-bit
// one. The fourth is 768 only because b (-8) enters as 65,528; the fifth
// is 65,024 + 1 only because the negative sum is shifted unsigned.
const std::vector<uint32_t> kFive = {13, 11, 6, 8, 9};
const std::vector<int> kFive12 = {80, 48, -32, 12288, -8176};
const std::vector<int> kFive8 = {640, 384, -256, 0, 128};

std::string Data(const std::vector<uint32_t>& values, int width, int groupsOfZeros = 0)
{
    BitWriter w;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i % 8 == 0)
            w.Put(uint32_t(width), 4);
        w.Put(values[i], width);
    }
    for (int g = 0; g < groupsOfZeros; ++g)
        w.Put(0, 4);
    return w.bytes;
}

std::string Part(int32_t count, const std::string& data, int checkDelta = 0)
{
    BitWriter w;
    w.bytes = data;
    return "HEAD" + LE32(uint32_t(count)) + "PART" + data + char(w.CheckSum() + checkDelta);
}

std::string File(const std::string& parts, const std::string& extra = "")
{
    return "MOH!" + LE32(uint32_t(extra.size())) + std::string(14, 'h') + extra + parts;
}

class MOHTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/mohXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }
    std::string Write(const std::string& bytes) const
    {
        const std::string path = m_dir + "/in.moh";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The samples as 16-bit values (the source divides by 32,767).
    static std::vector<int> Samples(LSoundSource source)
    {
        std::vector<int> out;
        for (float f : soundtest::Pull(source, source->GetEndSample()))
            out.push_back(int(std::lround(f * 32767.0f)));
        return out;
    }
    std::string m_dir;
};

TEST_F(MOHTest, BothVariantsDecodeAsWorkedOutByHand)
{
    struct Case {
        int32_t count;
        std::string data;
        std::vector<int> expected;
    } cases[] = {
        {-5, Data(kFive, 4), kFive12},
        {5, Data(kFive, 4), kFive8},
        // A width of 0 leaves the prediction alone: -288 after the eight.
        {-9, Data({13, 11, 6, 8, 9, 8, 8, 8}, 4, 1), {80, 48, -32, 12288, -8176, -768, 4608, 48, -288}},
    };
    for (const Case& c : cases) {
        LSoundSource source = LMOHSource::OpenSource(Write(File(Part(c.count, c.data))).c_str());
        ASSERT_EQ(source->GetError(), 0);
        EXPECT_EQ(source->GetSampleRate(), 11025);
        EXPECT_EQ(source->GetChannels(), 1);
        EXPECT_EQ(Samples(source), c.expected) << c.count;
    }
    // The sign of the count picks the variant, its magnitude the length.
    for (int32_t count : {-100, 100}) {
        LSoundSource source = LMOHSource::OpenSource(Write(File(Part(count, Data({}, 0, 13)))).c_str());
        EXPECT_EQ(source->GetEndSample(), 100) << count;
    }
}

TEST_F(MOHTest, PartsPlayInOrderAfterTheExtraBlockAndADamagedPartEndsTheList)
{
    const std::string a = Part(-5, Data(kFive, 4));
    const std::string b = Part(5, Data(kFive, 4));
    const std::string c = Part(-2, Data({9, 7}, 4)); // 16, -16
    std::vector<int> all = kFive12;
    all.insert(all.end(), kFive8.begin(), kFive8.end());
    all.insert(all.end(), {16, -16});
    LSoundSource three = LMOHSource::OpenSource(Write(File(a + b + c, "extra block")).c_str());
    EXPECT_EQ(three->GetEndSample(), 12);
    EXPECT_EQ(Samples(three), all);

    // A wrong check byte: the part plays, what follows is dropped.
    LSoundSource bad = LMOHSource::OpenSource(Write(File(a + Part(5, Data(kFive, 4), 1) + c)).c_str());
    std::vector<int> two = kFive12;
    two.insert(two.end(), kFive8.begin(), kFive8.end());
    EXPECT_EQ(Samples(bad), two);

    // A part cut short plays what is there.
    const std::string cut = File(a + Part(-5, Data(kFive, 4)));
    LSoundSource shortPart = LMOHSource::OpenSource(Write(cut.substr(0, cut.size() - 3)).c_str());
    const std::vector<int> got = Samples(shortPart);
    ASSERT_GE(got.size(), 5u);
    EXPECT_LT(got.size(), 10u);
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 5), kFive12);

    // The part files stay in the temporary folder.
    char folder[260];
    ASSERT_TRUE(LFile::GetTempFolder(folder));
    EXPECT_TRUE(LFile::TestFileExists((std::string(folder) + "/0.aud").c_str()));
}

TEST_F(MOHTest, AnEarlierSourceKeepsItsSamplesWhenAnotherFileIsOpened)
{
    LSoundSource first = LMOHSource::OpenSource(Write(File(Part(-5, Data(kFive, 4)))).c_str());
    LSoundSource second = LMOHSource::OpenSource(Write(File(Part(5, Data(kFive, 4)))).c_str());
    EXPECT_EQ(Samples(first), kFive12);
    EXPECT_EQ(Samples(second), kFive8);
}

TEST_F(MOHTest, BrokenAndHostileFilesGiveWhatTheyHoldAndNoMore)
{
    struct Case {
        const char* what;
        std::string bytes;
        long long frames;
    };
    std::vector<Case> cases = {
        {"empty", "", 0},
        {"a header cut short", File("").substr(0, 21), 0},
        {"an extra block beyond the end", "MOH!" + LE32(0xFFFFFFF0u) + std::string(14, 'h') + Part(-5, Data(kFive, 4)), 0},
        {"a part header cut short", File("HEAD" + LE32(5)), 0},
        // The count claims every sample there is: the check byte is read
        // as two more samples, then the data run out.
        {"the most negative count", File(Part(INT_MIN, Data(kFive, 4))), 7},
        {"an absurd count of zeros", File("HEAD" + LE32(0x7FFFFFFF) + "PART" + std::string(64, '\0')), 64 * 2 * 8},
    };
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += Part(-1, Data({}, 0, 1)); // one sample each
    cases.push_back({"more parts than are kept", File(many), 256});
    for (const Case& c : cases) {
        LSoundSource source = LMOHSource::OpenSource(Write(c.bytes).c_str());
        EXPECT_EQ(source->GetError(), 0) << c.what;
        EXPECT_EQ(source->GetEndSample(), c.frames) << c.what;
    }
    LSoundSource missing = LMOHSource::OpenSource((m_dir + "/none.moh").c_str());
    EXPECT_EQ(missing->GetEndSample(), 0);
    EXPECT_EQ(missing->GetSampleRate(), 11025);
    std::vector<float> silence(16, 1.0f);
    missing->Read(silence.data(), 16);
    EXPECT_EQ(silence, std::vector<float>(16, 0.0f));
}

TEST_F(MOHTest, UcpResumesAcrossPiecesAndStopsAfterTheCheckByte)
{
    const std::string data = Data(kFive, 4);
    BitWriter w;
    w.bytes = data;
    std::string input = data + w.CheckSum() + "next part";
    const std::string path = m_dir + "/part.aud";
    {
        LWriteFile out(path.c_str(), 0);
        ASSERT_TRUE(out.IsOpen());
        LMOHDecompressor part(-5);
        // One byte at a time: the bit buffer and the group carry over.
        size_t at = 0;
        while (!part.IsDone() && at < input.size()) {
            unsigned char byte = uint8_t(input[at]);
            at += size_t(part.Ucp(&byte, 1, out));
        }
        EXPECT_TRUE(part.IsDone());
        EXPECT_FALSE(part.HasError());
        EXPECT_EQ(at, data.size() + 1);
        LMOHDecompressor whole(-5);
        LWriteFile other((m_dir + "/whole.aud").c_str(), 0);
        EXPECT_EQ(whole.Ucp(reinterpret_cast<unsigned char*>(input.data()), short(input.size()), other),
                  short(data.size() + 1));
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 10u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8), kFive12[i]) << i;
}

} // namespace
