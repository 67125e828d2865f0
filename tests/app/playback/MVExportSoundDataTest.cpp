// The audio export job: the target's extension picks the format, the song
// is made once and kept, the MIDI file lands on the target, WAV and MP3 go
// through the renderers given and fail with a message without them, and no
// temporary file stays behind on any path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/playback/MVExportSoundData.h"
#include "library/core/LFile.h"
#include "library/midi/LMidiFile.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/ScratchHome.h"

namespace {

// Stands in for the progress window: it keeps the last error and every progress value, in order,
// so that tests can check the steps as well as the final state.
struct ErrorRecorder : LProcessInterfaceVoid {
    std::string error;
    // Below any real fraction, so a job that never reports progress cannot pass for one at 0.
    double progress = -1;
    void SetError(const char* text) override { error = text ? text : ""; }
    void SetProgress(double fraction) override
    {
        progress = fraction;
        steps.push_back(fraction);
    }
    std::vector<double> steps;
};

// Two half notes, C4 and E4, fill one 4/4 bar. With one division per quarter note, a half lasts 2.
std::unique_ptr<MVScore> TwoNotes(const char* velocityWords = "")
{
    std::string measure =
        "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<clef><sign>G</sign><line>2</line></clef></attributes>" +
        mvtest::MusicXMLNote("C", 4, "half", 2, velocityWords) + mvtest::MusicXMLNote("E", 4, "half", 2);
    mvtest::MusicXMLImport imported =
        mvtest::ImportMusicXMLText(mvtest::MusicXMLDocument(mvtest::MusicXMLPart({measure})));
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    // The move is needed: a member of a local object is not moved implicitly on return, and a
    // unique_ptr cannot be copied.
    return std::move(imported.score);
}

// Counts entries whose name begins with 0. Others may already be there, so a test compares the
// count before and after a job and does not expect zero.
size_t TempFiles()
{
    char folder[260];
    if (!LFile::GetTempFolder(folder))
        return 0;
    size_t n = 0;
    // With an error code the iterator does not throw when the folder cannot be opened; the loop is
    // then empty and the count 0.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        n += entry.path().filename().string().rfind('0', 0) == 0;
    return n;
}

// The permission bits of a file, and those a newly made file gets.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    // A missing file gives 0, which no readable file has, so a mode check also fails when the
    // target was not written.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

mode_t NewFileMode()
{
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int gRenders = 0;

LProcessResult FakeRender(LProcessInterface&, const char* midiPath, char* wavPath)
{
    ++gRenders;
    // Loading the file proves the job had finished writing a valid MIDI file before it called the
    // renderer.
    LMidiFile check;
    if (!check.Load(midiPath))
        return LProcessResultFailed;
    // The renderer chooses the path and returns it through the caller's buffer, taken to hold 260
    // characters.
    std::snprintf(wavPath, 260, "%s.wav", midiPath);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // mode is changed.
    std::ofstream(wavPath) << "RIFF";
    // As the synthesizer's own temporary file: for our eyes only.
    chmod(wavPath, 0600);
    return LProcessResultDone;
}

LProcessResult FailingRender(LProcessInterface&, const char* midiPath, char* wavPath)
{
    // Leaves a half-made file, which the job deletes.
    std::snprintf(wavPath, 260, "%s.wav", midiPath);
    std::ofstream(wavPath) << "RI";
    return LProcessResultFailed;
}

LProcessResult FakeEncode(LProcessInterface&, const char* wavPath, const char* target)
{
    // The output is built from the WAV file's content, so "ID3RIFF" in the target shows that
    // rendering ran first and its file was still there for the encoder.
    std::ifstream in(wavPath);
    std::string data;
    in >> data;
    std::ofstream(target) << "ID3" << data;
    return LProcessResultDone;
}

// One export: the functions handed to the job, where null means not available, and what must come
// out of it.
struct ExportCase {
    const char* name;
    const char* file;
    MVExportRenderWavFunction render;
    MVExportEncodeMp3Function encode;
    LProcessResult result;
    const char* error;
    const char* written;  // what the target holds afterwards, null: nothing
};

TEST(MVExportSoundData, TheTargetsExtensionPicksTheFormat)
{
    // song.WAV and song.Mp3 show that the case of the extension does not matter. A missing encoder
    // has its own message, while a missing renderer and a failing one share theirs.
    const std::vector<ExportCase> cases = {
        {"unknown extension", "song.ogg", nullptr, nullptr, LProcessResultFailed,
         "The format (.ogg) has not been supported.", nullptr},
        {"no extension", "song", nullptr, nullptr, LProcessResultFailed, "The format () has not been supported.", nullptr},
        {"wav without a renderer", "song.wav", nullptr, nullptr, LProcessResultFailed, "Failed to convert/save audio file.",
         nullptr},
        {"wav that fails to render", "song.WAV", FailingRender, nullptr, LProcessResultFailed,
         "Failed to convert/save audio file.", nullptr},
        {"wav", "song.wav", FakeRender, nullptr, LProcessResultDone, "", "RIFF"},
        {"mp3 without an encoder", "song.mp3", FakeRender, nullptr, LProcessResultFailed,
         "Failed to download/install MP3 encoding component", nullptr},
        {"mp3", "song.Mp3", FakeRender, FakeEncode, LProcessResultDone, "", "ID3RIFF"},
    };
    std::unique_ptr<MVScore> score = TwoNotes();
    const size_t before = TempFiles();
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a target left by one cannot satisfy the next.
        testsupport::ScratchFolder folder("export-sound-");
        const std::string target = folder / c.file;
        MVExportSoundData job(target.c_str(), score.get());
        job.renderWav = c.render;
        job.encodeMp3 = c.encode;
        ErrorRecorder process;
        EXPECT_EQ(Process(process, job), c.result);
        EXPECT_EQ(process.error, c.error);
        if (c.written) {
            std::ifstream in(target);
            std::string data;
            in >> data;
            // The fake renderer made its file with mode 0600, so the mode check below fails if the
            // job passes those permissions on to the target.
            EXPECT_EQ(data, c.written);
            EXPECT_DOUBLE_EQ(process.progress, 1.0);
            // The user's file, readable as any file the user makes.
            EXPECT_EQ(ModeOf(target), NewFileMode());
        } else {
            EXPECT_FALSE(std::filesystem::exists(target));
        }
        // Checked on success and failure alike: the folder holds the target or nothing, and the
        // temporary count is back where it began.
        EXPECT_EQ(folder.Entries().size(), c.written ? 1u : 0u);
        EXPECT_EQ(TempFiles(), before);
    }
}

TEST(MVExportSoundData, AMidiExportWritesTheSongOnceMadeAndReusesIt)
{
    std::unique_ptr<MVScore> score = TwoNotes();
    testsupport::ScratchFolder folder("export-sound-");
    const std::string target = folder / "song.mid";
    MVExportSoundData job(target.c_str(), score.get());
    ErrorRecorder process;
    ASSERT_EQ(Process(process, job), LProcessResultDone) << process.error;
    LMidiFile written;
    ASSERT_TRUE(written.Load(target.c_str()));
    EXPECT_EQ(written.GetTimeDivision(), 2048u);
    // Note-ons are summed over all tracks, since the test does not depend on which track holds the
    // notes.
    int notes = 0;
    for (uint64_t t = 0; t < written.GetNumTracks(); ++t)
        for (uint64_t i = 0; i < written.GetTrack(static_cast<int>(t))->GetCount(); ++i)
            notes += written.GetTrack(static_cast<int>(t))->events[i].IsNoteOn();
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(ModeOf(target), NewFileMode());

    // A second run (after the disk-space question) takes the song it has:
    // the score is not read again.
    const uint64_t tracks = job.GetNumTracks();
    // Without a score the second run can succeed only by using the song kept from the first.
    job.score = nullptr;
    const std::string again = folder / "again.mid";
    job.target = again.c_str();
    ASSERT_EQ(Process(process, job), LProcessResultDone);
    EXPECT_EQ(job.GetNumTracks(), tracks);
    EXPECT_TRUE(std::filesystem::exists(again));
}

TEST(MVExportSoundData, AnMp3PassesTheEncoderTheSongAndThreeEqualShares)
{
    std::unique_ptr<MVScore> score = TwoNotes();
    testsupport::ScratchFolder folder("export-sound-");
    const std::string target = folder / "song.mp3";
    MVExportSoundData job(target.c_str(), score.get());
    job.renderWav = FakeRender;
    job.encodeMp3 = FakeEncode;
    ErrorRecorder process;
    ASSERT_EQ(Process(process, job), LProcessResultDone) << process.error;
    // The sub-steps report inside their shares; the job's own marks are
    // these, in this order.
    const double share = 0.4 / 3;
    std::vector<double> marks;
    for (double at : {0.1, 0.6, 0.6 + share, 0.6 + 2 * share, 1.0}) {
        // Compared with a small tolerance, because sums of such fractions are not exact in
        // floating point.
        const auto found = std::find_if(process.steps.begin(), process.steps.end(),
                                        [at](double p) { return std::abs(p - at) < 1e-9; });
        EXPECT_NE(found, process.steps.end()) << at;
    }
    // Equal neighbours are allowed, but the progress must never go back, even where a sub-step
    // reports inside its share.
    EXPECT_TRUE(std::is_sorted(process.steps.begin(), process.steps.end()));
}

TEST(MVExportSoundData, AScoreWithoutAudibleNotesSaysSo)
{
    std::unique_ptr<MVScore> score = TwoNotes();
    // Muting the only stave leaves a valid score with nothing to play, so the job fails while
    // making the song, before it writes the target.
    score->GetStave(0)->bPlayback = false;
    testsupport::ScratchFolder folder("export-sound-");
    const std::string target = folder / "song.mid";
    MVExportSoundData job(target.c_str(), score.get());
    ErrorRecorder process;
    EXPECT_EQ(Process(process, job), LProcessResultFailed);
    EXPECT_EQ(process.error, "Failed to create MIDI song from the score possibly because there are no audible notes");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(MVExportSoundData, TheDiskNeedIsASecondOfCDAudioASecondPlusTheHeader)
{
    EXPECT_EQ(MVExportSoundDiskNeed(0), 0u);
    // Whole seconds count, plus one more: 999 ms has none, which leaves the fixed 354848 = 352800
    // + 2048. A length of 0 is a case of its own and needs nothing.
    EXPECT_EQ(MVExportSoundDiskNeed(999), 354848u);
    // 59 whole seconds: 59 * 352800 + 354848 = 21170048.
    EXPECT_EQ(MVExportSoundDiskNeed(59900), 21170048u);
    EXPECT_EQ(MVExportSoundDiskNeed(61500), 61u * 352800u + 354848u);
}

} // namespace
