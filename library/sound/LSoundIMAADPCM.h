#pragma once

#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundSource.h"

class LReadFile;

// The IMA ADPCM data of WAV files (format tag 17), mono, in blocks of the
// file's block align: a 4-byte header (first sample, step index) and then
// 4-bit codes, the low nibble of each byte first.

struct LIMAADPCM {
    int predictor = 0;
    int stepIndex = 0;

    // One code's step; the new predictor in the 20-bit scale.
    int DecodeSample(unsigned char code);
};

class LIMASoundSource : public LSoundSourceBase {
public:
    static constexpr long long kBufferSamples = 8192;

    // Takes the descriptor over; the file stands at the first sample. A
    // data size of 0xFFFFFFFF runs to the end of the file.
    LIMASoundSource(LReadFile& file, unsigned long dataSize, int rate, unsigned blockAlign);
    ~LIMASoundSource() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }

    int GetBlockSize() const { return m_blockSize; }
    int GetSamplesPerBlock() const { return m_blockSamples; }

private:
    void ReadPiece(float* buffer, long long frames);
    // Up to count samples from the file on; fewer when the file ends.
    long long Decode(LSF20* to, long long count);
    long long ReadBytes(unsigned char* to, long long n);

    int m_fd = -1;
    long long m_firstSample = 0;
    long long m_readAt = 0; // the next byte read
    int m_blockSize;
    int m_blockSamples;
    long long m_position = 0;
    long long m_end = 0;
    long long m_blockLeft = 0;
    bool m_pending = false;
    unsigned char m_pendingByte = 0;
    LIMAADPCM m_state;
    LSF20* m_output = nullptr;
};

// The source for one channel; error 7 for more.
LSoundSource LIMAWaveOpenSource(LReadFile& file, unsigned dataSize, int rate, unsigned char channels,
                                unsigned blockAlign);
