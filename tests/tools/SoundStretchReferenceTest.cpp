// sound-convert's time transforms and click track against outside programs:
// rubberband, soundstretch and sox stretch the same files, numpy measures
// pitch, length and onsets, mido writes tempo maps and times their beats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/library/sound/SoundTestSupport.h"
#include "tests/support/ToolPath.h"

namespace {

using soundtest::Output;

// Test signals go through the built tool and through outside programs, and a Python script
// measures the results. Shell commands are run by Run, which gives only the exit status, while
// Measure returns the script's printed text for Dominant, Audible and the tests to parse. SetUp
// skips the test when a program or Python module is missing, so the tests can count on all of
// them. The files of a test share one temporary folder, where later runs overwrite names such as
// ours.wav.
class SoundStretchReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"sox", "rubberband", "soundstretch"})
            if (!soundtest::HasProgram(program))
                GTEST_SKIP() << program << " is not installed (tools/install-deps.sh test)";
        if (std::system((soundtest::Python() + " -c 'import numpy, mido' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "numpy or mido is missing (tools/install-deps.sh test)";
        m_tool = testsupport::BuiltToolPath("DUVEZIZ_SOUND_CONVERT", "sound-convert");
        ASSERT_FALSE(m_tool.empty());
        ASSERT_FALSE(m_dir.Path().empty());
    }

    std::string Path(const std::string& name) const { return m_dir / name; }
    static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
    // The script's error output is merged into the result, so a crash shows up as text that fails
    // the caller's comparison instead of going unseen.
    std::string Measure(const std::string& what, const std::string& args) const
    {
        return Output(soundtest::Python() + " " + DUVEZIZ_SOURCE_DIR "/tests/tools/sound_reference.py " + what + " " +
                      args + " 2>&1");
    }
    // std::stod throws when the script printed no number, which fails the test.
    double Dominant(const std::string& file) const { return std::stod(Measure("dominant", file)); }
    // (audible frames, all frames)
    std::pair<long long, long long> Audible(const std::string& file) const
    {
        std::istringstream in(Measure("audible", file));
        // If the script prints no numbers, frames keeps its -1, which no expected length equals.
        long long audible = -1, frames = -1;
        in >> audible >> frames;
        return {audible, frames};
    }
    // Rate and channel count are fixed to those of the mono test files, so length changes come
    // from the options alone. The options are pasted into a shell command as they are.
    int Convert(const std::string& in, const std::string& out, const std::string& options) const
    {
        return Run(m_tool + " " + in + " " + out + " --rate 44100 --channels 1 " + options);
    }

    std::string m_tool;
    soundtest::TempDir m_dir;
};

// 17 significant digits carry a double through text unchanged. The ratio 1/9 would otherwise be
// cut to 0.111111 and the programs would stretch by slightly different factors.
std::string Text(double x)
{
    std::ostringstream out;
    out.precision(17);
    out << x;
    return out.str();
}

TEST_F(SoundStretchReference, StretchesLikeTheOutsidePrograms)
{
    const long long inputFrames = 3 * 44100;
    ASSERT_EQ(Run("sox -n -r 44100 -c 1 -b 16 " + Path("sine.wav") + " synth 3 sine 440 vol 0.5"), 0);
    // remix folds the two tones into one channel with 440 Hz twice as loud as 660 Hz, so the
    // dominant pitch is well defined.
    ASSERT_EQ(Run("sox -n -r 44100 -b 16 " + Path("chord.wav") + " synth 3 sine 440 sine 660 remix 1v0.5,2v0.25"), 0);
    const struct {
        const char* option;
        double factor;
    } cases[] = {{"--speed", 0.5}, {"--speed", 1}, {"--speed", 2}, {"--grains", 0.5}, {"--grains", 2}, {"--grains", 9}};
    for (const char* input : {"sine", "chord"}) {
        const std::string in = Path(std::string(input) + ".wav");
        // The pitch is measured on the input, not assumed, so any bias of the measurement is the
        // same on both sides.
        const double pitch = Dominant(in);
        for (const auto& c : cases) {
            const std::string label = std::string(input) + " " + c.option + " " + Text(c.factor);
            const std::string ours = Path("ours.wav");
            ASSERT_EQ(Convert(in, ours, std::string(c.option) + " " + Text(c.factor)), 0) << label;
            const auto [audible, frames] = Audible(ours);
            // 132,300 input frames must become 264,600 at factor 0.5, 66,150 at 2 and 14,700 at 9.
            EXPECT_EQ(frames, static_cast<long long>(inputFrames / c.factor)) << label;
            EXPECT_NEAR(Dominant(ours), pitch, 1.0) << label;

            // Each program states the same change in its own way: for factor 2, rubberband gets
            // the time ratio 0.5, soundstretch a tempo change of +100 percent and sox the factor
            // itself.
            const std::string references[3] = {
                "rubberband -t " + Text(1.0 / c.factor) + " " + in + " " + Path("rb.wav"),
                "soundstretch " + in + " " + Path("ss.wav") + " -tempo=" + Text((c.factor - 1) * 100),
                "sox " + in + " " + Path("sx.wav") + " tempo " + Text(c.factor)};
            const char* outputs[3] = {"rb.wav", "ss.wav", "sx.wav"};
            for (int r = 0; r < 3; ++r) {
                ASSERT_EQ(Run(references[r]), 0) << references[r];
                // Audible frames are compared, not file lengths, so silence at the ends of a
                // program's output does not count. For about 264,600 frames the 1 % rule allows
                // 2,646; for 66,150 it would allow 661, so 1,024 applies.
                const long long theirs = Audible(Path(outputs[r])).first;
                const long long difference = std::llabs(audible - theirs);
                // Half an FFT frame, or 1 % where that is more (sox's own
                // tempo loses about 1,000 frames at 0.5).
                EXPECT_LE(difference, std::max(1024LL, theirs / 100)) << label << " against " << outputs[r];
            }
        }
    }
}

TEST_F(SoundStretchReference, SilenceReverseAndFallback)
{
    // -D matters here: dither would put noise into the file and the exact zero below could not
    // hold.
    ASSERT_EQ(Run("sox -n -r 44100 -c 2 -b 16 -D " + Path("silence.wav") + " trim 0 2"), 0);
    for (const char* option : {"--speed 0.7", "--speed 1.6", "--grains 0.7", "--grains 3"}) {
        // The tool is called directly because Convert always asks for one channel.
        ASSERT_EQ(Run(m_tool + " " + Path("silence.wav") + " " + Path("out.wav") + " --rate 44100 --channels 2 " +
                      option),
                  0);
        EXPECT_EQ(Measure("silent", Path("out.wav")), "0.000000000\n") << option;
    }

    // A tone fading out, played backwards at speed 1, fades in.
    ASSERT_EQ(Run("sox -n -r 44100 -c 1 -b 16 " + Path("fade.wav") + " synth 2 sine 440 fade t 0 2 2"), 0);
    ASSERT_EQ(Convert(Path("fade.wav"), Path("back.wav"), "--speed -1"), 0);
    std::istringstream halves(Measure("halves", Path("back.wav")));
    double first = 0, second = 0;
    halves >> first >> second;
    // A straight fade has a mean level of 1/4 in one half and 3/4 in the other, so a factor of 2
    // leaves room and still fails if the tone was not reversed.
    EXPECT_LT(first * 2, second);
    EXPECT_NEAR(Dominant(Path("back.wav")), 440.0, 1.0);
    EXPECT_EQ(Audible(Path("back.wav")).second, 88200);

    // Above 8 the grains take over: length and pitch as for --grains 9.
    ASSERT_EQ(Run("sox -n -r 44100 -c 1 -b 16 " + Path("sine.wav") + " synth 3 sine 440 vol 0.5"), 0);
    ASSERT_EQ(Convert(Path("sine.wav"), Path("nine.wav"), "--speed 9"), 0);
    EXPECT_EQ(Audible(Path("nine.wav")).second, 14700);
    EXPECT_NEAR(Dominant(Path("nine.wav")), 440.0, 1.0);

    // Loops and bad ranges.
    ASSERT_EQ(Convert(Path("sine.wav"), Path("loop.wav"), "--loop 1000 2000"), 0);
    // The loop's output is finite: 9,192 frames, far fewer than the input's 132,300.
    EXPECT_EQ(Audible(Path("loop.wav")).second, 1000 + 8192);
    // Refused in turn: an empty loop, a loop past the last frame (132,300), a speed of zero, and
    // speed and grains together.
    EXPECT_NE(Convert(Path("sine.wav"), Path("bad.wav"), "--loop 500 500"), 0);
    EXPECT_NE(Convert(Path("sine.wav"), Path("bad.wav"), "--loop 900000 900100"), 0);
    EXPECT_NE(Convert(Path("sine.wav"), Path("bad.wav"), "--speed 0"), 0);
    EXPECT_NE(Convert(Path("sine.wav"), Path("bad.wav"), "--speed 2 --grains 2"), 0);
}

TEST_F(SoundStretchReference, ClickTrackFollowsMidoTempoMap)
{
    const std::string spec = "0:120,8:97,16:133,24:71.5,30:280";
    const std::string mid = Path("tempo.mid");
    // An empty result means that the script wrote the file without an error message.
    ASSERT_EQ(Measure("tempo-midi", mid + " " + spec), "");
    const std::string wav = Path("clicks.wav");
    ASSERT_EQ(Run(m_tool + " metronome " + mid + " " + wav + " --length 30"), 0);
    // The list also reads as text (the MIDI file's tempos are whole
    // microseconds, so the two renderings differ by rounding).
    ASSERT_EQ(Run(m_tool + " metronome " + spec + " " + Path("text.wav") + " --length 30"), 0);
    EXPECT_EQ(Audible(Path("text.wav")).second, 30 * 44100);

    std::istringstream lines(Measure("beats", mid + " " + wav));
    // These are the beats at which spec changes the tempo; the two lists must be kept in step.
    const int changes[] = {0, 8, 16, 24, 30};
    int beat = -1, checked = 0;
    double expected = 0;
    long long onset = 0, changeOnset = 0;
    double changeExpected = 0;
    while (lines >> beat >> expected >> onset) {
        // The list is ascending, so the last match is the change in force: beat 10 gives 8.
        int last = 0;
        for (int c : changes)
            if (c <= beat)
                last = c;
        // A change's own beat sets the new reference point before the check below uses it, so its
        // difference is zero.
        if (beat == last) {
            changeOnset = onset;
            changeExpected = expected;
        }
        // Frames per beat are truncated: at most one frame lost per beat
        // since the change, measured from where the change's click fell...
        const double sinceChange = beat - last;
        // At 97 beats per minute a beat lasts about 27,278.35 frames and is cut to 27,278, so 8
        // beats lose about 2.8 frames, within the 8 allowed.
        EXPECT_LE(std::fabs(static_cast<double>(onset - changeOnset) - (expected - changeExpected)), sinceChange + 1e-6)
            << "beat " << beat;
        // ...and since the start, against mido's own clock.
        EXPECT_LE(std::fabs(static_cast<double>(onset) - expected), beat + 1.0) << "beat " << beat;
        // Cutting can only make clicks early, so a late one gets a single frame of room however
        // far into the track it is.
        EXPECT_LE(static_cast<double>(onset), expected + 1.0) << "beat " << beat;
        ++checked;
    }
    // Unreadable script output would end the loop at once with nothing checked. More than 40 beats
    // also reach past the last change at beat 30.
    EXPECT_GT(checked, 40);
}

} // namespace
