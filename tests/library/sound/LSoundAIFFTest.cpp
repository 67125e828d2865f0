// AIFF, AIFF-C and AU readers: sox-made files of every encoding sox can
// write and the readers decode give sox's own samples; hand-made headers
// for the variants sox does not write, the rate field and the refusals of
// broken and hostile files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/sound/LSoundAIFF.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

// Adds file writing and whole-file reading to the scratch folder of its base, whose Path, Run and
// ReadBytes the tests use throughout.
class AiffAuTest : public soundtest::SoxScratchTest {
protected:
    AiffAuTest() : SoxScratchTest("aiffau") {}
    // Returns the full path, so that a call can stand directly inside OpenSource. The stream
    // closes with its statement, and a file of the same name is replaced.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    // Reads all the frames that the source says it has. The result is interleaved, so its size is
    // frames times channels.
    static std::vector<float> PullAll(LSoundSource& source)
    {
        return soundtest::Pull(source, source->GetEndSample());
    }
    // sox's own decode of a file, as 32-bit floats.
    std::vector<float> SoxFloats(const std::string& path) const
    {
        const std::string out = Path("sox.f32");
        // -D turns dithering off, which would add noise to the comparison. If sox fails, the empty
        // result makes the size check of the caller fail.
        if (Run("sox -D '" + path + "' -t f32 -e floating-point -L '" + out + "'") != 0)
            return {};
        const std::string bytes = ReadBytes(out);
        std::vector<float> samples(bytes.size() / 4);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
        return samples;
    }
};

// The braces build the string from single characters, so zero bytes stay in it, where a C string
// would end at the first one.
std::string BE32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string BE16(uint16_t v) { return std::string{char(v >> 8), char(v)}; }
std::string LE32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// Passing a length writes that number instead of the body's size, for headers that lie. UINT32_MAX
// stands for "use the real size" and so cannot itself be written. An odd body gets a pad byte that
// the length does not count: "odd" has length 3 but takes four bytes.
std::string Chunk(const std::string& id, const std::string& body, uint32_t length = UINT32_MAX)
{
    std::string chunk = id + BE32(length == UINT32_MAX ? uint32_t(body.size()) : length) + body;
    if (body.size() & 1)
        chunk += '\0';
    return chunk;
}
// 8,000 Hz as an 80-bit extended number.
const std::string kRate8000 = BE16(0x400B) + BE32(0xFA000000) + BE32(0);
// The frame count is fixed at 4, also where fewer frames follow. The lengths expected in the tests
// therefore come from the sound data: skip.aiff has two bytes of it and reads as two frames.
std::string Comm(uint16_t channels, uint16_t bits, const std::string& compression = "")
{
    std::string body = BE16(channels) + BE32(4) + BE16(bits) + kRate8000;
    // AIFF-C adds the four-letter compression and an empty name, here a zero length byte and its
    // padding. The explicit 2 is needed because a literal alone would count as empty.
    if (!compression.empty())
        body += compression + std::string("\0\0", 2);
    return Chunk("COMM", body);
}
// Two 32-bit fields, the offset and a block size of 0, come before the samples and are part of the
// chunk's length.
std::string Ssnd(const std::string& samples, uint32_t offset = 0)
{
    return Chunk("SSND", BE32(offset) + BE32(0) + samples);
}
// The size covers the form type and the chunks, but not the eight bytes before them.
std::string Form(const std::string& type, const std::string& chunks)
{
    return "FORM" + BE32(uint32_t(4 + chunks.size())) + type + chunks;
}
// The six fields make 24 bytes, so sound data that follow at once have offset 24.
std::string AuHeader(uint32_t offset, uint32_t length, uint32_t encoding, uint32_t rate, uint32_t channels)
{
    return ".snd" + BE32(offset) + BE32(length) + BE32(encoding) + BE32(rate) + BE32(channels);
}

TEST_F(AiffAuTest, SoxFilesReadAsSoxDecodesThem)
{
    // scale: our full scale over sox's (sox divides by 2^(bits-1), the
    // readers by the largest positive value; G.711 by 32,256).
    struct Case {
        const char* name;
        const char* options;
        double scale;
    } cases[] = {
        {"s8.aiff", "-e signed -b 8", 127.0 / 128},
        {"s16.aiff", "-e signed -b 16", 32767.0 / 32768},
        {"s24.aiff", "-e signed -b 24", 2147483647.0 / 2147483648.0},
        {"s32.aiff", "-e signed -b 32", 2147483647.0 / 2147483648.0},
        {"s16.aifc", "-t aifc -e signed -b 16", 32767.0 / 32768},
        {"f32.aifc", "-t aifc -e floating-point -b 32", 1.0},
        {"f64.aifc", "-t aifc -e floating-point -b 64", 1.0},
        {"ulaw.au", "-e u-law", 32256.0 / 32768},
        {"alaw.au", "-e a-law", 32256.0 / 32768},
        {"s8.au", "-e signed -b 8", 127.0 / 128},
        {"s16.au", "-e signed -b 16", 32767.0 / 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        // 0.9 seconds at 11,025 Hz are about 9,922 stereo frames, over the 19,000 floats asked for
        // below. The gain of -1 dB keeps the peaks from clipping.
        ASSERT_EQ(Run(std::string("sox -D -n -r 11025 -c 2 ") + c.options + " '" + path +
                      "' synth 0.9 sine 440 sine 1500 gain -1"),
                  0);
        const std::vector<float> theirs = SoxFloats(path);
        const std::string extension = path.substr(path.rfind('.'));
        LSoundSource source = extension == ".au" ? LAuFile::OpenSource(path.c_str())
                                                 : LAifFile::OpenSource(path.c_str());
        ASSERT_EQ(source->GetError(), 0);
        EXPECT_EQ(source->GetSampleRate(), 11025);
        ASSERT_EQ(source->GetChannels(), 2);
        const std::vector<float> ours = PullAll(source);
        ASSERT_EQ(ours.size(), theirs.size());
        ASSERT_GT(ours.size(), 19000u);
        double worst = 0;
        // Brings both readings to one scale. A 16-bit sample of 16,384 is 16384 / 32767 here;
        // times 32767 / 32768 that is 0.5, sox's value.
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::fabs(ours[i] * c.scale - theirs[i]));
        EXPECT_LE(worst, 1e-6);
        // Seeking lands on the same samples.
        source->Seek(7000);
        // 100 stereo frames are 200 floats. The first is the left sample of frame 7,000 and the
        // last the right sample of frame 7,099, index 14,199 of the whole.
        std::vector<float> tail(2 * 100);
        source->Read(tail.data(), 100);
        EXPECT_EQ(tail[0], ours[2 * 7000]);
        EXPECT_EQ(tail[199], ours[2 * 7099 + 1]);
    }
}

TEST_F(AiffAuTest, AiffVariantsAndRefusals)
{
    // Low byte first, the pairs are 0x0201, -2, -32,768 and 32,767. The length is given because
    // the data contain a zero byte.
    const std::string le16 = std::string("\x01\x02\xFE\xFF\x00\x80\xFF\x7F", 8);
    // Little-endian 16-bit PCM of AIFF-C.
    LSoundSource sowt = LAifFile::OpenSource(Write("sowt.aifc", Form("AIFC", Comm(1, 16, "sowt") + Ssnd(le16))).c_str());
    ASSERT_EQ(sowt->GetError(), 0);
    std::vector<float> got = PullAll(sowt);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_FLOAT_EQ(got[0], 0x0201 / 32767.0f);
    EXPECT_FLOAT_EQ(got[1], -2 / 32767.0f);
    // Division by 32,767 puts the lowest sample slightly below -1, and it is expected unclipped.
    EXPECT_FLOAT_EQ(got[2], -32768 / 32767.0f);
    EXPECT_FLOAT_EQ(got[3], 1.0f);

    // The sound data begin offset bytes into the SSND chunk; a chunk longer
    // than the file holds reads what is there.
    const std::string be16 = std::string("\xAA\xAA\xAA\xAA\x40\x00\xC0\x00", 8);
    LSoundSource offset = LAifFile::OpenSource(
        Write("offset.aiff", Form("AIFF", Comm(1, 16) + Chunk("SSND", BE32(4) + BE32(0) + be16, 8 + 8 + 1000)))
            .c_str());
    // The chunk claims 1,016 bytes but has 16. Eight are its fields and four the skipped 0xAA
    // filler, which leaves four bytes: two frames.
    ASSERT_EQ(offset->GetError(), 0);
    EXPECT_EQ(offset->GetEndSample(), 2);
    got = PullAll(offset);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[0], 16384 / 32767.0f);
    EXPECT_FLOAT_EQ(got[1], -16384 / 32767.0f);

    // A chunk before COMM is stepped over, its pad byte too.
    LSoundSource skipped =
        LAifFile::OpenSource(Write("skip.aiff", Form("AIFF", Chunk("NAME", "odd") + Comm(1, 8) + Ssnd("\x7F\x81"))).c_str());
    // "odd" is three bytes long. A reader that forgot the pad byte would look for the COMM id one
    // byte too early and miss it.
    ASSERT_EQ(skipped->GetError(), 0);
    got = PullAll(skipped);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[0], 1.0f);
    EXPECT_FLOAT_EQ(got[1], -1.0f);

    // The cases below cut and patch this file. Its FORM header is 12 bytes and the COMM header 8,
    // so 12 + 8 + 10 ends inside the 18-byte COMM body.
    const std::string valid = Form("AIFF", Comm(1, 16) + Ssnd(be16));
    // A broken structure is kLSoundErrorFormat; a sound header with samples that cannot be decoded
    // is kLSoundErrorEncoding. The length 0xFFFFFFF0 is near the 32-bit limit: added to the JUNK
    // body's position 20 in 32 bits, it would wrap round to 4, back inside the file.
    struct Refusal {
        const char* what;
        std::string bytes;
        int code;
    } refusals[] = {
        {"SSND before COMM", Form("AIFF", Ssnd(be16) + Comm(1, 16)), kLSoundErrorFormat},
        {"12-bit samples", Form("AIFF", Comm(1, 12) + Ssnd(be16)), kLSoundErrorEncoding},
        {"unknown compression", Form("AIFC", Comm(1, 16, "XYZW") + Ssnd(be16)), kLSoundErrorEncoding},
        {"not a FORM", "RIFF" + valid.substr(4), kLSoundErrorFormat},
        {"another form type", valid.substr(0, 8) + "WAVE" + valid.substr(12), kLSoundErrorFormat},
        {"truncated header", valid.substr(0, 11), kLSoundErrorFormat},
        {"COMM body cut short", valid.substr(0, 12 + 8 + 10), kLSoundErrorFormat},
        {"no SSND", Form("AIFF", Comm(1, 16)), kLSoundErrorFormat},
        {"SSND without its fields", Form("AIFF", Comm(1, 16)) + "SSND" + BE32(8) + "\0\0", kLSoundErrorFormat},
        {"absurd AIFF-C COMM length", Form("AIFC", Chunk("COMM", std::string(30, '\0'), 0xFFFFFFF0u)),
         kLSoundErrorFormat},
        {"absurd chunk length", Form("AIFF", Chunk("JUNK", "", 0xFFFFFFF0u) + Comm(1, 16) + Ssnd(be16)),
         kLSoundErrorFormat},
        {"no rate", Form("AIFF", Chunk("COMM", BE16(1) + BE32(4) + BE16(16) + std::string(10, '\0')) + Ssnd(be16)),
         kLSoundErrorFormat},
        {"no channels", Form("AIFF", Comm(0, 16) + Ssnd(be16)), kLSoundErrorFormat},
        {"empty file", "", kLSoundErrorFormat},
    };
    for (const Refusal& r : refusals) {
        LSoundSource source = LAifFile::OpenSource(Write("bad.aiff", r.bytes).c_str());
        EXPECT_EQ(source->GetError(), r.code) << r.what;
        // A refused source must still be usable: its channel count is a divisor here and may not
        // be 0, and Read has to work within 64 floats.
        std::vector<float> block(64);
        source->Read(block.data(), 64 / source->GetChannels());
    }
    EXPECT_EQ(LAifFile::OpenSource(Path("missing.aiff").c_str())->GetError(), kLSoundErrorCannotOpen);
    // A folder is a path that exists but cannot be read as a file, and is reported like a missing
    // one, unlike the empty file above.
    EXPECT_EQ(LAifFile::OpenSource(m_dir.c_str())->GetError(), kLSoundErrorCannotOpen);
}

// IMA ADPCM in AIFF-C goes to the system's reader: an ffmpeg-made file reads
// as ffmpeg decodes it.
TEST_F(AiffAuTest, ImaAdpcmAifcReadsThroughTheSystemReader)
{
    if (Run("command -v ffmpeg >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh test)";
    const std::string signal = Path("signal.wav"), path = Path("ima4.aifc"), raw = Path("ffmpeg.f32");
    ASSERT_EQ(Run("sox -D -n -r 22050 -c 2 -b 16 '" + signal + "' synth 0.5 sine 500 sine 1500 gain -3"), 0);
    // -nostdin keeps ffmpeg from taking input from the terminal of the test run.
    ASSERT_EQ(Run("ffmpeg -nostdin -loglevel error -y -i '" + signal + "' -c:a adpcm_ima_qt '" + path + "'"), 0);
    ASSERT_EQ(Run("ffmpeg -nostdin -loglevel error -y -i '" + path + "' -f f32le '" + raw + "'"), 0);
    const std::string bytes = ReadBytes(raw);
    std::vector<float> reference(bytes.size() / 4);
    std::memcpy(reference.data(), bytes.data(), reference.size() * 4);
    LSoundSource source = LAifFile::OpenSource(path.c_str());
    ASSERT_EQ(source->GetError(), 0);
    EXPECT_EQ(source->GetSampleRate(), 22050);
    ASSERT_EQ(source->GetChannels(), 2);
    // Pulls as many frames as ffmpeg decoded rather than the source's own count, so the comparison
    // covers the whole reference.
    const std::vector<float> got = soundtest::Pull(source, static_cast<long long>(reference.size() / 2));
    ASSERT_EQ(got.size(), reference.size());
    float worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::fabs(got[i] - reference[i]));
    // A 16-bit step is about 0.00003, so this bound demands the same decoded value and the same
    // scale, not just a similar sound.
    EXPECT_LE(worst, 1e-6f);
    // Two bytes of sound data are less than one block: nothing to hear.
    LSoundSource scrap = LAifFile::OpenSource(Write("scrap.aifc", Form("AIFC", Comm(1, 16, "ima4") + Ssnd("\x01\x02"))).c_str());
    // Filled with ones, so that the zeros checked below must have been written by Read.
    std::vector<float> block(256, 1.0f);
    scrap->Read(block.data(), 256 / scrap->GetChannels());
    for (float s : block)
        ASSERT_EQ(s, 0.0f);
}

TEST_F(AiffAuTest, ExtendedRateField)
{
    // The value is mantissa * 2^(exponent - 0x3FFF - 31). With 0x400E the upper 16 bits are the
    // whole number, 0xAC44 = 44,100; with 0x400D it is half of that. Rates with no usable value
    // give 0: a set sign bit, 2^31, and 2,147,483,647.5, which would round up to it. The value 1
    // is expected as 0 too.
    struct Case {
        uint16_t exponent;
        uint32_t mantissa;
        int rate;
    } cases[] = {
        {0x400E, 0xAC440000, 44100}, {0x400B, 0xFA000000, 8000},   {0x400D, 0xAC440000, 22050},
        {0x400E, 0xBB800000, 48000}, {0x4000, 0x80000000, 2},      {0x400D, 0xAC460000, 22051},
        {0x400D, 0xAC450000, 22051}, // 22,050.5 rounds up
        {0x3FFF, 0x80000000, 0},     {0x401E, 0x80000000, 0},      // 2^31 is no int
        {0x401D, 0xFFFFFFFE, 2147483647}, {0x401D, 0xFFFFFFFF, 0}, {0xC00E, 0xAC440000, 0},
    };
    for (const Case& c : cases) {
        // Ten bytes: sign and exponent, then 64 bits of mantissa whose lower half is zero in all
        // the rows.
        const std::string bytes = BE16(c.exponent) + BE32(c.mantissa) + BE32(0);
        EXPECT_EQ(AIFFSampleRate(reinterpret_cast<const unsigned char*>(bytes.data())), c.rate)
            << std::hex << c.exponent << " " << c.mantissa;
    }
}

TEST_F(AiffAuTest, AuVariantsAndRefusals)
{
    // Samples at the data offset, after an annotation.
    LSoundSource standard = LAuFile::OpenSource(
        Write("standard.au", AuHeader(32, 4, 3, 8000, 1) + "ANNOTATE" + std::string("\x40\x00\xC0\x00", 4)).c_str());
    // Offset 32 is the 24-byte header and the eight letters after it. Had the reader ignored the
    // offset, those letters would be heard as samples.
    ASSERT_EQ(standard->GetError(), 0);
    EXPECT_EQ(standard->GetSampleRate(), 8000);
    std::vector<float> got = PullAll(standard);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[0], 16384 / 32767.0f);
    EXPECT_FLOAT_EQ(got[1], -16384 / 32767.0f);

    // The reversed magic keeps big-endian fields.
    const std::string reversed = "dns." + AuHeader(24, 2, 3, 16000, 1).substr(4) + std::string("\x7F\xFF", 2);
    // Only the four letters of the magic are swapped; the remaining fields and the sample 0x7FFF
    // are as in a standard file.
    LSoundSource dns = LAuFile::OpenSource(Write("dns.au", reversed).c_str());
    ASSERT_EQ(dns->GetError(), 0);
    EXPECT_EQ(dns->GetSampleRate(), 16000);
    EXPECT_FLOAT_EQ(PullAll(dns).at(0), 1.0f);

    // An audio-editor block file: little-endian fields and samples.
    float values[3] = {0.25f, -1.5f, 2.0f};
    // The bytes are copied in the host's order, which has to be little-endian to match the file.
    // -1.5 and 2.0 show that floats beyond full scale are passed on unclipped.
    std::string floats(reinterpret_cast<const char*>(values), sizeof(values));
    // The data start at 44: 24 bytes of header and a 20-byte tag. This file begins with "dns." as
    // the one above does, yet has its fields the other way round.
    const std::string block = "dns." + LE32(44) + LE32(12) + LE32(6) + LE32(44100) + LE32(1) +
                              "AudacityBlockFile112" + floats;
    LSoundSource editor = LAuFile::OpenSource(Write("block.au", block).c_str());
    ASSERT_EQ(editor->GetError(), 0);
    EXPECT_EQ(editor->GetSampleRate(), 44100);
    EXPECT_EQ(PullAll(editor), std::vector<float>(values, values + 3));

    // Lengths beyond the file end where the file does; "unknown" runs to it.
    for (uint32_t length : {0x7FFFFFF0u, 0xFFFFFFFFu}) {
        // Five bytes of 8-bit stereo are two whole frames; the odd byte at the end is not counted
        // as a frame.
        LSoundSource longer =
            LAuFile::OpenSource(Write("long.au", AuHeader(24, length, 2, 8000, 2) + "\x01\x02\x03\x04\x05").c_str());
        ASSERT_EQ(longer->GetError(), 0);
        EXPECT_EQ(longer->GetEndSample(), 2) << length;
    }

    // Unlike the AIFF reader, this one answers an unsupported encoding with kLSoundErrorNoCodec.
    // Encoding 6 is refused here although the block file above was read with it. 0x80000000 is one
    // more than an int can hold, and 256 channels, whose low byte is 0, count as none.
    struct Refusal {
        const char* what;
        std::string bytes;
        int code;
    } refusals[] = {
        {"32-bit float in a standard file", AuHeader(24, 12, 6, 8000, 1) + floats, kLSoundErrorNoCodec},
        {"24-bit PCM", AuHeader(24, 3, 4, 8000, 1) + "abc", kLSoundErrorNoCodec},
        {"G.721 in a block file", "dns." + LE32(44) + LE32(1) + LE32(23) + LE32(8000) + LE32(1) +
                                      "AudacityBlockFile112x",
         kLSoundErrorNoCodec},
        {"fewer than 24 bytes", AuHeader(24, 2, 3, 8000, 1).substr(0, 23), kLSoundErrorFormat},
        {"another magic", "RIFF" + AuHeader(24, 2, 3, 8000, 1).substr(4) + "ab", kLSoundErrorFormat},
        {"no rate", AuHeader(24, 2, 3, 0, 1) + "ab", kLSoundErrorFormat},
        {"a rate beyond an int", AuHeader(24, 2, 3, 0x80000000u, 1) + "ab", kLSoundErrorFormat},
        {"no channels", AuHeader(24, 2, 3, 8000, 256) + "ab", kLSoundErrorFormat},
    };
    // Each source is a temporary that ends with its statement, so bad.au is no longer in use when
    // the next case overwrites it.
    for (const Refusal& r : refusals)
        EXPECT_EQ(LAuFile::OpenSource(Write("bad.au", r.bytes).c_str())->GetError(), r.code) << r.what;
    EXPECT_EQ(LAuFile::OpenSource(Path("missing.au").c_str())->GetError(), kLSoundErrorCannotOpen);

    // A data offset past the end gives an empty source, not a read beyond.
    LSoundSource past = LAuFile::OpenSource(Write("past.au", AuHeader(0x7FFFFFFF, 100, 3, 8000, 1) + "ab").c_str());
    // The file opens without an error but has no frames. Offset plus length, 0x7FFFFFFF + 100,
    // would overflow a signed 32-bit sum.
    EXPECT_EQ(past->GetError(), 0);
    EXPECT_EQ(past->GetEndSample(), 0);
}

} // namespace
