/*
 * Declares the sound effects in pairs: a process object keeps the settings, and the source its
 * OpenSource returns does the work on the samples. Opening hands the settings over by value, so
 * changing a process later does not reach sources already opened. The tone is the exception, a
 * plain description that opens a source without an input. Reading a source advances its state, so
 * calls on one source must follow the order of the stream.
 */
#pragma once

#include "library/sound/LSoundProcess.h"
#include "library/sound/LdB.h"

// Whole-dB levels to linear factors, built once on first use: -127 is
// silence, -126 .. 127 give 10^(dB/20).
class LdBTablesClass {
public:
    // The one shared table; the constructor is private, so this is the only way to it.
    static const LdBTablesClass& Get();
    float Amplitude(signed char dB) const { return m_amplitude[dB + 128]; }

private:
    LdBTablesClass();
    float m_amplitude[256];
};

// Channels levels: a count and one whole-dB level each.
template <class T>
struct LDBMultiChannel {
    // At most 8, the size of levels.
    unsigned char channels = 0;
    T levels[8];
};

// The largest absolute sample over all channels.
float GetBufferPeak(const float* samples, long long frames, unsigned char channels);
// Here count is samples over all channels, unlike the frames of its neighbours.
void GainAudioBufferQuick(float gain, float* samples, long long count);
float GetBufferMeanSquareChan(unsigned char channel, const float* samples, long long frames,
                              unsigned char channels);

// Multiplies the input by a gain fixed at construction.
class LSRCGain : public LSoundProcessBase {
public:
    LSRCGain(LSoundSource& input, float gain);
    void Read(float* buffer, long long frames) override;
    float GetGain() const { return m_gain; }

private:
    float m_gain;
};

// The gain setting as a percentage parameter with four presets and storage in chunks. The gain is
// kept as a factor; percentages exist only at the parameter and preset calls.
class LSPGain : public LSoundProcess {
public:
    // The ID of an older gain chunk with a whole number, which is still read but not written.
    static constexpr uint16_t kChunkOldGain = 0x2000;

    explicit LSPGain(float gain = 1.0f) : m_gain(gain) {}

    LSoundSource OpenSource(LSoundSource& input) override { return LSoundSource(new LSRCGain(input, m_gain)); }
    void GetName(char* name) override;
    int GetSoundProcessType() const override { return 1; }
    // Null when memory runs out.
    LSoundProcess* GetNewCopy() const override { return new (std::nothrow) LSPGain(m_gain); }
    int GetNumParameters() override { return 1; }
    void SetParameterByIndex(int index, void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) override;
    bool SaveToSDF(LSDFWriter<LOutputStreamFile>& writer) const override { return SaveGain(writer); }
    bool SaveToSDF(LSDFWriter<LOutputStreamByteArray>& writer) const override { return SaveGain(writer); }
    void LoadFromSDF(LSDFReader<LInputStreamFile>& reader, LSDFReaderChunkIterator<LInputStreamFile>& it) override;
    void LoadFromSDF(LSDFReader<LInputStreamBuffer>& reader,
                     LSDFReaderChunkIterator<LInputStreamBuffer>& it) override;
    // Without a reader the current chunk is taken as the gain itself, with no container around it.
    void LoadFromSDF(LSDFReaderChunkIterator<LInputStreamFile>& it) override { LoadRawGain(it); }
    void LoadFromSDF(LSDFReaderChunkIterator<LInputStreamBuffer>& it) override { LoadRawGain(it); }
    int GetNumPresets() override { return 4; }
    void GetPresetsName(int index, char* name) override;
    void SetPreset(int index) override;
    int GetIndexInPreset() override;
    void ResetToDefault() override { m_gain = 1.0f; }

    float GetGain() const { return m_gain; }
    void SetGain(float gain) { m_gain = gain; }

private:
    template <class W>
    bool SaveGain(W& writer) const;
    template <class S>
    void LoadGain(LSDFReader<S>& reader, LSDFReaderChunkIterator<S>& it);
    template <class S>
    void LoadRawGain(LSDFReaderChunkIterator<S>& it);

    float m_gain;
};

// A wavetable tone: sine, square, triangle, saw, pulse, noise (0 .. 5).
class LTone {
public:
    // A plain int: a value outside 0 to 5 gives a silent table.
    typedef int tone_t;
    int rate = 44100;
    double frequency = 440.0;
    tone_t type = 0;
    LdB<signed char> level = LdB<signed char>(0);
    LSoundTime length;

    LSoundSource OpenSource() const;
};

// Plays one stored period of 4096 entries at a step set by the frequency. It goes on past its end
// sample when read further; the end is only reported.
class LSSTone : public LSoundSourceBase {
public:
    LSSTone(int rate, double frequency, LTone::tone_t type, LdB<signed char> level, LSoundTime length);

    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    void Seek(long long frame) override;

    static constexpr int kTableSize = 4096;

private:
    long long m_position = 0;
    long long m_end = 0;
    // Phase units per frame, with 2^27 units to a period.
    uint32_t m_increment = 0;
    // The upper 12 of the 27 bits used pick the table entry and the lower 15 are the fraction
    // between entries.
    uint32_t m_phase = 0;
    float m_table[kTableSize];
};

// A look-ahead limiter over blocks of L frames, three blocks ahead.
class LSRCPeakLimit : public LSoundProcessBase {
public:
    LSRCPeakLimit(LSoundSource& input, float limit);
    ~LSRCPeakLimit() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override;
    bool ControlMessage(int code, long* value) override;

    long long GetBlockLength() const { return m_length; }

private:
    float BlockGain(const float* block) const;
    void ComputeIncrement();
    void Restart();
    void ReadBlock(float* block);

    float m_limit;
    // Frames in one block, fixed by the sample rate at construction.
    long long m_length;
    // Frames already taken from the first block; three block lengths mean that nothing has been
    // read yet.
    long long m_blockPosition;
    long long m_held = 0;
    // The first is being played and the other two are the look-ahead. They trade places by
    // pointer, and the destructor frees all three.
    float* m_blocks[3] = {};
    // The gains the blocks need by themselves, from the one just played to the last one read.
    float m_gainPrevious = 1, m_gainCurrent = 1, m_gainNext = 1, m_gainAfter = 1;
    // The gain applied to the next frame; it moves by the increment towards the block's target.
    float m_gain = 1;
    float m_increment = 0;
};

// Inserts the limiter only for an input whose declared peak exceeds the limit.
class LSPPeakLimit : public LSoundProcess {
public:
    explicit LSPPeakLimit(float limit) : m_limit(limit) {}
    LSoundSource OpenSource(LSoundSource& input) override;

private:
    float m_limit;
};

// Fades in from another source over F frames and out into it again over
// the last F frames of the main input. Its buffers are made once for one
// block; longer requests are served in blocks.
class LSRCCrossMix : public LSoundProcessBase {
public:
    LSRCCrossMix(const LSoundSource& other, LSoundSource& main, long long fade);
    ~LSRCCrossMix() override;

    void Read(float* buffer, long long frames) override;

private:
    void ReadBlock(float* buffer, long long frames);

    LSoundSource m_other;
    long long m_fade;
    // The ramps have one entry per fade frame and stay null when the fade is 0.
    float* m_up = nullptr;
    float* m_down = nullptr;
    float* m_mainBuffer = nullptr;
    float* m_otherBuffer = nullptr;
    // Frames given out so far; this alone decides which phase the next read is in.
    long long m_delivered = 0;
};

class LSPCrossMix : public LSoundProcess {
public:
    LSPCrossMix(const LSoundSource& other, long long fade) : m_other(other), m_fade(fade) {}
    LSoundSource OpenSource(LSoundSource& input) override
    {
        return LSoundSource(new LSRCCrossMix(m_other, input, m_fade));
    }

private:
    LSoundSource m_other;
    long long m_fade;
};
