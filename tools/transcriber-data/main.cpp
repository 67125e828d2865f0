// transcriber-data input IN OUT         the network's input row of every frame
// transcriber-data peaks IN OUT         the spectral engine's peaks as keys
// transcriber-data keys IN MODEL OUT    the network's key outputs per frame
// transcriber-data write-model DUMP OUT the model file from a weight dump
// transcriber-data read-model MODEL OUT a model file back into a dump
//
// IN is any recording the general opener reads; it is converted to
// 16,000 Hz mono the way the transcriber window converts it. OUT files are
// a 16-byte header ("TRDA", frame count, values per frame, hop in samples,
// each a little-endian 32-bit word) and then float32 values, frame after
// frame. A dump is float32 values, every weighted node of every layer in
// order: its weights, then its bias.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/transcriber/MVMTMLTranscriber.h"
#include "app/transcriber/MVMTTFFTEngine.h"
#include "library/sound/LGenSourceOpen.h"
#include "library/sound/LSoundConvertChannels.h"

namespace {

constexpr int kRate = 16000;

// Lets the general opener run from a command line: its error texts go to stderr and it is told
// that no progress dialogs are shown.
class ConsoleOpen : public LGenSourceOpenInterfaceGUI {
public:
    ConsoleOpen() : LGenSourceOpenInterfaceGUI(&m_interactive, nullptr) {}
    void SetError(const char* text) override { std::fprintf(stderr, "transcriber-data: %s\n", text); }
    bool ShowsProgressDialogs() const override { return false; }

private:
    bool m_interactive = false;
};

// Opens a recording and converts it in place, so on success the caller's source delivers 16,000 Hz
// mono. After a failure the message is already printed and the caller only returns.
bool OpenAnalysisSource(const char* path, LSoundSource& source)
{
    ConsoleOpen process;
    // The tests run left to right: the source's own state is asked for only after the open
    // succeeded and it is no error source.
    if (ProcessGenSourceOpenSource(source, path, process, false, "") != LProcessResultDone || source.IsErrorSource() ||
        !source->IsOK()) {
        std::fprintf(stderr, "transcriber-data: cannot open %s\n", path);
        return false;
    }
    LSPConvertSourceRateChannels(kRate, 1, source);
    return true;
}

// Owns the output file. Open must succeed before Write or Close is called; Close reports whether
// the last buffered bytes were written.
class Output {
public:
    ~Output()
    {
        // Closes the file when a caller returns early after a failed write. After Close the
        // pointer is null and nothing is left to do.
        if (m_file)
            std::fclose(m_file);
    }
    bool Open(const char* path, uint64_t frames, uint64_t width, uint64_t hop)
    {
        m_file = std::fopen(path, "wb");
        if (!m_file) {
            std::fprintf(stderr, "transcriber-data: cannot write %s\n", path);
            return false;
        }
        // On a little-endian machine the first word lies in the file as the bytes 54 52 44 41,
        // which read "TRDA". The counts are cut to 32 bits.
        const uint32_t header[4] = {0x41445254u, static_cast<uint32_t>(frames), static_cast<uint32_t>(width),
                                    static_cast<uint32_t>(hop)};
        return std::fwrite(header, sizeof header, 1, m_file) == 1;
    }
    bool Write(const float* values, uint64_t n) { return std::fwrite(values, sizeof(float), n, m_file) == n; }
    bool Close()
    {
        const bool ok = std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }

private:
    FILE* m_file = nullptr;
};

// Writes the rows the network would be fed, one frame at a time, so memory use does not grow with
// the length of the recording.
int WriteInput(const char* in, const char* out)
{
    LSoundSource source;
    if (!OpenAnalysisSource(in, source))
        return 1;
    MVMTMLTranscriber ml;
    ml.Init(source);
    // Stops before any output file is made if there is no sound or if the row width differs from
    // the network's input.
    if (ml.length == 0 || ml.bins != kMVMTMLInputBins) {
        std::fprintf(stderr, "transcriber-data: %s gives no frames\n", in);
        return 1;
    }
    // WriteKeys makes the same call before its first row. Both modes must keep to it for their
    // rows to match.
    ml.RaiseStartOffset();
    const uint64_t n = static_cast<uint64_t>(ml.fftSize);
    // A channel count of 0 is taken as 1, so the sample buffer always has room for one transform.
    const unsigned channels = source->GetChannels() ? source->GetChannels() : 1;
    std::vector<float> samples(channels * n);
    std::vector<double> row(ml.bins);
    std::vector<float> rowOut(ml.bins);
    // The transform is sized by fftOrder and the window by fftSize, so the two values have to
    // describe the same length.
    LFFT fft(static_cast<unsigned>(ml.fftOrder));
    LHanningWindow window(n);
    Output file;
    // The hop is the length divided by the frame count in whole samples: 160,100 samples in 1,000
    // frames give 160.
    if (!file.Open(out, ml.frameCount, ml.bins, ml.length / ml.frameCount))
        return 1;
    for (uint64_t f = 0; f < ml.frameCount; ++f) {
        // The row is computed in double precision and narrowed to float just for the file. The
        // same buffers and the first FFT frame serve each pass.
        ml.ComputeFrameRow(f, samples.data(), fft, window, ml.fftFrames[0], row.data());
        for (uint64_t j = 0; j < ml.bins; ++j)
            rowOut[j] = static_cast<float>(row[j]);
        if (!file.Write(rowOut.data(), ml.bins))
            return 1;
    }
    return file.Close() ? 0 : 1;
}

// The nearest key of a frequency, -1 off the keyboard.
int KeyOfFrequency(double hz)
{
    // Written as a negation so that NaN is refused as well as zero and negative values.
    if (!(hz > 0))
        return -1;
    // Counts semitones from 440 Hz, which is key 48. 27.5 Hz is four octaves lower, -48 semitones,
    // and gives key 0; 261.63 Hz is about -9 and gives 39.
    const int k = static_cast<int>(std::lround(12.0 * std::log2(hz / 440.0))) + 48;
    return k >= 0 && k < kMVMTMLKeys ? k : -1;
}

// Turns each frame's spectral peaks into one value per key, the same width as the output of
// WriteKeys, so the two files can be compared column by column.
int WritePeaks(const char* in, const char* out)
{
    LSoundSource source;
    if (!OpenAnalysisSource(in, source))
        return 1;
    MVMTTFFTEngine engine;
    engine.Init(source);
    // The engine is not started for a source without frames.
    if (engine.frameCount == 0 || !engine.Start(4))
        return 1;
    // Start leaves the work running, so the buffers are read only after this wait. Its limit is
    // 3,600,000 milliseconds, one hour.
    engine.GetFinishedSignal().WaitSignal(3600 * 1000);
    Output file;
    if (!file.Open(out, engine.frameCount, kMVMTMLKeys, engine.GetHop()))
        return 1;
    std::vector<float> keys(kMVMTMLKeys);
    for (uint64_t f = 0; f < engine.frameCount; ++f) {
        const MVMTTFFTBuffer& record = engine.buffers[f];
        // The row is reused, so it is cleared for each frame; otherwise keys of an earlier frame
        // would remain.
        std::fill(keys.begin(), keys.end(), 0.0f);
        for (int32_t i = 0; i < record.peakCount; ++i) {
            const int bin = record.peakBins[i];
            // A negative bin is skipped here, before it could index values. The key comes from the
            // peak's frequency, not from the bin number.
            const int k = bin >= 0 ? KeyOfFrequency(record.peakFrequencies[i]) : -1;
            // Several peaks can round to the same key, and the strongest one stays: 0.2 and then
            // 0.5 leave 0.5, in either order.
            if (k >= 0 && record.values[bin] > keys[k])
                keys[k] = record.values[bin];
        }
        if (!file.Write(keys.data(), kMVMTMLKeys))
            return 1;
    }
    return file.Close() ? 0 : 1;
}

// Runs the network block by block and gathers the results in one table of frames by keys, which is
// written at the end.
int WriteKeys(const char* in, const char* model, const char* out)
{
    LSoundSource source;
    if (!OpenAnalysisSource(in, source))
        return 1;
    MVMTMLTranscriber ml;
    ml.Init(source);
    LProcessInterfaceVoid quiet;
    if (ml.network.LoadFromSDF(quiet, model) != LProcessResultDone) {
        std::fprintf(stderr, "transcriber-data: %s is no model file of this network\n", model);
        return 1;
    }
    // At least one frame more than a block is required, and the row width must be the network's,
    // since the rows are written straight into the sample.
    if (ml.frameCount < kMVMTMLBlockFrames + 1 || ml.bins != kMVMTMLInputBins) {
        std::fprintf(stderr, "transcriber-data: %s is too short\n", in);
        return 1;
    }
    ml.RaiseStartOffset();
    const uint64_t n = static_cast<uint64_t>(ml.fftSize);
    const unsigned channels = source->GetChannels() ? source->GetChannels() : 1;
    std::vector<float> samples(channels * n);
    // Starts at zero, so frames that no block covers are written as 0.
    std::vector<float> outputs(ml.frameCount * kMVMTMLKeys, 0.0f);
    LFFT fft(static_cast<unsigned>(ml.fftOrder));
    LHanningWindow window(n);
    // One flat array for the whole block: row s begins at s times bins.
    LMLSample sample(ml.bins * kMVMTMLBlockFrames);
    for (int32_t b = 0; b < ml.blockCount; ++b) {
        const uint64_t f0 = ml.GetBlockStart(b);
        // All rows of the block must be in place before Evaluate. Each row has its own FFT frame,
        // chosen by its position in the block.
        for (int s = 0; s < kMVMTMLBlockFrames; ++s)
            ml.ComputeFrameRow(f0 + static_cast<uint64_t>(s), samples.data(), fft, window, ml.fftFrames[s],
                               sample.values + static_cast<uint64_t>(s) * ml.bins);
        ml.network.Evaluate(sample);
        // Copies the block's outputs to their frames in the recording. Where blocks overlap, the
        // later one replaces the earlier. The sigmoid turns a raw output into a value between 0
        // and 1; a raw 0 becomes 0.5.
        for (uint64_t s = 0; s < kMVMTMLBlockFrames; ++s)
            for (uint64_t k = 0; k < kMVMTMLKeys; ++k)
                outputs[(f0 + s) * kMVMTMLKeys + k] =
                    static_cast<float>(LSigmoidFunction(ml.network.GetOutputValue(s * kMVMTMLKeys + k)));
    }
    // The file is opened only now, so a failure in the steps above leaves an existing output
    // untouched.
    Output file;
    if (!file.Open(out, ml.frameCount, kMVMTMLKeys, ml.length / ml.frameCount) ||
        !file.Write(outputs.data(), outputs.size()))
        return 1;
    return file.Close() ? 0 : 1;
}

// Fills the network's weights from a dump and saves them as a model. The dump has no header or
// layer sizes, so the network's own structure decides which value goes where.
int WriteModel(const char* dump, const char* out)
{
    FILE* in = std::fopen(dump, "rb");
    if (!in) {
        std::fprintf(stderr, "transcriber-data: cannot read %s\n", dump);
        return 1;
    }
    std::vector<float> values;
    float block[4096];
    // fread counts whole floats, so one to three stray bytes at the end of the dump are not taken
    // in.
    for (size_t got; (got = std::fread(block, sizeof(float), 4096, in)) > 0;)
        values.insert(values.end(), block, block + got);
    std::fclose(in);
    MVMTMLTranscriber ml;
    uint64_t at = 0;
    for (LMLNNLayerBase* layer = ml.network.layers; layer; layer = layer->next)
        for (uint64_t i = 0; i < layer->nodeCount; ++i) {
            // Empty slots and nodes without weights take nothing from the dump. ReadModel skips
            // the same ones in the same order, which keeps the two formats equal.
            LMLNNNodeWeightsBase* node = layer->nodes[i] ? layer->nodes[i]->GetWeighted() : nullptr;
            if (!node)
                continue;
            // Checks the node's weights and its bias before either is read. A node with 3 weights
            // at position 10 takes 10 to 12 as weights and 13 as bias, and the next node begins at
            // 14.
            if (at + node->weightCount + 1 > values.size()) {
                std::fprintf(stderr, "transcriber-data: %s is too short for the network\n", dump);
                return 1;
            }
            for (uint64_t w = 0; w < node->weightCount; ++w)
                node->weights[w] = values[at + w];
            node->bias = values[at + node->weightCount];
            at += node->weightCount + 1;
        }
    // Left-over values mean the dump belongs to another network, so it is refused before a model
    // is saved.
    if (at != values.size()) {
        std::fprintf(stderr, "transcriber-data: %s holds %zu values, the network %llu\n", dump, values.size(),
                     static_cast<unsigned long long>(at));
        return 1;
    }
    LProcessInterfaceVoid quiet;
    if (ml.network.SaveToSDF(quiet, out) != LProcessResultDone) {
        std::fprintf(stderr, "transcriber-data: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

// The reverse of WriteModel. The model is loaded before the output is opened, so a file that is no
// model does not overwrite an earlier dump.
int ReadModel(const char* model, const char* out)
{
    MVMTMLTranscriber ml;
    LProcessInterfaceVoid quiet;
    if (ml.network.LoadFromSDF(quiet, model) != LProcessResultDone) {
        std::fprintf(stderr, "transcriber-data: %s is no model file of this network\n", model);
        return 1;
    }
    FILE* file = std::fopen(out, "wb");
    if (!file) {
        std::fprintf(stderr, "transcriber-data: cannot write %s\n", out);
        return 1;
    }
    bool ok = true;
    // ok is part of both loop conditions, so the first failed write ends the walk through all
    // layers.
    for (LMLNNLayerBase* layer = ml.network.layers; layer && ok; layer = layer->next)
        for (uint64_t i = 0; i < layer->nodeCount && ok; ++i) {
            LMLNNNodeWeightsBase* node = layer->nodes[i] ? layer->nodes[i]->GetWeighted() : nullptr;
            if (!node)
                continue;
            // The bias takes the extra last place, so one write per node gives the order
            // WriteModel reads.
            std::vector<float> values(node->weightCount + 1);
            for (uint64_t w = 0; w < node->weightCount; ++w)
                values[w] = static_cast<float>(node->weights[w]);
            values[node->weightCount] = static_cast<float>(node->bias);
            ok = std::fwrite(values.data(), sizeof(float), values.size(), file) == values.size();
        }
    // fclose stands first in the test, so the file is closed even if a write has failed.
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "transcriber-data: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

} // namespace

// Each mode requires its exact argument count before argv is read. A known mode with the wrong
// count therefore ends in the usage text with status 2, while a mode that fails returns 1.
int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "input") == 0)
        return WriteInput(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "peaks") == 0)
        return WritePeaks(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "keys") == 0)
        return WriteKeys(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "write-model") == 0)
        return WriteModel(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "read-model") == 0)
        return ReadModel(argv[2], argv[3]);
    std::fprintf(stderr, "usage: transcriber-data input|peaks IN OUT | keys IN MODEL OUT | write-model DUMP OUT | read-model MODEL OUT\n");
    return 2;
}
