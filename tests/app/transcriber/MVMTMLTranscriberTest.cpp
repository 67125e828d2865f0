// The neural transcriber: its fixed network, how blocks of 50 frames are
// taken, and the keys its outputs mark, with a hand-made model whose
// answer depends on how loud a frame is.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/transcriber/MVMTMLTranscriber.h"
#include "library/core/LFile.h"
#include "library/net/LComponent.h"
#include "tests/library/sound/SoundTestSupport.h"

namespace {

LMLNNLayerBase* Layer(MVMTMLTranscriber& t, int n)
{
    LMLNNLayerBase* layer = t.network.layers;
    for (int i = 0; i < n && layer; ++i)
        layer = layer->next;
    return layer;
}

LMLNNNodeWeightsBase* Node(MVMTMLTranscriber& t, int layer, uint64_t node)
{
    return Layer(t, layer)->nodes[node]->GetWeighted();
}

TEST(MVMTMLTranscriber, TheNetworkHasTheModelsShape)
{
    MVMTMLTranscriber t;
    EXPECT_EQ(t.network.inputSize, 51200u);
    EXPECT_EQ(t.threshold, 0.5);
    const uint64_t nodes[8] = {16, 16, 1, 32, 1, 1, 256, 88};
    const uint64_t weights[8] = {9, 144, 0, 144, 0, 0, 8192, 256};
    const uint64_t out[8] = {16 * 50 * 1024, 16 * 50 * 1024, 16 * 50 * 512, 32 * 50 * 512,
                             32 * 50 * 256,  50 * 32 * 256,  50 * 256,      50 * 88};
    ASSERT_EQ(t.network.GetLayerCount(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i + 1);
        LMLNNLayerBase* layer = Layer(t, i);
        EXPECT_EQ(layer->nodeCount, nodes[i]);
        EXPECT_EQ(layer->outputLength, out[i]);
        LMLNNNodeWeightsBase* w = layer->nodes[0]->GetWeighted();
        EXPECT_EQ(w ? w->weightCount : 0, weights[i]);
    }
    EXPECT_NEAR(MVMTMLKeyFrequency(0), 27.5, 1e-12);
    EXPECT_NEAR(MVMTMLKeyFrequency(48), 440.0, 1e-12);
    EXPECT_NEAR(MVMTMLKeyFrequency(87), 4186.009044809578, 1e-9);
}

LSoundSource Silence(long long frames)
{
    static const float zero = 0;
    return LSoundSource(new soundtest::FunctionSource(16000, 1, frames, soundtest::Constant, &zero));
}

TEST(MVMTMLTranscriber, BlocksOfFiftyFramesWithTheLastOneOverlapping)
{
    struct Case {
        long long frames;
        uint64_t count;
        int32_t blocks;
        uint64_t lastStart;
    };
    // 13,312 samples give 52 frames; 25,600 give 100.
    const Case cases[] = {{13312, 52, 2, 1}, {25600, 100, 2, 49}, {12800, 48, 0, 0}, {38400, 148, 3, 97}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        MVMTMLTranscriber t;
        t.Init(Silence(c.frames));
        EXPECT_EQ(t.frameCount, c.count);
        EXPECT_EQ(t.blockCount, c.blocks);
        EXPECT_EQ(t.fftSize, 2048);
        EXPECT_EQ(t.bins, 1024u);
        EXPECT_EQ(t.outputs != nullptr, c.blocks > 0);
        if (c.blocks) {
            EXPECT_EQ(t.GetBlockStart(0), 0u);
            EXPECT_EQ(t.GetBlockStart(c.blocks - 1), c.lastStart);
        }
        EXPECT_FALSE(t.capped);
    }
}

// Silence, then from sample 12,800 a tone at 1 kHz.
float LateTone(long long frame, int, const void*)
{
    return frame < 12800 ? 0.0f : static_cast<float>(0.5 * std::sin(6.283185307179586 * 1000.0 * frame / 16000.0));
}

class Transcribe : public testing::Test {
protected:
    // A model that passes the spectrum of channel 0 through the three
    // convolutions, sums it per frame in unit 0 of layer 7 and turns that
    // into key 60 (880 Hz); key 87 sits at exactly 0.5 and key 0 never
    // sounds.
    static void WriteModel(MVMTMLTranscriber& t)
    {
        Node(t, 0, 0)->weights[4] = 1;
        Node(t, 1, 0)->weights[4] = 1;
        Node(t, 3, 0)->weights[4] = 1;
        LMLNNNodeWeightsBase* sum = Node(t, 6, 0);
        for (uint64_t k = 0; k < 256; ++k)
            sum->weights[k] = 1;
        Node(t, 7, 60)->weights[0] = 0.1;
        Node(t, 7, 60)->bias = -5;
        Node(t, 7, 0)->bias = -20;
        for (int k = 1; k < 88; ++k)
            if (k != 60 && k != 87)
                Node(t, 7, static_cast<uint64_t>(k))->bias = -20;
        char folder[260], model[260];
        ASSERT_TRUE(LComponentGetSharedResourceFolder(folder));
        ASSERT_TRUE(LFile::_MakeFilePath(model, folder, "mltranscriber", ""));
        ASSERT_TRUE(LFile::CreateFolderTree(model));
        ASSERT_TRUE(LFile::_MakeFilePath(model, model, "mltranscriber.sdf", ""));
        LProcessInterfaceVoid process;
        ASSERT_EQ(t.network.SaveToSDF(process, model), LProcessResultDone);
    }

    static void Run(MVMTMLTranscriber& t)
    {
        ASSERT_TRUE(t.Start(4));
        LProcessInterfaceVoid wait;
        ASSERT_EQ(wait.ProcessWaitSignal(t.GetFinishedSignal(), 600000), 0);
        // Taken under the thread's lock: what it wrote is seen from here on.
        EXPECT_FALSE(t.IsRunning());
    }

    static std::vector<int> Keys(const MVMTMLTranscriber& t, uint64_t f)
    {
        const MVMTTFFTBuffer& r = t.results[f];
        return std::vector<int>(r.peakBins, r.peakBins + r.peakCount);
    }
};

TEST_F(Transcribe, KeysFollowTheModelsOutputsAndTheThreshold)
{
    {
        MVMTMLTranscriber writer;
        WriteModel(writer);
    }
    MVMTMLTranscriber t;
    t.Init(LSoundSource(new soundtest::FunctionSource(16000, 1, 25600, LateTone)));
    ASSERT_EQ(t.frameCount, 100u);
    Run(t);
    EXPECT_EQ(t.progress.load(), 100);
    EXPECT_EQ(t.currentFrame.load(), 100u);
    // Frames whose window holds no tone, and frames wholly in it (later
    // ones reach past the recording's end).
    for (uint64_t f = 0; f <= 40; ++f)
        EXPECT_EQ(Keys(t, f), std::vector<int>({87})) << f;
    for (uint64_t f = 49; f <= 90; ++f) {
        EXPECT_EQ(Keys(t, f), std::vector<int>({60, 87})) << f;
        EXPECT_EQ(t.results[f].values[60], 65535.0f);
        EXPECT_FLOAT_EQ(t.results[f].peakFrequencies[0], 880.0f);
        EXPECT_GT(t.GetOutput(f, 60), 0.99);
    }
    EXPECT_EQ(t.GetOutput(10, 87), 0.5);
    EXPECT_LT(t.GetOutput(10, 60), 0.01);
    // The last frame is never evaluated.
    EXPECT_TRUE(Keys(t, 99).empty());
    EXPECT_EQ(t.GetOutput(99, 87), 0.0);

    // A change below 0.001 does nothing; a larger one marks every frame
    // anew, and a key that goes off no longer shows.
    EXPECT_FALSE(t.SetNewThreshold(0.5009));
    EXPECT_TRUE(t.SetNewThreshold(0.6));
    EXPECT_TRUE(Keys(t, 10).empty());
    EXPECT_EQ(t.results[10].values[87], 0.0f);
    EXPECT_EQ(Keys(t, 60), std::vector<int>({60}));
    EXPECT_TRUE(t.SetNewThreshold(0.5));
    EXPECT_EQ(Keys(t, 10), std::vector<int>({87}));
}

TEST_F(Transcribe, WithoutTheModelOrEnoughFramesNothingIsEvaluated)
{
    MVMTMLTranscriber t;
    t.Init(Silence(25600));
    Run(t);
    EXPECT_EQ(t.progress.load(), 0);
    EXPECT_EQ(t.results[0].peakCount, 0);

    MVMTMLTranscriber shortOne;
    shortOne.Init(Silence(12800));
    Run(shortOne);
    EXPECT_EQ(shortOne.outputs, nullptr);
    EXPECT_TRUE(shortOne.SetNewThreshold(0.7));
    shortOne.Unload();
    EXPECT_EQ(shortOne.frameCount, 0u);
    EXPECT_EQ(shortOne.source->GetError(), 1);
}

} // namespace
