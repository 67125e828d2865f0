// The network library: each layer kind against a plain reference of its
// arithmetic, chains and their progress, and the weights file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/ml/LMLNeuralNetwork.h"

namespace {

// Builds small networks layer by layer, gives them repeatable numbers and compares their outputs
// with plain loops that do the same arithmetic. The shared helpers form the path of most tests:
// weights and inputs come from Pseudo, Fill puts the input into a sample, Evaluate runs the chain
// and Outputs reads the last layer. Recorder stands in for the process interface, so it sees
// progress and status and can ask a run to stop. The fixture LMLModelFile adds a temporary folder
// for saving, altering and reloading weights. Each test builds its own networks, and layers must
// be added from input to output, because each one takes its input from the layer before.
class Recorder : public LProcessInterfaceVoid {
public:
    // The stop request depends on the number of progress reports so far: with stopAfter 3 it turns
    // true after the third SetProgress, with 0 at the first question. The default of -1 fails the
    // first test, so such a run is not stopped.
    bool IsToStop() override { return stopAfter >= 0 && static_cast<int>(progress.size()) >= stopAfter; }
    void SetProgress(double f) override { progress.push_back(f); }
    // Keeps just the latest text, so a check must follow the call whose status it wants.
    void SetStatus(const char* text, int) override { status = text; }
    std::vector<double> progress;
    std::string status;
    int stopAfter = -1;
};

// A sample holding values.
void Fill(LMLSample& sample, const std::vector<double>& values)
{
    // A failed ASSERT returns from this function alone, so the test that called it goes on with an
    // unfilled sample. The macro also requires the function to return void.
    ASSERT_EQ(sample.count, values.size());
    for (size_t i = 0; i < values.size(); ++i)
        sample.SetAttributeValue(i, values[i]);
}

std::vector<double> Outputs(const LMLNNNetwork& net)
{
    std::vector<double> out;
    // The count comes from the last layer, so the result follows whatever layer was added last.
    for (uint64_t i = 0; i < net.outputLayer->outputLength; ++i)
        out.push_back(net.GetOutputValue(i));
    return out;
}

// A fixed formula instead of a random generator, so every run sees the same numbers. The values
// lie between -2.2 and 1.8; both signs are needed to make some sums negative for the activation to
// cut.
double Pseudo(int i)
{
    return std::sin(0.7 * i + 0.3) * 2.0 - 0.2;
}

// The result is null for nodes without weights, such as those of pooling layers. Callers that walk
// over mixed layers must test it.
LMLNNNodeWeightsBase* Weighted(LMLNNLayerBase* layer, uint64_t n)
{
    return layer->nodes[n]->GetWeighted();
}

// Cross-correlation over an explicitly zero-padded copy of the input, with
// ReLU: what every convolution node must give.
std::vector<double> ReferenceConvolution(const std::vector<double>& in, uint64_t C, uint64_t H, uint64_t W,
                                         const std::vector<std::vector<double>>& filters,
                                         const std::vector<double>& bias, uint64_t K, uint64_t S, uint64_t P,
                                         uint64_t G)
{
    // The padding is added on both sides: a 3 x 3 input with P 2 becomes 7 x 7, so a 5 x 5 kernel
    // fits and again gives (7 - 5) / 1 + 1 = 3 rows.
    const uint64_t HP = H + 2 * P, WP = W + 2 * P;
    std::vector<double> padded(C * HP * WP, 0.0);
    for (uint64_t c = 0; c < C; ++c)
        for (uint64_t y = 0; y < H; ++y)
            for (uint64_t x = 0; x < W; ++x)
                padded[(c * HP + y + P) * WP + x + P] = in[(c * H + y) * W + x];
    // The division drops positions where the kernel would not fit whole. For 7 x 6 with K 3, S 2
    // and no padding there are (7 - 3) / 2 + 1 = 3 rows and (6 - 3) / 2 + 1 = 2 columns, and the
    // last input column is never read. The subtraction is unsigned, so the padded size must be at
    // least K.
    const uint64_t outH = (HP - K) / S + 1, outW = (WP - K) / S + 1;
    const uint64_t F = filters.size(), perGroup = C / G;
    std::vector<double> out;
    for (uint64_t f = 0; f < F; ++f) {
        // Filters are dealt to the groups in equal runs. With F 4 and G 2, filters 0 and 1 read
        // channels 0 and 1, filters 2 and 3 read channels 2 and 3. F must be a multiple of G, and
        // at least G, or the inner division gives 0.
        const uint64_t g = f / (F / G);
        for (uint64_t i = 0; i < outH; ++i)
            for (uint64_t j = 0; j < outW; ++j) {
                double sum = 0;
                for (uint64_t c = 0; c < perGroup; ++c)
                    for (uint64_t u = 0; u < K; ++u)
                        for (uint64_t v = 0; v < K; ++v)
                            sum += filters[f][(c * K + u) * K + v] *
                                   padded[((g * perGroup + c) * HP + i * S + u) * WP + j * S + v];
                sum += bias[f];
                // Outputs are appended filter by filter, then row by row, which is the order in
                // which Outputs returns those of the network.
                out.push_back(sum > 0 ? sum : 0.0);
            }
    }
    return out;
}

// The fields stand in the order in which LMLNNNetworkAddConvolution2DLayer takes them after the
// network, so a row of the table reads like a call.
struct ConvCase {
    uint64_t F, C, H, W, K, S, P, G;
};

TEST(LMLNeuralNetwork, ConvolutionEqualsThePaddedCorrelationWithRelu)
{
    const ConvCase cases[] = {
        {3, 2, 4, 5, 3, 1, 1, 1}, // keeps height and width
        {2, 3, 7, 6, 3, 2, 0, 1}, // stride 2, no padding
        {4, 4, 5, 5, 3, 1, 1, 2}, // two groups
        {2, 1, 3, 3, 5, 1, 2, 1}, // kernel larger than the input
        {2, 2, 3, 9, 3, 1, 0, 1}, // stride 1 without padding
    };
    for (const ConvCase& t : cases) {
        SCOPED_TRACE(testing::Message() << "F" << t.F << " C" << t.C << " " << t.H << "x" << t.W << " K" << t.K
                                        << " S" << t.S << " P" << t.P << " G" << t.G);
        // The input length is fixed here, before any layer exists, and must cover the channels,
        // rows and columns that the first layer is told to read.
        LMLNNNetwork net(t.C * t.H * t.W);
        LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(net, t.F, t.C, t.H, t.W, t.K, t.S, t.P, t.G);
        ASSERT_EQ(net.outputLayer->nodeCount, t.F);
        std::vector<std::vector<double>> filters(t.F);
        std::vector<double> bias(t.F);
        // The seed runs on across the filters, so no two filters get the same weights and a mix-up
        // between them shows in the outputs.
        int seed = 1;
        for (uint64_t f = 0; f < t.F; ++f) {
            LMLNNNodeWeightsBase* node = Weighted(net.outputLayer, f);
            // Grouped filters use the weights of their group's channels only.
            const uint64_t used = t.K * t.K * (t.C / t.G);
            for (uint64_t w = 0; w < node->weightCount; ++w)
                node->weights[w] = Pseudo(seed++);
            filters[f].assign(node->weights, node->weights + used);
            // The biases start at -0.15 and rise by 0.1, so the first two are negative and later
            // ones positive.
            node->bias = bias[f] = 0.1 * static_cast<double>(f) - 0.15;
        }
        std::vector<double> in;
        // Starting at 1000 keeps the inputs away from the part of the sequence already used for
        // the weights.
        for (uint64_t i = 0; i < t.C * t.H * t.W; ++i)
            in.push_back(Pseudo(1000 + static_cast<int>(i)));
        LMLSample sample(in.size());
        Fill(sample, in);
        net.Evaluate(sample);
        const std::vector<double> want = ReferenceConvolution(in, t.C, t.H, t.W, filters, bias, t.K, t.S, t.P, t.G);
        const std::vector<double> got = Outputs(net);
        ASSERT_EQ(got.size(), want.size());
        int zeros = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            // A small tolerance is allowed because the network may add the terms in another order
            // than the reference, which changes the rounding.
            EXPECT_NEAR(got[i], want[i], 1e-12) << i;
            // The comparison counts as 0 or 1, so this adds up the reference outputs that the
            // activation set to zero. Without at least one, the case would pass with no activation
            // at all.
            zeros += want[i] == 0;
        }
        EXPECT_GT(zeros, 0) << "no output was cut by the activation";
    }
    // Padding 1 with a 3 x 3 kernel keeps the size.
    LMLNNNetwork net(20);
    LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(net, 1, 1, 4, 5, 3, 1, 1, 1);
    EXPECT_EQ(net.outputLayer->outputLength, 20u);
}

TEST(LMLNeuralNetwork, MaxPoolingTakesTheFirstOfEqualValuesAndDropsPartWindows)
{
    LMLNNNetwork net(1024);
    // One channel of one row and 1024 columns in windows of 1 x 2, so output j covers inputs 2j
    // and 2j + 1.
    LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(net, 1, 1, 1024, 1, 2);
    ASSERT_EQ(net.outputLayer->outputLength, 512u);
    LMLSample sample(1024);
    // The two sevens fall on an even index and the one after it, so both land in one window:
    // inputs 0 and 1, then 6 and 7. Every third window is therefore a tie, and the others hold
    // differing values of at most 1.8.
    for (uint64_t i = 0; i < 1024; ++i)
        sample.SetAttributeValue(i, i % 6 == 0 ? 7.0 : (i % 6 == 1 ? 7.0 : Pseudo(static_cast<int>(i))));
    net.Evaluate(sample);
    const LMLNNMaxPooling2D* node = static_cast<LMLNNMaxPooling2D*>(net.outputLayer->nodes[0]);
    for (uint64_t j = 0; j < 512; ++j) {
        const double a = sample.values[2 * j], b = sample.values[2 * j + 1];
        EXPECT_EQ(net.GetOutputValue(j), a > b ? a : b);
        // argMax holds an index into the whole input, not into the window. On a tie the lower one
        // must win: window 3 covers inputs 6 and 7, both 7.0, and must give 6.
        EXPECT_EQ(node->argMax[j], b > a ? 2 * j + 1 : 2 * j) << j;
    }

    // 2 channels of 5 x 7 in 2 x 3 windows: 2 x 2 x 2 out, the last row and
    // column dropped; all values below zero still find their maximum.
    LMLNNNetwork small(70);
    LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(small, 2, 5, 7, 2, 3);
    ASSERT_EQ(small.outputLayer->outputLength, 8u);
    LMLSample in(70);
    // 37 shares no factor with 70, so the remainders are all different and every window has a
    // single maximum. The values run from -1000 to -931, so a search that started from 0 would
    // return 0 here.
    for (uint64_t i = 0; i < 70; ++i)
        in.SetAttributeValue(i, -1000.0 + static_cast<double>((i * 37) % 70));
    small.Evaluate(in);
    for (uint64_t c = 0; c < 2; ++c)
        for (uint64_t i = 0; i < 2; ++i)
            for (uint64_t j = 0; j < 2; ++j) {
                double best = -1e300;
                // The loops end at row 3 and column 5, since 5 / 2 and 7 / 3 both round down to 2
                // windows. Row 4 and column 6 take no part.
                for (uint64_t y = 2 * i; y < 2 * i + 2; ++y)
                    for (uint64_t x = 3 * j; x < 3 * j + 3; ++x)
                        best = std::max(best, in.values[(c * 5 + y) * 7 + x]);
                EXPECT_EQ(small.GetOutputValue((c * 2 + i) * 2 + j), best);
            }
}

TEST(LMLNeuralNetwork, TransposeAndChannelWiseLayers)
{
    // 2 channels x 5 rows x 4 columns, then 5 units over each row of 8:
    // rows four at a time and one left over.
    LMLNNNetwork net(40);
    LMLNNNetworkAddChannelRowTransposeLayer(net, 2, 5, 4);
    ASSERT_EQ(net.outputLayer->outputLength, 40u);
    // The first number is the count of rows, the second the count of units. Each unit uses one set
    // of 40 / 5 = 8 weights for all rows.
    LMLNNNetworkAddSimpleLayerChannelWise<LMLNNNodeChannelWise>(net, 5, 5);
    LMLNNLayerBase* dense = net.outputLayer;
    ASSERT_EQ(dense->nodeCount, 5u);
    ASSERT_EQ(dense->outputLength, 25u);
    for (uint64_t u = 0; u < 5; ++u) {
        LMLNNNodeWeightsBase* node = Weighted(dense, u);
        ASSERT_EQ(node->weightCount, 8u);
        for (uint64_t k = 0; k < 8; ++k)
            node->weights[k] = Pseudo(static_cast<int>(u * 8 + k));
        // The biases go from -3 to 1, which pushes sums below zero and shows whether an activation
        // cuts them.
        node->bias = -3.0 + static_cast<double>(u);
    }
    LMLSample sample(40);
    for (uint64_t i = 0; i < 40; ++i)
        sample.SetAttributeValue(i, Pseudo(50 + static_cast<int>(i)));
    net.Evaluate(sample);
    // net.layers is the first layer, so this is the transposed data that the dense layer reads,
    // not the final output.
    const double* moved = net.layers->GetOutputArray();
    // Channel and row change places while the columns stay together. Channel 1, row 0 starts at
    // input 5 * 4 = 20 and must arrive at position 1 * 4 = 4, right after row 0 of channel 0.
    for (uint64_t c = 0; c < 2; ++c)
        for (uint64_t r = 0; r < 5; ++r)
            for (uint64_t k = 0; k < 4; ++k)
                EXPECT_EQ(moved[(r * 2 + c) * 4 + k], sample.values[(c * 5 + r) * 4 + k]);
    for (uint64_t r = 0; r < 5; ++r)
        for (uint64_t u = 0; u < 5; ++u) {
            // The terms in column order, then the bias: the same to the bit.
            double sum = 0;
            for (uint64_t k = 0; k < 8; ++k)
                sum += moved[r * 8 + k] * Pseudo(static_cast<int>(u * 8 + k));
            // No activation: negative sums stay.
            EXPECT_EQ(net.GetOutputValue(r * 5 + u), -3.0 + static_cast<double>(u) + sum) << r << ", " << u;
        }
    // The valid indices are 0 to 24. Reading one past the end must give 0 instead of touching
    // memory outside the array.
    EXPECT_EQ(net.GetOutputValue(25), 0.0);
}

TEST(LMLNeuralNetwork, ChainsReportProgressStopAndKeepTheirInputOnAWrongSample)
{
    // Eight layers: conv, pool, then transposes back and forth.
    LMLNNNetwork net(2 * 4 * 8);
    LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(net, 2, 2, 4, 8, 3, 1, 1, 1);
    LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(net, 2, 4, 8, 1, 2);
    // Each transpose has the same element count, 2 * 4 * 4 = 32, as the pooled output, so the
    // layers can follow each other; here they serve to lengthen the chain.
    for (int i = 0; i < 5; ++i)
        LMLNNNetworkAddChannelRowTransposeLayer(net, 2, 4, 4);
    LMLNNNetworkAddSimpleLayerChannelWise<LMLNNNodeChannelWise>(net, 4, 1);
    ASSERT_EQ(net.GetLayerCount(), 8u);
    for (LMLNNLayerBase* layer = net.layers; layer; layer = layer->next)
        for (uint64_t n = 0; n < layer->nodeCount; ++n)
            layer->nodes[n]->Randomize();

    LMLSample sample(64);
    for (uint64_t i = 0; i < 64; ++i)
        sample.SetAttributeValue(i, Pseudo(static_cast<int>(i)));
    Recorder all;
    EXPECT_EQ(net.Evaluate(all, sample), LProcessResultDone);
    ASSERT_EQ(all.progress.size(), 8u);
    // One report per finished layer, as a share of the whole: 0.125 after the first, 1.0 after the
    // eighth.
    for (int k = 0; k < 8; ++k)
        EXPECT_DOUBLE_EQ(all.progress[k], (k + 1) / 8.0);
    const std::vector<double> first = Outputs(net);

    Recorder stop;
    stop.stopAfter = 3;
    EXPECT_EQ(net.Evaluate(stop, sample), LProcessResultStopped);
    // Three reports mean that the request is noticed between layers and that no further layer
    // reports after it.
    EXPECT_EQ(stop.progress.size(), 3u);

    // The wrong size is ignored: the last input is evaluated again.
    LMLSample wrong(63);
    for (uint64_t i = 0; i < 63; ++i)
        wrong.SetAttributeValue(i, 100.0);
    // The run before this stopped part way, so equal outputs also show that the whole chain was
    // computed again from the stored input. Had the 63 values of 100 been taken over, the outputs
    // would differ.
    net.Evaluate(wrong);
    EXPECT_EQ(Outputs(net), first);
    // The return value of this form of Evaluate is the first output.
    EXPECT_EQ(net.Evaluate(sample), first[0]);
}

TEST(LMLNeuralNetwork, ParametersThatCannotWorkBuildLayersWithoutNodes)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*build)(LMLNNNetwork&);
    };
    const Case cases[] = {
        {"pool window of width 0",
         [](LMLNNNetwork& n) { LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(n, 1, 4, 4, 1, 0); }},
        {"pool larger than the input",
         [](LMLNNNetwork& n) { LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(n, 2, 4, 4, 2, 2); }},
        {"first convolution larger than the input",
         [](LMLNNNetwork& n) { LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(n, 2, 2, 4, 4, 3, 1, 1, 1); }},
        {"first convolution of stride 0",
         [](LMLNNNetwork& n) { LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(n, 2, 1, 4, 4, 3, 0, 1, 1); }},
        {"filters not divisible by the groups",
         [](LMLNNNetwork& n) { LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(n, 3, 1, 4, 4, 3, 1, 1, 2); }},
        {"transpose larger than the input",
         [](LMLNNNetwork& n) { LMLNNNetworkAddChannelRowTransposeLayer(n, 2, 2, 5); }},
        {"channel-wise of no rows",
         [](LMLNNNetwork& n) { LMLNNNetworkAddSimpleLayerChannelWise<LMLNNNodeChannelWise>(n, 0, 3); }},
        {"sizes whose product overflows",
         [](LMLNNNetwork& n) {
             // 2^40 * 2^40 * 16 is 2^84, which wraps to 0 in 64 bits. A check of the plain product
             // against the 16 inputs would let it through, so the overflow itself has to be
             // noticed.
             LMLNNNetworkAddChannelRowTransposeLayer(n, uint64_t(1) << 40, uint64_t(1) << 40, 16);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LMLNNNetwork net(16);
        c.build(net);
        // The unusable layer is still appended, so outputLayer is not null and later layers can be
        // linked to it; it merely has no nodes.
        ASSERT_NE(net.outputLayer, nullptr);
        EXPECT_EQ(net.outputLayer->nodeCount, 0u);
        // A layer after it reads nothing, and evaluating is harmless.
        LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(net, 1, 1, 4, 4, 3, 1, 1, 0);
        LMLSample sample(16);
        for (uint64_t i = 0; i < 16; ++i)
            sample.SetAttributeValue(i, 1.0);
        net.Evaluate(sample);
        // With no outputs even index 0 is out of range and reads as 0.
        EXPECT_EQ(net.GetOutputValue(0), 0.0);
        Recorder none;
        EXPECT_EQ(net.LoadFromSDF(none, "/nonexistent/model.sdf"), LProcessResultFailed);
    }
}

class LMLModelFile : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/ml-model-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/model.sdf";
    }
    void TearDown() override
    {
        // The file has to go first, since rmdir removes only empty folders.
        unlink(path.c_str());
        rmdir(folder.c_str());
    }

    // conv 2 -> 3 filters, pool, transpose, dense: two weighted layers.
    static void Build(LMLNNNetwork& net)
    {
        // Needs a network of 2 * 4 * 6 = 48 inputs. The sizes then run 3 x 4 x 6 after the
        // convolution, 3 x 2 x 3 after pooling, and 2 rows of 9 after the transpose, which give
        // the 4 units 9 weights each and 8 outputs in all.
        LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(net, 3, 2, 4, 6, 3, 1, 1, 1);
        LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(net, 3, 4, 6, 2, 2);
        LMLNNNetworkAddChannelRowTransposeLayer(net, 3, 2, 3);
        LMLNNNetworkAddSimpleLayerChannelWise<LMLNNNodeChannelWise>(net, 2, 4);
    }

    std::string Bytes() const
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void Write(const std::string& bytes) const
    {
        // Truncation matters when a shorter, cut version replaces a longer file; otherwise the old
        // tail would remain.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << bytes;
    }

    std::string folder;
    std::string path;
};

TEST_F(LMLModelFile, SavedWeightsLoadIntoAFreshNetworkWithTheBiasInSinglePrecision)
{
    LMLNNNetwork saved(48);
    Build(saved);
    for (LMLNNLayerBase* layer = saved.layers; layer; layer = layer->next)
        for (uint64_t n = 0; n < layer->nodeCount; ++n) {
            layer->nodes[n]->Randomize();
            // The bias must be set after Randomize, which resets it to 0. Values such as 0.1 and
            // 0.11 have no exact float form, so the loss of precision can be seen after loading.
            if (LMLNNNodeWeightsBase* w = layer->nodes[n]->GetWeighted())
                w->bias = 0.1 + 0.01 * static_cast<double>(n);
        }
    Recorder process;
    ASSERT_EQ(saved.SaveToSDF(process, path.c_str()), LProcessResultDone);
    EXPECT_EQ(process.status, "Saving network to SDF file");

    LMLNNNetwork loaded(48);
    Build(loaded);
    ASSERT_EQ(loaded.LoadFromSDF(process, path.c_str()), LProcessResultDone);
    EXPECT_EQ(process.status, "Loading network from SDF file");
    // Both lists are walked in step. They have the same length and the same kinds of nodes because
    // Build made both networks.
    for (LMLNNLayerBase *a = saved.layers, *b = loaded.layers; a; a = a->next, b = b->next)
        for (uint64_t n = 0; n < a->nodeCount; ++n)
            if (LMLNNNodeWeightsBase* w = a->nodes[n]->GetWeighted()) {
                LMLNNNodeWeightsBase* v = b->nodes[n]->GetWeighted();
                ASSERT_EQ(v->weightCount, w->weightCount);
                for (uint64_t k = 0; k < w->weightCount; ++k)
                    EXPECT_EQ(v->weights[k], w->weights[k]);
                // The weights come back to the bit, but the bias passes through a float; the next
                // check makes sure that this really changed the value.
                EXPECT_EQ(v->bias, static_cast<double>(static_cast<float>(w->bias)));
                EXPECT_NE(v->bias, w->bias);
            }

    // The layout: a layer chunk per layer (empty for pooling and
    // transpose), a node chunk per node, bias then weights.
    LInputStreamFile stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 0));
    LSDFReader<LInputStreamFile> reader;
    // 45 is the file type the reader insists on; a file of another type is refused further down.
    ASSERT_TRUE(reader.Open(stream, 45));
    EXPECT_EQ(reader.GetFileVersion(), 1);
    std::string shape;
    for (LSDFReaderChunkIterator<LInputStreamFile> layer(reader); layer.IsValid(); layer.StartNextChunk()) {
        shape += "[" + std::to_string(layer->GetID());
        // Passing the parent chunk limits the inner iterator to the chunks inside it, so each
        // level ends with its container.
        for (LSDFReaderChunkIterator<LInputStreamFile> node(reader, layer.GetChunk()); node.IsValid();
             node.StartNextChunk()) {
            shape += " " + std::to_string(node->GetID()) + "(";
            for (LSDFReaderChunkIterator<LInputStreamFile> leaf(reader, node.GetChunk()); leaf.IsValid();
                 leaf.StartNextChunk()) {
                // Each leaf is written as id:type:length, so the text below pins down order, types
                // and sizes in one comparison.
                shape += std::to_string(leaf->GetID()) + ":" + std::to_string(leaf->GetType()) + ":" +
                         std::to_string(leaf->GetLength()) + " ";
                // The payload is not read here, so it has to be passed over before the iterator
                // can find the next chunk.
                leaf->Skip();
            }
            shape += ")";
        }
        shape += "]";
    }
    // The 4 bytes are the bias as a float. A filter has 2 * 3 * 3 = 18 weights of 8 bytes, which
    // makes 144; a dense unit has 9, which makes 72.
    const std::string conv = " 2001(1007:4:4 1006:7:144 )";
    const std::string dense = " 2001(1007:4:4 1006:7:72 )";
    EXPECT_EQ(shape, "[2000" + conv + conv + conv + "][2000][2000][2000" + dense + dense + dense + dense + "]");
    EXPECT_TRUE(reader.Close());
}

TEST_F(LMLModelFile, DamagedOrForeignFilesFailAndShortWeightsFillTheFirstOnes)
{
    LMLNNNetwork source(48);
    Build(source);
    Recorder process;
    ASSERT_EQ(source.SaveToSDF(process, path.c_str()), LProcessResultDone);
    const std::string whole = Bytes();

    // A hand-made file: one node chunk of two weights for the convolution
    // layer, whose first node has 54.
    {
        // The inner block ends the life of the stream and the writer before the path is loaded.
        LOutputStreamFile stream;
        ASSERT_TRUE(stream.OpenNoWait(path.c_str()));
        LSDFWriter<LOutputStreamFile> writer;
        ASSERT_TRUE(writer.Open(stream, 45, 1));
        writer.StartContainer(2000);
        writer.StartContainer(2001);
        const double two[2] = {0.5, -0.25};
        writer.WriteBlob(1006, two, sizeof two);
        // Containers are closed in the reverse order of opening, each with its own id.
        writer.EndContainer(2001);
        writer.EndContainer(2000);
        ASSERT_TRUE(writer.Close());
    }
    LMLNNNetwork net(48);
    Build(net);
    LMLNNNodeWeightsBase* node = Weighted(net.layers, 0);
    // A value that the file does not hold marks every weight, so those the load left alone can be
    // told from those it set.
    for (uint64_t k = 0; k < node->weightCount; ++k)
        node->weights[k] = 9.0;
    node->bias = 3.0;
    // The file has one layer chunk and the network four layers: fewer chunks than layers still
    // count as success.
    ASSERT_EQ(net.LoadFromSDF(process, path.c_str()), LProcessResultDone);
    EXPECT_EQ(node->weights[0], 0.5);
    EXPECT_EQ(node->weights[1], -0.25);
    EXPECT_EQ(node->weights[2], 9.0);
    EXPECT_EQ(node->bias, 3.0) << "no bias chunk leaves the bias";

    // One layer chunk more than the network has: the path form fails, the
    // reader form stops when every layer has had its chunk.
    LMLNNNetwork shorter(48);
    // The same first three layers as in Build, without the dense one, so the fourth layer chunk of
    // the saved file finds no layer.
    LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(shorter, 3, 2, 4, 6, 3, 1, 1, 1);
    LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(shorter, 3, 4, 6, 2, 2);
    LMLNNNetworkAddChannelRowTransposeLayer(shorter, 3, 2, 3);
    Write(whole);
    EXPECT_EQ(shorter.LoadFromSDF(process, path.c_str()), LProcessResultFailed);
    {
        LInputStreamFile stream;
        ASSERT_TRUE(stream.Open(path.c_str(), 0));
        LSDFReader<LInputStreamFile> reader;
        ASSERT_TRUE(reader.Open(stream, 45));
        EXPECT_EQ(shorter.LoadFromSDF(process, reader), LProcessResultDone);
    }

    // More node chunks than nodes, another file type, a file cut anywhere
    // inside its chunks, and a stop request.
    LMLNNNetwork fresh(48);
    Build(fresh);
    std::string foreign = whole;
    // One byte changes the type from 45 to 46 and leaves the rest of the file as it was saved.
    foreign[6] = 46;
    Write(foreign);
    EXPECT_EQ(fresh.LoadFromSDF(process, path.c_str()), LProcessResultFailed);
    // The step of 7 shares no factor with 8, so the cuts move through every offset within an
    // 8-byte value instead of always meeting the same boundary.
    for (size_t cut = 24; cut < whole.size() - 4; cut += 7) {
        Write(whole.substr(0, cut));
        EXPECT_EQ(fresh.LoadFromSDF(process, path.c_str()), LProcessResultFailed) << "cut at " << cut;
    }
    {
        LOutputStreamFile stream;
        ASSERT_TRUE(stream.OpenNoWait(path.c_str()));
        LSDFWriter<LOutputStreamFile> writer;
        ASSERT_TRUE(writer.Open(stream, 45, 1));
        writer.StartContainer(2000);
        // The first layer has three nodes, one per filter, so the fourth node chunk has nowhere to
        // go.
        for (int n = 0; n < 4; ++n) {
            writer.StartContainer(2001);
            writer.EndContainer(2001);
        }
        writer.EndContainer(2000);
        ASSERT_TRUE(writer.Close());
    }
    EXPECT_EQ(fresh.LoadFromSDF(process, path.c_str()), LProcessResultFailed);
    // The full file is put back so that only the stop request can keep the load from finishing.
    Write(whole);
    Recorder stop;
    stop.stopAfter = 0;
    EXPECT_EQ(fresh.LoadFromSDF(stop, path.c_str()), LProcessResultStopped);
    // Saving uses the same path and may overwrite it, so it comes after the load that needs the
    // whole file.
    EXPECT_EQ(fresh.SaveToSDF(stop, path.c_str()), LProcessResultStopped);
}

TEST(LMLNeuralNetwork, SigmoidAndRandomWeights)
{
    EXPECT_DOUBLE_EQ(LSigmoidFunction(0), 0.5);
    EXPECT_NEAR(LSigmoidFunction(2), 0.8807970779778823, 1e-15);
    EXPECT_NEAR(LSigmoidFunction(-2), 0.11920292202211755, 1e-15);
    // A convolution node of 9 x 4 inputs: weights within sqrt(6 / 72).
    LMLNNNetwork net(36);
    LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(net, 1, 4, 3, 3, 3, 1, 0, 1);
    LMLNNNodeWeightsBase* node = Weighted(net.layers, 0);
    // A bias other than 0 makes the reset by Randomize visible.
    node->bias = 5;
    node->Randomize();
    EXPECT_EQ(node->bias, 0.0);
    // About 0.289. The upper limit alone would also accept weights left at 0, so the largest one
    // must exceed a quarter of it, about 0.072.
    const double bound = std::sqrt(6.0 / 72.0);
    double spread = 0;
    for (uint64_t k = 0; k < node->weightCount; ++k) {
        EXPECT_LE(std::fabs(node->weights[k]), bound);
        spread = std::max(spread, std::fabs(node->weights[k]));
    }
    EXPECT_GT(spread, bound / 4);
}

} // namespace

TEST(LMLNeuralNetwork, NodesSharedOutOverThreadsGiveTheSameOutputsToTheBit)
{
    // Two convolutions, pooling, the transpose and a channel-wise layer of
    // 3 units: thread counts below, at and above each layer's node count.
    const auto evaluate = [](unsigned threads) {
        // A new network for each call, so no weights, outputs or thread settings carry over from
        // one thread count to the next.
        LMLNNNetwork net(4 * 10);
        LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(net, 6, 1, 4, 10, 3, 1, 1, 1);
        LMLNNNetworkAddConvolution2DLayer<LMLNNReluConvNode>(net, 5, 6, 4, 10, 3, 1, 1, 1);
        LMLNNNetworkAddPoolingLayer2D<LMLNNMaxPooling2D>(net, 5, 4, 10, 1, 2);
        LMLNNNetworkAddChannelRowTransposeLayer(net, 5, 4, 5);
        LMLNNNetworkAddSimpleLayerChannelWise<LMLNNNodeChannelWise>(net, 4, 3);
        // The seed starts at 1 in each call and the layers are walked in the same order, so every
        // network gets identical weights and the thread count is the only difference.
        int seed = 1;
        for (LMLNNLayerBase* layer = net.layers; layer; layer = layer->next)
            for (uint64_t n = 0; n < layer->nodeCount; ++n)
                if (LMLNNNodeWeightsBase* node = Weighted(layer, n)) {
                    for (uint64_t w = 0; w < node->weightCount; ++w)
                        node->weights[w] = Pseudo(seed++);
                    node->bias = Pseudo(seed++) * 0.1;
                }
        net.SetThreadCount(threads);
        LMLSample sample(40);
        for (uint64_t i = 0; i < 40; ++i)
            sample.SetAttributeValue(i, Pseudo(500 + static_cast<int>(i)));
        net.Evaluate(sample);
        return Outputs(net);
    };
    const std::vector<double> alone = evaluate(1);
    // 4 rows times 3 units.
    ASSERT_EQ(alone.size(), 12u);
    double spread = 0;
    // If all outputs were equal, results stored in the wrong place would go unnoticed, so at least
    // one must differ from the first.
    for (double v : alone)
        spread += std::fabs(v - alone[0]);
    EXPECT_GT(spread, 0.0);
    // 3, 5 and 6 match the node counts of the dense layer and the two convolutions, 2 lies below
    // all three, and 200 leaves most threads without a node there.
    for (unsigned threads : {2u, 3u, 5u, 6u, 200u}) {
        const std::vector<double> shared = evaluate(threads);
        ASSERT_EQ(shared.size(), alone.size()) << threads;
        // Exact equality is fair because sharing out whole nodes leaves the order of additions
        // within each node unchanged.
        for (size_t i = 0; i < alone.size(); ++i)
            EXPECT_EQ(shared[i], alone[i]) << threads << " threads, output " << i;
    }
}
