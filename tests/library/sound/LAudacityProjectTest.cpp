// Audio-editor projects: a project text and its block files written into a
// scratch folder; the blocks' places in the track, the block-file paths,
// the track rate, the mix of several tracks, and projects that are broken,
// hostile or stopped.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "library/core/LProcess.h"
#include "library/sound/LAudacityProject.h"
#include "library/sound/LSoundCache.h"
#include "tests/library/sound/SoundTestSupport.h"

namespace {

// The brace list keeps zero bytes, which a C string would end at: 44 gives 2C 00 00 00.
std::string LE32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// An editor block file: the reversed AU magic, little-endian fields, the
// block mark, then 32-bit float frames.
std::string BlockFile(const std::vector<float>& samples, uint32_t rate = 44100, uint32_t channels = 1)
{
    // The 44 in the header is where the floats begin: 4 bytes of magic, five 4-byte fields and the
    // 20-character mark. The samples are copied in the machine's own byte order, which must be
    // little-endian to match the fields. For two channels they are interleaved, so four samples
    // make two frames.
    std::string floats(samples.size() * 4, '\0');
    std::memcpy(floats.data(), samples.data(), floats.size());
    return "dns." + LE32(44) + LE32(uint32_t(floats.size())) + LE32(6) + LE32(rate) + LE32(channels) +
           "AudacityBlockFile112" + floats;
}

struct Block {
    const char* start; // null: no attribute
    const char* file;
};

// A null rate leaves the attribute out, as a null start does for a block. Every block says
// len="0", yet the tests expect full lengths, so the length has to come from the block file
// itself.
std::string Track(const std::vector<Block>& blocks, const char* rate = "44100")
{
    std::string text = std::string("<wavetrack name=\"t\"") + (rate ? std::string(" rate=\"") + rate + "\"" : "") +
                       "><waveclip offset=\"0\"><sequence maxsamples=\"262144\">";
    for (const Block& b : blocks)
        text += std::string("<waveblock") + (b.start ? std::string(" start=\"") + b.start + "\"" : "") +
                "><simpleblockfile filename=\"" + b.file + "\" len=\"0\"/></waveblock>";
    return text + "</sequence></waveclip></wavetrack>";
}

// The projname must match the song_data folder that WriteBlock fills; otherwise no block would be
// found.
std::string Project(const std::string& tracks)
{
    return "<?xml version=\"1.0\"?>\n<project projname=\"song_data\" rate=\"44100\">" + tracks + "</project>\n";
}

// The On and Off calls are counted as a balance, so 0 means that each On had its Off. With
// stopWhenIndeterminate the stop is asked for only between the two, that is, in the middle of the
// work and not before it.
class CountingProcess : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return stopWhenIndeterminate && indeterminate > 0; }
    void SetProgressIndeterminateOn() override { ++indeterminate; }
    void SetProgressIndeterminateOff() override { --indeterminate; }
    void SetStatus(const char* text, int) override { statuses.push_back(text); }
    int indeterminate = 0;
    bool stopWhenIndeterminate = false;
    std::vector<std::string> statuses;
};

class AudacityProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LSoundCacheInit();
        ASSERT_NE(gLSoundCache.GetWorkingFolder()[0], 0);
        // mkdtemp writes the real name over the X's, so m_dir is taken only afterwards. If an
        // assertion fails before that, m_dir stays empty and TearDown's command has nothing to
        // remove.
        std::string pattern = "/tmp/aupXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }
    // name lies in song_data/eXX/dYY as the block pattern gives it.
    void WriteBlock(const std::string& folder, const std::string& name, const std::string& bytes) const
    {
        const std::string dir = m_dir + "/song_data/" + folder;
        std::system(("mkdir -p '" + dir + "'").c_str());
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    std::string WriteProject(const std::string& text) const
    {
        const std::string path = m_dir + "/song.aup";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Each call writes song.aup anew, so a later project replaces the earlier text. The balance
    // check runs for every project opened here, including those that fail or are stopped, so an
    // early return that leaves the indicator on is caught.
    LSoundSource Open(const std::string& text, CountingProcess* watcher = nullptr) const
    {
        CountingProcess own;
        CountingProcess& process = watcher ? *watcher : own;
        LSoundSource source = LAudacityProjectFile::OpenSource(process, WriteProject(text).c_str());
        EXPECT_EQ(process.indeterminate, 0);
        return source;
    }
    static std::vector<float> All(LSoundSource& source) { return soundtest::Pull(source, source->GetEndSample()); }
    std::string m_dir;
};

TEST_F(AudacityProjectTest, BlocksLieAtTheirStartsInTheFoldersTheirNamesGive)
{
    // The two digits after the e name the first folder and the next two the second: e012f0c4.au
    // lies in e01/d2f.
    WriteBlock("e00/d00", "e0000a1b.au", BlockFile(std::vector<float>(100, 0.25f)));
    WriteBlock("e01/d2f", "e012f0c4.au", BlockFile(std::vector<float>(50, -0.5f)));
    CountingProcess process;
    LSoundSource source = Open(Project(Track({{"0", "e0000a1b.au"}, {"44100", "e012f0c4.au"}})), &process);
    ASSERT_EQ(source->GetError(), 0);
    EXPECT_EQ(process.statuses.at(0), "Creating Clip");
    EXPECT_EQ(source->GetChannels(), 1);
    EXPECT_EQ(source->GetSampleRate(), 44100);
    // The last block starts at 44100 and has 50 frames. Frames 100 to 44099 belong to no block and
    // must read as silence.
    ASSERT_EQ(source->GetEndSample(), 44150);
    const std::vector<float> got = All(source);
    EXPECT_FLOAT_EQ(got[0], 0.25f);
    EXPECT_FLOAT_EQ(got[99], 0.25f);
    EXPECT_FLOAT_EQ(got[100], 0.0f);
    EXPECT_FLOAT_EQ(got[44099], 0.0f);
    EXPECT_FLOAT_EQ(got[44100], -0.5f); // one second in
    EXPECT_FLOAT_EQ(got[44149], -0.5f);
}

TEST_F(AudacityProjectTest, PositionsAndPathsFollowTheirRules)
{
    char path[260];
    // Only the four digits after the e matter for the folders, 1a and 2b here; the xyz behind them
    // need not be digits.
    ASSERT_TRUE(LAudacityProjectFile::BlockFilePath(path, "/p/d", "e1a2bxyz.au"));
    EXPECT_STREQ(path, "/p/d/e1a/d2b/e1a2bxyz.au");
    // A name without the pattern's digits is looked for under 00 and 00.
    ASSERT_TRUE(LAudacityProjectFile::BlockFilePath(path, "/p/d", "block7.au"));
    EXPECT_STREQ(path, "/p/d/e00/d00/block7.au");
    // Names that would lead out of the data folder have no path.
    for (const char* name : {"../../e0000002.au", "e00/../../x.au", "/etc/passwd", "..", "."})
        EXPECT_FALSE(LAudacityProjectFile::BlockFilePath(path, "/p/d", name)) << name;

    WriteBlock("e00/d00", "block7.au", BlockFile({0.125f}));
    LSoundSource odd = Open(Project(Track({{"0", "block7.au"}})));
    ASSERT_EQ(odd->GetEndSample(), 1);
    EXPECT_FLOAT_EQ(All(odd)[0], 0.125f);
}

TEST_F(AudacityProjectTest, BlocksFollowEachOtherOffWholeMilliseconds)
{
    // 100 frames are 2.27 ms: the second block starts right after the first.
    WriteBlock("e00/d00", "e0000001.au", BlockFile(std::vector<float>(100, 0.25f)));
    WriteBlock("e00/d00", "e0000002.au", BlockFile(std::vector<float>(100, -0.25f)));
    WriteBlock("e00/d00", "e0000003.au", BlockFile(std::vector<float>(100, 0.5f)));
    // Rounded to whole milliseconds, 2.27 ms would be 2 ms or about 88 frames, and the second
    // block would overlap the first by 12. Every frame is compared, so a slip of a single frame at
    // 100 or 200 shows.
    LSoundSource source =
        Open(Project(Track({{"0", "e0000001.au"}, {"100", "e0000002.au"}, {"200", "e0000003.au"}})));
    ASSERT_EQ(source->GetEndSample(), 300);
    const std::vector<float> got = All(source);
    for (int i = 0; i < 300; ++i)
        ASSERT_FLOAT_EQ(got[i], i < 100 ? 0.25f : i < 200 ? -0.25f : 0.5f) << i;
}

TEST_F(AudacityProjectTest, TheTrackRateDefaultsTo44100AndPlacesTheBlocks)
{
    // The block file says 22050 Hz while the first track gives no rate. Its two frames still count
    // as two at 44,100 Hz, so the end is 441 + 2 = 443; converting by the file's own rate would
    // give four frames.
    WriteBlock("e00/d00", "e0000001.au", BlockFile({0.5f, 0.5f}, 22050));
    // No rate attribute: 44,100 Hz, the block at frame 441.
    LSoundSource plain = Open(Project(Track({{"441", "e0000001.au"}}, nullptr)));
    EXPECT_EQ(plain->GetSampleRate(), 44100);
    EXPECT_EQ(plain->GetEndSample(), 443);
    // The track's own rate: its blocks play at it rather than 44,100 Hz.
    LSoundSource slow = Open(Project(Track({{nullptr, "e0000001.au"}}, "22050")));
    // With no start attribute the block lies at frame 0, so the end is simply its two frames.
    EXPECT_EQ(slow->GetSampleRate(), 22050);
    EXPECT_EQ(slow->GetEndSample(), 2);
}

TEST_F(AudacityProjectTest, SeveralTracksAndStereoBlocksComeOutMono)
{
    WriteBlock("e00/d00", "e0000001.au", BlockFile(std::vector<float>(40, 0.5f)));
    WriteBlock("e00/d00", "e0000002.au", BlockFile(std::vector<float>(40, 0.25f)));
    WriteBlock("e00/d00", "e0000003.au", BlockFile({0.125f, 0.25f, 0.125f, 0.25f}, 44100, 2));
    LSoundSource two = Open(Project(Track({{"0", "e0000001.au"}}) + Track({{"0", "e0000002.au"}})));
    ASSERT_EQ(two->GetError(), 0);
    EXPECT_EQ(two->GetChannels(), 1);
    ASSERT_EQ(two->GetEndSample(), 40);
    EXPECT_FLOAT_EQ(All(two)[10], 0.75f); // the channels' sum

    LSoundSource stereo = Open(Project(Track({{"0", "e0000003.au"}})));
    EXPECT_EQ(stereo->GetChannels(), 1);
    ASSERT_EQ(stereo->GetEndSample(), 2);
    // A stereo block is summed like two tracks: 0.125 + 0.25 = 0.375. Its four samples are two
    // frames, hence the end of 2.
    EXPECT_FLOAT_EQ(All(stereo)[1], 0.375f);
}

TEST_F(AudacityProjectTest, BrokenProjectsAndBlocksFailOrAreLeftOut)
{
    WriteBlock("e00/d00", "e0000001.au", BlockFile(std::vector<float>(10, 0.5f)));
    WriteBlock("e00/d00", "e0000002.au", "not an AU file at all, just text");
    // Thirty bytes stop inside the 44-byte header, in the middle of the mark, so no sample is
    // left.
    WriteBlock("e00/d00", "e0000003.au", BlockFile({0.5f}).substr(0, 30));
    const std::string good = Track({{"0", "e0000001.au"}});

    // Missing, foreign or worthless projects: the shared error source.
    CountingProcess process;
    LSoundSource missing = LAudacityProjectFile::OpenSource(process, (m_dir + "/none.aup").c_str());
    EXPECT_TRUE(missing.IsErrorSource());
    EXPECT_EQ(missing->GetError(), 1);
    // The first text holds a good track under a foreign root element, so it is the root alone that
    // makes it fail.
    for (const std::string& text : {std::string("<other>") + good + "</other>", std::string("no XML here"),
                                    std::string()}) {
        LSoundSource source = Open(text);
        EXPECT_TRUE(source.IsErrorSource()) << text;
    }

    // A text cut off after its first track keeps that track.
    const std::string whole = Project(good + Track({{"0", "e0000001.au"}}));
    // The 12 is the length of the closing tag, and find gives the first one. The second track and
    // the project's own closing tag are lost.
    LSoundSource cut = Open(whole.substr(0, whole.find("</wavetrack>") + 12));
    EXPECT_EQ(cut->GetError(), 0);
    EXPECT_EQ(cut->GetEndSample(), 10);

    // Missing, foreign, truncated and absurdly placed blocks are left out.
    LSoundSource some = Open(Project(Track({{"0", "e0000009.au"},
                                            {"0", "e0000002.au"},
                                            {"0", "e0000003.au"},
                                            {"-5", "e0000001.au"},
                                            {"99999999999999", "e0000001.au"},
                                            {"0", "../../e0000002.au"},
                                            {"0", ""},
                                            {"0", "e0000001.au"}})));
    // Only the last entry counts, which gives the 10 frames. The entries at -5 and 99999999999999
    // name the same good file, so they are dropped for their start alone; had the far one been
    // kept, the end would lie far beyond 10.
    EXPECT_EQ(some->GetError(), 0);
    EXPECT_EQ(some->GetEndSample(), 10);
    // A track of nothing: a source that carries the error.
    LSoundSource empty = Open(Project(Track({{"0", "e0000009.au"}})));
    // Here the project itself could be read, so the test asks only for a nonzero error and not for
    // the shared error source.
    EXPECT_NE(empty->GetError(), 0);
}

TEST_F(AudacityProjectTest, AStopRequestGivesTheErrorSource)
{
    WriteBlock("e00/d00", "e0000001.au", BlockFile(std::vector<float>(10, 0.5f)));
    CountingProcess process;
    // The stop comes up once the indicator is on, and Open still expects the balance to be back at
    // 0 afterwards.
    process.stopWhenIndeterminate = true;
    LSoundSource source = Open(Project(Track({{"0", "e0000001.au"}})), &process);
    EXPECT_TRUE(source.IsErrorSource());
}

} // namespace
