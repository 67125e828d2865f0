/*
 * Runs a feed-forward network held as a linked list of layers, where a layer reads the output
 * array of the one before it and the first reads the network's own input buffer. The add functions
 * at the end fetch the current source array, create the nodes, wire their pointers and append the
 * layer, so layers must be added in the order the data flows. Evaluating copies a sample into the
 * input buffer and propagates the layers in list order, with the nodes of one layer shared out
 * among threads. Saving and loading walk the same list and match layers and nodes by position
 * alone, so a network must be built in its final shape before weights are loaded into it.
 */
#include "library/ml/LMLNeuralNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <pthread.h>

#include "library/core/LMemory.h"
#include "library/core/LSystem.h"

namespace {

// a * b, or false when it does not fit.
bool LMLMultiply(uint64_t a, uint64_t b, uint64_t& product)
{
    // Dividing tests the product without forming it, and a zero a is let through first because it
    // cannot be a divisor. For a = 2^33 and b = 2^31 the quotient is 2^31 - 1, which is below b,
    // so the product of 2^64 is refused.
    if (a != 0 && b > UINT64_MAX / a)
        return false;
    product = a * b;
    return true;
}

// On failure product keeps its old value, so callers set it to 0 beforehand. The factors are taken
// from the left: an a * b that does not fit fails even when c is 0.
bool LMLVolume(uint64_t a, uint64_t b, uint64_t c, uint64_t& product)
{
    uint64_t ab = 0;
    return LMLMultiply(a, b, ab) && LMLMultiply(ab, c, product);
}

template <class T>
T* LMLNewZeroed(uint64_t n)
{
    T* block = LMemoryLargeArrayNew<T>(n);
    // All bits zero reads as 0.0 in an array of doubles and as null in the node array, which is
    // what IsComplete looks for in slots not yet filled.
    if (block)
        std::memset(block, 0, n * sizeof(T));
    return block;
}

// Leaves the stream at the end of a chunk whose payload a load read only
// in part (or not at all), so that its siblings are read where they stand.
void LMLPassChunk(LSDFReader<LInputStreamFile>& reader, const LSDFReaderChunk<LInputStreamFile>& chunk)
{
    LInputStreamFile* stream = reader.GetStream();
    if (!stream || !reader.IsHealthy())
        return;
    const uint64_t start = chunk.GetPayloadStart();
    // The length comes from the file, so the end stops at the largest value instead of wrapping
    // round to a place before the start.
    const uint64_t end = chunk.GetLength() > UINT64_MAX - start ? UINT64_MAX : start + chunk.GetLength();
    const uint64_t at = stream->Tell64();
    if (at < end) {
        // The step is limited to what the stream still holds. With a payload from 100 to 150, the
        // stream at 120 and 10 bytes left, it moves 10 and not 30. A stream already at or past the
        // end stays where it is, so a second call for the same chunk does no harm.
        const uint64_t left = stream->GetBytesLeft64();
        const uint64_t step = end - at < left ? end - at : left;
        if (step)
            stream->SeekOffset64(static_cast<int64_t>(step));
    }
}

} // namespace

double LSigmoidFunction(double x)
{
    // At x = 0 this gives 0.5. For a very negative x the power overflows to infinity and the
    // quotient becomes 0, so no range check is needed.
    return 1.0 / (std::pow(2.718281828459045, -x) + 1.0);
}

LMLSample::LMLSample(uint64_t n) : values(LMLNewZeroed<double>(n))
{
    // The count follows the allocation, so a loop up to count touches nothing when memory ran out;
    // valid tells that case from a sample that holds zeros.
    count = values ? n : 0;
    valid = values != nullptr;
}

LMLSample::~LMLSample()
{
    delete[] values;
}

LMLNNNodeWeightsBase::LMLNNNodeWeightsBase(uint64_t n) : weights(LMLNewZeroed<double>(n))
{
    // A failed allocation leaves a count of 0. The add functions compare this count with the one
    // they asked for to find out that a node got no memory.
    weightCount = weights ? n : 0;
}

LMLNNNodeWeightsBase::~LMLNNNodeWeightsBase()
{
    delete[] weights;
}

bool LMLNNNodeWeightsBase::SaveToSDF(LSDFWriter<LOutputStreamFile>& writer)
{
    // The bias is stored as a 32-bit float while the weights keep all 64 bits, so a reloaded bias
    // is the saved one rounded to float.
    if (!writer.WriteFloat(kLMLChunkBias, static_cast<float>(bias)) ||
        !writer.StartChunk(kLMLChunkWeights, kLSDFTypeBlob))
        return false;
    // Little-endian doubles, a block at a time.
    unsigned char block[8 * 512];
    // The inner loop advances i, so the outer one has no step of its own. 1000 weights go out as
    // 512 and then 488, in writes of 4096 and 3904 bytes.
    for (uint64_t i = 0; i < weightCount;) {
        uint64_t n = 0;
        for (; n < 512 && i < weightCount; ++n, ++i) {
            uint64_t bits = 0;
            // Copying the bytes gives the bit pattern of the double without reading it through a
            // pointer of another type, which the language does not allow.
            std::memcpy(&bits, &weights[i], 8);
            LSDFStoreU64(block + 8 * n, bits);
        }
        if (!writer.WriteData(block, 8 * n))
            return false;
    }
    return writer.EndChunk(kLMLChunkWeights);
}

LProcessResult LMLNNNodeWeightsBase::LoadFromSDF(LSDFReader<LInputStreamFile>& reader,
                                                 LSDFReaderChunk<LInputStreamFile>& chunk)
{
    // The chunks may come in either order, and unknown ones are skipped. A missing or unreadable
    // chunk leaves the present weights or bias as they are, and the result is still done.
    for (LSDFReaderChunkIterator<LInputStreamFile> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() == kLMLChunkWeights) {
            LSizedArray<unsigned char> data;
            if (it->ReadData(data)) {
                // A short chunk fills the first weights only.
                const uint64_t n = data.GetSize() / 8 < weightCount ? data.GetSize() / 8 : weightCount;
                // Weights beyond those in the chunk keep their values, and data beyond weightCount
                // is ignored, so the copy stays inside both arrays.
                for (uint64_t i = 0; i < n; ++i) {
                    const uint64_t bits = LSDFLoadU64(data.Get() + 8 * i);
                    std::memcpy(&weights[i], &bits, 8);
                }
            }
        } else if (it->GetID() == kLMLChunkBias) {
            float value = 0;
            if (it->ReadFloat(value))
                bias = value;
        } else {
            it->Skip();
        }
    }
    LMLPassChunk(reader, chunk);
    return LProcessResultDone;
}

void LMLNNNodeWeightsBase::Randomize()
{
    // A draw of 0.25 becomes -0.5 and one of 0.75 becomes 0.5. The bias starts at 0 and uses no
    // draw.
    for (uint64_t i = 0; i < weightCount; ++i)
        weights[i] = 2.0 * LRandomFloat() - 1.0;
    bias = 0;
}

void LMLNNNodeWeightsBaseArrayInputs::Randomize()
{
    LMLNNNodeWeightsBase::Randomize();
    // inputCount is set when the node is wired to its source, so a call before that leaves the
    // weights unscaled instead of dividing by zero.
    if (inputCount == 0)
        return;
    // The factor equals the square root of 3 / inputCount: 1 for 3 inputs, 0.5 for 12. Weights
    // spread evenly over -1 to 1 get a variance of 1 / inputCount, so a sum over that many
    // independent inputs of unit variance keeps about unit variance.
    const double scale = std::sqrt(6.0 / (2.0 * static_cast<double>(inputCount)));
    for (uint64_t i = 0; i < weightCount; ++i)
        weights[i] *= scale;
}

namespace {

uint64_t LMLConvWeights(uint64_t kernel, uint64_t channels)
{
    uint64_t n = 0;
    return LMLVolume(kernel, kernel, channels, n) ? n : 0;
}

uint64_t LMLConvSize(uint64_t size, uint64_t kernel, uint64_t stride, uint64_t padding)
{
    // The first tests keep the sum from wrapping and the last one the subtraction below. A result
    // of 0 means that there is no output along this side.
    if (stride == 0 || padding > (UINT64_MAX - size) / 2 || size + 2 * padding < kernel)
        return 0;
    // Size 28, kernel 5 and padding 2 leave 27 steps: stride 1 gives 28 places, stride 2 gives 27
    // / 2 + 1 = 14.
    return (size + 2 * padding - kernel) / stride + 1;
}

} // namespace

// The weights are C planes of K by K, also for a grouped node, which reads only the first C / G
// planes. SetWeights and the saved file therefore still carry K * K * C values for each such node.
template <class A>
LMLNNNodeConv2DSimple<A>::LMLNNNodeConv2DSimple(uint64_t channels, uint64_t height, uint64_t width, uint64_t kernel,
                                                uint64_t stride, uint64_t padding, uint64_t groups, uint64_t group)
    : LMLNNNodeWeightsBaseArrayInputs(LMLConvWeights(kernel, channels)), C(channels), H(height), W(width), K(kernel),
      S(stride), P(padding), G(groups), groupIndex(group)
{
}

template <class A>
uint64_t LMLNNNodeConv2DSimple<A>::OutHeight() const
{
    return LMLConvSize(H, K, S, P);
}

template <class A>
uint64_t LMLNNNodeConv2DSimple<A>::OutWidth() const
{
    return LMLConvSize(W, K, S, P);
}

template <class A>
void LMLNNNodeConv2DSimple<A>::Propagate()
{
    if (S == 0)
        return;
    if (G < 2)
        Convolution2DPropagation();
    else
        GroupConvolution2DPropagation();
    // Without an output array the correlation has written nothing, so there is nothing to
    // activate.
    if (!output)
        return;
    // The activation works in place on finished sums, bias included, so it has to follow the whole
    // correlation.
    const uint64_t n = OutHeight() * OutWidth();
    for (uint64_t i = 0; i < n; ++i)
        output[i] = activation.ActivationFunction(output[i]);
}

template <class A>
void LMLNNNodeConv2DSimple<A>::Convolution2DPropagation()
{
    Correlate(0, C);
}

template <class A>
void LMLNNNodeConv2DSimple<A>::GroupConvolution2DPropagation()
{
    // With 8 channels in 2 groups perGroup is 4, and the node of group 1 reads channels 4 to 7.
    const uint64_t perGroup = G ? C / G : C;
    Correlate(groupIndex * perGroup, perGroup);
}

// Channels first .. first + channels - 1 against weights 0 .. channels - 1.
template <class A>
void LMLNNNodeConv2DSimple<A>::Correlate(uint64_t first, uint64_t channels)
{
    if (!output)
        return;
    const uint64_t outH = OutHeight();
    const uint64_t outW = OutWidth();
    const int64_t h = static_cast<int64_t>(H);
    const int64_t w = static_cast<int64_t>(W);
    const int64_t k = static_cast<int64_t>(K);
    const uint64_t plane = H * W;
    // CorrelateRows reads without testing any index, so it is used only when the whole channel
    // range lies inside the input. Otherwise the loops below run, which leave out reads past
    // inputCount.
    if (S == 1 && weights && input && (first + channels) * plane <= inputCount) {
        CorrelateRows(first, channels);
        return;
    }
    for (uint64_t i = 0; i < outH; ++i) {
        // y0 is the input row under the top of the kernel and is negative inside the padding,
        // hence the signed types. Cutting the range to the real rows makes padding count as zero:
        // with padding 1 and kernel 3, output row 0 has y0 = -1 and reads input rows 0 and 1 with
        // kernel rows 1 and 2.
        const int64_t y0 = static_cast<int64_t>(i * S) - static_cast<int64_t>(P);
        const int64_t yStart = y0 > 0 ? y0 : 0;
        const int64_t yEnd = y0 + k < h ? y0 + k : h;
        for (uint64_t j = 0; j < outW; ++j) {
            const int64_t x0 = static_cast<int64_t>(j * S) - static_cast<int64_t>(P);
            const int64_t xStart = x0 > 0 ? x0 : 0;
            const int64_t xEnd = x0 + k < w ? x0 + k : w;
            double sum = 0;
            // With no weights or no input the sum stays 0 and the output is the bias alone.
            for (uint64_t c = 0; c < channels && weights && input; ++c) {
                const uint64_t block = (first + c) * plane;
                // Later channels start further on still, so the loop can end here. A plane that is
                // only partly present is handled by the test on each element below.
                if (block >= inputCount)
                    break;
                const double* kernel = weights + c * K * K;
                for (int64_t y = yStart; y < yEnd; ++y)
                    for (int64_t x = xStart; x < xEnd; ++x) {
                        const uint64_t at = block + static_cast<uint64_t>(y) * W + static_cast<uint64_t>(x);
                        if (at >= inputCount)
                            continue;
                        sum += kernel[(y - y0) * k + (x - x0)] * input[at];
                    }
            }
            output[i * outW + j] = sum + bias;
        }
    }
}

// Stride 1 over a whole input: each kernel tap is added along an output
// row at once. The terms of each output come in the same order as above
// (channel, row, column), so the sums are the same to the bit.
template <class A>
void LMLNNNodeConv2DSimple<A>::CorrelateRows(uint64_t first, uint64_t channels)
{
    const uint64_t outH = OutHeight();
    const uint64_t outW = OutWidth();
    const int64_t h = static_cast<int64_t>(H);
    const int64_t w = static_cast<int64_t>(W);
    const int64_t k = static_cast<int64_t>(K);
    const int64_t p = static_cast<int64_t>(P);
    const int64_t ow = static_cast<int64_t>(outW);
    for (uint64_t i = 0; i < outH; ++i) {
        double* row = output + i * outW;
        // The taps are added into the row, so it must start from zero and not from the last
        // evaluation's activated values.
        for (uint64_t j = 0; j < outW; ++j)
            row[j] = 0;
        const int64_t y0 = static_cast<int64_t>(i) - p;
        const int64_t yStart = y0 > 0 ? y0 : 0;
        const int64_t yEnd = y0 + k < h ? y0 + k : h;
        for (uint64_t c = 0; c < channels; ++c) {
            const double* kernel = weights + c * K * K;
            for (int64_t y = yStart; y < yEnd; ++y) {
                const double* in = input + ((first + c) * H + static_cast<uint64_t>(y)) * W;
                for (int64_t dx = 0; dx < k; ++dx) {
                    const double weight = kernel[(y - y0) * k + dx];
                    // Output j reads input column j - p + dx.
                    const int64_t jStart = p - dx > 0 ? p - dx : 0;
                    // The limits keep the column j - p + dx between 0 and w - 1. With width 5,
                    // kernel 3 and padding 1, tap 0 serves outputs 1 to 4 from columns 0 to 3, and
                    // tap 2 serves outputs 0 to 3 from columns 1 to 4.
                    const int64_t jLimit = w + p - dx;
                    const int64_t jEnd = jLimit < ow ? jLimit : ow;
                    const int64_t shift = dx - p;
                    for (int64_t j = jStart; j < jEnd; ++j)
                        row[j] += weight * in[j + shift];
                }
            }
        }
        // The bias comes last, as in Correlate; adding it earlier would change the rounding and
        // break the equality to the bit.
        for (uint64_t j = 0; j < outW; ++j)
            row[j] += bias;
    }
}

// The member bodies stand in this source file, so an activation type used elsewhere has to be
// instantiated here.
template class LMLNNNodeConv2DSimple<LMLNNActivationFunctionReluActivation>;

// Four rows at a time: one row's sum is a chain of dependent additions,
// four independent chains keep the adder busy. Each row still adds its
// terms in column order, so the sums are the same to the bit.
void LMLNNNodeChannelWise::WeightedSum()
{
    if (!output)
        return;
    const uint64_t m = weightCount;
    // When this is false each row still gets an output, the bias alone, through the single-row
    // loop further down.
    const bool ready = rowCount <= inputCount && input && weights;
    uint64_t r = 0;
    // Ten rows take two rounds of four, and the last two go to the loop below, which continues
    // from the same r.
    for (; ready && r + 4 <= rowCount; r += 4) {
        const double* in0 = input + r * m;
        const double* in1 = in0 + m;
        const double* in2 = in1 + m;
        const double* in3 = in2 + m;
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (uint64_t k = 0; k < m; ++k) {
            const double w = weights[k];
            s0 += in0[k] * w;
            s1 += in1[k] * w;
            s2 += in2[k] * w;
            s3 += in3[k] * w;
        }
        // Results are outputStride apart, which lets the nodes of a layer interleave in one array:
        // with a stride of 3, row 2 lands 6 places past this node's output pointer.
        output[r * outputStride] = bias + s0;
        output[(r + 1) * outputStride] = bias + s1;
        output[(r + 2) * outputStride] = bias + s2;
        output[(r + 3) * outputStride] = bias + s3;
    }
    for (; r < rowCount; ++r) {
        double sum = 0;
        if (ready)
            for (uint64_t k = 0; k < m; ++k)
                sum += input[r * m + k] * weights[k];
        output[r * outputStride] = bias + sum;
    }
}

LMLNNMaxPooling2D::LMLNNMaxPooling2D(uint64_t channels, uint64_t height, uint64_t width, uint64_t poolHeight,
                                     uint64_t poolWidth)
    : C(channels), H(height), W(width), PH(poolHeight ? poolHeight : 1), PW(poolWidth ? poolWidth : 1)
{
    uint64_t n = 0;
    // One index is kept for each output. Propagate also works without the array, but the function
    // that adds the layer refuses a node that has outputs and no argMax.
    if (LMLVolume(C, H / PH, W / PW, n))
        argMax = LMLNewZeroed<uint64_t>(n);
}

LMLNNMaxPooling2D::~LMLNNMaxPooling2D()
{
    delete[] argMax;
}

void LMLNNMaxPooling2D::Propagate()
{
    if (!input || !output)
        return;
    // Only whole windows count: with 5 rows and a window of 2 there are 2 output rows, and input
    // row 4 is not read.
    const uint64_t outH = H / PH;
    const uint64_t outW = W / PW;
    for (uint64_t c = 0; c < C; ++c)
        for (uint64_t i = 0; i < outH; ++i)
            for (uint64_t j = 0; j < outW; ++j) {
                // An input that does not compare greater, such as NaN, leaves this start value in
                // place and the index at 0.
                double best = -3.4028234663852886e38;
                uint64_t where = 0;
                for (uint64_t y = i * PH; y < i * PH + PH; ++y)
                    for (uint64_t x = j * PW; x < j * PW + PW; ++x) {
                        const uint64_t at = (c * H + y) * W + x;
                        // The strict comparison keeps the first of equal maxima in row order. The
                        // index recorded counts from the start of the whole input, not of the
                        // channel.
                        if (at < inputCount && input[at] > best) {
                            best = input[at];
                            where = at;
                        }
                    }
                const uint64_t out = (c * outH + i) * outW + j;
                output[out] = best;
                if (argMax)
                    argMax[out] = where;
            }
}

void LMLNNChannelRowTranspose::Propagate()
{
    if (!input || !output)
        return;
    // Runs of N values move from [c][r] to [r][c]. For C = 2, R = 3 and N = 4, channel 1 row 0
    // moves from offset 12 to offset 4. No index is tested, so the input must hold C * R * N
    // values, and it must not overlap the output, as memcpy requires.
    for (uint64_t c = 0; c < C; ++c)
        for (uint64_t r = 0; r < R; ++r)
            std::memcpy(output + (r * C + c) * N, input + (c * R + r) * N, N * sizeof(double));
}

LMLNNLayerBase::~LMLNNLayerBase()
{
    // A layer owns its nodes and its output array. Its input belongs to the previous layer or to
    // the network and is not freed here.
    ClearNodeData();
    delete[] output;
}

void LMLNNLayerBase::ClearNodeData()
{
    // Slots that were never filled are null, which delete accepts, so a half-built layer can be
    // cleared too. The reset afterwards makes a second call harmless.
    for (uint64_t i = 0; nodes && i < nodeCount; ++i)
        delete nodes[i];
    delete[] nodes;
    nodes = nullptr;
    nodeCount = 0;
}

bool LMLNNLayerBase::AllocateNodes(uint64_t n)
{
    // The old nodes go first, even when n is 0 or the new allocation fails. On success the slots
    // are null and the caller must fill them.
    ClearNodeData();
    if (n == 0)
        return false;
    nodes = LMLNewZeroed<LMLNNNodeBase*>(n);
    nodeCount = nodes ? n : 0;
    return nodes != nullptr;
}

bool LMLNNLayerBase::AllocateOutput(uint64_t n)
{
    // Pointers that nodes or a following layer hold into the old array end here, so they must be
    // wired again afterwards. The add functions pass 0 to bring outputLength back to 0.
    delete[] output;
    output = LMLNewZeroed<double>(n);
    outputLength = output ? n : 0;
    return output != nullptr;
}

bool LMLNNLayerBase::IsComplete() const
{
    // A layer without nodes counts as incomplete. The buffer setters rely on this when they use
    // nodes without a null test and divide by nodeCount.
    if (nodeCount == 0 || !nodes)
        return false;
    for (uint64_t i = 0; i < nodeCount; ++i)
        if (!nodes[i])
            return false;
    return true;
}

void LMLNNLayerBase::Propagate()
{
    for (uint64_t i = 0; nodes && i < nodeCount; ++i)
        if (nodes[i])
            nodes[i]->Propagate();
}

bool LMLNNLayerBase::SaveToSDF(LSDFWriter<LOutputStreamFile>& writer)
{
    // No index is written with a node: its place in the sequence is what ties it to a node on
    // loading.
    for (uint64_t i = 0; nodes && i < nodeCount; ++i) {
        if (!nodes[i])
            continue;
        if (!writer.StartContainer(kLMLChunkNode) || !nodes[i]->SaveToSDF(writer) ||
            !writer.EndContainer(kLMLChunkNode))
            return false;
    }
    return writer.IsHealthy();
}

LProcessResult LMLNNLayerBase::LoadFromSDF(LSDFReader<LInputStreamFile>& reader,
                                           LSDFReaderChunk<LInputStreamFile>& chunk)
{
    if (nodeCount == 0 || !nodes)
        return LProcessResultFailed;
    uint64_t k = 0;
    for (LSDFReaderChunkIterator<LInputStreamFile> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() != kLMLChunkNode) {
            it->Skip();
            continue;
        }
        // More node chunks than nodes means a different shape and fails. Fewer are accepted, and
        // the remaining nodes keep their weights.
        if (k >= nodeCount)
            return LProcessResultFailed;
        LMLNNNodeBase* node = nodes[k++];
        const LProcessResult result =
            node ? node->LoadFromSDF(reader, it.GetChunk()) : LProcessResultDone;
        // The stream is moved to the end of the chunk whatever the node read, because the walk
        // continues from there.
        LMLPassChunk(reader, it.GetChunk());
        if (result != LProcessResultDone)
            return result;
    }
    return LProcessResultDone;
}

// The values of all nodes lie one after another, and position runs on across calls, so one array
// can serve layer after layer. Three nodes of 75 weights take position from 0 to 225. The array
// must hold that many values, as nothing here checks its length.
void LMLNNLayerBase::SetWeights(const double* values, int& position, int)
{
    for (uint64_t i = 0; nodes && i < nodeCount; ++i) {
        if (!nodes[i])
            break;
        LMLNNNodeWeightsBase* node = nodes[i]->GetWeighted();
        if (!node)
            continue;
        for (uint64_t w = 0; w < node->weightCount; ++w)
            node->weights[w] = values[position++];
        // Any earlier bias is lost, so SetBias has to come after SetWeights.
        node->bias = 0;
    }
}

// The index is the node's number, counting nodes without weights as well, so values needs an entry
// for each place up to the last weighted node.
void LMLNNLayerBase::SetBias(const double* values)
{
    for (uint64_t i = 0; nodes && i < nodeCount; ++i)
        if (nodes[i])
            if (LMLNNNodeWeightsBase* node = nodes[i]->GetWeighted())
                node->bias = values[i];
}

template <class N>
bool LMLNNConv2DLayer<N>::SetInputBuffer(double* p, uint64_t n)
{
    // A null buffer detaches the nodes and needs no length; a real one must hold inputLength
    // values.
    if ((p && n < inputLength) || !IsComplete())
        return false;
    input = p;
    for (uint64_t i = 0; i < nodeCount; ++i) {
        N* node = static_cast<N*>(nodes[i]);
        node->input = p;
        // Nodes get the layer's own length even when the buffer is larger, so they do not read
        // beyond the expected block.
        node->inputCount = p ? inputLength : 0;
    }
    return true;
}

template <class N>
bool LMLNNConv2DLayer<N>::SetOutputBuffer(double* p, uint64_t n)
{
    // IsComplete comes before the remainder because it rules out a nodeCount of 0.
    if ((p && n < outputLength) || !IsComplete() || outputLength % nodeCount != 0)
        return false;
    // Each node owns one equal plane of the buffer: 4704 values for 6 nodes give 784 each, and
    // node 2 starts at 1568. Since the planes are disjoint, threads can fill them at the same
    // time.
    const uint64_t block = outputLength / nodeCount;
    for (uint64_t i = 0; i < nodeCount; ++i)
        nodes[i]->output = p ? p + i * block : nullptr;
    return true;
}

template class LMLNNConv2DLayer<LMLNNReluConvNode>;

bool LMLNNTransposeLayerBase::SetInputBuffer(double* p, uint64_t n)
{
    // The length is checked for a null buffer as well, unlike in the convolution layer.
    if (n < inputLength || !IsComplete())
        return false;
    input = p;
    // A layer of this kind works through node 0 alone, and that node must be of the transpose type
    // for the cast to hold.
    LMLNNTransposeNodeBase* node = static_cast<LMLNNTransposeNodeBase*>(nodes[0]);
    node->input = p;
    node->inputCount = p ? inputLength : 0;
    return true;
}

bool LMLNNTransposeLayerBase::SetOutputBuffer(double* p, uint64_t n)
{
    if (n < outputLength || !IsComplete())
        return false;
    nodes[0]->output = p;
    return true;
}

LMLNNNetwork::LMLNNNetwork(uint64_t n) : input(LMLNewZeroed<double>(n))
{
    inputSize = input ? n : 0;
}

LMLNNNetwork::~LMLNNNetwork()
{
    DeleteLayers();
    delete[] input;
}

void LMLNNNetwork::DeleteLayers()
{
    while (layers) {
        // The link is read before the layer that holds it is deleted.
        LMLNNLayerBase* next = layers->next;
        delete layers;
        layers = next;
    }
    // Otherwise the next Append would write its link into a deleted layer.
    outputLayer = nullptr;
}

void LMLNNNetwork::ClearNetwork(uint64_t n)
{
    // The layers go together with the old input because the first one points into it; they have to
    // be added again for the new size.
    DeleteLayers();
    delete[] input;
    // Zeroed all the same: an evaluation before the first sample reads it.
    input = LMLNewZeroed<double>(n);
    inputSize = input ? n : 0;
}

// The network takes ownership and deletes the layer in DeleteLayers, so a layer must be appended
// only once.
void LMLNNNetwork::Append(LMLNNLayerBase* layer)
{
    if (!layer)
        return;
    if (outputLayer)
        outputLayer->next = layer;
    else
        layers = layer;
    outputLayer = layer;
}

double* LMLNNNetwork::GetSourceArray(uint64_t& length) const
{
    // This is the array the next layer will read. An add function must ask for it before appending
    // its own layer, or it would get that layer's output.
    if (!outputLayer) {
        length = input ? inputSize : 0;
        return input;
    }
    double* array = outputLayer->GetOutputArray();
    length = array ? outputLayer->outputLength : 0;
    return array;
}

uint64_t LMLNNNetwork::GetLayerCount() const
{
    uint64_t n = 0;
    for (const LMLNNLayerBase* layer = layers; layer; layer = layer->next)
        ++n;
    return n;
}

void LMLNNNetwork::SetInputSample(const LMLSample& sample)
{
    // A sample of another size is ignored, and the input keeps what it held before.
    if (input && sample.values && sample.count == inputSize)
        std::memcpy(input, sample.values, inputSize * sizeof(double));
}

namespace {

// One thread's share of a layer: node i for i = first, first + step, ...
struct LMLNNNodeShare {
    // Borrowed; PropagateLayer joins the threads before it returns, so the layer and the share
    // itself outlive their use.
    LMLNNLayerBase* layer;
    uint64_t first;
    uint64_t step;
};

void* LMLNNPropagateShare(void* argument)
{
    const LMLNNNodeShare& share = *static_cast<const LMLNNNodeShare*>(argument);
    // The shares of one layer have different first values and the same step, so no node is run
    // twice.
    for (uint64_t i = share.first; i < share.layer->nodeCount; i += share.step)
        if (share.layer->nodes[i])
            share.layer->nodes[i]->Propagate();
    return nullptr;
}

} // namespace

void LMLNNNetwork::PropagateLayer(LMLNNLayerBase& layer)
{
    constexpr uint64_t kMostThreads = 64;
    const uint64_t nodes = layer.nodes ? layer.nodeCount : 0;
    // The count is limited by the nodes, so no share is empty, and by the size of the local
    // arrays. Ten nodes on four threads split into 0 4 8, 1 5 9, 2 6 and 3 7.
    const uint64_t step = std::min<uint64_t>({threadCount, nodes, kMostThreads});
    if (step < 2) {
        layer.Propagate();
        return;
    }
    // Node i goes to share i % step: the nodes of a layer cost alike, so
    // the shares come out even. A thread that cannot be made leaves its
    // share to the caller.
    LMLNNNodeShare shares[kMostThreads];
    pthread_t threads[kMostThreads];
    bool started[kMostThreads] = {};
    for (uint64_t t = 0; t < step; ++t)
        shares[t] = {&layer, t, step};
    // Share 0 gets no thread: its started flag stays false, and the calling thread takes it in the
    // next loop along with any that could not be started.
    for (uint64_t t = 1; t < step; ++t)
        started[t] = pthread_create(&threads[t], nullptr, LMLNNPropagateShare, &shares[t]) == 0;
    for (uint64_t t = 0; t < step; ++t)
        if (!started[t])
            LMLNNPropagateShare(&shares[t]);
    // The join has to come before the return: the threads read shares on this stack frame, and the
    // next layer reads what they write.
    for (uint64_t t = 1; t < step; ++t)
        if (started[t])
            pthread_join(threads[t], nullptr);
}

void LMLNNNetwork::Propagate()
{
    for (LMLNNLayerBase* layer = layers; layer; layer = layer->next)
        PropagateLayer(*layer);
}

double LMLNNNetwork::Evaluate(const LMLSample& sample)
{
    SetInputSample(sample);
    Propagate();
    return GetOutputValue(0);
}

LProcessResult LMLNNNetwork::Evaluate(LProcessInterface& process, const LMLSample& sample)
{
    SetInputSample(sample);
    const uint64_t n = GetLayerCount();
    uint64_t k = 0;
    for (LMLNNLayerBase* layer = layers; layer; layer = layer->next) {
        PropagateLayer(*layer);
        // The stop request is looked at after each layer, so a stopped run leaves the later layers
        // with their earlier outputs. With 4 layers the progress goes 0.25, 0.5, 0.75, 1.
        if (process.IsToStop())
            return LProcessResultStopped;
        process.SetProgress(static_cast<double>(++k) / static_cast<double>(n));
    }
    return LProcessResultDone;
}

double LMLNNNetwork::GetOutputValue(uint64_t i) const
{
    // A layer that could not be built has no nodes and reads as 0, as does an index past the end.
    if (!outputLayer || outputLayer->nodeCount == 0 || i >= outputLayer->outputLength)
        return 0;
    const double* array = outputLayer->GetOutputArray();
    return array ? array[i] : 0;
}

LProcessResult LMLNNNetwork::SaveToSDF(LProcessInterface& process, LSDFWriter<LOutputStreamFile>& writer)
{
    for (LMLNNLayerBase* layer = layers; layer; layer = layer->next) {
        if (process.IsToStop())
            return LProcessResultStopped;
        if (!writer.StartContainer(kLMLChunkLayer) || !layer->SaveToSDF(writer) ||
            !writer.EndContainer(kLMLChunkLayer))
            return LProcessResultFailed;
    }
    return writer.IsHealthy() ? LProcessResultDone : LProcessResultFailed;
}

LProcessResult LMLNNNetwork::SaveToSDF(LProcessInterface& process, const char* path)
{
    process.SetStatus("Saving network to SDF file", 0);
    if (!path)
        return LProcessResultFailed;
    // Declared before the writer, so the stream is destroyed after it and is still there for as
    // long as the writer exists.
    LOutputStreamFile stream;
    if (!stream.OpenNoWait(path))
        return LProcessResultFailed;
    LSDFWriter<LOutputStreamFile> writer;
    if (!writer.Open(stream, kLMLModelFileType, kLMLModelFileVersion))
        return LProcessResultFailed;
    const LProcessResult result = SaveToSDF(process, writer);
    if (result != LProcessResultDone) {
        // Left unfinished: the file holds no trailer.
        stream.Close();
        return result;
    }
    // The writer closes while the stream is still open, and its result counts: a file whose layers
    // were all written still fails if this step does.
    const bool closed = writer.Close();
    stream.Close();
    return closed ? LProcessResultDone : LProcessResultFailed;
}

LProcessResult LMLNNNetwork::LoadLayers(LProcessInterface& process, LSDFReader<LInputStreamFile>& reader, LoadEnd end)
{
    // Layer chunks fill the layers in list order; other chunks are skipped. A failure or a stop
    // part way leaves the layers before it with their new weights.
    LMLNNLayerBase* layer = layers;
    for (LSDFReaderChunkIterator<LInputStreamFile> it(reader); it.IsValid(); it.StartNextChunk()) {
        if (process.IsToStop())
            return LProcessResultStopped;
        if (it->GetID() != kLMLChunkLayer) {
            it->Skip();
            continue;
        }
        // All layers are filled and the file holds another one, or the network has no layers at
        // all.
        if (!layer)
            return LProcessResultFailed;
        const LProcessResult result = layer->LoadFromSDF(reader, it.GetChunk());
        LMLPassChunk(reader, it.GetChunk());
        if (result != LProcessResultDone)
            return result;
        layer = layer->next;
        // stopWhenFull returns as soon as the last layer is filled and leaves the rest of the
        // stream to the caller. With failOnExtra the walk goes on, and a further layer chunk runs
        // into the test above.
        if (!layer && end == LoadEnd::stopWhenFull)
            return LProcessResultDone;
    }
    // A file cut short ends the walk early: that is no success.
    return reader.IsHealthy() ? LProcessResultDone : LProcessResultFailed;
}

LProcessResult LMLNNNetwork::LoadFromSDF(LProcessInterface& process, LSDFReader<LInputStreamFile>& reader)
{
    return LoadLayers(process, reader, LoadEnd::stopWhenFull);
}

LProcessResult LMLNNNetwork::LoadFromSDF(LProcessInterface& process, const char* path)
{
    process.SetStatus("Loading network from SDF file", 0);
    if (!path)
        return LProcessResultFailed;
    LInputStreamFile stream;
    if (!stream.Open(path, 0))
        return LProcessResultFailed;
    LSDFReader<LInputStreamFile> reader;
    if (!reader.Open(stream, kLMLModelFileType))
        return LProcessResultFailed;
    // Here the whole file belongs to this network, so a surplus layer means that it was saved from
    // a different shape.
    return LoadLayers(process, reader, LoadEnd::failOnExtra);
}

template <class N>
void LMLNNNetworkAddConvolution2DLayer(LMLNNNetwork& network, uint64_t F, uint64_t C, uint64_t H, uint64_t W,
                                       uint64_t K, uint64_t S, uint64_t P, uint64_t G)
{
    LMLNNConv2DLayer<N>* layer = new (std::nothrow) LMLNNConv2DLayer<N>;
    if (!layer)
        return;
    // Asked before the layer is appended, since afterwards outputLayer would be this very layer.
    const bool first = network.outputLayer == nullptr;
    uint64_t sourceLength = 0;
    double* source = network.GetSourceArray(sourceLength);
    const bool grouped = G >= 2;
    bool ok = false;
    uint64_t volume = 0;
    // Only the first layer has to state its full block, as that decides how much of the network's
    // input it needs. Both cases demand that the groups divide the filters evenly, so F / G below
    // is at least 1.
    if (first)
        ok = F && C && H && W && S && (!grouped || F % G == 0) && LMLVolume(C, H, W, volume);
    else
        // A group count of 0 counts as no groups rather than a division.
        ok = K && S && (!grouped || (F >= G && C >= G && C % G == 0 && F % G == 0));
    layer->inputLength = first ? volume : sourceLength;
    if (ok && layer->AllocateNodes(F)) {
        for (uint64_t f = 0; f < F && ok; ++f) {
            // Consecutive filters share a group: with 16 filters in 2 groups, filter 9 gets 9 / 8
            // = 1.
            N* node = new (std::nothrow) N(C, H, W, K, S, P, grouped ? G : 1, grouped ? f / (F / G) : 0);
            // A node that came out without its weights is still stored below, so that
            // ClearNodeData frees it with the others.
            ok = node && node->weightCount == LMLConvWeights(K, C);
            if (node)
                layer->nodes[f] = node;
        }
        if (!ok)
            layer->ClearNodeData();
    }
    if (layer->nodeCount) {
        if (first) {
            // The network's input must hold the whole first block.
            if (!layer->SetInputBuffer(source, sourceLength))
                layer->ClearNodeData();
        } else {
            // A later layer takes whatever length its source has. Correlate leaves out reads
            // beyond it, so a shorter source is treated as if zeros followed.
            layer->input = source;
            for (uint64_t f = 0; f < layer->nodeCount; ++f) {
                N* node = static_cast<N*>(layer->nodes[f]);
                node->input = source;
                node->inputCount = sourceLength;
            }
        }
    }
    const uint64_t outH = LMLConvSize(H, K, S, P);
    const uint64_t outW = LMLConvSize(W, K, S, P);
    uint64_t length = 0;
    // Six filters over 28 by 28 with kernel 5, stride 1 and padding 2 need 6 * 784 = 4704 values.
    // When a size is 0 or does not fit, the nodes stay without an output array and Propagate
    // passes over them.
    if (layer->nodeCount && outH && outW && LMLVolume(F, outH, outW, length) && layer->AllocateOutput(length))
        layer->SetOutputBuffer(layer->output, layer->outputLength);
    // The layer is appended even if nothing could be built, so a failure shows as a layer without
    // nodes or without output.
    network.Append(layer);
}

template <class N>
void LMLNNNetworkAddPoolingLayer2D(LMLNNNetwork& network, uint64_t C, uint64_t H, uint64_t W, uint64_t PH,
                                   uint64_t PW)
{
    LMLNNPoolingLayer2D<N>* layer = new (std::nothrow) LMLNNPoolingLayer2D<N>;
    if (!layer)
        return;
    const bool first = network.outputLayer == nullptr;
    uint64_t sourceLength = 0;
    double* source = network.GetSourceArray(sourceLength);
    uint64_t volume = 0;
    const bool sized = LMLVolume(C, H, W, volume);
    layer->inputLength = first && sized ? volume : sourceLength;
    layer->input = source;
    // A window of no rows or columns, or a block larger than what comes in,
    // builds nothing.
    uint64_t length = 0;
    if (PH && PW && sized && source && volume <= sourceLength && LMLVolume(C, H / PH, W / PW, length) &&
        layer->AllocateNodes(1)) {
        N* node = new (std::nothrow) N(C, H, W, PH, PW);
        // A length of 0, from a window larger than the block, is accepted: the node then needs
        // neither argMax nor an output array.
        if (node && (length == 0 || node->argMax) && (length == 0 || layer->AllocateOutput(length))) {
            layer->nodes[0] = node;
            node->input = source;
            node->inputCount = volume;
            node->output = layer->output;
        } else {
            // The node is not in the layer's array yet, so ClearNodeData would not free it.
            delete node;
            layer->ClearNodeData();
            layer->AllocateOutput(0);
        }
    }
    network.Append(layer);
}

void LMLNNNetworkAddChannelRowTransposeLayer(LMLNNNetwork& network, uint64_t C, uint64_t R, uint64_t N)
{
    LMLNNChannelRowTransposeLayer* layer = new (std::nothrow) LMLNNChannelRowTransposeLayer;
    if (!layer)
        return;
    const bool first = network.outputLayer == nullptr;
    uint64_t sourceLength = 0;
    double* source = network.GetSourceArray(sourceLength);
    uint64_t volume = 0;
    const bool sized = LMLVolume(C, R, N, volume);
    layer->inputLength = first && sized ? volume : sourceLength;
    if (sized && volume && source && volume <= sourceLength && layer->AllocateNodes(1)) {
        LMLNNChannelRowTranspose* node = new (std::nothrow) LMLNNChannelRowTranspose(C, R, N);
        // Stored before the tests, so ClearNodeData frees it on failure. If it is null,
        // SetInputBuffer would also refuse the incomplete layer.
        layer->nodes[0] = node;
        if (!node || !layer->AllocateOutput(volume) || !layer->SetInputBuffer(source, sourceLength) ||
            !layer->SetOutputBuffer(layer->output, layer->outputLength)) {
            layer->ClearNodeData();
            layer->AllocateOutput(0);
        } else {
            // SetInputBuffer gave the node the layer's inputLength, which after another layer is
            // the whole source and may exceed the block that is transposed.
            node->inputCount = volume;
        }
    }
    network.Append(layer);
}

template <class N>
void LMLNNNetworkAddSimpleLayerChannelWise(LMLNNNetwork& network, uint64_t R, uint64_t U)
{
    LMLNNLayerChannelWise<N>* layer = new (std::nothrow) LMLNNLayerChannelWise<N>;
    if (!layer)
        return;
    uint64_t sourceLength = 0;
    double* source = network.GetSourceArray(sourceLength);
    layer->inputLength = sourceLength;
    layer->input = source;
    uint64_t length = 0;
    // R is tested before the loop divides by it. Each of the U nodes makes one output for each of
    // the R rows.
    if (R && U && LMLMultiply(R, U, length) && layer->AllocateOutput(length) && layer->AllocateNodes(U)) {
        bool ok = true;
        for (uint64_t u = 0; u < U && ok; ++u) {
            // A source of 12 values in 3 rows gives each node 4 weights. Values left over when the
            // rows do not divide the source evenly are not read.
            N* node = new (std::nothrow) N(sourceLength / R, R, U);
            ok = node && node->weightCount == sourceLength / R;
            if (node) {
                layer->nodes[u] = node;
                node->input = source;
                node->inputCount = sourceLength;
                // Neighbouring nodes start one place apart, so the U results of a row lie side by
                // side.
                node->output = layer->output + u;
            }
        }
        if (!ok) {
            layer->ClearNodeData();
            layer->AllocateOutput(0);
        }
    }
    network.Append(layer);
}

// The add functions are templates defined in this source file, so each node type they are called
// with elsewhere needs a line here.
template void LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(LMLNNNetwork&, uint64_t, uint64_t, uint64_t,
                                                                    uint64_t, uint64_t, uint64_t, uint64_t,
                                                                    uint64_t);
template void LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(LMLNNNetwork&, uint64_t, uint64_t, uint64_t,
                                                                uint64_t, uint64_t);
template void LMLNNNetworkAddSimpleLayerChannelWise<LMLNNNodeChannelWise>(LMLNNNetwork&, uint64_t, uint64_t);
