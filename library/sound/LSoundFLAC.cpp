/*
 * Decodes FLAC files into interleaved float samples and serves them through Read and Seek.
 * OpenSource checks the start of the file and builds a source, which takes over the descriptor,
 * reads the remaining metadata and decodes frames to find where the stream ends. Bytes pass from
 * the file through a ring buffer into a 64-bit cache, from which header, residual and subframes
 * are read; the integer samples are then decorrelated, clamped and scaled. A failed ReadFrame may
 * mean damage or the end, so callers ask IsAtEnd before they try again. The file position, bit
 * reader and frame state belong together: a jump goes through the source's Restart, which resets
 * them as one.
 */
#include "library/sound/LSoundFLAC.h"

#include <cstring>
#include <new>
#include <utility>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "library/sound/LSoundDecoders.h"
#include "library/sound/LSoundFilePCM.h"

namespace {

constexpr uint64_t kFLACSubFrameThreshold = 1000064;
constexpr uint64_t kFLACResidualThreshold = 1048576;

// Filled at compile time. Both CRCs work from the highest bit down, with polynomials 0x07 and
// 0x8005, so entry 1 of the two byte tables is just the polynomial: 0x07 and 0x8005.
struct FLACCRCTables {
    uint8_t crc8[256];
    uint16_t crc16[256];
    // Each CRC of a byte followed by n zero bytes, n = 0 .. 3: four bytes a step.
    uint16_t crc16By4[4][256];
    uint8_t crc8By4[4][256];

    constexpr FLACCRCTables() : crc8(), crc16(), crc16By4(), crc8By4()
    {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c8 = i;
            unsigned c16 = i << 8;
            for (int b = 0; b < 8; ++b) {
                // Bits pushed out above the CRC's width stay in the unsigned but are not tested
                // again; the casts after the loop drop them.
                c8 = (c8 & 0x80) ? (c8 << 1) ^ 0x07 : c8 << 1;
                c16 = (c16 & 0x8000) ? (c16 << 1) ^ 0x8005 : c16 << 1;
            }
            crc8[i] = static_cast<uint8_t>(c8);
            crc16[i] = static_cast<uint16_t>(c16);
        }
        for (unsigned i = 0; i < 256; ++i) {
            crc16By4[0][i] = crc16[i];
            crc8By4[0][i] = crc8[i];
            for (int n = 1; n < 4; ++n) {
                const unsigned c = crc16By4[n - 1][i];
                // Appends one more zero byte to the previous table's CRC. The 8-bit CRC below has
                // no low byte to shift up, so its whole value is the index.
                crc16By4[n][i] = static_cast<uint16_t>((c << 8) ^ crc16[c >> 8]);
                crc8By4[n][i] = crc8[crc8By4[n - 1][i]];
            }
        }
    }
};

constexpr FLACCRCTables kFLACCRC;

// The value must fit 32 bits, so n is at most 4; longer fields are put together from two calls.
uint32_t FLACBigEndian(const unsigned char* b, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

uint64_t FLACBigEndian64(const unsigned char* b)
{
    return (static_cast<uint64_t>(FLACBigEndian(b, 4)) << 32) | FLACBigEndian(b + 4, 4);
}

} // namespace

// --- Metadata ---

void LFLACMetaDataBlockStreamInfo::Decode(const unsigned char* s)
{
    // From byte 10 on the fields ignore byte borders: 20 bits of rate, 3 of channels less one, 5
    // of sample size less one, 36 of total samples. Bytes 0A C4 42 F0 give 40960 + 3136 + 4 =
    // 44100 Hz, 1 + 1 = 2 channels and 15 + 1 = 16 bits.
    minBlockSize = static_cast<uint16_t>(FLACBigEndian(s, 2));
    maxBlockSize = static_cast<uint16_t>(FLACBigEndian(s + 2, 2));
    minFrameSize = FLACBigEndian(s + 4, 3);
    maxFrameSize = FLACBigEndian(s + 7, 3);
    sampleRate = (static_cast<uint32_t>(s[10]) << 12) | (s[11] << 4) | (s[12] >> 4);
    channels = static_cast<uint8_t>(((s[12] >> 1) & 7) + 1);
    bitsPerSample = static_cast<uint8_t>((((s[12] & 1) << 4) | (s[13] >> 4)) + 1);
    totalSamples = (static_cast<uint64_t>(s[13] & 0x0F) << 32) | FLACBigEndian(s + 14, 4);
    std::memcpy(md5, s + 18, 16);
}

// Takes kLength bytes whatever length the block's header gave; the caller skips the rest of a
// longer block.
bool LFLACMetaDataBlockStreamInfo::ReadBlock(LReadFileRef& file)
{
    unsigned char s[kLength];
    if (file.Read(s, kLength) != kLength)
        return false;
    Decode(s);
    return true;
}

bool LFLACMetaDataBlockHeader::Read(LReadFileRef& file)
{
    unsigned char b[4];
    if (file.Read(b, 4) != 4)
        return false;
    // The top bit marks the last metadata block and the other seven are its type. The length
    // leaves out these four bytes, so it counts from the position after this read.
    last = (b[0] & 0x80) != 0;
    type = b[0] & 0x7F;
    length = FLACBigEndian(b + 1, 3);
    return true;
}

// The position moves by what was really read, so after a short read the next one goes on from the
// first byte not yet fetched.
uint64_t LFLACStreamFile::Read(void* to, uint64_t n)
{
    const long long got = LSoundReadAt(fd, to, static_cast<long long>(n), position);
    position += got;
    return static_cast<uint64_t>(got);
}

// --- Bits ---

LFLACBitStream::LFLACBitStream()
{
    LFLACStreamFile none;
    Restart(none, 0);
    // Restart kept the address of the local object above, which ends with the constructor; without
    // this the reader would hold a dangling pointer.
    m_file = nullptr;
}

LFLACBitStream::~LFLACBitStream()
{
    delete[] m_buffer;
}

// Frees the ring but leaves the counters as they were, so Restart must come before the next read:
// it allocates the ring again and zeroes them.
void LFLACBitStream::Release()
{
    delete[] m_buffer;
    m_buffer = nullptr;
    m_file = nullptr;
}

// Starts reading at an absolute byte offset and forgets all that was buffered or cached, which
// leaves the reader on a byte border. False means that there was no memory for the ring.
bool LFLACBitStream::Restart(LFLACStreamFile& file, long long offset)
{
    if (!m_buffer)
        m_buffer = new (std::nothrow) unsigned char[kRingBytes];
    m_file = &file;
    file.position = offset;
    m_startOffset = offset;
    m_cache = 0;
    m_cacheBits = 0;
    m_next = 0;
    m_end = 0;
    m_pulled = 0;
    m_fillBytes = kFirstFillBytes;
    ResetCRC();
    return m_buffer != nullptr;
}

// Up to seven bits may be left in the cache: they are less than a byte and cannot begin a frame.
// The ring must be empty too, and the file read to its size.
bool LFLACBitStream::AtEnd() const
{
    return m_cacheBits < 8 && m_next == m_end && (!m_file || m_file->position >= m_file->size);
}

// The CRCs are brought up to date on demand instead of at each read: this covers the bytes from
// m_crc8From up to Touched() and remembers where it stopped.
void LFLACBitStream::UpdateCRC8() const
{
    const uint64_t to = Touched();
    uint8_t c = m_crc8;
    uint64_t i = m_crc8From;
    const auto& t = kFLACCRC.crc8By4;
    for (; i + 4 <= to; i += 4) {
        const unsigned char* b = m_buffer + i;
        // A CRC is linear under XOR, so each byte's share can be looked up alone and combined. The
        // first byte still has three bytes after it, hence table 3; the last has none, hence table
        // 0.
        c = t[3][c ^ b[0]] ^ t[2][b[1]] ^ t[1][b[2]] ^ t[0][b[3]];
    }
    for (; i < to; ++i)
        c = kFLACCRC.crc8[c ^ m_buffer[i]];
    m_crc8 = c;
    m_crc8From = to;
}

void LFLACBitStream::UpdateCRC16() const
{
    const uint64_t to = Touched();
    uint32_t c = m_crc16;
    uint64_t i = m_crc16From;
    const auto& t = kFLACCRC.crc16By4;
    for (; i + 4 <= to; i += 4) {
        const unsigned char* b = m_buffer + i;
        // The running CRC is two bytes wide here, so its high byte joins the first data byte and
        // its low byte the second; the other two are looked up alone.
        c = t[3][(c >> 8) ^ b[0]] ^ t[2][(c & 0xFF) ^ b[1]] ^ t[1][b[2]] ^ t[0][b[3]];
    }
    for (; i < to; ++i)
        c = ((c << 8) ^ kFLACCRC.crc16[(c >> 8) ^ m_buffer[i]]) & 0xFFFF;
    m_crc16 = static_cast<uint16_t>(c);
    m_crc16From = to;
}

// Makes room at the front of the ring and reads more behind the unread bytes. False means nothing
// was added: the file is used up, the ring is full or missing, or the read gave nothing.
bool LFLACBitStream::Fill()
{
    if (!m_buffer || !m_file || m_file->position >= m_file->size)
        return false;
    // What the CRCs have not yet covered moves to the front with the unread
    // bytes; what they have goes.
    UpdateCRC8();
    UpdateCRC16();
    const uint64_t keep = Touched();
    if (keep > 0) {
        // The two ranges may overlap, so this has to be memmove.
        std::memmove(m_buffer, m_buffer + keep, m_end - keep);
        m_next -= keep;
        m_end -= keep;
        // Both CRCs have just been brought up to the old index keep, which is index 0 after the
        // move.
        m_crc8From = m_crc16From = 0;
    }
    uint64_t n = m_fillBytes;
    if (n > kRingBytes - m_end)
        n = kRingBytes - m_end;
    if (n == 0)
        return false;
    // Small reads after a restart, so that a search through damage does not
    // read ahead much more than it looks at.
    m_fillBytes = m_fillBytes * 2 < kFillBytes ? m_fillBytes * 2 : kFillBytes;
    const uint64_t got = m_file->Read(m_buffer + m_end, n);
    m_end += got;
    return got > 0;
}

// Tops the cache up to at least the given number of bits, which must not exceed 56: with 56 bits
// held, take below would be 0, and a shift by 64 is undefined. On failure the bits already cached
// stay there.
bool LFLACBitStream::Refill(uint32_t bits)
{
    while (m_cacheBits < bits) {
        // The result is not needed: at the end of the file the last bytes may still be in the
        // ring, and the next test finds out.
        if (m_end - m_next < 32)
            Fill();
        if (m_next == m_end)
            return false;
        if (m_end - m_next >= 8) {
            uint64_t word;
            std::memcpy(&word, m_buffer + m_next, 8);
            // The stream puts its first byte highest, the reverse of how a little-endian machine
            // loads a word.
            word = __builtin_bswap64(word);
            // As many whole bytes as keep the cache at 63 bits or fewer. With 5 bits held, (63 -
            // 5) / 8 = 7 bytes go in, which makes 61 bits.
            const uint32_t take = (63 - m_cacheBits) / 8;
            m_cache = (m_cache << (8 * take)) | (word >> (64 - 8 * take));
            m_cacheBits += 8 * take;
            m_next += take;
            m_pulled += take;
        } else {
            // Fewer than eight bytes are left in the ring, so a word load would run past its valid
            // data; they go in one by one.
            m_cache = (m_cache << 8) | m_buffer[m_next++];
            m_cacheBits += 8;
            ++m_pulled;
        }
    }
    return true;
}

// Reads 0 to 32 bits, first bit highest. Zero bits succeed with the value 0; on failure the value
// is 0 as well and no cached bit is used up.
bool LFLACBitStream::ReadBits(uint32_t& value, uint32_t bits)
{
    value = 0;
    if (bits == 0)
        return true;
    if (bits > 32)
        return false;
    if (m_cacheBits < bits && !Refill(bits))
        return false;
    m_cacheBits -= bits;
    // Bits already used stay in the cache above m_cacheBits, so each reader has to mask them or
    // shift them out.
    value = static_cast<uint32_t>((m_cache >> m_cacheBits) & ((uint64_t(1) << bits) - 1));
    return true;
}

bool LFLACBitStream::ReadSigned(int32_t& value, uint32_t bits)
{
    uint32_t v;
    if (bits == 0 || !ReadBits(v, bits))
        return false;
    // Flipping the sign bit and subtracting it extends the sign without a branch. With 4 bits,
    // 1101 is 13: 13 ^ 8 = 5 and 5 - 8 = -3.
    const uint32_t sign = uint32_t(1) << (bits - 1);
    value = static_cast<int32_t>((v ^ sign) - sign);
    return true;
}

// Counts zero bits up to the next one bit, which is used up too: 0001 gives 3 and takes four bits.
// The limit ends the count early when damaged data holds a long run of zeros.
bool LFLACBitStream::ReadUnary(uint32_t& zeros, uint32_t limit)
{
    zeros = 0;
    for (;;) {
        if (m_cacheBits) {
            // Moves the unread bits to the top and pushes the used ones out. An empty cache would
            // need a shift by 64, which is why the test above comes first.
            const uint64_t top = m_cache << (64 - m_cacheBits);
            if (top) {
                const uint32_t run = static_cast<uint32_t>(__builtin_clzll(top));
                zeros += run;
                m_cacheBits -= run + 1;
                return zeros <= limit;
            }
            zeros += m_cacheBits;
            m_cacheBits = 0;
            if (zeros > limit)
                return false;
        }
        if (!Refill(8))
            return false;
    }
}

// Reads count Rice codes: a unary quotient, then k remainder bits. The joined number has its sign
// folded into the lowest bit. With k = 2, the bits 001 11 give quotient 2 and remainder 3, so u =
// 11 and the value is -6; u = 10 would give 5.
bool LFLACBitStream::ReadRice(int32_t* to, uint32_t count, uint32_t k)
{
    // The quotient and remainder together must fit 32 bits.
    const uint32_t limit = k >= 32 ? 0 : 0xFFFFFFFFu >> k;
    const uint64_t mask = k >= 32 ? 0 : (uint64_t(1) << k) - 1;
    for (uint32_t i = 0; i < count; ++i) {
        // A refill that fails near the end of the file is no error yet: the cache may still hold
        // the last codes, and the slow path below reports a real shortage.
        if (m_cacheBits < 40)
            Refill(56);
        // Most values lie wholly in the cache: quotient and remainder at once.
        if (m_cacheBits && k < 32) {
            const uint64_t top = m_cache << (64 - m_cacheBits);
            const uint32_t run = top ? static_cast<uint32_t>(__builtin_clzll(top)) : 64;
            // When the cache holds no one bit, run is 64 and this test fails, since the cache has
            // at most 63 bits. The slow path then follows the run across refills.
            if (run + 1 + k <= m_cacheBits && run <= limit) {
                m_cacheBits -= run + 1 + k;
                const uint32_t u = (run << k) | static_cast<uint32_t>((m_cache >> m_cacheBits) & mask);
                to[i] = static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
                continue;
            }
        }
        uint32_t q, r;
        if (!ReadUnary(q, limit) || !ReadBits(r, k))
            return false;
        const uint32_t u = (k ? q << k : q) | r;
        to[i] = static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
    }
    return true;
}

// --- Frame header ---

bool LFLACFrameHeader::Read(LFLACBitStream& bits)
{
    static const uint32_t kRates[12] = {0,     88200, 176400, 192000, 8000,  16000,
                                        22050, 24000, 32000,  44100,  48000, 96000};
    // A zero entry means that the code gives no size here; the stream's own sample size is used
    // instead.
    static const int kSampleSizes[8] = {0, 8, 12, 0, 16, 20, 24, 0};
    valid = false;
    uint32_t v;
    // The first 15 bits are fixed; the last one tells whether the blocks vary in size, and so
    // whether the number below counts samples or frames.
    if (!bits.ReadBits(v, 16) || (v & 0xFFFE) != 0xFFF8)
        return false;
    variableBlockSize = (v & 1) != 0;
    if (!bits.ReadBits(v, 16))
        return false;
    const uint32_t sizeCode = v >> 12, rateCode = (v >> 8) & 15, channelCode = (v >> 4) & 15, sizeBits = (v >> 1) & 7;
    // These codes have no meaning here, so a chance sync code in compressed data is often refused
    // at this point, before more is read.
    if (sizeCode == 0 || rateCode == 15 || channelCode > 10)
        return false;

    // The frame or sample number, coded like UTF-8 (up to 36 bits).
    if (!bits.ReadBits(v, 8))
        return false;
    int extra;
    uint64_t n;
    if (v < 0x80) {
        extra = 0;
        n = v;
    } else if (v < 0xC0 || v == 0xFF) {
        // 0x80 to 0xBF can only continue a number, and 0xFF has no end to its run of ones.
        return false;
    } else {
        // Each further one bit after the first two announces another byte of six bits. C4 80 has
        // one extra byte: 4 from the first, then (4 << 6) | 0 = 256. For FE there are six, and the
        // first byte itself adds nothing.
        extra = 1;
        while (extra < 6 && (v & (0x40u >> extra)))
            ++extra;
        n = extra < 6 ? v & (0x3Fu >> extra) : 0;
    }
    for (int i = 0; i < extra; ++i) {
        if (!bits.ReadBits(v, 8) || (v & 0xC0) != 0x80)
            return false;
        n = (n << 6) | (v & 0x3F);
    }
    number = n;

    // Codes 2 to 5 give 576 to 4608 and codes 8 to 15 give 256 to 32768, doubling at each step:
    // code 12 is 256 << 4 = 4096. Codes 6 and 7 store the size less one in bytes that follow the
    // number.
    if (sizeCode == 1)
        blockSize = 192;
    else if (sizeCode <= 5)
        blockSize = 576u << (sizeCode - 2);
    else if (sizeCode == 6 || sizeCode == 7) {
        if (!bits.ReadBits(v, sizeCode == 6 ? 8 : 16))
            return false;
        blockSize = v + 1;
    } else
        blockSize = 256u << (sizeCode - 8);

    if (rateCode == 0)
        sampleRate = streamSampleRate;
    else if (rateCode < 12)
        sampleRate = kRates[rateCode];
    else {
        // These bytes come after those of the block size, so the two parts cannot change places.
        // Code 12 counts in kHz, 13 in Hz and 14 in tens of Hz.
        if (!bits.ReadBits(v, rateCode == 12 ? 8 : 16))
            return false;
        sampleRate = rateCode == 12 ? v * 1000 : rateCode == 13 ? v : v * 10;
    }

    bitsPerSample = kSampleSizes[sizeBits] ? kSampleSizes[sizeBits] : streamBitsPerSample;
    if (channelCode < 8) {
        channels = static_cast<int>(channelCode) + 1;
        channelAssignment = 0;
    } else {
        channels = 2;
        // Codes 8, 9 and 10 become 1 for left and side, 2 for side and right, 3 for mid and side;
        // 0 stands for independent channels.
        channelAssignment = static_cast<int>(channelCode) - 7;
    }

    // Taken before the stored CRC is read, which would otherwise be counted in. It covers the
    // bytes since ResetCRC, so that call must come right before the sync code.
    const uint8_t computed = bits.GetCRC8();
    if (!bits.ReadBits(v, 8))
        return false;
    crc8 = static_cast<uint8_t>(v);
    if (crc8 != computed)
        return false;
    valid = true;
    return true;
}

// --- Residual ---

bool LFLACResidual::Reserve(uint32_t samples)
{
    if (samples <= capacity && decoded)
        return true;
    // The old values are not carried over, as Read writes the array afresh. The old array goes
    // only once the new one exists, so a failure leaves the object as it was.
    int32_t* grown = LSoundLargeArrayNew<int32_t>(samples, kFLACResidualThreshold);
    if (!grown)
        return false;
    delete[] decoded;
    decoded = grown;
    capacity = samples;
    return true;
}

void LFLACResidual::Free()
{
    delete[] decoded;
    decoded = nullptr;
    capacity = 0;
}

// Fills decoded with blockSize - predictorOrder values. The first one belongs to sample
// predictorOrder, since the samples before it are stored as they are.
bool LFLACResidual::Read(LFLACBitStream& bits, uint32_t blockSize, int predictorOrder)
{
    uint32_t v;
    if (!bits.ReadBits(v, 6))
        return false;
    const uint32_t method = v >> 4, order = v & 15;
    // Methods 2 and 3 are reserved: nothing can be made of them.
    if (method > 1 || order > kMaxPartitionOrder)
        return false;
    // The block is cut into equal partitions, the first one shorter by the predictor order. With
    // 4096 samples, order 3 and predictor order 8 there are 8 partitions of 512; the first holds
    // 504, which makes 4088 values in all.
    const uint32_t partitions = 1u << order;
    const uint32_t partitionSamples = blockSize >> order;
    // The last of these tests keeps the first partition's count from wrapping below zero, and the
    // first two make the partitions fill the block exactly.
    if (blockSize < partitions || (blockSize & (partitions - 1)) != 0 ||
        partitionSamples < static_cast<uint32_t>(predictorOrder))
        return false;
    if (!Reserve(blockSize))
        return false;
    partitionOrder = static_cast<int>(order);
    if (partitionOrder > largestOrder)
        largestOrder = partitionOrder;

    const uint32_t parameterBits = method == 0 ? 4 : 5;
    // A parameter of all ones, 15 or 31, is no Rice parameter: the partition then holds plain
    // signed values of a width given in the next five bits, and a width of 0 means all zeros.
    const uint32_t escape = (1u << parameterBits) - 1;
    int32_t* to = decoded;
    for (uint32_t p = 0; p < partitions; ++p) {
        const uint32_t count = partitionSamples - (p == 0 ? static_cast<uint32_t>(predictorOrder) : 0);
        uint32_t parameter;
        if (!bits.ReadBits(parameter, parameterBits))
            return false;
        if (parameter == escape) {
            uint32_t raw;
            if (!bits.ReadBits(raw, 5))
                return false;
            for (uint32_t i = 0; i < count; ++i)
                if (raw == 0)
                    to[i] = 0;
                else if (!bits.ReadSigned(to[i], raw))
                    return false;
        } else if (!bits.ReadRice(to, count, parameter)) {
            return false;
        }
        to += count;
    }
    return true;
}

// --- Subframe ---

void LFLACSubFrame::Free()
{
    // The capacity goes back to 0 with the buffer, so the next Read allocates again instead of
    // writing through a null pointer.
    delete[] output;
    output = nullptr;
    outputCapacity = 0;
    residual.Free();
}

// Reads one channel's part of a frame into samples, still undivided between left, right, mid and
// side. The header must already have been read, since block size, sample size and channel roles
// come from it.
bool LFLACSubFrame::Read(LFLACBitStream& bits, const LFLACFrameHeader& frame, int channel)
{
    header = &frame;
    const uint32_t blockSize = frame.blockSize;
    // A difference of two samples needs one bit more than they do: in a 16-bit stream the side
    // channel has 17-bit values.
    const bool side = ((frame.channelAssignment == 1 || frame.channelAssignment == 3) && channel == 1) ||
                      (frame.channelAssignment == 2 && channel == 0);
    sampleSize = frame.bitsPerSample + (side ? 1 : 0);
    if (blockSize == 0 || blockSize > static_cast<uint32_t>(kSampleRoom) || sampleSize < 1 || sampleSize > 32)
        return false;
    // Grown for later use: only the assembly after the frame's CRC check writes to it.
    if (blockSize > outputCapacity) {
        float* grown = new (std::nothrow) float[blockSize];
        if (!grown)
            return false;
        delete[] output;
        output = grown;
        outputCapacity = blockSize;
    }

    uint32_t v;
    if (!bits.ReadBits(v, 8) || (v & 0x80))
        return false;
    const uint32_t code = (v >> 1) & 0x3F;
    wastedBits = 0;
    if (v & 1) {
        uint32_t zeros;
        if (!bits.ReadUnary(zeros, static_cast<uint32_t>(sampleSize)))
            return false;
        // The unary count is one less than the number of low zero bits that were left out. With
        // 16-bit samples and 4 such bits, values are read as 12 bits and moved up by 4 at the end.
        wastedBits = static_cast<int>(zeros) + 1;
        // At least one bit must remain, or the values would have no width to read.
        if (wastedBits >= sampleSize)
            return false;
    }
    const uint32_t n = static_cast<uint32_t>(sampleSize - wastedBits);

    if (code == 0) {
        type = kConstant;
        order = 0;
        int32_t value;
        if (!bits.ReadSigned(value, n))
            return false;
        for (uint32_t i = 0; i < blockSize; ++i)
            samples[i] = value;
    } else if (code == 1) {
        type = kVerbatim;
        order = 0;
        for (uint32_t i = 0; i < blockSize; ++i)
            if (!bits.ReadSigned(samples[i], n))
                return false;
    } else if ((code >= 8 && code <= 12) || code >= 32) {
        // Codes 8 to 12 are fixed predictors of order 0 to 4, and codes 32 to 63 are linear
        // prediction of order 1 to 32.
        type = code >= 32 ? kLPC : kFixed;
        order = code >= 32 ? static_cast<int>(code) - 31 : static_cast<int>(code) - 8;
        if (static_cast<uint32_t>(order) > blockSize)
            return false;
        // The first order samples are stored whole, because the predictor needs that many before
        // it; they come ahead of the coefficients in the stream.
        for (int i = 0; i < order; ++i) {
            if (!bits.ReadSigned(samples[i], n))
                return false;
            warmUp[i] = samples[i];
        }
        if (type == kLPC) {
            if (!bits.ReadBits(v, 4) || v == 15)
                return false;
            // Stored less one, with 15 refused above, so coefficients have 1 to 15 bits.
            precision = static_cast<int>(v) + 1;
            if (!bits.ReadBits(v, 5))
                return false;
            shift = static_cast<int>(v);
            for (int i = 0; i < order; ++i)
                if (!bits.ReadSigned(coefficients[i], static_cast<uint32_t>(precision)))
                    return false;
        }
        // The residual has to be complete before the restore step, which adds it to predictions
        // made from samples restored just before.
        if (!residual.Read(bits, blockSize, order))
            return false;
        if (type == kLPC)
            RestoreLPC(blockSize);
        else
            RestoreFixed(blockSize);
    } else {
        return false;
    }

    // Comes last, because warm-up samples, residual and prediction all work on the shortened
    // values. The shift is done unsigned so that a sign bit cannot make it undefined.
    if (wastedBits)
        for (uint32_t i = 0; i < blockSize; ++i)
            samples[i] = static_cast<int32_t>(static_cast<uint32_t>(samples[i]) << wastedBits);
    return true;
}

// Rebuilds samples from a fixed polynomial through the ones before. With order 2, after 10 and 13
// the prediction is 2 * 13 - 10 = 16, and a residual of -1 makes the sample 15. Order 0 predicts
// 0, so the residual is the sample.
void LFLACSubFrame::RestoreFixed(uint32_t blockSize)
{
    const int32_t* r = residual.decoded;
    int32_t* s = samples;
    // Wider sums: a damaged stream may wrap, never overflow.
    for (uint32_t i = static_cast<uint32_t>(order); i < blockSize; ++i) {
        int64_t p = 0;
        switch (order) {
        case 1:
            p = s[i - 1];
            break;
        case 2:
            p = 2 * int64_t(s[i - 1]) - s[i - 2];
            break;
        case 3:
            p = 3 * (int64_t(s[i - 1]) - s[i - 2]) + s[i - 3];
            break;
        case 4:
            p = 4 * (int64_t(s[i - 1]) + s[i - 3]) - 6 * int64_t(s[i - 2]) - s[i - 4];
            break;
        default:
            break;
        }
        // The residual has no warm-up entries, hence the index i - order. The 64-bit sum is cut to
        // its low 32 bits.
        s[i] = static_cast<int32_t>(static_cast<uint64_t>(p + r[i - order]));
    }
}

namespace {

// The prediction of one order, its coefficients held in registers: the
// compiler unrolls the sum for each order. Sums wrap in 32 bits, as the
// caller has checked that they fit.
template <int Order>
void FLACRestoreLPC32(int32_t* s, const int32_t* r, const int32_t* coefficients, int shift, uint32_t blockSize)
{
    uint32_t c[Order];
    for (int j = 0; j < Order; ++j)
        c[j] = static_cast<uint32_t>(coefficients[j]);
    for (uint32_t i = Order; i < blockSize; ++i) {
        uint32_t sum = 0;
        // Coefficient 0 goes with the newest sample and the last one with the oldest.
        for (int j = 0; j < Order; ++j)
            sum += c[j] * static_cast<uint32_t>(s[i - 1 - j]);
        // The sum is added up unsigned so that wrapping is defined, but has to be signed again
        // before the shift, or a negative prediction would turn into a large positive one.
        s[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(sum) >> shift) +
                                    static_cast<uint32_t>(r[i - Order]));
    }
}

template <int Order>
void FLACRestoreLPC64(int32_t* s, const int32_t* r, const int32_t* coefficients, int shift, uint32_t blockSize)
{
    int64_t c[Order];
    for (int j = 0; j < Order; ++j)
        c[j] = coefficients[j];
    for (uint32_t i = Order; i < blockSize; ++i) {
        // Products of 32-bit samples and 15-bit coefficients, at most 32 of them, stay well within
        // 64 bits.
        int64_t sum = 0;
        for (int j = 0; j < Order; ++j)
            sum += c[j] * s[i - 1 - j];
        s[i] = static_cast<int32_t>(static_cast<uint64_t>((sum >> shift) + r[i - Order]));
    }
}

using FLACRestoreFunction = void (*)(int32_t*, const int32_t*, const int32_t*, int, uint32_t);

// The pack holds 0 to 31 and each entry is built for one more, so the function for an order is
// found at order - 1.
template <int... Orders>
struct FLACRestoreFunctions {
    FLACRestoreFunction narrow[sizeof...(Orders)] = {&FLACRestoreLPC32<Orders + 1>...};
    FLACRestoreFunction wide[sizeof...(Orders)] = {&FLACRestoreLPC64<Orders + 1>...};
};

template <int... Orders>
constexpr FLACRestoreFunctions<Orders...> FLACMakeRestoreFunctions(std::integer_sequence<int, Orders...>)
{
    return {};
}

// Every order a stream may use (1 to 32).
constexpr auto kFLACRestore = FLACMakeRestoreFunctions(std::make_integer_sequence<int, 32>());

} // namespace

void LFLACSubFrame::RestoreLPC(uint32_t blockSize)
{
    const int32_t* r = residual.decoded;
    int32_t* s = samples;
    if (order < 1 || order > 32 || static_cast<uint32_t>(order) > blockSize)
        return;
    // The bits that adding up order terms can need, rounded up. For 16-bit samples, 12-bit
    // coefficients and order 8 the sum takes 16 + 12 + 3 = 31 bits and runs narrow; with 24-bit
    // samples it takes 39 and runs wide.
    int orderBits = 0;
    while ((1 << orderBits) < order)
        ++orderBits;
    // 32 bits hold every sum when sample, coefficient and term count fit.
    if (sampleSize + precision + orderBits <= 32)
        kFLACRestore.narrow[order - 1](s, r, coefficients, shift, blockSize);
    else
        kFLACRestore.wide[order - 1](s, r, coefficients, shift, blockSize);
}

// --- Linear prediction state ---

template <class T>
LLPC<T>::LLPC(int order, int fftLog2) : m_order(order), m_fftSize(1 << fftLog2)
{
    // None of these allocations throws. A missing one clears m_ok, and the destructor can still
    // run, as delete[] accepts null.
    m_coefficients = new (std::nothrow) double[order + 1]();
    m_reflection = new (std::nothrow) double[order + 1]();
    m_work = new (std::nothrow) unsigned char[131072]();
    m_real = new (std::nothrow) double[m_fftSize]();
    m_imaginary = new (std::nothrow) double[m_fftSize]();
    m_bytes = 2 * (order + 1) * sizeof(double) + 131072 + 2 * m_fftSize * sizeof(double);
    m_ok = m_coefficients && m_reflection && m_work && m_real && m_imaginary;
    // Thirteen windows, from 16 values up to 16 << 12 = 65536, doubling each time.
    for (int k = 0; k < 13; ++k) {
        const int n = 16 << k;
        m_windows[k] = new (std::nothrow) double[n];
        if (!m_windows[k]) {
            m_ok = false;
            // The loop goes on after a failure, so every entry of m_windows is set before the
            // destructor walks over them.
            continue;
        }
        // The other values of a window stay uninitialized, unlike the arrays above, which start as
        // zeros.
        m_windows[k][0] = -1.0;
        m_bytes += n * sizeof(double);
    }
}

template <class T>
LLPC<T>::~LLPC()
{
    delete[] m_coefficients;
    delete[] m_reflection;
    delete[] m_work;
    delete[] m_real;
    delete[] m_imaginary;
    for (double* window : m_windows)
        delete[] window;
}

// The members are defined in this source file, so other units can link only against the types
// instantiated here.
template class LLPC<int>;

// --- Frame ---

LFLACFrame::LFLACFrame(const LFLACMetaDataBlockStreamInfo& info, unsigned char flag)
    : m_maxBlockSize(info.maxBlockSize), m_channels(info.channels),
      m_variableBlockSize(info.minBlockSize != info.maxBlockSize),
      m_totalSamples(info.totalSamples), m_lpc(32, 12)
{
    std::memcpy(m_md5, info.md5, sizeof(m_md5));
    m_header.streamSampleRate = info.sampleRate;
    m_header.streamBitsPerSample = info.bitsPerSample;
    m_frameBuffer = new (std::nothrow) unsigned char[kFrameBufferBytes]();
    // The fixed buffers are counted whether or not they could be had; the arrays below are added
    // only after they were allocated.
    m_bytes += kCircularBytes + kStagingBytes + kFrameBufferBytes + m_lpc.GetAllocatedBytes();
    for (unsigned char*& buffer : m_sampleBuffers) {
        buffer = new (std::nothrow) unsigned char[kSampleBufferBytes];
        m_bytes += kSampleBufferBytes;
        if (!buffer)
            m_failed = true;
    }
    if (!m_frameBuffer || !m_lpc.IsOK() || !m_bits.IsOK())
        m_failed = true;
    // Comes before the count is used as an array size. The subframes are not allocated on this
    // path, which the users of m_subFrames have to test for.
    if (m_channels < 1 || m_channels > 8) {
        m_failed = true;
        return;
    }
    m_subFrames = LSoundLargeArrayNew<LFLACSubFrame>(static_cast<uint64_t>(m_channels), kFLACSubFrameThreshold);
    if (!m_subFrames) {
        m_failed = true;
        return;
    }
    m_bytes += sizeof(LFLACSubFrame) * m_channels;
    // Residuals for one block per channel, grown when a larger block comes.
    const uint32_t blockRoom = m_maxBlockSize ? m_maxBlockSize : 65535;
    for (int c = 0; c < m_channels; ++c) {
        LFLACSubFrame& sub = m_subFrames[c];
        sub.flag = flag;
        if (!sub.residual.Reserve(blockRoom)) {
            m_failed = true;
            continue;
        }
        m_bytes += blockRoom * sizeof(int32_t);
    }
}

LFLACFrame::~LFLACFrame()
{
    // The subframes' own buffers go first, while the array that holds their pointers still exists.
    if (m_subFrames)
        for (int c = 0; c < m_channels; ++c)
            m_subFrames[c].Free();
    delete[] m_subFrames;
    delete[] m_frameBuffer;
    for (unsigned char* buffer : m_sampleBuffers)
        delete[] buffer;
}

uint64_t LFLACFrame::GetAllocatedBytes() const
{
    return m_bytes;
}

// Takes the frame back to its state before the first ReadFrame, except that m_failed stays. The
// outputs are freed, so pointers from GetOutput end here. With m_started cleared, the next
// ReadFrame begins at whatever position the file has then.
void LFLACFrame::Clear()
{
    m_bits.Release();
    m_header.valid = false;
    m_lostSync = false;
    m_atEnd = false;
    m_started = false;
    m_pastSearchLimit = false;
    m_searchedTo = 0;
    if (m_subFrames)
        for (int c = 0; c < m_channels; ++c)
            m_subFrames[c].Free();
}

// True means that a whole, checked frame is in the outputs. False without IsAtEnd means one failed
// attempt: calling again searches on from there. False with IsAtEnd ends the reading.
bool LFLACFrame::ReadFrame(LFLACStreamFile& file)
{
    m_header.valid = false;
    if (!m_failed && !m_started) {
        m_started = true;
        // The search bound is measured from here until a first good frame moves it.
        m_goodEnd = file.position;
        if (!m_bits.Restart(file, file.position))
            m_failed = true;
    }
    if (m_failed || !m_subFrames) {
        m_atEnd = true;
        return false;
    }
    m_atEnd = false;
    if (m_lostSync) {
        // Byte by byte to the next sync code; the header is read from it.
        uint32_t previous = 0;
        for (;;) {
            uint32_t byte;
            // Counted from the end of the last good frame, not from where this call began, so the
            // bound holds over many failed attempts together.
            if (m_bits.GetByteOffset() - m_goodEnd > kMaxBytesWithoutFrame) {
                m_pastSearchLimit = m_atEnd = true;
                return false;
            }
            if (!m_bits.ReadBits(byte, 8)) {
                m_atEnd = true;
                return false;
            }
            // The last byte carries over from step to step, so a sync code is found at each byte
            // offset. The second byte may be F8 or F9, for equal or varying block sizes.
            if (previous == 0xFF && (byte & 0xFE) == 0xF8) {
                // Goes back over the two sync bytes, because the header reader expects to read
                // them itself.
                if (!m_bits.Restart(file, m_bits.GetByteOffset() - 2)) {
                    m_failed = m_atEnd = true;
                    return false;
                }
                break;
            }
            previous = byte;
        }
    }
    if (m_bits.AtEnd()) {
        m_atEnd = true;
        return false;
    }
    m_frameStart = m_bits.GetByteOffset();
    // Both frame checks count from the first sync byte, so they start anew here, before any bit of
    // the header is read.
    m_bits.ResetCRC();
    if (Decode(file)) {
        m_lostSync = false;
        m_goodEnd = m_bits.GetByteOffset();
        return true;
    }
    // The search waits for the next call, so the caller gets a chance to stop after each failure.
    m_lostSync = true;
    if (!m_header.valid) {
        // A refused header: the search goes on from just after its sync
        // code, which is a few bytes back.
        if (!m_bits.Restart(file, m_frameStart + 1))
            m_failed = m_atEnd = true;
    } else {
        // Bad data after a good header: a cut frame may have run into the
        // next one, so the search goes back to just after this sync, once
        // for each stretch of the file; within a stretch already gone over
        // it goes on from where the data went wrong.
        m_header.valid = false;
        m_bits.AlignToByte();
        // Say a frame at 1000 goes wrong at 5000: m_searchedTo becomes 5000 and the search starts
        // again at 1001. A false sync at 3000 that goes wrong at 4000 lies below 5000, so the
        // search goes on from 4000. This bounds how often the same bytes are read.
        if (m_frameStart >= m_searchedTo) {
            m_searchedTo = m_bits.GetByteOffset();
            if (!m_bits.Restart(file, m_frameStart + 1))
                m_failed = m_atEnd = true;
        }
    }
    return false;
}

// Reads a frame from its header to its closing CRC. The samples reach the outputs only after that
// CRC matches, so a damaged frame does not overwrite them with noise.
bool LFLACFrame::Decode(LFLACStreamFile& file)
{
    if (!m_header.Read(m_bits))
        return false;
    // The subframes are those of the stream's channels.
    if (m_header.channels != m_channels) {
        // Clearing the flag makes ReadFrame treat this like a refused header and search on from
        // just after the sync code.
        m_header.valid = false;
        return false;
    }
    for (int c = 0; c < m_channels; ++c)
        if (!m_subFrames[c].Read(m_bits, m_header, c))
            return false;
    // The padding bits belong to the bytes that the CRC covers, so the alignment has to come
    // before the CRC is taken, and the stored value is read after both.
    m_bits.AlignToByte();
    const uint16_t crc = m_bits.GetCRC16();
    uint32_t stored;
    if (!m_bits.ReadBits(stored, 16) || stored != crc)
        return false;
    switch (m_header.bitsPerSample) {
    case 8:
        AssembleFrame(127.0f);
        break;
    case 16:
        AssembleFrame(32767.0f);
        break;
    case 24:
        AssembleFrame24();
        break;
    default:
        AssembleFrameWide();
        break;
    }
    return true;
}

void LFLACFrame::DecorrelateChannels()
{
    if (m_header.channelAssignment == 0 || m_channels != 2)
        return;
    int32_t* a = m_subFrames[0].samples;
    int32_t* b = m_subFrames[1].samples;
    const uint32_t n = m_header.blockSize;
    switch (m_header.channelAssignment) {
    case 1: // left, side
        // The second channel holds left minus right, so left minus that gives right back. The sums
        // are 64 bits wide so that damaged values cannot overflow.
        for (uint32_t i = 0; i < n; ++i)
            b[i] = static_cast<int32_t>(int64_t(a[i]) - b[i]);
        break;
    case 2: // side, right
        for (uint32_t i = 0; i < n; ++i)
            a[i] = static_cast<int32_t>(int64_t(a[i]) + b[i]);
        break;
    default: // mid, side
        for (uint32_t i = 0; i < n; ++i) {
            const int64_t side = b[i];
            // Mid lost its lowest bit when it was halved, but sum and difference are both odd or
            // both even, so side still has it. Left 7 and right 4 are stored as side 3 and mid 5:
            // 5 * 2 + 1 = 11, then (11 + 3) / 2 = 7 and (11 - 3) / 2 = 4.
            const int64_t mid = int64_t(a[i]) * 2 + (side & 1);
            a[i] = static_cast<int32_t>((mid + side) >> 1);
            b[i] = static_cast<int32_t>((mid - side) >> 1);
        }
        break;
    }
}

void LFLACFrame::Decorrelate()
{
    DecorrelateChannels();
    // A damaged stream can predict past its sample size; the source
    // promises samples within full scale.
    const int bits = m_header.bitsPerSample < 2 ? 2 : m_header.bitsPerSample > 32 ? 32 : m_header.bitsPerSample;
    // For 16 bits the range is -32768 to 32767. The limits are 64-bit values so that the shift
    // also works for a size of 32.
    const int64_t high = (int64_t(1) << (bits - 1)) - 1, low = -high - 1;
    for (int c = 0; c < m_channels; ++c) {
        int32_t* s = m_subFrames[c].samples;
        for (uint32_t i = 0; i < m_header.blockSize; ++i)
            s[i] = s[i] > high ? static_cast<int32_t>(high) : s[i] < low ? static_cast<int32_t>(low) : s[i];
    }
}

// The divisor is the largest positive value of the sample size, so 32767 becomes exactly 1.0 and
// -32768 lands slightly below -1.0.
void LFLACFrame::AssembleFrame(float divisor)
{
    Decorrelate();
    for (int c = 0; c < m_channels; ++c) {
        const int32_t* s = m_subFrames[c].samples;
        float* out = m_subFrames[c].output;
        uint32_t i = 0;
#if defined(__SSE2__)
        // Four at a time; the division rounds as the single one does.
        const __m128 d = _mm_set1_ps(divisor);
        for (; i + 4 <= m_header.blockSize; i += 4)
            _mm_storeu_ps(out + i,
                          _mm_div_ps(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))), d));
#endif
        // Takes the last one to three samples after the groups of four, or all of them without
        // SSE2.
        for (; i < m_header.blockSize; ++i)
            out[i] = static_cast<float>(s[i]) / divisor;
    }
}

void LFLACFrame::AssembleFrame24()
{
    Decorrelate();
    for (int c = 0; c < m_channels; ++c) {
        const int32_t* s = m_subFrames[c].samples;
        float* out = m_subFrames[c].output;
        // Scaled as a 32-bit sample: the value is moved up by 8 bits and divided by the largest
        // 32-bit one. The work is done in double, as the product needs more bits than a float has.
        for (uint32_t i = 0; i < m_header.blockSize; ++i)
            out[i] = static_cast<float>(double(s[i]) * 256.0 / 2147483647.0);
    }
}

void LFLACFrame::AssembleFrameWide()
{
    // Other sizes (12, 20 bits ...) on the scale of their largest value.
    Decorrelate();
    const int bits = m_header.bitsPerSample < 2 ? 2 : m_header.bitsPerSample > 32 ? 32 : m_header.bitsPerSample;
    // For 20 bits this is 524287, for 12 bits 2047.
    const double peak = static_cast<double>((uint64_t(1) << (bits - 1)) - 1);
    for (int c = 0; c < m_channels; ++c) {
        const int32_t* s = m_subFrames[c].samples;
        float* out = m_subFrames[c].output;
        for (uint32_t i = 0; i < m_header.blockSize; ++i)
            out[i] = static_cast<float>(double(s[i]) / peak);
    }
}

// --- Source ---

LFLACSource::LFLACSource(LReadFile& file, const LFLACMetaDataBlockHeader& header,
                         const LFLACMetaDataBlockStreamInfo& info)
    : LSoundSourceBase(static_cast<int>(info.sampleRate), info.channels, kLSoundPeakPCM), m_header(header),
      m_info(info)
{
    // Must be known before the metadata is read, which checks each block's length against it.
    m_file.size = static_cast<long long>(file.GetSize64());
    const bool blocksRead = header.last || ReadMetaDataBlocks(file);
    // The first frame follows the last metadata block, so the position is taken here, before the
    // descriptor leaves the file object.
    const int64_t at = file.Tell64();
    m_firstFrame = at > 0 ? at : 0;
    // From here on the source owns the descriptor, and its destructor closes it on the error paths
    // below too.
    m_file.fd = LSoundTakeFileOver(file);
    if (m_file.fd < 0) {
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    // 32 bits would need a 33-bit side channel.
    if (!blocksRead || info.channels < 1 || info.channels > 8 || info.bitsPerSample < 4 || info.bitsPerSample > 31) {
        SetError(kLSoundErrorFormat);
        return;
    }
    m_frame = new (std::nothrow) LFLACFrame(info, 0);
    if (!m_frame || m_frame->HasFailed()) {
        SetError(kLSoundErrorMemory);
        return;
    }
    m_file.position = m_firstFrame;
    FindEnd();
}

void LFLACSource::FindEnd()
{
    // The declared total is only a hint: damage sets it to anything. The
    // frames say where the stream starts and ends.
    Restart(m_firstFrame);
    bool found = false;
    // Failed attempts are passed over until a frame decodes or the reader gives up, so damage at
    // the start does not spoil the whole stream.
    while (!(found = m_frame->ReadFrame(m_file)) && !m_frame->IsAtEnd()) {
    }
    if (!found) {
        SetError(kLSoundErrorFormat, m_frame->IsPastSearchLimit()
                                         ? "no FLAC frame in the first 8 MB after the header"
                                         : "the stream holds no decodable FLAC frame");
        return;
    }
    // In a stream of equal blocks the header counts frames, so a sample position needs this size.
    // Frame 100 at 4096 starts at 409600; if that last frame has 1000 samples, the end is 410600.
    const uint32_t nominal = m_frame->GetHeader().blockSize;
    long long last = -1;
    // The last frame, from the file's tail: windows growing to the search
    // bound.
    for (long long window = 65536;; window *= 4) {
        // A window can start in the middle of a frame; the first attempt there fails and the
        // search finds the next sync code.
        const long long from = m_file.size - window > m_firstFrame ? m_file.size - window : m_firstFrame;
        Restart(from);
        for (;;) {
            if (m_frame->ReadFrame(m_file)) {
                const LFLACFrameHeader& h = m_frame->GetHeader();
                const uint64_t first = h.variableBlockSize ? h.number : h.number * nominal;
                // Larger sample numbers are left out, which also keeps the sum within a long long.
                // Each later frame replaces the value, so the last good one sets the end.
                if (first < (1ULL << 40))
                    last = static_cast<long long>(first + h.blockSize);
            } else if (m_frame->IsAtEnd()) {
                break;
            }
        }
        // Stops once a frame was found, the window covers the whole stream, or it has reached the
        // bound; otherwise the next window is four times as large.
        if (last >= 0 || from == m_firstFrame || window >= LFLACFrame::kMaxBytesWithoutFrame)
            break;
    }
    if (last >= 0) {
        m_end = last;
    } else {
        // No frame near the end: what the bytes can hold at most (a frame
        // takes eight bytes at least) bounds the declared total, and the
        // reading ends where the frames do.
        const long long room = ((m_file.size - m_firstFrame) / 8 + 1) * 65535;
        const long long declared = static_cast<long long>(m_info.totalSamples);
        m_end = declared > 0 ? (declared < room ? declared : room) : CountSamples();
    }
    // The search left the decoder near the tail; reading has to begin at the first frame.
    Restart(m_firstFrame);
}

LFLACSource::~LFLACSource()
{
    delete[] m_seekTable;
    delete m_frame;
    if (m_file.fd >= 0)
        close(m_file.fd);
}

bool LFLACSource::ReadMetaDataBlocks(LReadFile& file)
{
    for (;;) {
        LFLACMetaDataBlockHeader block;
        if (!block.Read(file))
            return false;
        const int64_t start = file.Tell64();
        // Stream info may not come a second time, and a block that runs past the end of the file
        // means a damaged length.
        if (block.type == 0 || start < 0 || start + block.length > m_file.size)
            return false;
        // A failed or partly read table is no error, as seeking works without one. Later tables
        // are passed over once one is held.
        if (block.type == 3 && !m_seekTable)
            ReadSeekTable(file, block.length);
        // Goes to the block's end by its length, however much of it ReadSeekTable has used.
        if (!file.Seek64(start + block.length))
            return false;
        if (block.last)
            return true;
    }
}

bool LFLACSource::ReadSeekTable(LReadFile& file, uint32_t length)
{
    // A point takes 18 bytes: 8 for the sample, 8 for the offset from the first frame, 2 for the
    // frame's sample count. Bytes left over after the last whole point are ignored.
    const uint32_t count = length / 18;
    if (count == 0)
        return false;
    m_seekTable = new (std::nothrow) LFLACSeekPoint[count];
    if (!m_seekTable)
        return false;
    unsigned char point[18];
    for (uint32_t i = 0; i < count; ++i) {
        if (file.Read(point, 18) != 18)
            break;
        // Placeholders (sample number all ones) are left out.
        const uint64_t sample = FLACBigEndian64(point);
        if (sample == UINT64_MAX)
            continue;
        // Indexed by the points kept so far, not by i, so skipped placeholders leave no holes.
        m_seekTable[m_seekPoints].sample = sample;
        m_seekTable[m_seekPoints].offset = FLACBigEndian64(point + 8);
        m_seekTable[m_seekPoints].frameSamples = static_cast<uint16_t>(FLACBigEndian(point + 16, 2));
        ++m_seekPoints;
    }
    return true;
}

// Clear must come before the next ReadFrame, which then picks up the position set here. m_position
// is left alone: the caller has to set it to the sample that the offset stands for.
void LFLACSource::Restart(long long offset)
{
    m_frame->Clear();
    m_file.position = offset;
    m_frameReady = false;
    m_delivered = 0;
}

long long LFLACSource::CountSamples()
{
    long long total = 0;
    for (;;) {
        if (m_frame->ReadFrame(m_file))
            total += m_frame->GetHeader().blockSize;
        else if (m_frame->IsAtEnd())
            break;
    }
    Restart(m_firstFrame);
    return total;
}

// Gives exactly the frames asked for: zeros before sample 0, decoded samples up to m_end, zeros
// after it. A null buffer does the same work and moves the position without copying, which Seek
// relies on.
void LFLACSource::Read(float* buffer, long long frames)
{
    const int channels = GetChannels();
    while (frames > 0) {
        if (m_position < 0) {
            const long long n = -m_position < frames ? -m_position : frames;
            if (buffer) {
                LSoundClear(buffer, n, static_cast<unsigned char>(channels));
                buffer += n * channels;
            }
            m_position += n;
            frames -= n;
            continue;
        }
        const uint32_t blockSize = m_frameReady ? m_frame->GetHeader().blockSize : 0;
        if (m_frameReady && m_delivered < blockSize && m_position < m_end) {
            // The step is the least of what the decoded block still has, what the caller wants and
            // what is left before the end.
            long long n = blockSize - m_delivered;
            if (n > frames)
                n = frames;
            if (n > m_end - m_position)
                n = m_end - m_position;
            if (buffer) {
                for (int c = 0; c < channels; ++c) {
                    const float* from = m_frame->GetOutput(c) + m_delivered;
                    // The decoder keeps each channel in an array of its own; the caller gets them
                    // interleaved.
                    for (long long i = 0; i < n; ++i)
                        buffer[i * channels + c] = from[i];
                }
                buffer += n * channels;
            }
            m_delivered += static_cast<uint32_t>(n);
            m_position += n;
            frames -= n;
            continue;
        }
        if (m_position >= m_end || !m_frame) {
            break;
        }
        // A damaged stretch gives neither a frame nor zeros: the loop comes round again, and the
        // next good frame follows directly.
        m_frameReady = m_frame->ReadFrame(m_file);
        m_delivered = 0;
        if (!m_frameReady && m_frame->IsAtEnd()) {
            // The frames end before the end found at the start (frames
            // lost on the way): the output stops here.
            if (m_position < m_end)
                m_end = m_position;
            break;
        }
    }
    if (frames > 0) {
        if (buffer)
            LSoundClear(buffer, frames, static_cast<unsigned char>(channels));
        // The position moves on over the zeros as well, so it has advanced by the full request
        // whichever way the loop ended.
        m_position += frames;
    }
}

// Moves to the nearest table point at or before the frame. On failure the decoder may already have
// been moved, so the caller has to restart it.
bool LFLACSource::SeekByTable(long long frame)
{
    // A point counts only when its frame decodes and starts at its sample.
    const LFLACSeekPoint* best = nullptr;
    // Looks at every point, as the table need not be sorted. Points at sample 0 are left out,
    // since a plain restart from the first frame gets there too.
    for (uint32_t i = 0; i < m_seekPoints; ++i)
        if (m_seekTable[i].sample <= static_cast<uint64_t>(frame) && m_seekTable[i].sample > 0 &&
            (!best || m_seekTable[i].sample > best->sample))
            best = &m_seekTable[i];
    if (!best || best->offset > static_cast<uint64_t>(m_file.size - m_firstFrame))
        return false;
    Restart(m_firstFrame + static_cast<long long>(best->offset));
    if (!m_frame->ReadFrame(m_file))
        return false;
    const LFLACFrameHeader& header = m_frame->GetHeader();
    uint64_t first = header.number;
    if (!header.variableBlockSize) {
        // A frame number can be turned into a sample only when all blocks have one size. At 4096,
        // frame 25 starts at 102400, which has to be the point's sample.
        if (m_info.minBlockSize != m_info.maxBlockSize || header.blockSize != m_info.maxBlockSize)
            return false;
        first *= m_info.maxBlockSize;
    }
    if (first != best->sample)
        return false;
    // The checked frame is already decoded, so Read hands it out from its first sample instead of
    // decoding the next one.
    m_frameReady = true;
    m_delivered = 0;
    m_position = static_cast<long long>(first);
    return true;
}

// Any target inside the stream is reached from a table point or from the first frame, even one
// just ahead, and the samples between are decoded and dropped.
void LFLACSource::Seek(long long frame)
{
    // The frame is missing when the constructor stopped early; Read then gives zeros.
    if (!m_frame) {
        m_position = frame;
        return;
    }
    if (frame >= m_end) {
        // Nothing is decoded there: reads give zeros.
        m_frameReady = false;
        m_position = frame;
        return;
    }
    if (frame <= 0 || !SeekByTable(frame)) {
        Restart(m_firstFrame);
        // A negative target is kept as it is, so that Read puts that many zeros before the first
        // sample.
        m_position = frame < 0 ? frame : 0;
    }
    // Decoded up to the sample, nothing copied.
    if (m_position < frame)
        Read(nullptr, frame - m_position);
}

LSoundSource LFLACFile::OpenSource(const char* path)
{
    LReadFile file;
    if (!path || !file.Open(path))
        return LSoundSource(kLSoundErrorCannotOpen);
    unsigned char mark[10];
    if (file.Read(mark, 4) != 4)
        return LSoundSource(kLSoundErrorFormat);
    // ID3v2 tags: ten bytes with a synch-safe size (plus a footer when
    // flagged).
    while (std::memcmp(mark, "fLaC", 4) != 0 && std::memcmp(mark, "ID3", 3) == 0) {
        // The first four bytes of the tag header were read with the mark; these are the other six.
        if (file.Read(mark + 4, 6) != 6)
            return LSoundSource(kLSoundErrorFormat);
        // Each size byte carries seven bits: 00 00 02 01 is (2 << 7) | 1 = 257. The size leaves
        // out the ten header bytes, which have been read by now.
        const int64_t size = ((mark[6] & 0x7F) << 21) | ((mark[7] & 0x7F) << 14) | ((mark[8] & 0x7F) << 7) |
                             (mark[9] & 0x7F);
        const int64_t at = file.Tell64();
        // The next four bytes become the new mark, so several tags in a row are skipped one after
        // the other.
        if (at < 0 || !file.Seek64(at + size + ((mark[5] & 0x10) ? 10 : 0)) || file.Read(mark, 4) != 4)
            return LSoundSource(kLSoundErrorFormat);
    }
    if (std::memcmp(mark, "fLaC", 4) != 0)
        return LSoundSource(kLSoundErrorFormat);
    LFLACMetaDataBlockHeader header;
    LFLACMetaDataBlockStreamInfo info;
    // The first metadata block must be stream info with at least its full fields, because the
    // decoder is set up from it.
    if (!header.Read(file) || header.type != 0 || header.length < LFLACMetaDataBlockStreamInfo::kLength ||
        !info.ReadBlock(file))
        return LSoundSource(kLSoundErrorFormat);
    if (header.length > LFLACMetaDataBlockStreamInfo::kLength) {
        const int64_t at = file.Tell64();
        if (at < 0 || !file.Seek64(at + header.length - LFLACMetaDataBlockStreamInfo::kLength))
            return LSoundSource(kLSoundErrorFormat);
    }
    // The constructor reports its failures through SetError, so a source that could not be set up
    // is still returned and carries its own error.
    LFLACSource* source = new (std::nothrow) LFLACSource(file, header, info);
    return source ? LSoundSource(source) : LSoundSource(kLSoundErrorMemory);
}
