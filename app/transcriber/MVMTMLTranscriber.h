#pragma once

// The transcriber's second worker: magnitude spectra of 50 frames at a
// time through a fixed convolutional network whose weights come from the
// shared "mltranscriber" model, a sigmoid on its 50 x 88 outputs, and the
// keys whose probability reaches the threshold written into the same
// frame records the spectral engine fills (key numbers as peak bins).

#include <atomic>
#include <cstdint>

#include "app/transcriber/MVMTTFFTEngine.h"
#include "library/core/LThread.h"
#include "library/ml/LMLNeuralNetwork.h"
#include "library/sound/LFFT.h"
#include "library/sound/LSoundSource.h"

constexpr int kMVMTMLBlockFrames = 50;
constexpr int kMVMTMLKeys = 88;
constexpr uint32_t kMVMTMLMaxLength = 35000000;
constexpr uint64_t kMVMTMLInputBins = 1024;
// The window's threshold until the user moves it, in thousandths. The
// network has no biases, so its keys depend on the level only through how
// far this lies from 0.5.
constexpr int kMVMTMLDefaultThresholdPerMille = 501;

// The model the installation brings ("components/mltranscriber" in the
// bundle's resources); false when it has none.
bool MVMTMLBundledModelPath(char* path);

// The frequency of piano key k (0 is A0).
double MVMTMLKeyFrequency(int key);

class MVMTMLTranscriber : public LThread {
public:
    MVMTMLTranscriber();
    ~MVMTMLTranscriber() override;

    // While the thread is not running.
    void Init(const LSoundSource& source);
    void Unload();
    // 0 when the shared model's weights are in the network, else 2.
    LProcessResult LoadNetworkFile(LProcessInterface& process);
    // False, changing nothing, for a change below 0.001; else every
    // evaluated frame's keys are marked anew.
    bool SetNewThreshold(double t);

    // The sigmoid output of a key in a frame; 0 where nothing was evaluated.
    double GetOutput(uint64_t frame, int key) const;
    // The first frame of the block that starts at index b.
    uint64_t GetBlockStart(int32_t b) const;

    // Before a run: frames are counted from one hop into the recording.
    void RaiseStartOffset();
    // Where frame f's window starts in the source.
    long long GetFramePosition(uint64_t f) const;
    // Frame f read from the source, windowed and transformed into frame,
    // and its bins' unscaled magnitudes, the network's input row, into row
    // (bins values). samples holds channels x FFT size floats. The tool
    // that makes the training data calls this too, so both see the same
    // numbers.
    void ComputeFrameRow(uint64_t f, float* samples, const LFFT& fft, const LFFTWindow& window, LFFTFrame& frame,
                         double* row);

    LFFTFrame fftFrames[kMVMTMLBlockFrames];
    int32_t sampleRate = 44100;
    int32_t startOffset = 0;
    uint32_t length = 0;
    uint64_t bins = 0;
    uint64_t frameCount = 0;
    std::atomic<uint64_t> currentFrame{0};
    int32_t fftOrder = 0;
    int32_t fftSize = 0;
    int32_t blockCount = 0;
    MVMTTFFTBufferArray results;
    LSoundSource source;
    std::atomic<int32_t> progress{0};
    LMLNNNetwork network;
    double threshold = 0.5;
    double* outputs = nullptr;
    bool capped = false;

protected:
    void ThreadFunction() override;

private:
    // Record f's keys from its outputs and the threshold.
    void MarkKeys(uint64_t frame);
    void FreeOutputs();

    // The worker and a threshold change both rewrite records.
    LLockObject m_recordsLock;
};
