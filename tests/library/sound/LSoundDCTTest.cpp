// Dictation files are built here byte by byte (nothing else writes them),
// their audio channels made by sox, and read back through the reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/core/LBlowFish.h"
#include "library/core/LStream.h"
#include "library/sound/LSoundDCT.h"
#include "library/sound/LSoundFilePCM.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

// Checks a reader of dictation files against files assembled in memory. DCTFile holds the parts,
// Build turns them into bytes and Write puts them in the scratch folder. The tests then read them
// back in two ways: through RunJob, which gives a result, the parsed metadata and the bytes of the
// channels, and through LDCTSoundSource::Open, which gives samples or an error number. Channel
// data comes from sox, so comparisons are made with the same WAV files read directly. ErrorProcess
// keeps the last reported text, which RunJob hands on to the test.
class ErrorProcess : public LProcessInterfaceVoid {
public:
    void SetError(const char* text) override { error = text; }
    std::string error;
};

// The name goes out through Short, so it must fit a one-byte length (255 at most); the data goes
// through Item and is enciphered along with the rest.
struct Attachment {
    std::string name;
    std::string data;
};

// The parts of a file; Build lays them out.
struct DCTFile {
    unsigned version = 3;
    // Bit 0 ends the file after the header, bit 1 asks for enciphering and bit 2 adds the
    // attachment list. So 2 | 4 gives an enciphered file with attachments.
    uint32_t flags = 0;
    std::string key; // enciphers when set (and flag bit 1 is set)
    // Eleven strings in file order: the reader puts the first in meta.first and the other ten in
    // meta.fields[0] to [9].
    std::vector<std::string> texts = {"first", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10"};
    std::string notes = "notes";
    std::vector<Attachment> attachments;
    std::vector<std::string> channels;
    // Added to the stored length only, never to the bytes. A value of 1 makes the file claim one
    // byte more than it has.
    int lengthDelta = 0;
    // Changes the count byte alone; the items in channels are still written after it.
    int channelCount = -1; // -1: the number of channels
    // The all-ones value means "use the real length", so it cannot itself be stored as a false
    // one. The test of a huge length uses 0xFFFFFFF0 instead.
    uint32_t notesLength = 0xFFFFFFFF; // otherwise stored in place of the real length

    // Appends the parts strictly in file order and patches the length last, once the size is
    // known. The members are left alone, so one DCTFile can be built repeatedly.
    std::string Build() const
    {
        std::string b;
        U16(b, version);
        U32(b, 0); // the length, filled in below
        U32(b, flags);
        U32(b, 0x11223344);
        U32(b, 0x55667788);
        // Versions 0 and 1 have no enciphering: with them bit 1 changes nothing, and no check byte
        // is written.
        const bool cipher = (flags & 2) && version >= 2;
        if (cipher) {
            unsigned sum = 0;
            for (unsigned char c : key)
                sum += c;
            // The key check is the low byte of the sum of the key's bytes. "secret" adds up to
            // 646, which is stored as 646 - 512 = 134.
            b += static_cast<char>(sum & 0xFF);
        }
        if (!(flags & 1)) {
            U32(b, 1700000000);
            for (const std::string& t : texts)
                Short(b, t);
            b += static_cast<char>(50);
            Item(b, notes, cipher, notesLength);
            if (flags & 4) {
                b += static_cast<char>(attachments.size());
                for (const Attachment& a : attachments) {
                    Short(b, a.name);
                    Item(b, a.data, cipher);
                }
            }
            // From version 1 on, a count byte precedes the channels and each has its own length.
            // Version 0 has neither: the first channel's raw bytes simply run to the end of the
            // file.
            if (version >= 1) {
                b += static_cast<char>(channelCount < 0 ? channels.size() : channelCount);
                for (const std::string& c : channels)
                    Item(b, c, cipher);
            } else if (!channels.empty()) {
                b += channels[0];
            }
        }
        // The length covers the whole file, header included. It sits at offset 2, right after the
        // 16-bit version, lowest byte first; anything added before it would move the patch below.
        const uint32_t length = static_cast<uint32_t>(b.size() + lengthDelta);
        for (int i = 0; i < 4; ++i)
            b[2 + i] = static_cast<char>(length >> (8 * i));
        return b;
    }

    static void U16(std::string& b, unsigned v)
    {
        b += static_cast<char>(v);
        b += static_cast<char>(v >> 8);
    }
    static void U32(std::string& b, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>(v >> (8 * i));
    }
    static void Short(std::string& b, const std::string& s)
    {
        b += static_cast<char>(s.size());
        b += s;
    }
    // The stored length is that of the data before padding, so the reader can drop the padding
    // again. An enciphered item therefore takes up more bytes than its length says.
    void Item(std::string& b, const std::string& data, bool cipher, uint32_t storedLength = 0xFFFFFFFF) const
    {
        U32(b, storedLength != 0xFFFFFFFF ? storedLength : static_cast<uint32_t>(data.size()));
        if (!cipher) {
            b += data;
            return;
        }
        std::string padded = data;
        // The cipher works on 8-byte blocks, so the data is filled up with zeros to a multiple of
        // 8: 21 bytes become (21 + 7) / 8 * 8 = 24, and 24 stay 24.
        padded.resize((data.size() + 7) / 8 * 8, '\0');
        // A new cipher object per item, so each item is enciphered from the same starting state
        // and does not depend on those before it.
        LBlowFish fish;
        fish.SetKey(key.c_str());
        fish.Encode(reinterpret_cast<unsigned char*>(padded.data()), padded.size());
        b += padded;
    }
};

// Reads interleaved samples from the current position on. The buffer starts as zeros, so frames
// that a source leaves unwritten past its end compare as silence.
std::vector<float> ReadAll(LSoundSource& source, long long frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * source->GetChannels());
    source->Read(out.data(), frames);
    return out;
}

class DCTTest : public soundtest::SoxScratchTest {
protected:
    DCTTest() : SoxScratchTest("sounddct") {}

    // A sox-made WAV's bytes.
    std::string Wav(const std::string& name, int channels, const std::string& effect)
    {
        const std::string path = Path(name);
        EXPECT_EQ(Run("sox -n -r 8000 -b 16 -c " + std::to_string(channels) + " " + path + " " + effect), 0);
        return ReadBytes(path);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The job's result with a key, and the error it reported.
    int RunJob(const std::string& path, const std::string& key, LProcessDCTRead& job, std::string& error)
    {
        // Fresh for each run, so an error text left from an earlier run cannot reach the caller.
        ErrorProcess pi;
        std::snprintf(job.path, sizeof(job.path), "%s", path.c_str());
        std::snprintf(job.key, sizeof(job.key), "%s", key.c_str());
        const int result = Process(pi, job);
        error = pi.error;
        return result;
    }
    // Built from pointer and size, because the data may contain zero bytes that would end a C
    // string early.
    static std::string Bytes(const LSizedArray<unsigned char>& a)
    {
        return std::string(reinterpret_cast<const char*>(a.Get()), a.GetSize());
    }
};

// Covers a clear version 3 file from end to end: first the job's parsed parts, then the sound
// source's samples.
TEST_F(DCTTest, FieldsNotesAttachmentsAndOneChannel)
{
    DCTFile f;
    f.flags = 4;
    // Each of CR LF, LF CR and a lone CR must come back as one newline, while two LFs in a row
    // stay two, so the blank line before "five" survives.
    f.notes = "one\r\ntwo\rthree\n\rfour\n\nfive";
    // The explicit size of 3 keeps the leading zero byte; without it the string would be empty.
    f.attachments = {{"a.txt", "hello"}, {"b.bin", std::string("\0\1\2", 3)}};
    const std::string wav = Wav("st.wav", 2, "synth 0.25 sine 440 sine 660");
    f.channels = {wav};
    const std::string path = Write("plain.dct", f.Build());

    LProcessDCTRead job;
    std::string error;
    ASSERT_EQ(RunJob(path, "", job, error), 0) << error;
    EXPECT_EQ(job.meta.version, 3u);
    EXPECT_EQ(job.meta.cipher, LDCTMetaDataRead::kClear);
    EXPECT_EQ(job.meta.value1, 0x11223344u);
    EXPECT_EQ(job.meta.value2, 0x55667788u);
    EXPECT_EQ(job.meta.time, 1700000000u);
    EXPECT_STREQ(job.meta.first, "first");
    EXPECT_STREQ(job.meta.fields[0], "f1");
    EXPECT_STREQ(job.meta.fields[9], "f10");
    EXPECT_EQ(job.meta.byte, 50);
    EXPECT_STREQ(job.meta.notes.GetString(), "one\ntwo\nthree\nfour\n\nfive");
    ASSERT_EQ(job.meta.attachments.GetCount(), 2u);
    const auto* a = job.meta.attachments.GetHead();
    EXPECT_STREQ(a->name, "a.txt"); // version 3 keeps the stored names
    EXPECT_EQ(Bytes(a->data), "hello");
    EXPECT_EQ(Bytes(a->next->data), std::string("\0\1\2", 3));
    ASSERT_EQ(job.audio.GetCount(), 1u);
    EXPECT_EQ(Bytes(job.audio.GetHead()->data), wav);

    // The source is the embedded WAV, channels and samples unchanged.
    LProcessInterfaceVoid pi;
    LSoundSource dct = LDCTSoundSource::Open(pi, path.c_str());
    LSoundSource ref = LWaveFile::OpenSource(Path("st.wav").c_str());
    ASSERT_EQ(dct->GetError(), 0);
    EXPECT_EQ(dct->GetChannels(), 2);
    EXPECT_EQ(dct->GetSampleRate(), 8000);
    EXPECT_EQ(dct->GetEndSample(), 2000);
    // The WAV holds 0.25 s at 8000 Hz, that is 2000 frames. Asking for 2100 also compares what
    // both sources do past the end.
    EXPECT_EQ(ReadAll(dct, 2100), ReadAll(ref, 2100));
}

// Each mono file becomes one channel of the result, in file order: sample i of the first is at 2 *
// i and of the second at 2 * i + 1.
TEST_F(DCTTest, TwoMonoChannelsInterleaveAndSeekTogether)
{
    DCTFile f;
    f.channels = {Wav("a.wav", 1, "synth 0.1 sine 300"), Wav("b.wav", 1, "synth 0.1 sine 700")};
    const std::string path = Write("two.dct", f.Build());
    LProcessInterfaceVoid pi;
    LSoundSource dct = LDCTSoundSource::Open(pi, path.c_str());
    ASSERT_EQ(dct->GetError(), 0);
    ASSERT_EQ(dct->GetChannels(), 2);
    LSoundSource a = LWaveFile::OpenSource(Path("a.wav").c_str());
    LSoundSource b = LWaveFile::OpenSource(Path("b.wav").c_str());
    const std::vector<float> got = ReadAll(dct, 800), wantA = ReadAll(a, 800), wantB = ReadAll(b, 800);
    for (size_t i = 0; i < 800; ++i) {
        ASSERT_EQ(got[2 * i], wantA[i]) << i;
        ASSERT_EQ(got[2 * i + 1], wantB[i]) << i;
    }
    // A seek has to move both embedded files; if only one moved, one of the two comparisons below
    // would see the wrong sample.
    dct->Seek(100);
    EXPECT_EQ(dct->GetPositionSample(), 100);
    float frame[2];
    dct->Read(frame, 1);
    EXPECT_EQ(frame[0], wantA[100]);
    EXPECT_EQ(frame[1], wantB[100]);
}

// A stereo file among several channels gives its first channel and reads
// no further than its own buffer.
TEST_F(DCTTest, StereoFileAmongSeveralGivesItsFirstChannel)
{
    DCTFile f;
    f.channels = {Wav("s.wav", 2, "synth 0.05 sine 300 sine 900"), Wav("m.wav", 1, "synth 0.05 sine 500")};
    const std::string path = Write("mixed.dct", f.Build());
    LProcessInterfaceVoid pi;
    LSoundSource dct = LDCTSoundSource::Open(pi, path.c_str());
    ASSERT_EQ(dct->GetError(), 0);
    LSoundSource s = LWaveFile::OpenSource(Path("s.wav").c_str());
    // Both buffers are stereo, so the even places hold the first channel on either side.
    const std::vector<float> got = ReadAll(dct, 400), want = ReadAll(s, 400);
    for (size_t i = 0; i < 400; ++i)
        ASSERT_EQ(got[2 * i], want[2 * i]) << i;
}

TEST_F(DCTTest, VersionZeroHoldsOneChannelAndOldVersionsRenameAttachments)
{
    DCTFile f;
    f.version = 0;
    f.flags = 4;
    f.attachments = {{"memo.txt", "x"}};
    const std::string wav = Wav("m.wav", 1, "synth 0.05 sine 500");
    f.channels = {wav};
    LProcessDCTRead job;
    std::string error;
    ASSERT_EQ(RunJob(Write("v0.dct", f.Build()), "", job, error), 0) << error;
    ASSERT_EQ(job.audio.GetCount(), 1u);
    EXPECT_EQ(Bytes(job.audio.GetHead()->data), wav);
    EXPECT_STREQ(job.meta.attachments.GetHead()->name, "Attachment0memo.txt");
}

TEST_F(DCTTest, EncipheredNeedsTheRightKey)
{
    DCTFile f;
    f.version = 2;
    f.flags = 2 | 4;
    f.key = "secret";
    f.notes = "dictated\r\ntext";
    f.attachments = {{"n", "attached data of 21 b"}};
    const std::string wav = Wav("m.wav", 1, "synth 0.05 sine 500");
    f.channels = {wav};
    const std::string path = Write("cipher.dct", f.Build());

    LProcessDCTRead job;
    std::string error;
    // The job object is used for all the runs below, so each run also shows that results of the
    // one before are replaced.
    ASSERT_EQ(RunJob(path, "secret", job, error), 0) << error;
    EXPECT_EQ(job.meta.cipher, LDCTMetaDataRead::kRightKey);
    EXPECT_STREQ(job.meta.notes.GetString(), "dictated\ntext");
    EXPECT_EQ(Bytes(job.meta.attachments.GetHead()->data), "attached data of 21 b");
    EXPECT_EQ(Bytes(job.audio.GetHead()->data), wav);

    // Without a key: the descriptive fields only.
    ASSERT_EQ(RunJob(path, "", job, error), 0) << error;
    EXPECT_EQ(job.meta.cipher, LDCTMetaDataRead::kNoKey);
    EXPECT_STREQ(job.meta.fields[2], "f3");
    // The run with the right key had filled this list, so it must have been emptied here.
    EXPECT_TRUE(job.audio.IsEmpty());

    // The check is the byte sum: the same letters in another order pass it,
    // a sum one higher fails.
    EXPECT_EQ(RunJob(path, "terces", job, error), 0) << error;
    EXPECT_EQ(job.meta.cipher, LDCTMetaDataRead::kRightKey);
    // The last letter goes from t to u, which raises the sum from 646 to 647 and the check byte
    // from 134 to 135.
    EXPECT_EQ(RunJob(path, "secreu", job, error), 2);
    EXPECT_EQ(error, "Decryption key is incorrect");
    EXPECT_EQ(job.meta.cipher, LDCTMetaDataRead::kWrongKey);

    // The sound source has no key to give.
    LProcessInterfaceVoid pi;
    LSoundSource dct = LDCTSoundSource::Open(pi, path.c_str());
    EXPECT_EQ(dct->GetError(), 6);
}

// Each case spoils one thing in an otherwise good file. The job must give result 2 with the exact
// text, while the sound source reports the same number, 3, for all of them.
TEST_F(DCTTest, BadFilesAreRefused)
{
    const std::string wav = Wav("m.wav", 1, "synth 0.05 sine 500");
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change)(DCTFile&);
        int truncate; // bytes cut from the end
        const char* error;
    };
    const Case cases[] = {
        {"longer", [](DCTFile& f) { f.lengthDelta = 1; }, 0, "Invalid file length"},
        {"shorter", [](DCTFile& f) { f.lengthDelta = -1; }, 0, "Invalid file length"},
        {"version4", [](DCTFile& f) { f.version = 4; }, 0, "Unsupported DCT file format version"},
        {"nochannels", [](DCTFile& f) { f.channelCount = 0; }, 0, "File contains no audio channels"},
        {"33channels", [](DCTFile& f) { f.channelCount = 33; }, 0, "File contains too many audio channels"},
        {"hugenotes", [](DCTFile& f) { f.notesLength = 0xFFFFFFF0u; }, 0, "File read failed"},
        {"truncated", [](DCTFile& f) { f.lengthDelta = -10; }, 10, "File read failed"},
        {"header", [](DCTFile& f) { f.lengthDelta = 0; }, -1, "File read failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DCTFile f;
        f.channels = {wav};
        c.change(f);
        std::string bytes = f.Build();
        // The "truncated" case lowers the stored length by the same 10 bytes, so the length check
        // passes and the failure comes from reading the last item.
        if (c.truncate > 0)
            bytes.resize(bytes.size() - c.truncate);
        // Nine bytes end inside the flags, which take offsets 6 to 9, so not even the header can
        // be read.
        if (c.truncate < 0)
            bytes.resize(9);
        const std::string path = Write(std::string(c.name) + ".dct", bytes);
        LProcessDCTRead job;
        std::string error;
        EXPECT_EQ(RunJob(path, "", job, error), 2);
        EXPECT_EQ(error, c.error);
        LProcessInterfaceVoid pi;
        LSoundSource dct = LDCTSoundSource::Open(pi, path.c_str());
        EXPECT_EQ(dct->GetError(), 3);
    }
    LProcessInterfaceVoid pi;
    // The sound source tells causes apart by number: 4 for a file that is not there, and below 2
    // for a container that reads well but holds no WAV data.
    EXPECT_EQ(LDCTSoundSource::Open(pi, Path("missing.dct").c_str())->GetError(), 4);
    // A channel that is no WAV file.
    DCTFile f;
    f.channels = {"not a wave file"};
    EXPECT_EQ(LDCTSoundSource::Open(pi, Write("junk.dct", f.Build()).c_str())->GetError(), 2);
}

} // namespace

namespace {

// Cut anywhere, with the stored length made to match, an enciphered file
// is refused with a reason and never read past its end.
TEST_F(DCTTest, EveryCutIsRefusedCleanly)
{
    DCTFile f;
    f.version = 2;
    f.flags = 2 | 4;
    f.key = "k";
    f.attachments = {{"n", "data"}};
    f.channels = {Wav("m.wav", 1, "synth 0.01 sine 500")};
    const std::string whole = f.Build();
    // Runs from an empty file up to one that lacks just its last byte; the whole file itself is
    // left out, as it would be accepted.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::string bytes = whole.substr(0, cut);
        // The second condition keeps the patch inside files shorter than 6 bytes. With a cut of 4,
        // only the two length bytes at offsets 2 and 3 exist.
        for (int i = 0; i < 4 && 2 + i < static_cast<int>(bytes.size()); ++i)
            bytes[2 + i] = static_cast<char>(cut >> (8 * i));
        const std::string path = Write("cut.dct", bytes);
        LProcessDCTRead job;
        std::string error;
        ASSERT_EQ(RunJob(path, "k", job, error), 2) << cut;
        ASSERT_FALSE(error.empty()) << cut;
    }
}

} // namespace
