// The sound cache's tables and files, its sink and source, the cleanup
// rules, and cut lists over cache items; numpy reads the items as a second
// reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/sound/LCutList.h"
#include "library/sound/LSoundCache.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundJoin.h"

namespace {

// A source of given frames, for writing exact items.
class LVectorSource : public LSoundSourceBase {
public:
    // Samples are interleaved by channel. The rate is fixed at 44100, which the audio info checks
    // below rely on.
    LVectorSource(std::vector<float> samples, unsigned char channels, float peak = 1.0f)
        : LSoundSourceBase(44100, channels, peak), m_samples(std::move(samples))
    {
    }
    // Past the last sample the buffer is filled with zeros, so a caller may ask for more frames
    // than the vector holds.
    void Read(float* buffer, long long frames) override
    {
        const unsigned ch = GetChannels();
        for (long long i = 0; i < frames * ch; ++i) {
            const long long at = m_position * ch + i;
            buffer[i] = at < static_cast<long long>(m_samples.size()) ? m_samples[at] : 0.0f;
        }
        // The position moves by the full request even when part of it was silence, so it can end
        // up beyond GetEndSample.
        m_position += frames;
    }
    long long GetPositionSample() const override { return m_position; }
    // The length is in frames, not samples: 600 samples in two channels give 300.
    long long GetEndSample() const override { return static_cast<long long>(m_samples.size()) / GetChannels(); }
    void Seek(long long frame) override { m_position = frame; }

private:
    std::vector<float> m_samples;
    long long m_position = 0;
};

// This is global because the free space hook is a plain function pointer and can carry no state.
// Tests lower it to imitate a full volume.
uint64_t gFreeBytes = 1ull << 40;
uint64_t FakeFreeSpace(const char*)
{
    return gFreeBytes;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads from wherever the source stands and leaves it moved on. The handle is passed by value, but
// the caller sees the new position, so two calls in a row give consecutive frames.
std::vector<float> ReadAll(LSoundSource source, long long frames)
{
    std::vector<float> out(frames * source->GetChannels());
    source->Read(out.data(), frames);
    return out;
}

class SoundCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The init has to run before the folder is asked for, because the paths built by the tests
        // start from it.
        LSoundCacheInit();
        m_folder = gLSoundCache.GetWorkingFolder();
        ASSERT_FALSE(m_folder.empty());
        // A test may leave a small value behind, so each one starts again from 2^40 bytes.
        gFreeBytes = 1ull << 40;
        gLSoundCache.SetFreeSpaceFunction(&FakeFreeSpace);
    }
    void TearDown() override { gLSoundCache.SetFreeSpaceFunction(nullptr); }
    std::string Path(unsigned short item, const char* ext) const
    {
        return m_folder + "/" + std::to_string(item) + ext;
    }
    bool Exists(unsigned short item, const char* ext) const { return access(Path(item, ext).c_str(), F_OK) == 0; }
    // A written item holding the samples; the caller owns one reference.
    unsigned short MakeItem(const std::vector<float>& samples, unsigned char channels)
    {
        // The number is reserved first and the data is written to it afterwards. The reference
        // taken here is the one the caller must give back with DecRef.
        const unsigned short item = gLSoundCache.ItemCreateNewAndIncRef();
        LSoundSource source(new LVectorSource(samples, channels));
        // Starting at -1 means that a call which leaves the count untouched fails the check below.
        long long frames = -1;
        LProcessInterfaceVoid process;
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns the item number.
        EXPECT_EQ(LSoundCacheItemAdd(process, source, item, frames), LProcessResultDone);
        EXPECT_EQ(frames, static_cast<long long>(samples.size() / channels));
        return item;
    }
    std::string m_folder;
};

// The exact numbers 0, 1 and 2 hold only if no earlier test has left an item referenced or a file
// behind, which is why the tests release what they create.
TEST_F(SoundCacheTest, ItemsAreNumberedFromZeroAndAReleasedNumberComesBackWithoutItsFiles)
{
    EXPECT_NE(m_folder.find("soundcache"), std::string::npos);
    const unsigned short a = MakeItem({0.5f}, 1);
    const unsigned short b = MakeItem({0.5f}, 1);
    const unsigned short c = gLSoundCache.ItemCreateNewAndIncRef();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_TRUE(LSoundCacheItemIsValid(1));
    // This drops the only reference to item 1, which both deletes its three files and frees its
    // number.
    gLSoundCache.DecRef(1);
    EXPECT_FALSE(Exists(1, ".aud"));
    EXPECT_FALSE(Exists(1, ".grf"));
    EXPECT_FALSE(Exists(1, ".audinfo"));
    // Items 0 and 2 are still held, so the gap at 1 is filled before 3 is used. The new reference
    // is released by the loop at the end.
    EXPECT_EQ(gLSoundCache.ItemCreateNewAndIncRef(), 1);
    // Reserved numbers are ignored by every reference operation.
    gLSoundCache.IncRef(kLSoundCacheItemInvalid);
    gLSoundCache.DecRef(kLSoundCacheItemInvalid);
    EXPECT_EQ(gLSoundCache.GetRefCount(kLSoundCacheItemInvalid), 0);
    char path[260];
    // Forming a path for the "none" item counts as success but gives an empty string, so a true
    // result alone does not mean there is a file name.
    EXPECT_TRUE(gLSoundCache.GetFilePath(kLSoundCacheItemNone, path, ".aud"));
    EXPECT_STREQ(path, "");
    for (unsigned short i : {0, 1, 2})
        gLSoundCache.DecRef(i);
}

TEST_F(SoundCacheTest, AnEmptyFolderIgnoresReleasesButStillFormsPaths)
{
    // This cache has had no working folder set. IncRef still counts, but DecRef does nothing, so
    // the count stays at 1 after the pair.
    LSoundCache cache;
    cache.IncRef(4);
    cache.DecRef(4);
    EXPECT_EQ(cache.GetRefCount(4), 1);
    char path[260];
    EXPECT_TRUE(cache.GetFilePath(4, path, ".grf"));
    // Without a folder there is no leading slash either, and the name is relative.
    EXPECT_STREQ(path, "4.grf");
}

TEST_F(SoundCacheTest, OverviewBytesAndFileSizes)
{
    // A peak is scaled by 255 and cut to a whole number: 0.5 gives 127.5 and so 127, and -0.25
    // gives 63.75 and so 63. A peak of 0.003 gives 0.765, which would vanish, so any sound that is
    // not zero shows as at least 1.
    struct Case {
        float upper, lower;
        unsigned char upperByte, lowerByte;
    } cases[] = {
        {0.5f, -0.25f, 127, 63}, {0.003f, -0.003f, 1, 1}, {0.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        // 256 mono frames fill exactly one overview record, which is two bytes: the upper peak,
        // then the lower one.
        std::vector<float> block(256, 0.0f);
        block[10] = c.upper;
        block[20] = c.lower;
        const unsigned short item = MakeItem(block, 1);
        const std::string grf = FileBytes(Path(item, ".grf"));
        ASSERT_EQ(grf.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(grf[0]), c.upperByte) << c.upper;
        EXPECT_EQ(static_cast<unsigned char>(grf[1]), c.lowerByte) << c.lower;
        gLSoundCache.DecRef(item);
    }
    // Beyond full scale (the copy job limits its input, so not through an item).
    EXPECT_EQ(LSoundCachePeakByteUpper(1.5f), 255);
    EXPECT_EQ(LSoundCachePeakByteLower(-1.0f), 255);
    EXPECT_EQ(LSoundCachePeakByteUpper(1.0f / 255.0f), 1);
    // 300 stereo frames: two records of two channels; 300 x 2 x 4 bytes.
    const unsigned short item = MakeItem(std::vector<float>(600, 0.25f), 2);
    // The second record covers only the remaining 44 frames but takes full size: 2 records x 2
    // channels x 2 bytes = 8.
    EXPECT_EQ(FileBytes(Path(item, ".grf")).size(), 8u);
    EXPECT_EQ(FileBytes(Path(item, ".aud")).size(), 2400u);
    int rate = 0;
    unsigned char channels = 0;
    EXPECT_TRUE(LSoundCacheItemAudioInfoGet(Path(item, ".audinfo").c_str(), rate, channels));
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    gLSoundCache.DecRef(item);
}

TEST_F(SoundCacheTest, TheSourceGivesSilenceBeforeAndAfterTheFileAndError19WithoutInfo)
{
    std::vector<float> samples;
    for (int i = 0; i < 50; ++i)
        samples.push_back(0.01f * (i + 1));
    const unsigned short item = MakeItem(samples, 1);
    LSoundSource source = LSoundCacheSource::OpenSource(Path(item, ".aud").c_str());
    ASSERT_EQ(source->GetError(), 0);
    EXPECT_EQ(source->GetEndSample(), 50);
    // A position before the start is allowed. Of the 101 frames read from -100, the first 100 are
    // silence and the last is the file's first sample, which leaves the position at 1.
    source->Seek(-100);
    std::vector<float> got = ReadAll(source, 101);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(got[i], 0.0f);
    EXPECT_EQ(got[100], samples[0]);
    EXPECT_EQ(source->GetPositionSample(), 1);
    // A read across the end: the last frames, then silence.
    source->Seek(48);
    got = ReadAll(source, 4);
    EXPECT_EQ(got, (std::vector<float>{samples[48], samples[49], 0.0f, 0.0f}));
    // The position counts the silent frames too: 48 + 4 = 52, although the file ends at 50.
    EXPECT_EQ(source->GetPositionSample(), 52);
    source->Seek(60);
    EXPECT_EQ(ReadAll(source, 1)[0], 0.0f);

    // The .aud file stays in place, so the failed open below comes from the lost info file alone.
    unlink(Path(item, ".audinfo").c_str());
    // A failed open still returns a source object. The failure has to be read from GetError, not
    // from a null handle.
    EXPECT_EQ(LSoundCacheSource::OpenSource(Path(item, ".aud").c_str())->GetError(), kLSoundErrorCacheInfo);
    gLSoundCache.DecRef(item);
}

TEST_F(SoundCacheTest, TooLittleSpaceFailsBeforeWritingAndAShortWriteFailsTheItem)
{
    const unsigned short item = gLSoundCache.ItemCreateNewAndIncRef();
    LProcessInterfaceVoid process;
    long long frames = 0;
    LSoundSource source(new LVectorSource(std::vector<float>(1000, 0.1f), 1));
    // 1000 mono frames need 4000 bytes, and 104857600 more must stay free. The value is one byte
    // below that sum, so it tests the exact limit.
    gFreeBytes = 1000 * 4 + 104857600 - 1;
    EXPECT_EQ(LSoundCacheItemAdd(process, source, item, frames), LProcessResultFailed);
    EXPECT_FALSE(Exists(item, ".aud"));
    // With plenty of space reported again, the space check passes and the next failure has to come
    // from the writing itself.
    gFreeBytes = 1ull << 40;

    // A volume that fills up: a file size limit makes the writes come out short.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Copying the old limits keeps the hard limit as it was, so the soft limit can be raised again
    // afterwards.
    struct rlimit small = old;
    // The limit is 1000 bytes, while the 20000 frames below need 80000, so the file is cut off
    // early in the data.
    small.rlim_cur = 1000;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return an error that the cache can report.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    LSoundSource big(new LVectorSource(std::vector<float>(20000, 0.1f), 1));
    const LProcessResult result = LSoundCacheItemAdd(process, big, item, frames);
    // The limit applies to every file the process writes, so it is lifted before the result is
    // checked and anything else is written.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(result, LProcessResultFailed);
    gLSoundCache.DecRef(item);
}

TEST_F(SoundCacheTest, CleanupFollowsFreeSpaceAndRetention)
{
    // Items of an earlier run: files without references, with access times.
    auto leftOver = [&](unsigned short item, long accessed) {
        for (const char* ext : {".aud", ".grf"})
            std::ofstream(Path(item, ext)) << "x";
        ASSERT_TRUE(LSoundCacheItemAudioInfoWrite(Path(item, ".audinfo").c_str(), 44100, 1));
        // Append chunk 87 by rewriting through the writer of the test.
        LSizedArray<unsigned char> bytes;
        LOutputStreamByteArray stream(bytes);
        LSDFWriter<LOutputStreamByteArray> writer;
        writer.Open(stream, kLSoundCacheInfoFileType, 1);
        writer.WriteInt(16, 44100);
        writer.WriteInt(17, 1);
        // The time is in seconds since the epoch, the same unit as the value of time() it is
        // worked out from.
        writer.WriteInt64(87, accessed);
        writer.Close();
        // Opening the stream truncates the info file written above, so only the chunks from this
        // writer remain in it.
        std::ofstream(Path(item, ".audinfo"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.Get()), bytes.GetSize());
    };
    const long now = static_cast<long>(time(nullptr));
    struct Case {
        uint64_t freeKB;
        int retention;
        bool keepsTwoDays, keepsTenDays, keepsTwentyDays;
    } cases[] = {
        {2047999, 28, false, false, false},     // nearly full: everything unreferenced goes
        {5000000, 28, false, false, false},     // below 10,240,000: one day
        {50000000, 28, true, true, false},      // up to 102,399,999: min(d, 14) days
        {200000000, 28, true, true, true},      // above: d days
        {200000000, 0, false, false, false},    // retention 0: everything
    };
    for (const Case& c : cases) {
        // The three items are a minute short of 2, 10 and 20 days old, so they fall on different
        // sides of the 1, 14 and 28 day limits.
        leftOver(10, now - 2 * 86400 + 60);
        leftOver(11, now - 10 * 86400 + 60);
        leftOver(12, now - 20 * 86400 + 60);
        // This item is referenced, so it must survive every case, including the ones that remove
        // everything else.
        const unsigned short held = MakeItem({0.1f}, 1);
        // An info file with no audio beside it is removed whatever the free space and the
        // retention are.
        std::ofstream(Path(13, ".audinfo")) << "invalid: no .aud";
        LSettingSetInt("Cache", "RetentionDays", c.retention);
        // The table is in KB while the hook returns bytes: 2047999 KB becomes 2097150976 bytes.
        gFreeBytes = c.freeKB * 1024;
        LSoundCacheCleanup(2);
        EXPECT_EQ(Exists(10, ".aud"), c.keepsTwoDays) << c.freeKB << " " << c.retention;
        EXPECT_EQ(Exists(11, ".aud"), c.keepsTenDays) << c.freeKB << " " << c.retention;
        EXPECT_EQ(Exists(12, ".aud"), c.keepsTwentyDays) << c.freeKB << " " << c.retention;
        EXPECT_FALSE(Exists(13, ".audinfo"));
        EXPECT_TRUE(LSoundCacheItemIsValid(held));
        gLSoundCache.DecRef(held);
        // Clears the items that this case kept, so that the next case starts without them.
        gLSoundCache.DeleteCachedFiles();
    }
}

TEST_F(SoundCacheTest, ReadOnlyFilesAreMadeWritableAndRemoved)
{
    // The file is put there directly and no reference is taken, so the cache is free to delete it.
    std::ofstream(Path(20, ".aud")) << "x";
    chmod(Path(20, ".aud").c_str(), 0400);
    gLSoundCache.DeleteCachedFiles();
    EXPECT_FALSE(Exists(20, ".aud"));
}

TEST_F(SoundCacheTest, AnotherInstancesItemSurvivesOurCleanupAndItsNumberIsNotReused)
{
    // The other instance: a child process that takes item 0 and holds it.
    int ready[2], done[2];
    // The first pipe tells the parent that the child holds its item, and the second tells the
    // child that it may leave.
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child opens its own cache object on the shared folder, so the parent's tables know
        // nothing of the item it takes.
        LSoundCache other;
        other.WorkingFolderSet(m_folder.c_str());
        const unsigned short item = other.ItemCreateNewAndIncRef();
        for (const char* ext : {".aud", ".grf", ".audinfo"})
            std::ofstream(m_folder + "/" + std::to_string(item) + ext) << "x";
        char byte = static_cast<char>(item);
        (void)!write(ready[1], &byte, 1);
        (void)!read(done[0], &byte, 1);
        // _exit runs no destructors, so the child leaves its files behind, and it does not go on
        // to run the rest of the tests.
        _exit(0);
    }
    char byte = 0;
    // Blocks until the child has its item and files. Without this wait the cleanup could run
    // before there is anything to protect.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 0);
    // With retention 0, age cannot save the files, so item 0 survives only because the other
    // process holds it.
    LSettingSetInt("Cache", "RetentionDays", 0);
    LSoundCacheCleanup(2);
    EXPECT_TRUE(Exists(0, ".aud"));
    // Our scan may predate the other's files: the lock still keeps 0 taken.
    LSoundCache ours;
    ours.WorkingFolderSet(m_folder.c_str());
    // With the .aud file gone, its presence cannot be what keeps number 0 from being given out.
    unlink(Path(0, ".aud").c_str());
    const unsigned short mine = ours.ItemCreateNewAndIncRef();
    EXPECT_NE(mine, 0);
    (void)!write(done[1], &byte, 1);
    int status = 0;
    // The child must have ended before the second cleanup, because its hold on item 0 lasts as
    // long as the process does.
    waitpid(child, &status, 0);
    ours.DecRef(mine);
    // Once the other has gone, its leftovers are ours to clean.
    LSoundCacheCleanup(2);
    EXPECT_FALSE(Exists(0, ".grf"));
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

// --- Cut lists ---

struct SegmentView {
    unsigned short item;
    long long start, length;
    bool operator==(const SegmentView&) const = default;
};

std::vector<SegmentView> Segments(const LCutListAudio& list)
{
    std::vector<SegmentView> out;
    for (const LCutListSegment* s = list.m_segments.GetHead(); s; s = s->next)
        out.push_back({s->m_item, s->m_start, s->m_length});
    return out;
}

TEST_F(SoundCacheTest, EfInsertSplitsPrependsPadsAndAppends)
{
    LCutListAudio b;
    // The segment constructor takes item, length, gain and start, while SegmentView lists item,
    // start and length. Together the two segments here last 150 frames.
    b.AddSegment(LCutListSegment(kLSoundCacheItemNone, 100, 1.0f, 0));
    b.AddSegment(LCutListSegment(kLSoundCacheItemNone, 50, 1.0f, 5));
    const unsigned short n = kLSoundCacheItemNone;
    // The list being changed is item 7 from frame 10 for 80 frames. Inserting at 30 splits it: 30
    // frames from 10, then 50 frames from 40. Inserting at 120 first pads 120 - 80 = 40 silent
    // frames. At -20 the inserted list comes first, then 20 silent frames, then item 7.
    struct Case {
        long long at;
        std::vector<SegmentView> expected;
    } cases[] = {
        {30, {{7, 10, 30}, {n, 0, 100}, {n, 5, 50}, {7, 40, 50}}},
        {0, {{n, 0, 100}, {n, 5, 50}, {7, 10, 80}}},
        {80, {{7, 10, 80}, {n, 0, 100}, {n, 5, 50}}},
        {120, {{7, 10, 80}, {n, 0, 40}, {n, 0, 100}, {n, 5, 50}}},
        {-20, {{n, 0, 100}, {n, 5, 50}, {n, 0, 20}, {7, 10, 80}}},
    };
    for (const Case& c : cases) {
        // A fresh list is built for each case because EfInsert changes it in place. The inserted
        // list is shared by all cases and has to come through unchanged.
        LCutListAudio a;
        LCutListSegment seven(7, 80, 1.0f, 10);
        a.AddSegment(seven);
        a.EfInsert(c.at, b);
        EXPECT_EQ(Segments(a), c.expected) << c.at;
    }
}

// Float files written here, items made from them, the played result
// against numpy slicing and joining the same files.
class CutListNumpyTest : public SoundCacheTest {
protected:
    void SetUp() override
    {
        // The base part has to run first because Write uses the folder it finds. A skip raised in
        // SetUp also keeps the test body from running.
        SoundCacheTest::SetUp();
        if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-numpy is not installed (tools/install-deps.sh test)";
    }
    std::string Write(const std::string& name, const std::vector<float>& samples)
    {
        // The file goes beside the cache folder, not into it, so it does not mix with the item
        // files there.
        const std::string path = m_folder + "/../" + name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before another reader opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
        return path;
    }
    static std::string Python(const std::string& script)
    {
        // The process number in the name keeps test runs that overlap from writing over each
        // other's script.
        const std::string path = "/tmp/s82numpy" + std::to_string(getpid()) + ".py";
        std::ofstream(path) << script;
        std::string text;
        // Only standard output is collected. A script that stops with an error yields missing
        // text, and the caller's comparison fails.
        FILE* pipe = popen(("/usr/bin/python3 " + path).c_str(), "r");
        char buffer[4096];
        size_t n;
        while (pipe && (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            text.append(buffer, n);
        if (pipe)
            pclose(pipe);
        // pclose has waited for the interpreter to end, so the script is no longer in use.
        unlink(path.c_str());
        return text;
    }
};

// The step applies per sample, not per frame, so the channels of a frame carry different values
// and a swap would show. The peak of 0.9 stays below full scale, where limiting could alter the
// data.
std::vector<float> Wave(int frames, unsigned char channels, float step)
{
    std::vector<float> out;
    for (int i = 0; i < frames * channels; ++i)
        out.push_back(0.9f * std::sin(step * i));
    return out;
}

TEST_F(CutListNumpyTest, AnItemIsItsFloatFileAndNumpyComputesTheSameOverview)
{
    const std::vector<float> samples = Wave(1000, 2, 0.013f);
    const std::string raw = Write("in.f32", samples);
    LSoundSource file = LSoundOpenRawSource(raw.c_str(), kLSampleF32, 44100, 2);
    const unsigned short item = gLSoundCache.ItemCreateNewAndIncRef();
    long long frames = 0;
    LProcessInterfaceVoid process;
    ASSERT_EQ(LSoundCacheItemAdd(process, file, item, frames), LProcessResultDone);
    // The script first compares the samples, then rebuilds the overview in blocks of 256 frames:
    // 1000 frames give four records, the last with 232 frames. The products are taken in float32,
    // because double precision could cut to a different byte.
    const std::string script = "import numpy as np\n"
                               "a=np.fromfile('" + raw + "',dtype='<f4')\n"
                               "b=np.fromfile('" + Path(item, ".aud") + "',dtype='<f4')\n"
                               "print('same' if np.array_equal(a,b) else 'differ')\n"
                               "x=b.reshape(-1,2)\n"
                               "out=bytearray()\n"
                               "for s in range(0,len(x),256):\n"
                               "  blk=x[s:s+256]\n"
                               "  for c in range(2):\n"
                               "    u=max(0.0,float(blk[:,c].max())); l=min(0.0,float(blk[:,c].min()))\n"
                               "    ub=0 if u==0 else 255 if u>=1 else max(1,int(np.float32(u)*np.float32(255)))\n"
                               "    lb=0 if l==0 else 255 if l<=-1 else max(1,int(np.float32(l)*np.float32(-255)))\n"
                               "    out+=bytes([ub,lb])\n"
                               "g=open('" + Path(item, ".grf") + "','rb').read()\n"
                               "print('grf same' if bytes(out)==g else 'grf differ')\n";
    EXPECT_EQ(Python(script), "same\ngrf same\n");
    gLSoundCache.DecRef(item);
}

TEST_F(CutListNumpyTest, InsertedListsPlayAsNumpyJoinsTheirSlices)
{
    const std::string fa = Write("a.f32", Wave(80, 1, 0.05f));
    const std::string fb = Write("b.f32", Wave(150, 1, 0.21f));
    // Turns a raw file into a cut list by running the load job, so the cases play real cache
    // items.
    auto load = [&](const std::string& path) {
        LCutListAudio list;
        LSoundSource source = LSoundOpenRawSource(path.c_str(), kLSampleF32, 44100, 1);
        LCutListAudioLoadSource job(list, source);
        LProcessInterfaceVoid process;
        EXPECT_EQ(Process(process, job), LProcessResultDone);
        return list;
    };
    // The offsets match those of the segment test above, but here the sound itself is compared.
    // With 80 and 150 frames, the insert at 120 must play 80 + 40 + 150 = 270 frames.
    struct Case {
        long long at;
        const char* numpy;
    } cases[] = {
        {30, "np.concatenate([a[:30],b,a[30:]])"},
        {0, "np.concatenate([b,a])"},
        {120, "np.concatenate([a,np.zeros(40,'<f4'),b])"},
        {-20, "np.concatenate([b,np.zeros(20,'<f4'),a])"},
    };
    for (const Case& c : cases) {
        LCutListAudio a = load(fa);
        const LCutListAudio b = load(fb);
        a.EfInsert(c.at, b);
        LSoundSource played = a.OpenSource();
        // The length comes from the played source, so a wrong total is caught as well: array_equal
        // is false when the sizes differ.
        const long long end = played->GetEndSample();
        const std::vector<float> got = ReadAll(played, end);
        const std::string out = Write("out.f32", got);
        EXPECT_EQ(Python("import numpy as np\na=np.fromfile('" + fa + "',dtype='<f4')\nb=np.fromfile('" + fb +
                         "',dtype='<f4')\ne=" + c.numpy + "\nprint(np.array_equal(e,np.fromfile('" + out +
                         "',dtype='<f4')))\n"),
                  "True\n")
            << c.at;
    }
}

TEST_F(SoundCacheTest, ASourceOverTwoSegmentsSeeksAcrossThemAndAppliesGain)
{
    // The first item is zero or positive and the second zero or negative, so a sample read from
    // the wrong segment stands out.
    std::vector<float> first(1000), second(500);
    for (int i = 0; i < 1000; ++i)
        first[i] = i / 2000.0f;
    for (int i = 0; i < 500; ++i)
        second[i] = -i / 1000.0f;
    const unsigned short i1 = MakeItem(first, 1), i2 = MakeItem(second, 1);
    LCutListAudio list;
    list.AddSegment(LCutListSegment(i1, 1000, 1.0f, 0));
    list.AddSegment(LCutListSegment(i2, 500, 0.5f, 0));
    list.AddSegment(LCutListSegment(kLSoundCacheItemNone, 300, 1.0f, 0));
    LSoundSource source = list.OpenSource();
    EXPECT_EQ(source->GetEndSample(), 1800);
    // Frame 1200 is frame 200 of the second segment, since the first takes 1000. The sample there
    // is -0.2 and the gain of 0.5 makes it -0.1.
    source->Seek(1200);
    EXPECT_EQ(source->GetPositionSample(), 1200);
    EXPECT_EQ(ReadAll(source, 1)[0], second[200] * 0.5f);
    // Seeking back has to return to the first item and to its gain of 1.
    source->Seek(100);
    EXPECT_EQ(source->GetPositionSample(), 100);
    EXPECT_EQ(ReadAll(source, 1)[0], first[100]);
    // This is the first frame of the segment without an item (1000 + 500), which plays as silence
    // for its 300 frames.
    source->Seek(1500);
    const std::vector<float> silence = ReadAll(source, 300);
    for (float v : silence)
        ASSERT_EQ(v, 0.0f);
    // An empty list also opens to a source object, and it is the error code that says there is
    // nothing to play.
    EXPECT_EQ(LCutListAudio().OpenSource()->GetError(), kLSoundErrorNoSource);
    gLSoundCache.DecRef(i1);
    gLSoundCache.DecRef(i2);
}

TEST_F(SoundCacheTest, RecordingSeekingAndRecordingAgainLeavesOneSegmentAndDroppingTheListDeletesIt)
{
    // Declared outside the block so that the files can still be looked up after every list has
    // gone.
    unsigned short item;
    {
        LCutListAudio list;
        {
            // The sink lives in its own block, so it has been released before the list's segments
            // are examined.
            LSoundSink sink = list.OpenSink(22050, 1, nullptr);
            std::vector<float> frames(1000, 0.25f);
            sink->Write(frames.data(), 1000);
            // Going back drops what was recorded after that point: 500 frames are kept and 100 are
            // added, so the length is 600, not 1000.
            sink->Seek(500);
            sink->Write(frames.data(), 100);
            EXPECT_FALSE(sink->HasFailed());
        }
        ASSERT_EQ(list.GetSegmentCount(), 1u);
        const LCutListSegment* s = list.m_segments.GetHead();
        EXPECT_EQ(s->m_length, 600);
        EXPECT_EQ(list.m_rate, 22050);
        item = s->m_item;
        EXPECT_TRUE(LSoundCacheItemIsValid(item));
        LCutListAudio copy(list);
        LSoundSource playing = list.OpenSource();
        // The copy and the open source outlive the cleared list, so the item must still be valid
        // here. It goes only when they are destroyed at the end of the block.
        list.Clear();
        EXPECT_TRUE(LSoundCacheItemIsValid(item));
    }
    EXPECT_FALSE(Exists(item, ".aud"));
    EXPECT_FALSE(Exists(item, ".grf"));
    EXPECT_FALSE(Exists(item, ".audinfo"));
}

} // namespace
