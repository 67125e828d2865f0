// sound-convert reads MOH files and audio-editor projects by their
// extension: hand-made inputs whose samples are known.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/SoundConvertFixture.h"

namespace {

// Input files are put together byte by byte, run through the built tool and compared sample for
// sample. LE32 writes a header number lowest byte first, zero bytes included. The fixture's
// Convert runs the tool into a mono WAV in the scratch folder and returns its samples, so each
// expected list is the whole output, length included.
std::string LE32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

class SoundConvertMohAup : public soundconverttest::SoundConvertFixture {
protected:
    SoundConvertMohAup() : SoundConvertFixture("soundconvertma") {}
    std::vector<int> Convert(const std::string& in, const char* rate)
    {
        const std::string out = Path("out.wav");
        const testsupport::ProgramRun run =
            testsupport::RunProgram({m_tool, in, out, "--rate", rate, "--channels", "1"});
        EXPECT_EQ(run.status, 0) << run.output;
        return soundconverttest::WavSamples(Bytes(out));
    }
};

} // namespace

TEST_F(SoundConvertMohAup, MohAndAupInputsGiveTheirSamples)
{
    // One 12-bit part: width 4, residuals 5, 3, -2, 0, 1, then its check byte.
    const std::string part = "HEAD" + LE32(uint32_t(-5)) + "PART" + std::string("\x4D\xB6\x89\x09", 4);
    std::ofstream(Path("in.MOH"), std::ios::binary) << "MOH!" + LE32(0) + std::string(14, 'h') + part;
    // A 12-bit value is multiplied by 16 to fill 16 bits: residual 5 gives 80, 3 gives 48, -2
    // gives -32.
    EXPECT_EQ(Convert(Path("in.MOH"), "11025"), (std::vector<int>{80, 48, -32, 12288, -8176}));

    const std::vector<float> samples = {1000 / 32767.0f, -2000 / 32767.0f, 3000 / 32767.0f};
    std::string floats(samples.size() * 4, '\0');
    std::memcpy(floats.data(), samples.data(), floats.size());
    ASSERT_EQ(std::system(("mkdir -p '" + Path("p_data/e00/d00") + "'").c_str()), 0);
    // The data offset 44 is six 4-byte header fields (24) plus 20 characters of text; encoding 6
    // means 32-bit floats.
    std::ofstream(Path("p_data/e00/d00/e0000001.au"), std::ios::binary)
        << "dns." + LE32(44) + LE32(uint32_t(floats.size())) + LE32(6) + LE32(44100) + LE32(1) +
               "AudacityBlockFile112" + floats;
    // The block starts at sample 2, so two zeros must come before its three samples.
    std::ofstream(Path("p.aup"), std::ios::binary)
        << "<project projname=\"p_data\"><wavetrack rate=\"44100\"><waveclip><sequence>"
           "<waveblock start=\"2\"><simpleblockfile filename=\"e0000001.au\"/></waveblock>"
           "</sequence></waveclip></wavetrack></project>";
    EXPECT_EQ(Convert(Path("p.aup"), "44100"), (std::vector<int>{0, 0, 1000, -2000, 3000}));
}
