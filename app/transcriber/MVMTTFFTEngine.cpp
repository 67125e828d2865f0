/*
 * Runs a windowed Fourier analysis of a recording on a worker thread. Init takes the source,
 * derives the FFT order, bins and frame count from its rate and length, and allocates one record
 * per frame. For each frame the thread transforms two stretches one hop apart, stores the
 * magnitudes of the later one, picks its peaks and refines their frequencies from the phase change
 * between the two. Readers follow the work through the atomic currentFrame and progress; the
 * records themselves have no lock, so Init and Unload need the thread to be stopped.
 */
#include "app/transcriber/MVMTTFFTEngine.h"

#include <cmath>
#include <cstring>
#include <new>

#include "library/core/LMemory.h"

bool MVMTTFFTBuffer::SetBufferSize(uint64_t n)
{
    FreeValues();
    values = LMemoryLargeArrayNew<float>(n);
    // The count is kept in 32 bits, so a larger n is refused like a failed allocation. An n of 0
    // also ends in false.
    binCount = values && n <= INT32_MAX ? static_cast<int32_t>(n) : 0;
    if (!binCount) {
        FreeValues();
        return false;
    }
    // Cleared: the transcriber writes only the keys it finds.
    std::memset(values, 0, n * sizeof(float));
    return true;
}

void MVMTTFFTBuffer::FreeValues()
{
    delete[] values;
    values = nullptr;
    binCount = 0;
}

void MVMTTFFTBuffer::CalculateHighPoints()
{
    if (binCount < 3 || !values)
        return;
    const int32_t first = peakCount;
    for (int32_t j = 1; j <= binCount - 2 && peakCount < kMVMTTFFTMaxPeaks; ++j) {
        // A bin counts as a peak when it is above 300 and nine tenths of it, cut to a whole
        // number, still exceeds both neighbours. A value of 1000 gives 900, so neighbours of 899
        // pass and a neighbour of 900 does not. Order 16 gives at most 32,768 bins, so j fits the
        // 16-bit peakBins.
        const float v = values[j];
        const float t = static_cast<float>(std::trunc(static_cast<double>(v) * 0.9));
        if (t > values[j - 1] && v > 300.0f && t > values[j + 1])
            peakBins[peakCount++] = static_cast<int16_t>(j);
    }
    if (peakCount - first < 2)
        return;
    // Each peak against the nearest one still standing before it.
    int32_t standing = first;
    for (int32_t i = first + 1; i < peakCount; ++i) {
        if (peakBins[i] - peakBins[standing] > 2) {
            standing = i;
            continue;
        }
        // Losers are marked -1 and keep their place, so readers of peakBins must skip negative
        // entries. Bins 10, 12 and 14 with values 500, 900 and 700 leave only 12: it beats 10 and
        // then 14. On equal values the earlier peak stays.
        if (values[peakBins[i]] > values[peakBins[standing]]) {
            peakBins[standing] = -1;
            standing = i;
        } else {
            peakBins[i] = -1;
        }
    }
}

bool MVMTTFFTBufferArray::Init(uint64_t count, uint64_t bins)
{
    Reset();
    if (count == 0)
        return false;
    m_records = LMemoryLargeArrayNew<MVMTTFFTBuffer>(count);
    if (!m_records)
        return false;
    m_count = count;
    for (uint64_t i = 0; i < count; ++i)
        if (!m_records[i].SetBufferSize(bins)) {
            Reset();
            return false;
        }
    return true;
}

void MVMTTFFTBufferArray::Reset()
{
    delete[] m_records;
    m_records = nullptr;
    m_count = 0;
}

int MVMTTFFTOrder(int rate)
{
    // For 44,100 the target is 2,940; 2,048 is too small and 4,096 reaches it, so the order is 12.
    int k = 5;
    while (k < 16 && (1 << k) < rate / 15)
        ++k;
    return k;
}

uint64_t MVMTTFrameCount(uint32_t length, uint64_t bins)
{
    // With 2,048 bins a recording of 441,000 samples holds 215 whole stretches, which gives 860
    // frames. Zero bins also give one frame, which avoids the division by zero.
    return bins && bins <= length ? (length / bins) * 4 : 1;
}

void MVMTTReadFrames(const LSoundSource& source, long long position, float* samples, uint64_t n)
{
    if (source.IsErrorSource() || !source->IsOK()) {
        std::memset(samples, 0, n * sizeof(float));
        return;
    }
    const unsigned channels = source->GetChannels() ? source->GetChannels() : 1;
    source->Seek(position);
    // The graph hands out at most a block per read.
    for (uint64_t at = 0; at < n;) {
        const long long step = n - at < kLSoundBlockFrames ? static_cast<long long>(n - at) : kLSoundBlockFrames;
        source->Read(samples + at * channels, step);
        at += static_cast<uint64_t>(step);
    }
}

// The bin's centre frequency predicts how far the phase should advance over the hop; the wrapped
// difference from the measured phase corrects that prediction. With a hop of 512 at 44,100, a
// difference of a quarter turn adds about 21.5 Hz to the centre. A missing frame, a bin out of
// range or a hop of 0 gives the plain centre.
double LPerfectPitchHz(const LFFTFrame& later, const LFFTFrame& earlier, uint64_t bin, uint64_t size, uint64_t hop,
                       int rate)
{
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kPi = 3.141592653589793;
    const double centre = static_cast<double>(bin) * rate / static_cast<double>(size);
    const double dt = static_cast<double>(hop) / rate;
    if (!later.IsValid() || !earlier.IsValid() || bin >= later.GetSize() || bin >= earlier.GetSize() || dt <= 0)
        return centre;
    const double before = std::atan2(earlier.Im()[bin], earlier.Re()[bin]);
    const double after = std::atan2(later.Im()[bin], later.Re()[bin]);
    const double expected = before + kTwoPi * centre * dt;
    // Into [-pi, pi] by the fewest whole turns, counted at once.
    double d = after - expected;
    if (d > kPi)
        d -= kTwoPi * std::ceil((d - kPi) / kTwoPi);
    else if (d < -kPi)
        d += kTwoPi * std::ceil((-kPi - d) / kTwoPi);
    return (expected + d - before) / (kTwoPi * dt);
}

MVMTTFFTEngine::MVMTTFFTEngine() : LThread("MVMTTFFTEngine") {}

MVMTTFFTEngine::~MVMTTFFTEngine()
{
    // The thread reads the source and writes the records, so it must have ended before either is
    // given up.
    StopThreadAndWait();
    source = LSoundSource();
    buffers.Reset();
}

void MVMTTFFTEngine::Init(const LSoundSource& from)
{
    source = from;
    startOffset = 0;
    const bool real = !source.IsErrorSource();
    // An error source gives length 0 at a rate of 44,100, and so a single frame. Lengths beyond 32
    // bits are cut to the largest that fits.
    const long long end = real ? source->GetEndSample() : 0;
    length = end > 0 ? (end > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end)) : 0;
    sampleRate = real ? source->GetSampleRate() : 44100;
    fftOrder = MVMTTFFTOrder(sampleRate);
    bins = (uint64_t(1) << fftOrder) / 2;
    frameCount = MVMTTFrameCount(length, bins);
    currentFrame = 0;
    progress = 0;
    buffers.Init(frameCount, bins);
}

void MVMTTFFTEngine::Unload()
{
    buffers.Reset();
    sampleRate = 0;
    bins = 0;
    frameCount = 0;
    currentFrame = 0;
    fftOrder = 0;
    startOffset = 0;
    length = 0;
    source = LSoundSource(1);
}

void MVMTTFFTEngine::LoadFrame(long long position, float* samples, const LFFT& fft, const LFFTWindow& window,
                               LFFTFrame& frame)
{
    const uint64_t n = fft.GetSize();
    MVMTTReadFrames(source, position, samples, n);
    double* re = frame.Re();
    double* im = frame.Im();
    for (uint64_t i = 0; i < n; ++i) {
        // The signal is real, so the imaginary half starts at 0; DoFFT then overwrites both arrays
        // with the spectrum.
        re[i] = samples[i] * window[i];
        im[i] = 0;
    }
    fft.DoFFT(re, im);
}

void MVMTTFFTEngine::ThreadFunction()
{
    const uint64_t n = uint64_t(1) << fftOrder;
    const unsigned channels = source->GetChannels() ? source->GetChannels() : 1;
    float* samples = LMemoryLargeArrayNew<float>(channels * n);
    LFFT fft(static_cast<unsigned>(fftOrder));
    LHammingWindow window(n);
    LFFTFrame later, earlier;
    const bool ready = samples && fft.IsValid() && window.Get() && later.Allocate(n) && earlier.Allocate(n) &&
                       frameCount > 0;
    // The division's remainder is spread over the frames. For 441,000 samples in 860 frames the
    // hop is 512 and the remainder 680, so frame 859 starts at 439,808 + 679 and not 679 samples
    // too early.
    const uint64_t hop = frameCount ? length / frameCount : 0;
    const uint64_t rem = frameCount ? length % frameCount : 0;
    // Each frame also reads one hop before its own position; the offset is raised to at least a
    // hop so that frame 0 does not read from a negative position.
    if (static_cast<uint64_t>(startOffset < 0 ? 0 : startOffset) < hop)
        startOffset = static_cast<int32_t>(hop);
    for (uint64_t h = 0; h < frameCount; ++h) {
        currentFrame.store(h, std::memory_order_release);
        // A stop request or a failed allocation skips the work but not the loop, so progress still
        // reaches 100 when there is at least one frame.
        const bool skip = IsToStop() || !ready || h >= buffers.GetCount();
        if (!skip) {
            const int32_t pos = static_cast<int32_t>(h * hop + (h * rem) / frameCount);
            LoadFrame(static_cast<long long>(startOffset) + pos, samples, fft, window, later);
            LoadFrame(static_cast<long long>(startOffset) + pos - static_cast<long long>(hop), samples, fft, window,
                      earlier);
            MVMTTFFTBuffer& record = buffers[h];
            for (uint64_t b = 0; b < bins && b < static_cast<uint64_t>(record.binCount); ++b) {
                const double m = std::sqrt(later.Re()[b] * later.Re()[b] + later.Im()[b] * later.Im()[b]);
                // Magnitudes of 1.0 and above are held at 65,535, which keeps the cast to 16 bits
                // in range; 0.5 is stored as 32,767.
                const double scaled = m * 65535.0 < 65535.0 ? m * 65535.0 : 65535.0;
                record.values[b] = static_cast<float>(static_cast<uint16_t>(scaled));
            }
            record.CalculateHighPoints();
            for (int32_t i = 0; i < record.peakCount; ++i)
                if (record.peakBins[i] >= 0)
                    record.peakFrequencies[i] = static_cast<float>(
                        LPerfectPitchHz(later, earlier, static_cast<uint64_t>(record.peakBins[i]), n, hop, sampleRate));
        }
        // Told after the frame is written: a reader may take it then.
        progress.store(static_cast<int32_t>((h + 1) * 100 / frameCount), std::memory_order_release);
    }
    delete[] samples;
}
