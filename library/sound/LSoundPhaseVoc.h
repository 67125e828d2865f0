/*
 * Declares the phase vocoder source, the state it keeps per channel and the small class that opens
 * it for a given factor. LSPPhaseVoc chooses what to build; the source then needs no setup call,
 * since its first Read primes the input.
 */
#pragma once

#include "library/core/LVector.h"
#include "library/sound/LFFT.h"
#include "library/sound/LSoundProcess.h"
#include "library/sound/LdB.h"

// Peaks of a magnitude spectrum whose following bin lies above the threshold
// (relative to the loudest bin).
void FindPeaks(const LArray<double>& magnitudes, int n, LArray<int>& peaks, int& count, LdB<signed char> threshold);
// Removes whole-turn jumps between neighbouring phases; both arrays must hold n values.
void UnwrapPhase(const LArray<double>& phases, LArray<double>& unwrapped, int n);

// A phase-locked phase vocoder: speed changes at the input's own pitch.
class LSRCPhaseVoc : public LSoundProcessBase {
public:
    // factor counts input frames per output frame, so 2 plays twice as fast. outputTime makes
    // Seek, position and end count output frames instead of input frames.
    LSRCPhaseVoc(LSoundSource& input, double factor, bool outputTime, int hopShift = 3);
    ~LSRCPhaseVoc() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override;
    long long GetEndSample() const override;
    bool ControlMessage(int code, long* value) override;
    virtual void NextBuffer();

    long long GetFFTSize() const { return m_n; }
    long long GetSynthesisHop() const { return m_hs; }
    long long GetAnalysisHop() const { return m_ha; }
    double GetOutputGain() const { return m_gain; }

    struct Chan {
        // The last two resynthesised frames; older and newest index them and trade places at each
        // hop.
        LFFTFrame frames[2];
        int older = 0;
        int newest = 1;
        // The phase measured in the preceding frame, per bin, whereas synthesisPhase is the one
        // given to the output.
        double* previousPhase = nullptr;
        double* synthesisPhase = nullptr;
        int* previousPeaks = nullptr;
        int previousCount = 0;
        int* previousMap = nullptr;
        bool reinitialise = true;
        // Set at a peak's bin when its region holds an onset, and cleared by a later frame that
        // continues from that peak.
        unsigned char* transient = nullptr;
        double* previousFrequency = nullptr;
        double* previousMagnitude = nullptr;

        ~Chan();
        bool Allocate(long long n);
    };

private:
    void Restart();
    void ReadInput(long long frame, long long frames);
    void Analyse(Chan& chan, LFFTFrame& frame);
    double InstantFrequency(double phase, double previous, long long bin) const;
    void FindRegions(const Chan& chan);
    void LockHorizontal(Chan& chan, LFFTFrame& frame);
    void LockVertical(Chan& chan, LFFTFrame& frame);

    double m_factor;
    bool m_outputTime;
    long long m_n = 0;
    long long m_hs = 0;
    // Kept at 1 or more, because InstantFrequency divides by it.
    long long m_ha = 1;
    double m_gain = 1;
    LFFT* m_fft = nullptr;
    LHanningWindow* m_window = nullptr;
    double* m_timeWindow = nullptr;
    float* m_input = nullptr;
    long long m_capacity = 0;
    // Where the current window begins, in frames from the start of m_input.
    long long m_frameStart = 0;
    long long m_cursor = 0;
    long long m_readAhead = 0;
    bool m_restartPending = true;
    LArray<double> m_magnitude;
    LArray<double> m_phase;
    LArray<double> m_frequency;
    LArray<double> m_unwrapped;
    LArray<int> m_peaks;
    int m_peakCount = 0;
    // Holds one entry more than there are regions, the last closing the final region.
    LArray<int> m_regionStart;
    LArray<int> m_map;
    LArray<double> m_centroid;
    LFFTFrame m_timeFrame;
    Chan* m_chans = nullptr;
};

class LSPPhaseVoc {
public:
    LSPPhaseVoc(double factor, bool outputTime) : m_factor(factor), m_outputTime(outputTime) {}
    // Negative factors play reversed; magnitudes above 8 use the grains.
    LSoundSource OpenSource(LSoundSource& input);

private:
    double m_factor;
    bool m_outputTime;
};
