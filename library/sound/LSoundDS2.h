#pragma once

// DS2 dictation files: 512-byte blocks of byte-swapped pairs holding frames
// of a code-excited linear-prediction codec, decoded here into raw 16-bit
// little-endian mono samples. Mode 0 (standard play) is decoded; mode 6
// (quality play) is unpacked the same way but needs code tables that the
// program does not have, so its blocks are refused.

#include <cstdint>

#include "library/core/LProcess.h"

class LReadFileBuffered;
class LWriteFile;

// The conversion job: source in, raw samples out at rate.
struct LDS2DecodeData {
    char source[260] = {};
    // Where the samples go; the job replaces the extension by ".raw" and
    // leaves the path it wrote here.
    char output[260] = {};
    int rate = 0;
};

LProcessResult Process(LProcessInterface& pi, LDS2DecodeData& job);

// The code tables of quality play. The program has none, so mode 6 is
// refused unless a set is given to the decoder.
struct LDS2QualityTables {
    const double (*arcsines)[256] = nullptr; // 16 rows of reflection coefficients
    const double* pitchGains = nullptr;      // 64
    const double* pulseGains = nullptr;      // 64
    const double* amplitudes = nullptr;      // 8
};

// The quality-play pulse amplitudes, the one table of that mode that is
// known whole.
extern const double DS2StraightOne[8];

// One frame decoder; state carries from frame to frame.
class LDS2DataStep {
public:
    static constexpr int kMaxFrameBytes = 56;
    static constexpr int kMaxFrameSamples = 288;
    static constexpr int kSubframes = 4;
    static constexpr int kMaxSubframeSamples = 72;
    static constexpr int kMaxCoefficients = 16;
    static constexpr int kMaxPulses = 11;
    static constexpr int kMaxHistory = 300;

    // The unpacked fields of one frame.
    struct Frame {
        unsigned coefficient[kMaxCoefficients] = {};
        unsigned lagCode[kSubframes] = {};
        unsigned pitchGain[kSubframes] = {};
        uint64_t combination[kSubframes] = {};
        unsigned pulseGain[kSubframes] = {};
        unsigned amplitude[kSubframes][kMaxPulses] = {};
        int lag[kSubframes] = {};
        int position[kSubframes][kMaxPulses] = {};
    };

    LDS2DataStep();

    // 0 or 6; mode 6 only with quality tables. A change of mode drops a
    // carried part frame.
    bool SetType(char mode);
    char GetType() const { return m_mode; }
    void SetQualityTables(const LDS2QualityTables* tables) { m_quality = tables; }

    int GetFrameBytes() const { return m_frameBytes; }
    int GetFrameSamples() const { return m_frameSamples; }
    int GetCarried() const { return m_carried; }

    // One frame's bytes, or a part of one. True when taken; after a whole
    // frame, GetOutputCount() samples are in GetOutput().
    bool Read(unsigned char* bytes, int n);
    const int16_t* GetOutput() const { return m_output; }
    int GetOutputCount() const { return m_outputCount; }
    const Frame& GetFrame() const { return m_frame; }

    // Unpacks m_bytes into m_frame.
    void Split();
    // n bits (at most 64), most significant first, from *p on.
    uint64_t GetBits(int n, unsigned char** p);
    // Whole-frame decodes: quality play and standard play.
    bool Process();
    bool ProcessStandard();
    // Lags, pulse positions and coefficients from the unpacked fields.
    void ProcessDataStruct();
    void ProcessDataStructStandard();
    // The lattice synthesis filter over n samples, in place.
    void ApplyHeader(double* samples, int n);

private:
    struct Layout {
        int coefficients;
        const int* widths;
        int pitchGainBits;
        int combinationBits;
        int pulses;
        int smallestLag;
        int history;
        int lagRange;
    };

    void Reset();
    void Decode(const double* pitchGains, const double* pulseGains, const double* amplitudes);
    void Positions(const uint64_t* binomials, int stride, int positions, uint64_t limit);
    void Lags();

    const LDS2QualityTables* m_quality = nullptr;
    const Layout* m_layout = nullptr;
    char m_mode = -1;
    int m_frameBytes = 0;
    int m_frameSamples = 0;
    int m_subframeSamples = 0;

    unsigned char m_bitByte = 0;
    unsigned char m_bitMask = 0;

    unsigned char m_bytes[kMaxFrameBytes] = {};
    int m_carried = 0;

    Frame m_frame;
    double m_reflection[kMaxCoefficients] = {};
    int16_t m_output[kMaxFrameSamples] = {};
    int m_outputCount = 0;
    double m_emphasis = 0;
    double m_filter[kMaxCoefficients] = {};
    double m_history[kMaxHistory] = {};
};

struct LDS2DataBlockHeader {
    static constexpr int kLength = 6;

    // Reads and unswaps the header bytes.
    bool Read(LReadFileBuffered& file);

    int length = kLength;
    unsigned char bytes[kLength] = {};
    unsigned char mode = 0;
    unsigned char frames = 0;
};

class LDS2DataBlock {
public:
    static constexpr int kBlockSize = 512;
    static constexpr int kDataLength = kBlockSize - LDS2DataBlockHeader::kLength;

    // The number of audio blocks converted, 0 for none.
    int Convert(LProcessInterface& pi, char const* in, char const* out);
    bool Read(LReadFileBuffered& file);
    bool Write(LWriteFile& file);

    // 16,000 after quality play, 12,000 otherwise.
    int GetRate() const { return decoder.GetType() == 6 ? 16000 : 12000; }
    bool IsEnciphered() const { return enciphered; }
    // A block of a mode the decoder could not take was met.
    bool MetUndecodedMode() const { return undecodedMode; }

    int blocksRead = 0;
    int blockSize = kBlockSize;
    int headerLength = LDS2DataBlockHeader::kLength;
    int dataLength = kDataLength;
    int leadingBlocks = 0;
    LDS2DataBlockHeader header;
    LDS2DataStep decoder;
    unsigned char data[kDataLength] = {};
    bool enciphered = false;
    bool undecodedMode = false;

private:
    bool WriteOutput(LWriteFile& file);
    bool IsAudio() const { return blocksRead > leadingBlocks; }
};
