/*
 * Turns blocks of 4-bit codes into float samples for one mono stream. Read splits a request into
 * buffer-sized pieces, ReadPiece adds the silence outside the data, and Decode walks the blocks
 * into 20-bit samples that are then converted. Decode keeps its place inside a block between
 * calls, so a read may stop at any sample, while Seek has to start again from a block header. The
 * source owns the descriptor it takes from the file.
 */
#include "library/sound/LSoundIMAADPCM.h"

#include <cstdint>
#include <new>
#include <unistd.h>

#include "library/core/LStream.h"
#include "library/sound/LSoundDecoders.h"

namespace {

const int kIMAStepTable[] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
static_assert(sizeof(kIMAStepTable) / sizeof(kIMAStepTable[0]) == 89, "89 steps");

// Indexed by the code without its sign bit: small codes lower the step index by one, large ones
// raise it by up to 8, so the step follows the signal.
const int kIMAIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

void IMAStore(LSF20& to, int value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        to.b[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

int LIMAADPCM::DecodeSample(unsigned char code)
{
    const int step = kIMAStepTable[stepIndex];
    // Each term is shifted by itself, and the lost fractions are part of the format. With step 7,
    // code 7 gives 0 + 7 + 3 + 1 = 11, where 7 * 15 / 8 in one go would give 13.
    int diff = step >> 3;
    if (code & 4)
        diff += step;
    if (code & 2)
        diff += step >> 1;
    if (code & 1)
        diff += step >> 2;
    predictor += (code & 8) ? -diff : diff;
    if (predictor > 32767)
        predictor = 32767;
    else if (predictor < -32768)
        predictor = -32768;
    // The index moves after the sample is made, so it counts for the next code; the clamp keeps it
    // inside the 89 steps.
    stepIndex += kIMAIndexAdjust[code & 7];
    if (stepIndex < 0)
        stepIndex = 0;
    else if (stepIndex > 88)
        stepIndex = 88;
    return predictor * 16;
}

LIMASoundSource::LIMASoundSource(LReadFile& file, unsigned long dataSize, int rate, unsigned blockAlign)
    : LSoundSourceBase(rate, 1, kLSoundPeakPCM)
{
    m_blockSize = blockAlign < 5 ? 4 : blockAlign > 32768 ? 32768 : static_cast<int>(blockAlign);
    // The header gives one sample and each further byte two: 256 bytes make 1 + 2 * 252 = 505, and
    // the smallest size of 4 makes one.
    m_blockSamples = 2 * m_blockSize - 7;
    const int64_t at = file.Tell64();
    m_firstSample = at > 0 ? at : 0;
    m_readAt = m_firstSample;
    const uint64_t fileSize = file.GetSize64();
    m_fd = LSoundTakeFileOver(file);
    if (m_fd < 0) {
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    unsigned long long bytes = dataSize;
    if (dataSize == 0xFFFFFFFFul)
        bytes = fileSize > static_cast<uint64_t>(m_firstSample) ? fileSize - m_firstSample : 0;
    // A cut last block still counts if its header is whole: 10 bytes left over make 13 samples, 3
    // make none.
    const long long rest = static_cast<long long>(bytes % m_blockSize);
    m_end = static_cast<long long>(bytes / m_blockSize) * m_blockSamples + (rest >= 4 ? 2 * rest - 7 : 0);
    m_output = new (std::nothrow) LSF20[kBufferSamples];
    if (!m_output)
        SetError(kLSoundErrorMemory);
}

LIMASoundSource::~LIMASoundSource()
{
    delete[] m_output;
    if (m_fd >= 0)
        close(m_fd);
}

long long LIMASoundSource::ReadBytes(unsigned char* to, long long n)
{
    const long long got = LSoundReadAt(m_fd, to, n, m_readAt);
    m_readAt += got;
    return got;
}

long long LIMASoundSource::Decode(LSF20* to, long long count)
{
    long long made = 0;
    while (made < count) {
        if (m_blockLeft == 0) {
            unsigned char header[4];
            if (ReadBytes(header, 4) != 4)
                return made;
            const int first = static_cast<int16_t>(header[0] | header[1] << 8);
            m_state.predictor = first;
            m_state.stepIndex = header[2] > 88 ? 88 : header[2];
            IMAStore(to[made++], first * 16);
            m_blockLeft = m_blockSamples - 1;
            m_pending = false;
            continue;
        }
        // Limited to the current block, so the next header is never read as codes. m_blockLeft is
        // lowered ahead of the decoding, which is why the early returns below set it to 0.
        long long take = count - made < m_blockLeft ? count - made : m_blockLeft;
        m_blockLeft -= take;
        if (m_pending) {
            IMAStore(to[made++], m_state.DecodeSample(m_pendingByte >> 4));
            m_pending = false;
            --take;
        }
        while (take >= 2) {
            unsigned char codes[512];
            const long long want = take / 2 < 512 ? take / 2 : 512;
            const long long got = ReadBytes(codes, want);
            for (long long i = 0; i < got; ++i) {
                IMAStore(to[made++], m_state.DecodeSample(codes[i] & 0x0F));
                IMAStore(to[made++], m_state.DecodeSample(codes[i] >> 4));
            }
            take -= 2 * got;
            // A damaged file ends early: nothing more is decoded.
            if (got < want) {
                m_blockLeft = 0;
                return made;
            }
        }
        if (take == 1) {
            unsigned char byte;
            if (ReadBytes(&byte, 1) != 1) {
                m_blockLeft = 0;
                return made;
            }
            IMAStore(to[made++], m_state.DecodeSample(byte & 0x0F));
            // The high nibble waits for the next sample. A block holds an even number of codes, so
            // it is used up before the next header.
            m_pending = true;
            m_pendingByte = byte;
        }
    }
    return made;
}

void LIMASoundSource::Read(float* buffer, long long frames)
{
    while (frames > 0) {
        const long long piece = frames < kBufferSamples ? frames : kBufferSamples;
        ReadPiece(buffer, piece);
        buffer += piece;
        frames -= piece;
    }
}

void LIMASoundSource::ReadPiece(float* buffer, long long frames)
{
    long long at = m_position;
    // The position moves by the whole request even where data are missing. From -100, a request
    // for 300 gives 100 silent frames and then up to 200 samples from sample 0 on.
    m_position += frames;
    long long done = 0;
    if (at < 0) {
        done = -at < frames ? -at : frames;
        LSoundClear(buffer, done, 1);
        at += done;
    }
    const long long wanted = at < m_end ? (frames - done < m_end - at ? frames - done : m_end - at) : 0;
    if (wanted > 0 && m_output) {
        const long long made = Decode(m_output, wanted);
        ConvertSamplesIn<LSF20>(buffer + done, m_output, made);
        LSoundClear(buffer + done + made, wanted - made, 1);
        done += wanted;
    }
    LSoundClear(buffer + done, frames - done, 1);
}

void LIMASoundSource::Seek(long long frame)
{
    m_blockLeft = 0;
    m_pending = false;
    // Outside the data nothing is decoded: ReadPiece makes the silence, and a negative position
    // reaches sample 0 with the bytes standing at the first block.
    if (m_fd < 0 || frame < 1 || frame > m_end) {
        m_readAt = m_firstSample;
        m_position = frame;
        return;
    }
    // The predictor is known only at a header, so decoding starts there and drops what lies before
    // the target: with 505 samples a block, frame 1200 starts at block 2, sample 1010, and drops
    // 190.
    const long long block = frame / m_blockSamples;
    m_readAt = m_firstSample + block * m_blockSize;
    m_position = block * m_blockSamples;
    // Blocks of more than the buffer's samples are skipped in pieces.
    while (m_output && m_position < frame) {
        const long long n = frame - m_position < kBufferSamples ? frame - m_position : kBufferSamples;
        const long long made = Decode(m_output, n);
        m_position += n;
        if (made < n)
            break;
    }
    m_position = frame;
}

LSoundSource LIMAWaveOpenSource(LReadFile& file, unsigned dataSize, int rate, unsigned char channels,
                                unsigned blockAlign)
{
    if (channels != 1)
        return LSoundSource(kLSoundErrorEncoding);
    return LSoundSource(new LIMASoundSource(file, dataSize, rate, blockAlign));
}
