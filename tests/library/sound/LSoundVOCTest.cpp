// The VOC reader: sox-made files of each kind sox writes give sox's own
// samples; hand-made block lists for repeats, silence, the ADPCM variants
// and the refusals of broken and hostile files; opens on several threads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "library/sound/LSoundVOC.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

// Turns byte strings built by the helpers below into files in the scratch directory and opens them
// with the reader under test.
class VocTest : public soundtest::SoxScratchTest {
protected:
    VocTest() : SoxScratchTest("voc") {}
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is handed to a reader.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    // Every call rewrites the same t.voc. Take what you need from a source before the next Open,
    // or give the file its own name through Write.
    LSoundSource Open(const std::string& bytes) const { return LVocFile::OpenSource(Write("t.voc", bytes).c_str()); }
    // The end sample is a count of frames; the vector returned holds that many times the channels.
    // The tests call this on a source just opened.
    static std::vector<float> PullAll(LSoundSource& source)
    {
        return soundtest::Pull(source, source->GetEndSample());
    }
};

// Low byte first by shifting, so the result does not depend on the byte order of the machine.
std::string LE16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }
std::string LE32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// Takes ints so that values above 127, such as 0xD5, can be listed without a cast each.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}
// The explicit length of 20 covers the 19 characters and the 0x1A. Then come the offset of the
// first block, 26, the version and its check word: ~0x010A + 0x1234, cut to 16 bits, is 0x1129.
// The whole is 26 bytes, which is why the tests below patch the first block from offset 26.
const std::string kHeader = std::string("Creative Voice File\x1a", 20) + LE16(26) + LE16(0x010A) + LE16(0x1129);
// A type byte and a length of three bytes, low byte first. The length counts the body alone, not
// these four bytes.
std::string Block(int type, const std::string& body)
{
    const uint32_t n = uint32_t(body.size());
    return std::string{char(type), char(n), char(n >> 8), char(n >> 16)} + body;
}
// The time constant gives the rate as 1000000 / (256 - constant): 156 stands for 10,000 Hz. The
// two field bytes count towards the block's length, so it is the data size plus 2.
std::string Sound(int timeConstant, int compression, const std::string& data)
{
    return Block(1, Bytes({timeConstant, compression}) + data);
}
// The fields take 12 bytes ahead of the data: rate, bits, channels, codec and four reserved zeros.
std::string NewSound(uint32_t rate, int bits, int channels, uint16_t codec, const std::string& data)
{
    return Block(9, LE32(rate) + Bytes({bits, channels}) + LE16(codec) + std::string(4, '\0') + data);
}
// The end block is one zero byte with no length. It is built by count because a string made from
// the literal "\0" would be empty.
const std::string kEnd(1, '\0');

// 128 is silence and 255 is exactly 1.0, so byte 0 comes out slightly below -1.0.
float U8(int b) { return (b - 128) / 127.0f; }
// Full scale is 2^19 - 1, the largest signed value of 20 bits.
float From20(int v) { return v / 524287.0f; }

TEST_F(VocTest, SoxFilesReadAsSoxDecodesThem)
{
    struct Case {
        const char* options;
        int channels;
        double scale; // ours over sox's full scale
    } cases[] = {
        {"-e unsigned -b 8", 1, 127.0 / 128},
        {"-e unsigned -b 8", 2, 127.0 / 128}, // an extended block sets the channels
        {"-e signed -b 16", 1, 32767.0 / 32768},
        {"-e signed -b 16", 2, 32767.0 / 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " channels " + std::to_string(c.channels));
        const std::string path = Path("sox.voc"), raw = Path("sox.f32");
        // The -D option turns off dither here and in the conversion below; its random noise would
        // break the comparison. The signal is 2.5 seconds at 8,000 Hz, about 20,000 frames.
        ASSERT_EQ(Run("sox -D -n -r 8000 -c " + std::to_string(c.channels) + " " + c.options + " " + path +
                      " synth 2.5 sine 440 sine 1500 gain -1"),
                  0);
        ASSERT_EQ(Run("sox -D " + path + " -t f32 -L " + raw), 0);
        const std::string bytes = ReadBytes(raw);
        std::vector<float> theirs(bytes.size() / 4);
        std::memcpy(theirs.data(), bytes.data(), theirs.size() * 4);

        LSoundSource source = LVocFile::OpenSource(path.c_str());
        ASSERT_EQ(source->GetError(), 0);
        EXPECT_EQ(source->GetSampleRate(), 8000);
        ASSERT_EQ(source->GetChannels(), c.channels);
        const std::vector<float> ours = PullAll(source);
        ASSERT_EQ(ours.size(), theirs.size());
        // Guards against two short or empty results that would agree with each other.
        ASSERT_GT(ours.size(), 19900u * c.channels);
        // The reader divides 8-bit data by 127 and 16-bit data by 32767, while sox divides by 128
        // and 32768. The scale brings our values to sox's before the difference is taken.
        double worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::fabs(ours[i] * c.scale - theirs[i]));
        EXPECT_LE(worst, 1e-6);
        // A seek into the middle must give the same samples, bit for bit, as reading from the
        // start.
        source->Seek(12345);
        std::vector<float> piece(100 * c.channels);
        source->Read(piece.data(), 100);
        EXPECT_EQ(piece, std::vector<float>(ours.begin() + 12345 * c.channels, ours.begin() + 12445 * c.channels));
    }
}

TEST_F(VocTest, BlockList)
{
    // One 8-bit block, time constant 156: 10,000 Hz.
    std::string data;
    // The cast keeps the low eight bits, so the data wraps: the last byte is 999 * 7 = 6993, or
    // 81.
    for (int i = 0; i < 1000; ++i)
        data += char(i * 7);
    LSoundSource plain = Open(kHeader + Sound(156, 0, data) + kEnd);
    ASSERT_EQ(plain->GetError(), 0);
    EXPECT_EQ(plain->GetSampleRate(), 10000);
    EXPECT_EQ(plain->GetChannels(), 1);
    ASSERT_EQ(plain->GetEndSample(), 1000);
    std::vector<float> got = PullAll(plain);
    EXPECT_EQ(got[999], U8(uint8_t(999 * 7)));

    // A repeat count of 2 plays the block three times; after the end of
    // the repeat (a block of no length) the list goes on, with a silence
    // of 3 samples; the first rate holds.
    const std::string list = kHeader + Block(6, LE16(2)) + Sound(156, 0, Bytes({0x90, 0xA0, 0xB0})) +
                             Block(7, "") + Block(2, Bytes({0x10, 0x20})) + Block(3, LE16(2) + Bytes({131})) +
                             Block(5, "a text") + Sound(6, 0, Bytes({0xF0})) + kEnd;
    // The count is 3 * 3 for the repeated block, 2 for the continuation, 3 for the silence, whose
    // stored length is one less than it lasts, and 1 for the last block: 15. That last block's
    // constant 6 would mean 4,000 Hz but leaves the rate alone.
    LSoundSource repeated = Open(list);
    ASSERT_EQ(repeated->GetError(), 0);
    EXPECT_EQ(repeated->GetSampleRate(), 10000);
    ASSERT_EQ(repeated->GetEndSample(), 15);
    const std::vector<float> expected = {U8(0x90), U8(0xA0), U8(0xB0), U8(0x90), U8(0xA0), U8(0xB0), U8(0x90),
                                         U8(0xA0), U8(0xB0), U8(0x10), U8(0x20), 0,        0,        0,
                                         U8(0xF0)};
    // Reads of four frames cross the borders between repeats, blocks and silence.
    EXPECT_EQ(soundtest::Pull(repeated, 15, 4), expected);
    // Each start position, including the end and one past it, must fill the whole buffer. The
    // buffer begins at 1.0, so zeros after frame 14 have to be written, and the position moves by
    // the full 20 frames even beyond the end.
    for (long long at = 0; at <= 16; ++at) {
        repeated->Seek(at);
        std::vector<float> rest(20, 1.0f);
        repeated->Read(rest.data(), 20);
        std::vector<float> want(20, 0.0f);
        for (long long i = at; i < 15; ++i)
            want[i - at] = expected[i];
        EXPECT_EQ(rest, want) << at;
        EXPECT_EQ(repeated->GetPositionSample(), at + 20);
    }

    // Stereo new-format blocks of 16-bit PCM: half as many frames as
    // samples, read interleaved.
    const std::string pcm = LE16(1000) + LE16(0xFC18) + LE16(32767) + LE16(0x8000);
    // 0xFC18 is -1000 and 0x8000 is -32768 as signed 16-bit values. The four samples make two
    // stereo frames and the second block adds one more; its own rate of 8,000 Hz does not replace
    // the first.
    LSoundSource stereo = Open(kHeader + NewSound(22050, 16, 2, 4, pcm) + NewSound(8000, 16, 2, 4, pcm.substr(0, 4)) +
                               kEnd);
    ASSERT_EQ(stereo->GetError(), 0);
    EXPECT_EQ(stereo->GetSampleRate(), 22050);
    ASSERT_EQ(stereo->GetChannels(), 2);
    ASSERT_EQ(stereo->GetEndSample(), 3);
    // The peak is given on the 20-bit scale: 32767 * 16 = 524272.
    EXPECT_EQ(stereo->GetMaxMagnitude(), 524272.0f);
    EXPECT_EQ(PullAll(stereo), (std::vector<float>{1000 / 32767.0f, -1000 / 32767.0f, 1.0f, -32768 / 32767.0f,
                                                   1000 / 32767.0f, -1000 / 32767.0f}));

    // An extended block gives the channels and the rate; A-law data.
    LSoundSource extended =
        Open(kHeader + Block(8, LE16(65536 - 16000) + Bytes({6, 1})) + Sound(200, 0, Bytes({0xD5, 0x55})) + kEnd);
    // The rate word is 65536 - 256000000 / (channels * rate), here 256000000 / 16000 = 16000 for
    // two channels at 8,000 Hz. The bytes 6 and 1 are the codec and the channels less one. They
    // override the sound block after them, whose own fields say another rate and compression 0.
    ASSERT_EQ(extended->GetError(), 0);
    EXPECT_EQ(extended->GetSampleRate(), 8000);
    EXPECT_EQ(extended->GetChannels(), 2);
    EXPECT_EQ(PullAll(extended), (std::vector<float>{8 / 32256.0f, -8 / 32256.0f}));
    // A file without a new-format block does not keep the peak of the
    // one opened before.
    EXPECT_LT(extended->GetMaxMagnitude(), 1.0f);

    // Lengths are bounded by the file: a block running past its end, and
    // one shorter than its own fields that ends the list.
    LSoundSource cut = Open(kHeader + Bytes({1, 0xEA, 0x03, 0}) + Bytes({156, 0}) + "abcd"); // 1,000 bytes said
    // The length bytes say 0x3EA = 1002, two fields and 1,000 samples, but only four data bytes
    // are left in the file.
    ASSERT_EQ(cut->GetError(), 0);
    EXPECT_EQ(cut->GetEndSample(), 4);
    // The five bytes of the second block cannot hold the 12 bytes of fields. The list ends there
    // without an error and keeps the two samples already found.
    std::string truncated = kHeader + Sound(156, 0, "xy") + Block(9, "short");
    LSoundSource shortFields = Open(truncated);
    ASSERT_EQ(shortFields->GetError(), 0);
    EXPECT_EQ(shortFields->GetEndSample(), 2);
    // Sets the first block's length to 0xFFFFFF. It now takes in the rest of the file, so the
    // second block's four header bytes and five body bytes are read as samples too.
    truncated[26 + 1] = char(0xFF);
    truncated[26 + 2] = char(0xFF);
    truncated[26 + 3] = char(0xFF);
    EXPECT_EQ(Open(truncated)->GetEndSample(), 2 + 4 + 5);
}

TEST_F(VocTest, Refusals)
{
    // Together with the sound block ahead of them these make 49 data blocks. One more, the silence
    // in the table, is over the limit, while the 49 alone open below.
    std::string blocks48;
    for (int i = 0; i < 48; ++i)
        blocks48 += Block(2, "a");
    std::string other = kHeader;
    // Replaces nine characters with nine, so the signature changes but the first block still
    // starts at 26.
    other.replace(6, 9, "_VOC_File");
    struct Refusal {
        const char* what;
        std::string bytes;
        int code;
    } refusals[] = {
        {"first block the end", kHeader + kEnd + Sound(156, 0, "abc"), kLSoundErrorFormat},
        {"no sound block", kHeader + Block(5, "text") + Block(4, LE16(1)), kLSoundErrorFormat},
        {"nothing after the header", kHeader, kLSoundErrorFormat},
        {"fifty data blocks", kHeader + Sound(156, 0, "a") + blocks48 + Block(3, LE16(9) + "x") + kEnd,
         kLSoundErrorLimit},
        {"the other VOC kind", other + Sound(156, 0, "abc"), kLSoundErrorNoCodec},
        {"another file", "Creative Voice Fill" + kHeader.substr(19) + Sound(156, 0, "abc"), kLSoundErrorFormat},
        {"truncated header", kHeader.substr(0, 25), kLSoundErrorFormat},
        {"no rate", kHeader + NewSound(0, 8, 1, 0, "abc"), kLSoundErrorFormat},
        {"no channels", kHeader + NewSound(8000, 8, 0, 0, "abc"), kLSoundErrorFormat},
    };
    // A refused file still gives a source that can be read: its channel count must not be zero, as
    // the read below divides by it.
    for (const Refusal& r : refusals) {
        LSoundSource source = Open(r.bytes);
        EXPECT_EQ(source->GetError(), r.code) << r.what;
        std::vector<float> block(64);
        source->Read(block.data(), 64 / source->GetChannels());
    }
    LSoundSource most = Open(kHeader + Sound(156, 0, "a") + blocks48 + kEnd);
    EXPECT_EQ(most->GetError(), 0);
    EXPECT_EQ(most->GetEndSample(), 49);
    EXPECT_EQ(LVocFile::OpenSource(Path("missing.voc").c_str())->GetError(), kLSoundErrorCannotOpen);
}

TEST_F(VocTest, ADPCMVariants)
{
    // Turns 8-bit decoder values into samples: 128 is the middle, and 4096 lifts 8 bits to 20.
    const auto r = [](std::initializer_list<int> references) {
        std::vector<float> out;
        for (int v : references)
            out.push_back(From20((v - 128) * 4096));
        return out;
    };
    // The same for 16-bit predictors, which need only a factor of 16 to reach 20 bits.
    const auto p = [](std::initializer_list<int> predictors) {
        std::vector<float> out;
        for (int v : predictors)
            out.push_back(From20(v * 16));
        return out;
    };
    // The 4-bit case by hand, high nibble first: codes 1 and 1 add 1 each, giving 130. Code 7 adds
    // 7 and raises the shift, so the next 7 adds 14, giving 151. F is minus 7 at shift 2, or -28,
    // giving 123. Code 0 changes nothing but lowers the shift, so the next F takes 28 again, and
    // the one after it 56, giving 39. The last two stop at 0.
    struct Case {
        const char* what;
        // After the reference byte, a data byte holds two codes of 4 bits, three of 3, 3 and 2
        // bits, or four of 2 bits. So two data bytes give 1 + 6 = 7 samples in the 2.6-bit case
        // and 1 + 8 = 9 in the 2-bit case.
        std::string block;
        // The 2-bit case starts with a step of 4 that doubles on every nonzero code: 128 + 4 + 8 +
        // 16 + 32 = 188, then code 3 takes 32 away and the zeros hold 156.
        std::vector<float> samples;
    } cases[] = {
        // The reference byte, then codes with the shift rising on large
        // steps and falling on none; the value stays within 0..255.
        {"4-bit", Sound(156, 1, Bytes({128, 0x11, 0x77, 0xF0, 0xFF, 0xFF})),
         r({128, 129, 130, 137, 151, 123, 123, 95, 39, 0, 0})},
        {"2.6-bit", Sound(156, 2, Bytes({128, 0x6D, 0xE0})), r({128, 131, 137, 141, 117, 117, 117})},
        {"2-bit", Sound(156, 3, Bytes({128, 0x55, 0xC0})), r({128, 132, 140, 156, 188, 156, 156, 156, 156})},
        // A predictor word, then four codes a word; no codes left for the
        // last four samples.
        {"4-bit for 16-bit data", NewSound(8000, 4, 1, 8192, Bytes({0, 0, 0x34, 0x12, 0x00, 0xC0})),
         p({0, 319, 763, 1331, 632, 718, 794, 860, 0, 0, 0, 0})},
    };
    // The last case counts two samples for each of its six bytes, the predictor word included.
    // That makes 12, though the two code words fill only eight.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LSoundSource source = Open(kHeader + c.block + kEnd);
        ASSERT_EQ(source->GetError(), 0);
        const long long n = static_cast<long long>(c.samples.size());
        ASSERT_EQ(source->GetEndSample(), n);
        EXPECT_EQ(PullAll(source), c.samples);
        // Reads that end inside a byte and seeks anywhere give the same.
        for (long long block = 1; block <= 3; ++block) {
            source->Seek(0);
            EXPECT_EQ(soundtest::Pull(source, n, block), c.samples) << block;
        }
        // Going backwards, no seek can continue from the read before it. A sample depends on the
        // codes since the reference byte, so the decoder's value and shift have to be rebuilt for
        // every position. The start value -5 lies outside the range of samples.
        for (long long at = n - 1; at >= 0; --at) {
            source->Seek(at);
            float sample = -5;
            source->Read(&sample, 1);
            EXPECT_EQ(sample, c.samples[at]) << at;
        }
    }
    // The reference byte starts every data block again.
    LSoundSource twice = Open(kHeader + Sound(156, 1, Bytes({128, 0x77})) + Block(2, Bytes({64, 0x11})) + kEnd);
    ASSERT_EQ(twice->GetEndSample(), 6);
    // The second block starts from its own reference, 64, and its codes add 1 each, so the shift
    // raised by 0x77 is dropped along with the old value.
    EXPECT_EQ(PullAll(twice), r({128, 135, 149, 64, 65, 66}));
}

TEST_F(VocTest, OpensOnSeveralThreadsKeepTheirOwnFiles)
{
    // The two files differ in rate, channels and length, so state shared between opens would show
    // up as a mixture of both.
    const std::string mono = Write("mono.voc", kHeader + Sound(156, 0, std::string(300, 'a')) + kEnd);
    // 400 bytes are 100 stereo frames of 16 bits, and a repeat count of 1 plays them twice: 200
    // frames.
    const std::string stereo =
        Write("stereo.voc", kHeader + Block(6, LE16(1)) + NewSound(44100, 16, 2, 4, std::string(400, 'b')) + kEnd);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it. Each thread writes its own
        // element of wrong, so no lock is needed, and the counts are checked after the join.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Neighbouring threads start on different files and switch on every round.
                const bool first = (i + t) % 2 == 0;
                LSoundSource source = LVocFile::OpenSource((first ? mono : stereo).c_str());
                const bool right = first ? source->GetSampleRate() == 10000 && source->GetChannels() == 1 &&
                                               source->GetEndSample() == 300
                                         : source->GetSampleRate() == 44100 && source->GetChannels() == 2 &&
                                               source->GetEndSample() == 200;
                wrong[t] += right && source->GetError() == 0 ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
