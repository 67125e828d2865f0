#pragma once

#include <cstdint>

#include "library/sound/LSoundSource.h"

class LReadFile;
class LReadFileRef;

// Creative Voice files: the block list is walked once at the open; the
// source decodes the recorded data and silence blocks on demand, playing
// each block again as often as its repeat count says.

// One data or silence block as the source plays it.
struct VocSourceBlockDataNode {
    uint32_t filePosition; // the data, after the block's fixed fields
    uint32_t byteLength;   // never beyond the end of the file
    int64_t lengthSamples;
    int32_t repeatCount; // how many times the block is played again
    uint8_t silence;
};

// One block as parsed: its type, body length and fixed fields.
struct VocDataBlock {
    uint8_t type = 0;
    uint32_t length = 0;
    uint8_t timeConstant = 0;    // types 1 and 3
    uint8_t compression = 0;     // types 1 and 8
    uint16_t silenceLength = 0;  // type 3: the length minus 1
    uint16_t repeatCount = 0;    // type 6
    uint16_t timeConstant16 = 0; // type 8
    uint8_t mode = 0;            // type 8: channels - 1
    uint32_t rate = 0;           // type 9
    uint8_t bits = 0;            // type 9
    uint8_t channels = 0;        // type 9
    uint16_t codec = 0;          // type 9
};

class LVocFile {
public:
    static constexpr int kHeaderBytes = 26;
    static constexpr int kMaxBlocks = 50;
    static constexpr unsigned short kNoCompression = 255;
    static constexpr unsigned short kADPCM16 = 8192;
    static constexpr float kNewFormatPeak = 524272.0f;

    static LSoundSource OpenSource(const char* path);
    // Applies one block to the parsing state; types 1, 2, 3 and 9 add a
    // record whose data begin at the file's position.
    static void AddSoundDataBlock(const VocDataBlock& block, LReadFileRef& file);
    static long long GetBlockLengthSamples(int bytes, unsigned short compression);

    // The parsing state of the open under way (opens take turns).
    static int iNumBlocks;
    static int iRepeatCount;
    static unsigned short uCompression;
    static int sr;
    static int ch;
    static unsigned char uFormat;
    static float iPeak;
    static VocSourceBlockDataNode lBlockData[kMaxBlocks];
};

class LVocSource : public LSoundSourceBase {
public:
    // Takes the file's descriptor over and copies the records.
    LVocSource(LReadFile& file, int blockCount, unsigned short compression, unsigned char format,
               VocSourceBlockDataNode* blocks, int rate, unsigned char channels, float peak, long long end);
    ~LVocSource() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }

    int GetBlockCount() const { return m_blockCount; }
    const VocSourceBlockDataNode* GetBlocks() const { return m_blocks; }
    unsigned short GetCompression() const { return m_compression; }
    unsigned char GetFormat() const { return m_format; } // bits per sample
    // The byte of a frame offset within a record.
    long long GetFilePosition(int record, long long frame, unsigned short compression, bool silence) const;

private:
    // frames frames of the current record from its offset on (zeros for
    // silence).
    void Decode(float* buffer, long long frames, bool silence);
    void DecodePCM(float* buffer, long long frames);
    void DecodeADPCM(float* buffer, long long frames);
    long long RecordFrames(int record) const;
    // The byte at a position of the current record's data; 0 and not
    // inside past its end.
    unsigned char RecordByte(long long index, bool& inside);

    long long m_end;
    int m_fd = -1;
    long long m_position = 0;
    int m_blockCount = 0;
    unsigned char m_format;
    unsigned short m_compression;
    int m_record = 0;
    long long m_offset = 0;
    int m_repeats = 0;
    VocSourceBlockDataNode* m_blocks = nullptr;
    // Per channel: the reference value or predictor, and the shift or step.
    int* m_state = nullptr;
    bool m_referenceRead = false;
    // Where the ADPCM state stands: record, its pass and the next frame.
    int m_stateRecord = -1;
    int m_stateRepeat = -1;
    long long m_stateFrame = 0;
    // A window on the current record's bytes.
    long long m_windowStart = -1;
    long long m_windowBytes = 0;
    static constexpr long long kWindowBytes = 4096;
    unsigned char m_window[kWindowBytes];
};
