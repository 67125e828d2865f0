// The sound engine against sox: resampling, channel matrices, the sample
// types of sox-made fixtures, and WAV files read by soxi and sndfile-info.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "library/sound/LSoundConvertChannels.h"
#include "library/sound/LSoundConvertRate.h"
#include "library/sound/LSoundFilePCM.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

// Checks the sound engine's resampler, channel mixer, sample codecs and WAV reader and writer,
// with sox as the reference wherever both can do the same job. The comparison tests write
// headerless float samples to a scratch file, run sox on it, open the same file through the engine
// and compare the two results by SNR or by largest error. The fixture helpers carry samples
// between memory and those files, and Pull drains an engine source into a vector. Other tests pin
// exact codes, file sizes and error numbers. Sinks and sources are handles, so several tests
// depend on when a handle is closed.
class SoxTest : public soundtest::SoxScratchTest {
protected:
    SoxTest() : SoxScratchTest("soundsox") {}
    // Writes bare samples without a header, so whoever opens the file must be told type, rate and
    // channel count; that is why the sox command lines repeat them before the file name.
    static void WriteFloats(const std::string& path, const std::vector<float>& samples)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    }
    static std::vector<float> ReadFloats(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The byte count is divided by four and rounded down, so a trailing partial sample is
        // dropped. A file that cannot be opened yields an empty vector rather than an error, which
        // is why callers first assert that sox succeeded.
        std::vector<float> samples(bytes.size() / 4);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
        return samples;
    }
    static std::vector<float> Pull(LSoundSource& source)
    {
        // Only what lies between the current position and the end is read, so a source that was
        // moved beforehand gives a shorter result. If the position is past the end, the count is
        // negative, the vector is empty and the loop does not run.
        const long long frames = source->GetEndSample() - source->GetPositionSample();
        std::vector<float> out(std::max(0LL, frames) * source->GetChannels());
        for (long long at = 0; at < frames; at += kLSoundBlockFrames) {
            const long long n = std::min<long long>(kLSoundBlockFrames, frames - at);
            // Read counts in frames while the vector counts in samples, hence the multiplication
            // by the channel count in the offset only.
            source->Read(out.data() + at * source->GetChannels(), n);
        }
        return out;
    }
};

// SNR in dB of b against the reference a, b shifted by lag.
double Snr(const std::vector<float>& a, const std::vector<float>& b, long lag = 0)
{
    double signal = 0, noise = 0;
    for (long i = 0; i < (long)a.size(); ++i) {
        const long j = i + lag;
        // Samples that b lacks count as zero, so a short or shifted b adds noise instead of
        // reading out of bounds. Extra samples at the end of b go unnoticed, so length has to be
        // checked separately.
        const double other = j >= 0 && j < (long)b.size() ? b[j] : 0.0;
        signal += double(a[i]) * a[i];
        noise += (a[i] - other) * (a[i] - other);
    }
    // The floor on the noise avoids a division by zero when both signals are identical; the result
    // is then a very large but finite number.
    return 10 * std::log10(signal / std::max(noise, 1e-30));
}

} // namespace

TEST_F(SoxTest, ResamplingEqualsSoxOnSweepsToThePassbandEdge)
{
    struct Pair {
        int from, to;
    } pairs[] = {{44100, 48000}, {48000, 44100}, {44100, 22050}, {22050, 44100},
                 {8000, 44100},  {44100, 47999}, {48000, 12000}, {48000, 8000}};
    for (const Pair& p : pairs) {
        // The sweep stops at 90% of the input's Nyquist frequency or at 5% of the input rate below
        // the output's, whichever is lower. For 44100 to 48000 that is min(19845, 21795) = 19845
        // Hz; for 48000 to 8000 it is min(21600, 1600) = 1600 Hz.
        const double edge = std::min(0.9 * p.from / 2, p.to / 2.0 - 0.05 * p.from);
        const int count = 2 * p.from;
        const double seconds = 2.0;
        std::vector<float> sweep(count);
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / p.from;
            // This is the integral of a frequency rising linearly from 20 Hz at t = 0 to edge at t
            // = seconds. Multiplying the frequency by t directly would sweep twice as far.
            const double phase = 2 * M_PI * (20 * t + (edge - 20) * t * t / (2 * seconds));
            // Tapered ends, so that neither filter meets a step.
            const double taper = std::min({1.0, t / 0.02, (seconds - t) / 0.02});
            sweep[i] = static_cast<float>(0.5 * std::sin(phase) * taper);
        }
        const std::string in = Path("sweep.raw"), out = Path("sox.raw");
        WriteFloats(in, sweep);
        // The -D switch turns off sox's dither, which would otherwise add noise to the reference.
        // The assertion also matters because the output name is reused for each pair: after a
        // failed run, the previous pair's result could be compared instead.
        ASSERT_EQ(Run("sox -D -t f32 -r " + std::to_string(p.from) + " -c 1 " + in + " -t f32 " + out +
                      " rate -v " + std::to_string(p.to)),
                  0);
        const std::vector<float> reference = ReadFloats(out);
        LSoundSource source = LSoundOpenRawSource(in.c_str(), kLSampleF32, p.from, 1);
        LSPConvertRate convert(p.to);
        LSoundSource converted = convert.OpenSource(source);
        const std::vector<float> ours = Pull(converted);
        EXPECT_EQ(ours.size(), reference.size()) << p.from << "->" << p.to;
        const double snr = Snr(reference, ours);
        EXPECT_GE(snr, 55.0) << p.from << "->" << p.to;
        // Shifting by one output sample either way must cost more than 6 dB. If the engine were
        // one sample late, lag 1 would line the signals up and score better than lag 0, so this
        // catches a delay that a lenient SNR limit might let through at low frequencies.
        EXPECT_GT(snr, Snr(reference, ours, 1) + 6) << p.from << "->" << p.to;
        EXPECT_GT(snr, Snr(reference, ours, -1) + 6) << p.from << "->" << p.to;
        std::printf("%d -> %d: SNR %.1f dB\n", p.from, p.to, snr);
    }
}

namespace {

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<double>& re, std::vector<double>& im)
{
    const size_t n = re.size();
    // Reorders the input into bit-reversed positions, which the in-place passes below need. The
    // inner loop adds one to j from the top bit downwards: for n = 8, i = 1, 2, 3, 4 gives j = 4,
    // 2, 6, 1.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each pair is met twice, once from either side; swapping only when i < j keeps the second
        // meeting from undoing the first.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Each pass joins neighbouring transforms of len / 2 points into transforms of len points. For
    // n = 8 the passes use len = 2, 4 and 8.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double a = -2 * M_PI / len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                // The twiddle factor is computed afresh for each k instead of by repeated
                // multiplication, so rounding errors do not build up over long transforms.
                const double wr = std::cos(a * k), wi = std::sin(a * k);
                const size_t p = i + k, q = p + len / 2;
                const double xr = re[q] * wr - im[q] * wi, xi = re[q] * wi + im[q] * wr;
                // The q half must be written first, because it needs the old value at p, which the
                // additions below overwrite.
                re[q] = re[p] - xr;
                im[q] = im[p] - xi;
                re[p] += xr;
                im[p] += xi;
            }
    }
}

// SNR in dB of channel c of b against a, both interleaved, counting only
// what lies below `band` Hz: the filters may differ in their transition bands.
double BandSnr(const std::vector<float>& a, const std::vector<float>& b, int channels, int c, int rate,
               double band)
{
    // Only the common length is compared, so a difference in length does not show here; the caller
    // checks the sizes itself.
    const size_t frames = std::min(a.size(), b.size()) / channels;
    size_t n = 1;
    // Fft needs a power of two, so the tail stays zero: 48000 frames are padded to 65536.
    while (n < frames)
        n <<= 1;
    std::vector<double> ar(n, 0.0), ai(n, 0.0), dr(n, 0.0), di(n, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        ar[i] = a[i * channels + c];
        // The difference is taken before the transform. As the transform is linear, this gives the
        // spectrum of the error itself, with phase errors included, which comparing magnitudes
        // would hide.
        dr[i] = double(a[i * channels + c]) - b[i * channels + c];
    }
    Fft(ar, ai);
    Fft(dr, di);
    double signal = 0, noise = 0;
    // The input is real, so the upper half of the spectrum mirrors the lower and can be left out.
    // Bin k stands for k * rate / n Hz: at 48000 Hz with n = 65536, a band of 20000 Hz ends at bin
    // 27306.
    for (size_t k = 0; k <= n / 2 && double(k) * rate / n < band; ++k) {
        signal += ar[k] * ar[k] + ai[k] * ai[k];
        noise += dr[k] * dr[k] + di[k] * di[k];
    }
    return 10 * std::log10(signal / std::max(noise, 1e-30));
}

} // namespace

TEST_F(SoxTest, EveryChannelOfOneTwoAndSixResamplesLikeSox)
{
    // Each channel its own sweep (up or down, offset in phase) plus its own
    // noise, so that a tap reading a neighbouring sample or channel shows.
    const int rates[][2] = {{44100, 48000}, {48000, 44100}};
    for (const int channels : {1, 2, 6}) {
        for (const auto& r : rates) {
            const int from = r[0], to = r[1];
            const double seconds = 1.0;
            const int frames = int(seconds * from);
            // The fixed seed, derived from channel count and rate, gives each combination its own
            // noise and makes a failure repeatable.
            std::mt19937 random(channels * 1000 + from);
            std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
            std::vector<float> input(size_t(frames) * channels);
            for (int i = 0; i < frames; ++i) {
                const double t = double(i) / from;
                const double taper = std::min({1.0, t / 0.02, (seconds - t) / 0.02});
                for (int c = 0; c < channels; ++c) {
                    // Odd channels run the sweep backwards in time, so neighbouring channels
                    // differ in frequency except near the middle. The added c in the phase keeps
                    // channels with the same direction apart as well.
                    const double u = c % 2 ? seconds - t : t;
                    const double phase = 2 * M_PI * (20 * u + 19980 * u * u / (2 * seconds)) + c;
                    input[size_t(i) * channels + c] = static_cast<float>((0.4 * std::sin(phase) + noise(random)) * taper);
                }
            }
            const std::string in = Path("mix.raw"), out = Path("sox.raw");
            WriteFloats(in, input);
            ASSERT_EQ(Run("sox -D -t f32 -r " + std::to_string(from) + " -c " + std::to_string(channels) + " " + in +
                          " -t f32 " + out + " rate -v " + std::to_string(to)),
                      0);
            const std::vector<float> reference = ReadFloats(out);
            LSoundSource source = LSoundOpenRawSource(in.c_str(), kLSampleF32, from, channels);
            LSPConvertRate convert(to);
            LSoundSource converted = convert.OpenSource(source);
            // This has to hold before BandSnr runs, since it steps through both buffers using the
            // expected channel count.
            ASSERT_EQ(int(converted->GetChannels()), channels);
            const std::vector<float> ours = Pull(converted);
            EXPECT_EQ(ours.size(), reference.size()) << channels << " channels " << from << "->" << to;
            for (int c = 0; c < channels; ++c) {
                const double snr = BandSnr(reference, ours, channels, c, to, 20000.0);
                EXPECT_GE(snr, 50.0) << channels << " channels " << from << "->" << to << " channel " << c;
                std::printf("%d channels %d -> %d, channel %d: SNR below 20 kHz %.1f dB\n", channels, from, to, c, snr);
            }
        }
    }
}

TEST_F(SoxTest, DownConversionStagesKeepAQuarter)
{
    // 48 -> 1 kHz: the staged form stays close to sox.
    const int from = 48000, to = 1000, count = 2 * from;
    // The edge formula of the sweep test gives min(21600, 500 - 2400) = -1900 Hz here. That leaves
    // no room for a sweep starting at 20 Hz, so a steady 100 Hz tone, well below the new 500 Hz
    // Nyquist limit, is used instead.
    const double edge = std::min(0.9 * from / 2, to / 2.0 - 0.05 * from);
    ASSERT_LT(edge, 20.0);
    std::vector<float> tone(count);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / from;
        tone[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 100 * t) * std::min({1.0, t / 0.05, (2 - t) / 0.05}));
    }
    const std::string in = Path("tone.raw"), out = Path("sox.raw");
    WriteFloats(in, tone);
    ASSERT_EQ(Run("sox -D -t f32 -r 48000 -c 1 " + in + " -t f32 " + out + " rate -v 1000"), 0);
    LSoundSource source = LSoundOpenRawSource(in.c_str(), kLSampleF32, from, 1);
    LSPConvertRate convert(to);
    LSoundSource converted = convert.OpenSource(source);
    const std::vector<float> ours = Pull(converted);
    const double snr = Snr(ReadFloats(out), ours);
    std::printf("48000 -> 1000 (100 Hz tone): SNR %.1f dB\n", snr);
    EXPECT_GE(snr, 30.0);
}

TEST_F(SoxTest, ChannelMatricesEqualSoxRemix)
{
    // The gains are kept as text because they are pasted into the remix argument, and hk is
    // exactly half of k. In that argument 3v0.5 means input channel 3 times 0.5, commas add terms,
    // and a space starts the next output channel.
    const char* k = "0.70794576";
    const char* hk = "0.35397288";
    struct Case {
        int from, to;
        std::string remix;
    } cases[] = {
        {6, 1, std::string("1v0.5,2v0.5,3v") + k + ",4v0.5,5v" + hk + ",6v" + hk},
        {6, 2, std::string("1v1,3v") + k + ",5v" + k + ",4v0.5 2v1,3v" + k + ",6v" + k + ",4v0.5"},
        {8, 2, std::string("1v1,3v") + k + ",5v" + k + ",7v0.5,4v0.5 2v1,3v" + k + ",6v" + k + ",8v0.5,4v0.5"},
        {8, 1, std::string("1v0.5,2v0.5,3v") + k + ",4v0.5,5v" + hk + ",6v" + hk + ",7v0.25,8v0.25"},
        {4, 2, "1v0.5,3v0.5 2v0.5,4v0.5"},
        {2, 1, "1v1,2v1"},
    };
    std::mt19937 random(7);
    // sox clips at full scale: the mixes stay below it.
    std::uniform_real_distribution<float> value(-0.2f, 0.2f);
    for (const Case& c : cases) {
        std::vector<float> samples(4000 * c.from);
        for (float& s : samples)
            s = value(random);
        const std::string in = Path("multi.raw"), out = Path("remix.raw");
        WriteFloats(in, samples);
        ASSERT_EQ(Run("sox -D -t f32 -r 44100 -c " + std::to_string(c.from) + " " + in + " -t f32 " + out +
                      " remix -m " + c.remix),
                  0);
        const std::vector<float> reference = ReadFloats(out);
        LSoundSource source = LSoundOpenRawSource(in.c_str(), kLSampleF32, 44100, static_cast<unsigned char>(c.from));
        LSPConvChannels process(static_cast<unsigned char>(c.to));
        LSoundSource mixed = process.OpenSource(source);
        const std::vector<float> ours = Pull(mixed);
        // The loop below indexes the reference by our length, so a mismatch has to end the test
        // here.
        ASSERT_EQ(ours.size(), reference.size());
        double worst = 0;
        // Mixing involves no filter, so the outputs are compared sample by sample and the largest
        // single error decides. An average could hide one bad sample or a slightly wrong gain.
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::fabs(double(ours[i]) - reference[i]));
        EXPECT_LE(worst, 1e-6) << c.from << "->" << c.to << " remix " << c.remix;
    }
}

TEST_F(SoxTest, SampleTypesDecodeLikeSoxRescaled)
{
    // A ramp over the whole range and its extremes, stored by sox in each
    // type and decoded by sox back to float (full scale 2^(bits-1)).
    std::vector<float> ramp;
    for (int i = -1000; i <= 1000; ++i)
        ramp.push_back(i / 1000.0f);
    ramp.push_back(-1.0f);
    ramp.push_back(0.0f);
    const std::string source = Path("ramp.raw");
    WriteFloats(source, ramp);
    // Sox divides by 2^(bits-1), while the engine is expected to map the largest positive code to
    // 1.0. In 16 bits, code 32767 comes back from sox as 32767/32768, and times 32768/32767 that
    // is 1.0. The lsb field is the allowed error, about one step of the type or 1e-7 for the fine
    // ones.
    struct Type {
        LSoundSampleType type;
        std::string sox;
        double scale; // ours = sox * scale
        double lsb;
        const char* wav; // WAV encoding for sox, or null
    } types[] = {
        {kLSampleU8, "-e unsigned-integer -b 8", 128.0 / 127, 1.0 / 127, "-e unsigned-integer -b 8"},
        {kLSampleS8, "-e signed-integer -b 8", 128.0 / 127, 1.0 / 127, nullptr},
        {kLSample16, "-e signed-integer -b 16 -L", 32768.0 / 32767, 1.0 / 32767, "-e signed-integer -b 16"},
        {kLSampleBE16, "-e signed-integer -b 16 -B", 32768.0 / 32767, 1.0 / 32767, nullptr},
        {kLSampleLE24, "-e signed-integer -b 24 -L", 2147483648.0 / 2147483647, 1.0 / 8388607, nullptr},
        {kLSampleBE24, "-e signed-integer -b 24 -B", 2147483648.0 / 2147483647, 1.0 / 8388607, nullptr},
        {kLSample32, "-e signed-integer -b 32 -L", 2147483648.0 / 2147483647, 1e-7, nullptr},
        {kLSampleBE32, "-e signed-integer -b 32 -B", 2147483648.0 / 2147483647, 1e-7, nullptr},
        {kLSampleF32, "-e floating-point -b 32 -L", 1.0, 1e-7, nullptr},
        {kLSampleFRE32, "-e floating-point -b 32 -B", 1.0, 1e-7, nullptr},
        {kLSampleFRE64, "-e floating-point -b 64 -B", 1.0, 1e-7, nullptr},
        {kLSampleALaw, "-e a-law", 32768.0 / 32256, 1.0 / 32256, "-e a-law"},
        {kLSampleULaw, "-e u-law", 32768.0 / 32256, 1.0 / 32256, "-e u-law"},
    };
    for (const Type& t : types) {
        const std::string stored = Path("stored.raw"), back = Path("back.raw");
        ASSERT_EQ(Run("sox -D -t f32 -r 8000 -c 1 " + source + " -t raw " + t.sox + " " + stored), 0) << t.sox;
        // Sox decodes its own stored file, so the reference already contains the rounding and
        // clipping of the encoding, and only the decoders are compared.
        ASSERT_EQ(Run("sox -D -t raw -r 8000 -c 1 " + t.sox + " " + stored + " -t f32 " + back), 0) << t.sox;
        const std::vector<float> reference = ReadFloats(back);
        ASSERT_EQ(reference.size(), ramp.size()) << t.sox;
        // An ASSERT inside a lambda returns from the lambda, not from the test, so the WAV check
        // and the remaining types still run after a raw mismatch.
        auto check = [&](LSoundSource& decoded, const char* what) {
            ASSERT_EQ(decoded->GetError(), 0) << what << " " << t.sox;
            ASSERT_EQ(decoded->GetEndSample(), (long long)ramp.size()) << what << " " << t.sox;
            EXPECT_EQ(decoded->GetMaxMagnitude(), LSoundSamplePeak(t.type));
            const std::vector<float> ours = Pull(decoded);
            for (size_t i = 0; i < ours.size(); ++i)
                ASSERT_NEAR(ours[i], reference[i] * t.scale, t.lsb) << what << " " << t.sox << " sample " << i;
        };
        LSoundSource raw = LSoundOpenRawSource(stored.c_str(), t.type, 8000, 1);
        check(raw, "raw");
        // WAV fixes the byte order and keeps 8-bit samples unsigned, so the signed 8-bit and
        // big-endian rows have no WAV counterpart.
        if (t.wav) {
            const std::string wav = Path("stored.wav");
            ASSERT_EQ(Run("sox -D -t f32 -r 8000 -c 1 " + source + " " + std::string(t.wav) + " " + wav), 0);
            LSoundSource file = LWaveFile::OpenSource(wav.c_str());
            check(file, "wav");
        }
    }
}

TEST_F(SoxTest, G711CornersAndIntegerEdges)
{
    const unsigned char bytes[4] = {0xD5, 0xFF, 0x00, 0x80};
    float out[2];
    // The pointers into bytes advance by one per case, which works because the sample types are
    // read bytewise: 0xD5 is A-law's smallest positive value, 0xFF is mu-law zero, and 0x00 is the
    // lowest unsigned 8-bit code.
    ConvertSamplesIn<LSFALAW>(out, reinterpret_cast<const LSFALAW*>(bytes), 1);
    EXPECT_EQ(out[0], 8.0f / 32256.0f);
    ConvertSamplesIn<LSFULAW>(out, reinterpret_cast<const LSFULAW*>(bytes + 1), 1);
    EXPECT_EQ(out[0], 0.0f);
    // These are the little-endian codes -32768 and 32767. Dividing by 32767 makes the positive end
    // exactly 1.0 and lets the negative end fall slightly below -1.0.
    const unsigned char pcm16[4] = {0x00, 0x80, 0xFF, 0x7F};
    ConvertSamplesIn<LSF16>(out, reinterpret_cast<const LSF16*>(pcm16), 2);
    EXPECT_FLOAT_EQ(out[0], -32768.0f / 32767.0f);
    EXPECT_EQ(out[1], 1.0f);
    ConvertSamplesIn<LSFU8>(out, reinterpret_cast<const LSFU8*>(bytes + 2), 1);
    EXPECT_FLOAT_EQ(out[0], -128.0f / 127.0f);

    // Out of range, infinite and NaN values: clipped, NaN as silence.
    const float in[] = {1.5f, -1.5f, 0.25f, INFINITY, -INFINITY, NAN, 1e30f, -1.0f, 0.0f};
    LSF16 words[9];
    ConvertSamplesOut<LSF16>(words, in, 9);
    // Scaling is by 32767 with rounding to nearest: 0.25 * 32767 = 8191.75 becomes 8192. So -1.0
    // gives -32767, and -32768 is reached only by values that clip.
    const int expected16[9] = {32767, -32768, 8192, 32767, -32768, 0, 32767, -32767, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(int16_t(words[i].b[0] | words[i].b[1] << 8), expected16[i]) << i;
    LSFU8 octets[9];
    ConvertSamplesOut<LSFU8>(octets, in, 9);
    const int expected8[9] = {255, 0, 159, 255, 0, 128, 255, 1, 128};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(octets[i].b[0], expected8[i]) << i;
}

TEST_F(SoxTest, RawSourcesGiveSilenceOutsideTheirData)
{
    std::vector<float> ten(10, 0.5f);
    const std::string path = Path("ten.raw");
    WriteFloats(path, ten);
    LSoundSource source = LSoundOpenRawSource(path.c_str(), kLSampleF32, 8000, 1);
    // Seeking before the start is allowed. The 120 frames then cover 100 of silence, the 10 stored
    // ones and 10 more of silence, and the position ends at -100 + 120 = 20, past the end of the
    // data.
    source->Seek(-100);
    // The buffer starts at 9.0, so a frame that Read leaves untouched cannot pass for silence.
    std::vector<float> out(120, 9.0f);
    source->Read(out.data(), 120);
    EXPECT_EQ(out[99], 0.0f);
    EXPECT_EQ(out[100], 0.5f);
    EXPECT_EQ(out[109], 0.5f);
    EXPECT_EQ(out[110], 0.0f);
    EXPECT_EQ(source->GetPositionSample(), 20);
    // One call far beyond the read buffer goes through it in pieces.
    std::vector<float> big(100000, 9.0f);
    source->Seek(0);
    source->Read(big.data(), 100000);
    EXPECT_EQ(big[9], 0.5f);
    EXPECT_EQ(big[99999], 0.0f);
    // A failed open still returns a usable handle that carries the error: 4 for a file that cannot
    // be found, 3 for a rate out of range, such as 0 or 800000.
    EXPECT_EQ(LSoundOpenRawSource(Path("missing").c_str(), kLSampleF32, 8000, 1)->GetError(), 4);
    EXPECT_EQ(LSoundOpenRawSource(path.c_str(), kLSampleF32, 0, 1)->GetError(), 3);
    EXPECT_EQ(LSoundOpenRawSource(path.c_str(), kLSampleF32, 800000, 1)->GetError(), 3);
}

TEST_F(SoxTest, SixteenBitSinkFilesReadRightInSoxiAndSndfileInfo)
{
    const std::string path = Path("sink.wav");
    std::vector<float> samples(2 * 30000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.8 * std::sin(i * 0.01));
    {
        // The block around the sink closes its handle before soxi runs; until then the header
        // holds provisional sizes.
        LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), 22050, 2, 16);
        ASSERT_FALSE(sink->HasFailed());
        // One call of many blocks: converted and written in pieces.
        sink->Write(samples.data(), 30000);
        EXPECT_EQ(sink->GetFramesWritten(), 30000);
    }
    EXPECT_EQ(Output("soxi -r " + path), "22050\n");
    EXPECT_EQ(Output("soxi -c " + path), "2\n");
    EXPECT_EQ(Output("soxi -s " + path), "30000\n");
    EXPECT_EQ(Output("soxi -b " + path), "16\n");
    // The sndfile-info check is optional and is skipped without failing where the tool is not
    // installed.
    if (std::system("command -v sndfile-info >/dev/null 2>&1") == 0) {
        const std::string info = Output("sndfile-info " + path);
        EXPECT_NE(info.find("Frames      : 30000"), std::string::npos) << info;
        EXPECT_NE(info.find("Sample Rate : 22050"), std::string::npos) << info;
        EXPECT_NE(info.find("Channels    : 2"), std::string::npos) << info;
        EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    }
    ASSERT_EQ(Run("sox " + path + " -t f32 " + Path("back.raw")), 0);
    const std::vector<float> back = ReadFloats(Path("back.raw"));
    ASSERT_EQ(back.size(), samples.size());
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_NEAR(back[i] * 32768.0 / 32767.0, samples[i], 1.0 / 32767) << i;

    // An 8-bit sink with an odd byte count gets its pad byte.
    const std::string odd = Path("odd.wav");
    {
        LSoundSink sink = LWaveFile::OpenSinkPCM(odd.c_str(), 8000, 1, 8);
        sink->Write(samples.data(), 3);
    }
    EXPECT_EQ(Output("soxi -s " + odd), "3\n");
    std::ifstream file(odd, std::ios::binary | std::ios::ate);
    // The size is a 46-byte header, 3 data bytes and 1 pad byte. The pad is not counted in the
    // data size, which is why soxi still reports 3 samples.
    EXPECT_EQ(static_cast<long>(file.tellg()), 46 + 3 + 1);
}

TEST_F(SoxTest, SecondDataChunkAtTheFourGigabyteLimit)
{
    // The first 4,294,967,256 bytes are a hole of a sparse file; the sink
    // continues after them and crosses into a second "data" chunk.
    const std::string path = Path("big.wav");
    const long long limit = 4294967256LL;
    // A frame takes 4 bytes (two 16-bit channels), and the limit is a multiple of 4. Starting 100
    // frames short of it, the 200 written frames split evenly: 100 fill the first chunk and 100,
    // or 400 bytes, open the second.
    const long long before = limit / 4 - 100;
    {
        int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // Extending the file by ftruncate leaves a hole that reads as zeros and takes almost no
        // disk space. File systems that refuse this skip the test.
        if (ftruncate(fd, 46 + before * 4) != 0) {
            close(fd);
            GTEST_SKIP() << "no sparse files here";
        }
        close(fd);
    }
    std::vector<float> ramp(2 * 200);
    // Values run from -0.78 to 0.78 in steps of 1/256, far coarser than the read-back tolerance,
    // so a sample lost or repeated at the chunk boundary shows.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (static_cast<int>(i) - 200) / 256.0f;
    {
        // The last argument tells the sink how many frames the file already holds, so it appends
        // after them and counts them as written.
        LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), 44100, 2, 16, before);
        ASSERT_FALSE(sink->HasFailed());
        EXPECT_EQ(sink->GetFramesWritten(), before);
        sink->Write(ramp.data(), 200);
        EXPECT_FALSE(sink->HasFailed());
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<long long>(file.tellg()), 46 + limit + 8 + 400);
    unsigned char header[8];
    file.seekg(46 + limit);
    file.read(reinterpret_cast<char*>(header), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "data");
    // The top byte is widened before the shift; as a plain int, a value of 0x80 or more would run
    // into the sign bit. The first chunk's size, read the same way below, has such a top byte.
    EXPECT_EQ(header[4] | header[5] << 8 | header[6] << 16 | (long long)header[7] << 24, 400);
    file.seekg(42);
    file.read(reinterpret_cast<char*>(header), 4);
    EXPECT_EQ(header[0] | header[1] << 8 | header[2] << 16 | (long long)header[3] << 24, limit);

    LSoundSource source = LWaveFile::OpenSource(path.c_str());
    ASSERT_EQ(source->GetError(), 0);
    EXPECT_EQ(source->GetEndSample(), before + 200);
    // This read crosses from the first chunk into the second after 100 frames, so the reader has
    // to step over the 8 header bytes between them without returning them as sound.
    source->Seek(before);
    std::vector<float> back(2 * 200);
    source->Read(back.data(), 200);
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_NEAR(back[i], ramp[i], 1.0 / 32767) << i;
    unlink(path.c_str());
}

TEST_F(SoxTest, WavReaderRefusesWhatItCannotRead)
{
    const std::string wav24 = Path("s24.wav");
    ASSERT_EQ(Run("sox -n -r 8000 -c 1 -b 24 " + wav24 + " synth 0.1 sine 440"), 0);
    EXPECT_EQ(LWaveFile::OpenSource(wav24.c_str())->GetError(), 5);
    const std::string junk = Path("junk.wav");
    std::ofstream(junk) << "RIFF\x04\x00\x00\x00WAVEfmt ";
    EXPECT_EQ(LWaveFile::OpenSource(junk.c_str())->GetError(), 3);
    EXPECT_EQ(LWaveFile::OpenSource(Path("none.wav").c_str())->GetError(), 4);
    // An unfinished file (provisional sizes) plays what it holds.
    const std::string open = Path("open.wav");
    std::vector<float> frames(100, 0.5f);
    LSoundSink sink = LWaveFile::OpenSinkPCM(open.c_str(), 8000, 1, 16);
    sink->Write(frames.data(), 100);
    // The sink is still open here, so the reader must find the length without final sizes in the
    // header.
    LSoundSource partial = LWaveFile::OpenSource(open.c_str());
    EXPECT_EQ(partial->GetEndSample(), 100);
    // A temporary file goes with the last handle on its source.
    LSoundSource temporary = LWaveFile::OpenSourceDeletingFileWhenClosed(open.c_str());
    EXPECT_EQ(temporary->GetEndSample(), 100);
    EXPECT_EQ(temporary->GetMaxMagnitude(), 16.0f);
    // Closing the only handle on this source removes the file, although partial and sink still
    // have it open under the same name.
    temporary.Close();
    EXPECT_NE(access(open.c_str(), F_OK), 0);
}

TEST_F(SoxTest, ShortWriteSetsTheErrorBit)
{
    // A file-size limit cuts the writes short (the signal it raises is
    // ignored, so write reports the error).
    const std::string path = Path("short.wav");
    // The sink is opened before the limit is lowered, so that the failure comes from Write and not
    // from creating the file.
    LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), 8000, 1, 16);
    ASSERT_FALSE(sink->HasFailed());
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The signal must be ignored before the limit drops, because its default action ends the
    // process.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit changes, so it can be raised again afterwards. The 2000 frames need 4000
    // bytes, well over the 1000 allowed.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<float> frames(2000, 0.25f);
    sink->Write(frames.data(), 2000);
    // The result is saved first and judged only after limit and signal handler are restored, so
    // that reporting a failure is not itself subject to the small limit.
    const bool failed = sink->HasFailed();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
}

namespace {

// Spells the value out low byte first, as RIFF wants it, whatever the byte order of the host:
// U32(16) gives the bytes 10 00 00 00 in hex.
std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string U16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

// The RIFF size counts everything after the size field, so the four letters of WAVE are added to
// the body.
std::string Riff(const std::string& body) { return "RIFF" + U32(body.size() + 4) + "WAVE" + body; }

// Negative values wrap to two's complement in the cast: -400 becomes 65136, or 0xFE70, stored as
// 70 FE.
std::string Samples16(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += U16(static_cast<uint16_t>(v));
    return bytes;
}

} // namespace

TEST_F(SoxTest, ExtensibleLeadingFormsAndChainedDataChunks)
{
    const std::string pcm = U16(1) + U16(1) + U32(8000) + U32(16000) + U16(2) + U16(16);
    // The chunks hold 6 and 4 bytes; both are even, so no pad byte is needed between them.
    const std::string data1 = Samples16({100, 200, 300}), data2 = Samples16({-400, -500});
    // Another form first, then the WAVE form whose samples run on in a
    // second "data" chunk.
    const std::string chained = "RIFF" + U32(8) + "AVI abcd" +
                                Riff("fmt " + U32(16) + pcm + "data" + U32(data1.size()) + data1 + "data" +
                                     U32(data2.size()) + data2);
    // The length is given explicitly because the text contains zero bytes, at the first of which a
    // plain C string would end. With the two subFormat bytes in front it fills the 16-byte GUID.
    const std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    auto extensible = [&](uint16_t subFormat, uint16_t bits, const std::string& data) {
        // The tag 0xFFFE moves the real encoding into subFormat. The 22 is the size of the
        // extension after it: 2 bytes of valid bits, 4 of channel mask and 16 of GUID, which makes
        // the whole chunk body 40 bytes.
        const std::string format = U16(0xFFFE) + U16(1) + U32(8000) + U32(8000 * bits / 8) + U16(bits / 8) +
                                   U16(bits) + U16(22) + U16(bits) + U32(4) + U16(subFormat) + guidTail;
        return Riff("fmt " + U32(format.size()) + format + "data" + U32(data.size()) + data);
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<float> expected;
    } cases[] = {
        {"chained.wav", chained, {100 / 32767.f, 200 / 32767.f, 300 / 32767.f, -400 / 32767.f, -500 / 32767.f}},
        {"ext-pcm.wav", extensible(1, 16, data1), {100 / 32767.f, 200 / 32767.f, 300 / 32767.f}},
        {"ext-alaw.wav", extensible(6, 8, std::string("\xD5\xD5", 2)), {8 / 32256.f, 8 / 32256.f}},
    };
    for (const Case& c : cases) {
        const std::string path = Path(c.name);
        // The bytes are a std::string, so embedded zeros are written too, and the temporary stream
        // closes at the end of the statement, before the file is opened for reading.
        std::ofstream(path, std::ios::binary) << c.bytes;
        LSoundSource source = LWaveFile::OpenSource(path.c_str());
        ASSERT_EQ(source->GetError(), 0) << c.name;
        ASSERT_EQ(source->GetEndSample(), (long long)c.expected.size()) << c.name;
        // Two frames more than the file holds are requested; they must come back as silence, not
        // as the 9.0 put there or as bytes of a following chunk.
        std::vector<float> out(c.expected.size() + 2, 9.0f);
        source->Read(out.data(), out.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.name << " " << i;
        EXPECT_EQ(out.back(), 0.0f) << c.name;
    }
}
