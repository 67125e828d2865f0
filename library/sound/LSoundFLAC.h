#pragma once

#include <cstdint>

#include "library/core/LStream.h"
#include "library/sound/LSoundSource.h"

// The program's own FLAC decoder: native streams ("fLaC", after any ID3v2
// tags), 1 to 8 channels, 4 to 31 bits per sample, blocks up to 65,536
// samples. Frames are read in order from the first one; a frame whose
// header or data does not check out is left out and the reader looks for
// the next sync code.

// The STREAMINFO block (34 bytes, big-endian).
struct LFLACMetaDataBlockStreamInfo {
    static constexpr uint32_t kLength = 34;

    uint16_t minBlockSize = 0;
    uint16_t maxBlockSize = 0;
    uint32_t minFrameSize = 0;
    uint32_t maxFrameSize = 0;
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint8_t bitsPerSample = 0;
    uint64_t totalSamples = 0;
    unsigned char md5[16] = {0};

    // The 34 bytes at the file's position; false when they are not there.
    bool ReadBlock(LReadFileRef& file);
    void Decode(const unsigned char* s);
};

struct LFLACMetaDataBlockHeader {
    bool last = false;
    uint8_t type = 0;
    uint32_t length = 0;

    bool Read(LReadFileRef& file);
};

struct LFLACSeekPoint {
    uint64_t sample;
    uint64_t offset;
    uint16_t frameSamples;
};

// The frames' bytes: positioned reads on the source's descriptor.
struct LFLACStreamFile {
    int fd = -1;
    long long position = 0;
    long long size = 0;

    uint64_t Read(void* to, uint64_t n);
};

// The bits of the frames, most significant first: whole words from a
// buffer of the file's bytes into a 64-bit cache, and the running CRCs
// brought up to date over the run of bytes read since they last were, so
// that at every byte boundary they cover exactly what was read.
class LFLACBitStream {
public:
    static constexpr uint64_t kRingBytes = 65536;
    static constexpr uint64_t kFillBytes = 32767;
    static constexpr uint64_t kFirstFillBytes = 64;

    LFLACBitStream();
    LFLACBitStream(const LFLACBitStream&) = delete;
    LFLACBitStream& operator=(const LFLACBitStream&) = delete;
    ~LFLACBitStream();

    bool IsOK() const { return m_buffer != nullptr; }
    // Empties the buffers: the next bit read is the first of the byte at
    // offset in the file. False when the buffer cannot be had.
    bool Restart(LFLACStreamFile& file, long long offset);
    void Release();

    bool ReadBits(uint32_t& value, uint32_t bits);
    bool ReadSigned(int32_t& value, uint32_t bits);
    // Zeros up to the next one bit (which is consumed too); false past limit.
    bool ReadUnary(uint32_t& zeros, uint32_t limit);
    // count Rice-coded signed values of parameter k.
    bool ReadRice(int32_t* to, uint32_t count, uint32_t k);
    void AlignToByte() { m_cacheBits -= m_cacheBits % 8; }

    // At a byte boundary: the file offset of the next byte.
    long long GetByteOffset() const { return m_startOffset + static_cast<long long>(m_pulled) - m_cacheBits / 8; }
    bool AtEnd() const;
    void ResetCRC()
    {
        m_crc8 = 0;
        m_crc16 = 0;
        m_crc8From = m_crc16From = Touched();
    }
    uint8_t GetCRC8() const
    {
        UpdateCRC8();
        return m_crc8;
    }
    uint16_t GetCRC16() const
    {
        UpdateCRC16();
        return m_crc16;
    }

private:
    // Bytes into the cache until it holds at least bits (at most 56); false
    // when the file ends first.
    bool Refill(uint32_t bits);
    bool Fill();
    // The buffer index past the last byte of which a bit was read.
    uint64_t Touched() const { return m_next - m_cacheBits / 8; }
    void UpdateCRC8() const;
    void UpdateCRC16() const;

    unsigned char* m_buffer = nullptr;
    LFLACStreamFile* m_file = nullptr;
    uint64_t m_cache = 0; // the low m_cacheBits bits are unread
    uint32_t m_cacheBits = 0;
    uint64_t m_next = 0; // the next byte for the cache
    uint64_t m_end = 0;  // past the last byte read from the file
    uint64_t m_pulled = 0;
    uint64_t m_fillBytes = kFirstFillBytes;
    long long m_startOffset = 0;
    mutable uint64_t m_crc8From = 0;
    mutable uint64_t m_crc16From = 0;
    mutable uint8_t m_crc8 = 0;
    mutable uint16_t m_crc16 = 0;
};

struct LFLACFrameHeader {
    bool valid = false;
    bool variableBlockSize = false;
    uint32_t blockSize = 0;
    uint32_t sampleRate = 0;
    int channels = 0;
    int channelAssignment = 0; // 0 independent, 1 left/side, 2 right/side, 3 mid/side
    int bitsPerSample = 0;
    uint64_t number = 0;
    uint8_t crc8 = 0;
    // What STREAMINFO gives when the header does not say.
    uint32_t streamSampleRate = 0;
    int streamBitsPerSample = 0;

    // From the sync code on; false (and not valid) for a refused header.
    bool Read(LFLACBitStream& bits);
};

struct LFLACResidual {
    static constexpr int kMaxPartitionOrder = 8;
    int partitionOrder = 0;
    int largestOrder = 0;
    // All partitions in a row: one block less the warm-up samples.
    int32_t* decoded = nullptr;
    uint32_t capacity = 0;

    bool Reserve(uint32_t samples);
    void Free();
    bool Read(LFLACBitStream& bits, uint32_t blockSize, int predictorOrder);
};

struct LFLACSubFrame {
    static constexpr int kSampleRoom = 65600;
    static constexpr int kMaxOrder = 32;
    enum { kConstant = 0, kVerbatim = 1, kFixed = 2, kLPC = 3 };

    int32_t samples[kSampleRoom];
    float* output = nullptr;
    uint32_t outputCapacity = 0;
    LFLACResidual residual;
    const LFLACFrameHeader* header = nullptr;
    unsigned char flag = 0;
    int type = 0;
    int order = 0;
    int sampleSize = 0;
    int wastedBits = 0;
    int precision = 0;
    int shift = 0;
    int32_t warmUp[kMaxOrder];
    int32_t coefficients[kMaxOrder];

    bool Read(LFLACBitStream& bits, const LFLACFrameHeader& frame, int channel);
    void Free();

private:
    void RestoreFixed(uint32_t blockSize);
    void RestoreLPC(uint32_t blockSize);
};

// Linear prediction analysis state (order, FFT size, windows).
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
    // The bytes searched for a frame before the stream counts as ended:
    // well past the largest frame (8 channels of 65,535 verbatim samples).
    static constexpr long long kMaxBytesWithoutFrame = 8LL << 20;

    LFLACFrame(const LFLACMetaDataBlockStreamInfo& info, unsigned char flag);
    LFLACFrame(const LFLACFrame&) = delete;
    LFLACFrame& operator=(const LFLACFrame&) = delete;
    ~LFLACFrame();

    // Decodes the next frame from the file's position; false when it was
    // refused or the stream has ended (IsAtEnd).
    bool ReadFrame(LFLACStreamFile& file);
    void Clear();

    bool HasFailed() const { return m_failed; }
    bool IsAtEnd() const { return m_atEnd; }
    bool IsLostSync() const { return m_lostSync; }
    // The search for a frame gave up: too many bytes without one.
    bool IsPastSearchLimit() const { return m_pastSearchLimit; }
    const LFLACFrameHeader& GetHeader() const { return m_header; }
    // The decoded block of a channel, scaled to +-1.
    const float* GetOutput(int channel) const { return m_subFrames[channel].output; }
    int GetSubFrameCount() const { return m_subFrames ? m_channels : 0; }
    const LFLACSubFrame* GetSubFrame(int i) const
    {
        return m_subFrames && i >= 0 && i < m_channels ? &m_subFrames[i] : nullptr;
    }
    bool IsVariableBlockSize() const { return m_variableBlockSize; }
    uint64_t GetTotalSamples() const { return m_totalSamples; }
    // What the decoder holds on the heap.
    uint64_t GetAllocatedBytes() const;

private:
    bool Decode(LFLACStreamFile& file);
    void DecorrelateChannels();
    // The channels, then every sample within the frame's sample size.
    void Decorrelate();
    void AssembleFrame(float divisor);
    void AssembleFrame24();
    void AssembleFrameWide();

    LFLACBitStream m_bits;
    LFLACFrameHeader m_header;
    long long m_frameStart = 0;
    long long m_searchedTo = 0;
    // Where the last good frame ended (or the reading began).
    long long m_goodEnd = 0;
    bool m_pastSearchLimit = false;
    bool m_lostSync = false;
    bool m_atEnd = false;
    bool m_started = false;
    unsigned char* m_frameBuffer = nullptr;
    uint16_t m_maxBlockSize;
    int m_channels;
    bool m_variableBlockSize;
    uint64_t m_totalSamples;
    unsigned char m_md5[16];
    LFLACSubFrame* m_subFrames = nullptr;
    LLPC<int> m_lpc;
    unsigned char* m_sampleBuffers[3] = {nullptr, nullptr, nullptr};
    uint64_t m_bytes = 0;
    bool m_failed = false;
};

class LFLACSource : public LSoundSourceBase {
public:
    static constexpr long long kSeekPiece = 8192;

    // The file stands after STREAMINFO; the descriptor is taken over. Error
    // 3 for a stream this decoder does not read, 9 when its buffers cannot
    // be had.
    LFLACSource(LReadFile& file, const LFLACMetaDataBlockHeader& header, const LFLACMetaDataBlockStreamInfo& info);
    ~LFLACSource() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }

    const LFLACFrame* GetFrame() const { return m_frame; }
    uint32_t GetSeekPointCount() const { return m_seekPoints; }
    const LFLACSeekPoint* GetSeekPoints() const { return m_seekTable; }
    long long GetFirstFrameOffset() const { return m_firstFrame; }

private:
    bool ReadMetaDataBlocks(LReadFile& file);
    bool ReadSeekTable(LReadFile& file, uint32_t length);
    void Restart(long long offset);
    bool SeekByTable(long long frame);
    long long CountSamples();
    // The first sample past the stream's last decodable frame into m_end;
    // error 3 with its reason when no frame decodes.
    void FindEnd();

    LFLACStreamFile m_file;
    long long m_firstFrame = 0;
    LFLACMetaDataBlockHeader m_header;
    LFLACMetaDataBlockStreamInfo m_info;
    long long m_end = 0;
    LFLACFrame* m_frame = nullptr;
    bool m_frameReady = false;
    uint32_t m_delivered = 0;
    long long m_position = 0;
    LFLACSeekPoint* m_seekTable = nullptr;
    uint32_t m_seekPoints = 0;
};

class LFLACFile {
public:
    // Error 4 when the file cannot be opened, 3 when it holds no FLAC
    // stream.
    static LSoundSource OpenSource(const char* path);
};
