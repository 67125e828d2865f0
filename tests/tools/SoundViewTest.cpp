// sound-view painting offscreen: the waveform, meter and time display of a
// sox-made file of tone bursts and silence against the reference images in
// tests/data/sound (looked at when made), and the waveform's column bytes
// against numpy's trunc(peak x 255) over the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/drawing/PImage.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ToolPath.h"

namespace {

// Joins four pieces, 0.3 s sine, 0.2 s silence, 0.3 s square and the same silence again, into one
// second of stereo, 44100 frames. The first sox command that fails ends the chain and gives an
// empty path, which the test asserts against.
std::string Bursts(const std::string& dir)
{
    const std::string a = dir + "/a.wav", s = dir + "/s.wav", b = dir + "/b.wav", out = dir + "/bursts.wav";
    const std::string sox = "sox -n -r 44100 -c 2 -b 16 ";
    if (std::system((sox + a + " synth 0.3 sine 440 gain -3").c_str()) != 0 ||
        std::system((sox + s + " trim 0 0.2").c_str()) != 0 ||
        std::system((sox + b + " synth 0.3 square 220 gain -12").c_str()) != 0 ||
        std::system(("sox " + a + " " + s + " " + b + " " + s + " " + out).c_str()) != 0)
        return "";
    return out;
}

// numpy's columns: frames [ceil(c f), ceil((c + 1) f)) of f = frames / W,
// the largest magnitude over both channels, times 255, truncated.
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

// Cuts two components off __FILE__, the file name and then "tools", so the path must hold both
// slashes: "tests/tools/SoundViewTest.cpp" gives "tests", and "meter" then gives
// "tests/data/sound/meter.png".
std::string ReferencePath(const char* name)
{
    std::string here(__FILE__);
    here = here.substr(0, here.rfind('/')); // tests/tools
    here = here.substr(0, here.rfind('/')); // tests
    return here + "/data/sound/" + name + ".png";
}

class SoundViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All skips come before m_dir is set, so a skipped test has no folder to remove.
        m_tool = testsupport::BuiltToolPath("DUVEZIZ_SOUND_VIEW", "sound-view");
        if (m_tool.empty())
            GTEST_SKIP() << "sound-view is not built";
        if (std::system("command -v sox >/dev/null 2>&1") != 0 ||
            std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0)
            GTEST_SKIP() << "sox or python3-numpy is not installed (tools/install-deps.sh test)";
        // A writable array, because mkdtemp puts the real name over the X's in place.
        char pattern[] = "/tmp/soundviewXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // Runs after a skipped SetUp as well; without the check for an empty m_dir the command
        // would have no operand.
        if (!m_dir.empty())
            std::system(("rm -rf " + m_dir).c_str());
    }
    std::string m_tool, m_dir;
};

TEST_F(SoundViewTest, OffscreenControlsMatchTheirReferencesAndTheColumnsNumpys)
{
    const std::string file = Bursts(m_dir);
    ASSERT_FALSE(file.empty());
    const testsupport::ProgramRun run =
        testsupport::RunProgram({m_tool, file, "--offscreen", m_dir, "--columns", m_dir + "/columns.bin"});
    ASSERT_EQ(run.status, 0) << run.output;

    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python reads it.
    std::ofstream(m_dir + "/columns.py") << kColumnsScript;
    // With 44100 frames in 800 columns f is 55.125, so column 0 takes frames 0 to 55 and column 1
    // frames 56 to 110.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + m_dir + "/columns.py " + file + " 800 > " + m_dir + "/numpy.bin")
                              .c_str()),
              0);
    std::ifstream ours(m_dir + "/columns.bin", std::ios::binary), theirs(m_dir + "/numpy.bin", std::ios::binary);
    const std::string a((std::istreambuf_iterator<char>(ours)), {}), b((std::istreambuf_iterator<char>(theirs)), {});
    // The size is checked first, so that two empty files can't pass as equal.
    ASSERT_EQ(a.size(), 800u);
    EXPECT_EQ(a, b);

    for (const char* name : {"waveform", "meter", "time"}) {
        const std::string reference = ReferencePath(name);
        PImage* expected = PImageCreateFromPNGFile(reference.c_str());
        PImage* got = PImageCreateFromPNGFile((m_dir + "/" + name + ".png").c_str());
        // Both images must have loaded and agree in size before their pixels are compared.
        ASSERT_NE(expected, nullptr) << reference;
        ASSERT_NE(got, nullptr) << name;
        ASSERT_EQ(PImageGetWidth(expected), PImageGetWidth(got)) << name;
        ASSERT_EQ(PImageGetHeight(expected), PImageGetHeight(got)) << name;
        // Small differences of rounding are allowed; a moved or missing
        // column, bar or digit is not.
        const testsupport::PixelDifference d = testsupport::ComparePixels(got, expected, 8);
        // At most one in a thousand may be off; d.worst is only reported to help judge a failure.
        EXPECT_LE(d.off, d.total / 1000) << name << ": worst channel difference " << d.worst;
        PImageRelease(expected);
        PImageRelease(got);
    }
}

} // namespace
