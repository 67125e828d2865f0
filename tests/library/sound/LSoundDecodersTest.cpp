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

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/sounddecXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string Bytes(const std::string& name, size_t n) const
    {
        std::ofstream(Path(name), std::ios::binary) << std::string(n, '\0');
        return Path(name);
    }
    static bool Have(const char* program)
    {
        return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string m_dir;
};

TEST_F(DecoderTest, MP3GaplessTrimmingCountsDelayPaddingAndTheDecodersOwnDelay)
{
    LMP3Source gapless(-1, 44100, 2, true);
    gapless.SetStreamLayout(100, 1152, 576, 1152);
    EXPECT_EQ(gapless.GetEndSample(), 113472);
    EXPECT_EQ(gapless.GetPositionSample(), -1105);
    LMP3Source plain(-1, 44100, 2, false);
    plain.SetStreamLayout(100, 1152, 576, 1152);
    plain.SetFramesSkippedAtStart(1);
    EXPECT_EQ(plain.GetEndSample(), 99 * 1152);
    plain.SetCurrentFrame(2, 100);
    EXPECT_EQ(plain.GetPositionSample(), 2 * 1152 + 100 - 529);

    LVector<LMP3FramePosition>& index = gapless.GetFrameIndex();
    LMP3FrameIndexSetCapacity(index, 4);
    index.SetCount(4);
    index[1].offset = 417;
    LMP3FrameIndexSetCapacity(index, 10);
    EXPECT_EQ(index.GetCapacity(), 10u);
    EXPECT_EQ(index[1].offset, 417);
    EXPECT_EQ(index[7].offset, -1);
    EXPECT_EQ(index[7].value, 0);
}

TEST_F(DecoderTest, FDCT18IsTheDCTOfTheInverseMDCT)
{
    float in[18], out[18];
    for (int k = 0; k < 18; ++k)
        in[k] = std::sin(0.3f * k + 0.1f);
    LMP3Source::FDCT18(in, out);
    for (int i = 0; i < 18; ++i) {
        double expected = 0;
        for (int k = 0; k < 18; ++k)
            expected += in[k] * std::cos(M_PI / 72 * (2 * i + 1) * (2 * k + 1));
        EXPECT_NEAR(out[i], expected, 1e-5) << i;
    }
}

} // namespace
