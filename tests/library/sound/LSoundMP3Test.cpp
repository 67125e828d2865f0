// The MP3 decoder against mpg123's decode of files that lame makes: sample
// rates, channel modes, bit-rate modes, short blocks, gapless trimming,
// seeking, and damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundMP3.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

// Checks LMP3Source against an independent decoder. In this fixture sox makes a signal, ffmpeg
// encodes it, and the file is decoded by both mpg123 and LMP3Source, whose floats Read turns into
// 16-bit values so that Compare can measure the difference. A second fixture needs no encoder: it
// writes Layer III frames bit by bit to reach block types and stereo modes directly, decodes them,
// and checks the result by arithmetic or against mpg123. Tests share state only through files in
// the scratch folder, so a file must be written before the source that reads it is opened.
class MP3Test : public soundtest::SoxScratchTest {
protected:
    MP3Test() : SoxScratchTest("mp3test") {}
    void SetUp() override
    {
        SoxScratchTest::SetUp();
        // A skip in the base class returns only from its own SetUp, so without this check the
        // commands below would still run in a test that is already skipped.
        if (IsSkipped())
            return;
        if (Run("command -v ffmpeg") != 0 || Run("command -v mpg123") != 0)
            GTEST_SKIP() << "ffmpeg or mpg123 is not installed";
    }

    // A test signal by sox: a sweep with clicks (transients make short
    // blocks) and, for stereo, a different right channel.
    std::string Signal(const std::string& name, int rate, int channels, double seconds)
    {
        const std::string wav = Path(name + ".wav");
        // The sweep climbs to a third of the sample rate, 14,700 Hz at 44,100, which stays below
        // the limit of half the rate. The remix weights add up to 0.9 on the left and 0.7 on the
        // right, so the mix cannot clip, and the two channels differ, so swapped channels would
        // show.
        std::string command = "sox -n -r " + std::to_string(rate) + " -b 16 " + wav + " synth " +
                              std::to_string(seconds) + " sine 100-" + std::to_string(rate / 3) +
                              " sine 440 remix " + (channels == 2 ? "1v0.6,2v0.3 1v0.2,2v0.5" : "1v0.6,2v0.3") +
                              " tremolo 3 90";
        EXPECT_EQ(Run(command), 0) << command;
        return wav;
    }
    // Noise bursts after silence: the encoder switches to short blocks.
    std::string Bursts(const std::string& name, int rate, int channels)
    {
        const std::string wav = Path(name + ".wav");
        // One burst is 0.15 s of silence, 0.03 s of noise and 0.1 s of silence. Repeating it five
        // times after the first gives six bursts, about 1.7 s.
        const std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                    " -b 16 " + wav + " synth 0.03 whitenoise vol 0.5 pad 0.15 0.1 repeat 5";
        EXPECT_EQ(Run(command), 0) << command;
        return wav;
    }
    // options: the encoder's, "-c:a libmp3lame" unless they name another.
    std::string Encode(const std::string& wav, const std::string& name, const std::string& options)
    {
        const std::string mp3 = Path(name + ".mp3");
        // ffmpeg gets exactly one codec option: the default is added only when the caller's
        // options contain no "-c:a".
        const std::string codec = options.find("-c:a") == std::string::npos ? "-c:a libmp3lame " : "";
        EXPECT_EQ(Run("ffmpeg -v error -y -i " + wav + " " + codec + options + " " + mp3), 0) << options;
        return mp3;
    }
    // Returns interleaved 16-bit values, so a stereo result holds two per sample position. The
    // trimmed and untrimmed decodes go to different files, which lets a test ask for both from one
    // MP3. The raw output is in the machine's byte order, so it can be copied straight into
    // int16_t.
    std::vector<int16_t> Mpg123(const std::string& mp3, bool gapless)
    {
        const std::string raw = mp3 + (gapless ? ".g.raw" : ".raw");
        EXPECT_EQ(Run(std::string("mpg123 -q ") + (gapless ? "" : "--no-gapless ") + "-e s16 -s " + mp3 + " > " + raw), 0);
        const std::string bytes = ReadBytes(raw);
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    // mpg123's decode of a stream without an encoder's tag, from where ours
    // starts (after the decoder's delay).
    std::vector<int16_t> Untagged(const std::string& mp3, size_t channels)
    {
        std::vector<int16_t> samples = Mpg123(mp3, false);
        // The values are interleaved, so 529 samples per channel are 1,058 values in stereo. The
        // minimum keeps the erase inside the vector when the decode came out shorter than that.
        samples.erase(samples.begin(), samples.begin() + std::min(samples.size(), channels * 529));
        return samples;
    }
    // Returns exactly the number of frames asked for, interleaved, even past the end of the
    // stream; several tests use that to look at the silence there. The source's position moves on
    // by the same number, so successive calls continue where the last one stopped.
    static std::vector<int16_t> Read(LMP3Source& source, long long frames)
    {
        std::vector<float> f(static_cast<size_t>(frames) * source.GetChannels());
        for (long long done = 0; done < frames;) {
            // No request is larger than one sound block; the last piece is whatever remains.
            const long long n = std::min<long long>(kLSoundBlockFrames, frames - done);
            source.Read(f.data() + done * source.GetChannels(), n);
            done += n;
        }
        std::vector<int16_t> out(f.size());
        // The clamp comes before the conversion because a float of 1.0 scales to 32,768, one more
        // than int16_t can hold.
        for (size_t i = 0; i < f.size(); ++i)
            out[i] = static_cast<int16_t>(std::lround(std::max(-32768.0, std::min(32767.0, f[i] * 32768.0))));
        return out;
    }
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file, so a source opened on the next line sees all the bytes.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The stream cut into its frames (the standard's frame lengths; free
    // format and layers other than III are not looked for).
    static std::vector<std::string> Frames(const std::string& bytes)
    {
        // Bit rates in kbit/s by the header's index, MPEG-1 in the first row and the lower sample
        // rates in the second. Indexes 0 and 15 hold 0, which makes the loop below reject such a
        // header.
        static const int rates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
        static const int samples[4] = {44100, 48000, 32000, 0};
        std::vector<std::string> frames;
        size_t at = bytes.find("\xFF");
        // Four bytes must remain, since a whole header is read through h before anything is
        // checked.
        while (at != std::string::npos && at + 4 <= bytes.size()) {
            const unsigned char* h = reinterpret_cast<const unsigned char*>(bytes.data() + at);
            const int versionBits = (h[1] >> 3) & 3;
            const int rate = rates[versionBits == 3 ? 0 : 1][h[2] >> 4] * 1000;
            const int sampleRate = samples[(h[2] >> 2) & 3] >> (versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2);
            // Besides refusing false sync bytes, this keeps a zero sample rate out of the division
            // below. The search then goes on from the next 0xFF byte, not from a whole frame
            // later.
            if ((h[1] & 0xE0) != 0xE0 || rate == 0 || sampleRate == 0) {
                at = bytes.find("\xFF", at + 1);
                continue;
            }
            // The division cuts off the fraction and the padding bit adds a byte: 128 kbit/s at
            // 44,100 Hz gives 144 * 128,000 / 44,100 = 417 bytes, or 418 with padding. If the last
            // frame is cut short, substr returns what is there and the step past the end finishes
            // the loop.
            const size_t length = (versionBits == 3 ? 144 : 72) * rate / sampleRate + ((h[2] >> 1) & 1);
            frames.push_back(bytes.substr(at, length));
            at += length;
        }
        return frames;
    }
    // The largest single difference is in 16-bit steps, the signal-to-noise ratio in decibels.
    // Both are needed: the first catches one bad sample, the second many small errors.
    struct Match {
        int maxDifference = 0;
        double snr = 0;
    };
    // Looks only at the length both vectors share, so a missing tail goes unnoticed here and
    // lengths have to be checked by the caller. The second argument is the reference whose energy
    // counts as the signal. Equal or empty input gives a difference of 0 and a ratio of 200, which
    // also avoids dividing by zero.
    static Match Compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
    {
        Match m;
        double signal = 0, noise = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            const int d = std::abs(a[i] - b[i]);
            m.maxDifference = std::max(m.maxDifference, d);
            signal += static_cast<double>(b[i]) * b[i];
            noise += static_cast<double>(d) * d;
        }
        m.snr = noise > 0 ? 10 * std::log10(signal / noise) : 200;
        return m;
    }
};

TEST_F(MP3Test, DecodesLikeMpg123)
{
    // The cases cover the nine sample rates of MPEG-1, 2 and 2.5. "-b:a" asks for a constant bit
    // rate and "-q:a" for a variable one, and libshine brings in a second encoder.
    struct Case {
        int rate, channels;
        bool bursts;
        const char* options;
    } cases[] = {
        {44100, 2, false, "-b:a 128k"},
        {44100, 2, true, "-b:a 96k"},
        {44100, 1, false, "-b:a 64k"},
        {44100, 2, false, "-c:a libshine -b:a 128k"},
        {48000, 2, false, "-q:a 2 -joint_stereo 0"},
        {48000, 2, true, "-q:a 0"},
        {32000, 2, false, "-b:a 96k"},
        {32000, 1, true, "-q:a 5"},
        {22050, 2, false, "-q:a 4"},
        {22050, 2, true, "-b:a 64k"},
        {24000, 1, false, "-b:a 48k"},
        {16000, 2, false, "-b:a 32k"},
        {16000, 1, true, "-q:a 3"},
        {12000, 2, true, "-b:a 24k"},
        {11025, 1, false, "-b:a 16k"},
        {8000, 2, false, "-b:a 16k"},
        {8000, 1, true, "-q:a 2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = std::to_string(n++);
        const std::string wav = c.bursts ? Bursts(name, c.rate, c.channels) : Signal(name, c.rate, c.channels, 2.0);
        const std::string mp3 = Encode(wav, name, c.options);
        const std::vector<int16_t> expected = Mpg123(mp3, true);
        // The second argument asks for a scan of the frames on opening, the third for gapless
        // trimming. Trimming must match the mode mpg123 was run in, or the two decodes are shifted
        // against each other.
        LMP3Source source(mp3.c_str(), false, true);
        ASSERT_EQ(source.GetError(), 0) << c.options;
        EXPECT_EQ(source.GetSampleRate(), c.rate);
        EXPECT_EQ(source.GetChannels(), c.channels);
        // Without an encoder's tag only the decoder's delay goes, at the start:
        // the end counts whole frames.
        const long long tail = source.GetEncoderDelay() == 0 ? LMP3Source::kDecoderDelay : 0;
        // mpg123's size counts values, not sample positions, hence the factor of the channels.
        // With no encoder's tag, a source of 88,704 samples stands against 88,175 from mpg123, 529
        // fewer.
        EXPECT_EQ((source.GetEndSample() - tail) * c.channels, static_cast<long long>(expected.size())) << c.options;
        const std::vector<int16_t> ours = Read(source, source.GetEndSample());
        const Match m = Compare(ours, expected);
        EXPECT_LE(m.maxDifference, 2) << c.rate << " " << c.options;
        // The ratio is much stricter than the two steps above. With a signal of 6,000 steps RMS,
        // 90 dB allows a noise power of 0.036, so fewer than four samples in a hundred may be off
        // by a single step.
        EXPECT_GT(m.snr, 90) << c.rate << " " << c.options;
    }
}

TEST_F(MP3Test, WithoutGaplessTheDecodersDelayAloneIsRemoved)
{
    const std::string mp3 = Encode(Signal("s", 44100, 2, 1.0), "s", "-q:a 3");
    const std::vector<int16_t> expected = Mpg123(mp3, false);
    LMP3Source source(mp3.c_str(), false, false);
    ASSERT_EQ(source.GetError(), 0);
    EXPECT_TRUE(source.IsVariable());
    EXPECT_TRUE(source.IsExactCount());
    EXPECT_EQ(source.GetPositionSample(), 0);
    EXPECT_EQ(source.GetEndSample() * 2, static_cast<long long>(expected.size()));
    // The decoder's delay is never delivered: before position 0 come zeros.
    source.Seek(-LMP3Source::kDecoderDelay);
    // Starts 529 samples before position 0 and reads that much more, so index i in this vector is
    // position i - 529, which is also sample i of mpg123's untrimmed output.
    const std::vector<int16_t> ours = Read(source, source.GetEndSample() + LMP3Source::kDecoderDelay);
    EXPECT_TRUE(std::all_of(ours.begin(), ours.begin() + 2 * 529, [](int16_t v) { return v == 0; }));
    // Both sides are cut at the same index because they are already aligned. Ours then has 529
    // more samples at the end, which Compare ignores.
    const Match m = Compare(std::vector<int16_t>(ours.begin() + 2 * 529, ours.end()),
                            std::vector<int16_t>(expected.begin() + 2 * 529, expected.end()));
    EXPECT_LE(m.maxDifference, 2);
    EXPECT_GT(m.snr, 90);

    // With it, position 0 is the first sample after both delays.
    LMP3Source gapless(mp3.c_str(), false, true);
    EXPECT_EQ(gapless.GetEncoderDelay(), 576);
    // The encoder's delay is cut from the front and its padding from the back, so the end is the
    // whole frames of 1,152 samples less both.
    EXPECT_EQ(gapless.GetEndSample(),
              source.GetTotalFrames() * 1152 - gapless.GetEncoderDelay() - gapless.GetEncoderPadding());
    const std::vector<int16_t> trimmed = Read(gapless, 1000);
    // Gapless position 0 is untrimmed position 576, and that lies at index 576 + 529 = 1,105 of
    // the earlier read. Both come from the same decoder, so the match must be exact and not just
    // within two steps.
    const std::vector<int16_t> start(ours.begin() + 2 * (576 + 529), ours.begin() + 2 * (576 + 529 + 1000));
    EXPECT_EQ(Compare(trimmed, start).maxDifference, 0);
}

TEST_F(MP3Test, SeeksToTheSample)
{
    for (const char* options : {"-b:a 128k", "-q:a 4", "-c:a libshine -b:a 96k"}) {
        const std::string mp3 = Encode(Signal("s", 44100, 2, 4.0), "s", options);
        const std::vector<int16_t> expected = Mpg123(mp3, true);
        LMP3Source source(mp3.c_str(), false, true);
        ASSERT_EQ(source.GetError(), 0);
        const std::vector<int16_t> first = Read(source, 3000);
        const long long end = source.GetEndSample();
        // The order jumps forwards and backwards, so state left from an earlier place would be
        // heard. The targets include both sides of the start, a position one short of the
        // 1,152-sample frame length, and one near the end.
        for (long long target : {123456LL, 1LL, 1151LL, 100000LL, 50000LL, end - 2000}) {
            source.Seek(target);
            EXPECT_EQ(source.GetPositionSample(), target);
            const std::vector<int16_t> ours = Read(source, 1500);
            // mpg123's output can be 529 samples shorter than our end when the stream has no
            // encoder's tag. The last target reads up to end - 500, which would then be 29 past
            // the data, so the iterator is held at what is available.
            const long long available = static_cast<long long>(expected.size()) / 2;
            const std::vector<int16_t> theirs(expected.begin() + 2 * target,
                                              expected.begin() + 2 * std::min(available, target + 1500));
            const Match m = Compare(ours, theirs);
            EXPECT_LE(m.maxDifference, 2) << options << " at " << target;
            EXPECT_EQ(source.GetPositionSample(), target + 1500);
        }
        // Back to the start gives the first read again.
        source.Seek(0);
        // Exact equality is required, as this is the same decoder on the same frames: a seek must
        // leave nothing of the previous position in its output.
        EXPECT_EQ(Compare(Read(source, 3000), first).maxDifference, 0) << options;
        // Before the start: zeros, then the stream.
        source.Seek(-300);
        // Of the 1,300 frames read, the first 300 lie before the start, which is 600 stereo values
        // of zero. The other 1,000 must equal the start of the first read.
        const std::vector<int16_t> early = Read(source, 1300);
        EXPECT_TRUE(std::all_of(early.begin(), early.begin() + 600, [](int16_t v) { return v == 0; }));
        EXPECT_EQ(Compare(std::vector<int16_t>(early.begin() + 600, early.end()),
                          std::vector<int16_t>(first.begin(), first.begin() + 2000))
                      .maxDifference,
                  0);
        // Beyond the end: zeros, and the position stays there.
        source.Seek(end + 5000);
        EXPECT_EQ(source.GetPositionSample(), end + 5000);
        const std::vector<int16_t> after = Read(source, 500);
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t v) { return v == 0; }));
        // The position also advances while nothing but silence is delivered: 5,000 past the end
        // plus 500 read.
        EXPECT_EQ(source.GetPositionSample(), end + 5500);
    }
}

TEST_F(MP3Test, TagsAroundTheStreamAreSkipped)
{
    const std::string mp3 = Encode(Signal("s", 22050, 1, 1.0), "s", "-b:a 32k -id3v2_version 0 -write_xing 0");
    const std::string plain = ReadBytes(mp3);
    std::string id3(10, '\0');
    // The length is given because the bytes include a zero, at which a plain C string would stop.
    // The flags at index 5 stay 0.
    id3.replace(0, 5, "ID3\x03\x00", 5);
    // The size field does not count the ten header bytes, so one tag takes 10 + 20 = 30 bytes. Two
    // in a row put the first audio byte at 60, which also shows that the search goes on after the
    // first tag.
    id3[9] = 20;
    const std::string tags = id3 + std::string(20, 'a') + id3 + std::string(20, 'b');
    std::string trailer = "TAG" + std::string(125, 'c');
    // A 0xFF byte inside the 128-byte trailer looks like the start of a frame's sync word, so the
    // end of the audio has to be found from the trailer itself.
    trailer[3] = static_cast<char>(0xFF);
    WriteBytes(Path("tagged.mp3"), tags + plain + trailer);
    LMP3Source reference(mp3.c_str(), false, true), tagged(Path("tagged.mp3").c_str(), false, true);
    ASSERT_EQ(tagged.GetError(), 0);
    EXPECT_EQ(tagged.GetStartOfAudio(), 60);
    EXPECT_EQ(tagged.GetEndOfAudio(), static_cast<int64_t>(tags.size() + plain.size()));
    EXPECT_EQ(tagged.GetEndSample(), reference.GetEndSample());
    // Reading 3,000 samples past the end shows that the trailer is not decoded as sound.
    const long long frames = reference.GetEndSample() + 3000;
    EXPECT_EQ(Compare(Read(tagged, frames), Read(reference, frames)).maxDifference, 0);

    // A tag whose flags are 0xFF is not a tag: the search gives up in it.
    std::string broken = id3;
    broken[5] = static_cast<char>(0xFF);
    WriteBytes(Path("broken.mp3"), broken + std::string(200, 'x') + plain);
    EXPECT_EQ(LMP3Source(Path("broken.mp3").c_str(), false, true).GetError(), kLSoundErrorFormat);
}

TEST_F(MP3Test, AnOpenFileIsTakenOverAtItsPosition)
{
    // An MP3 stream inside a WAV file's data chunk, as the WAV reader hands it over.
    const std::string mp3 = Encode(Signal("s", 44100, 2, 1.0), "s", "-b:a 128k -id3v2_version 0 -write_xing 0");
    const std::string stream = ReadBytes(mp3);
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // Sixteen bytes of WAVE format: tag 85, two channels, 44,100 Hz, 16,000 bytes per second (128
    // kbit/s divided by 8), a block size of 1 and no bits per sample. The explicit lengths keep
    // the zero bytes in the strings.
    const std::string format = std::string("\x55\x00\x02\x00", 4) + le32(44100) + le32(16000) + std::string("\x01\x00\x00\x00", 4);
    const std::string wav = "RIFF" + le32(static_cast<uint32_t>(4 + 8 + format.size() + 8 + stream.size())) + "WAVEfmt " +
                            le32(static_cast<uint32_t>(format.size())) + format + "data" +
                            le32(static_cast<uint32_t>(stream.size())) + stream;
    WriteBytes(Path("mp3.wav"), wav);
    LReadFile file(Path("mp3.wav").c_str());
    // The headers take 12 + 8 + 16 + 8 = 44 bytes, so the file stands on the stream's first byte.
    // The source starts from this position and not from the beginning of the file.
    ASSERT_TRUE(file.Seek64(static_cast<int64_t>(wav.size() - stream.size())));
    LMP3Source inside(file, true, true);
    // The source has taken the open file for itself, so the caller's object no longer holds one.
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(inside.GetError(), 0);
    EXPECT_EQ(inside.GetStartOfAudio(), static_cast<int64_t>(wav.size() - stream.size()));
    LMP3Source alone(mp3.c_str(), false, true);
    EXPECT_EQ(inside.GetEndSample(), alone.GetEndSample());
    const long long frames = alone.GetEndSample();
    EXPECT_EQ(Compare(Read(inside, frames), Read(alone, frames)).maxDifference, 0);
    // The WAV reader sends format tag 85 to the MP3 source.
    LSoundSource through = LWaveFile::OpenSource(Path("mp3.wav").c_str());
    ASSERT_EQ(through->GetError(), 0);
    EXPECT_EQ(through->GetChannels(), 2);
    // The equal sound alone would not tell which reader is at work; the cast proves that the WAV
    // reader returned an MP3 source.
    auto* wave = dynamic_cast<LMP3Source*>(through.Get());
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetEndSample(), alone.GetEndSample());
    // The comparison above left this source at its end, so it has to go back before it is read
    // again.
    alone.Seek(0);
    EXPECT_EQ(Compare(Read(*wave, frames), Read(alone, frames)).maxDifference, 0);
}

TEST_F(MP3Test, AVBRITagsFrameCountIsTakenWithoutAnAbsurdCache)
{
    const std::string mp3 = Encode(Signal("s", 44100, 2, 1.0), "s", "-b:a 128k -id3v2_version 0 -write_xing 0");
    const std::string stream = ReadBytes(mp3);
    // A tag frame like the stream's first frame: zero side information, then the tag.
    std::string tag = stream.substr(0, 4) + std::string(32, '\0') + "VBRI" + std::string(10, '\0') + "\xFF\xFF\xFF\xFF";
    // The tag frame must be exactly as long as its copied header says, or the first real frame
    // would not be found where the tag frame ends.
    tag.resize(Frames(stream)[0].size(), '\0');
    WriteBytes(Path("vbri.mp3"), tag + stream);
    LMP3Source source(Path("vbri.mp3").c_str(), false, true);
    ASSERT_EQ(source.GetError(), 0);
    EXPECT_TRUE(source.IsExactCount());
    EXPECT_EQ(source.GetTotalFrames(), 0xFFFFFFFFLL);
    EXPECT_EQ(source.GetStartOfAudio(), static_cast<int64_t>(tag.size()));
    // The cache must follow the file's size and not the claimed count. One second at 128 kbit/s is
    // about 16,000 bytes, so the limit is under 700 entries, against more than four thousand
    // million claimed frames.
    EXPECT_LT(source.GetFrameCache().count, stream.size() / 24 + 2);
    // Reading to the end of the frames ends the stream there.
    LMP3Source plain(mp3.c_str(), false, true);
    const std::vector<int16_t> ours = Read(source, plain.GetEndSample() + 3000);
    // This holds only after the read above: meeting the end of the data replaces the claimed count
    // with the number of frames really there.
    EXPECT_EQ(source.GetTotalFrames(), plain.GetTotalFrames());
    EXPECT_EQ(Compare(ours, Read(plain, plain.GetEndSample() + 3000)).maxDifference, 0);
}

TEST_F(MP3Test, RefusesWhatIsNoLayerIIIStream)
{
    EXPECT_EQ(LMP3File::OpenSource(Path("none.mp3").c_str(), false)->GetError(), kLSoundErrorCannotOpen);
    WriteBytes(Path("empty.mp3"), "");
    EXPECT_EQ(LMP3Source(Path("empty.mp3").c_str(), false, true).GetError(), kLSoundErrorFormat);
    // Free format (bit-rate index 0).
    WriteBytes(Path("free.mp3"), std::string("\xFF\xFB\x00\xC4", 4) + std::string(3000, '\0'));
    EXPECT_EQ(LMP3Source(Path("free.mp3").c_str(), false, true).GetError(), kLSoundErrorFormat);
    // Layer II.
    const std::string wav = Signal("s", 44100, 2, 0.5);
    ASSERT_EQ(Run("ffmpeg -v error -y -i " + wav + " -c:a mp2 -f mp2 " + Path("l2.mp3")), 0);
    EXPECT_EQ(LMP3Source(Path("l2.mp3").c_str(), false, true).GetError(), kLSoundErrorFormat);
    std::string noise(20000, '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the upper bits are taken because the low bits of such a
    // generator repeat quickly.
    unsigned seed = 1;
    for (char& c : noise)
        c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    WriteBytes(Path("noise.mp3"), noise);
    LMP3Source source(Path("noise.mp3").c_str(), true, true);
    // Chance bytes may form a believable header, so either result of opening is accepted; the test
    // only asks that reading them comes to an end.
    if (source.GetError() == 0)
        Read(source, 50000);
}

TEST_F(MP3Test, DamagedStreamsEndOrDropFramesWithoutFault)
{
    const std::string mp3 = Encode(Signal("s", 44100, 2, 2.0), "s", "-q:a 2");
    const std::string bytes = ReadBytes(mp3);
    const std::vector<int16_t> expected = Mpg123(mp3, true);
    // Cut in the middle of a frame: the stream ends there.
    for (size_t cut : {bytes.size() / 2 + 7, bytes.size() - 100, static_cast<size_t>(1000)}) {
        WriteBytes(Path("cut.mp3"), bytes.substr(0, cut));
        LMP3Source source(Path("cut.mp3").c_str(), false, true);
        ASSERT_EQ(source.GetError(), 0) << cut;
        // Two seconds are 88,200 samples, so this reads past the end for every cut. It must come
        // before the checks on the end, as the source learns where the stream stops by reaching
        // it.
        const std::vector<int16_t> ours = Read(source, 100000);
        EXPECT_LT(source.GetEndSample(), static_cast<long long>(expected.size() / 2)) << cut;
        // The last 2,000 samples before the end are left out, as the cut frame may affect them. An
        // end below 2,000 gives 0 and an empty comparison, and the factor of 2 turns sample
        // positions into stereo values.
        const size_t good = static_cast<size_t>(std::max(0LL, source.GetEndSample() - 2000)) * 2;
        EXPECT_LE(Compare(std::vector<int16_t>(ours.begin(), ours.begin() + good),
                          std::vector<int16_t>(expected.begin(), expected.begin() + good))
                      .maxDifference,
                  2)
            << cut;
        EXPECT_TRUE(std::all_of(ours.begin() + 2 * (source.GetEndSample() + 2000), ours.end(),
                                [](int16_t v) { return v == 0; }))
            << cut;
    }
    // Overwritten bytes inside: frames are dropped or decode to noise, the
    // reads still deliver every frame asked for.
    unsigned seed = 7;
    for (size_t at : {bytes.size() / 3, bytes.size() / 2, bytes.size() * 3 / 4}) {
        std::string damaged = bytes;
        // The seed is carried from one spot to the next, so the three damaged files get different
        // bytes, yet the same ones on every run.
        for (size_t i = at; i < at + 600; ++i)
            damaged[i] = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
        WriteBytes(Path("damaged.mp3"), damaged);
        // With the scan, opening already walks through the damage; without it, the damage is first
        // met while reading.
        for (bool scan : {false, true}) {
            LMP3Source source(Path("damaged.mp3").c_str(), scan, true);
            ASSERT_EQ(source.GetError(), 0);
            Read(source, 120000);
            // The signal has only about 88,200 samples, so the position must go on counting
            // through dropped frames and past the end.
            EXPECT_EQ(source.GetPositionSample(), 120000);
            source.Seek(44100);
            Read(source, 1000);
        }
    }
}

TEST_F(MP3Test, BitRateChangesFromTheFifthScannedFrameMakeTheStreamVariable)
{
    const std::string wav = Signal("s", 44100, 2, 2.0);
    // Without the bit reservoir the frames can be mixed.
    const char* plain = " -reservoir 0 -id3v2_version 0 -write_xing 0";
    const std::vector<std::string> a = Frames(ReadBytes(Encode(wav, "a", std::string("-b:a 128k") + plain)));
    const std::vector<std::string> b = Frames(ReadBytes(Encode(wav, "b", std::string("-b:a 192k") + plain)));
    // Sixty frames hold 69,120 samples, enough for the comparison below, which reaches sample
    // 61,000 after the 529 of delay.
    ASSERT_GT(a.size(), 60u);
    ASSERT_GT(b.size(), 60u);
    // Takes the first frames from the 128 kbit/s stream and the rest from the 192 kbit/s one. It
    // relies on b having at least as many frames as a, which holds because both encode the same
    // signal at the same sample rate.
    auto join = [&](size_t first) {
        std::string out;
        for (size_t i = 0; i < a.size(); ++i)
            out += i < first ? a[i] : b[i];
        return out;
    };
    // The first frame and four scanned frames at one rate, the sixth frame at another.
    WriteBytes(Path("late.mp3"), join(5));
    LMP3Source late(Path("late.mp3").c_str(), false, true);
    EXPECT_TRUE(late.IsVariable());
    // With neither a tag nor a scan, the number of frames of a variable stream can only be
    // estimated.
    EXPECT_FALSE(late.IsExactCount());
    // A change among the first four frames only.
    WriteBytes(Path("early.mp3"), join(3));
    LMP3Source early(Path("early.mp3").c_str(), false, true);
    EXPECT_FALSE(early.IsVariable());

    // A variable stream without a tag: scanning counts its frames.
    const std::string mixed = join(5);
    LMP3Source scanned(Path("late.mp3").c_str(), true, true);
    EXPECT_TRUE(scanned.IsExactCount());
    EXPECT_EQ(scanned.GetTotalFrames(), static_cast<long long>(a.size()));
    EXPECT_GT(scanned.GetFrameCache().highestFilled, 0);
    const std::vector<int16_t> expected = Untagged(Path("late.mp3"), 2);
    EXPECT_LE(Compare(Read(scanned, scanned.GetEndSample()), expected).maxDifference, 2);
    scanned.Seek(60000);
    const std::vector<int16_t> theirs(expected.begin() + 120000, expected.begin() + 122000);
    EXPECT_LE(Compare(Read(scanned, 1000), theirs).maxDifference, 2);
}

TEST_F(MP3Test, AStreamEndsWhereTheVersionChanges)
{
    const std::string one = Encode(Signal("one", 44100, 2, 1.0), "one", "-b:a 128k -id3v2_version 0 -write_xing 0");
    const std::string two = Encode(Signal("two", 22050, 2, 1.0), "two", "-b:a 64k -id3v2_version 0 -write_xing 0");
    const size_t frames = Frames(ReadBytes(one)).size();
    WriteBytes(Path("both.mp3"), ReadBytes(one) + ReadBytes(two));
    LMP3Source source(Path("both.mp3").c_str(), false, true);
    ASSERT_EQ(source.GetError(), 0);
    const std::vector<int16_t> all = Read(source, 200000);
    EXPECT_EQ(source.GetTotalFrames(), static_cast<long long>(frames));
    const std::vector<int16_t> expected = Untagged(one, 2);
    EXPECT_LE(Compare(all, expected).maxDifference, 2);
    // A stereo frame gives 1,152 * 2 = 2,304 values, so past this index only the second stream
    // could be heard. Silence there shows that its frames were not played at the wrong rate.
    EXPECT_TRUE(std::all_of(all.begin() + frames * 2304, all.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(MP3Test, SourcesDecodeOnTwoThreadsAtOnce)
{
    const std::string mp3 = Encode(Signal("s", 48000, 2, 1.0), "s", "-b:a 160k");
    std::vector<int16_t> results[2];
    std::thread threads[2];
    // The index is captured by value, because the loop changes it while the threads run. Each
    // thread has its own source and writes only its own result, so a difference could come only
    // from state the decoder shares between sources.
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            LMP3Source source(mp3.c_str(), false, true);
            results[i] = Read(source, source.GetEndSample());
        });
    for (std::thread& t : threads)
        t.join();
    // Two empty results would be equal as well, so the comparison needs this check first.
    EXPECT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
}

// Frames written bit by bit, every value in the count1 region of table B:
// by default MPEG-1, 44.1 kHz, 128 kbit/s, joint stereo, long blocks.
class MP3FrameTest : public soundtest::SoxScratchTest {
protected:
    MP3FrameTest() : SoxScratchTest("mp3frame") {}

    // Writes fields with the most significant bit first. Put(5, 3) into an empty writer leaves the
    // byte 0xA0 and bit at 3. The bit count also serves to measure the length of a part.
    struct Bits {
        std::string bytes;
        int bit = 0;
        void Put(unsigned value, int n)
        {
            for (int i = n - 1; i >= 0; --i, ++bit) {
                if (bit % 8 == 0)
                    bytes.push_back('\0');
                if ((value >> i) & 1)
                    bytes.back() = static_cast<char>(bytes.back() | (0x80 >> (bit % 8)));
            }
        }
    };
    struct Channel {
        // MPEG-1: 15 gives four bits for bands 0-10 and three for 11-20, 5
        // one bit everywhere; the lower rates: 101 one bit everywhere.
        int scalefacCompress = 0;
        // Written into every scalefactor field of the channel that has bits. In an intensity-coded
        // right channel the same fields are read as the stereo position.
        int scalefactor = 0;
        std::vector<int> lines; // -1, 0 or 1, a multiple of four
        // One entry per granule: 0 is a long block, 1 a start, 2 a short and 3 a stop block. The
        // lower sample rates have one granule per frame and use only the first entry.
        int blockType[2] = {0, 0};
        bool mixed[2] = {false, false};
        int subblockGain[3] = {0, 0, 0};
        int scalefacScale = 0;
        int lengthAdjust = 0; // added to part2_3_length
    };
    struct Stream {
        int version = 0; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
        int rateIndex = 0;
        int bitRateIndex = 9;
        int mode = 1;
        // In joint stereo, bit 0 switches intensity stereo on and bit 1 mid/side, so 3 means both.
        int modeExtension = 0;
        int mainDataBegin = 0;
    };
    // The scalefactor lengths in reading order of one granule and channel.
    static std::vector<int> ScalefactorLengths(const Stream& stream, const Channel& c, int gr, bool intensityRight)
    {
        const bool shortBlocks = c.blockType[gr] == 2;
        std::vector<int> lengths;
        if (stream.version == 0) {
            static const int slen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
            static const int slen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
            // A long block has 11 + 10 = 21 scalefactors. A short one has 18 + 18, six bands of
            // three windows in each half. In a mixed block, eight long bands and three short bands
            // of three windows make the first 17.
            const int first = !shortBlocks ? 11 : c.mixed[gr] ? 17 : 18, second = shortBlocks ? 18 : 10;
            lengths.insert(lengths.end(), first, slen1[c.scalefacCompress]);
            lengths.insert(lengths.end(), second, slen2[c.scalefacCompress]);
            return lengths;
        }
        // Only the forms these tests write: all lengths 1, or the right channel's
        // intensity form with three bits in the first group.
        const int row = !shortBlocks ? 0 : c.mixed[gr] ? 2 : 1;
        static const int plain[3][4] = {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}};
        static const int intensity[3][4] = {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}};
        // Any non-zero scalefacCompress is taken as one bit everywhere, which is true of 101: 101
        // >> 4 is 6, giving 6 / 5 = 1 and 6 % 5 = 1, and the low four bits are 5, giving 5 >> 2 =
        // 1 and 5 & 3 = 1. Another value would need its own lengths here, or the written bits
        // would not match the side information.
        for (int g = 0; g < 4; ++g)
            lengths.insert(lengths.end(), intensityRight ? intensity[row][g] : plain[row][g],
                           intensityRight ? (g == 0 ? 3 : 0) : c.scalefacCompress ? 1 : 0);
        return lengths;
    }
    static std::string Frame(const Stream& stream, const Channel (&channels)[2])
    {
        const bool mpeg1 = stream.version == 0, mono = stream.mode == 3;
        const int granules = mpeg1 ? 2 : 1, count = mono ? 1 : 2;
        // The main data are written first although they come last in the frame, because the side
        // information has to state how many bits each part took.
        Bits main;
        int lengths[2][2];
        for (int gr = 0; gr < granules; ++gr)
            for (int ch = 0; ch < count; ++ch) {
                const Channel& c = channels[ch];
                const int start = main.bit;
                const bool intensityRight = ch == 1 && stream.mode == 1 && (stream.modeExtension & 1) && !mpeg1;
                // Put keeps only the low bits of the value, so a scalefactor must fit the shortest
                // non-zero field: in the form with four and three bits, 7 is the largest that
                // survives in all bands. A length of 0 writes nothing.
                for (int length : ScalefactorLengths(stream, c, gr, intensityRight))
                    main.Put(c.scalefactor, length);
                for (size_t q = 0; q < c.lines.size(); q += 4) {
                    unsigned index = 0;
                    for (int i = 0; i < 4; ++i)
                        index = index << 1 | (c.lines[q + i] != 0);
                    main.Put(15 - index, 4);
                    for (int i = 0; i < 4; ++i)
                        if (c.lines[q + i])
                            main.Put(c.lines[q + i] < 0, 1);
                }
                lengths[gr][ch] = main.bit - start + c.lengthAdjust;
            }
        // The side information comes to whole bytes in every form: 256 bits for MPEG-1 stereo, 136
        // for MPEG-1 mono and for stereo at the lower rates, 72 for mono there. This is why its
        // bytes and the main data can simply be joined below.
        Bits side;
        side.Put(stream.mainDataBegin, mpeg1 ? 9 : 8);
        side.Put(0, mpeg1 ? (mono ? 5 : 3) : (mono ? 1 : 2));
        if (mpeg1)
            side.Put(0, 4 * count);
        for (int gr = 0; gr < granules; ++gr)
            for (int ch = 0; ch < count; ++ch) {
                const Channel& c = channels[ch];
                const bool intensityRight = ch == 1 && stream.mode == 1 && (stream.modeExtension & 1) && !mpeg1;
                side.Put(lengths[gr][ch], 12);
                // No pairs in the big-value region, so decoding goes straight to the count1
                // quadruples that were written above.
                side.Put(0, 9);
                // A global gain of 190 scales by 2^((190 - 210) / 4) = 1/32, which keeps lines of
                // 1 and -1 well below full scale.
                side.Put(190, 8);
                // 216 is the intensity form: half of it is 108, and 108 / 36 = 3 with no
                // remainder, so the first group has three bits and the others none. The condition
                // must stay the same as where the scalefactors were written.
                side.Put(intensityRight ? 2 * 108 : c.scalefacCompress, mpeg1 ? 4 : 9);
                // Both branches write 23 bits. If they differed, all fields after them would be
                // read from the wrong place.
                if (c.blockType[gr] != 0) {
                    side.Put(1, 1);
                    side.Put(c.blockType[gr], 2);
                    side.Put(c.mixed[gr], 1);
                    side.Put(0, 10);
                    for (int w = 0; w < 3; ++w)
                        side.Put(c.subblockGain[w], 3);
                } else {
                    side.Put(0, 1 + 15 + 4 + 3);
                }
                if (mpeg1)
                    side.Put(0, 1);
                side.Put(c.scalefacScale, 1);
                // Selects table B, the one the quadruples were coded with.
                side.Put(1, 1);
            }
        const unsigned char versionBits = stream.version == 0 ? 0x18 : stream.version == 1 ? 0x10 : 0x00;
        std::string frame = {'\xFF', static_cast<char>(0xE0 | versionBits | 0x02 | 0x01),
                             static_cast<char>(stream.bitRateIndex << 4 | stream.rateIndex << 2),
                             static_cast<char>(stream.mode << 6 | stream.modeExtension << 4)};
        frame += side.bytes + main.bytes;
        static const int rates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
        static const int sampleRates[3] = {44100, 48000, 32000};
        const int rate = sampleRates[stream.rateIndex] >> stream.version;
        // The padding bit is not set in the header, so the truncated length is exact: 417 bytes
        // for the default stream, 208 for 64 kbit/s at 22,050 Hz.
        const size_t length = (mpeg1 ? 144 : 72) * rates[mpeg1 ? 0 : 1][stream.bitRateIndex] * 1000 / rate;
        // Checked before the resize, which would otherwise cut off main data silently and turn a
        // badly chosen test case into a decoding failure.
        EXPECT_LE(frame.size(), length);
        frame.resize(length, '\0');
        return frame;
    }
    // Twenty frames decoded from the decoder's delay on: the channels interleaved.
    std::vector<float> Decode(const Stream& stream, const Channel (&channels)[2])
    {
        std::string bytes;
        for (int i = 0; i < 20; ++i)
            bytes += Frame(stream, channels);
        const std::string path = Path("frames.mp3");
        std::ofstream(path, std::ios::binary) << bytes;
        LMP3Source source(path.c_str(), false, false);
        EXPECT_EQ(source.GetError(), 0);
        EXPECT_EQ(source.GetTotalFrames(), 20);
        // Two frames fewer than written, so that the decoder's delay is covered: 20 * 1,152 - 529
        // = 22,511 samples are there and 20,736 are read.
        const long long frames = 18 * (stream.version == 0 ? 1152 : 576);
        std::vector<float> out(static_cast<size_t>(source.GetChannels() * frames));
        source.Read(out.data(), frames);
        return out;
    }
    std::vector<float> Decode(int modeExtension, const Channel (&channels)[2])
    {
        Stream stream;
        stream.modeExtension = modeExtension;
        return Decode(stream, channels);
    }
    // The largest difference to mpg123's decode of the last frames decoded, in
    // 16-bit steps.
    int DifferenceToMpg123(const std::vector<float>& ours, size_t channels)
    {
        const std::string raw = Path("frames.raw");
        EXPECT_EQ(Run("mpg123 -q --no-gapless -e s16 -s " + Path("frames.mp3") + " > " + raw), 0);
        const std::string bytes = ReadBytes(raw);
        std::vector<int16_t> theirs(bytes.size() / 2);
        std::memcpy(theirs.data(), bytes.data(), theirs.size() * 2);
        const size_t skip = channels * 529;
        // A decode that is too short gives a value far above the limits the tests set, instead of
        // reading past the end of the vector.
        if (theirs.size() < ours.size() + skip)
            return 1 << 16;
        int differs = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            differs = std::max(differs, std::abs(static_cast<int>(std::lround(ours[i] * 32768)) - theirs[i + skip]));
        return differs;
    }
    static Channel Make(int scalefacCompress, int scalefactor, std::vector<int> lines = {})
    {
        Channel c;
        c.scalefacCompress = scalefacCompress;
        c.scalefactor = scalefactor;
        c.lines = std::move(lines);
        return c;
    }
    static std::vector<int> Pattern()
    {
        std::vector<int> lines;
        for (int i = 0; i < 40; ++i)
            lines.push_back(i % 3 == 0 ? 1 : i % 5 == 1 ? -1 : 0);
        return lines;
    }
};

TEST_F(MP3FrameTest, IntensityStereoSplitsTheLeftSpectrumByThePosition)
{
    const Channel plain[2] = {Make(0, 0, Pattern()), Make(0, 0)};
    // The right channel is empty and no stereo coding is on, so this is the left spectrum alone.
    // The outputs below are expected to be this signal times a factor.
    const std::vector<float> reference = Decode(0, plain);
    double peak = 0;
    for (size_t i = 0; i < reference.size(); i += 2) {
        peak = std::max(peak, std::fabs(static_cast<double>(reference[i])));
        EXPECT_EQ(reference[i + 1], 0.0f);
    }
    ASSERT_GT(peak, 0.01);
    for (int position : {0, 1, 3, 5, 6}) {
        const Channel intensity[2] = {Make(0, 0, Pattern()), Make(15, position)};
        const std::vector<float> out = Decode(1, intensity);
        const double r = std::tan(position * M_PI / 12);
        // Position 3 gives tan(45 degrees) = 1 and so one half to each side; position 0 puts
        // everything on the right. Position 6 would be the tangent of 90 degrees, so its factors 1
        // and 0 are written out.
        const double left = position == 6 ? 1.0 : r / (1 + r), right = position == 6 ? 0.0 : 1 / (1 + r);
        double worst = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            worst = std::max(worst, std::fabs(out[i] - reference[i] * left));
            worst = std::max(worst, std::fabs(out[i + 1] - reference[i] * right));
        }
        EXPECT_LT(worst, 1e-4 * peak) << position;
        // This fixture's other checks need no mpg123, so the comparison is made only where it is
        // installed. It reads the file of the latest Decode, which must be the one that produced
        // out.
        if (position == 3 && Run("command -v mpg123") == 0) {
            EXPECT_LE(DifferenceToMpg123(out, 2), 2);
        }
    }
    // Position 7 is not intensity-coded: the band stays as it is, or goes to
    // mid/side with it.
    const Channel seven[2] = {Make(0, 0, Pattern()), Make(15, 7)};
    const std::vector<float> unchanged = Decode(1, seven);
    // With an empty side channel, mid/side gives mid / sqrt(2) on both sides, so left and right
    // must agree.
    const std::vector<float> midSide = Decode(3, seven);
    for (size_t i = 0; i < unchanged.size(); i += 2) {
        ASSERT_EQ(unchanged[i], reference[i]) << i;
        ASSERT_EQ(unchanged[i + 1], 0.0f) << i;
        ASSERT_NEAR(midSide[i], reference[i] / std::sqrt(2.0), 1e-5) << i;
        ASSERT_NEAR(midSide[i + 1], midSide[i], 1e-5) << i;
    }
}

TEST_F(MP3FrameTest, MidSideWithIntensityEqualsMidSideWhereNoBandIsIntensityCoded)
{
    // The right channel's top line is non-zero, so no band is above it.
    std::vector<int> right(576, 0);
    right[100] = -1;
    right[575] = 1;
    // The scalefactor 3 would split a band evenly if it were taken as an intensity position, so a
    // band wrongly treated that way would make the two decodes differ.
    const Channel channels[2] = {Make(0, 0, Pattern()), Make(15, 3, right)};
    const std::vector<float> midSide = Decode(2, channels);
    const std::vector<float> both = Decode(3, channels);
    EXPECT_EQ(midSide, both);
    double energy = 0;
    for (size_t i = 1; i < both.size(); i += 2)
        energy += both[i] * both[i];
    EXPECT_GT(energy, 0);
}

TEST_F(MP3FrameTest, ShortMixedStartAndStopBlocksDecodeLikeMpg123)
{
    if (Run("command -v mpg123") != 0)
        GTEST_SKIP() << "mpg123 is not installed";
    // The phase shifts the pattern, so the channels of a case carry different lines and a mix-up
    // between them would show.
    auto pattern = [](int n, int phase) {
        std::vector<int> lines;
        for (int i = 0; i < n; ++i)
            lines.push_back((i + phase) % 3 == 0 ? 1 : (i + phase) % 7 == 2 ? -1 : 0);
        return lines;
    };
    auto blocks = [](Channel c, int type0, bool mixed0, int type1, bool mixed1) {
        c.blockType[0] = type0, c.mixed[0] = mixed0, c.blockType[1] = type1, c.mixed[1] = mixed1;
        return c;
    };
    struct Case {
        const char* name;
        Stream stream;
        Channel channels[2];
    };
    Channel gains = blocks(Make(5, 1, pattern(160, 0)), 2, false, 2, true);
    // A subblock gain step divides by four, so the three windows are scaled by 1/4, 1 and 1/16,
    // and a wrong order of windows would be audible.
    gains.subblockGain[0] = 1, gains.subblockGain[2] = 2;
    Channel scaled = blocks(Make(5, 1, pattern(120, 1)), 1, false, 3, false);
    scaled.scalefacScale = 1;
    // The stream values are version, rate index, bit-rate index, mode and mode extension. {2, 2,
    // 4, 0, 0} is MPEG-2.5 at 32,000 >> 2 = 8,000 Hz and 32 kbit/s, with frames of 288 bytes.
    const Case cases[] = {
        {"MPEG-1 44.1 kHz stereo", {0, 0, 9, 0, 0}, {gains, scaled}},
        {"MPEG-1 48 kHz mid/side", {0, 1, 9, 1, 2}, {blocks(Make(5, 1, pattern(200, 2)), 2, true, 2, false),
                                                      blocks(Make(0, 0, pattern(100, 3)), 2, true, 0, false)}},
        {"MPEG-1 32 kHz mono", {0, 2, 9, 3, 0}, {blocks(Make(5, 1, pattern(240, 4)), 2, true, 2, false), Make(0, 0)}},
        {"MPEG-2 22.05 kHz stereo", {1, 0, 8, 0, 0}, {blocks(Make(101, 1, pattern(100, 5)), 2, true, 0, false),
                                                       blocks(Make(101, 1, pattern(80, 6)), 2, false, 0, false)}},
        {"MPEG-2 24 kHz intensity", {1, 1, 8, 1, 1}, {Make(0, 0, pattern(120, 7)), Make(0, 2)}},
        {"MPEG-1 intensity and mid/side, short", {0, 0, 9, 1, 3},
         {blocks(Make(5, 1, pattern(200, 11)), 2, false, 2, true), blocks(Make(15, 2, pattern(40, 12)), 2, false, 2, true)}},
        {"MPEG-2 intensity, short", {1, 0, 8, 1, 1},
         {blocks(Make(0, 0, pattern(160, 13)), 2, false, 0, false), blocks(Make(0, 3, pattern(24, 14)), 2, false, 0, false)}},
        {"MPEG-2 intensity and mid/side, mixed", {1, 1, 8, 1, 3},
         {blocks(Make(101, 1, pattern(160, 15)), 2, true, 0, false), blocks(Make(0, 1, pattern(60, 16)), 2, true, 0, false)}},
        {"MPEG-2.5 8 kHz short", {2, 2, 4, 0, 0}, {blocks(Make(101, 1, pattern(160, 8)), 2, false, 0, false),
                                                    blocks(Make(0, 0, pattern(120, 9)), 2, false, 0, false)}},
        {"MPEG-2.5 11.025 kHz mixed", {2, 0, 4, 3, 0}, {blocks(Make(0, 0, pattern(100, 10)), 2, true, 0, false),
                                                         Make(0, 0)}},
    };
    for (const Case& c : cases) {
        const std::vector<float> ours = Decode(c.stream, c.channels);
        double energy = 0;
        for (float v : ours)
            energy += v * v;
        // Silence on both sides would also agree with mpg123, so the decode must contain some
        // signal.
        EXPECT_GT(energy, 0) << c.name;
        EXPECT_LE(DifferenceToMpg123(ours, c.stream.mode == 3 ? 1 : 2), 2) << c.name;
    }
}

TEST_F(MP3FrameTest, AMixedBlockAt8kHzHasA72LineLongPart)
{
    // Lines 36 to 63 only: inside a 72-line long part a mixed block is a long
    // block there (no alias butterfly reaches past line 71).
    std::vector<int> lines(64, 0);
    for (int i = 36; i < 64; ++i)
        lines[i] = i % 3 == 0 ? 1 : i % 5 == 0 ? -1 : 0;
    const Stream stream = {2, 2, 4, 3, 0};
    Channel mixed = Make(0, 0, lines), plain = Make(0, 0, lines);
    // MPEG-2.5 has one granule per frame, so setting the first entry makes every block of the
    // stream mixed.
    mixed.blockType[0] = 2;
    mixed.mixed[0] = true;
    const Channel a[2] = {mixed, Make(0, 0)}, b[2] = {plain, Make(0, 0)};
    const std::vector<float> ours = Decode(stream, a);
    const std::vector<float> asLong = Decode(stream, b);
    double energy = 0, worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        energy += ours[i] * ours[i];
        worst = std::max(worst, std::fabs(static_cast<double>(ours[i] - asLong[i])));
    }
    EXPECT_GT(energy, 0);
    EXPECT_LT(worst, 1e-5);
}

TEST_F(MP3FrameTest, ACount1QuadrupleThatStraddlesThePartsEndIsDropped)
{
    // One granule of one channel per frame: nothing follows the part.
    const Stream stream = {1, 0, 8, 3, 0};
    std::vector<int> lines = Pattern();
    lines.insert(lines.end(), {1, -1, 0, 1});
    Channel straddling = Make(0, 0, lines);
    // The added quadruple takes four code bits and three signs. Stating one bit less puts the
    // part's end just before the last sign, so the first six bits are still inside it.
    straddling.lengthAdjust = -1;
    // The straddling channel already has its own copy of the lines, so this only shortens the ones
    // used for the comparison stream.
    lines.resize(lines.size() - 4);
    const Channel a[2] = {straddling, Make(0, 0)}, b[2] = {Make(0, 0, lines), Make(0, 0)};
    const std::vector<float> dropped = Decode(stream, a);
    EXPECT_EQ(dropped, Decode(stream, b));
    // Without the cut the quadruple counts.
    straddling.lengthAdjust = 0;
    const Channel c[2] = {straddling, Make(0, 0)};
    // Shows that the quadruple can be heard at all; otherwise the equality above would prove
    // nothing.
    EXPECT_NE(dropped, Decode(stream, c));
}

TEST_F(MP3FrameTest, AStreamOfUndecodableFramesStartsAtZeroAndReadsSilence)
{
    // Each frame's main data begins further back than the frames before hold.
    Stream stream = {1, 0, 8, 3, 0};
    // The largest value the 8-bit field can hold. A frame here is 208 bytes, of which 4 are header
    // and 9 side information, so the second frame finds only 195 bytes of earlier main data where
    // 255 are asked for.
    stream.mainDataBegin = 255;
    const Channel channels[2] = {Make(0, 0, Pattern()), Make(0, 0)};
    std::ofstream(Path("one.mp3"), std::ios::binary) << Frame(stream, channels) + Frame(stream, channels);
    LMP3Source source(Path("one.mp3").c_str(), false, false);
    ASSERT_EQ(source.GetError(), 0);
    // The opening seek to 0 finds no frame to decode: the stream has none, and
    // the position is still 0.
    EXPECT_EQ(source.GetTotalFrames(), 0);
    EXPECT_EQ(source.GetPositionSample(), 0);
    // Filled with ones so that samples the source failed to write would not pass for silence.
    std::vector<float> out(1000, 1.0f);
    source.Read(out.data(), 1000);
    EXPECT_EQ(source.GetPositionSample(), 1000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST(MP3, FDCT18IsTheDCTOfTheInverseMDCT)
{
    float in[18], out[18];
    for (int k = 0; k < 18; ++k)
        in[k] = std::sin(0.3f * k + 0.1f);
    // Compares the fast transform with the plain sum of 18 products per output, worked out in
    // double precision. The input has no symmetry that could hide swapped terms.
    LMP3Source::FDCT18(in, out);
    for (int i = 0; i < 18; ++i) {
        double expected = 0;
        for (int k = 0; k < 18; ++k)
            expected += in[k] * std::cos(M_PI / 72 * (2 * i + 1) * (2 * k + 1));
        EXPECT_NEAR(out[i], expected, 1e-5) << i;
    }
}

} // namespace
