// sound-view on the display at GDK_SCALE 1 and 2: a sox-made file of tone
// bursts and silence shown with its cursor moving; the waveform's column
// bytes equal numpy's trunc(peak x 255) of the file, and a screenshot of
// the window (kept in the test's folder when SOUND_VIEW_SHOTS names one)
// shows the waveform's slate.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/drawing/PImage.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ToolPath.h"

namespace {

// The tool shows a generated file while screenshots are taken, and its column bytes are compared
// with those this script computes from the same file. The script takes the largest absolute sample
// of both channels in each column and scales it to 0 to 255. Screenshots are then searched for the
// waveform's colour, which shows that the columns were also drawn. The whole test runs once per
// display scale.
const char* kColumnsScript = R"(
import sys, wave, math
import numpy as np
w = wave.open(sys.argv[1])
x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(np.float32) / np.float32(32767)
x = x.reshape(-1, w.getnchannels())
W = int(sys.argv[2]); f = len(x) / W
out = bytearray()
for c in range(W):
    a, b = math.ceil(c * f), math.ceil((c + 1) * f)
    p = np.abs(x[a:b]).max() if b > a else np.float32(0)
    out.append(min(255, int(np.float32(p) * np.float32(255))))
sys.stdout.buffer.write(bytes(out))
)";

class SoundViewGuiTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        m_tool = testsupport::BuiltToolPath("DUVEZIZ_SOUND_VIEW", "sound-view");
        if (m_tool.empty())
            GTEST_SKIP() << "sound-view is not built";
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        if (std::system("command -v sox >/dev/null && command -v import >/dev/null") != 0 ||
            std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0)
            GTEST_SKIP() << "sox, ImageMagick or python3-numpy is missing (tools/install-deps.sh test)";
        // mkdtemp writes the final name into its argument, so it needs a writable array. m_dir is
        // set only once the folder exists.
        char pattern[] = "/tmp/soundviewguiXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has skipped, when there is no folder to remove.
        if (!m_dir.empty())
            std::system(("rm -rf " + m_dir).c_str());
    }
    std::string m_tool, m_dir;
};

TEST_P(SoundViewGuiTest, ShowsTheFileAndItsColumnsAreNumpys)
{
    const std::string sox = "sox -n -r 44100 -c 2 -b 16 ";
    const std::string a = m_dir + "/a.wav", s = m_dir + "/s.wav", b = m_dir + "/b.wav", file = m_dir + "/in.wav";
    ASSERT_EQ(std::system((sox + a + " synth 0.3 sine 440 gain -3").c_str()), 0);
    ASSERT_EQ(std::system((sox + s + " trim 0 0.2").c_str()), 0);
    ASSERT_EQ(std::system((sox + b + " synth 0.3 square 220 gain -12").c_str()), 0);
    // The joined file lasts 0.3 + 0.2 + 0.3 + 0.2 = 1 second, so each burst covers 240 of 800
    // columns.
    ASSERT_EQ(std::system(("sox " + a + " " + s + " " + b + " " + s + " " + file).c_str()), 0);

    // The tool inherits the scale through the environment. It is unset again before the status is
    // checked, as a failed ASSERT returns at once and would leave it set for later tests.
    setenv("GDK_SCALE", std::to_string(GetParam()).c_str(), 1);
    const std::string shot = m_dir + "/screen.png", later = m_dir + "/screen-later.png";
    // Two screenshots while the tool runs: under load its first frame can
    // come after the first one.
    const std::string command = "(sleep 2; import -window root " + shot + "; sleep 2; import -window root " + later +
                                ") & '" + m_tool + "' " + file + " --seconds 6 --columns " + m_dir +
                                "/columns.bin; status=$?; wait; exit $status";
    const int status = std::system(command.c_str());
    unsetenv("GDK_SCALE");
    ASSERT_EQ(status, 0);

    std::ofstream(m_dir + "/columns.py") << kColumnsScript;
    // 44,100 frames over 800 columns are 55.125 each; borders round up, so column 0 takes frames 0
    // to 55 and column 1 frames 56 to 110.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + m_dir + "/columns.py " + file + " 800 > " + m_dir + "/numpy.bin")
                              .c_str()),
              0);
    std::ifstream ours(m_dir + "/columns.bin", std::ios::binary), theirs(m_dir + "/numpy.bin", std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(ours)), {}), want((std::istreambuf_iterator<char>(theirs)), {});
    ASSERT_EQ(got.size(), 800u);
    EXPECT_EQ(got, want);

    long slate = 0;
    for (const std::string& taken : {shot, later}) {
        PImage* screen = PImageCreateFromPNGFile(taken.c_str());
        ASSERT_NE(screen, nullptr);
        long count = 0;
        // Every second pixel in both directions is a quarter of the screen, which the limit below
        // divides by 4 for.
        for (int y = 0; y < PImageGetHeight(screen); y += 2)
            for (int x = 0; x < PImageGetWidth(screen); x += 2)
                count += testsupport::ChannelDifference(PImageGetPixel(screen, x, y), 0xFF3A5158) <= 8;
        PImageRelease(screen);
        // The better of the two screenshots counts, so one taken before the window was drawn does
        // no harm.
        slate = std::max(slate, count);
    }
    // Two bursts of 240 columns, about 140 and 35 pixels high at scale 1.
    EXPECT_GT(slate, 240 * 140 / 4 / 2) << "scale " << GetParam();
    // The scale is part of the name, so the second run does not overwrite the first one's picture.
    if (const char* keep = std::getenv("SOUND_VIEW_SHOTS"))
        std::system(("cp " + shot + " " + keep + "/sound-view-" + std::to_string(GetParam()) + ".png").c_str());
}

INSTANTIATE_TEST_SUITE_P(Scales, SoundViewGuiTest, ::testing::Values(1, 2));

} // namespace
