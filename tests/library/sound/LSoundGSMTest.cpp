// GSM 06.10 against sox, whose decoder is the standard's bit-exact one:
// the synthesis samples behind our floats are sox's before its output
// stage, and the floats stay within the bound that our de-emphasis gives;
// lengths, split reads, seeks that restart the decoder, cut-off files and
// streams of random bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/core/LStream.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundGSM.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

// The data chunk of a RIFF file: its offset and length.
bool FindData(const std::string& bytes, long long& offset, unsigned& length)
{
    // RIFF, the file size and the form type fill the first 12 bytes, and chunks start behind them.
    // On a false return neither output has been touched, so callers must test the result before
    // they use offset or length.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0)
        return false;
    size_t at = 12;
    // A chunk header is a 4-byte id and a 4-byte size, and both must lie in the file before they
    // are read. The length handed out is the stored one and is not compared with the file's size,
    // so a cut-off file still reports its old length.
    while (at + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            offset = static_cast<long long>(at + 8);
            length = size;
            return true;
        }
        // Chunks sit on even offsets, so an odd size is followed by a pad byte: a chunk of 5 bytes
        // moves the walk on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

// The standard's output stage over synthesis samples: de-emphasis by
// 28180/32768 with saturation, doubling, the low 3 bits dropped.
std::vector<int> StandardOutput(const std::vector<int>& synthesis)
{
    // Clamps to the 16-bit range. It is used twice per sample, once on the accumulator and once on
    // its double, because either step alone can leave the range.
    auto saturate = [](int v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : v; };
    std::vector<int> out;
    int msr = 0;
    for (int s : synthesis) {
        // Adding 16384, half of 32768, rounds the product before the shift. With msr at 1000 and s
        // at 0, 28180000 + 16384 shifted by 15 gives 860.
        msr = saturate(s + ((msr * 28180 + 16384) >> 15));
        // An msr of 860 doubles to 1720, whose low 3 bits are already clear. The mask also cuts
        // negative values to 16 bits, and the cast restores the sign: msr -1 doubles to -2, the
        // mask gives 0xFFF8, and the sample is -8.
        out.push_back(static_cast<int16_t>(saturate(msr + msr) & 0xFFF8));
    }
    return out;
}

class GSMTest : public soundtest::SoxScratchTest {
protected:
    GSMTest() : SoxScratchTest("soundgsm") {}

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary that dies at the end of this statement, so the file is flushed
        // and closed before its path is returned and somebody opens it.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    // sox's 16-bit decode of a file.
    std::vector<int> SoxDecode(const std::string& path) const
    {
        const std::string raw = path + ".raw";
        std::vector<int> samples;
        // -D turns sox's dither off; its random low bits would make exact comparison impossible.
        // When sox fails the result is empty, which callers have to check before comparing
        // anything.
        if (Run("sox -D " + path + " -t raw -e signed-integer -b 16 " + raw) != 0)
            return samples;
        const std::string bytes = ReadBytes(raw);
        // Joins two little-endian bytes to one sample. The casts to uint8_t keep a negative char
        // from spreading its sign over the high byte, and a lone last byte is ignored.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            samples.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
        return samples;
    }
    // A WAV-GSM source over a sox-made file, as the WAV reader makes it.
    static LSoundSource WaveSource(const std::string& path, unsigned length = 0)
    {
        // A length of 0 means the length stored in the data chunk. The source is built on an open
        // file that stands at the first data byte, since LGSMWaveSource counts its data from the
        // file's position.
        long long offset = 0;
        unsigned chunk = 0;
        if (!FindData(ReadBytes(path), offset, chunk))
            return LSoundSource(kLSoundErrorFormat);
        LReadFile file(path.c_str());
        file.Seek64(offset);
        return LSoundSource(new LGSMWaveSource(file, length ? length : chunk, 8000));
    }
    static std::vector<float> Pull(LSoundSource& source, long long frames, long long piece = kLSoundBlockFrames)
    {
        // One float is kept per frame, so this suits mono sources only. Reading goes on from
        // wherever the source stands, and the last piece is cut to what is left: 1000 frames in
        // pieces of 333 end with a read of 1.
        std::vector<float> out(static_cast<size_t>(frames));
        for (long long at = 0; at < frames; at += piece)
            source->Read(out.data() + at, std::min(piece, frames - at));
        return out;
    }
    // Undoes our de-emphasis: the floats are the accumulator times 2^-19,
    // exactly, so each step gives back the 16-bit synthesis sample.
    static std::vector<int> Synthesis(const std::vector<float>& samples)
    {
        // Runs the recurrence c = 32 s + ((previous x 880 + 512) >> 10) backwards. A sample of 100
        // after silence gives c = 3200; if the next sample is 0, c is 2750, and subtracting the
        // same 2750 here returns 0. It must start where the decoder's state is zero, at the
        // stream's start.
        std::vector<int> out;
        int64_t previous = 0;
        for (float f : samples) {
            const double scaled = static_cast<double>(f) * 524288.0;
            const int64_t c = static_cast<int64_t>(scaled);
            // Scaling by a power of two loses nothing in double, so a float that is no whole
            // multiple of 2^-19 shows up here instead of being quietly truncated by the cast.
            EXPECT_EQ(static_cast<double>(c), scaled);
            const int64_t rest = c - ((previous * 880 + 512) >> 10);
            // What is left after the feedback term must be a whole 16-bit sample times 32. A rest
            // that is not divisible by 32 means the decoder rounds its de-emphasis in another way
            // than this inverse does.
            EXPECT_EQ(rest % 32, 0);
            out.push_back(static_cast<int>(rest / 32));
            previous = c;
        }
        return out;
    }
};

// The name also becomes the stem of the files that sox writes, so it must be unique in the table.
// The test compares it with "loud" to leave out the tolerance check.
struct SoxInput {
    const char* name;
    const char* synth; // sox's synth effect and what follows it
};

// The levels cover both ends of the range: full scale for saturation, and -60 dB, a peak of about
// 33 steps of 16 bits, where rounding and the dropped low bits are a large part of the signal.
const SoxInput kInputs[] = {
    {"tones", "synth 1.234 sine 300 sine 1234 gain -6"},
    {"sweep", "synth 2 sine 100-3800 gain -3"},
    {"noise", "synth 0.7 pinknoise gain -4"},
    {"loud", "synth 0.5 square 170 gain 0"}, // drives the output stage into saturation
    {"quiet", "synth 0.4 sine 500 gain -60"},
};

} // namespace

TEST_F(GSMTest, DecodesLikeSoxInBothPackings)
{
    for (const SoxInput& input : kInputs) {
        const std::string raw = Path(std::string(input.name) + ".gsm"), wav = Path(std::string(input.name) + ".wav");
        // The suffix .gsm selects the raw 33-byte frames, while the WAV file needs the encoding
        // named. Dither is off in both calls.
        ASSERT_EQ(Run(std::string("sox -D -n -r 8000 -c 1 ") + raw + " " + input.synth), 0) << input.name;
        ASSERT_EQ(Run(std::string("sox -D -n -r 8000 -c 1 -e gsm-full-rate ") + wav + " " + input.synth), 0);
        LSoundSource sources[2] = {LGSMFile::OpenSource(raw.c_str()), WaveSource(wav)};
        const std::string paths[2] = {raw, wav};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(paths[k]);
            const std::vector<int> theirs = SoxDecode(paths[k]);
            ASSERT_FALSE(theirs.empty());
            ASSERT_EQ(sources[k]->GetError(), 0);
            // The loops below index our samples and the standard's by the size of sox's result, so
            // unequal lengths have to end the test here.
            ASSERT_EQ(sources[k]->GetEndSample(), static_cast<long long>(theirs.size()));
            const std::vector<float> ours = Pull(sources[k], sources[k]->GetEndSample());
            // Our floats never went through the standard's output stage, so they cannot equal
            // sox's samples directly. Taking them back to synthesis samples and applying that
            // stage makes an exact integer comparison possible, and it holds for the saturated
            // input too.
            const std::vector<int> standard = StandardOutput(Synthesis(ours));
            // Differences are counted and checked once, so a broken decoder gives one failure per
            // file and not one per sample.
            long long mismatches = 0;
            for (size_t i = 0; i < theirs.size(); ++i)
                mismatches += standard[i] != theirs[i];
            EXPECT_EQ(mismatches, 0);
            // Only the standard's stage saturates here. On this input the two outputs may lie
            // further apart than rounding explains, so just the exact comparison above applies to
            // it.
            if (std::strcmp(input.name, "loud") == 0)
                continue;
            // Our de-emphasis (880/1024 against 28180/32768) moves a sample
            // by at most 0.44% of the peak plus the standard's rounding
            // (3.6 steps of its accumulator, doubled) and its 3 dropped
            // bits: 16 steps of 16 bits and 1/200 of the peak.
            int peak = 0;
            for (int v : theirs)
                peak = std::max(peak, std::abs(v));
            // The floats are scaled to 16-bit steps for this. With a peak of 16000 the limit is 16
            // + 80 = 96 steps.
            double worst = 0;
            for (size_t i = 0; i < theirs.size(); ++i)
                worst = std::max(worst, std::fabs(ours[i] * 32768.0 - theirs[i]));
            EXPECT_LE(worst, 16 + peak / 200.0) << "peak " << peak;
        }
    }
}

TEST_F(GSMTest, LengthsCountWholeFramesAndBlocks)
{
    // A raw frame is 33 bytes and 160 samples, a WAV block 65 bytes and 320 samples. So 3320 bytes
    // are 100 frames, or 51 blocks and 16320 samples, while 3299 bytes lose the last raw frame but
    // still hold 50 blocks. The rest of a division is never counted.
    struct Case {
        size_t bytes;
        long long raw, wave;
    } cases[] = {{3300, 16000, 16000}, {3320, 16000, 16320}, {3299, 15840, 16000}, {32, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        // Silent frames: the signature nibble and zeros.
        std::string bytes(c.bytes, '\0');
        for (size_t at = 0; at < bytes.size(); at += 33)
            bytes[at] = '\xD0';
        const std::string path = Write("zero.bin", bytes);
        LGSMFileSource raw(path.c_str());
        // A raw file without one whole frame is a format error, and its end is 0 as well.
        EXPECT_EQ(raw.GetError(), c.raw ? 0 : kLSoundErrorFormat) << c.bytes;
        EXPECT_EQ(raw.GetEndSample(), c.raw) << c.bytes;
        EXPECT_EQ(raw.GetSampleRate(), 8000);
        EXPECT_EQ(raw.GetChannels(), 1);
        // This is twice 32767/32768, or 65534/32768. The wave source below answers 1.0 for the
        // same kind of data, so the two peaks must be checked separately.
        EXPECT_EQ(raw.GetMaxMagnitude(), 1.99993896484375f);
        LReadFile file(path.c_str());
        // The length is larger than every file in the table, so the file's size alone sets the
        // end. The rate is the caller's: 11025 comes back although the raw source always says 8000
        // here.
        LGSMWaveSource wave(file, 0xFFFFFFFFu, 11025);
        EXPECT_FALSE(file.IsOpen()); // taken over
        EXPECT_EQ(wave.GetEndSample(), c.wave) << c.bytes;
        EXPECT_EQ(wave.GetSampleRate(), 11025);
        EXPECT_EQ(wave.GetMaxMagnitude(), 1.0f);
    }
    // A wave source counts from where the file stood; a length beyond the
    // file counts what it holds.
    const std::string path = Write("data.bin", std::string(100 + 650 + 20, '\0'));
    for (unsigned length : {650u, 0xFFFFFF01u, 100000u}) {
        LReadFile file(path.c_str());
        ASSERT_TRUE(file.Seek64(100));
        LGSMWaveSource source(file, length, 8000);
        EXPECT_EQ(source.GetDataStart(), 100);
        EXPECT_EQ(source.GetEndSample(), 3200) << length;
    }
    LReadFile file(path.c_str());
    file.Seek64(100);
    // A length shorter than the file is kept: 130 bytes are two blocks, though ten are there.
    EXPECT_EQ(LGSMWaveSource(file, 130, 8000).GetEndSample(), 640);

    EXPECT_EQ(LGSMFile::OpenSource(Path("none.gsm").c_str())->GetError(), kLSoundErrorCannotOpen);
    // A directory has to be reported as a file that cannot be opened, not as one with bad data.
    EXPECT_EQ(LGSMFile::OpenSource(m_dir.c_str())->GetError(), kLSoundErrorCannotOpen);
    LReadFile closed;
    EXPECT_EQ(LGSMWaveSource(closed, 650, 8000).GetError(), kLSoundErrorCannotOpen);
    LReadFile again(path.c_str());
    // A rate of 0 is refused as a format error even though the file itself is open and holds whole
    // blocks.
    EXPECT_EQ(LGSMWaveSource(again, 650, 0).GetError(), kLSoundErrorFormat);
}

TEST_F(GSMTest, TheWaveReaderOpensFormatTag49)
{
    const std::string wav = Path("tag49.wav");
    ASSERT_EQ(Run("sox -D -n -r 8000 -c 1 -e gsm-full-rate " + wav + " synth 0.9 sine 440 gain -3"), 0);
    // The reader's path and the direct source must agree in length and in every sample, so the
    // reader has to find the same data start and pass on the same length.
    LSoundSource viaReader = LWaveFile::OpenSource(wav.c_str());
    ASSERT_EQ(viaReader->GetError(), 0);
    LSoundSource direct = WaveSource(wav);
    ASSERT_EQ(viaReader->GetEndSample(), direct->GetEndSample());
    EXPECT_EQ(viaReader->GetEndSample(), static_cast<long long>(SoxDecode(wav).size()));
    EXPECT_EQ(Pull(viaReader, direct->GetEndSample()), Pull(direct, direct->GetEndSample()));

    // An open-ended data chunk runs to the end of the file.
    std::string bytes = ReadBytes(wav);
    long long offset = 0;
    unsigned length = 0;
    ASSERT_TRUE(FindData(bytes, offset, length));
    const uint32_t open = 0xFFFFFFFFu;
    // The chunk's size field is the 4 bytes just before its data, hence offset - 4. Nothing else
    // in the header changes.
    std::memcpy(&bytes[static_cast<size_t>(offset) - 4], &open, 4);
    LSoundSource openEnded = LWaveFile::OpenSource(Write("open.wav", bytes).c_str());
    ASSERT_EQ(openEnded->GetError(), 0);
    // The ends agree as long as less than one 65-byte block follows the data.
    EXPECT_EQ(openEnded->GetEndSample(), direct->GetEndSample());
}

TEST_F(GSMTest, SplitReadsGiveTheWholeReadsSamples)
{
    const std::string raw = Path("split.gsm"), wav = Path("split.wav");
    ASSERT_EQ(Run("sox -D -n -r 8000 -c 1 " + raw + " synth 1.5 sine 200-2000 gain -3"), 0);
    ASSERT_EQ(Run("sox -D -n -r 8000 -c 1 -e gsm-full-rate " + wav + " synth 1.5 sine 200-2000 gain -3"), 0);
    for (int k = 0; k < 2; ++k) {
        // Each call gives a new source at position 0 with a new decoder, so no state passes from
        // one piece size to the next.
        auto open = [&] { return k == 0 ? LGSMFile::OpenSource(raw.c_str()) : WaveSource(wav); };
        LSoundSource whole = open();
        const long long end = whole->GetEndSample();
        // Past the end: silence.
        const std::vector<float> reference = Pull(whole, end + 500, end + 500);
        for (long long i = end; i < end + 500; ++i)
            ASSERT_EQ(reference[static_cast<size_t>(i)], 0.0f);
        EXPECT_EQ(whole->GetPositionSample(), end + 500);
        // The sizes lie on and one beside the 160 samples of a frame and the 320 of a block, where
        // an error in carrying over decoded samples would show. A piece of 1 makes every sample
        // cross a call.
        for (long long piece : {1LL, 7LL, 100LL, 159LL, 160LL, 161LL, 319LL, 320LL, 321LL, 1000LL, 8192LL}) {
            LSoundSource split = open();
            EXPECT_EQ(Pull(split, end + 500, piece), reference) << k << " in pieces of " << piece;
        }
    }
}

TEST_F(GSMTest, SeeksRestartTheDecoderAtTheTargetsFrame)
{
    const std::string raw = Path("seek.gsm"), wav = Path("seek.wav");
    ASSERT_EQ(Run("sox -D -n -r 8000 -c 1 " + raw + " synth 1 sine 300 sine 2100 gain -3"), 0);
    ASSERT_EQ(Run("sox -D -n -r 8000 -c 1 -e gsm-full-rate " + wav + " synth 1 sine 300 sine 2100 gain -3"), 0);
    const std::string rawBytes = ReadBytes(raw), wavBytes = ReadBytes(wav);
    long long data = 0;
    unsigned length = 0;
    ASSERT_TRUE(FindData(wavBytes, data, length));

    // The targets fall inside a unit, on its first sample and on its last: 200 is sample 40 of
    // frame 1, 7999 is sample 159 of frame 49, and 700 is sample 60 of block 2.
    struct Case {
        bool wave;
        long long target;
    } cases[] = {{false, 200}, {false, 160}, {false, 7999}, {true, 700}, {true, 320}, {true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The same stream without the frames before the target's, decoded
        // from its start.
        const int frameBytes = c.wave ? 65 : 33, frameSamples = c.wave ? 320 : 160;
        const long long skipped = c.target / frameSamples;
        LSoundSource seeking, rest;
        if (c.wave) {
            seeking = WaveSource(wav);
            const std::string path =
                Write("rest.bin", wavBytes.substr(static_cast<size_t>(data + skipped * frameBytes)));
            LReadFile file(path.c_str());
            // The stored length covered the whole chunk, so the skipped bytes come off it. For
            // target 700 these are two blocks, 130 bytes.
            rest = LSoundSource(new LGSMWaveSource(file, length - static_cast<unsigned>(skipped * frameBytes), 8000));
        } else {
            seeking = LGSMFile::OpenSource(raw.c_str());
            rest = LGSMFile::OpenSource(Write("rest.gsm", rawBytes.substr(skipped * frameBytes)).c_str());
        }
        // GSM decoding carries filter state from frame to frame. If a seek kept that state, the
        // samples after it would differ from those of the shortened stream, which starts from
        // nothing.
        Pull(seeking, 1234); // a decoder state to forget
        seeking->Seek(c.target);
        EXPECT_EQ(seeking->GetPositionSample(), c.target);
        const long long left = seeking->GetEndSample() - c.target;
        const std::vector<float> expected = Pull(rest, rest->GetEndSample());
        const std::vector<float> got = Pull(seeking, left, 97);
        // The shortened stream starts at the target's frame, so its first target % frameSamples
        // samples are passed over, 40 of them for target 200. What then remains is exactly as long
        // as got.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + c.target % frameSamples));
    }

    for (int k = 0; k < 2; ++k) {
        LSoundSource source = k == 0 ? LGSMFile::OpenSource(raw.c_str()) : WaveSource(wav);
        const long long end = source->GetEndSample();
        const std::vector<float> start = Pull(source, 1000);
        // Back to the start sounds as the first time; before it, zeros.
        source->Seek(0);
        EXPECT_EQ(Pull(source, 1000, 333), start);
        // A position may be negative. The 50 frames before the start are zeros, the decoder begins
        // at frame 0, and reading 1050 frames ends at position 1000.
        source->Seek(-50);
        const std::vector<float> early = Pull(source, 1050);
        EXPECT_EQ(std::vector<float>(early.begin(), early.begin() + 50), std::vector<float>(50, 0.0f));
        EXPECT_TRUE(std::equal(start.begin(), start.end(), early.begin() + 50));
        EXPECT_EQ(source->GetPositionSample(), 1000);
        // At or past the end nothing sounds.
        for (long long target : {end, end + 1, end + 100000}) {
            source->Seek(target);
            EXPECT_EQ(Pull(source, 400, 150), std::vector<float>(400, 0.0f));
            EXPECT_EQ(source->GetPositionSample(), target + 400);
        }
        source->Seek(0);
        EXPECT_EQ(Pull(source, 1000), start);
    }
}

TEST_F(GSMTest, CutOffFilesDecodeTheirWholeFrames)
{
    const std::string raw = Path("full.gsm"), wav = Path("full.wav");
    ASSERT_EQ(Run("sox -D -n -r 8000 -c 1 " + raw + " synth 0.6 sine 600 gain -3"), 0);
    ASSERT_EQ(Run("sox -D -n -r 8000 -c 1 -e gsm-full-rate " + wav + " synth 0.6 sine 600 gain -3"), 0);
    LSoundSource full = LGSMFile::OpenSource(raw.c_str());
    const std::vector<float> all = Pull(full, full->GetEndSample());
    const std::string bytes = ReadBytes(raw);
    // One byte or 20 bytes missing cost exactly the last frame. The third cut leaves 166 bytes,
    // five frames and a stray byte, so 800 samples.
    for (size_t cut : {bytes.size() - 1, bytes.size() - 20, size_t(33 * 5 + 1)}) {
        LSoundSource source = LGSMFile::OpenSource(Write("cut.gsm", bytes.substr(0, cut)).c_str());
        const long long end = static_cast<long long>(cut / 33 * 160);
        ASSERT_EQ(source->GetEndSample(), end);
        // Reads one frame's length more than the file holds, to show that the cut frame gives
        // silence and not a partial decode.
        const std::vector<float> got = Pull(source, end + 160);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + end, all.begin())) << cut;
        EXPECT_EQ(std::vector<float>(got.begin() + end, got.end()), std::vector<float>(160, 0.0f));
    }
    // A WAV file cut inside its data: the header's length is not believed.
    LSoundSource wholeWave = WaveSource(wav);
    const std::vector<float> allWave = Pull(wholeWave, wholeWave->GetEndSample());
    const std::string wavBytes = ReadBytes(wav);
    long long data = 0;
    unsigned length = 0;
    ASSERT_TRUE(FindData(wavBytes, data, length));
    // Three whole blocks and 40 bytes of a fourth remain, so the end is 3 x 320 = 960. Those 40
    // bytes would be enough for a raw frame, but half a block gives nothing.
    const std::string cut = Write("cut.wav", wavBytes.substr(0, static_cast<size_t>(data) + 65 * 3 + 40));
    LSoundSource viaReader = LWaveFile::OpenSource(cut.c_str());
    ASSERT_EQ(viaReader->GetError(), 0);
    ASSERT_EQ(viaReader->GetEndSample(), 960);
    const std::vector<float> got = Pull(viaReader, 1280);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 960, allWave.begin()));
    EXPECT_EQ(std::vector<float>(got.begin() + 960, got.end()), std::vector<float>(320, 0.0f));
}

TEST_F(GSMTest, RandomBytesDecodeToBoundedSamples)
{
    // Every bit pattern is a frame: random and extreme bytes decode without
    // a fault (the sanitizers watch the arithmetic), and the samples stay
    // within what the unsaturated de-emphasis can reach from 16-bit input
    // (32 x 32768 / (1 - 880/1024) x 2^-19, about 14.3).
    std::vector<std::string> streams;
    // The seed is constant and the generator's sequence is set by the standard, so a stream that
    // fails will fail again on the next run.
    std::mt19937 random(6010);
    for (int n = 0; n < 6; ++n) {
        // The added n x 17 bytes leave most streams with a partial unit at their end: 2617 bytes
        // are 40 blocks and 17 bytes.
        std::string s(65 * 40 + n * 17, '\0');
        for (char& b : s)
            b = static_cast<char>(random());
        streams.push_back(s);
    }
    streams.push_back(std::string(65 * 40, '\xFF'));
    streams.push_back(std::string(65 * 40, '\0'));
    streams.push_back(std::string(65 * 20, '\x55') + std::string(65 * 20, '\xAA'));
    // Loudest pulses, largest gain, lags at both ends.
    std::string loud;
    // Frames of two kinds alternate, each 6 + 27 = 33 bytes. The literals carry their length
    // because a zero byte inside would otherwise end the string.
    for (int f = 0; f < 80; ++f)
        loud += f % 2 ? std::string("\xDF\xFF\xFF\x8F\xFF\xFF", 6) + std::string(27, '\xFF')
                      : std::string("\xD0\x00\x00\x50\x7F\xFF", 6) + std::string(27, '\xEE');
    streams.push_back(loud);
    for (size_t n = 0; n < streams.size(); ++n) {
        // Raw frames need the 0xD nibble at every 33rd byte, so it is put in and the low nibble
        // keeps its random bits. The WAV packing has no signature and takes the stream unchanged.
        std::string signed_ = streams[n];
        for (size_t at = 0; at < signed_.size(); at += 33)
            signed_[at] = static_cast<char>(0xD0 | (signed_[at] & 0x0F));
        const std::string raw = Write("random.gsm", signed_), wav = Write("random.bin", streams[n]);
        LReadFile file(wav.c_str());
        LSoundSource sources[2] = {LGSMFile::OpenSource(raw.c_str()),
                                   LSoundSource(new LGSMWaveSource(file, 0xFFFFFFFFu, 8000))};
        for (LSoundSource& source : sources) {
            const long long end = source->GetEndSample();
            ASSERT_GT(end, 0);
            std::vector<float> samples = Pull(source, end + 10, 777);
            // Jumps to the middle and reads a full length from there, so the restart and the run
            // past the end are tried on this data as well.
            source->Seek(end / 2 + 3);
            const std::vector<float> more = Pull(source, end);
            samples.insert(samples.end(), more.begin(), more.end());
            float peak = 0;
            for (float s : samples) {
                ASSERT_TRUE(std::isfinite(s));
                peak = std::max(peak, std::fabs(s));
            }
            // 32 x 32768 / 0.140625 is about 7456540 accumulator steps, 14.22 as a float. The
            // limit leaves a little room for the rounding term.
            EXPECT_LE(peak, 14.3f) << n;
        }
    }
}

TEST_F(GSMTest, DataWithoutFrameSignaturesIsRefusedOrEndsTheStream)
{
    const std::string raw = Path("tone.gsm");
    ASSERT_EQ(Run("sox -D -n -r 8000 -c 1 " + raw + " synth 0.6 sine 600 gain -3"), 0);
    const std::string bytes = ReadBytes(raw);
    const long long frames = static_cast<long long>(bytes.size() / 33);
    LSoundSource whole = LGSMFile::OpenSource(raw.c_str());
    const std::vector<float> all = Pull(whole, whole->GetEndSample());
    // Compared character by character with the source's reason below, so the two texts have to
    // change together.
    const char* noSignature = "the first 33 bytes are not a GSM 06.10 frame (no 0xD signature)";
    struct Case {
        const char* what;
        std::string bytes;
        long long end; // samples, or -1 for a refusal
        const char* reason;
    };
    std::string flipped = bytes;
    // Flipping the top bit of byte 231 turns the nibble 0xD into 0x5. One damaged bit is thus
    // enough to end the stream after seven frames, at 1120 samples.
    flipped[33 * 7] = static_cast<char>(flipped[33 * 7] ^ 0x80); // frame 7's signature
    std::string zeroed = bytes;
    std::fill(zeroed.begin() + 33 * 3, zeroed.end(), '\0');
    std::string first = bytes;
    // The high nibble is now 2. The D stands in the low nibble, where it must not count as a
    // signature.
    first[0] = 0x2D;
    const Case cases[] = {
        {"33,000 zero bytes", std::string(33000, '\0'), -1, noSignature},
        {"text", std::string(200, 'x'), -1, noSignature},
        {"first frame damaged", first, -1, noSignature},
        {"shorter than a frame", bytes.substr(0, 32), -1, "the file is shorter than one GSM 06.10 frame"},
        {"signature of frame 7 flipped", flipped, 7 * 160, nullptr},
        {"zeros after frame 3", zeroed, 3 * 160, nullptr},
        {"clean", bytes, frames * 160, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LSoundSource source = LGSMFile::OpenSource(Write("case.gsm", c.bytes).c_str());
        if (c.end < 0) {
            EXPECT_EQ(source->GetError(), kLSoundErrorFormat);
            ASSERT_NE(source->GetErrorReason(), nullptr);
            EXPECT_STREQ(source->GetErrorReason(), c.reason);
            continue;
        }
        ASSERT_EQ(source->GetError(), 0);
        // The shortened end is known before the first Read. A caller that relies on the length is
        // never promised the samples behind a damaged frame.
        EXPECT_EQ(source->GetEndSample(), c.end);
        const std::vector<float> got = Pull(source, c.end + 320);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + c.end, all.begin()));
        EXPECT_EQ(std::vector<float>(got.begin() + c.end, got.end()), std::vector<float>(320, 0.0f));
    }
    // An 8 GiB sparse file: refused from its first frame, nothing read on.
    const std::string sparse = Path("sparse.gsm");
    // truncate does not create a file, so an empty one has to exist first.
    Write("sparse.gsm", "");
    // The size needs 64 bits, hence the LL before the shift. The file has no data of its own and
    // reads as zeros, so its first frame lacks the signature.
    ASSERT_EQ(truncate(sparse.c_str(), 8LL << 30), 0);
    LSoundSource source = LGSMFile::OpenSource(sparse.c_str());
    EXPECT_EQ(source->GetError(), kLSoundErrorFormat);
    EXPECT_EQ(source->GetEndSample(), 0);
}
