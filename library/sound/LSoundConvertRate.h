#pragma once

#include "library/sound/LSoundProcess.h"

// Rates a converter accepts, for its input and its output. Below 1,000 Hz
// no sound is meant: a header saying 1 Hz would turn 132 KB into gigabytes.
constexpr int kLSoundRateMin = 1000;
constexpr int kLSoundRateMax = 768000;
constexpr int kLSoundRateTaps = 63;

// The ratio and polyphase table of a 63-tap windowed-sinc resampler: n
// sub-frame positions between two input frames, an input advance of s/n
// frames per output frame, and n rows of 63 taps.
class LConvertRateBase {
public:
    LConvertRateBase() = default;
    LConvertRateBase(const LConvertRateBase&) = delete;
    LConvertRateBase& operator=(const LConvertRateBase&) = delete;
    ~LConvertRateBase() { delete[] m_coefficients; }

    // The ratio alone; false when a rate lies outside 1,000 .. 768,000.
    static bool ComputeRatio(int inputRate, int outputRate, int& n, int& s);
    // Ratio and table; 3 for a rate out of range, 9 when the table could not
    // be had, else 0.
    unsigned char Init(int inputRate, int outputRate);

    int GetPhases() const { return m_n; }
    int GetStep() const { return m_s; }
    const float* GetRow(long long phase) const { return m_coefficients + phase * kLSoundRateTaps; }
    bool HasTable() const { return m_coefficients != nullptr; }

protected:
    int m_n = 1;
    int m_s = 1;
    float* m_coefficients = nullptr;
};

class LSRCConvertRate : public LSoundProcessBase {
public:
    static constexpr long long kHistory = 63;
    static constexpr long long kBufferFrames = 32768;
    static constexpr long long kCompactAt = 32512;

    LSRCConvertRate(LSoundSource& source, int rate, bool = false, bool = false);
    ~LSRCConvertRate() override;

    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override;
    long long GetEndSample() const override;
    void Seek(long long frame) override;
    bool ControlMessage(int code, long* value) override;

    const LConvertRateBase& GetRate() const { return m_rate; }

private:
    void Refill();

    LConvertRateBase m_rate;
    long long m_windowStart = 32;
    long long m_phase = 0;
    long long m_fill = 0;
    float* m_input = nullptr;
};

// Resamples to the target rate; a source at that rate comes back as it is.
// Down-conversions go in stages so that none keeps less than a quarter of
// its input rate.
class LSPConvertRate : public LSoundProcess {
public:
    explicit LSPConvertRate(int rate, bool flag = false) : m_rate(rate), m_option(flag) {}
    LSoundSource OpenSource(LSoundSource& source) override;

    // The rates of the stages after the source, the target last; at most 16.
    static int GetStageRates(int sourceRate, int targetRate, int* rates);

private:
    int m_rate;
    bool m_option;
};
