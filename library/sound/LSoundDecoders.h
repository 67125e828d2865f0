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

// --- GSM 06.10 ---

struct LGSMDecoderState {
    short dp0[280];
    short z1;
    int32_t L_z2;
    int mp;
    short u[8];
    short LARpp[2][8];
    short j;
    short ltp_cut;
    short nrp;
    short v[9];
    short msr;
};

class LGSMFileSource : public LSoundSourceBase {
public:
    static constexpr int kFrameBytes = 33;
    static constexpr int kFrameSamples = 160;

    explicit LGSMFileSource(const char* path);
    ~LGSMFileSource() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override { m_position = frame; }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    int GetFD() const { return m_fd; }

private:
    int m_fd = -1;
    LGSMDecoderState m_state;
    int m_frameSize = kFrameSamples;
    long long m_position = 0;
    long long m_end = 0;
};

class LGSMWaveSource : public LSoundSourceBase {
public:
    static constexpr int kBlockBytes = 65;
    static constexpr int kBlockSamples = 320;

    // The file stands at the data; length 0xFFFFFF01 or more means the
    // data run to the end of the file.
    LGSMWaveSource(LReadFile& file, unsigned length, int rate);
    ~LGSMWaveSource() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override { m_position = frame; }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    long long GetDataStart() const { return m_dataStart; }

private:
    int m_fd = -1;
    LGSMDecoderState m_state;
    int m_blockSize = kBlockSamples;
    long long m_dataStart = 0;
    long long m_position = 0;
    long long m_end = 0;
};

// --- Creative VOC ---

struct VocSourceBlockDataNode {
    int64_t fileOffset;
    int64_t byteLength;
    int64_t firstSample;
    int32_t rate;
    uint8_t codec;
    uint8_t channels;
    uint8_t bits;
    uint8_t reserved;
};
static_assert(sizeof(VocSourceBlockDataNode) == 32, "a VOC block record is 32 bytes");

class LVocSource : public LSoundSourceBase {
public:
    LVocSource(LReadFile& file, int blockCount, unsigned short coding16, unsigned char coding8,
               VocSourceBlockDataNode* blocks, int rate, unsigned char channels, float peak, long long end);
    ~LVocSource() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override { m_position = frame; }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    int GetBlockCount() const { return m_blockCount; }
    const VocSourceBlockDataNode* GetBlocks() const { return m_blocks; }

private:
    int m_fd = -1;
    long long m_end;
    VocSourceBlockDataNode* m_blocks = nullptr;
    int m_blockCount = 0;
    unsigned short m_coding16;
    unsigned char m_coding8;
    unsigned char* m_work[2] = {nullptr, nullptr};
    long long m_position = 0;
    long long m_block = 0;
};

// --- VOX ADPCM (headerless) ---

class LSRCVOX : public LSoundSourceBase {
public:
    LSRCVOX(int fd, int rate);
    ~LSRCVOX() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override { m_position = frame; }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }

private:
    int m_fd;
    long long m_position = 0;
    long long m_end = 0;
};

// --- FLAC ---

struct LFLACMetaDataBlockStreamInfo {
    uint16_t minBlockSize = 0;
    uint16_t maxBlockSize = 0;
    uint32_t minFrameSize = 0;
    uint32_t maxFrameSize = 0;
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint8_t bitsPerSample = 0;
    uint64_t totalSamples = 0;
    unsigned char md5[16] = {0};
};

// Reads the "fLaC" marker and the stream-info block at the file's start.
bool LFLACReadStreamInfo(const char* path, LFLACMetaDataBlockStreamInfo& info);

struct LFLACSeekPoint {
    uint64_t sample;
    uint64_t offset;
    uint16_t frameSamples;
};

struct LFLACResidual {
    static constexpr int kMaxPartitionOrder = 8;
    int partitionOrder = 0;
    // Room for one block of residuals: all partitions together never hold
    // more samples than the block.
    int32_t* decoded = nullptr;
    uint32_t capacity = 0;
};

struct LFLACSubFrame {
    static constexpr int kSampleRoom = 65600;
    int32_t samples[kSampleRoom];
    LFLACResidual residual;
    unsigned char flag = 0;
    int type = 0;
    int order = 0;
    int wastedBits = 0;
};

template <class T>
class LLPC {
public:
    LLPC(int order, int fftLog2);
    LLPC(const LLPC&) = delete;
    LLPC& operator=(const LLPC&) = delete;
    ~LLPC();

    bool IsOK() const { return m_ok; }
    uint64_t GetAllocatedBytes() const { return m_bytes; }
    // The window table of 16 x 2^k doubles; its first value is -1 until
    // computed.
    const double* GetWindow(int k) const { return k >= 0 && k < 13 ? m_windows[k] : nullptr; }

private:
    int m_order;
    int m_fftSize;
    double* m_coefficients = nullptr;
    double* m_reflection = nullptr;
    unsigned char* m_work = nullptr;
    double* m_real = nullptr;
    double* m_imaginary = nullptr;
    double* m_windows[13] = {};
    uint64_t m_bytes = 0;
    bool m_ok = true;
};

class LFLACFrame {
public:
    static constexpr uint32_t kCircularBytes = 65536;
    static constexpr uint32_t kStagingBytes = 65535;
    static constexpr uint32_t kFrameBufferBytes = 131072;
    static constexpr uint32_t kSampleBufferBytes = 262140;

    LFLACFrame(const LFLACMetaDataBlockStreamInfo& info, unsigned char flag);
    LFLACFrame(const LFLACFrame&) = delete;
    LFLACFrame& operator=(const LFLACFrame&) = delete;
    ~LFLACFrame();

    bool HasFailed() const { return m_failed; }
    int GetSubFrameCount() const { return m_subFrames ? m_channels : 0; }
    const LFLACSubFrame* GetSubFrame(int i) const { return m_subFrames && i >= 0 && i < m_channels ? &m_subFrames[i] : nullptr; }
    bool IsVariableBlockSize() const { return m_variableBlockSize; }
    uint64_t GetTotalSamples() const { return m_totalSamples; }
    // What the decoder holds on the heap.
    uint64_t GetAllocatedBytes() const;

private:
    LBitReader m_bits;
    unsigned char* m_frameBuffer = nullptr;
    // The frame header as the stream info sets it up.
    uint16_t m_minBlockSize, m_maxBlockSize;
    uint32_t m_minFrameSize, m_maxFrameSize;
    uint32_t m_sampleRate;
    int m_channels;
    int m_bitsPerSample;
    bool m_variableBlockSize;
    uint64_t m_totalSamples;
    unsigned char m_md5[16];
    LFLACSubFrame* m_subFrames = nullptr;
    LLPC<int> m_lpc;
    int64_t m_coefficients64[33];
    int32_t m_coefficients32[33];
    unsigned char* m_sampleBuffers[3] = {nullptr, nullptr, nullptr};
    int64_t m_tables[33][33];
    uint64_t m_bytes = 0;
    bool m_failed = false;
};

class LFLACSource : public LSoundSourceBase {
public:
    // Opens the file and builds the frame decoder from its stream info;
    // error 4 when the file cannot be opened, 3 when it is no FLAC stream,
    // 9 when the decoder's buffers cannot be had.
    explicit LFLACSource(const char* path);
    ~LFLACSource() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override { m_position = frame; }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return static_cast<long long>(m_info.totalSamples); }
    const LFLACFrame* GetFrame() const { return m_frame; }

private:
    int m_fd = -1;
    LFLACMetaDataBlockStreamInfo m_info;
    LFLACFrame* m_frame = nullptr;
    LFLACSeekPoint* m_seekTable = nullptr;
    uint32_t m_seekPoints = 0;
    long long m_position = 0;
};
