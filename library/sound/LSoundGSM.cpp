/*
 * Decodes GSM 06.10 speech to float samples, both from raw files of 33-byte frames and from WAV
 * data in 65-byte blocks that pack two frames. A bit reader unpacks the coded fields,
 * DecodeSubFrame rebuilds the excitation from pulses and a long-term predictor, and a lattice
 * filter with de-emphasis turns it into sound. LGSMDecoder carries its predictor, filter and
 * de-emphasis state from frame to frame, so frames must be decoded in stream order, with Reset
 * after a jump. LGSMSourceBase maps sample positions to frames and keeps a partly used one in
 * m_buffer; the derived sources supply the descriptor, the end and DecodeBytes.
 */
#include "library/sound/LSoundGSM.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unistd.h>

#include "library/core/LStream.h"
#include "library/sound/LSoundDecoders.h"
#include "library/sound/LSoundFilePCM.h"
#include "platform/files/PReadFile.h"

namespace {

// The standard's 16-bit operations: saturating sums and the rounded
// fractional product.
inline short GSMSaturate(int32_t v) { return static_cast<short>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }
// The operands are 32 bits wide so that the sum is exact before it is clamped: 30000 + 10000 gives
// 32767, not a wrapped negative.
inline short GSMAdd(int32_t a, int32_t b) { return GSMSaturate(a + b); }
inline short GSMSub(int32_t a, int32_t b) { return GSMSaturate(a - b); }
inline short GSMMultR(short a, short b)
{
    // The one pair whose product does not fit: 2^30 >> 15 is 32768, one above the largest short.
    if (a == -32768 && b == -32768)
        return 32767;
    return static_cast<short>((static_cast<int32_t>(a) * b + 16384) >> 15);
}

// The widths add up to 36 bits. With four sub-frames of 56 bits each a frame has 260 bits.
const int kGSMLARBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};

// The fields in their order and widths, the same in both packings.
template <class Bits>
void GSMUnpackSubFrame(LGSMSubFrame& sub, Bits& bits)
{
    // Each Take moves the reader on, so the order of these statements is the stream layout: 7 + 2
    // + 2 + 6 + 13 * 3 = 56 bits.
    sub.Nc = bits.Take(7);
    sub.bc = bits.Take(2);
    sub.Mc = bits.Take(2);
    sub.xmaxc = bits.Take(6);
    for (short& pulse : sub.xMc)
        pulse = bits.Take(3);
}

template <class Bits>
void GSMUnpackFrame(LGSMFrame& frame, Bits& bits)
{
    for (int i = 0; i < 8; ++i)
        frame.LARc[i] = bits.Take(kGSMLARBits[i]);
    for (LGSMSubFrame& sub : frame.sub) {
        // Both branches come back to GSMUnpackSubFrame with the same reader, which goes on where
        // the previous sub-frame ended.
        if constexpr (std::is_same_v<Bits, LGSMBitsMSB>)
            sub.DecodeNormal(bits);
        else
            sub.DecodeWave(bits);
    }
}

// Frames to samples, within what a position can count.
long long GSMSamplesOfFrames(uint64_t frames, int samples)
{
    // Capping the frame count first keeps the product at or below INT64_MAX / 2, so it cannot
    // overflow for a huge size.
    const uint64_t most = static_cast<uint64_t>(INT64_MAX / 2) / static_cast<uint64_t>(samples);
    return static_cast<long long>(frames < most ? frames : most) * samples;
}

// 2^-19: the de-emphasis accumulator holds the synthesis samples times 32.
constexpr float kGSMOutputScale = 1.0f / 524288.0f;

} // namespace

// Added to a coded coefficient to centre it: a 6-bit code of 0 to 63 becomes -32 to 31.
const short LGSMBase::MIC[8] = {-32, -32, -16, -16, -8, -8, -4, -4};
const short LGSMBase::B[8] = {0, 0, 2048, -2560, 94, -1792, -341, -1144};
const short LGSMBase::A[8] = {13107, 13107, 13107, 13107, 19223, 17476, 31454, 29708};
const short LGSMBase::FAC[8] = {18431, 20479, 22527, 24575, 26623, 28671, 30719, 32767};
// The eight pulse codes map to the odd multiples of 4096 from -7 to 7, so no code stands for a
// zero pulse.
const short LGSMBase::XMCD[8] = {-28672, -20480, -12288, -4096, 4096, 12288, 20480, 28672};
// Long-term gains as fractions of 32768, about 0.1, 0.35, 0.65 and 1.
const short LGSMBase::QLB[4] = {3277, 11469, 21299, 32767};

// Undoes the logarithmic area coding with three straight pieces, worked on the magnitude with the
// sign put back at the end.
void LGSMBase::ReflectionCoefficientsFromLAR(const short* LARp, short* rp)
{
    for (int i = 0; i < 8; ++i) {
        const bool negative = LARp[i] < 0;
        // -32768 has no positive counterpart in a short, so it is clamped to 32767 before the
        // pieces are chosen.
        const short magnitude = negative ? (LARp[i] == -32768 ? 32767 : static_cast<short>(-LARp[i])) : LARp[i];
        // The pieces meet without a step: 11059 gives 22118 by either of the first two, and 20070
        // gives 31129 by either of the last two. The last one can pass 32767, hence the saturating
        // sum.
        short r;
        if (magnitude < 11059)
            r = static_cast<short>(magnitude << 1);
        else if (magnitude < 20070)
            r = static_cast<short>(magnitude + 11059);
        else
            r = GSMAdd(magnitude >> 2, 26112);
        rp[i] = negative ? static_cast<short>(-r) : r;
    }
}

// Scales the 13 coded pulses by the block amplitude and spreads them over 40 samples. For xmaxc 40
// the exponent is 4 and the mantissa index 0, so pulse code 7 becomes 16127, plus rounding 2,
// shifted right by 2: 4032.
void LGSMBase::RPEGridReconstruction(short Mc, short xmaxc, const short* xMc, short* erp)
{
    // The block amplitude's exponent and normalised mantissa.
    const int amplitude = xmaxc & 63;
    int exponent = amplitude > 15 ? (amplitude >> 3) - 1 : 0;
    int mantissa = amplitude - (exponent << 3);
    // Only amplitude 0 gets here. It takes the smallest exponent directly, as the loop below is
    // meant for a mantissa with a bit set.
    if (mantissa == 0) {
        exponent = -4;
        mantissa = 7;
    } else {
        // Brings the mantissa into 8 to 15, shifting in ones, so that after the subtraction it
        // indexes FAC. Amplitude 5 becomes 11 with exponent -1, so index 3.
        while (mantissa <= 7) {
            mantissa = mantissa << 1 | 1;
            --exponent;
        }
        mantissa -= 8;
    }
    const short factor = FAC[mantissa];
    const int shift = 6 - exponent; // 0 to 10
    // Half of the last place shifted out. At shift 0 nothing is lost, and 1 << -1 would be
    // undefined.
    const int rounding = shift > 0 ? 1 << (shift - 1) : 0;
    std::memset(erp, 0, 40 * sizeof(short));
    // The grid start is 0 to 3 and the pulses lie three samples apart, so the last index is at
    // most 3 + 36 = 39. The samples between them stay zero.
    const int grid = Mc & 3;
    for (int i = 0; i < 13; ++i) {
        const short pulse = GSMAdd(GSMMultR(factor, XMCD[xMc[i] & 7]), rounding);
        erp[grid + 3 * i] = static_cast<short>(pulse >> shift);
    }
}

// The first bit read becomes the highest of the value. After the 4-bit signature, a 6-bit field is
// the low four bits of byte 0 followed by the top two of byte 1.
short LGSMBitsMSB::Take(int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i, ++m_bit)
        value = value << 1 | ((m_bytes[m_bit >> 3] >> (7 - (m_bit & 7))) & 1);
    return static_cast<short>(value);
}

// The first bit read becomes bit 0 of the value, so a 6-bit field at the start of a block is the
// low six bits of byte 0.
short LGSMBitsLSB::Take(int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i, ++m_bit)
        value |= ((m_bytes[m_bit >> 3] >> (m_bit & 7)) & 1) << i;
    return static_cast<short>(value);
}

void LGSMSubFrame::DecodeNormal(LGSMBitsMSB& bits) { GSMUnpackSubFrame(*this, bits); }

void LGSMSubFrame::DecodeWave(LGSMBitsLSB& bits) { GSMUnpackSubFrame(*this, bits); }

void LGSMFrame::DecodeNormal(const unsigned char* frame)
{
    LGSMBitsMSB bits(frame);
    // The value is dropped here; DecodeFrames calls IsFrame before it hands bytes on to be
    // decoded.
    bits.Take(4); // the signature
    GSMUnpackFrame(*this, bits);
}

void LGSMFrame::DecodeWave1(const unsigned char* block)
{
    LGSMBitsLSB bits(block);
    GSMUnpackFrame(*this, bits);
}

void LGSMFrame::DecodeWave2(const unsigned char* block)
{
    // The first frame ends in the middle of byte 32, so this one starts at bit 260 and ends at bit
    // 520, the end of the 65 bytes.
    LGSMBitsLSB bits(block, 260);
    GSMUnpackFrame(*this, bits);
}

void LGSMDecoder::Reset()
{
    std::memset(m_LARpp, 0, sizeof(m_LARpp));
    std::memset(m_v, 0, sizeof(m_v));
    std::memset(m_drp, 0, sizeof(m_drp));
    // The smallest accepted lag, so that a first sub-frame with a lag out of range still reads
    // inside the cleared history.
    m_nrp = 40;
    m_deemphasis = 0;
}

void LGSMDecoder::DecodeSubFrame(LGSMSubFrame& sub, short* drp)
{
    short erp[40];
    LGSMBase::RPEGridReconstruction(sub.Mc, sub.xmaxc, sub.xMc, erp);
    // A lag outside the coded range keeps the previous one.
    const short lag = sub.Nc < 40 || sub.Nc > 120 ? m_nrp : sub.Nc;
    // A lag of 40 to 120 keeps now[k - lag] within the 120 samples of history: never before m_drp,
    // and never a sample this loop is still to write.
    m_nrp = lag;
    const short gain = LGSMBase::QLB[sub.bc & 3];
    short* now = m_drp + 120;
    for (int k = 0; k < 40; ++k)
        now[k] = GSMAdd(erp[k], GSMMultR(gain, now[k - lag]));
    std::memcpy(drp, now, 40 * sizeof(short));
    // Drops the oldest 40 samples and makes the new ones the end of the history. The ranges
    // overlap, so memcpy would not do.
    std::memmove(m_drp, m_drp + 40, 120 * sizeof(short));
}

// Runs the excitation through an eight-stage lattice. m_v outlives the call, so successive
// stretches with different coefficients join without a break.
void LGSMDecoder::ShortTermSynthesisFilter(const short* rrp, int count, const short* wt, short* sr)
{
    for (int k = 0; k < count; ++k) {
        short sri = wt[k];
        // The stages run downwards because each writes m_v[i + 1] from m_v[i], which the next
        // stage then replaces. Upwards, a stage would read a value already overwritten.
        for (int i = 7; i >= 0; --i) {
            sri = GSMSub(sri, GSMMultR(rrp[i], m_v[i]));
            m_v[i + 1] = GSMAdd(m_v[i], GSMMultR(rrp[i], sri));
        }
        sr[k] = m_v[0] = sri;
    }
}

void LGSMDecoder::ShortTermSynthesisFilter(const short* LARc, const short* wt, short* sr)
{
    short LARpp[8];
    for (int i = 0; i < 8; ++i) {
        const int offset = GSMAdd(LARc[i], LGSMBase::MIC[i]) << 10;
        // The division by the quantiser step is a multiplication by its inverse, doubled on the
        // next line. Code 40 for the first coefficient gives 8 << 10 = 8192, then 3277, then 6554.
        const short t = GSMMultR(LGSMBase::A[i], GSMSub(offset, LGSMBase::B[i] << 1));
        LARpp[i] = GSMAdd(t, t);
    }
    // The coefficients move from the previous frame's to this one's over
    // the first 40 samples.
    struct Stretch {
        int from, count;
    } const stretches[4] = {{0, 13}, {13, 14}, {27, 13}, {40, 120}};
    for (int s = 0; s < 4; ++s) {
        short LARp[8];
        for (int i = 0; i < 8; ++i) {
            const short old = m_LARpp[i], now = LARpp[i];
            // The weights of old and new go 3:1, 1:1, 1:3 and 0:1. With old 400 and new 800 the
            // stretches use 500, 600, 700 and 800.
            switch (s) {
            case 0:
                LARp[i] = GSMAdd(GSMAdd(old >> 2, now >> 2), old >> 1);
                break;
            case 1:
                LARp[i] = GSMAdd(old >> 1, now >> 1);
                break;
            case 2:
                LARp[i] = GSMAdd(GSMAdd(old >> 2, now >> 2), now >> 1);
                break;
            default:
                LARp[i] = now;
                break;
            }
        }
        short rrp[8];
        LGSMBase::ReflectionCoefficientsFromLAR(LARp, rrp);
        const Stretch& stretch = stretches[s];
        ShortTermSynthesisFilter(rrp, stretch.count, wt + stretch.from, sr + stretch.from);
    }
    // Stored only after the last stretch, since the earlier ones still mix in the previous frame's
    // values.
    std::memcpy(m_LARpp, LARpp, sizeof(m_LARpp));
}

void LGSMDecoder::DecodeFrame(LGSMFrame& frame, float* out)
{
    short wt[160], sr[160];
    for (int j = 0; j < 4; ++j)
        DecodeSubFrame(frame.sub[j], wt + 40 * j);
    ShortTermSynthesisFilter(frame.LARc, wt, sr);
    // De-emphasis by 880/1024 in place of the standard's, with the low bits
    // and no saturation: the product is taken in 64 bits, as a hostile
    // stream can drive the accumulator beyond what 32 bits multiply.
    for (int k = 0; k < 160; ++k) {
        // With sr in the range of a short the accumulator stays below about 7.5 million, so the
        // sum itself fits in 32 bits.
        m_deemphasis = 32 * sr[k] + static_cast<int32_t>((static_cast<int64_t>(m_deemphasis) * 880 + 512) >> 10);
        out[k] = static_cast<float>(m_deemphasis) * kGSMOutputScale;
    }
}

void LGSMDecoder::DecodeFrameWave(const unsigned char* block, float* out)
{
    LGSMFrame frame;
    frame.DecodeWave1(block);
    DecodeFrame(frame, out);
    frame.DecodeWave2(block);
    DecodeFrame(frame, out + 160);
}

// --- The sources ---

LGSMSourceBase::LGSMSourceBase(int rate, float peak, int frameBytes, int frameSamples)
    : LSoundSourceBase(rate, 1, peak), m_frameBytes(frameBytes), m_frameSamples(frameSamples),
      m_index(frameSamples)
{
    // m_index starts at the frame size, which means that m_buffer holds no samples left to hand
    // out.
    std::memset(m_buffer, 0, sizeof(m_buffer));
}

LGSMSourceBase::~LGSMSourceBase()
{
    if (m_fd >= 0)
        close(m_fd);
}

void LGSMSourceBase::SetFirstFrame(long long offset)
{
    // m_first stays as the origin for Seek, while m_readAt moves on with each batch.
    m_first = offset;
    m_readAt = offset;
}

// Writes count whole frames to out whatever the file yields: frames that are missing, cut short or
// not valid become silence.
void LGSMSourceBase::DecodeFrames(float* out, long long count)
{
    unsigned char bytes[32 * LGSMFrame::kBlockBytes];
    const long long batch = static_cast<long long>(sizeof(bytes)) / m_frameBytes;
    while (count > 0) {
        const long long n = count < batch ? count : batch;
        const long long got = LSoundReadAt(m_fd, bytes, n * m_frameBytes, m_readAt);
        // Moves on by the full batch even after a short read, so the file offset stays in step
        // with the samples given out.
        m_readAt += n * m_frameBytes;
        long long whole = got / m_frameBytes;
        for (long long i = 0; i < n; ++i, out += m_frameSamples) {
            if (i < whole && !IsFrame(bytes + i * m_frameBytes)) {
                // Not a frame: the stream ends before it.
                const long long frame = (m_readAt - n * m_frameBytes - m_first) / m_frameBytes + i;
                // The end is only ever lowered. If frame 5 of a 160-sample stream is bad, m_end
                // becomes 800, and later reads stop there.
                const long long end = GSMSamplesOfFrames(static_cast<uint64_t>(frame), m_frameSamples);
                if (end < m_end)
                    m_end = end;
                whole = i;
            }
            if (i < whole)
                DecodeBytes(bytes + i * m_frameBytes, out);
            else
                LSoundClear(out, m_frameSamples, 1);
        }
        count -= n;
    }
}

// Fills the buffer in order: silence before position 0, what is left in m_buffer, whole frames
// decoded in place, the start of one more frame, silence past the end. With 160-sample frames, 400
// samples from position 100 are 60 buffered, 320 direct and 20 from a new frame.
void LGSMSourceBase::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    long long at = m_position;
    // The position advances by the whole request, even past the end, and stops at INT64_MAX
    // instead of overflowing.
    m_position = at < INT64_MAX - frames ? at + frames : INT64_MAX;
    long long done = 0;
    if (at < 0) {
        done = -at < frames ? -at : frames;
        LSoundClear(buffer, done, 1);
        at += done;
    }
    long long wanted = at < m_end ? (frames - done < m_end - at ? frames - done : m_end - at) : 0;
    if (wanted > 0 && m_index < m_frameSamples) {
        const long long rest = m_frameSamples - m_index;
        const long long n = wanted < rest ? wanted : rest;
        std::memcpy(buffer + done, m_buffer + m_index, static_cast<size_t>(n) * sizeof(float));
        m_index += static_cast<int>(n);
        done += n;
        wanted -= n;
    }
    if (wanted >= m_frameSamples) {
        const long long whole = wanted / m_frameSamples;
        DecodeFrames(buffer + done, whole);
        done += whole * m_frameSamples;
        wanted -= whole * m_frameSamples;
    }
    if (wanted > 0) {
        // Samples are still wanted here only when the old buffer is used up, so it can be
        // overwritten.
        DecodeFrames(m_buffer, 1);
        std::memcpy(buffer + done, m_buffer, static_cast<size_t>(wanted) * sizeof(float));
        m_index = static_cast<int>(wanted);
        done += wanted;
    }
    LSoundClear(buffer + done, frames - done, 1);
}

// The filters restart from zero, so samples just after a seek can differ from those of an unbroken
// decode.
void LGSMSourceBase::Seek(long long frame)
{
    // Decoding restarts at the frame of the target, as at a stream's start.
    m_decoder.Reset();
    m_index = m_frameSamples;
    m_position = frame;
    if (frame < 1) {
        m_readAt = m_first;
        return;
    }
    const long long target = frame <= m_end ? frame : m_end;
    // With 33-byte frames of 160 samples, position 1000 lies in frame 6, at byte 198 from the
    // first frame, and m_index becomes 40.
    m_readAt = m_first + target / m_frameSamples * m_frameBytes;
    if (frame <= m_end) {
        DecodeFrames(m_buffer, 1);
        m_index = static_cast<int>(frame % m_frameSamples);
    }
}

LGSMFileSource::LGSMFileSource(const char* path)
    : LGSMSourceBase(8000, 32767.0f / 16384.0f, kFrameBytes, kFrameSamples)
{
    uint64_t size = 0;
    m_fd = path ? POpenRegularFile(path, UINT64_MAX, nullptr, &size) : -1;
    if (m_fd < 0) {
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    // The frames up to the first one without the signature, as far as the
    // scan goes; a file that starts with none is no GSM file.
    const uint64_t frames = size / kFrameBytes;
    uint64_t good = 0;
    unsigned char bytes[1024 * kFrameBytes];
    while (good < frames && static_cast<long long>(good * kFrameBytes) < kScanBytes) {
        const long long got = LSoundReadAt(m_fd, bytes, sizeof bytes, static_cast<long long>(good * kFrameBytes));
        const long long whole = got > 0 ? got / kFrameBytes : 0;
        long long i = 0;
        while (i < whole && IsFrame(bytes + i * kFrameBytes))
            ++i;
        good += static_cast<uint64_t>(i);
        // Ends at the first bad frame, or when a read yields no whole frame, which would otherwise
        // loop for ever.
        if (i < whole || whole == 0)
            break;
    }
    if (good == 0) {
        SetError(kLSoundErrorFormat, frames ? "the first 33 bytes are not a GSM 06.10 frame (no 0xD signature)"
                                            : "the file is shorter than one GSM 06.10 frame");
        return;
    }
    // When the scan reached its limit, the file size sets the length, and a bad frame further on
    // lowers m_end during decoding. A trailing part frame does not count: 33010 bytes make 1000
    // frames, 160000 samples.
    const bool stopped = good < frames && static_cast<long long>(good * kFrameBytes) < kScanBytes;
    m_end = GSMSamplesOfFrames(stopped ? good : frames, kFrameSamples);
}

void LGSMFileSource::DecodeBytes(const unsigned char* bytes, float* out)
{
    m_frame.DecodeNormal(bytes);
    m_decoder.DecodeFrame(m_frame, out);
}

LGSMWaveSource::LGSMWaveSource(LReadFile& file, unsigned length, int rate)
    : LGSMSourceBase(rate, 1.0f, kBlockBytes, kBlockSamples)
{
    // Position and size are taken before the descriptor passes to this source, which closes it in
    // the base destructor.
    const int64_t at = file.Tell64();
    const uint64_t fileSize = file.GetSize64();
    m_fd = LSoundTakeFileOver(file);
    if (m_fd < 0) {
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    const uint64_t start = at > 0 ? static_cast<uint64_t>(at) : 0;
    SetFirstFrame(static_cast<long long>(start));
    // Never more blocks than the file holds: a cut-off recording plays what
    // it has and no promised silence.
    const uint64_t held = fileSize > start ? fileSize - start : 0;
    // A length from 0xFFFFFF01 up means to the end of the file. If the header says 650 bytes but
    // 200 are left, 3 blocks or 960 samples play.
    const uint64_t bytes = length >= 0xFFFFFF01u || length > held ? held : length;
    m_end = GSMSamplesOfFrames(bytes / kBlockBytes, kBlockSamples);
}

void LGSMWaveSource::DecodeBytes(const unsigned char* bytes, float* out)
{
    m_decoder.DecodeFrameWave(bytes, out);
}

LSoundSource LGSMFile::OpenSource(const char* path)
{
    // A failed open still returns a source, with the error set on it by the constructor.
    return LSoundSource(new LGSMFileSource(path));
}

// The file must stand at the first data byte, as its current position becomes the start of block
// 0.
LSoundSource LGSMWaveOpenSource(LReadFile& file, unsigned dataSize, int rate)
{
    return LSoundSource(new LGSMWaveSource(file, dataSize, rate));
}
