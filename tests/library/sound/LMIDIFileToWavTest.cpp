// MIDI files rendered to WAV: the length of the song, the private
// temporary file the render writes into, and what failures leave behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/LFile.h"
#include "library/sound/LMIDIFileToWav.h"
#include "library/sound/LSoundFilePCM.h"

namespace {

// The tests that render need a SoundFont installed at this path. They do not skip without it: as
// the "no SoundFont" case below shows, Process then returns LProcessResultFailed.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// MIDI chunk lengths are big-endian whatever the host's byte order. The casts keep the low byte of
// each shift, so the 11 bytes of the tempo track give 00 00 00 0B.
std::vector<uint8_t> Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// A format-1 file at 480 ticks a quarter and 120 a minute: a tempo track
// and one track of the given events (delta-timed, end of track included).
std::vector<uint8_t> MidiFile(const std::vector<uint8_t>& events)
{
    // The length 6 covers three 16-bit fields: format 1, 2 tracks and 0x01E0 = 480 ticks. The
    // track count is fixed here, so the loop below must write exactly two tracks.
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
    // 0x07A120 is 500,000 microseconds a quarter, hence 120 a minute. At 480 ticks a quarter, 960
    // ticks last one second.
    const std::vector<uint8_t> tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
    for (const std::vector<uint8_t>* track : {&tempo, &events}) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // The size counts the event bytes alone, without the eight bytes of the chunk's own id and
        // length.
        const std::vector<uint8_t> size = Be32(static_cast<uint32_t>(track->size()));
        out.insert(out.end(), size.begin(), size.end());
        out.insert(out.end(), track->begin(), track->end());
    }
    return out;
}

// Returns the path of the written file, or an empty string if there is no temporary folder. The
// file is the caller's to unlink.
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    char folder[260];
    if (!LFile::GetTempFolder(folder))
        return "";
    // Beside the temporary folder, not in it: the tests count its entries.
    const std::string path = std::string(folder) + "-" + name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete when its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

// Names come in readdir's order, unsorted, which is enough for callers that expect one entry or
// none. A folder that cannot be found or opened also gives an empty list.
std::vector<std::string> TempEntries()
{
    std::vector<std::string> names;
    char folder[260];
    if (!LFile::GetTempFolder(folder))
        return names;
    if (DIR* dir = opendir(folder)) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Asks for the stop at the first poll, so the "stopped" case does not depend on timing.
class StopAtOnce : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return true; }
};

} // namespace

// Two seconds of nothing but the end of the track.
TEST(LMIDIFileToWav, FileWithoutNotesRendersSilenceOfItsLength)
{
    // The delta 0x8F 0x00 is 15 * 128 + 0 = 1,920 ticks, four quarters or two seconds. The program
    // change C0 00 makes no sound; the end of the track follows at once.
    const std::string midi = WriteFile("empty.mid", MidiFile({0x8F, 0x00, 0xC0, 0x00, 0x00, 0xFF, 0x2F, 0x00}));
    char output[260] = {};
    LMIDIFileToWavData job;
    job.path = midi.c_str();
    job.output = output;
    job.soundFont = kSoundFont;
    LProcessInterfaceVoid process;
    ASSERT_EQ(Process(process, job), LProcessResultDone);
    LSoundSource wav = LWaveFile::OpenSource(output);
    ASSERT_TRUE(wav->IsOK());
    EXPECT_EQ(wav->GetSampleRate(), 44100);
    EXPECT_EQ(wav->GetChannels(), 2);
    const long long frames = wav->GetEndSample();
    EXPECT_EQ(frames, 2 * 44100);
    // Two floats a frame for stereo. The loop compares the whole block, also when fewer frames are
    // left than a block holds, so anything read past the end must be zero too.
    std::vector<float> block(2 * kLSoundBlockFrames);
    for (long long at = 0; at < frames; at += kLSoundBlockFrames) {
        wav->Read(block.data(), kLSoundBlockFrames);
        for (float v : block)
            ASSERT_EQ(v, 0.0f) << "near frame " << at;
    }
    wav.Close();
    unlink(output);
    unlink(midi.c_str());
}

// The render writes into the very name it reserved, private to the user,
// and nothing else stays in the temporary folder.
TEST(LMIDIFileToWav, WritesIntoItsReservedPrivateWavAndLeavesNothingElse)
{
    // One quarter of middle C.
    const std::string midi =
        WriteFile("note.mid", MidiFile({0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}));
    // With no umask a file created with wide permissions would show them, so the 0600 checked
    // below must come from the render itself. The old mask is restored before the first assertion,
    // which could leave the test early.
    const mode_t mask = umask(0);
    char output[260] = {};
    LMIDIFileToWavData job;
    job.path = midi.c_str();
    job.output = output;
    job.soundFont = kSoundFont;
    LProcessInterfaceVoid process;
    const LProcessResult result = Process(process, job);
    umask(mask);
    ASSERT_EQ(result, LProcessResultDone);
    char folder[260];
    ASSERT_TRUE(LFile::GetTempFolder(folder));
    const std::string path = output;
    // rfind from position 0 can only match at the very start, which makes this a prefix test: the
    // name in the folder begins with 0.
    ASSERT_EQ(path.rfind(std::string(folder) + "/0", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".wav");
    // A slash, seven characters of name and the four of ".wav".
    EXPECT_EQ(path.size(), std::strlen(folder) + 1 + 7 + 4) << path;
    struct stat st;
    ASSERT_EQ(stat(output, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The render's file must be the only entry, so the folder has to be empty when the test
    // starts. The MIDI file does not count, since WriteFile puts it beside the folder.
    EXPECT_EQ(TempEntries(), std::vector<std::string>{path.substr(std::strlen(folder) + 1)});
    LSoundSource wav = LWaveFile::OpenSource(output);
    ASSERT_TRUE(wav->IsOK());
    // The note and its release: longer than the song's half second.
    EXPECT_GT(wav->GetEndSample(), 22050 + kLSoundBlockFrames);
    std::vector<float> block(2 * kLSoundBlockFrames);
    float peak = 0;
    // The note starts at tick 0, so the first four blocks are enough to find sound in.
    for (int i = 0; i < 4; ++i) {
        wav->Read(block.data(), kLSoundBlockFrames);
        for (float v : block)
            peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.01f);
    wav.Close();
    unlink(output);
    unlink(midi.c_str());
}

TEST(LMIDIFileToWav, FailuresAndStopsLeaveNoFileBehind)
{
    // The delta 0x83 0x60 is 3 * 128 + 96 = 480 ticks, so the note is held for one quarter, half a
    // second.
    const std::string note =
        WriteFile("note2.mid", MidiFile({0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}));
    const std::string junk = WriteFile("junk.mid", {'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    struct Case {
        const char* what;
        std::string path;
        const char* soundFont;
        bool stop;
        LProcessResult result;
    } cases[] = {
        {"not a MIDI file", junk, kSoundFont, false, LProcessResultFailed},
        {"no such file", "/nonexistent/song.mid", kSoundFont, false, LProcessResultFailed},
        {"no SoundFont", note, "/nonexistent/font.sf2", false, LProcessResultFailed},
        {"stopped", note, kSoundFont, true, LProcessResultStopped},
    };
    for (const Case& c : cases) {
        // A preset text shows that Process itself empties the name when it fails or is stopped.
        char output[260] = "unchanged";
        LMIDIFileToWavData job;
        job.path = c.path.c_str();
        job.output = output;
        job.soundFont = c.soundFont;
        StopAtOnce stop;
        LProcessInterfaceVoid run;
        // Both arms of the conditional need one type. The cast to the base reference gives it
        // without a copy, so the overridden IsToStop is still the one called.
        EXPECT_EQ(Process(c.stop ? static_cast<LProcessInterface&>(stop) : run, job), c.result) << c.what;
        EXPECT_STREQ(output, "") << c.what;
        EXPECT_TRUE(TempEntries().empty()) << c.what;
    }
    unlink(note.c_str());
    unlink(junk.c_str());
}
