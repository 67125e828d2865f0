// DS2 files are built here byte by byte from frames packed from chosen
// codec fields. Standard play is checked against ffmpeg's decoder of the
// same frames in a DSS container (the older format with the same blocks).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "library/core/LFile.h"
#include "library/sound/LSoundDS2.h"
#include "tests/library/sound/SoxScratchTest.h"
#include "tests/support/DS2MadeUpTables.h"

namespace {

// Checks a decoder of DS2 speech files with frames packed from known codec fields. Fields::Pack
// turns the fields into bits, PackBlocks spreads the frames over blocks and BuildFile adds the
// leading blocks and headers. The result goes through the whole conversion job, while DecodeFrames
// feeds the same frames straight to LDS2DataStep to get the samples expected from it. Decoder
// state carries over from frame to frame, so a comparison holds only when both sides see the same
// frames in the same order. Recorder stands in for the user interface: it keeps texts, counts
// progress calls and can ask for a stop.
class Recorder : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return stopAfter >= 0 && progress >= stopAfter; }
    void SetError(const char* text) override { error = text; }
    void SetStatus(const char* text, int line) override { status[line & 1] = text; }
    void SetProgress(double) override { ++progress; }

    int stopAfter = -1;
    int progress = 0;
    std::string error;
    std::string status[2];
};

// Multiplies and divides in turn. After step i, r is the binomial of n - k + i over i, so each
// division is exact: for 5 over 2, r goes 1, 4, 10. Too few items give 0, which Combination relies
// on for low positions.
uint64_t Binomial(int n, int k)
{
    if (k < 0 || n < k)
        return 0;
    uint64_t r = 1;
    for (int i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    return r;
}

// Positions, all different, as a combination index (largest first).
uint64_t Combination(std::vector<int> positions)
{
    std::sort(positions.rbegin(), positions.rend());
    uint64_t index = 0;
    const int k = static_cast<int>(positions.size());
    // Sorted downwards, position i counts as Binomial(position, k - i). {2, 0} gives 1 + 0 = 1,
    // and the seven lowest positions, 6 to 0, give 0. The seven highest of 72 give 1473109703,
    // which still fits the 31 bits of the field.
    for (int i = 0; i < k; ++i)
        index += Binomial(positions[i], k - i);
    return index;
}

// Writes values with their highest bit first, without gaps between fields. Bits of the last byte
// that were not reached stay zero.
class BitWriter {
public:
    void Put(uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (m_fill % 8 == 0)
                bytes.push_back(0);
            // Bit places are counted from the top of the byte: after 3 bits the mask is 0x80 >> 3
            // = 0x10. Put(5, 3) on an empty writer leaves 0xA0.
            if ((value >> i) & 1)
                bytes.back() |= static_cast<char>(0x80 >> (m_fill % 8));
            ++m_fill;
        }
    }
    std::string bytes;

private:
    int m_fill = 0;
};

// The fields of one frame, in the order and widths the stream keeps them.
struct Fields {
    // Mode 6 is quality play, with 16 coefficients and 11 pulses in a subframe; the standard mode,
    // 0, has 14 and 7. The vectors must be filled to match, since Pack writes as many entries as
    // it finds.
    int mode = 0;
    std::vector<unsigned> coefficients;
    unsigned lagCode[4] = {};
    unsigned pitchGain[4] = {};
    uint64_t combination[4] = {};
    unsigned pulseGain[4] = {};
    std::vector<unsigned> amplitudes[4];

    // Standard frames take 52 + 4 * 63 + 24 = 328 bits, or 41 bytes; quality frames take 76 + 4 *
    // 93 = 448 bits, or 56 bytes. Either way a frame ends on a byte boundary, so frames can be
    // joined as strings.
    std::string Pack() const
    {
        static const int widths0[14] = {5, 5, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3};
        static const int widths6[16] = {7, 7, 6, 6, 5, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3};
        BitWriter w;
        for (size_t i = 0; i < coefficients.size(); ++i)
            w.Put(coefficients[i], mode == 6 ? widths6[i] : widths0[i]);
        for (int s = 0; s < 4; ++s) {
            if (mode == 6)
                w.Put(lagCode[s], 8);
            w.Put(pitchGain[s], mode == 6 ? 6 : 5);
            w.Put(combination[s], mode == 6 ? 40 : 31);
            w.Put(pulseGain[s], 6);
            for (unsigned a : amplitudes[s])
                w.Put(a, 3);
        }
        // The four standard lags share one 24-bit number with mixed bases, the first lag as the
        // lowest digit. Codes 150, 47, 0, 20 give 150 + 151 * (47 + 48 * (0 + 48 * 20)) = 6965327.
        // The largest valid value, 151 * 48 * 48 * 48 - 1, is below 2 to the 24th.
        if (mode != 6)
            w.Put(lagCode[0] + 151 * (lagCode[1] + 48 * (lagCode[2] + 48 * lagCode[3])), 24);
        return w.bytes;
    }
};

// Plausible speech-like frames: the pulse gain follows a slow envelope.
Fields RandomFields(std::mt19937& rng, int mode, int frame)
{
    Fields f;
    f.mode = mode;
    const int n = mode == 6 ? 16 : 14;
    const int positions = mode == 6 ? 64 : 72;
    const int pulses = mode == 6 ? 11 : 7;
    for (int i = 0; i < n; ++i) {
        const int width = mode == 6 ? (i < 2 ? 7 : i < 4 ? 6 : i < 9 ? 5 : i < 13 ? 4 : 3)
                                    : (i < 2 ? 5 : i < 8 ? 4 : 3);
        // Away from the table ends, where the filter rings for long.
        const unsigned top = 1u << width;
        // Takes the middle half of the table: a 5-bit index falls in 8 to 23 and a 3-bit one in 2
        // to 5.
        f.coefficients.push_back(top / 4 + rng() % (top / 2));
    }
    for (int s = 0; s < 4; ++s) {
        // In the standard mode the codes must stay below their bases, 151 and 48, or they would
        // carry into the next digit of the shared number.
        f.lagCode[s] = rng() % (s == 0 ? (mode == 6 ? 256 : 151) : (mode == 6 ? 256 : 48));
        f.pitchGain[s] = 8 + rng() % 12;
        std::vector<int> all(positions);
        for (int i = 0; i < positions; ++i)
            all[i] = i;
        // Taking the first entries of a shuffled list gives positions that are all different, as
        // Combination requires.
        std::shuffle(all.begin(), all.end(), rng);
        f.combination[s] = Combination(std::vector<int>(all.begin(), all.begin() + pulses));
        f.pulseGain[s] = 30 + static_cast<unsigned>(20 * (1 + std::sin(frame * 0.35))) + rng() % 4;
        for (int i = 0; i < pulses; ++i)
            f.amplitudes[s].push_back(rng() % 8);
    }
    return f;
}

// The file stores 16-bit words with their bytes exchanged. Swapping twice restores the input, and
// a last odd byte stays where it is.
std::string Swapped(const std::string& in)
{
    std::string out = in;
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        std::swap(out[i], out[i + 1]);
    return out;
}

struct Block {
    int mode = 0;
    int frames = 0; // frames that begin in the block
    std::string data; // up to 506 bytes, padded
};

// Frames packed back to back through the blocks' data areas.
std::vector<Block> PackBlocks(const std::vector<std::string>& frames, int mode)
{
    std::vector<Block> blocks;
    std::string stream;
    std::vector<size_t> starts;
    for (const std::string& f : frames) {
        starts.push_back(stream.size());
        stream += f;
    }
    for (size_t at = 0, next = 0; at < stream.size(); at += 506) {
        Block b;
        b.mode = mode;
        b.data = stream.substr(at, 506);
        // A frame counts for the block in which its first byte lies, even if it ends in the next.
        // With 41-byte frames, 13 start in the first 506 bytes; the last of them starts at 492,
        // leaves 14 bytes there and has its other 27 in block two.
        while (next < starts.size() && starts[next] < at + 506) {
            ++b.frames;
            ++next;
        }
        blocks.push_back(b);
    }
    return blocks;
}

// Block 0 says how many blocks lead; the rest of them is filler.
std::string BuildFile(const std::vector<Block>& blocks, int leading = 1, const char* tag = "ds2")
{
    // Block 0 exists even when the file states 0 leading blocks, because it carries the tag.
    std::string file(512 * std::max(leading, 1), '\x5a');
    file[0] = static_cast<char>(leading);
    file.replace(1, 3, tag);
    for (const Block& b : blocks) {
        std::string header(6, '\0');
        // Header and data are swapped pair by pair on the way out, so the frame count set at 3
        // lands at offset 2 and the mode set at 5 lands at offset 4.
        header[3] = static_cast<char>(b.frames);
        header[5] = static_cast<char>(b.mode);
        std::string data = b.data;
        // Padding a short last block keeps each block at 6 + 506 = 512 bytes. The frame count in
        // the header says where the real frames stop.
        data.resize(506, '\0');
        file += Swapped(header) + Swapped(data);
    }
    return file;
}

std::vector<int16_t> DecodeFrames(const std::vector<std::string>& frames, int mode,
                                  const LDS2QualityTables* tables = nullptr)
{
    // One decoder serves all the frames, because each frame builds on the history left by those
    // before it. The tables are set ahead of SetType, which refuses mode 6 without them.
    LDS2DataStep step;
    step.SetQualityTables(tables);
    EXPECT_TRUE(step.SetType(static_cast<char>(mode)));
    std::vector<int16_t> out;
    for (std::string f : frames) {
        EXPECT_TRUE(step.Read(reinterpret_cast<unsigned char*>(f.data()), static_cast<int>(f.size())));
        out.insert(out.end(), step.GetOutput(), step.GetOutput() + step.GetOutputCount());
    }
    return out;
}

// Raw 16-bit samples, low byte first. A missing file gives an empty vector, and an odd last byte
// is dropped, which RandomBlocksNeverOverrun uses to notice half samples.
std::vector<int16_t> ReadSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

// One generator runs through all the frames, so the same count, mode and seed give the same list
// again within a run.
std::vector<std::string> RandomFrames(int count, int mode, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::string> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(RandomFields(rng, mode, i).Pack());
    return frames;
}

struct TestQualityTables : testsupport::DS2MadeUpTables {
    TestQualityTables() : DS2MadeUpTables(160.0, 64.0, 4.0) {}
};

// A scratch folder of the test's own; ffmpeg's test takes the one its
// outside-program tests share.
class ScratchFolder : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir / name; }
    soundtest::TempDir m_dir;
};

class OutsideProgramFolder : public soundtest::SoxScratchTest {
protected:
    OutsideProgramFolder() : SoxScratchTest("ds2test") {}
};

// Adds the file helpers to either folder class. The base depends on the template parameter, so its
// members have to be named through this->.
template <class Folder>
class DS2Fixture : public Folder {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = this->Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs the job; the samples it wrote.
    std::vector<int16_t> Convert(const std::string& bytes, Recorder& pi, LProcessResult& result, int& rate)
    {
        LDS2DecodeData job;
        std::snprintf(job.source, sizeof(job.source), "%s", Write("in.ds2", bytes).c_str());
        // The job is given a .wav name and changes it to .raw in its own buffer. The samples must
        // therefore be read from job.output after the run, not from the name passed in.
        std::snprintf(job.output, sizeof(job.output), "%s", this->Path("Temp0.wav").c_str());
        result = Process(pi, job);
        rate = job.rate;
        EXPECT_EQ(std::string(job.output), this->Path("Temp0.raw"));
        return ReadSamples(job.output);
    }
    // The short form is for standard play that must succeed; it also checks the 12000 Hz that goes
    // with mode 0.
    std::vector<int16_t> Convert(const std::string& bytes)
    {
        Recorder pi;
        LProcessResult result;
        int rate = 0;
        std::vector<int16_t> out = Convert(bytes, pi, result, rate);
        EXPECT_EQ(result, LProcessResultDone) << pi.error;
        EXPECT_EQ(rate, 12000);
        return out;
    }
};

class DS2Test : public DS2Fixture<ScratchFolder> {};
class DS2FfmpegTest : public DS2Fixture<OutsideProgramFolder> {};

// The usual correlation coefficient, from -1 to 1. It ignores scale and offset, which is why the
// ffmpeg test compares levels separately. Both inputs need the same length and some variation, or
// the division has no meaning.
double Correlation(const std::vector<double>& x, const std::vector<double>& y)
{
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= x.size();
    my /= y.size();
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

} // namespace

TEST_F(DS2FfmpegTest, StandardPlayFollowsFfmpegsDecoderOfTheSameFrames)
{
    if (!soundtest::HasProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh test)";
    const int count = 60;
    const std::vector<std::string> frames = RandomFrames(count, 0, 7);
    const std::vector<Block> blocks = PackBlocks(frames, 0);
    const std::vector<int16_t> ours = Convert(BuildFile(blocks, 2));
    ASSERT_EQ(ours.size(), static_cast<size_t>(count * 288));

    // The DSS container: version 2 (two leading blocks), codec 0 at 0x2a4.
    std::string dss = BuildFile(blocks, 2, "dss");
    // Keeps only the first four bytes, the block count and the tag, and clears the filler in both
    // leading blocks, so ffmpeg finds no stray header values.
    for (int i = 0; i < 1024; ++i)
        if (i > 3)
            dss[i] = '\0';
    dss.replace(0x26, 12, "260101120000"); // start and end times, which ffmpeg needs
    dss.replace(0x32, 12, "260101120100");
    const std::string dssPath = Write("in.dss", dss);
    const std::string theirs = Path("ffmpeg.raw");
    ASSERT_EQ(Run("ffmpeg -v error -y -i " + dssPath + " -f s16le -acodec pcm_s16le " + theirs), 0);
    const std::vector<int16_t> ref = ReadSamples(theirs);
    ASSERT_GE(ref.size(), static_cast<size_t>((count - 1) * 264));

    // ffmpeg's decoder adds a post-filter and resamples every 288 samples to
    // 264, with a delay of a few samples. Ours, resampled the same way by
    // linear interpolation, must follow its waveform at the best delay, and
    // the two levels must agree.
    const int n = static_cast<int>(ref.size()) - 600;
    std::vector<double> resampled(ref.size());
    for (size_t i = 0; i < ref.size(); ++i) {
        // Our place for ffmpeg's sample i: sample 11 falls exactly on our 12, and sample 1 at 1.09
        // mixes our 1 and 2. Places past our last pair become 0.
        const double t = i * 288.0 / 264.0;
        const size_t k = static_cast<size_t>(t);
        resampled[i] = k + 1 < ours.size() ? ours[k] + (t - k) * (ours[k + 1] - ours[k]) : 0.0;
    }
    double best = -1;
    int bestDelay = 0;
    for (int delay = -8; delay <= 8; ++delay) {
        // With a delay of d, ffmpeg's sample i is compared with our sample i - d.
        std::vector<double> x(resampled.begin() + 300 - delay, resampled.begin() + 300 - delay + n);
        std::vector<double> y(ref.begin() + 300, ref.begin() + 300 + n);
        const double c = Correlation(x, y);
        if (c > best) {
            best = c;
            bestDelay = delay;
        }
    }
    EXPECT_GT(best, 0.9) << "at a delay of " << bestDelay;
    double levelOurs = 0, levelTheirs = 0;
    for (int i = 300; i < 300 + n; ++i) {
        levelOurs += std::abs(resampled[i]);
        levelTheirs += std::abs(static_cast<double>(ref[i]));
    }
    EXPECT_NEAR(levelOurs / levelTheirs, 1.0, 0.25);
}

TEST_F(DS2Test, BlocksGiveTheSamplesOfTheirFramesWhateverTheLeadingBlocks)
{
    // 40 frames run through four blocks, three of them ending in a split
    // frame; 0 leading blocks counts block 0 all the same.
    const std::vector<std::string> frames = RandomFrames(40, 0, 11);
    const std::vector<int16_t> expected = DecodeFrames(frames, 0);
    for (int leading : {0, 1, 2, 5}) {
        SCOPED_TRACE(leading);
        EXPECT_EQ(Convert(BuildFile(PackBlocks(frames, 0), leading)), expected);
    }
    // The private copy the job reads from is gone again.
    char temp[260];
    // Looks for leftovers in the system's temporary folder, going by the form of the copy's name:
    // seven characters beginning with 0.
    ASSERT_TRUE(LFile::GetTempFolder(temp));
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.size() == 7 && name[0] == '0') << name;
    }
}

TEST(DS2StepTest, AFrameFedInTwoPartsDecodesAsWhole)
{
    const std::vector<std::string> frames = RandomFrames(3, 0, 5);
    const std::vector<int16_t> whole = DecodeFrames(frames, 0);
    // Splits after the first byte, near the middle and before the last byte of the 41.
    for (int first : {1, 20, 40}) {
        SCOPED_TRACE(first);
        LDS2DataStep step;
        ASSERT_TRUE(step.SetType(0));
        std::vector<int16_t> out;
        for (std::string f : frames) {
            unsigned char* p = reinterpret_cast<unsigned char*>(f.data());
            ASSERT_TRUE(step.Read(p, first));
            // A partial frame is only stored; samples appear once the second part completes it.
            EXPECT_EQ(step.GetOutputCount(), 0);
            ASSERT_TRUE(step.Read(p + first, 41 - first));
            out.insert(out.end(), step.GetOutput(), step.GetOutput() + step.GetOutputCount());
        }
        EXPECT_EQ(out, whole);
    }
    // A second part that does not complete the frame exactly is refused.
    LDS2DataStep step;
    ASSERT_TRUE(step.SetType(0));
    std::string f = frames[0];
    unsigned char* p = reinterpret_cast<unsigned char*>(f.data());
    ASSERT_TRUE(step.Read(p, 20));
    // 20 + 20 bytes leave the frame one short of 41. The call after it offers 42, more than a
    // frame holds.
    EXPECT_FALSE(step.Read(p + 20, 20));
    EXPECT_FALSE(step.Read(p, 42));
}

// Packs known fields, decodes them and compares what the decoder unpacked, including the lags and
// pulse positions it derives from the codes.
TEST(DS2StepTest, FieldsUnpackIntoLagsAndPulsePositions)
{
    struct Case {
        int mode;
        unsigned lagCode[4];
        int lags[4];
        std::vector<int> positions;
    };
    const Case cases[] = {
        // Above 162 the next lag starts from 139; below it from p - 23,
        // never under 36.
        {0, {150, 47, 0, 20}, {186, 186, 139, 136}, {71, 70, 69, 68, 67, 66, 65}},
        {0, {0, 0, 47, 5}, {36, 36, 83, 65}, {6, 5, 4, 3, 2, 1, 0}},
        {6, {255, 10, 200, 0}, {300, 55, 245, 45}, {63, 50, 40, 33, 30, 20, 12, 9, 5, 1, 0}},
        {6, {0, 255, 3, 100}, {45, 300, 48, 145}, {62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52}},
    };
    TestQualityTables quality;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lagCode[0]);
        std::mt19937 rng(3);
        Fields fields = RandomFields(rng, c.mode, 0);
        for (int s = 0; s < 4; ++s) {
            fields.lagCode[s] = c.lagCode[s];
            std::vector<int> positions = c.positions;
            // Gives each subframe its own positions. Adding the same amount modulo the length
            // keeps them different: in subframe 1, position 71 becomes 80 % 72 = 8.
            for (int& p : positions)
                p = (p + 9 * s) % (c.mode == 6 ? 64 : 72);
            fields.combination[s] = Combination(positions);
        }
        std::string bytes = fields.Pack();
        ASSERT_EQ(bytes.size(), c.mode == 6 ? 56u : 41u);
        LDS2DataStep step;
        step.SetQualityTables(&quality.tables);
        ASSERT_TRUE(step.SetType(static_cast<char>(c.mode)));
        ASSERT_TRUE(step.Read(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())));
        EXPECT_EQ(step.GetOutputCount(), c.mode == 6 ? 256 : 288);
        const LDS2DataStep::Frame& f = step.GetFrame();
        for (size_t i = 0; i < fields.coefficients.size(); ++i)
            EXPECT_EQ(f.coefficient[i], fields.coefficients[i]);
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(f.lagCode[s], c.lagCode[s]);
            EXPECT_EQ(f.lag[s], c.lags[s]);
            EXPECT_EQ(f.pitchGain[s], fields.pitchGain[s]);
            EXPECT_EQ(f.pulseGain[s], fields.pulseGain[s]);
            std::vector<int> positions = c.positions;
            for (int& p : positions)
                p = (p + 9 * s) % (c.mode == 6 ? 64 : 72);
            // The decoder delivers positions from the largest down, so the wrapped ones are sorted
            // the same way. Amplitudes are not reordered: the first belongs to the largest
            // position.
            std::sort(positions.rbegin(), positions.rend());
            for (size_t i = 0; i < positions.size(); ++i) {
                EXPECT_EQ(f.position[s][i], positions[i]);
                EXPECT_EQ(f.amplitude[s][i], fields.amplitudes[s][i]);
            }
        }
    }
}

TEST(DS2StepTest, OutOfRangeFieldsStayInsideTheSubframeAndHistory)
{
    // All ones: a combination index past the last one, and a 24-bit lag
    // value beyond three base-48 digits.
    for (int mode : {0, 6}) {
        SCOPED_TRACE(mode);
        TestQualityTables quality;
        LDS2DataStep step;
        step.SetQualityTables(&quality.tables);
        ASSERT_TRUE(step.SetType(static_cast<char>(mode)));
        // In standard play the lag number 16777215 splits into 58, 35 and 10 with 48 left over,
        // one more than a base-48 digit can hold. The 31-bit index of 2147483647 is likewise past
        // the last valid 1473109703.
        std::string bytes(step.GetFrameBytes(), '\xff');
        // Repeated so that the lags reach back into history which such frames have filled
        // themselves.
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(step.Read(reinterpret_cast<unsigned char*>(bytes.data()), step.GetFrameBytes()));
        const LDS2DataStep::Frame& f = step.GetFrame();
        for (int s = 0; s < 4; ++s) {
            // The limits are the largest lags that valid codes can give: 139 + 47 = 186 in
            // standard play and 255 + 45 = 300 in quality play.
            EXPECT_LE(f.lag[s], mode == 6 ? 300 : 186);
            for (int p = 0; p < (mode == 6 ? 11 : 7); ++p)
                EXPECT_LT(f.position[s][p], mode == 6 ? 64 : 72);
        }
    }
}

TEST_F(DS2Test, LoudFramesAreLimitedTo32767EitherWay)
{
    // The sharpest resonance, the largest pitch and pulse gains.
    std::mt19937 rng(1);
    std::vector<std::string> frames;
    for (int i = 0; i < 8; ++i) {
        Fields f = RandomFields(rng, 0, i);
        // Switches the first coefficient between the two ends of its 5-bit table from frame to
        // frame.
        f.coefficients[0] = i % 2 ? 31 : 0;
        for (int s = 0; s < 4; ++s) {
            f.pitchGain[s] = 31;
            f.pulseGain[s] = 63;
            for (unsigned& a : f.amplitudes[s])
                a = (s + i) % 2 ? 7 : 0;
        }
        frames.push_back(f.Pack());
    }
    const std::vector<int16_t> out = Convert(BuildFile(PackBlocks(frames, 0)));
    EXPECT_NE(std::find(out.begin(), out.end(), 32767), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), -32767), out.end());
    // The limit is the same on both sides, so the lowest 16-bit value must not occur.
    EXPECT_EQ(std::find(out.begin(), out.end(), -32768), out.end());
}

TEST_F(DS2Test, EncipheredAndForeignFilesFail)
{
    struct Case {
        std::string bytes;
        const char* error;
    };
    const std::string audio = BuildFile(PackBlocks(RandomFrames(20, 0, 2), 0));
    // A file marked as enciphered gets a message of its own. The others fail with an empty error
    // text, so callers must go by the result rather than by the text.
    const Case cases[] = {
        {std::string(1, '\x01') + "enc" + audio.substr(4), "This file is encrypted"},
        {std::string(1, '\x01') + "dss" + audio.substr(4), ""},
        {"", ""},
        {audio.substr(0, 600), ""}, // no whole audio block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 4));
        Recorder pi;
        LProcessResult result;
        int rate = 0;
        EXPECT_TRUE(Convert(c.bytes, pi, result, rate).empty());
        EXPECT_EQ(result, LProcessResultFailed);
        EXPECT_EQ(pi.error, c.error);
        EXPECT_EQ(pi.status[0], "Decoding DSS File");
        // The second status line shows the file's name without its folder.
        EXPECT_EQ(pi.status[1], "in.ds2");
    }
}

TEST_F(DS2Test, ACutLastBlockAndAStopKeepTheBlocksBefore)
{
    // Three blocks of frames; the frames wholly inside the first two are
    // what both a cut third block and a stop after the second give.
    const std::vector<std::string> frames = RandomFrames(36, 0, 4);
    const std::string file = BuildFile(PackBlocks(frames, 0));
    // Two blocks hold 2 * 506 = 1012 bytes, so 1012 / 41 = 24 whole frames. Frame 25 starts at 984
    // and needs 13 bytes of the third block, so it must give no samples.
    const std::vector<std::string> firstTwo(frames.begin(), frames.begin() + 1012 / 41);
    const std::vector<int16_t> expected = DecodeFrames(firstTwo, 0);

    // Block 0 and two audio blocks remain whole, followed by 300 bytes of the third.
    EXPECT_EQ(Convert(file.substr(0, 512 * 3 + 300)), expected);

    Recorder pi;
    pi.stopAfter = 3; // block 0, then two audio blocks
    LProcessResult result;
    int rate = 0;
    EXPECT_EQ(Convert(file, pi, result, rate), expected);
    // A stop counts as a finished job, and the samples decoded up to then are kept.
    EXPECT_EQ(result, LProcessResultDone);
}

TEST_F(DS2Test, QualityPlayIsRefusedWithoutItsTables)
{
    // Standard play first: a part decoded is not passed off as the file.
    std::vector<Block> blocks = PackBlocks(RandomFrames(20, 0, 8), 0);
    // Quality blocks follow good standard ones, so the refusal comes when decoding is already
    // under way.
    for (const Block& b : PackBlocks(RandomFrames(20, 6, 9), 6))
        blocks.push_back(b);
    Recorder pi;
    LProcessResult result;
    int rate = 0;
    Convert(BuildFile(blocks), pi, result, rate);
    EXPECT_EQ(result, LProcessResultFailed);
    EXPECT_EQ(pi.error, "This file is recorded in quality play, which cannot be decoded");

    LDS2DataStep step;
    // Without tables mode 6 is refused, and 3 is no known mode. A refusal leaves the step usable:
    // mode 0 is accepted afterwards.
    EXPECT_FALSE(step.SetType(6));
    EXPECT_FALSE(step.SetType(3));
    EXPECT_TRUE(step.SetType(0));
}

// Samples of both modes go into one output without resampling, so their numbers simply add up: 30
// * 288 + 30 * 256 = 16320 in either order. Only the reported rate depends on which part comes
// last.
TEST_F(DS2Test, TheRateIsThatOfTheLastBlocksMode)
{
    TestQualityTables quality;
    const std::vector<Block> standard = PackBlocks(RandomFrames(30, 0, 12), 0);
    const std::vector<Block> high = PackBlocks(RandomFrames(30, 6, 13), 6);
    struct Case {
        std::vector<std::vector<Block>> parts;
        int rate;
        size_t samples;
    };
    const Case cases[] = {
        {{standard, high}, 16000, 30 * 288 + 30 * 256},
        {{high, standard}, 12000, 30 * 256 + 30 * 288},
        {{standard}, 12000, 30 * 288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        std::vector<Block> blocks;
        for (const std::vector<Block>& part : c.parts)
            blocks.insert(blocks.end(), part.begin(), part.end());
        const std::string in = Write("mixed.ds2", BuildFile(blocks));
        const std::string out = Path("mixed.raw");
        LDS2DataBlock block;
        block.decoder.SetQualityTables(&quality.tables);
        Recorder pi;
        // Convert returns the number of audio blocks, without the leading one.
        EXPECT_EQ(block.Convert(pi, in.c_str(), out.c_str()), static_cast<int>(blocks.size()));
        EXPECT_EQ(block.GetRate(), c.rate);
        // Exact counts also show that padding is not decoded: 30 standard frames fill 1230 of 1518
        // bytes, and the 288 left over would hold seven more.
        EXPECT_EQ(ReadSamples(out).size(), c.samples);
    }
}

// Feeds random headers and data, with a fixed seed so that a failure can be repeated. Odd rounds
// supply the quality tables, so that blocks of that mode can be decoded too; even rounds leave
// them out.
TEST_F(DS2Test, RandomBlocksNeverOverrun)
{
    std::mt19937 rng(99);
    TestQualityTables quality;
    for (int round = 0; round < 20; ++round) {
        std::string file(512, '\0');
        file[0] = static_cast<char>(1 + rng() % 2);
        file.replace(1, 3, "ds2");
        file.resize(512 * file[0]);
        const int blocks = 1 + rng() % 6;
        // The limit is drawn anew on each pass, so the file ends somewhere within the last 299
        // bytes of its final block or exactly at its end.
        for (int b = 0; b < blocks * 512 - static_cast<int>(rng() % 300); ++b)
            file += static_cast<char>(rng());
        const std::string in = Write("random.ds2", file);
        const std::string out = Path("random.raw");
        LDS2DataBlock block;
        if (round % 2)
            block.decoder.SetQualityTables(&quality.tables);
        Recorder pi;
        EXPECT_LE(block.Convert(pi, in.c_str(), out.c_str()), blocks);
        // ReadSamples drops an odd byte, so the sizes agree only if whole samples were written. A
        // missing output fails as well, since tellg then gives -1.
        EXPECT_EQ(ReadSamples(out).size() * 2, static_cast<size_t>(std::ifstream(out, std::ios::ate).tellg()));
    }
}
