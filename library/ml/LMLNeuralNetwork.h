#pragma once

// A small feed-forward network evaluated in double precision on the
// calling thread: 2-D convolution with ReLU, 2-D max pooling, a channel and
// row transpose and a channel-wise dense layer, with their trained weights
// kept in a tagged-chunk file of type 45. Evaluation only; nothing trains.
//
// Blocks of channels x height x width are stored channel-major: (c, y, x)
// lies at (c * H + y) * W + x. A layer owns its nodes and its output; a
// node points into the network's input or the previous layer's output and
// owns neither.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"

constexpr uint32_t kLMLModelFileType = 45;
constexpr uint16_t kLMLModelFileVersion = 1;

enum : uint16_t {
    kLMLChunkLayer = 2000,
    kLMLChunkNode = 2001,
    kLMLChunkWeights = 1006,
    kLMLChunkBias = 1007,
};

double LSigmoidFunction(double x);

class LMLSample {
public:
    explicit LMLSample(uint64_t n);
    ~LMLSample();
    LMLSample(const LMLSample&) = delete;
    LMLSample& operator=(const LMLSample&) = delete;

    void SetAttributeValue(uint64_t i, double v)
    {
        if (i < count && values)
            values[i] = v;
    }

    uint64_t count = 0;
    double* values = nullptr;
    bool valid = false;
};

class LMLNNNodeWeightsBase;

class LMLNNNodeBase {
public:
    virtual ~LMLNNNodeBase() = default;
    virtual void Propagate() = 0;
    virtual bool SaveToSDF(LSDFWriter<LOutputStreamFile>& writer) = 0;
    virtual LProcessResult LoadFromSDF(LSDFReader<LInputStreamFile>& reader,
                                       LSDFReaderChunk<LInputStreamFile>& chunk) = 0;
    virtual void Randomize() = 0;
    // The weights of a node that has some, for the layer's weight setters.
    virtual LMLNNNodeWeightsBase* GetWeighted() { return nullptr; }

    double* output = nullptr;
};

class LMLNNNodeBaseArrayInputs : public LMLNNNodeBase {
public:
    uint64_t inputCount = 0;
    const double* input = nullptr;
};

class LMLNNNodeWeightsBase : public LMLNNNodeBase {
public:
    // Zeroed weights; none (and count 0) when they cannot be had.
    explicit LMLNNNodeWeightsBase(uint64_t n);
    ~LMLNNNodeWeightsBase() override;

    bool SaveToSDF(LSDFWriter<LOutputStreamFile>& writer) override;
    LProcessResult LoadFromSDF(LSDFReader<LInputStreamFile>& reader,
                               LSDFReaderChunk<LInputStreamFile>& chunk) override;
    void Randomize() override;
    LMLNNNodeWeightsBase* GetWeighted() override { return this; }

    uint64_t weightCount = 0;
    double* weights = nullptr;
    double bias = 0;
};

class LMLNNNodeWeightsBaseArrayInputs : public LMLNNNodeWeightsBase {
public:
    using LMLNNNodeWeightsBase::LMLNNNodeWeightsBase;
    void Randomize() override;

    uint64_t inputCount = 0;
    const double* input = nullptr;
};

class LMLNNActivationFunctionReluActivation {
public:
    double ActivationFunction(double x) const { return x > 0 ? x : 0.0; }
};

// One filter of a 2-D convolution: K x K x C weights, cross-correlation
// over zero padding.
template <class A>
class LMLNNNodeConv2DSimple : public LMLNNNodeWeightsBaseArrayInputs {
public:
    LMLNNNodeConv2DSimple(uint64_t channels, uint64_t height, uint64_t width, uint64_t kernel, uint64_t stride,
                          uint64_t padding, uint64_t groups, uint64_t group);

    void Propagate() override;
    virtual void Convolution2DPropagation();
    virtual void GroupConvolution2DPropagation();

    uint64_t C = 0;
    uint64_t H = 0;
    uint64_t W = 0;
    uint64_t K = 0;
    uint64_t S = 0;
    uint64_t P = 0;
    uint64_t G = 1;
    uint64_t groupIndex = 0;
    A activation;

    // Output rows and columns; 0 when the padded input is smaller than
    // the kernel.
    uint64_t OutHeight() const;
    uint64_t OutWidth() const;

private:
    void Correlate(uint64_t firstChannel, uint64_t channels);
    void CorrelateRows(uint64_t firstChannel, uint64_t channels);
};

// One output unit applied to every row of its input.
class LMLNNNodeChannelWise : public LMLNNNodeWeightsBaseArrayInputs {
public:
    LMLNNNodeChannelWise(uint64_t weightsPerRow, uint64_t rows, uint64_t stride)
        : LMLNNNodeWeightsBaseArrayInputs(weightsPerRow), rowCount(rows), outputStride(stride)
    {
    }
    void Propagate() override { WeightedSum(); }
    void WeightedSum();

    uint64_t rowCount = 0;
    uint64_t outputStride = 0;
};

class LMLNNPooling2DNodeBase : public LMLNNNodeBaseArrayInputs {
public:
    bool SaveToSDF(LSDFWriter<LOutputStreamFile>&) override { return true; }
    LProcessResult LoadFromSDF(LSDFReader<LInputStreamFile>&, LSDFReaderChunk<LInputStreamFile>&) override
    {
        return LProcessResultDone;
    }
    void Randomize() override {}
};

class LMLNNMaxPooling2D : public LMLNNPooling2DNodeBase {
public:
    LMLNNMaxPooling2D(uint64_t channels, uint64_t height, uint64_t width, uint64_t poolHeight, uint64_t poolWidth);
    ~LMLNNMaxPooling2D() override;
    void Propagate() override;

    uint64_t C = 0;
    uint64_t H = 0;
    uint64_t W = 0;
    uint64_t PH = 1;
    uint64_t PW = 1;
    // The input index of every output's maximum.
    uint64_t* argMax = nullptr;
};

class LMLNNTransposeNodeBase : public LMLNNNodeBaseArrayInputs {
public:
    bool SaveToSDF(LSDFWriter<LOutputStreamFile>&) override { return true; }
    LProcessResult LoadFromSDF(LSDFReader<LInputStreamFile>&, LSDFReaderChunk<LInputStreamFile>&) override
    {
        return LProcessResultDone;
    }
    void Randomize() override {}
};

// C channels x R rows x N columns in, R blocks of all C channels of one row
// out.
class LMLNNChannelRowTranspose : public LMLNNTransposeNodeBase {
public:
    LMLNNChannelRowTranspose(uint64_t channels, uint64_t rows, uint64_t columns) : C(channels), R(rows), N(columns) {}
    void Propagate() override;

    uint64_t C = 0;
    uint64_t R = 0;
    uint64_t N = 0;
};

class LMLNNLayerBase {
public:
    LMLNNLayerBase() = default;
    LMLNNLayerBase(const LMLNNLayerBase&) = delete;
    LMLNNLayerBase& operator=(const LMLNNLayerBase&) = delete;
    virtual ~LMLNNLayerBase();

    virtual bool SetInputBuffer(double*, uint64_t) { return false; }
    virtual bool SetOutputBuffer(double*, uint64_t) { return false; }
    virtual void Propagate();
    virtual double* GetOutputArray() { return output; }
    virtual bool SaveToSDF(LSDFWriter<LOutputStreamFile>& writer);
    virtual LProcessResult LoadFromSDF(LSDFReader<LInputStreamFile>& reader,
                                       LSDFReaderChunk<LInputStreamFile>& chunk);
    virtual void SetWeights(const double* values, int& position, int n);
    virtual void SetBias(const double* values);

    void ClearNodeData();
    // A table of n empty entries; false when it cannot be had.
    bool AllocateNodes(uint64_t n);
    bool AllocateOutput(uint64_t n);
    bool IsComplete() const;

    LMLNNLayerBase* next = nullptr;
    uint64_t nodeCount = 0;
    LMLNNNodeBase** nodes = nullptr;
    uint64_t outputLength = 0;
    double* output = nullptr;
};

class LMLNNLayerBaseSingleSource : public LMLNNLayerBase {
public:
    uint64_t inputLength = 0;
    const double* input = nullptr;
};

template <class N>
class LMLNNConv2DLayer : public LMLNNLayerBaseSingleSource {
public:
    bool SetInputBuffer(double* p, uint64_t n) override;
    bool SetOutputBuffer(double* p, uint64_t n) override;
};

template <class N>
class LMLNNPoolingLayer2D : public LMLNNLayerBaseSingleSource {
public:
    bool SaveToSDF(LSDFWriter<LOutputStreamFile>&) override { return true; }
    LProcessResult LoadFromSDF(LSDFReader<LInputStreamFile>&, LSDFReaderChunk<LInputStreamFile>&) override
    {
        return LProcessResultDone;
    }
};

template <class N>
class LMLNNLayerChannelWise : public LMLNNLayerBaseSingleSource {
};

class LMLNNTransposeLayerBase : public LMLNNLayerBaseSingleSource {
public:
    bool SetInputBuffer(double* p, uint64_t n) override;
    bool SetOutputBuffer(double* p, uint64_t n) override;
    bool SaveToSDF(LSDFWriter<LOutputStreamFile>&) override { return true; }
    LProcessResult LoadFromSDF(LSDFReader<LInputStreamFile>&, LSDFReaderChunk<LInputStreamFile>&) override
    {
        return LProcessResultDone;
    }
};

class LMLNNChannelRowTransposeLayer : public LMLNNTransposeLayerBase {
};

// Not meant as a base: its destructor is not virtual.
class LMLNNNetwork final {
public:
    explicit LMLNNNetwork(uint64_t inputSize);
    ~LMLNNNetwork();
    LMLNNNetwork(const LMLNNNetwork&) = delete;
    LMLNNNetwork& operator=(const LMLNNNetwork&) = delete;

    virtual void Propagate();
    virtual double Evaluate(const LMLSample& sample);
    virtual LProcessResult Evaluate(LProcessInterface& process, const LMLSample& sample);
    virtual void SetInputSample(const LMLSample& sample);
    virtual LProcessResult SaveToSDF(LProcessInterface& process, const char* path);
    virtual LProcessResult LoadFromSDF(LProcessInterface& process, const char* path);
    virtual LProcessResult SaveToSDF(LProcessInterface& process, LSDFWriter<LOutputStreamFile>& writer);
    virtual LProcessResult LoadFromSDF(LProcessInterface& process, LSDFReader<LInputStreamFile>& reader);

    void ClearNetwork(uint64_t inputSize);
    double GetOutputValue(uint64_t i) const;
    // Puts a new layer at the end and makes it the output layer.
    void Append(LMLNNLayerBase* layer);
    // What a new layer reads: the network's input, or the output layer's.
    double* GetSourceArray(uint64_t& length) const;
    uint64_t GetLayerCount() const;
    // A layer's nodes write outputs of their own: with n > 1 they are
    // shared out over n threads, the caller's among them. The sums are
    // the same to the bit; 1, the default, keeps it on the caller's thread.
    void SetThreadCount(unsigned n) { threadCount = n ? n : 1; }

    LMLNNLayerBase* layers = nullptr;
    LMLNNLayerBase* outputLayer = nullptr;
    uint64_t inputSize = 0;
    double* input = nullptr;

private:
    enum class LoadEnd { failOnExtra, stopWhenFull };
    LProcessResult LoadLayers(LProcessInterface& process, LSDFReader<LInputStreamFile>& reader, LoadEnd end);
    void DeleteLayers();
    void PropagateLayer(LMLNNLayerBase& layer);

    unsigned threadCount = 1;
};

template <class N>
void LMLNNNetworkAddConvolution2DLayer(LMLNNNetwork& network, uint64_t filters, uint64_t channels, uint64_t height,
                                       uint64_t width, uint64_t kernel, uint64_t stride, uint64_t padding,
                                       uint64_t groups);
template <class N>
void LMLNNNetworkAddPoolingLayer2D(LMLNNNetwork& network, uint64_t channels, uint64_t height, uint64_t width,
                                   uint64_t poolHeight, uint64_t poolWidth);
void LMLNNNetworkAddChannelRowTransposeLayer(LMLNNNetwork& network, uint64_t channels, uint64_t rows,
                                             uint64_t columns);
template <class N>
void LMLNNNetworkAddSimpleLayerChannelWise(LMLNNNetwork& network, uint64_t rows, uint64_t units);

using LMLNNReluConvNode = LMLNNNodeConv2DSimple<LMLNNActivationFunctionReluActivation>;

extern template class LMLNNNodeConv2DSimple<LMLNNActivationFunctionReluActivation>;
extern template class LMLNNConv2DLayer<LMLNNReluConvNode>;
extern template void LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(LMLNNNetwork&, uint64_t, uint64_t,
                                                                           uint64_t, uint64_t, uint64_t, uint64_t,
                                                                           uint64_t, uint64_t);
extern template void LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(LMLNNNetwork&, uint64_t, uint64_t, uint64_t,
                                                                       uint64_t, uint64_t);
extern template void LMLNNNetworkAddSimpleLayerChannelWise<LMLNNNodeChannelWise>(LMLNNNetwork&, uint64_t,
                                                                                  uint64_t);
