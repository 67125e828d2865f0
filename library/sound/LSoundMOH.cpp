/*
 * Decodes a file of compressed parts into temporary files of 16-bit samples and plays these one
 * after another as one source. MOHDecodeParts walks the file and gives each part its own
 * LMOHDecompressor, whose Ucp takes the bytes in pieces and keeps its bit and prediction state
 * between calls. OpenSource then puts the written files into a list as raw sources.
 */
#include "library/sound/LSoundMOH.h"

#include <cstdio>
#include <unistd.h>

#include "library/core/LFile.h"
#include "library/core/LStream.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundJoin.h"

// The sign of the count selects the sample form: 500 means 500 samples of 8 bits, -500 means 500
// of the wider form.
LMOHDecompressor::LMOHDecompressor(int32_t count) : m_eightBit(count >= 0)
{
    // The most negative count has no positive twin; it stands for as many
    // samples as an int holds, which no file reaches anyway.
    m_samplesLeft = count >= 0 ? count : count == INT32_MIN ? INT32_MAX : -count;
}

// Takes bits from the top of each byte: from A7, a call for 4 gives A and the next one 7. On false
// the bytes taken so far stay in the bit buffer, already added to the check sum, so the same call
// can be repeated with more data.
bool LMOHDecompressor::GetBits(int count, uint32_t& value, const unsigned char* data, int length, int& used)
{
    while (m_bitCount < count) {
        if (used >= length)
            return false;
        const unsigned char byte = data[used++];
        m_bitBuffer = (m_bitBuffer << 8) | byte;
        m_bitCount = static_cast<uint8_t>(m_bitCount + 8);
        m_checkSum = static_cast<uint8_t>(m_checkSum + byte);
    }
    value = (m_bitBuffer >> (m_bitCount - count)) & ((1u << count) - 1u);
    m_bitCount = static_cast<uint8_t>(m_bitCount - count);
    return true;
}

short LMOHDecompressor::Ucp(unsigned char* data, short length, LWriteFileRef& out)
{
    const int n = !data || length < 0 ? 0 : length > kMaxInputBytes ? kMaxInputBytes : length;
    int used = 0;
    unsigned char batch[kBatchSamples * 2];
    int batched = 0;
    auto flush = [&]() {
        if (batched > 0 && out.Write(batch, static_cast<uint64_t>(batched) * 2) != static_cast<uint64_t>(batched) * 2)
            m_error = 1; // a part file cut short by the disk
        batched = 0;
    };
    while (!m_checked) {
        if (m_samplesLeft <= 0) {
            // The check byte: whole, after the last sample's bits.
            if (used >= n)
                break;
            // Taken directly and not through GetBits, so spare bits of the last byte are dropped
            // and the check byte is not added to the sum it is compared with.
            if (data[used++] != m_checkSum)
                m_error = 1;
            m_checked = true;
            break;
        }
        uint32_t v = 0;
        // Eight samples share one 4-bit width. m_groupLeft falls only once a sample's bits are
        // complete, so a call that runs out of data resumes at the same sample.
        if (m_groupLeft == 0) {
            if (!GetBits(4, v, data, n, used))
                break;
            m_width = static_cast<uint8_t>(v);
            m_groupLeft = 8;
        }
        if (!GetBits(m_width, v, data, n, used))
            break;
        --m_groupLeft;
        // Centres the value on zero: width 4 maps 0 to 15 onto -8 to 7, and width 0 takes no bits
        // and means no difference.
        const int32_t d = m_width ? static_cast<int32_t>(v) - (1 << (m_width - 1)) : 0;
        // 32-bit arithmetic that wraps: the coefficients as unsigned
        // values, the outputs as signed ones.
        const uint32_t a = static_cast<uint16_t>(m_a);
        const uint32_t b = static_cast<uint16_t>(m_b);
        const int32_t p1 = m_p1;
        const int32_t p2 = m_p2;
        const uint32_t sum = a * static_cast<uint32_t>(p1) + (b - a) * static_cast<uint32_t>(p2);
        // Coefficients count in units of 1/256: a = b = 256 and p1 = 100 predict 100. The shift is
        // unsigned, so -100 appears as 65436 until the narrowing to 8 or 16 bits below restores
        // it.
        const int32_t prediction = static_cast<int32_t>((sum * 256u + 32768u) >> 16);
        // With d = 10 and p1 = 10 the coefficient moves by 2400 / 201 = 11. The added 1 keeps the
        // divisor from being zero when both are 0.
        const int32_t stepA = static_cast<int32_t>(24u * static_cast<uint32_t>(d) * static_cast<uint32_t>(p1)) /
                              (d * d + p1 * p1 + 1);
        const int32_t stepB = static_cast<int32_t>(24u * static_cast<uint32_t>(d) * static_cast<uint32_t>(p2)) /
                              (d * d + p2 * p2 + 1);
        m_a = static_cast<int16_t>(static_cast<uint16_t>(a + static_cast<uint32_t>(stepA)));
        m_b = static_cast<int16_t>(static_cast<uint16_t>(b + static_cast<uint32_t>(stepB)));
        const int32_t output = d + prediction;
        m_p2 = m_p1;
        int16_t sample;
        if (m_eightBit) {
            m_p1 = static_cast<int8_t>(static_cast<uint8_t>(output));
            sample = static_cast<int16_t>(m_p1 * 128);
        } else {
            m_p1 = static_cast<int16_t>(static_cast<uint16_t>(output));
            sample = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(output) * 16u));
        }
        batch[2 * batched] = static_cast<unsigned char>(static_cast<uint16_t>(sample) & 0xFF);
        batch[2 * batched + 1] = static_cast<unsigned char>(static_cast<uint16_t>(sample) >> 8);
        if (++batched == kBatchSamples)
            flush();
        --m_samplesLeft;
    }
    // The batch lives only for this call, so what it still holds must be written before the
    // return.
    flush();
    return static_cast<short>(used);
}

namespace {

bool MOHPartPath(char* out, const char* folder, unsigned part)
{
    const int n = std::snprintf(out, 260, "%s/%u.aud", folder, part);
    return n > 0 && n < 260;
}

uint32_t MOHLoadLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Decodes the parts into the temporary folder; the number of part files.
unsigned MOHDecodeParts(LReadFile& file, const char* folder)
{
    unsigned char head[LMOHSource::kHeaderBytes];
    if (file.Read(head, sizeof head) != sizeof head)
        return 0;
    // The header's second word is the length of what lies between the header and the first part.
    if (!file.Seek64(static_cast<int64_t>(sizeof head) + MOHLoadLE32(head + 4)))
        return 0;
    unsigned parts = 0;
    unsigned char buffer[LMOHDecompressor::kMaxInputBytes];
    for (; parts < LMOHSource::kMaxParts; ++parts) {
        unsigned char partHead[LMOHSource::kPartHeaderBytes];
        if (file.Read(partHead, sizeof partHead) != sizeof partHead)
            break;
        char path[260];
        if (!MOHPartPath(path, folder, parts))
            break;
        // A new file rather than the old one emptied: a source still
        // playing an earlier open keeps its samples.
        unlink(path);
        LWriteFile out;
        if (!out.Open(path, 1000, 0666))
            break;
        LMOHDecompressor part(static_cast<int32_t>(MOHLoadLE32(partHead + 4)));
        while (!part.IsDone()) {
            const int64_t at = file.Tell64();
            const uint64_t got = file.Read(buffer, sizeof buffer);
            if (got == 0 || at < 0)
                break;
            const short used = part.Ucp(buffer, static_cast<short>(got), out);
            if (used <= 0)
                break;
            // The next part's header follows right after the check byte, so unused bytes are given
            // back: a read at 1000 of which 300 bytes are used continues at 1300.
            if (static_cast<uint64_t>(used) < got && !file.Seek64(at + used))
                break;
        }
        out.Close();
        if (!part.IsDone() || part.HasError()) {
            ++parts; // played, but nothing after it
            break;
        }
    }
    return parts;
}

} // namespace

LSoundSource LMOHSource::OpenSource(const char* path)
{
    LSoundSourceCat list;
    char folder[260];
    LReadFile file;
    // A failure here gives a source over an empty list. The source copies the list, so the local
    // one may go out of scope.
    if (!path || !file.Open(path, 1000) || !LFile::GetTempFolder(folder))
        return list.OpenSource(kRate, 1);
    const unsigned parts = MOHDecodeParts(file, folder);
    file.Close();
    for (unsigned i = 0; i < parts; ++i) {
        char partPath[260];
        if (!MOHPartPath(partPath, folder, i))
            break;
        LSoundSource part = LSoundOpenRawSource(partPath, kLSample16, kRate, 1);
        list.AddSource(part);
    }
    return list.OpenSource(kRate, 1);
}
