// sound-convert reads a dictation by its extension: the WAV it writes holds
// the dictation's embedded channel; without a key an enciphered one is an
// error.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/tools/SoundConvertFixture.h"

namespace {

class SoundConvertDCT : public soundconverttest::SoundConvertFixture {
protected:
    SoundConvertDCT() : SoundConvertFixture("soundconvertdct") {}

    // A version-2 file with empty fields and notes and one channel; the
    // enciphered form only needs its check byte here, as nothing after the
    // fields is read without a key.
    static std::string Dictation(const std::string& wav, bool enciphered)
    {
        std::string b;
        auto u32 = [&b](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b += static_cast<char>(v >> (8 * i));
        };
        b += std::string("\2\0", 2);
        u32(0);
        u32(enciphered ? 2 : 0);
        u32(0);
        u32(0);
        if (enciphered)
            b += 'k';
        u32(0);
        b += std::string(11, '\0'); // eleven empty fields
        b += static_cast<char>(50);
        u32(0); // no notes
        b += '\1';
        u32(static_cast<uint32_t>(wav.size()));
        b += wav;
        const uint32_t length = static_cast<uint32_t>(b.size());
        for (int i = 0; i < 4; ++i)
            b[2 + i] = static_cast<char>(length >> (8 * i));
        return b;
    }
};

} // namespace

TEST_F(SoundConvertDCT, EmbeddedChannelIsConverted)
{
    const std::string wav = Path("in.wav"), in = Path("in.dct"), out = Path("out.wav");
    ASSERT_EQ(Run("sox -n -r 8000 -c 1 -b 16 " + wav + " synth 0.3 sine 440 gain -3"), 0);
    std::ofstream(in, std::ios::binary) << Dictation(Bytes(wav), false);
    const testsupport::ProgramRun run = testsupport::RunProgram({m_tool, in, out, "--rate", "8000", "--channels", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_LE(WorstStep(out, wav), 1);

    std::ofstream(Path("locked.dct"), std::ios::binary) << Dictation(Bytes(wav), true);
    const testsupport::ProgramRun locked =
        testsupport::RunProgram({m_tool, Path("locked.dct"), out, "--rate", "8000", "--channels", "1"});
    EXPECT_EQ(locked.status, 1);
    EXPECT_NE(locked.output.find("error 6"), std::string::npos) << locked.output;
}
