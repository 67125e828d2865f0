// sound-convert: a WAV, FLAC or raw file through the copy job into a 16-bit WAV
// file, and with --play into ALSA's file PCM (no sound card needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/tools/SoundConvertFixture.h"

namespace {

// Each test makes its input with sox or an encoder, runs the built tool on it and checks the exit
// status before it looks at the output. Decoders are held against an outside program's decode of
// the same file, exactly for FLAC and within a few steps for the lossy formats. The remaining
// tests check playback, gain and the exit codes for failures. All files live in the fixture's
// scratch folder.
class SoundConvert : public soundconverttest::SoundConvertFixture {
protected:
    SoundConvert() : SoundConvertFixture("soundconvert") {}
};

} // namespace

TEST_F(SoundConvert, PlaysTheSinksFramesIntoTheFilePCM)
{
    const std::string in = Path("in.wav"), out = Path("out.wav"), played = Path("played.raw");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 " + in + " synth 1 sine 440 sine 660 gain -12").c_str()), 0);
    // One second goes from 44,100 Hz stereo to 48,000 Hz mono, so resampling and mixing down both
    // happen before the frames reach the WAV file and the PCM.
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {m_tool, in, out, "--rate", "48000", "--channels", "1", "--play", "file:FILE=" + played + ",FORMAT=raw"});
    ASSERT_EQ(run.status, 0) << run.output;
    // soxi -s prints the sample count per channel, here one second at the new rate.
    const testsupport::ProgramRun frames = testsupport::RunProgram({"soxi", "-s", out});
    EXPECT_EQ(frames.output, "48000\n");
    const std::string wav = Bytes(out);
    // The samples start at byte 46, so 48,000 mono frames of 2 bytes make 96,046 bytes.
    ASSERT_EQ(wav.size(), 46u + 2 * 48000);
    // The raw PCM file has no header, so it must equal the WAV file from byte 46 on: what is
    // played is what is written.
    EXPECT_EQ(Bytes(played), wav.substr(46));
}

TEST_F(SoundConvert, RawInputGainAndErrors)
{
    const std::string raw = Path("in.raw"), out = Path("out.wav"), loud = Path("loud.wav");
    ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -t raw -e signed-integer -b 16 -B " + raw +
                           " synth 0.5 sine 300 gain -6").c_str()),
              0);
    // Headerless input needs its format, rate and channel count spelled out. The two runs differ
    // only in --gain, so any difference between the outputs comes from it.
    testsupport::ProgramRun run = testsupport::RunProgram(
        {m_tool, raw, out, "--rate", "8000", "--channels", "2", "--raw", "s16be", "--in-rate", "8000",
         "--in-channels", "1", "--gain", "50"});
    ASSERT_EQ(run.status, 0) << run.output;
    run = testsupport::RunProgram({m_tool, raw, loud, "--rate", "8000", "--channels", "2", "--raw", "s16be",
                                   "--in-rate", "8000", "--in-channels", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string half = Bytes(out), full = Bytes(loud);
    // Half a second at 8,000 Hz is 4,000 frames, and a stereo frame takes 4 bytes: 16,046 bytes
    // with the header.
    ASSERT_EQ(half.size(), 46u + 4 * 4000);
    ASSERT_EQ(full.size(), half.size());
    // The index counts bytes: 400 to 440 past the header are frames 100 to 109, both channels. A
    // gain of 50 is a half, so doubling the quieter sample must give the louder one; doubling also
    // doubles its rounding error, hence the tolerance of 2.
    for (size_t i = 46 + 400; i < 46 + 440; i += 2) {
        const int a = int16_t(uint8_t(half[i]) | uint8_t(half[i + 1]) << 8);
        const int b = int16_t(uint8_t(full[i]) | uint8_t(full[i + 1]) << 8);
        EXPECT_NEAR(a * 2, b, 2) << i;
    }

    // Exit status 1 stands for an input or a device that cannot be opened, 2 for arguments the
    // tool rejects, such as a rate of 0 or an unknown raw format.
    run = testsupport::RunProgram({m_tool, Path("missing.wav"), out, "--rate", "8000", "--channels", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot read"), std::string::npos) << run.output;
    run = testsupport::RunProgram({m_tool, raw, out, "--rate", "0", "--channels", "1"});
    EXPECT_EQ(run.status, 2);
    run = testsupport::RunProgram({m_tool, raw, out, "--rate", "8000", "--channels", "1", "--raw", "s12"});
    EXPECT_EQ(run.status, 2);
    // The input is the WAV file written above, which is readable, so only the device name can make
    // this run fail.
    run = testsupport::RunProgram(
        {m_tool, loud, out, "--rate", "8000", "--channels", "1", "--play", "no-such-device-here"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot play"), std::string::npos) << run.output;
}

TEST_F(SoundConvert, IMAADPCMInputGivesSoxsDecode)
{
    const std::string in = Path("ima.wav"), out = Path("out.wav"), reference = Path("reference.wav");
    // -D keeps sox from adding dither, which is random noise and would blur the comparison; the
    // decode below needs it for the same reason.
    ASSERT_EQ(std::system(("sox -D -n -r 22050 -c 1 -e ima-adpcm " + in + " synth 0.8 sine 440 sine 2000 gain -2")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("sox -D " + in + " -e signed-integer -b 16 " + reference).c_str()), 0);
    const testsupport::ProgramRun run = testsupport::RunProgram({m_tool, in, out, "--rate", "22050", "--channels", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    // The 16-bit sink scales by 32,767: full-scale samples may land one step lower.
    EXPECT_LE(WorstStep(out, reference), 1);
}

TEST_F(SoundConvert, GSMInputGivesSoxsDecode)
{
    const std::string in = Path("in.wav");
    ASSERT_EQ(std::system(("sox -D -n -r 44100 -c 2 " + in + " synth 1.3 sine 300-3000 sine 700 gain -6").c_str()), 0);
    // ".gsm" is read by its extension, WAV-GSM (format tag 49) by the WAV reader.
    const std::string inputs[] = {Path("raw.gsm"), Path("gsm.wav")};
    // sox picks the headerless GSM format from the extension; the WAV variant needs its encoding
    // named. Both are made at 8,000 Hz mono, the rate the tool is asked for, so no resampling
    // enters the comparison.
    ASSERT_EQ(std::system(("sox -D " + in + " -r 8000 -c 1 " + inputs[0]).c_str()), 0);
    ASSERT_EQ(std::system(("sox -D " + in + " -r 8000 -c 1 -e gsm-full-rate " + inputs[1]).c_str()), 0);
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string out = input + ".out.wav", reference = input + ".sox.wav";
        ASSERT_EQ(std::system(("sox -D " + input + " -e signed-integer -b 16 " + reference).c_str()), 0);
        const testsupport::ProgramRun run =
            testsupport::RunProgram({m_tool, input, out, "--rate", "8000", "--channels", "1"});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<int> ours = soundconverttest::WavSamples(Bytes(out));
        const std::vector<int> theirs = soundconverttest::WavSamples(Bytes(reference));
        ASSERT_EQ(ours.size(), theirs.size());
        // sox ends in the standard's output stage (de-emphasis by 28180/32768,
        // 3 low bits dropped), ours de-emphasises by 880/1024 and keeps the
        // bits: at most 16 steps and 1/200 of the peak apart, one more for
        // the sink's scale of 32,767.
        int worst = 0, peak = 0;
        // The peak is taken from sox's decode, as the allowed difference grows with it: a peak of
        // 10,000 allows 17 + 50 = 67 steps.
        for (size_t i = 0; i < ours.size(); ++i) {
            worst = std::max(worst, std::abs(ours[i] - theirs[i]));
            peak = std::max(peak, std::abs(theirs[i]));
        }
        // Without a minimum peak, two silent decodes would agree and pass.
        EXPECT_GT(peak, 4000);
        EXPECT_LE(worst, 17 + peak / 200);
    }
}

TEST_F(SoundConvert, FLACInputGivesFlacsDecode)
{
    if (std::system("command -v flac >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "flac is not installed (tools/install-deps.sh test)";
    const std::string wav = Path("in.wav"), in = Path("in.FLAC"), out = Path("out.wav"), reference = Path("ref.wav");
    const std::string signal = " synth 1.5 pinknoise sine 440 gain -1";
    // -R gives the pink noise a fixed seed, so each run of the test encodes the same signal.
    ASSERT_EQ(std::system(("sox -R -D -n -r 44100 -c 2 -b 16 " + wav + signal).c_str()), 0);
    ASSERT_EQ(std::system(("flac -s -f -8 -o " + in + " " + wav).c_str()), 0);
    ASSERT_EQ(std::system(("flac -s -f -d -o " + reference + " " + in).c_str()), 0);
    const testsupport::ProgramRun run =
        testsupport::RunProgram({m_tool, in, out, "--rate", "44100", "--channels", "2"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string ours = Bytes(out), theirs = Bytes(reference);
    // The reference's header may have another length than the tool's 46 bytes, so its samples are
    // found by the chunk name, plus 8 for name and size.
    const size_t data = theirs.find("data") + 8;
    ASSERT_EQ(ours.size() - 46, theirs.size() - data);
    // FLAC is lossless, so no tolerance is given. The comparison yields just true or false, which
    // keeps about 260,000 bytes out of a failure message.
    EXPECT_TRUE(ours.compare(46, std::string::npos, theirs, data, std::string::npos) == 0);
}

TEST_F(SoundConvert, MP3InputGivesMpg123sDecode)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v mpg123 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg or mpg123 is not installed";
    const std::string wav = Path("in.wav"), in = Path("in.MP3"), out = Path("out.wav"), reference = Path("reference.wav");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 1.5 sine 300 sine 1200 gain -3").c_str()), 0);
    // An MP3 encoder pads the signal at both ends; the length check below fails if the tool leaves
    // that padding in. 1.5 s are 66,150 frames, or 132,300 samples in stereo.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + wav + " -c:a libmp3lame -b:a 160k " + in).c_str()), 0);
    ASSERT_EQ(std::system(("mpg123 -q -e s16 -w " + reference + " " + in).c_str()), 0);
    const testsupport::ProgramRun run = testsupport::RunProgram({m_tool, in, out, "--rate", "44100", "--channels", "2"});
    ASSERT_EQ(run.status, 0) << run.output;
    // Gapless: exactly the encoded input's 1.5 s.
    ASSERT_EQ(soundconverttest::WavSamples(Bytes(out)).size(), 2u * 66150);
    // Decoders round differently, and the 16-bit sink scales by 32,767.
    EXPECT_LE(WorstStep(out, reference), 2);
}
