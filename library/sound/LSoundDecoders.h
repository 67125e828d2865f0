#pragma once

#include <cstdint>

#include "library/core/LStream.h"
#include "library/core/LVector.h"
#include "library/sound/LSoundSource.h"

// The sources of the formats the program decodes itself: construction,
// lengths, positions, buffers and release. The decoding proper (Read and
// Seek over the coded data) belongs to the codecs; until a codec fills a
// source in, its Read delivers silence and moves the position on.

// A large block refused early when it reaches the threshold and exceeds
// half of the free heap; null then (and on exhaustion).
template <class T>
T* LSoundLargeArrayNew(uint64_t n, uint64_t threshold)
{
    if (n == 0 || n > UINT64_MAX / sizeof(T))
        return nullptr;
    const uint64_t bytes = n * sizeof(T);
    if (bytes >= threshold && LMemoryGetFreeHeapSize() / 2 < bytes)
        return nullptr;
    return new (std::nothrow) T[n];
}

// Takes the descriptor of an open file over: the file is left closed.
int LSoundTakeFileOver(LReadFile& file);

// --- MPEG audio layer III ---

struct LMP3FramePosition {
    int64_t offset = -1;
    int64_t value = 0;
};
static_assert(sizeof(LMP3FramePosition) == 16, "a frame position is 16 bytes");

// Replaces the index by n entries at offset -1 (the existing ones that fit
// are kept); empty when the block cannot be had.
void LMP3FrameIndexSetCapacity(LVector<LMP3FramePosition>& index, unsigned long n);

class LMP3Source : public LSoundSourceBase {
public:
    static constexpr long long kDecoderDelay = 529;

    LMP3Source(int fd, int rate, unsigned char channels, bool gapless);
    ~LMP3Source() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override;
    long long GetEndSample() const override;

    // What the stream's first frames and the LAME tag give.
    void SetStreamLayout(long long frameCount, long long samplesPerFrame, long long delay, long long padding);
    void SetFramesSkippedAtStart(long long frames) { m_framesSkipped = frames; }
    void SetCurrentFrame(long long frame, long long offsetInFrame)
    {
        m_currentFrame = frame;
        m_frameOffset = offsetInFrame;
    }
    LVector<LMP3FramePosition>& GetFrameIndex() { return m_index; }

    // The 18-point DCT-IV of the layer III inverse MDCT:
    // out[i] = sum over k of in[k] cos(pi / 72 (2i + 1)(2k + 1)).
    static void FDCT18(float* in, float* out);

private:
    int m_fd;
    long long m_frameCount = 0;
    long long m_framesSkipped = 0;
    long long m_currentFrame = 0;
    long long m_samplesPerFrame = 1152;
    long long m_frameOffset = 0;
    bool m_gapless;
    long long m_delay = 0;
    long long m_padding = 0;
    LVector<LMP3FramePosition> m_index;
};
