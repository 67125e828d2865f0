// The instrument source: a MIDI file from memory through the synthesizer,
// checked against the synthesizer's own command line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/midi/LMidiFile.h"
#include "library/sound/LAudioUnitPlugin.h"
#include "library/sound/LAudioUnitSources.h"

namespace {

// Engraves two short scores to MIDI with lilypond, renders one of them with the fluidsynth
// program, and holds the instrument source's samples against that render. The suite's set-up does
// this once and leaves the folder in s_dir and the reference samples in s_cli, which the tests
// only read. Each test loads a MIDI file, builds sources from it and pulls stereo samples through
// Render; Onset then finds note starts where samples cannot be compared one by one.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Runs a program found on PATH in the given folder and waits for it. No shell is involved, so
// arguments need no quoting. The result is the exit code, 126 if the folder cannot be entered, 127
// if the program cannot be started, and -1 if a signal ended it.
int RunProgram(const std::vector<std::string>& args, const char* folder)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder) != 0)
            _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit, unlike exit, keeps the child from running the
        // test process's exit handlers and flushing its copied stdio buffers.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Instrument : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp writes the folder's name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char path[] = "/tmp/auinstrXXXXXX";
        s_dir = mkdtemp(path);
        // The temporary stream is destroyed at the end of the statement, which closes the file
        // before lilypond reads it.
        std::ofstream(s_dir + "/song.ly")
            << "\\version \"2.24.0\"\n"
               "\\score { \\new Staff { \\tempo 4 = 100 \\set Staff.midiInstrument = \"acoustic grand\"\n"
               "  c'4 e' g' c'' <c' e' g'>2 r4 a'8 b' c''1 } \\midi { } }\n";
        std::ofstream(s_dir + "/duet.ly")
            << "\\version \"2.24.0\"\n"
               "\\score { << \\new Staff { \\tempo 4 = 100 \\set Staff.midiInstrument = \"acoustic grand\"\n"
               "  c'4 e' g' c'' <c' e' g'>2 r4 a'8 b' c''1 }\n"
               "  \\new Staff { \\set Staff.midiInstrument = \"cello\" \\clef bass c2 g, f1 c1 } >> \\midi { } }\n";
        ASSERT_EQ(RunProgram({"lilypond", "-s", "-o", "duet", "duet.ly"}, s_dir.c_str()), 0);
        ASSERT_EQ(RunProgram({"lilypond", "-s", "-o", "song", "song.ly"}, s_dir.c_str()), 0);
        // Gain 0.5, no reverb, no chorus, 44100 Hz and the same sound font: the test for exact
        // equality holds only while the source renders with these same settings.
        ASSERT_EQ(RunProgram({"fluidsynth", "-ni", "-g", "0.5", "-R", "0", "-C", "0", "-r", "44100", "-O", "float",
                              "-T", "raw", "-F", "cli.f32", kSoundFont, "song.midi"},
                             s_dir.c_str()),
                  0);
        std::ifstream in(s_dir + "/cli.f32", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        s_cli.resize(bytes.size() / 4);
        std::memcpy(s_cli.data(), bytes.data(), s_cli.size() * 4);
    }
    // Runs from "/" because the folder being removed should not be the child's working directory.
    static void TearDownTestSuite() { RunProgram({"rm", "-rf", s_dir}, "/"); }

    // Asks for at most kLSoundBlockFrames frames per Read. The buffer has room for two channels,
    // so the source must be mono or stereo.
    static std::vector<float> Render(LSoundSource& source, long long frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        for (long long at = 0; at < frames; at += kLSoundBlockFrames)
            source->Read(out.data() + at * 2, std::min(kLSoundBlockFrames, frames - at));
        return out;
    }

    // The first frame at or after from whose 64-frame block carries four
    // times the energy of the block before.
    static long long Onset(const std::vector<float>& stereo, long long from)
    {
        double before = 1e-12;
        // A block is 64 frames, or 128 interleaved floats. The block holding from only sets the
        // first level and is never returned: from 52408 gives block 818, so the earliest answer is
        // 819 * 64 = 52416.
        for (long long block = from / 64; (block + 1) * 128 <= static_cast<long long>(stereo.size()); ++block) {
            double energy = 1e-12;
            for (long long i = block * 128; i < (block + 1) * 128; ++i)
                energy += stereo[i] * stereo[i];
            // The 1e-4 floor keeps a tiny rise out of near silence from counting as a note.
            if (block > from / 64 && energy > 4 * before && energy > 1e-4)
                return block * 64;
            before = energy;
        }
        return -1;
    }

    static std::string s_dir;
    static std::vector<float> s_cli;
};
std::string Instrument::s_dir;
std::vector<float> Instrument::s_cli;

} // namespace

TEST_F(Instrument, EqualsTheCommandLineRender)
{
    LMidiFile file;
    ASSERT_TRUE(file.Load((s_dir + "/song.midi").c_str()));
    LSoundSource source(new LSRCAudioUnitPluginInstrument(file, 0, nullptr, 44100, 2, true, false, false, kSoundFont));
    ASSERT_TRUE(source->IsOK());
    const long long end = source->GetEndSample();
    ASSERT_GT(end, 44100 * 5);
    // The loop below indexes s_cli up to end * 2 with no check of its own.
    ASSERT_GE(static_cast<long long>(s_cli.size()), end * 2);
    const std::vector<float> ours = Render(source, end);
    double worst = 0, peak = 0;
    for (long long i = 0; i < end * 2; ++i) {
        worst = std::max(worst, std::fabs(static_cast<double>(ours[i]) - s_cli[i]));
        peak = std::max(peak, std::fabs(static_cast<double>(ours[i])));
    }
    // Without this, two silent renders would pass as equal.
    EXPECT_GT(peak, 0.01);
    EXPECT_EQ(worst, 0.0);

    // After a seek to 1 s, the later notes start where the command line has them.
    source->Seek(44100);
    EXPECT_EQ(source->GetPositionSample(), 44100);
    const std::vector<float> after = Render(source, end - 44100);
    // The third note (1.2 s at 100 beats a minute) starts where the
    // command line's render has it.
    std::vector<float> placed(44100 * 2, 0.0f); // the blocks of both on the same frames
    placed.insert(placed.end(), after.begin(), after.end());
    // Two beats of 0.6 s put the note at 1.2 * 44100 = 52920. The search begins 512 frames early
    // so that the quiet before the attack sets the level to compare with.
    const long long mine = Onset(placed, 52920 - 512);
    const long long theirs = Onset(s_cli, 52920 - 512);
    ASSERT_GT(mine, 0);
    ASSERT_GT(theirs, 0);
    // Onsets are multiples of 64, so this allows a difference of one block.
    EXPECT_NEAR(static_cast<double>(mine), static_cast<double>(theirs), 64.0);
}

TEST_F(Instrument, FailuresCarryAnErrorCode)
{
    LMidiFile file;
    ASSERT_TRUE(file.Load((s_dir + "/song.midi").c_str()));
    LSRCAudioUnitPluginInstrument noFont(file, 0, nullptr, 44100, 2, true, false, false, "/nonexistent.sf2");
    EXPECT_EQ(noFont.GetError(), kLSoundErrorCannotOpen);
    EXPECT_GT(noFont.GetEndSample(), 0) << "the length is still known";
    // The first sample starts at 1, so a Read that leaves the buffer untouched is noticed. 32
    // stereo frames fill the 64 floats.
    float block[64] = {1};
    noFont.Read(block, 32);
    EXPECT_EQ(block[0], 0.0f);
    LSRCAudioUnitPluginInstrument mono(file, 0, nullptr, 22050, 1, true, true, false, kSoundFont);
    EXPECT_TRUE(mono.IsOK());
    EXPECT_EQ(mono.GetChannels(), 1);
}

TEST_F(Instrument, OneTrackAlone)
{
    LMidiFile file;
    ASSERT_TRUE(file.Load((s_dir + "/duet.midi").c_str()));
    const int tracks = static_cast<int>(file.GetNumTracks());
    ASSERT_GE(tracks, 2);
    const long long frames = 44100 * 3;
    // The true after the channel count is all that sets this apart from the render of track 0
    // alone below, which must differ from it.
    LSoundSource all(new LSRCAudioUnitPluginInstrument(file, 0, nullptr, 44100, 2, true, false, false, kSoundFont));
    const std::vector<float> full = Render(all, frames);
    // A track beyond the song's plays every track.
    LSoundSource beyond(new LSRCAudioUnitPluginInstrument(file, tracks, nullptr, 44100, 2, false, false, false, kSoundFont));
    EXPECT_EQ(Render(beyond, frames), full);
    // The voices add up: the tracks alone sum to the whole.
    std::vector<double> sum(full.size(), 0.0);
    int sounding = 0;
    for (int t = 0; t < tracks; ++t) {
        LSoundSource one(new LSRCAudioUnitPluginInstrument(file, t, nullptr, 44100, 2, false, false, false, kSoundFont));
        const std::vector<float> alone = Render(one, frames);
        double peak = 0;
        for (size_t i = 0; i < alone.size(); ++i) {
            sum[i] += alone[i];
            peak = std::max(peak, std::fabs(static_cast<double>(alone[i])));
        }
        // The comparison adds 1 for a track that can be heard. The score has two staves, so two
        // tracks must sound however many the file holds.
        sounding += peak > 0.01;
        EXPECT_NE(alone, full) << "track " << t;
    }
    EXPECT_EQ(sounding, 2);
    double worst = 0;
    for (size_t i = 0; i < full.size(); ++i)
        worst = std::max(worst, std::fabs(sum[i] - full[i]));
    // The tracks are summed in double here but mixed in float by the synthesizer, so rounding
    // leaves small differences.
    EXPECT_LE(worst, 1e-5);
}
