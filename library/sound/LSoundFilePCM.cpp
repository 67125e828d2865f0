/*
 * Turns sample data in files into float frames and back: headerless data, RIFF/WAVE files, and the
 * chained "data" chunks of WAV files over 4 GB. LWaveFile::OpenSource walks the chunks and then
 * hands the descriptor to a raw source, a segmented PCM source or one of the codecs. Sources read
 * by absolute offset through LSoundReadAt, so their place is m_position and not the descriptor's
 * offset. The PCM sink goes the other way: it writes a header with placeholder sizes, appends
 * converted blocks, and needs Finish to fill in the real sizes. Sources and sinks own their
 * descriptor and close it.
 */
#include "library/sound/LSoundFilePCM.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "library/core/LStream.h"
#include "library/sound/LSoundGSM.h"
#include "library/sound/LSoundIMAADPCM.h"
#include "library/sound/LSoundMP3.h"
#include "platform/files/PReadFile.h"

namespace {

// The reader's descriptor, for the codecs that take their file over.
class LWaveDataFile : public LReadFile {
public:
    explicit LWaveDataFile(int fd) { m_fd = fd; }
};

// The 24 bits go to the top of the word, so the cast supplies the sign and the result has the
// 32-bit scale. Little-endian FF FF 7F becomes 0x7FFFFF00, just under full scale.
int32_t PCMSigned24(const unsigned char* p, bool bigEndian)
{
    const uint32_t v = bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8)
                                 : (uint32_t(p[2]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[0]) << 8);
    return static_cast<int32_t>(v);
}

int32_t PCMSigned32(const unsigned char* p, bool bigEndian)
{
    const uint32_t v = bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                                 : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    return static_cast<int32_t>(v);
}

int16_t PCMSigned16(const unsigned char* p, bool bigEndian)
{
    return static_cast<int16_t>(bigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
}

// The bytes are widened to unsigned first, because 0x80 or more shifted left by 24 would not fit a
// signed int.
uint32_t PCMLoadU32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t PCMLoadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void PCMStoreU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PCMStoreU16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}


// A bad descriptor counts as an empty file, so callers see no frames instead of an error.
long long PCMFileSize(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return 0;
    return st.st_size;
}

} // namespace

// Loops until n bytes are in or the file ends, because pread may return less than asked. The
// result is short at the end of the file or on an error, and 0 for bad arguments, so callers
// compare it with what they wanted. The descriptor's own offset stays where it was.
long long LSoundReadAt(int fd, void* to, long long n, long long offset)
{
    if (fd < 0 || n <= 0 || offset < 0)
        return 0;
    long long got = 0;
    while (got < n) {
        const ssize_t r = pread(fd, static_cast<unsigned char*>(to) + got, static_cast<size_t>(n - got), offset + got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

// The sign is positive when the top bit is set after the XOR. Segment 0 is linear, and each
// segment from 2 up doubles the step of the one before. Code 0xAA becomes 0xFF: 240 + 264 = 504,
// shifted by 6 to 32256, the largest value. No code gives 0: the smallest results are 8 and -8.
int LSoundALawToLinear(unsigned char code)
{
    code ^= 0x55;
    int t = (code & 0x0F) << 4;
    const int segment = (code & 0x70) >> 4;
    if (segment == 0) {
        t += 8;
    } else {
        t += 0x108;
        t <<= segment - 1;
    }
    return (code & 0x80) ? t : -t;
}

// The bias 0x84 is added before the shift and taken off after it, which makes the segments join
// up. Code 0xFF inverts to 0 and gives 132 - 132 = 0; code 0x80 inverts to 0x7F and gives (252 <<
// 7) - 132 = 32124.
int LSoundULawToLinear(unsigned char code)
{
    code = static_cast<unsigned char>(~code);
    int t = ((code & 0x0F) << 3) + 0x84;
    t <<= (code & 0x70) >> 4;
    return (code & 0x80) ? (0x84 - t) : (t - 0x84);
}

// Silence is 128 in unsigned 8-bit data. Dividing by 127 puts 255 at exactly 1.0, while 0 comes
// out slightly below -1.0, at about -1.008.
template <>
void ConvertSamplesIn<LSFU8>(float* out, const LSFU8* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(in[i].b[0] - 128) / 127.0f;
}
template <>
void ConvertSamplesIn<LSFS8>(float* out, const LSFS8* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<signed char>(in[i].b[0])) / 127.0f;
}
// 32767 maps to exactly 1.0 and -32768 to a little below -1.0. ConvertSamplesOut uses the same
// factor, so a 16-bit sample keeps its value through both.
template <>
void ConvertSamplesIn<LSF16>(float* out, const LSF16* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(PCMSigned16(in[i].b, false)) / 32767.0f;
}
template <>
void ConvertSamplesIn<LSFBE16>(float* out, const LSFBE16* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(PCMSigned16(in[i].b, true)) / 32767.0f;
}
// The sample is a whole 32-bit word whose full scale is 2^19 - 1, so 524287 gives 1.0. The upper
// bits are not masked, so the word has to be sign-extended already.
template <>
void ConvertSamplesIn<LSF20>(float* out, const LSF20* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(PCMSigned32(in[i].b, false)) / 524287.0f;
}
// PCMSigned24 returns values on the 32-bit scale, hence the 32-bit divisor. The division is in
// double because a float cannot hold 2147483647 exactly.
template <>
void ConvertSamplesIn<LSFLE24>(float* out, const LSFLE24* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(PCMSigned24(in[i].b, false) / 2147483647.0);
}
template <>
void ConvertSamplesIn<LSFBE24>(float* out, const LSFBE24* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(PCMSigned24(in[i].b, true) / 2147483647.0);
}
template <>
void ConvertSamplesIn<LSF32>(float* out, const LSF32* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(PCMSigned32(in[i].b, false) / 2147483647.0);
}
template <>
void ConvertSamplesIn<LSFBE32>(float* out, const LSFBE32* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(PCMSigned32(in[i].b, true) / 2147483647.0);
}
// The bits are assembled as an integer and copied, not converted, so values beyond 1.0, infinities
// and NaN come through as stored. memcpy avoids reading an integer through a float pointer.
template <>
void ConvertSamplesIn<LSFF32>(float* out, const LSFF32* in, long long count)
{
    for (long long i = 0; i < count; ++i) {
        const uint32_t bits = static_cast<uint32_t>(PCMSigned32(in[i].b, false));
        std::memcpy(&out[i], &bits, 4);
    }
}
template <>
void ConvertSamplesIn<LSFFRE32>(float* out, const LSFFRE32* in, long long count)
{
    for (long long i = 0; i < count; ++i) {
        const uint32_t bits = static_cast<uint32_t>(PCMSigned32(in[i].b, true));
        std::memcpy(&out[i], &bits, 4);
    }
}
// The first byte is the most significant, whatever the byte order of the host. Narrowing to float
// rounds the value.
template <>
void ConvertSamplesIn<LSFFRE64>(float* out, const LSFFRE64* in, long long count)
{
    for (long long i = 0; i < count; ++i) {
        uint64_t bits = 0;
        for (int k = 0; k < 8; ++k)
            bits = (bits << 8) | in[i].b[k];
        double v;
        std::memcpy(&v, &bits, 8);
        out[i] = static_cast<float>(v);
    }
}
// 516096 is 16 * 32256, so the loudest A-law code gives exactly 1.0. The mu-law version shares the
// divisor, and its peak of 32124 gives about 0.996.
template <>
void ConvertSamplesIn<LSFALAW>(float* out, const LSFALAW* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(16 * LSoundALawToLinear(in[i].b[0])) / 516096.0f;
}
template <>
void ConvertSamplesIn<LSFULAW>(float* out, const LSFULAW* in, long long count)
{
    for (long long i = 0; i < count; ++i)
        out[i] = static_cast<float>(16 * LSoundULawToLinear(in[i].b[0])) / 516096.0f;
}

// Out of range, infinite and NaN samples never reach an integer cast: they
// are clipped first, NaN writing silence.
template <>
void ConvertSamplesOut<LSF16>(LSF16* out, const float* in, long long count)
{
    long long i = 0;
#if defined(__SSE2__)
    // Four at a time, the same values as one at a time: clipped as floats
    // first (the integer conversion of an out-of-range value is
    // undefined), rounded half away from zero, NaN to 0.
    const __m128 scale = _mm_set1_ps(32767.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 minusHalf = _mm_set1_ps(-0.5f);
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        const __m128 x = _mm_loadu_ps(in + i);
        // A NaN does not compare as ordered with itself, so its lane in this mask is all zero
        // bits; ordinary numbers get all ones.
        const __m128 number = _mm_cmpord_ps(x, x);
        const __m128 scaled = _mm_mul_ps(x, scale);
        // With a NaN operand _mm_max_ps returns its second argument, so a NaN lane holds -32768
        // here until the mask clears it.
        const __m128 clipped = _mm_min_ps(_mm_max_ps(scaled, low), high);
        const __m128 negative = _mm_cmplt_ps(clipped, zero);
        const __m128 offset = _mm_or_ps(_mm_and_ps(negative, minusHalf), _mm_andnot_ps(negative, half));
        // The cast truncates, so adding 0.5 with the sample's sign first does the rounding: 100.5
        // becomes 101 and -100.5 becomes -101. At the limits, 32767.5 and -32768.5 truncate back
        // into 16-bit range.
        const __m128i v = _mm_cvttps_epi32(_mm_and_ps(_mm_add_ps(clipped, offset), number));
        // Packs the four integers to 16 bits and stores the low 8 bytes, which are four samples in
        // little-endian order.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(v, v));
    }
#endif
    // Takes the last up to three samples after the vector loop, or the whole buffer without SSE2.
    // Both paths must keep giving the same values, or a sample would depend on its place in the
    // buffer.
    for (; i < count; ++i) {
        const float x = in[i];
        int v;
        if (x != x) {
            v = 0;
        } else {
            const float scaled = x * 32767.0f;
            if (scaled >= 32767.0f)
                v = 32767;
            else if (scaled <= -32768.0f)
                v = -32768;
            else
                v = static_cast<int>(scaled + (scaled < 0 ? -0.5f : 0.5f));
        }
        out[i].b[0] = static_cast<unsigned char>(v & 0xFF);
        out[i].b[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    }
}

// Silence is 128, also for NaN. The value is truncated and not rounded: 0.5 gives 63.5 + 128 =
// 191.5 and is stored as 191, and -1.0 gives 1.
template <>
void ConvertSamplesOut<LSFU8>(LSFU8* out, const float* in, long long count)
{
    for (long long i = 0; i < count; ++i) {
        const float x = in[i];
        int v;
        if (x != x) {
            v = 128;
        } else {
            const float scaled = x * 127.0f + 128.0f;
            if (scaled >= 255.0f)
                v = 255;
            else if (scaled <= 0.0f)
                v = 0;
            else
                v = static_cast<int>(scaled);
        }
        out[i].b[0] = static_cast<unsigned char>(v);
    }
}

// In double, so that every float maps to its nearest 32-bit step.
template <>
void ConvertSamplesOut<LSF32>(LSF32* out, const float* in, long long count)
{
    for (long long i = 0; i < count; ++i) {
        const double x = in[i];
        int32_t v;
        if (x != x) {
            v = 0;
        } else {
            // Clipping comes before the rounding, so adding or subtracting 0.5 cannot carry the
            // value out of the int32_t range before the cast.
            const double scaled = x * 2147483647.0;
            if (scaled >= 2147483647.0)
                v = 2147483647;
            else if (scaled <= -2147483648.0)
                v = INT32_MIN;
            else
                v = static_cast<int32_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
        }
        const uint32_t u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k)
            out[i].b[k] = static_cast<unsigned char>(u >> (8 * k));
    }
}

// The table is indexed by the enum value, so a new sample type must be added here at the same
// place as in the enum. A type out of range gives 0.
int LSoundSampleBytes(LSoundSampleType type)
{
    static const int bytes[kLSampleTypeCount] = {1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 8, 1, 1};
    return type >= 0 && type < kLSampleTypeCount ? bytes[type] : 0;
}

// Float files may hold samples beyond 1.0, so their peak cannot be told from the type alone.
float LSoundSamplePeak(LSoundSampleType type)
{
    switch (type) {
    case kLSampleF32:
    case kLSampleFRE32:
    case kLSampleFRE64: return kLSoundPeakUnknown;
    case kLSampleALaw:
    case kLSampleULaw: return 1.0f;
    default: return kLSoundPeakPCM;
    }
}

// Takes over fd: the destructor closes it, also when an error was set here. A negative firstByte
// counts as 0.
LRawFileDataSoundSourceBase::LRawFileDataSoundSourceBase(int fd, int rate, unsigned char channels, float peak,
                                                         int bytesPerSample, long long firstByte,
                                                         unsigned long long byteCount)
    : LSoundSourceBase(rate, channels, peak), m_fd(fd), m_firstByte(firstByte < 0 ? 0 : firstByte)
{
    m_bytesPerFrame = bytesPerSample * GetChannels();
    // GetEndSample and Read divide by the frame size, so a useless one is replaced by 2 and
    // reported as a format error.
    if (m_bytesPerFrame <= 0) {
        m_bytesPerFrame = 2;
        SetError(kLSoundErrorFormat);
    }
    if (fd < 0)
        SetError(kLSoundErrorCannotOpen);
    // A byte count above 0xFFFFFF00 stands for "to the end of the file" and is kept as -1. A
    // smaller count is rounded down to whole frames: 1001 bytes of 4-byte frames give 250.
    m_end = byteCount > 0xFFFFFF00ull ? -1 : static_cast<long long>(byteCount / m_bytesPerFrame);
    m_readBuffer = new (std::nothrow) unsigned char[static_cast<size_t>(m_bytesPerFrame) * kLSoundBlockFrames];
    if (!m_readBuffer)
        SetError(kLSoundErrorMemory);
}

LRawFileDataSoundSourceBase::~LRawFileDataSoundSourceBase()
{
    delete[] m_readBuffer;
    if (m_fd >= 0)
        close(m_fd);
}

// With no fixed end, the file's size is asked for on each call, so a file that is still growing
// gets longer while it plays.
long long LRawFileDataSoundSourceBase::GetEndSample() const
{
    if (m_end >= 0)
        return m_end;
    const long long bytes = PCMFileSize(m_fd) - m_firstByte;
    return bytes > 0 ? bytes / m_bytesPerFrame : 0;
}

// The position moves on by all the frames asked for, including those before the start, past the
// end or lost to a failed read.
void LRawFileDataSoundSourceBase::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    const unsigned ch = GetChannels();
    // Silence goes in first, so the parts that no sample reaches need no further care on the early
    // exits below.
    LSoundClear(buffer, frames, static_cast<unsigned char>(ch));
    long long from = m_position;
    m_position += frames;
    if (m_position <= 0 || !m_readBuffer)
        return;
    float* out = buffer;
    // A negative position plays silence up to the start. From -3 with 10 frames, the first 3 stay
    // silent and frames 0 to 6 of the file follow.
    if (from < 0) {
        out += -from * ch;
        from = 0;
    }
    long long wanted = m_position - from;
    const long long end = GetEndSample();
    // This goes negative when reading starts past the end, and the loop then does not run.
    if (from + wanted > end)
        wanted = end - from;
    while (wanted > 0) {
        const long long n = wanted < kLSoundBlockFrames ? wanted : kLSoundBlockFrames;
        const long long got = LSoundReadAt(m_fd, m_readBuffer, n * m_bytesPerFrame, m_firstByte + from * m_bytesPerFrame);
        // m_bytesPerFrame / ch is the size of one sample. Bytes of a cut-off last sample are
        // dropped: 11 bytes of 16-bit data convert as 5 samples.
        const long long samples = got / (m_bytesPerFrame / ch);
        Convert(out, m_readBuffer, samples);
        if (got < n * m_bytesPerFrame)
            break;
        out += n * ch;
        from += n;
        wanted -= n;
    }
}

// The source returned owns fd. An unknown type gives nullptr and leaves fd open with the caller,
// which is why LSoundOpenRawSource checks the type beforehand.
LSoundSourceBase* LSoundNewRawSource(int fd, LSoundSampleType type, int rate, unsigned char channels,
                                     long long firstByte, unsigned long long byteCount)
{
    const float peak = LSoundSamplePeak(type);
    switch (type) {
    case kLSampleU8: return new LRawFileDataSoundSource<LSFU8>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSampleS8: return new LRawFileDataSoundSource<LSFS8>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSample16: return new LRawFileDataSoundSource<LSF16>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSampleBE16: return new LRawFileDataSoundSource<LSFBE16>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSampleLE24: return new LRawFileDataSoundSource<LSFLE24>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSampleBE24: return new LRawFileDataSoundSource<LSFBE24>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSample32: return new LRawFileDataSoundSource<LSF32>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSampleBE32: return new LRawFileDataSoundSource<LSFBE32>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSampleF32: return new LRawFileDataSoundSource<LSFF32>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSampleFRE32: return new LRawFileDataSoundSource<LSFFRE32>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSampleFRE64: return new LRawFileDataSoundSource<LSFFRE64>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSampleALaw: return new LRawFileDataSoundSource<LSFALAW>(fd, rate, channels, peak, firstByte, byteCount);
    case kLSampleULaw: return new LRawFileDataSoundSource<LSFULAW>(fd, rate, channels, peak, firstByte, byteCount);
    default: return nullptr;
    }
}

LSoundSource LSoundOpenRawSource(const char* path, LSoundSampleType type, int rate, unsigned char channels,
                                 long long offset, unsigned long long byteCount)
{
    // The arguments are checked before the file is opened, so these returns have no descriptor to
    // close.
    if (type < 0 || type >= kLSampleTypeCount)
        return LSoundSource(kLSoundErrorEncoding);
    if (rate < 1 || rate > 768000 || channels == 0)
        return LSoundSource(kLSoundErrorFormat);
    const int fd = POpenRegularFile(path, UINT64_MAX);
    if (fd < 0)
        return LSoundSource(kLSoundErrorCannotOpen);
    // Zero means "all of it": 0xFFFFFFFF is above the limit at which the raw source reads to the
    // end of the file.
    if (byteCount == 0)
        byteCount = 0xFFFFFFFFull;
    return LSoundSource(LSoundNewRawSource(fd, type, rate, channels, offset, byteCount));
}

// Segments are byte ranges with an exclusive end, played one after another as a single run of
// frames. Those beyond kMaxSegments are dropped. The file's size is taken once here, so later
// growth is not heard, unlike in a raw source without a fixed end.
LSRCPCMFileBase::LSRCPCMFileBase(int fd, int rate, unsigned char channels, int bytesPerSample,
                                 const LSoundPCMSegment* segments, int segmentCount)
    : LSoundSourceBase(rate, channels, kLSoundPeakPCM), m_fd(fd)
{
    m_bytesPerFrame = bytesPerSample * GetChannels();
    m_segmentCount = segmentCount < kMaxSegments ? segmentCount : kMaxSegments;
    if (fd < 0)
        SetError(kLSoundErrorCannotOpen);
    const long long size = PCMFileSize(fd);
    for (int i = 0; i < m_segmentCount; ++i) {
        m_segments[i] = segments[i];
        // An unfinished file plays what it holds.
        if (m_segments[i].end > size)
            m_segments[i].end = size;
        // A segment that starts beyond the end of the file becomes empty instead of getting a
        // negative length.
        if (m_segments[i].end < m_segments[i].start)
            m_segments[i].end = m_segments[i].start;
        // Rounded down per segment, so a partial frame at a segment's end is skipped and not
        // joined to the next segment's bytes.
        m_segmentFrames[i] = (m_segments[i].end - m_segments[i].start) / m_bytesPerFrame;
        m_end += m_segmentFrames[i];
    }
    m_readBuffer = new (std::nothrow) unsigned char[static_cast<size_t>(m_bytesPerFrame) * kLSoundBlockFrames];
    if (!m_readBuffer)
        SetError(kLSoundErrorMemory);
}

LSRCPCMFileBase::~LSRCPCMFileBase()
{
    delete[] m_readBuffer;
    if (m_fd >= 0)
        close(m_fd);
}

// Works like the raw source's Read, but cuts each block at the end of its segment, because the
// bytes between segments are chunk headers.
void LSRCPCMFileBase::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    const unsigned ch = GetChannels();
    LSoundClear(buffer, frames, static_cast<unsigned char>(ch));
    long long from = m_position;
    m_position += frames;
    if (m_position <= 0 || !m_readBuffer)
        return;
    float* out = buffer;
    if (from < 0) {
        out += -from * ch;
        from = 0;
    }
    long long wanted = (m_position < m_end ? m_position : m_end) - from;
    // The segment holding frame `from`, and the frame it starts with.
    int segment = 0;
    long long segmentFirst = 0;
    // With segments of 100 and 50 frames and from = 120, this stops at segment 1 with segmentFirst
    // = 100, so reading begins 20 frames into it. Empty segments are passed over.
    while (segment < m_segmentCount && from >= segmentFirst + m_segmentFrames[segment]) {
        segmentFirst += m_segmentFrames[segment];
        ++segment;
    }
    while (wanted > 0 && segment < m_segmentCount) {
        long long n = segmentFirst + m_segmentFrames[segment] - from;
        if (n > wanted)
            n = wanted;
        if (n > kLSoundBlockFrames)
            n = kLSoundBlockFrames;
        const long long offset = m_segments[segment].start + (from - segmentFirst) * m_bytesPerFrame;
        const long long got = LSoundReadAt(m_fd, m_readBuffer, n * m_bytesPerFrame, offset);
        Convert(out, m_readBuffer, got / (m_bytesPerFrame / ch));
        // A short read ends the call; the rest of the buffer is already silent.
        if (got < n * m_bytesPerFrame)
            return;
        out += n * ch;
        from += n;
        wanted -= n;
        if (from >= segmentFirst + m_segmentFrames[segment]) {
            segmentFirst += m_segmentFrames[segment];
            ++segment;
        }
    }
}

// Opens or creates the file and keeps its first `frames` frames, so writing can go on where it
// stopped. What lies behind them is cut off. furtherLimit must not be zero, since HeadersBefore
// divides by it.
LSNKPCMFileBase::LSNKPCMFileBase(const char* path, int rate, unsigned char channels, int bytesPerSample,
                                 long long frames, unsigned long long firstLimit, unsigned long long furtherLimit)
    : LSoundSinkBase(rate, channels, -1), m_firstLimit(firstLimit),
      m_furtherLimit(furtherLimit)
{
    m_bytesPerFrame = bytesPerSample * GetChannels();
    m_convert = new (std::nothrow) unsigned char[static_cast<size_t>(m_bytesPerFrame) * kLSoundBlockFrames];
    // There is no O_TRUNC: existing frames may be kept, and a file that fails the checks below
    // must not lose its contents.
    m_fd = path ? open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666) : -1;
    if (m_fd >= 0) {
        struct stat st;
        // LOCK_NB makes this fail at once instead of waiting when the file is locked exclusively
        // elsewhere. Closing the descriptor gives the shared lock back.
        if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0 || !m_convert) {
        SetFailed();
        return;
    }
    // Taken before the header is written, so that a new file counts as empty.
    const long long size = PCMFileSize(m_fd);
    unsigned char header[kHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    PCMStoreU32(header + 4, 0xFFFFFFFFu);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    // An 18-byte format block ends with a 16-bit extension size, which is zero for PCM and is
    // stored at 36.
    PCMStoreU32(header + 16, 18);
    PCMStoreU16(header + 20, 1);
    PCMStoreU16(header + 22, GetChannels());
    PCMStoreU32(header + 24, static_cast<uint32_t>(rate));
    PCMStoreU32(header + 28, static_cast<uint32_t>(8ull * bytesPerSample * rate * GetChannels() / 8));
    PCMStoreU16(header + 32, static_cast<uint16_t>(m_bytesPerFrame));
    PCMStoreU16(header + 34, static_cast<uint16_t>(8 * bytesPerSample));
    PCMStoreU16(header + 36, 0);
    std::memcpy(header + 38, "data", 4);
    // A placeholder, 38 less than the one at offset 4. It is above 0xFFFFFF00, so OpenSource plays
    // a file that was never finished to its end.
    PCMStoreU32(header + 42, 0xFFFFFFD9u);
    if (pwrite(m_fd, header, kHeaderBytes, 0) != kHeaderBytes) {
        SetFailed();
        return;
    }
    // Continues after the frames already there (as many as the file holds).
    if (frames < 0)
        frames = 0;
    // Counts chunk headers within the data as if they were samples, so it can come out slightly
    // too high; the offset check below corrects that.
    const long long present = size > kHeaderBytes ? (size - kHeaderBytes) / m_bytesPerFrame : 0;
    if (frames > present)
        frames = present;
    unsigned long long dataBytes = static_cast<unsigned long long>(frames) * m_bytesPerFrame;
    m_headers = HeadersBefore(dataBytes);
    long long offset = kHeaderBytes + static_cast<long long>(dataBytes + 8 * m_headers);
    if (offset > size && frames > 0) {
        // The chunk headers in the count went beyond the file: keep fewer.
        frames = (size - kHeaderBytes - static_cast<long long>(8 * m_headers)) / m_bytesPerFrame;
        if (frames < 0)
            frames = 0;
        dataBytes = static_cast<unsigned long long>(frames) * m_bytesPerFrame;
        m_headers = HeadersBefore(dataBytes);
        offset = kHeaderBytes + static_cast<long long>(dataBytes + 8 * m_headers);
    }
    m_framesWritten = frames;
    // pwrite does not move the descriptor's offset, so it has to be set here for the appending
    // writes that follow.
    if (ftruncate(m_fd, offset) != 0 || lseek(m_fd, offset, SEEK_SET) != offset)
        SetFailed();
}

LSNKPCMFileBase::~LSNKPCMFileBase()
{
    Finish();
    delete[] m_convert;
}

// Counts the extra "data" headers in front of the byte at dataBytes. With limits of 100 and 50,
// 100 bytes need none, 101 to 150 need one and 151 need two. A chunk that is exactly full has no
// successor yet, which matches PutData, where a header is written when more data arrives.
unsigned long long LSNKPCMFileBase::HeadersBefore(unsigned long long dataBytes) const
{
    if (dataBytes <= m_firstLimit)
        return 0;
    return 1 + (dataBytes - m_firstLimit - 1) / m_furtherLimit;
}

// Repeats write after partial writes and signals. A false result can leave part of the bytes in
// the file.
bool LSNKPCMFileBase::PutBytes(const void* bytes, unsigned long long n)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    while (n > 0) {
        const ssize_t w = write(m_fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<unsigned long long>(w);
    }
    return true;
}

// Splits the bytes at chunk limits, in the middle of a frame if need be. The position comes from
// m_framesWritten, so Write must raise that after this call and not before. With limits of 100 and
// 50, 30 bytes at position 90 go out as 10 bytes, a header and 20 bytes.
bool LSNKPCMFileBase::PutData(const unsigned char* bytes, unsigned long long n)
{
    unsigned long long s = static_cast<unsigned long long>(m_framesWritten) * m_bytesPerFrame;
    while (n > 0) {
        const unsigned long long boundary = m_firstLimit + m_headers * m_furtherLimit;
        if (s >= boundary) {
            // The next chunk's header; its size is filled in on close.
            static const unsigned char next[8] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
            if (!PutBytes(next, 8))
                return false;
            ++m_headers;
            continue;
        }
        const unsigned long long room = boundary - s;
        const unsigned long long part = n < room ? n : room;
        if (!PutBytes(bytes, part))
            return false;
        bytes += part;
        n -= part;
        s += part;
    }
    return true;
}

void LSNKPCMFileBase::Write(const float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    if (m_fd < 0 || !m_convert) {
        // Closed or never opened: the frames are lost, and that shows.
        SetFailed();
        return;
    }
    const unsigned ch = GetChannels();
    // m_convert holds kLSoundBlockFrames frames, so longer buffers go through it in pieces.
    for (long long at = 0; at < frames; at += kLSoundBlockFrames) {
        const long long n = frames - at < kLSoundBlockFrames ? frames - at : kLSoundBlockFrames;
        Convert(m_convert, buffer + at * ch, n * ch);
        const bool ok = PutData(m_convert, static_cast<unsigned long long>(n) * m_bytesPerFrame);
        // Counted even if the write failed; Complete reports the failure.
        m_framesWritten += n;
        if (!ok)
            SetFailed();
    }
}

// Goes back to an earlier frame and cuts off what was written after it. A frame beyond the end is
// ignored, so a seek never leaves a gap.
void LSNKPCMFileBase::Seek(long long frame)
{
    if (m_fd < 0 || frame > m_framesWritten)
        return;
    if (frame < 0)
        frame = 0;
    m_framesWritten = frame;
    const unsigned long long dataBytes = static_cast<unsigned long long>(frame) * m_bytesPerFrame;
    // m_headers must match the new length, or PutData and Finish would look for the chunk limits
    // in the wrong places.
    m_headers = HeadersBefore(dataBytes);
    const long long offset = kHeaderBytes + static_cast<long long>(dataBytes + 8 * m_headers);
    if (lseek(m_fd, offset, SEEK_SET) != offset || ftruncate(m_fd, offset) != 0)
        SetFailed();
}

bool LSNKPCMFileBase::Complete()
{
    Finish();
    return !HasFailed();
}

// Called by both Complete and the destructor; m_fd at -1 turns the second call into nothing. A
// later Write fails, and a later Seek is ignored.
void LSNKPCMFileBase::Finish()
{
    if (m_fd < 0)
        return;
    const unsigned long long total = static_cast<unsigned long long>(m_framesWritten) * m_bytesPerFrame;
    const unsigned long long first = total < m_firstLimit ? total : m_firstLimit;
    unsigned char sizes[4];
    // 38 is what the RIFF size covers apart from the samples: 4 bytes of "WAVE", 26 of format
    // chunk and 8 of "data" header. Further chunks are not counted in it.
    PCMStoreU32(sizes, static_cast<uint32_t>(first + 38));
    bool ok = pwrite(m_fd, sizes, 4, 4) == 4;
    PCMStoreU32(sizes, static_cast<uint32_t>(first));
    ok = pwrite(m_fd, sizes, 4, 42) == 4 && ok;
    unsigned long long remaining = total - first;
    // Visits the extra headers by adding up chunk lengths. With limits of 100 and 50 and 170 bytes
    // in all, the chunks get sizes 100, 50 and 20.
    long long header = kHeaderBytes + static_cast<long long>(first);
    for (unsigned long long k = 0; k < m_headers; ++k) {
        const unsigned long long part = remaining < m_furtherLimit ? remaining : m_furtherLimit;
        PCMStoreU32(sizes, static_cast<uint32_t>(part));
        ok = pwrite(m_fd, sizes, 4, header + 4) == 4 && ok;
        remaining -= part;
        header += 8 + static_cast<long long>(part);
    }
    // RIFF chunks are padded to an even length, and the pad byte is not part of the chunk's size.
    // It lands at the end because pwrite left the appending offset alone.
    if (total & 1) {
        const unsigned char pad = 0;
        ok = PutBytes(&pad, 1) && ok;
    }
    if (!ok)
        SetFailed();
    close(m_fd);
    m_fd = -1;
}

// Finds the RIFF/WAVE form, then walks its chunks until a "data" chunk follows a "fmt " chunk, and
// picks the source by the format tag.
LSoundSource LWaveFile::OpenSource(const char* path)
{
    const int fd = POpenRegularFile(path, UINT64_MAX);
    if (fd < 0)
        return LSoundSource(kLSoundErrorCannotOpen);
    // Closes the descriptor on the early returns. Setting closer.fd to -1 hands it over, and that
    // has to happen before a source or codec takes it, or it would be closed twice.
    struct Closer {
        int fd;
        ~Closer()
        {
            if (fd >= 0)
                close(fd);
        }
    } closer{fd};
    const long long size = PCMFileSize(fd);
    long long at = 0;
    unsigned char head[12];
    // Forms before the RIFF/WAVE one are skipped.
    for (;;) {
        if (LSoundReadAt(fd, head, 12, at) != 12)
            return LSoundSource(kLSoundErrorFormat);
        if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
            break;
        // Form sizes are rounded up to even, and the + 1ull makes the sum 64 bits wide so that
        // 0xFFFFFFFF does not wrap to 0. A size of 101 becomes 102, and the next form is 110 bytes
        // on. The check for 4 or less rejects forms too small to hold more than their type.
        const unsigned long long formSize = (PCMLoadU32(head + 4) + 1ull) & ~1ull;
        if (formSize <= 4)
            return LSoundSource(kLSoundErrorFormat);
        at += 12 + static_cast<long long>(formSize) - 4;
    }
    at += 12;
    bool haveFormat = false;
    unsigned tag = 0, channels = 0, bits = 0, blockAlign = 0;
    unsigned long rate = 0;
    for (;;) {
        unsigned char chunk[8];
        if (LSoundReadAt(fd, chunk, 8, at) != 8)
            return LSoundSource(kLSoundErrorFormat);
        const uint32_t chunkSize = PCMLoadU32(chunk + 4);
        at += 8;
        // The first format chunk counts; a later one is skipped like an unknown chunk, and so is a
        // "data" chunk that comes before it.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            if (chunkSize < 16 || chunkSize > 8192)
                return LSoundSource(kLSoundErrorFormat);
            unsigned char format[8192];
            if (LSoundReadAt(fd, format, chunkSize, at) != chunkSize)
                return LSoundSource(kLSoundErrorFormat);
            tag = PCMLoadU16(format);
            channels = PCMLoadU16(format + 2);
            rate = PCMLoadU32(format + 4);
            blockAlign = PCMLoadU16(format + 12);
            bits = PCMLoadU16(format + 14);
            const unsigned extension = chunkSize > 17 ? PCMLoadU16(format + 16) : 0;
            // In the extensible form the real tag is the first two bytes of the sub-format,
            // accepted if the other 14 match. Otherwise the tag stays 0xFFFE and ends as
            // kLSoundErrorNoCodec.
            if (tag == 0xFFFE && extension >= 22 && chunkSize >= 40) {
                static const unsigned char guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
                const unsigned char* guid = format + 24;
                const unsigned t = PCMLoadU16(guid);
                if (std::memcmp(guid + 2, guidTail, 14) == 0 && (t == 1 || t == 2 || t == 3 || t == 6 || t == 7))
                    tag = t;
            }
            haveFormat = true;
            at += chunkSize + (chunkSize & 1);
            continue;
        }
        if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            // The upper limit of 255 is what makes the casts of channels to unsigned char below
            // lossless.
            if (channels < 1 || channels > 255 || rate < 1 || rate > 196000)
                return LSoundSource(kLSoundErrorFormat);
            // A size above 0xFFFFFF00 means "to the end of the file", except
            // where another "data" chunk follows it: the writer's first chunk
            // of a file over 4 GB holds 0xFFFFFFD8 bytes.
            bool chained = false;
            if (chunkSize > 0xFFFFFF00u) {
                unsigned char more[4];
                chained = LSoundReadAt(fd, more, 4, at + chunkSize) == 4 && std::memcmp(more, "data", 4) == 0;
            }
            const bool toEnd = chunkSize > 0xFFFFFF00u && !chained;
            // Never more than the file holds.
            unsigned long long dataSize = toEnd ? static_cast<unsigned long long>(size - at) : chunkSize;
            // The raw source takes a byte count at its word, so it is cut here. PCM needs no cut,
            // since LSRCPCMFileBase limits its segments to the file.
            if (static_cast<long long>(dataSize) > size - at && (tag == 6 || tag == 7))
                dataSize = static_cast<unsigned long long>(size - at);
            if (tag == 6 || tag == 7) {
                closer.fd = -1;
                if (tag == 6)
                    return LSoundSource(new LRawFileDataSoundSource<LSFALAW>(fd, int(rate), (unsigned char)channels,
                                                                             1.0f, at, dataSize));
                return LSoundSource(new LRawFileDataSoundSource<LSFULAW>(fd, int(rate), (unsigned char)channels, 1.0f,
                                                                         at, dataSize));
            }
            if (tag == 17) {
                // The codec gets a file object without an offset, so the descriptor must stand at
                // the data; LSoundReadAt has not moved it. This comes before the handover so that
                // a failure still closes the descriptor.
                if (lseek(fd, at, SEEK_SET) != at)
                    return LSoundSource(kLSoundErrorFormat);
                closer.fd = -1;
                LWaveDataFile file(fd);
                return LIMAWaveOpenSource(file, toEnd ? 0xFFFFFFFFu : chunkSize, int(rate), (unsigned char)channels,
                                          blockAlign);
            }
            if (tag == 49) {
                if (lseek(fd, at, SEEK_SET) != at)
                    return LSoundSource(kLSoundErrorFormat);
                closer.fd = -1;
                LWaveDataFile file(fd);
                return LGSMWaveOpenSource(file, toEnd ? 0xFFFFFFFFu : chunkSize, int(rate));
            }
            // An MP3 stream in the data chunk: its own frames say the rate
            // and the channels.
            if (tag == 85) {
                if (lseek(fd, at, SEEK_SET) != at)
                    return LSoundSource(kLSoundErrorFormat);
                closer.fd = -1;
                LWaveDataFile file(fd);
                return LSoundSource(new (std::nothrow) LMP3Source(file, false, true));
            }
            if (tag == 34 || tag == 69)
                return LSoundSource(kLSoundErrorEncoding);
            // A PCM file with no bits per sample is damaged, not of a
            // codec the system might have.
            if (tag == 1 && bits == 0)
                return LSoundSource(kLSoundErrorFormat);
            // Also reached by PCM of more than 16 bits and by float data, tag 3.
            if (tag != 1 || bits > 16)
                return LSoundSource(kLSoundErrorNoCodec);
            // Samples take whole bytes, so 12-bit data is read as 16-bit.
            const int bytesPerSample = bits <= 8 ? 1 : 2;
            const int bytesPerFrame = bytesPerSample * int(channels);
            LSoundPCMSegment segments[LSRCPCMFileBase::kMaxSegments];
            int count = 0;
            segments[count++] = {at, at + static_cast<long long>(dataSize)};
            // Further "data" chunks right after the data continue the run.
            long long next = at + static_cast<long long>(dataSize);
            // The chain is followed if the first chunk ends on a whole frame, since each segment
            // is played from a frame's start. No pad byte is expected between the chunks, as
            // PutData writes none.
            while (count < LSRCPCMFileBase::kMaxSegments && !toEnd &&
                   dataSize % bytesPerFrame == 0) {
                unsigned char more[8];
                if (LSoundReadAt(fd, more, 8, next) != 8 || std::memcmp(more, "data", 4) != 0)
                    break;
                // Not checked against the file here; the source cuts each segment to the file's
                // size.
                const long long length = PCMLoadU32(more + 4);
                segments[count++] = {next + 8, next + 8 + length};
                next += 8 + length;
            }
            closer.fd = -1;
            if (bytesPerSample == 1)
                return LSoundSource(new LSRCPCMFile<LSFU8>(fd, int(rate), (unsigned char)channels, segments, count));
            return LSoundSource(new LSRCPCMFile<LSF16>(fd, int(rate), (unsigned char)channels, segments, count));
        }
        if (chunkSize >= 0x7FFFFFFFu)
            return LSoundSource(kLSoundErrorFormat);
        // An odd chunk is followed by a pad byte: a size of 7 moves on by 8.
        at += chunkSize + (chunkSize & 1);
    }
}

// Up to 8 bits are written as one byte and up to 16 as two. Greater depths give an empty sink, and
// the file is not touched.
LSoundSink LWaveFile::OpenSinkPCM(const char* path, int rate, unsigned char channels, unsigned short bits,
                                  long long frames)
{
    if (bits <= 8)
        return LSoundSink(new LSNKPCMFile<LSFU8>(path, rate, channels, frames));
    if (bits <= 16)
        return LSoundSink(new LSNKPCMFile<LSF16>(path, rate, channels, frames));
    return LSoundSink();
}

// Takes rate, channels and error from the wrapped source, so a failed opening shows through the
// wrapper.
LWavSourceDeleteWhenClosed::LWavSourceDeleteWhenClosed(const char* path, LSoundSource& source)
    : LSoundSourceBase(source->GetSampleRate(), source->GetChannels(), kLSoundPeakUnknown), m_source(source)
{
    LSoundCopyText(m_path, path, sizeof(m_path));
    SetError(source->GetError());
}

LWavSourceDeleteWhenClosed::~LWavSourceDeleteWhenClosed()
{
    // The inner source is closed before the file's name is removed.
    m_source.Close();
    if (m_path[0])
        unlink(m_path);
}

// The wrapper is made even if OpenSource failed, so the file is deleted in that case too.
LSoundSource LWaveFile::OpenSourceDeletingFileWhenClosed(const char* path)
{
    LSoundSource source = OpenSource(path);
    return LSoundSource(new LWavSourceDeleteWhenClosed(path, source));
}

void LWaveFormatEx::Destroy()
{
    delete[] m_format;
    m_format = nullptr;
}

// The getters read the raw little-endian format block by its fixed offsets and give 0 when nothing
// is loaded. An extensible tag is returned as stored, not resolved as in OpenSource.
uint16_t LWaveFormatEx::GetFormatTag() const { return m_format ? PCMLoadU16(m_format) : 0; }
uint16_t LWaveFormatEx::GetChannels() const { return m_format ? PCMLoadU16(m_format + 2) : 0; }
uint32_t LWaveFormatEx::GetSampleRate() const { return m_format ? PCMLoadU32(m_format + 4) : 0; }
uint16_t LWaveFormatEx::GetBitsPerSample() const { return m_format ? PCMLoadU16(m_format + 14) : 0; }

// Walks the forms and chunks as OpenSource does, but stops at the first "fmt " chunk and needs no
// "data" chunk.
bool LWaveFormatEx::Load(const char* path)
{
    Destroy();
    LReadFile file;
    if (!path || !file.Open(path) || !AdjustCurrentFileReadPos(file))
        return false;
    const int fd = file.GetFD();
    // Reading is by absolute offset, so the walk starts from the position that
    // AdjustCurrentFileReadPos left and not from 0.
    long long at = file.Tell64();
    if (at < 0)
        return false;
    unsigned char head[12];
    for (;;) {
        if (LSoundReadAt(fd, head, 12, at) != 12)
            return false;
        if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
            break;
        const unsigned long long formSize = (PCMLoadU32(head + 4) + 1ull) & ~1ull;
        if (formSize <= 4)
            return false;
        at += 12 + static_cast<long long>(formSize) - 4;
    }
    at += 12;
    for (;;) {
        unsigned char chunk[8];
        if (LSoundReadAt(fd, chunk, 8, at) != 8)
            return false;
        const uint32_t size = PCMLoadU32(chunk + 4);
        at += 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > 8192)
                return false;
            unsigned char format[kBytes] = {};
            // From a chunk shorter than kBytes just the 16 common bytes are taken, and the rest of
            // the block stays zero.
            const long long wanted = size < kBytes ? 16 : kBytes;
            if (LSoundReadAt(fd, format, wanted, at) != wanted)
                return false;
            if (size <= 17)
                PCMStoreU16(format + 16, 0);
            m_format = new (std::nothrow) unsigned char[kBytes];
            if (!m_format)
                return false;
            std::memcpy(m_format, format, kBytes);
            return GetFormatTag() != 0 && GetChannels() != 0 && GetSampleRate() != 0;
        }
        if (size >= 0x7FFFFFFFu)
            return false;
        at += size + (size & 1);
    }
}
