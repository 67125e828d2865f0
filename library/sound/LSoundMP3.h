#pragma once

// MPEG-1, MPEG-2 and MPEG-2.5 audio layer III decoding: the stream around the
// frames (tags, headers, length, frame cache, seeking, gapless start) and the
// frame decoder (side information, bit reservoir, Huffman data, requantisation,
// stereo, alias reduction, IMDCT and polyphase synthesis).

#include <cstdint>

#include "library/core/LStream.h"
#include "library/sound/LSoundSource.h"

// The file under the decoder; reads stop at the end of the audio.
struct LMP3ReadFile {
    int descriptor = -1;
    int64_t fileSize = 0;
    uint64_t bytesRemaining = 0;
    int64_t startOfAudio = 0;
    int64_t endOfAudio = 0;
    int64_t lameTagOffset = 0;

    ~LMP3ReadFile();
    // Skips the leading ID3v2 tags and a trailing ID3v1 tag; leaves the
    // position at 0.
    void Init();
    void Close();
    uint64_t Read(void* dst, uint64_t n);
    void Seek(int64_t offset);
    int64_t Tell() const { return m_position; }

private:
    uint64_t ReadAt(int64_t offset, void* dst, uint64_t n);

    int64_t m_position = 0;
    int64_t m_bufferStart = 0;
    uint64_t m_bufferLength = 0;
    unsigned char m_buffer[8192];
};

struct LMP3Header {
    int32_t version = 3;
    int32_t protectionBit = 1;
    int32_t bitRate = 0;
    int32_t sampleRateIndex = 0;
    int32_t padding = 0;
    int32_t channelMode = 0;
    int32_t modeExtension = 0;
    int32_t skippedBytes = 0;

    static const int32_t VersionTable[4];
    static const int32_t BitRateTable[2][16];
    static const int32_t SampleRateTable[4];

    bool ReadHeader(LMP3ReadFile& file);
    int GetSampleRate() const { return SampleRateTable[sampleRateIndex] >> (version > 2 ? 2 : version); }
    bool IsMono() const { return channelMode == 3; }
    int GetSamplesPerFrame() const { return version == 0 ? 1152 : 576; }
    int GetSideInfoLength() const
    {
        if (version == 0)
            return IsMono() ? 17 : 32;
        return IsMono() ? 9 : 17;
    }
    int GetFrameLength() const { return (version == 0 ? 144 : 72) * bitRate / GetSampleRate() + padding; }
    int GetMainDataLength() const
    {
        return static_cast<int16_t>(GetFrameLength() - 4 - GetSideInfoLength() - (protectionBit ? 0 : 2));
    }
};

struct LMP3FramePosition {
    int64_t frameIndex = -1;
    uint64_t offset = 0;
};
static_assert(sizeof(LMP3FramePosition) == 16, "a frame position is 16 bytes");

// Where frames start, one entry per step frames.
struct LMP3FrameCache {
    static constexpr uint64_t kMaxEntries = 7456540;

    LMP3FramePosition* entries = nullptr;
    uint64_t count = 0;
    uint64_t step = 1;
    int64_t highestFilled = -1;

    ~LMP3FrameCache() { Clear(); }
    void Init(uint64_t samples, uint64_t samplesPerFrame);
    void Clear();
    // Grows to n entries keeping the filled ones; false (and empty) when the
    // block cannot be had.
    bool Resize(uint64_t n);
};

struct LMP3SideInfo {
    int granule, channel;
    int scfsi[4];
    int part2_3_length, big_values, global_gain, scalefac_compress;
    int intensityScale;
    int block_type, mixed_block_flag;
    int table_select[3];
    int subblock_gain[3];
    int region0_count, region1_count;
    int preflag, scalefac_scale, count1table_select;
};

struct LMP3SharedData {
    static constexpr int kReservoirSize = 2048;

    int16_t reservoirFill = 0;
    // Wider than the reservoir needs: corrupt Huffman data reads on past it.
    int32_t bitPosition = 0;
    unsigned char reservoir[kReservoirSize + 8];
    LMP3SideInfo sideInfo[2][2];
    LMP3Header header;
    int32_t framesRead = 0;
    int64_t frameStart = 0, frameEnd = 0;
    float spectrum[2][2][576];
    int mainDataBegin = 0;
};

struct LMP3LookupTables {
    float globalGain[256];
    float scaleFactor[65];
    float power[8207];
    float Kl[3][32], Kr[3][32];
    float window[4][36];
    float aliasCs[8], aliasCa[8];
    float D[512];
    // 1 / (2 cos(pi (2k + 1) / 2n)) of the n-point DCT-II's odd half, for
    // n = 32, 16, 8, 4, 2 at offset 32 - n.
    float dctFactor[32];
    // Huffman look-ups over the next kHuffmanPeek bits, one table a tree: a
    // leaf with its code length (bits 16-23), or with kHuffmanMore the
    // tree node reached after those bits.
    static constexpr int kHuffmanPeek = 8;
    static constexpr uint32_t kHuffmanMore = 1u << 31;
    uint32_t huffman[18][1 << kHuffmanPeek];
    bool built = false;
    void InitTables();
};
const LMP3LookupTables& GetMp3LookUpTable();

class LMP3PolyphaseSynth {
public:
    LMP3PolyphaseSynth();
    ~LMP3PolyphaseSynth();
    LMP3PolyphaseSynth(const LMP3PolyphaseSynth&) = delete;
    LMP3PolyphaseSynth& operator=(const LMP3PolyphaseSynth&) = delete;

    bool IsOK() const { return m_history != nullptr; }
    void Reset();
    // 32 subband samples per channel in, 32 output samples per channel out
    // (interleaved when there are two channels).
    void Synthesize(const float (*slot)[32], int32_t* out, bool twoChannels);

private:
    float* m_history = nullptr; // 2 x 2048
    int m_position = 1088;
};

class LMP3Source : public LSoundSourceBase {
public:
    static constexpr long long kDecoderDelay = 529;
    static constexpr long long kWorkFrames = 8192;

    LMP3Source(const char* path, bool scan, bool gapless);
    LMP3Source(LReadFile& file, bool scan, bool gapless);
    ~LMP3Source() override;

    void Read(float* buffer, long long frames) override;
    void Read(int32_t* buffer, long long frames);
    long long GetPositionSample() const override;
    long long GetEndSample() const override;
    void Seek(long long sample) override;

    long long GetTotalFrames() const { return m_totalFrames; }
    long long GetEncoderDelay() const { return static_cast<long long>(m_encoderDelay); }
    long long GetEncoderPadding() const { return static_cast<long long>(m_encoderPadding); }
    bool IsVariable() const { return m_vbr; }
    bool IsExactCount() const { return m_exactCount; }
    int64_t GetStartOfAudio() const { return m_file.startOfAudio; }
    int64_t GetEndOfAudio() const { return m_file.endOfAudio; }
    const LMP3FrameCache& GetFrameCache() const { return m_cache; }

    // The 18-point DCT-IV of the long-block inverse MDCT:
    // out[i] = sum over k of in[k] cos(pi / 72 (2i + 1)(2k + 1)).
    static void FDCT18(float* in, float* out);

private:
    void Init(bool scan);
    bool DecodeInitialHeader();
    void DecodeLameTag();
    bool DecodeHeader(LMP3Header& header, int64_t& start, int64_t& end);
    bool SkipFrame();
    void FrameFound(int64_t index, int64_t start, int64_t end);
    bool GetNearestPreviousFrame(int64_t frame, int64_t& index, int64_t& offset);
    bool BufferAudio(int32_t* buffer);
    bool ReadFrameAndDecode();
    void DecodeFrame(int32_t* buffer);
    void ResetDecoder();

    // Layer III steps.
    void DecodeSideInformation(const unsigned char* bytes, const LMP3Header& header);
    void DecodeScaleFactors(int granule, int channel);
    void DecodeHuffmanData(int granule, int channel, int end);
    void RequantizeSpectrum(int granule, int channel);
    void JointStereoProcessing(int granule);
    void AliasReduction(float* spectrum, const LMP3SideInfo& info);
    void IMDCTSynthesize(int channel, const float* spectrum, const LMP3SideInfo& info, float* out);
    void BuildReorderTables();
    unsigned GetBits(int n);
    int LongPartLength() const;

    int32_t* m_workBuffer = nullptr;
    long long m_totalFrames = -1;
    int32_t m_droppedFrames = 0;
    long long m_frameIndex = 0;
    long long m_samplesPerFrame = 1152;
    long long m_offset = 0;
    long long m_bufferedSamples = 0;
    int32_t* m_frameBuffer = nullptr;
    bool m_gapless;
    uint64_t m_encoderDelay = 0;
    uint64_t m_encoderPadding = 0;
    double m_bytesPerFrame = 0;
    bool m_twoChannels = false;
    bool m_vbr = false;
    bool m_exactCount = false;
    bool m_paddingSeen = false;
    LMP3ReadFile m_file;
    LMP3SharedData* m_shared = nullptr;
    LMP3PolyphaseSynth* m_synth = nullptr;
    int64_t m_afterSideInfo = 0;
    LMP3Header m_firstHeader;
    long long m_nextEstimate = 0;
    LMP3FrameCache m_cache;
    float m_overlap[2][576] = {};
    int16_t m_reorder[3][576] = {};

    // Per-channel scalefactors kept from granule 0 to granule 1.
    int m_scalefacL[2][23] = {};
    int m_scalefacS[2][13][3] = {};
};

namespace LMP3File {
// A source over the file; failures show in its error code.
LSoundSource OpenSource(const char* path, bool scan);
}
