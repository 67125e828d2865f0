#pragma once

#include "library/sound/LSoundProcess.h"

// Time-domain speed change by overlapping grains: each grain plays half a
// grain of the old stream, then fades with a raised cosine into the new one.
class LSRCSpeed : public LSoundProcessBase {
public:
    LSRCSpeed(LSoundSource& input, double startSpeed, double endSpeed, LSoundTime glide, bool outputTime);
    ~LSRCSpeed() override;

    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override;
    long long GetEndSample() const override;
    void Seek(long long frame) override;
    bool ControlMessage(int code, long* value) override;

    long long GetGrainLength() const { return m_grain; }
    long long GetAdvance() const { return m_advance; }
    // An offset of output frames (negative) as input frames.
    long long ConvertOffset(long long offset) const;

    // Read records kept for position conversions; older ones are dropped.
    static constexpr int kRecordCapacity = 4096;

private:
    struct Record {
        long long output;
        long long input;
    };

    long long ChannelMultiple(long long samples) const;
    void Restart();
    void Rebuffer();
    long long MatchOffset() const;
    long long MatchReach() const { return (m_grain / 2 / m_channels) * m_channels; }
    void SeekInput(long long frame);
    // Reads input into the buffer from index at up to index to.
    void Fill(long long at, long long to);
    void PushRecord(long long outputFrames);

    long long m_channels;
    long long m_grain;
    float* m_ramp = nullptr;
    float* m_buffer = nullptr;
    long long m_fill = 0;
    bool m_inSync = false;
    long long m_grainPosition = 0;
    long long m_old = 0;
    long long m_new = 0;
    long long m_nextStart = 0;
    long long m_advance;
    long long m_target;
    long long m_glide;
    bool m_outputTime;
    double m_speed;
    Record* m_records = nullptr;
    int m_recordHead = 0;
    int m_recordCount = 0;
};

class LSPSpeed : public LSoundProcess {
public:
    LSPSpeed(double startSpeed, double endSpeed, LSoundTime glide, bool outputTime)
        : m_start(startSpeed), m_end(endSpeed), m_glide(glide), m_outputTime(outputTime)
    {
    }
    LSoundSource OpenSource(LSoundSource& input) override;

private:
    double m_start;
    double m_end;
    LSoundTime m_glide;
    bool m_outputTime;
};

// Plays its input backwards from where the input stands.
class LSRCReverse : public LSoundProcessBase {
public:
    explicit LSRCReverse(LSoundSource& input);
    ~LSRCReverse() override { delete[] m_buffer; }

    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override;
    void Seek(long long frame) override;

private:
    float* m_buffer = nullptr;
};

class LSPReverse : public LSoundProcess {
public:
    LSoundSource OpenSource(LSoundSource& input) override;
};

// Repeats frames A .. B of its input.
class LLoopSourceBase : public LSoundSourceBase {
public:
    LLoopSourceBase(LSoundSource& input, long long start, long long end);

    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override { return m_input->GetPositionSample(); }
    long long GetEndSample() const override { return m_end + kLSoundBlockFrames; }
    void Seek(long long frame) override;
    bool ControlMessage(int code, long* value) override;

    long long GetLoopStart() const { return m_start; }
    long long GetLoopEnd() const { return m_end; }

private:
    long long Wrap(long long frame) const;

    LSoundSource m_input;
    long long m_start;
    long long m_end;
    long long m_length;
};

class LLoopSource {
public:
    // Error 8 for a range outside the input (or reversed), 10 for an empty one.
    static LSoundSource OpenSource(LSoundSource& input, long long start, long long end);
};
