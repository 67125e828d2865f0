// sound-convert on headerless input: a VOX file made by sox (Dialogic
// ADPCM) against sox's own decode, and ".vox" and ".raw" read as the
// stored raw-audio settings say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "tests/tools/SoundConvertFixture.h"

namespace {

class SoundConvertVox : public soundconverttest::SoundConvertFixture {
protected:
    SoundConvertVox() : SoundConvertFixture("soundconvertvox") {}
    testsupport::ProgramRun Convert(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{m_tool};
        all.insert(all.end(), args.begin(), args.end());
        return testsupport::RunProgram(all);
    }
    static std::vector<int> Samples(const std::string& path) { return soundconverttest::WavSamples(ReadBytes(path)); }
};

} // namespace

// sox decodes the ADPCM with a plain integrator of 12-bit steps; the
// decoder here leaks 1/64 of its predictor per sample (a high-pass near
// 20 Hz at 8 kHz) and keeps the fractions of the steps. So sox's decode,
// put through the same leak, must give ours to within what the fractions
// add up to: 256 of 32,768 at most, 64 as RMS. Nibble order, tables or
// scale gone wrong differ by thousands.
TEST_F(SoundConvertVox, DecodesSoxsDialogicADPCMAsSoxDoes)
{
    const char* signals[] = {"synth 1 sine 440 sine 1000 remix - gain -12", "synth 2 sine 100-3500 gain -4",
                             "synth 1 pinknoise gain -10"};
    for (const char* signal : signals) {
        SCOPED_TRACE(signal);
        const std::string wav = Path("in.wav"), vox = Path("in.vox"), dec = Path("sox.wav"), out = Path("out.wav");
        ASSERT_EQ(Run("sox -R -n -r 8000 -c 1 -b 16 " + wav + " " + signal), 0);
        ASSERT_EQ(Run("sox " + wav + " -r 8000 -c 1 " + vox), 0);
        ASSERT_EQ(Run("sox -r 8000 -c 1 " + vox + " -b 16 -t wavpcm " + dec), 0);
        const testsupport::ProgramRun run = Convert({vox, out, "--rate", "8000", "--channels", "1"});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<int> ours = Samples(out), theirs = Samples(dec);
        ASSERT_EQ(ours.size(), 2 * ReadBytes(vox).size());
        ASSERT_EQ(ours.size(), theirs.size());
        double leaked = 0, squares = 0, worst = 0, peak = 0;
        int previous = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            leaked = leaked * 63.0 / 64.0 + (theirs[i] - previous);
            previous = theirs[i];
            const double error = std::fabs(leaked - ours[i]);
            worst = std::max(worst, error);
            squares += error * error;
            peak = std::max(peak, std::fabs(double(ours[i])));
        }
        EXPECT_LE(worst, 256.0);
        EXPECT_LE(std::sqrt(squares / ours.size()), 64.0);
        EXPECT_GT(peak, 4000.0) << "the signal is there";
    }
}

TEST_F(SoundConvertVox, HeaderlessInputFollowsTheStoredSettings)
{
    const std::string wav = Path("in.wav"), vox = Path("in.vox"), out = Path("out.wav");
    ASSERT_EQ(Run("sox -R -n -r 8000 -c 1 -b 16 " + wav + " synth 0.5 sine 300 gain -6"), 0);
    ASSERT_EQ(Run("sox " + wav + " -r 8000 -c 1 " + vox), 0);
    const size_t voxBytes = ReadBytes(vox).size();
    // Stored as 16 kHz, the VOX file plays in half the time.
    LSettingSetInt("VoxAudio", "SampleRate", 16000);
    testsupport::ProgramRun run = Convert({vox, out, "--rate", "8000", "--channels", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NEAR(double(Samples(out).size()), double(voxBytes), 2.0);

    // ".raw" and ".snd": 16-bit little-endian mono at 44,100 Hz when nothing
    // is stored, else as stored; the same bytes as --raw gives.
    const std::string raw = Path("in.raw"), snd = Path("in.snd"), byType = Path("type.wav");
    ASSERT_EQ(Run("sox -R -n -r 44100 -c 2 -t raw -e signed-integer -b 16 -B " + raw + " synth 0.2 sine 300 sine 500"),
              0);
    ASSERT_EQ(Run("cp " + raw + " " + snd), 0);
    run = Convert({raw, out, "--rate", "22050", "--channels", "2"});
    ASSERT_EQ(run.status, 0) << run.output;
    run = Convert({raw, byType, "--rate", "22050", "--channels", "2", "--raw", "s16le", "--in-rate", "44100",
                   "--in-channels", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadBytes(out), ReadBytes(byType));
    LSettingSetInt("RawAudio", "Codec", 6);
    LSettingSetInt("RawAudio", "Channels", 2);
    LSettingSetInt("RawAudio", "SampleRate", 44100);
    run = Convert({snd, out, "--rate", "22050", "--channels", "2"});
    ASSERT_EQ(run.status, 0) << run.output;
    run = Convert({raw, byType, "--rate", "22050", "--channels", "2", "--raw", "s16be", "--in-rate", "44100",
                   "--in-channels", "2"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadBytes(out), ReadBytes(byType));
    // A stored codec that does not exist is an error, not a guess.
    LSettingSetInt("RawAudio", "Codec", 12);
    run = Convert({raw, out, "--rate", "22050", "--channels", "2"});
    EXPECT_EQ(run.status, 1) << run.output;
}
