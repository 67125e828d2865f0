#pragma once

// The transcriber's spectral analysis: a worker thread that cuts its own
// copy of the recording into frames a quarter of a window apart, keeps
// each frame's magnitudes as whole numbers 0 to 65,535, picks up to 100
// peaks per frame and refines their frequencies from the phase advance
// over one hop.

#include <atomic>
#include <cstdint>

#include "library/core/LThread.h"
#include "library/sound/LFFT.h"
#include "library/sound/LSoundSource.h"

constexpr int kMVMTTFFTMaxPeaks = 100;

// One frame's analysis.
class MVMTTFFTBuffer {
public:
    MVMTTFFTBuffer() = default;
    MVMTTFFTBuffer(const MVMTTFFTBuffer&) = delete;
    MVMTTFFTBuffer& operator=(const MVMTTFFTBuffer&) = delete;
    ~MVMTTFFTBuffer() { delete[] values; }

    // n new values, all 0; false (and no values) when they cannot be had.
    bool SetBufferSize(uint64_t n);
    void FreeValues();
    // Peaks of the values, neighbours within two bins merged into the
    // stronger.
    void CalculateHighPoints();

    float* values = nullptr;
    int16_t peakBins[kMVMTTFFTMaxPeaks] = {};
    float peakFrequencies[kMVMTTFFTMaxPeaks] = {};
    int32_t binCount = 0;
    int32_t peakCount = 0;
};

class MVMTTFFTBufferArray {
public:
    MVMTTFFTBufferArray() = default;
    MVMTTFFTBufferArray(const MVMTTFFTBufferArray&) = delete;
    MVMTTFFTBufferArray& operator=(const MVMTTFFTBufferArray&) = delete;
    ~MVMTTFFTBufferArray() { Reset(); }

    // count records of bins values each; empty when that cannot be had.
    bool Init(uint64_t count, uint64_t bins);
    void Reset();
    uint64_t GetCount() const { return m_count; }
    MVMTTFFTBuffer& operator[](uint64_t i) { return m_records[i]; }
    const MVMTTFFTBuffer& operator[](uint64_t i) const { return m_records[i]; }

private:
    MVMTTFFTBuffer* m_records = nullptr;
    uint64_t m_count = 0;
};

// The FFT order for a rate (the smallest from 5 to 16 whose size reaches a
// fifteenth of the rate) and the frames of a recording: four per half
// window, one for a recording shorter than that.
int MVMTTFFTOrder(int rate);
uint64_t MVMTTFrameCount(uint32_t length, uint64_t bins);

// n frames from position into samples (channels x n floats): what the
// source delivers there, or silence without a working source.
void MVMTTReadFrames(const LSoundSource& source, long long position, float* samples, uint64_t n);

// Frequency of bin from the phase advance between two frames a hop apart.
double LPerfectPitchHz(const LFFTFrame& later, const LFFTFrame& earlier, uint64_t bin, uint64_t size, uint64_t hop,
                       int rate);

class MVMTTFFTEngine : public LThread {
public:
    MVMTTFFTEngine();
    ~MVMTTFFTEngine() override;

    // While the thread is not running.
    void Init(const LSoundSource& source);
    void Unload();

    // The hop between frames, in samples.
    uint64_t GetHop() const { return frameCount ? length / frameCount : 0; }

    int32_t sampleRate = 0;
    int32_t startOffset = 0;
    uint32_t length = 0;
    uint64_t bins = 0;
    uint64_t frameCount = 0;
    // Records below the current frame are complete.
    std::atomic<uint64_t> currentFrame{0};
    int32_t fftOrder = 0;
    MVMTTFFTBufferArray buffers;
    LSoundSource source;
    std::atomic<int32_t> progress{0};

protected:
    void ThreadFunction() override;

private:
    // N frames from position into the frame, windowed and transformed.
    void LoadFrame(long long position, float* samples, const LFFT& fft, const LFFTWindow& window, LFFTFrame& frame);
};
