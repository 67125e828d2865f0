// FLAC decoding against the flac program's own decode (lossless: every
// sample exact), over encoder settings, seeking, damaged and hostile files,
// and small streams written bit by bit here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/sound/LSoundFLAC.h"
#include "tests/support/FLACBitWriter.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

// What a decode went through, frame by frame.
struct Coverage {
    // Plain ints, so whatever channel assignments and subframe types turn up are collected and a
    // test can compare the whole set exactly, stray values included.
    std::set<int> assignments, types;
    bool wasted = false, partitions = false;
};

// When error is not 0, samples stays empty while channels and end still hold what the source
// reported.
struct Decoded {
    int error = 0;
    int channels = 0;
    long long end = 0;
    std::vector<int32_t> samples; // interleaved, back on the integer scale
};

// The factor that turns a float from Read back into the integer that was coded. For 16 bits it is
// 32767, for 8 bits 127; the caller rounds the product, so small float errors vanish.
double Scale(int bits)
{
    // 24-bit samples are scaled as 32-bit ones shifted up by 8: v comes out as v * 256 /
    // 2147483647, so the way back is 2147483647 / 256, just under 8388608, and not 8388607.
    if (bits == 24)
        return 2147483647.0 / 256.0;
    return static_cast<double>((1u << (bits - 1)) - 1);
}

// Reads the whole source in pieces of `piece` frames.
Decoded DecodeOurs(const std::string& path, int bits, long long piece = 4096, Coverage* coverage = nullptr)
{
    Decoded d;
    LSoundSource source = LFLACFile::OpenSource(path.c_str());
    d.error = source->GetError();
    d.channels = source->GetChannels();
    d.end = source->GetEndSample();
    // A refused source is not read here, and no buffer is sized from its channel count.
    if (d.error)
        return d;
    // Null if the source is of another kind; the coverage part below checks for that, so the
    // samples are still collected.
    LFLACSource* flac = dynamic_cast<LFLACSource*>(&*source);
    std::vector<float> buffer(static_cast<size_t>(piece) * d.channels);
    for (long long at = 0; at < d.end; at += piece) {
        // The last piece is cut to what remains, so samples ends up with exactly end * channels
        // values and no zeros from past the end.
        const long long n = std::min(piece, d.end - at);
        source->Read(buffer.data(), n);
        for (long long i = 0; i < n * d.channels; ++i)
            d.samples.push_back(static_cast<int32_t>(std::lround(buffer[i] * Scale(bits))));
        // Only the frame the source holds after each Read is looked at. With blocks of 192 samples
        // and pieces of 4096, some 20 frames pass unseen per piece, so coverage is a sample of the
        // stream and depends on the piece size.
        if (coverage && flac && flac->GetFrame()->GetHeader().valid) {
            coverage->assignments.insert(flac->GetFrame()->GetHeader().channelAssignment);
            for (int c = 0; c < d.channels; ++c) {
                const LFLACSubFrame* sub = flac->GetFrame()->GetSubFrame(c);
                coverage->types.insert(sub->type);
                coverage->wasted |= sub->wastedBits > 0;
                // The residual is consulted for FIXED and the types numbered after it only. A
                // partition order above 0 means the residual was split into several Rice
                // partitions.
                coverage->partitions |= sub->type >= LFLACSubFrame::kFixed && sub->residual.partitionOrder > 0;
            }
        }
    }
    return d;
}

class FLACDecoding : public soundtest::SoxScratchTest {
protected:
    FLACDecoding() : SoxScratchTest("flacdec") {}
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the base class's SetUp is not run and gtest leaves the
        // test body out.
        if (std::system("command -v flac >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "flac is not installed (tools/install-deps.sh test)";
        SoxScratchTest::SetUp();
    }
    // flac's decode as little-endian signed integers.
    std::vector<int32_t> DecodeFlac(const std::string& flac, int bits)
    {
        // Each call overwrites the same raw file (-f), which is harmless because the samples are
        // returned as a vector of their own.
        const std::string raw = Path("reference.raw");
        EXPECT_EQ(Run("flac -d -s -f --force-raw-format --endian=little --sign=signed -o " + raw + " " + flac), 0);
        const std::string bytes = ReadBytes(raw);
        // Whole bytes per sample: 8 bits take 1, 16 take 2, 24 take 3. The width must match the
        // file's real sample size, or all values come out shifted against each other.
        const int width = (bits + 7) / 8;
        std::vector<int32_t> out;
        for (size_t i = 0; i + width <= bytes.size(); i += width) {
            uint32_t v = 0;
            for (int b = 0; b < width; ++b)
                v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + b])) << (8 * b);
            // Sign extension without a branch. For 24 bits, 0xFFFFFF ^ 0x800000 is 0x7FFFFF, and
            // taking 0x800000 away wraps to 0xFFFFFFFF, which is -1; 0x000001 comes back as 1.
            const uint32_t sign = 1u << (8 * width - 1);
            out.push_back(static_cast<int32_t>((v ^ sign) - sign));
        }
        return out;
    }
    // Makes name.wav with sox and name.flac from it, and returns the path of the latter. A second
    // call with the same name replaces both files, so streams that must exist side by side need
    // different names.
    std::string Encode(const std::string& soxArgs, const std::string& flacArgs, const std::string& name = "in")
    {
        const std::string wav = Path(name + ".wav"), flac = Path(name + ".flac");
        // The output path has to stand between the format options and the effects, hence the split
        // at " synth". soxArgs must contain that text: without it the second substr would throw.
        // -R fixes the seed of the noise, so equal arguments give equal samples, and -D turns
        // dither off.
        EXPECT_EQ(Run("sox -R -D -n " + soxArgs.substr(0, soxArgs.find(" synth")) + " " + wav +
                      soxArgs.substr(soxArgs.find(" synth"))),
                  0)
            << soxArgs;
        EXPECT_EQ(Run("flac -s -f --channel-map=none " + flacArgs + " -o " + flac + " " + wav), 0) << flacArgs;
        return flac;
    }
    static void ExpectSame(const std::vector<int32_t>& ours, const std::vector<int32_t>& theirs,
                           const std::string& what)
    {
        // The sizes must agree before std::mismatch, which walks the second range as far as the
        // first one goes. The ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(ours.size(), theirs.size()) << what;
        const auto diff = std::mismatch(ours.begin(), ours.end(), theirs.begin());
        // The streamed text is evaluated on failure only, so the iterators are not dereferenced
        // when they stand at the end.
        EXPECT_TRUE(diff.first == ours.end()) << what << ": first difference at sample " << (diff.first - ours.begin())
                                              << ", " << *diff.first << " against " << *diff.second;
    }
    static void Patch(const std::string& path, size_t at, const std::string& bytes)
    {
        // Opening for both in and out keeps the file's contents and length; out alone would empty
        // it. Bytes are overwritten in place, nothing is inserted.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(at));
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Replaces the whole file. The length comes from the string, so zero bytes inside it are
    // written too.
    void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

} // namespace

TEST_F(FLACDecoding, EncoderSettingsDecodeToFlacsSamples)
{
    // bits must equal the -b in the sox arguments: it sets the scale for our floats as well as the
    // byte width for flac's raw output.
    struct Case {
        int bits;
        const char* sox;
        const char* flac;
    };
    // The sox arguments up to " synth" describe the file, the rest its signal.
    const Case cases[] = {
        {16, "-r 44100 -b 16 -c 2 synth 1.2 sine 440 sine 660 gain -3 pad 0.3 0", "-0"},
        {16, "-r 44100 -b 16 -c 2 synth 1.2 pinknoise sine 1000 pad 0 0.2", "-5"},
        {16, "-r 44100 -b 16 -c 2 synth 1.2 sine 300 sine 305 gain -1", "-8 -m"},
        {16, "-r 48000 -b 16 -c 2 synth 1 whitenoise whitenoise", "-8"},
        {16, "-r 48000 -b 16 -c 2 synth 1 sine 200 pinknoise", "-3 -M"},
        {16, "-r 22050 -b 16 -c 1 synth 1 sine 200-3000 gain -6", "-1"},
        {16, "-r 37800 -b 16 -c 1 synth 0.5 square 440 gain -6", "-2"},
        {16, "-r 11025 -b 16 -c 1 synth 0.5 sine 100", "-4"},
        {16, "-r 44100 -b 16 -c 2 synth 1 pinknoise sine 50", "-6"},
        {16, "-r 44100 -b 16 -c 2 synth 1 sine 5000 sine 5001", "-7 -p -e"},
        {8, "-r 8000 -b 8 -c 1 synth 1 sine 300 gain -2 pad 0.2 0", "-5"},
        {8, "-r 16000 -b 8 -c 2 synth 1 pinknoise sine 700", "-8 -m"},
        {24, "-r 96000 -b 24 -c 2 synth 1 sine 440 pinknoise gain -1", "-8"},
        {24, "-r 96000 -b 24 -c 1 synth 0.6 whitenoise", "-0"},
        {24, "-r 192000 -b 24 -c 2 synth 0.5 sine 7000 sine 7002", "-5 -m"},
        {16, "-r 44100 -b 16 -c 3 synth 0.8 sine 300 sine 400 pinknoise", "-5"},
        {16, "-r 48000 -b 16 -c 6 synth 0.5 sine 100 sine 200 sine 300 pinknoise whitenoise sine 600", "-8"},
        {24, "-r 48000 -b 24 -c 8 synth 0.4 sine 100 sine 200 sine 300 sine 400 pinknoise whitenoise sine 6 sine 7",
         "-4"},
        {16, "-r 44100 -b 16 -c 2 synth 1 sine 440 sine 450", "--lax -b 192 -l 32 -q 15"},
        {16, "-r 44100 -b 16 -c 1 synth 3 pinknoise", "--lax -b 65535 -8"},
        {16, "-r 44100 -b 16 -c 2 synth 1 sine 440 sine 450", "--lax -b 1000 -r 8,8"},
        {16, "-r 44100 -b 16 -c 1 synth 1 sine 440", "--lax -b 16 -l 12"},
        {24, "-r 44100 -b 24 -c 2 synth 1 sine 440 pinknoise", "--lax -l 32 -q 15 -b 4608"},
    };
    // Shared by all cases, since no single one has to show every assignment and type. Taking a
    // case out can therefore fail the checks after the loop even though every sample matches.
    Coverage coverage;
    for (const Case& c : cases) {
        const std::string what = std::string(c.sox) + " | " + c.flac;
        const std::string flac = Encode(c.sox, c.flac);
        // Pieces of 4096 frames meet blocks from 16 to 65535 samples here, so one Read may span
        // 256 blocks, or one block may serve 16 Reads.
        const Decoded ours = DecodeOurs(flac, c.bits, 4096, &coverage);
        ASSERT_EQ(ours.error, 0) << what;
        ExpectSame(ours.samples, DecodeFlac(flac, c.bits), what);
    }
    // Every channel assignment and subframe type came by.
    EXPECT_EQ(coverage.assignments, (std::set<int>{0, 1, 2, 3}));
    // The sets must be equal, so a number outside 0 to 3 fails as much as a missing one.
    EXPECT_EQ(coverage.types, (std::set<int>{0, 1, 2, 3}));
    EXPECT_TRUE(coverage.partitions);
}

TEST_F(FLACDecoding, AnotherEncodersStreamsDecodeToFlacsSamples)
{
    // Only the encoder is different in this test; flac itself still provides the reference decode.
    if (Run("command -v ffmpeg >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh test)";
    struct Case {
        int bits;
        const char* sox;
        const char* ffmpeg;
    };
    const Case cases[] = {
        {24, "-r 48000 -b 24 -c 2 synth 0.4 pinknoise sine 440", "-compression_level 12"},
        {24, "-r 48000 -b 24 -c 2 synth 1 pinknoise sine 441",
         "-compression_level 8 -lpc_type cholesky -lpc_passes 3 -ch_mode mid_side"},
        {16, "-r 44100 -b 16 -c 2 synth 1 pinknoise sine 442",
         "-compression_level 5 -lpc_coeff_precision 15 -exact_rice_parameters 1 -multi_dim_quant 1"},
        {16, "-r 32000 -b 16 -c 1 synth 1 sine 100-8000", "-compression_level 0 -frame_size 1000"},
    };
    for (const Case& c : cases) {
        const std::string wav = Path("ff.wav"), flac = Path("ff.flac");
        const std::string sox(c.sox);
        const size_t synth = sox.find(" synth");
        // ASSERT here, because without a fresh file the loop would go on to compare the one left
        // by the previous case.
        ASSERT_EQ(Run("sox -R -D -n " + sox.substr(0, synth) + " " + wav + sox.substr(synth)), 0);
        ASSERT_EQ(Run("ffmpeg -v error -y -i " + wav + " " + c.ffmpeg + " -c:a flac " + flac), 0) << c.ffmpeg;
        const Decoded ours = DecodeOurs(flac, c.bits);
        ASSERT_EQ(ours.error, 0) << c.ffmpeg;
        ExpectSame(ours.samples, DecodeFlac(flac, c.bits), c.ffmpeg);
    }
}

TEST_F(FLACDecoding, WastedBitsAndSteps)
{
    // 8-bit values in a 16-bit file: each subframe has 8 wasted bits.
    ASSERT_EQ(Run("sox -D -n -r 44100 -b 8 -c 2 " + Path("eight.wav") + " synth 1 sine 440 pinknoise"), 0);
    // Going from 8 to 16 bits without dither leaves the low 8 bits of every sample at zero, which
    // is what the encoder can drop as wasted bits.
    ASSERT_EQ(Run("sox -D " + Path("eight.wav") + " -b 16 " + Path("sixteen.wav")), 0);
    ASSERT_EQ(Run("flac -s -f -5 -o " + Path("w.flac") + " " + Path("sixteen.wav")), 0);
    Coverage coverage;
    const Decoded ours = DecodeOurs(Path("w.flac"), 16, 4096, &coverage);
    ASSERT_EQ(ours.error, 0);
    ExpectSame(ours.samples, DecodeFlac(Path("w.flac"), 16), "wasted bits");
    EXPECT_TRUE(coverage.wasted);

    // 8 bits come in steps of 1/127; the 16-bit -32,768 lies just below -1.
    std::string wav("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0"
                    "data\x08\0\0\0",
                    44);
    // Four little-endian samples: -32768, 32767, 1 and -1, matching the data size of 8 in the
    // header. The lengths 44 and 8 are passed because the literals hold zero bytes, at which a
    // plain C string would end.
    wav += std::string("\x00\x80\xff\x7f\x01\x00\xff\xff", 8);
    Write(Path("edge.wav"), wav);
    ASSERT_EQ(Run("flac -s -f -o " + Path("edge.flac") + " " + Path("edge.wav")), 0);
    LSoundSource edge = LFLACFile::OpenSource(Path("edge.flac").c_str());
    ASSERT_EQ(edge->GetEndSample(), 4);
    float v[4];
    edge->Read(v, 4);
    EXPECT_FLOAT_EQ(v[0], -32768.0f / 32767.0f);
    // The most negative sample must pass unclipped: -32768 / 32767 is about -1.00003.
    EXPECT_LT(v[0], -1.0f);
    EXPECT_FLOAT_EQ(v[1], 1.0f);
    EXPECT_FLOAT_EQ(v[2], 1.0f / 32767.0f);
    EXPECT_FLOAT_EQ(v[3], -1.0f / 32767.0f);
    ASSERT_EQ(Run("flac -s -f -o " + Path("e8.flac") + " " + Path("eight.wav")), 0);
    LSoundSource eight = LFLACFile::OpenSource(Path("e8.flac").c_str());
    // Read counts frames and the file is stereo, so 1000 frames fill 2000 floats.
    std::vector<float> e(2000);
    eight->Read(e.data(), 1000);
    for (float x : e)
        ASSERT_NEAR(x * 127.0f, std::round(x * 127.0f), 1e-4);
}

TEST_F(FLACDecoding, SeekingMatchesReadingOnWithAndWithoutSeekTable)
{
    // All three files come from the same sox line, and the fixed noise seed gives them the same
    // samples. That is why one reference decode serves for all of them.
    const std::string sox = "-r 44100 -b 16 -c 2 synth 4 pinknoise sine 300";
    const std::string withTable = Encode(sox, "-5 -S 0.25s", "table");
    const std::string noTable = Encode(sox, "-5 --no-seektable", "plain");
    const std::string variable = Encode(sox, "--lax -b 1000 -S 0.5s", "odd");
    const std::vector<int32_t> reference = DecodeFlac(withTable, 16);
    // The first two use flac's default block size for -5, the third blocks of 1000, so the
    // positions below fall differently on the block borders.
    for (const std::string& flac : {withTable, noTable, variable}) {
        LSoundSource source = LFLACFile::OpenSource(flac.c_str());
        ASSERT_EQ(source->GetError(), 0);
        const LFLACSource* f = dynamic_cast<LFLACSource*>(&*source);
        EXPECT_EQ(f->GetSeekPointCount() > 0, flac != noTable) << flac;
        const long long end = source->GetEndSample();
        // 4 seconds at 44100 make 176400 frames, so the position 176399 below is the last one, the
        // same as end - 1.
        ASSERT_EQ(end * 2, static_cast<long long>(reference.size()));
        for (long long at : {100000LL, 0LL, 1LL, 4095LL, 4096LL, 4097LL, 44100LL, 99999LL, 11025LL * 7 + 3, end - 1,
                             end, end + 10, 176399LL, 2000LL}) {
            // The order of positions matters: they go back as well as forward and the same source
            // is kept, so what it holds from an earlier frame must not leak into a later read.
            // 4095 to 4097 straddle a border of 4096-sample blocks; 11025 * 7 + 3 lies just past a
            // quarter-second mark, where the table has its points.
            source->Seek(at);
            EXPECT_EQ(source->GetPositionSample(), at);
            float got[2 * 300];
            source->Read(got, 300);
            // The position moves on by the full 300 even where the stream has fewer left. From end
            // + 10 it goes to end + 310.
            EXPECT_EQ(source->GetPositionSample(), at + 300);
            for (int i = 0; i < 600; ++i) {
                const long long s = at * 2 + i;
                // Past the end zeros are expected. At 176399 one frame is real and the other 299
                // are silence.
                const int32_t want = s < static_cast<long long>(reference.size()) ? reference[s] : 0;
                ASSERT_EQ(std::lround(got[i] * 32767.0), want) << flac << " at " << at << " + " << i / 2;
            }
        }
    }
    // Seek points that lie are not followed.
    const std::string bytes = ReadBytes(withTable);
    // The search starts at 42, after the 4-byte marker, the 4-byte block header and the 34 bytes
    // of STREAMINFO. Block type 3 is the seek table, and the byte is plain 0x03 as long as another
    // block follows it.
    const size_t table = bytes.find(std::string("\x03", 1), 42); // the seek table's block header
    ASSERT_NE(table, std::string::npos);
    // A seek point has 18 bytes: an 8-byte sample number, an 8-byte offset and a 2-byte length. p
    // starts at the offset of the first point, after the block header (4) and the sample number
    // (8), and p + 6 is the low two bytes of that offset. An offset 0x1A2B0 thus becomes 0x10123.
    // The bound lets the loop change the first seven points.
    for (size_t p = table + 4 + 8; p + 10 < table + 4 + 18 * 8; p += 18)
        Patch(withTable, p + 6, std::string("\x01\x23", 2));
    LSoundSource lied = LFLACFile::OpenSource(withTable.c_str());
    ASSERT_EQ(lied->GetError(), 0);
    // With a point every 11025 samples the seventh stands near 66150, so both 30000 and 70001 fall
    // where the altered points would be used. The reference was decoded before the file was
    // patched.
    for (long long at : {30000LL, 70001LL}) {
        lied->Seek(at);
        float got[2];
        lied->Read(got, 1);
        EXPECT_EQ(std::lround(got[0] * 32767.0), reference[at * 2]) << at;
        EXPECT_EQ(std::lround(got[1] * 32767.0), reference[at * 2 + 1]) << at;
    }
}

TEST_F(FLACDecoding, OpeningPrefixesAndRefusals)
{
    const std::string flac = Encode("-r 44100 -b 16 -c 1 synth 0.3 sine 440", "-5");
    const std::string bytes = ReadBytes(flac);
    const std::vector<int32_t> reference = DecodeFlac(flac, 16);
    // An ID3v2 tag (synch-safe size 0x81 = 129 bytes) before the stream.
    std::string id3("ID3\x03\x00\x00\x00\x00\x01\x01", 10);
    Write(Path("tagged.flac"), id3 + std::string(129, 'x') + bytes);
    // Positions inside the stream count from the marker and not from the start of the file, so the
    // 139 bytes in front must not shift any sample.
    Decoded tagged = DecodeOurs(Path("tagged.flac"), 16);
    ASSERT_EQ(tagged.error, 0);
    ExpectSame(tagged.samples, reference, "tagged");

    struct Refused {
        const char* what;
        std::string bytes;
        int error;
    };
    std::string secondInfo = bytes;
    secondInfo[4] = 0; // STREAMINFO not last, and another STREAMINFO follows
    // Byte 42 is where the first block ends. The inserted header has the last-block bit set, type
    // 0 and length 0x22 = 34, followed by a copy of the first block's 34 bytes.
    secondInfo.insert(42, std::string("\x80\x00\x00\x22", 4) + bytes.substr(8, 34));
    std::string wideBits = bytes;
    // STREAMINFO's data starts at byte 8. Its byte 12 holds the low 4 bits of the rate, 3 bits of
    // channels minus 1 and the top bit of the sample size minus 1; byte 13 holds the other 4 bits
    // of that size and the top 4 of the total. All five size bits set give 31, that is 32 bits.
    wideBits[8 + 12] = static_cast<char>(wideBits[8 + 12] | 1);
    wideBits[8 + 13] = static_cast<char>(wideBits[8 + 13] | 0xF0); // 32 bits per sample
    const Refused refused[] = {
        {"other prefix", "RIFF" + bytes, 3},
        {"no stream", std::string(100, '\0'), 3},
        {"empty", "", 3},
        {"marker only", "fLaC", 3},
        {"first block not STREAMINFO", bytes.substr(0, 4) + std::string("\x04", 1) + bytes.substr(5), 3},
        {"short STREAMINFO", bytes.substr(0, 20), 3},
        {"cut in the metadata", bytes.substr(0, 50), 3},
        {"second STREAMINFO", secondInfo, 3},
        {"32 bits", wideBits, 3},
        {"ID3 only", id3, 3},
    };
    for (const Refused& r : refused) {
        Write(Path("refused.flac"), r.bytes);
        LSoundSource source = LFLACFile::OpenSource(Path("refused.flac").c_str());
        EXPECT_EQ(source->GetError(), r.error) << r.what;
        // Filled with ones, so a Read that leaves the buffer alone is told apart from one that
        // writes silence.
        std::vector<float> out(1000, 1.0f);
        // A refused source still has to name a channel count that is not 0 and divides 1000; with
        // 3 channels only 999 values would be written and the comparison would fail.
        source->Read(out.data(), 1000 / source->GetChannels());
        EXPECT_EQ(out, std::vector<float>(1000, 0.0f)) << r.what;
    }
    EXPECT_EQ(LFLACFile::OpenSource(Path("none.flac").c_str())->GetError(), kLSoundErrorCannotOpen);
    // On Linux a directory can be opened for reading and fails only when read, so this is a
    // different path from a missing name. Both must give the same error.
    EXPECT_EQ(LFLACFile::OpenSource(m_dir.c_str())->GetError(), kLSoundErrorCannotOpen);

    // A total of 0 (not known to the encoder) is counted from the frames.
    std::string unknown = bytes;
    // The total has 36 bits: the low half of byte 13 and all of bytes 14 to 17. The mask keeps the
    // upper half, which belongs to the sample size.
    unknown[8 + 13] = static_cast<char>(unknown[8 + 13] & 0xF0);
    for (int i = 14; i < 18; ++i)
        unknown[8 + i] = 0;
    Write(Path("unknown.flac"), unknown);
    const Decoded counted = DecodeOurs(Path("unknown.flac"), 16);
    EXPECT_EQ(counted.end, static_cast<long long>(reference.size()));
    ExpectSame(counted.samples, reference, "unknown total");
}

TEST_F(FLACDecoding, DamagedStreamsKeepTheirGoodFrames)
{
    const std::string flac = Encode("-r 44100 -b 16 -c 2 synth 2 pinknoise sine 440", "-5 --no-seektable");
    const std::string bytes = ReadBytes(flac);
    const std::vector<int32_t> reference = DecodeFlac(flac, 16);
    const long long frames = static_cast<long long>(reference.size()) / 2;

    // A byte changed in the middle: that frame (4096 samples) is left out
    // and the next ones follow at once; zeros fill the end. A damaged last
    // frame ends the stream at the one before.
    for (size_t at : {bytes.size() / 2, bytes.size() / 3 + 7, bytes.size() - 40}) {
        std::string damaged = bytes;
        // XOR with a value other than 0 changes the byte whatever it was.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        Write(Path("damaged.flac"), damaged);
        const Decoded ours = DecodeOurs(Path("damaged.flac"), 16, 1000);
        if (at == bytes.size() - 40) {
            // 2 seconds are 88200 frames: 21 blocks of 4096 and a rest of 2184. Losing the short
            // last frame leaves 86016. If the length were a multiple of 4096, the last frame would
            // be a full one and 4096 would go.
            ASSERT_EQ(ours.end, frames / 4096 * 4096 - (frames % 4096 ? 0 : 4096));
            ExpectSame(ours.samples, std::vector<int32_t>(reference.begin(), reference.begin() + ours.samples.size()),
                       "last frame damaged");
            continue;
        }
        ASSERT_EQ(ours.end, frames);
        // Where the lost frame was: from there on our samples are the following block's. Noise in
        // the signal makes the two blocks differ from their first sample on; a tone that repeats
        // with the block could hide the gap.
        const size_t first = std::mismatch(ours.samples.begin(), ours.samples.end(), reference.begin()).first -
                             ours.samples.begin();
        ASSERT_LT(first, ours.samples.size()) << at;
        EXPECT_EQ(first % (2 * 4096), 0u) << at;
        // Counted in interleaved values: 4096 frames of 2 channels are 8192, or less if the lost
        // frame is the short one at the end.
        const size_t lost = std::min<size_t>(2 * 4096, reference.size() - first);
        for (size_t i = first; i < ours.samples.size(); ++i) {
            // With the gap at value 81920, ours[81920] must be reference[90112], and the last 8192
            // values must be 0, since the length has not shrunk.
            const int32_t want = i + lost < reference.size() ? reference[i + lost] : 0;
            ASSERT_EQ(ours.samples[i], want) << "damage at " << at << ", sample " << i;
        }
    }

    // Cut anywhere: the whole frames before the cut, then zeros.
    LSoundSource whole = LFLACFile::OpenSource(flac.c_str());
    const size_t firstFrame = static_cast<size_t>(dynamic_cast<LFLACSource*>(&*whole)->GetFirstFrameOffset());
    ASSERT_GT(firstFrame, 42u);
    // 14 sync bits, a reserved 0 and a 0 for fixed block size make FF F8, so the offset really
    // points at a frame header.
    EXPECT_EQ(bytes.substr(firstFrame, 2), "\xff\xf8");
    // The end is that of the last whole frame, whatever the header says.
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2, firstFrame + 9000}) {
        Write(Path("cut.flac"), bytes.substr(0, cut));
        const Decoded ours = DecodeOurs(Path("cut.flac"), 16, 777);
        ASSERT_EQ(ours.error, 0) << cut;
        // The shortest cut leaves 9000 bytes of frames, so this holds only while the first frame,
        // 16384 bytes uncompressed, is coded in no more than that. Another signal or encoder
        // setting can break it.
        ASSERT_GT(ours.samples.size(), 0u) << cut;
        // Each cut goes into some frame, and a frame decodes whole or not at all, so only full
        // blocks of 4096 can be left; the one short frame is the last and always hit.
        EXPECT_EQ(ours.samples.size() % (2 * 4096), 0u) << cut;
        ExpectSame(ours.samples, std::vector<int32_t>(reference.begin(), reference.begin() + ours.samples.size()),
                   "cut at " + std::to_string(cut));
        // A lower limit, so that giving up early does not pass. The share of samples should follow
        // the share of bytes, less two frames: half of 176400 values is 88200, and 88200 - 16384 =
        // 71816 must be there.
        EXPECT_GE(ours.samples.size() + 2 * 4096 * 2, reference.size() * cut / bytes.size()) << cut;
    }
    // Cut before the first whole frame: nothing decodes, which is an error.
    for (size_t cut : {firstFrame + 200, firstFrame + 2, firstFrame}) {
        Write(Path("cut.flac"), bytes.substr(0, cut));
        LSoundSource source = LFLACFile::OpenSource(Path("cut.flac").c_str());
        EXPECT_EQ(source->GetError(), kLSoundErrorFormat) << cut;
        ASSERT_NE(source->GetErrorReason(), nullptr) << cut;
        EXPECT_STREQ(source->GetErrorReason(), "the stream holds no decodable FLAC frame") << cut;
    }

    // Noise over the frames in many places: it ends, at its length.
    uint32_t seed = 12345;
    // The generator starts from a fixed seed, so the same bytes are hit in every run and a failing
    // round can be repeated.
    for (int round = 0; round < 40; ++round) {
        std::string noisy = bytes;
        for (int k = 0; k < 1 + round % 7; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat after short
            // periods. Starting at 42 leaves the marker and STREAMINFO whole, so the noise falls
            // on later metadata and on frames.
            const size_t at = 42 + (seed >> 8) % (noisy.size() - 42);
            noisy[at] = static_cast<char>(seed >> 3);
            // Every fifth round also lays down runs of 0xFF, the byte each frame's sync code
            // begins with. Near the end of the file the run still has 200 bytes, so the string may
            // grow.
            if (round % 5 == 0)
                noisy.replace(at, std::min<size_t>(200, noisy.size() - at), 200, static_cast<char>(0xFF));
        }
        Write(Path("noisy.flac"), noisy);
        const Decoded ours = DecodeOurs(Path("noisy.flac"), 16, 3000);
        // Which frames survive depends on where the noise falls, so only the upper limit is
        // checked. A refused file passes with no samples at all.
        EXPECT_LE(ours.samples.size(), reference.size()) << round;
    }
}

TEST_F(FLACDecoding, AbsurdHeaderSizes)
{
    const std::string flac = Encode("-r 44100 -b 16 -c 2 synth 0.5 sine 440 sine 500", "-5");
    const std::string bytes = ReadBytes(flac);
    const std::vector<int32_t> reference = DecodeFlac(flac, 16);
    // STREAMINFO claims the largest total, no block sizes and a channel
    // count that the frames do not have.
    std::string huge = bytes;
    // Sets the total to 2^36 - 1, the largest the field can hold; the upper half of byte 13 is
    // part of the sample size and stays.
    huge[8 + 13] = static_cast<char>(huge[8 + 13] | 0x0F);
    for (int i = 14; i < 18; ++i)
        huge[8 + i] = static_cast<char>(0xFF);
    // The first 10 bytes are the smallest and largest block size (2 bytes each) and the smallest
    // and largest frame size (3 bytes each).
    for (int i = 0; i < 10; ++i)
        huge[8 + i] = 0;
    // The length is the frames', not the header's.
    Write(Path("huge.flac"), huge);
    LSoundSource source = LFLACFile::OpenSource(Path("huge.flac").c_str());
    ASSERT_EQ(source->GetError(), 0);
    EXPECT_EQ(source->GetEndSample(), static_cast<long long>(reference.size() / 2));
    // 2000 values more than the stream has, that is 1000 frames past its end.
    std::vector<float> out(reference.size() + 2000);
    source->Read(out.data(), static_cast<long long>(out.size() / 2));
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ(std::lround(out[i] * 32767.0), reference[i]) << i;
    EXPECT_EQ(std::count(out.begin() + reference.size(), out.end(), 0.0f), 2000);
    // Far past the real end, where the position no longer fits 36 bits after reading 100 frames:
    // it must be kept in a 64-bit count and not be pulled back to the end.
    source->Seek((1LL << 36) - 10);
    source->Read(out.data(), 100);
    EXPECT_EQ(source->GetPositionSample(), (1LL << 36) + 90);

    // No frame has the channels STREAMINFO names: none decodes.
    std::string eight = bytes;
    // The three bits under 0x0E are channels minus 1; all set they give 7, so 8 channels. The rate
    // bits above and the size bit below are untouched.
    eight[8 + 12] = static_cast<char>(eight[8 + 12] | 0x0E); // 8 channels
    Write(Path("eight.flac"), eight);
    Decoded wrong = DecodeOurs(Path("eight.flac"), 16);
    EXPECT_EQ(wrong.error, kLSoundErrorFormat);
    EXPECT_EQ(wrong.end, 0);

    // A seek table block that says it runs past the end of the file.
    std::string longTable = bytes;
    const size_t table = longTable.find(std::string("\x03", 1), 42);
    ASSERT_NE(table, std::string::npos);
    // The three bytes after the type are the block's length, here 0xFFFFFF or 16,777,215 bytes,
    // far more than this half-second file has.
    longTable.replace(table + 1, 3, std::string("\xff\xff\xff", 3));
    Write(Path("table.flac"), longTable);
    EXPECT_EQ(LFLACFile::OpenSource(Path("table.flac").c_str())->GetError(), kLSoundErrorFormat);
}

TEST_F(FLACDecoding, ASubFramePerChannelAndResidualsOfTheLargestBlock)
{
    for (int channels : {1, 2, 8}) {
        const std::string flac =
            Encode("-r 44100 -b 16 -c " + std::to_string(channels) + " synth 0.5 sine 440", "-5");
        LSoundSource source = LFLACFile::OpenSource(flac.c_str());
        ASSERT_EQ(source->GetError(), 0) << channels;
        const LFLACSource* f = dynamic_cast<LFLACSource*>(&*source);
        ASSERT_NE(f->GetFrame(), nullptr);
        EXPECT_EQ(f->GetFrame()->GetSubFrameCount(), channels);
        EXPECT_EQ(source->GetChannels(), channels);
        EXPECT_EQ(source->GetEndSample(), 22050);
        // The same 16 MB limit holds for all counts, 8 channels included, so it bounds the memory
        // of all subframes together.
        EXPECT_LT(f->GetFrame()->GetAllocatedBytes(), 16u << 20) << channels;
        std::vector<float> block(4096 * channels);
        source->Read(block.data(), 4096);
        // Checked after a Read, when the frame has been decoded: the residual has room for the
        // 4096 samples of this stream's blocks and not for the largest block the format allows.
        EXPECT_EQ(f->GetFrame()->GetSubFrame(0)->residual.capacity, 4096u);
        EXPECT_FALSE(f->GetFrame()->IsVariableBlockSize());
    }
}

namespace {

// Streams written bit by bit, with their CRCs, for cases no encoder makes.
using BitWriter = testsupport::FLACBitWriter;
using testsupport::FLACCrc16;
using testsupport::FLACCrc8;

// The marker and one STREAMINFO block with the last-block bit set. The fields add up to 272 bits,
// the 34 bytes named in the block header, so a change to one width must be made good elsewhere.
// blockSize goes in as both smallest and largest and has to fit 16 bits.
std::string StreamHead(int channels, int bits, uint64_t total, int blockSize = 16)
{
    BitWriter w;
    w.bytes = "fLaC";
    w.Put(0x80, 8);
    w.Put(34, 24);
    w.Put(blockSize, 16);
    w.Put(blockSize, 16);
    w.Put(0, 48); // frame sizes
    w.Put(8000, 20);
    w.Put(channels - 1, 3);
    w.Put(bits - 1, 5);
    w.Put(total, 36);
    w.Put(0, 64); // MD5
    w.Put(0, 64);
    return w.bytes;
}

// One frame of blockSize samples (coded after the header); the subframes
// are written by body.
template <class Body>
std::string Frame(int number, int blockSize, int channelCode, int sizeCode, Body body)
{
    BitWriter w;
    w.Put(0xFFF8, 16);
    w.Put(7, 4); // the block size follows in 16 bits
    // Code 0 takes the sample rate from STREAMINFO. channelCode and sizeCode are the format's own
    // codes and not counts: channel code 0 is mono, 1 two channels, 10 mid/side; size code 2 is 12
    // bits, 4 is 16, 5 is 20 and 6 is 24.
    w.Put(0, 4);
    w.Put(channelCode, 4);
    w.Put(sizeCode, 3);
    w.Put(0, 1);
    // The frame number is coded like UTF-8, and one byte is enough only below 128.
    w.Put(number, 8);
    w.Put(blockSize - 1, 16);
    // The header is 7 whole bytes up to here, and the CRC-8 covers just these, so it has to be
    // written before body adds anything.
    w.Put(FLACCrc8(w.bytes, 0, w.bytes.size()), 8);
    body(w);
    // Subframes may end inside a byte. The CRC-16 covers the padded bytes of the whole frame,
    // header CRC included, so the order of Align and CRC matters.
    w.Align();
    w.Put(FLACCrc16(w.bytes, 0, w.bytes.size()), 16);
    return w.bytes;
}

// The caller says how many frames to read, which may be more than the stream decodes to; the tests
// rely on zeros for the rest. The error must be 0, so at least one frame has to be decodable.
std::vector<float> ReadAll(const std::string& path, long long frames, int channels = 1)
{
    LSoundSource source = LFLACFile::OpenSource(path.c_str());
    EXPECT_EQ(source->GetError(), 0);
    std::vector<float> out(static_cast<size_t>(frames * channels));
    source->Read(out.data(), frames);
    return out;
}

} // namespace

TEST_F(FLACDecoding, HandWrittenSubframesAndSampleSizes)
{
    // CONSTANT -1000, VERBATIM -125 with 3 wasted bits and FIXED order 0
    // from Rice codes: the same block three times.
    std::string stream = StreamHead(1, 16, 48);
    stream += Frame(0, 16, 0, 4, [](BitWriter& w) {
        w.Put(0x00, 8);
        w.Signed(-1000, 16);
    });
    stream += Frame(1, 16, 0, 4, [](BitWriter& w) {
        // 0x03 is a 0 bit, type 000001 and the wasted flag. Three wasted bits leave 13 of the 16
        // per sample, and -125 shifted up by 3 is -1000 again.
        w.Put(0x03, 8); // VERBATIM, wasted bits follow
        w.Put(1, 3);    // 001: three
        for (int i = 0; i < 16; ++i)
            w.Signed(-125, 13);
    });
    stream += Frame(2, 16, 0, 4, [](BitWriter& w) {
        w.Put(0x10, 8); // FIXED order 0
        // Residual method 0 in 2 bits, partition order 0 in 4, Rice parameter 10 in 4. Each -1000
        // folds to 1999 on the way in: quotient 1, remainder 975.
        w.Put(0, 2);
        w.Put(0, 4);
        w.Put(10, 4);
        for (int i = 0; i < 16; ++i)
            w.Rice(-1000, 10);
    });
    Write(Path("same.flac"), stream);
    for (float v : ReadAll(Path("same.flac"), 48))
        ASSERT_FLOAT_EQ(v, -1000.0f / 32767.0f);

    // 12 and 20 bits on the scale of their largest value; an escaped
    // partition next to a Rice-coded one.
    std::string twelve = StreamHead(1, 12, 16);
    twelve += Frame(0, 16, 0, 2, [](BitWriter& w) {
        w.Put(0x14, 8); // FIXED order 2
        w.Signed(2047, 12);
        w.Signed(2047, 12);
        w.Put(1, 6);    // Rice, 2 partitions
        // Parameter 15 is the escape code, and the 5 bits after it give the raw width. The first
        // of the two partitions has 8 samples less the 2 warm-up ones.
        w.Put(15, 4);   // escaped: 6 - 2 raw values of 12 bits
        w.Put(12, 5);
        for (int i = 0; i < 6; ++i)
            w.Signed(-1, 12);
        w.Put(2, 4);
        for (int i = 0; i < 8; ++i)
            w.Rice(0, 2);
    });
    Write(Path("twelve.flac"), twelve);
    const std::vector<float> t = ReadAll(Path("twelve.flac"), 16);
    // s[i] = 2 s[i-1] - s[i-2] + r: 2047, 2047, 2046, 2044, 2041 ...
    int expected[16] = {2047, 2047};
    // The six residuals of -1 steepen the fall to 6 per sample, reaching 2026 at i = 7; with
    // residuals of 0 after that the line goes on falling by 6, down to 1978 at i = 15.
    for (int i = 2; i < 16; ++i)
        expected[i] = 2 * expected[i - 1] - expected[i - 2] + (i < 8 ? -1 : 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(t[i], expected[i] / 2047.0f) << i;

    std::string twenty = StreamHead(2, 20, 16);
    twenty += Frame(0, 16, 10, 5, [](BitWriter& w) { // mid/side
        // Side needs one bit more than the sample size, hence 21. Mid lost its lowest bit when
        // halved, and side's lowest bit gives it back: 262143 * 2 + 1 = 524287, so left is (524287
        // + 524287) / 2 = 524287 and right is 0.
        w.Put(0x00, 8);
        w.Signed(262143, 20);
        w.Put(0x00, 8);
        w.Signed(524287, 21); // side: left - right
    });
    Write(Path("twenty.flac"), twenty);
    const std::vector<float> m = ReadAll(Path("twenty.flac"), 16, 2);
    EXPECT_FLOAT_EQ(m[0], 524287.0f / 524287.0f);
    EXPECT_FLOAT_EQ(m[1], 0.0f);
}

TEST_F(FLACDecoding, PredictionsPastTheSampleSizeStayAtFullScale)
{
    // FIXED order 1 climbing by 10,000 from 30,000 in a 16-bit stream.
    std::string stream = StreamHead(1, 16, 16);
    stream += Frame(0, 16, 0, 4, [](BitWriter& w) {
        w.Put(0x12, 8);
        w.Signed(30000, 16);
        w.Put(0, 6);
        w.Put(14, 4);
        // Rising by 10000 and falling by 30000 in turn gives 30000, 40000, 10000, 20000, -10000
        // and so on, which leaves the 16-bit range on both sides; index 8 is already -50000.
        for (int i = 1; i < 16; ++i)
            w.Rice(i % 2 ? 10000 : -30000, 14);
    });
    Write(Path("climb.flac"), stream);
    const std::vector<float> v = ReadAll(Path("climb.flac"), 16);
    EXPECT_FLOAT_EQ(v[0], 30000.0f / 32767.0f);
    EXPECT_FLOAT_EQ(v[1], 1.0f); // 40,000
    // The prediction goes on from the unclipped 40000: 40000 - 30000 = 10000. Had the clipped
    // 32767 been kept as history, this would be 2767.
    EXPECT_FLOAT_EQ(v[2], 10000.0f / 32767.0f);
    for (float x : v)
        EXPECT_LE(std::fabs(x), 32768.0f / 32767.0f);
}

TEST_F(FLACDecoding, RefusedFramesAreLeftOutBetweenGoodOnes)
{
    // A CONSTANT frame of 16 equal samples; its level shows which frame a stretch of output came
    // from.
    auto good = [](int number, int value) {
        return Frame(number, 16, 0, 4, [value](BitWriter& w) {
            w.Put(0x00, 8);
            w.Signed(value, 16);
        });
    };
    struct Bad {
        const char* what;
        std::string frame;
    };
    // head is the 2-bit residual method and the 4-bit partition order in one: 0x20 is method 2
    // with order 0, and 9 is method 0 with order 9.
    auto residualHead = [](int head) {
        return [head](BitWriter& w) {
            w.Put(0x10, 8);
            w.Put(head, 6);
            for (int i = 0; i < 16; ++i)
                w.Rice(5, 4);
        };
    };
    std::string badCRC = good(1, 7);
    // The last byte belongs to the CRC-16, so the contents stay right and only the check fails.
    badCRC.back() = static_cast<char>(badCRC.back() ^ 1);
    // Frame computes both CRCs over whatever body wrote, so entries passed on unchanged from it
    // have matching checksums and must be refused for what they contain.
    const Bad bad[] = {
        {"reserved residual method", Frame(1, 16, 0, 4, residualHead(0x20))},
        {"partitions smaller than the order", Frame(1, 16, 0, 4, [](BitWriter& w) {
             w.Put(0x18, 8); // FIXED order 4
             for (int i = 0; i < 4; ++i)
                 w.Signed(0, 16);
             // 16 samples in 8 partitions are 2 each, while 4 warm-up samples are taken off the
             // first one, which would leave it with -2 residuals.
             w.Put(3, 6); // 8 partitions of 2 samples
             for (int i = 0; i < 40; ++i)
                 w.Put(0, 8);
         })},
        {"partition order above 8", Frame(1, 16, 0, 4, residualHead(9))},
        {"reserved subframe type", Frame(1, 16, 0, 4, [](BitWriter& w) { w.Put(0x04, 8); })},
        {"padding bit set", Frame(1, 16, 0, 4, [](BitWriter& w) { w.Put(0x80, 8); })},
        {"LPC precision 15", Frame(1, 16, 0, 4, [](BitWriter& w) {
             w.Put(0x40, 8);
             w.Signed(0, 16);
             // The field holds the precision minus 1, and the format forbids 1111.
             w.Put(15, 4);
         })},
        {"all bits wasted", Frame(1, 16, 0, 4, [](BitWriter& w) {
             w.Put(0x01, 8);
             // 15 zeros and a one mean 16 wasted bits, which leaves nothing of a 16-bit sample.
             w.Put(1, 16);
         })},
        {"two channels in a mono stream", Frame(1, 16, 1, 4, [](BitWriter& w) {
             w.Put(0, 8);
             w.Signed(1, 16);
             w.Put(0, 8);
             w.Signed(1, 16);
         })},
        {"order above the block", Frame(1, 8, 0, 4, [](BitWriter& w) {
             w.Put(0x40 | 15, 8); // LPC order 16
             for (int i = 0; i < 40; ++i)
                 w.Put(0, 8);
         })},
        {"frame CRC", badCRC},
        {"cut frame", good(1, 7).substr(0, 9)},
    };
    for (const Bad& b : bad) {
        Write(Path("bad.flac"), StreamHead(1, 16, 48) + good(0, 100) + b.frame + good(2, -200));
        const std::vector<float> v = ReadAll(Path("bad.flac"), 48);
        // The refused frame takes no room in the output: the frame after it moves up to 16..31,
        // and 32..47 are zeros, since only 32 of the 48 samples were decoded.
        for (int i = 0; i < 48; ++i)
            ASSERT_FLOAT_EQ(v[i], (i < 16 ? 100 : i < 32 ? -200 : 0) / 32767.0f) << b.what << " " << i;
    }
}

TEST_F(FLACDecoding, HeadersThatPromiseLongFramesAreGoneOverOnce)
{
    // Valid headers, each of a 65,536-sample VERBATIM block, one after
    // another: every one runs into the next, none decodes, and the search
    // must not go back over the whole rest of the file for each.
    std::string header = Frame(0, 65536, 0, 6, [](BitWriter& w) { w.Put(0x02, 8); });
    // What remains is 8 bytes of frame header and the VERBATIM byte, 9 in all. The block it
    // promises would take 65,536 * 3 = 196,608 bytes.
    header.resize(header.size() - 2); // no CRC: the next header follows
    // The block size field has 16 bits, so 65535 is the most it can say, one less than the frames
    // claim.
    std::string stream = StreamHead(1, 24, 65536 * 4, 65535);
    // This makes some 44,000 headers. Reading on through the promised block for each of them would
    // come to billions of bytes from a file of 400,000.
    while (stream.size() < 400000)
        stream += header;
    Write(Path("promises.flac"), stream);
    LSoundSource source = LFLACFile::OpenSource(Path("promises.flac").c_str());
    EXPECT_EQ(source->GetError(), kLSoundErrorFormat);
    EXPECT_EQ(source->GetEndSample(), 0);
}

TEST_F(FLACDecoding, LengthFieldsAreHintsAndGarbageEndsTheSearch)
{
    const std::string flac = Encode("-r 8000 -b 16 -c 1 synth 2 sine 440", "-5 --no-seektable");
    const std::string bytes = ReadBytes(flac);
    const std::vector<int32_t> reference = DecodeFlac(flac, 16);
    const long long frames = static_cast<long long>(reference.size());
    struct Case {
        const char* what;
        uint64_t total;
    };
    // The 36-bit total set huge, zero and to the largest 32-bit counts.
    for (const Case& c : {Case{"huge", (1ULL << 36) - 1}, Case{"all ones 32", 0xFFFFFFFEULL}, Case{"zero", 0},
                          Case{"one", 1}, Case{"short by a frame", static_cast<uint64_t>(frames - 4096)}}) {
        // Each case starts from the good bytes, so the totals do not mix.
        std::string damaged = bytes;
        // The top 4 of the 36 bits share a byte with the sample size, which the mask keeps; the
        // other 32 follow with the highest byte first.
        damaged[8 + 13] = static_cast<char>((damaged[8 + 13] & 0xF0) | ((c.total >> 32) & 0x0F));
        for (int i = 0; i < 4; ++i)
            damaged[8 + 14 + i] = static_cast<char>(c.total >> (24 - 8 * i));
        Write(Path("total.flac"), damaged);
        const Decoded ours = DecodeOurs(Path("total.flac"), 16, 5000);
        ASSERT_EQ(ours.error, 0) << c.what;
        // Holds for totals that are too small as well: with "one" the stream still ends after all
        // 16000 samples.
        EXPECT_EQ(ours.end, frames) << c.what;
        ExpectSame(ours.samples, reference, c.what);
    }

    // Good frames, then megabytes of zeros (a sparse file): the end is where
    // the frames end, the search for more is bounded, and the output stops.
    const std::string sparse = Path("sparse.flac");
    Write(sparse, bytes);
    // truncate lengthens the file with zeros without writing them, so the 64 MB take next to no
    // disk space where the file system supports sparse files.
    ASSERT_EQ(truncate(sparse.c_str(), 64LL << 20), 0);
    {
        LSoundSource source = LFLACFile::OpenSource(sparse.c_str());
        ASSERT_EQ(source->GetError(), 0);
        std::vector<float> out(static_cast<size_t>(frames) + 100);
        source->Read(out.data(), static_cast<long long>(out.size()));
        for (long long i = 0; i < frames; ++i)
            ASSERT_EQ(std::lround(out[i] * 32767.0), reference[i]) << i;
        // Asked again after reading past the last frame, so the zeros behind it must not have
        // moved the end.
        EXPECT_EQ(source->GetEndSample(), frames);
    }
    // A header and nothing but zeros: refused, with the reason, after the
    // bounded search and not at the end of the file.
    const std::string empty = Path("empty.flac");
    // Everything before the first frame, which is the marker and all metadata blocks. The
    // temporary source lives until the end of the full expression, so the pointer from the cast is
    // still good when the offset is asked for.
    Write(empty, bytes.substr(0, static_cast<size_t>(dynamic_cast<LFLACSource*>(
                                     &*LFLACFile::OpenSource(flac.c_str()))->GetFirstFrameOffset())));
    // 8 GB, also far past what a 32-bit file offset can hold. The search named in the reason below
    // covers 8 MB, about a thousandth of it.
    ASSERT_EQ(truncate(empty.c_str(), 8LL << 30), 0);
    LSoundSource refused = LFLACFile::OpenSource(empty.c_str());
    EXPECT_EQ(refused->GetError(), kLSoundErrorFormat);
    ASSERT_NE(refused->GetErrorReason(), nullptr);
    EXPECT_STREQ(refused->GetErrorReason(), "no FLAC frame in the first 8 MB after the header");
}
