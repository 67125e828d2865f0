// WAV files against sox and ffprobe: sox-made files of every encoding the
// reader decodes give sox's own integers, also behind a leading form and
// odd chunks; the sink's files satisfy sox and ffprobe and read back
// exactly; chained data chunks through the sink's chunk-limit hook.

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "library/core/LStream.h"
#include "library/sound/LSoundFilePCM.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

// Each test gets its own scratch folder from the base class and is skipped where sox is missing,
// so the tests below call sox without checking for it.
class WaveSoxTest : public soundtest::SoxScratchTest {
protected:
    WaveSoxTest() : SoxScratchTest("wavesox") {}
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // on disk before sox or the reader opens it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Reads a source from its current position in blocks of at most kLSoundBlockFrames and returns
    // the interleaved samples, frames times channels of them.
    static std::vector<float> Pull(LSoundSource& source)
    {
        const long long frames = source->GetEndSample();
        // A negative end is raised to 0 before the cast to size_t, which would otherwise turn it
        // into an enormous size.
        std::vector<float> out(static_cast<size_t>(std::max(0LL, frames)) * source->GetChannels());
        for (long long at = 0; at < frames; at += kLSoundBlockFrames) {
            const long long n = std::min<long long>(kLSoundBlockFrames, frames - at);
            source->Read(out.data() + at * source->GetChannels(), n);
        }
        return out;
    }
};

// Reads four bytes, lowest first. The uint8_t casts keep bytes above 0x7F from being
// sign-extended, and the top byte is widened to uint32_t so that its shift cannot overflow an int.
// The caller makes sure that at + 4 lies within the string.
uint32_t LoadU32(const std::string& b, size_t at)
{
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
// The inverse of LoadU32: U32(9) gives the bytes 09 00 00 00.
std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The chunks of a RIFF/WAVE file at the start of bytes.
std::vector<std::pair<std::string, std::string>> Chunks(const std::string& bytes)
{
    std::vector<std::pair<std::string, std::string>> chunks;
    // The first 12 bytes are "RIFF", the size and "WAVE". The loop ends when fewer than the 8
    // bytes of a chunk header are left.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = LoadU32(bytes, at + 4);
        // substr stops at the end of the string, so a chunk whose size claims too much comes out
        // shorter instead of throwing.
        chunks.emplace_back(bytes.substr(at, 4), bytes.substr(at + 8, size));
        // Chunks start at even offsets: one with 3 bytes of data takes 8 + 3 + 1 = 12 bytes,
        // though its size field says 3.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// Puts back together what Chunks took apart. A chunk's size leaves out its pad byte, while the
// size of the whole form counts it, because the pad is already part of body by then.
std::string Assemble(const std::vector<std::pair<std::string, std::string>>& chunks)
{
    std::string body = "WAVE";
    for (const auto& [id, data] : chunks) {
        body += id + U32(static_cast<uint32_t>(data.size())) + data;
        if (data.size() & 1)
            body += '\0';
    }
    return "RIFF" + U32(static_cast<uint32_t>(body.size())) + body;
}

TEST_F(WaveSoxTest, SoxFilesGiveSoxsIntegers)
{
    // A full-scale sine, three channels of it.
    const std::string source = Path("source.raw");
    // -D turns off sox's dithering, here and below; with dither the integers would carry noise and
    // could not be compared one by one.
    ASSERT_EQ(Run("sox -D -n -r 8000 -c 3 -t f32 " + source + " synth 0.5 sine 300 vol 1.0"), 0);
    struct Encoding {
        const char* name;
        const char* options;  // of the WAV file sox writes
        const char* decoded;  // the raw type sox decodes it to
        // In the u8 case a sample of 1.0 becomes 127 + 128 = 255 and silence becomes 128; the
        // 16-bit cases need no offset.
        double scale;         // ours x scale (+ offset) gives sox's integers
        int offset;
        int channels;
        bool extensible; // sox writes it so (more than two channels)
        bool rewrap = false; // made extensible here: sox never writes A-law so
    };
    const Encoding encodings[] = {
        {"u8", "-e unsigned -b 8", "u8", 127, 128, 1, false},
        {"s16", "-e signed -b 16", "s16", 32767, 0, 2, false},
        {"alaw", "-e a-law", "s16", 32256, 0, 1, false},
        {"ulaw", "-e u-law", "s16", 32256, 0, 2, false},
        {"ext-s16", "-e signed -b 16", "s16", 32767, 0, 3, true},
        {"ext-alaw", "-e a-law", "s16", 32256, 0, 3, false, true},
    };
    // Each as sox wrote it, behind a form of another type, and with odd
    // chunks around the format.
    enum Layout { kPlain, kLeadingForm, kOddChunks };
    for (const Encoding& e : encodings) {
        const std::string wav = Path(std::string(e.name) + ".wav");
        ASSERT_EQ(Run("sox -D -t f32 -r 8000 -c 3 " + source + " " + e.options + " -c " + std::to_string(e.channels) +
                      " " + wav),
                  0)
            << e.name;
        std::string made = ReadBytes(wav);
        // A file longer than 44 bytes also keeps the read at offset 20 below within bounds.
        ASSERT_GT(made.size(), 44u);
        if (e.extensible) {
            // With the format chunk first, its data starts at 12 + 8 = 20. The mask keeps the two
            // bytes of the format tag, and 0xFFFE marks the extensible form.
            ASSERT_EQ(LoadU32(made, 20) & 0xFFFF, 0xFFFEu) << e.name << ": sox wrote no extensible header";
        }
        if (e.rewrap) {
            auto chunks = Chunks(made);
            ASSERT_EQ(chunks[0].first, "fmt ");
            // The length is given because the literal contains zero bytes, at which a plain C
            // string would end.
            const std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
            // Only the 16 common bytes are kept; whatever sox wrote after them is replaced by the
            // extension below.
            std::string format = chunks[0].second.substr(0, 16);
            // The tag has to be read before the next two lines overwrite it, since it moves into
            // the extension.
            const uint16_t tag = uint8_t(format[0]) | uint8_t(format[1]) << 8;
            format[0] = '\xFE';
            format[1] = '\xFF';
            // The extension is 2 bytes of length (22), 2 of valid bits (8), 4 of channel mask (7,
            // three channels) and a 16-byte subformat made of the real tag and the 14-byte tail.
            // The format grows from 16 to 40 bytes.
            format += std::string("\x16\x00\x08\x00", 4) + U32(7) + std::string{char(tag), char(tag >> 8)} + guidTail;
            chunks[0].second = format;
            made = Assemble(chunks);
        }
        const std::string raw = Path(std::string(e.name) + ".ref");
        // The reference is decoded from the file as sox wrote it, not from the rewrapped or
        // rearranged bytes, so one reference serves all three layouts.
        ASSERT_EQ(Run("sox " + wav + " -t " + e.decoded + " " + raw), 0) << e.name;
        const std::string reference = ReadBytes(raw);
        const size_t width = std::string(e.decoded) == "u8" ? 1 : 2;
        for (Layout layout : {kPlain, kLeadingForm, kOddChunks}) {
            SCOPED_TRACE(std::string(e.name) + " layout " + std::to_string(layout));
            std::string bytes = made;
            if (layout == kLeadingForm)
                bytes = "RIFF" + U32(9) + "AVI abcde" + '\0' + made;
            if (layout == kOddChunks) {
                auto chunks = Chunks(made);
                // Both added chunks hold three bytes, so a reader that forgets the pad byte looks
                // for the next header one byte too early.
                chunks.insert(chunks.begin(), {"JUNK", "abc"});
                // end() is taken anew after the first insertion, which may have moved the
                // elements; the chunk goes in just before the last one.
                chunks.insert(chunks.end() - 1, {"LIST", "odd"});
                bytes = Assemble(chunks);
            }
            const std::string path = Path("case.wav");
            WriteBytes(path, bytes);
            LSoundSource ours = LWaveFile::OpenSource(path.c_str());
            ASSERT_EQ(ours->GetError(), 0);
            ASSERT_EQ(ours->GetChannels(), e.channels);
            const std::vector<float> samples = Pull(ours);
            // Checks that no sample is missing or extra, and keeps the indexing of reference below
            // within bounds.
            ASSERT_EQ(samples.size() * width, reference.size());
            for (size_t i = 0; i < samples.size(); ++i) {
                // The two bytes are joined unsigned, and the cast to int16_t restores the sign: FF
                // FF is 65535 and becomes -1.
                const long expected = width == 1 ? uint8_t(reference[i])
                                                 : int16_t(uint8_t(reference[2 * i]) | uint8_t(reference[2 * i + 1]) << 8);
                // The offset is added after rounding. A sample of -1.0 in the u8 case gives -127 +
                // 128 = 1.
                ASSERT_EQ(std::lround(samples[i] * e.scale) + e.offset, expected) << "sample " << i;
            }
        }
    }
    const std::string wav24 = Path("s24.wav");
    // sox can write 24-bit samples, but the reader has to refuse them with its no-codec error
    // rather than deliver wrong sound.
    ASSERT_EQ(Run("sox -D -t f32 -r 8000 -c 3 " + source + " -b 24 " + wav24), 0);
    EXPECT_EQ(LWaveFile::OpenSource(wav24.c_str())->GetError(), kLSoundErrorNoCodec);
}

TEST_F(WaveSoxTest, SinkFilesSatisfySoxAndFfprobeAndReadBackExactly)
{
    std::vector<float> samples(2 * 20001);
    // The sine peaks at 1.1, beyond full scale, so the sink's conversion also meets samples out of
    // range.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(1.1 * std::sin(i * 0.013));
    struct Case {
        unsigned short bits;
        const char* codec;
    } cases[] = {{16, "pcm_s16le"}, {8, "pcm_u8"}};
    // ffprobe is optional: without it only its own checks are left out, and the rest of the test
    // still runs.
    const bool ffprobe = std::system("command -v ffprobe >/dev/null 2>&1") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::string path = Path("sink" + std::to_string(c.bits) + ".wav");
        {
            // The sink lives in a block of its own so that it is gone, and the file closed, before
            // sox opens the file.
            LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), 32000, 2, c.bits);
            ASSERT_FALSE(sink->HasFailed());
            // 20001 frames make five writes of 4000 and a last one of a single frame.
            for (long long at = 0; at < 20001; at += 4000)
                sink->Write(samples.data() + 2 * at, std::min<long long>(4000, 20001 - at));
            EXPECT_FALSE(sink->HasFailed());
        }
        // 20001 frames at 32000 a second last 0.62503 seconds, which sox prints as 00.63.
        EXPECT_NE(Output("sox --i " + path + " 2>&1").find("Duration       : 00:00:00.63 = 20001 samples"),
                  std::string::npos)
            << Output("sox --i " + path + " 2>&1");
        if (ffprobe) {
            const std::string probe = Output("ffprobe -v error -show_streams " + path + " 2>&1");
            EXPECT_NE(probe.find("codec_name=" + std::string(c.codec)), std::string::npos) << probe;
            EXPECT_NE(probe.find("sample_rate=32000"), std::string::npos) << probe;
            EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
            // At this log level ffprobe prints errors only, so empty output means that it found
            // nothing to complain about.
            EXPECT_EQ(Output("ffprobe -v error " + path + " 2>&1"), "");
        }
        // Back exactly: what the writer's conversion produced, as the
        // reader's conversion gives it.
        LSoundSource back = LWaveFile::OpenSource(path.c_str());
        ASSERT_EQ(back->GetError(), 0);
        ASSERT_EQ(back->GetEndSample(), 20001);
        const std::vector<float> read = Pull(back);
        for (size_t i = 0; i < read.size(); ++i) {
            float expected;
            if (c.bits == 16) {
                LSF16 stored;
                ConvertSamplesOut<LSF16>(&stored, &samples[i], 1);
                ConvertSamplesIn<LSF16>(&expected, &stored, 1);
            } else {
                LSFU8 stored;
                ConvertSamplesOut<LSFU8>(&stored, &samples[i], 1);
                ConvertSamplesIn<LSFU8>(&expected, &stored, 1);
            }
            ASSERT_EQ(read[i], expected) << i;
        }
    }
    // An 8-bit mono sink with an odd byte count: a pad byte outside the
    // sizes, which sox accepts.
    const std::string odd = Path("odd.wav");
    {
        LSoundSink sink = LWaveFile::OpenSinkPCM(odd.c_str(), 8000, 1, 8);
        sink->Write(samples.data(), 5);
    }
    const std::string bytes = ReadBytes(odd);
    // 46 bytes of header, 5 samples of one byte and the pad make 52.
    ASSERT_EQ(bytes.size(), 46u + 5 + 1);
    // The form's size is the header without its first 8 bytes (38) plus the 5 samples. The pad
    // byte is not counted.
    EXPECT_EQ(LoadU32(bytes, 4), 5u + 38);
    // The data size is the last field of the 46-byte header, hence offset 42.
    EXPECT_EQ(LoadU32(bytes, 42), 5u);
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(Output("sox --i -s " + odd), "5\n");
}

TEST_F(WaveSoxTest, ChainedDataChunksThroughTheChunkLimitsReadBackInOrder)
{
    // The layout beyond 4 GB at a small scale: a first chunk of 1,000 bytes,
    // further ones of 600, filled in on close.
    const std::string path = Path("chained.wav");
    std::vector<float> ramp(2 * 1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (static_cast<int>(i) - 1000) / 1024.0f;
    {
        // The last two arguments are the limits in bytes, 1000 for the first data chunk and 600
        // for those after it.
        LSoundSink sink(new LSNKPCMFile<LSF16>(path.c_str(), 44100, 2, 0, 1000, 600));
        // 333 frames of 4 bytes are 1332 bytes, so this write crosses the first limit, and the
        // next one starts in the middle of the second chunk.
        sink->Write(ramp.data(), 333);
        sink->Write(ramp.data() + 2 * 333, 667);
        EXPECT_FALSE(sink->HasFailed());
    }
    const std::string bytes = ReadBytes(path);
    // 4,000 bytes of samples: 1,000 + 600 x 5, each further after a header.
    ASSERT_EQ(bytes.size(), 46u + 4000 + 5 * 8);
    // The form's size covers the first data chunk alone; the chained chunks lie behind the form.
    EXPECT_EQ(LoadU32(bytes, 4), 1000u + 38);
    EXPECT_EQ(LoadU32(bytes, 42), 1000u);
    size_t at = 46 + 1000;
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(bytes.substr(at, 4), "data") << k;
        EXPECT_EQ(LoadU32(bytes, at + 4), 600u) << k;
        at += 8 + 600;
    }
    LSoundSource source = LWaveFile::OpenSource(path.c_str());
    ASSERT_EQ(source->GetError(), 0);
    // 4000 bytes at 4 bytes a frame: the reader has to add up the whole chain, as the first chunk
    // alone would give 250 frames.
    ASSERT_EQ(source->GetEndSample(), 1000);
    std::vector<float> expected(ramp.size());
    std::vector<LSF16> stored(ramp.size());
    ConvertSamplesOut<LSF16>(stored.data(), ramp.data(), static_cast<long long>(ramp.size()));
    ConvertSamplesIn<LSF16>(expected.data(), stored.data(), static_cast<long long>(ramp.size()));
    const std::vector<float> back = Pull(source);
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i], expected[i]) << i;
    // Seeking into a later chunk lands on the right frame.
    source->Seek(777);
    // Read fills in both channels, so there must be room for two floats although only the first is
    // compared.
    float frame[2];
    source->Read(frame, 1);
    EXPECT_EQ(frame[0], expected[2 * 777]);
}

TEST_F(WaveSoxTest, DataSizesAreBoundedByTheFile)
{
    // A-law data claiming a megabyte over ten bytes ends after the ten.
    const std::string format = std::string("\x06\x00\x01\x00", 4) + U32(8000) + U32(8000) +
                               std::string("\x01\x00\x08\x00", 4);
    const std::string path = Path("short-alaw.wav");
    // The form's size of 100 is too large as well: the file has 12 + 24 + 8 + 10 = 54 bytes.
    WriteBytes(path, "RIFF" + U32(100) + "WAVEfmt " + U32(16) + format + "data" + U32(1000000) +
                         std::string(10, '\xD5'));
    LSoundSource source = LWaveFile::OpenSource(path.c_str());
    ASSERT_EQ(source->GetError(), 0);
    EXPECT_EQ(source->GetEndSample(), 10);
    // PCM likewise.
    const std::string pcmFormat = std::string("\x01\x00\x01\x00", 4) + U32(8000) + U32(16000) +
                                  std::string("\x02\x00\x10\x00", 4);
    const std::string pcm = Path("short-pcm.wav");
    // Twenty bytes of 16-bit mono are ten frames, so a count of bytes taken for frames would show
    // up here.
    WriteBytes(pcm, "RIFF" + U32(100) + "WAVEfmt " + U32(16) + pcmFormat + "data" + U32(1000000) +
                        std::string(20, '\x01'));
    LSoundSource pcmSource = LWaveFile::OpenSource(pcm.c_str());
    ASSERT_EQ(pcmSource->GetError(), 0);
    EXPECT_EQ(pcmSource->GetEndSample(), 10);
}

} // namespace

namespace {

// A format reader whose hook skips a prefix the file carries.
class SkippingFormat : public LWaveFormatEx {
public:
    explicit SkippingFormat(int64_t skip) : m_skip(skip) {}
    // The result of the seek is the result of the hook.
    bool AdjustCurrentFileReadPos(LReadFile& file) override { return file.Seek64(m_skip); }

private:
    int64_t m_skip;
};

TEST_F(WaveSoxTest, TheFormatRecordOfAFile)
{
    const std::string wav = Path("alaw.wav");
    ASSERT_EQ(Run("sox -n -r 11025 -c 2 -e a-law " + wav + " synth 0.1 sine 440"), 0);
    const std::string made = ReadBytes(wav);
    // One record is loaded again and again, so each load also has to replace what the one before
    // left behind.
    LWaveFormatEx format;
    ASSERT_TRUE(format.Load(wav.c_str()));
    EXPECT_EQ(format.GetFormatTag(), 6);
    EXPECT_EQ(format.GetChannels(), 2);
    EXPECT_EQ(format.GetSampleRate(), 11025u);
    // Behind another form, and behind a prefix that the hook skips.
    const std::string behind = Path("behind.wav");
    // "AVI " and one byte make the odd size 5, so a pad byte stands between the two forms.
    WriteBytes(behind, "RIFF" + U32(5) + "AVI x" + '\0' + made);
    EXPECT_TRUE(format.Load(behind.c_str()));
    EXPECT_EQ(format.GetFormatTag(), 6);
    const std::string prefixed = Path("prefixed.bin");
    WriteBytes(prefixed, std::string(100, 'z') + made);
    EXPECT_FALSE(format.Load(prefixed.c_str()));
    // The failed load also drops the record of the earlier successful one, so no stale format can
    // be read.
    EXPECT_EQ(format.Get(), nullptr);
    SkippingFormat skipping(100);
    EXPECT_TRUE(skipping.Load(prefixed.c_str()));
    // No format, or a format of zeros.
    const std::string zeros = Path("zeros.wav");
    // The sizes agree with the bytes, 4 + 8 + 16 = 28, so the form is complete but for its empty
    // format.
    WriteBytes(zeros, "RIFF" + U32(28) + "WAVEfmt " + U32(16) + std::string(16, '\0'));
    EXPECT_FALSE(format.Load(zeros.c_str()));
    EXPECT_FALSE(format.Load(Path("missing.wav").c_str()));
}

} // namespace

namespace {

TEST_F(WaveSoxTest, CompletingReportsAFailedHeaderRewriteAndLaterWritesFail)
{
    // Five 8-bit bytes at a file-size limit of the header and the samples:
    // the pad byte of the completed file cannot be written.
    const std::string path = Path("limited.wav");
    // The typed pointer is kept beside the handle because Complete is called on the concrete
    // class; the test itself deletes nothing.
    LSNKPCMFile<LSFU8>* sink = new LSNKPCMFile<LSFU8>(path.c_str(), 8000, 1, 0);
    LSoundSink handle(sink);
    std::vector<float> frames(5, 0.5f);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error instead.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The header and
    // samples fill 51 bytes, and the pad would be the 52nd.
    small.rlim_cur = 46 + 5;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    sink->Write(frames.data(), 5);
    // The limit holds for the whole process, so the results are only noted here and checked once
    // limit and signal handler are restored.
    const bool wrote = !sink->HasFailed();
    const bool completed = sink->Complete();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(wrote);
    EXPECT_FALSE(completed);

    LSNKPCMFile<LSF16>* good = new LSNKPCMFile<LSF16>(Path("good.wav").c_str(), 8000, 1, 0);
    LSoundSink goodHandle(good);
    good->Write(frames.data(), 5);
    EXPECT_TRUE(good->Complete());
    // A write after Complete marks the sink as failed, and the file keeps the 5 samples it was
    // completed with.
    good->Write(frames.data(), 5);
    EXPECT_TRUE(good->HasFailed());
    EXPECT_EQ(Output("sox --i -s " + Path("good.wav")), "5\n");
}

} // namespace
