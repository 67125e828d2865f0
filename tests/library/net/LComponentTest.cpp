// Where components are found: the components folder first, then PATH;
// only executable files count, and a missing one still gets its place.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "library/net/LComponent.h"
#include "tests/library/sound/DecoderStandIns.h"

namespace {

class LComponentLookUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and m_dir
        // takes the name only after that. If the call fails, the assertion ends SetUp and m_dir
        // stays empty.
        std::string pattern = "/tmp/componentsXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("/bin/rm -rf " + m_dir).c_str()); }
    std::string m_dir;
};

TEST_F(LComponentLookUpTest, TheFolderComesBeforePathAndOnlyProgramsCount)
{
    const std::string folder = m_dir + "/components";
    mkdir(folder.c_str(), 0700);
    soundtest::StandInPath bin(m_dir + "/bin");
    const std::string onPath = bin.Add("oggdec", "");
    bin.Add("faad", "");
    // The temporary stream creates the file and closes it at the end of the statement. New files
    // get no execute bit this way, so the chmod further down is the one thing that changes between
    // the two lookups of oggdec.
    std::ofstream(folder + "/oggdec") << "#!/bin/sh\n";
    char path[260];
    // Not executable: PATH's answers.
    EXPECT_TRUE(LComponentLookUp(folder.c_str(), "oggdec", path));
    EXPECT_EQ(std::string(path), onPath);
    chmod((folder + "/oggdec").c_str(), 0755);
    EXPECT_TRUE(LComponentLookUp(folder.c_str(), "oggdec", path));
    EXPECT_EQ(std::string(path), folder + "/oggdec");
    EXPECT_TRUE(LComponentLookUp(folder.c_str(), "faad", path));
    EXPECT_EQ(std::string(path), m_dir + "/bin/faad");

    // A missing component: false, with the place it would have.
    EXPECT_FALSE(LComponentLookUp(folder.c_str(), "duveziz-qcpdec", path));
    EXPECT_EQ(std::string(path), folder + "/duveziz-qcpdec");
    // Names that are empty, go up a folder or contain a slash get no place at all. path still
    // holds the previous result here, so the empty string shows that the call clears it.
    for (const char* name : {"", "..", "a/oggdec"}) {
        EXPECT_FALSE(LComponentLookUp(folder.c_str(), name, path)) << name;
        EXPECT_STREQ(path, "") << name;
    }
    LProcessInterfaceVoid process;
    EXPECT_FALSE(LComponentGetPathDownload(process, "duveziz-qcpdec", path));
    EXPECT_TRUE(LComponentGetPathDownload(process, "faad", path));
    EXPECT_EQ(std::string(path), m_dir + "/bin/faad");
}

TEST_F(LComponentLookUpTest, AComponentOfSeveralFilesNeedsThemAll)
{
    const std::string folder = m_dir + "/components";
    const std::string package = folder + "/ffmpeg-libs";
    ASSERT_EQ(std::system(("mkdir -p " + package).c_str()), 0);
    const char* const files[] = {"libavcodec.so.59", "libavformat.so.59", "libavutil.so.57"};
    // The middle file of the list is left out, so a check of just the first or the last name would
    // pass wrongly.
    std::ofstream(package + "/libavcodec.so.59") << "x";
    std::ofstream(package + "/libavutil.so.57") << "x";
    char path[260];
    EXPECT_FALSE(LComponentLookUpFiles(folder.c_str(), path, "ffmpeg-libs", files, 3));
    // On failure path names the package folder; on success, below, it names the first file of the
    // list.
    EXPECT_EQ(std::string(path), package);
    std::ofstream(package + "/libavformat.so.59") << "x";
    EXPECT_TRUE(LComponentLookUpFiles(folder.c_str(), path, "ffmpeg-libs", files, 3));
    EXPECT_EQ(std::string(path), package + "/libavcodec.so.59");
    // The package is complete by now, so these two fail for the folder name and for the count of
    // zero alone.
    EXPECT_FALSE(LComponentLookUpFiles(folder.c_str(), path, "..", files, 3));
    EXPECT_FALSE(LComponentLookUpFiles(folder.c_str(), path, "ffmpeg-libs", files, 0));
}

TEST(LComponentLinkedIn, TheZipLibraryAndZlibAreAlwaysInstalled)
{
    char path[260];
    // The last name differs in case and carries a version, and still has to match.
    for (const char* name : {"minizip", "zlib", "ZLib-1.3"})
        EXPECT_TRUE(LComponentIsComponentInstalled(name, path)) << name;
}

} // namespace
