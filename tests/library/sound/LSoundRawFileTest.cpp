// Headerless audio: the stored raw and VOX records, the opening of a raw
// file by codec, and the Dialogic ADPCM decoder's nibbles, reads and seeks.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundRawFile.h"

namespace {

class LSoundRawFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rawfileXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }
    // The temporary stream is closed at the end of its statement, so the file is complete when the
    // path is returned. Writing the same name again replaces the content.
    std::string Write(const char* name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    static std::vector<float> Read(LSoundSource& source, long long frames)
    {
        // The fill value of -9 exposes samples that a read left untouched, which matters where
        // silence is expected. The size counts samples, so it is frames times channels.
        std::vector<float> out(frames * source->GetChannels(), -9.0f);
        source->Read(out.data(), frames);
        return out;
    }
    static std::string Stored(const char* section, const char* name)
    {
        char text[260];
        return LUserSettingGetString(section, name, "<none>", text) ? text : "<none>";
    }

    std::string m_dir;
};

// A fixed generator, so that a seed yields the same bytes on each run. The unsigned state wraps by
// definition, and bits 16 to 23 are used because the low bits of such a generator repeat quickly.
std::vector<unsigned char> Bytes(size_t n, unsigned seed)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<unsigned char>(seed >> 16);
    }
    return bytes;
}

// The first sample of a one-byte type as the raw readers convert it.
// The first sample of the bytes as the raw readers convert type T.
template <class T>
float First(const unsigned char* bytes)
{
    T stored;
    // Copied, since the bytes need not be aligned for T.
    std::memcpy(&stored, bytes, sizeof stored);
    float out = 0;
    ConvertSamplesIn<T>(&out, &stored, 1);
    return out;
}

} // namespace

// With nothing stored, the constructor arguments come back unchanged and both match flags are off.
// The VOX record supplies its own defaults: 8,000 Hz, one channel, codec 0.
TEST_F(LSoundRawFileTest, RecordsLoadTheirDefaultsFromEmptySections)
{
    const LRawSettings raw(szDefaultRawAudioHeader, 44100, 1, kLRawCodecPCM16);
    EXPECT_STREQ(szDefaultRawAudioHeader, "RawAudio");
    EXPECT_EQ(raw.sampleRate, 44100);
    EXPECT_EQ(raw.channels, 1);
    EXPECT_EQ(raw.codec, 3);
    EXPECT_FALSE(raw.matchSourceChannels);
    EXPECT_FALSE(raw.matchSourceSampleRate);
    const LVoxSettings vox;
    EXPECT_EQ(vox.sampleRate, 8000);
    EXPECT_EQ(vox.channels, 1);
    EXPECT_EQ(vox.codec, 0);
    EXPECT_FALSE(vox.matchSourceChannels);
    EXPECT_FALSE(vox.matchSourceSampleRate);
}

TEST_F(LSoundRawFileTest, SavedKeysAreTheirTextsAndLoadBack)
{
    LRawSettings record(22050, 2, kLRawCodecALaw);
    record.matchSourceSampleRate = true;
    // Saved under the VOX section on purpose: LVoxSettings reads that section, so the record built
    // below must show these values and not its own defaults.
    record.SaveAsDefaultSettings("VoxAudio");
    EXPECT_EQ(Stored("VoxAudio", "SampleRate"), "22050");
    EXPECT_EQ(Stored("VoxAudio", "Channels"), "2");
    EXPECT_EQ(Stored("VoxAudio", "Codec"), "2");
    EXPECT_EQ(Stored("VoxAudio", "MatchSourceChannels"), "0");
    EXPECT_EQ(Stored("VoxAudio", "MatchSourceSampleRate"), "1");
    const LVoxSettings loaded;
    EXPECT_EQ(loaded.sampleRate, 22050);
    EXPECT_EQ(loaded.channels, 2);
    EXPECT_EQ(loaded.codec, 2);
    EXPECT_FALSE(loaded.matchSourceChannels);
    EXPECT_TRUE(loaded.matchSourceSampleRate);
    // A record never holds or writes 0 channels.
    record.channels = 0;
    record.SaveAsDefaultSettings("RawAudio");
    // The zero is turned into 1 at the latest on saving.
    EXPECT_EQ(Stored("RawAudio", "Channels"), "1");
}

TEST_F(LSoundRawFileTest, StoredChannelCountsAndFlagTextsAreReadSafely)
{
    struct Case {
        const char* channels;
        int expected;
    } counts[] = {{"0", 1}, {"3", 3}, {"255", 255}, {"256", 1}, {"-2", 1}, {"", 4}};
    for (const Case& c : counts) {
        SCOPED_TRACE(c.channels);
        LUserSettingSetString("RawAudio", "Channels", c.channels);
        EXPECT_EQ(LRawSettings("RawAudio", 44100, 4, 3).channels, c.expected);
    }
    // Set when stored, not empty, and not beginning with '0'.
    struct Flag {
        const char* text;
        bool set;
    } flags[] = {{"1", true}, {"yes", true}, {"0", false}, {"01", false}, {"", false}};
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.text);
        LUserSettingSetString("RawAudio", "MatchSourceChannels", f.text);
        LUserSettingSetString("RawAudio", "MatchSourceSampleRate", f.text);
        // "01" is false although its number is not zero, because only the first character decides.
        const LRawSettings record("RawAudio", 44100, 1, 3);
        EXPECT_EQ(record.matchSourceChannels, f.set);
        EXPECT_EQ(record.matchSourceSampleRate, f.set);
    }
}

TEST_F(LSoundRawFileTest, OpenSourceBuildsTheCodecsReader)
{
    struct Case {
        int codec;
        std::vector<unsigned char> bytes; // 8 bytes
        float peak;
        long long frames; // stereo frames of the 8 bytes
        float (*first)(const unsigned char*);
    } cases[] = {
        {kLRawCodecULaw, {0x00, 1, 2, 3, 4, 5, 6, 7}, 1.0f, 4, &First<LSFULAW>},
        {kLRawCodecALaw, {0x00, 1, 2, 3, 4, 5, 6, 7}, 1.0f, 4, &First<LSFALAW>},
        {kLRawCodecPCM16, {0x00, 0x40, 0, 0, 0, 0, 0, 0}, kLSoundPeakPCM, 2, &First<LSF16>},
        {kLRawCodecU8, {0xC0, 0, 0, 0, 0, 0, 0, 0}, kLSoundPeakPCM, 4, &First<LSFU8>},
        {kLRawCodecS8, {0xC0, 0, 0, 0, 0, 0, 0, 0}, kLSoundPeakPCM, 4, &First<LSFS8>},
        {kLRawCodecPCMBE16, {0x00, 0x40, 0, 0, 0, 0, 0, 0}, kLSoundPeakPCM, 2, &First<LSFBE16>},
        {kLRawCodecFloat32, {0x00, 0x00, 0xC0, 0xBF, 0, 0, 0, 0}, 16.0f, 1, &First<LSFF32>},
        {kLRawCodecFloatBE32, {0x00, 0x00, 0xC0, 0xBF, 0, 0, 0, 0}, 16.0f, 1, &First<LSFFRE32>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string path = Write("in.raw", c.bytes);
        LSoundSource source = LRawFile::OpenSource(path.c_str(), LRawSettings(11025, 2, c.codec));
        ASSERT_EQ(source->GetError(), 0);
        EXPECT_EQ(source->GetSampleRate(), 11025);
        EXPECT_EQ(source->GetChannels(), 2);
        EXPECT_FLOAT_EQ(source->GetMaxMagnitude(), c.peak);
        EXPECT_EQ(source->GetEndSample(), c.frames);
        // The first sample must match a direct conversion of the same bytes with the type that
        // belongs to the codec.
        EXPECT_FLOAT_EQ(Read(source, 1)[0], c.first(c.bytes.data()));
    }
}

TEST_F(LSoundRawFileTest, OpenSourceErrors)
{
    const std::string path = Write("in.raw", {1, 2, 3, 4});
    // Numbers outside the known codecs give an error source even though the file exists.
    for (int codec : {-1, 9, 100}) {
        LSoundSource source = LRawFile::OpenSource(path.c_str(), LRawSettings(8000, 1, codec));
        EXPECT_TRUE(source.IsErrorSource()) << codec;
        EXPECT_EQ(source->GetError(), kLSoundErrorNoSource);
    }
    const std::string missing = m_dir + "/missing.raw";
    EXPECT_EQ(LRawFile::OpenSource(missing.c_str(), LRawSettings(8000, 1, 3))->GetError(), kLSoundErrorCannotOpen);
    // Codec 0 goes to the VOX decoder and codec 3 to a PCM reader, so both have to report the
    // missing file.
    EXPECT_EQ(LRawFile::OpenSource(missing.c_str(), LRawSettings(8000, 1, 0))->GetError(), kLSoundErrorCannotOpen);
    // A folder is no file to read.
    EXPECT_EQ(LRawFile::OpenSource(m_dir.c_str(), LRawSettings(8000, 1, 0))->GetError(), kLSoundErrorCannotOpen);
    EXPECT_EQ(LRawFile::OpenSource(m_dir.c_str(), LRawSettings(8000, 1, 3))->GetError(), kLSoundErrorCannotOpen);
    // A rate of 0 is replaced by 44,100, but the source carries a format error all the same.
    LSoundSource noRate = LRawFile::OpenSource(path.c_str(), LRawSettings(0, 1, 0));
    EXPECT_EQ(noRate->GetSampleRate(), 44100);
    EXPECT_EQ(noRate->GetError(), kLSoundErrorFormat);
}

TEST_F(LSoundRawFileTest, VoxDecodesHighNibbleFirstThroughTheLeakyPredictor)
{
    // Taken high nibble first, the two bytes give the codes 7, 8, 0 and 0, hence four samples.
    const std::string path = Write("in.vox", {0x78, 0x00});
    LSoundSource source = LRawFile::OpenSource(path.c_str(), LVoxSettings());
    ASSERT_EQ(source->GetError(), 0);
    EXPECT_NE(dynamic_cast<LSRCVOX*>(source.Get()), nullptr);
    EXPECT_EQ(source->GetSampleRate(), 8000);
    EXPECT_EQ(source->GetChannels(), 1);
    EXPECT_FLOAT_EQ(source->GetMaxMagnitude(), 2097152.0f);
    EXPECT_EQ(source->GetEndSample(), 4);
    // Code 7 at step 16: 240 x 16; index 0 + 8. Code 8 at step 34: the
    // leak takes 3840 / 64, then -16 x 34; index 8 - 1. Code 0 at step 31
    // (index 7): 3236 - 50 + 16 x 31, index 6; then step 28.
    const int p0 = 3840, p1 = p0 - p0 / 64 - 16 * 34, p2 = p1 - p1 / 64 + 16 * 31, p3 = p2 - p2 / 64 + 16 * 28;
    // The predictor runs through 3840, 3236, 3682 and 4073, with the leak truncated to whole
    // numbers (3236 / 64 is 50). Asking for six samples also covers two past the end, which are
    // silent.
    const std::vector<float> samples = Read(source, 6);
    const float expected[] = {p0 / 262144.0f, p1 / 262144.0f, p2 / 262144.0f, p3 / 262144.0f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(samples[i], expected[i]) << i;
    // The position counts the samples asked for, so it goes beyond the end at 4.
    EXPECT_EQ(source->GetPositionSample(), 6);
}

TEST_F(LSoundRawFileTest, VoxReadsInPiecesAsAtOnce)
{
    const std::vector<unsigned char> bytes = Bytes(1000, 7);
    const std::string path = Write("in.vox", bytes);
    LSoundSource whole = LRawFile::OpenSourceADPCM(path.c_str(), 8000, 2);
    // The 2 passed as channel count has no effect, as the decoder is always mono. The 1,000 bytes
    // give 2,000 samples.
    EXPECT_EQ(whole->GetChannels(), 1);
    EXPECT_EQ(whole->GetEndSample(), 2000);
    const std::vector<float> all = Read(whole, 2000);
    // Odd pieces leave a nibble pending between reads.
    for (const std::vector<long long>& pieces :
         std::vector<std::vector<long long>>{{3, 1}, {1, 1, 1, 1}, {3, 3, 5, 7, 1982}, {999, 1001}}) {
        LSoundSource source = LRawFile::OpenSourceADPCM(path.c_str(), 8000, 1);
        std::vector<float> got;
        for (long long n : pieces) {
            const std::vector<float> part = Read(source, n);
            got.insert(got.end(), part.begin(), part.end());
        }
        // Each split is compared with the start of the single read, for as many samples as it
        // covers: 4 in the first two splits, 2,000 in the others.
        ASSERT_EQ(std::vector<float>(all.begin(), all.begin() + got.size()), got) << pieces.size();
        EXPECT_EQ(source->GetPositionSample(), static_cast<long long>(got.size()));
    }
    // Past the end: silence, not the drift of zero codes.
    const std::vector<float> after = Read(whole, 5);
    EXPECT_EQ(after, std::vector<float>(5, 0.0f));
}

TEST_F(LSoundRawFileTest, VoxServesRequestsLargerThanItsBuffer)
{
    // 30,000 bytes hold 60,000 samples, so the request for 70,000 ends in 10,000 samples of
    // silence.
    const std::string path = Write("big.vox", Bytes(30000, 3));
    LSoundSource whole = LRawFile::OpenSourceADPCM(path.c_str(), 8000);
    const std::vector<float> all = Read(whole, 70000);
    LSoundSource pieces = LRawFile::OpenSourceADPCM(path.c_str(), 8000);
    std::vector<float> got;
    while (got.size() < all.size()) {
        const std::vector<float> part = Read(pieces, 8192);
        got.insert(got.end(), part.begin(), part.end());
    }
    // Nine pieces of 8,192 make 73,728 samples, so the surplus is cut before the comparison.
    got.resize(all.size());
    EXPECT_EQ(got, all);
    // The last coded sample is not zero, which shows that decoding reached the end of the data and
    // silence starts exactly at 60,000.
    EXPECT_NE(all[59999], 0.0f);
    for (size_t i = 60000; i < all.size(); ++i)
        ASSERT_EQ(all[i], 0.0f) << i;
}

TEST_F(LSoundRawFileTest, VoxSeekGoesToTheByteOfTheSampleAndItsHighNibble)
{
    const std::vector<unsigned char> bytes = Bytes(20, 11);
    const std::string path = Write("in.vox", bytes);
    // A fresh decoder over the bytes from byte 3 on.
    const std::string tail = Write("tail.vox", std::vector<unsigned char>(bytes.begin() + 3, bytes.end()));
    LSoundSource fromByte3 = LRawFile::OpenSourceADPCM(tail.c_str(), 8000);
    const std::vector<float> expected = Read(fromByte3, 4);
    // Both 6 and 7 lie in byte 3 and play from its high nibble, so they sound the same. The
    // position still reports the sample that was asked for.
    for (long long sample : {6, 7}) {
        LSoundSource source = LRawFile::OpenSourceADPCM(path.c_str(), 8000);
        source->Seek(sample);
        EXPECT_EQ(source->GetPositionSample(), sample);
        EXPECT_EQ(Read(source, 4), expected) << sample;
        EXPECT_EQ(source->GetPositionSample(), sample + 4);
    }
    // A nibble held back by an odd read is not played at the new place.
    LSoundSource source = LRawFile::OpenSourceADPCM(path.c_str(), 8000);
    Read(source, 1);
    source->Seek(6);
    const std::vector<float> afterSeek = Read(source, 4);
    LSoundSource fromByte3WithState = LRawFile::OpenSourceADPCM(path.c_str(), 8000);
    Read(fromByte3WithState, 1);
    fromByte3WithState->Seek(6);
    EXPECT_EQ(Read(fromByte3WithState, 4), afterSeek);
    // A negative place is silence up to the start of the file.
    LSoundSource early = LRawFile::OpenSourceADPCM(path.c_str(), 8000);
    early->Seek(-2);
    const std::vector<float> firsts = Read(early, 6);
    LSoundSource fresh = LRawFile::OpenSourceADPCM(path.c_str(), 8000);
    const std::vector<float> start = Read(fresh, 4);
    // The two silent samples must not touch the decoder: what follows them equals the first four
    // samples of a fresh source.
    EXPECT_EQ(std::vector<float>(firsts.begin(), firsts.begin() + 2), std::vector<float>(2, 0.0f));
    EXPECT_EQ(std::vector<float>(firsts.begin() + 2, firsts.end()), start);
}

TEST_F(LSoundRawFileTest, VoxErrors)
{
    const std::string missing = m_dir + "/missing.vox";
    LSoundSource none = LRawFile::OpenSourceADPCM(missing.c_str(), 8000);
    EXPECT_EQ(none->GetError(), kLSoundErrorCannotOpen);
    EXPECT_EQ(none->GetEndSample(), 0);
    // A source that failed to open can still be read; it has no length and fills the buffer with
    // zeros.
    EXPECT_EQ(Read(none, 3), std::vector<float>(3, 0.0f));
    const std::string path = Write("in.vox", {0x12});
    // A negative rate is treated like 0: 44,100 is reported together with a format error.
    LSoundSource negative = LRawFile::OpenSourceADPCM(path.c_str(), -5);
    EXPECT_EQ(negative->GetSampleRate(), 44100);
    EXPECT_EQ(negative->GetError(), kLSoundErrorFormat);
    const std::string empty = Write("empty.vox", {});
    LSoundSource nothing = LRawFile::OpenSourceADPCM(empty.c_str(), 8000);
    // An empty file is no error, just a source of length 0 that reads as silence.
    EXPECT_EQ(nothing->GetError(), 0);
    EXPECT_EQ(nothing->GetEndSample(), 0);
    EXPECT_EQ(Read(nothing, 2), std::vector<float>(2, 0.0f));
}
