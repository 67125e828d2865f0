// Feature counters, the last failure, the random counter pick and the
// command-use counter file.
#include "mac/services/LUsageStats.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/editor/MVUsageStats.h"
#include "library/core/LSettings.h"

namespace {

std::string CounterFile()
{
    char path[260];
    // The failure is noted but the function goes on, because an ASSERT may only stand in a
    // function that returns nothing.
    EXPECT_TRUE(LOptionsCountGetFilePath(path));
    return path;
}

void PutI32(std::string& bytes, int32_t v)
{
    const uint32_t u = uint32_t(v);
    // Writes the low byte first whatever the machine's own order: 0x0412 becomes 12 04 00 00. The
    // shift works on the unsigned value, so -1 gives four ff bytes.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(char((u >> (8 * i)) & 0xff));
}

// n, then records (id i + 1, count 2 i) until bytes run out.
std::string CounterBytes(int32_t n, int records, int extraBytes = 0)
{
    std::string bytes;
    // The header is written as given and need not match the records that follow, so a file can
    // claim more or fewer than it holds.
    PutI32(bytes, n);
    for (int i = 0; i < records; ++i) {
        PutI32(bytes, i + 1);
        PutI32(bytes, 2 * i);
    }
    bytes.append(size_t(extraBytes), '\x7f');
    return bytes;
}

void Write(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the next line reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

TEST(LAppUsageStats, SuccessesCountUpAndTheLastFailureIsKept)
{
    LAppUsageStatsSuccess("CloudUp");
    LAppUsageStatsSuccess("CloudUp");
    char text[260];
    LUserSettingGetString("UsageStats", "CloudUp", "", text);
    // Holds only if nothing was counted under this name in the settings before.
    EXPECT_STREQ(text, "2");
    LAppUsageStatsFailed("CloudDn", "NoNetwork");
    LUserSettingGetString("UsageStats", "LastFailed", "", text);
    EXPECT_STREQ(text, "CloudDn");
    LUserSettingGetString("UsageStats", "LastFailedReason", "", text);
    EXPECT_STREQ(text, "NoNetwork");
}

TEST(LAppUsageStats, TheRandomEntryIsOneOfTheSectionsOwnNamesAndSkipsTheExcluded)
{
    char name[260];
    int count = -1;
    // Needs a section that is still empty. A failed pick also resets its results: the name becomes
    // empty and the count goes from -1 to 0.
    EXPECT_FALSE(LAppUsageStatsGetRandomEntry(name, count, "UsageStats", nullptr));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(count, 0);

    LSettingSetInt("UsageStats", "CloudUp", 3);
    // Adds LastFailed and LastFailedReason to the section. Both are on the excluded list, which
    // ends with a null, so CloudUp remains as the only choice.
    LAppUsageStatsFailed("CloudDn", "x");
    // Neighbours that only share the prefix are not the section's.
    LSettingSetInt("UsageStatsChoice", "Other", 5);
    LSettingSetInt("UsageStats/Deeper", "Inner", 6);
    const char* const excluded[] = {"LastFailed", "LastFailedReason", nullptr};
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(LAppUsageStatsGetRandomEntry(name, count, "UsageStats", excluded));
        EXPECT_STREQ(name, "CloudUp");
        EXPECT_EQ(count, 3);
    }
    LSettingSetInt("UsageStats", "CloudDn", 1);
    std::set<std::string> seen;
    // With two names picked equally often, 200 draws practically cannot miss one of them.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(LAppUsageStatsGetRandomEntry(name, count, "UsageStats", excluded));
        seen.insert(name);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"CloudDn", "CloudUp"}));
    EXPECT_TRUE(LAppUsageStatsGetRandomEntry(name, count, "UsageStatsChoice", nullptr));
    EXPECT_STREQ(name, "Other");
    EXPECT_EQ(count, 5);
}

TEST(LOptionsCount, TheFileLivesInTheCacheFolderAndComesBackAsSaved)
{
    const std::string path = CounterFile();
    const char* cache = std::getenv("XDG_CACHE_HOME");
    ASSERT_NE(cache, nullptr);
    // XDG_CACHE_HOME has to be set by the surroundings of the test.
    EXPECT_EQ(path, std::string(cache) + "/Duveziz/DuvezizCounts.txt");

    CmdCounts.SetSize(0);
    CmdCounts.Add(CmdCount{0x0412, 300});
    CmdCounts.Add(CmdCount{0x03F0, 2});
    // A record of zeros is saved and loaded like the others and does not end the list. The file is
    // 4 bytes of count and three records of 8, 28 in all.
    CmdCounts.Add(CmdCount{0, 0});
    LOptionsCountSave();
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 4 + 3 * 8);

    // Emptied first, so the records checked below can only come from the file.
    CmdCounts.SetSize(0);
    LOptionsCountLoad();
    ASSERT_EQ(CmdCounts.GetCount(), 3u);
    EXPECT_EQ(CmdCounts[0].id, 0x0412);
    EXPECT_EQ(CmdCounts[0].count, 300);
    EXPECT_EQ(CmdCounts[1].id, 0x03F0);
    EXPECT_EQ(CmdCounts[2].id, 0);

    LOptionsCountRemove();
    EXPECT_NE(stat(path.c_str(), &info), 0);
    CmdCounts.SetSize(0);
}

TEST(LOptionsCount, TheReaderTakesAtMost256RecordsAndWhatAShortFileHeld)
{
    const std::string path = CounterFile();
    // A count in the file that is negative or above 256 is read as 256, and the reading stops
    // earlier when whole records run out. The cut file has 4 + 24 + 5 bytes, so its fourth record
    // lacks three and is dropped, yet the read still succeeds. Only a missing or partial header
    // fails.
    struct Case {
        const char* what;
        std::string bytes;
        bool read;
        uint64_t records;
    } cases[] = {
        {"n = 300", CounterBytes(300, 300), true, 256},
        {"a negative n", CounterBytes(-1, 300), true, 256},
        {"the smallest n", CounterBytes(INT32_MIN, 10), true, 10},
        {"n = 3 with more behind", CounterBytes(3, 10), true, 3},
        {"cut in the fourth record", CounterBytes(5, 3, 5), true, 3},
        {"n = 0", CounterBytes(0, 4), true, 0},
        {"no whole header", std::string("\x01\x00", 2), false, 0},
        {"empty", std::string(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(path, c.bytes);
        LVector<CmdCount> counts;
        EXPECT_EQ(LOptionsCountLoadFromFile(path.c_str(), counts), c.read);
        ASSERT_EQ(counts.GetCount(), c.records);
        for (uint64_t i = 0; i < c.records; ++i) {
            EXPECT_EQ(counts[i].id, int32_t(i + 1));
            EXPECT_EQ(counts[i].count, int32_t(2 * i));
        }
    }
    // A longer vector keeps its tail; the file's records come first.
    Write(path, CounterBytes(2, 2));
    LVector<CmdCount> counts;
    for (int i = 0; i < 4; ++i)
        counts.Add(CmdCount{100 + i, 7});
    // Two records replace the entries 100 and 101, and 102 and 103 stay, so the loader does not
    // shrink the vector to what the file held.
    ASSERT_TRUE(LOptionsCountLoadFromFile(path.c_str(), counts));
    ASSERT_EQ(counts.GetCount(), 4u);
    EXPECT_EQ(counts[0].id, 1);
    EXPECT_EQ(counts[1].id, 2);
    EXPECT_EQ(counts[2].id, 102);
}

TEST(LOptionsCount, OnlyARegularFileIsReadAndALinkIsNotWrittenThrough)
{
    const std::string path = CounterFile();
    // mkfifo fails when the name is already taken, so an older counter file is removed first.
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    LVector<CmdCount> counts;
    // Opening a pipe in the plain way waits for the other end, and nobody is there. Both calls
    // must turn it down without waiting, or the test would hang.
    EXPECT_FALSE(LOptionsCountLoadFromFile(path.c_str(), counts));
    EXPECT_FALSE(LOptionsCountSaveToFile(path.c_str(), counts));
    unlink(path.c_str());

    const std::string target = path + ".target";
    Write(target, CounterBytes(1, 1));
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_FALSE(LOptionsCountLoadFromFile(path.c_str(), counts));
    // The record differs from the one in the target, so a write through the link would show in the
    // comparison of the bytes.
    counts.Add(CmdCount{9, 9});
    EXPECT_FALSE(LOptionsCountSaveToFile(path.c_str(), counts));
    std::ifstream in(target, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, CounterBytes(1, 1));
    unlink(path.c_str());
    unlink(target.c_str());
}
