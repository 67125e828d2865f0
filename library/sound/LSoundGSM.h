#pragma once

#include <cstdint>

#include "library/sound/LSoundSource.h"

class LReadFile;

// GSM 06.10 full-rate speech (RPE-LTP): 160 samples at 8 kHz from each
// frame of 260 bits. Headerless ".gsm" files hold 33-byte frames (a 4-bit
// signature, then the fields most significant bit first); WAV files with
// format tag 49 hold 65-byte blocks of two frames, least significant bit
// first. The decoding is the standard's fixed-point arithmetic up to the
// synthesis filter's output; its de-emphasis keeps every bit in a float.

// The standard's tables and the steps that need no decoder state.
class LGSMBase {
public:
    // Log-area ratio decoding: the offsets, B, and A in the inverted form
    // that the decoding multiplies by (2^18 / A).
    static const short MIC[8];
    static const short B[8];
    static const short A[8];
    // RPE dequantisation: the normalised mantissas and the 3-bit pulse
    // levels ((2 xMc - 7) << 12).
    static const short FAC[8];
    static const short XMCD[8];
    // Long-term prediction gains.
    static const short QLB[4];

    // Eight interpolated LARs (LARp) to reflection coefficients (rp).
    static void ReflectionCoefficientsFromLAR(const short* LARp, short* rp);
    // The 40 excitation samples of a subframe: the 13 pulses dequantised
    // with the block amplitude and placed every third sample from Mc.
    static void RPEGridReconstruction(short Mc, short xmaxc, const short* xMc, short* erp);
};

// Bits of a frame's bytes, the first bit of a field its most significant.
class LGSMBitsMSB {
public:
    explicit LGSMBitsMSB(const unsigned char* bytes, int firstBit = 0) : m_bytes(bytes), m_bit(firstBit) {}
    short Take(int width);

private:
    const unsigned char* m_bytes;
    int m_bit;
};

// Bits of a block's bytes, each byte's low bit first and the first bit of
// a field its least significant.
class LGSMBitsLSB {
public:
    explicit LGSMBitsLSB(const unsigned char* bytes, int firstBit = 0) : m_bytes(bytes), m_bit(firstBit) {}
    short Take(int width);

private:
    const unsigned char* m_bytes;
    int m_bit;
};

struct LGSMSubFrame {
    short Nc = 0;    // lag, 7 bits
    short bc = 0;    // gain, 2 bits
    short Mc = 0;    // grid position, 2 bits
    short xmaxc = 0; // block amplitude, 6 bits
    short xMc[13] = {}; // pulses, 3 bits each

    void DecodeNormal(LGSMBitsMSB& bits);
    // Both frames of a block: the reader starts where the frame does.
    void DecodeWave(LGSMBitsLSB& bits);
};

struct LGSMFrame {
    static constexpr int kBytes = 33;
    static constexpr int kBlockBytes = 65;
    static constexpr int kSamples = 160;

    short LARc[8] = {};
    LGSMSubFrame sub[4];

    void DecodeNormal(const unsigned char* frame);
    // The first (bits 0 to 259) and the second frame (bits 260 to 519) of
    // a 65-byte block.
    void DecodeWave1(const unsigned char* block);
    void DecodeWave2(const unsigned char* block);
};

// The decoder's memory, carried from frame to frame.
class LGSMDecoder {
public:
    LGSMDecoder() { Reset(); }
    void Reset();

    // 160 samples, full scale 1.0.
    void DecodeFrame(LGSMFrame& frame, float* out);
    // A 65-byte block: 320 samples.
    void DecodeFrameWave(const unsigned char* block, float* out);

    // A subframe's reconstructed short-term residual (40 samples): RPE
    // decoding and long-term synthesis.
    void DecodeSubFrame(LGSMSubFrame& sub, short* drp);
    // The whole frame's synthesis from its 160 residual samples wt, the
    // LARs interpolated from the previous frame's over samples 0 to 39.
    void ShortTermSynthesisFilter(const short* LARc, const short* wt, short* sr);
    // One stretch of samples with one set of reflection coefficients.
    void ShortTermSynthesisFilter(const short* rrp, int count, const short* wt, short* sr);

private:
    short m_LARpp[8];    // the previous frame's decoded LARs
    short m_v[9];        // the lattice filter's memory
    short m_drp[160];    // 120 samples of residual history, then the subframe
    short m_nrp;         // the previous lag
    int32_t m_deemphasis;
};

// What both GSM sources share: a buffer of the last decoded frame, reads
// by offset from the first frame, seeks that restart the decoder.
class LGSMSourceBase : public LSoundSourceBase {
public:
    LGSMSourceBase(int rate, float peak, int frameBytes, int frameSamples);
    ~LGSMSourceBase() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    int GetFD() const { return m_fd; }

protected:
    // One frame's (or block's) bytes to its samples.
    virtual void DecodeBytes(const unsigned char* bytes, float* out) = 0;
    // False for bytes that cannot be a frame: the stream ends before them.
    virtual bool IsFrame(const unsigned char*) const { return true; }
    // Where the first frame lies; reading starts there.
    void SetFirstFrame(long long offset);

    long long GetFirstFrame() const { return m_first; }

    LGSMDecoder m_decoder;
    int m_fd = -1;
    long long m_end = 0;

private:
    // count frames from the next one on into out; a frame the file no
    // longer holds whole is silence.
    void DecodeFrames(float* out, long long count);

    const int m_frameBytes;
    const int m_frameSamples;
    long long m_first = 0;
    long long m_readAt = 0; // the next frame's offset
    long long m_position = 0;
    float m_buffer[320];
    int m_index; // the next unread sample in the buffer
};

// A headerless ".gsm" file: 8,000 Hz, mono, whole frames only.
class LGSMFileSource : public LGSMSourceBase {
public:
    static constexpr int kFrameBytes = LGSMFrame::kBytes;
    static constexpr int kFrameSamples = LGSMFrame::kSamples;

    // The frames read at the start for the first one without the
    // signature; past them a bad frame ends the stream when it is reached.
    static constexpr long long kScanBytes = 32LL << 20;

    explicit LGSMFileSource(const char* path);

protected:
    void DecodeBytes(const unsigned char* bytes, float* out) override;
    // Every frame starts with the signature nibble 0xD.
    bool IsFrame(const unsigned char* bytes) const override { return (bytes[0] >> 4) == 0xD; }

private:
    LGSMFrame m_frame;
};

// The data of a WAV file in 65-byte blocks of two frames.
class LGSMWaveSource : public LGSMSourceBase {
public:
    static constexpr int kBlockBytes = LGSMFrame::kBlockBytes;
    static constexpr int kBlockSamples = 2 * LGSMFrame::kSamples;

    // Takes the file over where it stands, at the data; a length of
    // 0xFFFFFF01 or more means the data run to the end of the file.
    LGSMWaveSource(LReadFile& file, unsigned length, int rate);

    long long GetDataStart() const { return GetFirstFrame(); }

protected:
    void DecodeBytes(const unsigned char* bytes, float* out) override;
};

class LGSMFile {
public:
    static LSoundSource OpenSource(const char* path);
};

// The WAV reader's source for format tag 49.
LSoundSource LGSMWaveOpenSource(LReadFile& file, unsigned dataSize, int rate);
