/*
 * Turns a recording into piano key markings by feeding blocks of 50 spectrum rows through a neural
 * network and comparing each key's sigmoid output with a threshold. Init sizes the buffers from
 * the source, the thread then loads the weights and evaluates block after block, and Unload or the
 * destructor releases everything. Outputs are kept per frame and key, so a threshold change can
 * mark the keys again without another network run. The worker and SetNewThreshold share the
 * outputs, the threshold and the frame records under one lock, while progress and currentFrame are
 * atomics.
 */
#include "app/transcriber/MVMTMLTranscriber.h"

#include <cmath>
#include <cstring>

#include <unistd.h>

#include "library/core/LFile.h"
#include "library/core/LMemory.h"
#include "library/net/LComponent.h"

namespace {

// Passes the worker's stop request on; status and progress go nowhere.
class MVMTMLQuietJob final : public LProcessInterfaceNested {
public:
    explicit MVMTMLQuietJob(LProcessInterface& parent) : LProcessInterfaceNested(parent) {}
    ~MVMTMLQuietJob() = default;
};

// 50 rows of 1024 bins give 51200 inputs. A block's sample holds bins * 50 values, so the two
// sizes agree at an FFT size of 2048.
constexpr uint64_t kMVMTMLInputSize = kMVMTMLBlockFrames * kMVMTMLInputBins;

// The network's filters share out over the cores, up to eight: the
// spectral engine and the window run beside it.
unsigned MVMTMLNetworkThreads()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 when it cannot tell, which becomes one thread.
    return online < 1 ? 1u : online > 8 ? 8u : static_cast<unsigned>(online);
}

} // namespace

bool MVMTMLBundledModelPath(char* path)
{
    char resources[260];
    char components[260];
    return LGetBundleResourcesFolder(resources, sizeof resources) &&
           LFile::_MakeFilePath(components, resources, "components/mltranscriber", "") &&
           LFile::_MakeFilePath(path, components, "mltranscriber.sdf", "") && LFile::TestFileExists(path);
}

double MVMTMLKeyFrequency(int key)
{
    // Twelve keys double the frequency around key 48: key 60 gives 880 Hz and key 0 gives 440 / 16
    // = 27.5 Hz.
    return 440.0 * std::pow(2.0, (key - 48) / 12.0);
}

MVMTMLTranscriber::MVMTMLTranscriber() : LThread("MVMTMLTranscriber"), network(kMVMTMLInputSize)
{
    // Rows are the block's frames, columns the frequency bins.
    LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(network, 16, 1, 50, 1024, 3, 1, 1, 1);
    LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(network, 16, 16, 50, 1024, 3, 1, 1, 1);
    // Pooling halves the columns only, 1024 to 512 here and to 256 below; the 50 rows stay, so
    // each frame keeps its own outputs.
    LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(network, 16, 50, 1024, 1, 2);
    LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(network, 32, 16, 50, 512, 3, 1, 1, 1);
    LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(network, 32, 50, 512, 1, 2);
    // Makes the 50 frames the channels. The outputs then lie frame by frame, 88 keys each, which
    // is the order ThreadFunction reads them in.
    LMLNNNetworkAddChannelRowTransposeLayer(network, 32, 50, 256);
    LMLNNNetworkAddSimpleLayerChannelWise<LMLNNNodeChannelWise>(network, 50, 256);
    LMLNNNetworkAddSimpleLayerChannelWise<LMLNNNodeChannelWise>(network, 50, kMVMTMLKeys);
    network.SetThreadCount(MVMTMLNetworkThreads());
}

MVMTMLTranscriber::~MVMTMLTranscriber()
{
    // The worker uses the outputs, the network and the source, so it has to end before any of them
    // is released.
    StopThreadAndWait();
    FreeOutputs();
    network.ClearNetwork(0);
    source = LSoundSource();
    results.Reset();
    for (LFFTFrame& frame : fftFrames)
        frame.Free();
}

void MVMTMLTranscriber::FreeOutputs()
{
    delete[] outputs;
    outputs = nullptr;
}

void MVMTMLTranscriber::Init(const LSoundSource& from)
{
    source = from;
    startOffset = 0;
    const bool real = !source.IsErrorSource();
    const long long end = real ? source->GetEndSample() : 0;
    capped = end > kMVMTMLMaxLength;
    // A null, empty or negative length becomes 0, and a longer recording is cut at the maximum,
    // which also keeps frame positions within 32 bits.
    length = end <= 0 ? 0 : (capped ? kMVMTMLMaxLength : static_cast<uint32_t>(end));
    sampleRate = real ? source->GetSampleRate() : 44100;
    fftOrder = MVMTTFFTOrder(sampleRate);
    fftSize = 1 << fftOrder;
    bins = static_cast<uint64_t>(fftSize) / 2;
    frameCount = MVMTTFrameCount(length, bins);
    currentFrame = 0;
    blockCount = 0;
    FreeOutputs();
    results.Init(frameCount, bins);
    for (LFFTFrame& frame : fftFrames)
        if (!frame.Allocate(static_cast<uint64_t>(fftSize))) {
            // blockCount is still 0 and outputs null here, so a thread started after this failure
            // returns at once.
            length = 0;
            return;
        }
    if (frameCount < kMVMTMLBlockFrames)
        return;
    // Rounds up: 120 frames make 2 full blocks and a third for the remaining 20.
    blockCount = static_cast<int32_t>(frameCount / kMVMTMLBlockFrames + (frameCount % kMVMTMLBlockFrames ? 1 : 0));
    outputs = LMemoryLargeArrayNew<double>(frameCount * kMVMTMLKeys);
    // Zeroed so that frames not yet evaluated read as 0 in GetOutput and in a threshold change
    // during the run.
    if (outputs)
        std::memset(outputs, 0, frameCount * kMVMTMLKeys * sizeof(double));
}

void MVMTMLTranscriber::Unload()
{
    FreeOutputs();
    for (LFFTFrame& frame : fftFrames)
        frame.Free();
    results.Reset();
    sampleRate = 0;
    fftOrder = 0;
    fftSize = 0;
    bins = 0;
    frameCount = 0;
    blockCount = 0;
    startOffset = 0;
    length = 0;
    source = LSoundSource(1);
}

LProcessResult MVMTMLTranscriber::LoadNetworkFile(LProcessInterface& process)
{
    char folder[260];
    char path[260];
    // A model in the user's shared folder comes first; otherwise the one
    // the installation brings in its components folder.
    if (LComponentSharedResourceGetPath("mltranscriber", folder)) {
        if (!LFile::_MakeFilePath(path, folder, "mltranscriber.sdf", ""))
            return LProcessResultFailed;
    } else if (!MVMTMLBundledModelPath(path)) {
        return LProcessResultFailed;
    }
    // Every result but done, a stop included, is reported as failed.
    return network.LoadFromSDF(process, path) == LProcessResultDone ? LProcessResultDone : LProcessResultFailed;
}

void MVMTMLTranscriber::RaiseStartOffset()
{
    const uint64_t hop = frameCount ? length / frameCount : 0;
    // Raises but never adds, so a repeated run starts at the same place. A negative offset counts
    // as 0.
    if (static_cast<uint64_t>(startOffset < 0 ? 0 : startOffset) < hop)
        startOffset = static_cast<int32_t>(hop);
}

long long MVMTMLTranscriber::GetFramePosition(uint64_t f) const
{
    if (!frameCount)
        return startOffset;
    const uint64_t hop = length / frameCount;
    const uint64_t rem = length % frameCount;
    // Spreads the remainder over the frames so that rounding does not pile up. With length 1003
    // and 10 frames, hop is 100 and rem 3, so frame 5 lies at 500 + 15 / 10 = 501 past the start
    // offset.
    return static_cast<long long>(startOffset) + static_cast<int32_t>(f * hop + (f * rem) / frameCount);
}

void MVMTMLTranscriber::ComputeFrameRow(uint64_t f, float* samples, const LFFT& fft, const LFFTWindow& window,
                                        LFFTFrame& frame, double* row)
{
    const uint64_t n = static_cast<uint64_t>(fftSize);
    // Without usable buffers the row is cleared, so the network never sees uninitialised values.
    if (!frame.IsValid() || frame.GetSize() < n || window.GetSize() < n) {
        for (uint64_t j = 0; j < bins; ++j)
            row[j] = 0;
        return;
    }
    MVMTTReadFrames(source, GetFramePosition(f), samples, n);
    for (uint64_t i = 0; i < n; ++i) {
        frame.Re()[i] = samples[i] * window[i];
        frame.Im()[i] = 0;
    }
    fft.DoFFT(frame.Re(), frame.Im());
    // Half the bins suffice because the spectrum of a real signal is mirrored. The factor n takes
    // the transform's scaling back out.
    for (uint64_t j = 0; j < bins; ++j)
        row[j] = std::sqrt(frame.Re()[j] * frame.Re()[j] + frame.Im()[j] * frame.Im()[j]) * static_cast<double>(n);
}

uint64_t MVMTMLTranscriber::GetBlockStart(int32_t b) const
{
    // The last block overlaps the one before it and ends a frame short.
    if (b == blockCount - 1 && frameCount > kMVMTMLBlockFrames)
        return frameCount - kMVMTMLBlockFrames - 1;
    return static_cast<uint64_t>(b) * kMVMTMLBlockFrames;
}

double MVMTMLTranscriber::GetOutput(uint64_t frame, int key) const
{
    if (!outputs || frame >= frameCount || key < 0 || key >= kMVMTMLKeys)
        return 0;
    return outputs[frame * kMVMTMLKeys + static_cast<uint64_t>(key)];
}

void MVMTMLTranscriber::MarkKeys(uint64_t f)
{
    if (f >= results.GetCount() || !outputs)
        return;
    // The first peakCount entries list the keys that are on in ascending order; entries beyond it
    // may be left from an earlier marking.
    MVMTTFFTBuffer& record = results[f];
    int32_t count = 0;
    for (int k = 0; k < kMVMTMLKeys; ++k) {
        const bool on = outputs[f * kMVMTMLKeys + static_cast<uint64_t>(k)] >= threshold;
        if (on) {
            record.peakBins[count] = static_cast<int16_t>(k);
            record.peakFrequencies[count] = static_cast<float>(MVMTMLKeyFrequency(k));
            ++count;
        }
        // A key the threshold now leaves off no longer shows as on.
        if (k < record.binCount)
            record.values[k] = on ? 65535.0f : 0.0f;
    }
    record.peakCount = count;
}

bool MVMTMLTranscriber::SetNewThreshold(double t)
{
    // Held through the loop, so the worker cannot mark a frame with the old threshold after it was
    // marked with the new one.
    LLockObjectLocker lock(m_recordsLock);
    if (std::fabs(t - threshold) < 0.001)
        return false;
    threshold = t;
    if (frameCount >= kMVMTMLBlockFrames + 1)
        for (uint64_t f = 0; f < frameCount; ++f)
            MarkKeys(f);
    return true;
}

void MVMTMLTranscriber::ThreadFunction()
{
    // One frame more than a block is needed, as GetBlockStart subtracts 51 for the last block.
    if (frameCount < kMVMTMLBlockFrames + 1 || !outputs)
        return;
    {
        MVMTMLQuietJob quiet(*this);
        if (LoadNetworkFile(quiet) != LProcessResultDone)
            return;
    }
    const uint64_t n = static_cast<uint64_t>(fftSize);
    const unsigned channels = source->GetChannels() ? source->GetChannels() : 1;
    float* samples = LMemoryLargeArrayNew<float>(channels * n);
    LFFT fft(static_cast<unsigned>(fftOrder));
    LHanningWindow window(n);
    if (!samples || !fft.IsValid() || !window.Get()) {
        delete[] samples;
        return;
    }
    // Must come before the first ComputeFrameRow, whose read positions build on startOffset.
    RaiseStartOffset();
    bool stopped = false;
    for (int32_t b = 0; b < blockCount && !stopped; ++b) {
        const uint64_t f0 = GetBlockStart(b);
        LMLSample sample(bins * kMVMTMLBlockFrames);
        for (int s = 0; s < kMVMTMLBlockFrames && !stopped && sample.values; ++s) {
            if ((stopped = IsToStop()))
                break;
            ComputeFrameRow(f0 + static_cast<uint64_t>(s), samples, fft, window, fftFrames[s],
                            sample.values + static_cast<uint64_t>(s) * bins);
        }
        if (stopped)
            break;
        network.Evaluate(*this, sample);
        for (int s = 0; s < kMVMTMLBlockFrames && !stopped; ++s) {
            const uint64_t f = f0 + static_cast<uint64_t>(s);
            // Stays below 100 inside the loop: with 120 frames the blocks report 41, 83 and 99.
            // Only a completed run stores 100.
            progress.store(static_cast<int32_t>((f0 + kMVMTMLBlockFrames) * 100 / frameCount));
            // Publishes the block's first frame, not the current one: the worker has finished the
            // frames before f0 and will not write them again.
            currentFrame.store(f0, std::memory_order_release);
            // Taken per frame, so a threshold change waits for one frame at most and sees its
            // outputs and marks together.
            LLockObjectLocker lock(m_recordsLock);
            for (int k = 0; k < kMVMTMLKeys; ++k) {
                if ((stopped = IsToStop()))
                    break;
                outputs[f * kMVMTMLKeys + static_cast<uint64_t>(k)] =
                    LSigmoidFunction(network.GetOutputValue(static_cast<uint64_t>(s) * kMVMTMLKeys + static_cast<uint64_t>(k)));
            }
            // A stop in the key loop leaves the frame's outputs partly written, so its record
            // keeps its former marks.
            if (!stopped)
                MarkKeys(f);
        }
    }
    if (!stopped) {
        progress.store(100);
        currentFrame.store(frameCount, std::memory_order_release);
    }
    delete[] samples;
}
